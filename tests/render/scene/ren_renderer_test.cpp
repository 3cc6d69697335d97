// The renderer on the real application window and render device: the frame cycle over
// successive heart-beats, the clear choice, qualities and their buffers, the device failure, the
// default lighting textures and the render scene.
#include "base/os_string_conversion.h"
#include "platform/os_screen.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "port/gpu/gpu_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_shader.h"
#include "render/dre_texture.h"
#include "render/dx11_device.h"
#include "render/dx11_frame_buffer.h"
#include "render/dx11_shadow_buffer.h"
#include "render/material/dob_illumination.h"
#include "render/material/dob_screen.h"
#include "render/material/dre_material_texture.h"
#include "render/render_drawing.h"
#include "render/scene/ren_frame.h"
#include "render/scene/ren_menu.h"
#include "render/scene/ren_renderer_winos.h"
#include "render/scene/ren_scene.h"
#include "support/log_capture.h"
#include "ui/usi_device.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_render_host.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;

// One begun frame: the colour clear (none, or its four bytes) and the depth clear.
struct RenBegin
{
    bool colour = false;
    uint8_t rgba[4] = {0, 0, 0, 0};
    int32_t depth = 0;
};

// Records what the frame cycle does on the device: every begun frame and every present.
class RenRecordingRenderer : public REN_Renderer_WinOS
{
public:
    void Renderer_BeginFrame(const uint8_t* colour, int32_t clearDepth) override
    {
        RenBegin b;
        b.colour = colour != nullptr;
        if (colour) std::memcpy(b.rgba, colour, 4);
        b.depth = clearDepth;
        m_Begins.push_back(b);
        REN_Renderer_WinOS::Renderer_BeginFrame(colour, clearDepth);
    }
    int32_t Renderer_PresentDevice() override
    {
        ++m_Presents;
        return REN_Renderer_WinOS::Renderer_PresentDevice();
    }
    uint32_t& Flags() { return m_FrameFlags; }
    // The screen's pixel transformation, which the render areas are drawn with.
    DOB_Transformation& Pixels() { return m_Transformation; }

    std::vector<RenBegin> m_Begins;
    int m_Presents = 0;
};

// Shows no box: records caption and text.
class RenRecordingOs : public OS_Windows
{
public:
    int OS_ShowMessageBox(int kind, int icon, MOS_StringTemp caption, MOS_StringTemp message) override
    {
        m_Boxes.push_back({kind, icon, OS_ToStd(caption), OS_ToStd(message)});
        return 1;
    }
    struct Box
    {
        int kind, icon;
        std::u16string caption, text;
    };
    std::vector<Box> m_Boxes;
};

class RenRecordingUi : public USI_Renderer
{
public:
    void Renderer_ReleaseDeviceResources() override { ++m_Releases; }
    int m_Releases = 0;
};

class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desk::DiscardMessages();
        // Errors and warnings of the renderer on: a class reads its switch once and keeps it.
        static const bool switched = []
        {
            SwitchTable table;
            table.m_Values["-REN_Renderer"] = "e,w";
            table.m_Values["-REN_Renderer_WinOS"] = "e,w";
            REN_Renderer::GetStaticClass()->Class_ReadLogSwitch();
            REN_Renderer_WinOS::GetStaticClass()->Class_ReadLogSwitch();
            return true;
        }();
        (void)switched;
        m_Os = new RenRecordingOs();
        SetScreen(320, 240);
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
    }
    void TearDown() override
    {
        delete m_Renderer;
        delete m_Ui;
        m_Pack.reset();
        port::gpu::InjectCreateDeviceFailure(port::gpu::Result::Ok);
        REN_SetWindowHost(nullptr);
        delete m_Os;
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        desk::DiscardMessages();
        ::unsetenv("LC_ALL");
    }
    static void SetScreen(int w, int h)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, w, h}, {0, 0, w, h}, 32, 0.0f, 1.0f);
    }
    void Make()
    {
        m_Ui = new USI_Device(m_UiRenderer = new RenRecordingUi());
        m_Renderer = new RenRecordingRenderer();
    }
    // The renderer made, and a viewport of this test that answers the scene through the call-back.
    VIS_Viewport* MakeWithScene(REN_Scene* scene, RenSceneCallBack& callBack)
    {
        Make();
        m_Renderer->Renderer_UpdateScreenSize();
        VIS_Viewport* viewport = VIS_ViewportManager::ViewportManager_GetInstance()->Viewport_Create(this);
        callBack.m_Scene = scene;
        viewport->Viewport_SetCallBack(&callBack);
        return viewport;
    }
    // One heart-beat without scenes.
    void Beat(int hidden)
    {
        m_Renderer->Renderer_UpdateScreenSize();
        m_Renderer->Renderer_PresentAndBeginFrame(hidden);
        m_Renderer->Renderer_FinishFrame();
    }
    static void Paint() { VIS_AppWindow::AppWindow_GetInstance()->PaintEvent.Event_Fire(); }
    static DX11_Device* Device() { return DX11_Device::GetStaticDevice(); }
    static int32_t Live(RTTI_Class* cls) { return cls->Class_GetInstanceCount(1); }

    RenRecordingOs* m_Os = nullptr;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
    USI_Device* m_Ui = nullptr;
    RenRecordingUi* m_UiRenderer = nullptr;
    RenRecordingRenderer* m_Renderer = nullptr;
};

