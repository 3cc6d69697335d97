/*
 * Turns DES text into a DES_Data tree in one forward pass. DES_Buffer widens the bytes to 16-bit
 * units, Parser_ReadToken cuts them into tokens, and the grammar methods call each other by
 * nesting and add sections and items to m_data as they go. The tokenizer leaves its position in
 * m_pos and the token's text in m_token, which the next read clears, so a grammar method must use
 * or swap that text away first. A failure returns up through all levels, and Parser_Run then drops
 * the partly built tree.
 */
#include "data/des_parser.h"

#include "data/des_report.h"
#include "files/mos_file.h"

#include <charconv>
#include <cmath>
#include <cstring>

// ---- DES_Buffer ----

int32_t DES_Buffer::Buffer_Decode(const uint8_t* data, size_t size)
{
    // The bytes FF FE mark little-endian 16-bit text. Anything else is taken as one unit per byte.
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
    {
        // The mark takes one unit off the count: 8 bytes give 8 / 2 - 1 = 3 units. A last odd byte
        // is dropped by the division.
        size_t units = size / 2 - 1;
        // Lengths and positions are int32_t, and one more unit is needed for the closing zero,
        // hence the limit one below INT32_MAX.
        if (units > size_t(INT32_MAX) - 1) return -1;
        m_text.reset(new char16_t[units + 1]);
        const uint8_t* src = data + 2;
        // The low byte comes first: 41 followed by 20 in hex gives 0x2041.
        for (size_t i = 0; i < units; ++i) m_text[i] = char16_t(src[2 * i] | src[2 * i + 1] << 8);
        m_text[units] = 0;
        m_length = int32_t(units);
        m_wide = true;
    }
    else
    {
        if (size > size_t(INT32_MAX) - 1) return -1;
        m_text.reset(new char16_t[size + 1]);
        // The source bytes are unsigned, so each becomes a unit from 0 to 255 and none turns into
        // a large value by sign extension.
        for (size_t i = 0; i < size; ++i) m_text[i] = data[i];
        m_text[size] = 0;
        m_length = int32_t(size);
        m_wide = false;
    }
    return m_length;
}

// Returns the number of units, or -1 for a file that is empty, too large or cannot be opened. An
// earlier text is dropped first, so a failure leaves the buffer empty.
int32_t DES_Buffer::Buffer_OpenFile(const MOS_StringTemp& fileName, int64_t byteSize)
{
    Buffer_Close();
    if (byteSize <= 0) return -1;
    MOS_File file;
    // Sizes below kInvalidSize fit in 32 bits, so testing this first keeps the cast in the open
    // call from cutting the size.
    if (byteSize >= int64_t(MOS_FileBase::kInvalidSize) ||
        !file.File_OpenForRead(MOS_MakeFileName(fileName), MOS_FileBase::FLAG_BINARY, 0, uint32_t(byteSize)))
        return -1;
    const uint32_t size = file.File_GetSize();
    if (size == 0 || size > uint32_t(INT32_MAX)) return -1;
    std::vector<uint8_t> bytes(size);
    uint32_t read = 0;
    file.File_Read(bytes.data(), size, true, &read);
    file.File_Close();
    if (read == 0) return -1;
    // Decodes the bytes actually read, which may be fewer than the size asked for.
    return Buffer_Decode(bytes.data(), read);
}

int32_t DES_Buffer::Open(const uint8_t* data, size_t size)
{
    Buffer_Close();
    if (!data)
    {
        if (DES_ChecksEnabled()) DES_Terminate(u"DES_Buffer::Open()", u"Data pointer must not be NULL");
        return -1;
    }
    // Empty input is refused here as it is for files, so Buffer_Decode always gets at least one
    // byte.
    if (size == 0) return -1;
    return Buffer_Decode(data, size);
}

void DES_Buffer::Buffer_Close()
{
    m_text.reset();
    m_length = 0;
    m_wide = false;
}

// ---- conversions ----

