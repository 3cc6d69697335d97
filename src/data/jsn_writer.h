// The writing context of one JSON write: the text is built in memory as UTF-16, compact or
// indented with tabs and CR LF line ends.
#pragma once

#include <cstdint>

#include "data/jsn_text.h"

class JSN_FileAccess;

class JSN_Writer
{
public:
    enum
    {
        INLINE_ARRAY_LIMIT = 4
    };

    explicit JSN_Writer(int compact) : m_Compact(compact ? 1u : 0u) {}
    JSN_Writer(const JSN_Writer&) = delete;
    JSN_Writer& operator=(const JSN_Writer&) = delete;

    void Writer_Append(JSN_View text) { JSN_Append(m_Text, text.m_Text, text.m_Length); }
    void Writer_Append(char16_t unit) { JSN_AppendUnit(m_Text, unit); }
    void Writer_AppendAscii(const char* text, size_t length);
    // A quotation mark, the text escaped, a quotation mark.
    void Writer_AppendQuoted(JSN_View text);
    void Writer_NewLine() { JSN_Append(m_Text, u"\r\n", 2); }
    void Writer_Indent()
    {
        if (m_Depth <= 0) return;
        char16_t* out = JSN_Grow(m_Text, m_Depth);
        for (int32_t i = 0; i < m_Depth; ++i) out[i] = u'\t';
    }
    void Writer_Open(char16_t bracket, int inlined);
    void Writer_Close(char16_t bracket, int inlined);
    // Writes the text to a file: UTF-16LE after the bytes FF FE with the wide flag, else the low
    // byte of every unit. A name without an extension gets ".json". 1 on success, else 0.
    int Writer_WriteToFile(const JSN_String& fileName, int wide, JSN_FileAccess& files) const;

    int Writer_IsCompact() const { return m_Compact != 0; }
    int32_t Writer_GetDepth() const { return m_Depth; }
    const JSN_Text& Writer_GetText() const { return m_Text; }

private:
    JSN_Text m_Text;
    uint32_t m_Compact;
    int32_t m_Depth = 0;
};
