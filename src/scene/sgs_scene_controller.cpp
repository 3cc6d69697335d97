/*
 * Creates, finds and deletes the applets' scenes and drives them from one heartbeat handler. Each
 * beat sorts the scenes from back to front into m_Order, finds the scene under the pointer, steps
 * the scenes, then sets the cursor, trims texture memory and draws a frame if something changed.
 * The later stages reuse m_Order and the pointer state of the earlier ones, so their order
 * matters. Between beats, handlers connected to every scene at its creation note drags and
 * background clicks, or pass scene events on as the controller's own with the sending scene.
 */
#include "scene/sgs_scene_controller.h"

#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "base/os_log.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "render/dre_device.h"
#include "render/dre_fragment.h"
#include "render/dre_mesh.h"
#include "render/material/dob_screen.h"
#include "render/material/dre_material.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "render/scene/ren_visual.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/embeds/emb_pet_handler.h"
#include "scene/embeds/emb_poke_handler.h"
#include "scene/sgs_body.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_frame_reports.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_applets.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_scene_window.h"
#include "scene/sgs_web_application.h"
#include "scene/sgs_web_pages.h"
#include "window/vis_app_window.h"
#include "window/vis_viewport.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

RTTI_DEFINE_CLASS(SGS_SceneController, "SGS_SceneController", DAB_Node)

namespace
{
// The frames-per-second count: frames and seconds since the last sample, and the last beat time.
struct SgsSceneControllerFrameRate
{
    int32_t count = 0;
    float total = 0.0f;
    float last = 0.0f;
};

SgsSceneControllerFrameRate& SgsSceneControllerRate()
{
    static SgsSceneControllerFrameRate rate;
    return rate;
}

// What the scenes would draw, as far as it can change without a mark: the bodies' change stamp (every
// placement, world and camera; not the moves of visuals on the bones of advanced poses, which those
// poses' marks draw), each drawn scene's state and place, and each shown window's menu
// state and drawn geometry and colours.
uint64_t SgsSceneControllerFrameSignature(const CON_Array1D<SGS_Scene*>& order)
{
    REN_Signature signature;
    // The difference drops the moves that pose marks already report: if such a move raises both
    // counts by one, 120 - 30 and 121 - 31 both give 90 and the signature stays the same.
    signature.Signature_Add(SGS_Body::Body_GetChangeStamp() - SGS_Body::Body_GetPoseChanges());
    for (int32_t i = 0; i < order.Array_GetCount(); ++i)
    {
        SGS_Scene* scene = order[i];
        signature.Signature_Add(scene);
        signature.Signature_Add(scene->Scene_GetFlags());
        signature.Signature_Add(scene->Scene_GetScreenPosition());
        // Flags and position are already in the signature, so hiding or showing a scene is itself
        // a change; what its windows do while it is hidden is not.
        if (scene->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE) continue;
        REN_Scene* rendered = scene->Scene_GetRenderScene();
        if (!rendered) continue;
        CON_ListDLL<REN_Menu>::Iterator it;
        for (REN_Menu* menu = it.Iterator_First(rendered->Scene_GetMenus()); menu; menu = it.Iterator_Next())
        {
            signature.Signature_Add(menu);
            signature.Signature_Add(menu->Menu_GetFlags());
            signature.Signature_Add(menu->Menu_GetOrder());
            signature.Signature_Add(menu->Menu_GetOrderStamp());
            signature.Signature_Add(menu->Menu_GetColor());
            REN_MenuWindow* window = menu->Menu_GetWindow();
            // The contents of a window that cannot be seen are left out, which spares frames for
            // changes nobody would notice. Its flags and colour were added above, so its appearing
            // still changes the signature.
            if (!window || !(menu->Menu_GetFlags() & REN_Menu::FLAG_SHOWN) ||
                menu->Menu_GetColor().w < REN_Menu::kVisibleAlpha)
                continue;
            const MAT_Vector4 colour = window->MenuWindow_GetColor();
            signature.Signature_Add(colour);
            if (colour.w < REN_Menu::kVisibleAlpha) continue;
            window->MenuWindow_AddSignature(menu->Menu_GetSceneChangeCount() + 1,
                                            (menu->Menu_GetFlags() & REN_Menu::FLAG_WINDOW_DRAW) ? 1 : 0, signature);
        }
    }
    return signature.Signature_Get();
}

// The screen area each pose covers now: the union over the drawn scenes' visuals shown with it or
// hanging on its bones.
// False when one cannot be told (a pose that no visual of them shows, a shown visual without the
// collision parts that bound it), which draws the frame whole.
bool SgsSceneControllerPoseAreas(const CON_Array1D<SGS_Scene*>& order, SGS_Renderer* renderer,
                                 std::span<const void* const> poses, std::vector<REN_RenderArea>& areas)
{
    // areas and found run parallel to poses: entry i of each belongs to pose i. Areas left over
    // from an earlier frame are replaced by empty ones.
    areas.assign(poses.size(), REN_RenderArea());
    std::vector<uint8_t> found(poses.size(), 0);
    for (int32_t s = 0; s < order.Array_GetCount(); ++s)
    {
        SGS_Scene* scene = order[s];
        if (renderer->Renderer_IsSceneSkipped(scene)) continue;
        RTTI_List* visuals = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_VISUAL, 0);
        if (!visuals) continue;
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
        {
            if (!RTTI_IsKindOf(node, SGS_Visual::GetStaticClass())) continue;
            auto* visual = static_cast<SGS_Visual*>(node);
            REN_Visual* render = visual->Visual_GetRenderVisual();
            const void* pose = render ? visual->Visual_GetAreaPose() : nullptr;
            const auto at = pose ? std::find(poses.begin(), poses.end(), pose) : poses.end();
            if (at == poses.end()) continue;
            const size_t i = size_t(at - poses.begin());
            // Marked before the visibility test: a pose carried just by a hidden visual is
            // accounted for and keeps an empty area, rather than forcing a whole frame.
            found[i] = 1;
            if (!render->Visual_IsVisible()) continue;
            SGA_Visual* asset = visual->Visual_GetCurrentAsset();
            if (!asset || !asset->Visual_GetCollisionMesh()) return false;
            REN_RenderArea area;
            visual->Visual_GetRenderArea(area, 0, 1);
            // The area is relative to the scene's origin on the screen.
            const MAT_Vector2 origin = scene->Scene_GetOrigin();
            // A visual spanning x 10 to 60 in a scene whose origin is at x 300 covers 310 to 360
            // on the screen. Without the move, areas from different scenes could not be united.
            area.RenderArea_Move(origin.x, origin.y);
            areas[i].RenderArea_Include(area);
        }
    }
    // A pose that was not met in any drawn scene makes the result false. With no poses at all the
    // result is true and areas is empty.
    return std::find(found.begin(), found.end(), 0) == found.end();
}

