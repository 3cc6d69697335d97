// The poke and pair-animation sub-menus of the room's buddy menu, built from the poke shop's
// templates and the own user's balances and membership: texts with prices, actions, marker icons,
// enabled states, the split over two sub-menus, and what a missing shop, list or node does.
#include "windows/buddy_menu_world.h"

#include "presence/sgd_user.h"

#include <string>
#include <vector>

namespace
{
class BuddyMenuPokesTest : public BuddyMenuWorld
{
protected:
    void SetUp() override
    {
        BuddyMenuWorld::SetUp();
        AddOwnAvatar();
        m_Own->m_CreditsQX = 10;
        m_Own->m_CreditsQZ = 5;
        m_Own->m_Acp = 0;
    }
    SGS_ChatSceneBuddyMenu* Open()
    {
        auto* menu = Menu<SGS_ChatSceneBuddyMenu>(2);
        EXPECT_NE(menu, nullptr);
        if (menu) menu->ChatSceneBuddyMenu_Start(m_BuddyAvatar, 1, 1, SGS_ChatSceneBuddyMenu::kNoMessage);
        return menu;
    }
    using Lines = std::vector<std::string>;
};
} // namespace

TEST_F(BuddyMenuPokesTest, TemplatesBecomeItemsWithPricesIconsAndEnabledStates)
{
    // A sale pair animation: type 0, classes 7 and 6, target 7, a shop price.
    PokeRow sale{30, u"pair-pose-kiss", u"Kiss", 7};
    sale.kind = 7;
    sale.category = 6;
    sale.priceQZ = 4;
    PokeRow salePlain = sale;
    salePlain.id = 31;
    salePlain.priceQZ = 0;
    const PokeRow rows[] = {
        {1234, u"poke-hug", u"Hug", 0, 10},
        {2, u"poke-wink", u"Wink", 0, 11},
        {3, u"poke-dance", u"Dance", 0, 0, 5},
        {4, u"poke-both", u"Both", 0, 3, 9},
        {5, u"poke-free", u"Free", 0},
        {6, u"poke-marked", u"Marked", 0, 0, 0, 1},
        {7, u"poke-vip", u"Vip", 0, 0, 0, 0, 1},
        {8, u"room-dj-poke", u"Dj", 0},
        {9, u"room-quiz-poke", u"Quiz", 1},
        {10, u"pair-expression-smile", u"Smile", 1},
        {20, u"poke-all-wave", u"All", 1, 0, 6},
        {21, u"poke-other", u"Other", 2},
        {40, u"pair-pose-hold", u"Hold", 0, 0, 5},
        {41, u"pair-pose-vip", u"VipPair", 0, 0, 0, 0, 1},
        {42, u"pair-pose-vip-paid", u"VipPaid", 0, 1, 0, 0, 1},
        sale,
        salePlain,
    };
    for (const PokeRow& row : rows) Poke(row);
    // An entry of another class in the list is skipped.
    m_Presence->Presence_GetPokeShop()->Shop_GetTemplateList()->Node_ChildAttach(
        Factory()->Node_Create(u"dab_node", u"stray", 0));
    SGS_ChatSceneBuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);

    // Pokes alternate between the two sub-menus, the first first.
    EXPECT_EQ(SubMenuLines(menu, u"PokeSubMenu1"),
              (Lines{"Hug (10 QX)|poke1234|0|1", "Dance (5 QZ)|poke3|0|1", "Free|poke5|0|1", "Vip|poke7|2|0"}));
    EXPECT_EQ(SubMenuLines(menu, u"PokeSubMenu2"),
              (Lines{"Wink (11 QX)|poke2|0|0", "Both (3 QX)|poke4|0|0", "Marked|poke6|1|1"}));
    EXPECT_EQ(SubMenuLines(menu, u"PokeAllSubMenu"), (Lines{"All (6 QZ)|pokm20|0|0"}));
    // A VIP-only pair animation without use prices stays enabled for a non-VIP user.
    EXPECT_EQ(SubMenuLines(menu, u"PairAnimSubMenu1"),
              (Lines{"Smile|pairanim10|0|1", "VipPair|pairanim41|2|1", "Kiss|pairanim30|3|1"}));
    EXPECT_EQ(SubMenuLines(menu, u"PairAnimSubMenu2"),
              (Lines{"Hold (5 QZ)|pairanim40|0|1", "VipPaid (1 QX)|pairanim42|2|0", "Kiss|pairanim31|0|1"}));
    EXPECT_EQ(State(menu, u"PokeMenu1"), "on");
    EXPECT_EQ(State(menu, u"PokeAllMenu"), "on");
    EXPECT_EQ(State(menu, u"PairAnimMenu1"), "on");

    // A VIP member may use the VIP poke.
    m_Own->m_Acp = 1;
    menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(SubMenuLines(menu, u"PokeSubMenu1").back(), "Vip|poke7|2|1");
}

TEST_F(BuddyMenuPokesTest, SevenPokesSplitFourAndThree)
{
    for (int32_t i = 0; i < 7; ++i)
        Poke({100 + i, u"poke-n", u"P", 0});
    SGS_ChatSceneBuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(SubMenuEntries(menu, u"PokeSubMenu1"), 4);
    EXPECT_EQ(SubMenuEntries(menu, u"PokeSubMenu2"), 3);
}

