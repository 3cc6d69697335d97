#include "data/jsn_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "data/jsn_file_access.h"
#include "data/jsn_json.h"

void JSN_Writer::Writer_Grow(int32_t n)
{
    if (m_Blocks.empty() && m_Room < BLOCK_UNITS)
    {
        int32_t room = m_Room < 256 ? 256 : m_Room * 2;
        if (room - m_Used < n) room = m_Used + n;
        m_Buffer = m_Text.StringMemory_SetLength(room, 1, 1);
        m_Room = room;
        return;
    }
    if (m_Blocks.empty())
        m_TextUsed = m_Used;
    else
        m_Blocks.back().used = m_Used;
    const int32_t room = n > BLOCK_UNITS ? n : BLOCK_UNITS;
    m_Blocks.push_back({std::unique_ptr<char16_t[]>(new char16_t[static_cast<size_t>(room)]), 0});
    m_Buffer = m_Blocks.back().units.get();
    m_Room = room;
    m_Used = 0;
}

void JSN_Writer::Writer_Finish()
{
    if (!m_Blocks.empty())
    {
        m_Blocks.back().used = m_Used;
        int64_t total = m_TextUsed;
        for (const Block& b : m_Blocks) total += b.used;
        // What was written of the text is kept (with the rest of its room), the blocks follow.
        char16_t* out = m_Text.StringMemory_SetLength(static_cast<int32_t>(total), 1, 0);
        char16_t* at = out + m_TextUsed;
        for (const Block& b : m_Blocks)
        {
            std::memcpy(at, b.units.get(), static_cast<size_t>(b.used) * sizeof(char16_t));
            at += b.used;
        }
        m_Blocks.clear();
        m_Buffer = out;
        m_Room = m_Used = static_cast<int32_t>(total);
        return;
    }
    if (m_Room == m_Used) return;
    m_Buffer = m_Text.StringMemory_SetLength(m_Used, 1, 0);
    m_Room = m_Used;
}

namespace
{

typedef uint16_t JsnUnits8 __attribute__((vector_size(16)));

inline bool NeedsEscape(char16_t u)
{
    return u < 0x20 || u == u'"' || u == u'\\';
}

// Copies the units of the text up to the first that needs an escape and returns their count.
// Eight units are compared at once (the compiler's vector extension), the rest one by one; a
// block is stored whole, so room for n units must be there.
int32_t CopyPlain(const char16_t* from, int32_t n, char16_t* to)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        JsnUnits8 v;
        std::memcpy(&v, from + i, sizeof v);
        std::memcpy(to + i, &v, sizeof v);
        // Scalars of the lanes' own type: clang 14 crashes on a char16_t scalar against the vector.
        const auto escape = (v < uint16_t(0x20)) | (v == uint16_t(u'"')) | (v == uint16_t(u'\\'));
        uint64_t lanes[2];
        std::memcpy(lanes, &escape, sizeof lanes);
        if (lanes[0] | lanes[1])
            return i + (lanes[0] ? __builtin_ctzll(lanes[0]) : 64 + __builtin_ctzll(lanes[1])) / 16;
    }
    for (; i < n && !NeedsEscape(from[i]); ++i) to[i] = from[i];
    return i;
}

// The escape of one unit: a short escape or \u00XX.
char16_t* WriteEscape(char16_t u, char16_t* out)
{
    static const char kHex[] = "0123456789abcdef";
    *out++ = u'\\';
    switch (u)
    {
    case u'"':
        *out++ = u'"';
        break;
    case u'\\':
        *out++ = u'\\';
        break;
    case 8:
        *out++ = u'b';
        break;
    case 12:
        *out++ = u'f';
        break;
    case 10:
        *out++ = u'n';
        break;
    case 13:
        *out++ = u'r';
        break;
    case 9:
        *out++ = u't';
        break;
    default:
        *out++ = u'u';
        *out++ = u'0';
        *out++ = u'0';
        *out++ = static_cast<char16_t>(kHex[u >> 4]);
        *out++ = static_cast<char16_t>(kHex[u & 15]);
        break;
    }
    return out;
}

