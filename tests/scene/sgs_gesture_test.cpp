// The gesture follower's state run, fling and limits, the angle difference and the design-screen
// scaling.
#include "render/material/dob_screen.h"
#include "scene/sgs_gesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Records the gesture's state changes as "old>new".
class GestureStates : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(GestureStates, "GestureStates", RTTI_Node)

public:
    // The connection names the gesture as sender and this object as receiver, and m_Handler holds
    // it. State changes made before this constructor runs are not recorded, so tests create the
    // recorder before they push the first command.
    explicit GestureStates(SGS_Gesture& gesture)
    {
        EVS_Connect(gesture.GestureStateChanged, &gesture, this, m_Handler, &GestureStates::OnChanged);
    }
    // The handler is disconnected while both ends still exist. In the tests the recorder is
    // declared after the gesture, so C++ destroys it first and the gesture never reports to a dead
    // receiver.
    ~GestureStates() override { m_Handler.Handler_DisconnectAll(); }
    void OnChanged(const EVS_RecordT<SGS_Gesture::GESTURE_STATE, SGS_Gesture::GESTURE_STATE, float>& record)
    {
        // The states are written as their enum numbers: 0 wait for begin, 1 began, 2 changed, 3
        // ended and 4 none. Renumbering GESTURE_STATE would therefore break the expected texts
        // below. The float that comes third in the record is not logged.
        m_Changes.push_back(std::to_string(record.Arg<0>()) + ">" + std::to_string(record.Arg<1>()));
    }
    EVS_HandlerTemplate<GestureStates> m_Handler;
    std::vector<std::string> m_Changes;
};

using GestureChanges = std::vector<std::string>;
} // namespace

TEST(GestureTest, RunsThroughItsStatesAndCoastsToRest)
{
    SGS_Gesture gesture;
    // Scale 1, half a share of gain and half a share of friction keep the expected values easy to
    // follow, and the limits of -1000 and 1000 are too wide to take part.
    gesture.Gesture_SetParameters(0, 1.0f, 0.5f, 0.5f, 0.3f, -1000.0f, 1000.0f);
    GestureStates states(gesture);
    float t = 0.0f;
    gesture.Gesture_PushCommand(SGS_Gesture::GS_WAIT_FOR_BEGIN, t, 0.0f, 0.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_BEGAN, t, 10.0f, 10.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_NONE, t, 0.0f, 0.0f); // never queued
    EXPECT_EQ(gesture.Gesture_GetCommandCount(), 2);
    // The 1 makes this single update work through both waiting commands, which is why two state
    // changes appear after one call. The other updates in this test pass 0 and find one fresh
    // command each.
    gesture.Gesture_Update(t += 0.1f, 1);
    EXPECT_EQ(states.m_Changes, (GestureChanges{"4>0", "0>1"}));
    EXPECT_EQ(gesture.Gesture_IsActive(), 1);

    // Held: the value follows the target by the gain share each step; repeated changes report nothing.
    gesture.Gesture_PushCommand(SGS_Gesture::GS_CHANGED, t, 10.0f, 30.0f);
    gesture.Gesture_Update(t += 0.1f, 0);
    // The pushed positions are where the drag began and where it is now, so the target is the
    // start value 0 plus 30 - 10 = 20. The begin position 10 itself causes no jump.
    EXPECT_FLOAT_EQ(gesture.Gesture_GetTarget(), 20.0f);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 10.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_CHANGED, t, 10.0f, 30.0f);
    // The gap still open is 20 - 10 = 10, and half of it takes the value from 10 to 15. The state
    // list keeps a single "4>2", whose old state is none although began was the last state
    // reported.
    gesture.Gesture_Update(t += 0.1f, 0);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 15.0f);
    EXPECT_EQ(states.m_Changes, (GestureChanges{"4>0", "0>1", "4>2"}));

    // Released: it coasts on, losing half its velocity a step, and comes to rest as none.
    gesture.Gesture_PushCommand(SGS_Gesture::GS_ENDED, t, 10.0f, 30.0f);
    gesture.Gesture_Update(t += 0.1f, 0);
    EXPECT_EQ(states.m_Changes.back(), "2>3");
    float previous = gesture.Gesture_GetValue();
    int steps = 0;
    // The limit of 100 steps keeps a fling that never rests from hanging the run. In that case the
    // expected "3>4" below is missing and the test still fails.
    while (gesture.Gesture_GetState() != SGS_Gesture::GS_NONE && steps < 100)
    {
        gesture.Gesture_Update(t += 0.1f, 0);
        // The pointer moved upwards, so coasting may slow down but must not turn back.
        EXPECT_GE(gesture.Gesture_GetValue(), previous);
        previous = gesture.Gesture_GetValue();
        ++steps;
    }
    EXPECT_GT(previous, 20.0f); // it went past the last target
    EXPECT_EQ(states.m_Changes, (GestureChanges{"4>0", "0>1", "4>2", "2>3", "3>4"}));
    EXPECT_EQ(gesture.Gesture_IsActive(), 0);
}