// Each shown scene's windows collect their screen areas anew, as a drawn frame does.
void SgsSceneControllerUpdateHitAreas(const CON_Array1D<SGS_Scene*>& order)
{
    for (int32_t i = 0; i < order.Array_GetCount(); ++i)
    {
        SGS_Scene* scene = order[i];
        if (scene->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE) continue;
        REN_Scene* rendered = scene->Scene_GetRenderScene();
        if (!rendered) continue;
        CON_ListDLL<REN_Menu>::Iterator it;
        for (REN_Menu* menu = it.Iterator_First(rendered->Scene_GetMenus()); menu; menu = it.Iterator_Next())
            menu->Menu_UpdateRenderArea(1);
    }
}

bool SgsSceneControllerIsLive(const DAB_Node* node)
{
    return RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()) && !(node->m_Flags & DAB_Node::FLAG_GARBAGE);
}

bool SgsSceneControllerIsDeleted(const DAB_Node* node)
{
    // Null counts as not deleted, so a caller that gets false must still test the pointer.
    return node && (node->m_Flags & DAB_Node::FLAG_GARBAGE);
}

SGS_Renderer* SgsSceneControllerRenderer()
{
    return SGS_SceneHost::SceneHost_Renderer();
}

int32_t SgsSceneControllerArcMode()
{
    SGS_WebApplication* web = SGS_WebApplication::Role_Get();
    return web && web->WebApplication_GetArcState() != 0 ? 1 : 0;
}


// The diffuse textures of every fragment of a mesh.
void SgsSceneControllerMeshTextures(const DRE_Mesh* mesh, std::vector<DRE_Texture*>& out)
{
    // Appends to out without clearing it, so one list can gather many meshes. A texture used by
    // two fragments is entered twice.
    if (!mesh) return;
    for (int32_t i = 0, n = mesh->Mesh_GetFragmentCount(); i < n; ++i)
        if (DRE_Fragment* fragment = mesh->Mesh_GetFragment(i))
            if (DRE_Material* material = fragment->Fragment_GetMaterial())
                if (DRE_Texture* texture = material->m_Properties.Diffuse.m_Value.Diffuse_GetTexture(nullptr))
                    out.push_back(texture);
}
} // namespace

