/*
 * Drives an AIO_Touch of its own with presses, moves and releases, and checks the tap, pan and
 * pinch recognisers through their states and the messages the viewport records. Events wait until
 * Touch_Update, so those sent before one Frame are handled in the same update. The recognisers
 * compete: one that begins cancels the others, and once it ends a re-arm makes a new set suited to
 * the fingers still down. Their limits are process-wide values in millimetres, converted to pixels
 * by screen density.
 */
#include "window/aio_touch.h"

#include "window_test_util.h"

#include <cmath>

namespace
{
class AioTouchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_A = m_World.Add(1, 0, 0, 1000, 1000);
        // The mask is tap 1, pan 2 and pinch 4, so 7 enables all three. It is set before the focus
        // is reported; tests that need a fresh set of recognisers report the focus again.
        m_Touch.Touch_SetEnabledGestures(7);
        m_Touch.Touch_OnFocusGained();
    }
    void TearDown() override
    {
        // Gesture defaults and canvases are process-wide. Left as they are, a changed threshold or
        // density would shift the pixel limits of later tests.
        AIO_GetGestureDefaults() = AIO_GestureDefaults();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }

    // The time defaults to 0 for tests in which only positions matter.
    void Press(int64_t id, float x, float y, float t = 0) { m_Touch.Touch_PointerPressed(id, {x, y}, t, m_NoText); }
    void Move(int64_t id, float x, float y, float t = 0) { m_Touch.Touch_PointerMoved(id, {x, y}, t, m_NoText); }
    void Release(int64_t id, float x, float y, float t = 0) { m_Touch.Touch_PointerReleased(id, {x, y}, t, m_NoText); }
    void Frame() { m_Touch.Touch_Update(); }

    // The received messages of one recogniser's type range.
    std::vector<OS_InputMessage> Of(int32_t first) const
    {
        // The recogniser messages arrive mixed in one recorder. Picking out one range keeps their
        // order, so each sequence can be checked by itself.
        std::vector<OS_InputMessage> out;
        for (const OS_InputMessage& m : m_World.m_Entries[0].recorder->m_Messages)
            if (m.m_Type >= first && m.m_Type <= first + 4) out.push_back(m);
        return out;
    }
    static std::vector<int32_t> TypesOf(const std::vector<OS_InputMessage>& messages)
    {
        std::vector<int32_t> types;
        for (const OS_InputMessage& m : messages) types.push_back(m.m_Type);
        return types;
    }

    WinWorld m_World;
    VIS_Viewport* m_A = nullptr;
    AIO_Touch m_Touch;
    const MOS_StringT<24, 1> m_NoText;
};

// Each of these is the first of five consecutive types: +1 waits for begin, +2 began, +3 changed,
// and +4 is the end, whether finished or cancelled.
constexpr int32_t kTap = OS_InputMessage::MT_GESTURE_TAP_WAIT_FOR_POINTERS;
constexpr int32_t kPinch = OS_InputMessage::MT_GESTURE_PINCH_WAIT_FOR_POINTERS;
constexpr int32_t kPan = OS_InputMessage::MT_GESTURE_PAN_WAIT_FOR_POINTERS;
} // namespace

TEST_F(AioTouchTest, QuickAndLongTap)
{
    struct Case
    {
        float releaseTime;
        int32_t quick;
    };
    // The long tap limit defaults to 0.75 seconds, so 0.5 counts as quick and 1.0 does not.
    for (const Case& c : {Case{0.5f, 1}, Case{1.0f, 0}})
    {
        SCOPED_TRACE(c.releaseTime);
        // The focus is not reported again between the rows, so the second row's press meets the
        // re-arm still due from the first.
        m_World.Recorder(0).m_Messages.clear();
        Press(1, 100, 100, 10.0f);
        Frame();
        EXPECT_EQ(std::vector<int32_t>{kTap + 1}, TypesOf(Of(kTap)));
        EXPECT_EQ(m_A, VIS_Viewport::Viewport_GetFocused()); // located, raised and focused
        Release(1, 101, 100, 10.0f + c.releaseTime);
        Frame();
        const std::vector<OS_InputMessage> began = Of(kTap);
        // A tap begins when the finger is lifted, not when it lands. Its end message takes one
        // more frame.
        ASSERT_EQ((std::vector<int32_t>{kTap + 1, kTap + 2}), TypesOf(began));
        EXPECT_EQ(c.quick, began[1].m_TapValue);
        EXPECT_FLOAT_EQ(101.0f, began[1].m_PointerPoints[5].x);
        Frame();
        EXPECT_EQ((std::vector<int32_t>{kTap + 1, kTap + 2, kTap + 4}), TypesOf(Of(kTap)));
        // The pan waited and was cancelled before it began: it says nothing more.
        EXPECT_EQ(std::vector<int32_t>{kPan + 1}, TypesOf(Of(kPan)));
        // All three recognisers are there again after the tap has ended, though no finger is down.
        for (int32_t type = 0; type < 3; ++type) EXPECT_NE(nullptr, m_Touch.Touch_GetGesture(type));
        // The next press comes while the re-arm for the lifted fingers is due: the recognisers
        // must still see it.
        Frame();
        EXPECT_TRUE(m_Touch.Touch_GetFlags() & AIO_Touch::TF_REARM);
    }
}

