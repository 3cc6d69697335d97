/*
 * Checks coordinate systems, which hold an origin and three axis rows, and the 4x4 matrices built
 * from them. Products are tested against applying the two systems one after the other, and
 * inverses by multiplying back to the identity. In a product the right-hand operand acts first,
 * for systems and matrices alike. A tolerance of 0 marks results that must match exactly, and
 * larger ones leave room for rounding.
 */
#include "base/mat_coordinate_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
MAT_Angle Angle(float radians)
{
    MAT_Angle a;
    a.Angle_Set(radians);
    return a;
}

void ExpectSystemNear(const MAT_CoordinateSystem& a, const MAT_CoordinateSystem& b, float tol)
{
    const MAT_Vector3* va[4] = {&a.origin, &a.axes.row[0], &a.axes.row[1], &a.axes.row[2]};
    const MAT_Vector3* vb[4] = {&b.origin, &b.axes.row[0], &b.axes.row[1], &b.axes.row[2]};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(va[i]->x, vb[i]->x, tol);
        EXPECT_NEAR(va[i]->y, vb[i]->y, tol);
        EXPECT_NEAR(va[i]->z, vb[i]->z, tol);
    }
}

void ExpectMatrix4Near(const MAT_Matrix4& a, const MAT_Matrix4& b, float tol)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a.row[i].x, b.row[i].x, tol);
        EXPECT_NEAR(a.row[i].y, b.row[i].y, tol);
        EXPECT_NEAR(a.row[i].z, b.row[i].z, tol);
        EXPECT_NEAR(a.row[i].w, b.row[i].w, tol);
    }
}

// A rigid system without scale; tests that need stretched axes scale the rows themselves.
MAT_CoordinateSystem Sample()
{
    MAT_CoordinateSystem s;
    s.origin = {1, -2, 3};
    s.axes = MAT_Matrix3::Matrix3_SetEulerAngles(Angle(0.7f), Angle(-0.3f), Angle(1.1f));
    return s;
}
} // namespace

TEST(MatCoordinateSystem, ProductsAndRelative)
{
    const MAT_CoordinateSystem& id = MAT_CoordinateSystem::GetStaticIdentity();
    const MAT_CoordinateSystem a = Sample();
    MAT_CoordinateSystem b;
    b.origin = {0.5f, 0.25f, -1};
    b.axes = MAT_Matrix3::Matrix3_SetEulerAngles(Angle(-1.2f), Angle(0.4f), MAT_Angle());
    // Unequal row lengths show that the product and the relative system do not depend on the
    // right-hand operand being rigid.
    b.axes.Matrix3_ScaleRows({2, 1, 0.5f});

    ExpectSystemNear(a.CoordinateSystem_Multiply(id), a, 0.0f);
    ExpectSystemNear(id.CoordinateSystem_Multiply(b), b, 0.0f);
    // B applied first, then A.
    const MAT_Vector3 p{0.3f, 0.7f, -0.2f};
    const MAT_Vector3 viaProduct = a.CoordinateSystem_Multiply(b).CoordinateSystem_Transform(p);
    const MAT_Vector3 stepwise = a.CoordinateSystem_Transform(b.CoordinateSystem_Transform(p));
    EXPECT_NEAR(viaProduct.x, stepwise.x, 1e-5f);
    EXPECT_NEAR(viaProduct.y, stepwise.y, 1e-5f);
    EXPECT_NEAR(viaProduct.z, stepwise.z, 1e-5f);
    MAT_CoordinateSystem prepended = a;
    prepended.CoordinateSystem_Prepend(b);
    ExpectSystemNear(prepended, a.CoordinateSystem_Multiply(b), 0.0f);

    ExpectSystemNear(a.CoordinateSystem_GetRelative(a), id, 1e-6f);
    // The relative system is what has to be applied before A to arrive at B, so multiplying A by
    // it gives B back.
    ExpectSystemNear(a.CoordinateSystem_Multiply(a.CoordinateSystem_GetRelative(b)), b, 1e-5f);
}

