/*
 * Checks vectors of two to four components, wrapped angles that carry their sine and cosine, and
 * 3x3 matrices against values worked out by hand or from the standard sine and cosine. Matrices
 * are row based: a vector multiplies from the left, so the leftmost turn of a product acts first
 * and row y is where forward (+y) ends up. AngleOf supplies angles to the matrix tests,
 * ReferenceEuler gives an independent product to compare with, and ExpectMatrixNear compares row
 * by row. Headings start at +y and grow toward -x. The tests share no changing state, so they can
 * run in any order.
 */
#include "base/mat_matrix3.h"
#include "base/mos_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// As a float this is about 3.14159274, slightly above pi, so sines and cosines taken of it miss
// the exact 0 by a rounding error and need a tolerance.
constexpr float kHalfCircle = 3.14159265f;
constexpr float kTol = 1e-6f;

// A tolerance of 0 is allowed and asks for equal entries, with 0 and -0 counting as equal. A NaN
// in either matrix fails at any tolerance.
void ExpectMatrixNear(const MAT_Matrix3& a, const MAT_Matrix3& b, float tol)
{
    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        EXPECT_NEAR(a.row[r].x, b.row[r].x, tol);
        EXPECT_NEAR(a.row[r].y, b.row[r].y, tol);
        EXPECT_NEAR(a.row[r].z, b.row[r].z, tol);
    }
}

// The stored angle is the wrapped one: AngleOf(4.0f) holds about -2.283. Tests that read an angle
// back must therefore compare with MAT_WrapAngle of the input.
MAT_Angle AngleOf(float radians)
{
    MAT_Angle a;
    a.Angle_Set(radians);
    return a;
}

// Ry(r) * Rx(p) * Rz(h) multiplied out from the elementary rotations.
MAT_Matrix3 ReferenceEuler(float h, float p, float r)
{
    const float sh = std::sin(h), ch = std::cos(h), sp = std::sin(p), cp = std::cos(p), sr = std::sin(r),
                cr = std::cos(r);
    // Row y is (-sin h, cos h, 0), which sets the sign of a heading: h = pi/2 sends forward to
    // (-1, 0, 0).
    const MAT_Matrix3 rz{{{ch, sh, 0}, {-sh, ch, 0}, {0, 0, 1}}};
    const MAT_Matrix3 rx{{{1, 0, 0}, {0, cp, sp}, {0, -sp, cp}}};
    const MAT_Matrix3 ry{{{cr, 0, -sr}, {0, 1, 0}, {sr, 0, cr}}};
    // A.Matrix3_Multiply(B) is B * A.
    return rz.Matrix3_Multiply(rx).Matrix3_Multiply(ry);
}
} // namespace

TEST(MatVector, HeadingAndPitchRules)
{
    struct Case
    {
        float x, y, z, heading, pitch;
    };
    // The heading is -atan2(x, y), so (-1, 0) gives +pi/2 and (0, -1) gives -pi, not +pi. With x
    // and y both zero the heading is 0 and the pitch takes the sign of z, or is 0 for the zero
    // vector.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {-1, 0, 0, kHalfCircle / 2, 0},
        {1, 0, 0, -kHalfCircle / 2, 0},
        {0, -1, 0, -kHalfCircle, 0},
        {0, 1, 0, 0, 0},
        {-1, 1, 0, kHalfCircle / 4, 0},
        {0, 0, -2, 0, -kHalfCircle / 2},
        {3, 4, 0, -std::atan2(3.f, 4.f), 0},
        {0, 1, 1, 0, kHalfCircle / 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        // 99 is outside the range of both results, so an output that is left unwritten fails the
        // comparison.
        float heading = 99, pitch = 99;
        MAT_Vector3{c.x, c.y, c.z}.Vector3_GetHeadingAndPitch(&heading, &pitch);
        EXPECT_NEAR(heading, c.heading, kTol);
        EXPECT_NEAR(pitch, c.pitch, kTol);
    }
    // (0, -1): -x is a negative zero, so atan2 gives -pi exactly.
    EXPECT_EQ(MAT_Vector2({0.0f, -1.0f}).Vector2_GetHeading(), -std::atan2(0.0f, -1.0f));
    // A NaN y takes the atan2 path.
    EXPECT_TRUE(std::isnan(MAT_Vector2({1.0f, NAN}).Vector2_GetHeading()));
}

