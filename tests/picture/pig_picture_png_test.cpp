/*
 * Reads PNG files produced by the project's own writer or by libpng, and checks pixels, return
 * codes and log messages. Broken input is made by hand or by cutting and patching valid files, and
 * each refusal is matched to its message. Expected colours are written with Px, whose order is
 * blue, green, red, alpha.
 */
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture_png.h"
#include "picture_test_util.h"
#include "png_test_util.h"

namespace
{
int32_t ReadPNG(const std::vector<uint8_t>& bytes, PIG_Bitmap32& out)
{
    PIG_PicturePNG picture;
    const int32_t ok = picture.Picture_Open(bytes, 0, PIG_Picture::NO_PIXEL_LIMIT, 0);
    // On failure out keeps its former contents.
    if (ok) out = *picture.Picture_GetBitmap();
    return ok;
}
} // namespace

TEST(PicturePNG, RoundTripThroughOurWriter)
{
    TempFolder dir;
    const PIG_Bitmap32 source = PatternBitmap(37, 21);
    for (int32_t topDown = 0; topDown <= 1; ++topDown)
    {
        SCOPED_TRACE(topDown);
        MOS_FileName file = dir.Name("round.png");
        ASSERT_EQ(PIG_PicturePNG::WriteData_BGRA8888(37, 21, source.Bitmap_GetPixels(), file, topDown), 1);
        PIG_Bitmap32 back;
        // The writer and the loader get the same row order flag, so the two orders cancel out and
        // back must equal source for both values.
        ASSERT_EQ(PIG_LoadFileToBitmap(file, back, topDown, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
        EXPECT_TRUE(SameBitmap(back, source));
    }
}

TEST(PicturePNG, FixturesFromLibpng)
{
    // 16-bit RGB: the high bytes of the samples are kept.
    const uint16_t rgb16[3] = {uint16_t(18 << 8 | 7), uint16_t(52 << 8 | 200), uint16_t(86 << 8 | 1)};
    PIG_Bitmap32 out;
    // The green sample's low byte is 200: rounding would give 53, while keeping the high byte
    // gives 52.
    ASSERT_EQ(ReadPNG(EncodePNG(1, 1, PNG_FORMAT_RGB | PNG_FORMAT_FLAG_LINEAR, rgb16), out), 1);
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(86, 52, 18, 255)));

    // Palette with transparency.
    const uint8_t colormap[2 * 4] = {10, 20, 30, 40, 50, 60, 70, 255};
    const uint8_t indices[2] = {0, 1};
    ASSERT_EQ(ReadPNG(EncodePNG(2, 1, PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, indices, colormap, 2), out),
              1);
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(30, 20, 10, 40)));
    EXPECT_TRUE(SamePixel(out.Bitmap_At(1, 0), Px(70, 60, 50, 255)));

    // Grey becomes RGB with alpha 255.
    const uint8_t grey[2] = {0, 200};
    ASSERT_EQ(ReadPNG(EncodePNG(2, 1, PNG_FORMAT_GRAY, grey), out), 1);
    EXPECT_TRUE(SamePixel(out.Bitmap_At(1, 0), Px(200, 200, 200, 255)));
}

TEST(PicturePNG, HostileAndBrokenFiles)
{
    LogCapture log;
    PIG_Bitmap32 out;
    // Seven bytes are one short of the PNG signature, so the header read fails; the next input is
    // long enough but starts with JPEG bytes.
    EXPECT_EQ(ReadPNG({0x89, 'P', 'N', 'G', 1, 2, 3}, out), 0);
    EXPECT_TRUE(HasLine(log, "could not read header: PIG_Picture::Picture_Open()"));
    EXPECT_EQ(ReadPNG({0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0}, out), 0);
    EXPECT_TRUE(HasLine(log, "invalid PNG file: "));

    // Truncated data.
    const std::vector<uint8_t> whole =
        EncodePNG(64, 64, PNG_FORMAT_RGBA, PatternBitmap(64, 64).Bitmap_GetPixels());
    EXPECT_EQ(ReadPNG(std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)), out), 0);
    EXPECT_TRUE(HasLine(log, "Error during png_read_png: "));

    // A huge declared size in a small file.
    std::vector<uint8_t> huge = EncodePNG(1, 1, PNG_FORMAT_RGBA, "\1\2\3\4");
    // Eight signature bytes, a four-byte length and the chunk name come first, so the IHDR width
    // starts at byte 16 and the height at 20, high byte first: 0x4000 is 16384. The checksum is
    // not renewed, so the size has to be judged before libpng compares it.
    huge[16] = 0x00, huge[17] = 0x00, huge[18] = 0x40, huge[19] = 0x00; // 16384 wide
    huge[20] = 0x00, huge[21] = 0x00, huge[22] = 0x40, huge[23] = 0x00; // 16384 high
    EXPECT_EQ(ReadPNG(huge, out), 0);
    EXPECT_TRUE(HasLine(log, "picture too big for its data: "));
}

TEST(PicturePNG, WriteToMissingFolder)
{
    LogCapture log;
    TempFolder dir;
    MOS_FileName file = dir.Name("missing/x.png");
    const PIG_Bitmap32 source = PatternBitmap(2, 2);
    EXPECT_EQ(PIG_PicturePNG::WriteData_BGRA8888(2, 2, source.Bitmap_GetPixels(), file, 0), 0);
    EXPECT_TRUE(HasLine(log, "file could not be opened for writing: "));
}
