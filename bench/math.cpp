// The hot math operations against the same operations on plain arrays, compiled alongside at -O2:
// 4x4 matrix products, vector transforms and quaternion slerp.
#include "base/mat_coordinate_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Each timed pass handles this many elements, and the memcpy sizes and float offsets of the peers
// derive from it.
constexpr int kCount = 1024;

// Advances the caller's seed and maps 16 of its bits to the range from -1 up to just below 1: bits
// of 49152 give 49152 / 32768 - 1 = 0.5.
float Value(unsigned& seed)
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 32768.0f - 1.0f;
}

// The seed is taken by value, so the same number gives the same matrices again; this is how both
// sides of a comparison get equal input. Braced lists are evaluated left to right, which fixes the
// order of the draws.
std::vector<MAT_Matrix4> Matrices(unsigned seed)
{
    std::vector<MAT_Matrix4> m(kCount);
    for (MAT_Matrix4& x : m)
        for (MAT_Vector4& r : x.row) r = {Value(seed), Value(seed), Value(seed), Value(seed)};
    return m;
}

std::vector<MAT_Vector4> Vectors(unsigned seed)
{
    std::vector<MAT_Vector4> v(kCount);
    // With w = 1 the origin row is added in full, so the vectors transform as points.
    for (MAT_Vector4& x : v) x = {Value(seed), Value(seed), Value(seed), 1.0f};
    return v;
}

std::vector<MAT_Quaternion> Rotations(unsigned seed)
{
    std::vector<MAT_Quaternion> q(kCount);
    for (MAT_Quaternion& x : q)
    {
        x = {Value(seed), Value(seed), Value(seed), Value(seed)};
        // The dot product of x with itself is its squared length; dividing by the root gives a
        // unit quaternion.
        const float n = std::sqrt(x.Quaternion_Dot(x));
        x = {x.x / n, x.y / n, x.z / n, x.w / n};
    }
    return q;
}

// ---- peer: plain arrays ----

// c = b * a (b applied first), rows as in the matrix layout: each row of b times a.
void PeerMultiply(const float a[16], const float b[16], float c[16])
{
    // Logical order of the rows: origin row last for the product, as (x, y, z, w) · rows x, y, z, origin.
    for (int i = 0; i < 4; ++i)
    {
        // Row 0 in storage is the origin, so v[3] weighs a[k] and v[0] weighs a[4 + k]. A row (5,
        // 0, 0, 1) of b gives 5 times a's x row plus a's origin. c must not overlap a or b, which
        // are still read while c is written.
        const float* v = b + 4 * i;
        for (int k = 0; k < 4; ++k)
            c[4 * i + k] = v[0] * a[4 + k] + v[1] * a[8 + k] + v[2] * a[12 + k] + v[3] * a[k];
    }
}

void PeerTransform(const float m[16], const float v[4], float out[4])
{
    // This is one row of the product above: v = (2, 0, 0, 1) gives twice the x row plus the
    // origin. out must not be v, since each component reads all of v.
    for (int k = 0; k < 4; ++k) out[k] = v[0] * m[4 + k] + v[1] * m[8 + k] + v[2] * m[12 + k] + v[3] * m[k];
}

// Avoids acos and sin: t is bent by a cubic whose strength depends on the angle, then the inputs
// are blended linearly and normalised.
void PeerSlerp(const float a[4], const float b[4], float t, float out[4])
{
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float sign = 1.0f;
    // A quaternion and its negative are the same rotation, so a negative dot product flips b to
    // take the shorter way. It also keeps d from going below 0 in the formula for k.
    if (d < 0.0f)
    {
        d = -d;
        sign = -1.0f;
    }
    // For d = 0, k is 0.585; for d = 1 it is about 0.018, so s stays close to t for nearby
    // rotations.
    const float e = 1.0f - 0.8227969f * d;
    const float k = 0.5854922f * (e * e);
    float s;
    // The upper half mirrors the lower: with d = 0, t = 0.25 gives s = 0.305 and t = 0.75 gives
    // 0.695. Both branches give 0.5 at the middle, and t = 1 gives exactly 1.
    if (t <= 0.5f)
        s = ((2.0f * t - 3.0f) * k * t + 1.0f + k) * t;
    else
    {
        const float u = 1.0f - t;
        s = 1.0f - ((2.0f * u - 3.0f) * k * u + 1.0f + k) * u;
    }
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (sign * b[i] - a[i]) * s;
    const float n = out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3];
    // n is the squared length. The root and division are skipped when it is already 1 within float
    // epsilon, or so near 0 that dividing would blow up; out then keeps the plain blend.
    if (std::fabs(n - 1.0f) <= 1.1920929e-7f || std::fabs(n) <= 1.1920929e-7f) return;
    const float len = std::sqrt(n);
    for (int i = 0; i < 4; ++i) out[i] /= len;
}

