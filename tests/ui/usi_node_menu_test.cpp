// Menus and menu items: the layout of title, items, close button and frame from the measured text
// sizes, hidden items, the opening direction on the screen, sub-menus opened and closed over UI
// time, wildcards in the texts and the check mark.
#include "ui/usi_node_menu.h"

#include "render/material/dob_screen.h"
#include "ui/ui_input_support.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// A text node whose measured size is given: its resources set TextWidth and TextHeight only.
class SizedText : public USI_Node_Text
{
public:
    // The name is set here because the nodes of a menu are told apart by name: a caption is
    // "Text", a title "TitleText".
    SizedText(const char* name, int32_t w, int32_t h) : m_W(w), m_H(h) { SetName(name); }
    void CreateResources(int32_t) override
    {
        // Fixed numbers replace a font measurement, so the sizes expected below follow from the
        // layout arithmetic alone, and every call gives the same result.
        TextDirty = 0;
        TextWidth = m_W;
        TextHeight = m_H;
    }
    int32_t m_W, m_H;
};

// Positions are relative to the parent: a first item reads (0, 0) although its group sits at (10,
// 28). The z value is dropped.
MAT_Vector2 XY(const USI_Node* node)
{
    return {node->m_Position.x, node->m_Position.y};
}

// A macro rather than a function, so a failure is reported at the line of the caller. It evaluates
// the node argument twice, so the argument must have no side effects; the do/while makes it one
// statement after an unbraced if.
#define EXPECT_XY(node, X, Y)                                                                                         \
    do                                                                                                                \
    {                                                                                                                 \
        EXPECT_FLOAT_EQ(XY(node).x, X);                                                                               \
        EXPECT_FLOAT_EQ(XY(node).y, Y);                                                                               \
    } while (0)