TEST_F(AioTouchTest, TapFailsAtExactlyTheTolerance)
{
    // 2 millimetres is the default tap tolerance. Pressing at 0 keeps the distance exactly equal
    // to it, with no rounding from a subtraction; reaching the limit is already too far.
    const float tolerance = AIO_MillimetresToPixels(2.0f);
    Press(1, 0, 0);
    Frame();
    Move(1, tolerance, 0);
    Frame();
    EXPECT_EQ(AIO_Gesture::GS_FAILED, m_Touch.Touch_GetGesture(AIO_Gesture::GT_TAP)->Gesture_GetState());
}

TEST_F(AioTouchTest, PanBeginsAtItsThresholdWithoutAJump)
{
    for (bool canvas : {false, true})
    {
        SCOPED_TRACE(canvas);
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        if (canvas) screen->Screen_SetCanvas(1, 1, {0, 0, 1000, 1000}, {0, 0, 1000, 1000}, 32, 96.0f, 1.0f);
        // Without a canvas the density falls back to 326 dots per inch, about 12.83 per
        // millimetre, which puts the 1.6 millimetre pan threshold at about 20.5 pixels. With a
        // canvas its own density counts.
        const float perMillimetre = canvas ? screen->Screen_GetMainCanvas()->m_DotsPerMillimetre : 326 * 0.39370078f / 10;
        EXPECT_FLOAT_EQ(perMillimetre, AIO_MillimetresToPixels(1.0f));
        const float threshold = AIO_MillimetresToPixels(1.6f);

        m_World.Recorder(0).m_Messages.clear();
        m_Touch.Touch_OnFocusGained();
        Press(1, 100, 100);
        Frame();
        // The two moves bracket the threshold by one percent each way, because adding 100 could
        // round an exact hit to either side.
        Move(1, 100 + threshold * 0.99f, 100);
        Frame();
        EXPECT_EQ(AIO_Gesture::GS_WAIT_FOR_BEGIN, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PAN)->Gesture_GetState());
        Move(1, 100 + threshold * 1.01f, 100);
        Frame();
        const std::vector<OS_InputMessage> pan = Of(kPan);
        ASSERT_EQ((std::vector<int32_t>{kPan + 1, kPan + 2}), TypesOf(pan));
        EXPECT_FLOAT_EQ(100.0f, pan[1].m_PanPoints[2].x); // begin offset taken off
        MAT_Vector2 position;
        ASSERT_EQ(1, pan[1].InputMessage_GetPosition(&position));
        EXPECT_FLOAT_EQ(100.0f, position.x);
        // The tap was cancelled from wait-for-begin and says so.
        EXPECT_EQ(kTap + 4, Of(kTap).back().m_Type);
        // Move and release share one update, yet the pan must still report the change before its
        // end.
        Move(1, 150, 100);
        Release(1, 150, 100);
        Frame();
        EXPECT_EQ((std::vector<int32_t>{kPan + 1, kPan + 2, kPan + 3, kPan + 4}), TypesOf(Of(kPan)));
        Frame();
    }
}

