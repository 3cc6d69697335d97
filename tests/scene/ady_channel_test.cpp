// The animated channel: cubic glides, retargets that keep value and slope, jumps and angles.
#include "base/mat_vector.h"
#include "scene/ady_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
constexpr float kChannelTestPi = 3.14159265f;

TEST(AdyChannelTest, GlideAndRetargetKeepValueAndSlope)
{
    ADY_Channel channel;
    EXPECT_TRUE(channel.Channel_IsIdle());
    channel.Channel_SetTarget(1.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(channel.Channel_GetState(), ADY_Channel::STATE_RUNNING);
    EXPECT_TRUE(channel.Channel_IsMoving());
    EXPECT_FLOAT_EQ(channel.Channel_Update(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(channel.Channel_GetSlope(), 1.5f);

    // A new target at half time starts from where the curve is.
    channel.Channel_SetTarget(-2.0f, 0.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(channel.Channel_GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(channel.Channel_GetSlope(), 1.5f);
    EXPECT_FLOAT_EQ(channel.Channel_Update(1.5f), -2.0f);
    EXPECT_FLOAT_EQ(channel.Channel_GetSlope(), 0.0f);
    EXPECT_TRUE(channel.Channel_IsIdle());
}

TEST(AdyChannelTest, IgnoredRequests)
{
    ADY_Channel channel;
    channel.Channel_SetTarget(1.0f, 0.0f, 1.0f, 0.0f);
    // The same request again does not restart the glide; a negative duration does nothing.
    channel.Channel_SetTarget(1.0f, 0.0f, 1.0f, 0.5f);
    channel.Channel_SetTarget(7.0f, 0.0f, -1.0f, 0.5f);
    EXPECT_FLOAT_EQ(channel.Channel_Update(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(channel.Channel_GetRequestedTarget(), 1.0f);
}

TEST(AdyChannelTest, JumpsAndTinyDurations)
{
    // Duration 0 jumps at once and is idle only after the next update.
    ADY_Channel jump;
    jump.Channel_SetTarget(5.0f, 2.0f, 0.0f, 3.0f);
    EXPECT_EQ(jump.Channel_GetState(), ADY_Channel::STATE_JUMPED);
    EXPECT_FALSE(jump.Channel_IsIdle());
    EXPECT_FLOAT_EQ(jump.Channel_GetValue(), 5.0f);
    EXPECT_FLOAT_EQ(jump.Channel_GetSlope(), 2.0f);
    EXPECT_FLOAT_EQ(jump.Channel_Update(4.0f), 5.0f);
    EXPECT_TRUE(jump.Channel_IsIdle());

    // A duration within 2^-20 takes the target without a curve.
    ADY_Channel tiny;
    tiny.Channel_SetTarget(1.0f, 0.0f, MAT_kZero / 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(tiny.Channel_GetValue(), 1.0f);

    // An explicit segment waits for the next update and starts there.
    ADY_Channel segment;
    segment.Channel_SetSegment(2.0f, 0.0f, 4.0f, 0.0f, 2.0f, -1.0f);
    EXPECT_EQ(segment.Channel_GetState(), ADY_Channel::STATE_SEGMENT_PENDING);
    EXPECT_FLOAT_EQ(segment.Channel_Update(10.0f), 2.0f);
    EXPECT_FLOAT_EQ(segment.Channel_Update(11.0f), 3.0f);
    EXPECT_FLOAT_EQ(segment.Channel_Update(12.0f), 4.0f);
    EXPECT_TRUE(segment.Channel_IsIdle());

    // A duration whose cube overflows a float barely moves and stays finite.
    for (float huge : {5.5e20f, 3.0e38f})
    {
        ADY_Channel slow;
        slow.Channel_SetTarget(1.0f, 0.0f, huge, 0.0f);
        for (float t : {0.5f, 10.0f, 1000.0f})
        {
            const float v = slow.Channel_Update(t);
            EXPECT_TRUE(std::isfinite(v) && std::isfinite(slow.Channel_GetSlope())) << huge << " at " << t;
            EXPECT_NEAR(v, 0.0f, 1e-3f);
        }
    }
}

// A jump is a request like any other: its repeat is ignored (the channel stays idle after the
// update that followed it), while a new target, slope or duration, or a NaN, jumps or glides again.
TEST(AdyChannelTest, JumpsAreRequestsToo)
{
    const float nan = std::nanf("");
    const struct
    {
        const char* name;
        float target, slope, duration;
        bool jumps; // the second request jumps again
    } cases[] = {
        {"the same jump", 5.0f, 2.0f, 0.0f, false},
        {"the same jump with -0 as duration", 5.0f, 2.0f, -0.0f, false},
        {"another target", 6.0f, 2.0f, 0.0f, true},
        {"another slope", 5.0f, 1.0f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ADY_Channel channel;
        channel.Channel_SetTarget(5.0f, 2.0f, 0.0f, 3.0f);
        channel.Channel_Update(4.0f);
        ASSERT_TRUE(channel.Channel_IsIdle());
        channel.Channel_SetTarget(c.target, c.slope, c.duration, 4.0f);
        EXPECT_EQ(channel.Channel_GetState(), c.jumps ? ADY_Channel::STATE_JUMPED : ADY_Channel::STATE_RUNNING);
        EXPECT_FLOAT_EQ(channel.Channel_GetValue(), c.target);
        EXPECT_FLOAT_EQ(channel.Channel_GetSlope(), c.slope);
        EXPECT_FLOAT_EQ(channel.Channel_GetRequestedTarget(), c.target);
    }
    // A NaN target never equals the last request: every such jump is made again.
    ADY_Channel channel;
    for (int32_t i = 0; i < 2; ++i)
    {
        channel.Channel_SetTarget(nan, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(channel.Channel_GetState(), ADY_Channel::STATE_JUMPED);
        EXPECT_TRUE(std::isnan(channel.Channel_GetValue()));
        channel.Channel_Update(1.0f);
        EXPECT_EQ(channel.Channel_GetState(), ADY_Channel::STATE_RUNNING);
    }
    // After a jump, a glide to the same target is a new request.
    channel.Channel_SetTarget(2.0f, 0.0f, 0.0f, 0.0f);
    channel.Channel_Update(1.0f);
    channel.Channel_SetTarget(2.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(channel.Channel_IsMoving());
}

TEST(AdyChannelTest, AngleTurnsTheShortWay)
{
    ADY_Channel angle;
    angle.Channel_SetAngle(true);
    angle.Channel_SetTarget(3.0f, 0.0f, 0.0f, 0.0f);
    angle.Channel_Update(0.0f);
    angle.Channel_SetTarget(-3.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(angle.Channel_GetTarget(), -3.0f + 2.0f * kChannelTestPi, 1e-5f);
    // Halfway it passes pi rather than 0.
    EXPECT_NEAR(std::fabs(angle.Channel_Update(0.5f)), kChannelTestPi, 1e-4f);
    EXPECT_NEAR(angle.Channel_Update(1.0f), -3.0f, 1e-5f);
    EXPECT_NEAR(angle.Channel_GetValue(), -3.0f + 2.0f * kChannelTestPi, 1e-5f);

    // Same sign but more than half a turn apart: the target is brought within pi of the start.
    ADY_Channel far;
    far.Channel_SetAngle(true);
    far.Channel_SetTarget(0.1f, 0.0f, 0.0f, 0.0f);
    far.Channel_SetTarget(3.1f + 2.0f * kChannelTestPi, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(far.Channel_GetTarget(), 3.1f, 1e-4f);
}

// The quick step of a running channel leaves its slope to be asked for: every read, and whatever
// takes over the slope (a stop, a retarget now or at the next update), answers to the bit what the
// full update answers. The rest and the jump replace the slope.
TEST(AdyChannelTest, QuickStepsReadAsFullUpdates)
{
    const struct
    {
        const char* name;
        void (*act)(ADY_Channel&);
    } cases[] = {
        {"stopped", [](ADY_Channel& c) { c.Channel_Stop(); }},
        {"retargeted at the next update",
         [](ADY_Channel& c) { c.Channel_SetTarget(-1.0f, 0.5f, 1.0f, -1.0f); }},
        {"retargeted now", [](ADY_Channel& c) { c.Channel_SetTarget(-1.0f, 0.5f, 1.0f, 0.8f); }},
        {"rested", [](ADY_Channel& c) { c.Channel_Rest(2.0f); }},
        {"jumped", [](ADY_Channel& c) { c.Channel_SetTarget(3.0f, 1.0f, 0.0f, -1.0f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ADY_Channel quick, full;
        for (ADY_Channel* channel : {&quick, &full}) channel->Channel_SetTarget(4.0f, 0.0f, 2.0f, 0.0f);
        for (float t : {0.25f, 0.5f, 0.75f})
        {
            EXPECT_EQ(quick.Channel_Advance(t), full.Channel_Update(t));
            EXPECT_EQ(quick.Channel_GetSlope(), full.Channel_GetSlope());
            EXPECT_GT(quick.Channel_GetSlope(), 0.0f);
        }
        c.act(quick);
        c.act(full);
        EXPECT_EQ(quick.Channel_GetValue(), full.Channel_GetValue());
        EXPECT_EQ(quick.Channel_GetSlope(), full.Channel_GetSlope());
        for (float t : {1.0f, 1.5f})
        {
            EXPECT_EQ(quick.Channel_Update(t), full.Channel_Update(t));
            EXPECT_EQ(quick.Channel_GetSlope(), full.Channel_GetSlope());
        }
    }
    ADY_Channel rested;
    rested.Channel_SetTarget(4.0f, 0.0f, 2.0f, 0.0f);
    rested.Channel_Advance(0.5f);
    rested.Channel_Rest(2.0f);
    EXPECT_EQ(rested.Channel_GetSlope(), 0.0f);
}

// Random retargets at random times, now or at the next update, never make the value or the slope
// jump: right after a retarget the channel reads what it would have read without it.
TEST(AdyChannelTest, PropertyRetargetsNeverJump)
{
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<float> step(0.01f, 0.3f), value(-10.0f, 10.0f), slope(-5.0f, 5.0f),
        duration(0.05f, 2.0f), coin(0.0f, 1.0f);
    const auto near = [](float a, float b)
    { return std::fabs(a - b) <= 2e-4f * std::max(1.0f, std::fabs(b)); };
    ADY_Channel channel;
    float t = 0.0f;
    for (int i = 0; i < 3000; ++i)
    {
        t += step(rng);
        channel.Channel_Update(t);
        if (coin(rng) < 0.5f) continue;
        const ADY_Channel before = channel;
        const bool now = coin(rng) < 0.5f;
        channel.Channel_SetTarget(value(rng), slope(rng), duration(rng), now ? t : -1.0f);
        ADY_Channel reference = before;
        float at = t;
        if (!now)
        {
            at = t + step(rng);
            reference.Channel_Update(at);
            channel.Channel_Update(at);
            t = at;
        }
        ASSERT_TRUE(near(channel.Channel_GetValue(), reference.Channel_GetValue()))
            << "step " << i << " at " << at << ": " << channel.Channel_GetValue() << " vs "
            << reference.Channel_GetValue();
        ASSERT_TRUE(near(channel.Channel_GetSlope(), reference.Channel_GetSlope()))
            << "step " << i << " at " << at << ": " << channel.Channel_GetSlope() << " vs "
            << reference.Channel_GetSlope();
    }
}
} // namespace
