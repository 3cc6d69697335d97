// The room applet from its connecting box to its end, over the presence and room test servers on
// loopback: the box starts the login, the set-up runs once on the main thread, the items become
// members, a user who enters later brings the entry sound, the own avatar enters; a login again in
// reconnect mode makes no second grid, overlay or own avatar; then the server closes the room
// connection or the presence connection and the applet goes.
#include "applets/room/room_applet_world.h"

#include "platform/os_global_events.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"

using namespace roomapplet;

namespace
{
// The entry sounds asked for, and the presence connection's end as the root applet hears it.
class RoomCapabilityEars : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(RoomCapabilityEars, "RoomCapabilityEars", RTTI_Node)

public:
    void OnSound(const EVS_RecordT<MOS_StringT<24, 1>>& r) { m_Sounds.push_back(Narrow(r.Arg<0>())); }
    // Stands in for the root applet's handler of the presence connection's end, which marks the own
    // user offline.
    void OnPresenceClosed(const EVS_RecordT<>&)
    {
        ++m_PresenceClosed;
        if (SGD_User* own = m_Presence ? m_Presence->Presence_GetUser() : nullptr)
            own->User_SetPresenceState(-1);
    }
    EVS_HandlerTemplate<RoomCapabilityEars> m_Handlers[2];
    std::vector<std::string> m_Sounds;
    int32_t m_PresenceClosed = 0;
    SGP_PresenceController* m_Presence = nullptr;
};

class RoomAppletCapability : public RoomAppletLogin, public ::testing::WithParamInterface<const char*>
{
protected:
    void TearDown() override
    {
        for (auto& h : m_Ears.m_Handlers) h.Handler_DisconnectAll();
        RoomAppletLogin::TearDown();
    }
    RoomCapabilityEars m_Ears;
};
} // namespace

