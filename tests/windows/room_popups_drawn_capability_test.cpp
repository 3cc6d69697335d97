// The room's notices and the poke entries of the room buddy menu on the real application window and
// render device: the presence client logged in on the presence test server, the main menu made by
// the login's completion, and room 31 entered by the root applet through the login job at the room
// test server. Three notices the room server sends stack upward from the main menu's anchor, each
// older one overlapping the newer by 8 pixels; they go while the own avatar's applet is current and
// come back with the room. A right click through SDL on another user's avatar opens the room buddy
// menu, whose poke entries show the poke shop's prices, the one above the balance disabled.
#include "windows/drawn_menu.h"
#include "windows/menu_entries.h"
#include "windows/scene_window_world.h"
#include "world/world_steps_room_edit.h"

#include "chat/room_login_servers.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_tarvo.h"
#include "applets/root/sgx_user.h"
#include "chat/sgd_chat_scene_controller.h"
#include "platform/thread_test_util.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/connection_test_support.h"
#include "support/narrow.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/sgs_room_popups.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_system_event_balloon.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;
using DrawnPopupText = MOS_StringT<24, 1>;

int PopupPixelDistance(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

class RoomPopupsDrawn : public SceneWindowTest
{
protected:
    int ScreenWidth() const override { return 800; }
    int ScreenHeight() const override { return 600; }
    void SetUp() override
    {
        ConnectionLogSwitches();
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        // After the platform, whose start sets the application clock: no wait of the job ends by
        // its time-out while the machine is slow.
        m_Clock.emplace();
        roomlogin::StartRoomLoginServers(m_World, m_Room, m_PresenceServer);
        m_Presence = SGP_PresenceController::GetInstance();
        ASSERT_NE(m_Presence, nullptr);
        m_Presence->Presence_SetupDataTree();
        m_Locked = true;
        ASSERT_TRUE(roomlogin::LogInOnPresenceTestServer(*m_Presence, m_PresenceServer->port()));
        // Online: a room whose user went offline closes itself.
        m_Presence->Presence_GetUser()->m_PresenceState = 1;

        CON_Array1D<SGX_Tarvo*> roots;
        m_Applets->AppletController_GetAppletsOfClass<SGX_Tarvo>(roots);
        ASSERT_EQ(roots.Array_GetCount(), 1);
        m_Root = roots[0];
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        m_Menu = static_cast<SGS_Tarvo*>(m_Root->Tarvo_GetMainMenu());
        ASSERT_NE(m_Menu, nullptr);
        Beats(10);
        ASSERT_NO_FATAL_FAILURE(EnterRoom());
    }
    void TearDown() override
    {
        if (m_Applets) m_Applets->AppletController_End();
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        if (m_Locked) OS_LeaveApplicationLock();
        if (m_Presence) m_Presence->Marshaler_Disconnect(1);
        m_Room.reset();
        m_PresenceServer.reset();
        m_Clock.reset();
        SceneWindowTest::TearDown();
    }

    // Room 31 entered as the root applet enters a room: its applet made and started, the login job
    // run to its end, the room the current applet.
    void EnterRoom()
    {
        m_Root->Tarvo_CreateChatScene(31, DrawnPopupText(), DrawnPopupText(), nullptr);
        ASSERT_TRUE(Until([&] { return (m_Applet = Room()) != nullptr; }));
        ASSERT_TRUE(Until(
            [&]
            {
                SGD_ChatSceneController* session = m_Applet->RoomApplet_GetSession();
                return session && session->ChatSceneController_GetInteger(u"userid") == 7 &&
                       (m_Applet->ChatScene_GetFlags() & SGX_ChatScene::CS_SYNCHRONISED) != 0;
            }))
            << "the room was not entered";
        m_Session = m_Applet->RoomApplet_GetSession();
        ASSERT_TRUE(Until([&] { return m_Root->Tarvo_GetCurrentApplet() == m_Applet; }));
        Frames(10);
    }
    SGX_ChatScene* Room()
    {
        SGX_Applet* applet = m_Applets->AppletController_GetApplet(u"SGX_ChatScene", u"31");
        return RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass()) ? static_cast<SGX_ChatScene*>(applet)
                                                                        : nullptr;
    }

    // One frame: the connections read their lines, a beat draws the screen, and the login job gets
    // the application lock for a moment.
    void Pump()
    {
        m_Presence->Heartbeat(20.0f);
        if (SGX_ChatScene* room = Room())
            if (SGD_ChatSceneController* session = room->RoomApplet_GetSession()) session->Heartbeat(25.0f);
        Beats(1);
        OS_LeaveApplicationLock();
        OS_Thread::Thread_Sleep(1);
        OS_EnterApplicationLock();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Pump();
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
    void Pointer(desk::SystemEvent::Kind kind, int x, int y, int button = 1)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y, 0, 0, {}, button));
        Pump();
    }

    SGS_RoomPopups* Popups() { return m_Menu->Tarvo_GetRoomPopups(); }
    // The popups' balloons, oldest first.
    std::vector<SGS_SystemEventBalloon*> Balloons()
    {
        std::vector<SGS_SystemEventBalloon*> out;
        SGS_RoomPopups* popups = Popups();
        for (int32_t i = 0; popups && i < popups->RoomPopups_GetCount(); ++i)
            out.push_back(popups->RoomPopups_GetPopup(i)->balloon.Get());
        return out;
    }

    std::optional<ManualClock> m_Clock;
    worldtest::World m_World;
    std::unique_ptr<roomtest::RoomTestServer> m_Room;
    std::unique_ptr<prototest::PresenceTestServer> m_PresenceServer;
    SGP_PresenceController* m_Presence = nullptr;
    SGX_Tarvo* m_Root = nullptr;
    SGS_Tarvo* m_Menu = nullptr;
    SGX_ChatScene* m_Applet = nullptr;
    SGD_ChatSceneController* m_Session = nullptr;
    bool m_Locked = false;
};
} // namespace

