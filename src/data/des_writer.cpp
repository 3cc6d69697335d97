/*
 * Writes sections, items and their values as indented text lines in the form the DES parser reads.
 * A call checks the open state and any name first, then builds its line in m_line and hands it to
 * Writer_EndLine, which sends it out as bytes and empties the buffer. The calls that write do not
 * return write errors; these gather in m_failed until Writer_Close reports them. Writer_Open has
 * to come first, and m_depth follows the nesting of sections.
 */
#include "data/des_writer.h"

#include "base/mos_string_escape.h"

#include <charconv>
#include <cmath>
#include <cstdio>

DES_Writer::DES_Writer() = default;

DES_Writer::~DES_Writer()
{
    // Closes the file only: sections still open get no closing brace and a failed write is not
    // reported, so call Writer_Close to finish a document.
    if (m_open) m_file.File_Close();
}

void DES_Writer::Writer_AppendFloat(std::u16string& out, float value)
{
    // The text form has no word for these; NaN reads back as 0.0 and infinity as a number beyond
    // the float range, which reads back as infinity.
    if (std::isnan(value))
        out += u"0.0";
    else if (std::isinf(value))
    {
        if (value < 0) out += u'-';
        // One and 39 zeros make 1e39, above the largest float of about 3.4e38.
        out += u'1';
        out.append(39, u'0');
        out += u".0";
    }
    else
        out += DES_View(DES_String(value));
}

void DES_Writer::Writer_WriteText(std::u16string_view text)
{
    m_bytes.clear();
    if (m_wide)
    {
        // Low byte first: U+FEFF goes out as FF FE, the byte-order mark of UTF-16LE.
        for (char16_t c : text)
        {
            m_bytes += char(c & 0xFF);
            m_bytes += char(c >> 8);
        }
    }
    else
        for (char16_t c : text) m_bytes += char(c & 0xFF);
    // A short write counts as a failure too. The flag stays set until the next Writer_Open.
    uint32_t written = 0;
    if (!m_file.File_Write(m_bytes.data(), uint32_t(m_bytes.size()), &written) || written != m_bytes.size())
        m_failed = true;
}

void DES_Writer::Writer_WriteIndent()
{
    m_line.append(size_t(m_depth), u'\t');
}

void DES_Writer::Writer_EndLine()
{
    m_line += u"\r\n";
    Writer_WriteText(m_line);
    m_line.clear();
}

std::u16string DES_Writer::Writer_MakeIndexedName(std::u16string_view name, int32_t index) const
{
    // The digits follow without a separator: "Item" and 12 give "Item12". The longest number,
    // -2147483648, takes 11 characters of the buffer.
    std::u16string out(name);
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, index);
    for (const char* p = digits; p < r.ptr; ++p) out += char16_t(*p);
    return out;
}

// An item name the parser reads back as a name: a run of units above U+0020 without "="
// that does not begin like another token. Judged on the units as they are written.
bool DES_Writer::Writer_IsPlainName(std::u16string_view name, char16_t stop) const
{
    if (name.empty()) return false;
    for (char16_t c : name)
    {
        // In 8-bit output U+0120 is written as 0x20, a space, and is refused although the unit
        // itself lies above U+0020.
        char16_t u = Writer_Unit(c);
        if (u <= 0x20 || u == stop) return false;
    }
    return true;
}

bool DES_Writer::Writer_IsItemName(std::u16string_view name) const
{
    if (!Writer_IsPlainName(name, u'=')) return false;
    char16_t first = Writer_Unit(name[0]);
    char16_t second = name.size() > 1 ? Writer_Unit(name[1]) : 0;
    if ((first >= '0' && first <= '9') || first == '.' || first == '+' || first == '-' || first == '[' ||
        first == '{' || first == '}' || first == '"' || first == ',')
        return false;
    if (first == '/' && (second == '/' || second == '*')) return false;
    if (first == '*' && second == '/') return false;
    return true;
}

bool DES_Writer::Writer_IsSectionName(std::u16string_view name) const
{
    return Writer_IsPlainName(name, u']');
}

int32_t DES_Writer::Writer_Open(const MOS_StringTemp& fileName, int32_t wide, int32_t header,
                                const MOS_StringTemp* headerName)
{
    if (m_open) m_file.File_Close();
    m_open = false;
    m_failed = false;
    m_depth = 0;
    // Set before the first text, because Writer_WriteText and the name checks depend on it.
    m_wide = wide != 0;
    if (!m_file.File_OpenForWrite(MOS_MakeFileName(fileName), MOS_FileBase::FLAG_BINARY | MOS_FileBase::FLAG_COMMIT))
        return 0;
    m_open = true;
    m_line.clear();
    if (m_wide) m_line += char16_t(0xFEFF);
    if (header)
    {
        m_line += u"// TARVO CONFIGURATION FILE '";
        m_line += DES_View(headerName ? *headerName : fileName);
        m_line += u"'.\r\n// This is a generated file. Don't edit!\r\n\r\n";
    }
    // When this write fails the call still returns 1; the failure shows in the result of
    // Writer_Close.
    if (!m_line.empty()) Writer_WriteText(m_line);
    m_line.clear();
    return 1;
}

