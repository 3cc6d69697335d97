// The follow-target record: its start values, the spot next to the target in every mode, the
// in-place tolerances, the side angles it draws and the deadline it arms.
#include "scene/behaviors/sgs_follow_target.h"

#include "base/mat_matrix3.h"
#include "base/mat_rng_uniform.h"
#include "scene/scene_world.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <set>

namespace
{
// The record takes its angles in radians while the tables here are written in degrees, so every
// conversion goes through this constant.
constexpr float kFollowPi = std::numbers::pi_v<float>;

// Only the first Euler angle is set; the other two stay as default-constructed angles. A positive
// heading turns +x towards +y: at 90 degrees an offset of (2, 0, 0) becomes (0, 2, 0), and the
// turned spots below rest on that.
MAT_Matrix3 FollowTurn(float degrees)
{
    MAT_Angle heading, zero;
    heading.Angle_Set(degrees * kFollowPi / 180.0f);
    return MAT_Matrix3::Matrix3_SetEulerAngles(heading, zero, zero);
}

// Each axis is compared on its own. The slack covers rounding from sines, cosines and the turned
// axes, so expected values can be given to seven decimals.
void FollowExpectNear(const MAT_Vector3& a, const MAT_Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

// Each test gets a new scene with a target and a follower, both at (2, 3, 0.5) with heading 0.
// Tests move the two with Place and advance scene time through m_Beat; the expected spots are
// worked out from these start places.
class FollowTargetTest : public SceneWorld
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base only returns from the base's own function. The wrapper
        // stops this set-up as well, before it would use a half-built world.
        ASSERT_NO_FATAL_FAILURE(SceneWorld::SetUp());
        m_Scene = MakeScene(4);
        ASSERT_NE(m_Scene, nullptr);
        // Beat 0 is spent here, so tests pass ++m_Beat and carry on from 1.
        Beat(m_Scene, 0);
        m_Target = MakeVisual(u"target");
        m_Follower = MakeVisual(u"follower");
        ASSERT_TRUE(m_Target && m_Follower);
        Place(m_Target, {2.0f, 3.0f, 0.5f}, 0.0f);
        Place(m_Follower, {2.0f, 3.0f, 0.5f}, 0.0f);
    }
    void TearDown() override
    {
        // The owners' nodes outlive the scenes that name them.
        std::vector<DAB_Node*> owners;
        // The node pointers are copied out before the base tears down, so the deletion afterwards
        // needs nothing from m_Owners.
        for (const auto& owner : m_Owners) owners.push_back(owner->m_Node);
        SceneWorld::TearDown();
        for (DAB_Node* node : owners) DeleteNode(node);
    }
    SGS_Visual* MakeVisual(const char16_t* name)
    {
        // The cast is unchecked; a null result passes through it and is caught by the assertion in
        // SetUp.
        return static_cast<SGS_Visual*>(
            m_Scene->Scene_CreateMember(u"SGS_Visual", name, m_Scene->Scene_GetMemberNode()));
    }
    // Sets origin and axes together, so the heading replaces the previous one and does not add to
    // it.
    static void Place(SGS_Visual* v, const MAT_Vector3& at, float headingDegrees)
    {
        MAT_CoordinateSystem system;
        system.origin = at;
        system.axes = FollowTurn(headingDegrees);
        v->Body_SetCoordinateSystem(system, 0);
    }
    // The follow behaviour's own record for the target.
    SGS_FollowTarget Standard(int32_t mode, float distance = 0.75f)
    {
        // Side angles reach 45 degrees either way in steps of 15. Tests that expect exact spots,
        // multiples or deadlines depend on these numbers, so changing one here means reworking
        // their tables.
        return SGS_FollowTarget(m_Target, mode, distance, kFollowPi / 4.0f, kFollowPi / 12.0f, 0.05f, 1.0f,
                                1.0f, 0.5f, 35.0f);
    }

