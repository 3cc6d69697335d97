/*
 * Hands out locks by name and owner key. A holder acquires an entry from the registry, enters the
 * entry's lock, and on its last leave unlocks it and returns the entry. Entries move between an
 * in-use and a free list under the registry's own lock, which is held for the bookkeeping but not
 * while waiting for a named lock.
 */
#include "platform/os_critical_section_string.h"

#include "base/mos_static.h"
#include "base/mos_terminate.h"

OS_CriticalSectionStringController::OS_CriticalSectionStringController()
{
    for (int i = 0; i < 8; ++i) m_Free.ListDLL_AppendNode(&(new Node)->m_ListNode);
}

OS_CriticalSectionStringController::~OS_CriticalSectionStringController()
{
    for (CON_ListDLL<Node>* list : {&m_InUse, &m_Free})
        while (auto* node = list->ListDLL_GetFirst())
        {
            list->ListBase_Unlink(node);
            delete node->Node_GetItem();
        }
}

OS_CriticalSectionStringController* OS_CriticalSectionStringController::GetInstance()
{
    static MOS_Static::Node<OS_CriticalSectionStringController, 1> node;
    return node.Node_GetInstance();
}

bool OS_CriticalSectionStringController::Matches(const Node* entry, MOS_StringTemp name, const void* ownerKey)
{
    // The wildcard works one way: a request without owner matches an entry of any owner, but a
    // request with an owner does not match an entry made without one and gets a separate lock.
    if (ownerKey && entry->m_OwnerKey != ownerKey) return false;
    if (entry->m_Name.StringMemory_GetLength() != name.m_Length) return false;
    const char16_t* text = entry->m_Name.StringMemory_GetText();
    for (int32_t i = 0; i < name.m_Length; ++i)
        if (text[i] != name.m_Text[i]) return false;
    return true;
}

OS_CriticalSectionStringController::Node*
OS_CriticalSectionStringController::CriticalSectionStringController_Acquire(MOS_StringTemp name,
                                                                            const void* ownerKey)
{
    if (name.m_Length <= 0) return nullptr;
    OS_CriticalSectionGuard lock(m_Lock);
    if (!m_Cache || !Matches(m_Cache, name, ownerKey))
    {
        m_Cache = nullptr;
        for (auto* n = m_InUse.ListDLL_GetFirst(); n; n = n->Node_GetNext())
            if (Matches(n->Node_GetItem(), name, ownerKey))
            {
                m_Cache = n->Node_GetItem();
                break;
            }
    }
    if (!m_Cache)
    {
        Node* entry;
        if (auto* n = m_Free.ListDLL_GetFirst())
            entry = n->Node_GetItem();
        else
            entry = new Node;
        m_InUse.ListDLL_AppendNode(&entry->m_ListNode);
        entry->m_Name = name;
        entry->m_OwnerKey = ownerKey;
        entry->m_UseCount = 0;
        m_Cache = entry;
    }
    // Counted before the caller waits for the named lock. With two users the count is 2, and the
    // first release leaves 1, so the entry is not recycled under the second.
    ++m_Cache->m_UseCount;
    return m_Cache;
}

void OS_CriticalSectionStringController::CriticalSectionStringController_Release(Node* entry)
{
    if (!entry) return;
    OS_CriticalSectionGuard lock(m_Lock);
    if (--entry->m_UseCount == 0)
    {
        // A freed entry keeps its name, so a stale cache could hand it out while it sits in the
        // free list.
        if (m_Cache == entry) m_Cache = nullptr;
        m_Free.ListDLL_AppendNode(&entry->m_ListNode);
    }
}

int32_t OS_CriticalSectionStringController::CriticalSectionStringController_GetInUseCount()
{
    OS_CriticalSectionGuard lock(m_Lock);
    return m_InUse.ListDLL_GetCount();
}

int32_t OS_CriticalSectionStringController::CriticalSectionStringController_GetFreeCount()
{
    OS_CriticalSectionGuard lock(m_Lock);
    return m_Free.ListDLL_GetCount();
}

void OS_CriticalSectionString::CriticalSectionString_Assign(MOS_StringTemp name, const void* ownerKey)
{
    if (MOS_CheckFlag && m_Entry)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("OS_CriticalSectionString()", "section could not be reassigned");
    }
    m_Entry = OS_CriticalSectionStringController::GetInstance()->CriticalSectionStringController_Acquire(
        name, ownerKey);
    CriticalSection_Enter();
}

void OS_CriticalSectionString::CriticalSection_Enter()
{
    if (!m_Entry) return;
    m_Entry->m_Lock.CriticalSection_Enter();
    ++m_Depth;
}

void OS_CriticalSectionString::CriticalSection_Leave()
{
    if (!m_Entry || m_Depth <= 0) return;
    --m_Depth;
    // Unlocking comes before the release, because a released entry can be given to another thread
    // under a new name. After an assign and one more enter the depth is 2, and the second leave
    // releases.
    m_Entry->m_Lock.CriticalSection_Leave();
    if (m_Depth == 0)
    {
        OS_CriticalSectionStringController::GetInstance()->CriticalSectionStringController_Release(m_Entry);
        m_Entry = nullptr;
    }
}

// At depth 3 this leaves three times, and the third gives the entry back; at depth 0 it does
// nothing.
void OS_CriticalSectionString::CriticalSectionString_LeaveAll()
{
    while (m_Depth > 0) CriticalSection_Leave();
}
