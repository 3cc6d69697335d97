// The camera navigation on a touch screen: its five gestures, pans that turn the camera with
// inertia, pinches that zoom it, the glide back after a pinch, the sniper zoom, and fit and follow.
#include "navigation_world.h"

#include "render/material/dob_screen.h"
#include "scene/avatar/sgs_visual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using M = OS_InputMessage;

// Builds touch messages by hand and sends them to a camera navigation made with Started. Pan and
// Pinch fill in the message fields and Swipe strings pans into a whole gesture. The tests then let
// beats pass with Step and read the axes, the gestures and the camera's channels. A beat is a
// thirtieth of a second, so Step(300) is ten seconds. Gestures run in the order wait-for-begin,
// begin, handle, end, and the tests keep to that order throughout.
class CameraTouchTest : public NavigationWorld
{
protected:
    CameraTouchTest() : NavigationWorld(true) {}

    // Slots 1 and 2 both get the current point, so a message carries no motion between them. The
    // motion lies only in the distance from slot 0, the point where the pan started.
    static OS_InputMessage Pan(M::MESSAGE_TYPE type, MAT_Vector2 start, MAT_Vector2 current)
    {
        OS_InputMessage message(current, type);
        message.m_PanPoints[0] = start;
        message.m_PanPoints[1] = current;
        message.m_PanPoints[2] = current;
        return message;
    }
    // The finger distance and the centre are given separately, so a test can zoom without dragging
    // (same centre twice) or do both at once. Only the ratio of current to start matters for the
    // zoom: 100 to 200 doubles it.
    static OS_InputMessage Pinch(M::MESSAGE_TYPE type, float start, float current, MAT_Vector2 startCentre,
                                 MAT_Vector2 centre)
    {
        OS_InputMessage message(centre, type);
        message.m_PinchValues[0] = start;
        message.m_PinchValues[1] = current;
        message.m_PinchValues[2] = current;
        message.m_PinchPoints[0] = startCentre;
        message.m_PinchPoints[1] = centre;
        message.m_PinchPoints[2] = centre;
        return message;
    }
    // A horizontal swipe by dx pixels, released, and the beats until the camera comes to rest.
    void Swipe(float dx)
    {
        Send({Pan(M::MT_GESTURE_PAN_WAIT_FOR_BEGIN, {100, 100}, {100, 100})});
        Send({Pan(M::MT_GESTURE_PAN_BEGIN, {100, 100}, {100, 100})});
        // With dx = -20 the finger passes x = 95, 90, 85 and 80. The end message repeats the last
        // point, so the release itself adds no motion and what follows it is inertia. The callers
        // add the Steps that let it run out.
        for (int i = 1; i <= 4; ++i)
            Send({Pan(M::MT_GESTURE_PAN_HANDLE, {100, 100}, {100 + dx * i / 4, 100})});
        Send({Pan(M::MT_GESTURE_PAN_END, {100, 100}, {100 + dx, 100})});
    }
    // Replaces all canvases by a single one of the given size. The old ones go first, so that
    // exactly one canvas is left to take the size from.
    void SetScreen(int width, int height)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(5, 1, {0, 0, width, height}, {0, 0, width, height}, 32, 0.0f, 1.0f);
        screen->Screen_Update();
    }
    // Axis 2 read as a zoom, where larger means closer. It is 2 over the value the wheel and keys
    // change: the default 3.525 gives 2 / 3.525 = 0.567.
    float Zoom() const { return m_Nav->CameraNavigation_GetAxis(2).NavChannel_GetValue(); }
    // The scene's place on the screen is the sum of its position and its offset. Comparing the sum
    // keeps the tests independent of which of the two a drag or a glide changes.
    MAT_Vector2 Position() const
    {
        return {m_Scene->Scene_GetScreenPosition().x + m_Scene->Scene_GetScreenOffset().x,
                m_Scene->Scene_GetScreenPosition().y + m_Scene->Scene_GetScreenOffset().y};
    }
};
} // namespace