int32_t DES_Parser::Parser_ToS32(std::u16string_view text)
{
    size_t i = 0;
    bool negative = false;
    for (; i < text.size() && (text[i] < '0' || text[i] > '9'); ++i)
    {
        if (text[i] == ' ') continue;
        // Each "-" flips the sign, and any other unit except a space resets it: "--5" gives 5, "-
        // 5" gives -5 and "-+5" gives 5.
        negative = text[i] == '-' ? !negative : false;
    }
    // Unsigned arithmetic makes overflow wrap in a defined way: 4294967295 ends as -1, which
    // Section_GetU32 turns back into the full value.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + uint32_t(text[i] - '0');
    return int32_t(negative ? 0u - value : value);
}

// Works through a stack buffer for ordinary numbers and a heap string for those of 64 units or
// more. Text that is no number, such as "." or "-", gives 0.
float DES_Parser::Parser_ToF32(std::u16string_view text)
{
    // Token texts hold only digits, ".", "+" and "-".
    char small[64];
    std::string large;
    char* s = small;
    if (text.size() >= sizeof small)
    {
        large.resize(text.size() + 1);
        s = large.data();
    }
    for (size_t i = 0; i < text.size(); ++i) s[i] = char(text[i]);
    const char* begin = s;
    const char* end = s + text.size();
    // The C conversion takes one leading "+"; from_chars does not.
    if (begin < end && *begin == '+' && begin + 1 < end && begin[1] != '+' && begin[1] != '-') ++begin;
    double value = 0.0;
    // The fixed format takes no exponent, in line with the tokenizer, which ends a number at "e".
    // Conversion stops at the first unit that does not fit, so "1+2" gives 1.
    auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range)
    {
        // from_chars leaves value unset in this case, so the text must tell whether the number was
        // too large or too small. A nonzero digit in front of the point means too large and gives
        // infinity; "0.000" and so on down to a tiny digit has none and gives zero. The sign is
        // put back afterwards.
        bool negative = *begin == '-';
        const char* p = negative ? begin + 1 : begin;
        while (p < end && *p == '0') ++p;
        bool huge = p < end && *p >= '1' && *p <= '9';
        value = huge ? HUGE_VAL : 0.0;
        if (negative) value = -value;
    }
    else if (result.ec != std::errc())
        value = 0.0;
    return float(value);
}

// ---- tokenizer ----

int32_t DES_Parser::Parser_ReadString(const DES_File::StringDelimiter& pair)
{
    const char16_t* t = m_text;
    const int32_t n = m_length;
    int32_t p = m_pos + int32_t(pair.opening.size());
    // Reads past the end give 0, which counts as a control unit below, so an unfinished string
    // ends in an error and not in an endless loop.
    auto at = [t, n](int32_t i) -> char16_t { return i < n ? t[i] : char16_t(0); };
    const Delimiters& pairs = *m_delimiters;
    // With one pair and a closing of one unit, plain runs can be copied in one piece. Other
    // settings need the closing test at each unit.
    bool single = pairs.size() == 1 && pair.closing.size() == 1;
    char16_t close0 = pair.closing.empty() ? 0 : pair.closing[0];
    for (;;)
    {
        if (single)
        {
            // Stops at a backslash, the closing or a control unit, which the slower steps below
            // then deal with.
            int32_t s = p;
            while (p < n && t[p] != '\\' && t[p] != close0 && t[p] >= 0x20) ++p;
            m_token.append(t + s, size_t(p - s));
        }
        char16_t d = at(p);
        if (d == '\\')
        {
            char16_t e = at(p + 1);
            if (e == '"' || e == '\\')
            {
                m_token += e;
                p += 2;
                continue;
            }
            // These stay as two units, backslash and letter, so the stored text still has the
            // escape and not a real line break.
            if (e == 'n' || e == 'r' || e == 't')
            {
                m_token += d;
                m_token += e;
                p += 2;
                continue;
            }
            // "\u" and four hex digits: a control unit as the writer escapes it.
            if (e == 'u')
            {
                char16_t unit = 0;
                int32_t k = 0;
                for (; k < 4; ++k)
                {
                    char16_t h = at(p + 2 + k);
                    int v = h >= '0' && h <= '9'   ? h - '0'
                            : h >= 'A' && h <= 'F' ? h - 'A' + 10
                            : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                   : -1;
                    if (v < 0) break;
                    unit = char16_t(unit * 16 + v);
                }
                // Zero is refused because texts in the tree end at a zero unit. Fewer than four
                // hex digits fall through to the error as well.
                if (k == 4 && unit != 0)
                {
                    m_token += unit;
                    // Six units are used up: the backslash, the "u" and four digits.
                    p += 6;
                    continue;
                }
            }
            m_pos = p + 2;
            return TT_ERROR_ILLEGAL_STRING;
        }
        for (const DES_File::StringDelimiter& other : pairs)
        {
            // An empty closing is skipped, as it would match everywhere and end the string at
            // once. File_SetStringDelimiters keeps ids unique, so in its lists only the opening
            // pair itself passes this test.
            if (other.id != pair.id || other.closing.empty()) continue;
            size_t len = other.closing.size();
            size_t k = 0;
            while (k < len && at(p + int32_t(k)) == other.closing[k]) ++k;
            if (k == len)
            {
                m_pos = p + int32_t(len);
                return TT_STRING;
            }
        }
        // A string cannot run over a line end; tabs and line breaks have to be written as escapes.
        if (d < 0x20)
        {
            m_pos = p + 1;
            return TT_ERROR_ILLEGAL_STRING;
        }
        m_token += d;
        ++p;
    }
}

