/*
 * Works out the spot beside a target where a follower should stand and tests whether the follower
 * is there. In modes 1 to 4 FollowTarget_Prepare must run first: it arms the deadline, draws the
 * side angle and stores an offset in the target's local axes, with a flag for each step so that
 * unforced calls do not repeat it. FollowTarget_GetDesiredPosition turns the offset into a world
 * position with the target's present axes, and FollowTarget_IsInPlace measures against that. Mode
 * 0 derives its offset afresh from the follower's position whenever both visuals exist.
 */
#include "scene/behaviors/sgs_follow_target.h"

#include "base/mat_matrix3.h"
#include "base/mat_rng_uniform.h"
#include "scene/avatar/sgs_user.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr float kFollowZero = 1.0f / 1048576.0f;

// Near FLT_MAX neighbouring floats lie far more than this tolerance apart, so a comparison with
// the unset value succeeds only for exactly FLT_MAX.
bool FollowNear(float a, float b)
{
    return std::fabs(a - b) <= kFollowZero;
}

// The target's world coordinate system, or with the arc flag an avatar's at its arc position (the
// axes stay the avatar's); identity without target.
MAT_CoordinateSystem FollowSystemOf(SGS_Visual* target, uint32_t flags)
{
    if (!target) return MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem system = target->Body_GetWorld();
    // The kind check must precede the cast, as a target need not be an avatar. An avatar without
    // an arc position keeps its world origin.
    if ((flags & SGS_FollowTarget::FT_ARC_POSITION) && RTTI_IsKindOf(target, SGS_User::GetStaticClass()))
        if (const MAT_Vector3* arc = static_cast<SGS_User*>(target)->User_GetArcPosition())
            system.origin = *arc;
    return system;
}
} // namespace

SGS_FollowTarget::SGS_FollowTarget(SGS_Visual* target, int32_t mode, float distance, float range, float step,
                                   float delay, float period, float radius, float height, float timeout)
    : m_Target(target), m_Mode(mode), m_Distance(distance), m_SideAngleRange(range), m_SideAngleStep(step),
      m_ReplanDelay(delay), m_ReplanPeriod(period), m_InPlaceRadius(radius), m_InPlaceHeight(height),
      m_Timeout(timeout),
      m_Deadline(timeout + (target ? target->Body_GetSceneTime() : 0.0f)), m_Offset{FLT_MAX, FLT_MAX, FLT_MAX}
{
}

// An angle already drawn stays as it is; the new range and step count from the next draw, which
// after the first one needs a forced FollowTarget_Prepare.
void SGS_FollowTarget::FollowTarget_SetSideAngleRange(float range, float step)
{
    m_SideAngleRange = range;
    m_SideAngleStep = step;
}

void SGS_FollowTarget::FollowTarget_SetReplanTimes(float delay, float period)
{
    m_ReplanDelay = delay;
    m_ReplanPeriod = period;
}

void SGS_FollowTarget::FollowTarget_SetInPlaceTolerance(float radius, float height)
{
    m_InPlaceRadius = radius;
    m_InPlaceHeight = height;
}

bool SGS_FollowTarget::FollowTarget_IsOffsetUnset() const
{
    return FollowNear(m_Offset.x, FLT_MAX) && FollowNear(m_Offset.y, FLT_MAX) &&
           FollowNear(m_Offset.z, FLT_MAX);
}

MAT_CoordinateSystem SGS_FollowTarget::FollowTarget_GetCoordinateSystem() const
{
    return FollowSystemOf(m_Target.Get(), m_Flags);
}

