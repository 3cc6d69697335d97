/*
 * Computes the out-of-line float math: rounding, signed angle differences, interpolation of
 * n-element vectors, and the headings, pitches and texts of vectors. Heading 0 points along +y and
 * grows toward -x, and the conversions in both directions keep to that. The vector texts share one
 * joining helper, and MAT_Angle goes through Angle_Set so that its cached sine and cosine follow
 * the angle.
 */
#include "base/mat_vector.h"

#include "base/mos_string.h"

#include <cmath>

namespace
{
// Constant-initialised, so the references handed out by the getters are valid even while other
// files run their static constructors.
constexpr MAT_Vector2 kVector2Zero{0.0f, 0.0f};
constexpr MAT_Vector2 kVector2One{1.0f, 1.0f};
constexpr MAT_Vector2 kVector2Maximum{FLT_MAX, FLT_MAX};
constexpr MAT_Vector3 kVector3Zero{0.0f, 0.0f, 0.0f};
constexpr MAT_Vector3 kVector3One{1.0f, 1.0f, 1.0f};
constexpr MAT_Vector4 kVector4Zero{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kPi = MAT_kPi;
constexpr float kHalfPi = MAT_kHalfPi;
constexpr float kDegreesToRadians = MAT_kDegreesToRadians;

MOS_StringT<24, 1> JoinComponents(const float* values, int count, char16_t separator)
{
    MOS_StringT<24, 1> text;
    MOS_StringT<24, 1> number;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0) text.StringT_AppendChar(separator);
        number.StringT_SetFloat(values[i]);
        text += number;
    }
    return text;
}

// Powers of ten up to 1e15 are exact in a double, so the factor itself adds no error.
constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
} // namespace

float MAT_Sin(float a)
{
    return std::sin(a);
}
float MAT_Cos(float a)
{
    return std::cos(a);
}

// Halves go up, not away from zero: with 0 decimals 2.5 gives 3 and -2.5 gives -2.
float MAT_Round(float x, int32_t decimals)
{
    if (decimals >= 0 && decimals <= 15)
    {
        const double p = kPowersOfTen[decimals];
        return static_cast<float>(std::floor(static_cast<double>(x) * p + 0.5) / p);
    }
    // Fewer than 0 or more than 15 decimals would index outside the table; such calls round to a
    // whole number.
    return std::floor(x + 0.5f);
}

float MAT_GetAngleDifference(float from, float to)
{
    return MAT_AngleDifference(from, to);
}

float MAT_AngleDifference(float a, float b)
{
    constexpr float kTwoPi = 6.2831855f;
    float d;
    // A zero on either side also takes this branch. From 0.5 to 6.0, d is 5.5 and the last step
    // makes it about -0.78.
    if (a * b >= 0.0f)
    {
        d = b - a;
        if (std::fabs(d) > kPi) d -= kTwoPi * std::floor(d / kTwoPi);
    }
    else
        d = MAT_WrapAngle(b) - MAT_WrapAngle(a);
    // One turn is enough: two wrapped angles differ by less than 2 pi. From 3 to -3, d is -6 and
    // becomes about 0.28.
    if (d < -kPi)
        d += kTwoPi;
    else if (d >= kPi)
        d -= kTwoPi;
    return d;
}

const float& MAT_GetPi()
{
    return kPi;
}
const float& MAT_GetHalfPi()
{
    return kHalfPi;
}
const float& MAT_GetStaticDegreesToRadians()
{
    return kDegreesToRadians;
}

const float& MAT_GetStaticRadiansToDegrees()
{
    static const float radiansToDegrees = 57.29578f;
    return radiansToDegrees;
}

void MAT_SlerpArray(float* out, const float* a, const float* b, int32_t n, float t)
{
    float aa = 0.0f, bb = 0.0f, ab = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        aa += a[i] * a[i];
        bb += b[i] * b[i];
        ab += a[i] * b[i];
    }
    const float len = std::sqrt(aa * bb);
    float cosine = 0.0f;
    // Zero-length, parallel and opposite vectors are blended linearly, because sigma below would
    // be close to 0 as a divisor. Opposite vectors therefore pass through zero at t = 0.5.
    bool linear = std::fabs(len) <= MAT_kZero;
    if (!linear)
    {
        cosine = ab / len;
        linear = std::fabs(1.0f - cosine * cosine) <= MAT_kZero;
    }
    if (linear)
    {
        for (int32_t i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
        return;
    }
    const float theta = cosine > 1.0f ? 0.0f : (cosine < -1.0f ? kPi : std::acos(cosine));
    // The sine of theta. For perpendicular unit vectors at t = 0.5 it is 1 and both weights are
    // sin(pi/4), about 0.707. The inputs are not normalised; t = 0 gives a and t = 1 gives b, up
    // to rounding.
    const float sigma = std::sqrt(1.0f - cosine * cosine);
    const float fa = std::sin((1.0f - t) * theta);
    const float fb = std::sin(t * theta);
    for (int32_t i = 0; i < n; ++i) out[i] = a[i] * fa / sigma + b[i] * fb / sigma;
}

