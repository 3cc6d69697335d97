#include "render/mesh/kin_data_source.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"

#include "data/des_test_util.h"
#include "platform/os_time.h"
#include "render/mesh/msh_byte_stream.h"
#include "runtime/math_test_streams.h"
#include "support/log_capture.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

MAT_Pose MakePose(MAT_Vector3 p, MAT_Quaternion q = {0, 0, 0, 1}, MAT_Vector3 s = {1, 1, 1})
{
    MAT_Pose pose;
    pose.Pose_Set(p, q, s);
    return pose;
}

// root <- arm <- hand, plus a second root.
void MakeSkeleton(KIN_Tree_DataStatic& skeleton)
{
    skeleton.m_RootOffset.Pose_Set({0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1});
    const char16_t* names[] = {u"root", u"arm", u"hand", u"other"};
    const int16_t parents[] = {-1, 0, 1, -1};
    skeleton.m_Bones.assign(4, KIN_Node_DataStatic());
    for (int i = 0; i < 4; ++i)
    {
        KIN_Node_DataStatic& b = skeleton.m_Bones[i];
        b.m_Owner = &skeleton;
        b.m_BoneIndex = static_cast<int16_t>(i);
        b.m_ParentIndex = parents[i];
        b.m_Name = names[i];
        b.Pose_Set({1, 0, 0}, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, {1, 1, 1});
    }
}

