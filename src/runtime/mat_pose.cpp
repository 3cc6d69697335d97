/*
 * Keeps position, rotation and scale as the working values and, when a pose owns a coordinate
 * system, mirrors them there. Setting, combining, interpolating and reading a record all end in
 * Pose_Set, which writes a new position straight into the owned system but only marks its axes
 * stale for a new rotation or scale. Pose_GetCoordinateSystem rebuilds stale axes when asked, so
 * the owned system seen before that call may still hold the old ones.
 */
#include "runtime/mat_pose.h"

#include "base/mem_allocator.h"
#include "base/mos_static.h"
#include "runtime/mos_read_stream.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the pose record is read as stored in memory");

MAT_Pose::POSE_DES_TAG::Table* MAT_Pose::POSE_DES_TAG::GetStaticEnumByString()
{
    static MOS_Static::Node<Table, 1> node;
    return CON_EnumByString_GetStatic(node, "MAT_Pose::POSE_DES_TAG::ITEM",
                                      {{P, "P"}, {R, "R"}, {Rre, "Rre"}, {Rim, "Rim"}, {S, "S"}});
}

MAT_Pose::MAT_Pose(int32_t mode)
{
    if (mode == 2)
    {
        m_CoordinateSystem = new MAT_CoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
        m_Recompute = 0;
    }
}

MAT_Pose::MAT_Pose(const MAT_Pose& other)
    : m_Recompute(1), m_Position(other.m_Position), m_Rotation(other.m_Rotation), m_Scale(other.m_Scale)
{
}

MAT_Pose::~MAT_Pose()
{
    MEM_Allocator::Allocator_Lock();
    // The pointer is detached under the allocator lock, but the delete waits until after the
    // unlock, so the system is not destroyed while this destructor holds the lock.
    MAT_CoordinateSystem* owned = m_CoordinateSystem;
    m_CoordinateSystem = nullptr;
    MEM_Allocator::Allocator_Unlock();
    delete owned;
}

const MAT_Pose& MAT_Pose::GetStaticDefault()
{
    static MOS_Static::Node<MAT_Pose, 1> node;
    return *node.Node_GetInstance([](MAT_Pose* pose) { new (pose) MAT_Pose(2); });
}

void MAT_Pose::SetPosition(const MAT_Vector3& p)
{
    m_Position = p;
    // The origin is copied at once, so a change of position alone needs no rebuild and leaves the
    // flag as it was.
    if (m_CoordinateSystem) m_CoordinateSystem->origin = p;
}

void MAT_Pose::SetRotation(const MAT_Quaternion& q)
{
    // The bits are compared before normalising: (0, 0, 0, 2) set over a stored (0, 0, 0, 1) passes
    // this test, is stored as (0, 0, 0, 1) again and still marks the axes stale.
    if (MAT_IsSameBits(q, m_Rotation)) return;
    m_Rotation = q.Quaternion_GetNormalized();
    m_Recompute = 1;
}

void MAT_Pose::SetScale(const MAT_Vector3& s)
{
    if (MAT_IsSameBits(s, m_Scale)) return;
    m_Scale = s;
    m_Recompute = 1;
}

void MAT_Pose::Pose_Set(const MAT_Vector3& newPosition, const MAT_Quaternion& newRotation,
                        const MAT_Vector3& newScale)
{
    SetPosition(newPosition);
    SetRotation(newRotation);
    SetScale(newScale);
}

void MAT_Pose::Pose_Assign(const MAT_Pose& q)
{
    if (&q == this) return;
    Pose_Set(q.m_Position, q.m_Rotation, q.m_Scale);
}

void MAT_Pose::Pose_SetFromCoordinateSystem(const MAT_CoordinateSystem& s)
{
    if (m_CoordinateSystem)
    {
        *m_CoordinateSystem = s;
        // The axes have just been replaced together with the origin, so a rebuild pending from an
        // earlier setter must not overwrite them.
        m_Recompute = 0;
    }
    m_Position = s.origin;
    s.axes.Matrix3_ToQuaternionAndScale(&m_Rotation, &m_Scale);
}

