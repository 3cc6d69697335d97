// The context menus' base on the program's menu layouts: the start with its dismissals and the
// tutorial hub, the window at the pointer, the entry operations, the notifications, the dismissals
// and the deletion once hidden, the class values; the own avatar's menu with its modes and actions;
// and the root applet's one context menu of each kind.
#include "windows/context_menu_world.h"

#include "data/dab_value.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_button.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_cut_paste_menu.h"

#include <functional>
#include <memory>

namespace
{
// A context menu whose layout has no "Menu".
class CtxBareMenu : public SGS_ContextMenu
{
    RTTI_DECLARE_CLASS_INLINE(CtxBareMenu, "CtxBareMenu", SGS_ContextMenu)

public:
    // This layout still yields a window, so the test using this class can tell a menu without a
    // list from a menu without a window: Menu_GetWindow is set while ContextMenu_GetMenu is null.
    Text Menu_GetLayoutFile() override { return Text(u"gui/messagebox.usi"); }
};

// Records the menu's own events and the tutorial hub's.
class CtxRecorder : public RTTI_Node
{
public:
    void OnCamera(const EVS_RecordT<>&) { lines.push_back("camera"); }
    void OnStop(const EVS_RecordT<>&) { lines.push_back("stop"); }
    void OnSend(const EVS_RecordT<>&) { lines.push_back("send"); }
    void OnStarted(const EVS_RecordT<SGS_TutorialAppState::APPLET_TYPE>& r)
    {
        lines.push_back("started " + std::to_string(r.Arg<0>()));
    }
    // Fills h[0] to h[2] from one menu. h[3] stays free for the tutorial hub, which the start test
    // connects itself.
    void Watch(SGS_AvatarMenu* menu)
    {
        EVS_Connect(menu->ShowCameraNavigation, menu, this, h[0], &CtxRecorder::OnCamera);
        EVS_Connect(menu->StopAnimation, menu, this, h[1], &CtxRecorder::OnStop);
        EVS_Connect(menu->SendFile, menu, this, h[2], &CtxRecorder::OnSend);
    }
    // Returns the lines and leaves the list empty, so a check sees just what was raised since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    EVS_HandlerTemplate<CtxRecorder> h[4];
};

class ContextMenuTest : public ContextMenuWorld
{
protected:
    // The own avatar's menu of the root applet, started with the mode.
    SGS_AvatarMenu* AvatarMenu(int32_t mode = 3)
    {
        auto* menu = Menu<SGS_AvatarMenu>(0);
        // An EXPECT, because the ASSERT macros of GoogleTest return without a value and cannot
        // stand in a function that returns a pointer. On failure the result is null, so a caller
        // has to check it before use.
        EXPECT_NE(menu, nullptr);
        if (menu) menu->AvatarMenu_Start(mode);
        return menu;
    }
};
} // namespace

TEST_F(ContextMenuTest, TheStartArmsTheDismissalsAndTellsTheTutorialHubWhenOneListens)
{
    // No hub: the start goes on and connects its two dismissals to the scene.
    const int32_t focusBefore = m_Scene->UserInputFocusLost.Event_GetHandlerCount();
    const int32_t picksBefore = m_Scene->MemberPicked.Event_GetHandlerCount();
    SGS_AvatarMenu* menu = AvatarMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(m_Scene->UserInputFocusLost.Event_GetHandlerCount(), focusBefore + 1);
    EXPECT_EQ(m_Scene->MemberPicked.Event_GetHandlerCount(), picksBefore + 1);

    SGS_TutorialAppState hub;
    CtxRecorder recorder;
    // A hub without a listener raises nothing; with one, the hub's applet type.
    AvatarMenu();
    // A room applet has the user's attention (the applet's node stands for it).
    DAB_Node room;
    TST_GetTutorialApplets().tutorialAppletType = [](SGX_Applet*)
    { return int32_t(SGS_TutorialAppState::AT_SCENE); };
    // The function holds a reference to the local room, so it has to be taken out again before the
    // test ends; otherwise a later call would reach a dead node.
    TST_GetTutorialApplets().appletNode = [&room](SGX_Applet*) { return &room; };
    // The node's address merely fills the applet parameter; the two functions set above ignore
    // their argument and answer for it.
    hub.TutorialAppState_SetActiveApplet(reinterpret_cast<SGX_Applet*>(&room));
    // Both functions are gone before the start that is checked, so the type in the event has to
    // come from what the hub kept when the applet became active.
    TST_GetTutorialApplets().tutorialAppletType = nullptr;
    TST_GetTutorialApplets().appletNode = nullptr;
    EVS_Connect(hub.MenuContextMenuStarted, &hub, &recorder, recorder.h[3], &CtxRecorder::OnStarted);
    AvatarMenu();
    // Just one line: the two earlier starts ran before the recorder was connected. The 2 is the
    // event's applet type written as a number.
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"started 2"});
}

