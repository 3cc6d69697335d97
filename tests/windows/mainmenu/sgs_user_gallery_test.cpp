// The user's inventory gallery made from the program's template on its layout: what each tab
// lists and how its entries look, clicks, the information icon, drags, the web shop, the
// deferred fills, flashing on request, the credits page, the outfit filter and hostile data.
#include "windows/mainmenu/user_gallery_world.h"

#include "asset/sga_asset_services.h"
#include "net/net_url.h"
#include "platform/os_windows.h"
#include "support/presence_view_stand_in.h"
#include "ui/usi_node_menu.h"
#include "windows/mainmenu/sgs_outfit_filter.h"
#include "windows/notifications/sgs_drag_label.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// The platform object: documents opened are recorded.
class GalleryOs : public OS_Windows
{
public:
    // A message box is answered at once with 1 and nothing is shown, so a test never waits for a
    // button.
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
    int OS_OpenDocument(const MOS_FileName& file) override
    {
        // The full name is kept as narrow text, so a test can compare it with ordinary string
        // literals.
        m_Opened.push_back(Narrow(file.FileName_GetFullName()));
        return 1;
    }
    // Kept in the order of opening. A test that reads the first entry has to clear the list before
    // the call it checks.
    std::vector<std::string> m_Opened;
};

// Adds to the gallery world a recording platform object, a capture of that object's own log and
// short helpers for the inventory tabs. SetUp builds the platform object and the capture before
// the world, and TearDown takes them away after it.
class UserGalleryTest : public UserGalleryWorld
{
protected:
    void SetUp() override
    {
        // A platform object is made only where none exists yet, so m_Os can stay null. The log
        // capture depends on it in the same way, and the credits test asserts that the object in
        // use is this one.
        if (!OS_GetInstance()) m_Os = std::make_unique<GalleryOs>();
        // The platform object writes the log itself; the lines are read here.
        if (m_Os) m_OwnLog = std::make_unique<LogCapture>();
        UserGalleryWorld::SetUp();
    }
    void TearDown() override
    {
        UserGalleryWorld::TearDown();
        // The own domain is set through a free function and would outlast the fixture. Clearing it
        // keeps a domain chosen by the credits test out of the next test.
        NET_URL_SetOwnDomain(MOS_StringTemp());
        // Released in the reverse order of creation: the capture goes first, then the platform
        // object whose lines it reads.
        m_OwnLog.reset();
        m_Os.reset();
    }
    // The cast is unchecked, so this is meant for use after OpenUserGallery has made the gallery.
    SGS_UserGallery* User() { return static_cast<SGS_UserGallery*>(m_Gallery); }
    // The inventory tab shown and filled.
    void ShowTab(int32_t tab)
    {
        Tab(tab);
        // A fatal assertion leaves this helper only; the calling test records the failure and goes
        // on with its next statement.
        ASSERT_EQ(ActiveTab(), tab);
    }
    // A running total, so tests read it before and after a step and compare the difference.
    int32_t Fills() { return User()->UserGallery_GetFillCount(); }
    void AddSmiley(int32_t id, int32_t templateId, const char16_t* name)
    {
        // Each smiley gets the asset name "pack", and each poke below gets "pokeasset"; the
        // preview test builds its expected picture names from these two.
        AddObject(id, templateId, u"smiley", u"pack", name, u"");
    }
    void AddPoke(int32_t id, int32_t templateId, const char16_t* name)
    {
        AddObject(id, templateId, u"poke", u"pokeasset", name, u"");
    }
    int32_t OptionEnabled(int32_t option)
    {
        // The position in this table is the option number: 0 is all, 1 is equipped and 2 to 8 are
        // the groups. Its order has to agree with the FILTER_ numbers of the observer.
        static const char16_t* const names[] = {u"FilterAll",   u"FilterEquipped", u"FilterHead",
                                                u"FilterGlasses", u"FilterChest", u"FilterHands",
                                                u"FilterLegs",  u"FilterFeet",     u"FilterAccessories"};
        auto* item = USI_Node_MenuItem::DynamicCast(Find(names[option]));
        // A missing menu item gives -1, which equals neither 0 nor 1, so a test expecting either
        // state fails instead of taking absence for a disabled option.
        return item ? item->IsEnabled() : -1;
    }
    // Checks exactly the options, as the menu's clicks leave them.
    void CheckOptions(std::initializer_list<int32_t> options)
    {
        // Every option is cleared first, so nothing checked by an earlier call remains. The change
        // is announced once, after the whole set is in place, and the 0.3 seconds outlast the
        // quarter second by which a fill is deferred.
        for (int32_t k = 0; k < AUI_GalleryControlObserver::FILTER_COUNT; ++k) Observer().SetOutfitFilterOption(k, 0);
        for (int32_t k : options) Observer().SetOutfitFilterOption(k, 1);
        Observer().OutfitFilterChanged.Event_Fire();
        Advance(0.3f);
    }

    // Null when a platform object already existed at SetUp.
    std::unique_ptr<GalleryOs> m_Os;
};

