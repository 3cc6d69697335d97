// The text, byte and logging services the JSON code takes from the base library, and small
// helpers over them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/mos_string.h"

using JSN_String = MOS_StringT<24, 1>;               // member names, string values
using JSN_Text = MOS_StringMemory<char16_t, 510, 1>; // reader texts, writer output
using JSN_View = MOS_StringTemp;
using JSN_Bytes = std::vector<uint8_t>;

template <class S> JSN_View JSN_ToView(const S& s)
{
    return JSN_View(s.StringMemory_GetText(), s.StringMemory_GetLength());
}

inline bool JSN_Equals(JSN_View a, JSN_View b)
{
    return a.m_Length == b.m_Length &&
           std::memcmp(a.m_Text, b.m_Text, size_t(a.m_Length) * sizeof(char16_t)) == 0;
}

// Room for n more units at the end of the string (doubling growth); returns where they go.
template <class S> char16_t* JSN_Grow(S& s, int32_t n)
{
    const int32_t old = s.StringMemory_GetLength();
    return s.StringMemory_SetLength(old + n, 1, 1) + old;
}
template <class S> void JSN_Append(S& s, const char16_t* text, int32_t n)
{
    if (n > 0) std::memcpy(JSN_Grow(s, n), text, size_t(n) * sizeof(char16_t));
}
template <class S> void JSN_AppendUnit(S& s, char16_t unit)
{
    *JSN_Grow(s, 1) = unit;
}
template <class S> void JSN_AppendAscii(S& s, const char* text, int32_t n)
{
    char16_t* out = JSN_Grow(s, n);
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
}
template <class S> void JSN_AppendAscii(S& s, const char* text)
{
    JSN_AppendAscii(s, text, static_cast<int32_t>(std::strlen(text)));
}

// Asks for the first lines of a node ahead of use: walking a large document from node to node is
// bound by memory latency.
inline void JSN_PrefetchNode(const void* start)
{
    const char* p = static_cast<const char*>(start);
    for (int i = 0; i < 5; ++i) __builtin_prefetch(p + 64 * i);
}

// The process-wide empty string.
inline const JSN_String& JSN_GetEmptyString()
{
    return MOS_StringT_GetEmpty();
}

// WARN line through the class record of JSN_Json.
void JSN_LogWarning(const char* method, const JSN_View& text);
