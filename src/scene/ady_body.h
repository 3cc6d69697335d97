// The dynamics of a body: eighteen channels that glide its index-0 position, rotation and scale,
// an orbit around a centre, a look-at point and the walk along a path of grid cells, written into
// the body every tick, with events when movement starts and stops and when targets are reached.
// Owned by its body. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mat_quaternion.h"
#include "base/mem_prefetch.h"
#include "runtime/evs_event.h"
#include "runtime/int_vector_track.h"
#include "runtime/rtti_class.h"
#include "runtime/rtti_node.h"
#include "scene/ady_channel.h"

#include <cstdint>
#include <limits>

class ADY_GridMap;
class SGS_Body;
class VOX_Path;

namespace EVS_Tag
{
struct MovementOnOff;
struct PositionReached;
struct RotationReached;
struct ScaleReached;
struct PathPassed;
} // namespace EVS_Tag

class ADY_Body : public RTTI_Node
{
    RTTI_DECLARE_CLASS(ADY_Body)

public:
    enum : uint32_t
    {
        DF_FOLLOW_FLOOR = 1u << 0,
        DF_MOVING = 1u << 1,
        DF_POSITION_REACHED = 1u << 2,
        DF_ROTATION_REACHED = 1u << 3,
        DF_SCALE_REACHED = 1u << 4,
        DF_PATH_CONTINUES = 1u << 5,
        DF_PATH_START_PENDING = 1u << 6,
        DF_PATH_PASSED = 1u << 7,
    };
    enum : int32_t
    {
        CH_POSITION = 0,
        CH_ROTATION = 3,
        CH_SCALE = 4,
        CH_LOOK_AT = 7,
        CH_LOOK_AT_BLEND = 10,
        CH_ORBIT_CENTRE = 11,
        CH_ORBIT_ANGLES = 14, // pitch, roll, heading
        CH_ORBIT_DISTANCE = 17,
        CHANNEL_COUNT = 18,
    };
    enum POSITION_MODE : int32_t
    {
        PM_CHANNELS = 0,
        PM_ORBIT = 1,
        PM_PATH = 2,
    };
    enum ROTATION_MODE : int32_t
    {
        RM_BLEND = 0,
        RM_LOOK_AT = 1,
        RM_ALONG_PATH = 2,
        RM_TURN_THEN_PASS = 3,
    };
    // Modes of the angle operations.
    enum : int32_t
    {
        ANGLE_KEEP = 0,
        ANGLE_ADD = 1,
        ANGLE_SET = 2,
    };

    explicit ADY_Body(SGS_Body* body);
    ~ADY_Body() override;

    // One tick at scene time t.
    void Body_Simulate(float t);
    // Asks for the state a tick reads first (a hint; changes nothing). Always inlined, as
    // MEM_PrefetchRange.
    [[gnu::always_inline]] void Body_Prefetch() const
    {
        // The flags and modes, the rotation blend, the copies and the glide's curves: what a glide
        // reads (the channels are asked for when the tick is no glide).
        MEM_PrefetchRange(&m_Body, size_t(reinterpret_cast<const char*>(&m_ChannelStore[0]) -
                                          reinterpret_cast<const char*>(&m_Body)));
    }

