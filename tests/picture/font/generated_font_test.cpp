// The fonts the build generates: every one opens, carries the letters of the interface's languages,
// and reads the same from data.big as from the generated folder.
#include "../picture_test_util.h"
#include "files/files_test_util.h"
#include "files/mos_pack_file.h"
#include "picture/font/pig_font.h"
#include "support/test_paths.h"

#include <string_view>

namespace
{
struct GeneratedFont
{
    const char* folder;
    int32_t pixelSize;
};
// The pixel sizes are the point sizes times 4 / 3 without the fraction: 18 gives 24, 10 gives 13
// and 16 gives 21.
const GeneratedFont kFonts[] = {
    {"gui/font/garamond_18pt", 24},  {"gui/font/sans_10pt", 13}, {"gui/font/sans_12pt", 16},
    {"gui/font/sans_bold_12pt", 16}, {"gui/font/sans_16pt", 21},
};

// Letters and signs of English, German, French, Spanish, Portuguese and Turkish texts.
constexpr std::u16string_view kLetters = u"Az09 _\u00A4\u20AC\u011F\u0130\u0131\u015F\u015E\u011E\u0153\u0152"
                                         u"\u00F1\u00DF\u00E3\u00F5\u00E4\u00F6\u00FC\u00C4\u00E9\u00E8\u00EA"
                                         u"\u00E0\u00E7\u00BF\u00A1\u00AB\u00BB\u2013\u2014\u2018\u2019\u201A"
                                         u"\u201C\u201D\u201E\u2022\u2026";

// Scans the glyph's columns over the whole strip height. A pixel above 0x0FFF has a non-zero top
// nibble, which is its alpha, so fully clear white does not count as ink. A glyph of width 0 gives
// false.
bool HasInk(PIG_Bitmap16& strip, const PIG_FontGlyphSet::Glyph& g)
{
    for (int32_t y = 0; y < strip.Bitmap_GetHeight(); ++y)
        for (int32_t x = g.x; x < g.x + g.width; ++x)
            if (strip.Bitmap_At(x, y) > 0x0FFF) return true;
    return false;
}

// The pack lies one level above the generated folder. The path is widened byte by byte to 16-bit
// characters, so it has to be ASCII.
MOS_FileName DataBig()
{
    const std::string path = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
    return MOS_MakeFileName(OS_ToTemp(std::u16string(path.begin(), path.end())));
}
} // namespace

TEST(GeneratedFont, EveryFontHasTheLanguagesLetters)
{
    // The names in kFonts are relative, so the fonts are found only while this folder is current.
    CurrentFolder here(TARVO_GENERATED_CONTENT);
    PIG_FontManager manager;
    for (const GeneratedFont& f : kFonts)
    {
        SCOPED_TRACE(f.folder);
        PIG_Font* font = manager.GetFont(MOS_FileName(f.folder), 0);
        ASSERT_NE(font, nullptr);
        const int32_t height = font->GetHeight();
        // The line height may exceed the nominal size by up to half, in integers: size 13 allows
        // 13 to 19.
        EXPECT_GE(height, f.pixelSize);
        EXPECT_LE(height, f.pixelSize * 3 / 2);

        const PIG_FontGlyphSet::Glyph* g = nullptr;
        PIG_Bitmap16* strip = nullptr;
        // The letters have the high bytes 0x00, 0x01 and 0x20, so the loop needs three different
        // glyph sets of each font.
        for (char16_t c : kLetters)
        {
            SCOPED_TRACE(int(c));
            ASSERT_EQ(font->GetGlyph(c, &g, &strip), 1);
            EXPECT_EQ(strip->Bitmap_GetHeight(), height); // every set spans the line height
            EXPECT_LE(g->x + g->width, strip->Bitmap_GetWidth());
            // Bearings may be negative, but the pen must still move forward.
            EXPECT_GT(g->left + g->width + g->right, 0);
            EXPECT_EQ(g->width > 0, c != u' ');
        }
        // The line feed must have no glyph: the text output tests expect it to be reported as
        // missing.
        EXPECT_EQ(font->GetGlyph(10, &g, &strip), 0);
        EXPECT_EQ(font->GetGlyph(0x4E2D, &g, &strip), 0);

        ASSERT_EQ(font->GetGlyph(u'_', &g, &strip), 1);
        EXPECT_GE(g->width, 3); // underlines tile its middle columns
        ASSERT_EQ(font->GetGlyph(u'A', &g, &strip), 1);
        EXPECT_TRUE(HasInk(*strip, *g));
        // Glyph pixels are white with the coverage as alpha, or fully clear.
        for (int32_t x = g->x; x < g->x + g->width; ++x)
            for (int32_t y = 0; y < height; ++y)
            {
                const uint16_t p = strip->Bitmap_At(x, y);
                // Half coverage is 0x8FFF. A pixel such as 0x8888, with the colour scaled by the
                // coverage as well, would fail.
                EXPECT_TRUE(p == 0 || (p & 0x0FFF) == 0x0FFF) << x << "," << y;
            }
    }
}

