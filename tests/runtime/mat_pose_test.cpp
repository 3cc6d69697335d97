/*
 * Checks how a pose tracks changes, combines, interpolates, and is read from a binary record or
 * from named section entries. Expected poses are built with MakePose and AxisAngle and compared
 * part by part by the Expect helpers. The change test reads the recompute flag around each step,
 * since reading the placement clears it and so the order of the calls matters. The binary test
 * passes bytes from a write stream to read streams, and the tag test feeds small in-memory
 * sections to a pose that is built anew for each row.
 */
#include "runtime/mat_pose.h"

#include "runtime/math_test_streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace
{
// A DES section reduced to the two getters a pose reads.
struct FakeSection
{
    std::map<std::u16string, std::vector<float>> items;

    static std::u16string Key(const MOS_StringTemp& name)
    {
        // The length comes from the name itself, so the text needs no terminating zero.
        return std::u16string(name.m_Text, static_cast<size_t>(name.m_Length));
    }
    int32_t Section_GetF32(const MOS_StringTemp& name, float& out, int32_t)
    {
        const auto it = items.find(Key(name));
        // An entry of another size counts as missing: three values under this name return 0 and
        // leave out untouched.
        if (it == items.end() || it->second.size() != 1) return 0;
        out = it->second[0];
        return 1;
    }
    int32_t Section_GetVector3(const MOS_StringTemp& name, float* out, int32_t)
    {
        const auto it = items.find(Key(name));
        if (it == items.end() || it->second.size() != 3) return 0;
        for (int i = 0; i < 3; ++i) out[i] = it->second[i];
        return 1;
    }
};

// The axis is taken by value because it is normalised in place. Half the angle goes into the
// quaternion: axis {0, 0, 1} with angle 1 gives z = sin 0.5, about 0.479, and w = cos 0.5, about
// 0.878.
MAT_Quaternion AxisAngle(MAT_Vector3 axis, float a)
{
    axis.Normalize();
    const float s = std::sin(a / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(a / 2)};
}

void ExpectVecNear(const MAT_Vector3& a, const MAT_Vector3& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectSameRotation(MAT_Quaternion a, const MAT_Quaternion& b, float tol)
{
    // q and -q are the same rotation. With a negative dot product a is flipped first, otherwise
    // equal rotations would differ in all their nonzero parts.
    if (a.Quaternion_Dot(b) < 0) a = {-a.x, -a.y, -a.z, -a.w};
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

void ExpectPoseNear(const MAT_Pose& a, const MAT_Pose& b, float tol)
{
    ExpectVecNear(a.Pose_GetPosition(), b.Pose_GetPosition(), tol);
    ExpectSameRotation(a.Pose_GetRotation(), b.Pose_GetRotation(), tol);
    ExpectVecNear(a.Pose_GetScale(), b.Pose_GetScale(), tol);
}

MAT_Pose MakePose(MAT_Vector3 p, MAT_Quaternion q, MAT_Vector3 s)
{
    MAT_Pose pose;
    pose.Pose_Set(p, q, s);
    return pose;
}
} // namespace

TEST(MatPose, ChangeRuleAndOwnedSystem)
{
    MAT_Pose pose(2);
    EXPECT_EQ(pose.Pose_GetRecomputeFlag(), 0);
    pose.Pose_Set({1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}); // rotation and scale equal bit for bit
    EXPECT_EQ(pose.Pose_GetRecomputeFlag(), 0);
    EXPECT_TRUE(pose.Pose_PeekCoordinateSystem()->origin == MAT_Vector3({1, 2, 3}));

    // The w of 2 differs from the stored 1, so the flag rises although normalising brings back the
    // same rotation: the comparison is made on the incoming values.
    pose.Pose_Set({4, 5, 6}, {0, 0, 0, 2}, {1, 1, 1});
    EXPECT_EQ(pose.Pose_GetRecomputeFlag(), 1);
    EXPECT_EQ(pose.Pose_GetRotation().w, 1.0f);
    // Origin follows at once, the axes only when the placement is read.
    const MAT_Quaternion q = AxisAngle({0, 0, 1}, 1.0f);
    pose.Pose_Set({7, 8, 9}, q, {2, 2, 2});
    EXPECT_TRUE(pose.Pose_PeekCoordinateSystem()->origin == MAT_Vector3({7, 8, 9}));
    // Still the old unit axis while the flag is up; the read below brings the axes up to date and
    // clears the flag.
    EXPECT_EQ(pose.Pose_PeekCoordinateSystem()->axes.row[0].x, 1.0f);
    MAT_CoordinateSystem s;
    pose.Pose_GetCoordinateSystem(&s);
    EXPECT_EQ(pose.Pose_GetRecomputeFlag(), 0);
    // Row 0 is the x axis turned by 1 radian about z and scaled by 2, about {1.081, 1.683, 0}.
    ExpectVecNear(s.axes.row[0], {2 * std::cos(1.0f), 2 * std::sin(1.0f), 0}, 1e-6f);

    // Without an owned system the placement is computed each time.
    MAT_Pose plain;
    plain.Pose_Set({1, 0, 0}, q, {1, 1, 3});
    plain.Pose_GetCoordinateSystem(&s);
    EXPECT_TRUE(s.origin == MAT_Vector3({1, 0, 0}));
    ExpectVecNear(s.axes.row[2], {0, 0, 3}, 1e-6f);

    // Copies own no system; assigning to itself changes nothing.
    const MAT_Pose copy(pose);
    EXPECT_FALSE(copy.Pose_HasCoordinateSystem());
    // The copy starts with the flag up although its source had it cleared just before.
    EXPECT_EQ(copy.Pose_GetRecomputeFlag(), 1);
    pose.Pose_Assign(pose);
    EXPECT_EQ(pose.Pose_GetRecomputeFlag(), 0);

    // From a coordinate system: position, rotation and scale split off the axes.
    MAT_Pose fromSystem(2);
    // s still holds the placement of the plain pose: origin {1, 0, 0}, rotation q, scale {1, 1,
    // 3}. Reusing s for something else above would break these expectations.
    fromSystem.Pose_SetFromCoordinateSystem(s);
    ExpectVecNear(fromSystem.Pose_GetScale(), {1, 1, 3}, 1e-6f);
    ExpectSameRotation(fromSystem.Pose_GetRotation(), q, 1e-6f);
    EXPECT_EQ(fromSystem.Pose_GetRecomputeFlag(), 0);

    EXPECT_TRUE(MAT_Pose::GetStaticDefault().Pose_HasCoordinateSystem());
}

TEST(MatPose, Combinations)
{
    const MAT_Pose identity;
    // The parent keeps unit scale. An uneven parent scale over a rotated child gives shear, which
    // position, rotation and scale can't express, and the point check below would fail.
    const MAT_Pose p = MakePose({1, 2, 3}, AxisAngle({1, 1, 0}, 0.8f), {1, 1, 1});
    const MAT_Pose c = MakePose({-2, 0.5f, 4}, AxisAngle({0, 1, 2}, -1.4f), {2, 0.5f, 1});
    ExpectPoseNear(identity.Pose_Combine(c), c, 1e-6f);
    ExpectPoseNear(p.Pose_Combine(identity), p, 1e-6f);

    // The combined pose maps a point as the child, then the parent.
    const MAT_Pose pc = p.Pose_Combine(c);
    MAT_CoordinateSystem sp, sc, spc;
    // The placements are read from temporary copies, which own no system and so compute it on the
    // spot.
    MAT_Pose(p).Pose_GetCoordinateSystem(&sp);
    MAT_Pose(c).Pose_GetCoordinateSystem(&sc);
    MAT_Pose(pc).Pose_GetCoordinateSystem(&spc);
    const MAT_Vector3 v{0.3f, -1, 2};
    ExpectVecNear(spc.CoordinateSystem_Transform(v),
                  sp.CoordinateSystem_Transform(sc.CoordinateSystem_Transform(v)), 1e-5f);
    MAT_Pose inPlace = p;
    inPlace.Pose_CombineInPlace(c);
    // Tolerance 0: both ways of combining must give equal numbers, not just close ones.
    ExpectPoseNear(inPlace, pc, 0.0f);

    ExpectPoseNear(p.Pose_CombineInverse(p), identity, 1e-6f);
    // Undoing p on p * c leaves c. Two combinations add up their rounding, hence the wider
    // tolerance.
    ExpectPoseNear(p.Pose_CombineInverse(pc), c, 1e-5f);

    MAT_Pose blend;
    blend.Pose_Interpolate(identity, c, 0.5f);
    // Halfway from {0, 0, 0} to {-2, 0.5, 4}, and for the scale from {1, 1, 1} to {2, 0.5, 1}. The
    // angle halves from -1.4 to -0.7. At the midpoint a normalised linear blend and a spherical
    // one agree, so this doesn't tell them apart.
    ExpectVecNear(blend.Pose_GetPosition(), {-1, 0.25f, 2}, 1e-6f);
    ExpectVecNear(blend.Pose_GetScale(), {1.5f, 0.75f, 1}, 1e-6f);
    ExpectSameRotation(blend.Pose_GetRotation(), AxisAngle({0, 1, 2}, -0.7f), 1e-3f);
}

TEST(MatPose, BinaryRecord)
{
    const MAT_Pose pose = MakePose({1, -2, 3.5f}, AxisAngle({0, 0, 1}, 0.5f), {1, 2, 3});
    TestWriteStream out;
    EXPECT_TRUE(pose.Pose_WriteBinary(out));
    // Ten floats make 40 bytes: position at 0 to 2, rotation x, y, z, w at 3 to 6, scale at 7 to
    // 9. Four reserved bytes follow.
    ASSERT_EQ(out.data.size(), 44u);
    float f[10];
    std::memcpy(f, out.data.data(), sizeof f);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[2], 3.5f);
    EXPECT_EQ(f[5], pose.Pose_GetRotation().z);
    EXPECT_EQ(f[8], 2.0f);

    // Reading ignores the reserved bytes.
    std::vector<unsigned char> bytes = out.data;
    for (int i = 40; i < 44; ++i) bytes[i] = 0xAB;
    TestReadStream in(bytes);
    MAT_Pose read;
    ASSERT_TRUE(read.Pose_ReadBinary(in));
    ExpectPoseNear(read, pose, 0.0f);

    // 40 bytes left: false, and the pose is unchanged; a failed stream stays failed.
    TestReadStream shortStream(std::vector<unsigned char>(out.data.begin(), out.data.begin() + 40));
    MAT_Pose untouched = MakePose({9, 9, 9}, {0, 0, 0, 1}, {1, 1, 1});
    EXPECT_FALSE(untouched.Pose_ReadBinary(shortStream));
    EXPECT_TRUE(untouched.Pose_GetPosition() == MAT_Vector3({9, 9, 9}));
    // There are now enough bytes for a record, but the earlier short read has left its mark on the
    // stream.
    shortStream.data.resize(200);
    EXPECT_FALSE(untouched.Pose_ReadBinary(shortStream));

    // A record with an unnormalised rotation is stored normalised.
    bytes = out.data;
    const float w = 2.0f, zero = 0.0f;
    // Bytes 12 to 27 hold the rotation, which becomes {0, 0, 0, 2} and must be read as w = 1.
    std::memcpy(&bytes[12], &zero, 4);
    std::memcpy(&bytes[16], &zero, 4);
    std::memcpy(&bytes[20], &zero, 4);
    std::memcpy(&bytes[24], &w, 4);
    TestReadStream twice(bytes);
    ASSERT_TRUE(read.Pose_ReadBinary(twice));
    EXPECT_EQ(read.Pose_GetRotation().w, 1.0f);
}

TEST(MatPose, DESTags)
{
    EXPECT_EQ(FakeSection::Key(MAT_Pose::POSE_DES_TAG::GetText(MAT_Pose::POSE_DES_TAG::Rre)), u"Rre");
    MAT_Pose::POSE_DES_TAG tag;
    EXPECT_TRUE(tag.StaticEnumBase_FromString(u"Rim"));
    EXPECT_EQ(tag.StaticEnumBase_GetValue(), MAT_Pose::POSE_DES_TAG::Rim);
    EXPECT_FALSE(tag.StaticEnumBase_SetValue(5));

    const MAT_Quaternion base = AxisAngle({1, 0, 0}, 1.0f);
    struct Case
    {
        const char* name;
        std::map<std::u16string, std::vector<float>> items;
        // With 0 a missing entry keeps the pose's own value, with 1 it takes the default pose's.
        int useDefault;
        MAT_Vector3 position;
        MAT_Quaternion rotation;
        MAT_Vector3 scale;
    };
    // Each row starts from {5, 6, 7}, base and {2, 2, 2}. With only the real part 0, base's vector
    // part {0.479, 0, 0} stays and normalises to {1, 0, 0, 0}. With only the vector part {0, 0.6,
    // 0}, w is the default 1; the length is the root of 1.36, about 1.166, giving 0.514 and 0.857.
    const Case cases[] = {
        {"empty, own values", {}, 0, {5, 6, 7}, base, {2, 2, 2}},
        {"empty, default pose", {}, 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
        {"position and scale", {{u"P", {1, 2, 3}}, {u"S", {4, 5, 6}}}, 0, {1, 2, 3}, base, {4, 5, 6}},
        {"angles win over the quaternion parts",
         {{u"R", {0, 0, 1.0f}}, {u"Rre", {0}}, {u"Rim", {1, 0, 0}}},
         1,
         {0, 0, 0},
         AxisAngle({0, 0, 1}, 1.0f),
         {1, 1, 1}},
        {"real part only keeps the vector part", {{u"Rre", {0}}}, 0, {5, 6, 7}, {1, 0, 0, 0}, {2, 2, 2}},
        {"vector part only",
         {{u"Rim", {0, 0.6f, 0}}},
         1,
         {0, 0, 0},
         {0, 0.51449576f, 0, 0.85749293f},
         {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MAT_Pose pose = MakePose({5, 6, 7}, base, {2, 2, 2});
        FakeSection section{c.items};
        pose.Pose_ReadFromDES(section, c.useDefault);
        ExpectVecNear(pose.Pose_GetPosition(), c.position, 0.0f);
        ExpectSameRotation(pose.Pose_GetRotation(), c.rotation, 1e-6f);
        ExpectVecNear(pose.Pose_GetScale(), c.scale, 0.0f);
    }
}