TEST_F(RendererTest, FrameCycleOverSuccessiveBeats)
{
    Make();
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(REN_Renderer::GetStaticRenderer(), m_Renderer);
    EXPECT_EQ(m_UiRenderer->m_ScreenSize, (PIG_Point{320, 240}));
    // begin: 'c' clear colour, 'h' hidden colour, '-' no colour clear.
    const struct
    {
        int hidden;
        uint32_t setFlags, clearFlags; // applied before the beat
        bool paintAfter;
        int32_t frameCount;
        int presents; // during the beat (and the paint after it)
        char begin;
        int32_t depth;
        uint32_t flagsAfter; // frame flags 3 to 8 after the beat
    } beats[] = {
        {0, 0, 0, true, 1, 0, 'c', 1, 0x30},  // frame 1 drawn (clear once is set at start); no paint yet
        {0, 0, 0, false, 2, 0, 'c', 1, 0x30}, // frame 1 is dropped
        {0, 0, 0, true, 3, 2, 'c', 1, 0x30},  // frame 2 presented; the paint shows frame 3
        {1, 0, 0, true, 4, 0, 'h', 1, 0x30},  // hidden: nothing presented, paint does nothing
        {0, 0x08, 0x30, false, 5, 0, 'c', 1, 0x00}, // nothing pending; clear once wins over 4 and 5
        {0, 0, 0, false, 6, 1, '-', 0, 0x00},       // once only
        {1, 0x08, 0, false, 7, 0, 'h', 1, 0x08},    // a hidden frame keeps the clear-once bit
        {0, 0, 0, false, 8, 0, 'c', 1, 0x00},       // and the next shown frame uses it
        {0, 0x30, 0, false, 9, 1, 'c', 1, 0x30},
    };
    for (size_t i = 0; i < std::size(beats); ++i)
    {
        SCOPED_TRACE(i);
        const auto& b = beats[i];
        m_Renderer->Flags() = (m_Renderer->Flags() | b.setFlags) & ~b.clearFlags;
        const int presentsBefore = m_Renderer->m_Presents;
        const size_t beginsBefore = m_Renderer->m_Begins.size();
        m_Renderer->Renderer_PresentAndBeginFrame(b.hidden);
        m_Renderer->Renderer_FinishFrame();
        if (b.paintAfter)
        {
            if (b.hidden) m_Renderer->Flags() |= REN_Renderer::FRAME_HIDDEN;
            Paint();
            m_Renderer->Flags() &= ~REN_Renderer::FRAME_HIDDEN;
        }
        EXPECT_EQ(m_Renderer->m_FrameCount, b.frameCount);
        EXPECT_EQ(m_Renderer->m_Presents - presentsBefore, b.presents);
        ASSERT_EQ(m_Renderer->m_Begins.size(), beginsBefore + 1);
        const RenBegin& begun = m_Renderer->m_Begins.back();
        const char kind = !begun.colour ? '-' : begun.rgba[0] == 206 ? 'c' : begun.rgba[0] == 0 ? 'h' : '?';
        EXPECT_EQ(kind, b.begin);
        if (kind == 'c')
        {
            EXPECT_EQ(std::vector<int>(begun.rgba, begun.rgba + 4), (std::vector<int>{206, 234, 255, 0}));
        }
        if (kind == 'h')
        {
            EXPECT_EQ(std::vector<int>(begun.rgba, begun.rgba + 4), (std::vector<int>{0, 0, 0, 0}));
        }
        EXPECT_EQ(begun.depth, b.depth);
        EXPECT_EQ(m_Renderer->Flags() & 0x1F8u, b.flagsAfter);
        EXPECT_EQ(m_Renderer->Flags() & REN_Renderer::FRAME_HIDDEN, 0u);
    }

    // The screen takes its size first: buffers made anew have no frame to present.
    Beat(0);
    // The device is found lost at the next present; the frame begun after it is never shown.
    Device()->GetDeviceD3D()->InjectLoss(port::gpu::Result::DeviceRemoved);
    port::gpu::InjectCreateDeviceFailure(port::gpu::Result::Fail);
    Beat(0);
    ASSERT_EQ(Device()->Device_GetState(), DRE_Device::STATE_LOST);
    // A suspended device that cannot come back holds the count at 0 and neither presents nor begins.
    size_t begins = m_Renderer->m_Begins.size();
    int presents = m_Renderer->m_Presents;
    for (int i = 0; i < 3; ++i) Beat(0);
    Paint();
    EXPECT_EQ(m_Renderer->m_FrameCount, 0);
    EXPECT_EQ(m_Renderer->m_Begins.size(), begins);
    EXPECT_EQ(m_Renderer->m_Presents, presents);
    // Once it can, the next beat brings it back: its first frame is dropped, the second presented.
    port::gpu::InjectCreateDeviceFailure(port::gpu::Result::Ok);
    const struct
    {
        int32_t frameCount;
        int presents;
    } after[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}};
    for (const auto& a : after)
    {
        SCOPED_TRACE(a.frameCount);
        begins = m_Renderer->m_Begins.size();
        presents = m_Renderer->m_Presents;
        Beat(0);
        EXPECT_EQ(Device()->Device_GetState(), DRE_Device::STATE_USABLE);
        EXPECT_EQ(m_Renderer->m_FrameCount, a.frameCount);
        EXPECT_EQ(m_Renderer->m_Begins.size(), begins + 1);
        EXPECT_EQ(m_Renderer->m_Presents - presents, a.presents);
    }
}

TEST_F(RendererTest, ClearChoiceOfTheFrameFlags)
{
    Make();
    const struct
    {
        uint32_t flags;
        bool colour;
        int32_t depth;
    } cases[] = {
        {0x00, false, 0},  {0x10, true, 0},   {0x20, false, 1}, {0x30, true, 1},
        {0x100, false, 0}, {0x130, false, 0}, {0x140, true, 0}, {0x180, false, 1},
        {0x1C0, true, 1},  {0xC0, false, 0},  {0x108, true, 1}, {0x1F0, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        m_Renderer->Flags() = c.flags;
        m_Renderer->Renderer_PresentAndBeginFrame(0);
        const RenBegin& begun = m_Renderer->m_Begins.back();
        EXPECT_EQ(begun.colour, c.colour);
        EXPECT_EQ(begun.depth, c.depth);
        EXPECT_EQ(m_Renderer->Flags(), c.flags & ~0x8u);
        m_Renderer->Renderer_FinishFrame();
    }
}

// The backdrop turns the colour clear off and draws over the last frame. Buffers made anew hold
// nothing (black): the first frame into them is cleared with the clear colour, and the frame drawn
// into the old ones before is not presented from them.
TEST_F(RendererTest, NewBuffersAreClearedOnceBeforeTheirFirstFrameShows)
{
    Make();
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a frame buffer made", [&] { m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_MEDIUM); }},
        {"the frame buffer dropped", [&] { m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_LOW); }},
        {"the screen resized", [&]
         {
             SetScreen(400, 300);
             m_Renderer->Renderer_UpdateScreenSize();
         }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        m_Renderer->Flags() = REN_Renderer::FRAME_CLEAR_DEPTH;
        for (int i = 0; i < 4; ++i) Beat(0);
        const int presents = m_Renderer->m_Presents;
        c.change();
        // A beat that draws nothing presents nothing from the new buffers.
        m_Renderer->Renderer_PresentPendingFrame();
        EXPECT_EQ(m_Renderer->m_Presents, presents);
        const size_t begun = m_Renderer->m_Begins.size();
        Beat(0);
        Beat(0);
        ASSERT_EQ(m_Renderer->m_Begins.size(), begun + 2);
        const RenBegin& first = m_Renderer->m_Begins[begun];
        EXPECT_TRUE(first.colour);
        EXPECT_EQ((std::vector<int>{first.rgba[0], first.rgba[1], first.rgba[2]}), (std::vector<int>{206, 234, 255}));
        EXPECT_FALSE(m_Renderer->m_Begins[begun + 1].colour);
        // What the next present shows is the clear colour, not the new buffers' black.
        PIG_Bitmap32 screen;
        ASSERT_EQ(Device()->Device_ReadRectangle({0, 0}, {0, 0}, &screen), 1);
        ASSERT_GT(screen.Bitmap_GetWidth(), 0);
        const PIG_Color::BGRA_U8 p = screen.Bitmap_At(screen.Bitmap_GetWidth() / 2, screen.Bitmap_GetHeight() / 2);
        EXPECT_EQ((std::vector<int>{p.r, p.g, p.b}), (std::vector<int>{206, 234, 255}));
    }
}

