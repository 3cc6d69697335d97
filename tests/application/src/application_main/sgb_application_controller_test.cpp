#include "app_test_support.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/sgx_animation_interface.h"
#include "applets/sgx_applet_controller.h"
#include "application/src/application_main/app_config.h"
#include "application/src/application_main/app_locale.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_tarvo.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_factory.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "application/src/application_main/sgb_sound.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_events.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "net/net_url.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_presence_view.h"
#include "scene/sgs_room_panels.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_web_application.h"
#include "support/scene_host_stand_ins.h"
#include "support/test_paths.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/spa_arc_interface.h"
#include "web/spa_web_interface.h"
#include "window/vis_app_window.h"
#include "window/vis_tray_icon.h"

namespace
{
using Text = SGB_ApplicationController::Text;

// A tray icon and a main window that record what the controller asks of them.
class ControllerTestTray : public VIS_TrayIcon
{
public:
    int TrayIcon_ShowBalloon(const Text& title, const Text& text, int32_t timeout, int defer) override
    {
        m_Calls->push_back("balloon " + AppNarrow(title) + "|" + AppNarrow(text) + "|" + std::to_string(timeout) + "|" +
                           std::to_string(defer));
        return 1;
    }
    std::vector<std::string>* m_Calls = nullptr;
};

class ControllerTestWindow : public VIS_AppWindow
{
public:
    explicit ControllerTestWindow(std::vector<std::string>* calls) : m_Calls(calls)
    {
        m_Tray.m_Calls = calls;
        m_TrayIcon.Reference_Set(&m_Tray);
    }
    ~ControllerTestWindow() override { m_TrayIcon.Reference_Set(nullptr); }
    void AppWindow_SetMinimized(int minimized) override { m_Calls->push_back("window minimized " + std::to_string(minimized)); }
    void AppWindow_Hide(int track) override { m_Calls->push_back("window hide " + std::to_string(track)); }

    std::vector<std::string>* m_Calls;
    ControllerTestTray m_Tray;
};

// Records the controller's own events, the configuration saves and the sounds asked for.
class ControllerListener : public RTTI_Node
{
public:
    ControllerListener(SGB_ApplicationController& c, APP_Tarvo& app, std::vector<std::string>* calls) : m_Calls(calls)
    {
        EVS_Connect(c.ApplicationMinimized, &c, this, m_H[0], &ControllerListener::OnMinimized);
        EVS_Connect(c.ApplicationMaximized, &c, this, m_H[1], &ControllerListener::OnMaximized);
        EVS_Connect(c.ApplicationActivated, &c, this, m_H[2], &ControllerListener::OnActivated);
        EVS_Connect(app.ConfigFileGetsSaved, &app, this, m_H[3], &ControllerListener::OnSaved);
        OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
        EVS_Connect(events->RequestSound, events, this, m_H[4], &ControllerListener::OnSound);
    }
    void OnMinimized(const EVS_RecordT<>&) { m_Calls->push_back("Minimized"); }
    void OnMaximized(const EVS_RecordT<>&) { m_Calls->push_back("Maximized"); }
    void OnActivated(const EVS_RecordT<>&) { m_Calls->push_back("Activated"); }
    void OnSaved(const EVS_RecordT<>&) { m_Calls->push_back("save"); }
    void OnSound(const EVS_RecordT<Text>& r) { m_Calls->push_back("sound " + AppNarrow(r.Arg<0>())); }