    SGS_Scene* m_Scene = nullptr;
    SGS_Visual* m_Target = nullptr;
    SGS_Visual* m_Follower = nullptr;
    uint32_t m_Beat = 0;
};

TEST_F(FollowTargetTest, StartsWithItsValuesAndNoSpot)
{
    // Scene time has to be above 0 first, or a deadline of now + 35 could not be told from one
    // counted from 0.
    for (int i = 0; i < 15; ++i) Beat(m_Scene, ++m_Beat);
    const float now = m_Target->Body_GetSceneTime();
    ASSERT_GT(now, 0.0f);
    SGS_FollowTarget record = Standard(3);
    EXPECT_EQ(record.m_Target.Get(), m_Target);
    EXPECT_EQ(record.m_Flags, 0u);
    EXPECT_EQ(record.m_Mode, 3);
    EXPECT_FLOAT_EQ(record.m_Distance, 0.75f);
    EXPECT_FLOAT_EQ(record.m_SideAngleRange, kFollowPi / 4.0f);
    EXPECT_FLOAT_EQ(record.m_SideAngleStep, kFollowPi / 12.0f);
    EXPECT_FLOAT_EQ(record.m_ReplanDelay, 0.05f);
    EXPECT_FLOAT_EQ(record.m_ReplanPeriod, 1.0f);
    EXPECT_FLOAT_EQ(record.m_InPlaceRadius, 1.0f);
    EXPECT_FLOAT_EQ(record.m_InPlaceHeight, 0.5f);
    EXPECT_FLOAT_EQ(record.m_Timeout, 35.0f);
    EXPECT_FLOAT_EQ(record.m_Deadline, now + 35.0f);
    EXPECT_TRUE(record.FollowTarget_IsOffsetUnset());
    // A zero angle is marked by isZero, with sine and cosine already usable as 0 and 1.
    EXPECT_EQ(record.m_SideAngle.isZero, 1);
    EXPECT_EQ(record.m_SideAngle.sine, 0.0f);
    EXPECT_EQ(record.m_SideAngle.cosine, 1.0f);
    // A fixed side has no spot before the record is prepared.
    MAT_Vector3 spot;
    EXPECT_FALSE(record.FollowTarget_GetDesiredPosition(spot, m_Follower));
    EXPECT_FALSE(record.FollowTarget_IsInPlace(m_Follower, 0.0f));

    record.FollowTarget_SetSideAngleRange(0.5f, 0.1f);
    record.FollowTarget_SetReplanTimes(0.2f, 3.0f);
    record.FollowTarget_SetInPlaceTolerance(2.0f, 0.25f);
    EXPECT_EQ(std::vector<float>({record.m_SideAngleRange, record.m_SideAngleStep, record.m_ReplanDelay,
                                  record.m_ReplanPeriod, record.m_InPlaceRadius, record.m_InPlaceHeight}),
              std::vector<float>({0.5f, 0.1f, 0.2f, 3.0f, 2.0f, 0.25f}));

    // Without target: the deadline counts from 0, no coordinate system but identity, no spot.
    SGS_FollowTarget none(nullptr, 0, 0.75f, 0.0f, 0.0f, 0.05f, 1.0f, 1.0f, 0.5f, 35.0f);
    EXPECT_FLOAT_EQ(none.m_Deadline, 35.0f);
    EXPECT_TRUE(MAT_CoordinateSystem::CoordinateSystem_IsNear(
        none.FollowTarget_GetCoordinateSystem(), MAT_CoordinateSystem::GetStaticIdentity(), 0.0f));
    EXPECT_FALSE(none.FollowTarget_GetDesiredPosition(spot, m_Follower));
    EXPECT_FALSE(none.FollowTarget_Prepare(m_Follower, false));
    // The failed preparation also clears the deadline, which was 35 a few lines earlier.
    EXPECT_EQ(none.m_Deadline, 0.0f);
}

