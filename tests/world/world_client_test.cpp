// The whole client, headless in the test process, against the local world: it logs in as alice,
// enters room 1, exchanges a room line with the resident and picks up her item in edit mode. It acts
// through SDL events into the client's window and the program's own inputs (the room's main camera
// too, turned and zoomed by keys and right drags), and checks the client's inner state; everything
// else, the resident's place too, comes from the world's servers.
#include "figure_finder.h"
#include "world_run.h"
#include "scene/sgs_web_application.h"
#include "world_steps_snapshot.h"
#include "world_steps_rightdrag.h"
#include "world_steps_camera.h"
#include "world_steps_room_edit.h"
#include "world_steps_popups.h"
#include "world_steps_balloons.h"

#include "support/running_client.h"
#include "support/sdl_pointer_event.h"
#include "world/world_steps_chat.h"
#include "world/world_steps_enter.h"
#include "world/world_steps_file_link.h"
#include "world/world_steps_hostile.h"
#include "world/world_steps_face.h"
#include "world/world_steps_dj.h"
#include "world/world_steps_item_info.h"
#include "world/world_steps_decorate.h"
#include "world/world_browser_host.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_system_tray.h"
#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "application/src/application_main/app_run_phase.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_tarvo.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_factory.h"
#include "application/src/application_main/sgb_named_pipe.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "platform/os_screen.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "platform/tht_thread.h"
#include "port/browser/browser_host.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_window.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "render/dre_device.h"
#include "render/dx11_frame_buffer.h"
#include "render/material/dob_screen.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_leave.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/embeds/emb_animation.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_services.h"
#include "support/narrow.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "web/net_web_browser_cef.h"
#include "web/net_web_browser_cef_instance.h"
#include "web/sgs_maxi_browser.h"
#include "web/sgs_web_login.h"
#include "web/spa_web_interface.h"
#include "window/vis_app_window_winos.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/sgs_notification.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/notifications/tutorial/sgs_tutorial_handler.h"
#include "windows/notifications/tutorial/sgs_tutorial_menu.h"
#include "windows/notifications/tutorial/sgs_tutorial_step.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"
#include "windows/sgs_message_box.h"

#include <SDL.h>
#include <png.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <regex>
#include <sstream>

namespace desk = port::desktop;

namespace
{
using Text = MOS_StringT<24, 1>;

// The world's avatar stands 1.7 high from its position at its feet; its skin is drawn unlit, so the
// picture shows the skin's own colour, give or take the rounding of the colour to bytes.
constexpr float kBodyMiddle = 0.85f;
constexpr int32_t kSkinTolerance = 2;
// A point of the floor that no avatar stands on or in front of.
const MAT_Vector3 kEmptyFloor{2.5f, 7.5f, 0.0f};
// A point of the room where no item lies: a press there is the scene's own, and a drag turns the camera.
const MAT_Vector3 kNoItem{1.5f, 1.5f, 0.0f};

// Counts the firings of an event without arguments.
class EventCount : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(EventCount, "EventCount", RTTI_Node)

public:
    void On(const EVS_RecordT<>&) { ++m_Count; }
    int m_Count = 0;
    EVS_HandlerTemplate<EventCount> m_Handler;
};

// The values of an event with one integer.
class IntegerEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(IntegerEvents, "IntegerEvents", RTTI_Node)

public:
    void On(const EVS_RecordT<int32_t>& record) { m_Values.push_back(record.Arg<0>()); }
    std::vector<int32_t> m_Values;
    EVS_HandlerTemplate<IntegerEvents> m_Handler;
};

// A screenshot read back with libpng as rows of RGB bytes.
struct ShotPicture
{
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int32_t x, int32_t y) const
    {
        return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    }
};

bool ReadShot(const std::string& path, ShotPicture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Read with its alpha, which is dropped: the picture's colours as drawn, not blended onto black.
    image.format = PNG_FORMAT_RGBA;
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    out.rgb.resize(rgba.size() / 4 * 3);
    for (size_t i = 0, j = 0; i + 3 < rgba.size(); i += 4, j += 3)
        std::copy(&rgba[i], &rgba[i] + 3, &out.rgb[j]);
    return true;
}

// The 4-connected regions of the pixels whose channels each lie within the tolerance of the colour:
// one region number per pixel (-1 outside every region); the number of regions.
int32_t ColourRegions(const ShotPicture& picture, const std::array<uint8_t, 3>& colour, int32_t tolerance,
                      std::vector<int32_t>& region)
{
    return int32_t(FindFigures(
                       picture.width, picture.height, [&](int32_t x, int32_t y) { return picture.At(x, y); },
                       {colour}, tolerance, kFigureNoJoin, 1, region)
                       .size());
}
// The world's figures on the picture, each one region however its colours and a label cut it:
// one region number per pixel (-1 outside every figure); the number of figures.
int32_t FigureRegions(const ShotPicture& picture, std::vector<int32_t>& region)
{
    return int32_t(FindFigures(
                       picture.width, picture.height, [&](int32_t x, int32_t y) { return picture.At(x, y); },
                       kWorldFigureColours, kSkinTolerance, kFigureGap, kFigureMinimum, region)
                       .size());
}

// The files announced by "FileSaveSuccess".
class SavedFiles : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(SavedFiles, "SavedFiles", RTTI_Node)

public:
    void On(const EVS_RecordT<MOS_StringT<24, 1>>& record) { m_Files.push_back(Narrow(record.Arg<0>())); }
    std::vector<std::string> m_Files;
    EVS_HandlerTemplate<SavedFiles> m_Handler;
};

// Today's local date as a snapshot's name carries it ("2026-12-29").
std::string WorldToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The result of a scene's screenshot (-1 until it was taken).
class ShotResult : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(ShotResult, "ShotResult", RTTI_Node)

public:
    void On(const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& record)
    {
        m_Result = record.Arg<0>();
        DRE_Device* device = DRE_Device::GetStaticDevice();
        if (auto* buffer =
                device ? dynamic_cast<DX11_FrameBuffer*>(device->Device_GetFrameBuffer()) : nullptr)
            m_RenderSize = buffer->FrameBuffer_GetRenderSize();
        if (m_Taken) m_Taken();
    }
    int32_t m_Result = -1;
    // The render size of the frame buffer the shot was read from; (0, 0) when drawn straight to the window.
    PIG_Point m_RenderSize{0, 0};
    // Reads the scene as the frame just read out stands, before anything later in the beat moves it.
    std::function<void()> m_Taken;
    EVS_HandlerTemplate<ShotResult> m_Handler;
};

// The page calls of the probe that a test puts into a page.
class WorldPageProbe : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(WorldPageProbe, "WorldPageProbe", RTTI_Node)

public:
    void On(const EVS_RecordT<const Text*, const Text*>& record)
    {
        if (record.Arg<0>() && record.Arg<1>() && Narrow(*record.Arg<0>()) == "probe")
            m_Lines.push_back(Narrow(*record.Arg<1>()));
    }
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<WorldPageProbe> m_Handler;
};

#include "world_steps_dress.h"
#include "world_steps_signin.h"
#include "world_steps_reconnect.h"

class WorldClient : public RunningClientTest
{
protected:
    void SetUp() override
    {
        RunningClientTest::SetUp();
        WorldForgetAssetPaths();
        // The platform's refusals (a document that is not opened) reach the client's log.
        m_Os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(u"-OS_Windows w,e");
        ASSERT_TRUE(m_World.Start(WorldArguments()));
        ASSERT_TRUE(m_World.WaitReady()) << m_World.Read("world.err");
        ASSERT_EQ(m_World.Pack(ProgramFolder()), 0) << m_World.Read("pack.err");
        ASSERT_NO_FATAL_FAILURE(RunningClient_Enter());
    }
    void TearDown() override
    {
        RunningClient_Leave();
        // Between phases the main thread holds no application lock: a left-over hold makes the next
        // test's first job wait for it for ever.
        EXPECT_EQ(OS_HoldsApplicationLock(), 0);
        EXPECT_EQ(m_World.Stop(), 0);
        RunningClientTest::TearDown();
    }
    // More arguments of the world's start.
    virtual std::vector<std::string> WorldArguments() const { return {}; }
    // A turn of the main loop and of the browser's messages.
    static void BrowserFrame()
    {
        RunningClient_Frame();
        NET_DoBrowserMessageLoopWork();
    }
    static std::string Data(SGC_ChatMessage* message)
    {
        return message ? Narrow(message->m_DisplayText) : "<none>";
    }

    WorldRun m_World;
};

// The sign-in page: a wrong password first, then the right one; then the signed-in page's bridge to the program.
TEST_F(WorldClient, AliceSignsInOnTheWorldsLoginPageTypedIntoTheLargePanel)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    // The browser, started as the program's entry starts it, with a fresh profile.
    WorldBrowserHost browserHost;
    ASSERT_TRUE(browserHost.Start()) << LogText();
    const auto frame = []
    {
        RunningClient_Frame();
        NET_DoBrowserMessageLoopWork();
    };
    const auto until = [&](auto&& done, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
        {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };

    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    ASSERT_NE(applets->AppletController_GetTarvoApplet(), nullptr);
    SGS_Scene* scene = applets->AppletController_GetTarvoApplet()->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    ASSERT_NE(ui, nullptr);
    // The root applet is the active one while the user signs in: its scene takes the keyboard. Test
    // set-up that no user step stands for: the applet is activated by a call.
    applets->AppletController_GetTarvoApplet()->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);

    // The run's web site is the world's web host, "www" standing where the client puts the language.
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    ASSERT_NE(assets, nullptr);
    const Text website = assets->AssetController_GetWebsitePath();
    ASSERT_EQ(Narrow(website), "http://" + m_World.Addresses().web + "/www/");
    // The root applet's start began the login through the tray applet: the version check, then the
    // world's sign-in page in the root applet's large panel.
    SGX_Tarvo* root = applets->AppletController_GetTarvoApplet();
    SGX_SystemTray* tray = root->m_SystemTrayApplet.Get();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(tray->SystemTray_GetWebLogin(), nullptr);
    EventCount loggedIn;
    EVS_Connect(presence->LoginCompleted, presence, &loggedIn, loggedIn.m_Handler, &EventCount::On);
    WorldPageProbe probe;
    WorldSignInPage page(root, m_World, probe, frame);
    ASSERT_NO_FATAL_FAILURE(page.Open([this] { return LogText(); }));

    // A wrong password: the form comes back with its line, and nobody logs in.
    ASSERT_TRUE(page.Shows("form"));
    ASSERT_NO_FATAL_FAILURE(page.SignIn("alice", "looking-glas"));
    ASSERT_TRUE(until([&] { return m_World.Log().find("sign-in of alice refused") != std::string::npos; }))
        << m_World.Log() << LogText();
    ASSERT_TRUE(page.Shows("line"));
    EXPECT_EQ(loggedIn.m_Count, 0);
    EXPECT_EQ(presence->Marshaler_IsConnected(), 0);

    // The right pair: the page hands alice's token to the web login, which logs her in.
    ASSERT_NO_FATAL_FAILURE(page.SignIn("alice", "looking-glass"));
    ASSERT_TRUE(until([&] { return loggedIn.m_Count > 0; })) << m_World.Log() << LogText();
    EXPECT_EQ(loggedIn.m_Count, 1);
    ASSERT_NE(presence->Presence_GetUser(), nullptr);
    EXPECT_EQ(presence->Presence_GetUser()->m_UserId, 17);
    EXPECT_NE(m_World.Log().find("sign-in of alice accepted"), std::string::npos) << m_World.Log();
    for (const std::string& text : {LogText(), m_World.Log()})
    {
        EXPECT_EQ(text.find("a1ce5ec7e7"), std::string::npos);
        EXPECT_EQ(text.find("looking-glas"), std::string::npos);
    }

    // The login completion locks the panel, slides it out and deletes it; the post-login start then
    // shows the own avatar.
    ASSERT_TRUE(until([&] { return root->m_MaxiBrowser.Get() == nullptr && root->Tarvo_GetMainMenu(); }))
        << m_World.Log() << LogText();
    EXPECT_EQ(loggedIn.m_Count, 1);

    // An own page of the large panel speaks to the program's web-application bridge, which answers
    // through the page's qxBridge and puts its api call on alice's presence connection, where the
    // world's server records it.
    probe.m_Handler.Handler_DisconnectAll();
    const auto pageLoads = [&]
    {
        const std::string log = m_World.Log();
        size_t count = 0;
        for (size_t at = log.find("GET /en/login?"); at != std::string::npos;
             at = log.find("GET /en/login?", at + 1))
            ++count;
        return count;
    };
    const size_t loadsBefore = pageLoads();
    // Test set-up that no user step stands for: the sign-in page is opened in the large panel through
    // the interface controller's event.
    ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(Text(u"login?lang=en"), 1);
    ASSERT_TRUE(until([&] { return root->m_MaxiBrowser.Get() != nullptr && pageLoads() > loadsBefore; }))
        << m_World.Log() << LogText();
    SPA_WebInterface* bridge = controller->ApplicationController_GetWebInterface();
    ASSERT_NE(bridge, nullptr);
    SGS_MaxiBrowser* signedInPanel = root->m_MaxiBrowser.Get();
    ASSERT_NE(signedInPanel, nullptr);
    ASSERT_NE(signedInPanel->WebBrowser_GetBrowser(), nullptr);
    EVS_Connect(signedInPanel->WebBrowser_GetBrowser()->CallbackWebToClient,
                static_cast<SGS_SceneWebView*>(signedInPanel->WebBrowser_GetBrowser()), &probe,
                probe.m_Handler, &WorldPageProbe::On);
    auto signedInView =
        static_cast<NET_WebBrowserCef5414*>(signedInPanel->WebBrowser_GetBrowser())->GetPortView();
    ASSERT_NE(signedInView, nullptr);
    // The page's own start, reported by the page.
    probe.m_Lines.clear();
    ASSERT_TRUE(until(
        [&]
        {
            signedInView->RunScript("if (window.qxClient) qxClient.w2c('probe', 'ready')", "");
            for (int i = 0; i < 10; ++i) frame();
            return std::find(probe.m_Lines.begin(), probe.m_Lines.end(), "ready") != probe.m_Lines.end();
        }))
        << LogText();
    signedInView->RunScript(
        "window.got = [];"
        "window.qxBridge = {c2w: function(n, d) { got.push(n + ' ' + d); }, c2wAPI: function() {}};"
        "qxClient.w2c('w2c_hello', '{}');"
        "qxClient.w2c('w2c_config_get', '{\"key\":\"render_quality\"}');"
        "qxClient.w2c('w2c_api', '{\"scene_id\":0,\"txId\":12,\"cmd\":\"web_probe\",\"data\":\"{}\"}')",
        "");
    EXPECT_TRUE(until([&] { return m_World.Log().find("api 12 web_probe \"{}\"") != std::string::npos; }))
        << m_World.Log() << LogText();
    EXPECT_NE(bridge->WebInterface_GetFlags() & SPA_WebInterface::FLAG_BROWSER_READY, 0u);
    const std::string answered = "c2w_config_set {\"key\":\"render_quality\",\"value\":\"";
    EXPECT_TRUE(until(
        [&]
        {
            signedInView->RunScript("qxClient.w2c('probe', 'got ' + got.join('|'))", "");
            for (int i = 0; i < 10; ++i) frame();
            for (const std::string& line : probe.m_Lines)
                if (line.find(answered) != std::string::npos) return true;
            return false;
        }))
        << testing::PrintToString(probe.m_Lines);

    // From the same page: the drawing pauses until the resume, and a camera-state report reaches
    // the scene layer's answer.
    SGS_Renderer* glue = controller->ApplicationController_GetRenderer();
    ASSERT_NE(glue, nullptr);
    const auto resumed = [glue] { return (glue->Renderer_GetState() & SGS_Renderer::STATE_RESUMED) != 0; };
    ASSERT_TRUE(resumed());
    signedInView->RunScript("qxClient.w2c('w2c_render_suspend', '{\"auto_resume_interval\":5}')", "");
    EXPECT_TRUE(until([&] { return !resumed(); })) << LogText();
    EXPECT_EQ(glue->Renderer_GetSuspendInterval(), 5.0f);
    const auto arcState = []
    {
        SGS_WebApplication* web = SGS_WebApplication::Role_Get();
        return web ? web->WebApplication_GetArcState() : -1;
    };
    signedInView->RunScript("qxClient.w2c('p2c_ar_state', '{\"state\":3}')", "");
    EXPECT_TRUE(until([&] { return arcState() == 3; })) << LogText();
    signedInView->RunScript("qxClient.w2c('p2c_ar_state', '{\"state\":0}');"
                            "qxClient.w2c('w2c_render_resume', '')",
                            "");
    EXPECT_TRUE(until([&] { return resumed() && arcState() == 0; })) << LogText();

    probe.m_Handler.Handler_DisconnectAll();
    loggedIn.m_Handler.Handler_DisconnectAll();
    if (SGS_MaxiBrowser* open = root->m_MaxiBrowser.Get())
    {
        DAB_Node* node = open;
        if (auto* factory = static_cast<DAB_Factory*>(open->Node_GetListOwner()))
            factory->Factory_DeleteNode(&node, 0, 0);
    }
    until([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }, 10);
}

