// The menus of users and items drawn in the start scene of the real application window and render
// device, driven by mouse messages given to the window: the buddy menu and the room item menu open
// where the pointer stands, an entry that takes no room leaves no gap (the entry below it moves up
// on the screen), a click on an entry raises its event and closes the menu, and a click on "Invite"
// reaches the presence test server.
#include "windows/chat_scene_avatar.h"
#include "windows/drawn_menu.h"
#include "windows/menu_entries.h"
#include "windows/presence_login.h"
#include "windows/scene_window_world.h"

#include "applets/root/sgx_tarvo.h"
#include "application/src/application_main/sgb_factory.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_database.h"
#include "data/dab_value.h"
#include "net/net_transport_client_ipw_txt.h"
#include "platform/thread_test_util.h"
#include "platform/tht_thread.h"
#include "presence/sgd_object.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_protocol_line.h"
#include "support/narrow.h"
#include "support/presence_test_server.h"
#include "ui/usi_node_group.h"
#include "ui/usi_node_menu.h"
#include "windows/sgs_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"

#include <array>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace desk = port::desktop;
using DrawnMenuText = MOS_StringT<24, 1>;

class DrawnMenuEvents : public RTTI_Node
{
public:
    void OnChat(const EVS_RecordT<>&) { lines.push_back("chat"); }
    void OnInfo(const EVS_RecordT<int32_t>& r) { lines.push_back("info " + std::to_string(r.Arg<0>())); }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<DrawnMenuEvents> h[2];
};

