/*
 * Lays out, measures and draws text in 16-bit ARGB4444 pixels, and maps between points and
 * character positions. Layout stores the text index at which each later line begins, and the width
 * and draw passes walk those breaks. Drawing moves a pen over the characters, applies queued
 * commands by text position and blits clipped glyph cells, while an optional record takes the
 * pen's place for each glyph. Drawing does not reset that record, so the caller does so first;
 * lookups need it closed by the end of the draw.
 */
#include "picture/font/pig_text_output.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{
// Scales a 4-bit value n by an 8-bit colour c, adding 119 to round: c 255 returns n unchanged, and
// c 128 with n 8 gives (1024 + 119) / 255 = 4.
constexpr std::array<std::array<uint8_t, 16>, 256> MakeTintTable()
{
    std::array<std::array<uint8_t, 16>, 256> t{};
    for (int c = 0; c < 256; ++c)
        for (int n = 0; n < 16; ++n) t[size_t(c)][size_t(n)] = uint8_t((c * n + 119) / 255);
    return t;
}

PIG_Rectangle ClipRect(const PIG_Rectangle& a, const PIG_Rectangle& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Copies the pixels whose alpha nibble is not 0, four at a time in one 64-bit word.
void CopyOpaque(const uint16_t* in, uint16_t* out, int32_t count)
{
    int32_t x = 0;
    for (; x + 4 <= count; x += 4)
    {
        uint64_t s, d;
        std::memcpy(&s, in + x, 8);
        std::memcpy(&d, out + x, 8);
        const uint64_t alpha = (s >> 12) & 0x000F000F000F000Full;
        // An alpha nibble of 1 to 15 plus 0x7FFF sets bit 15 of its lane, and 0 does not; the
        // largest sum, 0x800E, cannot carry into the next lane. That bit, moved down and
        // multiplied by 0xFFFF, is a full mask: pixel 0x1234 gives 0xFFFF, 0x0FFF gives 0.
        const uint64_t keep = (((alpha + 0x7FFF7FFF7FFF7FFFull) & 0x8000800080008000ull) >> 15) * 0xFFFFu;
        d = (s & keep) | (d & ~keep);
        std::memcpy(out + x, &d, 8);
    }
    for (; x < count; ++x)
        if (in[x] > 0x0FFF) out[x] = in[x];
}

bool IsEmptyRect(const PIG_Rectangle& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

uint8_t MarkupHexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return uint8_t(c - u'0');
    if (c >= u'a' && c <= u'f') return uint8_t(c - u'a' + 10);
    if (c >= u'A' && c <= u'F') return uint8_t(c - u'A' + 10);
    return 0;
}

bool MarkupFollows(const MOS_StringTemp& text, int32_t at, const char16_t* what)
{
    for (; *what; ++what, ++at)
        if (at >= text.m_Length || text.m_Text[at] != *what) return false;
    return true;
}
} // namespace

constinit const std::array<std::array<uint8_t, 16>, 256> PIG_TintTable = MakeTintTable();

// ---- glyph drawing ----

