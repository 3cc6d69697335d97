/*
 * Builds DDS files in memory and checks how they are decoded, refused or passed on raw. A test
 * starts from DdsHeader, patches header fields by byte offset with Put32 where needed, and appends
 * the payload. ReadDDS then opens the bytes and hands back the bitmap for comparison with pixel
 * values worked out by hand. Refusals are checked by a result of 0 together with text in the
 * captured log, so the wording of those messages is part of what is tested.
 */
#include "picture/pig_picture_dds.h"
#include "picture_test_util.h"
#include "support/dds_header.h"

#include <cstring>

using dds_test::DdsHeader;
using dds_test::Put32;

namespace
{
int32_t ReadDDS(const std::vector<uint8_t>& bytes, PIG_Bitmap32& out)
{
    PIG_PictureDDS picture;
    const int32_t ok = picture.Picture_Open(bytes, 0, PIG_Picture::NO_PIXEL_LIMIT, 0);
    // Taken over before picture is destroyed, and also when opening failed, so Picture_GetBitmap
    // must return a valid pointer in both cases.
    out = *picture.Picture_GetBitmap();
    return ok;
}

// Red and blue end points; texel i of the block uses index i % 4.
const uint8_t kColorBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
} // namespace

TEST(PictureDDS, BlockDecoding)
{
    PIG_Bitmap32 out;
    std::vector<uint8_t> f = DdsHeader(4, 4, "DXT1");
    // The end points are little-endian 5:6:5 values: 0xF800 is red, 0x001F is blue. Each 0xE4 byte
    // is one row, lowest bits first, giving indices 0, 1, 2, 3.
    f.insert(f.end(), kColorBlock, kColorBlock + 8);
    ASSERT_EQ(ReadDDS(f, out), 1);
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(0, 0, 255, 255)));
    EXPECT_TRUE(SamePixel(out.Bitmap_At(1, 0), Px(255, 0, 0, 255)));
    // With c0 > c1, index 2 is two thirds c0 plus one third c1: red 170, blue 85. Index 3 is the
    // reverse.
    EXPECT_TRUE(SamePixel(out.Bitmap_At(2, 2), Px(85, 0, 170, 255)));
    EXPECT_TRUE(SamePixel(out.Bitmap_At(3, 3), Px(170, 0, 85, 255)));

    // c0 <= c1: index 2 is the mean, index 3 transparent.
    f = DdsHeader(4, 4, "DXT1");
    // The same end points swapped, so c0 is 0x001F and c1 is 0xF800. The order of the two values
    // alone selects this mode; the mean of 0 and 255 is truncated to 127.
    f.insert(f.end(), {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4});
    ASSERT_EQ(ReadDDS(f, out), 1);
    EXPECT_TRUE(SamePixel(out.Bitmap_At(2, 0), Px(127, 0, 127, 255)));
    EXPECT_EQ(out.Bitmap_At(3, 0).a, 0);

    // DXT5: a0 = 255, a1 = 0, texel i uses alpha index i % 8; colour as above.
    f = DdsHeader(4, 4, "DXT5");
    // Three bytes hold eight 3-bit indices, lowest bits first, covering two rows of the block. The
    // alpha half precedes the colour half.
    const uint8_t alpha[8] = {255, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA}; // indices 0..7, 0..7 per group
    f.insert(f.end(), alpha, alpha + 8);
    f.insert(f.end(), kColorBlock, kColorBlock + 8);
    ASSERT_EQ(ReadDDS(f, out), 1);
    // With a0 > a1 the indices 2 to 7 step in sevenths, rounded to nearest: index 2 is 6 * 255 / 7
    // = 218.6, so 219.
    const int expected[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out.Bitmap_At(i % 4, i / 4).a, expected[i]) << i;
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(0, 0, 255, 255)));

    // a0 == a1: index 6 is 0 and index 7 is 255.
    f = DdsHeader(4, 4, "DXT5");
    // Equal end points select the mode with fixed 0 and 255. Texels 6 and 7 sit at (2, 1) and (3,
    // 1).
    const uint8_t flat[8] = {9, 9, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    f.insert(f.end(), flat, flat + 8);
    f.insert(f.end(), kColorBlock, kColorBlock + 8);
    ASSERT_EQ(ReadDDS(f, out), 1);
    EXPECT_EQ(out.Bitmap_At(2, 1).a, 0);
    EXPECT_EQ(out.Bitmap_At(3, 1).a, 255);

    // DXT2: colour un-premultiplied by alpha.
    f = DdsHeader(4, 4, "DXT2");
    // Explicit 4-bit alpha, one nibble per texel: 8 * 17 = 136.
    const uint8_t half[8] = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};
    f.insert(f.end(), half, half + 8);
    // Both end points are 0x8000, red 16 of 31, which reads as 131. All indices are 0, so each
    // texel has this colour.
    f.insert(f.end(), {0x00, 0x80, 0x00, 0x80, 0, 0, 0, 0});
    ASSERT_EQ(ReadDDS(f, out), 1);
    EXPECT_EQ(out.Bitmap_At(0, 0).a, 136);
    EXPECT_EQ(out.Bitmap_At(0, 0).r, 245); // 131 * 255 / 136
}

