// Where a follower should stand next to a target visual: a spot at a fixed horizontal distance
// from the target, on a side of it turned by a side angle drawn once, with the tolerances within
// which the follower counts as in place and a deadline after which following gives up. The
// follow behaviour and pets keep one each. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mat_vector.h"
#include "scene/avatar/sgs_visual.h"

#include <cstdint>

struct SGS_FollowTarget
{
    enum : uint32_t
    {
        FT_DEADLINE_ARMED = 0x20,
        FT_SIDE_ANGLE_CHOSEN = 0x40,
        FT_OFFSET_COMPUTED = 0x80,
        // An avatar target is measured at its arc position instead of its world position.
        FT_ARC_POSITION = 0x100,
    };
    // Mode 0 keeps the direction in which the follower stands from the target; 1 to 4 take the
    // +x, -x, +y and -y axis turned by the side angle.
    enum : int32_t
    {
        MODE_KEEP_DIRECTION = 0,
        MODE_PLUS_X = 1,
        MODE_MINUS_X = 2,
        MODE_PLUS_Y = 3,
        MODE_MINUS_Y = 4,
    };

    // Flags 0, the deadline timeout seconds after the target's scene time (after 0 without
    // target), the offset unset and the side angle 0.
    SGS_FollowTarget(SGS_Visual* target, int32_t mode, float distance, float range, float step, float delay,
                     float period, float radius, float height, float timeout);

    // The side angle is drawn from [-range, range] and snapped to multiples of step (0: not).
    void FollowTarget_SetSideAngleRange(float range, float step);
    void FollowTarget_SetReplanTimes(float delay, float period);
    void FollowTarget_SetInPlaceTolerance(float radius, float height);

    // The target's coordinate system: identity without target.
    MAT_CoordinateSystem FollowTarget_GetCoordinateSystem() const;
    // The direction of the spot in the target's local axes; false without target, for an unknown
    // mode, and in mode 0 without follower.
    bool FollowTarget_ComputeOffset(MAT_Vector3& out, SGS_Visual* follower, SGS_Visual* target) const;
    // The spot on the horizontal circle of the distance around the target, at its height; false
    // without target or offset.
    bool FollowTarget_GetDesiredPosition(MAT_Vector3& out, SGS_Visual* follower) const;
    // Whether the follower stands at the spot within (tolerance + 1) times the in-place radius and
    // height.
    bool FollowTarget_IsInPlace(SGS_Visual* follower, float tolerance) const;
    // Arms the deadline (once unless forced), draws the side angle and computes the offset (once
    // unless forced); false without target or offset.
    bool FollowTarget_Prepare(SGS_Visual* follower, bool force);
    // Draws the side angle from the shared uniform generator unless one was drawn and not forced.
    void FollowTarget_PickSideAngle(bool force);
    // Whether the offset is the unset value.
    bool FollowTarget_IsOffsetUnset() const;
    // Takes every field of the other record: its target, settings and computed data.
    void FollowTarget_CopyFrom(const SGS_FollowTarget& other);

    RTTI_Reference<SGS_Visual> m_Target;
    uint32_t m_Flags = 0;
    int32_t m_Mode = 0;
    float m_Distance = 0.0f;
    float m_SideAngleRange = 0.0f;
    float m_SideAngleStep = 0.0f;
    float m_ReplanDelay = 0.0f;
    float m_ReplanPeriod = 0.0f;
    float m_InPlaceRadius = 0.0f;
    float m_InPlaceHeight = 0.0f;
    float m_Timeout = 0.0f;
    // Scene time.
    float m_Deadline = 0.0f;
    MAT_Vector3 m_Offset;
    MAT_Angle m_SideAngle;
};
