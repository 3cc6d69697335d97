// The room login on the real application window and render device: the room applet's login job,
// against the presence and room test servers on loopback, asks for a locked room's password with
// the real room login window in the root scene; the password typed through the application
// window's keyboard messages reaches the blind field, Enter sends it, the room is entered and the
// window fades out and goes.
#include "windows/scene_window_world.h"

#include "chat/room_login_servers.h"

#include "applets/room/sgx_chat_scene.h"
#include "chat/sgd_chat_scene_controller.h"
#include "support/narrow.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_text.h"
#include "window/vis_viewport.h"
#include "windows/sgs_message_box.h"
#include "windows/sgs_room_login.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;

constexpr const char* kLockedRoomPassword = "SECRETPW";

int LoginPixelDistance(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class DrawnRoomLogin : public SceneWindowTest
{
protected:
    int ScreenWidth() const override { return 640; }
    int ScreenHeight() const override { return 480; }
    void SetUp() override
    {
        ConnectionLogSwitches();
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        // After the platform, whose start sets the application clock: no wait of the job ends by
        // its time-out while the machine is slow.
        m_Clock.emplace();

        // bob's room 31 on the room test server, locked by a password; the presence test server
        // logs ann (7) in and hands out the room's tokens.
        roomlogin::StartRoomLoginServers(m_World, m_Room, m_PresenceServer);
        worldtest::Room room;
        ASSERT_TRUE(m_World.room(31, room));
        room.password = kLockedRoomPassword;
        m_World.addRoom(room);

        // The program's presence client on the presence test server, logged in.
        m_Presence = SGP_PresenceController::GetInstance();
        ASSERT_NE(m_Presence, nullptr);
        m_Presence->Presence_SetupDataTree();
        m_Locked = true;
        ASSERT_TRUE(roomlogin::LogInOnPresenceTestServer(*m_Presence, m_PresenceServer->port()));

        // The room applet made from its template under the applet controller, with its session and
        // the connecting box that starts its login.
        SGX_Applet* made = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"31");
        ASSERT_TRUE(RTTI_IsKindOf(made, SGX_ChatScene::GetStaticClass()));
        m_Applet = static_cast<SGX_ChatScene*>(made);
        m_Applet->ChatScene_AttachRoomSession();
        m_Session = m_Applet->ChatScene_GetRoomSession();
        ASSERT_NE(m_Session, nullptr);
        m_Box = m_Graph.SceneGraph_GetFactory()->Node_Create(u"SGS_MessageBox", u"chatsceneconnecting", 0);
        m_Applet->Node_ChildAttach(m_Box);
        m_Applet->m_ConnectingBox.Reference_Assign(m_Box);
        Beats(3);
    }
    void TearDown() override
    {
        if (m_Applet && !m_Applet->Applet_IsBeingDeleted())
            m_Applets->AppletController_AppletDelete(m_Applet);
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        if (m_Locked) OS_LeaveApplicationLock();
        if (m_Presence) m_Presence->Marshaler_Disconnect(1);
        m_Room.reset();
        m_PresenceServer.reset();
        m_Clock.reset();
        SceneWindowTest::TearDown();
    }

    // One frame: the two connections read their lines, a beat draws the screen, and the login
    // job gets the application lock for a moment.
    void Pump()
    {
        m_Presence->Heartbeat(20.0f);
        if (SGD_ChatSceneController* session = m_Applet->RoomApplet_GetSession()) session->Heartbeat(25.0f);
        Beats(1);
        // The main thread's turn: the steps the job handed over run, as at a frame's start.
        OS_LeaveApplicationLock();
        OS_Thread::Thread_Sleep(1);
        OS_EnterApplicationLock();
    }
    template <class F> bool Until(F done)
    {
        return WaitUntil(
            [&]
            {
                Pump();
                return done();
            });
    }
    void Send(desk::SystemEvent::Kind kind, uint32_t key = 0, const std::string& text = {})
    {
        ASSERT_TRUE(PostWindowEvent(kind, 0, 0, key, 0, text));
        Pump();
    }
    bool JobRunning()
    {
        return m_Applet->ChatScene_GetLoginThread().Thread_GetJobState() == THT_Thread::JOB_RUNNING;
    }
    USI_Node* FindInWindow(SGS_RoomLogin* window, const char16_t* name)
    {
        USI_Node_Window* root = window->Menu_GetHandler().rootWindow.Get();
        return root ? root->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    // The screen position of the node's origin.
    static PIG_Point OnScreen(USI_Node* node)
    {
        MAT_CoordinateSystem world;
        node->GetWorldTransform(world);
        const MAT_Vector3 p = world.CoordinateSystem_Transform(MAT_Vector3{0.0f, 0.0f, 0.0f});
        return {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))};
    }
    std::vector<std::string> TokenBodies()
    {
        std::vector<std::string> out;
        for (const prototest::ApiCall& call : m_PresenceServer->apiCalls())
            if (call.name == "scene_get_token") out.push_back(call.body.dump());
        return out;
    }

    std::optional<ManualClock> m_Clock;
    worldtest::World m_World;
    std::unique_ptr<roomtest::RoomTestServer> m_Room;
    std::unique_ptr<prototest::PresenceTestServer> m_PresenceServer;
    SGP_PresenceController* m_Presence = nullptr;
    SGX_ChatScene* m_Applet = nullptr;
    SGD_ChatSceneController* m_Session = nullptr;
    DAB_Node* m_Box = nullptr;
    bool m_Locked = false;
};
} // namespace

