/*
 * Links the scene of one applet at a time to the main menu's scene and undoes that on release. A
 * menu has to be set first, since AppletPlacement_SetApplet places nothing without one. Setting an
 * applet releases the previous one, picks a mode from its class, saves the scene's state and
 * applies the mode's position; releasing stores the position under the mode and puts the saved
 * flag back. Stored positions outlast a placement, while the saved values serve only the current
 * one. Events of the menu's scene, the placed scene and the controller drive the rest.
 */
#include "applets/service/sgx_applet_placement.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_user.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "data/dab_value.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_host.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <cfloat>
#include <cmath>

RTTI_DEFINE_CLASS(SGX_AppletPlacement, "SGX_AppletPlacement", RTTI_Node)

SGX_AppletPlacement::SGX_AppletPlacement()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Fills the three modes with the marker that AppletPlacement_IsNone looks for, so a mode
    // counts as having no position until a release stores one.
    for (MAT_Vector2& position : m_Positions) position = MAT_Vector2::GetStaticMaximum();
}

SGX_AppletPlacement::~SGX_AppletPlacement()
{
    for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGX_AppletPlacement::AppletPlacement_IsNone(const MAT_Vector2& position)
{
    // Floats next to FLT_MAX lie 2^104 apart, so a tolerance of 2^-20 lets only FLT_MAX itself
    // through. Both coordinates have to match: (FLT_MAX, 0) counts as a real position.
    const float tolerance = std::ldexp(1.0f, -20);
    return std::fabs(position.x - FLT_MAX) <= tolerance && std::fabs(position.y - FLT_MAX) <= tolerance;
}

void SGX_AppletPlacement::AppletPlacement_SetMainMenu(SGS_Tarvo* menu, SGX_AppletController* controller)
{
    // With an unchanged menu nothing is reconnected, so a controller passed along with it is not
    // taken up.
    if (menu == m_Menu.Get()) return;
    m_Handlers[H_FOCUS_SET].Handler_DisconnectAll();
    m_Handlers[H_SIMULATION].Handler_DisconnectAll();
    m_Handlers[H_SECOND4].Handler_DisconnectAll();
    m_Handlers[H_DELETED].Handler_DisconnectAll();
    // A menu of another class is held as none; the old handlers are already off by then and no new
    // ones are connected.
    m_Menu.Reference_Assign(RTTI_IsKindOf(menu, SGS_Tarvo::GetStaticClass()) ? menu : nullptr);
    SGS_Tarvo* held = m_Menu.Get();
    if (!held) return;
    if (SGS_Scene* scene = held->Member_GetScene())
    {
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[H_SIMULATION],
                    &SGX_AppletPlacement::OnSceneCallsPerSimulationImplementation);
        EVS_Connect(scene->UserInputFocusSet, scene, this, m_Handlers[H_FOCUS_SET],
                    &SGX_AppletPlacement::OnUserInputFocusSetImplementation);
        EVS_Connect(scene->SceneCallsPerSecond4, scene, this, m_Handlers[H_SECOND4],
                    &SGX_AppletPlacement::OnSceneCallsPerSecond4Implementation);
    }
    if (controller)
        EVS_Connect(controller->AppletGetsDeleted, controller, this, m_Handlers[H_DELETED],
                    &SGX_AppletPlacement::OnAppletGetsDeletedImplementation);
}