TEST(MatVector, WrapAngleAndAngleSet)
{
    EXPECT_EQ(MAT_WrapAngle(3.0f), 3.0f);
    EXPECT_EQ(MAT_WrapAngle(-3.0f), -3.0f);
    EXPECT_NEAR(MAT_WrapAngle(4.0f), 4.0f - 2 * kHalfCircle, 1e-6f);
    EXPECT_NEAR(MAT_WrapAngle(-4.0f), -4.0f + 2 * kHalfCircle, 1e-6f);
    // 13 needs two full turns taken off, 13 - 12.566 = 0.434, so a single correction step would
    // not pass.
    EXPECT_NEAR(MAT_WrapAngle(13.0f), 13.0f - 4 * kHalfCircle, 2e-6f);
    for (float a : {-100.0f, -7.0f, kHalfCircle, 50.0f})
    {
        const float w = MAT_WrapAngle(a);
        EXPECT_GE(w, -kHalfCircle - 1e-6f);
        // The upper end is exclusive: the input kHalfCircle itself has to come back as about -pi.
        // The lower end gets a small allowance for rounding.
        EXPECT_LT(w, kHalfCircle);
    }

    // An angle as small as 2^-21 is stored as exactly zero with the flag set, and its sine and
    // cosine are the exact 0 and 1, hence the comparisons without tolerance.
    const MAT_Angle tiny = AngleOf(0x1p-21f);
    EXPECT_EQ(tiny.isZero, 1);
    EXPECT_EQ(tiny.angle, 0.0f);
    EXPECT_EQ(tiny.sine, 0.0f);
    EXPECT_EQ(tiny.cosine, 1.0f);

    const MAT_Angle four = AngleOf(4.0f);
    EXPECT_EQ(four.isZero, 0);
    EXPECT_NEAR(four.angle, 4.0f - 2 * kHalfCircle, 1e-6f);
    // Sine and cosine belong to the wrapped angle, not to the 4.0 passed in. Taken from 4.0 they
    // could differ in the last bits and fail this exact comparison.
    EXPECT_EQ(four.sine, std::sin(four.angle));
    EXPECT_EQ(four.cosine, std::cos(four.angle));

    MAT_Angle sum = AngleOf(3.0f);
    sum.Angle_Add(0.5f);
    EXPECT_NEAR(sum.angle, 3.5f - 2 * kHalfCircle, 1e-6f);
    // The sum stood at about -2.783 and this adds about +2.783. Whatever rounding leaves over must
    // still end as an exact zero with the flag set.
    sum.Angle_Add(-(3.5f - 2 * kHalfCircle));
    EXPECT_EQ(sum.isZero, 1);

    MAT_Angle fromDirection;
    fromDirection.Angle_SetFromDirection({-1.0f, 0.0f});
    EXPECT_NEAR(fromDirection.angle, kHalfCircle / 2, kTol);
}

TEST(MatVector, AngleDifference)
{
    EXPECT_FLOAT_EQ(MAT_GetAngleDifference(0.5f, 1.5f), 1.0f);
    // The result is the second angle minus the first, taken the short way round: -3 - 3 = -6, plus
    // a full turn, gives 0.283.
    EXPECT_NEAR(MAT_GetAngleDifference(3.0f, -3.0f), 2 * kHalfCircle - 6.0f, 1e-6f);
    EXPECT_NEAR(MAT_GetAngleDifference(-3.0f, 3.0f), 6.0f - 2 * kHalfCircle, 1e-6f);
    // The inputs need not be wrapped: 3.1 - 7.0 = -3.9 becomes 2.383.
    EXPECT_NEAR(MAT_GetAngleDifference(7.0f, 3.1f), 3.1f - 7.0f + 2 * kHalfCircle, 1e-5f);
}

