// Four floats in one register, for the per-tick writes and checks of placements and rotations:
// each lane does the same arithmetic, in the same order, as the scalar code it replaces, so the
// results keep their bits. GCC and Clang vector types; SSE where the target has it.
#pragma once

#include "base/mat_coordinate_system.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using SGS_Float4 = float __attribute__((vector_size(16)));
using SGS_Int4 = int32_t __attribute__((vector_size(16)));

static_assert(sizeof(MAT_CoordinateSystem) == 48, "a coordinate system is twelve packed floats");
static_assert(sizeof(MAT_Matrix3) == 36, "a matrix is nine packed floats");

inline SGS_Float4 SGS_Load4(const float* p)
{
    SGS_Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void SGS_Store4(float* p, SGS_Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// Bit i set when lane i is true (all ones).
inline int32_t SGS_LaneMask(SGS_Int4 m)
{
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_castsi128_ps(reinterpret_cast<__m128i>(m)));
#else
    return (m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8);
#endif
}

// Bit i set when lane i of a and b hold the same bits.
inline int32_t SGS_SameLanes(SGS_Float4 a, SGS_Float4 b)
{
    return SGS_LaneMask(reinterpret_cast<SGS_Int4>(a) == reinterpret_cast<SGS_Int4>(b));
}

// Bit i set when |a - b| <= tolerance in lane i (false for NaN, as the scalar test).
inline int32_t SGS_NearLanes(SGS_Float4 a, SGS_Float4 b, float tolerance)
{
    const SGS_Int4 magnitude = reinterpret_cast<SGS_Int4>(a - b) & 0x7FFFFFFF;
    return SGS_LaneMask(reinterpret_cast<SGS_Float4>(magnitude) <= tolerance);
}