    std::vector<std::string>* m_Calls;
    EVS_HandlerTemplate<ControllerListener> m_H[5];
};

// extraBase: further records of "base", numbered from 5.
std::string ControllerDataBase(bool withApplets = true, bool withPresence = false, const std::string& extraBase = "")
{
    const std::string controller = AppRecord(
        1, "SGB_ApplicationController", "applicationcontroller", "",
        AppRecord(0, "DAB_Node", "countrynames", "", AppRecord(0, "DAB_String", "de", "d0 = \"Germany\"\n")) +
            AppRecord(1, "DAB_String", "closedappwindow", "d0 = \"Bye\"\nd1 = \"Line one\\nLine two\"\n") +
            AppRecord(2, "DAB_String", "titleonly", "d0 = \"Only a title\"\n"));
    const std::string base = AppRecord(0, "DAB_String", "version", "d0 = \"1\"\n") + controller +
                             AppRecord(2, "SGB_NamedPipe", "namedpipe") + AppRecord(3, "SGB_Sound", "sound") +
                             // Of another class than the controller expects.
                             AppRecord(4, "DAB_Node", "webrequester") + extraBase;
    const std::string options =
        AppRecord(0, "SGD_Options", "options", "",
                  AppRecord(0, "DAB_S32", "forceshutdown", "d0 = \"0\"\n") +
                      AppRecord(1, "DAB_S32", "minimized", "d0 = \"0\"\n") +
                      AppRecord(2, "DAB_S32", "newuser", "d0 = \"1\"\n"));
    const std::string asset = AppRecord(0, "SGA_AssetController", "assetcontroller", "",
                                        AppRecord(0, "SGA_AssetLoader", "assetloader"));
    const std::string applets =
        AppRecord(0, "SGX_AppletController", "appletcontroller", "", AppRecord(0, "DAB_Node", "applets")) +
        AppRecord(1, "DAB_Node", "template", "",
                  AppRecord(0, "SGX_Tarvo", "tarvo") + AppRecord(1, "SGX_Applet", "applet"));
    return AppRecord(0, "DAB_Node", "base", "", base) +
           AppRecord(1, "DAB_Node", "data", "", AppRecord(0, "DAB_Node", "template", "", options)) +
           AppRecord(2, "DAB_Node", "asset", "", asset) +
           (withApplets ? AppRecord(3, "DAB_Node", "applet", "", applets) : "") +
           (withPresence ? AppRecord(withApplets ? 4 : 3, "DAB_Node", "presence", "",
                                     AppRecord(0, "SGP_PresenceController", "presencecontroller"))
                         : "");
}

class AppController : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        Load(ControllerDataBase());
    }
    void TearDown() override
    {
        delete m_Listener;
        delete m_Graph;
        delete m_Window;
        delete m_App;
        SGS_GetSceneServices() = SGS_SceneServices();
        TST_ClearSceneHostStandIns();
        m_Listener = nullptr;
        m_Graph = nullptr;
        m_Window = nullptr;
        m_App = nullptr;
        APP_ExitCode = 0;
        m_Calls.clear();
        SGA_GetAssetServices() = SGA_AssetServices();
        AppShellTest::TearDown();
    }
    void Load(const std::string& text)
    {
        WriteText(Path("tarvo.des"), text);
        m_Graph = new APP_SceneGraph();
        m_Graph->SceneGraph_Create(u"tarvo");
        ASSERT_EQ(m_Graph->Append(OS_ToString(port::kernel::ProgramPath(Path("tarvo.des"))), 1,
                                  m_Graph->SceneGraph_GetRoot(), 0),
                  1);
        APP_Services& services = APP_GetServices();
        services.sceneGraph = m_Graph;
        services.heartBeat = &m_Beat;
        if (!m_App) m_App = new APP_Tarvo();
        m_Controller = m_Graph->SceneGraph_GetRoot()->FindNode<SGB_ApplicationController>(u"base.applicationcontroller");
        ASSERT_NE(m_Controller, nullptr);
    }
    // Creates the controllers with a window and a listener in place.
    void Start()
    {
        m_Window = new ControllerTestWindow(&m_Calls);
        m_Controller->ApplicationController_CreateControllers();
        m_Listener = new ControllerListener(*m_Controller, *m_App, &m_Calls);
    }
    // The calls recorded since the last look.
    std::string Calls()
    {
        std::string all;
        for (const std::string& c : m_Calls) all += (all.empty() ? "" : ", ") + c;
        m_Calls.clear();
        return all;
    }
    int32_t Option(const char16_t* name)
    {
        return m_Controller->ApplicationController_GetOptions()->Options_GetS32(MOS_StringTemp(name), -1);
    }

    APP_Tarvo* m_App = nullptr;
    APP_SceneGraph* m_Graph = nullptr;
    RTTI_HeartBeat m_Beat;
    SGB_ApplicationController* m_Controller = nullptr;
    ControllerTestWindow* m_Window = nullptr;
    ControllerListener* m_Listener = nullptr;
    std::vector<std::string> m_Calls;
};
} // namespace

