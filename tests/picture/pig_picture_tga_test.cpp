/*
 * Tests how PIG_PictureTGA reads and writes TGA pictures. The reading tests build a file in memory
 * from an 18-byte header plus pixel bytes and send it through one helper, which returns the result
 * code and copies out the bitmap. The writing test works on files in a temporary folder. Px takes
 * its values in file order: blue, green, red, alpha.
 */
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture_tga.h"
#include "picture_test_util.h"

namespace
{
std::vector<uint8_t> TgaHeader(uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor, uint8_t type = 2,
                               uint8_t idLength = 0)
{
    // Sizes go low byte first: w lies at offsets 12 and 13, h at 14 and 15, then depth at 16 and
    // the descriptor at 17.
    return {
        idLength,        0,     type,      0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h),
        uint8_t(h >> 8), depth, descriptor};
}

int32_t ReadTGA(const std::vector<uint8_t>& bytes, PIG_Bitmap32& out)
{
    PIG_PictureTGA picture;
    const int32_t ok = picture.Picture_Open(bytes, 0, PIG_Picture::NO_PIXEL_LIMIT, 0);
    // Copied before picture is destroyed, and also after a failed open, so Picture_GetBitmap must
    // give a non-null pointer either way.
    out = *picture.Picture_GetBitmap();
    return ok;
}
} // namespace

TEST(PictureTGA, ReadsOriginsDepthsAndIds)
{
    PIG_Bitmap32 out;
    // Bottom-left 2 x 2, file rows red-red then blue-blue; an 8-byte image ID is skipped.
    std::vector<uint8_t> f = TgaHeader(2, 2, 24, 0x00, 2, 8);
    f.insert(f.end(), 8, 'x');
    for (int i = 0; i < 2; ++i) f.insert(f.end(), {0, 0, 255});
    for (int i = 0; i < 2; ++i) f.insert(f.end(), {255, 0, 0});
    ASSERT_EQ(ReadTGA(f, out), 1);
    // The last file row is the top one here, so (0, 0) is blue.
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(255, 0, 0)));
    EXPECT_TRUE(SamePixel(out.Bitmap_At(1, 1), Px(0, 0, 255)));

    // Top-left: no reversal.
    f = TgaHeader(1, 2, 32, 0x20);
    f.insert(f.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(ReadTGA(f, out), 1);
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(1, 2, 3, 4)));

    // 16-bit pixels.
    f = TgaHeader(4, 1, 16, 0x20);
    for (uint16_t c : {0x7C1F, 0xFC1F, 0x7FFF, 0x0421}) f.insert(f.end(), {uint8_t(c), uint8_t(c >> 8)});
    ASSERT_EQ(ReadTGA(f, out), 1);
    // 0x7C1F has red and blue at 31 and green at 0; this magenta turns fully transparent whether
    // the top bit is set or clear. 0x0421 holds 1 in each 5-bit channel, which widens to 8 (255 /
    // 31 = 8.2), and gets alpha 255 although its top bit is clear.
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(0, 0, 0, 0)));
    EXPECT_TRUE(SamePixel(out.Bitmap_At(1, 0), Px(0, 0, 0, 0)));
    EXPECT_TRUE(SamePixel(out.Bitmap_At(2, 0), Px(255, 255, 255, 255)));
    EXPECT_TRUE(SamePixel(out.Bitmap_At(3, 0), Px(8, 8, 8, 255)));
}

TEST(PictureTGA, RefusalsAndTruncation)
{
    LogCapture log;
    PIG_Bitmap32 out;
    EXPECT_EQ(ReadTGA({0, 0, 2}, out), 0);
    EXPECT_TRUE(HasLine(log, "illegal tga file (3): "));
    EXPECT_EQ(ReadTGA(TgaHeader(1, 1, 24, 0, 10), out), 0);
    EXPECT_TRUE(HasLine(log, "Only uncompressed, true color (24/32) is supported: "));
    EXPECT_EQ(ReadTGA(TgaHeader(1, 1, 8, 0), out), 0);
    EXPECT_TRUE(HasLine(log, "Only 16, 24 or 32 bit pixel depth is supported: "));
    EXPECT_EQ(ReadTGA(TgaHeader(1, 1, 32, 0x10), out), 0);
    EXPECT_TRUE(HasLine(log, "Only bottomleft or topleft origin is supported: "));
    // Huge declared size with a few bytes of data, and data cut in the last row.
    std::vector<uint8_t> f = TgaHeader(65535, 65535, 32, 0);
    // 65535 x 65535 x 4 is 17179344900 bytes, a product that would wrap in 32 bits.
    f.insert(f.end(), 64, 0);
    EXPECT_EQ(ReadTGA(f, out), 0);
    f = TgaHeader(2, 2, 24, 0);
    // Two rows of two 3-byte pixels need 12 bytes; 9 leave the second row half filled.
    f.insert(f.end(), 9, 0);
    EXPECT_EQ(ReadTGA(f, out), 0);
    EXPECT_TRUE(HasLine(log, "truncated tga file: "));
    // A zero side is refused as the other readers do.
    for (auto [w, h] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{0, 0}})
    {
        EXPECT_EQ(ReadTGA(TgaHeader(uint16_t(w), uint16_t(h), 24, 0), out), 0) << w << "x" << h;
        EXPECT_TRUE(HasLine(log, "picture has no pixels: "));
    }
}

TEST(PictureTGA, WriterLayoutAndRoundTrip)
{
    TempFolder dir;
    PIG_Bitmap32 source;
    source.Reconstruct(1, 2);
    source.Bitmap_At(0, 0) = Px(1, 2, 3, 4);
    source.Bitmap_At(0, 1) = Px(5, 6, 7, 8);
    MOS_FileName file = dir.Name("w.tga");
    ASSERT_EQ(PIG_PictureTGA::WriteData_BGRA8888(1, 2, source.Bitmap_GetPixels(), file, 1), 1);
    const std::vector<uint8_t> bytes = dir.Read("w.tga");
    // 18 header bytes, 2 x 4 pixel bytes and a 26-byte footer make 52. The first pixel byte is 5
    // because the bottom row is stored first.
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(bytes[18], 5);
    EXPECT_EQ(std::string(bytes.end() - 18, bytes.end() - 2), "TRUEVISION-XFILE");

    const PIG_Bitmap32 pattern = PatternBitmap(13, 7);
    MOS_FileName round = dir.Name("r.tga");
    ASSERT_EQ(PIG_SaveBitmapToFile(round, pattern, 0, MOS_StringTemp(), 80), 1);
    PIG_Bitmap32 back;
    ASSERT_EQ(PIG_LoadFileToBitmap(round, back, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
    EXPECT_TRUE(SameBitmap(back, pattern));

    LogCapture log;
    MOS_FileName bad = dir.Name("missing/x.tga");
    EXPECT_EQ(PIG_PictureTGA::WriteData_BGRA8888(1, 2, source.Bitmap_GetPixels(), bad, 0), 0);
    EXPECT_TRUE(HasLine(log, "file could not be opened for writing: "));
}