// ---- benchmarks ----

void Ours_Matrix4Multiply(benchmark::State& state)
{
    const std::vector<MAT_Matrix4> a = Matrices(1), b = Matrices(2);
    std::vector<MAT_Matrix4> c(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i) c[i] = a[i].Matrix4_Multiply(b[i]);
        // Exposing the pointer and clobbering memory makes the stores count as used; otherwise the
        // compiler could drop the loop's work.
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void Peer_Matrix4Multiply(benchmark::State& state)
{
    const std::vector<MAT_Matrix4> a = Matrices(1), b = Matrices(2);
    std::vector<float> fa(16 * kCount), fb(16 * kCount), fc(16 * kCount);
    // The copy relies on MAT_Matrix4 being 16 packed floats: 16 * 1024 floats are 65536 bytes, 64
    // for each matrix. Padding in the type would shift each later matrix.
    std::memcpy(fa.data(), a.data(), fa.size() * sizeof(float));
    std::memcpy(fb.data(), b.data(), fb.size() * sizeof(float));
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i) PeerMultiply(&fa[16 * i], &fb[16 * i], &fc[16 * i]);
        benchmark::DoNotOptimize(fc.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void Ours_Transform(benchmark::State& state)
{
    // One matrix serves all the vectors, and the peer takes the same one from seed 3.
    const MAT_Matrix4 m = Matrices(3)[0];
    const std::vector<MAT_Vector4> v = Vectors(4);
    std::vector<MAT_Vector4> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i) out[i] = m.Matrix4_Transform(v[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void Peer_Transform(benchmark::State& state)
{
    const MAT_Matrix4 m = Matrices(3)[0];
    float fm[16];
    std::memcpy(fm, &m, sizeof fm);
    const std::vector<MAT_Vector4> v = Vectors(4);
    std::vector<float> fv(4 * kCount), out(4 * kCount);
    std::memcpy(fv.data(), v.data(), fv.size() * sizeof(float));
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i) PeerTransform(fm, &fv[4 * i], &out[4 * i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void Ours_Slerp(benchmark::State& state)
{
    const std::vector<MAT_Quaternion> a = Rotations(5), b = Rotations(6);
    std::vector<MAT_Quaternion> out(kCount);
    for (auto _ : state)
    {
        // The factor runs from 0 to about 1 over 64 elements and then starts again, so both ends
        // and both halves of the curve are exercised.
        for (int i = 0; i < kCount; ++i)
            out[i] =
                MAT_Quaternion::Quaternion_Slerp(a[i], b[i], static_cast<float>(i & 63) * (1.0f / 63.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void Peer_Slerp(benchmark::State& state)
{
    const std::vector<MAT_Quaternion> a = Rotations(5), b = Rotations(6);
    std::vector<float> fa(4 * kCount), fb(4 * kCount), out(4 * kCount);
    // PeerSlerp treats the four components alike, so their order in MAT_Quaternion does not matter
    // here.
    std::memcpy(fa.data(), a.data(), fa.size() * sizeof(float));
    std::memcpy(fb.data(), b.data(), fb.size() * sizeof(float));
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            PeerSlerp(&fa[4 * i], &fb[4 * i], static_cast<float>(i & 63) * (1.0f / 63.0f), &out[4 * i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
} // namespace

// The time reported is for a whole pass of 1024 operations: 2048 ns means 2 ns each. The items
// rate is already per operation.
BENCHMARK(Ours_Matrix4Multiply)->Name("ours:matrix4_multiply");
BENCHMARK(Peer_Matrix4Multiply)->Name("peer:matrix4_multiply");
BENCHMARK(Ours_Transform)->Name("ours:vector_transform");
BENCHMARK(Peer_Transform)->Name("peer:vector_transform");
BENCHMARK(Ours_Slerp)->Name("ours:quaternion_slerp");
BENCHMARK(Peer_Slerp)->Name("peer:quaternion_slerp");

BENCHMARK_MAIN();
