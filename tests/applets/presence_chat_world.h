// The private chat tests' world: the program's database with its scene controller and applet
// controller (the root applet started), the presence client logged in as user 17 "me" on the
// presence test server, which then sends the roster with buddies 5 "bob", 6 "cleo" and 8 "dan",
// their presence and the avatar visuals of 5, 8 and 17 (not of 6); the private-chat store knows
// the own user. Scenes are stepped by the test.
#pragma once

#include "chat/chat_world.h"

#include "applets/root/sgx_tarvo.h"
#include "applets/root/sgx_user.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "applets/tools/sgx_asset_viewer.h"
#include "platform/os_global_events.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_roster.h"
#include "protocol/anw_protocol_line.h"
#include "render/material/dob_screen.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_services.h"
#include "support/presence_test_server.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "windows/sgs_chat_scene.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

class PresenceChatWorld : public ChatWorld
{
protected:
    void SetUp() override
    {
        ConnectionLogSwitches();
        AppletLogSwitches();
        ASSERT_NO_FATAL_FAILURE(ChatWorld::SetUp());
        SetScreen(1280, 720);
        m_Server = std::make_unique<prototest::PresenceTestServer>(std::string(ANW_GetDefaultMessageKey()));
        prototest::PresenceTestServer::Login login;
        login.id = "17";
        login.name = "me";
        login.dname = "Me";
        m_Server->setLogin(login);
        m_Server->setChatUser(5, "bob", "Bob");

        SGS_SceneServices& scenes = SGS_GetSceneServices();
        scenes.dataBase = DataBase();
        m_Scenes = Root()->FindNode<SGS_SceneController>(u"scene.scenecontroller");
        ASSERT_NE(m_Scenes, nullptr);
        m_Scenes->SceneController_Start();
        TST_GetSceneHost().sceneController = [this] { return m_Scenes; };
        m_Applets = Root()->FindNode<SGX_AppletController>(u"applet.appletcontroller");
        ASSERT_NE(m_Applets, nullptr);

        // The presence client on the presence test server, logged in as 17.
        SGD_User* own = m_Presence->Presence_GetUser();
        own->m_UserId = 17;
        own->m_Name = ChatText(u"me");
        own->m_DisplayName = ChatText(u"Me");
        m_Presence->Marshaler_Disconnect(1);
        m_Presence->m_LoggedIn = 0;
        m_Presence->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
        m_Presence->Marshaler_Connect(W("127.0.0.1"), W(std::to_string(m_Server->port())), 0);
        OS_EnterApplicationLock();
        m_Locked = true;
        ASSERT_TRUE(Until([&] { return m_Presence->Marshaler_IsConnected() != 0; }));
        m_Presence->SendMessageString(W("authsa logintoken machine key \"{}\""), 1);
        ASSERT_TRUE(Until([&] { return m_Presence->Marshaler_IsLoggedIn() != 0; }));
        ChatProxy::GetInstance()->ChatProxy_SetOwnUser(ANW_ChatSender{17, W("me"), W("Me"), ChatText()});
        ChatProxy::GetInstance()->ChatProxy_Start(m_Presence.get());

        m_Applets->AppletController_Start();
        m_Root = m_Applets->AppletController_GetTarvoApplet();
        ASSERT_NE(m_Root, nullptr);

        Server({"rosu 5 bob 1 1", "rosu 6 cleo 1 1", "rosu 8 dan 1 1", "usru id=5 n=bob dname=Bob",
                "usru id=6 n=cleo dname=Cleo", "usru id=8 n=dan dname=Dan", "stat id=5 stat=1 name=bob",
                "stat id=6 stat=1 name=cleo", "stat id=8 stat=1 name=dan",
                "visu id=17 atn=body-a slots= face=f1", "visu id=5 atn=body-b slots= face=f2",
                "visu id=8 atn=body-b slots= face=f2"});
        ASSERT_TRUE(Until([&] { return Buddy(8) && m_Presence->Presence_GetAvatarVisual(8); }));
        ASSERT_NE(m_Presence->Presence_GetAvatarVisual(17), nullptr);
    }
    void TearDown() override
    {
        if (m_Applets) m_Applets->AppletController_End();
        Frame();
        SGX_PresenceChat::PresenceChat_TakeSetupData(5);
        // A login a test started (the tray's token login) runs on its own thread until it ends; it
        // stops, with the lock still held, before the chat store and the controller go.
        m_Presence->m_LoginThread.Thread_Cancel();
        m_Presence->m_LoginThread.Thread_WaitForEnd();
        if (m_Locked) OS_LeaveApplicationLock();
        m_Presence->Marshaler_Disconnect(1);
        SGS_GetSceneServices() = SGS_SceneServices();
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        m_Server.reset();
        ChatWorld::TearDown();
    }