TEST(MatVector, NormalizeKeepsNearZeroVectors)
{
    MAT_Vector3 v{3, 0, 4};
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // Normalize and Vector3_GetNormalized have different limits. For 1e-4 the squared length is
    // 1e-8, below 2^-20 (about 9.5e-7), so Normalize leaves the vector alone; the length 1e-4 is
    // above it, so the copy is scaled to 1.
    MAT_Vector3 small{1e-4f, 0, 0}; // squared length below 2^-20
    small.Normalize();
    EXPECT_EQ(small.x, 1e-4f);
    const MAT_Vector3 copy = MAT_Vector3{1e-4f, 0, 0}.Vector3_GetNormalized(); // length above 2^-20
    EXPECT_FLOAT_EQ(copy.x, 1.0f);
    const MAT_Vector3 zero = MAT_Vector3{0, 0, 0}.Vector3_GetNormalized();
    EXPECT_EQ(zero.x, 0.0f);
}

TEST(MatVector, Round)
{
    struct Case
    {
        float x;
        int n;
        float expected;
    };
    // Halves go up, toward plus infinity: 2.5 gives 3 but -2.5 gives -2, and -1.25 to one place
    // gives -1.2. The digit counts -1 and 16 act like 0, so 7.6 becomes 8 and 7.4 becomes 7.
    const Case cases[] = {{2.345f, 2, 2.35f},     {-2.5f, 0, -2.0f},  {7.6f, -1, 8.0f}, {2.5f, 0, 3.0f},
                          {1.23456f, 4, 1.2346f}, {-1.25f, 1, -1.2f}, {7.4f, 16, 7.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.n);
        EXPECT_EQ(MAT_Round(c.x, c.n), c.expected);
    }
}

TEST(MatVector, SlerpArray)
{
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    float out[3];
    MAT_SlerpArray(out, a, b, 3, 0.5f);
    // Halfway between perpendicular unit vectors both weights are sin(45°) / sin(90°) = 0.7071; a
    // straight blend would give 0.5.
    EXPECT_NEAR(out[0], 0.70710678f, 1e-6f);
    EXPECT_NEAR(out[1], 0.70710678f, 1e-6f);
    EXPECT_EQ(out[2], 0.0f);
    MAT_SlerpArray(out, a, b, 3, 0.0f);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    MAT_SlerpArray(out, a, a, 3, 0.3f); // equal vectors: the linear path
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    const float zero[3] = {0, 0, 0};
    // A zero vector has no direction to turn from, so the blend is linear: 0.75 * 0 + 0.25 * 1 =
    // 0.25.
    MAT_SlerpArray(out, zero, b, 3, 0.25f);
    EXPECT_EQ(out[1], 0.25f);
}

