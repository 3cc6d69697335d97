// Textures: the full mip chain of a 1024 x 1024 picture compressed to BC1 and to BC3 by our chain
// builder, against stb's block encoder called directly over the same levels; and a texture made
// from a 1024 x 1024 PNG file, against libpng reading the same file.

#include "picture/bitmap/pig_scale_bitmap.h"
#include "render/dre_texture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_dxt.h>
#pragma GCC diagnostic pop

namespace
{
// A power of two, so every halving is exact and the chain has 11 levels, from 1024 down to 1.
constexpr int32_t kSide = 1024;

// A photo-like picture; with alpha, a smooth alpha field.
PIG_Bitmap32 MakePicture(bool alpha)
{
    PIG_Bitmap32 b;
    b.Reconstruct(kSide, kSide);
    // The fixed seed makes separate calls return identical pictures, so ours and the peer compress
    // the same pixels.
    uint32_t noise = 12345;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            noise = noise * 1103515245u + 12345u;
            // Between -16 and 15.
            const int n = int((noise >> 16) & 31) - 16;
            const double s = std::sin(x * 0.013) * std::cos(y * 0.017);
            PIG_Color::BGRA_U8& p = b.Bitmap_At(x, y);
            p.b = uint8_t(std::clamp(128 + int(100 * s) + n, 0, 255));
            // Here the clamp is needed: x = 1023 gives 254, and noise of up to 7 would pass 255.
            // The blue sum above stays within 12 to 243 by itself.
            p.g = uint8_t(std::clamp(x * 255 / kSide + n / 2, 0, 255));
            p.r = uint8_t(std::clamp(y * 255 / kSide - n, 0, 255));
            // Without noise, between 8 and 248, so no pixel is fully opaque or fully transparent
            // when alpha is asked for.
            p.a = alpha ? uint8_t(std::clamp(128 + int(120 * std::sin((x + y) * 0.01)), 0, 255)) : 255;
        }
    return b;
}

// The levels of the chain: 1024 down to 1 by 2:1 box halving.
std::vector<PIG_Bitmap32> MakeLevels(const PIG_Bitmap32& top)
{
    std::vector<PIG_Bitmap32> levels{top};
    // Testing the width alone is enough because the pictures are square.
    while (levels.back().Bitmap_GetWidth() > 1)
    {
        // The result needs an object of its own: push_back may move the vector's storage, and with
        // it the level that back() refers to.
        PIG_Bitmap32 half;
        PIG_HalveBitmap(levels.back(), MOS_FileName(), 1, 1, &half);
        levels.push_back(half);
    }
    return levels;
}

void OursChain(benchmark::State& state, bool alpha)
{
    // The alpha choice reaches our side only through the pixels; nothing else in this function
    // tells BC1 from BC3.
    const PIG_Bitmap32 picture = MakePicture(alpha);
    DRE_Texture texture(MOS_StringT<24, 1>("bench"));
    for (auto _ : state)
    {
        // The chain takes the decoded picture over, as the file road hands it; the copy is not timed.
        state.PauseTiming();
        PIG_Bitmap32* decoded = new PIG_Bitmap32(picture);
        state.ResumeTiming();
        // Assigned as a whole in every iteration, so that no bit left from the previous round
        // stays set. The kind of source is stored from bit 8 upwards.
        texture.m_Flags = DRE_Texture::FLAG_POWER_OF_TWO | DRE_Texture::FLAG_COMPRESS |
                          (uint32_t(DRE_Texture::SOURCE_BITMAP) << 8);
        texture.Texture_AllocateMipMapChains(1);
        if (!texture.Texture_GetChain(0)->MipMapChain_AdoptBitmap(&decoded)) state.SkipWithError("chain");
        // The call above got the address of the pointer and so can clear it on taking the bitmap
        // over. Deleting null does nothing, so this line frees only a bitmap that was not taken.
        delete decoded;
        benchmark::DoNotOptimize(texture.Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_Data->data());
    }
    // Each level has a quarter of the pixels of the one before, so the chain adds up to 4/3 of the
    // top. For one iteration 4,194,304 / 3 rounds down to 1,398,101, exactly the sum of the 11
    // levels. Multiplying before dividing keeps the rounding to the very end.
    state.SetItemsProcessed(state.iterations() * kSide * kSide * 4 / 3);
}

