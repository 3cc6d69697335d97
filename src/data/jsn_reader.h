// The reading context of one JSON read: recursive descent over a UTF-16 text held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/mos_file_name.h"
#include "data/jsn_json.h"
#include "data/jsn_text.h"

class JSN_Node;
class JSN_Section;
class JSN_FileAccess;

class JSN_Reader
{
public:
    enum : int32_t
    {
        MAX_DEPTH = 256,                    // nesting of objects and arrays
        MAX_INCLUDE_DEPTH = 8,              // nesting of included files
        MAX_INCLUDE_TEXT = 16 * 1024 * 1024 // units of the text after the include pass
    };

    // A text from anywhere: read as it stands, no include pass. The text must outlive the reader.
    JSN_Reader(const char16_t* text, int32_t length);
    // A file read whole through the file layer. With includes set (only for the program's own
    // description files) the "#include" directives are expanded through the same file layer.
    JSN_Reader(const MOS_FileName& fileName, JSN_FileAccess& files, int includes);
    JSN_Reader(const JSN_Reader&) = delete;
    JSN_Reader& operator=(const JSN_Reader&) = delete;

    void Reader_SkipWhitespace()
    {
        while (m_Position < m_Length && IsWhitespace(m_Text[m_Position])) ++m_Position;
    }
    char16_t Reader_Peek(int skip)
    {
        if (skip) Reader_SkipWhitespace();
        return m_Position < m_Length ? m_Text[m_Position] : 0;
    }
    char16_t Reader_Next(int skip)
    {
        if (skip) Reader_SkipWhitespace();
        return m_Position < m_Length ? m_Text[m_Position++] : 0;
    }
    int Reader_Expect(char16_t unit, int skip)
    {
        if (Reader_Peek(skip) != unit || m_Position >= m_Length) return 0;
        ++m_Position;
        return 1;
    }
    // The run of number characters at the position (consumed in any case); returned only when it
    // does (float) or does not (integer) contain one of ".eE", else empty.
    JSN_View Reader_ReadFloatToken(int skip);
    JSN_View Reader_ReadIntegerToken(int skip);
    JSN_View Reader_ReadNumberToken(int skip, bool floating);
    // A section, or null (position put back) when the text there is no object.
    JSN_Section* Reader_ReadSection();
    // A section, an array or a value read at the position; never null.
    JSN_Node* Reader_ReadNode();

    // A string at the position (after the opening quotation mark was consumed). The view is valid
    // until the next string is read.
    JSN_View Reader_ReadStringBody();

    // Nesting bookkeeping of objects and arrays; Reader_Enter fails beyond MAX_DEPTH.
    int Reader_Enter();
    void Reader_Leave() { --m_Depth; }

    // Logs a parse failure once per read, with the position and a short excerpt of the text.
    void Reader_LogError(const char* method, const char* message);
    // For a text that may hold a secret: its failures are not logged at all.
    void Reader_SetQuiet()
    {
        m_LoggedError = 1;
        m_LoggedEscape = 1;
    }
    // Logs an unknown escape sequence once per read, the same way.
    void Reader_LogEscape();
    // The text logged for a failure at the current position.
    JSN_String Reader_DescribeError(const char* message) const;

    // Where this read makes its nodes and keeps its member names.
    JSN_NodeArena& Reader_GetArena() { return m_Arena; }

    // Elements read and not yet placed in their array, innermost array last.
    std::vector<JSN_Node*>& Reader_GetPending() { return m_Pending; }

    int32_t Reader_GetPosition() const { return m_Position; }
    void Reader_SetPosition(int32_t position) { m_Position = position; }
    const char16_t* Reader_GetText() const { return m_Text; }
    int32_t Reader_GetLength() const { return m_Length; }
    // The text as given or read, before the include pass.
    JSN_View Reader_GetSourceText() const { return JSN_View(m_SourceText, m_SourceLength); }

    static bool IsWhitespace(char16_t u) { return u == 32 || u == 9 || u == 10 || u == 13 || u == 12; }

private:
    // The include pass over the source text: only the file constructor runs it, for the
    // program's own description files.
    void Reader_ExpandIncludes(JSN_View keyword, JSN_FileAccess& files);
    void Reader_UseText(const JSN_Text& text);

    JSN_Text m_Source;  // owned source text (file reads)
    JSN_Text m_Working; // text after the include pass
    const char16_t* m_SourceText = nullptr;
    int32_t m_SourceLength = 0;
    const char16_t* m_Text = nullptr; // the text parsed
    int32_t m_Length = 0;
    int32_t m_Position = 0;
    int32_t m_Depth = 0;
    int m_LoggedError = 0;
    int m_LoggedEscape = 0;
    std::u16string m_Scratch; // strings with escapes
    std::vector<JSN_Node*> m_Pending;
    JSN_NodeArena m_Arena; // the nodes this read makes
};

// Bytes of a file as text: a UTF-16LE or UTF-8 byte-order mark is honoured, otherwise every
// byte becomes one unit.
std::u16string JSN_BytesToText(const uint8_t* data, size_t size);
