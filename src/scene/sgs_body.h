// A scene member with a place in the world: its placement (index 0) and model transformation
// (index 1) with scales, composed with an optional timed motion and camera facing into the world
// coordinate system, recomputed whenever an input changes. It owns its body dynamics and reads and
// writes the movement texts that carry a body's moves between clients. Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mos_string.h"
#include "scene/sgs_member.h"

#include <cstdint>
#include <typeinfo>

class ADY_Body;
class ADY_GridMap;
class SGS_Camera;
class VOX_Path;
struct GEO_Box;

namespace EVS_Tag
{
struct MotionCompleted;
}

class SGS_Body : public SGS_Member
{
    RTTI_DECLARE_CLASS(SGS_Body)

public:
    enum : uint32_t
    {
        BF_HAS_COORDINATES = 1u << 0,
        BF_MOTION_ACTIVE = 1u << 1,
        BF_MOTION_PENDING = 1u << 2,
        BF_MOTION_RUNNING = 1u << 3,
        BF_MOTION_SMOOTH = 1u << 4,
        BF_SCALED = 1u << 5,
        BF_MODEL_TRANSFORMED = 1u << 6,
        BF_MOTION_APPLIED = 1u << 7,
        BF_POSITION0_CHANGED = 1u << 8,
        BF_POSITION1_CHANGED = 1u << 9,
        BF_WORLD_POSITION_CHANGED = 1u << 10,
        BF_ROTATION0_CHANGED = 1u << 11,
        BF_ROTATION1_CHANGED = 1u << 12,
        BF_WORLD_ROTATION_CHANGED = 1u << 13,
        BF_SCALE_CHANGED = 1u << 14,
        BF_CAMERA_FACING = 1u << 15,
    };

    struct MotionSlot
    {
        float time = 0.0f; // the request's duration, else a time
        MAT_CoordinateSystem system = MAT_CoordinateSystem::GetStaticIdentity();
    };
    struct Motion
    {
        MotionSlot request, start, current, end;
    };
    struct Facing
    {
        int32_t upright = 0;
        float distance = 0.0f;
        MAT_Vector3 scale{1.0f, 1.0f, 1.0f};
    };

    SGS_Body();
    ~SGS_Body() override;

    void Member_Simulate(float time, float tick) override;
    void Member_PrefetchSimulate() const override;
    // The two above without the virtual call (scene/sgs_body_placement.h), for a walk that knows the
    // member's class is the body class itself: a subclass that overrides them declares its own.
    void Body_SimulateTick(float time);
    void Body_PrefetchTick() const;
    // Notes whether the body is of exactly this class, so that a placement write of the dynamics'
    // tick skips the world hook, this class's own, without reading the class table for it.
    void Body_NoteOwnWorldHook() { m_OwnWorldHook = &typeid(*this) == &typeid(SGS_Body); }
    // After the world coordinate system changed.
    virtual void Body_OnWorldChanged() {}

    // Index 0 (placement) or 1 (model transformation); other indexes are ignored.
    void Body_SetPosition(const MAT_Vector3& position, int32_t index);
    void Body_SetRotation(const MAT_Matrix3& rotation, int32_t index);
    void Body_SetCoordinateSystem(const MAT_CoordinateSystem& system, int32_t index);
    void Body_SetScale(const MAT_Vector3& scale, int32_t index);
    // The placement's position, rotation and scale (those given) as Body_SetPosition, Body_SetRotation
    // and Body_SetScale of index 0 in that order under one hold: the world is recomputed once.
    void Body_SetPlacementParts(const MAT_Vector3* position, const MAT_Matrix3* rotation,
                                const MAT_Vector3* scale);
    // The same, inline (scene/sgs_body_placement.h): for the dynamics' tick.
    // Answers the placement's change count as this write left it, before any hook ran.
    uint64_t Body_WritePlacementParts(const MAT_Vector3* position, const MAT_Matrix3* rotation,
                                      const MAT_Vector3* scale);
    // The placement's x and then its y, as two Body_SetPosition calls of index 0 (the change bit is
    // the second's).
    void Body_SetPlacementXThenY(float x, float y);
    // The placement's x, y and z, as three Body_SetPosition calls of index 0 in that order (the
    // change bit is the third's).
    void Body_SetPlacementXYZ(const MAT_Vector3& position);
    // Starts the simulation and sets every system to identity and every scale to (1, 1, 1).
    void Body_ResetCoordinateSystems();

