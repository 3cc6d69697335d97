// The gallery observer: pages and their buttons, the notifications and their events, presses that
// close the outfit menu, the filter text's pause, the outfit filter, the slot setters, the tabs and
// credits, the detailed-info document and hostile names and numbers.
#include "ui/observers/aui_gallery_control_observer.h"

#include "observer_test_support.h"

#include "platform/os_windows.h"
#include "port/desktop/desktop_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_rich_text.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_property.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace
{
using namespace observer_test;
using GText = AUI_GalleryControlObserver::Text;

// A platform that notes the documents it is asked to open instead of opening them. Its own class
// turns on the errors of the platform's methods on it (the opener's refusals).
class DocumentOs : public OS_Windows
{
    RTTI_DECLARE_CLASS_INLINE(DocumentOs, "TST_DocumentOs", OS_Windows)

public:
    DocumentOs() { OS_GetSupplementaryCommandLine().CommandLine_AddArguments(u"-TST_DocumentOs eb"); }
    int OS_OpenDocument(const MOS_FileName& file) override
    {
        m_Opened.push_back(file);
        return 1;
    }
    std::vector<MOS_FileName> m_Opened;
};

class GalleryTest : public ObserverWorld
{
protected:
    void SetUp() override
    {
        ObserverWorld::SetUp();
        ui_test::LogSwitches().m_Values["-AUI_GalleryControlObserver"] = "w,e";
        AUI_GalleryControlObserver::GetStaticClass()->Class_ReadLogSwitch();
        Write("gui/credittext.usi", CreditTextLayout());
        Write("gui/en/credittext.loc", "[TextResource]\n{\n}\n");
    }
    void TearDown() override
    {
        m_Events.reset();
        m_Observer.reset();
        ObserverWorld::TearDown();
    }

    // The gallery with slots slots, attached with that many items per page.
    void Attach(int slots = 12, int perPage = 10)
    {
        LoadLayout("gallery", GalleryLayout(slots), "\tID001_text = \"%0 of %1, %0\"\n");
        m_Observer = std::make_unique<AUI_GalleryControlObserver>();
        m_Observer->SetItemsPerPage(perPage);
        m_Observer->AttachToGalleryWindow(m_Handler.get());
        m_Events = std::make_unique<EventRecorder>();
        AUI_GalleryControlObserver* o = m_Observer.get();
        EventRecorder& e = *m_Events;
        e.Listen(o->ItemSelected, o, "ItemSelected");
        e.Listen(o->ItemSelectedRight, o, "ItemSelectedRight");
        e.Listen(o->ItemDoubleClicked, o, "ItemDoubleClicked");
        e.Listen(o->IconSelected, o, "IconSelected");
        e.Listen(o->NextPage, o, "NextPage");
        e.Listen(o->PrevPage, o, "PrevPage");
        e.Listen(o->ShopButtonClicked, o, "ShopButtonClicked");
        e.Listen(o->CreditsButtonClicked, o, "CreditsButtonClicked");
        e.Listen(o->FilterTextChanged, o, "FilterTextChanged");
        e.Listen(o->HideGallery, o, "HideGallery");
        e.Listen(o->GalleryShown, o, "GalleryShown");
        e.Listen(o->GalleryHidden, o, "GalleryHidden");
        e.Listen(o->ContentShown, o, "ContentShown");
        e.Listen(o->ContentHidden, o, "ContentHidden");
        e.Listen(o->TabChanged, o, "TabChanged");
        e.Listen(o->OutfitFilterShowing, o, "OutfitFilterShowing");
        e.Listen(o->OutfitFilterChanged, o, "OutfitFilterChanged");
    }
    // The answer of the observer to the notification from the named node.
    int32_t Send(const char16_t* event, const char16_t* source)
    {
        USI_NotificationEvent n;
        n.name = event;
        n.source = Node(source);
        EXPECT_NE(n.source, nullptr) << Narrow(source);
        return m_Observer->ProcessNotificationEvent(n);
    }
    int32_t Send(const char16_t* event, USI_Node* source)
    {
        USI_NotificationEvent n;
        n.name = event;
        n.source = source;
        return m_Observer->ProcessNotificationEvent(n);
    }
    USI_Node_Window* MenuWindow() { return Node<USI_Node_Window>(u"OutfitFilterOptionsMenuWindow"); }
    bool MenuOpen()
    {
        const int32_t s = MenuWindow()->state;
        return s == USI_Node_Window::STATE_SHOWN || s == USI_Node_Window::STATE_SHOWING;
    }
    void OpenMenu()
    {
        m_Observer->ShowOutfitFilterMenu(1);
        m_Events->Take();
        ASSERT_TRUE(MenuOpen());
    }
    int32_t Switch(USI_Node* from, const char16_t* name)
    {
        auto* node = USI_Node_Switch::DynamicCast(from->FindNodeByName(name));
        return node ? node->ActiveChild : -99;
    }
    bool Ticked(const char16_t* item) { return USI_Node_MenuItem::DynamicCast(Node(item))->IsChecked() != 0; }
    bool Selected(const char16_t* button)
    {
        return USI_Node_Button::DynamicCast(Node(button))->selected != 0;
    }
    std::vector<std::string> Take() { return m_Events->Take(); }

    std::unique_ptr<AUI_GalleryControlObserver> m_Observer;
    std::unique_ptr<EventRecorder> m_Events;
};

// ---- pages ----

TEST_F(GalleryTest, PagesCounterAndPageButtons)
{
    Attach();
    EXPECT_EQ(m_Observer->GetItemsPerPage(), 10);
    EXPECT_NE(m_Observer->GetItemButton(9), nullptr);
    EXPECT_EQ(m_Observer->GetItemButton(10), nullptr);
    EXPECT_EQ(m_Observer->GetItemButton(-1), nullptr);

    auto* counter = Node<USI_Node_Text>(u"ItemCountText");
    m_Observer->SetPageCount(1);
    EXPECT_EQ(Narrow(counter->Text), "");
    EXPECT_EQ(Send(u"ButtonReleased", u"NextButton"), 0);
    EXPECT_EQ(Send(u"ButtonReleased", u"PrevButton"), 0);
    EXPECT_TRUE(Take().empty());

    m_Observer->SetPageCount(3);
    m_Observer->SetCurrentPage(2);
    EXPECT_EQ(Narrow(counter->Text), "3/3");
    EXPECT_EQ(Send(u"ButtonReleased", u"NextButton"), 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Send(u"ButtonReleased", u"PrevButton"), 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"PrevPage"});
    m_Observer->SetCurrentPage(0);
    EXPECT_EQ(Narrow(counter->Text), "1/3");
    EXPECT_EQ(Send(u"ButtonReleased", u"PrevButton"), 0);
    EXPECT_EQ(Send(u"ButtonReleased", u"NextButton"), 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"NextPage"});

    // Next and its flashing twin go together; previous alone.
    auto* next = Node<USI_Node_Button>(u"NextButton");
    auto* flash = Node<USI_Node_Button>(u"NextFlashButton");
    auto* prev = Node<USI_Node_Button>(u"PrevButton");
    m_Observer->EnableNextButton(0);
    m_Observer->EnablePrevButton(0);
    EXPECT_FALSE(next->IsEnabled());
    EXPECT_FALSE(flash->IsEnabled());
    EXPECT_FALSE(prev->IsEnabled());
    m_Observer->EnableNextButton(1);
    EXPECT_TRUE(next->IsEnabled());
    EXPECT_TRUE(flash->IsEnabled());
    EXPECT_FALSE(prev->IsEnabled());

    // A negative page size is stored as 0: no slot any more.
    m_Observer->SetItemsPerPage(-3);
    EXPECT_EQ(m_Observer->GetItemsPerPage(), 0);
    EXPECT_EQ(m_Observer->GetItemButton(0), nullptr);
}

