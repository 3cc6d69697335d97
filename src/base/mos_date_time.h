// Calendar date and time packed into one 64-bit word, and its text forms.
#pragma once

#include "base/mos_static.h"
#include "base/mos_string.h"

#include <cstdint>
#include <ctime>

class MOS_DateTime
{
public:
    enum : int
    {
        FORMAT_CACHE = 0,    // 06-nov-1994-08-49-37-0123
        FORMAT_FILE = 1,     // 1994-11-06-08-49-37-0123
        FORMAT_SECONDS = 2,  // 1994-11-06-08-49-37
        FORMAT_DATE = 3,     // 1994-11-06
        FORMAT_DISPLAY = 4,  // 1994-11-06 08:49
        FORMAT_TIME = 5,     // 08:49:37
    };

    MOS_DateTime() : m_Value(GetStaticUnset().m_Value) {}
    explicit MOS_DateTime(uint64_t value) : m_Value(value) {}

    static const MOS_DateTime& GetStaticUnset();
    static const MOS_StringT<24, 1>* DateTime_GetDayNames();
    static const MOS_StringT<24, 1>* DateTime_GetMonthNames();
    static const MOS_StringT<24, 1>* DateTime_GetMonthNamesLower();
    // 1 to 12 for a month name (A-Z folded), else 0.
    static int32_t DateTime_GetMonthFromName(MOS_StringTemp name);

    bool DateTime_IsUnset() const;
    void DateTime_SetUnset();

    void DateTime_SetFromTm(const std::tm& tm, int32_t milliseconds);
    void DateTime_ToTm(std::tm& tm) const;
    // Reads one of the three HTTP date forms. An empty text changes nothing; a text that is not a date
    // (unknown month, a field out of range) makes the value unset.
    void DateTime_SetFromHTTPDate(const MOS_StringT<24, 1>& text);
    // "Sun, 06 Nov 1994 08:49:37 GMT"; the empty string for a value whose month is not 1 to 12.
    void DateTime_FormatHTTPDate(MOS_StringT<24, 1>& out) const;
    void DateTime_Format(int32_t type, MOS_StringT<24, 1>& out) const;

    uint32_t DateTime_GetDaylightSaving() const { return Get(0, 1); }
    uint32_t DateTime_GetMillisecond() const { return Get(1, 10); }
    uint32_t DateTime_GetSecond() const { return Get(11, 6); }
    uint32_t DateTime_GetMinute() const { return Get(17, 6); }
    uint32_t DateTime_GetHour() const { return Get(23, 5); }
    uint32_t DateTime_GetDay() const { return Get(28, 5); }
    uint32_t DateTime_GetMonth() const { return Get(33, 4); }
    uint32_t DateTime_GetYear() const { return Get(37, 16); }

    void DateTime_SetDaylightSaving(uint32_t v) { Set(0, 1, v); }
    void DateTime_SetMillisecond(uint32_t v) { Set(1, 10, v); }
    void DateTime_SetSecond(uint32_t v) { Set(11, 6, v); }
    void DateTime_SetMinute(uint32_t v) { Set(17, 6, v); }
    void DateTime_SetHour(uint32_t v) { Set(23, 5, v); }
    void DateTime_SetDay(uint32_t v) { Set(28, 5, v); }
    void DateTime_SetMonth(uint32_t v) { Set(33, 4, v); }
    void DateTime_SetYear(uint32_t v) { Set(37, 16, v); }

    uint64_t m_Value;

private:
    uint32_t Get(int bit, int width) const { return static_cast<uint32_t>((m_Value >> bit) & ((1ull << width) - 1)); }
    void Set(int bit, int width, uint32_t v)
    {
        uint64_t mask = ((1ull << width) - 1) << bit;
        m_Value = (m_Value & ~mask) | ((static_cast<uint64_t>(v) << bit) & mask);
    }
};