TEST_P(RoomAppletCapability, FromTheConnectingBoxToTheServerClosingAConnection)
{
    const std::string closer = GetParam();
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    EVS_Connect(events->RequestSound, events, &m_Ears, m_Ears.m_Handlers[0], &RoomCapabilityEars::OnSound);
    m_Ears.m_Presence = m_Presence.get();
    EVS_Connect(m_Presence->ConnectionClosed, m_Presence.get(), &m_Ears, m_Ears.m_Handlers[1],
                &RoomCapabilityEars::OnPresenceClosed);

    // The room holds the lamp alone: a floor whose asset is not served here would hold the own
    // avatar's entry back.
    m_Room->userPicksSilently(102);

    // Started without token: the connecting box stands in the window scene and its appearance
    // starts the login.
    m_Step->RoomApplet_RemoveConnectingBox();
    m_Step->UseOwnScene(false);
    m_Step->ChatScene_Start(31, SGX_ChatScene::Text(), SGX_ChatScene::Text(u"127.0.0.1:1"), nullptr);
    m_Step->UseOwnScene(true);
    ASSERT_NE(m_WindowScene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"chatsceneconnecting")), nullptr);
    EXPECT_EQ(Thread().Thread_GetJobState(), THT_Thread::JOB_IDLE);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return !TokenBodies().empty();
        }));
    EXPECT_TRUE(Drive().empty());
    EXPECT_EQ(Thread().Thread_GetJobState(), THT_Thread::JOB_SUCCEEDED);
    EXPECT_EQ(m_Step->ChatScene_GetConnectingBox(), nullptr);

    // Set up once, on the main thread; the room's items became members.
    EXPECT_EQ(m_Step->m_Steps, (std::vector<std::string>{"setup 0", "cache"}));
    EXPECT_EQ(m_Step->m_OnMain, (std::vector<bool>{true, true}));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return (m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_SYNCHRONISED) != 0;
        }));
    EXPECT_EQ(m_Step->ChatScene_GetItemsAnnounced(), 1);
    EXPECT_NE(m_WindowScene->FindMember<SGS_Visual>(MOS_StringTemp(u"101")), nullptr);
    EXPECT_EQ(m_Count.m_Established, 1);

    // A user who comes more than five seconds after the cache: an avatar and the entry sound.
    m_Beat += 6 * 30;
    // The scene's clock moves on before the user's line comes.
    Pump();
    worldtest::User bea;
    bea.id = 8;
    bea.name = "bea";
    m_Room->userEnters(bea);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"8")) != nullptr;
        }));
    EXPECT_EQ(std::count(m_Ears.m_Sounds.begin(), m_Ears.m_Sounds.end(), "UserEnteredRoom"), 1);

    // The own avatar enters once the room is loaded and its floor shows. No floor tile is served
    // here: the grid's floor counts as drawn and the grid as showing it. A room without doors gives
    // the default entry.
    ASSERT_NE(m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_OWN_VISUAL, 0u);
    m_Step->SetLoaded();
    SGS_Grid* grid = m_Step->ChatScene_GetGrid();
    ASSERT_NE(grid, nullptr);
    SGS_Visual* tile = grid->Grid_GetDefaultFloor();
    ASSERT_NE(tile, nullptr);
    tile->Visual_SetFlags(tile->Visual_GetFlags() | SGS_Visual::VF_CAN_BE_RENDERED);
    grid->Grid_SetState(grid->Grid_GetState() | SGS_Grid::GS_FLOOR_SHOWN);
    m_WindowScene->SceneCallsPerSecond2.Event_Fire();
    SGS_User* own = m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"7"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetOwnAvatar(), own);
    Pump();
    EXPECT_NEAR(own->Body_GetWorld().origin.x, 1.5f, 1e-4f);
    EXPECT_NEAR(own->Body_GetWorld().origin.y, 1.5f, 1e-4f);

    // The session drops on the client's side; the one-second beat logs in again in reconnect mode.
    SGS_ChatScene* overlay = m_Step->ChatScene_GetOverlay();
    m_Session->Marshaler_Disconnect(1);
    m_Step->RTTI_HeartBeatHandler(5000, 5000, 1, 1.0f, 1.0f);
    ASSERT_TRUE(Running());
    EXPECT_EQ(Thread().m_Reconnect, 1);
    EXPECT_TRUE(Drive().empty());
    EXPECT_FALSE(Deleted());
    EXPECT_EQ(m_Step->m_Steps, (std::vector<std::string>{"setup 0", "cache", "setup 1", "cache"}));
    EXPECT_EQ(m_Step->m_OnMain, (std::vector<bool>{true, true, true, true}));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return m_Count.m_Established == 2;
        }));
    m_WindowScene->SceneCallsPerSecond2.Event_Fire();
    EXPECT_EQ(m_Step->ChatScene_GetGrid(), grid);
    EXPECT_EQ(m_Step->ChatScene_GetOverlay(), overlay);
    EXPECT_EQ(Count(SGS_Grid::GetStaticClass()), 1);
    EXPECT_EQ(Count(SGS_ChatScene::GetStaticClass()), 1);
    // The own avatar and bea's, each once; the lamp once.
    EXPECT_EQ(Count(SGS_User::GetStaticClass()), 2);
    EXPECT_EQ(m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"7")), own);
    EXPECT_EQ(m_Step->ChatScene_GetOwnAvatar(), own);
    EXPECT_EQ(Count(SGS_Visual::GetStaticClass()) - Count(SGS_User::GetStaticClass()), 1);
    EXPECT_NE(m_WindowScene->FindMember<SGS_User>(MOS_StringTemp(u"8")), nullptr);

    if (closer == "room")
    {
        // The room server closes the connection: the session's end closes the room applet.
        m_Room->closeClient();
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                if (Deleted()) return true;
                m_Session->Heartbeat(25.0f);
                OS_YieldApplicationLock();
                return Deleted();
            }));
    }
    else
    {
        // The presence server closes the connection: the own user goes offline and the room is
        // deleted at its next one-second tick, its own session still connected.
        m_Presence2->closeClient();
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                m_Presence->Heartbeat(20.0f);
                OS_YieldApplicationLock();
                return m_Ears.m_PresenceClosed > 0;
            }));
        EXPECT_TRUE(m_Session->Marshaler_IsConnected());
        EXPECT_FALSE(Deleted());
        // A second of frames.
        for (int32_t i = 0; i <= 30 && !Deleted(); ++i)
        {
            ++m_Beat;
            m_WindowScene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
            m_WindowScene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
        }
        EXPECT_TRUE(Deleted());
    }
    EXPECT_EQ(m_Ears.m_PresenceClosed, closer == "presence" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Closers, RoomAppletCapability, ::testing::Values("room", "presence"));
