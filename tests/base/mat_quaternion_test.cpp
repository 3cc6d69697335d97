/*
 * Checks quaternions stored as x, y, z, w: products, inverses, normalizing, conversion to and from
 * matrices, and interpolation. Expected rotations come from a separate axis and angle helper or
 * from the matrix code, so the two representations check each other. A quaternion and its negative
 * describe the same rotation, so tests whose result may carry either sign flip it before
 * comparing. The matrix interpolation at the end offers a blend of rotations and a plain blend of
 * elements.
 */
#include "base/mat_quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kQuatPi = 3.14159265f;

MAT_Angle QuatAngle(float radians)
{
    MAT_Angle a;
    a.Angle_Set(radians);
    return a;
}

void ExpectQuatNear(const MAT_Quaternion& a, const MAT_Quaternion& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

void ExpectVecNear(const MAT_Vector3& a, const MAT_Vector3& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Uses half the angle, because rotating a vector applies the quaternion twice, once on each side.
// The axis is a copy, so normalizing it leaves the caller's vector alone; it must not be zero.
MAT_Quaternion AxisAngle(MAT_Vector3 axis, float a)
{
    axis.Normalize();
    const float s = std::sin(a / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(a / 2)};
}
} // namespace

TEST(MatQuaternion, ProductInverseAndRotation)
{
    const MAT_Quaternion& id = MAT_Quaternion::GetStaticIdentity();
    const MAT_Quaternion q = AxisAngle({1, 2, 3}, 0.7f);
    ExpectQuatNear(id.Quaternion_Multiply(q), q, 0.0f);
    // Two half turns about z make a full turn, which comes out as -1 in w rather than +1. The
    // product does not adjust the sign.
    ExpectQuatNear(MAT_Quaternion{0, 0, 1, 0}.Quaternion_Multiply({0, 0, 1, 0}), {0, 0, 0, -1}, 0.0f);
    // A zero quaternion has no inverse, and the result is the identity instead of a division by
    // zero.
    ExpectQuatNear(MAT_Quaternion{0, 0, 0, 0}.Quaternion_GetInverse(), id, 0.0f);
    // The conjugate is divided by the squared length: 2 / 4 = 0.5.
    ExpectQuatNear(MAT_Quaternion{0, 0, 0, 2}.Quaternion_GetInverse(), {0, 0, 0, 0.5f}, 0.0f);

    // p * q applies q first, then p.
    const MAT_Quaternion p = AxisAngle({0, 1, -1}, -1.3f);
    const MAT_Vector3 v{0.3f, -2.0f, 1.5f};
    ExpectVecNear(p.Quaternion_Multiply(q).Quaternion_RotateVector(v),
                  p.Quaternion_RotateVector(q.Quaternion_RotateVector(v)), 1e-5f);
    ExpectVecNear(q.Quaternion_GetInverse().Quaternion_RotateVector(q.Quaternion_RotateVector(v)), v, 1e-5f);
}

TEST(MatQuaternion, MatrixConversionsAgree)
{
    for (float a : {0.0f, 0.5f, -2.0f, 3.0f})
    {
        SCOPED_TRACE(a);
        const MAT_Quaternion qz{0, 0, std::sin(a / 2), std::cos(a / 2)};
        const MAT_Matrix3 m = qz.Quaternion_ToMatrix3();
        const MAT_Matrix3 ref = MAT_Matrix3::Matrix3_SetAxisAngle(QuatAngle(a), {0, 0, 1});
        for (int r = 0; r < 3; ++r) ExpectVecNear(m.row[r], ref.row[r], 1e-6f);
        // Fixes the direction of turning: a positive angle about z carries +y towards -x.
        ExpectVecNear(m.Matrix3_Transform({0, 1, 0}), {-std::sin(a), std::cos(a), 0}, 1e-6f);
    }
    // Quaternion and its matrix rotate points the same way.
    const MAT_Quaternion q = AxisAngle({-1, 0.5f, 2}, 2.2f);
    const MAT_Vector3 v{1, 2, 3};
    ExpectVecNear(q.Quaternion_ToMatrix3().Matrix3_Transform(v), q.Quaternion_RotateVector(v), 1e-5f);

    ExpectQuatNear(MAT_Matrix3::GetStaticIdentity().Matrix3_ToQuaternion(), {0, 0, 0, 1}, 0.0f);
    // The diagonal sums to -1, which makes w zero. A conversion that divides by w would fail, so
    // the largest component, here z, has to lead.
    const MAT_Matrix3 halfTurn{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    ExpectQuatNear(halfTurn.Matrix3_ToQuaternion(), {0, 0, 1, 0}, 0.0f);

    // Round trips through each branch of the conversion, up to the sign.
    const MAT_Quaternion samples[] = {AxisAngle({1, 0, 0}, 3.0f), AxisAngle({0, 1, 0}, 2.9f),
                                      AxisAngle({0, 0, 1}, 2.8f), AxisAngle({1, 1, 1}, 0.4f)};
    // The first three angles are close to pi, which leaves w small (cos 1.5 = 0.07) and makes x, y
    // or z the largest component. In the last sample w is the largest.
    for (const MAT_Quaternion& s : samples)
    {
        MAT_Quaternion back = s.Quaternion_ToMatrix3().Matrix3_ToQuaternion();
        if (back.Quaternion_Dot(s) < 0) back = {-back.x, -back.y, -back.z, -back.w};
        ExpectQuatNear(back, s, 1e-6f);
    }

    // Scale is split off the rows.
    MAT_Matrix3 scaled = q.Quaternion_ToMatrix3Scaled({2, 3, 4});
    MAT_Quaternion qs;
    MAT_Vector3 scale;
    // The length of a row is its scale, and the rotation is read from the rows once they are back
    // to unit length.
    scaled.Matrix3_ToQuaternionAndScale(&qs, &scale);
    ExpectVecNear(scale, {2, 3, 4}, 1e-5f);
    if (qs.Quaternion_Dot(q) < 0) qs = {-qs.x, -qs.y, -qs.z, -qs.w};
    ExpectQuatNear(qs, q, 1e-5f);

    // QuatAngle vector: Rx * Ry * Rz.
    const MAT_Quaternion fromAngles = MAT_Quaternion::Quaternion_SetFromAngleVector({0.2f, 0, 0});
    ExpectQuatNear(fromAngles, AxisAngle({1, 0, 0}, 0.2f), 1e-6f);
}

TEST(MatQuaternion, SlerpCorrectionAndInterpolation)
{
    for (float d : {0.0f, 0.3f, 0.9f, 1.0f})
    {
        SCOPED_TRACE(d);
        // The correction adjusts the blend factor t for the given cosine d between the two
        // quaternions. Both ends and the middle stay fixed, so only values in between are shifted.
        EXPECT_FLOAT_EQ(MAT_GetSlerpCorrection(0.5f, d), 0.5f);
        EXPECT_EQ(MAT_GetSlerpCorrection(0.0f, d), 0.0f);
        EXPECT_EQ(MAT_GetSlerpCorrection(1.0f, d), 1.0f);
        // Symmetric about one half.
        EXPECT_NEAR(MAT_GetSlerpCorrection(0.2f, d), 1.0f - MAT_GetSlerpCorrection(0.8f, d), 1e-6f);
    }

    const MAT_Quaternion a = AxisAngle({0, 0, 1}, 0.0f), b = AxisAngle({0, 0, 1}, 2.0f);
    ExpectQuatNear(MAT_Quaternion::Quaternion_Slerp(a, b, 0.0f), a, 1e-6f);
    ExpectQuatNear(MAT_Quaternion::Quaternion_Slerp(a, b, 1.0f), b, 1e-6f);
    const MAT_Quaternion minusB{-b.x, -b.y, -b.z, -b.w};
    ExpectQuatNear(MAT_Quaternion::Quaternion_Slerp(a, minusB, 1.0f), b, 1e-6f); // shorter arc through -(-b)
    // The corrected blend follows the arc closely: angle at t is about t * 2.
    for (float t : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f})
    {
        SCOPED_TRACE(t);
        const MAT_Quaternion q = MAT_Quaternion::Quaternion_Slerp(a, b, t);
        // For a turn about z, twice atan2(z, w) is the angle itself, so t = 0.25 should give about
        // 0.5. The tolerance is wide because the correction is an approximation.
        EXPECT_NEAR(2.0f * std::atan2(q.z, q.w), 2.0f * t, 2e-3f);
        EXPECT_NEAR(q.Quaternion_Dot(q), 1.0f, 1e-6f);
    }
}

TEST(MatQuaternion, Normalizing)
{
    MAT_Quaternion nearUnit{0, 0, 0, 1.0f + 0x1p-25f};
    const MAT_Quaternion before = nearUnit;
    nearUnit.Quaternion_Normalize();
    // A quaternion of unit length keeps its bits, so normalizing it once more changes nothing.
    EXPECT_TRUE(MAT_IsSameBits(nearUnit, before));
    MAT_Quaternion zero{0, 0, 0, 0};
    zero.Quaternion_Normalize();
    // Zero length is left as it is rather than divided, which would give NaN.
    EXPECT_EQ(zero.w, 0.0f);
    MAT_Quaternion two{0, 0, 0, 2};
    two.Quaternion_Normalize();
    EXPECT_EQ(two.w, 1.0f);

    // 0.001 squared is 1e-6, under the limit, so the value comes back unscaled. A caller cannot
    // count on unit length for tiny input.
    EXPECT_EQ(MAT_Quaternion({0, 0, 0, 0.001f}).Quaternion_GetNormalized().w,
              0.001f); // squared length <= 1e-5
    EXPECT_FLOAT_EQ(MAT_Quaternion({0, 3, 0, 4}).Quaternion_GetNormalized().y, 0.6f);

    // A Newton step multiplies a length L by (3 - L * L) / 2, which takes 0.7 to 0.879, 0.979 and
    // then 0.999. Three steps therefore meet the tolerance where two would not.
    for (float len : {0.7f, 0.9f, 0.97f, 1.0f, 1.03f})
    {
        SCOPED_TRACE(len);
        MAT_Quaternion q = AxisAngle({1, -2, 0.5f}, 1.0f);
        q = {q.x * len, q.y * len, q.z * len, q.w * len};
        q.Quaternion_NormalizeFast();
        EXPECT_NEAR(std::sqrt(q.Quaternion_Dot(q)), 1.0f, 5e-3f); // one to three Newton steps
    }
}

TEST(MatQuaternion, MatrixInterpolation)
{
    const MAT_Matrix3 a = AxisAngle({0, 0, 1}, 0.4f).Quaternion_ToMatrix3();
    // The same rotation at twice the size, so the two modes give visibly different results.
    MAT_Matrix3 twice = a;
    twice.Matrix3_ScaleRows({2, 2, 2});
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        SCOPED_TRACE(t);
        MAT_Matrix3 out;
        MAT_Matrix3::Matrix3_Interpolate(&out, a, twice, t, 1);
        // Mode 1 blends only the rotations, which are equal here, so the doubled scale has no
        // effect at any of these t.
        for (int r = 0; r < 3; ++r) ExpectVecNear(out.row[r], a.row[r], 1e-6f);
        MAT_Matrix3::Matrix3_Interpolate(&out, a, twice, t, 0);
        // Mode 0 blends the elements, and the row length grows from 1 to 2 as 1 + t.
        for (int r = 0; r < 3; ++r) ExpectVecNear(out.row[r], a.row[r] * (1.0f + t), 1e-6f);
    }
    // Mode 1 between two rotations passes through the middle rotation.
    MAT_Matrix3 mid;
    // A plain blend halfway through this quarter turn would shrink the two turning rows to cos 45
    // = 0.707, while mode 1 keeps them at unit length.
    MAT_Matrix3::Matrix3_Interpolate(&mid, MAT_Matrix3::GetStaticIdentity(),
                                     AxisAngle({1, 0, 0}, kQuatPi / 2).Quaternion_ToMatrix3(), 0.5f, 1);
    const MAT_Matrix3 ref = AxisAngle({1, 0, 0}, kQuatPi / 4).Quaternion_ToMatrix3();
    for (int r = 0; r < 3; ++r) ExpectVecNear(mid.row[r], ref.row[r], 1e-5f);
}