// Builds menus in code instead of loading them. Menu and Item return unplaced trees, which a test
// either hands to Place or lays out with CreateResources and deletes itself.
class MenuTest : public InputTest
{
protected:
    void TearDown() override
    {
        // The canvases belong to the screen singleton and would outlive the test, so they are
        // taken away here.
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        InputTest::TearDown();
    }
    static void Screen(std::initializer_list<PIG_Rectangle> canvases)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        // Each call replaces the whole set, so a test can switch screens; an empty list leaves no
        // canvas at all.
        screen->Screen_RemoveAllCanvases();
        uint64_t key = 1;
        for (const PIG_Rectangle& r : canvases)
        {
            // Keys count from 1, which lets the comparison flag just the first canvas of the list.
            // The same rectangle serves for both rectangle arguments.
            screen->Screen_SetCanvas(key, key == 1, r, r, 32, 0.0f, 1.0f);
            ++key;
        }
    }
    // An item whose caption text measures w x h; with a hint, and with a sub-menu in its own window.
    static USI_Node_MenuItem* Item(const char* name, int32_t w, int32_t h, bool hint = false,
                                   USI_Node_Menu* sub = nullptr)
    {
        auto* item = new USI_Node_MenuItem();
        item->SetName(name);
        item->InsertChild(new SizedText("Text", w, h), -1);
        // The arrow is independent of the sub-menu, so a test can build an item that has the hint
        // but nothing to open.
        if (hint)
        {
            auto* arrow = new TestBitmap();
            arrow->SetName("SubMenuHint");
            item->InsertChild(arrow, -1);
        }
        if (sub)
        {
            // The nesting is item, "MenuWindow", "SubMenuAnchor", sub-menu. SubShown climbs the
            // same two levels from the sub-menu to reach the window, so a change here must be
            // matched there.
            auto* window = new USI_Node_Window();
            window->SetName("MenuWindow");
            auto* anchor = new USI_Node_Group();
            anchor->SetName("SubMenuAnchor");
            anchor->InsertChild(sub, -1);
            window->InsertChild(anchor, -1);
            item->InsertChild(window, -1);
        }
        return item;
    }
    // A menu with an optional title (with its separator), the items, a close button and a frame.
    static USI_Node_Menu* Menu(const char* name, int32_t titleW, int32_t titleH,
                               std::initializer_list<USI_Node_MenuItem*> items, bool frame = true)
    {
        auto* menu = new USI_Node_Menu();
        menu->SetName(name);
        // The width decides alone: with 0 there is neither title nor separator, whatever the
        // height.
        if (titleW > 0)
        {
            menu->InsertChild(new SizedText("TitleText", titleW, titleH), -1);
            auto* line = new TestBitmap();
            line->SetName("TitleSeparator");
            menu->InsertChild(line, -1);
        }
        auto* group = new USI_Node_Group();
        group->SetName("MenuItems");
        // Index -1 appends, so ItemOf counts the items in the order in which they were listed.
        for (USI_Node_MenuItem* item : items) group->InsertChild(item, -1);
        menu->InsertChild(group, -1);
        auto* close = new TestBitmap();
        close->SetName("CloseButton");
        menu->InsertChild(close, -1);
        // The frame is optional in the tree only; the menu's width and height are worked out
        // without it too.
        if (frame)
        {
            auto* background = new USI_Node_ScalableBitmap();
            background->SetName("Background");
            menu->InsertChild(background, -1);
        }
        return menu;
    }
    // The menu in the window "MW" at the position, under the shown root.
    USI_Node_Menu* Place(USI_Node_Menu* menu, float x = 0.0f, float y = 0.0f)
    {
        auto* window = new USI_Node_Window();
        window->SetName("MW");
        // This position is the point from which the menu opens: ShowAt weighs it against the
        // canvases when it picks a direction.
        window->m_Position = {x, y, 0.0f};
        window->InsertChild(menu, -1);
        Add(m_Root, window);
        m_Root->observer = &m_Observer;
        m_Root->SetShownState();
        // Measuring comes last, when the menu already hangs in the shown tree; after this the item
        // sizes and positions can be read.
        menu->CreateResources(1);
        return menu;
    }
    static USI_Node_MenuItem* ItemOf(USI_Node_Menu* menu, int i)
    {
        // The cast to a group is unchecked and relies on Menu having added "MenuItems". A sub-menu
        // has a group of the same name deeper in the tree, so the look-up must meet the outer one
        // first.
        return USI_Node_MenuItem::DynamicCast(
            static_cast<USI_Node_Group*>(menu->FindNodeByName(u"MenuItems"))->GetChild(i));
    }
    static USI_Node_Text* TextOf(USI_Node* node, const char16_t* name = u"Text")
    {
        return USI_Node_Text::DynamicCast(node->FindNodeByName(name));
    }
    // The menu lines of the trace.
    Trace MenuLines()
    {
        // Take empties the trace, so lines of other kinds are lost as well and a second call
        // reports only what happened since. The blanks around the event names keep longer names
        // from matching.
        Trace out;
        for (const std::string& line : Take())
            if (line.find(" MenuShown ") != std::string::npos || line.find(" MenuHidden ") != std::string::npos)
                out.push_back(line);
        return out;
    }

    // The root holds a plain pointer to this member. The pointer stays valid during clean-up
    // because gtest runs TearDown before it destroys the fixture. The name starts each line, as in
    // "root MenuShown from M".
    TraceObserver m_Observer{"root"};
};

