/*
 * Lays out and draws short texts with a tiny generated font whose widths can be added up by hand,
 * then repeats the main checks with a font from the build. GlyphSet makes the font file, TestFont
 * opens it, and Output binds a text, a clip and a pen to a PIG_TextOutput. TextOutput_Draw paints
 * into a target if one is set and fills a PIG_TextPositions if one is passed, so layout can be
 * tested without pixels. Commands are objects of the test that the output refers to by pointer.
 * The test fonts are built once and shared between the tests.
 */
#include "../picture_test_util.h"
#include "picture/font/pig_text_output.h"
#include "support/test_paths.h"

#include <memory>
#include <string>

namespace
{
using Cmd = PIG_TextOutput;

// The pen advances by left + width + right: 5 for a, 3 for the blank, 25 for W, and 3 for k, whose
// negative left bearing draws it back over its neighbour.
struct GlyphSpec
{
    char16_t code;
    int32_t left, width, right;
};

// Glyphs of the test font; strip 4 rows high, every glyph pixel 0xFFFF except "_", which has
// only its bottom row set, to 0x1111, 0x2222, 0x3333, 0x4444 from left to right.
const GlyphSpec kGlyphs[] = {
    {u'a', 1, 3, 1}, {u'b', 0, 4, 1}, {u'c', 1, 3, 1}, {u'd', 0, 4, 1},  {u'e', 0, 4, 1},
    {u'f', 0, 4, 1}, {u'x', 0, 3, 1}, {u'y', 0, 3, 1}, {u'W', 0, 24, 1}, {u'k', -2, 4, 1},
    {u' ', 0, 2, 1}, {164, 0, 3, 0},  {u'_', 0, 4, 0},
};
constexpr int32_t kHeight = 4;

void TextPut32(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// One 256-record glyph set (8 bits a pixel) holding the given glyphs side by side.
std::vector<uint8_t> GlyphSet(const std::vector<GlyphSpec>& specs)
{
    int32_t width = 0;
    for (const GlyphSpec& s : specs) width += s.width;
    std::vector<std::vector<uint8_t>> rows(kHeight, std::vector<uint8_t>(size_t(width), 0));
    std::vector<int32_t> records(256 * 4, 0);
    // Column -1 marks a code without a glyph; the specs then overwrite the records of the codes
    // they define.
    for (int32_t k = 0; k < 256; ++k) records[size_t(k) * 4] = -1;
    int32_t x = 0;
    for (const GlyphSpec& s : specs)
    {
        // The character code is the record number, so a spec can use only codes below 256. The
        // value 164 still fits.
        records[size_t(s.code) * 4 + 0] = x;
        records[size_t(s.code) * 4 + 1] = s.left;
        records[size_t(s.code) * 4 + 2] = s.width;
        records[size_t(s.code) * 4 + 3] = s.right;
        // Loading repeats the high nibble of a byte in four channels, so 0xFF becomes 0xFFFF and
        // the bytes 0x10 to 0x40 of "_" become 0x1111 to 0x4444.
        for (int32_t c = 0; c < s.width; ++c)
            for (int32_t y = 0; y < kHeight; ++y)
                if (s.code != u'_')
                    rows[size_t(y)][size_t(x + c)] = 0xFF;
                else if (y == kHeight - 1)
                    rows[size_t(y)][size_t(x + c)] = uint8_t(0x10 * (c + 1));
        // The next glyph starts right where this one ends; after the loop x equals the width
        // summed up above.
        x += s.width;
    }
    std::vector<uint8_t> f = {'F', 'N', 8, 0};
    TextPut32(f, 256);
    TextPut32(f, width);
    TextPut32(f, kHeight);
    for (int32_t v : records) TextPut32(f, v);
    for (const auto& row : rows) f.insert(f.end(), row.begin(), row.end());
    return f;
}

// Keeps the folder for as long as the font, because a font may go back to its folder for a set it
// has not loaded yet. Being declared first, the folder is also destroyed last.
struct TestFont
{
    explicit TestFont(const std::vector<GlyphSpec>& specs)
    {
        dir.Write("glyphset_00000.fnt", GlyphSet(specs));
        EXPECT_EQ(font.Open(MOS_FileName(dir.m_Path.c_str()), 0), 1);
    }
    TempFolder dir;
    PIG_Font font;
};

PIG_Font& Font()
{
    // Built on first use and kept for the whole run, so a failure to open it shows up in whichever
    // test asks first.
    static TestFont f(std::vector<GlyphSpec>(std::begin(kGlyphs), std::end(kGlyphs)));
    return f.font;
}

// A font with "a" only: no glyph for 164 nor for 32.
PIG_Font& BareFont()
{
    static TestFont f({{u'a', 1, 3, 1}});
    return f.font;
}

// An output on the test font with the clip (left, 0, right, 100), pen at (left, 0).
struct Output
{
    // The pen starts at the left clip edge, which suits left alignment. Tests of other alignments
    // move m_PenX to their own anchor afterwards.
    Output(const char16_t* text, int32_t left, int32_t right, int32_t wrap, PIG_Font& font = Font())
    {
        out.m_Font = &font;
        out.m_Clip = {left, 0, right, 100};
        out.m_PenX = left;
        out.m_Wrap = wrap;
        out.TextOutput_SetText(text);
    }
    PIG_TextOutput out;
};

// '#' for 0xFFFF, '.' for 0, '?' for anything else.
std::string Row(const PIG_Bitmap16& b, int32_t y)
{
    std::string s;
    for (int32_t x = 0; x < b.Bitmap_GetWidth(); ++x)
    {
        const uint16_t p = b.Bitmap_At(x, y);
        s += p == 0xFFFF ? '#' : p == 0 ? '.' : '?';
    }
    return s;
}

// Copies the columns from "from" up to but not including "to".
std::vector<uint16_t> Pixels(const PIG_Bitmap16& b, int32_t y, int32_t from, int32_t to)
{
    return std::vector<uint16_t>(b.Bitmap_GetRow(y) + from, b.Bitmap_GetRow(y) + to);
}
} // namespace

TEST(TextOutput, AdvancesByBearingsAndWidths)
{
    Output o(u"ak", 0, 100, 0);
    PIG_Bitmap16 target;
    target.Reconstruct(10, 6);
    o.out.m_Target = &target;
    PIG_TextPositions positions;
    o.out.TextOutput_Draw(&positions);
    // a: left 1, width 3; k starts 2 columns before its pen and overlaps the end of a. Each
    // character's place is its pen, the left edge of its cell, whatever its bearing.
    for (int32_t y = 0; y < kHeight; ++y) EXPECT_EQ(Row(target, y), ".######...");
    EXPECT_EQ(Row(target, kHeight), "..........");
    // One entry more than there are characters: a advances by 1 + 3 + 1 = 5, k by -2 + 4 + 1 = 3,
    // and the last entry is the pen after the text.
    const std::vector<PIG_Point> expected = {{0, 0}, {5, 0}, {8, 0}};
    EXPECT_EQ(positions.TextPositions_GetCharacters(), expected);
    EXPECT_EQ(o.out.TextOutput_MeasureText(u"ak"), 8);
    EXPECT_EQ(o.out.m_MissingGlyph, 0);
}

TEST(TextOutput, BreaksLines)
{
    struct Case
    {
        const char16_t* text;
        int32_t clipWidth;
        int32_t wrap;
        std::vector<int32_t> breaks;
        int32_t width;
        int32_t missing;
    };
    // A break is the index of the first character of the next line, and a line's width includes
    // its closing blank or line feed. "ab cd" measures 23: a clip of 19 leaves it whole, as too
    // narrow for wrapping, while 20 splits it into "ab " with 13 and "cd" with 10. Four letters
    // fill 20 exactly and still fit; the fifth breaks. "a\nb\nc" has two line feeds but reports 1,
    // so m_MissingGlyph is a flag and not a count.
    const Case cases[] = {
        {u"ab cd", 19, 1, {}, 23, 0},        {u"ab cd", 20, 1, {3}, 13, 0},
        {u"abcde", 20, 1, {4}, 20, 0},       // a word wider than the clip breaks before e
        {u"W", 20, 1, {0}, 25, 0},           // empty first line
        {u"x\ny", 20, 1, {2}, 7, 1},         // the line feed measures as a space
        {u"x\ny", 20, 0, {}, 11, 1},         // no wrapping, no breaks at all
        {u"ab\tcd", 20, 1, {3}, 13, 1},      // a tab is a break point
        {u"abcde\nab", 1000, 1, {6}, 28, 1}, // widest line closed before the last
        {u"a\nb\nc", 20, 1, {2, 4}, 8, 1},
    };
    for (const Case& c : cases)
    {
        // The trace narrows the 16-bit text character by character, which is enough for the ASCII
        // cases.
        SCOPED_TRACE(testing::Message()
                     << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " clip "
                     << c.clipWidth);
        Output o(c.text, 0, c.clipWidth, c.wrap);
        EXPECT_EQ(o.out.TextOutput_GetWidth(), c.width);
        EXPECT_EQ(o.out.TextOutput_GetLineBreaks(), c.breaks);
        // Breaks separate lines, so there is one line more than breaks, even when the first line
        // is empty.
        EXPECT_EQ(o.out.TextOutput_GetHeight(), int32_t(c.breaks.size() + 1) * kHeight);
        EXPECT_EQ(o.out.m_MissingGlyph, c.missing);
    }
}

TEST(TextOutput, WidthIsCappedAt1024)
{
    const std::u16string wide(61, u'W'); // 1525 pixels
    Output single(wide.c_str(), 0, 2000, 0);
    EXPECT_EQ(single.out.TextOutput_GetWidth(), 1024);
    // Here the wide line is closed by the line feed, while above it was still open at the end of
    // the text. The limit has to hold for both.
    const std::u16string twoLines = wide + u"\na";
    Output closed(twoLines.c_str(), 0, 2000, 1);
    EXPECT_EQ(closed.out.TextOutput_GetWidth(), 1024);
    EXPECT_EQ(closed.out.TextOutput_GetHeight(), 2 * kHeight);
}

TEST(TextOutput, AlignsEveryLineOnItsAnchor)
{
    // "ab " (13 wide) and "cd" (10 wide) in the clip 10..30; later lines get the x offset 7.
    struct Case
    {
        int32_t alignment;
        int32_t penX;
        int32_t firstX;  // pen of a (its left bearing 1 not included)
        int32_t secondX; // pen of c
    };
    // Right: 30 - 13 = 17, then 30 + 7 - 10 = 27. Centred: 20 - 13 / 2 = 14 with the half rounded
    // down, then 20 + 7 - 5 = 22. The offset shifts the anchor of the second line, not that of the
    // first.
    const Case cases[] = {{0, 10, 10, 17}, {1, 30, 17, 27}, {2, 20, 14, 22}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        Output o(u"ab cd", 10, 30, 1);
        o.out.m_Alignment = c.alignment;
        o.out.m_XOffset = 7;
        o.out.m_PenX = c.penX;
        PIG_TextPositions positions;
        o.out.TextOutput_Draw(&positions);
        EXPECT_EQ(positions.TextPositions_GetPositionOf(0), (PIG_Point{c.firstX, 0}));
        // Character 3 is c, the first one after the break.
        EXPECT_EQ(positions.TextPositions_GetPositionOf(3), (PIG_Point{c.secondX, kHeight}));
    }
}

TEST(TextOutput, ParsesMarkup)
{
    struct Case
    {
        const char16_t* text;
        int32_t from;
        int32_t type; // 0: none
        int32_t position;
        PIG_Color::BGRA_U8 color;
    };
    // Fills the colour of rows where the loop below does not compare it.
    const PIG_Color::BGRA_U8 none = {};
    // The eight digits are red, green, blue, alpha, while the expected colours are written blue
    // first: FF000080 becomes {00, 00, FF, 80}. In zz12Ab9G the pairs read 00, 12, AB and 90. The
    // position is the index of the opening bracket in the whole text, even when the search starts
    // later, and a negative start counts as 0. Six digits or a missing closing bracket make no
    // command.
    const Case cases[] = {
        {u"[u]", 0, Cmd::COMMAND_UNDERLINE_BEGIN, 0, none},
        {u"ab[/u]", 0, Cmd::COMMAND_UNDERLINE_END, 2, none},
        {u"[c]", 0, Cmd::COMMAND_SETCOLOR, 0, {0x00, 0x77, 0xFF, 0xFF}},
        {u"x[c=FF000080]", 0, Cmd::COMMAND_SETCOLOR, 1, {0x00, 0x00, 0xFF, 0x80}},
        {u"[c=zz12Ab9G]", 0, Cmd::COMMAND_SETCOLOR, 0, {0xAB, 0x12, 0x00, 0x90}}, // non-hex digits are 0
        {u"[/c]", 0, Cmd::COMMAND_RESETCOLOR, 0, none},
        {u"[u] [c]", 1, Cmd::COMMAND_SETCOLOR, 4, {0x00, 0x77, 0xFF, 0xFF}},
        {u"[u]", -3, Cmd::COMMAND_UNDERLINE_BEGIN, 0, none},
        {u"[c=FF0000]", 0, 0, 0, none},
        {u"[c=FF000080", 0, 0, 0, none},
        {u"[b]", 0, 0, 0, none},
        {u"[b][u]", 0, 0, 0, none}, // only the first "[" is looked at
        {u"[u", 0, 0, 0, none},
        {u"[u]", 3, 0, 0, none},
        {u"[u]", 50, 0, 0, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " from "
                     << c.from);
        // The caller owns the returned command; a null pointer means that nothing was recognised.
        const std::unique_ptr<Cmd::Command> command = PIG_TextOutput::TextOutput_ParseCommand(c.text, c.from);
        if (c.type == 0)
        {
            EXPECT_EQ(command, nullptr);
            continue;
        }
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->m_Type, c.type);
        EXPECT_EQ(command->m_Position, c.position);
        if (c.type != Cmd::COMMAND_SETCOLOR) continue;
        // The colour exists only in the derived type, so the cast also proves that the parser made
        // the right kind of object.
        const auto* set = dynamic_cast<const Cmd::Command_SetColor*>(command.get());
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(SamePixel(set->m_Color, c.color));
    }
}

