/*
 * Checks the packed date value: reading HTTP dates, writing them and the fixed text forms, and
 * converting to and from std::tm. Parse starts from a value full of set bits, so that fields the
 * reader fails to write show up. A text that is no date makes the value unset, and an unset value
 * or an impossible month is written as an empty string.
 */
#include "base/mos_date_time.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Before reading, the value holds a repeating 0x5A pattern. A result that depended on the old
// contents would differ from the expected fields.
MOS_DateTime Parse(const char* text)
{
    MOS_DateTime value(0x5A5A5A5A5A5A5A5Aull);
    value.DateTime_SetFromHTTPDate(MOS_StringT<24, 1>(text));
    return value;
}

TEST(MosDateTime, ReadsTheThreeHttpForms)
{
    // A two-digit year stays as written, 94 and not 1994. Month and day names match in either
    // case.
    struct Case
    {
        const char* text;
        uint32_t year;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 94},
        {"Sun Nov  6 08:49:37 1994", 1994},
        {"sun, 06 NOV 1994 08:49:37 GMT", 1994},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        MOS_DateTime v = Parse(c.text);
        EXPECT_EQ(6u, v.DateTime_GetDay());
        EXPECT_EQ(11u, v.DateTime_GetMonth());
        EXPECT_EQ(c.year, v.DateTime_GetYear());
        EXPECT_EQ(8u, v.DateTime_GetHour());
        EXPECT_EQ(49u, v.DateTime_GetMinute());
        EXPECT_EQ(37u, v.DateTime_GetSecond());
        // None of the texts has milliseconds or a daylight flag, so the reader must clear both
        // itself.
        EXPECT_EQ(0u, v.DateTime_GetMillisecond());
        EXPECT_EQ(0u, v.DateTime_GetDaylightSaving());
        // The top 11 bits, 53 to 63, belong to no field and keep the starting pattern, here 0x2D2.
        EXPECT_EQ(0x5A5A5A5A5A5A5A5Aull >> 53, v.m_Value >> 53); // unused bits stay
    }
}

TEST(MosDateTime, TextThatIsNoDateMakesTheValueUnset)
{
    // Covers an unknown month, day 0 and day 32, hour 24, minute 61, a negative day and texts that
    // stop early.
    for (const char* text :
         {"Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:49:37 GMT",
          "Sun, 06 Nov 1994 08:61:37 GMT", "Sun, 00 Nov 1994 08:49:37 GMT", "Sun, 06 Nov", "Sun",
          "Sunday,06-Nov-94", "Sun, -6 Nov 1994 08:49:37 GMT"})
    {
        SCOPED_TRACE(text);
        MOS_DateTime v = Parse(text);
        EXPECT_TRUE(v.DateTime_IsUnset());
    }
    MOS_DateTime untouched(0x1234);
    // An empty text changes nothing, unlike a text that cannot be read, which makes the value
    // unset.
    untouched.DateTime_SetFromHTTPDate(MOS_StringT<24, 1>());
    EXPECT_EQ(0x1234u, untouched.m_Value);
}

TEST(MosDateTime, WritesTheHttpFormBack)
{
    MOS_StringT<24, 1> out;
    Parse("Sun, 06 Nov 1994 08:49:37 GMT").DateTime_FormatHTTPDate(out);
    EXPECT_EQ("Sun, 06 Nov 1994 08:49:37 GMT", Narrow(out));
    Parse("Wed, 29 Feb 2012 23:05:09 GMT").DateTime_FormatHTTPDate(out);
    EXPECT_EQ("Wed, 29 Feb 2012 23:05:09 GMT", Narrow(out));
}

