/*
 * Maps a two-letter language code to its index in a fixed table and uses the code to adapt file
 * names and URLs. The table is built once, on first use, and its order defines the indexes. An
 * unknown code is stored as index LANGUAGE_COUNT, for which GetLanguageCode returns the empty
 * string once MOS_CheckFlag is off, so code using the result must cope with an empty one.
 */
#include "base/mos_locale.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"

#include <string>

namespace
{
int32_t FindLanguageCode(MOS_StringTemp code)
{
    const MOS_StringT<24, 1>* codes = MOS_Locale::Locale_GetLanguageCodes();
    for (int32_t i = 0; i < MOS_Locale::LANGUAGE_COUNT; ++i)
        if (code.StringTemp_CompareNoCase(MOS_StringTemp(codes[i])) == 0) return i;
    return -1;
}
} // namespace

const MOS_StringT<24, 1>* MOS_Locale::Locale_GetLanguageCodes()
{
    static MOS_Static::Node<MOS_StringT<24, 1>, LANGUAGE_COUNT> node;
    return node.Node_GetInstance(
        [](MOS_StringT<24, 1>* codes)
        {
            static const char* const texts[LANGUAGE_COUNT] = {"en", "de", "fr", "es", "pt", "tr"};
            for (int i = 0; i < LANGUAGE_COUNT; ++i) new (codes + i) MOS_StringT<24, 1>(texts[i]);
        });
}

MOS_Locale::MOS_Locale(const MOS_StringT<24, 1>& code) : m_Index(FindLanguageCode(code))
{
    if (m_Index >= 0) return;
    m_Index = LANGUAGE_COUNT;
    if (MOS_CheckFlag)
    {
        // Cleared before the report, so that a further check reached while terminating doesn't
        // report again.
        MOS_CheckFlag = 0;
        MOS_StringMemory<char, 1024, 1> message("Unknown language code: ");
        message.StringMemory_SetWide(code.StringMemory_GetText(), code.StringMemory_GetLength(), 1);
        MOS_Terminate("MOS_Locale::MOS_Locale", message.StringMemory_GetText());
    }
}

// A null code is treated as empty, which matches no table entry and takes the constructor's
// unknown-code path.
MOS_Locale* MOS_Locale_New(const char* code)
{
    MOS_StringT<24, 1> wide;
    wide.StringMemory_SetChars(code ? code : "", -1, 0);
    return new MOS_Locale(wide);
}

const MOS_StringT<24, 1>& MOS_Locale::GetLanguageCode(int32_t index)
{
    // The unsigned cast lets one comparison reject negative indexes too: -1 becomes 4294967295.
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(LANGUAGE_COUNT))
        return Locale_GetLanguageCodes()[index];
    if (MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("MOS_Locale::GetLanguageCode()", "Illegal language type.");
    }
    return MOS_StringT_GetEmpty();
}

int32_t MOS_Locale::Locale_IsLanguageCode(MOS_StringTemp text)
{
    return FindLanguageCode(text) >= 0 ? 1 : 0;
}

// Looks for a language already in the name, as a folder or as "_xx." before a dot, and swaps in
// this one's code. The search is case-sensitive and the first table language found wins. With none
// found, append decides between adding "_xx" and copying the name unchanged. The result is built
// separately, so out and in may be the same object.
void MOS_Locale::Locale_GetLocalizedFileName(MOS_FileName& out, MOS_FileName& in, int32_t append) const
{
    const MOS_StringT<24, 1>& code = GetLanguageCode(m_Index);
    std::u16string c(code.StringMemory_GetText(), static_cast<size_t>(code.StringMemory_GetLength()));
    const MOS_StringT<24, 1>& full = in.FileName_GetFullName();
    std::u16string f(full.StringMemory_GetText(), static_cast<size_t>(full.StringMemory_GetLength()));
    const MOS_StringT<24, 1>* codes = Locale_GetLanguageCodes();
    size_t found = std::u16string::npos;
    for (int32_t i = 0; i < LANGUAGE_COUNT && found == std::u16string::npos; ++i)
    {
        std::u16string k(codes[i].StringMemory_GetText(),
                         static_cast<size_t>(codes[i].StringMemory_GetLength()));
        for (const std::u16string& probe : {u"\\" + k + u"\\", u"/" + k + u"/", u"_" + k + u"."})
        {
            found = f.find(probe);
            if (found != std::u16string::npos) break;
        }
    }
    std::u16string result;
    if (found != std::u16string::npos)
    {
        // Keeps the leading separator and skips it plus two code letters: "help_en.txt" has found
        // at 4, so "help_" + "de" + ".txt" results. Longer table codes would break the 3.
        result = f.substr(0, found + 1) + c + f.substr(found + 3);
    }
    else if (append)
    {
        size_t dot = f.rfind(u'.');
        if (dot == std::u16string::npos) dot = f.size();
        result = f.substr(0, dot) + u"_" + c + f.substr(dot);
    }
    else
    {
        out = in;
        return;
    }
    out.FileName_Set(MOS_StringTemp(result.data(), static_cast<int32_t>(result.size())));
}

void MOS_Locale::Locale_LocalizeURL(MOS_StringT<24, 1>& out, const MOS_StringT<24, 1>& url) const
{
    out = url;
    // A copy, so the "en" fallback for an unknown language doesn't touch the shared string.
    MOS_StringT<24, 1> code(GetLanguageCode(m_Index));
    if (code.StringMemory_IsEmpty()) code = "en";
    if (out.Replace(MOS_StringTemp(u"www"), MOS_StringTemp(code), 1) == 0)
        out.Replace(MOS_StringTemp(u"WWW"), MOS_StringTemp(code), 1);
}
