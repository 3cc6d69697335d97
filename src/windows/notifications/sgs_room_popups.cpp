#include "windows/notifications/sgs_room_popups.h"

RTTI_DEFINE_CLASS(SGS_RoomPopups, "SGS_RoomPopups", SGS_Logic)

namespace
{
std::string RoomPopupsPoint(const char* head, const PIG_Point& point)
{
    return std::string(head) + " " + std::to_string(point.x) + "," + std::to_string(point.y);
}
} // namespace

SGS_RoomPopups::SGS_RoomPopups()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_RoomPopups::~SGS_RoomPopups()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_RoomPopups::RoomPopups_Start(const PIG_Point& anchor)
{
    m_Anchor = anchor;
    m_Calls.push_back(RoomPopupsPoint("start", anchor));
}

void SGS_RoomPopups::RoomPopups_SetAnchor(const PIG_Point& anchor)
{
    m_Anchor = anchor;
    m_Calls.push_back(RoomPopupsPoint("anchor", anchor));
}

void SGS_RoomPopups::RoomPopups_ShowAll()
{
    m_Calls.push_back("show");
}

void SGS_RoomPopups::RoomPopups_HideAll()
{
    m_Calls.push_back("hide");
}

void SGS_RoomPopups::RoomPopups_CreateGenericEvent(DAB_Node* notification)
{
    m_Calls.push_back(notification ? "event" : "event none");
}
