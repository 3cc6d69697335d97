// Named locks: a lock chosen by a path name and an owner key, from a process-wide registry that
// keeps its entries for reuse.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_string.h"
#include "base/os_critical_section.h"

#include <cstdint>
#include <string>

class OS_CriticalSectionStringController
{
public:
    // One named lock; owned by the registry.
    class Node
    {
    public:
        Node() : m_ListNode(this) {}
        const void* m_OwnerKey = nullptr;
        MOS_StringT<24, 1> m_Name;
        OS_CriticalSection m_Lock;
        int64_t m_UseCount = 0;
        CON_ListDLL<Node>::Node m_ListNode;
    };

    OS_CriticalSectionStringController();
    virtual ~OS_CriticalSectionStringController();
    OS_CriticalSectionStringController(const OS_CriticalSectionStringController&) = delete;
    OS_CriticalSectionStringController& operator=(const OS_CriticalSectionStringController&) = delete;

    static OS_CriticalSectionStringController* GetInstance();

    // The entry of that name and owner (a null owner matches any) with its use count raised, or
    // null for an empty name. Names compare case-sensitively.
    Node* CriticalSectionStringController_Acquire(MOS_StringTemp name, const void* ownerKey);
    // Lowers the use count; an unused entry goes to the free list.
    void CriticalSectionStringController_Release(Node* entry);

    int32_t CriticalSectionStringController_GetInUseCount();
    int32_t CriticalSectionStringController_GetFreeCount();

private:
    static bool Matches(const Node* entry, MOS_StringTemp name, const void* ownerKey);

    Node* m_Cache = nullptr;
    CON_ListDLL<Node> m_InUse;
    CON_ListDLL<Node> m_Free;
    OS_CriticalSection m_Lock;
};

class OS_CriticalSectionString : public OS_CriticalSectionBase
{
public:
    OS_CriticalSectionString() = default;
    // Leaves as often as it was entered.
    ~OS_CriticalSectionString() override { CriticalSectionString_LeaveAll(); }
    OS_CriticalSectionString(const OS_CriticalSectionString&) = delete;
    OS_CriticalSectionString& operator=(const OS_CriticalSectionString&) = delete;

    // Assigns the holder to the lock of that name and owner and enters it; an empty name leaves
    // the holder unassigned. Assigning a holder that has an entry is a consistency failure.
    void CriticalSectionString_Assign(MOS_StringTemp name, const void* ownerKey);
    void CriticalSection_Enter() override;
    // The last leave releases the entry and unassigns the holder.
    void CriticalSection_Leave() override;
    void CriticalSectionString_LeaveAll();

    int32_t CriticalSectionString_GetDepth() const { return m_Depth; }
    const OS_CriticalSectionStringController::Node* CriticalSectionString_GetEntry() const { return m_Entry; }

private:
    OS_CriticalSectionStringController::Node* m_Entry = nullptr;
    int32_t m_Depth = 0;
};

// Takes the named lock for the scope's lifetime.
class OS_CriticalSectionStringScope
{
public:
    OS_CriticalSectionStringScope(const void* ownerKey, MOS_StringTemp name)
    {
        m_Lock.CriticalSectionString_Assign(name, ownerKey);
    }
    OS_CriticalSectionStringScope(const void* ownerKey, const std::u16string& name)
        : OS_CriticalSectionStringScope(ownerKey, MOS_StringTemp(name.data(), int32_t(name.size())))
    {
    }
    OS_CriticalSectionStringScope(const OS_CriticalSectionStringScope&) = delete;
    OS_CriticalSectionStringScope& operator=(const OS_CriticalSectionStringScope&) = delete;

private:
    OS_CriticalSectionString m_Lock;
};