// The product is each row of B (and its origin) transformed by A on its own, bit for bit: signed
// zeros, infinities, NaN and subnormal numbers included.
TEST(MatCoordinateSystem, TheProductKeepsTheBitsOfTheRowByRowDefinition)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 3.25f, -7.75f, 1e30f, -1e-30f, tiny, -tiny, inf, -inf, nan};
    const int count = int(sizeof values / sizeof values[0]);
    // The bytes are compared because 0.0f == -0.0f would hide a lost sign. NaN has many bit
    // patterns, so one NaN matches another.
    auto bitsEqual = [](float x, float y)
    { return std::isnan(x) ? std::isnan(y) : std::memcmp(&x, &y, sizeof x) == 0; };
    uint32_t seed = 1;
    // The fixed seed makes a failing trial repeatable. The low 8 bits are dropped because in a
    // generator that wraps at a power of two they repeat after short periods.
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int trial = 0; trial < 4000; ++trial)
    {
        MAT_CoordinateSystem a, b;
        // The system is treated as 12 floats in a row, the origin first and then the three axis
        // rows. The array of expected vectors below uses the same order, so a change of layout
        // would break the comparison.
        float* fa = reinterpret_cast<float*>(&a);
        float* fb = reinterpret_cast<float*>(&b);
        // About two draws in three give a multiple of 1/64 between -15.625 and 15.625, which a
        // float holds exactly; the others pick from the table.
        for (int i = 0; i < 12; ++i)
        {
            // Mostly ordinary values, with the special ones mixed in.
            fa[i] = next() % 3 ? float(int(next() % 2001) - 1000) / 64.0f : values[next() % count];
            fb[i] = next() % 3 ? float(int(next() % 2001) - 1000) / 64.0f : values[next() % count];
        }
        const MAT_CoordinateSystem product = a.CoordinateSystem_Multiply(b);
        // Only the origin gets a.origin added, since the rows are directions. Adding a zero to the
        // rows as well could turn -0 into +0 and change the bits.
        const MAT_Vector3 expected[4] = {a.axes.Matrix3_Transform(b.origin) + a.origin,
                                         a.axes.Matrix3_Transform(b.axes.row[0]),
                                         a.axes.Matrix3_Transform(b.axes.row[1]),
                                         a.axes.Matrix3_Transform(b.axes.row[2])};
        const float* got = reinterpret_cast<const float*>(&product);
        const float* want = reinterpret_cast<const float*>(expected);
        for (int i = 0; i < 12; ++i)
            if (!bitsEqual(got[i], want[i]))
            {
                // Stops at the first difference, as one broken formula could otherwise report up
                // to 48000 values.
                ADD_FAILURE() << "trial " << trial << " value " << i << ": " << got[i] << " for " << want[i];
                return;
            }
    }
}

TEST(MatCoordinateSystem, Inverse)
{
    MAT_CoordinateSystem shifted = MAT_CoordinateSystem::GetStaticIdentity();
    shifted.origin = {1, 2, 3};
    MAT_CoordinateSystem expected = MAT_CoordinateSystem::GetStaticIdentity();
    expected.origin = {-1, -2, -3};
    ExpectSystemNear(shifted.CoordinateSystem_GetInverse(), expected, 0.0f);

    MAT_CoordinateSystem s = Sample();
    // With scaled rows the transpose is no longer the inverse, so the scale has to be divided out
    // too.
    s.axes.Matrix3_ScaleRows({3, 0.5f, 2});
    ExpectSystemNear(s.CoordinateSystem_Multiply(s.CoordinateSystem_GetInverse()),
                     MAT_CoordinateSystem::GetStaticIdentity(), 1e-5f);

    // Axes of zero length cannot be inverted. The result is the plain identity, and the origin (4,
    // 5, 6) is dropped as well.
    MAT_CoordinateSystem flat{{4, 5, 6}, {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}};
    ExpectSystemNear(flat.CoordinateSystem_GetInverse(), MAT_CoordinateSystem::GetStaticIdentity(), 0.0f);
}

