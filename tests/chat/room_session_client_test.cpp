// The room session's connection: the server clock and its refinement by "time" replies, the
// keep-alive on a manual application clock, "ping", connection requests (a bad address leaves the
// session idle), the login lines, and the api pushes ("simu_item", "show_text", the api event).
#include "chat/room_session_world.h"

#include "platform/os_windows.h"
#include "platform/thread_test_util.h"
#include "presence/sgp_presence_services.h"
#include "support/presence_roles_stand_ins.h"

#include <climits>

namespace
{
class RoomSessionClient : public RoomSessionWorld
{
};

class SimuWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(SimuWatch, "SimuWatch", RTTI_Node)

public:
    void On(const EVS_RecordT<uint64_t, JSN_Section*>& r) { seen.push_back(r.Arg<0>()); }
    std::vector<uint64_t> seen;
    EVS_HandlerTemplate<SimuWatch> handler;
};

class ApiWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(ApiWatch, "ApiWatch", RTTI_Node)

public:
    void On(const EVS_RecordT<uint64_t, const RoomText*, const RoomText*>& r)
    {
        seen.push_back(std::to_string(r.Arg<0>()) + " " + Narrow(*r.Arg<1>()) + " " + Narrow(*r.Arg<2>()));
    }
    std::vector<std::string> seen;
    EVS_HandlerTemplate<ApiWatch> handler;
};
} // namespace

TEST_F(RoomSessionClient, TimeRepliesMoveTheClockByHalfTheRoundTrip)
{
    ManualClock clock;
    struct Case
    {
        int64_t s, l, n, t, v;
    };
    // New anchor V + ((S + N - L) - T) / 2, rounded toward zero.
    const Case cases[] = {
        {1000000, 0, 1000, 1000400, 2000000},  // +300
        {1000000, 0, 1000, 1001001, 2000000},  // -1 / 2 = 0
        {1000000, 0, 1000, 1001003, 2000000},  // -3 / 2 = -1
        {5000, 2000, 2500, 1000, 7000},        // (5500 - 1000) / 2 = 2250
        {1700000000000, 0, 250, 1700000000000, 1700000000100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.t));
        clock.SetSeconds(double(c.l) / 1000.0);
        m_Room->ChatSceneController_SetServerTime(uint64_t(c.s));
        clock.SetSeconds(double(c.n) / 1000.0);
        Feed("time " + std::to_string(c.t) + " " + std::to_string(c.v));
        EXPECT_EQ(m_Room->ChatSceneController_GetServerTime(), c.v + ((c.s + c.n - c.l) - c.t) / 2);
        // The local anchor is now: the clock runs on from there.
        clock.Advance(1.0);
        EXPECT_EQ(m_Room->ChatSceneController_GetServerTime(), c.v + ((c.s + c.n - c.l) - c.t) / 2 + 1000);
        m_Room->ChatSceneController_Reset();
    }
    // A reply far beyond 64 bits is refused and changes nothing.
    m_Room->ChatSceneController_SetServerTime(1000);
    Feed("time -9223372036854775807 9223372036854775807");
    EXPECT_TRUE(Logged("server time out of range"));
    EXPECT_LT(m_Room->ChatSceneController_GetServerTime(), 100000);
}

