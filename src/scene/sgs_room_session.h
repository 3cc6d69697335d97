// The room session as the scene layer needs it: the room controller above this layer fills it.
// Main thread only.
#pragma once

#include "base/mat_coordinate_system.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>

class JSN_Section;
class RTTI_Node;
class SGS_UserData;

class SGS_RoomSession
{
public:
    virtual ~SGS_RoomSession() = default;
    // The room server's api replies not tagged "e": transaction id, api name and body (both valid
    // during the event only).
    virtual EVS_EventT<uint64_t, const MOS_StringT<24, 1>*, const MOS_StringT<24, 1>*>&
    RoomSession_GetApiMessageReceived() = 0;
    // The room connection's session id.
    virtual MOS_StringT<24, 1> RoomSession_GetSessionId() const = 0;
    // The room server's clock in milliseconds; the largest 64-bit value until it is synchronised.
    virtual int64_t RoomSession_GetServerTimeMs() const = 0;
    // Applies a behaviour text to the user's visual (to the item's for user id 0) and sends it to
    // the room.
    virtual void RoomSession_SendBehavior(int32_t userId, int32_t itemId, const MOS_StringT<24, 1>& text) = 0;

    // ---- seats and pokes: a session without them answers no holder, no poke and no user ----
    // The node of the session: the sender of its events.
    virtual RTTI_Node* RoomSession_GetNode() { return nullptr; }
    // Asks the room server for the seat's lock; the answer comes as the own user's LockedSlot or
    // SlotLockFailed. Nothing for an empty key.
    virtual void RoomSession_LockSlot(const MOS_StringT<24, 1>&) {}
    // Releases the seat's lock. Nothing for an empty key.
    virtual void RoomSession_UnlockSlot(const MOS_StringT<24, 1>&) {}
    // The id of the first room user holding the seat key (case ignored); -1 for an empty key, no
    // user list or nobody.
    virtual int32_t RoomSession_GetSlotHolder(const MOS_StringT<24, 1>&) const { return -1; }
    // The room's poke of the number: its name and its receiver's user id; false when there is none.
    virtual bool RoomSession_GetPoke(int32_t, MOS_StringT<24, 1>&, int32_t&) const { return false; }
    // Fired with the poke's number when a poke arrives in the room (sender RoomSession_GetNode());
    // null without.
    virtual EVS_EventT<int32_t>* RoomSession_GetPokeReceived() { return nullptr; }
    // The signed-in user's node among the room's users (the one whose seat-lock answers the room
    // raises); null when it is not there.
    virtual SGS_UserData* RoomSession_GetOwnUser() const { return nullptr; }
    // The signed-in user's room permission bits ("permissions"; 0 when missing).
    virtual int32_t RoomSession_GetPermissions() const { return 0; }
    // Asks the room server to pick up the item of the id (nothing without a connection).
    virtual void RoomSession_PickItem(int32_t) {}
    // Makes the room's poke records of the asset from the sender (user id, item id) to every user
    // of the room, the sender skipped when told; locally, no line is sent.
    virtual void RoomSession_PokeAllEntry(int32_t, int32_t, const MOS_StringT<24, 1>&,
                                          const MOS_StringT<24, 1>&, float, int32_t)
    {
    }

    // ---- room editing: a session without them grants nothing and sends nothing ----
    // Whether the own user's rights allow any editing of the room.
    virtual int32_t RoomSession_HasEditPermission() const { return 0; }
    // Whether the own user may move, pick up or link the room's item of the id.
    virtual int32_t RoomSession_CanMoveItem(int32_t) const { return 0; }
    virtual int32_t RoomSession_CanPickUpItem(int32_t) const { return 0; }
    virtual int32_t RoomSession_CanLinkItem(int32_t) const { return 0; }
    // Sends the item's new placement to the room server.
    virtual void RoomSession_MoveItemTo(int32_t, const MAT_CoordinateSystem&) {}
    // Puts the inventory item of the id into the room at the point with the three angles.
    virtual void RoomSession_PutItem(int32_t, const MAT_Vector3&, float, float, float) {}
    // The room's "putmax" (0 or less: no limit) and its item count: the own user's items (own 1)
    // or the other users' (own 0).
    virtual int32_t RoomSession_GetPutMax() const { return 0; }
    virtual int32_t RoomSession_GetItemCount(int32_t) const { return 0; }
    virtual int32_t RoomSession_IsOwnRoom() const { return 0; }
    // Whether the room holds a linked item of kind floor or background.
    virtual int32_t RoomSession_HasDecoFloor() const { return 0; }
    virtual int32_t RoomSession_HasDecoBackground() const { return 0; }

    // ---- pair-animation chat messages: a session without them fires none and sends nothing ----
    // Fired for every pair-animation chat message of the room (sender RoomSession_GetNode()): chat
    // message id, type (11 asked, 12 named, 13 withdrawn), addressed user id, other user id, value
    // and text; null without.
    virtual EVS_EventT<uint64_t, int32_t, int32_t, int32_t, int32_t, MOS_StringT<24, 1>>*
    RoomSession_GetPairAnimChatMessageReceived()
    {
        return nullptr;
    }
    // Sets the state of the room chat message of the id (the chat-edit line).
    virtual void RoomSession_SendChatEditState(uint64_t, const MOS_StringT<24, 1>&) {}
    // Answers the room chat message of the id with the text (the command line).
    virtual void RoomSession_SendCommand(uint64_t, const MOS_StringT<24, 1>&) {}

    // ---- item simulations: a session without them fires none and sends nothing ----
    // Fired for every "simu_item" message (sender RoomSession_GetNode()): item id and the message's
    // JSON; null without.
    virtual EVS_EventT<uint64_t, JSN_Section*>* RoomSession_GetSimuItemUpdate() { return nullptr; }
    // Asks the room server for the item's simulation.
    virtual void RoomSession_SendSimulation(uint64_t) {}
    // The room's scene id ("sceneid"; 0 when missing).
    virtual int32_t RoomSession_GetSceneId() const { return 0; }

    // The node as a room session; null when it is none.
    static SGS_RoomSession* RoomSession_Of(RTTI_Node* node);
};
