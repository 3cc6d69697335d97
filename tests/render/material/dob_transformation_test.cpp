#include "render/material/dob_transformation.h"

#include "base/mat_matrix3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace
{
// (x, y, z, 1) through the matrix, divided by w.
MAT_Vector3 Project(const MAT_Matrix4& m, const MAT_Vector3& p)
{
    const MAT_Vector4 v = m.Matrix4_Transform({p.x, p.y, p.z, 1.0f});
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

bool SameBits(const void* a, const void* b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

void ExpectNear(const MAT_Vector3& got, const MAT_Vector3& want, float tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

MAT_CoordinateSystem Placed(const MAT_Vector3& origin, float heading, float pitch, float roll, float scale)
{
    MAT_Angle h, p, r;
    h.Angle_Set(heading);
    p.Angle_Set(pitch);
    r.Angle_Set(roll);
    MAT_CoordinateSystem s{origin, MAT_Matrix3::Matrix3_SetEulerAngles(h, p, r)};
    for (MAT_Vector3& a : s.axes.row) a = a * scale;
    return s;
}

MAT_Matrix4 Perspective(float degrees, float nearValue, float farValue)
{
    DOB_Frustum f;
    f.Frustum_SetPerspective({0.0f, 0.0f}, MAT_DegToRad(degrees), MAT_DegToRad(degrees), 1.0f, 1.0f, nearValue,
                             farValue, 1.0f);
    return f.m_Projection;
}
} // namespace

TEST(Transformation, ResetGivesIdentityClipAndHalfScalePixels)
{
    DOB_Transformation t;
    EXPECT_EQ(t.Transformation_GetValidFlags(), 0u);
    t.Transformation_Reset();
    const MAT_Matrix4& mc = t.Transformation_GetModelToClipMatrix();
    EXPECT_TRUE(SameBits(&mc, &MAT_Matrix4::GetStaticIdentity(), sizeof mc));
    const MAT_Matrix4& wp = t.Transformation_GetWorldToPixelMatrix();
    const MAT_Matrix4 want{{{0, 0, 0, 1}, {0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}}};
    EXPECT_TRUE(SameBits(&wp, &want, sizeof want));
    EXPECT_EQ(t.Transformation_GetNear(), 0.0f);
    EXPECT_EQ(t.Transformation_GetFar(), 1.0f);
}

TEST(Transformation, PixelPerspectiveMapsPixelsToThemselves)
{
    DOB_Transformation t;
    t.Transformation_Reset();
    t.Transformation_SetPixelPerspective(800, 600, 0.1f, 10000.0f, 0.1f, {0.5f, 0.5f});
    const MAT_Matrix4& wp = t.Transformation_GetWorldToPixelMatrix();
    ExpectNear(Project(wp, {10, 20, 0}), {10, 20, 0}, 1e-3f);
    ExpectNear(Project(wp, {799, 3, 0}), {799, 3, 0}, 1e-3f);
    // Farther points shrink towards the centre (400.5, 300.5) and go deeper.
    const MAT_Vector3 far = Project(wp, {10, 20, 100});
    EXPECT_GT(far.x, 10.0f);
    EXPECT_LT(far.x, 400.5f);
    EXPECT_GT(far.z, 0.0f);
    EXPECT_LT(far.z, 1.0f);
}

TEST(Frustum, DefaultsAndCameraPerspective)
{
    DOB_Frustum f;
    EXPECT_EQ(f.m_Near, 1.0f);
    EXPECT_EQ(f.m_Far, 1024.0f);
    ExpectNear(Project(f.m_Projection, {1, 1, 0}), {1, 0, 0}, 1e-6f);             // 90 degrees across
    ExpectNear(Project(f.m_Projection, {0, 1, 1 / 1.33333f}), {0, 1, 0}, 1e-6f); // top edge, near plane
    EXPECT_NEAR(Project(f.m_Projection, {0, 1024, 0}).z, 1.0f, 1e-5f);

    // The camera's call: 120 degrees both ways, near 0.1, far 96.
    f.Frustum_SetPerspective({0, 0}, MAT_DegToRad(120), MAT_DegToRad(120), 1, 1, 0.1f, 96, 1);
    EXPECT_EQ(f.m_Near, 0.1f);
    EXPECT_EQ(f.m_Far, 96.0f);
    const float edge = std::tan(MAT_DegToRad(60));
    ExpectNear(Project(f.m_Projection, {edge * 5, 5, 0}), {1, 0, Project(f.m_Projection, {0, 5, 0}).z}, 1e-5f);
    EXPECT_NEAR(Project(f.m_Projection, {0, 5, -edge * 5}).y, -1.0f, 1e-5f);
    EXPECT_NEAR(Project(f.m_Projection, {0, 0.1f, 0}).z, 0.0f, 1e-5f);
    EXPECT_NEAR(Project(f.m_Projection, {0, 96, 0}).z, 1.0f, 1e-5f);
}

TEST(Frustum, OffCentreWindowKeepsItsCentreLineAtClipZero)
{
    DOB_Frustum f;
    // Offset 1 across and 1 up: the window spans [0, 2 halfW] and [0, 2 halfH] at the near plane.
    f.Frustum_SetPerspective({1, 1}, MAT_DegToRad(90), MAT_DegToRad(90), 1, 1, 0.5f, 100, 1);
    for (float y : {0.5f, 3.0f, 50.0f})
    {
        SCOPED_TRACE(y);
        // halfW = halfH = 0.5 at the near plane, so the centre line runs through (y, y, y) scaled.
        const float centre = 0.5f * y / 0.5f;
        const MAT_Vector3 c = Project(f.m_Projection, {centre, y, centre});
        EXPECT_NEAR(c.x, 0.0f, 1e-5f);
        EXPECT_NEAR(c.y, 0.0f, 1e-5f);
        EXPECT_NEAR(Project(f.m_Projection, {0, y, 0}).x, -1.0f, 1e-5f);     // left edge
        EXPECT_NEAR(Project(f.m_Projection, {2 * centre, y, 0}).x, 1.0f, 1e-5f); // right edge
    }
}

TEST(Transformation, LightBoxAlongWorldY)
{
    DOB_Transformation t;
    t.Transformation_Reset();
    const GEO_Box box{{-1, -2, -3}, {4, 5, 6}};
    t.Transformation_SetLightFromBox({0, 1, 0}, MAT_Angle(), box);
    const MAT_CoordinateSystem& l = t.Transformation_GetLightCoordinateSystem();
    ExpectNear(l.axes.row[2], {0, 7, 0}, 1e-6f); // +y, the full depth
    ExpectNear(l.axes.row[0], {-2.5f, 0, 0}, 1e-6f);
    ExpectNear(l.axes.row[1], {0, 0, -4.5f}, 1e-6f);
    ExpectNear(l.origin, {1.5f, -2, 1.5f}, 1e-6f);
}

TEST(Transformation, SameModelKeepsTheCachedProductAndSameCameraRecomputes)
{
    DOB_Transformation t;
    t.Transformation_Reset();
    const MAT_CoordinateSystem m = Placed({1, 2, 3}, 0.3f, 0.2f, 0.1f, 1.0f);
    t.Transformation_SetModelCoordinateSystem(m);
    const MAT_Matrix4* first = &t.Transformation_GetModelToClipMatrix();
    t.Transformation_SetModelCoordinateSystem(m);
    EXPECT_TRUE(t.Transformation_GetValidFlags() & DOB_Transformation::VALID_MODEL_TO_CLIP);
    EXPECT_EQ(first, &t.Transformation_GetModelToClipMatrix());
    t.Transformation_SetCameraCoordinateSystem(t.Transformation_GetCameraCoordinateSystem());
    EXPECT_FALSE(t.Transformation_GetValidFlags() & DOB_Transformation::VALID_MODEL_TO_CLIP);
}

// Changing one input clears exactly its products; every product then equals one computed from scratch.
TEST(Transformation, EachInputInvalidatesItsProducts)
{
    using T = DOB_Transformation;
    const MAT_CoordinateSystem model = Placed({1, -2, 3}, 0.4f, -0.3f, 0.2f, 2.0f);
    const MAT_CoordinateSystem camera = Placed({-5, -10, 2}, 0.1f, 0.05f, 0.0f, 1.0f);
    const MAT_Matrix4 projection = Perspective(90, 0.1f, 100);
    const GEO_Box box{{-3, -3, -1}, {3, 3, 4}};
    struct Inputs
    {
        MAT_CoordinateSystem model, camera;
        MAT_Matrix4 projection;
        float viewport[4];
        MAT_Vector3 lightDirection;
    };
    const Inputs base{model, camera, projection, {400, 300, 800, -600}, {0.2f, 0.9f, -0.4f}};
    const auto apply = [&](T& t, const Inputs& in)
    {
        t.Transformation_Reset();
        t.Transformation_SetModelCoordinateSystem(in.model);
        t.Transformation_SetCameraCoordinateSystem(in.camera);
        t.Transformation_SetProjection(in.projection, 0.1f, 100);
        t.Transformation_SetViewport(in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
        t.Transformation_SetLightFromBox(in.lightDirection, MAT_Angle(), box);
    };
    const auto touchAll = [](T& t)
    {
        t.Transformation_GetModelToClipMatrix();
        t.Transformation_GetModelToPixelMatrix();
        t.Transformation_GetWorldToModelCoordinateSystem();
        t.Transformation_GetClipToModelMatrix();
        t.Transformation_GetClipToWorldMatrix();
        t.Transformation_GetPixelToWorldMatrix();
        t.Transformation_GetInverseProjectionMatrix();
        t.Transformation_GetModelToLightCoordinateSystem();
    };
    const auto expectSame = [](T& a, T& b)
    {
#define SAME(getter)                                                                                         \
    {                                                                                                        \
        const auto& x = a.getter();                                                                          \
        const auto& y = b.getter();                                                                          \
        EXPECT_TRUE(SameBits(&x, &y, sizeof x)) << #getter;                                                  \
    }
        SAME(Transformation_GetModelToClipMatrix)
        SAME(Transformation_GetModelToPixelMatrix)
        SAME(Transformation_GetWorldToModelCoordinateSystem)
        SAME(Transformation_GetClipToModelMatrix)
        SAME(Transformation_GetWorldToClipMatrix)
        SAME(Transformation_GetWorldToPixelMatrix)
        SAME(Transformation_GetClipToWorldMatrix)
        SAME(Transformation_GetPixelToWorldMatrix)
        SAME(Transformation_GetInverseProjectionMatrix)
        SAME(Transformation_GetModelToLightCoordinateSystem)
#undef SAME
    };
    struct Case
    {
        const char* input;
        uint32_t invalidated;
        std::function<void(T&, Inputs&)> change;
    };
    const Case cases[] = {
        {"model", T::MODEL_PRODUCTS,
         [](T& t, Inputs& in)
         {
             in.model.origin.x += 1;
             t.Transformation_SetModelCoordinateSystem(in.model);
         }},
        {"camera", T::CAMERA_PRODUCTS,
         [](T& t, Inputs& in)
         {
             in.camera.origin.z += 1;
             t.Transformation_SetCameraCoordinateSystem(in.camera);
         }},
        {"projection", T::PROJECTION_PRODUCTS,
         [](T& t, Inputs& in)
         {
             in.projection = Perspective(60, 0.1f, 100);
             t.Transformation_SetProjection(in.projection, 0.1f, 100);
         }},
        {"viewport", T::VIEWPORT_PRODUCTS,
         [](T& t, Inputs& in)
         {
             in.viewport[2] = 1024;
             t.Transformation_SetViewport(in.viewport[0], in.viewport[1], in.viewport[2], in.viewport[3]);
         }},
        {"light", T::LIGHT_PRODUCTS,
         [&](T& t, Inputs& in)
         {
             in.lightDirection = {0, 0, -1};
             t.Transformation_SetLightFromBox(in.lightDirection, MAT_Angle(), box);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        Inputs in = base;
        T t;
        apply(t, in);
        touchAll(t);
        const uint32_t all = t.Transformation_GetValidFlags();
        EXPECT_EQ(all, 0x7FFu);
        c.change(t, in);
        EXPECT_EQ(t.Transformation_GetValidFlags(), all & ~c.invalidated);
        T fresh;
        apply(fresh, in);
        expectSame(t, fresh);
    }
}

// Random placements and projections: pixel-to-world undoes world-to-pixel, and the light box holds
// the box's corners at -1 to 1 across and 0 to 1 along.
TEST(Transformation, RandomRoundTripsAndLightBoxes)
{
    std::mt19937 rng(30);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), coord(-50.0f, 50.0f), size(0.5f, 20.0f);
    for (int i = 0; i < 200; ++i)
    {
        SCOPED_TRACE(i);
        DOB_Transformation t;
        t.Transformation_Reset();
        t.Transformation_SetCameraCoordinateSystem(
            Placed({coord(rng), coord(rng), coord(rng)}, angle(rng), angle(rng) / 2, angle(rng), 1.0f));
        DOB_Frustum f;
        f.Frustum_SetPerspective({angle(rng) / 6, angle(rng) / 6}, MAT_DegToRad(40 + 40 * std::fabs(angle(rng))),
                                 MAT_DegToRad(40 + 30 * std::fabs(angle(rng))), 1, 1, 0.1f, 1000, 1);
        t.Transformation_SetProjection(f.m_Projection, f.m_Near, f.m_Far);
        t.Transformation_SetViewport(400, 300, 800, -600);
        // A point in front of the camera.
        const MAT_CoordinateSystem& cam = t.Transformation_GetCameraCoordinateSystem();
        const MAT_Vector3 p = cam.CoordinateSystem_Transform({coord(rng) / 10, 5 + size(rng), coord(rng) / 10});
        const MAT_Vector3 pixel = Project(t.Transformation_GetWorldToPixelMatrix(), p);
        const MAT_Vector3 back = Project(t.Transformation_GetPixelToWorldMatrix(), pixel);
        ExpectNear(back, p, 2e-2f);

        const MAT_Vector3 lo{coord(rng), coord(rng), coord(rng)};
        const GEO_Box box{lo, lo + MAT_Vector3{size(rng), size(rng), size(rng)}};
        const MAT_CoordinateSystem model = Placed({coord(rng), coord(rng), coord(rng)}, angle(rng), angle(rng) / 2,
                                                  angle(rng), 1.0f);
        MAT_Vector3 corners[8];
        box.Box_GetTransformedCorners(corners, model);
        GEO_Box world;
        world.Box_SetFromPoints(corners, 8);
        MAT_Angle roll;
        roll.Angle_Set(angle(rng));
        t.Transformation_SetModelCoordinateSystem(model);
        t.Transformation_SetLightFromBox(MAT_Vector3{coord(rng), coord(rng), coord(rng) - 60}, roll, world);
        const MAT_CoordinateSystem& ml = t.Transformation_GetModelToLightCoordinateSystem();
        MAT_Vector3 boxCorners[8];
        box.Box_GetCorners(boxCorners);
        float minimum[3] = {1e9f, 1e9f, 1e9f}, maximum[3] = {-1e9f, -1e9f, -1e9f};
        for (const MAT_Vector3& c : boxCorners)
        {
            const MAT_Vector3 l = ml.CoordinateSystem_Transform(c);
            const float v[3] = {l.x, l.y, l.z};
            for (int k = 0; k < 3; ++k)
            {
                minimum[k] = std::fmin(minimum[k], v[k]);
                maximum[k] = std::fmax(maximum[k], v[k]);
            }
        }
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_GE(minimum[k], -1.0f - 1e-3f);
            EXPECT_LE(maximum[k], 1.0f + 1e-3f);
        }
        EXPECT_GE(minimum[2], -1e-3f);
        EXPECT_LE(maximum[2], 1.0f + 1e-3f);
    }
}

TEST(Transformation, BillboardAtTheCameraKeepsTheOrigin)
{
    DOB_Transformation t;
    t.Transformation_Reset();
    t.Transformation_SetCameraCoordinateSystem(Placed({3, 4, 5}, 0.5f, 0.0f, 0.3f, 1.0f));
    MAT_CoordinateSystem out;
    const MAT_CoordinateSystem object = Placed({3, 4, 5}, 0, 0, 0, 2.0f);
    t.Transformation_GetBillboardCoordinateSystem(out, 1, 7.0f, {1, 1, 1}, object);
    ExpectNear(out.origin, {3, 4, 5}, 1e-6f);
    // Upright: no roll; each axis as long as the object's.
    EXPECT_NEAR(out.axes.row[0].z, 0.0f, 1e-6f);
    EXPECT_NEAR(std::sqrt(out.axes.row[1].Vector3_GetLengthSquared()), 2.0f, 1e-5f);
    // An object in front moves away from the camera by the offset.
    t.Transformation_GetBillboardCoordinateSystem(out, 0, 1.0f, {1, 1, 1}, Placed({3, 14, 5}, 0, 0, 0, 1));
    ExpectNear(out.origin, {3, 15, 5}, 1e-5f);
}