// The number rounded to six decimals ("%f" of a finite number), the zeros at the end of the fraction
// cut but for the first digit after the point. Where the number times a million stays below 2^63
// the rounding is done in exact integer arithmetic, to the nearest and to even on a tie as the
// library does; otherwise the library formats it.
size_t FormatNumber(double value, char* buffer, size_t size)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int field = static_cast<int>(bits >> 52) & 0x7FF;
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (field ? uint64_t(1) << 52 : 0);
    const int exponent = (field ? field : 1) - 1075; // |value| = mantissa * 2^exponent
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
    uint64_t millionths = 0;
    bool exact = exponent <= -75; // below 2^-22 a millionth: rounds to zero
    if (!exact && exponent < 0)
    {
        const int shift = -exponent;
        const unsigned __int128 whole = scaled >> shift;
        if ((whole >> 63) == 0)
        {
            const unsigned __int128 rest = scaled - (whole << shift);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            millionths = static_cast<uint64_t>(whole) + ((rest > half || (rest == half && (whole & 1))) ? 1 : 0);
            exact = true;
        }
    }
    size_t len;
    if (exact)
    {
        char* p = buffer;
        if (bits >> 63) *p++ = '-';
        p = std::to_chars(p, buffer + size, millionths / 1000000).ptr;
        *p++ = '.';
        uint32_t fraction = static_cast<uint32_t>(millionths % 1000000);
        for (int i = 5; i >= 0; --i, fraction /= 10) p[i] = static_cast<char>('0' + fraction % 10);
        len = static_cast<size_t>(p - buffer) + 6;
    }
    else
        len = static_cast<size_t>(
            std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, 6).ptr - buffer);
    // Zeros at the end of the fraction go, but never the first digit after the point.
    const char* point = static_cast<const char*>(std::memchr(buffer, '.', len));
    if (point)
    {
        const size_t keep = static_cast<size_t>(point - buffer) + 2;
        while (len > keep && buffer[len - 1] == '0') --len;
    }
    return len;
}

} // namespace

void JSN_Writer::Writer_AppendQuoted(JSN_View text)
{
    const char16_t* t = text.m_Text;
    const int32_t n = text.m_Length > 0 ? text.m_Length : 0;
    // Room for the text as it stands and its quotation marks; each escape makes more as it comes.
    char16_t* out = Writer_Reserve(n + 2);
    *out++ = u'"';
    int32_t i = CopyPlain(t, n, out);
    out += i;
    while (i < n)
    {
        // An escape is at most six units: room for it and for the rest of the text.
        m_Used = static_cast<int32_t>(out - m_Buffer);
        out = Writer_Reserve(6 + (n - i) + 1);
        out = WriteEscape(t[i++], out);
        const int32_t plain = CopyPlain(t + i, n - i, out);
        out += plain;
        i += plain;
    }
    *out++ = u'"';
    m_Used = static_cast<int32_t>(out - m_Buffer);
}

void JSN_Writer::Writer_Open(char16_t bracket, int inlined)
{
    Writer_Append(bracket);
    ++m_Depth;
    if (!inlined && !m_Compact)
    {
        Writer_NewLine();
        Writer_Indent();
    }
}

void JSN_Writer::Writer_Close(char16_t bracket, int inlined)
{
    --m_Depth;
    if (!inlined && !m_Compact)
    {
        Writer_NewLine();
        Writer_Indent();
    }
    Writer_Append(bracket);
}

