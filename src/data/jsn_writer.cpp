#include "data/jsn_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "data/jsn_file_access.h"
#include "data/jsn_json.h"

void JSN_Writer::Writer_AppendAscii(const char* text, size_t length)
{
    const size_t old = m_Text.size();
    m_Text.resize(old + length);
    char16_t* out = m_Text.data() + old;
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
}

void JSN_Writer::Writer_AppendQuoted(JSN_View text)
{
    static const char kHex[] = "0123456789abcdef";
    m_Text.push_back(u'"');
    const char16_t* t = text.data();
    const size_t n = text.size();
    size_t run = 0; // start of the units not yet copied
    for (size_t i = 0; i < n; ++i)
    {
        const char16_t u = t[i];
        if (u >= 0x20 && u != u'"' && u != u'\\') continue;
        m_Text.append(t + run, i - run);
        run = i + 1;
        char16_t e[6] = {u'\\', 0, 0, 0, 0, 0};
        size_t len = 2;
        switch (u)
        {
        case u'"':
            e[1] = u'"';
            break;
        case u'\\':
            e[1] = u'\\';
            break;
        case 8:
            e[1] = u'b';
            break;
        case 12:
            e[1] = u'f';
            break;
        case 10:
            e[1] = u'n';
            break;
        case 13:
            e[1] = u'r';
            break;
        case 9:
            e[1] = u't';
            break;
        default:
            e[1] = u'u';
            e[2] = u'0';
            e[3] = u'0';
            e[4] = static_cast<char16_t>(kHex[u >> 4]);
            e[5] = static_cast<char16_t>(kHex[u & 15]);
            len = 6;
            break;
        }
        m_Text.append(e, len);
    }
    m_Text.append(t + run, n - run);
    m_Text.push_back(u'"');
}

void JSN_Writer::Writer_Open(char16_t bracket, int inlined)
{
    m_Text.push_back(bracket);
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
    m_Text.push_back(bracket);
}

int JSN_Writer::Writer_WriteToFile(const JSN_String& fileName, int wide, JSN_FileAccess& files) const
{
    // Directory, name and extension split at the last separator and the last dot after it.
    size_t first = 0, last = fileName.size();
    while (first < last && (fileName[first] == u' ' || fileName[first] == u'\t')) ++first;
    while (last > first && (fileName[last - 1] == u' ' || fileName[last - 1] == u'\t')) --last;
    if (first == last) return 0;
    JSN_String name = fileName.substr(first, last - first);
    const size_t separator = name.find_last_of(u"\\/:");
    const size_t dot = name.find_last_of(u'.');
    if (dot == JSN_String::npos || (separator != JSN_String::npos && dot < separator)) name += u".json";

    JSN_Bytes bytes;
    if (wide)
    {
        bytes.resize(2 + 2 * m_Text.size());
        bytes[0] = 0xFF;
        bytes[1] = 0xFE;
        for (size_t i = 0; i < m_Text.size(); ++i)
        {
            bytes[2 + 2 * i] = static_cast<uint8_t>(m_Text[i] & 0xFF);
            bytes[3 + 2 * i] = static_cast<uint8_t>(m_Text[i] >> 8);
        }
    }
    else
    {
        bytes.resize(m_Text.size());
        for (size_t i = 0; i < m_Text.size(); ++i) bytes[i] = static_cast<uint8_t>(m_Text[i] & 0xFF);
    }
    return files.FileAccess_WriteContent(name, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// ---- Node_Write ----

int JSN_Section::Node_Write(JSN_Writer& writer) const
{
    writer.Writer_Open(u'{', 0);
    const bool pretty = !writer.Writer_IsCompact();
    for (const Connector* c = m_First; c; c = c->m_Next)
    {
        if (c != m_First)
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

int JSN_Json::Json_WriteText(JSN_String& output, int compact) const
{
    JSN_Writer writer(compact);
    Node_Write(writer);
    output.swap(writer.Writer_TakeText());
    if (output.empty()) return 0;
    return 1;
}

JSN_String JSN_Json::Json_WriteToString(int compact) const
{
    JSN_String text;
    Json_WriteText(text, compact);
    return text;
}

int JSN_Json::Json_WriteToFile(const JSN_String& fileName, int compact, int wide, JSN_FileAccess& files) const
{
    JSN_Writer writer(compact);
    Node_Write(writer);
    return writer.Writer_WriteToFile(fileName, wide, files);
}
