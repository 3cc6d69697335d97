// What the chat layer reports to the interface controller, which sits above it: the pair-animation
// events of the chat lines, the refusals of a room entry (each with the room's name) and GUI events
// by name. The interface controller is the one owner: it installs itself while it is published to
// the chat layer. Without an owner nothing is reported. Reports run on the caller's thread, under
// the application lock (the room login thread reports its refusals).
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class SGC_ChatEvents : public RTTI_Role<SGC_ChatEvents>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGC_ChatEvents() = default;

    // Accepted, rejected and canceled carry the JSON payload text; the status change the message id.
    virtual void ChatEvents_PairAnimationAccepted(const Text& payload) { (void)payload; }
    virtual void ChatEvents_PairAnimationRejected(const Text& payload) { (void)payload; }
    virtual void ChatEvents_PairAnimationCanceled(const Text& payload) { (void)payload; }
    virtual void ChatEvents_PairAnimationStatusChanged(uint64_t messageId) { (void)messageId; }
    // The pair-animation request of a chat line.
    virtual void ChatEvents_PairAnimationRequest(uint64_t messageId, int64_t senderId, const Text& senderName,
                                                 int64_t receiverId, int64_t roomId)
    {
        (void)messageId;
        (void)senderId;
        (void)senderName;
        (void)receiverId;
        (void)roomId;
    }

    virtual void ChatEvents_RoomLocked(const Text& roomName) { (void)roomName; }
    virtual void ChatEvents_RoomFull(const Text& roomName) { (void)roomName; }
    virtual void ChatEvents_OfficialRoomFull(const Text& roomName) { (void)roomName; }
    virtual void ChatEvents_UserBanned(const Text& roomName) { (void)roomName; }

    // GUI events by name, without and with an integer.
    virtual void ChatEvents_FireEvent(const MOS_StringTemp& name) { (void)name; }
    virtual void ChatEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value)
    {
        (void)name;
        (void)value;
    }
};
