// The applets in the whole client, headless in the test process: the program starts with its root
// applet, a room applet and a private-chat applet are made and started, the active room makes the
// others translucent, its loading progress follows its visuals (served by a loopback host), the
// private chat's scene is dragged and its Print Screen asks for a shot into the pictures folder of
// the test's home, and the shutdown deletes the applets in their delete order. Beside it: the
// shadow plane under a room's visuals, dragging menus and the drag label, and a page pausing the drawing.
#include "support/running_client.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/sgx_applet.h"
#include "applets/sgx_applet_controller.h"
#include "applets/root/sgx_tarvo.h"
#include "application/src/application_main/app_run_phase.h"
#include "application/src/application_main/app_scene_graph.h"
#include "application/src/application_main/app_tarvo.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "application/src/application_main/sgb_factory.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "platform/os_input_message.h"
#include "platform/os_screen.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_window.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "render/dre_device.h"
#include "render/dx11_frame_buffer.h"
#include "render/material/dob_screen.h"
#include "render/mesh/mesh_builders.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_renderer.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene_controller.h"
#include "support/asset_depots.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "support/scene_host_stand_ins.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"
#include "web/spa_web_interface.h"
#include "window/vis_viewport.h"
#include "windows/notifications/sgs_drag_label.h"
#include "windows/sgs_menu.h"

#include <png.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace desk = port::desktop;

namespace
{
// What the controller and the room applet tell: deletions and the room's loading steps.
class CapabilityRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(CapabilityRecorder, "CapabilityRecorder", RTTI_Node)

public:
    void OnDeleted(const EVS_RecordT<SGX_Applet*>& r)
    {
        m_Deleted.push_back(Narrow(r.Arg<0>()->Node_GetName()));
    }
    void OnLoading(const EVS_RecordT<float, float, SGX_Applet::APPLET_LOADING_USAGE>& r)
    {
        m_Progress.push_back(r.Arg<1>());
        m_Usage = r.Arg<2>();
    }

    void OnShot(const EVS_RecordT<int32_t, MOS_FileName, PIG_Bitmap<PIG_Color::BGRA_U8>*>& r)
    {
        m_Shot = r.Arg<0>();
    }

    EVS_HandlerTemplate<CapabilityRecorder> m_Handlers[3];
    int32_t m_Shot = -1;
    std::vector<std::string> m_Deleted;
    std::vector<float> m_Progress;
    int32_t m_Usage = -1;
};

// A member that a drag label can show.
class TstCapabilityDragItem : public SGS_Member, public SGS_DragItem
{
    RTTI_DECLARE_CLASS_INLINE(TstCapabilityDragItem, "TstCapabilityDragItem", SGS_Member)

public:
    int32_t DragItem_AcceptsLabel(RTTI_Node*) override { return 1; }
    int32_t DragItem_GetPullType() override { return 3; }
    int32_t DragItem_GetPullData(SGS_PullRecord& record) override
    {
        record.m_Id = 5;
        record.m_Name = MOS_StringT<24, 1>(u"item");
        return 1;
    }
};

// A scene's MemberTouchedOrDropped as "<label> <member or none> <dragging>".
class CapabilityTouches : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(CapabilityTouches, "CapabilityTouches", RTTI_Node)

public:
    void On(const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& r)
    {
        const auto* label = dynamic_cast<DAB_Node*>(r.Arg<0>());
        m_Trace.push_back((label ? Narrow(label->Node_GetName()) : std::string("null")) + " " +
                          (r.Arg<1>() ? Narrow(r.Arg<1>()->Node_GetName()) : std::string("none")) + " " +
                          std::to_string(r.Arg<2>()));
    }
    std::vector<std::string> m_Trace;
    EVS_HandlerTemplate<CapabilityTouches> m_Handler;
};

// The size of the frame the shots are read from: the frame buffer's render size, else the window's.
PIG_Point CapabilityFrameSize()
{
    DRE_Device* device = DRE_Device::GetStaticDevice();
    if (auto* buffer = device ? dynamic_cast<DX11_FrameBuffer*>(device->Device_GetFrameBuffer()) : nullptr)
        return buffer->FrameBuffer_GetRenderSize();
    const desk::WindowRect window = desk::GetClientRect(OS_WIN32_GetMainWindow());
    return {window.Width(), window.Height()};
}

// An opaque green panel of two crossed quads (a standing and a lying one), each drawn from both sides:
// a mesh whose material has its diffuse colour switched on, so that it draws into the frame from any
// camera. The cube's materials draw no colour.
std::string CapabilityPanelMesh()
{
    std::string t = "[Mesh]\n{\nVersion = 4\n}\n[Material]\n{\n[Material0]\n{\n[Base]\n{\nMaterialName = "
                    "\"panel\"\n[PropertyFlags]\n{\nIsEnabled = 1\n}\n}\n[Diffuse]\n{\n[PropertyFlags]\n{\n"
                    "IsEnabled = 1\n}\nColor = 0.3, 0.55, 0.35, 1\n}\n}\n}\n[Vertex]\n{\n";
    const char* points[] = {"-0.5,0,0",      "0.5,0,0",      "-0.5,0,1",     "0.5,0,1",
                            "-0.5,-0.5,0.5", "0.5,-0.5,0.5", "-0.5,0.5,0.5", "0.5,0.5,0.5"};
    for (int i = 0; i < 8; ++i)
        t += "[V" + std::to_string(i) + "]\n{\nP = " + points[i] + "\nN = " + (i < 4 ? "0,-1,0" : "0,0,1") +
             "\nT = 0,0\n}\n";
    t += "}\n[Triangle]\n{\n";
    const int triangles[][3] = {{0, 1, 2}, {1, 3, 2}, {2, 1, 0}, {2, 3, 1},
                                {4, 5, 6}, {5, 7, 6}, {6, 5, 4}, {6, 7, 5}};
    for (int i = 0; i < 8; ++i)
        t += "[T" + std::to_string(i) + "]\n{\nV0 = " + std::to_string(triangles[i][0]) +
             "\nV1 = " + std::to_string(triangles[i][1]) + "\nV2 = " + std::to_string(triangles[i][2]) +
             "\nM = 0\nG = 0\n}\n";
    return t + "}\n";
}