TEST(TextOutput, AppliesCommandsInOrderOfPositionThenInsertion)
{
    // Objects on the stack, given to the output by address: it must not delete them, and they have
    // to stay alive until drawing is done.
    Cmd::Command_SetColor red(1, {0, 0, 255, 255});
    Cmd::Command_SetColor green(1, {0, 255, 0, 255});
    Cmd::Command reset(Cmd::COMMAND_RESETCOLOR, 2);
    Cmd::Command_SetColor blue(0, {255, 0, 0, 255});
    Output o(u"abc", 0, 100, 0);
    for (Cmd::Command* c : {static_cast<Cmd::Command*>(&red), static_cast<Cmd::Command*>(&green), &reset,
                            static_cast<Cmd::Command*>(&blue)})
        o.out.TextOutput_InsertCommand(c);
    // Compares addresses. Blue was inserted last but has the lowest position; red and green share
    // position 1 and keep the order of their insertion.
    const std::vector<Cmd::Command*> order = {&blue, &red, &green, &reset};
    EXPECT_EQ(o.out.TextOutput_GetCommands(), order);

    PIG_Bitmap16 target;
    target.Reconstruct(15, 4);
    o.out.m_Target = &target;
    o.out.TextOutput_Draw(nullptr);
    // The sampled columns are pen plus left bearing: 0 + 1 for a, 5 + 0 for b and 10 + 1 for c.
    // Blue is the lowest nibble of a pixel and alpha the highest.
    EXPECT_EQ(target.Bitmap_At(1, 0), 0xF00F);  // a blue
    EXPECT_EQ(target.Bitmap_At(5, 0), 0xF0F0);  // b green: added after red at the same position
    EXPECT_EQ(target.Bitmap_At(11, 0), 0xFFFF); // c back to the default colour
}