TEST(MatMatrix3, EulerAnglesMatchRotationOrder)
{
    struct Case
    {
        float h, p, r;
    };
    // Pitches stay inside -pi/2 to pi/2 because the pitch is read back and compared unwrapped. A
    // steeper one describes the same matrix as another heading, pitch and roll, and the
    // decomposition could not return the input.
    const Case cases[] = {{0.3f, -0.7f, 1.1f}, {kHalfCircle / 2, 0, 0}, {0, 0.5f, 0}, {0, 0, -2.0f},
                          {-2.5f, 1.2f, 0},    {1.0f, 0, 3.0f},         {0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.p << " " << c.r);
        const MAT_Matrix3 m = MAT_Matrix3::Matrix3_SetEulerAngles(AngleOf(c.h), AngleOf(c.p), AngleOf(c.r));
        ExpectMatrixNear(m, ReferenceEuler(c.h, c.p, c.r), 1e-6f);

        // Row y is the forward direction.
        const MAT_Vector3 forward = MAT_Vector3::Vector3_SetFromAngles(AngleOf(c.h), AngleOf(c.p));
        // The roll is the first turn and goes around y, so it leaves forward in place. That is why
        // two angles are enough to give row y of a matrix built from three.
        EXPECT_NEAR(forward.x, m.row[1].x, 1e-6f);
        EXPECT_NEAR(forward.y, m.row[1].y, 1e-6f);
        EXPECT_NEAR(forward.z, m.row[1].z, 1e-6f);

        MAT_Angle h, p, r;
        m.Matrix3_GetEulerAngles(&h, &p, &r);
        EXPECT_NEAR(h.angle, MAT_WrapAngle(c.h), 2e-6f);
        EXPECT_NEAR(p.angle, c.p, 2e-6f);
        EXPECT_NEAR(r.angle, MAT_WrapAngle(c.r), 2e-6f);
    }
    // Heading pi/2 turns forward to -x.
    const MAT_Matrix3 m =
        MAT_Matrix3::Matrix3_SetEulerAngles(AngleOf(kHalfCircle / 2), MAT_Angle(), MAT_Angle());
    EXPECT_NEAR(m.row[1].x, -1.0f, kTol);
    EXPECT_NEAR(m.row[1].y, 0.0f, kTol);
    // Full formula and the product of the non-zero factors agree.
    const MAT_Matrix3 full =
        MAT_Matrix3::Matrix3_SetEulerAngles(AngleOf(0.4f), AngleOf(0.2f), AngleOf(-0.9f));
    MAT_Matrix3 stepped = MAT_Matrix3::GetStaticIdentity();
    stepped.Matrix3_RotateZ(AngleOf(0.4f));
    stepped.Matrix3_RotateX(AngleOf(0.2f));
    stepped.Matrix3_RotateY(AngleOf(-0.9f));
    // With a tolerance of 0, a change in either path that only alters the rounding of the last bit
    // already fails here.
    ExpectMatrixNear(full, stepped, 0.0f);
}

