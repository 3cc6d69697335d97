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

// MAT_Quaternion::Quaternion_Slerp in two steps, for a blend run at many t between the same ends:
// what depends on the ends alone, kept, and then the blend at t.
struct MAT_SlerpEnds
{
    MAT_Quaternion from;
    MAT_Quaternion delta; // b, or -b for the shorter arc, minus a
    float bend;           // MAT_GetSlerpBend of the ends' cosine

    static MAT_SlerpEnds SlerpEnds_Make(const MAT_Quaternion& a, const MAT_Quaternion& b);
    MAT_Quaternion SlerpEnds_Blend(float t) const;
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

// The factor of the blend correction for quaternions with cosine d.
inline float MAT_GetSlerpBend(float d)
{
    const float e = 1.0f - 0.8227969f * d;
    return 0.5854922f * (e * e);
}

// The blend parameter corrected by the factor k of MAT_GetSlerpBend.
inline float MAT_GetSlerpCorrectionBent(float t, float k)
{
    if (t <= 0.5f) return ((2.0f * t - 3.0f) * k * t + 1.0f + k) * t;
    const float u = 1.0f - t;
    return 1.0f - ((2.0f * u - 3.0f) * k * u + 1.0f + k) * u;
}

// The blend parameter corrected so that a linear blend of quaternions with cosine d follows the arc.
inline float MAT_GetSlerpCorrection(float t, float d)
{
    return MAT_GetSlerpCorrectionBent(t, MAT_GetSlerpBend(d));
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

inline MAT_SlerpEnds MAT_SlerpEnds::SlerpEnds_Make(const MAT_Quaternion& a, const MAT_Quaternion& b)
{
    // Through -b when the dot product is negative: the shorter arc.
    float d = a.Quaternion_Dot(b);
    float sign = 1.0f;
    if (d < 0.0f)
    {
        d = -d;
        sign = -1.0f;
    }
    return {a, {sign * b.x - a.x, sign * b.y - a.y, sign * b.z - a.z, sign * b.w - a.w}, MAT_GetSlerpBend(d)};
}

inline MAT_Quaternion MAT_SlerpEnds::SlerpEnds_Blend(float t) const
{
    const float s = MAT_GetSlerpCorrectionBent(t, bend);
    MAT_Quaternion r{from.x + delta.x * s, from.y + delta.y * s, from.z + delta.z * s, from.w + delta.w * s};
    r.Quaternion_Normalize();
    return r;
}

inline MAT_Quaternion MAT_Quaternion::Quaternion_Slerp(const MAT_Quaternion& a, const MAT_Quaternion& b,
                                                       float t)
{
    return MAT_SlerpEnds::SlerpEnds_Make(a, b).SlerpEnds_Blend(t);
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