// The frame buffer's frames leave the back buffer's depth as it is. One that cannot begin leaves the
// scenes to the back buffer, which is then cleared as a frame without a frame buffer is.
TEST_F(RendererTest, AFrameBufferThatCannotBeginLeavesAClearedBackBuffer)
{
    Make();
    m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_MEDIUM);
    m_Renderer->Flags() = REN_Renderer::FRAME_CLEAR_COLOR | REN_Renderer::FRAME_CLEAR_DEPTH;
    for (int i = 0; i < 3; ++i) Beat(0);
    auto* frame = static_cast<DX11_FrameBuffer*>(Device()->Device_GetFrameBuffer());
    ASSERT_NE(frame, nullptr);
    // Set-up: the back buffer black, and a frame buffer that lost its targets.
    const uint8_t black[4] = {0, 0, 0, 255};
    Device()->ClearBuffers(black, 1);
    ASSERT_EQ(frame->FrameBuffer_Create(m_Renderer->m_ScreenSize, 0), 0);
    ASSERT_EQ(frame->FrameBuffer_BeginRendering(nullptr, 0), 0);
    m_Renderer->Renderer_PresentAndBeginFrame(0);
    port::gpu::Texture2D* back = Device()->GetBackBufferD3D();
    port::gpu::Texture2DDesc desc;
    back->GetDesc(&desc);
    PIG_Bitmap32 screen;
    ASSERT_EQ(Device()->Device_ReadTextureRows(back, 0, int32_t(desc.height) - 1, int32_t(desc.width),
                                               int32_t(desc.height), 1, &screen),
              1);
    const PIG_Color::BGRA_U8 p = screen.Bitmap_At(screen.Bitmap_GetWidth() / 2, screen.Bitmap_GetHeight() / 2);
    EXPECT_EQ((std::vector<int>{p.r, p.g, p.b}), (std::vector<int>{206, 234, 255}));
    m_Renderer->Renderer_FinishFrame();
}

// A frame may redraw a part of the last one only where the buffers still hold the last frame shown;
// a frame kept to an area changes only its pixels, into a plain or a multisampled back buffer or
// through a frame buffer.
TEST_F(RendererTest, AFrameRedrawsAnAreaOnlyOverTheLastFrameShown)
{
    Make();
    m_Renderer->Flags() = REN_Renderer::FRAME_CLEAR_COLOR | REN_Renderer::FRAME_CLEAR_DEPTH;
    EXPECT_EQ(m_Renderer->Renderer_CanDrawArea(), 0) << "new buffers";
    for (int i = 0; i < 4; ++i) Beat(0);
    EXPECT_EQ(m_Renderer->Renderer_CanDrawArea(), 1);
    const struct
    {
        const char* what;
        std::function<void()> change;
        int32_t canAfterFrames;
    } cases[] = {
        {"a hidden frame (a screenshot's)", [&] { Beat(1); }, 1},
        {"the screen resized",
         [&]
         {
             SetScreen(400, 300);
             m_Renderer->Renderer_UpdateScreenSize();
         },
         1},
        {"a frame buffer made", [&] { m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_MEDIUM); }, 1},
        {"a multisampled back buffer", [&] { m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_LOW); },
         1},
        {"back to a plain back buffer", [&] { m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_OFF); },
         1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(m_Renderer->Renderer_CanDrawArea(), 0);
        Beat(0);
        Beat(0);
        EXPECT_EQ(m_Renderer->Renderer_CanDrawArea(), c.canAfterFrames) << "after whole frames shown";
    }

    for (const auto quality : {REN_Renderer::RQ_OFF, REN_Renderer::RQ_LOW, REN_Renderer::RQ_MEDIUM})
    {
        SCOPED_TRACE(quality);
        m_Renderer->Renderer_SetRenderQuality(quality);
        const uint8_t blue[4] = {206, 234, 255, 0}, red[4] = {255, 0, 0, 255};
        std::memcpy(m_Renderer->m_ClearColor, blue, 4);
        Beat(0);
        Beat(0);
        ASSERT_EQ(m_Renderer->Renderer_CanDrawArea(), 1);
        // The frame clears to red inside the area only.
        REN_RenderArea area;
        area.m_Rect[0] = 10, area.m_Rect[1] = 20, area.m_Rect[2] = 30, area.m_Rect[3] = 40;
        ASSERT_EQ(m_Renderer->Renderer_SetDrawArea(&area), 1);
        std::memcpy(m_Renderer->m_ClearColor, red, 4);
        Beat(0);
        m_Renderer->Renderer_SetDrawArea(nullptr);
        std::memcpy(m_Renderer->m_ClearColor, blue, 4);
        // The back buffer, which the window shows once the frame is presented (rows bottom first).
        const PIG_Point size = m_Renderer->m_ScreenSize;
        PIG_Bitmap32 screen;
        ASSERT_EQ(Device()->Device_ReadTextureRows(Device()->GetBackBufferD3D(), 0, size.y - 1, size.x,
                                                   size.y, 1, &screen),
                  1);
        auto at = [&](int x, int y)
        {
            const PIG_Color::BGRA_U8 p = screen.Bitmap_At(x, size.y - 1 - y);
            return std::vector<int>{p.r, p.g, p.b};
        };
        // Inside, away from the edges (the frame buffer's picture is drawn scaled and filtered).
        EXPECT_EQ(at(15, 25), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(at(25, 35), (std::vector<int>{255, 0, 0}));
        for (const auto& outside :
             {std::array<int, 2>{30, 39}, {9, 20}, {20, 40}, {20, 19}, {size.x - 1, size.y - 1}})
            EXPECT_EQ(at(outside[0], outside[1]), (std::vector<int>{206, 234, 255}))
                << outside[0] << "," << outside[1];
    }
}

