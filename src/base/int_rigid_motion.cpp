/*
 * Advances position and rotation channels by one time step and keeps the placement in line with
 * them. The step constants are computed once and shared by the channels. Drag adds to the position
 * accelerations, so it has to run before the position step that should feel it; passing reset to
 * that step then clears the sums for the next tick.
 */
#include "base/int_rigid_motion.h"

#include <initializer_list>

// The step must not be 0, since two of the values divide by it. For 0.1, halfDt2 is 0.005 and
// twoOverDt2 is 200.
void INT_MotionStep::MotionStep_Set(float newTime, float newDt)
{
    time = newTime;
    dt = newDt;
    invDt = 1.0f / newDt;
    halfDt = newDt / 2.0f;
    halfDt2 = newDt * newDt / 2.0f;
    dt3Over6 = newDt * newDt * newDt / 6.0f;
    twoOverDt2 = 2.0f / (newDt * newDt);
}

// Exact while jerk is constant over the step. The old rates are copied first because all three
// results are built from them: velocity 2, acceleration 4, jerk 0 and dt 0.5 move the value by 1 +
// 0.5 and raise the velocity to 4.
void INT_MotionChannel::MotionChannel_Step(const INT_MotionStep& step)
{
    const float v = velocity, a = acceleration, j = jerk;
    value = value + v * step.dt + a * step.halfDt2 + j * step.dt3Over6;
    velocity = v + a * step.dt + j * step.halfDt2;
    acceleration = a + j * step.dt;
}

void INT_RigidMotion::RigidMotion_Init()
{
    for (INT_MotionChannel* c : {&x, &y, &z, &pitch, &roll, &heading}) *c = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    pitchAngle.Angle_SetZero();
    rollAngle.Angle_SetZero();
    headingAngle.Angle_SetZero();
    unwoundPitch = unwoundRoll = unwoundHeading = 0.0f;
    flags = 1;
    // With only bit 3 set neither step function moves anything, so a new motion rests until the
    // mode is changed.
    mode = 8;
    placement = MAT_CoordinateSystem::GetStaticIdentity();
    RigidMotion_SetCoordinateSystem(placement);
    for (INT_MotionChannel* c : {&x, &y, &z, &pitch, &roll, &heading})
        c->velocity = c->acceleration = c->jerk = 0.0f;
}

// Moves the body without stopping it: velocities, accelerations and jerks are kept. The unwound
// angles restart from the matrix angles, so full turns counted so far are dropped.
void INT_RigidMotion::RigidMotion_SetCoordinateSystem(const MAT_CoordinateSystem& s)
{
    placement = s;
    x.value = s.origin.x;
    y.value = s.origin.y;
    z.value = s.origin.z;
    s.axes.Matrix3_GetEulerAngles(&headingAngle, &pitchAngle, &rollAngle);
    pitch.value = unwoundPitch = pitchAngle.angle;
    roll.value = unwoundRoll = rollAngle.angle;
    heading.value = unwoundHeading = headingAngle.angle;
}

void INT_RigidMotion::RigidMotion_StepPosition(const INT_MotionStep& step, int32_t reset)
{
    INT_MotionChannel* channels[3] = {&x, &y, &z};
    float* origin[3] = {&placement.origin.x, &placement.origin.y, &placement.origin.z};
    for (int i = 0; i < 3; ++i)
    {
        if (!(mode & (1 << i))) continue;
        channels[i]->MotionChannel_Step(step);
        *origin[i] = channels[i]->value;
    }
    // Clears all three channels, including those the mode holds still.
    if (reset)
        for (INT_MotionChannel* c : channels) c->acceleration = c->jerk = 0.0f;
}

void INT_RigidMotion::RigidMotion_StepRotation(const INT_MotionStep& step, int32_t reset)
{
    // This return also skips the reset below, so rotation accelerations remain.
    if ((mode & 15) == 8) return;
    const bool all = (mode & 8) != 0;
    const bool moves[3] = {all || (mode & 1), all || (mode & 2), all || (mode & 4)}; // heading, pitch, roll
    INT_MotionChannel* channels[3] = {&heading, &pitch, &roll};
    MAT_Angle* angles[3] = {&headingAngle, &pitchAngle, &rollAngle};
    float* unwound[3] = {&unwoundHeading, &unwoundPitch, &unwoundRoll};

    if (flags & 1)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (!moves[i]) continue;
            const float old = channels[i]->value;
            channels[i]->MotionChannel_Step(step);
            // The channel value is the angle itself here. The unwound angle adds the raw change
            // and so keeps counting past a full turn.
            angles[i]->Angle_Set(channels[i]->value);
            *unwound[i] += channels[i]->value - old;
        }
        placement.axes = MAT_Matrix3::Matrix3_SetEulerAngles(headingAngle, pitchAngle, rollAngle);
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            if (!moves[i]) continue;
            const float old = channels[i]->value;
            channels[i]->MotionChannel_Step(step);
            MAT_Angle d;
            // Only the change of the channel value matters on this path. The turns go heading,
            // pitch, roll, and since rotations do not commute, another order would give another
            // placement.
            d.Angle_Set(MAT_WrapAngle(channels[i]->value - old));
            if (i == 0)
                placement.axes.Matrix3_RotateZ(d);
            else if (i == 1)
                placement.axes.Matrix3_RotateX(d);
            else
                placement.axes.Matrix3_RotateY(d);
        }
        // Repeated small turns let rounding build up in the axes; passing through a unit
        // quaternion makes them orthonormal again before the angles are read back.
        placement.axes = placement.axes.Matrix3_ToQuaternionNormalized().Quaternion_ToMatrix3();
        placement.axes.Matrix3_GetEulerAngles(&headingAngle, &pitchAngle, &rollAngle);
        for (int i = 0; i < 3; ++i)
            if (moves[i]) *unwound[i] += MAT_GetAngleDifference(*unwound[i], angles[i]->angle);
    }
    if (reset)
        for (INT_MotionChannel* c : channels) c->acceleration = c->jerk = 0.0f;
}

void INT_Drag::Drag_Init()
{
    flags = 0;
    for (float& f : factor) f = 1.0f;
}

// Splits the velocity along the body axes, brakes each part by its own factor and sums the result
// back into world x, y and z. It adds to accelerations already present.
void INT_Drag::Drag_Apply(const INT_MotionStep& step, INT_RigidMotion& motion) const
{
    const MAT_Vector3 v{motion.x.velocity, motion.y.velocity, motion.z.velocity};
    MAT_Vector3 sum{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k)
    {
        const MAT_Vector3& axis = motion.placement.axes.row[k];
        const float w = MAT_Dot(v, axis);
        float a = -w * factor[k];
        // Drag may stop a component but not reverse it. With w = 10, factor 20 and dt 0.1, a =
        // -200 would give -10, so a becomes -100 and the component ends at 0.
        if ((a * step.dt + w) * w < 0.0f) a = -w * step.invDt;
        sum = sum + axis * a;
    }
    motion.x.acceleration += sum.x;
    motion.y.acceleration += sum.y;
    motion.z.acceleration += sum.z;
}