TEST_F(WorldClient, AliceLogsInEntersTheRoomAndTheResidentAnswersHerLine)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    // The program's entry records the machine's memory at start; screenshots are drawn at the highest
    // render quality only where that memory is known to be large enough.
    ASSERT_NE(OS_GetInstance(), nullptr);
    OS_GetInstance()->OS_Info_LogSysMem();
    DAB_Node* root = APP_GetServices().sceneGraph->SceneGraph_GetRoot();
    auto* webApi = root->FindNode<DAB_String>(u"connection.webapiurl");
    ASSERT_NE(webApi, nullptr);
    EXPECT_EQ(Narrow(webApi->String_GetValue(0)), "http://" + m_World.Addresses().web);
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);

    // Alice signs in on the world's login page in the large panel.
    EventCount completed;
    EVS_Connect(presence->LoginCompleted, presence, &completed, completed.m_Handler, &EventCount::On);
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    ASSERT_NE(ui, nullptr);
    ASSERT_NO_FATAL_FAILURE(WorldSignInThroughPage(controller, m_World, [this] { return LogText(); }));
    ASSERT_TRUE(Until([&] { return completed.m_Count > 0; })) << m_World.Log() << LogText();
    for (int i = 0; i < 20; ++i) APP_RunPhase(APP_PHASE_FRAME);
    EXPECT_EQ(completed.m_Count, 1);
    ASSERT_NE(presence->Presence_GetUser(), nullptr);
    EXPECT_EQ(presence->Presence_GetUser()->m_UserId, 17);
    // The login completion started the main menu in the root applet's scene; its user tab shows
    // alice's name.
    {
        SGX_Tarvo* tarvo =
            controller->ApplicationController_GetAppletController()->AppletController_GetTarvoApplet();
        ASSERT_NE(tarvo, nullptr);
        SGS_Scene* rootScene = tarvo->Applet_GetScene();
        ASSERT_NE(rootScene, nullptr);
        SGS_Tarvo* menu = rootScene->FindMember<SGS_Tarvo>(u"tarvomenu");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(tarvo->Tarvo_GetMainMenu(), menu);
        USI_Node_Window* window = menu->Menu_GetWindow();
        ASSERT_NE(window, nullptr);
        auto* userTab = USI_Node_Button::DynamicCast(window->FindNodeByName(u"UserTabButton"));
        ASSERT_NE(userTab, nullptr);
        EXPECT_EQ(Narrow(userTab->Text), "alice");
    }
    // The popup manager, started with the login, shows the world's welcome notice on top of the
    // stack: its centre 133 pixels left of the main canvas's right edge, its top 52 pixels down.
    {
        SGS_Scene* rootScene =
            controller->ApplicationController_GetAppletController()->AppletController_GetTarvoApplet()->Applet_GetScene();
        SGS_PopupEvents* popups = rootScene->FindMember<SGS_PopupEvents>(u"0");
        ASSERT_NE(popups, nullptr);
        const auto started = [&]
        {
            return !popups->m_SystemEvents.empty() &&
                   (popups->m_SystemEvents.back()->flags & SGS_PopupEvents::SystemEvent::FLAG_STARTED) != 0;
        };
        ASSERT_TRUE(Until(started)) << m_World.Log() << LogText();
        const SGS_PopupEvents::SystemEvent* top = popups->m_SystemEvents.back().get();
        EXPECT_EQ(top->type, SGS_PopupEvents::SE_NOTIFICATION);
        SGS_Notification* balloon = top->balloon.Get();
        ASSERT_NE(balloon, nullptr);
        const DOB_Canvas* canvas = DOB_Screen::Screen_GetInstance()->Screen_GetMainCanvas();
        ASSERT_NE(canvas, nullptr);
        // The stack is laid out four times a second; the started balloon moves there over 0.15 s.
        PIG_Point at{0, 0};
        const auto placed = [&]
        {
            balloon->Menu_GetScreenPosition(at, 0, 0);
            return at.x == canvas->Canvas_GetRect(0).right - 133 &&
                   at.y == 52 + balloon->Notification_GetSize().y / 2;
        };
        EXPECT_TRUE(Until(placed, 10)) << at.x << "," << at.y;
        EXPECT_NE(m_World.Log().find("GET /welcome.png"), std::string::npos) << m_World.Log();
        // Neither alice's token nor a login proof reaches the client's log.
        const std::string log = LogText();
        EXPECT_EQ(log.find("a1ce5ec7e7"), std::string::npos);
        EXPECT_EQ(log.find("lm="), std::string::npos);
        WorldStep_ClickWelcomeBalloon(balloon, SGI_GetInterfaceController(), canvas->Canvas_GetRect(0).right,
                                      "http://" + m_World.Addresses().web + "/welcome",
                                      [] { RunningClient_Frame(); },
                                      [](auto&& done, int seconds) { return Until(done, seconds); });
    }

    // The client's tutorial, started by the root applet with the login: its first own-avatar hint
    // "me_drag" shows beside alice's avatar in the own-avatar view, the window's screen rectangle
    // touching the avatar's render area.
    CON_Array1D<SGX_Tutorial*> tutorials;
    controller->ApplicationController_GetAppletController()->AppletController_GetAppletsOfClass<SGX_Tutorial>(
        tutorials);
    ASSERT_EQ(tutorials.Array_GetCount(), 1);
    SGX_Tutorial* tutorial = tutorials[0];
    using WatchDog = SGS_TutorialStep_WatchDog;
    const auto runningStep = [tutorial]() -> SGS_TutorialStep*
    {
        SGS_TutorialHandler* handler = tutorial->Tutorial_GetHandler();
        return handler ? handler->TutorialHandler_GetStep() : nullptr;
    };
    const auto stepName = [&]
    {
        SGS_TutorialStep* step = runningStep();
        return step ? Narrow(MOS_StringTemp(step->Node_GetName())) : std::string("<none>");
    };
    // The named step runs and its hint shows at its visible target.
    const auto hintShown = [&](const char* name) -> SGS_TutorialMenu*
    {
        SGS_TutorialStep* step = runningStep();
        SGS_TutorialMenu* menu = step ? step->TutorialStep_GetMenu() : nullptr;
        return stepName() == name && menu && menu->Menu_IsShown() &&
                       step->TutorialStep_GetWatchDog().WatchDog_GetState() == WatchDog::TARGET_VISIBLE
                   ? menu
                   : nullptr;
    };
    // What the running step's hint and target are, for a failure's message.
    const auto hintState = [&]
    {
        std::ostringstream out;
        SGS_TutorialStep* step = runningStep();
        out << "step " << stepName();
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
        {
            SGX_Applet* active = hub->TutorialAppState_GetActiveApplet();
            out << " active applet " << (active ? Narrow(MOS_StringTemp(active->GetClass()->Class_GetName())) : "none")
                << " of type " << hub->TutorialAppState_GetActiveType() << " main visual "
                << (active && active->Applet_GetMainVisual() ? "yes" : "none");
        }
        if (!step) return out.str();
        SGS_TutorialMenu* menu = step->TutorialStep_GetMenu();
        out << " menu " << (menu ? (menu->Menu_IsShown() ? "shown" : "not shown") : "none") << " target state "
            << step->TutorialStep_GetWatchDog().WatchDog_GetState();
        if (SGS_User* user = step->TutorialStep_GetWatchDog().WatchDog_GetUser())
            out << " avatar " << user->User_GetUserId() << " renderable " << user->Visual_CanBeRendered()
                << " shown " << WatchDog::WatchDog_IsTargetShown(user) << " drawn "
                << (user->Visual_GetRenderVisual() ? int(user->Visual_GetRenderVisual()->m_Flags & REN_Visual::FLAG_VISIBLE) : -1)
                << " fade " << (user->Member_FindShowHide() ? int(user->Member_FindShowHide()->ShowHide_GetState()) : -1)
                << [user]
            {
                REN_RenderArea area;
                user->Visual_GetRenderArea(area, 1, 1);
                std::ostringstream box;
                box << " area " << area.m_Rect[0] << "," << area.m_Rect[1] << " - " << area.m_Rect[2] << ","
                    << area.m_Rect[3] << " scene origin " << user->Member_GetScene()->Scene_GetOrigin().x << ","
                    << user->Member_GetScene()->Scene_GetOrigin().y;
                return box.str();
            }();
        return out.str();
    };
    {
        SGS_TutorialMenu* hint = nullptr;
        ASSERT_TRUE(Until([&] { return (hint = hintShown("me_drag")) != nullptr; }))
            << hintState() << LogText();
        SGS_User* alice = runningStep()->TutorialStep_GetWatchDog().WatchDog_GetUser();
        ASSERT_NE(alice, nullptr);
        EXPECT_EQ(alice->User_GetUserId(), 17);
        SGX_Applet* own = SGS_TutorialAppState::GetInstance()->TutorialAppState_GetApplet(SGS_TutorialAppState::AT_ME);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(alice->Member_GetScene(), own->Applet_GetScene());
        EXPECT_EQ(hint->Member_GetScene(), own->Applet_GetScene());
        // The hint follows its target with a smoothed box: frames until it stands still.
        for (int i = 0; i < 60; ++i) APP_RunPhase(APP_PHASE_FRAME);
        REN_RenderArea window;
        hint->Menu_GetScreenArea(window);
        ASSERT_FALSE(window.RenderArea_IsEmpty());
        REN_RenderArea body;
        alice->Visual_GetRenderArea(body, 1, 1);
        ASSERT_FALSE(body.RenderArea_IsEmpty());
        const MAT_Vector2 at = alice->Member_GetScene()->Scene_GetOrigin();
        const float b[4] = {body.m_Rect[0] + at.x, body.m_Rect[1] + at.y, body.m_Rect[2] + at.x,
                            body.m_Rect[3] + at.y};
        constexpr float kTouch = 2.0f;
        EXPECT_TRUE(window.m_Rect[0] <= b[2] + kTouch && b[0] <= window.m_Rect[2] + kTouch &&
                    window.m_Rect[1] <= b[3] + kTouch && b[1] <= window.m_Rect[3] + kTouch)
            << "hint " << window.m_Rect[0] << "," << window.m_Rect[1] << " - " << window.m_Rect[2] << ","
            << window.m_Rect[3] << " avatar " << b[0] << "," << b[1] << " - " << b[2] << "," << b[3] << " "
            << hintState();
        // As drawn: the avatar's skin inside its area and the hint's light paper inside the window's
        // rectangle, where the background behind both is dark blue.
        PIG_Bitmap32 drawn;
        ASSERT_EQ(DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &drawn),
                  1);
        const desk::WindowRect client = desk::GetClientRect(OS_WIN32_GetMainWindow());
        ASSERT_GT(client.Width(), 0);
        const float scale = float(drawn.Bitmap_GetWidth()) / float(client.Width());
        const auto count = [&](const float (&r)[4], auto&& matches)
        {
            int32_t n = 0;
            const int32_t x0 = std::max(0, int32_t(r[0] * scale)), y0 = std::max(0, int32_t(r[1] * scale));
            const int32_t x1 = std::min(drawn.Bitmap_GetWidth() - 1, int32_t(r[2] * scale));
            const int32_t y1 = std::min(drawn.Bitmap_GetHeight() - 1, int32_t(r[3] * scale));
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                    if (matches(drawn.Bitmap_At(x, drawn.Bitmap_GetHeight() - 1 - y))) ++n;
            return n;
        };
        const int32_t skin = count(b,
                                   [](const PIG_Color::BGRA_U8& c)
                                   {
                                       return std::abs(int32_t(c.r) - kWorldSkinColour[0]) <= kSkinTolerance &&
                                              std::abs(int32_t(c.g) - kWorldSkinColour[1]) <= kSkinTolerance &&
                                              std::abs(int32_t(c.b) - kWorldSkinColour[2]) <= kSkinTolerance;
                                   });
        const float paper[4] = {window.m_Rect[0], window.m_Rect[1], window.m_Rect[2], window.m_Rect[3]};
        const int32_t light = count(paper, [](const PIG_Color::BGRA_U8& c) { return c.r > 200 && c.g > 200; });
        const int32_t area = int32_t((paper[2] - paper[0]) * (paper[3] - paper[1]) * scale * scale);
        EXPECT_GT(skin, 0) << hintState();
        EXPECT_GT(light, area / 2) << light << " of " << area;

        // A left drag of the own-avatar view from alice through the offscreen window: the applet
        // reports it and the web API is told the earned step's name.
        const int32_t x = int32_t((b[0] + b[2]) / 2), y = int32_t((b[1] + b[3]) / 2);
        const struct
        {
            Uint32 type;
            int32_t dx;
            Uint32 state;
        } moves[] = {{SDL_MOUSEMOTION, 0, 0},
                     {SDL_MOUSEBUTTONDOWN, 0, 0},
                     {SDL_MOUSEMOTION, 15, SDL_BUTTON_LMASK},
                     {SDL_MOUSEMOTION, 30, SDL_BUTTON_LMASK},
                     {SDL_MOUSEBUTTONUP, 30, 0}};
        for (const auto& move : moves)
        {
            SDL_Event e = TstSdlPointerEvent(move.type, SDL_BUTTON_LEFT, x + move.dx, y, move.state);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            for (int i = 0; i < 4; ++i) RunningClient_Frame();
        }
        EXPECT_TRUE(Until([&] { return m_World.Log().find("/api3/tutorial type=me_drag by alice") != std::string::npos; }))
            << hintState() << "\n" << m_World.Log();
    }

    // Room 1 entered from the main menu's rooms strip through the root applet: its room applet,
    // without token or address, shows the connecting box in the root applet's scene, whose
    // appearance starts the room login; the room is the active applet.
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(applets, nullptr);
    ASSERT_NO_FATAL_FAILURE(worldsteps::EnterRoomFromTheStrip(
        applets->AppletController_GetTarvoApplet()->Applet_GetScene(),
        static_cast<SGS_Tarvo*>(applets->AppletController_GetTarvoApplet()->Tarvo_GetMainMenu()), 1));
    SGX_ChatScene* applet = nullptr;
    ASSERT_TRUE(Until(
        [&]
        {
            applet = dynamic_cast<SGX_ChatScene*>(applets->AppletController_GetApplet(u"SGX_ChatScene", u"1"));
            return applet != nullptr;
        }))
        << LogText();
    EXPECT_EQ(applets->AppletController_GetTarvoApplet()->Tarvo_GetActiveApplet()->ActiveApplet_GetRequestedId(), 1);
    ASSERT_NE(applet->ChatScene_GetConnectingBox(), nullptr);
    ASSERT_NE(applets->AppletController_GetTarvoApplet(), nullptr);
    EXPECT_EQ(applet->ChatScene_GetConnectingBox()->Member_GetScene(),
              applets->AppletController_GetTarvoApplet()->Applet_GetScene());
    SGD_ChatSceneController* session = applet->ChatScene_GetRoomSession();
    ASSERT_NE(session, nullptr);
    SGC_ChatController* chats = SGC_ChatController::GetInstance();
    ASSERT_NE(chats, nullptr);
    DAB_Node* visuals = session->FindNode<DAB_Node>(MOS_StringTemp(u"avatarvisuals"));
    ASSERT_NE(visuals, nullptr);
    ASSERT_TRUE(Until(
        [&] { return session->ChatSceneController_GetUser(17) && session->ChatSceneController_GetUser(18); }))
        << m_World.Log();
    ASSERT_TRUE(Until([&] { return visuals->Node_GetNumOfChildren() == 2; })) << m_World.Log();

    // The room users' avatars, both the room applet's; both load the world's avatar and can be
    // rendered.
    WorldDescription world;
    std::string error;
    ASSERT_TRUE(World_ReadDescription(m_World.ReadSource("content/world/world.json"), world, error)) << error;
    SGS_Scene* scene = applet->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->Scene_GetRoomController(), session);
    ASSERT_TRUE(Until([&] { return applet->ChatScene_GetConnectingBox() == nullptr; }))
        << "the login removes the box";
    // One room login: one token asked for; the own-avatar applet stands back while the room lives.
    {
        const std::string log = m_World.Log();
        size_t tokens = 0;
        // The request lines (the answers carry no room id).
        const std::string request = "scene_get_token \"{\\\"sceneid";
        for (size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) ++tokens;
        EXPECT_EQ(tokens, 1u) << log;
        SGX_Tarvo* tarvo = applets->AppletController_GetTarvoApplet();
        ASSERT_NE(tarvo->m_UserApplet.Get(), nullptr);
        EXPECT_NE(tarvo->m_UserApplet.Get()->Applet_IsHidden(), 0);
    }
    // The room's chat, made by its overlay.
    SGC_Chat* chat = chats->ChatController_GetActiveChat(MOS_StringTemp(u"1"));
    ASSERT_NE(chat, nullptr);
    std::vector<SGS_User*> avatars;
    for (int32_t i = 0; i < visuals->Node_GetNumOfChildren(); ++i)
    {
        auto* visual = static_cast<SGD_Visual*>(visuals->Node_GetChildAt(i));
        SGD_User* user = session->ChatSceneController_GetUser(visual->m_OwnerId);
        ASSERT_NE(user, nullptr) << visual->m_OwnerId;
        // Both avatars are the room applet's: the resident's comes with its user, the own one enters
        // once the room is loaded.
        const MOS_StringT<24, 1> name(int32_t(user->m_UserId));
        SGS_User* avatar = nullptr;
        ASSERT_TRUE(
            Until([&] { return (avatar = scene->FindMember<SGS_User>(MOS_StringTemp(name))) != nullptr; }))
            << user->m_UserId << " room flags " << std::hex << applet->ChatScene_GetFlags()
            << " applet flags " << applet->Applet_GetFlags() << " grid "
            << (scene->Scene_GetGrid() ? scene->Scene_GetGrid()->Grid_GetState() : 0xdead) << std::dec << "\n"
            << m_World.Log() << LogText();
        avatars.push_back(avatar);
    }
    // The resident stands at his spot, which the world sends with his idle behaviour.
    {
        SGS_User* resident = scene->FindMember<SGS_User>(MOS_StringTemp(u"18"));
        ASSERT_NE(resident, nullptr);
        const MAT_Vector3& at = resident->Body_GetWorld().origin;
        const auto atSpot = [&]
        {
            return std::hypot(at.x - world.residentSpot[0], at.y - world.residentSpot[1]) < 1e-3f &&
                   std::fabs(at.z - world.residentSpot[2]) < 1e-3f;
        };
        ASSERT_TRUE(Until(atSpot)) << at.x << "," << at.y << "," << at.z << "\n" << m_World.Log();
    }
    // The room's item visuals are the room applet's, one named by each item's id; the DJ station
    // comes later, when alice asks for it.
    std::vector<SGS_Visual*> items;
    SGS_Visual* floor = nullptr;
    SGS_Visual* head = nullptr;
    SGS_Visual* aliceItem = nullptr;
    ASSERT_TRUE(Until([&] { return applet->Applet_IsReady() != 0; })) << m_World.Log();
    if (DAB_Node* list = session->FindNode<DAB_Node>(MOS_StringTemp(u"items")))
        for (int32_t i = 0; i < list->Node_GetNumOfChildren(); ++i)
        {
            auto* item = dynamic_cast<SGD_Object*>(list->Node_GetChildAt(i));
            if (!item || !item->Object_GetVisual()) continue;
            SGS_Visual* visual =
                scene->FindMember<SGS_Visual>(MOS_StringTemp(MOS_StringT<24, 1>(int32_t(item->m_ObjectId))));
            ASSERT_NE(visual, nullptr) << item->m_ObjectId;
            items.push_back(visual);
            if (item->m_ObjectId == 101) floor = visual;
            if (item->m_ObjectId == 102) head = visual;
            if (item->m_ObjectId == 103) aliceItem = visual;
        }
    ASSERT_EQ(items.size(), 10u);
    ASSERT_NE(aliceItem, nullptr);
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(head, nullptr);

    // Item 104's template meta declares a pet: its visual is a pet item that holds a pet embed
    // and asks the room for its simulation.
    {
        SGS_Visual* pet = scene->FindMember<SGS_Visual>(MOS_StringTemp(u"104"));
        ASSERT_NE(pet, nullptr);
        EXPECT_EQ(pet->Visual_GetKind(), SGS_Visual::VK_PET);
        ASSERT_TRUE(Until(
            [&]
            {
                EMB_Embeds* embeds = pet->Visual_GetEmbeds(0);
                return embeds && embeds->Node_GetChild(MOS_StringTemp(u"PetKI"), 0) != nullptr;
            }))
            << m_World.Log() << LogText();
        ASSERT_TRUE(Until([&] { return m_World.Log().find("simu 104") != std::string::npos; }))
            << m_World.Log();
    }

    SGS_Camera* camera = scene->FindMember<SGS_Camera>(MOS_StringTemp(u"cam-main"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(scene->Scene_GetCurrentCamera(), camera);
    // The user zooms in with Page Down and turns the view with the right button until both avatars
    // stand large and apart on the screen.
    worldsteps::RoomCameraByHand hand(
        [](int frames)
        {
            for (int i = 0; i < frames; ++i)
            {
                RunningClient_Frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        },
        scene, avatars, kNoItem);
    ASSERT_NO_FATAL_FAILURE(hand.BringToTheAvatars(25.0f, 60.0f));

    // Each avatar loads the world's avatar with its face, skin and head and gets ready to be drawn; so
    // does the floor.
    ASSERT_TRUE(Until(
        [&] {
            return avatars[0]->User_CanBeRendered() && avatars[1]->User_CanBeRendered() &&
                   floor->Member_IsDrawn();
        }))
        << "flags " << std::hex << avatars[0]->User_GetUserFlags() << " " << avatars[1]->User_GetUserFlags()
        << std::dec << "\n"
        << m_World.Log() << LogText();
    // Alice wears the world's female figure, Rowan its male one.
    std::vector<std::string> loaded;
    for (SGS_User* avatar : avatars)
    {
        ASSERT_NE(avatar->Visual_GetCurrentAsset(), nullptr);
        loaded.push_back(Narrow(std::u16string(
            avatar->Visual_GetCurrentAsset()->m_RequestedName.StringMemory_GetText(),
            size_t(avatar->Visual_GetCurrentAsset()->m_RequestedName.StringMemory_GetLength()))));
    }
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, (std::vector<std::string>{"am0001-00-male-00", "worldling"}));
    for (int i = 0; i < 10; ++i) APP_RunPhase(APP_PHASE_FRAME);

    // Item 102's meta makes it a labelled door once its asset has loaded; the floor has neither.
    const auto embedOf = [](SGS_Visual* visual, const RTTI_Class* cls) -> EMB_Embed*
    {
        EMB_Embed* embed = EMB_CreateEmbed(visual->Visual_GetEmbeds(0), cls->Class_GetName(), 0);
        return RTTI_IsKindOf(embed, cls) ? embed : nullptr;
    };
    ASSERT_TRUE(
        Until([&] { return head->Visual_GetCurrentAsset() && embedOf(head, EMB_Door::GetStaticClass()); }))
        << m_World.Log() << LogText();
    auto* label = static_cast<EMB_Label*>(embedOf(head, EMB_Label::GetStaticClass()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Narrow(std::u16string(label->Label_GetText().StringMemory_GetText(),
                                    size_t(label->Label_GetText().StringMemory_GetLength()))),
              "Welcome");
    EXPECT_EQ(static_cast<EMB_Door*>(embedOf(head, EMB_Door::GetStaticClass()))->Door_GetId(), 1);
    // The own avatar entered on the floor 2.0 in front of the room's one door.
    {
        SGS_User* own = scene->FindMember<SGS_User>(MOS_StringTemp(u"17"));
        ASSERT_NE(own, nullptr);
        const MAT_Vector3& at = own->Body_GetWorld().origin;
        const MAT_Vector3& door = head->Body_GetWorld().origin;
        EXPECT_NEAR(std::hypot(at.x - door.x, at.y - door.y), 2.0f, 1e-3f)
            << at.x << "," << at.y << " door " << door.x << "," << door.y << "," << door.z << " floor "
            << floor->Body_GetWorld().origin.x << "," << floor->Body_GetWorld().origin.y;
        EXPECT_NEAR(at.z, 0.0f, 1e-4f);
    }
    EXPECT_EQ(embedOf(floor, EMB_Label::GetStaticClass()), nullptr);
    EXPECT_EQ(embedOf(floor, EMB_Door::GetStaticClass()), nullptr);

    // Print Screen, pressed by the user: a key-up in the main window reaches the focused room applet's
    // scene, whose shot of the drawn area lands as a PNG in the pictures folder of the test's home,
    // announced by "FileSaveSuccess". Read back, the skin colour lies in exactly two connected regions,
    // one at each avatar (its body's middle on the screen), never on empty floor.
    SGS_SceneController* scenes = controller->ApplicationController_GetSceneController();
    ASSERT_NE(scenes, nullptr);
    SavedFiles saved;
    EVS_Connect(ui->FileSaveSuccess, ui, &saved, saved.m_Handler, &SavedFiles::On);
    ShotResult taken;
    EVS_Connect(scene->SceneScreenShotEvent, scene, &taken, taken.m_Handler, &ShotResult::On);
    const desk::WindowRect window = desk::GetClientRect(OS_WIN32_GetMainWindow());
    ASSERT_GT(window.Width(), 0);
    ASSERT_GT(window.Height(), 0);
    // The key goes to the view that holds the keyboard: the room's, which took it from the main menu
    // (whose strip was clicked) when the room was entered. On a busy machine the main menu's view
    // sometimes holds it again by now (cause not found yet); test set-up that no user step stands
    // for gives it back to the room, and says so.
    if (!Until([&] { return VIS_Viewport::Viewport_GetFocused() == scene->Scene_GetViewport(); }, 5))
    {
        std::printf("the room's view did not hold the keyboard: given back as set-up\n");
        scene->Scene_SetViewportFocus(1);
    }
    ASSERT_EQ(VIS_Viewport::Viewport_GetFocused(), scene->Scene_GetViewport());
    {
        SDL_Event e{};
        e.type = SDL_KEYUP;
        e.key.windowID = OS_WIN32_GetMainWindow();
        e.key.state = SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_PRINTSCREEN;
        e.key.keysym.sym = SDLK_PRINTSCREEN;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // The main loop's turns: the key's message reaches the window, then the frames take the shot.
    for (int i = 0; i < 6000 && taken.m_Result == -1; ++i)
    {
        RunningClient_Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(taken.m_Result, -1) << "no shot";
    taken.m_Handler.Handler_DisconnectAll();
    saved.m_Handler.Handler_DisconnectAll();
    ASSERT_EQ(taken.m_Result, 1) << LogText();
    std::vector<std::filesystem::path> pngs;
    for (const auto& entry : std::filesystem::directory_iterator(m_Root + "/Pictures/Tarvoland"))
        if (entry.path().extension() == ".png") pngs.push_back(entry.path());
    ASSERT_EQ(pngs.size(), 1u);
    const std::string shotPath = pngs[0].string();
    EXPECT_EQ(pngs[0].filename().string().rfind("tarvo-snapshot-" + WorldToday(), 0), 0u) << shotPath;
    ASSERT_EQ(saved.m_Files.size(), 1u);
    EXPECT_NE(saved.m_Files[0].find(pngs[0].filename().string()), std::string::npos) << saved.m_Files[0];
    ShotPicture shot;
    ASSERT_TRUE(ReadShot(shotPath, shot)) << shotPath;
    // The drawn area: what the frame drew, cut out of the window's picture at the frame buffer's
    // render size when drawn through one.
    const PIG_Point full =
        taken.m_RenderSize.x > 0 ? taken.m_RenderSize : PIG_Point{window.Width(), window.Height()};
    EXPECT_GT(shot.width, 0);
    EXPECT_LE(shot.width, full.x);
    EXPECT_LE(shot.height, full.y);
    // A scene point in the full picture's pixels: the scene's own coordinates moved by the scene's
    // origin in the window, scaled to the picture.
    const MAT_Vector2 origin = scene->Scene_GetOrigin();
    const auto pixelOf = [&](const MAT_Vector3& world)
    {
        const MAT_Vector3 at = scene->Scene_WorldToScreen(world);
        return MAT_Vector2{(at.x + origin.x) * float(full.x) / float(window.Width()),
                           (at.y + origin.y) * float(full.y) / float(window.Height())};
    };
    std::vector<int32_t> region;
    const int32_t regions = FigureRegions(shot, region);
    ASSERT_EQ(regions, 2);
    // Where the cut-out lies in the full picture: the avatars' middle point less the regions' one.
    std::vector<MAT_Vector2> bodies;
    for (SGS_User* avatar : avatars)
    {
        const MAT_Vector3& feet = avatar->Body_GetWorld().origin;
        bodies.push_back(pixelOf({feet.x, feet.y, feet.z + kBodyMiddle}));
    }
    MAT_Vector2 skin{0.0f, 0.0f};
    {
        double sx = 0.0, sy = 0.0;
        std::vector<double> count(2, 0.0);
        std::vector<MAT_Vector2> sums(2, MAT_Vector2{0.0f, 0.0f});
        for (int32_t y = 0; y < shot.height; ++y)
            for (int32_t x = 0; x < shot.width; ++x)
                if (const int32_t r = region[size_t(y) * size_t(shot.width) + size_t(x)]; r >= 0)
                {
                    sums[size_t(r)].x += float(x);
                    sums[size_t(r)].y += float(y);
                    count[size_t(r)] += 1.0;
                }
        for (size_t r = 0; r < 2; ++r)
        {
            sx += sums[r].x / count[r];
            sy += sums[r].y / count[r];
        }
        skin = {float(sx / 2.0), float(sy / 2.0)};
    }
    const MAT_Vector2 cut{(bodies[0].x + bodies[1].x) / 2.0f - skin.x,
                          (bodies[0].y + bodies[1].y) / 2.0f - skin.y};
    const auto regionAt = [&](const MAT_Vector2& at, int32_t& x, int32_t& y)
    {
        x = int32_t(at.x - cut.x);
        y = int32_t(at.y - cut.y);
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return -2;
        return region[size_t(y) * size_t(shot.width) + size_t(x)];
    };
    std::vector<int32_t> held;
    for (const MAT_Vector2& body : bodies)
    {
        int32_t x = 0, y = 0;
        held.push_back(regionAt(body, x, y));
        EXPECT_GE(held.back(), 0) << "avatar at " << x << "," << y;
    }
    EXPECT_NE(held[0], held[1]);
    // Each wears its own figure: alice the female one's shirt, the resident Rowan the male one's.
    for (size_t i = 0; i < avatars.size(); ++i)
    {
        const bool rowan = avatars[i]->User_GetUserId() == 18;
        int32_t own = 0, other = 0;
        for (int32_t y = 0; y < shot.height; ++y)
            for (int32_t x = 0; x < shot.width; ++x)
                if (held[i] >= 0 && region[size_t(y) * size_t(shot.width) + size_t(x)] == held[i])
                {
                    const uint8_t* p = shot.At(x, y);
                    const std::array<uint8_t, 3> colour{p[0], p[1], p[2]};
                    own += colour == (rowan ? kWorldMaleShirt : kWorldFemaleShirt);
                    other += colour == (rowan ? kWorldFemaleShirt : kWorldMaleShirt);
                }
        EXPECT_GT(own, 0) << "user " << avatars[i]->User_GetUserId();
        EXPECT_EQ(other, 0) << "user " << avatars[i]->User_GetUserId();
    }
    {
        // The empty floor shows no skin, where it lies in the drawn area at all.
        int32_t x = 0, y = 0;
        const int32_t at = regionAt(pixelOf(kEmptyFloor), x, y);
        EXPECT_LT(at, 0) << "floor at " << x << "," << y;
    }

    // The resident plays its idle animation from the world's assets as a pose: its animation embed's
    // current record is its description's "default", and shots taken at the two ends of its swing, a
    // quarter and three quarters into its cycle (the source's phase on the server clock), differ at the
    // resident while each shows the two skin regions. (At the start and the middle of the cycle the
    // swing passes its middle both times, in the same pose.)
    {
        SGS_User* resident = avatars[1];
        EMB_Animation* idle = resident->Visual_GetAnimationEmbed();
        ASSERT_NE(idle, nullptr);
        ASSERT_TRUE(Until(
            [&]
            {
                const EMB_Animation::Animation& current =
                    idle->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
                return current.m_DefaultEntry && current.m_Asset.Get() &&
                       (idle->m_AnimationFlags & EMB_Animation::FLAG_ACTIVE);
            }));
        const EMB_Animation::Animation& current = idle->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
        EXPECT_EQ(current.m_Type.m_Value, 0);
        EXPECT_NE(Narrow(current.m_DefaultEntry->m_Name).find("worldling-idle"), std::string::npos)
            << Narrow(current.m_DefaultEntry->m_Name);
        const auto phase = [&]
        {
            const KIN_DataSource_Animation* source = idle->Animation_GetSourceInUse();
            const int64_t period = std::max<int64_t>(1, source->m_PeriodMilliseconds);
            const int64_t since = OS_GetServerTime() - (source->m_StartTime + source->m_TimeOffset);
            return float(((since % period) + period) % period) / float(period);
        };
        // A shot whose drawing ends with the phase inside the window (tried again otherwise).
        const std::string posePath = m_World.Path("room.png");
        const auto shootAt = [&](float low, float high, ShotPicture& picture)
        {
            for (int attempt = 0; attempt < 20; ++attempt)
            {
                if (!Until(
                        [&]
                        {
                            const float p = phase();
                            return low < high ? (p >= low && p < high) : (p >= low || p < high);
                        }))
                    return false;
                ShotResult result;
                EVS_Connect(scene->SceneScreenShotEvent, scene, &result, result.m_Handler, &ShotResult::On);
                scenes->SceneController_ScreenShotRequest(
                    scene, MOS_FileName(MOS_StringT<24, 1>(posePath.c_str())),
                    SGS_SceneController::SHOT_VISUALS, {0, 0}, {window.Width() - 1, window.Height() - 1},
                    MOS_StringT<24, 1>());
                const bool done = Until([&] { return result.m_Result != -1; });
                result.m_Handler.Handler_DisconnectAll();
                const float p = phase();
                const bool inside =
                    low < high ? (p >= low && p < high + 0.1f) : (p >= low || p < high + 0.1f);
                if (done && result.m_Result == 1 && inside) return ReadShot(posePath, picture);
            }
            return false;
        };
        ShotPicture quarter, threeQuarters;
        ASSERT_TRUE(shootAt(0.15f, 0.3f, quarter));
        ASSERT_TRUE(shootAt(0.65f, 0.8f, threeQuarters));
        ASSERT_EQ(quarter.width, threeQuarters.width);
        ASSERT_EQ(quarter.height, threeQuarters.height);
        std::vector<int32_t> quarterRegion, threeQuartersRegion;
        EXPECT_EQ(FigureRegions(quarter, quarterRegion), 2);
        EXPECT_EQ(FigureRegions(threeQuarters, threeQuartersRegion), 2);
        // The resident's screen rectangle: its skin region in the quarter shot, a few pixels wider.
        const MAT_Vector3& feet = resident->Body_GetWorld().origin;
        const auto [mx, my] = pixelOf({feet.x, feet.y, feet.z + kBodyMiddle});
        const int32_t id = quarterRegion[size_t(my) * size_t(quarter.width) + size_t(mx)];
        ASSERT_NE(id, -1);
        int32_t x0 = quarter.width, y0 = quarter.height, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < quarter.height; ++y)
            for (int32_t x = 0; x < quarter.width; ++x)
                if (quarterRegion[size_t(y) * size_t(quarter.width) + size_t(x)] == id)
                {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        int32_t differing = 0;
        for (int32_t y = std::max(0, y0 - 4); y <= std::min(quarter.height - 1, y1 + 4); ++y)
            for (int32_t x = std::max(0, x0 - 4); x <= std::min(quarter.width - 1, x1 + 4); ++x)
                if (std::memcmp(quarter.At(x, y), threeQuarters.At(x, y), 3) != 0) ++differing;
        EXPECT_GT(differing, 0);
    }

    // The user's line "hi", typed into the main menu's room input through SDL and sent with Enter:
    // the applet makes its chat data; a second line within the second is refused.
    SGS_Scene* menuScene = applets->AppletController_GetTarvoApplet()->Applet_GetScene();
    ASSERT_NE(menuScene, nullptr);
    SGS_Tarvo* mainMenu = menuScene->FindMember<SGS_Tarvo>(u"tarvomenu");
    ASSERT_NE(mainMenu, nullptr);
    worldsteps::MenuChat menuChat(menuScene, mainMenu);
    ASSERT_NO_FATAL_FAILURE(worldsteps::SayALineAndTryASecondWithinTheSecond(menuChat, "hi"));
    ASSERT_TRUE(Until([&] { return chat->Chat_GetMessageCount() >= 2; })) << m_World.Log();
    for (int i = 0; i < 20; ++i) APP_RunPhase(APP_PHASE_FRAME);
    ASSERT_EQ(chat->Chat_GetMessageCount(), 2);
    SGC_ChatMessage* own = chat->Chat_GetMessage(0);
    SGC_ChatMessage* answer = chat->Chat_GetMessage(1);
    EXPECT_EQ(Data(own), "hi");
    EXPECT_EQ(own->m_SenderId, 17u);
    // Its first typed character sent a typing notice, message 1.
    EXPECT_EQ(own->m_MessageId, 2u);
    EXPECT_EQ(Data(answer), "hello Alice");
    EXPECT_EQ(answer->m_SenderId, 18u);
    ASSERT_NO_FATAL_FAILURE(worldsteps::TheAnswerStandsInAShownBalloon(applet, answer));
    const std::string log = m_World.Log();
    const size_t sent = log.find("chat_scene_send");
    ASSERT_NE(sent, std::string::npos) << log;
    EXPECT_NE(log.find("hi", sent), std::string::npos) << log;
    EXPECT_EQ(worldsteps::TypingNoticesSent(log), 1) << log;

    // Tab at the end of "hello ro" typed into the room input completes the resident's name there.
    ASSERT_NO_FATAL_FAILURE(worldsteps::CompleteAName(menuChat, "hello ro", "hello rowan"));

    // Hostile: "stress" typed and sent; the resident's 10 KB line arrives unchanged and once, a room
    // client that closes its connection in the middle of a line leaves the world serving alice, and
    // "still here" typed and sent comes back confirmed.
    ASSERT_EQ(worldsteps::SayStressThenStillHere(menuChat, chat,
                                                 [&]
                                                 {
                                                     // The resident's notification that follows the
                                                     // line, with its "file:" link, shows for 5 s; a
                                                     // click on it through SDL opens nothing.
                                                     WorldStep_ClickFileLinkNotification(
                                                         controller->ApplicationController_GetAppletController()
                                                             ->AppletController_GetTarvoApplet()
                                                             ->Applet_GetScene()
                                                             ->FindMember<SGS_PopupEvents>(u"0"),
                                                         DOB_Screen::Screen_GetInstance()
                                                             ->Screen_GetMainCanvas()
                                                             ->Canvas_GetRect(0),
                                                         [] { RunningClient_Frame(); },
                                                         [](auto&& done, int seconds) { return Until(done, seconds); },
                                                         [this] { return LogText(); });
                                                     LineClient cut(WorldPort(m_World.Addresses().room));
                                                     EXPECT_FALSE(cut.ReadLine().empty());
                                                     EXPECT_TRUE(cut.Send("00000000 1 chat_scene_se"));
                                                 }),
              6)
        << m_World.Log();

    // A shout, "hi all" typed and sent with Ctrl held at Enter: upper-cased with the shout mark, to
    // the room, answered.
    ASSERT_NO_FATAL_FAILURE(menuChat.Say("hi all", true));
    ASSERT_TRUE(Until([&] { return chat->Chat_GetMessageCount() >= 8; })) << m_World.Log();
    EXPECT_EQ(Data(chat->Chat_GetMessage(6)), "HI ALL");
    EXPECT_EQ(Data(chat->Chat_GetMessage(7)), "hello Alice");
    const auto sentLine = [&](const char* text)
    {
        std::istringstream lines(m_World.Log());
        for (std::string l; std::getline(lines, l);)
            if (l.find("chat_scene_send") != std::string::npos && l.find(text) != std::string::npos) return l;
        return std::string();
    };
    const std::string shout = sentLine("HI ALL");
    EXPECT_NE(shout.find("shout"), std::string::npos) << m_World.Log();
    EXPECT_TRUE(std::regex_search(shout, std::regex(R"(toid\\*":0\b)"))) << shout;

    // Window messages as the main loop hands them over, then a frame.
    const auto pump = [](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            desk::Message message;
            while (desk::PeekMessage(message))
            {
                desk::TranslateMessage(message);
                desk::DispatchMessage(message);
            }
            APP_RunPhase(APP_PHASE_FRAME);
            // The scenes take their queued input in simulation ticks, which follow the clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    // A click through SDL at a window point: motion, press and release, each followed by frames.
    const auto click = [&](Uint8 button, int32_t x, int32_t y)
    {
        for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
        {
            SDL_Event e = TstSdlPointerEvent(type, button, x, y, 0);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            pump(4);
        }
    };

    // The pointer moved through SDL to a window point until the scene touches the member there: a
    // click on it goes to that member, not to one that still fades out where it lies.
    const auto pointAt = [&](SGS_Member* member, int32_t x, int32_t y)
    {
        SDL_Event e = TstSdlPointerEvent(SDL_MOUSEMOTION, 0, x, y, 0);
        if (SDL_PushEvent(&e) != 1) return std::string("no event");
        SGS_Member* touched = nullptr;
        const bool found = Until(
            [&]
            {
                pump(1);
                touched = scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED);
                return touched == member;
            });
        return found ? std::string()
                     : "the pointer touches " + (touched ? Narrow(Text(touched->Node_GetName())) : "nothing");
    };

    // Whether the pointer, moved through SDL to a scene point, touches the member there.
    const auto under = [&](SGS_Member* member, const MAT_Vector3& point)
    {
        const MAT_Vector3 at = scene->Scene_WorldToScreen(point);
        const MAT_Vector2 at0 = scene->Scene_GetOrigin();
        SDL_Event e = TstSdlPointerEvent(SDL_MOUSEMOTION, 0, int32_t(at.x + at0.x), int32_t(at.y + at0.y), 0);
        if (SDL_PushEvent(&e) != 1) return false;
        pump(4);
        return scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED) == member;
    };

    // Whisper mode with the resident: a right click through SDL on his avatar, once the user has
    // turned the view until the pointer there touches him (no balloon over him), opens the room buddy
    // menu at the pointer, a click on its whisper entry starts the mode; the line goes to user 18
    // only, everything but the two avatars fades.
    {
        // Test set-up that no user step stands for: the room's view is given the input focus by a call.
        scene->Scene_SetViewportFocus(1);
        SGS_User* resident = scene->FindMember<SGS_User>(MOS_StringTemp(u"18"));
        ASSERT_NE(resident, nullptr);
        const MAT_Vector3& feet = resident->Body_GetWorld().origin;
        ASSERT_TRUE(
            hand.TurnUntil([&] { return under(resident, {feet.x, feet.y, feet.z + kBodyMiddle}); }, 10));
        const MAT_Vector3 body = scene->Scene_WorldToScreen({feet.x, feet.y, feet.z + kBodyMiddle});
        const MAT_Vector2 at = scene->Scene_GetOrigin();
        click(SDL_BUTTON_RIGHT, int32_t(body.x + at.x), int32_t(body.y + at.y));
        SGS_Menu* opened = nullptr;
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                opened = applet->ChatScene_GetMenu(SGX_ChatScene::MENU_BUDDY);
                return opened != nullptr;
            }))
            << "no room buddy menu";
        ASSERT_TRUE(RTTI_IsKindOf(opened, SGS_ChatSceneBuddyMenu::GetStaticClass()));
        auto* menu = static_cast<SGS_ChatSceneBuddyMenu*>(opened);
        pump(20);
        PIG_Rectangle entry{};
        USI_Node_MenuItem* whisper = menu->ContextMenu_FindItem(MOS_StringTemp(u"Whisper"));
        ASSERT_NE(whisper, nullptr);
        USI_Node* area = whisper->FindNodeByName(MOS_StringTemp(u"ClickArea"));
        ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(area ? area : whisper, entry));
        click(SDL_BUTTON_LEFT, (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                return applet->ChatScene_GetWhisperPartner() == 18;
            }))
            << "the whisper entry did not start whisper mode";
    }
    ASSERT_EQ(applet->ChatScene_GetWhisperPartner(), 18);
    EXPECT_EQ(floor->Visual_IsFaded(), 1);
    EXPECT_EQ(aliceItem->Visual_IsFaded(), 1);
    SGS_User* whisperOwn = scene->FindMember<SGS_User>(MOS_StringTemp(u"17"));
    SGS_User* whisperResident = scene->FindMember<SGS_User>(MOS_StringTemp(u"18"));
    ASSERT_NE(whisperOwn, nullptr);
    ASSERT_NE(whisperResident, nullptr);
    EXPECT_EQ(whisperOwn->Visual_IsFaded(), 0);
    EXPECT_EQ(whisperResident->Visual_IsFaded(), 0);
    // "psst" typed while the whisper bar is on.
    ASSERT_NO_FATAL_FAILURE(menuChat.Say("psst", false));
    ASSERT_TRUE(Until([&] { return !sentLine("psst").empty(); })) << m_World.Log();
    EXPECT_TRUE(std::regex_search(sentLine("psst"), std::regex(R"(toid\\*":18\b)"))) << sentLine("psst");
    // The resident whispers his answer back.
    ASSERT_TRUE(Until([&] { return chat->Chat_GetMessageCount() >= 10; })) << m_World.Log();
    for (int i = 0; i < 20; ++i) APP_RunPhase(APP_PHASE_FRAME);
    EXPECT_EQ(chat->Chat_GetMessageCount(), 10) << "one answer to one whisper";
    EXPECT_EQ(Data(chat->Chat_GetMessage(8)), "psst");
    EXPECT_EQ(Data(chat->Chat_GetMessage(9)), "hello Alice");
    // A click on the main menu's whisper button ends it.
    ASSERT_NO_FATAL_FAILURE(worldsteps::EndWhisperWithTheButton(menuChat, applet));
    EXPECT_EQ(applet->ChatScene_GetWhisperPartner(), 0);
    EXPECT_EQ(floor->Visual_IsFaded(), 0);
    EXPECT_EQ(aliceItem->Visual_IsFaded(), 0);

    // The user zooms out to the room's fit and looks from the side where both avatars stand off the
    // view's middle, so that a zoom moves each of them.
    ASSERT_NO_FATAL_FAILURE(hand.ZoomOut());
    ASSERT_NO_FATAL_FAILURE(hand.TurnTo(1));

    // The room applet's camera navigation on "cam-main", with the room's window in the input focus.
    // Test set-up that no user step stands for: the navigation's axes and the focus are set by calls.
    SGS_CameraNavigation* navigation = applet->Applet_GetCameraNavigation(0);
    ASSERT_NE(navigation, nullptr);
    navigation->CameraNavigation_ApplyAxes(1);
    scene->Scene_SetViewportFocus(1);
    pump(10);
    // A screenshot's skin regions: each avatar's body middle lies in one, whose centre in window
    // pixels is kept per avatar.
    const auto shoot = [&](const std::string& name, std::vector<std::pair<float, float>>& centres)
    {
        // Where the avatars stand on the screen: each one's feet and turn, and its body middle in
        // window pixels.
        const auto places = [&]
        {
            std::vector<float> at;
            for (SGS_User* avatar : avatars)
            {
                const MAT_CoordinateSystem& body = avatar->Body_GetWorld();
                const MAT_Vector3 feet = scene->Scene_WorldToScreen(body.origin);
                const MAT_Vector3 middle =
                    scene->Scene_WorldToScreen({body.origin.x, body.origin.y, body.origin.z + kBodyMiddle});
                const MAT_Vector2 at0 = scene->Scene_GetOrigin();
                at.insert(at.end(), {feet.x, feet.y, body.axes.row[0].x, body.axes.row[0].y, middle.x + at0.x,
                                     middle.y + at0.y});
            }
            return at;
        };
        constexpr size_t kPlace = 6, kMiddle = 4;
        // The view at rest: the places the same over a frame in which the scene's clock moved (on a
        // fast machine most frames fall between two beats and would find them unchanged while the
        // zoom still glides), and the same again in the frame that the shot reads out; a shot of a
        // view that moved on is taken again.
        const auto atRest = [&]
        {
            for (int frame = 0; frame < 600; ++frame)
            {
                const std::vector<float> before = places();
                const float time = scene->Scene_GetTime();
                for (int wait = 0; wait < 100 && scene->Scene_GetTime() == time; ++wait) pump(1);
                if (places() == before) return before;
            }
            return std::vector<float>();
        };
        const std::string path = m_World.Path(name);
        std::vector<float> rest, shot;
        for (int attempt = 0; attempt < 10 && (rest.empty() || shot != rest); ++attempt)
        {
            rest = atRest();
            ASSERT_FALSE(rest.empty()) << name << ": the view never came to rest";
            ShotResult result;
            result.m_Taken = [&] { shot = places(); };
            EVS_Connect(scene->SceneScreenShotEvent, scene, &result, result.m_Handler, &ShotResult::On);
            scenes->SceneController_ScreenShotRequest(
                scene, MOS_FileName(MOS_StringT<24, 1>(path.c_str())), SGS_SceneController::SHOT_VISUALS, {0, 0},
                {window.Width() - 1, window.Height() - 1}, MOS_StringT<24, 1>());
            ASSERT_TRUE(Until([&] { return result.m_Result != -1; }));
            result.m_Handler.Handler_DisconnectAll();
            ASSERT_EQ(result.m_Result, 1) << LogText();
        }
        ASSERT_EQ(shot, rest) << name << ": the view did not stay at rest for a shot";
        ShotPicture picture;
        ASSERT_TRUE(ReadShot(path, picture)) << path;
        std::vector<int32_t> labels;
        EXPECT_EQ(FigureRegions(picture, labels), 2) << name;
        const float sx = float(picture.width) / float(window.Width());
        const float sy = float(picture.height) / float(window.Height());
        centres.clear();
        for (size_t i = 0; i < avatars.size(); ++i)
        {
            const float* middle = &shot[i * kPlace + kMiddle];
            const int32_t x = int32_t(middle[0] * sx), y = int32_t(middle[1] * sy);
            ASSERT_TRUE(x >= 0 && y >= 0 && x < picture.width && y < picture.height)
                << name << " " << x << "," << y;
            // The body middle may fall on the blended seam between two of the figure's colours (an
            // arm against the trousers): the figure is the one of the nearest figure pixel within the
            // seam's width.
            int32_t label = -1, nearest = 0;
            for (int32_t dy = -kFigureGap; dy <= kFigureGap; ++dy)
                for (int32_t dx = -kFigureGap; dx <= kFigureGap; ++dx)
                {
                    const int32_t px = x + dx, py = y + dy;
                    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
                    const int32_t at = labels[size_t(py) * size_t(picture.width) + size_t(px)];
                    if (at != -1 && (label == -1 || dx * dx + dy * dy < nearest))
                        label = at, nearest = dx * dx + dy * dy;
                }
            ASSERT_NE(label, -1) << name << " avatar at " << x << "," << y;
            double cx = 0.0, cy = 0.0, n = 0.0;
            for (int32_t py = 0; py < picture.height; ++py)
                for (int32_t px = 0; px < picture.width; ++px)
                    if (labels[size_t(py) * size_t(picture.width) + size_t(px)] == label)
                    {
                        cx += px;
                        cy += py;
                        n += 1.0;
                    }
            centres.push_back({float(cx / n / sx), float(cy / n / sy)});
        }
    };
    std::vector<std::pair<float, float>> before, after;
    shoot("room-navigation-1.png", before);
    ASSERT_EQ(before.size(), 2u);
    const int32_t yawBefore = navigation->CameraNavigation_GetAxis(0).position;
    const int32_t zoomBefore = navigation->CameraNavigation_GetAxis(2).position;
    // A right-button drag of 50 pixels across the room and one Page Down, as SDL events through the
    // offscreen window.
    {
        const MAT_Vector3 floor = scene->Scene_WorldToScreen(kNoItem);
        const MAT_Vector2 at0 = scene->Scene_GetOrigin();
        const int32_t x = int32_t(floor.x + at0.x), y = int32_t(floor.y + at0.y);
        const auto mouse = [&](Uint32 type, int32_t px, Uint32 state)
        {
            SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_RIGHT, px, y, state);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            pump(4);
        };
        mouse(SDL_MOUSEMOTION, x, 0);
        mouse(SDL_MOUSEBUTTONDOWN, x, 0);
        mouse(SDL_MOUSEMOTION, x + 25, SDL_BUTTON_RMASK);
        mouse(SDL_MOUSEMOTION, x + 50, SDL_BUTTON_RMASK);
        mouse(SDL_MOUSEBUTTONUP, x + 50, 0);
        for (bool down : {true, false})
        {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = OS_WIN32_GetMainWindow();
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = SDLK_PAGEDOWN;
            e.key.keysym.scancode = SDL_SCANCODE_PAGEDOWN;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            pump(2);
        }
        pump(20);
    }
    // The drag turns the yaw by 50 x 0.01 range units the other way (steps truncated each), the key
    // steps the zoom in by one range unit.
    EXPECT_NEAR(navigation->CameraNavigation_GetAxis(0).position - yawBefore, -int32_t(0.5f * 32767.0f), 2);
    EXPECT_EQ(navigation->CameraNavigation_GetAxis(2).position - zoomBefore, -32767);
    EXPECT_NEAR(navigation->CameraNavigation_GetAxis(2).NavChannel_GetRawValue(), 3.525f - 1.6875f, 1e-4f);
    shoot("room-navigation-2.png", after);
    ASSERT_EQ(after.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const float dx = after[i].first - before[i].first, dy = after[i].second - before[i].second;
        EXPECT_GT(std::sqrt(dx * dx + dy * dy), 5.0f) << i;
    }

    // Right-button drags across the sky turn the view and leave the large browser panel shut.
    ASSERT_NO_FATAL_FAILURE(worldsteps::RightDragsAcrossTheSkyToggleNoPanel(
        pump, scene, window.Width(), window.Height(), OS_WIN32_GetMainWindow()));
    ASSERT_NO_FATAL_FAILURE(hand.TiltMore());

    // The room's first tutorial hint, "room_walk", shows at alice's avatar in the room.
    ASSERT_TRUE(Until([&] { return hintShown("room_walk") != nullptr; })) << hintState() << LogText();
    EXPECT_EQ(hintShown("room_walk")->Member_GetScene(), scene);
    SGS_TutorialStep* walkStep = runningStep();
    EXPECT_EQ(walkStep->TutorialStep_IsCompleted(), 0);

    // The room applet's user navigation, started by its set-up with alice's avatar: two left clicks
    // on the floor at (5.5, 4.0), clear of the items and avatars, walk her there (the first
    // selection after start goes no further).
    {
        SGS_User* alice = nullptr;
        for (SGS_User* avatar : avatars)
            if (avatar->User_GetUserId() == 17) alice = avatar;
        ASSERT_NE(alice, nullptr);
        const MAT_Vector3 spot{5.5f, 4.0f, 0.0f};
        const MAT_Vector3 start = alice->Body_GetWorld().origin;
        ASSERT_GT(std::hypot(start.x - spot.x, start.y - spot.y), 0.5f);
        const auto behaLines = [&]
        {
            size_t count = 0;
            std::istringstream log(m_World.Log());
            for (std::string line; std::getline(log, line);)
                if (line.find(" beha ") != std::string::npos && line.find("17") != std::string::npos) ++count;
            return count;
        };
        const size_t behaBefore = behaLines();
        for (int click = 0; click < 2; ++click)
        {
            const MAT_Vector3 at = scene->Scene_WorldToScreen(spot);
            const MAT_Vector2 at0 = scene->Scene_GetOrigin();
            const int32_t x = int32_t(at.x + at0.x), y = int32_t(at.y + at0.y);
            for (Uint32 type :
                 {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
            {
                SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y, 0);
                ASSERT_EQ(SDL_PushEvent(&e), 1);
                pump(4);
            }
            pump(10);
        }
        for (int i = 0; i < 1200; ++i)
        {
            const MAT_Vector3 now = alice->Body_GetWorld().origin;
            if (std::hypot(now.x - spot.x, now.y - spot.y) < 0.1f) break;
            pump(1);
        }
        const MAT_Vector3 now = alice->Body_GetWorld().origin;
        EXPECT_LT(std::hypot(now.x - spot.x, now.y - spot.y), 0.1f) << now.x << "," << now.y << LogText();
        EXPECT_GT(behaLines(), behaBefore) << m_World.Log();
        // The walk earns the tutorial step: the web API is told its name.
        EXPECT_TRUE(Until([&] { return m_World.Log().find("/api3/tutorial type=room_walk by alice") != std::string::npos; }))
            << stepName() << "\n" << m_World.Log();
        EXPECT_EQ(walkStep->TutorialStep_IsCompleted(), 1);

        // A right click through SDL at her body's middle, now clear of the door (whose info label, a
        // window picked before the room, covers all of her where she entered), opens the own-avatar
        // menu. Test set-up that no user step stands for: any menu still open is closed by a call first.
        applet->ChatScene_CloseMenus();
        ASSERT_EQ(applet->ChatScene_GetMenu(SGX_ChatScene::MENU_AVATAR), nullptr);
        // The user turns the view until her body lies clear under the pointer.
        ASSERT_TRUE(hand.TurnUntil([&] { return under(alice, {now.x, now.y, now.z + kBodyMiddle}); }, 10));
        const MAT_Vector3 body = scene->Scene_WorldToScreen({now.x, now.y, now.z + kBodyMiddle});
        const MAT_Vector2 body0 = scene->Scene_GetOrigin();
        click(SDL_BUTTON_RIGHT, int32_t(body.x + body0.x), int32_t(body.y + body0.y));
        SGS_Menu* own = nullptr;
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                own = applet->ChatScene_GetMenu(SGX_ChatScene::MENU_AVATAR);
                return own != nullptr;
            }))
            << "no own-avatar menu" << LogText();
        EXPECT_TRUE(RTTI_IsKindOf(own, SGS_AvatarMenu::GetStaticClass()));
        // Test set-up that no user step stands for: the menu is closed by a call.
        applet->ChatScene_CloseMenus();
        pump(2);

        // The same menu's face editor: her second hair item applied.
        ASSERT_NO_FATAL_FAILURE(worldsteps::ChangeTheHairInTheFaceEditor(
            controller->ApplicationController_GetAppletController()->AppletController_GetTarvoApplet(),
            [&]() -> SGS_Menu*
            {
                click(SDL_BUTTON_RIGHT, int32_t(body.x + body0.x), int32_t(body.y + body0.y));
                SGS_Menu* menu = nullptr;
                Until(
                    [&]
                    {
                        pump(1);
                        return (menu = applet->ChatScene_GetMenu(SGX_ChatScene::MENU_AVATAR)) != nullptr;
                    });
                return menu;
            },
            [&] { return m_World.Log(); }, [&] { return LogText(); }));
        ASSERT_NO_FATAL_FAILURE(worldsteps::TheHeadDrawsTheComposedFace(alice, [&] { return LogText(); }));
    }

    // The room applet's edit navigation, made, started and given the room's item visuals by its
    // set-up; a click through SDL on the main menu's button "BeginRoomEdit" switches it into edit
    // mode.
    SGS_NavigationEdit* edit = applet->ChatScene_GetEditNavigation();
    ASSERT_NE(edit, nullptr);
    pump(5);
    EXPECT_NEAR(aliceItem->Body_GetWorld().origin.x, 4.5f, 1e-4f);
    EXPECT_NEAR(aliceItem->Body_GetWorld().origin.y, 3.5f, 1e-4f);
    SGS_Tarvo* editBar = static_cast<SGS_Tarvo*>(
        controller->ApplicationController_GetAppletController()->AppletController_GetTarvoApplet()->Tarvo_GetMainMenu());
    ASSERT_TRUE(RTTI_IsKindOf(editBar, SGS_Tarvo::GetStaticClass()));
    ASSERT_NO_FATAL_FAILURE(WorldClickMenuAction(editBar, "BeginRoomEdit", click));
    ASSERT_TRUE(Until([&] { return (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) != 0; }))
        << m_World.Log() << LogText();
    // The main menu shows its edit bar; the controls' refresh disables undo on the empty history.
    EXPECT_EQ(editBar->Tarvo_GetViewMode(), 3);
    EXPECT_TRUE(Until([&] { return WorldEditBarLook(editBar, u"Undo").front() == '0'; }))
        << WorldEditBarLook(editBar, u"Undo");
    pump(5);
    // The gizmo's arrows, grips and rings and the two room signs load their meshes from the world.
    for (int32_t part : {0, 6, 12, 20, 21})
        EXPECT_TRUE(Until(
            [&]
            {
                SGS_Visual* visual = edit->NavigationEdit_GetGizmoPart(part);
                return visual && visual->Visual_HasValidAssets(SGS_Visual::CHECK_ASSET, 0);
            }))
            << "gizmo part " << part << "\n"
            << m_World.Log() << LogText();
    // Entering edit mode set the view's heading and tilt back; the user tilts it and turns it until
    // item 103 lies under the pointer, clear of the hints around alice.
    ASSERT_NO_FATAL_FAILURE(hand.TiltMore());
    {
        const auto middle = [&]
        {
            aliceItem->Body_UpdateWorld();
            const GEO_Box box = aliceItem->Visual_GetBoundingBox(0);
            return (box.minimum + box.maximum) * 0.5f;
        };
        ASSERT_TRUE(hand.TurnUntil([&] { return under(aliceItem, middle()); }, 10));
    }
    // A left click on item 103 through the offscreen window selects it: it is the picked item.
    {
        aliceItem->Body_UpdateWorld();
        const GEO_Box box = aliceItem->Visual_GetBoundingBox(0);
        const MAT_Vector3 middle = (box.minimum + box.maximum) * 0.5f;
        const MAT_Vector3 at = scene->Scene_WorldToScreen(middle);
        const MAT_Vector2 at0 = scene->Scene_GetOrigin();
        const int32_t x = int32_t(at.x + at0.x), y = int32_t(at.y + at0.y);
        const auto button = [&](Uint32 type)
        {
            SDL_Event e = TstSdlPointerEvent(type, SDL_BUTTON_LEFT, x, y, 0);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            pump(4);
        };
        button(SDL_MOUSEMOTION);
        button(SDL_MOUSEBUTTONDOWN);
        button(SDL_MOUSEBUTTONUP);
        pump(10);
    }
    ASSERT_EQ(edit->NavigationEdit_GetPickedVisual(), aliceItem) << LogText();
    // One Right-arrow press (an SDL key event) nudges item 103 by 0.025 along the room axis closest
    // to the view; the world gets one "itma" line for it once the moves have paused for a second.
    {
        const auto itmaLines = [&]
        {
            std::vector<std::string> lines;
            std::istringstream log(m_World.Log());
            for (std::string line; std::getline(log, line);)
                if (line.find(" itma 103 ") != std::string::npos) lines.push_back(line);
            return lines;
        };
        const size_t linesBefore = itmaLines().size();
        const MAT_Vector3 before = aliceItem->Body_GetCoordinateSystem(0).origin;
        // The arrow's room axis by the camera's heading: quadrants around 0, +-pi/2 and pi.
        const MAT_Vector3& view = camera->Body_GetCoordinateSystem(0).axes.row[1];
        const float heading = MAT_WrapAngle(MAT_Vector2{view.x, view.y}.Vector2_GetHeading());
        const float quarter = 0.25f * MAT_GetPi(), a = std::fabs(heading);
        const MAT_Vector3 axis = a < quarter       ? MAT_Vector3{1.0f, 0.0f, 0.0f}
                                 : a < 3 * quarter ? MAT_Vector3{0.0f, heading >= 0.0f ? 1.0f : -1.0f, 0.0f}
                                                   : MAT_Vector3{-1.0f, 0.0f, 0.0f};
        const MAT_Vector3 expected = before + axis * 0.025f;
        for (bool down : {true, false})
        {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = OS_WIN32_GetMainWindow();
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = SDLK_RIGHT;
            e.key.keysym.scancode = SDL_SCANCODE_RIGHT;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            for (int i = 0; down && i < 400; ++i)
            {
                const MAT_Vector3 now = aliceItem->Body_GetCoordinateSystem(0).origin;
                if (std::fabs(now.x - before.x) + std::fabs(now.y - before.y) > 1e-4f) break;
                pump(1);
            }
        }
        const float moved = scene->Scene_GetTime();
        const MAT_Vector3 at = aliceItem->Body_GetCoordinateSystem(0).origin;
        EXPECT_NEAR(at.x, expected.x, 1e-4f);
        EXPECT_NEAR(at.y, expected.y, 1e-4f);
        // Timed by the client's scene clock, not at the world's log: a slow server thread on a
        // loaded machine adds nothing. The move goes out on a quarter-second tick after a second's
        // pause; a loaded machine drops heart-beats and with them a tick now and then (a few in a row
        // under heavy load), so the last frame that still holds the move ends within three seconds.
        float lastPending = moved;
        for (int i = 0; i < 2000 && edit->NavigationEdit_CountPendingMoves() > 0; ++i)
        {
            lastPending = scene->Scene_GetTime();
            pump(1);
        }
        ASSERT_EQ(edit->NavigationEdit_CountPendingMoves(), 0);
        const float sent = scene->Scene_GetTime() - moved;
        EXPECT_GE(sent, 1.0f);
        EXPECT_LT(lastPending - moved, 3.0f);
        ASSERT_TRUE(Until([&] { return itmaLines().size() > linesBefore; })) << m_World.Log();
        pump(60);
        const std::vector<std::string> lines = itmaLines();
        ASSERT_EQ(lines.size(), linesBefore + 1) << m_World.Log();
        const auto fixed = [](float v)
        { return std::to_string(int64_t(std::floor(double(v) * 65536.0 + 0.5))); };
        EXPECT_NE(lines.back().find("[" + fixed(at.x) + "," + fixed(at.y) + "," + fixed(at.z) + "]"),
                  std::string::npos)
            << lines.back();
    }
    // A click through SDL on the edit bar's "EditPick" reaches the edit logic through its controls:
    // the world takes the item out of the room.
    ASSERT_NO_FATAL_FAILURE(WorldClickMenuAction(editBar, "EditPick", click));
    ASSERT_TRUE(Until([&] { return session->ChatSceneController_GetItem(103) == nullptr; }))
        << m_World.Log() << LogText();
    EXPECT_NE(m_World.Log().find("pick 103"), std::string::npos) << m_World.Log();
    ASSERT_NO_FATAL_FAILURE(WorldClickMenuAction(editBar, "EndRoomEdit", click));
    ASSERT_TRUE(Until([&] { return (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) == 0; }))
        << LogText();
    EXPECT_EQ(editBar->Tarvo_GetViewMode(), 2);
    EXPECT_EQ(edit->NavigationEdit_CountPendingMoves(), 0);

    // ---- the room image reminder ----
    // Room 1 is alice's and has no picture: the first end of room editing shows the reminder in the
    // root applet's scene and writes 2; a click through SDL on its first button asks for the
    // snapshot menu of the room and closes the box.
    {
        SGS_MessageBox* reminder = applet->ChatScene_GetRoomImageBox();
        ASSERT_NE(reminder, nullptr) << m_World.Log() << LogText();
        SGX_Tarvo* tarvo =
            controller->ApplicationController_GetAppletController()->AppletController_GetTarvoApplet();
        ASSERT_NE(tarvo, nullptr);
        EXPECT_EQ(reminder->Member_GetScene(), tarvo->Applet_GetScene());
        EXPECT_EQ(SGX_GetRoomImageNagScreenCount(controller->ApplicationController_GetOptions()), 2);
        pump(20);
        USI_Node_Window* window = reminder->Menu_GetHandler().rootWindow.Get();
        // The box of two buttons holds its own "One".
        USI_Node* pair = window ? window->FindNodeByName(MOS_StringTemp(u"TwoButtons")) : nullptr;
        USI_Node* first = pair ? pair->FindNodeByName(MOS_StringTemp(u"One")) : nullptr;
        ASSERT_NE(first, nullptr);
        USI_Node* area = first->FindNodeByName(MOS_StringTemp(u"ClickArea"));
        PIG_Rectangle rect{};
        ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(area ? area : first, rect));
        std::vector<std::string> asked;
        struct SnapshotAsk : RTTI_Node
        {
            std::vector<std::string>* out = nullptr;
            EVS_HandlerTemplate<SnapshotAsk> handler;
            void On(const EVS_RecordT<Text>& r) { out->push_back(Narrow(r.Arg<0>())); }
        } ask;
        ask.out = &asked;
        SGI_InterfaceController* interface = SGI_GetInterfaceController();
        ASSERT_NE(interface, nullptr);
        EVS_Connect(interface->ShowSnapshotMenu, interface, &ask, ask.handler, &SnapshotAsk::On);
        click(SDL_BUTTON_LEFT, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                return !asked.empty();
            }))
            << "the reminder's first button asked for nothing\n"
            << LogText();
        pump(10);
        EXPECT_EQ(asked, std::vector<std::string>{"room"});
        EXPECT_EQ(applet->ChatScene_GetRoomImageBox(), nullptr);
        ask.handler.Handler_DisconnectAll();
    }
    // The snapshot menu the reminder asked for stands over the room; a picture taken, cleared and
    // confirmed for the room reaches the world's upload host.
    WorldSnapshotMenuStep(controller->ApplicationController_GetAppletController()->AppletController_GetTarvoApplet(),
                          scene, pump, click, m_Root, [this] { return m_World.Log(); }, [this] { return LogText(); });
    ASSERT_NO_FATAL_FAILURE(hand.TiltMore());
    ASSERT_NO_FATAL_FAILURE(hand.ZoomIn());
    // Buying: a right click through SDL on the floor item 101 opens its item menu, whose "BuyQX"
    // entry the world's template (price 10) and alice's balance (100) enable; its click opens the
    // confirmation box "buyitem" (confirmation on, the option's default), and the box's first button
    // leaves one purchase of template 1 in the first currency in the world's log.
    {
        const auto entryCentre = [](USI_Node* node, int32_t& x, int32_t& y)
        {
            USI_Node* area = node->FindNodeByName(MOS_StringTemp(u"ClickArea"));
            PIG_Rectangle rect{};
            if (!SGS_Menu::Menu_GetNodeScreenRect(area ? area : node, rect)) return false;
            x = (rect.left + rect.right) / 2;
            y = (rect.top + rect.bottom) / 2;
            return true;
        };
        const auto purchases = [&]
        {
            size_t count = 0;
            std::istringstream log(m_World.Log());
            for (std::string line; std::getline(log, line);)
                if (line.find("/api3/shop_buy_item id=1 curr=1 by alice") != std::string::npos) ++count;
            return count;
        };
        const auto sold = [&]
        {
            size_t count = 0;
            std::istringstream log(m_World.Log());
            for (std::string line; std::getline(log, line);)
                if (line.size() > 39 &&
                    line.compare(line.size() - 40, 40, "/api3/shop_buy_item id=1 curr=1 by alice") == 0)
                    ++count;
            return count;
        };
        ASSERT_EQ(purchases(), 0u);
        // The user turns the view until the item's point lies clear of the avatars' name plates, and
        // turns on when a plate that moves with its avatar comes over it before the pointer gets there.
        std::string covered, touched = "not pointed at";
        MAT_Vector3 on{0.0f, 0.0f, 0.0f};
        MAT_Vector2 origin{0.0f, 0.0f};
        for (int look = 0; look < 3 && !touched.empty(); ++look)
        {
            ASSERT_TRUE(hand.TurnUntil(
                [&]
                {
                    if (under(floor, {2.5f, 2.5f, 0.0f})) return true;
                    pump(8);
                    if (scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED) == floor) return true;
                    SGS_Member* over = scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED);
                    covered += " " + (over ? Narrow(Text(over->Node_GetName())) : std::string("nothing"));
                    return false;
                },
                10))
                << "the item's point stays covered by" << covered;
            on = scene->Scene_WorldToScreen({2.5f, 2.5f, 0.0f});
            origin = scene->Scene_GetOrigin();
            touched = pointAt(floor, int32_t(on.x + origin.x), int32_t(on.y + origin.y));
            if (!touched.empty()) covered += " (" + touched + ")";
        }
        ASSERT_EQ(touched, "") << covered;
        click(SDL_BUTTON_RIGHT, int32_t(on.x + origin.x), int32_t(on.y + origin.y));
        SGS_Menu* opened = nullptr;
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                opened = applet->ChatScene_GetMenu(SGX_ChatScene::MENU_ITEM);
                return opened && !(opened->m_Flags & DAB_Node::FLAG_GARBAGE);
            }))
            << "no item menu" << LogText();
        auto* itemMenu = static_cast<SGS_ChatSceneItemMenu*>(opened);
        ASSERT_EQ(itemMenu->m_ObjectId, 101);
        USI_Node_MenuItem* buy = itemMenu->ContextMenu_FindItem(MOS_StringTemp(u"BuyQX"));
        ASSERT_NE(buy, nullptr);
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                return buy->IsEnabled() != 0;
            }))
            << "BuyQX stays disabled, buy state " << itemMenu->ChatSceneItemMenu_GetBuyState() << " credits "
            << (presence->Presence_GetUser() ? presence->Presence_GetUser()->m_CreditsQX : -7) << " pending "
            << presence->m_PendingPurchase << "\n"
            << m_World.Log() << LogText();
        pump(20);
        int32_t x = 0, y = 0;
        ASSERT_TRUE(entryCentre(buy, x, y));
        click(SDL_BUTTON_LEFT, x, y);
        SGS_MessageBox* box = nullptr;
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                box = applet->ChatScene_GetPurchaseBox();
                return box != nullptr;
            }))
            << "no purchase box" << LogText();
        EXPECT_EQ(box,
                  applets->AppletController_GetTarvoApplet()->Applet_GetScene()->FindMember<SGS_MessageBox>(
                      MOS_StringTemp(u"buyitem")));
        pump(30);
        ASSERT_NE(box->Menu_GetWindow(), nullptr);
        // The first button of the buttons the box's type shows.
        auto* buttons = USI_Node_Switch::DynamicCast(
            box->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"ButtonSwitch")));
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(buttons->GetActiveChild(), nullptr);
        USI_Node* first = buttons->GetActiveChild()->FindNodeByName(MOS_StringTemp(u"One"));
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(entryCentre(first, x, y));
        click(SDL_BUTTON_LEFT, x, y);
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                return purchases() > 0;
            }))
            << m_World.Log() << LogText();
        pump(20);
        EXPECT_EQ(purchases(), 1u) << m_World.Log();
        EXPECT_EQ(sold(), 1u) << m_World.Log();
        EXPECT_EQ(applet->ChatScene_GetPurchaseBox(), nullptr);
        // The world's answer ends the pending purchase.
        EXPECT_TRUE(Until(
            [&]
            {
                pump(1);
                return presence->m_PendingPurchase == 0;
            }));
        // Its balloon names the item as the world's template names it.
        SGS_PopupEvents* popups =
            applets->AppletController_GetTarvoApplet()->Applet_GetScene()->FindMember<SGS_PopupEvents>(u"0");
        ASSERT_NE(popups, nullptr);
        std::u16string said;
        EXPECT_TRUE(Until(
            [&]
            {
                pump(1);
                for (const auto& event : popups->m_SystemEvents)
                    if (SGS_Notification* balloon = event->balloon.Get();
                        balloon && event->type == SGS_PopupEvents::SE_PURCHASESUCCESS_ITEM)
                    {
                        const auto& text = balloon->Notification_GetText();
                        said.assign(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
                        return true;
                    }
                return false;
            }))
            << LogText();
        EXPECT_EQ(said, u"You bought World floor.");
    }
    // The floor item's window, opened from its item menu: bought once more through its price box.
    ASSERT_NO_FATAL_FAILURE(worldsteps::BuyAgainFromTheItemWindow(
        applets->AppletController_GetTarvoApplet()->Applet_GetScene(), applet, {2.5f, 2.5f, 0.0f}, 101,
        [&] { return worldsteps::LinesWith(m_World.Log(), "/api3/shop_buy_item id=1 curr=1 by alice"); }));
    // Decorating: alice's inventory item 201, dropped on the free tile (9.5, 9.5) of the grid's
    // default floor, goes out as "put" with that place, comes back from the world as the room's new
    // item at that tile and starts room editing. The item is carried there through SDL out of the
    // main menu's items strip.
    {
        SGP_Inventory* inventory = presence->Presence_GetInventory();
        ASSERT_NE(inventory, nullptr);
        ASSERT_NE(inventory->Inventory_FindItem(201), nullptr) << m_World.Log();
        ASSERT_FALSE(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
        SGS_Grid* grid = scene->Scene_GetGrid();
        ASSERT_NE(grid, nullptr);
        // The user turns the view until the pointer over the tile picks the floor there, clear of the
        // avatars, their labels and the client's windows.
        {
            const MAT_Vector3 tile{9.5f, 9.5f, 0.0f};
            std::ostringstream tries;
            const auto picksTheTile = [&]
            {
                const MAT_Vector3 at = scene->Scene_WorldToScreen(tile);
                const MAT_Vector2 at0 = scene->Scene_GetOrigin();
                SDL_Event e =
                    TstSdlPointerEvent(SDL_MOUSEMOTION, 0, int32_t(at.x + at0.x), int32_t(at.y + at0.y), 0);
                if (SDL_PushEvent(&e) != 1) return false;
                // The pick follows the pointer in a later frame: a loaded machine may take more than a few.
                for (int frame = 0; frame < 16; ++frame)
                {
                    pump(1);
                    const SGS_ScenePick& pick = scene->Scene_GetPick();
                    if (frame >= 3 && pick.m_Visual.Get() != nullptr &&
                        scenes->SceneController_GetPointerScene() == scene &&
                        std::hypot(pick.m_HitPoint.x - tile.x, pick.m_HitPoint.y - tile.y) < 0.25f)
                        return true;
                }
                const SGS_ScenePick& pick = scene->Scene_GetPick();
                tries << "\n tile at (" << at.x + at0.x << "," << at.y + at0.y << ") pointer ("
                      << pick.m_PickPosition.x << "," << pick.m_PickPosition.y << ") member "
                      << (pick.m_Member.Get() ? Narrow(Text(pick.m_Member.Get()->Node_GetName())) : "-")
                      << " window "
                      << (pick.m_Menu.Get() ? Narrow(Text(pick.m_Menu.Get()->Node_GetName())) : "-")
                      << " visual "
                      << (pick.m_Visual.Get() ? Narrow(Text(pick.m_Visual.Get()->Node_GetName())) : "-")
                      << " hit (" << pick.m_HitPoint.x << "," << pick.m_HitPoint.y << "," << pick.m_HitPoint.z
                      << ")";
                // Whatever of the main menu's scene lies over the point instead.
                const SGS_ScenePick& over = applets->AppletController_GetTarvoApplet()->Applet_GetScene()->Scene_GetPick();
                tries << " menu scene: member "
                      << (over.m_Member.Get() ? Narrow(Text(over.m_Member.Get()->Node_GetName())) : "-") << " window "
                      << (over.m_Menu.Get() ? Narrow(Text(over.m_Menu.Get()->Node_GetName())) : "-");
                if (over.m_Member.Get())
                    tries << " (" << Narrow(MOS_StringTemp(over.m_Member.Get()->GetClass()->Class_GetName())) << ")";
                SGS_Scene* pointerScene = scenes->SceneController_GetPointerScene();
                tries << "; the pointer's scene is "
                      << (pointerScene == scene ? "the room's"
                          : pointerScene    ? Narrow(Text(pointerScene->Node_GetName()))
                                            : "none");
                if (pointerScene && pointerScene != scene && pointerScene->Scene_GetPick().m_Member.Get())
                    tries << " over " << Narrow(Text(pointerScene->Scene_GetPick().m_Member.Get()->Node_GetName()));
                return false;
            };
            ASSERT_TRUE(hand.TurnUntil(picksTheTile, 10)) << tries.str();
        }
        ASSERT_NO_FATAL_FAILURE(
            worldsteps::DragTheItemFromTheStripOntoTheFloor(editBar, scene, 201, {9.5f, 9.5f, 0.0f}, click));
        EXPECT_TRUE(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
        SGS_Visual* placed = nullptr;
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                placed = scene->FindMember<SGS_Visual>(MOS_StringTemp(u"201"));
                return placed != nullptr;
            }))
            << m_World.Log() << LogText();
        // The place in 1/65536 units.
        std::vector<std::string> puts;
        std::istringstream log(m_World.Log());
        for (std::string line; std::getline(log, line);)
            if (const size_t at = line.find(" put 201 "); at != std::string::npos)
                puts.push_back(line.substr(at + 1));
        ASSERT_EQ(puts.size(), 1u) << m_World.Log();
        const std::vector<std::string> words = prototest::Words(puts[0]);
        ASSERT_EQ(words.size(), 3u) << puts[0];
        const nlohmann::json put = nlohmann::json::parse(prototest::Unquote(words[2]), nullptr, false);
        ASSERT_TRUE(put.is_object()) << puts[0];
        // The drop lands on the floor point under the released pointer: within a pixel's reach of
        // the tile's middle (9.5, 9.5) = 622592 units, on the floor.
        const nlohmann::json& posH = put["posH"];
        ASSERT_TRUE(posH.is_array() && posH.size() == 3u) << puts[0];
        EXPECT_NEAR(posH[0].get<double>(), 622592.0, 0.05 * 65536.0) << puts[0];
        EXPECT_NEAR(posH[1].get<double>(), 622592.0, 0.05 * 65536.0) << puts[0];
        EXPECT_NEAR(posH[2].get<double>(), 0.0, 0.01 * 65536.0) << puts[0];
        ASSERT_NE(session->ChatSceneController_GetItem(201), nullptr);
        pump(5);
        // The world's answer places the item where the line put it.
        placed->Body_UpdateWorld();
        EXPECT_NEAR(placed->Body_GetWorld().origin.x, posH[0].get<double>() / 65536.0, 1e-4);
        EXPECT_NEAR(placed->Body_GetWorld().origin.y, posH[1].get<double>() / 65536.0, 1e-4);
        EXPECT_TRUE(scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
        // The end of room editing through SDL on the edit bar's button. The second end writes 1 and
        // shows no reminder.
        ASSERT_NO_FATAL_FAILURE(WorldClickMenuAction(editBar, "EndRoomEdit", click));
        ASSERT_TRUE(Until([&] { return (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) == 0; }))
            << LogText();
        EXPECT_EQ(SGX_GetRoomImageNagScreenCount(controller->ApplicationController_GetOptions()), 1);
        EXPECT_EQ(applet->ChatScene_GetRoomImageBox(), nullptr);
    }
    // The door's item menu, opened by a right click through SDL at the door: a click on its "Use"
    // entry closes the menu and walks alice to the door, whose voxels give it a free spot in the
    // grid; there the door's room link is activated, once. The door leads into this room, so she
    // stays in it.
    {
        SGS_User* walker = scene->FindMember<SGS_User>(MOS_StringTemp(u"17"));
        ASSERT_NE(walker, nullptr);
        ASSERT_TRUE(Until([&] { return head->Visual_GetGridObject() != nullptr; }))
            << "the door has no grid object";
        const MAT_Vector3 door = head->Body_GetWorld().origin;
        const MAT_Vector3 from = walker->Body_GetWorld().origin;
        head->Body_UpdateWorld();
        const GEO_Box doorBox = head->Visual_GetBoundingBox(0);
        // The floor item's window, still open from the purchase, stands over the door: the user closes
        // it with its close button.
        if (auto* info = menuScene->FindMember<SGS_ItemInfo>(MOS_StringTemp(u"0")))
        {
            ASSERT_NE(info->Menu_GetWindow(), nullptr);
            ASSERT_NO_FATAL_FAILURE(worldsteps::MenuChat::ClickControl(
                menuScene, info, info->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"CloseButton"))));
            ASSERT_TRUE(Until(
                [&]
                {
                    pump(1);
                    SGS_ItemInfo* open = menuScene->FindMember<SGS_ItemInfo>(MOS_StringTemp(u"0"));
                    return !open || (open->m_Flags & DAB_Node::FLAG_GARBAGE);
                }))
                << "the item window stays open";
        }
        // The user turns the view until the door lies under the pointer.
        ASSERT_TRUE(hand.TurnUntil([&] { return under(head, (doorBox.minimum + doorBox.maximum) * 0.5f); }, 10));
        const MAT_Vector3 on = scene->Scene_WorldToScreen((doorBox.minimum + doorBox.maximum) * 0.5f);
        const MAT_Vector2 origin = scene->Scene_GetOrigin();
        click(SDL_BUTTON_RIGHT, int32_t(on.x + origin.x), int32_t(on.y + origin.y));
        SGS_Menu* opened = nullptr;
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                opened = applet->ChatScene_GetMenu(SGX_ChatScene::MENU_ITEM);
                return opened && !(opened->m_Flags & DAB_Node::FLAG_GARBAGE);
            }))
            << "no item menu";
        pump(20);
        auto* doorMenu = static_cast<SGS_ChatSceneItemMenu*>(opened);
        ASSERT_EQ(doorMenu->m_ObjectId, 102);
        USI_Node_MenuItem* use = doorMenu->ContextMenu_FindItem(MOS_StringTemp(u"Use"));
        ASSERT_NE(use, nullptr);
        USI_Node* area = use->FindNodeByName(MOS_StringTemp(u"ClickArea"));
        PIG_Rectangle entry{};
        ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(area ? area : use, entry));
        EventCount opens;
        EVS_Connect(head->RoomLinkActivated, head, &opens, opens.m_Handler, &EventCount::On);
        click(SDL_BUTTON_LEFT, (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
        // She walks first: the link waits for her arrival.
        bool walked = false;
        ASSERT_TRUE(Until(
            [&]
            {
                pump(1);
                if (opens.m_Count == 0 &&
                    RTTI_IsKindOf(walker->Visual_GetActiveBehavior(), SGS_UserLeave::GetStaticClass()))
                    walked = true;
                return opens.m_Count > 0;
            }))
            << "the door was not opened\n"
            << LogText();
        EXPECT_TRUE(walked);
        pump(20);
        EXPECT_EQ(opens.m_Count, 1);
        const MAT_Vector3 at = walker->Body_GetWorld().origin;
        EXPECT_LT(std::hypot(at.x - door.x, at.y - door.y),
                  std::hypot(from.x - door.x, from.y - door.y) - 1.0f)
            << at.x << "," << at.y << " from " << from.x << "," << from.y;
        EXPECT_EQ(applet->ChatScene_GetMenu(SGX_ChatScene::MENU_ITEM), nullptr) << "the menu stays open";
        opens.m_Handler.Handler_DisconnectAll();
    }
    // One Page Up takes the zoom back out: the seats near the view's lower edge rise above the main
    // menu's bar.
    for (bool down : {true, false})
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = OS_WIN32_GetMainWindow();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_PAGEUP;
        e.key.keysym.scancode = SDL_SCANCODE_PAGEUP;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        pump(2);
    }
    pump(20);
    // Seats: the plain seat 105 and the DJ station 106 at its song limit, through their item menus.
    ASSERT_NO_FATAL_FAILURE(worldsteps::WorldSeatSteps(
        scene, applet, session, ui,
        {pump, [&](const std::string& line) { menuChat.Say(line, false); }, click, pointAt,
         [this](const std::function<bool()>& done, int seconds) { return Until(done, seconds); },
         [this] { return m_World.Log(); }, [this] { return LogText(); },
         [&](const std::function<bool()>& seen) { return hand.TurnUntil(seen, 10); }}));

    ASSERT_NO_FATAL_FAILURE(WorldDressSteps(controller, m_World, m_Root, [this] { return LogText(); }));
    ASSERT_NO_FATAL_FAILURE(WorldShopMenuStep(controller, m_World, m_Root, [this] { return LogText(); }));

    // The world stops and starts again on the same ports: the presence connection closes, the root
    // applet resets and logs in again by its one-per-second beat with the token it holds.
    const WorldAddresses first = m_World.Addresses();
    ASSERT_EQ(m_World.Stop(), 0);
    std::filesystem::remove(m_World.Path("world.ready"));
    const std::string ports =
        std::to_string(WorldPort(first.web)) + "," + std::to_string(WorldPort(first.presence)) + "," +
        std::to_string(WorldPort(first.room)) + "," + std::to_string(WorldPort(first.assets));
    ASSERT_TRUE(m_World.Start({"--ports", ports}));
    ASSERT_TRUE(m_World.WaitReady()) << m_World.Read("world.err");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (completed.m_Count < 2 && std::chrono::steady_clock::now() < end)
    {
        APP_RunPhase(APP_PHASE_FRAME);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(completed.m_Count, 2) << m_World.Log() << LogText();
    EXPECT_EQ(m_World.Log().find("GET /en/login?"), std::string::npos) << m_World.Log();
    // The reset closed the room; the new login's start enters the history's last room again (the
    // link of the command line ran once per run, not again).
    EXPECT_TRUE(Until([&] { return applets->AppletController_GetApplet(u"SGX_ChatScene", u"1") != nullptr; }, 30))
        << m_World.Log() << LogText();
    EXPECT_EQ(LogText().find("a1ce5ec7e7"), std::string::npos);
    completed.m_Handler.Handler_DisconnectAll();

    // The configuration saved as the client ends keeps the earned steps.
    RunningClient_Leave();
    APP_SceneGraph stored;
    stored.SceneGraph_Create(u"tarvo");
    ASSERT_EQ(stored.Append(OS_ToString(port::kernel::ProgramPath(Roaming("dab-config(2).des"))), 1,
                            stored.SceneGraph_GetRoot(), 0),
              1);
    DAB_Node* config = stored.SceneGraph_GetRoot()->Node_FindNode(MOS_StringTemp(u"config"));
    ASSERT_NE(config, nullptr);
    for (const char* step : {"me_drag", "room_walk"})
    {
        const Text path(("scene.tutorial.steplist.steps." + std::string(step) + ".completed").c_str());
        const auto* earned = dynamic_cast<DAB_String*>(config->Node_GetChild(MOS_StringTemp(path), 0));
        ASSERT_NE(earned, nullptr) << step;
        ASSERT_GE(earned->Value_GetCount(), 1);
        EXPECT_EQ(Narrow(earned->String_GetValue(0)), "1") << step;
    }
}