// A window drawn as one flat picture over its box; it counts its draws.
class RenBoxWindow : public REN_MenuWindow
{
public:
    void MenuWindow_Render(int32_t, int32_t, MODE mode, std::vector<REN_WindowQuad>* quads) override
    {
        const float x0 = float(m_Box[0]), y0 = float(m_Box[1]), x1 = float(m_Box[2]), y1 = float(m_Box[3]);
        if (mode == MODE_COLLECT)
        {
            quads->push_back({0, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}});
            return;
        }
        ++m_Draws;
        MAT_CoordinateSystem model = MAT_CoordinateSystem::GetStaticIdentity();
        model.origin = {(x0 + x1) / 2, (y0 + y1) / 2, 0.0f};
        m_Transformation->Transformation_SetModelCoordinateSystem(model);
        m_Picture->Bitmap_Draw(m_Transformation, x1 - x0, y1 - y0, 0, m_Colour, 0, 1.0f, {0.5f, 0.5f, 0.5f});
    }
    MAT_Vector4 MenuWindow_GetColor() const override { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    void MenuWindow_SetColor(const MAT_Vector4&) override {}
    int32_t m_Box[4] = {};
    DRE_Bitmap* m_Picture = nullptr; // white, drawn in m_Colour
    MAT_Vector4 m_Colour = {1.0f, 1.0f, 1.0f, 1.0f};
    DOB_Transformation* m_Transformation = nullptr;
    int m_Draws = 0;
};

// A frame kept to an area draws only the windows whose boxes meet it, and shows the same pixels as
// the frame drawn whole.
TEST_F(RendererTest, AFrameKeptToAnAreaLeavesOutTheWindowsBesideIt)
{
    auto scene = std::make_unique<REN_Scene>();
    RenSceneCallBack callBack;
    VIS_Viewport* viewport = MakeWithScene(scene.get(), callBack);
    DOB_Transformation camera;
    // A flat white picture, drawn in each window's colour.
    DRE_Bitmap* white = Device()->Device_GetResourceManager()->ResourceManager_GetBitmap(MOS_StringT<24, 1>("box"), 2);
    ASSERT_NE(white, nullptr);
    {
        PIG_Bitmap32 flat;
        PIG_Color::BGRA_U8* p = flat.Reconstruct(16, 16);
        for (int i = 0; i < 256; ++i) p[i] = {255, 255, 255, 255};
        const uint32_t flags = DRE_Texture::FLAG_POWER_OF_TWO;
        white->Bitmap_SetFromBitmap(flat, &flags, nullptr, {2147483647, 2147483647});
    }
    const MAT_Vector4 red = {1, 0, 0, 1}, green = {0, 1, 0, 1}, blue = {0, 0, 1, 1}, yellow = {1, 1, 0, 1};
    // Behind the 3D content and in front of it; the last one meets the area only by its last column.
    struct Box
    {
        int32_t box[4];
        MAT_Vector4 colour;
        bool front;
    } boxes[] = {{{10, 10, 60, 60}, red, false},
                 {{100, 100, 150, 150}, green, true},
                 {{200, 20, 260, 80}, blue, true},
                 {{40, 120, 91, 170}, blue, false}};
    RenBoxWindow windows[4];
    for (int i = 0; i < 4; ++i)
    {
        std::copy(std::begin(boxes[i].box), std::end(boxes[i].box), windows[i].m_Box);
        windows[i].m_Picture = white;
        windows[i].m_Colour = boxes[i].colour;
        windows[i].m_Transformation = &m_Renderer->Pixels();
        REN_Menu* menu = scene->Scene_CreateMenu();
        menu->Menu_SetWindow(&windows[i]);
        menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
        menu->Menu_SetFlag(REN_Menu::FLAG_FRONT, boxes[i].front ? 1 : 0);
    }
    // One frame, kept to the area where given; the back buffer it leaves, rows bottom first.
    auto frame = [&](const REN_RenderArea* area, PIG_Bitmap32& screen)
    {
        for (RenBoxWindow& w : windows) w.m_Draws = 0;
        // Set-up: the frames are held back from the window, which is hidden and so occluded after a
        // present (the scene would be skipped); the back buffer is read instead.
        m_Renderer->m_FrameCount = 0;
        if (area)
        {
            EXPECT_EQ(m_Renderer->Renderer_SetDrawArea(area), 1);
        }
        m_Renderer->Renderer_PresentAndBeginFrame(0);
        m_Renderer->Renderer_BeginScene(viewport, 0.0f, 0.0f, &camera, nullptr, 0, 1);
        m_Renderer->Renderer_RenderFrame();
        m_Renderer->Renderer_EndScene();
        m_Renderer->Renderer_FinishFrame();
        if (area) m_Renderer->Renderer_SetDrawArea(nullptr);
        ASSERT_EQ(Device()->Device_ReadTextureRows(Device()->GetBackBufferD3D(), 0, 239, 320, 240, 1, &screen), 1);
    };
    auto draws = [&] { return std::vector<int>{windows[0].m_Draws, windows[1].m_Draws, windows[2].m_Draws, windows[3].m_Draws}; };
    PIG_Bitmap32 cut, whole;
    frame(nullptr, whole);
    frame(nullptr, whole);
    EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1, 1}));
    ASSERT_EQ(m_Renderer->Renderer_CanDrawArea(), 1);
    // The pictures drawn where their boxes are.
    EXPECT_EQ(whole.Bitmap_At(35, 239 - 35).r, 255);
    EXPECT_EQ(whole.Bitmap_At(125, 239 - 125).g, 255);
    EXPECT_EQ(whole.Bitmap_At(230, 239 - 50).b, 255);

    // The window in the middle changes its picture; the frame is kept to its box and a margin.
    windows[1].m_Colour = yellow;
    REN_RenderArea area;
    area.m_Rect[0] = 90, area.m_Rect[1] = 95, area.m_Rect[2] = 160, area.m_Rect[3] = 155;
    frame(&area, cut);
    EXPECT_EQ(draws(), (std::vector<int>{0, 1, 0, 1}));
    frame(nullptr, whole);
    EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1, 1}));
    ASSERT_EQ(cut.Bitmap_GetSize(), whole.Bitmap_GetSize());
    int differ = 0;
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x)
        {
            const PIG_Color::BGRA_U8 a = cut.Bitmap_At(x, y), b = whole.Bitmap_At(x, y);
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(cut.Bitmap_At(125, 239 - 125).r, 255) << "the changed picture is shown";

    // An area of no pixels draws no window.
    REN_RenderArea none;
    frame(&none, cut);
    EXPECT_EQ(draws(), (std::vector<int>{0, 0, 0, 0}));
    VIS_ViewportManager::ViewportManager_GetInstance()->ViewportManager_DeleteViewport(this);
}