TEST_F(CameraTouchTest, TheFiveGesturesAndTheDragFeel)
{
    SGS_CameraNavigation* nav = Started(1, 1);
    ASSERT_NE(nav, nullptr);
    const float b = 4.2535293e37f;
    // Rows 0 and 1 are the horizontal and the vertical drag and row 2 is the pinch. The pinch
    // alone has a minimum of 0, since a finger distance has no negative side.
    const SGS_Gesture::Parameters expected[5] = {{0, 1.0f, 0.04f, 0.85f, 0.3f, -b, b},
                                                 {0, 1.0f, 0.06f, 0.85f, 0.3f, -b, b},
                                                 {1, 0.01f, 0.35f, 0.5f, 0.3f, 0.0f, b},
                                                 {1, 1.0f, 1.0f, 0.95f, 0.3f, -b, b},
                                                 {1, 1.0f, 1.0f, 0.95f, 0.3f, -b, b}};
    // Compares field by field, so that a failure names the field, and the trace names the gesture.
    const auto check = [&](int32_t i, const SGS_Gesture::Parameters& want)
    {
        SCOPED_TRACE(i);
        const SGS_Gesture::Parameters got = nav->CameraNavigation_GetGesture(i)->Gesture_GetParameters();
        EXPECT_EQ(got.flags, want.flags);
        EXPECT_FLOAT_EQ(got.scale, want.scale);
        EXPECT_FLOAT_EQ(got.friction, want.friction);
        EXPECT_FLOAT_EQ(got.gain, want.gain);
        EXPECT_FLOAT_EQ(got.spare, want.spare);
        EXPECT_FLOAT_EQ(got.minimum, want.minimum);
        EXPECT_FLOAT_EQ(got.maximum, want.maximum);
    };
    for (int32_t i = 0; i < 5; ++i) check(i, expected[i]);
    // Mode 4 is what a navigation reports before any gesture. The other tests see 0 after a pan, 2
    // after a sniper zoom and 3 after a pinch begins.
    EXPECT_EQ(nav->CameraNavigation_GetGestureMode(), 4);
    EXPECT_EQ(nav->CameraNavigation_IsGestureActive(), 0);
    // Each pair holds the value for gesture 0 and then for gesture 1: scale, friction, gain.
    // Flags, spare and the limits must keep their values, and so must gestures 2 to 4, which the
    // loop below compares with the first table.
    nav->CameraNavigation_SetDragFeel({2.0f, 3.0f}, {0.1f, 0.2f}, {0.5f, 0.6f});
    check(0, {0, 2.0f, 0.1f, 0.5f, 0.3f, -b, b});
    check(1, {0, 3.0f, 0.2f, 0.6f, 0.3f, -b, b});
    for (int32_t i = 2; i < 5; ++i) check(i, expected[i]);
}

TEST_F(CameraTouchTest, APanTurnsOnAfterTheReleaseAndComesToRest)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    // The pan handler takes the place of the mouse drag.
    RightDrag(500.0f, 0.0f);
    EXPECT_EQ(nav->CameraNavigation_GetAxis(0).position, 0);
    Swipe(-20.0f);
    EXPECT_EQ(nav->CameraNavigation_GetGestureMode(), 0);
    EXPECT_EQ(nav->CameraNavigation_IsGestureActive(), 1);
    // Taken straight after the end message, so any increase from here on comes from inertia and
    // not from the finger.
    const int32_t released = nav->CameraNavigation_GetAxis(0).position;
    EXPECT_GT(released, 0); // a swipe to the left turns like a drag to the left
    Step(1);
    EXPECT_GT(nav->CameraNavigation_GetAxis(0).position, released); // turning on after the release
    Step(300);
    EXPECT_EQ(nav->CameraNavigation_IsGestureActive(), 0);
    const int32_t rest = nav->CameraNavigation_GetAxis(0).position;
    // Five more beats prove that an inactive gesture really means a still camera, and not just a
    // cleared state.
    Step(5);
    EXPECT_EQ(nav->CameraNavigation_GetAxis(0).position, rest);
}

