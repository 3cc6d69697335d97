#pragma once
// Reader of the DES text form.

#include "data/des_data.h"
#include "data/des_file.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The whole source text as UTF-16 code units (UTF-16LE after a byte-order mark, else one
// unit per byte).
class DES_Buffer
{
public:
    DES_Buffer() = default;
    ~DES_Buffer() = default;

    // Length in code units, or -1 when the file cannot be opened or is empty.
    int32_t Buffer_OpenFile(const MOS_StringTemp& fileName, int64_t byteSize);
    // Length in code units, or -1 for an empty buffer.
    int32_t Open(const uint8_t* data, size_t size);
    void Buffer_Close();

    char16_t Buffer_GetChar(int32_t position) const
    {
        return uint32_t(position) < uint32_t(m_length) ? m_text[position] : 0;
    }
    const char16_t* Buffer_GetText() const { return m_text.get(); }
    int32_t Buffer_GetLength() const { return m_length; }
    bool Buffer_IsWide() const { return m_wide; }

private:
    int32_t Buffer_Decode(const uint8_t* data, size_t size);

    std::unique_ptr<char16_t[]> m_text;
    int32_t m_length = 0;
    bool m_wide = false;
};

class DES_Parser
{
public:
    enum TOKEN_TYPE : int32_t
    {
        TT_SECTION_NAME = 0,
        TT_SECTION_BEGIN,
        TT_SECTION_END,
        TT_END_OF_FILE,
        TT_END_OF_LINE,
        TT_COMMENT_LINE,
        TT_COMMENT_BLOCK_BEGIN,
        TT_COMMENT_BLOCK_END,
        TT_VALUE_INTEGER,
        TT_VALUE_FLOAT,
        TT_STRING,
        TT_TEXT,
        TT_SEPARATOR_COMMA,
        TT_OPERATOR_ASSIGNMENT,
        TT_ERROR_ILLEGAL_NUMBER_FORMAT,
        TT_ERROR_ILLEGAL_STRING,
        TT_ERROR_ILLEGAL_CHARACTER,
        TT_ERROR_ILLEGAL_SECTION_NAME,
        TT_ERROR_CORRUPT_FILE,
        TT_ERROR_CORRUPT_MEMORY,
        TT_ERROR_FILE_NOT_FOUND,
        TT_ERROR_MEMORY_ILLEGAL,
        TT_NUMOF
    };

    using Delimiters = std::vector<DES_File::StringDelimiter>;

    DES_Parser() = default;
    virtual ~DES_Parser() = default;

    // The document, or none with the error state set.
    std::unique_ptr<DES_Data> Parse(const MOS_StringTemp& fileName, const Delimiters& delimiters);
    std::unique_ptr<DES_Data> Parse(const uint8_t* data, size_t size, const Delimiters& delimiters);

    DES_String Parser_GetErrorText() const;
    static const char* Parser_GetTokenName(int32_t kind);
    int32_t Parser_GetError() const { return m_error; }
    int32_t Parser_GetLine() const { return m_line; }

    // Number conversions of token texts.
    static int32_t Parser_ToS32(std::u16string_view text);
    static float Parser_ToF32(std::u16string_view text);

private:
    std::unique_ptr<DES_Data> Parser_Run(bool fromFile);
    int32_t Parser_ReadToken();
    int32_t Parser_ReadString(const DES_File::StringDelimiter& pair);
    int32_t Parser_ParseTopLevel();
    int32_t Parser_ParseSection(int32_t depth);
    int32_t Parser_ParseSectionBody(int32_t depth);
    int32_t Parser_ParseDataLine();
    int32_t Parser_SkipLineComment();
    int32_t Parser_SkipBlockComment();
    int32_t Parser_Fail(int32_t kind)
    {
        m_error = kind;
        return 0;
    }

    std::unique_ptr<DES_Data> m_data;
    DES_Buffer m_buffer;
    int32_t m_error = TT_NUMOF;
    int32_t m_line = 1;
    const Delimiters* m_delimiters = nullptr;

    const char16_t* m_text = nullptr;
    int32_t m_length = 0;
    int32_t m_pos = 0;
    std::u16string m_token; // text of the last token read
    std::u16string m_name;  // name of the data line being read
    std::u16string m_string;
    std::u16string m_numbers[4];
    int32_t m_numberKinds[4] = {};
};