TEST(TextOutput, BlitsGlyphPixelsTintedByTheColour)
{
    // The table scales a 4-bit channel by an 8-bit colour value: 15 at 128 gives 7, about half. At
    // 255 it must return the channel unchanged, or white text would lose brightness.
    EXPECT_EQ(PIG_TintTable[128][15], 7);
    EXPECT_EQ(PIG_TintTable[200][7], 5);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(PIG_TintTable[255][size_t(n)], n);

    PIG_Bitmap16 strip;
    strip.Reconstruct(4, 2);
    // The first pixel has alpha 0 and must leave the target as it is, although its colour nibbles
    // are set. The last has alpha 8 and replaces the target without blending.
    const uint16_t glyph[] = {0x0ABC, 0xF888, 0xFFFF, 0x8421};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) strip.Bitmap_At(x, y) = glyph[x];
    struct Case
    {
        const char* what;
        PIG_Color::BGRA_U8 color;
        PIG_Rectangle source;
        PIG_Point at;
        int32_t result;
        std::vector<uint16_t> row;
    };
    const PIG_Color::BGRA_U8 white = {255, 255, 255, 255};
    // For the tinted 0xF888, alpha 15 * 120 / 255 is about 7, red 8 * 86 / 255 about 2.7, green
    // 1.6 and blue 0.6, which gives 0x7321. Starting at -1 drops the first glyph column, so the
    // last target pixel keeps 0x1234. In "source cut" row -1 and the columns from 4 on do not
    // exist in the strip, which leaves columns 2 and 3. The result is 0 when nothing remains to
    // draw.
    const Case cases[] = {
        {"yellow", {0, 255, 255, 255}, {0, 0, 4, 2}, {0, 0}, 1, {0x1234, 0xF880, 0xFFF0, 0x8420}},
        {"white copies", white, {0, 0, 4, 2}, {0, 0}, 1, {0x1234, 0xF888, 0xFFFF, 0x8421}},
        {"tinted", {0x12, 0x34, 0x56, 0x78}, {0, 0, 4, 2}, {0, 0}, 1, {0x1234, 0x7321, 0x7531, 0x4100}},
        {"cut on the left", white, {0, 0, 4, 2}, {-1, 0}, 1, {0xF888, 0xFFFF, 0x8421, 0x1234}},
        {"source cut", white, {2, -1, 9, 1}, {2, -1}, 1, {0x1234, 0x1234, 0xFFFF, 0x8421}},
        {"outside the target", white, {0, 0, 4, 2}, {4, 0}, 0, {0x1234, 0x1234, 0x1234, 0x1234}},
        {"outside the strip", white, {4, 0, 8, 2}, {0, 0}, 0, {0x1234, 0x1234, 0x1234, 0x1234}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PIG_Bitmap16 target;
        target.Reconstruct(4, 1);
        for (int32_t x = 0; x < 4; ++x) target.Bitmap_At(x, 0) = 0x1234;
        // Far larger than the glyph, so the extent comes from the source rectangle and the two
        // bitmaps; a blit that stretched to the destination would fail.
        const PIG_Rectangle destination = {c.at.x, c.at.y, c.at.x + 100, c.at.y + 100};
        EXPECT_EQ(PIG_BlitGlyph16(strip, target, c.source, destination, c.color), c.result);
        EXPECT_EQ(Pixels(target, 0, 0, 4), c.row);
    }

    PIG_Bitmap16 empty;
    EXPECT_EQ(PIG_InvertRect16(empty, {0, 0, 4, 4}, 0xFFFF), 0);
    PIG_Bitmap16 target;
    target.Reconstruct(3, 1);
    // The rectangle is cut to columns 0 and 1 of the single row, where the mask bits flip from 0
    // to 1; column 2 keeps its 0.
    EXPECT_EQ(PIG_InvertRect16(target, {-5, -5, 2, 9}, 0x00F0), 1);
    EXPECT_EQ(Pixels(target, 0, 0, 3), (std::vector<uint16_t>{0x00F0, 0x00F0, 0}));
}