SGS_SceneController::SGS_SceneController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_SceneController::~SGS_SceneController()
{
    // The node must be taken off the rate it was put on. m_BeatRate still holds it, because
    // SceneController_GetBeatRate settles the rate once and keeps it.
    if (m_Registered)
        if (RTTI_HeartBeat* heartBeat = SGS_GetSceneServices().heartBeat)
            heartBeat->HeartBeat_RemoveNodeRate(this, m_BeatRate);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_SceneController::SceneController_Start()
{
    // Everything that creates, finds or lists scenes goes through this path; while it resolves to
    // nothing, they return null or an empty list.
    m_Scenes.PathReference_Set(this, u"scenes");
    if (SGA_AssetController* assets = SGA_GetAssetServices().assetController)
        if (SGA_AssetLoader* loader = assets->AssetController_GetAssetLoader())
            EVS_Connect(loader->FileCacheMemoryGetsAdjusted, loader, this, m_Handlers[SCH_FILE_CACHE],
                        &SGS_SceneController::OnFileCacheMemoryGetsAdjustedImplementation);
    if (RTTI_HeartBeat* heartBeat = SGS_GetSceneServices().heartBeat)
        m_Registered =
            heartBeat->HeartBeat_AddNode(this, SceneController_GetBeatRate(), RTTI_HeartBeat::MODE_LATEST);
}

int32_t SGS_SceneController::SceneController_GetBeatRate()
{
    // Zero means not yet decided. A machine power class above 0 gives 60 beats a second, anything
    // else, or no OS instance, 30.
    if (m_BeatRate == 0)
    {
        OS_Windows* os = OS_GetInstance();
        m_BeatRate = os && os->OS_GetMachinePowerClass() > 0 ? 60 : 30;
    }
    return m_BeatRate;
}

SGS_Scene* SGS_SceneController::SceneController_SceneCreate(SGS_SceneOwner* applet)
{
    // The scene takes the name of its owner's node, which is why one owner cannot have two scenes
    // at a time.
    DAB_Node* owner = applet ? applet->SceneOwner_GetNode() : nullptr;
    DAB_Node* scenes = m_Scenes.PathReference_Get();
    DAB_DataBase* base = SGS_GetSceneServices().dataBase;
    if (!owner || !scenes || !base) return nullptr;
    const DAB_Text& name = owner->Node_GetName();
    // A second scene of one name could not be attached and would never be stepped or deleted.
    if (RTTI_IsKindOf(scenes->Node_GetChild(MOS_StringTemp(name), 0), SGS_Scene::GetStaticClass()))
    {
        DAB_Text line(u"SceneController_SceneCreate(): scene already existing: ");
        line += name;
        MOS_LogWriteString(line);
        return nullptr;
    }
    int32_t code = 0;
    DAB_Node* node = base->DataBase_ReadNodeFromString(u"scene.template.scene", MOS_StringTemp(name), &code);
    if (!RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()))
    {
        // The reader may return a node of another class. It has not been attached to anything yet,
        // so it is handed back to its factory here.
        if (node)
            if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
                factory->Factory_DeleteNode(&node, 0, 1);
        return nullptr;
    }
    auto* scene = static_cast<SGS_Scene*>(node);
    // Attached first, so that the beat and the lookups can find the scene from now on.
    scenes->Node_ChildAttach(scene);
    // All scenes share one handler slot for each event, so a handler cannot tell from the slot
    // which scene spoke; it asks SceneController_GetSender.
    EVS_Connect(scene->MemberDragged, scene, this, m_Handlers[SCH_MEMBER_DRAGGED],
                &SGS_SceneController::OnMemberDraggedImplementation);
    EVS_Connect(scene->SceneVisibilityChanged, scene, this, m_Handlers[SCH_VISIBILITY],
                &SGS_SceneController::OnSceneVisibilityChangedImplementation);
    EVS_Connect(scene->UserInputKeyboard, scene, this, m_Handlers[SCH_KEYBOARD],
                &SGS_SceneController::OnUserInputKeyboardImplementation);
    EVS_Connect(scene->UserInputMouse, scene, this, m_Handlers[SCH_MOUSE],
                &SGS_SceneController::OnUserInputMouseImplementation);
    EVS_Connect(scene->MouseReleased, scene, this, m_Handlers[SCH_MOUSE_RELEASED],
                &SGS_SceneController::OnMouseReleasedImplementation);
    // Begun last: events that the scene fires while it starts already reach the handlers connected
    // above.
    scene->Scene_Begin(applet);
    return scene;
}

void SGS_SceneController::SceneController_SceneDelete(SGS_Scene* scene)
{
    if (!scene) return;
    // The pointer and drag references are dropped before Scene_End, so nothing run by the ending
    // scene finds it there.
    if (m_PointerScene.Get() == scene) m_PointerScene.Reference_Assign(nullptr);
    if (m_DragScene.Get() == scene) m_DragScene.Reference_Assign(nullptr);
    scene->Scene_End();
    // The factory takes the address of the pointer, hence the copy. The caller must not use its
    // scene pointer after this.
    DAB_Node* node = scene;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

SGS_Scene* SGS_SceneController::SceneController_FindScene(const MOS_StringTemp& name)
{
    DAB_Node* scenes = m_Scenes.PathReference_Get();
    if (!scenes) return nullptr;
    const std::u16string_view text(name.m_Text, size_t(name.m_Length));
    // A name with a dot is walked as a path below the scenes node, one without is looked up among
    // the direct children.
    DAB_Node* node =
        text.find(u'.') != text.npos ? scenes->Node_GetChildByPath(name, 0) : scenes->Node_GetChild(name, 0);
    return RTTI_IsKindOf(node, SGS_Scene::GetStaticClass()) ? static_cast<SGS_Scene*>(node) : nullptr;
}

SGS_Scene* SGS_SceneController::SceneController_FindSceneByViewport(const VIS_Viewport* viewport)
{
    DAB_Node* scenes = m_Scenes.PathReference_Get();
    // A null viewport is turned away here, since it would otherwise match the first scene that has
    // none.
    if (!scenes || !viewport) return nullptr;
    for (int32_t i = 0; i < scenes->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = scenes->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGS_Scene::GetStaticClass())) continue;
        auto* scene = static_cast<SGS_Scene*>(child);
        if (scene->Scene_GetViewport() == viewport) return scene;
    }
    return nullptr;
}

