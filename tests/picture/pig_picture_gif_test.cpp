/*
 * Tests the GIF reader on files assembled in memory. Lzw compresses colour indices, MakeGif wraps
 * them in header, colour table, frame blocks and trailer, and ReadGIF opens the result and hands
 * back the bitmap. Because the palette is a simple multiple of the index, expected pixels follow
 * directly from the indices. Other tests cut or patch valid files, and the last one calls the LZW
 * decoder directly to check its return codes.
 */
#include "picture/pig_picture_gif.h"
#include "picture_test_util.h"

#include <map>

namespace
{
// GIF LZW: codes least significant bit first, width growing as the decoder expects.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& indices, int s, bool clearFirst = true)
{
    std::vector<uint8_t> bytes;
    // Bits waiting to be written. Fewer than 8 remain between codes and a code has at most 12, so
    // 32 bits are enough.
    uint32_t acc = 0, bits = 0;
    int width = s + 1;
    // For s = 2, clear is 4, end is 5, the first dictionary code is 6 and codes start 3 bits wide.
    const int clear = 1 << s, end = clear + 1;
    auto emit = [&](int code)
    {
        acc |= uint32_t(code) << bits;
        bits += uint32_t(width);
        while (bits >= 8)
        {
            bytes.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    if (clearFirst) emit(clear);
    std::map<std::pair<int, int>, int> dict;
    // indices must not be empty. w is the code of the longest string matched so far, and k counts
    // the data codes written.
    int w = indices[0], k = 0;
    auto emitData = [&](int code)
    {
        emit(code);
        ++k;
        // The decoder adds no entry for the first data code, so its table lags one behind. For s =
        // 2 the test holds at k = 3: three data codes take 3 bits and the fourth takes 4. Any
        // other timing would put the two sides out of step.
        if (clear + 1 + k == (1 << width) && width < 12) ++width;
    };
    for (size_t i = 1; i < indices.size(); ++i)
    {
        const int c = indices[i];
        auto it = dict.find({w, c});
        if (it != dict.end())
        {
            w = it->second;
            continue;
        }
        // Computed before emitData raises k: the first new string gets 4 + 2 + 0 = 6. No clear
        // code is sent later on, so inputs must be small enough for the codes to fit in 12 bits.
        const int added = clear + 2 + k;
        emitData(w);
        dict[{w, c}] = added;
        w = c;
    }
    emitData(w);
    emit(end);
    // The last partial byte is padded with zero bits.
    if (bits) bytes.push_back(uint8_t(acc));
    return bytes;
}

struct GifFrame
{
    int w, h;
    // In file order, which for interlaced frames is not top to bottom. Values must be 0 to 3,
    // since MakeGif compresses with a code size of 2.
    std::vector<uint8_t> indices;
    bool interlace = false;
    // Colour index to make transparent; a negative value writes no graphic control extension.
    int transparent = -1;
};

std::vector<uint8_t> MakeGif(int screenW, int screenH, const std::vector<GifFrame>& frames,
                             int globalBits = 1, bool trailer = true, bool clearFirst = true)
{
    // Sizes are 16-bit, low byte first. In the flags byte 0x80 announces a global colour table and
    // the low three bits hold its size less one: globalBits 2 gives 0x81 and four entries.
    std::vector<uint8_t> g = {'G',
                              'I',
                              'F',
                              '8',
                              '9',
                              'a',
                              uint8_t(screenW),
                              uint8_t(screenW >> 8),
                              uint8_t(screenH),
                              uint8_t(screenH >> 8),
                              uint8_t(0x80 | (globalBits - 1)),
                              0,
                              0};
    const int colors = 1 << globalBits;
    // Entry i is red 10i, green 20i, blue 30i, so index 3 is (30, 60, 90).
    for (int i = 0; i < colors; ++i) g.insert(g.end(), {uint8_t(10 * i), uint8_t(20 * i), uint8_t(30 * i)});
    for (const GifFrame& f : frames)
    {
        if (f.transparent >= 0) g.insert(g.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(f.transparent), 0});
        // Image descriptor at position 0, 0. The closing 2 is the LZW code size and must match the
        // argument of Lzw below, whatever globalBits is.
        g.insert(g.end(), {0x2C, 0, 0, 0, 0, uint8_t(f.w), uint8_t(f.w >> 8), uint8_t(f.h), uint8_t(f.h >> 8),
                           uint8_t(f.interlace ? 0x40 : 0), 2});
        const std::vector<uint8_t> data = Lzw(f.indices, 2, clearFirst);
        for (size_t at = 0; at < data.size(); at += 255)
        {
            // A sub-block has a one-byte length, hence at most 255 bytes. Length 0 is reserved for
            // the end of the data.
            const size_t n = std::min<size_t>(255, data.size() - at);
            g.push_back(uint8_t(n));
            g.insert(g.end(), data.begin() + long(at), data.begin() + long(at + n));
        }
        g.push_back(0);
    }
    if (trailer) g.push_back(0x3B);
    return g;
}

int32_t ReadGIF(const std::vector<uint8_t>& bytes, PIG_Bitmap32& out)
{
    PIG_PictureGIF picture;
    const int32_t ok = picture.Picture_Open(bytes, 0, PIG_Picture::NO_PIXEL_LIMIT, 0);
    // Taken over on failure too, so callers must check the result before relying on the pixels.
    out = *picture.Picture_GetBitmap();
    return ok;
}
} // namespace

TEST(PictureGIF, FirstFrameColoursAndTransparency)
{
    std::vector<uint8_t> indices;
    // Runs of three equal indices make strings repeat, so dictionary codes get used as well as
    // single indices.
    for (int i = 0; i < 30; ++i) indices.push_back(uint8_t((i / 3) % 4));
    const std::vector<uint8_t> gif = MakeGif(20, 20, {{6, 5, indices, false, 3}, {2, 2, {0, 0, 0, 0}}}, 2);
    PIG_Bitmap32 out;
    ASSERT_EQ(ReadGIF(gif, out), 1);
    // The size of the first frame, neither the 20x20 screen nor the 2x2 second frame.
    ASSERT_EQ(out.Bitmap_GetSize(), (PIG_Point{6, 5}));
    for (int i = 0; i < 30; ++i)
    {
        // Index 3 is the transparent one: it keeps its palette colour and gets alpha 0.
        const int k = indices[size_t(i)];
        EXPECT_TRUE(SamePixel(out.Bitmap_At(i % 6, i / 6),
                              Px(uint8_t(30 * k), uint8_t(20 * k), uint8_t(10 * k), k == 3 ? 0 : 255)))
            << i;
    }
}

TEST(PictureGIF, Interlace)
{
    std::vector<uint8_t> indices;
    for (int i = 0; i < 10; ++i) indices.push_back(uint8_t(i % 4));
    PIG_Bitmap32 out;
    ASSERT_EQ(ReadGIF(MakeGif(1, 10, {{1, 10, indices, true}}, 2), out), 1);
    // File rows are stored in four passes: 0, 8, then 4, then 2, 6, then the odd rows. Bitmap row
    // 1 is therefore file row 5, index 5 % 4 = 1, blue 30.
    const int rows[10] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9}; // file row shown at each bitmap row
    for (int y = 0; y < 10; ++y) EXPECT_EQ(out.Bitmap_At(0, y).b, 30 * (rows[y] % 4)) << y;
}

