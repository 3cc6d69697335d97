// The buddy menu of a private chat on the program's layout: the room entries by both users' rooms
// and states, the invitation line, the entries by the start's switch, the buddy's flags and the
// fills, following the buddy's room and presence, and the actions with their events, including
// nicks that must not change the web address.
#include "windows/buddy_menu_world.h"

#include "presence/sgd_user.h"

#include <string>
#include <vector>

namespace
{
class BuddyMenuTest : public BuddyMenuWorld
{
protected:
    // The root applet's buddy menu (its fills make no entries).
    SGS_BuddyMenu* Open(int32_t sendFileOff = 0)
    {
        auto* menu = Menu<SGS_BuddyMenu>(1);
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        m_Recorder.Watch(menu);
        menu->BuddyMenu_Start(m_BuddyAvatar, sendFileOff);
        return menu;
    }
    // The buddy menu on a poke shop with one poke, one poke for everybody and one pair animation.
    SGS_BuddyMenu* OpenFilled()
    {
        if (!m_Stocked) StockShop();
        m_Stocked = true;
        return Open(0);
    }
    bool m_Stocked = false;
};
} // namespace

TEST_F(BuddyMenuTest, JoinAndInviteFollowBothRoomsAndStates)
{
    const struct
    {
        int32_t buddyRoom, ownRoom, ownState, buddyState;
        const char* join;
        const char* invite;
        const char* joinCaption;
        const char* inviteCaption;
    } rows[] = {
        {12, 12, 1, 1, "off", "off", "Join Hall", "Invite to Hall"},
        {12, 7, 0, 1, "off", "off", "Join Hall", "Invite to Garden"},
        {0, 7, 0, 1, "off", "off", "Join ", "Invite to Garden"},
        {0, 7, 1, 2, "off", "on", "Join ", "Invite to Garden"},
        {12, 7, 1, 1, "on", "on", "Join Hall", "Invite to Garden"},
        {12, 7, 1, -1, "on", "off", "Join Hall", "Invite to Garden"},
        {12, 7, 1, 3, "on", "off", "Join Hall", "Invite to Garden"},
        {12, 7, 1, 0, "on", "off", "Join Hall", "Invite to Garden"},
        {12, 7, -1, 1, "off", "off", "Join Hall", "Invite to Garden"},
        {12, 7, 3, 1, "on", "on", "Join Hall", "Invite to Garden"},
        {12, 0, 1, 1, "on", "off", "Join Hall", "Invite to "},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.buddyRoom) + " " + std::to_string(row.ownRoom) + " " +
                     std::to_string(row.ownState) + " " + std::to_string(row.buddyState));
        m_Buddy->m_RoomId = row.buddyRoom;
        m_Buddy->m_RoomName = ChatText(u"Hall");
        m_Buddy->m_PresenceState = row.buddyState;
        m_Own->m_RoomId = row.ownRoom;
        m_Own->m_RoomName = ChatText(row.ownRoom == 12 ? u"Hall" : u"Garden");
        m_Own->m_PresenceState = row.ownState;
        SGS_BuddyMenu* menu = Open();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(State(menu, u"Join"), row.join);
        EXPECT_EQ(State(menu, u"Invite"), row.invite);
        EXPECT_EQ(Caption(menu, u"Join"), row.joinCaption);
        EXPECT_EQ(Caption(menu, u"Invite"), row.inviteCaption);
    }
}

TEST_F(BuddyMenuTest, InviteSendsTheInvitationOnlyFromARoomAndJoinAsksForTheBuddysRoom)
{
    SGS_BuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    m_Presence->Queue_Take();
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"invite"));
    const std::vector<std::string> sent = m_Presence->Queue_Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("invi 9 7"), std::string::npos) << sent[0];

    m_Own->m_RoomId = 0;
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"INVITE"));
    EXPECT_TRUE(m_Presence->Queue_Take().empty());

    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"Join"));
    EXPECT_EQ(m_Recorder.Take(),
              std::vector<std::string>{"scene " + Narrow(m_Scene->Node_GetName()) + " 12"});
}