void SGS_SceneController::SceneController_GetOrderedScenes(int32_t reversed, CON_Array1D<SGS_Scene*>& out)
{
    out.Resize(0, 0);
    DAB_Node* scenes = m_Scenes.PathReference_Get();
    if (!scenes) return;
    // Scenes marked as garbage can still hang under the node; they are left out, so the beat does
    // not step, pick or draw them.
    for (int32_t i = 0; i < scenes->Node_GetNumOfChildren(); ++i)
        if (DAB_Node* child = scenes->Node_GetChildAt(i); SgsSceneControllerIsLive(child))
            out.Array_Append(static_cast<SGS_Scene*>(child));
    if (out.Array_GetCount() > 1)
        std::stable_sort(out.begin(), out.end(),
                         [](SGS_Scene* a, SGS_Scene* b)
                         {
                             VIS_Viewport* va = a->Scene_GetViewport();
                             VIS_Viewport* vb = b->Scene_GetViewport();
                             // A scene without a viewport goes behind those that have one, and two
                             // without compare equal, which keeps their child order in the stable
                             // sort. With A before B and C without a viewport the list is A, B, C;
                             // reversed it is C, B, A, so that C is drawn first.
                             if (!va || !vb) return va != nullptr && vb == nullptr;
                             return VIS_Viewport::Viewport_IsBefore(va, vb);
                         });
    if (reversed) std::reverse(out.begin(), out.end());
}

SGS_Scene* SGS_SceneController::SceneController_GetPointerScene() const
{
    SGS_Scene* scene = m_PointerScene.Get();
    // A deleted scene is hidden from the caller but stays referenced; SceneController_UpdateCursor
    // clears it on the next beat.
    return SgsSceneControllerIsDeleted(scene) ? nullptr : scene;
}

void SGS_SceneController::SceneController_SetPointerScene(SGS_Scene* scene)
{
    m_PointerScene.Reference_Assign(scene);
}

// ---- the beat ----

void SGS_SceneController::RTTI_HeartBeatHandler(uint32_t, uint32_t beatNumber, int32_t rate, float beatTime, float)
{
    uint64_t serverTime = 0;
    if (SGS_PresenceView* view = SGS_PresenceView::Role_Get();
        view && view->PresenceView_GetServerTimeMs(serverTime))
        OS_SetServerTime(int64_t(serverTime));
    // Input is brought up to date before the scenes are sorted and picked below.
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_UpdateInput();
    if (DRE_Device* device = DRE_Device::GetStaticDevice()) device->Device_NextFrame();

    // Reversed, so the last entry is the front scene: pointer searches run from the end, drawing
    // from the start.
    SceneController_GetOrderedScenes(1, m_Order);
    SceneController_UpdatePointerScene(m_Order);

    const int32_t count = m_Order.Array_GetCount();
    bool changed = count != m_PreviousCount;
    // The count is compared first, so the old array is indexed only when it has the same length as
    // the new one.
    for (int32_t i = 0; !changed && i < count; ++i) changed = m_PreviousOrder[i].Get() != m_Order[i];
    if (changed)
    {
        if (count != m_PreviousCount)
        {
            m_PreviousOrder = std::make_unique<RTTI_Reference<SGS_Scene>[]>(size_t(count));
            m_PreviousCount = count;
        }
        // The new order is stored before the event fires; a listener that causes another
        // comparison does not see the same change again.
        for (int32_t i = 0; i < count; ++i) m_PreviousOrder[i].Reference_Assign(m_Order[i]);
        SceneOrderChanged.Event_Fire();
    }

    SceneController_StepScenes(m_Order, beatNumber, rate, beatTime);
    // Read after the step, so a screenshot asked for while the scenes stepped is already drawn in
    // this beat.
    if (SGS_Renderer* renderer = SgsSceneControllerRenderer())
        renderer->Renderer_SetScreenShotMode((m_ScreenShot.m_Flags & SHOT_PENDING) ? 1 : 0,
                                             SgsSceneControllerArcMode());
    SceneController_UpdateCursor();
    SceneController_CoarsenTextures(m_Order);
    SceneController_TrimTextureMemory();
    SceneController_RenderScenes(beatTime);
    // Comes after the drawing, since it works from the frame that has just been rendered.
    SceneController_ScreenShotCreate();
}

