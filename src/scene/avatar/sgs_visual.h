// The scene member that shows a visual asset: it binds to its data node, requests its asset, builds
// its render visual, skeleton and skeleton modification when the asset has loaded, hangs on slots of
// other visuals through the visual graph, and stays hidden until its asset, coordinates and chain
// are ready, then grows in. Geometry and picking live in sgs_visual_geometry.cpp; embeds, behaviours,
// labels and grid placement come with their own operations and until then answer 0. Main thread only.
#pragma once

#include "asset/kinds/sga_default_animations.h"
#include "asset/sga_asset.h"
#include "base/geo_box.h"
#include "base/mat_coordinate_system.h"
#include "render/scene/ren_render_area.h"
#include "scene/sgs_body.h"
#include "scene/sgs_visual_graph.h"

#include <cstdint>
#include <vector>

class ADY_GridObject;
class DRE_MeshMaterialFader;
class DRE_Substitution;
class EMB_Animation;
class EMB_Embeds;
class KIN_Tree;
class KIN_Tree_Skeleton_Modification;
class REN_Visual;
class SGA_ColorPalettes;
class SGA_Visual;
class SGA_VisFile;
class SGS_Behavior;
class SGS_BehaviorManager;
class SGS_UserWalk;
class SGS_VisualData;
class SGS_VisualItem;
struct SGS_ScenePick;

namespace EVS_Tag
{
struct VisualAssetEvent;
struct VisualChangedVisibility;
struct VisualRenderedInitially;
struct VisualCanBeRendered;
struct VisualObstacleFailed;
struct RoomLinkActivated;
} // namespace EVS_Tag

class SGS_Visual : public SGS_Body
{
    RTTI_DECLARE_CLASS(SGS_Visual)

public:
    using Text = MOS_StringT<24, 1>;

    // What the visual shows; room editing's gizmo parts share kind 2 with the asset viewer's dummy.
    enum VISUAL_KIND : int32_t
    {
        VK_ITEM = 0,
        VK_AVATAR = 1,
        VK_VIEWER_DUMMY = 2,
        VK_FLOOR = 3,
        VK_ATTACHMENT = 4,
        VK_SEAT = 5,
        VK_OBSTACLE = 6,
        VK_PET = 7,
        VK_HALO = 8,
        VK_POKE = 9,
        VK_SHADOW_PLANE = 10,
        VK_NONE = 11,
    };

    enum : uint32_t
    {
        VF_OWN = 0x1,
        VF_GRID_REGISTERED = 0x2,
        VF_GRID_FROZEN = 0x4,
        VF_WANTS_GRID_OBJECT = 0x8,
        VF_RENDER_MARK = 0x10,
        VF_ASSET_VALID = 0x20,
        VF_TEXTURES_VALID = 0x40,
        VF_ANIMATION_VALID = 0x80,
        VF_LIGHT_COLLECTOR_SLOT = 0x100,
        VF_SIMULATED = 0x200,
        VF_MOSTLY_READY = 0x400,
        VF_ENABLED = 0x800,
        VF_STATIC_BOX_VALID = 0x1000,
        VF_CAN_BE_RENDERED = 0x2000,
        VF_CAN_BE_RENDERED_FIRED = 0x4000,
        VF_SHOWN = 0x8000,
        VF_WANTS_SHOWN = 0x10000,
        VF_RENDERED_INITIALLY = 0x20000,
        VF_HIDE_PENDING = 0x40000,
        VF_SHOW_PENDING = 0x80000,
        VF_GROW_IN = 0x100000,
        VF_NOT_PICKABLE_DESCRIPTION = 0x200000,
        VF_NOT_PICKABLE_PARENT = 0x400000,
        VF_NOT_PICKABLE = 0x800000,
        VF_AREA0_VALID = 0x1000000,
        VF_AREA1_VALID = 0x2000000,
        VF_TRANSFORM_DIRTY = 0x4000000,
        VF_EMBEDS_START_PENDING = 0x8000000,
        VF_EMBEDS_STOP_PENDING = 0x10000000,
        VF_EMBEDS_STARTED = 0x20000000,
        VF_SKELETON_MODIFIED = 0x40000000,
    };