class UserMenusDrawn : public SceneWindowTest
{
protected:
    void SetUp() override
    {
        SceneWindowTest::SetUp();
        if (HasFatalFailure()) return;
        CON_Array1D<SGX_Tarvo*> roots;
        m_Applets->AppletController_GetAppletsOfClass<SGX_Tarvo>(roots);
        ASSERT_EQ(roots.Array_GetCount(), 1);
        m_Root = roots[0];
        // The own user 7 in room 31, the buddy bob (9) in room 12.
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        ASSERT_NE(presence, nullptr);
        presence->Presence_SetupDataTree();
        SGD_User* own = presence->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        own->m_UserId = 7;
        own->m_Name = DrawnMenuText(u"ann");
        own->m_PresenceState = 1;
        own->m_RoomId = 31;
        own->m_RoomName = DrawnMenuText(u"Lounge");
        SGB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        m_Holder = factory->Node_Create(u"dab_node", u"menudata", 0);
        factory->Factory_RegisterClass<DrawnMenuAvatar>();
        m_Bob = MakeSceneAvatar(factory, m_Holder, m_Scene, 9, u"9", u"TST_DrawnMenuAvatar");
        ASSERT_NE(m_Bob, nullptr);
        m_Scene->Scene_SetRendered(m_Bob, 1);
        m_Bob->Member_SetFlags(m_Bob->Member_GetFlags() | 0x3F); // hit, touch, hover, pick, select, drag
        auto* bob = static_cast<SGD_User*>(m_Bob->User_GetUserData()->UserData_GetNode());
        bob->m_Name = DrawnMenuText(u"bob");
        bob->m_DisplayName = DrawnMenuText(u"Bobby");
        bob->m_PresenceState = 1;
        bob->m_RoomId = 12;
        bob->m_RoomName = DrawnMenuText(u"Hall");
        Beats(3);
        m_Plain = Capture();
    }
    void TearDown() override
    {
        if (m_Server)
        {
            OS_LeaveApplicationLock();
            SGP_PresenceController::GetInstance()->Marshaler_Disconnect(1);
            m_Server.reset();
        }
        if (m_Holder) m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&m_Holder, 0, 1);
        SceneWindowTest::TearDown();
    }
    // The presence client logged in as ann on the presence test server; ann is back in room 31.
    void ConnectPresence()
    {
        ASSERT_NO_FATAL_FAILURE(LogInPresence(m_Server));
        SGD_User* own = SGP_PresenceController::GetInstance()->Presence_GetUser();
        ASSERT_NE(own, nullptr);
        own->m_PresenceState = 1;
        own->m_RoomId = 31;
    }
    bool PresenceServerGot(const std::string& line)
    {
        for (const std::string& m : m_Server->messages())
            if (m == line) return true;
        return false;
    }
    int ScreenWidth() const override { return 400; }
    int ScreenHeight() const override { return 360; }

    void Send(desk::SystemEvent::Kind kind, int x, int y)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y));
        Beats(1);
    }
    void Click(MAT_Vector2 at)
    {
        const int x = int(at.x), y = int(at.y);
        Send(desk::SystemEvent::PointerMove, x, y);
        Send(desk::SystemEvent::ButtonDown, x, y);
        Send(desk::SystemEvent::ButtonUp, x, y);
    }
    // The menu of the root applet's kind, its window made for the pointer at (x, y).
    template <class T> T* Open(int32_t kind, int x, int y)
    {
        Send(desk::SystemEvent::PointerMove, x, y);
        SGS_Menu* menu = m_Root->Tarvo_CreateContextMenu(kind);
        EXPECT_TRUE(RTTI_IsKindOf(menu, T::GetStaticClass()));
        return RTTI_IsKindOf(menu, T::GetStaticClass()) ? static_cast<T*>(menu) : nullptr;
    }
    // The menu loses the input focus, fades out and goes.
    void Dismiss(const char16_t* className)
    {
        m_Scene->UserInputFocusLost.Event_Fire();
        Beats(10);
        m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
        EXPECT_FALSE(Alive(className));
    }
    bool Alive(const char16_t* className) { return m_Scene->Scene_FindMember(className, u"0") != nullptr; }
    // The middle of the entry's row on the screen.
    static MAT_Vector2 RowCentre(SGS_ContextMenu* menu, const char16_t* name)
    {
        USI_Node_MenuItem* item = menu->ContextMenu_FindItem(name);
        EXPECT_NE(item, nullptr) << Narrow(name);
        return item ? MenuRowCentre(item) : MAT_Vector2{0.0f, 0.0f};
    }
    static std::vector<std::array<int, 3>> Strip(const PIG_Bitmap32& shot, int x0, int x1, float y)
    {
        return ScreenStrip(shot, x0, x1, int(y));
    }

    // Checks the menu as drawn against the same menu with the hidden entry shown: the entry below
    // the hidden one stands where the hidden one stood and looks as it did, the entry above is
    // unchanged, and below the last entry the scene shows through.
    void ExpectNoGap(const PIG_Bitmap32& shown, const PIG_Bitmap32& drawn, const MAT_Vector2 (&before)[4],
                     const MAT_Vector2 (&after)[4])
    {
        // before: the entries above, hidden, below and last with the hidden one shown; after: the
        // same entries with it hidden (its own row unused).
        const int x0 = int(before[0].x) - 20, x1 = int(before[0].x) + 20;
        EXPECT_EQ(after[0].y, before[0].y);
        EXPECT_EQ(after[2].y, before[1].y);
        EXPECT_EQ(Strip(drawn, x0, x1, after[0].y), Strip(shown, x0, x1, before[0].y));
        EXPECT_EQ(Strip(drawn, x0, x1, before[1].y), Strip(shown, x0, x1, before[2].y));
        EXPECT_NE(Strip(drawn, x0, x1, before[1].y), Strip(shown, x0, x1, before[1].y));
        EXPECT_EQ(Strip(drawn, x0, x1, after[3].y), Strip(shown, x0, x1, before[3].y));
        const int below = int(before[3].y) + 8;
        EXPECT_NE(Rgb(shown, int(before[3].x), below), Rgb(m_Plain, int(before[3].x), below));
        EXPECT_EQ(Rgb(drawn, int(before[3].x), below), Rgb(m_Plain, int(before[3].x), below));
    }
    // The menu is drawn right and below the pointer at (x, y) and not left of it or above it.
    void ExpectDrawnAt(const PIG_Bitmap32& drawn, SGS_ContextMenu* menu, const char16_t* entry, int x, int y)
    {
        EXPECT_EQ(MenuPlaced(menu).x, x);
        EXPECT_EQ(MenuPlaced(menu).y, y);
        const MAT_Vector2 row = RowCentre(menu, entry);
        EXPECT_GT(row.x, float(x));
        EXPECT_GT(row.y, float(y));
        EXPECT_NE(Strip(drawn, int(row.x) - 20, int(row.x) + 20, row.y),
                  Strip(m_Plain, int(row.x) - 20, int(row.x) + 20, row.y));
        EXPECT_EQ(Rgb(drawn, x - 6, y + 20), Rgb(m_Plain, x - 6, y + 20));
        EXPECT_EQ(Rgb(drawn, x + 20, y - 6), Rgb(m_Plain, x + 20, y - 6));
    }

    SGX_Tarvo* m_Root = nullptr;
    DAB_Node* m_Holder = nullptr;
    SGS_User* m_Bob = nullptr;
    PIG_Bitmap32 m_Plain;
    std::unique_ptr<prototest::PresenceTestServer> m_Server;
};
} // namespace