// ---- notifications ----

TEST_F(GalleryTest, NotificationsBecomeEventsAndCloseTheOutfitMenu)
{
    struct Case
    {
        const char* what;
        const char16_t* event;
        const char16_t* source;
        int perPage;
        std::vector<std::string> events;
        int32_t answer;
        bool menuOpenAfter; // the outfit menu was opened before
    };
    const Case cases[] = {
        {"slot 0", u"ButtonReleased", u"Item-0", 10, {"ItemSelected 0"}, 1, false},
        // The whole number ends the name: the face editor's eleventh slot is 10, not 0.
        {"slot 10 of 12", u"ButtonReleased", u"Item-10", 12, {"ItemSelected 10"}, 1, false},
        {"slot 10 of 10", u"ButtonReleased", u"Item-10", 10, {}, 1, false},
        {"info button", u"ButtonReleased", u"InfoButton-4", 10, {"IconSelected 4 'Info'"}, 1, false},
        {"tab", u"ButtonReleased", u"TabButton2", 10, {"TabChanged 2"}, 1, false},
        {"hide", u"ButtonReleased", u"HideButton", 10, {"HideGallery"}, 1, false},
        {"credits", u"ButtonReleased", u"CreditsButton", 10, {"CreditsButtonClicked"}, 1, false},
        {"shop", u"ButtonReleased", u"ShopButton", 10, {"ShopButtonClicked"}, 1, false},
        {"another button", u"ButtonReleased", u"TitleText", 10, {}, 1, false},
        {"right release", u"ButtonReleasedRight", u"Item-3", 10, {"ItemSelectedRight 3"}, 1, true},
        {"double click", u"ButtonDoubleClicked", u"Item-3", 10, {"ItemDoubleClicked 3"}, 1, true},
        // The name button inside a slot begins with "Item" but names no slot.
        {"name button right", u"ButtonReleasedRight", u"ItemNameButton", 10, {}, 1, true},
        {"name button double", u"ButtonDoubleClicked", u"ItemNameButton", 10, {}, 1, true},
        {"gallery shown", u"WindowShown", u"GalleryWindow", 10, {"GalleryShown"}, 1, true},
        {"gallery hidden", u"WindowHidden", u"GalleryWindow", 10, {"GalleryHidden"}, 1, true},
        {"content shown", u"WindowShown", u"ItemWindow", 10, {"ContentShown"}, 1, true},
        {"content hidden", u"WindowHidden", u"ItemWindow", 10, {"ContentHidden"}, 1, true},
        {"other event", u"ButtonPressed", u"Item-1", 10, {}, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Attach(12, c.perPage);
        OpenMenu();
        EXPECT_EQ(Send(c.event, c.source), c.answer);
        EXPECT_EQ(Take(), c.events);
        EXPECT_EQ(MenuOpen(), c.menuOpenAfter);
        m_Events.reset();
        m_Observer.reset();
        m_Handler.reset();
        delete m_Root;
        m_Root = nullptr;
    }
}

TEST_F(GalleryTest, HideButtonDisablesTheDetailsAndHidesTheContent)
{
    Attach();
    EXPECT_EQ(Send(u"ButtonReleased", u"HideButton"), 1);
    EXPECT_FALSE(Node<USI_Node_Button>(u"DetailedInfoButton")->IsEnabled());
    const int32_t state = Node<USI_Node_Window>(u"ItemWindow")->state;
    EXPECT_TRUE(state == USI_Node_Window::STATE_HIDING || state == USI_Node_Window::STATE_HIDDEN);
}

TEST_F(GalleryTest, OutfitButtonOpensThenClosesAndTextChangesArePassedOn)
{
    Attach();
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(Send(u"ButtonReleased", u"OutfitFilterOptionsButton"), 1);
    EXPECT_EQ(Take(), std::vector<std::string>{"OutfitFilterShowing"});
    EXPECT_TRUE(MenuOpen());
    EXPECT_EQ(Send(u"ButtonReleased", u"OutfitFilterOptionsButton"), 1);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(MenuOpen());

    EXPECT_EQ(Send(u"TextChanged", u"InfoEdit"), 1);
    EXPECT_EQ(m_Observer->GetFilterMarker(), AUI_GalleryControlObserver::kFilterChanged);
}

TEST_F(GalleryTest, PressesBesideControlsCloseTheMenuAndEveryInputPassesOn)
{
    Attach();
    for (int32_t type : {USI_InputEvent::LEFT_DOWN, USI_InputEvent::RIGHT_DOWN, USI_InputEvent::MIDDLE_DOWN})
    {
        SCOPED_TRACE(type);
        OpenMenu();
        USI_InputEvent press;
        press.type = type;
        EXPECT_EQ(m_Observer->ProcessInputEvent(press), 1);
        EXPECT_FALSE(MenuOpen());
    }
    // A press on a control, and other input, leave the menu open.
    OpenMenu();
    m_Handler->activeControl = Node<USI_Node_Button>(u"ShopButton");
    USI_InputEvent press;
    press.type = USI_InputEvent::LEFT_DOWN;
    EXPECT_EQ(m_Observer->ProcessInputEvent(press), 1);
    EXPECT_TRUE(MenuOpen());
    m_Handler->activeControl = nullptr;
    press.type = USI_InputEvent::LEFT_UP;
    EXPECT_EQ(m_Observer->ProcessInputEvent(press), 1);
    EXPECT_TRUE(MenuOpen());
}

// ---- filter text ----

TEST_F(GalleryTest, FilterTextGoesOutOnceAfterItRested)
{
    Attach();
    auto* edit = Node<USI_Node_Edit>(u"InfoEdit");
    // Changes at 10.00 and 10.10 come between the owner's ticks; ticks at 10.20 and 10.53.
    edit->SetText(MOS_StringTemp(u"ha"), 1);
    Send(u"TextChanged", u"InfoEdit");
    edit->SetText(MOS_StringTemp(u"hat"), 1);
    Send(u"TextChanged", u"InfoEdit");
    m_Observer->CheckFilterText(10.20f);
    EXPECT_TRUE(Take().empty());
    m_Observer->CheckFilterText(10.53f);
    EXPECT_EQ(Take(), std::vector<std::string>{"FilterTextChanged 'hat'"});
    // Nothing changed: nothing goes out, however late.
    m_Observer->CheckFilterText(20.0f);
    EXPECT_TRUE(Take().empty());

    // A change between the stamp and the delivery restarts the wait.
    Send(u"TextChanged", u"InfoEdit");
    m_Observer->CheckFilterText(30.0f);
    Send(u"TextChanged", u"InfoEdit");
    m_Observer->CheckFilterText(30.3f);
    EXPECT_TRUE(Take().empty());
    m_Observer->CheckFilterText(30.4f);
    EXPECT_TRUE(Take().empty());
    m_Observer->CheckFilterText(30.6f);
    EXPECT_EQ(Take(), std::vector<std::string>{"FilterTextChanged 'hat'"});

    // Clearing the field reports nothing.
    m_Observer->ClearFilterText();
    EXPECT_EQ(Narrow(edit->Text), "");
    m_Observer->CheckFilterText(40.0f);
    EXPECT_TRUE(Take().empty());
}

// ---- outfit filter ----

TEST_F(GalleryTest, OutfitFilterFollowsTheMenuTicks)
{
    Attach();
    m_Observer->ResetOutfitFilter();
    EXPECT_EQ(Take(), std::vector<std::string>{"OutfitFilterChanged"});
    EXPECT_TRUE(Ticked(u"FilterAll"));

    EXPECT_EQ(Send(u"ButtonReleased", u"FilterHead"), 1);
    EXPECT_EQ(Take(), std::vector<std::string>{"OutfitFilterChanged"});
    EXPECT_TRUE(Ticked(u"FilterHead"));
    EXPECT_FALSE(Ticked(u"FilterAll"));
    EXPECT_TRUE(Selected(u"OutfitFilterOptionsButton"));
    EXPECT_EQ(Send(u"ButtonReleased", u"FilterHead"), 1);
    EXPECT_EQ(Take(), std::vector<std::string>{"OutfitFilterChanged"});
    EXPECT_FALSE(Ticked(u"FilterHead"));
    EXPECT_TRUE(Ticked(u"FilterAll"));
    EXPECT_FALSE(Selected(u"OutfitFilterOptionsButton"));

    // "Equipped" stands beside the others; "All" unticks it.
    EXPECT_EQ(Send(u"ButtonReleased", u"FilterEquipped"), 1);
    EXPECT_TRUE(Ticked(u"FilterEquipped"));
    EXPECT_TRUE(Ticked(u"FilterAll"));
    EXPECT_EQ(Send(u"ButtonReleased", u"FilterAll"), 1);
    EXPECT_FALSE(Ticked(u"FilterEquipped"));
    EXPECT_TRUE(Ticked(u"FilterAll"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"OutfitFilterChanged", "OutfitFilterChanged"}));

    // Disabling an option unticks it without an event.
    m_Observer->SetOutfitFilterOption(AUI_GalleryControlObserver::FILTER_LEGS, 1);
    m_Observer->EnableOutfitFilterOption(AUI_GalleryControlObserver::FILTER_LEGS, 0);
    EXPECT_FALSE(Ticked(u"FilterLegs"));
    EXPECT_FALSE(USI_Node_MenuItem::DynamicCast(Node(u"FilterLegs"))->IsEnabled());
    EXPECT_TRUE(Take().empty());

    // Indices outside 0 to 8 change nothing and are reported under each method.
    for (int32_t index : {9, -1})
    {
        SCOPED_TRACE(index);
        m_Capture->m_Lines.clear();
        m_Observer->SetOutfitFilterOption(index, 1);
        m_Observer->EnableOutfitFilterOption(index, 0);
        EXPECT_EQ(m_Observer->GetOutfitFilterOption(index), 0);
        for (const char* method :
             {"SetOutfitFilterOption", "EnableOutfitFilterOption", "GetOutfitFilterOption"})
        {
            bool found = false;
            for (const std::string& line : m_Capture->m_Lines)
                found |= line.find(method) != std::string::npos &&
                         line.find("unhandled case") != std::string::npos;
            EXPECT_TRUE(found) << method;
        }
        EXPECT_TRUE(Ticked(u"FilterAll"));
        EXPECT_TRUE(Take().empty());
    }
}