    // Checks of Visual_HasValidAssets.
    enum : int32_t
    {
        CHECK_ASSET = 1,
        CHECK_TEXTURES = 2,
        CHECK_DEFAULT_ANIMATION = 4,
    };

    // Drop kinds, in the main window's drop formats.
    enum : uint32_t
    {
        DROP_TEXT = 1,
        DROP_URL = 2,
        DROP_FILE = 4,
    };

    // Request flags the visual adds.
    enum : uint32_t
    {
        REQUEST_NO_GRID_OBJECT = 0x100,
    };

    static constexpr float kParkedScale = 0.01f;
    static constexpr float kParkingDuration = 86400.0f;
    static constexpr float kGrowInDuration = 0.3f;
    static constexpr float kEmptyBoxBound = 1.0633823e37f;

    SGS_Visual();
    ~SGS_Visual() override;

    // ---- binding and reset ----
    // Binds to the data node (an SGD_Visual) and starts: kind, request, reset.
    void Visual_SetData(DAB_Node* data, int32_t requestOption, int32_t labelMode);
    // The avatar's binding: data reference, request and behaviour handler; the request's result.
    int32_t Visual_SetDataAndRequest(DAB_Node* data, int32_t requestOption, int32_t labelMode);
    // Only the data reference (an SGD_Visual, else cleared).
    void Visual_SetDataNode(DAB_Node* data);
    DAB_Node* Visual_GetDataNode() const { return m_Data.Get(); }
    // The start state of the kind: enabled, parked at scale 0.01, in the Render list, show asked.
    int32_t Visual_Reset(int32_t kind, int32_t marked);
    // 1 when a request was made, 0 for an empty name.
    int32_t Visual_RequestAsset(const MOS_StringTemp& name, uint32_t flags, int32_t requestOption,
                                int32_t labelMode);
    // Stage 1 builds the render objects from the current asset (0); stage 2 writes the frame's render
    // state (1); other stages do nothing (0).
    int32_t Visual_Rebuild(int32_t stage);

    // ---- type and answers ----
    // The enabled flag, unless a subclass hides the visual of its own accord (an avatar while the
    // scene hides avatars or it is an ignored user's near the own one).
    int32_t Visual_IsEnabled() const { return (m_VisualFlags & VF_ENABLED) && !m_HiddenByClass ? 1 : 0; }
    // 1 object visual; 2 avatar.
    virtual int32_t Visual_GetVisualType() const { return 1; }
    virtual int32_t Visual_IsDressCodeActive() const;
    // Geometry and labels answer 0 until they come.
    virtual void Visual_OnArcModeChanged(int32_t) {}
    // The duration of a scale movement: 0 in the asset viewer, for obstacles and shadow planes and
    // for a visual chained in link mode 2; else d.
    float Visual_GetScalingDuration(float d);
    // The permission to edit the visual in the room editor.
    int32_t Visual_IsEditable() const;
    int32_t Visual_CollectAssets(CON_Array1D<SGA_Asset*>& list);
    int32_t Visual_GetCursor(const MAT_Vector2& point);
    int32_t Visual_GetDropKinds(const MAT_Vector2& point);
    void Visual_SetDropKinds(uint32_t kinds) { m_DropKinds = kinds; }

