// The small records of the presence client's lists: room invitations ("invitations"),
// notifications ("notifications", named by the running number shared with pokes) and random-chat
// requests ("randomchats": the own request "0", a received one "1"). The presence handlers fill
// them; the interface reads them by name. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"

#include <cstdint>

// A room invitation, named by its invitation number.
class SGP_Invitation : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_Invitation)

public:
    using Text = MOS_StringT<24, 1>;

    SGP_Invitation();
    ~SGP_Invitation() override;

    // Stores the fields.
    void Invitation_Set(int32_t number, int32_t fromUserId, int32_t toUserId, int32_t roomId, const Text& roomName,
                        const Text& ticket, const Text& ac);

    int32_t m_Number = -1;
    // "fid", "tid", "id", "name", "ticket", "ac".
    int32_t m_FromUserId = -1;
    int32_t m_ToUserId = -1;
    int32_t m_RoomId = -1;
    Text m_RoomName;
    Text m_Ticket;
    Text m_Ac;
};

// A notification as its balloon shows it.
class SGP_Notification : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_Notification)

public:
    using Text = MOS_StringT<24, 1>;

    // The kind words.
    enum KIND : int32_t
    {
        KIND_GENERIC = 0,
        KIND_ITEM_RECEIVE = 1,
        KIND_ANIM_RECEIVE = 2,
        KIND_ROOM_RECEIVE = 3,
    };

    SGP_Notification();
    ~SGP_Notification() override;

    // Stores the fields.
    void Notification_Set(int32_t number, int32_t kind, int32_t hidingDelay, const Text& user, int32_t id,
                          const Text& text, const Text& name, const Text& url, const Text& image, const Text& icon,
                          int32_t type, int32_t sender);

    int32_t m_Number = -1;
    int32_t m_Kind = -1;
    // Seconds of display; 0 never hides.
    int32_t m_HidingDelay = -1;
    Text m_User;
    int32_t m_Id = -1;
    Text m_Text;
    Text m_Name;
    Text m_URL;
    Text m_Image;
    Text m_Icon;
    int32_t m_Type = -1;
    int32_t m_Sender = -1;
};

// A random-chat request.
class SGP_RandomChat : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_RandomChat)

public:
    SGP_RandomChat();
    ~SGP_RandomChat() override;

    // Stores the fields.
    void RandomChat_Set(int32_t state, int32_t timeToLive);

    // 0 the own request when made, 1 a received one; the own request's status 2 pending, 3 ok,
    // 4 failed.
    int32_t m_State = -1;
    // The "ttl" of a received request; 0 for the own one.
    int32_t m_TimeToLive = -1;
};
