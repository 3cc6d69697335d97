// The window's render operation for scene menus: collecting gives one pixel quad per drawn
// primitive with its marked flag, drawing goes through the window's handler under the window's
// colour, a window without a handler collects and draws nothing, and its signature tells what it
// would draw.
#include "ui/usi_node_window.h"

#include "render/scene/ren_frame_pacer.h"
#include "ui/drawing/ui_drawing_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui_test;

namespace
{

class WindowDrawing : public UiDrawing
{
protected:
    // A shown root window of the handler with two white 10 x 10 bitmaps at (50, 40) and (150, 100)
    // and one transparent one.
    USI_Node_Window* MakeWindow()
    {
        USI_Node_Window* window = Window("root");
        for (const auto& [x, y, a] : {std::array<float, 3>{50, 40, 1}, std::array<float, 3>{150, 100, 1},
                                      std::array<float, 3>{100, 75, 0}})
        {
            auto* pic = new TestBitmap();
            pic->m_Position = {x, y, 0};
            pic->m_Color.a = a;
            pic->m_Bitmap = Solid(10, 10, {255, 255, 255});
            window->InsertChild(pic, -1);
        }
        m_Handler.SetRootWindow(window);
        return window;
    }
    USI_Handler m_Handler;
};

TEST_F(WindowDrawing, CollectingGivesAPixelQuadPerDrawnPrimitiveWithItsMarkedFlag)
{
    auto root = Own(MakeWindow());
    auto* window = USI_Node_Window::DynamicCast(root.get());
    window->GetChild(1)->SetMarked(0);
    std::vector<REN_WindowQuad> quads;
    window->MenuWindow_Render(3, 0, REN_MenuWindow::MODE_COLLECT, &quads);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].m_Flags & 8u, 8u);
    EXPECT_EQ(quads[1].m_Flags & 8u, 0u);
    // The first quad covers the pixels around (50, 40), five either way.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const MAT_Vector2& c : quads[0].m_Corners)
    {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    EXPECT_NEAR(x0, 45.5f, 1.0f);
    EXPECT_NEAR(x1, 55.5f, 1.0f);
    EXPECT_NEAR(y0, 35.5f, 1.0f);
    EXPECT_NEAR(y1, 45.5f, 1.0f);
    // Collecting draws nothing.
    Clear(40, 40, 40);
    window->MenuWindow_Render(4, 0, REN_MenuWindow::MODE_COLLECT, &quads);
    ReadBack();
    EXPECT_EQ(ScreenRgb(50, 40), kGrey);
    // A hidden window collects nothing.
    window->SetHiddenState();
    quads.clear();
    window->MenuWindow_Render(5, 0, REN_MenuWindow::MODE_COLLECT, &quads);
    EXPECT_TRUE(quads.empty());
}

TEST_F(WindowDrawing, DrawingUsesTheWindowsColourThroughItsHandler)
{
    auto root = Own(MakeWindow());
    auto* window = USI_Node_Window::DynamicCast(root.get());
    window->MenuWindow_SetColor({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(window->MenuWindow_GetColor().x, 0.0f);
    Clear(40, 40, 40);
    window->MenuWindow_Render(6, 0, REN_MenuWindow::MODE_DRAW, nullptr);
    ReadBack();
    ExpectRectangle(46, 36, 55, 45, {0, 255, 0}, 2);
    // Without a handler nothing is collected or drawn.
    m_Handler.SetRootWindow(nullptr);
    std::vector<REN_WindowQuad> quads;
    window->MenuWindow_Render(7, 0, REN_MenuWindow::MODE_COLLECT, &quads);
    EXPECT_TRUE(quads.empty());
    Clear(40, 40, 40);
    window->MenuWindow_Render(8, 0, REN_MenuWindow::MODE_DRAW, nullptr);
    ReadBack();
    EXPECT_EQ(ScreenRgb(50, 40), kGrey);
}

} // namespace

TEST_F(WindowDrawing, TheSignatureChangesWithWhatTheWindowWouldDrawAndOnlyWithThat)
{
    auto root = Own(MakeWindow());
    auto* window = USI_Node_Window::DynamicCast(root.get());
    const auto signature = [&](int32_t pass)
    {
        REN_Signature s;
        window->MenuWindow_AddSignature(pass, 0, s);
        return s.Signature_Get();
    };
    const uint64_t first = signature(9);
    EXPECT_EQ(signature(10), first) << "nothing changed; the pass number is no part of it";
    Clear(40, 40, 40);
    signature(11);
    ReadBack();
    EXPECT_EQ(ScreenRgb(50, 40), kGrey) << "a signature draws nothing";

    USI_Node* moved = window->GetChild(0);
    moved->m_Position.x += 1.0f;
    const uint64_t afterMove = signature(12);
    EXPECT_NE(afterMove, first) << "a picture moved by a pixel";
    moved->m_Color.a = 0.5f;
    EXPECT_NE(signature(13), afterMove) << "a picture faded";
    moved->m_Color.a = 1.0f;
    moved->m_Position.x -= 1.0f;
    EXPECT_EQ(signature(14), first) << "back where it was";
    // The transparent picture draws nothing: showing it is a change.
    window->GetChild(2)->m_Color.a = 1.0f;
    EXPECT_NE(signature(15), first);
}