TEST(GeneratedFont, DataBigHoldsTheSameFonts)
{
    // Removes the depots even when a failed ASSERT leaves the test early. Being declared before
    // the font managers, it is destroyed after them; on the normal path it runs a second time with
    // no depots left.
    struct DepotScope
    {
        ~DepotScope() { MOS_PackFile::GetInstance().PackFile_DeleteAllDepots(); }
    } scope;
    PIG_FontManager packed;
    {
        FilesTempDir elsewhere; // no font folders here: only data.big can answer
        CurrentFolder here(elsewhere.Folder());
        // The test never deletes the depot itself: it is handed to the pack file and goes with
        // PackFile_DeleteAllDepots.
        auto* depot = new MOS_PackFile::Depot(DataBig(), 0x22);
        ASSERT_TRUE(depot->Depot_IsOpen());
        ASSERT_TRUE(MOS_PackFile::GetInstance().PackFile_AddDepot(depot));
        EXPECT_GE(depot->Depot_FindItem(MOS_FileName("gui\\font\\garamond_18pt\\glyphset_00000.fnt")), 0);
        EXPECT_GE(depot->Depot_FindItem(MOS_FileName("dab-config.des~")), 0); // content/ packed as well
        for (const GeneratedFont& f : kFonts)
        {
            SCOPED_TRACE(f.folder);
            PIG_Font* font = packed.GetFont(MOS_FileName(f.folder), 0);
            ASSERT_NE(font, nullptr);
            const PIG_FontGlyphSet::Glyph* g = nullptr;
            PIG_Bitmap16* strip = nullptr;
            // Sets load on first use, so asking for the letters here pulls their sets out of the
            // pack while it is still mounted.
            for (char16_t c : kLetters)
                ASSERT_EQ(font->GetGlyph(c, &g, &strip), 1) << int(c); // loads every set
        }
    }
    // From here on the packed fonts must answer from memory. A set not loaded above would now be
    // looked up in the generated folder, and the comparison would set the loose files against
    // themselves.
    MOS_PackFile::GetInstance().PackFile_DeleteAllDepots();

    CurrentFolder generated(TARVO_GENERATED_CONTENT);
    PIG_FontManager loose;
    for (const GeneratedFont& f : kFonts)
    {
        SCOPED_TRACE(f.folder);
        // The manager returns the font it opened earlier under this name, with the sets read from
        // the pack.
        PIG_Font* a = packed.GetFont(MOS_FileName(f.folder), 0);
        PIG_Font* b = loose.GetFont(MOS_FileName(f.folder), 0);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->GetHeight(), b->GetHeight());
        for (char16_t c : kLetters)
        {
            const PIG_FontGlyphSet::Glyph *ga = nullptr, *gb = nullptr;
            PIG_Bitmap16 *sa = nullptr, *sb = nullptr;
            ASSERT_EQ(a->GetGlyph(c, &ga, &sa), 1) << int(c);
            ASSERT_EQ(b->GetGlyph(c, &gb, &sb), 1) << int(c);
            EXPECT_EQ(std::tie(ga->x, ga->left, ga->width, ga->right),
                      std::tie(gb->x, gb->left, gb->width, gb->right));
            // Must hold before the rows are compared, because memcmp takes its length from the
            // first strip only.
            ASSERT_EQ(sa->Bitmap_GetSize(), sb->Bitmap_GetSize());
            // Compares row by row, two bytes a pixel, so bytes beyond the strip's width play no
            // part.
            for (int32_t y = 0; y < sa->Bitmap_GetHeight(); ++y)
                ASSERT_EQ(0, std::memcmp(sa->Bitmap_GetRow(y), sb->Bitmap_GetRow(y),
                                         size_t(sa->Bitmap_GetWidth()) * 2));
        }
    }
}