TEST_F(DrawnRoomLogin, ThePasswordTypedIntoTheDrawnWindowEntersTheRoomAndTheWindowGoes)
{
    using E = desk::SystemEvent;
    const PIG_Bitmap32 empty = Capture();
    m_Applet->m_Entry.roomId = 31;
    m_Applet->OnConnectingBoxShownImplementation(EVS_RecordT<>{});

    // The room asks for its password: the login window opens in the root scene and fades in.
    ASSERT_TRUE(Until([&] { return m_Applet->m_RoomLogin.Get() != nullptr; }));
    SGS_RoomLogin* window = m_Applet->m_RoomLogin.Get();
    EXPECT_EQ(m_Scene->FindMember<SGS_RoomLogin>(u"chatscenelogin"), window);
    ASSERT_TRUE(Until([&] { return window->Menu_IsShown(); }));
    EXPECT_EQ(TokenBodies(), std::vector<std::string>{R"({"sceneid":31})"});
    m_Scene->Scene_GetViewport()->Viewport_Raise(1);
    Beats(10);
    auto* edit = USI_Node_Edit::DynamicCast(FindInWindow(window, u"PasswordEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(edit->BlindMode, 0);
    auto* display = USI_Node_Text::DynamicCast(FindInWindow(window, u"display"));
    ASSERT_NE(display, nullptr);
    const PIG_Point field = OnScreen(edit);
    ASSERT_TRUE(field.x > 100 && field.y > 20 && field.x < 540 && field.y < 460) << field.x << "," << field.y;
    const PIG_Bitmap32 shown = Capture();
    // The field's frame is drawn where the field lies.
    EXPECT_GT(LoginPixelDistance(Rgb(shown, field.x, field.y), Rgb(empty, field.x, field.y)), 30);

    // Typed through the window's keyboard messages: the blind field holds the password, its text
    // is drawn as marks (hidden) at the left of the field.
    for (const char* c = kLockedRoomPassword; *c; ++c) Send(E::Text, 0, std::string(1, *c));
    EXPECT_EQ(Narrow(edit->Text), kLockedRoomPassword);
    EXPECT_EQ(display->HiddenText, 1);
    Beats(2);
    const PIG_Bitmap32 typed = Capture();
    int changed = 0;
    for (int x = field.x - 86; x < field.x - 20; ++x)
        for (int y = field.y - 8; y <= field.y + 8; ++y)
            if (Rgb(typed, x, y) != Rgb(shown, x, y)) ++changed;
    EXPECT_GT(changed, 20) << "the marks are drawn in the field";
    EXPECT_TRUE(JobRunning()) << "the job waits for the answer";

    // Enter sends it: the token is asked for again with the password, the room is entered.
    Send(E::KeyDown, 0x0D);
    Send(E::KeyUp, 0x0D);
    ASSERT_TRUE(Until([&] { return !JobRunning(); })) << "the login job did not end";
    const std::vector<std::string> bodies = TokenBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], std::string(R"({"password":")") + kLockedRoomPassword + R"(","sceneid":31})");
    EXPECT_EQ(m_Room->userOf(1), 7);
    EXPECT_EQ(m_Session->ChatSceneController_GetInteger(u"userid"), 7);
    EXPECT_EQ(m_Applet->m_Entry.flags & SGC_RoomApplet::FLAG_CONNECTED_ONCE, 1u);
    EXPECT_TRUE(m_Box->Node_GetParent() == nullptr || (m_Box->m_Flags & DAB_Node::FLAG_GARBAGE))
        << "the connecting box is removed";
    EXPECT_FALSE(m_Applet->Applet_IsBeingDeleted());
    EXPECT_TRUE(m_Room->errors().empty()) << Join(m_Room->errors());

    // The window faded out and is gone; the scene shows through where the field was.
    ASSERT_TRUE(Until(
        [&]
        {
            m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
            return m_Applet->m_RoomLogin.Get() == nullptr;
        }));
    Beats(2);
    const PIG_Bitmap32 gone = Capture();
    EXPECT_LE(LoginPixelDistance(Rgb(gone, field.x, field.y), Rgb(empty, field.x, field.y)), 6);
    EXPECT_LE(LoginPixelDistance(Rgb(gone, field.x - 60, field.y), Rgb(empty, field.x - 60, field.y)), 6);
}