TEST_F(ContextMenuTest, TheMenuOpensAtThePointerAndFadesInInFront)
{
    // Has to come before the start, which reads the pointer to place the window. The two
    // coordinates differ, so swapped axes would show.
    Pointer(310.0f, 220.0f);
    SGS_AvatarMenu* menu = AvatarMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->ContextMenu_GetMenu(), nullptr);
    EXPECT_EQ(Placed(menu).x, 310);
    EXPECT_EQ(Placed(menu).y, 220);
    EXPECT_NE(menu->ContextMenu_GetMenu()->direction, 0); // the list was opened
    // The first value of the pair is 0 while the menu fades in and 1 once it is closing; the later
    // tests tell an open menu from a closing one by it.
    EXPECT_EQ(Fade(menu), (std::pair<int32_t, float>{0, 0.1f}));
    // Asked to take the focus, but a context menu cannot: the window that had it keeps it.
    EXPECT_EQ(menu->Member_IsFocusable(), 0);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED), nullptr);
}

TEST_F(ContextMenuTest, ALayoutWithoutMenuShowsAtItsStoredPlaceAndItsEntryOperationsDoNothing)
{
    // The scene creates members by class name, so the class has to be known to the factory before
    // Scene_CreateMember asks for it.
    Factory()->Factory_RegisterClass<CtxBareMenu>();
    auto* menu = static_cast<CtxBareMenu*>(
        m_Scene->Scene_CreateMember(u"CtxBareMenu", u"bare", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(menu, nullptr);
    auto* initial = static_cast<DAB_S32*>(Factory()->Node_Create(u"dab_s32", u"offset_init", 2));
    // Makes room for the two values, x at index 0 and y at index 1, before they are written.
    initial->Value_SetCount(2);
    initial->S32_SetValue(-30, 0);
    initial->S32_SetValue(-40, 1);
    // The stored offset is attached before the start, so that it is there when the window gets its
    // place.
    menu->Node_ChildAttach(initial);
    // A pointer far from the expected place: were the window put at the pointer, the checks below
    // would find 10, 10 and not 370, 496.
    Pointer(10.0f, 10.0f);
    menu->ContextMenu_Start();
    menu->ContextMenu_SetWildcard(0, SGS_Menu::Text(u"x"));
    menu->ContextMenu_DisableItem(u"Menu");
    menu->ContextMenu_HideItem(u"anything");
    menu->ContextMenu_ShowAtPointer();
    ASSERT_NE(menu->Menu_GetWindow(), nullptr);
    EXPECT_EQ(menu->ContextMenu_GetMenu(), nullptr);
    // The offsets are added to the origin: 400 - 30 = 370 across and 536 - 40 = 496 down.
    EXPECT_EQ(Placed(menu).x, 370); // the offset origin (400, 536) and the stored offset
    EXPECT_EQ(Placed(menu).y, 496);
    EXPECT_EQ(Fade(menu).first, 0);
}

TEST_F(ContextMenuTest, EntryOperationsByName)
{
    SGS_AvatarMenu* menu = AvatarMenu();
    ASSERT_NE(menu, nullptr);
    USI_Node_Menu* list = menu->ContextMenu_GetMenu();
    ASSERT_NE(list, nullptr);
    // The height with all entries of the started menu showing. The later comparisons are made with
    // it, so it has to be above zero to mean anything.
    const float full = list->height;
    ASSERT_GT(full, 0.0f);

    menu->ContextMenu_DisableItem(u"Snapshot");
    EXPECT_EQ(State(menu, u"Snapshot"), "off");
    menu->ContextMenu_EnableItem(u"Snapshot");
    EXPECT_EQ(State(menu, u"Snapshot"), "on");

    // Hiding takes the entry's room, twice as once; showing gives it back, twice as once.
    menu->ContextMenu_HideItem(u"Snapshot");
    const float without = list->height;
    EXPECT_LT(without, full);
    menu->ContextMenu_HideItem(u"Snapshot");
    EXPECT_EQ(list->height, without);
    EXPECT_EQ(State(menu, u"Snapshot"), "hidden");
    menu->ContextMenu_ShowItem(u"Snapshot");
    menu->ContextMenu_ShowItem(u"Snapshot");
    // Exact equality of floats is meant here: hiding twice and showing twice must come back to the
    // very same height, with no entry's room counted double.
    EXPECT_EQ(list->height, full);
    EXPECT_EQ(State(menu, u"Snapshot"), "on");

    // A value other than 0 or 1 on purpose: the entry stores it as checked, and IsChecked answers
    // 1, not 5.
    menu->ContextMenu_SetItemChecked(u"Info", 5);
    EXPECT_EQ(Item(menu, u"Info")->IsChecked(), 1);
    menu->ContextMenu_SetItemChecked(u"Info", 0);
    EXPECT_EQ(Item(menu, u"Info")->IsChecked(), 0);

    // A missing name and nodes that are no menu items: nothing changes.
    auto* close = USI_Node_Button::DynamicCast(menu->Menu_GetWindow()->FindNodeByName(u"CloseButton"));
    ASSERT_NE(close, nullptr);
    // One name that is not in the layout, then a button, the list itself and its container. The
    // button's state and the list's height are read afterwards, since those are what a wrong cast
    // would change.
    for (const char16_t* name : {u"NoSuchEntry", u"CloseButton", u"Menu", u"MenuItems"})
    {
        menu->ContextMenu_DisableItem(name);
        menu->ContextMenu_HideItem(name);
        menu->ContextMenu_SetItemChecked(name, 1);
    }
    EXPECT_EQ(close->IsEnabled(), 1);
    EXPECT_EQ(list->height, full);
}

TEST_F(ContextMenuTest, NotificationsCloseTheMenuOrReachTheItemHandler)
{
    struct Row
    {
        const char* name;
        const char16_t* node;
        const char16_t* action; // null: the layout's
        int32_t closeOnClick;   // -1: the layout's
        const char16_t* event;
        // 0 when the click was acted on, 1 when it was left alone, as with another event name or
        // an entry whose action is empty.
        int32_t answer;
        bool hidden;
        std::vector<std::string> fired;
    };
    const Row rows[] = {
        {"close button", u"CloseButton", nullptr, -1, u"ButtonReleased", 0, true, {}},
        {"close in lower case", u"CloseButton", u"close", -1, u"ButtonReleased", 0, true, {}},
        {"close with the right button", u"CloseButton", nullptr, -1, u"ButtonReleasedRight", 1, false, {}},
        {"close, other event name", u"CloseButton", nullptr, -1, u"buttonreleased", 1, false, {}},
        {"entry that closes", u"Info", nullptr, -1, u"ButtonReleased", 0, true, {"ShowNickPage ann"}},
        {"entry that stays", u"Info", nullptr, 0, u"ButtonReleased", 0, false, {"ShowNickPage ann"}},
        {"entry whose action is close", u"Info", u"CLOSE", 0, u"ButtonReleased", 0, true, {}},
        {"entry without action", u"Info", u"", -1, u"ButtonReleased", 1, false, {}},
    };
    for (const Row& row : rows)
    {
        // A new menu for each row, because a row may overwrite the node's action and CloseOnClick,
        // and a row that closes leaves the menu fading out.
        SCOPED_TRACE(row.name);
        SGS_AvatarMenu* menu = AvatarMenu();
        ASSERT_NE(menu, nullptr);
        auto* node = USI_Node_Button::DynamicCast(menu->Menu_GetWindow()->FindNodeByName(row.node));
        ASSERT_NE(node, nullptr);
        if (row.action) node->Action = SGS_Menu::Text(row.action);
        // The cast is good only for a menu item. The rows that set closeOnClick all use Info; the
        // close button is no menu item, so its rows keep -1.
        if (row.closeOnClick >= 0) USI_Node_MenuItem::DynamicCast(node)->CloseOnClick = row.closeOnClick;
        // Throws away what the start has logged, so that the comparison below holds the click's
        // calls alone.
        Fired();
        EXPECT_EQ(Choose(menu, node, row.event), row.answer);
        EXPECT_EQ(Fired(), row.fired);
        EXPECT_EQ(Fade(menu),
                  row.hidden ? (std::pair<int32_t, float>{1, 0.1f}) : (std::pair<int32_t, float>{0, 0.1f}));
    }
}

TEST_F(ContextMenuTest, APickElsewhereOrALostFocusClosesTheMenuAndTheHiddenMenuIsDeleted)
{
    // Another member of the scene.
    SGS_Member* elsewhere =
        m_Scene->Scene_CreateMember(u"SGS_CutPasteMenu", u"bystander", m_Scene->Scene_GetMemberNode());
    ASSERT_NE(elsewhere, nullptr);
    // Only the beginning of a pick on another member closes the menu, whichever button it is. The
    // repeat and the end of a pick must not, or the rest of the click that opened the menu could
    // close it.
    struct Row
    {
        const char* name;
        bool onMenu;
        SGS_Member::STATE_TRANSITION transition;
        SGS_ScenePick::BUTTON_TYPE button;
        bool hides;
    };
    const Row rows[] = {
        {"left pick begins elsewhere", false, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT, true},
        {"right pick begins elsewhere", false, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT, true},
        {"middle pick begins elsewhere", false, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_MIDDLE, true},
        {"pick begins on the menu", true, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT, false},
        {"a pick goes on elsewhere", false, SGS_Member::ST_REPEATED, SGS_ScenePick::BT_LEFT, false},
        {"a pick ends elsewhere", false, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SGS_AvatarMenu* menu = AvatarMenu();
        ASSERT_NE(menu, nullptr);
        // Fires the scene's event directly; the menu hears it through the connection its start
        // made. The bystander only serves as a member that is not the menu.
        m_Scene->MemberPicked.Event_Fire(row.onMenu ? static_cast<SGS_Member*>(menu) : elsewhere,
                                         row.transition, row.button);
        EXPECT_EQ(Fade(menu).first, row.hides ? 1 : 0);
    }

    SGS_AvatarMenu* menu = AvatarMenu();
    ASSERT_NE(menu, nullptr);
    m_Scene->UserInputFocusLost.Event_Fire();
    EXPECT_EQ(Fade(menu), (std::pair<int32_t, float>{1, 0.1f}));
    // Closing merely starts the fade, so the menu still exists right after the event. Code that
    // closes a menu can go on using it until the fade has run out.
    EXPECT_TRUE(Alive(u"SGS_AvatarMenu"));
    // Ten steps of 0.1 make 1.0 in all, well beyond the 0.1 of the fade; the frame after them lets
    // the deletion take place.
    for (int i = 0; i < 10; ++i) Step(0.1f);
    Frame();
    EXPECT_FALSE(Alive(u"SGS_AvatarMenu"));
    // The root applet has to forget the menu when it is deleted, or its pointer would lead to
    // freed memory.
    EXPECT_EQ(m_Root->Tarvo_GetCurrentContextMenu(), nullptr);
}

TEST_F(ContextMenuTest, ClassValuesOfEveryContextMenu)
{
    const struct
    {
        int32_t kind; // of the root applet; -1 the cut-paste menu
        int32_t keepHeight;
    } rows[] = {{0, 100}, {4, 100}, {5, 80}, {-1, 100}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        // The root applet makes the menus with a kind number. The cut-paste menu has none here, so
        // the scene creates it by class name.
        SGS_Menu* window = row.kind >= 0
                               ? m_Root->Tarvo_CreateContextMenu(row.kind)
                               : static_cast<SGS_Menu*>(m_Scene->Scene_CreateMember(
                                     u"SGS_CutPasteMenu", u"values", m_Scene->Scene_GetMemberNode()));
        ASSERT_TRUE(RTTI_IsKindOf(window, SGS_ContextMenu::GetStaticClass()));
        EXPECT_EQ(window->Menu_GetLayer(), 17);
        EXPECT_EQ(window->Menu_GetKeepVisibleWidth(), 100);
        EXPECT_EQ(window->Menu_GetKeepVisibleHeight(), row.keepHeight);
        EXPECT_EQ(window->Menu_ClosesWhenHidden(), 1);
        EXPECT_EQ(window->Menu_IsPopup(), 1);
        EXPECT_EQ(window->Member_IsDraggable(), 0);
        // Starts at 0 so that the 1.0 below proves the call wrote the scale and did not just
        // answer 1.
        float scale = 0.0f;
        EXPECT_EQ(window->Menu_GetDensityScale(scale), 1);
        EXPECT_EQ(scale, 1.0f);
    }
}

TEST_F(ContextMenuTest, TheAvatarMenusModesRemoveTheFileEntries)
{
    const struct
    {
        // Bits, not a running number: 0 removes both file entries, 1 keeps SendFile, 2 keeps
        // SendFileAll, and 7 keeps both, its further bit making no difference to them.
        int32_t mode;
        const char* sendFile;
        const char* sendFileAll;
    } rows[] = {{0, "gone", "gone"}, {1, "on", "gone"}, {2, "gone", "on"}, {7, "on", "on"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.mode);
        SGS_AvatarMenu* menu = AvatarMenu(row.mode);
        ASSERT_NE(menu, nullptr);
        // "gone" is not the "hidden" that ContextMenu_HideItem leaves behind: a hidden entry can
        // be shown again by name.
        EXPECT_EQ(State(menu, u"SendFile"), row.sendFile);
        EXPECT_EQ(State(menu, u"SendFileAll"), row.sendFileAll);
        EXPECT_EQ(State(menu, u"Details"), "gone");
        EXPECT_EQ(State(menu, u"MyShop"), "gone");
        EXPECT_EQ(State(menu, u"Info"), "on");
        EXPECT_EQ(Title(menu), "Ann A.");
    }
}

TEST_F(ContextMenuTest, TheAvatarMenusActionsInAnyLetterCase)
{
    SGS_AvatarMenu* menu = AvatarMenu();
    ASSERT_NE(menu, nullptr);
    CtxRecorder recorder;
    recorder.Watch(menu);
    const struct
    {
        const char16_t* action;
        std::vector<std::string> fired;
        std::vector<std::string> events;
    } rows[] = {
        {u"INFO", {"ShowNickPage ann"}, {}},
        {u"Profile", {"ShowNickPage ann"}, {}},
        {u"faceEdit", {"ShowFaceEditor"}, {}},
        {u"SNAPSHOT", {}, {"camera"}},
        {u"Shop", {"ShowWebShop outfit"}, {}},
        {u"stopAnim", {}, {"stop"}},
        {u"SendFile", {}, {"send"}},
        {u"SENDFILEALL", {}, {"send"}},
        {u"info2", {}, {}},
        {u"", {}, {}},
    };
    Fired();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Narrow(SGS_Menu::Text(row.action)));
        // Calls the handler without a click, so neither a button nor CloseOnClick has a part in it
        // and one menu can serve all rows.
        menu->ContextMenu_HandleMenuItem(SGS_Menu::Text(row.action));
        EXPECT_EQ(Fired(), row.fired);
        // Both logs are compared in each row, since an action either calls outward or raises an
        // event of the menu. An unknown or empty action must leave both empty.
        EXPECT_EQ(recorder.Take(), row.events);
    }
}

TEST_F(ContextMenuTest, TheRootAppletKeepsOneContextMenuOfTheKindAskedFor)
{
    const struct
    {
        int32_t kind;
        const char16_t* className; // null: none
    } rows[] = {{0, u"SGS_AvatarMenu"},
                {4, u"SGS_BalloonMenu"},
                {5, u"SGS_GenericMenu"},
                {1, u"SGS_BuddyMenu"},
                {2, u"SGS_ChatSceneBuddyMenu"},
                {3, u"SGS_ChatSceneItemMenu"},
                {6, nullptr},
                {-1, nullptr},
                {0, u"SGS_AvatarMenu"}};
    const char16_t* previous = nullptr;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        SGS_Menu* menu = m_Root->Tarvo_CreateContextMenu(row.kind);
        // Alive looks by class name, so the check makes sense only if the new menu is of another
        // class; a new one of the same class would look like the old one still living.
        if (previous && (!row.className || std::u16string(previous) != row.className))
        {
            EXPECT_FALSE(Alive(previous)) << "the previous menu is deleted";
        }
        if (!row.className)
        {
            EXPECT_EQ(menu, nullptr);
            EXPECT_EQ(m_Root->Tarvo_GetCurrentContextMenu(), nullptr);
            // After a kind without a menu there is nothing left to be deleted, so the next row
            // skips the check. Kind 6 still deletes the menu of kind 3 before it.
            previous = nullptr;
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Narrow(menu->GetClass()->Class_GetName()), Narrow(SGS_Menu::Text(row.className)));
        EXPECT_EQ(menu->Member_GetScene(), m_Scene);
        // The menu is found under the name "0" and its class, so two menus of one class at a time
        // would collide here.
        EXPECT_EQ(m_Scene->Scene_FindMember(row.className, u"0"), menu);
        EXPECT_EQ(m_Root->Tarvo_GetCurrentContextMenu(), menu);
        previous = row.className;
    }
}

