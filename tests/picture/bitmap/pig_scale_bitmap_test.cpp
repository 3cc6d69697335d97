/*
 * Checks halving, scaling and the pixel-by-pixel reader, first with small pictures whose results
 * can be worked out by hand. Larger cases compare PIG_ScaleBitmap with ReferenceResample, a slow
 * version that halves while it can and then averages the source area under each target pixel, with
 * ReferenceBilinear supplying the partly covered pixels. That comparison is exact, so a change in
 * the rounding or sampling of the scaler must be repeated in the reference. The last test checks
 * that opaque input gives opaque output.
 */
#include "../picture_test_util.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace
{
uint32_t Word(const PIG_Bitmap32& b, int32_t x, int32_t y)
{
    return PIG_PixelWord(b.Bitmap_At(x, y));
}

// Builds a picture one pixel high. Words below 256 fill only the lowest channel and leave the
// others zero, so the averages expected in the tests can be read as plain numbers.
PIG_Bitmap32 Row(std::initializer_list<uint32_t> words)
{
    PIG_Bitmap32 b;
    b.Reconstruct(int32_t(words.size()), 1);
    int32_t x = 0;
    for (uint32_t w : words) b.Bitmap_At(x++, 0) = PIG_PixelFromWord(w);
    return b;
}
} // namespace

TEST(PictureBitmapScale, HalvingCases)
{
    // Pair average, both ways, odd widths and the one-pixel-wide case.
    PIG_Bitmap32 b = Row({0xFF, 0x00});
    // The two numbers after the file name switch halving on for the width and the height. Source
    // and destination may be the same bitmap. The average of 255 and 0 is 127.5 and is cut to 127,
    // or 0x7F.
    EXPECT_EQ(PIG_HalveBitmap(b, MOS_FileName(), 1, 0, &b), (PIG_Point{1, 1}));
    EXPECT_EQ(Word(b, 0, 0), 0x7Fu);

    PIG_Bitmap32 square;
    square.Reconstruct(2, 2);
    square.Bitmap_At(0, 0) = PIG_PixelFromWord(255);
    square.Bitmap_At(1, 0) = PIG_PixelFromWord(0);
    square.Bitmap_At(0, 1) = PIG_PixelFromWord(255);
    square.Bitmap_At(1, 1) = PIG_PixelFromWord(0);
    PIG_Bitmap32 half;
    EXPECT_EQ(PIG_HalveBitmap(square, MOS_FileName(), 1, 1, &half), (PIG_Point{1, 1}));
    EXPECT_EQ(Word(half, 0, 0), 127u);

    PIG_Bitmap32 seven = Row({10, 20, 30, 40, 50, 60, 91});
    // Seven columns become three, and the last one takes in the leftover column so that no pixel
    // is lost.
    EXPECT_EQ(PIG_HalveBitmap(seven, MOS_FileName(), 1, 0, &seven), (PIG_Point{3, 1}));
    EXPECT_EQ(Word(seven, 0, 0), 15u);
    EXPECT_EQ(Word(seven, 2, 0), 67u); // (50 + 60 + 91) / 3

    PIG_Bitmap32 nine;
    nine.Reconstruct(3, 3);
    for (int32_t i = 0; i < 9; ++i) nine.Bitmap_GetPixels()[i] = PIG_PixelFromWord(uint32_t(i * 10));
    // With both sides odd, the single cell covers all nine pixels: 0 to 80 add up to 360, and a
    // ninth of that is 40.
    EXPECT_EQ(PIG_HalveBitmap(nine, MOS_FileName(), 1, 1, &nine), (PIG_Point{1, 1}));
    EXPECT_EQ(Word(nine, 0, 0), 40u);

    PIG_Bitmap32 one = Row({5});
    // Sizes round down, so a width of 1 becomes 0. The next call, without a destination, works on
    // what this one left in the same bitmap.
    EXPECT_EQ(PIG_HalveBitmap(one, MOS_FileName(), 1, 0, &one), (PIG_Point{0, 1}));
    EXPECT_EQ(PIG_HalveBitmap(one, MOS_FileName(), 1, 0, nullptr), (PIG_Point{0, 0}));
}

