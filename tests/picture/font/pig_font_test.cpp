/*
 * Builds glyph-set files byte by byte and checks how fonts load them, look glyphs up and refuse
 * damaged input. FontFile lays out a header, the records and the raw pixels, and the tests write
 * the result into a scratch folder. From there it is opened through PIG_FontManager, or directly
 * as a PIG_FontGlyphSet where a single pixel matters. The manager tests use folders relative to
 * the current one, so they depend on the current folder being writable.
 */
#include "../picture_test_util.h"
#include "picture/font/pig_font.h"

namespace
{
// Appends the value with its low byte first: 18 becomes 12 00 00 00 in hex. Going through uint32_t
// makes the shifts of a negative value well defined, so -1 becomes four FF bytes.
void Put32(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// A glyph-set file: header, records, then the packed strip bytes as given.
std::vector<uint8_t> FontFile(int32_t bpp, int32_t w, int32_t h,
                              const std::vector<PIG_FontGlyphSet::Glyph>& glyphs,
                              const std::vector<uint8_t>& pixels, int32_t count = -1)
{
    // Two magic bytes and a 16-bit depth; with the three 32-bit values that follow, the header
    // takes 16 bytes.
    std::vector<uint8_t> f = {'F', 'N', uint8_t(bpp), uint8_t(bpp >> 8)};
    // By default the count matches the records; a caller can pass another one, such as 0x7FFFFFFF,
    // to make the header disagree with the data.
    Put32(f, count < 0 ? int32_t(glyphs.size()) : count);
    Put32(f, w);
    Put32(f, h);
    for (const auto& g : glyphs)
    {
        Put32(f, g.x);
        Put32(f, g.left);
        Put32(f, g.width);
        Put32(f, g.right);
    }
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// 256 records, glyph k at column k % 4, one column wide; record 1 has no glyph; 8-bit strip 4 x 18.
std::vector<uint8_t> Set256(uint8_t fill)
{
    std::vector<PIG_FontGlyphSet::Glyph> glyphs;
    // The right bearing repeats the record number, so a test can tell from the glyph alone which
    // record it was given.
    for (int32_t k = 0; k < 256; ++k) glyphs.push_back({k == 1 ? -1 : k % 4, 1, 1, k});
    return FontFile(8, 4, 18, glyphs, std::vector<uint8_t>(4 * 18, fill));
}
// A lower-case folder under the current folder: font names are lowered and made relative.
class FontFolder
{
public:
    explicit FontFolder(const std::string& name) : m_Path("font_test_" + name)
    {
        std::filesystem::create_directories(m_Path);
    }
    ~FontFolder()
    {
        // The overload with an error code does not throw, which matters in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        // Binary mode keeps bytes equal to a line feed from being translated on Windows.
        std::ofstream out(m_Path + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string m_Path;
};
} // namespace

TEST(Font, LoadsSetsLazilyAndLooksUpGlyphs)
{
    FontFolder dir("sans");
    dir.Write("glyphset_00000.fnt", Set256(0xA7));
    dir.Write("glyphset_00078.fnt", Set256(0x10));

    PIG_FontManager manager;
    PIG_Font* font = manager.GetFont(MOS_FileName("./font_test_sans"), 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Font_GetSlotCount(), 256);
    EXPECT_EQ(font->GetHeight(), 18);
    // Other letter case and a missing "./" lead to the same name, so the manager must return the
    // very same font object and not a second copy.
    EXPECT_EQ(manager.GetFont(MOS_FileName("FONT_TEST_Sans"), 0), font);
    EXPECT_EQ(manager.GetFont(MOS_FileName("./font_test_sans"), 0), font); // asked again

    const PIG_FontGlyphSet::Glyph* glyph = nullptr;
    PIG_Bitmap16* strip = nullptr;
    ASSERT_EQ(font->GetGlyph(0x41, &glyph, &strip), 1);
    EXPECT_EQ(glyph->right, 0x41);
    // An 8-bit pixel keeps its high nibble, repeated in the four channels: 0xA7 gives 0xAAAA. Row
    // 17 is the last of the 18.
    EXPECT_EQ(strip->Bitmap_At(1, 17), 0xAAAA);
    EXPECT_EQ(font->GetGlyph(1, &glyph, &strip), 0); // x = -1
    // The high byte picks the set and the low byte the record: 0x4E is 78, the decimal number in
    // the file name, and 0x2D is 45.
    ASSERT_EQ(font->GetGlyph(0x4E2D, &glyph, &strip), 1);
    EXPECT_EQ(glyph->right, 45);
    EXPECT_EQ(strip->Bitmap_At(0, 0), 0x1111);
    EXPECT_EQ(font->GetGlyph(0x10000 + 0x41, &glyph, &strip), 1); // codes are 16-bit
    EXPECT_EQ(font->GetGlyph(0x0241, &glyph, &strip), 0);         // set 2 missing
    EXPECT_EQ(manager.GetFont(MOS_FileName("font_test_none"), 0), nullptr);
    // Asking again for a font that failed must fail again, and the next line shows that the font
    // already open is not disturbed.
    EXPECT_EQ(manager.GetFont(MOS_FileName("font_test_none"), 0), nullptr);
    EXPECT_EQ(manager.GetFont(MOS_FileName("FONT_TEST_Sans"), 0), font);
}

TEST(Font, ConvertsEveryDepth)
{
    PIG_BitmapVarBits packed;
    packed.Reconstruct({3, 1}, 4);
    // Three pixels of 4 bits take 12 bits, rounded up to 2 bytes.
    EXPECT_EQ(packed.m_RowBytes, 2);
    packed.m_Pixels[0] = 0x12;
    packed.m_Pixels[1] = 0x30;
    // Rebuilding at the same size must still clear the old pixels.
    packed.Reconstruct({3, 1}, 4);
    EXPECT_EQ(packed.m_Pixels[0] | packed.m_Pixels[1], 0);
    packed.m_Pixels[0] = 0x12;
    packed.m_Pixels[1] = 0x30;
    PIG_Bitmap16 out;
    out.Reconstruct(2, 1);
    // The high nibble comes first, so the bytes 12 30 hold the pixels 1, 2, 3; the rectangle takes
    // columns 1 and 2.
    PIG_Convert::ConvertToBitmap16Rect(packed, out, {1, 0, 3, 1});
    EXPECT_EQ(out.Bitmap_At(0, 0), 0x2222);
    EXPECT_EQ(out.Bitmap_At(1, 0), 0x3333);

    struct Case
    {
        int32_t bpp;
        std::vector<uint8_t> pixel;
        uint16_t expected;
    };
    // 32-bit pixels are stored as red, green, blue, alpha: the high nibbles 1, 3, 5 and 7 become
    // alpha 7 and colour 135. 16-bit pixels are taken unchanged, low byte first.
    const Case cases[] = {
        {32, {0x12, 0x34, 0x56, 0x78}, 0x7135}, {16, {0x34, 0x12}, 0x1234}, {8, {0xA7}, 0xAAAA}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bpp);
        TempFolder dir;
        dir.Write("glyphset_00000.fnt", FontFile(c.bpp, 1, 1, {{0, 0, 1, 0}}, c.pixel));
        PIG_FontGlyphSet set;
        MOS_FileName name = dir.Name("glyphset_00000.fnt");
        ASSERT_EQ(set.Open(name), 1);
        EXPECT_EQ(set.FontGlyphSet_GetStrip().Bitmap_At(0, 0), c.expected);
    }
}

TEST(Font, RejectsBadFilesWithALoggedError)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    std::vector<uint8_t> badMagic = FontFile(8, 1, 1, {{0, 0, 1, 0}}, {0});
    badMagic[0] = 'X';
    // The truncated strip needs 4 * 4 = 16 bytes and has 2, and the glyph past the strip ends at 1
    // + 2 = 3 of 2 columns. The strip 20000 wide carries no pixels at all, yet it must be reported
    // as too big, so its size is checked before its data.
    const Case cases[] = {
        {"no records", FontFile(8, 1, 1, {}, {0}), "Font glyph set without records: "},
        {"negative count", FontFile(8, 1, 1, {}, {0}, -5), "Font glyph set without records: "},
        {"huge count", FontFile(8, 1, 1, {}, {0}, 0x7FFFFFFF), "Corrupt font file: "},
        {"truncated pixels", FontFile(8, 4, 4, {{0, 0, 1, 0}}, {0, 0}), "Corrupt font file: "},
        {"glyph past strip", FontFile(8, 2, 1, {{1, 0, 2, 0}}, {0, 0}), "Glyph outside the font strip: "},
        {"strip too big", FontFile(8, 20000, 1, {{0, 0, 1, 0}}, {}), "Font strip too big: "},
        {"odd depth", FontFile(3, 1, 1, {{0, 0, 1, 0}}, {0}), "Unsupported font pixel depth: "},
        {"short header", {'F', 'N', 8, 0}, "Corrupt font file: "},
        {"bad magic", badMagic, "File does not seem to be font glyph set: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Log, folder and manager are new for each case, so a line or a font from an earlier case
        // cannot satisfy the checks.
        LogCapture log;
        FontFolder dir("bad");
        dir.Write("glyphset_00000.fnt", c.bytes);
        PIG_FontManager manager;
        EXPECT_EQ(manager.GetFont(MOS_FileName(dir.m_Path.c_str()), 0), nullptr);
        EXPECT_TRUE(HasLine(log, c.line));
    }
}
