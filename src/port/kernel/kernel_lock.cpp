// Slow path of the re-entrant lock: a short spin, then wait in the kernel until the holder leaves.
#include "port/kernel/kernel_lock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace port::kernel
{

namespace
{

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Most holders leave after a few hundred instructions, far sooner than a sleep in the kernel
// ends; a bounded spin catches them without a system call.
constexpr int SpinRounds = 300;

} // namespace

void RecursiveLock::EnterContended()
{
    for (int i = 0; i < SpinRounds; ++i)
    {
        CpuRelax();
        uint32_t expected = 0;
        if (m_State.load(std::memory_order_relaxed) == 0 &&
            m_State.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Once a thread has slept it takes the lock only as 2, so that the next leave wakes the others.
    while (m_State.exchange(2, std::memory_order_acquire) != 0)
    {
        m_State.wait(2, std::memory_order_relaxed);
        for (int i = 0; i < SpinRounds; ++i)
        {
            uint32_t expected = 0;
            if (m_State.load(std::memory_order_relaxed) == 0 &&
                m_State.compare_exchange_weak(expected, 2, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            CpuRelax();
        }
    }
}

} // namespace port::kernel