TEST_F(MenuTest, TitleItemsCloseButtonAndFrame)
{
    USI_Node_Menu* menu = Place(Menu("M", 37, 15, {Item("A", 50, 17)}));
    USI_Node_Text* title = TextOf(menu, u"TitleText");
    // The title's area is 20 narrower than the item, 78 - 20 = 58, and its measured height of 15
    // becomes 16. The items start right below it, at 12 + 16 = 28.
    EXPECT_FLOAT_EQ(title->TextAreaSize.x, 58.0f);
    EXPECT_FLOAT_EQ(title->TextAreaSize.y, 16.0f);
    EXPECT_XY(title, 10.0f, 12.0f);
    EXPECT_XY(menu->FindNodeByName(u"MenuItems"), 10.0f, 28.0f);
    USI_Node_MenuItem* a = ItemOf(menu, 0);
    // The item's natural 78 x 22 is wider than the title's 68.
    EXPECT_FLOAT_EQ(a->size.x, 78.0f);
    EXPECT_FLOAT_EQ(a->size.y, 22.0f);
    // The width is kept as measured, while the height goes from 17 to 18; with 4 more that gives
    // the item height of 22.
    EXPECT_EQ(a->textWidth, 50);
    EXPECT_EQ(a->textHeight, 18);
    EXPECT_XY(a, 0.0f, 0.0f);
    // The caption starts 24 from the left and at half the item's height, 22 / 2 = 11; the area
    // left for it is 78 - 24 = 54.
    EXPECT_XY(TextOf(a), 24.0f, 11.0f);
    EXPECT_FLOAT_EQ(TextOf(a)->TextAreaSize.x, 54.0f);
    EXPECT_XY(menu->FindNodeByName(u"CloseButton"), 83.0f, 12.0f);
    // The line is 12 shorter than the frame, 110 - 12 = 98, and its x is half of that.
    EXPECT_XY(menu->FindNodeByName(u"TitleSeparator"), 49.0f, 24.0f);
    EXPECT_FLOAT_EQ(menu->FindNodeByName(u"TitleSeparator")->m_Scale.x, 98.0f);
    // Frame: (78 + 32) x (16 + 8 + 22 + 4 + 12).
    EXPECT_FLOAT_EQ(menu->width, 110.0f);
    EXPECT_FLOAT_EQ(menu->height, 62.0f);
    auto* frame = USI_Node_ScalableBitmap::DynamicCast(menu->FindNodeByName(u"Background"));
    // The frame's position is half its size less 6: 110 / 2 - 6 = 49 and 62 / 2 - 6 = 25.
    EXPECT_FLOAT_EQ(frame->Size.x, 110.0f);
    EXPECT_XY(frame, 49.0f, 25.0f);
    // A title alone sets the width: 68.
    USI_Node_Menu* narrow = Menu("N", 37, 15, {Item("B", 10, 10)}, false);
    // This menu was never placed, so the test lays it out itself. Its item would need only 10 + 28
    // = 38 and is stretched to the title's width.
    narrow->CreateResources(1);
    EXPECT_FLOAT_EQ(ItemOf(narrow, 0)->size.x, 68.0f);
    // Without a frame the size is the frame's it would have had.
    EXPECT_FLOAT_EQ(narrow->width, 100.0f);
    delete narrow;
}

