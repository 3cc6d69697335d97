#include "scene/ady_body.h"

#include "scene/ady_grid.h"
#include "scene/sgs_body.h"
#include "scene/sgs_body_placement.h"
#include "scene/sgs_lanes.h"

#include <cmath>
#include <limits>

RTTI_DEFINE_CLASS(ADY_Body, "ADY_Body", RTTI_Node)

namespace
{
constexpr float kAdyMinimumScale = 1.0f / 32768.0f; // 2^-15

float& AdyAxis(MAT_Vector3& v, int32_t axis)
{
    return (&v.x)[axis];
}
float AdyAxis(const MAT_Vector3& v, int32_t axis)
{
    return (&v.x)[axis];
}

// The three channels from first as a vector, each read through get.
MAT_Vector3 AdyChannelVector(const ADY_Channel* first, float (ADY_Channel::*get)() const)
{
    MAT_Vector3 v;
    for (int32_t i = 0; i < 3; ++i) AdyAxis(v, i) = (first[i].*get)();
    return v;
}

// At least the smallest scale; NaN gives the smallest scale (as fmax does, without the call).
float AdyClampScale(float s)
{
    return s >= kAdyMinimumScale ? s : kAdyMinimumScale;
}

// MAT_Vector3::Vector3_IsNearlyEqual with MAT_kZero, four lanes at once: every running body asks it
// each tick. Reads the float after each vector, which lies inside the same object for every caller
// (a position before its rotation or scale, a scale before the next scale or the channels).
bool AdyIsNear(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return (SGS_NearLanes(SGS_Load4(&a.x), SGS_Load4(&b.x), MAT_kZero) & 7) == 7;
}

// Stores m into rotation in the pieces the placement write reads it back in (row 0's x, then two
// groups of four floats): a read across two stores would wait until both reached the cache.
[[gnu::always_inline]] inline void AdyStoreRotation(MAT_Matrix3& rotation, const MAT_Matrix3& m)
{
    float* p = &rotation.row[0].x;
    const float* r = &m.row[0].x;
    p[0] = r[0];
    SGS_Store4(p + 1, SGS_Float4{r[1], r[2], r[3], r[4]});
    SGS_Store4(p + 5, SGS_Float4{r[5], r[6], r[7], r[8]});
}

// The blended rotation at fraction a into rotation; the blend ends exactly at its target.
[[gnu::always_inline]] inline void AdyStoreBlend(MAT_Matrix3& rotation, const MAT_SlerpEnds& blend,
                                                 const MAT_Quaternion& to, float a)
{
    MAT_Quaternion q = to;
    if (a == 1.0f)
        q.Quaternion_Normalize();
    else
        q = blend.SlerpEnds_Blend(a);
    AdyStoreRotation(rotation, q.Quaternion_ToMatrix3());
}

// All three channels of a group are idle.
bool AdyAllIdle(const ADY_Channel* c)
{
    return c[0].Channel_IsIdle() && c[1].Channel_IsIdle() && c[2].Channel_IsIdle();
}

// All three channels of a group glide on their curves at t.
bool AdyOnCurves(const ADY_Channel* c, float t)
{
    return c[0].Channel_IsOnCurve(t) && c[1].Channel_IsOnCurve(t) && c[2].Channel_IsOnCurve(t);
}

bool AdyRowsNear(const MAT_Matrix3& a, const MAT_Matrix3& b)
{
    const float* p = &a.row[0].x;
    const float* q = &b.row[0].x;
    return (SGS_NearLanes(SGS_Load4(p), SGS_Load4(q), MAT_kZero) &
            SGS_NearLanes(SGS_Load4(p + 4), SGS_Load4(q + 4), MAT_kZero)) == 15 &&
           std::fabs(p[8] - q[8]) <= MAT_kZero;
}
} // namespace

