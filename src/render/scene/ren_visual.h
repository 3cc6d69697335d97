// The render-side visual: one drawn instance of a shared mesh with its placement, colour, pose,
// texture substitutions and light selection, in a parent/child tree. Also the rectangle clip of
// render areas and the key sort of the mesh groups. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/geo_box.h"
#include "base/mat_coordinate_system.h"
#include "picture/pig_bitmap.h"
#include "render/dre_substitution.h"
#include "render/material/dob_illumination.h"
#include "runtime/rtti_node.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class DOB_Transformation;
class DRE_Mesh;
class DRE_Texture;
class DRE_ResourceManager;
class KIN_Tree;
class KIN_Tree_Skeleton_Modification;
class OBB_Mesh;
class REN_Mesh;
class REN_MeshVisuals;
class REN_Visual;

// What visuals and their mesh records need of the render scene that holds them. The scene's list
// of all visuals and its list of mesh records carry this interface as their owner.
class REN_VisualHost
{
public:
    virtual ~REN_VisualHost() = default;
    // Rises by one at the end of every rendered frame.
    virtual int32_t VisualHost_GetChangeCount() const = 0;
    virtual CON_ListDLL<REN_Visual>& VisualHost_GetTopLevelVisuals() = 0;
    // Every visual of the scene, hidden ones included; null when the host keeps no such list.
    virtual CON_ListDLL<REN_Visual>* VisualHost_GetAllVisuals() { return nullptr; }
    // Null when the scene has no camera.
    virtual DOB_Transformation* VisualHost_GetTransformation() const = 0;
    virtual DRE_ResourceManager* VisualHost_GetResourceManager() const = 0;
    // The mesh record of the visual's key, made with the threshold when there is none.
    virtual void VisualHost_AddVisualToMesh(REN_Visual* visual, int32_t threshold) = 0;
    // Out of the record of its key and its group; an emptied record goes.
    virtual void VisualHost_RemoveVisualFromMesh(REN_Visual* visual) = 0;
    virtual void VisualHost_DeleteVisual(REN_Visual* visual) = 0;
};

class REN_Visual : public RTTI_Node
{
    RTTI_DECLARE_CLASS(REN_Visual)

public:
    // What the mesh draws need of one visual.
    struct RenderParameters
    {
        enum FLAG : uint32_t
        {
            FLAG_SOLID_WRITES_COLOR = 0x1,
            FLAG_BLENDED_WRITES_COLOR = 0x2,
            FLAG_ALPHA_TEST = 0x4,
            FLAG_NO_CULLING = 0x8,
            FLAG_SELF_ILLUMINATED = 0x10,
        };

        // The pose of an animated visual, null for a rigid one. Pose and placement first: the
        // owner's render preparation reads them with the visual's flags and model transformation.
        KIN_Tree* m_Pose = nullptr;
        MAT_CoordinateSystem m_Placement = MAT_CoordinateSystem::GetStaticIdentity();
        uint32_t m_RenderFlags = 3;
        int32_t m_Value = 0;
        const KIN_Tree_Skeleton_Modification* m_SkeletonModification = nullptr;
        PIG_Color::RGBA_F32 m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
        RTTI_Reference<DRE_Substitution> m_Substitution;
    };

    enum FLAG : uint32_t
    {
        FLAG_VISIBLE = 0x1,
        FLAG_TRANSPARENT = 0x4,
        FLAG_MODEL_TRANSFORMATION = 0x8,
        FLAG_CHANGED = 0x10,
        FLAG_BATCHED = 0x20,
    };

    static constexpr uintptr_t kNoBatchingKey = ~uintptr_t(0);
    static constexpr int32_t kMaxLights = 32;

    REN_Visual();
    // Detaches the subtree, deletes the substitution list, releases the light handle and leaves
    // every list.
    ~REN_Visual() override;

    // Through the global allocation, at a multiple of 64 bytes.
    static void* operator new(std::size_t size);
    static void operator delete(void* visual);

    // Null is ignored. The child leaves any previous list and the scene's top level.
    void Visual_AddChild(REN_Visual* child);
    // 1 when the visual had a parent. Recursive: the subtree is flattened first.
    int32_t Visual_Detach(int32_t recursive);
    static void Visual_SetRoot(REN_Visual* visual, REN_Visual* root);
    // Visible, opaque descendants with a mesh, parents first; hidden children are still walked.
    static void Visual_CollectDrawableChildren(REN_Visual* visual, std::vector<REN_Visual*>& out);

