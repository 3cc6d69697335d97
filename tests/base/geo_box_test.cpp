/*
 * Checks axis-aligned boxes, rays against boxes and triangles, and the six pyramids around the
 * coordinate axes. The box tests compare results with extents worked out by hand, or with corners
 * sent one by one through the coordinate system. The ray tests also pin what happens to the output
 * values on a miss: they keep what the caller put there. The pyramid test uses the stored planes
 * directly as an inside test.
 */
#include "base/geo_box.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
MAT_Angle Degrees(float d)
{
    MAT_Angle a;
    a.Angle_Set(MAT_DegToRad(d));
    return a;
}

void ExpectBoxNear(const GEO_Box& b, MAT_Vector3 lo, MAT_Vector3 hi, float tol)
{
    EXPECT_NEAR(b.minimum.x, lo.x, tol);
    EXPECT_NEAR(b.minimum.y, lo.y, tol);
    EXPECT_NEAR(b.minimum.z, lo.z, tol);
    EXPECT_NEAR(b.maximum.x, hi.x, tol);
    EXPECT_NEAR(b.maximum.y, hi.y, tol);
    EXPECT_NEAR(b.maximum.z, hi.z, tol);
}

const GEO_Box kUnit{{0, 0, 0}, {1, 1, 1}};
} // namespace

TEST(GeoBox, ExtendAndPoints)
{
    // On x the minimum 5 lies above the maximum -5, so the point at 2 has to replace both. Code
    // that tested the maximum only when the minimum had not moved would leave it at -5.
    GEO_Box inverted{{5, 0, 0}, {-5, 1, 1}};
    inverted.Box_ExtendByPoint({2, 0.5f, 0.5f});
    EXPECT_EQ(inverted.minimum.x, 2.0f);
    EXPECT_EQ(inverted.maximum.x, 2.0f);

    GEO_Box b;
    const MAT_Vector3 points[] = {{1, -2, 3}, {-1, 4, 0}, {0, 0, 7}, {2, 1, -1}};
    // The extremes come from different points: minimum x from the second, y from the first and z
    // from the fourth.
    b.Box_SetFromPoints(points, 4);
    ExpectBoxNear(b, {-1, -2, -1}, {2, 4, 7}, 0.0f);
    // Without the fourth point the minimum z rises from -1 to 0 and the maximum x falls from 2 to
    // 1.
    b.Box_SetFromThreePoints(points[0], points[1], points[2]);
    ExpectBoxNear(b, {-1, -2, 0}, {1, 4, 7}, 0.0f);
    ExpectBoxNear(GEO_Box::GetStaticZero(), {0, 0, 0}, {0, 0, 0}, 0.0f);
}

TEST(GeoBox, Cone)
{
    GEO_Box b;
    // Half angle 0: the segment from the apex along the direction.
    b.Box_SetFromCone({1, 1, 1}, {0, 3, 4}, 5, MAT_Angle());
    // The direction has length 5, and the tip lies at the apex plus (0, 3, 4). The length argument
    // therefore counts along the normalized direction; used as it stands, the direction would put
    // the tip at y = 16.
    ExpectBoxNear(b, {1, 1, 1}, {1, 4, 5}, 1e-6f);
    // A half-space cone.
    b.Box_SetFromCone({0, 0, 0}, {0, 0, 1}, 2, Degrees(90));
    ExpectBoxNear(b, {-2, -2, 0}, {2, 2, 2}, 1e-6f);
    // 45 degrees about +x: reaches the tip, and the disc of radius L sin 45 around the axis.
    b.Box_SetFromCone({0, 0, 0}, {1, 0, 0}, 1, Degrees(45));
    ExpectBoxNear(b, {0, -0.70710678f, -0.70710678f}, {1, 0.70710678f, 0.70710678f}, 1e-6f);
    // Wider than a half-space: reaches behind the apex.
    b.Box_SetFromCone({0, 0, 0}, {0, 0, 1}, 1, Degrees(135));
    // The lowest z is cos 135 = -0.7071. Sideways the box needs the full radius 1, not sin 135 =
    // 0.7071, because directions at 90 degrees from the axis lie inside this cone.
    ExpectBoxNear(b, {-1, -1, -0.70710678f}, {1, 1, 1}, 1e-6f);
}

