/*
 * Carries a scene visual from its data node through the asset request to a drawn render visual.
 * Visual_SetData requests, OnAssetEventImplementation makes the loaded asset current, and
 * Visual_Rebuild hands mesh, skeleton and fader to the render visual; from then on simulation and
 * rendering update visibility once per scene step and write placement and pose. Chained visuals
 * form a graph whose top decides visibility for its group, while transform, colour, pick flags and
 * render mark pass from parent to child. Stamps let unchanged work be skipped, so code that
 * changes what a stamp covers must bump or reset it.
 */
#include "scene/avatar/sgs_visual.h"

#include "asset/kinds/sga_color_palettes.h"
#include "asset/kinds/sga_slots.h"
#include "asset/kinds/sga_vis_file.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_skeleton_modifier.h"
#include "base/mem_prefetch.h"
#include "render/dre_fragment.h"
#include "render/dre_mesh.h"
#include "render/dre_substitution.h"
#include "render/material/dre_mesh_material_fader.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/obb_tree.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_scene.h"
#include "render/scene/ren_visual.h"
#include "scene/ady_body.h"
#include "scene/ady_grid.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_room_editing.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"

#include <cmath>
#include <cstring>

RTTI_DEFINE_CLASS(SGS_Visual, "SGS_Visual", SGS_Body)

namespace
{
// Colour channels are rounded to multiples of 1/511 in Visual_OnColorChanged.
constexpr float kVisualColorSteps = 511.0f;
constexpr int32_t kVisualFadeSteps = 60;
constexpr float kVisualPartFadeRate = 0.3f;
// The three description bits are tested against the vis file's m_Flags: two of them in
// Visual_SetPickFlags, the camera one in Visual_Rebuild.
constexpr uint32_t kVisualDescriptionNotPickable = 0x2;
constexpr uint32_t kVisualDescriptionNeverPickable = 0x4;
constexpr uint32_t kVisualDescriptionFacesCamera = 0x200;
constexpr uint32_t kVisualRenderMarkBit = 16u;
constexpr uint32_t kVisualRenderUpdateBits = 0x3u;
// Render visuals marked for reduced updates write their state every this many renders.
constexpr uint32_t kVisualReducedUpdateRhythm = 4u;

// Gives each visual its own serial number. Its only use here is to spread the reduced updates over
// different renders, so a wrap-around does no harm.
uint32_t g_SgsVisualSerialCounter = 0;
// The assets' data stamp as the chain transforms last saw it.
uint64_t g_SgsVisualDataStamp = 0;

bool VisualSameBits(const MAT_CoordinateSystem& a, const MAT_CoordinateSystem& b)
{
    // A comparison of bits, not of values: 0.0f and -0.0f count as different, and a NaN equals the
    // same NaN.
    return std::memcmp(&a, &b, sizeof(MAT_CoordinateSystem)) == 0;
}

GEO_Box VisualEmptyBox()
{
    // Minimum and maximum carry opposite signs of the bound, which stands for a box that holds
    // nothing yet. The constructor and Visual_Reset start both boxes this way.
    GEO_Box box;
    box.minimum = {SGS_Visual::kEmptyBoxBound, SGS_Visual::kEmptyBoxBound, SGS_Visual::kEmptyBoxBound};
    box.maximum = {-SGS_Visual::kEmptyBoxBound, -SGS_Visual::kEmptyBoxBound, -SGS_Visual::kEmptyBoxBound};
    return box;
}

// Visits a visual and its chained descendants, parents first.
template <class F> void VisualForGraph(SGS_Visual* start, F&& visit)
{
    // Graph nodes without an owner are passed over, so the visitor can use its argument without a
    // null test.
    const auto each = [&visit](SGS_Visual* visual)
    {
        if (visual) visit(visual);
        return 1;
    };
    SGS_VisualGraph::VisualGraph_WalkWith<false>(start->Visual_GetGraph(), each);
}

SGS_Visual* VisualGraphParent(SGS_Visual* visual)
{
    SGS_VisualGraph* parent = visual->Visual_GetGraph()->VisualGraph_GetParent();
    return parent ? parent->VisualGraph_GetOwner() : nullptr;
}

bool VisualHasDefaultAnimations(const SGA_VisFile* file)
{
    return file && file->m_DefaultAnimations && file->m_DefaultAnimations->DefaultAnimations_HasEntries();
}

// The bone names of the mesh's skinned fragments.
std::vector<std::vector<std::u16string>> VisualMeshBones(DRE_Mesh* mesh)
{
    std::vector<std::vector<std::u16string>> bones;
    if (!mesh) return bones;
    // Null fragments are skipped, so a position in the result need not be the fragment's index in
    // the mesh.
    for (int32_t i = 0; i < mesh->Mesh_GetFragmentCount(); ++i)
        if (const DRE_Fragment* fragment = mesh->Mesh_GetFragment(i)) bones.push_back(fragment->m_BoneNames);
    return bones;
}

std::u16string VisualText(const MOS_StringT<24, 1>& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

// The pose the visual's render visual is drawn with; null without either.
const KIN_Tree* VisualShownPose(const SGS_Visual* visual)
{
    const REN_Visual* render = visual ? visual->Visual_GetRenderVisual() : nullptr;
    return render ? render->m_Instance.m_Pose : nullptr;
}
} // namespace

SGS_Visual::SGS_Visual() : m_Serial(g_SgsVisualSerialCounter++)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Boxes[0] = m_Boxes[1] = VisualEmptyBox();
}

SGS_Visual::~SGS_Visual()
{
    // Unchained first, while the render visual, skeleton and handlers still exist for whatever
    // reacts to the change.
    m_Graph.VisualGraph_Unchain(0);
    if (REN_Visual* visual = m_RenderVisual.Get())
    {
        // The reference is cleared before the render visual goes away. One that has a host is
        // given up through Visual_Delete, one without a host belongs to this visual alone and is
        // deleted directly.
        m_RenderVisual = nullptr;
        if (visual->Visual_GetHost())
            visual->Visual_Delete();
        else
            delete visual;
    }
    if (KIN_Tree* skeleton = m_Skeleton.Get())
    {
        m_Skeleton = nullptr;
        m_SkeletonSet = false;
        delete skeleton;
    }
    delete m_GridObject;
    m_GridObject = nullptr;
    Visual_DeletePartFader();
    m_Skeleton = nullptr;
    m_SkeletonSet = false;
    if (EMB_Embeds* embeds = m_Embeds.Get())
    {
        // The own reference is released first, so a count of zero then means that nobody else
        // holds the embeds. They are deleted only in that case and without a parent node.
        m_Embeds = nullptr;
        if (embeds->Node_GetReferenceCount() == 0 && !embeds->Node_GetParent()) delete embeds;
    }
    m_BehaviorManager = nullptr;
    m_RequestedAsset = nullptr;
    m_CurrentAsset = nullptr;
    Body_BumpChangeStamp();
    m_Data = nullptr;
    // The handlers are this visual's connections to other objects' events, the events below are
    // others' connections to it. Both sides are cut before the members are destroyed.
    for (EVS_HandlerTemplate<SGS_Visual>& handler : m_Handlers) handler.Handler_DisconnectAll();
    VisualAssetEvent.Event_DisconnectAll();
    VisualChangedVisibility.Event_DisconnectAll();
    VisualRenderedInitially.Event_DisconnectAll();
    VisualCanBeRendered.Event_DisconnectAll();
    VisualObstacleFailed.Event_DisconnectAll();
    RoomLinkActivated.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- binding and reset ----

void SGS_Visual::Visual_ReadRenderVisual() const
{
    // Keeps the pointer together with the reference list it was read from, so both describe the
    // same moment.
    m_RenderVisualList = m_RenderVisual.m_Link.Node_GetList();
    m_RenderVisualSeen = m_RenderVisual.Get();
}

void SGS_Visual::Visual_ResolveRenderVisual()
{
    // Creates a render visual only when there is none. Without a render scene it stays null, which
    // is why the users of the render visual test it.
    if (m_RenderVisual) return;
    if (REN_Scene* scene = Member_GetRenderScene()) m_RenderVisual = scene->Scene_CreateVisual();
}

// Binds the visual to a data node from the start: kind, asset request, behaviour events and a full
// Visual_Reset. Visual_SetDataAndRequest is the lighter way that leaves kind, flags and placement
// as they are.
void SGS_Visual::Visual_SetData(DAB_Node* data, int32_t requestOption, int32_t labelMode)
{
    Visual_ResolveRenderVisual();
    auto* source = dynamic_cast<SGS_VisualData*>(data);
    SGS_VisualItem* item = source ? source->VisualData_GetItem() : nullptr;
    // Visual type 2 is an avatar. Only type 1 with an item is refined further; an item with a pet
    // slot becomes a pet when its type is none of the three listed.
    int32_t kind = Visual_GetVisualType() == 2 ? VK_AVATAR : VK_ITEM;
    if (Visual_GetVisualType() == 1 && item)
    {
        switch (item->VisualItem_GetType())
        {
        case SGS_VisualItem::TYPE_FLOOR: kind = VK_FLOOR; break;
        case SGS_VisualItem::TYPE_SEAT: kind = VK_SEAT; break;
        case SGS_VisualItem::TYPE_OBSTACLE: kind = VK_OBSTACLE; break;
        default: kind = item->VisualItem_HasSlot(SGS_VisualItem::SLOT_PET) ? VK_PET : VK_ITEM; break;
        }
    }
    // A node of another class is treated as no data, so m_Data holds either null or a node that
    // casts to SGS_VisualData.
    m_Data = source ? data : nullptr;
    // The request's flags follow the item's kind.
    m_Kind = kind;
    Visual_UpdateInfoLabel();
    if (source)
        Visual_RequestAsset(MOS_StringTemp(source->VisualData_GetAssetName()), 0, requestOption, labelMode);
    // Disconnected even without a source, so the former data node can no longer report behaviour
    // changes here.
    m_Handlers[H_BEHAVIOR].Handler_DisconnectAll();
    if (source)
        EVS_Connect(source->VisualData_GetBehaviorChanged(), data, this, m_Handlers[H_BEHAVIOR],
                    &SGS_Visual::OnBehaviorChangedImplementation);
    if (kind == VK_SEAT) Visual_UpdateStationLabels();
    // The reset disconnects neither H_ASSET nor H_BEHAVIOR, so the connections just made outlive
    // it.
    Visual_Reset(kind, 1);
}

// Swaps the data and requests its asset without a reset. Without valid data the name is empty, the
// request answers 0 and the present asset stays in place.
int32_t SGS_Visual::Visual_SetDataAndRequest(DAB_Node* data, int32_t requestOption, int32_t labelMode)
{
    auto* source = dynamic_cast<SGS_VisualData*>(data);
    m_Data = source ? data : nullptr;
    const int32_t requested =
        Visual_RequestAsset(source ? MOS_StringTemp(source->VisualData_GetAssetName()) : MOS_StringTemp(u""), 0,
                            requestOption, labelMode);
    m_Handlers[H_BEHAVIOR].Handler_DisconnectAll();
    if (source)
        EVS_Connect(source->VisualData_GetBehaviorChanged(), data, this, m_Handlers[H_BEHAVIOR],
                    &SGS_Visual::OnBehaviorChangedImplementation);
    return requested;
}

void SGS_Visual::Visual_SetDataNode(DAB_Node* data)
{
    m_Data = dynamic_cast<SGS_VisualData*>(data) ? data : nullptr;
}

// Puts the visual back into its starting state under the given kind: not placed, hidden, and
// freshly connected to scene, body, graph and renderer.
int32_t SGS_Visual::Visual_Reset(int32_t kind, int32_t marked)
{
    Body_ResetCoordinateSystems();
    m_Kind = kind;
    Member_SetFlags(marked ? (Member_GetFlags() | MF_MARKED) : (Member_GetFlags() & ~uint32_t(MF_MARKED)));
    // A plain assignment, so all other flags fall, among them the shown, rendered-initially and
    // valid bits; the life of the visual begins anew.
    m_VisualFlags = VF_ENABLED | VF_GRID_REGISTERED;
    Body_BumpChangeStamp();
    Visual_ResolveRenderVisual();
    if (REN_Visual* visual = Visual_GetRenderVisual())
        visual->m_Instance.m_RenderFlags |= kVisualRenderUpdateBits;
    m_DropKinds = 0;
    // No step count, bone index or box stamp matches -1, so the next use works the value out
    // again.
    m_StepStamp = m_LightCollector = m_CachedBone = m_AnimatedBoxStamp = -1;
    m_Boxes[0] = m_Boxes[1] = VisualEmptyBox();

    ADY_Body* dynamics = Body_GetDynamics();
    const float parked = kParkedScale;
    // The first call jumps to the parked scale, the second lets it glide to full size over the
    // parking duration, or at once where Visual_GetScalingDuration answers 0.
    dynamics->Body_SetTargetScale({parked, parked, parked}, 0, 0.0f);
    dynamics->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 0, Visual_GetScalingDuration(kParkingDuration));
    // Placed after the scale calls: without coordinates Visual_CanBeRendered answers 0, so the
    // visual stays undrawn until it is really positioned.
    Body_SetHasCoordinates(0);

    SGS_Scene* scene = Member_GetScene();
    // Visual_Reset can run more than once on the same visual; without this each run would add
    // another connection to the same events.
    for (int32_t h : {H_ARC_MODE, H_CAMERA, H_MINIMIZED, H_HIDDEN, H_DYNAMICS, H_CHAIN, H_RESOLUTION})
        m_Handlers[h].Handler_DisconnectAll();
    if (scene)
    {
        EVS_Connect(scene->SceneArcModeOnOff, scene, this, m_Handlers[H_ARC_MODE], &SGS_Visual::OnArcModeImplementation);
        EVS_Connect(scene->CameraModified, scene, this, m_Handlers[H_CAMERA], &SGS_Visual::OnCameraModifiedImplementation);
        EVS_Connect(scene->SceneMinimized, scene, this, m_Handlers[H_MINIMIZED],
                    &SGS_Visual::OnSceneMinimizedImplementation);
        EVS_Connect(scene->SceneHidden, scene, this, m_Handlers[H_HIDDEN], &SGS_Visual::OnSceneHiddenImplementation);
    }
    EVS_Connect(dynamics->MovementOnOff, dynamics, this, m_Handlers[H_DYNAMICS],
                &SGS_Visual::OnMovementOnOffImplementation);
    EVS_Connect(m_Graph.ChainedToParent, &m_Graph, this, m_Handlers[H_CHAIN],
                &SGS_Visual::OnChainedToParentImplementation);
    if (SGS_Renderer* renderer = SGS_SceneHost::SceneHost_Renderer())
        EVS_Connect(renderer->DisplayResolutionChanged, renderer, this, m_Handlers[H_RESOLUTION],
                    &SGS_Visual::OnResolutionChangedImplementation);
    if (scene) scene->Scene_SetRendered(this, 1);
    // VF_RENDERED_INITIALLY was cleared above, so this leaves the show pending.
    // Visual_OnRenderedInitially carries it out later, with a duration of 0 instead of 0.2.
    return Visual_Show(0.2f, 0.0f);
}