TEST_F(UserMenusDrawn, TheBuddyMenuOpensAtThePointerLeavesNoGapForDetailsAndStartsTheChat)
{
    constexpr int kX = 40, kY = 30;
    // The menu with "Details" shown, to learn the rows and their pixels.
    SGS_BuddyMenu* full = Open<SGS_BuddyMenu>(1, kX, kY);
    ASSERT_NE(full, nullptr);
    full->BuddyMenu_Start(m_Bob, 1);
    full->ContextMenu_ShowItem(u"Details");
    Beats(10);
    const MAT_Vector2 before[] = {RowCentre(full, u"Translate"), RowCentre(full, u"Details"),
                                  RowCentre(full, u"Hide"), RowCentre(full, u"Hide")};
    const PIG_Bitmap32 shown = Capture();
    Dismiss(u"SGS_BuddyMenu");

    // bob sits in another room: "Join" and "Invite" are offered, "Details" takes no room.
    SGS_BuddyMenu* menu = Open<SGS_BuddyMenu>(1, kX, kY);
    ASSERT_NE(menu, nullptr);
    DrawnMenuEvents events;
    EVS_Connect(menu->StartChat, menu, &events, events.h[0], &DrawnMenuEvents::OnChat);
    menu->BuddyMenu_Start(m_Bob, 1);
    Beats(10);
    const PIG_Bitmap32 drawn = Capture();
    ExpectDrawnAt(drawn, menu, u"Chat", kX, kY);
    EXPECT_EQ(MenuEntryState(menu, u"Join"), "on");
    EXPECT_EQ(MenuEntryState(menu, u"Invite"), "on");
    EXPECT_EQ(MenuEntryState(menu, u"Details"), "gone");
    const MAT_Vector2 after[] = {
        RowCentre(menu, u"Translate"), {}, RowCentre(menu, u"Hide"), RowCentre(menu, u"Hide")};
    ExpectNoGap(shown, drawn, before, after);

    // A click on "Chat" starts the chat, and the menu fades out and goes.
    Click(RowCentre(menu, u"Chat"));
    EXPECT_EQ(events.lines, std::vector<std::string>{"chat"});
    Beats(10);
    m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_FALSE(Alive(u"SGS_BuddyMenu"));
}

TEST_F(UserMenusDrawn, TheItemMenuOfAnotherOwnersItemLeavesNoGapForPickAndAsksForTheInfo)
{
    constexpr int kX = 60, kY = 40, kItemId = 501;
    // The room 31 of owner 8, where the own user may remove the items of others.
    int32_t code = 0;
    DAB_Node* node = m_Graph.SceneGraph_GetDataBase()->DataBase_ReadNodeFromString(
        u"data.template.chatscenecontroller", u"controller", &code);
    ASSERT_TRUE(RTTI_IsKindOf(node, SGD_ChatSceneController::GetStaticClass()));
    auto* room = static_cast<SGD_ChatSceneController*>(node);
    m_Holder->Node_ChildAttach(room);
    room->ChatSceneController_Reset();
    const std::pair<const char16_t*, int32_t> integers[] = {
        {u"sceneid", 31}, {u"ownerid", 8}, {u"permissions", SGD_ChatSceneController::PERMISSION_PICKO}};
    for (const auto& [name, value] : integers)
    {
        DAB_S32* integer = room->FindNode<DAB_S32>(MOS_StringTemp(name));
        ASSERT_NE(integer, nullptr);
        integer->S32_SetValue(value, 0);
    }
    // bob's lamp.
    auto* item =
        static_cast<SGD_Object*>(m_Graph.SceneGraph_GetFactory()->Node_Create(u"SGD_Object", u"501", 0));
    item->m_ObjectId = kItemId;
    item->m_TemplateId = 50;
    item->m_Type = DrawnMenuText(u"floor");
    item->m_OwnerId = 9;
    item->m_RoomId = 31;
    room->ChatSceneController_GetItems()->Node_ChildAttach(item);

    // The menu with "Pick" shown too, to learn the rows and their pixels.
    SGS_ChatSceneItemMenu* full = Open<SGS_ChatSceneItemMenu>(3, kX, kY);
    ASSERT_NE(full, nullptr);
    full->ChatSceneItemMenu_Start(room, item, m_Scene);
    full->ContextMenu_ShowItem(u"Pick");
    Beats(10);
    const MAT_Vector2 before[] = {RowCentre(full, u"BuyQZ"), RowCentre(full, u"Pick"),
                                  RowCentre(full, u"Remove"), RowCentre(full, u"Edit")};
    const PIG_Bitmap32 shown = Capture();
    Dismiss(u"SGS_ChatSceneItemMenu");

    SGS_ChatSceneItemMenu* menu = Open<SGS_ChatSceneItemMenu>(3, kX, kY);
    ASSERT_NE(menu, nullptr);
    DrawnMenuEvents events;
    EVS_Connect(menu->ChatSceneItemMenuItemInfo, menu, &events, events.h[1], &DrawnMenuEvents::OnInfo);
    menu->ChatSceneItemMenu_Start(room, item, m_Scene);
    Beats(10);
    const PIG_Bitmap32 drawn = Capture();
    ExpectDrawnAt(drawn, menu, u"Use", kX, kY);
    EXPECT_EQ(MenuEntryState(menu, u"Remove"), "on");
    EXPECT_EQ(MenuEntryState(menu, u"Pick"), "hidden");
    const MAT_Vector2 after[] = {
        RowCentre(menu, u"BuyQZ"), {}, RowCentre(menu, u"Remove"), RowCentre(menu, u"Edit")};
    ExpectNoGap(shown, drawn, before, after);

    // A click on "Info" asks for the item's information, and the menu fades out and goes.
    Click(RowCentre(menu, u"Info"));
    EXPECT_EQ(events.lines, std::vector<std::string>{"info 501"});
    Beats(10);
    m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_FALSE(Alive(u"SGS_ChatSceneItemMenu"));
}

