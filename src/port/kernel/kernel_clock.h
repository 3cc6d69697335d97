// Clocks and calendar of the kernel port.
//
// All functions are thread-safe and keep no state.
#pragma once

#include <cstdint>
#include <ctime>

namespace port::kernel
{

// Milliseconds and nanoseconds of the monotonic clock (never goes back; arbitrary origin).
std::int64_t MonotonicMilliseconds();
std::int64_t MonotonicNanoseconds();

// The source of the application clock's one-millisecond ticks. The default reads the monotonic
// clock; tests give their own.
class TickSource
{
public:
    virtual ~TickSource() = default;
    // Ticks (milliseconds) since an arbitrary origin; never goes back.
    virtual std::int64_t Ticks() = 0;
};

// The process-wide monotonic tick source (a static object; never null).
TickSource& MonotonicTickSource();

// Seconds since 1 January 1970 UTC, and the same with nanoseconds.
std::int64_t UnixTimeSeconds();
void UnixTime(std::int64_t& seconds, std::int64_t& nanoseconds);

// Suspends the calling thread.
void SleepMilliseconds(std::uint32_t milliseconds);

// Breaks seconds since 1970 into local or UTC calendar fields. False on failure.
bool LocalTime(std::int64_t seconds, std::tm& out);
bool UtcTime(std::int64_t seconds, std::tm& out);
// Local calendar fields to seconds since 1970 (tm_isdst -1 lets the zone decide); -1 on failure.
std::int64_t MakeLocalTime(std::tm& fields);

// Calendar fields of a UTC time, as the program's date-time value keeps them.
struct CivilTime
{
    int year = 1601;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int day_of_week = 1; // 0 Sunday
};

// 100-nanosecond intervals since 1 January 1601 UTC <-> calendar fields. The conversion to
// fields fails for values beyond the year 30827; the other one for fields out of range.
bool FileTimeToCivil(std::uint64_t file_time, CivilTime& out);
bool CivilToFileTime(const CivilTime& in, std::uint64_t& file_time);

// Seconds since 1970 <-> 100-nanosecond intervals since 1601.
std::uint64_t UnixToFileTime(std::int64_t seconds, std::int64_t nanoseconds = 0);

} // namespace port::kernel
