// The writing context of one JSON write: the text is built in memory as UTF-16, compact or
// indented with tabs and CR LF line ends.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/mos_file_name.h"
#include "data/jsn_text.h"

class JSN_FileAccess;

class JSN_Writer
{
public:
    enum
    {
        INLINE_ARRAY_LIMIT = 4
    };

    explicit JSN_Writer(int compact) : m_Text(m_Own), m_Compact(compact ? 1u : 0u) {}
    // Writes into the output string (emptied first) instead of a text of its own.
    JSN_Writer(int compact, JSN_String& output) : m_Text(output), m_Compact(compact ? 1u : 0u)
    {
        m_Text.StringMemory_ClearWide();
    }
    JSN_Writer(const JSN_Writer&) = delete;
    JSN_Writer& operator=(const JSN_Writer&) = delete;

    // Room for n units at the end of the text; they must all be written (or given back).
    char16_t* Writer_Reserve(int32_t n)
    {
        if (n > m_Room - m_Used) Writer_Grow(n);
        char16_t* out = m_Buffer + m_Used;
        m_Used += n;
        return out;
    }
    void Writer_Unreserve(int32_t n) { m_Used -= n; }

    void Writer_Append(JSN_View text)
    {
        if (text.m_Length > 0)
            std::memcpy(Writer_Reserve(text.m_Length), text.m_Text, size_t(text.m_Length) * sizeof(char16_t));
    }
    void Writer_Append(char16_t unit) { *Writer_Reserve(1) = unit; }
    void Writer_AppendAscii(const char* text, size_t length)
    {
        char16_t* out = Writer_Reserve(static_cast<int32_t>(length));
        for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
    }
    // A quotation mark, the text escaped, a quotation mark.
    void Writer_AppendQuoted(JSN_View text);
    void Writer_NewLine()
    {
        char16_t* out = Writer_Reserve(2);
        out[0] = u'\r';
        out[1] = u'\n';
    }
    void Writer_Indent()
    {
        if (m_Depth <= 0) return;
        char16_t* out = Writer_Reserve(m_Depth);
        for (int32_t i = 0; i < m_Depth; ++i) out[i] = u'\t';
    }
    void Writer_Open(char16_t bracket, int inlined);
    void Writer_Close(char16_t bracket, int inlined);
    // Writes the text to a file: UTF-16LE after the bytes FF FE with the wide flag, else the low
    // byte of every unit. A name without an extension gets ".json". 1 on success, else 0.
    int Writer_WriteToFile(const MOS_FileName& fileName, int wide, JSN_FileAccess& files);

    int Writer_IsCompact() const { return m_Compact != 0; }
    int32_t Writer_GetDepth() const { return m_Depth; }
    // The text written so far.
    const JSN_String& Writer_GetText()
    {
        Writer_Finish();
        return m_Text;
    }

private:
    enum : int32_t
    {
        // The text grows by doubling up to this many units; beyond, the units go to blocks of
        // their own (at least this long), joined to the text once when it is finished. A large
        // text is then neither copied as it grows nor laid out in fresh memory each time.
        BLOCK_UNITS = 1 << 20
    };
    struct Block
    {
        std::unique_ptr<char16_t[]> units;
        int32_t used;
    };

    void Writer_Grow(int32_t n);
    void Writer_Finish(); // joins the blocks to the text and cuts it to what was written

    JSN_String m_Own;
    JSN_String& m_Text;
    // Where units are written: the text (its length is the room) or the last block.
    char16_t* m_Buffer = nullptr;
    int32_t m_Room = 0;
    int32_t m_Used = 0;
    int32_t m_TextUsed = 0; // units of the text itself once blocks are written
    std::vector<Block> m_Blocks;
    uint32_t m_Compact;
    int32_t m_Depth = 0;
};