int32_t PIG_BlitGlyph16(const PIG_Bitmap16& strip, PIG_Bitmap16& target, PIG_Rectangle source,
                        PIG_Rectangle destination, PIG_Color::BGRA_U8 color)
{
    // Clips the source to the strip, carries it to the target, clips again and maps the rest back.
    // Source columns 100 to 110 drawn at -3 have dx -103; target columns 0 to 7 remain and sx is
    // 103. The destination's right and bottom edges are not used.
    const PIG_Rectangle s = ClipRect(source, {0, 0, strip.Bitmap_GetWidth(), strip.Bitmap_GetHeight()});
    if (IsEmptyRect(s)) return 0;
    const int32_t dx = destination.left - source.left;
    const int32_t dy = destination.top - source.top;
    const PIG_Rectangle d = ClipRect({s.left + dx, s.top + dy, s.right + dx, s.bottom + dy},
                                     {0, 0, target.Bitmap_GetWidth(), target.Bitmap_GetHeight()});
    if (IsEmptyRect(d)) return 0;
    const int32_t sx = d.left - dx;
    const int32_t sy = d.top - dy;
    const int32_t w = d.right - d.left;

    const bool white = color.b == 255 && color.g == 255 && color.r == 255 && color.a == 255;
    const uint16_t full =
        uint16_t((color.a >> 4) << 12 | (color.r >> 4) << 8 | (color.g >> 4) << 4 | (color.b >> 4));
    uint16_t ta[16], tr[16], tg[16], tb[16];
    // Table values are shifted into place once per call, so a pixel needs just four lookups joined
    // by OR. With r 255, g 119, b 0 and a 255, pixel 0xF888 becomes 0xF840.
    if (!white)
        for (int n = 0; n < 16; ++n)
        {
            ta[n] = uint16_t(PIG_TintTable[color.a][size_t(n)] << 12);
            tr[n] = uint16_t(PIG_TintTable[color.r][size_t(n)] << 8);
            tg[n] = uint16_t(PIG_TintTable[color.g][size_t(n)] << 4);
            tb[n] = PIG_TintTable[color.b][size_t(n)];
        }
    for (int32_t y = d.top; y < d.bottom; ++y)
    {
        const uint16_t* in = strip.Bitmap_GetRow(sy + (y - d.top)) + sx;
        uint16_t* out = target.Bitmap_GetRow(y) + d.left;
        if (white)
        {
            CopyOpaque(in, out, w);
            continue;
        }
        for (int32_t x = 0; x < w; ++x)
        {
            const uint16_t p = in[x];
            // The alpha test is on the glyph's own pixel; pixels that pass replace the target
            // without blending.
            if (p <= 0x0FFF) continue;
            out[x] = p == 0xFFFF ? full
                                 : uint16_t(ta[p >> 12] | tr[(p >> 8) & 15] | tg[(p >> 4) & 15] | tb[p & 15]);
        }
    }
    return 1;
}

// XOR undoes itself, so the same call twice restores the pixels. The result is 1 even when the
// rectangle misses the target.
int32_t PIG_InvertRect16(PIG_Bitmap16& target, PIG_Rectangle rect, uint16_t value)
{
    if (target.Bitmap_GetWidth() <= 0 || target.Bitmap_GetHeight() <= 0) return 0;
    const PIG_Rectangle r = ClipRect(rect, {0, 0, target.Bitmap_GetWidth(), target.Bitmap_GetHeight()});
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        uint16_t* row = target.Bitmap_GetRow(y);
        for (int32_t x = r.left; x < r.right; ++x) row[x] ^= value;
    }
    return 1;
}

// ---- PIG_TextPositions ----

void PIG_TextPositions::TextPositions_Reset(int32_t firstLinePenX, int32_t xOffset)
{
    m_Blocks.clear();
    m_Blocks.reserve(8);
    m_Lines.clear();
    m_Lines.reserve(1024);
    // Swapping with an empty vector frees the character storage, whereas clear keeps the capacity
    // of blocks and lines.
    std::vector<PIG_Point>().swap(m_Characters);
    m_FirstLinePenX = firstLinePenX;
    m_XOffset = xOffset;
}

// Starts a line and closes the one before. A last of -1 marks a range still open. Line ranges hold
// character indices, block ranges hold line indices, so a lookup can skip whole blocks.
void PIG_TextPositions::TextPositions_AddLine(int32_t firstCharacter, int32_t bottomY)
{
    const int32_t index = int32_t(m_Lines.size());
    if (!m_Lines.empty()) m_Lines.back().last = firstCharacter - 1;
    if (m_Blocks.empty() || index - m_Blocks.back().first >= m_LinesPerBlock)
    {
        if (!m_Blocks.empty())
        {
            m_Blocks.back().last = index - 1;
            m_Blocks.back().bottom = m_Lines.back().bottom;
        }
        m_Blocks.push_back({index, -1, bottomY});
    }
    m_Lines.push_back({firstCharacter, -1, bottomY});
}

