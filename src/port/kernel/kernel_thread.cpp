// Threads and events of the kernel port: POSIX threads, a mutex and a condition variable.
#include "port/kernel/kernel_thread.h"
#include "port/kernel/kernel_crash.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace port::kernel
{

// Shared by the running thread, through self, and by any number of handles, through shared_ptr.
// The fields entry, argument and name are written before the thread starts and only read
// afterwards; ended is guarded by mutex.
class ThreadState
{
public:
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
    std::string name;
    std::mutex mutex;
    std::condition_variable ended_cv;
    bool ended = false;
    // Keeps the state alive while the thread runs.
    std::shared_ptr<ThreadState> self;
};

namespace
{
// Guards both fault values, so that starts on several threads together use up exactly the count
// that was set.
std::mutex g_FaultMutex;
int g_FaultCount = 0;
int g_FaultError = 0;

// Threads run detached: their end is the ended flag, which any number of waiters may watch.
void* Trampoline(void* p)
{
    auto* state = static_cast<ThreadState*>(p);
    PrepareThreadCrashStack();
    if (!state->name.empty()) SetCurrentThreadName(state->name);
    state->entry(state->argument);
    // Declared before the lock so that it is destroyed after it. If the handles are gone, self is
    // the last owner, and dropping it while the lock is held would destroy a locked mutex.
    std::shared_ptr<ThreadState> keep;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ended = true;
    keep = std::move(state->self);
    state->ended_cv.notify_all();
    return nullptr;
}
} // namespace

bool ThreadHandle::Wait() const
{
    if (!m_State) return true;
    std::unique_lock<std::mutex> lock(m_State->mutex);
    // ended is never cleared again, so a late or repeated wait returns at once; the predicate also
    // absorbs spurious wake-ups.
    m_State->ended_cv.wait(lock, [&] { return m_State->ended; });
    return true;
}

bool ThreadHandle::HasEnded() const
{
    if (!m_State) return true;
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->ended;
}

ThreadHandle StartThread(void (*entry)(void*), void* argument, std::string_view system_name, int& error)
{
    error = 0;
    {
        std::lock_guard<std::mutex> lock(g_FaultMutex);
        if (g_FaultCount > 0)
        {
            --g_FaultCount;
            error = g_FaultError;
            return ThreadHandle();
        }
    }
    auto state = std::make_shared<ThreadState>();
    state->entry = entry;
    state->argument = argument;
    state->name = std::string(system_name);
    // The new thread gets only a raw pointer, so the state owns itself before pthread_create.
    // Trampoline breaks this cycle at the thread's end; after a failed start it is broken below,
    // else the state would leak.
    state->self = state;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, &Trampoline, state.get());
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        state->self.reset();
        error = result;
        return ThreadHandle();
    }
    return ThreadHandle(std::move(state));
}

void SetThreadStartFault(int count, int error)
{
    std::lock_guard<std::mutex> lock(g_FaultMutex);
    // With count 3 and EAGAIN the next three calls of StartThread fail and the fourth starts a
    // thread.
    g_FaultCount = error ? count : 0;
    g_FaultError = error;
}

std::uint64_t CurrentThreadId()
{
    // Asked from the system once per thread, then read from thread-local storage.
    static thread_local std::uint64_t id = std::uint64_t(::syscall(SYS_gettid));
    return id;
}

void SetCurrentThreadName(std::string_view name)
{
    char buffer[16];
    // pthread_setname_np refuses a longer name instead of cutting it: "network-receiver" has 16
    // bytes and becomes "network-receive". The copy also supplies the terminating null that a
    // string_view may lack.
    const std::size_t n = name.size() < 15 ? name.size() : 15;
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    pthread_setname_np(pthread_self(), buffer);
}

std::string GetCurrentThreadName()
{
    char buffer[64] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return std::string();
    return std::string(buffer);
}

std::string ErrorTextUtf8(int error)
{
    char buffer[256] = {};
    // The GNU form may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string(buffer);
}

// The flag is stored, not counted: a Set without a waiter is kept for the next Wait, and two in a
// row count as one.
struct Event::Impl
{
    std::mutex mutex;
    std::condition_variable cv;
    bool manual;
    bool set;
};

Event::Event(bool manual_reset, bool initially_set) : m_Impl(new Impl)
{
    m_Impl->manual = manual_reset;
    m_Impl->set = initially_set;
}

Event::~Event() = default;

void Event::Set()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->set = true;
    // A manual event stays set and frees all waiters; an automatic one can satisfy only a single
    // Wait, so waking more would be wasted.
    if (m_Impl->manual)
        m_Impl->cv.notify_all();
    else
        m_Impl->cv.notify_one();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->set = false;
}

bool Event::Wait(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_Impl->mutex);
    auto ready = [&] { return m_Impl->set; };
    bool got;
    if (milliseconds < 0)
    {
        m_Impl->cv.wait(lock, ready);
        got = true;
    }
    else
        got = m_Impl->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    // Taken back under the same lock that saw it set, so two waiters can't both use one Set.
    if (got && !m_Impl->manual) m_Impl->set = false;
    return got;
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->set;
}

} // namespace port::kernel