// ---- slots ----

TEST_F(GalleryTest, SlotSettersWriteTheirWidgets)
{
    Attach();
    USI_Node_Button* slot = m_Observer->GetItemButton(3);
    ASSERT_NE(slot, nullptr);
    USI_Node* parent = slot->m_Parent;
    auto* name = USI_Node_Button::DynamicCast(slot->FindNodeByName(u"ItemNameButton"));

    m_Observer->SetItemTexts(GText(u"tip"), GText(u"Hat"), slot, GText());
    EXPECT_TRUE(slot->IsEnabled());
    EXPECT_EQ(Narrow(slot->ToolTipText), "tip");
    EXPECT_EQ(Narrow(name->Text), "Hat");
    EXPECT_EQ(Narrow(name->ToolTipText), "Hat");
    m_Observer->SetItemTexts(GText(u"tip"), GText(u"Hat"), slot, GText(u"A red hat"));
    EXPECT_EQ(Narrow(name->ToolTipText), "A red hat");

    // A thumbnail needs a bitmap with pixels.
    slot->Disable();
    m_Observer->SetItemBitmapState(0, slot);
    PIG_Bitmap32 empty;
    m_Observer->SetItemThumbnail(nullptr, slot);
    m_Observer->SetItemThumbnail(&empty, slot);
    EXPECT_FALSE(slot->IsEnabled());
    EXPECT_EQ(Switch(slot, u"BitmapSwitch"), 0);
    PIG_Bitmap32 picture;
    picture.Reconstruct(64, 64);
    m_Observer->SetItemThumbnail(&picture, slot);
    EXPECT_TRUE(slot->IsEnabled());
    EXPECT_EQ(Switch(slot, u"BitmapSwitch"), 2);
    EXPECT_EQ(USI_Node_Bitmap::DynamicCast(slot->FindNodeByName(u"Thumbnail"))->SourceBitmap, &picture);

    struct Stock
    {
        int32_t count;
        const char* text;
        const char* tip;
        int32_t badge;
    };
    for (const Stock& s : {Stock{100, "100", "100", 2}, Stock{99, "99", "", 1}, Stock{1, "1", "", 1},
                           Stock{0, "0", "", 0}, Stock{-5, "-5", "", 0}, Stock{INT_MIN, "-2147483648", "", 0},
                           Stock{INT_MAX, "2147483647", "2147483647", 2}})
    {
        SCOPED_TRACE(s.count);
        m_Observer->SetItemStock(s.count, slot);
        auto* number = USI_Node_Button::DynamicCast(parent->FindNodeByName(u"StockWindowButton"));
        EXPECT_EQ(Narrow(number->Text), s.text);
        EXPECT_EQ(Narrow(number->ToolTipText), s.tip);
        EXPECT_EQ(Switch(parent, u"StockSwitch"), s.badge);
        EXPECT_EQ(Switch(parent, u"StockColorSwitch"), 0);
    }

    // The low icon's tool tip fills "%1" into the icon button's own text.
    auto* sale = USI_Node_Button::DynamicCast(parent->FindNodeByName(u"LowIconSale3"));
    sale->Text = u"Sale until %1 (%1)";
    m_Observer->SetItemIconLowCenter(1, slot, GText(u"Friday"));
    EXPECT_EQ(Switch(parent, u"IconSwitchLowCenter"), 1);
    EXPECT_EQ(Narrow(sale->ToolTipText), "Sale until Friday (Friday)");

    m_Observer->SetItemInfoButton(1, slot);
    m_Observer->SetItemIconUpperLeft(2, slot);
    m_Observer->SetItemBackground(1, slot);
    EXPECT_EQ(Switch(parent, u"InfoButtonSwitch"), 1);
    EXPECT_EQ(Switch(parent, u"IconSwitchUpperLeft"), 2);
    EXPECT_EQ(Switch(slot, u"BackgroundSwitch"), 1);

    // Flashing plays into the requested state from the opposite one.
    auto* flash = USI_Node_StateAnimator::DynamicCast(slot->FindNodeByName(u"FlashAnimator"));
    m_Observer->SetItemFlash(3, 1);
    EXPECT_EQ(flash->GetState(), 1);
    m_Observer->SetItemFlash(3, 0);
    EXPECT_EQ(flash->GetState(), 0);
    m_Observer->SetItemFlash(10, 1); // beyond the page: nothing

    // Clearing resets every part and disables the slot, with the empty picture as thumbnail.
    m_Observer->SetItemFlash(3, 1);
    m_Observer->RefreshItems();
    EXPECT_FALSE(slot->IsEnabled());
    EXPECT_EQ(Switch(slot, u"BackgroundSwitch"), 0);
    EXPECT_EQ(Switch(parent, u"InfoButtonSwitch"), 0);
    EXPECT_EQ(Switch(parent, u"IconSwitchUpperLeft"), 0);
    EXPECT_EQ(Switch(parent, u"IconSwitchLowCenter"), 0);
    EXPECT_EQ(Switch(parent, u"StockSwitch"), 0);
    EXPECT_EQ(flash->GetState(), 0);
    EXPECT_EQ(Narrow(name->Text), "");
    EXPECT_EQ(Narrow(slot->ToolTipText), "");
    const PIG_Bitmap32& placeholder = m_Observer->GetPlaceholder();
    EXPECT_GT(placeholder.Bitmap_GetWidth(), 0);
    EXPECT_EQ(USI_Node_Bitmap::DynamicCast(slot->FindNodeByName(u"Thumbnail"))->SourceBitmap, &placeholder);
    EXPECT_EQ(Switch(slot, u"BitmapSwitch"), 2);
}

