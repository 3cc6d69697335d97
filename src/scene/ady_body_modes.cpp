// The modes of the body dynamics beyond the plain channels: orbit, look-at, walking a path of grid
// cells and turning before a path that has nothing to walk.
#include "render/mesh/vox_path_search.h"
#include "scene/ady_body.h"
#include "scene/sgs_body.h"
#include "scene/sgs_body_placement.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr float kWalkSampleStep = 1.0f / 60.0f;

float WalkAxis(const MAT_Vector3& v, int32_t axis)
{
    return (&v.x)[axis];
}

float WalkLength(const MAT_Vector3& v)
{
    return std::sqrt(v.Vector3_GetLengthSquared());
}

float WalkHeading(const MAT_Vector3& v)
{
    return MAT_Vector2{v.x, v.y}.Vector2_GetHeading();
}

// The body's scene time (Member_GetSceneTime) read inline: a walker asks for it twice a tick.
float WalkSceneTime(const SGS_Body* body)
{
    const SGS_Scene* scene = body->Member_GetScene();
    return scene ? scene->Scene_GetTime() : 0.0f;
}

// a and b are the same point or differ by at most the cell size in x and in y.
bool ADY_IsWithinCell(const MAT_Vector3& a, const MAT_Vector3& b, const MAT_Vector3& cellSize)
{
    if (MAT_IsSameBits(a, b)) return true;
    return std::fabs(a.x - b.x) <= cellSize.x && std::fabs(a.y - b.y) <= cellSize.y;
}

SGS_Float4 WalkLanes(const MAT_Vector3& v)
{
    return SGS_Float4{v.x, v.y, v.z, 0.0f};
}

MAT_Vector3 WalkVector(SGS_Float4 v)
{
    return {v[0], v[1], v[2]};
}

// The cubic of the channels from (p0, s0) to (p1, s1) over d, at tau: value and slope, the three
// axes in lanes (each lane does what one axis did alone, in the same order).
void WalkCubic(SGS_Float4 p0, SGS_Float4 s0, SGS_Float4 p1, SGS_Float4 s1, float d, float tau,
               SGS_Float4& value, SGS_Float4& slope)
{
    const SGS_Float4 c3 = 12.0f * ((s0 + s1) * d / 2.0f + p0 - p1) / (d * d * d);
    const SGS_Float4 c2 = (s1 - s0 - (d * d / 2.0f) * c3) / d;
    value = p0 + s0 * tau + c2 * tau * tau / 2.0f + c3 * tau * tau * tau / 6.0f;
    slope = s0 + c2 * tau + c3 * tau * tau / 2.0f;
}

// MAT_Vector3::Vector3_GetNormalized with one division for the three axes.
MAT_Vector3 WalkNormalized(const MAT_Vector3& v)
{
    const float len = std::sqrt(v.Vector3_GetLengthSquared());
    if (len <= MAT_kZero) return v;
    return WalkVector(WalkLanes(v) / len);
}
} // namespace

// ---- setters ----

void ADY_Body::Body_TargetChannels(int32_t first, const float* values, int32_t count, int32_t relative,
                                  float duration)
{
    for (int32_t i = 0; i < count; ++i)
    {
        ADY_Channel& c = Body_Channels()[first + i];
        c.Channel_SetTarget(relative ? values[i] + c.Channel_GetValue() : values[i], 0.0f, duration, -1.0f);
    }
    if (duration >= 0.0f) Body_StartMoving();
}

void ADY_Body::Body_SetLookAtPoint(const MAT_Vector3& point, int32_t relative, float duration)
{
    Body_TargetChannels(CH_LOOK_AT, &point.x, 3, relative, duration);
}

void ADY_Body::Body_SetLookAtBlend(float duration)
{
    if (!(duration >= 0.0f)) return;
    ADY_Channel& blend = Body_Channels()[CH_LOOK_AT_BLEND];
    blend.Channel_SetTarget(0.0f, 0.0f, 0.0f, -1.0f);
    blend.Channel_SetTarget(1.0f, 0.0f, duration, -1.0f);
    if (duration == 0.0f)
    {
        const MAT_Vector3 point{Body_Channels()[CH_LOOK_AT].Channel_GetValue(), Body_Channels()[CH_LOOK_AT + 1].Channel_GetValue(),
                                Body_Channels()[CH_LOOK_AT + 2].Channel_GetValue()};
        Body_FacePoint(point - m_Body->Body_GetCoordinateSystem(0).origin);
    }
    Body_StartMoving();
}

