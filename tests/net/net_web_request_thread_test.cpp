#include "net/net_web_request_thread.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string unescape(const std::u16string& in)
{
    MOS_StringT<24, 1> s = NET_WebRequestThread::WebRequestThread_UnescapeText(
        MOS_StringTemp(in.data(), static_cast<int32_t>(in.size())));
    return std::u16string(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}
} // namespace

TEST(UnescapeText, Table)
{
    struct Case
    {
        std::u16string in, out;
    } cases[] = {
        {u"", u""},
        {u"plain text", u"plain text"},
        {u"&lt;b&gt; &quot;x&quot; &apos;y&apos; a&amp;b", u"<b> \"x\" 'y' a&b"},
        {u"&LT;", u""}, // names are case-sensitive; unknown ones vanish
        {u"a&nbsp;b", u"ab"},
        {u"&#x41;&#65;", u"AA"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&# 65;&#--65;", u"AA"}, // a space is skipped; two minus signs cancel
        {u"&#a-65;", u"\uFFFD"},   // "-" switches the sign: negative becomes U+FFFD
        {u"\\u00e9t\\u00E9", u"\u00e9t\u00e9"},
        {u"\\U0041", u"A"},
        {u"\\ud83d\\ude00", u"\U0001F600"}, // an escaped surrogate pair
        {u"x&", u"x"},                      // trailing ampersand
        {u"a&b c", u"a"},                   // no semicolon: the rest is the name
        {u"&#66", u"B"},
        {u"back\\slash", u"back\\slash"},
        {u"\\u", u"\\u"}, // too short: copied
        {u"\\u41", u"\\u41"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(unescape(c.in), c.out);
    }
}

TEST(UnescapeText, StaysInsideTheTextAndEmitsOnlyScalarValues)
{
    // Three characters after the letter: read those three, not a fourth beyond the end.
    std::u16string buffer = u"\\u041Z";
    MOS_StringT<24, 1> s =
        NET_WebRequestThread::WebRequestThread_UnescapeText(MOS_StringTemp(buffer.data(), 5));
    ASSERT_EQ(s.StringMemory_GetLength(), 1);
    EXPECT_EQ(s[0], u'A');

    struct Case
    {
        std::u16string in, out;
    } cases[] = {
        {u"&#xD800;", u"\uFFFD"},
        {u"&#55296;", u"\uFFFD"},
        {u"&#x110000;", u"\uFFFD"},
        {u"&#99999999999999999999999;", u"\uFFFD"},
        {u"&#xFFFFFFFFFFFFFFFFFFFFFFFF;", u"\uFFFD"},
        {u"\\ud83dx", u"\uFFFDx"}, // lone high surrogate
        {u"\\ude00", u"\uFFFD"},   // lone low surrogate
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
        EXPECT_EQ(unescape(c.in), c.out);
    }
}