TEST(TextOutput, InvertsTheSelectionOverTheFullLineHeight)
{
    Output o(u"abcdef", 0, 22, 0); // e is half clipped, f not drawn
    // The same command type starts and ends the selection, since each occurrence toggles it. It
    // covers the characters from 2 up to but not including 5.
    Cmd::Command begin(Cmd::COMMAND_INVERT, 2), end(Cmd::COMMAND_INVERT, 5);
    o.out.TextOutput_AppendCommand(&begin);
    o.out.TextOutput_AppendCommand(&end);
    PIG_Bitmap16 target;
    target.Reconstruct(40, 6);
    o.out.m_Target = &target;
    o.out.TextOutput_Draw(nullptr);
    // Cells of c, d and e inverted; the inversion is not limited by the clip rectangle.
    for (int32_t y = 0; y < kHeight; ++y)
        EXPECT_EQ(Row(target, y), ".###.####.#...#....#..###..............." + std::string());
    // The cell of e reaches from 20 to 25. Its glyph is drawn only up to the clip edge 22, so the
    // inversion leaves columns 20 and 21 dark and 22 to 24 lit. The row below the line stays
    // clear.
    EXPECT_EQ(Row(target, kHeight), std::string(40, '.'));
}

TEST(TextOutput, UnderlinesAndLinks)
{
    Output o(u"ab", 0, 100, 0);
    Cmd::Command linkBegin(Cmd::COMMAND_LINK_BEGIN, 0), linkEnd(Cmd::COMMAND_LINK_END, 1);
    // Starts where the link ends and is never closed, so it runs to the end of the text. The link
    // underlines its own cell without such a command.
    Cmd::Command underline(Cmd::COMMAND_UNDERLINE_BEGIN, 1);
    for (Cmd::Command* c : {&linkBegin, &linkEnd, &underline}) o.out.TextOutput_InsertCommand(c);
    PIG_Bitmap16 target;
    target.Reconstruct(11, 4);
    o.out.m_Target = &target;
    o.out.TextOutput_Draw(nullptr);
    // a in the link colour (0xF59B for a full pixel), b in white; the middle columns of "_"
    // (0x2222, 0x3333) tiled over each whole cell, the last tile cut.
    EXPECT_EQ(Pixels(target, 0, 0, 11),
              (std::vector<uint16_t>{0, 0xF59B, 0xF59B, 0xF59B, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0}));
    // Tiling starts afresh in each cell of 5 columns, so both begin with the 0x2222 tile. The
    // underline replaces the glyph pixels beneath it, and under the link it takes the link's tint
    // while its alpha nibbles 2 and 3 stay.
    EXPECT_EQ(Pixels(target, 3, 0, 11), (std::vector<uint16_t>{0x2111, 0x3122, 0x2111, 0x3122, 0x2111, 0x2222,
                                                               0x3333, 0x2222, 0x3333, 0x2222, 0}));
}

