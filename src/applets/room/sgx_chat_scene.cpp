/*
 * Starts the room applet, tears it down, and answers what the login job and the main menu ask of
 * it. A start stores the entry data, opens the applet, attaches the room session, and then either
 * runs the login job or puts up a connecting box and waits for its events. Windows, menus and the
 * session are held in references that may be empty, so the methods test a pointer before using it.
 * Teardown runs in a fixed order: handlers first, then windows and menus, the overlay, the login
 * job, the session and last the base applet.
 */
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_applet_services.h"
#include "applets/sgx_root_view.h"
#include "base/mat_rng_uniform.h"
#include "chat/sgc_chat.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/avatar/sgs_user.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene_services.h"
#include "web/spa_arc_interface.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_generic_menu.h"
#include "windows/sgs_message_box.h"
#include "windows/sgs_room_login.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGX_ChatScene, "SGX_ChatScene", SGX_Applet)

namespace
{
// The class check comes before the cast, so a child of another type reads like a missing one. A
// null child falls out the same way, and callers need a single null test.
DAB_S32* ChatSceneValueNode(DAB_Node* node, const char16_t* name)
{
    if (!node) return nullptr;
    const MOS_StringTemp key(name);
    DAB_Node* child = nullptr;
    bool dotted = false;
    for (const char16_t* c = name; *c; ++c)
        if (*c == u'.') dotted = true;
    child = dotted ? node->Node_GetChildByPath(key, 0) : node->Node_GetChild(key, 0);
    return RTTI_IsKindOf(child, DAB_S32::GetStaticClass()) ? static_cast<DAB_S32*>(child) : nullptr;
}

int32_t ChatSceneValueRow(DAB_S32* value, int32_t row)
{
    // Taking null here lets the getters below chain lookup and read without a test of their own.
    return value ? value->S32_GetValue(row) : 0;
}
} // namespace

int32_t SGX_GetScenePermissions(DAB_Node* node)
{
    return ChatSceneValueRow(ChatSceneValueNode(node, u"permissions"), 0);
}

int32_t SGX_GetSceneId(DAB_Node* node)
{
    return ChatSceneValueRow(ChatSceneValueNode(node, u"sceneid"), 0);
}

// One lookup serves both rows. Both outputs are written in every case, so without the child the
// caller gets 0 and 0 instead of its old values.
void SGX_GetSceneDimension(DAB_Node* node, int32_t& first, int32_t& second)
{
    DAB_S32* value = ChatSceneValueNode(node, u"dimension");
    first = ChatSceneValueRow(value, 0);
    second = ChatSceneValueRow(value, 1);
}

void SGX_ChatScene::ChatScene_Log(int32_t level, const char* method, const Text& text)
{
    GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}

const SGX_ChatScene::Text& SGX_ChatScene::GetStaticDefaultEntry()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid for callers. The last number is an angle in radians: -0.7854 is minus a quarter of pi,
    // or -45 degrees.
    static const Text entry(u"1.5,1.5,0.0,-0.7854");
    return entry;
}

