#include "base/mat_coordinate_system.h"

#include <cmath>
#include <utility>

namespace
{
constexpr MAT_CoordinateSystem kIdentitySystem{
    {0.0f, 0.0f, 0.0f}, {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}}};
constexpr MAT_Matrix4 kIdentity4{
    {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};

// v * transpose(A): the components of v along the rows of A.
MAT_Vector3 TransformTransposed(const MAT_Matrix3& a, const MAT_Vector3& v)
{
    return {MAT_Dot(v, a.row[0]), MAT_Dot(v, a.row[1]), MAT_Dot(v, a.row[2])};
}

float& At(MAT_Vector4& v, int c)
{
    return (&v.x)[c];
}
} // namespace

const MAT_CoordinateSystem& MAT_CoordinateSystem::GetStaticIdentity()
{
    return kIdentitySystem;
}
const MAT_Matrix4& MAT_Matrix4::GetStaticIdentity()
{
    return kIdentity4;
}

MAT_CoordinateSystem MAT_CoordinateSystem::CoordinateSystem_Multiply(const MAT_CoordinateSystem& b) const
{
    return {axes.Matrix3_Transform(b.origin) + origin, axes.Matrix3_Multiply(b.axes)};
}

MAT_CoordinateSystem MAT_CoordinateSystem::CoordinateSystem_GetRelative(const MAT_CoordinateSystem& b) const
{
    MAT_CoordinateSystem r;
    r.origin = TransformTransposed(axes, b.origin - origin);
    for (int i = 0; i < 3; ++i) r.axes.row[i] = TransformTransposed(axes, b.axes.row[i]);
    return r;
}

MAT_CoordinateSystem MAT_CoordinateSystem::CoordinateSystem_GetInverse() const
{
    MAT_Matrix4 m = MAT_Matrix4::Matrix4_FromCoordinateSystem(*this);
    if (!m.Matrix4_Invert()) return kIdentitySystem;
    MAT_CoordinateSystem r;
    r.origin = {m.row[0].x, m.row[0].y, m.row[0].z};
    for (int i = 0; i < 3; ++i) r.axes.row[i] = {m.row[i + 1].x, m.row[i + 1].y, m.row[i + 1].z};
    return r;
}

void MAT_CoordinateSystem::CoordinateSystem_Interpolate(MAT_CoordinateSystem* out,
                                                        const MAT_CoordinateSystem& a,
                                                        const MAT_CoordinateSystem& b, float t, int32_t mode)
{
    out->origin = {a.origin.x + (b.origin.x - a.origin.x) * t, a.origin.y + (b.origin.y - a.origin.y) * t,
                   a.origin.z + (b.origin.z - a.origin.z) * t};
    MAT_Matrix3::Matrix3_Interpolate(&out->axes, a.axes, b.axes, t, mode);
}

bool MAT_CoordinateSystem::CoordinateSystem_IsNear(const MAT_CoordinateSystem& a, const MAT_CoordinateSystem& b,
                                                  float tolerance)
{
    if (!MAT_Vector3::Vector3_IsNearlyEqual(a.origin, b.origin, tolerance)) return false;
    for (int i = 0; i < 3; ++i)
        if (!MAT_Vector3::Vector3_IsNearlyEqual(a.axes.row[i], b.axes.row[i], tolerance)) return false;
    return true;
}

// ---- MAT_Matrix4 ----

MAT_Matrix4 MAT_Matrix4::Matrix4_FromCoordinateSystem(const MAT_CoordinateSystem& s)
{
    MAT_Matrix4 m;
    m.row[0] = {s.origin.x, s.origin.y, s.origin.z, 1.0f};
    for (int i = 0; i < 3; ++i) m.row[i + 1] = {s.axes.row[i].x, s.axes.row[i].y, s.axes.row[i].z, 0.0f};
    return m;
}

MAT_Matrix4 MAT_Matrix4::Matrix4_MultiplyCoordinateSystem(const MAT_CoordinateSystem& s) const
{
    return Matrix4_Multiply(Matrix4_FromCoordinateSystem(s));
}

bool MAT_Matrix4::Matrix4_Invert()
{
    // Logical order: x, y, z, origin row.
    MAT_Vector4* rows[4] = {&row[1], &row[2], &row[3], &row[0]};
    float a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) a[r][c] = At(*rows[r], c);

    int swapped[4];
    for (int i = 0; i < 4; ++i)
    {
        int best = -1;
        float bestRatio = -1.0f;
        for (int c = i; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int r = i; r < 4; ++r) sum += std::fabs(a[r][c]);
            if (!(sum > 0.0f)) continue;
            const float ratio = std::fabs(a[i][c]) / sum;
            if (ratio > bestRatio)
            {
                bestRatio = ratio;
                best = c;
            }
        }
        if (best < 0) return false;
        swapped[i] = best;
        if (best != i)
            for (int r = 0; r < 4; ++r) std::swap(a[r][i], a[r][best]);
        const float pivot = a[i][i];
        if (pivot == 0.0f || !std::isfinite(pivot)) return false;
        a[i][i] = 1.0f;
        for (int c = 0; c < 4; ++c) a[i][c] /= pivot;
        for (int r = 0; r < 4; ++r)
        {
            if (r == i) continue;
            const float f = a[r][i];
            a[r][i] = 0.0f;
            for (int c = 0; c < 4; ++c) a[r][c] -= f * a[i][c];
        }
    }
    for (int i = 3; i >= 0; --i)
        if (swapped[i] != i) std::swap(a[i], a[swapped[i]]);

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) At(*rows[r], c) = a[r][c];
    return true;
}

MAT_Matrix4 MAT_Matrix4::Matrix4_SetFrustum(float a, float b, float c, float d, float n, float f, float g,
                                            const MAT_Vector3& lo, const MAT_Vector3& hi)
{
    const float u = g / n;
    const float ax = (hi.x - lo.x) / 2.0f, mx = (lo.x + hi.x) / 2.0f;
    const float ay = (hi.y - lo.y) / 2.0f, my = (lo.y + hi.y) / 2.0f;
    const float az = (hi.z - lo.z) / 2.0f, mz = (lo.z + hi.z) / 2.0f;
    MAT_Matrix4 m{};
    m.row[1].x = 2.0f * n / (b - a) * ax * u;
    // Forward distance becomes w, so an off-centre window shifts clip x and y against its centre.
    m.row[2].x = (-(a + b) / (b - a) * ax + mx) * u;
    m.row[2].y = (-(c + d) / (d - c) * az + mz) * u;
    m.row[2].z = ((n + f) / (f - n) * ay + my) * u;
    m.row[2].w = u;
    m.row[3].y = 2.0f * n / (d - c) * az * u;
    m.row[0].z = -2.0f * f * n / (f - n) * ay * u;
    return m;
}

MAT_Matrix4 MAT_Matrix4::Matrix4_SetFromYUpRows(const MAT_Vector4& a, const MAT_Vector4& b,
                                                const MAT_Vector4& c, const MAT_Vector4& d)
{
    const auto conv = [](const MAT_Vector4& v) { return MAT_Vector4{v.x, -v.z, v.y, v.w}; };
    MAT_Matrix4 m;
    m.row[0] = conv(d);
    m.row[1] = conv(a);
    m.row[2] = {-c.x, c.z, -c.y, c.w};
    m.row[3] = conv(b);
    return m;
}