// Returns the kind of the next token and moves m_pos behind it. The order of the tests is the rule
// of the language: brackets, braces and numbers come first, then the configured string openings,
// then punctuation and line ends, and at last free text.
int32_t DES_Parser::Parser_ReadToken()
{
    const char16_t* t = m_text;
    const int32_t n = m_length;
    int32_t p = m_pos;
    auto at = [t, n](int32_t i) -> char16_t { return i < n ? t[i] : char16_t(0); };
    // A token of the given length at the cursor: the scan goes on after it.
    auto token = [this, &p](int32_t length, int32_t type)
    {
        m_pos = p + length;
        return type;
    };
    m_token.clear();
    for (;;)
    {
        char16_t c = at(p);
        switch (c)
        {
        case '[':
        {
            // A section name runs to "]". A space, a control unit or the end of the text inside it
            // is an error, so names cannot contain blanks.
            int32_t s = ++p;
            for (;;)
            {
                char16_t d = at(p);
                if (d == ']')
                {
                    m_token.assign(t + s, size_t(p - s));
                    m_pos = p + 1;
                    return TT_SECTION_NAME;
                }
                if (d <= 0x20)
                {
                    // p may stand at the end of the text, so the length is cut to n.
                    m_token.assign(t + s, size_t((p < n ? p : n) - s));
                    m_pos = p + 1;
                    return TT_ERROR_ILLEGAL_SECTION_NAME;
                }
                ++p;
            }
        }
        case '{':
            return token(1, TT_SECTION_BEGIN);
        case '}':
            return token(1, TT_SECTION_END);
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
        case '.':
        case '-':
        case '+':
        {
            // Signs are accepted anywhere in the run, so "1-2" is one integer token; the
            // conversions decide what it is worth.
            int32_t s = p;
            int32_t dots = 0;
            for (;;)
            {
                char16_t d = at(p);
                if (d == '.')
                    ++dots;
                else if (!((d >= '0' && d <= '9') || d == '+' || d == '-'))
                    break;
                ++p;
            }
            m_token.assign(t + s, size_t(p - s));
            m_pos = p;
            // The number of dots alone picks the kind: "5" is an integer, "5.0" a float and
            // "1.2.3" an error.
            return dots == 0 ? TT_VALUE_INTEGER : dots == 1 ? TT_VALUE_FLOAT : TT_ERROR_ILLEGAL_NUMBER_FORMAT;
        }
        default:
            break;
        }

        // Checked before the punctuation, so an opening may begin with "/" or ",". One that begins
        // with a bracket, brace, digit, point or sign is never reached, because the first switch
        // has already returned.
        for (const DES_File::StringDelimiter& pair : *m_delimiters)
        {
            size_t len = pair.opening.size();
            if (len == 0 || pair.opening[0] != c) continue;
            size_t k = 1;
            while (k < len && at(p + int32_t(k)) == pair.opening[k]) ++k;
            if (k == len)
            {
                m_pos = p;
                return Parser_ReadString(pair);
            }
        }

        switch (c)
        {
        case ',':
            return token(1, TT_SEPARATOR_COMMA);
        case '=':
            return token(1, TT_OPERATOR_ASSIGNMENT);
        case '/':
            if (at(p + 1) == '/') return token(2, TT_COMMENT_LINE);
            if (at(p + 1) == '*') return token(2, TT_COMMENT_BLOCK_BEGIN);
            break;
        case '*':
            if (at(p + 1) == '/') return token(2, TT_COMMENT_BLOCK_END);
            break;
        case '\n':
            // A line break of two units, in either order, is taken as one token.
            ++p;
            if (at(p) == '\r') ++p;
            ++m_line;
            m_pos = p;
            return TT_END_OF_LINE;
        case '\r':
            ++p;
            if (at(p) == '\n')
            {
                ++p;
                ++m_line;
            }
            m_pos = p;
            return TT_END_OF_LINE;
        case 0:
            // The position stays on the zero, so further reads report the end again. A zero unit
            // inside the text ends the document in the same way.
            m_pos = p;
            return TT_END_OF_FILE;
        default:
            if (c <= 0x20)
            {
                // Blanks and other control units separate tokens and are dropped without one of
                // their own.
                ++p;
                continue;
            }
            break;
        }

        // Free text runs to a blank, a control unit or "=", so "speed=5" splits without spaces.
        // The first unit is above 0x20 and not "=", which means at least one unit is used and the
        // scan always moves on.
        int32_t s = p;
        while (p < n && t[p] > 0x20 && t[p] != '=') ++p;
        m_token.assign(t + s, size_t(p - s));
        m_pos = p;
        return TT_TEXT;
    }
}