TEST(PictureDDS, MasksAndZeroMasks)
{
    PIG_Bitmap32 out;
    std::vector<uint8_t> f = DdsHeader(2, 2, nullptr);
    // Offsets from the start of the file: 88 is the bit count, then come the red, green, blue and
    // alpha masks at 92, 96, 100 and 104.
    Put32(f, 88, 16);
    Put32(f, 92, 0x7C00);
    Put32(f, 96, 0x3E0);
    Put32(f, 100, 0x1F);
    Put32(f, 104, 0x8000);
    // Four little-endian 16-bit pixels. 0xFFFF is opaque white; 0x7C00 is full red with the alpha
    // bit clear, so alpha 0.
    f.insert(f.end(), {0xFF, 0xFF, 0x00, 0x7C, 0x1F, 0x00, 0x00, 0x00});
    ASSERT_EQ(ReadDDS(f, out), 1);
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(255, 255, 255, 255)));
    EXPECT_TRUE(SamePixel(out.Bitmap_At(1, 0), Px(0, 0, 255, 0)));

    // Zero colour masks: the channel reads 0, nothing divides by zero.
    f = DdsHeader(1, 1, nullptr);
    Put32(f, 88, 32);
    Put32(f, 104, 0xFF000000u);
    // Just the top byte lies under a mask, so 1, 2 and 3 are dropped and alpha is 0x80.
    f.insert(f.end(), {1, 2, 3, 0x80});
    ASSERT_EQ(ReadDDS(f, out), 1);
    EXPECT_TRUE(SamePixel(out.Bitmap_At(0, 0), Px(0, 0, 0, 0x80)));
}

TEST(PictureDDS, HeaderChecks)
{
    LogCapture log;
    // These files end with the header or earlier, and the expected message tells which check
    // refused them. The last two differ in that three bytes are too few for the magic value, while
    // four bytes are read and found wrong.
    struct Case
    {
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {DdsHeader(8192, 8192, "DXT1"), "Invalid texture level: "},
        {DdsHeader(256, 128, "DXT1"), "Only square textures are supported: "},
        {DdsHeader(2, 2, "DXT5"), "this one is 2x2: "},
        {DdsHeader(1, 1, "DXT1"), "this one is 1x1: "},
        {DdsHeader(2, 2, "DXT1", 0, true), "Invalid texture level: "},
        {DdsHeader(64, 64, "DXT1", 32), "Invalid texture level: "},
        {DdsHeader(4, 4, "DX10"), "Error reading extended file header: "},
        {{'D', 'D', 'S'}, "Error reading magic value: "},
        {{'X', 'D', 'S', ' '}, "File is not tagged as DDS: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Several cases expect the same text, so a line left from an earlier one would hide a
        // missing message.
        log.m_Lines.clear();
        PIG_Bitmap32 out;
        EXPECT_EQ(ReadDDS(c.file, out), 0);
        EXPECT_TRUE(HasLine(log, c.message));
    }
    // A 4096 x 4096 header with no data: refused before reading.
    PIG_Bitmap32 out;
    log.m_Lines.clear();
    EXPECT_EQ(ReadDDS(DdsHeader(4096, 4096, "DXT1"), out), 0);
    EXPECT_TRUE(HasLine(log, "Could not read all the requested data: "));

    std::vector<uint8_t> dx10 = DdsHeader(4, 4, "DX10");
    // Room for the extended header, five 32-bit fields. It follows the 128 bytes of magic value
    // and header, so offset 128 is its first field, the DXGI format.
    dx10.insert(dx10.end(), 20, 0);
    Put32(dx10, 128, 71);
    EXPECT_EQ(ReadDDS(dx10, out), 0);
    EXPECT_TRUE(HasLine(log, "unhandled DXGI format: 71"));
    EXPECT_TRUE(HasLine(log, "Invalid extended file header: "));
}

TEST(PictureDDS, RawPath)
{
    std::vector<uint8_t> f = DdsHeader(32, 32, "ATCA", 0, true);
    // Offset 28 is the mip count; the raw path reports the 0 as it stands.
    Put32(f, 28, 0);
    f.insert(f.end(), 6200, 7);
    PIG_PictureDDS picture;
    PIG_PictureDDS::RawTextureInfo info;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(picture.PictureDDS_OpenRawInMemory(f, u"a.dds", info, bytes));
    EXPECT_EQ(info.m_Format, 4u);
    EXPECT_EQ(info.m_Cube, 1u);
    EXPECT_EQ(info.m_MipCount, 0u);
    // All the appended bytes come back, undecoded.
    EXPECT_EQ(bytes.size(), 6200u);

    PIG_Bitmap32 out;
    LogCapture log;
    // The file just accepted by the raw path is refused when decoded pixels are asked for.
    EXPECT_EQ(ReadDDS(f, out), 0);
    EXPECT_TRUE(HasLine(log, "ATI compressed files cannot be opened for reading decompressed data: "));

    PIG_PictureDDS other;
    std::vector<uint8_t> dxt2 = DdsHeader(4, 4, "DXT2");
    dxt2.insert(dxt2.end(), 16, 0);
    // The opposite case: DXT2 can be decoded, as BlockDecoding shows, but is refused raw. The name
    // passed in appears in the message.
    EXPECT_FALSE(other.PictureDDS_OpenRawInMemory(dxt2, u"b.dds", info, bytes));
    EXPECT_TRUE(HasLine(log, "PIG_PictureDDS::OpenRaw() - unsupported texture format: b.dds"));
}
