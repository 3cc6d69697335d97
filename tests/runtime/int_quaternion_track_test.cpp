/*
 * Checks how INT_QuaternionTrack reads its data, prepares tangents, searches keys and evaluates,
 * using streams assembled field by field. TrackBytes and ReadSearchTrack write the same layout:
 * mode, three header words, flag word, constant marker, key count, keys, then times. The tests
 * pass these bytes to Track_Read and inspect the members it fills, or go on to search and evaluate
 * the loaded track with a hint that the caller keeps between calls. Expected tangents come from
 * ReferenceTangent, a separate calculation.
 */
#include "runtime/int_quaternion_track.h"
#include "runtime/int_vector_track.h"

#include "runtime/math_test_streams.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A sentinel has to differ from the counts that tests force; -5 and -1 are real inputs below.
constexpr int32_t kAutoCount = INT32_MIN; // the number of keys

struct TrackBytes
{
    int32_t mode = 2;
    uint32_t word3 = 0;
    int32_t constant = 0;
    int32_t count = kAutoCount;
    std::vector<MAT_Quaternion> keys;

    // The fixed part takes 28 bytes; each key adds 20 for its rotation and extra value and 4 for
    // its time, so three keys give 28 + 60 + 12 = 100 bytes. All keys come before the first time.
    std::vector<unsigned char> Build() const
    {
        std::vector<unsigned char> b;
        Append(b, mode);
        for (uint32_t w : {11u, 22u, 33u, word3}) Append(b, w);
        Append(b, constant);
        Append(b, count == kAutoCount ? static_cast<int32_t>(keys.size()) : count);
        for (size_t i = 0; i < keys.size(); ++i)
        {
            Append(b, keys[i]);
            Append(b, 0.5f * static_cast<float>(i));
        }
        for (size_t i = 0; i < keys.size(); ++i) Append(b, static_cast<float>(i));
        return b;
    }
};

MAT_Quaternion AboutZ(float a)
{
    return {0, 0, std::sin(a / 2), std::cos(a / 2)};
}

// Compares signed components, so a quaternion and its negation count as different although they
// are the same rotation. The hemisphere check depends on that.
void ExpectQuatNear(const MAT_Quaternion& a, const MAT_Quaternion& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

// The inner control point of key k by the squad formula, written with its neighbours.
MAT_Quaternion ReferenceTangent(const MAT_Quaternion& prev, const MAT_Quaternion& q,
                                const MAT_Quaternion& next)
{
    const auto log = [](const MAT_Quaternion& a)
    {
        // Rounding can push w slightly past 1; the clamp keeps the square root from yielding NaN.
        // Near zero, angle over sine tends to 1.
        const float s = std::sqrt(std::max(0.0f, 1 - a.w * a.w));
        const float f = s > 1e-6f ? std::atan2(s, a.w) / s : 1.0f;
        return MAT_Vector3{a.x * f, a.y * f, a.z * f};
    };
    const MAT_Quaternion inv{-q.x, -q.y, -q.z, q.w};
    // Neighbours are taken relative to q, so evenly spaced keys about one axis cancel and the
    // tangent equals q. At an open end one term is zero: for q = AboutZ(0) and next = AboutZ(0.4)
    // the logs are 0 and 0.2, v.z is -0.05 and the result is AboutZ(-0.1).
    const MAT_Vector3 v = (log(inv.Quaternion_Multiply(prev)) + log(inv.Quaternion_Multiply(next))) * -0.25f;
    const float k = std::sqrt(v.Vector3_GetLengthSquared());
    const float f = k > 0 ? std::sin(k) / k : 1.0f;
    return q.Quaternion_Multiply({v.x * f, v.y * f, v.z * f, std::cos(k)});
}
} // namespace

TEST(IntQuaternionTrack, ReadsKeysTimesAndHeader)
{
    TrackBytes t;
    t.keys = {AboutZ(0), AboutZ(0.5f), AboutZ(1.0f)};
    TestReadStream in(t.Build());
    INT_QuaternionTrack track;
    ASSERT_TRUE(track.Track_Read(in));
    EXPECT_EQ(in.File_GetBytesLeft(), 0u);
    EXPECT_EQ(track.m_Mode, 2);
    EXPECT_EQ(track.m_Header[0], 11u);
    EXPECT_EQ(track.m_Header[2], 33u);
    ASSERT_EQ(track.m_Keys.Array_GetCount(), 3);
    ASSERT_EQ(track.m_Times.Array_GetCount(), 3);
    EXPECT_EQ(track.m_Keys[2].extra, 1.0f);
    EXPECT_EQ(track.m_Times[1], 1.0f);
    ExpectQuatNear(track.m_Keys[1].rotation, AboutZ(0.5f), 0.0f);
    EXPECT_EQ(track.m_Tangents.Array_GetCount(), 3);
}

