// The few text, byte and logging services the JSON code takes from the base library.
// Everything the JSON code needs of strings goes through the names below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using JSN_String = std::u16string; // member names, string values, whole texts
using JSN_View = std::u16string_view;
using JSN_Bytes = std::vector<uint8_t>;

inline const char16_t* JSN_Chars(const JSN_String& s)
{
    return s.data();
}
inline int32_t JSN_Length(const JSN_String& s)
{
    return static_cast<int32_t>(s.size());
}
inline JSN_View JSN_ToView(const JSN_String& s)
{
    return JSN_View(s.data(), s.size());
}
inline void JSN_Assign(JSN_String& s, const char16_t* text, int32_t count)
{
    s.assign(text, count);
}
inline void JSN_Append(JSN_String& s, const char16_t* text, int32_t count)
{
    s.append(text, count);
}
inline bool JSN_Equals(const JSN_String& a, JSN_View b)
{
    return a.size() == b.size() &&
           (b.empty() || std::char_traits<char16_t>::compare(a.data(), b.data(), b.size()) == 0);
}

// The process-wide empty string; never destroyed before the other statics.
const JSN_String& JSN_GetEmptyString();

// WARN line through the class record of JSN_Json.
void JSN_LogWarning(const char* method, const JSN_String& text);
