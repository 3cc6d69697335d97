// Quaternions (x, y, z, w; vector part first) and rotation interpolation.
// p * q applies q first, then p; the matrix built from a quaternion rotates points the same way.
#pragma once

#include "base/mat_matrix3.h"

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

// The blend parameter corrected so that a linear blend of quaternions with cosine d follows the arc.
float MAT_GetSlerpCorrection(float t, float d);