TEST_F(CameraTouchTest, TheSameSwipeTurnsTheSameAtTwoResolutions)
{
    const struct
    {
        int width, height;
        // The swipe grows with the screen: -20 of 1334 pixels and -40 of 2668 are the same share
        // of the width. Landscape is compared only with landscape and portrait only with portrait.
        float swipe;
    } screens[] = {{1334, 750, -20.0f}, {2668, 1500, -40.0f}, {750, 1334, -20.0f}, {1500, 2668, -40.0f}};
    int32_t turned[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        SetScreen(screens[i].width, screens[i].height);
        SGS_CameraNavigation* nav = Started(1, 0);
        ASSERT_NE(nav, nullptr);
        Swipe(screens[i].swipe);
        Step(300);
        turned[i] = nav->CameraNavigation_GetAxis(0).position;
        // Each round needs a fresh navigation whose axis starts at 0. Otherwise the turns of the
        // earlier rounds would add up in the value read above.
        m_Events.Stop();
        DeleteNode(nav);
    }
    EXPECT_GT(turned[0], 0);
    // The axis position is an integer, so two units are allowed for rounding between the
    // resolutions.
    EXPECT_NEAR(turned[1], turned[0], 2);
    EXPECT_NEAR(turned[3], turned[2], 2);
}

TEST_F(CameraTouchTest, ARefusedPanTurnsNothingUntilItsEnd)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    Send({Pan(M::MT_GESTURE_PAN_WAIT_FOR_BEGIN, {100, 100}, {100, 100})});
    // The lock is on only while the begin message is handled. The refusal must therefore be
    // remembered in NF_PAN_REFUSED, because by the first handle message the drag would be allowed
    // again.
    nav->CameraNavigation_SetLocked(1); // the drag rule refuses at the begin
    Send({Pan(M::MT_GESTURE_PAN_BEGIN, {100, 100}, {100, 100})});
    nav->CameraNavigation_SetLocked(0);
    EXPECT_NE(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_PAN_REFUSED, 0u);
    // The finger travels to 50, 0, -50 and -100, ten times the distance of the swipe below. A leak
    // through the refusal would be plain to see.
    for (int i = 1; i <= 4; ++i) Send({Pan(M::MT_GESTURE_PAN_HANDLE, {100, 100}, {100.0f - 50.0f * i, 100})});
    Send({Pan(M::MT_GESTURE_PAN_END, {100, 100}, {-100, 100})});
    Step(30);
    EXPECT_EQ(nav->CameraNavigation_GetAxis(0).position, 0);
    // The end message has to clear the flag, or the swipe that follows would be refused as well.
    EXPECT_EQ(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_PAN_REFUSED, 0u);
    // The next pan turns again.
    Swipe(-20.0f);
    Step(30);
    EXPECT_GT(nav->CameraNavigation_GetAxis(0).position, 0);
}

