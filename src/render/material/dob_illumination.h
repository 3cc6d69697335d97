// The light set of a scene: owns its lights in three lists per kind (inactive, enabled, active, each
// ordered by light id), limits the active lights per kind, and gives every drawn object a handle
// with its own selection of the spherical lights that reach it. One thread at a time.
#pragma once

#include "base/con_array.h"
#include "render/material/dob_light.h"

#include <cstdint>
#include <memory>
#include <vector>

class DOB_Illumination : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DOB_Illumination)

public:
    enum KIND_BIT : uint32_t
    {
        KB_AMBIENT = 1,
        KB_PARALLEL = 2,
        KB_SPHERICAL = 4,
        KB_ALL = 7,
    };
    enum : uint32_t
    {
        STATE_SHADOW = 2, // set by the scene step once the shadow view is placed
    };
    enum LIST : int32_t
    {
        LIST_INACTIVE = 0,
        LIST_ENABLED = 1,
        LIST_ACTIVE = 2,
    };

    // A drawn object's selection of spherical lights.
    class Handle : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(Handle)

    public:
        struct LightEntry
        {
            DOB_LightSpherical* light;
            float weight;
        };

        Handle();
        ~Handle() override;

        // Recomputes the selection when dirty or when the placement, box or count changed (bit for
        // bit): at most wanted lights in range, the strongest first when not all of them fit.
        const CON_Array1D<DOB_LightSpherical*>& Handle_Refresh(const MAT_CoordinateSystem& placement,
                                                               const GEO_Box& localBox, int32_t wanted);
        // Within d1 plus the handle's radius and, for a cone, not apart from the world box.
        int Handle_IsLightInRange(const DOB_LightSpherical* light, float* squaredDistance) const;
        DOB_Illumination* Handle_GetIllumination() const;

        int32_t m_Dirty = 0;
        MAT_CoordinateSystem m_Placement;
        GEO_Box m_LocalBox;
        GEO_Box m_WorldBox;
        float m_Radius = 0.0f;
        MAT_Vector3 m_Centre{0.0f, 0.0f, 0.0f};
        int32_t m_Wanted = -1;
        CON_Array1D<DOB_LightSpherical*> m_Selection;
        CON_ListDLL<Handle>::Node m_ListNode{this};
    };

    // The caller's references to lights of the set, by kind.
    struct LightGroup
    {
        std::vector<std::unique_ptr<RTTI_Reference<DOB_Light>>> m_Lights[3];

        void LightGroup_Clear();
        void LightGroup_Append(int kind, DOB_Light* light);
        int32_t LightGroup_GetCount(int kind) const { return int32_t(m_Lights[kind].size()); }
        DOB_Light* LightGroup_Get(int kind, int32_t i) const { return m_Lights[kind][size_t(i)]->Get(); }
    };

    DOB_Illumination(int32_t maxAmbient, int32_t maxParallel, int32_t maxSpherical);
    ~DOB_Illumination() override;

    DOB_LightAmbient* Illumination_CreateAmbientLight();
    DOB_LightParallel* Illumination_CreateParallelLight();
    DOB_LightSpherical* Illumination_CreateSphericalLight();
    DOB_Light* Illumination_CreateLight(int kind);

    int Illumination_EnableLight(DOB_Light* light);
    int Illumination_CanActivate(const DOB_Light* light) const;
    int Illumination_ActivateLight(DOB_Light* light);
    int Illumination_DeactivateLight(DOB_Light* light);
    int Illumination_DeleteLight(DOB_Light* light);
    int32_t Illumination_EnableLights(LightGroup& group);
    int32_t Illumination_DeleteLights(LightGroup& group);
    void Illumination_SetMode(int32_t mode);
    int32_t Illumination_GetMode() const { return m_Mode; }
    int Illumination_IsKindActive(int kind) const;

    // Reads "alight", alight1, ... (and the other tags) of the kinds in the mask; lights that fail to
    // read are deleted. Returns the number of lights read.
    int32_t Illumination_LightsFromJson(JSN_Json* document, uint32_t kindMask, LightGroup& group);
    int32_t Illumination_CopyLightsFrom(const DOB_Illumination& source, uint32_t kindMask, LightGroup& group);
    int32_t Illumination_CopyAndEnableLights(const DOB_Illumination& source, uint32_t kindMask, int enable);
    // The active lights as JSON: the i-th of a kind under its tag (i = 0) or the tag and i.
    JSN_String& Illumination_ToJson(JSN_String& output, int withEnvironment) const;

    // Turns the directions of the active parallel lights into world directions by their rotation mode.
    int32_t Illumination_UpdateParallelDirections(const MAT_CoordinateSystem& reference, int fixed, int keep);

    Handle* Illumination_CreateHandle();
    // Destroys the handle when the caller's reference is the only one left.
    int Illumination_ReleaseHandle(Handle* handle);

    void OnLightModifiedImplementation(const EVS_RecordT<uint32_t>& record);
    // Reason 0 activated, 1 modified, 2 deactivated.
    void Illumination_NotifyHandles(DOB_Light* light, int reason, uint32_t flags);

    CON_ListDLL<DOB_Light>& Illumination_GetList(int kind, int list)
    {
        return kind >= 0 && kind <= 2 && list >= 0 && list <= 2 ? m_Lists[kind * 3 + list] : m_Other;
    }
    const CON_ListDLL<DOB_Light>& Illumination_GetList(int kind, int list) const
    {
        return kind >= 0 && kind <= 2 && list >= 0 && list <= 2 ? m_Lists[kind * 3 + list] : m_Other;
    }
    // The n-th light (from 0) of the list of the kind and list state, from its head; a kind or
    // state above 2 selects the list of all lights. Null when the list is shorter.
    DOB_Light* Illumination_GetLight(int32_t n, int kind, int list);
    int32_t Illumination_GetMaximum(int kind) const { return kind >= 0 && kind <= 2 ? m_Maximum[kind] : 0; }

    EVS_HandlerTemplate<DOB_Illumination> m_Handler;
    int32_t m_Mode = 0;
    uint32_t m_KindsOn = KB_ALL;
    uint32_t m_State = 0;
    int32_t m_Maximum[3];
    CON_ListDLL<DOB_Light> m_Other{this};
    CON_ListDLL<DOB_Light> m_Lists[9]; // per kind: inactive, enabled, active; owner: the set
    CON_ListDLL<Handle> m_HandlesWithLights{this};
    CON_ListDLL<Handle> m_HandlesWithoutLights{this};

private:
    void InsertSorted(CON_ListDLL<DOB_Light>& list, DOB_Light* light);
    bool InList(const DOB_Light* light, int list) const
    {
        return light->m_ListNode.Node_GetList() == &Illumination_GetList(light->Light_GetKind(), list);
    }
};

// The process-wide default light set (maxima 1, 1, 2147483647): two ambient and two parallel lights,
// one pair with the "ar" flag; "-viewer" on the command line selects the viewer's second pair.
DOB_Illumination* DOB_GetDefaultIllumination();
