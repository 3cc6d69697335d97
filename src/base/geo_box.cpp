#include "base/geo_box.h"

#include <cmath>

namespace
{
constexpr GEO_Box kZeroBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

float& At(MAT_Vector3& v, int i)
{
    return (&v.x)[i];
}
float At(const MAT_Vector3& v, int i)
{
    return (&v.x)[i];
}
} // namespace

const GEO_Box& GEO_Box::GetStaticZero()
{
    return kZeroBox;
}

void GEO_Box::Box_SetEmpty()
{
    constexpr float kFar = 1.0633823e37f;
    minimum = {kFar, kFar, kFar};
    maximum = {-kFar, -kFar, -kFar};
}

void GEO_Box::Box_ExtendByPoint(const MAT_Vector3& p)
{
    for (int i = 0; i < 3; ++i)
    {
        if (At(p, i) < At(minimum, i)) At(minimum, i) = At(p, i);
        if (At(p, i) > At(maximum, i)) At(maximum, i) = At(p, i);
    }
}

void GEO_Box::Box_SetFromThreePoints(const MAT_Vector3& a, const MAT_Vector3& b, const MAT_Vector3& c)
{
    for (int i = 0; i < 3; ++i)
    {
        At(minimum, i) = std::fmin(std::fmin(At(a, i), At(b, i)), At(c, i));
        At(maximum, i) = std::fmax(std::fmax(At(a, i), At(b, i)), At(c, i));
    }
}

void GEO_Box::Box_SetFromPoints(const MAT_Vector3* points, int32_t count)
{
    if (count <= 0) return;
    minimum = maximum = points[0];
    for (int32_t i = 1; i < count; ++i) Box_ExtendByPoint(points[i]);
}

void GEO_Box::Box_SetFromCone(const MAT_Vector3& apex, const MAT_Vector3& direction, float length,
                              const MAT_Angle& halfAngle)
{
    MAT_Vector3 n = direction;
    const float len = std::sqrt(direction.Vector3_GetLengthSquared());
    if (len > MAT_kZero) n = {direction.x / len, direction.y / len, direction.z / len};
    const float s = halfAngle.sine, c = halfAngle.cosine;
    MAT_Vector3 e, tip, p1, p2;
    for (int i = 0; i < 3; ++i)
    {
        At(e, i) = length * std::sqrt(1.0f - At(n, i) * At(n, i));
        At(tip, i) = length * At(n, i);
        At(p1, i) = c * At(tip, i) + s * At(e, i);
        At(p2, i) = c * At(tip, i) - s * At(e, i);
    }
    Box_SetFromThreePoints({0.0f, 0.0f, 0.0f}, p1, p2);
    for (int i = 0; i < 3; ++i)
    {
        float values[4];
        int count;
        if (c >= 0.0f)
        {
            values[0] = At(tip, i) + s * At(e, i);
            values[1] = At(tip, i) - s * At(e, i);
            count = 2;
        }
        else
        {
            values[0] = At(e, i);
            values[1] = -At(e, i);
            values[2] = At(tip, i) + At(e, i);
            values[3] = At(tip, i) - At(e, i);
            count = 4;
        }
        for (int k = 0; k < count; ++k)
        {
            if (values[k] < At(minimum, i)) At(minimum, i) = values[k];
            if (values[k] > At(maximum, i)) At(maximum, i) = values[k];
        }
    }
    minimum = minimum + apex;
    maximum = maximum + apex;
}

void GEO_Box::Box_GetCorners(MAT_Vector3 out[8]) const
{
    const MAT_Vector3 &a = minimum, &b = maximum;
    out[0] = {a.x, a.y, a.z};
    out[1] = {a.x, b.y, a.z};
    out[2] = {b.x, b.y, a.z};
    out[3] = {b.x, a.y, a.z};
    out[4] = {a.x, a.y, b.z};
    out[5] = {a.x, b.y, b.z};
    out[6] = {b.x, b.y, b.z};
    out[7] = {b.x, a.y, b.z};
}

