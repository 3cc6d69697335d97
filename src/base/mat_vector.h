// Vectors, the angle with cached sine and cosine, and the shared math constants and functions.
// Axes: z up, y forward, x right; radians; row vectors. 2^-20 counts as zero.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

template <int N, int G> class MOS_StringT;

constexpr float MAT_kPi = 3.14159265358979f;
constexpr float MAT_kHalfPi = 1.57079632679490f;
constexpr float MAT_kDegreesToRadians = 0.017453292f;
constexpr float MAT_kZero = 9.5367431640625e-7f;       // 2^-20
constexpr float MAT_kEpsilon = 1.1920928955078125e-7f; // 2^-23

float MAT_Sin(float a);
float MAT_Cos(float a);
inline void MAT_SinCos(float a, float* sine, float* cosine)
{
    *sine = std::sin(a);
    *cosine = std::cos(a);
}
float MAT_Round(float x, int32_t decimals);
// Brings an angle into [-pi, pi); unchanged when |a| < pi.
inline float MAT_WrapAngle(float a)
{
    if (std::fabs(a) < MAT_kPi) return a;
    const float turns = (a + MAT_kPi) * 0.15915494f;
    return (turns - std::floor(turns)) * 6.2831855f - MAT_kPi;
}
// The signed difference to - from, in [-pi, pi).
float MAT_GetAngleDifference(float from, float to);
// b - a in [-pi, pi): angles of one sign differ directly (modulo 2 pi beyond pi), angles of opposite
// signs by their wrapped values.
float MAT_AngleDifference(float a, float b);
inline float MAT_DegToRad(float degrees)
{
    return degrees * MAT_kDegreesToRadians;
}
// a / sqrt(b), or 1 when sqrt(b) is within 2^-20 of zero.
float MAT_DivideBySquareRoot(float a, float b);
const float& MAT_GetPi();
const float& MAT_GetHalfPi();
const float& MAT_GetStaticDegreesToRadians();
const float& MAT_GetStaticRadiansToDegrees();
// Spherical interpolation of two n-element vectors; out may equal a or b but not overlap them partially.
void MAT_SlerpArray(float* out, const float* a, const float* b, int32_t n, float t);

struct MAT_Vector2
{
    float x, y;

    // Heading atan2(-x, y) with y = 0 answered directly.
    float Vector2_GetHeading() const;
    float Vector2_GetAngle() const;
    // The component texts ("%f" without trailing zeros) joined by the separator.
    MOS_StringT<24, 1> Vector2_ToString(char16_t separator) const;

    static const MAT_Vector2& GetStaticZero();
    static const MAT_Vector2& GetStaticOne();
    static const MAT_Vector2& GetStaticMaximum();
};

// Equal bit patterns (so -0 differs from 0 and a NaN can equal itself).
inline bool MAT_SameBits(const MAT_Vector2& a, const MAT_Vector2& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct MAT_Angle;

struct MAT_Vector3
{
    float x, y, z;

    float Vector3_GetPitch() const;
    void Vector3_GetHeadingAndPitch(float* heading, float* pitch) const;
    MOS_StringT<24, 1> Vector3_ToString(char16_t separator) const;
    // Unit direction from heading and pitch.
    static MAT_Vector3 Vector3_SetFromAngles(const MAT_Angle& heading, const MAT_Angle& pitch);
    float Vector3_GetLengthSquared() const { return x * x + y * y + z * z; }
    // In place; a vector of (nearly) zero length stays unchanged.
    void Normalize();
    MAT_Vector3 Vector3_GetNormalized() const;
    // 1 when no component of a and b differs by more than the tolerance.
    static int Vector3_IsNearlyEqual(const MAT_Vector3& a, const MAT_Vector3& b, float tolerance);
    // Takes the other's components when one differs by more than 2^-20; 1 when it did.
    int Vector3_SetIfDifferent(const MAT_Vector3& other);

    static const MAT_Vector3& GetStaticZero();
    static const MAT_Vector3& GetOne();
};

// ---- inline: normalised every tick for every walking body ----

inline void MAT_Vector3::Normalize()
{
    const float d = Vector3_GetLengthSquared();
    if (d <= MAT_kZero) return;
    const float len = std::sqrt(d);
    if (len <= MAT_kZero) return;
    x /= len;
    y /= len;
    z /= len;
}

inline MAT_Vector3 MAT_Vector3::Vector3_GetNormalized() const
{
    const float len = std::sqrt(Vector3_GetLengthSquared());
    if (len <= MAT_kZero) return *this;
    return {x / len, y / len, z / len};
}

inline bool operator==(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline MAT_Vector3 operator+(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline MAT_Vector3 operator-(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline MAT_Vector3 operator-(const MAT_Vector3& a)
{
    return {-a.x, -a.y, -a.z};
}
inline MAT_Vector3 operator*(const MAT_Vector3& a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}
inline float MAT_Dot(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline MAT_Vector3 MAT_Cross(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Component-wise product.
inline MAT_Vector3 MAT_Scale(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

struct MAT_Vector4
{
    float x, y, z, w;

    MOS_StringT<24, 1> Vector4_ToString(char16_t separator) const;

    static const MAT_Vector4& GetStaticZero();
};

// An angle in [-pi, pi) with its sine and cosine; a zero angle has flag 1, angle 0, sine 0, cosine 1.
struct MAT_Angle
{
    int32_t isZero = 1;
    float angle = 0.0f;
    float sine = 0.0f;
    float cosine = 1.0f;

    MAT_Angle() = default;
    // The angle of the given radians, wrapped into [-pi, pi) (MAT_Angle(x) never fills the flag).
    explicit MAT_Angle(float radians) { Angle_Set(radians); }

    void Angle_Set(float radians)
    {
        if (std::fabs(radians) <= MAT_kZero)
        {
            Angle_SetZero();
            return;
        }
        angle = MAT_WrapAngle(radians);
        if (std::fabs(angle) <= MAT_kZero)
        {
            Angle_SetZero();
            return;
        }
        isZero = 0;
        MAT_SinCos(angle, &sine, &cosine);
    }
    void Angle_Add(float radians);
    void Angle_SetFromDirection(const MAT_Vector2& direction);
    void Angle_SetZero() { *this = MAT_Angle(); }
};