void SGS_SceneController::SceneController_UpdatePointerScene(const CON_Array1D<SGS_Scene*>& order)
{
    const int32_t count = order.Array_GetCount();
    int32_t pointerIndex = -1;
    MAT_Vector2 position{-1.0f, -1.0f};
    // The search starts at the front scene; the first one whose input holds a pick position owns
    // the pointer for this beat.
    for (int32_t i = count - 1; i >= 0; --i)
        if (order[i]->Scene_GetInput().SceneInput_PeekPickPosition(position))
        {
            pointerIndex = i;
            break;
        }

    if (pointerIndex < 0)
    {
        // No scene reports a new position, so the pointer rests. The scenes are picked again at
        // the last position in mode 0, which notices members that have faded out beneath it; the
        // pointer scene itself stays.
        if (m_PointerScene.Get())
            for (int32_t i = count - 1; i >= 0; --i) order[i]->Scene_PickMember(m_PointerPosition, 0);
        return;
    }

    m_PointerScene.Reference_Assign(order[pointerIndex]);
    m_PointerPosition = position;
    m_NextScene.Reference_Assign(nullptr);
    for (int32_t i = count - 1; i >= 0; --i)
    {
        // With four scenes and pointerIndex 2, scene 3 lies in front without the pointer and is
        // cleared, while 2, 1 and 0 are picked. The first of 1 and 0 to find a member becomes
        // m_NextScene, the fallback for a carried label.
        if (i > pointerIndex)
            order[i]->Scene_PickMember(position, 2);
        else if (i == pointerIndex)
            order[i]->Scene_PickMember(position, 1);
        else if (order[i]->Scene_PickMember(position, 1) && !m_NextScene.Get())
            m_NextScene.Reference_Assign(order[i]);
    }
    // A carried drag label keeps the pointer in the scene it started from, which alone hears the moves;
    // where that scene has nothing but the label or background there, the scene behind is under the pointer.
    if (SGS_Scene* drag = m_DragScene.Get(); drag && drag == order[pointerIndex] && m_NextScene.Get())
    {
        SGS_Member* carried = drag->Scene_GetChannelMember(SGS_Member::CH_DRAGGED);
        SGS_Member* member = drag->Scene_GetPick().m_Member.Get();
        if (carried && SGS_SceneDragLabel::SceneDragLabel_Of(carried) &&
            (!member || member == carried || member->Member_IsBackground()))
            m_PointerScene.Reference_Assign(m_NextScene.Get());
    }
    // A new position makes a background click possible again; OnMouseReleasedImplementation sets
    // this bit to report one click for each position.
    m_State &= ~uint32_t(STATE_BACKGROUND_PICKED);
    m_State |= STATE_BACKGROUND;
    // The frontmost scene with a picked member decides whether the pointer is over background. If
    // no scene has one, the bit set above stays.
    for (int32_t i = count - 1; i >= 0; --i)
        if (SGS_Member* member = order[i]->Scene_GetPick().m_Member.Get())
        {
            if (!member->Member_IsBackground()) m_State &= ~uint32_t(STATE_BACKGROUND);
            break;
        }
}

