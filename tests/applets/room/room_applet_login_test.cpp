// The room applet over the real room login job, the presence and room test servers on loopback
// and the world's scene as the room's own: the start with and without the connecting box, the
// set-up and the cache request handed to the main thread, the wiring and members of the set-up,
// the item window turned into scene members, a reconnect that makes nothing twice, and a cancel
// while the job waits for its step.
#include "chat/room_login_world.h"

#include "platform/os_execution_buffer.h"
#include "scene/avatar/sgs_user.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_grid.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_message_box.h"

#include <thread>

using namespace roomlogin;

namespace
{
// The room applet that records on which thread its set-up steps run; the door placement is the
// applet's own.
class RoomStepScene : public TstChatScene
{
    RTTI_DECLARE_CLASS_INLINE(RoomStepScene, "RoomStepScene", TstChatScene)

public:
    int32_t RoomApplet_PlaceAtDoor(Text& position, float distance) override
    {
        return SGX_ChatScene::RoomApplet_PlaceAtDoor(position, distance);
    }
    void RoomApplet_PlaceAvatar(const Text& position) override
    {
        SGX_ChatScene::RoomApplet_PlaceAvatar(position);
    }
    void ChatScene_SetupRoom(int32_t reconnect) override
    {
        Step("setup " + std::to_string(reconnect));
        SGX_ChatScene::ChatScene_SetupRoom(reconnect);
    }
    void ChatScene_RequestCache() override
    {
        Step("cache");
        SGX_ChatScene::ChatScene_RequestCache();
    }
    void Step(const std::string& what)
    {
        m_Steps.push_back(what);
        m_OnMain.push_back(std::this_thread::get_id() == m_MainThread);
    }

    std::thread::id m_MainThread = std::this_thread::get_id();
    std::vector<std::string> m_Steps;
    std::vector<bool> m_OnMain;
};

class RoomStepCounter : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(RoomStepCounter, "RoomStepCounter", RTTI_Node)

public:
    void OnEstablished(const EVS_RecordT<>&) { ++m_Established; }
    void OnSynchronised(const EVS_RecordT<>&) { ++m_Synchronised; }
    EVS_HandlerTemplate<RoomStepCounter> m_Handlers[2];
    int32_t m_Established = 0;
    int32_t m_Synchronised = 0;
};

class RoomAppletLogin : public RoomLogin
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RoomLogin::SetUp());
        // The applet of the world is replaced by one that records its steps and owns the world's
        // scene.
        m_Applets->AppletController_AppletDelete(m_Applet);
        Frame();
        m_Step = new RoomStepScene();
        m_Step->Node_SetName(u"chatscene-31");
        m_Step->m_WindowScene = m_WindowScene;
        Factory()->m_Live.ListDLL_AppendNode(&m_Step->m_ListLink);
        m_Applets->Node_GetChild(u"applets", 0)->Node_ChildAttach(m_Step);
        m_Step->ChatScene_AttachRoomSession();
        m_Session = m_Step->ChatScene_GetRoomSession();
        ASSERT_NE(m_Session, nullptr);
        m_Session->Marshaler_SetLogMessages(1);
        m_Box = Factory()->Node_Create(u"SGS_MessageBox", u"chatsceneconnecting", 0);
        m_Step->Node_ChildAttach(m_Box);
        m_Step->m_ConnectingBox.Reference_Assign(m_Box);
        m_Step->UseOwnScene(true);
        m_WindowScene->Scene_SetRoomController(m_Session);
        m_Applet = m_Step;
        // Online: a room whose user went offline closes itself.
        m_Presence->Presence_GetUser()->m_PresenceState = 1;
        EVS_Connect(m_Step->SceneConnectionEstablished, m_Step, &m_Count, m_Count.m_Handlers[0],
                    &RoomStepCounter::OnEstablished);
        EVS_Connect(m_Step->ChatSceneSyncCompleteEvent, m_Step, &m_Count, m_Count.m_Handlers[1],
                    &RoomStepCounter::OnSynchronised);
        // The room's size as the room server gave it on an earlier visit.
        DAB_S32* dimension = m_Session->FindNode<DAB_S32>(MOS_StringTemp(u"dimension"));
        ASSERT_NE(dimension, nullptr);
        dimension->S32_SetValue(6, 0);
        dimension->S32_SetValue(4, 1);
        worldtest::Item lamp;
        lamp.id = 101;
        lamp.owner = 9;
        worldtest::Item floor;
        floor.id = 102;
        floor.owner = 9;
        floor.kind = "floor";
        m_Room->userPuts(lamp);
        m_Room->userPuts(floor);
    }
    void TearDown() override
    {
        for (auto& h : m_Count.m_Handlers) h.Handler_DisconnectAll();
        // The world's scene goes with the world, not with the applet.
        if (m_Step && !m_Step->Applet_IsBeingDeleted()) m_Step->UseOwnScene(false);
        RoomLogin::TearDown();
    }
    // Members of the class in the world's scene.
    int32_t Count(const RTTI_Class* cls)
    {
        DAB_Node* members = m_WindowScene->Scene_GetMemberNode();
        int32_t n = 0;
        for (int32_t i = 0; members && i < members->Node_GetNumOfChildren(); ++i)
        {
            DAB_Node* child = members->Node_GetChildAt(i);
            if (RTTI_IsKindOf(child, cls) && !(child->m_Flags & DAB_Node::FLAG_GARBAGE)) ++n;
        }
        return n;
    }
    // Pumps until the room's item window made its members.
    bool Synchronised()
    {
        return WaitUntil(
            [&]
            {
                Pump();
                return (m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_SYNCHRONISED) != 0 &&
                       m_Step->ChatScene_GetItemsAnnounced() >= 2;
            });
    }

    RoomStepScene* m_Step = nullptr;
    RoomStepCounter m_Count;
};
} // namespace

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
    EXPECT_TRUE(BoxRemoved());
    EXPECT_FALSE(Deleted());

    // The members of the set-up.
    EXPECT_NE(m_Step->ChatScene_GetFlags() & SGX_ChatScene::CS_SET_UP, 0u);
    SGS_Grid* grid = m_WindowScene->FindMember<SGS_Grid>(MOS_StringTemp(u"grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(m_Step->ChatScene_GetGrid(), grid);
    EXPECT_EQ(grid->Grid_GetCountX(), 6);
    EXPECT_EQ(grid->Grid_GetCountY(), 4);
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