    void Body_SetTargetPosition(const MAT_Vector3& point, int32_t relative, float duration);
    void Body_SetTargetPositionAxis(int32_t axis, float value, int32_t relative, float duration);
    void Body_SetTargetPositionWithSlope(const MAT_Vector3& point, const MAT_Vector3& slopes, float duration);
    void Body_SetTargetCoordinateSystem(const MAT_CoordinateSystem& system, int32_t relative, float duration);
    void Body_SetTargetAngles(float pitch, int32_t pitchMode, float roll, int32_t rollMode, float heading,
                              int32_t headingMode, float duration);
    void Body_SetTargetRotation(const MAT_Vector3& angles, int32_t relative, float duration);
    void Body_SetTargetRoll(float roll, int32_t relative, float duration);
    void Body_SetTargetHeading(float heading, int32_t relative, float duration);
    void Body_SetTargetPositionAndAngles(const MAT_Vector3& point, const MAT_Vector3& angles, float duration);
    void Body_SetTargetScale(const MAT_Vector3& scale, int32_t relative, float duration);
    void Body_SetTargetScaleAxis(int32_t axis, float value, int32_t relative, float duration);
    void Body_SetPositionMode(int32_t mode);
    void Body_SetRotationMode(int32_t mode);
    void Body_StopModes();
    // The map is kept only when it is a grid map.
    void Body_SetFloorFollow(int32_t on, RTTI_Node* gridMap, float blendTime);
    // Stops the flagged groups where they are and marks them reached.
    void Body_FinishChannels(int32_t position, int32_t rotation, int32_t scale);
    MAT_Vector3 Body_GetPositionChannels(int32_t target) const;
    MAT_Vector3 Body_GetScaleChannels(int32_t target) const;
    MAT_Vector3 Body_GetPositionSlopes(int32_t target) const;
    void Body_UpdateMovementOnOff(int32_t forceOn);
    // The point with the floor height of the followed map as z; unchanged without floor following.
    MAT_Vector3 Body_ApplyFloorHeight(const MAT_Vector3& point) const
    {
        return (m_Flags & DF_FOLLOW_FLOOR) ? Body_ApplyFollowedFloorHeight(point) : point;
    }

    int32_t Body_IsPositionAnimating();
    int32_t Body_IsRotationAnimating();
    int32_t Body_IsScaleAnimating();

    // ---- orbit, look-at and path walking ----
    void Body_SetLookAtPoint(const MAT_Vector3& point, int32_t relative, float duration);
    void Body_SetLookAtBlend(float duration);
    void Body_SetOrbitCentre(const MAT_Vector3& point, int32_t relative, float duration);
    void Body_SetOrbitDistance(float distance, float duration);
    void Body_SetOrbitPitch(float angle, int32_t relative, float duration);
    void Body_SetOrbitHeading(float angle, int32_t relative, float duration);
    void Body_SetOrbitAngles(const MAT_Vector3& angles, int32_t relative, float duration);
    MAT_Matrix3 Body_GetOrbitRotation(int32_t target) const;
    void Body_SetTurnSpeed(float radiansPerSecond) { m_TurnSpeed = radiansPerSecond; }
    // 1 when the path had at least one point.
    int32_t Body_SetPath(const VOX_Path& path, const MAT_Vector3& origin, const MAT_Vector3& cellSize,
                         float speed, float startTime, float age);
    // The walker's point and direction at t; false once the path has ended.
    bool Body_EvaluatePath(float t, MAT_Vector3& point, MAT_Vector3& direction);
    void Body_SimulatePositionMode(float t);
    void Body_SimulateRotationMode(float t);
    // The rotation mode has a step of its own: looking at a point, or facing along a path that
    // the position mode does not walk.
    bool Body_HasRotationModeStep() const
    {
        return m_RotationMode == RM_LOOK_AT || (m_RotationMode == RM_ALONG_PATH && m_PositionMode != PM_PATH);
    }
    // The position mode's step of a body walking its path.
    void Body_SimulateWalk(float t);

    uint32_t Body_GetFlags() const { return m_Flags; }
    int32_t Body_GetPositionMode() const { return m_PositionMode; }
    int32_t Body_GetRotationMode() const { return m_RotationMode; }
    const ADY_Channel& Body_GetChannel(int32_t i) const { return Body_Channels()[i]; }
    ADY_GridMap* Body_GetFloorMap() const;
    float Body_GetFloorBlendTime() const { return m_FloorBlendTime; }
    float Body_GetPathLength() const { return m_PathLength; }
    float Body_GetPathEndTime() const { return m_PathEndTime; }
    const MAT_Vector3& Body_GetWalkerVelocity() const { return m_WalkerVelocity; }
    const INT_VectorTrack& Body_GetPathCurve() const { return m_PathCurve; }
    float Body_GetTurnSpeed() const { return m_TurnSpeed; }