int32_t DES_Writer::Writer_Close(int32_t commit)
{
    // Past this check, sections still open are ended so that the braces balance, and the file is
    // closed even after a failed write. A second call returns 0.
    if (!m_open) return 0;
    while (m_depth > 0) Writer_EndSection();
    if (commit && !m_failed && !m_file.File_Flush()) m_failed = true;
    if (!m_file.File_Close()) m_failed = true;
    m_open = false;
    return m_failed ? 0 : 1;
}

int32_t DES_Writer::Writer_BeginSection(const MOS_StringTemp& name, int32_t index)
{
    if (!m_open || name.m_Length == 0) return 0;
    // Index 0 is a number like others; only a negative index leaves the name bare. The check below
    // judges the name with its digits.
    std::u16string full =
        index >= 0 ? Writer_MakeIndexedName(DES_View(name), index) : std::u16string(DES_View(name));
    if (!Writer_IsSectionName(full)) return 0;
    Writer_WriteIndent();
    m_line += u'[';
    m_line += full;
    m_line += u']';
    Writer_EndLine();
    Writer_WriteIndent();
    m_line += u'{';
    Writer_EndLine();
    // Raised after the brace, so that heading and brace stand at the outer depth and the contents
    // one tab deeper. Writer_EndSection lowers it before its own brace, which lines the two up.
    ++m_depth;
    return 1;
}

int32_t DES_Writer::Writer_EndSection()
{
    if (!m_open || m_depth <= 0) return 0;
    --m_depth;
    Writer_WriteIndent();
    m_line += u'}';
    Writer_EndLine();
    return 1;
}

void DES_Writer::Writer_BeginItem(std::u16string_view name)
{
    Writer_WriteIndent();
    m_line += name;
    m_line += u" = ";
}

int32_t DES_Writer::Writer_WriteS32(const MOS_StringTemp& name, int32_t value)
{
    if (!m_open || !Writer_IsItemName(DES_View(name))) return 0;
    Writer_BeginItem(DES_View(name));
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, value);
    for (const char* p = digits; p < r.ptr; ++p) m_line += char16_t(*p);
    Writer_EndLine();
    return 1;
}

int32_t DES_Writer::Writer_WriteItem(std::u16string_view name, const float* v, int32_t count)
{
    // Checked before m_line is touched, so a refused item leaves no half line for the next call to
    // continue.
    if (!m_open || !Writer_IsItemName(DES_View(name))) return 0;
    Writer_BeginItem(DES_View(name));
    // The values 1, 2.5 and 3 come out as "1.0,2.5,3.0".
    for (int32_t i = 0; i < count; ++i)
    {
        if (i) m_line += u',';
        Writer_AppendFloat(m_line, v[i]);
    }
    Writer_EndLine();
    return 1;
}

int32_t DES_Writer::Writer_WriteF32(const MOS_StringTemp& name, float value)
{
    return Writer_WriteItem(DES_View(name), &value, 1);
}

int32_t DES_Writer::Writer_WriteVector2(const MOS_StringTemp& name, const float* v)
{
    return Writer_WriteItem(DES_View(name), v, 2);
}

int32_t DES_Writer::Writer_WriteVector3(const MOS_StringTemp& name, const float* v)
{
    return Writer_WriteItem(DES_View(name), v, 3);
}

int32_t DES_Writer::Writer_WriteVector4(const MOS_StringTemp& name, const float* v)
{
    return Writer_WriteItem(DES_View(name), v, 4);
}

int32_t DES_Writer::Writer_WriteString(const MOS_StringTemp& name, const MOS_StringTemp& text)
{
    if (!m_open || !Writer_IsItemName(DES_View(name))) return 0;
    Writer_BeginItem(DES_View(name));
    m_line += u'"';
    // Escapes are judged on the units as written (8-bit output keeps the low byte). Control
    // units become "\u" and four hex digits ("\n", "\r" and "\t" mean the backslash and the
    // letter); a zero unit cannot be held by the texts and is left out.
    for (char16_t c : DES_View(text))
    {
        // In 8-bit output U+0122 is written as 0x22, a quote, and is therefore escaped, while
        // U+0100 has a low byte of zero and is dropped.
        const char16_t u = Writer_Unit(c);
        if (u == u'\\' || u == u'"')
            m_line += MOS_StringEscapeOf(u, true);
        else if (u >= 0x20)
            m_line += c;
        else if (u != 0)
        {
            static const char16_t kHex[] = u"0123456789ABCDEF";
            m_line += u"\\u00";
            m_line += kHex[u >> 4];
            m_line += kHex[u & 15];
        }
    }
    m_line += u'"';
    Writer_EndLine();
    return 1;
}

int32_t DES_Writer::Writer_WriteIndexedString(const MOS_StringTemp& name, int32_t index,
                                              const MOS_StringTemp& text)
{
    return Writer_WriteString(DES_Temp(Writer_MakeIndexedName(DES_View(name), index)), text);
}
