/*
 * Gives an applet its scene and keeps the two working together. Applet_Start has the scene made
 * and connects its events, each to its own slot of m_AppletHandlers; Applet_Activate then shows it
 * and begins loading, Applet_Deactivate hides it, and Applet_Stop drops the slots and the helper
 * interfaces. Per-step work such as loading progress, markers, video mode and the shadow plane
 * hangs on the scene's simulation event. Drags move the scene, a menu or a drag label, and arc
 * mode swaps the main camera and its navigation for a second pair. The scene reference is the
 * shared state, and it can be null.
 */
#include "applets/sgx_applet.h"

#include "applets/sgx_animation_interface.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_applet_services.h"
#include "applets/sgx_marker_interface.h"
#include "applets/sgx_root_view.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "base/mat_rng_uniform.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "render/material/dob_screen.h"
#include "runtime/evs_reconnect.h"
#include "runtime/int_show_hide.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_scene_window.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/spa_arc_interface.h"
#include "window/vis_viewport.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_menu.h"

#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGX_Applet, "SGX_Applet", DAB_Node)

namespace
{
constexpr float kAppletEpsilon = 9.5367431640625e-7f; // 2^-20
constexpr int32_t kAppletPrintScreenKey = 0x2C;
constexpr uint32_t kAppletScreenShotFlags = 398;
// The member in the first channel is what a drag picks up. When the drag label takes over, it is
// set into both channels.
constexpr int32_t kAppletDragChannel = 9;
constexpr int32_t kAppletLabelChannel = 3;

SGS_SceneController* AppletSceneController()
{
    return SGS_SceneHost::SceneHost_SceneController();
}

SPA_ArcInterface* AppletArcInterface()
{
    return SGX_AppletHost::AppletHost_Get().AppletHost_GetArcInterface();
}

int32_t AppletArcState()
{
    SPA_ArcInterface* arc = AppletArcInterface();
    return arc ? arc->ArcInterface_GetState() : 0;
}

SGA_AssetLoader* AppletAssetLoader()
{
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    return assets ? assets->AssetController_GetAssetLoader() : nullptr;
}

void AppletWarn(const char* method, const char16_t* text)
{
    SGX_Applet::GetStaticClass()->Class_Warn(method, MOS_StringTemp(text));
}

bool AppletFinite(float v)
{
    return std::isfinite(v);
}

// Checks the three numbers of the origin and the nine of the axes. A single NaN or infinity would
// spread through everything computed from the frame.
bool AppletFiniteSystem(const MAT_CoordinateSystem& s)
{
    if (!AppletFinite(s.origin.x) || !AppletFinite(s.origin.y) || !AppletFinite(s.origin.z)) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!AppletFinite(c == 0 ? s.axes.row[r].x : c == 1 ? s.axes.row[r].y : s.axes.row[r].z))
                return false;
    return true;
}

// The reference is emptied before the delete, so code that runs during the destruction finds null
// in place of a dying object. An empty reference is fine, since deleting null does nothing.
template <class T> void AppletDeleteOwned(RTTI_Reference<T>& reference)
{
    T* node = reference.Get();
    reference.Reference_Assign(nullptr);
    delete node;
}

// A member marked as garbage can still be reached for a while, so dragging treats it as if nothing
// were there.
bool AppletIsLive(SGS_Member* member)
{
    return member && !(member->m_Flags & DAB_Node::FLAG_GARBAGE) && !member->Node_IsGarbage();
}
} // namespace

SGX_Applet::SGX_Applet()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_Applet::~SGX_Applet()
{
    // Done here as well as in Applet_Stop, for an applet destroyed without being stopped. After a
    // stop the slots and both interfaces are already empty and these lines do nothing.
    for (auto& handler : m_AppletHandlers) handler.Handler_DisconnectAll();
    AppletDeleteOwned(m_AnimationInterface);
    AppletDeleteOwned(m_MarkerInterface);
    UserInputFocusSet.Event_DisconnectAll();
    UserInputFocusLost.Event_DisconnectAll();
    AppletHidden.Event_DisconnectAll();
    AppletShown.Event_DisconnectAll();
    AppletLoading.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

const MOS_StringT<24, 1>& SGX_Applet::Applet_GetCameraName(int32_t index)
{
    static const MOS_StringT<24, 1> names[2] = {MOS_StringT<24, 1>(u"cam-main"),
                                                MOS_StringT<24, 1>(u"cam-arc")};
    // The mask keeps the index inside the array for any value: 0 and 2 give the main camera, 1 and
    // -1 the arc camera.
    return names[index & 1];
}

// The result tells whether the line is a shortcut of one of the user's animations, not whether
// anything was played: it is 1 even when there is no interface controller.
int32_t SGX_Applet::Applet_ToggleShortcutAnimation(const Text& line)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_Animation* animation = presence ? presence->Presence_FindAnimationByShortcut(line) : nullptr;
    if (!animation) return 0;
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (!ui) return 1;
    // Starts at 0 because the check may leave it alone. The animation is stopped just when the
    // check returns 1 and also sets this; otherwise it is started, even if it is playing once at
    // the moment.
    int32_t running = 0;
    if (ui->InterfaceController_CheckAnimation(animation->m_AnimationId, running) == 1 && running)
        ui->InterfaceController_StopAnimation(animation->m_AnimationId);
    else
        ui->InterfaceController_StartAnimation(animation->m_AnimationId, animation->m_AssetName,
                                               animation->m_AType, 0, Text());
    return 1;
}

void SGX_Applet::Applet_OfferSnapshotMenu(int32_t button, const char16_t* target)
{
    if (button != 0) return;
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->FireStringEvent(MOS_StringTemp(u"ShowSnapshotMenu"), MOS_StringTemp(target));
}

// Limits how often an action may happen, in scene time. With the last action at 10.0 and an
// interval of 2.0, a try at 11.5 is refused with a sound and one at 12.0 is accepted. A refused
// try does not touch the stored time, so repeated tries do not lengthen the wait.
int32_t SGX_Applet::Applet_TakeActionTime(float& last, float interval)
{
    SGS_Scene* scene = Applet_GetScene();
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    if (now < last + interval)
    {
        if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
            events->RequestSound.Event_Fire(Text(u"NotAllowed"));
        return 0;
    }
    last = now;
    return 1;
}

// ---- start, activation, stop ----

