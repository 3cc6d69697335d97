// The room applet's world: the room login world (the real login job, the presence and room test
// servers on loopback, the application lock) with a room applet that owns the world's scene and
// records on which thread its set-up steps run; room 31 holds a lamp (101) and a floor (102) of
// user 9, and its size (6 x 4) is known from an earlier visit. Own user: 7.
#pragma once

#include "chat/room_login_world.h"

#include "platform/os_execution_buffer.h"
#include "port/desktop/desktop_dialogs.h"
#include "scene/avatar/sgs_user.h"
#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_grid.h"
#include "support/log_capture.h"
#include "support/presence_view_stand_in.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_message_box.h"

#include <thread>

namespace roomapplet
{
using namespace roomlogin;

// The room applet's and the grid's warnings and errors, read before the classes read their switches.
class RoomAppletLogSwitches : public ::testing::Environment
{
public:
    RoomAppletLogSwitches() { TestLogSwitches::Add({"-SGX_ChatScene", "-SGS_Grid"}); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        SGX_ChatScene::GetStaticClass()->Class_ReadLogSwitch();
        SGS_Grid::GetStaticClass()->Class_ReadLogSwitch();
    }
};
[[maybe_unused]] inline ::testing::Environment* const g_RoomAppletLogSwitches =
    ::testing::AddGlobalTestEnvironment(new RoomAppletLogSwitches);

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
    void SetLoaded() { m_AppletFlags |= FLAG_LOADED; }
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
        // The send-file steps open a file dialog: the user cancels it at once, so that no real
        // dialog waits on a desktop the tests happen to run on. It stays for the program, since the
        // dialog's thread may ask after its test has ended.
        port::desktop::SetFileDialogFunction([](const port::desktop::FileDialogRequest&,
                                                port::desktop::FileDialogResult&) { return false; });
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
        // The scene layer's own user, as the application controller gives it.
        TST_GetPresenceView().ownUserId = [](int32_t& id) -> int32_t
        {
            id = 7;
            return 1;
        };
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

    // The log lines of the level that hold the text.
    int32_t Logged(const char* level, const std::string& text) const
    {
        int32_t n = 0;
        for (const std::string& line : m_Log.m_Lines)
            if (line.find(level) != std::string::npos && line.find(text) != std::string::npos) ++n;
        return n;
    }

    RoomStepScene* m_Step = nullptr;
    RoomStepCounter m_Count;
};
} // namespace roomapplet