// ---- MAT_Vector2 ----

float MAT_Vector2::Vector2_GetHeading() const
{
    if (y == 0.0f)
    {
        // For a zero vector atan2 would answer by the signs of the zeros, up to -pi or pi; here it
        // is plainly 0.
        if (x == 0.0f) return 0.0f;
        if (x < 0.0f) return kHalfPi;
        if (x > 0.0f) return -kHalfPi;
    }
    return std::atan2(-x, y);
}

// Leaves y = 0 to atan2, so unlike the heading a zero vector's result depends on the signs of its
// zeros.
float MAT_Vector2::Vector2_GetAngle() const
{
    return std::atan2(-x, y);
}

MOS_StringT<24, 1> MAT_Vector2::Vector2_ToString(char16_t separator) const
{
    const float v[2] = {x, y};
    return JoinComponents(v, 2, separator);
}

const MAT_Vector2& MAT_Vector2::GetStaticZero()
{
    return kVector2Zero;
}
const MAT_Vector2& MAT_Vector2::GetStaticOne()
{
    return kVector2One;
}
const MAT_Vector2& MAT_Vector2::GetStaticMaximum()
{
    return kVector2Maximum;
}

// ---- MAT_Vector3 ----

float MAT_Vector3::Vector3_GetPitch() const
{
    // Positive z gives a positive pitch and the length does not matter: (3, 4, 5) gives atan2(5,
    // 5) = pi/4.
    if (z == 0.0f) return 0.0f;
    if (x == 0.0f && y == 0.0f) return z < 0.0f ? -kHalfPi : kHalfPi;
    return std::atan2(z, std::sqrt(x * x + y * y));
}

void MAT_Vector3::Vector3_GetHeadingAndPitch(float* heading, float* pitch) const
{
    *heading = MAT_Vector2{x, y}.Vector2_GetHeading();
    *pitch = Vector3_GetPitch();
}

MOS_StringT<24, 1> MAT_Vector3::Vector3_ToString(char16_t separator) const
{
    const float v[3] = {x, y, z};
    return JoinComponents(v, 3, separator);
}

MAT_Vector3 MAT_Vector3::Vector3_SetFromAngles(const MAT_Angle& heading, const MAT_Angle& pitch)
{
    // Inverse of the heading and pitch getters: both angles 0 give (0, 1, 0), and heading pi/2
    // gives (-1, 0, 0) up to rounding.
    return {-heading.sine * pitch.cosine, heading.cosine * pitch.cosine, pitch.sine};
}

// A NaN in any component fails its comparison, so the result is 0.
int MAT_Vector3::Vector3_IsNearlyEqual(const MAT_Vector3& a, const MAT_Vector3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
                   std::fabs(a.z - b.z) <= tolerance
               ? 1
               : 0;
}

int MAT_Vector3::Vector3_SetIfDifferent(const MAT_Vector3& other)
{
    // The comparison is with the kept value, so small steps in one direction add up until they
    // pass the tolerance.
    if (Vector3_IsNearlyEqual(*this, other, MAT_kZero)) return 0;
    *this = other;
    return 1;
}

float MAT_DivideBySquareRoot(float a, float b)
{
    const float root = std::sqrt(b);
    // The limit falls at b = 2^-40. A negative b gives a NaN root, which passes this test and is
    // returned as NaN.
    if (std::fabs(root) <= MAT_kZero) return 1.0f;
    return a / root;
}

const MAT_Vector3& MAT_Vector3::GetStaticZero()
{
    return kVector3Zero;
}
const MAT_Vector3& MAT_Vector3::GetOne()
{
    return kVector3One;
}

MOS_StringT<24, 1> MAT_Vector4::Vector4_ToString(char16_t separator) const
{
    const float v[4] = {x, y, z, w};
    return JoinComponents(v, 4, separator);
}

const MAT_Vector4& MAT_Vector4::GetStaticZero()
{
    return kVector4Zero;
}

// ---- MAT_Angle ----

void MAT_Angle::Angle_Add(float radians)
{
    // Angle_Set refreshes sine and cosine and turns a sum near 0 into the exact zero state. Adding
    // 1 to 3 gives about -2.28.
    Angle_Set(MAT_WrapAngle(angle + radians));
}

void MAT_Angle::Angle_SetFromDirection(const MAT_Vector2& direction)
{
    Angle_Set(direction.Vector2_GetAngle());
}
