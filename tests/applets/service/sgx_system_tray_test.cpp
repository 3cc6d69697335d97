// The tray applet over the program's templates with the real applet and scene controllers, the
// application window's tray icon on the desktop port's stand-in, the real window title post and the
// presence client on the presence test server: the icon, tip, title and blinking through the
// connection and presence states, the web login's results, the minimized balloon and the clicks.
#include "applets/presence_chat_world.h"

#include "applets/service/sgs_tray_icon.h"
#include "applets/service/sgx_system_tray.h"
#include "base/mos_terminate.h"
#include "data/dab_value.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_tray.h"
#include "web/sgs_web_login.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_tray_icon.h"
#include "window/vis_viewport.h"
#include "support/applet_roles_stand_ins.h"
#include "support/scene_host_stand_ins.h"

#include <thread>

namespace
{
namespace tdesk = port::desktop;

// The application controller's window-state events, with their sender.
class TrayWindowEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TrayWindowEvents, "TrayWindowEvents", RTTI_Node)

public:
    EVS_EventT<> Minimized;
    EVS_EventT<> Maximized;
    EVS_EventT<> Activated;
};

// What the tray applet and the global events report, with the thread it happened on.
class TrayReports : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TrayReports, "TrayReports", RTTI_Node)

public:
    void OnCompleted(const EVS_RecordT<>&) { Add("completed"); }
    void OnError(const EVS_RecordT<MOS_StringT<24, 1>>& r) { Add("error '" + Narrow(r.Arg<0>()) + "'"); }
    void OnShutDown(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& r)
    {
        Add("shutdown '" + Narrow(r.Arg<0>()) + "' " + std::to_string(r.Arg<1>()));
    }
    void Add(const std::string& what)
    {
        m_Trace.push_back(what);
        m_Threads.push_back(std::this_thread::get_id());
    }
    EVS_HandlerTemplate<TrayReports> m_Handlers[3];
    std::vector<std::string> m_Trace;
    std::vector<std::thread::id> m_Threads;
};

