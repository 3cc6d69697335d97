// Helpers of the thread tests: a thread running a function, waiting for a condition, a clock.
#pragma once

#include "platform/os_thread.h"
#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class FunctionThread : public OS_Thread
{
public:
    explicit FunctionThread(std::function<void()> function = {}) : m_Function(std::move(function)) {}
    ~FunctionThread() override { Thread_WaitForEnd(); }
    int32_t Run() override
    {
        if (m_Function) m_Function();
        return 0;
    }
    std::function<void()> m_Function;
};

// Spins until the condition holds; false after a generous limit (a hang, not a timing test).
template <class F> bool WaitUntil(F condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

// Installs an application clock whose milliseconds the test sets; restores the former one.
class ManualClock : public port::kernel::TickSource
{
public:
    ManualClock() : m_Clock(0, 0.0, this)
    {
        m_Former = OS_ApplicationTime.exchange(&m_Clock);
        m_Clock.Time_GetSeconds(); // the first reading starts the clock at 0
    }
    ~ManualClock() override { OS_ApplicationTime.store(m_Former); }
    std::int64_t Ticks() override
    {
        m_Reads.fetch_add(1);
        return m_Now.load();
    }
    void SetSeconds(double seconds) { m_Now.store(std::int64_t(seconds * 1000.0 + 0.5)); }
    void Advance(double seconds) { m_Now.fetch_add(std::int64_t(seconds * 1000.0 + 0.5)); }
    // Moves on only once the clock was read since the last step, so a thread that polls it sees
    // every step however slowly it is scheduled; false when nobody has read it yet.
    bool AdvanceAfterRead(double seconds)
    {
        const std::int64_t reads = m_Reads.load();
        if (reads == m_ReadsAtStep) return false;
        m_ReadsAtStep = reads;
        Advance(seconds);
        return true;
    }

private:
    std::atomic<std::int64_t> m_Now{0};
    std::atomic<std::int64_t> m_Reads{0};
    std::int64_t m_ReadsAtStep = -1;
    OS_Time_Windows m_Clock;
    OS_Time* m_Former = nullptr;
};