ADY_Body::ADY_Body(SGS_Body* body) : m_Body(body), m_KeptChanges(body->Body_GetPlacementChanges())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    const MAT_CoordinateSystem& s = body->Body_GetCoordinateSystem(0);
    m_Rotation = s.axes;
    m_Position = s.origin;
    m_Scale = body->Body_GetScale(0);
    // The position and scale channels rest where the body is: a first glide starts there, not from
    // 0, and the channels' values and targets are the body's until then.
    for (int32_t i = 0; i < 3; ++i)
    {
        m_ChannelStore[CH_POSITION + i].Channel_Rest(AdyAxis(m_Position, i));
        m_ChannelStore[CH_SCALE + i].Channel_Rest(AdyAxis(m_Scale, i));
    }
    for (int32_t i = CH_ORBIT_ANGLES; i < CH_ORBIT_ANGLES + 3; ++i) m_ChannelStore[i].Channel_SetAngle(true);
    m_PathCurve.m_Flags = INT_kTrackLinear;
}

ADY_Body::~ADY_Body()
{
    for (AliveGuard* guard = m_AliveGuards; guard; guard = guard->m_Outer) guard->m_Body = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void ADY_Body::Body_StartMovingNow()
{
    m_Flags |= DF_MOVING;
    MovementOnOff.Event_Fire(1);
}

void ADY_Body::Body_UpdateMovementOnOff(int32_t forceOn)
{
    if (forceOn)
    {
        Body_StartMoving();
        return;
    }
    const bool on = Body_IsMovementOn();
    if (on == ((m_Flags & DF_MOVING) != 0)) return;
    m_Flags = on ? m_Flags | DF_MOVING : m_Flags & ~DF_MOVING;
    MovementOnOff.Event_Fire(on ? 1 : 0);
}

bool ADY_Body::Body_IsMovementOn() const
{
    if (m_PositionMode != PM_CHANNELS || m_RotationMode != RM_BLEND) return true;
    const ADY_Channel* channels = Body_Channels();
    for (int32_t i = 0; i < CHANNEL_COUNT; ++i)
        if (!channels[i].Channel_IsIdle()) return true;
    return false;
}

// ---- targets ----

void ADY_Body::Body_SetTargetPositionAxis(int32_t axis, float value, int32_t relative, float duration)
{
    if (axis < 0 || axis > 2) return;
    m_Position = m_Body->Body_GetCoordinateSystem(0).origin;
    MAT_Vector3 p = m_Position;
    AdyAxis(p, axis) = relative ? value + AdyAxis(p, axis) : value;
    p = Body_ApplyFloorHeight(p);
    ADY_Channel& channel = Body_ChangeChannel(CH_POSITION + axis);
    // An idle channel starts where the body is, at rest, when the body was put elsewhere since.
    if (channel.Channel_IsIdle() && channel.Channel_GetValue() != AdyAxis(m_Position, axis))
        channel.Channel_Rest(AdyAxis(m_Position, axis));
    if (duration == 0.0f)
    {
        AdyAxis(m_Position, axis) = AdyAxis(p, axis);
        m_Body->Body_SetPosition(m_Position, 0);
    }
    channel.Channel_SetTarget(AdyAxis(p, axis), 0.0f, duration, m_Body->Body_GetSceneTime());
}

void ADY_Body::Body_JumpToPosition(const MAT_Vector3& point)
{
    // Each axis moves its own coordinate only, and z follows the floor under the new x and y.
    const MAT_Vector3 start = m_Body->Body_GetCoordinateSystem(0).origin;
    const MAT_Vector3 p{point.x, point.y, Body_ApplyFloorHeight(point).z};
    ADY_Channel* c = &Body_ChangeChannel(CH_POSITION);
    const float now = m_Body->Body_GetSceneTime();
    m_Position = p;
    m_Body->Body_SetPlacementXYZ(p);
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        // An idle channel starts where the body is, at rest, when the body was put elsewhere since.
        if (c[axis].Channel_IsIdle() && c[axis].Channel_GetValue() != AdyAxis(start, axis))
            c[axis].Channel_Rest(AdyAxis(start, axis));
        c[axis].Channel_SetTarget(AdyAxis(p, axis), 0.0f, 0.0f, now);
    }
}