TEST(KinSkeleton, BinaryRoundTripAndBindTransforms)
{
    KIN_Tree_DataStatic source;
    MakeSkeleton(source);
    std::vector<uint8_t> bytes;
    source.Write(bytes);
    KIN_Tree_DataStatic read;
    ASSERT_TRUE(read.ReadFromBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(read.DataStatic_GetBoneCount(), 4);
    EXPECT_EQ(read.m_Bones[2].m_Name, u"hand");
    EXPECT_EQ(read.m_Bones[2].m_ParentIndex, 1);
    EXPECT_NEAR(read.m_RootOffset.Pose_GetPosition().z, 1.0f, 1e-6f);
    // hand: root offset, then three times (move 1 along x, turn 90 degrees about z).
    const MAT_CoordinateSystem& hand = read.m_Bones[2].Node_GetBindWorld(read.m_RootOffset);
    EXPECT_NEAR(hand.origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(hand.origin.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hand.origin.z, 1.0f, 1e-5f);
    const MAT_CoordinateSystem identity =
        hand.CoordinateSystem_Multiply(read.m_Bones[2].Node_GetInverseBindWorld());
    EXPECT_NEAR(identity.axes.row[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(identity.origin.y, 0.0f, 1e-5f);

    EXPECT_EQ(read.DataStatic_FindBone(u"ARM", 0), -1);
    EXPECT_EQ(read.DataStatic_FindBone(u"ARM", 1), 1);

    std::vector<uint8_t> old = {2, 1}; // version 258
    KIN_Tree_DataStatic empty;
    EXPECT_TRUE(empty.ReadFromBytes(old.data(), old.size()));
    EXPECT_EQ(empty.DataStatic_GetBoneCount(), 0);
}

TEST(KinSkeleton, MalformedSkeletonsAreRejected)
{
    LogCapture log;
    KIN_Tree_DataStatic source;
    MakeSkeleton(source);
    std::vector<uint8_t> bytes;
    source.Write(bytes);
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        KIN_Tree_DataStatic cut;
        ASSERT_FALSE(cut.ReadFromBytes(bytes.data(), n)) << n;
    }
    struct Case
    {
        const char* name;
        int16_t parents[4];
    } cases[] = {{"beyond", {-1, 0, 4, -1}},
                 {"negative", {-1, 0, -2, -1}},
                 {"cycle", {-1, 2, 1, -1}},
                 {"self", {0, 0, 1, -1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KIN_Tree_DataStatic bad;
        MakeSkeleton(bad);
        for (int i = 0; i < 4; ++i) bad.m_Bones[i].m_ParentIndex = c.parents[i];
        std::vector<uint8_t> b;
        bad.Write(b);
        KIN_Tree_DataStatic read;
        EXPECT_FALSE(read.ReadFromBytes(b.data(), b.size()));
        EXPECT_EQ(read.DataStatic_GetBoneCount(), 0);
    }
    // A bone count far beyond the data.
    std::vector<uint8_t> huge = bytes;
    huge[50] = 0xFF;
    huge[51] = 0xFF;
    KIN_Tree_DataStatic read;
    EXPECT_FALSE(read.ReadFromBytes(huge.data(), huge.size()));
}

TEST(KinSkeleton, DesSkeletons)
{
    DesTempDir dir;
    WriteFile(dir.Path("none.brh"), "[Other]\n{\nx = 1\n}\n");
    KIN_Tree_DataStatic single;
    ASSERT_TRUE(single.LoadFromDES(Wide(dir.Path("none.brh"))));
    ASSERT_EQ(single.DataStatic_GetBoneCount(), 1);
    EXPECT_EQ(single.m_Bones[0].m_Name, u"Bone-0");
    EXPECT_NEAR(single.m_Bones[0].Node_GetBindWorld(single.m_RootOffset).axes.row[1].y, 1.0f, 1e-6f);

    WriteFile(dir.Path("two.brh"),
              "[Bone]\n{\n[B0]\n{\nN = \"hip\"\nF = -1\nP = 0.0,0.0,2.0\n}\n"
              "[B1]\n{\nN = \"leg\"\nF = 0\nR = 0.0,0.0,0.0\nRre = 0.0\nRim = 1.0,0.0,0.0\n}\n}\n");
    KIN_Tree_DataStatic two;
    ASSERT_TRUE(two.LoadFromDES(Wide(dir.Path("two.brh"))));
    ASSERT_EQ(two.DataStatic_GetBoneCount(), 2);
    EXPECT_NEAR(two.m_Bones[1].Pose_GetRotation().w, 1.0f, 1e-6f); // "R" wins over "Rre"/"Rim"
    EXPECT_NEAR(two.m_Bones[1].Node_GetBindWorld(two.m_RootOffset).origin.z, 2.0f, 1e-6f);

    LogCapture log;
    WriteFile(dir.Path("cycle.brh"),
              "[Bone]\n{\n[B0]\n{\nN = \"a\"\nF = 1\n}\n[B1]\n{\nN = \"b\"\nF = 0\n}\n}\n");
    KIN_Tree_DataStatic cycle;
    EXPECT_FALSE(cycle.LoadFromDES(Wide(dir.Path("cycle.brh"))));
    KIN_Tree_DataStatic missing;
    EXPECT_FALSE(missing.LoadFromDES(Wide(dir.Path("missing.brh"))));
    WriteFile(dir.Path("cut.brh"), "[Bone]\n{\n[B0]\n{\nN = \"hip\"\nF = ");
    KIN_Tree_DataStatic cut;
    EXPECT_FALSE(cut.LoadFromDES(Wide(dir.Path("cut.brh"))));
    WriteFile(dir.Path("far.brh"), "[Bone]\n{\n[B0]\n{\nN = \"hip\"\nF = 70000\n}\n}\n");
    KIN_Tree_DataStatic far;
    EXPECT_FALSE(far.LoadFromDES(Wide(dir.Path("far.brh"))));
}

TEST(KinTree, UpdateComposesAndModificationScales)
{
    KIN_Tree_DataStatic skeleton;
    MakeSkeleton(skeleton);
    for (auto& b : skeleton.m_Bones) b.Node_GetBindWorld(skeleton.m_RootOffset);
    KIN_Tree tree;
    tree.Tree_SetSkeleton(&skeleton);
    ASSERT_EQ(tree.Tree_GetNodeCount(), 4);
    // In the bind pose every skinning transform is the identity.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(tree.Tree_GetNode(i).m_Skinning.axes.row[0].x, 1.0f, 1e-5f);
        EXPECT_NEAR(tree.Tree_GetNode(i).m_Skinning.origin.y, 0.0f, 1e-5f);
    }
    EXPECT_NEAR(tree.Tree_GetNode(0).m_World.origin.z, 1.0f, 1e-6f);

    KIN_Tree_DataByIndex modifier;
    modifier.m_Tracks.resize(2);
    modifier.m_Tracks[0].m_Name = u"root";
    modifier.m_Tracks[0].m_Keys = {MakePose({0, 0, 0}, {0, 0, 0, 1}, {1, 3, 1})};
    modifier.m_Tracks[1].m_Name = u"arm";
    modifier.m_Tracks[1].m_Keys = {MakePose({0, 0, 0}, {0, 0, 0, 1}, {2, 1, 1})};
    KIN_Tree_Skeleton_Modification modification;
    modification.Modification_Build(skeleton, modifier);
    EXPECT_EQ(modification.m_Table[1].scale.x, 2.0f);
    EXPECT_EQ(modification.m_Table[1].scale.y, 3.0f);
    EXPECT_EQ(modification.m_Table[1].active, 1);
    EXPECT_EQ(modification.m_Table[2].active, 0); // no track, even under scaled parents
    KIN_Node& arm = tree.Tree_GetNode(1);
    arm.Node_SetSkeletonModification(&modification);
    EXPECT_NEAR(std::sqrt(arm.m_ScaledWorld.axes.row[0].Vector3_GetLengthSquared()), 2.0f, 1e-5f);
    KIN_Node& hand = tree.Tree_GetNode(2);
    hand.Node_SetSkeletonModification(&modification);
    EXPECT_EQ(std::memcmp(&hand.m_ScaledSkinning, &hand.m_Skinning, sizeof hand.m_Skinning), 0);
    std::vector<std::vector<std::u16string>> palettes = {{u"root", u"arm"}};
    EXPECT_TRUE(modification.Modification_CoversMesh(&palettes, 0));
    palettes.push_back({u"tail"});
    EXPECT_FALSE(modification.Modification_CoversMesh(&palettes, 0));
}

// ---- animation files ----

void VectorTrack(std::vector<unsigned char>& out, float scale, float span, uint32_t constant, float x)
{
    Append(out, 0.0f);
    Append(out, scale);
    Append(out, span);
    Append(out, 2u);
    Append(out, constant);
    Append(out, static_cast<int32_t>(2));
    for (float v : {0.0f, x})
    {
        Append(out, v);
        Append(out, 0.0f);
        Append(out, 0.0f);
        Append(out, 1.0f / span);
    }
    Append(out, 0.0f);
    Append(out, span);
}

void RotationTrack(std::vector<unsigned char>& out, uint32_t constant)
{
    Append(out, static_cast<int32_t>(2));
    Append(out, 0.0f);
    Append(out, 1.0f);
    Append(out, 1.0f);
    Append(out, 2u);
    Append(out, constant);
    Append(out, static_cast<int32_t>(constant ? 1 : 2));
    for (int k = 0; k < (constant ? 1 : 2); ++k)
    {
        for (float f : {0.0f, 0.0f, k ? 1.0f : 0.0f, k ? 0.0f : 1.0f}) Append(out, f);
        Append(out, 1.0f);
    }
    for (int k = 0; k < (constant ? 1 : 2); ++k) Append(out, float(k));
}

// The track form: version 258 with names; every track moves x from 0 to 1 over its span.
std::vector<unsigned char> TrackFile(const std::vector<float>& spans, bool constantRotation = false,
                                     bool constantPosition = false)
{
    std::vector<unsigned char> out;
    Append(out, static_cast<uint16_t>(258));
    Append(out, static_cast<int32_t>(spans.size()));
    int i = 0;
    for (float span : spans)
    {
        const std::u16string name = u"bone" + std::u16string(1, char16_t(u'0' + i++));
        Append(out, static_cast<uint32_t>(name.size()));
        for (char16_t c : name) Append(out, c);
        RotationTrack(out, constantRotation);
        VectorTrack(out, 1.0f, span, constantPosition, 1.0f);
        VectorTrack(out, 1.0f, span, 1, 1.0f); // constant scale 1
    }
    return out;
}

TEST(KinAnimation, ResamplingFrameCounts)
{
    struct Case
    {
        float span;
        int32_t keys;
        float duration;
    } cases[] = {{1.0f, 60, 1.0f}, {0.5f, 30, 0.5f}, {1.0f / 3.0f, 21, 1.0f / 3.0f}, {0.25f, 15, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.span);
        KIN_Tree_DataByIndex animation(0);
        TestReadStream s(TrackFile({c.span}));
        ASSERT_TRUE(animation.Animation_Read(s));
        ASSERT_EQ(animation.m_Tracks.size(), 1u);
        const KIN_Node_DataByIndex& t = animation.m_Tracks[0];
        EXPECT_EQ(static_cast<int32_t>(t.m_Keys.size()), c.keys);
        EXPECT_EQ(t.m_LastFrame, c.keys - 1);
        EXPECT_NEAR(t.m_Duration, c.duration, 1e-6f);
        EXPECT_NEAR(t.m_Keys.back().Pose_GetPosition().x, 1.0f, 1e-5f);
        EXPECT_EQ(t.m_Name, u"bone0");
    }
    KIN_Tree_DataByIndex half(1);
    TestReadStream s(TrackFile({1.0f}));
    ASSERT_TRUE(half.Animation_Read(s));
    const KIN_Node_DataByIndex& t = half.m_Tracks[0];
    EXPECT_EQ(t.m_Keys.size(), 31u);
    EXPECT_EQ(t.m_LastFrame, 59);
    EXPECT_TRUE(t.m_Flags & KIN_Node_DataByIndex::kHalfRate);
    EXPECT_NEAR(t.m_Keys[15].Pose_GetPosition().x, 15.0f / 29.0f, 1e-5f); // 30 samples over the duration
    EXPECT_NEAR(t.m_Keys[29].Pose_GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(t.m_Keys[30].Pose_GetPosition().x, 1.0f, 1e-5f); // key 29 pushed twice towards the end

    KIN_Tree_DataByIndex constant(1);
    TestReadStream cs(TrackFile({5.0f}, true, true));
    ASSERT_TRUE(constant.Animation_Read(cs));
    EXPECT_EQ(constant.m_Tracks[0].m_LastFrame, 1);
    EXPECT_EQ(constant.m_Tracks[0].m_Keys.size(), 2u);

    KIN_Tree_DataByIndex two(0);
    TestReadStream ts(TrackFile({0.5f, 0.5f, 1.0f}));
    ASSERT_TRUE(two.Animation_Read(ts));
    EXPECT_EQ(two.m_Duration, 1.0f);
    EXPECT_EQ(two.m_Flags & KIN_Tree_DataByIndex::kSameLastFrame, 0u);
}

TEST(KinAnimation, MalformedFilesAreRejected)
{
    LogCapture log;
    const auto good = TrackFile({1.0f, 0.5f});
    for (size_t n = 0; n < good.size(); ++n)
    {
        TestReadStream s(std::vector<unsigned char>(good.begin(), good.begin() + n));
        KIN_Tree_DataByIndex animation(0);
        ASSERT_FALSE(animation.Animation_Read(s)) << n;
    }
    for (float span : {-1.0f, 1.0e9f, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(span);
        TestReadStream s(TrackFile({span}));
        KIN_Tree_DataByIndex animation(1);
        EXPECT_FALSE(animation.Animation_Read(s));
    }
    auto negative = TrackFile({});
    negative.resize(2);
    Append(negative, static_cast<int32_t>(-5));
    TestReadStream n(negative);
    KIN_Tree_DataByIndex animation(0);
    EXPECT_FALSE(animation.Animation_Read(n));
    auto old = TrackFile({1.0f});
    old[0] = 0; // version 256
    TestReadStream o(old);
    EXPECT_FALSE(animation.Animation_Read(o));
    // Equal key times in a track: finite keys.
    auto equal = TrackFile({1.0f});
    TestReadStream e(equal);
    EXPECT_TRUE(animation.Animation_Read(e));
}

TEST(KinAnimation, DesFormAndBakedRoundTrip)
{
    DesTempDir dir;
    WriteFile(dir.Path("walk.boa"), "[Animation]\n{\n[B0]\n{\nN = \"arm\"\n"
                                    "[SV0]\n{\nT = 0.0\nP = 0.0,0.0,0.0\n}\n"
                                    "[SV1]\n{\nT = 0.1\nP = 1.0,0.0,0.0\n}\n"
                                    "[SV2]\n{\nT = 1.0\nP = 2.0,0.0,0.0\nS = 2.0,2.0,2.0\n}\n}\n}\n");
    KIN_Tree_DataByIndex animation(1);
    ASSERT_TRUE(animation.Animation_LoadFromDES(Wide(dir.Path("walk.boa"))));
    ASSERT_EQ(animation.m_Tracks.size(), 1u);
    EXPECT_FLOAT_EQ(animation.m_Duration, 1.0f);
    EXPECT_EQ(animation.m_Tracks[0].m_LastFrame, 2);

    MSH_ByteWriteStream out;
    animation.Animation_Write(out);
    MSH_ByteReadStream in(out.m_Bytes.data(), out.m_Bytes.size());
    uint16_t version = 0;
    uint32_t count = 0, keys = 0;
    std::u16string name;
    float duration = 0;
    ASSERT_TRUE(in.File_ReadBytes(&version, 2) && in.File_ReadBytes(&count, 4));
    EXPECT_EQ(version, 259);
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(MSH_ReadString(in, name) && in.File_ReadBytes(&duration, 4) && in.File_ReadBytes(&keys, 4));
    EXPECT_EQ(name, u"arm");
    EXPECT_EQ(duration, 1.0f);
    ASSERT_EQ(keys, 3u);
    for (uint32_t k = 0; k < keys; ++k)
    {
        MAT_Pose pose;
        ASSERT_TRUE(pose.Pose_ReadBinary(in));
        EXPECT_EQ(pose.Pose_GetPosition().x, float(k));
    }
    EXPECT_EQ(in.File_GetBytesLeft(), 0u);
    ASSERT_TRUE(animation.Animation_SaveBinary(Wide(dir.Path("walk.bab"))));

    LogCapture log;
    KIN_Tree_DataByIndex failed(0);
    EXPECT_FALSE(failed.Animation_LoadFromDES(Wide(dir.Path("missing.boa"))));
    WriteFile(dir.Path("other.boa"), "[Other]\n{\nx = 1\n}\n");
    EXPECT_FALSE(failed.Animation_LoadFromDES(Wide(dir.Path("other.boa"))));
    EXPECT_FALSE(failed.Animation_LoadBinary(Wide(dir.Path("missing.bab"))));
    WriteFile(dir.Path("cut.boa"), "[Animation]\n{\n[B0]\n{\nN = \"arm\"\n[SV0]\n{\nT = ");
    EXPECT_FALSE(failed.Animation_LoadFromDES(Wide(dir.Path("cut.boa"))));
    WriteFile(dir.Path("notime.boa"), "[Animation]\n{\n[B0]\n{\n[SV0]\n{\nP = 1.0,0.0,0.0\n}\n}\n}\n");
    EXPECT_FALSE(failed.Animation_LoadFromDES(Wide(dir.Path("notime.boa"))));
    EXPECT_TRUE(failed.m_Tracks.empty());
}

// ---- playback ----

class KinPlayback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = OS_GetServerTime();
        OS_SetServerTime(1000000);
        MakeSkeleton(m_Skeleton);
        for (auto& b : m_Skeleton.m_Bones) b.Node_GetBindWorld(m_Skeleton.m_RootOffset);
    }
    void TearDown() override { OS_SetServerTime(m_Saved); }
    void Advance(int64_t ms) { OS_SetServerTime(OS_GetServerTime() + ms); }

    // One track for "arm": last frame 59, half-rate keys k at x = k.
    static void Fill(KIN_Tree_DataByIndex& animation, float duration)
    {
        animation.m_Tracks.resize(1);
        KIN_Node_DataByIndex& t = animation.m_Tracks[0];
        t.m_Name = u"arm";
        t.m_Flags = KIN_Node_DataByIndex::kHalfRate;
        t.m_LastFrame = 59;
        t.m_Duration = duration;
        for (int k = 0; k <= 30; ++k) t.m_Keys.push_back(MakePose({float(k), 0, 0}));
        animation.Animation_UpdateSummary();
    }

    int64_t m_Saved = 0;
    KIN_Tree_DataStatic m_Skeleton;
};

TEST_F(KinPlayback, PhaseOnTheServerClock)
{
    KIN_Tree_DataByIndex animation(1);
    Fill(animation, 2.0f);
    KIN_DataSource_Animation source;
    source.DataSource_Start(&animation, 0, 0.0f, 1.0f, true, false);
    ASSERT_TRUE(source.DataSource_Update(&m_Skeleton));
    EXPECT_EQ(source.m_Phase, 0.0f);
    Advance(500);
    source.DataSource_Update(&m_Skeleton);
    EXPECT_FLOAT_EQ(source.m_Phase, 0.25f);
    Advance(2000);
    source.DataSource_Update(&m_Skeleton);
    EXPECT_NEAR(source.m_Phase, 0.25f, 1e-6f);

    KIN_DataSource_Animation fast;
    fast.DataSource_Start(&animation, 0, 0.0f, 2.0f, false, true);
    Advance(1500);
    fast.DataSource_Update(&m_Skeleton);
    EXPECT_EQ(fast.m_Phase, 1.0f);
    KIN_DataSource_Animation late;
    late.DataSource_Start(&animation, 2500, 0.0f, 2.0f, true, false);
    late.DataSource_Update(&m_Skeleton);
    EXPECT_FLOAT_EQ(late.m_Phase, 0.5f);
    KIN_DataSource_Animation phased;
    phased.DataSource_Start(&animation, 0, 0.3f, 1.0f, false, false);
    phased.DataSource_Update(&m_Skeleton);
    EXPECT_EQ(phased.m_Phase, 1.0f);

    // Frame 29 of a half-rate track is the blend of keys 14 and 15; unbound bones take the bind pose.
    KIN_Node arm(1), root(0);
    source.m_Phase = 0.5f;
    ASSERT_TRUE(source.DataSource_GetPose(arm));
    EXPECT_FLOAT_EQ(arm.Pose_GetPosition().x, 14.5f);
    source.m_Phase = 1.0f;
    source.DataSource_GetPose(arm);
    EXPECT_FLOAT_EQ(arm.Pose_GetPosition().x, 29.5f);
    for (float phase : {-3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        source.m_Phase = phase;
        ASSERT_TRUE(source.DataSource_GetPose(arm));
    }
    ASSERT_TRUE(source.DataSource_GetPose(root));
    EXPECT_FLOAT_EQ(root.Pose_GetPosition().x, 1.0f);
}

TEST_F(KinPlayback, ACycleIsDoneOnceItsLengthHasPassedOnTheServerClock)
{
    KIN_DataSource_Animation none;
    EXPECT_FALSE(none.DataSource_Animation_IsCycleDone());
    none.DataSource_Start(nullptr, 0, 0.0f, 1.0f, false, true);
    Advance(5000);
    EXPECT_FALSE(none.DataSource_Animation_IsCycleDone());

    // Two seconds at speed 2: one second; the clock starts with the first update.
    KIN_Tree_DataByIndex animation(1);
    Fill(animation, 2.0f);
    KIN_DataSource_Animation source;
    source.DataSource_Start(&animation, 0, 0.0f, 2.0f, false, false);
    Advance(3000);
    EXPECT_FALSE(source.DataSource_Animation_IsCycleDone());
    source.DataSource_Update(&m_Skeleton);
    Advance(999);
    EXPECT_FALSE(source.DataSource_Animation_IsCycleDone());
    Advance(1);
    EXPECT_TRUE(source.DataSource_Animation_IsCycleDone());
    // Restarted now: its clock runs from the start.
    source.DataSource_Start(&animation, 0, 0.0f, 2.0f, false, true);
    EXPECT_FALSE(source.DataSource_Animation_IsCycleDone());
    Advance(1000);
    EXPECT_TRUE(source.DataSource_Animation_IsCycleDone());
}

TEST_F(KinPlayback, CrossFadeBetweenSources)
{
    KIN_Tree_DataByIndex walk(1), sit(1);
    Fill(walk, 2.0f);
    Fill(sit, 2.0f);
    for (MAT_Pose& key : sit.m_Tracks[0].m_Keys) key.Pose_Set({100, 0, 0}, {0, 0, 0, 1}, {1, 1, 1});
    KIN_DataSource_Animation a, b;
    a.DataSource_Start(&walk, 0, 0.0f, 1.0f, true, true);
    b.DataSource_Start(&sit, 0, 0.0f, 1.0f, true, true);
    KIN_DataSource_TimeBlender blender;
    blender.DataSource_SetTarget(&a, 0.25f);
    EXPECT_EQ(blender.m_State, 1);
    EXPECT_EQ(blender.m_Weight, 1.0f);
    KIN_Tree tree;
    tree.Tree_SetSkeleton(&m_Skeleton);
    tree.Tree_Update(&blender);
    EXPECT_NEAR(tree.Tree_GetNode(1).Pose_GetPosition().x, 0.0f, 1e-5f);

    blender.DataSource_SetTarget(&b, 0.25f);
    EXPECT_EQ(blender.m_State, 0);
    tree.Tree_Update(&blender);
    Advance(50);
    tree.Tree_Update(&blender);
    EXPECT_NEAR(blender.m_Weight, 0.104f, 1e-6f);
    Advance(75);
    tree.Tree_Update(&blender);
    EXPECT_NEAR(blender.m_Weight, 0.5f, 1e-6f);
    EXPECT_EQ(blender.m_State, 0);
    const float mid = tree.Tree_GetNode(1).Pose_GetPosition().x;
    EXPECT_GT(mid, 40.0f);
    EXPECT_LT(mid, 60.0f);
    Advance(125);
    tree.Tree_Update(&blender);
    EXPECT_EQ(blender.m_State, 1);
    EXPECT_NEAR(tree.Tree_GetNode(1).Pose_GetPosition().x, 100.0f, 1e-4f);
    tree.Tree_Update(&blender);
    EXPECT_EQ(blender.m_State, 2);

    // A source without animation fails; the tree keeps its nodes as they were.
    KIN_DataSource_Animation idle;
    const MAT_Vector3 before = tree.Tree_GetNode(1).Pose_GetPosition();
    tree.Tree_Update(&idle);
    EXPECT_EQ(tree.Tree_GetNode(1).Pose_GetPosition().x, before.x);
}

TEST(KinConversion, DeltaPosesConvertTracks)
{
    KIN_Tree_DataStatic skeleton;
    MakeSkeleton(skeleton);
    KIN_Tree_DataByIndex first(0), second(0), animation(0);
    for (KIN_Tree_DataByIndex* a : {&first, &second, &animation})
    {
        a->m_Tracks.resize(2);
        a->m_Tracks[0].m_Name = u"root";
        a->m_Tracks[1].m_Name = u"arm";
    }
    first.m_Tracks[0].m_Keys = {MakePose({0, 0, 1})};
    second.m_Tracks[0].m_Keys = {MakePose({0, 0, 2})};
    first.m_Tracks[1].m_Keys = {MakePose({1, 0, 0})};
    second.m_Tracks[1].m_Keys = {MakePose({1, 0, 0})};
    animation.m_Tracks[0].m_Keys = {MakePose({0, 0, 1})};
    animation.m_Tracks[1].m_Keys = {MakePose({3, 0, 0})};
    animation.m_Tracks.push_back(KIN_Node_DataByIndex());
    animation.m_Tracks[2].m_Name = u"hand"; // missing in the references: left unchanged
    animation.m_Tracks[2].m_Keys = {MakePose({5, 0, 0})};
    KIN_Conversion conversion;
    conversion.Conversion_Build(skeleton, first, second);
    EXPECT_TRUE(conversion.m_Bones[2].m_Name.empty());
    EXPECT_FALSE(animation.Animation_Convert(nullptr));
    ASSERT_TRUE(animation.Animation_Convert(&conversion));
    EXPECT_NEAR(animation.m_Tracks[0].m_Keys[0].Pose_GetPosition().z, 2.0f, 1e-5f);
    EXPECT_NEAR(animation.m_Tracks[1].m_Keys[0].Pose_GetPosition().x, 3.0f, 1e-5f);
    EXPECT_EQ(animation.m_Tracks[2].m_Keys[0].Pose_GetPosition().x, 5.0f);
}
} // namespace

namespace
{
bool LoggedWith(const LogCapture& log, size_t from, const std::string& text)
{
    for (size_t i = from; i < log.m_Lines.size(); ++i)
        if (log.m_Lines[i].find(text) != std::string::npos) return true;
    return false;
}
} // namespace

// Every refusal of a skeleton or animation file logs an error that names the file.
TEST(KinFiles, RefusedFilesAreLoggedByName)
{
    LogCapture log;
    DesTempDir dir;
    KIN_Tree_DataStatic source;
    MakeSkeleton(source);
    std::vector<uint8_t> skeleton;
    source.Write(skeleton);
    for (size_t n = 0; n < skeleton.size(); ++n)
    {
        const std::string path = dir.Path("cut" + std::to_string(n) + ".bsk");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(skeleton.data()), long(n));
        const size_t from = log.m_Lines.size();
        KIN_Tree_DataStatic cut;
        ASSERT_FALSE(cut.Read(Wide(path))) << n;
        EXPECT_TRUE(LoggedWith(log, from, path)) << n;
    }

    std::vector<unsigned char> keyless;
    Append(keyless, static_cast<uint16_t>(257));
    Append(keyless, static_cast<int32_t>(1));
    RotationTrack(keyless, 1);
    for (float f : {0.0f, 1.0f, 1.0f}) Append(keyless, f); // position: no keys, not constant
    Append(keyless, 2u);
    Append(keyless, 0u);
    Append(keyless, static_cast<int32_t>(0));
    VectorTrack(keyless, 1.0f, 1.0f, 1, 1.0f);
    const auto good = TrackFile({1.0f, 0.5f});
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases = {{"keyless position", keyless}};
    for (size_t n = 0; n < good.size(); n += 7)
        cases.push_back({"cut", std::vector<unsigned char>(good.begin(), good.begin() + n)});
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Path("a" + std::to_string(index++) + ".bob");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), long(c.bytes.size()));
        const size_t from = log.m_Lines.size();
        KIN_Tree_DataByIndex animation(0);
        EXPECT_FALSE(animation.Animation_LoadBinary(Wide(path))) << c.bytes.size();
        EXPECT_TRUE(LoggedWith(log, from, path)) << c.bytes.size();
    }
}