TEST_F(CameraTouchTest, WhileDisabledARunningPanAndPinchStillFinish)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    SGS_Gesture* drag = nav->CameraNavigation_GetGesture(0);
    SGS_Gesture* pinch = nav->CameraNavigation_GetGesture(2);
    Send({Pan(M::MT_GESTURE_PAN_WAIT_FOR_BEGIN, {100, 100}, {100, 100}),
          Pinch(M::MT_GESTURE_PINCH_WAIT_FOR_BEGIN, 100, 100, {400, 300}, {400, 300})});
    Send({Pan(M::MT_GESTURE_PAN_BEGIN, {100, 100}, {100, 100}),
          Pinch(M::MT_GESTURE_PINCH_BEGIN, 100, 100, {400, 300}, {400, 300})});
    // Disabled between begin and handle: the gestures already under way must still reach their
    // changed and ended states, so that neither is left hanging once the fingers are gone.
    nav->CameraNavigation_SetEnabled(0);
    Send({Pan(M::MT_GESTURE_PAN_HANDLE, {100, 100}, {50, 100}),
          Pinch(M::MT_GESTURE_PINCH_HANDLE, 100, 150, {400, 300}, {400, 300})});
    EXPECT_EQ(drag->Gesture_GetState(), SGS_Gesture::GS_CHANGED);
    EXPECT_EQ(pinch->Gesture_GetState(), SGS_Gesture::GS_CHANGED);
    Send({Pan(M::MT_GESTURE_PAN_END, {100, 100}, {50, 100}),
          Pinch(M::MT_GESTURE_PINCH_END, 100, 150, {400, 300}, {400, 300})});
    EXPECT_EQ(drag->Gesture_GetState(), SGS_Gesture::GS_ENDED);
    EXPECT_EQ(pinch->Gesture_GetState(), SGS_Gesture::GS_ENDED);
    // A new begin is not taken while disabled, and the locked axes never moved.
    Step(40);
    Send({Pan(M::MT_GESTURE_PAN_WAIT_FOR_BEGIN, {100, 100}, {100, 100})});
    Send({Pan(M::MT_GESTURE_PAN_BEGIN, {100, 100}, {100, 100})});
    // An accepted begin would leave the gesture in GS_BEGAN, so any other state shows that it was
    // turned away.
    EXPECT_NE(drag->Gesture_GetState(), SGS_Gesture::GS_BEGAN);
    EXPECT_EQ(nav->CameraNavigation_GetAxis(0).position, 0);
    // The pinch went from 100 to 150, which would have brought the zoom to 1.5 times this value
    // had it reached the axis.
    EXPECT_FLOAT_EQ(Zoom(), 2.0f / 3.525f);
}

