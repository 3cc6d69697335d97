// Seats of real room items: seat items with "seat" slots served by the loopback host, loaded into
// visuals of a chat-room scene. The seat key of each seat, its placement and seat point, who holds
// it with and without a room session, and which seat a click near the item finds (snap radii,
// seats held by others, the order among equal distances).
#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_user.h"
#include "scene/avatar/visual_world.h"
#include "scene/behaviors/sgs_user_slot.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using SeatText = MOS_StringT<24, 1>;
using Seat = SGS_UserSlot::SeatInfo;

class SeatWorld : public VisualWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VisualWorld::SetUp());
        m_Room = static_cast<SGD_ChatSceneController*>(
            m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
        m_DataNodes.push_back(m_Room);
        m_Users = m_Factory.Node_Create(u"dab_node", u"users", 0);
        m_Room->Node_ChildAttach(m_Users);
        m_Own = RoomUser(7);
    }

    SGD_User* RoomUser(int32_t id)
    {
        const std::string digits = std::to_string(id);
        auto* user = static_cast<SGD_User*>(
            m_Factory.Node_Create(u"SGD_User", std::u16string(digits.begin(), digits.end()).c_str(), 0));
        user->m_UserId = id;
        m_Users->Node_ChildAttach(user);
        return user;
    }

    // A loaded seat item of the asset, placed at the position.
    SGS_Visual* SeatItem(const char16_t* name, const char16_t* asset, int32_t id, const MAT_Vector3& position)
    {
        SGD_Visual* data = MakeItem(name, u"seat", asset, id);
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition(position, 0);
        EXPECT_TRUE(LoadFor(v));
        // Drawn and grown in to its full scale.
        EXPECT_TRUE(FrameUntil([&] { return v->Visual_CanBeRendered() != 0; }));
        for (int i = 0; i < 20; ++i) Frame();
        return v;
    }

    SGD_ChatSceneController* m_Room = nullptr;
    DAB_Node* m_Users = nullptr;
    SGD_User* m_Own = nullptr;
};

// A bench: seat 0 with group 2 one unit east, turned a quarter about z; seats 1 and 2 without
// group one unit west and two units north; a lamp slot between them.
std::string SeatBenchSlots()
{
    return VisualSlot(0, "seat", "rc", "1, 0, 0.5", "group = 2\nrot = 0, 0, 90\n") +
           VisualSlot(1, "lamp", "rc", "0, 0, 2") +
           VisualSlot(2, "seat", "rc", "-1, 0, 0.5", "snap = 0.5\n") +
           VisualSlot(3, "seat", "rc", "0, 2, 0.5");
}