int32_t SGS_Visual::Visual_RequestAsset(const MOS_StringTemp& name, uint32_t flags, int32_t requestOption,
                                        int32_t labelMode)
{
    // An empty name changes nothing: the former request and its event connection stay.
    if (name.m_Length == 0) return 0;
    // The bit is set or removed to suit this visual, whatever the caller passed in.
    flags = Visual_CanHaveGridObject() ? (flags & ~uint32_t(REQUEST_NO_GRID_OBJECT)) : (flags | REQUEST_NO_GRID_OBJECT);
    const SGS_Scene* scene = Member_GetScene();
    const int32_t applet = scene ? scene->Scene_GetAppletType() : SGS_Scene::kNoOwnerType;
    // Applets 1, 2 and 3 and floors in any applet ask for full quality.
    if (applet == 1 || applet == 2 || applet == 3 || m_Kind == VK_FLOOR) flags |= SGA_Asset::REQUEST_FULL_QUALITY;
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = controller ? controller->AssetController_RequestAssetByClassName(
                                        MOS_StringTemp(Visual_GetVisualType() == 2 ? u"SGA_Avatar" : u"SGA_Visual"),
                                        name, flags, requestOption)
                                  : nullptr;
    // An asset of another class is treated as no asset, which makes the static type of
    // m_RequestedAsset reliable.
    if (!RTTI_IsKindOf(asset, SGA_Visual::GetStaticClass())) asset = nullptr;
    if (asset != m_RequestedAsset.Get()) m_RequestedAsset = asset;
    // One handler serves the requests, so the event of the former asset is given up here. From
    // this point the result is 1, even when no asset came back.
    m_Handlers[H_ASSET].Handler_DisconnectAll();
    if (SGA_Visual* requested = m_RequestedAsset.Get())
        EVS_Connect(requested->AssetEvent, requested, this, m_Handlers[H_ASSET], &SGS_Visual::OnAssetEventImplementation);
    if (labelMode) Visual_UpdateLoadingLabel(labelMode);
    return 1;
}

// ---- asset events and rebuild ----

void SGS_Visual::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // The sender is known only while a handler is connected.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    // A connection serves one event: it is cut here, and the next request connects again.
    m_Handlers[H_ASSET].Handler_DisconnectAll();
    SGA_Visual* asset = RTTI_IsKindOf(sender, SGA_Visual::GetStaticClass()) ? static_cast<SGA_Visual*>(sender) : nullptr;
    const SGA_Asset::ASSET_EVENT event = record.Arg<0>();
    if (event == SGA_Asset::ASSET_CORRUPTED && m_Kind == VK_OBSTACLE) VisualObstacleFailed.Event_Fire();
    if (event == SGA_Asset::ASSET_LOADED)
    {
        // The load of an asset that has since been replaced by another request is dropped and not
        // passed on to VisualAssetEvent.
        if (!asset || asset != m_RequestedAsset.Get()) return;
        m_RequestedAsset = nullptr;
        // A loaded asset that is current already is not rebuilt, unless it was requested as a
        // reload and its contents may differ.
        if (asset != m_CurrentAsset.Get() || (asset->m_RequestFlags & SGA_Asset::REQUEST_RELOAD))
        {
            m_CurrentAsset = asset;
            Visual_Rebuild(1);
        }
    }
    // Fired after the rebuild, so listeners to a load see the new mesh and skeleton. Other events
    // are passed on too and leave m_RequestedAsset as it is.
    VisualAssetEvent.Event_Fire(event);
}

const SGA_VisFile* SGS_Visual::Visual_GetVisFile() const
{
    const SGA_Visual* asset = m_CurrentAsset.Get();
    return asset ? asset->Visual_GetVisFile() : nullptr;
}