void SGS_SceneController::SceneController_StepScenes(const CON_Array1D<SGS_Scene*>& order, uint32_t beatNumber,
                                                     int32_t beatRate, float beatTime)
{
    if (SGS_SceneApplets* applets = SGS_SceneApplets::Role_Get())
    {
        SGS_WebPages* pages = SGS_WebPages::Role_Get();
        const float width = pages ? pages->WebPages_GetOpenPanelWidth() : 0.0f;
        MAT_Vector2 offset{0.0f, 0.0f};
        if (DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
        {
            // Half the panel's width as a length in relative units: subtracting the converted zero
            // point removes whatever constant the conversion adds. A panel of 400 gives the
            // distance between 200 and 0. Without a panel or a screen the offset is sent as zero,
            // which undoes an earlier shift.
            const MAT_Vector2 a = screen->Screen_PixelToRelative({width * 0.5f, 0.0f});
            const MAT_Vector2 b = screen->Screen_PixelToRelative({0.0f, 0.0f});
            offset = {a.x - b.x, a.y - b.y};
        }
        applets->SceneApplets_SetRootSceneOffset(offset);
    }
    // The phase is the outer loop, so every scene finishes a phase before any starts the next: for
    // A and B the order is A0, B0, A1, B1, A2, B2. A scene may therefore rely on the others'
    // results from the phase before.
    for (int32_t phase = 0; phase < 3; ++phase)
        for (int32_t i = 0; i < order.Array_GetCount(); ++i)
            order[i]->Scene_Step(phase, beatNumber, beatRate, beatTime);
    EMB_PetHandler::GetStaticHandler()->PetHandler_Update(beatTime);
    EMB_PokeHandler::GetStaticInstance()->PokeHandler_Update();
}

void SGS_SceneController::SceneController_UpdateCursor()
{
    if (SgsSceneControllerIsDeleted(m_PointerScene.Get())) m_PointerScene.Reference_Assign(nullptr);
    SGS_Scene* scene = m_PointerScene.Get();
    SGS_Member* touched = scene ? scene->Scene_GetChannelMember(1) : nullptr;
    VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance();
    if (touched && !SgsSceneControllerIsDeleted(touched))
    {
        // Without a pick position there is nothing new to ask the member about, and the cursor
        // stays as it was set.
        if (!(scene->Scene_GetInput().SceneInput_GetFlags() & SGS_SceneInput::FLAG_PICK_POSITION)) return;
        const MAT_Vector2 point{std::trunc(m_PointerPosition.x), std::trunc(m_PointerPosition.y)};
        if (window)
        {
            window->AppWindow_SetCursor(touched->Member_GetCursor(point));
            window->AppWindow_SetDropFormats(touched->Member_GetDropKinds(point));
        }
        m_CursorMember.Reference_Assign(touched);
        return;
    }
    // The remembered member makes this a single reset when the pointer leaves; later beats over
    // nothing do not touch the cursor.
    if (m_CursorMember.Get())
    {
        if (window)
        {
            window->AppWindow_SetCursor(1);
            window->AppWindow_SetDropFormats(0);
        }
        m_CursorMember.Reference_Assign(nullptr);
    }
}

void SGS_SceneController::SceneController_CoarsenTextures(const CON_Array1D<SGS_Scene*>& order)
{
    // At most one scene is handled in a beat, searched from the front: the first that qualifies is
    // adjusted and the function returns.
    for (int32_t i = order.Array_GetCount() - 1; i >= 0; --i)
    {
        SGS_Scene* scene = order[i];
        const uint32_t flags = scene->Scene_GetFlags();
        if (!(flags & SGS_Scene::FLAG_COARSENED) || (flags & SGS_Scene::FLAG_NOT_VISIBLE)) continue;
        if (!scene->Scene_GetLocalUser()) continue;
        // After a camera move the work waits until the view has been still for the given time, so
        // that it is not repeated throughout the move.
        if ((flags & SGS_Scene::FLAG_RECOARSEN) && scene->Scene_CameraChangedWithin(0.5f, 1, 1, 0)) continue;
        if (flags & (SGS_Scene::FLAG_GROW_IN | SGS_Scene::FLAG_GROW_IN_2)) continue;
        int32_t changed = (flags & SGS_Scene::FLAG_RECOARSEN) ? 1 : 0;
        // flags still holds the old value, from which changed was taken. Clearing the bit on the
        // scene makes one recoarsening answer one request.
        scene->Scene_SetFlags(flags & ~uint32_t(SGS_Scene::FLAG_RECOARSEN));
        VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance();
        m_Coarsener.Coarsener_AdjustTextureMemoryVideoForFrame(scene->Scene_GetRenderScene(),
                                                               manager ? manager->ViewportManager_GetMode() : 0,
                                                               scene->Scene_GetRenderCount(), changed);
        return;
    }
}

void SGS_SceneController::SceneController_TrimTextureMemory()
{
    // The walk over all scenes and meshes below is costly, so it is made only while main memory is
    // over its limit.
    if (!m_Coarsener.Coarsener_IsMainMemoryExceeded()) return;
    SceneController_CollectVisualAssets(m_Assets);
    for (SGA_Asset* asset : m_Assets)
        if (asset && asset->Asset_GetKind() == SGA_Asset::KIND_VISUAL)
            SgsSceneControllerMeshTextures(static_cast<SGA_Visual*>(asset)->Visual_GetMesh(), m_Textures);
    m_Coarsener.Coarsener_AdjustTextureMemoryMain(REN_Coarsener::kMainMarginMiB, m_Textures);
    // Both lists are members kept for their capacity. They must be left empty, because the
    // collecting functions append, and the file cache handler uses m_Assets too.
    m_Assets.clear();
    m_Textures.clear();
}

void SGS_SceneController::SceneController_CollectVisualAssets(std::vector<SGA_Asset*>& out)
{
    DAB_Node* scenes = m_Scenes.PathReference_Get();
    if (!scenes) return;
    CON_Array1D<SGA_Asset*> assets;
    for (int32_t i = 0; i < scenes->Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = scenes->Node_GetChildAt(i);
        if (!SgsSceneControllerIsLive(child)) continue;
        auto* scene = static_cast<SGS_Scene*>(child);
        const int32_t type = scene->Scene_GetAppletType();
        // Scenes of other applet types contribute nothing, so their assets are neither trimmed nor
        // touched on their behalf.
        if (type < 1 || type > 3) continue;
        RTTI_List* visuals = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_VISUAL, 0);
        if (!visuals) continue;
        RTTI_List::Iterator walk;
        for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
            if (RTTI_IsKindOf(node, SGS_Member::GetStaticClass()))
                static_cast<SGS_Member*>(node)->Member_CollectAssets(assets);
    }
    for (int32_t i = 0; i < assets.Array_GetCount(); ++i) out.push_back(assets[i]);
}

