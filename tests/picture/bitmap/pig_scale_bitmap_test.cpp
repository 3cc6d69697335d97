#include "../picture_test_util.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"

namespace
{
uint32_t Word(const PIG_Bitmap32& b, int32_t x, int32_t y)
{
    return PIG_PixelWord(b.Bitmap_At(x, y));
}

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
    EXPECT_EQ(PIG_HalveBitmap(seven, MOS_FileName(), 1, 0, &seven), (PIG_Point{3, 1}));
    EXPECT_EQ(Word(seven, 0, 0), 15u);
    EXPECT_EQ(Word(seven, 2, 0), 67u); // (50 + 60 + 91) / 3

    PIG_Bitmap32 nine;
    nine.Reconstruct(3, 3);
    for (int32_t i = 0; i < 9; ++i) nine.Bitmap_GetPixels()[i] = PIG_PixelFromWord(uint32_t(i * 10));
    EXPECT_EQ(PIG_HalveBitmap(nine, MOS_FileName(), 1, 1, &nine), (PIG_Point{1, 1}));
    EXPECT_EQ(Word(nine, 0, 0), 40u);

    PIG_Bitmap32 one = Row({5});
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
    EXPECT_EQ(PIG_ScaleBitmap(big, MOS_FileName(), {300, 200}, &out, 80), 1);
    EXPECT_EQ(out.Bitmap_GetSize(), (PIG_Point{300, 200}));

    // A flat picture stays flat at any size; up-scaling is bilinear.
    PIG_Bitmap32 flat;
    flat.Reconstruct(5, 3);
    for (int32_t i = 0; i < 15; ++i) flat.Bitmap_GetPixels()[i] = Px(10, 20, 30, 40);
    for (PIG_Point size : {PIG_Point{2, 2}, PIG_Point{7, 5}, PIG_Point{13, 1}})
    {
        SCOPED_TRACE(size.x);
        EXPECT_EQ(PIG_ScaleBitmap(flat, MOS_FileName(), size, &out, 80), 1);
        EXPECT_TRUE(SamePixel(out.Bitmap_At(size.x - 1, size.y - 1), Px(10, 20, 30, 40)));
    }
    PIG_Bitmap32 ramp = Row({0, 100});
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
        ASSERT_EQ(reader.PerPixelReader_Begin({4000, 3000}, &target, 1000000, 1), 1);
        EXPECT_EQ(target.Bitmap_GetSize(), (PIG_Point{2000, 1500}));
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
    for (int i = 0; i < 5; ++i) reader.PerPixelReader_PutPixel(uint8_t(i), 0, 0, 255);
    EXPECT_EQ(small.Bitmap_At(1, 0).r, 1);
    // A size that no bitmap may hold is refused.
    EXPECT_EQ(reader.PerPixelReader_Begin({20000, 20000}, &small, PIG_Picture::NO_PIXEL_LIMIT, 0), 0);
}
