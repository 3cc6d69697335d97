/*
 * Holds a position, rotation and scale, with an optional owned coordinate system that caches them
 * as a matrix. A new position goes straight into the cache, while a changed rotation or scale only
 * sets recompute, and Pose_GetCoordinateSystem rebuilds the axes when next asked. Combining,
 * blending and reading store their results through Pose_Set, which keeps the rotation normalised
 * and the cache in step.
 */
#include "base/mat_pose.h"

#include "files/mos_stream.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the pose record is read as stored in memory");

const char16_t* MAT_Pose::POSE_DES_TAG::GetText(ITEM item)
{
    static const char16_t* const texts[COUNT] = {u"P", u"R", u"Rre", u"Rim", u"S"};
    return item >= 0 && item < COUNT ? texts[item] : u"";
}

MAT_Pose::MAT_Pose(int32_t mode)
{
    if (mode == 2)
    {
        coordinateSystem = new MAT_CoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity());
        recompute = 0;
    }
}

// The cached system is left out of the copy: the destructor deletes it, so a shared pointer would
// be freed twice.
MAT_Pose::MAT_Pose(const MAT_Pose& other)
    : recompute(1), position(other.position), rotation(other.rotation), scale(other.scale)
{
}

MAT_Pose::~MAT_Pose()
{
    MAT_CoordinateSystem* owned = coordinateSystem;
    coordinateSystem = nullptr;
    delete owned;
}

const MAT_Pose& MAT_Pose::GetStaticDefault()
{
    static const MAT_Pose pose(2);
    return pose;
}

void MAT_Pose::SetPosition(const MAT_Vector3& p)
{
    position = p;
    if (coordinateSystem) coordinateSystem->origin = p;
}

void MAT_Pose::SetRotation(const MAT_Quaternion& q)
{
    // The comparison is with the stored, normalised value, so passing (0, 0, 0, 2) twice stores
    // (0, 0, 0, 1) and sets recompute both times.
    if (MAT_IsSameBits(q, rotation)) return;
    rotation = q.Quaternion_GetNormalized();
    recompute = 1;
}

void MAT_Pose::SetScale(const MAT_Vector3& s)
{
    if (MAT_IsSameBits(s, scale)) return;
    scale = s;
    recompute = 1;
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
    Pose_Set(q.position, q.rotation, q.scale);
}

void MAT_Pose::Pose_SetFromCoordinateSystem(const MAT_CoordinateSystem& s)
{
    if (coordinateSystem)
    {
        *coordinateSystem = s;
        // The cache now holds the given axes exactly, even a shear that rotation and scale cannot
        // express. They are returned as they are until the rotation or scale changes, which is why
        // the fields below are written directly and not through the setters.
        recompute = 0;
    }
    position = s.origin;
    s.axes.Matrix3_ToQuaternionAndScale(&rotation, &scale);
}

void MAT_Pose::Pose_GetCoordinateSystem(MAT_CoordinateSystem* out)
{
    if (coordinateSystem)
    {
        if (recompute == 1)
        {
            coordinateSystem->axes = rotation.Quaternion_ToMatrix3Scaled(scale);
            recompute = 0;
        }
        *out = *coordinateSystem;
        return;
    }
    // Without a cache the axes are built anew on each call, and recompute plays no part.
    out->origin = position;
    out->axes = rotation.Quaternion_GetNormalized().Quaternion_ToMatrix3Scaled(scale);
}

MAT_Pose MAT_Pose::Pose_Combine(const MAT_Pose& child) const
{
    MAT_Pose r;
    // The child's position is scaled, turned, then moved: with scale 2, no rotation and position
    // (1, 0, 0), a child at (3, 0, 0) lands at (7, 0, 0).
    r.Pose_Set(rotation.Quaternion_RotateVector(MAT_Scale(child.position, scale)) + position,
               rotation.Quaternion_Multiply(child.rotation), MAT_Scale(scale, child.scale));
    return r;
}

void MAT_Pose::Pose_CombineInPlace(const MAT_Pose& child)
{
    // All three results are computed from the old fields before Pose_Set overwrites any of them.
    const MAT_Vector3 newScale = MAT_Scale(scale, child.scale);
    const MAT_Quaternion newRotation = rotation.Quaternion_Multiply(child.rotation);
    const MAT_Vector3 newPosition = rotation.Quaternion_RotateVector(MAT_Scale(child.position, scale)) + position;
    Pose_Set(newPosition, newRotation, newScale);
}

MAT_Pose MAT_Pose::Pose_CombineInverse(const MAT_Pose& c) const
{
    MAT_Pose inverse;
    const MAT_Quaternion r = rotation.Quaternion_GetInverse().Quaternion_GetNormalized();
    inverse.Pose_Set(r.Quaternion_RotateVector(-position), r, {1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z});
    return inverse.Pose_Combine(c);
}

void MAT_Pose::Pose_Interpolate(const MAT_Pose& a, const MAT_Pose& b, float t)
{
    const auto lerp = [t](const MAT_Vector3& p, const MAT_Vector3& q)
    { return MAT_Vector3{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t}; };
    Pose_Set(lerp(a.position, b.position), MAT_Quaternion::Quaternion_Slerp(a.rotation, b.rotation, t),
             lerp(a.scale, b.scale));
}

bool MAT_Pose::Pose_ReadBinary(MOS_ReadStream& stream)
{
    unsigned char record[kBinarySize];
    // A failed read leaves the pose unchanged.
    if (!stream.File_ReadBytes(record, kBinarySize)) return false;
    float f[10];
    std::memcpy(f, record, sizeof f);
    Pose_Set({f[0], f[1], f[2]}, {f[3], f[4], f[5], f[6]}, {f[7], f[8], f[9]});
    return true;
}

bool MAT_Pose::Pose_WriteBinary(MOS_WriteStream& stream) const
{
    const float f[10] = {position.x, position.y, position.z, rotation.x, rotation.y,
                         rotation.z, rotation.w, scale.x,    scale.y,    scale.z};
    // Zero-filled, so any bytes of the record beyond the ten floats have a fixed value.
    unsigned char record[kBinarySize] = {};
    std::memcpy(record, f, sizeof f);
    stream.File_WriteBytes(record, kBinarySize);
    return true;
}