    // WARN and ERROR of the applets, read once before anything else reads them.
    static void AppletLogSwitches()
    {
        static SwitchTable* table = []
        {
            auto* t = new SwitchTable();
            t->m_Values["-SGX_PresenceChat"] = "w,e";
            t->m_Values["-SGX_Tarvo"] = "w,e";
            t->m_Values["-SGX_AssetViewer"] = "i,w,e";
            t->m_Values["-SGX_User"] = "w,e";
            SGX_PresenceChat::GetStaticClass()->Class_ReadLogSwitch();
            SGX_User::GetStaticClass()->Class_ReadLogSwitch();
            SGX_Tarvo::GetStaticClass()->Class_ReadLogSwitch();
            SGX_AssetViewer::GetStaticClass()->Class_ReadLogSwitch();
            return t;
        }();
        (void)table;
    }
    static void SetScreen(int w, int h)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, w, h}, {0, 0, w, h}, 32, 0.0f, 1.0f);
        screen->Screen_Update();
    }
    // Lines from the server, in order.
    void Server(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines) ASSERT_TRUE(m_Server->send(line)) << line;
    }
    // One frame: the presence client's heart-beat, then the deferred deletions.
    void Pump()
    {
        m_Presence->Heartbeat(20.0f);
        OS_YieldApplicationLock();
        Frame();
    }
    template <class F> bool Until(F done)
    {
        return WaitUntil(
            [&]
            {
                Pump();
                return done();
            });
    }
    // Pumps until the server received a line of the command.
    bool Sent(const std::string& command)
    {
        return Until(
            [&]
            {
                for (const auto& line : m_Server->lines())
                    if (line.command == command) return true;
                return false;
            });
    }
    // Pumps until the server received an api call of the name.
    bool Called(const std::string& name)
    {
        return Until(
            [&]
            {
                for (const prototest::ApiCall& call : m_Server->apiCalls())
                    if (call.name == name) return true;
                return false;
            });
    }
    SGD_User* Buddy(int32_t id) { return SGP_Roster::Roster_FindBuddy(m_Presence->Presence_GetRoster(), id); }
    SGX_PresenceChat* Chat(int32_t id)
    {
        SGX_Applet* applet =
            m_Applets->AppletController_GetApplet(u"SGX_PresenceChat", W(std::to_string(id)));
        return RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass())
                   ? static_cast<SGX_PresenceChat*>(applet)
                   : nullptr;
    }
    // A chat applet made by the applet controller and started; null when it went at the start.
    SGX_PresenceChat* Start(int32_t buddyId, int32_t closeOnQuit)
    {
        SGX_Applet* applet =
            m_Applets->AppletController_AppletCreate(u"SGX_PresenceChat", W(std::to_string(buddyId)));
        EXPECT_TRUE(RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass()));
        if (!RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass())) return nullptr;
        auto* chat = static_cast<SGX_PresenceChat*>(applet);
        chat->PresenceChat_Start(buddyId, closeOnQuit, nullptr);
        return chat->Applet_IsBeingDeleted() ? nullptr : chat;
    }
    // Steps the applet's scene by the seconds.
    void Step(SGX_PresenceChat* chat, float seconds)
    {
        SGS_Scene* scene = chat->Applet_GetScene();
        const uint32_t beats = uint32_t(seconds * 30.0f + 0.5f);
        for (uint32_t i = 0; i < beats; ++i)
        {
            ++m_Beat;
            scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
            scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
        }
    }
    // Where an avatar is going: its target x and its heading once there.
    static float TargetX(SGS_User* avatar)
    {
        return avatar->Body_GetDynamics()->Body_GetPositionChannels(1).x;
    }
    static float Heading(SGS_User* avatar)
    {
        const MAT_Vector3& f = avatar->Body_GetCoordinateSystem(0).axes.row[1];
        return MAT_Vector2{f.x, f.y}.Vector2_GetHeading();
    }
    static std::string Key(const SGX_PresenceChat* chat) { return Narrow(chat->PresenceChat_GetChatKey()); }

    std::unique_ptr<prototest::PresenceTestServer> m_Server;
    SGS_SceneController* m_Scenes = nullptr;
    SGX_AppletController* m_Applets = nullptr;
    SGX_Tarvo* m_Root = nullptr;
    bool m_Locked = false;
    uint32_t m_Beat = 30;
};