TEST_F(AppController, AccessorsResolveAfterCreationAndNeverAnswerAForeignClass)
{
    EXPECT_EQ(SGB_ApplicationController::GetInstance(), m_Controller);
    EXPECT_EQ(m_Controller->ApplicationController_GetNamedPipe(), nullptr); // no owner, no path yet
    EXPECT_EQ(m_Controller->ApplicationController_GetOptions(), nullptr);
    Start();
    DAB_Node* root = m_Graph->SceneGraph_GetRoot();
    SGB_NamedPipe* pipe = m_Controller->ApplicationController_GetNamedPipe();
    EXPECT_EQ(pipe, root->FindNode<SGB_NamedPipe>(u"base.namedpipe"));
    EXPECT_EQ(m_Controller->ApplicationController_GetSound(), root->FindNode<SGB_Sound>(u"base.sound"));
    EXPECT_EQ(m_Controller->ApplicationController_GetWebRequester(), nullptr); // a plain node stands there
    SGA_AssetController* asset = m_Controller->ApplicationController_GetAssetController();
    EXPECT_EQ(asset, root->FindNode<SGA_AssetController>(u"asset.assetcontroller"));
    EXPECT_EQ(SGA_GetAssetServices().assetController, asset);
    // The asset layer's questions go to the controller; without a requester no web requests.
    EXPECT_NE(SGA_AssetHost::Role_Get(), nullptr);
    EXPECT_EQ(SGA_WebRequests::Role_Get(), nullptr);
    SGD_Options* options = m_Controller->ApplicationController_GetOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Node_GetParent(), m_Controller);
    EXPECT_EQ(options->Node_GetName(), Text(u"options"));
    EXPECT_EQ(APP_GetServices().options, options);
    EXPECT_EQ(SGA_GetAssetServices().options, options);
    SGX_AppletController* applets = m_Controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    EXPECT_NE(applets->AppletController_GetTarvoApplet(), nullptr); // the root applet was started
    EXPECT_EQ(m_Controller->ApplicationController_GetRenderer(), nullptr);
    EXPECT_EQ(m_Controller->ApplicationController_GetSceneController(), nullptr);

    // The scene layer reaches the options and the minimize request through its hooks.
    SGS_SceneServices& scenes = SGS_GetSceneServices();
    SGS_SceneHost* host = SGS_SceneHost::Role_Get();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->SceneHost_GetOptions(), options);
    EXPECT_EQ(scenes.optionsSender, options);
    EXPECT_EQ(scenes.namedPipe, m_Controller->ApplicationController_GetNamedPipe());
    host->SceneHost_SetMinimized(0);
    EXPECT_EQ(m_Controller->ApplicationController_GetWindowState(), 0);

    // The controllers that exist were started: they beat; the absent ones were skipped with a warning.
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(pipe, 10, RTTI_HeartBeat::MODE_LATEST), 0);
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(asset, 60, RTTI_HeartBeat::MODE_LATEST), 0);
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(m_Controller, 10, RTTI_HeartBeat::MODE_LATEST), 0);
    for (const char* path :
         {"base.webrequester", "base.webinterface", "scene.renderer", "scene.scenecontroller",
          "presence.presencecontroller"})
        EXPECT_TRUE(Logged(std::string("controller not found, skipped: ") + path)) << path << "\n" << LogText();
    EXPECT_EQ(m_Controller->ApplicationController_GetPresenceController(), nullptr);
    EXPECT_FALSE(Logged("skipped: base.namedpipe"));
    EXPECT_FALSE(Logged("skipped: asset.assetcontroller"));

    // Once the node dies the accessor answers null.
    DAB_Node* node = pipe;
    m_Graph->SceneGraph_GetFactory()->Factory_DeleteNode(&node, 0, 0);
    m_Graph->SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_EQ(m_Controller->ApplicationController_GetNamedPipe(), nullptr);
}

// The interface controller is only resolved: found at its path, the hooks of the lower layers lead
// to it until the shutdown, and it stays in the tree until the tree goes.
TEST_F(AppController, TheInterfaceControllerIsResolvedPublishedAndTakenBackAtShutdown)
{
    delete m_Graph;
    m_Graph = nullptr;
    Load(ControllerDataBase() + AppRecord(4, "DAB_Node", "interface", "",
                                          AppRecord(0, "SGI_InterfaceController", "interfacecontroller")));
    Start();
    auto* ui =
        m_Graph->SceneGraph_GetRoot()->FindNode<SGI_InterfaceController>(u"interface.interfacecontroller");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(m_Controller->ApplicationController_GetInterfaceController(), ui);
    EXPECT_FALSE(Logged("interface.interfacecontroller"));
    EXPECT_EQ(SGI_GetInterfaceController(), ui);
    EXPECT_EQ(SGA_GetAssetServices().interfaceController, static_cast<SGA_InterfaceEvents*>(ui));
    SGI_UiHost* uiHost = SGI_UiHost::Role_Get();
    ASSERT_NE(uiHost, nullptr);
    EXPECT_EQ(uiHost->UiHost_GetCountryName(MOS_StringTemp(u"de")), Text(u"Germany"));
    EXPECT_EQ(uiHost->UiHost_GetCountryName(MOS_StringTemp(u"xx")), Text());
    SGI_SessionApplets* sessionApplets = SGI_SessionApplets::Role_Get();
    ASSERT_NE(sessionApplets, nullptr);
    EXPECT_EQ(sessionApplets->SessionApplets_MakeAnimationInterface(nullptr, 3)->GetClass(),
              SGX_AnimationInterface::GetStaticClass());
    const APP_Services& shell = APP_GetServices();
    EXPECT_TRUE(shell.fireEvent && shell.fireStringEvent && shell.sceneRequestReceived &&
                shell.openWebsiteInBrowser && shell.stopAnimation);
    EXPECT_EQ(SGS_SceneEvents::Role_Get(), static_cast<SGS_SceneEvents*>(ui));
    EXPECT_EQ(SGS_RoomPanels::Role_Get(), static_cast<SGS_RoomPanels*>(ui));
    EXPECT_EQ(SGC_ChatEvents::Role_Get(), static_cast<SGC_ChatEvents*>(ui));

    m_Controller->ApplicationController_Shutdown();
    m_Graph->SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_EQ(
        m_Graph->SceneGraph_GetRoot()->FindNode<SGI_InterfaceController>(u"interface.interfacecontroller"),
        ui);
    EXPECT_EQ(SGI_GetInterfaceController(), nullptr);
    EXPECT_EQ(SGI_UiHost::Role_Get(), nullptr);
    EXPECT_EQ(SGI_SessionApplets::Role_Get(), nullptr);
    EXPECT_EQ(SGA_GetAssetServices().interfaceController, nullptr);
    EXPECT_FALSE(shell.fireEvent || shell.fireStringEvent || shell.sceneRequestReceived ||
                 shell.openWebsiteInBrowser || shell.stopAnimation);
    EXPECT_FALSE(SGS_SceneEvents::Role_Get() || SGS_RoomPanels::Role_Get() || SGC_ChatEvents::Role_Get());
}