TEST(GestureTest, DropsCommandsOutOfOrder)
{
    SGS_Gesture gesture;
    GestureStates states(gesture);
    // A begin and a change without a wait for begin are dropped without a report.
    gesture.Gesture_PushCommand(SGS_Gesture::GS_BEGAN, 0.0f, 1.0f, 1.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_CHANGED, 0.0f, 1.0f, 5.0f);
    // Each call takes one command off the queue and answers 0 because it was refused. Refused
    // commands must not stay behind, or they would block the ones that follow them; the count of 0
    // below proves that both are gone.
    EXPECT_EQ(gesture.Gesture_ProcessCommand(0.1f), 0);
    EXPECT_EQ(gesture.Gesture_ProcessCommand(0.1f), 0);
    EXPECT_EQ(gesture.Gesture_GetCommandCount(), 0);
    EXPECT_EQ(gesture.Gesture_GetState(), SGS_Gesture::GS_NONE);
    EXPECT_TRUE(states.m_Changes.empty());
    // Had the drag from 1 to 5 been accepted, it would have moved the target.
    EXPECT_FLOAT_EQ(gesture.Gesture_GetTarget(), 0.0f);
}

TEST(GestureTest, DefaultFrictionEndsTheFlingAtOnce)
{
    // No parameters are set here, so this test fixes what a fresh gesture does: a drag from 0 to 4
    // gives the value 4, and nothing of that motion outlives the release.
    SGS_Gesture gesture;
    GestureStates states(gesture);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_WAIT_FOR_BEGIN, 0.0f, 0.0f, 0.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_BEGAN, 0.0f, 0.0f, 0.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_CHANGED, 0.0f, 0.0f, 4.0f);
    gesture.Gesture_Update(1.0f, 1);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 4.0f); // gain 1 reaches the target in one step
    gesture.Gesture_PushCommand(SGS_Gesture::GS_ENDED, 1.0f, 0.0f, 4.0f);
    gesture.Gesture_Update(2.0f, 0);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 4.0f);
    // The update that handles the release still leaves the state at ended. The change to none
    // comes with the following update, so code that waits for none has to keep updating after the
    // release.
    EXPECT_EQ(gesture.Gesture_GetState(), SGS_Gesture::GS_ENDED);
    gesture.Gesture_Update(3.0f, 0);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 4.0f);
    EXPECT_EQ(states.m_Changes.back(), "3>4");
}

TEST(GestureTest, AngleModeDragsAcrossTheSeam)
{
    SGS_Gesture gesture;
    // The limits lie far beyond any angle, so the clamp cannot hide a wrong difference.
    gesture.Gesture_SetParameters(SGS_Gesture::FLAG_ANGLE, 1.0f, 1.0f, 1.0f, 0.3f, -1.7014117e38f, 1.7014117e38f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_WAIT_FOR_BEGIN, 0.0f, 0.0f, 0.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_BEGAN, 0.0f, 3.0f, 3.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_CHANGED, 0.0f, 3.0f, -3.0f);
    gesture.Gesture_Update(1.0f, 1);
    // The plain difference is -3 - 3 = -6, nearly a full turn backwards. Adding 2 pi gives
    // 0.2831853, the short way across the seam. Subtracting the start value leaves just the
    // distance dragged.
    EXPECT_NEAR(gesture.Gesture_GetTarget() - gesture.Gesture_GetStartValue(), 0.2831853f, 1e-5f);
}

