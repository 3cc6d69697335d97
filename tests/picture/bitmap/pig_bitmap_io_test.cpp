/*
 * Saves, loads, fits and converts bitmaps in a temporary folder, then reads the files back and
 * compares pixels or bytes. The functions under test answer 1 for success and 0 for failure, and
 * the failure cases also check that no file was left behind. Exact comparisons use PatternBitmap;
 * the JPEG round trip needs the gentle gradient of SmoothBitmap and a tolerance per channel. The
 * data URI tests build on saving, since their text is made from a PNG written just before.
 */
#include "../picture_test_util.h"
#include "base/mos_terminate.h"
#include "base/mos_unicode.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"
#include "support/narrow.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace
{
std::string Base64(const std::vector<uint8_t>& bytes)
{
    CON_Array1D<char, 1> out;
    MOS_Base64_Encode(bytes.data(), int32_t(bytes.size()), out);
    return std::string(out.begin(), out.end());
}

int32_t Import(const std::u16string& text, const MOS_FileName& file, PIG_Bitmap32* bitmap)
{
    return PIG_ImportDataUri(MOS_StringTemp(text.data(), int32_t(text.size())), file, bitmap);
}

// Colours within the tolerance of a lossy format.
bool NearBitmap(const PIG_Bitmap32& a, const PIG_Bitmap32& b, int tolerance)
{
    // Unequal sizes end the comparison here, which keeps the loops below inside both bitmaps.
    if (a.Bitmap_GetSize() != b.Bitmap_GetSize()) return false;
    for (int32_t y = 0; y < a.Bitmap_GetHeight(); ++y)
        for (int32_t x = 0; x < a.Bitmap_GetWidth(); ++x)
        {
            const PIG_Color::BGRA_U8 p = a.Bitmap_At(x, y), q = b.Bitmap_At(x, y);
            // Alpha is left out, because JPEG does not store it.
            if (std::abs(p.b - q.b) > tolerance || std::abs(p.g - q.g) > tolerance ||
                std::abs(p.r - q.r) > tolerance)
                return false;
        }
    return true;
}

// Smooth content that survives JPEG closely.
PIG_Bitmap32 SmoothBitmap(int32_t w, int32_t h)
{
    PIG_Bitmap32 b;
    b.Reconstruct(w, h);
    // The gradient must not wrap around in a byte: 40 + 4 * x holds up to a width of 54 and 60 + 3
    // * y up to a height of 66. The 24 x 16 picture used here ends at 132 and 105.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.Bitmap_At(x, y) = Px(uint8_t(40 + 4 * x), uint8_t(60 + 3 * y), 128, 255);
    return b;
}
} // namespace