void SGS_SceneController::SceneController_RenderScenes(float beatTime)
{
    SGS_Renderer* renderer = SgsSceneControllerRenderer();
    if (!renderer) return;
    const bool shot = (m_ScreenShot.m_Flags & SHOT_PENDING) != 0;
    renderer->Renderer_BeginRenderBeat();
    // A frame is drawn only when it would differ from the one shown; the first frames (held back
    // from the window) and screenshots always are.
    REN_FramePacer& pacer = REN_FramePacer::GetInstance();
    REN_Renderer* drawing = REN_Renderer::GetStaticRenderer();
    // Every beat but a screenshot's brings the members' render state up to date, drawn or not: a
    // window sliding into place moves on, and the signature and the next pick see where it is now.
    if (!shot)
        for (int32_t i = 0; i < m_Order.Array_GetCount(); ++i)
            if (!renderer->Renderer_IsSceneSkipped(m_Order[i])) m_Order[i]->Scene_PrepareRender();
    if (pacer.Pacer_IsEnabled())
    {
        // The windows' hit areas follow what the beat would draw, drawn or not: a click lands on the
        // window as it stands, not as the last drawn frame showed it.
        if (pacer.Pacer_TakeSignature(SgsSceneControllerFrameSignature(m_Order)))
            SgsSceneControllerUpdateHitAreas(m_Order);
        if (shot || (drawing && drawing->m_FrameCount < 3)) pacer.Pacer_MarkChanged();
    }
    // Without a colour clear a frame in which no scene draws would show nothing: the last one stays.
    bool anyScene = shot || !drawing || (drawing->m_FrameFlags & REN_Renderer::FRAME_CLEAR_COLOR);
    for (int32_t i = 0; !anyScene && i < m_Order.Array_GetCount(); ++i)
        anyScene = !renderer->Renderer_IsSceneSkipped(m_Order[i]) &&
                   !(m_Order[i]->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE);
    // The order of the tests matters. If no scene would draw, the pacer is not asked and a pending
    // change waits for a later beat; for a screenshot it is asked, but its refusal is overruled.
    if (!anyScene || (!pacer.Pacer_TakeFrame(beatTime) && !shot))
    {
        // A beat that draws nothing can still have a finished frame waiting to be shown, and it
        // counts towards the frame rate like a drawn one.
        if (drawing) drawing->Renderer_PresentPendingFrame();
        SceneController_CountBeat(beatTime);
        return;
    }
    // A frame in which only known poses advanced redraws just the screen areas they cover (and
    // covered when last drawn); the rest of the last frame stays.
    REN_RenderArea drawArea;
    int32_t partial = 0;
    if (pacer.Pacer_IsEnabled() && drawing && !shot)
    {
        int32_t usable = drawing->Renderer_CanDrawArea();
        if (!SgsSceneControllerPoseAreas(m_Order, renderer, pacer.Pacer_GetTakenPoses(), m_PoseAreas))
        {
            // The areas may be half filled when the function gives up, so they are thrown away
            // rather than passed on.
            m_PoseAreas.clear();
            usable = 0;
        }
        // Shadows (cast in arc mode) fall outside the poses' areas.
        for (int32_t i = 0; usable && i < m_Order.Array_GetCount(); ++i)
            if (m_Order[i]->Scene_GetIllumination().m_State & DOB_Illumination::STATE_SHADOW) usable = 0;
        if (SgsSceneControllerArcMode()) usable = 0;
        // Called even when usable is 0, so the pacer gets this frame's areas in either case;
        // usable decides whether they may limit the drawing.
        partial = pacer.Pacer_TakeDrawArea(m_PoseAreas, drawing->m_ScreenSize, usable, drawArea);
        // Where the area cannot be kept to, the frame is drawn whole.
        if (partial && !drawing->Renderer_SetDrawArea(&drawArea)) partial = 0;
    }
    renderer->Renderer_PresentAndBeginFrame(shot && !SgsSceneControllerArcMode() ? 1 : 0);
    SGS_Scene* shotScene = shot ? m_ScreenShot.m_Scene.Get() : nullptr;
    // Drawn from the back, so that scenes in front cover those behind. A screenshot draws the
    // chosen scene and, if asked for, the scenes flagged as its background; the rest are passed
    // over.
    for (int32_t i = 0; i < m_Order.Array_GetCount(); ++i)
    {
        SGS_Scene* scene = m_Order[i];
        if (renderer->Renderer_IsSceneSkipped(scene)) continue;
        if (!shot)
        {
            renderer->Renderer_SetRenderAcceptance(1, 1);
            scene->Scene_Render(0, 1);
        }
        else if (scene == shotScene)
            SceneController_RenderShotScene(scene);
        else if ((m_ScreenShot.m_Flags & SHOT_SNAP_BACKGROUND) &&
                 (scene->Scene_GetFlags() & SGS_Scene::FLAG_SNAP_BACKGROUND))
        {
            renderer->Renderer_SetRenderAcceptance(1, 1);
            scene->Scene_Render(1);
        }
    }
    renderer->Renderer_FinishFrame();
    // The limit would otherwise still hold for the next frame, including one that has to be drawn
    // whole.
    if (partial) drawing->Renderer_SetDrawArea(nullptr);
    SceneController_CountBeat(beatTime);
}

void SGS_SceneController::SceneController_CountBeat(float beatTime)
{
    SgsSceneControllerFrameRate& rate = SgsSceneControllerRate();
    ++rate.count;
    // beatTime is a running time, so the difference to the last beat is the interval. At 0.016 a
    // beat, 15 beats make 0.24 and wait; the 16th makes 0.256 and gives a sample of 16 / 0.256 =
    // 62.5.
    rate.total += beatTime - rate.last;
    rate.last = beatTime;
    if (rate.total >= 0.25f)
    {
        if (SGS_FrameReports* reports = SGS_FrameReports::Role_Get())
            reports->FrameReports_AddFrameRateSample(float(rate.count) / rate.total);
        // Reset whether or not anyone takes the sample, so that a listener arriving later does not
        // get an average over a long past.
        rate.count = 0;
        rate.total = 0.0f;
    }
}