// The pen adds an entry for the place after the last character. The open block gets its real
// bottom here; until then it holds that of its first line, and a lookup would pass over its later
// lines.
void PIG_TextPositions::TextPositions_Finish(PIG_Point pen)
{
    m_Characters.push_back(pen);
    if (m_Lines.empty()) return;
    if (!m_Blocks.empty())
    {
        m_Blocks.back().last = int32_t(m_Lines.size()) - 1;
        m_Blocks.back().bottom = m_Lines.back().bottom;
    }
    m_Lines.back().last = int32_t(m_Characters.size()) - 1;
}

// Narrows to a block, then a line, then the nearer character edge. A point above the text falls in
// the first line, one below it in the last.
int32_t PIG_TextPositions::TextPositions_GetIndexAt(PIG_Point point) const
{
    const int32_t count = int32_t(m_Characters.size());
    if (count == 0) return 0;
    int32_t first = 0;
    int32_t last = count - 1;
    const Range* line = nullptr;
    if (!m_Lines.empty())
    {
        const int32_t lastLine = int32_t(m_Lines.size()) - 1;
        int32_t lineFirst = lastLine;
        int32_t lineLast = lastLine;
        for (const Range& block : m_Blocks)
            if (block.bottom > point.y)
            {
                if (block.first >= 0)
                {
                    lineFirst = std::min(block.first, lastLine);
                    lineLast = block.last < 0 ? lastLine : std::min(block.last, lastLine);
                }
                break;
            }
        for (int32_t i = lineFirst; i <= lineLast; ++i)
            if (m_Lines[size_t(i)].bottom > point.y)
            {
                line = &m_Lines[size_t(i)];
                break;
            }
        if (line && line->first >= 0)
        {
            first = line->first;
            last = line->last < 0 ? count - 1 : line->last;
        }
        else
            first = m_Lines.back().first;
    }
    // Skipped characters leave fewer entries than text indices.
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, first, count - 1);

    const int32_t x = point.x;
    if (x <= m_Characters[size_t(first)].x) return first;
    if (x >= m_Characters[size_t(last)].x) return last;
    int32_t k = first + 1;
    while (k < last && m_Characters[size_t(k)].x <= x) ++k;
    const int32_t toK = m_Characters[size_t(k)].x - x;
    const int32_t toBefore = x - m_Characters[size_t(k - 1)].x;
    // A tie goes to the earlier entry: with entries at 10 and 18, x 14 gives the first and x 15
    // the second.
    return toK < toBefore ? k : k - 1;
}

PIG_Point PIG_TextPositions::TextPositions_GetPositionOf(int32_t index) const
{
    if (m_Characters.empty()) return {};
    return m_Characters[size_t(std::clamp(index, 0, int32_t(m_Characters.size()) - 1))];
}

// ---- PIG_TextOutput ----

void PIG_TextOutput::TextOutput_SetText(const MOS_StringTemp& text)
{
    // Text that already is m_Text's storage is not assigned onto itself. The breaks are dropped in
    // either case, which makes TextOutput_Layout run anew.
    if (text.m_Text != m_Text.StringMemory_GetText()) m_Text = text;
    m_LineBreaks.clear();
}

// Adds at the end without sorting, so the position must not be below that of the last command;
// TextOutput_InsertCommand finds the place itself.
void PIG_TextOutput::TextOutput_AppendCommand(Command* command)
{
    m_Commands.push_back(command);
}

void PIG_TextOutput::TextOutput_InsertCommand(Command* command)
{
    // Going before the first greater position keeps commands at equal positions in the order they
    // were inserted.
    auto at = std::find_if(m_Commands.begin(), m_Commands.end(),
                           [&](const Command* c) { return c->m_Position > command->m_Position; });
    m_Commands.insert(at, command);
}

