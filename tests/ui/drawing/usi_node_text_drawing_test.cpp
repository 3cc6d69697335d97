// Text nodes drawn on the render device: the text, its shadow and its outline land at their
// offsets in their own colours, the outline reaches as far on every side, and the node's colour
// tints the text only.
#include "ui/usi_node_text.h"

#include "ui/drawing/ui_drawing_support.h"

#include <gtest/gtest.h>

#include <set>

using namespace ui_test;

namespace
{

class TextDrawing : public UiDrawing
{
protected:
    // The pixels that are not the clear colour.
    std::set<std::pair<int, int>> Lit()
    {
        std::set<std::pair<int, int>> lit;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (ScreenRgb(x, y) != kGrey) lit.insert({x, y});
        return lit;
    }
    // Draws the window once on a grey screen and reads it back.
    void Frame(USI_Node_Window* window)
    {
        Clear(40, 40, 40);
        m_Renderer->BeginFrame({kWidth, kHeight});
        Draw(window);
        ReadBack();
    }
};

TEST_F(TextDrawing, ShadowOutlineAndTextInTheirOwnColours)
{
    auto root = Own(Window("root"));
    auto* window = USI_Node_Window::DynamicCast(root.get());
    auto* text = new USI_Node_Text();
    text->SetName("t");
    text->FontName = MOS_FileName("gui\\font\\sans_12pt");
    text->TextAreaSize = {80.0f, 24.0f};
    text->m_Position = {40.0f, 40.0f, 0.0f};
    text->Text = "HIH";
    window->InsertChild(text, -1);
    text->CreateResources(1);
    ASSERT_NE(text->GetTextBitmap().bitmap.Get(), nullptr);
    Frame(window);
    // The full-white pixels of the plain text; left alignment puts them right of the origin, in
    // the area's rows.
    std::set<std::pair<int, int>> solid;
    int minX = kWidth, maxX = 0, minY = kHeight, maxY = 0; // of every pixel the text touches
    for (const auto& p : Lit())
    {
        if (ScreenRgb(p.first, p.second) == Rgb{255, 255, 255}) solid.insert(p);
        minX = std::min(minX, p.first), maxX = std::max(maxX, p.first);
        minY = std::min(minY, p.second), maxY = std::max(maxY, p.second);
    }
    ASSERT_GT(solid.size(), 20u);
    for (const auto& [x, y] : solid)
    {
        EXPECT_GE(x, 40);
        EXPECT_LE(x, 120);
        EXPECT_GE(y, 28);
        EXPECT_LE(y, 52);
    }

    // The node's colour tints the text; the shadow, 30 pixels lower, keeps its own colour.
    text->m_Color = {1.0f, 0.0f, 0.0f, 1.0f};
    text->ShadowOffset = {0.0f, 30.0f};
    text->ShadowColor = {0.0f, 1.0f, 0.0f, 1.0f};
    Frame(window);
    for (const auto& [x, y] : solid)
    {
        ASSERT_EQ(ScreenRgb(x, y), (Rgb{255, 0, 0})) << x << "," << y;
        ASSERT_EQ(ScreenRgb(x, y + 30), (Rgb{0, 255, 0})) << x << "," << y + 30;
    }

    // An outline of 2 pixels around the text, in its own colour, under the text.
    text->ShadowOffset = {0.0f, 0.0f};
    text->OutlineThickness = 2;
    text->OutlineColor = {0.0f, 0.0f, 1.0f, 1.0f};
    text->CreateResources(1);
    ASSERT_NE(text->GetOutlineBitmap().bitmap.Get(), nullptr);
    EXPECT_EQ(text->GetOutlineBitmap().size.x, text->GetTextBitmap().size.x + 4);
    Frame(window);
    int solidMinX = kWidth, solidMaxX = 0;
    for (const auto& [x, y] : solid)
    {
        ASSERT_EQ(ScreenRgb(x, y), (Rgb{255, 0, 0})) << x << "," << y;
        solidMinX = std::min(solidMinX, x), solidMaxX = std::max(solidMaxX, x);
    }
    int blue = 0;
    for (const auto& [x, y] : Lit())
        if (ScreenRgb(x, y) == Rgb{0, 0, 255})
        {
            ++blue;
            ASSERT_GE(x, minX - 2);
            ASSERT_LE(x, maxX + 2);
            ASSERT_GE(y, minY - 2);
            ASSERT_LE(y, maxY + 2);
        }
    EXPECT_GT(blue, 20);
    // The outline reaches two pixels beyond the text on the left and on the right alike.
    for (const auto& [x, y] : solid)
    {
        if (x == solidMinX)
        {
            EXPECT_EQ(ScreenRgb(x - 2, y), (Rgb{0, 0, 255})) << y;
        }
        if (x == solidMaxX)
        {
            EXPECT_EQ(ScreenRgb(x + 2, y), (Rgb{0, 0, 255})) << y;
        }
    }
}

// At one position the commands of code come first and the markup's after them: the tag's red wins
// over a green set by code.
TEST_F(TextDrawing, MarkupCommandsFollowTheCommandsOfCodeAtOnePosition)
{
    auto root = Own(Window("root"));
    auto* window = USI_Node_Window::DynamicCast(root.get());
    auto* text = new USI_Node_Text();
    text->FontName = MOS_FileName("gui\\font\\sans_12pt");
    text->TextAreaSize = {80.0f, 24.0f};
    text->m_Position = {40.0f, 40.0f, 0.0f};
    text->RenderBB = 1;
    text->Text = "[c=FF0000FF]HIH";
    text->AddCommand(new PIG_TextOutput::Command_SetColor(0, PIG_Color::BGRA_U8{0, 255, 0, 255}));
    window->InsertChild(text, -1);
    text->CreateResources(1);
    Frame(window);
    int red = 0, green = 0;
    for (const auto& [x, y] : Lit())
    {
        red += ScreenRgb(x, y) == Rgb{255, 0, 0};
        green += ScreenRgb(x, y) == Rgb{0, 255, 0};
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(green, 0);
}

// What is drawn is the text as it was at the last CreateResources: a colour, a text and a command
// of code changed afterwards show only after the next one.
TEST_F(TextDrawing, ChangesShowAfterTheNextCreateResources)
{
    auto root = Own(Window("root"));
    auto* window = USI_Node_Window::DynamicCast(root.get());
    auto* text = new USI_Node_Text();
    text->FontName = MOS_FileName("gui\\font\\sans_12pt");
    text->TextAreaSize = {80.0f, 24.0f};
    text->m_Position = {40.0f, 40.0f, 0.0f};
    text->Text = "HIH";
    window->InsertChild(text, -1);
    text->CreateResources(1);
    text->TextColor = {0.0f, 1.0f, 0.0f, 1.0f};
    text->Text = "HIHIHIHIH";
    text->AddCommand(new PIG_TextOutput::Command_SetColor(0, PIG_Color::BGRA_U8{255, 0, 0, 255}));
    Frame(window);
    const auto count = [this](Rgb colour)
    {
        int n = 0;
        for (const auto& [x, y] : Lit()) n += ScreenRgb(x, y) == colour;
        return n;
    };
    const int white = count(Rgb{255, 255, 255});
    EXPECT_GT(white, 20);
    EXPECT_EQ(count(Rgb{0, 255, 0}), 0);
    EXPECT_EQ(count(Rgb{0, 0, 255}), 0);
    text->CreateResources(1);
    Frame(window);
    EXPECT_EQ(count(Rgb{255, 255, 255}), 0);
    // The command of code colours the whole text blue; the longer text lights more pixels.
    EXPECT_GT(count(Rgb{0, 0, 255}), 2 * white);
}

} // namespace