TEST_F(MenuTest, TheHintColumnWidensTheMenu)
{
    struct Row
    {
        bool secondHasSubMenu;
        float width;
    };
    // With a sub-menu present the hint column of 26 is added to the first item too: 90 + 26 = 116,
    // which beats 104. Without one, the first item stays at 90 and the second sets the width with
    // 104, its invisible arrow still counted.
    for (const Row& row : {Row{true, 116.0f}, Row{false, 104.0f}})
    {
        SCOPED_TRACE(row.width);
        // 62 + 28 = 90 without a hint; 50 + 28 + 26 = 104 with one.
        USI_Node_Menu* sub = row.secondHasSubMenu ? Menu("S", 0, 0, {Item("S1", 20, 10)}) : nullptr;
        USI_Node_Menu* menu = Menu("M", 0, 0, {Item("A", 62, 17), Item("B", 50, 17, true, sub)});
        menu->CreateResources(1);
        EXPECT_FLOAT_EQ(ItemOf(menu, 0)->size.x, row.width);
        EXPECT_FLOAT_EQ(ItemOf(menu, 1)->size.x, row.width);
        // Nobody set this link by hand; CreateResources found the sub-menu below the item. It must
        // be null when there is none.
        EXPECT_EQ(ItemOf(menu, 1)->subMenu.Get(), sub);
        // The arrow shows only where it opens something.
        EXPECT_EQ(ItemOf(menu, 1)->FindNodeByName(u"SubMenuHint")->m_Color.a, row.secondHasSubMenu ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(menu->width, row.width + 32.0f);
        EXPECT_XY(ItemOf(menu, 1), 0.0f, 22.0f);
        if (sub)
        {
            EXPECT_EQ(sub->ownerItem.Get(), ItemOf(menu, 1));
            // A rebuild measures the item without a hint of its own without the column.
            menu->SetWildcard(3, MOS_StringT<24, 1>("x"));
            // No text here contains %3, so the call serves only to start the rebuild. The first
            // item now counts 90, and the second item's 104 wins.
            EXPECT_FLOAT_EQ(menu->width, 104.0f + 32.0f);
        }
        delete menu;
    }
}

TEST_F(MenuTest, HiddenItemsTakeNoRoomAndInitiallyDisabledItemsStayEnabledOnceEnabled)
{
    USI_Node_Menu* menu = Place(Menu("M", 0, 0, {Item("A", 40, 17), Item("B", 40, 17), Item("C", 40, 17)}));
    USI_Node_MenuItem* a = ItemOf(menu, 0);
    USI_Node_MenuItem* b = ItemOf(menu, 1);
    // A value other than 1 shows that ShowItem brings back the saved alpha and not a default.
    a->m_Color.a = 0.75f;
    a->HideItem();
    EXPECT_FLOAT_EQ(a->m_Color.a, 0.0f);
    // The following items move up at once, with no further call to CreateResources.
    EXPECT_XY(b, 0.0f, 0.0f);
    EXPECT_XY(ItemOf(menu, 2), 0.0f, 22.0f);
    // Hiding twice must not save the alpha again, or the 0 of the hidden item would replace 0.75
    // and the item could never reappear.
    a->HideItem();
    EXPECT_FLOAT_EQ(a->savedAlpha, 0.75f);
    a->ShowItem();
    EXPECT_FLOAT_EQ(a->m_Color.a, 0.75f);
    // -1 marks that no alpha is saved, which a real alpha of 0 could not express.
    EXPECT_FLOAT_EQ(a->savedAlpha, -1.0f);
    EXPECT_XY(b, 0.0f, 22.0f);

    USI_Node_MenuItem* c = ItemOf(menu, 2);
    // The flag works once: CreateResources disables the item and sets the flag back to 1. A later
    // rebuild therefore leaves an item alone that was enabled in the meantime.
    c->InitiallyEnabled = 0;
    menu->CreateResources(1);
    EXPECT_EQ(c->IsEnabled(), 0);
    EXPECT_EQ(c->InitiallyEnabled, 1);
    c->Enable();
    menu->CreateResources(1);
    EXPECT_EQ(c->IsEnabled(), 1);
}

TEST_F(MenuTest, OpensTowardTheSideWhereItFits)
{
    struct Row
    {
        // The brace-initialised rows keep the arrays behind these lists alive. A Row copied out of
        // the table would not, so the loop binds a reference.
        std::initializer_list<PIG_Rectangle> screen;
        float parentX, parentY, menuX;
        // Directions add a vertical part, 1 for down or 2 for up, to a horizontal one, 4 for right
        // or 8 for left; 9 is left and down. In the forbidden mask a value pushes the menu toward
        // the side of the same number: 8 turns 5 into 9.
        int32_t forbidden, direction;
    };
    // The framed menu of one item is 110 x 38.
    const Row rows[] = {
        {{{0, 0, 800, 600}}, 100.0f, 100.0f, 0.0f, 0, 5},
        {{{0, 0, 800, 600}}, 750.0f, 100.0f, 0.0f, 0, 9},
        {{{0, 0, 800, 600}}, 100.0f, 580.0f, 0.0f, 0, 6},
        {{{0, 0, 800, 600}}, 750.0f, 580.0f, 0.0f, 0, 10},
        {{{0, 0, 800, 600}}, 100.0f, 100.0f, 0.0f, 8, 9},
        {{{0, 0, 800, 600}}, 100.0f, 100.0f, 0.0f, 2, 6},
        {{{0, 0, 800, 600}}, 750.0f, 100.0f, 0.0f, 4, 5},
        // The rectangle starts at the menu's own origin, not twice its position.
        {{{0, 0, 800, 600}}, 600.0f, 0.0f, 50.0f, 0, 5},
        // Two canvases side by side: the one holding the origin counts.
        {{{0, 0, 800, 600}, {800, 0, 1600, 600}}, 750.0f, 100.0f, 0.0f, 0, 9},
        {{{0, 0, 800, 600}, {800, 0, 1600, 600}}, 810.0f, 100.0f, 0.0f, 0, 5},
        // No canvas: (0, 0), right and down.
        {{}, 5000.0f, 5000.0f, 0.0f, 0, 5},
    };
    // At x 750 the menu would end at 750 + 110 = 860, beyond 800, so it opens left; at y 580 it
    // would end at 618, beyond 600, so it opens up. With the menu at 50 in a window at 600 the end
    // is 760 and fits, whereas counting the 50 twice would give 810.
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        Screen(row.screen);
        USI_Node_Menu* menu = Place(Menu("M", 0, 0, {Item("A", 50, 17)}), row.parentX, row.parentY);
        menu->forbiddenDirections = row.forbidden;
        // ShowAt reads this offset for its choice and then overwrites it, which is why the
        // expected x below does not contain it.
        menu->m_Position.x = row.menuX;
        Take();
        menu->ShowAt();
        EXPECT_EQ(menu->direction, row.direction);
        // Opening left or up shifts the menu by its size less 12, here to 12 - 110 = -98 or 12 -
        // 38 = -26.
        const float x = row.direction & USI_Node_Menu::LEFT ? 12.0f - menu->width : 0.0f;
        const float y = row.direction & USI_Node_Menu::UP ? 12.0f - menu->height : 0.0f;
        EXPECT_XY(menu, x, y);
        EXPECT_EQ(MenuLines(), Trace{"root MenuShown from M"});
        USI_Node* window = menu->m_Parent;
        // Each row places its own window, so the old one leaves the root before the next is added.
        m_Root->RemoveChild(window);
        delete window;
    }
}

