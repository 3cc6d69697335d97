// The tests' one-byte view of a text: the low byte of each UTF-16 unit (exact for ASCII).
#pragma once

#include "base/mos_string.h"

#include <string>
#include <string_view>

inline std::string Narrow(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
}
inline std::string Narrow(const char16_t* text)
{
    return Narrow(std::u16string_view(text ? text : u""));
}
inline std::string Narrow(const std::u16string& text)
{
    return Narrow(std::u16string_view(text));
}
inline std::string Narrow(const MOS_StringT<24, 1>& text)
{
    return Narrow(std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
}
// The same of a borrowed run of units (any text that converts to one).
inline std::string NarrowView(const MOS_StringTemp& text)
{
    return Narrow(std::u16string_view(text.m_Text, size_t(text.m_Length)));
}
