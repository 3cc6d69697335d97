/*
 * Seeds the twister state, turns it once over its full length, and scales its draws into integer
 * and float ranges.
 */
#include "base/mat_rng_uniform.h"

#include "base/mos_static.h"

void MAT_RNG_Uniform::RNG_Uniform_Seed(uint32_t seed)
{
    uint32_t s = seed == 0 ? kDefaultSeed : seed;
    // An even seed is made odd: 4 becomes 9, so both give the same sequence.
    if ((s & 1u) == 0) s = 2u * s + 1u;
    uint32_t x = s;
    for (uint32_t i = 0; i < kStateSize; ++i)
    {
        state[i] = s == kDefaultSeed ? x : x + i + 1u;
        x *= 69069u;
    }
    partner = 397;
    current = 0;
    // 624 twists bring current back to 0 and partner back to 397.
    for (uint32_t i = 0; i < kStateSize; ++i) TwistCurrent();
}

MAT_RNG_Uniform& MAT_RNG_Uniform::GetStaticGenerator()
{
    static MOS_Static::Node<MAT_RNG_Uniform, 1> node;
    return *node.Node_GetInstance([](MAT_RNG_Uniform* generator)
                                  { new (generator) MAT_RNG_Uniform(kDefaultSeed); });
}

uint32_t MAT_GetRandomInRange(uint32_t a, uint32_t b)
{
    // Wraps to 0 for the whole range, where % would divide by zero.
    const uint32_t n = b - a + 1u;
    const uint32_t draw = MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next();
    return n == 0 ? a + draw : a + draw % n;
}

float MAT_RandomInRange(float minimum, float maximum, MAT_RNG_Uniform& generator)
{
    // Draws near 2^32 round up to it as floats, so unit can be exactly 1.
    const float unit = float(generator.RNG_Uniform_Next()) * 2.3283064e-10f; // 2^-32
    return minimum + (maximum - minimum) * unit;
}
