// Text output and bitmap resampling benchmarks.

#include <benchmark/benchmark.h>

// ---- bitmap resampling: our scaling against stb_image_resize on a 2048 x 2048 BGRA picture ----

#include "base/mos_file_name.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_bitmap.h"

#include <cstdint>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace resample_bench
{
// Gradients with noise in every channel, alpha included.
const PIG_Bitmap32& Source2048()
{
    static const PIG_Bitmap32 bitmap = []
    {
        const int32_t n = 2048;
        PIG_Bitmap32 b;
        b.Reconstruct(n, n);
        uint32_t noise = 2463534242u;
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
            {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                const int32_t v = int32_t(noise & 63) - 32;
                auto clamp = [](int32_t c) { return uint8_t(c < 0 ? 0 : (c > 255 ? 255 : c)); };
                b.Bitmap_At(x, y) = {clamp(x / 8 + v), clamp(y / 8 - v), clamp((x + y) / 16 + v / 2),
                                     clamp(255 - x / 16 + v / 4)};
            }
        return b;
    }();
    return bitmap;
}

void Ours(benchmark::State& state, PIG_Point size)
{
    PIG_Bitmap32 source = Source2048();
    PIG_Bitmap32 out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PIG_ScaleBitmap(source, MOS_FileName(), size, &out, 80));
        benchmark::DoNotOptimize(out.Bitmap_GetPixels());
    }
}

void Peer(benchmark::State& state, PIG_Point size)
{
    const PIG_Bitmap32& source = Source2048();
    std::vector<uint8_t> out(size_t(size.x) * size_t(size.y) * 4);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(stbir_resize_uint8(
            reinterpret_cast<const unsigned char*>(source.Bitmap_GetPixels()), source.Bitmap_GetWidth(),
            source.Bitmap_GetHeight(), source.Bitmap_GetStride(), out.data(), size.x, size.y, size.x * 4, 4));
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_OursResample1500(benchmark::State& state)
{
    Ours(state, {1500, 1500});
}
void BM_PeerResample1500(benchmark::State& state)
{
    Peer(state, {1500, 1500});
}
void BM_OursResample700(benchmark::State& state)
{
    Ours(state, {700, 700});
}
void BM_PeerResample700(benchmark::State& state)
{
    Peer(state, {700, 700});
}
} // namespace resample_bench

BENCHMARK(resample_bench::BM_OursResample1500)->Name("ours:resample_2048")->Unit(benchmark::kMillisecond);
BENCHMARK(resample_bench::BM_PeerResample1500)->Name("peer:resample_2048")->Unit(benchmark::kMillisecond);
BENCHMARK(resample_bench::BM_OursResample700)
    ->Name("ours:resample_2048_to_700")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(resample_bench::BM_PeerResample700)
    ->Name("peer:resample_2048_to_700")
    ->Unit(benchmark::kMillisecond);

// ---- end of bitmap resampling ----

BENCHMARK_MAIN();