    // ---- member overrides ----
    void Node_OnGarbage() override;
    int32_t Member_IsFocusable() const override { return 0; }
    int32_t Member_IsDrawn() const override { return const_cast<SGS_Visual*>(this)->Visual_CanBeRendered(); }
    int32_t Member_IsEditable() const override { return Visual_IsEditable(); }
    void Member_OnColorChanged(MEMBER_COLOR) override { Visual_OnColorChanged(); }
    int32_t Member_CollectAssets(CON_Array1D<SGA_Asset*>& list) override { return Visual_CollectAssets(list); }
    int32_t Member_GetCursor(const MAT_Vector2& point) override { return Visual_GetCursor(point); }
    int32_t Member_GetDropKinds(const MAT_Vector2& point) override { return Visual_GetDropKinds(point); }
    int32_t Member_Show(float duration, float delay) override { return Visual_Show(duration, delay); }
    int32_t Member_Hide(float duration, float delay) override { return Visual_Hide(duration, delay); }
    void Member_Simulate(float time, float tick) override { Visual_Simulate(time, tick); }
    void Member_PrefetchSimulate() const override;
    void Member_Render() override;
    void Body_OnWorldChanged() override { Visual_OnWorldChanged(); }

    // ---- per tick ----
    void Visual_Simulate(float time, float tick);
    void Visual_PrepareRender();
    void Visual_OnWorldChanged();

    // ---- readiness and visibility ----
    int32_t Visual_HasValidAssets(int32_t checks, int32_t log)
    {
        // Checks that passed once stay passed until the asset changes.
        const uint32_t passed =
            ((checks & (CHECK_ASSET | CHECK_TEXTURES | CHECK_DEFAULT_ANIMATION)) ? VF_ASSET_VALID : 0u) |
            ((checks & CHECK_TEXTURES) ? VF_TEXTURES_VALID : 0u) |
            ((checks & CHECK_DEFAULT_ANIMATION) ? VF_ANIMATION_VALID : 0u);
        return (m_VisualFlags & passed) == passed ? 1 : Visual_CheckAssets(checks, log);
    }
    int32_t Visual_CanBeRendered();
    // Whether the visual wants to be shown: it can be rendered, is not filtered and is enabled. True
    // when a call beyond the enable test was made on the way; the enable test is a question only.
    [[gnu::always_inline]] bool Visual_EvaluateVisibility()
    {
        bool called = false;
        m_VisualFlags &= ~uint32_t(VF_WANTS_SHOWN);
        // The watch's own test first: it reads less than the skeleton's.
        if ((m_VisualFlags & (VF_AREA0_VALID | VF_AREA1_VALID)) || m_WatchingAreas) [[unlikely]]
            if (m_Skeleton || m_Graph.VisualGraph_GetParent())
            {
                Visual_UpdateAreaWatch();
                called = true;
            }
        if (!(m_VisualFlags & VF_CAN_BE_RENDERED)) [[unlikely]]
        {
            called = true;
            if (Visual_CanBeRendered()) m_VisualFlags |= VF_CAN_BE_RENDERED;
        }
        if ((m_VisualFlags & VF_CAN_BE_RENDERED) && !(Member_GetFlags() & MF_FILTERED) && Visual_IsEnabled())
            m_VisualFlags |= VF_WANTS_SHOWN;
        return called;
    }
    // True when there was something to announce.
    bool Visual_AnnounceVisibility()
    {
        // The four bits from "can be rendered" to "wants shown" name one of 16 states; nothing is to
        // be announced where the wanted visibility is the shown one and "can be rendered" was
        // announced if it holds: states 0, 2, 3, 12, 14 and 15.
        static_assert(VF_CAN_BE_RENDERED == 1u << 13 && VF_CAN_BE_RENDERED_FIRED == 1u << 14 &&
                      VF_SHOWN == 1u << 15 && VF_WANTS_SHOWN == 1u << 16);
        constexpr uint32_t kQuietStates = 1u << 0 | 1u << 2 | 1u << 3 | 1u << 12 | 1u << 14 | 1u << 15;
        if ((kQuietStates >> ((m_VisualFlags >> 13) & 15u)) & 1u) return false;
        Visual_AnnounceVisibilityChange();
        return true;
    }
    virtual void Visual_OnCanBeRendered() {}
    virtual void Visual_OnVisibilityChanged(int32_t shown);
    virtual void Visual_OnRenderedInitially();
    // 0 when deferred until the first rendering.
    int32_t Visual_Show(float duration, float delay);
    int32_t Visual_Hide(float duration, float delay);
    void Visual_WatchRenderAreas()
    {
        // Without cached areas and without a watch there is nothing to drop.
        if ((m_VisualFlags & (VF_AREA0_VALID | VF_AREA1_VALID)) || m_WatchingAreas) Visual_UpdateAreaWatch();
    }

