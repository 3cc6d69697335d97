#include "platform/os_critical_section_string.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

struct OS_CriticalSectionString::Entry
{
    port::kernel::RecursiveLock lock;
    int32_t users = 0; // holders assigned to it
    std::pair<const RTTI_Class*, std::u16string> key;
};

namespace
{
// The registry: entries live while some holder is assigned to them.
struct Registry
{
    std::mutex mutex;
    std::map<std::pair<const RTTI_Class*, std::u16string>, std::unique_ptr<OS_CriticalSectionString::Entry>>
        entries;
};

Registry& GetRegistry()
{
    static Registry* registry = new Registry; // never destroyed: holders may outlive the statics
    return *registry;
}
} // namespace

void OS_CriticalSectionString::CriticalSectionString_Assign(const RTTI_Class* owner, std::u16string_view name)
{
    CriticalSectionString_LeaveAll();
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto key = std::make_pair(owner, std::u16string(name));
    auto it = r.entries.find(key);
    if (it == r.entries.end())
    {
        auto entry = std::make_unique<Entry>();
        entry->key = key;
        it = r.entries.emplace(std::move(key), std::move(entry)).first;
    }
    m_Entry = it->second.get();
    ++m_Entry->users;
    m_Depth = 0;
}

void OS_CriticalSectionString::CriticalSectionString_LeaveAll()
{
    if (!m_Entry) return;
    while (m_Depth > 0)
    {
        --m_Depth;
        m_Entry->lock.Leave();
    }
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    if (--m_Entry->users == 0)
    {
        const auto key = m_Entry->key;
        r.entries.erase(key);
    }
    m_Entry = nullptr;
}

void OS_CriticalSectionString::CriticalSection_Enter()
{
    if (!m_Entry) return;
    m_Entry->lock.Enter();
    ++m_Depth;
}

void OS_CriticalSectionString::CriticalSection_Leave()
{
    if (!m_Entry || m_Depth == 0) return;
    --m_Depth;
    m_Entry->lock.Leave();
    if (m_Depth == 0) CriticalSectionString_LeaveAll();
}