TEST(PictureBitmapScale, ScaleBitmap)
{
    // Same size without destination or file: nothing, result 1.
    PIG_Bitmap32 b = PatternBitmap(6, 4);
    EXPECT_EQ(PIG_ScaleBitmap(b, MOS_FileName(), {6, 4}, nullptr, 80), 1);

    // Down: one halving pass, then the area pass.
    PIG_Bitmap32 big = PatternBitmap(1000, 600);
    PIG_Bitmap32 out;
    // Both sides are at least twice the target, so 1000 x 600 is halved to 500 x 300. Another
    // halving would fall below 300 x 200, and the area pass does the rest.
    EXPECT_EQ(PIG_ScaleBitmap(big, MOS_FileName(), {300, 200}, &out, 80), 1);
    EXPECT_EQ(out.Bitmap_GetSize(), (PIG_Point{300, 200}));

    // A flat picture stays flat at any size; up-scaling is bilinear.
    PIG_Bitmap32 flat;
    flat.Reconstruct(5, 3);
    for (int32_t i = 0; i < 15; ++i) flat.Bitmap_GetPixels()[i] = Px(10, 20, 30, 40);
    // The sizes shrink both sides, enlarge both, and enlarge one while shrinking the other. The
    // last pixel is checked because its cell touches the right and bottom edges.
    for (PIG_Point size : {PIG_Point{2, 2}, PIG_Point{7, 5}, PIG_Point{13, 1}})
    {
        SCOPED_TRACE(size.x);
        EXPECT_EQ(PIG_ScaleBitmap(flat, MOS_FileName(), size, &out, 80), 1);
        EXPECT_TRUE(SamePixel(out.Bitmap_At(size.x - 1, size.y - 1), Px(10, 20, 30, 40)));
    }
    PIG_Bitmap32 ramp = Row({0, 100});
    // The target centres fall at -0.25, 0.25, 0.75 and 1.25 in source pixels. The outer two are
    // held at the edge pixels and give 0 and 100; the inner two mix to 25 and 75.
    EXPECT_EQ(PIG_ScaleBitmap(ramp, MOS_FileName(), {4, 1}, &ramp, 80), 1);
    EXPECT_EQ(Word(ramp, 0, 0), 0u);
    EXPECT_EQ(Word(ramp, 1, 0), 25u);
    EXPECT_EQ(Word(ramp, 2, 0), 75u);
    EXPECT_EQ(Word(ramp, 3, 0), 100u);
}

