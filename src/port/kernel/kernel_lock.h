// Re-entrant lock of the kernel layer: an owner word and a futex-style state over std::atomic, so
// that entering and leaving an uncontended lock stay inline.
#pragma once

#include <atomic>
#include <cstdint>

namespace port::kernel
{

// A recursive mutex. The owning thread may enter again and must leave as often as it entered.
// Thread-safe; a contended enter spins briefly, then sleeps in the kernel (atomic wait).
class RecursiveLock
{
public:
    RecursiveLock() = default;
    ~RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // Blocks until the calling thread owns the lock.
    void Enter()
    {
        const void* self = Self();
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        uint32_t expected = 0;
        if (!m_State.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            EnterContended();
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }
    // Gives up one level of ownership; the caller must own the lock.
    void Leave()
    {
        if (--m_Depth != 0) return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        if (m_State.exchange(0, std::memory_order_release) == 2) m_State.notify_one();
    }

private:
    // A per-thread address that names the calling thread.
    static const void* Self()
    {
        static thread_local char tag;
        return &tag;
    }
    void EnterContended();

    std::atomic<const void*> m_Owner{nullptr};
    // 0 free, 1 held, 2 held with possible waiters.
    std::atomic<uint32_t> m_State{0};
    uint32_t m_Depth = 0;
};

} // namespace port::kernel
