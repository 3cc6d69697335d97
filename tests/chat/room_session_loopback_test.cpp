// The room session against the room test server over loopback, with the real line transport, its
// signing and the room dispatcher: connect, the clock from the greeting and three "time" replies,
// the login with a token, the cache, scripted users who enter, place, lock, behave, poke and leave,
// the own placement, lock (refused once), behaviour and poke as lines at the server, a second item
// window without one item, and a server move after which the session logs in again by itself.
#include "chat/room_session_world.h"

#include "protocol/anw_protocol_line.h"
#include "support/room_lines.h"
#include "support/room_test_server.h"

#include <chrono>
#include <thread>

namespace
{
// Records the command and line of everything the session received.
class LineWatch : public RTTI_Node, public RoomLines
{
    RTTI_DECLARE_CLASS_INLINE(LineWatch, "LineWatch", RTTI_Node)

public:
    void On(const EVS_RecordT<RoomText, RoomText>& r) { lines.push_back(Narrow(r.Arg<1>())); }
    EVS_HandlerTemplate<LineWatch> handler;
};

class RoomSessionLoopback : public RoomSessionWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RoomSessionWorld::SetUp());
        m_World.addUser({5, "anna", "avatar-f", 1, 0, 1, 10, ""});
        m_World.addUser({6, "ben", "avatar-m", 0, 0, 2, 30, ""});
        m_World.addUser({7, "cara", "avatar-f", 0, 0, 0, 0, ""});
        worldtest::Room room;
        room.id = 31;
        room.name = "Lounge";
        room.owner = 6;
        room.rights[5] = "put,pick,mod";
        room.putMax[5] = 10;
        room.items.push_back({40, 6, "deco", "dj-booth", "{\"posH\":[65536,0,0],\"rotH\":[0,0,0]}",
                              "{\"djSeat\":{\"maxSongs\":3,\"maxSongsVip\":5}}", 0, ""});
        room.items.push_back({41, 6, "deco", "lamp", "{\"pos\":[200,100,0]}", "", 0, ""});
        m_World.addRoom(room);
        m_Token = m_World.issueToken(31, 5);
        m_Server = std::make_unique<roomtest::RoomTestServer>(std::string(ANW_GetDefaultMessageKey()), m_World, 31);
        m_Server->setClock(1700000000000);
        // The session connects through the real transport.
        m_Room->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
        EVS_Connect(m_Room->GenericNETCallBack, m_Room, &m_Watch, m_Watch.handler, &LineWatch::On);
        m_Room->ChatSceneController_Start();
        m_Other.id = 7;
        m_Other.name = "cara";
    }
    void TearDown() override
    {
        m_Room->ChatSceneController_Stop();
        m_Watch.handler.Handler_DisconnectAll();
        m_Server.reset();
        m_Moved.reset();
        RoomSessionWorld::TearDown();
    }
    // Beats the session until the condition holds; bounded.
    template <class F> bool Until(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            m_Room->Heartbeat(25.0f);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    // The login thread's steps against the server.
    void Enter()
    {
        RoomLinesEnter(m_Room, m_Watch, W(m_Server->address()), W(m_Token),
                       [this](auto done) { return Until(done); });
    }
    std::vector<std::string> ServerLines(const std::string& command, roomtest::RoomTestServer& server)
    {
        std::vector<std::string> out;
        for (const std::string& m : server.messages())
            if (m.rfind(command + " ", 0) == 0) out.push_back(m);
        return out;
    }

    worldtest::World m_World;
    worldtest::User m_Other;
    std::string m_Token;
    std::unique_ptr<roomtest::RoomTestServer> m_Server;
    std::unique_ptr<roomtest::RoomTestServer> m_Moved;
    LineWatch m_Watch;
};
} // namespace