void GEO_Box::Box_GetTransformedCorners(MAT_Vector3 out[8], const MAT_CoordinateSystem& s) const
{
    const MAT_Vector3 c0 = s.CoordinateSystem_Transform(minimum);
    const MAT_Vector3 ex = s.axes.row[0] * (maximum.x - minimum.x);
    const MAT_Vector3 ey = s.axes.row[1] * (maximum.y - minimum.y);
    const MAT_Vector3 ez = s.axes.row[2] * (maximum.z - minimum.z);
    out[0] = c0;
    out[1] = c0 + ey;
    out[2] = c0 + ex + ey;
    out[3] = c0 + ex;
    out[4] = c0 + ez;
    out[5] = c0 + ey + ez;
    out[6] = c0 + ex + ey + ez;
    out[7] = c0 + ex + ez;
}

void GEO_Box::Box_GetProjectedCorners(MAT_Vector4 out[8], const MAT_Matrix4& m) const
{
    MAT_Vector3 corners[8];
    Box_GetCorners(corners);
    for (int i = 0; i < 8; ++i)
        out[i] = m.Matrix4_Transform({corners[i].x, corners[i].y, corners[i].z, 1.0f});
}

bool GEO_Ray::Ray_IntersectBox(const GEO_Box& box, float* tNear, float* tFar) const
{
    float nearT = -FLT_MAX, farT = FLT_MAX;
    for (int i = 0; i < 3; ++i)
    {
        const float o = At(origin, i), d = At(direction, i);
        const float lo = At(box.minimum, i), hi = At(box.maximum, i);
        float entry, exit;
        if (d > MAT_kEpsilon)
        {
            entry = (lo - o) / d;
            exit = (hi - o) / d;
        }
        else if (d < -MAT_kEpsilon)
        {
            entry = (hi - o) / d;
            exit = (lo - o) / d;
        }
        else
        {
            // Running parallel to this slab: a miss unless the origin lies inside it.
            if (o < lo || o > hi) return false;
            entry = -FLT_MAX;
            exit = FLT_MAX;
        }
        if (entry > nearT) nearT = entry;
        if (exit < farT) farT = exit;
        if (i > 0 && nearT > farT) return false;
    }
    *tNear = nearT;
    *tFar = farT;
    return true;
}

bool GEO_Ray::Ray_IntersectTriangle(const GEO_Triangle& triangle, GEO_RayHit* hit) const
{
    const float q = MAT_Dot(direction, triangle.normal);
    if (std::fabs(q) < MAT_kEpsilon) return false;
    const float t = -(MAT_Dot(origin, triangle.normal) + triangle.d) / q;
    const MAT_Vector3 p = origin + direction * t;
    if (!triangle.Triangle_ContainsPoint(p)) return false;
    hit->t = t;
    return true;
}

bool GEO_Triangle::Triangle_ContainsPoint(const MAT_Vector3& p) const
{
    const MAT_Vector3 &t0 = corner[0], &t1 = corner[1], &t2 = corner[2];
    if (MAT_Dot(MAT_Cross(p - t0, t1 - t0), normal) < 0.0f) return false;
    if (MAT_Dot(MAT_Cross(t2 - t0, p - t0), normal) < 0.0f) return false;
    if (MAT_Dot(MAT_Cross(p - t1, t2 - t1), normal) < 0.0f) return false;
    return true;
}

void GEO_AxisPyramids::AxisPyramids_SetAngle(int32_t k, float degrees)
{
    if (k < 0 || k > 5) return;
    mask &= ~(1 << k);
    if (!(degrees > 0.0f)) return;
    const float h = degrees * MAT_kDegreesToRadians * 0.5f;
    const float s = std::sin(h), c = std::cos(h);
    // Per pyramid: the axis component is +-s, the two side components +-c.
    const int axis = k / 2;
    const float a = (k % 2 == 0) ? s : -s;
    const int side1 = axis == 0 ? 1 : 0;
    const int side2 = axis == 2 ? 1 : 2;
    const float signs[4][2] = {{-c, 0.0f}, {c, 0.0f}, {0.0f, -c}, {0.0f, c}};
    for (int j = 0; j < 4; ++j)
    {
        float n[3] = {0.0f, 0.0f, 0.0f};
        n[axis] = a;
        n[side1] = signs[j][0];
        n[side2] = signs[j][1];
        planes[k][j] = {n[0], n[1], n[2], 0.0f};
    }
    mask |= 1 << k;
}