float CapabilityAlpha(SGX_Applet* applet)
{
    SGS_Scene* scene = applet ? applet->Applet_GetScene() : nullptr;
    VIS_Viewport* viewport = scene ? scene->Scene_GetViewport() : nullptr;
    return viewport ? viewport->Viewport_GetShowHide().ShowHide_GetScale() : -1.0f;
}

// In the program's folder, where data.big lies.
class AppletCapability : public RunningClientTest
{
protected:
    void SetUp() override
    {
        // The shell's fixture moves the home and the XDG folders; the other tests of the program get
        // them back.
        for (const char* name : kCapabilityFolders)
            if (const char* value = std::getenv(name)) m_Environment[name] = value;
        RunningClientTest::SetUp();
        ASSERT_TRUE(m_Server.ok());
        ASSERT_NO_FATAL_FAILURE(RunningClient_Enter());
    }
    void TearDown() override
    {
        RunningClient_Leave();
        SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>();
        RunningClientTest::TearDown();
        for (const char* name : kCapabilityFolders)
        {
            const auto kept = m_Environment.find(name);
            if (kept == m_Environment.end())
                ::unsetenv(name);
            else
                ::setenv(name, kept->second.c_str(), 1);
        }
    }

    // The program started, its asset loader on the loopback host (which serves "cube.pakc",
    // "panel.pakc" and "shadow_plane.pakc") with the wait for the server's versions over.
    void StartClient()
    {
        const std::string cube = VisualPackBytes("cube", {{"m.msh", mesh_builders::MeshTextTurned()}});
        m_Server.serveFile("/item/dds/cube.pakc", cube);
        m_Server.serveFile("/item/dds/panel.pakc",
                           VisualPackBytes("panel", {{"m.msh", CapabilityPanelMesh()}}));
        m_Server.serveFile("/item/dds/shadow_plane.pakc",
                           VisualPackBytes("shadow_plane", {{"m.msh", mesh_builders::MeshText()}}));
        SGA_AssetLoader::GetStaticAssetPathInternal() = MOS_StringT<24, 1>(m_Server.url("/int/").c_str());
        ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
        SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
        ASSERT_NE(controller, nullptr);
        m_Applets = controller->ApplicationController_GetAppletController();
        ASSERT_NE(m_Applets, nullptr);
        SGA_AssetController* assets = SGA_GetAssetServices().assetController;
        ASSERT_NE(assets, nullptr);
        SGA_AssetLoader* loader = assets->AssetController_GetAssetLoader();
        ASSERT_NE(loader, nullptr);
        loader->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_VISUAL,
                                            MOS_StringT<24, 1>(m_Server.url("/item/").c_str()));
        SGP_PresenceController* presence = controller->ApplicationController_GetPresenceController();
        ASSERT_NE(presence, nullptr);
        presence->CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    }
    // The room's item cache ends as its session's does after the login: the room is synchronised,
    // and only then does its loading follow its visuals.
    static void Synchronise(SGX_Applet* applet)
    {
        auto* room = dynamic_cast<SGX_ChatScene*>(applet);
        ASSERT_NE(room, nullptr);
        const int32_t stamp = room->ChatScene_GetCacheStamp();
        room->OnCacheItemEndImplementation(EVS_RecordT<int32_t>{{}, {&stamp}});
        ASSERT_EQ(room->Applet_IsReady(), 1);
    }
    // An item visual of the scene at the position; its asset requested unless told.
    static SGS_Visual* Item(SGS_Scene* scene, const char16_t* name, const MAT_Vector3& position,
                            bool request = true)
    {
        auto* visual = static_cast<SGS_Visual*>(
            scene->Scene_CreateMember(u"SGS_Visual", name, scene->Scene_GetMemberNode()));
        if (!visual) return visual;
        visual->Visual_Reset(4, 0);
        visual->Body_SetPosition(position, 0);
        if (request) visual->Visual_RequestAsset(u"cube.pakc", 0, 0, 0);
        return visual;
    }

    static constexpr const char* kCapabilityFolders[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                         "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
    std::map<std::string, std::string> m_Environment;
    nettest::LoopbackHttpServer m_Server;
    SGX_AppletController* m_Applets = nullptr;
};
} // namespace