// The bridge's events reach their lower-layer receivers through the published entries, and the
// camera state answers the scene and chat layers, until the shutdown.
TEST_F(AppController, TheBridgeEventsAndTheCameraStateReachTheLowerLayers)
{
    delete m_Graph;
    m_Graph = nullptr;
    Load(ControllerDataBase(true, false,
                            AppRecord(5, "SPA_WebInterface", "webinterface") +
                                AppRecord(6, "SPA_ArcInterface", "arcinterface")));
    SGS_SceneServices& scenes = SGS_GetSceneServices();
    EXPECT_EQ(SGC_ChatHost::Role_Get(), nullptr);
    Start();
    SPA_WebInterface* web = m_Controller->ApplicationController_GetWebInterface();
    SPA_ArcInterface* arc = m_Controller->ApplicationController_GetArcInterface();
    ASSERT_NE(web, nullptr);
    ASSERT_NE(arc, nullptr);
    EXPECT_FALSE(Logged("skipped: base.arcinterface"));
    EXPECT_EQ(scenes.webInterface, web);
    EXPECT_EQ(scenes.renderSuspend, &web->RenderSuspend);
    EXPECT_EQ(scenes.renderResume, &web->RenderResume);
    EXPECT_EQ(scenes.inputSniperCancel, &web->InputSniperCancel);
    EXPECT_EQ(scenes.petPartyRequestAutoAim, &web->PetPartyRequestAutoAim);

    // A report of the web side reaches the scene layer's and the chat layer's answers.
    SGS_WebApplication* webApplication = SGS_WebApplication::Role_Get();
    SGC_ChatHost* chat = SGC_ChatHost::Role_Get();
    ASSERT_TRUE(webApplication && chat);
    EXPECT_EQ(webApplication->WebApplication_GetArcState(), 0);
    EXPECT_EQ(chat->ChatHost_IsCameraStateActive(), 0);
    const struct
    {
        const char16_t* report;
        int32_t state;
        int active;
    } reports[] = {{u"{\"state\":2}", 2, 1}, {u"{\"state\":true}", 1, 1}, {u"{\"state\":0}", 0, 0}};
    for (const auto& r : reports)
    {
        EXPECT_EQ(web->WebInterface_HandleMessageFromSPA(SPA_WebInterface::P2C_AR_STATE, Text(r.report)), 1);
        EXPECT_EQ(webApplication->WebApplication_GetArcState(), r.state);
        EXPECT_EQ(chat->ChatHost_IsCameraStateActive(), r.active);
    }

    // An asset host of the maker's domain reaches the asset loader's host table.
    SGA_AssetLoader* loader = m_Controller->ApplicationController_GetAssetController()->AssetController_GetAssetLoader();
    ASSERT_NE(loader, nullptr);
    NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.test"));
    const int32_t hosts = loader->AssetLoader_GetFileHosts().FileHosts_GetHosts(0).m_List.ListDLL_GetCount();
    EXPECT_EQ(web->WebInterface_HandleMessageFromSPA(
                  SPA_WebInterface::W2C_HOST, Text(u"{\"type\":\"animation\",\"host\":\"cdn.tarvo.test\",\"reset\":false}")),
              1);
    EXPECT_EQ(loader->AssetLoader_GetFileHosts().FileHosts_GetHosts(0).m_List.ListDLL_GetCount(), hosts + 1);
    NET_URL_SetOwnDomain(MOS_StringTemp(u""));

    m_Controller->ApplicationController_Shutdown();
    EXPECT_EQ(scenes.webInterface, nullptr);
    EXPECT_FALSE(scenes.renderSuspend || scenes.renderResume || scenes.inputSniperCancel ||
                 scenes.petPartyRequestAutoAim);
    EXPECT_FALSE(SGS_WebApplication::Role_Get() || SGC_ChatHost::Role_Get());
}

