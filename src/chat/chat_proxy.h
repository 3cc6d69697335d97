// The process-wide private-chat store: one thread of entries per chat partner, ordered by message
// id, read by the chat sessions by index. So far it keeps what it is given and hands entries back
// as received lines through its delivery hook; the server calls and cache files come with the
// store's own protocol. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class ChatProxy : public RTTI_Node
{
    RTTI_DECLARE_CLASS(ChatProxy)

public:
    using Text = MOS_StringT<24, 1>;

    struct ChatUser
    {
        uint64_t id = 0;
        Text name;
        Text displayName;
        Text imageURL;
    };
    // One stored message: its id, author, server time and chat data.
    struct ChatEntry
    {
        uint64_t id = 0;
        uint64_t senderId = 0;
        uint64_t time = 0;
        Text data;
    };

    ChatProxy();
    ~ChatProxy() override;

    // The one store, or null before it is made.
    static ChatProxy* GetInstance();
    // Makes the one store when none exists.
    static void ChatProxy_CreateInstance();
    static void ChatProxy_DeleteInstance();
    // Fills the presence layer's store hooks (publish 1) or clears them (0).
    static void ChatProxy_PublishToPresenceLayer(int32_t publish);

    void ChatProxy_SetOwnUser(const ChatUser& user);
    const ChatUser& ChatProxy_GetOwnUser() const { return m_OwnUser; }

    // ---- indexed access of a partner's thread ----
    // Entries of the thread; 0 when there is none.
    int32_t ChatProxy_GetEntryCount(uint64_t partnerId) const;
    // The message id at the index; 0 out of range.
    uint64_t ChatProxy_GetEntryId(uint64_t partnerId, int32_t index) const;
    // The index of the message id, searched from the newest; -1 when absent or for id 0.
    int32_t ChatProxy_FindEntryIndex(uint64_t partnerId, uint64_t messageId) const;
    // Hands the entry at the index to the delivery hook as a received line (nothing for id 0).
    void ChatProxy_DeliverEntry(uint64_t partnerId, int32_t index);
    // Stores an entry in the partner's thread by its id (an entry of the same id is replaced).
    void ChatProxy_AddEntry(uint64_t partnerId, const ChatEntry& entry);

    // Where delivered entries go: the received-text handler of the presence client (partner, entry).
    std::function<void(uint64_t partnerId, const ChatEntry& entry)> m_Deliver;

private:
    ChatUser m_OwnUser;
    std::map<uint64_t, std::vector<ChatEntry>> m_Threads;
};
