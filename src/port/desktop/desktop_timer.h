// The frame timer of the desktop port: a thread that posts a thread message into SDL's queue at a
// fixed period, so that a main loop waiting for messages wakes up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace port::desktop
{

class FrameTimer
{
public:
    FrameTimer() = default;
    // Stops the thread.
    ~FrameTimer();
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    // Starts posting message (wParam 0, lParam 0) every periodMs milliseconds (at least 1) from a
    // thread of its own; the first post comes one period after the start. False when running
    // already or the period is not positive. Main thread.
    bool Start(std::uint32_t periodMs, std::uint32_t message);
    // Stops and joins the thread; nothing is posted after it returns. Main thread.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    std::uint32_t PeriodMs() const { return m_periodMs; }
    // Messages posted so far.
    std::uint64_t Posted() const { return m_posted.load(); }

private:
    void Run();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::uint32_t m_periodMs = 0;
    std::uint32_t m_message = 0;
    std::atomic<std::uint64_t> m_posted{0};
};

} // namespace port::desktop