TEST_F(AppletCapability, RootRoomAndPrivateChatLiveAndEndInTheRunningClient)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    SGX_AppletController* applets = m_Applets;
    // The controller made and started the root applet, which made the tooltip, tray and
    // background applets.
    SGX_Applet* root = applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(applets->AppletController_GetNumOfApplets(), 4);
    ASSERT_NE(root->Applet_GetScene(), nullptr);
    CapabilityRecorder recorder;
    EVS_Connect(applets->AppletGetsDeleted, applets, &recorder, recorder.m_Handlers[0],
                &CapabilityRecorder::OnDeleted);

    // A room applet and a private-chat applet, made and started.
    SGX_Applet* room = applets->AppletController_AppletCreate(u"SGX_ChatScene", u"1");
    SGX_Applet* chat = applets->AppletController_AppletCreate(u"SGX_PresenceChat", u"5");
    ASSERT_NE(room, nullptr);
    ASSERT_NE(chat, nullptr);
    room->Applet_Start(nullptr);
    chat->Applet_Start(nullptr);
    SGS_Scene* roomScene = room->Applet_GetScene();
    SGS_Scene* chatScene = chat->Applet_GetScene();
    ASSERT_NE(roomScene, nullptr);
    ASSERT_NE(chatScene, nullptr);
    EXPECT_EQ(applets->AppletController_GetNumOfApplets(), 6);
    ASSERT_NO_FATAL_FAILURE(Synchronise(room));

    // Two item visuals of the room: the first loads its asset, the second waits for its request.
    SGS_Visual* first = Item(roomScene, u"first", {0.0f, 0.0f, 0.0f});
    SGS_Visual* second = Item(roomScene, u"second", {0.0f, 0.0f, 0.0f}, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // Activated, the room tracks its loading; its camera drag makes the others translucent.
    EVS_Connect(room->AppletLoading, room, &recorder, recorder.m_Handlers[1], &CapabilityRecorder::OnLoading);
    room->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);
    EXPECT_EQ(room->Applet_IsLoaded(), 0);
    using Drag = EVS_EventT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2,
                            MAT_Vector2, MAT_Vector2>;
    Drag& cameraDrag = roomScene->MouseDragged;
    cameraDrag.Event_Fire(SGS_ScenePick::BT_RIGHT, SGS_Member::ST_ENTERED, {200.0f, 200.0f}, {4.0f, 0.0f},
                          {196.0f, 200.0f});
    EXPECT_EQ(applets->AppletController_GetActiveApplet(), room);
    EXPECT_FLOAT_EQ(CapabilityAlpha(room), 1.0f);
    EXPECT_FLOAT_EQ(CapabilityAlpha(root), 0.33f);
    EXPECT_FLOAT_EQ(CapabilityAlpha(chat), 0.33f);
    cameraDrag.Event_Fire(SGS_ScenePick::BT_RIGHT, SGS_Member::ST_LEFT, {200.0f, 200.0f}, {0.0f, 0.0f},
                          {196.0f, 200.0f});
    EXPECT_EQ(applets->AppletController_GetActiveApplet(), nullptr);
    EXPECT_FLOAT_EQ(CapabilityAlpha(root), 1.0f);
    EXPECT_FLOAT_EQ(CapabilityAlpha(chat), 1.0f);

    // Half the visuals drawable: the target is 0.25 + 0.75 x 0.5, the progress rises below it.
    ASSERT_TRUE(Until([&] { return first->Visual_CanBeRendered() != 0; })) << LogText();
    ASSERT_TRUE(Until([&] { return !recorder.m_Progress.empty(); }));
    EXPECT_FLOAT_EQ(room->Applet_GetLoadingTarget(), 0.625f);
    EXPECT_EQ(room->Applet_IsLoaded(), 0);
    second->Visual_RequestAsset(u"cube.pakc", 0, 0, 0);
    ASSERT_TRUE(Until([&] { return room->Applet_IsLoaded() != 0; })) << LogText();
    ASSERT_GE(recorder.m_Progress.size(), 2u);
    for (size_t i = 1; i < recorder.m_Progress.size(); ++i)
        EXPECT_GE(recorder.m_Progress[i], recorder.m_Progress[i - 1]) << i;
    EXPECT_LT(recorder.m_Progress.front(), 0.625f);
    EXPECT_EQ(recorder.m_Progress.back(), 1.0f);
    EXPECT_EQ(recorder.m_Usage, SGX_Applet::ALU_DEFAULT);

    // A left drag moves the private chat's scene on the screen by the pointer's movement.
    const MAT_Vector2 before = chatScene->Scene_GetOrigin();
    Drag& dragged = chatScene->MouseDragged;
    dragged.Event_Fire(SGS_ScenePick::BT_LEFT, SGS_Member::ST_ENTERED, {100.0f, 100.0f}, {0.0f, 0.0f},
                       {100.0f, 100.0f});
    dragged.Event_Fire(SGS_ScenePick::BT_LEFT, SGS_Member::ST_LEFT, {130.0f, 90.0f}, {0.0f, 0.0f},
                       {100.0f, 100.0f});
    const MAT_Vector2 after = chatScene->Scene_GetOrigin();
    EXPECT_NEAR(after.x - before.x, 30.0f, 0.05f);
    EXPECT_NEAR(after.y - before.y, -10.0f, 0.05f);

    // Print Screen in the private chat: a shot of its scene, named in the pictures folder of the
    // test's home, which the scene controller takes up at its next beat.
    // The scene draws a visual marked for shots (a shot leaves out unmarked members): a frame with
    // nothing drawn gives no shot.
    SGS_Visual* shown = Item(chatScene, u"shown", {0.0f, 0.0f, 0.0f}, false);
    ASSERT_NE(shown, nullptr);
    shown->Visual_Reset(SGS_Visual::VK_ITEM, 1);
    shown->Visual_RequestAsset(u"panel.pakc", 0, 0, 0);
    shown->Body_SetScale({2.0f, 2.0f, 2.0f}, 0);
    ASSERT_TRUE(Until([&] { return shown->Member_IsDrawn() != 0; })) << LogText();
    // Drawn in the scene's beats, not in frames without one: two beats after it can be rendered.
    const uint32_t drawnAt = chatScene->Scene_GetStepCount();
    ASSERT_TRUE(Until([&] { return chatScene->Scene_GetStepCount() >= drawnAt + 2; }));
    OS_InputMessage key;
    SGS_Scene::Scene_InitInput(key, OS_InputMessage::MT_KEYUP, {0.0f, 0.0f});
    key.m_Character = 0x2C;
    const OS_InputMessage* message = &key;
    EVS_Connect(chatScene->SceneScreenShotEvent, chatScene, &recorder, recorder.m_Handlers[2],
                &CapabilityRecorder::OnShot);
    chatScene->UserInputKeyboard.Event_Fire(message);
    const SGS_SceneController::ScreenShot& request =
        controller->ApplicationController_GetSceneController()->SceneController_GetScreenShot();
    EXPECT_EQ(request.m_Scene.Get(), chatScene);
    const std::string file = Narrow(request.m_File.FileName_GetFullName());
    std::string expectedFolder = m_Root + "/Pictures/Tarvoland/tarvo-snapshot-";
    for (char& c : expectedFolder)
        if (c == '/') c = '\\';
    EXPECT_EQ(file.rfind(expectedFolder, 0), 0u) << file;
    ASSERT_TRUE(Until([&] { return recorder.m_Shot != -1; }));
    // The drawn area, cut out of the frame, lands there as a PNG.
    ASSERT_EQ(recorder.m_Shot, 1) << LogText();
    std::vector<std::filesystem::path> pngs;
    for (const auto& entry : std::filesystem::directory_iterator(m_Root + "/Pictures/Tarvoland"))
        if (entry.path().extension() == ".png") pngs.push_back(entry.path());
    ASSERT_EQ(pngs.size(), 1u);
    EXPECT_EQ(pngs[0].filename().string().rfind("tarvo-snapshot-", 0), 0u) << pngs[0];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, pngs[0].c_str())) << pngs[0];
    png_image_free(&image);
    const PIG_Point frame = CapabilityFrameSize();
    EXPECT_GT(image.width, 0u);
    EXPECT_GT(image.height, 0u);
    EXPECT_LE(int32_t(image.width), frame.x);
    EXPECT_LE(int32_t(image.height), frame.y);

    // The shutdown deletes the room, the private chat and the other applets, then the tray applet
    // and the root applet last.
    SGD_Options* options = controller->ApplicationController_GetOptions();
    ASSERT_NE(options, nullptr);
    options->Options_SetForceShutdown(1);
    desk::SendMessage(OS_WIN32_GetMainWindow(), desk::kWmClose, 0, 0);
    Until([] { return APP_RunPhase(APP_PHASE_FRAME) != 0; });
    ASSERT_EQ(recorder.m_Deleted.size(), 6u);
    EXPECT_EQ(std::set<std::string>(recorder.m_Deleted.begin(), recorder.m_Deleted.begin() + 4),
              (std::set<std::string>{"chatscene-1", "presencechat-5", "tooltip-0", "background-0"}));
    EXPECT_EQ(recorder.m_Deleted[4], "systemtray-0");
    EXPECT_EQ(recorder.m_Deleted.back(), "tarvo-0");
    EXPECT_EQ(applets->AppletController_GetNumOfApplets(), 0);
    recorder.m_Handlers[0].Handler_DisconnectAll();
    recorder.m_Handlers[1].Handler_DisconnectAll();
    recorder.m_Handlers[2].Handler_DisconnectAll();
    EXPECT_EQ(APP_RunPhase(APP_PHASE_END), 1);
}

