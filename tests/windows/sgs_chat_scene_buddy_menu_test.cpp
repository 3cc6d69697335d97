// The room buddy menu on the program's layout: its entries by the start's inputs, the relations of
// the roster, the server clock and the own privilege; the pokes and pair animations; its actions with
// their events; and the menu going with the user's data.
#include "windows/buddy_menu_world.h"

#include "presence/sgp_roster.h"
#include "ui/ui_test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int64_t kNow = 1700000000;

class ChatSceneBuddyMenuTest : public BuddyMenuWorld
{
protected:
    void SetUp() override
    {
        BuddyMenuWorld::SetUp();
        ServerTime(kNow);
    }
    SGS_ChatSceneBuddyMenu* Open(int32_t ignorable = 1, int32_t canKick = 1,
                                 uint64_t last = SGS_ChatSceneBuddyMenu::kNoMessage)
    {
        auto* menu = Menu<SGS_ChatSceneBuddyMenu>(2);
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        m_Recorder.Watch(menu);
        menu->ChatSceneBuddyMenu_Start(m_BuddyAvatar, ignorable, canKick, last);
        return menu;
    }
    // The room's buddy menu on a poke shop with one poke, one poke for everybody and one pair
    // animation.
    SGS_ChatSceneBuddyMenu* OpenFilled()
    {
        if (!m_Stocked) StockShop();
        m_Stocked = true;
        return Open();
    }
    bool m_Stocked = false;
    // The own relation to the user and the user's to the own user (3 ignores).
    void Relation(int32_t fstate, int32_t tstate)
    {
        SGP_Roster* roster = m_Presence->Presence_GetRoster();
        ASSERT_NE(roster, nullptr);
        roster->Roster_UpdateBuddy(9, ChatText(u"bob"), fstate, tstate, ChatText(u"Bobby"));
    }
};
} // namespace

TEST_F(ChatSceneBuddyMenuTest, ReportingIsOfferedForAnHourAfterTheLastLine)
{
    // The rows lie a second apart on the server clock: the application clock stands still meanwhile.
    ui_test::TestClock clock;
    ServerTime(kNow);
    const struct
    {
        uint64_t last;
        const char* report;
    } rows[] = {
        {uint64_t(kNow - 3600), "on"},
        {uint64_t(kNow - 3601), "off"},
        {uint64_t(kNow), "on"},
        {uint64_t(kNow + 1), "off"},
        {SGS_ChatSceneBuddyMenu::kNoMessage, "off"},
        {~uint64_t(0) - 5, "off"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.last);
        SGS_ChatSceneBuddyMenu* menu = Open(1, 1, row.last);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(State(menu, u"ReportAbuse"), row.report);
    }
    // A server clock at 0 or not yet synchronised: a last line of 2^64 - 6 is never recent.
    for (int64_t now : {int64_t(0), INT64_MAX})
    {
        m_Presence->m_ServerClock = now == 0 ? 0 : INT64_MAX;
        m_Presence->m_LocalClockAtSync =
            now == 0 ? SGP_PresenceController::Presence_GetLocalClockMs() : INT64_MAX;
        EXPECT_EQ(State(Open(1, 1, ~uint64_t(0) - 5), u"ReportAbuse"), "off");
    }
}

TEST_F(ChatSceneBuddyMenuTest, EntriesByTheStartsInputsTheRelationsAndThePrivilege)
{
    SGS_ChatSceneBuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Title(menu), "Bobby");
    EXPECT_EQ(State(menu, u"Ignore"), "on");
    EXPECT_FALSE(Checked(menu, u"Ignore"));
    EXPECT_EQ(State(menu, u"KickMenu"), "on");
    // Privilege -1: no 120-minute ban.
    EXPECT_EQ(State(menu, u"Kick120Item"), "off");
    for (const char16_t* name : {u"Present", u"Add", u"InfoOld", u"UserShop"})
        EXPECT_EQ(State(menu, name), "gone") << Narrow(SGS_Menu::Text(name));
    // The program's fills make no entries.
    EXPECT_EQ(State(menu, u"PokeMenu1"), "gone");
    EXPECT_EQ(State(menu, u"PokeAllMenu"), "gone");
    EXPECT_EQ(State(menu, u"PairAnimMenu1"), "off");
    EXPECT_EQ(State(menu, u"Whisper"), "on");

    m_Own->m_Acp = 1;
    m_Buddy->m_UserFlags |= SGD_User::UF_AUTO_TRANSLATE;
    menu = Open(0, 0);
    EXPECT_EQ(State(menu, u"Ignore"), "off");
    EXPECT_EQ(State(menu, u"KickMenu"), "off");
    EXPECT_EQ(State(menu, u"Kick120Item"), "on");
    EXPECT_TRUE(Checked(menu, u"Translate"));
    m_Own->m_Acp = 2;
    EXPECT_EQ(State(Open(), u"Kick120Item"), "off");

    // Mutual buddies cannot ignore each other; an ignored user shows the tick.
    Relation(1, 1);
    EXPECT_EQ(State(Open(), u"Ignore"), "off");
    Relation(3, 0);
    menu = Open();
    EXPECT_TRUE(Checked(menu, u"Ignore"));
    EXPECT_EQ(State(menu, u"Ignore"), "on");
}

