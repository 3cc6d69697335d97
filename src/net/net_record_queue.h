// The result queues of the request threads: records made on the heap, handed over under a lock.
#pragma once

#include "base/con_stack_fifod.h"
#include "base/os_critical_section.h"

// Takes the oldest record out of queue under lock, copies it to out and frees it; false when the
// queue is empty.
template <class T> bool NET_PopRecord(OS_CriticalSection& lock, CON_Stack_FIFOD<T*>& queue, T& out)
{
    T* record = nullptr;
    {
        OS_CriticalSectionGuard guard(lock);
        if (queue.Stack_IsEmpty()) return false;
        record = queue.Stack_Pop();
    }
    out = *record;
    delete record;
    return true;
}