TEST_F(RoomPopupsDrawn, TheRoomsNoticesStackAboveTheAnchorGoWithAnotherAppletAndComeBack)
{
    SGS_RoomPopups* popups = Popups();
    ASSERT_NE(popups, nullptr);
    // The anchor: x 0, half the 600-pixel canvas less 66 while the quick-pick strip is off.
    EXPECT_EQ(popups->RoomPopups_GetAnchor().x, 0);
    EXPECT_EQ(popups->RoomPopups_GetAnchor().y, 300 - 66);
    const PIG_Bitmap32 plain = Capture();

    // Three notices of the room server, oldest first, of one, two and three lines.
    const char* const lines[] = {
        "noti hide=never id=41 icon=generic-info text=\"Welcome to the Lounge\"",
        "noti hide=never id=42 icon=generic-info url=http://example.org/lamp text=\"The lamp by the window is "
        "for sale today, ask bob at the bar for its price\"",
        "noti hide=never id=43 icon=generic-info text=\"Tonight at nine the Lounge holds its quiz: come early, "
        "bring a friend and win a hat of your choice from the new spring collection of the shop\""};
    for (const char* line : lines) m_Room->sendToAll(line);
    ASSERT_TRUE(Until(
        [&]
        {
            const std::vector<SGS_SystemEventBalloon*> balloons = Balloons();
            return balloons.size() == 3 &&
                   std::all_of(balloons.begin(), balloons.end(), [](auto* b) { return b && b->Menu_IsShown(); });
        }));
    Frames(15);
    const PIG_Bitmap32 shown = Capture();
    const std::vector<SGS_SystemEventBalloon*> balloons = Balloons();
    ASSERT_EQ(balloons.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(popups->RoomPopups_GetPopup(i)->id, 41 + i);
    // The anchor on the screen: the main menu's scene has its origin at the screen's middle.
    const int anchorX = 400, anchorY = 300 + popups->RoomPopups_GetAnchor().y;
    // Measured: the newest sits lowest with its bottom edge on the anchor, each older one above it
    // with its bottom edge 8 pixels below the top edge of the newer one.
    int bottom = anchorY;
    std::vector<int> tops(3);
    for (int i = 2; i >= 0; --i)
    {
        SCOPED_TRACE(i);
        const int height = balloons[size_t(i)]->m_Height;
        PIG_Point at{0, 0};
        balloons[size_t(i)]->Menu_GetScreenPosition(at, 0, 0);
        EXPECT_EQ(at.x, anchorX);
        EXPECT_EQ(at.y, bottom - height / 2);
        tops[size_t(i)] = at.y - height / 2;
        bottom = tops[size_t(i)] + 8;
    }
    EXPECT_TRUE(balloons[0]->m_Height < balloons[1]->m_Height && balloons[1]->m_Height < balloons[2]->m_Height)
        << "one, two and three lines";
    // Drawn where they stand: down the anchor's column the stack's pixels begin at the oldest one's
    // top edge and end on the anchor, each balloon covers its rows, and each newer one's frame
    // crosses the older one behind it at its top edge.
    const auto changed = [&](const PIG_Bitmap32& shot, int y)
    { return PopupPixelDistance(Rgb(shot, anchorX, y), Rgb(plain, anchorX, y)) > 30; };
    int first = -1, last = -1;
    for (int y = 0; y < 600; ++y)
        if (changed(shown, y))
        {
            if (first < 0) first = y;
            last = y;
        }
    EXPECT_GE(first, tops[0]);
    EXPECT_LE(first, tops[0] + 2);
    EXPECT_GE(last, anchorY - 2);
    EXPECT_LE(last, anchorY);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const int end = tops[i] + balloons[i]->m_Height;
        int covered = 0;
        for (int y = tops[i] + 3; y < end - 3; ++y) covered += changed(shown, y) ? 1 : 0;
        EXPECT_GT(covered * 10, (end - 6 - tops[i]) * 8);
        if (i == 0) continue;
        int edge = 0;
        for (int y = tops[i]; y <= tops[i] + 3; ++y)
            edge = std::max(edge, PopupPixelDistance(Rgb(shown, anchorX, y), Rgb(shown, anchorX, tops[i] - 4)));
        EXPECT_GT(edge, 100) << "no frame at the top edge " << tops[i];
    }

    // The own avatar's tab, clicked through SDL: another applet is current and the notices shrink
    // away within a tenth of a second.
    const auto click = [&](int, int x, int y)
    {
        Pointer(desk::SystemEvent::PointerMove, x, y);
        Pointer(desk::SystemEvent::ButtonDown, x, y);
        Pointer(desk::SystemEvent::ButtonUp, x, y);
    };
    ASSERT_NO_FATAL_FAILURE(WorldClickMenuAction(m_Menu, "UserTab", click));
    ASSERT_TRUE(Until([&] { return m_Root->Tarvo_GetCurrentApplet() == m_Root->m_UserApplet.Get(); }));
    EXPECT_EQ(popups->RoomPopups_IsVisible(), 0);
    Frames(6);
    const PIG_Bitmap32 away = Capture();
    for (int y = tops[0]; y <= anchorY; ++y)
        if (changed(away, y))
        {
            ADD_FAILURE() << "a notice still drawn at row " << y;
            break;
        }
    EXPECT_EQ(popups->RoomPopups_GetCount(), 3);

    // The room's tab: the room is current again and the notices are back where they were.
    ASSERT_NO_FATAL_FAILURE(WorldClickMenuAction(m_Menu, "31", click));
    ASSERT_TRUE(Until([&] { return m_Root->Tarvo_GetCurrentApplet() == m_Applet; }));
    EXPECT_EQ(popups->RoomPopups_IsVisible(), 1);
    Frames(6);
    const PIG_Bitmap32 back = Capture();
    int differing = 0;
    for (int y = tops[0]; y <= anchorY; ++y)
        differing += PopupPixelDistance(Rgb(back, anchorX, y), Rgb(shown, anchorX, y)) > 30 ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST_F(RoomPopupsDrawn, ARightClickOnAnotherUsersAvatarListsTheShopsPokesWithPricesAndOneDisabled)
{
    // Three pokes of the shop with use prices in the first currency; ann holds 10.
    SGD_Shop* shop = m_Presence->Presence_GetPokeShop();
    ASSERT_NE(shop, nullptr);
    const auto poke = [&](int32_t id, const char16_t* name, const char16_t* label, int32_t price)
    {
        shop->Shop_AddObjectTemplate(0, id, 5, DrawnPopupText(), DrawnPopupText(name), DrawnPopupText(),
                                     DrawnPopupText(label), 1, 0, 0, price, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     DrawnPopupText(), 0, -1, 0, 0, DrawnPopupText());
    };
    poke(61, u"poke-wave", u"Wave", 5);
    poke(62, u"poke-wink", u"Wink", 10);
    poke(63, u"poke-hug", u"Hug", 20);
    m_Presence->Presence_GetUser()->m_CreditsQX = 10;

    // bob enters the room; his avatar stands on the right of the screen, where the pointer finds it.
    worldtest::User bobUser;
    ASSERT_TRUE(m_World.user(9, bobUser));
    m_Room->userEnters(bobUser);
    SGD_User* bob = nullptr;
    ASSERT_TRUE(Until([&] { return (bob = m_Session->ChatSceneController_GetUser(9)) != nullptr; }));
    SGS_Scene* roomScene = m_Applet->Applet_GetScene();
    ASSERT_NE(roomScene, nullptr);
    m_Graph.SceneGraph_GetFactory()->Factory_RegisterClass<DrawnMenuAvatar>();
    auto* avatar = static_cast<DrawnMenuAvatar*>(
        roomScene->Scene_CreateMember(u"TST_DrawnMenuAvatar", u"bob", roomScene->Scene_GetMemberNode()));
    ASSERT_NE(avatar, nullptr);
    avatar->User_SetDataNode(bob);
    avatar->m_Left = 560.0f;
    avatar->m_Right = 760.0f;
    roomScene->Scene_SetRendered(avatar, 1);
    avatar->Member_SetFlags(avatar->Member_GetFlags() | 0x3F); // hit, touch, hover, pick, select, drag
    Frames(3);

    // A right click through SDL on him opens the room buddy menu at the pointer.
    constexpr int kX = 640, kY = 150;
    Pointer(desk::SystemEvent::PointerMove, kX, kY);
    Pointer(desk::SystemEvent::ButtonDown, kX, kY, 3);
    Pointer(desk::SystemEvent::ButtonUp, kX, kY, 3);
    SGS_ChatSceneBuddyMenu* menu = nullptr;
    ASSERT_TRUE(Until([&] { return (menu = m_Scene->FindMember<SGS_ChatSceneBuddyMenu>(u"0")) != nullptr; }));
    Frames(10);
    EXPECT_EQ(MenuEntryState(menu, u"PokeMenu1"), "on");

    // Its poke entries: each with the shop's price, the one above the balance disabled.
    std::vector<std::string> entries;
    for (const char16_t* name : {u"PokeSubMenu1", u"PokeSubMenu2"})
    {
        USI_Node* sub = menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name));
        auto* items = sub ? USI_Node_Group::DynamicCast(sub->FindNodeByName(MOS_StringTemp(u"MenuItems"))) : nullptr;
        ASSERT_NE(items, nullptr) << Narrow(name);
        for (USI_Node* child : items->m_Children)
            if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(child))
                entries.push_back(Narrow(item->Text) + " " + std::to_string(item->IsEnabled()));
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Hug (20 QX) 0", "Wave (5 QX) 1", "Wink (10 QX) 1"}));

    // Pointed at through SDL, the first poke entry opens its sub-menu beside the menu, its entries
    // drawn where they lie.
    const PIG_Bitmap32 closed = Capture();
    const MAT_Vector2 pokes = MenuRowCentre(menu->ContextMenu_FindItem(u"PokeMenu1"));
    Pointer(desk::SystemEvent::PointerMove, int(pokes.x), int(pokes.y));
    Frames(20);
    const PIG_Bitmap32 open = Capture();
    USI_Node* sub = menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"PokeSubMenu1"));
    ASSERT_NE(sub, nullptr);
    std::map<std::string, MAT_Vector2> rows;
    for (USI_Node* child : USI_Node_Group::DynamicCast(sub->FindNodeByName(MOS_StringTemp(u"MenuItems")))->m_Children)
        if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(child))
        {
            const MAT_Vector2 at = MenuRowCentre(item);
            const std::string text = Narrow(item->Text);
            ASSERT_TRUE(at.x >= 20 && at.x < 780 && at.y >= 4 && at.y < 596) << text << " off the screen";
            EXPECT_NE(ScreenStrip(open, int(at.x) - 20, int(at.x) + 20, int(at.y)),
                      ScreenStrip(closed, int(at.x) - 20, int(at.x) + 20, int(at.y)))
                << text << " not drawn";
            rows[text] = at;
        }
    ASSERT_EQ(rows.count("Hug (20 QX)"), 1u);
    ASSERT_EQ(rows.count("Wave (5 QX)"), 1u);

    // A click on the disabled entry pokes nobody; one on the affordable entry sends bob the poke:
    // the room server hears that one alone.
    const auto click = [&](const MAT_Vector2& at)
    {
        Pointer(desk::SystemEvent::PointerMove, int(at.x), int(at.y));
        Pointer(desk::SystemEvent::ButtonDown, int(at.x), int(at.y));
        Pointer(desk::SystemEvent::ButtonUp, int(at.x), int(at.y));
    };
    const auto pokeLines = [&]
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Room->messages())
            if (line.rfind("poke ", 0) == 0) out.push_back(line);
        return out;
    };
    click(rows["Hug (20 QX)"]);
    Frames(5);
    // The room takes a poke only once its scene time is 3 s past the last one, its start counting as
    // the first: how many beats have run so far depends on how fast the login job was.
    ASSERT_TRUE(Until([&] { return roomScene->Scene_GetTime() >= 3.0f; }));
    click(rows["Wave (5 QX)"]);
    ASSERT_TRUE(Until([&] { return !pokeLines().empty(); }));
    Frames(5);
    const std::vector<std::string> sent = pokeLines();
    ASSERT_EQ(sent.size(), 1u) << sent.back();
    // "poke <transaction> <poke> <user> 0": Wave's template to bob.
    std::istringstream fields(sent[0]);
    std::string word, transaction, pokeId, userId, flag;
    fields >> word >> transaction >> pokeId >> userId >> flag;
    EXPECT_EQ(pokeId + " " + userId + " " + flag, "61 9 0") << sent[0];
}