void ADY_Body::Body_SetTargetPosition(const MAT_Vector3& point, int32_t relative, float duration)
{
    for (int32_t axis = 0; axis < 3; ++axis)
        Body_SetTargetPositionAxis(axis, AdyAxis(point, axis), relative, duration);
    if (duration >= 0.0f) Body_StartMoving();
}

void ADY_Body::Body_SetTargetPositionWithSlope(const MAT_Vector3& point, const MAT_Vector3& slopes,
                                               float duration)
{
    const MAT_Vector3 p = Body_ApplyFloorHeight(point);
    if (duration == 0.0f)
    {
        m_Position = p;
        m_Body->Body_SetPosition(m_Position, 0);
    }
    const float now = m_Body->Body_GetSceneTime();
    for (int32_t axis = 0; axis < 3; ++axis)
        Body_ChangeChannel(CH_POSITION + axis).Channel_SetTarget(AdyAxis(p, axis), AdyAxis(slopes, axis),
                                                                 duration, now);
    if (duration >= 0.0f) Body_StartMoving();
}

void ADY_Body::Body_SetTargetCoordinateSystem(const MAT_CoordinateSystem& system, int32_t relative,
                                              float duration)
{
    Body_SetTargetPosition(system.origin, relative, duration);
    if (!(duration >= 0.0f)) return;
    const MAT_Quaternion from = m_Body->Body_GetCoordinateSystem(0).axes.Matrix3_ToQuaternionNormalized();
    if (relative)
    {
        const MAT_Quaternion to = from.Quaternion_Multiply(system.axes.Matrix3_ToQuaternionNormalized());
        Body_BeginRotationBlend(to.Quaternion_ToMatrix3(), duration);
    }
    else
        Body_BeginRotationBlend(system.axes, duration);
}

void ADY_Body::Body_SetTargetAngles(float pitch, int32_t pitchMode, float roll, int32_t rollMode,
                                    float heading, int32_t headingMode, float duration)
{
    if (!(duration >= 0.0f)) return;
    // A walker's facing sets the heading with pitch and roll at 0: those are zero angles whatever
    // their sign, and the composition is the heading's turn of the identity alone.
    if (pitchMode == ANGLE_SET && rollMode == ANGLE_SET && headingMode == ANGLE_SET && pitch == 0.0f &&
        roll == 0.0f)
    {
        Body_FaceHeading(heading, duration);
        return;
    }
    MAT_Angle h, p, r;
    // Angles that are all set need not the current ones (a walker sets them every tick).
    if (pitchMode != ANGLE_SET || rollMode != ANGLE_SET || headingMode != ANGLE_SET)
        m_Body->Body_GetCoordinateSystem(0).axes.Matrix3_GetEulerAngles(&h, &p, &r);
    auto apply = [](float current, float value, int32_t mode)
    {
        if (mode == ANGLE_ADD) return MAT_WrapAngle(current + value);
        if (mode == ANGLE_SET) return MAT_WrapAngle(value);
        return current;
    };
    const float newHeading = apply(h.angle, heading, headingMode);
    const float newPitch = apply(p.angle, pitch, pitchMode);
    const float newRoll = apply(r.angle, roll, rollMode);
    Body_BeginRotationBlend(
        MAT_Matrix3::Matrix3_SetEulerAngles(MAT_Angle(newHeading), MAT_Angle(newPitch), MAT_Angle(newRoll)),
        duration);
}

void ADY_Body::Body_SetTargetRotation(const MAT_Vector3& angles, int32_t relative, float duration)
{
    const int32_t mode = relative ? ANGLE_ADD : ANGLE_SET;
    Body_SetTargetAngles(angles.x, mode, angles.y, mode, angles.z, mode, duration);
}

void ADY_Body::Body_SetTargetRoll(float roll, int32_t relative, float duration)
{
    Body_SetTargetAngles(0.0f, ANGLE_KEEP, roll, relative ? ANGLE_ADD : ANGLE_SET, 0.0f, ANGLE_KEEP,
                         duration);
}