    // ---- skeleton, slots and chaining ----
    void Visual_CreateSkeleton();
    void Visual_ApplySkeletonModification();
    void Visual_SetRenderSkeletonModification(RTTI_Node* modification);
    int32_t Visual_FindSlotIndex(const MOS_StringTemp& type, int32_t number);
    int32_t Visual_GetSlotType(int32_t index, Text& out) const;
    // The type text of a slot: empty without asset or outside the table.
    const Text& Visual_GetSlotTypeText(int32_t index) const;
    // The link mode of a slot: 4 for a bad index or an asset that is not valid.
    int32_t Visual_GetSlotLink(int32_t index) const;
    int32_t Visual_GetSlotTransform(int32_t index, int32_t world, MAT_CoordinateSystem& out,
                                    SGS_Visual* requester);
    int32_t Visual_GetSlotTransformByType(const MOS_StringTemp& type, int32_t number, int32_t world,
                                          MAT_CoordinateSystem& out, SGS_Visual* requester);
    MAT_CoordinateSystem Visual_GetLightCollectorTransform(int32_t world);
    void Visual_ApplyChainTransform();
    void Visual_OnColorChanged();
    void Visual_SetRenderMark(int32_t on);
    virtual void Visual_ApplySubstitutions(const DRE_Substitution& list);
    virtual const SGA_DefaultAnimations::Entry* Visual_GetDefaultAnimation(
        const SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE& type, SGS_Visual** out);

    // ---- accessors ----
    uint32_t Visual_GetFlags() const { return m_VisualFlags; }
    // The dimmed look (a chat member who is away); the visual graph is revisited after a change.
    void Visual_SetFaded(int32_t faded)
    {
        if (m_Faded == (faded != 0)) return;
        m_Faded = faded != 0;
        m_VisualFlags |= VF_TRANSFORM_DIRTY;
    }
    int32_t Visual_IsFaded() const { return m_Faded ? 1 : 0; }
    void Visual_SetFlags(uint32_t flags)
    {
        if (m_VisualFlags & ~flags & VF_ASSET_VALID) Body_BumpChangeStamp();
        m_VisualFlags = flags;
    }
    int32_t Visual_GetKind() const { return m_Kind; }
    KIN_Tree* Visual_GetSkeleton() const;
    // The pose whose screen area the visual's is part of: the one it is drawn with or, for a visual
    // drawn without one that hangs on a bone of its parent ("rc" slot with a bone), the parent's.
    const KIN_Tree* Visual_GetAreaPose() const;
    // The current asset: the loaded one the render objects were built from.
    SGA_Asset* Visual_GetAsset() const;
    SGA_Visual* Visual_GetCurrentAsset() const;
    SGA_Visual* Visual_GetRequestedAsset() const;
    // The palette set of the first visual, from this one up its parents, whose assets are valid
    // and whose asset holds a loaded palette of exactly this name (its position in index); null.
    SGA_ColorPalettes* Visual_FindColorPalettes(const MOS_StringTemp& name, int32_t* index);
    // After material changes: the render visual takes its scene's change count and the changed bit.
    void Visual_MarkRenderChanged();
    REN_Visual* Visual_GetRenderVisual() const
    {
        if (m_RenderVisual.m_Link.Node_GetList() != m_RenderVisualList) Visual_ReadRenderVisual();
        return m_RenderVisualSeen;
    }
    SGS_VisualGraph* Visual_GetGraph() { return &m_Graph; }
    int32_t Visual_GetLightCollectorIndex() const { return m_LightCollector; }
    int32_t Visual_GetCachedBoneIndex() const { return m_CachedBone; }
    uint32_t Visual_GetDropKindsWord() const { return m_DropKinds; }
    int32_t Visual_GetStepStamp() const { return m_StepStamp; }
    // The next render evaluates the visibility again, also within a step that evaluated it already.
    void Visual_InvalidateVisibility() { m_StepStamp = -1; }
    int32_t Visual_GetAnimatedBoxStamp() const { return m_AnimatedBoxStamp; }
    const GEO_Box& Visual_GetWorldBox(int32_t index) const { return m_Boxes[index & 1]; }
    // The part fader's rate: 0.3 in the asset viewer and shop applets (2, 11) and in a room's edit
    // mode unless the room editor drags a picked item snapping to items; else 0.
    float Visual_GetPartFadeRate() const;