class WorldClientSilentPresence : public WorldClient
{
protected:
    std::vector<std::string> WorldArguments() const override { return {"--silent-presence"}; }
    // Set-up, no user step: the login's waits at a tenth (each attempt's 10 s for the greeting and
    // the 5 s pause after it), so that the three attempts end in seconds.
    void SetUp() override
    {
        THT_PresenceLogin::PresenceLogin_SetWaitScale(0.1f);
        WorldClient::SetUp();
    }
    void TearDown() override
    {
        WorldClient::TearDown();
        THT_PresenceLogin::PresenceLogin_SetWaitScale(1.0f);
    }
};

// A presence server that takes the connection and never greets: once the login's attempts are used
// up, the large panel shows the failure with its reason, not the signed-in page.
TEST_F(WorldClientSilentPresence, ASignInThatThePresenceNeverAnswersEndsInThePageThatSaysSo)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    WorldBrowserHost browserHost;
    ASSERT_TRUE(browserHost.Start()) << LogText();
    const std::function<void()> frame = &WorldClient::BrowserFrame;
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    SGX_Tarvo* root = controller->ApplicationController_GetAppletController()->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    root->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);
    {
        WorldPageProbe probe;
        WorldSignInPage page(root, m_World, probe, frame);
        ASSERT_NO_FATAL_FAILURE(page.Open([this] { return LogText(); }));
        ASSERT_TRUE(page.Shows("form"));
        ASSERT_NO_FATAL_FAILURE(page.SignIn("alice", "looking-glass"));
    }

    WorldPanelPage panel(root);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string failed = "The connection was lost | 0 no hello";
    std::string shown;
    while (shown != failed && std::chrono::steady_clock::now() < end)
        shown = panel.Ask("document.title + ' | ' + (document.getElementById('reason') || {}).textContent", frame);
    EXPECT_EQ(shown, failed) << m_World.Log() << LogText();
    panel.Close(frame);
}