void ADY_Body::Body_SetTargetHeading(float heading, int32_t relative, float duration)
{
    Body_SetTargetAngles(0.0f, ANGLE_KEEP, 0.0f, ANGLE_KEEP, heading, relative ? ANGLE_ADD : ANGLE_SET,
                         duration);
}

void ADY_Body::Body_SetTargetPositionAndAngles(const MAT_Vector3& point, const MAT_Vector3& angles,
                                               float duration)
{
    Body_SetTargetRotation(angles, 0, duration);
    Body_SetTargetPosition(point, 0, duration);
}

void ADY_Body::Body_SetTargetScaleAxis(int32_t axis, float value, int32_t relative, float duration)
{
    if (axis < 0 || axis > 2) return;
    m_Scale = m_Body->Body_GetScale(0);
    const float s = relative ? value + AdyAxis(m_Scale, axis) : value;
    ADY_Channel& channel = Body_ChangeChannel(CH_SCALE + axis);
    if (channel.Channel_IsIdle() && channel.Channel_GetValue() != AdyAxis(m_Scale, axis))
        channel.Channel_Rest(AdyAxis(m_Scale, axis));
    if (duration == 0.0f)
    {
        AdyAxis(m_Scale, axis) = AdyClampScale(s);
        m_Body->Body_SetScale(m_Scale, 0);
    }
    channel.Channel_SetTarget(s, 0.0f, duration, m_Body->Body_GetSceneTime());
}

void ADY_Body::Body_SetTargetScale(const MAT_Vector3& scale, int32_t relative, float duration)
{
    for (int32_t axis = 0; axis < 3; ++axis)
        Body_SetTargetScaleAxis(axis, AdyAxis(scale, axis), relative, duration);
    if (duration >= 0.0f) Body_StartMoving();
}

void ADY_Body::Body_SetPositionMode(int32_t mode)
{
    if (mode == m_PositionMode) return;
    m_PositionMode = mode;
    Body_StartMoving();
}

void ADY_Body::Body_SetRotationMode(int32_t mode)
{
    if (mode == m_RotationMode) return;
    m_RotationMode = mode;
    Body_StartMoving();
}

void ADY_Body::Body_StopModes()
{
    Body_SetPositionMode(PM_CHANNELS);
    Body_SetRotationMode(RM_BLEND);
}

void ADY_Body::Body_FinishChannels(int32_t position, int32_t rotation, int32_t scale)
{
    auto finish = [this](int32_t first, int32_t count)
    {
        bool animating = false;
        for (int32_t i = first; i < first + count; ++i)
            if (!Body_Channels()[i].Channel_IsIdle())
            {
                animating = true;
                Body_ChangeChannel(i).Channel_Stop();
            }
        return animating;
    };
    if (position && finish(CH_POSITION, 3) && m_PositionMode == PM_CHANNELS) m_Flags |= DF_POSITION_REACHED;
    if (rotation && finish(CH_ROTATION, 1))
    {
        if (m_RotationMode == RM_BLEND)
            m_Flags |= DF_ROTATION_REACHED;
        else if (m_RotationMode == RM_TURN_THEN_PASS)
            m_Flags |= DF_PATH_PASSED;
    }
    if (scale && finish(CH_SCALE, 3) && m_PositionMode == PM_CHANNELS) m_Flags |= DF_SCALE_REACHED;
}

MAT_Vector3 ADY_Body::Body_GetPositionChannels(int32_t target) const
{
    return AdyChannelVector(Body_Channels() + CH_POSITION,
                            target ? &ADY_Channel::Channel_GetTarget : &ADY_Channel::Channel_GetValue);
}

MAT_Vector3 ADY_Body::Body_GetScaleChannels(int32_t target) const
{
    return AdyChannelVector(Body_Channels() + CH_SCALE,
                            target ? &ADY_Channel::Channel_GetTarget : &ADY_Channel::Channel_GetValue);
}

MAT_Vector3 ADY_Body::Body_GetPositionSlopes(int32_t target) const
{
    return AdyChannelVector(Body_Channels() + CH_POSITION,
                            target ? &ADY_Channel::Channel_GetTargetSlope : &ADY_Channel::Channel_GetSlope);
}

// ---- the tick ----

