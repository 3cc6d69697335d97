/*
 * Tests the uJPEG decoder in three ways: against libjpeg's output, against expected result codes
 * and sizes, and against recorded hashes of its exact output. Decode() takes a context from
 * creation to destruction and returns what the tests compare. For the hashes, Samples() generates
 * pictures that can be written to a file on request, while GoldenSamples() reads the stored set
 * that is really decoded. Sample i belongs to entry i of kDecodedHashes, so the order of the
 * stored set and of the table must change together.
 */
#include "jpeg_test_util.h"
#include "picture/ujpeg.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Receiver for JPEG_GetImage, which hands over one pixel per call. The object pointer given along
// with Put must point to a Collect, because Put casts it back unchecked.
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

// Outcome of one decode. The code and the picture flag are independent: a cut scan gives both a
// picture and code 8. Without a picture the sizes stay 0 and rgb stays empty, which the tests for
// refused input rely on.
struct Decoded
{
    int32_t code = -1;
    int32_t width = 0, height = 0;
    bool picture = false;
    std::vector<uint8_t> rgb;
};

// The limit is the largest number of pixels wanted, and 0 means full size. The error code is read
// whether or not a picture came back, and the context is destroyed last because the sizes and
// pixels are fetched through it.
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
    // Different or empty buffers give a huge value, so a comparison with a small bound fails, and
    // the division below never sees a zero size. For {10, 20, 30} and {12, 20, 29} the result is
    // (2 + 0 + 1) / 3 = 1.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// Offset of the frame header's first component sampling byte.
size_t SamplingByte(const std::vector<uint8_t>& jpeg)
{
    // Starts behind the two-byte start marker and looks for the baseline frame marker 0xFF 0xC0.
    // From there it passes the marker (2), the length (2), precision, height, width and component
    // count (6) and the component id (1), so a marker at 100 gives 111. A result of 0 means not
    // found and cannot be a real offset.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 2 + 2 + 6 + 1;
    return 0;
}
} // namespace

TEST(PictureUJPEG, MatchesLibjpegOnBaselinePictures)
{
    struct Case
    {
        // Sizes that do not fill whole blocks test the cropping: with 2 x 2 sampling the coded
        // units are 16 x 16, so 37 x 29 is coded as 48 x 32 and 11 columns and 3 rows must be
        // dropped.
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
        // JPEG decoders may differ in rounding and in how they enlarge chroma, so a small mean
        // difference per byte is allowed here. The size check inside MeanDifference also catches a
        // wrong pixel count.
        EXPECT_LT(MeanDifference(d.rgb, peer), 3.0);
    }
}

TEST(PictureUJPEG, ScaledDecoding)
{
    JpegOptions o;
    const std::vector<uint8_t> jpeg = EncodeJpeg(160, 120, SmoothPicture(160, 120, 3), o);
    // The picture has 19200 pixels and each side is halved until the count fits the limit. 4800 is
    // just met by 80 x 60; 4799 is not, so 40 x 30 follows. 300 is met by 20 x 15, an eighth of
    // each side and the smallest scale, so 299 gives code 5 and no picture.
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
            // Compares the red byte of the two centre pixels. At 80 x 60 ours is (30 * 80 + 40) *
            // 3 = 7320, and its peer in the full picture is (60 * 160 + 80) * 3 = 29040.
            EXPECT_NEAR(d.rgb[ours], full[peer], 12);
        }
    }
}