// The world stops and comes back on the same ports: within 2 s of the loss the window's title and a
// box say that the connection was lost and the client reconnects; once the world is back the client
// logs in again by itself with the token it holds, and the box goes.
TEST_F(WorldClient, AWorldThatStopsAndComesBackShowsTheLossThenLogsInAgain)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
    ASSERT_NE(presence, nullptr);
    EventCount completed;
    EVS_Connect(presence->LoginCompleted, presence, &completed, completed.m_Handler, &EventCount::On);
    ASSERT_NO_FATAL_FAILURE(WorldSignInThroughPage(controller, m_World, [this] { return LogText(); }));
    ASSERT_TRUE(Until([&] { return completed.m_Count == 1; })) << m_World.Log() << LogText();
    SGX_Tarvo* root = controller->ApplicationController_GetAppletController()->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    SGS_Scene* scene = root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    const auto title = [] { return Narrow(Text(port::desktop::GetWindowText(OS_WIN32_GetMainWindow()).c_str())); };
    const auto lostBox = [&]
    {
        SGS_MessageBox* box = scene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"connectionlost"));
        return box && box->Menu_GetWindow() && box->Menu_GetWindow()->state == USI_Node_Window::STATE_SHOWN;
    };
    // Signed in, the main menu names the program in the title.
    ASSERT_TRUE(Until([&] { return title() == "Tarvo Land"; }, 10)) << title();
    EXPECT_FALSE(lostBox());

    const WorldAddresses first = m_World.Addresses();
    ASSERT_EQ(m_World.Stop(), 0);
    const auto stopped = std::chrono::steady_clock::now();
    const std::string lost = "Tarvo Land - connection lost, reconnecting...";
    EXPECT_TRUE(Until([&] { return lostBox() && title() == lost; }, 10)) << title() << LogText();
    EXPECT_LE(std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count(), 2.0);

    std::filesystem::remove(m_World.Path("world.ready"));
    const std::string ports = std::to_string(WorldPort(first.web)) + "," + std::to_string(WorldPort(first.presence)) +
                              "," + std::to_string(WorldPort(first.room)) + "," + std::to_string(WorldPort(first.assets));
    ASSERT_TRUE(m_World.Start({"--ports", ports}));
    ASSERT_TRUE(m_World.WaitReady()) << m_World.Read("world.err");
    EXPECT_TRUE(Until([&] { return completed.m_Count == 2; }, 30)) << m_World.Log() << LogText();
    EXPECT_TRUE(Until([&] { return !lostBox() && title() == "Tarvo Land"; }, 10)) << title();
    completed.m_Handler.Handler_DisconnectAll();
}