TEST(MatMatrix3, RollDecomposition)
{
    MAT_Angle h, p, r;
    // Row x of a pure roll is (cos r, 0, -sin r), so (0, 0, -1) means a roll of pi/2.
    const MAT_Matrix3 roll90{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    roll90.Matrix3_GetEulerAngles(&h, &p, &r);
    EXPECT_NEAR(r.angle, kHalfCircle / 2, kTol);
    EXPECT_EQ(h.isZero, 1);
    // Forward points straight up, where heading and roll turn about the same line and cannot be
    // told apart. The roll is then reported as zero.
    const MAT_Matrix3 noRoll{{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}; // m02 = m22 = 0
    noRoll.Matrix3_GetEulerAngles(&h, &p, &r);
    EXPECT_EQ(r.isZero, 1);
    EXPECT_NEAR(p.angle, kHalfCircle / 2, kTol);
}

TEST(MatMatrix3, AngleVectorAndDirection)
{
    const MAT_Vector3 angles{0.3f, -0.4f, 1.2f};
    const MAT_Matrix3 m = MAT_Matrix3::Matrix3_SetFromAngleVector(angles);
    const float sx = std::sin(0.3f), cx = std::cos(0.3f), sy = std::sin(-0.4f), cy = std::cos(-0.4f);
    const float sz = std::sin(1.2f), cz = std::cos(1.2f);
    const MAT_Matrix3 rx{{{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}}};
    const MAT_Matrix3 ry{{{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}}};
    const MAT_Matrix3 rz{{{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}}};
    // The order differs from the heading, pitch and roll form, which puts y before x, so the same
    // three numbers give another matrix there.
    ExpectMatrixNear(m, rz.Matrix3_Multiply(ry).Matrix3_Multiply(rx), 1e-6f); // Rx * Ry * Rz

    const MAT_Matrix3 d = MAT_Matrix3::Matrix3_SetFromDirectionAndRoll({-1, 1, 0}, MAT_Angle());
    EXPECT_NEAR(d.row[1].x, -0.70710678f, kTol);
    EXPECT_NEAR(d.row[1].y, 0.70710678f, kTol);
}

TEST(MatMatrix3, AxisAngle)
{
    const MAT_Angle a = AngleOf(0.8f);
    // The axis has length 2 on purpose: the result must equal the turn about the unit z axis, so
    // the length may not leak into the matrix.
    const MAT_Matrix3 z2 = MAT_Matrix3::Matrix3_SetAxisAngle(a, {0, 0, 2});
    const MAT_Matrix3 rz = MAT_Matrix3::Matrix3_SetEulerAngles(a, MAT_Angle(), MAT_Angle());
    ExpectMatrixNear(z2, rz, 1e-6f);
    // A zero axis does not give the identity: only the cosine terms remain, about 0.697 on the
    // diagonal for 0.8.
    const MAT_Matrix3 none = MAT_Matrix3::Matrix3_SetAxisAngle(a, {0, 0, 0});
    const MAT_Matrix3 scaled{{{a.cosine, 0, 0}, {0, a.cosine, 0}, {0, 0, a.cosine}}};
    ExpectMatrixNear(none, scaled, 0.0f);
}

TEST(MatMatrix3, BasisFromVector)
{
    // Vectors along a coordinate axis are included because a helper axis parallel to the input
    // would give a zero cross product.
    const MAT_Vector3 inputs[] = {{0, 0, 5}, {1, 2, 3}, {-1, 0, 0}, {0.3f, -0.2f, 0.9f}};
    for (int k = 0; k < 4; ++k)
        for (const MAT_Vector3& v : inputs)
        {
            SCOPED_TRACE(testing::Message() << k << ": " << v.x << "," << v.y << "," << v.z);
            const MAT_Matrix3 m = MAT_Matrix3::Matrix3_SetBasisFromVector(v, k);
            const MAT_Vector3 n = v.Vector3_GetNormalized();
            // k wraps around, so k = 3 puts the vector in row 0 again.
            const MAT_Vector3& rk = m.row[k % 3];
            EXPECT_NEAR(rk.x, n.x, kTol);
            EXPECT_NEAR(rk.y, n.y, kTol);
            EXPECT_NEAR(rk.z, n.z, kTol);
            EXPECT_NEAR(MAT_Dot(m.row[0], m.row[1]), 0.0f, 1e-6f);
            EXPECT_NEAR(MAT_Dot(m.row[1], m.row[2]), 0.0f, 1e-6f);
            EXPECT_NEAR(MAT_Dot(m.row[0], m.row[2]), 0.0f, 1e-6f);
            const MAT_Vector3 c = MAT_Cross(m.row[0], m.row[1]); // right-handed
            EXPECT_GT(MAT_Dot(c, m.row[2]), 0.0f);
            // This row need not have unit length. The smallest squared component of a unit vector
            // is at most 1/3, so the coordinate axis it leans on least keeps at least 1 - 1/3 =
            // 2/3 of its squared length across it.
            EXPECT_GE(m.row[(k + 1) % 3].Vector3_GetLengthSquared(), 2.0f / 3.0f - 1e-6f);
        }
}

TEST(MatMatrix3, InvertAndRotations)
{
    MAT_Matrix3 m = MAT_Matrix3::Matrix3_SetEulerAngles(AngleOf(0.3f), AngleOf(0.2f), AngleOf(0.1f));
    // Scaling makes the inverse differ from the transpose, so merely transposing would fail. It
    // also makes the side on which a later turn is multiplied matter.
    m.Matrix3_ScaleRows({2, 3, 0.5f});
    MAT_Matrix3 inv = m;
    ASSERT_TRUE(inv.Matrix3_Invert());
    ExpectMatrixNear(m.Matrix3_Multiply(inv), MAT_Matrix3::GetStaticIdentity(), 1e-6f);

    // The determinant is 1e-7. The inversion has to refuse it and leave the matrix exactly as it
    // was, so a caller can go on using it after false.
    const MAT_Matrix3 nearlySingular{{{1e-7f, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    MAT_Matrix3 copy = nearlySingular;
    EXPECT_FALSE(copy.Matrix3_Invert());
    ExpectMatrixNear(copy, nearlySingular, 0.0f);

    // Rotate operations apply the turn before the matrix; the inverse z turn after it.
    const MAT_Angle a = AngleOf(0.6f);
    MAT_Matrix3 r = m;
    r.Matrix3_RotateZ(a);
    ExpectMatrixNear(r, m.Matrix3_Multiply(MAT_Matrix3::Matrix3_SetAxisAngle(a, {0, 0, 1})), 1e-6f);
    r = m;
    r.Matrix3_RotateX(a);
    ExpectMatrixNear(r, m.Matrix3_Multiply(MAT_Matrix3::Matrix3_SetAxisAngle(a, {1, 0, 0})), 1e-6f);
    r = m;
    r.Matrix3_RotateY(a);
    ExpectMatrixNear(r, m.Matrix3_Multiply(MAT_Matrix3::Matrix3_SetAxisAngle(a, {0, 1, 0})), 1e-6f);
    r = m;
    r.Matrix3_ApplyInverseRotationZ(a);
    ExpectMatrixNear(r, MAT_Matrix3::Matrix3_SetAxisAngle(AngleOf(-0.6f), {0, 0, 1}).Matrix3_Multiply(m),
                     1e-6f);
    r = m;
    r.Matrix3_RotateZ(MAT_Angle());
    ExpectMatrixNear(r, m, 0.0f);
}

TEST(MatVector, TextForms)
{
    // Pointer and reported length are used together, so a wrong length fails even when the
    // characters are right.
    const auto text = [](const MOS_StringT<24, 1>& s)
    { return std::u16string(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength())); };
    EXPECT_EQ(text(MAT_Vector3({1, 2.5f, -3}).Vector3_ToString(u',')), u"1.0,2.5,-3.0");
    EXPECT_EQ(text(MAT_Vector2({0.125f, 100}).Vector2_ToString(u',')), u"0.125,100.0");
    // 1e-7 is written as 0.0, without an exponent, and whole numbers keep one decimal. 123456.75
    // fits a float exactly, so its digits are not a rounding matter.
    EXPECT_EQ(text(MAT_Vector4({0, -0.5f, 1e-7f, 123456.75f}).Vector4_ToString(u';')),
              u"0.0;-0.5;0.0;123456.75");
}

TEST(MatVector, NearlyEqualSetIfDifferentAndDivideBySquareRoot)
{
    const float z = 9.5367431640625e-7f; // 2^-20
    MAT_Vector3 v{1, 2, 3};
    // 1 + 2^-20 and 2 - 2^-20 are exact floats, so both differences equal the tolerance exactly:
    // the limit is inclusive.
    EXPECT_EQ(MAT_Vector3::Vector3_IsNearlyEqual(v, {1 + z, 2 - z, 3}, z), 1);
    EXPECT_EQ(MAT_Vector3::Vector3_IsNearlyEqual(v, {1, 2, 3.01f}, z), 0);
    // A change of 2^-21 counts as none: the result is 0 and the old value stays, which the exact
    // comparison after it confirms.
    EXPECT_EQ(v.Vector3_SetIfDifferent({1, 2 + z / 2, 3}), 0);
    EXPECT_EQ(v, (MAT_Vector3{1, 2, 3}));
    EXPECT_EQ(v.Vector3_SetIfDifferent({1, 2, 3.5f}), 1);
    EXPECT_EQ(v, (MAT_Vector3{1, 2, 3.5f}));
    EXPECT_FLOAT_EQ(MAT_DivideBySquareRoot(6, 9), 2.0f);
    EXPECT_EQ(MAT_DivideBySquareRoot(6, 0), 1.0f);
    // A divisor this small is treated like zero and gives 1; the true quotient would be about
    // 1.9e7.
    EXPECT_EQ(MAT_DivideBySquareRoot(6, 1e-13f), 1.0f);
}