TEST_F(CameraTouchTest, APinchZoomsAndTheSceneGlidesBack)
{
    SGS_CameraNavigation* nav = Started(1, 1, 1, 1);
    ASSERT_NE(nav, nullptr);
    const float duration = 4.0f / 30.0f; // four beats
    nav->CameraNavigation_SetAutoReset(1, 1, 0.5f, duration);
    const float targetZoom = nav->CameraNavigation_GetResetTargetZoom();
    const MAT_Vector2 target = nav->CameraNavigation_GetResetTargetPosition();
    EXPECT_FLOAT_EQ(targetZoom, 2.0f / 3.525f);
    // Empties the event list, so that the first event found later belongs to the pinch.
    TakeEvents();
    Send({Pinch(M::MT_GESTURE_PINCH_WAIT_FOR_BEGIN, 100, 100, {400, 300}, {400, 300})});
    Send({Pinch(M::MT_GESTURE_PINCH_BEGIN, 100, 100, {400, 300}, {400, 300})});
    EXPECT_EQ(nav->CameraNavigation_GetGestureMode(), 3);
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetPinchReferenceZoom(), targetZoom);
    // Doubles the distance and moves the centre by 40 pixels in one message. The zoom aims at 2 x
    // 0.567 = 1.135, still below the upper limit of 2 / 1.5 = 1.333, so no clamping disturbs the
    // comparison.
    Send({Pinch(M::MT_GESTURE_PINCH_HANDLE, 100, 200, {400, 300}, {440, 300})});
    Step(40);
    // The reference zoom times the pinch gesture's value over its start value (it follows the fingers'
    // 200 / 100 to within its rest band).
    const SGS_Gesture* gesture = nav->CameraNavigation_GetGesture(SGS_CameraNavigation::GESTURE_PINCH);
    const float expected = targetZoom * gesture->Gesture_GetValue() / gesture->Gesture_GetStartValue();
    EXPECT_NEAR(Zoom(), expected, 1e-4f);
    EXPECT_NEAR(expected, targetZoom * 2.0f, 0.02f * targetZoom);
    EXPECT_NEAR(m_Camera->Camera_GetZoomScaleChannel(0).Channel_GetRequestedTarget(), expected, 1e-4f);
    EXPECT_NE(Position().x, target.x); // the centre's motion dragged the scene
    std::vector<std::string> events = TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "zoomed");

    Send({Pinch(M::MT_GESTURE_PINCH_END, 100, 200, {400, 300}, {440, 300})});
    // The end only arms the glide. It starts once the delay of 0.5 seconds has passed.
    EXPECT_NE(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_RESET_ARMED, 0u);
    const float pinched = Zoom();
    const MAT_Vector2 moved = Position();
    std::vector<float> zooms;
    std::vector<MAT_Vector2> positions;
    // Thirty beats cover the wait of about 15, the glide of 4 and some rest, with one sample taken
    // after each.
    for (int i = 0; i < 30; ++i)
    {
        Step(1);
        zooms.push_back(Zoom());
        positions.push_back(Position());
    }
    // Nothing for half a second, then e(0.25), e(0.5), e(0.75) and the target, one beat apart.
    size_t first = 0;
    while (first < zooms.size() && std::fabs(zooms[first] - pinched) < 1e-3f) ++first;
    ASSERT_LT(first + 3, zooms.size());
    // Half a second is 15 beats. The range leaves room for the beat on which the wait is seen to
    // be over.
    EXPECT_GE(first, 15u);
    EXPECT_LE(first, 17u);
    // The glide starts from where the wait left the scene.
    const float startZoom = zooms[first - 1];
    const MAT_Vector2 start = positions[first - 1];
    EXPECT_NEAR(start.x, moved.x, 1e-3f);
    // The ease at a quarter, half, three quarters and the whole of the duration. It is 8t^4 up to
    // the middle and 1 - 8(1 - t)^4 after it: 8 x 0.25^4 = 0.03125, and 1 - 0.03125 = 0.96875.
    const float ease[4] = {0.03125f, 0.5f, 0.96875f, 1.0f};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(zooms[first + k], (1 - ease[k]) * startZoom + ease[k] * targetZoom, 1e-3f);
        EXPECT_NEAR(positions[first + k].x, (1 - ease[k]) * start.x + ease[k] * target.x, 1e-3f);
    }
    EXPECT_NEAR(zooms.back(), targetZoom, 1e-4f);
    // The position must land on the target itself, without a remainder from the blending, so it is
    // compared more strictly than the steps before.
    EXPECT_FLOAT_EQ(positions.back().x, target.x);
    EXPECT_FLOAT_EQ(positions.back().y, target.y);
    EXPECT_EQ(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_RESETTING, 0u);

    // A new pinch during the wait cancels the glide.
    Send({Pinch(M::MT_GESTURE_PINCH_WAIT_FOR_BEGIN, 100, 100, {400, 300}, {400, 300})});
    Send({Pinch(M::MT_GESTURE_PINCH_BEGIN, 100, 100, {400, 300}, {400, 300})});
    Send({Pinch(M::MT_GESTURE_PINCH_HANDLE, 100, 200, {400, 300}, {400, 300})});
    Step(30);
    Send({Pinch(M::MT_GESTURE_PINCH_END, 100, 200, {400, 300}, {400, 300})});
    // Five beats are well inside the wait of 15, so the glide is armed but has not begun when the
    // next pinch arrives.
    Step(5);
    Send({Pinch(M::MT_GESTURE_PINCH_WAIT_FOR_BEGIN, 100, 100, {400, 300}, {400, 300})});
    Send({Pinch(M::MT_GESTURE_PINCH_BEGIN, 100, 100, {400, 300}, {400, 300})});
    EXPECT_EQ(nav->CameraNavigation_GetFlags() &
                  (SGS_CameraNavigation::NF_RESET_ARMED | SGS_CameraNavigation::NF_RESETTING),
              0u);
    // The new pinch keeps its fingers at 100, a ratio of 1, so it holds the zoom where it is. Wait
    // and glide together take about 19 beats, and a glide that was not cancelled would show within
    // the 30 below.
    const float held = Zoom();
    Step(30);
    EXPECT_NEAR(Zoom(), held, 1e-4f);
}

