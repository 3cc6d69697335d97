// The menus of users and items on the presence and room test servers: a scripted buddy in another
// room gets "Join" and "Invite" in the buddy menu and the invitation reaches the presence server;
// in the room entered through the login job, the room buddy menu of a scripted user who spoke a
// minute ago offers the report with that line's time; the item menu of a placed item waits for the
// template's reply, enables the second-currency purchase when the balance reaches the price and
// closes when the owner picks the item up.
#include "chat/room_login_world.h"
#include "windows/chat_scene_avatar.h"
#include "windows/menu_entries.h"

#include "presence/sgd_object.h"
#include "presence/sgp_roster.h"
#include "windows/sgs_buddy_menu.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"

#include <string>
#include <vector>

using namespace roomlogin;

namespace
{
// The room's clock: the scripted lines carry its seconds.
constexpr int64_t kRoomSeconds = 1700000000;

class UserMenuEvents : public RTTI_Node
{
public:
    void OnReport(const EVS_RecordT<int32_t, uint64_t>& r)
    {
        lines.push_back("report " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<UserMenuEvents> h;
};

class UserMenusCapability : public RoomLogin
{
protected:
    template <class F> bool Until(F done)
    {
        return WaitUntil(
            [&]
            {
                Pump();
                return done();
            });
    }
    template <class T> T* NewMenu()
    {
        const MOS_StringTemp className(T::GetStaticClass()->Class_GetName());
        if (DAB_Node* old = m_WindowScene->Scene_FindMember(className, u"0"))
            Factory()->Factory_DeleteNode(&old, 0, 0);
        SGS_Member* made =
            m_WindowScene->Scene_CreateMember(className, u"0", m_WindowScene->Scene_GetMemberNode());
        EXPECT_TRUE(RTTI_IsKindOf(made, T::GetStaticClass()));
        return RTTI_IsKindOf(made, T::GetStaticClass()) ? static_cast<T*>(made) : nullptr;
    }
    // An avatar of the window scene whose user data is the node.
    SGS_User* AvatarOf(SGD_User* data, const char16_t* name)
    {
        auto* avatar = static_cast<SGS_User*>(
            m_WindowScene->Scene_CreateMember(u"SGS_User", name, m_WindowScene->Scene_GetMemberNode()));
        EXPECT_NE(avatar, nullptr);
        if (avatar) avatar->User_SetDataNode(data);
        return avatar;
    }
    // A release of the entry's button, as the window hands it to the menu.
    static void Click(SGS_ContextMenu* menu, const char16_t* name)
    {
        USI_NotificationEvent notification;
        notification.name = MOS_StringT<24, 1>(u"ButtonReleased");
        notification.source = menu->ContextMenu_FindItem(name);
        menu->ProcessNotificationEvent(notification);
    }
    bool PresenceGot(const std::string& line)
    {
        for (const std::string& m : m_Presence2->messages())
            if (m == line) return true;
        return false;
    }
};
} // namespace

TEST_F(UserMenusCapability, TheBuddyInAnotherRoomCanBeJoinedAndInvited)
{
    // The server tells of the own state and room and of the buddy bob in room 12.
    m_Presence2->send("stat id=7 stat=1");
    m_Presence2->send("stat id=9 stat=1 name=bob dname=Bobby");
    m_Presence2->send("usrj id=7 sid=31 sname=Lounge");
    m_Presence2->send("usrj id=9 sid=12 sname=Hall");
    SGD_User* bob = nullptr;
    ASSERT_TRUE(Until(
        [&]
        {
            bob = SGP_Roster::Roster_FindBuddy(m_Presence->Presence_GetRoster(), 9);
            SGD_User* own = m_Presence->Presence_GetUser();
            return bob && bob->m_RoomId == 12 && own && own->m_RoomId == 31;
        }));
    auto* menu = NewMenu<SGS_BuddyMenu>();
    ASSERT_NE(menu, nullptr);
    menu->BuddyMenu_Start(AvatarOf(bob, u"9"), 0);
    EXPECT_EQ(MenuTitle(menu), "Bobby");
    EXPECT_EQ(MenuEntryState(menu, u"Join"), "on");
    EXPECT_EQ(MenuEntryState(menu, u"Invite"), "on");
    EXPECT_EQ(MenuEntryCaption(menu, u"Join"), "Join Hall");
    EXPECT_EQ(MenuEntryCaption(menu, u"Invite"), "Invite to Lounge");

    // The buddy moves on while the menu is open: the menu follows.
    m_Presence2->send("usrj id=9 sid=44 sname=Roof");
    ASSERT_TRUE(Until([&] { return MenuEntryCaption(menu, u"Join") == "Join Roof"; }));
    EXPECT_EQ(MenuEntryState(menu, u"Invite"), "on");

    // The invitation reaches the server; the chosen entry closes the menu.
    RTTI_Reference<SGS_BuddyMenu> alive(menu);
    Click(menu, u"Invite");
    EXPECT_TRUE(Until([&] { return PresenceGot("invi 9 31"); }));
    EXPECT_TRUE(Until([&] { return alive.Get() == nullptr || alive.Get()->Node_IsGarbage(); }));
}

TEST_F(UserMenusCapability, InTheRoomAUserIsReportedWithHisLastLinesTimeAndAnItemIsBoughtAndGoes)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    ASSERT_NE(m_Session->ChatSceneController_GetOwnUserId(), 0);