TEST_F(UserGalleryTest, TabsListTheirEntries)
{
    // Entry ids and template ids differ on purpose: lists are ordered by template, highest first,
    // so Hug (20) comes before Wave (10) although its entry id is also the higher one only by
    // chance of this data.
    AddAnimation(1, 10, u"wave", u"Wave");
    AddAnimation(2, 20, u"pair-hug", u"Hug");
    AddSmiley(11, 110, u"Smile");
    AddPoke(12, 120, u"Poke");
    AddSmiley(13, 130, u"Grin");
    AddWearable(21, 210, u"Coat", u"chest");
    AddRoomItem(31, 310, u"chair", u"Chair");
    struct Row
    {
        const char* name;
        int32_t userType, tab;
        std::vector<std::string> names;
        // The active child expected in the filter switch: 1 on the outfit tab, 0 on the other
        // tabs.
        int32_t filterSwitch;
    };
    // User type 2 does not get the "pair-" animation, while types 5 and 1 do. On the smiley tab
    // the kind outranks the template: Grin (130) and Smile (110) come first, and Poke follows
    // although its 120 lies between them.
    const Row rows[] = {
        {"animations of type 2", 2, 0, {"Wave"}, 0},
        {"animations of type 5", 5, 0, {"Hug", "Wave"}, 0},
        {"animations of type 1", 1, 0, {"Hug", "Wave"}, 0},
        {"smileys before pokes", 2, 1, {"Grin", "Smile", "Poke"}, 0},
        {"outfits", 2, 2, {"Coat"}, 1},
        {"room items", 2, 3, {"Chair"}, 0},
    };
    ASSERT_NE(OpenUserGallery(), nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetUserType(row.userType);
        ShowTab(row.tab);
        EXPECT_EQ(Names(), row.names);
        auto* filter = USI_Node_Switch::DynamicCast(Find(u"FilterOptionsSwitch"));
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->ActiveChild, row.filterSwitch);
        auto* title = USI_Node_Text::DynamicCast(Find(u"TitleText"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(Narrow(title->Text), Narrow(User()->UserGallery_GetText(u"title", row.tab)));
        // Without this check a missing text would pass unnoticed, because the title and the looked
        // up text would both be empty and therefore equal.
        EXPECT_FALSE(User()->UserGallery_GetText(u"title", row.tab).StringMemory_IsEmpty());
    }
}

TEST_F(UserGalleryTest, SmileysAndPokesSelectTheirPack)
{
    AddSmiley(11, 110, u"Smile");
    AddPoke(12, 120, u"Poke");
    ASSERT_NE(OpenUserGallery(), nullptr);
    ShowTab(1);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Smile", "Poke"}));
    // Taking the events also empties the list, so what opening the window and changing the tab
    // produced does not count towards the clicks.
    m_UiEvents.Take();
    Click(0);
    Click(1);
    // The pack is selected by template id (110 and 120), not by the entry ids 11 and 12, and the
    // minitype event comes before each pack event.
    EXPECT_EQ(m_UiEvents.Take(), (std::vector<std::string>{"minitype 2", "pack 110", "minitype 2", "pack 120"}));
    // A record that went away meanwhile.
    m_Presence->Presence_GetInventory()->Inventory_RemoveItem(12);
    // One frame is shorter than the delay of a fill, so slot 1 still shows Poke while its record
    // is already gone. The click therefore has to cope with a failed lookup.
    Frame();
    Click(1);
    EXPECT_TRUE(m_UiEvents.Take().empty());
    EXPECT_NE(LogLine("item data not found").find("SGS_UserGallery::Gallery_HandleItemSelection"), std::string::npos);
}

TEST_F(UserGalleryTest, IdenticalRoomItemsStackAndFlashByAnyCopy)
{
    // Three records share template 400 and become one entry with a stock of 3. The sofa has a
    // template of its own and stands first because 401 is above 400.
    AddRoomItem(41, 400, u"lamp", u"Lamp");
    AddRoomItem(42, 400, u"lamp", u"Lamp");
    AddRoomItem(43, 400, u"lamp", u"Lamp");
    AddRoomItem(44, 401, u"sofa", u"Sofa");
    ASSERT_NE(OpenUserGallery(), nullptr);
    ShowTab(3);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Sofa", "Lamp"}));
    EXPECT_EQ(Stock(1), "3");
    EXPECT_EQ(SlotSideSwitch(1, u"StockSwitch"), 1);
    // A single piece shows no stock number, so its switch stays at 0.
    EXPECT_EQ(SlotSideSwitch(0, u"StockSwitch"), 0);
    // The test does not assume which copy represents the stack. It reads the entry's id and picks
    // another one: 42 if the entry is 41, otherwise 41. A flash request for a copy that is not the
    // entry itself must still find the stack.
    const int32_t second = m_Gallery->Gallery_GetItemHelper(1)->ItemHelper_GetEntryId() == 41 ? 42 : 41;
    User()->UserGallery_SetFlashItem(3, second);
    Advance(0.3f);
    EXPECT_EQ(Flashing(1), 1);
    EXPECT_EQ(Flashing(0), 0);
}

namespace
{
// What the window draws: every shown text with its place in the gallery window, and every shown
// picture's edges; hidden windows, the inactive children of switches and transparent nodes draw
// nothing.
struct Drawn
{
    // Each position is that of the text node itself; the extent of the written text is not
    // measured.
    std::vector<std::pair<std::string, MAT_Vector2>> texts;
    struct Box
    {
        std::string name;
        float x0, y0, x1, y1;
    };
    std::vector<Box> pictures;

    // The argument is the place of the parent, and the node adds its own position to it. Children
    // get the summed position only; a node's scale is applied to its own picture and not handed
    // down.
    void Walk(USI_Node* node, MAT_Vector2 at)
    {
        if (!node || node->IsInvisible()) return;
        // A window that is still being shown counts as drawn. In any other state the window is
        // left out together with everything inside it.
        if (auto* window = USI_Node_Window::DynamicCast(node);
            window && window->state != USI_Node_Window::STATE_SHOWN && window->state != USI_Node_Window::STATE_SHOWING)
            return;
        at = {at.x + node->m_Position.x, at.y + node->m_Position.y};
        if (auto* text = USI_Node_Text::DynamicCast(node); text && !text->Text.StringMemory_IsEmpty())
            texts.emplace_back(U8(text->Text), at);
        if (auto* bitmap = USI_Node_Bitmap::DynamicCast(node))
        {
            MAT_Vector2 offset, size;
            // A mirrored picture has a negative scale, which would swap its left and right or its
            // upper and lower edge. With absolute values x0 stays at or below x1 and y0 at or
            // below y1.
            const float sx = std::fabs(node->m_Scale.x), sy = std::fabs(node->m_Scale.y);
            // The resources are created before the extent is asked for. A picture without an
            // extent, or with an area of at most one unit, is not recorded.
            bitmap->CreateResources(1);
            if (bitmap->GetExtent(offset, size) && size.x * size.y > 1.0f)
                pictures.push_back({Narrow(node->m_Name.Get()), at.x + offset.x * sx, at.y + offset.y * sy,
                                    at.x + (offset.x + size.x) * sx, at.y + (offset.y + size.y) * sy});
        }
        // The switch is tested before the group, so only its active child is visited. A scalable
        // bitmap is not entered as a group, which keeps its inner pieces out of the list of
        // pictures.
        if (auto* choice = USI_Node_Switch::DynamicCast(node))
            Walk(choice->GetActiveChild(), at);
        else if (auto* group = USI_Node_Group::DynamicCast(node); group && !USI_Node_ScalableBitmap::DynamicCast(node))
            for (USI_Node* child : group->m_Children) Walk(child, at);
    }
};
} // namespace

// The stock numbers show in their badges only, the balance reads the first currency first with its
// tool tip filled in, no placeholder is drawn, and everything the window draws lies on its frame.
TEST_F(UserGalleryTest, TheWindowDrawsItsCountsAndBalanceOnItsFrame)
{
    m_Presence->Presence_GetUser()->m_CreditsQX = 100;
    m_Presence->Presence_GetUser()->m_CreditsQZ = 0;
    for (int32_t id : {41, 42, 43}) AddRoomItem(id, 400, u"lamp", u"Lamp");
    ASSERT_NE(OpenUserGallery(), nullptr);
    ShowTab(3);
    auto* gallery = USI_Node_Window::DynamicCast(Find(u"GalleryWindow"));
    auto* frame = USI_Node_ScalableBitmap::DynamicCast(Find(u"Frame"));
    ASSERT_NE(gallery, nullptr);
    ASSERT_NE(frame, nullptr);
    Drawn drawn;
    // The walk starts at the window's children with a zero origin, so the recorded places are
    // relative to the gallery window, as the frame's own position is.
    for (USI_Node* child : gallery->m_Children) drawn.Walk(child, {0.0f, 0.0f});
    // The frame's position is its middle, so its edges lie half its size to either side.
    const float x0 = frame->m_Position.x - frame->Size.x / 2, x1 = frame->m_Position.x + frame->Size.x / 2;
    const float y0 = frame->m_Position.y - frame->Size.y / 2, y1 = frame->m_Position.y + frame->Size.y / 2;
    std::vector<std::string> shown;
    for (const auto& [text, at] : drawn.texts)
    {
        shown.push_back(text);
        // A percent sign in a shown text means that a placeholder was not replaced by its value.
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
        EXPECT_TRUE(at.x >= x0 && at.x <= x1 && at.y >= y0 && at.y <= y1) << text << " at " << at.x << "," << at.y;
    }
    // Pictures are checked by all four edges with one unit of tolerance, while texts are checked
    // by their position alone.
    for (const Drawn::Box& box : drawn.pictures)
        EXPECT_TRUE(box.x0 >= x0 - 1 && box.x1 <= x1 + 1 && box.y0 >= y0 - 1 && box.y1 <= y1 + 1)
            << box.name << " " << box.x0 << "," << box.y0 << " " << box.x1 << "," << box.y1;
    // One stack of three: its badge shows 3, the empty slots show no number.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "3"), 1);
    // Whole strings are compared, so the zero inside "100/0" does not count as a stock number.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "0"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "100/0"), 1);
    auto* credits = USI_Node_Button::DynamicCast(Find(u"CreditsTextButton"));
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(U8(credits->ToolTipText), "100 credits, 0 points");
    // Each entry shows its information icon, on the first tab shown and after a change of tab.
    AddOutfit(51, 500, u"cap", u"Cap");
    // Tab 3 is still the one shown from above and tab 2 is reached by a change. Each has a single
    // entry, the lamp stack and the cap, so exactly one icon must be drawn and the empty slots
    // must draw none.
    for (int32_t tab : {3, 2})
    {
        SCOPED_TRACE(tab);
        ShowTab(tab);
        Drawn entries;
        entries.Walk(Find(u"ItemWindow"), {0.0f, 0.0f});
        EXPECT_EQ(std::count_if(entries.pictures.begin(), entries.pictures.end(),
                                [](const Drawn::Box& box) { return box.name == "Icon"; }),
                  1);
    }
    // A filter that leaves no entry leaves no name on the emptied slots.
    TypeFilter("zzz");
    Advance(0.5f);
    Drawn emptied;
    emptied.Walk(Find(u"ItemWindow"), {0.0f, 0.0f});
    EXPECT_EQ(emptied.texts.size(), 0u) << (emptied.texts.empty() ? "" : emptied.texts.front().first);
}

// The stock badges and the slot marks draw their pictures: a count stands on its badge (the wide
// one from 100 on) at the thumbnail's lower right, a badge kind's mark on the thumbnail's upper left
// corner, and the worn mark on the thumbnail's lower middle, above the entry's name.
TEST_F(UserGalleryTest, TheStockBadgesAndTheSlotMarksDrawTheirPictures)
{
    // Three lamps give the narrow badge with "3". The sofas, ids 200 to 349, are 150 copies of one
    // template and give the wide badge with "150".
    for (int32_t id = 100; id < 103; ++id) AddRoomItem(id, 400, u"lamp", u"Lamp");
    for (int32_t id = 200; id < 350; ++id) AddRoomItem(id, 401, u"sofa", u"Sofa");
    // The last argument, 3, is what brings the mark at the upper left; the entry test below uses
    // the same value and reads it back from the slot's switch.
    AddObject(60, 402, u"floor", u"rug", u"Rug", u"scene", 0, 3);
    AddWearable(53, 530, u"Scarf", u"neck");
    Wear(53, 70);
    ASSERT_NE(OpenUserGallery(), nullptr);
    struct Case
    {
        int32_t tab;
        const char* entry;
        const char* picture;
        float width, height;
        const char* count; // the number on the picture, if any
    };
    const Case cases[] = {
        {3, "Lamp", "Badge", 18, 14, "3"},
        {3, "Sofa", "Badge", 26, 14, "150"},
        {3, "Rug", "Mark", 16, 16, nullptr},
        {2, "Scarf", "Mark", 14, 14, nullptr},
    };
    // The thumbnail's box around the slot's middle, and the top of the name's line under it.
    constexpr float kThumb = 24.0f, kNameTop = 22.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        ShowTab(c.tab);
        const std::vector<std::string> names = Names();
        // The slot is found by the entry's name, so the cases do not depend on the order of the
        // list.
        const auto found = std::find(names.begin(), names.end(), c.entry);
        ASSERT_NE(found, names.end());
        USI_Node* slot = Slot(int32_t(found - names.begin()))->m_Parent;
        Drawn drawn;
        // Walk adds the position of the node it starts with. Starting at the negated position
        // cancels that, so all places are relative to the middle of the slot.
        drawn.Walk(slot, {-slot->m_Position.x, -slot->m_Position.y});
        std::vector<Drawn::Box> marks;
        for (const Drawn::Box& box : drawn.pictures)
            if (box.name == "Badge" || box.name == "Mark") marks.push_back(box);
        // Exactly one may be drawn: a stack must not carry a mark as well, and a marked single
        // entry must not carry a badge.
        ASSERT_EQ(marks.size(), 1u);
        const Drawn::Box& box = marks[0];
        EXPECT_EQ(box.name, c.picture);
        EXPECT_FLOAT_EQ(box.x1 - box.x0, c.width);
        EXPECT_FLOAT_EQ(box.y1 - box.y0, c.height);
        const float mx = (box.x0 + box.x1) / 2, my = (box.y0 + box.y1) / 2;
        // Three placements are told apart. A badge lies right of and below the middle and contains
        // its number, a room item's mark covers the corner at -24, -24, and the worn mark is
        // centred in the lower half and ends above the name's line at 22.
        if (c.count)
        {
            const auto number = std::find_if(drawn.texts.begin(), drawn.texts.end(),
                                             [&](const auto& text) { return text.first == c.count; });
            ASSERT_NE(number, drawn.texts.end());
            EXPECT_TRUE(number->second.x > box.x0 && number->second.x < box.x1 && number->second.y > box.y0 &&
                        number->second.y < box.y1)
                << number->second.x << "," << number->second.y;
            EXPECT_TRUE(mx > 0 && my > 0 && box.y1 <= kNameTop) << mx << "," << my;
        }
        else if (c.tab == 3)
            EXPECT_TRUE(box.x0 < -kThumb && box.x1 > -kThumb && box.y0 < -kThumb && box.y1 > -kThumb)
                << mx << "," << my;
        else
            EXPECT_TRUE(std::fabs(mx) < 1.0f && my > 0 && box.y1 <= std::min(kThumb, kNameTop))
                << mx << "," << my;
    }
}