TEST(PictureBitmapScale, PerPixelReader)
{
    // 4000 x 3000 with a budget of 1,000,000 and fit: halved once each way, scaled at the end.
    PIG_Bitmap32 target;
    {
        PIG_Picture::PerPixelReader reader;
        // The budget allows a factor of about 0.2887, which gives 1154 x 866, or 999,364 pixels.
        // Until the end the target holds the halved 2000 x 1500 picture, so the full size is never
        // stored in it.
        ASSERT_EQ(reader.PerPixelReader_Begin({4000, 3000}, &target, 1000000, 1), 1);
        EXPECT_EQ(target.Bitmap_GetSize(), (PIG_Point{2000, 1500}));
        // Pixels carry no position and must come row by row. Rows of 0 and 100 alternate, so each
        // halved pair averages 50 and the final scaling sees a flat colour. PutPixel takes red
        // first and Px blue first, hence the swapped 7 and 9 partners in the check.
        for (int32_t y = 0; y < 3000; ++y)
            for (int32_t x = 0; x < 4000; ++x)
                reader.PerPixelReader_PutPixel(uint8_t(y & 1 ? 100 : 0), 7, 9, 255);
        reader.PerPixelReader_End();
    }
    EXPECT_EQ(target.Bitmap_GetSize(), (PIG_Point{1154, 866}));
    EXPECT_TRUE(SamePixel(target.Bitmap_At(500, 500), Px(9, 7, 50, 255)));

    // Without a budget the pixels land as they come; extra pixels are dropped.
    PIG_Bitmap32 small;
    PIG_Picture::PerPixelReader reader;
    EXPECT_EQ(reader.PerPixelReader_Begin({0, 0}, &small, PIG_Picture::NO_PIXEL_LIMIT, 0), 0);
    ASSERT_EQ(reader.PerPixelReader_Begin({2, 1}, &small, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
    // Five pixels go into a bitmap of two. The second still holds 1, so the surplus neither wraps
    // around nor overwrites it.
    for (int i = 0; i < 5; ++i) reader.PerPixelReader_PutPixel(uint8_t(i), 0, 0, 255);
    EXPECT_EQ(small.Bitmap_At(1, 0).r, 1);
    // A size that no bitmap may hold is refused.
    EXPECT_EQ(reader.PerPixelReader_Begin({20000, 20000}, &small, PIG_Picture::NO_PIXEL_LIMIT, 0), 0);
}

namespace
{
uint32_t ReferenceBilinear(const PIG_Bitmap32& b, float u, float v)
{
    const int32_t w = b.Bitmap_GetWidth(), h = b.Bitmap_GetHeight();
    // u and v run from 0 to 1 across the picture, and pixel centres lie half a pixel in. With a
    // width of 2, u = 0.375 gives x = 0.25: three quarters of the first pixel and one quarter of
    // the second.
    const float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    // Neighbours outside the picture are replaced by the nearest edge pixel.
    auto cl = [](int32_t i, int32_t n) { return i < 0 ? 0 : (i > n - 1 ? n - 1 : i); };
    const int32_t x0 = cl(int32_t(fx0), w), x1 = cl(int32_t(fx0) + 1, w);
    const int32_t y0 = cl(int32_t(fy0), h), y1 = cl(int32_t(fy0) + 1, h);
    const uint32_t p00 = Word(b, x0, y0), p01 = Word(b, x0, y1), p11 = Word(b, x1, y1), p10 = Word(b, x1, y0);
    // Each product becomes whole channel values by itself, so the four may add up to less than a
    // value they share. The loop further down restores such a channel, which keeps an alpha of 255
    // from dropping to 254.
    uint32_t s = PIG_ScaleColor(p00, (1 - fx) * (1 - fy));
    s = PIG_AddColorSaturated(s, PIG_ScaleColor(p01, (1 - fx) * fy));
    s = PIG_AddColorSaturated(s, PIG_ScaleColor(p11, fx * fy));
    s = PIG_AddColorSaturated(s, PIG_ScaleColor(p10, fx * (1 - fy)));
    // A channel that the four neighbours share is that channel.
    for (uint32_t mask = 0xFF; mask; mask <<= 8)
        if ((p00 & mask) == (p01 & mask) && (p00 & mask) == (p11 & mask) && (p00 & mask) == (p10 & mask))
            s = (s & ~mask) | (p00 & mask);
    return s;
}

// Halving passes, then the area pass written out cell by cell.
PIG_Bitmap32 ReferenceResample(const PIG_Bitmap32& source, int32_t tw, int32_t th)
{
    PIG_Bitmap32 b = source;
    // Each direction is halved only while it is at least twice its target, so a pass may shrink
    // one side and leave the other alone.
    while (b.Bitmap_GetWidth() >= 2 * tw || b.Bitmap_GetHeight() >= 2 * th)
    {
        const PIG_Point before = b.Bitmap_GetSize();
        PIG_HalveBitmap(b, MOS_FileName(), before.x >= 2 * tw, before.y >= 2 * th, &b);
        // A pass that changes nothing or leaves an empty bitmap ends the loop, which could
        // otherwise run forever.
        if (b.Bitmap_GetSize() == before || b.Bitmap_GetWidth() * b.Bitmap_GetHeight() == 0) break;
    }
    const int32_t w = b.Bitmap_GetWidth(), h = b.Bitmap_GetHeight();
    PIG_Bitmap32 out;
    out.Reconstruct(tw, th);
    for (int32_t Y = 0; Y < th; ++Y)
        for (int32_t X = 0; X < tw; ++X)
        {
            // Multiplying before dividing gives the right edge of one cell and the left edge of
            // the next the same float, so cells neither overlap nor leave gaps. The 64-bit product
            // cannot overflow.
            const float x0 = float(int64_t(X) * w) / float(tw), x1 = float(int64_t(X + 1) * w) / float(tw);
            const float y0 = float(int64_t(Y) * h) / float(th), y1 = float(int64_t(Y + 1) * h) / float(th);
            float sum[4] = {0, 0, 0, 0}, total = 0;
            for (int32_t j = int32_t(std::floor(y0)); j <= std::min(int32_t(std::floor(y1)), h - 1); ++j)
                for (int32_t k = int32_t(std::floor(x0)); k <= std::min(int32_t(std::floor(x1)), w - 1); ++k)
                {
                    // The weight is the area of the source pixel that the cell covers. With 3
                    // columns scaled to 2, the first cell spans 0 to 1.5 and takes all of column 0
                    // and half of column 1. A cell that ends exactly on a pixel border gives the
                    // next pixel no area, and it is skipped.
                    const float weight = (std::min(x1, float(k + 1)) - std::max(x0, float(k))) *
                                         (std::min(y1, float(j + 1)) - std::max(y0, float(j)));
                    if (weight <= 0) continue;
                    total += weight;
                    // A fully covered pixel is used as it is. A partly covered one is sampled at
                    // the middle of the covered piece, such as 1.25 for the piece from 1 to 1.5.
                    const uint32_t p =
                        weight == 1.0f
                            ? Word(b, k, j)
                            : ReferenceBilinear(
                                  b, (std::max(x0, float(k)) + std::min(x1, float(k + 1))) / 2 / float(w),
                                  (std::max(y0, float(j)) + std::min(y1, float(j + 1))) / 2 / float(h));
                    for (int c = 0; c < 4; ++c) sum[c] += float((p >> (8 * c)) & 0xFF) * weight;
                }
            uint32_t word = 0;
            for (int c = 0; c < 4; ++c)
            {
                // Dividing by the weights actually summed cancels their rounding errors, and
                // adding 0.5 before floor rounds to the nearest value.
                const float v = total > 0 ? std::floor(sum[c] / total + 0.5f) : 0;
                word |= uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)) << (8 * c);
            }
            out.Bitmap_At(X, Y) = PIG_PixelFromWord(word);
        }
    return out;
}
} // namespace