void SGX_Applet::Applet_Start(const PIG_Point* screenPosition)
{
    SGS_SceneController* controller = AppletSceneController();
    m_Scene.Reference_Assign(controller ? controller->SceneController_SceneCreate(this) : nullptr);
    SGS_Scene* scene = m_Scene.Get();
    // The earlier marker interface belongs to the earlier scene, so a new one is made for each
    // start. This happens even when no scene could be made, in which case it is given null.
    AppletDeleteOwned(m_MarkerInterface);
    m_MarkerInterface.Reference_Assign(new SGX_MarkerInterface(scene));
    if (!scene) return;
    if (Applet_SupportsArc()) Applet_CreateCameraNavigation(1, 1, 0, 1, 0);
    // The camera is fetched by name first, so that it is there when the next line makes it the
    // current one.
    scene->Scene_GetCamera(MOS_StringTemp(Applet_GetCameraName(0)), 1);
    scene->Scene_SetCameraByName(MOS_StringTemp(Applet_GetCameraName(0)));
    // A null position leaves the scene where it is; the tool tip and the tutorial start this way.
    if (screenPosition)
        scene->Scene_SetScreenPosition({float(screenPosition->x), float(screenPosition->y)}, 0);

    // Each subscription has a slot of its own, so that one can be dropped without the others, as
    // the loading tick and the shadow tick are, while Applet_Stop clears them all in one loop.
    EVS_Connect(scene->MouseDragged, scene, this, m_AppletHandlers[AH_MOUSE_DRAGGED],
                &SGX_Applet::OnMouseDraggedImplementation);
    EVS_Connect(scene->GesturePan, scene, this, m_AppletHandlers[AH_GESTURE_PAN],
                &SGX_Applet::OnGesturePanImplementation);
    EVS_Connect(scene->UserInputKeyboard, scene, this, m_AppletHandlers[AH_KEYBOARD],
                &SGX_Applet::OnUserInputKeyboardImplementation);
    EVS_Connect(scene->UserInputFocusSet, scene, this, m_AppletHandlers[AH_FOCUS_SET],
                &SGX_Applet::OnUserInputFocusSetImplementation);
    EVS_Connect(scene->UserInputFocusLost, scene, this, m_AppletHandlers[AH_FOCUS_LOST],
                &SGX_Applet::OnUserInputFocusLostImplementation);
    EVS_Connect(scene->SceneHidden, scene, this, m_AppletHandlers[AH_SCENE_HIDDEN],
                &SGX_Applet::OnSceneHiddenImplementation);
    EVS_Connect(scene->SceneShown, scene, this, m_AppletHandlers[AH_SCENE_SHOWN],
                &SGX_Applet::OnSceneShownImplementation);
    EVS_Connect(scene->CameraActionOnOff, scene, this, m_AppletHandlers[AH_CAMERA_ACTION],
                &SGX_Applet::OnCameraActionOnOffImplementation);
    EVS_Connect(scene->MusicRequested, scene, this, m_AppletHandlers[AH_MUSIC_REQUESTED],
                &SGX_Applet::OnMusicRequestedImplementation);
    EVS_Connect(scene->ReceivedClose, scene, this, m_AppletHandlers[AH_RECEIVED_CLOSE],
                &SGX_Applet::OnReceivedCloseImplementation);
    EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_AppletHandlers[AH_VIDEO_MODE_TICK],
                &SGX_Applet::Applet_OnVideoModeTick);
    EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_AppletHandlers[AH_MARKER_TICK],
                &SGX_Applet::Applet_OnMarkerTick);
    // The controller is found through the parent nodes, so the applet has to be in the
    // controller's list before it is started; otherwise the music events stay unconnected.
    if (SGX_AppletController* applets = Applet_GetController())
    {
        EVS_Connect(applets->MusicStarted, applets, this, m_AppletHandlers[AH_MUSIC_STARTED],
                    &SGX_Applet::Applet_OnMusicStarted);
        EVS_Connect(applets->MusicStopped, applets, this, m_AppletHandlers[AH_MUSIC_STOPPED],
                    &SGX_Applet::Applet_OnMusicStopped);
    }
    if (SPA_ArcInterface* arc = AppletArcInterface())
        EVS_Connect(arc->ArcStateChanged, arc, this, m_AppletHandlers[AH_ARC_STATE],
                    &SGX_Applet::OnArcStateChangedImplementation);

    if (VIS_Viewport* viewport = scene->Scene_GetViewport())
        viewport->Viewport_SetLayer(SGX_AppletController::AppletController_GetViewportOrder(this));
    // Without an application window state (no application controller) the window counts as restored.
    if (SGX_AppletHost::AppletHost_Get().AppletHost_GetWindowState() == 1)
        Applet_Maximize();
    else
        Applet_Minimize();
    if (SGX_AppletController::AppletController_IsTopmost() || Applet_IsTopmost())
        Applet_SetTopmost();
    else
        Applet_ClearTopmost();
    // The new interface is bound to no avatar yet. Applet_GetAnimationInterface binds it to the
    // main visual when it is asked for.
    AppletDeleteOwned(m_AnimationInterface);
    m_AnimationInterface.Reference_Assign(new SGX_AnimationInterface());
}

void SGX_Applet::Applet_Activate(int32_t /*placement*/, APPLET_LOADING_USAGE usage, int32_t /*reactivated*/)
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return;
    // The scene is made active before it is shown. Applet_Deactivate goes the other way: it hides
    // first and then makes the scene inactive.
    scene->Scene_SetActive(1);
    Applet_Show(0.0f);
    Applet_SetInputFocus(1);
    Applet_StartLoading(usage);
}

void SGX_Applet::Applet_Deactivate()
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return;
    Applet_Hide(0.0f);
    scene->Scene_SetActive(0);
}

int32_t SGX_Applet::Applet_IsSceneDeactivated()
{
    SGS_Scene* scene = m_Scene.Get();
    // Both conditions are needed: an applet that was merely hidden by Applet_Hide keeps its active
    // scene and is not deactivated. Without a scene it counts as deactivated.
    return !scene || (Applet_IsHidden() && !(scene->Scene_GetFlags() & SGS_Scene::FLAG_ACTIVE)) ? 1 : 0;
}

void SGX_Applet::Applet_Stop()
{
    SGS_Scene* scene = m_Scene.Get();
    // Takes the lighting out of the mode that arc mode may have switched on.
    if (scene) scene->Scene_GetIllumination().Illumination_SetMode(0);
    if (Applet_IsShadowedScene()) Applet_DeleteShadowPlane();
    if (SGS_CameraNavigation* navigation = m_Navigations[0].Get()) navigation->CameraNavigation_Stop();
    AppletDeleteOwned(m_AnimationInterface);
    AppletDeleteOwned(m_MarkerInterface);
    // After this no scene, controller or arc event reaches the applet through these slots. The
    // scene reference itself is not cleared here; the next Applet_Start assigns a new one.
    for (auto& handler : m_AppletHandlers) handler.Handler_DisconnectAll();
}

// ---- show, hide, size and focus ----

void SGX_Applet::Applet_Show(float seconds)
{
    if (SGS_Scene* scene = m_Scene.Get())
        if (VIS_Viewport* viewport = scene->Scene_GetViewport())
            viewport->Viewport_Show(seconds > 0.0f ? seconds : 0.0f);
}

void SGX_Applet::Applet_Hide(float seconds)
{
    // This test also covers the missing scene, because Applet_IsHidden answers 1 without one. The
    // use of the scene further down, with no null check, depends on it.
    if (Applet_IsHidden()) return;
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->HideToolTip.Event_Fire(static_cast<DAB_Node*>(nullptr));
    if (VIS_Viewport* viewport = m_Scene.Get()->Scene_GetViewport())
        viewport->Viewport_Hide(seconds > 0.0f ? seconds : 0.0f);
}