TEST(PictureUJPEG, ResultCodes)
{
    JpegOptions o;
    // Encoded before the progressive flag is set, as the sampling cases below need a baseline
    // frame header to patch.
    const std::vector<uint8_t> base = EncodeJpeg(32, 32, SmoothPicture(32, 32, 3), o);
    o.progressive = true;
    EXPECT_EQ(Decode(EncodeJpeg(32, 32, SmoothPicture(32, 32, 3), o)).code, 7);
    EXPECT_EQ(Decode({1, 2, 3}).code, 6);
    EXPECT_EQ(Decode({0xFF}).code, 6);

    const size_t at = SamplingByte(base);
    ASSERT_NE(at, 0u);
    // The high half of the byte is the horizontal factor and the low half the vertical one. 0x32
    // has a 3, which is not a power of two, and 0x88 is above the JPEG maximum of 4: both give 7.
    // A factor of 0, as in 0x02, gives 8 instead.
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
        // With 0x44 the header is acceptable but the scan was coded for other factors, so just the
        // presence of a picture is checked and the code is left open.
        if (c.code == 0)
            EXPECT_TRUE(d.picture); // decodes without faults; the data no longer matches the factors
        else
            EXPECT_EQ(d.code, c.code);
    }

    // A 4:2:0 picture 1 pixel wide: chroma narrower than 3 samples.
    o.progressive = false;
    // Halving a width of 1 and rounding up leaves a single chroma sample.
    EXPECT_EQ(Decode(EncodeJpeg(1, 16, SmoothPicture(1, 16, 3), o)).code, 7);

    // A scan cut in the middle returns the picture with its lower part grey.
    const std::vector<uint8_t> tall = EncodeJpeg(16, 64, SmoothPicture(16, 64, 3), JpegOptions());
    const Decoded cut = Decode(std::vector<uint8_t>(tall.begin(), tall.begin() + long(tall.size() * 2 / 3)));
    ASSERT_TRUE(cut.picture);
    EXPECT_EQ(cut.code, 8);
    ASSERT_EQ(cut.rgb.size(), 16u * 64u * 3u);
    // The third byte from the end is the red value of the bottom right pixel, which lies in the
    // part that was cut off; 128 is the middle grey of missing data.
    EXPECT_NEAR(cut.rgb[cut.rgb.size() - 3], 128, 2);
}

TEST(PictureUJPEG, ExifOrientationAndChroma)
{
    const std::vector<uint8_t> base = EncodeJpeg(16, 16, SmoothPicture(16, 16, 3), JpegOptions());
    // APP1: Exif, little-endian TIFF, one directory with orientation 6.
    std::vector<uint8_t> payload = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                    0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};
    // The segment length counts its own two bytes: 32 payload bytes give 34. The high length byte
    // is fixed at 0, so the payload may not grow beyond 253 bytes.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0, uint8_t(payload.size() + 2)};
    jpeg.insert(jpeg.end(), payload.begin(), payload.end());
    // Skips the start marker of base, since the new header already has one.
    jpeg.insert(jpeg.end(), base.begin() + 2, base.end());
    uJPEG::Context* c = uJPEG::JPEG_CreateContext();
    ASSERT_NE(uJPEG::JPEG_Decode(c, jpeg.data(), int32_t(jpeg.size()), 0), nullptr);
    EXPECT_EQ(uJPEG::JPEG_GetOrientation(c), 6);
    // Decodes again in the same context. This picture has no orientation entry, so a value of 6
    // left from the first decode would show up here.
    ASSERT_NE(uJPEG::JPEG_Decode(c, base.data(), int32_t(base.size()), 0), nullptr);
    EXPECT_EQ(uJPEG::JPEG_GetOrientation(c), 0);
    uJPEG::JPEG_DestroyContext(c);
}