TEST(PictureBitmapScale, ResamplingMatchesTheCellByCellPass)
{
    // The sizes sit on both sides of the halving rule: 256 x 250 to 129 x 126 just misses it, as
    // 258 and 252 would be needed, while 200 x 90 to 70 x 40 is first halved to 100 x 45. Others
    // enlarge, mix both directions or have a side of one pixel.
    struct Case
    {
        PIG_Point from, to;
    } cases[] = {{{37, 23}, {20, 17}}, {{64, 64}, {45, 45}},     {{100, 60}, {71, 59}},
                 {{30, 20}, {47, 33}}, {{5, 3}, {13, 2}},        {{1, 1}, {3, 2}},
                 {{97, 1}, {50, 1}},   {{256, 250}, {129, 126}}, {{2048, 8}, {1500, 5}},
                 {{3, 200}, {2, 111}}, {{200, 90}, {70, 40}},    {{1030, 700}, {300, 301}}};
    // A fixed start value gives the same noise on each run, so a mismatch can be reproduced.
    uint32_t noise = 12345;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from.x) + "x" + std::to_string(c.from.y) + " to " +
                     std::to_string(c.to.x) + "x" + std::to_string(c.to.y));
        PIG_Bitmap32 source;
        source.Reconstruct(c.from.x, c.from.y);
        for (int32_t i = 0; i < c.from.x * c.from.y; ++i)
        {
            noise = noise * 1103515245u + 12345u;
            // The low bits of this kind of generator repeat after a few steps, so higher bits are
            // mixed into them.
            source.Bitmap_GetPixels()[i] = PIG_PixelFromWord(noise ^ (noise >> 13));
        }
        PIG_Bitmap32 out;
        EXPECT_EQ(PIG_ScaleBitmap(source, MOS_FileName(), c.to, &out, 80), 1);
        EXPECT_TRUE(SameBitmap(out, ReferenceResample(source, c.to.x, c.to.y)));
    }
}