class SystemTrayWorld : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        m_Viewports = new VIS_ViewportManager_WinOS(0);
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        if (!OS_GetInstance()) m_Os = new OS_Windows();
        tdesk::DiscardMessages();
        m_Window = new VIS_AppWindow_WinOS();
        ASSERT_NE(m_Window->AppWindow_GetTrayIcon(), nullptr);
        SGS_SceneServices& scenes = SGS_GetSceneServices();
        TST_GetSceneHost().options = [this] { return m_Options; };
        scenes.applicationController = &m_WindowEvents;
        scenes.applicationMinimized = &m_WindowEvents.Minimized;
        TST_GetSceneHost().setMinimized = [this](int32_t state) { m_Restores.push_back(state); };
        TST_AppletHost& host = TST_GetAppletHost();
        host.windowState = [this] { return m_WindowState; };
        host.sender = &m_WindowEvents;
        host.events.applicationMaximized = &m_WindowEvents.Maximized;
        host.events.applicationActivated = &m_WindowEvents.Activated;
    }
    void TearDown() override
    {
        for (auto& h : m_Reports.m_Handlers) h.Handler_DisconnectAll();
        PresenceChatWorld::TearDown();
        TST_ClearAppletStandIns();
        OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
        delete m_Window;
        delete m_Os;
        tdesk::DiscardMessages();
        delete m_Viewports;
    }
    // The tray applet made from its template, started, with its reports recorded.
    SGX_SystemTray* StartTray(bool dropIcon = false)
    {
        // A fresh applet in place of the one the root applet's start made.
        m_Applets->AppletController_AppletDelete(m_Applets->AppletController_GetApplet(u"SGX_SystemTray", u"0"));
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(u"SGX_SystemTray", u"0");
        EXPECT_TRUE(RTTI_IsKindOf(applet, SGX_SystemTray::GetStaticClass()));
        if (!RTTI_IsKindOf(applet, SGX_SystemTray::GetStaticClass())) return nullptr;
        auto* tray = static_cast<SGX_SystemTray*>(applet);
        if (dropIcon) DropWindowTrayIcon();
        tray->SystemTray_Start();
        EVS_Connect(tray->LoginCompleted, tray, &m_Reports, m_Reports.m_Handlers[0],
                    &TrayReports::OnCompleted);
        EVS_Connect(tray->LoginError, tray, &m_Reports, m_Reports.m_Handlers[1], &TrayReports::OnError);
        OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
        EVS_Connect(events->RequestShutDown, events, &m_Reports, m_Reports.m_Handlers[2],
                    &TrayReports::OnShutDown);
        return tray;
    }
    // A window that has no tray icon, as a platform without one gives.
    void DropWindowTrayIcon()
    {
        // The window follows its icon by reference.
        delete m_Window->AppWindow_GetTrayIcon();
        ASSERT_EQ(m_Window->AppWindow_GetTrayIcon(), nullptr);
    }
    // The icon's resource number as the stand-in shows it (0: blank); -1 without an icon.
    int32_t IconNumber() const
    {
        const auto state = tdesk::GetTrayIconState(m_Window->AppWindow_GetWindow(), 0);
        if (!state) return -1;
        if (!state->icon) return 0;
        for (int32_t n : {103, 104, 105, 106, 108, 110})
            if (tdesk::LoadTrayIcon(n) == state->icon) return n;
        return -2;
    }
    std::string Tip() const
    {
        const auto state = tdesk::GetTrayIconState(m_Window->AppWindow_GetWindow(), 0);
        return state ? Narrow(OS_ToString(state->tip)) : std::string("none");
    }
    // The window title after the posted commands ran.
    std::string Title()
    {
        OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
        return Narrow(m_Window->AppWindow_GetTitle());
    }
    // A third of a second of the tray's scene: one blink beat.
    void Beat(SGX_SystemTray* tray)
    {
        SGS_Scene* scene = tray->Applet_GetScene();
        for (int i = 0; i < 10; ++i)
        {
            ++m_TrayBeat;
            scene->Scene_Step(0, m_TrayBeat, 30, float(m_TrayBeat) / 30.0f);
            scene->Scene_Step(1, m_TrayBeat, 30, float(m_TrayBeat) / 30.0f);
        }
    }
    // The window messages that the desktop port queued, dispatched.
    static void RunningFrameMessages()
    {
        tdesk::Message message;
        while (tdesk::PeekMessage(message))
        {
            tdesk::TranslateMessage(message);
            tdesk::DispatchMessage(message);
        }
    }
    void SetPresence(int32_t status)
    {
        m_Presence->Presence_GetUser()->m_PresenceState = status;
        m_Presence->UserPresenceChanged.Event_Fire();
    }
    std::string Text(const char16_t* child, int32_t row = 0) const
    {
        DAB_Node* trayTemplate =
            DataBase()->DataBase_GetRoot()->Node_GetChildByPath(u"scene.template.trayicon", 0);
        const auto* text = trayTemplate ? trayTemplate->FindNode<DAB_String>(child) : nullptr;
        return text ? Narrow(text->String_GetValue(row)) : std::string();
    }

    VIS_ViewportManager* m_Viewports = nullptr;
    OS_Windows* m_Os = nullptr;
    VIS_AppWindow_WinOS* m_Window = nullptr;
    TrayWindowEvents m_WindowEvents;
    TrayReports m_Reports;
    int32_t m_WindowState = 1;
    std::vector<int32_t> m_Restores;
    uint32_t m_TrayBeat = 0;
};
} // namespace