TEST_F(AppController, WithoutAnInterfaceControllerTheShellHooksStayEmpty)
{
    Start();
    EXPECT_EQ(m_Controller->ApplicationController_GetInterfaceController(), nullptr);
    EXPECT_EQ(SGI_GetInterfaceController(), nullptr);
    EXPECT_EQ(SGA_GetAssetServices().interfaceController, nullptr);
    EXPECT_FALSE(APP_GetServices().fireEvent || APP_GetServices().sceneRequestReceived);
    EXPECT_FALSE(SGS_SceneEvents::Role_Get() || SGC_ChatEvents::Role_Get());
}

TEST_F(AppController, ThePresenceClientStartsBeatsReadsTheClockAndLeavesWithTheControllers)
{
    delete m_Graph;
    m_Graph = nullptr;
    Load(ControllerDataBase(true, true));
    Start();
    SGP_PresenceController* presence = m_Controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);
    EXPECT_FALSE(Logged("skipped: presence.presencecontroller"));
    // Started: its beat is registered (20 per second, latest beat), nothing is connected.
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(presence, 20, RTTI_HeartBeat::MODE_LATEST), 0);
    EXPECT_FALSE(presence->Marshaler_IsConnected());
    // The scene layer's server time is the presence client's clock.
    presence->m_ServerClock = 1700000000000;
    presence->m_LocalClockAtSync = SGP_PresenceController::Presence_GetLocalClockMs();
    SGS_PresenceView* view = SGS_PresenceView::Role_Get();
    ASSERT_NE(view, nullptr);
    uint64_t serverTime = 0;
    ASSERT_TRUE(view->PresenceView_GetServerTimeMs(serverTime));
    EXPECT_NEAR(double(serverTime), 1700000000000.0, 60000.0);
    m_Beat.HeartBeat_Tick(0.0f);
    m_Beat.HeartBeat_Tick(0.5f);

    m_Controller->ApplicationController_Shutdown();
    m_Graph->SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_EQ(m_Graph->SceneGraph_GetRoot()->Node_FindNode(u"presence.presencecontroller"), nullptr);
    // Its beat went with it.
    m_Beat.HeartBeat_Tick(1.0f);
    m_Beat.HeartBeat_Tick(1.5f);
}

TEST_F(AppController, TheChatControllerIsResolvedOnlyAndLeavesWithTheControllers)
{
    delete m_Graph;
    m_Graph = nullptr;
    Load(ControllerDataBase() +
         AppRecord(4, "DAB_Node", "chat", "", AppRecord(0, "SGC_ChatController", "chatcontroller")));
    Start();
    SGC_ChatController* chats = m_Controller->ApplicationController_GetChatController();
    ASSERT_NE(chats, nullptr);
    EXPECT_EQ(chats, m_Graph->SceneGraph_GetRoot()->Node_FindNode(u"chat.chatcontroller"));
    EXPECT_FALSE(Logged("skipped: chat.chatcontroller")); // no start, so never skipped
    m_Controller->ApplicationController_Shutdown();
    m_Graph->SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_EQ(m_Graph->SceneGraph_GetRoot()->Node_FindNode(u"chat.chatcontroller"), nullptr);
    EXPECT_EQ(m_Controller->ApplicationController_GetChatController(), nullptr);
}

TEST_F(AppController, ASecondControllerIsAFatalStop)
{
    EXPECT_EQ(AppStopText([] { new SGB_ApplicationController(); }),
              "SGB_ApplicationController::SGB_ApplicationController(): more than one controller created");
    EXPECT_EQ(SGB_ApplicationController::GetInstance(), m_Controller);
}

TEST_F(AppController, CountryNames)
{
    EXPECT_EQ(AppNarrow(m_Controller->ApplicationController_GetCountryName(MOS_StringTemp(u"de"))), "Germany");
    EXPECT_EQ(AppNarrow(m_Controller->ApplicationController_GetCountryName(MOS_StringTemp(u"xx"))), "");
}

TEST_F(AppController, MinimizeRequestsFollowTheStateTable)
{
    Start();
    const struct
    {
        int32_t request;
        int32_t state;
        const char* calls;
    } steps[] = {
        {0, 0, "window minimized 1, Minimized"},
        {0, 0, ""}, // no change, nothing fires
        {2, 1, "window minimized 0, Maximized"},
        {2, 0, "window minimized 1, Minimized"},
        {1, 1, "window minimized 0, Maximized"},
        {1, 1, ""},
        {7, 3, "window minimized 0, Maximized"},
        {9, 3, ""},
        {2, 1, "window minimized 0, Maximized"}, // a toggle from state 3 restores
    };
    // Set-up: the table runs in both performance modes, whatever the machine's rasteriser; only in
    // the reduced one does a minimized window draw no frames.
    struct ModeGuard
    {
        ~ModeGuard() { OS_Windows::OS_OverrideReducedPerformanceMode(-1); }
    } guard;
    for (const int reduced : {0, 1})
    {
        SCOPED_TRACE(reduced ? "reduced performance" : "full performance");
        OS_Windows::OS_OverrideReducedPerformanceMode(reduced);
        for (const auto& s : steps)
        {
            SCOPED_TRACE(s.request);
            m_Controller->ApplicationController_SetMinimized(s.request);
            EXPECT_EQ(m_Controller->ApplicationController_GetWindowState(), s.state);
            EXPECT_EQ(Calls(), s.calls);
            EXPECT_EQ(Option(u"minimized"), s.state == 0 ? 1 : 0);
            EXPECT_EQ(APP_IsFrameAllowed(), reduced && s.state == 0 ? 0 : 1);
        }
    }
}