std::unique_ptr<PIG_TextOutput::Command> PIG_TextOutput::TextOutput_ParseCommand(const MOS_StringTemp& text,
                                                                                 int32_t from)
{
    // Only the first bracket found is examined, so null means either no bracket or one that begins
    // no known tag.
    int32_t b = std::max(from, 0);
    while (b < text.m_Length && text.m_Text[b] != u'[') ++b;
    if (b >= text.m_Length) return nullptr;
    if (MarkupFollows(text, b + 1, u"u]")) return std::make_unique<Command>(COMMAND_UNDERLINE_BEGIN, b);
    if (MarkupFollows(text, b + 1, u"/u]")) return std::make_unique<Command>(COMMAND_UNDERLINE_END, b);
    if (MarkupFollows(text, b + 1, u"c]"))
        return std::make_unique<Command_SetColor>(b, PIG_Color::BGRA_U8{0x00, 0x77, 0xFF, 0xFF});
    if (MarkupFollows(text, b + 1, u"c="))
    {
        // The tag is 12 characters long with its closing bracket at offset 11: [c=FF770080] gives
        // r 0xFF, g 0x77, b 0 and a 0x80.
        if (text.m_Length <= b + 11 || text.m_Text[b + 11] != u']') return nullptr;
        uint8_t v[4];
        for (int32_t i = 0; i < 4; ++i)
            v[i] = uint8_t(MarkupHexDigit(text.m_Text[b + 3 + 2 * i]) << 4 |
                           MarkupHexDigit(text.m_Text[b + 4 + 2 * i]));
        return std::make_unique<Command_SetColor>(b, PIG_Color::BGRA_U8{v[2], v[1], v[0], v[3]});
    }
    if (MarkupFollows(text, b + 1, u"/c]")) return std::make_unique<Command>(COMMAND_RESETCOLOR, b);
    return nullptr;
}

// Falls back to glyph 164, or to 32 for codes below 32, and notes the lack in m_MissingGlyph. Null
// when the font has neither.
const PIG_FontGlyphSet::Glyph* PIG_TextOutput::FindGlyph(char16_t code, PIG_Bitmap16** strip)
{
    const PIG_FontGlyphSet::Glyph* glyph = nullptr;
    if (m_Font->GetGlyph(code, &glyph, strip)) return glyph;
    m_MissingGlyph = 1;
    if (m_Font->GetGlyph(code >= 32 ? 164u : 32u, &glyph, strip)) return glyph;
    return nullptr;
}

int32_t PIG_TextOutput::Advance(char16_t code)
{
    PIG_Bitmap16* strip = nullptr;
    const PIG_FontGlyphSet::Glyph* g = FindGlyph(code, &strip);
    return g ? g->left + g->width + g->right : 0;
}

// Queued commands are not applied, so the current font measures the whole text.
int32_t PIG_TextOutput::TextOutput_MeasureText(const MOS_StringTemp& text)
{
    if (!m_Font) return 0;
    int32_t width = 0;
    for (int32_t i = 0; i < text.m_Length; ++i) width += Advance(text.m_Text[i]);
    return width;
}

void PIG_TextOutput::TextOutput_Layout()
{
    const int32_t clipWidth = m_Clip.right - m_Clip.left;
    // Breaks once made are kept until TextOutput_SetText drops them, so font and clip must be set
    // before the first layout. Clips narrower than 20 are not wrapped.
    if (!m_Font || !m_LineBreaks.empty() || clipWidth < 20) return;
    const char16_t* text = m_Text.StringMemory_GetText();
    const int32_t length = m_Text.StringMemory_GetLength();
    int32_t lineWidth = 0;
    int32_t breakAfter = -1;
    for (int32_t i = 0; i < length; ++i)
    {
        if (text[i] == 10)
        {
            m_LineBreaks.push_back(i + 1);
            lineWidth = 0;
            breakAfter = -1;
            continue;
        }
        const int32_t a = Advance(text[i]);
        if (lineWidth + a > clipWidth)
        {
            if (breakAfter < 0)
            {
                m_LineBreaks.push_back(i);
                lineWidth = 0;
            }
            else
            {
                m_LineBreaks.push_back(breakAfter);
                // The characters since the break move to the new line, so their width is counted
                // again. With glyphs 10 wide, a clip of 50 and the space as a word break, "ab
                // cdefg" overflows at index 5: the break is 3, "cd" counts 20, and "e" makes it
                // 30.
                lineWidth = TextOutput_MeasureText(MOS_StringTemp(text + breakAfter, i - breakAfter));
            }
            breakAfter = -1;
        }
        lineWidth += a;
        if (std::u16string_view(kWordBreaks).find(text[i]) != std::u16string_view::npos) breakAfter = i + 1;
    }
}