void ADY_Body::Body_FacePoint(const MAT_Vector3& direction)
{
    if (WalkLength(direction) <= MAT_kZero) return;
    float heading, pitch;
    direction.Vector3_GetHeadingAndPitch(&heading, &pitch);
    Body_SetTargetAngles(pitch, ANGLE_SET, 0.0f, ANGLE_KEEP, heading, ANGLE_SET, 0.0f);
}

void ADY_Body::Body_SetRotationAt(const MAT_Matrix3& rotation)
{
    m_Rotation = rotation;
    // Body_SetRotation of index 0.
    Body_WriteCopies(nullptr, &m_Rotation, nullptr);
}

void ADY_Body::Body_BeginRotationBlend(const MAT_Matrix3& to, float duration)
{
    if (!(duration >= 0.0f)) return;
    m_RotationTo = to.Matrix3_ToQuaternionNormalized();
    // A jump ends at once: its channel stands at 1 from here on, so the tick takes the target as it
    // is and blends nothing until the next segment, which is set here again.
    if (duration == 0.0f)
        Body_SetRotationAt(to);
    else
        m_RotationBlend = MAT_SlerpEnds::SlerpEnds_Make(
            m_Body->Body_GetCoordinateSystem(0).axes.Matrix3_ToQuaternionNormalized(), m_RotationTo);
    Body_ChangeChannel(CH_ROTATION).Channel_SetSegment(0.0f, 0.0f, 1.0f, 0.0f, duration, WalkSceneTime(m_Body));
    Body_StartMoving();
}