void MAT_Pose::Pose_GetCoordinateSystem(MAT_CoordinateSystem* out)
{
    if (m_CoordinateSystem)
    {
        if (m_Recompute == 1)
        {
            m_CoordinateSystem->axes = m_Rotation.Quaternion_ToMatrix3Scaled(m_Scale);
            m_Recompute = 0;
        }
        *out = *m_CoordinateSystem;
        return;
    }
    out->origin = m_Position;
    out->axes = m_Rotation.Quaternion_GetNormalized().Quaternion_ToMatrix3Scaled(m_Scale);
}

MAT_Pose MAT_Pose::Pose_Combine(const MAT_Pose& child) const
{
    MAT_Pose r;
    // The child's position is scaled, rotated, then moved: with scale 2, no rotation and position
    // (5, 0, 0), a child at (1, 0, 0) lands at (7, 0, 0).
    r.Pose_Set(m_Rotation.Quaternion_RotateVector(MAT_Scale(child.m_Position, m_Scale)) + m_Position,
               m_Rotation.Quaternion_Multiply(child.m_Rotation), MAT_Scale(m_Scale, child.m_Scale));
    return r;
}

void MAT_Pose::Pose_CombineInPlace(const MAT_Pose& child)
{
    // All three results are finished before Pose_Set changes a member, so the child may be this
    // very pose.
    const MAT_Vector3 newScale = MAT_Scale(m_Scale, child.m_Scale);
    const MAT_Quaternion newRotation = m_Rotation.Quaternion_Multiply(child.m_Rotation);
    const MAT_Vector3 newPosition =
        m_Rotation.Quaternion_RotateVector(MAT_Scale(child.m_Position, m_Scale)) + m_Position;
    Pose_Set(newPosition, newRotation, newScale);
}

MAT_Pose MAT_Pose::Pose_CombineInverse(const MAT_Pose& c) const
{
    MAT_Pose inverse;
    // The members can be written directly because this local pose owns no system that would have
    // to follow.
    inverse.m_Rotation = m_Rotation.Quaternion_GetInverse().Quaternion_GetNormalized();
    inverse.m_Position = inverse.m_Rotation.Quaternion_RotateVector(-m_Position);
    inverse.m_Scale = {1.0f / m_Scale.x, 1.0f / m_Scale.y, 1.0f / m_Scale.z};
    return inverse.Pose_Combine(c);
}

void MAT_Pose::Pose_Interpolate(const MAT_Pose& a, const MAT_Pose& b, float t)
{
    const auto lerp = [t](const MAT_Vector3& p, const MAT_Vector3& q) {
        // From 2 to 6 with t = 0.25 this gives 3; t is not clamped, so values outside 0 to 1
        // extrapolate.
        return MAT_Vector3{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
    };
    Pose_Set(lerp(a.m_Position, b.m_Position),
             MAT_Quaternion::Quaternion_Slerp(a.m_Rotation, b.m_Rotation, t), lerp(a.m_Scale, b.m_Scale));
}

bool MAT_Pose::Pose_ReadBinary(MOS_ReadStream& stream)
{
    unsigned char record[kBinarySize];
    if (!stream.File_ReadBytes(record, kBinarySize)) return false;
    float f[10];
    // Ten floats fill bytes 0 to 39: position, rotation as x, y, z, w, then scale. The last four
    // bytes of the record are read but not used.
    std::memcpy(f, record, sizeof f);
    Pose_Set({f[0], f[1], f[2]}, {f[3], f[4], f[5], f[6]}, {f[7], f[8], f[9]});
    return true;
}

bool MAT_Pose::Pose_WriteBinary(MOS_WriteStream& stream) const
{
    const float f[10] = {m_Position.x, m_Position.y, m_Position.z, m_Rotation.x, m_Rotation.y,
                         m_Rotation.z, m_Rotation.w, m_Scale.x,    m_Scale.y,    m_Scale.z};
    // Zero filling gives the four bytes after the floats a fixed value, so equal poses produce
    // equal records.
    unsigned char record[kBinarySize] = {};
    std::memcpy(record, f, sizeof f);
    stream.File_WriteBytes(record, kBinarySize);
    return true;
}
