// The service applets in the whole client, headless in the test process: the background, tray,
// tooltip, snapshot and tutorial applets are made from the program's templates and started beside
// the root applet; a room made the main view by the root's active applet is the only main-view
// scene that draws, the background routes to it, the frames run, and the shutdown deletes them all.
// Beside it, on the program's own clock set by the test: the tray through the login and the
// presence test server, the main view switched and placed, input through the background and the
// snapshot menu, and the tutorial's first step after a placement.
#include "support/running_client.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_active_applet.h"
#include "applets/service/sgx_applet_placement.h"
#include "applets/service/sgx_back_ground.h"
#include "applets/service/sgx_snap_shot.h"
#include "applets/service/sgx_system_tray.h"
#include "applets/service/sgx_tool_tip.h"
#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet_controller.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_value.h"
#include "net/net_transport_client_ipw_txt.h"
#include "platform/os_input_message.h"
#include "platform/thread_test_util.h"
#include "port/desktop/desktop_tray.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_protocol_line.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_applets.h"
#include "support/narrow.h"
#include "support/presence_test_server.h"
#include "web/sgs_web_login.h"
#include "window/vis_app_window_winos.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/notifications/tutorial/sgs_tutorial_step.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts the events it is connected to.
class CapabilityCount : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(CapabilityCount, "CapabilityCount", RTTI_Node)

public:
    void On(const EVS_RecordT<>&) { ++m_Count; }
    void OnApplet(const EVS_RecordT<SGX_Applet*>& record) { m_Applets.push_back(record.Arg<0>()); }
    EVS_HandlerTemplate<CapabilityCount> m_Handler;
    int32_t m_Count = 0;
    std::vector<SGX_Applet*> m_Applets;
};

// Takes every message that reaches the scene, first of all routers.
class CapabilityInput : public SGS_SceneInput::InputRouter
{
public:
    CapabilityInput() : SGS_SceneInput::InputRouter(MOS_StringTemp(u"capabilityinput")) {}
    int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t*) override
    {
        m_Types.push_back(message->m_Type);
        return 1;
    }
    std::vector<int32_t> m_Types;
};

class ServiceAppletCapability : public RunningClientTest
{
protected:
    void SetUp() override
    {
        RunningClientTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(RunningClient_Enter());
    }
    void TearDown() override
    {
        RunningClient_Leave();
        RunningClientTest::TearDown();
    }
    template <class T> T* Made(const char16_t* className, const char16_t* name)
    {
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(className, name);
        EXPECT_TRUE(RTTI_IsKindOf(applet, T::GetStaticClass())) << Narrow(className);
        return RTTI_IsKindOf(applet, T::GetStaticClass()) ? static_cast<T*>(applet) : nullptr;
    }
    static bool Draws(SGX_Applet* applet)
    {
        SGS_Scene* scene = applet->Applet_GetScene();
        REN_Scene* render = scene ? scene->Scene_GetRenderScene() : nullptr;
        return render && (render->m_Flags & REN_Scene::FLAG_ENABLED);
    }

    // The icon's resource number in the desktop port's tray state (0: blank, -1: no icon).
    static int32_t IconNumber(VIS_AppWindow_WinOS* window)
    {
        const auto state = port::desktop::GetTrayIconState(window->AppWindow_GetWindow(), 0);
        if (!state) return -1;
        if (!state->icon) return 0;
        for (int32_t n = 103; n <= 110; ++n)
            if (port::desktop::LoadTrayIcon(n) == state->icon) return n;
        return -2;
    }
    static std::string Tip(VIS_AppWindow_WinOS* window)
    {
        const auto state = port::desktop::GetTrayIconState(window->AppWindow_GetWindow(), 0);
        return state ? Narrow(OS_ToString(state->tip)) : std::string("none");
    }
    static std::string TrayText(SGX_Applet* tray, const char16_t* child)
    {
        DAB_Node* root = tray->Node_GetRoot();
        DAB_Node* texts = root ? root->Node_GetChildByPath(u"scene.template.trayicon", 0) : nullptr;
        const auto* text = texts ? texts->FindNode<DAB_String>(child) : nullptr;
        return text ? Narrow(text->String_GetValue(0)) : std::string();
    }
    static int32_t Active(SGX_Applet* applet)
    {
        return (applet->Applet_GetScene()->Scene_GetFlags() & SGS_Scene::FLAG_ACTIVE) ? 1 : 0;
    }
    static MAT_Vector2 At(SGX_Applet* applet) { return applet->Applet_GetScene()->Scene_GetScreenPosition(); }
    static void WithNavigations(SGX_Applet* applet)
    {
        if (!applet->Applet_GetCameraNavigation(0)) applet->Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
        if (!applet->Applet_GetCameraNavigation(1)) applet->Applet_CreateCameraNavigation(1, 1, 0, 1, 0);
    }