TEST(TextPositions, RecordsLinesAndFindsTheCaret)
{
    Output o(u"ab cd", 0, 20, 1);
    PIG_TextPositions positions;
    // A new record answers as a reset one.
    EXPECT_TRUE(positions.TextPositions_GetLines().empty());
    EXPECT_TRUE(positions.TextPositions_GetBlocks().empty());
    EXPECT_TRUE(positions.TextPositions_GetCharacters().empty());
    EXPECT_EQ(positions.TextPositions_GetFirstLinePenX(), 0);
    EXPECT_EQ(positions.TextPositions_GetXOffset(), 0);
    EXPECT_EQ(positions.TextPositions_GetIndexAt({5, 5}), 0);
    EXPECT_EQ(positions.TextPositions_GetPositionOf(3), (PIG_Point{0, 0}));
    positions.TextPositions_Reset(0, 0);
    // No target is set, so this call serves only to fill the record.
    o.out.TextOutput_Draw(&positions);
    // The break at 3 puts c back at x 0, one line height of 4 lower. The sixth entry is the caret
    // place after d.
    const std::vector<PIG_Point> characters = {{0, 0}, {5, 0}, {10, 0}, {0, 4}, {5, 4}, {10, 4}};
    EXPECT_EQ(positions.TextPositions_GetCharacters(), characters);
    ASSERT_EQ(positions.TextPositions_GetLines().size(), 2u);
    EXPECT_EQ(positions.TextPositions_GetLines()[0].last, 2);
    EXPECT_EQ(positions.TextPositions_GetLines()[1].first, 3);
    // The last line counts the place after the text as its own, hence 5 and not 4.
    EXPECT_EQ(positions.TextPositions_GetLines()[1].last, 5);
    ASSERT_EQ(positions.TextPositions_GetBlocks().size(), 1u);
    EXPECT_EQ(positions.TextPositions_GetBlocks()[0].last, 1);
    EXPECT_EQ(positions.TextPositions_GetBlocks()[0].bottom, 8);

    struct Case
    {
        PIG_Point at;
        int32_t index;
    };
    // The caret goes to the nearest cell edge within the line: between the edges 0 and 5 the
    // middle is 2.5, so x 2 gives 0 and x 3 gives 1. Right of the wrapped line the answer is 2,
    // because index 3 already belongs to the line below.
    const Case cases[] = {
        {{100, 1}, 2},                              // right of a wrapped line: its blank
        {{100, 5}, 5},                              // right of the last line: after the text
        {{100, 50}, 5},                             // below everything: the last line
        {{0, 5}, 3},    {{-5, -5}, 0}, {{2, 1}, 0}, // nearer a's cell edge than b's
        {{3, 1}, 1},                                // nearer b's
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(positions.TextPositions_GetIndexAt(c.at), c.index);
    }
    // Indices outside the record are held at its first and last entry.
    EXPECT_EQ(positions.TextPositions_GetPositionOf(-1), (PIG_Point{0, 0}));
    EXPECT_EQ(positions.TextPositions_GetPositionOf(99), (PIG_Point{10, 4}));

    positions.TextPositions_Reset(0, 0);
    EXPECT_EQ(positions.TextPositions_GetIndexAt({5, 5}), 0);
    EXPECT_EQ(positions.TextPositions_GetPositionOf(3), (PIG_Point{0, 0}));
}