// Stage 1 builds everything that depends on the asset and returns 0, stage 2 only writes the
// render state and returns 1, and other stages do nothing.
int32_t SGS_Visual::Visual_Rebuild(int32_t stage)
{
    if (stage == 1)
    {
        Body_BumpChangeStamp();
        // The valid bits are remembered answers of Visual_CheckAssets for the former asset; if
        // they stayed, the new one would pass untested.
        m_VisualFlags &= ~uint32_t(VF_ASSET_VALID | VF_TEXTURES_VALID | VF_ANIMATION_VALID | VF_EMBEDS_START_PENDING |
                                   VF_EMBEDS_STOP_PENDING | VF_EMBEDS_STARTED);
        SGA_Visual* asset = m_CurrentAsset.Get();
        const SGA_VisFile* file = Visual_GetVisFile();
        // The model transformation is the asset's, not a placement.
        const uint32_t placed = Body_GetFlags() & BF_HAS_COORDINATES;
        Body_SetCoordinateSystem(file && file->m_ModelTransformation ? *file->m_ModelTransformation
                                                                     : MAT_CoordinateSystem::GetStaticIdentity(),
                                 1);
        Body_SetHasCoordinates(placed ? 1 : 0);
        if (file && (file->m_Flags & kVisualDescriptionFacesCamera)) Body_EnableCameraFacing();
        if (REN_Visual* visual = Visual_GetRenderVisual())
        {
            // Without an asset null is set, which takes the former mesh off the render visual.
            visual->Visual_SetMesh(REN_Visual::kNoBatchingKey, asset ? asset->Visual_GetMesh() : nullptr, 0x7fffffff);
            visual->m_CollisionMesh = asset ? asset->Visual_GetCollisionMesh() : nullptr;
            const int32_t order = file ? file->m_RenderOrder : 0;
            // The render visual is marked as changed only for a new order.
            if (order != visual->m_RenderOrder)
            {
                visual->m_RenderOrder = order;
                visual->Visual_MarkChanged();
            }
        }
        // The skeleton comes before its modification, and both before the light collector, whose
        // fallback below counts the bones.
        Visual_CreateSkeleton();
        Visual_ApplySkeletonModification();
        Visual_SetupPartFader();
        m_LightCollector = -1;
        if (asset && Visual_HasValidAssets(CHECK_ASSET, 0))
        {
            const SGA_Slots* slots = asset->Visual_GetSlots();
            // The first slot of type "lightcollector" wins, whatever its upper and lower case.
            for (int32_t i = 0; slots && i < slots->Slots_GetCount(); ++i)
                if (MOS_StringTemp(slots->Slots_GetSlot(i)->m_Type).StringTemp_CompareNoCase(MOS_StringTemp(u"lightcollector")) == 0)
                {
                    m_LightCollector = i;
                    break;
                }
        }
        // m_LightCollector has two meanings, told apart by this flag: with it a slot index,
        // without it a bone index. A value of 3 is slot 3 with the flag set and bone 3 otherwise,
        // so the two must be changed together.
        if (m_LightCollector >= 0)
            m_VisualFlags |= VF_LIGHT_COLLECTOR_SLOT;
        else
        {
            m_VisualFlags &= ~uint32_t(VF_LIGHT_COLLECTOR_SLOT);
            // Without such a slot bone 1 is the collector, provided there are at least two bones;
            // a skeleton with one bone keeps -1.
            if (KIN_Tree* skeleton = m_Skeleton.Get(); skeleton && skeleton->Tree_GetNodeCount() > 1) m_LightCollector = 1;
        }
        Visual_SetPickFlags();
        Visual_SetupGridObject();
        // The steps above replaced the mesh and the coordinate system, so the stored boxes and the
        // grid object's placement are out of date.
        Visual_OnWorldChanged();
        Visual_StartEmbeds(0);
        return 0;
    }
    if (stage != 2) return 0;
    Visual_WriteRenderState(Visual_GetRenderVisual(), m_Graph.VisualGraph_GetParent());
    return 1;
}

// Inline in the render preparation, its one caller per frame.
[[gnu::always_inline]] inline bool SGS_Visual::Visual_WriteRenderState(REN_Visual* visual,
                                                                       SGS_VisualGraph* parent)
{
    // Writes pose and placement to the render visual. The result tells the caller whether
    // something was called that may have changed the visual; after true it has to read its
    // pointers and flags again.
    if (visual)
    {
        // A moved visual is written at once. A batched one that hasn't moved waits for its turn
        // below.
        if (m_VisualFlags & VF_TRANSFORM_DIRTY)
            m_VisualFlags &= ~uint32_t(VF_TRANSFORM_DIRTY);
        else if (visual->m_Flags & REN_Visual::FLAG_BATCHED)
        {
            const SGS_Scene* scene = Member_GetScene();
            const uint32_t renders = scene ? scene->Scene_GetRenderCount() : 0u;
            // The serial shifts the turns, so batched visuals don't all write in the same render.
            // With serial 5 the writes fall on renders 3, 7 and 11, as 3 + 5 = 8 is divisible by
            // 4.
            if ((renders + m_Serial) % kVisualReducedUpdateRhythm != 0) return false;
        }
    }
    bool called = false;
    // Only a chained visual follows a parent; the kept transform without the call.
    if (parent && !Visual_KeepChainTransform())
    {
        Visual_ApplyChainTransform();
        called = true;
    }
    if (!visual) return called;
    // The visual's own skeleton is drawn, except for a visual chained by LINK_PS, which is drawn
    // with the pose of its parent.
    KIN_Tree* shown = Visual_GetSkeleton();
    if (m_Graph.VisualGraph_GetState() == SGS_VisualGraph::CS_CHAINED &&
        m_Graph.VisualGraph_GetLinkMode() == SGA_Slots::LINK_PS)
        if (SGS_Visual* up = parent ? parent->VisualGraph_GetOwner() : nullptr)
            shown = up->Visual_GetSkeleton();
    // Only an exchanged pose pointer is marked here; movement within the same pose doesn't change
    // the pointer.
    if (shown != visual->m_Instance.m_Pose)
    {
        visual->m_Instance.m_Pose = shown;
        visual->Visual_MarkChanged();
        called = true;
    }
    // Without a light collector the model transformation is the identity itself, not a copy.
    if (m_LightCollector == -1) [[likely]]
        return visual->Visual_SetPlacementIdentityModel(Body_GetWorld()) || called;
    // Working out the collector's transform goes through slots and bones, so this way reports true
    // without a closer look.
    Visual_WriteLitPlacement(visual);
    return true;
}

void SGS_Visual::Visual_WriteLitPlacement(REN_Visual* visual)
{
    // The argument 0 asks for the transform relative to this visual, as its world system is passed
    // beside it.
    visual->Visual_SetPlacement(Body_GetWorld(), Visual_GetLightCollectorTransform(0));
}

void SGS_Visual::Visual_SetPickFlags()
{
    const SGA_VisFile* file = Visual_GetVisFile();
    const uint32_t description = file ? file->m_Flags : 0u;
    // Both bits are built anew from description, kind and parent. Without clearing them first, a
    // restriction of the former asset would stay.
    m_VisualFlags &= ~uint32_t(VF_NOT_PICKABLE_DESCRIPTION | VF_NOT_PICKABLE);
    if (description & kVisualDescriptionNotPickable) m_VisualFlags |= VF_NOT_PICKABLE_DESCRIPTION;
    if (description & kVisualDescriptionNeverPickable) m_VisualFlags |= VF_NOT_PICKABLE;
    if (m_Kind == VK_HALO || m_Kind == VK_POKE || m_Kind == VK_SHADOW_PLANE) m_VisualFlags |= VF_NOT_PICKABLE;
    // The parent bit isn't touched by this method; OnChainedToParentImplementation keeps it and
    // calls here again when it changes.
    if (m_VisualFlags & VF_NOT_PICKABLE_PARENT) m_VisualFlags |= VF_NOT_PICKABLE;
}

void SGS_Visual::Visual_SetupPartFader()
{
    // The mesh may have been exchanged, so the old connection is cut first.
    // OnFragmentMaterialModifiedImplementation leads back here, since a new material can change
    // whether a fader is needed.
    m_Handlers[H_MESH].Handler_DisconnectAll();
    SGA_Visual* asset = m_CurrentAsset.Get();
    DRE_Mesh* mesh = asset ? asset->Visual_GetMesh() : nullptr;
    if (mesh)
        EVS_Connect(mesh->FragmentMaterialModified, mesh, this, m_Handlers[H_MESH],
                    &SGS_Visual::OnFragmentMaterialModifiedImplementation);
    if (mesh && DRE_MeshMaterialFader_IsNeeded(mesh))
    {
        if (!m_PartFader) m_PartFader = new DRE_MeshMaterialFader(mesh, kVisualFadeSteps);
        if (REN_Visual* visual = Visual_GetRenderVisual()) visual->Visual_SetFadeRecord(m_PartFader);
        return;
    }
    Visual_DeletePartFader();
}

void SGS_Visual::Visual_DeletePartFader()
{
    // The render visual's pointer is cleared before the fader is deleted, so it doesn't point to
    // freed memory in between.
    if (REN_Visual* visual = Visual_GetRenderVisual()) visual->Visual_SetFadeRecord(nullptr);
    delete m_PartFader;
    m_PartFader = nullptr;
}

// Fading takes place in applets 2 and 11, and in applet 4 only in edit mode. The other cases
// answer 0, as does a visual without a scene.
float SGS_Visual::Visual_GetPartFadeRate() const
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return 0.0f;
    const int32_t applet = scene->Scene_GetAppletType();
    if (applet == 2 || applet == 11) return kVisualPartFadeRate;
    if (applet != 4 || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)) return 0.0f;
    SGS_RoomEditing* editing = SGS_RoomEditing::Role_Get();
    SGS_NavigationEdit* editor = editing ? editing->RoomEditing_GetNavigationEdit(scene->Scene_GetOwnerApplet()) : nullptr;
    // While a non-empty set of visuals is dragged to snap to items, the rate is 0 even in edit
    // mode.
    if (editor && editor->NavigationEdit_GetCurrentDragMode() == SGS_NavigationEdit::DM_SNAP_TO_ITEM &&
        editor->NavigationEdit_GetVisualSet().VisualSet_CountVisuals() > 0)
        return 0.0f;
    return kVisualPartFadeRate;
}

// ---- type and answers ----

int32_t SGS_Visual::Visual_IsDressCodeActive() const
{
    const SGS_Scene* scene = Member_GetScene();
    return scene ? scene->Scene_IsDressCodeActive() : 0;
}

// Returns the wanted duration or 0 where the scale has to jump: in the asset viewer, for obstacles
// and shadow planes, and for visuals that share their parent's pose.
float SGS_Visual::Visual_GetScalingDuration(float d)
{
    const SGS_Scene* scene = Member_GetScene();
    if (scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_ASSET_VIEWER)) return 0.0f;
    if (m_Kind == VK_OBSTACLE || m_Kind == VK_SHADOW_PLANE) return 0.0f;
    // Asking for the link may first carry out a pending chaining; see Visual_GetChainLink.
    if (Visual_GetChainLink() == SGA_Slots::LINK_PS) return 0.0f;
    return d;
}

int32_t SGS_Visual::Visual_GetChainLink()
{
    // A pending chain is resolved on demand, so the answer is up to date but the call can change
    // the graph. That is why the method is not const.
    if (m_Graph.VisualGraph_GetState() == SGS_VisualGraph::CS_PENDING) m_Graph.VisualGraph_ChainToParent();
    return m_Graph.VisualGraph_GetState() == SGS_VisualGraph::CS_CHAINED ? m_Graph.VisualGraph_GetLinkMode()
                                                                         : SGA_Slots::LINK_NONE;
}

SGS_Visual* SGS_Visual::Visual_GetParentVisual() const
{
    SGS_VisualGraph* parent = m_Graph.VisualGraph_GetParent();
    return parent ? parent->VisualGraph_GetOwner() : nullptr;
}