namespace
{
// Xors in a byte and then multiplies, with wrapping 64-bit arithmetic. Passing an earlier result
// as h continues that hash, so pieces hashed in turn give the same value as their bytes in one
// run, and n = 0 returns h unchanged. The recorded hashes depend on both constants.
uint64_t Fnv(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::vector<uint8_t> NoisyPicture(int width, int height, int components, uint32_t seed)
{
    std::vector<uint8_t> p = SmoothPicture(width, height, components);
    for (uint8_t& v : p)
    {
        // A fixed seed gives the same noise on each run, as unsigned arithmetic wraps in a defined
        // way.
        seed = seed * 1103515245u + 12345u;
        // The noise runs from -60 to 60 and the result is clamped: a value of 250 with a draw of
        // 100 becomes 290 and then 255. The draw uses the upper bits because the low bits of such
        // a generator repeat quickly.
        v = uint8_t(std::clamp(int(v) + int((seed >> 16) % 121) - 60, 0, 255));
    }
    return p;
}

// The picture with an Exif block in front that sets the chroma positioning to cosited.
std::vector<uint8_t> WithCositedChroma(const std::vector<uint8_t>& base)
{
    // The entry starts with 0x13, 0x02, which is tag 0x0213 low byte first, followed by type 3 (a
    // 16-bit number), count 1 and value 2.
    const std::vector<uint8_t> payload = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                          0x13, 0x02, 3,   0,   1, 0, 0,   0,   2,  0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0, uint8_t(payload.size() + 2)};
    jpeg.insert(jpeg.end(), payload.begin(), payload.end());
    jpeg.insert(jpeg.end(), base.begin() + 2, base.end());
    return jpeg;
}

// One decoder input: the file bytes and the pixel limit to decode them with, where 0 keeps the
// full size.
struct Sample
{
    std::vector<uint8_t> jpeg;
    uint32_t limit = 0;
};

// Pictures of many sizes, samplings, qualities and contents, scaled, cut and damaged.
std::vector<Sample> Samples()
{
    // Gives 235 samples: 8 sizes x 5 samplings x 3 contents are 120, 20 of these are repeated with
    // cosited chroma, and the second part adds 19 for each of the 5 samplings. Adding or moving a
    // sample shifts the ones after it, so the stored set, its hash and kDecodedHashes would have
    // to be renewed together.
    std::vector<Sample> out;
    const int sizes[][2] = {{1, 1}, {7, 5}, {16, 16}, {37, 29}, {64, 48}, {97, 61}, {8, 130}, {250, 3}};
    const int samplings[][3] = {{3, 1, 1}, {3, 2, 1}, {3, 2, 2}, {3, 1, 2}, {1, 1, 1}};
    const int qualities[] = {10, 35, 50, 75, 90, 100};
    int n = 0;
    for (const auto& size : sizes)
        for (const auto& s : samplings)
            for (int content = 0; content < 3; ++content, ++n)
            {
                JpegOptions o;
                o.components = s[0];
                o.samplingX = s[1];
                o.samplingY = s[2];
                // n counts generated pictures, not entries of out, and spreads quality and restart
                // settings over them: n = 1 gets quality 35 and interval 2, n = 5 gets quality 100
                // and interval 1, n = 4 has no restarts.
                o.quality = qualities[n % 6];
                o.restartInterval = n % 4 == 1 ? 1 + n % 5 : 0;
                const int w = size[0], h = size[1];
                std::vector<uint8_t> pixels = content == 0   ? SmoothPicture(w, h, s[0])
                                              : content == 1 ? NoisyPicture(w, h, s[0], uint32_t(n))
                                                             : std::vector<uint8_t>(size_t(w * h * s[0]), 77);
                out.push_back({EncodeJpeg(w, h, pixels, o)});
                // Each sampling uses up three values of n, so n % 3 == 0 picks the smooth picture.
                // The new file is complete before push_back runs, so growing out cannot disturb
                // the entry it was made from.
                if (n % 3 == 0 && s[0] == 3 && w >= 16) out.push_back({WithCositedChroma(out.back().jpeg)});
            }
    for (const auto& s : samplings)
    {
        JpegOptions o;
        o.components = s[0];
        o.samplingX = s[1];
        o.samplingY = s[2];
        o.quality = 80;
        const std::vector<uint8_t> jpeg = EncodeJpeg(161, 121, NoisyPicture(161, 121, s[0], 5), o);
        // 161 x 121 is 19481 pixels, above each limit. Halving the sides gives roughly 4900, 1270
        // and 340 pixels, so the limits lead to the half, quarter and eighth scales in turn.
        for (uint32_t limit : {10000u, 2000u, 400u}) out.push_back({jpeg, limit});
        out.push_back({WithCositedChroma(jpeg), 10000});
        for (size_t part : {3u, 5u, 7u})
            out.push_back({std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() * part / 8))});
        for (size_t at : {400u, 900u, 1700u})
        {
            // The two changes add up: the first sample has one byte altered, the second also has
            // 0xFF after it, a value that introduces a marker in JPEG data.
            std::vector<uint8_t> damaged = jpeg;
            damaged[at] ^= 0x5A;
            out.push_back({damaged});
            damaged[at + 1] = 0xFF;
            out.push_back({damaged});
        }
        // A stray marker in the coded data, and data that ends in 0xFF.
        for (size_t at : {350u, 1111u, 2222u})
        {
            // The offsets are not checked against the size, so the encoded pictures must stay
            // longer than 2223 bytes. Cutting to at + 1 afterwards leaves 0xFF as the last byte,
            // with no marker code behind it.
            std::vector<uint8_t> damaged = jpeg;
            damaged[at] = 0xFF;
            damaged[at + 1] = 0xC5;
            out.push_back({damaged});
            damaged.resize(at + 1);
            out.push_back({damaged});
        }
    }
    return out;
}
// Hashes of the decoded pictures, recorded from the first straightforward decoder; the arithmetic is
// fixed, so any faster code must give the same bytes.
const uint64_t kDecodedHashes[] = {
    0xa1579ac4d29f969cull, 0x283164c48e09871dull, 0xb9ac1ec60233c2baull, 0xf21c3ce829064484ull,
    0xf21c3ce829064484ull, 0xf21c3ce829064484ull, 0xf21c3ce829064484ull, 0xf21c3ce829064484ull,
    0xf21c3ce829064484ull, 0xf21c3ce829064484ull, 0xf21c3ce829064484ull, 0xf21c3ce829064484ull,
    0xa1579ac4d29f969cull, 0x284266c48e17fdb6ull, 0xb9ac1ec60233c2baull, 0x76333ac54eea63ebull,
    0x338eab69618a7ff6ull, 0x78dbc366ae741c4full, 0xf975ec5d807251e6ull, 0x5038efd4760251acull,
    0x37ba4d3fc7395044ull, 0x9fc2ea4e921a1ee3ull, 0x6a4b584023c8ecd2ull, 0x78dbc366ae741c4full,
    0xbf95292123d32c3aull, 0x6dbef2f0c5a24348ull, 0x37ba4d3fc7395044ull, 0xa6963298dde8cdceull,
    0x6c6676969a772fc8ull, 0x78dbc366ae741c4full, 0x2253d98f18b42352ull, 0x2253d98f18b42352ull,
    0x822aac2b2744714cull, 0x15d5499c451e0a92ull, 0xb327712347d765abull, 0xeff2f49c7cd01ad0ull,
    0xb8ed065d34b6f3d2ull, 0xfd4e12d5ad23d792ull, 0xa9bc274f3998ee32ull, 0x9b6278ae0a9415c8ull,
    0x7642ce76102786c2ull, 0x15d5499c451e0a92ull, 0xb4a2a49020bc8235ull, 0x2c4a9d3e746a7464ull,
    0x531b863f191cda87ull, 0xfd4e12d5ad23d792ull, 0xbb71f419ab7945f2ull, 0x6d264f05ecb5a235ull,
    0x15d5499c451e0a92ull, 0xdea4928151ac0c5eull, 0xdea4928151ac0c5eull, 0xd4fd7cecb0d96ccfull,
    0x0df8d0aac22317afull, 0x0637c7b59cd39c62ull, 0x7b5eca0a5df8badeull, 0xca16da273850dee5ull,
    0x68c712d5abb00272ull, 0x1441d36bb8b1b96full, 0xc58668d0ecfc1d4aull, 0xfc36437df9072d75ull,
    0x0df8d0aac22317afull, 0xc9c895239de75789ull, 0xaa8b5dabe6a5afb5ull, 0x27aadf71d957d979ull,
    0x68c712d5abb00272ull, 0x8890c5b0afb474ccull, 0x2c2060f469a136dfull, 0x0df8d0aac22317afull,
    0x75a11ee8f3a35bbeull, 0x75a11ee8f3a35bbeull, 0x1dc955c301e00406ull, 0x0b6bfaf5486359e2ull,
    0xe695d524356cd5a2ull, 0x59009b72f679763cull, 0x43a678328e3d33bcull, 0x2575a9a4bcc0f5e2ull,
    0x5bdcc585224d2204ull, 0xc3a4ee51df3872a0ull, 0x96e02325ec369d63ull, 0x0b6bfaf5486359e2ull,
    0x97448978acbadb71ull, 0x4e4520055ab7ec94ull, 0x9469287876cd9751ull, 0x2575a9a4bcc0f5e2ull,
    0x31c0320deb3221abull, 0x1e3be50bc410515aull, 0x0b6bfaf5486359e2ull, 0x00524e39eef071f5ull,
    0x00524e39eef071f5ull, 0xdc42d991281d9772ull, 0xd3e8cb8bedea614full, 0x4202a1dfbe95e035ull,
    0xdeed4ad60d7c867cull, 0x2996e2e13717f010ull, 0xadb2b67780209ce6ull, 0x4aef3ace4da58a20ull,
    0xecfcba7e6c84ff4eull, 0x769801a191d63f95ull, 0xd3e8cb8bedea614full, 0x1ca7f1f332fe4bbcull,
    0x17f2417c580afe03ull, 0x8dae6a93d6a1c9f1ull, 0xadb2b67780209ce6ull, 0xab0187103b0fac30ull,
    0x720b6138bc68f6aaull, 0xd3e8cb8bedea614full, 0x7e426341f01c20bbull, 0x8e2f624d8b461182ull,
    0x6b65a76214e08ab8ull, 0x0b5e86da45c0b9c9ull, 0xdc61d6402383ccf0ull, 0xc716ccac1da4d3c8ull,
    0x141cfbb4538efe32ull, 0x05237c0b22dbee7aull, 0x6b65a76214e08ab8ull, 0x2313473cc71b5753ull,
    0xfbcd8209cefba934ull, 0xc716ccac1da4d3c8ull, 0xfd45166cf26aa598ull, 0x15d92f39b46a8eb6ull,
    0x6b65a76214e08ab8ull, 0x1c619f2a5c1b625aull, 0x1c619f2a5c1b625aull, 0x84bd99fbcec62b66ull,
    0x7877fcd1169b2ee5ull, 0xa1c26b81959b1a7aull, 0x7a78e19cefbfb8b5ull, 0x00ff84dee350c584ull,
    0xf7112fbd21e5010bull, 0xf21c3ce829064484ull, 0xf21c3ce829064484ull, 0xf21c3ce829064484ull,
    0xf21c3ce829064484ull, 0xf21c3ce829064484ull, 0xf21c3ce829064484ull, 0xf21c3ce829064484ull,
    0xf21c3ce829064484ull, 0xc1abe0529684c4b9ull, 0x6d167e71c14c4dfdull, 0x7877fcd1169b2ee5ull,
    0x3d0fc9377b505194ull, 0x9df7eb0bf4bdf966ull, 0x6310610867ba93d7ull, 0x3d0fc9377b505194ull,
    0xe97783afff8c0ba5ull, 0xa46318dcf2e35c8aull, 0x0675763a084322f7ull, 0x1b0ed560ae99ee4bull,
    0x1b0ed560ae99ee4bull, 0x089781e76fc31cd0ull, 0xa441ec580104441bull, 0xbc3112dcdfb7d2cbull,
    0x4fbdabde63ad1c94ull, 0x0784c300974e792dull, 0x1b0ed560ae99ee4bull, 0x96e7fa45aa23c3b6ull,
    0x96e7fa45aa23c3b6ull, 0xeed200aa2d5900a5ull, 0xeed200aa2d5900a5ull, 0x2eae818eecfd0343ull,
    0x0071de8399bf1577ull, 0xade8f60dafeb1a61ull, 0x8900b734c74d30e2ull, 0x9a623f58470118abull,
    0x44e9c021cdd2b835ull, 0x95f2c55d47e5dc25ull, 0x1b0ed560ae99ee4bull, 0x1b0ed560ae99ee4bull,
    0xdf660433d53698f9ull, 0x35716e806a3d38cdull, 0x7770d79e518f5719ull, 0x4c0a83c2d3f9ffd7ull,
    0x11dce68826045252ull, 0x1b0ed560ae99ee4bull, 0xc14eefe39161f70aull, 0xc14eefe39161f70aull,
    0x5a2c4391395ed92cull, 0x5a2c4391395ed92cull, 0xb68bd389ab13898bull, 0x7c44404a9bd5b94dull,
    0xaffeb652add1d69bull, 0xb68bd389ab13898bull, 0x65c2d827b0c203e1ull, 0x71b215cedef343f9ull,
    0x3ae4cd699a6c174cull, 0x1b0ed560ae99ee4bull, 0x1b0ed560ae99ee4bull, 0xf7044b63783be8e7ull,
    0xaeb294aa425a8ac8ull, 0x24c5686b6e2ff085ull, 0x7431e2d2cc456489ull, 0xe2be674b68b24ca9ull,
    0x1b0ed560ae99ee4bull, 0x89b1c718dddc26deull, 0x89b1c718dddc26deull, 0x841d7c55eb87e8abull,
    0x841d7c55eb87e8abull, 0xb336ff5c6de358a0ull, 0xd48e03100c9eb9f9ull, 0x2f546010e6b55f72ull,
    0x44cd3d8756d4ffddull, 0xf0587ac3cf895b9full, 0x1edd1a93700065abull, 0x1e33c90cd4f9261eull,
    0x1b0ed560ae99ee4bull, 0x1b0ed560ae99ee4bull, 0x582977aad2382263ull, 0x16d52f33ffbc6a2eull,
    0x621b0a8a173eeef5ull, 0x621b0a8a173eeef5ull, 0x7cc193669c533c68ull, 0x1b0ed560ae99ee4bull,
    0xf76b7164259b9f1dull, 0xf76b7164259b9f1dull, 0x2b2ffc841eb7e2b3ull, 0x2b2ffc841eb7e2b3ull,
    0xe9e0e7ea2e4bcd61ull, 0x083433ed35fad693ull, 0x82b53314be41e6a8ull, 0xe9e0e7ea2e4bcd61ull,
    0xb35dd29d7adc6b7cull, 0x2937f6e0d4cbbbd8ull, 0xcee2350b801138b0ull, 0x342794b43e1bd485ull,
    0xf442a7a3bece8d4dull, 0x25bdcd182620322bull, 0xdbc4bebe87da565full, 0x4aba6fd26101b18aull,
    0x040bdb7ad4b415f8ull, 0xd8a6d5d2ce43c9c6ull, 0xd8a6d5d2ce43c9c6ull, 0x35da9b751b7d2b00ull,
    0x35da9b751b7d2b00ull, 0x733c9dae89f3a406ull, 0x733c9dae89f3a406ull};
} // namespace

