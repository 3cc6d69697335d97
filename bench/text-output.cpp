// Text output and bitmap resampling benchmarks.
#include "bench_markup.h"
#include "picture/font/pig_text_output.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// ---- text output: layout and drawing of many lines ----
namespace
{
// 10,000 lines of Latin text with accents, digits, punctuation and some colour and underline markup.
const std::vector<MarkedLine>& TextLines()
{
    // Built on the first call and kept until exit. The benchmark calls this before its loop, so
    // the building is not timed, and the fixed seed gives the same lines in every run.
    static const std::vector<MarkedLine> lines = []
    {
        const char16_t* pieces[] = {
            u"Grüße aus München, ",
            u"ça va très bien, merci! ",
            u"¿Qué tal, Señor Núñez? ",
            u"[c=FF8000FF]orange[/c] balloons ",
            u"[u]underlined[/u] words ",
            u"Party at 20:00 (room #42); ",
            u"score=12345, level 7. ",
            u"Zoë & Chloé – «déjà vu» ",
            u"[c]note[/c]: ",
            u"Ärger über Öl? ",
            u"İyi akşamlar, ",
            u"well… ",
        };
        std::vector<MarkedLine> out;
        unsigned seed = 4711;
        for (int n = 0; n < 10000; ++n)
        {
            std::u16string raw;
            seed = seed * 1103515245u + 12345u;
            // Bits 16 and up are used because the low bits of such a generator repeat after short
            // periods. The remainder is 0 to 5, so a line has 4 to 9 pieces.
            const int count = 4 + int((seed >> 16) % 6);
            for (int i = 0; i < count; ++i)
            {
                seed = seed * 1103515245u + 12345u;
                // Each piece closes the tags it opens, so a line made of whole pieces has balanced
                // markup whatever the order. The divisor follows the length of the array, now 12.
                raw += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
            }
            out.push_back(StripMarkup(raw));
        }
        return out;
    }();
    return lines;
}

// Returns null when the font can't be opened. The result of the single attempt is kept in a
// static, so later calls neither open the font again nor retry a failure. The font is static as
// well, because its address is handed out.
PIG_Font* GeneratedFont()
{
    static PIG_Font font;
    static const int32_t opened = font.Open(
        MOS_FileName((std::string(TARVO_GENERATED_CONTENT) + "/gui/font/garamond_18pt").c_str()), 0);
    return opened ? &font : nullptr;
}

void Ours_TextOutputLines(benchmark::State& state)
{
    PIG_Font* font = GeneratedFont();
    if (!font)
    {
        // After reporting the error the function has to return before the loop, as everything
        // below uses the font pointer.
        state.SkipWithError("generated font gui/font/garamond_18pt not found");
        return;
    }
    const std::vector<MarkedLine>& lines = TextLines();
    int64_t glyphs = 0;
    // Counts the UTF-16 units of the stripped texts, spaces included and markup tags left out.
    for (const MarkedLine& line : lines) glyphs += int64_t(line.text.size());
    const int32_t height = font->GetHeight();
    PIG_Bitmap16 target;
    // Eight text lines high and 400 pixels wide, the same rectangle as the clip below. With a font
    // height of 20 that would be 400 x 160.
    target.Reconstruct(400, 8 * height);
    for (auto _ : state)
    {
        for (const MarkedLine& line : lines)
        {
            // Each line gets a fresh output object, so setting it up and tearing it down count in
            // the result. All lines go to the one target, which this loop doesn't clear in
            // between.
            PIG_TextOutput out;
            out.m_Target = &target;
            out.m_Font = font;
            out.m_Clip = {0, 0, 400, 8 * height};
            out.m_Wrap = 1;
            out.TextOutput_SetText(MOS_StringTemp(line.text.data(), int32_t(line.text.size())));
            // The command objects stay owned by the static lines, which outlive out; only plain
            // pointers are passed here.
            for (const auto& command : line.commands) out.TextOutput_AppendCommand(command.get());
            out.TextOutput_Draw(nullptr);
            benchmark::DoNotOptimize(out.m_PenY);
        }
        benchmark::ClobberMemory();
    }
    // The count for one pass times the number of passes is the total; kIsRate divides it by the
    // measured time, so the report shows units per second.
    state.counters["glyphs"] =
        benchmark::Counter(double(glyphs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(Ours_TextOutputLines)->Name("ours:text_output_lines")->Unit(benchmark::kMillisecond);
// ---- end of text output ----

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
        // The shift and xor steps below turn zero into zero forever, so the seed must not be zero.
        uint32_t noise = 2463534242u;
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
            {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                // Between -32 and 31.
                const int32_t v = int32_t(noise & 63) - 32;
                // The sums can leave the range of a byte: at x = 2047 the first channel can reach
                // 255 + 31 = 286, and at x = 0 it can fall to -32. Without the clamp they would
                // wrap round to the opposite end.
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
    // The copy is made once, ahead of the timed loop. The output bitmap is also declared outside,
    // so it is the same object in each iteration.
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
    // Four bytes per pixel, 9,000,000 for 1500 x 1500, allocated before the clock starts. The
    // factors are widened first so that the product is computed in size_t.
    std::vector<uint8_t> out(size_t(size.x) * size_t(size.y) * 4);
    for (auto _ : state)
    {
        // This simple call filters the four channels alike, without weighting colour by alpha, so
        // BGRA data needs no reordering. When shrinking it uses the library's default filter,
        // Mitchell, which reads more source pixels per result than a box.
        benchmark::DoNotOptimize(stbir_resize_uint8(
            reinterpret_cast<const unsigned char*>(source.Bitmap_GetPixels()), source.Bitmap_GetWidth(),
            source.Bitmap_GetHeight(), source.Bitmap_GetStride(), out.data(), size.x, size.y, size.x * 4, 4));
        benchmark::DoNotOptimize(out.data());
    }
}

// The peer with the same filter as ours: its box filter (a trapezoid for non-integer ratios).
void PeerBox(benchmark::State& state, PIG_Point size)
{
    const PIG_Bitmap32& source = Source2048();
    std::vector<uint8_t> out(size_t(size.x) * size_t(size.y) * 4);
    for (auto _ : state)
    {
        // Alpha is again filtered as a plain channel, and the linear colour space means no sRGB
        // conversion. The null context makes the library get its scratch memory from malloc, which
        // counts in the time of each call.
        benchmark::DoNotOptimize(stbir_resize_uint8_generic(
            reinterpret_cast<const unsigned char*>(source.Bitmap_GetPixels()), source.Bitmap_GetWidth(),
            source.Bitmap_GetHeight(), source.Bitmap_GetStride(), out.data(), size.x, size.y, size.x * 4, 4,
            STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr));
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_OursResample1500(benchmark::State& state)
{
    // A ratio of about 1.37 source pixels per result pixel on each axis; the 700 case has about
    // 2.93. Neither is an integer, so the box windows overlap source pixels only in part.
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
void BM_PeerBoxResample1500(benchmark::State& state)
{
    PeerBox(state, {1500, 1500});
}
void BM_PeerBoxResample700(benchmark::State& state)
{
    PeerBox(state, {700, 700});
}
} // namespace resample_bench

// The number in this name is the side of the source; the target is 1500 x 1500. The names ending
// in to_700 give the other target.
BENCHMARK(resample_bench::BM_OursResample1500)->Name("ours:resample_2048")->Unit(benchmark::kMillisecond);
BENCHMARK(resample_bench::BM_PeerResample1500)->Name("peer:resample_2048")->Unit(benchmark::kMillisecond);
BENCHMARK(resample_bench::BM_OursResample700)
    ->Name("ours:resample_2048_to_700")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(resample_bench::BM_PeerResample700)
    ->Name("peer:resample_2048_to_700")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(resample_bench::BM_PeerBoxResample1500)->Name("box:resample_2048")->Unit(benchmark::kMillisecond);
BENCHMARK(resample_bench::BM_PeerBoxResample700)->Name("box:resample_2048_to_700")->Unit(benchmark::kMillisecond);

// ---- end of bitmap resampling ----

BENCHMARK_MAIN();
