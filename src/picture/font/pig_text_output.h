// Text layout and drawing with a glyph-set font into a 16-bit ARGB4444 bitmap: line breaking,
// alignment, inline commands (colour, underline, link, invert) and the record of character positions.
#pragma once

#include "base/mos_string.h"
#include "picture/font/pig_font.h"
#include "picture/pig_bitmap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// T[c][n] = floor((c * n + 119) / 255): a 4-bit value n scaled by the 8-bit colour channel c.
extern const std::array<std::array<uint8_t, 16>, 256> PIG_TintTable;

// Copies the part of the strip inside the source rectangle to the target at the destination's left
// and top, tinted by the colour (B, G, R, A); pixels with alpha 0 are skipped. 1 when something was drawn.
int32_t PIG_BlitGlyph16(const PIG_Bitmap16& strip, PIG_Bitmap16& target, PIG_Rectangle source,
                        PIG_Rectangle destination, PIG_Color::BGRA_U8 color);
// XORs every pixel of the rectangle inside the target with the value; 0 for an empty target, else 1.
int32_t PIG_InvertRect16(PIG_Bitmap16& target, PIG_Rectangle rect, uint16_t value);

// Where every drawn character landed, in blocks of lines, for caret lookup.
class PIG_TextPositions
{
public:
    // first .. last (last -1 while open) and the bottom y.
    struct Range
    {
        int32_t first;
        int32_t last;
        int32_t bottom;
    };

    // Empty: the first reset, which every layout starts with, reserves the lists.
    PIG_TextPositions() = default;

    void TextPositions_Reset(int32_t firstLinePenX, int32_t xOffset);
    // Opens a line whose first character is the given one and closes the line before it.
    void TextPositions_AddLine(int32_t firstCharacter, int32_t bottomY);
    // Index of the caret position nearest to the point; 0 when nothing was recorded.
    int32_t TextPositions_GetIndexAt(PIG_Point point) const;
    // Recorded pen position of the character, the index clamped to the entries; (0, 0) when none.
    PIG_Point TextPositions_GetPositionOf(int32_t index) const;

    const std::vector<Range>& TextPositions_GetBlocks() const { return m_Blocks; }
    const std::vector<Range>& TextPositions_GetLines() const { return m_Lines; }
    const std::vector<PIG_Point>& TextPositions_GetCharacters() const { return m_Characters; }
    int32_t TextPositions_GetFirstLinePenX() const { return m_FirstLinePenX; }
    int32_t TextPositions_GetXOffset() const { return m_XOffset; }

private:
    friend class PIG_TextOutput;
    // Appends the end-of-text entry and closes the last block and line.
    void TextPositions_Finish(PIG_Point pen);

    std::vector<Range> m_Blocks;
    std::vector<Range> m_Lines;
    std::vector<PIG_Point> m_Characters;
    int32_t m_LinesPerBlock = 64;
    int32_t m_FirstLinePenX = 0;
    int32_t m_XOffset = 0;
};

class PIG_TextOutput
{
public:
    // The characters after which the layout may break a line.
    static constexpr char16_t kWordBreaks[] = u" \t";

    enum COMMAND_TYPE : int32_t
    {
        COMMAND_SETFONT = 1,
        COMMAND_LINK_BEGIN = 2,
        COMMAND_LINK_END = 3,
        COMMAND_INVERT = 4,
        COMMAND_SETCOLOR = 5,
        COMMAND_RESETCOLOR = 6,
        COMMAND_UNDERLINE_BEGIN = 8,
        COMMAND_UNDERLINE_END = 9,
    };

    // Applies from the character at position on; begin and end commands toggle their state.
    class Command
    {
    public:
        Command(int32_t type, int32_t position) : m_Type(type), m_Position(position) {}
        virtual ~Command() = default;

        int32_t m_Type;
        int32_t m_Position;
    };
    class Command_SetColor : public Command
    {
    public:
        Command_SetColor(int32_t position, PIG_Color::BGRA_U8 color)
            : Command(COMMAND_SETCOLOR, position), m_Color(color)
        {
        }
        PIG_Color::BGRA_U8 m_Color;
    };
    class Command_SetFont : public Command
    {
    public:
        Command_SetFont(int32_t position, PIG_Font* font) : Command(COMMAND_SETFONT, position), m_Font(font)
        {
        }
        PIG_Font* m_Font;
    };

    PIG_TextOutput() = default;
    ~PIG_TextOutput() = default;
    PIG_TextOutput(const PIG_TextOutput&) = delete;
    PIG_TextOutput& operator=(const PIG_TextOutput&) = delete;

    // Copies the text and empties the line breaks.
    void TextOutput_SetText(const MOS_StringTemp& text);
    // The command stays the caller's.
    void TextOutput_AppendCommand(Command* command);
    // Inserts after every command at the same or a lower position.
    void TextOutput_InsertCommand(Command* command);
    // The command of the first markup at or after from, or none.
    static std::unique_ptr<Command> TextOutput_ParseCommand(const MOS_StringTemp& text, int32_t from);
    // Sum of the advances of the characters with the current font.
    int32_t TextOutput_MeasureText(const MOS_StringTemp& text);
    // Widest line, at most 1024.
    int32_t TextOutput_GetWidth();
    // (line breaks + 1) x line height.
    int32_t TextOutput_GetHeight();
    void TextOutput_Draw(PIG_TextPositions* positions);
    // Breaks the text at line feeds and before the clip width is exceeded; once per text.
    void TextOutput_Layout();
    void TextOutput_DrawLine(const MOS_StringTemp& line, int32_t start, PIG_TextPositions* positions);

    const MOS_StringT<24, 1>& TextOutput_GetText() const { return m_Text; }
    const std::vector<int32_t>& TextOutput_GetLineBreaks() const { return m_LineBreaks; }
    const std::vector<Command*>& TextOutput_GetCommands() const { return m_Commands; }

    PIG_Bitmap16* m_Target = nullptr;
    PIG_Font* m_Font = nullptr;
    PIG_Color::BGRA_U8 m_Color = {255, 255, 255, 255};
    PIG_Color::BGRA_U8 m_DefaultColor = {255, 255, 255, 255};
    PIG_Color::BGRA_U8 m_LinkColor = {0xBE, 0x96, 0x5A, 0xFF};
    int32_t m_PenX = 0;
    int32_t m_PenY = 0;
    PIG_Rectangle m_Clip;
    int32_t m_Alignment = 0; // 0 left, 1 right, 2 centred
    int32_t m_XOffset = 0;
    int32_t m_MissingGlyph = 0;
    int32_t m_Wrap = 0;

private:
    // The character's glyph, else the fallback (164, or 32 below code 32); none when both are missing.
    const PIG_FontGlyphSet::Glyph* FindGlyph(char16_t code, PIG_Bitmap16** strip);
    int32_t Advance(char16_t code);
    int32_t LineAnchor() const;
    void ApplyCommand(const Command& command);

    MOS_StringT<24, 1> m_Text;
    std::vector<int32_t> m_LineBreaks;
    std::vector<Command*> m_Commands;
    int32_t m_NextCommand = 0;
    int32_t m_Invert = 0;
    int32_t m_Link = 0;
    int32_t m_Underline = 0;
};