TEST(MosDateTime, MonthOutOfRangeNeverIndexesTheNames)
{
    MOS_DateTime v = Parse("Sun, 06 Nov 1994 08:49:37 GMT");
    for (uint32_t month : {0u, 13u, 15u})
    {
        v.DateTime_SetMonth(month);
        // Starts with text in it, so the empty result proves that the output was cleared and not
        // just left alone.
        MOS_StringT<24, 1> out("x");
        v.DateTime_FormatHTTPDate(out);
        EXPECT_EQ("", Narrow(out));
        v.DateTime_Format(MOS_DateTime::FORMAT_CACHE, out);
        EXPECT_EQ("", Narrow(out));
    }
}

TEST(MosDateTime, FixedForms)
{
    MOS_DateTime v = Parse("Sun, 06 Nov 1994 08:49:37 GMT");
    v.DateTime_SetMillisecond(123);
    // The index is the format type. Milliseconds take four digits, so 123 is written 0123, and
    // type 6 lies past the last form and gives an empty text.
    const char* expected[] = {"06-nov-1994-08-49-37-0123",
                              "1994-11-06-08-49-37-0123",
                              "1994-11-06-08-49-37",
                              "1994-11-06",
                              "1994-11-06 08:49",
                              "08:49:37",
                              ""};
    for (int type = 0; type <= 6; ++type)
    {
        SCOPED_TRACE(type);
        MOS_StringT<24, 1> out;
        v.DateTime_Format(type, out);
        EXPECT_EQ(expected[type], Narrow(out));
    }
    v.DateTime_SetMillisecond(5);
    MOS_StringT<24, 1> out;
    v.DateTime_Format(MOS_DateTime::FORMAT_FILE, out);
    EXPECT_EQ("1994-11-06-08-49-37-0005", Narrow(out));

    // Sets bits 60 to 62, which no field uses: the unset test has to ignore them.
    MOS_DateTime unset(MOS_DateTime::GetStaticUnset().m_Value | (7ull << 60));
    EXPECT_TRUE(unset.DateTime_IsUnset());
    for (int type = 0; type <= 5; ++type)
    {
        unset.DateTime_Format(type, out);
        EXPECT_EQ("", Narrow(out));
    }
}

TEST(MosDateTime, TmRoundTripAndMonthNames)
{
    std::tm tm{};
    tm.tm_sec = 59;
    tm.tm_min = 58;
    tm.tm_hour = 23;
    tm.tm_mday = 31;
    tm.tm_mon = 11;
    // std::tm counts years from 1900 and months from 0, so 2024 is 124 and December is 11, while
    // the date value itself stores months from 1.
    tm.tm_year = 2024 - 1900;
    tm.tm_isdst = 1;
    // Weekday and day of the year do not match the date on purpose; they are not carried over, and
    // both read 0 on the way back.
    tm.tm_wday = 3;
    tm.tm_yday = 200;
    MOS_DateTime v;
    v.DateTime_SetFromTm(tm, 999);
    std::tm back{};
    v.DateTime_ToTm(back);
    EXPECT_EQ(59, back.tm_sec);
    EXPECT_EQ(58, back.tm_min);
    EXPECT_EQ(23, back.tm_hour);
    EXPECT_EQ(31, back.tm_mday);
    EXPECT_EQ(11, back.tm_mon);
    EXPECT_EQ(124, back.tm_year);
    EXPECT_EQ(1, back.tm_isdst);
    EXPECT_EQ(0, back.tm_wday);
    EXPECT_EQ(0, back.tm_yday);
    EXPECT_EQ(999u, v.DateTime_GetMillisecond());

    EXPECT_EQ(1, MOS_DateTime::DateTime_GetMonthFromName(u"jan"));
    EXPECT_EQ(1, MOS_DateTime::DateTime_GetMonthFromName(u"JAN"));
    EXPECT_EQ(12, MOS_DateTime::DateTime_GetMonthFromName(u"Dec"));
    // The name has to match as a whole, and 0 stands for no match since months begin at 1.
    EXPECT_EQ(0, MOS_DateTime::DateTime_GetMonthFromName(u"Janu"));
}
} // namespace