TEST_F(UserMenusDrawn, AClickOnInviteReachesThePresenceServer)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPresence());
    constexpr int kX = 40, kY = 30;
    SGS_BuddyMenu* menu = Open<SGS_BuddyMenu>(1, kX, kY);
    ASSERT_NE(menu, nullptr);
    menu->BuddyMenu_Start(m_Bob, 1);
    Beats(10);
    ASSERT_EQ(MenuEntryState(menu, u"Invite"), "on");
    EXPECT_EQ(MenuEntryCaption(menu, u"Invite"), "Invite to Lounge");

    // The click invites bob (9) into the own room 31, and the menu fades out and goes.
    Click(RowCentre(menu, u"Invite"));
    EXPECT_TRUE(PresenceUntil([&] { return PresenceServerGot("invi 9 31"); }));
    Beats(10);
    m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_FALSE(Alive(u"SGS_BuddyMenu"));
}

TEST_F(UserMenusDrawn, TheBuddyMenuListsTheShopsPokesWithPricesAndOneDisabled)
{
    constexpr int kX = 30, kY = 30;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_Shop* shop = presence->Presence_GetPokeShop();
    ASSERT_NE(shop, nullptr);
    // Two pokes of the shop with use prices in the first currency; ann holds 10.
    const auto poke = [&](int32_t id, const char16_t* name, const char16_t* label, int32_t price)
    {
        shop->Shop_AddObjectTemplate(0, id, 5, DrawnMenuText(), DrawnMenuText(name), DrawnMenuText(),
                                     DrawnMenuText(label), 1, 0, 0, price, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     DrawnMenuText(), 0, -1, 0, 0, DrawnMenuText());
    };
    poke(61, u"poke-wave", u"Wave", 5);
    poke(62, u"poke-hug", u"Hug", 20);
    presence->Presence_GetUser()->m_CreditsQX = 10;

    SGS_BuddyMenu* menu = Open<SGS_BuddyMenu>(1, kX, kY);
    ASSERT_NE(menu, nullptr);
    menu->BuddyMenu_Start(m_Bob, 1);
    Beats(10);
    EXPECT_EQ(MenuEntryState(menu, u"PokeMenu1"), "on");
    USI_Node* sub = menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"PokeSubMenu1"));
    auto* items = sub ? USI_Node_Group::DynamicCast(sub->FindNodeByName(MOS_StringTemp(u"MenuItems"))) : nullptr;
    ASSERT_NE(items, nullptr);
    std::vector<std::string> lines;
    for (USI_Node* child : items->m_Children)
        if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(child))
            lines.push_back(Narrow(item->Text) + " " + std::to_string(item->IsEnabled()));
    // Wave in the first sub-menu, Hug in the second: alternating, the first first.
    EXPECT_EQ(lines, std::vector<std::string>{"Wave (5 QX) 1"});
    USI_Node* second = menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"PokeSubMenu2"));
    auto* others = second ? USI_Node_Group::DynamicCast(second->FindNodeByName(MOS_StringTemp(u"MenuItems"))) : nullptr;
    ASSERT_NE(others, nullptr);
    std::vector<std::string> more;
    for (USI_Node* child : others->m_Children)
        if (USI_Node_MenuItem* item = USI_Node_MenuItem::DynamicCast(child))
            more.push_back(Narrow(item->Text) + " " + std::to_string(item->IsEnabled()));
    EXPECT_EQ(more, std::vector<std::string>{"Hug (20 QX) 0"});
}
