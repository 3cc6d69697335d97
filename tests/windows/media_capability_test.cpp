// The media windows on the real application window and render device: a room chat with three
// pictures served by the loopback asset host, the image viewer opened on the middle one and drawn
// by the scene controller, its buttons clicked through the application window (the pictures'
// colours probed on screen), the shown picture saved into the sender's folder, the viewer closed;
// and the video panel's time text and its play button.
#include "scene/start_scene_world.h"
#include "windows/media_window_world.h"

#include "render/scene/ren_renderer_winos.h"
#include "scene/sgs_camera.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_slider.h"
#include "window/vis_viewport.h"
#include "windows/sgs_image_viewer.h"
#include "windows/sgs_video_controls.h"
#include "support/scene_host_stand_ins.h"

#include <fstream>
#include <iterator>

namespace media_capability_test
{
namespace desk = port::desktop;
using Colour = std::array<int, 3>;

constexpr int kScreenW = 640, kScreenH = 480;

class MediaCapability : public MediaWindowWorld
{
protected:
    MediaCapability() : MediaWindowWorld(true) {}
    void SetUp() override
    {
        // The platform, the render device and the application window come before the world, whose
        // UI device draws on that render device.
        desk::DiscardMessages();
        m_Os = std::make_unique<SceneQuietOs>();
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
        m_Renderer = new REN_Renderer_WinOS();
        ASSERT_NE(DRE_Device::GetStaticDevice(), nullptr);
        auto* window = static_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
        ASSERT_NE(window, nullptr);
        desk::ShowAppWindow(window->AppWindow_GetWindow(), desk::kShowNormal);
        ASSERT_NO_FATAL_FAILURE(MediaWindowWorld::SetUp());
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, kScreenW, kScreenH}, {0, 0, kScreenW, kScreenH}, 32, 0.0f,
                                 1.0f);
        m_Renderer->Renderer_UpdateScreenSize();