TEST_F(SystemTrayWorld, IconTipTitleAndBlinkingFollowTheConnectionAndPresence)
{
    const std::string connecting = Text(u"connecting");
    const std::string login = Text(u"login");
    ASSERT_FALSE(connecting.empty());
    ASSERT_FALSE(login.empty());
    SGX_SystemTray* tray = StartTray();
    ASSERT_NE(tray, nullptr);
    SGS_TrayIcon* icon = tray->SystemTray_GetTrayIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(tray->Applet_GetDeleteOrder(), 1);
    EXPECT_EQ(tray->Applet_IsTopmost(), 1);
    EXPECT_EQ(tray->Applet_GetType(), 14);

    // Start: connecting, not blinking.
    EXPECT_EQ(IconNumber(), 105);
    EXPECT_EQ(Tip(), connecting);
    EXPECT_EQ(Title(), connecting);
    Beat(tray);
    EXPECT_EQ(IconNumber(), 105);

    // The login starts the web login "0" and the blinking: from phase 1 the icon goes blank, back,
    // blank, back, the tip staying.
    m_Presence->Marshaler_Disconnect(1);
    tray->SystemTray_InitiateLogin(OS_ToString(u"tok"), 1, 0);
    SGS_WebLogin* webLogin = tray->SystemTray_GetWebLogin();
    ASSERT_NE(webLogin, nullptr);
    EXPECT_EQ(tray->Applet_GetScene()->FindMember<SGS_WebLogin>(u"0"), webLogin);
    EXPECT_NE(webLogin->WebLogin_GetUpdate(), nullptr); // the restart asks for the version check
    std::vector<int32_t> blinks;
    for (int i = 0; i < 4; ++i)
    {
        Beat(tray);
        blinks.push_back(IconNumber());
    }
    EXPECT_EQ(blinks, (std::vector<int32_t>{0, 105, 0, 105}));
    EXPECT_EQ(Tip(), connecting);

    // The login page is shown: its text as tip and title, no blinking.
    webLogin->WebLoginConnected.Event_Fire();
    EXPECT_EQ(IconNumber(), 105);
    EXPECT_EQ(Tip(), login);
    EXPECT_EQ(Title(), login);
    Beat(tray);
    EXPECT_EQ(IconNumber(), 105);

    // Presence statuses: icon and tip, the title untouched; the window-state handlers once.
    struct Row
    {
        int32_t status;
        int32_t icon;
        const char16_t* child;
    };
    const Row rows[] = {{0, 104, u"invisible"},
                        {1, 103, u"visible"},
                        {2, 106, u"away"},
                        {3, 108, u"occupied"},
                        {7, 108, u"occupied"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.status);
        SetPresence(row.status);
        EXPECT_EQ(IconNumber(), row.icon);
        EXPECT_EQ(Tip(), Text(row.child));
        EXPECT_EQ(Title(), login);
        EXPECT_EQ(icon->TrayIcon_GetBusy(), 0);
    }
    EXPECT_EQ(icon->TrayIcon_GetHandlerEventCount(SGS_TrayIcon::TH_MINIMIZED), 1);
    EXPECT_EQ(icon->TrayIcon_GetHandlerEventCount(SGS_TrayIcon::TH_MAXIMIZED), 1);
    EXPECT_EQ(icon->TrayIcon_GetHandlerEventCount(SGS_TrayIcon::TH_ACTIVATED), 1);

    SetPresence(3);
    // A chat message while shown changes nothing; while minimized it shows 110 and blinks until
    // the window is restored.
    m_Presence->ChatMessageReceived.Event_Fire(5);
    EXPECT_EQ(IconNumber(), 108);
    EXPECT_EQ(icon->TrayIcon_GetBusy(), 0);
    m_WindowState = 0;
    m_Presence->ChatMessageReceived.Event_Fire(5);
    EXPECT_EQ(IconNumber(), 110);
    EXPECT_EQ(Tip(), Text(u"message"));
    Beat(tray);
    EXPECT_EQ(IconNumber(), 0);
    Beat(tray);
    EXPECT_EQ(IconNumber(), 110);
    m_WindowState = 1;
    m_WindowEvents.Maximized.Event_Fire();
    EXPECT_EQ(IconNumber(), 108);
    EXPECT_EQ(icon->TrayIcon_GetBusy(), 0);
    m_WindowState = 0;
    m_Presence->ChatMessageReceived.Event_Fire(5);
    m_WindowEvents.Activated.Event_Fire();
    EXPECT_EQ(IconNumber(), 108);

    // A closed connection: the window-state handlers go; the tip and the title tell of the loss and
    // the icon blinks as while connecting.
    const std::string lost = Text(u"connectionlost");
    ASSERT_FALSE(lost.empty());
    m_Presence->ConnectionClosed.Event_Fire();
    EXPECT_EQ(icon->TrayIcon_GetHandlerEventCount(SGS_TrayIcon::TH_MINIMIZED), 0);
    EXPECT_EQ(icon->TrayIcon_GetHandlerEventCount(SGS_TrayIcon::TH_MAXIMIZED), 0);
    EXPECT_EQ(icon->TrayIcon_GetHandlerEventCount(SGS_TrayIcon::TH_ACTIVATED), 0);
    EXPECT_EQ(IconNumber(), 105);
    EXPECT_EQ(Tip(), lost);
    EXPECT_EQ(Title(), lost);
    EXPECT_EQ(icon->TrayIcon_GetBusy(), 1);
    m_WindowEvents.Maximized.Event_Fire(); // no longer restores the presence icon
    EXPECT_EQ(icon->TrayIcon_GetBusy(), 1);
}

TEST_F(SystemTrayWorld, PresenceStatusFromTheServerTurnsTheIcon)
{
    SGX_SystemTray* tray = StartTray();
    ASSERT_NE(tray, nullptr);
    Server({"stat id=17 stat=2 name=me"});
    EXPECT_TRUE(Until([&] { return IconNumber() == 106; }));
    EXPECT_EQ(Tip(), Text(u"away"));
}