TEST_F(BuddyMenuPokesTest, AMissingShopListTemplatesOrNodeMakesNoItem)
{
    Poke({1, u"poke-hug", u"Hug", 0});
    Poke({2, u"pair-pose-hug", u"Pair", 0});
    Poke({3, u"poke-all", u"All", 1});
    SGS_ChatSceneBuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    const auto counts = [&]
    {
        return std::vector<int32_t>{SubMenuEntries(menu, u"PokeSubMenu1"), SubMenuEntries(menu, u"PokeAllSubMenu"),
                                    SubMenuEntries(menu, u"PairAnimSubMenu1")};
    };
    const std::vector<int32_t> before = counts();
    ASSERT_EQ(before, (std::vector<int32_t>{1, 1, 1}));
    const auto allFail = [&](const std::string& text)
    {
        m_Lines->Clear();
        EXPECT_FALSE(menu->BuddyMenu_Base_SetPokes());
        EXPECT_FALSE(menu->BuddyMenu_Base_SetPokesForAll());
        EXPECT_FALSE(menu->BuddyMenu_Base_SetPairAnims());
        int32_t lines = 0, forAll = 0, pairs = 0;
        for (const std::string& line : m_Lines->m_Lines)
        {
            if (line.find(text) == std::string::npos) continue;
            ++lines;
            forAll += line.find("SGS_BuddyMenu_Base::BuddyMenu_Base_SetPokesForAll") != std::string::npos;
            pairs += line.find("SGS_BuddyMenu_Base::BuddyMenu_Base_SetPairAnims") != std::string::npos;
        }
        EXPECT_EQ(lines, 3) << text;
        EXPECT_EQ(forAll, 1) << text;
        EXPECT_EQ(pairs, 1) << text;
        EXPECT_EQ(counts(), before);
    };

    // No template list, then an empty one, then no shop.
    SGD_Shop* shop = m_Presence->Presence_GetPokeShop();
    DAB_Node* list = shop->Shop_GetTemplateList();
    shop->Node_ChildDetach(list);
    allFail("template list not found");
    DAB_Node* empty = Factory()->Node_Create(u"dab_node", u"templatelist", 0);
    shop->Node_ChildAttach(empty);
    allFail("no templates in list");
    shop->Node_ChildDetach(empty);
    Factory()->Factory_DeleteNode(&empty, 0, 1);
    shop->Node_ChildAttach(list);
    DAB_Node* shopParent = shop->Node_GetParent();
    shopParent->Node_ChildDetach(shop);
    allFail("shop data not found");
    shopParent->Node_ChildAttach(shop);

    // A layout without the item template or without a sub-menu.
    // (The items made keep the template's name, so every node of that name goes.)
    std::vector<USI_Node*> renamed;
    while (USI_Node* node = menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"PokeMenuItemTemplate")))
    {
        node->SetName(MOS_StringT<24, 1>(u"Renamed"));
        renamed.push_back(node);
    }
    ASSERT_FALSE(renamed.empty());
    m_Lines->Clear();
    EXPECT_FALSE(menu->BuddyMenu_Base_SetPokes());
    EXPECT_TRUE(m_Lines->Has("menu template not found"));
    for (USI_Node* node : renamed) node->SetName(MOS_StringT<24, 1>(u"PokeMenuItemTemplate"));
    USI_Node* second = menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(u"PokeSubMenu2"));
    ASSERT_NE(second, nullptr);
    second->SetName(MOS_StringT<24, 1>(u"Renamed"));
    m_Lines->Clear();
    EXPECT_FALSE(menu->BuddyMenu_Base_SetPokes());
    EXPECT_TRUE(m_Lines->Has("sub menu not found"));
    EXPECT_EQ(counts(), before);
}

TEST_F(BuddyMenuPokesTest, AHostileShopStaysWithinItsItems)
{
    // 5,000 templates with 10 KB labels and extreme prices; one in fifty is a poke, one in fifty a
    // pair animation, the others are left out by their names.
    const std::u16string label(10 * 1024, u'x');
    for (int32_t i = 0; i < 5000; ++i)
    {
        const char16_t* name = i % 50 == 1 ? u"poke-a" : i % 50 == 2 ? u"pair-pose-a" : u"room-dj-a";
        PokeRow row{i, name, label.c_str(), 0, i % 3 ? -1 : 2147483647, i % 3 ? 2147483647 : -1};
        Poke(row);
    }
    SGS_ChatSceneBuddyMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(SubMenuEntries(menu, u"PokeSubMenu1") + SubMenuEntries(menu, u"PokeSubMenu2"), 100);
    EXPECT_EQ(SubMenuEntries(menu, u"PairAnimSubMenu1") + SubMenuEntries(menu, u"PairAnimSubMenu2"), 100);
    const Lines first = SubMenuLines(menu, u"PokeSubMenu1");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first[0].find(" (2147483647 QZ)|poke1|0|0"), std::string::npos);
}