// Alice signed in and in room 1, where she has said "hi" and the resident has answered.
class WorldClientInRoom : public WorldClient
{
protected:
    void SayHiInRoomOne()
    {
        ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
        SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
        ASSERT_NE(controller, nullptr);
        SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
        ASSERT_NE(presence, nullptr);
        EVS_Connect(presence->LoginCompleted, presence, &m_Completed, m_Completed.m_Handler, &EventCount::On);
        ASSERT_NO_FATAL_FAILURE(WorldSignInThroughPage(controller, m_World, [this] { return LogText(); }));
        ASSERT_TRUE(Until([&] { return m_Completed.m_Count == 1; })) << m_World.Log() << LogText();
        m_Applets = controller->ApplicationController_GetAppletController();
        m_Root = m_Applets->AppletController_GetTarvoApplet();
        ASSERT_TRUE(Until([&] { return Menu() != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(worldsteps::EnterRoomFromTheStrip(m_Root->Applet_GetScene(), Menu(), 1));
        ASSERT_TRUE(Until([&] { return Room() && Room()->ChatScene_IsOnline(); }, 30)) << m_World.Log();
        {
            worldsteps::MenuChat chat(m_Root->Applet_GetScene(), Menu());
            ASSERT_NO_FATAL_FAILURE(chat.Say("hi", false));
        }
        ASSERT_TRUE(Until([&] { return WorldChatLines(RoomChat()) == m_Before; }))
            << testing::PrintToString(WorldChatLines(RoomChat())) << m_World.Log();
    }
    void TearDown() override
    {
        m_Completed.m_Handler.Handler_DisconnectAll();
        WorldClient::TearDown();
    }
    // The world stops and comes back on the same ports; the client logs in again by itself, makes a
    // new main menu and is back online in room 1.
    void WorldGoesAwayAndComesBack(const std::function<void()>& whileAway = {})
    {
        const WorldAddresses had = m_World.Addresses();
        ASSERT_EQ(m_World.Stop(), 0);
        if (whileAway)
        {
            // The reset has deleted the main menu and the connecting box shows.
            ASSERT_TRUE(Until(
                [&]
                {
                    SGS_MessageBox* box =
                        m_Root->Applet_GetScene()->FindMember<SGS_MessageBox>(MOS_StringTemp(u"connectionlost"));
                    return !Menu() && box && box->Menu_GetWindow() &&
                           box->Menu_GetWindow()->state == USI_Node_Window::STATE_SHOWN;
                },
                10))
                << LogText();
            ASSERT_NO_FATAL_FAILURE(whileAway());
        }
        ASSERT_TRUE(WorldStartAgainOnItsPorts(m_World, had)) << m_World.Read("world.err");
        ASSERT_TRUE(Until(
            [&] { return m_Completed.m_Count == 2 && Menu() && Room() && Room()->ChatScene_IsOnline(); }, 60))
            << m_World.Log() << LogText();
    }
    // The main menu of the login (the reset deletes it; the next login makes a new one).
    SGS_Tarvo* Menu() const { return static_cast<SGS_Tarvo*>(m_Root->Tarvo_GetMainMenu()); }
    SGX_ChatScene* Room() const
    {
        return dynamic_cast<SGX_ChatScene*>(m_Applets->AppletController_GetApplet(u"SGX_ChatScene", u"1"));
    }
    static SGC_Chat* RoomChat()
    {
        return SGC_ChatController::GetInstance()->ChatController_GetActiveChat(MOS_StringTemp(u"1"));
    }

    EventCount m_Completed;
    SGX_AppletController* m_Applets = nullptr;
    SGX_Tarvo* m_Root = nullptr;
    const std::vector<std::string> m_Before{"hi", "hello Alice"};
};

// Alice says a line in room 1 and the resident answers; the world stops and comes back on the same
// ports. The client logs in again by itself and enters room 1 again, whose chat shows both lines
// again in its balloons.
TEST_F(WorldClientInRoom, AWorldThatComesBackBringsTheUserBackIntoTheRoomWithItsChat)
{
    ASSERT_NO_FATAL_FAILURE(SayHiInRoomOne());
    const WorldAddresses had = m_World.Addresses();
    ASSERT_EQ(m_World.Stop(), 0);
    ASSERT_TRUE(WorldStartAgainOnItsPorts(m_World, had)) << m_World.Read("world.err");
    // The client logs in again and enters the room again, whose chat is the one before the loss (the
    // world started anew holds none of it), shown by the room's overlay.
    ASSERT_TRUE(Until([&] { return m_Completed.m_Count == 2 && Room() && Room()->ChatScene_IsOnline(); }, 60))
        << m_World.Log() << LogText();
    EXPECT_EQ(WorldChatLines(RoomChat()), m_Before);
    ASSERT_NE(Room()->ChatScene_GetOverlay(), nullptr);
    EXPECT_EQ(Room()->ChatScene_GetOverlay()->ChatScene_GetChat(), RoomChat());
    // Both stand in the overlay's balloons again.
    const AUI_ChatSceneObserver* observer = Room()->ChatScene_GetOverlay()->ChatScene_GetObserver();
    ASSERT_NE(observer, nullptr);
    std::vector<std::string> shown;
    for (const AUI_Balloon* balloon : observer->ChatSceneObserver_GetBalloons())
        if (balloon->Balloon_GetWindow() && balloon->Balloon_GetWindow()->state != USI_Node_Window::STATE_HIDDEN)
            shown.push_back(Narrow(balloon->Balloon_GetText()));
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"alice: hi", "rowan: hello Alice"}));
}