// ---- grammar ----

int32_t DES_Parser::Parser_SkipLineComment()
{
    for (;;)
    {
        int32_t kind = Parser_ReadToken();
        if (kind == TT_END_OF_LINE) return 1;
        if (kind == TT_END_OF_FILE) return Parser_Fail(kind);
    }
}

// Reads ordinary tokens, so m_line keeps counting inside the comment, and ignores token errors.
// The first end token closes it; comments do not nest.
int32_t DES_Parser::Parser_SkipBlockComment()
{
    for (;;)
    {
        int32_t kind = Parser_ReadToken();
        if (kind == TT_COMMENT_BLOCK_END) return 1;
        if (kind == TT_END_OF_FILE) return Parser_Fail(kind);
    }
}

int32_t DES_Parser::Parser_ParseTopLevel()
{
    return Parser_ParseSectionBody(0);
}

int32_t DES_Parser::Parser_ParseSection(int32_t depth)
{
    // Nesting is bounded so that a hostile file cannot exhaust the stack.
    if (depth > DES_Data::MAX_SECTION_DEPTH) return Parser_Fail(TT_SECTION_NAME);
    // Uses the name at once, since the body's first read clears m_token.
    m_data->Data_OpenSection(DES_Temp(m_token));
    int32_t ok = Parser_ParseSectionBody(depth);
    // Runs after a failed body as well, so every opened section is closed.
    m_data->Data_CloseSection();
    return ok;
}

// Shared by the file level and by sections; the depth decides which tokens are legal. Calls itself
// through Parser_ParseSection for nested sections.
int32_t DES_Parser::Parser_ParseSectionBody(int32_t depth)
{
    // Depth 0 is the file's top level: sections only, up to the end of the file.
    const bool top = depth == 0;
    // Allows one opening brace per section and makes the closing brace wait for it.
    bool begun = false;
    for (;;)
    {
        int32_t kind = Parser_ReadToken();
        switch (kind)
        {
        case TT_SECTION_NAME:
            if (!Parser_ParseSection(depth + 1)) return 0;
            break;
        case TT_END_OF_FILE:
            // The end of the text is the normal finish at the top but means a missing "}" inside a
            // section.
            if (!top) return Parser_Fail(kind);
            return 1;
        case TT_SECTION_BEGIN:
            if (top || begun) return Parser_Fail(kind);
            begun = true;
            break;
        case TT_SECTION_END:
            if (top || !begun) return Parser_Fail(kind);
            return 1;
        case TT_END_OF_LINE:
            break;
        case TT_COMMENT_LINE:
            if (!Parser_SkipLineComment()) return 0;
            break;
        case TT_COMMENT_BLOCK_BEGIN:
            if (!Parser_SkipBlockComment()) return 0;
            break;
        case TT_TEXT:
            if (top) return Parser_Fail(kind);
            if (!Parser_ParseDataLine()) return 0;
            break;
        default:
            return Parser_Fail(kind);
        }
    }
}