// stb's encoder over the same levels (made once, outside the clock), blocks gathered as RGBA.
void PeerChain(benchmark::State& state, bool alpha)
{
    const std::vector<PIG_Bitmap32> levels = MakeLevels(MakePicture(alpha));
    std::vector<std::vector<uint8_t>> out(levels.size());
    for (auto _ : state)
        for (size_t l = 0; l < levels.size(); ++l)
        {
            const PIG_Bitmap32& b = levels[l];
            const int32_t w = b.Bitmap_GetWidth(), h = b.Bitmap_GetHeight();
            // Rounded up to whole blocks, so the 2 x 2 and 1 x 1 levels still take one block. The
            // top level has 256 x 256 blocks, which is 524,288 bytes at 8 bytes each.
            const int32_t across = (w + 3) / 4, down = (h + 3) / 4, bytes = alpha ? 16 : 8;
            // Allocates in the first iteration only; later ones find the size already right.
            out[l].resize(size_t(across) * size_t(down) * size_t(bytes));
            uint8_t* dest = out[l].data();
            for (int32_t by = 0; by < down; ++by)
                for (int32_t bx = 0; bx < across; ++bx, dest += bytes)
                {
                    uint8_t block[64];
                    for (int32_t k = 0; k < 4; ++k)
                        for (int32_t c = 0; c < 4; ++c)
                        {
                            // Positions beyond the edge repeat the last column or row: in the 2 x
                            // 2 level, columns 2 and 3 of the block both read column 1.
                            const PIG_Color::BGRA_U8& p = b.Bitmap_At(std::min(4 * bx + c, w - 1), std::min(4 * by + k, h - 1));
                            uint8_t* q = block + 16 * k + 4 * c;
                            // The encoder expects red first, whereas the bitmap holds BGRA.
                            q[0] = p.r, q[1] = p.g, q[2] = p.b, q[3] = p.a;
                        }
                    // Writes 16 bytes with alpha and 8 without. That must agree with bytes above,
                    // by which dest moves on.
                    stb_compress_dxt_block(dest, block, alpha ? 1 : 0, STB_DXT_HIGHQUAL);
                }
            benchmark::DoNotOptimize(out[l].data());
        }
    state.SetItemsProcessed(state.iterations() * kSide * kSide * 4 / 3);
}

void OursBc1(benchmark::State& state)
{
    OursChain(state, false);
}
void PeerBc1(benchmark::State& state)
{
    PeerChain(state, false);
}
void OursBc3(benchmark::State& state)
{
    OursChain(state, true);
}
void PeerBc3(benchmark::State& state)
{
    PeerChain(state, true);
}

const std::string& PngFile()
{
    static const std::string path = []
    {
        // The process id in the name keeps benchmark runs going on at the same time from using one
        // another's file.
        const std::string file =
            (std::filesystem::temp_directory_path() / ("bench_texture_" + std::to_string(::getpid()) + ".png")).string();
        const PIG_Bitmap32 picture = MakePicture(true);
        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                const PIG_Color::BGRA_U8& p = picture.Bitmap_At(x, y);
                uint8_t* q = &rgba[(size_t(y) * kSide + size_t(x)) * 4];
                q[0] = p.r, q[1] = p.g, q[2] = p.b, q[3] = p.a;
            }
        // The simplified libpng interface wants the structure zeroed and the version set before
        // any call.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr);
        std::atexit([] { std::remove(PngFile().c_str()); });
        return file;
    }();
    return path;
}

// A material's texture: power-of-two storage and a full chain of 32-bit levels.
void OursPngTexture(benchmark::State& state)
{
    // Asking for the path here creates the file before the loop starts, so writing the PNG is not
    // timed.
    const MOS_FileName file(PngFile().c_str());
    DRE_Texture texture(MOS_StringT<24, 1>("png"));
    const uint32_t flags = DRE_Texture::FLAG_POWER_OF_TWO;
    for (auto _ : state)
        if (texture.Texture_CreateFromFile(file, &flags, -1) != 0) state.SkipWithError("texture");
}

void PeerPngTexture(benchmark::State& state)
{
    std::vector<uint8_t> pixels;
    for (auto _ : state)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, PngFile().c_str())) state.SkipWithError("png");
        // Must stand between the two read calls: the first fills in the format of the file, and
        // this replaces it with the wanted one. PNG_IMAGE_SIZE depends on it and gives 4,194,304
        // bytes for four channels.
        image.format = PNG_FORMAT_BGRA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        // The peer stops at the decoded pixels and builds no smaller levels.
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
} // namespace

BENCHMARK(OursBc1)->Name("ours:bc1_chain_1024")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerBc1)->Name("peer:bc1_chain_1024")->Unit(benchmark::kMillisecond);
BENCHMARK(OursBc3)->Name("ours:bc3_chain_1024")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerBc3)->Name("peer:bc3_chain_1024")->Unit(benchmark::kMillisecond);
BENCHMARK(OursPngTexture)->Name("ours:png_texture_1024")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerPngTexture)->Name("peer:png_texture_1024")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