inline int32_t ADY_Body::Body_IsGroupAnimating(int32_t first, MAT_Vector3& copy, const MAT_Vector3& body)
{
    const ADY_Channel* c = Body_Channels() + first;
    if (c[0].Channel_IsIdle() && c[1].Channel_IsIdle() && c[2].Channel_IsIdle()) return 0;
    if (AdyIsNear(body, copy)) return 1;
    return Body_StopMovedAxes(first, copy, body);
}

int32_t ADY_Body::Body_StopMovedAxes(int32_t first, MAT_Vector3& copy, const MAT_Vector3& body)
{
    // Moved by someone else: the changed axes stop and stay where they were put.
    bool running = false;
    for (int32_t i = 0; i < 3; ++i)
    {
        if (std::fabs(AdyAxis(body, i) - AdyAxis(copy, i)) > MAT_kZero)
        {
            Body_ChangeChannel(first + i).Channel_Stop();
            AdyAxis(copy, i) = AdyAxis(body, i);
        }
        running |= !Body_Channels()[first + i].Channel_IsIdle();
    }
    return running ? 1 : 0;
}

int32_t ADY_Body::Body_IsPositionAnimating()
{
    return Body_IsGroupAnimating(CH_POSITION, m_Position, m_Body->Body_GetCoordinateSystem(0).origin);
}

int32_t ADY_Body::Body_IsRotationAnimating()
{
    if (Body_Channels()[CH_ROTATION].Channel_IsIdle()) return 0;
    const MAT_Matrix3& body = m_Body->Body_GetCoordinateSystem(0).axes;
    if (AdyRowsNear(body, m_Rotation)) return 1;
    Body_ChangeChannel(CH_ROTATION).Channel_Stop();
    m_Rotation = body;
    return 0;
}

int32_t ADY_Body::Body_IsScaleAnimating()
{
    return Body_IsGroupAnimating(CH_SCALE, m_Scale, m_Body->Body_GetScale(0));
}

// GCC's straight-line vectoriser packs the separate channels' cubics of a tick into lanes and spends
// more on the shuffles than the lanes save: the tick keeps them scalar.
#if defined(__GNUC__) && !defined(__clang__)
#define ADY_TICK_ATTRIBUTES gnu::flatten, gnu::optimize("no-tree-slp-vectorize")
#else
#define ADY_TICK_ATTRIBUTES gnu::flatten
#endif

// The channels inlined: every body runs this every tick.
[[ADY_TICK_ATTRIBUTES]] void ADY_Body::Body_Simulate(float t)
{
    constexpr uint32_t kReached = DF_POSITION_REACHED | DF_ROTATION_REACHED | DF_SCALE_REACHED | DF_PATH_PASSED;
    if (Body_GlideChannels(t))
    {
        // The first channel glides, so the movement is on: the usual tick below with the moving
        // state on.
        if ((m_Flags & (kReached | DF_MOVING)) == DF_MOVING && m_PositionMode == PM_CHANNELS &&
            m_RotationMode == RM_BLEND)
        {
            m_LastSimulateTime = t;
            return;
        }
        Body_SimulateEventsAndModes(t);
        return;
    }
    // The channels themselves, which a glide leaves alone and the walk's prefetch does not ask for,
    // all at once rather than one miss after another.
    MEM_PrefetchRange(m_ChannelStore, sizeof(ADY_Channel) * CH_LOOK_AT);
    // A walker's path and state, and the path's keys around its samples, which its step reads
    // after the channels.
    if (m_PositionMode == PM_PATH)
    {
        MEM_PrefetchRange(&m_PathCurve, size_t(reinterpret_cast<const char*>(&m_AliveGuards) -
                                               reinterpret_cast<const char*>(&m_PathCurve)));
        const int32_t hint = m_CurveCache[1];
        if (hint >= 0 && hint < m_PathCurve.m_Keys.Array_GetCount())
        {
            __builtin_prefetch(m_PathCurve.m_Keys.Array_GetItems() + hint);
            __builtin_prefetch(m_PathCurve.m_Times.Array_GetItems() + hint);
        }
    }
    Body_SimulateChannels(t);
    // The usual tick: nothing reached, no mode and the moving state as it was (on while the first
    // channel runs, as Body_IsMovementOn finds first).
    if (!(m_Flags & kReached) && m_PositionMode == PM_CHANNELS && m_RotationMode == RM_BLEND &&
        (!Body_Channels()[CH_POSITION].Channel_IsIdle() || Body_IsMovementOn()) == ((m_Flags & DF_MOVING) != 0))
    {
        m_LastSimulateTime = t;
        return;
    }
    Body_SimulateEventsAndModes(t);
}