TEST_F(AppController, ShutdownRequestShowsTheBalloonAndIsHandledOnce)
{
    const struct
    {
        const char16_t* message;
        int32_t flag;
        const char* calls;
        int32_t force;
    } cases[] = {
        {u"closedappwindow", 0, "balloon Bye|Line one\nLine two|5000|1, window hide 0", 0},
        {u"titleonly", 0, "balloon Only a title||5000|1, window hide 0", 0},
        {u"nosuchmessage", 1, "window hide 0", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(AppNarrow(c.message));
        TearDown();
        SetUp();
        Start();
        OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
        events->RequestShutDown.Event_Fire(Text(c.message), c.flag);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Option(u"forceshutdown"), c.force);
        // A flag asks for a restart after the end, with exit code 1.
        EXPECT_EQ(m_App->App_GetRunFlags(), c.flag ? int32_t(APP_Tarvo::RUN_RESTART) : 0);
        EXPECT_EQ(APP_ExitCode, c.flag);
        events->RequestShutDown.Event_Fire(Text(u"closedappwindow"), 1); // ignored
        EXPECT_EQ(Calls(), "");
        EXPECT_EQ(m_App->App_GetRunFlags() & APP_Tarvo::RUN_RESTART, c.flag ? int32_t(APP_Tarvo::RUN_RESTART) : 0);
        EXPECT_EQ(m_Controller->m_ShutdownRequested, 1);

        // The next beats run the step once; without applets the application quits at once.
        m_Beat.HeartBeat_Tick(0.0f);
        m_Beat.HeartBeat_Tick(0.5f);
        m_Beat.HeartBeat_Tick(20.0f);
        EXPECT_EQ(Calls(), "sound TarvoQuit");
        EXPECT_NE(m_App->App_GetRunFlags() & APP_Tarvo::RUN_QUIT, 0);
    }
}

TEST_F(AppController, TheQuitFollowsTheLastAppletAndComesWithinTenSeconds)
{
    enum
    {
        APPLETS_END,
        NO_APPLET_LEFT,
        APPLET_DOES_NOT_END,
        NO_APPLET_CONTROLLER,
    };
    const struct
    {
        int variant;
        const char* quitAt; // the beat at which the quit flag was first seen
        int32_t newUser;
    } cases[] = {
        {APPLETS_END, "1", 0}, {NO_APPLET_LEFT, "1", 1}, {APPLET_DOES_NOT_END, "11", 0}, {NO_APPLET_CONTROLLER, "1", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.variant);
        TearDown();
        SetUp();
        if (c.variant == NO_APPLET_CONTROLLER)
        {
            delete m_Graph;
            m_Graph = nullptr;
            Load(ControllerDataBase(false));
        }
        Start();
        SGX_AppletController* applets = m_Controller->ApplicationController_GetAppletController();
        if (applets)
        {
            applets->AppletController_AppletCreate(u"SGX_Applet", u"1");
            SGX_Tarvo* root = applets->AppletController_GetTarvoApplet();
            ASSERT_NE(root, nullptr);
            root->m_State |= SGX_Tarvo::STATE_LOGGED_IN;
            if (c.variant == NO_APPLET_LEFT) applets->AppletController_DeleteAll();
            if (c.variant == APPLET_DOES_NOT_END) root->Applet_SetBeingDeleted();
        }
        m_Beat.HeartBeat_Tick(0.0f);
        OS_GlobalEvents::GetInstance()->RequestShutDown.Event_Fire(Text(u"closedappwindow"), 0);
        std::string quitAt;
        for (float t : {1.0f, 5.0f, 10.9f, 11.0f, 30.0f})
        {
            m_Beat.HeartBeat_Tick(t);
            if (quitAt.empty() && (m_App->App_GetRunFlags() & APP_Tarvo::RUN_QUIT)) quitAt = std::to_string(int(t));
        }
        EXPECT_EQ(quitAt, c.quitAt);
        EXPECT_EQ(std::count(m_Calls.begin(), m_Calls.end(), "sound TarvoQuit"), 1);
        if (applets)
        {
            EXPECT_EQ(applets->AppletController_GetNumOfApplets(), c.variant == APPLET_DOES_NOT_END ? 1 : 0);
        }
        EXPECT_EQ(Option(u"newuser"), c.newUser);
        EXPECT_EQ(Logged("applets did not end in time"), c.variant == APPLET_DOES_NOT_END);
    }
}

