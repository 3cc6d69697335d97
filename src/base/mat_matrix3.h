// The 3x3 matrix: rows are the images of the x, y and z axes; p' = p * M; A * B applies A first.
#pragma once

#include "base/mat_vector.h"

struct MAT_Quaternion;

struct MAT_Matrix3
{
    MAT_Vector3 row[3];

    // Ry(roll) * Rx(pitch) * Rz(heading); zero angles are skipped.
    static MAT_Matrix3 Matrix3_SetEulerAngles(const MAT_Angle& heading, const MAT_Angle& pitch,
                                              const MAT_Angle& roll);
    // Rx(a.x) * Ry(a.y) * Rz(a.z).
    static MAT_Matrix3 Matrix3_SetFromAngleVector(const MAT_Vector3& angles);
    static MAT_Matrix3 Matrix3_SetFromDirectionAndRoll(const MAT_Vector3& direction, const MAT_Angle& roll);
    static MAT_Matrix3 Matrix3_SetAxisAngle(const MAT_Angle& angle, const MAT_Vector3& axis);
    // Right-handed basis whose row k mod 3 is the normalised vector.
    static MAT_Matrix3 Matrix3_SetBasisFromVector(const MAT_Vector3& v, int32_t k);

    void Matrix3_GetEulerAngles(MAT_Angle* heading, MAT_Angle* pitch, MAT_Angle* roll) const;
    // B * this (B applied first).
    MAT_Matrix3 Matrix3_Multiply(const MAT_Matrix3& b) const;
    // False (matrix unchanged) when the determinant counts as zero.
    bool Matrix3_Invert();
    void Matrix3_RotateZ(const MAT_Angle& a);
    void Matrix3_RotateX(const MAT_Angle& a);
    void Matrix3_RotateY(const MAT_Angle& a);
    void Matrix3_ApplyInverseRotationZ(const MAT_Angle& a);
    void Matrix3_ScaleRows(const MAT_Vector3& s);
    MAT_Vector3 Matrix3_Transform(const MAT_Vector3& p) const
    {
        return {p.x * row[0].x + p.y * row[1].x + p.z * row[2].x,
                p.x * row[0].y + p.y * row[1].y + p.z * row[2].y,
                p.x * row[0].z + p.y * row[1].z + p.z * row[2].z};
    }

    MAT_Quaternion Matrix3_ToQuaternion() const;
    MAT_Quaternion Matrix3_ToQuaternionNormalized() const;
    void Matrix3_ToQuaternionAndScale(MAT_Quaternion* q, MAT_Vector3* scale) const;
    // Element-wise for mode 0, through quaternions otherwise (scale dropped).
    static void Matrix3_Interpolate(MAT_Matrix3* out, const MAT_Matrix3& a, const MAT_Matrix3& b, float t,
                                    int32_t mode);

    static const MAT_Matrix3& GetStaticIdentity();
};
