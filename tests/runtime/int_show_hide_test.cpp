/*
 * Drives INT_ShowHide with explicit times and checks the values it returns, its states and the
 * events it fires. A request plays out over the ShowHide_Update calls that follow it, whose time
 * argument is the clock. ShowHide_Evaluate gives value and speed at a chosen time, which lets a
 * test compare the curve before and after an interruption. Recorder turns events into text for
 * comparison.
 */
#include "runtime/int_show_hide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using State = INT_ShowHide::SHOWHIDE_STATE;

// Receives every event of one show/hide object and writes them down in order.
class Recorder : public RTTI_Node
{
public:
    explicit Recorder(INT_ShowHide& sender)
    {
        // All five handlers append to one list, so order is kept across different events. The
        // tests declare the sender first, so the recorder is destroyed before it.
        EVS_Connect(sender.StateChanged, &sender, this, OnStateChanged, &Recorder::StateChanged);
        EVS_Connect(sender.Showing, &sender, this, OnShowing, &Recorder::Named<0>);
        EVS_Connect(sender.Shown, &sender, this, OnShown, &Recorder::Named<1>);
        EVS_Connect(sender.Hiding, &sender, this, OnHiding, &Recorder::Named<2>);
        EVS_Connect(sender.Hidden, &sender, this, OnHidden, &Recorder::Named<3>);
    }

    void StateChanged(const EVS_RecordT<State, State, float>& r)
    {
        events.push_back("changed " + std::to_string(r.Arg<0>()) + "->" + std::to_string(r.Arg<1>()) + " " +
                         std::to_string(r.Arg<2>()));
    }
    template <int S> void Named(const EVS_RecordT<>&)
    {
        static const char* const names[] = {"Showing", "Shown", "Hiding", "Hidden"};
        events.push_back(names[S]);
    }

    std::vector<std::string> events;
    EVS_HandlerTemplate<Recorder> OnStateChanged, OnShowing, OnShown, OnHiding, OnHidden;
};
} // namespace

TEST(IntShowHide, FreshObjectFiresNothing)
{
    INT_ShowHide shown(true);
    Recorder r(shown);
    shown.ShowHide_SetScale(2.0f);
    for (float t : {0.0f, 1.0f, 5.0f}) EXPECT_EQ(shown.ShowHide_Update(t), 2.0f);
    EXPECT_TRUE(r.events.empty());
    INT_ShowHide hidden(false);
    EXPECT_EQ(hidden.ShowHide_Update(1.0f), 0.0f);
    // Without a request a hidden object rests in HIDING, not HIDDEN, so HIDDEN is not the sole
    // sign of a value of 0.
    EXPECT_EQ(hidden.ShowHide_GetState(), INT_ShowHide::HIDING);
    EXPECT_EQ(std::u16string(shown.GetClass()->Class_GetName().StringMemory_GetText()), u"INT_ShowHide");
    EXPECT_TRUE(shown.Node_IsKindOf(RTTI_Node::GetStaticClass()));
}

TEST(IntShowHide, ImmediateHideFiresInOrder)
{
    INT_ShowHide sh(true);
    Recorder r(sh);
    ASSERT_TRUE(sh.ShowHide_RequestHide(0, 0));
    // With no duration and no delay, a single update passes through both HIDING (2) and HIDDEN
    // (3). Each state change is announced before its named event.
    EXPECT_EQ(sh.ShowHide_Update(10), 0.0f);
    const std::vector<std::string> expected = {"changed 0->2 0.000000", "Hiding", "changed 2->3 0.000000",
                                               "Hidden"};
    EXPECT_EQ(r.events, expected);
    EXPECT_EQ(sh.ShowHide_GetState(), INT_ShowHide::HIDDEN);
    sh.ShowHide_Update(11);
    EXPECT_EQ(r.events.size(), 4u);
    EXPECT_EQ(sh.ShowHide_GetActive().phase, 3);
}

