// The UI drawing fixture: a render device with data.big, a UI device whose renderer draws into
// the back buffer, solid GPU bitmaps and pixel checks of rectangles.
#pragma once

#include "render/render_drawing.h"
#include "ui/ui_input_support.h"
#include "ui/ui_test_support.h"
#include "ui/usi_handler.h"

#include <gtest/gtest.h>

namespace ui_test
{

using Rgb = std::array<int, 3>;

constexpr int32_t kWidth = 200, kHeight = 150;
const Rgb kGrey = {40, 40, 40};

class UiDrawing : public render_test::DrawingTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(USI_Node::GetNodeCount(), 0);
        LogSwitches();
        Open(kWidth, kHeight);
        MOS_RecoveryPoint_Set();
        m_Ui = new USI_Device();
        m_Ui->m_CreateCallback = &CreateTestNode;
        m_Renderer = m_Ui->Device_GetRenderer();
        m_Renderer->BeginFrame({kWidth, kHeight});
    }
    void TearDown() override
    {
        delete m_Ui;
        MOS_RecoveryPoint_Clear();
        MOS_CheckFlag = 1;
        DrawingTest::TearDown();
        EXPECT_EQ(USI_Node::GetNodeCount(), 0);
    }
    // A GPU bitmap of w x h pixels of one opaque colour.
    USI_Renderer::BitmapRef Solid(int32_t w, int32_t h, Rgb colour)
    {
        USI_Renderer::BitmapRef record = m_Renderer->LoadBitmapRef({w, h}, MOS_FileName());
        EXPECT_NE(record.bitmap.Get(), nullptr);
        PIG_Bitmap32 picture;
        picture.Reconstruct(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                picture.Bitmap_At(x, y) = {uint8_t(colour[2]), uint8_t(colour[1]), uint8_t(colour[0]), 255};
        m_Renderer->UploadBitmapDirect(record, picture, nullptr, 0, 1, PIG_Point::GetStaticUndefined());
        return record;
    }
    void Draw(USI_Node_Window* root, int32_t pass = 0, int32_t draw = 1,
              USI_Renderer::RecordList* records = nullptr)
    {
        USI_Handler handler;
        handler.rootWindow = root;
        // Hidden windows draw nothing.
        if (root) root->SetShownState();
        m_Renderer->RenderTree(&handler, pass, 0, draw, records);
    }
    USI_Node_Window* Window(const char* name)
    {
        auto* window = USI_Node_Window::DynamicCast(m_Ui->CreateObjectByName(u"Window"));
        window->SetName(name);
        window->SetShownState();
        return window;
    }
    // Every pixel of the area: the colour inside the rectangle [x0, x1] x [y0, y1], the clear colour
    // elsewhere.
    void ExpectRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb colour, int32_t margin = 4)
    {
        for (int32_t y = y0 - margin; y <= y1 + margin; ++y)
            for (int32_t x = x0 - margin; x <= x1 + margin; ++x)
            {
                const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                ASSERT_EQ(ScreenRgb(x, y), inside ? colour : kGrey) << x << "," << y;
            }
    }

    USI_Device* m_Ui = nullptr;
    USI_Renderer* m_Renderer = nullptr;
};

// A UI driven through its input handler: a root window, the UI clock stepped frame by frame, and
// input messages handed to the handler.
class UiHandlerDrawing : public UiDrawing
{
protected:
    void SetUp() override
    {
        UiDrawing::SetUp();
        m_Ui->m_CreateCallback = nullptr;
        m_Ui->m_ClockFlags = 0;
    }
    void TearDown() override
    {
        m_Handler.SetRootWindow(nullptr);
        delete m_Root;
        m_Root = nullptr;
        UiDrawing::TearDown();
    }
    // Updates the tree at UI times up to the given one, then draws and reads the frame back.
    void RunTo(float time)
    {
        while (m_Time + 0.02f < time)
        {
            m_Time += 0.02f;
            m_Ui->m_ClockValue = m_Time;
            m_Handler.Update();
        }
        m_Time = time;
        m_Ui->m_ClockValue = m_Time;
        m_Handler.Update();
        Clear(40, 40, 40);
        m_Renderer->BeginFrame({kWidth, kHeight});
        m_Handler.Render(0, 0, 1, nullptr);
        ReadBack();
    }
    void Send(OS_InputMessage::MESSAGE_TYPE type, float x, float y)
    {
        const OS_InputMessage message = Message(type, x, y);
        m_Handler.ProcessInputMessage(&message);
    }
    void Click(float x, float y)
    {
        Send(OS_InputMessage::MT_MOUSEMOVE, x, y);
        Send(OS_InputMessage::MT_MOUSELBUTTONDOWN, x, y);
        Send(OS_InputMessage::MT_MOUSELBUTTONUP, x, y);
    }

    USI_Handler m_Handler;
    USI_Node_Window* m_Root = nullptr;
    float m_Time = 0.0f;
};

} // namespace ui_test