TEST_F(ChatSceneBuddyMenuTest, ABlockedUserGetsNoPokesAnimationsWhispersFilesOrTranslations)
{
    AddOwnAvatar();
    SGS_ChatSceneBuddyMenu* menu = OpenFilled();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(State(menu, u"PokeMenu1"), "on");
    EXPECT_EQ(State(menu, u"PokeAllMenu"), "on");
    EXPECT_EQ(State(menu, u"PairAnimMenu1"), "on");
    EXPECT_EQ(State(menu, u"PairAnimMenu2"), "on");

    // Pair animations need the user visible.
    m_Buddy->m_PresenceState = 0;
    EXPECT_EQ(State(OpenFilled(), u"PairAnimMenu1"), "off");
    m_Buddy->m_PresenceState = 1;
    // Pokes for everybody without pokes for the user.
    m_Presence->Presence_GetPokeShop()->Shop_ClearTemplates();
    Frame();
    Poke({12, u"poke-cheer", u"Cheer", 1});
    menu = Open();
    EXPECT_EQ(State(menu, u"PokeMenu1"), "gone");
    EXPECT_EQ(State(menu, u"PokeAllMenu"), "on");
    StockShop();

    for (const auto& relation : {std::pair<int32_t, int32_t>{0, 3}, std::pair<int32_t, int32_t>{3, 1}})
    {
        Relation(relation.first, relation.second);
        menu = OpenFilled();
        ASSERT_NE(menu, nullptr);
        for (const char16_t* name : {u"PokeMenu1", u"PokeMenu2", u"PokeAllMenu", u"Whisper", u"SendFile",
                                     u"Translate", u"PairAnimMenu1", u"PairAnimMenu2"})
            EXPECT_EQ(State(menu, name), "gone") << Narrow(SGS_Menu::Text(name));
        for (const char16_t* sub : {u"PokeSubMenu1", u"PokeAllSubMenu", u"PairAnimSubMenu1"})
            EXPECT_EQ(SubMenuEntries(menu, sub), 0) << Narrow(SGS_Menu::Text(sub));
        EXPECT_EQ(State(menu, u"Info"), "on");
        EXPECT_EQ(State(menu, u"KickMenu"), "on");
    }
}

TEST_F(ChatSceneBuddyMenuTest, ActionsRaiseTheirEventsWithTheUsersId)
{
    ShopTemplate(40, 0, 7, 6, 7, 3, 0);
    ShopTemplate(41, 0, 7, 5, 7, 3, 0);
    SGS_ChatSceneBuddyMenu* menu = Open(1, 1, uint64_t(kNow - 60));
    ASSERT_NE(menu, nullptr);
    const struct
    {
        const char16_t* action;
        std::vector<std::string> events;
        std::vector<std::string> fired;
    } rows[] = {
        {u"whisper", {"whisper 9"}, {}},
        {u"INFO", {}, {"ShowNickPage bob"}},
        {u"profile", {}, {"ShowNickPage bob"}},
        {u"outfit", {"website users/avatar/bob 0"}, {}},
        {u"rooms", {"website users/scenes/bob 0"}, {}},
        {u"poke 5", {"poke 9 5"}, {}},
        {u"pokm42", {"poke 0 42"}, {}},
        {u"pokm-99999999999999999999", {"poke 0 -2147483648"}, {}},
        {u"poke99999999999999999999", {"poke 9 2147483647"}, {}},
        {u"Pokm42", {}, {}},
        {u"pairanim40", {"templateinfo 40"}, {}},
        {u"pairanim41", {"poke 9 41"}, {}},
        {u"Ignore", {"ignore 9"}, {}},
        {u"sendfile", {"sendfile 9"}, {}},
        {u"translate", {"translate 9"}, {}},
        {u"report", {"report 9 " + std::to_string(kNow - 60)}, {}},
        {u"kick", {"kick 9"}, {}},
        {u"BAN5", {"ban5 9"}, {}},
        {u"ban30", {"ban30 9"}, {}},
        {u"ban120", {"ban120 9"}, {}},
        {u"ban", {}, {}},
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
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"pairanim99"));
    EXPECT_TRUE(m_Lines->Has("SGS_ChatSceneBuddyMenu::ContextMenu_HandleMenuItem"));
    EXPECT_TRUE(m_Lines->Has("selected animation not found"));

    // A hostile nick stays one path segment.
    m_Buddy->m_Name = ChatText(u"a/b?c&d#e f");
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"rooms"));
    EXPECT_EQ(m_Recorder.Take(), std::vector<std::string>{"website users/scenes/a%2Fb%3Fc%26d%23e%20f 0"});
}

TEST_F(ChatSceneBuddyMenuTest, TheMenuGoesWithTheUsersData)
{
    SGS_ChatSceneBuddyMenu* menu = Open(1, 1, uint64_t(kNow - 60));
    ASSERT_NE(menu, nullptr);
    USI_Node_MenuItem* report = Item(menu, u"ReportAbuse");
    ASSERT_NE(report, nullptr);
    DAB_Node* user = m_Buddy;
    Factory()->Factory_DeleteNode(&user, 0, 0);
    // Gone at once; a click of the same frame finds no user and raises nothing.
    EXPECT_TRUE(menu->Node_IsGarbage());
    EXPECT_FALSE(Alive(u"SGS_ChatSceneBuddyMenu"));
    EXPECT_EQ(Choose(menu, report), 0);
    menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(u"kick"));
    EXPECT_TRUE(m_Recorder.Take().empty());
    Frame();
    Step(0.5f);
}