    // bob comes in and speaks; a minute later his menu offers the report.
    worldtest::User bobUser;
    ASSERT_TRUE(m_World.user(9, bobUser));
    m_Room->userEnters(bobUser);
    m_Room->userSays(9, "hello everybody");
    SGD_User* bob = nullptr;
    ASSERT_TRUE(Until([&] { return (bob = m_Session->ChatSceneController_GetUser(9)) != nullptr; }));
    m_Presence->m_ServerClock = (kRoomSeconds + 60) * 1000;
    m_Presence->m_LocalClockAtSync = SGP_PresenceController::Presence_GetLocalClockMs();
    auto* buddyMenu = NewMenu<SGS_ChatSceneBuddyMenu>();
    ASSERT_NE(buddyMenu, nullptr);
    UserMenuEvents events;
    EVS_Connect(buddyMenu->ReportUserClicked, buddyMenu, &events, events.h, &UserMenuEvents::OnReport);
    buddyMenu->ChatSceneBuddyMenu_Start(AvatarOf(bob, u"room-9"), 1, 1, uint64_t(kRoomSeconds));
    EXPECT_EQ(MenuEntryState(buddyMenu, u"ReportAbuse"), "on");
    Click(buddyMenu, u"ReportAbuse");
    EXPECT_EQ(events.lines, std::vector<std::string>{"report 9 " + std::to_string(kRoomSeconds)});

    // bob places a lamp (template 1); the template's reply is held back at first.
    m_Presence2->script("itti", {});
    SGD_User* own = m_Presence->Presence_GetUser();
    ASSERT_NE(own, nullptr);
    own->m_CreditsQX = 100;
    own->m_CreditsQZ = 100;
    worldtest::Item lamp;
    lamp.id = 501;
    lamp.owner = 9;
    lamp.kind = "floor";
    m_Room->userPuts(lamp);
    SGD_Object* item = nullptr;
    ASSERT_TRUE(Until([&] { return (item = m_Session->ChatSceneController_GetItem(501)) != nullptr; }));
    auto* itemMenu = NewMenu<SGS_ChatSceneItemMenu>();
    ASSERT_NE(itemMenu, nullptr);
    itemMenu->ChatSceneItemMenu_Start(m_Session, item, m_WindowScene);
    EXPECT_EQ(MenuTitle(itemMenu), "...");
    ASSERT_TRUE(Until([&] { return PresenceGot("itti 1"); }));
    EXPECT_EQ(MenuTitle(itemMenu), "...");

    m_Presence2->send("itti id=1 type=floor asset=lamp name=\"Red Lamp\" shopid=3 qx=100 qz=250");
    ASSERT_TRUE(Until([&] { return MenuTitle(itemMenu) == "Red Lamp"; }));
    EXPECT_EQ(MenuEntryCaption(itemMenu, u"BuyQX"), "Buy for 100 QX");
    EXPECT_EQ(MenuEntryCaption(itemMenu, u"BuyQZ"), "Buy for 250 QZ");
    EXPECT_EQ(MenuEntryState(itemMenu, u"BuyQX"), "on");
    EXPECT_EQ(MenuEntryState(itemMenu, u"BuyQZ"), "off");
    // The balance reaches the price.
    own->m_CreditsQZ = 250;
    own->CreditsChanged.Event_Fire();
    EXPECT_EQ(MenuEntryState(itemMenu, u"BuyQZ"), "on");

    // The owner picks the lamp up: the menu fades and goes.
    RTTI_Reference<SGS_ChatSceneItemMenu> alive(itemMenu);
    m_Room->userPicks(501);
    EXPECT_TRUE(Until([&] { return alive.Get() == nullptr || alive.Get()->Node_IsGarbage(); }));
    EXPECT_EQ(m_WindowScene->Scene_FindMember(u"SGS_ChatSceneItemMenu", u"0"), nullptr);
}