SGA_ColorPalettes* SGS_Visual::Visual_FindColorPalettes(const MOS_StringTemp& name, int32_t* index)
{
    if (name.m_Length == 0) return nullptr;
    // Searches from this visual up through its parents, and the nearest one that has the palette
    // wins. Visuals whose asset is not loaded are passed over, and so are assets without palettes.
    for (SGS_Visual* v = this; v; v = v->Visual_GetParentVisual())
    {
        if (!v->Visual_HasValidAssets(CHECK_ASSET, 0)) continue;
        SGA_Visual* asset = v->Visual_GetCurrentAsset();
        SGA_ColorPalettes* set = asset ? asset->Visual_GetPalettes() : nullptr;
        if (set && set->ColorPalettes_FindPalette(name, index)) return set;
    }
    return nullptr;
}

// Read the answer with care: in edit mode it is 0 for a visual whose item RoomEditing_MayEditItem
// accepts. Floors answer 1 before that test and viewer dummies 0; outside edit mode, or without a
// scene, the rest answer 1.
int32_t SGS_Visual::Visual_IsEditable() const
{
    if (m_Kind == VK_FLOOR) return 1;
    if (m_Kind == VK_VIEWER_DUMMY) return 0;
    SGS_Scene* scene = Member_GetScene();
    if (!scene || !(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)) return 1;
    SGS_RoomEditing* editing = SGS_RoomEditing::Role_Get();
    const auto mayEdit = [&](DAB_Node* node)
    {
        auto* data = dynamic_cast<SGS_VisualData*>(node);
        return data && editing && editing->RoomEditing_MayEditItem(scene->Scene_GetRoomController(), data->VisualData_GetId());
    };
    // An attachment is judged by the item at the top of its chain as well, but only when that item
    // is an NPC object. Otherwise its own data decides below.
    if (m_Kind == VK_ATTACHMENT)
    {
        SGS_Visual* root = const_cast<SGS_VisualGraph&>(m_Graph).VisualGraph_GetRoot(0)->VisualGraph_GetOwner();
        auto* rootData = root ? dynamic_cast<SGS_VisualData*>(root->Visual_GetDataNode()) : nullptr;
        if (rootData && EMB_IsNpcObject(rootData->VisualData_GetItem()) && mayEdit(root->Visual_GetDataNode())) return 0;
    }
    if (mayEdit(m_Data.Get())) return 0;
    return 1;
}

int32_t SGS_Visual::Visual_CollectAssets(CON_Array1D<SGA_Asset*>& list)
{
    // The list may already hold entries of other visuals; the result counts only what was added
    // here, the asset and those of the embeds.
    const int32_t before = list.Array_GetCount();
    if (SGA_Visual* asset = m_CurrentAsset.Get()) list.Array_Append(asset);
    if (EMB_Embeds* embeds = m_Embeds.Get()) embeds->Embeds_CollectAssets(list);
    return list.Array_GetCount() - before;
}

int32_t SGS_Visual::Visual_GetCursor(const MAT_Vector2& point)
{
    if (Visual_IsInteractive() == 1) return 13;
    // A chained visual that isn't interactive itself takes the cursor of the top of its chain.
    if (m_Graph.VisualGraph_GetState() == SGS_VisualGraph::CS_CHAINED)
    {
        SGS_Visual* root = m_Graph.VisualGraph_GetRoot(0)->VisualGraph_GetOwner();
        // The comparison with this ends the recursion: the top would otherwise ask itself again.
        if (root && root != this) return root->Visual_GetCursor(point);
    }
    return 1;
}

int32_t SGS_Visual::Visual_GetDropKinds(const MAT_Vector2& point)
{
    // Own drop kinds come first. Only a visual without them, thus with 0, asks the top of its
    // chain.
    if (m_DropKinds) return int32_t(m_DropKinds);
    if (m_Graph.VisualGraph_GetState() == SGS_VisualGraph::CS_CHAINED)
    {
        SGS_Visual* root = m_Graph.VisualGraph_GetRoot(0)->VisualGraph_GetOwner();
        if (root && root != this) return root->Visual_GetDropKinds(point);
    }
    return 0;
}

void SGS_Visual::Node_OnGarbage()
{
    SGS_Body::Node_OnGarbage();
    // Taken out of the graph and hidden straight away; the render visual itself is released later,
    // in the destructor.
    m_Graph.VisualGraph_Unchain(0);
    if (REN_Visual* visual = Visual_GetRenderVisual()) visual->Visual_SetVisible(0);
}

// ---- per tick ----

void SGS_Visual::Member_PrefetchSimulate() const
{
    SGS_Body::Member_PrefetchSimulate();
    m_Graph.VisualGraph_Prefetch();
    // The range is taken from the addresses of two members, so m_GridObject has to be declared
    // after m_VisualFlags. In the other order the difference would turn into a huge size.
    MEM_PrefetchRange(&m_VisualFlags, size_t(reinterpret_cast<const char*>(&m_GridObject) -
                                             reinterpret_cast<const char*>(&m_VisualFlags)));
}

void SGS_Visual::Visual_Simulate(float time, float tick)
{
    // The parked scale's steps are the visual's own; only a move counts as coordinates.
    if (Body_GetFlags() & BF_HAS_COORDINATES)
        SGS_Body::Member_Simulate(time, tick);
    else
    {
        // System and stamp are kept from before the step, to see whether the body moved or only
        // its scale glided on.
        const MAT_CoordinateSystem before = Body_GetCoordinateSystem(0);
        const uint32_t stamp = Body_GetChangeStamp();
        SGS_Body::Member_Simulate(time, tick);
        if (VisualSameBits(before, Body_GetCoordinateSystem(0)))
        {
            Body_SetHasCoordinates(0);
            // Still without coordinates the visual is not drawn: the day-long glide of its parked
            // scale changes the scale's bits on ever more ticks, and no such step may draw a frame.
            if (!Member_IsDrawn()) Body_CountPoseChanges(Body_GetChangeStamp() - stamp);
        }
    }
    // Runs after the body's step, so behaviours start from the position of this tick.
    if (RTTI_Node* node = m_BehaviorManager.Get(); RTTI_IsKindOf(node, SGS_BehaviorManager::GetStaticClass()))
        static_cast<SGS_BehaviorManager*>(node)->BehaviorManager_Update();
    // Visual_PrepareRender sets this bit, so here it means that the visual was rendered since the
    // last tick and its visibility is up to date. An undrawn visual has no render step to do that
    // and is updated here.
    if (m_VisualFlags & VF_SIMULATED)
        m_VisualFlags &= ~uint32_t(VF_SIMULATED);
    else
        Visual_UpdateVisibility(m_Graph.VisualGraph_GetParent());
}

void SGS_Visual::Member_Render()
{
    Visual_PrepareRender();
}

// Inline in the member's render step, its one caller.
[[gnu::always_inline]] inline void SGS_Visual::Visual_PrepareRender()
{
    // The render visual's state that the rebuild reads, asked for at once while the visibility is
    // updated.
    REN_Visual* visual = Visual_GetRenderVisual();
    if (visual) __builtin_prefetch(&visual->m_Flags);
    m_VisualFlags |= VF_SIMULATED;
    if (m_PartFader) [[unlikely]]
    {
        // Without a scene or a camera the fader keeps its present state.
        if (SGS_Scene* scene = Member_GetScene())
            if (DOB_Transformation* camera = scene->Scene_GetCameraTransformation())
                m_PartFader->MeshMaterialFader_Update(Body_GetWorld(), *camera, Visual_GetPartFadeRate());
        // The update above is a call into other code, so the render visual is read again.
        visual = Visual_GetRenderVisual();
    }
    // What is read before a call is read again after it; without one the render visual and the
    // parent stay.
    SGS_VisualGraph* parent = m_Graph.VisualGraph_GetParent();
    if (Visual_UpdateVisibility(parent)) [[unlikely]]
    {
        visual = Visual_GetRenderVisual();
        parent = m_Graph.VisualGraph_GetParent();
    }
    // Placement and pose are written only for a visual that wants to be shown. A hidden one keeps
    // its dirty bit, and so is written at once when it returns.
    if (m_VisualFlags & VF_WANTS_SHOWN)
    {
        // Written without a call, the render state leaves the flags' wish to be shown as it was.
        if (!Visual_WriteRenderState(visual, parent)) [[likely]]
        {
            // Made visible only after its state was written, so it does not appear for a moment in
            // its old place.
            if (visual && !visual->Visual_IsVisible()) [[unlikely]]
                visual->Visual_SetVisible(1);
            return;
        }
        visual = Visual_GetRenderVisual();
    }
    // Set only when it differs: the same visibility again changes nothing.
    const int32_t shown = (m_VisualFlags & VF_WANTS_SHOWN) ? 1 : 0;
    if (visual && visual->Visual_IsVisible() != shown) [[unlikely]]
        visual->Visual_SetVisible(shown);
}

void SGS_Visual::Visual_OnWorldChanged()
{
    // Makes the next render write the placement even for a batched visual that would otherwise
    // wait for its turn.
    m_VisualFlags |= VF_TRANSFORM_DIRTY;
    Visual_WatchRenderAreas();
    // The static and the animated box describe the old place; both are worked out again when next
    // asked for.
    m_VisualFlags &= ~uint32_t(VF_STATIC_BOX_VALID);
    m_AnimatedBoxStamp = -1;
    // A frozen grid object stays where it is while the visual moves.
    if (m_GridObject && m_GridObject->GridObject_GetGrid() && !(m_VisualFlags & VF_GRID_FROZEN))
        m_GridObject->GridObject_SetCoordinateSystem(Body_GetWorld());
}

// ---- readiness and visibility ----

