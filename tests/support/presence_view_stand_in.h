// The tests' stand-in of the presence view: each answer comes from its entry, and an empty entry
// answers nothing, as no view does. The one instance installs itself
// whenever a test reaches it (an owner installed since, such as an application controller, is
// replaced).
#pragma once

#include "scene/sgs_presence_view.h"

#include <functional>

// Answers the scene's presence queries from std::function entries that a test fills in, and hands
// presence sends to such entries. Each override checks its entry before the call, so an unset one
// gives a fixed result or drops the send. The entries live in one static object:
// TST_GetPresenceView() installs it as the role and returns it for filling, while
// TST_ClearPresenceView() empties the entries without installing anything.
class TST_PresenceView final : public SGS_PresenceView
{
public:
    TST_PresenceView() = default;
    // Lets TST_ClearPresenceView() reset every entry in one assignment. As no move assignment is
    // declared, the temporary's empty functions are copied over the set ones.
    TST_PresenceView& operator=(const TST_PresenceView&) = default;
    ~TST_PresenceView() override { Role_Remove(this); }

    std::function<SGS_UserData*()> ownUser;
    std::function<int32_t(int32_t& id)> ownUserId;
    std::function<int32_t(int32_t userId)> buddyStatus;
    std::function<bool(int32_t userId, int32_t& presenceState)> findBuddy;
    std::function<int32_t(int32_t userId)> isIgnored;
    std::function<EVS_EventT<int32_t, int32_t>*(RTTI_Node*& sender)> buddyIgnoreStateChanged;
    std::function<bool(int32_t itemId, int32_t& itemType)> findInventoryItem;
    std::function<SGS_VisualItem*(int32_t itemId)> findOwnedItem;
    std::function<bool(int32_t animationId, int32_t& templateId, int32_t& modelNumber)> findOwnedAnimation;
    std::function<Text()> presenceSessionKey;
    std::function<Text(int32_t first)> autoLoginString;
    std::function<uint64_t()> serverTimeMs;
    std::function<int32_t()> isPresenceConnected;
    std::function<void(int32_t userId, int32_t roomId)> sendRoomInvitation;
    std::function<void(int32_t userId, const Text& text)> sendPresenceBehavior;
    std::function<void()> sendPresenceVisu;
    std::function<void(const Text& kind, const Text& text, const Text& second, int32_t id, int32_t shortDisplay)>
        addLocalNotification;

    SGS_UserData* PresenceView_GetOwnUser() override { return ownUser ? ownUser() : nullptr; }
    // Without an entry the result is 0 and id keeps what the caller had in it.
    int32_t PresenceView_GetOwnUserId(int32_t& id) override { return ownUserId ? ownUserId(id) : 0; }
    int32_t PresenceView_GetBuddyStatus(int32_t userId) override
    {
        return buddyStatus ? buddyStatus(userId) : 0;
    }
    bool PresenceView_FindBuddy(int32_t userId, int32_t& state) override
    {
        return findBuddy && findBuddy(userId, state);
    }
    // The default here is -1, where the other integer queries give 0.
    int32_t PresenceView_IsIgnored(int32_t userId) override { return isIgnored ? isIgnored(userId) : -1; }
    EVS_EventT<int32_t, int32_t>* PresenceView_GetBuddyIgnoreStateChanged(RTTI_Node*& sender) override
    {
        // Cleared before the entry runs, so the caller gets a null sender when the entry is unset
        // or leaves it alone.
        sender = nullptr;
        return buddyIgnoreStateChanged ? buddyIgnoreStateChanged(sender) : nullptr;
    }
    bool PresenceView_FindInventoryItem(int32_t itemId, int32_t& itemType) override
    {
        // An unset entry reads as not found and leaves itemType as it was.
        return findInventoryItem && findInventoryItem(itemId, itemType);
    }
    SGS_VisualItem* PresenceView_FindOwnedItem(int32_t itemId) override
    {
        return findOwnedItem ? findOwnedItem(itemId) : nullptr;
    }
    bool PresenceView_FindOwnedAnimation(int32_t animationId, int32_t& templateId, int32_t& model) override
    {
        return findOwnedAnimation && findOwnedAnimation(animationId, templateId, model);
    }
    Text PresenceView_GetSessionKey() override { return presenceSessionKey ? presenceSessionKey() : Text(); }
    Text PresenceView_GetAutoLoginString(int32_t first) override
    {
        return autoLoginString ? autoLoginString(first) : Text();
    }
    bool PresenceView_GetServerTimeMs(uint64_t& milliseconds) override
    {
        // milliseconds is written only when an entry exists. The entry cannot report failure, so a
        // test leaves it unset to play a missing server time.
        if (!serverTimeMs) return false;
        milliseconds = serverTimeMs();
        return true;
    }
    int32_t PresenceView_IsConnected() override { return isPresenceConnected ? isPresenceConnected() : 0; }
    void PresenceView_SendRoomInvitation(int32_t userId, int32_t roomId) override
    {
        if (sendRoomInvitation) sendRoomInvitation(userId, roomId);
    }
    void PresenceView_SendBehavior(int32_t userId, const Text& text) override
    {
        if (sendPresenceBehavior) sendPresenceBehavior(userId, text);
    }
    void PresenceView_SendVisualUpdate() override
    {
        if (sendPresenceVisu) sendPresenceVisu();
    }
    void PresenceView_AddLocalNotification(const Text& kind, const Text& text, const Text& second, int32_t id,
                                           int32_t shortDisplay) override
    {
        if (addLocalNotification) addLocalNotification(kind, text, second, id, shortDisplay);
    }
};

inline TST_PresenceView& TST_PresenceViewInstance()
{
    // Built on the first call and shared by all files that include this header. Its destructor
    // calls Role_Remove at program end.
    static TST_PresenceView view;
    return view;
}

// The stand-in, installed.
inline TST_PresenceView& TST_GetPresenceView()
{
    TST_PresenceView& view = TST_PresenceViewInstance();
    SGS_PresenceView::Role_Install(&view);
    return view;
}

// Empties every entry of the stand-in (where a test empties the scene's hooks).
inline void TST_ClearPresenceView()
{
    // The static object keeps its entries from one test to the next, so clear them before anything
    // they captured by reference goes away.
    TST_PresenceViewInstance() = TST_PresenceView();
}
