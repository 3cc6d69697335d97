#include "jpeg_test_util.h"
#include "picture/ujpeg.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct Collect
{
    std::vector<uint8_t> rgb;
    static void Put(void* object, uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t>& v = static_cast<Collect*>(object)->rgb;
        v.push_back(r);
        v.push_back(g);
        v.push_back(b);
    }
};

struct Decoded
{
    int32_t code = -1;
    int32_t width = 0, height = 0;
    bool picture = false;
    std::vector<uint8_t> rgb;
};

Decoded Decode(const std::vector<uint8_t>& bytes, uint32_t limit = 0)
{
    Decoded d;
    uJPEG::Context* c = uJPEG::JPEG_CreateContext();
    d.picture = uJPEG::JPEG_Decode(c, bytes.data(), int32_t(bytes.size()), limit) != nullptr;
    d.code = uJPEG::JPEG_GetError(c);
    if (d.picture)
    {
        d.width = uJPEG::JPEG_GetWidth(c);
        d.height = uJPEG::JPEG_GetHeight(c);
        Collect out;
        uJPEG::JPEG_GetImage(c, &out, Collect::Put);
        d.rgb = out.rgb;
    }
    uJPEG::JPEG_DestroyContext(c);
    return d;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// Offset of the frame header's first component sampling byte.
size_t SamplingByte(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 2 + 2 + 6 + 1;
    return 0;
}
} // namespace

TEST(PictureUJPEG, MatchesLibjpegOnBaselinePictures)
{
    struct Case
    {
        int w, h, components, sx, sy, restart;
    } cases[] = {{64, 48, 3, 2, 2, 0}, {37, 29, 3, 2, 2, 0}, {40, 24, 3, 1, 1, 0},
                 {33, 17, 3, 2, 1, 3}, {45, 31, 1, 1, 1, 0}, {64, 64, 3, 2, 2, 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " comps " << c.components << " " << c.sx << c.sy);
        JpegOptions o;
        o.components = c.components;
        o.samplingX = c.sx;
        o.samplingY = c.sy;
        o.restartInterval = c.restart;
        const std::vector<uint8_t> jpeg = EncodeJpeg(c.w, c.h, SmoothPicture(c.w, c.h, c.components), o);
        const Decoded d = Decode(jpeg);
        ASSERT_TRUE(d.picture);
        EXPECT_EQ(d.code, 0);
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        int w, h;
        const std::vector<uint8_t> peer = DecodeJpegRGB(jpeg, w, h);
        EXPECT_LT(MeanDifference(d.rgb, peer), 3.0);
    }
}

TEST(PictureUJPEG, ScaledDecoding)
{
    JpegOptions o;
    const std::vector<uint8_t> jpeg = EncodeJpeg(160, 120, SmoothPicture(160, 120, 3), o);
    struct Case
    {
        uint32_t limit;
        int32_t w, h, code;
    } cases[] = {{0, 160, 120, 0},  {19200, 160, 120, 0}, {4800, 80, 60, 0},
                 {4799, 40, 30, 0}, {300, 20, 15, 0},     {299, 0, 0, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        const Decoded d = Decode(jpeg, c.limit);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        if (d.picture)
        {
            EXPECT_EQ(d.rgb.size(), size_t(c.w) * size_t(c.h) * 3);
            int pw, ph;
            const std::vector<uint8_t> full = DecodeJpegRGB(jpeg, pw, ph);
            // The smooth picture looks alike at every scale: compare the centre pixel.
            const size_t ours = (size_t(c.h / 2) * size_t(c.w) + size_t(c.w / 2)) * 3;
            const size_t peer = (size_t(ph / 2) * size_t(pw) + size_t(pw / 2)) * 3;
            EXPECT_NEAR(d.rgb[ours], full[peer], 12);
        }
    }
}

TEST(PictureUJPEG, ResultCodes)
{
    JpegOptions o;
    const std::vector<uint8_t> base = EncodeJpeg(32, 32, SmoothPicture(32, 32, 3), o);
    o.progressive = true;
    EXPECT_EQ(Decode(EncodeJpeg(32, 32, SmoothPicture(32, 32, 3), o)).code, 7);
    EXPECT_EQ(Decode({1, 2, 3}).code, 6);
    EXPECT_EQ(Decode({0xFF}).code, 6);

    const size_t at = SamplingByte(base);
    ASSERT_NE(at, 0u);
    struct Case
    {
        uint8_t sampling;
        int32_t code;
    } cases[] = {{0x32, 7}, {0x02, 8}, {0x88, 7}, {0x44, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.sampling));
        std::vector<uint8_t> changed = base;
        changed[at] = c.sampling;
        const Decoded d = Decode(changed);
        if (c.code == 0)
            EXPECT_TRUE(d.picture); // decodes without faults; the data no longer matches the factors
        else
            EXPECT_EQ(d.code, c.code);
    }

    // A 4:2:0 picture 1 pixel wide: chroma narrower than 3 samples.
    o.progressive = false;
    EXPECT_EQ(Decode(EncodeJpeg(1, 16, SmoothPicture(1, 16, 3), o)).code, 7);

    // A scan cut in the middle returns the picture with its lower part grey.
    const std::vector<uint8_t> tall = EncodeJpeg(16, 64, SmoothPicture(16, 64, 3), JpegOptions());
    const Decoded cut = Decode(std::vector<uint8_t>(tall.begin(), tall.begin() + long(tall.size() * 2 / 3)));
    ASSERT_TRUE(cut.picture);
    EXPECT_EQ(cut.code, 8);
    ASSERT_EQ(cut.rgb.size(), 16u * 64u * 3u);
    EXPECT_NEAR(cut.rgb[cut.rgb.size() - 3], 128, 2);
}

TEST(PictureUJPEG, ExifOrientationAndChroma)
{
    const std::vector<uint8_t> base = EncodeJpeg(16, 16, SmoothPicture(16, 16, 3), JpegOptions());
    // APP1: Exif, little-endian TIFF, one directory with orientation 6.
    std::vector<uint8_t> payload = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                    0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0, uint8_t(payload.size() + 2)};
    jpeg.insert(jpeg.end(), payload.begin(), payload.end());
    jpeg.insert(jpeg.end(), base.begin() + 2, base.end());
    uJPEG::Context* c = uJPEG::JPEG_CreateContext();
    ASSERT_NE(uJPEG::JPEG_Decode(c, jpeg.data(), int32_t(jpeg.size()), 0), nullptr);
    EXPECT_EQ(uJPEG::JPEG_GetOrientation(c), 6);
    ASSERT_NE(uJPEG::JPEG_Decode(c, base.data(), int32_t(base.size()), 0), nullptr);
    EXPECT_EQ(uJPEG::JPEG_GetOrientation(c), 0);
    uJPEG::JPEG_DestroyContext(c);
}