    EVS_Event1<int32_t, ADY_Body, EVS_Tag::MovementOnOff> MovementOnOff;
    EVS_Event0<ADY_Body, EVS_Tag::PositionReached> PositionReached;
    EVS_Event0<ADY_Body, EVS_Tag::RotationReached> RotationReached;
    EVS_Event0<ADY_Body, EVS_Tag::ScaleReached> ScaleReached;
    EVS_Event0<ADY_Body, EVS_Tag::PathPassed> PathPassed;

private:
    // Tells a tick on the stack whether the dynamics still exist after a handler ran: the
    // destructor clears every guard of the chain (ticks may nest through handlers).
    class AliveGuard
    {
    public:
        explicit AliveGuard(ADY_Body& body) : m_Body(&body), m_Outer(body.m_AliveGuards)
        {
            body.m_AliveGuards = this;
        }
        ~AliveGuard()
        {
            if (m_Body) m_Body->m_AliveGuards = m_Outer;
        }
        AliveGuard(const AliveGuard&) = delete;
        AliveGuard& operator=(const AliveGuard&) = delete;
        explicit operator bool() const { return m_Body != nullptr; }

    private:
        friend class ADY_Body;
        ADY_Body* m_Body;
        AliveGuard* m_Outer;
    };

    MAT_Vector3 Body_ApplyFollowedFloorHeight(const MAT_Vector3& point) const;
    void Body_StartMoving()
    {
        if (!(m_Flags & DF_MOVING)) Body_StartMovingNow();
    }
    void Body_StartMovingNow();
    // Any mode or channel running.
    bool Body_IsMovementOn() const;
    // Steps 1 to 3 of a tick: the position, rotation and scale groups.
    void Body_SimulateChannels(float t);
    // The same for the usual tick of a gliding body: every channel of the three groups on its curve
    // and the body where they left it. False, with nothing done, for any other tick.
    bool Body_GlideChannels(float t);
    // The channels, with the steps that the glides since the last look still owe them made.
    ADY_Channel* Body_Channels() const
    {
        if (m_ChannelsOwed) Body_PayChannels();
        return m_ChannelStore;
    }
    void Body_PayChannels() const;
    // The position, rotation or scale channel i, to be changed: the glide end no longer holds.
    ADY_Channel& Body_ChangeChannel(int32_t i)
    {
        m_GlideEnd = kNoGlideEnd;
        return Body_Channels()[i];
    }
    // Copies the curves of the position, rotation and scale channels into the glide's lanes.
    void Body_KeepGlideCurves();
    // The body's placement and scale hold the copies' bits.
    bool Body_AreCopiesKept() const;
    // Forgets that the copies are kept, for a copy changed without writing it.
    void Body_DropCopies();
    // Writes the copies given into the body's placement; the copies are kept after it when they
    // were before or when all three were written.
    void Body_WriteCopies(const MAT_Vector3* position, const MAT_Matrix3* rotation, const MAT_Vector3* scale);
    // The least Channel_GetCurveEnd of the position, rotation and scale channels; kNoGlideEnd when
    // one of them does not glide or ends at NaN.
    float Body_FindGlideEnd() const;
    // Steps 4 and 5: the events, the modes and the moving state.
    void Body_SimulateEventsAndModes(float t);
    // count channels from first target the values (added to the current ones when relative), starting
    // at the next update.
    void Body_TargetChannels(int32_t first, const float* values, int32_t count, int32_t relative,
                             float duration);
    // The shared check of the position and scale groups against the body's own value.
    int32_t Body_IsGroupAnimating(int32_t first, MAT_Vector3& copy, const MAT_Vector3& body);
    int32_t Body_StopMovedAxes(int32_t first, MAT_Vector3& copy, const MAT_Vector3& body);
    void Body_SetRotationAt(const MAT_Matrix3& rotation);
    // Body_SetTargetPositionAxis of x, y and z, absolute and with no duration, in that order.
    void Body_JumpToPosition(const MAT_Vector3& point);
    // Body_SetTargetPositionAxis of x and of y at once and of z over 0.2 s, in that order.
    void Body_SetWalkerPosition(const MAT_Vector3& point);
    void Body_BeginRotationBlend(const MAT_Matrix3& to, float duration);
    MAT_Vector3 Body_SamplePath(float parameter, int32_t cache);
    void Body_EvaluatePathSegment(float t, MAT_Vector3& point, MAT_Vector3& velocity) const;
    void Body_LimitTurn(const MAT_Vector3& previous, MAT_Vector3& velocity, float dt, float factor);
    // The heading of the walker's direction (its velocity normalised), as the turn limit knew it.
    float Body_GetWalkerHeading(const MAT_Vector3& direction) const;
    void Body_FacePoint(const MAT_Vector3& direction);
    // Body_SetTargetAngles with pitch and roll set to 0 and the heading set: the identity turned
    // about z.
    void Body_FaceHeading(float heading, float duration);