// A page's suspend keeps the room's scene from being drawn but once in each interval of the scene
// clock, while the root applet's scene is still drawn and presented in every (throttled) beat; the
// resume draws the room in every beat again. The page's sniper cancel ends the room's sniper zoom.
TEST_F(AppletCapability, APageSuspendsTheRoomsDrawingAndCancelsItsSniperZoom)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    SPA_WebInterface* web = controller->ApplicationController_GetWebInterface();
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    ASSERT_NE(web, nullptr);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(controller->ApplicationController_GetRenderer(), nullptr);
    SGX_Applet* root = m_Applets->AppletController_GetTarvoApplet();
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"4");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(room, nullptr);
    room->Applet_Start(nullptr);
    ASSERT_NO_FATAL_FAILURE(Synchronise(room));
    room->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);
    SGS_Scene* rootScene = root->Applet_GetScene();
    SGS_Scene* roomScene = room->Applet_GetScene();
    ASSERT_NE(rootScene, nullptr);
    ASSERT_NE(roomScene, nullptr);
    ASSERT_EQ(rootScene->Scene_GetAppletType(), 0);
    ASSERT_NE(roomScene->Scene_GetAppletType(), 0);

    // The scene clock moves only by the sleeps of the suspended beats.
    struct ClockHooks
    {
        ~ClockHooks()
        {
            TST_GetSceneClock().clock = nullptr;
            TST_GetSceneClock().sleep = nullptr;
        }
    } hooks;
    double now = 0.0;
    int sleeps = 0;
    TST_GetSceneClock().clock = [&] { return now; };
    TST_GetSceneClock().sleep = [&](uint32_t ms)
    {
        now += ms / 1000.0;
        ++sleeps;
    };
    struct Counts
    {
        int presented, root, room, sleeps;
    };
    // At least n presented frames; what was presented, drawn and slept in them. Set-up: a change is
    // marked before each beat, so that every beat draws a frame (the frame pacer leaves out the
    // frames of an unchanged screen) and the beats' frames count the room's drawing.
    const auto frames = [&](int n)
    {
        const Counts start{renderer->m_FrameCount, int(rootScene->Scene_GetRenderCount()),
                           int(roomScene->Scene_GetRenderCount()), sleeps};
        EXPECT_TRUE(Until(
            [&]
            {
                REN_FramePacer::GetInstance().Pacer_MarkChanged();
                return renderer->m_FrameCount >= start.presented + n;
            }))
            << LogText();
        return Counts{renderer->m_FrameCount - start.presented,
                      int(rootScene->Scene_GetRenderCount()) - start.root,
                      int(roomScene->Scene_GetRenderCount()) - start.room, sleeps - start.sleeps};
    };
    const auto page = [&](int32_t message, const char16_t* text)
    { return web->WebInterface_HandleMessageFromSPA(message, SPA_WebInterface::Text(text)); };

    Counts c = frames(10);
    EXPECT_EQ(c.root, c.presented);
    EXPECT_EQ(c.room, c.presented);
    EXPECT_EQ(c.sleeps, 0);

    // Interval 1 s: 50 ms a beat, the room drawn once in about 21 beats.
    ASSERT_EQ(page(SPA_WebInterface::W2C_RENDER_SUSPEND, u"{}"), 1);
    c = frames(63);
    EXPECT_EQ(c.sleeps, c.presented);
    EXPECT_EQ(c.root, c.presented);
    EXPECT_NEAR(c.room, c.presented / 21.0, 1.0) << c.room << " of " << c.presented;

    ASSERT_EQ(page(SPA_WebInterface::W2C_RENDER_RESUME, u""), 1);
    c = frames(10);
    EXPECT_EQ(c.sleeps, 0);
    EXPECT_EQ(c.room, c.presented);

    // The room's navigation, made as the room's opening makes it: into the first sniper level and
    // out again by the page.
    SGS_CameraNavigation* navigation = room->Applet_CreateCameraNavigation(0, 1, 1, 1, 1);
    ASSERT_NE(navigation, nullptr);
    ASSERT_EQ(navigation->CameraNavigation_SniperZoom(1, {100.0f, 40.0f}), 1);
    ASSERT_EQ(navigation->CameraNavigation_GetSniperLevel(), 1);
    EXPECT_EQ(page(SPA_WebInterface::W2C_INPUT_SNIPER_CANCEL, u""), 1);
    EXPECT_EQ(navigation->CameraNavigation_GetSniperLevel(), 0);
}