TEST_F(RendererTest, QualitiesAndTheirBuffers)
{
    const char* names[] = {"off", "low", "medium", "high", "ultra", "off", "off", "off"};
    const int32_t values[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_STREQ(REN_Renderer::Renderer_GetQualityName(values[i]), names[i]) << values[i];

    Make();
    LogCapture log;
    EXPECT_EQ(Device()->Device_GetFrameBuffer(), nullptr);
    m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_MEDIUM);
    DRE_FrameBuffer* frame = Device()->Device_GetFrameBuffer();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Node_IsKindOf(DX11_FrameBuffer::GetStaticClass()));
    m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_MEDIUM);
    EXPECT_EQ(Device()->Device_GetFrameBuffer(), frame);
    m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_6);
    EXPECT_EQ(Device()->Device_GetFrameBuffer(), nullptr);

    m_Renderer->Renderer_SetShadowQuality(REN_Renderer::RQ_LOW);
    EXPECT_NE(Device()->Device_GetShadowBuffer(), nullptr);
    m_Renderer->Renderer_SetShadowQuality(REN_Renderer::RQ_6);
    EXPECT_EQ(Device()->Device_GetShadowBuffer(), nullptr);
    EXPECT_TRUE(log.m_Lines.empty()) << log.m_Lines.front();

    // Twenty resizes and quality changes leave as many live buffers as the first one did.
    auto step = [&](int i)
    {
        SetScreen(320 + 8 * (i % 5), 240 + 4 * (i % 3));
        m_Renderer->Renderer_UpdateScreenSize();
        m_Renderer->Renderer_SetRenderQuality(i % 2 ? REN_Renderer::RQ_MEDIUM : REN_Renderer::RQ_HIGH);
        m_Renderer->Renderer_SetShadowQuality(i % 2 ? REN_Renderer::RQ_LOW : REN_Renderer::RQ_MEDIUM);
        Device()->Device_NextFrame();
    };
    step(0);
    const int32_t frames = Live(DX11_FrameBuffer::GetStaticClass());
    const int32_t shadows = Live(DX11_ShadowBuffer::GetStaticClass());
    const int32_t textures = Live(DRE_Texture::GetStaticClass());
    EXPECT_GE(frames, 1);
    EXPECT_GE(shadows, 1);
    for (int i = 1; i <= 20; ++i) step(i);
    EXPECT_EQ(Live(DX11_FrameBuffer::GetStaticClass()), frames);
    EXPECT_EQ(Live(DX11_ShadowBuffer::GetStaticClass()), shadows);
    EXPECT_EQ(Live(DRE_Texture::GetStaticClass()), textures);
    EXPECT_EQ(m_Renderer->m_ScreenSize, (PIG_Point{320 + 8 * 0, 240 + 4 * 2}));
}

TEST_F(RendererTest, BackBufferIsMultisampledOnlyWhereTheSceneIsDrawnIntoIt)
{
    Make();
    const uint32_t best = Device()->Device_GetSampleCount();
    // A frame buffer takes the scene and reaches the back buffer in one blit over every pixel.
    const struct
    {
        REN_Renderer::RENDER_QUALITY quality;
        bool frameBuffer;
        uint32_t samples;
    } cases[] = {
        {REN_Renderer::RQ_LOW, false, best}, {REN_Renderer::RQ_MEDIUM, true, 1},
        {REN_Renderer::RQ_HIGH, true, 1},    {REN_Renderer::RQ_ULTRA, true, 1},
        {REN_Renderer::RQ_5, true, 1},       {REN_Renderer::RQ_6, false, best},
        {REN_Renderer::RQ_OFF, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.quality));
        m_Renderer->Renderer_SetRenderQuality(c.quality);
        EXPECT_EQ(Device()->Device_GetFrameBuffer() != nullptr, c.frameBuffer);
        port::gpu::Texture2DDesc back;
        Device()->GetBackBufferD3D()->GetDesc(&back);
        EXPECT_EQ(back.sampleDesc.count, c.samples);
        Beat(0);
    }
}

TEST_F(RendererTest, ScreenSizeChangeWaitsForTheUpdate)
{
    Make();
    m_Renderer->Renderer_UpdateScreenSize();
    EXPECT_EQ(m_Renderer->m_FrameFlags & REN_Renderer::FRAME_RESIZE_PENDING, 0u);
    const PIG_Point before = m_Renderer->m_ScreenSize;
    ASSERT_NE(before, (PIG_Point{400, 300}));
    SetScreen(400, 300);
    EXPECT_NE(m_Renderer->m_FrameFlags & REN_Renderer::FRAME_RESIZE_PENDING, 0u);
    EXPECT_EQ(m_Renderer->m_ScreenSize, before);
    m_Renderer->Renderer_UpdateScreenSize();
    EXPECT_EQ(m_Renderer->m_FrameFlags & REN_Renderer::FRAME_RESIZE_PENDING, 0u);
    EXPECT_EQ(m_Renderer->m_ScreenSize, (PIG_Point{400, 300}));
    EXPECT_EQ(m_UiRenderer->m_ScreenSize, (PIG_Point{400, 300}));
}

TEST_F(RendererTest, EverySizeOfTheWindowIsDrawnWhole)
{
    Make();
    const desk::WindowHandle window = OS_WIN32_GetMainWindow();
    ASSERT_NE(window, 0u);
    // The window's own canvas gives the screen from here on.
    DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    desk::ShowAppWindow(window, desk::kShowNormal);
    for (int i = 0; i < 3; ++i) Beat(0);
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"maximized", [&] { desk::ShowAppWindow(window, desk::kShowMaximized); }},
        {"restored", [&] { desk::ShowAppWindow(window, desk::kShowRestore); }},
        {"made larger", [&] { desk::MoveWindow(window, 10, 10, 900, 700, true); }},
        {"made smaller", [&] { desk::MoveWindow(window, 10, 10, 400, 300, true); }},
        {"full screen", [&] { desk::SetFullScreen(window, true); }},
        {"windowed again", [&] { desk::SetFullScreen(window, false); }},
    };
    PIG_Point last{-1, -1};
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        c.change();
        const desk::WindowRect client = desk::GetClientRect(window);
        const PIG_Point size{client.Width(), client.Height()};
        EXPECT_NE(size, last);
        last = size;
        // The next beat's frame is drawn at the window's size.
        Beat(0);
        port::gpu::Texture2DDesc back;
        Device()->GetBackBufferD3D()->GetDesc(&back);
        EXPECT_EQ((PIG_Point{int32_t(back.width), int32_t(back.height)}), size);
        // And shown over the whole window: the clear colour in every corner.
        Beat(0);
        std::vector<uint8_t> shown;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(Device()->GetSwapChainD3D()->ReadWindow(shown, w, h), port::gpu::Result::Ok);
        ASSERT_EQ((PIG_Point{int32_t(w), int32_t(h)}), size);
        for (const auto& [x, y] : {std::pair{0u, 0u}, {w - 1, 0u}, {0u, h - 1}, {w - 1, h - 1}})
        {
            const uint8_t* p = shown.data() + (size_t(y) * w + x) * 4;
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{206, 234, 255}))
                << x << ", " << y;
        }
    }
}

