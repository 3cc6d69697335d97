// The pictures of screen and video items: a DJ screen's centred copy of a 512 x 256 picture into
// its 512 x 256 frame, unchanged (the row comparison only) and changed (compared, then copied), and
// a video item's copy of an 800 x 512 page into its 512 x 256 picture turned upside down. "ours"
// runs the embeds' copies; "peer" does the same rows with std::memcmp and std::memcpy in plain
// loops. CPU time; the counter gives microseconds per picture.
#include "scene/embeds/emb_dj_screen.h"
#include "scene/embeds/emb_video.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr int32_t kW = 512, kH = 256;

EMB_DJScreen::Picture ScreensPattern(int32_t w, int32_t h, uint32_t salt)
{
    EMB_DJScreen::Picture p;
    p.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.Bitmap_At(x, y) = 0xFF000000u | salt << 20 | uint32_t(y) << 10 | uint32_t(x);
    return p;
}

void ScreensCounter(benchmark::State& state)
{
    state.counters["us_per_picture"] = benchmark::Counter(
        double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OursCopyCentred(benchmark::State& state, bool changed)
{
    EMB_DJScreen screen;
    const EMB_DJScreen::Picture pictures[2] = {ScreensPattern(kW, kH, 1), ScreensPattern(kW, kH, 2)};
    EMB_DJScreen::Picture target;
    target.Reconstruct(kW, kW);
    screen.DJScreen_CopyCentred(pictures[0], target, {kW, kH});
    int which = 0;
    for (auto _ : state)
    {
        if (changed) which ^= 1;
        benchmark::DoNotOptimize(screen.DJScreen_CopyCentred(pictures[which], target, {kW, kH}));
        benchmark::ClobberMemory();
    }
    ScreensCounter(state);
}

// The same rows upside down: compared until the first difference, copied from there on.
int32_t PeerCopy(const EMB_DJScreen::Picture& picture, EMB_DJScreen::Picture& target)
{
    bool changed = false;
    const size_t bytes = size_t(kW) * sizeof(uint32_t);
    for (int32_t i = 0; i < kH; ++i)
    {
        uint32_t* to = target.Bitmap_GetRow(kH - 1 - i);
        const uint32_t* from = picture.Bitmap_GetRow(i);
        if (!changed && std::memcmp(to, from, bytes) == 0) continue;
        changed = true;
        std::memcpy(to, from, bytes);
    }
    return changed ? 1 : 0;
}

void PeerCopyCentred(benchmark::State& state, bool changed)
{
    const EMB_DJScreen::Picture pictures[2] = {ScreensPattern(kW, kH, 1), ScreensPattern(kW, kH, 2)};
    EMB_DJScreen::Picture target;
    target.Reconstruct(kW, kW);
    PeerCopy(pictures[0], target);
    int which = 0;
    for (auto _ : state)
    {
        if (changed) which ^= 1;
        benchmark::DoNotOptimize(PeerCopy(pictures[which], target));
        benchmark::ClobberMemory();
    }
    ScreensCounter(state);
}

PIG_Bitmap32 ScreensPage()
{
    PIG_Bitmap32 page;
    page.Reconstruct(800, 512);
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 800; ++x)
            page.Bitmap_At(x, y) = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
    return page;
}

void OursVideoCopy(benchmark::State& state)
{
    const PIG_Bitmap32 page = ScreensPage();
    PIG_Bitmap32 picture;
    picture.Reconstruct(kW, kH);
    for (auto _ : state)
    {
        EMB_Video::Video_CopyPage(page, picture, {800, 512});
        benchmark::ClobberMemory();
    }
    ScreensCounter(state);
}

void PeerVideoCopy(benchmark::State& state)
{
    const PIG_Bitmap32 page = ScreensPage();
    PIG_Bitmap32 picture;
    picture.Reconstruct(kW, kH);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kH; ++i)
            std::memcpy(picture.Bitmap_GetRow(i), page.Bitmap_GetRow(kH - 1 - i), size_t(kW) * 4);
        benchmark::ClobberMemory();
    }
    ScreensCounter(state);
}

void OursUnchanged(benchmark::State& state)
{
    OursCopyCentred(state, false);
}
void PeerUnchanged(benchmark::State& state)
{
    PeerCopyCentred(state, false);
}
void OursChanged(benchmark::State& state)
{
    OursCopyCentred(state, true);
}
void PeerChanged(benchmark::State& state)
{
    PeerCopyCentred(state, true);
}
} // namespace

BENCHMARK(OursUnchanged)->Name("ours:copy_centred_unchanged")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerUnchanged)->Name("peer:copy_centred_unchanged")->Unit(benchmark::kMicrosecond);
BENCHMARK(OursChanged)->Name("ours:copy_centred_changed")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerChanged)->Name("peer:copy_centred_changed")->Unit(benchmark::kMicrosecond);
BENCHMARK(OursVideoCopy)->Name("ours:video_copy")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerVideoCopy)->Name("peer:video_copy")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