TEST_F(RoomSessionClient, ClockUnsetUntilAValueAndKeepAliveAfterAMinute)
{
    ManualClock clock;
    Connect();
    EXPECT_EQ(m_Room->ChatSceneController_GetServerTime(), INT64_MAX);
    m_Room->ChatSceneController_SetServerTime(0);
    EXPECT_EQ(m_Room->ChatSceneController_GetServerTime(), INT64_MAX);

    // Before the first "time" line no keep-alive goes out, however long the session runs.
    m_Room->ChatSceneController_SetServerTime(5000000);
    clock.Advance(120.0);
    m_Room->RTTI_HeartBeatHandler(1, 1, 25, 0.0f, 0.0f);
    EXPECT_TRUE(Sent().empty());

    m_Room->ChatSceneController_SendTime();
    m_Room->SendMessages();
    EXPECT_EQ(Join(Sent()), "time 5120000");
    clock.Advance(60.0);
    m_Room->RTTI_HeartBeatHandler(2, 2, 25, 0.0f, 0.0f);
    EXPECT_TRUE(Sent().empty());
    clock.Advance(0.001);
    m_Room->RTTI_HeartBeatHandler(3, 3, 25, 0.0f, 0.0f);
    EXPECT_EQ(Join(Sent()), "time 5180001");
    // The next one a minute after that one, whatever else was sent.
    m_Room->ChatSceneController_RequestCache(0);
    clock.Advance(30.0);
    m_Room->RTTI_HeartBeatHandler(4, 4, 25, 0.0f, 0.0f);
    EXPECT_EQ(Join(Sent()), "cache all 0");
    clock.Advance(30.001);
    m_Room->RTTI_HeartBeatHandler(5, 5, 25, 0.0f, 0.0f);
    EXPECT_EQ(Join(Sent()), "time 5240002");

    // "ping" is answered at once, also right after a keep-alive.
    Feed("ping");
    EXPECT_EQ(Join(Queued()), "time 5240002");
}

TEST_F(RoomSessionClient, ConnectionRequests)
{
    m_TransportUp = false;
    m_Room->ChatSceneController_RequestConnection(RoomText(u"room.test:5001"));
    EXPECT_EQ(m_Room->ChatSceneController_IsConnecting(), 1);
    m_Room->ChatSceneController_RequestConnection(RoomText(u"room.test:5002"));
    EXPECT_TRUE(Logged("already connecting"));
    EXPECT_EQ(Join(m_Dials), "room.test:5001");

    // Connected and clocked: a new request closes the connection and connects again.
    m_TransportUp = true;
    m_Room->ChatSceneController_SetServerTime(1);
    EXPECT_EQ(m_Room->ChatSceneController_IsConnecting(), 0);
    m_Room->ChatSceneController_RequestConnection(RoomText(u"other.test:6000"));
    EXPECT_TRUE(Logged("already connected"));
    EXPECT_EQ(Join(m_Dials), "room.test:5001 | other.test:6000");

    // An address without a colon is refused and leaves the session idle: the next one connects.
    m_Room->ChatSceneController_Reset();
    m_Log.m_Lines.clear();
    m_Room->ChatSceneController_RequestConnection(RoomText(u"nocolon"));
    EXPECT_TRUE(Logged("could not find delimiter"));
    EXPECT_EQ(m_Room->ChatSceneController_IsConnecting(), 0);
    m_Room->ChatSceneController_RequestConnection(RoomText(u"room.test:5003"));
    EXPECT_FALSE(Logged("already connecting"));
    EXPECT_EQ(m_Dials.back(), "room.test:5003");
    EXPECT_EQ(m_Room->ChatSceneController_IsConnecting(), 1);
    EXPECT_EQ(m_Room->Marshaler_IsConnected(), 1);
}