TEST(TextPositions, GroupsLinesInBlocksOf64)
{
    std::u16string text;
    // 70 line feeds make 71 lines, the last one empty.
    for (int i = 0; i < 70; ++i) text += u"a\n";
    Output o(text.c_str(), 0, 100, 1);
    PIG_TextPositions positions;
    o.out.TextOutput_Draw(&positions);
    const auto& blocks = positions.TextPositions_GetBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].last, 63);
    // 64 * 4 = 256 lies far below the clip bottom of 100, so lines that are not visible must be
    // recorded too.
    EXPECT_EQ(blocks[0].bottom, 64 * kHeight);
    EXPECT_EQ(blocks[1].first, 64);
    EXPECT_EQ(blocks[1].last, 70);
    EXPECT_EQ(positions.TextPositions_GetIndexAt({0, 64 * kHeight + 1}), 128);
}

TEST(TextOutput, FontWithoutFallbackGlyphsSkipsCharacters)
{
    Output o(u"a?\na", 0, 100, 1, BareFont());
    EXPECT_EQ(o.out.TextOutput_MeasureText(u"a?a"), 10);
    EXPECT_EQ(o.out.m_MissingGlyph, 1);
    PIG_Bitmap16 target;
    target.Reconstruct(8, 8);
    o.out.m_Target = &target;
    PIG_TextPositions positions;
    o.out.TextOutput_Draw(&positions);
    EXPECT_EQ(Row(target, 0), ".###....");
    EXPECT_EQ(Row(target, kHeight), ".###....");
    // Skipped characters record nothing, so line 2 starts past the recorded entries.
    EXPECT_EQ(positions.TextPositions_GetCharacters().size(), 3u);
    // The second line starts at text index 3 while the record ends at entry 2, so the lookup has
    // to stay within the recorded entries.
    EXPECT_EQ(positions.TextPositions_GetIndexAt({100, kHeight + 1}), 2);
    EXPECT_EQ(positions.TextPositions_GetPositionOf(10), (PIG_Point{5, kHeight}));
}

