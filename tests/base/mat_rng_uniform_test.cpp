#include "base/mat_rng_uniform.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

namespace
{
// The state before the seeding twist, as the seeding fills it.
void FillUntwisted(uint32_t seed, uint32_t out[624])
{
    uint32_t s = seed == 0 ? MAT_RNG_Uniform::kDefaultSeed : seed;
    if ((s & 1u) == 0) s = 2u * s + 1u;
    uint32_t x = s;
    for (uint32_t i = 0; i < 624; ++i)
    {
        out[i] = s == MAT_RNG_Uniform::kDefaultSeed ? x : x + i + 1u;
        x *= 69069u;
    }
}

// The reference generator started from a given untwisted state.
std::unique_ptr<std::mt19937> ReferenceFrom(const uint32_t untwisted[624])
{
    std::stringstream s;
    for (int i = 0; i < 624; ++i) s << untwisted[i] << ' ';
    s << 624; // index at the end of the block: the first draw twists the whole block
    auto reference = std::make_unique<std::mt19937>();
    s >> *reference;
    return reference;
}
} // namespace

TEST(MatRngUniform, StandardSequenceFromTheStandardState)
{
    // Fill with the reference initialisation for seed 5489; after one pass of 624 draws the state is the
    // block-twisted state, and the draws that follow are the reference outputs.
    MAT_RNG_Uniform rng(1);
    rng.state[0] = 5489u;
    for (uint32_t i = 1; i < 624; ++i)
        rng.state[i] = 1812433253u * (rng.state[i - 1] ^ (rng.state[i - 1] >> 30)) + i;
    rng.current = 0;
    rng.partner = 397;
    for (int i = 0; i < 624; ++i) rng.RNG_Uniform_Next();
    EXPECT_EQ(rng.current, 0u);
    EXPECT_EQ(rng.partner, 397u);
    const uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (uint32_t e : expected) EXPECT_EQ(rng.RNG_Uniform_Next(), e);
    std::mt19937 reference; // seeded with 5489
    reference.discard(5);
    for (int i = 5; i < 2000; ++i) ASSERT_EQ(rng.RNG_Uniform_Next(), reference()) << i;
}

TEST(MatRngUniform, SeedingMatchesReferenceFromSameState)
{
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, MAT_RNG_Uniform::kDefaultSeed})
    {
        SCOPED_TRACE(seed);
        uint32_t untwisted[624];
        FillUntwisted(seed, untwisted);
        auto reference = ReferenceFrom(untwisted);
        MAT_RNG_Uniform rng(seed);
        EXPECT_EQ(rng.current, 0u);
        EXPECT_EQ(rng.partner, 397u);
        for (int i = 0; i < 1500; ++i) ASSERT_EQ(rng.RNG_Uniform_Next(), (*reference)()) << i;
    }
}

TEST(MatRngUniform, SeedRules)
{
    const auto first = [](uint32_t seed)
    {
        MAT_RNG_Uniform r(seed);
        uint32_t v[4];
        for (uint32_t& x : v) x = r.RNG_Uniform_Next();
        return std::vector<uint32_t>(v, v + 4);
    };
    EXPECT_EQ(first(0), first(MAT_RNG_Uniform::kDefaultSeed));
    EXPECT_EQ(first(1000), first(2001));
    EXPECT_NE(first(1000), first(1001));
    EXPECT_EQ(MAT_RNG_Uniform::Temper(0), 0u);

    // Instances do not share state.
    MAT_RNG_Uniform a(77), b(77), other(5);
    for (int i = 0; i < 100; ++i)
    {
        other.RNG_Uniform_Next();
        ASSERT_EQ(a.RNG_Uniform_Next(), b.RNG_Uniform_Next());
    }
}

TEST(MatRngUniform, RangeDraws)
{
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(MAT_GetRandomInRange(7, 7), 7u);
        const uint32_t v = MAT_GetRandomInRange(10, 12);
        EXPECT_GE(v, 10u);
        EXPECT_LE(v, 12u);
    }
    // The whole range returns the raw draw.
    MAT_RNG_Uniform copy = MAT_RNG_Uniform::GetStaticGenerator();
    EXPECT_EQ(MAT_GetRandomInRange(0, 0xFFFFFFFFu), copy.RNG_Uniform_Next());
}

TEST(MatRngUniform, FloatRangeDrawsFromTheGivenGenerator)
{
    MAT_RNG_Uniform a(9), b(9);
    const MAT_RNG_Uniform shared = MAT_RNG_Uniform::GetStaticGenerator();
    for (int i = 0; i < 50; ++i)
    {
        const uint32_t raw = b.RNG_Uniform_Next();
        const float expected = 2.0f + (5.0f - 2.0f) * (float(raw) * 2.3283064e-10f);
        const float v = MAT_RandomInRange(2.0f, 5.0f, a);
        ASSERT_EQ(v, expected);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 5.0f);
    }
    EXPECT_EQ(MAT_RandomInRange(3.0f, 3.0f, a), 3.0f);
    // The shared generator is not touched.
    MAT_RNG_Uniform copy = shared;
    EXPECT_EQ(MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Next(), copy.RNG_Uniform_Next());
}
