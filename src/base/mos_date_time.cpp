/*
 * Converts the packed date-time word to and from std::tm and HTTP date text, and writes it in
 * several fixed layouts. Fields pass through the header's bit-field getters and setters, which cut
 * a value to its width without checking its range, so the HTTP reader checks ranges before it
 * stores anything. Unset is one reserved pattern of the field bits, shared through a static. No
 * time zone is converted anywhere here.
 */
#include "base/mos_date_time.h"

#include <cstdio>

namespace
{
constexpr uint64_t kUnsetValue = 1ull << 33; // month 1, every other field 0
// The fields end with the year at bits 37 to 52. The 11 bits above take no part in the unset test
// and survive setting to unset.
constexpr uint64_t kFieldMask = (1ull << 53) - 1;

const char* const kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthNamesLower[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};

// Tag makes each table a separate instantiation with its own static node, so the two month tables
// do not share one. Only tag 0 has 7 entries; names must hold as many as the loop reads.
template <int Tag> const MOS_StringT<24, 1>* NameTable(const char* const* names)
{
    static MOS_Static::Node<MOS_StringT<24, 1>, (Tag == 0 ? 7 : 12)> node;
    return node.Node_GetInstance([&](MOS_StringT<24, 1>* strings) {
        for (int i = 0; i < (Tag == 0 ? 7 : 12); ++i) new (strings + i) MOS_StringT<24, 1>(names[i]);
    });
}

// A number in units [from, to] of the text (inclusive; clipped to the text). found: a digit was there.
int64_t FieldAt(const MOS_StringT<24, 1>& text, int32_t from, int32_t to, bool& ok)
{
    int32_t length = text.StringMemory_GetLength();
    if (from < 0 || from >= length)
    {
        // ok is only ever cleared here, never set, so a caller can read several fields and test it
        // once at the end.
        ok = false;
        return 0;
    }
    uint64_t value = 0;
    int32_t negative = 0;
    // to is inclusive but the parser gets an exclusive end: units 5 to 6 are passed as 5 and 7. A
    // field running past the text is cut at its length.
    int32_t end = to + 1 < length ? to + 1 : length;
    if (!text.StringT_ParseInteger(from, end, value, negative))
    {
        ok = false;
        return 0;
    }
    if (negative) ok = false;
    return static_cast<int64_t>(value);
}

bool InRange(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

// Day of the week of a Gregorian date, 0 = Monday.
int WeekdayMondayFirst(int y, int m, int d)
{
    // Month offsets of Sakamoto's weekday method. January and February count with the year before,
    // so that a leap day comes last. For 6 Nov 1994 the sum is 1994 + 498 - 19 + 4 + 2 + 6 = 2485,
    // a multiple of 7: Sunday, returned as 6.
    static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    int sunday0 = (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
    // Year 0, January, day 0 sums to -1 and % keeps the sign; without this the result would be
    // wrong for such a value.
    if (sunday0 < 0) sunday0 += 7;
    return (sunday0 + 6) % 7;
}
} // namespace

const MOS_DateTime& MOS_DateTime::GetStaticUnset()
{
    static MOS_Static::Node<MOS_DateTime, 1> node;
    // Writes the word directly. The default constructor reads this very value, so using it here
    // would call back into this function.
    return *node.Node_GetInstance([](MOS_DateTime* value) { value->m_Value = kUnsetValue; });
}

const MOS_StringT<24, 1>* MOS_DateTime::DateTime_GetDayNames() { return NameTable<0>(kDayNames); }
const MOS_StringT<24, 1>* MOS_DateTime::DateTime_GetMonthNames() { return NameTable<1>(kMonthNames); }
const MOS_StringT<24, 1>* MOS_DateTime::DateTime_GetMonthNamesLower() { return NameTable<2>(kMonthNamesLower); }

int32_t MOS_DateTime::DateTime_GetMonthFromName(MOS_StringTemp name)
{
    const MOS_StringT<24, 1>* names = DateTime_GetMonthNames();
    for (int32_t i = 0; i < 12; ++i)
        if (name.StringTemp_CompareNoCase(MOS_StringTemp(names[i])) == 0) return i + 1;
    // 0 is no month number, so callers can use it to tell an unknown name.
    return 0;
}

// The pattern has day 0, so no real calendar date is mistaken for unset.
bool MOS_DateTime::DateTime_IsUnset() const { return (m_Value & kFieldMask) == (GetStaticUnset().m_Value & kFieldMask); }

void MOS_DateTime::DateTime_SetUnset() { m_Value = (m_Value & ~kFieldMask) | (GetStaticUnset().m_Value & kFieldMask); }

void MOS_DateTime::DateTime_SetFromTm(const std::tm& tm, int32_t milliseconds)
{
    DateTime_SetSecond(static_cast<uint32_t>(tm.tm_sec));
    DateTime_SetMinute(static_cast<uint32_t>(tm.tm_min));
    DateTime_SetHour(static_cast<uint32_t>(tm.tm_hour));
    DateTime_SetDay(static_cast<uint32_t>(tm.tm_mday));
    // std::tm counts months from 0 and years from 1900: November 1994 arrives as 10 and 94 and is
    // stored as 11 and 1994.
    DateTime_SetMonth(static_cast<uint32_t>(tm.tm_mon + 1));
    DateTime_SetYear(static_cast<uint32_t>(tm.tm_year + 1900));
    DateTime_SetMillisecond(static_cast<uint32_t>(milliseconds));
    // A negative tm_isdst, meaning unknown, is stored as 1 as well.
    DateTime_SetDaylightSaving(tm.tm_isdst != 0 ? 1 : 0);
}

void MOS_DateTime::DateTime_ToTm(std::tm& tm) const
{
    tm.tm_sec = static_cast<int>(DateTime_GetSecond());
    tm.tm_min = static_cast<int>(DateTime_GetMinute());
    tm.tm_hour = static_cast<int>(DateTime_GetHour());
    tm.tm_mday = static_cast<int>(DateTime_GetDay());
    tm.tm_mon = static_cast<int>(DateTime_GetMonth()) - 1;
    tm.tm_year = static_cast<int>(DateTime_GetYear()) - 1900;
    tm.tm_isdst = static_cast<int>(DateTime_GetDaylightSaving());
    // Weekday and day of the year are not worked out here; mktime ignores both on input and fills
    // them in.
    tm.tm_wday = 0;
    tm.tm_yday = 0;
}

void MOS_DateTime::DateTime_SetFromHTTPDate(const MOS_StringT<24, 1>& text)
{
    int32_t length = text.StringMemory_GetLength();
    if (length == 0) return;
    // The form is told by the fourth character, so a shorter text cannot be classified.
    if (length < 4)
    {
        DateTime_SetUnset();
        return;
    }
    const char16_t* t = text.StringMemory_GetText();
    // First and last position of each field, both inclusive.
    int32_t day[2], month[2], year[2], hour[2], minute[2], second[2];
    auto set = [](int32_t* range, int32_t a, int32_t b) {
        range[0] = a;
        range[1] = b;
    };
    // "Sun, 06 Nov 1994 08:49:37 GMT" has its comma at 3, the day at 5 and the year at 12. The
    // asctime form "Sun Nov 06 08:49:37 1994" has a space at 3 and the year at the end.
    if (t[3] == u',')
    {
        set(day, 5, 6), set(month, 8, 10), set(year, 12, 15);
        set(hour, 17, 18), set(minute, 20, 21), set(second, 23, 24);
    }
    else if (t[3] == u' ')
    {
        set(month, 4, 6), set(day, 8, 9), set(hour, 11, 12);
        set(minute, 14, 15), set(second, 17, 18), set(year, 20, 23);
    }
    else
    {
        // With a full weekday name, as in "Sunday, 06-Nov-94 08:49:37 GMT", positions depend on
        // the name's length and are counted from the first space, here 7: day at 8, month at 11,
        // hour at 18.
        int32_t s = text.StringMemory_FindChar(u' ', 0);
        if (s < 0)
        {
            DateTime_SetUnset();
            return;
        }
        set(day, s + 1, s + 2), set(month, s + 4, s + 6), set(year, s + 8, s + 9);
        set(hour, s + 11, s + 12), set(minute, s + 14, s + 15), set(second, s + 17, s + 18);
    }
    int32_t monthNumber = 0;
    // The name is taken by raw pointer and length, without the clipping FieldAt does, so it must
    // lie wholly inside the text. Otherwise the month stays 0 and the value becomes unset.
    if (month[1] < length)
        monthNumber = DateTime_GetMonthFromName(MOS_StringTemp(t + month[0], month[1] - month[0] + 1));
    bool ok = true;
    int64_t d = FieldAt(text, day[0], day[1], ok);
    int64_t y = FieldAt(text, year[0], year[1], ok);
    int64_t h = FieldAt(text, hour[0], hour[1], ok);
    int64_t mi = FieldAt(text, minute[0], minute[1], ok);
    int64_t se = FieldAt(text, second[0], second[1], ok);
    // Second 60 is a leap second.
    if (!ok || monthNumber == 0 || !InRange(d, 1, 31) || !InRange(y, 0, 65535) || !InRange(h, 0, 23) ||
        !InRange(mi, 0, 59) || !InRange(se, 0, 60))
    {
        DateTime_SetUnset();
        return;
    }
    // Nothing is stored until every field has passed, so a bad text never leaves half a date. The
    // checked ranges fit the bit widths; 65535 just fills the year's 16 bits. The day is checked
    // against 31 whatever the month.
    DateTime_SetDay(static_cast<uint32_t>(d));
    DateTime_SetMonth(static_cast<uint32_t>(monthNumber));
    DateTime_SetYear(static_cast<uint32_t>(y));
    DateTime_SetHour(static_cast<uint32_t>(h));
    DateTime_SetMinute(static_cast<uint32_t>(mi));
    DateTime_SetSecond(static_cast<uint32_t>(se));
    // The text carries neither milliseconds nor daylight saving, so what the value held before is
    // cleared.
    DateTime_SetMillisecond(0);
    DateTime_SetDaylightSaving(0);
}

void MOS_DateTime::DateTime_FormatHTTPDate(MOS_StringT<24, 1>& out) const
{
    uint32_t month = DateTime_GetMonth();
    // The month field is 4 bits wide and can hold 0 or 13 to 15, which would index outside the
    // name table. The unset value has month 1 and passes, giving "Sat, 00 Jan 0 00:00:00 GMT".
    if (month < 1 || month > 12)
    {
        out.StringMemory_SetChars("", 0, 0);
        return;
    }
    // Ample room: even a five-digit year makes only 30 characters, so n is the true length and not
    // that of a cut text.
    char buffer[64];
    int weekday = WeekdayMondayFirst(static_cast<int>(DateTime_GetYear()), static_cast<int>(month),
                                     static_cast<int>(DateTime_GetDay()));
    int n = std::snprintf(buffer, sizeof buffer, "%s, %02i %s %i %02i:%02i:%02i GMT", kDayNames[weekday],
                          static_cast<int>(DateTime_GetDay()), kMonthNames[month - 1],
                          static_cast<int>(DateTime_GetYear()), static_cast<int>(DateTime_GetHour()),
                          static_cast<int>(DateTime_GetMinute()), static_cast<int>(DateTime_GetSecond()));
    out.StringMemory_SetChars(buffer, n, 0);
}

void MOS_DateTime::DateTime_Format(int32_t type, MOS_StringT<24, 1>& out) const
{
    char buffer[96];
    // Stays 0 for an unset value, an unknown type or a month without a name in the cache form; the
    // output is then empty.
    int n = 0;
    int year = static_cast<int>(DateTime_GetYear()), month = static_cast<int>(DateTime_GetMonth());
    int day = static_cast<int>(DateTime_GetDay()), hour = static_cast<int>(DateTime_GetHour());
    int minute = static_cast<int>(DateTime_GetMinute()), second = static_cast<int>(DateTime_GetSecond());
    int ms = static_cast<int>(DateTime_GetMillisecond());
    if (!DateTime_IsUnset())
    {
        switch (type)
        {
        case FORMAT_CACHE:
            // Only this layout looks the month up in a table; the others print its number and need
            // no check.
            if (month >= 1 && month <= 12)
                n = std::snprintf(buffer, sizeof buffer, "%02i-%s-%04i-%02i-%02i-%02i-%04i", day,
                                  kMonthNamesLower[month - 1], year, hour, minute, second, ms);
            break;
        case FORMAT_FILE:
            // Milliseconds take four digits, 123 as 0123, since their 10-bit field can hold up to
            // 1023.
            n = std::snprintf(buffer, sizeof buffer, "%04i-%02i-%02i-%02i-%02i-%02i-%04i", year, month, day, hour,
                              minute, second, ms);
            break;
        case FORMAT_SECONDS:
            n = std::snprintf(buffer, sizeof buffer, "%04i-%02i-%02i-%02i-%02i-%02i", year, month, day, hour,
                              minute, second);
            break;
        case FORMAT_DATE: n = std::snprintf(buffer, sizeof buffer, "%04i-%02i-%02i", year, month, day); break;
        case FORMAT_DISPLAY:
            n = std::snprintf(buffer, sizeof buffer, "%04i-%02i-%02i %02i:%02i", year, month, day, hour, minute);
            break;
        case FORMAT_TIME: n = std::snprintf(buffer, sizeof buffer, "%02i:%02i:%02i", hour, minute, second); break;
        default: break;
        }
    }
    if (n < 0) n = 0;
    // When no layout was written the buffer is still uninitialised, so the terminator is set here.
    buffer[n] = 0;
    out.StringMemory_SetChars(buffer, n, 0);
}
