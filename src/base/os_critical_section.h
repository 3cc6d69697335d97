// Plain critical sections: the lock interface, the re-entrant lock held by value and the one scoped
// lock for them.
#pragma once

#include "port/kernel/kernel_lock.h"

class OS_CriticalSectionBase
{
public:
    virtual ~OS_CriticalSectionBase() = default;
    virtual void CriticalSection_Enter() {}
    virtual void CriticalSection_Leave() {}
};

// Recursive: the owning thread may enter again and must leave as often as it entered.
class OS_CriticalSection : public OS_CriticalSectionBase
{
public:
    OS_CriticalSection() = default;
    ~OS_CriticalSection() override = default;
    OS_CriticalSection(const OS_CriticalSection&) = delete;
    OS_CriticalSection& operator=(const OS_CriticalSection&) = delete;

    void CriticalSection_Enter() final { m_Lock.Enter(); }
    void CriticalSection_Leave() final { m_Lock.Leave(); }

private:
    port::kernel::RecursiveLock m_Lock;
};

// Enters the lock when made and leaves it when destroyed (also when a fatal stop unwinds); a null
// lock is neither entered nor left. Templated so that the final methods of OS_CriticalSection are
// called directly.
template <class Lock> class OS_CriticalSectionGuard
{
public:
    explicit OS_CriticalSectionGuard(Lock* lock) : m_Lock(lock)
    {
        if (m_Lock) m_Lock->CriticalSection_Enter();
    }
    explicit OS_CriticalSectionGuard(Lock& lock) : OS_CriticalSectionGuard(&lock) {}
    ~OS_CriticalSectionGuard()
    {
        if (m_Lock) m_Lock->CriticalSection_Leave();
    }
    OS_CriticalSectionGuard(const OS_CriticalSectionGuard&) = delete;
    OS_CriticalSectionGuard& operator=(const OS_CriticalSectionGuard&) = delete;

private:
    Lock* m_Lock;
};

// A copy of a field taken while the lock that guards it is held.
template <class Lock, class T> T OS_ReadLocked(Lock& lock, const T& value)
{
    OS_CriticalSectionGuard guard(lock);
    return value;
}