TEST_F(GalleryTest, ClearingSlotsOfAnotherPrefixMatchesWholeNames)
{
    Attach();
    USI_Node_Button* slots[4] = {m_Observer->GetItemButton(0), m_Observer->GetItemButton(1),
                                 m_Observer->GetItemButton(2), m_Observer->GetItemButton(3)};
    const auto named = [](const MOS_StringTemp& prefix, const MOS_StringTemp& ending)
    {
        GText name(prefix);
        name += ending;
        return name;
    };
    // A short prefix and one of 40 units; "<prefix>120" lies beyond the 13 slots cleared.
    for (const char16_t* prefix : {u"Slot-", u"AnotherGalleryWhoseSlotsHaveLongNames-No"})
    {
        SCOPED_TRACE(Narrow(prefix));
        const char16_t* endings[3] = {u"0", u"12", u"120"};
        for (int32_t k = 0; k < 4; ++k)
        {
            m_Observer->SetItemTexts(GText(u"tip"), GText(u"Hat"), slots[k], GText());
            if (k < 3) slots[k]->SetName(named(prefix, endings[k]));
        }
        m_Observer->ClearItemButtons(m_Observer->GetGalleryWindow(), 13, GText(prefix));
        const bool cleared[4] = {true, true, false, false};
        for (int32_t k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(k);
            EXPECT_EQ(slots[k]->IsEnabled(), !cleared[k]);
            EXPECT_EQ(Narrow(slots[k]->ToolTipText), cleared[k] ? "" : "tip");
        }
        for (int32_t k = 0; k < 3; ++k) slots[k]->SetName(named(u"Item-", GText(k)));
    }
}