    SGX_AppletController* m_Applets = nullptr;
};
} // namespace

TEST_F(ServiceAppletCapability, ServiceAppletsServeTheMainViewInTheRunningClient)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    m_Applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(m_Applets, nullptr);
    SGX_Tarvo* root = m_Applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);

    // The root applet's start made and started the background, tray and tooltip applets. The
    // background applet stands behind every scene and answers the scene layer's hook.
    auto* background = m_Applets->AppletController_GetTyped<SGX_BackGround>(u"0");
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->Applet_GetScene(), nullptr);
    SGS_SceneApplets* applets = SGS_SceneApplets::Role_Get();
    ASSERT_NE(applets, nullptr);
    EXPECT_EQ(applets->SceneApplets_GetBackgroundApplet(), static_cast<SGS_SceneBackgroundApplet*>(background));

    // The tray applet puts its connecting icon into the window's tray.
    SGX_SystemTray* tray = root->m_SystemTrayApplet.Get();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(m_Applets->AppletController_GetTyped<SGX_SystemTray>(u"0"), tray);
    auto* window = dynamic_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
    ASSERT_NE(window, nullptr);
    if (window->AppWindow_GetTrayIcon())
    {
        const auto icon = port::desktop::GetTrayIconState(window->AppWindow_GetWindow(), 0);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->icon, port::desktop::LoadTrayIcon(105));
        EXPECT_FALSE(icon->tip.empty());
    }

    SGX_ToolTip* tip = root->m_ToolTipApplet.Get();
    auto* snapshot = Made<SGX_SnapShot>(u"SGX_SnapShot", u"0");
    auto* tutorial = Made<SGX_Tutorial>(u"SGX_Tutorial", u"0");
    ASSERT_TRUE(tip && snapshot && tutorial);
    snapshot->SnapShot_Start();
    tutorial->Tutorial_Start();
    for (SGX_Applet* applet : std::vector<SGX_Applet*>{tip, snapshot, tutorial})
        EXPECT_NE(applet->Applet_GetScene(), nullptr) << Narrow(applet->Node_GetName());

    // Two rooms; the root's active applet makes the second the main view.
    SGX_Applet* first = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"1");
    SGX_Applet* second = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"2");
    ASSERT_TRUE(first && second);
    first->Applet_Start(nullptr);
    second->Applet_Start(nullptr);
    SGX_ActiveApplet* active = root->Tarvo_GetActiveApplet();
    active->ActiveApplet_Reset();
    active->ActiveApplet_ShowChatScene(1, 1, 1, nullptr);
    EXPECT_EQ(active->ActiveApplet_GetActiveApplet(), first);
    active->ActiveApplet_ShowChatScene(2, 1, 1, nullptr);
    EXPECT_EQ(active->ActiveApplet_GetActiveApplet(), second);
    EXPECT_TRUE(Draws(second));
    EXPECT_FALSE(Draws(first));
    EXPECT_NE(background->Applet_GetScene()->Scene_GetInput().SceneInput_FindRouter(u"SGX_BackGround"),
              nullptr);

    // The program runs on with all of them.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(RunningClient_Frame(), 0) << i;
    EXPECT_EQ(active->ActiveApplet_GetActiveApplet(), second);
    EXPECT_TRUE(Draws(second));
    EXPECT_EQ(SGX_BackGround::BackGround_GetInstance(), background);

    // The shutdown deletes them.
    RunningClient_Leave();
    EXPECT_EQ(SGX_BackGround::BackGround_GetInstance(), nullptr);
    EXPECT_EQ(SGX_ActiveApplet::GetStaticClass()->Class_GetInstanceCount(0), 0);
}