SGX_ChatScene::SGX_ChatScene()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_ChatScene::~SGX_ChatScene()
{
    if (SGD_ChatSceneController* session = m_Session.Get())
    {
        // Factory_DeleteNode takes the address of a DAB_Node pointer, so the session pointer is
        // first copied into one of that type.
        DAB_Node* node = session;
        if (auto* factory = static_cast<DAB_Factory*>(session->Node_GetListOwner()))
            factory->Factory_DeleteNode(&node, 0, 0);
    }
    m_LoginThread.Thread_Cancel();
    // The job was started with this object's pointer, so the destructor must not finish while it
    // still runs. Applet_Stop requests the cancel but does not wait.
    m_LoginThread.Thread_WaitForEnd();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- start ----

void SGX_ChatScene::ChatScene_Start(int32_t sceneId, const Text& token, const Text& serverAddress,
                                    const PIG_Point* position)
{
    // Stored before the branch because both ways need them: the login job reads the entry through
    // RoomApplet_GetEntry.
    m_Entry.sceneToken = token;
    m_Entry.serverAddress = serverAddress;
    // One empty text is enough for the connecting box: a token without a server address takes this
    // way too. The login job and the heartbeat are then not started here.
    if (m_Entry.sceneToken.StringMemory_IsEmpty() || m_Entry.serverAddress.StringMemory_IsEmpty())
    {
        ChatScene_ShowConnecting(sceneId, position);
        return;
    }
    // Opening comes before the login job starts, since it attaches the session that the job
    // fetches through RoomApplet_GetSession.
    ChatScene_Open(sceneId, position);
    Applet_UpdateVisuals();
    m_LoginThread.ChatSceneLogin_Start(this);
    if (RTTI_HeartBeat* heartBeat = SGS_GetSceneServices().heartBeat)
    {
        // The applet registers twice, with 1 and with 10. Applet_Stop takes it off the heartbeat
        // again.
        heartBeat->HeartBeat_AddNode(this, 1, RTTI_HeartBeat::MODE_LATEST);
        heartBeat->HeartBeat_AddNode(this, 10, RTTI_HeartBeat::MODE_LATEST);
    }
}

void SGX_ChatScene::ChatScene_Open(int32_t sceneId, const PIG_Point* position)
{
    Applet_Start(position);
    SGS_CameraNavigation* camera = Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
    ChatScene_AttachRoomSession();
    if (camera && SGP_PresenceHost::PresenceHost_SpectatorMode() != 0)
    {
        // Starting values, which hold if the switches leave them unchanged.
        float speed = 0.02f, second = 0.0f;
        SGX_AppletSwitches::AppletSwitches_Get().AppletSwitches_GetSpectatorModeParameters(speed, second);
        // The factor is 1 / 2^32, which maps a 32-bit draw into 0 up to but excluding 1. A draw of
        // 1073741824 becomes 0.25, below 0.5, so the camera turns with -speed; 3221225472 becomes
        // 0.75 and keeps +speed. Both directions are equally likely.
        const double drawn =
            double(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next()) * (1.0 / 4294967296.0);
        camera->CameraNavigation_SetAutoRotation(drawn < 0.5 ? -speed : speed, second);
    }
    // ChatScene_GetSceneId returns this field, so it does not report the new room before this
    // point.
    m_Entry.roomId = sceneId;
}

// Opens the applet as a direct start does, then leaves the next step to the box's events. If no
// box can be made, the applet stays open without these connections.
void SGX_ChatScene::ChatScene_ShowConnecting(int32_t sceneId, const PIG_Point* position)
{
    ChatScene_Open(sceneId, position);
    SGS_Scene* scene = ChatScene_GetWindowScene();
    SGS_MessageBox* box = SGS_MessageBox::MessageBox_Create(scene, MOS_StringTemp(u"chatsceneconnecting"));
    m_ConnectingBox.Reference_Assign(box);
    if (!box) return;
    box->MessageBox_Start(PIG_Point{0, -150}, 1, 3, nullptr);
    EVS_Connect(box->MemberShown, box, this, m_Handlers[RH_BOX_SHOWN],
                &SGX_ChatScene::OnConnectingBoxShownImplementation);
    EVS_Connect(box->Selected, box, this, m_Handlers[RH_BOX_SELECTED],
                &SGX_ChatScene::OnConnectingBoxSelectedImplementation);
    // Without a presence controller this connection is left out and the box still works.
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        EVS_Connect(presence->BuddyIgnoreStateChanged, presence, this, m_Handlers[RH_IGNORE_STATE],
                    &SGX_ChatScene::OnBuddyIgnoreStateChangedImplementation);
}

// Can be called again: an existing session is kept, while the scene registration and the
// notification handler are still brought up to date.
void SGX_ChatScene::ChatScene_AttachRoomSession()
{
    if (!m_Session.Get())
    {
        auto* session = SGD_CreateFromTemplate<SGD_ChatSceneController>(
            this, MOS_StringTemp(u"data.template.chatscenecontroller"), MOS_StringTemp(u"controller"));
        // m_Session stays empty here, which the other methods treat as having no session.
        if (!session) return;
        Node_ChildAttach(session);
        m_Session.Reference_Assign(session);
        session->ChatSceneController_Start();
    }
    SGD_ChatSceneController* session = m_Session.Get();
    // Applet_GetLoadingShare finds the received byte count through this registration, so the scene
    // has to know the session while the room loads.
    if (SGS_Scene* scene = Applet_GetScene())
        if (scene->Scene_GetRoomController() != session) scene->Scene_SetRoomController(session);
    EVS_Connect(session->NotificationReceived, session, this, m_Handlers[RH_NOTIFICATION],
                &SGX_ChatScene::ChatScene_ForwardNotification);
}

// Deletes through the factory that owns the node; a node without an owner is left alone. The
// pointer is passed by value, so the caller's own reference is not cleared here and callers empty
// it first.
void SGX_ChatScene::ChatScene_DeleteNode(DAB_Node* node)
{
    if (!node) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
}

void SGX_ChatScene::ChatScene_CloseMenus()
{
    for (RTTI_Reference<SGS_Menu>& menu : m_Menus)
    {
        // The pointer is taken, the slot emptied and only then the node deleted, so code that runs
        // during the deletion finds no half-deleted menu in m_Menus.
        DAB_Node* node = menu.Get();
        menu.Reference_Assign(nullptr);
        ChatScene_DeleteNode(node);
    }
}

void SGX_ChatScene::ChatScene_ShowGenericMenu(const Text& json, const MAT_Vector2& position)
{
    auto* menu = Applet_CreateRootMenuOf<SGS_GenericMenu>(5);
    if (!menu) return;
    // Keeping the menu in its slot is what lets ChatScene_CloseMenus delete it on deactivation or
    // stop.
    m_Menus[MENU_GENERIC].Reference_Assign(menu);
    menu->GenericMenu_StartFromText(json);
    EVS_Connect(menu->GenericEvent, menu, this, m_Handlers[RH_GENERIC_EVENT],
                &SGX_ChatScene::OnGenericEventImplementation);
    menu->Menu_BringToFront(0, 0);
    menu->Menu_SetPosition(position, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
}

// ---- accessors ----

SGD_ChatSceneController* SGX_ChatScene::ChatScene_GetRoomSession() const
{
    return m_Session.Get();
}

SGS_NavigationEdit* SGX_ChatScene::ChatScene_GetEditNavigation() const
{
    return m_EditNavigation.Get();
}

SGS_NavigationEdit* SGX_ChatScene::ChatScene_GetEditNavigationOf(DAB_Node* applet)
{
    return RTTI_IsKindOf(applet, GetStaticClass())
               ? static_cast<SGX_ChatScene*>(applet)->ChatScene_GetEditNavigation()
               : nullptr;
}

SGS_NavigationUser* SGX_ChatScene::ChatScene_GetUserNavigation() const
{
    return m_UserNavigation.Get();
}

SGS_ChatScene* SGX_ChatScene::ChatScene_GetOverlay() const
{
    return m_Overlay.Get();
}

SGS_Grid* SGX_ChatScene::ChatScene_GetGrid() const
{
    return m_Grid.Get();
}

SGS_User* SGX_ChatScene::ChatScene_GetOwnAvatar() const
{
    return m_OwnAvatar.Get();
}

SGS_MessageBox* SGX_ChatScene::ChatScene_GetConnectingBox() const
{
    return m_ConnectingBox.Get();
}

SGS_Visual* SGX_ChatScene::Applet_GetMainVisual()
{
    return m_OwnAvatar.Get();
}

int32_t SGX_ChatScene::ChatScene_HasChatMessages() const
{
    SGS_ChatScene* overlay = m_Overlay.Get();
    SGC_Chat* chat = overlay ? overlay->ChatScene_GetChat() : nullptr;
    return chat && chat->Chat_GetMessageCount() > 0 ? 1 : 0;
}

int32_t SGX_ChatScene::ChatScene_GetScrollState(int32_t index) const
{
    SGS_ChatScene* overlay = m_Overlay.Get();
    // Indexes 0 to 2 reach the overlay's array; -1 or 3 gives 0, as does a missing overlay.
    return overlay && index >= 0 && index < 3 ? overlay->m_ScrollState[index] : 0;
}

SGX_ChatScene::Text SGX_ChatScene::ChatScene_GetOwnChatLine(int32_t older)
{
    SGS_ChatScene* overlay = m_Overlay.Get();
    return overlay ? overlay->ChatScene_GetOwnMessageText(older) : Text();
}

int32_t SGX_ChatScene::ChatScene_GetOwnUserId()
{
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    return user ? user->m_UserId : -1;
}

// ---- the applet base ----

void SGX_ChatScene::Applet_Deactivate()
{
    // An open connecting box, login window or access warning means the entry is not finished. Such
    // an applet is deleted instead of being kept in the background.
    if (m_ConnectingBox.Get() || m_RoomLogin.Get() || m_AccessWarning.Get())
    {
        // Nothing may touch the applet after this call, hence the return before the menus and the
        // base class.
        RoomApplet_Delete();
        return;
    }
    ChatScene_CloseMenus();
    DAB_GarbageReferencedNode(m_ImageViewer);
    SGX_Applet::Applet_Deactivate();
}

void SGX_ChatScene::Applet_UpdateVisual(SGS_Visual* visual)
{
    // A visual that hangs under another visual is skipped, so the fade is set on the outer one
    // alone.
    if (!visual || RTTI_IsKindOf(visual->Node_GetParent(), SGS_Visual::GetStaticClass())) return;
    SGS_User* partner = m_WhisperAvatar.Get();
    // While the user whispers with A, a third user C is faded, but A and the own avatar are not.
    // Without a partner the result is 0, which also clears an earlier fade.
    const bool faded = partner && visual != partner && visual != m_OwnAvatar.Get();
    visual->Visual_SetFaded(faded ? 1 : 0);
}

void SGX_ChatScene::Applet_Close()
{
    RoomApplet_Delete();
}

// Walks both arrays whole, so a handler added to either enum before its COUNT entry is covered
// without a change here.
void SGX_ChatScene::ChatScene_DisconnectAll()
{
    for (EVS_HandlerTemplate<SGX_ChatScene>& handler : m_Handlers) handler.Handler_DisconnectAll();
    for (EVS_HandlerTemplate<SGX_ChatScene>& handler : m_MenuHandlers) handler.Handler_DisconnectAll();
}

void SGX_ChatScene::Applet_Stop()
{
    // Comes first so that events raised while the windows, overlay and session go down no longer
    // reach this applet.
    ChatScene_DisconnectAll();
    if (RTTI_HeartBeat* heartBeat = SGS_GetSceneServices().heartBeat) heartBeat->HeartBeat_RemoveNode(this);
    // The pointers are copied before the references are emptied; afterwards they could not be
    // reached for deletion.
    DAB_Node* boxes[] = {m_ConnectingBox.Get(), m_AccessWarning.Get(), m_RoomLogin.Get(),
                         m_PurchaseBox.Get()};
    m_PurchaseBox.Reference_Assign(nullptr);
    m_ConnectingBox.Reference_Assign(nullptr);
    m_AccessWarning.Reference_Assign(nullptr);
    m_RoomLogin.Reference_Assign(nullptr);
    for (DAB_Node* box : boxes) ChatScene_DeleteNode(box);
    ChatScene_CloseMenus();
    DAB_Node* viewer = m_ImageViewer.Get();
    m_ImageViewer.Reference_Assign(nullptr);
    ChatScene_DeleteNode(viewer);
    if (SGS_ChatScene* overlay = m_Overlay.Get())
    {
        // The overlay is stopped and let go, not deleted here, unlike the boxes and menus above.
        overlay->ChatScene_Stop();
        m_Overlay.Reference_Assign(nullptr);
    }
    // The login job reads the session; it ends before the session can go with the scene.
    m_LoginThread.Thread_Cancel();
    // The session is only stopped; m_Session stays set, and the destructor deletes the node if it
    // still exists.
    if (SGD_ChatSceneController* session = m_Session.Get()) session->ChatSceneController_Stop();
    SGX_Applet::Applet_Stop();
}

float SGX_ChatScene::Applet_GetLoadingShare(float visualsLoaded)
{
    // Maps the loaded share onto the range above 0.25: 0.5 gives 0.625 and 1.0 gives 1.0.
    if (visualsLoaded > 0.0f) return 0.75f * visualsLoaded + 0.25f;
    SGS_Scene* scene = Applet_GetScene();
    DAB_Node* room = scene ? scene->Scene_GetRoomController() : nullptr;
    // The scene's controller may be of another class, which counts as 0 bytes. For 100000 bytes
    // the logarithm is about 11.5, so the share is about 0.23, close to the 0.25 where the visuals
    // take over.
    const int64_t bytes = RTTI_IsKindOf(room, SGD_ChatSceneController::GetStaticClass())
                              ? static_cast<SGD_ChatSceneController*>(room)->Marshaler_GetBytesReceived()
                              : 0;
    // Nothing received yet gives 0, not the logarithm of 0.
    return 0.02f * float(std::log(double(bytes > 1 ? bytes : 1)));
}

int32_t SGX_ChatScene::Applet_IsArcNavigationEnabled()
{
    SPA_ArcInterface* arc = SGX_AppletHost::AppletHost_Get().AppletHost_GetArcInterface();
    return arc && arc->ArcInterface_GetState() != 2 ? 1 : 0;
}

void SGX_ChatScene::Applet_OnArcCameraChanged(int32_t, int32_t, int32_t)
{
    SGD_ChatSceneController* session = m_Session.Get();
    SGS_Scene* scene = Applet_GetScene();
    // Limits how often a position is sent while the camera moves. The period test stands last, so
    // it is not reached without a session and a scene.
    if (!session || !scene || !scene->Scene_HasPeriodElapsed(kArcPositionPeriod, 0.0f)) return;
    const MAT_CoordinateSystem& arc = Applet_GetArcSystem();
    // A copy, because the rows are changed below and the applet's own arc system must keep its
    // scale.
    MAT_Matrix3 rotation = arc.axes;
    // Takes the scale out, since the angles are to be read from a pure rotation: a row (0, 2, 0)
    // becomes (0, 1, 0).
    for (MAT_Vector3& row : rotation.row) row.Normalize();
    MAT_Angle heading, pitch, roll;
    rotation.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
    // The second vector is no direction in space but three angles, in the order heading, pitch,
    // roll.
    session->ChatSceneController_SendArPosition(arc.origin,
                                                MAT_Vector3{heading.angle, pitch.angle, roll.angle});
}

void SGX_ChatScene::Applet_SetArcMode(int32_t on)
{
    if (!on)
    {
        m_Handlers[RH_ARC_POSITION].Handler_DisconnectAll();
        return;
    }
    // Switching on without a session connects nothing and is not retried here, so the session has
    // to be attached first.
    if (SGD_ChatSceneController* session = m_Session.Get())
        EVS_Connect(session->ArPosUpdate, session, this, m_Handlers[RH_ARC_POSITION],
                    &SGX_ChatScene::OnArPosUpdateImplementation);
}

void SGX_ChatScene::OnArPosUpdateImplementation(const EVS_RecordT<int32_t, MAT_Vector3, MAT_Vector3>& record)
{
    const MAT_Vector3& position = record.Arg<1>();
    const MAT_Vector3& direction = record.Arg<2>();
    // One NaN or infinite value among the six refuses the whole record before the user is looked
    // up, so the avatar keeps its last position.
    for (float v : {position.x, position.y, position.z, direction.x, direction.y, direction.z})
        if (!std::isfinite(v))
        {
            ChatScene_Log(RTTI_Class::LOG_WARN, "SGX_ChatScene::OnArPosUpdateImplementation",
                          Text(u"arc position refused (not finite)"));
            return;
        }
    SGS_Scene* scene = Applet_GetScene();
    // A record for a user who is not in the scene is dropped silently. The last argument is 0.5,
    // twice the sending period.
    if (SGS_User* user = scene ? scene->Scene_FindUserById(record.Arg<0>()) : nullptr)
        user->User_UpdateArcVisual(position, direction, 2.0f * kArcPositionPeriod);
}

// ---- what the login job asks of its applet ----

void SGX_ChatScene::RoomApplet_RemoveConnectingBox()
{
    // Once the reference is empty, Applet_Deactivate no longer takes the applet for one that is
    // still connecting.
    DAB_Node* box = m_ConnectingBox.Get();
    m_ConnectingBox.Reference_Assign(nullptr);
    ChatScene_DeleteNode(box);
}

SGX_AppletController* SGX_ChatScene::ChatScene_GetController() const
{
    return Applet_GetController();
}

void SGX_ChatScene::RoomApplet_Delete()
{
    // The deletion is the controller's work; without a controller the call does nothing. Callers
    // should treat the applet as gone afterwards.
    if (SGX_AppletController* controller = ChatScene_GetController())
        controller->AppletController_AppletDelete(this);
}

SGS_Scene* SGX_ChatScene::ChatScene_GetRootScene() const
{
    SGX_AppletController* controller = ChatScene_GetController();
    SGX_RootView* root = controller ? controller->AppletController_GetRootView() : nullptr;
    return root ? root->RootView_GetScene() : nullptr;
}

bool SGX_ChatScene::RoomApplet_OpenRoomLogin(int32_t mode, int32_t priceFirst, int32_t priceSecond,
                                             THC_LoginAccess::Sources& sources)
{
    SGS_Scene* scene = ChatScene_GetLoginScene();
    SGS_RoomLogin* window =
        scene ? scene->CreateMember<SGS_RoomLogin>(u"chatscenelogin", nullptr, 1) : nullptr;
    // Assigned before the null test, so a failed attempt also drops the reference to an earlier
    // window.
    m_RoomLogin.Reference_Assign(window);
    if (!window) return false;
    window->RoomLogin_Start(mode, PIG_Point{0, 0}, priceFirst, priceSecond);
    window->Menu_BringToFront(1, 0);
    // The applet connects nothing itself; it hands out the window and pointers to its events. They
    // are valid only while the window exists, and on a false return the caller's sources are
    // unchanged.
    sources = THC_LoginAccess::Sources{window, &window->RoomLoginCompleted, &window->RoomLoginPay,
                                       &window->RoomLoginCanceled};
    return true;
}

bool SGX_ChatScene::RoomApplet_OpenAccessWarning(EVS_EventT<int32_t>*& selected, RTTI_Node*& sender)
{
    SGS_Scene* scene = ChatScene_GetWindowScene();
    SGS_MessageBox* box = scene ? scene->CreateMember<SGS_MessageBox>(u"accesswarning", nullptr, 1) : nullptr;
    m_AccessWarning.Reference_Assign(box);
    if (!box) return false;
    box->MessageBox_Start(PIG_Point{0, 0}, 1, SGS_MessageBox::kTypeAccessWarning, nullptr);
    // Points into the box, so the event must not be used after the box is deleted. Both outputs
    // are written only on success.
    selected = &box->Selected;
    sender = box;
    return true;
}

void SGX_ChatScene::MainMenuApplet_GetEvents(SGS_MainMenuAppletEvents& out)
{
    // Reset first, so a field not set below holds its default and not a value from another applet.
    // The pointers lead to this applet's own events and must not outlive it.
    out = SGS_MainMenuAppletEvents();
    out.sender = this;
    out.chatSceneSyncComplete = &ChatSceneSyncCompleteEvent;
    out.whisperModeStart = &WhisperModeStart;
    out.whisperModeEnd = &WhisperModeEnd;
    out.enableMenuButton = &EnableMenuButton;
    out.enableRoomOption = &EnableRoomOption;
    out.setItemProgress = &SetItemProgress;
    out.setItemFilterOptionShowAll = &SetItemFilterOptionShowAll;
    out.chatMessageReceived = &ChatMessageReceived;
    out.notificationReceived = &NotificationReceived;
    out.replaceInputText = &ReplaceInputText;
}
