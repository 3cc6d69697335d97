/*
 * Turns the DES texts into views that own nothing, so a view is good only while its text lives
 * unchanged, and turns views back into temporary strings.
 */
#pragma once
// Text types of the DES code: the everyday string and conversions between views.

#include "base/mos_string.h"
#include "base/mos_string_temp.h"

#include <cstddef>
#include <string>
#include <string_view>

using DES_String = MOS_StringT<24, 1>;

inline std::u16string_view DES_View(const MOS_StringTemp& text)
{
    return std::u16string_view(text.m_Text, size_t(text.m_Length));
}
inline std::u16string_view DES_View(const DES_String& text)
{
    return std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}
// Passes a view through, so that DES_View takes each text form alike.
inline std::u16string_view DES_View(std::u16string_view text)
{
    return text;
}
inline MOS_StringTemp DES_Temp(std::u16string_view text)
{
    return MOS_StringTemp(text.data(), int32_t(text.size()));
}