int JSN_Writer::Writer_WriteToFile(const MOS_FileName& fileName, int wide, JSN_FileAccess& files)
{
    Writer_Finish();
    if (fileName.FileName_GetDirectory().StringMemory_IsEmpty() &&
        fileName.FileName_GetName().StringMemory_IsEmpty() && fileName.FileName_HasNoExtension())
        return 0;
    MOS_FileName name(fileName);
    if (name.FileName_HasNoExtension())
    {
        JSN_String full = name.FileName_GetFullName();
        full += u".json";
        name.FileName_Set(full);
    }

    const char16_t* t = m_Text.StringMemory_GetText();
    const size_t n = static_cast<size_t>(m_Text.StringMemory_GetLength());
    JSN_Bytes bytes;
    if (wide)
    {
        bytes.resize(2 + 2 * n);
        bytes[0] = 0xFF;
        bytes[1] = 0xFE;
        for (size_t i = 0; i < n; ++i)
        {
            bytes[2 + 2 * i] = static_cast<uint8_t>(t[i] & 0xFF);
            bytes[3 + 2 * i] = static_cast<uint8_t>(t[i] >> 8);
        }
    }
    else
    {
        bytes.resize(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(t[i] & 0xFF);
    }
    return files.FileAccess_WriteContent(name, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// ---- Node_Write ----

int JSN_Section::Node_Write(JSN_Writer& writer) const
{
    writer.Writer_Open(u'{', 0);
    const bool pretty = !writer.Writer_IsCompact();
    const Connector* first = Section_GetFirst();
    for (const Connector* c = first; c; c = c->Connector_GetNext())
    {
        if (const Connector* next = c->Connector_GetNext())
            JSN_PrefetchNode(reinterpret_cast<const char*>(next) - 128);
        if (c != first)
        {
            writer.Writer_Append(u',');
            if (pretty)
            {
                writer.Writer_NewLine();
                writer.Writer_Indent();
            }
        }
        writer.Writer_AppendQuoted(JSN_ToView(*c->Connector_GetNameString()));
        writer.Writer_Append(u':');
        if (pretty) writer.Writer_Append(u' ');
        c->m_Child->Node_Write(writer);
    }
    writer.Writer_Close(u'}', 0);
    return 1;
}

int JSN_Array::Node_Write(JSN_Writer& writer) const
{
    const int32_t count = static_cast<int32_t>(m_Slots.size());
    int inlined = count <= JSN_Writer::INLINE_ARRAY_LIMIT;
    for (int32_t i = 0; i < count && inlined; ++i)
        inlined = m_Slots[i] && m_Slots[i]->m_Child->Node_GetType() == TYPE_VALUE;
    writer.Writer_Open(u'[', inlined);
    const bool breaks = !inlined && !writer.Writer_IsCompact();
    for (int32_t i = 0; i < count; ++i)
    {
        if (i + 2 < count && m_Slots[i + 2]) JSN_PrefetchNode(reinterpret_cast<const char*>(m_Slots[i + 2]) - 16);
        if (i > 0)
        {
            writer.Writer_Append(u',');
            if (breaks)
            {
                writer.Writer_NewLine();
                writer.Writer_Indent();
            }
        }
        if (m_Slots[i]) m_Slots[i]->m_Child->Node_Write(writer);
    }
    writer.Writer_Close(u']', inlined);
    return 1;
}

int JSN_Value::Node_Write(JSN_Writer& writer) const
{
    switch (m_Kind)
    {
    case KIND_STRING:
        writer.Writer_AppendQuoted(m_String ? JSN_ToView(*m_String) : JSN_View());
        break;
    case KIND_INTEGER:
    {
        char buffer[24];
        const auto r = std::to_chars(buffer, buffer + sizeof(buffer), m_Integer);
        writer.Writer_AppendAscii(buffer, r.ptr - buffer);
        break;
    }
    case KIND_BOOLEAN:
        if (m_Flag)
            writer.Writer_AppendAscii("true", 4);
        else
            writer.Writer_AppendAscii("false", 5);
        break;
    case KIND_NUMBER:
    {
        if (!std::isfinite(m_Number))
        { // no JSON form; "inf" would make the text unreadable
            writer.Writer_AppendAscii("null", 4);
            break;
        }
        char buffer[400]; // "%f" of the largest double has 309 integer digits
        writer.Writer_AppendAscii(buffer, FormatNumber(m_Number, buffer, sizeof buffer));
        break;
    }
    default:
        writer.Writer_AppendAscii("null", 4);
        break;
    }
    return 1;
}

// ---- JSN_Json writing ----

int JSN_Section::Section_WriteText(JSN_Writer& writer) const
{
    Node_Write(writer);
    return 1;
}

int JSN_Json::Json_WriteText(JSN_String& output, int compact) const
{
    JSN_Writer writer(compact, output);
    Node_Write(writer);
    return writer.Writer_GetText().StringMemory_GetLength() != 0 ? 1 : 0;
}

JSN_String JSN_Json::Json_WriteToString(int compact) const
{
    JSN_String text;
    Json_WriteText(text, compact);
    return text;
}

int JSN_Json::Json_WriteToFile(const MOS_FileName& fileName, int compact, int wide,
                               JSN_FileAccess& files) const
{
    JSN_Writer writer(compact);
    Node_Write(writer);
    return writer.Writer_WriteToFile(fileName, wide, files);
}
