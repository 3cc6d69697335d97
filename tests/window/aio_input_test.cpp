/*
 * Calls the mouse and keyboard devices of the shared AIO_Input directly and checks which of two
 * viewports receives which messages. Mouse calls fill a queue that Input_Update delivers, while a
 * key first flushes that queue and then goes straight to the focused viewport. Held buttons and
 * capture last beyond a frame, so the fixture resets the input before and after each test. With
 * touch emulation on, the same button calls feed the touch device instead of the queue.
 */
#include "window/aio_input.h"

#include "platform/thread_test_util.h"
#include "window/aio_touch.h"
#include "window_test_util.h"

namespace
{
class AioInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WinResetInput();
        // The order of the Add calls fixes the recorder numbers: 0 belongs to m_A and 1 to m_B.
        // The viewports do not overlap, so m_AtA and m_AtB each hit just one of them.
        m_A = m_World.Add(1, 0, 0, 100, 100);
        m_B = m_World.Add(2, 200, 0, 300, 100);
    }
    void TearDown() override { WinResetInput(); }

    AIO_Mouse& Mouse() { return *AIO_Input::GetStatic()->Input_GetMouse(); }
    void Frame() { AIO_Input::GetStatic()->Input_Update(); }

    WinWorld m_World;
    VIS_Viewport* m_A = nullptr;
    VIS_Viewport* m_B = nullptr;
    const MAT_Vector2 m_AtA{50, 50};
    const MAT_Vector2 m_AtB{250, 50};
};
} // namespace

TEST_F(AioInputTest, DefaultDevices)
{
    AIO_Input* input = AIO_Input::GetStatic();
    // 11 is 1 + 2 + 8. The missing 4 is the touch device, which is why Input_GetTouch gives null
    // until a test resets with 15.
    EXPECT_EQ(11u, input->Input_GetDeviceFlags());
    EXPECT_NE(nullptr, input->Input_GetKeyboard());
    EXPECT_NE(nullptr, input->Input_GetMouse());
    EXPECT_EQ(nullptr, input->Input_GetTouch());
    EXPECT_NE(nullptr, input->Input_GetBrowser());
    input->Input_SetOptions(AIO_Input::OPTION_TOUCH_MODE | AIO_Input::OPTION_EMULATE_TOUCH);
    input->Input_SetDevices(2);
    // Of the two options requested, only touch emulation is left after the devices were changed.
    EXPECT_EQ(AIO_Input::OPTION_EMULATE_TOUCH, input->Input_GetOptions());
    EXPECT_EQ(nullptr, input->Input_GetKeyboard());
    EXPECT_NE(nullptr, input->Input_GetMouse());
}

TEST_F(AioInputTest, MoveCarriesTheMaskOfHeldButtons)
{
    struct Case
    {
        std::vector<int32_t> held;
        uint32_t mask;
    };
    // The mask bits do not follow the button numbers: 4 gives 1, 6 gives 2, 5 gives 4, 7 gives 8
    // and 8 gives 16. So {4, 6} is 1 + 2 = 3, and all five together are 31.
    const Case cases[] = {{{}, 0}, {{5}, 4}, {{4, 6}, 3}, {{7}, 8}, {{8}, 16}, {{4, 5, 6, 7, 8}, 31}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        // Lets go of the buttons held by the previous row. The recorder is not cleared here, so
        // only its last message is examined.
        WinResetInput();
        for (int32_t b : c.held) Mouse().Mouse_ButtonDown(b, m_AtA, 0, 1);
        Mouse().Mouse_Move(m_AtA, 0);
        Frame();
        const std::vector<OS_InputMessage>& got = m_World.Recorder(0).m_Messages;
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(OS_InputMessage::MT_MOUSEMOVE, got.back().m_Type);
        EXPECT_EQ(c.mask, got.back().m_Flags);
    }
}

