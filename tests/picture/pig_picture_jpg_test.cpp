/*
 * Feeds JPEG files encoded in memory to the picture reader and the frame reader, and checks return
 * codes, pixels and log lines; the writer's output is decoded again with libjpeg. Expected pixels
 * come from the source picture within a tolerance, or exactly from a second libjpeg decode. The
 * log tells which decoder dealt with a file, so a LogCapture has to be alive before the read it is
 * meant to observe.
 */
#include "jpeg_test_util.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture_jpg.h"
#include "picture_test_util.h"

namespace
{
// The picture object dies on return, so its bitmap is copied out. The copy is made on failure too:
// out then holds whatever the failed open left, and callers have to look at the returned code
// first.
int32_t ReadJPG(const std::vector<uint8_t>& bytes, PIG_Bitmap32& out,
                uint32_t limit = PIG_Picture::NO_PIXEL_LIMIT)
{
    PIG_PictureJPG picture;
    const int32_t ok = picture.Picture_Open(bytes, 0, limit, 0);
    out = *picture.Picture_GetBitmap();
    return ok;
}
} // namespace

TEST(PictureJPG, BaselineThroughOurDecoderProgressiveThroughLibjpeg)
{
    for (int components : {3, 1})
        for (bool progressive : {false, true})
        {
            SCOPED_TRACE(testing::Message() << components << " " << progressive);
            LogCapture log;
            JpegOptions o;
            o.components = components;
            o.progressive = progressive;
            const std::vector<uint8_t> pixels = SmoothPicture(24, 20, components);
            const std::vector<uint8_t> jpeg = EncodeJpeg(24, 20, pixels, o);
            PIG_Bitmap32 out;
            ASSERT_EQ(ReadJPG(jpeg, out), 1);
            ASSERT_EQ(out.Bitmap_GetSize(), (PIG_Point{24, 20}));
            const PIG_Color::BGRA_U8 p = out.Bitmap_At(10, 10);
            const uint8_t* q = pixels.data() + (10 * 24 + 10) * components;
            EXPECT_NEAR(p.r, q[0], 20);
            // The last component is blue in RGB and the only one in grey, so one expression serves
            // both layouts.
            EXPECT_NEAR(p.b, q[components - 1], 20);
            EXPECT_EQ(p.a, 255);
            if (components == 1)
            {
                EXPECT_TRUE(p.r == p.g && p.g == p.b);
            }
            // Result 7 from the first decoder does not end the read: the open still returns 1,
            // since libjpeg takes the file over. A baseline file must not log it.
            EXPECT_EQ(HasLine(log, "error deconding data: PIG_Picture::Picture_Open(), result: 7"),
                      progressive);
            EXPECT_FALSE(HasLine(log, "error reading file"));
        }
}

// Frames read many times a second go to libjpeg alone, straight into the rows when the picture
// fits the budget unscaled: the same pixels as libjpeg's pixel-by-pixel reading (that of a
// progressive file, which the small decoder leaves to libjpeg), scaled as that one when over it.
TEST(PictureJPG, LibjpegOnlyReadsAsLibjpegPixelByPixel)
{
    for (int components : {3, 1})
    {
        SCOPED_TRACE(components);
        LogCapture log;
        JpegOptions o;
        o.components = components;
        o.progressive = true;
        const std::vector<uint8_t> jpeg = EncodeJpeg(24, 20, SmoothPicture(24, 20, components), o);
        // The middle budget equals the 480 pixels of the picture and must not trigger scaling. The
        // last, 120, is a quarter of them, so each side is halved to give 12 x 10.
        for (uint32_t limit : {PIG_Picture::NO_PIXEL_LIMIT, uint32_t(24 * 20), uint32_t(12 * 10)})
        {
            PIG_Bitmap32 perPixel;
            ASSERT_EQ(ReadJPG(jpeg, perPixel, limit), 1);
            PIG_Bitmap32 target;
            PIG_PictureJPG picture(&target);
            picture.PictureJPG_SetLibjpegOnly(1);
            ASSERT_EQ(picture.Picture_Open(jpeg, 0, limit, 0), 1);
            const PIG_Point expected = limit == 12 * 10 ? PIG_Point{12, 10} : PIG_Point{24, 20};
            ASSERT_EQ(target.Bitmap_GetSize(), expected) << limit;
            ASSERT_EQ(perPixel.Bitmap_GetSize(), expected) << limit;
            int differing = 0;
            for (int32_t y = 0; y < expected.y; ++y)
                for (int32_t x = 0; x < expected.x; ++x)
                {
                    const PIG_Color::BGRA_U8 p = target.Bitmap_At(x, y), q = perPixel.Bitmap_At(x, y);
                    differing += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
                }
            EXPECT_EQ(differing, 0) << limit;
        }
        PIG_PictureJPG broken;
        broken.PictureJPG_SetLibjpegOnly(1);
        EXPECT_EQ(broken.Picture_Open(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20), 0,
                                      PIG_Picture::NO_PIXEL_LIMIT, 0),
                  0);
        EXPECT_TRUE(HasLine(log, "error reading file (jpeglib)"));
    }
}

