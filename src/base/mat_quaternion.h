// Quaternions (x, y, z, w; vector part first) and rotation interpolation.
// p * q applies q first, then p; the matrix built from a quaternion rotates points the same way.
#pragma once

#include "base/mat_matrix3.h"

#include <cmath>

struct MAT_Quaternion
{
    float x, y, z, w;

    // this * q (Hamilton product).
    MAT_Quaternion Quaternion_Multiply(const MAT_Quaternion& q) const;
    MAT_Quaternion Quaternion_GetInverse() const;
    MAT_Vector3 Quaternion_RotateVector(const MAT_Vector3& v) const;
    MAT_Matrix3 Quaternion_ToMatrix3() const;
    MAT_Matrix3 Quaternion_ToMatrix3Scaled(const MAT_Vector3& scale) const;
    static MAT_Quaternion Quaternion_SetFromAngleVector(const MAT_Vector3& angles);
    // Approximate spherical blend along the shorter arc, normalised.
    static MAT_Quaternion Quaternion_Slerp(const MAT_Quaternion& a, const MAT_Quaternion& b, float t);
    void Quaternion_Normalize();
    void Quaternion_NormalizeFast();
    MAT_Quaternion Quaternion_GetNormalized() const;
    float Quaternion_Dot(const MAT_Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

    static const MAT_Quaternion& GetStaticIdentity();
};

// Bit-for-bit comparison.
bool MAT_IsSameBits(const MAT_Quaternion& a, const MAT_Quaternion& b);
bool MAT_IsSameBits(const MAT_Vector3& a, const MAT_Vector3& b);

// ---- inline: evaluated for every animated bone in every frame ----

// Also run for every moving body in every scene tick.
inline MAT_Matrix3 MAT_Quaternion::Quaternion_ToMatrix3() const
{
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    MAT_Matrix3 m;
    m.row[0] = {xx + ww - yy - zz, 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
    m.row[1] = {2.0f * (x * y - z * w), ww - xx + yy - zz, 2.0f * (y * z + x * w)};
    m.row[2] = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), ww - xx - yy + zz};
    return m;
}

// The blend parameter corrected so that a linear blend of quaternions with cosine d follows the arc.
inline float MAT_GetSlerpCorrection(float t, float d)
{
    const float e = 1.0f - 0.8227969f * d;
    const float k = 0.5854922f * (e * e);
    if (t <= 0.5f) return ((2.0f * t - 3.0f) * k * t + 1.0f + k) * t;
    const float u = 1.0f - t;
    return 1.0f - ((2.0f * u - 3.0f) * k * u + 1.0f + k) * u;
}

inline void MAT_Quaternion::Quaternion_Normalize()
{
    const float n = x * x + y * y + z * z + w * w;
    if (std::fabs(n - 1.0f) <= MAT_kEpsilon || std::fabs(n) <= MAT_kEpsilon) return;
    const float len = std::sqrt(n);
    x /= len;
    y /= len;
    z /= len;
    w /= len;
}

inline MAT_Quaternion MAT_Quaternion::Quaternion_Slerp(const MAT_Quaternion& a, const MAT_Quaternion& b,
                                                       float t)
{
    // Through -b when the dot product is negative: the shorter arc.
    float d = a.Quaternion_Dot(b);
    float sign = 1.0f;
    if (d < 0.0f)
    {
        d = -d;
        sign = -1.0f;
    }
    const float s = MAT_GetSlerpCorrection(t, d);
    MAT_Quaternion r{a.x + (sign * b.x - a.x) * s, a.y + (sign * b.y - a.y) * s, a.z + (sign * b.z - a.z) * s,
                     a.w + (sign * b.w - a.w) * s};
    r.Quaternion_Normalize();
    return r;
}

// ---- inline: a body turning every tick converts its rotations ----

inline MAT_Quaternion MAT_Matrix3::Matrix3_ToQuaternion() const
{
    const float m00 = row[0].x, m01 = row[0].y, m02 = row[0].z;
    const float m10 = row[1].x, m11 = row[1].y, m12 = row[1].z;
    const float m20 = row[2].x, m21 = row[2].y, m22 = row[2].z;
    const float sums[4] = {m00 + m11 + m22, m00 - m11 - m22, m11 - m00 - m22, m22 - m00 - m11};
    int pick = 0;
    for (int i = 1; i < 4; ++i)
        if (sums[i] > sums[pick]) pick = i;
    const float e = std::sqrt((sums[pick] + 1.0f) * 0.25f);
    const float f = 0.25f / e;
    // Built in registers and returned once: a return per case goes through memory.
    float x, y, z, w;
    switch (pick)
    {
    case 0:
        x = (m12 - m21) * f, y = (m20 - m02) * f, z = (m01 - m10) * f, w = e;
        break;
    case 1:
        x = e, y = (m01 + m10) * f, z = (m20 + m02) * f, w = (m12 - m21) * f;
        break;
    case 2:
        x = (m01 + m10) * f, y = e, z = (m12 + m21) * f, w = (m20 - m02) * f;
        break;
    default:
        x = (m20 + m02) * f, y = (m12 + m21) * f, z = e, w = (m01 - m10) * f;
        break;
    }
    return {x, y, z, w};
}

inline MAT_Quaternion MAT_Matrix3::Matrix3_ToQuaternionNormalized() const
{
    // Row by row in locals, which stay in registers. A row of squared length exactly 1 is left as
    // its normalisation would leave it (a rotation's rows mostly are).
    MAT_Vector3 r0 = row[0], r1 = row[1], r2 = row[2];
    if (r0.Vector3_GetLengthSquared() != 1.0f) r0.Normalize();
    if (r1.Vector3_GetLengthSquared() != 1.0f) r1.Normalize();
    if (r2.Vector3_GetLengthSquared() != 1.0f) r2.Normalize();
    return MAT_Matrix3{{r0, r1, r2}}.Matrix3_ToQuaternion();
}