        m_Glue = Root()->FindNode<SGS_Renderer>(u"scene.renderer");
        m_Controller = Root()->FindNode<SGS_SceneController>(u"scene.scenecontroller");
        ASSERT_NE(m_Glue, nullptr);
        ASSERT_NE(m_Controller, nullptr);
        SGS_SceneServices& services = SGS_GetSceneServices();
        services.heartBeat = &m_HeartBeat;
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        m_Glue->Renderer_Start();
        m_Controller->SceneController_Start();
        m_OwnerNode = Factory()->Node_Create(u"dab_node", u"room-scene", 0);
        m_Owner = std::make_unique<AppletScenes::Owner>(m_OwnerNode, 4);
        m_Scene = m_Controller->SceneController_SceneCreate(m_Owner.get());
        ASSERT_NE(m_Scene, nullptr);
        // With its main camera and shown, as its applet makes it.
        m_Scene->Scene_SetCamera(m_Scene->Scene_GetCamera(u"cam-main", 1));
        ASSERT_NE(m_Scene->Scene_GetViewport(), nullptr);
        m_Scene->Scene_GetViewport()->Viewport_Show(0.0f);
        Beats(3);
    }
    void TearDown() override
    {
        if (m_Controller && m_Scene) m_Controller->SceneController_SceneDelete(m_Scene);
        m_Scene = nullptr;
        Frame();
        if (m_OwnerNode) Factory()->Factory_DeleteNode(&m_OwnerNode, 0, 1);
        m_Owner.reset();
        MediaWindowWorld::TearDown();
        delete m_Renderer;
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        m_Os.reset();
        desk::DiscardMessages();
    }
    void Beats(int count)
    {
        for (int i = 0; i < count; ++i) m_HeartBeat.HeartBeat_Tick(float(++m_BeatCount) / 30.0f);
    }
    void Send(desk::SystemEvent::Kind kind, int x, int y)
    {
        ASSERT_TRUE(PostAppWindowEvent(kind, x, y));
        Beats(1);
    }
    // A left click at the centre of the window's named node, through the application window.
    void Click(SGS_Menu* window, const char16_t* name)
    {
        USI_Node* node = window->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name));
        ASSERT_NE(node, nullptr) << Narrow(name);
        PIG_Rectangle r;
        auto* button = USI_Node_Button::DynamicCast(node);
        ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(node, r) ||
                    SGS_Menu::Menu_GetBitmapScreenRect(button, MOS_StringTemp(u""), r))
            << Narrow(name);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        using E = desk::SystemEvent;
        Send(E::PointerMove, x, y);
        Beats(12);
        Send(E::ButtonDown, x, y);
        Send(E::ButtonUp, x, y);
        Beats(3);
    }
    PIG_Bitmap32 Shot()
    {
        PIG_Bitmap32 shot;
        EXPECT_EQ(
            DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &shot),
            1);
        return shot;
    }
    // The colour at the centre of the viewer's picture on screen.
    Colour PictureColour(SGS_ImageViewer* viewer)
    {
        Beats(2);
        PIG_Rectangle r;
        USI_Node* image = viewer->Menu_FindBitmap(MOS_StringTemp(u"Image"));
        EXPECT_NE(image, nullptr);
        if (!image || !SGS_Menu::Menu_GetNodeScreenRect(image, r)) return {-1, -1, -1};
        return CaptureRgb(Shot(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Pumps the loader and the scene until the viewer leaves "loading".
    bool WaitShown(SGS_ImageViewer* viewer)
    {
        return PumpAssets(
            [&]
            {
                Beats(1);
                return viewer->Menu_GetSwitchIndex(MOS_StringTemp(u"LoadingSwitch")) != 1;
            });
    }

    std::unique_ptr<SceneQuietOs> m_Os;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
    REN_Renderer_WinOS* m_Renderer = nullptr;
    SGS_Renderer* m_Glue = nullptr;
    SGS_SceneController* m_Controller = nullptr;
    RTTI_HeartBeat m_HeartBeat;
    DAB_Node* m_OwnerNode = nullptr;
    std::unique_ptr<AppletScenes::Owner> m_Owner;
    int m_BeatCount = 0;
    SaveRelay m_Relay;
};

int Distance(const Colour& a, const Colour& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST_F(MediaCapability, TheViewerWalksThreePicturesSavesOneAndCloses)
{
    // Pixels in BGRA, probes in RGB.
    const Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    const std::string threeBytes = SolidPng(64, 48, {255, 0, 0, 255});
    m_Server.serveFile("/p/one.png", SolidPng(64, 48, {0, 0, 255, 255}));
    m_Server.serveFile("/p/two.png", SolidPng(64, 48, {0, 255, 0, 255}));
    m_Server.serveFile("/p/three.png", threeBytes);
    SGS_ChatScene* overlay = m_Scene->CreateMember<SGS_ChatScene>(MOS_StringTemp(u"chatscene"), nullptr, 0);
    ASSERT_NE(overlay, nullptr);
    overlay->ChatScene_Start(m_Presence.get(), 0, ChatText(u"Lobby"), 55, ChatText());
    SGC_Chat* chat = overlay->ChatScene_GetChat();
    ASSERT_NE(chat, nullptr);
    m_Relay.overlay = overlay;
    SGC_ChatMessage* one = Shared(chat, 1, "/p/one.png", u"one.png");
    Deliver(chat, 2, Who(9, u"bob"), R"({"t":"look"})", 55);
    SGC_ChatMessage* two = Shared(chat, 3, "/p/two.png", u"two.png");
    SGC_ChatMessage* three = Shared(chat, 4, "/p/three.png", u"three.png");
    ASSERT_TRUE(one && two && three);

    // Opened on the middle picture at the pointer, as the applets open it.
    Send(desk::SystemEvent::PointerMove, 120, 100);
    auto* viewer = m_Scene->CreateMember<SGS_ImageViewer>(MOS_StringTemp(u"0"), nullptr, 1);
    ASSERT_NE(viewer, nullptr);
    EVS_Connect(viewer->SaveFile, viewer, &m_Relay, m_Relay.handler, &SaveRelay::OnSave);
    viewer->ImageViewer_Start(chat, two);
    ASSERT_NE(viewer->Menu_GetWindow(), nullptr);
    ASSERT_TRUE(WaitShown(viewer));
    Beats(12);
    EXPECT_EQ(viewer->Menu_GetSwitchIndex(MOS_StringTemp(u"LoadingSwitch")), 0);
    EXPECT_LE(Distance(PictureColour(viewer), green), 12);

    // "Prev" walks to the first picture and no further; "Next" to the last and no further.
    const struct
    {
        const char16_t* button;
        SGC_ChatMessage* shown;
        Colour colour;
    } steps[] = {{u"PrevButton", one, red},
                 {u"PrevButton", one, red},
                 {u"NextButton", two, green},
                 {u"NextButton", three, blue},
                 {u"NextButton", three, blue}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(Narrow(step.button) + " to " + std::to_string(step.shown->m_MessageId));
        Click(viewer, step.button);
        EXPECT_EQ(viewer->m_Message.Get(), step.shown);
        ASSERT_TRUE(WaitShown(viewer));
        EXPECT_LE(Distance(PictureColour(viewer), step.colour), 12);
    }

    // "Save" copies the shown picture into the sender's folder.
    Click(viewer, u"SaveButton");
    ASSERT_EQ(m_Relay.calls.size(), 1u);
    const std::filesystem::path copy = Saves() / "bob" / "three.png";
    ASSERT_TRUE(std::filesystem::exists(copy));
    std::ifstream in(copy, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, threeBytes);

    // "Close" hides the viewer, which then deletes itself.
    RTTI_Reference<SGS_ImageViewer> alive;
    alive.Reference_Assign(viewer);
    Click(viewer, u"CloseButton");
    for (int i = 0; i < 30 && alive.Get(); ++i)
    {
        Beats(1);
        Frame();
    }
    EXPECT_EQ(alive.Get(), nullptr);
}

TEST_F(MediaCapability, TheVideoPanelShowsItsTimeAndItsPlayButtonReportsAndHides)
{
    auto* panel = m_Scene->CreateMember<SGS_VideoControls>(MOS_StringTemp(u"0"), nullptr, 1);
    ASSERT_NE(panel, nullptr);
    panel->VideoControls_Start(nullptr);
    ASSERT_NE(panel->Menu_GetWindow(), nullptr);
    m_Trace.Watch(panel->PlayPause, panel, "playpause");
    panel->VideoControls_SetDuration(7200);
    panel->VideoControls_SetPosition(3725);
    panel->Menu_SetPosition(MAT_Vector2{320.0f, 240.0f}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    panel->Menu_Show(1, 0, 0.0f);
    Beats(12);
    auto* progress = USI_Node_Slider::DynamicCast(
        panel->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"ProgressSlider")));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(Narrow(progress->Text), "1:02:05");

    Click(panel, u"PlayButton");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"playpause 0"}));
    EXPECT_EQ(panel->Member_GetShowHide()->ShowHide_GetActive().kind, 1);
    Beats(12);
    EXPECT_TRUE(panel->Menu_IsHidden());
}
} // namespace media_capability_test