TEST_F(AppController, SuspendResumeAndActivation)
{
    Start();
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    const struct
    {
        int32_t type;
        const char* calls;
    } cases[] = {{0, "save"}, {1, "Activated"}, {2, "save"}, {5, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::SUSPEND_EVENT_TYPE(c.type));
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Logged("unhandled type!"), c.type == 5);
    }
    events->ApplicationActivated.Event_Fire(0);
    EXPECT_EQ(Calls(), "");
    events->ApplicationActivated.Event_Fire(1);
    EXPECT_EQ(Calls(), "Activated");
}

TEST_F(AppController, AutosaveEveryTenMinutesOfBeats)
{
    Start();
    // The beat's seconds count from the first tick after the registration.
    const struct
    {
        float time;
        const char* calls;
    } beats[] = {{1000.0f, ""}, {1300.0f, ""}, {1599.9f, ""}, {1600.5f, "save"}, {1700.0f, ""},
                 {2200.0f, ""}, {2201.0f, "save"}};
    for (const auto& b : beats)
    {
        SCOPED_TRACE(b.time);
        m_Beat.HeartBeat_Tick(b.time);
        EXPECT_EQ(Calls(), b.calls);
    }
}

TEST_F(AppController, ShutdownEndsTheControllersAndQueuesThemForDeletion)
{
    Start();
    m_Controller->ApplicationController_Shutdown();
    EXPECT_EQ(m_Beat.HeartBeat_AddNode(m_Controller, 10, RTTI_HeartBeat::MODE_LATEST), 1); // it had left
    m_Beat.HeartBeat_RemoveNode(m_Controller);
    EXPECT_EQ(APP_GetServices().options, nullptr);
    EXPECT_EQ(SGA_GetAssetServices().assetController, nullptr);
    EXPECT_EQ(SGS_SceneHost::Role_Get(), nullptr);
    EXPECT_EQ(SGA_AssetHost::Role_Get(), nullptr);
    // The heart-beat and the database it handed on die with the application's end.
    EXPECT_EQ(SGS_GetSceneServices().heartBeat, nullptr);
    EXPECT_EQ(SGA_GetAssetServices().dataBase, nullptr);
    EXPECT_EQ(SGS_GetSceneServices().optionsSender, nullptr);
    EXPECT_EQ(m_Graph->SceneGraph_GetRoot()->Node_FindNode(u"applet.appletcontroller.applets.tarvo-0"), nullptr);
    m_Graph->SceneGraph_GetFactory()->Factory_GarbageCollect();
    DAB_Node* root = m_Graph->SceneGraph_GetRoot();
    for (const char16_t* path :
         {u"base.namedpipe", u"base.sound", u"base.applicationcontroller.options", u"asset.assetcontroller",
          u"applet.appletcontroller"})
        EXPECT_EQ(root->Node_FindNode(path), nullptr) << AppNarrow(path);
    EXPECT_NE(root->Node_FindNode(u"base.webrequester"), nullptr); // not a controller of its class
    EXPECT_EQ(SGB_ApplicationController::GetInstance(), m_Controller);
}

