/*
 * Checks INT_VectorTrack on tracks built with Track_AddKey and on tracks read from records that
 * VectorRecord assembles. The flags choose how Track_Evaluate blends and whether time wraps, while
 * the caller's hint carries the last interval from one evaluation to the next. Where
 * Track_IsUnitLinear accepts a track, Track_EvaluateUnitLinear must match the general evaluation
 * in result and hint. The last test reads a quaternion track and follows its sign through
 * evaluation.
 */
#include "runtime/int_quaternion_track.h"
#include "runtime/int_vector_track.h"

#include "runtime/math_test_streams.h"
#include "support/log_capture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
void AddKeys(INT_VectorTrack& t, std::initializer_list<std::pair<float, float>> keys)
{
    for (auto [time, x] : keys) t.Track_AddKey(time, {x, 0, 0});
}

TEST(IntVectorTrack, LinearClampedAndCosine)
{
    INT_VectorTrack t;
    AddKeys(t, {{0, 0}, {1, 10}, {2, 20}});
    t.m_Flags = INT_kTrackLinear;
    int32_t hint = 0;
    EXPECT_FLOAT_EQ(t.Track_Evaluate(0.5f, 1.0f, hint).x, 5.0f);
    EXPECT_FLOAT_EQ(t.Track_Evaluate(7.0f, 1.0f, hint).x, 20.0f);
    EXPECT_FLOAT_EQ(t.Track_Evaluate(-3.0f, 1.0f, hint).x, 0.0f);
    t.m_Flags = 0; // cosine
    EXPECT_FLOAT_EQ(t.Track_Evaluate(0.5f, 1.0f, hint).x, 5.0f);
    // At 0.5 linear and cosine blending agree, so this quarter point tells them apart: 10 * (1 -
    // cos(pi / 4)) / 2 is about 1.4645, where linear gives 2.5.
    EXPECT_NEAR(t.Track_Evaluate(0.25f, 1.0f, hint).x, 1.464466f, 1e-4f);
    t.m_Flags = INT_kTrackCubic;
    EXPECT_FLOAT_EQ(t.Track_Evaluate(1.0f, 1.0f, hint).x, 10.0f);
}