TEST_F(UserGalleryTest, EntryTextsAndMarkers)
{
    // An entry with an empty name is listed as eight question marks, here for an animation and
    // below for a hat.
    AddAnimation(1, 17, u"wave", u"");
    AddAnimation(2, 18, u"dance", u"Dance", 99);
    AddObject(51, 510, u"wear", u"hatasset", u"", u"hat", 0, 3);
    AddWearable(52, 520, u"Boots", u"feet", 99);
    // The three conditions behind the markers: 99 on Dance and Boots gives lower icon 1, being
    // worn gives the scarf lower icon 2, and the 3 on the hat gives upper icon 3.
    AddWearable(53, 530, u"Scarf", u"neck");
    Wear(53, 70);
    ASSERT_NE(OpenUserGallery(), nullptr);
    const std::string animHelp = Narrow(User()->UserGallery_GetText(u"helptext", 0));
    const std::string outfitHelp = Narrow(User()->UserGallery_GetText(u"helptext", 2));
    // An empty help text would reduce the expected tool tips to the name and a line break, and the
    // comparison would prove little.
    ASSERT_FALSE(animHelp.empty());
    struct Row
    {
        const char* name;
        int32_t doNotTell, tab;
        std::vector<std::string> names, tips;
        std::vector<int32_t> lowIcons, upperIcons;
    };
    // Normally the second line of a tool tip is the tab's help text. With do not tell set it is
    // the asset name and the template id instead, such as "wave (17)" for the nameless animation.
    const Row rows[] = {
        {"animations", 0, 0, {"Dance", "????????"}, {"Dance\n" + animHelp, "????????\n" + animHelp}, {1, 0}, {0, 0}},
        {"animations, do not tell", 1, 0, {"Dance", "????????"}, {"Dance\ndance (18)", "????????\nwave (17)"}, {1, 0}, {0, 0}},
        {"outfits, do not tell",
         1,
         2,
         {"Scarf", "Boots", "????????"},
         {"Scarf\ncoat (530)", "Boots\ncoat (520)", "????????\nhatasset (510)"},
         {2, 1, 0},
         {0, 0, 3}},
        {"outfits", 0, 2, {"Scarf", "Boots", "????????"}, {"Scarf\n" + outfitHelp, "Boots\n" + outfitHelp, "????????\n" + outfitHelp}, {2, 1, 0}, {0, 0, 3}},
    };
    // Names come from the server: the slots show them as plain text, never as links.
    auto* shown = USI_Node_Text::DynamicCast(FindIn(Slot(0), u"ItemName0"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->RenderURI, 0);
    EXPECT_EQ(shown->RenderBB, 0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_DoNotTell = row.doNotTell;
        // Rows that follow each other share a tab and differ only in the flag. Going to another
        // tab and back makes the gallery build its entries again with the new setting.
        ShowTab(row.tab == 0 ? 1 : 0);
        ShowTab(row.tab);
        ASSERT_EQ(Names(), row.names);
        for (size_t i = 0; i < row.names.size(); ++i)
        {
            EXPECT_EQ(SlotTip(int32_t(i)), row.tips[i]);
            EXPECT_EQ(SlotSideSwitch(int32_t(i), u"InfoButtonSwitch"), 1);
            EXPECT_EQ(SlotSideSwitch(int32_t(i), u"IconSwitchLowCenter"), row.lowIcons[i]);
            EXPECT_EQ(SlotSideSwitch(int32_t(i), u"IconSwitchUpperLeft"), row.upperIcons[i]);
        }
    }
}

TEST_F(UserGalleryTest, PreviewNamesFollowTheEntryKind)
{
    AddAnimation(1, 20, u"wave", u"Wave");
    AddAnimation(2, 10, u"", u"Nameless");
    AddSmiley(11, 110, u"Smile");
    AddPoke(12, 120, u"Poke");
    // This coat has an asset name and, a few lines on, an image name too. The expected preview
    // uses "coatimage", so the image name takes precedence over the asset name.
    AddObject(21, 210, u"wear", u"coat", u"Coat", u"chest", 0, 0, 0, GalleryText(), GalleryText());
    AddObject(22, 220, u"wear", u"", u"Bare", u"chest");
    // The "prev" value "5123,3" is turned into the file name "5123-3.png" below the texture path,
    // and it takes precedence over the asset name "coat".
    AddObject(23, 230, u"wear", u"coat", u"Painted", u"chest", 0, 0, 0,
              GalleryText(uR"({"ugt":{"prev":"5123,3","tex":["5123,0,-1,png"]}})"));
    m_Presence->Presence_GetInventory()->Inventory_FindItem(21)->m_Image = GalleryText(u"coatimage");
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    // The view's hook is shared state, and this function holds a pointer to the inventory of this
    // test. It is removed at the end so that it is not called once that inventory is gone.
    TST_GetPresenceView().findOwnedItem = [inventory](int32_t id) -> SGS_VisualItem*
    { return inventory->Inventory_FindItem(id); };
    // The texture storage, with and without a named connection.
    for (const char16_t* option : {u"PathTexture", u"texturebucket"})
    {
        // An option of the right kind that already exists is reused; otherwise a string node is
        // created. Only a new node has no parent yet and needs to be attached.
        auto* path = RTTI_IsKindOf(m_Assets->Node_GetChild(MOS_StringTemp(option), 0), DAB_String::GetStaticClass())
                         ? static_cast<DAB_String*>(m_Assets->Node_GetChild(MOS_StringTemp(option), 0))
                         : static_cast<DAB_String*>(Factory()->Node_Create(u"dab_string", option, 1));
        ASSERT_NE(path, nullptr);
        if (!path->Node_GetParent()) m_Assets->Node_ChildAttach(path);
        // The node needs room for one value before index 0 can be set.
        path->Value_SetCount(1);
        path->String_SetValue(MOS_StringTemp(W(m_Server.url("/ugt/"))), 0);
    }
    ASSERT_EQ(U8(m_Assets->AssetController_GetTexturePath()), m_Server.url("/ugt/"));
    ASSERT_NE(OpenUserGallery(), nullptr);
    // Expected addresses come from the controller's own method. The kind numbers used below are 0
    // for animations, 5 for smileys, 6 for pokes and 1 for wearables.
    const auto thumb = [&](int32_t kind, const char16_t* name)
    { return U8(m_Assets->AssetController_MakeThumbURL(kind, GalleryText(name), false)); };
    struct Row
    {
        int32_t tab, slot;
        std::string preview; // empty: none requested
        int32_t state;       // the picture switch when nothing is requested
    };
    // Slots follow the descending templates, so on the outfit tab Painted (230) is slot 0, Bare
    // (220) slot 1 and Coat (210) slot 2. Without an asset name nothing is requested; the picture
    // switch then stands at 0 for an animation and at 6 for a wearable.
    const Row rows[] = {
        {0, 0, thumb(0, u"wave"), 0},
        {0, 1, "", 0},
        {1, 0, thumb(5, u"pack"), 0},
        {1, 1, thumb(6, u"pokeasset"), 0},
        {2, 0, m_Server.url("/ugt/5123-3.png"), 0},
        {2, 1, "", 6},
        {2, 2, thumb(1, u"coatimage"), 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.tab) + "/" + std::to_string(row.slot));
        ShowTab(row.tab);
        SGS_GalleryBase::ItemHelper* helper = m_Gallery->Gallery_GetItemHelper(row.slot);
        ASSERT_NE(helper, nullptr);
        SGA_Asset* asset = helper->ItemHelper_GetAsset();
        if (row.preview.empty())
        {
            EXPECT_EQ(asset, nullptr);
            EXPECT_EQ(SlotSwitch(row.slot, u"BitmapSwitch"), row.state);
            continue;
        }
        // The asset the controller keeps for that name.
        EXPECT_NE(asset, nullptr);
        // The controller is asked for the expected name and must return the very same object.
        // Comparing pointers thus proves which name the slot requested.
        EXPECT_EQ(asset, m_Assets->AssetController_RequestAssetByClassName(MOS_StringTemp(u"SGA_File"),
                                                                           MOS_StringTemp(W(row.preview)), 0, 1));
    }
    TST_GetPresenceView().findOwnedItem = nullptr;
}