TEST_F(AioInputTest, ButtonTypesForDownAndUp)
{
    using M = OS_InputMessage;
    struct Case
    {
        int32_t button;
        int32_t down, up;
    };
    const Case cases[] = {{4, M::MT_MOUSELBUTTONDOWN, M::MT_MOUSELBUTTONUP},
                          {5, M::MT_MOUSEMBUTTONDOWN, M::MT_MOUSEMBUTTONUP},
                          {6, M::MT_MOUSERBUTTONDOWN, M::MT_MOUSERBUTTONUP},
                          {7, M::MT_MOUSEABUTTONDOWN, M::MT_MOUSEABUTTONUP},
                          {8, M::MT_MOUSEBBUTTONDOWN, M::MT_MOUSEBBUTTONUP}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        m_World.Recorder(0).m_Messages.clear();
        EXPECT_EQ(1, Mouse().Mouse_ButtonDown(c.button, m_AtA, 0, 0));
        EXPECT_EQ(1, Mouse().Mouse_ButtonUp(c.button, m_AtA, 0, 0));
        Frame();
        EXPECT_EQ((std::vector<int32_t>{c.down, c.up}), m_World.Recorder(0).Types());
    }
    // Only 4 to 8 are buttons. The queue was emptied by the last frame, so a count of 0 shows that
    // a refused press leaves no capture or raise entry behind either, even with the flag set.
    EXPECT_EQ(0, Mouse().Mouse_ButtonDown(9, m_AtA, 1, 0));
    EXPECT_EQ(0, Mouse().Mouse_ButtonUp(9, m_AtA, 1, 0));
    EXPECT_EQ(0, Mouse().Mouse_GetQueue().Viewport_GetQueuedCount());
}

TEST_F(AioInputTest, WheelWordIsSignExtended)
{
    // The low 16 bits are read as a signed number: 0xFF88 is 65416, and 65416 - 65536 = -120.
    EXPECT_EQ(1, Mouse().Mouse_Wheel(m_AtB, 0xFF88, 1));
    Frame();
    ASSERT_EQ(1u, m_World.Recorder(1).m_Messages.size());
    EXPECT_EQ(-120, m_World.Recorder(1).m_Messages[0].m_WheelDelta);
    EXPECT_EQ(m_B, VIS_Viewport::Viewport_GetFocused()); // raise flag: focus to the hover viewport
}

TEST_F(AioInputTest, PressCapturesRaisesAndFocuses)
{
    Mouse().Mouse_ButtonDown(4, m_AtA, 1, 0);
    // Capture and raise travel through the queue with the press, so they take effect in order
    // during the frame. Only the press itself becomes a message, hence the single entry in the
    // recorder below.
    EXPECT_EQ(3, Mouse().Mouse_GetQueue().Viewport_GetQueuedCount()); // capture-at, down, raise
    Frame();
    EXPECT_EQ(m_A, VIS_Viewport::Viewport_GetFocused());
    EXPECT_EQ(m_A, Mouse().Mouse_GetQueue().Viewport_GetCapture());
    EXPECT_EQ(nullptr, Mouse().Mouse_GetQueue().Viewport_GetHover()); // cleared after the frame
    ASSERT_EQ(1u, m_World.Recorder(0).m_Messages.size());
    EXPECT_FLOAT_EQ(50.0f, m_World.Recorder(0).m_Messages[0].m_Position.x);

    Mouse().Mouse_Move(m_AtB, 0); // still the capture's
    Mouse().Mouse_ButtonUp(4, m_AtB, 0, 0);
    Frame();
    EXPECT_EQ((std::vector<int32_t>{OS_InputMessage::MT_MOUSELBUTTONDOWN, OS_InputMessage::MT_MOUSEMOVE,
                                    OS_InputMessage::MT_MOUSELBUTTONUP}),
              m_World.Recorder(0).Types());
    EXPECT_EQ(nullptr, Mouse().Mouse_GetQueue().Viewport_GetCapture());
    // The release gave up the capture, so the same point now finds the viewport under it, m_B.
    Mouse().Mouse_Move(m_AtB, 0);
    Frame();
    EXPECT_EQ(std::vector<int32_t>{OS_InputMessage::MT_MOUSEMOVE}, m_World.Recorder(1).Types());
}