// One frame reader over a run of frames, as the browser's frames come: each as libjpeg decodes it
// on its own (rows bottom first when asked), whatever failed before it.
TEST(PictureJPG, FrameReaderReadsEachFrameAsLibjpegAlone)
{
    LogCapture log;
    JpegOptions sampled;
    JpegOptions full;
    full.samplingX = full.samplingY = 1;
    std::vector<uint8_t> wide = SmoothPicture(24, 20, 3);
    // Inverting the picture makes frame b differ from frame a, so pixels left over from an earlier
    // frame would be counted as differences.
    for (uint8_t& v : wide) v = uint8_t(255 - v);
    const std::vector<uint8_t> a = EncodeJpeg(24, 20, SmoothPicture(24, 20, 3), sampled);
    const std::vector<uint8_t> b = EncodeJpeg(24, 20, wide, full);
    const std::vector<uint8_t> small = EncodeJpeg(16, 8, SmoothPicture(16, 8, 3), sampled);
    JpegOptions grey;
    grey.components = 1;
    const std::vector<uint8_t> greyFrame = EncodeJpeg(24, 20, SmoothPicture(24, 20, 1), grey);
    const std::vector<uint8_t> cut(a.begin(), a.begin() + 20);
    const std::vector<uint8_t> empty;
    // result is 1 for a frame that was read, 0 for one that was dropped and -1 for the grey frame,
    // which is left to another reader. size is what must be reported in each case: the refused 16
    // x 8 frame still gives its own size, while a cut or empty one gives 0 x 0.
    struct Frame
    {
        const std::vector<uint8_t>* bytes;
        int32_t bottomFirst;
        int32_t result;
        PIG_Point size;
    };
    const Frame frames[] = {
        {&a, 1, 1, {24, 20}}, {&cut, 1, 0, {0, 0}},          {&b, 1, 1, {24, 20}}, {&small, 1, 0, {16, 8}},
        {&a, 0, 1, {24, 20}}, {&greyFrame, 1, -1, {24, 20}}, {&b, 0, 1, {24, 20}},
        // No bytes: dropped, not handed to the other colour models' reader.
        {&empty, 1, 0, {0, 0}},
    };
    // One reader and one target serve the whole run, so state left by the cut frame or the refused
    // small one would spoil the frame after it.
    PIG_JpegFrameReader reader;
    PIG_Bitmap32 target;
    int index = 0;
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(index++);
        PIG_Point size{-1, -1};
        ASSERT_EQ(reader.JpegFrame_Read(*f.bytes, {24, 20}, f.bottomFirst, target, size), f.result);
        EXPECT_EQ(size, f.size);
        if (f.result != 1) continue;
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb = DecodeJpegRGB(*f.bytes, w, h);
        ASSERT_EQ(target.Bitmap_GetSize(), (PIG_Point{w, h}));
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // With bottom first, file row 0 lies in target row 19 of 20 and file row 19 in
                // target row 0.
                const PIG_Color::BGRA_U8 p = target.Bitmap_At(x, f.bottomFirst ? h - 1 - y : y);
                const uint8_t* q = rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
                differing += p.r != q[0] || p.g != q[1] || p.b != q[2] || p.a != 255;
            }
        EXPECT_EQ(differing, 0);
    }
    // The cut frame's error is logged; a frame of another size is refused unread and unlogged.
    int errors = 0;
    for (const std::string& line : log.m_Lines)
        errors += line.find("error reading file (jpeglib)") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST(PictureJPG, GarbageAndHostileFiles)
{
    LogCapture log;
    PIG_Bitmap32 out;
    EXPECT_EQ(ReadJPG({1, 2, 3, 4, 5}, out), 0);
    EXPECT_TRUE(HasLine(log, "error deconding data: PIG_Picture::Picture_Open(), result: 6"));
    EXPECT_TRUE(HasLine(log, "error reading file (uJPEG): PIG_Picture::Picture_Open(), result: 6"));

    // A baseline frame declaring 65535 x 65535 with no scan data.
    std::vector<uint8_t> huge = EncodeJpeg(8, 8, SmoothPicture(8, 8, 3), JpegOptions());
    for (size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
        {
            // Behind the marker come two length bytes and one precision byte, so the height sits
            // at i + 5 and i + 6 and the width at i + 7 and i + 8.
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
            break;
        }
    EXPECT_EQ(ReadJPG(huge, out), 0);

    // The same through the fallback (progressive).
    JpegOptions o;
    o.progressive = true;
    std::vector<uint8_t> progressive = EncodeJpeg(8, 8, SmoothPicture(8, 8, 3), o);
    for (size_t i = 2; i + 8 < progressive.size(); ++i)
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xC2)
        {
            progressive[i + 5] = progressive[i + 6] = progressive[i + 7] = progressive[i + 8] = 0xFF;
            break;
        }
    EXPECT_EQ(ReadJPG(progressive, out), 0);
    EXPECT_TRUE(HasLine(log, "error reading file (jpeglib): "));
}

