// What the seats ask of the room session, on the real room controller and its room connection over
// the in-memory transport: the seat-lock and release lines, the holder of a seat key among the
// room's users, the room's pokes with their receivers, the own user's node and the permissions,
// all through the scene layer's room-session interface.
#include "application/src/application_main/sgb_factory.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "presence/sgd_object.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_user.h"
#include "protocol/connection_test_support.h"
#include "scene/sgs_room_session.h"
#include "support/narrow.h"
#include "support/room_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using SeatRoomText = MOS_StringT<24, 1>;

class SeatRoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConnectionLogSwitches();
        m_Room = static_cast<SGD_ChatSceneController*>(
            m_Factory.Node_Create(u"SGD_ChatSceneController", u"room", 0));
        m_Session = SGS_RoomSession::RoomSession_Of(m_Room);
        ASSERT_NE(m_Session, nullptr);
    }
    void TearDown() override
    {
        DAB_Node* room = m_Room;
        m_Factory.Factory_DeleteNode(&room, 0, 1);
        m_Factory.Factory_GarbageCollect();
    }

    DAB_Node* Child(DAB_Node* parent, const char16_t* type, const char16_t* name)
    {
        DAB_Node* node = m_Factory.Node_Create(type, name, 0);
        parent->Node_ChildAttach(node);
        return node;
    }
    void SetInteger(const char16_t* name, int32_t value)
    {
        auto* node = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, 1));
        node->S32_SetValue(value, 0);
        m_Room->Node_ChildAttach(node);
    }
    SGD_User* User(DAB_Node* users, int32_t id, const char16_t* key)
    {
        const std::string digits = std::to_string(id);
        auto* user = static_cast<SGD_User*>(
            Child(users, u"SGD_User", std::u16string(digits.begin(), digits.end()).c_str()));
        user->m_UserId = id;
        user->m_SlotLockKey = SeatRoomText(key);
        return user;
    }

    SGB_Factory m_Factory;
    SGD_ChatSceneController* m_Room = nullptr;
    SGS_RoomSession* m_Session = nullptr;
};

} // namespace

TEST_F(SeatRoom, LockAndUnlockLines)
{
    // Without a connection nothing is sent and nothing breaks.
    m_Session->RoomSession_LockSlot(SeatRoomText(u"i.4711.2"));
    m_Session->RoomSession_UnlockSlot(SeatRoomText(u"i.4711.2"));

    TestRoomSession* connected = MakeTestRoomSession(m_Factory, u"connected", 1);
    SGS_RoomSession* session = SGS_RoomSession::RoomSession_Of(connected);
    session->RoomSession_LockSlot(SeatRoomText(u"i.4711.2"));
    EXPECT_EQ(Join(connected->Queue_Take()), "locu i.4711.2");
    EXPECT_EQ(Narrow(connected->Scene_GetPendingSlotLock()), "i.4711.2");
    session->RoomSession_UnlockSlot(SeatRoomText(u"i.4711.2"));
    EXPECT_EQ(Join(connected->Queue_Take()), "locd i.4711.2");
    EXPECT_EQ(Narrow(connected->Scene_GetPendingSlotLock()), "");
    // An empty key sends nothing either way.
    session->RoomSession_LockSlot(SeatRoomText());
    session->RoomSession_UnlockSlot(SeatRoomText());
    EXPECT_TRUE(connected->Queue_Take().empty());
    DAB_Node* node = connected;
    m_Factory.Factory_DeleteNode(&node, 0, 1);
}

TEST_F(SeatRoom, SlotHolderOwnUserPokesAndPermissions)
{
    EXPECT_EQ(m_Session->RoomSession_GetSlotHolder(SeatRoomText(u"i.1.0")), -1);
    EXPECT_EQ(m_Session->RoomSession_GetOwnUser(), nullptr);
    EXPECT_EQ(m_Session->RoomSession_GetPermissions(), 0);

    DAB_Node* users = Child(m_Room, u"dab_node", u"users");
    User(users, 5, u"");
    User(users, 6, u"i.4711.2");
    User(users, 8, u"I.4711.3");
    User(users, 9, u"i.4711.3");
    Child(users, u"dab_node", u"10"); // not a user
    struct Case
    {
        const char16_t* key;
        int32_t holder;
    };
    const Case cases[] = {
        {u"i.4711.2", 6}, {u"I.4711.2", 6}, {u"i.4711.3", 8}, {u"i.4711.-1", -1}, {u"", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.key));
        EXPECT_EQ(m_Session->RoomSession_GetSlotHolder(SeatRoomText(c.key)), c.holder);
    }

    // The own user is the room user named by "userid".
    SetInteger(u"userid", 9);
    SetInteger(u"permissions", 0x82);
    ASSERT_NE(m_Session->RoomSession_GetOwnUser(), nullptr);
    EXPECT_EQ(m_Session->RoomSession_GetOwnUser()->UserData_GetId(), 9);
    EXPECT_EQ(m_Session->RoomSession_GetPermissions(), 0x82);

    // Pokes by number; a node of another class is none.
    SeatRoomText name;
    int32_t receiver = -1;
    EXPECT_FALSE(m_Session->RoomSession_GetPoke(1, name, receiver));
    DAB_Node* pokes = Child(m_Room, u"dab_node", u"pokes");
    auto* poke = static_cast<SGD_Poke*>(Child(pokes, u"SGD_Poke", u"1"));
    poke->Poke_Set(1, {5, 0}, {9, 0}, SeatRoomText(u"poke-dj-vote"), SeatRoomText(u"hi"), 1.0f);
    Child(pokes, u"dab_node", u"2");
    EXPECT_TRUE(m_Session->RoomSession_GetPoke(1, name, receiver));
    EXPECT_EQ(Narrow(name), "poke-dj-vote");
    EXPECT_EQ(receiver, 9);
    EXPECT_FALSE(m_Session->RoomSession_GetPoke(2, name, receiver));
    EXPECT_FALSE(m_Session->RoomSession_GetPoke(-5, name, receiver));
    EXPECT_EQ(m_Session->RoomSession_GetNode(), m_Room);
    EXPECT_EQ(m_Session->RoomSession_GetPokeReceived(), &m_Room->PokeReceived);
}