void SGX_Applet::Applet_Minimize()
{
    if (SGS_Scene* scene = m_Scene.Get())
        if (VIS_Viewport* viewport = scene->Scene_GetViewport()) viewport->Viewport_Minimize();
}

void SGX_Applet::Applet_Maximize()
{
    if (SGS_Scene* scene = m_Scene.Get())
        if (VIS_Viewport* viewport = scene->Scene_GetViewport()) viewport->Viewport_Restore();
}

void SGX_Applet::Applet_SetInputFocus(int32_t focus)
{
    if (SGS_Scene* scene = m_Scene.Get()) scene->Scene_SetViewportFocus(focus);
}

int32_t SGX_Applet::Applet_IsHidden()
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return 1;
    VIS_Viewport* viewport = scene->Scene_GetViewport();
    // Just the fully hidden state counts; in any other state of the viewport the applet is not
    // hidden. A scene without a viewport is not hidden either. Applet_IsVisible gives the opposite
    // answer in each of these cases, so the two have to be changed together.
    return viewport && viewport->Viewport_GetShowHide().ShowHide_GetState() == INT_ShowHide::HIDDEN ? 1 : 0;
}

int32_t SGX_Applet::Applet_IsVisible()
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return 0;
    VIS_Viewport* viewport = scene->Scene_GetViewport();
    return !viewport || viewport->Viewport_GetShowHide().ShowHide_GetState() != INT_ShowHide::HIDDEN ? 1 : 0;
}

// Topmost is kept as the viewport's maximised state. It is separate from Applet_Maximize, which
// restores a minimised viewport.
void SGX_Applet::Applet_SetTopmost()
{
    if (SGS_Scene* scene = m_Scene.Get())
        if (VIS_Viewport* viewport = scene->Scene_GetViewport()) viewport->Viewport_Maximize();
}

void SGX_Applet::Applet_ClearTopmost()
{
    // An applet that is topmost by its own nature stays so, even when the controller clears the
    // state for its applets.
    if (Applet_IsTopmost()) return;
    if (SGS_Scene* scene = m_Scene.Get())
        if (VIS_Viewport* viewport = scene->Scene_GetViewport()) viewport->Viewport_Unmaximize();
}

// ---- visuals and interfaces ----

RTTI_Node* SGX_Applet::Applet_GetAnimationInterface()
{
    SGS_Visual* visual = Applet_GetMainVisual();
    SGX_AnimationInterface* animation = m_AnimationInterface.Get();
    if (!visual || !animation) return nullptr;
    // Bound again at each request because the main visual can change between two calls. For an
    // unchanged visual the binding returns at once.
    animation->AnimationInterface_SetVisual(visual);
    return animation;
}

SGS_Visual* SGX_Applet::Applet_GetShadowPlane() const
{
    return m_ShadowPlane.Get();
}

SGX_MarkerInterface* SGX_Applet::Applet_GetMarkerInterface() const
{
    return m_MarkerInterface.Get();
}

void SGX_Applet::Applet_UpdateVisual(SGS_Visual* visual)
{
    if (!visual) return;
    // A visual that hangs below another visual is left as it is; the change is made on the outer
    // one.
    if (RTTI_IsKindOf(visual->Node_GetParent(), SGS_Visual::GetStaticClass())) return;
    visual->Visual_SetFaded(0);
}

void SGX_Applet::Applet_UpdateVisuals()
{
    SGS_Scene* scene = m_Scene.Get();
    RTTI_List* visuals = scene ? scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_VISUAL, 0) : nullptr;
    if (!visuals) return;
    // The visuals are collected first and updated afterwards, so the walk over the scene's list is
    // finished before an update can alter that list.
    CON_Array1D<SGS_Visual*> work;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
        if (RTTI_IsKindOf(node, SGS_Visual::GetStaticClass()))
            work.Array_Append(static_cast<SGS_Visual*>(node));
    for (SGS_Visual* visual : work) Applet_UpdateVisual(visual);
}

// ---- loading progress ----

void SGX_Applet::Applet_StartLoading(APPLET_LOADING_USAGE usage)
{
    SGS_Scene* scene = m_Scene.Get();
    const int32_t type = scene ? scene->Scene_GetAppletType() : 0;
    // These ranges name the same types as the two groups of cases below and must be kept equal to
    // them. A type listed here but missing there could keep its old tick connected while the
    // default case declares it loaded.
    const bool ticks = scene && ((type >= 1 && type <= 4) || (type >= 8 && type <= 12));
    // The tick handler of an earlier start that is still connected as a new connection would leave
    // it stays: dropping and making it again would leave every list as it is.
    EVS_HandlerTemplate<SGX_Applet>& tick = m_AppletHandlers[AH_LOADING];
    const bool kept =
        ticks && EVS_ReconnectLeavesListsAsTheyAre(*this, *scene, {&scene->SceneCallsPerSimulation}, {&tick});
    if (!kept) tick.Handler_DisconnectAll();
    m_LoadingUsage = usage;
    m_LoadingProgress = 0.0f;
    m_LoadingTarget = 0.0f;
    if (!scene) return;
    switch (type)
    {
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
    case 10:
        m_AppletFlags |= FLAG_AVATAR_STAGES;
        break;
    case 4:
    case 11:
    case 12:
        m_AppletFlags &= ~uint32_t(FLAG_AVATAR_STAGES);
        break;
    default:
        // The remaining types have nothing to wait for: they count as loaded at once, get no tick
        // and raise no AppletLoading event.
        m_AppletFlags |= FLAG_LOADED;
        return;
    }
    // The loading-done flag is not cleared here. An applet that has finished loading once
    // therefore reaches full progress at its first tick after a later activation.
    m_AppletFlags &= ~uint32_t(FLAG_LOADED);
    if (SGA_AssetLoader* loader = AppletAssetLoader())
    {
        // The loader is told that an applet is loading; Applet_StepLoading takes this back when
        // the progress reaches 1.
        loader->AssetLoader_SetAppletLoading(true);
        loader->AssetLoader_SetDataLoadingPaused(false);
    }
    if (!kept)
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, tick, &SGX_Applet::Applet_OnLoadingTick);
}

void SGX_Applet::Applet_OnLoadingTick(const EVS_RecordT<>&)
{
    Applet_StepLoading();
}