    // An extra motion applied after both systems: a negative duration retargets a pending or running
    // motion, 0 applies the target to one recompute, more glides there (eased when smooth).
    void Body_SetMotion(const MAT_CoordinateSystem& target, float duration, int32_t smooth);
    void Body_SetMotionRecord(int32_t on);
    // The motion system at t; finished when the motion is over (or none is active).
    MAT_CoordinateSystem Body_EvaluateMotion(float t, int32_t* finished) const;
    void Body_UpdateMotion(float t);

    void Body_SetCameraFacing(int32_t upright, float distance, const MAT_Vector3& scale);
    void Body_EnableCameraFacing();
    void Body_UpdateWorld();
    // Between a hold and its release the setters recompute nothing; the release recomputes the world
    // once when any of them asked for it. Holds nest.
    void Body_HoldWorld() { ++m_WorldHolds; }
    void Body_ReleaseWorld();
    // Nothing holds the world and no recompute waits for a release.
    bool Body_IsWorldFree() const { return m_WorldHolds == 0 && !m_WorldPending; }
    // A hold for the guard's scope.
    class WorldHold
    {
    public:
        explicit WorldHold(SGS_Body& body) : m_Body(body) { m_Body.Body_HoldWorld(); }
        ~WorldHold() { m_Body.Body_ReleaseWorld(); }
        WorldHold(const WorldHold&) = delete;
        WorldHold& operator=(const WorldHold&) = delete;

    private:
        SGS_Body& m_Body;
    };

    // Creates the dynamics when missing.
    ADY_Body* Body_GetDynamics();
    ADY_Body* Body_FindDynamics() const { return m_Dynamics; }
    float Body_GetSceneTime() const { return Member_GetSceneTime(); }

    uint32_t Body_GetFlags() const { return m_BodyFlags; }
    const MAT_CoordinateSystem& Body_GetCoordinateSystem(int32_t index) const
    {
        return (index & 1) ? m_Model : m_Placement;
    }
    const MAT_Vector3& Body_GetScale(int32_t index) const { return m_Scale[index & 1]; }
    // Grows with every change of the bits of the placement (index 0) or of its scale, whoever
    // makes it: while it stays, both are as they were.
    uint64_t Body_GetPlacementChanges() const { return m_PlacementChanges; }
    const MAT_Vector3& Body_GetCombinedScale() const { return m_CombinedScale; }
    const MAT_CoordinateSystem& Body_GetWorld() const { return m_World; }
    const MAT_CoordinateSystem& Body_GetWorldBeforeScale() const { return m_WorldBeforeScale; }
    const Motion* Body_GetMotion() const { return m_Motion; }
    const Facing* Body_GetFacing() const { return m_Facing; }
    // Grows with every change of the bits of any body's coordinate systems or world, and with every
    // change that chained visuals' slot transforms read (chain links, visual assets): while it
    // stays, each of those is as it was. It stops at kChangeStampLast, which tells nothing.
    static constexpr uint32_t kChangeStampLast = UINT32_MAX;
    static uint32_t Body_GetChangeStamp() { return s_ChangeStamp; }
    static constexpr uint32_t Body_NextChangeStamp(uint32_t stamp)
    {
        return stamp + (stamp != kChangeStampLast ? 1u : 0u);
    }
    static void Body_BumpChangeStamp() { s_ChangeStamp = Body_NextChangeStamp(s_ChangeStamp); }
    // The part of the stamp's growth that only moved visuals hanging on a bone of a pose that
    // advanced: drawn with that pose's screen area, not as a change of the whole frame.
    static uint32_t Body_GetPoseChanges() { return s_PoseChanges; }
    static void Body_CountPoseChanges(uint32_t bumps) { s_PoseChanges += bumps; }