TEST(TextOutput, DrawsNothingOutsideTheTarget)
{
    Output o(u"ab W\nkd", -100, 100, 1);
    // The clip is larger than the target on all sides, so it protects nothing here: glyphs,
    // inversion and underline each have to be cut to the bitmap. The pen at (-3, -2) crosses the
    // left and top edges, W runs past the right one and the second line past the bottom.
    o.out.m_Clip = {-100, -100, 100, 100};
    o.out.m_PenX = -3;
    o.out.m_PenY = -2;
    Cmd::Command invert(Cmd::COMMAND_INVERT, 0), underline(Cmd::COMMAND_UNDERLINE_BEGIN, 0);
    o.out.TextOutput_AppendCommand(&invert);
    o.out.TextOutput_AppendCommand(&underline);
    PIG_Bitmap16 target;
    target.Reconstruct(8, 3);
    o.out.m_Target = &target;
    o.out.TextOutput_Draw(nullptr); // the sanitizer build reports any write outside
    // Proves that the text was really drawn, since an output that skipped everything would also
    // write nothing outside.
    EXPECT_NE(Row(target, 0), "........");
}

TEST(TextOutput, LaysOutAndDrawsWithAGeneratedFont)
{
    PIG_Font font;
    const std::string folder = std::string(TARVO_GENERATED_CONTENT) + "/gui/font/garamond_18pt";
    ASSERT_EQ(font.Open(MOS_FileName(folder.c_str()), 0), 1);
    const int32_t height = font.GetHeight();
    // Returns a copy of the glyph, or zeros for the line feed, so the bearing sums below need no
    // special case for it.
    auto glyph = [&](char16_t c)
    {
        const PIG_FontGlyphSet::Glyph* g = nullptr;
        PIG_Bitmap16* strip = nullptr;
        EXPECT_EQ(font.GetGlyph(c, &g, &strip), c == u'\n' ? 0 : 1) << int(c);
        return g ? *g : PIG_FontGlyphSet::Glyph{0, 0, 0, 0};
    };
    // "Land" does not fit after "Grüße Tarvo " in a clip as wide as "Grüße Tarvo La".
    const std::u16string text = u"Grüße Tarvo Land\nZoë";
    PIG_TextOutput probe;
    probe.m_Font = &font;
    const int32_t clipWidth = probe.TextOutput_MeasureText(u"Grüße Tarvo La");
    // "Grüße Tarvo " has 12 characters, and "Land" with its line feed ends before 17.
    const std::vector<int32_t> breaks = {12, 17};

    for (int32_t alignment = 0; alignment < 3; ++alignment)
    {
        SCOPED_TRACE(alignment);
        PIG_Bitmap16 target;
        // Leaves 10 columns free on either side of the clip and one spare line below, so that
        // misplaced ink lands in the bitmap and can be seen.
        target.Reconstruct(clipWidth + 20, 4 * height);
        PIG_TextOutput out;
        out.m_Font = &font;
        out.m_Target = &target;
        out.m_Clip = {10, 0, 10 + clipWidth, 4 * height};
        out.m_Wrap = 1;
        out.m_Alignment = alignment;
        // Left edge, right edge or the middle of the clip: (10 + 10 + clipWidth) / 2.
        const int32_t anchor = alignment == 0 ? 10 : alignment == 1 ? 10 + clipWidth : (20 + clipWidth) / 2;
        out.m_PenX = anchor;
        out.TextOutput_SetText(MOS_StringTemp(text.data(), int32_t(text.size())));
        PIG_TextPositions positions;
        out.TextOutput_Draw(&positions);

        ASSERT_EQ(out.TextOutput_GetLineBreaks(), breaks);
        EXPECT_EQ(out.TextOutput_GetHeight(), 3 * height);
        EXPECT_EQ(out.TextOutput_GetWidth(), probe.TextOutput_MeasureText(u"Grüße Tarvo "));
        EXPECT_EQ(out.m_MissingGlyph, 1); // the line feed
        const auto& lines = positions.TextPositions_GetLines();
        const auto& characters = positions.TextPositions_GetCharacters();
        ASSERT_EQ(lines.size(), 3u);
        // The line feed is recorded as well, so text indices and record entries match one to one,
        // with the end place added.
        ASSERT_EQ(characters.size(), text.size() + 1);
        int32_t pulled = 0; // pairs drawn closer than their cells, as "rv" in "Tarvo"
        for (size_t k = 0; k < 3; ++k)
        {
            SCOPED_TRACE(k);
            const int32_t s = k == 0 ? 0 : breaks[k - 1];
            const int32_t e = k < 2 ? breaks[k] : int32_t(text.size());
            EXPECT_EQ(lines[k].first, s);
            EXPECT_EQ(lines[k].bottom, int32_t(k + 1) * height);
            // Line start by the alignment, then every cell's left edge moves by the glyph's advance
            // (bearings and width; negative bearings pull glyphs together).
            const int32_t w = probe.TextOutput_MeasureText(MOS_StringTemp(text.data() + s, e - s));
            const int32_t start = anchor - (alignment == 1 ? w : alignment == 2 ? w / 2 : 0);
            EXPECT_EQ(characters[size_t(s)].x, start);
            // Stops before the last character of the line, whose successor starts the next line at
            // a different x.
            for (int32_t i = s; i + 1 < e; ++i)
            {
                const PIG_FontGlyphSet::Glyph g = glyph(text[size_t(i)]);
                const PIG_FontGlyphSet::Glyph next = glyph(text[size_t(i) + 1]);
                EXPECT_EQ(characters[size_t(i) + 1].x - characters[size_t(i)].x, g.left + g.width + g.right)
                    << i;
                EXPECT_EQ(characters[size_t(i)].y, int32_t(k) * height);
                // A negative sum of the facing bearings means the two glyphs overlap or touch
                // inside each other's cells. At least one such pair must occur, or the test would
                // not cover negative bearings.
                if (g.right + next.left < 0) ++pulled;
            }
            // White ink inside the line's band and the clip only.
            int32_t ink = 0;
            for (int32_t y = int32_t(k) * height; y < int32_t(k + 1) * height; ++y)
                for (int32_t x = 0; x < target.Bitmap_GetWidth(); ++x)
                {
                    const uint16_t p = target.Bitmap_At(x, y);
                    if (p == 0) continue;
                    EXPECT_TRUE(x >= 10 && x < 10 + clipWidth) << x << "," << y;
                    // The text is white, so the colour nibbles are full and only the alpha nibble
                    // varies with the coverage.
                    EXPECT_EQ(p & 0x0FFF, 0x0FFF) << x << "," << y;
                    ++ink;
                }
            EXPECT_GT(ink, 0);
        }
        EXPECT_GT(pulled, 0);
        if (alignment == 1)
        {
            EXPECT_EQ(characters.back().x, anchor); // right-aligned text ends on the anchor
        }
    }
}