// A fixed side is taken when the record is prepared and then turns and moves with the target; the
// kept direction follows the follower every time.
TEST_F(FollowTargetTest, SpotsByModeAndSideAngle)
{
    // With side angle 0, modes 1 to 4 point along the target's +x, -x, +y and -y. A side angle
    // turns that direction: mode 1 at 30 degrees and distance 2 gives (1.732, 1), hence the spot
    // (3.732, 4). Turning the target by 90 degrees makes it (-1, 1.732), which from (-1, 1) lands
    // on (-2, 2.732). In mode 0 neither the side angle nor the target's heading changes the
    // result.
    struct Case
    {
        int32_t mode;
        float sideDegrees;
        float distance;
        MAT_Vector3 follower;
        MAT_Vector3 spot;       // target at (2, 3, 0.5), heading 0
        MAT_Vector3 turnedSpot; // target moved to (-1, 1, 2) and turned by 90 degrees
    } cases[] = {
        {1, 0.0f, 2.0f, {0, 0, 0}, {4.0f, 3.0f, 0.5f}, {-1.0f, 3.0f, 2.0f}},
        {2, 0.0f, 2.0f, {0, 0, 0}, {0.0f, 3.0f, 0.5f}, {-1.0f, -1.0f, 2.0f}},
        {3, 0.0f, 2.0f, {0, 0, 0}, {2.0f, 5.0f, 0.5f}, {-3.0f, 1.0f, 2.0f}},
        {4, 0.0f, 2.0f, {0, 0, 0}, {2.0f, 1.0f, 0.5f}, {1.0f, 1.0f, 2.0f}},
        {1, 30.0f, 2.0f, {0, 0, 0}, {2.0f + 1.7320508f, 4.0f, 0.5f}, {-2.0f, 1.0f + 1.7320508f, 2.0f}},
        {3, -45.0f, 1.0f, {0, 0, 0}, {2.0f + 0.7071068f, 3.7071068f, 0.5f}, {-1.7071068f, 1.7071068f, 2.0f}},
        // The follower stands above and behind: only the horizontal direction counts.
        {0, 15.0f, 0.75f, {2.0f, 6.0f, 4.0f}, {2.0f, 3.75f, 0.5f}, {-1.0f, 1.75f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.sideDegrees));
        // The previous case left the target moved and turned, so it is put back before the record
        // is built and prepared.
        Place(m_Target, {2.0f, 3.0f, 0.5f}, 0.0f);
        Place(m_Follower, c.follower, 0.0f);
        SGS_FollowTarget record = Standard(c.mode, c.distance);
        record.m_SideAngle.Angle_Set(c.sideDegrees * kFollowPi / 180.0f);
        // Marks the angle set above as already chosen, so preparing keeps it and does not draw a
        // random one.
        record.m_Flags |= SGS_FollowTarget::FT_SIDE_ANGLE_CHOSEN;
        ASSERT_TRUE(record.FollowTarget_Prepare(m_Follower, false));
        MAT_Vector3 spot;
        ASSERT_TRUE(record.FollowTarget_GetDesiredPosition(spot, m_Follower));
        FollowExpectNear(spot, c.spot);
        Place(m_Target, {-1.0f, 1.0f, 2.0f}, 90.0f);
        // In mode 0 the follower keeps its place relative to the target's old one: (0, 3) off.
        if (c.mode == 0) Place(m_Follower, {-1.0f, 4.0f, 0.0f}, 0.0f);
        // Asked again without another preparation: a fixed side has to follow the target's new
        // place and heading from what the record already holds.
        ASSERT_TRUE(record.FollowTarget_GetDesiredPosition(spot, m_Follower));
        FollowExpectNear(spot, c.turnedSpot);
    }
    // Mode 0 needs a follower to prepare; a mode beyond 4 has no offset.
    SGS_FollowTarget kept = Standard(0);
    EXPECT_FALSE(kept.FollowTarget_Prepare(nullptr, false));
    SGS_FollowTarget beyond = Standard(5);
    EXPECT_FALSE(beyond.FollowTarget_Prepare(m_Follower, false));
    MAT_Vector3 spot;
    EXPECT_FALSE(beyond.FollowTarget_GetDesiredPosition(spot, m_Follower));
    // A follower on the target's origin in mode 0 has no direction: the spot is the target's place.
    Place(m_Follower, {-1.0f, 1.0f, 2.0f}, 0.0f);
    // The record's only preparation failed, yet mode 0 still gives a spot, because it takes the
    // direction from the follower at the time of asking. The target still stands where the last
    // case left it.
    ASSERT_TRUE(kept.FollowTarget_GetDesiredPosition(spot, m_Follower));
    FollowExpectNear(spot, {-1.0f, 1.0f, 2.0f});
}