void SGS_SceneController::SceneController_RenderShotScene(SGS_Scene* scene)
{
    SGS_Renderer* renderer = SgsSceneControllerRenderer();
    // Windows and visuals are let through separately, as the request asks, so a shot can show one
    // without the other.
    renderer->Renderer_SetRenderAcceptance((m_ScreenShot.m_Flags & SHOT_MENUS) ? 1 : 0,
                                           (m_ScreenShot.m_Flags & SHOT_VISUALS) ? 1 : 0);
    if (m_ScreenShot.m_Camera.StringMemory_IsEmpty())
    {
        scene->Scene_Render(1);
        return;
    }
    const MAT_Vector2 position = scene->Scene_GetScreenPosition();
    // Held as a reference and not as a plain pointer, because switching cameras and rendering come
    // before it is used again.
    RTTI_Reference<SGS_Member> previous(scene->Scene_GetCurrentCamera());
    scene->Scene_SetScreenPosition({0.5f, 0.5f}, 1);
    scene->Scene_SetCameraByName(MOS_StringTemp(m_ScreenShot.m_Camera));
    scene->Scene_Render(1);
    // Position and camera were borrowed for the shot alone; both must be put back, or the scene
    // would go on in the centre with the shot's camera.
    scene->Scene_SetScreenPosition(position, 1);
    scene->Scene_SetCamera(previous.Get());
}

// ---- handlers ----

SGS_Scene* SGS_SceneController::SceneController_GetSender(const EVS_Record& record)
{
    // Null when the record has no event or the sender is no scene, so handlers that use the scene
    // itself must test for it.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    return RTTI_IsKindOf(sender, SGS_Scene::GetStaticClass()) ? static_cast<SGS_Scene*>(sender) : nullptr;
}

void SGS_SceneController::OnMemberDraggedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (record.Arg<2>() != SGS_ScenePick::BT_LEFT) return;
    // Remembers where a left drag began until it ends; repeated transitions change nothing.
    // SceneController_UpdatePointerScene needs it to let a carried label reach the scene behind.
    if (record.Arg<1>() == SGS_Member::ST_ENTERED)
        m_DragScene.Reference_Assign(SceneController_GetSender(record));
    else if (record.Arg<1>() == SGS_Member::ST_LEFT)
        m_DragScene.Reference_Assign(nullptr);
}

void SGS_SceneController::OnSceneVisibilityChangedImplementation(const EVS_RecordT<int32_t>& record)
{
    // The scene is passed along because listeners hear the controller, not the scene, as the
    // sender.
    if (SceneVisibilityChanged.Event_IsFireable())
        SceneVisibilityChanged.Event_Fire(SceneController_GetSender(record), record.Arg<0>());
}

void SGS_SceneController::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message || message->m_Type != OS_InputMessage::MT_KEYDOWN || message->m_Character != 0x78) return;
    SGS_SceneHost::SceneHost_RequestMinimized(0);
}

void SGS_SceneController::OnUserInputMouseImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    if (UserInput.Event_IsFireable()) UserInput.Event_Fire(SceneController_GetSender(record), record.Arg<0>());
}

void SGS_SceneController::OnMouseReleasedImplementation(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& record)
{
    if (record.Arg<0>() != SGS_ScenePick::BT_RIGHT) return;
    SGS_Scene* scene = SceneController_GetSender(record);
    if (!scene) return;
    // A member under the pointer that is not background took the button.
    SGS_ScenePick& pick = scene->Scene_GetPick();
    if (SGS_Member* member = pick.m_Member.Get())
        if (!(member->m_Flags & DAB_Node::FLAG_GARBAGE) && !member->Member_IsBackground()) return;
    // A release that ends a drag (the camera's turn) is no click on the background.
    if (pick.ScenePick_TakeDragEnded(SGS_ScenePick::BT_RIGHT, 0) || pick.ScenePick_IsDragging(SGS_ScenePick::BT_RIGHT))
        return;
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    if (!view || !view->PresenceView_IsConnected()) return;
    if (m_State & STATE_BACKGROUND_PICKED) return;
    // Set even if the pointer was not over background: the first release at a position uses up the
    // chance, and the next pointer position restores it.
    m_State |= STATE_BACKGROUND_PICKED;
    SGS_SceneEvents* events = SGS_SceneEvents::Role_Get();
    if ((m_State & STATE_BACKGROUND) && events) events->SceneEvents_BackGroundPicked(record.Arg<0>());
}

void SGS_SceneController::OnFileCacheMemoryGetsAdjustedImplementation(const EVS_RecordT<>&)
{
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    SGA_AssetLoader* loader = assets ? assets->AssetController_GetAssetLoader() : nullptr;
    if (!loader) return;
    // The assets the live scenes use at this moment are gathered and touched in the loader while
    // it adjusts its cache. The list is emptied at once, so no asset pointers are kept past this
    // call.
    SceneController_CollectVisualAssets(m_Assets);
    loader->AssetLoader_TouchAssets(m_Assets);
    m_Assets.clear();
}
