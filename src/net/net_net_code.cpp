/*
 * Converts texts to URL-encoded form by way of UTF-8 and back to raw bytes, one unit each.
 */
#include "net/net_net_code.h"

#include "base/mos_unicode.h"
#include "port/net/net_url_code.h"

#include <string>

MOS_StringT<24, 1> NET_NetCode_Encode(const MOS_StringT<24, 1>& text)
{
    MOS_StringT<24, 1> out;
    MOS_StringMemory<char, 1024, 1> utf8;
    if (!text.StringT_ToUTF8(utf8)) return out;
    std::string coded = port::net::UrlEncode(
        std::string_view(utf8.StringMemory_GetText(), static_cast<size_t>(utf8.StringMemory_GetLength())));
    out.StringMemory_SetChars(coded.data(), static_cast<int32_t>(coded.size()), 0);
    return out;
}

MOS_StringT<24, 1> NET_NetCode_EncodePathSegment(const MOS_StringT<24, 1>& name)
{
    const MOS_StringTemp view(name.StringMemory_GetText(), name.StringMemory_GetLength());
    // These names are refused before encoding, because dots are legal in URLs and an encoder may
    // leave them as they are, so ".." could step up a directory.
    if (view.m_Length == 0 || view.StringTemp_EqualsChars(".") || view.StringTemp_EqualsChars(".."))
        return MOS_StringT<24, 1>();
    return NET_NetCode_Encode(name);
}

MOS_StringT<24, 1> NET_NetCode_Decode(MOS_StringTemp text)
{
    std::string bytes(static_cast<size_t>(text.m_Length), '\0');
    // Units above 0xFF lose their high byte here: 0x0141 is decoded as 0x41.
    for (int32_t i = 0; i < text.m_Length; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(text.m_Text[i] & 0xFF);
    std::string plain = port::net::UrlDecode(bytes);
    MOS_StringT<24, 1> out;
    out.StringMemory_SetChars(plain.data(), static_cast<int32_t>(plain.size()), 0);
    return out;
}