// A slot looked up again after a change of names or children between the two lookups is the one a
// fresh search finds.
TEST_F(GalleryTest, ItemLookupsFollowRenamesRemovalsDeletionsAndReAdds)
{
    Attach(12, 12);
    USI_Node_Window* gallery = m_Observer->GetGalleryWindow();
    USI_Node_Window* items = Node<USI_Node_Window>(u"ItemWindow");
    USI_Node_Button* slots[12];
    for (int32_t i = 0; i < 12; ++i) slots[i] = m_Observer->GetItemButton(i);
    const auto groupOf = [](USI_Node_Button* slot) { return static_cast<USI_Node*>(slot->m_Parent); };
    // The look-up before the change, the change, then the look-up after it.
    const auto expectAfter = [&](int32_t index, const std::function<void()>& change, USI_Node* expected)
    {
        m_Observer->GetItemButton(index);
        change();
        EXPECT_EQ(m_Observer->GetItemButton(index), expected);
    };
    USI_Node* next = Node(u"NextButton");

    // Renames: the slot itself, a node found before it (a child of the window), back again.
    expectAfter(1, [&] { slots[1]->SetName("Gone"); }, nullptr);
    expectAfter(1, [&] { slots[1]->SetName("Item-1"); }, slots[1]);
    expectAfter(1, [&] { next->SetName("Item-1"); }, next);
    expectAfter(1, [&] { next->SetName("NextButton"); }, slots[1]);
    // Through the "Name" property.
    USI_Property::PropertyString renamed;
    renamed.GetValue() = u"Renamed";
    USI_Property::PropertyString restored;
    restored.GetValue() = u"Item-2";
    expectAfter(2, [&] { slots[2]->FindProperty(u"Name")->AssignData(renamed); }, nullptr);
    expectAfter(2, [&] { slots[2]->FindProperty(u"Name")->AssignData(restored); }, slots[2]);

    // A slot's group taken out of the window and put back.
    USI_Node* group3 = groupOf(slots[3]);
    expectAfter(3, [&] { items->RemoveChild(group3); }, nullptr);
    expectAfter(3, [&] { items->InsertChild(group3, 3); }, slots[3]);

    // A new button of the slot's name added before it, then deleted in place.
    auto* added = new USI_Node_Button();
    added->SetName("Item-4");
    expectAfter(4, [&] { gallery->InsertChild(added, 0); }, added);
    expectAfter(4, [&] { delete added; }, slots[4]);

    // A slot queued for deletion by the device, and one deleted in its group.
    expectAfter(5, [&] { m_Device->AddToGarbageCollector(slots[5], 0, 0); }, nullptr);
    m_Device->GarbageCollect();
    expectAfter(6, [&] { delete slots[6]; }, nullptr);

    // Two buttons of one name: the order of their groups decides, also when the child list is
    // changed in place.
    slots[8]->SetName("Item-7");
    expectAfter(7, [] {}, slots[7]);
    auto& children = items->m_Children;
    const auto at7 = std::find(children.begin(), children.end(), groupOf(slots[7]));
    const auto at8 = std::find(children.begin(), children.end(), groupOf(slots[8]));
    ASSERT_TRUE(at7 != children.end() && at8 != children.end());
    expectAfter(7,
                [&]
                {
                    std::iter_swap(at7, at8);
                    items->ChildrenChanged();
                },
                slots[8]);

    // Clearing the page resets the slots found now: a renamed slot keeps its texts.
    m_Observer->SetItemTexts(GText(u"tip"), GText(u"Hat"), slots[9], GText());
    m_Observer->SetItemTexts(GText(u"tip"), GText(u"Hat"), slots[10], GText());
    m_Observer->GetItemButton(9);
    slots[9]->SetName("Gone");
    m_Observer->RefreshItems();
    EXPECT_EQ(Narrow(slots[9]->ToolTipText), "tip");
    EXPECT_EQ(Narrow(slots[10]->ToolTipText), "");
}

