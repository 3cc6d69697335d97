// The room edit logic's controls on the main menu's edit bar: the menu's click values to the
// controls, the buttons' looks after entering edit mode, snapping, grouping and the item actions,
// a missing main menu or edit logic, the snap option setters and the scene services hook.
#include "windows/mainmenu/tarvo_world.h"

#include "scene/navigation/sgs_navigation_edit.h"
#include "scene/sgs_scene_services.h"
#include "support/log_capture.h"
#include "support/room_editing_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "support/ui_roles_stand_ins.h"
#include "windows/notifications/sgs_navigation_edit_controls.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// The real controls, with their clicks and refreshes counted.
class TstCountedControls : public SGS_NavigationEditControls
{
    // StartEdit recognises the hook's controls by this class.
    RTTI_DECLARE_CLASS_INLINE(TstCountedControls, "TstCountedControls", SGS_NavigationEditControls)

public:
    using SGS_NavigationEditControls::SGS_NavigationEditControls;
    // The click is noted as "control source" before anything else, for example "3 5". With
    // m_PassClicks off the real handler is skipped and the answer is 1, so options and buttons
    // stay untouched.
    int32_t NavigationEditControls_OnButton(int32_t control, int32_t source) override
    {
        m_Clicks.push_back(std::to_string(control) + " " + std::to_string(source));
        return m_PassClicks ? SGS_NavigationEditControls::NavigationEditControls_OnButton(control, source) : 1;
    }
    void NavigationEditControls_Refresh() override
    {
        ++m_Refreshes;
        SGS_NavigationEditControls::NavigationEditControls_Refresh();
    }
    std::vector<std::string> m_Clicks;
    int32_t m_Refreshes = 0;
    bool m_PassClicks = true;
};

// Puts a real edit logic next to a real main menu. The menu, the options and the controls are
// handed out by lambdas that read the members at each call, so a test can flip m_WithMenu or
// m_Hook midway; what was built earlier keeps what it got.
class NavigationEditControlsTest : public TarvoWorld
{
protected:
    void SetUp() override
    {
        TarvoWorld::SetUp();
        // A fatal failure in the base SetUp does not end this function by itself.
        if (HasFatalFailure()) return;
        m_Switches.m_Values["-SGS_NavigationEditControls"] = "w,e";
        SGS_NavigationEditControls::GetStaticClass()->Class_ReadLogSwitch();
        ASSERT_NE(StartMenu(), nullptr);
        TST_GetSessionApplets().tarvoMenu = [this] { return m_WithMenu ? m_Menu : nullptr; };
        TST_GetSceneHost().options = [this]() -> DAB_Node* { return m_Options; };
        // A null answer leaves the edit logic to make the base controls itself, which the last
        // test uses.
        m_Editing.makeEditControls = [this](SGS_NavigationEdit* logic) -> SGS_NavigationEditControlsBase*
        { return m_Hook ? new TstCountedControls(logic) : nullptr; };
        // Both options start at 0, so each test switches on just the snapping it is about.
        SetOption(u"snaptogrid", 0);
        SetOption(u"snaptoitem", 0);
    }
    void TearDown() override
    {
        // The edit logic goes first, while the menu and the options can still be reached. Tests
        // that delete it themselves set m_Edit to null, which keeps it from being deleted twice
        // here.
        if (m_Edit)
        {
            DAB_Node* node = m_Edit;
            Factory()->Factory_DeleteNode(&node, 0, 1);
            m_Edit = nullptr;
        }
        // These lambdas capture the fixture and sit in objects that outlast it, so they are
        // cleared before it goes.
        TST_GetSessionApplets().tarvoMenu = nullptr;
        TST_GetSceneHost().options = nullptr;
        m_Editing.makeEditControls = nullptr;
        TarvoWorld::TearDown();
    }
    // A started edit logic in the menu's scene; its controls through the hook.
    TstCountedControls* StartEdit()
    {
        m_Edit = m_Scene->CreateMember<SGS_NavigationEdit>(u"navigationedit", nullptr, 0);
        EXPECT_NE(m_Edit, nullptr);
        if (!m_Edit) return nullptr;
        m_Edit->NavigationEdit_Start(nullptr);
        SGS_NavigationEditControlsBase* controls = m_Edit->NavigationEdit_GetControls();
        // Null also means that the edit logic runs with other controls than the counted ones;
        // m_Edit is set all the same.
        return RTTI_IsKindOf(controls, TstCountedControls::GetStaticClass()) ? static_cast<TstCountedControls*>(controls)
                                                                            : nullptr;
    }
    void EnableEditBar()
    {
        // Relies on the edit bar's button values being consecutive from EDIT_MODE to GROUP.
        // Afterwards each looks like "1/0", so a later change to disabled or pressed can be seen.
        for (int32_t button = SGS_Tarvo::EDIT_MODE; button <= SGS_Tarvo::GROUP; ++button)
        {
            m_Menu->Tarvo_SetButtonState(button, SGS_Tarvo::BS_ENABLE);
            m_Menu->Tarvo_SetButtonState(button, SGS_Tarvo::BS_DESELECT);
        }
    }
    // "enabled/selected" of the named buttons.
    std::vector<std::string> Looks(std::initializer_list<const char16_t*> names)
    {
        // "1/0" is enabled and not pressed, "0/0" disabled and not pressed, in the order of the
        // names given.
        std::vector<std::string> out;
        for (const char16_t* name : names)
            out.push_back(std::to_string(Enabled(name)) + "/" + std::to_string(Selected(name)));
        return out;
    }