TEST_F(MenuTest, TheDirectionIsKeptUntilItIsCleared)
{
    Screen({{0, 0, 800, 600}});
    USI_Node_Menu* menu = Place(Menu("M", 0, 0, {Item("A", 50, 17)}), 750.0f, 100.0f);
    menu->ShowAt();
    ASSERT_EQ(menu->direction, 9);
    menu->Hide();
    // At x 100 there is room on the right, so a fresh choice would give 5; the 9 below shows that
    // Hide does not clear the direction.
    menu->m_Parent->m_Position.x = 100.0f;
    menu->ShowAt();
    EXPECT_EQ(menu->direction, 9);
    menu->SetDirection(0);
    // Clearing the direction also puts the menu back at its origin, before it is shown again.
    EXPECT_XY(menu, 0.0f, 0.0f);
    menu->ShowAt();
    EXPECT_EQ(menu->direction, 5);
    // Without a window above nothing is shown or sent.
    auto lone = std::unique_ptr<USI_Node_Menu>(Menu("L", 0, 0, {Item("B", 50, 17)}));
    lone->CreateResources(1);
    Take();
    lone->ShowAt();
    // The direction is still chosen, even though nothing gets shown.
    EXPECT_EQ(lone->direction, 5);
    EXPECT_EQ(MenuLines(), Trace{});
}

// Starts each test with a shown menu whose first item has a sub-menu, at UI time 1.0 and with an
// empty trace.
class SubMenuTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The canvas must be there before ShowAt, which picks the direction from it.
        Screen({{0, 0, 800, 600}});
        m_Sub = Menu("S", 0, 0, {Item("S1", 30, 17)});
        m_Menu = Place(Menu("M", 0, 0, {Item("A", 50, 17, true, m_Sub), Item("B", 50, 17)}), 100.0f, 100.0f);
        m_Handler->ShowRootWindow(1);
        m_Menu->ShowAt();
        UpdateAt(1.0f);
        Take();
    }
    void Hover(USI_Node_MenuItem* item)
    {
        // The old control is deactivated before the new one takes over, as in a real change of
        // focus. No time passes here, so the rest counts from the latest UpdateAt.
        if (USI_Node_Control* old = m_Handler->activeControl.Get()) old->Deactivate(0);
        m_Handler->activeControl = item;
        item->Activate();
    }
    bool SubShown()
    {
        auto* window = USI_Node_Window::DynamicCast(m_Sub->m_Parent->m_Parent);
        // A window still on its way in counts as shown, so the answer does not depend on how far
        // the opening has got.
        return window->state == USI_Node_Window::STATE_SHOWN || window->state == USI_Node_Window::STATE_SHOWING;
    }

    USI_Node_Menu* m_Sub = nullptr;
    USI_Node_Menu* m_Menu = nullptr;
};

