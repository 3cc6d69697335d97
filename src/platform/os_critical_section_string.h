// Named locks: a re-entrant lock chosen by an owner key and a text (a file name), taken from one
// process-wide registry. Only what the file objects need so far.
#pragma once

#include "platform/os_critical_section.h"

#include <string>
#include <string_view>

class RTTI_Class;

// A holder of one named lock, usually a local variable or a member. Unassigned it does nothing.
// A holder is used by one thread at a time; the lock it names is shared by all holders of the
// same key and text.
class OS_CriticalSectionString : public OS_CriticalSectionBase
{
public:
    struct Entry;

    OS_CriticalSectionString() = default;
    OS_CriticalSectionString(const RTTI_Class* owner, std::u16string_view name)
    {
        CriticalSectionString_Assign(owner, name);
    }
    // Leaves until the depth is 0.
    ~OS_CriticalSectionString() override { CriticalSectionString_LeaveAll(); }
    OS_CriticalSectionString(const OS_CriticalSectionString&) = delete;
    OS_CriticalSectionString& operator=(const OS_CriticalSectionString&) = delete;

    // Names the lock (leaving a lock held before). Enter to take it.
    void CriticalSectionString_Assign(const RTTI_Class* owner, std::u16string_view name);
    // Leaves as often as entered; the holder is unassigned afterwards.
    void CriticalSectionString_LeaveAll();
    bool CriticalSectionString_IsAssigned() const { return m_Entry != nullptr; }
    int32_t CriticalSectionString_GetDepth() const { return m_Depth; }

    // Without an assigned lock both do nothing. Leaving the last level unassigns the holder.
    void CriticalSection_Enter() override;
    void CriticalSection_Leave() override;

private:
    Entry* m_Entry = nullptr;
    int32_t m_Depth = 0;
};

// Enters the holder now and leaves it once when destroyed.
class OS_CriticalSectionStringScope
{
public:
    OS_CriticalSectionStringScope(const RTTI_Class* owner, std::u16string_view name) : m_Lock(owner, name)
    {
        m_Lock.CriticalSection_Enter();
    }
    OS_CriticalSectionStringScope(const OS_CriticalSectionStringScope&) = delete;
    OS_CriticalSectionStringScope& operator=(const OS_CriticalSectionStringScope&) = delete;

private:
    OS_CriticalSectionString m_Lock;
};
