#include "runtime/int_quaternion_track.h"

#include "runtime/math_test_streams.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int32_t kAutoCount = INT32_MIN; // the number of keys

struct TrackBytes
{
    int32_t mode = 2;
    uint32_t word3 = 0;
    int32_t constant = 0;
    int32_t count = kAutoCount;
    std::vector<MAT_Quaternion> keys;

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
        const float s = std::sqrt(std::max(0.0f, 1 - a.w * a.w));
        const float f = s > 1e-6f ? std::atan2(s, a.w) / s : 1.0f;
        return MAT_Vector3{a.x * f, a.y * f, a.z * f};
    };
    const MAT_Quaternion inv{-q.x, -q.y, -q.z, q.w};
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
    ASSERT_TRUE(track.QuaternionTrack_Read(in));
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
    t.keys = {{0, 0, 0, 1}, {0, 0, 0, -1}};
    TestReadStream in(t.Build());
    INT_QuaternionTrack track;
    ASSERT_TRUE(track.QuaternionTrack_Read(in));
    ExpectQuatNear(track.m_Keys[1].rotation, {0, 0, 0, 1}, 0.0f);

    // Three equal keys: tangents equal to the key.
    t.keys = {AboutZ(0.7f), AboutZ(0.7f), AboutZ(0.7f)};
    TestReadStream equal(t.Build());
    ASSERT_TRUE(track.QuaternionTrack_Read(equal));
    for (const MAT_Quaternion& q : track.m_Tangents) ExpectQuatNear(q, AboutZ(0.7f), 1e-6f);

    // Non-looping: the ends use themselves as the missing neighbour.
    const MAT_Quaternion k[4] = {AboutZ(0), {0.2f, 0, 0.3f, 0.93273791f}, AboutZ(1.2f), {0, 0.6f, 0, 0.8f}};
    t.keys.assign(k, k + 4);
    TestReadStream open(t.Build());
    ASSERT_TRUE(track.QuaternionTrack_Read(open));
    ASSERT_EQ(track.m_Tangents.Array_GetCount(), 4);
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
    ASSERT_TRUE(track.QuaternionTrack_Read(looping));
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
        ASSERT_TRUE(track.QuaternionTrack_Read(in));
        EXPECT_EQ(track.m_Tangents.Array_GetCount(), 0);
        EXPECT_EQ(track.m_Keys.Array_GetCount(), 4);
    }
}

TEST(IntQuaternionTrack, ConstantTracks)
{
    INT_QuaternionTrack track;
    TrackBytes t;
    t.constant = 1;
    t.keys = {AboutZ(0.4f)};
    TestReadStream one(t.Build());
    ASSERT_TRUE(track.QuaternionTrack_Read(one));
    ExpectQuatNear(track.m_ConstantRotation, AboutZ(0.4f), 0.0f);
    EXPECT_EQ(track.m_Keys.Array_GetCount(), 0); // short constant tracks keep only the rotation
    EXPECT_EQ(track.m_Tangents.Array_GetCount(), 0);
    EXPECT_EQ(one.File_GetBytesLeft(), 0u);

    t.keys = {AboutZ(0.1f), AboutZ(0.2f), AboutZ(0.3f)};
    TestReadStream three(t.Build());
    ASSERT_TRUE(track.QuaternionTrack_Read(three));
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
        track.m_Mode = 7;
        TestReadStream in(std::vector<unsigned char>(full.begin(), full.begin() + static_cast<long>(size)));
        LogCapture log;
        ASSERT_FALSE(track.QuaternionTrack_Read(in));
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
        EXPECT_FALSE(track.QuaternionTrack_Read(in));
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
    EXPECT_TRUE(track.QuaternionTrack_Read(emptyIn));
    TrackBytes two;
    two.word3 = INT_QuaternionTrack::kFlagLoops;
    two.keys = {AboutZ(0), AboutZ(1)};
    TestReadStream twoIn(two.Build());
    EXPECT_TRUE(track.QuaternionTrack_Read(twoIn));
    EXPECT_EQ(track.m_Tangents.Array_GetCount(), 2);
}