int32_t SGS_Visual::Visual_CheckAssets(int32_t checks, int32_t log)
{
    RTTI_Class* cls = GetStaticClass();
    const auto report = [&](const MOS_StringT<24, 1>& name, const char16_t* text)
    {
        // The messages are wanted only on request. The many callers that merely ask for readiness
        // pass 0 and stay silent while an asset loads.
        if (!log || !cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, GetClass())) return;
        MOS_StringT<24, 1> line(name);
        line.StringMemory_Append(MOS_StringTemp(text));
        cls->Class_Log(RTTI_Class::LOG_ERROR, "SGS_Visual::Visual_HasValidAssets", MOS_StringTemp(line));
    };
    SGA_Visual* asset = m_CurrentAsset.Get();
    // A passed check is kept as a flag, so later calls skip it. Visual_Rebuild clears the flags
    // for a new asset; failed checks are not kept and are tried again.
    if ((checks & (CHECK_ASSET | CHECK_TEXTURES | CHECK_DEFAULT_ANIMATION)) && !(m_VisualFlags & VF_ASSET_VALID))
    {
        if (!asset)
        {
            report(Node_GetName(), u": asset is not set!");
            return 0;
        }
        if (asset->m_State.m_Value != SGA_Asset::ASSET_STATE::loaded)
        {
            report(asset->m_RequestedName, u": asset is not loaded!");
            return 0;
        }
        m_VisualFlags |= VF_ASSET_VALID;
    }
    // Textures have no test of their own here: the check passes as soon as the asset check above
    // has passed.
    if ((checks & CHECK_TEXTURES) && !(m_VisualFlags & VF_TEXTURES_VALID)) m_VisualFlags |= VF_TEXTURES_VALID;
    if ((checks & CHECK_DEFAULT_ANIMATION) && !(m_VisualFlags & VF_ANIMATION_VALID))
    {
        // An asset without default animations passes at once. Otherwise the animation has to be
        // found among the embeds and be playing, as being loaded is not enough.
        if (VisualHasDefaultAnimations(asset->Visual_GetVisFile()))
        {
            EMB_Embeds* embeds = m_Embeds.Get();
            EMB_Animation* animation = embeds ? embeds->Embeds_FindAnimation() : nullptr;
            if (!animation)
            {
                report(asset->m_RequestedName, u": default animation is not loaded");
                return 0;
            }
            if (!animation->Animation_IsPlaying())
            {
                report(asset->m_RequestedName, u": default animation is not playing!");
                return 0;
            }
        }
        m_VisualFlags |= VF_ANIMATION_VALID;
    }
    return 1;
}

// The flag is a shortcut for a visual that was found ready before. Without it the asset, a real
// position, the embeds and the whole chain above have to be ready, and the first one missing gives
// 0.
int32_t SGS_Visual::Visual_CanBeRendered()
{
    if (m_VisualFlags & VF_CAN_BE_RENDERED) return 1;
    if (!Visual_HasValidAssets(CHECK_ASSET | CHECK_TEXTURES | CHECK_DEFAULT_ANIMATION, 0)) return 0;
    if (!(Body_GetFlags() & BF_HAS_COORDINATES)) return 0;
    if (EMB_Embeds* embeds = m_Embeds.Get(); embeds && !embeds->Embeds_AreReady()) return 0;
    return m_Graph.VisualGraph_IsChainResolved();
}

// Inline in the simulation and the render preparation, its callers.
[[gnu::always_inline]] inline bool SGS_Visual::Visual_UpdateVisibility(const SGS_VisualGraph* parent)
{
    const SGS_Scene* scene = Member_GetScene();
    const int32_t step = scene ? int32_t(scene->Scene_GetStepCount()) : 0;
    // Simulation and rendering both come here, but only the first of them within a scene step does
    // the work. If the tick of step 7 has updated the visual, the render of step 7 gets false.
    return step != m_StepStamp && Visual_UpdateVisibilityStep(step, parent);
}

// Inline in the visibility update, its one caller: a chained visual only announces what the top of
// its group evaluated, a visual alone evaluates itself, a group's top walks the group out of line.
[[gnu::always_inline]] inline bool SGS_Visual::Visual_UpdateVisibilityStep(int32_t step,
                                                                           const SGS_VisualGraph* parent)
{
    // Stored before any event is fired, so a handler that leads back here in the same step finds
    // the work done.
    m_StepStamp = step;
    bool called = false;
    if (!parent)
    {
        // The top of a group evaluates the children too, because they are to appear together.
        if (m_Graph.VisualGraph_HasChildren()) [[unlikely]]
        {
            Visual_UpdateGroupVisibility();
            return true;
        }
        called = Visual_EvaluateVisibility();
    }
    return Visual_AnnounceVisibility() || called;
}

// Inline in the group's step: the evaluation reads and writes the visual's own flags only, as it can
// be rendered already and keeps and watches no render areas.
[[gnu::always_inline]] inline bool SGS_Visual::Visual_EvaluatesQuietly() const
{
    return (m_VisualFlags & (VF_CAN_BE_RENDERED | VF_AREA0_VALID | VF_AREA1_VALID)) == VF_CAN_BE_RENDERED &&
           !m_WatchingAreas;
}

void SGS_Visual::Visual_UpdateGroupVisibility()
{
    // Counts how many visuals of the group want to be shown and lets them appear only once most of
    // them do, so that a chain does not build up piece by piece on screen.
    int32_t all = 0, wanting = 0;
    // The graph's walk over the group, or over the rest of it from a child on.
    const auto walk = [&](const SGS_VisualGraph* from)
    {
        int32_t walked = 0, walkedWanting = 0;
        const auto each = [&](SGS_Visual* visual)
        {
            if (!visual) return 1;
            visual->Visual_EvaluateVisibility();
            ++walked;
            if (visual->m_VisualFlags & VF_WANTS_SHOWN) ++walkedWanting;
            return 1;
        };
        if (from)
            SGS_VisualGraph::VisualGraph_WalkChildrenFrom(&m_Graph, from, each);
        else
            SGS_VisualGraph::VisualGraph_WalkWith<false>(&m_Graph, each);
        // Added to the totals, not assigned, so a walk that takes over in the middle continues the
        // counts of the direct loop.
        all += walked;
        wanting += walkedWanting;
    };
    // The top, then its children as the graph's walk visits them. While each visit is quiet (the
    // top's and each child's, a child without children) nothing a visit does changes the lists, and
    // the children are followed directly; from the first that is not, the walk's iterator, which
    // survives what a visit changes, goes on.
    if (!Visual_EvaluatesQuietly())
        walk(nullptr);
    else
    {
        // A quiet evaluation: the visual can be rendered and keeps and watches no render areas, so
        // it wants to be shown unless filtered or not enabled.
        int32_t counted = 0, countedWanting = 0;
        const auto evaluateQuietly = [&](SGS_Visual* visual)
        {
            const uint32_t flags = visual->m_VisualFlags & ~uint32_t(VF_WANTS_SHOWN);
            // Gives the same result as the full evaluation for a quiet visual, without its calls.
            const bool wants = !(visual->Member_GetFlags() & MF_FILTERED) && visual->Visual_IsEnabled();
            visual->m_VisualFlags = wants ? flags | VF_WANTS_SHOWN : flags;
            ++counted;
            countedWanting += wants ? 1 : 0;
        };
        evaluateQuietly(this);
        const CON_ListDLL<SGS_VisualGraph>& children = m_Graph.VisualGraph_GetChildren();
        const SGS_VisualGraph* loud = nullptr;
        for (const CON_ListDLL<SGS_VisualGraph>::Node* node = children.ListDLL_GetFirst(); node;
             node = node->Node_GetNext())
        {
            const SGS_VisualGraph* child = node->Node_GetItem();
            SGS_Visual* visual = child->VisualGraph_GetOwner();
            const bool quiet =
                visual && visual->Visual_EvaluatesQuietly() && !child->VisualGraph_HasChildren();
            if (!quiet) [[unlikely]]
            {
                // This child has not been evaluated yet; the walk below starts with it, so it is
                // counted exactly once.
                loud = child;
                break;
            }
            evaluateQuietly(visual);
        }
        all = counted;
        wanting = countedWanting;
        if (loud) walk(loud);
    }
    // More than 90 percent have to want it: 19 of 20 give 95 and pass, 9 of 10 give exactly 90 and
    // don't. Once set, the bit isn't cleared here, so a child added later does not hide a group
    // that is already shown.
    if (!(m_VisualFlags & VF_MOSTLY_READY) && all > 0 && wanting * 100 / all > 90)
        m_VisualFlags |= VF_MOSTLY_READY;
    const uint32_t group = VF_WANTS_SHOWN | VF_MOSTLY_READY;
    // If the top does not want to be shown, or the group is not ready enough, the wish is taken
    // back from all members.
    if ((m_VisualFlags & group) != group)
        VisualForGraph(this, [](SGS_Visual* visual) { visual->m_VisualFlags &= ~uint32_t(VF_WANTS_SHOWN); });
    // Only the top announces here. The children announce their change in their own step, where
    // they have a parent and skip the evaluation.
    Visual_AnnounceVisibility();
}

void SGS_Visual::Visual_AnnounceVisibilityChange()
{
    // The second bit makes this a one-time announcement; it falls again with Visual_Reset.
    const bool announceCan =
        (m_VisualFlags & VF_CAN_BE_RENDERED) && !(m_VisualFlags & VF_CAN_BE_RENDERED_FIRED);
    // A handler may delete the visual.
    RTTI_Reference<SGS_Visual> self(this);
    if (announceCan)
    {
        // Set before the event, so a handler that updates this visual again does not fire it a
        // second time.
        m_VisualFlags |= VF_CAN_BE_RENDERED_FIRED;
        Visual_OnCanBeRendered();
        VisualCanBeRendered.Event_Fire();
        // If a handler deleted the visual, the reference has become null and no member may be
        // touched any more. The same holds for the tests after the other events.
        if (!self) return;
    }
    // VF_SHOWN is what was last announced, VF_WANTS_SHOWN what the evaluation wants; events are
    // fired only when the two differ. Handlers still see the old VF_SHOWN, as it changes after
    // them.
    if ((m_VisualFlags & VF_SHOWN) && !(m_VisualFlags & VF_WANTS_SHOWN))
    {
        Visual_OnVisibilityChanged(0);
        VisualChangedVisibility.Event_Fire(0);
        if (!self) return;
        m_VisualFlags &= ~uint32_t(VF_SHOWN);
        Visual_WatchRenderAreas();
    }
    else if ((m_VisualFlags & VF_WANTS_SHOWN) && !(m_VisualFlags & VF_SHOWN))
    {
        Visual_OnVisibilityChanged(1);
        VisualChangedVisibility.Event_Fire(1);
        if (!self) return;
        if (!(m_VisualFlags & VF_RENDERED_INITIALLY))
        {
            // Has to be set before the hook: Visual_OnRenderedInitially calls Visual_Show or
            // Visual_Hide, and without this bit they would only mark themselves as pending again.
            m_VisualFlags |= VF_RENDERED_INITIALLY;
            Visual_OnRenderedInitially();
            VisualRenderedInitially.Event_Fire();
            if (!self) return;
        }
        m_VisualFlags |= VF_SHOWN;
    }
}

