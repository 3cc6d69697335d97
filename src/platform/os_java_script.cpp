/*
 * Encodes one UTF-16 unit at a time into a temporary string and then assigns it to out; a
 * surrogate pair becomes two escapes.
 */
#include "platform/os_java_script.h"

#include <string>

int32_t OS_QuoteJavaScriptString(MOS_StringT<24, 1>& out, MOS_StringTemp text)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string quoted;
    const int32_t length = text.m_Length > 0 ? text.m_Length : 0;
    // Six units per input unit plus two quotes is the longest result: 3 units reserve 20.
    quoted.reserve(size_t(length) * 6 + 2);
    quoted += u'\'';
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = text.m_Text[i];
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        {
            quoted += c;
            continue;
        }
        // An apostrophe, 0x0027, gives the digits 0, 0, 2, 7.
        const char16_t escape[6] = {
            u'\\', u'u', kHex[(c >> 12) & 15], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15], kHex[c & 15]};
        quoted.append(escape, 6);
    }
    quoted += u'\'';
    out = MOS_StringT<24, 1>(MOS_StringTemp(quoted.data(), int32_t(quoted.size())));
    return 1;
}
