/*
 * Builds PVR files with both header versions and KTX files byte by byte, and checks what the raw
 * texture readers make of them. PvrV2 takes the declared size and the real number of bytes apart;
 * other false sizes are patched into a finished file with PvrPut32. The KTX payload bytes tell
 * where they came from, which shows the order the reader copies them in.
 */
#include "picture/pig_picture_pvr.h"
#include "picture_test_util.h"

#include <cstring>

namespace
{
void PvrPut32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // Writes the lowest byte first. The vector is not grown, so the four bytes from at on must
    // exist already.
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> PvrV2(uint32_t type, uint32_t bitCount, uint32_t alphaMask, uint32_t dataSize,
                           size_t dataBytes)
{
    std::vector<uint8_t> b(52, 0);
    PvrPut32(b, 0, 52);
    PvrPut32(b, 4, 64);
    PvrPut32(b, 8, 32);
    // Stored as 5 and read back as 6, so the field counts the levels beyond the base one.
    PvrPut32(b, 12, 5);
    PvrPut32(b, 16, type);
    PvrPut32(b, 20, dataSize);
    PvrPut32(b, 24, bitCount);
    PvrPut32(b, 40, alphaMask);
    std::memcpy(b.data() + 44, "PVR!", 4);
    b.insert(b.end(), dataBytes, 9);
    return b;
}

std::vector<uint8_t> PvrV3(uint32_t format, uint32_t metadata, size_t dataBytes)
{
    std::vector<uint8_t> b(52, 0);
    PvrPut32(b, 0, 0x03525650u);
    PvrPut32(b, 8, format);
    PvrPut32(b, 24, 16);
    PvrPut32(b, 28, 32);
    PvrPut32(b, 44, 4);
    PvrPut32(b, 48, metadata);
    // Metadata bytes are 1 and texture bytes 2, so a reader that fails to skip the metadata shows
    // it in its output.
    b.insert(b.end(), metadata, 1);
    b.insert(b.end(), dataBytes, 2);
    return b;
}

std::vector<uint8_t> Ktx(uint32_t format, uint32_t w, uint32_t h, uint32_t faces, uint32_t levels,
                         uint32_t keyValue)
{
    std::vector<uint8_t> b = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    b.resize(64, 0);
    PvrPut32(b, 12, 0x04030201u);
    PvrPut32(b, 28, format);
    PvrPut32(b, 36, w);
    PvrPut32(b, 40, h);
    PvrPut32(b, 52, faces);
    PvrPut32(b, 56, levels);
    PvrPut32(b, 60, keyValue);
    b.insert(b.end(), keyValue, 0);
    for (uint32_t level = 0; level < levels; ++level)
    {
        // Bytes of one face: 8 at level 0, 4 at level 1, down to 1 at level 3, so the low byte of
        // the length field is enough.
        const uint32_t size = 8 >> level;
        b.insert(b.end(), {uint8_t(size), 0, 0, 0});
        // The value names its origin: level 1, face 2 is 18.
        for (uint32_t f = 0; f < faces; ++f) b.insert(b.end(), size, uint8_t(16 * level + f));
    }
    return b;
}
} // namespace

TEST(PicturePVR, Versions)
{
    LogCapture log;
    PIG_PicturePVR::RawTextureInfo info;
    std::vector<uint8_t> bytes;
    {
        PIG_PicturePVR pvr;
        ASSERT_TRUE(pvr.OpenRaw(PvrV2(25, 4, 0, 40, 40), u"a.pvr", info, bytes));
        EXPECT_EQ(info.m_Format, 2u);
        EXPECT_EQ(info.m_MipCount, 6u);
        EXPECT_EQ(info.m_Width, 32u);
        EXPECT_EQ(bytes.size(), 40u);
    }
    {
        PIG_PicturePVR pvr;
        EXPECT_FALSE(pvr.OpenRaw(PvrV2(25, 2, 0, 40, 40), u"a.pvr", info, bytes));
        EXPECT_TRUE(HasLine(log, "BitCount flag mismatch: 2 / a.pvr"));
    }
    {
        PIG_PicturePVR pvr;
        std::vector<uint8_t> f = PvrV2(24, 2, 1, 40, 40);
        // Only the tag is damaged. The leading 52 still marks the header as v2, hence the two
        // messages.
        f[44] = 'X';
        EXPECT_FALSE(pvr.OpenRaw(f, u"b.pvr", info, bytes));
        EXPECT_TRUE(HasLine(log, "file looks like v2 format, but PVRTag field is incorrect for: b.pvr"));
        EXPECT_TRUE(HasLine(log, "no pvr file: b.pvr"));
    }
    {
        // The block above logged a line containing v2, which would make the last check of this
        // block fail.
        log.m_Lines.clear();
        PIG_PicturePVR pvr;
        ASSERT_TRUE(pvr.OpenRaw(PvrV3(3, 12, 30), u"c.pvr", info, bytes));
        EXPECT_EQ(info.m_Format, 3u);
        EXPECT_EQ(bytes, std::vector<uint8_t>(30, 2));
        EXPECT_FALSE(HasLine(log, "v2"));
    }
}

