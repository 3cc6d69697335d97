#include "chat/chat_proxy.h"

#include "presence/sgp_presence_services.h"

#include <algorithm>

RTTI_DEFINE_CLASS(ChatProxy, "ChatProxy", RTTI_Node)

namespace
{
ChatProxy* g_ChatProxy = nullptr;
} // namespace

ChatProxy::ChatProxy()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

ChatProxy::~ChatProxy()
{
    if (g_ChatProxy == this) g_ChatProxy = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

ChatProxy* ChatProxy::GetInstance()
{
    return g_ChatProxy;
}

void ChatProxy::ChatProxy_CreateInstance()
{
    if (!g_ChatProxy) g_ChatProxy = new ChatProxy();
}

void ChatProxy::ChatProxy_DeleteInstance()
{
    delete g_ChatProxy;
}

void ChatProxy::ChatProxy_PublishToPresenceLayer(int32_t publish)
{
    SGP_PresenceServices& presence = SGP_GetPresenceServices();
    if (!publish)
    {
        presence.createChatStore = nullptr;
        presence.setChatStoreOwnUser = nullptr;
        return;
    }
    presence.createChatStore = &ChatProxy::ChatProxy_CreateInstance;
    presence.setChatStoreOwnUser = [](int64_t userId, const Text& name, const Text& displayName, const Text& imageURL)
    {
        if (g_ChatProxy)
            g_ChatProxy->ChatProxy_SetOwnUser({static_cast<uint64_t>(userId), name, displayName, imageURL});
    };
}

void ChatProxy::ChatProxy_SetOwnUser(const ChatUser& user)
{
    if (user.id != m_OwnUser.id) m_Threads.clear();
    m_OwnUser = user;
}

int32_t ChatProxy::ChatProxy_GetEntryCount(uint64_t partnerId) const
{
    const auto thread = m_Threads.find(partnerId);
    return thread == m_Threads.end() ? 0 : static_cast<int32_t>(thread->second.size());
}

uint64_t ChatProxy::ChatProxy_GetEntryId(uint64_t partnerId, int32_t index) const
{
    const auto thread = m_Threads.find(partnerId);
    if (thread == m_Threads.end() || index < 0 || size_t(index) >= thread->second.size()) return 0;
    return thread->second[size_t(index)].id;
}

int32_t ChatProxy::ChatProxy_FindEntryIndex(uint64_t partnerId, uint64_t messageId) const
{
    const auto thread = m_Threads.find(partnerId);
    if (!messageId || thread == m_Threads.end()) return -1;
    for (size_t i = thread->second.size(); i-- > 0;)
        if (thread->second[i].id == messageId) return static_cast<int32_t>(i);
    return -1;
}

void ChatProxy::ChatProxy_DeliverEntry(uint64_t partnerId, int32_t index)
{
    const auto thread = m_Threads.find(partnerId);
    if (thread == m_Threads.end() || index < 0 || size_t(index) >= thread->second.size()) return;
    const ChatEntry entry = thread->second[size_t(index)];
    if (entry.id && m_Deliver) m_Deliver(partnerId, entry);
}

void ChatProxy::ChatProxy_AddEntry(uint64_t partnerId, const ChatEntry& entry)
{
    std::vector<ChatEntry>& entries = m_Threads[partnerId];
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry.id,
                                     [](const ChatEntry& stored, uint64_t id) { return stored.id < id; });
    if (at != entries.end() && at->id == entry.id)
        *at = entry;
    else
        entries.insert(at, entry);
}