TEST_F(AioInputTest, CaptureKeptWhileAnyButtonIsDown)
{
    Mouse().Mouse_ButtonDown(4, m_AtA, 1, 0);
    Mouse().Mouse_ButtonDown(6, m_AtA, 1, 0);
    Mouse().Mouse_ButtonUp(6, m_AtA, 0, 0);
    // The pointer is over m_B, but the left button is still down, so the move belongs to m_A and
    // carries mask 1. Releasing the right button must not end the capture.
    Mouse().Mouse_Move(m_AtB, 0);
    Frame();
    const std::vector<OS_InputMessage>& a = m_World.Recorder(0).m_Messages;
    ASSERT_EQ(OS_InputMessage::MT_MOUSEMOVE, a.back().m_Type);
    EXPECT_EQ(1u, a.back().m_Flags);
    EXPECT_EQ(m_A, Mouse().Mouse_GetQueue().Viewport_GetCapture());
    // The leave goes to the viewport that held the capture, after the button message. m_B hears
    // nothing, although the pointer is over it.
    Mouse().Mouse_ButtonUp(4, m_AtB, 1, 0); // with the leave flag
    Frame();
    EXPECT_EQ(OS_InputMessage::MT_MOUSELEAVE, m_World.Recorder(0).m_Messages.back().m_Type);
    EXPECT_EQ(nullptr, Mouse().Mouse_GetQueue().Viewport_GetCapture());
    EXPECT_TRUE(m_World.Recorder(1).m_Messages.empty());
}

TEST_F(AioInputTest, FocusLostLeavesEveryViewportAtOnce)
{
    Mouse().Mouse_ButtonDown(4, m_AtA, 1, 0);
    Frame();
    // No frame runs between this call and the checks: the leave messages are sent from within it.
    // m_B gets one as well, although the pointer was never over it.
    AIO_Input::GetStatic()->Input_OnFocusLost();
    EXPECT_EQ(OS_InputMessage::MT_MOUSELEAVE, m_World.Recorder(0).m_Messages.back().m_Type);
    EXPECT_EQ(std::vector<int32_t>{OS_InputMessage::MT_MOUSELEAVE}, m_World.Recorder(1).Types());
    EXPECT_EQ(0u, Mouse().Mouse_GetButtons());
    Frame();
    // The held buttons are zero at once, whereas the capture is looked at only after the next
    // frame.
    EXPECT_EQ(nullptr, Mouse().Mouse_GetQueue().Viewport_GetCapture());
}

TEST_F(AioInputTest, KeysGoToTheFocusedViewportAtOnce)
{
    // Focus is on m_B and the pointer over m_A, so the test can tell keys that follow the focus
    // from keys that follow the pointer. It never calls Frame: the first key also has to push out
    // the waiting move.
    m_B->Viewport_Raise(1);
    Mouse().Mouse_Move(m_AtA, 0);
    AIO_Keyboard* keyboard = AIO_Input::GetStatic()->Input_GetKeyboard();
    // The first argument picks the message: 0 gives a key down, 1 a key up.
    EXPECT_EQ(1, keyboard->Keyboard_Key(0, 0x41, 0x41, 0));
    // A character code of 0 is still accepted and delivered.
    EXPECT_EQ(1, keyboard->Keyboard_Character(0, 0, 0));
    EXPECT_EQ(1, keyboard->Keyboard_Raw(0x100, 0x41, 0x1E0001));
    EXPECT_EQ(1, keyboard->Keyboard_Key(1, 0x41, 0x41, 1));
    using M = OS_InputMessage;
    EXPECT_EQ((std::vector<int32_t>{M::MT_KEYDOWN, M::MT_CHARACTER, M::MT_KEYRAW, M::MT_KEYUP}),
              m_World.Recorder(1).Types());
    EXPECT_EQ(0x1E0001u, m_World.Recorder(1).m_Messages[2].m_KeyData[2]);
    // The viewport under the pointer has the move queued before the keys, and no key.
    EXPECT_EQ(std::vector<int32_t>{M::MT_MOUSEMOVE}, m_World.Recorder(0).Types());
}