TEST(IntQuaternionTrack, HemisphereAndTangents)
{
    // The second key is brought onto the short arc.
    TrackBytes t;
    // Both keys are the same rotation with opposite signs; their dot product is -1, so the second
    // must be stored negated.
    t.keys = {{0, 0, 0, 1}, {0, 0, 0, -1}};
    TestReadStream in(t.Build());
    INT_QuaternionTrack track;
    ASSERT_TRUE(track.Track_Read(in));
    ExpectQuatNear(track.m_Keys[1].rotation, {0, 0, 0, 1}, 0.0f);

    // Three equal keys: tangents equal to the key.
    t.keys = {AboutZ(0.7f), AboutZ(0.7f), AboutZ(0.7f)};
    TestReadStream equal(t.Build());
    ASSERT_TRUE(track.Track_Read(equal));
    for (const MAT_Quaternion& q : track.m_Tangents) ExpectQuatNear(q, AboutZ(0.7f), 1e-6f);

    // Non-looping: the ends use themselves as the missing neighbour.
    const MAT_Quaternion k[4] = {AboutZ(0), {0.2f, 0, 0.3f, 0.93273791f}, AboutZ(1.2f), {0, 0.6f, 0, 0.8f}};
    t.keys.assign(k, k + 4);
    TestReadStream open(t.Build());
    ASSERT_TRUE(track.Track_Read(open));
    ASSERT_EQ(track.m_Tangents.Array_GetCount(), 4);
    // The reference names the array member, not its elements, so it shows the new keys after the
    // looping read below. Expected tangents use stored keys because reading may change a sign.
    const CON_Array1D<INT_QuaternionTrack::Key>& key = track.m_Keys;
    ExpectQuatNear(track.m_Tangents[0], ReferenceTangent(key[0].rotation, key[0].rotation, key[1].rotation),
                   1e-5f);
    ExpectQuatNear(track.m_Tangents[2], ReferenceTangent(key[1].rotation, key[2].rotation, key[3].rotation),
                   1e-5f);
    ExpectQuatNear(track.m_Tangents[3], ReferenceTangent(key[2].rotation, key[3].rotation, key[3].rotation),
                   1e-5f);

    // Looping: key n-2 before the first key, key 1 after the last.
    t.word3 = INT_QuaternionTrack::kFlagLoops;
    TestReadStream looping(t.Build());
    ASSERT_TRUE(track.Track_Read(looping));
    // First and last key stand for the same point of the loop, so neither serves as the other's
    // neighbour.
    ExpectQuatNear(track.m_Tangents[0], ReferenceTangent(key[2].rotation, key[0].rotation, key[1].rotation),
                   1e-5f);
    ExpectQuatNear(track.m_Tangents[3], ReferenceTangent(key[2].rotation, key[3].rotation, key[1].rotation),
                   1e-5f);
}

TEST(IntQuaternionTrack, NoTangentCases)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        uint32_t word3;
        int32_t constant;
    };
    const Case cases[] = {
        {"mode 1", 1, 0, 0}, {"word 3 = 2", 2, 2, 0}, {"word 3 = 8", 3, 8, 0}, {"constant", 2, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrackBytes t;
        t.mode = c.mode;
        t.word3 = c.word3;
        t.constant = c.constant;
        t.keys = {AboutZ(0), AboutZ(0.1f), AboutZ(0.2f), AboutZ(0.3f)};
        TestReadStream in(t.Build());
        INT_QuaternionTrack track;
        ASSERT_TRUE(track.Track_Read(in));
        EXPECT_EQ(track.m_Tangents.Array_GetCount(), 0);
        EXPECT_EQ(track.m_Keys.Array_GetCount(), 4);
    }
}

// The first key supplies the constant rotation, whether the key array is then dropped, as with one
// key, or kept, as with three.
TEST(IntQuaternionTrack, ConstantTracks)
{
    INT_QuaternionTrack track;
    TrackBytes t;
    t.constant = 1;
    t.keys = {AboutZ(0.4f)};
    TestReadStream one(t.Build());
    ASSERT_TRUE(track.Track_Read(one));
    ExpectQuatNear(track.m_ConstantRotation, AboutZ(0.4f), 0.0f);
    EXPECT_EQ(track.m_Keys.Array_GetCount(), 0); // short constant tracks keep only the rotation
    EXPECT_EQ(track.m_Tangents.Array_GetCount(), 0);
    // Even when the keys are dropped, their bytes and times must be consumed, or whatever follows
    // in the stream would be read from the wrong place.
    EXPECT_EQ(one.File_GetBytesLeft(), 0u);

    t.keys = {AboutZ(0.1f), AboutZ(0.2f), AboutZ(0.3f)};
    TestReadStream three(t.Build());
    ASSERT_TRUE(track.Track_Read(three));
    ExpectQuatNear(track.m_ConstantRotation, AboutZ(0.1f), 0.0f);
    EXPECT_EQ(track.m_Keys.Array_GetCount(), 3);
}