TEST_F(RendererTest, FailureTextFollowsTheLocale)
{
    const std::u16string english = REN_Renderer_WinOS::Renderer_GetFailureText(u"");
    EXPECT_NE(english.find(u"and the OpenGL 4.5 graphics driver."), std::u16string::npos);
    EXPECT_EQ(english.find(u"DirectX"), std::u16string::npos);
    const struct
    {
        const char16_t* locale;
        const char16_t* part;
    } cases[] = {
        {u"de_DE", u"sowie den OpenGL-4.5-Grafiktreiber."},
        {u"DE_de", u"Bitte installiere die aktuellsten Grafiktreiber"},
        {u"pt_BR", u"placa de v\u00eddeo e o driver gr\u00e1fico OpenGL 4.5."},
        {u"es_ES", u"tarjeta gr\u00e1fica y el controlador gr\u00e1fico OpenGL 4.5."},
        {u"tr_TR", u"kart\u0131n\u0131z ve OpenGL 4.5 grafik s\u00fcr\u00fcc\u00fcs\u00fc i\u00e7in"},
        {u"de",
         u"Please install the latest drivers for your graphics card and the OpenGL 4.5 graphics driver."},
        {u"fr_FR", u"Tarvo Land could not initialize your graphics hardware.\n\nPlease"},
        {u"deu", u"Tarvo Land could not initialize"},
    };
    for (const auto& c : cases)
    {
        const std::u16string text = REN_Renderer_WinOS::Renderer_GetFailureText(c.locale);
        EXPECT_NE(text.find(c.part), std::u16string::npos) << OS_NarrowBytes(OS_ToString(c.locale));
        EXPECT_EQ(text.find(u"DirectX"), std::u16string::npos);
    }
}

TEST_F(RendererTest, DeviceFailureTellsTheUserAndDrawsNothing)
{
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    port::gpu::InjectCreateDeviceFailure(port::gpu::Result::Fail);
    LogCapture log;
    Make();
    EXPECT_EQ(Device(), nullptr);
    EXPECT_EQ(VIS_AppWindow::AppWindow_GetInstance(), nullptr);
    EXPECT_EQ(VIS_ViewportManager::ViewportManager_GetInstance(), nullptr);
    EXPECT_GE(m_UiRenderer->m_Releases, 1);
    ASSERT_EQ(m_Os->m_Boxes.size(), 1u);
    EXPECT_EQ(m_Os->m_Boxes[0].caption, u"Tarvo Land");
    EXPECT_EQ(m_Os->m_Boxes[0].icon, 3);
    EXPECT_EQ(m_Os->m_Boxes[0].text, REN_Renderer_WinOS::Renderer_GetFailureText(u"de_DE"));
    bool logged = false;
    for (const std::string& line : log.m_Lines)
        logged |= line.find("REN_Renderer_WinOS::REN_Renderer_WinOS") != std::string::npos &&
                  line.find("could not create renderer.") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(m_Renderer->Renderer_GetDefaultEnvironmentMap(), nullptr);
    for (int i = 0; i < 3; ++i) Beat(0);
    EXPECT_EQ(m_Renderer->m_FrameCount, 3);
    EXPECT_EQ(m_Renderer->m_Presents, 0);
    m_Renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_HIGH);
    m_Renderer->Renderer_SetShadowQuality(REN_Renderer::RQ_HIGH);
    EXPECT_EQ(Device(), nullptr);
}

TEST_F(RendererTest, DefaultMapsLoadWithTheirPurposes)
{
    Make();
    DRE_Texture* maps[] = {
        m_Renderer->Renderer_GetDefaultEnvironmentMap(), m_Renderer->Renderer_GetDefaultIrradianceMap(),
        m_Renderer->Renderer_GetDefaultSpecularMap(), m_Renderer->Renderer_GetDefaultBRDFTable()};
    const int32_t purposes[] = {7, 11, 12, 13};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(maps[i], nullptr);
        EXPECT_EQ(maps[i]->m_Purpose, purposes[i]);
        EXPECT_NE(maps[i]->m_Flags & DRE_Texture::FLAG_LOADED, 0u);
        EXPECT_NE(maps[i]->m_Flags & 128u, 0u);
    }
    EXPECT_NE(maps[0]->m_Flags & DRE_Texture::FLAG_CUBE, 0u);
    EXPECT_NE(maps[1]->m_Flags & DRE_Texture::FLAG_CUBE, 0u);
    EXPECT_NE(maps[2]->m_Flags & DRE_Texture::FLAG_CUBE, 0u);
    // A second call loads nothing and answers from what is there.
    LogCapture log;
    const int32_t before = Live(DRE_Texture::GetStaticClass());
    EXPECT_EQ(m_Renderer->Render_CreateDefaultEnvironmentMap(), 1);
    EXPECT_EQ(m_Renderer->Render_CreateDefaultIrradianceSpecularPBRMapAndBRDFLUT(), 1);
    EXPECT_EQ(Live(DRE_Texture::GetStaticClass()), before);
    EXPECT_EQ(m_Renderer->Renderer_GetDefaultIrradianceMap(), maps[1]);
    EXPECT_TRUE(log.m_Lines.empty());

    DRE_MaterialTexture::TEXTURE_PURPOSE purpose;
    EXPECT_TRUE(purpose.StaticEnumBase_FromString(u"Undefined"));
    EXPECT_EQ(purpose.StaticEnumBase_GetValue(), 13);
}

