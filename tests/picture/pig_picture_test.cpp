/*
 * Checks what the picture classes share: finding a format by extension or contents, opening with a
 * pixel budget, copying to 32 and 16 bit bitmaps, and reading into a bitmap of the caller. The
 * extension table outlives a test, so one that reorders it has to put it back. Format numbers run
 * through several tests, 7 being the answer when nothing matches.
 */
#include "jpeg_test_util.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_jpg.h"
#include "picture/pig_picture_png.h"
#include "picture/pig_picture_tga.h"
#include "picture_test_util.h"
#include "png_test_util.h"

#include <functional>
#include <memory>

namespace
{
// Returns the extensions in their current order, so that tests can compare the whole table.
// Narrowing each UTF-16 unit to char loses nothing as long as the extensions are plain ASCII.
std::vector<std::string> TableRows()
{
    std::vector<std::string> rows;
    PIG_Picture::ExtensionFormat* t = PIG_Picture::Picture_GetExtensionFormats();
    for (int i = 0; i < PIG_Picture::EXTENSION_COUNT; ++i)
    {
        std::string s;
        for (int32_t k = 0; k < t[i].m_Extension.StringMemory_GetLength(); ++k)
            s += char(t[i].m_Extension.StringMemory_GetText()[k]);
        rows.push_back(s);
    }
    return rows;
}
} // namespace

TEST(PicturePicture, FormatOfExtension)
{
    struct Case
    {
        const char16_t* text;
        int32_t format;
    } cases[] = {{u"PNG", 2}, {u"png", 2}, {u".Png", 2}, {u"JPG", 3},  {u".JPEG", 3}, {u"jpeg", 3},
                 {u"tg", 7},  {u"", 7},    {u".atc", 0}, {u".gif", 6}, {u".bmp", 7},  {u".ktx", 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // Case and the leading dot do not matter, but the whole extension must match: tg is not
        // taken for tga and gives 7, as does the empty string.
        EXPECT_EQ(PIG_Picture::Picture_GetFormatOfExtension(MOS_StringTemp(c.text)), c.format);
    }
    EXPECT_EQ(PIG_Picture::Picture_GetExtensionOfFormat(3).StringMemory_GetLength(), 4); // ".jpg"
    EXPECT_EQ(PIG_Picture::Picture_GetExtensionOfFormat(7).StringMemory_GetLength(), 0);
}

TEST(PicturePicture, ExtensionPriorityAndFindFile)
{
    const std::vector<std::string> initial = TableRows();
    // The flag 1 moves an extension to the front and 0 to the end; the others keep their order.
    // Asking again for the one already in front changes nothing.
    PIG_Picture::Picture_SetExtensionPriority(u"DDS", 1);
    const std::vector<std::string> moved = {".dds", ".tga", ".png", ".jpg", ".jpeg",
                                            ".gif", ".pvr", ".ktx", ".atc"};
    EXPECT_EQ(TableRows(), moved);
    PIG_Picture::Picture_SetExtensionPriority(u".dds", 1);
    EXPECT_EQ(TableRows(), moved);

    TempFolder dir;
    dir.Write("b.dds", {1});
    dir.Write("b.png", {1});
    MOS_FileName exact = PIG_Picture::Picture_FindFile(dir.Name("c.png"), 1);
    EXPECT_TRUE(exact.FileName_GetName().StringMemory_IsEmpty());
    MOS_FileName found = PIG_Picture::Picture_FindFile(dir.Name("b"), 0);
    // Both b.dds and b.png exist, so the table's order decides which is found.
    EXPECT_EQ(found.FileName_GetExtension().StringMemory_GetLength(), 4);
    EXPECT_EQ(found.FileName_GetExtension().StringMemory_GetText()[1], u'd');

    PIG_Picture::Picture_SetExtensionPriority(u".dds", 0);
    found = PIG_Picture::Picture_FindFile(dir.Name("b"), 0);
    EXPECT_EQ(found.FileName_GetExtension().StringMemory_GetText()[1], u'p');
    // Back to the initial order for the other tests.
    for (const char16_t* e : {u".pvr", u".ktx", u".atc"}) PIG_Picture::Picture_SetExtensionPriority(e, 0);
    // The reset depends on its order: with .dds last, sending .pvr, .ktx and .atc behind it one
    // after another restores .gif, .dds, .pvr, .ktx, .atc.
    EXPECT_EQ(TableRows(), initial);
}

// The JPEG with a JFIF block is recognised, the one with Exif gives 7. Signatures have to be
// complete, so GIF89 without its last letter gives 7, like an empty or absent file.
TEST(PicturePicture, FormatOfFileContents)
{
    TempFolder dir;
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t format;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1}, 3},
        {{0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f', 0, 0}, 7},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 2},
        {{'G', 'I', 'F', '8', '9', 'a'}, 6},
        {{'G', 'I', 'F', '8', '9'}, 7},
        {{'D', 'D', 'S', ' '}, 0},
        {{}, 7},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(i);
        const std::string name = "f" + std::to_string(i++);
        dir.Write(name, c.bytes);
        MOS_FileName file = dir.Name(name);
        EXPECT_EQ(PIG_Picture::Picture_GetFormatOfFileContents(file), c.format);
    }
    MOS_FileName missing = dir.Name("missing");
    EXPECT_EQ(PIG_Picture::Picture_GetFormatOfFileContents(missing), 7);
}