TEST_F(SubMenuTest, RestingOnAnItemOpensItsSubMenuAfterAQuarterSecond)
{
    Hover(ItemOf(m_Menu, 0));
    // The item was entered at 1.0: 0.2 seconds are too short, the 0.3 reached at 1.3 are enough.
    UpdateAt(1.2f);
    EXPECT_EQ(MenuLines(), Trace{});
    UpdateAt(1.3f);
    EXPECT_EQ(MenuLines(), Trace{"root MenuShown from S"});
    EXPECT_TRUE(SubShown());
    EXPECT_EQ(m_Sub->direction, 5);
    // The anchor, not the sub-menu, is moved beside the item: the width is 50 + 28 + 26 = 104, so
    // x is 117.
    EXPECT_XY(m_Sub->m_Parent, ItemOf(m_Menu, 0)->size.x + 13.0f, 0.0f);
    // Moving into the open sub-menu keeps it open.
    Hover(ItemOf(m_Sub, 0));
    UpdateAt(2.0f);
    EXPECT_EQ(MenuLines(), Trace{});
    EXPECT_TRUE(SubShown());
    // Resting as long on a sibling closes it.
    Hover(ItemOf(m_Menu, 1));
    // The sibling was entered at 2.0, so 2.1 is too early and 2.3 is past the quarter second.
    UpdateAt(2.1f);
    EXPECT_EQ(MenuLines(), Trace{});
    UpdateAt(2.3f);
    EXPECT_EQ(MenuLines(), Trace{"root MenuHidden from S"});
    EXPECT_FALSE(SubShown());
    EXPECT_EQ(m_Menu->openItem.Get(), nullptr);
}

TEST_F(SubMenuTest, APressOpensAtTheNextUpdateAndHideClosesSubMenusFirst)
{
    USI_Node_MenuItem* a = ItemOf(m_Menu, 0);
    UpdateAt(3.0f);
    m_Handler->activeControl = a;
    // The flag is set directly instead of through Hover, and only 0.01 seconds pass, so the press
    // and not the resting time must open the sub-menu.
    a->active = 1;
    a->Press();
    UpdateAt(3.01f);
    EXPECT_EQ(MenuLines(), Trace{"root MenuShown from S"});
    EXPECT_EQ(m_Menu->openItem.Get(), a);
    m_Menu->Hide();
    EXPECT_EQ(MenuLines(), (Trace{"root MenuHidden from S", "root MenuHidden from M"}));
    EXPECT_EQ(m_Menu->openItem.Get(), nullptr);
    EXPECT_EQ(a->pressed, 0);
    // A sub-menu chooses its direction again at every opening.
    m_Sub->direction = 10;
    // This differs from ShowAt on a menu of its own, which keeps a direction once chosen.
    a->OpenSubMenu();
    EXPECT_EQ(m_Sub->direction, 5);
}

TEST_F(MenuTest, WildcardsKeepEveryValueSet)
{
    USI_Node_Menu* sub = Menu("S", 20, 10, {Item("S1", 30, 17)});
    USI_Node_Menu* menu = Place(Menu("M", 20, 10, {Item("A", 50, 17), Item("B", 50, 17), Item("C", 50, 17, true, sub)}));
    USI_Node_MenuItem* a = ItemOf(menu, 0);
    USI_Node_MenuItem* b = ItemOf(menu, 1);
    // The patterns are written after Place has built the menu, so SetWildcard has to pick them up
    // from the nodes as they are now.
    TextOf(menu, u"TitleText")->Text = "Hello %0";
    a->Text = "Open %0 now";
    b->Text = "%0 and %1";
    ItemOf(sub, 0)->Text = "Sub %1";
    menu->SetWildcard(0, MOS_StringT<24, 1>("Bob"));
    EXPECT_EQ(Std(TextOf(menu, u"TitleText")->Text), u"Hello Bob");
    EXPECT_EQ(Std(a->Text), u"Open Bob now");
    EXPECT_EQ(Std(TextOf(a)->Text), u"Open Bob now");
    // A placeholder without a value stays in the text and is filled by a later call, here by the
    // one for 1.
    EXPECT_EQ(Std(b->Text), u"Bob and %1");
    menu->SetWildcard(1, MOS_StringT<24, 1>("Ann"));
    EXPECT_EQ(Std(b->Text), u"Bob and Ann");
    EXPECT_EQ(Std(ItemOf(sub, 0)->Text), u"Sub Ann");
    EXPECT_EQ(Std(TextOf(ItemOf(sub, 0))->Text), u"Sub Ann");
    // Set again: the second value; empty: the double blank closes, a trailing blank stays.
    menu->SetWildcard(0, MOS_StringT<24, 1>("Eve"));
    // By now the text reads "Open Bob now" and has no %0 left, so the menu must work from the
    // remembered pattern.
    EXPECT_EQ(Std(a->Text), u"Open Eve now");
    menu->SetWildcard(0, MOS_StringT<24, 1>());
    EXPECT_EQ(Std(a->Text), u"Open now");
    EXPECT_EQ(Std(TextOf(menu, u"TitleText")->Text), u"Hello ");
    EXPECT_EQ(Std(b->Text), u" and Ann");
    // The wildcard of a deleted item is skipped.
    static_cast<USI_Node_Group*>(a->m_Parent)->RemoveChild(a);
    // The item goes while the menu still remembers its pattern; the next call must reach the
    // remaining items without touching it.
    delete a;
    menu->SetWildcard(0, MOS_StringT<24, 1>("Max"));
    EXPECT_EQ(Std(b->Text), u"Max and Ann");
}