TEST_F(ServiceAppletCapability, TrayMainViewInputAndTutorialInTheRunningClient)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    m_Applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(m_Applets, nullptr);
    SGX_Tarvo* root = m_Applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    auto* window = dynamic_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->AppWindow_GetTrayIcon(), nullptr);
    // The program's clock from here on is the test's, a second past where the program's stood.
    const double started = OS_ApplicationTime.load()->Time_GetSeconds();
    auto clock = std::make_unique<ManualClock>();
    clock->SetSeconds(started + 1.0);
    // Frames no longer than a beat: the heart-beat skips no beat, so no periodic scene event is lost.
    const auto advance = [&](float seconds)
    {
        for (int32_t i = 0, n = int32_t(seconds / 0.02f + 0.5f); i < n; ++i)
        {
            clock->Advance(0.02);
            ASSERT_EQ(RunningClient_Frame(), 0);
        }
    };
    // Frames with the clock going on until the presence client got what it waits for.
    const auto until = [&](auto&& done)
    {
        return Until(
            [&]
            {
                clock->Advance(0.02);
                return done();
            });
    };

    // The test drives the tray, the main view and the tutorial itself: the root applet's session
    // steps aside, and a fresh tray applet takes the place of the one its start made.
    root->Tarvo_Reset();
    m_Applets->AppletController_AppletDelete(m_Applets->AppletController_GetApplet(u"SGX_SystemTray", u"0"));

    // ---- the tray: connecting, the login, the presence ----
    auto* tray = Made<SGX_SystemTray>(u"SGX_SystemTray", u"0");
    ASSERT_NE(tray, nullptr);
    tray->SystemTray_Start();
    const std::string connecting = TrayText(tray, u"connecting");
    const std::string login = TrayText(tray, u"login");
    ASSERT_FALSE(connecting.empty());
    ASSERT_FALSE(login.empty());
    ASSERT_NO_FATAL_FAILURE(advance(0.1f));
    EXPECT_EQ(IconNumber(window), 105);
    EXPECT_EQ(Tip(window), connecting);
    EXPECT_EQ(Narrow(window->AppWindow_GetTitle()), connecting);

    CapabilityCount completed;
    EVS_Connect(tray->LoginCompleted, tray, &completed, completed.m_Handler, &CapabilityCount::On);
    tray->SystemTray_InitiateLogin(OS_ToString(u""), 1, 0);
    SGS_WebLogin* webLogin = tray->SystemTray_GetWebLogin();
    ASSERT_NE(webLogin, nullptr);
    webLogin->WebLoginConnected.Event_Fire();
    webLogin->WebLoginCompleted.Event_Fire();
    ASSERT_NO_FATAL_FAILURE(advance(0.1f));
    EXPECT_EQ(completed.m_Count, 1);
    EXPECT_EQ(tray->SystemTray_GetWebLogin(), nullptr);
    EXPECT_EQ(IconNumber(window), 105);
    EXPECT_EQ(Tip(window), login);
    EXPECT_EQ(Narrow(window->AppWindow_GetTitle()), login);

    SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);
    prototest::PresenceTestServer server{std::string(ANW_GetDefaultMessageKey())};
    prototest::PresenceTestServer::Login own;
    own.id = "17";
    own.name = "me";
    own.dname = "Me";
    server.setLogin(own);
    presence->Presence_GetUser()->m_UserId = 17;
    presence->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
    const std::string port = std::to_string(server.port());
    presence->Marshaler_Connect(MOS_StringT<24, 1>(u"127.0.0.1"),
                                MOS_StringT<24, 1>(std::u16string(port.begin(), port.end()).c_str()), 0);
    ASSERT_TRUE(until([&] { return presence->Marshaler_IsConnected() != 0; })) << LogText();
    presence->SendMessageString(MOS_StringT<24, 1>(u"authsa logintoken machine key \"{}\""), 1);
    ASSERT_TRUE(until([&] { return presence->Marshaler_IsLoggedIn() != 0; })) << LogText();
    ASSERT_TRUE(server.send("stat id=17 stat=2 name=me"));
    EXPECT_TRUE(until([&] { return IconNumber(window) == 106; })) << IconNumber(window);

    // ---- the main view: own avatar, private chat, room ----
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    ASSERT_NE(renderer, nullptr);
    const REN_Renderer::RENDER_QUALITY quality = renderer->Renderer_GetShadowQuality();
    renderer->Renderer_SetShadowQuality(REN_Renderer::RQ_MEDIUM);
    auto* background = Made<SGX_BackGround>(u"SGX_BackGround", u"0");
    auto* snapshot = Made<SGX_SnapShot>(u"SGX_SnapShot", u"0");
    auto* tutorial = Made<SGX_Tutorial>(u"SGX_Tutorial", u"0");
    ASSERT_TRUE(background && snapshot && tutorial);
    background->BackGround_Start();
    snapshot->SnapShot_Start();

    // The tutorial with one step for rooms, started while no applet is placed; the program's hub.
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    ASSERT_NE(hub, nullptr);
    DAB_Node* folder = tutorial->Node_GetRoot()->Node_FindNode(MOS_StringTemp(u"scene.tutorial"));
    ASSERT_NE(folder, nullptr);
    const auto child = [](DAB_Node* parent, DAB_Node* node, const char16_t* name)
    {
        node->Node_SetName(name);
        parent->Node_ChildAttach(node);
        return node;
    };
    // The program's own step list makes way for the test's.
    if (DAB_Node* own = folder->Node_FindNode(MOS_StringTemp(u"steplist")))
    {
        struct Tree
        {
            static void Delete(DAB_Node* node)
            {
                while (node->Node_GetNumOfChildren() > 0)
                {
                    DAB_Node* first = node->Node_GetChildAt(0);
                    node->Node_ChildDetach(first);
                    Delete(first);
                }
                delete node;
            }
        };
        folder->Node_ChildDetach(own);
        Tree::Delete(own);
    }
    auto* list = static_cast<SGS_TutorialStepList*>(child(folder, new SGS_TutorialStepList(), u"steplist"));
    DAB_Node* steps = child(list, new DAB_Node(), u"steps");
    auto* done = static_cast<DAB_S32*>(
        child(child(steps, new SGS_TutorialStep(), u"drag_view"), new DAB_S32(), u":completed"));
    done->Value_SetCount(1);
    auto* order =
        static_cast<DAB_String*>(child(child(list, new DAB_Node(), u"scene"), new DAB_String(), u"order"));
    order->Value_SetCount(1);
    order->String_SetValue(MOS_StringTemp(u"drag_view,1,-,-1,-1,0"), 0);
    tutorial->Tutorial_Start();
    SGS_TutorialHandler* handler = tutorial->Tutorial_GetHandler();
    ASSERT_NE(handler, nullptr);
    const auto stepName = [&]
    {
        const SGS_TutorialStep* running = handler->TutorialHandler_GetStep();
        return running ? Narrow(running->Node_GetName()) : std::string();
    };

    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"1");
    SGX_Applet* chat = m_Applets->AppletController_AppletCreate(u"SGX_PresenceChat", u"5");
    ASSERT_TRUE(room && chat);
    room->Applet_Start(nullptr);
    chat->SGX_Applet::Applet_Start(nullptr);
    // The own avatar has no template yet: made by the program's factory under the controller's list.
    auto* factory = static_cast<DAB_Factory*>(APP_GetServices().sceneGraph->SceneGraph_GetFactory());
    DAB_Node* made = factory->Node_Create(u"SGX_User", u"user-0", 0);
    ASSERT_TRUE(RTTI_IsKindOf(made, SGX_User::GetStaticClass()));
    auto* user = static_cast<SGX_User*>(made);
    root->Node_GetParent()->Node_ChildAttach(user);
    user->SGX_Applet::Applet_Start(nullptr);
    for (SGX_Applet* applet : {room, chat, static_cast<SGX_Applet*>(user)})
    {
        WithNavigations(applet);
        ASSERT_NE(applet->Applet_GetScene(), nullptr);
    }
    SGS_Visual* roomShadow = room->Applet_GetShadowPlane();

    SGS_Scene* rootScene = root->Applet_GetScene();
    ASSERT_NE(rootScene, nullptr);
    SGS_Member* menuMember =
        rootScene->Scene_CreateMember(u"SGS_Tarvo", u"0", rootScene->Scene_GetMemberNode());
    ASSERT_TRUE(RTTI_IsKindOf(menuMember, SGS_Tarvo::GetStaticClass()));
    SGX_AppletPlacement placement;
    placement.AppletPlacement_SetMainMenu(static_cast<SGS_Tarvo*>(menuMember), m_Applets);

    SGX_ActiveApplet* active = root->Tarvo_GetActiveApplet();
    active->ActiveApplet_Reset();
    CapabilityCount changes;
    EVS_Connect(active->AppletChanged, active, &changes, changes.m_Handler, &CapabilityCount::OnApplet);
    // Each switch as the root applet makes it: the request, then the placement of the new main view.
    const auto show = [&](SGX_Applet* expected, auto&& request)
    {
        request();
        SGX_Applet* shown = active->ActiveApplet_GetActiveApplet();
        EXPECT_EQ(shown, expected);
        placement.AppletPlacement_SetApplet(shown);
        for (SGX_Applet* applet : {room, chat, static_cast<SGX_Applet*>(user)})
            EXPECT_EQ(Active(applet), applet == expected ? 1 : 0) << Narrow(applet->Node_GetName());
    };
    show(user, [&] { active->ActiveApplet_ShowUser(0, -1, 1, 1, nullptr); });
    EXPECT_NE(user->Applet_GetShadowPlane(), nullptr);
    user->Applet_GetScene()->Scene_SetScreenPosition(MAT_Vector2{0.25f, 0.5f}, 1);
    show(chat, [&] { active->ActiveApplet_ShowPresenceChat(5, 1, 1, nullptr); });
    EXPECT_NE(chat->Applet_GetShadowPlane(), nullptr);
    EXPECT_NEAR(At(chat).x, 0.25f, 1e-4f);
    EXPECT_NEAR(At(chat).y, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(tutorial->Tutorial_GetNextStepTime() - tutorial->Applet_GetScene()->Scene_GetTime(),
                    2.0f);

    // The room placed: the tutorial's first due step two seconds of scene time later.
    show(room, [&] { active->ActiveApplet_ShowChatScene(1, 1, 1, nullptr); });
    EXPECT_EQ(room->Applet_GetShadowPlane(), roomShadow);
    EXPECT_EQ(changes.m_Applets, (std::vector<SGX_Applet*>{user, chat, room}));
    SGS_Scene* tutorialScene = tutorial->Applet_GetScene();
    const float placedAt = tutorialScene->Scene_GetTime();
    EXPECT_NEAR(tutorial->Tutorial_GetNextStepTime(), placedAt + 2.0f, 1e-3f);
    ASSERT_NO_FATAL_FAILURE(advance(1.7f));
    EXPECT_LT(tutorialScene->Scene_GetTime(), placedAt + 2.0f);
    EXPECT_EQ(stepName(), "");
    ASSERT_NO_FATAL_FAILURE(advance(0.6f));
    EXPECT_GE(tutorialScene->Scene_GetTime(), placedAt + 2.0f);
    EXPECT_EQ(stepName(), "drag_view");

    // ---- input over the background and the snapshot menu reaches the room ----
    CapabilityInput reached;
    room->Applet_GetScene()->Scene_GetInput().SceneInput_AddRouter(&reached, 0xffffffffu);
    snapshot->SnapShot_SetApplet(room);
    OS_InputMessage wheel, key;
    wheel.m_Type = OS_InputMessage::MT_MOUSEWHEEL;
    key.m_Type = OS_InputMessage::MT_KEYDOWN;
    for (SGX_Applet* over : {static_cast<SGX_Applet*>(background), static_cast<SGX_Applet*>(snapshot)})
    {
        SCOPED_TRACE(Narrow(over->Node_GetName()));
        reached.m_Types.clear();
        ASSERT_NE(over->Applet_GetScene(), nullptr);
        over->Applet_GetScene()->Scene_GetInput().SceneInput_Enqueue(&wheel, nullptr);
        over->Applet_GetScene()->Scene_GetInput().SceneInput_Enqueue(&key, nullptr);
        EXPECT_EQ(reached.m_Types, (std::vector<int32_t>{OS_InputMessage::MT_MOUSEWHEEL}));
    }

    // Back to the program's own clock and state before it shuts down.
    changes.m_Handler.Handler_DisconnectAll();
    completed.m_Handler.Handler_DisconnectAll();
    placement.AppletPlacement_Release(nullptr);
    placement.AppletPlacement_SetMainMenu(nullptr, nullptr);
    snapshot->SnapShot_SetApplet(nullptr);
    renderer->Renderer_SetShadowQuality(quality);
    presence->Marshaler_Disconnect(1);
    folder->Node_ChildDetach(list);
    const std::function<void(DAB_Node*)> deleteTree = [&](DAB_Node* node)
    {
        while (node->Node_GetNumOfChildren() > 0)
        {
            DAB_Node* first = node->Node_GetChildAt(0);
            node->Node_ChildDetach(first);
            deleteTree(first);
        }
        delete node;
    };
    deleteTree(list);
    clock.reset();
    RunningClient_Leave();
}