TEST(PicturePicture, OpenFailures)
{
    LogCapture log;
    TempFolder dir;
    dir.Write("empty.tga", {});
    PIG_PictureTGA picture;
    MOS_FileName empty = dir.Name("empty.tga");
    EXPECT_EQ(picture.Picture_Open(empty, 0, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 0);
    EXPECT_TRUE(HasLine(log, "opening error of picture file"));
    MOS_FileName missing = dir.Name("missing.tga");
    EXPECT_EQ(picture.Picture_Open(missing, 1, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 0);
    EXPECT_TRUE(HasLine(log, "picture file not found"));
    EXPECT_EQ(PIG_Picture::Picture_CreateForFormat(7, nullptr), nullptr);
}

TEST(PicturePicture, OpenWithPixelLimit)
{
    TempFolder dir;
    PIG_Bitmap32 source = PatternBitmap(400, 200);
    MOS_FileName file = dir.Name("p.tga");
    ASSERT_EQ(PIG_SaveBitmapToFile(file, source, 0, MOS_StringTemp(), 80), 1);
    struct Case
    {
        // 80000 is exactly 400 x 200 and leaves the picture alone. For 10000 with fit 0 the sides
        // are halved until they fit: 200 x 100 is still 20000, 100 x 50 is 5000. With fit 1 both
        // sides are scaled by the square root of 10000 / 80000, about 0.3536, and cut to 141 x 70,
        // or 9870 pixels.
        uint32_t limit;
        int32_t fit;
        PIG_Point size;
    } cases[] = {{PIG_Picture::NO_PIXEL_LIMIT, 0, {400, 200}},
                 {80000, 0, {400, 200}},
                 {10000, 0, {100, 50}},
                 {10000, 1, {141, 70}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        PIG_PictureTGA picture;
        MOS_FileName name = file;
        EXPECT_EQ(picture.Picture_Open(name, 1, 0, c.limit, c.fit), 1);
        EXPECT_EQ(picture.Picture_GetBitmap()->Bitmap_GetSize(), c.size);
    }
}

TEST(PicturePicture, FitSizeToPixelCount)
{
    // The factor is the square root of 125000 / 500000, which is 0.5 per side.
    EXPECT_EQ(PIG_FitSizeToPixelCount({1000, 500}, 125000), (PIG_Point{500, 250}));
    EXPECT_EQ(PIG_FitSizeToPixelCount({1000, 500}, 500000), (PIG_Point{1000, 500}));
    // An empty picture comes back unchanged; its area of 0 could not serve as a divisor.
    EXPECT_EQ(PIG_FitSizeToPixelCount({0, 500}, 1), (PIG_Point{0, 500}));
}

TEST(PicturePicture, CopyToBitmap)
{
    PIG_PictureTGA picture;
    PIG_Bitmap32* decoded = picture.Picture_GetBitmap();
    *decoded = PatternBitmap(3, 2);
    PIG_Bitmap32 out;
    EXPECT_EQ(picture.Picture_CopyToBitmap(out, 2, 0, 1), 0);
    EXPECT_EQ(out.Bitmap_GetWidth(), 0);
    ASSERT_EQ(picture.Picture_CopyToBitmap(out, 0, 0, 1), 1);
    // With 0 as the third argument the rows are turned: row 0 comes from row 1 of the two.
    EXPECT_TRUE(SamePixel(out.Bitmap_At(2, 0), decoded->Bitmap_At(2, 1)));
    ASSERT_EQ(picture.Picture_CopyToBitmap(out, 1, 1, 1), 1);
    const PIG_Color::BGRA_U8 p = decoded->Bitmap_At(1, 1);
    // Px takes blue first, so passing p.r first expects red and blue exchanged; the third argument
    // 1 keeps the rows in place.
    EXPECT_TRUE(SamePixel(out.Bitmap_At(1, 1), Px(p.r, p.g, p.b, p.a)));

    // Shared storage: flipped and swapped in place.
    PIG_Bitmap32 shared = PatternBitmap(2, 2);
    // The copy overwrites its own source, so the expected pixels have to be saved beforehand.
    const PIG_Bitmap32 before = shared;
    PIG_PictureTGA sharing(&shared);
    ASSERT_EQ(sharing.Picture_CopyToBitmap(shared, 1, 0, 1), 1);
    const PIG_Color::BGRA_U8 q = before.Bitmap_At(1, 1);
    EXPECT_TRUE(SamePixel(shared.Bitmap_At(1, 0), Px(q.r, q.g, q.b, q.a)));
}

TEST(PicturePicture, CopyToBitmap16)
{
    PIG_PictureTGA picture;
    PIG_Bitmap32* decoded = picture.Picture_GetBitmap();
    decoded->Reconstruct(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) decoded->Bitmap_At(x, y) = Px(8, 8, 8, 8);
    PIG_Bitmap16 out;
    EXPECT_EQ(picture.Picture_CopyToBitmap16(out, 1, 1, 1), 0);
    ASSERT_EQ(picture.Picture_CopyToBitmap16(out, 5, 1, 1), 1);
    // A 4 x 4 ordered dither table, 51 times the ranks 1 to 16. Eight entries lie at or below 409,
    // so half of the pixels rise to level 1 and half fall to 0, close to the exact 8 * 15 / 255 =
    // 0.47. The four channels are equal and share the pixel's threshold, so a pixel is 0x1111 or
    // 0.
    static const int thresholds[16] = {51,  459, 153, 561, 663, 255, 765, 357,
                                       204, 612, 102, 510, 816, 408, 714, 306};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            const uint16_t expected = thresholds[y * 4 + x] <= 409 ? 0x1111 : 0;
            EXPECT_EQ(out.Bitmap_At(x, y), expected) << x << "," << y;
        }
    // Full red and blue without green show the bit layouts: 0xF81F is 5-6-5, 0xFC1F has one alpha
    // bit above 5-5-5, and 0xFF0F has four bits each with alpha on top. The values would be the
    // same with red and blue exchanged.
    decoded->Bitmap_At(0, 0) = Px(255, 0, 255, 255);
    ASSERT_EQ(picture.Picture_CopyToBitmap16(out, 2, 1, 1), 1);
    EXPECT_EQ(out.Bitmap_At(0, 0), 0xF81F);
    ASSERT_EQ(picture.Picture_CopyToBitmap16(out, 3, 1, 1), 1);
    EXPECT_EQ(out.Bitmap_At(0, 0), 0xFC1F);
    ASSERT_EQ(picture.Picture_CopyToBitmap16(out, 4, 1, 1), 1);
    EXPECT_EQ(out.Bitmap_At(0, 0), 0xFF0F);
}

// A picture of 16 red rows (a block row of the JPEG's colour sampling) over 16 green ones, read
// into a spare target that asks for the rows bottom first: every reader gives the red rows last,
// whether it writes the rows itself or the opener turns them.
TEST(PicturePicture, SpareTargetsTakeTheRowsBottomFirstAndOthersKeepTheirPixelsOnAFailure)
{
    constexpr int kW = 16, kH = 32;
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            const uint8_t r = y < 16 ? 255 : 0, g = y < 16 ? 0 : 255;
            const size_t i = size_t(y) * kW + x;
            rgb[i * 3] = r, rgb[i * 3 + 1] = g, rgb[i * 3 + 2] = 0;
            rgba[i * 4] = r, rgba[i * 4 + 1] = g, rgba[i * 4 + 2] = 0, rgba[i * 4 + 3] = 255;
        }
    const std::vector<uint8_t> png = EncodePNG(kW, kH, PNG_FORMAT_RGBA, rgba.data());
    const std::vector<uint8_t> jpeg = EncodeJpeg(kW, kH, rgb, JpegOptions{});
    const struct
    {
        const char* name;
        // A reference, so png and jpeg must outlive the table.
        const std::vector<uint8_t>& bytes;
        std::function<std::unique_ptr<PIG_Picture>(PIG_Bitmap32*)> make;
    } rows[] = {
        {"png", png, [](PIG_Bitmap32* t) { return std::make_unique<PIG_PicturePNG>(t); }},
        {"jpeg through libjpeg", jpeg,
         [](PIG_Bitmap32* t)
         {
             auto p = std::make_unique<PIG_PictureJPG>(t);
             p->PictureJPG_SetLibjpegOnly(1);
             return p;
         }},
        {"jpeg", jpeg, [](PIG_Bitmap32* t) { return std::make_unique<PIG_PictureJPG>(t); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        PIG_Bitmap32 target;
        std::unique_ptr<PIG_Picture> picture = row.make(&target);
        // Set before the open, because the rows are written during it.
        picture->Picture_SetSpareTarget(1);
        ASSERT_EQ(picture->Picture_Open(row.bytes, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
        ASSERT_EQ(target.Bitmap_GetSize(), (PIG_Point{kW, kH}));
        for (const PIG_Point at : {PIG_Point{0, kH - 1}, PIG_Point{kW - 1, kH - 1}})
        {
            const PIG_Color::BGRA_U8 p = target.Bitmap_At(at.x, at.y);
            // The limits are loose because the lossy JPEG readers share this check with the PNG
            // one.
            EXPECT_TRUE(p.r > 200 && p.g < 60) << int(p.r) << " " << int(p.g);
        }
        const PIG_Color::BGRA_U8 below = target.Bitmap_At(0, 0);
        EXPECT_TRUE(below.g > 200 && below.r < 60) << int(below.r) << " " << int(below.g);
    }

    // Not a spare: a PNG whose bytes break off half-way leaves the bitmap as it was.
    LogCapture log;
    PIG_Bitmap32 kept = PatternBitmap(5, 3);
    const PIG_Bitmap32 before = kept;
    PIG_PicturePNG broken(&kept);
    const std::vector<uint8_t> half(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_EQ(broken.Picture_Open(half, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 0);
    EXPECT_TRUE(SameBitmap(kept, before));
}
