#include "platform/os_java_script.h"

#include "base/os_string_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string QuotedJs(const std::u16string& in)
{
    MOS_StringT<24, 1> out(MOS_StringTemp(u"left over"));
    EXPECT_EQ(OS_QuoteJavaScriptString(out, OS_ToTemp(in)), 1);
    return OS_ToStd(out);
}
} // namespace

TEST(OSQuoteJavaScriptString, LettersAndDigitsStayEveryOtherUnitIsEscaped)
{
    struct Row
    {
        std::u16string in, out;
    };
    const Row kRows[] = {
        {u"a b'c", u"'a\\u0020b\\u0027c'"},
        {u"", u"''"},
        {u"\u00e9", u"'\\u00e9'"},
        {u"\U0001F600", u"'\\ud83d\\ude00'"},
        {u"AZaz09", u"'AZaz09'"},
        {std::u16string(u"\\\"\n\0x", 5), u"'\\u005c\\u0022\\u000a\\u0000x'"},
        {u"\uFFFF_", u"'\\uffff\\u005f'"},
    };
    for (const Row& r : kRows) EXPECT_EQ(QuotedJs(r.in), r.out);
}