int32_t PIG_TextOutput::TextOutput_GetWidth()
{
    if (!m_Font) return 0;
    if (m_Wrap) TextOutput_Layout();
    const char16_t* text = m_Text.StringMemory_GetText();
    const int32_t length = m_Text.StringMemory_GetLength();
    size_t nextBreak = 0;
    int32_t line = 0;
    int32_t widest = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        while (nextBreak < m_LineBreaks.size() && m_LineBreaks[nextBreak] == i)
        {
            widest = std::max(widest, line);
            line = 0;
            ++nextBreak;
        }
        line += Advance(text[i]);
    }
    // The last line has no break after it, so it joins the comparison here; both widths are capped
    // at 1024.
    return std::max(std::min(line, 1024), std::min(widest, 1024));
}

int32_t PIG_TextOutput::TextOutput_GetHeight()
{
    if (!m_Font) return 0;
    // Does no layout itself: for wrapped text the breaks must already exist, as after
    // TextOutput_GetWidth.
    return (int32_t(m_LineBreaks.size()) + 1) * m_Font->GetHeight();
}

int32_t PIG_TextOutput::LineAnchor() const
{
    int32_t anchor = m_Clip.left;
    if (m_Alignment == 1)
        anchor = m_Clip.right;
    else if (m_Alignment == 2)
        anchor = (m_Clip.left + m_Clip.right) / 2;
    return anchor + m_XOffset;
}

void PIG_TextOutput::TextOutput_Draw(PIG_TextPositions* positions)
{
    if (!m_Font) return;
    if (m_Wrap) TextOutput_Layout();
    m_NextCommand = 0;
    if (positions) positions->TextPositions_AddLine(0, m_PenY + m_Font->GetHeight());
    const char16_t* text = m_Text.StringMemory_GetText();
    const int32_t length = m_Text.StringMemory_GetLength();
    const size_t lineCount = m_LineBreaks.size() + 1;
    for (size_t n = 0; n < lineCount; ++n)
    {
        const int32_t s = n == 0 ? 0 : std::min(m_LineBreaks[n - 1], length);
        const int32_t e = n + 1 < lineCount ? std::min(m_LineBreaks[n], length) : length;
        const MOS_StringTemp line(text + s, std::max(e - s, 0));
        if (m_Alignment == 1 || m_Alignment == 2)
        {
            const int32_t w = TextOutput_MeasureText(line);
            // The pen must stand at the line's anchor here. The first line uses it as it was
            // before the call, later ones get it from LineAnchor.
            m_PenX -= m_Alignment == 1 ? w : w / 2;
        }
        TextOutput_DrawLine(line, s, positions);
        if (n + 1 < lineCount)
        {
            m_PenY += m_Font->GetHeight();
            m_PenX = LineAnchor();
            if (positions) positions->TextPositions_AddLine(m_LineBreaks[n], m_PenY + m_Font->GetHeight());
        }
    }
    if (positions) positions->TextPositions_Finish({m_PenX, m_PenY});
}

