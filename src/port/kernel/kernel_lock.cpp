// Slow path of the re-entrant lock: wait in the kernel until the holder leaves.
#include "port/kernel/kernel_lock.h"

namespace port::kernel
{

void RecursiveLock::EnterContended()
{
    uint32_t state = m_State.exchange(2, std::memory_order_acquire);
    while (state != 0)
    {
        m_State.wait(2, std::memory_order_relaxed);
        state = m_State.exchange(2, std::memory_order_acquire);
    }
}

} // namespace port::kernel
