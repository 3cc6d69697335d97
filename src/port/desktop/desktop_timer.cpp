// Implements desktop_timer.h.
#include "port/desktop/desktop_messages.h"
#include "port/kernel/kernel_crash.h"
#include "port/desktop/desktop_timer.h"

#include <chrono>

namespace port::desktop
{

FrameTimer::~FrameTimer()
{
    Stop();
}

bool FrameTimer::Start(std::uint32_t periodMs, std::uint32_t message)
{
    // A thread that has been started stays joinable until Stop joins it, so a second Start can't
    // assign over a running thread, which would end the process.
    if (m_thread.joinable() || periodMs == 0) return false;
    m_periodMs = periodMs;
    m_message = message;
    m_stop = false;
    m_thread = std::thread([this] {
        kernel::PrepareThreadCrashStack();
        Run();
    });
    return true;
}

void FrameTimer::Stop()
{
    if (!m_thread.joinable()) return;
    {
        // Changing the flag under the mutex keeps it from slipping in between Run's test and its
        // sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FrameTimer::Run()
{
    // Ticks are due on a fixed grid; a late tick is not made up by a burst.
    const auto period = std::chrono::milliseconds(m_periodMs);
    auto due = std::chrono::steady_clock::now() + period;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop)
    {
        if (m_wake.wait_until(lock, due, [this] { return m_stop; })) break;
        PostThreadMessage(m_message, 0, 0);
        m_posted.fetch_add(1);
        const auto now = std::chrono::steady_clock::now();
        due += period;
        // With a period of 16, due 100 and now 150, 116 is past, so the next tick is at 166.
        if (due < now) due = now + period;
    }
}

} // namespace port::desktop
