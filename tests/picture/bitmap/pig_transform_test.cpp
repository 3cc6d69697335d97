/*
 * Checks doubling, quarter rotation, orientation codes and transformed drawing on bitmaps small
 * enough to work out by hand. Doubling and rotation write their result through a pointer,
 * PIG_ApplyOrientation changes its argument in place, and drawing writes into a target that
 * already has its size. Bitmaps are reused between steps, so a check has to run before the next
 * call changes the same bitmap.
 */
#include "../picture_test_util.h"
#include "picture/bitmap/pig_transform.h"

#include <cmath>

TEST(PictureBitmapTransform, DoubleAndRotate)
{
    PIG_Bitmap32 one;
    one.Reconstruct(1, 1);
    one.Bitmap_At(0, 0) = Px(1, 2, 3, 4);
    // Source and destination are the same bitmap, so the result must not depend on source pixels
    // that were already overwritten.
    PIG_DoubleBitmap(one, MOS_FileName(), 1, 1, &one);
    ASSERT_EQ(one.Bitmap_GetSize(), (PIG_Point{2, 2}));
    EXPECT_TRUE(SamePixel(one.Bitmap_At(1, 1), Px(1, 2, 3, 4)));

    PIG_Bitmap32 row;
    row.Reconstruct(2, 1);
    row.Bitmap_At(0, 0) = Px(0, 0, 0, 0);
    row.Bitmap_At(1, 0) = Px(100, 0, 0, 0);
    PIG_DoubleBitmap(row, MOS_FileName(), 1, 0, &row);
    ASSERT_EQ(row.Bitmap_GetWidth(), 4);
    const int expected[4] = {0, 25, 75, 100};
    // The values fit sampling at (i + 0.5) / 2 - 0.5, that is at -0.25, 0.25, 0.75 and 1.25: the
    // ends clamp to the border pixels, the middle ones mix 0 and 100 to 25 and 75.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row.Bitmap_At(i, 0).b, expected[i]);

    const PIG_Bitmap32 source = PatternBitmap(3, 2);
    PIG_Bitmap32 turned;
    PIG_RotateBitmapQuarter(const_cast<PIG_Bitmap32&>(source), MOS_FileName(), 3.14159265f / 2, &turned);
    ASSERT_EQ(turned.Bitmap_GetSize(), (PIG_Point{2, 3}));
    // The right column of the source, read downwards, becomes the top row: a counter-clockwise
    // quarter turn.
    EXPECT_TRUE(SamePixel(turned.Bitmap_At(0, 0), source.Bitmap_At(2, 0)));
    EXPECT_TRUE(SamePixel(turned.Bitmap_At(1, 0), source.Bitmap_At(2, 1)));
}

TEST(PictureBitmapTransform, Orientation)
{
    const PIG_Bitmap32 start = PatternBitmap(2, 3);
    PIG_Bitmap32 b = start;
    PIG_ApplyOrientation(b, 6);
    // In the EXIF numbering 6 and 8 are opposite quarter turns, so together they restore the size
    // and the pixels.
    PIG_ApplyOrientation(b, 8);
    EXPECT_TRUE(SameBitmap(b, start));
    PIG_ApplyOrientation(b, 5);
    EXPECT_EQ(b.Bitmap_GetSize(), (PIG_Point{3, 2}));
    b = start;
    PIG_ApplyOrientation(b, 2);
    EXPECT_TRUE(SamePixel(b.Bitmap_At(0, 0), start.Bitmap_At(1, 0)));
    b = start;
    PIG_ApplyOrientation(b, 1);
    EXPECT_TRUE(SameBitmap(b, start));
}

TEST(PictureBitmapTransform, DrawTransformed)
{
    PIG_Bitmap32 source;
    source.Reconstruct(10, 10);
    for (int32_t i = 0; i < 100; ++i) source.Bitmap_GetPixels()[i] = Px(200, 100, 50, 255);
    PIG_Bitmap32 target;
    target.Reconstruct(100, 100);
    const PIG_Color::RGBA_F32 white{1, 1, 1, 1};
    PIG_DrawBitmapTransformed(source, 0.5f, 0.5f, 0, 1, 1, white, target);
    // Starting values that no column can produce, so a row without any matching pixel fails both
    // checks below.
    int32_t lo = 100, hi = -1;
    for (int32_t x = 0; x < 100; ++x)
        if (target.Bitmap_At(x, 50).b == 200)
        {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    // The 10 columns are centred on 0.5 * 100 = 50, so they run from 50 - 5 = 45 to 54, with edges
    // not blended.
    EXPECT_EQ(lo, 45);
    EXPECT_EQ(hi, 54);

    PIG_Bitmap32 untouched;
    untouched.Reconstruct(100, 100);
    PIG_DrawBitmapTransformed(source, 0.5f, 0.5f, 0, 1, 1, {1, 1, 1, 1.01f}, untouched);
    PIG_DrawBitmapTransformed(source, 0.5f, 0.5f, 0, 0, 1, white, untouched);
    // Neither the alpha factor 1.01 nor the zero in the second call may draw. This has to be read
    // before the next call paints the same pixel.
    EXPECT_EQ(untouched.Bitmap_At(50, 50).b, 0);
    // Colours above 1 saturate instead of wrapping.
    PIG_DrawBitmapTransformed(source, 0.5f, 0.5f, 0, 1, 1, {4, 4, 4, 1}, untouched);
    // 200 * 4 = 800 is held at 255; keeping the low eight bits would give 32.
    EXPECT_EQ(untouched.Bitmap_At(50, 50).b, 255);
}