TEST_F(UserGalleryTest, AnimationClicks)
{
    // Templates fall from 50 to 10, so the slots stand in the order A to E and the rows can name
    // them by index.
    AddAnimation(1, 50, u"dance", u"A other", 99);
    AddAnimation(2, 40, u"pair-hug", u"B pair");
    AddAnimation(3, 30, u"PAIR-kiss", u"C pair upper", 10);
    AddAnimation(4, 20, u"pair", u"D four letters");
    AddAnimation(5, 10, u"wave", u"E wave");
    // With user type 2 the "pair-" entries would not be listed, and the slot numbers below would
    // shift.
    SetUserType(5);
    ASSERT_NE(OpenUserGallery(), nullptr);
    ASSERT_EQ(Names(), (std::vector<std::string>{"A other", "B pair", "C pair upper", "D four letters", "E wave"}));
    StripAnimations& anims = m_Applet->m_Animations;
    struct Row
    {
        const char* name;
        int32_t slot, check, playing;
        std::vector<std::string> ui, calls;
    };
    // The prefix "pair-" is matched without regard to case and asks through the interface instead
    // of playing. Plain "pair" lacks the hyphen and is played directly. A click stops an animation
    // only when it is reported as playing; otherwise it starts it.
    const Row rows[] = {
        {"another avatar's", 0, 0, 0, {}, {}},
        {"pair-", 1, 0, 0, {"animrequested 2"}, {}},
        {"PAIR-", 2, 0, 0, {"animrequested 3"}, {}},
        {"just pair", 3, 0, 0, {}, {"start 4"}},
        {"not running", 4, 1, 0, {}, {"start 5"}},
        {"running", 4, 1, 1, {}, {"stop 5"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both answers have to be in place before the click, because the click reads them to
        // choose between start and stop.
        anims.m_Check = row.check;
        anims.m_Playing = row.playing;
        anims.m_Calls.clear();
        m_UiEvents.Take();
        Click(row.slot);
        EXPECT_EQ(m_UiEvents.Take(), row.ui);
        EXPECT_EQ(anims.m_Calls, row.calls);
    }
}

TEST_F(UserGalleryTest, ShopInformationAndIllegalTabs)
{
    AddAnimation(1, 10, u"wave", u"Wave");
    AddSmiley(11, 110, u"Smile");
    AddWearable(21, 210, u"Coat", u"chest");
    AddRoomItem(31, 310, u"chair", u"Chair");
    ASSERT_NE(OpenUserGallery(), nullptr);
    const char* sections[] = {"anim", "smiley", "outfit", "item"};
    for (int32_t tab = 0; tab < 4; ++tab)
    {
        SCOPED_TRACE(tab);
        ShowTab(tab);
        m_UiEvents.Take();
        Observer().ShopButtonClicked.Event_Fire();
        Observer().IconSelected.Event_Fire(0, GalleryText(u"Info"));
        // The single entry's id on each tab: 1, 11, 21 and 31. The information event names the
        // entry id, not the template id.
        const std::string record = tab == 0 ? "1" : std::to_string(tab == 1 ? 11 : tab == 2 ? 21 : 31);
        EXPECT_EQ(m_UiEvents.Take(),
                  (std::vector<std::string>{std::string("shop ") + sections[tab], "info " + record + " noroom window"}));
    }
    // Records gone: the information icon only warns.
    struct Missing
    {
        int32_t tab;
        const char* line;
    };
    // One case for each source of records: the first tab looks its entry up in the animation list,
    // the room item tab in the inventory.
    for (const Missing& m : {Missing{0, "anim data not found"}, Missing{3, "item data not found"}})
    {
        SCOPED_TRACE(m.line);
        ShowTab(m.tab);
        if (m.tab == 0)
            m_Presence->Presence_GetAnimationList()->AnimationList_RemoveAnimation(1);
        else
            m_Presence->Presence_GetInventory()->Inventory_RemoveItem(31);
        Frame();
        m_UiEvents.Take();
        // Cleared so that the line found below belongs to this case and not to an earlier one.
        Log().m_Lines.clear();
        Observer().IconSelected.Event_Fire(0, GalleryText(u"Info"));
        EXPECT_TRUE(m_UiEvents.Take().empty());
        EXPECT_NE(LogLine(m.line).find("SGS_UserGallery::Gallery_HandleIconSelection"), std::string::npos);
    }
    // A layout whose tab strip answers no tab.
    auto* tabs = USI_Node_Switch::DynamicCast(Find(u"TabSwitch"));
    ASSERT_NE(tabs, nullptr);
    // No active child gives a negative tab number. Each of the three calls below must log the
    // problem under its own method name and raise no interface event.
    tabs->SetActiveChild(-1);
    ASSERT_LT(ActiveTab(), 0);
    Log().m_Lines.clear();
    Observer().ShopButtonClicked.Event_Fire();
    EXPECT_NE(LogLine("illegal active tab").find("SGS_UserGallery::OnShopButtonClickedImplementation"), std::string::npos);
    Log().m_Lines.clear();
    User()->Gallery_HandleItemSelection(0);
    EXPECT_NE(LogLine("illegal active tab").find("SGS_UserGallery::Gallery_HandleItemSelection"), std::string::npos);
    Log().m_Lines.clear();
    User()->Gallery_FillActivePage();
    EXPECT_NE(LogLine("illegal active tab").find("SGS_UserGallery::Gallery_FillActivePage"), std::string::npos);
    EXPECT_TRUE(m_UiEvents.Take().empty());
}

TEST_F(UserGalleryTest, DragsCarryTheEntryUnderThePointer)
{
    // The coat's thumbnail is served so that the outfit entry has a picture asset for its drag.
    ServeThumb(1, "coat", 48, 48);
    AddAnimation(1, 10, u"wave", u"Wave");
    AddWearable(21, 210, u"Coat", u"chest");
    ASSERT_NE(OpenUserGallery(), nullptr);
    struct Row
    {
        const char* name;
        int32_t tab, type, id, state;
        std::string text;
    };
    const Row rows[] = {{"animation", 0, 7, 1, 0, "Wave"}, {"outfit", 2, 5, 21, 6, "Coat"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ShowTab(row.tab);
        SGS_PullRecord record;
        // Without a control under the pointer there is nothing to drag, so the call must answer 0.
        // PointAtSlot then supplies the control for the remaining checks.
        m_Gallery->Menu_GetHandler().activeControl = nullptr;
        EXPECT_EQ(User()->DragItem_GetPullData(record), 0);
        PointAtSlot(0);
        EXPECT_EQ(User()->DragItem_GetPullType(), row.type);
        EXPECT_EQ(m_Gallery->Member_IsDraggable(), 1);
        EXPECT_EQ(m_Gallery->Member_GetCursor(MAT_Vector2{0.0f, 0.0f}), 11);
        ASSERT_EQ(User()->DragItem_GetPullData(record), 1);
        EXPECT_EQ(record.m_Id, row.id);
        EXPECT_EQ(Narrow(record.m_Name), row.text);
        EXPECT_EQ(record.m_IconIndex, row.state);
        // The drag carries the same asset object that the slot shows, which may be null. The
        // outfit's must exist, because its thumbnail is served.
        EXPECT_EQ(record.m_Asset.Get(), m_Gallery->Gallery_GetItemHelper(0)->ItemHelper_GetAsset());
        if (row.tab == 2)
        {
            EXPECT_NE(record.m_Asset.Get(), nullptr);
        }
    }
    // Through the scene's road the label takes the outfit entry.
    auto* label = m_Scene->CreateMember<SGS_DragLabel>(u"label", nullptr, 0);
    ASSERT_NE(label, nullptr);
    label->DragLabel_Start();
    // The outfit row ran last, so the outfit tab is still shown and the pointer still rests on the
    // coat.
    EXPECT_EQ(m_Scene->Scene_FillDragLabel(User(), label), 1);
    // The record went away: a warning and no data.
    m_Presence->Presence_GetInventory()->Inventory_RemoveItem(21);
    // A single frame leaves the slot as it was, so the pointer still names entry 21 while the
    // inventory no longer has it.
    Frame();
    SGS_PullRecord record;
    Log().m_Lines.clear();
    EXPECT_EQ(User()->DragItem_GetPullData(record), 0);
    EXPECT_NE(LogLine("item data not found").find("SGS_UserGallery::DragItem_GetPullData"), std::string::npos);
}

TEST_F(UserGalleryTest, FillsAreDeferredToTheQuarterSecond)
{
    AddAnimation(1, 10, u"wave", u"Wave");
    AddWearable(21, 210, u"Coat", u"chest");
    ASSERT_NE(OpenUserGallery(), nullptr);
    struct Row
    {
        const char* name;
        int32_t tab;
        std::function<void()> change;
        int32_t fills;
    };
    // Each list wakes only the tabs that show it: inventory changes fill the outfit tab but not
    // the animation tab, and a change of the animation list does the opposite.
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    SGP_AnimationList* anims = m_Presence->Presence_GetAnimationList();
    const Row rows[] = {
        {"two inventory changes on the outfit tab", 2,
         [&]
         {
             inventory->InventoryChanged.Event_Fire();
             inventory->InventoryChanged.Event_Fire();
         },
         1},
        {"inventory changes on the animation tab", 0,
         [&]
         {
             inventory->InventoryChanged.Event_Fire();
             inventory->InventoryChanged.Event_Fire();
         },
         0},
        {"animation list change on the animation tab", 0, [&] { anims->AnimationListChanged.Event_Fire(); }, 1},
        {"animation list change on the outfit tab", 2, [&] { anims->AnimationListChanged.Event_Fire(); }, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ShowTab(row.tab);
        // Read after the tab is shown, so the fill caused by changing the tab is not counted.
        const int32_t before = Fills();
        row.change();
        Advance(1.0f / 30.0f);
        // The second round comes a thirtieth of a second after the first, well within the quarter
        // second. In the outfit row four events in all therefore lead to a single fill.
        row.change();
        Advance(0.5f);
        EXPECT_EQ(Fills() - before, row.fills);
    }
    m_Presence->Presence_GetUser()->m_CreditsQX = 50;
    m_Presence->Presence_GetUser()->m_CreditsQZ = 7;
    m_Presence->Presence_GetUser()->CreditsChanged.Event_Fire();
    auto* credits = USI_Node_Button::DynamicCast(Find(u"CreditsTextButton"));
    ASSERT_NE(credits, nullptr);
    // The balance needs no time to pass: it is rewritten by the event itself, without a deferred
    // fill.
    EXPECT_EQ(Narrow(credits->Text), "50/7");
}

TEST_F(UserGalleryTest, FlashRequestsShowTheEntrysPage)
{
    for (int32_t i = 0; i < 25; ++i)
        AddWearable(100 + i, 1000 + i, (u"Outfit " + std::u16string(1, char16_t(u'A' + i))).c_str(), u"chest");
    AddAnimation(1, 10, u"wave", u"Wave");
    ASSERT_NE(OpenUserGallery(), nullptr);
    ShowTab(2);
    // The feet group narrows the list to nothing; the flash request resets it.
    CheckOptions({AUI_GalleryControlObserver::FILTER_FEET});
    // Every outfit is worn on the chest, so the feet group matches none of them.
    ASSERT_EQ(m_Gallery->Gallery_GetItemHelperCount(), 0);
    ShowTab(0);
    // Sorted by template, descending: template 1000 + i stands at 24 - i; 1012 (id 112) on page 1.
    User()->UserGallery_SetFlashItem(2, 112);
    Advance(0.3f);
    EXPECT_EQ(ActiveTab(), 2);
    EXPECT_EQ(Observer().GetOutfitFilterOption(AUI_GalleryControlObserver::FILTER_ALL), 1);
    EXPECT_EQ(Observer().GetOutfitFilterOption(AUI_GalleryControlObserver::FILTER_FEET), 0);
    // Pages count from 0 here and from 1 in the page text. Id 112 is at index 24 - 12 = 12, which
    // is page 1, slot 2, shown as "2/3".
    EXPECT_EQ(Observer().GetCurrentPage(), 1);
    EXPECT_EQ(PageText(), "2/3");
    ASSERT_EQ(m_Gallery->Gallery_GetItemHelper(2)->ItemHelper_GetEntryId(), 112);
    EXPECT_EQ(Flashing(2), 1);
    const float end = m_Gallery->Gallery_GetFlashEndTime();
    // A flash lasts 15 seconds from its start, and 0.3 of them have passed.
    EXPECT_NEAR(end - Now(), 15.0f - 0.3f, 0.05f);
    Advance(14.0f);
    EXPECT_EQ(Flashing(2), 1);
    // At 14.3 seconds the slot still flashes; 1.5 seconds more make 15.8, which is beyond the end.
    Advance(1.5f);
    EXPECT_EQ(Flashing(2), 0);

    // An id that is not listed and an unknown tab change nothing.
    Log().m_Lines.clear();
    User()->UserGallery_SetFlashItem(0, 999);
    User()->UserGallery_SetFlashItem(7, 112);
    Advance(0.3f);
    EXPECT_EQ(ActiveTab(), 2);
    EXPECT_EQ(Observer().GetCurrentPage(), 1);
    // Neither failed request leaves an entry id behind that could start to flash later.
    EXPECT_EQ(m_Gallery->Gallery_GetFlashEntryId(), 0);
    const std::string info = LogLine("unhandled item type");
    EXPECT_NE(info.find("SGS_UserGallery::UserGallery_SetFlashItem"), std::string::npos) << info;
    EXPECT_NE(info.find("INFO"), std::string::npos) << info;
}

TEST_F(UserGalleryTest, FreeTextFilterFoldsOnlyLatinLetters)
{
    AddWearable(21, 210, u"Top hat", u"hat");
    AddWearable(22, 220, u"Boots", u"feet");
    AddWearable(23, 230, u"\u00e9charpe", u"neck");
    ASSERT_NE(OpenUserGallery(), nullptr);
    ShowTab(2);
    struct Row
    {
        std::string filter;
        std::vector<std::string> names;
    };
    // The filter matches anywhere in the name and ignores case for plain Latin letters only: "HAT"
    // finds "Top hat", but a capital accented E does not find the small one. The last literal is
    // split because the c of "charpe" would otherwise be read as part of the hexadecimal escape.
    const Row rows[] = {
        {"HAT", {"Top hat"}},
        {"o", {"Boots", "Top hat"}},
        {"\xc3\x89", {}},
        {"\xc3\xa9", {"\xc3\xa9" "charpe"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.filter);
        const int32_t before = Fills();
        TypeFilter(row.filter);
        Advance(1.0f);
        // One change of the filter text costs one fill.
        EXPECT_EQ(Fills() - before, 1);
        EXPECT_EQ(Names(), row.names);
        Advance(1.0f);
    }
    ShowTab(3);
    // The filter text belongs to the tab on which it was typed; changing the tab empties it.
    EXPECT_TRUE(m_Gallery->Gallery_GetFilterText().StringMemory_IsEmpty());
}

// Each update of an item through the inventory shows in the next fill.
TEST_F(UserGalleryTest, ItemUpdatesShowInTheNextFill)
{
    AddWearable(21, 210, u"Top hat", u"hat");
    AddWearable(22, 220, u"Boots", u"feet");
    ASSERT_NE(OpenUserGallery(), nullptr);
    ShowTab(2);
    // The filter stays in force for all rows, so each update must be judged against it again.
    TypeFilter("hat");
    Advance(1.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Top hat"}));
    struct Row
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> names;
    };
    // The rows build on each other and cannot be reordered. Item 22 becomes a match by its new
    // name and leaves when it turns into a smiley; item 21 leaves when it is placed in a room,
    // returns when it is taken back and finally is removed.
    const Row rows[] = {
        {"renamed", [&] { AddWearable(22, 220, u"Hat box", u"feet"); }, {"Hat box", "Top hat"}},
        {"placed in a room",
         [&] { AddObject(21, 210, u"wear", u"coat", u"Top hat", u"hat", 0, 0, 12); },
         {"Hat box"}},
        {"of another kind", [&] { AddObject(22, 220, u"smiley", u"coat", u"Hat box", u"feet"); }, {}},
        {"taken back", [&] { AddObject(21, 210, u"wear", u"coat", u"Top hat", u"hat"); }, {"Top hat"}},
        {"removed", [&] { m_Presence->Presence_GetInventory()->Inventory_RemoveItem(21); }, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.change();
        Advance(1.0f);
        EXPECT_EQ(Names(), row.names);
    }
}

TEST_F(UserGalleryTest, OutfitFilterGroups)
{
    struct Classify
    {
        const char16_t* slots;
        int32_t group;
    };
    // An item with several slots gets a single group: "glasses,head" counts as head although
    // glasses come first. Slot names are case sensitive, so "Hat" belongs to no group, and neither
    // does an empty list; both give -1.
    for (const Classify& c : {Classify{u"beltbuckle", SGS_OutfitFilter::GROUP_ACCESSORIES},
                              Classify{u"glasses,head", SGS_OutfitFilter::GROUP_HEAD},
                              Classify{u"xearrx", SGS_OutfitFilter::GROUP_HEAD},
                              Classify{u"mask", SGS_OutfitFilter::GROUP_FACE},
                              Classify{u"pinkyl", SGS_OutfitFilter::GROUP_HANDS},
                              Classify{u"Hat", -1},
                              Classify{u"", -1}})
    {
        SCOPED_TRACE(Narrow(GalleryText(c.slots)));
        EXPECT_EQ(SGS_OutfitFilter::OutfitFilter_Classify(GalleryText(c.slots)), c.group);
    }

    // A user without wearables sees every group option disabled.
    ASSERT_NE(OpenUserGallery(), nullptr);
    ShowTab(2);
    Observer().ShowOutfitFilterMenu(1);
    for (int32_t k = 2; k <= 8; ++k) EXPECT_EQ(OptionEnabled(k), 0) << k;

    AddWearable(21, 210, u"Sunglasses", u"glasses,head");
    AddWearable(22, 220, u"Buckle", u"beltbuckle");
    AddWearable(23, 230, u"Boots", u"feet");
    AddWearable(24, 240, u"Ring", u"ringr");
    AddWearable(25, 250, u"Shirt", u"chest");
    Wear(25, 70);
    AddWearable(26, 260, u"Skirt", u"legs");
    Wear(26, 81);
    // The menu is closed and opened again so that its options are worked out anew from the
    // wearables just added.
    Observer().ShowOutfitFilterMenu(0);
    Observer().ShowOutfitFilterMenu(1);
    // Indexed by group, with option number g + 2. The second entry is 0 because the sunglasses are
    // classified as head, and no other item belongs to the face group.
    const int32_t offered[] = {1, 0, 1, 1, 1, 1, 1};
    for (int32_t g = 0; g < 7; ++g) EXPECT_EQ(OptionEnabled(g + 2), offered[g]) << g;

    using O = AUI_GalleryControlObserver;
    struct Row
    {
        const char* name;
        std::initializer_list<int32_t> options;
        std::vector<std::string> names;
    };
    // Checked groups add up, so feet and hands list both the ring and the boots. The sunglasses
    // are found through their glasses slot, although their single group is head. Within a result
    // the order is again by descending template.
    const Row rows[] = {
        {"face group", {O::FILTER_GLASSES}, {"Sunglasses"}},
        {"feet and hands", {O::FILTER_FEET, O::FILTER_HANDS}, {"Ring", "Boots"}},
        {"worn only", {O::FILTER_EQUIPPED}, {"Skirt", "Shirt"}},
        {"accessories", {O::FILTER_ACCESSORIES}, {"Buckle"}},
        {"all", {O::FILTER_ALL}, {"Skirt", "Shirt", "Ring", "Boots", "Buckle", "Sunglasses"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CheckOptions(row.options);
        EXPECT_EQ(Names(), row.names);
    }
    // A change while another tab is shown arms nothing.
    ShowTab(3);
    const int32_t before = Fills();
    Observer().OutfitFilterChanged.Event_Fire();
    Advance(0.5f);
    EXPECT_EQ(Fills(), before);
}

TEST_F(UserGalleryTest, CreditsPageCarriesTheLoginProofOnlyToTheOwnSite)
{
    // The test reads the opened addresses from m_Os, so the gallery must really be using that
    // object.
    ASSERT_TRUE(m_Os && OS_GetInstance() == m_Os.get());
    m_Presence->Marshaler_SetSessionKey(GalleryText(u"key"));
    // The website path comes from the options without a named connection.
    const SGP_PresenceController::Text connection = m_Presence->m_ConnectionName;
    // The name is emptied for this test and put back at the end.
    m_Presence->m_ConnectionName = SGP_PresenceController::Text();
    DAB_Node* websitePath = m_Assets->Node_GetChild(u"websitepath", 0);
    ASSERT_TRUE(RTTI_IsKindOf(websitePath, DAB_String::GetStaticClass()));
    struct Row
    {
        const char* name;
        const char* domain;
        const char* site;
        bool proof;
    };
    const std::string local = "http://127.0.0.1:" + std::to_string(m_Server.port()) + "/";
    // The address gets the proof when the host lies in the own domain and the connection is https,
    // or when it is the local loopback address. Plain http to the maker's site and https to
    // another domain both go without.
    const Row rows[] = {
        {"maker site over https", "tarvo.test", "https://www.tarvo.test/", true},
        {"local world", "127.0.0.1", local.c_str(), true},
        {"http site that is not loopback", "tarvo.test", "http://www.tarvo.test/", false},
        {"other https site", "tarvo.test", "https://www.elsewhere.test/", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        NET_URL_SetOwnDomain(MOS_StringTemp(GalleryText(row.domain)));
        static_cast<DAB_String*>(websitePath)->String_SetValue(MOS_StringTemp(GalleryText(row.site)), 0);
        m_Os->m_Opened.clear();
        Log().m_Lines.clear();
        SGS_GalleryBase::Gallery_OpenCreditsPage();
        ASSERT_EQ(m_Os->m_Opened.size(), 1u);
        const std::string& opened = m_Os->m_Opened[0];
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix without scanning the address.
        EXPECT_EQ(opened.rfind(std::string(row.site) + "credits", 0), 0u) << opened;
        EXPECT_EQ(opened.find("?lu=ann&lt=") != std::string::npos, row.proof) << opened;
        // The log says that the proof was withheld exactly when it is missing from the address.
        EXPECT_EQ(LogLine("login proof withheld").empty(), row.proof);
        for (const std::string& line : Log().m_Lines) EXPECT_EQ(line.find("lm="), std::string::npos) << line;
    }
    m_Presence->m_ConnectionName = connection;
}

TEST_F(UserGalleryTest, HostileInventoryStaysWithinItsLimits)
{
    const std::u16string longName(10 * 1024, u'n');
    const std::u16string longSlots(1024 * 1024, u'z');
    SGP_Inventory* inventory = m_Presence->Presence_GetInventory();
    for (int32_t i = 0; i < 20000; ++i)
    {
        // Every second name starts with "hat ", so 10000 of the 20000 items match that filter
        // later. Each name carries 5120 further characters.
        const std::u16string name = (i % 2 ? u"hat " : u"") + longName.substr(0, 5 * 1024);
        // Only the first three items carry the slot list of a megabyte; more of them would cost
        // memory without testing anything new.
        const std::u16string slots = i < 3 ? longSlots : std::u16string(u"chest");
        inventory->Inventory_UpdateItem(1000 + i, 5000 + i, GalleryText(u"wear"), GalleryText(u"coat"),
                                        GalleryText(name.c_str()), GalleryText(slots.c_str()), 7, 0, 0, GalleryText(),
                                        GalleryText(), 0, 0, 0, 0, 0, 0, GalleryText(), GalleryText());
    }
    AddAnimation(1, 10, u"pair", u"Four");
    AddAnimation(2, 20, u"", u"Empty");
    ASSERT_NE(OpenUserGallery(), nullptr);
    ShowTab(2);
    // Helpers exist for the shown page only, ten of them, while 20000 different templates make
    // 2000 pages.
    EXPECT_EQ(m_Gallery->Gallery_GetItemHelperCount(), 10);
    EXPECT_EQ(PageText(), "1/2000");

    // Ten thousand changes over a second fill at most four times.
    const int32_t before = Fills();
    // Thirty ticks of 334 events are 10020 changes in one second. With a fill at most every
    // quarter second that allows four; the lower bound of three leaves room for a last one still
    // pending.
    for (int32_t tick = 0; tick < 30; ++tick)
    {
        for (int32_t k = 0; k < 334; ++k) inventory->InventoryChanged.Event_Fire();
        Advance(1.0f / 30.0f);
    }
    EXPECT_LE(Fills() - before, 4);
    EXPECT_GE(Fills() - before, 3);

    // A filter of a megabyte keeps nothing; the gallery stays usable.
    const std::string huge(1024 * 1024, 'h');
    TypeFilter(huge);
    Advance(1.0f);
    EXPECT_EQ(m_Gallery->Gallery_GetItemHelperCount(), 0);
    EXPECT_EQ(PageText(), "");
    // The field keeps its own limit; the event may still carry all of it.
    Observer().FilterTextChanged.Event_Fire(W(huge));
    Advance(0.5f);
    // The gallery keeps the whole text from the event, and the filter still has to finish on it
    // without a match.
    EXPECT_EQ(m_Gallery->Gallery_GetFilterText().StringMemory_GetLength(), 1024 * 1024);
    EXPECT_EQ(m_Gallery->Gallery_GetItemHelperCount(), 0);
    TypeFilter("hat");
    Advance(1.0f);
    // Ten thousand matches at ten to a page.
    EXPECT_EQ(PageText(), "1/1000");

    // The outfit filter menu over the long slot lists.
    Observer().ShowOutfitFilterMenu(1);
    // Option 4 is the chest group, to which nearly all the items belong.
    EXPECT_EQ(OptionEnabled(4), 1);

    // Animations named with four and with no characters play.
    ShowTab(0);
    // Empty has template 20 and stands before Four with template 10. Their asset names, "" and
    // "pair", are both shorter than the prefix "pair-", so the test for that prefix must not read
    // past their ends.
    ASSERT_EQ(Names(), (std::vector<std::string>{"Empty", "Four"}));
    m_Applet->m_Animations.m_Calls.clear();
    Click(0);
    Click(1);
    // Both are started directly by entry id, 2 and then 1, rather than requested as pair
    // animations.
    EXPECT_EQ(m_Applet->m_Animations.m_Calls, (std::vector<std::string>{"start 2", "start 1"}));
}
} // namespace
