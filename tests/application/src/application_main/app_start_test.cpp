#include "app_entry_support.h"
#include "app_test_support.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_applet_services.h"
#include "application/src/application_main/app_config.h"
#include "application/src/application_main/app_run_phase.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_tarvo.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_asset_services.h"
#include "chat/sgc_chat_events.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_value.h"
#include "picture/pig_bitmap.h"
#include "platform/os_global_events.h"
#include "platform/os_screen.h"
#include "port/desktop/desktop_messages.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "render/dre_device.h"
#include "render/dx11_device.h"
#include "render/material/dob_screen.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_web_application.h"
#include "support/interface_event_log.h"
#include "support/test_paths.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_device.h"
#include "web/spa_web_interface.h"
#include "window/vis_app_window_winos.h"

namespace desk = port::desktop;

namespace
{
class StartSoundListener : public RTTI_Node
{
public:
    StartSoundListener()
    {
        OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
        EVS_Connect(events->RequestSound, events, this, m_Handler, &StartSoundListener::OnSound);
    }
    void OnSound(const EVS_RecordT<MOS_StringT<24, 1>>& record)
    {
        m_Sounds.push_back(AppNarrow(record.Arg<0>()));
    }
    std::vector<std::string> m_Sounds;
    EVS_HandlerTemplate<StartSoundListener> m_Handler;
};

// In the build folder, where data.big lies.
class AppStartTest : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        // A class reads its log switch once per process: the controller's as its own tests want it.
        m_Os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(
            u"-SGB_ApplicationController t,i,w,e,n,d");
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        m_Previous = here;
        ASSERT_EQ(::chdir(TARVO_BUILD_DIR), 0);
        desk::DiscardMessages();
        DOB_Screen_InstallMonitorHook();
        OS_WIN32_DetermineScreenParameters();
    }
    void TearDown() override
    {
        delete APP_Application::GetInstance();
        desk::DiscardMessages();
        EXPECT_EQ(::chdir(m_Previous.c_str()), 0);
        AppShellTest::TearDown();
    }
    static std::array<int, 3> Rgb(const PIG_Bitmap32& shot, int x, int y)
    {
        const PIG_Color::BGRA_U8& c = shot.Bitmap_At(x, y);
        return {c.r, c.g, c.b};
    }
    // Closes the main window and runs frames until the program quits; false when it did not.
    static bool CloseTheWindow(SGB_ApplicationController* controller)
    {
        // No closing delay with "forceshutdown" set.
        SGD_Options* options = controller->ApplicationController_GetOptions();
        if (!options) return false;
        options->Options_SetForceShutdown(1);
        desk::SendMessage(OS_WIN32_GetMainWindow(), desk::kWmClose, 0, 0);
        // The shutdown request is taken up by the controller's heart-beat (ten a second): frames at a
        // few milliseconds' pace, bounded by wall time rather than by a count that a fast machine
        // runs through before the first beat.
        const auto closing = std::chrono::steady_clock::now();
        bool quit = false;
        while (!quit && std::chrono::steady_clock::now() - closing < std::chrono::seconds(10))
        {
            quit = APP_RunPhase(APP_PHASE_FRAME) != 0;
            if (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return quit;
    }
    std::string m_Previous;
};

// Phase 0 with the real content, frames of the start scene, a screenshot, then the close button's
// road: Closed, the shutdown request, the applets deleted, the quit and the end with its save.
TEST_F(AppStartTest, StartSceneShowsTheDefaultBackgroundAndClosingTheWindowEndsThroughTheShutdown)
{
    StartSoundListener sounds;
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    APP_Tarvo* app = APP_Tarvo::GetTarvo();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(sounds.m_Sounds, std::vector<std::string>{"TarvoStart"});
    const std::string log = LogText();
    const std::size_t version = log.find("Client version: ");
    const std::size_t commandLine = log.find("command line = ");
    ASSERT_NE(version, std::string::npos) << log;
    if (commandLine != std::string::npos)
    {
        EXPECT_LT(version, commandLine);
    }
    EXPECT_EQ(app->App_GetMachineId().StringMemory_GetLength(), 32);
    EXPECT_FALSE(app->App_GetVolumeId().StringMemory_IsEmpty());

    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    // One presence client, the node of the program's database, reached through the controller;
    // the connection settings lie at the root without "-connection", the overrides only with it.
    DAB_Node* root = APP_GetServices().sceneGraph->SceneGraph_GetRoot();
    auto* presence = root->FindNode<SGP_PresenceController>(u"presence.presencecontroller");
    ASSERT_NE(presence, nullptr);
    EXPECT_EQ(controller->ApplicationController_GetPresenceController(), presence);
    EXPECT_EQ(SGP_PresenceController::GetStaticClass()->Class_GetInstanceCount(1), 1);
    EXPECT_NE(presence->Presence_GetUser(), nullptr);
    EXPECT_NE(presence->Presence_GetInventory(), nullptr);
    auto* webApi = root->FindNode<DAB_String>(u"connection.webapiurl");
    ASSERT_NE(webApi, nullptr);
    EXPECT_FALSE(webApi->String_GetValue(0).StringMemory_IsEmpty());
    EXPECT_EQ(presence->Node_GetChild(u"connections", 0), nullptr);
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    // The root applet and the tooltip, tray and background applets of its start.
    EXPECT_EQ(applets->AppletController_GetNumOfApplets(), 4);
    ASSERT_NE(DRE_Device::GetStaticDevice(), nullptr);

    // Frames at a few milliseconds' pace until the scene controller's render beats (at the frame
    // timer's pace) have drawn three frames; wall time only bounds the wait. Set-up: the start
    // phase's draws are forgotten first.
    DRE_Device* drawing = DRE_Device::GetStaticDevice();
    drawing->m_LastDrawCalls = 0;
    int drawn = 0;
    const auto rendering = std::chrono::steady_clock::now();
    while (drawn < 3 && std::chrono::steady_clock::now() - rendering < std::chrono::seconds(30))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(APP_RunPhase(APP_PHASE_FRAME), 0);
        if (drawing->m_LastDrawCalls > 0) ++drawn;
        drawing->m_LastDrawCalls = 0;
    }
    ASSERT_EQ(drawn, 3) << "the start scene was not drawn";
    PIG_Bitmap32 shot;
    ASSERT_EQ(
        DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &shot), 1);
    const int w = shot.Bitmap_GetWidth(), h = shot.Bitmap_GetHeight();
    ASSERT_GT(w, 0);
    // Behind the root scene stands the background window's default picture: blue-grey 90, 120, 170,
    // at 85 % in the middle of its left-to-right gradient from 70 % to 100 %.
    const std::array<int, 3> centre = Rgb(shot, w / 2, h / 2);
    EXPECT_NEAR(centre[0], 77, 6);
    EXPECT_NEAR(centre[1], 102, 6);
    EXPECT_NEAR(centre[2], 145, 8);

    // What reaches the window: the client area of the maximized window, all of it the renderer's
    // picture (a part of the window that its surface does not cover would read black).
    const desk::WindowRect client = desk::GetClientRect(OS_WIN32_GetMainWindow());
    DX11_Device* device = DX11_Device::GetStaticDevice();
    ASSERT_NE(device->GetSwapChainD3D(), nullptr);
    std::vector<uint8_t> window;
    uint32_t windowW = 0, windowH = 0;
    ASSERT_EQ(device->GetSwapChainD3D()->ReadWindow(window, windowW, windowH), port::gpu::Result::Ok);
    EXPECT_EQ(int(windowW), client.Width());
    EXPECT_EQ(int(windowH), client.Height());
    // The frame is drawn at the render quality's scale and stretched over the window.
    const int ww = int(windowW), wh = int(windowH);
    const int probes[][2] = {{4, 4}, {ww - 5, 4}, {4, wh - 5}, {ww - 5, wh - 5}, {ww / 2, wh / 2}};
    for (const auto& probe : probes)
    {
        const int x = probe[0], y = probe[1];
        SCOPED_TRACE(testing::Message() << "window pixel " << x << ", " << y);
        const uint8_t* shown = window.data() + (size_t(y) * windowW + size_t(x)) * 4;
        // The shot's first row is the bottom one.
        const std::array<int, 3> drawn = Rgb(shot, x * w / ww, h - 1 - y * h / wh);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[i], drawn[i], 8) << i;
    }

    // The reference picture. To make it again:
    //   TARVO_WRITE_REFERENCE=$PWD/tests/fixtures/start_scene.png
    //     build/test/test_application_src_application_main --gtest_filter='AppStartTest.*'
    // (one command line)
    if (const char* out = std::getenv("TARVO_WRITE_REFERENCE"))
        DRE_Device::GetStaticDevice()->Device_CaptureBitmap(OS_ToFileName(port::kernel::ProgramPath(out)),
                                                            {0, 0}, {0, 0}, 0, 0, nullptr);
    PIG_Bitmap32 reference;
    ASSERT_EQ(PIG_Bitmap32::Bitmap_LoadFromFile(OS_ToFileName(port::kernel::ProgramPath(
                                                    std::string(TARVO_TEST_FIXTURES) + "/start_scene.png")),
                                                reference, 0, 1u << 24, 0),
              1);
    ASSERT_EQ(reference.Bitmap_GetWidth(), w);
    ASSERT_EQ(reference.Bitmap_GetHeight(), h);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const std::array<int, 3> a = Rgb(shot, x, y), b = Rgb(reference, x, y);
            for (int i = 0; i < 3; ++i)
                if (std::abs(a[i] - b[i]) > 8)
                {
                    ++differing;
                    break;
                }
        }
    EXPECT_LE(differing, w * h / 100) << differing << " of " << w * h << " pixels differ";

    ASSERT_TRUE(CloseTheWindow(controller));
    EXPECT_EQ(applets->AppletController_GetNumOfApplets(), 0);
    EXPECT_EQ(sounds.m_Sounds.back(), "TarvoQuit");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(APP_RunPhase(APP_PHASE_END), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(APP_Application::GetInstance(), nullptr);
    EXPECT_EQ(USI_Device::GetInstance(), nullptr);
    EXPECT_EQ(DRE_Device::GetStaticDevice(), nullptr);
    EXPECT_EQ(MOS_PackFile::GetInstance().PackFile_GetDepotCount(), 0);
    EXPECT_TRUE(APP_Config::Config_IsValidFile(
        OS_ToFileName(port::kernel::ProgramPath(Roaming("dab-config(2).des")))));
}

