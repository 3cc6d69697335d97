// The room session as the scene layer needs it: the room controller above this layer fills it.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"

#include <cstdint>

class RTTI_Node;

class SGS_RoomSession
{
public:
    virtual ~SGS_RoomSession() = default;
    // The room server's web-API messages: id, name, body.
    virtual EVS_EventT<int32_t, MOS_StringT<24, 1>, MOS_StringT<24, 1>>& RoomSession_GetApiMessageReceived() = 0;
    // The room connection's session id.
    virtual MOS_StringT<24, 1> RoomSession_GetSessionId() const = 0;
    // The room server's clock in milliseconds; the largest 64-bit value until it is synchronised.
    virtual int64_t RoomSession_GetServerTimeMs() const = 0;
    // Applies a behaviour text to the user's visual (to the item's for user id 0) and sends it to
    // the room.
    virtual void RoomSession_SendBehavior(int32_t userId, int32_t itemId, const MOS_StringT<24, 1>& text) = 0;

    // The node as a room session; null when it is none.
    static SGS_RoomSession* RoomSession_Of(RTTI_Node* node);
};