TEST_F(BuddyMenuTest, EntriesByTheSwitchTheFlagsAndTheFills)
{
    // No file entry while no chat runs, no chat entry while one does.
    SGS_BuddyMenu* menu = Open(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(State(menu, u"SendFile"), "off");
    EXPECT_EQ(State(menu, u"Chat"), "on");
    EXPECT_EQ(Title(menu), "Bobby");
    EXPECT_EQ(State(menu, u"Details"), "gone");
    EXPECT_EQ(State(menu, u"PokeAllMenu"), "gone");
    EXPECT_FALSE(Checked(menu, u"Translate"));
    // On an empty poke shop the fills make no entries: the poke entries go, pair animations are off.
    EXPECT_EQ(State(menu, u"PokeMenu1"), "gone");
    EXPECT_EQ(State(menu, u"PokeMenu2"), "gone");
    EXPECT_EQ(State(menu, u"PairAnimMenu1"), "off");

    m_Buddy->m_UserFlags |= SGD_User::UF_AUTO_TRANSLATE;
    menu = Open(0);
    EXPECT_EQ(State(menu, u"SendFile"), "on");
    EXPECT_EQ(State(menu, u"Chat"), "off");
    EXPECT_TRUE(Checked(menu, u"Translate"));

    // Fills that make entries: pokes stay visible, disabled while the buddy is not visible.
    m_Buddy->m_PresenceState = 0;
    SGS_BuddyMenu* filled = OpenFilled();
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(State(filled, u"PokeMenu1"), "off");
    EXPECT_EQ(State(filled, u"PokeMenu2"), "off");
    EXPECT_EQ(SubMenuEntries(filled, u"PokeSubMenu1"), 1);
    // Pokes for everybody are never listed here.
    EXPECT_EQ(SubMenuEntries(filled, u"PokeAllSubMenu"), 0);
    // Without an own avatar the pair animations are out of reach and not listed.
    EXPECT_EQ(SubMenuEntries(filled, u"PairAnimSubMenu1"), 0);
    EXPECT_EQ(State(filled, u"PairAnimMenu1"), "off");
    EXPECT_EQ(State(filled, u"PairAnimMenu2"), "off");
}

TEST_F(BuddyMenuTest, PairAnimationsNeedTheReachAndEntriesAndAreFilledOnce)
{
    AddOwnAvatar();
    // A shop without pair animations.
    Poke({11, u"poke-wave", u"Wave", 0});
    SGS_BuddyMenu* menu = Open(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(State(menu, u"PairAnimMenu1"), "off");

    Poke({13, u"pair-pose-hug", u"Hug", 0});
    menu = Open(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(State(menu, u"PairAnimMenu1"), "on");
    EXPECT_EQ(State(menu, u"PairAnimMenu2"), "on");
    EXPECT_EQ(State(menu, u"PokeMenu1"), "on");

    // The buddy goes invisible and comes back: pokes follow, the animations are listed once.
    m_Buddy->User_SetPresenceState(0);
    EXPECT_EQ(State(menu, u"PokeMenu1"), "off");
    EXPECT_EQ(State(menu, u"PokeMenu2"), "off");
    m_Buddy->User_SetPresenceState(2);
    EXPECT_EQ(State(menu, u"PokeMenu1"), "on");
    EXPECT_EQ(State(menu, u"PairAnimMenu1"), "on");
    EXPECT_EQ(SubMenuEntries(menu, u"PairAnimSubMenu1"), 1);

    // The buddy changes rooms while the menu is open.
    m_Buddy->m_RoomId = 7;
    m_Buddy->m_RoomName = ChatText(u"Garden");
    m_Buddy->RoomChanged.Event_Fire();
    EXPECT_EQ(State(menu, u"Join"), "off");
    EXPECT_EQ(State(menu, u"Invite"), "off");
    EXPECT_EQ(Caption(menu, u"Join"), "Join Garden");
}

TEST_F(BuddyMenuTest, ActionsRaiseTheirEvents)
{
    SGS_BuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    // A pair animation for sale goes to the item information; any other is started.
    ShopTemplate(40, 0, 7, 6, 7, 0, 5);
    ShopTemplate(41, 0, 7, 6, 7, 0, 0);
    ShopTemplate(42, 1, 7, 6, 7, 5, 0);
    ShopTemplate(43, 0, 7, 6, 6, 5, 0);
    const struct
    {
        const char16_t* action;
        std::vector<std::string> events;
        std::vector<std::string> fired;
    } rows[] = {
        {u"chat", {"chat"}, {}},
        {u"CHAT", {"chat"}, {}},
        {u"poke 17", {"poke 17"}, {}},
        {u"poke-3", {"poke -3"}, {}},
        {u"pokex", {"poke 0"}, {}},
        {u"poke17x5", {"poke 17"}, {}},
        {u"Poke17", {}, {}},
        {u"poke99999999999999999999", {"poke 2147483647"}, {}},
        {u"poke-99999999999999999999", {"poke -2147483648"}, {}},
        {u"pairanim40", {"templateinfo 40"}, {}},
        {u"pairanim41", {"poke 41"}, {}},
        {u"pairanim42", {"poke 42"}, {}},
        {u"pairanim43", {"poke 43"}, {}},
        {u"PAIRANIM40", {}, {}},
        {u"info", {}, {"ShowNickPage bob"}},
        {u"Profile", {}, {"ShowNickPage bob"}},
        {u"outfit", {"website users/avatar/bob 0"}, {}},
        {u"ROOMS", {"website users/scenes/bob 0"}, {}},
        {u"sendfile", {"sendfile"}, {}},
        {u"translate", {"translate"}, {}},
        {u"hide", {"close"}, {}},
        {u"unknown", {}, {}},
        {u"", {}, {}},
    };
    Fired();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(SGS_Menu::Text(row.action)));
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(row.action));
        EXPECT_EQ(m_Recorder.Take(), row.events);
        EXPECT_EQ(Fired(), row.fired);
    }

    m_Lines->m_Lines.clear();
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"pairanim77"));
    EXPECT_TRUE(m_Recorder.Take().empty());
    EXPECT_TRUE(m_Lines->Has("selected animation not found"));
    EXPECT_TRUE(m_Lines->Has("SGS_BuddyMenu::ContextMenu_HandleMenuItem"));

    // Without the shop.
    SGD_Shop* shop = m_Presence->Presence_GetPokeShop();
    ASSERT_NE(shop, nullptr);
    m_Presence->Node_ChildDetach(shop);
    m_Lines->m_Lines.clear();
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"pairanim40"));
    EXPECT_TRUE(m_Recorder.Take().empty());
    EXPECT_TRUE(m_Lines->Has("shop data not found"));
    m_Presence->Node_ChildAttach(shop);
}