TEST_F(CameraTouchTest, AGlideOfNoDurationEndsAtOnce)
{
    SGS_CameraNavigation* nav = Started(1, 1, 1, 0);
    ASSERT_NE(nav, nullptr);
    // With neither delay nor duration, the single Step after the release has to do the whole way
    // and also clear both flags.
    nav->CameraNavigation_SetAutoReset(1, 0, 0.0f, 0.0f);
    const float target = nav->CameraNavigation_GetResetTargetZoom();
    Send({Pinch(M::MT_GESTURE_PINCH_WAIT_FOR_BEGIN, 100, 100, {400, 300}, {400, 300})});
    Send({Pinch(M::MT_GESTURE_PINCH_BEGIN, 100, 100, {400, 300}, {400, 300})});
    Send({Pinch(M::MT_GESTURE_PINCH_HANDLE, 100, 150, {400, 300}, {400, 300})});
    Step(30);
    // The pinch aims at 1.5 times the target. Checking for 1.4 leaves room for the gesture's rest
    // band, yet proves that there is a way to go back.
    EXPECT_GT(Zoom(), target * 1.4f);
    Send({Pinch(M::MT_GESTURE_PINCH_END, 100, 150, {400, 300}, {400, 300})});
    Step(1);
    EXPECT_NEAR(Zoom(), target, 1e-4f);
    EXPECT_EQ(nav->CameraNavigation_GetFlags() &
                  (SGS_CameraNavigation::NF_RESET_ARMED | SGS_CameraNavigation::NF_RESETTING),
              0u);
}

TEST_F(CameraTouchTest, HostilePinchesDivideByNothing)
{
    SGS_CameraNavigation* nav = Started(1, 1, 1, 1);
    ASSERT_NE(nav, nullptr);
    // A start of 0 makes current / start a division by zero, or 0 / 0. With 1e-30 and 1e30 the
    // quotient would be 1e60, beyond the range of a float. All nine pairs run on one navigation,
    // so a bad value left by one would also spoil the next.
    const float starts[] = {0.0f, 1e-30f, 1e30f};
    const float currents[] = {0.0f, 1.0f, 1e30f};
    for (float start : starts)
        for (float current : currents)
        {
            Send({Pinch(M::MT_GESTURE_PINCH_WAIT_FOR_BEGIN, start, start, {400, 300}, {400, 300})});
            Send({Pinch(M::MT_GESTURE_PINCH_BEGIN, start, start, {400, 300}, {400, 300})});
            Send({Pinch(M::MT_GESTURE_PINCH_HANDLE, start, current, {400, 300}, {1e30f, 0})});
            Send({Pinch(M::MT_GESTURE_PINCH_END, start, current, {400, 300}, {1e30f, 0})});
            Send({Pan(M::MT_GESTURE_PAN_WAIT_FOR_BEGIN, {0, 0}, {0, 0})});
            Send({Pan(M::MT_GESTURE_PAN_BEGIN, {0, 0}, {0, 0})});
            Send({Pan(M::MT_GESTURE_PAN_HANDLE, {0, 0}, {current, -current})});
            Send({Pan(M::MT_GESTURE_PAN_END, {0, 0}, {current, -current})});
            Step(20);
            // The raw value is checked too, because a value kept within limits could hide an
            // infinity underneath.
            EXPECT_TRUE(std::isfinite(nav->CameraNavigation_GetAxis(2).NavChannel_GetRawValue()));
            EXPECT_TRUE(std::isfinite(Zoom()));
            // The limits are 2 / 15 = 0.133 and 2 / 1.5 = 1.333, with a little room for rounding.
            EXPECT_GE(Zoom(), 2.0f / 15.0f - 1e-5f);
            EXPECT_LE(Zoom(), 2.0f / 1.5f + 1e-5f);
        }
}