// One step of the progress shown while loading. The target comes from the share of loaded visuals,
// and the shown value moves part of the way towards it. While the applet is not ready the target
// keeps its last value. At a target of 1 the tick disconnects itself and the applet becomes
// loaded.
void SGX_Applet::Applet_StepLoading()
{
    SGS_Scene* scene = m_Scene.Get();
    const float previous = m_LoadingProgress;
    if (m_AppletFlags & FLAG_LOADING_DONE)
        m_LoadingTarget = 1.0f;
    else if (scene && Applet_IsReady())
    {
        const float share =
            scene->Scene_GetVisualsLoadedFraction((m_AppletFlags & FLAG_AVATAR_STAGES) ? 0 : 1);
        m_LoadingTarget = Applet_GetLoadingShare(share);
    }
    if (m_LoadingTarget >= 1.0f)
    {
        m_AppletHandlers[AH_LOADING].Handler_DisconnectAll();
        // The visuals are brought to full scale at the first completed loading just once; a later
        // run arrives with the done flag set and leaves their scale alone.
        if (!(m_AppletFlags & FLAG_LOADING_DONE) && scene)
            scene->Scene_ScaleVisuals({1.0f, 1.0f, 1.0f}, 0.0f, 0);
        m_AppletFlags |= FLAG_LOADING_DONE | FLAG_LOADED;
        if (SGA_AssetLoader* loader = AppletAssetLoader()) loader->AssetLoader_SetAppletLoading(false);
        m_LoadingProgress = 1.0f;
    }
    else
    {
        // No event is raised unless the target lies ahead of the shown progress, so listeners do
        // not see it move backwards. Written as a negated comparison, the test also stops a NaN
        // target.
        if (!(m_LoadingTarget > m_LoadingProgress)) return;
        if (m_LoadingProgress < 0.0f) m_LoadingProgress = 0.0f;
        // Scales a 32-bit random number to the range 0 to 1. With progress 0.2, target 0.6 and r
        // 0.5 the new progress is 0.4. The value does not pass the target, which is below 1 here,
        // so completion comes from the branch above.
        const float r = float(double(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next()) * 0x1p-32);
        m_LoadingProgress = m_LoadingProgress + (m_LoadingTarget - m_LoadingProgress) * r;
    }
    AppletLoading.Event_Fire(previous, m_LoadingProgress, m_LoadingUsage);
}

// ---- event relays ----

void SGX_Applet::OnSceneHiddenImplementation(const EVS_RecordT<>&)
{
    // The scene's event is raised again as the applet's own, so listeners connect to the applet
    // and need not follow the scene, which is assigned anew at each start. The three relays below
    // work the same way.
    if (AppletHidden.Event_GetHandlerCount() > 0) AppletHidden.Event_Fire();
}

void SGX_Applet::OnSceneShownImplementation(const EVS_RecordT<>&)
{
    if (AppletShown.Event_GetHandlerCount() > 0) AppletShown.Event_Fire();
}

void SGX_Applet::OnUserInputFocusSetImplementation(const EVS_RecordT<>&)
{
    if (UserInputFocusSet.Event_GetHandlerCount() > 0) UserInputFocusSet.Event_Fire();
}

void SGX_Applet::OnUserInputFocusLostImplementation(const EVS_RecordT<>&)
{
    if (UserInputFocusLost.Event_GetHandlerCount() > 0) UserInputFocusLost.Event_Fire();
}

void SGX_Applet::OnCameraActionOnOffImplementation(const EVS_RecordT<int32_t>& record)
{
    if (SGX_AppletController* applets = Applet_GetController())
        applets->AppletController_SetActiveApplet(record.Arg<0>() ? this : nullptr);
}

void SGX_Applet::OnMusicRequestedImplementation(const EVS_RecordT<int32_t, MOS_StringT<24, 1>>& record)
{
    if (SGX_AppletController* applets = Applet_GetController())
    {
        SGX_Applet* self = this;
        applets->MusicRequest.Event_Fire(self, record.Arg<0>(), record.Arg<1>());
    }
}

void SGX_Applet::OnReceivedCloseImplementation(const EVS_RecordT<>&)
{
    Applet_Close();
}

void SGX_Applet::Applet_OnMarkerTick(const EVS_RecordT<>&)
{
    // The tick is connected at the start, before anything is loaded, so markers wait here until
    // the loaded flag is set.
    if (!Applet_IsLoaded()) return;
    if (SGX_MarkerInterface* markers = m_MarkerInterface.Get()) markers->MarkerInterface_Step();
}

// ---- cameras ----

SGS_CameraNavigation* SGX_Applet::Applet_CreateCameraNavigation(int32_t index, int32_t switch1,
                                                                int32_t switch2, int32_t switch3,
                                                                int32_t switch4)
{
    if (index < 0 || index > 1) return nullptr;
    // A navigation that already exists is returned unchanged; the switches passed with such a call
    // have no effect.
    if (SGS_CameraNavigation* existing = m_Navigations[index].Get()) return existing;
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return nullptr;
    const MOS_StringTemp name(Applet_GetCameraName(index));
    SGS_Camera* camera = scene->Scene_GetCamera(name, 1);
    const MOS_StringTemp className(SGS_CameraNavigation::GetStaticClass()->Class_GetName());
    // A navigation left in the scene under the camera's name is taken over before a new one is
    // made.
    SGS_Member* member = scene->Scene_FindMember(className, name);
    if (!member) member = scene->Scene_CreateMember(className, name, scene->Scene_GetMemberNode());
    if (!RTTI_IsKindOf(member, SGS_CameraNavigation::GetStaticClass())) return nullptr;
    auto* navigation = static_cast<SGS_CameraNavigation*>(member);
    // Stored before Applet_FitCamera is called, since that method applies the axes through this
    // reference.
    m_Navigations[index].Reference_Assign(navigation);
    navigation->CameraNavigation_SetInputs(switch1, switch2, switch3, switch4);
    navigation->CameraNavigation_Start(camera);
    if (index == 0)
        Applet_FitCamera();
    else
    {
        // The arc navigation starts switched off, and Applet_UpdateArcMode or Applet_SetArcCamera
        // enables it. Its camera gets frame mode because OnArcTransformationsChangedImplementation
        // places it by whole frames.
        navigation->CameraNavigation_SetEnabled(0);
        if (camera) camera->Camera_SetFlags(camera->Camera_GetFlags() | SGS_Camera::CF_FRAME_MODE);
    }
    return navigation;
}

SGS_CameraNavigation* SGX_Applet::Applet_GetCameraNavigation(int32_t index) const
{
    return index >= 0 && index <= 1 ? m_Navigations[index].Get() : nullptr;
}

void SGX_Applet::Applet_FitCamera()
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return;
    MAT_Vector3 centre{0.0f, 0.0f, 0.0f};
    MAT_Vector3 size{0.0f, 0.0f, 0.0f};
    // A grid box of x -4 to 4, y -2 to 6 and z 0 to 3 gives the centre (0, 2) and the size (8, 8,
    // 3). Without a grid the centre is the origin and the size is zero.
    if (SGS_Grid* grid = scene->Scene_GetGrid())
    {
        const GEO_Box& box = grid->Grid_GetBox();
        centre = {(box.minimum.x + box.maximum.x) * 0.5f, (box.minimum.y + box.maximum.y) * 0.5f,
                  (box.minimum.z + box.maximum.z) * 0.5f};
        size = {box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y, box.maximum.z - box.minimum.z};
    }
    // The height of the centre is fixed, whatever the grid's box says.
    centre.z = 0.75f;
    const MOS_StringTemp name(Applet_GetCameraName(0));
    // Looked up first, because Scene_GetCamera would reset a camera it finds; that call is left
    // for the case where there is none.
    SGS_Camera* camera = scene->FindMember<SGS_Camera>(name);
    if (!camera) camera = scene->Scene_GetCamera(name, 1);
    if (camera) camera->Camera_ShowArea(centre, size);
    if (SGS_CameraNavigation* navigation = m_Navigations[0].Get()) navigation->CameraNavigation_ApplyAxes(1);
}