void SGX_AppletPlacement::AppletPlacement_SetApplet(SGX_Applet* applet)
{
    // Placing the same applet again changes nothing, while null goes on to the release and so
    // clears the placement.
    if (applet && applet == m_Applet.Get()) return;
    AppletPlacement_Release(m_Applet.Get());
    if (!applet || !m_Menu.Get() || applet->Node_IsGarbage()) return;
    SGS_Scene* scene = applet->Applet_GetScene();
    if (!scene) return;
    // The class decides the mode. An applet of another class leaves below with the previous one
    // already released and nothing placed.
    int32_t mode = MODE_NONE;
    if (RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass()))
        mode = MODE_CHAT;
    else if (RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass()))
        mode = MODE_ROOM;
    else if (RTTI_IsKindOf(applet, SGX_User::GetStaticClass()) ||
             RTTI_IsKindOf(applet, SGX_Preview::GetStaticClass()))
        mode = MODE_USER;
    else
        return;
    m_Mode = mode;
    m_Applet.Reference_Assign(applet);
    // Read before AppletPlacement_Apply, which sets the canvas flag and may move the scene; read
    // later, these would be the placement's own values.
    m_SavedPosition = scene->Scene_GetScreenPosition();
    const uint32_t flags = scene->Scene_GetFlags();
    // Example: a scene with both FLAG_KEEP_ON_CANVAS and FLAG_OFFSET_CHANGED saves 0, so the
    // release clears the canvas flag.
    m_SavedFlag =
        ((flags & SGS_Scene::FLAG_KEEP_ON_CANVAS) && !(flags & SGS_Scene::FLAG_OFFSET_CHANGED)) ? 1 : 0;
    m_Navigation.Reference_Assign(applet->Applet_GetCameraNavigation(0));
    AppletPlacement_Apply();
    if (SGS_Scene* menuScene = m_Menu.Get()->Member_GetScene()) scene->Scene_SetParentScene(menuScene);
    m_Handlers[H_PICKED].Handler_DisconnectAll();
    EVS_Connect(scene->MemberPicked, scene, this, m_Handlers[H_PICKED],
                &SGX_AppletPlacement::OnMemberPickedImplementation);
    applet->Applet_SetInputFocus(0);
    if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
        hub->TutorialAppState_SetActiveApplet(applet);
}

void SGX_AppletPlacement::AppletPlacement_Apply()
{
    SGX_Applet* applet = m_Applet.Get();
    SGS_Scene* scene = applet ? applet->Applet_GetScene() : nullptr;
    if (!scene) return;
    scene->Scene_SetFlags(scene->Scene_GetFlags() | SGS_Scene::FLAG_KEEP_ON_CANVAS);
    // Rooms get the flag above but no change of position or navigation. The range test also keeps
    // MODE_NONE (3) from indexing the three positions.
    if (m_Mode == MODE_ROOM || m_Mode < 0 || m_Mode > MODE_ROOM) return;
    MAT_Vector2 position = m_Positions[m_Mode];
    // Falls back from the mode's own position to the user mode's, then to where the scene already
    // is. Example: the first chat after an avatar was left at (120, 80) goes to (120, 80); once
    // released, the chat has an entry of its own.
    if (AppletPlacement_IsNone(position)) position = m_Positions[MODE_USER];
    if (AppletPlacement_IsNone(position)) position = scene->Scene_GetScreenPosition();
    scene->Scene_SetScreenPosition(position, 1);
    SGS_CameraNavigation* navigation = m_Navigation.Get();
    if (!navigation) return;
    if (m_Mode == MODE_CHAT)
    {
        // Private chats share one camera channel when the options hold it as a text.
        DAB_Node* node = SGS_SceneHost::SceneHost_Options();
        DAB_Node* shared = node ? node->Node_GetChild(MOS_StringTemp(u"globalcameranavigation"), 0) : nullptr;
        navigation->CameraNavigation_SetChannel(
            RTTI_IsKindOf(shared, DAB_String::GetStaticClass()) ? shared : nullptr);
    }
    navigation->CameraNavigation_ApplyAxes(1);
}

