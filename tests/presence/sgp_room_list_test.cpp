// Room lists made from the program's template: the update rules, rooms added under the list's
// counter, and clearing.
#include "presence/presence_world.h"
#include "presence/sgp_room_list.h"

namespace
{
using Text = PresenceText;

// The values of one room update; 0, -1 and empty texts are what the handlers send for values they
// do not carry.
struct RoomValues
{
    // The id and template id equal those of kFull, so an update written as {} is addressed to that
    // room and not to a new one.
    int32_t id = 200, tid = 7, oid = 0;
    const char16_t* oname = u"";
    const char16_t* name = u"";
    const char16_t* tags = u"";
    const char16_t* img = u"";
    const char16_t* ac = u"";
    int32_t users = 0, maxusers = 0;
    const char16_t* country = u"";
    // For pu, aa, qx and qz the mark for "not carried" is -1, because 0 is a value they can hold:
    // the row with pu 0 and qx 0 stores both. ap and p have no such mark, so leaving them out
    // sends 0 and clears the stored flag.
    int32_t visits = 0, pu = -1, aa = -1, ap = 0, qx = -1, qz = -1, p = 0;
    const char16_t* meta = u"";
};

// Filled by position, so a change to the member order of RoomValues has to be made here too. Each
// value differs from the default, which makes a field that was wrongly overwritten visible.
const RoomValues kFull = {200, 7, 3, u"Ann", u"Lobby", u"fun", u"i.png", u"ac1", 4, 10, u"de", 20, 1, 9, 1, 5, 6, 1,
                          u"{}"};

std::string RoomText(const SGP_Room* r)
{
    // The bars keep empty texts visible. For the room with nothing set, "||||" is five empty
    // texts, the double space is the empty country and the space at the end is the empty meta
    // text.
    return std::to_string(r->m_RoomId) + " " + std::to_string(r->m_TemplateId) + " " + std::to_string(r->m_OwnerId) +
           " " + Narrow(r->m_OwnerName) + "|" + Narrow(r->m_RoomName) + "|" + Narrow(r->m_Tags) + "|" +
           Narrow(r->m_ImageURL) + "|" + Narrow(r->m_Ac) + " " + std::to_string(r->m_Users) + " " +
           std::to_string(r->m_MaxUsers) + " " + Narrow(r->m_Country) + " " + std::to_string(r->m_Visits) + " " +
           std::to_string(r->m_Pu) + " " + std::to_string(r->m_Aa) + " " + std::to_string(r->m_Ap) + " " +
           std::to_string(r->m_AmountQX) + " " + std::to_string(r->m_AmountQZ) + " " + std::to_string(r->m_P) + " " +
           Narrow(r->m_Meta);
}

class RoomListNode : public PresenceWorld
{
protected:
    void SetUp() override
    {
        PresenceWorld::SetUp();
        m_List = Make<SGP_RoomList>(u"presence.template.roomlist", u"roomlist");
        ASSERT_NE(m_List, nullptr);
        m_Trace.Watch(m_List->RoomListChanged, m_List, "RoomListChanged");
        m_Trace.Watch(m_List->RoomListCleared, m_List, "RoomListCleared");
    }
    void Update(const RoomValues& v)
    {
        // Nineteen arguments, with neighbours of the same type, so two swapped ones would still
        // compile. kFull is what would reveal it, as its neighbouring values differ for the most
        // part.
        m_List->RoomList_UpdateRoom(v.id, v.tid, v.oid, v.oname, v.name, v.tags, v.img, v.ac, v.users, v.maxusers,
                                    v.country, v.visits, v.pu, v.aa, v.ap, v.qx, v.qz, v.p, v.meta);
    }
    SGP_RoomList* m_List = nullptr;
};
} // namespace

