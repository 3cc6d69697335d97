// What the scene reads of the presence client, which sits above it: the own user, buddies and
// ignores, the inventory, the session key and auto-login query, the server clock and connection,
// and the requests and local notifications the scene sends. The application controller is the one
// owner: it installs its view of the presence controller while it is published to the scene layer.
// Each answer without a presence controller is "nothing" (null, 0, false, empty). Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class RTTI_Node;
class SGS_UserData;
class SGS_VisualItem;

class SGS_PresenceView : public RTTI_Role<SGS_PresenceView>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGS_PresenceView() = default;

    // ---- the own user ----
    // Null while there is none.
    virtual SGS_UserData* PresenceView_GetOwnUser() { return nullptr; }
    // 1 with the own user's id; 0 while nobody is signed in.
    virtual int32_t PresenceView_GetOwnUserId(int32_t& id)
    {
        (void)id;
        return 0;
    }

    // ---- buddies ----
    // The buddy status of a user id (1 buddy).
    virtual int32_t PresenceView_GetBuddyStatus(int32_t userId)
    {
        (void)userId;
        return 0;
    }
    // The roster's buddy of the user id with its presence state; false when not there.
    virtual bool PresenceView_FindBuddy(int32_t userId, int32_t& presenceState)
    {
        (void)userId;
        (void)presenceState;
        return false;
    }
    // 1 while the user of the id is ignored, 0 when not; -1 without an answer (a user's ignore flag
    // keeps its value).
    virtual int32_t PresenceView_IsIgnored(int32_t userId)
    {
        (void)userId;
        return -1;
    }
    // BuddyIgnoreStateChanged (user id, ignored) with its sender; null without one.
    virtual EVS_EventT<int32_t, int32_t>* PresenceView_GetBuddyIgnoreStateChanged(RTTI_Node*& sender)
    {
        sender = nullptr;
        return nullptr;
    }

    // ---- inventory ----
    // The type of the owned inventory item of the id; false when not there.
    virtual bool PresenceView_FindInventoryItem(int32_t itemId, int32_t& itemType)
    {
        (void)itemId;
        (void)itemType;
        return false;
    }
    // The owned inventory item of the id; null when not owned.
    virtual SGS_VisualItem* PresenceView_FindOwnedItem(int32_t itemId)
    {
        (void)itemId;
        return nullptr;
    }
    // The owned animation of the id with its template and avatar model numbers; false when not
    // owned.
    virtual bool PresenceView_FindOwnedAnimation(int32_t animationId, int32_t& templateId,
                                                 int32_t& modelNumber)
    {
        (void)animationId;
        (void)templateId;
        (void)modelNumber;
        return false;
    }

    // ---- the session: these carry secrets, never log them ----
    virtual Text PresenceView_GetSessionKey() { return Text(); }
    // The auto-login query (first: it opens the query).
    virtual Text PresenceView_GetAutoLoginString(int32_t first)
    {
        (void)first;
        return Text();
    }

    // ---- the connection ----
    // The server time in milliseconds; false without a clock to read.
    virtual bool PresenceView_GetServerTimeMs(uint64_t& milliseconds)
    {
        (void)milliseconds;
        return false;
    }
    // 1 while the presence connection is up.
    virtual int32_t PresenceView_IsConnected() { return 0; }

    // ---- requests ----
    // The room invitation of a user to a room, a behaviour text to a user, and the "visu" request
    // (the own avatar's look changed).
    virtual void PresenceView_SendRoomInvitation(int32_t userId, int32_t roomId)
    {
        (void)userId;
        (void)roomId;
    }
    virtual void PresenceView_SendBehavior(int32_t userId, const Text& text)
    {
        (void)userId;
        (void)text;
    }
    virtual void PresenceView_SendVisualUpdate() {}
    // The presence controller's local notification: kind, text, second text, id, short display.
    virtual void PresenceView_AddLocalNotification(const Text& kind, const Text& text, const Text& second, int32_t id,
                                                   int32_t shortDisplay)
    {
        (void)kind;
        (void)text;
        (void)second;
        (void)id;
        (void)shortDisplay;
    }
};
