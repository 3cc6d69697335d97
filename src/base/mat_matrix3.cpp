/*
 * Builds rotation matrices from angles, axes and directions, reads the angles back, and
 * multiplies, inverts and scales 3x3 matrices. The elementary turns mix two rows through
 * RotateRows, which puts the new turn in front of what the matrix holds, so the turn called last
 * acts on a point first. The builders from angles start at the identity and depend on that call
 * order. Matrix3_ApplyInverseRotationZ works on columns instead, so its turn acts last.
 */
#include "base/mat_matrix3.h"

#include <cmath>

namespace
{
constexpr MAT_Matrix3 kIdentity{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

// Turns the pair of rows by the angle: first becomes c first + s second, second c second - s first.
void RotateRows(MAT_Vector3& first, MAT_Vector3& second, const MAT_Angle& a)
{
    const float s = a.sine, c = a.cosine;
    // Both rows are copied because first is overwritten before second is computed from its old
    // value.
    const MAT_Vector3 x = first, y = second;
    first = {c * x.x + s * y.x, c * x.y + s * y.y, c * x.z + s * y.z};
    second = {c * y.x - s * x.x, c * y.y - s * x.y, c * y.z - s * x.z};
}
} // namespace

const MAT_Matrix3& MAT_Matrix3::GetStaticIdentity()
{
    return kIdentity;
}

MAT_Matrix3 MAT_Matrix3::Matrix3_SetEulerAngles(const MAT_Angle& heading, const MAT_Angle& pitch,
                                                const MAT_Angle& roll)
{
    // This branch skips the turns flagged as zero. The closed form below is the same product
    // multiplied out, so a changed sign or order must be changed in both.
    if (heading.isZero || pitch.isZero || roll.isZero)
    {
        MAT_Matrix3 m = kIdentity;
        m.Matrix3_RotateZ(heading);
        m.Matrix3_RotateX(pitch);
        m.Matrix3_RotateY(roll);
        return m;
    }
    const float sH = heading.sine, cH = heading.cosine;
    const float sP = pitch.sine, cP = pitch.cosine;
    const float sR = roll.sine, cR = roll.cosine;
    MAT_Matrix3 m;
    m.row[0] = {cH * cR - sP * sH * sR, cH * sP * sR + sH * cR, -cP * sR};
    m.row[1] = {-sH * cP, cH * cP, sP};
    m.row[2] = {sP * sH * cR + cH * sR, sH * sR - cH * sP * cR, cP * cR};
    return m;
}

MAT_Matrix3 MAT_Matrix3::Matrix3_SetFromAngleVector(const MAT_Vector3& angles)
{
    MAT_Matrix3 m = kIdentity;
    m.Matrix3_RotateZ(MAT_Angle(angles.z));
    m.Matrix3_RotateY(MAT_Angle(angles.y));
    m.Matrix3_RotateX(MAT_Angle(angles.x));
    return m;
}

MAT_Matrix3 MAT_Matrix3::Matrix3_SetFromDirectionAndRoll(const MAT_Vector3& direction, const MAT_Angle& roll)
{
    float heading = 0.0f, pitch = 0.0f;
    direction.Vector3_GetHeadingAndPitch(&heading, &pitch);
    return Matrix3_SetEulerAngles(MAT_Angle(heading), MAT_Angle(pitch), roll);
}

MAT_Matrix3 MAT_Matrix3::Matrix3_SetAxisAngle(const MAT_Angle& angle, const MAT_Vector3& axis)
{
    MAT_Vector3 v = axis;
    const float d = v.Vector3_GetLengthSquared();
    if (d < 1e-6f)
        v = {0.0f, 0.0f, 0.0f};
    else if (std::fabs(d - 1.0f) > 1e-6f)
    {
        const float len = std::sqrt(d);
        v = {v.x / len, v.y / len, v.z / len};
    }
    const float s = angle.sine, c = angle.cosine, t = 1.0f - c;
    const float x = v.x, y = v.y, z = v.z;
    MAT_Matrix3 m;
    m.row[0] = {t * x * x + c, t * x * y + s * z, t * x * z - s * y};
    m.row[1] = {t * x * y - s * z, t * y * y + c, t * y * z + s * x};
    m.row[2] = {t * x * z + s * y, t * y * z - s * x, t * z * z + c};
    return m;
}

MAT_Matrix3 MAT_Matrix3::Matrix3_SetBasisFromVector(const MAT_Vector3& v, int32_t k)
{
    // The remainder of a negative k is negative in C++, hence the added 3: k = -1 gives i0 = 2, i1
    // = 0, i2 = 1.
    const int32_t i0 = ((k % 3) + 3) % 3, i1 = (i0 + 1) % 3, i2 = (i0 + 2) % 3;
    MAT_Vector3 n = v;
    const float len = std::sqrt(v.Vector3_GetLengthSquared());
    if (len > MAT_kZero) n = {v.x / len, v.y / len, v.z / len};
    // For a unit n, the cross product with an axis has squared length 1 minus the square of n's
    // component on that axis. The longest one belongs to the axis least aligned with n and so
    // stays well away from zero; a tie keeps the earlier axis.
    MAT_Vector3 best = MAT_Cross(n, kIdentity.row[0]);
    float bestLength = best.Vector3_GetLengthSquared();
    for (int e = 1; e < 3; ++e)
    {
        const MAT_Vector3 c = MAT_Cross(n, kIdentity.row[e]);
        const float l = c.Vector3_GetLengthSquared();
        if (l > bestLength)
        {
            best = c;
            bestLength = l;
        }
    }
    MAT_Matrix3 m;
    m.row[i0] = n;
    m.row[i1] = best;
    m.row[i2] = MAT_Cross(n, m.row[i1]);
    m.row[i1] = MAT_Cross(m.row[i2], n);
    return m;
}

void MAT_Matrix3::Matrix3_GetEulerAngles(MAT_Angle* heading, MAT_Angle* pitch, MAT_Angle* roll) const
{
    heading->Angle_Set(MAT_WrapAngle(MAT_Vector2{row[1].x, row[1].y}.Vector2_GetHeading()));
    pitch->Angle_Set(MAT_WrapAngle(row[1].Vector3_GetPitch()));
    // The z elements are -cos(pitch) sin(roll) and cos(pitch) cos(roll), so a positive cos(pitch)
    // cancels in the quotient. When both are zero there is no ratio to read, and roll becomes
    // zero.
    if (row[0].z == 0.0f && row[2].z == 0.0f)
        roll->Angle_SetZero();
    else
        roll->Angle_Set(MAT_WrapAngle(std::atan2(-row[0].z, row[2].z)));
}

MAT_Matrix3 MAT_Matrix3::Matrix3_Multiply(const MAT_Matrix3& b) const
{
    MAT_Matrix3 r;
    for (int i = 0; i < 3; ++i) r.row[i] = Matrix3_Transform(b.row[i]);
    return r;
}

bool MAT_Matrix3::Matrix3_Invert()
{
    const float m00 = row[0].x, m01 = row[0].y, m02 = row[0].z;
    const float m10 = row[1].x, m11 = row[1].y, m12 = row[1].z;
    const float m20 = row[2].x, m21 = row[2].y, m22 = row[2].z;
    const float det =
        m00 * (m11 * m22 - m12 * m21) + m10 * (m02 * m21 - m01 * m22) + m20 * (m01 * m12 - m02 * m11);
    // The negated comparison also turns away a NaN determinant.
    if (!(std::fabs(det) > MAT_kZero)) return false;
    // Cofactors over the determinant: a diagonal of 2, 4, 5 has determinant 40, and its first
    // element becomes 20 / 40 = 0.5.
    row[0] = {(m11 * m22 - m12 * m21) / det, (m02 * m21 - m01 * m22) / det, (m01 * m12 - m02 * m11) / det};
    row[1] = {(m12 * m20 - m10 * m22) / det, (m00 * m22 - m02 * m20) / det, (m02 * m10 - m00 * m12) / det};
    row[2] = {(m10 * m21 - m11 * m20) / det, (m01 * m20 - m00 * m21) / det, (m00 * m11 - m01 * m10) / det};
    return true;
}

void MAT_Matrix3::Matrix3_RotateZ(const MAT_Angle& a)
{
    if (a.isZero) return;
    RotateRows(row[0], row[1], a);
}

void MAT_Matrix3::Matrix3_RotateX(const MAT_Angle& a)
{
    if (a.isZero) return;
    RotateRows(row[1], row[2], a);
}

void MAT_Matrix3::Matrix3_RotateY(const MAT_Angle& a)
{
    if (a.isZero) return;
    // Row 2 comes first to keep the cyclic order of the axes; swapped arguments would turn the
    // other way.
    RotateRows(row[2], row[0], a);
}

void MAT_Matrix3::Matrix3_ApplyInverseRotationZ(const MAT_Angle& a)
{
    if (a.isZero) return;
    const float s = a.sine, c = a.cosine;
    for (MAT_Vector3& r : row)
    {
        const float x = r.x, y = r.y;
        r.x = c * x + s * y;
        r.y = c * y - s * x;
    }
}

// Each row is scaled whole, so the scale acts on a point's components before the matrix does.
void MAT_Matrix3::Matrix3_ScaleRows(const MAT_Vector3& s)
{
    if (s == MAT_Vector3::GetOne()) return;
    row[0] = row[0] * s.x;
    row[1] = row[1] * s.y;
    row[2] = row[2] * s.z;
}