TEST_F(ContextMenuTest, AWildcardShowsItsLastValueAndAnEmptyOneLeavesNoDoubleBlank)
{
    auto* menu = Menu<SGS_AvatarMenu>(0);
    ASSERT_NE(menu, nullptr);
    menu->ContextMenu_Start();
    auto* title = USI_Node_Text::DynamicCast(menu->ContextMenu_GetMenu()->FindNodeByName(u"TitleText"));
    ASSERT_NE(title, nullptr);
    // The pattern is set before the wildcards, with %0 as the place of wildcard 0.
    title->Text = SGS_Menu::Text(u"Menu of %0 now");
    menu->ContextMenu_SetWildcard(0, SGS_Menu::Text(u"ann"));
    menu->ContextMenu_SetWildcard(0, SGS_Menu::Text(u"bob"));
    // The second value replaces the first only if the pattern is kept apart from the shown text;
    // once "ann" was written over it, no %0 would be left to fill.
    EXPECT_EQ(Title(menu), "Menu of bob now");
    menu->ContextMenu_SetWildcard(0, SGS_Menu::Text());
    // With an empty value the pattern has two blanks in a row, before and after %0; one of them is
    // dropped.
    EXPECT_EQ(Title(menu), "Menu of now");
}

TEST_F(ContextMenuTest, DisablingAnEntryClosesItsOpenSubMenu)
{
    SGS_AvatarMenu* menu = AvatarMenu();
    ASSERT_NE(menu, nullptr);
    USI_Node_MenuItem* item = Item(menu, u"Snapshot");
    ASSERT_NE(item, nullptr);
    auto* window = new USI_Node_Window();
    window->SetName("SnapshotSub");
    auto* sub = new USI_Node_Menu();
    sub->SetName("SubMenu");
    window->InsertChild(sub, -1);
    item->InsertChild(window, -1);
    // Comes after the window and its list are in place under the entry, because this is where the
    // entry finds its sub menu; the next check makes sure that it did.
    item->CreateResources(1);
    ASSERT_EQ(item->subMenu.Get(), sub);
    item->OpenSubMenu();
    // Either state will do: opening may still be in progress, as may the hiding checked below. No
    // time is stepped in between.
    ASSERT_TRUE(window->state == USI_Node_Window::STATE_SHOWN ||
                window->state == USI_Node_Window::STATE_SHOWING);
    menu->ContextMenu_DisableItem(u"Snapshot");
    EXPECT_TRUE(window->state == USI_Node_Window::STATE_HIDDEN ||
                window->state == USI_Node_Window::STATE_HIDING);
    EXPECT_EQ(State(menu, u"Snapshot"), "off");
}