// The program's own databases: the controller with its texts, the options template, the presence
// client, the connection settings and the five translations.
TEST_F(AppController, ProgramContent)
{
    const std::string content = std::string(TARVO_TEST_FIXTURES) + "/../../content/";
    delete m_Graph;
    m_Graph = new APP_SceneGraph();
    m_Graph->SceneGraph_Create(u"tarvo");
    APP_GetServices().sceneGraph = m_Graph;
    DAB_Node* root = m_Graph->SceneGraph_GetRoot();
    ASSERT_EQ(m_Graph->Append(OS_ToString(port::kernel::ProgramPath(content + "dab-tarvo.des")), 1, root, -1), 1);
    ASSERT_NE(root->FindNode<DAB_String>(u"base.version"), nullptr);
    m_Controller = root->FindNode<SGB_ApplicationController>(u"base.applicationcontroller");
    ASSERT_NE(m_Controller, nullptr);
    for (const char16_t* path : {u"base.namedpipe", u"base.sound", u"base.webrequester"})
        EXPECT_NE(root->Node_FindNode(path), nullptr) << AppNarrow(path);
    auto* presence = root->FindNode<SGP_PresenceController>(u"presence.presencecontroller");
    ASSERT_NE(presence, nullptr);
    // The connection overrides ("-connection") load below the presence client, beside its lists.
    EXPECT_EQ(presence->Node_GetChild(u"connections", 0), nullptr);
    ASSERT_EQ(m_Graph->Append(OS_ToString(port::kernel::ProgramPath(content + "dab-connection.des")), 1, presence, -1),
              1);
    EXPECT_NE(presence->Node_GetChild(u"connections", 0), nullptr);
    EXPECT_NE(presence->Node_GetChild(u"avatarlist", 0), nullptr);
    EXPECT_FALSE(Logged("already existing"));
    EXPECT_NE(root->FindNode<SGD_Options>(u"data.template.options"), nullptr);
    for (const char16_t* name : {u"closedappwindow", u"multimonitorshutdown"})
    {
        auto* message = m_Controller->FindNode<DAB_String>(name);
        ASSERT_NE(message, nullptr) << AppNarrow(name);
        EXPECT_EQ(message->Value_GetCount(), 2);
    }
    EXPECT_EQ(AppNarrow(m_Controller->ApplicationController_GetCountryName(MOS_StringTemp(u"de"))), "Germany");

    // The connection settings come with the program's database, at the root.
    auto* salt = root->FindNode<DAB_String>(u"connection.machineidsalt");
    ASSERT_NE(salt, nullptr);
    EXPECT_EQ(salt->String_GetValue(0).StringMemory_GetLength(), 32);
    EXPECT_NE(root->Node_FindNode(u"connection.volumeserialmask"), nullptr);
    auto* feedback = root->FindNode<DAB_String>(u"connection.feedbackaddress");
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(AppNarrow(feedback->String_GetValue(0)).rfind("https://", 0), 0u);
    // The quiz room page and the auto-login salt are settings, none is built in.
    auto* loginSalt = root->FindNode<DAB_String>(u"connection.autologinsalt");
    ASSERT_NE(loginSalt, nullptr);
    EXPECT_EQ(loginSalt->String_GetValue(0).StringMemory_GetLength(), 16);
    const std::string quiz = AppNarrow(m_Controller->ApplicationController_GetQuizRoomAddress());
    ASSERT_GE(quiz.size(), 11u);
    EXPECT_EQ(quiz.substr(quiz.size() - 11), "/quiz/room/");

    // Each translation replaces the shutdown texts, the country names and the room item menu's
    // "Use" texts.
    const char16_t* const itemActions[] = {u"scene.template.chatsceneitemmenu.action_floor",
                                           u"scene.template.chatsceneitemmenu.action_seat",
                                           u"scene.template.chatsceneitemmenu.action_default",
                                           u"scene.template.chatsceneitemmenu.action_roomlink",
                                           u"scene.template.chatsceneitemmenu.action_weblink",
                                           u"scene.template.chatsceneitemmenu.action_musiclink",
                                           u"scene.template.chatsceneitemmenu.action_videolink",
                                           u"scene.template.chatsceneitemmenu.action_pickup"};
    std::vector<std::string> english;
    for (const char16_t* path : itemActions)
    {
        auto* text = root->FindNode<DAB_String>(path);
        ASSERT_NE(text, nullptr) << AppNarrow(path);
        english.push_back(AppNarrow(text->String_GetValue(0)));
    }
    const std::filesystem::path former = std::filesystem::current_path();
    std::filesystem::current_path(content);
    for (const char* code : {"de", "fr", "es", "pt", "tr"})
    {
        SCOPED_TRACE(code);
        root->FindNode<DAB_String>(u"base.locale")->String_SetValue(Text(code), 0);
        APP_LoadLocalizedStrings(*m_Graph, APP_Config::GetStaticClass());
        ASSERT_NE(APP_Locale, nullptr);
        EXPECT_EQ(AppNarrow(APP_Locale->Locale_GetCode()), code);
        auto* closed = m_Controller->FindNode<DAB_String>(u"closedappwindow");
        EXPECT_EQ(AppNarrow(closed->String_GetValue(1)).find("closing"), std::string::npos);
        EXPECT_NE(AppNarrow(closed->String_GetValue(1)).find("\\n"), std::string::npos);
        EXPECT_NE(AppNarrow(m_Controller->ApplicationController_GetCountryName(MOS_StringTemp(u"us"))), "United States");
        EXPECT_FALSE(Logged("loca file not found"));
        for (size_t i = 0; i < english.size(); ++i)
        {
            const std::string text =
                AppNarrow(root->FindNode<DAB_String>(itemActions[i])->String_GetValue(0));
            EXPECT_FALSE(text.empty()) << AppNarrow(itemActions[i]);
            EXPECT_NE(text, english[i]) << AppNarrow(itemActions[i]);
        }
        EXPECT_EQ(AppNarrow(m_Controller->ApplicationController_GetQuizRoomAddress()),
                  "https://" + std::string(code) + ".tarvo.example.org/quiz/room/");
    }
    root->FindNode<DAB_String>(u"connection.quizroomurl")->String_SetValue(Text(), 0);
    EXPECT_TRUE(m_Controller->ApplicationController_GetQuizRoomAddress().StringMemory_IsEmpty());
    APP_DeleteLocale();
    std::filesystem::current_path(former);
}