TEST(PictureBitmapScale, OpaquePicturesStayOpaque)
{
    // 300 x 150 fitted into 48 x 48 once gave alpha 254 in row 20; other sizes down and up, flat
    // colours and opaque noise.
    struct Case
    {
        PIG_Point from, to;
    } cases[] = {{{300, 150}, {48, 24}}, {{75, 75}, {48, 48}},  {{37, 23}, {20, 17}}, {{100, 60}, {71, 59}},
                 {{30, 20}, {47, 33}},   {{5, 3}, {13, 2}},     {{640, 480}, {97, 61}}, {{3, 200}, {2, 111}}};
    const uint32_t colours[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF3366CCu, 0xFF010203u, 0xFFFEFDFCu};
    uint32_t noise = 777;
    for (const Case& c : cases)
    {
        const std::string size = std::to_string(c.from.x) + "x" + std::to_string(c.from.y) + " to " +
                                 std::to_string(c.to.x) + "x" + std::to_string(c.to.y);
        // Index -1 stands for noise, the others for the flat colours, whose top byte, the alpha,
        // is 0xFF throughout.
        for (int colour = -1; colour < int(std::size(colours)); ++colour)
        {
            SCOPED_TRACE(size + (colour < 0 ? " noise" : " colour " + std::to_string(colour)));
            PIG_Bitmap32 source;
            source.Reconstruct(c.from.x, c.from.y);
            for (int32_t i = 0; i < c.from.x * c.from.y; ++i)
            {
                noise = noise * 1103515245u + 12345u;
                source.Bitmap_GetPixels()[i] =
                    PIG_PixelFromWord(colour < 0 ? (noise >> 8) | 0xFF000000u : colours[colour]);
            }
            PIG_Bitmap32 out;
            // This case reaches its size by fitting: 48 / 300 is 0.16, which turns 300 x 150 into
            // 48 x 24, the size listed as its target.
            if (c.from.x == 300)
                ASSERT_EQ(PIG_SaveBitmapFitted(source, MOS_FileName(), {48, 48}, &out, 80), 1);
            else
                ASSERT_EQ(PIG_ScaleBitmap(source, MOS_FileName(), c.to, &out, 80), 1);
            ASSERT_EQ(out.Bitmap_GetSize(), c.to);
            int wrong = 0;
            for (int32_t y = 0; y < c.to.y; ++y)
                for (int32_t x = 0; x < c.to.x; ++x)
                {
                    const uint32_t word = Word(out, x, y);
                    // Scaled noise has no simple expected colour, so only its alpha is checked. A
                    // flat colour must come back unchanged in all four channels.
                    const bool good = colour < 0 ? word >> 24 == 0xFF : word == colours[colour];
                    // Every wrong pixel is counted, but only the first three are printed, which
                    // keeps the output readable when a whole picture is off.
                    if (!good && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " " << std::hex << word;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}
