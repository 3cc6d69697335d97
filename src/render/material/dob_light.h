// Lights of three kinds (ambient, parallel, spherical with an optional cone), their JSON form and
// the change event that the light set listens to. A light set creates, owns and deletes them.
#pragma once

#include "base/con_list_dll.h"
#include "base/geo_box.h"
#include "base/mat_coordinate_system.h"
#include "data/jsn_json.h"
#include "runtime/rtti_node.h"

#include <cstdint>

namespace EVS_Tag
{
struct LightModified;
}

// The object member named by the tag (index 0) or by the tag and the index's digits; null when the
// parent is null or the member is missing or no object.
JSN_Section* DOB_FindIndexedSection(JSN_Section* parent, const char16_t* tag, int32_t index);

class DOB_Light : public RTTI_Node
{
    RTTI_DECLARE_CLASS(DOB_Light)

public:
    enum MODIFICATION_FLAG : uint32_t
    {
        MF_COLOR = 1,
        MF_GEOMETRY = 2,
        MF_S_VALUE = 4,
        MF_FLAGS = 8,
    };
    enum LIGHT_FLAG : uint32_t
    {
        LF_SHADOW = 1,
        LF_AR = 2,
    };
    enum KIND : int32_t
    {
        KIND_AMBIENT = 0,
        KIND_PARALLEL = 1,
        KIND_SPHERICAL = 2,
    };

    DOB_Light();
    ~DOB_Light() override;

    // Fired after a change with the modification flags; the light is the sender.
    EVS_Event1<uint32_t, DOB_Light, EVS_Tag::LightModified> LightModified;

    virtual int Light_GetKind() const = 0;
    // Copies the settings of a light of this class (or one derived from it); the base copies the flags.
    virtual int Light_CopySettings(const DOB_Light* source);
    // Reads the object named by the tag and the index; a template's settings are copied first.
    virtual int Light_FromJson(JSN_Section* parent, int32_t index, const DOB_Light* templateLight);
    // Writes into the member named by the tag (index 0) or the tag and the index; 0 for a null parent.
    virtual int Light_ToJson(JSN_Section* parent, int32_t index = 0) const;
    virtual const char16_t* Light_GetJsonTag() const { return u""; }

    JSN_Section* Light_FindJsonSection(JSN_Section* parent, int32_t index) const
    {
        return DOB_FindIndexedSection(parent, Light_GetJsonTag(), index);
    }
    uint32_t Light_GetFlags() const { return m_Flags; }
    uint32_t Light_GetId() const { return m_Id; }
    void Light_Fire(uint32_t flags)
    {
        if (flags) LightModified.Event_Fire(flags);
    }

    CON_ListDLL<DOB_Light>::Node m_ListNode{this}; // in one list of the light set
    uint32_t m_Flags = 0;
    const uint32_t m_Id;

protected:
    // The flags of the light's object ("f"); fires MF_FLAGS on its own when they change.
    void Light_ReadFlags(JSN_Section* object);
    void Light_SetFlags(uint32_t flags);
};

class DOB_LightAmbient : public DOB_Light
{
    RTTI_DECLARE_CLASS(DOB_LightAmbient)

public:
    int Light_GetKind() const override { return KIND_AMBIENT; }
    int Light_CopySettings(const DOB_Light* source) override;
    int Light_FromJson(JSN_Section* parent, int32_t index, const DOB_Light* templateLight) override;
    int Light_ToJson(JSN_Section* parent, int32_t index = 0) const override;
    const char16_t* Light_GetJsonTag() const override { return u"alight"; }

    MAT_Vector3 m_Color{1.0f, 1.0f, 1.0f}; // effective: colour times intensity
    float m_Intensity = 1.0f;
};

class DOB_LightParallel : public DOB_Light
{
    RTTI_DECLARE_CLASS(DOB_LightParallel)

public:
    int Light_GetKind() const override { return KIND_PARALLEL; }
    int Light_CopySettings(const DOB_Light* source) override;
    int Light_FromJson(JSN_Section* parent, int32_t index, const DOB_Light* templateLight) override;
    int Light_ToJson(JSN_Section* parent, int32_t index = 0) const override;
    const char16_t* Light_GetJsonTag() const override { return u"plight"; }

    // Side 0 front, 1 back; fires MF_COLOR when a component's bits change. The intensity stays.
    void LightParallel_SetColor(const MAT_Vector3& color, int side);
    // Direction from heading and pitch, and the rotation mode; the world direction follows.
    void LightParallel_SetDirection(const MAT_Angle& heading, const MAT_Angle& pitch, int32_t mode);
    // Normalised; stored when a component moves by more than 2^-20.
    void LightParallel_SetWorldDirection(const MAT_Vector3& direction);

    MAT_Vector3 m_Color[2] = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}; // front, back; effective
    float m_Intensity[2] = {1.0f, 1.0f};
    float m_S[2] = {0.0f, 0.0f};
    MAT_Vector3 m_Direction{0.0f, 1.0f, 0.0f};
    MAT_Vector3 m_WorldDirection{0.0f, 1.0f, 0.0f};
    int32_t m_RotationMode = 1; // 0 to 4: who turns the direction into the world direction
};

class DOB_LightSpherical : public DOB_Light
{
    RTTI_DECLARE_CLASS(DOB_LightSpherical)

public:
    DOB_LightSpherical();

    int Light_GetKind() const override { return KIND_SPHERICAL; }
    int Light_CopySettings(const DOB_Light* source) override;
    int Light_FromJson(JSN_Section* parent, int32_t index, const DOB_Light* templateLight) override;
    int Light_ToJson(JSN_Section* parent, int32_t index = 0) const override;
    const char16_t* Light_GetJsonTag() const override { return u"slight"; }

    // Moves the light (origin: position, first axis: the cone's axis) and its cone box.
    void LightSpherical_SetCoordinateSystem(const MAT_CoordinateSystem& system);
    // 1 up to d0, 0 from d1 on, a straight fall between.
    float LightSpherical_GetStrength(float distance) const;

    MAT_CoordinateSystem m_System;
    float m_Intensity = 0.0f;
    MAT_Vector3 m_Color{0.0f, 0.0f, 0.0f}; // effective
    float m_Brightness = 0.0f;             // length of the effective colour
    float m_Bl = 1.0f;
    float m_MinRange = 0.0f;  // d0
    float m_MaxRange = 1.0f;  // d1
    float m_Offset = 1.0f;    // c0 = 1 - k * d0
    float m_Slope = -1.0f;    // k = 1 / (d0 - d1)
    int32_t m_ConeBoxFlag = 0;
    int32_t m_ConeFlag = 0;
    MAT_Angle m_InnerAngle;
    MAT_Angle m_OuterAngle;
    GEO_Box m_ConeBox;

private:
    void UpdateConeBox();
};