TEST(MatMatrix4, InvertCases)
{
    MAT_Matrix4 m = MAT_Matrix4::GetStaticIdentity();
    ASSERT_TRUE(m.Matrix4_Invert());
    ExpectMatrix4Near(m, MAT_Matrix4::GetStaticIdentity(), 0.0f);

    MAT_CoordinateSystem shifted = MAT_CoordinateSystem::GetStaticIdentity();
    shifted.origin = {1, 2, 3};
    m = MAT_Matrix4::Matrix4_FromCoordinateSystem(shifted);
    ASSERT_TRUE(m.Matrix4_Invert());
    // Row 0 of a matrix holds the translation with w = 1, and rows 1 to 3 hold the x, y and z
    // axes. Inverting a pure shift negates row 0.
    EXPECT_EQ(m.row[0].x, -1.0f);
    EXPECT_EQ(m.row[0].y, -2.0f);
    EXPECT_EQ(m.row[0].z, -3.0f);
    EXPECT_EQ(m.row[0].w, 1.0f);

    // A general matrix (w column used) times its inverse.
    const MAT_Matrix4 g{
        {{0.5f, -1, 2, 1}, {2, 0.1f, -0.3f, 0.2f}, {0.4f, 3, 0.2f, -0.1f}, {-0.2f, 0.3f, 1.5f, 0.7f}}};
    MAT_Matrix4 inv = g;
    ASSERT_TRUE(inv.Matrix4_Invert());
    ExpectMatrix4Near(g.Matrix4_Multiply(inv), MAT_Matrix4::GetStaticIdentity(), 1e-5f);
    // A permuted matrix needs the column exchanges to be undone.
    const MAT_Matrix4 p{{{0, 0, 1, 0}, {0, 0, 0, 2}, {4, 0, 0, 0}, {0, 8, 0, 0}}};
    inv = p;
    ASSERT_TRUE(inv.Matrix4_Invert());
    // The entries are powers of two, so their reciprocals are exact and the tolerance can be 0.
    ExpectMatrix4Near(p.Matrix4_Multiply(inv), MAT_Matrix4::GetStaticIdentity(), 0.0f);

    MAT_Matrix4 zeroX = g;
    // Row 1 is the x axis; without it the matrix flattens space and inversion must report failure.
    zeroX.row[1] = {0, 0, 0, 0};
    EXPECT_FALSE(zeroX.Matrix4_Invert());
    // Two equal rows make the matrix singular although no row is zero. Small whole numbers cancel
    // exactly here, so no rounding remainder can pass for a usable pivot.
    MAT_Matrix4 copied{{{1, 2, 4, 8}, {1, 2, 4, 8}, {0, 1, 0, 0}, {0, 0, 1, 3}}};
    EXPECT_FALSE(copied.Matrix4_Invert());

    // Multiplying by a coordinate system applies it first.
    const MAT_CoordinateSystem s = Sample();
    const MAT_Matrix4 viaSystem = g.Matrix4_MultiplyCoordinateSystem(s);
    // The direct product must give the same values as converting the system to a matrix first.
    ExpectMatrix4Near(viaSystem, g.Matrix4_Multiply(MAT_Matrix4::Matrix4_FromCoordinateSystem(s)), 0.0f);
    const MAT_Vector3 q = s.CoordinateSystem_Transform({1, 1, 1});
    const MAT_Vector4 a = viaSystem.Matrix4_Transform({1, 1, 1, 1});
    const MAT_Vector4 b = g.Matrix4_Transform({q.x, q.y, q.z, 1});
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}

TEST(MatMatrix4, FrustumAndYUp)
{
    // The view looks along +y with the near plane at 1 and the far plane at 1024. After the divide
    // by w, the near corner (1, 1, 1) lands at x = 1, y = 1 and depth 0, and a point at y = 1024
    // has depth 1.
    const MAT_Matrix4 f = MAT_Matrix4::Matrix4_SetFrustum(-1, 1, -1, 1, 1, 1024, 1, {-1, 0, -1}, {1, 1, 1});
    MAT_Vector4 p = f.Matrix4_Transform({1, 1, 1, 1});
    EXPECT_NEAR(p.x / p.w, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y / p.w, 1.0f, 1e-6f);
    EXPECT_NEAR(p.z / p.w, 0.0f, 1e-6f);
    p = f.Matrix4_Transform({0, 1024, 0, 1});
    EXPECT_NEAR(p.z / p.w, 1.0f, 1e-6f);

    const MAT_Matrix4 y =
        MAT_Matrix4::Matrix4_SetFromYUpRows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    ExpectMatrix4Near(y, MAT_Matrix4::GetStaticIdentity(), 0.0f);
    const MAT_Matrix4 t =
        MAT_Matrix4::Matrix4_SetFromYUpRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    // The fourth input row becomes row 0, and within a row (y, z) turns into (-z, y): (13, 14, 15)
    // gives y = -15 and z = 14. Row 2 comes from the third input with its direction reversed too,
    // so (9, 10, 11) becomes (-9, 11, -10). Row 3 comes from the second input.
    EXPECT_EQ(t.row[0].y, -15.0f);
    EXPECT_EQ(t.row[0].z, 14.0f);
    EXPECT_EQ(t.row[2].x, -9.0f);
    EXPECT_EQ(t.row[2].y, 11.0f);
    EXPECT_EQ(t.row[2].z, -10.0f);
    EXPECT_EQ(t.row[2].w, 12.0f);
    EXPECT_EQ(t.row[3].y, -7.0f);
}

TEST(MatCoordinateSystem, Interpolate)
{
    const MAT_CoordinateSystem a = MAT_CoordinateSystem::GetStaticIdentity();
    MAT_CoordinateSystem b = Sample();
    MAT_CoordinateSystem out;
    // Mode 0 blends the numbers one by one: the origin's y goes from 0 to -2, and a quarter of the
    // way is -0.5. Axes blended like this need not stay unit length.
    MAT_CoordinateSystem::CoordinateSystem_Interpolate(&out, a, b, 0.25f, 0);
    EXPECT_FLOAT_EQ(out.origin.y, -0.5f);
    EXPECT_FLOAT_EQ(out.axes.row[0].x, 1.0f + (b.axes.row[0].x - 1.0f) * 0.25f);
    MAT_CoordinateSystem::CoordinateSystem_Interpolate(&out, a, b, 1.0f, 1);
    ExpectSystemNear(out, b, 1e-5f);
}
