#include "data/jsn_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "data/jsn_file_access.h"
#include "data/jsn_json.h"

void JSN_Writer::Writer_Grow(int32_t n)
{
    int32_t room = m_Room < 256 ? 256 : m_Room * 2;
    if (room - m_Used < n) room = m_Used + n;
    m_Buffer = m_Text.StringMemory_SetLength(room, 1, 1);
    m_Room = room;
}

void JSN_Writer::Writer_Finish()
{
    if (m_Room == m_Used) return;
    m_Buffer = m_Text.StringMemory_SetLength(m_Used, 1, 0);
    m_Room = m_Used;
}

namespace
{

// Units written for one unit of a string: the unit itself, a short escape or \u00XX.
inline int32_t EscapedLength(char16_t u)
{
    if (u >= 0x20) return (u == u'"' || u == u'\\') ? 2 : 1;
    return (u == 8 || u == 9 || u == 10 || u == 12 || u == 13) ? 2 : 6;
}

} // namespace

void JSN_Writer::Writer_AppendQuoted(JSN_View text)
{
    static const char kHex[] = "0123456789abcdef";
    const char16_t* t = text.m_Text;
    const int32_t n = text.m_Length;
    // Most strings need no escape: copy while checking, and start over when one does.
    char16_t* out = Writer_Reserve(n + 2);
    *out++ = u'"';
    int32_t plain = 0;
    for (; plain < n; ++plain)
    {
        const char16_t u = t[plain];
        if (u < 0x20 || u == u'"' || u == u'\\') break;
        out[plain] = u;
    }
    if (plain == n)
    {
        out[n] = u'"';
        return;
    }
    Writer_Unreserve(n + 2);
    int32_t total = 2;
    for (int32_t i = 0; i < n; ++i) total += EscapedLength(t[i]);
    out = Writer_Reserve(total);
    *out++ = u'"';
    {
        for (int32_t i = 0; i < n; ++i)
        {
            const char16_t u = t[i];
            if (u >= 0x20 && u != u'"' && u != u'\\')
            {
                *out++ = u;
                continue;
            }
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
        }
    }
    *out = u'"';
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
        if (const auto* next = c->m_ListNode.Node_GetNext())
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
        writer.Writer_AppendQuoted(JSN_ToView(c->m_Name));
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
        const auto r = std::to_chars(buffer, buffer + sizeof(buffer), m_Number, std::chars_format::fixed, 6);
        size_t len = r.ptr - buffer;
        // Zeros at the end of the fraction go, but never the first digit after the point.
        const char* point = static_cast<const char*>(memchr(buffer, '.', len));
        if (point)
        {
            const size_t keep = (point - buffer) + 2;
            while (len > keep && buffer[len - 1] == '0') --len;
        }
        writer.Writer_AppendAscii(buffer, len);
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
