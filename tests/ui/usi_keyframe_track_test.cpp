// Keyframe tracks: evaluation over looped and clamped spans, linear and Catmull-Rom blends, key
// insertion order, constant tracks and the interpolation bits.
#include "ui/usi_keyframe_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using KeyValue = USI_KeyframeTrack::KeyValue;

// A value whose fourteen floats are base + step * index.
KeyValue Value(float base, float step)
{
    KeyValue v;
    for (int32_t k = 0; k < KeyValue::kFloats; ++k) v.Floats()[k] = base + step * float(k);
    return v;
}

KeyValue WithX(float x)
{
    KeyValue v;
    v.Position.x = x;
    return v;
}

KeyValue Mix(const KeyValue& a, float wa, const KeyValue& b, float wb)
{
    KeyValue v;
    for (int32_t k = 0; k < KeyValue::kFloats; ++k) v.Floats()[k] = wa * a.Floats()[k] + wb * b.Floats()[k];
    return v;
}

void ExpectValue(const KeyValue& actual, const KeyValue& expected)
{
    for (int32_t k = 0; k < KeyValue::kFloats; ++k)
        EXPECT_FLOAT_EQ(actual.Floats()[k], expected.Floats()[k]) << "float " << k;
}

struct Key
{
    float time;
    KeyValue value;
};

void Fill(USI_KeyframeTrack& track, const std::vector<Key>& keys, uint32_t mode)
{
    track.Reset(int32_t(keys.size()));
    for (const Key& key : keys) track.InsertKey(key.time, key.value);
    track.SetMode(mode);
}

const KeyValue A = Value(1.0f, 2.0f);
const KeyValue B = Value(-3.0f, 0.5f);