TEST_F(AioTouchTest, PinchBeginsWhenFingersMoveTogetherAndCancelsTheOthers)
{
    const float threshold = AIO_MillimetresToPixels(1.2f);
    Press(1, 100, 100);
    Press(2, 200, 100);
    Frame();
    // Two fingers are what a pinch needs, so it waits for begin, while the pan is left waiting for
    // its pointers.
    EXPECT_EQ(AIO_Gesture::GS_WAIT_FOR_BEGIN, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PINCH)->Gesture_GetState());
    EXPECT_EQ(AIO_Gesture::GS_WAIT_FOR_POINTERS, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PAN)->Gesture_GetState());
    // Both fingers move the same way and stay 100 apart, so the pinch begins from their movement
    // alone, without any change in spread.
    Move(1, 100, 100 + threshold * 1.01f);
    Move(2, 200, 100 + threshold * 1.01f);
    Frame();
    const std::vector<OS_InputMessage> pinch = Of(kPinch);
    ASSERT_EQ((std::vector<int32_t>{kPinch + 1, kPinch + 2}), TypesOf(pinch));
    // The point is the middle between the fingers, (100 + 200) / 2 = 150. The value checked below
    // is their distance, 200 - 100 = 100.
    EXPECT_FLOAT_EQ(150.0f, pinch[0].m_PinchPoints[2].x);
    EXPECT_FLOAT_EQ(100.0f, pinch[1].m_PinchPoints[2].y); // relative to where it began
    EXPECT_FLOAT_EQ(100.0f, pinch[1].m_PinchValues[2]);
    EXPECT_EQ(AIO_Gesture::GS_CANCELED, m_Touch.Touch_GetGesture(AIO_Gesture::GT_TAP)->Gesture_GetState());
    EXPECT_EQ(AIO_Gesture::GS_CANCELED, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PAN)->Gesture_GetState());
    for (const OS_InputMessage& m : m_World.Recorder(0).m_Messages)
        EXPECT_TRUE(OS_InputMessage::InputMessage_IsTouch(m.m_Type)) << m.m_Type;

    // A third finger ends the pinch; the re-arm keeps only a pinch (mask 4) for the fingers down.
    Press(3, 300, 100);
    Frame();
    const std::vector<int32_t> pinchTypes = TypesOf(Of(kPinch));
    // Only a minimum is required, since the re-armed pinch may add messages of its own after the
    // end of the first.
    ASSERT_GE(pinchTypes.size(), 3u);
    EXPECT_EQ(kPinch + 4, pinchTypes[2]);
    EXPECT_EQ(nullptr, m_Touch.Touch_GetGesture(AIO_Gesture::GT_TAP));
    EXPECT_EQ(nullptr, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PAN));
    ASSERT_NE(nullptr, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PINCH));
    // Ending a gesture does not drop its fingers; all three are still tracked.
    EXPECT_EQ(3, m_Touch.Touch_GetPointerCount());
}

TEST_F(AioTouchTest, SecondFingerEndsThePanAndTheReArmKeepsTapAndPinch)
{
    Press(1, 100, 100);
    Frame();
    // 100 pixels is far beyond the pan threshold, so the pan has begun before the second finger
    // lands.
    Move(1, 200, 100);
    Frame();
    ASSERT_EQ(AIO_Gesture::GS_BEGAN, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PAN)->Gesture_GetState());
    Press(2, 300, 300);
    Frame();
    EXPECT_EQ(kPan + 4, Of(kPan).back().m_Type);
    EXPECT_EQ(nullptr, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PAN)); // mask 5
    ASSERT_NE(nullptr, m_Touch.Touch_GetGesture(AIO_Gesture::GT_TAP));
    ASSERT_NE(nullptr, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PINCH));
    // The new pinch waits for begin, which it can do only if the re-arm presented both fingers to
    // it again.
    EXPECT_EQ(AIO_Gesture::GS_WAIT_FOR_BEGIN, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PINCH)->Gesture_GetState());
}

TEST_F(AioTouchTest, TapEndingWithAFingerDownKeepsAll)
{
    Press(1, 100, 100);
    Frame();
    Release(1, 100, 100, 0.1f);
    Frame();
    Press(2, 500, 500, 0.2f);
    Frame(); // the tap ends; the re-arm keeps tap, pan and pinch (mask 7) and presses finger 2 again
    for (int32_t type = 0; type < 3; ++type) EXPECT_NE(nullptr, m_Touch.Touch_GetGesture(type));
    // Finger 2 landed before these recognisers were made. Without the repeated press the pan would
    // still be waiting for a pointer.
    EXPECT_EQ(AIO_Gesture::GS_WAIT_FOR_BEGIN, m_Touch.Touch_GetGesture(AIO_Gesture::GT_PAN)->Gesture_GetState());
}