// The golden pictures: Samples() as libjpeg wrote them when the hashes were taken, each a
// little-endian 32-bit limit and length and the bytes, gzipped. A libjpeg that writes other files
// changes nothing here; TARVO_UJPEG_WRITE_SAMPLES=<file> writes the samples of the libjpeg at hand
// to a file (not gzipped).
std::vector<Sample> GoldenSamples(std::string& error)
{
    const std::string path = std::string(TARVO_TEST_FIXTURES) + "/picture/ujpeg_samples.bin.gz";
    std::vector<uint8_t> bytes;
    if (gzFile in = gzopen(path.c_str(), "rb"))
    {
        uint8_t chunk[65536];
        int n = 0;
        while ((n = gzread(in, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        // gzread returns a negative number on an error. What was read so far is dropped, so a
        // damaged archive is reported in the same way as a missing one.
        if (n < 0) bytes.clear();
        gzclose(in);
    }
    std::vector<Sample> out;
    // Reads four bytes low byte first on any machine. It does no range check; the loop condition
    // guarantees the 8 bytes that its two calls need.
    auto word = [&](size_t at)
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    size_t at = 0;
    while (at + 8 <= bytes.size())
    {
        const uint32_t limit = word(at), length = word(at + 4);
        at += 8;
        // Compares with the bytes left instead of adding to at, so a huge length cannot wrap. In a
        // 20-byte file whose first length is 16, at is 8 and 12 bytes are left: the loop ends and
        // 8 != 20 sets the error.
        if (length > bytes.size() - at) break;
        out.push_back({std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + length)), limit});
        at += length;
    }
    // Bytes left over after the last whole sample, such as a head of fewer than 8 bytes, count as
    // an error too.
    if (bytes.empty() || at != bytes.size()) error = "unreadable or missing golden pictures: " + path;
    return out;
}

TEST(PictureUJPEG, OutputStaysTheSame)
{
    // Writing the samples is an extra step; the comparison with the stored set still runs
    // afterwards.
    if (const char* file = std::getenv("TARVO_UJPEG_WRITE_SAMPLES"))
    {
        std::ofstream out(file, std::ios::binary);
        for (const Sample& s : Samples())
        {
            const uint32_t head[2] = {s.limit, uint32_t(s.jpeg.size())};
            // Shifting out the bytes gives the little-endian order that GoldenSamples() reads,
            // whatever the machine's own order is.
            for (uint32_t v : head)
                for (int b = 0; b < 4; ++b) out.put(char((v >> (8 * b)) & 0xFF));
            out.write(reinterpret_cast<const char*>(s.jpeg.data()), std::streamsize(s.jpeg.size()));
        }
    }
    std::string error;
    const std::vector<Sample> samples = GoldenSamples(error);
    ASSERT_TRUE(error.empty()) << error;
    // One hash runs over the JPEG bytes of the whole set, without limits and lengths. It is
    // checked before decoding, so a changed input file is not mistaken for a changed decoder.
    uint64_t input = Fnv(nullptr, 0);
    for (const Sample& s : samples) input = Fnv(s.jpeg.data(), s.jpeg.size(), input);
    ASSERT_EQ(input, 0xcde20630299d7cc1ull) << "the golden pictures changed";
    // Stops the test on a mismatch, because the loop indexes kDecodedHashes by sample number.
    ASSERT_EQ(samples.size(), std::size(kDecodedHashes));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Decoded d = Decode(samples[i].jpeg, samples[i].limit);
        // The code, sizes and picture flag are hashed ahead of the pixels, so a refused file is
        // checked as well. Two refusals with the same code have no pixels and zero sizes and
        // therefore share one hash.
        const int32_t head[] = {d.code, d.width, d.height, d.picture};
        const uint64_t got =
            Fnv(d.rgb.data(), d.rgb.size(), Fnv(reinterpret_cast<const uint8_t*>(head), sizeof head));
        EXPECT_EQ(got, kDecodedHashes[i]);
    }
}