    SGS_NavigationEdit* m_Edit = nullptr;
    bool m_WithMenu = true;
    bool m_Hook = true;
    TST_RoomEditing m_Editing;
};
} // namespace

TEST_F(NavigationEditControlsTest, TheMenusClickValuesReachTheirControls)
{
    TstCountedControls* controls = StartEdit();
    ASSERT_NE(controls, nullptr);
    // Only the mapping is tested, so the clicks are noted without being carried out.
    controls->m_PassClicks = false;
    // Values 7 to 15 become controls 0 to 8, and 20 becomes control 9. The values 0, 16, 19 and -1
    // belong to no control and must leave no entry. The 5 is the source that goes with each click
    // from the menu.
    for (int32_t value : {7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 0, 16, 19, -1})
        m_Menu->SceneEditButtonClicked.Event_Fire(value);
    EXPECT_EQ(controls->m_Clicks, (std::vector<std::string>{"0 5", "1 5", "2 5", "3 5", "4 5", "5 5", "6 5", "7 5",
                                                            "8 5", "9 5"}));
}

TEST_F(NavigationEditControlsTest, EnteringEditModeRefreshesTheBarOnceShortlyAfter)
{
    TstCountedControls* controls = StartEdit();
    ASSERT_NE(controls, nullptr);
    // Set directly, so the Grid button does not follow until a refresh reads the option.
    SetOption(u"snaptogrid", 1);
    EnableEditBar();
    const auto all = {u"Undo", u"Redo", u"PickItemButton", u"Link", u"Grid", u"Magnet"};
    const std::vector<std::string> before = Looks(all);
    // Two calls in a row must still end in a single refresh.
    EXPECT_EQ(controls->NavigationEditControls_OnEditModeChanged(1), 1);
    EXPECT_EQ(controls->NavigationEditControls_OnEditModeChanged(1), 1);
    EXPECT_EQ(Looks(all), before);
    EXPECT_EQ(controls->m_Refreshes, 0);
    // The refresh waits on scene time: the two steps, about 0.067 s together, are enough for it to
    // run.
    StepScene(1.0f / 30.0f);
    StepScene(1.0f / 30.0f);
    EXPECT_EQ(controls->m_Refreshes, 1);
    // An empty history: undo and redo disabled; pick up and link disabled; the snap buttons by
    // the options.
    EXPECT_EQ(Looks(all), (std::vector<std::string>{"0/0", "0/0", "0/0", "0/0", "1/1", "1/0"}));
    // Leaving edit mode sets no timer.
    EXPECT_EQ(controls->NavigationEditControls_OnEditModeChanged(0), 1);
    StepScene(1.0f / 30.0f);
    EXPECT_EQ(controls->m_Refreshes, 1);
}