void PIG_TextOutput::ApplyCommand(const Command& command)
{
    switch (command.m_Type)
    {
    case COMMAND_SETFONT:
        // A null font is ignored, so m_Font stays set for the rest of the draw.
        if (auto* c = dynamic_cast<const Command_SetFont*>(&command); c && c->m_Font) m_Font = c->m_Font;
        break;
    case COMMAND_LINK_BEGIN:
    case COMMAND_LINK_END:
        // Begin and end both flip the flag, so they must come in pairs; two begins in a row cancel
        // out. Underline works the same way.
        m_Link = !m_Link;
        break;
    case COMMAND_INVERT:
        m_Invert = !m_Invert;
        break;
    case COMMAND_SETCOLOR:
        if (auto* c = dynamic_cast<const Command_SetColor*>(&command)) m_Color = c->m_Color;
        break;
    case COMMAND_RESETCOLOR:
        m_Color = m_DefaultColor;
        break;
    case COMMAND_UNDERLINE_BEGIN:
    case COMMAND_UNDERLINE_END:
        m_Underline = !m_Underline;
        break;
    default:
        break;
    }
}

void PIG_TextOutput::TextOutput_DrawLine(const MOS_StringTemp& line, int32_t start,
                                         PIG_TextPositions* positions)
{
    if (!m_Font) return;
    for (int32_t j = 0; j < line.m_Length; ++j)
    {
        const int32_t i = start + j;
        while (m_NextCommand < int32_t(m_Commands.size()) &&
               m_Commands[size_t(m_NextCommand)]->m_Position <= i)
            ApplyCommand(*m_Commands[size_t(m_NextCommand++)]);

        PIG_Bitmap16* strip = nullptr;
        const PIG_FontGlyphSet::Glyph* g = FindGlyph(line.m_Text[j], &strip);
        // No entry and no advance, which is how m_Characters can fall behind the text indices.
        if (!g) continue;
        const int32_t advance = g->left + g->width + g->right;
        const int32_t base = m_PenX;
        m_PenX += g->left;
        const int32_t height = strip->Bitmap_GetHeight();
        const PIG_Color::BGRA_U8 color = m_Link ? m_LinkColor : m_Color;
        // Without a target nothing is painted, yet the pen and the positions still advance.
        if (m_Target)
        {
            const PIG_Rectangle cell = ClipRect({m_PenX, m_PenY, m_PenX + g->width, m_PenY + height}, m_Clip);
            if (!IsEmptyRect(cell))
            {
                // Moves the clipped cell back into strip columns: with x 200, pen 50, width 8 and
                // a clip starting at 53, cell 53 to 58 reads columns 203 to 208.
                const PIG_Rectangle source = {cell.left + g->x - m_PenX, cell.top - m_PenY,
                                              cell.right + g->x - m_PenX, cell.bottom - m_PenY};
                PIG_BlitGlyph16(*strip, *m_Target, source, cell, color);
            }
            const PIG_FontGlyphSet::Glyph* u = nullptr;
            PIG_Bitmap16* underline = nullptr;
            if ((m_Link || m_Underline) && m_Font->GetGlyph(u'_', &u, &underline) && u->width > 2)
            {
                const PIG_Rectangle a = ClipRect({base, m_PenY, base + advance, m_PenY + height}, m_Clip);
                // The underscore's first and last columns are left out and the rest is repeated:
                // width 8 gives tile 6, so an advance of 15 is covered by 6, 6 and 3. The width
                // test above keeps this step positive, without which the loop would not end.
                const int32_t tile = u->width - 2;
                for (int32_t x = a.left; x < a.right && a.top < a.bottom; x += tile)
                {
                    const int32_t w = std::min(tile, a.right - x);
                    const PIG_Rectangle source = {u->x + 1, a.top - m_PenY, u->x + 1 + w, a.bottom - m_PenY};
                    PIG_BlitGlyph16(*underline, *m_Target, source, {x, a.top, x + w, a.bottom}, color);
                }
            }
        }
        // A character's place is its cell's left edge, where an insertion point before it stands.
        if (positions) positions->m_Characters.push_back({base, m_PenY});
        if (m_Invert && m_Target)
            PIG_InvertRect16(*m_Target, {base, m_PenY, base + advance, m_PenY + m_Font->GetHeight()}, 0xFFFF);
        m_PenX += g->width + g->right;
    }
}