TEST_F(RoomSessionLoopback, ARoomSessionFromLoginToServerMove)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_TRUE(m_Server->errors().empty()) << Join(m_Server->errors());
    // The clock: the server's (fixed) clock, refined by the replies.
    EXPECT_NEAR(double(m_Room->ChatSceneController_GetServerTime()), 1700000000000.0, 60000.0);
    EXPECT_EQ(Integer(u"userid"), 5);
    EXPECT_EQ(Integer(u"sceneid"), 31);
    EXPECT_EQ(Integer(u"permissions"), 2 | 4 | 8);
    ASSERT_NE(m_Room->ChatSceneController_GetUser(5), nullptr);
    ASSERT_NE(m_Room->ChatSceneController_GetItem(40), nullptr);
    ASSERT_NE(m_Room->ChatSceneController_GetItem(41), nullptr);
    ASSERT_NE(m_Room->ChatSceneController_GetTargetVisual({5, 0}), nullptr);

    // Scripted users: enter, place and move, lock and free, behave, poke, leave.
    m_Server->userEnters(m_Other);
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_GetTargetVisual({7, 0}) != nullptr; }));
    m_Server->userPuts({42, 7, "deco", "chair", "{\"pos\":[100,0,0]}", "", 0});
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_GetItem(42) != nullptr; }));
    m_Server->userPuts({42, 7, "deco", "chair", "{\"pos\":[300,0,0]}", "", 0});
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_GetItem(42)->m_Transform.origin.x > 2.5f; }));
    m_Server->userLocks(7, "i.40.1");
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_FindUserBySlotLock(W("i.40.1")) == 7; }));
    EXPECT_EQ(m_Room->ChatSceneController_GetItem(40)->m_LockedSlots, (std::vector<int32_t>{1}));
    m_Server->userUnlocks(7, "i.40.1");
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_FindUserBySlotLock(W("i.40.1")) == -1; }));
    m_Server->userBehaves(7, "|1,0,UserIdle");
    ASSERT_TRUE(Until([&] { return m_Watch.Count("beha") == 1; }));
    m_Server->userPokes(7, 5, "poke-kiss");
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_GetPoke(1) != nullptr; }));
    EXPECT_EQ(m_Room->ChatSceneController_GetPoke(1)->m_Target.userId, 5);
    m_Server->userLeaves(7);
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_GetUser(7) == nullptr; }));

    // The own placement, lock (refused once with the server's code), behaviour and poke.
    m_Room->ChatSceneController_PutItem(43, 1.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_GetItem(43) != nullptr; }));
    EXPECT_EQ(m_Room->ChatSceneController_GetItem(43)->m_OwnerId, 5);
    EXPECT_EQ(ServerLines("put", *m_Server),
              (std::vector<std::string>{"put 43 \"{\\\"posH\\\":[81920,0,0],\\\"rotH\\\":[0,0,0]}\""}));
    m_Server->refuseLock("lock_dj_level_fail");
    m_Room->ChatSceneController_LockSlot(W("i.40.2"));
    ASSERT_TRUE(Until([&] { return !m_Gui.empty(); }));
    EXPECT_EQ(Gui(), (std::vector<std::string>{"LevelUnauthorized"}));
    m_Room->ChatSceneController_LockSlot(W("i.40.2"));
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_FindUserBySlotLock(W("i.40.2")) == 5; }));
    m_Room->ChatSceneController_SendBehavior({5, 0}, W("|1,0,UserWalk|13,1,1"));
    m_Room->ChatSceneController_SendPoke(6, 31, 0);
    ASSERT_TRUE(Until([&] { return m_Server->count("poke") == 1 && m_Room->ChatSceneController_GetPoke(2); }));
    EXPECT_EQ(ServerLines("beha", *m_Server), (std::vector<std::string>{"beha 0 5 |1,0,UserWalk"}));
    EXPECT_EQ(ServerLines("locu", *m_Server), (std::vector<std::string>{"locu i.40.2", "locu i.40.2"}));

    // A second item window without item 41 removes it.
    m_Server->userPicksSilently(41);
    m_Room->ChatSceneController_RequestCache(1);
    ASSERT_TRUE(Until([&] { return m_Room->ChatSceneController_GetItem(41) == nullptr; }));
    EXPECT_NE(m_Room->ChatSceneController_GetItem(40), nullptr);
    EXPECT_NE(m_Room->ChatSceneController_GetItem(43), nullptr);

    // A server move: the session reconnects, logs in with the move token and sends its seat lock and
    // behaviour again, then asks for the users.
    m_Moved = std::make_unique<roomtest::RoomTestServer>(std::string(ANW_GetDefaultMessageKey()), m_World, 31);
    const std::string move = m_World.issueToken(31, 5);
    m_Server->sendToAll("server_move " + m_Moved->address() + " " + move);
    ASSERT_TRUE(Until([&] { return m_Moved->count("cache") == 1 && m_Watch.Count("cachee") >= 5; }));
    const std::vector<std::string> moved = m_Moved->messages();
    ASSERT_GE(moved.size(), 4u) << Join(moved);
    EXPECT_EQ(moved[0].rfind("auths3 " + move, 0), 0u) << moved[0];
    EXPECT_EQ(std::vector<std::string>(moved.begin() + 1, moved.begin() + 4),
              (std::vector<std::string>{"locu i.40.2", "beha 0 5 |1,0,UserWalk", "cache user 0"}));
    EXPECT_TRUE(m_Moved->errors().empty()) << Join(m_Moved->errors());
    // The room's data is whole.
    EXPECT_NE(m_Room->ChatSceneController_GetUser(5), nullptr);
    EXPECT_NE(m_Room->ChatSceneController_GetItem(40), nullptr);
    EXPECT_NE(m_Room->ChatSceneController_GetTargetVisual({5, 0}), nullptr);
    EXPECT_EQ(Integer(u"sceneid"), 31);
}
