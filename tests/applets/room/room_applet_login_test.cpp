// The room applet over the real room login job, the presence and room test servers on loopback
// and the world's scene as the room's own: the start with and without the connecting box, the
// set-up and the cache request handed to the main thread, the wiring and members of the set-up,
// the item window turned into scene members, a reconnect that makes nothing twice, and a cancel
// while the job waits for its step.
#include "applets/room/room_applet_world.h"

using namespace roomapplet;

TEST_F(RoomAppletLogin, TheLoginSetsTheRoomUpOnTheMainThreadAndTheItemsBecomeMembers)
{
    EXPECT_TRUE(Enter().empty());
    EXPECT_EQ(m_Step->m_Steps, (std::vector<std::string>{"setup 0", "cache"}));
    EXPECT_EQ(m_Step->m_OnMain, (std::vector<bool>{true, true}));
    // Set-up, history request, cache request.
    EXPECT_EQ(RoomLines(),
              (std::vector<std::string>{"time", "time", "time", "type 0 1", "auths3", "api", "cache all 0"}));
    const std::vector<prototest::ApiCall> calls = m_Room->apiCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "chat_scene_get_history");
    EXPECT_EQ(calls[0].body.dump(), R"({"min_time":0,"scene_id":31})");
    // The history that answers it reaches the overlay through the session's two events.
    SGD_ChatSceneController* session = m_Step->ChatScene_GetRoomSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->ChatHistoryStart.Event_GetHandlerCount(), 1);
    EXPECT_EQ(session->ChatHistoryReceived.Event_GetHandlerCount(), 1);
    EXPECT_TRUE(BoxRemoved());
    EXPECT_FALSE(Deleted());

    // The members of the set-up.
    EXPECT_NE(m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_SET_UP, 0u);
    SGS_Grid* grid = m_WindowScene->FindMember<SGS_Grid>(MOS_StringTemp(u"grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetGrid(), grid);
    // Laid from the size the room server sent ahead of the admission (the lounge's 10 by 10), not the
    // one kept from an earlier visit.
    EXPECT_EQ(grid->Grid_GetCountX(), 10);
    EXPECT_EQ(grid->Grid_GetCountY(), 10);
    SGS_ChatScene* overlay = m_WindowScene->FindMember<SGS_ChatScene>(MOS_StringTemp(u"31"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetOverlay(), overlay);
    EXPECT_NE(m_WindowScene->FindMember<SGS_NavigationUser>(MOS_StringTemp(u"navigationuser")), nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetEditNavigation(),
              m_WindowScene->FindMember<SGS_NavigationEdit>(MOS_StringTemp(u"0")));
    EXPECT_NE(m_Step->ChatScene_GetEditNavigation(), nullptr);
    EXPECT_EQ(SGX_ChatScene::ChatScene_GetEditNavigationOf(m_Step), m_Step->ChatScene_GetEditNavigation());

    // The item window: a member per item, the room synchronised and announced once.
    ASSERT_TRUE(Synchronised());
    EXPECT_NE(m_WindowScene->FindMember<SGS_Visual>(MOS_StringTemp(u"101")), nullptr);
    EXPECT_NE(m_WindowScene->FindMember<SGS_Visual>(MOS_StringTemp(u"102")), nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetItemsAnnounced(), 2);
    EXPECT_EQ(m_Step->Applet_IsReady(), 1);
    EXPECT_NE(grid->Grid_GetState() & SGS_Grid::GS_ITEMS_COMPLETE, 0u);
    EXPECT_EQ(m_Count.m_Synchronised, 1);
    EXPECT_EQ(m_Count.m_Established, 1);

    // An item taken away goes with its member.
    m_Room->userPicks(101);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return m_Step->ChatScene_GetItemsAnnounced() == 1;
        }));
    EXPECT_EQ(m_WindowScene->FindMember<SGS_Visual>(MOS_StringTemp(u"101")), nullptr);
}