TEST_F(SystemTrayWorld, WithoutTrayIconOnlyTheTitleIsSet)
{
    SGX_SystemTray* tray = StartTray(true);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(Title(), Text(u"connecting"));
    m_Presence->Marshaler_Disconnect(1);
    tray->SystemTray_InitiateLogin(OS_ToString(u""), 1, 0);
    ASSERT_NE(tray->SystemTray_GetWebLogin(), nullptr);
    tray->SystemTray_GetWebLogin()->WebLoginConnected.Event_Fire();
    EXPECT_EQ(Title(), Text(u"login"));
    SGS_TrayIcon* icon = tray->SystemTray_GetTrayIcon();
    SetPresence(2);
    EXPECT_EQ(icon->TrayIcon_GetIconId(), 105);
    EXPECT_EQ(icon->TrayIcon_GetHandlerEventCount(SGS_TrayIcon::TH_MINIMIZED), 0);
    EXPECT_EQ(icon->TrayIcon_GetHandlerEventCount(SGS_TrayIcon::TH_BUTTON_DOWN), 0);
    m_WindowState = 0;
    m_Presence->ChatMessageReceived.Event_Fire(5);
    EXPECT_EQ(icon->TrayIcon_GetIconId(), 105);
    EXPECT_EQ(Title(), Text(u"login"));
}

TEST_F(SystemTrayWorld, WebLoginResults)
{
    SGX_SystemTray* tray = StartTray();
    ASSERT_NE(tray, nullptr);
    m_Presence->Marshaler_Disconnect(1);
    struct Row
    {
        const char* name;
        void (*fire)(SGS_WebLogin*);
        std::string report;
    };
    const Row rows[] = {
        {"completed", [](SGS_WebLogin* l) { l->WebLoginCompleted.Event_Fire(); }, "completed"},
        {"canceled", [](SGS_WebLogin* l) { l->WebLoginCanceled.Event_Fire(); }, "shutdown '' 0"},
        {"error", [](SGS_WebLogin* l) { l->WebLoginError.Event_Fire(); }, "error ''"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Reports.m_Trace.clear();
        tray->SystemTray_InitiateLogin(OS_ToString(u""), 1, 0);
        SGS_WebLogin* login = tray->SystemTray_GetWebLogin();
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(tray->SystemTray_GetTrayIcon()->TrayIcon_GetBusy(), 1);
        row.fire(login);
        EXPECT_EQ(m_Reports.m_Trace, (std::vector<std::string>{row.report}));
        EXPECT_EQ(tray->SystemTray_GetWebLogin(), nullptr);
        EXPECT_EQ(tray->SystemTray_GetTrayIcon()->TrayIcon_GetBusy(), row.report == "completed" ? 1 : 0);
        Frame(); // the deleted member goes
        EXPECT_EQ(tray->Applet_GetScene()->FindMember<SGS_WebLogin>(u"0"), nullptr);
    }

    // A member still there is started again, not made anew.
    tray->SystemTray_InitiateLogin(OS_ToString(u""), 1, 0);
    SGS_WebLogin* first = tray->SystemTray_GetWebLogin();
    tray->SystemTray_InitiateLogin(OS_ToString(u""), 1, 1);
    EXPECT_EQ(tray->SystemTray_GetWebLogin(), first);
    // A token without restart or logout goes to the presence login, not the version check.
    Frame();
    SGS_WebLogin* login = tray->SystemTray_GetWebLogin();
    login->WebLoginError.Event_Fire();
    Frame();
    tray->SystemTray_InitiateLogin(OS_ToString(u"tok"), 0, 0);
    ASSERT_NE(tray->SystemTray_GetWebLogin(), nullptr);
    EXPECT_EQ(tray->SystemTray_GetWebLogin()->WebLogin_GetUpdate(), nullptr);
}

TEST_F(SystemTrayWorld, MinimizedBalloonAndClicks)
{
    SGX_SystemTray* tray = StartTray();
    ASSERT_NE(tray, nullptr);
    SetPresence(1); // connects the window-state handlers
    auto* option = m_Options->FindNode<DAB_S32>(u"showminimizedballoon");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->S32_GetValue(0), 1);

    std::string text = Text(u"minimized", 1);
    const size_t pair = text.find("\\n");
    ASSERT_NE(pair, std::string::npos);
    text.replace(pair, 2, "\n");
    m_WindowEvents.Minimized.Event_Fire();
    auto state = tdesk::GetTrayIconState(m_Window->AppWindow_GetWindow(), 0);
    ASSERT_TRUE(state);
    EXPECT_EQ(Narrow(OS_ToString(state->balloonTitle)), Text(u"minimized"));
    EXPECT_EQ(Narrow(OS_ToString(state->balloonText)), text);
    EXPECT_EQ(state->balloonTimeout, 10000u);

    // A click on the balloon turns it off for good.
    EXPECT_TRUE(tdesk::DeliverTrayCallback(m_Window->AppWindow_GetWindow(), 0, 0x405));
    RunningFrameMessages();
    EXPECT_EQ(option->S32_GetValue(0), 0);
    m_WindowEvents.Minimized.Event_Fire();
    state = tdesk::GetTrayIconState(m_Window->AppWindow_GetWindow(), 0);
    EXPECT_TRUE(state->balloonText.empty());

    // Left click while minimized restores; right click, and left click while shown, do nothing.
    struct Click
    {
        int32_t windowState;
        std::intptr_t notification;
        std::vector<int32_t> restores;
    };
    const Click clicks[] = {
        {0, tdesk::kWmRButtonDown, {}}, {1, tdesk::kWmLButtonDown, {}}, {0, tdesk::kWmLButtonDown, {1}}};
    for (const Click& click : clicks)
    {
        SCOPED_TRACE(click.notification);
        m_Restores.clear();
        m_WindowState = click.windowState;
        EXPECT_TRUE(tdesk::DeliverTrayCallback(m_Window->AppWindow_GetWindow(), 0, click.notification));
        RunningFrameMessages();
        EXPECT_EQ(m_Restores, click.restores);
    }
}