TEST(GeoBox, Corners)
{
    const GEO_Box b{{1, 2, 3}, {4, 5, 6}};
    MAT_Vector3 c[8];
    b.Box_GetCorners(c);
    // Corners 0 to 3 go round the face at minimum z, and corner i + 4 lies straight above corner
    // i.
    const MAT_Vector3 expected[8] = {{1, 2, 3}, {1, 5, 3}, {4, 5, 3}, {4, 2, 3},
                                     {1, 2, 6}, {1, 5, 6}, {4, 5, 6}, {4, 2, 6}};
    MAT_CoordinateSystem s;
    s.origin = {10, 0, -1};
    MAT_Angle a;
    a.Angle_Set(0.5f);
    s.axes = MAT_Matrix3::Matrix3_SetEulerAngles(a, a, a);
    // Unequal row lengths make the test fail for code that assumes unit axes.
    s.axes.Matrix3_ScaleRows({2, 1, 3});
    MAT_Vector3 t[8];
    b.Box_GetTransformedCorners(t, s);
    const MAT_Matrix4 m = MAT_Matrix4::Matrix4_FromCoordinateSystem(s);
    MAT_Vector4 p[8];
    b.Box_GetProjectedCorners(p, m);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(c[i] == expected[i]);
        const MAT_Vector3 direct = s.CoordinateSystem_Transform(expected[i]);
        EXPECT_NEAR(t[i].x, direct.x, 1e-5f);
        EXPECT_NEAR(t[i].y, direct.y, 1e-5f);
        EXPECT_NEAR(t[i].z, direct.z, 1e-5f);
        EXPECT_NEAR(p[i].x, direct.x, 1e-5f);
        EXPECT_NEAR(p[i].z, direct.z, 1e-5f);
        // The matrix comes from a coordinate system and leaves w at 1, so the projected corners
        // compare with the direct ones without a divide.
        EXPECT_EQ(p[i].w, 1.0f);
    }
}