TEST_F(NavigationEditControlsTest, GridAndMagnetAreExclusiveOnlyWhenSwitchedOn)
{
    TstCountedControls* controls = StartEdit();
    ASSERT_NE(controls, nullptr);
    EnableEditBar();
    // Grid while item snapping is on: item snapping goes off, Grid pressed, Magnet released.
    SetOption(u"snaptoitem", 1);
    // Fired at the menu, so the whole way is covered: click value, control, option and button
    // look.
    m_Menu->SceneEditButtonClicked.Event_Fire(SGS_Tarvo::GRID);
    EXPECT_EQ(Option(u"snaptogrid"), 1);
    EXPECT_EQ(Option(u"snaptoitem"), 0);
    EXPECT_EQ(Looks({u"Grid", u"Magnet"}), (std::vector<std::string>{"1/1", "1/0"}));
    // Grid while grid snapping is on: only grid snapping goes off.
    m_Menu->SceneEditButtonClicked.Event_Fire(SGS_Tarvo::GRID);
    EXPECT_EQ(Option(u"snaptogrid"), 0);
    EXPECT_EQ(Option(u"snaptoitem"), 0);
    EXPECT_EQ(Looks({u"Grid", u"Magnet"}), (std::vector<std::string>{"1/0", "1/0"}));
    // With both options off, Magnet turns on its own and Grid stays released.
    m_Menu->SceneEditButtonClicked.Event_Fire(SGS_Tarvo::MAGNET);
    EXPECT_EQ(Option(u"snaptoitem"), 1);
    EXPECT_EQ(Looks({u"Grid", u"Magnet"}), (std::vector<std::string>{"1/0", "1/1"}));
}

TEST_F(NavigationEditControlsTest, GroupButtonAndItemActionsSetTheBarsButtons)
{
    TstCountedControls* controls = StartEdit();
    ASSERT_NE(controls, nullptr);
    EnableEditBar();
    // Pressed first, so that the change from "1/1" to "0/0" shows both the release and the
    // disabling.
    m_Menu->Tarvo_SetButtonState(SGS_Tarvo::GROUP, SGS_Tarvo::BS_SELECT);
    // Fewer than two items: released, then disabled.
    EXPECT_EQ(controls->NavigationEditControls_UpdateGroupButton(), 1);
    EXPECT_EQ(Looks({u"Group"}), (std::vector<std::string>{"0/0"}));

    const SGS_NavigationEditControls::Text none;
    // The first three arguments are the flags for pick up, remove and link; the null and empty
    // ones play no part in the looks checked here.
    EXPECT_EQ(controls->NavigationEditControls_SetItemActions(1, 0, 1, nullptr, nullptr, none, none), 1);
    EXPECT_EQ(Looks({u"PickItemButton", u"RemoveItemButton", u"Link"}),
              (std::vector<std::string>{"1/0", "0/0", "1/0"}));
    // Pick up and remove share one place on the bar: child 0 with pick up allowed, child 1 with
    // remove allowed.
    EXPECT_EQ(Switch(u"PickRemoveButtonSwitch"), 0);
    controls->NavigationEditControls_SetItemActions(0, 1, 0, nullptr, nullptr, none, none);
    EXPECT_EQ(Looks({u"PickItemButton", u"RemoveItemButton", u"Link"}),
              (std::vector<std::string>{"0/0", "1/0", "0/0"}));
    EXPECT_EQ(Switch(u"PickRemoveButtonSwitch"), 1);
    EXPECT_EQ(controls->NavigationEditControls_ClearItemActions(), 1);
    EXPECT_EQ(Looks({u"PickItemButton", u"RemoveItemButton", u"Link"}),
              (std::vector<std::string>{"0/0", "0/0", "0/0"}));
}

TEST_F(NavigationEditControlsTest, WithoutMainMenuOrEditLogicNothingChanges)
{
    ASSERT_NE(StartEdit(), nullptr);
    EnableEditBar();
    // No main menu: the error line, state changes answer 0, no click arrives.
    m_WithMenu = false;
    {
        LogCapture log;
        TstCountedControls lonely(m_Edit);
        EXPECT_TRUE(log.Has("SGS_NavigationEditControls::SGS_NavigationEditControls"));
        EXPECT_TRUE(log.Has("tarvo menu not existing"));
        EXPECT_EQ(lonely.NavigationEditControls_SetButtonState(SGS_NavigationEditControlsBase::CONTROL_UNDO,
                                                                SGS_NavigationEditControlsBase::STATE_DISABLED),
                  0);
        EXPECT_EQ(lonely.NavigationEditControls_UpdateUndoRedoButtons(), 0);
        // The menu itself still exists and its event does fire, so the empty list shows that these
        // controls never attached to it.
        m_Menu->SceneEditButtonClicked.Event_Fire(SGS_Tarvo::UNDO);
        EXPECT_TRUE(lonely.m_Clicks.empty());
        EXPECT_EQ(Enabled(u"Undo"), 1);
    }
    // The edit logic deleted: every call answers 0 and the buttons stay.
    m_WithMenu = true;
    // Owned by the test, so it outlives the edit logic it was built for.
    auto orphan = std::make_unique<TstCountedControls>(m_Edit);
    DAB_Node* node = m_Edit;
    Factory()->Factory_DeleteNode(&node, 0, 1);
    m_Edit = nullptr;
    Frame();
    EXPECT_EQ(orphan->NavigationEditControls_OnEditModeChanged(1), 0);
    EXPECT_EQ(orphan->NavigationEditControls_UpdateUndoRedoButtons(), 0);
    EXPECT_EQ(orphan->NavigationEditControls_UpdateGroupButton(), 0);
    // The same values an Undo click from the menu would bring.
    EXPECT_EQ(orphan->NavigationEditControls_OnButton(0, 5), 0);
    m_Menu->SceneEditButtonClicked.Event_Fire(SGS_Tarvo::UNDO);
    // As long as the two steps that bring the refresh in the edit mode test, so a timer set by the
    // call above would have run out.
    StepScene(1.0f / 15.0f);
    EXPECT_EQ(orphan->m_Refreshes, 0);
    // Still as EnableEditBar left it; a refresh with an empty history would have disabled it.
    EXPECT_EQ(Enabled(u"Undo"), 1);
}

