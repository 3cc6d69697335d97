// The application clock: seconds since its first reading, pausable; the server time.
#pragma once

#include "runtime/rtti_node.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace port::kernel
{
class TickSource;
}

class OS_Time : public RTTI_Node
{
    RTTI_DECLARE_CLASS(OS_Time)

public:
    explicit OS_Time(double offset);
    ~OS_Time() override;
    OS_Time(const OS_Time&) = delete;
    OS_Time& operator=(const OS_Time&) = delete;

    // Counter units per second (1000 in the base).
    virtual std::uint64_t Time_GetFrequency();
    // The current counter (in the base: milliseconds of processor time since process start).
    virtual std::int64_t Time_GetCounter();

    // Seconds since the first reading, plus the offset. The first reading returns the offset.
    // While paused the reading holds still at the pause's start.
    double Time_GetSeconds();
    float Time_GetSecondsF();
    // Counter units since the start count (taken now when unset).
    std::uint64_t Time_GetElapsedCount();

    // 1 when a pause began, 0 when one was already running.
    int Time_Pause();
    // 1 when a pause ended, 0 when none was running. The time of the pause does not count.
    int Time_Resume();

    std::int64_t Time_GetCreationTime() const { return m_CreationTime; }
    std::int64_t Time_GetYearStart() const { return m_YearStart; }

    // Unix times of 1 January 00:00 UTC of the years 1970 to 2020 (51 entries).
    static const std::vector<std::int64_t>& GetStaticYearStarts();
    // The entry of the year table for a Unix time: the last start not greater than it, -1 before 1970.
    static std::int64_t Time_FindYearStart(std::int64_t unixTime);

protected:
    void Time_InitYearStart();
    // The start count, set to now when it is still unset.
    std::int64_t Time_TakeStartCount(std::int64_t now);
    // The counter reading used by the clock: the pause's start while paused.
    std::int64_t Time_GetEffectiveCounter();

    std::atomic<std::int64_t> m_StartCount{-1};
    std::atomic<std::int64_t> m_PauseCount{-1};
    double m_Offset;
    std::int64_t m_CreationTime = 0;
    std::int64_t m_YearStart = -1;
};

// The clock of the platform object. Mode 1 reads the monotonic clock in nanoseconds; mode 0 counts
// one-millisecond ticks of a tick source (the monotonic clock unless one is given).
class OS_Time_Windows : public OS_Time
{
    RTTI_DECLARE_CLASS(OS_Time_Windows)

public:
    OS_Time_Windows(int mode, double offset, port::kernel::TickSource* ticks = nullptr);
    ~OS_Time_Windows() override;

    std::uint64_t Time_GetFrequency() override;
    std::int64_t Time_GetCounter() override;

    int Time_Windows_GetMode() const { return m_Mode; }

private:
    int Time_Windows_InitSource();
    std::int64_t Time_Windows_GetRawCounter();

    int m_Mode;
    std::int64_t m_BaseCount = 0;
    std::uint64_t m_Frequency = 1000;
    port::kernel::TickSource* m_Ticks;
};

// The application clock, owned by the platform object; null before it and after it.
extern std::atomic<OS_Time*> OS_ApplicationTime;

// Application time in seconds; 0 when there is no clock.
double OS_GetApplicationSeconds();

// Server time in milliseconds; 9223372036854775807 until set.
std::int64_t OS_GetServerTime();
void OS_SetServerTime(std::int64_t milliseconds);