SGS_Camera* SGX_Applet::Applet_GetArcCamera() const
{
    // Found without the reset that Scene_GetCamera gives a found camera.
    SGS_Scene* scene = m_Scene.Get();
    return scene ? scene->FindMember<SGS_Camera>(MOS_StringTemp(Applet_GetCameraName(1))) : nullptr;
}

// ---- arc mode ----

void SGX_Applet::OnArcStateChangedImplementation(const EVS_RecordT<>&)
{
    Applet_UpdateArcMode(AppletArcState() != 0 ? 1 : 0);
}

// Switches between the normal and the arc setup. Whether the field of view event is connected
// serves as the mark that arc mode is on, so a repeated call with on skips the setup and just
// brings the arc navigation in line with Applet_IsArcNavigationEnabled.
void SGX_Applet::Applet_UpdateArcMode(int32_t on)
{
    if (!Applet_SupportsArc()) return;
    SGS_Scene* scene = m_Scene.Get();
    SPA_ArcInterface* arc = AppletArcInterface();
    SGS_CameraNavigation* arcNavigation = m_Navigations[1].Get();
    EVS_HandlerTemplate<SGX_Applet>& frustum = m_AppletHandlers[AH_ARC_FRUSTUM];
    const bool subscribed = arc && arc->ArcFrustum.Event_IsConnected(&frustum);
    if (on)
    {
        if (arc && !subscribed)
        {
            EVS_Connect(arc->ArcFrustum, arc, this, frustum, &SGX_Applet::OnArcFrustumImplementation);
            EVS_Connect(arc->ArcTransformationsChanged, arc, this, m_AppletHandlers[AH_ARC_TRANSFORMATIONS],
                        &SGX_Applet::OnArcTransformationsChangedImplementation);
            EVS_Connect(arc->ArcColorCorrectionChanged, arc, this, m_AppletHandlers[AH_ARC_COLOR],
                        &SGX_Applet::OnArcColorCorrectionChangedImplementation);
            // The scene enters arc mode first, then the camera and the lighting change, and the
            // applet's own hook comes last, when everything is in place. Switching off calls the
            // hook before the scene leaves arc mode, so the hook finds the scene in arc mode both
            // times.
            if (scene) scene->Scene_SetArcMode(1);
            Applet_SetArcCamera(1);
            if (scene) scene->Scene_GetIllumination().Illumination_SetMode(1);
            Applet_SetArcMode(1);
        }
        if (arcNavigation)
            arcNavigation->CameraNavigation_SetEnabled(Applet_IsArcNavigationEnabled() ? 1 : 0);
        return;
    }
    // The second condition covers an arc interface that can no longer be asked: the slot itself
    // still tells that arc mode was set up and has to be undone.
    if (subscribed || m_AppletHandlers[AH_ARC_TRANSFORMATIONS].Handler_GetEventCount() > 0)
    {
        frustum.Handler_DisconnectAll();
        m_AppletHandlers[AH_ARC_TRANSFORMATIONS].Handler_DisconnectAll();
        m_AppletHandlers[AH_ARC_COLOR].Handler_DisconnectAll();
        if (scene) scene->Scene_GetIllumination().Illumination_SetMode(0);
        m_AppletHandlers[AH_CAMERA_MODIFIED].Handler_DisconnectAll();
        if (arcNavigation) arcNavigation->CameraNavigation_SetEnabled(0);
        if (SGS_CameraNavigation* main = m_Navigations[0].Get()) main->CameraNavigation_SetEnabled(1);
        if (scene) scene->Scene_SetCameraByName(MOS_StringTemp(Applet_GetCameraName(0)));
        Applet_SetArcMode(0);
        if (scene) scene->Scene_SetArcMode(0);
    }
    // Outside the block, so the arc navigation is switched off even if arc mode was never set up.
    if (arcNavigation) arcNavigation->CameraNavigation_SetEnabled(0);
}

void SGX_Applet::Applet_SetArcCamera(int32_t on)
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return;
    SGS_CameraNavigation* main = m_Navigations[0].Get();
    SGS_CameraNavigation* arcNavigation = m_Navigations[1].Get();
    if (on)
    {
        SGS_Camera* arcCamera = Applet_GetArcCamera();
        // When the arc camera is already the current one, neither the switch nor the
        // CameraModified connection is made a second time.
        if (arcCamera && scene->Scene_GetCurrentCamera() != arcCamera)
        {
            // The main navigation is disabled before the cameras change, so that the two
            // navigations do not both act on input. Leaving arc mode enables it again.
            if (main) main->CameraNavigation_SetEnabled(0);
            scene->Scene_SetCameraByName(MOS_StringTemp(Applet_GetCameraName(1)));
            EVS_Connect(arcCamera->CameraModified, arcCamera, this, m_AppletHandlers[AH_CAMERA_MODIFIED],
                        &SGX_Applet::OnCameraModifiedImplementation);
        }
        if (arcNavigation)
            arcNavigation->CameraNavigation_SetEnabled(Applet_IsArcNavigationEnabled() ? 1 : 0);
        return;
    }
    m_AppletHandlers[AH_CAMERA_MODIFIED].Handler_DisconnectAll();
    if (arcNavigation) arcNavigation->CameraNavigation_SetEnabled(0);
    if (main) main->CameraNavigation_SetEnabled(1);
    scene->Scene_SetCameraByName(MOS_StringTemp(Applet_GetCameraName(0)));
}

void SGX_Applet::OnArcFrustumImplementation(const EVS_RecordT<float, float>& record)
{
    if (!Applet_SupportsArc()) return;
    const float a = record.Arg<0>();
    const float b = record.Arg<1>();
    // A value that is not finite is reported and dropped, and the camera keeps its last field of
    // view.
    if (!AppletFinite(a) || !AppletFinite(b))
        return AppletWarn("SGX_Applet::OnArcFrustumImplementation", u"field of view is not finite; ignored");
    if (SGS_Camera* camera = Applet_GetArcCamera()) camera->Camera_SetFieldOfView(a, b);
}

void SGX_Applet::OnArcTransformationsChangedImplementation(
    const EVS_RecordT<const MAT_Matrix4*, const MAT_CoordinateSystem*, const MAT_CoordinateSystem*, float>&
        record)
{
    if (!Applet_SupportsArc()) return;
    SGS_Camera* camera = Applet_GetArcCamera();
    const MAT_CoordinateSystem* first = record.Arg<1>();
    const MAT_CoordinateSystem* second = record.Arg<2>();
    const float value = record.Arg<3>();
    if (!camera || !first || !second) return;
    if (!AppletFiniteSystem(*first) || !AppletFiniteSystem(*second) || !AppletFinite(value))
        return AppletWarn("SGX_Applet::OnArcTransformationsChangedImplementation",
                          u"placement is not finite; ignored");
    const GEO_Box box = Applet_GetShadowBox();
    // The middle of the shadow box on the ground is given along with the two frames. A box from -5
    // to 3 in x gives -1. For a scene without shadows the box is zero, and so is the centre.
    const MAT_Vector3 centre{(box.minimum.x + box.maximum.x) * 0.5f, (box.minimum.y + box.maximum.y) * 0.5f,
                             0.0f};
    camera->Camera_SetFrames(*first, *second, centre, value);
}