// A click and the keys typed after it within one frame: the click goes first and raises its
// viewport, which then takes the keys; the pointer's next frame delivers nothing twice.
TEST_F(AioInputTest, KeysAfterAClickOfTheSameFrameFollowItToItsViewport)
{
    // m_B starts with the focus, so a key handled before the queued click would end up in the
    // wrong recorder.
    m_B->Viewport_Raise(1);
    Mouse().Mouse_Move(m_AtA, 0);
    Mouse().Mouse_ButtonDown(4, m_AtA, 1, 0);
    Mouse().Mouse_ButtonUp(4, m_AtA, 0, 0);
    AIO_Keyboard* keyboard = AIO_Input::GetStatic()->Input_GetKeyboard();
    keyboard->Keyboard_Raw(0x102, 'a', 0);
    Frame();
    using M = OS_InputMessage;
    EXPECT_EQ((std::vector<int32_t>{M::MT_MOUSEMOVE, M::MT_MOUSELBUTTONDOWN, M::MT_MOUSELBUTTONUP, M::MT_KEYRAW}),
              m_World.Recorder(0).Types());
    EXPECT_TRUE(m_World.Recorder(1).m_Messages.empty());
    EXPECT_EQ(m_A, VIS_Viewport::Viewport_GetFocused());
}

TEST_F(AioInputTest, TouchEmulationPutsTheSecondFingerAboveThePoint)
{
    ManualClock clock;
    WinResetInput(15);
    AIO_Input::GetStatic()->Input_SetOptions(AIO_Input::OPTION_EMULATE_TOUCH);
    AIO_Touch* touch = AIO_Input::GetStatic()->Input_GetTouch();
    ASSERT_NE(nullptr, touch);
    EXPECT_EQ(1, Mouse().Mouse_ButtonDown(4, {10, 20}, 1, 0));
    EXPECT_EQ(1, Mouse().Mouse_ButtonDown(6, {30, 40}, 1, 0));
    // Emulated presses bypass the mouse queue entirely, so no viewport receives them as mouse
    // messages.
    EXPECT_EQ(0, Mouse().Mouse_GetQueue().Viewport_GetQueuedCount());
    Frame();
    ASSERT_EQ(2, touch->Touch_GetPointerCount());
    // The button number serves as the pointer id, which keeps the two emulated fingers apart.
    EXPECT_EQ(4, touch->Touch_GetPointer(0)->m_Id);
    EXPECT_EQ(6, touch->Touch_GetPointer(1)->m_Id);
    EXPECT_FLOAT_EQ(30.0f, touch->Touch_GetPointer(1)->m_Samples[2].m_Point.x);
    // The second finger is placed 128 above the pointer: 40 - 128 = -88.
    EXPECT_FLOAT_EQ(-88.0f, touch->Touch_GetPointer(1)->m_Samples[2].m_Point.y);

    Mouse().Mouse_Move({50, 60}, 0);
    Frame();
    // A move carries only the first finger along. The second stays at (30, -88); had it followed,
    // it would be at (50, -68).
    EXPECT_FLOAT_EQ(50.0f, touch->Touch_GetPointer(0)->m_Samples[2].m_Point.x);
    EXPECT_FLOAT_EQ(-88.0f, touch->Touch_GetPointer(1)->m_Samples[2].m_Point.y);
    EXPECT_FLOAT_EQ(30.0f, touch->Touch_GetPointer(1)->m_Samples[2].m_Point.x);

    Mouse().Mouse_ButtonUp(6, {50, 60}, 0, 0);
    Frame();
    ASSERT_EQ(1, touch->Touch_GetPointerCount());
    // Here the bit position is the button number, so button 4 is 1 << 4 = 0x10, unlike the mask
    // that a move message carries.
    EXPECT_EQ(0x10u, Mouse().Mouse_GetButtons());
    // The emulated wheel does not exist: the wheel still goes to the queue.
    EXPECT_EQ(1, Mouse().Mouse_Wheel({50, 60}, 120, 0));
    EXPECT_EQ(1, Mouse().Mouse_GetQueue().Viewport_GetQueuedCount());
}

TEST_F(AioInputTest, EmulationWithoutTouchDeviceGivesZero)
{
    // The default device set has no touch device, so an emulated press has nowhere to go and gives
    // 0 rather than falling back to the mouse queue.
    AIO_Input::GetStatic()->Input_SetOptions(AIO_Input::OPTION_EMULATE_TOUCH);
    EXPECT_EQ(0, Mouse().Mouse_ButtonDown(4, m_AtA, 1, 0));
    EXPECT_EQ(1, Mouse().Mouse_ButtonDown(5, m_AtA, 1, 1)); // direct: never emulated
}