TEST_F(BuddyMenuTest, HostileNicksStayOnePathSegment)
{
    SGS_BuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    std::u16string big(10000, u'a');
    big += u"/../?x=1&y#z";
    const struct
    {
        std::u16string nick;
        std::string outfit; // empty: nothing opens
    } rows[] = {
        {u"bob", "website users/avatar/bob 0"},
        {u"a/b?c&d#e f", "website users/avatar/a%2Fb%3Fc%26d%23e%20f 0"},
        {u"../admin", "website users/avatar/..%2Fadmin 0"},
        {u"..", ""},
        {u"", ""},
        {u"a-_.~", "website users/avatar/a-_.~ 0"},
        {std::u16string(u"x\0y", 3), "website users/avatar/x%00y 0"},
        {u"a\xD800"
         u"b",
         ""},
        {big, "website users/avatar/" + std::string(10000, 'a') + "%2F..%2F%3Fx%3D1%26y%23z 0"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.outfit);
        m_Buddy->m_Name = ChatText(MOS_StringTemp(row.nick.c_str(), int32_t(row.nick.size())));
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"outfit"));
        const std::vector<std::string> events = m_Recorder.Take();
        if (row.outfit.empty())
            EXPECT_TRUE(events.empty());
        else
            EXPECT_EQ(events, std::vector<std::string>{row.outfit});
    }
    // A long room name is only shown.
    m_Buddy->m_RoomName = ChatText(MOS_StringTemp(big.c_str(), int32_t(big.size())));
    m_Buddy->RoomChanged.Event_Fire();
    EXPECT_EQ(State(menu, u"Join"), "on");
}

TEST_F(BuddyMenuTest, ActionsWithoutTheBuddysDataDoNothing)
{
    SGS_BuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    DAB_Node* buddy = m_Buddy;
    Factory()->Factory_DeleteNode(&buddy, 0, 0);
    EXPECT_EQ(menu->BuddyMenu_Base_GetUser(), nullptr);
    Fired();
    for (const char16_t* action : {u"chat", u"poke 3", u"pairanim40", u"info", u"outfit", u"join", u"invite",
                                   u"sendfile", u"translate", u"hide"})
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(action));
    EXPECT_TRUE(m_Recorder.Take().empty());
    EXPECT_TRUE(Fired().empty());
    Frame();
}