// Reads one item: a name, an optional "=", then one string or one to four numbers. The line must
// end with a line break or a line comment, so "}" or the end of the file on the same line is a
// failure.
int32_t DES_Parser::Parser_ParseDataLine()
{
    // Saves the name before the next read clears m_token; swapping exchanges the two strings
    // without copying the text.
    m_name.swap(m_token);
    bool assigned = false;
    bool hasString = false;
    // True only right after a number, so a leading or doubled comma fails. Commas are optional: "1
    // 2 3" and "1, 2, 3" give the same vector.
    bool commaAllowed = false;
    int32_t numbers = 0;
    int32_t endKind = TT_END_OF_LINE;
    for (bool done = false; !done;)
    {
        int32_t kind = Parser_ReadToken();
        switch (kind)
        {
        case TT_OPERATOR_ASSIGNMENT:
            if (assigned) return Parser_Fail(kind);
            assigned = true;
            commaAllowed = false;
            break;
        case TT_VALUE_INTEGER:
        case TT_VALUE_FLOAT:
            // Strings and numbers cannot be mixed, and a fifth number fails, which also protects
            // the four slots of m_numbers.
            if (hasString || numbers == 4) return Parser_Fail(kind);
            m_numbers[numbers].swap(m_token);
            m_numberKinds[numbers++] = kind;
            commaAllowed = true;
            break;
        case TT_STRING:
            if (hasString || numbers > 0) return Parser_Fail(kind);
            m_string.swap(m_token);
            hasString = true;
            commaAllowed = false;
            break;
        case TT_SEPARATOR_COMMA:
            if (!commaAllowed) return Parser_Fail(kind);
            commaAllowed = false;
            break;
        case TT_COMMENT_LINE:
            if (!Parser_SkipLineComment()) return 0;
            done = true;
            break;
        case TT_COMMENT_BLOCK_BEGIN:
            // The item goes on after a block comment, even one that covers several lines.
            if (!Parser_SkipBlockComment()) return 0;
            break;
        case TT_END_OF_LINE:
            endKind = kind;
            done = true;
            break;
        default:
            return Parser_Fail(kind);
        }
    }

    if (hasString)
    {
        m_data->Data_AddString(DES_Temp(m_name), DES_Temp(m_string));
        return 1;
    }
    switch (numbers)
    {
    case 0:
        // A name without a value is an error.
        return Parser_Fail(endKind);
    case 1:
        // The spelling fixes the stored type: "a = 5" becomes an integer item and "a = 5.0" a
        // float item. The getters for either type convert later.
        if (m_numberKinds[0] == TT_VALUE_INTEGER)
            m_data->Data_AddS32(DES_Temp(m_name), Parser_ToS32(m_numbers[0]));
        else
            m_data->Data_AddF32(DES_Temp(m_name), Parser_ToF32(m_numbers[0]));
        return 1;
    default:
    {
        float v[4] = {};
        // Integers and floats may be mixed in a vector, since all parts are converted to float;
        // the number of parts then selects the vector type.
        for (int32_t i = 0; i < numbers; ++i) v[i] = Parser_ToF32(m_numbers[i]);
        if (numbers == 2)
            m_data->Data_AddVector2(DES_Temp(m_name), v);
        else if (numbers == 3)
            m_data->Data_AddVector3(DES_Temp(m_name), v);
        else
            m_data->Data_AddVector4(DES_Temp(m_name), v);
        return 1;
    }
    }
}

// ---- parse ----