// Large coefficients times large quantisers (a quality-100 picture of noise given quantisers of
// 255) decode without arithmetic faults at every scale.
TEST(PictureUJPEG, HugeCoefficientsDecodeWithoutOverflow)
{
    std::vector<uint8_t> noise(64 * 64);
    uint32_t seed = 12345;
    for (uint8_t& p : noise)
    {
        seed = seed * 1103515245u + 12345u;
        // Each pixel is black or white, which gives the strongest contrast and so large
        // coefficients.
        p = (seed >> 16) & 1 ? 255 : 0;
    }
    JpegOptions o;
    o.components = 1;
    o.quality = 100;
    std::vector<uint8_t> jpeg = EncodeJpeg(64, 64, noise, o);
    size_t tables = 0;
    // Finds each quantiser segment by its marker 0xFF 0xDB. In coded data 0xFF is followed by 0x00
    // or a restart marker, so the scan data cannot match.
    for (size_t i = 2; i + 4 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB)
        {
            const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
            // A table is one id byte and 64 one-byte values. With a single table the length is 67:
            // at + 65 equals i + 69, the end of the segment, so it is processed once. The fill
            // starts at at + 1 to keep the id.
            for (size_t at = i + 4; at + 65 <= i + 2 + length; at += 65, ++tables)
                std::fill(jpeg.begin() + long(at + 1), jpeg.begin() + long(at + 65), 255);
        }
    // Without a patched table the quantisers would stay small and the decodes below would prove
    // nothing.
    ASSERT_GT(tables, 0u);
    // 64 x 64 is 4096 pixels, so the limits give 64, 32, 16 and 8 pixels a side and each of the
    // four scales is run. The pixel values are not compared, just that a picture comes back.
    for (uint32_t limit : {0u, 1024u, 256u, 64u})
    {
        SCOPED_TRACE(limit);
        const Decoded d = Decode(jpeg, limit);
        EXPECT_TRUE(d.picture);
    }
}