// The setters find a slot's widgets afresh after a change between two calls.
TEST_F(GalleryTest, SlotWidgetsFollowRenamesRemovalsDeletionsAndReAdds)
{
    Attach();
    USI_Node_Button* slot = m_Observer->GetItemButton(0);
    USI_Node_Group* group = slot->m_Parent;
    const auto text = [](USI_Node* button) { return Narrow(USI_Node_Button::DynamicCast(button)->Text); };
    USI_Node* stock = group->FindNodeByName(u"StockWindowButton");
    m_Observer->SetItemStock(5, slot);
    EXPECT_EQ(text(stock), "5");
    stock->SetName("Gone");
    m_Observer->SetItemStock(6, slot);
    EXPECT_EQ(text(stock), "5");
    auto* added = new USI_Node_Button();
    added->SetName("StockWindowButton");
    group->InsertChild(added, 0);
    m_Observer->SetItemStock(7, slot);
    EXPECT_EQ(text(added), "7");
    delete added;
    m_Observer->SetItemStock(8, slot);
    stock->SetName("StockWindowButton");
    m_Observer->SetItemStock(9, slot);
    EXPECT_EQ(text(stock), "9");
    group->RemoveChild(stock);
    m_Observer->SetItemStock(10, slot);
    EXPECT_EQ(text(stock), "9");
    group->InsertChild(stock, -1);
    m_Observer->SetItemStock(11, slot);
    EXPECT_EQ(text(stock), "11");

    // A widget below the slot button itself.
    auto* thumbnail = USI_Node_Bitmap::DynamicCast(slot->FindNodeByName(u"Thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    PIG_Bitmap32 first, second;
    first.Reconstruct(4, 4);
    second.Reconstruct(4, 4);
    m_Observer->SetItemThumbnail(&first, slot);
    EXPECT_EQ(thumbnail->SourceBitmap, &first);
    slot->RemoveChild(thumbnail);
    m_Observer->SetItemThumbnail(&second, slot);
    EXPECT_EQ(thumbnail->SourceBitmap, &first);
    slot->InsertChild(thumbnail, 0);
    m_Observer->SetItemThumbnail(&second, slot);
    EXPECT_EQ(thumbnail->SourceBitmap, &second);
}

TEST_F(GalleryTest, AttachNumbersTheInfoButtons)
{
    Attach(12, 10);
    for (int i = 0; i < 10; ++i)
    {
        USI_Node* icons = m_Root->FindNodeByName(GText(u"Icons-") += MOS_StringTemp(GText(i)));
        ASSERT_NE(icons, nullptr);
        EXPECT_NE(icons->FindNodeByName(GText(u"InfoButton-") += MOS_StringTemp(GText(i))), nullptr) << i;
    }
    // Slots beyond the page keep the layout's name.
    EXPECT_NE(m_Root->FindNodeByName(u"Icons-10")->FindNodeByName(u"InfoButton-"), nullptr);
}

// ---- tabs and window parts ----

TEST_F(GalleryTest, TabsTitleAndCredits)
{
    Attach();
    // Names after the first empty one are ignored: two tabs.
    m_Observer->SetTabNames(GText(u"a"), GText(u"b"), GText(), GText(u"d"));
    EXPECT_EQ(Switch(m_Root, u"TabSwitch"), 1);
    USI_Node_Group* strip = m_Observer->GetTabStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Narrow(strip->m_Name), "Strip2");
    auto* tab0 = USI_Node_Button::DynamicCast(strip->FindNodeByName(u"TabButton0"));
    auto* tab1 = USI_Node_Button::DynamicCast(strip->FindNodeByName(u"TabButton1"));
    EXPECT_EQ(Narrow(tab0->Text), "a");
    EXPECT_EQ(Narrow(tab0->ToolTipText), "a");
    EXPECT_EQ(Narrow(tab1->Text), "b");

    // The current tab cannot be pressed; the strip of two has no third button to stop at.
    m_Observer->SetActiveTab(1);
    EXPECT_EQ(m_Observer->GetActiveTab(), 1);
    EXPECT_TRUE(tab0->IsEnabled());
    EXPECT_FALSE(tab1->IsEnabled());
    m_Observer->SetActiveTab(0);
    EXPECT_FALSE(tab0->IsEnabled());
    EXPECT_TRUE(tab1->IsEnabled());
    // A tab the strip does not have: no tab is current, and every button can be pressed.
    m_Observer->SetActiveTab(7);
    EXPECT_EQ(m_Observer->GetActiveTab(), -1);
    EXPECT_TRUE(tab0->IsEnabled());
    EXPECT_TRUE(tab1->IsEnabled());

    m_Observer->SetTitle(GText(u"My things"));
    EXPECT_EQ(Narrow(Node<USI_Node_Text>(u"TitleText")->Text), "My things");

    m_Observer->SetCredits(50, 7);
    auto* credits = Node<USI_Node_Button>(u"CreditsTextButton");
    EXPECT_EQ(Narrow(credits->Text), "7/50");
    EXPECT_EQ(Narrow(credits->ToolTipText), "7 of 50, 7");

    m_Observer->SetFilterOptionsSwitch(1);
    EXPECT_EQ(Switch(m_Root, u"FilterOptionsSwitch"), 1);
    m_Observer->ShowContent(0);
    EXPECT_NE(Node<USI_Node_Window>(u"ItemWindow")->state, USI_Node_Window::STATE_SHOWN);
}

// ---- the detailed-info document ----

TEST_F(GalleryTest, DetailedInfoGoesToTheOpenerWhichRefusesAllButAddresses)
{
    auto os = std::make_unique<DocumentOs>();
    // The platform took the log over: its lines are caught after it.
    LogCapture lines;
    Attach();
    struct Target
    {
        const char16_t* text;
        bool address;
    };
    for (const Target& t : {Target{u"/etc/passwd", false}, Target{u"\\\\srv\\share\\x.exe", false},
                            Target{u"file:///etc/passwd", false}, Target{u"calc", false},
                            Target{u"https://example.org/a", true}})
    {
        SCOPED_TRACE(Narrow(t.text));
        os->m_Opened.clear();
        m_Observer->SetDetailedInfo(GText(u"More"), GText(t.text));
        EXPECT_EQ(Send(u"ButtonReleased", u"DetailedInfoButton"), 1);
        ASSERT_EQ(os->m_Opened.size(), 1u);
        const MOS_FileName& file = os->m_Opened[0];
        if (t.address)
            EXPECT_EQ(port::desktop::CheckOpenTarget(OS_FullName(file), os->OS_GetOpenableFolders()).kind,
                      port::desktop::OpenKind::Address);
        else
        {
            // 5: refused as no web address and no document of the program's folders, with its line.
            lines.m_Lines.clear();
            OS_W32DocumentOpener opener(file, os->OS_GetOpenableFolders());
            EXPECT_EQ(opener.Run(), 5);
            EXPECT_TRUE(lines.Has("Document refused"));
        }
    }
    m_Events.reset();
    m_Observer.reset();
}

// ---- hostile input ----

TEST_F(GalleryTest, HostileNamesAndLongTextsAreHandled)
{
    Attach();
    // Names whose number does not fit, or that end in no number, select nothing.
    for (const char16_t* name :
         {u"Item-99999999999999999999", u"Item-", u"InfoButton-2147483648", u"TabButton"})
    {
        SCOPED_TRACE(Narrow(name));
        USI_Node_Button* other = m_Observer->GetItemButton(5);
        const GText saved = other->m_Name;
        other->SetName(name);
        EXPECT_EQ(Send(u"ButtonReleased", other), 1);
        EXPECT_EQ(Send(u"ButtonReleasedRight", other), 1);
        EXPECT_EQ(Send(u"ButtonDoubleClicked", other), 1);
        other->SetName(saved);
        EXPECT_TRUE(Take().empty());
    }
    // Long tab names and filter texts (64 K units: the edit field's own editing work grows with the
    // square of the length).
    const std::u16string huge(1 << 16, u'x');
    m_Observer->SetTabNames(GText(huge.c_str()), GText(), GText(), GText());
    EXPECT_EQ(
        Narrow(USI_Node_Button::DynamicCast(m_Observer->GetTabStrip()->FindNodeByName(u"TabButton0"))->Text)
            .size(),
        huge.size());
    Node<USI_Node_Edit>(u"InfoEdit")->SetText(MOS_StringTemp(huge.c_str()), 1);
    Send(u"TextChanged", u"InfoEdit");
    m_Observer->CheckFilterText(1.0f);
    m_Observer->CheckFilterText(2.0f);
    const std::vector<std::string> lines = Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), std::string("FilterTextChanged ''").size() + huge.size());
}

} // namespace
