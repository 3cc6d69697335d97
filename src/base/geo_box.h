// Bounds, picking and culling: axis-aligned box, ray, triangle and the six axis pyramids.
#pragma once

#include "base/mat_coordinate_system.h"

struct GEO_Box
{
    MAT_Vector3 minimum;
    MAT_Vector3 maximum;

    // Minimum 1.0633823e37 and maximum -1.0633823e37 in each axis: the first point added makes the box.
    void Box_SetEmpty();
    void Box_ExtendByPoint(const MAT_Vector3& p);
    void Box_SetFromThreePoints(const MAT_Vector3& a, const MAT_Vector3& b, const MAT_Vector3& c);
    void Box_SetFromPoints(const MAT_Vector3* points, int32_t count);
    // Bounds of a spot cone.
    void Box_SetFromCone(const MAT_Vector3& apex, const MAT_Vector3& direction, float length,
                         const MAT_Angle& halfAngle);
    // Corners 0 to 7: (min,min,min) (min,max,min) (max,max,min) (max,min,min), then the same with z max.
    void Box_GetCorners(MAT_Vector3 out[8]) const;
    void Box_GetTransformedCorners(MAT_Vector3 out[8], const MAT_CoordinateSystem& s) const;
    void Box_GetProjectedCorners(MAT_Vector4 out[8], const MAT_Matrix4& m) const;

    static const GEO_Box& GetStaticZero();
};

// The plane n.p + D = 0 and its corners; filled by the collision code.
struct GEO_Triangle
{
    MAT_Vector3 corner[3];
    MAT_Vector3 normal;
    float d;

    // Inside (edges included) when the corners run clockwise seen from the normal's side.
    bool Triangle_ContainsPoint(const MAT_Vector3& p) const;
};

struct GEO_RayHit
{
    float t;
};

struct GEO_Ray
{
    MAT_Vector3 origin;
    MAT_Vector3 direction; // need not be unit length; t is in units of it

    // Slab test; t values may be negative (box behind the origin).
    bool Ray_IntersectBox(const GEO_Box& box, float* tNear, float* tFar) const;
    bool Ray_IntersectTriangle(const GEO_Triangle& triangle, GEO_RayHit* hit) const;
};

// Up to six pyramids about the axis directions: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z.
struct GEO_AxisPyramids
{
    struct Plane
    {
        float nx, ny, nz, d;
    };

    int32_t mask = 0;
    Plane planes[6][4] = {};

    // Opening angle in degrees; 0 or less leaves pyramid k unset.
    void AxisPyramids_SetAngle(int32_t k, float degrees);
};