TEST_F(NavigationEditControlsTest, SnapSettersLeaveAMissingOrForeignOptionAlone)
{
    // The setters are static and work without controls or an edit logic.
    SGS_NavigationEditControls::SGS_SetSnapToGridOption(1);
    SGS_NavigationEditControls::SGS_SetSnapToItemOption(1);
    EXPECT_EQ(Option(u"snaptogrid"), 1);
    EXPECT_EQ(Option(u"snaptoitem"), 1);
    SGS_NavigationEditControls::SGS_SetSnapToGridOption(0);
    EXPECT_EQ(Option(u"snaptogrid"), 0);

    DAB_Node* other = Factory()->Node_Create(u"dab_node", u"otheroptions", 0);
    ASSERT_NE(other, nullptr);
    // The right name with a string type, and no snaptoitem at all, so the two setters meet one
    // foreign and one missing option.
    DAB_Node* text = Factory()->Node_Create(u"dab_string", u"snaptogrid", 0);
    ASSERT_NE(text, nullptr);
    other->Node_ChildAttach(text);
    TST_GetSceneHost().options = [other] { return other; };
    SGS_NavigationEditControls::SGS_SetSnapToGridOption(1);
    SGS_NavigationEditControls::SGS_SetSnapToItemOption(1);
    // Still one child: the missing option was not created.
    EXPECT_EQ(other->Node_GetNumOfChildren(), 1);
    EXPECT_FALSE(RTTI_IsKindOf(other->Node_GetChild(u"snaptogrid", 0), DAB_S32::GetStaticClass()));
    // The lambda above holds the address of other, so the fixture's options are put back before
    // that node is deleted.
    TST_GetSceneHost().options = [this]() -> DAB_Node* { return m_Options; };
    Factory()->Factory_DeleteNode(&other, 0, 1);
    // The fixture's own option keeps the 1 set at the start, since the calls in between went to
    // the other node.
    EXPECT_EQ(Option(u"snaptoitem"), 1);
}

TEST_F(NavigationEditControlsTest, TheHookMakesTheControlsAndTheFactoryMakesNeither)
{
    ASSERT_NE(StartEdit(), nullptr);
    DAB_Node* node = m_Edit;
    Factory()->Factory_DeleteNode(&node, 0, 1);
    m_Edit = nullptr;
    // With the hook empty the edit logic makes the base.
    m_Hook = false;
    // Null is the expected answer here: the hook made nothing, so the controls are not the counted
    // ones.
    ASSERT_EQ(StartEdit(), nullptr);
    SGS_NavigationEditControlsBase* controls = m_Edit->NavigationEdit_GetControls();
    ASSERT_NE(controls, nullptr);
    // Compares the exact class, because a kind-of check would accept the derived controls too.
    EXPECT_EQ(controls->GetClass(), SGS_NavigationEditControlsBase::GetStaticClass());
    for (const char16_t* name : {u"sgs_navigationeditcontrols", u"sgs_navigationeditcontrolsbase"})
    {
        DAB_Node* made = Factory()->Node_Create(MOS_StringTemp(name), u"x", 0);
        EXPECT_EQ(made, nullptr) << Narrow(TarvoText(name));
        // Reached only when the expectation has failed, so the node does not leak.
        if (made) Factory()->Factory_DeleteNode(&made, 0, 1);
    }
}