bool SGS_FollowTarget::FollowTarget_ComputeOffset(MAT_Vector3& out, SGS_Visual* follower,
                                                  SGS_Visual* target) const
{
    if (!target) return false;
    const MAT_CoordinateSystem system = FollowSystemOf(target, m_Flags);
    MAT_Vector3 direction{0.0f, 0.0f, 0.0f};
    switch (m_Mode)
    {
    case MODE_KEEP_DIRECTION:
        if (!follower) return false;
        direction = follower->Body_GetWorld().origin - system.origin;
        break;
    case MODE_PLUS_X:
    case MODE_MINUS_X:
    case MODE_PLUS_Y:
    case MODE_MINUS_Y:
    {
        // The rows follow the order of MODE_PLUS_X to MODE_MINUS_Y, because the mode minus 1 is
        // the index.
        static const float kSides[4][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
        const float x = kSides[m_Mode - 1][0], y = kSides[m_Mode - 1][1];
        // Turns the axis by the side angle: +y (0, 1) with a quarter turn (cosine 0, sine 1)
        // becomes (-1, 0).
        direction = {x * m_SideAngle.cosine - y * m_SideAngle.sine,
                     x * m_SideAngle.sine + y * m_SideAngle.cosine, 0.0f};
        break;
    }
    default:
        return false;
    }
    // The direction so far is in world axes. Stored in local ones, it turns with the target
    // afterwards. Axes that cannot be inverted count as identity.
    MAT_Matrix3 inverse = system.axes;
    if (!inverse.Matrix3_Invert()) inverse = MAT_CoordinateSystem::GetStaticIdentity().axes;
    out = inverse.Matrix3_Transform(direction);
    return true;
}

bool SGS_FollowTarget::FollowTarget_GetDesiredPosition(MAT_Vector3& out, SGS_Visual* follower) const
{
    SGS_Visual* target = m_Target.Get();
    MAT_Vector3 offset = m_Offset;
    // The stored offset is only the starting value here: in mode 0 the spot moves round the circle
    // with the follower.
    if (m_Mode == MODE_KEEP_DIRECTION && follower && target)
        FollowTarget_ComputeOffset(offset, follower, target);
    if (!target) return false;
    if (FollowNear(offset.x, FLT_MAX) && FollowNear(offset.y, FLT_MAX) && FollowNear(offset.z, FLT_MAX))
        return false;
    const MAT_CoordinateSystem system = FollowTarget_GetCoordinateSystem();
    const MAT_Vector3 world = system.axes.Matrix3_Transform(offset);
    // Only the horizontal part is scaled to the distance: distance 2 and (3, 4) give 2 / 5 = 0.4,
    // so the spot lies (1.2, 1.6) from the target.
    const float k = MAT_DivideBySquareRoot(m_Distance, world.x * world.x + world.y * world.y);
    out = {system.origin.x + world.x * k, system.origin.y + world.y * k, system.origin.z};
    return true;
}

bool SGS_FollowTarget::FollowTarget_IsInPlace(SGS_Visual* follower, float tolerance) const
{
    MAT_Vector3 desired;
    if (!follower || !FollowTarget_GetDesiredPosition(desired, follower)) return false;
    const MAT_Vector3& at = follower->Body_GetWorld().origin;
    if (std::fabs(desired.z - at.z) > (tolerance + 1.0f) * m_InPlaceHeight) return false;
    const float dx = desired.x - at.x, dy = desired.y - at.y;
    // Squares are compared to spare a root: radius 2 and tolerance 0.5 reach 3, so an error of (2,
    // 2) passes with 8 against 9.
    const float reach = (tolerance + 1.0f) * m_InPlaceRadius;
    return dx * dx + dy * dy <= reach * reach;
}

void SGS_FollowTarget::FollowTarget_PickSideAngle(bool force)
{
    if ((m_Flags & FT_SIDE_ANGLE_CHOSEN) && !force) return;
    const double u = double(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next()) * (1.0 / 4294967296.0);
    float a = float(-double(m_SideAngleRange) + u * 2.0 * double(m_SideAngleRange));
    // Adding a half before the floor rounds to the nearest multiple: with step 45, 54 gives
    // floor(1.7) = 1 and so 45, and -54 gives -45.
    if (std::fabs(m_SideAngleStep) > kFollowZero)
        a = std::floor(a / m_SideAngleStep + 0.5f) * m_SideAngleStep;
    m_SideAngle.Angle_Set(a);
    m_Flags |= FT_SIDE_ANGLE_CHOSEN;
}

bool SGS_FollowTarget::FollowTarget_Prepare(SGS_Visual* follower, bool force)
{
    SGS_Visual* target = m_Target.Get();
    if (force || !(m_Flags & FT_DEADLINE_ARMED))
    {
        if (!target)
        {
            m_Deadline = 0.0f;
            return false;
        }
        m_Deadline = target->Body_GetSceneTime() + m_Timeout;
        m_Flags |= FT_DEADLINE_ARMED;
    }
    // The angle has to be drawn before the offset, which is built from it in modes 1 to 4. Mode 0
    // takes a number from the shared generator too.
    FollowTarget_PickSideAngle(force);
    if (!force && (m_Flags & FT_OFFSET_COMPUTED)) return true;
    if (!FollowTarget_ComputeOffset(m_Offset, follower, target)) return false;
    m_Flags |= FT_OFFSET_COMPUTED;
    return true;
}

// The flags travel with the angle, offset and deadline they describe, so the copy does not draw or
// compute them again unless forced. A new field has to be added here by hand.
void SGS_FollowTarget::FollowTarget_CopyFrom(const SGS_FollowTarget& other)
{
    m_Target = other.m_Target.Get();
    m_Flags = other.m_Flags;
    m_Mode = other.m_Mode;
    m_Distance = other.m_Distance;
    m_SideAngleRange = other.m_SideAngleRange;
    m_SideAngleStep = other.m_SideAngleStep;
    m_ReplanDelay = other.m_ReplanDelay;
    m_ReplanPeriod = other.m_ReplanPeriod;
    m_InPlaceRadius = other.m_InPlaceRadius;
    m_InPlaceHeight = other.m_InPlaceHeight;
    m_Timeout = other.m_Timeout;
    m_Deadline = other.m_Deadline;
    m_Offset = other.m_Offset;
    m_SideAngle = other.m_SideAngle;
}