TEST_F(RendererTest, MissingIrradianceMapStopsTheRest)
{
    Make();
    m_Pack.reset();
    LogCapture log;
    REN_Renderer plain; // a renderer without default maps, on the same device
    EXPECT_EQ(REN_Renderer::GetStaticRenderer(), &plain);
    EXPECT_EQ(plain.Render_CreateDefaultIrradianceSpecularPBRMapAndBRDFLUT(), 0);
    std::vector<std::string> errors;
    for (const std::string& line : log.m_Lines)
        if (line.find("[ERROR]") != std::string::npos) errors.push_back(line);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("REN_Renderer::Render_CreateDefaultIrradianceSpecularPBRMapAndBRDFLUT"),
              std::string::npos);
    EXPECT_NE(errors[0].find("could not load irradiance map: gui/default/pbr/Tarvo_irr.dds"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(plain.Renderer_GetDefaultIrradianceMap(), nullptr);
    EXPECT_EQ(plain.Renderer_GetDefaultSpecularMap(), nullptr);
    EXPECT_EQ(plain.Renderer_GetDefaultBRDFTable(), nullptr);
}

TEST_F(RendererTest, RenderSceneFollowsTheRenderer)
{
    {
        // Without a renderer the maps stay empty and a null map changes nothing.
        REN_Scene alone;
        EXPECT_EQ(alone.Scene_GetEnvironmentMap(), nullptr);
        alone.Scene_SetIrradianceMap(nullptr);
        EXPECT_EQ(alone.Scene_GetIrradianceMap(), nullptr);
    }
    Make();
    auto scene = std::make_unique<REN_Scene>();
    EXPECT_EQ(scene->Scene_IsEnabled(), 1);
    EXPECT_EQ(scene->Scene_GetChangeCount(), 0);
    EXPECT_EQ(scene->m_MeshVisualChangeCount, -1);
    EXPECT_EQ(scene->Scene_GetEnvironmentMap(), m_Renderer->Renderer_GetDefaultEnvironmentMap());
    EXPECT_EQ(scene->Scene_GetIrradianceMap(), m_Renderer->Renderer_GetDefaultIrradianceMap());
    EXPECT_EQ(scene->Scene_GetSpecularMap(), m_Renderer->Renderer_GetDefaultSpecularMap());
    EXPECT_EQ(scene->Scene_GetBRDFTable(), m_Renderer->Renderer_GetDefaultBRDFTable());
    ASSERT_NE(scene->Scene_GetBRDFTable(), nullptr);

    // Own maps, then null back to the defaults; a node of another class counts as none.
    DRE_Texture* own =
        Device()->Device_GetResourceManager()->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 2);
    scene->Scene_SetIrradianceMap(own);
    scene->Scene_SetSpecularMap(own);
    EXPECT_EQ(scene->Scene_GetIrradianceMap(), own);
    scene->Scene_SetIrradianceMap(nullptr);
    EXPECT_EQ(scene->Scene_GetIrradianceMap(), m_Renderer->Renderer_GetDefaultIrradianceMap());
    DOB_Illumination notATexture(1, 1, 1);
    scene->Scene_SetSpecularMap(&notATexture);
    EXPECT_EQ(scene->Scene_GetSpecularMap(), m_Renderer->Renderer_GetDefaultSpecularMap());

    // One scene drawn through the frame cycle on a viewport whose owner answers the scene.
    VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance();
    ASSERT_NE(manager, nullptr);
    VIS_Viewport* viewport = manager->Viewport_Create(this);
    RenSceneCallBack callBack;
    callBack.m_Scene = scene.get();
    viewport->Viewport_SetCallBack(&callBack);
    DOB_Transformation camera;
    DOB_Illumination lights(1, 1, 1);
    SetScreen(800, 600);
    m_Renderer->Renderer_UpdateScreenSize();
    for (int hidden = 0; hidden < 2; ++hidden)
    {
        m_Renderer->Renderer_PresentAndBeginFrame(hidden);
        m_Renderer->Renderer_BeginScene(viewport, 99.6f, 0.4f, &camera, &lights, 0, 5);
        EXPECT_EQ(scene->Scene_GetPixelOrigin(), (PIG_Point{100, 0}));
        EXPECT_EQ(scene->Scene_GetPixelMaximum(), (PIG_Point{799, 599}));
        EXPECT_EQ(scene->Scene_GetTransformation(), &camera);
        EXPECT_EQ(scene->Scene_GetIllumination(), &lights);
        EXPECT_EQ(m_Renderer->m_RenderMask, 5);
        EXPECT_EQ((viewport->Viewport_GetFlags() & VIS_Viewport::VF_RENDERER_MARK) != 0, hidden == 1);
        EXPECT_EQ(m_Renderer->Renderer_GetRenderScene(), scene.get());
        m_Renderer->Renderer_RenderFrame();
        m_Renderer->Renderer_EndScene();
        EXPECT_EQ(m_Renderer->Renderer_GetRenderScene(), nullptr);
        m_Renderer->Renderer_FinishFrame();
        EXPECT_EQ(scene->Scene_GetChangeCount(), hidden + 1);
    }
    // A light set of another class is no light set.
    m_Renderer->Renderer_BeginScene(viewport, 0.0f, 0.0f, &camera, &callBack, 0, 5);
    EXPECT_EQ(scene->Scene_GetIllumination(), nullptr);
    m_Renderer->Renderer_EndScene();
    manager->ViewportManager_DeleteViewport(this);
}

TEST_F(RendererTest, RenderFlagsToggleSetAndGet)
{
    REN_Renderer renderer;
    EXPECT_EQ(renderer.Renderer_ToggleFlag(11), 1);
    EXPECT_EQ(renderer.Renderer_GetFlag(11), 1);
    EXPECT_EQ(renderer.Renderer_ToggleFlag(11), 0);
    EXPECT_EQ(renderer.Renderer_GetFlag(11), 0);
    renderer.Renderer_SetFlag(32 + 3, 1); // bit numbers wrap at 32
    EXPECT_EQ(renderer.m_RenderFlags, 0x8u);
    renderer.Renderer_SetFlag(3, 0);
    EXPECT_EQ(renderer.m_RenderFlags, 0u);
}

} // namespace