TEST_F(RoomSessionClient, LoginLinesAndThinSenders)
{
    // The platform object describes the operating system; the application's stealth switch is on.
    std::unique_ptr<OS_Windows> platform = OS_GetInstance() ? nullptr : std::make_unique<OS_Windows>();
    OS_GetInstance()->OS_GetCpuInfo().detected = 1;
    OS_GetInstance()->OS_Info_LogOS();
    const std::string os = Narrow(OS_GetInstance()->OS_GetOSDescription());
    ASSERT_FALSE(os.empty());
    ASSERT_EQ(os.find_first_of("\"\\"), std::string::npos) << os;
    int stealth = 1;
    TST_GetPresenceHost().stealthMode = [&] { return stealth; };
    m_Room->ChatSceneController_Start();

    Connect();
    m_Room->m_LoggedIn = 0;
    m_Room->ChatSceneController_Login(RoomText(u"TOKEN-1"));
    const std::vector<std::string> login = Queued();
    ASSERT_EQ(login.size(), 2u);
    EXPECT_EQ(login[0], "type 0 1");
    EXPECT_EQ(login[1], "auths3 TOKEN-1 invisible os \"" + os + "\"");
    // A moved session logs in with the move token and the same options.
    m_Room->m_MoveToken = RoomText(u"MOVE-2");
    m_Room->Marshaler_SendLogin();
    EXPECT_EQ(Join(Queued()), "auths3 MOVE-2 invisible os \"" + os + "\"");
    // Without the stealth switch the line has no " invisible".
    stealth = 0;
    m_Room->ChatSceneController_Start();
    Connect();
    m_Room->m_LoggedIn = 0;
    m_Room->ChatSceneController_Login(RoomText(u"TOKEN-3"));
    EXPECT_EQ(Join(Queued()), "type 0 1 | auths3 TOKEN-3 os \"" + os + "\"");
    TST_GetPresenceHost().stealthMode = nullptr;

    m_Room->m_LoggedIn = 1;
    m_Room->ChatSceneController_RequestCache(3);
    m_Room->ChatSceneController_SendDisc(RoomText(u"say \"hi\""));
    m_Room->ChatSceneController_Ban(12, 300);
    m_Room->ChatSceneController_SendSimulation(77);
    EXPECT_EQ(Join(Queued()), "cache all 3 | disc \"say \\\"hi\\\"\" | ban 12 300 | simu 77");
}

TEST_F(RoomSessionClient, ApiPushes)
{
    std::vector<std::string> shown;
    TST_TextBalloons balloons;
    balloons.show = [&](const RoomText& text, int32_t key)
    { shown.push_back(Narrow(text) + "@" + std::to_string(key)); };
    SimuWatch simu;
    EVS_Connect(m_Room->SimuItemUpdate, m_Room, &simu, simu.handler, &SimuWatch::On);
    ApiWatch apiWatch;
    EVS_Connect(m_Room->ApiMessageReceived, m_Room, &apiWatch, apiWatch.handler, &ApiWatch::On);
    m_Room->ChatSceneController_Start();

    Feed("api 0 simu_item \"{\\\"id\\\":7}\" e");
    Feed("api 0 SIMU_ITEM \"{\\\"id\\\":true}\" e");
    Feed("api 0 simu_item \"{\\\"id\\\":\\\"7\\\"}\" e");
    Feed("api 5 simu_item \"{\\\"id\\\":9}\" e");
    EXPECT_EQ(simu.seen, (std::vector<uint64_t>{7, 1}));

    // A non-empty "show_text" reaches the root applet keyed by the low 32 bits of its
    // transaction id.
    Feed("api 12 notice \"{\\\"error\\\":false,\\\"msg\\\":{\\\"show_text\\\":\\\"Welcome\\\"}}\" e");
    Feed("api 13 notice \"{\\\"error\\\":false,\\\"msg\\\":{\\\"show_text\\\":\\\"\\\"}}\" e");
    Feed("api 4294967301 notice \"{\\\"error\\\":false,\\\"msg\\\":{\\\"show_text\\\":\\\"Again\\\"}}\" e");
    Feed("api 4294967295 notice \"{\\\"error\\\":false,\\\"msg\\\":{\\\"show_text\\\":\\\"Last\\\"}}\" e");
    EXPECT_EQ(Join(shown), "Welcome@12 | Again@5 | Last@-1");

    // Replies not tagged "e" raise the api event with the three values.
    Feed("api 1000000001 quiz_state \"{}\"");
    EXPECT_EQ(Join(apiWatch.seen), "1000000001 quiz_state {}");
    m_Room->ChatSceneController_Stop();
    simu.handler.Handler_DisconnectAll();
    apiWatch.handler.Handler_DisconnectAll();
}