    // ---- movement texts ----
    // Each writer answers 1 when it wrote the text.
    int32_t Body_WriteMoveText(const MAT_CoordinateSystem& placement, float duration, int32_t floor,
                               MOS_StringT<24, 1>& text);
    int32_t Body_WriteCurrentPlacementText(float duration, int32_t floor, MOS_StringT<24, 1>& text);
    int32_t Body_WriteTurnText(const MAT_Vector3& position, float heading, float duration, int32_t floor,
                               MOS_StringT<24, 1>& text);
    int32_t Body_WriteTurnTowardsText(const MAT_Vector3& point, float duration, int32_t floor,
                                      MOS_StringT<24, 1>& text);
    int32_t Body_WriteWalkText(const MAT_Vector3& target, float speed, int32_t floor, int32_t failWithoutPath,
                               MOS_StringT<24, 1>& text, VOX_Path* path);
    int32_t Body_WriteRepathText(int32_t followPath, float speed, int32_t floor, MOS_StringT<24, 1>& text,
                                 VOX_Path* path);
    int32_t Body_WritePlaceText(float x, float y, float z, float heading, MOS_StringT<24, 1>& text);
    // The point moved into the scene grid's box with the box placed on it (z kept when asked).
    MAT_Vector3 Body_FindFloorPosition(const MAT_Vector3& point, int32_t keepZ, const GEO_Box& box);
    // The scene grid's map, brought up to date; null without scene or grid.
    ADY_GridMap* Body_GetGridMap();
    static int32_t Body_GetMovementTextKind(const MOS_StringT<24, 1>& text);
    // Applies a text of another client issued age seconds ago; 1 when applied. A refused text leaves
    // the body where it is.
    int32_t Body_ApplyMovementText(const MOS_StringT<24, 1>& text, float age);

private:
    // System index 0 or 1.
    MAT_CoordinateSystem& Body_System(int32_t index) { return index ? m_Model : m_Placement; }

    // What a tick reads and writes, together and first, right after the member's flags and scene:
    // the flags, the world, the placement, the scales and the world before scaling in four lines;
    // the model transformation and the rest after.
    uint32_t m_BodyFlags = 0;
    int32_t m_WorldHolds = 0;
    ADY_Body* m_Dynamics = nullptr;
    MAT_CoordinateSystem m_World = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem m_Placement = MAT_CoordinateSystem::GetStaticIdentity(); // system 0
    MAT_Vector3 m_Scale[2] = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    MAT_Vector3 m_CombinedScale{1.0f, 1.0f, 1.0f};
    uint64_t m_PlacementChanges = 0;
    bool m_WorldPending = false;
    // The world hook is this class's own, which does nothing (Body_NoteOwnWorldHook).
    bool m_OwnWorldHook = false;
    MAT_CoordinateSystem m_WorldBeforeScale = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem m_Model = MAT_CoordinateSystem::GetStaticIdentity(); // system 1
    Motion* m_Motion = nullptr;
    Facing* m_Facing = nullptr;

public:
    EVS_Event0<SGS_Body, EVS_Tag::MotionCompleted> MotionCompleted;

    void OnCameraModifiedImplementation(
        const EVS_RecordT<SGS_Camera*, uint32_t, int32_t, int32_t, int32_t>& record);
    void OnMotionReachedImplementation(const EVS_RecordT<>& record);

protected:
    // What Body_SetCoordinateSystem of index 0 does to the flags when the system is the same.
    void Body_KeepCoordinateSystem()
    {
        m_BodyFlags = (m_BodyFlags | BF_HAS_COORDINATES) & ~uint32_t(BF_POSITION0_CHANGED | BF_ROTATION0_CHANGED);
    }
    // Sets or clears flag bit 0 (given coordinates) alone, for subclasses whose own writes are no
    // placement.
    void Body_SetHasCoordinates(int32_t on)
    {
        m_BodyFlags = on ? (m_BodyFlags | BF_HAS_COORDINATES) : (m_BodyFlags & ~uint32_t(BF_HAS_COORDINATES));
    }

private:
    // A tick with a motion to update, or without dynamics yet: kept out of the usual tick's code.
    void Body_SimulateOther(float time);
    void Body_MarkAndUpdate();
    // Sets the given parts of system index (0 or 1).
    void Body_SetSystemParts(const MAT_Vector3* origin, const MAT_Matrix3* axes, int32_t index);
    // The change bits and the world's update after system index was written; changed as
    // SGS_BodyLanes::BodyBuildParts answers.
    void Body_OnSystemWritten(uint32_t changed, int32_t index);
    void Body_RecomputeWorld();
    // The world from the composed system w: kept before scaling, scaled, change bits set.
    void Body_WriteWorld(const MAT_CoordinateSystem& w);
    // Recomputes now, or at the release of the hold.
    void Body_RecomputeOrDefer();
    // The scale part of Body_SetScale; true when it changed.
    bool Body_StoreScale(const MAT_Vector3& scale, int32_t index);
    void Body_DeleteMotion();

    static inline uint32_t s_ChangeStamp = 1;
    static inline uint32_t s_PoseChanges = 0;

    EVS_HandlerTemplate<SGS_Body> m_CameraHandler;
    EVS_HandlerTemplate<SGS_Body> m_PositionHandler;
    EVS_HandlerTemplate<SGS_Body> m_PathHandler;
};