TEST_F(CameraTouchTest, TouchRotationSlowsDownAsTheViewZoomsIn)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    Step(1);
    nav->CameraNavigation_Rotate({-100.0f, 0.0f}, 1);
    // sx = 1 / sqrt((2 / 3.525) / (2 / 15)): the default zoom is 4.26 times the widest view.
    const float sx = 1.0f / std::sqrt((2.0f / 3.525f) / (2.0f / 15.0f));
    // 0.567 / 0.133 is 4.26 and its root 2.06, so 100 pixels turn the axis by about 0.485 of kOne.
    EXPECT_NEAR(nav->CameraNavigation_GetAxis(0).position, int32_t(sx * float(kOne)), 1);
    // A flat camera turns by the full amount.
    m_Camera->Camera_SetFlags(m_Camera->Camera_GetFlags() | SGS_Camera::CF_FRAME_MODE);
    // In frame mode the turn goes to the frame angle and the zoom no longer counts: 100 pixels
    // give 1.0.
    nav->CameraNavigation_Rotate({-100.0f, 0.0f}, 1);
    EXPECT_NEAR(nav->CameraNavigation_GetFrameAngle(), 1.0f, 1e-6f);
}

TEST_F(CameraTouchTest, SniperZoomStepsTowardsAPoint)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    // References to the live channels, so each check below reads what the latest call requested.
    const ADY_Channel& scale = m_Camera->Camera_GetSniperScaleChannel(0);
    const ADY_Channel& centre = m_Camera->Camera_GetOffsetChannel(0);
    // The result is 1 when the level reached is the one asked for. Below it is 0 when a repeated
    // level 1 falls back to 0, when 5 is capped at 2, and when -1 becomes 0.
    EXPECT_EQ(nav->CameraNavigation_SniperZoom(1, {100.0f, 40.0f}), 1);
    EXPECT_EQ(nav->CameraNavigation_GetSniperLevel(), 1);
    EXPECT_EQ(nav->CameraNavigation_GetGestureMode(), 2);
    EXPECT_FLOAT_EQ(scale.Channel_GetRequestedTarget(), 2.0f);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetSniperScaleChannel(1).Channel_GetRequestedTarget(), 2.0f);
    EXPECT_FLOAT_EQ(scale.Channel_GetRequestedDuration(), 0.25f);
    // The centre moves by (point - centre) x (1 - factor).
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetSniperCentre().x, -100.0f);
    EXPECT_FLOAT_EQ(centre.Channel_GetRequestedTarget(), -100.0f);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetOffsetChannel(1).Channel_GetRequestedTarget(), -40.0f);
    // The top level again goes back to 0.
    EXPECT_EQ(nav->CameraNavigation_SniperZoom(1, {100.0f, 40.0f}), 0);
    EXPECT_EQ(nav->CameraNavigation_GetSniperLevel(), 0);
    EXPECT_FLOAT_EQ(scale.Channel_GetRequestedTarget(), 1.0f);
    EXPECT_FLOAT_EQ(centre.Channel_GetRequestedTarget(), 0.0f);
    // The way back is 1.5 times as fast as the way in: 0.25 / 1.5 = 0.167 seconds.
    EXPECT_FLOAT_EQ(scale.Channel_GetRequestedDuration(), 0.25f / 1.5f);
    // A negative level is 0; the web application's cancel too.
    nav->CameraNavigation_SetSniper(2, 3.0f, 0.5f);
    EXPECT_EQ(nav->CameraNavigation_SniperZoom(5, {10.0f, 10.0f}), 0); // capped at 2
    EXPECT_EQ(nav->CameraNavigation_GetSniperLevel(), 2);
    // Two levels of factor 3 give 3 x 3 = 9. The centre uses the factor of one level: (10 - 0) x
    // (1 - 3) = -20.
    EXPECT_FLOAT_EQ(scale.Channel_GetRequestedTarget(), 9.0f);
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetSniperCentre().x, -20.0f);
    EXPECT_EQ(nav->CameraNavigation_SniperZoom(-1, {10.0f, 10.0f}), 0);
    EXPECT_EQ(nav->CameraNavigation_GetSniperLevel(), 0);
    // Leaving level 2 takes the time of two levels, shortened by the same 1.5: 2 x 0.5 / 1.5 =
    // 0.667 seconds.
    EXPECT_FLOAT_EQ(scale.Channel_GetRequestedDuration(), 2.0f * 0.5f / 1.5f);
    EXPECT_EQ(nav->CameraNavigation_SniperZoom(1, {10.0f, 10.0f}), 1);
    // The cancel event must reset the level, the centre and the requested scale together.
    m_SniperCancel.Event_Fire();
    EXPECT_EQ(nav->CameraNavigation_GetSniperLevel(), 0);
    EXPECT_FLOAT_EQ(nav->CameraNavigation_GetSniperCentre().x, 0.0f);
    EXPECT_FLOAT_EQ(scale.Channel_GetRequestedTarget(), 1.0f);
}

