// A list of rooms ("roomlist", the user's own rooms, and "roominfolist", the rooms asked about),
// whose children are room records named by the list's room counter, and the room record with the
// fields of the room information messages. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <vector>

namespace EVS_Tag
{
struct RoomDataChanged;
struct RoomListChanged;
struct RoomListCleared;
} // namespace EVS_Tag

class SGP_Room : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_Room)

public:
    using Text = MOS_StringT<24, 1>;

    SGP_Room();
    ~SGP_Room() override;

    // Stores every field (ap and p as flags: set when not 0), then raises RoomDataChanged.
    void Room_Set(int32_t roomId, int32_t templateId, int32_t ownerId, const Text& ownerName, const Text& roomName,
                  const Text& tags, const Text& imageURL, const Text& ac, int32_t users, int32_t maxUsers,
                  const Text& country, int32_t visits, int32_t pu, int32_t aa, int32_t ap, int32_t amountQX,
                  int32_t amountQZ, int32_t p, const Text& metaText);

    EVS_Event0<SGP_Room, EVS_Tag::RoomDataChanged> RoomDataChanged;

    // "id", "tid", "oid", "oname", "name", "tags", "imageurl", "ac", "users", "maxusers",
    // "country", "visits", "pu", "aa", "ap", "tqx", "tqz", "p", "meta".
    int32_t m_RoomId = 0;
    int32_t m_TemplateId = 0;
    int32_t m_OwnerId = 0;
    Text m_OwnerName;
    Text m_RoomName;
    Text m_Tags;
    Text m_ImageURL;
    Text m_Ac;
    int32_t m_Users = 0;
    int32_t m_MaxUsers = 0;
    Text m_Country;
    int32_t m_Visits = 0;
    // The value the room session keeps as the room's dress code.
    int32_t m_Pu = 0;
    int32_t m_Aa = 0;
    int32_t m_Ap = 0;
    int32_t m_AmountQX = 0;
    int32_t m_AmountQZ = 0;
    int32_t m_P = 0;
    Text m_Meta;
};

class SGP_RoomList : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_RoomList)

public:
    using Text = SGP_Room::Text;

    SGP_RoomList();
    ~SGP_RoomList() override;

    // The room record with the id; null when none.
    SGP_Room* RoomList_FindRoom(int32_t roomId) const;
    // The rooms in child order (out is emptied first); with sorted by room id, highest first.
    void RoomList_GetRooms(std::vector<SGP_Room*>& out, bool sorted) const;
    // Updates the room of the id by the update rules (0, -1 and empty texts mostly mean not sent),
    // or adds it under the next counter value with every value as sent; raises RoomListChanged.
    void RoomList_UpdateRoom(int32_t roomId, int32_t templateId, int32_t ownerId, const Text& ownerName,
                             const Text& roomName, const Text& tags, const Text& imageURL, const Text& ac,
                             int32_t users, int32_t maxUsers, const Text& country, int32_t visits, int32_t pu,
                             int32_t aa, int32_t ap, int32_t amountQX, int32_t amountQZ, int32_t p,
                             const Text& metaText);
    // Deletes every room at the end of the frame and raises RoomListCleared; the counter goes on.
    void RoomList_Clear();

    EVS_Event0<SGP_RoomList, EVS_Tag::RoomListChanged> RoomListChanged;
    EVS_Event0<SGP_RoomList, EVS_Tag::RoomListCleared> RoomListCleared;

    // Names new rooms; never reset.
    int32_t m_RoomCounter = 0;
};
