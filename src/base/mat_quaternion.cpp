/*
 * Quaternion arithmetic, together with the matrix operations that split off a scale or blend two
 * rotations by way of quaternions. Results are returned by value, except that
 * Quaternion_NormalizeFast changes its object and the matrix conversions write through pointers.
 */
#include "base/mat_quaternion.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr MAT_Quaternion kIdentityQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

const MAT_Quaternion& MAT_Quaternion::GetStaticIdentity()
{
    return kIdentityQuaternion;
}

// Comparing bytes makes 0.0 and -0.0 differ, while a NaN equals itself.
bool MAT_IsSameBits(const MAT_Quaternion& a, const MAT_Quaternion& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool MAT_IsSameBits(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

MAT_Quaternion MAT_Quaternion::Quaternion_Multiply(const MAT_Quaternion& q) const
{
    const MAT_Quaternion& p = *this;
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

MAT_Quaternion MAT_Quaternion::Quaternion_GetInverse() const
{
    const float n = x * x + y * y + z * z + w * w;
    // A zero or NaN length yields the identity. Otherwise dividing by the squared length also
    // inverts non-unit input: (0, 0, 0, 2) gives w = 2 / 4 = 0.5.
    if (!(n > 0.0f)) return kIdentityQuaternion;
    return {-x / n, -y / n, -z / n, w / n};
}

MAT_Vector3 MAT_Quaternion::Quaternion_RotateVector(const MAT_Vector3& v) const
{
    const MAT_Vector3 u{x, y, z};
    // Nothing here divides by the length, so the quaternion must be of unit length; (0, 0, 0, 2)
    // would return v times 4.
    const float a = w * w - MAT_Dot(u, u);
    const float b = 2.0f * MAT_Dot(u, v);
    const MAT_Vector3 c = MAT_Cross(u, v);
    const float w2 = 2.0f * w;
    return {v.x * a + b * u.x + w2 * c.x, v.y * a + b * u.y + w2 * c.y, v.z * a + b * u.z + w2 * c.z};
}

MAT_Matrix3 MAT_Quaternion::Quaternion_ToMatrix3Scaled(const MAT_Vector3& scale) const
{
    MAT_Matrix3 m = Quaternion_ToMatrix3();
    if (!MAT_IsSameBits(scale, MAT_Vector3::GetOne())) m.Matrix3_ScaleRows(scale);
    return m;
}

MAT_Quaternion MAT_Quaternion::Quaternion_SetFromAngleVector(const MAT_Vector3& angles)
{
    return MAT_Matrix3::Matrix3_SetFromAngleVector(angles).Matrix3_ToQuaternion();
}

void MAT_Quaternion::Quaternion_NormalizeFast()
{
    const float n = x * x + y * y + z * z + w * w;
    // A straight line stands in for 1 / sqrt(n) near n = 0.959; n = 1 gives about 0.9996. Smaller
    // lengths repeat the step on f * f * n, the squared length reached so far. Larger ones get a
    // single step, and f falls to zero near n = 2.88, so the input must not be much longer than a
    // unit quaternion.
    float f = 1.0214351f - (n - 0.959066f) * 0.5325156f;
    if (static_cast<double>(n) <= 0.91521198)
    {
        f = f * (1.0214351f - (f * f * n - 0.959066f) * 0.5325156f);
        if (static_cast<double>(n) <= 0.6521197) f = f * (1.0214351f - (f * f * n - 0.959066f) * 0.5325156f);
    }
    x *= f;
    y *= f;
    z *= f;
    w *= f;
}

MAT_Quaternion MAT_Quaternion::Quaternion_GetNormalized() const
{
    const float n = x * x + y * y + z * z + w * w;
    if (n <= 1e-5f) return *this;
    const float len = std::sqrt(n);
    return {x / len, y / len, z / len, w / len};
}

// ---- conversions of MAT_Matrix3 ----

void MAT_Matrix3::Matrix3_ToQuaternionAndScale(MAT_Quaternion* q, MAT_Vector3* scale) const
{
    MAT_Matrix3 m = *this;
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        // Lengths are never negative, so a mirroring is not reported in the scale. A row too short
        // to divide stays as it is, but its length is still returned.
        lengths[i] = std::sqrt(m.row[i].Vector3_GetLengthSquared());
        if (lengths[i] > MAT_kEpsilon)
            m.row[i] = {m.row[i].x / lengths[i], m.row[i].y / lengths[i], m.row[i].z / lengths[i]};
    }
    *scale = {lengths[0], lengths[1], lengths[2]};
    *q = m.Matrix3_ToQuaternion();
}

void MAT_Matrix3::Matrix3_Interpolate(MAT_Matrix3* out, const MAT_Matrix3& a, const MAT_Matrix3& b, float t,
                                      int32_t mode)
{
    if (mode == 0)
    {
        // Rows blended this way can lose length: halfway between the identity and a quarter turn
        // about z, row 0 is (0.5, 0.5, 0). Each row is read before it is written, so out may be a
        // or b.
        for (int i = 0; i < 3; ++i)
            out->row[i] = {a.row[i].x + (b.row[i].x - a.row[i].x) * t,
                           a.row[i].y + (b.row[i].y - a.row[i].y) * t,
                           a.row[i].z + (b.row[i].z - a.row[i].z) * t};
        return;
    }
    const MAT_Quaternion qa = a.Matrix3_ToQuaternionNormalized();
    const MAT_Quaternion qb = b.Matrix3_ToQuaternionNormalized();
    *out = MAT_Quaternion::Quaternion_Slerp(qa, qb, t).Quaternion_ToMatrix3();
}