TEST(IntShowHide, RepeatedRequests)
{
    INT_ShowHide sh(true);
    EXPECT_TRUE(sh.ShowHide_RequestHide(1, 0));
    EXPECT_FALSE(sh.ShowHide_RequestHide(1, 0));
    for (float t = 0; t < 3; t += 0.5f) sh.ShowHide_Update(t);
    EXPECT_FALSE(sh.ShowHide_RequestHide(1, 0)); // finished, still the same request
    EXPECT_TRUE(sh.ShowHide_RequestHide(2, 0));  // another duration counts
    EXPECT_TRUE(sh.ShowHide_RequestShow(2, 0));
    EXPECT_TRUE(sh.ShowHide_RequestHide(2, 0));
}

TEST(IntShowHide, DelayedHide)
{
    INT_ShowHide sh(true);
    ASSERT_TRUE(sh.ShowHide_RequestHide(1, 2));
    // The 2-second delay counts from the first update, at 10, not from time 0: the value is still
    // full at 11.99, is falling at 12 and has reached 0 by 13.5, after the 1-second hide.
    for (float t : {10.0f, 10.5f, 11.0f, 11.99f}) EXPECT_EQ(sh.ShowHide_Update(t), 1.0f) << t;
    EXPECT_LT(sh.ShowHide_Update(12.0f), 1.0f);
    EXPECT_EQ(sh.ShowHide_GetState(), INT_ShowHide::HIDING);
    EXPECT_EQ(sh.ShowHide_Update(13.5f), 0.0f);
    EXPECT_EQ(sh.ShowHide_GetState(), INT_ShowHide::HIDDEN);
}

TEST(IntShowHide, InterruptedHideContinuesSmoothly)
{
    INT_ShowHide sh(true);
    Recorder r(sh);
    sh.ShowHide_RequestHide(1, 0);
    float previous = 1.0f, value = 1.0f;
    for (int i = 0; i <= 50; ++i)
    {
        value = sh.ShowHide_Update(i * 0.01f);
        ASSERT_LE(value, previous);
        previous = value;
    }
    ASSERT_GT(value, 0.2f);
    ASSERT_LT(value, 0.8f);
    const INT_ShowHide::Evaluation before = sh.ShowHide_Evaluate(0.5f);
    ASSERT_LT(before.speed, 0.0f);

    ASSERT_TRUE(sh.ShowHide_RequestShow(2, 0));
    // Updating at the same time 0.5 starts the show without moving the clock, so both evaluations
    // describe one instant.
    sh.ShowHide_Update(0.5f);
    const INT_ShowHide::Evaluation after = sh.ShowHide_Evaluate(0.5f);
    EXPECT_NEAR(after.value, before.value, 1e-6f); // no jump in value
    EXPECT_NEAR(after.speed, before.speed, 1e-5f); // nor in speed
    // Arrives at 1 with zero speed after the show's duration.
    const INT_ShowHide::Evaluation end = sh.ShowHide_Evaluate(2.4999f);
    EXPECT_NEAR(end.value, 1.0f, 1e-4f);
    EXPECT_NEAR(end.speed, 0.0f, 1e-3f);
    // The show runs from 0.5 to 2.5 seconds; updates up to 2.6 pass its end, where the value must
    // be exactly 1.
    for (int i = 51; i <= 260; ++i)
    {
        value = sh.ShowHide_Update(i * 0.01f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(sh.ShowHide_GetState(), INT_ShowHide::SHOWN);
    EXPECT_EQ(r.events.back(), "Shown");
}

TEST(IntShowHide, ValueStaysInRange)
{
    // A fast show that interrupts a fast fall overshoots on the cubic; the value is clamped.
    INT_ShowHide sh(true);
    sh.ShowHide_RequestHide(0.1f, 0);
    sh.ShowHide_Update(0);
    sh.ShowHide_Update(0.05f);
    sh.ShowHide_RequestShow(0.01f, 0);
    // The show lasts from 0.05 to 0.06 seconds; 1 ms steps up to 0.079 sample its curve and the
    // time after it.
    for (int i = 0; i < 30; ++i)
    {
        const float v = sh.ShowHide_Update(0.05f + i * 0.001f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const INT_ShowHide::Evaluation e = sh.ShowHide_Evaluate(0.05f + i * 0.001f);
        ASSERT_GE(e.value, 0.0f);
        ASSERT_LE(e.value, 1.0f);
    }
}
