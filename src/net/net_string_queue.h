// A FIFO of texts under its own lock; any thread may push and pop.
#pragma once

#include "base/con_stack_fifod.h"
#include "base/mos_string.h"
#include "base/os_critical_section.h"

#include <cstdint>
#include <utility>

class NET_StringQueue
{
public:
    static constexpr uint32_t INITIAL_SLOTS = 32;
    static constexpr uint32_t GROWTH_SLOTS = 16;

    NET_StringQueue() { m_Ring.Stack_Resize(INITIAL_SLOTS, 0); }
    virtual ~NET_StringQueue()
    {
        delete m_Head;
        while (!m_Ring.Stack_IsEmpty()) delete m_Ring.Stack_Pop();
    }
    NET_StringQueue(const NET_StringQueue&) = delete;
    NET_StringQueue& operator=(const NET_StringQueue&) = delete;

    void StringQueue_Push(const MOS_StringT<24, 1>& text)
    {
        auto* slot = new MOS_StringT<24, 1>(text);
        OS_CriticalSectionGuard guard(m_Lock);
        m_Ring.Stack_Push(slot, GROWTH_SLOTS);
    }
    // The oldest text; the empty text when there is none.
    MOS_StringT<24, 1> StringQueue_Pop()
    {
        MOS_StringT<24, 1>* slot = nullptr;
        {
            OS_CriticalSectionGuard guard(m_Lock);
            if (m_Head)
                std::swap(slot, m_Head);
            else if (m_Ring.Stack_IsEmpty())
                return MOS_StringT_GetEmpty();
            else
                slot = m_Ring.Stack_Pop();
        }
        MOS_StringT<24, 1> text = *slot;
        delete slot;
        return text;
    }
    // A copy of the oldest text, left queued; the empty text when there is none.
    MOS_StringT<24, 1> StringQueue_Peek()
    {
        OS_CriticalSectionGuard guard(m_Lock);
        if (!m_Head)
        {
            if (m_Ring.Stack_IsEmpty()) return MOS_StringT_GetEmpty();
            m_Head = m_Ring.Stack_Pop();
        }
        return *m_Head;
    }
    uint32_t StringQueue_GetCount()
    {
        OS_CriticalSectionGuard guard(m_Lock);
        return m_Ring.Stack_GetCount() + (m_Head ? 1 : 0);
    }
    uint32_t StringQueue_GetCapacity()
    {
        OS_CriticalSectionGuard guard(m_Lock);
        return m_Ring.Stack_GetCapacity();
    }

private:
    OS_CriticalSection m_Lock;
    MOS_StringT<24, 1>* m_Head = nullptr;        // the oldest text once peeked, ahead of the ring
    CON_Stack_FIFOD<MOS_StringT<24, 1>*> m_Ring; // owned copies, oldest first
};