bool SeatNear(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace

TEST(SeatOrder, QuicksortOrderDecidesAmongEqualDistances)
{
    struct Case
    {
        std::vector<SGS_UserSlot::Candidate> candidates;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {{{1.0f, 0}}, {0}},
        {{{1.0f, 0}, {1.0f, 1}}, {1, 0}},
        {{{1.0f, 0}, {1.0f, 1}, {1.0f, 2}}, {2, 1, 0}},
        {{{1.0f, 0}, {2.0f, 1}, {1.0f, 2}}, {2, 0, 1}},
        {{{2.0f, 0}, {1.0f, 1}, {3.0f, 2}}, {1, 0, 2}},
        {{{3.0f, 0}, {2.0f, 1}, {1.0f, 2}, {0.5f, 3}}, {3, 2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<SGS_UserSlot::Candidate> sorted = c.candidates;
        SGS_UserSlot::UserSlot_SortCandidates(sorted);
        std::vector<int32_t> order;
        for (const auto& [distance, seat] : sorted) order.push_back(seat);
        EXPECT_EQ(order, c.order) << "case of " << c.candidates.size();
    }
}

TEST_F(SeatWorld, SeatKeysPlacementsAndSeatPoints)
{
    Serve("bench", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", SeatBenchSlots()}});
    Serve("stool",
          {{"m.msh", mesh_builders::MeshText()}, {"m.slt", VisualSlot(0, "seat", "rc", "0, 0, 0.4")}});
    SGS_Visual* bench = SeatItem(u"bench", u"bench", 4711, {10.0f, 20.0f, 0.0f});
    SGS_Visual* stool = SeatItem(u"stool", u"stool", 4712, {0.0f, 0.0f, 0.0f});

    struct Case
    {
        SGS_Visual* visual;
        int32_t number;
        const char* key; // nullptr: no such seat
        MAT_Vector3 origin;
        MAT_Vector3 point;
    };
    const Case cases[] = {
        {bench, 0, "i.4711.2", {11.0f, 20.0f, 0.5f}, {10.99f, 20.0f, 0.5f}},
        // The first slot without group (the lamp) takes the largest group present, the next ones
        // one more each.
        {bench, 1, "i.4711.3", {9.0f, 20.0f, 0.5f}, {9.0f, 20.01f, 0.5f}},
        {bench, 2, "i.4711.4", {10.0f, 22.0f, 0.5f}, {10.0f, 22.01f, 0.5f}},
        {bench, 3, nullptr, {}, {}},
        {bench, -1, nullptr, {}, {}},
        {stool, 0, "i.4712.-1", {0.0f, 0.0f, 0.4f}, {0.0f, 0.01f, 0.4f}},
        {nullptr, 0, nullptr, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.number) + (c.key ? c.key : " none"));
        Seat seat;
        const bool found = SGS_UserSlot::UserSlot_ReadSeatInfo(c.visual, c.number, m_Room, m_Own, seat);
        ASSERT_EQ(found, c.key != nullptr);
        if (!found) continue;
        EXPECT_EQ(Narrow(seat.key), c.key);
        EXPECT_EQ(seat.seatNumber, c.number);
        ASSERT_NE(seat.slot, nullptr);
        EXPECT_EQ(seat.slot->m_Index, c.number);
        EXPECT_TRUE(SeatNear(seat.placement.origin, c.origin))
            << seat.placement.origin.x << " " << seat.placement.origin.y << " " << seat.placement.origin.z;
        const MAT_Vector3 point = seat.SeatInfo_GetSeatPoint();
        EXPECT_TRUE(SeatNear(point, c.point)) << point.x << " " << point.y << " " << point.z;
    }
}

TEST_F(SeatWorld, OccupancyWithAndWithoutRoomSession)
{
    Serve("bench", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", SeatBenchSlots()}});
    SGS_Visual* bench = SeatItem(u"bench", u"bench", 4711, {0.0f, 0.0f, 0.0f});
    SGD_User* other = RoomUser(8);

    struct Case
    {
        const char* name;
        const char16_t* ownKey;
        const char16_t* otherKey;
        bool room;
        int32_t occupancy;
    };
    const Case cases[] = {
        {"free", u"", u"", true, 1},
        {"held by the own user", u"i.4711.4", u"", true, 2},
        {"held by another", u"", u"i.4711.4", true, 3},
        {"held by another in other letters", u"", u"I.4711.4", true, 3},
        // The own user's key counts only when it matches exactly.
        {"own key in other letters", u"I.4711.4", u"", true, 3},
        {"another seat held", u"i.4711.2", u"", true, 1},
        {"no room, own key", u"i.4711.4", u"", false, 2},
        {"no room, no key", u"", u"", false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Own->m_SlotLockKey = SeatText(c.ownKey);
        other->m_SlotLockKey = SeatText(c.otherKey);
        Seat seat;
        ASSERT_TRUE(SGS_UserSlot::UserSlot_ReadSeatInfo(bench, 2, c.room ? m_Room : nullptr, m_Own, seat));
        EXPECT_EQ(seat.occupancy, c.occupancy);
    }
}

TEST_F(SeatWorld, NearestSeatWithinSnapRadius)
{
    Serve("bench", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", SeatBenchSlots()}});
    SGS_Visual* bench = SeatItem(u"bench", u"bench", 4711, {0.0f, 0.0f, 0.0f});
    SGD_User* other = RoomUser(8);

    struct Case
    {
        const char* name;
        MAT_Vector3 point;
        const char16_t* otherKey;
        int32_t skip;
        int32_t seat; // -1: none
    };
    const Case cases[] = {
        {"next to seat 0", {1.2f, 0.0f, 0.5f}, u"", 1, 0},
        {"next to seat 1 within its 0.5", {-1.3f, 0.0f, 0.5f}, u"", 1, 1},
        // Outside seat 1's radius of 0.5 seat 0 (default radius 4) is the nearest in reach.
        {"beyond seat 1's radius", {-1.6f, -0.5f, 0.5f}, u"", 1, 0},
        {"north", {0.0f, 2.5f, 0.5f}, u"", 1, 2},
        {"seat 2 held by another, skipped", {0.0f, 2.5f, 0.5f}, u"i.4711.4", 1, 0},
        {"seat 2 held by another, not skipped", {0.0f, 2.5f, 0.5f}, u"i.4711.4", 0, 2},
        {"out of every reach", {30.0f, 30.0f, 0.0f}, u"", 1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        other->m_SlotLockKey = SeatText(c.otherKey);
        Seat seat;
        seat.seatNumber = 99;
        const bool found = SGS_UserSlot::UserSlot_FindNearest(bench, c.point, c.skip, m_Room, m_Own, seat);
        EXPECT_EQ(found, c.seat >= 0);
        EXPECT_EQ(seat.seatNumber, c.seat >= 0 ? c.seat : 99);
    }
}

TEST_F(SeatWorld, EqualDistancesFollowTheSharedSortOrder)
{
    // Two seats mirrored about the item's origin: a click at the origin is as near to both.
    Serve("sofa",
          {{"m.msh", mesh_builders::MeshText()},
           {"m.slt", VisualSlot(0, "seat", "rc", "1, 0, 0") + VisualSlot(1, "seat", "rc", "-1, 0, 0")}});
    SGS_Visual* sofa = SeatItem(u"sofa", u"sofa", 5, {0.0f, 0.0f, 0.0f});
    Seat seat;
    ASSERT_TRUE(SGS_UserSlot::UserSlot_FindNearest(sofa, {0.0f, 0.01f, 0.0f}, 1, m_Room, m_Own, seat));
    EXPECT_EQ(seat.seatNumber, 1);
    EXPECT_EQ(Narrow(seat.key), "i.5.0");
}