void SGX_AppletPlacement::AppletPlacement_Release(SGX_Applet* applet)
{
    SGX_Applet* placed = m_Applet.Get();
    // Null matches whatever is placed, an applet other than the placed one is ignored, and a
    // placed applet that is already garbage is left untouched, its reference included.
    if (!placed || (applet && applet != placed) || placed->Node_IsGarbage()) return;
    SGS_Scene* scene = placed->Applet_GetScene();
    // The follow flag is taken off while position and parent change and is put back at the end. A
    // release with null leaves it as it is.
    const bool keepFollows =
        applet && scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_BACKGROUND_FOLLOWS) != 0;
    if (scene)
    {
        if (keepFollows)
            scene->Scene_SetFlags(scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_BACKGROUND_FOLLOWS));
        // Stored before the chat branch below moves the scene back; otherwise the chat's entry
        // would receive the saved position.
        if (m_Mode != MODE_ROOM && m_Mode >= 0 && m_Mode < MODE_ROOM)
            m_Positions[m_Mode] = scene->Scene_GetScreenPosition();
        const uint32_t flags = scene->Scene_GetFlags();
        scene->Scene_SetFlags(m_SavedFlag ? (flags | SGS_Scene::FLAG_KEEP_ON_CANVAS)
                                          : (flags & ~uint32_t(SGS_Scene::FLAG_KEEP_ON_CANVAS)));
        // Only a chat returns to its saved position and gives up its channel; a user scene stays
        // where it was left.
        if (m_Navigation.Get() && m_Mode == MODE_CHAT)
        {
            scene->Scene_SetScreenPosition(m_SavedPosition, 1);
            m_Navigation.Get()->CameraNavigation_SetChannel(nullptr);
        }
        scene->Scene_SetParentScene(nullptr);
    }
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, placed);
    m_Handlers[H_PICKED].Handler_DisconnectAll();
    // m_Mode is not reset, so AppletPlacement_GetMode still reports the last mode after a release.
    m_Applet.Reference_Assign(nullptr);
    m_Navigation.Reference_Assign(nullptr);
    if (keepFollows) scene->Scene_SetFlags(scene->Scene_GetFlags() | SGS_Scene::FLAG_BACKGROUND_FOLLOWS);
}

int32_t SGX_AppletPlacement::AppletPlacement_IsPlaced(SGX_Applet* applet) const
{
    // Null gives 1 while nothing is placed.
    return applet == m_Applet.Get() ? 1 : 0;
}

void SGX_AppletPlacement::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    // The event comes from the menu's scene, but the activity is marked on the placed one.
    if (SGX_Applet* applet = m_Applet.Get())
        if (SGS_Scene* scene = applet->Applet_GetScene()) scene->Scene_MarkUserActivity();
}

void SGX_AppletPlacement::OnUserInputFocusSetImplementation(const EVS_RecordT<>&)
{
    if (SGX_Applet* applet = m_Applet.Get()) applet->Applet_SetInputFocus(0);
}

void SGX_AppletPlacement::OnAppletGetsDeletedImplementation(const EVS_RecordT<SGX_Applet*>& record)
{
    AppletPlacement_Release(record.Arg<0>());
}

void SGX_AppletPlacement::OnSceneCallsPerSecond4Implementation(const EVS_RecordT<>&)
{
    SGS_Tarvo* menu = m_Menu.Get();
    SGS_Scene* scene = menu ? menu->Member_GetScene() : nullptr;
    if (!scene || !scene->Scene_HasViewportFocus(1)) return;
    SGS_Member* holder = scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED);
    // A holder that is garbage counts as none, so the menu takes the channel then too.
    if (holder && !holder->Node_IsGarbage()) return;
    scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, menu);
}

void SGX_AppletPlacement::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    SGS_Tarvo* menu = m_Menu.Get();
    if (!menu || record.Arg<1>() != SGS_Member::ST_LEFT ||
        !RTTI_IsKindOf(record.Arg<0>(), SGS_Visual::GetStaticClass()))
        return;
    SGS_Scene* scene = menu->Member_GetScene();
    if (scene && scene->Scene_GetFrontMenuOfLayer(menu) == static_cast<SGS_Member*>(menu)) return;
    menu->Menu_BringToFront(1, 1);
}