TEST_F(FollowTargetTest, InPlaceWithinTheToleranceGrownByItsFactor)
{
    // Spot (2, 4, 0.5): one unit along +y, radius 1, height 0.5.
    SGS_FollowTarget record = Standard(3, 1.0f);
    // The angle is left at zero and marked as chosen, which pins the spot to exactly (2, 4, 0.5).
    record.m_Flags |= SGS_FollowTarget::FT_SIDE_ANGLE_CHOSEN;
    ASSERT_TRUE(record.FollowTarget_Prepare(m_Follower, false));
    // The tolerance is a fraction added to both limits: 0.05 makes the radius 1.05 and the height
    // 0.525. So 1.04 away passes and 1.06 fails, and 0.52 above passes while 0.53 below fails. The
    // radius is a circle, not a box: (0.7, 0.7) is 0.99 away and inside, (0.72, 0.72) is 1.02 away
    // and outside. A height difference of exactly 0.5 still counts as in place.
    struct Case
    {
        MAT_Vector3 follower;
        float tolerance;
        bool inPlace;
    } cases[] = {
        {{2.0f, 4.0f, 0.5f}, 0.0f, true},    {{2.99f, 4.0f, 0.5f}, 0.0f, true},
        {{2.0f, 5.04f, 0.5f}, 0.0f, false},  {{2.0f, 5.04f, 0.5f}, 0.05f, true},
        {{2.0f, 5.06f, 0.5f}, 0.05f, false}, {{2.7f, 4.7f, 0.5f}, 0.0f, true},
        {{2.72f, 4.72f, 0.5f}, 0.0f, false}, {{2.0f, 4.0f, 0.99f}, 0.0f, true},
        {{2.0f, 4.0f, 0.0f}, 0.0f, true},    {{2.0f, 4.0f, 1.02f}, 0.0f, false},
        {{2.0f, 4.0f, 1.02f}, 0.05f, true},  {{2.0f, 4.0f, -0.03f}, 0.05f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.follower.x) + "," + std::to_string(c.follower.y) + "," +
                     std::to_string(c.follower.z) + " t " + std::to_string(c.tolerance));
        Place(m_Follower, c.follower, 0.0f);
        EXPECT_EQ(record.FollowTarget_IsInPlace(m_Follower, c.tolerance), c.inPlace);
    }
    EXPECT_FALSE(record.FollowTarget_IsInPlace(nullptr, 0.0f));
}