TEST(GeoRay, BoxCases)
{
    // tNear and tFar are multiples of the direction vector, not distances, and are compared only
    // when a hit is expected.
    struct Case
    {
        const char* name;
        MAT_Vector3 origin, direction;
        bool hit;
        float tNear, tFar;
    };
    // "backwards" reaches x = 0 at -2.5 and x = 1 at -3, so the near value is the smaller one even
    // behind the origin. "skew miss" is inside the x slab for t from 1 to 2 but inside the y slab
    // only from 3 to 5, and the two ranges do not meet. A zero direction inside the box is limited
    // by no slab, which leaves the full float range.
    const Case cases[] = {
        {"along x", {-5, 0.5f, 0.5f}, {1, 0, 0}, true, 5, 6},
        {"parallel outside the y slab", {-5, 3, 0.5f}, {1, 0, 0}, false, 0, 0},
        {"parallel outside the z slab", {-5, 0.5f, -0.1f}, {1, 0, 0}, false, 0, 0},
        {"parallel on the slab face", {-5, 1, 0.5f}, {1, 0, 0}, true, 5, 6},
        {"backwards", {-5, 0.5f, 0.5f}, {-2, 0, 0}, true, -3, -2.5f},
        {"from inside", {0.5f, 0.5f, 0.5f}, {0, 0, 1}, true, -0.5f, 0.5f},
        {"diagonal", {-1, -1, -1}, {1, 1, 1}, true, 1, 2},
        {"diagonal miss", {-1, 0.5f, 3}, {1, 1, 0}, false, 0, 0},
        {"skew miss", {-1, 2.5f, 0.5f}, {1, -0.5f, 0}, false, 0, 0},
        {"zero direction inside", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, true, -FLT_MAX, FLT_MAX},
        {"zero direction outside", {2, 0.5f, 0.5f}, {0, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GEO_Ray ray{c.origin, c.direction};
        // Marker values that a miss must leave untouched.
        float tNear = 123, tFar = 456;
        EXPECT_EQ(ray.Ray_IntersectBox(kUnit, &tNear, &tFar), c.hit);
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(tNear, c.tNear);
            EXPECT_FLOAT_EQ(tFar, c.tFar);
        }
        else
        {
            EXPECT_EQ(tNear, 123.0f);
            EXPECT_EQ(tFar, 456.0f);
        }
    }
}

TEST(GeoRay, Triangles)
{
    // Corners run clockwise seen from +z when n = (T2 - T0) x (T1 - T0) points up.
    GEO_Triangle tri;
    tri.corner[0] = {0, 0, 1};
    tri.corner[1] = {0, 1, 1};
    tri.corner[2] = {1, 0, 1};
    tri.normal = MAT_Cross(tri.corner[2] - tri.corner[0], tri.corner[1] - tri.corner[0]);
    ASSERT_GT(tri.normal.z, 0.0f);
    // The plane equation is normal * p + d = 0, so d = -1 with the normal (0, 0, 1) gives z = 1.
    tri.d = -1; // plane z = 1

    // Corners and edges count as inside; (0.5, 0.5) lies exactly on the slanted edge x + y = 1.
    const MAT_Vector3 inside[] = {{0.2f, 0.2f, 1}, {0, 0, 1},       {0, 1, 1},
                                  {1, 0, 1},       {0.5f, 0.5f, 1}, {0.5f, 0, 1}};
    for (const MAT_Vector3& p : inside) EXPECT_TRUE(tri.Triangle_ContainsPoint(p)) << p.x << "," << p.y;
    const MAT_Vector3 outside[] = {{0.6f, 0.6f, 1}, {-0.1f, 0.5f, 1}, {0.5f, -0.1f, 1}};
    for (const MAT_Vector3& p : outside) EXPECT_FALSE(tri.Triangle_ContainsPoint(p)) << p.x << "," << p.y;

    GEO_RayHit hit{0};
    EXPECT_TRUE((GEO_Ray{{0.25f, 0.25f, 5}, {0, 0, -2}}).Ray_IntersectTriangle(tri, &hit));
    EXPECT_FLOAT_EQ(hit.t, 2.0f);
    EXPECT_TRUE((GEO_Ray{{0.25f, 0.25f, 5}, {0, 0, 1}}).Ray_IntersectTriangle(tri, &hit));
    // (1 - 5) / 1 = -4 is still reported as a hit, so a caller that wants only forward hits must
    // test the sign of t.
    EXPECT_FLOAT_EQ(hit.t, -4.0f); // behind the origin
    hit.t = 99;
    // Dividing by this tiny z component would give t = -4e8. The next ray does meet the plane, but
    // at (2, 2), outside the triangle. Both must leave t at 99.
    EXPECT_FALSE((GEO_Ray{{0.25f, 0.25f, 5}, {1, 0, 1e-8f}}).Ray_IntersectTriangle(tri, &hit));
    EXPECT_FALSE((GEO_Ray{{2, 2, 5}, {0, 0, -1}}).Ray_IntersectTriangle(tri, &hit));
    EXPECT_EQ(hit.t, 99.0f);
}

TEST(GeoAxisPyramids, Angles)
{
    GEO_AxisPyramids pyramids;
    for (int k = 0; k < 6; ++k) pyramids.AxisPyramids_SetAngle(k, 60);
    EXPECT_EQ(pyramids.mask, 0x3F);
    pyramids.AxisPyramids_SetAngle(2, 0);
    // An angle of 0 switches pyramid 2 off by clearing its bit: 0x3F without 0x04 is 0x3B. A later
    // nonzero angle sets the bit again.
    EXPECT_EQ(pyramids.mask, 0x3B);
    pyramids.AxisPyramids_SetAngle(2, 90);
    EXPECT_EQ(pyramids.mask, 0x3F);
    const float s = pyramids.planes[2][0].ny, c = pyramids.planes[2][1].nx;
    // The angle is the full opening, so 90 degrees gives planes tilted by 45. The comparison is
    // exact, and multiplying in another order could round differently.
    EXPECT_EQ(s, std::sin(90 * 0.017453292f * 0.5f));
    EXPECT_NEAR(s, 0.70710677f, 1e-7f);
    EXPECT_NEAR(c, 0.70710677f, 1e-7f);

    // A point inside pyramid k lies on the inner side of its four planes; one outside the opening does not.
    const MAT_Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(k);
        pyramids.AxisPyramids_SetAngle(k, 60);
        const auto inside = [&](const MAT_Vector3& p)
        {
            for (const GEO_AxisPyramids::Plane& pl : pyramids.planes[k])
                if (pl.nx * p.x + pl.ny * p.y + pl.nz * p.z + pl.d < 0) return false;
            return true;
        };
        // Two places on in the table is a perpendicular axis, for example +y for +x and -x for -z.
        // With half the opening at 30 degrees the limit is tan 30 = 0.577, between the offsets 0.5
        // and 0.7.
        const MAT_Vector3 side = axes[(k + 2) % 6];
        EXPECT_TRUE(inside(axes[k]));
        EXPECT_TRUE(inside(axes[k] + side * 0.5f));  // 26.6 degrees off the axis
        EXPECT_FALSE(inside(axes[k] + side * 0.7f)); // 35 degrees off the axis
        EXPECT_FALSE(inside(-axes[k]));
    }
}

TEST(GeoBox, EmptyBoxTakesTheFirstPoint)
{
    GEO_Box box{{1, 2, 3}, {4, 5, 6}};
    box.Box_SetEmpty();
    // The minimum starts huge and the maximum at its negative, so the first point replaces both on
    // each axis. This works for coordinates smaller in size than this bound.
    EXPECT_EQ(box.minimum.x, 1.0633823e37f);
    EXPECT_EQ(box.maximum.z, -1.0633823e37f);
    box.Box_ExtendByPoint({-7, 8, 0.5f});
    EXPECT_EQ(box.minimum, (MAT_Vector3{-7, 8, 0.5f}));
    EXPECT_EQ(box.maximum, (MAT_Vector3{-7, 8, 0.5f}));
}