TEST(GestureTest, ClampedValueStopsAndOneTimeMovesOnce)
{
    SGS_Gesture gesture;
    // Gain and friction differ here: the value moves by half the gap, so 0.5 is the gain. With the
    // absolute start flag the begin position is scaled into the start value, 2 x 2 = 4, so the
    // value jumps to the pointer.
    gesture.Gesture_SetParameters(SGS_Gesture::FLAG_ABSOLUTE_START, 2.0f, 0.1f, 0.5f, 0.3f, 0.0f, 10.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_WAIT_FOR_BEGIN, 0.0f, 0.0f, 0.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_BEGAN, 0.0f, 2.0f, 2.0f); // absolute start 4
    gesture.Gesture_Update(0.5f, 1);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetStartValue(), 4.0f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_CHANGED, 0.5f, 2.0f, 100.0f); // target clamped to 10
    gesture.Gesture_Update(1.0f, 0);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetTarget(), 10.0f);
    // Without limits the target would be 4 + 2 x (100 - 2) = 200. It is clamped to 10 before the
    // value follows, so the step is half of 10 - 4 and not half of 196.
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 7.0f);

    // A second update at the same time without a command moves nothing.
    gesture.Gesture_Update(1.0f, 0);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 7.0f);

    // Released near the top: the fling hits the maximum, stops there and rests.
    gesture.Gesture_PushCommand(SGS_Gesture::GS_CHANGED, 1.0f, 2.0f, 100.0f);
    gesture.Gesture_Update(1.25f, 0);
    // Half of the remaining 3 is added to 7.
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 8.5f);
    gesture.Gesture_PushCommand(SGS_Gesture::GS_ENDED, 1.25f, 2.0f, 100.0f);
    gesture.Gesture_Update(1.5f, 0);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 10.0f);
    // Reaching the limit also clears the velocity. If it were kept, the gesture would go on
    // pushing against the maximum instead of coming to rest in the next update.
    EXPECT_FLOAT_EQ(gesture.Gesture_GetVelocity(), 0.0f);
    gesture.Gesture_Update(2.0f, 0);
    EXPECT_EQ(gesture.Gesture_GetState(), SGS_Gesture::GS_NONE);
    EXPECT_FLOAT_EQ(gesture.Gesture_GetValue(), 10.0f);
}

// The difference runs from a to b, so swapping the two turns the sign, and the result lies in the
// half-open range from -pi up to but not including pi. Inputs outside that range are allowed: from
// -0.5 to 6.0 is 6.5, less a full turn about 0.217.
TEST(GestureTest, AngleDifference)
{
    const float pi = 3.14159265f;
    const struct
    {
        float a, b, difference;
    } cases[] = {
        {0.5f, 1.5f, 1.0f},           // same sign, near
        {1.5f, 0.5f, -1.0f},
        {0.1f, 3.5f, 3.4f - 2 * pi},  // same sign, more than pi apart
        {3.0f, -3.0f, 0.2831853f},    // across the seam
        {-3.0f, 3.0f, -0.2831853f},
        {-1.0f, 1.0f, 2.0f},          // opposite signs, near
        {0.0f, pi, -pi},              // pi itself turns to -pi
        {7.0f, 7.5f, 0.5f},
        {-0.5f, 6.0f, 6.0f - 2 * pi + 0.5f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.a) + " " + std::to_string(k.b));
        const float d = MAT_AngleDifference(k.a, k.b);
        EXPECT_NEAR(d, k.difference, 1e-5f);
        // The range is checked without the tolerance used above, so a result a hair below -pi
        // fails even though it is near enough to the expected value.
        EXPECT_GE(d, -pi);
        EXPECT_LT(d, pi);
    }
}

// Each axis is scaled on its own by design size over screen size, with 1334 x 750 for landscape
// and 750 x 1334 for portrait. On the 800 x 800 screen, x becomes 400 x 1334 / 800 = 667 and y
// becomes 200 x 750 / 800 = 187.5, so proportions are not kept.
TEST(GestureTest, ScalesToTheDesignScreen)
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    const struct
    {
        int width, height;
        MAT_Vector2 in, out;
    } cases[] = {
        {1334, 750, {100.0f, 50.0f}, {100.0f, 50.0f}},
        {2668, 1500, {1334.0f, 750.0f}, {667.0f, 375.0f}},
        {800, 800, {400.0f, 200.0f}, {667.0f, 187.5f}},   // square counts as landscape
        {750, 1334, {375.0f, 667.0f}, {375.0f, 667.0f}},  // portrait
        {500, 1000, {250.0f, 100.0f}, {375.0f, 133.4f}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
        // The screen is a single shared instance, so the canvas of the previous row has to go
        // before the next one sets the size. The call after the loop does the same for the tests
        // that follow.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(3, 1, {0, 0, k.width, k.height}, {0, 0, k.width, k.height}, 32, 0.0f, 1.0f);
        // A canvas that was not taken over would make the scaling use some other size, so the test
        // stops here and does not report misleading coordinates.
        ASSERT_EQ(screen->Screen_GetSize().x, k.width);
        const MAT_Vector2 scaled = SGS_ScaleToDesignScreen(k.in);
        EXPECT_NEAR(scaled.x, k.out.x, 1e-3f);
        EXPECT_NEAR(scaled.y, k.out.y, 1e-3f);
    }
    screen->Screen_RemoveAllCanvases();
}