// With "-connection x" the connection overrides are read below the presence client, which takes
// "x" as its connection name; an override of that name need not exist: the start and the end go on
// as without the switch.
TEST_F(AppStartTest, AConnectionNameLoadsTheOverridesBelowThePresenceClientAndTheRunGoesOn)
{
    m_Os->OS_GetCommandLine().CommandLine_AddArguments(u"-connection x");
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    DAB_Node* root = APP_GetServices().sceneGraph->SceneGraph_GetRoot();
    auto* presence = root->FindNode<SGP_PresenceController>(u"presence.presencecontroller");
    ASSERT_NE(presence, nullptr);
    EXPECT_NE(presence->Node_GetChild(u"connections", 0), nullptr);
    EXPECT_EQ(AppNarrow(presence->m_ConnectionName), "x");
    EXPECT_EQ(presence->Node_FindNode(u"connections.x"), nullptr);
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(APP_RunPhase(APP_PHASE_FRAME), 0);
    ASSERT_TRUE(CloseTheWindow(controller));
    EXPECT_EQ(APP_RunPhase(APP_PHASE_END), 1);
    EXPECT_EQ(LogText().find("[TERMINATION]"), std::string::npos) << LogText();
}

// Records what reaches the running program's interface controller.
class StartInterfaceListener : public RTTI_Node
{
public:
    explicit StartInterfaceListener(SGI_InterfaceController* ui)
    {
        EVS_Connect(ui->SceneRequestReceived, ui, this, m_Handlers[0],
                    &StartInterfaceListener::OnSceneRequest);
        EVS_Connect(ui->BackGroundPicked, ui, this, m_Handlers[1], &StartInterfaceListener::OnBackGround);
    }
    void OnSceneRequest(const EVS_RecordT<MOS_StringT<24, 1>, int32_t, MAT_Vector2*>& record)
    {
        m_Calls.push_back("scene " + AppNarrow(record.Arg<0>()) + " " + std::to_string(record.Arg<1>()) +
                          (record.Arg<2>() ? " at" : ""));
    }
    void OnBackGround(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE>& record)
    {
        m_Calls.push_back("background " + std::to_string(record.Arg<0>()));
    }
    std::vector<std::string> m_Calls;
    EVS_HandlerTemplate<StartInterfaceListener> m_Handlers[2];
};