TEST_F(SystemTrayWorld, LoginCompletedOnAnotherThreadRunsOnTheMainThreadInOrder)
{
    SGX_SystemTray* tray = StartTray();
    ASSERT_NE(tray, nullptr);
    m_Presence->Marshaler_Disconnect(1);
    tray->SystemTray_InitiateLogin(OS_ToString(u""), 1, 0);
    SGS_WebLogin* login = tray->SystemTray_GetWebLogin();
    ASSERT_NE(login, nullptr);
    std::thread other(
        [login]
        {
            login->WebLoginConnected.Event_Fire();
            login->WebLoginCompleted.Event_Fire();
        });
    other.join();
    // Nothing yet: the work waits for the main thread's next frame.
    EXPECT_TRUE(m_Reports.m_Trace.empty());
    EXPECT_EQ(tray->SystemTray_GetWebLogin(), login);
    EXPECT_EQ(IconNumber(), 105);
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
    EXPECT_EQ(m_Reports.m_Trace, (std::vector<std::string>{"completed"}));
    ASSERT_EQ(m_Reports.m_Threads.size(), 1u);
    EXPECT_EQ(m_Reports.m_Threads[0], std::this_thread::get_id());
    EXPECT_EQ(Tip(), Text(u"login")); // connected ran first
    EXPECT_EQ(tray->SystemTray_GetWebLogin(), nullptr);
}

TEST_F(SystemTrayWorld, HostileTextsReachTheTrayWithoutCrash)
{
    DAB_Node* trayTemplate =
        DataBase()->DataBase_GetRoot()->Node_GetChildByPath(u"scene.template.trayicon", 0);
    ASSERT_NE(trayTemplate, nullptr);
    auto* connecting = trayTemplate->FindNode<DAB_String>(u"connecting");
    auto* minimized = trayTemplate->FindNode<DAB_String>(u"minimized");
    ASSERT_NE(connecting, nullptr);
    ASSERT_NE(minimized, nullptr);
    connecting->String_SetValue(OS_ToString(std::u16string(100000, u'c')), 0);
    std::u16string pairs;
    for (int i = 0; i < 10000; ++i) pairs += u"\\n";
    minimized->String_SetValue(OS_ToString(pairs), 1);
    SGX_SystemTray* tray = StartTray();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(Tip(), std::string(127, 'c'));
    SetPresence(1);
    m_WindowEvents.Minimized.Event_Fire();
    const auto state = tdesk::GetTrayIconState(m_Window->AppWindow_GetWindow(), 0);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->balloonText, std::u16string(254, u'\n'));
}

// A tray applet that was never started has no tray-icon member. Without the world's threads: the
// stop ends the process, whose exit must not race a thread still running.
TEST(SystemTrayDeath, LoginWithoutTrayIconMemberIsAFatalStop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SGX_SystemTray tray;
            MOS_Terminate_SetHooks(MOS_TerminateHooks{});
            MOS_CheckFlag = 1;
            tray.SystemTray_InitiateLogin(OS_ToString(u""), 1, 0);
        },
        ::testing::ExitedWithCode(4), "SGX_SystemTray::SystemTray_InitiateLogin\\(\\) - node not found");
}