TEST_F(FollowTargetTest, SideAnglesAreDrawnOnceAsMultiplesOfTheStep)
{
    // A fixed seed makes the draws repeatable, so the check that every multiple turns up cannot
    // fail by chance from run to run.
    MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(1234u);
    SGS_FollowTarget record = Standard(1);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i)
    {
        // The first call is not forced and still draws, since no angle has been chosen yet; the
        // later ones must be forced to draw again.
        record.FollowTarget_PickSideAngle(i > 0);
        EXPECT_TRUE(record.m_Flags & SGS_FollowTarget::FT_SIDE_ANGLE_CHOSEN);
        // A zero angle is recognised by its flag, so the angle field is read only when the flag is
        // clear.
        const float degrees =
            record.m_SideAngle.isZero ? 0.0f : record.m_SideAngle.angle * 180.0f / kFollowPi;
        const int multiple = int(std::lround(degrees / 15.0f));
        EXPECT_NEAR(degrees, multiple * 15.0f, 1e-3f);
        EXPECT_LE(std::abs(multiple), 3);
        EXPECT_NEAR(record.m_SideAngle.sine, std::sin(degrees * kFollowPi / 180.0f), 1e-5f);
        EXPECT_NEAR(record.m_SideAngle.cosine, std::cos(degrees * kFollowPi / 180.0f), 1e-5f);
        seen.insert(multiple);
    }
    // Both ends of the range must be reachable: 45 / 15 gives multiples from -3 to 3, seven values
    // in all.
    EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));
    // Once drawn it stays unless forced.
    const float drawn = record.m_SideAngle.angle;
    for (int i = 0; i < 20; ++i) record.FollowTarget_PickSideAngle(false);
    EXPECT_EQ(record.m_SideAngle.angle, drawn);
    // Without a step the angle is any value in the range.
    record.FollowTarget_SetSideAngleRange(0.3f, 0.0f);
    bool unsnapped = false;
    for (int i = 0; i < 50; ++i)
    {
        record.FollowTarget_PickSideAngle(true);
        EXPECT_LE(std::fabs(record.m_SideAngle.angle), 0.3f);
        // One draw clearly off zero is enough to show that a step of 0 does not collapse the angle
        // to 0.
        unsnapped = unsnapped || std::fabs(record.m_SideAngle.angle) > 0.01f;
    }
    EXPECT_TRUE(unsnapped);
}

// The deadline and the offset are taken once; only a forced preparation takes them again.
TEST_F(FollowTargetTest, DeadlineAndOffsetAreArmedOnce)
{
    Place(m_Follower, {2.0f, 6.0f, 0.5f}, 0.0f);
    SGS_FollowTarget record = Standard(0);
    // Time passes between construction and preparation, so the check below shows that the first
    // preparation counts the deadline from its own moment and not from the constructor's.
    for (int i = 0; i < 10; ++i) Beat(m_Scene, ++m_Beat);
    const float first = m_Target->Body_GetSceneTime();
    ASSERT_TRUE(record.FollowTarget_Prepare(m_Follower, false));
    // All three bits of the mask must be set after one successful preparation; comparing with the
    // mask itself rejects a partial set.
    EXPECT_EQ(record.m_Flags & 0xE0u, 0xE0u);
    EXPECT_FLOAT_EQ(record.m_Deadline, first + 35.0f);
    // The offset is the plain difference of the two places, (2, 6, 0.5) - (2, 3, 0.5), and is not
    // shortened to the follow distance of 0.75.
    FollowExpectNear(record.m_Offset, {0.0f, 3.0f, 0.0f});

    for (int i = 0; i < 10; ++i) Beat(m_Scene, ++m_Beat);
    const float later = m_Target->Body_GetSceneTime();
    // Without a later time, a deadline that was kept and one that was armed again would look the
    // same.
    ASSERT_GT(later, first);
    Place(m_Follower, {5.0f, 3.0f, 0.5f}, 0.0f);
    ASSERT_TRUE(record.FollowTarget_Prepare(m_Follower, false));
    EXPECT_FLOAT_EQ(record.m_Deadline, first + 35.0f);
    FollowExpectNear(record.m_Offset, {0.0f, 3.0f, 0.0f});

    // Forcing takes both again from the present state: the follower at (5, 3, 0.5) now gives (3,
    // 0, 0).
    ASSERT_TRUE(record.FollowTarget_Prepare(m_Follower, true));
    EXPECT_FLOAT_EQ(record.m_Deadline, later + 35.0f);
    FollowExpectNear(record.m_Offset, {3.0f, 0.0f, 0.0f});

    // A lost target disarms nothing but the deadline's value.
    record.m_Target = nullptr;
    EXPECT_FALSE(record.FollowTarget_Prepare(m_Follower, true));
    EXPECT_EQ(record.m_Deadline, 0.0f);
}