    void Visual_SetVisible(int32_t visible);
    // With |quantum| above 2^-20 each component is rounded to a multiple of it. 1 when changed.
    int32_t Visual_SetColor(const PIG_Color::RGBA_F32& color, float quantum);
    // A threshold from 2 to 2147483646 enters the scene's mesh record of the key.
    void Visual_SetMesh(uintptr_t key, RTTI_Node* mesh, int32_t threshold);
    // Stores placement and model transformation; nothing when neither changed bit for bit.
    void Visual_SetPlacement(const MAT_CoordinateSystem& placement, const MAT_CoordinateSystem& model);
    // The same with the identity object as model; the unchanged case is answered here, without the
    // call (false), else true.
    bool Visual_SetPlacementIdentityModel(const MAT_CoordinateSystem& placement)
    {
        using Bytes16 = uint64_t __attribute__((vector_size(16)));
        const auto load = [](const MAT_CoordinateSystem& s, int32_t part)
        {
            Bytes16 v;
            std::memcpy(&v, reinterpret_cast<const char*>(&s) + 16 * part, sizeof v);
            return v;
        };
        static_assert(sizeof(MAT_CoordinateSystem) == 3 * sizeof(Bytes16), "twelve packed floats");
        const Bytes16 difference = (load(placement, 0) ^ load(m_Instance.m_Placement, 0)) |
                                   (load(placement, 1) ^ load(m_Instance.m_Placement, 1)) |
                                   (load(placement, 2) ^ load(m_Instance.m_Placement, 2));
        if (m_ModelIsIdentity && (difference[0] | difference[1]) == 0) return false;
        Visual_SetPlacement(placement, MAT_CoordinateSystem::GetStaticIdentity());
        return true;
    }
    void Visual_UpdateCentre();
    void Visual_SetFadeRecord(void* record) { m_FadeRecord = record; }
    // Bit 4 (16) of the instance's flags word.
    void Visual_SetInstanceFlag(int32_t on);
    // Stamp and changed bit, for owners that write fields directly.
    void Visual_MarkChanged();
    int32_t Visual_GetSceneChangeCount() const;
    REN_VisualHost* Visual_GetHost() const;
    REN_Visual* Visual_GetParent() const;
    // Create 1 makes an empty list when there is none; create 0 gives only a list with entries.
    DRE_Substitution* Visual_GetSubstitution(int32_t create);
    DOB_Illumination::Handle* Visual_GetIlluminationHandle(DOB_Illumination* lights);
    // 0 only for a rigid visual without substitutions unchanged for more than age frames.
    int32_t Visual_IsBatchingBlocked(int32_t age);
    void Visual_Delete();

    DRE_Mesh* Visual_GetMesh() const;
    // Reports the diffuse textures of the mesh to the coarsener (ren_coarsener.cpp): each texture
    // once per collection into out, with the smallest texel density seen from the camera.
    void Visual_CoarseningExportTextures(const MAT_Vector3& camera, std::vector<DRE_Texture*>& out);
    int32_t Visual_IsVisible() const { return int32_t(m_Flags & FLAG_VISIBLE); }

    REN_Visual* m_Root = this;
    uintptr_t m_BatchingKey = kNoBatchingKey;
    REN_MeshVisuals* m_Group = nullptr;
    void* m_FadeRecord = nullptr;
    int32_t m_GroupIndex = -1;
    int32_t m_ChangeStamp = -1;
    CON_ListDLL<REN_Visual>::Node m_TopLevelNode{this};
    CON_ListDLL<REN_Visual>::Node m_SceneNode{this};
    // What the owner's render preparation reads each frame (the flags, whether the model
    // transformation holds the identity's bits, the instance's pose and placement) fills the 64
    // bytes from offset 384 of the object: one line, as the object starts on a line.
    uint32_t m_Flags = 0;
    // Set only while m_ModelTransformation holds the identity's bits; whoever writes the field
    // keeps it right (Visual_SetPlacement sets it for the identity object itself).
    uint32_t m_ModelIsIdentity = 1;
    RenderParameters m_Instance;
    float m_Scale = 1.0f;
    MAT_CoordinateSystem m_ModelTransformation = MAT_CoordinateSystem::GetStaticIdentity();
    CON_ListDLL<REN_Visual>::Node m_ChildNode{this};
    CON_ListDLL<REN_Visual> m_Children{this};
    RTTI_Reference<DRE_Mesh> m_Mesh;
    CON_ListDLL<REN_Visual>::Node m_MeshNode{this};
    RTTI_Reference<OBB_Mesh> m_CollisionMesh;
    MAT_CoordinateSystem m_Centre = MAT_CoordinateSystem::GetStaticIdentity();
    RTTI_Reference<DOB_Illumination::Handle> m_LightHandle;
    int32_t m_SubstitutionCount = 0;
    int32_t m_RenderOrder = -1;

private:
    void Visual_SetTopLevel(int32_t on);
};

// Clips a render area's rectangle (min x, min y, max x, max y) grown by the margin to the points,
// in place. 0 for an inverted rectangle (left as it was) or an empty result.
int32_t REN_ClipRect(float rect[4], PIG_Point minimum, PIG_Point maximum, int32_t margin);

struct REN_KeyRecord
{
    void* item;
    float key;
};

// In-place quicksort by ascending key of first..last inclusive.
void REN_SortByKey(REN_KeyRecord* first, REN_KeyRecord* last);