// The rows act on one room, each starting from the state the row before left, so they cannot be
// reordered or removed singly.
TEST_F(RoomListNode, UpdatesFollowTheirRules)
{
    // Unknown rooms are added under the counter with every value as sent.
    Update({.id = 100, .tid = 8});
    Update(kFull);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"RoomListChanged", "RoomListChanged"}));
    SGP_Room* empty = m_List->RoomList_FindRoom(100);
    SGP_Room* room = m_List->RoomList_FindRoom(200);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(room, nullptr);
    // The node name is the counter's value at the time of adding, not the room id: room 100 came
    // first and is "0", room 200 is "1".
    EXPECT_EQ(Narrow(empty->Node_GetName()), "0");
    EXPECT_EQ(Narrow(room->Node_GetName()), "1");
    EXPECT_EQ(RoomText(empty), "100 8 0 |||| 0 0  0 -1 -1 0 -1 -1 0 ");
    EXPECT_EQ(RoomText(room), "200 7 3 Ann|Lobby|fun|i.png|ac1 4 10 de 20 1 9 1 5 6 1 {}");
    // Watched from here on, since the event belongs to the room, which did not exist before the
    // updates above.
    m_Trace.Watch(room->RoomDataChanged, room, "RoomDataChanged");

    const struct
    {
        const char* what;
        RoomValues sent;
        // The complete state after the row, so untouched fields are checked as well. The template
        // id stays 7 though 99 is sent, a p of 2 is kept as 1, and a stored aa of 9 gives way to 2
        // but not to 4.
        const char* after;
    } rows[] = {
        {"nothing sent keeps everything but the flags", {}, "200 7 3 Ann|Lobby|fun|i.png|ac1 4 10 de 20 1 9 0 5 6 0 {}"},
        {"flags are stored whenever different", {.ap = 1, .p = 2},
         "200 7 3 Ann|Lobby|fun|i.png|ac1 4 10 de 20 1 9 1 5 6 1 {}"},
        {"counts above 0 and texts", {.tid = 99, .oid = 4, .name = u"Hall", .users = 6, .visits = 21, .ap = 1, .p = 1},
         "200 7 4 Ann|Hall|fun|i.png|ac1 6 10 de 21 1 9 1 5 6 1 {}"},
        {"aa 4 against a stored 9 stays", {.aa = 4, .ap = 1, .p = 1},
         "200 7 4 Ann|Hall|fun|i.png|ac1 6 10 de 21 1 9 1 5 6 1 {}"},
        {"aa 2 replaces it, amounts of 0 count", {.pu = 0, .aa = 2, .ap = 1, .qx = 0, .p = 1},
         "200 7 4 Ann|Hall|fun|i.png|ac1 6 10 de 21 0 2 1 0 6 1 {}"},
        {"aa 4 against a stored 2 replaces it", {.aa = 4, .ap = 1, .p = 1},
         "200 7 4 Ann|Hall|fun|i.png|ac1 6 10 de 21 0 4 1 0 6 1 {}"},
        {"every text", {.oname = u"Bo", .name = u"Hall", .tags = u"t", .img = u"j.png", .ac = u"ac2",
                        .country = u"fr", .ap = 1, .p = 1, .meta = u"[]"},
         "200 7 4 Bo|Hall|t|j.png|ac2 6 10 fr 21 0 4 1 0 6 1 []"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Update(row.sent);
        // Both events fire for each update, first the room's and then the list's, even when no
        // value changed: the row that sends aa 4 against 9 leaves the text as it was.
        EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"RoomDataChanged", "RoomListChanged"}));
        EXPECT_EQ(RoomText(room), row.after);
    }
    // Still the two rooms from the start, so no update of a known id added a second node.
    EXPECT_EQ(m_List->Node_GetNumOfChildren(), 2);
}

TEST_F(RoomListNode, ClearingKeepsTheCounter)
{
    Update({.id = 100});
    Update(kFull);
    // This reference becomes null when the room is destroyed, which a plain pointer could not
    // show.
    RTTI_Reference<SGP_Room> room;
    room = m_List->RoomList_FindRoom(200);
    m_Trace.Take();
    m_List->RoomList_Clear();
    EXPECT_EQ(m_Trace.Take(), std::vector<std::string>{"RoomListCleared"});
    EXPECT_EQ(m_List->RoomList_FindRoom(200), nullptr);
    // The children are gone at once, while the room object itself is checked after a frame has
    // run.
    EXPECT_EQ(m_List->Node_GetNumOfChildren(), 0);
    Frame();
    EXPECT_EQ(room.Get(), nullptr);
    Update(kFull);
    ASSERT_NE(m_List->RoomList_FindRoom(200), nullptr);
    // Names "0" and "1" were given out before the clearing; the counter goes on with 2, so a name
    // is not used twice.
    EXPECT_EQ(Narrow(m_List->RoomList_FindRoom(200)->Node_GetName()), "2");
}

TEST_F(RoomListNode, RoomsAreListedInChildOrderOrByIdDescending)
{
    for (int32_t id : {12, 40, 7, 33})
    {
        RoomValues v = kFull;
        v.id = id;
        Update(v);
    }
    // Starts with a null entry on purpose: if RoomList_GetRooms appended instead of refilling the
    // vector, ids() would meet that null. The second call reuses the vector for the same reason.
    std::vector<SGP_Room*> rooms{nullptr};
    const auto ids = [&]
    {
        std::vector<int32_t> out;
        for (const SGP_Room* r : rooms) out.push_back(r->m_RoomId);
        return out;
    };
    m_List->RoomList_GetRooms(rooms, false);
    EXPECT_EQ(ids(), (std::vector<int32_t>{12, 40, 7, 33}));
    m_List->RoomList_GetRooms(rooms, true);
    EXPECT_EQ(ids(), (std::vector<int32_t>{40, 33, 12, 7}));
}
