// The program's pseudo-random generator: MT19937 with its own seeding and one twist per draw.
// A plain value; an instance is used by one thread at a time.
#pragma once

#include <cstdint>

struct MAT_RNG_Uniform
{
    static constexpr uint32_t kDefaultSeed = 0x2F6B4E35u;
    static constexpr uint32_t kStateSize = 624;

    uint32_t state[kStateSize];
    uint32_t partner; // (current + 397) mod 624
    uint32_t current; // the word the next draw returns

    MAT_RNG_Uniform() { RNG_Uniform_Seed(kDefaultSeed); }
    explicit MAT_RNG_Uniform(uint32_t seed) { RNG_Uniform_Seed(seed); }

    // A seed of 0 selects the default seed.
    void RNG_Uniform_Seed(uint32_t seed);
    uint32_t RNG_Uniform_Next()
    {
        const uint32_t y = state[current];
        TwistCurrent();
        return Temper(y);
    }

    // The shared generator, seeded with the default seed on first use.
    static MAT_RNG_Uniform& GetStaticGenerator();

    static uint32_t Temper(uint32_t y)
    {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    void TwistCurrent()
    {
        const uint32_t i = current;
        const uint32_t i1 = i + 1 == kStateSize ? 0 : i + 1;
        const uint32_t y = (state[i] & 0x80000000u) | (state[i1] & 0x7FFFFFFFu);
        state[i] = state[partner] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        current = i1;
        partner = partner + 1 == kStateSize ? 0 : partner + 1;
    }
};

// a + draw mod (b - a + 1) from the shared generator; the whole 32-bit range gives a + draw.
uint32_t MAT_GetRandomInRange(uint32_t a, uint32_t b);

// minimum + (maximum - minimum) x (next draw of the generator x 2^-32).
float MAT_RandomInRange(float minimum, float maximum, MAT_RNG_Uniform& generator);