[[gnu::noinline]] void ADY_Body::Body_SimulateEventsAndModes(float t)
{
    // 4. Events; a handler may delete the body and with it these dynamics.
    const AliveGuard self(*this);
    const uint32_t reached =
        m_Flags & (DF_POSITION_REACHED | DF_ROTATION_REACHED | DF_SCALE_REACHED | DF_PATH_PASSED);
    const bool modes = reached || m_PositionMode != PM_CHANNELS || m_RotationMode != RM_BLEND;
    if (reached)
    {
        m_Flags &= ~reached;
        if (reached & DF_POSITION_REACHED) PositionReached.Event_Fire();
        if (!self) return;
        if (reached & DF_ROTATION_REACHED) RotationReached.Event_Fire();
        if (!self) return;
        if (reached & DF_SCALE_REACHED) ScaleReached.Event_Fire();
        if (!self) return;
        if (reached & DF_PATH_PASSED) PathPassed.Event_Fire();
        if (!self) return;
    }
    // 5. Modes.
    if (modes)
    {
        Body_SimulatePositionMode(t);
        if (!self) return;
        if (Body_HasRotationModeStep())
        {
            Body_SimulateRotationMode(t);
            if (!self) return;
        }
    }
    if (Body_IsMovementOn() != ((m_Flags & DF_MOVING) != 0))
    {
        Body_UpdateMovementOnOff(0);
        if (!self) return;
    }
    m_LastSimulateTime = t;
}

float ADY_Body::Body_FindGlideEnd() const
{
    const ADY_Channel* channels = Body_Channels();
    float end = std::numeric_limits<float>::infinity();
    for (int32_t i = CH_POSITION; i < CH_LOOK_AT; ++i)
    {
        const float e = channels[i].Channel_GetCurveEnd();
        if (!(e > kNoGlideEnd)) return kNoGlideEnd;
        end = e < end ? e : end;
    }
    return end;
}

void ADY_Body::Body_KeepGlideCurves()
{
    for (int32_t i = CH_POSITION; i < CH_LOOK_AT; ++i)
    {
        const ADY_Channel::Curve curve = m_ChannelStore[i].Channel_GetCurve();
        m_GlideCurves[GLIDE_BASE][i] = curve.base;
        m_GlideCurves[GLIDE_C0][i] = curve.c0;
        m_GlideCurves[GLIDE_C1][i] = curve.c1;
        m_GlideCurves[GLIDE_C2][i] = curve.c2;
        m_GlideCurves[GLIDE_C3][i] = curve.c3;
    }
}

void ADY_Body::Body_PayChannels() const
{
    m_ChannelsOwed = false;
    for (int32_t i = CH_POSITION; i < CH_LOOK_AT; ++i) m_ChannelStore[i].Channel_StepOnCurve(m_GlideTime);
}

