// Threads and events of the kernel port.
//
// Every operation is thread-safe. Failures are reported by the result, never thrown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace port::kernel
{

class ThreadState;

// An operating-system thread. The handle may be waited for by any number of threads, any
// number of times; dropping the last handle of a running thread lets it run on detached.
class ThreadHandle
{
public:
    ThreadHandle() = default;
    explicit ThreadHandle(std::shared_ptr<ThreadState> state) : m_State(std::move(state)) {}

    // Blocks until the thread's entry has returned; true at once when it already has or when
    // the handle is empty.
    bool Wait() const;
    // True once the entry has returned.
    bool HasEnded() const;
    explicit operator bool() const { return m_State != nullptr; }

private:
    std::shared_ptr<ThreadState> m_State;
};

// Starts a thread that runs entry(argument) at once, named system_name (cut to the 15 bytes
// the system keeps; empty: unnamed). On failure the handle is empty and error holds the errno
// value of the failure.
ThreadHandle StartThread(void (*entry)(void*), void* argument, std::string_view system_name, int& error);

// Makes the next count starts fail with the errno value error (tests; 0 ends the fault).
void SetThreadStartFault(int count, int error);

// The calling thread's system id (never 0).
std::uint64_t CurrentThreadId();

// Names the calling thread (cut to 15 bytes) / reads its name ("" on failure).
void SetCurrentThreadName(std::string_view name);
std::string GetCurrentThreadName();

// The system's text for an errno value.
std::string ErrorText(int error);

// A wake-up flag with manual or automatic reset.
class Event
{
public:
    Event(bool manual_reset, bool initially_set);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set: true when it was set within the time (an automatic-reset
    // event is then reset), false on time-out. A negative time waits without limit; 0 polls.
    bool Wait(int milliseconds);
    // Reads the flag without waiting or resetting.
    bool IsSet() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace port::kernel
