/*
 * Keeps room records as child nodes of a list and merges incoming room data into them.
 * RoomList_UpdateRoom looks a room up by its id: a known room is merged field by field, where some
 * values mean "not sent", while an unknown one is created from a template, attached and filled by
 * Room_Set. A room raises its own RoomDataChanged first and the list's RoomListChanged follows, so
 * list listeners run when the record is complete.
 */
#include "presence/sgp_room_list.h"

#include "presence/sgd_nodes.h"

#include <algorithm>

RTTI_DEFINE_CLASS(SGP_Room, "SGP_Room", DAB_Node)
RTTI_DEFINE_CLASS(SGP_RoomList, "SGP_RoomList", DAB_Node)

// ---- SGP_Room ----

SGP_Room::SGP_Room()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_Room::~SGP_Room()
{
    RoomDataChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGP_Room::Room_Set(int32_t roomId, int32_t templateId, int32_t ownerId, const Text& ownerName,
                        const Text& roomName, const Text& tags, const Text& imageURL, const Text& ac, int32_t users,
                        int32_t maxUsers, const Text& country, int32_t visits, int32_t pu, int32_t aa, int32_t ap,
                        int32_t amountQX, int32_t amountQZ, int32_t p, const Text& metaText)
{
    m_RoomId = roomId;
    m_TemplateId = templateId;
    m_OwnerId = ownerId;
    m_OwnerName = ownerName;
    m_RoomName = roomName;
    m_Tags = tags;
    m_ImageURL = imageURL;
    m_Ac = ac;
    m_Users = users;
    m_MaxUsers = maxUsers;
    m_Country = country;
    m_Visits = visits;
    m_Pu = pu;
    m_Aa = aa;
    // Flags are stored as 0 or 1, so an incoming 5 is kept as 1.
    m_Ap = ap != 0 ? 1 : 0;
    m_AmountQX = amountQX;
    m_AmountQZ = amountQZ;
    m_P = p != 0 ? 1 : 0;
    m_Meta = metaText;
    // Fired last, so handlers read a complete record, and also when the new values equal the old
    // ones.
    RoomDataChanged.Event_Fire();
}

// ---- SGP_RoomList ----

namespace
{
// Counts above 0 are sent values.
void SgpRoomTakeCount(int32_t& field, int32_t value)
{
    // With 7 stored, 9 replaces it, while 0 and -1 leave 7.
    if (value > 0 && value != field) field = value;
}

// Amounts of 0 and more are sent values.
void SgpRoomTakeAmount(int32_t& field, int32_t value)
{
    // Here 0 is a real value: with 50 stored, 0 is written and -1 leaves 50.
    if (value >= 0 && value != field) field = value;
}

// Non-empty texts are sent values.
void SgpRoomTakeText(SGP_Room::Text& field, const SGP_Room::Text& value)
{
    if (!value.StringMemory_IsEmpty() && !(value == field)) field = value;
}
} // namespace

SGP_RoomList::SGP_RoomList()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_RoomList::~SGP_RoomList()
{
    RoomListCleared.Event_DisconnectAll();
    RoomListChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGP_Room* SGP_RoomList::RoomList_FindRoom(int32_t roomId) const
{
    // Children need not be rooms, so the class test must come before the cast. The first match in
    // child order wins.
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, SGP_Room::GetStaticClass()) && static_cast<SGP_Room*>(child)->m_RoomId == roomId)
            return static_cast<SGP_Room*>(child);
    }
    return nullptr;
}

void SGP_RoomList::RoomList_UpdateRoom(int32_t roomId, int32_t templateId, int32_t ownerId, const Text& ownerName,
                                       const Text& roomName, const Text& tags, const Text& imageURL, const Text& ac,
                                       int32_t users, int32_t maxUsers, const Text& country, int32_t visits,
                                       int32_t pu, int32_t aa, int32_t ap, int32_t amountQX, int32_t amountQZ,
                                       int32_t p, const Text& metaText)
{
    // The template id takes no part in the merge; it is set only when the room is added.
    if (SGP_Room* room = RoomList_FindRoom(roomId))
    {
        SgpRoomTakeCount(room->m_OwnerId, ownerId);
        SgpRoomTakeCount(room->m_Users, users);
        SgpRoomTakeCount(room->m_MaxUsers, maxUsers);
        SgpRoomTakeCount(room->m_Visits, visits);
        SgpRoomTakeText(room->m_OwnerName, ownerName);
        SgpRoomTakeText(room->m_RoomName, roomName);
        SgpRoomTakeText(room->m_Tags, tags);
        SgpRoomTakeText(room->m_ImageURL, imageURL);
        SgpRoomTakeText(room->m_Ac, ac);
        SgpRoomTakeText(room->m_Country, country);
        SgpRoomTakeText(room->m_Meta, metaText);
        SgpRoomTakeAmount(room->m_Pu, pu);
        SgpRoomTakeAmount(room->m_AmountQX, amountQX);
        SgpRoomTakeAmount(room->m_AmountQZ, amountQZ);
        // A stored value outside 0 to 3 compares as 4.
        const int32_t storedAa = room->m_Aa < 0 || room->m_Aa > 3 ? 4 : room->m_Aa;
        // With 7 stored, an incoming 4 counts as equal and 7 stays, while an incoming 2 is
        // written. A negative value is not taken.
        if (aa >= 0 && aa != storedAa) room->m_Aa = aa;
        // The two flags have no "not sent" value: 0 clears them, so each update must carry their
        // current state.
        room->m_Ap = ap != 0 ? 1 : 0;
        room->m_P = p != 0 ? 1 : 0;
        room->RoomDataChanged.Event_Fire();
    }
    else
    {
        // The node name comes from the counter, not from the room id. The counter advances even
        // when creation yields null, and so a name is not handed out twice.
        const DAB_Text name = SGD_Decimal(m_RoomCounter++);
        if (auto* added = SGD_CreateFromTemplate<SGP_Room>(this, u"presence.template.room", MOS_StringTemp(name)))
        {
            // Attached before it is filled, so that a RoomDataChanged handler already finds the
            // room in the list.
            Node_ChildAttach(added);
            added->Room_Set(roomId, templateId, ownerId, ownerName, roomName, tags, imageURL, ac, users, maxUsers,
                            country, visits, pu, aa, ap, amountQX, amountQZ, p, metaText);
        }
    }
    RoomListChanged.Event_Fire();
}

void SGP_RoomList::RoomList_Clear()
{
    // The rooms die at the end of the frame, so pointers taken earlier from RoomList_GetRooms must
    // not be kept beyond it.
    SGD_DeleteChildren(this);
    RoomListCleared.Event_Fire();
}

void SGP_RoomList::RoomList_GetRooms(std::vector<SGP_Room*>& out, bool sorted) const
{
    out.clear();
    for (int32_t i = 0; i < Node_GetNumOfChildren(); ++i)
    {
        DAB_Node* child = Node_GetChildAt(i);
        if (RTTI_IsKindOf(child, SGP_Room::GetStaticClass())) out.push_back(static_cast<SGP_Room*>(child));
    }
    // Ids 3, 9, 5 come out as 9, 5, 3. The stable sort leaves rooms with equal ids in child order.
    if (sorted && out.size() >= 2)
        std::stable_sort(out.begin(), out.end(),
                         [](const SGP_Room* a, const SGP_Room* b) { return a->m_RoomId > b->m_RoomId; });
}
