#include "base/mos_wide_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
// The leading decimal number as the run time's integer conversion reads it; text past the length
// is not read.
TEST(WideToInt32, ReadsTheLeadingNumberAndAnswersZeroWhereNoneFits)
{
    struct Case
    {
        const char16_t* text;
        int32_t length;
        int32_t expected;
    };
    const Case cases[] = {
        {u"42", 2, 42},
        {u" \t17abc", 7, 17},
        {u"-8", 2, -8},
        {u"+5", 2, 5},
        {u"abc", 3, 0},
        {u"", 0, 0},
        {u"- 3", 3, 0},
        {u"1234", 2, 12},
        {u"2147483647", 10, INT32_MAX},
        {u"-2147483648", 11, INT32_MIN},
        {u"2147483648", 10, 0},
        {u"99999999999999999999", 20, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + c.length));
        EXPECT_EQ(MOS_WideToInt32(c.text, c.length), c.expected);
    }
    EXPECT_EQ(MOS_WideToInt32(nullptr, 4), 0);
}
} // namespace