TEST(PictureJPG, PixelLimitAndOrientation)
{
    const std::vector<uint8_t> jpeg = EncodeJpeg(200, 100, SmoothPicture(200, 100, 3), JpegOptions());
    PIG_Bitmap32 out;
    ASSERT_EQ(ReadJPG(jpeg, out, 5000), 1);
    // The bound is loose: the budget is 5000 pixels and up to 10000 pass, but the unscaled 20000
    // would not.
    EXPECT_LE(out.Bitmap_GetWidth() * out.Bitmap_GetHeight(), 2 * 5000);

    // An Exif block in big-endian order (MM) with one directory entry: tag 0x0112, the
    // orientation, a single short of value 6. That value asks for a quarter turn, which is why 200
    // x 100 comes out as 100 x 200.
    std::vector<uint8_t> payload = {'E',  'x',  'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                    0x01, 0x12, 0,   3,   0, 0, 0,   1,   0, 6,  0, 0, 0, 0, 0, 0};
    // The segment length counts its own two bytes: 32 + 2 = 34. Only the low byte is filled in, so
    // the payload must stay below 254 bytes.
    std::vector<uint8_t> turned = {0xFF, 0xD8, 0xFF, 0xE1, 0, uint8_t(payload.size() + 2)};
    turned.insert(turned.end(), payload.begin(), payload.end());
    turned.insert(turned.end(), jpeg.begin() + 2, jpeg.end());
    ASSERT_EQ(ReadJPG(turned, out), 1);
    EXPECT_EQ(out.Bitmap_GetSize(), (PIG_Point{100, 200}));
}

TEST(PictureJPG, Writer)
{
    TempFolder dir;
    PIG_Bitmap32 source;
    source.Reconstruct(16, 16);
    // Px takes blue first, so the left half is blue and the right half red.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) source.Bitmap_At(x, y) = x < 8 ? Px(255, 0, 0) : Px(0, 0, 255);
    // Column 0 turns green from row 8 on, so the two halves differ and a file written in the wrong
    // row order is noticed.
    for (int32_t y = 0; y < 16; ++y) source.Bitmap_At(0, y) = y < 8 ? Px(255, 0, 0) : Px(0, 255, 0);
    MOS_FileName file = dir.Name("w.jpg");
    ASSERT_EQ(PIG_PictureJPG::WriteData_BGR888(16, 16, source.Bitmap_GetPixels(), file, 0, 95), 1);
    int w, h;
    const std::vector<uint8_t> rgb = DecodeJpegRGB(dir.Read("w.jpg"), w, h);
    ASSERT_EQ(w, 16);
    EXPECT_GT(rgb[3 * 4 + 2], 200);  // first row of the file is the last row in memory: blue left
    EXPECT_GT(rgb[3 * 12 + 0], 200); // red right
    EXPECT_GT(rgb[1], 150);          // green first pixel (memory row 15)

    MOS_FileName bad = dir.Name("missing/w.jpg");
    EXPECT_EQ(PIG_PictureJPG::WriteData_BGR888(16, 16, source.Bitmap_GetPixels(), bad, 0, 95), 0);
}