TEST(IntQuaternionTrack, TruncatedAndHostileInput)
{
    TrackBytes good;
    good.keys = {AboutZ(0), AboutZ(0.5f), AboutZ(1.0f)};
    const std::vector<unsigned char> full = good.Build();

    // Every truncation is reported and leaves the track as it was.
    for (size_t size = 0; size < full.size(); ++size)
    {
        SCOPED_TRACE(size);
        INT_QuaternionTrack track;
        // Mode is the first field in the stream, so from 4 bytes on a reader that filled the track
        // as it went would overwrite this 7 before failing.
        track.m_Mode = 7;
        TestReadStream in(std::vector<unsigned char>(full.begin(), full.begin() + static_cast<long>(size)));
        LogCapture log;
        ASSERT_FALSE(track.Track_Read(in));
        ASSERT_EQ(log.m_Lines.size(), 1u);
        const std::string& line = log.m_Lines[0];
        EXPECT_EQ(line.rfind("[ERROR] INT_QuaternionTrack::", 0), 0u) << line;
        EXPECT_TRUE(line.find("track data ends early") != std::string::npos ||
                    line.find("more keys than data") != std::string::npos)
            << line;
        EXPECT_EQ(track.m_Mode, 7);
        EXPECT_EQ(track.m_Keys.Array_GetCount(), 0);
    }

    struct Case
    {
        const char* name;
        int32_t count;
        int32_t constant;
        uint32_t word3;
        int keys;
        const char* log;
    };
    // Two keys occupy 48 bytes, so a count of 3, needing 72, is the smallest excess. At
    // 0x7FFFFFFF, 24 bytes per key no longer fit in 32 bits, and a size computed in that width
    // would wrap. A single looping key has no key n-2 to act as its neighbour.
    const Case cases[] = {
        {"negative count", -5, 0, 0, 2, "negative key count (key count -5)"},
        {"negative count, constant", -1, 1, 0, 1, "negative key count (key count -1)"},
        {"count beyond the data", 0x7FFFFFFF, 0, 0, 2, "more keys than data (key count 2147483647)"},
        {"count just beyond the data", 3, 0, 0, 2, "more keys than data (key count 3)"},
        {"looping with one key", kAutoCount, 0, INT_QuaternionTrack::kFlagLoops, 1,
         "looping track with one key"},
        {"constant without keys", 0, 1, 0, 0, "constant track without keys"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrackBytes t;
        t.count = c.count;
        t.constant = c.constant;
        t.word3 = c.word3;
        for (int i = 0; i < c.keys; ++i) t.keys.push_back(AboutZ(0.1f * static_cast<float>(i)));
        TestReadStream in(t.Build());
        INT_QuaternionTrack track;
        LogCapture log;
        EXPECT_FALSE(track.Track_Read(in));
        ASSERT_EQ(log.m_Lines.size(), 1u);
        EXPECT_EQ(log.m_Lines[0].rfind("[ERROR] INT_QuaternionTrack::QuaternionTrack_ReadKeys() - ", 0), 0u);
        EXPECT_NE(log.m_Lines[0].find(c.log), std::string::npos) << log.m_Lines[0];
        EXPECT_EQ(track.m_Keys.Array_GetCount(), 0);
        EXPECT_EQ(track.m_Tangents.Array_GetCount(), 0);
    }

    // Accepted edge cases: an empty track, and a looping track of two keys.
    TrackBytes empty;
    TestReadStream emptyIn(empty.Build());
    INT_QuaternionTrack track;
    EXPECT_TRUE(track.Track_Read(emptyIn));
    TrackBytes two;
    two.word3 = INT_QuaternionTrack::kFlagLoops;
    two.keys = {AboutZ(0), AboutZ(1)};
    TestReadStream twoIn(two.Build());
    EXPECT_TRUE(track.Track_Read(twoIn));
    EXPECT_EQ(track.m_Tangents.Array_GetCount(), 2);
}

namespace
{
// Four keys at track times 0 to 3 (span 3), reached from second 10 on at 2 seconds per unit: the
// track runs from 10 to 16 seconds.
void ReadSearchTrack(INT_QuaternionTrack& track, uint32_t flags)
{
    std::vector<unsigned char> b;
    Append(b, int32_t(0));
    for (float f : {10.0f, 2.0f, 3.0f}) Append(b, f);
    Append(b, flags);
    Append(b, int32_t(0));
    Append(b, int32_t(4));
    for (int32_t k = 0; k < 4; ++k)
    {
        Append(b, AboutZ(0.5f * float(k)));
        Append(b, k < 3 ? 1.0f : 0.0f);
    }
    for (int32_t k = 0; k < 4; ++k) Append(b, float(k));
    TestReadStream in(b);
    EXPECT_TRUE(track.Track_Read(in));
}

// Turns seconds into the fraction of the 6-second run that the clamped and wrapped searches take:
// 10 gives 0, 16 gives 1 and 9 gives -1/6. Limiting or wrapping is left to the search.
float Position(float time)
{
    return (time - 10.0f) / 6.0f;
}
} // namespace

TEST(IntQuaternionTrack, ClampedAndWrappedKeySearch)
{
    INT_QuaternionTrack clamped, wrapped;
    ReadSearchTrack(clamped, INT_kTrackLinear);
    ReadSearchTrack(wrapped, INT_kTrackWrap | INT_kTrackLinear);
    int32_t hint = 0, i = -1;
    float w = -1;
    clamped.Track_FindKeyClamped(Position(9.0f), hint, i, w);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(w, 0.0f);
    // The end reports key 3 with weight 0, not key 2 with weight 1, so code that blends with key i
    // + 1 must not look past the last key here.
    clamped.Track_FindKeyClamped(Position(16.0f), hint, i, w);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(w, 0.0f);
    ExpectQuatNear(clamped.Track_Evaluate(9.0f, 1.0f, hint), AboutZ(0.0f), 2e-3f);
    ExpectQuatNear(clamped.Track_Evaluate(16.0f, 1.0f, hint), AboutZ(1.5f), 2e-3f);
    ExpectQuatNear(clamped.Track_Evaluate(40.0f, 1.0f, hint), AboutZ(1.5f), 2e-3f);

    // Whole repetitions land on key 0, unlike the clamped search, which gives key 3 at second 16.
    // Both starting hints must end at 0, so the result does not depend on where the caller last
    // looked.
    for (int32_t k = -3; k <= 3; ++k)
    {
        SCOPED_TRACE(k);
        for (int32_t start : {0, 2})
        {
            hint = start;
            wrapped.Track_FindKeyWrapped(Position(10.0f + float(k) * 6.0f), hint, i, w);
            EXPECT_EQ(i, 0);
            EXPECT_EQ(w, 0.0f);
            EXPECT_EQ(hint, 0);
        }
    }
    // Half way through the second interval of any repetition.
    hint = 0;
    // Second 7 is position -0.5, which wraps to 0.5, or track time 1.5: key 1 with weight 0.5.
    wrapped.Track_FindKeyWrapped(Position(10.0f - 6.0f + 3.0f), hint, i, w);
    EXPECT_EQ(i, 1);
    EXPECT_FLOAT_EQ(w, 0.5f);
}

TEST(IntQuaternionTrack, HintFollowsIncreasingTimesAndJumpsBack)
{
    INT_QuaternionTrack track;
    ReadSearchTrack(track, INT_kTrackLinear);
    int32_t hint = 0, i = -1;
    float w = 0;
    std::vector<int32_t> visited;
    // The steps stop at 15.75 seconds, short of the end, so key 3 is never reached.
    for (int32_t step = 0; step < 24; ++step)
    {
        const float time = 10.0f + 0.25f * float(step);
        track.Track_FindKeyClamped(Position(time), hint, i, w);
        EXPECT_EQ(hint, i);
        EXPECT_EQ(i, step / 8) << time; // 8 steps of a quarter second per 2-second interval
        EXPECT_NEAR(w, float(step % 8) / 8.0f, 1e-5f);
        if (visited.empty() || visited.back() != i) visited.push_back(i);
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2}));
    // Back to the first interval from a hint on the last one: the binary search finds it.
    track.Track_FindKeyBinary(0.25f, hint, i, w);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(hint, 0);
    // The binary search takes track time, not a fraction of the span: 0.25 is a quarter into the
    // first interval, whereas as a fraction it would mean track time 0.75.
    EXPECT_FLOAT_EQ(w, 0.25f);
    // Component-wise evaluation between two keys stays a unit rotation.
    const MAT_Quaternion mid = track.Track_EvaluateComponents(1, 0.5f);
    // A plain average of keys 1 and 2 has squared length cos(0.125)^2, about 0.984, which this
    // tolerance rejects, so the blend has to be brought back to unit length.
    EXPECT_NEAR(mid.Quaternion_Dot(mid), 1.0f, 2e-3f);
    ExpectQuatNear(mid, AboutZ(0.75f), 2e-3f);
}
