/*
 * Combines, inverts and converts placements, both as an origin with three axis rows and as 4x4
 * matrices. Vectors are rows multiplied from the left, and a matrix stores its origin row first,
 * followed by the x, y and z rows. Inverting a placement goes through the 4x4 form, while the
 * relative placement takes the cheaper transpose. The projection and Y-up conversions write
 * straight into the same row layout.
 */
#include "base/mat_coordinate_system.h"

#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
// Because the origin row comes first, the identity does not have its ones on the stored diagonal.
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

#if defined(__SSE2__)
// Lane i in all four lanes.
template <int I> __m128 MatSystemSplat(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I));
}
#endif
} // namespace

const MAT_Matrix4& MAT_Matrix4::GetStaticIdentity()
{
    return kIdentity4;
}

// Gives b, expressed in this system, in the space this system itself is expressed in: b's origin
// is turned by the axes and shifted, b's rows are only turned.
MAT_CoordinateSystem MAT_CoordinateSystem::CoordinateSystem_Multiply(const MAT_CoordinateSystem& b) const
{
#if defined(__SSE2__)
    // The twelve packed floats in three registers each: every lane of a result row does the scalar
    // path's products and sums in its order, so the bits are the same. The fourth lanes carry
    // neighbouring floats and are dropped.
    static_assert(sizeof(MAT_CoordinateSystem) == 48, "twelve packed floats");
    const float* a = reinterpret_cast<const float*>(this);
    const __m128 o = _mm_loadu_ps(a);                       // o.x o.y o.z -
    const __m128 a0 = _mm_loadu_ps(a + 3);                  // row 0, then -
    const __m128 a1 = _mm_loadu_ps(a + 6);                  // row 1, then -
    // Loading from a + 9 would read one float past the twelve, so the load starts at a + 8 and the
    // shuffle moves floats 9 to 11 into the first three lanes.
    const __m128 a2 = _mm_shuffle_ps(_mm_loadu_ps(a + 8), _mm_loadu_ps(a + 8), _MM_SHUFFLE(3, 3, 2, 1));
    const float* q = reinterpret_cast<const float*>(&b);
    const __m128 q0 = _mm_loadu_ps(q), q1 = _mm_loadu_ps(q + 4), q2 = _mm_loadu_ps(q + 8);
    auto transform = [&](__m128 x, __m128 y, __m128 z)
    { return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a0), _mm_mul_ps(y, a1)), _mm_mul_ps(z, a2)); };
    const __m128 ro = _mm_add_ps(
        transform(MatSystemSplat<0>(q0), MatSystemSplat<1>(q0), MatSystemSplat<2>(q0)), o);
    // Row 0 of b starts in the last lane of q0 and goes on in q1, because the rows are packed
    // without padding.
    const __m128 r0 = transform(MatSystemSplat<3>(q0), MatSystemSplat<0>(q1), MatSystemSplat<1>(q1));
    const __m128 r1 = transform(MatSystemSplat<2>(q1), MatSystemSplat<3>(q1), MatSystemSplat<0>(q2));
    const __m128 r2 = transform(MatSystemSplat<1>(q2), MatSystemSplat<2>(q2), MatSystemSplat<3>(q2));
    // Packed again: (o.x o.y o.z r0.x) (r0.y r0.z r1.x r1.y) (r1.z r2.x r2.y r2.z).
    const __m128 t0 = _mm_shuffle_ps(r0, ro, _MM_SHUFFLE(2, 2, 0, 0));
    // A shuffle takes two lanes from each operand, so three floats of ro and one of r0 need the
    // helper t0, which holds r0.x r0.x ro.z ro.z.
    const __m128 s0 = _mm_shuffle_ps(ro, t0, _MM_SHUFFLE(0, 2, 1, 0));
    const __m128 s1 = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 t2 = _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 s2 = _mm_shuffle_ps(t2, r2, _MM_SHUFFLE(2, 1, 2, 0));
    MAT_CoordinateSystem r;
    float* out = reinterpret_cast<float*>(&r);
    _mm_storeu_ps(out, s0);
    _mm_storeu_ps(out + 4, s1);
    _mm_storeu_ps(out + 8, s2);
    return r;
#else
    return {axes.Matrix3_Transform(b.origin) + origin, axes.Matrix3_Multiply(b.axes)};
#endif
}

// Expresses b in this system, so multiplying this system by the result gives b again. The
// transpose serves as inverse, which requires orthonormal axes. With unturned axes, origin x 10
// and b at 12 give 2.
MAT_CoordinateSystem MAT_CoordinateSystem::CoordinateSystem_GetRelative(const MAT_CoordinateSystem& b) const
{
    MAT_CoordinateSystem r;
    r.origin = TransformTransposed(axes, b.origin - origin);
    for (int i = 0; i < 3; ++i) r.axes.row[i] = TransformTransposed(axes, b.axes.row[i]);
    return r;
}