// The owner (its whole object) of each of the ui layer's roles, null where none is installed.
std::vector<const void*> UiRoleOwners()
{
    return {dynamic_cast<const void*>(SGI_UiHost::Role_Get()),
            dynamic_cast<const void*>(SGI_ProgramRun::Role_Get()),
            dynamic_cast<const void*>(SGI_UserSettings::Role_Get()),
            dynamic_cast<const void*>(SGI_Commands::Role_Get()),
            dynamic_cast<const void*>(SGI_SoundSystem::Role_Get()),
            dynamic_cast<const void*>(SGI_UiWeb::Role_Get()),
            dynamic_cast<const void*>(SGI_TutorialApplets::Role_Get()),
            dynamic_cast<const void*>(SGI_SessionApplets::Role_Get()),
            dynamic_cast<const void*>(SGI_Background::Role_Get())};
}

// The interface controller comes from the data files, is found by the application controller and
// is where the lower layers' hooks lead while the program runs; at the end they are empty.
TEST_F(AppStartTest, TheInterfaceControllerIsFoundAndTheLowerLayersReachItWhileTheProgramRuns)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    DAB_Node* root = APP_GetServices().sceneGraph->SceneGraph_GetRoot();
    auto* ui = root->FindNode<SGI_InterfaceController>(u"interface.interfacecontroller");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(controller->ApplicationController_GetInterfaceController(), ui);
    EXPECT_EQ(SGI_InterfaceController::GetStaticClass()->Class_GetInstanceCount(1), 1);
    EXPECT_EQ(SGI_GetInterfaceController(), ui);
    EXPECT_EQ(SGA_GetAssetServices().interfaceController, static_cast<SGA_InterfaceEvents*>(ui));

    // The scene layer: a drop refused for lack of money, and a pick on the background.
    StartInterfaceListener listener(ui);
    SGS_SceneEvents* scenes = SGS_SceneEvents::Role_Get();
    ASSERT_EQ(scenes, static_cast<SGS_SceneEvents*>(ui));
    InterfaceEventLog uiLog;
    uiLog.InterfaceEventLog_Watch(ui);
    scenes->SceneEvents_FireEvent(MOS_StringTemp(u"NotEnoughTarvoCash"));
    EXPECT_EQ(uiLog.InterfaceEventLog_Take(), std::vector<std::string>{"NotEnoughTarvoCash"});
    scenes->SceneEvents_BackGroundPicked(1);
    // The chat layer's events by name, and a room asked for through the presence layer and the shell.
    SGC_ChatEvents* chats = SGC_ChatEvents::Role_Get();
    ASSERT_EQ(chats, static_cast<SGC_ChatEvents*>(ui));
    chats->ChatEvents_FireEvent(MOS_StringTemp(u"RoomError"));
    EXPECT_EQ(uiLog.InterfaceEventLog_Take(), std::vector<std::string>{"RoomError"});
    // The presence layer's host and web requests are the controller's and its web requester's.
    SGB_WebRequester* requester = controller->ApplicationController_GetWebRequester();
    ASSERT_NE(requester, nullptr);
    EXPECT_EQ(SGP_PresenceWeb::Role_Get(), static_cast<SGP_PresenceWeb*>(requester));
    SGP_PresenceHost* presenceHost = SGP_PresenceHost::Role_Get();
    ASSERT_TRUE(presenceHost && APP_GetServices().sceneRequestReceived);
    EXPECT_EQ(presenceHost->PresenceHost_GetOptions(), controller->ApplicationController_GetOptions());
    presenceHost->PresenceHost_SceneRequestReceived(MOS_StringT<24, 1>(u"tour"), 77);
    APP_GetServices().sceneRequestReceived(MOS_StringT<24, 1>(), 78);
    EXPECT_EQ(listener.m_Calls, (std::vector<std::string>{"background 1", "scene tour 77", "scene  78"}));
    for (auto& handler : listener.m_Handlers) handler.Handler_DisconnectAll();
    // The ui layer's roles have one owner, which answers with the running program's parts.
    const std::vector<const void*> owners = UiRoleOwners();
    ASSERT_NE(owners[0], nullptr);
    EXPECT_EQ(owners, std::vector<const void*>(owners.size(), owners[0]));
    EXPECT_EQ(SGI_UiHost::Role_Get()->UiHost_GetInterfaceController(), ui);
    EXPECT_EQ(SGI_ProgramRun::Role_Get()->ProgramRun_GetProgramFile(), APP_GetProgramFile());
    RTTI_Node* xpSender = nullptr;
    EXPECT_EQ(SGI_UiWeb::Role_Get()->UiWeb_GetXPProgressEvent(xpSender), &requester->XPProgressUpdateReceived);
    EXPECT_EQ(xpSender, requester);

    ASSERT_TRUE(CloseTheWindow(controller));
    EXPECT_EQ(APP_RunPhase(APP_PHASE_END), 1);
    EXPECT_EQ(SGS_SceneEvents::Role_Get(), nullptr);
    EXPECT_EQ(SGA_GetAssetServices().interfaceController, nullptr);
    EXPECT_EQ(SGC_ChatEvents::Role_Get(), nullptr);
    EXPECT_EQ(SGP_PresenceHost::Role_Get(), nullptr);
    EXPECT_EQ(SGP_PresenceWeb::Role_Get(), nullptr);
    EXPECT_FALSE(APP_GetServices().sceneRequestReceived || APP_GetServices().fireEvent ||
                 APP_GetServices().stopAnimation);
    EXPECT_EQ(UiRoleOwners(), std::vector<const void*>(owners.size(), nullptr));
    EXPECT_EQ(SGI_GetInterfaceController(), nullptr);
    EXPECT_EQ(SGI_InterfaceController::GetStaticClass()->Class_GetInstanceCount(1), 0);
}