void SGS_Visual::Visual_OnVisibilityChanged(int32_t shown)
{
    // Only appearing counts as activity and marks the render visual; hiding needs neither here.
    if (!shown) return;
    if (SGS_Scene* scene = Member_GetScene()) scene->Scene_MarkUserActivity();
    if (REN_Visual* visual = Visual_GetRenderVisual()) visual->Visual_MarkChanged();
}

void SGS_Visual::Visual_OnRenderedInitially()
{
    // Carries out the show or hide that came too early. Only one can be pending, since each call
    // clears both bits first, and the duration asked for then is not kept.
    if (m_VisualFlags & VF_SHOW_PENDING)
    {
        m_VisualFlags &= ~uint32_t(VF_SHOW_PENDING);
        Visual_Show(0.0f, 0.0f);
    }
    else if (m_VisualFlags & VF_HIDE_PENDING)
    {
        m_VisualFlags &= ~uint32_t(VF_HIDE_PENDING);
        Visual_Hide(0.0f, 0.0f);
    }
}

int32_t SGS_Visual::Visual_Show(float duration, float delay)
{
    // The last call wins: a show cancels a waiting hide, and the other way round.
    m_VisualFlags &= ~uint32_t(VF_HIDE_PENDING | VF_SHOW_PENDING);
    // Before the first drawing there is nothing to animate, so the wish is only noted and 0 is
    // returned.
    if (!(m_VisualFlags & VF_RENDERED_INITIALLY))
    {
        m_VisualFlags |= VF_SHOW_PENDING;
        return 0;
    }
    // The growing in is started once; later shows leave the scale alone while this bit stays set.
    if (!(m_VisualFlags & VF_GROW_IN))
    {
        m_VisualFlags |= VF_GROW_IN;
        ADY_Body* dynamics = Body_GetDynamics();
        dynamics->Body_SetTargetScale(dynamics->Body_GetScaleChannels(1), 0, Visual_GetScalingDuration(kGrowInDuration));
    }
    // Brings a chained visual to its parent's present place before it starts to appear.
    Visual_ApplyChainTransform();
    return SGS_Member::Member_Show(duration, delay);
}

int32_t SGS_Visual::Visual_Hide(float duration, float delay)
{
    m_VisualFlags &= ~uint32_t(VF_HIDE_PENDING | VF_SHOW_PENDING);
    // Goes to the member only after the first drawing; until then the hide waits like a show does.
    if (m_VisualFlags & VF_RENDERED_INITIALLY) return SGS_Member::Member_Hide(duration, delay);
    m_VisualFlags |= VF_HIDE_PENDING;
    return 0;
}

void SGS_Visual::Visual_UpdateAreaWatch()
{
    EVS_HandlerTemplate<SGS_Visual>& watch = m_Handlers[H_MOUSE_WATCH];
    SGS_Scene* scene = Member_GetScene();
    // While a mouse button is down the render areas are kept, even if the visual moves, and
    // dropping them is put off until the buttons are up.
    if ((m_VisualFlags & (VF_AREA0_VALID | VF_AREA1_VALID)) && scene &&
        scene->Scene_GetPick().ScenePick_IsDown(SGS_ScenePick::BT_ANY))
    {
        // Re-checked every tick until all buttons are up.
        if (watch.Handler_GetEventCount() == 0)
        {
            EVS_Connect(scene->SceneCallsPerSimulation, scene, this, watch, &SGS_Visual::OnMouseWatchImplementation);
            // Mirrors whether the handler is connected, so that Visual_EvaluatesQuietly can test
            // it without asking the handler. Both have to change together.
            m_WatchingAreas = true;
        }
        return;
    }
    watch.Handler_DisconnectAll();
    m_WatchingAreas = false;
    // Without a valid area there is nothing to take back, and the scene is not marked for
    // redrawing.
    if (!(m_VisualFlags & (VF_AREA0_VALID | VF_AREA1_VALID))) return;
    m_VisualFlags &= ~uint32_t(VF_AREA0_VALID | VF_AREA1_VALID);
    Visual_MarkSceneRenderAreaDirty();
}

void SGS_Visual::Visual_DropRenderAreas()
{
    Visual_WatchRenderAreas();
}

// ---- skeleton, slots and chaining ----

void SGS_Visual::Visual_CreateSkeleton()
{
    if (KIN_Tree* old = m_Skeleton.Get())
    {
        m_Skeleton = nullptr;
        m_SkeletonSet = false;
        // The render visual holds the pose as a plain pointer, so it is cleared before the
        // skeleton is deleted, but only if it is this one and not a pose borrowed from a parent.
        if (REN_Visual* visual = Visual_GetRenderVisual(); visual && visual->m_Instance.m_Pose == old)
            visual->m_Instance.m_Pose = nullptr;
        delete old;
    }
    SGA_Visual* asset = m_CurrentAsset.Get();
    KIN_Tree_DataStatic* data = asset ? asset->Visual_GetSkeleton() : nullptr;
    // An asset without skeleton data leaves m_SkeletonSet false, and Visual_GetSkeleton then
    // answers null.
    if (!data) return;
    auto* skeleton = new KIN_Tree();
    m_Skeleton = skeleton;
    m_SkeletonSet = true;
    skeleton->Tree_SetSkeleton(data);
}

void SGS_Visual::Visual_SetRenderSkeletonModification(RTTI_Node* modification)
{
    REN_Visual* visual = Visual_GetRenderVisual();
    if (!visual) return;
    // A node of another class, or null, removes the modification instead of being cast blindly.
    const auto* fitting = RTTI_IsKindOf(modification, KIN_Tree_Skeleton_Modification::GetStaticClass())
                              ? static_cast<const KIN_Tree_Skeleton_Modification*>(modification)
                              : nullptr;
    // An unchanged modification ends here and the render visual is not marked as changed.
    if (visual->m_Instance.m_SkeletonModification == fitting) return;
    visual->m_Instance.m_SkeletonModification = fitting;
    visual->Visual_MarkChanged();
}

// Chooses the modification in a fixed order: the one named by the asset, none here for avatars,
// then for a visual with LINK_PS the nearest parent's that covers its bones.
void SGS_Visual::Visual_ApplySkeletonModification()
{
    m_VisualFlags &= ~uint32_t(VF_SKELETON_MODIFIED);
    // Cleared first, so each return below that finds nothing leaves no modification of an earlier
    // asset or parent behind.
    Visual_SetRenderSkeletonModification(nullptr);
    SGA_Visual* asset = m_CurrentAsset.Get();
    if (!asset) return;
    SGA_SkeletonModifier* modifier = SGA_SkeletonModifier::GetInstance();
    const SGA_VisFile* file = asset->Visual_GetVisFile();
    if (file && file->m_SkinningModifier && !file->m_SkinningModifier->StringMemory_IsEmpty())
    {
        Visual_SetRenderSkeletonModification(
            modifier->SkeletonModifier_GetModification(MOS_StringTemp(*file->m_SkinningModifier)));
        // Set only for a modification of the asset's own, not for one taken from a parent.
        // Visual_GetSlotTransform uses it to decide whose modification counts.
        m_VisualFlags |= VF_SKELETON_MODIFIED;
        return;
    }
    if (RTTI_IsKindOf(this, SGS_User::GetStaticClass())) return; // the avatar chooses by its body
    // Only a visual that is drawn with its parent's pose needs the parent's modification.
    if (Visual_GetChainLink() != SGA_Slots::LINK_PS) return;
    const std::vector<std::vector<std::u16string>> bones = VisualMeshBones(asset->Visual_GetMesh());
    for (SGS_Visual* parent = Visual_GetParentVisual(); parent; parent = parent->Visual_GetParentVisual())
    {
        REN_Visual* visual = parent->Visual_GetRenderVisual();
        const KIN_Tree_Skeleton_Modification* modification =
            visual ? visual->m_Instance.m_SkeletonModification : nullptr;
        // A parent's modification that does not cover this mesh's bones is skipped, and the search
        // goes on further up.
        if (modification && modification->Modification_CoversMesh(&bones, 0))
        {
            Visual_SetRenderSkeletonModification(const_cast<KIN_Tree_Skeleton_Modification*>(modification));
            return;
        }
    }
}

int32_t SGS_Visual::Visual_FindSlotIndex(const MOS_StringTemp& type, int32_t number)
{
    // An unloaded asset gives -1, the same answer as for a type that Slots_FindSlotIndex does not
    // find.
    if (!Visual_HasValidAssets(CHECK_ASSET, 0)) return -1;
    return m_CurrentAsset->Visual_GetSlots()->Slots_FindSlotIndex(type, number);
}

int32_t SGS_Visual::Visual_GetSlotType(int32_t index, Text& out) const
{
    const SGA_Visual* asset = m_CurrentAsset.Get();
    const SGA_Slots::Slot* slot = asset ? asset->Visual_GetSlots()->Slots_GetSlot(index) : nullptr;
    if (!slot) return 0;
    out = slot->m_Type;
    return 1;
}

const SGS_Visual::Text& SGS_Visual::Visual_GetSlotTypeText(int32_t index) const
{
    const SGA_Visual* asset = m_CurrentAsset.Get();
    const SGA_Slots::Slot* slot = asset ? asset->Visual_GetSlots()->Slots_GetSlot(index) : nullptr;
    // A reference is returned, so an unknown slot has to give the shared empty text and not a
    // temporary one.
    return slot ? slot->m_Type : MOS_StringT_GetEmpty();
}

int32_t SGS_Visual::Visual_GetSlotLink(int32_t index) const
{
    if (index < 0) return SGA_Slots::LINK_NONE;
    // The check stores passed results in the visual's flags, hence the cast from const.
    if (!const_cast<SGS_Visual*>(this)->Visual_HasValidAssets(CHECK_ASSET, 0)) return SGA_Slots::LINK_NONE;
    const SGA_Slots::Slot* slot = m_CurrentAsset->Visual_GetSlots()->Slots_GetSlot(index);
    return slot ? slot->m_Link : SGA_Slots::LINK_NONE;
}