TEST_F(AppletCapability, ShadowPlaneLiesUnderTheVisualsOfAShadowedScene)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    SGX_Applet* room = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"2");
    ASSERT_NE(room, nullptr);
    room->Applet_Start(nullptr);
    SGS_Scene* scene = room->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_NO_FATAL_FAILURE(Synchronise(room));
    room->Applet_Activate(0, SGX_Applet::ALU_DEFAULT, 0);
    SGS_Visual* a = Item(scene, u"a", {0.0f, 0.0f, 0.0f});
    SGS_Visual* b = Item(scene, u"b", {4.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto visualsBox = [&]
    {
        GEO_Box box;
        scene->Scene_GetVisualsBoundingBox(box, 0);
        return box;
    };
    // Loaded, the room set its visuals to full scale at once: their box no longer grows.
    ASSERT_TRUE(Until(
        [&]
        {
            return a->Visual_CanBeRendered() && b->Visual_CanBeRendered() && room->Applet_IsLoaded() &&
                   visualsBox().maximum.x - visualsBox().minimum.x > 4.0f;
        }))
        << LogText();

    // The box is the visuals' box widened by 3 in x and y.
    const GEO_Box visuals = visualsBox();
    const GEO_Box box = room->Applet_GetShadowBox();
    EXPECT_FLOAT_EQ(box.minimum.x, visuals.minimum.x - 3.0f);
    EXPECT_FLOAT_EQ(box.minimum.y, visuals.minimum.y - 3.0f);
    EXPECT_FLOAT_EQ(box.minimum.z, visuals.minimum.z);
    EXPECT_FLOAT_EQ(box.maximum.x, visuals.maximum.x + 3.0f);
    EXPECT_FLOAT_EQ(box.maximum.y, visuals.maximum.y + 3.0f);
    EXPECT_FLOAT_EQ(box.maximum.z, visuals.maximum.z);

    // The plane: a child of the applet, at the box's centre just below the floor, as large as the box.
    room->Applet_SetShadowPlane(1);
    SGS_Visual* plane = room->Applet_GetShadowPlane();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(scene->Scene_FindMember(u"SGS_Visual", u"shadow_plane0", room), plane);
    EXPECT_EQ(plane->Node_GetParent(), room);
    APP_RunPhase(APP_PHASE_FRAME);
    ASSERT_TRUE(Until([&] { return plane->Body_GetCoordinateSystem(0).origin.z < -0.005f; }));
    const auto expectPlaneOn = [&](const GEO_Box& on)
    {
        const MAT_Vector3 at = plane->Body_GetCoordinateSystem(0).origin;
        EXPECT_FLOAT_EQ(at.x, (on.minimum.x + on.maximum.x) / 2.0f);
        EXPECT_FLOAT_EQ(at.y, (on.minimum.y + on.maximum.y) / 2.0f);
        EXPECT_FLOAT_EQ(at.z, -0.01f);
        const MAT_Vector3 scale = plane->Body_GetDynamics()->Body_GetScaleChannels(1);
        EXPECT_FLOAT_EQ(scale.x, on.maximum.x - on.minimum.x);
        EXPECT_FLOAT_EQ(scale.y, on.maximum.y - on.minimum.y);
        EXPECT_FLOAT_EQ(scale.z, 1.0f);
    };
    expectPlaneOn(box);

    // A change below 2^-20 leaves the plane; a larger one moves it.
    plane->Body_SetPosition({100.0f, 100.0f, -0.01f}, 0);
    b->Body_SetPosition({4.0f + 0x1p-22f, 2.0f, 0.0f}, 0);
    for (int i = 0; i < 5; ++i) APP_RunPhase(APP_PHASE_FRAME);
    EXPECT_EQ(plane->Body_GetCoordinateSystem(0).origin.x, 100.0f);
    b->Body_SetPosition({6.0f, 2.0f, 0.0f}, 0);
    ASSERT_TRUE(Until([&] { return plane->Body_GetCoordinateSystem(0).origin.x != 100.0f; }));
    expectPlaneOn(room->Applet_GetShadowBox());
    EXPECT_FLOAT_EQ(room->Applet_GetShadowBox().maximum.x, visualsBox().maximum.x + 3.0f);

    // Switched off the plane goes at once; on again it comes back, and the stop takes it.
    room->Applet_SetShadowPlane(0);
    EXPECT_EQ(room->Applet_GetShadowPlane(), nullptr);
    EXPECT_EQ(scene->Scene_FindMember(u"SGS_Visual", u"shadow_plane0", room), nullptr);
    room->Applet_SetShadowPlane(1);
    ASSERT_NE(room->Applet_GetShadowPlane(), nullptr);
    room->Applet_Stop();
    EXPECT_EQ(room->Applet_GetShadowPlane(), nullptr);
    EXPECT_EQ(scene->Scene_FindMember(u"SGS_Visual", u"shadow_plane0", room), nullptr);

    // The root applet's scene is no shadowed 3D scene: no plane, the zero box.
    SGX_Applet* root = m_Applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    root->Applet_SetShadowPlane(1);
    EXPECT_EQ(root->Applet_GetShadowPlane(), nullptr);
    EXPECT_EQ(root->Applet_GetShadowBox().maximum.x, 0.0f);
}

TEST_F(AppletCapability, DraggingMenusAndTheDragLabel)
{
    ASSERT_NO_FATAL_FAILURE(StartClient());
    SGX_Applet* chat = m_Applets->AppletController_AppletCreate(u"SGX_PresenceChat", u"6");
    ASSERT_NE(chat, nullptr);
    chat->Applet_Start(nullptr);
    SGS_Scene* scene = chat->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    const auto drag = [&](SGS_Member::STATE_TRANSITION transition, const MAT_Vector2& at,
                          const MAT_Vector2& start) {
        scene->MouseDragged.Event_Fire(SGS_ScenePick::BT_LEFT, transition, at, MAT_Vector2{0.0f, 0.0f},
                                       start);
    };
    const auto menuAt = [](SGS_Menu* menu)
    {
        PIG_Point at;
        menu->Menu_GetScreenPosition(at, 0, 1);
        return at;
    };

    // A movable top-level menu moves by the pointer's movement and the scene stays; a drag-locked
    // one stays where it is.
    auto* menu = static_cast<SGS_Menu*>(
        scene->Scene_CreateMember(u"SGS_Menu", u"moved", scene->Scene_GetMemberNode()));
    ASSERT_NE(menu, nullptr);
    menu->Menu_SetPosition({100.0f, 100.0f}, 0, 0.0f, {0.0f, 0.0f});
    const MAT_Vector2 sceneAt = scene->Scene_GetOrigin();
    for (const bool locked : {false, true})
    {
        SCOPED_TRACE(locked);
        if (locked) menu->Member_SetFlags(menu->Member_GetFlags() | SGS_Member::MF_BACKGROUND);
        const PIG_Point before = menuAt(menu);
        scene->Scene_SetInputFocus(9, menu);
        drag(SGS_Member::ST_ENTERED, {110.0f, 110.0f}, {110.0f, 110.0f});
        drag(SGS_Member::ST_REPEATED, {150.0f, 130.0f}, {110.0f, 110.0f});
        drag(SGS_Member::ST_LEFT, {160.0f, 125.0f}, {110.0f, 110.0f});
        const PIG_Point after = menuAt(menu);
        EXPECT_EQ(after.x - before.x, locked ? 0 : 50);
        EXPECT_EQ(after.y - before.y, locked ? 0 : 15);
        EXPECT_EQ(chat->Applet_GetDraggedMember(), nullptr);
    }
    if (!menu->Member_IsBackground()) ADD_FAILURE() << "the lock did not hold";
    EXPECT_EQ(scene->Scene_GetOrigin().x, sceneAt.x);
    EXPECT_EQ(scene->Scene_GetOrigin().y, sceneAt.y);

    // A drag label filled from an item follows the pointer.
    APP_GetServices().sceneGraph->SceneGraph_GetFactory()->Factory_RegisterClass<TstCapabilityDragItem>();
    auto* item = static_cast<TstCapabilityDragItem*>(
        scene->Scene_CreateMember(u"TstCapabilityDragItem", u"item", scene->Scene_GetMemberNode()));
    ASSERT_NE(item, nullptr);
    item->Member_SetFlags(item->Member_GetFlags() | SGS_Member::MF_DRAGGABLE);
    SGS_SceneController* scenes =
        SGB_ApplicationController::GetInstance()->ApplicationController_GetSceneController();
    ASSERT_NE(scenes, nullptr);
    ASSERT_EQ(scenes->SceneController_GetPointerScene(), nullptr);
    CapabilityTouches touches;
    EVS_Connect(scene->MemberTouchedOrDropped, scene, &touches, touches.m_Handler, &CapabilityTouches::On);
    scene->Scene_SetInputFocus(9, item);
    drag(SGS_Member::ST_ENTERED, {300.0f, 200.0f}, {300.0f, 200.0f});
    SGS_Member* carried = chat->Applet_GetDraggedMember();
    ASSERT_TRUE(RTTI_IsKindOf(carried, SGS_DragLabel::GetStaticClass()))
        << (carried ? Narrow(carried->GetClass()->Class_GetName()) : "none");
    auto* label = static_cast<SGS_DragLabel*>(carried);
    EXPECT_EQ(label->DragLabel_GetFillCount(), 1);
    drag(SGS_Member::ST_REPEATED, {340.0f, 230.0f}, {300.0f, 200.0f});
    EXPECT_EQ(menuAt(label).x, 340);
    EXPECT_EQ(menuAt(label).y, 230);
    auto* icon = USI_Node_Switch::DynamicCast(
        label->DragLabel_GetObserver().GetLabelWindow()->FindNodeByName(u"IconSwitch"));
    ASSERT_NE(icon, nullptr);
    // Over no scene: the not-allowed icon, and this scene tells of the label over nothing.
    EXPECT_EQ(icon->ActiveChild, 2);
    EXPECT_EQ(touches.m_Trace, (std::vector<std::string>{"draglabel-0 none 1", "draglabel-0 none 1"}));
    // Released: told once more with 0; the label leaves, the drag is over.
    drag(SGS_Member::ST_LEFT, {340.0f, 230.0f}, {300.0f, 200.0f});
    EXPECT_EQ(touches.m_Trace.back(), "draglabel-0 none 0");
    EXPECT_EQ(label->Menu_IsShown(), 0);
    EXPECT_EQ(chat->Applet_GetDraggedMember(), nullptr);
    touches.m_Handler.Handler_DisconnectAll();

    // With the pointer over an empty spot of the root applet's scene: no member there, which is the
    // cleared drop target, so that scene is told nothing while dragging and once on the release.
    SGS_Scene* under = m_Applets->AppletController_GetTarvoApplet()->Applet_GetScene();
    OS_InputMessage move(MAT_Vector2{200.0f, 150.0f}, OS_InputMessage::MT_MOUSEMOVE);
    const uint32_t header = 0;
    under->Scene_GetInput().SceneInput_Enqueue(&move, &header);
    ASSERT_TRUE(Until([&] { return scenes->SceneController_GetPointerScene() == under; }));
    CapabilityTouches targets;
    EVS_Connect(under->MemberTouchedOrDropped, under, &targets, targets.m_Handler, &CapabilityTouches::On);
    ASSERT_EQ(under->Scene_GetPick().m_Member.Get(), nullptr);
    scene->Scene_SetInputFocus(9, item);
    drag(SGS_Member::ST_ENTERED, {300.0f, 200.0f}, {300.0f, 200.0f});
    drag(SGS_Member::ST_REPEATED, {310.0f, 200.0f}, {300.0f, 200.0f});
    drag(SGS_Member::ST_REPEATED, {320.0f, 200.0f}, {300.0f, 200.0f});
    EXPECT_EQ(label->DragLabel_GetFillCount(), 2);
    EXPECT_TRUE(targets.m_Trace.empty());
    drag(SGS_Member::ST_LEFT, {320.0f, 200.0f}, {300.0f, 200.0f});
    EXPECT_EQ(targets.m_Trace, (std::vector<std::string>{"draglabel-0 none 0"}));
    EXPECT_EQ(chat->Applet_GetDraggedMember(), nullptr);
    targets.m_Handler.Handler_DisconnectAll();

    // Over members of a scene: told once per new member under the pointer while dragging, and of the
    // last one on the release. Two item visuals of the private chat, large enough to be hit.
    SGS_Visual* left = Item(scene, u"left", {0.0f, 0.0f, 0.0f}, false);
    SGS_Visual* right = Item(scene, u"right", {0.0f, 0.0f, 0.0f}, false);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    for (SGS_Visual* visual : {left, right})
    {
        visual->Visual_Reset(SGS_Visual::VK_ITEM, 0);
        visual->Visual_RequestAsset(u"cube.pakc", 0, 0, 0);
        visual->Body_SetScale({3.0f, 3.0f, 1.0f}, 0);
    }
    right->Body_SetPosition({3.5f, 0.0f, 0.0f}, 0);
    ASSERT_TRUE(Until([&] { return left->Member_IsDrawn() && right->Member_IsDrawn(); })) << LogText();
    for (int i = 0; i < 5; ++i) APP_RunPhase(APP_PHASE_FRAME);
    const auto centreOf = [&](SGS_Visual* visual)
    {
        const MAT_CoordinateSystem& w = visual->Body_GetWorld();
        const MAT_Vector3 middle{w.origin.x + 0.5f * (w.axes.row[0].x + w.axes.row[1].x),
                                 w.origin.y + 0.5f * (w.axes.row[0].y + w.axes.row[1].y),
                                 w.origin.z + 0.5f * (w.axes.row[0].z + w.axes.row[1].z)};
        const MAT_Vector3 at = scene->Scene_WorldToScreen(middle);
        const MAT_Vector2 origin = scene->Scene_GetOrigin();
        return MAT_Vector2{at.x + origin.x, at.y + origin.y};
    };
    // The pointer moved onto the visual's middle, a pixel either side by turns, until the scene picks it.
    const auto pointAt = [&](SGS_Visual* visual)
    {
        int32_t turn = 0;
        return Until(
            [&]
            {
                if (scene->Scene_GetPick().m_Member.Get() == visual) return true;
                const MAT_Vector2 at = centreOf(visual);
                OS_InputMessage over(MAT_Vector2{at.x + float(turn++ & 1), at.y},
                                     OS_InputMessage::MT_MOUSEMOVE);
                scene->Scene_GetInput().SceneInput_Enqueue(&over, &header);
                return false;
            },
            10);
    };
    ASSERT_TRUE(pointAt(left));
    ASSERT_EQ(scenes->SceneController_GetPointerScene(), scene);
    CapabilityTouches members;
    EVS_Connect(scene->MemberTouchedOrDropped, scene, &members, members.m_Handler, &CapabilityTouches::On);
    scene->Scene_SetInputFocus(9, item);
    drag(SGS_Member::ST_ENTERED, {900.0f, 700.0f}, {900.0f, 700.0f});
    drag(SGS_Member::ST_REPEATED, {910.0f, 700.0f}, {900.0f, 700.0f});
    ASSERT_TRUE(pointAt(right));
    drag(SGS_Member::ST_REPEATED, {920.0f, 700.0f}, {900.0f, 700.0f});
    drag(SGS_Member::ST_REPEATED, {930.0f, 700.0f}, {900.0f, 700.0f});
    drag(SGS_Member::ST_LEFT, {930.0f, 700.0f}, {900.0f, 700.0f});
    EXPECT_EQ(members.m_Trace,
              (std::vector<std::string>{"draglabel-0 visual-left 1", "draglabel-0 visual-right 1",
                                        "draglabel-0 visual-right 0"}));
    members.m_Handler.Handler_DisconnectAll();

    // A label carried out of the root applet's scene, which alone hears the moves while the button
    // is held there: over an empty spot of it, the private chat's visual behind is under the pointer,
    // and the private chat's scene is told of it while dragging and on the release.
    SGX_Applet* root = m_Applets->AppletController_GetTarvoApplet();
    auto* lifted = static_cast<TstCapabilityDragItem*>(
        under->Scene_CreateMember(u"TstCapabilityDragItem", u"lifted", under->Scene_GetMemberNode()));
    ASSERT_NE(lifted, nullptr);
    lifted->Member_SetFlags(lifted->Member_GetFlags() | SGS_Member::MF_DRAGGABLE);
    const MAT_Vector2 onLeft = centreOf(left);
    int32_t turn = 0;
    const auto moveInRoot = [&]
    {
        OS_InputMessage over(MAT_Vector2{onLeft.x + float(turn++ & 1), onLeft.y}, OS_InputMessage::MT_MOUSEMOVE);
        under->Scene_GetInput().SceneInput_Enqueue(&over, &header);
    };
    ASSERT_TRUE(Until(
        [&]
        {
            moveInRoot();
            return scenes->SceneController_GetPointerScene() == under;
        }));
    ASSERT_EQ(under->Scene_GetPick().m_Member.Get(), nullptr);
    CapabilityTouches behind, own;
    EVS_Connect(scene->MemberTouchedOrDropped, scene, &behind, behind.m_Handler, &CapabilityTouches::On);
    EVS_Connect(under->MemberTouchedOrDropped, under, &own, own.m_Handler, &CapabilityTouches::On);
    const auto dragInRoot = [&](SGS_Member::STATE_TRANSITION transition)
    {
        under->MouseDragged.Event_Fire(SGS_ScenePick::BT_LEFT, transition, onLeft, MAT_Vector2{0.0f, 0.0f}, onLeft);
    };
    under->Scene_SetInputFocus(9, lifted);
    dragInRoot(SGS_Member::ST_ENTERED);
    ASSERT_TRUE(RTTI_IsKindOf(root->Applet_GetDraggedMember(), SGS_DragLabel::GetStaticClass()));
    ASSERT_EQ(scenes->SceneController_GetDragScene(), under);
    EXPECT_TRUE(Until(
        [&]
        {
            moveInRoot();
            return scenes->SceneController_GetPointerScene() == scene;
        }))
        << "the label over the root scene's empty spot stays in that scene";
    EXPECT_EQ(scene->Scene_GetPick().m_Member.Get(), left);
    dragInRoot(SGS_Member::ST_REPEATED);
    dragInRoot(SGS_Member::ST_LEFT);
    EXPECT_EQ(behind.m_Trace,
              (std::vector<std::string>{"draglabel-0 visual-left 1", "draglabel-0 visual-left 0"}));
    EXPECT_TRUE(own.m_Trace.empty()) << own.m_Trace.front();
    EXPECT_EQ(root->Applet_GetDraggedMember(), nullptr);
    behind.m_Handler.Handler_DisconnectAll();
    own.m_Handler.Handler_DisconnectAll();
}