TEST_F(RoomAppletLogin, AReconnectSetsTheRoomUpAgainWithoutMakingAnythingTwice)
{
    EXPECT_TRUE(Enter().empty());
    ASSERT_TRUE(Synchronised());
    SGS_Grid* grid = m_Step->ChatScene_GetGrid();
    SGS_ChatScene* overlay = m_Step->ChatScene_GetOverlay();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(overlay, nullptr);

    m_Session->Marshaler_Disconnect(1);
    ASSERT_EQ(Thread().ChatSceneLogin_Reconnect(), 1);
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
    EXPECT_EQ(m_Step->ChatScene_GetGrid(), grid);
    EXPECT_EQ(m_Step->ChatScene_GetOverlay(), overlay);
    EXPECT_EQ(Count(SGS_Grid::GetStaticClass()), 1);
    EXPECT_EQ(Count(SGS_ChatScene::GetStaticClass()), 1);
    EXPECT_EQ(Count(SGS_NavigationUser::GetStaticClass()), 1);
    EXPECT_EQ(Count(SGS_NavigationEdit::GetStaticClass()), 1);
    // The room's two items, each once, and the history asked for again.
    EXPECT_EQ(Count(SGS_Visual::GetStaticClass()) - Count(SGS_User::GetStaticClass()), 2);
    EXPECT_EQ(m_Room->apiCalls().size(), 2u);
}

TEST_F(RoomAppletLogin, ACancelWhileTheJobWaitsForItsStepLeavesTheRoomUntouched)
{
    m_Step->m_Entry.roomId = 31;
    m_Step->OnConnectingBoxShownImplementation(EVS_RecordT<>{});
    // The main thread does not take its turn: the job waits with the step posted.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            m_Presence->Heartbeat(20.0f);
            m_Session->Heartbeat(25.0f);
            OS_YieldApplicationLock();
            return m_Room->count("auths3") >= 1 &&
                   OS_ExecutionBuffer::GetInstance().ExecutionBuffer_GetCount() > 0;
        }));
    EXPECT_TRUE(Running());
    Thread().Thread_Cancel();
    EXPECT_FALSE(Running());
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
    EXPECT_TRUE(m_Step->m_Steps.empty());
    EXPECT_EQ(m_WindowScene->FindMember<SGS_Grid>(MOS_StringTemp(u"grid")), nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_SET_UP, 0u);
    EXPECT_EQ(m_Room->count("cache"), 0u);
}

TEST_F(RoomAppletLogin, WithoutTokenOrAddressTheConnectingBoxComesFirst)
{
    m_Step->RoomApplet_RemoveConnectingBox();
    // The box opens in the world's scene, which stands for the root applet's here.
    m_Step->UseOwnScene(false);
    m_Step->ChatScene_Start(31, SGX_ChatScene::Text(), SGX_ChatScene::Text(u"127.0.0.1:1"), nullptr);
    m_Step->UseOwnScene(true);
    SGS_MessageBox* box = m_WindowScene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"chatsceneconnecting"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetConnectingBox(), box);
    EXPECT_EQ(m_Step->ChatScene_GetSceneId(), 31);
    EXPECT_EQ(Thread().Thread_GetJobState(), THT_Thread::JOB_IDLE) << "the job waits for the box";
    // The box comes up with the window scene's frames; its appearance starts the job.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return !TokenBodies().empty();
        }));
    Drive();
    EXPECT_EQ(m_Step->m_Steps, (std::vector<std::string>{"setup 0", "cache"}));
    EXPECT_EQ(m_Step->ChatScene_GetConnectingBox(), nullptr) << "the login removes the box";
}

TEST_F(RoomAppletLogin, WithBothTextsTheJobStartsAtOnceWithoutBox)
{
    m_Step->RoomApplet_RemoveConnectingBox();
    m_Step->ChatScene_Start(31, SGX_ChatScene::Text(u"tok"), SGX_ChatScene::Text(u"127.0.0.1:1"), nullptr);
    m_Step->UseOwnScene(true);
    EXPECT_TRUE(Running());
    EXPECT_EQ(m_WindowScene->FindMember<SGS_MessageBox>(MOS_StringTemp(u"chatsceneconnecting")), nullptr);
    Drive();
    EXPECT_EQ(m_Step->m_Steps, (std::vector<std::string>{"setup 0", "cache"}));
}