TEST(KeyframeTrack, EvaluatesLoopedAndClampedSpans)
{
    constexpr uint32_t kLinear = USI_KeyframeTrack::MODE_LINEAR;
    constexpr uint32_t kLoop = USI_KeyframeTrack::MODE_LOOP;
    constexpr uint32_t kCubic = USI_KeyframeTrack::MODE_CUBIC;
    // Loop keys 0..3; the loop treats the last key as key 0's point, so wrapping skips it.
    const std::vector<Key> loopKeys = {{0, WithX(0)}, {1, WithX(8)}, {2, WithX(16)}, {3, WithX(32)}};
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
        uint32_t mode;
        float t;
        KeyValue expected;
    };
    const Case cases[] = {
        {"linear inside", {{0, A}, {1, B}}, kLinear, 0.25f, Mix(A, 0.75f, B, 0.25f)},
        {"linear before", {{0, A}, {1, B}}, kLinear, -1.0f, A},
        {"linear after", {{0, A}, {1, B}}, kLinear, 2.0f, B},
        {"loop after", {{0, A}, {1, B}}, kLinear | kLoop, 1.25f, Mix(A, 0.75f, B, 0.25f)},
        {"loop before", {{0, A}, {1, B}}, kLinear | kLoop, -0.25f, Mix(A, 0.25f, B, 0.75f)},
        {"span not at 0", {{0.5f, A}, {1.5f, B}}, kLinear, 0.0f, A},
        {"cubic clamped", {{0, WithX(0)}, {1, WithX(1)}, {2, WithX(0)}}, kCubic, 0.5f, WithX(0.5625f)},
        // Segment 0: keys 2, 0, 1, 2 with the weights -1/16, 9/16, 9/16, -1/16.
        {"cubic wraps back", loopKeys, kCubic | kLoop, 0.5f, WithX(2.5f)},
        // Segment 2: keys 1, 2, 3, 1.
        {"cubic wraps on", loopKeys, kCubic | kLoop, 2.5f, WithX(26.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        USI_KeyframeTrack track;
        Fill(track, c.keys, c.mode);
        ExpectValue(track.Evaluate(c.t), c.expected);
    }
}

TEST(KeyframeTrack, InsertionSortsKeysAndSetsTheSpan)
{
    USI_KeyframeTrack track;
    track.Reset(3);
    EXPECT_EQ(track.InsertKey(1.0f, WithX(3)), 0);
    EXPECT_EQ(track.InsertKey(0.0f, WithX(1)), 0);
    EXPECT_EQ(track.InsertKey(0.5f, WithX(2)), 1);
    ASSERT_EQ(track.GetKeyCount(), 3);
    EXPECT_EQ(track.GetKeyTime(0), 0.0f);
    EXPECT_EQ(track.GetKeyTime(1), 0.5f);
    EXPECT_EQ(track.GetKeyTime(2), 1.0f);
    EXPECT_EQ(track.GetKey(0).value.Position.x, 1.0f);
    EXPECT_EQ(track.GetKey(1).value.Position.x, 2.0f);
    EXPECT_EQ(track.GetKey(2).value.Position.x, 3.0f);
    EXPECT_EQ(track.GetKey(0).reciprocalSpan, 2.0f);
    EXPECT_EQ(track.GetKey(2).reciprocalSpan, 0.0f);
    EXPECT_EQ(track.GetFirstTime(), 0.0f);
    EXPECT_EQ(track.GetDuration(), 1.0f);
    // Linear and clamped: 0.75 lies halfway between the last two keys.
    track.SetMode(USI_KeyframeTrack::MODE_LINEAR);
    EXPECT_FLOAT_EQ(track.Evaluate(0.75f).Position.x, 2.5f);
    // A reset keeps no key.
    track.Reset(1);
    EXPECT_EQ(track.GetKeyCount(), 0);
    EXPECT_EQ(track.GetDuration(), 0.0f);
}

TEST(KeyframeTrack, KeysWithinTheToleranceMakeAConstantTrack)
{
    const float tolerance = std::ldexp(1.0f, -15);
    KeyValue near = A, nearBelow = A, beyond = A;
    near.Color.a += tolerance;
    nearBelow.Scale.y -= tolerance / 2;
    beyond.Rotation.axis.z += 2 * tolerance;

    USI_KeyframeTrack track;
    Fill(track, {{0, A}, {1, near}, {2, nearBelow}}, USI_KeyframeTrack::MODE_LINEAR);
    EXPECT_EQ(track.IsConstant(), 1);
    ExpectValue(track.Evaluate(1.0f), A);
    ExpectValue(track.Evaluate(7.0f), A);

    Fill(track, {{0, A}, {1, near}, {2, beyond}}, USI_KeyframeTrack::MODE_LINEAR);
    EXPECT_EQ(track.IsConstant(), 0);
    EXPECT_FLOAT_EQ(track.Evaluate(2.0f).Rotation.axis.z, beyond.Rotation.axis.z);

    Fill(track, {{0.5f, B}}, USI_KeyframeTrack::MODE_LINEAR);
    EXPECT_EQ(track.IsConstant(), 1);
    ExpectValue(track.Evaluate(-4.0f), B);
    ExpectValue(track.Evaluate(9.0f), B);
}

TEST(KeyframeTrack, InterpolationAndLoopBits)
{
    USI_KeyframeTrack track;
    EXPECT_EQ(track.GetMode(), 3u);
    struct Case
    {
        uint32_t before;
        bool cubic;
        uint32_t after;
    };
    const Case cases[] = {{3, true, 5}, {5, false, 3}, {15, false, 3}, {15, true, 5}, {0, true, 4}, {0, false, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        track.SetMode(c.before);
        if (c.cubic)
            track.SetCubic();
        else
            track.SetLinear();
        EXPECT_EQ(track.GetMode(), c.after);
    }
    track.SetMode(6);
    track.SetLoop(true);
    EXPECT_EQ(track.GetMode(), 7u);
    track.SetLoop(false);
    EXPECT_EQ(track.GetMode(), 6u);
}
} // namespace
