/*
 * Checks the time stepping of a rigid body: six motion channels, three for position and three for
 * angles, are advanced by a step and written into the placement. A step object holds the powers of
 * dt that the channels use. Drag only adds accelerations, so it is applied before the position
 * step that consumes them. Modes select which channels move, and the flags value separates the
 * absolute rotation test from the incremental one.
 */
#include "base/int_rigid_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.14159265f;

INT_MotionStep Step(float time, float dt)
{
    INT_MotionStep s;
    s.MotionStep_Set(time, dt);
    return s;
}

INT_RigidMotion Fresh(int32_t mode, int32_t flags)
{
    INT_RigidMotion m;
    m.RigidMotion_Init();
    m.mode = mode;
    m.flags = flags;
    return m;
}
} // namespace

TEST(IntMotion, StepConstantsAndTaylorStep)
{
    // With dt = 0.5, dt * dt / 2 is 0.125 and 2 / (dt * dt) is 8.
    const INT_MotionStep s = Step(3, 0.5f);
    EXPECT_EQ(s.time, 3.0f);
    EXPECT_EQ(s.invDt, 2.0f);
    EXPECT_EQ(s.halfDt, 0.25f);
    EXPECT_EQ(s.halfDt2, 0.125f);
    EXPECT_FLOAT_EQ(s.dt3Over6, 0.125f / 6.0f);
    EXPECT_EQ(s.twoOverDt2, 8.0f);

    // The last four values are value 0, velocity 1, acceleration 2 and jerk 6. With dt = 1 the
    // value becomes 0 + 1 + 2/2 + 6/6 = 3, the velocity 1 + 2 + 6/2 = 6 and the acceleration 2 + 6
    // = 8.
    INT_MotionChannel c{0, 0, 1, 2, 6};
    c.MotionChannel_Step(Step(0, 1));
    EXPECT_EQ(c.value, 3.0f);
    EXPECT_EQ(c.velocity, 6.0f);
    EXPECT_EQ(c.acceleration, 8.0f);
    EXPECT_EQ(c.jerk, 6.0f);
}

TEST(IntMotion, ModeEightStopsEverything)
{
    INT_RigidMotion m = Fresh(8, 1);
    for (INT_MotionChannel* c : {&m.x, &m.y, &m.z, &m.pitch, &m.roll, &m.heading}) *c = {0, 1, 2, 3, 4};
    const INT_RigidMotion before = m;
    m.RigidMotion_StepPosition(Step(0, 0.1f), 0);
    // The reset argument is 1 here, yet nothing may change: in mode 8 the angular accelerations
    // survive a reset, unlike the position ones below.
    m.RigidMotion_StepRotation(Step(0, 0.1f), 1);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);

    // Reset still clears the position accelerations.
    m.RigidMotion_StepPosition(Step(0, 0.1f), 1);
    EXPECT_EQ(m.x.acceleration, 0.0f);
    EXPECT_EQ(m.x.value, 1.0f);
    EXPECT_EQ(m.heading.acceleration, 3.0f);
}

TEST(IntMotion, PositionChannelsByMode)
{
    INT_RigidMotion m = Fresh(1 | 4, 1); // x and z move
    m.x.velocity = m.y.velocity = m.z.velocity = 2;
    m.z.acceleration = -10;
    m.RigidMotion_StepPosition(Step(0, 0.5f), 1);
    EXPECT_EQ(m.x.value, 1.0f);
    EXPECT_EQ(m.y.value, 0.0f);
    // 2 * 0.5 - 10 * 0.125 = -0.25, and the velocity ends at 2 - 10 * 0.5 = -3. The acceleration
    // is used first and cleared afterwards, because reset is 1.
    EXPECT_EQ(m.z.value, 1.0f - 1.25f);
    EXPECT_EQ(m.placement.origin.x, 1.0f);
    EXPECT_EQ(m.placement.origin.z, -0.25f);
    EXPECT_EQ(m.z.velocity, -3.0f);
    EXPECT_EQ(m.z.acceleration, 0.0f);
}

TEST(IntMotion, AbsoluteRotation)
{
    INT_RigidMotion m = Fresh(1, 1); // heading only
    m.heading.value = 3;
    // The unwound heading is advanced separately from the angle, so it has to start at the same 3.
    // After the step the angle wraps to 3.5 - 2 pi while the unwound value stays 3.5.
    m.unwoundHeading = 3;
    m.heading.velocity = 0.5f;
    m.RigidMotion_StepRotation(Step(0, 1), 0);
    EXPECT_NEAR(m.headingAngle.angle, 3.5f - 2 * kPi, 1e-6f);
    EXPECT_FLOAT_EQ(m.unwoundHeading, 3.5f);
    EXPECT_NEAR(m.placement.axes.row[1].x, -std::sin(3.5f), 1e-6f);
    EXPECT_NEAR(m.placement.axes.row[1].y, std::cos(3.5f), 1e-6f);
    EXPECT_EQ(m.pitchAngle.isZero, 1);
}