// Unlike the relative form this also handles scaled or skewed axes. A system that cannot be
// inverted gives the identity.
MAT_CoordinateSystem MAT_CoordinateSystem::CoordinateSystem_GetInverse() const
{
    MAT_Matrix4 m = MAT_Matrix4::Matrix4_FromCoordinateSystem(*this);
    if (!m.Matrix4_Invert()) return MAT_kIdentitySystem;
    MAT_CoordinateSystem r;
    r.origin = {m.row[0].x, m.row[0].y, m.row[0].z};
    for (int i = 0; i < 3; ++i) r.axes.row[i] = {m.row[i + 1].x, m.row[i + 1].y, m.row[i + 1].z};
    return r;
}

// t is not clamped: 1.5 carries the origin past b by half the distance.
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
    // One tolerance serves both the origin, a length, and the axis entries, which are near 1 at
    // most for unit axes.
    if (!MAT_Vector3::Vector3_IsNearlyEqual(a.origin, b.origin, tolerance)) return false;
    for (int i = 0; i < 3; ++i)
        if (!MAT_Vector3::Vector3_IsNearlyEqual(a.axes.row[i], b.axes.row[i], tolerance)) return false;
    return true;
}

// ---- MAT_Matrix4 ----

MAT_Matrix4 MAT_Matrix4::Matrix4_FromCoordinateSystem(const MAT_CoordinateSystem& s)
{
    MAT_Matrix4 m;
    // w is 1 for the origin and 0 for the axes, so directions with w 0 are not shifted.
    m.row[0] = {s.origin.x, s.origin.y, s.origin.z, 1.0f};
    for (int i = 0; i < 3; ++i) m.row[i + 1] = {s.axes.row[i].x, s.axes.row[i].y, s.axes.row[i].z, 0.0f};
    return m;
}

// Each column changes from Y up to Z up as (x, y, z) to (x, -z, y). The y row is the negated z
// column and the z row the y column, because this y axis is the other's -z. Identity columns give
// the identity here: z = (0, 0, 1, 0) becomes row 2 = (0, 1, 0, 0).
MAT_Matrix4 MAT_Matrix4::Matrix4_FromWebColumns(const MAT_Vector4& x, const MAT_Vector4& y, const MAT_Vector4& z,
                                             const MAT_Vector4& t)
{
    MAT_Matrix4 m;
    m.row[0] = {t.x, -t.z, t.y, t.w};
    m.row[1] = {x.x, -x.z, x.y, x.w};
    m.row[2] = {-z.x, z.z, -z.y, z.w};
    m.row[3] = {y.x, -y.z, y.y, y.w};
    return m;
}

MAT_CoordinateSystem MAT_CoordinateSystem::CoordinateSystem_FromMatrix4(const MAT_Matrix4& m, int divide)
{
    constexpr float kSmallestW = 9.5367431640625e-7f; // 2^-20
    MAT_Vector3 rows[4];
    for (int i = 0; i < 4; ++i)
    {
        const MAT_Vector4& r = m.row[i];
        // Each row is divided by its own w: (4, 6, 8, 2) gives (2, 3, 4). Axis rows of a plain
        // placement have w 0 and are taken as they are.
        if (divide && std::fabs(r.w) > kSmallestW)
            rows[i] = {r.x / r.w, r.y / r.w, r.z / r.w};
        else
            rows[i] = {r.x, r.y, r.z};
    }
    MAT_CoordinateSystem s;
    s.origin = rows[0];
    for (int i = 0; i < 3; ++i) s.axes.row[i] = rows[i + 1];
    return s;
}

MAT_Matrix4 MAT_Matrix4::Matrix4_MultiplyCoordinateSystem(const MAT_CoordinateSystem& s) const
{
    return Matrix4_Multiply(Matrix4_FromCoordinateSystem(s));
}

// Gauss-Jordan elimination in place, with column exchanges for the pivot. The work is done on a
// copy that is written back only at the end, so a false result leaves the matrix unchanged.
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
            // The pivot is judged relative to its column: 100 in a column summing to 1000 scores
            // 0.1 and loses to a lone 2, which scores 1. This keeps columns of large scale from
            // winning by size alone.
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
        // The inverse grows in the slots that elimination frees: with 1 put here first, the
        // division leaves 1 / pivot.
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
    // Exchanging columns of a matrix exchanges the same rows of its inverse, so the swaps are
    // undone on rows, last one first.
    for (int i = 3; i >= 0; --i)
        if (swapped[i] != i) std::swap(a[i], a[swapped[i]]);

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) At(*rows[r], c) = a[r][c];
    return true;
}

// Maps the window a to b by c to d at distance n, with depth n to f along y, onto the box lo to hi
// after division by w. Up (z) goes to clip y with the box's z range, and depth goes to clip z with
// its y range. a and b, c and d, and n and f must differ, and n must not be 0.
MAT_Matrix4 MAT_Matrix4::Matrix4_SetFrustum(float a, float b, float c, float d, float n, float f, float g,
                                            const MAT_Vector3& lo, const MAT_Vector3& hi)
{
    // A common factor on the whole matrix: it cancels in the division and only makes w equal g at
    // distance n.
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
    // With n = 1 and f = 3, depth before the box scaling is 2 - 3 / y: -1 at the near plane and 1
    // at the far one.
    m.row[0].z = -2.0f * f * n / (f - n) * ay * u;
    return m;
}

// Gives the same matrix as Matrix4_FromWebColumns called with a, b, c, d in that order; a change
// of axis convention has to be made in both.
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