TEST_F(AioTouchTest, InconsistentEventsCancelEverything)
{
    Press(1, 100, 100);
    Frame();
    Move(7, 100, 100); // not down
    Frame();
    // One event for an unknown finger drops every pointer, including finger 1, which did nothing
    // wrong, and removes the recognisers.
    EXPECT_EQ(0, m_Touch.Touch_GetPointerCount());
    EXPECT_EQ(nullptr, m_Touch.Touch_GetGesture(AIO_Gesture::GT_TAP));
    EXPECT_EQ(kTap + 4, Of(kTap).back().m_Type); // cancelled from wait-for-begin

    m_Touch.Touch_OnFocusGained();
    Press(1, 100, 100);
    Press(1, 110, 100); // the same id again: cancel first, then a fresh pointer
    Frame();
    EXPECT_EQ(1, m_Touch.Touch_GetPointerCount());
    // The repeated press leaves one tracked pointer, but the recognisers removed by the cancel do
    // not come back with it.
    EXPECT_EQ(nullptr, m_Touch.Touch_GetGesture(AIO_Gesture::GT_TAP));
}

TEST_F(AioTouchTest, PressesBeyondTenPointersAreIgnored)
{
    for (int64_t id = 0; id < 12; ++id) Press(id, float(id), 0);
    Frame();
    EXPECT_EQ(10, m_Touch.Touch_GetPointerCount());
    // Pointers keep their order of arrival, so the last slot holds id 9; ids 10 and 11 were
    // dropped.
    EXPECT_EQ(9, m_Touch.Touch_GetPointer(9)->m_Id);
    EXPECT_EQ(nullptr, m_Touch.Touch_GetPointer(10));
    // A dropped press is not remembered, so a move of that finger counts as inconsistent and
    // cancels the ten that are tracked.
    Move(11, 0, 0); // never down
    Frame();
    EXPECT_EQ(0, m_Touch.Touch_GetPointerCount());
}

TEST_F(AioTouchTest, SensitivityTable)
{
    struct Case
    {
        const char16_t* text;
        int result;
        AIO_GestureDefaults expected;
    };
    const AIO_GestureDefaults d;
    // A group that is an object must hold all its keys as numbers, whole or real. One bad group
    // fails the whole call and changes nothing: in the fifth row the valid pan value is not
    // applied either. Unknown names and a group that is not an object are skipped without an
    // error.
    const Case cases[] = {
        {u"{\"pan\": {\"distancethreshold\": 3}}", 1, {0.75f, 2.0f, 3.0f, 1.2f}},
        {u"{\"pinch\": {\"distancethreshold\": 0.5}}", 1, {0.75f, 2.0f, 1.6f, 0.5f}},
        {u"{\"tap\": {\"durationlongtap\": 1, \"distancetolerance\": 2.5}}", 1, {1.0f, 2.5f, 1.6f, 1.2f}},
        {u"{\"tap\": {\"durationlongtap\": 1}}", 0, d},
        {u"{\"tap\": {\"durationlongtap\": 1, \"distancetolerance\": \"2\"}, \"pan\": {\"distancethreshold\": 3}}", 0, d},
        {u"{\"pan\": {\"distancethreshold\": true}}", 0, d},
        {u"{\"pan\": 3, \"pinch\": {\"distancethreshold\": 2}}", 1, {0.75f, 2.0f, 1.6f, 2.0f}},
        {u"{\"other\": 1}", 1, d},
        {u"{\"pan\": {\"distancethreshold\": 3", 0, d},
        {u"pan", 0, d},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // An accepted row changes the process-wide values, so each row has to start from the
        // defaults again.
        AIO_GetGestureDefaults() = AIO_GestureDefaults();
        EXPECT_EQ(c.result, AIO_SetGestureSensitivity(c.text));
        const AIO_GestureDefaults& now = AIO_GetGestureDefaults();
        EXPECT_FLOAT_EQ(c.expected.m_LongTapDuration, now.m_LongTapDuration);
        EXPECT_FLOAT_EQ(c.expected.m_TapDistanceTolerance, now.m_TapDistanceTolerance);
        EXPECT_FLOAT_EQ(c.expected.m_PanDistanceThreshold, now.m_PanDistanceThreshold);
        EXPECT_FLOAT_EQ(c.expected.m_PinchDistanceThreshold, now.m_PinchDistanceThreshold);
    }
    // A new touch device restores the defaults; recognisers keep what they were made with.
    AIO_SetGestureSensitivity(u"{\"pan\": {\"distancethreshold\": 3}}");
    AIO_Touch fresh;
    EXPECT_FLOAT_EQ(1.6f, AIO_GetGestureDefaults().m_PanDistanceThreshold);
}