    SGS_Body* m_Body;
    uint32_t m_Flags = 0;
    int32_t m_PositionMode = PM_CHANNELS;
    int32_t m_RotationMode = RM_BLEND;
    // Written by every tick.
    float m_LastSimulateTime = 0.0f;
    // Before this time every position, rotation and scale channel is on its curve: as found when a
    // tick last stepped them one by one, and kNoGlideEnd since any of them was changed otherwise.
    static constexpr float kNoGlideEnd = -std::numeric_limits<float>::infinity();
    float m_GlideEnd = kNoGlideEnd;
    // The body's placement change count when its placement and scale last held the bits of the
    // copies (m_Position, m_Rotation, m_Scale): while the count stays so, they still do.
    uint64_t m_KeptChanges = 0;
    // A glide evaluates the position, rotation and scale channels' curves in lanes and leaves the
    // channels' own steps to the next look at them: owed while set, as Channel_StepOnCurve at the
    // glide's time would make them.
    mutable bool m_ChannelsOwed = false;
    float m_GlideTime = 0.0f;
    // The state every tick reads, ahead of the channels; the position, rotation and scale channels
    // come first among those.
    // The rotation blend's ends: the blend from the start and the target.
    MAT_SlerpEnds m_RotationBlend =
        MAT_SlerpEnds::SlerpEnds_Make(MAT_Quaternion::GetStaticIdentity(), MAT_Quaternion::GetStaticIdentity());
    MAT_Quaternion m_RotationTo{0.0f, 0.0f, 0.0f, 1.0f};
    MAT_Matrix3 m_Rotation;
    MAT_Vector3 m_Position;
    MAT_Vector3 m_Scale;
    // While the glide end holds: the curves of channels 0 to 6 in lanes 0 to 6 (lane 7 zero), by
    // row: base time, then the coefficients c0 to c3.
    enum : int32_t
    {
        GLIDE_BASE,
        GLIDE_C0,
        GLIDE_C1,
        GLIDE_C2,
        GLIDE_C3,
        GLIDE_ROWS,
    };
    float m_GlideCurves[GLIDE_ROWS][8] = {};
    // Read through Body_Channels, which makes the steps a glide owes first.
    mutable ADY_Channel m_ChannelStore[CHANNEL_COUNT];
    MAT_Vector3 m_OrbitOffset{0.0f, 0.0f, 0.0f};
    // The orbit rotation as Body_GetOrbitRotation last made it, and the bits of its wrapped angles.
    mutable MAT_Matrix3 m_OrbitRotation;
    mutable uint32_t m_OrbitRotationAngles[3] = {};
    mutable bool m_OrbitRotationKnown = false;
    RTTI_Reference<ADY_GridMap> m_GridMap;
    INT_VectorTrack m_PathCurve;
    // The path curve as Body_SetPath made it last: Track_IsUnitLinear.
    bool m_PathUnitLinear = false;
    float m_PathLength = 0.0f;
    float m_PathSpeed = 0.0f;
    float m_PathDuration = 0.0f;
    float m_PathStartTime = 0.0f;
    float m_PathEndTime = 0.0f;
    MAT_Vector3 m_WalkerPoint{0.0f, 0.0f, 0.0f};
    MAT_Vector3 m_WalkerVelocity{0.0f, 0.0f, 0.0f};
    float m_WalkerTime = 0.0f;
    // The heading of the walker's velocity as the last turn limit found it, while it still holds.
    MAT_Vector2 m_WalkerHeadingOf{0.0f, 0.0f};
    float m_WalkerHeading = 0.0f;
    bool m_WalkerHeadingKnown = false;
    // The walker's running cubic per axis: from the state at its time to the target.
    MAT_Vector3 m_SegmentTarget{0.0f, 0.0f, 0.0f};
    MAT_Vector3 m_SegmentTargetVelocity{0.0f, 0.0f, 0.0f};
    float m_SegmentEndTime = 0.0f;
    float m_TurnSpeed = MAT_kPi;
    int32_t m_CurveCache[3] = {-1, -1, -1};
    float m_FloorBlendTime = 0.25f;
    AliveGuard* m_AliveGuards = nullptr;
};