inline bool ADY_Body::Body_GlideChannels(float t)
{
    // Every channel on its curve (as Body_SimulateChannels checks them one by one), and the body's
    // placement and scale as the last write of the three groups left them, so the copies' bits:
    // each group takes its first branch there, none reads what another writes, and none of them
    // reaches anything. A body changed since goes the long way, which compares it with the copies.
    if (!(t < m_GlideEnd) || !Body_AreCopiesKept()) return false;
    // The seven curves at t in two groups of four lanes, each lane as Channel_StepOnCurve computes
    // it; the channels' own steps are owed.
    const float(&g)[GLIDE_ROWS][8] = m_GlideCurves;
    const SGS_Float4 tau0 = t - SGS_Load4(g[GLIDE_BASE]);
    const SGS_Float4 tau1 = t - SGS_Load4(g[GLIDE_BASE] + 4);
    const SGS_Float4 v0 =
        SGS_Load4(g[GLIDE_C0]) +
        tau0 * (SGS_Load4(g[GLIDE_C1]) + tau0 * (SGS_Load4(g[GLIDE_C2]) + tau0 * SGS_Load4(g[GLIDE_C3])));
    const SGS_Float4 v1 =
        SGS_Load4(g[GLIDE_C0] + 4) +
        tau1 * (SGS_Load4(g[GLIDE_C1] + 4) + tau1 * (SGS_Load4(g[GLIDE_C2] + 4) + tau1 * SGS_Load4(g[GLIDE_C3] + 4)));
    m_GlideTime = t;
    m_ChannelsOwed = true;
    m_Position = {v0[0], v0[1], v0[2]};
    AdyStoreBlend(m_Rotation, m_RotationBlend, m_RotationTo, v0[3]);
    m_Scale = {AdyClampScale(v1[0]), AdyClampScale(v1[1]), AdyClampScale(v1[2])};
    m_KeptChanges = m_Body->Body_WritePlacementParts(&m_Position, &m_Rotation, &m_Scale);
    return true;
}