void SGX_Applet::OnArcColorCorrectionChangedImplementation(
    const EVS_RecordT<const PIG_Color::RGB_F32*, float>& record)
{
    SGS_Scene* scene = m_Scene.Get();
    const PIG_Color::RGB_F32* colour = record.Arg<0>();
    const float intensity = record.Arg<1>();
    if (!scene || !colour) return;
    if (!AppletFinite(colour->r) || !AppletFinite(colour->g) || !AppletFinite(colour->b) ||
        !AppletFinite(intensity))
        return AppletWarn("SGX_Applet::OnArcColorCorrectionChangedImplementation",
                          u"colour correction is not finite; ignored");
    DOB_Illumination& lights = scene->Scene_GetIllumination();
    DOB_Light* last = nullptr;
    // Walks through the active ambient lights until there are no more and keeps the last, which is
    // the one to be coloured.
    for (int32_t n = 0; DOB_Light* light = lights.Illumination_GetLight(n, DOB_Light::KIND_AMBIENT,
                                                                        DOB_Illumination::LIST_ACTIVE);
         ++n)
        last = light;
    if (!RTTI_IsKindOf(last, DOB_LightAmbient::GetStaticClass())) return;
    auto* ambient = static_cast<DOB_LightAmbient*>(last);
    // An intensity of 0.466 gives f = 1. The colour supplies just the direction and f the length:
    // intensity 0.932 gives f = 2, and the colour (3, 0, 4) has q = 25 and s = 0.4, which makes
    // (1.2, 0, 1.6), a vector of length 2.
    const float f = intensity / 0.466f;
    const float q = colour->r * colour->r + colour->g * colour->g + colour->b * colour->b;
    if (q > kAppletEpsilon)
    {
        const float s = f / std::sqrt(q);
        ambient->m_Color = {colour->r * s, colour->g * s, colour->b * s};
    }
    else if (std::fabs(f) <= kAppletEpsilon)
        ambient->m_Color = {0.0f, 0.0f, 0.0f};
    else
        ambient->m_Color = {1.0f, 1.0f, 1.0f};
    lights.Illumination_EnableLight(ambient);
}

void SGX_Applet::OnCameraModifiedImplementation(
    const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record)
{
    // The camera's placement is stored before the hook runs, so an applet reading it in the hook
    // gets the current one.
    if (SGS_Camera* camera = Applet_GetArcCamera()) m_ArcSystem = camera->Body_GetCoordinateSystem(0);
    Applet_OnArcCameraChanged(record.Arg<1>(), record.Arg<2>(), record.Arg<3>());
}

// ---- dragging ----

void SGX_Applet::OnMouseDraggedImplementation(
    const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2, MAT_Vector2,
                      MAT_Vector2>& record)
{
    const int32_t transition = record.Arg<1>();
    // The transitions are 1 for the beginning, 2 for a move and 3 for the end, as the pan gesture
    // below maps them. Other transitions and other buttons are ignored.
    if (record.Arg<0>() != SGS_ScenePick::BT_LEFT || transition < 1 || transition > 3) return;
    Applet_Drag(transition, record.Arg<2>(), record.Arg<4>());
}

void SGX_Applet::OnGesturePanImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    if (!message) return;
    int32_t transition = 0;
    switch (message->m_Type)
    {
    case OS_InputMessage::MT_GESTURE_PAN_BEGIN:
        transition = 1;
        break;
    case OS_InputMessage::MT_GESTURE_PAN_HANDLE:
        transition = 2;
        break;
    case OS_InputMessage::MT_GESTURE_PAN_END:
        transition = 3;
        break;
    default:
        return;
    }
    // A pan goes through the same path as the mouse: the point at index 2 is taken as the current
    // position and the one at index 0 as the start.
    Applet_Drag(transition, message->m_PanPoints[2], message->m_PanPoints[0]);
}