    // ---- labels, grid placement and item data ----
    // Removes the loading label; label mode 2 makes a new one unless the kind is a viewer dummy,
    // floor, attachment or obstacle. 1 when one was made.
    int32_t Visual_UpdateLoadingLabel(int32_t mode);
    // Makes and fills the object info label "0" while the item has a hint, else removes it.
    void Visual_UpdateInfoLabel();
    // 1 when the item deserves an info label: a DJ seat, a pet slot, a label text or an active link.
    int32_t Visual_HasInfoHint();
    // A seat's station pointer labels: DJ seats and quiz seats get theirs (again).
    void Visual_UpdateStationLabels();
    // Registration for grid placement (flag 0x2): the grid object joins or leaves the scene's grid.
    void Visual_SetGridRegistration(int32_t on);
    // 0 for a visual chained to a parent, an item of type wear, smiley or poke, kinds 1, 2 and 4.
    int32_t Visual_CanHaveGridObject() const;
    // Makes the grid object from the current asset's voxels when flag 0x8 asks for one and the
    // visual may have one; otherwise the asset's voxels are flushed.
    void Visual_SetupGridObject();
    ADY_GridObject* Visual_GetGridObject() const { return m_GridObject; }
    // The placed item of the data node; null without data node or item.
    SGS_VisualItem* Visual_GetObjectData() const;
    // 1 when the item belongs to the signed-in user.
    int32_t Visual_IsOwnItem() const;
    // 1 when the item's mode value is 1.
    int32_t Visual_IsItemMode1() const;

    // ---- embeds ----
    // The embeds container, made on first use (from its template) when create is set.
    EMB_Embeds* Visual_GetEmbeds(int32_t create);
    int32_t Visual_HasDoor() const;
    int32_t Visual_HasNpcEmbed() const;
    // The container's animation embed (found, not made); null without one.
    EMB_Animation* Visual_GetAnimationEmbed() const;
    // With defer 1 the start waits until the visual is shown, the stop until it is hidden.
    void Visual_StartEmbeds(int32_t defer);
    void Visual_StopEmbeds(int32_t defer);
    // Every embed's activation; 1 when any handled it.
    int32_t Visual_ActivateEmbeds();
    // 1 when the first interactive embed (door, web link, music, then video or pickup) is active.
    int32_t Visual_HasActiveEmbed();
    // 0 without data node; 1 for a seat; else whether an embed is active.
    virtual int32_t Visual_IsInteractive();
    void Visual_OnTouched(STATE_TRANSITION state);
    void Visual_OnSelected(STATE_TRANSITION state, SGS_ScenePick::BUTTON_TYPE button);
    void Visual_OnShown();
    void Visual_OnHidden();
    void Member_OnTouched(STATE_TRANSITION state) override { Visual_OnTouched(state); }
    void Member_OnSelected(STATE_TRANSITION state, SGS_ScenePick::BUTTON_TYPE button) override
    {
        Visual_OnSelected(state, button);
    }
    void Member_OnShown() override { Visual_OnShown(); }
    void Member_OnHidden() override { Visual_OnHidden(); }