// Works out where a slot is. It can hang on a bone of this visual by index, on a bone of a parent
// by name, or on the visual itself. With world set the result is in world space, else relative to
// the visual that owns the bone.
int32_t SGS_Visual::Visual_GetSlotTransform(int32_t index, int32_t world, MAT_CoordinateSystem& out,
                                            SGS_Visual* requester)
{
    if (!Visual_HasValidAssets(CHECK_ASSET, 0)) return 0;
    const SGA_Slots::Slot* slot = m_CurrentAsset->Visual_GetSlots()->Slots_GetSlot(index);
    if (!slot) return 0;
    SGS_Visual* owner = nullptr;
    int32_t bone = -1;
    if (slot->m_BoneIndex >= 0)
    {
        KIN_Tree* skeleton = m_Skeleton.Get();
        // An index outside the skeleton leaves owner null, and the slot is then treated as fixed
        // to the visual.
        if (skeleton && slot->m_BoneIndex < skeleton->Tree_GetNodeCount())
        {
            owner = this;
            bone = slot->m_BoneIndex;
        }
    }
    else if (!slot->m_Bone.StringMemory_IsEmpty())
    {
        const std::u16string name = VisualText(slot->m_Bone);
        // The parents are searched from the nearest up, and the first skeleton with a bone of that
        // name is taken. The visual's own skeleton is not searched for a name.
        for (SGS_Visual* parent = Visual_GetParentVisual(); parent && !owner; parent = parent->Visual_GetParentVisual())
        {
            KIN_Tree* skeleton = parent->Visual_GetSkeleton();
            if (!skeleton) continue;
            // A cached index from a larger skeleton is checked against this one's bone count first.
            if (m_CachedBone >= 0 && m_CachedBone < skeleton->Tree_GetNodeCount() &&
                skeleton->Tree_GetNode(m_CachedBone).m_Static &&
                KIN_NameEquals(skeleton->Tree_GetNode(m_CachedBone).m_Static->m_Name, name, 0))
            {
                owner = parent;
                bone = m_CachedBone;
                break;
            }
            const int32_t found = skeleton->Tree_FindBone(name, 0);
            if (found >= 0 && found < skeleton->Tree_GetNodeCount())
            {
                // Remembered for the next call, which then needs one name comparison instead of a
                // search through the skeleton.
                m_CachedBone = found;
                owner = parent;
                bone = found;
            }
        }
    }
    // Such a slot sits exactly on its bone, or in world space on the visual's origin, and its
    // stored transformation is left out.
    const bool identity = (slot->m_Flags & SGA_Slots::FLAG_IDENTITY) != 0;
    if (owner)
    {
        // The requester's own modification goes before that of the bone's owner, so an attachment
        // with its own proportions is placed by them.
        REN_Visual* source = requester && (requester->m_VisualFlags & VF_SKELETON_MODIFIED)
                                 ? requester->Visual_GetRenderVisual()
                                 : owner->Visual_GetRenderVisual();
        const KIN_Tree_Skeleton_Modification* modification = source ? source->m_Instance.m_SkeletonModification : nullptr;
        KIN_Node& node = owner->Visual_GetSkeleton()->Tree_GetNode(bone);
        MAT_CoordinateSystem matrix = node.m_World;
        if (modification)
        {
            // The node has to be given the modification before m_ScaledWorld is read; without a
            // modification the plain m_World is used.
            node.Node_SetSkeletonModification(modification);
            matrix = node.m_ScaledWorld;
        }
        if (!identity) matrix = matrix.CoordinateSystem_Multiply(slot->m_Transformation);
        // Multiplied from the outside in: owner, bone, slot. Without rotation or scale, an owner
        // at (10, 0, 0), a bone at (0, 2, 0) and a slot at (0, 0, 1) give (10, 2, 1).
        out = world ? owner->Body_GetWorld().CoordinateSystem_Multiply(matrix) : matrix;
        return 1;
    }
    if (world)
        out = identity ? Body_GetWorld() : Body_GetWorld().CoordinateSystem_Multiply(slot->m_Transformation);
    else
        out = slot->m_Transformation;
    return 1;
}

int32_t SGS_Visual::Visual_GetSlotTransformByType(const MOS_StringTemp& type, int32_t number, int32_t world,
                                                  MAT_CoordinateSystem& out, SGS_Visual* requester)
{
    // An index of -1 is caught here, so a type that was not found gives 0 and leaves out
    // untouched.
    const int32_t index = Visual_FindSlotIndex(type, number);
    return index < 0 ? 0 : Visual_GetSlotTransform(index, world, out, requester);
}

MAT_CoordinateSystem SGS_Visual::Visual_GetLightCollectorTransform(int32_t world)
{
    const int32_t c = m_LightCollector;
    if (c == -1) return MAT_CoordinateSystem::GetStaticIdentity();
    // The flag decides whether m_LightCollector is read as a slot or as a bone. A slot or bone
    // that cannot be resolved gives the identity.
    if (m_VisualFlags & VF_LIGHT_COLLECTOR_SLOT)
    {
        MAT_CoordinateSystem out;
        return Visual_GetSlotTransform(c, world, out, nullptr) ? out : MAT_CoordinateSystem::GetStaticIdentity();
    }
    KIN_Tree* skeleton = m_Skeleton.Get();
    if (!skeleton || c < 0 || c >= skeleton->Tree_GetNodeCount()) return MAT_CoordinateSystem::GetStaticIdentity();
    KIN_Node& node = skeleton->Tree_GetNode(c);
    REN_Visual* visual = Visual_GetRenderVisual();
    const KIN_Tree_Skeleton_Modification* modification = visual ? visual->m_Instance.m_SkeletonModification : nullptr;
    MAT_CoordinateSystem matrix = node.m_World;
    if (modification)
    {
        node.Node_SetSkeletonModification(modification);
        matrix = node.m_ScaledWorld;
    }
    return world ? Body_GetWorld().CoordinateSystem_Multiply(matrix) : matrix;
}

// Tells whether the last chain transform still holds, and if so keeps the present coordinate
// system. Both the render state and Visual_ApplyChainTransform ask here before they compute
// anything.
[[gnu::always_inline]] inline bool SGS_Visual::Visual_KeepChainTransform()
{
    // A change of any asset's data is a change the stamp tells too.
    if (const uint64_t data = SGA_Asset::Asset_GetDataStamp(); data != g_SgsVisualDataStamp)
    {
        // Taken over once per change of asset data. The bump makes the comparison below fail, so
        // the transform is worked out from the new slot data.
        g_SgsVisualDataStamp = data;
        Body_BumpChangeStamp();
    }
    // Nothing the last transform read has changed since: the same system again.
    if (m_Graph.VisualGraph_GetChainStamp() != Body_GetChangeStamp()) return false;
    Body_KeepCoordinateSystem();
    return true;
}

// The pose whose movement redraws this visual: its own, or that of the parent when it hangs by
// LINK_RC on a slot with a bone. In the other cases null.
const KIN_Tree* SGS_Visual::Visual_GetAreaPose() const
{
    if (const KIN_Tree* own = VisualShownPose(this)) return own;
    if (m_Graph.VisualGraph_GetState() != SGS_VisualGraph::CS_CHAINED ||
        m_Graph.VisualGraph_GetLinkMode() != SGA_Slots::LINK_RC)
        return nullptr;
    const SGS_Visual* parent = Visual_GetParentVisual();
    const SGA_Visual* asset = parent ? parent->m_CurrentAsset.Get() : nullptr;
    const SGA_Slots* slots = asset ? asset->Visual_GetSlots() : nullptr;
    const SGA_Slots::Slot* slot = slots ? slots->Slots_GetSlot(m_Graph.VisualGraph_GetSlotIndex()) : nullptr;
    // A slot without a bone does not move with the parent's pose.
    if (!slot || (slot->m_BoneIndex < 0 && slot->m_Bone.StringMemory_IsEmpty())) return nullptr;
    return VisualShownPose(parent);
}

// Places a chained visual by its link: LINK_RC takes over the slot's whole transform, LINK_RP only
// its position, LINK_PS the parent's world system. Other links leave the visual where it is.
void SGS_Visual::Visual_ApplyChainTransform()
{
    if (Visual_KeepChainTransform()) return;
    SGS_Visual* parent = Visual_GetParentVisual();
    if (!parent) return;
    const int32_t link = Visual_GetChainLink();
    MAT_CoordinateSystem system;
    switch (link)
    {
    case SGA_Slots::LINK_RC:
        if (parent->Visual_GetSlotTransform(m_Graph.VisualGraph_GetSlotIndex(), 1, system, this))
        {
            // Without a bone the transform read only the parent's world and its asset's slot.
            const SGA_Slots::Slot* slot =
                parent->m_CurrentAsset->Visual_GetSlots()->Slots_GetSlot(m_Graph.VisualGraph_GetSlotIndex());
            // Only a transform without a bone may be kept by stamp. A bone moves with its pose,
            // which the stamp of this result would not tell, so those slots are computed each
            // time. The last possible stamp value isn't stored either.
            const bool boneless = slot->m_BoneIndex < 0 && slot->m_Bone.StringMemory_IsEmpty();
            const uint32_t before = Body_GetChangeStamp();
            Body_SetCoordinateSystem(system, 0);
            if (boneless && Body_GetChangeStamp() != kChangeStampLast)
                m_Graph.VisualGraph_SetChainStamp(Body_GetChangeStamp());
            // Moved by a bone of a pose that advanced: that pose's frame redraws its area, this
            // visual's included.
            if (!boneless && Body_GetChangeStamp() != before)
                if (const KIN_Tree* pose = Visual_GetAreaPose();
                    pose && pose == VisualShownPose(parent) && REN_FramePacer::GetInstance().Pacer_IsPoseMarked(pose))
                    Body_CountPoseChanges(Body_GetChangeStamp() - before);
        }
        break;
    // Rotation and scale stay the visual's own; only the origin follows the slot.
    case SGA_Slots::LINK_RP:
        if (parent->Visual_GetSlotTransform(m_Graph.VisualGraph_GetSlotIndex(), 1, system, this))
            Body_SetPosition(system.origin, 0);
        break;
    case SGA_Slots::LINK_PS: Body_SetCoordinateSystem(parent->Body_GetWorld(), 0); break;
    default: break;
    }
}