void SGX_Applet::Applet_Drag(int32_t transition, const MAT_Vector2& position, const MAT_Vector2& start)
{
    SGS_Scene* scene = m_Scene.Get();
    SGS_Member* dragged = m_DraggedMember.Get();
    // The member under the drag is taken from the drag channel at the beginning, or later if it
    // has gone in the meantime. A drag label still held from before is kept.
    if (!dragged || (transition == 1 && !SGS_SceneDragLabel::SceneDragLabel_Of(dragged)))
    {
        SGS_Member* focus = scene ? scene->Scene_GetChannelMember(kAppletDragChannel) : nullptr;
        m_DraggedMember.Reference_Assign(AppletIsLive(focus) ? focus : nullptr);
        m_DropTarget.Reference_Assign(nullptr);
    }
    dragged = m_DraggedMember.Get();
    if (dragged)
    {
        // This call can put the drag label in place of the dragged member, which is why the member
        // is read again after the scene has been dragged.
        Applet_DragMember(transition, position);
        Applet_DragScene(transition, position, start);
        dragged = m_DraggedMember.Get();
        if (dragged && !dragged->Member_IsBackground() && dragged->Member_IsDraggable() &&
            RTTI_IsKindOf(dragged, SGS_Menu::GetStaticClass()) &&
            !SGS_SceneDragLabel::SceneDragLabel_Of(dragged))
        {
            auto* menu = static_cast<SGS_Menu*>(dragged);
            // Just an outermost menu that is not pinned follows the pointer; a submenu or a pinned
            // menu stays in place.
            if (!menu->Menu_GetParentMenu() && !menu->Menu_IsPinned())
            {
                if (transition == 1)
                {
                    PIG_Point point;
                    menu->Menu_GetScreenPosition(point, 0, 1);
                    m_DragMenuPosition = {float(point.x), float(point.y)};
                }
                else
                {
                    // Computed from the position at the beginning of the drag and not from the
                    // last move, so rounding does not add up. A menu at (100, 50) dragged from
                    // (10, 10) to (30, 5) goes to (120, 45).
                    const MAT_Vector2 target{m_DragMenuPosition.x + (position.x - start.x),
                                             m_DragMenuPosition.y + (position.y - start.y)};
                    menu->Menu_SetPosition(target, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
                }
            }
        }
    }
    else
        Applet_DragScene(transition, position, start);
    // The end of a drag releases both references, so the next drag starts by picking up its member
    // anew.
    if (transition == 3)
    {
        m_DraggedMember.Reference_Assign(nullptr);
        m_DropTarget.Reference_Assign(nullptr);
    }
}

void SGX_Applet::Applet_DragScene(int32_t transition, const MAT_Vector2& position, const MAT_Vector2& start)
{
    SGS_Scene* scene = m_Scene.Get();
    // In arc mode the scene is not moved by dragging.
    if (!scene || AppletArcState() != 0) return;
    // With something in hand the scene moves along just when that member is editable and is not
    // the drag label.
    if (SGS_Member* dragged = m_DraggedMember.Get())
        if (SGS_SceneDragLabel::SceneDragLabel_Of(dragged) || !dragged->Member_IsEditable()) return;
    if (transition == 1)
    {
        // The scene's position is kept in relative units, while the drag is measured in pixels, so
        // it is converted once at the beginning. Without a canvas the relative value is used as it
        // is.
        const DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        const DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr;
        const MAT_Vector2& relative = scene->Scene_GetScreenPosition();
        m_DragScenePosition = canvas ? canvas->Canvas_RelativeToPixel(relative) : relative;
    }
    const MAT_Vector2 move{position.x - start.x, position.y - start.y};
    scene->Scene_SetScreenPosition({m_DragScenePosition.x + move.x, m_DragScenePosition.y + move.y}, 0);
    if (SGS_TutorialAppState* tutorial = SGS_TutorialAppState::GetInstance())
        tutorial->TutorialAppState_AppletDragged(move);
}

void SGX_Applet::Applet_DragMember(int32_t transition, const MAT_Vector2& position)
{
    SGS_Scene* scene = m_Scene.Get();
    // The label is made only for what can fill it or when it is the dragged member itself.
    SGS_Member* carried = m_DraggedMember.Get();
    if (!scene || !carried ||
        (!dynamic_cast<SGS_DragItem*>(carried) && !SGS_SceneDragLabel::SceneDragLabel_Of(carried)))
        return;
    SGS_SceneDragLabel* label = scene->Scene_GetDragLabel();
    auto* labelMember = dynamic_cast<SGS_Member*>(label);
    if (!label || !labelMember) return;
    SGS_Member* dragged = m_DraggedMember.Get();
    if ((transition == 1 || transition == 2) && dragged && dragged != labelMember)
    {
        // If the label cannot be filled, the original member stays the dragged one, and the next
        // move tries again.
        if (scene->Scene_FillDragLabel(dynamic_cast<SGS_DragItem*>(dragged), label))
        {
            if (RTTI_IsKindOf(dragged, SGS_Menu::GetStaticClass()))
                static_cast<SGS_Menu*>(dragged)->Menu_DragStarted(1, 1);
            // Both channels go to the label before it replaces the dragged member, so a later
            // look-up of the drag channel finds the label and not the member it was made from.
            scene->Scene_SetInputFocus(kAppletLabelChannel, labelMember);
            scene->Scene_SetInputFocus(kAppletDragChannel, labelMember);
            m_DraggedMember.Reference_Assign(labelMember);
            m_DropTarget.Reference_Assign(nullptr);
            if (RTTI_IsKindOf(labelMember, SGS_Menu::GetStaticClass()))
                static_cast<SGS_Menu*>(labelMember)->Menu_Show(0, 0, 1.0f);
        }
    }
    // From here on the label is being carried; a drag whose member was not replaced by the label
    // ends here.
    if (m_DraggedMember.Get() != labelMember) return;
    auto* labelMenu = RTTI_IsKindOf(labelMember, SGS_Menu::GetStaticClass())
                          ? static_cast<SGS_Menu*>(labelMember)
                          : nullptr;
    if (labelMenu) labelMenu->Menu_SetPosition(position, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    SGS_SceneController* controller = AppletSceneController();
    // The scene under the pointer can be another applet's, which is what allows a drop from one
    // applet into another.
    SGS_Scene* target = controller ? controller->SceneController_GetPointerScene() : nullptr;
    SGS_Member* member = target ? target->Scene_GetPick().m_Member.Get() : nullptr;
    if (!AppletIsLive(member)) member = nullptr;
    const int32_t dragging = transition == 3 ? 0 : 1;
    // Over no scene, or over a background, nothing can take the item. The drop icon is cleared and
    // the event goes to the dragging scene with a null member, at each step of the drag.
    if (!target || (member && member->Member_IsBackground()))
    {
        m_DropTarget.Reference_Assign(nullptr);
        label->DragLabel_SetDropIcon(0);
        SGS_Member* none = nullptr;
        scene->MemberTouchedOrDropped.Event_Fire(label, none, dragging);
    }
    else if (member != m_DropTarget.Get() || transition == 3)
    {
        m_DropTarget.Reference_Assign(member);
        target->MemberTouchedOrDropped.Event_Fire(label, member, dragging);
    }
    if (transition == 3 && labelMenu)
    {
        // The label is hidden and not deleted, since the scene hands out its label again for the
        // next drag.
        labelMenu->Menu_SendToBack();
        labelMenu->Menu_Hide(1.0f, 0.0f);
    }
}

// ---- shadow plane ----

int32_t SGX_Applet::Applet_IsShadowedScene() const
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return 0;
    const int32_t type = scene->Scene_GetAppletType();
    // These are the types that load with a tick, apart from 11, which has no shadow plane.
    return (type >= 1 && type <= 4) || (type >= 8 && type <= 10) || type == 12 ? 1 : 0;
}

GEO_Box SGX_Applet::Applet_GetShadowBox()
{
    GEO_Box box = GEO_Box::GetStaticZero();
    SGS_Scene* scene = m_Scene.Get();
    if (!scene || !Applet_IsShadowedScene()) return box;
    GEO_Box visuals;
    scene->Scene_GetVisualsBoundingBox(visuals, 0);
    // A minimum above the maximum on all three axes means that no visual added to the box.
    // Widening such a box would give a meaningless area, so the zero box is returned.
    if (visuals.minimum.x > visuals.maximum.x && visuals.minimum.y > visuals.maximum.y &&
        visuals.minimum.z > visuals.maximum.z)
        return box;
    // The area reaches 3 units beyond the visuals on each side in x and y; visuals from -1 to 1
    // give -4 to 4. The height is left alone.
    visuals.minimum.x -= 3.0f;
    visuals.minimum.y -= 3.0f;
    visuals.maximum.x += 3.0f;
    visuals.maximum.y += 3.0f;
    return visuals;
}

void SGX_Applet::Applet_SetShadowPlane(int32_t on)
{
    SGS_Scene* scene = m_Scene.Get();
    if (!on)
    {
        Applet_DeleteShadowPlane();
        return;
    }
    // A plane that is already set is kept, so repeated calls do not load the asset again or
    // connect the tick twice.
    if (!scene || !Applet_IsShadowedScene() || m_ShadowPlane.Get()) return;
    const MOS_StringTemp className(SGS_Visual::GetStaticClass()->Class_GetName());
    SGS_Member* member = scene->Scene_FindMember(className, u"shadow_plane0", this);
    if (!member) member = scene->Scene_CreateMember(className, u"shadow_plane0", this);
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
    auto* plane = static_cast<SGS_Visual*>(member);
    m_ShadowPlane.Reference_Assign(plane);
    plane->Visual_Reset(10, 0);
    plane->Visual_RequestAsset(u"shadow_plane.pakc", 0, 0, 0);
    EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_AppletHandlers[AH_SHADOW_TICK],
                &SGX_Applet::Applet_OnShadowPlaneTick);
}