std::unique_ptr<DES_Data> DES_Parser::Parser_Run(bool fromFile)
{
    m_data = std::make_unique<DES_Data>();
    m_data->Data_ResetCursor();
    m_text = m_buffer.Buffer_GetText();
    m_length = m_buffer.Buffer_GetLength();
    m_pos = 0;
    int32_t ok = Parser_ParseTopLevel();
    m_buffer.Buffer_Close();
    m_text = nullptr;
    m_length = 0;
    // Taken out of the parser first, so an early return destroys a half-built document.
    std::unique_ptr<DES_Data> data = std::move(m_data);
    if (!ok) return nullptr;
    // Text that is legal but leaves no root section, such as one with only comments and blank
    // lines, is reported as corrupt.
    if (!data->Data_GetRoot())
    {
        m_error = fromFile ? TT_ERROR_CORRUPT_FILE : TT_ERROR_CORRUPT_MEMORY;
        return nullptr;
    }
    return data;
}

std::unique_ptr<DES_Data> DES_Parser::Parse(const MOS_StringTemp& fileName, const Delimiters& delimiters)
{
    // TT_NUMOF stands for no error so far; lines are counted from 1.
    m_error = TT_NUMOF;
    m_line = 1;
    // Only the address is kept, so the caller's list must stay alive and unchanged until Parse
    // returns.
    m_delimiters = &delimiters;
    const uint32_t fileSize =
        MOS_FileName_GetFileSize(MOS_MakeFileName(fileName), MOS_FileBase::kInvalidSize);
    const int64_t size = fileSize == MOS_FileBase::kInvalidSize ? -1 : int64_t(fileSize);
    // An empty or unreadable file ends here too and gets the same error as a missing one.
    if (m_buffer.Buffer_OpenFile(fileName, size) < 0)
    {
        m_error = TT_ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return Parser_Run(true);
}

std::unique_ptr<DES_Data> DES_Parser::Parse(const uint8_t* data, size_t size, const Delimiters& delimiters)
{
    m_error = TT_NUMOF;
    m_line = 1;
    m_delimiters = &delimiters;
    if (!data && DES_ChecksEnabled()) DES_Terminate(u"DES_Parser::Parse()", u"Data pointer must not be NULL");
    // The null test is repeated because with checks off the line above does nothing.
    if (!data || m_buffer.Open(data, size) < 0)
    {
        m_error = TT_ERROR_MEMORY_ILLEGAL;
        return nullptr;
    }
    return Parser_Run(false);
}

const char* DES_Parser::Parser_GetTokenName(int32_t kind)
{
    // Indexed by the token value, so the entries must stay in the order of the token kinds, with
    // NUMOF last.
    static const char* const names[] = {"SECTION_NAME",
                                        "SECTION_BEGIN",
                                        "SECTION_END",
                                        "END_OF_FILE",
                                        "END_OF_LINE",
                                        "COMMENT_LINE",
                                        "COMMENT_BLOCK_BEGIN",
                                        "COMMENT_BLOCK_END",
                                        "VALUE_INTEGER",
                                        "VALUE_FLOAT",
                                        "STRING",
                                        "TEXT",
                                        "SEPARATOR_COMMA",
                                        "OPERATOR_ASSIGNMENT",
                                        "ERROR_ILLEGAL_NUMBER_FORMAT",
                                        "ERROR_ILLEGAL_STRING",
                                        "ERROR_ILLEGAL_CHARACTER",
                                        "ERROR_ILLEGAL_SECTION_NAME",
                                        "ERROR_CORRUPT_FILE",
                                        "ERROR_CORRUPT_MEMORY",
                                        "ERROR_FILE_NOT_FOUND",
                                        "ERROR_MEMORY_ILLEGAL",
                                        "NUMOF"};
    if (kind < 0 || kind > TT_NUMOF) return "ILLEGAL TOKEN TYPE";
    return names[kind];
}

// Failures without a useful position get a fixed sentence; the others name the offending token and
// the line the tokenizer has reached.
DES_String DES_Parser::Parser_GetErrorText() const
{
    if (m_error == TT_ERROR_FILE_NOT_FOUND) return DES_String(u"File not found.");
    if (m_error == TT_ERROR_CORRUPT_FILE) return DES_String(u"Corrupt file.");
    char digits[16];
    *std::to_chars(digits, digits + sizeof digits - 1, m_line).ptr = 0;
    return DES_String("Parse error: '" + MOS_ConcatPiece(Parser_GetTokenName(m_error)) +
                      "' detected in line " + MOS_ConcatPiece(digits) + ".");
}