TEST(IntMotion, IncrementalRotationStaysOrthonormal)
{
    INT_RigidMotion m = Fresh(15, 0);
    m.heading.velocity = 0.9f;
    m.pitch.velocity = 0.05f;
    m.roll.velocity = -0.03f;
    float previous = m.unwoundHeading;
    // 200 steps of 0.05 at a rate of 0.9 turn the body by about 9 radians, past both pi and 2 pi.
    // One step adds about 0.045, well under the 0.2 limit below, while a wrap would show as a jump
    // of about 6.28.
    for (int i = 0; i < 200; ++i)
    {
        m.RigidMotion_StepRotation(Step(i * 0.05f, 0.05f), 0);
        const MAT_Matrix3& a = m.placement.axes;
        for (int r = 0; r < 3; ++r) ASSERT_NEAR(a.row[r].Vector3_GetLengthSquared(), 1.0f, 1e-5f) << i;
        ASSERT_NEAR(MAT_Dot(a.row[0], a.row[1]), 0.0f, 1e-5f) << i;
        ASSERT_NEAR(MAT_Dot(a.row[1], a.row[2]), 0.0f, 1e-5f) << i;
        // The unwound heading moves steadily, without a jump of 2 pi when the angle wraps.
        ASSERT_LT(std::fabs(m.unwoundHeading - previous), 0.2f) << i;
        previous = m.unwoundHeading;
    }
    EXPECT_GT(m.unwoundHeading, 6.0f); // past pi and beyond a full turn

    // A pure heading turn ends at the integrated heading.
    INT_RigidMotion h = Fresh(1, 0);
    h.heading.velocity = 1;
    h.RigidMotion_StepRotation(Step(0, 0.5f), 1);
    EXPECT_NEAR(h.headingAngle.angle, 0.5f, 1e-6f);
    EXPECT_NEAR(h.unwoundHeading, 0.5f, 1e-6f);
}

TEST(IntMotion, CoordinateSystemRoundTrip)
{
    INT_RigidMotion m = Fresh(8, 1);
    MAT_CoordinateSystem s;
    s.origin = {1, 2, 3};
    MAT_Angle h, p, r;
    h.Angle_Set(0.5f);
    p.Angle_Set(-0.2f);
    r.Angle_Set(0.3f);
    s.axes = MAT_Matrix3::Matrix3_SetEulerAngles(h, p, r);
    // Mode 8 stops the stepping but not this direct placement, which loads the channel values and
    // the unwound angles from the system.
    m.RigidMotion_SetCoordinateSystem(s);
    EXPECT_EQ(m.y.value, 2.0f);
    EXPECT_NEAR(m.heading.value, 0.5f, 1e-6f);
    EXPECT_NEAR(m.pitch.value, -0.2f, 1e-6f);
    EXPECT_NEAR(m.unwoundRoll, 0.3f, 1e-6f);
}

TEST(IntMotion, DragStopsWithoutReversing)
{
    INT_RigidMotion m = Fresh(7, 1);
    INT_Drag drag;
    drag.Drag_Init();
    drag.factor[0] = 10;
    m.x.velocity = 1;
    drag.Drag_Apply(Step(0, 0.5f), m);
    // Factor 10 times velocity 1 would give -10 and turn the velocity into 1 - 10 * 0.5 = -4. The
    // deceleration is held to velocity / dt = 2, which brings the body exactly to rest.
    EXPECT_EQ(m.x.acceleration, -2.0f);
    m.RigidMotion_StepPosition(Step(0, 0.5f), 1);
    EXPECT_EQ(m.x.velocity, 0.0f);

    // A weak drag decelerates in proportion; drag acts along the body's own axes.
    INT_RigidMotion turned = Fresh(7, 1);
    // The body's first axis points along world y, so the velocity of 2 meets factor[0]: 0.5 * 2 =
    // 1. The factor of 100 belongs to the second axis, along which nothing moves.
    turned.placement.axes = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    turned.y.velocity = 2;
    drag.factor[0] = 0.5f;
    drag.factor[1] = 100;
    drag.Drag_Apply(Step(0, 0.1f), turned);
    EXPECT_EQ(turned.y.acceleration, -1.0f);
    EXPECT_EQ(turned.x.acceleration, 0.0f);
}