namespace
{
int RenWarnings(const LogCapture& log)
{
    int n = 0;
    for (const std::string& line : log.m_Lines)
        n += line.find("REN_Renderer::Render_RenderDebug") != std::string::npos &&
             line.find("did not render!") != std::string::npos;
    return n;
}

TEST_F(RendererTest, DebugDrawingsOfTheScene)
{
    Make();
    m_Renderer->Renderer_UpdateScreenSize();
    auto scene = std::make_unique<REN_Scene>();
    // The manager collects drawings that nobody references: the test holds them.
    RTTI_Reference<DRE_Debug> failing(scene->Scene_CreateDebug()); // no geometry: its draw fails
    RTTI_Reference<DRE_Debug> off(scene->Scene_CreateDebug());
    RTTI_Reference<DRE_Debug> deleted(scene->Scene_CreateDebug());
    ASSERT_TRUE(failing && off && deleted);
    failing->m_Shader.Reference_Assign(nullptr);
    off->m_Shader.Reference_Assign(nullptr);
    off->m_Visible = 0;
    EXPECT_EQ(scene->Scene_GetDebugs().ListDLL_GetCount(), 3);
    EXPECT_EQ(scene->Scene_DeleteDebug(nullptr), 0);
    EXPECT_EQ(scene->Scene_DeleteDebug(deleted.Get()), 1);
    EXPECT_FALSE(deleted);
    Device()->Device_NextFrame();
    EXPECT_EQ(scene->Scene_GetDebugs().ListDLL_GetCount(), 2);

    VIS_Viewport* viewport = VIS_ViewportManager::ViewportManager_GetInstance()->Viewport_Create(this);
    RenSceneCallBack callBack;
    callBack.m_Scene = scene.get();
    viewport->Viewport_SetCallBack(&callBack);
    DOB_Transformation camera;
    // Shown frame, hidden frame, disabled scene: only the first draws the switched-on drawing. The
    // third frame's present finds the hidden window occluded, so the fourth skips the scene.
    const struct
    {
        int hidden;
        uint32_t sceneFlags;
        int warnings;
    } frames[] = {{0, 1, 1}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}};
    for (const auto& f : frames)
    {
        LogCapture log;
        scene->m_Flags = f.sceneFlags;
        m_Renderer->Renderer_PresentAndBeginFrame(f.hidden);
        m_Renderer->Renderer_BeginScene(viewport, 0.0f, 0.0f, &camera, nullptr, 0, 1);
        m_Renderer->Renderer_RenderFrame();
        m_Renderer->Renderer_EndScene();
        m_Renderer->Renderer_FinishFrame();
        EXPECT_EQ(RenWarnings(log), f.warnings) << f.hidden << " " << f.sceneFlags;
    }
    EXPECT_EQ(Device()->Device_IsOccluded(), 1);
    VIS_ViewportManager::ViewportManager_GetInstance()->ViewportManager_DeleteViewport(this);

    // The scene leaves its drawings to the resource manager and unlinks them.
    const int32_t debugs = Live(DRE_Debug::GetStaticClass());
    scene.reset();
    EXPECT_EQ(Live(DRE_Debug::GetStaticClass()), debugs);
    CON_ListDLL<DRE_Debug> other;
    EXPECT_EQ(other.ListDLL_AppendNode(&failing->m_ListNode), 1);
    EXPECT_EQ(other.ListDLL_GetCount(), 1);
    other.ListBase_Unlink(&failing->m_ListNode);
}

TEST_F(RendererTest, RenderAreaOutlinesWithTheSwitch)
{
    auto scene = std::make_unique<REN_Scene>();
    RenSceneCallBack callBack;
    VIS_Viewport* viewport = MakeWithScene(scene.get(), callBack);
    DOB_Transformation camera;
    PIG_Bitmap32 screen;
    // The scene drawn again within one frame (a hidden window is occluded after its first present).
    m_Renderer->Renderer_PresentAndBeginFrame(0);
    auto frame = [&]
    {
        m_Renderer->Renderer_BeginScene(viewport, 10.0f, 5.0f, &camera, nullptr, 0, 1);
        m_Renderer->Renderer_RenderFrame();
        m_Renderer->Renderer_EndScene();
        ASSERT_EQ(Device()->Device_ReadRectangle({0, 0}, {0, 0}, &screen), 1);
    };
    // The number of pixels in x0..x1, y0..y1 (y from the top) that differ from the clear colour,
    // and of those that are white.
    struct Marks
    {
        int drawn = 0, white = 0;
    };
    auto marks = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        Marks m;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
            {
                const PIG_Color::BGRA_U8 p = screen.Bitmap_At(x, screen.Bitmap_GetSize().y - 1 - y);
                m.drawn += p.r != 206 || p.g != 234 || p.b != 255;
                m.white += p.r == 255 && p.g == 255 && p.b == 255;
            }
        return m;
    };
    // One area, and an empty one that draws nothing; without the switch nothing is outlined.
    const REN_WindowQuad quad = {0, {{10.0f, 10.0f}, {10.0f, 138.0f}, {266.0f, 138.0f}, {266.0f, 10.0f}}};
    scene->m_RenderAreas.resize(2);
    scene->m_RenderAreas[0].RenderArea_SetFromQuad(quad);
    frame();
    EXPECT_EQ(marks(0, 319, 0, 239).drawn, 0);

    // With it but without areas, no bitmap is made.
    m_Os->OS_GetCommandLine().CommandLine_ParseText(MOS_StringTemp(u"-renderrenderarea"));
    scene->m_RenderAreas.clear();
    const int32_t bitmaps = Live(DRE_Bitmap::GetStaticClass());
    frame();
    EXPECT_EQ(Live(DRE_Bitmap::GetStaticClass()), bitmaps);

    // Shifted by the pixel origin (10, 5), the frame runs around (20, 15)..(276, 143): two pixels
    // a texel across, one down.
    scene->m_RenderAreas.resize(2);
    scene->m_RenderAreas[0].RenderArea_SetFromQuad(quad);
    frame();
    EXPECT_GT(Live(DRE_Bitmap::GetStaticClass()), bitmaps);
    EXPECT_GE(marks(17, 23, 80, 80).white, 1);   // left edge
    EXPECT_GE(marks(273, 279, 80, 80).white, 1); // right edge
    EXPECT_GE(marks(148, 148, 12, 18).drawn, 1); // top edge
    EXPECT_GE(marks(148, 148, 140, 146).drawn, 1);
    EXPECT_EQ(marks(26, 270, 20, 137).drawn, 0); // the inside and the rest stay clear
    EXPECT_EQ(marks(0, 14, 0, 239).drawn, 0);
    EXPECT_EQ(marks(20, 276, 150, 239).drawn, 0);
    m_Renderer->Renderer_FinishFrame();
    VIS_ViewportManager::ViewportManager_GetInstance()->ViewportManager_DeleteViewport(this);
}
} // namespace
