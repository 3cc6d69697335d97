#include "net/net_net_code.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string units(const MOS_StringT<24, 1>& s)
{
    return std::u16string(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}
} // namespace

TEST(NetCode, EncodeGoesThroughUtf8)
{
    struct Case
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"", u""},
        {u"a b&c=d", u"a%20b%26c%3Dd"},
        {u"\u00e9", u"%C3%A9"},
        {u"\u20ac/", u"%E2%82%AC%2F"},
        {u"\U0001F600", u"%F0%9F%98%80"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.out, c.out + std::char_traits<char16_t>::length(c.out)));
        EXPECT_EQ(units(NET_NetCode_Encode(MOS_StringT<24, 1>(c.in))), c.out);
    }
}

TEST(NetCode, DecodeGivesOneUnitPerByte)
{
    EXPECT_EQ(units(NET_NetCode_Decode(u"%C3%A9")), std::u16string(u"\u00c3\u00a9"));
    EXPECT_EQ(units(NET_NetCode_Decode(u"a+b%20c%")), std::u16string(u"a b c%"));
    // Only the low byte of each unit is read: U+0125 is taken as "%".
    EXPECT_EQ(units(NET_NetCode_Decode(u"\u012541")), std::u16string(u"A"));
    EXPECT_EQ(units(NET_NetCode_Decode(u"")), std::u16string());
}