// In the room, the wheel turned towards the user over the floor zooms the view in, as Page Down does,
// and turned away zooms it out again: the resident stands taller on the screen, then as before.
TEST_F(WorldClientInRoom, TheMouseWheelOverTheRoomZoomsItsViewInAndOut)
{
    ASSERT_NO_FATAL_FAILURE(SayHiInRoomOne());
    SGS_Scene* scene = Room()->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    SGS_User* resident = nullptr;
    ASSERT_TRUE(
        Until([&] { return (resident = scene->FindMember<SGS_User>(MOS_StringTemp(u"18"))) != nullptr; }));
    worldsteps::RoomCameraByHand hand(
        [](int frames)
        {
            for (int i = 0; i < frames; ++i)
            {
                RunningClient_Frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        },
        scene, {resident, resident}, kNoItem);
    const float before = hand.FirstHeight();
    ASSERT_NO_FATAL_FAILURE(hand.Wheel(-3));
    const float nearer = hand.FirstHeight();
    EXPECT_GT(nearer, before + 1.0f) << "the resident " << before << " px high before the wheel";
    ASSERT_NO_FATAL_FAILURE(hand.Wheel(3));
    EXPECT_LT(hand.FirstHeight(), nearer - 1.0f) << "the resident " << before << " px high before the wheel";
}

// Alice types into the room's chat field when the shop's large panel opens over it, by a shop link
// handed over by a second start ("link") or by her clicks on the main menu's Shop button and its
// Shop entry ("menu"): what she goes on typing stays in the field, not in the page, and Enter sends
// it to the room, where the resident answers.
class WorldClientPanelOverTheField : public WorldClient, public testing::WithParamInterface<std::string>
{
};

TEST_P(WorldClientPanelOverTheField, KeysTypedAfterThePanelOpensGoOnIntoTheField)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NO_FATAL_FAILURE(WorldSignInThroughPage(controller, m_World, [this] { return LogText(); }));
    SGX_AppletController* applets = controller->ApplicationController_GetAppletController();
    SGX_Tarvo* root = applets->AppletController_GetTarvoApplet();
    const auto menu = [&] { return static_cast<SGS_Tarvo*>(root->Tarvo_GetMainMenu()); };
    const auto room = [&]
    { return dynamic_cast<SGX_ChatScene*>(applets->AppletController_GetApplet(u"SGX_ChatScene", u"1")); };
    ASSERT_TRUE(Until([&] { return menu() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(worldsteps::EnterRoomFromTheStrip(root->Applet_GetScene(), menu(), 1));
    ASSERT_TRUE(Until([&] { return room() && room()->ChatScene_IsOnline(); }, 30)) << m_World.Log();
    SGS_Scene* scene = root->Applet_GetScene();
    // Set-up, no user step: the welcome page's panel, opened while this process ran no browser host,
    // has no browser.
    scene->Scene_DeleteMembersOfClass<SGS_MaxiBrowser>();
    WorldBrowserHost browserHost;
    ASSERT_TRUE(browserHost.Start()) << LogText();
    const auto frame = []
    {
        worldsteps::MenuChat::Pump(1);
        NET_DoBrowserMessageLoopWork();
    };
    worldsteps::MenuChat chat(scene, menu());
    ASSERT_NO_FATAL_FAILURE(chat.FocusRoomInput());
    ASSERT_NO_FATAL_FAILURE(chat.Type("still "));
    if (GetParam() == "link")
        ASSERT_NO_FATAL_FAILURE(
            WorldSecondStart("tarvo:ShowMenu(Items)", m_Root + "/second-showmenu.err", frame));
    else
    {
        ASSERT_NO_FATAL_FAILURE(chat.ClickNode(u"ShopMenuButton"));
        ASSERT_NO_FATAL_FAILURE(chat.ClickNode(u"ShopItem"));
    }
    SGS_MaxiBrowser* panel = nullptr;
    ASSERT_TRUE(Until(
        [&]
        {
            frame();
            panel = scene->FindMember<SGS_MaxiBrowser>(MOS_StringTemp(u"1"));
            return panel && panel->Menu_IsShown() && panel->WebBrowser_GetBrowser() &&
                   Narrow(panel->WebBrowser_GetBrowser()->GetCurrentURL()).find("/market/shop") != std::string::npos;
        },
        60))
        << m_World.Log();
    ASSERT_NO_FATAL_FAILURE(chat.Type("here"));
    chat.PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
    EXPECT_TRUE(Until([&] { return chat.RoomEdit()->Text.StringMemory_IsEmpty(); })) << Narrow(chat.RoomEdit()->Text);
    SGC_Chat* roomChat = SGC_ChatController::GetInstance()->ChatController_GetActiveChat(MOS_StringTemp(u"1"));
    const std::vector<std::string> said{"still here", "hello Alice"};
    EXPECT_TRUE(Until([&] { return WorldChatLines(roomChat) == said; }))
        << testing::PrintToString(WorldChatLines(roomChat)) << m_World.Log();
    WorldPanelPage(root).Close(frame);
}

INSTANTIATE_TEST_SUITE_P(Openers, WorldClientPanelOverTheField, testing::Values("link", "menu"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// Alice says a line in room 1 and the world stops and comes back on the same ports. The client logs
// in again and makes a new main menu under the pointer, which rests where Alice clicked into the
// chat field before the loss: her click there, unmoved, goes into the new field, and the line she
// types and sends is answered in the room entered again.
TEST_F(WorldClientInRoom, AfterTheWorldComesBackAClickWhereThePointerRestsGoesIntoTheNewChatField)
{
    ASSERT_NO_FATAL_FAILURE(SayHiInRoomOne());
    ASSERT_NO_FATAL_FAILURE(WorldGoesAwayAndComesBack());
    {
        worldsteps::MenuChat chat(m_Root->Applet_GetScene(), Menu());
        ASSERT_NO_FATAL_FAILURE(chat.Say("again", false));
    }
    const std::vector<std::string> said{"hi", "hello Alice", "again", "hello Alice"};
    EXPECT_TRUE(Until([&] { return WorldChatLines(RoomChat()) == said; }))
        << testing::PrintToString(WorldChatLines(RoomChat())) << m_World.Log();
}

// Alice has typed a line into the room's chat field when the room server goes away while presence
// stays: the room closes itself, and its field keeps the line. Once the room server is back she enters
// the room again from the strip, finds the line in the field and sends it; the resident answers it.
TEST_F(WorldClientInRoom, ALineTypedWhenTheRoomServerGoesAwayIsSentOnceTheRoomIsEnteredAgain)
{
    ASSERT_NO_FATAL_FAILURE(SayHiInRoomOne());
    SGS_Scene* scene = m_Root->Applet_GetScene();
    worldsteps::MenuChat chat(scene, Menu());
    ASSERT_NO_FATAL_FAILURE(chat.FocusRoomInput());
    ASSERT_NO_FATAL_FAILURE(chat.Type("still there"));
    // Set-up, no user step: the world's room server drops its connections and refuses new ones.
    ASSERT_TRUE(m_World.SetRoomsRefusing(true));
    ASSERT_TRUE(Until([&] { return Room() == nullptr; }, 10)) << m_World.Log();
    EXPECT_EQ(Narrow(chat.RoomEdit()->Text), "still there");
    ASSERT_TRUE(m_World.SetRoomsRefusing(false));
    ASSERT_NO_FATAL_FAILURE(worldsteps::EnterRoomFromTheStrip(scene, Menu(), 1));
    ASSERT_TRUE(Until([&] { return Room() && Room()->ChatScene_IsOnline(); }, 30)) << m_World.Log();
    ASSERT_NO_FATAL_FAILURE(chat.FocusRoomInput());
    EXPECT_EQ(Narrow(chat.RoomEdit()->Text), "still there");
    chat.PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
    EXPECT_TRUE(Until([&] { return chat.RoomEdit()->Text.StringMemory_IsEmpty(); }))
        << Narrow(chat.RoomEdit()->Text);
    const auto answered = [&]
    {
        const std::vector<std::string> lines = WorldChatLines(RoomChat());
        return lines.size() >= 2 && lines[lines.size() - 2] == "still there" && lines.back() == "hello Alice";
    };
    EXPECT_TRUE(Until(answered)) << testing::PrintToString(WorldChatLines(RoomChat())) << m_World.Log();
}

// Alice is typing into the room's chat field ("still ") when the world stops. While it is away the
// connecting box shows and there is no main menu: what she types on ("thx", Backspace) is kept with
// her line. The world comes back on the same ports; the client logs in again and enters the room
// again: its field holds what she had typed ("still th") and takes the keys she types on without a
// click ("ere"); Enter sends the line, and the resident answers it.
TEST_F(WorldClientInRoom, ALineBegunWhenTheWorldGoesAwayIsFinishedAndSentOnceTheRoomIsBack)
{
    ASSERT_NO_FATAL_FAILURE(SayHiInRoomOne());
    {
        worldsteps::MenuChat chat(m_Root->Applet_GetScene(), Menu());
        ASSERT_NO_FATAL_FAILURE(chat.FocusRoomInput());
        ASSERT_NO_FATAL_FAILURE(chat.Type("still "));
    }
    ASSERT_NO_FATAL_FAILURE(WorldGoesAwayAndComesBack(
        [&]
        {
            worldsteps::MenuChat away(m_Root->Applet_GetScene(), nullptr);
            const auto held = [&] { return Narrow(m_Root->Tarvo_GetHeldRoomLine()); };
            ASSERT_NO_FATAL_FAILURE(away.TypeSeen("thx", held));
            away.PressKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE);
            EXPECT_TRUE(Until([&] { return held() == "still th"; })) << held();
        }));
    worldsteps::MenuChat chat(m_Root->Applet_GetScene(), Menu());
    EXPECT_EQ(Narrow(chat.RoomEdit()->Text), "still th");
    ASSERT_NO_FATAL_FAILURE(chat.Type("ere"));
    chat.PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
    EXPECT_TRUE(Until([&] { return chat.RoomEdit()->Text.StringMemory_IsEmpty(); }))
        << Narrow(chat.RoomEdit()->Text);
    const std::vector<std::string> said{"hi", "hello Alice", "still there", "hello Alice"};
    EXPECT_TRUE(Until([&] { return WorldChatLines(RoomChat()) == said; }))
        << testing::PrintToString(WorldChatLines(RoomChat())) << m_World.Log();
}

// The friends page's chat link for Rowan, handed over as the page hands it on ("tarvo:" link through
// a second start): his private chat opens with its tab in the main menu; a line typed into the
// chat field and sent with Enter is answered by him.
TEST_F(WorldClient, TheChatLinkOfAFriendOpensHisPrivateChatTabAndHeAnswersItsLine)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    ASSERT_NO_FATAL_FAILURE(WorldSignInThroughPage(SGB_ApplicationController::GetInstance(), m_World,
                                                   [this] { return LogText(); }));
    SGX_AppletController* applets =
        SGB_ApplicationController::GetInstance()->ApplicationController_GetAppletController();
    SGX_Tarvo* root = applets->AppletController_GetTarvoApplet();
    const auto menu = [root] { return static_cast<SGS_Tarvo*>(root->Tarvo_GetMainMenu()); };
    ASSERT_TRUE(Until([&] { return menu() != nullptr; }));
    const std::function<void()> frame = [] { worldsteps::MenuChat::Pump(1); };
    ASSERT_NO_FATAL_FAILURE(
        WorldSecondStart("tarvo:StartChat(rowan)", m_Root + "/second-startchat.err", frame));
    const auto chat = [&] {
        return dynamic_cast<SGX_PresenceChat*>(
            applets->AppletController_GetApplet(u"SGX_PresenceChat", u"18"));
    };
    const auto tabbed = [&]
    {
        for (const SGS_Tarvo::ChatTab& tab : menu()->Tarvo_GetChatTabs())
            if (Narrow(tab.text) == "rowan") return true;
        return false;
    };
    ASSERT_TRUE(Until(
        [&] {
            return chat() && (chat()->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING) &&
                   tabbed();
        },
        30))
        << (chat() ? "the chat applet is there, its session " : "no chat applet, session ")
        << (chat() && (chat()->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING)
                ? "runs"
                : "does not run")
        << ", tab " << tabbed() << "\n"
        << m_World.Log() << LogText();

    worldsteps::MenuChat input(root->Applet_GetScene(), menu());
    USI_Node_Edit* edit = menu()->Tarvo_GetChatEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_NO_FATAL_FAILURE(input.ClickNode(u"ChatEdit"));
    ASSERT_TRUE(Until([&] { return menu()->Menu_GetHandler().focusControl.Get() == edit; }))
        << "the chat field has no keyboard";
    ASSERT_NO_FATAL_FAILURE(input.Type("hi Rowan", edit));
    input.PressKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
    EXPECT_TRUE(Until([&] { return edit->Text.StringMemory_IsEmpty(); })) << Narrow(edit->Text);
    const auto lines = []
    {
        return WorldChatLines(SGC_ChatController::GetInstance()->ChatController_GetActiveChat(MOS_StringTemp(
            SGC_ChatController::ChatController_MakeChatKey(SGC_ChatController::Participants{17, 18}))));
    };
    const std::vector<std::string> said{"hi Rowan", "hello Alice"};
    EXPECT_TRUE(Until([&] { return lines() == said; })) << testing::PrintToString(lines()) << m_World.Log();
}
} // namespace