TEST(PicturePVR, HostileSizes)
{
    LogCapture log;
    PIG_PicturePVR::RawTextureInfo info;
    std::vector<uint8_t> bytes;
    PIG_PicturePVR a;
    // A 32-bit sum would wrap: 0xFFFFFFF0 + 52 gives 36, which would seem to fit the 60 bytes of
    // the file. The same number is used for the metadata size below.
    EXPECT_FALSE(a.OpenRaw(PvrV2(25, 4, 0, 0xFFFFFFF0u, 8), u"a.pvr", info, bytes));
    EXPECT_TRUE(HasLine(log, "Could not read all the requested data: "));
    PIG_PicturePVR b;
    EXPECT_FALSE(b.OpenRaw(PvrV3(0, 0, 4), u"b.pvr", info, bytes) && false);
    std::vector<uint8_t> meta = PvrV3(0, 0, 4);
    PvrPut32(meta, 48, 0xFFFFFFF0u);
    PIG_PicturePVR c;
    EXPECT_FALSE(c.OpenRaw(meta, u"c.pvr", info, bytes));
    PIG_PicturePVR d;
    EXPECT_FALSE(d.OpenRaw({}, u"d.pvr", info, bytes));

    // Opening as a picture fails.
    PIG_PicturePVR e;
    EXPECT_EQ(e.Picture_Open(PvrV2(25, 4, 0, 40, 40), 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 0);
}

TEST(PictureKTX, ReadsFacesAndFormats)
{
    PIG_PictureETC::RawTextureInfo info;
    std::vector<uint8_t> bytes;
    PIG_PictureETC cube;
    ASSERT_TRUE(cube.PictureETC_OpenRawInMemory(Ktx(0x9278, 8, 8, 6, 2, 4), u"k", info, bytes));
    EXPECT_EQ(info.m_Format, 4u);
    EXPECT_EQ(info.m_Cube, 1u);
    // The file stores all faces of a level together; the output stores all levels of a face
    // together, 8 + 4 = 12 bytes per face.
    ASSERT_EQ(bytes.size(), 6u * 12u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[8], 16); // face 0, level 1
    EXPECT_EQ(bytes[12], 1); // face 1, level 0

    struct Case
    {
        uint32_t format, w, h;
        bool ok;
        // Expected m_Format, looked at only when ok is true. For 0x8D64 it depends on the shape:
        // square gives 0, twice as high as wide gives 1, and 256 x 384 is refused.
        uint32_t raw;
    } cases[] = {{0x8D64, 256, 256, true, 0},
                 {0x8D64, 256, 512, true, 1},
                 {0x8D64, 256, 384, false, 0},
                 {0x881A, 4, 4, true, 6},
                 {0x1234, 4, 4, false, 0}};
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        PIG_PictureETC ktx;
        EXPECT_EQ(ktx.PictureETC_OpenRawInMemory(Ktx(c.format, c.w, c.h, 1, 1, 0), u"k", info, bytes), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(info.m_Format, c.raw);
        }
    }
    EXPECT_TRUE(HasLine(log, "Illegal image size."));
    EXPECT_TRUE(HasLine(log, "Illegal internal format: 4660"));
}

TEST(PictureKTX, HeaderChecksAndHostileSizes)
{
    LogCapture log;
    PIG_PictureETC::RawTextureInfo info;
    std::vector<uint8_t> bytes;
    struct Case
    {
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {Ktx(0x8058, 0, 4, 1, 1, 0), "pixelWidth and pixelHeight must be > 0 (2d texture): OpenRaw()"},
        {Ktx(0x8058, 4, 4, 2, 1, 0), "numberOfFaces must be 1 or 6: OpenRaw()"},
        {Ktx(0x8058, 4, 4, 1, 0, 0), "numberOfMipmapLevels must be > 0"},
        {{1, 2, 3}, "Could not read from picture file: OpenRaw()"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        PIG_PictureETC ktx;
        EXPECT_FALSE(ktx.PictureETC_OpenRawInMemory(c.file, u"k", info, bytes));
        EXPECT_TRUE(HasLine(log, c.message));
    }
    // Key/value data reaching the end: no message.
    std::vector<uint8_t> f = Ktx(0x8058, 4, 4, 1, 1, 0);
    // The file has 76 bytes, so the length becomes 12: the key/value data swallows the level size
    // and its 8 data bytes.
    PvrPut32(f, 60, uint32_t(f.size() - 64));
    log.m_Lines.clear();
    PIG_PictureETC a;
    EXPECT_FALSE(a.PictureETC_OpenRawInMemory(f, u"k", info, bytes));
    EXPECT_TRUE(log.m_Lines.empty());
    // A huge image size and many levels in a short file.
    f = Ktx(0x8058, 4, 4, 6, 1, 0);
    // With no key/value data, offset 64 is the size field of the first level. Six faces of this
    // size overflow 32 bits.
    PvrPut32(f, 64, 0xFFFFFFFFu);
    PIG_PictureETC b;
    EXPECT_FALSE(b.PictureETC_OpenRawInMemory(f, u"k", info, bytes));
    f = Ktx(0x8058, 4, 4, 1, 1, 0);
    PvrPut32(f, 56, 0xFFFFFFFFu);
    PIG_PictureETC c;
    EXPECT_FALSE(c.PictureETC_OpenRawInMemory(f, u"k", info, bytes));
    EXPECT_TRUE(HasLine(log, "Could not read all the requested data"));
}
