/*
 * Turns a raw counter into application seconds that can be paused. A reading takes the pause
 * count, or the live counter when none is set, subtracts the start count fixed by the first
 * reading, divides by the frequency and adds the offset. Time_Resume moves the start count forward
 * by the length of the pause. OS_Time_Windows replaces only the counter and its frequency, and -1
 * marks both counts as unset.
 */
#include "platform/os_time.h"

#include "port/kernel/kernel_clock.h"

#include <ctime>
#include <limits>

RTTI_DEFINE_CLASS(OS_Time, "OS_Time", RTTI_Node)
RTTI_DEFINE_CLASS(OS_Time_Windows, "OS_Time_Windows", OS_Time)

std::atomic<OS_Time*> OS_ApplicationTime{nullptr};

namespace
{
std::atomic<std::int64_t> g_ServerTime{std::numeric_limits<std::int64_t>::max()};
}

double OS_GetApplicationSeconds()
{
    OS_Time* clock = OS_ApplicationTime.load(std::memory_order_acquire);
    return clock ? clock->Time_GetSeconds() : 0.0;
}

std::int64_t OS_GetServerTime()
{
    return g_ServerTime.load(std::memory_order_relaxed);
}
void OS_SetServerTime(std::int64_t milliseconds)
{
    g_ServerTime.store(milliseconds, std::memory_order_relaxed);
}

OS_Time::OS_Time(double offset) : m_Offset(offset)
{
    Time_InitYearStart();
}

OS_Time::~OS_Time() = default;

std::uint64_t OS_Time::Time_GetFrequency()
{
    return 1000;
}

std::int64_t OS_Time::Time_GetCounter()
{
    const std::clock_t c = std::clock();
    if (c == std::clock_t(-1)) return -1;
    // Multiplied first to keep the milliseconds: with 1000000 clocks per second, 2500 gives 2,
    // while dividing first would give 0.
    return std::int64_t(c) * 1000 / CLOCKS_PER_SEC;
}

std::int64_t OS_Time::Time_TakeStartCount(std::int64_t now)
{
    std::int64_t start = m_StartCount.load(std::memory_order_acquire);
    if (start != -1) return start;
    // Two threads reading first together: one start count wins.
    if (m_StartCount.compare_exchange_strong(start, now, std::memory_order_acq_rel)) return now;
    // The failed exchange has loaded the winner's count into start, so both threads use the same
    // one.
    return start;
}

std::int64_t OS_Time::Time_GetEffectiveCounter()
{
    const std::int64_t pause = m_PauseCount.load(std::memory_order_acquire);
    return pause != -1 ? pause : Time_GetCounter();
}

double OS_Time::Time_GetSeconds()
{
    std::int64_t now = Time_GetEffectiveCounter();
    const std::int64_t start = Time_TakeStartCount(now);
    // Another thread may have set the start from a later count than the one read here; the clamp
    // prevents a negative time.
    if (now < start) now = start;
    return double(now - start) / double(Time_GetFrequency()) + m_Offset;
}

float OS_Time::Time_GetSecondsF()
{
    return float(Time_GetSeconds());
}

std::uint64_t OS_Time::Time_GetElapsedCount()
{
    const std::int64_t now = Time_GetEffectiveCounter();
    const std::int64_t start = Time_TakeStartCount(now);
    return now > start ? std::uint64_t(now - start) : 0;
}

int OS_Time::Time_Pause()
{
    if (m_PauseCount.load(std::memory_order_acquire) != -1) return 0;
    // A pause before the first reading starts the clock, so the pause holds it at the offset.
    std::int64_t now = Time_GetCounter();
    const std::int64_t start = Time_TakeStartCount(now);
    if (now < start) now = start;
    m_PauseCount.store(now, std::memory_order_release);
    return 1;
}

int OS_Time::Time_Resume()
{
    const std::int64_t pause = m_PauseCount.load(std::memory_order_acquire);
    if (pause == -1) return 0;
    std::int64_t now = Time_GetCounter();
    const std::int64_t start = Time_TakeStartCount(now);
    if (now < pause) now = pause;
    // With start 100, pause 400 and now 900, the start becomes 600, and the elapsed count goes on
    // from 300, where the pause began.
    m_StartCount.store(start + (now - pause), std::memory_order_release);
    m_PauseCount.store(-1, std::memory_order_release);
    return 1;
}

const std::vector<std::int64_t>& OS_Time::GetStaticYearStarts()
{
    static const std::vector<std::int64_t> table = []
    {
        std::vector<std::int64_t> t;
        t.reserve(51);
        t.push_back(0);
        // Each cycle is 1461 days, and the four offsets are the starts of its second, third and
        // fourth year and of the next cycle. Twelve cycles reach 2018; the last two years are
        // added singly.
        for (std::int64_t k = 0; k < 12; ++k)
            for (std::int64_t s : {31536000LL, 63072000LL, 94694400LL, 126230400LL})
                t.push_back(k * 126230400 + s);
        t.push_back(1546300800);
        t.push_back(1577836800);
        return t;
    }();
    return table;
}

std::int64_t OS_Time::Time_FindYearStart(std::int64_t unixTime)
{
    const auto& table = GetStaticYearStarts();
    // Searched from the latest entry, so 40000000 gives 31536000, and times after 2020 still give
    // the start of 2020.
    for (std::size_t i = table.size(); i-- > 0;)
        if (table[i] <= unixTime) return table[i];
    return -1;
}

void OS_Time::Time_InitYearStart()
{
    m_CreationTime = port::kernel::UnixTimeSeconds();
    m_YearStart = Time_FindYearStart(m_CreationTime);
}

// A given tick source is not owned and must outlive the clock.
OS_Time_Windows::OS_Time_Windows(int mode, double offset, port::kernel::TickSource* ticks)
    : OS_Time(offset), m_Mode(mode), m_Ticks(ticks ? ticks : &port::kernel::MonotonicTickSource())
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // Must precede the base reading, which depends on the mode settled here.
    Time_Windows_InitSource();
    m_BaseCount = Time_Windows_GetRawCounter();
}

OS_Time_Windows::~OS_Time_Windows()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int OS_Time_Windows::Time_Windows_InitSource()
{
    if (m_Mode == 1)
    {
        m_Frequency = 1000000000ULL;
        return 1;
    }
    // Modes other than 1 fall back to 0.
    m_Mode = 0;
    m_Frequency = 1000;
    return 1;
}

std::int64_t OS_Time_Windows::Time_Windows_GetRawCounter()
{
    return m_Mode == 1 ? port::kernel::MonotonicNanoseconds() : m_Ticks->Ticks();
}

std::uint64_t OS_Time_Windows::Time_GetFrequency()
{
    return m_Frequency;
}

std::int64_t OS_Time_Windows::Time_GetCounter()
{
    // Counting from construction keeps a steady source at 0 or above, apart from the -1 that means
    // unset.
    return Time_Windows_GetRawCounter() - m_BaseCount;
}