// Every call inlined: the group checks run for every body every tick that is not a glide. Apart
// from the tick, which then keeps the few registers of the glide.
[[ADY_TICK_ATTRIBUTES, gnu::noinline]] void ADY_Body::Body_SimulateChannels(float t)
{
    // The groups write the body once at the end (its world recomputed once); none of them reads
    // what another writes.
    const MAT_Vector3* position = nullptr;
    const MAT_Matrix3* rotation = nullptr;
    const MAT_Vector3* scale = nullptr;
    // 1. Position.
    // The axes are composed in registers and stored whole: the body reads them back at once.
    auto update = [t](ADY_Channel& c, float value) { return c.Channel_Step(t, value); };
    const MAT_CoordinateSystem& placement = m_Body->Body_GetCoordinateSystem(0);
    // With the copies kept every near check of the body against its copy holds, and a group is
    // animating when one of its channels is not idle.
    const bool kept = Body_AreCopiesKept();
    bool copiesChanged = false;
    ADY_Channel* c = Body_Channels() + CH_POSITION;
    // A group gliding on its curves (so not idle) with the body where it was left is the animating
    // check's first answer; it stays moving and reaches nothing. With the copies kept no check
    // stops a channel, so a group found off its curves stays so.
    bool onCurves = AdyOnCurves(c, t);
    if (onCurves && (kept || AdyIsNear(placement.origin, m_Position)))
    {
        m_Position = {c[0].Channel_StepOnCurve(t), c[1].Channel_StepOnCurve(t), c[2].Channel_StepOnCurve(t)};
        position = &m_Position;
    }
    else if (kept ? !AdyAllIdle(c) : Body_IsPositionAnimating() != 0)
    {
        if (!kept && AdyOnCurves(c, t))
            m_Position = {c[0].Channel_StepOnCurve(t), c[1].Channel_StepOnCurve(t),
                          c[2].Channel_StepOnCurve(t)};
        else
        {
            m_Position = {update(c[0], m_Position.x), update(c[1], m_Position.y), update(c[2], m_Position.z)};
            if (m_PositionMode == PM_CHANNELS && AdyAllIdle(c)) m_Flags |= DF_POSITION_REACHED;
        }
        position = &m_Position;
    }
    else if ((m_Flags & DF_FOLLOW_FLOOR) && m_PositionMode != PM_PATH)
    {
        const MAT_Vector3& body = m_Body->Body_GetCoordinateSystem(0).origin;
        m_Position = Body_ApplyFloorHeight(body);
        if (std::fabs(m_Position.z - body.z) > MAT_kZero)
            position = &m_Position;
        else
            copiesChanged = true;
    }
    // 2. Rotation.
    ADY_Channel& r = Body_Channels()[CH_ROTATION];
    // On its curve (so not idle) with the body's rows near: the animating check's first answer.
    const bool onCurve = r.Channel_IsOnCurve(t) && (kept || AdyRowsNear(placement.axes, m_Rotation));
    if (onCurve || (kept ? !r.Channel_IsIdle() : Body_IsRotationAnimating() != 0))
    {
        // Channel_Advance: a channel on its curve that passed the animating check is the case above
        // (the check is the same), and it stays moving and reaches nothing.
        AdyStoreBlend(m_Rotation, m_RotationBlend, m_RotationTo,
                      onCurve ? r.Channel_StepOnCurve(t) : r.Channel_Update(t));
        rotation = &m_Rotation;
        if (!onCurve && (m_RotationMode == RM_BLEND || m_RotationMode == RM_TURN_THEN_PASS) && r.Channel_IsIdle())
            m_Flags |= m_RotationMode == RM_BLEND ? DF_ROTATION_REACHED : DF_PATH_PASSED;
    }
    // 3. Scale, as the position.
    c = Body_Channels() + CH_SCALE;
    onCurves = AdyOnCurves(c, t);
    if (onCurves && (kept || AdyIsNear(m_Body->Body_GetScale(0), m_Scale)))
    {
        m_Scale = {AdyClampScale(c[0].Channel_StepOnCurve(t)), AdyClampScale(c[1].Channel_StepOnCurve(t)),
                   AdyClampScale(c[2].Channel_StepOnCurve(t))};
        scale = &m_Scale;
    }
    else if (kept ? !AdyAllIdle(c) : Body_IsScaleAnimating() != 0)
    {
        if (!kept && AdyOnCurves(c, t))
            m_Scale = {AdyClampScale(c[0].Channel_StepOnCurve(t)), AdyClampScale(c[1].Channel_StepOnCurve(t)),
                       AdyClampScale(c[2].Channel_StepOnCurve(t))};
        else
        {
            m_Scale = {AdyClampScale(update(c[0], m_Scale.x)), AdyClampScale(update(c[1], m_Scale.y)),
                       AdyClampScale(update(c[2], m_Scale.z))};
            if (m_PositionMode == PM_CHANNELS && AdyAllIdle(c)) m_Flags |= DF_SCALE_REACHED;
        }
        scale = &m_Scale;
    }
    // Found from what the groups left, before the write's handlers may change a channel again.
    m_GlideEnd = Body_FindGlideEnd();
    if (m_GlideEnd > kNoGlideEnd) Body_KeepGlideCurves();
    // The three groups together, the usual tick of a gliding body, write with the parts known.
    if (position && rotation && scale)
        m_KeptChanges = m_Body->Body_WritePlacementParts(&m_Position, &m_Rotation, &m_Scale);
    else if (copiesChanged)
    {
        // The floor moved the position copy without a write: it no longer holds the body's bits.
        if (rotation || scale) m_Body->Body_WritePlacementParts(nullptr, rotation, scale);
        Body_DropCopies();
    }
    else if (position || rotation || scale)
        Body_WriteCopies(position, rotation, scale);
}

// ---- floor ----

void ADY_Body::Body_SetFloorFollow(int32_t on, RTTI_Node* gridMap, float blendTime)
{
    m_Flags = on ? m_Flags | DF_FOLLOW_FLOOR : m_Flags & ~DF_FOLLOW_FLOOR;
    m_GridMap.Reference_Assign(gridMap);
    m_FloorBlendTime = blendTime;
}

ADY_GridMap* ADY_Body::Body_GetFloorMap() const
{
    return m_GridMap.Get();
}

MAT_Vector3 ADY_Body::Body_ApplyFollowedFloorHeight(const MAT_Vector3& point) const
{
    const ADY_GridMap* map = m_GridMap.Get();
    if (!map) return point;
    const GEO_HeightField& field = map->GridMap_GetHeightField();
    const float z =
        field.HeightField_IsEmpty() ? 0.0f : field.HeightField_GetHeight(point.x, point.y, 0, 0.0f);
    return {point.x, point.y, z};
}
