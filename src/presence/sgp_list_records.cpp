/*
 * Gives the three record nodes their runtime classes and copies whole sets of values into their
 * public fields; a setter fires no event, so whoever fills a record has to announce it.
 */
#include "presence/sgp_list_records.h"

RTTI_DEFINE_CLASS(SGP_Invitation, "SGP_Invitation", DAB_Node)
RTTI_DEFINE_CLASS(SGP_Notification, "SGP_Notification", DAB_Node)
RTTI_DEFINE_CLASS(SGP_RandomChat, "SGP_RandomChat", DAB_Node)

// ---- SGP_Invitation ----

SGP_Invitation::SGP_Invitation()
{
    // Balanced by the destructor, so the class knows how many records are alive; the other two
    // classes do the same.
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_Invitation::~SGP_Invitation()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Overwrites every field without checking any, so a reused record keeps nothing of its former
// content.
void SGP_Invitation::Invitation_Set(int32_t number, int32_t fromUserId, int32_t toUserId, int32_t roomId,
                                    const Text& roomName, const Text& ticket, const Text& ac)
{
    m_Number = number;
    m_FromUserId = fromUserId;
    m_ToUserId = toUserId;
    m_RoomId = roomId;
    m_RoomName = roomName;
    m_Ticket = ticket;
    m_Ac = ac;
}

// ---- SGP_Notification ----

SGP_Notification::SGP_Notification()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_Notification::~SGP_Notification()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Writes all twelve fields. The several integers and texts in a row are easily swapped by a caller
// without a type error.
void SGP_Notification::Notification_Set(int32_t number, int32_t kind, int32_t hidingDelay, const Text& user,
                                        int32_t id, const Text& text, const Text& name, const Text& url,
                                        const Text& image, const Text& icon, int32_t type, int32_t sender)
{
    m_Number = number;
    m_Kind = kind;
    m_HidingDelay = hidingDelay;
    m_User = user;
    m_Id = id;
    m_Text = text;
    m_Name = name;
    m_URL = url;
    m_Image = image;
    m_Icon = icon;
    m_Type = type;
    m_Sender = sender;
}

// ---- SGP_RandomChat ----

SGP_RandomChat::SGP_RandomChat()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_RandomChat::~SGP_RandomChat()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// State and time to live change together; to alter only one, pass the other's present value.
void SGP_RandomChat::RandomChat_Set(int32_t state, int32_t timeToLive)
{
    m_State = state;
    m_TimeToLive = timeToLive;
}
