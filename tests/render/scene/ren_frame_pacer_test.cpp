// When the frame pacer lets a beat draw: the rates of each kind of change and window state over a
// second of beats, marks kept for a later beat, the signature, and the pacer switched off.
#include "render/scene/ren_frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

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

namespace
{
REN_RenderArea Area(float x0, float y0, float x1, float y1)
{
    REN_RenderArea area;
    area.m_Rect[0] = x0, area.m_Rect[1] = y0, area.m_Rect[2] = x1, area.m_Rect[3] = y1;
    return area;
}

int kPoseA = 0, kPoseB = 0; // two skeletons, told apart by their addresses
} // namespace

// Which frames may redraw only the poses' screen areas, and which rectangle they redraw: the union
// of each pose's area now and when last drawn, grown by an eighth of the larger side and 4 pixels,
// inside the screen (1000 x 800).
TEST(FramePacer, AFrameOfKnownPosesRedrawsOnlyTheirAreasNowAndWhenLastDrawn)
{
    const REN_RenderArea a = Area(100, 100, 200, 300), b = Area(600, 100, 700, 300);
    const struct
    {
        const char* what;
        bool change;        // a change besides the poses in the second frame
        bool poseB;         // pose B advanced too (A always does)
        bool unknown;       // a pose advanced that was not told
        bool firstHadB;     // the first frame drew pose B
        REN_RenderArea now; // pose A's area in the second frame (B's stays b)
        int32_t usable;
        int32_t partial;
        REN_RenderArea drawn; // the second frame's rectangle when partial
    } cases[] = {
        // A side of 200 grows by 29 on every side.
        {"the same pose area", false, false, false, true, a, 1, 1, Area(71, 71, 229, 329)},
        {"an area that moved", false, false, false, true, Area(150, 100, 250, 300), 1, 1,
         Area(71, 71, 279, 329)},
        {"two poses", false, true, false, true, a, 1, 1, Area(71, 71, 729, 329)},
        {"clipped by the screen's edges", false, false, false, true, Area(-50, 700, 100, 900), 1, 1,
         Area(0, 71, 229, 800)},
        {"nothing of it in view now", false, false, false, true, REN_RenderArea{}, 1, 1,
         Area(71, 71, 229, 329)},
        {"a change besides", true, false, false, true, a, 1, 0, {}},
        {"a pose that was not told", false, false, true, true, a, 1, 0, {}},
        {"a pose not drawn at a known area", false, true, false, false, a, 1, 0, {}},
        {"the renderer cannot keep the frame", false, false, false, true, a, 0, 0, {}},
        {"most of the screen", false, false, false, true, Area(0, 0, 900, 700), 1, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        REN_FramePacer pacer;
        pacer.Pacer_SetEnabled(1);
        REN_RenderArea out;
        // The first frame is whole (a new pacer has a change pending) and tells where the poses are.
        pacer.Pacer_MarkPoseAdvanced(&kPoseA);
        if (c.firstHadB) pacer.Pacer_MarkPoseAdvanced(&kPoseB);
        ASSERT_EQ(pacer.Pacer_TakeFrame(1.0f), 1);
        std::vector<REN_RenderArea> first{a};
        if (c.firstHadB) first.push_back(b);
        EXPECT_EQ(pacer.Pacer_TakeDrawArea(first, {1000, 800}, 1, out), 0);

        pacer.Pacer_MarkPoseAdvanced(&kPoseA);
        if (c.poseB) pacer.Pacer_MarkPoseAdvanced(&kPoseB);
        if (c.unknown) pacer.Pacer_MarkPoseAdvanced(nullptr);
        if (c.change) pacer.Pacer_MarkChanged();
        ASSERT_EQ(pacer.Pacer_TakeFrame(2.0f), 1);
        std::vector<REN_RenderArea> second{c.now};
        if (c.poseB) second.push_back(b);
        second.resize(pacer.Pacer_GetTakenPoses().size());
        ASSERT_EQ(pacer.Pacer_TakeDrawArea(second, {1000, 800}, c.usable, out), c.partial);
        if (!c.partial) continue;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out.m_Rect[i], c.drawn.m_Rect[i]) << "side " << i;
    }
}

TEST(FramePacer, AWholeFrameForgetsTheAreasOfPosesItDidNotGet)
{
    REN_FramePacer pacer;
    pacer.Pacer_SetEnabled(1);
    REN_RenderArea out;
    const REN_RenderArea a = Area(100, 100, 200, 300), b = Area(600, 100, 700, 300);
    pacer.Pacer_MarkPoseAdvanced(&kPoseA);
    pacer.Pacer_MarkPoseAdvanced(&kPoseB);
    ASSERT_EQ(pacer.Pacer_TakeFrame(1.0f), 1);
    const REN_RenderArea both[] = {a, b};
    EXPECT_EQ(pacer.Pacer_TakeDrawArea(both, {1000, 800}, 1, out), 0);
    // A whole frame in which only A advanced: B may have been drawn anywhere in it.
    pacer.Pacer_MarkChanged();
    pacer.Pacer_MarkPoseAdvanced(&kPoseA);
    ASSERT_EQ(pacer.Pacer_TakeFrame(2.0f), 1);
    EXPECT_EQ(pacer.Pacer_TakeDrawArea(std::span(both, 1), {1000, 800}, 1, out), 0);
    pacer.Pacer_MarkPoseAdvanced(&kPoseB);
    ASSERT_EQ(pacer.Pacer_TakeFrame(3.0f), 1);
    EXPECT_EQ(pacer.Pacer_TakeDrawArea(std::span(both + 1, 1), {1000, 800}, 1, out), 0);
    // A's area is still known: a frame of A alone is partial.
    pacer.Pacer_MarkPoseAdvanced(&kPoseA);
    ASSERT_EQ(pacer.Pacer_TakeFrame(4.0f), 1);
    EXPECT_EQ(pacer.Pacer_TakeDrawArea(std::span(both, 1), {1000, 800}, 1, out), 1);
}