// While the program runs, the applets' and the chat layer's upward roles are those of the running
// application controller, its web requester, its named pipe and its applet controller; after the end
// phase none is left.
TEST_F(AppStartTest, TheAppletAndChatRolesAreTheRunningOwnersAndGoneAfterTheEnd)
{
    m_Os->OS_GetCommandLine().CommandLine_AddArguments(u"-usebillboardpokes");
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    SGB_WebRequester* requester = controller->ApplicationController_GetWebRequester();
    SGB_NamedPipe* pipe = controller->ApplicationController_GetNamedPipe();
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_TRUE(requester && pipe && applets);

    // The applet layer: the controller's window and events, the requester's reports, the pipe's requests.
    SGX_AppletHost* host = SGX_AppletHost::Role_Get();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->AppletHost_GetWindowState(), SGB_ApplicationController::WINDOW_NORMAL);
    EXPECT_EQ(host->AppletHost_GetSender(), static_cast<RTTI_Node*>(controller));
    const SGX_AppletHost::Events events = host->AppletHost_GetEvents();
    EXPECT_EQ(events.applicationMaximized, &controller->ApplicationMaximized);
    EXPECT_EQ(events.applicationActivated, &controller->ApplicationActivated);
    EXPECT_NE(SGX_AppletSwitches::Role_Get(), nullptr);
    EXPECT_EQ(SGX_AppletWeb::Role_Get(), static_cast<SGX_AppletWeb*>(requester));
    EXPECT_EQ(SGX_PipeRequests::Role_Get(), static_cast<SGX_PipeRequests*>(pipe));
    EXPECT_EQ(pipe->PipeRequests_GetEvents().toFrontReceived, &pipe->ToFrontReceived);

    // The chat layer: the controller's switches, the requester's translations, the root applet's balloons.
    SGC_ChatHost* chatHost = SGC_ChatHost::Role_Get();
    ASSERT_NE(chatHost, nullptr);
    EXPECT_EQ(chatHost->ChatHost_HasSwitch("-usebillboardpokes"), 1);
    EXPECT_EQ(chatHost->ChatHost_HasSwitch("-fullscreen"), 0);
    SGC_ChatTranslations* translations = SGC_ChatTranslations::Role_Get();
    ASSERT_EQ(translations, static_cast<SGC_ChatTranslations*>(requester));
    EXPECT_EQ(translations->ChatTranslations_GetReceived(), &requester->TranslationReceived);
    EXPECT_EQ(SGC_TextBalloons::Role_Get(), static_cast<SGC_TextBalloons*>(applets));

    ASSERT_TRUE(CloseTheWindow(controller));
    EXPECT_EQ(APP_RunPhase(APP_PHASE_END), 1);
    EXPECT_FALSE(SGX_AppletHost::Role_Get() || SGX_AppletSwitches::Role_Get() || SGX_AppletWeb::Role_Get() ||
                 SGX_PipeRequests::Role_Get());
    EXPECT_FALSE(SGC_ChatHost::Role_Get() || SGC_ChatTranslations::Role_Get() ||
                 SGC_TextBalloons::Role_Get());
}
TEST_F(AppStartTest, TheWebBridgeIsStartedAfterTheSoundAndGivesTheClientKeyAndTheTokenFile)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    DAB_Node* root = APP_GetServices().sceneGraph->SceneGraph_GetRoot();
    auto* bridge = root->FindNode<SPA_WebInterface>(u"base.webinterface");
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(controller->ApplicationController_GetWebInterface(), bridge);
    EXPECT_EQ(SPA_WebInterface::GetStaticClass()->Class_GetInstanceCount(1), 1);
    EXPECT_EQ(LogText().find("controller not found, skipped: base.webinterface"), std::string::npos)
        << LogText();
    // Both beats are registered, at 60 and at 1 per second.
    RTTI_HeartBeat* beat = APP_GetServices().heartBeat;
    ASSERT_NE(beat, nullptr);
    const auto registered = [beat, bridge](int32_t rate)
    {
        for (int32_t mode = 0; mode < 3; ++mode)
            if (RTTI_HeartBeat::HeartBeat_FindNodeRate(beat->HeartBeat_GetActive(mode), bridge, rate) ||
                RTTI_HeartBeat::HeartBeat_FindNodeRate(beat->HeartBeat_GetPending(mode), bridge, rate))
                return true;
        return false;
    };
    EXPECT_TRUE(registered(60));
    EXPECT_TRUE(registered(1));

    // The web requester's key comes from the bridge, with the secret of the connection settings.
    ASSERT_TRUE(APP_GetServices().clientKey);
    const std::string key = AppNarrow(APP_GetServices().clientKey(1));
    EXPECT_EQ(key.size() > 34 && key[32] == '-', true) << key;
    ASSERT_NE(SGS_WebApplication::Role_Get(), nullptr);
    EXPECT_EQ(SGS_GetSceneServices().webInterface, bridge);
    // The pets' item context reaches the bridge's queue once the page is ready.
    bridge->WebInterface_SetFlags(SPA_WebInterface::FLAG_BROWSER_READY);
    SGS_WebApplication::Role_Get()->WebApplication_SendItemContext(nullptr, 77, MOS_StringT<24, 1>(u"aim"));
    EXPECT_EQ(bridge->WebInterface_GetOutgoingCount(), 1);
    bridge->WebInterface_PumpMessagesToSPA();
    bridge->WebInterface_SetFlags(0);

    // The token of the web application goes to the token file only.
    const int32_t login = SPA_WebInterface::GetSpaToClientNames()->EnumByString_GetEnumByString(
        MOS_StringTemp(u"w2c_config_set"), -1);
    EXPECT_EQ(bridge->WebInterface_HandleMessageFromSPA(
                  login, MOS_StringT<24, 1>(u"{\"key\":\"token\",\"value\":\"webtoken\"}")),
              1);
    ASSERT_NE(APP_Tarvo::GetTarvo(), nullptr);
    EXPECT_EQ(AppNarrow(APP_Tarvo::GetTarvo()->App_LoadToken()), "webtoken");
    auto* options = controller->ApplicationController_GetOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->FindNode<DAB_Node>(u"spatoken"), nullptr);
    EXPECT_NE(options->FindNode<DAB_String>(u"webmenuurl"), nullptr);

    ASSERT_TRUE(CloseTheWindow(controller));
    EXPECT_EQ(APP_RunPhase(APP_PHASE_END), 1);
    EXPECT_FALSE(APP_GetServices().clientKey || SGS_WebApplication::Role_Get());
}
} // namespace
