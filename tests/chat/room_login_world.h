// The room login tests' world: the room applet (the real one, with its two real windows in a scene
// of the world, answered through their handlers) under the program's applet controller, the
// presence client logged in on the presence test server that hands out the world's room tokens, the
// room test server on loopback, the real worker and application lock, and a manual clock for every
// time-out.
#pragma once

#include "chat/chat_world.h"
#include "chat/room_login_servers.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/sgx_applet_controller.h"
#include "chat/sgd_chat_scene_controller.h"
#include "chat/tht_chat_scene_login.h"
#include "files/mos_pack_file.h"
#include "platform/os_input_message.h"
#include "protocol/anw_protocol_line.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "support/data_big_depot.h"
#include "support/presence_test_server.h"
#include "support/presence_view_stand_in.h"
#include "support/room_test_server.h"
#include "support/scene_host_stand_ins.h"
#include "ui/usi_node_edit.h"
#include "windows/sgs_message_box.h"
#include "windows/sgs_room_login.h"

#include <deque>

namespace roomlogin
{
// The room applet whose two windows are the program's own, made in the world's scene; the test
// records what was opened and answers through the windows' handlers, as a click or a key would.
class TstChatScene : public SGX_ChatScene
{
    RTTI_DECLARE_CLASS_INLINE(TstChatScene, "TstChatScene", SGX_ChatScene)

public:
    bool RoomApplet_OpenRoomLogin(int32_t mode, int32_t priceFirst, int32_t priceSecond,
                                  THC_LoginAccess::Sources& sources) override
    {
        m_Opened.push_back("login " + std::to_string(mode) + " " + std::to_string(priceFirst) + " " +
                           std::to_string(priceSecond));
        return SGX_ChatScene::RoomApplet_OpenRoomLogin(mode, priceFirst, priceSecond, sources);
    }
    bool RoomApplet_OpenAccessWarning(EVS_EventT<int32_t>*& selected, RTTI_Node*& sender) override
    {
        m_Opened.push_back("warning");
        return SGX_ChatScene::RoomApplet_OpenAccessWarning(selected, sender);
    }
    // The door placement the job asks for, recorded, with the answer it gets.
    int32_t RoomApplet_PlaceAtDoor(Text& position, float distance) override
    {
        m_DoorPlacements.push_back({position, distance});
        return m_DoorPlacementAnswer;
    }
    void RoomApplet_PlaceAvatar(const Text& position) override { m_AvatarPlacements.push_back(position); }
    SGS_Scene* ChatScene_GetWindowScene() const override
    {
        return m_OwnScene ? SGX_ChatScene::ChatScene_GetWindowScene() : m_WindowScene;
    }
    SGS_Scene* ChatScene_GetLoginScene() const override
    {
        return m_OwnScene ? SGX_ChatScene::ChatScene_GetLoginScene() : m_WindowScene;
    }
    // The world's scene becomes the room's own scene (or stops being it) and the login window
    // goes where the applet puts it.
    void UseOwnScene(bool own)
    {
        m_OwnScene = own;
        m_Scene.Reference_Assign(own ? m_WindowScene : nullptr);
    }

