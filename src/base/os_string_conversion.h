// Between the program's strings and file names and the standard strings and byte strings.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Between the program's strings and standard strings.
inline std::u16string OS_ToStd(MOS_StringTemp text)
{
    return std::u16string(text.m_Text, std::size_t(text.m_Length));
}
inline MOS_StringT<24, 1> OS_ToString(std::u16string_view text)
{
    return MOS_StringT<24, 1>(MOS_StringTemp(text.data(), int32_t(text.size())));
}
// The full name of a file name, as a standard string.
inline std::u16string OS_FullName(const MOS_FileName& name)
{
    return OS_ToStd(name.FileName_GetFullName());
}
inline MOS_StringTemp OS_ToTemp(std::u16string_view text)
{
    return MOS_StringTemp(text.data(), int32_t(text.size()));
}
inline std::u16string_view OS_ToView(MOS_StringTemp text)
{
    return std::u16string_view(text.m_Text, std::size_t(text.m_Length > 0 ? text.m_Length : 0));
}
// A file name set from a standard string.
inline MOS_FileName OS_ToFileName(std::u16string_view text)
{
    MOS_FileName name;
    name.FileName_Set(OS_ToTemp(text));
    return name;
}
// The low byte of each unit, and back: one unit per byte.
inline std::string OS_NarrowBytes(const MOS_StringT<24, 1>& text)
{
    std::string out(static_cast<size_t>(text.StringMemory_GetLength()), '\0');
    const char16_t* p = text.StringMemory_GetText();
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(p[i] & 0xFF);
    return out;
}
inline MOS_StringT<24, 1> OS_WidenBytes(std::string_view bytes)
{
    MOS_StringT<24, 1> out;
    out.StringMemory_SetChars(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    return out;
}
// One unit per byte of a C string; none gives an empty text.
inline std::u16string OS_Widen(const char* text)
{
    std::u16string out;
    for (; text && *text; ++text) out += char16_t(static_cast<unsigned char>(*text));
    return out;
}