    // ---- behaviours ----
    // The behaviour manager, created on first use from "scene.template.behaviormanager"; null when
    // the template gives none.
    SGS_BehaviorManager* Visual_GetBehaviorManager();
    // The manager's active started behaviour (the manager is created when missing).
    SGS_Behavior* Visual_GetActiveBehavior();
    // The manager's BehaviorManager_BehaviorCreate without message; null without manager.
    SGS_Behavior* Visual_CreateBehavior(const MOS_StringTemp& className, int32_t localOnly);
    // "SGS_UserWalk" when the result is a walk, else null.
    SGS_UserWalk* Visual_CreateWalkBehavior(int32_t localOnly);

    // ---- geometry and picking ----
    // One hit of a ray pick: world point and unit normal.
    struct PickHit
    {
        MAT_Vector3 point{0.0f, 0.0f, 0.0f};
        MAT_Vector3 normal{0.0f, 0.0f, 0.0f};
    };
    // The world box: index 0 static (once per move), 1 animated from the bones (once per scene step;
    // the static box without a skeleton). The empty box while the asset is not valid.
    GEO_Box Visual_GetBoundingBox(int32_t index);
    // The rectangle on the screen in pixels relative to the scene's viewport: index 0 from the
    // collision parts' boxes, 1 from their triangles. Cached per index while a mouse button is down;
    // uncached 1 recomputes.
    void Visual_GetRenderArea(REN_RenderArea& out, int32_t index, int32_t uncached);
    // A point above, below or on the model box (world, or screen pixels with screen 1); 0 while the
    // visual has no place or is not shown.
    virtual int32_t Visual_GetAnchorPoint(MAT_Vector3& out, int32_t anchor, int32_t screen);
    // The points of two anchors at once, each as Visual_GetAnchorPoint gives it (the model box and
    // its projection taken once); bit 0 of the answer for the first, bit 1 for the second. A class
    // that overrides Visual_GetAnchorPoint overrides this too.
    virtual int32_t Visual_GetAnchorPoints(MAT_Vector3& first, int32_t firstAnchor, MAT_Vector3& second,
                                           int32_t secondAnchor, int32_t screen);
    // The nearest front-facing hit of the world ray through the collision parts (skinned parts through
    // their bones); with a list every passing triangle of each part. An empty material name filters
    // nothing. 1 on a hit.
    int32_t Visual_PickRay(const GEO_Ray& ray, PickHit& hit, CON_Array1D<PickHit>* list,
                           const MOS_StringTemp& material);
    // The scene pick: 1 when this visual becomes the record's visual, its hit point and normal written.
    int32_t Visual_HitTest(SGS_ScenePick& pick);
    int32_t Member_Pick(SGS_ScenePick& pick) override { return Visual_HitTest(pick); }
    // The shift that keeps the static box inside the scene grid's box, each non-zero component 0.001
    // further out; with move the body jumps there. 1 when a shift is needed.
    int32_t Visual_CorrectFloorPosition(int32_t move, MAT_Vector3* correction);
    // Room editing's name for it: the offset that keeps the item inside the room, applied with apply.
    int32_t Visual_KeepInsideRoom(int32_t apply, MAT_Vector3* offset) { return Visual_CorrectFloorPosition(apply ? 1 : 0, offset); }

    // ---- events ----
    EVS_Event1<SGA_Asset::ASSET_EVENT, SGS_Visual, EVS_Tag::VisualAssetEvent> VisualAssetEvent;
    EVS_Event1<int32_t, SGS_Visual, EVS_Tag::VisualChangedVisibility> VisualChangedVisibility;
    EVS_Event0<SGS_Visual, EVS_Tag::VisualRenderedInitially> VisualRenderedInitially;
    EVS_Event0<SGS_Visual, EVS_Tag::VisualCanBeRendered> VisualCanBeRendered;
    EVS_Event0<SGS_Visual, EVS_Tag::VisualObstacleFailed> VisualObstacleFailed;
    EVS_Event0<SGS_Visual, EVS_Tag::RoomLinkActivated> RoomLinkActivated;

