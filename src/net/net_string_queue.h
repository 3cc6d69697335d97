// A FIFO of texts under its own lock; any thread may push and pop.
#pragma once

#include "base/mos_string.h"
#include "platform/os_critical_section.h"

#include <cstdint>
#include <deque>

class NET_StringQueue
{
public:
    NET_StringQueue() = default;
    NET_StringQueue(const NET_StringQueue&) = delete;
    NET_StringQueue& operator=(const NET_StringQueue&) = delete;

    void Queue_Push(const MOS_StringT<24, 1>& text)
    {
        m_Lock.CriticalSection_Enter();
        OS_CriticalSectionGuard guard(&m_Lock);
        m_Texts.push_back(text);
    }
    // The oldest text; empty when there is none.
    MOS_StringT<24, 1> Queue_Pop()
    {
        m_Lock.CriticalSection_Enter();
        OS_CriticalSectionGuard guard(&m_Lock);
        if (m_Texts.empty()) return MOS_StringT<24, 1>();
        MOS_StringT<24, 1> text = m_Texts.front();
        m_Texts.pop_front();
        return text;
    }
    int32_t Queue_GetCount()
    {
        m_Lock.CriticalSection_Enter();
        OS_CriticalSectionGuard guard(&m_Lock);
        return static_cast<int32_t>(m_Texts.size());
    }

private:
    OS_CriticalSection m_Lock;
    std::deque<MOS_StringT<24, 1>> m_Texts;
};
