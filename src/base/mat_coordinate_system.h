// Placements: the coordinate system (origin and three axes) and the 4x4 matrix (origin row first).
// A point p of a system lies at p * axes + origin in its parent.
#pragma once

#include "base/mat_quaternion.h"

struct MAT_Matrix4;

struct MAT_CoordinateSystem
{
    MAT_Vector3 origin;
    MAT_Matrix3 axes;

    // B applied first, then this.
    MAT_CoordinateSystem CoordinateSystem_Multiply(const MAT_CoordinateSystem& b) const;
    void CoordinateSystem_Prepend(const MAT_CoordinateSystem& b) { *this = CoordinateSystem_Multiply(b); }
    // B expressed in this system; this system's axes must be orthonormal.
    MAT_CoordinateSystem CoordinateSystem_GetRelative(const MAT_CoordinateSystem& b) const;
    // Exact inverse; the shared identity when the system cannot be inverted.
    MAT_CoordinateSystem CoordinateSystem_GetInverse() const;
    MAT_Vector3 CoordinateSystem_Transform(const MAT_Vector3& p) const
    {
        return axes.Matrix3_Transform(p) + origin;
    }
    static void CoordinateSystem_Interpolate(MAT_CoordinateSystem* out, const MAT_CoordinateSystem& a,
                                             const MAT_CoordinateSystem& b, float t, int32_t mode);
    void CoordinateSystem_SetIdentity() { *this = GetStaticIdentity(); }
    // Origin and the three rows each within the tolerance per component.
    static bool CoordinateSystem_IsNear(const MAT_CoordinateSystem& a, const MAT_CoordinateSystem& b,
                                        float tolerance);

    // From the matrix's rows in memory order (origin, then the x, y and z axes). With divide, each
    // row is divided by its w unless |w| is at most 2^-20.
    static MAT_CoordinateSystem CoordinateSystem_FromMatrix4(const MAT_Matrix4& m, int divide);

    static inline const MAT_CoordinateSystem& GetStaticIdentity();
};

// The shared identity: the origin and the unit axes.
inline constexpr MAT_CoordinateSystem MAT_kIdentitySystem{
    {0.0f, 0.0f, 0.0f}, {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}}};

inline const MAT_CoordinateSystem& MAT_CoordinateSystem::GetStaticIdentity()
{
    return MAT_kIdentitySystem;
}

struct MAT_Matrix4
{
    // row[0] is the origin row, then the x, y and z rows.
    MAT_Vector4 row[4];

    static MAT_Matrix4 Matrix4_FromCoordinateSystem(const MAT_CoordinateSystem& s);
    // From the columns x, y, z and t of a y-up matrix of the web side: rows (c(t), t.w),
    // (c(x), x.w), (-c(z), z.w), (c(y), y.w) with c(x, y, z) = (x, -z, y).
    static MAT_Matrix4 Matrix4_FromWebColumns(const MAT_Vector4& x, const MAT_Vector4& y, const MAT_Vector4& z,
                                              const MAT_Vector4& t);
    // (x, y, z, w) * M.
    MAT_Vector4 Matrix4_Transform(const MAT_Vector4& v) const
    {
        const MAT_Vector4 &o = row[0], &a = row[1], &b = row[2], &c = row[3];
        return {v.x * a.x + v.y * b.x + v.z * c.x + v.w * o.x, v.x * a.y + v.y * b.y + v.z * c.y + v.w * o.y,
                v.x * a.z + v.y * b.z + v.z * c.z + v.w * o.z, v.x * a.w + v.y * b.w + v.z * c.w + v.w * o.w};
    }
    // B * this (B applied first).
    MAT_Matrix4 Matrix4_Multiply(const MAT_Matrix4& b) const
    {
        return {{Matrix4_Transform(b.row[0]), Matrix4_Transform(b.row[1]), Matrix4_Transform(b.row[2]),
                 Matrix4_Transform(b.row[3])}};
    }
    MAT_Matrix4 Matrix4_MultiplyCoordinateSystem(const MAT_CoordinateSystem& s) const;
    // Gauss-Jordan with column exchanges; false when singular (contents then unspecified).
    bool Matrix4_Invert();
    // Perspective of the window (left a, right b, bottom c, top d) at near n; lo and hi: target ranges
    // in camera order (x right, y forward = depth, z up). The forward distance becomes w.
    static MAT_Matrix4 Matrix4_SetFrustum(float a, float b, float c, float d, float n, float f, float g,
                                          const MAT_Vector3& lo, const MAT_Vector3& hi);
    // From the x, y, z and origin rows of a y-up matrix.
    static MAT_Matrix4 Matrix4_SetFromYUpRows(const MAT_Vector4& a, const MAT_Vector4& b,
                                              const MAT_Vector4& c, const MAT_Vector4& d);

    static const MAT_Matrix4& GetStaticIdentity();
};