    // ---- handlers ----
    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnVoxelsFlushedImplementation(const EVS_RecordT<>& record);
    void OnBehaviorChangedImplementation(const EVS_RecordT<Text, int64_t>& record);
    void OnCameraModifiedImplementation(
        const EVS_RecordT<SGS_Camera*, uint32_t, int32_t, int32_t, int32_t>& record);
    void OnMouseWatchImplementation(const EVS_RecordT<>& record);
    void OnSceneMinimizedImplementation(const EVS_RecordT<>& record);
    void OnSceneHiddenImplementation(const EVS_RecordT<>& record);
    void OnArcModeImplementation(const EVS_RecordT<int32_t>& record);
    void OnMovementOnOffImplementation(const EVS_RecordT<int32_t>& record);
    void OnChainedToParentImplementation(
        const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& record);
    void OnResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnFragmentMaterialModifiedImplementation(const EVS_RecordT<int, const MOS_StringT<24, 1>*, int>& record);

protected:
    enum : int32_t
    {
        H_ASSET,
        H_VOXELS,
        H_BEHAVIOR,
        H_CAMERA,
        H_MOUSE_WATCH,
        H_MINIMIZED,
        H_HIDDEN,
        H_ARC_MODE,
        H_DYNAMICS,
        H_CHAIN,
        H_RESOLUTION,
        H_MESH,
        H_SPARE,
        HANDLER_COUNT,
    };

    // Stage 2 of Visual_Rebuild: the frame's render state in the render visual, for the visual with
    // that parent in the graph (its parent now); true when a call was made on the way (one that may
    // change the visual or its render visual).
    bool Visual_WriteRenderState(REN_Visual* visual, SGS_VisualGraph* parent);
    // The placement with the light collector's transformation as model, out of the frame's way.
    [[gnu::noinline]] void Visual_WriteLitPlacement(REN_Visual* visual);
    // The visibility of the scene's step, once per step, for the visual with that parent in the graph
    // (its parent now); true when a call was made on the way (one that may change the visual, its
    // render visual or its parent).
    bool Visual_UpdateVisibility(const SGS_VisualGraph* parent);
    // Visual_UpdateVisibility in a step the visual has not seen yet.
    bool Visual_UpdateVisibilityStep(int32_t step, const SGS_VisualGraph* parent);
    // The step of a group's top: every visual of the group evaluated, the group shown only together.
    void Visual_UpdateGroupVisibility();
    // The visibility's evaluation reads and writes the visual's own flags only.
    bool Visual_EvaluatesQuietly() const;
    // The first part of Visual_ApplyChainTransform: true, the system kept, while nothing the last
    // slot transform read has changed.
    bool Visual_KeepChainTransform();
    // The bottom and top centres of the model box for the anchors; false while there is no anchor.
    bool Visual_GetAnchorEnds(MAT_Vector3& bottom, MAT_Vector3& top, int32_t screen);
    // Visual_HasValidAssets for checks that have not passed yet.
    int32_t Visual_CheckAssets(int32_t checks, int32_t log);
    // Visual_AnnounceVisibility when there is something to announce.
    void Visual_AnnounceVisibilityChange();
    // Visual_WatchRenderAreas with cached areas or a watch.
    void Visual_UpdateAreaWatch();
    // Finds the render visual of the member's render scene, making one when there is none.
    void Visual_ResolveRenderVisual();
    // Reads the render visual through its reference and keeps it with the reference's list.
    void Visual_ReadRenderVisual() const;
    void Visual_SetupPartFader();
    void Visual_DeletePartFader();
    void Visual_SetPickFlags();
    void Visual_DropRenderAreas();
    void Visual_SetRenderDirty() { m_VisualFlags |= VF_TRANSFORM_DIRTY; }
    void Visual_SetHiddenByClass(bool hidden) { m_HiddenByClass = hidden; }
    // The visual description of the current asset; null without one.
    const SGA_VisFile* Visual_GetVisFile() const;
    // Resolves a pending chain; the link mode of the chain (4 when not chained).
    int32_t Visual_GetChainLink();
    SGS_Visual* Visual_GetParentVisual() const;
    // Tells the scene that the screen area changed, for a visual that keeps cached areas.
    void Visual_MarkSceneRenderAreaDirty();