void SGX_Applet::Applet_DeleteShadowPlane()
{
    // The tick is dropped first, so that it cannot run on a plane that is being deleted.
    m_AppletHandlers[AH_SHADOW_TICK].Handler_DisconnectAll();
    if (DAB_Node* node = m_ShadowPlane.Get())
    {
        // The reference is emptied before the factory deletes the node; the local pointer carries
        // it through the deletion.
        m_ShadowPlane.Reference_Assign(nullptr);
        if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
            factory->Factory_DeleteNode(&node, 0, 1);
    }
    // Back to zero, so the first tick of a later plane sees a difference from any real box and
    // places that plane.
    m_ShadowBox = GEO_Box::GetStaticZero();
}

void SGX_Applet::Applet_OnShadowPlaneTick(const EVS_RecordT<>&)
{
    SGS_Visual* plane = m_ShadowPlane.Get();
    if (!plane) return;
    const GEO_Box box = Applet_GetShadowBox();
    auto near = [](const MAT_Vector3& a, const MAT_Vector3& b)
    {
        return std::fabs(a.x - b.x) <= kAppletEpsilon && std::fabs(a.y - b.y) <= kAppletEpsilon &&
               std::fabs(a.z - b.z) <= kAppletEpsilon;
    };
    // The plane is moved just when a corner of the box has shifted by more than the tolerance, so
    // a scene at rest costs no update.
    if (near(box.minimum, m_ShadowBox.minimum) && near(box.maximum, m_ShadowBox.maximum)) return;
    m_ShadowBox = box;
    // A box of x -4 to 4 and y -5 to 3 puts the plane at (0, -1), slightly below height zero, with
    // a target scale of 8 by 8.
    plane->Body_SetPosition(
        {(box.minimum.x + box.maximum.x) * 0.5f, (box.minimum.y + box.maximum.y) * 0.5f, -0.01f}, 0);
    plane->Body_GetDynamics()->Body_SetTargetScale(
        {box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y, 1.0f}, 0, 0.0f);
}

// ---- Print Screen, video mode, stream item ----

void SGX_Applet::OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    const OS_InputMessage* message = record.Arg<0>();
    // Acts on the release of the key, because Windows reports Print Screen by its key-up message,
    // as a rule without a key-down.
    if (!message || message->m_Type != OS_InputMessage::MT_KEYUP ||
        message->m_Character != kAppletPrintScreenKey)
        return;
    if (!Applet_AllowsPrintScreen()) return;
    SGS_SceneController* controller = AppletSceneController();
    SGS_Scene* scene = m_Scene.Get();
    if (!controller || !scene) return;
    MOS_FileName file;
    controller->SceneController_MakeSnapShotFileName(file);
    controller->SceneController_ScreenShotRequest(scene, file, kAppletScreenShotFlags, PIG_Point{},
                                                  PIG_Point{}, MOS_StringT<24, 1>());
}

void SGX_Applet::Applet_OnVideoModeTick(const EVS_RecordT<>&)
{
    Applet_StepVideoMode();
}

void SGX_Applet::Applet_StepVideoMode()
{
    const bool on = SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_VIDEO_MODE);
    // The flag is flipped when it differs from the switch, so it follows the switch even while
    // there is no main navigation to pass it on to.
    if (((m_AppletFlags & FLAG_VIDEO_MODE) != 0) != on) m_AppletFlags ^= FLAG_VIDEO_MODE;
    SGS_CameraNavigation* navigation = m_Navigations[0].Get();
    if (!navigation) return;
    if (m_AppletFlags & FLAG_VIDEO_MODE)
    {
        // Starting values for the call below, which takes both by reference and can replace them.
        float first = 1.0f;
        float second = 0.01f;
        SGX_AppletSwitches::AppletSwitches_Get().AppletSwitches_GetVideoModeValues(first, second);
        navigation->CameraNavigation_SetVideoMode(1, first, second);
    }
    else
        navigation->CameraNavigation_SetVideoMode(0, 0.0f, 0.0f);
}

void SGX_Applet::Applet_OnMusicStarted(const EVS_RecordT<SGX_Applet*, int32_t>& record)
{
    // Music started by another applet gives -1 here, the same value as after a stop, so this
    // applet's item is cleared when another one takes over the music.
    const int32_t item = record.Arg<0>() == this ? record.Arg<1>() : -1;
    if (auto* node = FindNode<DAB_S32>(u"streamitem")) node->S32_SetValue(item, 0);
    if (SGS_Scene* scene = m_Scene.Get()) scene->Scene_SetMusicPlaying(item);
}

void SGX_Applet::Applet_OnMusicStopped(const EVS_RecordT<>&)
{
    if (auto* node = FindNode<DAB_S32>(u"streamitem")) node->S32_SetValue(-1, 0);
    if (SGS_Scene* scene = m_Scene.Get()) scene->Scene_SetMusicPlaying(-1);
}

// ---- the controller ----

SGX_AppletController* SGX_Applet::Applet_GetController() const
{
    // The controller is two levels up: the applet's parent is the controller's list, and the
    // list's parent is the controller. The result is null while the applet is in no such list.
    DAB_Node* list = Node_GetParent();
    DAB_Node* controller = list ? list->Node_GetParent() : nullptr;
    return RTTI_IsKindOf(controller, SGX_AppletController::GetStaticClass())
               ? static_cast<SGX_AppletController*>(controller)
               : nullptr;
}

SGS_Menu* SGX_Applet::Applet_CreateRootMenu(int32_t kind) const
{
    SGX_AppletController* controller = Applet_GetController();
    SGX_RootView* root = controller ? controller->AppletController_GetRootView() : nullptr;
    return root ? root->RootView_CreateContextMenu(kind) : nullptr;
}

// Replaces %1 and %2 in one pass over the pattern. Inserted text is not searched again, so a "%2"
// inside the first text stays as it is. With "3" and "10" the pattern "%1 of %2" gives "3 of 10".
MOS_StringT<24, 1> SGX_FillPlaceholders(const MOS_StringT<24, 1>& pattern, const MOS_StringT<24, 1>& first,
                                        const MOS_StringT<24, 1>& second)
{
    const char16_t* t = pattern.StringMemory_GetText();
    const int32_t n = pattern.StringMemory_GetLength();
    std::u16string out;
    for (int32_t i = 0; i < n; ++i)
    {
        // The length test keeps a percent sign at the very end from reading past the text. A
        // percent sign before any other character is copied, and there is no escape: "%%1" gives a
        // percent sign followed by the first text, and "%12" gives the first text followed by "2".
        if (t[i] == u'%' && i + 1 < n && (t[i + 1] == u'1' || t[i + 1] == u'2'))
        {
            const MOS_StringT<24, 1>& with = t[i + 1] == u'1' ? first : second;
            out.append(with.StringMemory_GetText(), size_t(with.StringMemory_GetLength()));
            ++i;
            continue;
        }
        out += t[i];
    }
    return MOS_StringT<24, 1>(MOS_StringTemp(out.data(), int32_t(out.size())));
}