TEST_F(CameraTouchTest, FitModeMovesTheSceneAndFollowAimsAtTheVisual)
{
    SGS_CameraNavigation* nav = Started(1, 0);
    ASSERT_NE(nav, nullptr);
    // A position unlike the fit's own, so that the restore can be told apart. Fit mode replaces
    // only x (0.25 becomes 0.5) and leaves y at 0.4.
    m_Scene->Scene_SetScreenPosition({0.25f, 0.4f}, 1);
    nav->CameraNavigation_SetFitVisuals(0.5f, 0.1f, 0);
    EXPECT_NE(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_FIT, 0u);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().y, 0.4f);
    // No visual: the box is empty and the view scale stays.
    Step(2);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetViewScaleChannel(0).Channel_GetRequestedTarget(), 1.0f);
    // The wheel is ignored in fit mode, Page Down still zooms.
    Send({Wheel(-120)});
    EXPECT_FLOAT_EQ(Value(2), 3.525f);
    Send({Key(0x22)});
    // One key press takes 3.525 down by 1.6875, an eighth of the range from 1.5 to 15.
    EXPECT_NEAR(Value(2), 1.8375f, 1e-5f);
    // A first argument of 0 switches fit mode off and gives the scene back the x it had before.
    nav->CameraNavigation_SetFitVisuals(0.0f, 0.0f, 0);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetViewScaleChannel(0).Channel_GetRequestedTarget(), 1.0f);
    EXPECT_EQ(m_Camera->Camera_GetViewScaleChannel(1).Channel_GetRequestedDuration(), 0.0f);

    // Follow: the camera looks at the visual's position with threshold 2 and blend 1.
    auto* visual = m_Scene->CreateMember<SGS_Visual>(u"followed", nullptr, 0);
    ASSERT_NE(visual, nullptr);
    visual->Body_SetPosition({3.0f, 4.0f, 0.5f}, 0);
    nav->CameraNavigation_SetFollowedVisual(visual);
    Step(1);
    const ADY_Channel& lookX = BodyChannel(ADY_Body::CH_LOOK_AT);
    EXPECT_FLOAT_EQ(lookX.Channel_GetRequestedTarget(), 3.0f);
    EXPECT_FLOAT_EQ(BodyChannel(ADY_Body::CH_LOOK_AT + 1).Channel_GetRequestedTarget(), 4.0f);
    EXPECT_FLOAT_EQ(lookX.Channel_GetRequestedDuration(), 1.0f);
    // The aim is renewed as beats pass: moving the visual from 3 to 4 reaches the look-at target
    // with the next Step.
    visual->Body_SetPosition({4.0f, 4.0f, 0.5f}, 0);
    Step(1);
    EXPECT_FLOAT_EQ(lookX.Channel_GetRequestedTarget(), 4.0f);

    // Marking the navigation for deletion switches fit mode off.
    nav->CameraNavigation_SetFollowedVisual(nullptr);
    nav->CameraNavigation_SetFitVisuals(0.5f, 0.0f, 0);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().x, 0.5f);
    m_Events.Stop();
    // DeleteLater only marks the node, so the navigation can still be read in the checks below.
    DeleteLater(nav);
    EXPECT_EQ(nav->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_FIT, 0u);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().x, 0.25f);
}