    EVS_HandlerTemplate<SGS_Visual> m_Handlers[HANDLER_COUNT];
    RTTI_Reference<DAB_Node> m_Data;
    RTTI_Reference<SGA_Visual> m_RequestedAsset;
    RTTI_Reference<SGA_Visual> m_CurrentAsset;
    // What a frame reads, on two lines for an object 16 bytes past a line (where the memory system
    // places it): the graph's children, chain state and parent entry end on the first; past cold
    // words (the serial, the kind, the drop kinds and the cached bone) and the head of the render
    // visual's reference, its list word, the flags, the stamps, the part fader and the render
    // visual as last read fill the second. The skeleton, the behaviour manager and the rest after.
    SGS_VisualGraph m_Graph{this};
    const uint32_t m_Serial; // process-wide, in construction order
    int32_t m_Kind = VK_NONE;
    uint32_t m_DropKinds = 0;
    int32_t m_CachedBone = -1;
    RTTI_Reference<REN_Visual> m_RenderVisual;
    uint32_t m_VisualFlags = 0;
    int32_t m_StepStamp = -1;
    int32_t m_LightCollector = -1;
    bool m_Faded = false;
    // The mouse watch of the render areas may be connected (it is connected only with this set).
    bool m_WatchingAreas = false;
    // False only while m_Skeleton is empty: each assignment of the reference sets it, and a deleted
    // skeleton only empties the reference. A visual without one leaves the reference's line unread.
    bool m_SkeletonSet = false;
    // Set by a subclass while it hides the visual of its own accord; the enable test reads it.
    bool m_HiddenByClass = false;
    DRE_MeshMaterialFader* m_PartFader = nullptr;
    // The render visual as last read through its reference, with the reference list it was read
    // from (null for none): while the reference's link sits in the same list, the target is the
    // same, so it is read without touching the render visual.
    mutable const void* m_RenderVisualList = nullptr;
    mutable REN_Visual* m_RenderVisualSeen = nullptr;
    RTTI_Reference<KIN_Tree> m_Skeleton;
    // The behaviour manager; empty until behaviours come.
    RTTI_Reference<RTTI_Node> m_BehaviorManager;
    ADY_GridObject* m_GridObject = nullptr;
    REN_RenderArea m_Areas[2];
    GEO_Box m_Boxes[2];
    int32_t m_AnimatedBoxStamp = -1;
    // The ray pick's part placements and their inverses ([0] unskinned, else one per part), each kept
    // while the world and bone it came from stay the same bit for bit; for a part on a bone also the
    // world sphere around its collision tree's root box, kept while that box stays too.
    struct PickInverse
    {
        MAT_CoordinateSystem world;
        MAT_CoordinateSystem bone;
        MAT_CoordinateSystem placement;
        MAT_CoordinateSystem inverse;
        MAT_Vector3 rootOrigin{0.0f, 0.0f, 0.0f}; // the tree's root box in part space
        MAT_Matrix3 rootAxes{};
        MAT_Vector3 rootHalf{0.0f, 0.0f, 0.0f};
        MAT_Vector3 centre{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        bool boned = false;
        bool sphere = false; // centre and radius are usable
        bool valid = false;
    };
    std::vector<PickInverse> m_PickInverses;
    RTTI_Reference<EMB_Embeds> m_Embeds;
};
