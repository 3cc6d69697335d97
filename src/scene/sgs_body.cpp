/*
 * Keeps a body's world coordinate system in step with its placement, model transformation, scales,
 * motion and camera facing. A setter compares the new values bit by bit, stores them, notes the
 * change in m_BodyFlags and moves the shared change stamp. Body_UpdateWorld then recomputes the
 * world, or only sets m_WorldPending while a hold is open, and Body_ReleaseWorld catches up. A
 * glide is only requested by Body_SetMotion; the tick starts and advances it through
 * Body_UpdateMotion. Body_OnWorldChanged runs at the end of a recompute, and only when the flags
 * tell of a changed world.
 */
#include "scene/sgs_body.h"

#include "base/mem_prefetch.h"
#include "render/material/dob_transformation.h"
#include "scene/ady_body.h"
#include "scene/sgs_body_placement.h"
#include "scene/sgs_scene.h"

#include <bit>
#include <cstring>

RTTI_DEFINE_CLASS(SGS_Body, "SGS_Body", SGS_Member)

namespace
{
// Body_UpdateWorld does nothing unless one of these is set. The motion and facing bits are states
// and not change marks: while either is set, each call recomputes.
constexpr uint32_t kBodyUpdateInputs = SGS_Body::BF_MOTION_APPLIED | SGS_Body::BF_POSITION0_CHANGED |
                                       SGS_Body::BF_POSITION1_CHANGED | SGS_Body::BF_ROTATION0_CHANGED |
                                       SGS_Body::BF_ROTATION1_CHANGED | SGS_Body::BF_SCALE_CHANGED |
                                       SGS_Body::BF_CAMERA_FACING;
// Cleared together whenever the motion record is created or deleted, so that no motion bit
// outlives the record it speaks of.
constexpr uint32_t kBodyMotionBits = SGS_Body::BF_MOTION_ACTIVE | SGS_Body::BF_MOTION_PENDING |
                                     SGS_Body::BF_MOTION_RUNNING | SGS_Body::BF_MOTION_SMOOTH |
                                     SGS_Body::BF_MOTION_APPLIED;

// Stricter than a float comparison: 0.0 and -0.0 count as different, while a NaN equals itself
// when its bits are the same.
bool BodySameBits(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

bool BodyIsIdentity(const MAT_CoordinateSystem& s)
{
    return BodySameBits(&s, &MAT_CoordinateSystem::GetStaticIdentity(), sizeof s);
}

// Has a tolerance, unlike BodyIsIdentity: a motion that glided back to almost nothing counts as no
// motion.
bool BodyNearIdentity(const MAT_CoordinateSystem& s)
{
    return MAT_CoordinateSystem::CoordinateSystem_IsNear(s, MAT_CoordinateSystem::GetStaticIdentity(),
                                                         MAT_kZero);
}
} // namespace

SGS_Body::SGS_Body()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Body::~SGS_Body()
{
    // The dynamics were created with a pointer to this body, so they go first, while its members
    // still exist.
    delete m_Dynamics;
    m_Dynamics = nullptr;
    delete m_Facing;
    m_Facing = nullptr;
    delete m_Motion;
    m_Motion = nullptr;
    m_CameraHandler.Handler_DisconnectAll();
    m_PositionHandler.Handler_DisconnectAll();
    m_PathHandler.Handler_DisconnectAll();
    MotionCompleted.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Body::Member_Simulate(float time, float)
{
    Body_SimulateTick(time);
}

void SGS_Body::Member_PrefetchSimulate() const
{
    Body_PrefetchTick();
}

[[gnu::noinline]] void SGS_Body::Body_SimulateOther(float time)
{
    // The motion comes before the dynamics. A finished glide has neither bit, so it is not
    // evaluated again, though its end system may stay applied to the world.
    if (m_BodyFlags & (BF_MOTION_PENDING | BF_MOTION_RUNNING)) Body_UpdateMotion(time);
    // Dynamics that were asked for run even before the body was given coordinates: their targets
    // would otherwise never move it.
    if (m_Dynamics)
        m_Dynamics->Body_Simulate(time);
    else if (m_BodyFlags & BF_HAS_COORDINATES)
        Body_GetDynamics()->Body_Simulate(time);
}

ADY_Body* SGS_Body::Body_GetDynamics()
{
    if (!m_Dynamics) m_Dynamics = new ADY_Body(this);
    return m_Dynamics;
}

// ---- coordinate systems ----

void SGS_Body::Body_SetPosition(const MAT_Vector3& position, int32_t index)
{
    // Other indexes must stop here: Body_System takes any non-zero index as the model
    // transformation, and the change bits are shifted by the index. Index 2 would shift
    // BF_POSITION0_CHANGED, bit 8, onto bit 10, BF_WORLD_POSITION_CHANGED.
    if (index != 0 && index != 1) return;
    Body_SetSystemParts(&position, nullptr, index);
}

void SGS_Body::Body_SetRotation(const MAT_Matrix3& rotation, int32_t index)
{
    if (index != 0 && index != 1) return;
    Body_SetSystemParts(nullptr, &rotation, index);
}

void SGS_Body::Body_SetCoordinateSystem(const MAT_CoordinateSystem& system, int32_t index)
{
    if (index != 0 && index != 1) return;
    // Set even when the system turns out to be the same: the bit says that coordinates were given,
    // and it lets the tick create the dynamics.
    m_BodyFlags |= BF_HAS_COORDINATES;
    const uint32_t changed = SGS_BodyLanes::BodyReplace(Body_System(index), system);
    // A recompute deferred by an earlier write is not lost with the bits, because it is remembered
    // in m_WorldPending.
    if (!changed)
    {
        // The same bits: only the system's change bits go.
        m_BodyFlags &= ~((BF_POSITION0_CHANGED | BF_ROTATION0_CHANGED) << index);
        return;
    }
    Body_OnSystemWritten(changed, index);
}

void SGS_Body::Body_SetSystemParts(const MAT_Vector3* origin, const MAT_Matrix3* axes, int32_t index)
{
    m_BodyFlags |= BF_HAS_COORDINATES;
    MAT_CoordinateSystem& s = Body_System(index);
    // A part not given is the current one, unchanged.
    SGS_BodyLanes::BodySystem4 now = SGS_BodyLanes::BodyLoad(s);
    const uint32_t changed = SGS_BodyLanes::BodyBuildParts(now, origin, axes);
    if (changed) SGS_BodyLanes::BodyStore(s, now);
    Body_OnSystemWritten(changed, index);
}

// Takes 1 for a changed position and 2 for a changed rotation. With index 1 and changed 2, bit 12
// is set and bit 9 cleared. The bits describe the last write only: under a hold, a turn after a
// move clears the position bit again.
void SGS_Body::Body_OnSystemWritten(uint32_t changed, int32_t index)
{
    MAT_CoordinateSystem& s = Body_System(index);
    const bool positionChanged = (changed & 1) != 0, rotationChanged = (changed & 2) != 0;
    m_BodyFlags = positionChanged ? m_BodyFlags | (BF_POSITION0_CHANGED << index)
                                  : m_BodyFlags & ~(BF_POSITION0_CHANGED << index);
    m_BodyFlags = rotationChanged ? m_BodyFlags | (BF_ROTATION0_CHANGED << index)
                                  : m_BodyFlags & ~(BF_ROTATION0_CHANGED << index);
    if (!positionChanged && !rotationChanged) return;
    Body_BumpChangeStamp();
    if (index == 0) ++m_PlacementChanges;
    // Lets the recompute skip the multiplication by an identity model transformation. The test is
    // bitwise, so a near identity is still multiplied.
    if (index == 1)
        m_BodyFlags =
            BodyIsIdentity(s) ? m_BodyFlags & ~BF_MODEL_TRANSFORMED : m_BodyFlags | BF_MODEL_TRANSFORMED;
    Body_UpdateWorld();
}

void SGS_Body::Body_SetScale(const MAT_Vector3& scale, int32_t index)
{
    if (index != 0 && index != 1) return;
    if (Body_StoreScale(scale, index)) Body_UpdateWorld();
}

void SGS_Body::Body_SetPlacementParts(const MAT_Vector3* position, const MAT_Matrix3* rotation,
                                      const MAT_Vector3* scale)
{
    Body_WritePlacementParts(position, rotation, scale);
}

void SGS_Body::Body_SetPlacementXThenY(float x, float y)
{
    MAT_Vector3 p = m_Placement.origin;
    // Without a hold the world is also composed for the step between, with the new x and the old
    // y, and the hook can run for it.
    if (m_WorldHolds == 0)
    {
        // Each setter recomputes the world.
        p.x = x;
        Body_SetPosition(p, 0);
        p.y = y;
        Body_SetPosition(p, 0);
        return;
    }
    // Held: each setter stores its axis, leaves only its own position change bit and asks for the
    // recompute when it changed the bits.
    const bool xChanged = std::bit_cast<uint32_t>(x) != std::bit_cast<uint32_t>(p.x);
    const bool yChanged = std::bit_cast<uint32_t>(y) != std::bit_cast<uint32_t>(p.y);
    // Stored as the group of four the recompute reads back (a read across two stores would wait
    // until both reached the cache).
    float* origin = &m_Placement.origin.x;
    // The group holds x, y, z and the float behind them; the last two are written back as they
    // were read.
    SGS_Float4 group = SGS_Load4(origin);
    group[0] = x;
    group[1] = y;
    SGS_Store4(origin, group);
    uint32_t flags =
        (m_BodyFlags | BF_HAS_COORDINATES) & ~uint32_t(BF_POSITION0_CHANGED | BF_ROTATION0_CHANGED);
    // Only y counts, since the second of two setters would overwrite the first one's bit. If x
    // goes from 1 to 2 and y stays, the bit ends clear, yet the recompute is still asked for
    // below.
    if (yChanged) flags |= BF_POSITION0_CHANGED;
    m_BodyFlags = flags;
    if (xChanged || yChanged)
    {
        Body_BumpChangeStamp();
        ++m_PlacementChanges;
        m_WorldPending = true;
    }
}

void SGS_Body::Body_SetPlacementXYZ(const MAT_Vector3& position)
{
    MAT_Vector3 p = m_Placement.origin;
    if (m_WorldHolds == 0)
    {
        // Each setter recomputes the world.
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            (&p.x)[axis] = (&position.x)[axis];
            // From (1, 2, 3) to (4, 5, 6) the placement passes through (4, 2, 3) and (4, 5, 3),
            // and each step is composed into the world.
            Body_SetPosition(p, 0);
        }
        return;
    }
    // Held: as Body_SetPlacementXThenY, one bump of the stamp and of the count per axis whose bits
    // changed.
    uint32_t changedAxes = 0;
    // From (1, 2, 3) to (1, 5, 7) two axes differ, so the stamp and the count each move by two, up
    // to the stamp's limit, and z sets the change bit.
    for (int32_t axis = 0; axis < 3; ++axis)
        changedAxes += std::bit_cast<uint32_t>((&position.x)[axis]) != std::bit_cast<uint32_t>((&p.x)[axis]);
    const bool zChanged = std::bit_cast<uint32_t>(position.z) != std::bit_cast<uint32_t>(p.z);
    float* origin = &m_Placement.origin.x;
    SGS_Float4 group = SGS_Load4(origin);
    group[0] = position.x;
    group[1] = position.y;
    group[2] = position.z;
    SGS_Store4(origin, group);
    uint32_t flags =
        (m_BodyFlags | BF_HAS_COORDINATES) & ~uint32_t(BF_POSITION0_CHANGED | BF_ROTATION0_CHANGED);
    if (zChanged) flags |= BF_POSITION0_CHANGED;
    m_BodyFlags = flags;
    if (changedAxes == 0) return;
    for (uint32_t i = 0; i < changedAxes; ++i) Body_BumpChangeStamp();
    m_PlacementChanges += changedAxes;
    m_WorldPending = true;
}

void SGS_Body::Body_ResetCoordinateSystems()
{
    Member_StartSimulation();
    // The systems below are written directly and not through the setters, so the stamp and the
    // placement count have to be moved by hand.
    Body_BumpChangeStamp();
    ++m_PlacementChanges;
    m_Placement = m_Model = MAT_CoordinateSystem::GetStaticIdentity();
    m_Scale[0] = m_Scale[1] = m_CombinedScale = MAT_Vector3::GetOne();
    // The motion and facing bits stay, so the world becomes identity only when neither of them
    // takes part.
    m_BodyFlags &= ~(BF_SCALED | BF_MODEL_TRANSFORMED);
    // The recompute compares with the old world, so the hook learns about the reset.
    Body_MarkAndUpdate();
}

void SGS_Body::Body_MarkAndUpdate()
{
    // Forces a recompute when no input bit may be left. A motion that has just lost
    // BF_MOTION_APPLIED would otherwise fail the test in Body_UpdateWorld and stay in the world.
    m_BodyFlags |= BF_POSITION0_CHANGED | BF_ROTATION0_CHANGED;
    Body_UpdateWorld();
}

void SGS_Body::Body_UpdateWorld()
{
    if (!(m_BodyFlags & kBodyUpdateInputs)) return;
    Body_RecomputeOrDefer();
}

void SGS_Body::Body_RecomputeOrDefer()
{
    if (m_WorldHolds > 0)
    {
        m_WorldPending = true;
        return;
    }
    Body_RecomputeWorld();
}

void SGS_Body::Body_ReleaseWorld()
{
    // A release without a hold leaves the count at 0, so it cannot go negative and swallow a later
    // hold.
    if (m_WorldHolds > 0) --m_WorldHolds;
    if (m_WorldHolds > 0 || !m_WorldPending) return;
    // Cleared before the recompute, because the hook run by it may hold the world and write again;
    // clearing it afterwards would drop that request.
    m_WorldPending = false;
    // Goes past the test in Body_UpdateWorld, since a later write under the hold may have cleared
    // the bits of the change that asked for this.
    Body_RecomputeWorld();
}

void SGS_Body::Body_RecomputeWorld()
{
    // Cleared at the start and not at the end, so that marks set by the hook's own writes survive.
    m_BodyFlags &= ~SGS_BodyLanes::kBodyChangeBits;
    if (!(m_BodyFlags & (BF_MODEL_TRANSFORMED | BF_MOTION_APPLIED | BF_CAMERA_FACING)))
        Body_WriteWorld(m_Placement);
    else
    {
        MAT_CoordinateSystem w = m_Placement;
        // The order matters, as these products do not commute: placement, then model
        // transformation, then motion.
        if (m_BodyFlags & BF_MODEL_TRANSFORMED) w = w.CoordinateSystem_Multiply(m_Model);
        if ((m_BodyFlags & BF_MOTION_APPLIED) && m_Motion)
            w = w.CoordinateSystem_Multiply(m_Motion->current.system);
        // Comes last because the billboard is built from the composed system. Without a scene or a
        // camera the composed system is used as it is.
        if ((m_BodyFlags & BF_CAMERA_FACING) && m_Facing)
        {
            SGS_Scene* scene = Member_GetScene();
            if (scene && scene->Scene_HasCamera())
            {
                MAT_CoordinateSystem facing;
                scene->Scene_GetCameraTransformation()->Transformation_GetBillboardCoordinateSystem(
                    facing, m_Facing->upright, m_Facing->distance, m_Facing->scale, w);
                w = facing;
            }
        }
        Body_WriteWorld(w);
    }
    if (m_BodyFlags & (BF_WORLD_POSITION_CHANGED | BF_WORLD_ROTATION_CHANGED)) Body_OnWorldChanged();
}

void SGS_Body::Body_WriteWorld(const MAT_CoordinateSystem& w)
{
    // Four floats at a time. The placement was mostly just written in the same three groups, so
    // these reads take what those stores hold.
    const uint32_t changed = SGS_BodyLanes::BodyWriteWorld(SGS_BodyLanes::BodyLoad(w), (m_BodyFlags & BF_SCALED) != 0,
                                                           m_CombinedScale, m_WorldBeforeScale, m_World);
    // The setter has already moved the stamp for its own input; this second step tells of the
    // world and is left out when the recompute gives the same bits.
    if (changed) Body_BumpChangeStamp();
    m_BodyFlags |= changed;
}

// ---- motion ----

void SGS_Body::Body_SetMotion(const MAT_CoordinateSystem& target, float duration, int32_t smooth)
{
    // Without a record the motion in force is identity, so a target near identity ends here and
    // allocates nothing. A pending or running glide skips this shortcut, since it may only be
    // passing through the target.
    const MAT_CoordinateSystem& current =
        m_Motion ? m_Motion->current.system : MAT_CoordinateSystem::GetStaticIdentity();
    if (!(m_BodyFlags & (BF_MOTION_PENDING | BF_MOTION_RUNNING)) &&
        MAT_CoordinateSystem::CoordinateSystem_IsNear(current, target, MAT_kZero))
        return;
    // A retarget needs a pending or running motion.
    if (duration < 0.0f && !(m_BodyFlags & (BF_MOTION_PENDING | BF_MOTION_RUNNING))) return;
    Body_SetMotionRecord(1);
    // A retarget swaps the target and keeps the times. Halfway through a running glide, the new
    // target is reached in the remaining half. A pending request takes precedence over a running
    // glide.
    if (duration < 0.0f)
    {
        if (m_BodyFlags & BF_MOTION_PENDING)
            m_Motion->request.system = target;
        else
            m_Motion->end.system = target;
        return;
    }
    if (duration == 0.0f)
    {
        m_BodyFlags &= ~(BF_MOTION_PENDING | BF_MOTION_RUNNING);
        m_Motion->current.system = m_Motion->end.system = target;
        m_BodyFlags |= BF_MOTION_ACTIVE;
        m_BodyFlags =
            BodyNearIdentity(target) ? m_BodyFlags & ~BF_MOTION_APPLIED : m_BodyFlags | BF_MOTION_APPLIED;
        Body_MarkAndUpdate();
        // The record goes once the recompute was asked for. The world written with the target
        // keeps it until the next recompute, which composes without the motion.
        Body_SetMotionRecord(0);
        return;
    }
    // A NaN duration counts as not positive: nothing starts.
    if (!(duration > 0.0f)) return;
    // Only the request is stored, because the start time is not known here. A glide already
    // running goes on until the next Body_UpdateMotion takes the request over.
    m_BodyFlags |= BF_MOTION_PENDING;
    m_BodyFlags = smooth ? m_BodyFlags | BF_MOTION_SMOOTH : m_BodyFlags & ~BF_MOTION_SMOOTH;
    m_Motion->request.time = duration;
    m_Motion->request.system = target;
}

void SGS_Body::Body_SetMotionRecord(int32_t on)
{
    if (on)
    {
        if (m_Motion) return;
        m_Motion = new Motion();
    }
    else
    {
        if (!m_Motion) return;
        Body_DeleteMotion();
    }
    // Reached only when a record was created or deleted; asking for the state already in force
    // leaves a running motion alone.
    m_BodyFlags &= ~kBodyMotionBits;
}

void SGS_Body::Body_DeleteMotion()
{
    delete m_Motion;
    m_Motion = nullptr;
}

MAT_CoordinateSystem SGS_Body::Body_EvaluateMotion(float t, int32_t* finished) const
{
    if (!(m_BodyFlags & BF_MOTION_ACTIVE) || !m_Motion)
    {
        if (finished) *finished = 1;
        return MAT_CoordinateSystem::GetStaticIdentity();
    }
    if (finished) *finished = 0;
    // With start 10, end 12 and t 10.5 this is 0.25. If the duration is too small to change t as a
    // float, the first tick gives 0 / 0, which fails both tests below and returns the start; a
    // later t ends the motion.
    const float a = (t - m_Motion->start.time) / (m_Motion->end.time - m_Motion->start.time);
    if (a >= 1.0f)
    {
        if (finished) *finished = 1;
        return m_Motion->end.system;
    }
    if (a > 0.0f)
    {
        // Smoothing flattens both ends: 0.25 becomes 0.1875 - 0.03125 = 0.15625, while 0.5 stays
        // 0.5.
        const float w = (m_BodyFlags & BF_MOTION_SMOOTH) ? 3.0f * a * a - 2.0f * a * a * a : a;
        MAT_CoordinateSystem out;
        MAT_CoordinateSystem::CoordinateSystem_Interpolate(&out, m_Motion->start.system, m_Motion->end.system,
                                                           w, 1);
        return out;
    }
    return m_Motion->start.system;
}

void SGS_Body::Body_UpdateMotion(float t)
{
    if (!m_Motion) return;
    const bool wasApplied = (m_BodyFlags & BF_MOTION_APPLIED) != 0;
    if (m_BodyFlags & BF_MOTION_PENDING)
    {
        m_BodyFlags &= ~BF_MOTION_PENDING;
        // Evaluated while the record still holds the old times and systems, so the new glide
        // begins where the old one stands at t, or at identity when none was active. Writing the
        // new start or end first would make the body jump.
        m_Motion->start.system = Body_EvaluateMotion(t, nullptr);
        m_Motion->start.time = t;
        m_Motion->end.time = t + m_Motion->request.time;
        m_Motion->end.system = m_Motion->request.system;
        m_BodyFlags |= BF_MOTION_ACTIVE | BF_MOTION_RUNNING;
    }
    if (m_BodyFlags & BF_MOTION_RUNNING)
    {
        int32_t finished = 0;
        m_Motion->current.system = Body_EvaluateMotion(t, &finished);
        m_Motion->current.time = t;
        m_BodyFlags = BodyNearIdentity(m_Motion->current.system) ? m_BodyFlags & ~BF_MOTION_APPLIED
                                                                 : m_BodyFlags | BF_MOTION_APPLIED;
        if (finished)
        {
            // A finished motion away from identity keeps its record and stays applied; one that
            // ended near identity gives up the record.
            m_BodyFlags &= ~BF_MOTION_RUNNING;
            if (BodyNearIdentity(m_Motion->current.system)) Body_SetMotionRecord(0);
        }
    }
    // A motion that stops being applied still needs the recompute that takes it out of the world.
    if (wasApplied && !(m_BodyFlags & BF_MOTION_APPLIED))
        Body_MarkAndUpdate();
    else
        Body_UpdateWorld();
}

// ---- camera facing ----

void SGS_Body::Body_EnableCameraFacing()
{
    if (m_Facing) return;
    m_Facing = new Facing();
    m_BodyFlags |= BF_CAMERA_FACING;
    // The connection is made only when the handler has none, so one camera change does not call
    // this body twice.
    if (SGS_Scene* scene = Member_GetScene())
        if (!m_CameraHandler.Handler_GetEventCount())
            EVS_Connect(scene->CameraModified, scene, this, m_CameraHandler,
                        &SGS_Body::OnCameraModifiedImplementation);
    Body_UpdateWorld();
}

void SGS_Body::Body_SetCameraFacing(int32_t upright, float distance, const MAT_Vector3& scale)
{
    // Must come first: it makes sure that m_Facing exists. On a first call it already updates the
    // world with the default values, before the given ones are stored.
    Body_EnableCameraFacing();
    bool changed = false;
    if (m_Facing->upright != upright)
    {
        m_Facing->upright = upright;
        changed = true;
    }
    if (m_Facing->distance != distance)
    {
        m_Facing->distance = distance;
        changed = true;
    }
    // The scale is compared with a tolerance and the distance above exactly, so a tiny change of
    // scale is neither stored nor recomputed.
    if (!MAT_Vector3::Vector3_IsNearlyEqual(m_Facing->scale, scale, MAT_kZero))
    {
        m_Facing->scale = scale;
        changed = true;
    }
    if (changed) Body_UpdateWorld();
}

void SGS_Body::OnCameraModifiedImplementation(
    const EVS_RecordT<SGS_Camera*, uint32_t, int32_t, int32_t, int32_t>& record)
{
    // Needs no change bit, as BF_CAMERA_FACING alone lets Body_UpdateWorld through.
    if (record.Arg<1>() == 0 && (record.Arg<2>() || record.Arg<3>())) Body_UpdateWorld();
}