TEST(PictureBitmapIO, SaveAndLoadEachFormat)
{
    TempFolder dir;
    const PIG_Bitmap32 source = SmoothBitmap(24, 16);
    // Tolerance 0 asks for identical pixels, as TGA and PNG lose nothing. JPEG at quality 95 may
    // be off by 12 in a channel.
    struct Case
    {
        const char* name;
        int32_t format;
        int tolerance;
    } cases[] = {{"a.tga", PIG_Picture::FORMAT_TGA, 0},
                 {"a.png", PIG_Picture::FORMAT_PNG, 0},
                 {"a.jpg", PIG_Picture::FORMAT_JPG, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PIG_SaveBitmapToFile(dir.Name(c.name), source, 0, MOS_StringTemp(), 95), 1);
        PIG_Bitmap32 back;
        ASSERT_EQ(
            PIG_Bitmap32::Bitmap_LoadFromFile(dir.Name(c.name), back, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
        EXPECT_TRUE(c.tolerance ? NearBitmap(back, source, c.tolerance) : SameBitmap(back, source));
        PIG_Bitmap32 fromMemory;
        // Decoding the same bytes from memory must give exactly what the file gave, even for JPEG,
        // so no tolerance applies.
        ASSERT_EQ(
            PIG_LoadArrayToBitmap(dir.Read(c.name), c.format, fromMemory, 0, PIG_Picture::NO_PIXEL_LIMIT, 0),
            1);
        EXPECT_TRUE(SameBitmap(fromMemory, back));
    }

    // The extension text decides over the file name's extension; an empty text leaves it to the name.
    EXPECT_EQ(PIG_SaveBitmapToFile(dir.Name("x.jpg"), source, 0, MOS_StringTemp(u".png"), 80), 1);
    // A PNG file starts with 0x89 followed by 'P', so the second byte tells it from a JPEG, which
    // starts with 0xFF 0xD8.
    EXPECT_EQ(dir.Read("x.jpg").at(1), 'P');
    EXPECT_EQ(PIG_SaveBitmapToFile(dir.Name("y.jpg"), source, 0, MOS_StringTemp(), 80), 1);
    EXPECT_EQ(dir.Read("y.jpg").at(0), 0xFF);
    EXPECT_EQ(dir.Read("y.jpg").at(1), 0xD8);
}

TEST(PictureBitmapIO, SaveFailuresAreReported)
{
    LogCapture log;
    TempFolder dir;
    PIG_Bitmap32 source = PatternBitmap(8, 6);
    const PIG_Color::BGRA_U8* pixels = source.Bitmap_GetPixels();
    // The rows fail for one reason each: an extension without a writer, a folder that does not
    // exist (once for each format), an empty name, a zero width, a negative height and null
    // pixels.
    struct Case
    {
        const char* name; // relative to the folder; empty: an empty file name
        int32_t width, height;
        bool pixels;
    } cases[] = {{"a.gif", 8, 6, true},      {"none/a.tga", 8, 6, true}, {"none/a.png", 8, 6, true},
                 {"none/a.jpg", 8, 6, true}, {"", 8, 6, true},           {"z.png", 0, 6, true},
                 {"z.png", 8, -1, true},     {"z.png", 8, 6, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const MOS_FileName file = *c.name ? dir.Name(c.name) : MOS_FileName();
        EXPECT_EQ(PIG_SavePixelsToFile(file, c.width, c.height, c.pixels ? pixels : nullptr, 0, 80), 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.m_Path));

    // Scaling, fitting and halving pass the failure on.
    PIG_Bitmap32 out;
    EXPECT_EQ(PIG_ScaleBitmap(source, dir.Name("none/s.png"), {4, 3}, &out, 80), 0);
    // The size equals that of the source and there is no destination, so the failed save alone
    // makes the result 0.
    EXPECT_EQ(PIG_ScaleBitmap(source, dir.Name("none/s.png"), {8, 6}, nullptr, 80), 0);
    EXPECT_EQ(PIG_SaveBitmapFitted(source, dir.Name("none/f.png"), {4, 4}, &out, 80), 0);
    // The control case: with an existing folder the same kind of call works, and the destination
    // may be null.
    EXPECT_EQ(PIG_ScaleBitmap(source, dir.Name("s.png"), {4, 3}, nullptr, 80), 1);
}

TEST(PictureBitmapIO, FittedSizes)
{
    // The smaller of the two ratios scales both sides, and a reduced side is rounded down to an
    // even number. 800 x 600 into 300 x 300 takes 0.375, which gives 300 x 225 and then 300 x 224.
    // 30 x 20 into 30 x 19 takes 0.95, so 28.5 x 19 becomes 28 x 18. A picture that fits keeps its
    // size, and a negative maximum gives an empty bitmap.
    struct Case
    {
        PIG_Point size, maximum, expected;
    } cases[] = {{{800, 600}, {300, 300}, {300, 224}},  {{300, 200}, {400, 400}, {300, 200}},
                 {{1001, 700}, {501, 350}, {500, 350}}, {{90, 30}, {1000, 10}, {30, 10}},
                 {{30, 20}, {30, 19}, {28, 18}},        {{30, 20}, {-4, -4}, {0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size.x) + "x" + std::to_string(c.size.y) + " into " +
                     std::to_string(c.maximum.x) + "x" + std::to_string(c.maximum.y));
        PIG_Bitmap32 source = PatternBitmap(c.size.x, c.size.y);
        PIG_Bitmap32 out;
        // An empty file name means that no file is wanted; the result is still 1, even for the
        // empty bitmap.
        EXPECT_EQ(PIG_SaveBitmapFitted(source, MOS_FileName(), c.maximum, &out, 80), 1);
        EXPECT_EQ(out.Bitmap_GetSize(), c.expected);
        if (c.expected == c.size)
        {
            EXPECT_TRUE(SameBitmap(out, source));
        }
    }
}

TEST(PictureBitmapIO, SaveFileFitted)
{
    TempFolder dir;
    const PIG_Bitmap32 source = PatternBitmap(40, 30);
    ASSERT_EQ(PIG_SaveBitmapToFile(dir.Name("in.png"), source, 0, MOS_StringTemp(), 80), 1);
    PIG_Bitmap32 out;
    // The output is a TGA so that the saved pixels can be compared exactly. 40 x 30 into 20 x 20
    // is halved to 20 x 15, and the odd height drops to 14.
    EXPECT_EQ(PIG_SaveFileFitted(dir.Name("in.png"), dir.Name("out.tga"), {20, 20}, &out, 80), 1);
    EXPECT_EQ(out.Bitmap_GetSize(), (PIG_Point{20, 14}));
    PIG_Bitmap32 saved;
    ASSERT_EQ(PIG_LoadFileToBitmap(dir.Name("out.tga"), saved, 0, PIG_Picture::NO_PIXEL_LIMIT, 0), 1);
    EXPECT_TRUE(SameBitmap(saved, out));
    // The bottom-up rows of the file's reading: the top left pixel comes from the top left.
    PIG_Bitmap32 expected;
    // Scaling the original in memory must give the same pixels as the way through the PNG, which
    // would differ if rows were read upside down.
    PIG_Bitmap32 copy = source;
    PIG_ScaleBitmap(copy, MOS_FileName(), {20, 14}, &expected, 80);
    EXPECT_TRUE(SameBitmap(out, expected));

    EXPECT_EQ(PIG_SaveFileFitted(dir.Name("missing.png"), dir.Name("m.png"), {20, 20}, &out, 80), 0);
    // The content is a valid PNG under an unknown extension. The load has to fail because the
    // name, not the content, selects the reader.
    dir.Write("in.xyz", dir.Read("in.png"));
    EXPECT_EQ(PIG_SaveFileFitted(dir.Name("in.xyz"), dir.Name("m.png"), {20, 20}, &out, 80), 0);
    EXPECT_TRUE(dir.Read("m.png").empty());
}

TEST(PictureBitmapIO, ExportFileAsDataUri)
{
    TempFolder dir;
    // Three bytes fill one base64 group exactly, while four leave one byte over and need "==". The
    // image type is the extension as written: "PNG" stays in capitals and "jpeg" is not shortened.
    dir.Write("three.PNG", {'a', 'b', 'c'});
    dir.Write("four.jpeg", {1, 2, 3, 4});
    MOS_StringT<24, 1> text;
    ASSERT_EQ(PIG_ExportFileAsDataUri(dir.Name("three.PNG"), text), 1);
    EXPECT_EQ(Narrow(text), "data:image/PNG;base64,YWJj");
    ASSERT_EQ(PIG_ExportFileAsDataUri(dir.Name("four.jpeg"), text), 1);
    EXPECT_EQ(Narrow(text), "data:image/jpeg;base64,AQIDBA==");
    EXPECT_EQ(PIG_ExportFileAsDataUri(dir.Name("none.png"), text), 0);
}

TEST(PictureBitmapIO, ImportDataUriRoundTrip)
{
    TempFolder dir;
    const PIG_Bitmap32 source = PatternBitmap(9, 7);
    ASSERT_EQ(PIG_SaveBitmapToFile(dir.Name("in.png"), source, 0, MOS_StringTemp(), 80), 1);
    MOS_StringT<24, 1> text;
    ASSERT_EQ(PIG_ExportFileAsDataUri(dir.Name("in.png"), text), 1);
    PIG_Bitmap32 bitmap;
    EXPECT_EQ(PIG_ImportDataUri(text, dir.Name("copy.png"), &bitmap), 1);
    // Comparing bytes shows that the file receives the decoded data itself and not a bitmap
    // encoded again.
    EXPECT_EQ(dir.Read("copy.png"), dir.Read("in.png"));
    EXPECT_TRUE(SameBitmap(bitmap, source));

    // Line breaks in the text and a missing padding are accepted; file name and bitmap are each optional.
    const std::string b64 = Base64(dir.Read("in.png"));
    // The text is broken after every 76 characters, then the '=' signs at its end are removed.
    std::u16string wrapped = U16("data:image/PNG;base64,");
    for (size_t i = 0; i < b64.size(); ++i)
        wrapped += char16_t(b64[i]) + std::u16string(i % 76 == 75 ? u"\r\n" : u"");
    while (wrapped.back() == u'=') wrapped.pop_back();
    PIG_Bitmap32 second;
    EXPECT_EQ(Import(wrapped, MOS_FileName(), &second), 1);
    EXPECT_TRUE(SameBitmap(second, source));
    EXPECT_EQ(Import(wrapped, dir.Name("only.png"), nullptr), 1);
    EXPECT_EQ(dir.Read("only.png"), dir.Read("in.png"));
}

TEST(PictureBitmapIO, ImportDataUriRejectsBadText)
{
    LogCapture log;
    TempFolder dir;
    PIG_Bitmap32 png = PatternBitmap(4, 4);
    ASSERT_EQ(PIG_SaveBitmapToFile(dir.Name("p.png"), png, 0, MOS_StringTemp(), 80), 1);
    const std::string good = Base64(dir.Read("p.png"));
    // An RLE TGA: refused by the reader without reaching the fatal stop.
    std::vector<uint8_t> rle(18 + 8, 0);
    // In a TGA header byte 2 is the image type, with 10 for run-length coded true colour. Bytes 12
    // and 14 are the low bytes of width and height, and byte 16 is the number of bits per pixel.
    rle[2] = 10;
    rle[12] = rle[14] = 1;
    rle[16] = 32;
    // The low byte of U+0141 is 'A'. An importer that cut characters down to bytes would take it
    // for valid base64, so it has to be refused before that.
    const std::u16string nonLatin = U16(("data:image/png;base64," + good).c_str()) + u"\u0141AAA";
    // The rows spoil the text in turn: separators, an empty payload, an unsupported type, wrong
    // characters, padding in the wrong place, a single leftover character. Some payloads decode
    // well but are still refused, because the bytes are no picture or not one of the type named in
    // front.
    const std::u16string cases[] = {
        u"",
        U16(("data:image png;base64," + good).c_str()),
        U16(("data:image/png base64," + good).c_str()),
        U16(("data:image/png;base64 " + good).c_str()),
        U16("data:image/png;base64,"),
        U16(("data:image/bmp;base64," + good).c_str()),
        U16("data:image/png;base64,!!!!"),
        U16(("data:image/png;base64,*" + good).c_str()),
        U16("data:image/png;base64,QQ=A"),
        U16("data:image/png;base64,A"),
        U16("data:image/png;base64, \r\n"),
        U16("data:image/png;base64,AAECAwQFBgcICQoL"),
        U16(("data:image/jpeg;base64," + good).c_str()),
        U16(("data:image/tga;base64," + Base64(rle)).c_str()),
        nonLatin,
    };
    for (const std::u16string& text : cases)
    {
        SCOPED_TRACE(std::string(text.begin(), text.begin() + std::min<size_t>(text.size(), 40)));
        // The bitmap starts with known content, so the checks below catch an import that fails
        // after it has already changed the caller's bitmap or written the file.
        PIG_Bitmap32 bitmap = PatternBitmap(3, 2);
        EXPECT_EQ(Import(text, dir.Name("out.png"), &bitmap), 0);
        EXPECT_TRUE(SameBitmap(bitmap, PatternBitmap(3, 2)));
        EXPECT_FALSE(std::filesystem::exists(dir.Path("out.png")));
    }
    EXPECT_EQ(MOS_CheckFlag.load(), 1);
    EXPECT_TRUE(HasLine(log, "invalid character in base64 data"));

    // The file name is the caller's alone: path text inside the URI goes nowhere.
    std::filesystem::create_directory(dir.Path("sub"));
    // Relative to the file in "sub", "../evil.png" would land in the folder above, and its bare
    // name in "sub" itself. Both places are checked below.
    const std::u16string pathy = U16(("data:image/png;name=../evil.png;base64," + good).c_str());
    EXPECT_EQ(Import(pathy, dir.Name("sub/given.png"), nullptr), 1);
    EXPECT_EQ(dir.Read("sub/given.png"), dir.Read("p.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("evil.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("sub/evil.png")));
    // An unwritable file name fails.
    EXPECT_EQ(Import(U16(("data:image/png;base64," + good).c_str()), dir.Name("none/x.png"), nullptr), 0);
}
