// A small rigid-body integrator: six channels (position x, y, z; pitch, roll, heading) advanced by an
// exact third-order Taylor step, drag along the body's own axes, and the placement as a coordinate system.
#pragma once

#include "base/mat_coordinate_system.h"

struct INT_MotionStep
{
    float time, dt, invDt, halfDt, halfDt2, dt3Over6, twoOverDt2;

    void MotionStep_Set(float newTime, float newDt);
};

struct INT_MotionChannel
{
    float reserved, value, velocity, acceleration, jerk;

    void MotionChannel_Step(const INT_MotionStep& step);
};

struct INT_RigidMotion
{
    // Position x moves with bit 0, y bit 1, z bit 2. Rotation: nothing when the low four bits are 8,
    // else heading with bit 0 or 3, pitch bit 1 or 3, roll bit 2 or 3.
    int32_t mode;
    // Bit 0: rotation integrated as absolute Euler angles; clear: incremental turns.
    int32_t flags;
    INT_MotionChannel x, y, z;
    INT_MotionChannel pitch, roll, heading;
    MAT_Angle pitchAngle, rollAngle, headingAngle;
    float unwoundPitch, unwoundRoll, unwoundHeading;
    MAT_CoordinateSystem placement;

    void RigidMotion_Init();
    void RigidMotion_SetCoordinateSystem(const MAT_CoordinateSystem& s);
    void RigidMotion_StepPosition(const INT_MotionStep& step, int32_t reset);
    void RigidMotion_StepRotation(const INT_MotionStep& step, int32_t reset);
};

struct INT_Drag
{
    int32_t flags;
    float factor[9]; // the first three act along the body's x, y and z axes

    void Drag_Init();
    // Adds the drag decelerations to the motion's position accelerations.
    void Drag_Apply(const INT_MotionStep& step, INT_RigidMotion& motion) const;
};
