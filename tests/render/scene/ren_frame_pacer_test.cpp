// When the frame pacer lets a beat draw: the rates of each kind of change and window state over a
// second of beats, marks kept for a later beat, the signature, and the pacer switched off.
#include "render/scene/ren_frame_pacer.h"

#include <gtest/gtest.h>

namespace
{
enum Mark
{
    NONE,
    CHANGE,
    POSE,
};
enum State
{
    FOCUSED,
    UNFOCUSED,
    MINIMIZED,
    COVERED,
};

// The frames drawn over one second of beats at the timer's rate, with the mark made before each beat.
int FramesInASecond(int timerRate, Mark mark, State state)
{
    REN_FramePacer pacer;
    pacer.Pacer_SetEnabled(1);
    pacer.Pacer_SetFocused(state != UNFOCUSED);
    pacer.Pacer_SetMinimized(state == MINIMIZED);
    pacer.Pacer_SetCovered(state == COVERED);
    // The second before settles the first frame.
    int frames = 0;
    for (int beat = 0; beat < 2 * timerRate; ++beat)
    {
        if (mark == CHANGE) pacer.Pacer_MarkChanged();
        if (mark == POSE) pacer.Pacer_MarkPoseAdvanced();
        const int drawn = pacer.Pacer_TakeFrame(100.0f + float(beat) / float(timerRate));
        if (beat >= timerRate) frames += drawn;
    }
    return frames;
}
} // namespace

TEST(FramePacer, EachKindOfChangeIsDrawnAtItsRateInEachWindowState)
{
    const struct
    {
        int timerRate;
        Mark mark;
        State state;
        int frames;
    } cases[] = {
        {60, NONE, FOCUSED, 0},      {60, CHANGE, FOCUSED, 60},  {60, POSE, FOCUSED, 15},
        {30, CHANGE, FOCUSED, 30},   {30, POSE, FOCUSED, 15},    {60, CHANGE, UNFOCUSED, 10},
        {60, POSE, UNFOCUSED, 10},   {30, CHANGE, UNFOCUSED, 10}, {60, NONE, UNFOCUSED, 0},
        {60, CHANGE, MINIMIZED, 0},  {60, POSE, MINIMIZED, 0},  {60, CHANGE, COVERED, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "timer " << c.timerRate << "/s, mark " << c.mark << ", state " << c.state);
        EXPECT_EQ(FramesInASecond(c.timerRate, c.mark, c.state), c.frames);
    }
}

TEST(FramePacer, AMarkWaitsForABeatThatMayDrawAndRestoringShowsTheWindowAgain)
{
    REN_FramePacer pacer;
    pacer.Pacer_SetEnabled(1);
    ASSERT_EQ(pacer.Pacer_TakeFrame(1.0f), 1) << "a new pacer draws its first frame";
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.01f), 0);

    // A pose advanced just after a frame is drawn once its interval has passed, not lost.
    pacer.Pacer_MarkPoseAdvanced();
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.02f), 0);
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.0f + 1.0f / 15.0f), 1);
    EXPECT_EQ(pacer.Pacer_GetPending(), 0u);

    // Changes while minimized wait; the restore draws at once.
    pacer.Pacer_SetMinimized(1);
    pacer.Pacer_MarkChanged();
    EXPECT_EQ(pacer.Pacer_TakeFrame(2.0f), 0);
    pacer.Pacer_SetMinimized(0);
    EXPECT_EQ(pacer.Pacer_TakeFrame(2.02f), 1);
    // Uncovering and gaining the focus mark a change of their own.
    pacer.Pacer_SetCovered(1);
    pacer.Pacer_SetCovered(0);
    EXPECT_EQ(pacer.Pacer_TakeFrame(2.04f), 1);
    pacer.Pacer_SetFocused(0);
    pacer.Pacer_SetFocused(1);
    EXPECT_EQ(pacer.Pacer_TakeFrame(2.06f), 1);
    EXPECT_EQ(pacer.Pacer_TakeFrame(2.08f), 0);
    // A clock that went back draws at once.
    pacer.Pacer_MarkPoseAdvanced();
    EXPECT_EQ(pacer.Pacer_TakeFrame(0.5f), 1);
}

TEST(FramePacer, OnlyADifferentSignatureMarksAChange)
{
    REN_FramePacer pacer;
    pacer.Pacer_SetEnabled(1);
    EXPECT_EQ(pacer.Pacer_TakeSignature(7), 1);
    ASSERT_EQ(pacer.Pacer_TakeFrame(1.0f), 1);
    EXPECT_EQ(pacer.Pacer_TakeSignature(7), 0);
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.1f), 0);
    EXPECT_EQ(pacer.Pacer_TakeSignature(8), 1);
    EXPECT_EQ(pacer.Pacer_TakeFrame(1.2f), 1);

    // The signature tells values apart by every byte, in order.
    REN_Signature a, b, c;
    a.Signature_Add(1.0f);
    a.Signature_Add(2.0f);
    b.Signature_Add(2.0f);
    b.Signature_Add(1.0f);
    c.Signature_Add(1.0f);
    c.Signature_Add(2.0f);
    EXPECT_NE(a.Signature_Get(), b.Signature_Get());
    EXPECT_EQ(a.Signature_Get(), c.Signature_Get());
}

TEST(FramePacer, SwitchedOffEveryBeatDraws)
{
    REN_FramePacer pacer;
    pacer.Pacer_SetMinimized(1);
    for (int beat = 0; beat < 5; ++beat) EXPECT_EQ(pacer.Pacer_TakeFrame(float(beat) / 60.0f), 1);
    EXPECT_EQ(pacer.Pacer_GetFramesTaken(), 5u);
}
