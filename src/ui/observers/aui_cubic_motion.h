// A jerk-limited motion along three axes: start time, position, velocity, acceleration and jerk.
// Evaluated at a time it gives position and velocity; planned from a start state it reaches an end
// position with velocity zero at its end time. Plain data; main thread.
#pragma once

#include "base/mat_vector.h"

#include <cmath>

struct AUI_CubicMotion
{
    float startTime = 0.0f;
    MAT_Vector3 position{0.0f, 0.0f, 0.0f};
    MAT_Vector3 velocity{0.0f, 0.0f, 0.0f};
    MAT_Vector3 acceleration{0.0f, 0.0f, 0.0f};
    MAT_Vector3 jerk{0.0f, 0.0f, 0.0f};

    // Durations at or below this are jumps.
    static constexpr float kJumpLimit = 1.0f / 1048576.0f;

    // Position (and velocity when asked) at time t.
    void CubicMotion_Evaluate(float t, MAT_Vector3& outPosition, MAT_Vector3* outVelocity = nullptr) const
    {
        const float s = t - startTime;
        const float s2 = s * s;
        outPosition = MAT_Vector3{Cubic(position.x, velocity.x, acceleration.x, jerk.x, s, s2),
                                  Cubic(position.y, velocity.y, acceleration.y, jerk.y, s, s2),
                                  Cubic(position.z, velocity.z, acceleration.z, jerk.z, s, s2)};
        if (outVelocity)
            *outVelocity = MAT_Vector3{velocity.x + acceleration.x * s + jerk.x * s2 / 2,
                                       velocity.y + acceleration.y * s + jerk.y * s2 / 2,
                                       velocity.z + acceleration.z * s + jerk.z * s2 / 2};
    }

    // Rests at the target from time t on.
    void CubicMotion_Jump(float t, const MAT_Vector3& target)
    {
        startTime = t;
        position = target;
        velocity = acceleration = jerk = MAT_Vector3{0.0f, 0.0f, 0.0f};
    }

    // From position p and velocity v at time t0 to the target at rest at t0 + duration (a jump when the
    // duration is within the jump limit).
    void CubicMotion_Plan(float t0, const MAT_Vector3& p, const MAT_Vector3& v, const MAT_Vector3& target,
                          float duration)
    {
        if (std::fabs(duration) <= kJumpLimit)
        {
            CubicMotion_Jump(t0 + duration, target);
            return;
        }
        const float d = duration, k = d / 2, d3 = d * d * d;
        const auto axis = [&](float pc, float vc, float tc, float& a, float& j)
        {
            j = ((vc + 0.0f) * k + (pc - tc)) * 12.0f / d3;
            a = ((0.0f - vc) - k * d * j) / d;
        };
        axis(p.x, v.x, target.x, acceleration.x, jerk.x);
        axis(p.y, v.y, target.y, acceleration.y, jerk.y);
        axis(p.z, v.z, target.z, acceleration.z, jerk.z);
        startTime = t0;
        position = p;
        velocity = v;
    }

private:
    static float Cubic(float p, float v, float a, float j, float s, float s2)
    {
        return p + v * s + a * s2 / 2 + j * s2 * s / 6;
    }
};