void SGS_Visual::OnChainedToParentImplementation(
    const EVS_RecordT<SGS_VisualGraph*, SGS_VisualGraph::CHAIN_STATE>& record)
{
    const SGS_VisualGraph::CHAIN_STATE state = record.Arg<1>();
    if (state == SGS_VisualGraph::CS_UNCHAINED)
    {
        // The render visual follows the graph: when the chain is cut it leaves its render parent,
        // and mark and colour are worked out again without the parent's share.
        if (REN_Visual* visual = Visual_GetRenderVisual(); visual && visual->Visual_GetParent())
            visual->Visual_Detach(0);
        Visual_SetRenderMark((m_VisualFlags & VF_RENDER_MARK) ? 1 : 0);
        Visual_OnColorChanged();
        return;
    }
    // A pending chain has no parent to take anything from yet; the work is done when the chained
    // state is reported.
    if (state != SGS_VisualGraph::CS_CHAINED) return;
    if (SGA_Visual* asset = m_CurrentAsset.Get()) asset->Visual_FlushVoxels();
    m_Graph.VisualGraph_ChainToParent();
    SGS_Visual* parent = Visual_GetParentVisual();
    // A visual chained by LINK_INF is not hung under the parent's render visual, though the steps
    // below apply to it as well.
    if (m_Graph.VisualGraph_GetLinkMode() != SGA_Slots::LINK_INF && parent)
        if (REN_Visual* parentVisual = parent->Visual_GetRenderVisual())
            parentVisual->Visual_AddChild(Visual_GetRenderVisual());
    VisualForGraph(this,
                   [](SGS_Visual* visual)
                   {
                       // Parents are visited first, so a parent's pick flags are final before its
                       // children read them, and a restriction passes down the whole chain in one
                       // walk.
                       SGS_Visual* up = VisualGraphParent(visual);
                       const uint32_t inherited =
                           up && (up->m_VisualFlags & VF_NOT_PICKABLE) ? uint32_t(VF_NOT_PICKABLE_PARENT) : 0u;
                       if ((visual->m_VisualFlags & VF_NOT_PICKABLE_PARENT) == inherited) return;
                       visual->m_VisualFlags = (visual->m_VisualFlags & ~uint32_t(VF_NOT_PICKABLE_PARENT)) | inherited;
                       visual->Visual_SetPickFlags();
                   });
    // Sets the mark to its own present value; the point is the walk behind it, which adds the new
    // parent's mark.
    Visual_SetRenderMark((m_VisualFlags & VF_RENDER_MARK) ? 1 : 0);
    Visual_OnColorChanged();
    // The parents that may lend a modification are known only now.
    Visual_ApplySkeletonModification();
}

void SGS_Visual::Visual_OnColorChanged()
{
    // Parents first again: a child multiplies by its parent's finished render colour, which
    // already contains all colours above it.
    VisualForGraph(this,
                   [](SGS_Visual* visual)
                   {
                       REN_Visual* render = visual->Visual_GetRenderVisual();
                       if (!render) return;
                       const PIG_Color::RGBA_F32& c0 = visual->Member_GetColor(0);
                       const PIG_Color::RGBA_F32& c1 = visual->Member_GetColor(1);
                       // A visibility never set (-1) counts as fully visible.
                       const float visibility = visual->Member_GetVisibility() < 0.0f ? 1.0f : visual->Member_GetVisibility();
                       // The two member colours are added for red, green and blue, while alpha
                       // comes from the first one and the visibility. Red 0.5 and 0.1 give 0.6,
                       // and under a parent with red 0.5 the result is 0.3.
                       float c[4] = {c0.r + c1.r, c0.g + c1.g, c0.b + c1.b, c0.a * visibility};
                       SGS_Visual* up = VisualGraphParent(visual);
                       if (REN_Visual* parent = up ? up->Visual_GetRenderVisual() : nullptr)
                       {
                           const PIG_Color::RGBA_F32& p = parent->m_Instance.m_Color;
                           c[0] *= p.r;
                           c[1] *= p.g;
                           c[2] *= p.b;
                           c[3] *= p.a;
                       }
                       // Rounded to the nearest step: 0.3 times 511 is 153.3, which becomes 153
                       // and then 0.2994. Differences smaller than a step vanish here and cause no
                       // redraw.
                       for (float& v : c) v = std::floor(v * kVisualColorSteps + 0.5f) / kVisualColorSteps;
                       // The scene is marked for redrawing only if Visual_SetColor reports a
                       // change.
                       if (render->Visual_SetColor({c[0], c[1], c[2], c[3]}, 0.0f)) visual->Visual_SetRenderDirty();
                   });
}

void SGS_Visual::Visual_MarkRenderChanged()
{
    if (REN_Visual* visual = Visual_GetRenderVisual()) visual->Visual_MarkChanged();
}

void SGS_Visual::Visual_SetRenderMark(int32_t on)
{
    // The visual's own wish is kept apart from what it inherits, so taking the mark from a parent
    // leaves a child that was marked itself marked.
    const uint32_t bit = on ? uint32_t(VF_RENDER_MARK) : 0u;
    if ((m_VisualFlags & VF_RENDER_MARK) != bit) m_VisualFlags = (m_VisualFlags & ~uint32_t(VF_RENDER_MARK)) | bit;
    VisualForGraph(this,
                   [](SGS_Visual* visual)
                   {
                       REN_Visual* render = visual->Visual_GetRenderVisual();
                       if (!render) return;
                       SGS_Visual* up = VisualGraphParent(visual);
                       REN_Visual* parent = up ? up->Visual_GetRenderVisual() : nullptr;
                       // The parent's render bit already contains what the parent inherited, as
                       // parents are visited first.
                       const bool mark = (parent && (parent->m_Instance.m_RenderFlags & kVisualRenderMarkBit)) ||
                                         (visual->m_VisualFlags & VF_RENDER_MARK);
                       // A visual whose mark does not change is neither marked nor redrawn.
                       if (((render->m_Instance.m_RenderFlags & kVisualRenderMarkBit) != 0) == mark) return;
                       render->Visual_SetInstanceFlag(mark ? 1 : 0);
                       render->Visual_MarkChanged();
                       visual->Visual_SetRenderDirty();
                   });
}

void SGS_Visual::Visual_ApplySubstitutions(const DRE_Substitution& list)
{
    VisualForGraph(this,
                   [&](SGS_Visual* visual)
                   {
                       REN_Visual* render = visual->Visual_GetRenderVisual();
                       // Visuals without a mesh have nothing to substitute, but their children are
                       // still visited.
                       if (!render || !visual->m_CurrentAsset || !visual->m_CurrentAsset->Visual_GetMesh()) return;
                       DRE_Substitution* target = render->Visual_GetSubstitution(1);
                       for (int32_t i = 0; i < list.Substitution_GetCount(); ++i)
                       {
                           const DRE_Substitution::Substitution* entry = list.Substitution_GetEntry(i);
                           // Entries are set one by one by name; those already on the render
                           // visual under other names are not removed.
                           target->Substitution_Set(entry->m_Name, entry->m_Resource.Get());
                       }
                       render->Visual_MarkChanged();
                   });
}

const SGA_DefaultAnimations::Entry* SGS_Visual::Visual_GetDefaultAnimation(
    const SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE& type, SGS_Visual** out)
{
    // Cleared before the first test, so the caller gets a visual only together with an animation.
    if (out) *out = nullptr;
    if (type.m_Value == SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE::NONE) return nullptr;
    if (!Visual_HasValidAssets(CHECK_ASSET, 0)) return nullptr;
    const SGA_VisFile* file = Visual_GetVisFile();
    if (!file || !file->m_DefaultAnimations) return nullptr;
    const SGA_DefaultAnimations::TypeList* list = file->m_DefaultAnimations->DefaultAnimations_GetTypeList(
        SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET(SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET::ANY), type);
    if (!list || list->m_Entries.empty()) return nullptr;
    if (out) *out = this;
    // The first entry of the list is the default. It still belongs to the vis file, so the pointer
    // must not be deleted or kept beyond the asset.
    return list->m_Entries.front().get();
}

// ---- accessors ----

KIN_Tree* SGS_Visual::Visual_GetSkeleton() const
{
    // The flag has to change together with m_Skeleton; a skeleton stored without it would not be
    // seen by any caller of this method.
    return m_SkeletonSet ? m_Skeleton.Get() : nullptr;
}

SGA_Asset* SGS_Visual::Visual_GetAsset() const
{
    return m_CurrentAsset.Get();
}

SGA_Visual* SGS_Visual::Visual_GetCurrentAsset() const
{
    return m_CurrentAsset.Get();
}

SGA_Visual* SGS_Visual::Visual_GetRequestedAsset() const
{
    return m_RequestedAsset.Get();
}

// ---- handlers ----

void SGS_Visual::OnCameraModifiedImplementation(
    const EVS_RecordT<SGS_Camera*, uint32_t, int32_t, int32_t, int32_t>& record)
{
    // Only camera changes whose third argument is 0 drop the render areas.
    if (record.Arg<2>() == 0) Visual_DropRenderAreas();
}

void SGS_Visual::OnMouseWatchImplementation(const EVS_RecordT<>&)
{
    Visual_WatchRenderAreas();
}

void SGS_Visual::OnSceneMinimizedImplementation(const EVS_RecordT<>&)
{
    Visual_DropRenderAreas();
}

void SGS_Visual::OnSceneHiddenImplementation(const EVS_RecordT<>&)
{
    Visual_DropRenderAreas();
}

void SGS_Visual::OnArcModeImplementation(const EVS_RecordT<int32_t>& record)
{
    Visual_OnArcModeChanged(record.Arg<0>());
}

void SGS_Visual::OnMovementOnOffImplementation(const EVS_RecordT<int32_t>& record)
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    // A visual at rest leaves the simulation only if it can be rendered and has no behaviour
    // manager. One that cannot be rendered yet stays in, because its tick is what keeps checking
    // whether it is ready.
    if (record.Arg<0>() == 0 && (m_VisualFlags & VF_CAN_BE_RENDERED))
        scene->Scene_SetSimulated(this, m_BehaviorManager ? 1 : 0);
    else
        scene->Scene_SetSimulated(this, 1);
}

void SGS_Visual::OnResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>&)
{
    Visual_DropRenderAreas();
}

void SGS_Visual::OnFragmentMaterialModifiedImplementation(const EVS_RecordT<int, const MOS_StringT<24, 1>*, int>&)
{
    // Runs the whole setup again, which also reconnects this handler to the mesh while its event
    // is being handled.
    Visual_SetupPartFader();
}