    SGS_Scene* m_WindowScene = nullptr;
    bool m_OwnScene = false;
    std::vector<std::string> m_Opened;
    struct DoorPlacement
    {
        Text door;
        float number = 0.0f;
    };
    std::vector<DoorPlacement> m_DoorPlacements;
    int32_t m_DoorPlacementAnswer = 0;
    std::vector<Text> m_AvatarPlacements;
};

// A release of the named node of the window, sent through the window's handler.
inline void ReleaseNode(SGS_Menu* window, const char16_t* name)
{
    USI_Node_Window* root = window ? window->Menu_GetHandler().rootWindow.Get() : nullptr;
    USI_Node* node = root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    ASSERT_NE(node, nullptr) << Narrow(name);
    window->Menu_GetHandler().SendNotificationEvent(u"ButtonReleased", node);
}

using Answer = std::function<void(TstChatScene&)>;
inline const Answer kCancel = [](TstChatScene& a) { ReleaseNode(a.m_RoomLogin.Get(), u"CancelButton"); };
// The typing cancelled in the password field (Escape): the window hides without an answer of its own.
inline const Answer kCancelTyping = [](TstChatScene& a)
{
    SGS_RoomLogin* window = a.m_RoomLogin.Get();
    ASSERT_NE(window, nullptr);
    USI_Node* edit =
        window->Menu_GetHandler().rootWindow.Get()->FindNodeByName(MOS_StringTemp(u"PasswordEdit"));
    ASSERT_NE(edit, nullptr);
    window->Menu_GetHandler().SendNotificationEvent(u"EditCanceled", edit);
};
// The password typed into the field and sent with Enter, as key messages through the window.
inline Answer Password(const char* text)
{
    return [text](TstChatScene& a)
    {
        SGS_RoomLogin* window = a.m_RoomLogin.Get();
        ASSERT_NE(window, nullptr);
        USI_Handler& handler = window->Menu_GetHandler();
        for (const char* c = text; *c; ++c)
        {
            OS_InputMessage typed(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_CHARACTER);
            typed.m_Code = uint16_t(uint8_t(*c));
            handler.ProcessInputMessage(&typed);
        }
        OS_InputMessage enter(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_KEYDOWN);
        enter.m_Code = 13;
        handler.ProcessInputMessage(&enter);
    };
}
inline Answer PayWith(int32_t choice)
{
    return [choice](TstChatScene& a)
    { ReleaseNode(a.m_RoomLogin.Get(), choice ? u"PayQXButton" : u"PayQZButton"); };
}
inline Answer Button(int32_t button)
{
    return [button](TstChatScene& a) { ReleaseNode(a.m_AccessWarning.Get(), button == 0 ? u"One" : u"Two"); };
}

// Advances the clock once when the condition holds (with repeat: on every pump while it holds).
// A condition must show that the job already waits, so that the time passes inside that wait.
struct Trigger
{
    std::function<bool()> when;
    double seconds = 0.0;
    bool repeat = false;
};

inline constexpr const char* kPassword = "SECRETPW";

class RoomLogin : public ChatWorld
{
protected:
    void SetUp() override
    {
        // The connection classes' log switches, before anything reads them.
        ConnectionLogSwitches();
        ASSERT_NO_FATAL_FAILURE(ChatWorld::SetUp());
        StartRoomLoginServers(m_World, m_Room, m_Presence2);

        SGS_GetSceneServices().dataBase = DataBase();
        m_Applets = Root()->FindNode<SGX_AppletController>(u"applet.appletcontroller");
        ASSERT_NE(m_Applets, nullptr);
        m_Applets->AppletController_Start();
        m_Trace.Watch(m_Ui->RoomLocked, m_Ui, "RoomLocked");
        m_Trace.Watch(m_Ui->RoomFull, m_Ui, "RoomFull");
        m_Trace.Watch(m_Ui->OfficialRoomFull, m_Ui, "OfficialRoomFull");
        m_Trace.Watch(m_Ui->UserBanned, m_Ui, "UserBanned");
        m_UiLog.InterfaceEventLog_Watch(m_Ui, {"RoomLocked", "RoomFull", "OfficialRoomFull", "UserBanned"});
        m_Presence->Marshaler_SetLogMessages(1);

        // The presence client on the presence test server, logged in.
        m_Presence->Marshaler_Disconnect(1);
        m_Presence->m_LoggedIn = 0;
        m_Locked = true;
        ASSERT_TRUE(LogInOnPresenceTestServer(*m_Presence, m_Presence2->port()));
        // The windows' scene, their layouts and fonts from data.big.
        ASSERT_TRUE(test_data_big::Mount()) << TARVO_GENERATED_CONTENT << "/../data.big";
        int32_t code = 0;
        DAB_Node* scene =
            DataBase()->DataBase_ReadNodeFromString(u"scene.template.scene", u"login-scene", &code);
        ASSERT_TRUE(RTTI_IsKindOf(scene, SGS_Scene::GetStaticClass()));
        m_WindowScene = static_cast<SGS_Scene*>(scene);
        m_Holder->Node_ChildAttach(m_WindowScene);
        m_WindowScene->Scene_Begin(nullptr);
        NewApplet();
    }
    void TearDown() override
    {
        if (m_Applet && !m_Applet->Applet_IsBeingDeleted())
            m_Applets->AppletController_AppletDelete(m_Applet);
        m_Applets->AppletController_End();
        Frame();
        if (m_Locked) OS_LeaveApplicationLock();
        m_Presence->Marshaler_Disconnect(1);
        if (m_WindowScene)
        {
            DAB_Node* node = m_WindowScene;
            Factory()->Factory_DeleteNode(&node, 0, 1);
        }
        test_data_big::DeleteDepots();
        SGS_GetSceneServices() = SGS_SceneServices();
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        m_Room.reset();
        m_Presence2.reset();
        ChatWorld::TearDown();
    }
    // A new room applet of room 31 under the applet controller, with its session.
    void NewApplet()
    {
        m_Applet = new TstChatScene();
        m_Applet->Node_SetName(u"chatscene-31");
        m_Applet->m_WindowScene = m_WindowScene;
        Factory()->m_Live.ListDLL_AppendNode(&m_Applet->m_ListLink);
        m_Applets->Node_GetChild(u"applets", 0)->Node_ChildAttach(m_Applet);
        m_Applet->ChatScene_AttachRoomSession();
        ASSERT_NE(m_Applet->ChatScene_GetRoomSession(), nullptr);
        m_Session = m_Applet->RoomApplet_GetSession();
        m_Session->Marshaler_SetLogMessages(1);
        // The connecting box as the applet keeps it while it connects.
        m_Box = Factory()->Node_Create(u"SGS_MessageBox", u"chatsceneconnecting", 0);
        m_Applet->Node_ChildAttach(m_Box);
        m_Applet->m_ConnectingBox.Reference_Assign(m_Box);
        m_Answered = 0;
    }
    THT_ChatSceneLogin& Thread() { return m_Applet->ChatScene_GetLoginThread(); }
    bool Running() { return Thread().Thread_GetJobState() == THT_Thread::JOB_RUNNING; }
    void Pump()
    {
        m_Presence->Heartbeat(20.0f);
        m_Session->Heartbeat(25.0f);
        if (m_Applet->m_Opened.size() > m_Answered && !m_Answers.empty())
        {
            ++m_Answered;
            Answer answer = m_Answers.front();
            m_Answers.pop_front();
            answer(*m_Applet);
        }
        // The windows' frames: their fades end and a pressed box answers after its hide.
        ++m_Beat;
        m_WindowScene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
        m_WindowScene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
        // The main thread's turn: the steps the job handed over run, as at a frame's start.
        OS_LeaveApplicationLock();
        OS_Thread::Thread_Sleep(1);
        OS_EnterApplicationLock();
    }
    // Pumps until the job ended, advancing the clock by the triggers; the events it raised.
    std::vector<std::string> Drive(std::vector<Trigger> triggers = {})
    {
        std::vector<bool> fired(triggers.size(), false);
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                for (size_t i = 0; i < triggers.size(); ++i)
                    if (!fired[i] && triggers[i].when())
                    {
                        m_Clock.Advance(triggers[i].seconds);
                        fired[i] = !triggers[i].repeat;
                    }
                return !Running();
            }))
            << "the login job did not end";
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                OS_LeaveApplicationLock();
                OS_Thread::Thread_Sleep(1);
                OS_EnterApplicationLock();
                return !Thread().Thread_IsRunning();
            }));
        return m_Trace.Take();
    }
    std::vector<std::string> Enter(std::vector<Answer> answers = {}, std::vector<Trigger> triggers = {})
    {
        m_Answers.assign(answers.begin(), answers.end());
        // The box came up: the job starts for the room the applet was opened for.
        m_Applet->m_Entry.roomId = 31;
        m_Applet->OnConnectingBoxShownImplementation(EVS_RecordT<>{});
        return Drive(std::move(triggers));
    }
    std::vector<nlohmann::json> TokenBodies()
    {
        std::vector<nlohmann::json> out;
        for (const prototest::ApiCall& call : m_Presence2->apiCalls())
            if (call.name == "scene_get_token") out.push_back(call.body);
        return out;
    }
    // The room server's lines: the command alone for "time" and the login.
    std::vector<std::string> RoomLines()
    {
        std::vector<std::string> out;
        for (const std::string& m : m_Room->messages())
        {
            const std::string command = m.substr(0, m.find(' '));
            out.push_back(command == "time" || command == "auths3" || command == "api" ? command : m);
        }
        return out;
    }
    bool Deleted() { return m_Applet->Applet_IsBeingDeleted() != 0; }
    bool BoxRemoved()
    {
        return m_Box->Node_GetParent() == nullptr || (m_Box->m_Flags & DAB_Node::FLAG_GARBAGE);
    }
    // No secret of the entry reached a log line.
    void ExpectNoSecretLogged()
    {
        for (const std::string& line : m_Log.m_Lines)
        {
            EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
            EXPECT_EQ(line.find("tok-31-"), std::string::npos) << line;
        }
    }
    // A scripted reply of the token call.
    void ReplyToken(nlohmann::json reply)
    {
        m_Presence2->apiScript("scene_get_token", [reply](const prototest::ApiCall&) { return reply; });
    }
    // The job waits at the room server once the address of the token reply is the applet's.
    Trigger AtAddress(const char* address, double seconds)
    {
        return {[this, address] { return Narrow(m_Applet->m_Entry.serverAddress) == address; }, seconds};
    }
    // Triggers once the nth line of the command reached the room server.
    Trigger After(const char* command, size_t n, double seconds)
    {
        return {[this, command, n] { return m_Room->count(command) >= n; }, seconds};
    }

    ManualClock m_Clock;
    worldtest::World m_World;
    std::unique_ptr<roomtest::RoomTestServer> m_Room;
    std::unique_ptr<prototest::PresenceTestServer> m_Presence2;
    SGX_AppletController* m_Applets = nullptr;
    TstChatScene* m_Applet = nullptr;
    SGD_ChatSceneController* m_Session = nullptr;
    DAB_Node* m_Box = nullptr;
    std::deque<Answer> m_Answers;
    size_t m_Answered = 0;
    bool m_Locked = false;
    SGS_Scene* m_WindowScene = nullptr;
    uint32_t m_Beat = 1000;
};
} // namespace roomlogin
