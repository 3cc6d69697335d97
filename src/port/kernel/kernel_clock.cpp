/*
 * Reads the system clocks and converts between Unix seconds, calendar fields and counts of 100
 * nanoseconds since 1601. The calendar conversions go through a day number relative to 1970,
 * computed by DaysFromCivil and its inverse CivilFromDays, and shift it by the days between 1601
 * and 1970. Intervals should be measured with the monotonic functions, because the real-time clock
 * can be set back.
 */
#include "port/kernel/kernel_clock.h"

#include <cerrno>
#include <time.h>

namespace port::kernel
{

std::int64_t MonotonicMilliseconds()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t MonotonicNanoseconds()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace
{
class MonotonicTicks final : public TickSource
{
public:
    std::int64_t Ticks() override { return MonotonicMilliseconds(); }
};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count to the previous year, so the leap day falls at the year's end.
    // 1970-01-01 becomes year 1969, era 4, day 306 of a year starting in March, and the result is
    // 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

// The inverse of DaysFromCivil, working in eras of 400 years or 146097 days. Day 0 gives era 4,
// year 369 of the era and day 306, which is 1970-01-01.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to round down.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

constexpr std::int64_t kDaysFrom1601To1970 = 134774;
} // namespace

TickSource& MonotonicTickSource()
{
    // Made on the first call; the language makes that initialisation thread-safe.
    static MonotonicTicks source;
    return source;
}

std::int64_t UnixTimeSeconds()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

void UnixTime(std::int64_t& seconds, std::int64_t& nanoseconds)
{
    // Both parts come from one reading, so they belong to the same instant.
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    seconds = ts.tv_sec;
    nanoseconds = ts.tv_nsec;
}

void SleepMilliseconds(std::uint32_t milliseconds)
{
    struct timespec ts;
    ts.tv_sec = time_t(milliseconds / 1000);
    ts.tv_nsec = long(milliseconds % 1000) * 1000000L;
    // nanosleep stores the remaining time in ts, so a sleep interrupted by a signal continues with
    // the rest and does not start over.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

bool LocalTime(std::int64_t seconds, std::tm& out)
{
    const time_t t = time_t(seconds);
    return ::localtime_r(&t, &out) != nullptr;
}

bool UtcTime(std::int64_t seconds, std::tm& out)
{
    const time_t t = time_t(seconds);
    return ::gmtime_r(&t, &out) != nullptr;
}

std::int64_t MakeLocalTime(std::tm& fields)
{
    // mktime also normalises the caller's fields, which is why they are taken by non-const
    // reference.
    return std::int64_t(::mktime(&fields));
}

bool FileTimeToCivil(std::uint64_t file_time, CivilTime& out)
{
    // Windows limits the value to below 2^63.
    if (file_time >= 0x8000000000000000ULL) return false;
    // The part below one millisecond is dropped, so a round trip through CivilTime may lose up to
    // 9999 units.
    const std::uint64_t ms_total = file_time / 10000;
    const std::int64_t days = std::int64_t(ms_total / 86400000ULL);
    const std::uint64_t ms_of_day = ms_total % 86400000ULL;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days - kDaysFrom1601To1970, y, m, d);
    // Tested before the first assignment, so out is unchanged on failure.
    if (y > 30827) return false;
    out.year = int(y);
    out.month = int(m);
    out.day = int(d);
    out.hour = int(ms_of_day / 3600000);
    out.minute = int(ms_of_day / 60000 % 60);
    out.second = int(ms_of_day / 1000 % 60);
    out.millisecond = int(ms_of_day % 1000);
    out.day_of_week = int((days + 1) % 7); // 1601-01-01 was a Monday
    return true;
}

bool CivilToFileTime(const CivilTime& in, std::uint64_t& file_time)
{
    // day_of_week is not read, and a leap second of 60 is refused.
    if (in.year < 1601 || in.year > 30827 || in.month < 1 || in.month > 12 || in.day < 1 || in.day > 31 ||
        in.hour < 0 || in.hour > 23 || in.minute < 0 || in.minute > 59 || in.second < 0 || in.second > 59 ||
        in.millisecond < 0 || in.millisecond > 999)
        return false;
    // Reject days past the end of the month.
    std::int64_t y;
    unsigned m, d;
    const std::int64_t days = DaysFromCivil(in.year, unsigned(in.month), unsigned(in.day));
    CivilFromDays(days, y, m, d);
    // 30 February 2023 converts back as 2 March, and the differing month exposes it.
    if (int(m) != in.month) return false;
    const std::int64_t ms =
        ((days + kDaysFrom1601To1970) * 86400 + in.hour * 3600 + in.minute * 60 + in.second) *
            std::int64_t(1000) +
        in.millisecond;
    file_time = std::uint64_t(ms) * 10000;
    return true;
}

std::uint64_t UnixToFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    // The constant is 134774 days of 86400 seconds in units of 100 nanoseconds. Times before 1601
    // would be negative and become 0.
    const std::int64_t v = seconds * 10000000 + nanoseconds / 100 + 116444736000000000LL;
    return v < 0 ? 0 : std::uint64_t(v);
}

} // namespace port::kernel
