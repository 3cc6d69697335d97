// The user-interface language: index 0 to 5 and its two-letter code, and names made language-specific.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"

#include <cstdint>

class MOS_Locale
{
public:
    enum : int32_t
    {
        LANGUAGE_COUNT = 6,
    };

    // The index of the code (A-Z folded); an unknown code is a consistency failure (index 6 with the
    // checks off). Callers with a code from outside test it with Locale_IsLanguageCode first.
    explicit MOS_Locale(const MOS_StringT<24, 1>& code);

    static const MOS_StringT<24, 1>* Locale_GetLanguageCodes();
    static const MOS_StringT<24, 1>& GetLanguageCode(int32_t index);
    static int32_t Locale_IsLanguageCode(MOS_StringTemp text);

    const MOS_StringT<24, 1>& Locale_GetCode() const { return GetLanguageCode(m_Index); }
    int32_t Locale_GetIndex() const { return m_Index; }
    void Locale_GetLocalizedFileName(MOS_FileName& out, MOS_FileName& in, int32_t append) const;
    void Locale_LocalizeURL(MOS_StringT<24, 1>& out, const MOS_StringT<24, 1>& url) const;

    int32_t m_Index;
};

// A new locale from an 8-bit code; the caller owns it.
MOS_Locale* MOS_Locale_New(const char* code);