TEST_F(MenuTest, CheckMarksAndTheCaptionOfASubMenusItem)
{
    USI_Node_MenuItem* item = Item("A", 50, 17);
    auto owner = std::unique_ptr<USI_Node_MenuItem>(item);
    // Without an icon switch an item counts as unchecked.
    EXPECT_EQ(item->IsChecked(), 0);
    auto* icon = new USI_Node_Switch();
    icon->SetName("IconSwitch");
    icon->InsertChild(new TestBitmap(), -1);
    icon->InsertChild(new TestBitmap(), -1);
    item->InsertChild(icon, -1);
    EXPECT_EQ(item->IsChecked(), 0);
    item->SetChecked(1);
    EXPECT_EQ(icon->ActiveChild, 1);
    EXPECT_EQ(item->IsChecked(), 1);
    item->SetChecked(0);
    EXPECT_EQ(item->IsChecked(), 0);
    // IsChecked reports 1 for an active child of -1 as well, so 0 is the unchecked state and not
    // merely "anything but 1".
    icon->ActiveChild = -1;
    EXPECT_EQ(item->IsChecked(), 1);
    // The caption goes to every text below, the sub-menu's title included.
    USI_Node_Menu* sub = Menu("S", 20, 10, {});
    USI_Node_MenuItem* parent = Item("P", 50, 17, true, sub);
    auto parentOwner = std::unique_ptr<USI_Node_MenuItem>(parent);
    parent->Text = "Colours";
    // Neither item is placed in a tree, so the test owns them and calls for the layout that hands
    // down the caption.
    parent->CreateResources(1);
    EXPECT_EQ(Std(TextOf(sub, u"TitleText")->Text), u"Colours");
    EXPECT_EQ(parent->subMenu.Get(), sub);
}

TEST_F(MenuTest, ClonesAndArchiveRecords)
{
    USI_Node_Menu* menu = Place(Menu("M", 0, 0, {Item("A", 50, 17)}));
    menu->ExtraHeight = 6;
    USI_Node_MenuItem* a = ItemOf(menu, 0);
    // The changed values sit on both levels, menu and item, to show that Clone copies the fields
    // of nested nodes too.
    a->ExtraWidth = 4;
    a->CloseOnClick = 0;
    auto clone = Own(menu->Clone());
    auto* copy = USI_Node_Menu::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ExtraHeight, 6);
    EXPECT_EQ(ItemOf(copy, 0)->ExtraWidth, 4);
    EXPECT_EQ(ItemOf(copy, 0)->CloseOnClick, 0);
    USI_Node_MenuItem read;
    // The record is read into a fresh item, so the values checked below can only come from the
    // archive or from the defaults.
    RoundTrip(a, read);
    EXPECT_EQ(read.ExtraWidth, 4);
    EXPECT_EQ(read.CloseOnClick, 0);
    EXPECT_EQ(read.InitiallyEnabled, 1);
}

} // namespace
