// Re-entrant lock of the kernel layer (POSIX recursive mutex behind a standard-typed interface).
#pragma once

#include <cstddef>

namespace port::kernel
{

// A recursive mutex. The owning thread may enter again and must leave as often as it entered.
// Thread-safe; never fails once constructed (a failed creation aborts the process).
class RecursiveLock
{
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // Blocks until the calling thread owns the lock.
    void Enter();
    // Gives up one level of ownership; the caller must own the lock.
    void Leave();

private:
    alignas(16) unsigned char m_Storage[64];
};

} // namespace port::kernel
