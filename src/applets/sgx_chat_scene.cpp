/*
 * Runs a chat room's applet as the meeting point of its session node and its login job.
 * ChatScene_CreateSession makes the session as a child, and ChatScene_OnConnectingBoxShown starts
 * the job, which calls back through the RoomApplet methods to connect, complete the login, open
 * windows or delete the applet. Both sides share m_Entry. Connecting and the logged-in step do
 * nothing without a session, so it has to exist before the job gets that far.
 */
#include "applets/sgx_chat_scene.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_tarvo.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "presence/sgd_nodes.h"
#include "presence/sgp_presence_controller.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "windows/sgs_message_box.h"
#include "windows/sgs_room_login.h"

RTTI_DEFINE_CLASS(SGX_ChatScene, "SGX_ChatScene", SGX_Applet)

SGX_ChatScene::SGX_ChatScene()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_ChatScene::~SGX_ChatScene()
{
    // The job calls this applet's virtual methods, so it must be over before destruction leaves
    // this class.
    m_LoginThread.Thread_Cancel();
    m_LoginThread.Thread_WaitForEnd();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_ChatScene::Applet_Stop()
{
    if (SGD_ChatSceneController* session = m_Session.Get()) session->ChatSceneController_Stop();
    SGX_Applet::Applet_Stop();
}

SGS_NavigationEdit* SGX_ChatScene::ChatScene_GetNavigationEdit() const
{
    return m_NavigationEdit.Get();
}

void SGX_ChatScene::ChatScene_SetNavigationEdit(SGS_NavigationEdit* navigation)
{
    m_NavigationEdit.Reference_Assign(navigation);
}

SGS_NavigationEdit* SGX_ChatScene::ChatScene_GetNavigationEditOf(DAB_Node* applet)
{
    return RTTI_IsKindOf(applet, GetStaticClass())
               ? static_cast<SGX_ChatScene*>(applet)->ChatScene_GetNavigationEdit()
               : nullptr;
}

// ---- the room session and its login ----

SGD_ChatSceneController* SGX_ChatScene::ChatScene_CreateSession()
{
    if (SGD_ChatSceneController* session = m_Session.Get()) return session;
    auto* session = SGD_CreateFromTemplate<SGD_ChatSceneController>(
        this, MOS_StringTemp(u"data.template.chatscenecontroller"), MOS_StringTemp(u"controller"));
    // A failed template leaves m_Session empty, so a later call tries again. Otherwise the session
    // is attached and remembered before it starts, so RoomApplet_GetSession already answers it
    // during the start.
    if (!session) return nullptr;
    Node_ChildAttach(session);
    m_Session.Reference_Assign(session);
    session->ChatSceneController_Start();
    return session;
}

void SGX_ChatScene::ChatScene_OnConnectingBoxShown(DAB_Node* box, int32_t roomId)
{
    // Box and room id are stored before the job starts, since the job can call in and use them.
    m_ConnectingBox.Reference_Assign(box);
    m_Entry.roomId = roomId;
    m_LoginThread.ChatSceneLogin_Start(this);
}

SGD_ChatSceneController* SGX_ChatScene::RoomApplet_GetSession()
{
    return m_Session.Get();
}

void SGX_ChatScene::RoomApplet_Connect()
{
    SGD_ChatSceneController* session = m_Session.Get();
    if (!session) return;
    // Works on a copy, so an override holds for this connection only and m_Entry keeps its
    // address. Host "a" with port "80" gives "a:80"; an empty host leaves the entry's address in
    // use.
    Text address = m_Entry.serverAddress;
    Text host, port;
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence && presence->Presence_GetSceneAddressOverride(host, port) && !host.StringMemory_IsEmpty())
    {
        address = host;
        address.StringMemory_AppendChar(u':');
        address += port;
    }
    session->ChatSceneController_RequestConnection(address);
}

// The argument is ignored, so the steps are the same whatever its value. With room id 57, a
// "sceneid" of -1 becomes 57, while one already at 60 stays.
void SGX_ChatScene::RoomApplet_LoggedIn(int32_t)
{
    SGD_ChatSceneController* session = m_Session.Get();
    if (!session) return;
    // The room's facts come with its data, after this step: the history asks for the room the
    // token was given for, not for "no room" (-1).
    if (DAB_S32* sceneId = session->FindNode<DAB_S32>(MOS_StringTemp(u"sceneid")))
        if (sceneId->S32_GetValue(0) == -1) sceneId->S32_SetValue(m_Entry.roomId, 0);
    session->ChatSceneController_RequestCache(m_CacheNumber);
    session->ChatSceneController_RequestChatHistory();
}

int32_t SGX_ChatScene::RoomApplet_PlaceAtDoor(const Text& door, float number)
{
    // Records the request, repeats included; the answer is the preset one, 0 unless changed.
    m_DoorPlacements.push_back({door, number});
    return m_DoorPlacementAnswer;
}

void SGX_ChatScene::RoomApplet_PlaceAvatar(const Text& door)
{
    m_AvatarPlacements.push_back(door);
}

void SGX_ChatScene::RoomApplet_RemoveConnectingBox()
{
    DAB_Node* box = m_ConnectingBox.Get();
    // Cleared before the deletion, so a second call finds no box and returns.
    m_ConnectingBox.Reference_Assign(nullptr);
    if (!box) return;
    if (auto* factory = static_cast<DAB_Factory*>(box->Node_GetListOwner()))
        factory->Factory_DeleteNode(&box, 0, 0);
}

SGX_AppletController* SGX_ChatScene::ChatScene_GetController() const
{
    // Two steps up: the parent is the node "applets", whose parent is the controller. An
    // unattached applet gets null.
    DAB_Node* list = Node_GetParent();
    DAB_Node* controller = list ? list->Node_GetParent() : nullptr;
    return RTTI_IsKindOf(controller, SGX_AppletController::GetStaticClass())
               ? static_cast<SGX_AppletController*>(controller)
               : nullptr;
}

void SGX_ChatScene::RoomApplet_Delete()
{
    // This can end the applet itself, so nothing may touch its members after the call.
    if (SGX_AppletController* controller = ChatScene_GetController())
        controller->AppletController_AppletDelete(this);
}

SGS_Scene* SGX_ChatScene::ChatScene_GetRootScene() const
{
    SGX_AppletController* controller = ChatScene_GetController();
    SGX_Tarvo* root = controller ? controller->AppletController_GetTarvoApplet() : nullptr;
    return root ? root->Applet_GetScene() : nullptr;
}

bool SGX_ChatScene::RoomApplet_OpenRoomLogin(int32_t mode, int32_t priceFirst, int32_t priceSecond,
                                             THC_LoginAccess::Sources& sources)
{
    SGS_Scene* scene = ChatScene_GetLoginScene();
    SGS_RoomLogin* window =
        scene ? scene->CreateMember<SGS_RoomLogin>(u"chatscenelogin", nullptr, 1) : nullptr;
    m_RoomLogin.Reference_Assign(window);
    if (!window) return false;
    window->RoomLogin_Start(mode, PIG_Point{0, 0}, priceFirst, priceSecond);
    window->Menu_BringToFront(1, 0);
    // These point into the window and hold only while it exists; when false is returned, the
    // caller's sources stay untouched.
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
    // Both outputs are set on success only, and the event lasts no longer than the box that owns
    // it.
    selected = &box->Selected;
    sender = box;
    return true;
}
