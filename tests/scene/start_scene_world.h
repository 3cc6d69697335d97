// The start scene from the packed database on the real application window and render device: the
// application's scene graph with its renderer glue, scene controller and applet controller, driven
// by the test's heart-beat.
#pragma once

#include "applets/sgx_applet_controller.h"
#include "application/src/application_main/app_scene_graph.h"
#include "picture/pig_bitmap.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_window.h"
#include "render/dre_device.h"
#include "render/material/dob_screen.h"
#include "render/render_drawing.h"
#include "render/scene/ren_renderer_winos.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_services.h"
#include "support/frame_reports_stand_in.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_render_host.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

// A system message to the application window, pumped through its message loop; false when it
// could not be pushed.
inline bool PostAppWindowEvent(port::desktop::SystemEvent::Kind kind, int x, int y, uint32_t key = 0,
                               uint32_t modifiers = 0, const std::string& text = {}, int button = 1)
{
    namespace desk = port::desktop;
    // The application window must already exist, because its handle is read below without a check.
    auto* window = static_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
    desk::SystemEvent e;
    e.kind = kind;
    e.window = window->AppWindow_GetWindow();
    e.x = x;
    e.y = y;
    e.virtualKey = key;
    e.modifiers = modifiers;
    e.text = text;
    e.button = button;
    if (!desk::PushSystemEvent(e)) return false;
    desk::Message m;
    // This drains the whole queue, not just the message pushed here, so anything posted earlier is
    // dispatched too. The window's handlers have run by the time the function returns.
    while (desk::PeekMessage(m))
    {
        desk::TranslateMessage(m);
        desk::DispatchMessage(m);
    }
    return true;
}

// The colour of pixel (x, y), top row first, of a bottom-up capture.
inline std::array<int, 3> CaptureRgb(const PIG_Bitmap32& shot, int x, int y)
{
    // Row 0 of the bitmap is the bottom one, so y is flipped: in a capture 120 high, y = 0 reads
    // row 119 and y = 119 reads row 0.
    const PIG_Color::BGRA_U8 c = shot.Bitmap_At(x, shot.Bitmap_GetHeight() - 1 - y);
    return {c.r, c.g, c.b};
}

// Shows no message box.
class SceneQuietOs : public OS_Windows
{
public:
    // Answers 1 at once, so code that asks through a box carries on without waiting for a user.
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
};

// Derived fixtures change the screen size or the platform object through the virtual methods. The
// scene pointers are looked up in m_Graph and not owned here; m_Os and m_Renderer are owned and
// deleted in TearDown.
class StartSceneTest : public ::testing::Test
{
protected:
    // A failed ASSERT leaves this method early and skips the test body, but TearDown still runs;
    // the null defaults of the owned pointers keep its deletes valid.
    void SetUp() override
    {
        port::desktop::DiscardMessages();
        // Called from here and not from a constructor, so a derived fixture's override takes
        // effect.
        m_Os = MakeOs();
        SetScreen(ScreenWidth(), ScreenHeight());
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
        m_Renderer = new REN_Renderer_WinOS();
        ASSERT_NE(DRE_Device::GetStaticDevice(), nullptr);
        // A hidden window's presents report it occluded, and occluded frames are not drawn.
        auto* window = static_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
        ASSERT_NE(window, nullptr);
        port::desktop::ShowAppWindow(window->AppWindow_GetWindow(), port::desktop::kShowNormal);
        // Sets the fixture's size again after the window is shown, so the renderer's size update
        // that follows starts from it.
        SetScreen(ScreenWidth(), ScreenHeight());
        m_Renderer->Renderer_UpdateScreenSize();

        m_Graph.SceneGraph_Create(u"tarvo");
        ASSERT_EQ(m_Graph.Append(u"dab-tarvo.des", 0, m_Graph.SceneGraph_GetRoot(), 0), 1);
        DAB_Node* root = m_Graph.SceneGraph_GetRoot();
        // The paths lead to nodes that the appended file brings in, so the lookups must follow
        // Append.
        m_Glue = root->FindNode<SGS_Renderer>(u"scene.renderer");
        m_Controller = root->FindNode<SGS_SceneController>(u"scene.scenecontroller");
        m_Applets = root->FindNode<SGX_AppletController>(u"applet.appletcontroller");
        ASSERT_NE(m_Glue, nullptr);
        ASSERT_NE(m_Controller, nullptr);
        ASSERT_NE(m_Applets, nullptr);

        SGS_SceneServices& services = SGS_GetSceneServices();
        // The global services now point into this fixture, so TearDown has to reset them before
        // the members go away.
        services.heartBeat = &m_HeartBeat;
        services.dataBase = m_Graph.SceneGraph_GetDataBase();
        // The lambdas read the members at call time through this; they must be cleared before the
        // fixture is destroyed.
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        // Despite its name, m_Flag4 is a counter: it grows by one with each presented report.
        m_Reports.presented = [this] { ++m_Flag4; };
    }
    void TearDown() override
    {
        // The globals are emptied first, while the graph, the heart-beat and the renderer they
        // lead to still exist.
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        // Recreates the graph under another name while the renderer is still alive. The node
        // pointers found in SetUp are not to be used after this.
        m_Graph.SceneGraph_Create(u"gone");
        delete m_Renderer;
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        // Goes after the renderer and the pack, the reverse of the order in SetUp.
        delete m_Os;
        // The screen is a single instance that outlives the test, so its canvas is taken off here.
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        port::desktop::DiscardMessages();
    }
    virtual SceneQuietOs* MakeOs() { return new SceneQuietOs(); }
    // The screen's size in pixels.
    virtual int ScreenWidth() const { return kWidth; }
    virtual int ScreenHeight() const { return kHeight; }
    static void SetScreen(int w, int h)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        // Removing the old canvases first lets SetUp call this twice and still end up with one
        // canvas.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, w, h}, {0, 0, w, h}, 32, 0.0f, 1.0f);
    }
    static bool PostWindowEvent(port::desktop::SystemEvent::Kind kind, int x, int y, uint32_t key = 0,
                                uint32_t modifiers = 0, const std::string& text = {}, int button = 1)
    {
        return PostAppWindowEvent(kind, x, y, key, modifiers, text, button);
    }
    static std::array<int, 3> Rgb(const PIG_Bitmap32& shot, int x, int y) { return CaptureRgb(shot, x, y); }

    static constexpr int kWidth = 160, kHeight = 120;
    SceneQuietOs* m_Os = nullptr;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
    REN_Renderer_WinOS* m_Renderer = nullptr;
    APP_SceneGraph m_Graph;
    RTTI_HeartBeat m_HeartBeat;
    SGS_Renderer* m_Glue = nullptr;
    SGS_SceneController* m_Controller = nullptr;
    SGX_AppletController* m_Applets = nullptr;
    int m_Flag4 = 0;
    TST_FrameReports m_Reports;
};