TEST(PictureGIF, FailuresAndHostileFiles)
{
    PIG_Bitmap32 out;
    const std::vector<uint8_t> good = MakeGif(2, 2, {{2, 2, {0, 1, 2, 3}}}, 2);
    EXPECT_EQ(ReadGIF(std::vector<uint8_t>(good.begin(), good.end() - 1), out), 0);    // trailer cut off
    EXPECT_EQ(ReadGIF(MakeGif(2, 2, {{2, 2, {0, 1, 2, 3}}}, 2, true, false), out), 0); // no clear code

    // Indices beyond a two-entry colour table become black, without faults.
    ASSERT_EQ(ReadGIF(MakeGif(2, 2, {{2, 2, {0, 1, 2, 3}}}, 1), out), 1);
    // Pixel (1, 1) has index 3, while the table ends at 1.
    EXPECT_TRUE(SamePixel(out.Bitmap_At(1, 1), Px(0, 0, 0, 255)));

    // A huge declared frame with little data.
    std::vector<uint8_t> huge = good;
    // 13 header bytes and 12 colour table bytes come before the image descriptor; its bytes 5 to 8
    // are width and height, here both 65535.
    huge[13 + 12 + 5] = 0xFF, huge[13 + 12 + 6] = 0xFF, huge[13 + 12 + 7] = 0xFF, huge[13 + 12 + 8] = 0xFF;
    EXPECT_EQ(ReadGIF(huge, out), 0);

    // Every prefix of a valid file is read without faults.
    for (size_t n = 0; n < good.size(); ++n)
        ReadGIF(std::vector<uint8_t>(good.begin(), good.begin() + long(n)), out);

    // Refusals are logged like those of the other readers: a huge frame, a cut header.
    std::vector<uint8_t> wide = good;
    wide[13 + 12 + 5] = 0xFF, wide[13 + 12 + 6] = 0xFF, wide[13 + 12 + 7] = 0xFF, wide[13 + 12 + 8] = 0xFF;
    for (const std::vector<uint8_t>& bad : {wide, std::vector<uint8_t>(good.begin(), good.begin() + 10)})
    {
        // A new capture for each file, so the message of the first cannot satisfy the check on the
        // second.
        LogCapture log;
        EXPECT_EQ(ReadGIF(bad, out), 0);
        EXPECT_TRUE(HasLine(log, "illegal gif file: "));
    }
}

TEST(PictureGIF, DecodeLZWCodes)
{
    // One entry for each possible 12-bit code.
    uint32_t table[4096];
    uint8_t out[16];
    // The decoder starts at the code size byte, followed by the sub-blocks and the zero length
    // that ends them.
    std::vector<uint8_t> stream = {2};
    std::vector<uint8_t> data = Lzw({0, 1, 2, 3}, 2);
    stream.push_back(uint8_t(data.size()));
    stream.insert(stream.end(), data.begin(), data.end());
    stream.push_back(0);
    // Cursor and remaining length are passed by address, so both are set again before each call.
    const uint8_t* cursor = stream.data();
    int64_t left = int64_t(stream.size());
    EXPECT_EQ(PIG_GIF_DecodeLZW(&cursor, &left, out, out + 4, table), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 1, 2, 3}));

    // Differs in its code size, 9 instead of 2, and must give -3.
    std::vector<uint8_t> bad = {9, 3, 1, 2, 3, 0};
    cursor = bad.data();
    left = int64_t(bad.size());
    EXPECT_EQ(PIG_GIF_DecodeLZW(&cursor, &left, out, out + 4, table), -3);
    // A valid code size with the end marker right after it: no codes at all, result -4.
    std::vector<uint8_t> shortData = {2, 0};
    cursor = shortData.data();
    left = 2;
    EXPECT_EQ(PIG_GIF_DecodeLZW(&cursor, &left, out, out + 4, table), -4);
}