TEST(IntVectorTrack, HintFollowsTimeAndWrapRepeats)
{
    INT_VectorTrack t;
    // No flags are set, so the test relies on a new track being linear and wrapping; cosine
    // blending would miss the value expected at 0.6.
    AddKeys(t, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
    int32_t hint = 0;
    for (float time = 0.1f; time < 4.0f; time += 0.5f)
    {
        EXPECT_NEAR(t.Track_Evaluate(time, 1.0f, hint).x, time, 1e-5f);
        EXPECT_EQ(hint, static_cast<int32_t>(time));
    }
    EXPECT_NEAR(t.Track_Evaluate(0.5f, 1.0f, hint).x, 0.5f, 1e-5f);
    EXPECT_EQ(hint, 0);
    // Times -12, -4, 0 and 8 are whole repetitions of the 4-unit span and answer as the first key,
    // not as the last, whose x is 4.
    for (int k : {-3, -1, 0, 2}) EXPECT_NEAR(t.Track_Evaluate(4.0f * k, 1.0f, hint).x, 0.0f, 1e-5f) << k;
}

TEST(IntVectorTrack, AddKeyOrderReciprocalsAndConstancy)
{
    INT_VectorTrack t;
    // The key at time 1 is added last but sorted in between, splitting a gap of 2. The reciprocal
    // of key 0 therefore has to change from 1/2 to 1; the last key has no gap and holds 0.
    AddKeys(t, {{0, 1}, {2, 1}, {1, 1}});
    ASSERT_EQ(t.Track_GetKeyCount(), 3);
    EXPECT_EQ(t.m_Times[1], 1.0f);
    EXPECT_EQ(t.m_Keys[0].reciprocal, 1.0f);
    EXPECT_EQ(t.m_Keys[1].reciprocal, 1.0f);
    EXPECT_EQ(t.m_Keys[2].reciprocal, 0.0f);
    EXPECT_EQ(t.m_Constant, 1);
    t.Track_AddKey(-1.0f, {1.5f, 0, 0});
    EXPECT_EQ(t.m_Start, -1.0f);
    EXPECT_EQ(t.m_Constant, 0);
}

TEST(IntVectorTrack, DegenerateTracksAnswerFiniteValues)
{
    INT_VectorTrack empty;
    empty.m_Flags = 0;
    int32_t hint = 0;
    EXPECT_EQ(empty.Track_Evaluate(1.0f, 1.0f, hint).x, 0.0f);
    INT_VectorTrack same;
    AddKeys(same, {{1, 0}, {1, 10}, {1, 20}}); // equal times: zero span
    // With all keys at time 1 there is no span to divide by, and a NaN time fails every ordered
    // comparison, yet the search must still settle on a usable key.
    for (uint32_t flags : {0u, 1u, 2u, 3u, 4u, 5u})
        for (float time : {0.0f, 1.0f, 5.0f, std::numeric_limits<float>::quiet_NaN()})
        {
            same.m_Flags = flags;
            const float x = same.Track_Evaluate(time, 1.0f, hint).x;
            EXPECT_TRUE(std::isfinite(x)) << flags << " " << time;
        }
}

// A polyline parameterised by its length (keys from 0 to 1, one interval of zero length) answers
// the general evaluation bit for bit, and leaves the same hint, at every time and from every hint.
TEST(IntVectorTrack, AUnitLinearTrackEvaluatesAsTheGeneralOne)
{
    INT_VectorTrack t;
    t.m_Flags = INT_kTrackLinear;
    const float times[] = {0.0f, 0.25f, 0.25f, 0.7f, 1.0f};
    // From key 0 to key 1, z goes from 3e38 to -3e38, a difference too large for float, so a
    // different blending formula in one of the two evaluations would show up here.
    const MAT_Vector3 values[] = {
        {-0.0f, 1.0f, 3e38f}, {2.5f, -0.0f, -3e38f}, {7.0f, 1e-40f, 0.0f}, {-1.0f, 4.0f, 1.5f}, {0.5f, 0.5f, -0.0f}};
    for (int32_t k = 0; k < 5; ++k) t.Track_AddKey(times[k], values[k]);
    ASSERT_TRUE(t.Track_IsUnitLinear());
    const float inf = std::numeric_limits<float>::infinity();
    const float samples[] = {std::nanf(""), -inf, -1.0f, -0.0f, 0.0f, 1e-45f, 1e-40f, 0.1f,
                             std::nextafter(0.25f, 0.0f), 0.25f, std::nextafter(0.25f, 1.0f), 0.5f, 0.7f,
                             std::nextafter(1.0f, 0.0f), 1.0f, std::nextafter(1.0f, 2.0f), 2.0f, inf};
    // Hints -1 and 99 lie outside keys 0 to 4, so both evaluations have to cope with a hint that
    // does not fit the track.
    for (const float time : samples)
        for (const int32_t start : {-1, 0, 1, 2, 3, 4, 99})
        {
            int32_t general = start, unit = start;
            const MAT_Vector3 a = t.Track_Evaluate(time, 1.0f, general);
            const MAT_Vector3 b = t.Track_EvaluateUnitLinear(time, unit);
            // Comparing bits separates -0 from 0 and accepts identical NaNs, neither of which ==
            // does.
            EXPECT_TRUE(MAT_IsSameBits(a, b)) << time << " from " << start;
            EXPECT_EQ(general, unit) << time << " from " << start;
        }

    // Tracks that are not such a polyline.
    auto unit = [](std::initializer_list<float> keyTimes, uint32_t flags)
    {
        INT_VectorTrack u;
        float x = 0.0f;
        // Rising x values keep the track from being constant, which alone would make the answer
        // false, as the track of equal values below shows.
        for (const float time : keyTimes) u.Track_AddKey(time, {x += 1.0f, 0.0f, 0.0f});
        u.m_Flags = flags;
        return u.Track_IsUnitLinear();
    };
    EXPECT_TRUE(unit({0.0f, 1.0f}, INT_kTrackLinear));
    EXPECT_FALSE(unit({0.0f, 1.0f}, INT_kTrackLinear | INT_kTrackWrap));
    EXPECT_FALSE(unit({0.0f, 1.0f}, 0));
    EXPECT_FALSE(unit({0.0f, 2.0f}, INT_kTrackLinear));
    EXPECT_FALSE(unit({0.5f, 1.5f}, INT_kTrackLinear));
    EXPECT_FALSE(unit({0.0f}, INT_kTrackLinear));
    INT_VectorTrack still;
    AddKeys(still, {{0, 1}, {1, 1}});
    still.m_Flags = INT_kTrackLinear;
    EXPECT_FALSE(still.Track_IsUnitLinear());
    t.m_TimeScale = 2.0f;
    EXPECT_FALSE(t.Track_IsUnitLinear());
}

// Six header fields take 24 bytes, then each key stores x, y, z and a reciprocal, and the times
// follow together. The same reciprocal is written for every key, whatever the times say.
std::vector<unsigned char> VectorRecord(float start, float scale, float span, uint32_t flags,
                                        uint32_t constant, std::vector<std::pair<float, float>> keys,
                                        float reciprocal = 1.0f)
{
    std::vector<unsigned char> out;
    Append(out, start);
    Append(out, scale);
    Append(out, span);
    Append(out, flags);
    Append(out, constant);
    Append(out, static_cast<int32_t>(keys.size()));
    for (auto [time, x] : keys)
    {
        (void)time;
        Append(out, x);
        Append(out, 0.0f);
        Append(out, 0.0f);
        Append(out, reciprocal);
    }
    for (auto [time, x] : keys) Append(out, time);
    return out;
}

TEST(IntVectorTrack, ReadRecordsAndRejectMalformedOnes)
{
    INT_VectorTrack t;
    TestReadStream s(VectorRecord(0, 1, 2, 2, 0, {{0, 0}, {1, 10}, {2, 20}}));
    ASSERT_TRUE(t.Track_Read(s));
    int32_t hint = 0;
    EXPECT_FLOAT_EQ(t.Track_Evaluate(1.5f, 1.0f, hint).x, 15.0f);
    TestReadStream c(VectorRecord(0, 1, 2, 2, 1, {{0, 4}, {1, 5}}));
    ASSERT_TRUE(t.Track_Read(c));
    EXPECT_EQ(t.Track_GetKeyCount(), 0);
    EXPECT_EQ(t.Track_Evaluate(9.0f, 1.0f, hint).x, 4.0f);

    LogCapture log;
    auto negative = VectorRecord(0, 1, 2, 2, 0, {});
    // Cutting to 20 bytes removes the count of 0 so that -1 can take its place.
    negative.resize(20);
    Append(negative, static_cast<int32_t>(-1)); // key count
    TestReadStream n(negative);
    EXPECT_FALSE(t.Track_Read(n));
    const auto full = VectorRecord(0, 1, 2, 2, 0, {{0, 0}, {1, 10}, {2, 20}});
    for (size_t cut = 0; cut < full.size(); ++cut)
    {
        TestReadStream part(std::vector<unsigned char>(full.begin(), full.begin() + cut));
        INT_VectorTrack fresh;
        EXPECT_FALSE(fresh.Track_Read(part)) << cut;
    }
    // Equal key times stored with an infinite reciprocal.
    TestReadStream inf(
        VectorRecord(0, 1, 1, 2, 0, {{0, 0}, {0, 10}, {1, 20}}, std::numeric_limits<float>::infinity()));
    // Time 0.5 lies between keys 1 and 2, whose gap of 1 also carries the infinity; a finite
    // answer means the stored reciprocal is not used as it stands.
    ASSERT_TRUE(t.Track_Read(inf));
    EXPECT_TRUE(std::isfinite(t.Track_Evaluate(0.5f, 1.0f, hint).x));
}

TEST(IntQuaternionTrack, EvaluatesWithoutFlipping)
{
    // Keys alternating between a rotation and its negation, read and prepared, squad mode.
    std::vector<unsigned char> bytes;
    Append(bytes, static_cast<int32_t>(4));
    Append(bytes, 0.0f);
    Append(bytes, 1.0f);
    Append(bytes, 3.0f);
    Append(bytes, 0u); // clamped, squad
    Append(bytes, 0u);
    Append(bytes, static_cast<int32_t>(4));
    const float s = std::sqrt(0.5f);
    // Turns of 0, 90, 180 and 270 degrees about z, signed so that each adjacent pair has a dot
    // product of -s. Without aligning the signs, the blend would take the long way round.
    const float keys[4][4] = {{0, 0, 0, 1}, {0, 0, -s, -s}, {0, 0, 1, 0}, {0, 0, -s, s}};
    for (const auto& k : keys)
    {
        for (float f : k) Append(bytes, f);
        Append(bytes, 1.0f);
    }
    for (float time : {0.0f, 1.0f, 2.0f, 3.0f}) Append(bytes, time);
    TestReadStream stream(bytes);
    INT_QuaternionTrack t;
    ASSERT_TRUE(t.Track_Read(stream));
    int32_t hint = 0;
    MAT_Quaternion previous = t.Track_Evaluate(0.0f, 1.0f, hint);
    for (float time = 0.05f; time <= 3.0f; time += 0.05f)
    {
        const MAT_Quaternion q = t.Track_Evaluate(time, 1.0f, hint);
        // A step of 0.05 turns about 4.5 degrees, a dot product near 0.999; a flipped sign would
        // bring it near -1.
        EXPECT_GT(q.Quaternion_Dot(previous), 0.99f) << time;
        previous = q;
    }
    // The stored w of key 1 was -s, so a positive result shows that the aligned key is used.
    EXPECT_NEAR(t.Track_Evaluate(1.0f, 1.0f, hint).w, s, 1e-5f);
}
} // namespace