void ADY_Body::Body_FaceHeading(float heading, float duration)
{
    MAT_Angle a;
    a.Angle_Set(MAT_WrapAngle(heading));
    // Matrix3_RotateZ of the identity inline, every product and sum as it makes them.
    MAT_Matrix3 turned{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    if (!a.isZero)
    {
        const float s = a.sine, c = a.cosine;
        turned.row[0] = {c * 1.0f + s * 0.0f, c * 0.0f + s * 1.0f, c * 0.0f + s * 0.0f};
        turned.row[1] = {c * 0.0f - s * 1.0f, c * 1.0f - s * 0.0f, c * 0.0f - s * 0.0f};
    }
    Body_BeginRotationBlend(turned, duration);
}

void ADY_Body::Body_SetOrbitCentre(const MAT_Vector3& point, int32_t relative, float duration)
{
    Body_TargetChannels(CH_ORBIT_CENTRE, &point.x, 3, relative, duration);
}

void ADY_Body::Body_SetOrbitDistance(float distance, float duration)
{
    const MAT_Vector3 centre{Body_Channels()[CH_ORBIT_CENTRE].Channel_GetValue(),
                             Body_Channels()[CH_ORBIT_CENTRE + 1].Channel_GetValue(),
                             Body_Channels()[CH_ORBIT_CENTRE + 2].Channel_GetValue()};
    const MAT_Vector3 offset = m_Body->Body_GetCoordinateSystem(0).origin - centre;
    ADY_Channel& c = Body_Channels()[CH_ORBIT_DISTANCE];
    c.Channel_SetTarget(WalkLength(offset), 0.0f, 0.0f, -1.0f);
    if (distance > 0.0f) c.Channel_SetTarget(distance, 0.0f, duration, -1.0f);
    if (m_PositionMode != PM_ORBIT)
    {
        const MAT_Matrix3 r = Body_GetOrbitRotation(0);
        m_OrbitOffset = {MAT_Dot(offset, r.row[0]), MAT_Dot(offset, r.row[1]), MAT_Dot(offset, r.row[2])};
    }
    if (duration >= 0.0f) Body_StartMoving();
}

void ADY_Body::Body_SetOrbitPitch(float angle, int32_t relative, float duration)
{
    Body_TargetChannels(CH_ORBIT_ANGLES, &angle, 1, relative, duration);
}

void ADY_Body::Body_SetOrbitHeading(float angle, int32_t relative, float duration)
{
    Body_TargetChannels(CH_ORBIT_ANGLES + 2, &angle, 1, relative, duration);
}

void ADY_Body::Body_SetOrbitAngles(const MAT_Vector3& angles, int32_t relative, float duration)
{
    Body_TargetChannels(CH_ORBIT_ANGLES, &angles.x, 3, relative, duration);
}

MAT_Matrix3 ADY_Body::Body_GetOrbitRotation(int32_t target) const
{
    float a[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        const ADY_Channel& c = Body_Channels()[CH_ORBIT_ANGLES + i];
        a[i] = MAT_WrapAngle(target ? c.Channel_GetTarget() : c.Channel_GetValue());
    }
    // The same angles make the same rotation: a camera at rest asks for it every tick.
    const uint32_t bits[3] = {std::bit_cast<uint32_t>(a[0]), std::bit_cast<uint32_t>(a[1]),
                              std::bit_cast<uint32_t>(a[2])};
    if (m_OrbitRotationKnown && bits[0] == m_OrbitRotationAngles[0] && bits[1] == m_OrbitRotationAngles[1] &&
        bits[2] == m_OrbitRotationAngles[2])
        return m_OrbitRotation;
    MAT_Angle pitch, roll, heading;
    pitch.Angle_Set(a[0]);
    roll.Angle_Set(a[1]);
    heading.Angle_Set(a[2]);
    m_OrbitRotation = MAT_Matrix3::Matrix3_SetEulerAngles(heading, pitch, roll);
    for (int32_t i = 0; i < 3; ++i) m_OrbitRotationAngles[i] = bits[i];
    m_OrbitRotationKnown = true;
    return m_OrbitRotation;
}

// ---- paths ----

int32_t ADY_Body::Body_SetPath(const VOX_Path& path, const MAT_Vector3& origin, const MAT_Vector3& cellSize,
                               float speed, float startTime, float age)
{
    if (path.m_Cells.empty()) return 0;
    // A speed that is not above 0 would never end the walk.
    if (!(speed > 0.0f) || !std::isfinite(speed)) return 0;
    const bool hadPosition = (m_Body->Body_GetFlags() & SGS_Body::BF_HAS_COORDINATES) != 0;
    const float start = hadPosition && m_LastSimulateTime != 0.0f ? m_LastSimulateTime - age : startTime;
    const MAT_Vector3 current = m_Body->Body_GetCoordinateSystem(0).origin;

    std::vector<MAT_Vector3> points;
    points.reserve(path.m_Cells.size() + 1);
    if (hadPosition) points.push_back(current);
    for (const VOX_Cell& cell : path.m_Cells)
    {
        const MAT_Vector3 p = Body_ApplyFloorHeight({(float(cell.x) + 0.5f) * cellSize.x + origin.x,
                                                     (float(cell.y) + 0.5f) * cellSize.y + origin.y, origin.z});
        if (!points.empty() && ADY_IsWithinCell(points.back(), p, cellSize)) continue;
        points.push_back(p);
    }
    if (ADY_IsWithinCell(points.back(), path.m_GoalPoint, cellSize))
        points.back() = {path.m_GoalPoint.x, path.m_GoalPoint.y, origin.z};

    float length = 0.0f;
    std::vector<float> cumulative(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i)
    {
        const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        length += std::sqrt(dx * dx + dy * dy);
        cumulative[i] = length;
    }
    if (!hadPosition) Body_SetTargetPosition(points.front(), 0, 0.0f);

    if (length <= MAT_kZero)
    {
        Body_SetTargetAngles(0.0f, ANGLE_SET, 0.0f, ANGLE_SET, 0.0f, ANGLE_KEEP, 0.0f);
        const MAT_Vector3 d = points.front() - m_Body->Body_GetCoordinateSystem(0).origin;
        if (std::fabs(d.x) > MAT_kZero || std::fabs(d.y) > MAT_kZero) Body_SetTargetHeading(WalkHeading(d), 0, 0.4f);
        Body_SetTargetPosition(points.front(), 0, 0.0f);
        Body_SetRotationMode(RM_TURN_THEN_PASS);
        Body_SetPositionMode(PM_CHANNELS);
        return 1;
    }

    m_PathSpeed = speed;
    m_PathCurve.m_Keys.Array_Clear();
    m_PathCurve.m_Times.Array_Clear();
    m_PathCurve.m_Constant = 0;
    for (size_t i = 0; i < points.size(); ++i)
        m_PathCurve.Track_AddKey(i == 0 ? 0.0f : std::clamp(cumulative[i] / length, 0.0f, 1.0f), points[i]);
    m_PathCurve.m_Flags = INT_kTrackLinear;
    m_PathUnitLinear = m_PathCurve.Track_IsUnitLinear();
    m_PathLength = length;
    m_PathDuration = length / speed;
    m_PathStartTime = start;
    m_PathEndTime = start + m_PathDuration;
    for (int32_t& c : m_CurveCache) c = -1;
    const bool continues = m_PositionMode == PM_PATH || m_RotationMode == RM_ALONG_PATH;
    m_Flags = continues ? m_Flags | DF_PATH_CONTINUES : m_Flags & ~DF_PATH_CONTINUES;
    Body_SetPositionMode(PM_PATH);
    Body_SetRotationMode(RM_ALONG_PATH);
    m_Flags |= DF_PATH_START_PENDING;
    return 1;
}

MAT_Vector3 ADY_Body::Body_SamplePath(float parameter, int32_t cache)
{
    const float u = std::clamp(parameter, 0.0f, 1.0f);
    const INT_VectorTrack& curve = m_PathCurve;
    const int32_t n = curve.m_Keys.Array_GetCount();
    // The track's own evaluation for a linear, clamped track of two keys or more, inlined: three
    // samples per walker and tick.
    if (curve.m_Constant || n < 2 || curve.m_Flags != INT_kTrackLinear)
        return curve.Track_Evaluate(u, 1.0f, m_CurveCache[cache]);
    const INT_VectorTrack::Key* keys = curve.m_Keys.Array_GetItems();
    int32_t i;
    float w;
    INT_Track_FindKey(
        curve.m_Times.Array_GetItems(), [keys](int32_t k) { return keys[k].reciprocal; }, n, u, curve.m_Start,
        curve.m_Span, curve.m_TimeScale, 1.0f, curve.m_Flags, m_CurveCache[cache], i, w);
    const MAT_Vector3& a = keys[i].value;
    const MAT_Vector3& b = keys[i + 1 < n - 1 ? i + 1 : n - 1].value;
    const float v = 1.0f - w;
    return {v * a.x + w * b.x, v * a.y + w * b.y, v * a.z + w * b.z};
}

// Out of line in the walk's flattened step: the spills around its calls stay in it rather than in
// the whole step.
[[gnu::noinline]] void ADY_Body::Body_LimitTurn(const MAT_Vector3& previous, MAT_Vector3& velocity, float dt, float factor)
{
    if (WalkLength({previous.x, previous.y, 0.0f}) <= MAT_kZero ||
        WalkLength({velocity.x, velocity.y, 0.0f}) <= MAT_kZero)
        return;
    // The previous velocity is mostly the last tick's, left as it was: its heading is known.
    const MAT_Vector2 from{previous.x, previous.y};
    const float fromHeading = m_WalkerHeadingKnown && MAT_SameBits(from, m_WalkerHeadingOf)
                                  ? m_WalkerHeading
                                  : from.Vector2_GetHeading();
    const MAT_Vector2 to{velocity.x, velocity.y};
    const float toHeading = to.Vector2_GetHeading();
    const float change = MAT_WrapAngle(toHeading - fromHeading);
    const float limit = dt * m_TurnSpeed;
    float back;
    m_WalkerHeadingKnown = false;
    if (change > limit)
        back = (limit - change) * factor;
    else if (change < -limit)
        back = (-limit - change) * factor;
    else
    {
        m_WalkerHeadingKnown = true;
        m_WalkerHeadingOf = to;
        m_WalkerHeading = toHeading;
        return;
    }
    back = MAT_WrapAngle(back);
    const float s = std::sin(back), c = std::cos(back);
    velocity = {velocity.x * c - velocity.y * s, velocity.x * s + velocity.y * c, velocity.z};
}

float ADY_Body::Body_GetWalkerHeading(const MAT_Vector3& direction) const
{
    // The direction is the walker's velocity normalised: the turn limit found its heading when it
    // left the velocity as it was.
    const MAT_Vector2 velocity{m_WalkerVelocity.x, m_WalkerVelocity.y};
    if (m_WalkerHeadingKnown && MAT_SameBits(velocity, m_WalkerHeadingOf)) return m_WalkerHeading;
    return WalkHeading(direction);
}

bool ADY_Body::Body_EvaluatePath(float t, MAT_Vector3& point, MAT_Vector3& direction)
{
    const float duration = m_PathDuration;
    const float progress = duration > 0.0f ? std::clamp((t - m_PathStartTime) / duration, 0.0f, 1.0f) : 1.0f;
    const float factor = std::sqrt(1.0f - progress);
    const float dt = t - m_LastSimulateTime;
    if (m_Flags & DF_PATH_START_PENDING)
    {
        m_Flags &= ~DF_PATH_START_PENDING;
        if (!(m_Flags & DF_PATH_CONTINUES))
        {
            const MAT_CoordinateSystem& s = m_Body->Body_GetCoordinateSystem(0);
            m_WalkerPoint = s.origin;
            m_WalkerVelocity = s.axes.row[1].Vector3_GetNormalized() * m_PathSpeed;
        }
        m_WalkerTime = m_PathStartTime;
    }
    // Look ahead: the path point and velocity a little later, found by a parabola through three samples.
    const float ahead = factor * MAT_kHalfPi / m_TurnSpeed;
    const float f = std::clamp(t - m_PathStartTime + ahead, 0.0f, duration);
    const float h = ahead / 2.0f + kWalkSampleStep;
    MAT_Vector3 before, target, after;
    if (m_PathUnitLinear)
    {
        // As Body_SetPath makes the track: the clamp of the parameter changes nothing the track sees.
        before = m_PathCurve.Track_EvaluateUnitLinear((f - h) / duration, m_CurveCache[0]);
        target = m_PathCurve.Track_EvaluateUnitLinear(f / duration, m_CurveCache[1]);
        after = m_PathCurve.Track_EvaluateUnitLinear((f + h) / duration, m_CurveCache[2]);
    }
    else
    {
        before = Body_SamplePath((f - h) / duration, 0);
        target = Body_SamplePath(f / duration, 1);
        after = Body_SamplePath((f + h) / duration, 2);
    }
    const MAT_Vector3 targetVelocity = (after - before) * (1.0f / (2.0f * h));

    // The walker glides from its state to the target.
    const float endTime = std::min(m_PathStartTime + f, m_PathEndTime);
    const float d = endTime - m_WalkerTime;
    const float now = std::min(t, m_PathEndTime);
    MAT_Vector3 newPoint = target, newVelocity = targetVelocity;
    if (d > MAT_kZero)
    {
        SGS_Float4 value, slope;
        WalkCubic(WalkLanes(m_WalkerPoint), WalkLanes(m_WalkerVelocity), WalkLanes(target),
                  WalkLanes(targetVelocity), d, now - m_WalkerTime, value, slope);
        newPoint = WalkVector(value);
        newVelocity = WalkVector(slope);
    }
    Body_LimitTurn(m_WalkerVelocity, newVelocity, dt, factor);
    m_WalkerPoint = newPoint;
    m_WalkerVelocity = newVelocity;
    m_WalkerTime = now;
    direction = WalkNormalized(newVelocity);

    point = newPoint;
    const MAT_Vector3 floor = Body_ApplyFloorHeight(point);
    if (floor.z != point.z && t - m_PathStartTime > m_FloorBlendTime) point.z = floor.z;
    return t <= m_PathEndTime;
}

void ADY_Body::Body_SetWalkerPosition(const MAT_Vector3& point)
{
    // Each axis only moves its own coordinate, and only z follows the floor.
    const MAT_Vector3 origin = m_Body->Body_GetCoordinateSystem(0).origin;
    ADY_Channel* c = &Body_ChangeChannel(CH_POSITION);
    for (int32_t i = 0; i < 3; ++i)
        if (c[i].Channel_IsIdle() && c[i].Channel_GetValue() != WalkAxis(origin, i))
            c[i].Channel_Rest(WalkAxis(origin, i));
    const float z = Body_ApplyFloorHeight(point).z;
    const float now = WalkSceneTime(m_Body);
    m_Position = {point.x, point.y, origin.z};
    c[0].Channel_SetTarget(point.x, 0.0f, 0.0f, now);
    c[1].Channel_SetTarget(point.y, 0.0f, 0.0f, now);
    c[2].Channel_SetTarget(z, 0.0f, 0.2f, now);
    // The body moves once, after the channels, as a hold over x then y released here would move
    // it: with nothing held or pending that is the placement write of the position alone (only y's
    // change bit would differ, and the recompute clears it).
    if (m_Body->Body_IsWorldFree())
        Body_WriteCopies(&m_Position, nullptr, nullptr);
    else
    {
        SGS_Body::WorldHold hold(*m_Body);
        m_Body->Body_SetPlacementXThenY(point.x, point.y);
    }
}

// ---- the mode steps of a tick ----

void ADY_Body::Body_SimulatePositionMode(float t)
{
    if (m_PositionMode == PM_ORBIT)
    {
        for (int32_t i = CH_ORBIT_CENTRE; i <= CH_ORBIT_DISTANCE; ++i) Body_Channels()[i].Channel_Update(t);
        const float distance = Body_Channels()[CH_ORBIT_DISTANCE].Channel_GetValue();
        const MAT_Vector3 w = m_OrbitOffset * MAT_DivideBySquareRoot(distance, m_OrbitOffset.Vector3_GetLengthSquared());
        const MAT_Matrix3 r = Body_GetOrbitRotation(0);
        const MAT_Vector3 centre{Body_Channels()[CH_ORBIT_CENTRE].Channel_GetValue(),
                                 Body_Channels()[CH_ORBIT_CENTRE + 1].Channel_GetValue(),
                                 Body_Channels()[CH_ORBIT_CENTRE + 2].Channel_GetValue()};
        const MAT_Vector3 target = centre + r.Matrix3_Transform(w);
        {
            // The three axes move the body once.
            SGS_Body::WorldHold hold(*m_Body);
            Body_JumpToPosition(target);
        }
        Body_StartMoving();
    }
    else if (m_PositionMode == PM_PATH)
        Body_SimulateWalk(t);
}

// Every call made in this file inlined: every walker runs this every tick.
[[gnu::flatten]] void ADY_Body::Body_SimulateWalk(float t)
{
    MAT_Vector3 point, direction;
    const bool running = Body_EvaluatePath(t, point, direction);
    Body_SetWalkerPosition(point);
    if (m_RotationMode == RM_ALONG_PATH && WalkLength({direction.x, direction.y, 0.0f}) > MAT_kZero)
        Body_FaceHeading(Body_GetWalkerHeading(direction), 0.0f);
    if (!running)
    {
        if (m_RotationMode == RM_ALONG_PATH) m_RotationMode = RM_BLEND;
        m_PositionMode = PM_CHANNELS;
        PathPassed.Event_Fire();
    }
}

void ADY_Body::Body_SimulateRotationMode(float t)
{
    if (!Body_HasRotationModeStep()) return;
    if (m_RotationMode == RM_LOOK_AT)
    {
        for (int32_t i = CH_LOOK_AT; i <= CH_LOOK_AT_BLEND; ++i) Body_Channels()[i].Channel_Update(t);
        const MAT_CoordinateSystem& s = m_Body->Body_GetCoordinateSystem(0);
        const MAT_Vector3 point{Body_Channels()[CH_LOOK_AT].Channel_GetValue(), Body_Channels()[CH_LOOK_AT + 1].Channel_GetValue(),
                                Body_Channels()[CH_LOOK_AT + 2].Channel_GetValue()};
        const MAT_Vector3 d = point - s.origin;
        const float length = WalkLength(d);
        if (length <= MAT_kZero) return;
        const MAT_Vector3 to = d * (1.0f / length);
        const MAT_Vector3 forward = s.axes.row[1].Vector3_GetNormalized();
        if (MAT_Vector3::Vector3_IsNearlyEqual(forward, to, 1e-5f)) return;
        MAT_Vector3 turned;
        MAT_SlerpArray(&turned.x, &forward.x, &to.x, 3, Body_Channels()[CH_LOOK_AT_BLEND].Channel_GetValue());
        Body_FacePoint(turned);
    }
    else if (m_RotationMode == RM_ALONG_PATH && m_PositionMode != PM_PATH)
    {
        MAT_Vector3 point, direction;
        const bool running = Body_EvaluatePath(t, point, direction);
        if (WalkLength({direction.x, direction.y, 0.0f}) > MAT_kZero)
            Body_FaceHeading(Body_GetWalkerHeading(direction), 0.0f);
        if (!running)
        {
            m_RotationMode = RM_BLEND;
            PathPassed.Event_Fire();
        }
    }
}
