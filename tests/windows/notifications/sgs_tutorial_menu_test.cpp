// The tutorial menu and the step watchdog on the real scene windows of an 800 x 600 screen, with
// the menu's layouts from data.big: the side chosen beside a target rectangle, the order value,
// the pages and buttons, the end of a step, the touch option, layouts without their optional
// nodes; a step building its menu; and the watchdog following a bitmap and a button of a small
// test window through found, visible, hidden, activated and lost.
#include "windows/scene_window_world.h"

#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet_controller.h"
#include "application/src/application_main/sgb_web_requester.h"
#include "data/dab_value.h"
#include "net/net_web_request_thread.h"
#include "port/kernel/kernel_files.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "render/scene/ren_menu.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_visual_graph.h"
#include "support/net_test_servers.h"
#include "support/presence_roles_stand_ins.h"
#include "support/window_layouts.h"
#include "support/ui_roles_stand_ins.h"
#include "support/web_pages_stand_in.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/notifications/tutorial/sgs_tutorial_menu.h"
#include "windows/notifications/tutorial/sgs_tutorial_step.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_watchdog.h"

#include <climits>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
using AT = SGS_TutorialAppState::APPLET_TYPE;
using WD = SGS_TutorialStep_WatchDog;

// A test window with a bitmap and a button whose anchor bitmap is "CA2".
std::string TargetLayout()
{
    using L = WindowLayouts;
    // In the layout text each path separator is still a pair of backslashes, because the C++
    // literal halves the four written here. The button lies 40 below the picture, so the two
    // anchor rectangles have different places on the screen.
    return L::Root(
        "TargetRoot",
        L::Node(0, "Bitmap", "Picture",
                "Position_Vector3 = 0.0,0.0,0.0\nFileName_String = \"gui\\\\default\\\\skin\\\\tutorial_goal.tga\"\n"
                "BitPerPixel_Enum = \"32\"\n") +
            L::Node(1, "Button", "Press",
                    "IsEnabled = 1\nClickArea_String = \"CA2\"\nAction_String = \"press\"\n"
                    "Position_Vector3 = 0.0,40.0,0.0\n",
                    L::Node(0, "Bitmap", "CA2",
                            "FileName_String = \"gui\\\\default\\\\skin\\\\tutorial_goal.tga\"\n"
                            "BitPerPixel_Enum = \"32\"\n")));
}

// A target window that may leave the screen.
class TutTargetWindow : public SGS_Menu
{
    // The quoted name is the one that Scene_CreateMember and the watchdog calls below use for this
    // class; all of them have to change together.
    RTTI_DECLARE_CLASS_INLINE(TutTargetWindow, "TST_TutorialTarget", SGS_Menu)

public:
    // With a kept width and height of 0 the window can be moved wholly off the canvas. The
    // watchdog test needs that when it moves it to x = 2000 and expects TARGET_HIDDEN.
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
};

// Fixture of all tests here: it hangs the hooks of the tutorial code on one scene and one applet
// pointer, and deletes what the tests made while the graph still exists. Menus are ready to use
// when Menu() returns; a window from Window() still has to be started and shown by the test.
class TutorialScreen : public SceneWindowTest
{
protected:
    // The expected sides and anchors of the placement rows are worked out for 800 x 600; another
    // size changes which side fits.
    int ScreenWidth() const override { return 800; }
    int ScreenHeight() const override { return 600; }
    void SetUp() override
    {
        // The base comes first, since the lines below already use its graph.
        SceneWindowTest::SetUp();
        m_Layouts = std::make_unique<WindowLayouts>();
        // Registered under the bare name "tuttarget", opened by the tests as "gui/tuttarget.usi".
        m_Layouts->Layout("tuttarget", TargetLayout());
        SGS_GetSceneServices().sceneWindowClass = SGS_Menu::GetStaticClass();
        // The window class has to be known to the factory before Window() asks the scene for a
        // member by class name.
        m_Graph.SceneGraph_GetFactory()->Factory_RegisterClass<TutTargetWindow>();
        // Whatever applet pointer comes in, its type is AT_SCENE. Steps and watchdogs therefore
        // have to be given AT_SCENE to match the active applet.
        TST_GetTutorialApplets().tutorialAppletType = [](SGX_Applet*)
        { return int32_t(SGS_TutorialAppState::AT_SCENE); };
        // The applet pointer set below is the address of a plain DAB_Node, so the cast back gives
        // a usable node. Members of SGX_Applet must not be called through that pointer.
        TST_GetTutorialApplets().appletNode = [](SGX_Applet* applet) { return reinterpret_cast<DAB_Node*>(applet); };
        // The scene is read at the time of the call. Targets are therefore looked up in m_Scene
        // even when the test creates a real applet that has a scene of its own.
        TST_GetTutorialApplets().appletScene = [this](SGX_Applet*) { return m_Scene; };
        m_Hub = std::make_unique<SGS_TutorialAppState>();
        m_Hub->TutorialAppState_SetActiveApplet(reinterpret_cast<SGX_Applet*>(&m_Applet));
        m_Options = std::make_unique<SGD_Options>();
        // A raw pointer, because TearDown takes the node out of the options again and deletes it
        // itself.
        m_Touched = new DAB_S32();
        m_Touched->Node_SetName(u"tutorialtouched");
        m_Options->Node_ChildAttach(m_Touched);
        // One element has to exist before the tests read or the menu writes index 0.
        m_Touched->Value_SetCount(1);
        TST_GetPresenceHost().options = [this] { return m_Options.get(); };
    }
    void TearDown() override
    {
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        // Get() gives null for a member that a test has already deleted, such as the watchdog's
        // window, so nothing is deleted twice. The factory wants the address of a pointer, hence
        // the local copy.
        for (const auto& made : m_Made)
            if (DAB_Node* node = made->Get()) factory->Factory_DeleteNode(&node, 0, 1);
        m_Made.clear();
        // The hub goes after the menus and windows, and while the hooks are still set. A test may
        // have reset it before; a second reset does nothing.
        m_Hub.reset();
        // The hooks are global and capture this fixture, so they must be empty before it is gone.
        TST_GetPresenceHost().options = nullptr;
        // Detached first, so that the options, which live until the fixture is destroyed, do not
        // keep a pointer to the deleted node.
        m_Options->Node_ChildDetach(m_Touched);
        delete m_Touched;
        TST_GetTutorialApplets().tutorialAppletType = nullptr;
        TST_GetTutorialApplets().appletNode = nullptr;
        TST_GetTutorialApplets().appletScene = nullptr;
        m_Layouts.reset();
        // Last, because the deletions above go through the graph's factory.
        SceneWindowTest::TearDown();
    }
    // Notes a member for deletion in TearDown and hands it back with its own type. Null is passed
    // through without being noted, so the caller can still check the result. The note is a
    // reference, not ownership: a test may delete the member earlier.
    template <class T> T* Keep(T* member)
    {
        if (member) m_Made.push_back(std::make_unique<RTTI_Reference<SGS_Member>>(member));
        return member;
    }
    // A tutorial menu from its template, laid out and shown at once.
    SGS_TutorialMenu* Menu(const char16_t* name, int32_t variant = 0)
    {
        auto* menu = Keep(m_Scene->CreateMember<SGS_TutorialMenu>(name, nullptr, 0));
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        // The layout comes before the show; the variant picks the layout, 0 or 1.
        menu->TutorialMenu_Layout(variant);
        menu->Menu_Show(0, 0, 0.0f);
        Beats(12); // past the zoom of the show
        return menu;
    }
    // A scene window of the base class with the layout.
    SGS_Menu* Window(const char16_t* name, const char* usi)
    {
        // The member is made by class name, so the result is a base pointer. The cast is not
        // checked at run time and holds because TutTargetWindow derives from SGS_Menu.
        auto* window = Keep(static_cast<SGS_Menu*>(
            m_Scene->Scene_CreateMember(u"TST_TutorialTarget", name, m_Scene->Scene_GetMemberNode())));
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        // The layout's path goes into a child named "usi", attached before the test calls
        // Menu_Start. The element count has to be set before the string at index 0 is written.
        auto* value = static_cast<DAB_String*>(m_Graph.SceneGraph_GetFactory()->Node_Create(u"dab_string", u"usi", 1));
        value->Value_SetCount(1);
        value->String_SetValue(MOS_StringTemp(SGS_Menu::Text(usi)), 0);
        window->Node_ChildAttach(value);
        return window;
    }
    // Null as long as the menu has no window, so callers can ask at any time and check the result.
    static USI_Node* Find(SGS_Menu* menu, const char16_t* name)
    {
        return menu->Menu_GetWindow() ? menu->Menu_GetWindow()->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    }
    // Gives -1 for a node that is missing or is no button. A check for 0 therefore fails on a
    // missing button instead of taking it for a disabled one.
    static int32_t Enabled(SGS_Menu* menu, const char16_t* name)
    {
        auto* button = USI_Node_Button::DynamicCast(Find(menu, name));
        return button ? button->IsEnabled() : -1;
    }
    // The index of the child that the arrow switch shows. Arrow code c is child c + 1, so codes 0
    // to 7 are children 1 to 8; child 0 is what remains after an earned finish. -1 means that no
    // child is active, -2 that there is no switch.
    static int32_t ArrowChild(SGS_TutorialMenu* menu)
    {
        auto* arrows = USI_Node_Switch::DynamicCast(Find(menu, u"ArrowSwitch"));
        if (!arrows) return -2;
        USI_Node* active = arrows->GetActiveChild();
        for (int32_t i = 0; i < arrows->GetNumOfChildren(); ++i)
            if (arrows->GetChild(i) == active) return i;
        return -1;
    }
    // Where the tip of the arrow of the code lies on screen.
    static PIG_Point ArrowTip(SGS_TutorialMenu* menu, int32_t code)
    {
        USI_Node* back = Find(menu, u"ToolTipBack");
        MAT_Vector2 corner, size;
        // Without a back the result is (-1, -1), which lies far from every anchor expected here,
        // so the check fails instead of passing by chance.
        if (!back || !back->GetExtent(corner, size)) return {-1, -1};
        const float bx = corner.x, by = corner.y, w = size.x, h = size.y;
        // Tips by code, relative to the back, with y growing downwards: left, right, below, above,
        // then the corners bottom left, bottom right, top left and top right. For a back of 200 x
        // 100 at (0, 0), code 0 gives (-28, 50) and code 3 gives (132, -16). The numbers follow
        // the arrow bitmaps of the layout and have to change with them.
        const MAT_Vector2 local[8] = {{bx - 28, by + h / 2},      {bx + w + 28, by + h / 2}, {bx + w / 2 + 32, by + h + 24},
                                      {bx + w / 2 + 32, by - 16}, {bx - 6, by + h},          {bx + w + 22, by + h},
                                      {bx - 6, by - 12},          {bx + w + 22, by + 4}};
        // The table is in the back's own coordinates; the world transform brings the point to the
        // screen. The rounding afterwards is one reason why the callers allow a pixel either way.
        MAT_CoordinateSystem transform;
        back->GetWorldTransform(transform);
        const MAT_Vector3 p = transform.CoordinateSystem_Transform({local[code].x, local[code].y, 0.0f});
        return {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))};
    }
    // One row of a placement check. "code" is the side asked for and "chosen" the side expected,
    // which differs when the first does not fit; both are arrow codes, not child indices. "anchor"
    // is the screen point on the target's edge or corner that the tip has to touch.
    struct Placement
    {
        const char* what;
        int32_t code;
        PIG_Rectangle target;
        int32_t chosen;
        PIG_Point anchor;
    };
    // Each row's target is pointed at from the chosen side, the arrow's tip on the anchor, and the
    // tip's background lies right of clearLeft.
    void ExpectPlacements(SGS_TutorialMenu* menu, std::initializer_list<Placement> rows, int32_t clearLeft)
    {
        for (const Placement& row : rows)
        {
            SCOPED_TRACE(row.what);
            // The rows share one menu, so the side asked for is set anew in each row before the
            // placing; the placing depends on it.
            menu->TutorialMenu_SetArrowCode(row.code);
            menu->TutorialMenu_PlaceAt(row.target);
            Beats(1);
            EXPECT_EQ(ArrowChild(menu), row.chosen + 1);
            const PIG_Point tip = ArrowTip(menu, row.chosen);
            EXPECT_NEAR(tip.x, row.anchor.x, 1);
            EXPECT_NEAR(tip.y, row.anchor.y, 1);
            PIG_Rectangle back{};
            // A failed ASSERT leaves this helper, so the remaining rows are skipped, but the
            // calling test goes on.
            ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(Find(menu, u"ToolTipBack"), back));
            // INT32_MIN as the limit switches this check off for the tests without a panel.
            EXPECT_GE(back.left, clearLeft);
        }
    }
    // Hands the event straight to the menu's handler, without pointer input. Whether the button is
    // enabled plays no part on this way, which the page test uses at the last page.
    void Release(SGS_TutorialMenu* menu, const char16_t* button)
    {
        USI_NotificationEvent event;
        event.name = u"ButtonReleased";
        event.source = Find(menu, button);
        ASSERT_NE(event.source, nullptr);
        menu->TutorialMenu_OnButton(event);
    }
    // Gives the hub the scene's time. The tests call it between their beats, so that they can tell
    // which heartbeat brought which change of the watchdog.
    void Heartbeat() { m_Hub->TutorialAppState_Heartbeat(m_Scene->Scene_GetTime()); }

    std::unique_ptr<WindowLayouts> m_Layouts;
    std::unique_ptr<SGS_TutorialAppState> m_Hub;
    // Only the address of this node is used, as the active applet's pointer.
    DAB_Node m_Applet;
    std::unique_ptr<SGD_Options> m_Options;
    DAB_S32* m_Touched = nullptr;
    std::vector<std::unique_ptr<RTTI_Reference<SGS_Member>>> m_Made;
};

// Receiver for the watchdog's changes and the menu's OK event. Handler h[0] is connected to the
// state changes and h[1] to OK; one handler object is kept for each connection.
class StateLog : public RTTI_Node
{
public:
    void OnState(const EVS_RecordT<WD::TARGET_STATE>& r) { states.push_back(r.Arg<0>()); }
    void OnOk(const EVS_RecordT<>&) { ++oks; }
    // Returns the changes since the last call and empties the list. Comparing the whole vector
    // checks number and order too: a second TARGET_LOST would fail the test, not only a missing
    // one.
    std::vector<int32_t> Take()
    {
        std::vector<int32_t> out;
        out.swap(states);
        return out;
    }
    std::vector<int32_t> states;
    int32_t oks = 0;
    EVS_HandlerTemplate<StateLog> h[2];
};
} // namespace

TEST_F(TutorialScreen, TheMenuStandsOnTheFirstSideWhereItFits)
{
    SGS_TutorialMenu* menu = Menu(u"place");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(Find(menu, u"ToolTipBack"), nullptr);
    // The side asked for is taken if it fits; otherwise another one is used. At x = 760 a back on
    // the right would have to start at 788, 28 pixels from the target, so it does not fit in 800
    // and the left side is taken.
    ExpectPlacements(menu,
                     {
                         {"fits on the right", 0, {300, 280, 340, 320}, 0, {340, 300}},
                         {"fits below", 3, {300, 100, 340, 140}, 3, {320, 140}},
                         {"near the right edge", 0, {700, 280, 760, 320}, 1, {700, 300}},
                         {"at the top, flipped below", 2, {300, 0, 340, 40}, 3, {320, 40}},
                         // Nothing fits around a target as wide as the canvas: below and above need the
                         // least shift (36 pixels); below is tried first.
                         {"nothing fits", 0, {0, 100, 800, 500}, 3, {400, 500}},
                         {"right top corner", 4, {300, 200, 340, 240}, 4, {340, 200}},
                     },
                     INT32_MIN);
    // No arrow: centred on the target, no arrow child shown.
    menu->TutorialMenu_SetArrowCode(-1);
    menu->TutorialMenu_PlaceAt({100, 100, 200, 300});
    EXPECT_EQ(ArrowChild(menu), -1);
    // The expected point is the middle of the target: (100 + 200) / 2 = 150 and (100 + 300) / 2 =
    // 200.
    PIG_Point at;
    menu->Menu_GetScreenPosition(at, 0, 1);
    EXPECT_EQ(at, (PIG_Point{150, 200}));
}

// A panel docked at the left edge takes its part of the screen: the tip stands on the first side
// whose box lies right of the panel.
TEST_F(TutorialScreen, TheMenuStaysClearOfAnOpenDockedPanel)
{
    SGS_TutorialMenu* menu = Menu(u"docked");
    ASSERT_NE(menu, nullptr);
    TST_WebPages pages;
    const float panelRight = 300.0f;
    pages.openPanelRightEdge = [&] { return panelRight; };
    // Unscaled, the back ends 28 pixels left of the target for code 1. At 320 that is 292, under
    // the panel that reaches to 300, so the right side is used. At 700 it is 672, which leaves 372
    // pixels for the back. For the corner code 5 the gap is 22, so the back would end at 298,
    // while code 4 starts it at 366.
    ExpectPlacements(menu,
                     {
                         {"the left side reaches under the panel", 1, {320, 280, 360, 320}, 0, {360, 300}},
                         {"the left side is clear of it", 1, {700, 280, 760, 320}, 1, {700, 300}},
                         {"the corner left of the target too", 5, {320, 280, 360, 320}, 4, {360, 280}},
                     },
                     int32_t(panelRight));
}

// A point of the menu's scene (a banner's "offset") is taken from the scene's origin on the screen,
// whether or not the scene has worked out the area it keeps on the canvas (pixels around that
// origin): the arrow points at the origin plus the point.
TEST_F(TutorialScreen, AScenePointIsTakenFromTheScenesOriginOnTheScreen)
{
    SGS_TutorialMenu* menu = Menu(u"banner");
    ASSERT_NE(menu, nullptr);
    // Set-up: the scene's origin at the screen point (300, 200).
    m_Scene->Scene_SetScreenPosition({300.0f, 200.0f}, 0);
    menu->TutorialMenu_SetArrowCode(0);
    // The pass without the area has to come first: once Scene_UpdateRenderArea has run, nothing in
    // this test takes the area away again.
    for (const bool area : {false, true})
    {
        SCOPED_TRACE(area ? "with the scene's area" : "before the scene's area");
        if (area)
        {
            ASSERT_EQ(m_Scene->Scene_UpdateRenderArea({160.0f, 120.0f}), 1);
        }
        // Expected on the screen at 300 + 100 = 400 and 200 + 50 = 250 in both passes. If the
        // area's offset were added as well, the second pass would miss this point.
        EXPECT_EQ(menu->TutorialMenu_PointAtScenePoint(m_Scene, {100, 50}), 1);
        Beats(1);
        EXPECT_EQ(ArrowChild(menu), 1);
        const PIG_Point tip = ArrowTip(menu, 0);
        EXPECT_NEAR(tip.x, 400, 1);
        EXPECT_NEAR(tip.y, 250, 1);
    }
}

TEST_F(TutorialScreen, PagesButtonsAndTheEndOfTheStep)
{
    SGS_TutorialMenu* menu = Menu(u"pages");
    ASSERT_NE(menu, nullptr);
    // At layout the OK button is disabled; the tip's close cross is its skip button and stays
    // enabled, so that it shows and can be clicked.
    EXPECT_EQ(Enabled(menu, u"OkButton"), 0);
    EXPECT_EQ(Enabled(menu, u"SkipButton"), 1);
    StateLog log;
    EVS_Connect(menu->OkClicked, menu, &log, log.h[1], &StateLog::OnOk);

    CON_Array1D<MOS_StringT<24, 1>> pages;
    pages.Array_Append(MOS_StringT<24, 1>(MOS_StringTemp(u"one")));
    // With a single page there is nowhere to go, so both arrows are disabled.
    menu->TutorialMenu_SetPages(pages);
    EXPECT_EQ(Enabled(menu, u"PrevButton"), 0);
    EXPECT_EQ(Enabled(menu, u"NextButton"), 0);
    pages.Array_Append(MOS_StringT<24, 1>(MOS_StringTemp(u"two")));
    pages.Array_Append(MOS_StringT<24, 1>(MOS_StringTemp(u"three")));
    // Setting the pages again replaces the earlier list. Pages are counted from 0, so three pages
    // run from 0 to 2 and on page 0 only the forward arrow is enabled.
    menu->TutorialMenu_SetPages(pages);
    EXPECT_EQ(Enabled(menu, u"PrevButton"), 0);
    EXPECT_EQ(Enabled(menu, u"NextButton"), 1);
    // Two releases lead from page 0 over 1 to 2, the last page.
    Release(menu, u"NextButton");
    Release(menu, u"NextButton");
    EXPECT_EQ(menu->TutorialMenu_GetPage(), 2);
    EXPECT_EQ(Enabled(menu, u"NextButton"), 0);
    EXPECT_EQ(Enabled(menu, u"PrevButton"), 1);
    // The button is disabled now, but Release goes past that and calls the handler directly. The
    // page has to stay at 2, so the handler itself must stop at the end of the list.
    Release(menu, u"NextButton");
    EXPECT_EQ(menu->TutorialMenu_GetPage(), 2);
    Release(menu, u"PrevButton");
    EXPECT_EQ(menu->TutorialMenu_GetPage(), 1);
    menu->TutorialMenu_ShowOkButton(1);
    EXPECT_EQ(Enabled(menu, u"OkButton"), 1);
    // Exactly one OkClicked is expected for one release.
    Release(menu, u"OkButton");
    EXPECT_EQ(log.oks, 1);

    // Earned: the arrow gives way, the goal window shows, and the menu fades out 1.5 s later.
    menu->TutorialMenu_Finish(1);
    EXPECT_EQ(ArrowChild(menu), 0);
    auto* goal = USI_Node_Window::DynamicCast(Find(menu, u"GoalWindow"));
    ASSERT_NE(goal, nullptr);
    // The window may still be in its opening animation, so both states count as shown.
    EXPECT_TRUE(goal->state == USI_Node_Window::STATE_SHOWN || goal->state == USI_Node_Window::STATE_SHOWING);
    // After 40 beats the menu has to be there still, after 12 more it has to be gone. The two
    // checks enclose the delay and the fade, so a change of either time or of the beat's length
    // needs new counts here.
    Beats(40);
    EXPECT_FALSE(menu->Menu_IsHidden());
    Beats(12);
    EXPECT_TRUE(menu->Menu_IsHidden());

    // Not earned: hidden at once; the close cross hides too.
    SGS_TutorialMenu* other = Menu(u"other");
    ASSERT_NE(other, nullptr);
    other->TutorialMenu_Finish(0);
    Beats(8);
    EXPECT_TRUE(other->Menu_IsHidden());
    SGS_TutorialMenu* skipped = Menu(u"skipped");
    ASSERT_NE(skipped, nullptr);
    ASSERT_EQ(Enabled(skipped, u"SkipButton"), 1);
    Release(skipped, u"SkipButton");
    Beats(8);
    EXPECT_TRUE(skipped->Menu_IsHidden());
}

// The user's clicks on a tip of three pages, in both layouts: the forward arrow steps to the next
// page and shows its text, the back arrow to the one before, and the close cross hides the tip.
TEST_F(TutorialScreen, ClicksOnTheArrowsStepThePagesAndTheCrossClosesTheTip)
{
    for (const int32_t variant : {0, 1})
    {
        SCOPED_TRACE("variant " + std::to_string(variant));
        // Both menus stay in the scene until TearDown, so each pass gives its menu a name of its
        // own.
        SGS_TutorialMenu* menu = Menu(variant ? u"clickedb" : u"clicked", variant);
        ASSERT_NE(menu, nullptr);
        menu->TutorialMenu_PlaceAt({100, 280, 140, 320});
        CON_Array1D<MOS_StringT<24, 1>> pages;
        for (const char16_t* page : {u"one", u"two", u"three"})
            pages.Array_Append(MOS_StringT<24, 1>(MOS_StringTemp(page)));
        menu->TutorialMenu_SetPages(pages);
        Beats(3);
        // Clicks the middle of the button's anchor bitmap through the application window. An
        // ASSERT inside only leaves the lambda, which is why each call is wrapped in
        // ASSERT_NO_FATAL_FAILURE. The button's name serves for the failure message only; the
        // rectangle comes from "area".
        const auto click = [&](const char16_t* button, const char16_t* area)
        {
            PIG_Rectangle rect{};
            ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(Find(menu, area), rect), 1) << Narrow(button);
            const int32_t x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
            // The pointer is moved onto the button before it is pressed, and two beats after each
            // event let the window deal with it before the next one.
            for (const auto kind : {port::desktop::SystemEvent::PointerMove, port::desktop::SystemEvent::ButtonDown,
                                    port::desktop::SystemEvent::ButtonUp})
            {
                ASSERT_TRUE(PostWindowEvent(kind, x, y, 0, 0, {}, 1));
                Beats(2);
            }
        };
        // A missing text node gives "none", which differs from all page texts and shows up in the
        // failure message.
        const auto shownText = [&]
        {
            auto* text = USI_Node_Text::DynamicCast(Find(menu, u"HelpText"));
            return text ? Narrow(text->Text) : std::string("none");
        };
        EXPECT_EQ(shownText(), "one");
        ASSERT_NO_FATAL_FAILURE(click(u"NextButton", u"NextButtonCA"));
        EXPECT_EQ(menu->TutorialMenu_GetPage(), 1);
        EXPECT_EQ(shownText(), "two");
        ASSERT_NO_FATAL_FAILURE(click(u"NextButton", u"NextButtonCA"));
        EXPECT_EQ(menu->TutorialMenu_GetPage(), 2);
        // One page back, from 2 to 1, so the text has to be "two" again rather than "one".
        ASSERT_NO_FATAL_FAILURE(click(u"PrevButton", u"PrevButtonCA"));
        EXPECT_EQ(menu->TutorialMenu_GetPage(), 1);
        EXPECT_EQ(shownText(), "two");
        ASSERT_NO_FATAL_FAILURE(click(u"SkipButton", u"SkipButtonCA"));
        Beats(8);
        EXPECT_TRUE(menu->Menu_IsHidden());
    }
}

TEST_F(TutorialScreen, TheOrderFollowsTheTargetWindowAndTouchesAreTold)
{
    SGS_TutorialMenu* menu = Menu(u"order");
    SGS_Menu* target = Window(u"target", "gui/tuttarget.usi");
    ASSERT_TRUE(menu && target);
    target->Menu_Start({400, 300}, 0, 0, 1);
    target->Menu_Show(0, 0, 0.0f);
    Beats(2);
    // The order of a menu that points at nothing yet.
    EXPECT_EQ(menu->TutorialMenu_GetOrder(), 40);
    EXPECT_EQ(menu->TutorialMenu_PointAtMenuNode(target, Find(target, u"Picture")), 1);
    // While it points at a node of a window, the order is tied to that window: a layer of 12 would
    // give 11.
    EXPECT_EQ(menu->TutorialMenu_GetOrder(), target->Menu_GetLayer() - 1);
    EXPECT_EQ(menu->TutorialMenu_HasSceneTarget(), 0);
    // A scene point as the new target ends the tie to the window, so the order is 40 again further
    // down, and the menu becomes draggable.
    EXPECT_EQ(menu->TutorialMenu_PointAtScenePoint(m_Scene, {10, 10}), 1);
    EXPECT_EQ(menu->TutorialMenu_HasSceneTarget(), 1);
    EXPECT_EQ(menu->Member_IsDraggable(), 1);
    EXPECT_EQ(menu->TutorialMenu_GetOrder(), 40);

    // A touch sets "tutorialtouched"; it goes back to 0 on the first frame more than 1 s after.
    menu->MemberTouched.Event_Fire(SGS_Member::ST_ENTERED);
    // The touch event is fired directly on the menu, so no pointer has to be moved for this check.
    EXPECT_EQ(m_Touched->S32_GetValue(0), 1);
    menu->MemberTouched.Event_Fire(SGS_Member::ST_LEFT);
    // The loop below stops at the first frame later than 0.95 s after the release. For a release
    // at 2.0 that is just after 2.95, where the option must still be 1; the three beats that
    // follow have to carry the time past 3.0. This holds for beats shorter than 0.05 s that
    // together cover the rest.
    const float released = menu->TutorialMenu_GetTouchReleaseTime();
    while (m_Scene->Scene_GetTime() <= released + 1.0f - 0.05f) Beats(1);
    EXPECT_EQ(m_Touched->S32_GetValue(0), 1);
    Beats(3);
    EXPECT_EQ(m_Touched->S32_GetValue(0), 0);
}

// The tip's "Tutorial hint" heading shows inside the tip's back while the user's pointer touches the
// tip, in both layouts, and goes again when the pointer leaves it.
TEST_F(TutorialScreen, TheHeadingShowsInsideTheTipOnlyWhileThePointerTouchesIt)
{
    for (const int32_t variant : {0, 1})
    {
        SCOPED_TRACE("variant " + std::to_string(variant));
        SGS_TutorialMenu* menu = Menu(variant ? u"headingb" : u"heading", variant);
        ASSERT_NE(menu, nullptr);
        menu->TutorialMenu_SetArrowCode(0);
        // Both passes put the tip at the same place, well away from (700, 560), the point used
        // later for the pointer outside.
        menu->TutorialMenu_PlaceAt({100, 280, 140, 320});
        Beats(2);
        auto* heading = USI_Node_Window::DynamicCast(Find(menu, u"ToolTipWindow"));
        ASSERT_NE(heading, nullptr);
        const auto shown = [heading]
        {
            // A window that is still opening counts as shown, as only a few beats pass after the
            // move.
            return heading->state == USI_Node_Window::STATE_SHOWN ||
                   heading->state == USI_Node_Window::STATE_SHOWING;
        };
        EXPECT_FALSE(shown());
        PIG_Rectangle back{};
        // The middle of the back is the point touched. The same rectangle then serves as the frame
        // in which the heading's text has to lie on all four sides.
        ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(Find(menu, u"ToolTipBack"), back), 1);
        ASSERT_TRUE(PostWindowEvent(port::desktop::SystemEvent::PointerMove, (back.left + back.right) / 2,
                                    (back.top + back.bottom) / 2, 0, 0, {}, 1));
        Beats(3);
        EXPECT_TRUE(shown());
        PIG_Rectangle text{};
        ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(Find(menu, u"ToolTipText"), text), 1);
        EXPECT_GE(text.left, back.left) << text.left << " in " << back.left << ".." << back.right;
        EXPECT_LE(text.right, back.right) << text.right << " in " << back.left << ".." << back.right;
        EXPECT_GE(text.top, back.top) << text.top << " in " << back.top << ".." << back.bottom;
        EXPECT_LE(text.bottom, back.bottom) << text.bottom << " in " << back.top << ".." << back.bottom;
        // Away over the empty scene.
        ASSERT_TRUE(PostWindowEvent(port::desktop::SystemEvent::PointerMove, 700, 560, 0, 0, {}, 1));
        Beats(3);
        EXPECT_FALSE(shown());
        // The tip of the first pass would otherwise still lie where the second one is placed and
        // could take the pointer from it.
        menu->Menu_Hide(0.0f, 0.0f);
        Beats(2);
    }
}

TEST_F(TutorialScreen, LayoutsWithoutTheirOptionalNodes)
{
    using L = WindowLayouts;
    // The text enables the button, so an enabled button after the layout means that the menu left
    // it alone, and a disabled one that the menu switched it off.
    const std::string ok = L::Node(0, "Button", "OkButton",
                                   "IsEnabled = 1\nClickArea_String = \"OkCA\"\nAction_String = \"OK\"\n",
                                   L::Node(0, "Bitmap", "OkCA",
                                           "FileName_String = \"gui\\\\default\\\\skin\\\\arrow.tga\"\n"
                                           "BitPerPixel_Enum = \"32\"\n"));
    // Here the button hangs directly under the root, without the groups "Area" and "PosHints". In
    // the layout after it both groups exist, but there is no "ToolTipBack"; the first layout has
    // none either.
    m_Layouts->Layout("tutnoarea", L::Root("NoArea", ok));
    m_Layouts->Layout("tutnoback", L::Root("NoBack", L::Node(0, "Group", "Area", "", ok) + L::Node(1, "Group", "PosHints")));
    // Without its area the button keeps the 1 of its text; with the area the menu disables it, as
    // it does in the full layout.
    const struct
    {
        const char* usi;
        int32_t okEnabled;
    } rows[] = {{"gui/tutnoarea.usi", 1}, {"gui/tutnoback.usi", 0}};
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.usi);
        // The names are bare0 and bare1. One character is used for the index, so this form serves
        // for up to ten rows.
        const std::u16string name = u"bare" + std::u16string(1, char16_t(u'0' + index++));
        auto* menu = Keep(m_Scene->CreateMember<SGS_TutorialMenu>(MOS_StringTemp(name.c_str()), nullptr, 0));
        ASSERT_NE(menu, nullptr);
        auto* usi = menu->FindNode<DAB_String>(u"usi");
        ASSERT_NE(usi, nullptr);
        // The template's own path is replaced before TutorialMenu_Layout, which is the call that
        // reads it.
        usi->String_SetValue(MOS_StringTemp(SGS_Menu::Text(row.usi)), 0);
        menu->TutorialMenu_Layout(0);
        menu->Menu_Show(0, 0, 0.0f);
        Beats(1);
        EXPECT_EQ(Enabled(menu, u"OkButton"), row.okEnabled);
        // Without "ToolTipBack" the menu is not placed.
        PIG_Point before, after;
        menu->Menu_GetScreenPosition(before, 0, 1);
        menu->TutorialMenu_PlaceAt({300, 300, 340, 340});
        menu->Menu_GetScreenPosition(after, 0, 1);
        EXPECT_EQ(before, after);
    }
}

TEST_F(TutorialScreen, AStepBuildsItsMenuInTheAppletsSceneAndDeletesItAgain)
{
    StateLog log;
    auto step = std::make_unique<SGS_TutorialStep>();
    // The menu is created under the step's name, which is how FindMember looks it up below.
    step->Node_SetName(u"hint");
    auto* arrow = new DAB_String();
    arrow->Node_SetName(u"menu");
    step->Node_ChildAttach(arrow);
    // Row 0 holds the arrow and row 1 the layout: "LB" becomes arrow code 7, and "Below" selects
    // tutorialmenu_b.usi.
    arrow->Value_SetCount(2);
    arrow->String_SetValue(u"LB", 0);
    arrow->String_SetValue(u"Below", 1);
    auto* todo = new DAB_String();
    todo->Node_SetName(u"todo");
    step->Node_ChildAttach(todo);
    todo->Value_SetCount(2);
    todo->String_SetValue(u"First page", 0);
    todo->String_SetValue(u"Second page", 1);
    // The 0 after the applet type makes this an information step, one that is finished by OK. That
    // is why the OK button is enabled below, although a freshly laid out menu has it disabled.
    step->TutorialStep_SetOrder(AT::AT_SCENE, 0, -1, -1, 0);

    step->TutorialStep_Start();
    ASSERT_EQ(step->TutorialStep_ShowMenu(AT::AT_SCENE), 1);
    SGS_TutorialMenu* menu = step->TutorialStep_GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(m_Scene->FindMember<SGS_TutorialMenu>(u"hint"), menu);
    EXPECT_EQ(menu->TutorialMenu_GetArrowCode(), 7);
    EXPECT_EQ(menu->TutorialMenu_GetLayoutName(), SGS_Menu::Text(u"gui/tutorialmenu_b.usi"));
    EXPECT_EQ(menu->TutorialMenu_GetPageCount(), 2);
    EXPECT_EQ(Enabled(menu, u"OkButton"), 1);
    // OK finishes the information step completed (its "completed" child is missing: not kept).
    Release(menu, u"OkButton");
    // Finishing by OK does not take the menu away at once; the step still holds it.
    EXPECT_EQ(step->TutorialStep_GetMenu(), menu);

    // A second show replaces the menu; the stop deletes it.
    RTTI_Reference<SGS_TutorialMenu> first(menu);
    ASSERT_EQ(step->TutorialStep_ShowMenu(AT::AT_SCENE), 1);
    // The old menu is compared through a reference, not through its raw pointer. The new menu
    // might be allocated at the address of the deleted one, and equal addresses would then look
    // like the same menu.
    EXPECT_EQ(first.Get() == step->TutorialStep_GetMenu(), false);
    EXPECT_EQ(m_Scene->FindMember<SGS_TutorialMenu>(u"hint"), step->TutorialStep_GetMenu());
    step->TutorialStep_Stop();
    EXPECT_EQ(step->TutorialStep_GetMenu(), nullptr);
    EXPECT_EQ(m_Scene->FindMember<SGS_TutorialMenu>(u"hint"), nullptr);

    // "menu" of another class: no menu, the step runs on.
    step->Node_ChildDetach(arrow);
    delete arrow;
    auto* number = new DAB_S32();
    number->Node_SetName(u"menu");
    step->Node_ChildAttach(number);
    // The child is found by its name but is no string, so no menu can be built from it and the
    // call returns 0.
    EXPECT_EQ(step->TutorialStep_ShowMenu(AT::AT_SCENE), 0);
}

TEST_F(TutorialScreen, TheWatchdogFollowsAButtonOfAWindow)
{
    SGS_Menu* window = Window(u"target", "gui/tuttarget.usi");
    ASSERT_NE(window, nullptr);
    WD dog;
    StateLog log;
    EVS_Connect(dog.TargetChangedState, &dog, &log, log.h[0], &StateLog::OnState);
    // Class and name of the window, then the button and the bitmap that marks its place. The
    // bitmap is what the visibility is measured on.
    dog.WatchDog_WatchButton(AT::AT_SCENE, u"TST_TutorialTarget", u"target", u"Press", u"CA2");
    // Not started yet: the button is not there, the search goes on.
    Heartbeat();
    EXPECT_EQ(log.Take(), std::vector<int32_t>{});
    window->Menu_Start({400, 300}, 0, 0, 1);
    window->Menu_Show(0, 0, 0.0f);
    Beats(2);
    // One frame of the scene, one heartbeat of the hub, and the changes that came of it.
    const auto beat = [&]
    {
        Beats(1);
        Heartbeat();
        return log.Take();
    };
    const auto moveTo = [&](int x, int y)
    {
        window->Menu_SetPosition(MAT_Vector2{float(x), float(y)}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
        Beats(2);
    };
    // Found and visible are told on separate heartbeats, even though the button is in view from
    // the start.
    EXPECT_EQ(beat(), std::vector<int32_t>{WD::TARGET_FOUND});
    EXPECT_EQ(dog.WatchDog_GetButton(), USI_Node_Button::DynamicCast(Find(window, u"Press")));
    EXPECT_EQ(beat(), std::vector<int32_t>{WD::TARGET_VISIBLE});
    // 2 means wholly on the canvas and 1 partly; both count as visible, so going from 2 to 1 is
    // not reported as a change.
    EXPECT_EQ(dog.WatchDog_GetNodeVisibility(), 2);
    // Half outside the canvas: still visible.
    PIG_Rectangle rect;
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(Find(window, u"CA2"), rect));
    // Moves the window by the distance from the bitmap's middle to the right edge. If the middle
    // lies at 410, the window goes to 400 + 390 = 790 and half of the bitmap stays inside 800.
    moveTo(400 + (800 - (rect.left + rect.right) / 2), 300);
    EXPECT_EQ(dog.WatchDog_GetNodeVisibility(), 1);
    EXPECT_EQ(beat(), std::vector<int32_t>{});
    // Wholly outside: hidden; back: visible.
    moveTo(2000, 300);
    EXPECT_EQ(beat(), std::vector<int32_t>{WD::TARGET_HIDDEN});
    moveTo(400, 300);
    EXPECT_EQ(beat(), std::vector<int32_t>{WD::TARGET_VISIBLE});
    // A click: activated, the state stays visible.
    USI_Node_Button* button = dog.WatchDog_GetButton();
    ASSERT_NE(button, nullptr);
    // The click is reported from within the event, without waiting for a heartbeat.
    // TARGET_ACTIVATED is only told to the listeners and never becomes the watchdog's state.
    button->ButtonClicked.Event_Fire(MOS_StringT<24, 1>());
    EXPECT_EQ(log.Take(), std::vector<int32_t>{WD::TARGET_ACTIVATED});
    EXPECT_EQ(dog.WatchDog_GetState(), WD::TARGET_VISIBLE);
    EXPECT_EQ(beat(), std::vector<int32_t>{});
    // Another applet type missing: nothing changes.
    SGX_Applet* active = m_Hub->TutorialAppState_GetActiveApplet();
    // The applet is taken away before the window is deleted, so that the heartbeat in between has
    // no applet in which to look for the loss.
    m_Hub->TutorialAppState_SetActiveApplet(nullptr);
    DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
    DAB_Node* gone = window;
    // TearDown meets this window again through its reference, finds null and skips it.
    factory->Factory_DeleteNode(&gone, 0, 1);
    EXPECT_EQ(beat(), std::vector<int32_t>{});
    EXPECT_EQ(dog.WatchDog_GetState(), WD::TARGET_VISIBLE);
    // With the applet back, the closed window is lost once and everything is forgotten.
    m_Hub->TutorialAppState_SetActiveApplet(active);
    // After the loss the watch is over: kind, names and pointers are cleared, and a further
    // heartbeat reports nothing more. To follow the window again, a new watch call is needed.
    EXPECT_EQ(beat(), std::vector<int32_t>{WD::TARGET_LOST});
    EXPECT_EQ(dog.WatchDog_GetState(), WD::TARGET_SEARCHING);
    EXPECT_EQ(dog.WatchDog_GetKind(), WD::TK_NONE);
    EXPECT_EQ(dog.WatchDog_GetWindow(), nullptr);
    EXPECT_EQ(dog.WatchDog_GetButton(), nullptr);
    EXPECT_TRUE(dog.WatchDog_GetButtonName().StringMemory_IsEmpty());
    EXPECT_TRUE(dog.WatchDog_GetWindowName().StringMemory_IsEmpty());
    EXPECT_EQ(beat(), std::vector<int32_t>{});
}

TEST_F(TutorialScreen, TheWatchdogFindsABitmapAndStaysIdleWithoutHub)
{
    SGS_Menu* window = Window(u"pictures", "gui/tuttarget.usi");
    ASSERT_NE(window, nullptr);
    window->Menu_Start({200, 200}, 0, 0, 1);
    window->Menu_Show(0, 0, 0.0f);
    Beats(2);
    WD dog;
    StateLog log;
    EVS_Connect(dog.TargetChangedState, &dog, &log, log.h[0], &StateLog::OnState);
    dog.WatchDog_WatchBitmap(AT::AT_SCENE, u"TST_TutorialTarget", u"pictures", u"Picture");
    // Two heartbeats are needed, the first for found and the second for visible.
    Heartbeat();
    Heartbeat();
    EXPECT_EQ(log.Take(), (std::vector<int32_t>{WD::TARGET_FOUND, WD::TARGET_VISIBLE}));
    EXPECT_NE(dog.WatchDog_GetBitmap(), nullptr);
    // An empty name leaves it reset.
    dog.WatchDog_WatchBitmap(AT::AT_SCENE, u"TST_TutorialTarget", u"pictures", u"");
    // The new call has ended the earlier watch without reporting the bitmap as lost, so the log
    // stays empty.
    Heartbeat();
    EXPECT_EQ(log.Take(), std::vector<int32_t>{});
    EXPECT_EQ(dog.WatchDog_GetKind(), WD::TK_NONE);
    // Without hub nothing is connected.
    m_Hub.reset();
    dog.WatchDog_WatchBitmap(AT::AT_SCENE, u"TST_TutorialTarget", u"pictures", u"Picture");
    // A hub made after the watch call does not pick the watchdog up. The hub has to exist when the
    // watch begins.
    SGS_TutorialAppState late;
    late.TutorialAppState_SetActiveApplet(reinterpret_cast<SGX_Applet*>(&m_Applet));
    late.TutorialAppState_Heartbeat(1.0f);
    EXPECT_EQ(log.Take(), std::vector<int32_t>{});
    EXPECT_EQ(dog.WatchDog_GetState(), WD::TARGET_SEARCHING);
}

namespace
{
// A step of the test's own kind: it watches a bitmap (information) or a button (action) of the
// target window, builds its menu beside the target once found, and is earned by a click.
class TutTestStep : public SGS_TutorialStep
{
    RTTI_DECLARE_CLASS_INLINE(TutTestStep, "TST_TutorialStep", SGS_TutorialStep)

public:
    // m_Button has to be set before the start, as it decides here what is watched and again in
    // OnTarget what the arrow points at.
    void TutorialStep_Start() override
    {
        SGS_TutorialStep::TutorialStep_Start();
        if (m_Button)
            m_WatchDog.WatchDog_WatchButton(m_AppletType, u"TST_TutorialTarget", u"target", u"Press", u"CA2");
        else
            m_WatchDog.WatchDog_WatchBitmap(m_AppletType, u"TST_TutorialTarget", u"target", u"Picture");
        EVS_Connect(m_WatchDog.TargetChangedState, &m_WatchDog, this, m_KindHandler, &TutTestStep::OnTarget);
    }
    void OnTarget(const EVS_RecordT<WD::TARGET_STATE>& record)
    {
        SGS_Menu* window = m_WatchDog.WatchDog_GetWindow();
        // GetMenu is used only after ShowMenu has returned nonzero, since a step whose menu cannot
        // be built has none. The order of the two conditions matters as well: only TARGET_FOUND
        // may build a menu, because a second show replaces the first.
        if (record.Arg<0>() == WD::TARGET_FOUND && TutorialStep_ShowMenu(m_AppletType))
        {
            if (m_Button)
                TutorialStep_GetMenu()->TutorialMenu_PointAtNamedNode(window, m_WatchDog.WatchDog_GetButton(), u"CA2");
            else
                TutorialStep_GetMenu()->TutorialMenu_PointAtMenuNode(window, m_WatchDog.WatchDog_GetBitmap());
        }
        // The earned flag is what sets this apart from OK, which only completes a step. In the
        // applet test it leads to the web request.
        if (record.Arg<0>() == WD::TARGET_ACTIVATED) TutorialStep_Finish(FF_COMPLETED | FF_EARNED);
    }

    int32_t m_Button = 0;
    EVS_HandlerTemplate<TutTestStep> m_KindHandler;
};

// Adds a string child with one element for each row. The count is set before the elements are
// written, and the parent holds the node from then on.
DAB_String* TutStrings(DAB_Node* parent, const char16_t* name, std::initializer_list<const char16_t*> rows)
{
    auto* node = new DAB_String();
    node->Node_SetName(name);
    parent->Node_ChildAttach(node);
    node->Value_SetCount(int32_t(rows.size()));
    int32_t row = 0;
    for (const char16_t* text : rows) node->String_SetValue(text, row++);
    return node;
}
} // namespace

TEST_F(TutorialScreen, TheTutorialAppletLeadsThroughABitmapHintAndAnEarnedButton)
{
    using E = port::desktop::SystemEvent;
    nettest::LoopbackHttpServer server;
    // A static setting of the web thread, so it is put back to 0 at the end of the test for those
    // that follow.
    NET_WebRequestThread::WebRequestThread_SetPassMs(1);
    // The web requester against the loopback host, as the application controller connects it.
    DAB_Node* root = m_Graph.SceneGraph_GetRoot();
    auto* url = root->FindNode<DAB_String>(u"connection.webapiurl");
    ASSERT_NE(url, nullptr);
    // The address goes into the settings before the requester is started, so its requests reach
    // the loopback server.
    url->String_SetValue(OS_ToString(port::kernel::Utf8ToUtf16(server.url(""))), 0);
    auto* requester = root->FindNode<SGB_WebRequester>(u"base.webrequester");
    ASSERT_NE(requester, nullptr);
    requester->m_Token = u"TOK-9";
    requester->WebRequester_Start();
    // As the application controller installs it.
    SGX_AppletWeb::Role_Install(requester);

    // The step list: an information step at the bitmap ("R"), then an action step at the button.
    DAB_Node* folder = root->FindNode<DAB_Node>(u"scene.tutorial");
    ASSERT_NE(folder, nullptr);
    // The program's own step list makes way for the test's.
    if (DAB_Node* own = folder->Node_FindNode(MOS_StringTemp(u"steplist")))
        m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&own, 0, 1);
    auto* list = new SGS_TutorialStepList();
    // The applet finds the list by this name in this folder, which the check after its start
    // confirms. That is also why the program's own list had to be deleted first.
    list->Node_SetName(u"steplist");
    folder->Node_ChildAttach(list);
    auto* steps = new DAB_Node();
    steps->Node_SetName(u"steps");
    list->Node_ChildAttach(steps);
    auto* scene = new DAB_Node();
    scene->Node_SetName(u"scene");
    list->Node_ChildAttach(scene);
    // Each row begins with the name of a step under "steps"; the second field is 0 for an
    // information step and 1 for an action step. The rows give the order in which the steps run.
    TutStrings(scene, u"order", {u"info,0,-,-1,-1,0", u"press,1,-,-1,-1,0"});
    TutTestStep* steps2[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        auto* step = new TutTestStep();
        step->Node_SetName(i ? u"press" : u"info");
        step->m_Button = i;
        steps->Node_ChildAttach(step);
        TutStrings(step, u"menu", {u"R"});
        TutStrings(step, u"todo", {i ? u"Press the button." : u"This is a picture."});
        // Holds the mark that the step is done. Without this child the completion would not be
        // kept and TutorialStep_IsCompleted could not be checked below.
        auto* completed = new DAB_S32();
        completed->Node_SetName(u":completed");
        step->Node_ChildAttach(completed);
        completed->Value_SetCount(1);
        steps2[i] = step;
    }
    // TearDown deletes the list, and the steps attached beneath it go with it.
    Keep(list);

    // The target window; the button at the right edge of the screen.
    SGS_Menu* window = Window(u"target", "gui/tuttarget.usi");
    ASSERT_NE(window, nullptr);
    // For the first step the window stands well inside the screen, so that the side "R" fits; it
    // is moved to the right edge only before the second step.
    window->Menu_Start({300, 200}, 0, 0, 1);
    window->Menu_Show(0, 0, 0.0f);
    Beats(3);

    SGX_Applet* applet = m_Applets->AppletController_AppletCreate(u"SGX_Tutorial", u"0");
    ASSERT_TRUE(RTTI_IsKindOf(applet, SGX_Tutorial::GetStaticClass()));
    auto* tutorial = static_cast<SGX_Tutorial*>(applet);
    tutorial->Tutorial_Start();
    ASSERT_EQ(tutorial->Tutorial_GetStepList(), list);
    SGS_Scene* own = tutorial->Applet_GetScene();
    ASSERT_NE(own, nullptr);
    const float started = own->Scene_GetTime();
    // Time is measured on the applet's own scene, the clock its delays are checked against here.
    // The run ends on the first beat at or after the wanted time, so it may overshoot by a beat.
    const auto runFor = [&](float seconds)
    {
        const float until = own->Scene_GetTime() + seconds;
        while (own->Scene_GetTime() < until) Beats(1);
    };

    // Two seconds after the start the step begins; the first menu shows beside its bitmap with
    // the arrow of "R" at the bitmap's right edge.
    runFor(1.9f);
    // At 1.9 s the wait of two seconds is not over, so there must be no menu yet. After the next
    // run, at about 2.8 s, the menu has to be there.
    EXPECT_EQ(steps2[0]->TutorialStep_GetMenu(), nullptr);
    runFor(0.9f);
    SGS_TutorialMenu* first = steps2[0]->TutorialStep_GetMenu();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->Menu_IsHidden());
    EXPECT_LE(own->Scene_GetTime() - started, 3.0f);
    // Time for the show's zoom to end, before positions and pixels are read.
    runFor(0.3f);
    EXPECT_EQ(ArrowChild(first), 1);
    PIG_Rectangle picture;
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(Find(window, u"Picture"), picture));
    const PIG_Bitmap32 shot = Capture();
    // The arrow's tip touches the picture's right edge at half its height, so a point 6 pixels
    // further right lies on the arrow. Much red and little blue there show that it was really
    // drawn.
    const auto arrow = Rgb(shot, picture.right + 6, (picture.top + picture.bottom) / 2);
    EXPECT_GT(arrow[0], 180);
    EXPECT_LT(arrow[2], 80);

    // OK ends it (completed, not earned); the next step points at the button on the right edge
    // and stands on its left.
    window->Menu_SetPosition(MAT_Vector2{760.0f, 200.0f}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    // The window has been moved before this release, so the second step finds the button already
    // at its new place.
    Release(first, u"OkButton");
    EXPECT_EQ(steps2[0]->TutorialStep_IsCompleted(), 1);
    runFor(1.5f);
    SGS_TutorialMenu* second = steps2[1]->TutorialStep_GetMenu();
    ASSERT_NE(second, nullptr);
    runFor(0.3f);
    // Child 2 is arrow code 1. The step asks for "R", but beside the right edge there is no room
    // for it.
    EXPECT_EQ(ArrowChild(second), 2);
    // The first step is completed but not earned, and for that nothing is sent.
    EXPECT_TRUE(server.requests().empty());

    // A click on the button through the application window earns the step.
    PIG_Rectangle press;
    // Read only now, after the move, as the click needs the button's present place.
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(Find(window, u"CA2"), press));
    const int x = (press.left + press.right) / 2, y = (press.top + press.bottom) / 2;
    for (E::Kind kind : {E::PointerMove, E::ButtonDown, E::ButtonUp})
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y));
        Beats(1);
    }
    // The request is sent by another thread, so the test waits for it instead of counting beats.
    EXPECT_TRUE(server.waitForRequests(1));
    if (!server.requests().empty())
    {
        const nettest::HttpRequestRecord request = server.requests().back();
        EXPECT_EQ(request.target, "/api3/tutorial");
        // Searching backwards from position 0 finds the text only at the very start of the body,
        // so the request has to begin with the earned step's name.
        EXPECT_EQ(request.body.rfind("type=press&", 0), 0u) << request.body;
    }
    EXPECT_EQ(steps2[1]->TutorialStep_IsCompleted(), 1);
    // The requester is stopped while the server still exists, and its role is taken back before
    // the test ends.
    requester->WebRequester_Stop();
    SGX_AppletWeb::Role_Remove(requester);
    NET_WebRequestThread::WebRequestThread_SetPassMs(0);
}

TEST_F(TutorialScreen, TheWatchdogFollowsAnAvatarAndWhatIsChainedToIt)
{
    auto* own = Keep(static_cast<SGS_User*>(m_Scene->Scene_CreateMember(u"SGS_User", u"own", m_Scene->Scene_GetMemberNode())));
    auto* other = Keep(static_cast<SGS_User*>(m_Scene->Scene_CreateMember(u"SGS_User", u"other", m_Scene->Scene_GetMemberNode())));
    auto* hat = Keep(static_cast<SGS_Visual*>(m_Scene->Scene_CreateMember(u"SGS_Visual", u"hat", m_Scene->Scene_GetMemberNode())));
    // The casts above are not checked at run time; this makes sure that the factory really made
    // avatars before they are used as such.
    ASSERT_TRUE(RTTI_IsKindOf(own, SGS_User::GetStaticClass()) && RTTI_IsKindOf(other, SGS_User::GetStaticClass()));
    ASSERT_NE(hat, nullptr);
    hat->Visual_GetGraph()->VisualGraph_ChainTo(own->Visual_GetGraph(), 0);
    TST_GetTutorialApplets().appletUser = [own](SGX_Applet*) { return own; };
    // Fires the scene's selection event directly, without a pick by the pointer.
    const auto select = [&](SGS_Member* member)
    { m_Scene->MemberSelected.Event_Fire(member, SGS_Member::ST_ENTERED, SGS_ScenePick::BUTTON_TYPE(0)); };

    WD dog;
    StateLog log;
    EVS_Connect(dog.TargetChangedState, &dog, &log, log.h[0], &StateLog::OnState);
    // All three ways have to end at the same avatar. In the last one the member given is only a
    // visual, so the watchdog falls back to the user that the applet hook returns.
    struct Row
    {
        const char* what;
        std::function<void()> watch;
    } rows[] = {
        {"the applet's avatar", [&] { dog.WatchDog_WatchAppletUser(AT::AT_SCENE); }},
        {"an avatar given", [&] { dog.WatchDog_WatchUser(AT::AT_SCENE, own); }},
        {"a non-avatar given: the applet's own", [&] { dog.WatchDog_WatchUser(AT::AT_SCENE, hat); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each call begins a new watch, so every row has to report found again, although the
        // avatar was already known.
        row.watch();
        Heartbeat();
        // Found; not renderable yet, so not visible.
        EXPECT_EQ(log.Take(), std::vector<int32_t>{WD::TARGET_FOUND});
        EXPECT_EQ(dog.WatchDog_GetUser(), own);
        Heartbeat();
        EXPECT_EQ(log.Take(), std::vector<int32_t>{});
        EXPECT_EQ(WD::WatchDog_IsTargetShown(own), 0);
        // The chained hat counts as the avatar; another avatar does not.
        select(hat);
        select(other);
        // Two selections but one report: it stems from the hat, since "other" has no link to the
        // watched avatar.
        EXPECT_EQ(log.Take(), std::vector<int32_t>{WD::TARGET_ACTIVATED});
    }
    // A visual target: found when given, activated when selected.
    dog.WatchDog_WatchVisual(AT::AT_SCENE, other);
    Heartbeat();
    select(other);
    // Selecting a different visual must add nothing to the log.
    select(own);
    EXPECT_EQ(log.Take(), (std::vector<int32_t>{WD::TARGET_FOUND, WD::TARGET_ACTIVATED}));
    // The avatar deleted: lost once.
    dog.WatchDog_WatchUser(AT::AT_SCENE, own);
    Heartbeat();
    // Drops the report of the new watch, so that only the loss is left to compare.
    log.Take();
    // Cleared before the avatar is deleted, as the hook would go on returning its pointer.
    // TearDown of this fixture does not reset this hook.
    TST_GetTutorialApplets().appletUser = nullptr;
    // The hat outlives the avatar until TearDown, so the link between their graphs is cut first.
    hat->Visual_GetGraph()->VisualGraph_Unchain(0);
    DAB_Node* gone = own;
    m_Graph.SceneGraph_GetFactory()->Factory_DeleteNode(&gone, 0, 1);
    Heartbeat();
    // The second heartbeat shows that the loss is not reported again.
    Heartbeat();
    EXPECT_EQ(log.Take(), std::vector<int32_t>{WD::TARGET_LOST});
    EXPECT_EQ(dog.WatchDog_GetState(), WD::TARGET_SEARCHING);
}

TEST_F(TutorialScreen, TheHideDelayHidesTheMenuOrNever)
{
    // A delay of 0 hides the menu at the first heartbeat that checks it; -1 leaves it on the
    // screen.
    for (int32_t hide : {0, -1})
    {
        SCOPED_TRACE(hide);
        auto step = std::make_unique<SGS_TutorialStep>();
        step->Node_SetName(hide ? u"keeps" : u"hides");
        TutStrings(step.get(), u"menu", {u"T"});
        TutStrings(step.get(), u"todo", {u"Look here."});
        step->TutorialStep_SetOrder(AT::AT_SCENE, 1, -1, hide, 0);
        // Brings the hub to the scene's present time before the step starts.
        Heartbeat();
        step->TutorialStep_Start();
        ASSERT_EQ(step->TutorialStep_ShowMenu(AT::AT_SCENE), 1);
        SGS_TutorialMenu* menu = step->TutorialStep_GetMenu();
        menu->Menu_Show(0, 0, 0.0f);
        Beats(12);
        // This heartbeat lets the delay take effect, and the beats after it give the hiding time
        // to finish before the check.
        Heartbeat();
        Beats(12);
        EXPECT_EQ(menu->Menu_IsHidden(), hide == 0 ? 1 : 0);
        // The stop deletes the menu, so it does not need Keep and is gone from the scene before
        // the next pass.
        step->TutorialStep_Stop();
    }
}

TEST_F(TutorialScreen, AMovingVisualsBoxIsSteadiedByItsCornerAverages)
{
    SGS_TutorialMenu* menu = Menu(u"steady");
    ASSERT_NE(menu, nullptr);
    // The rows belong together: each starts from the averages the one before has left, so they can
    // be neither reordered nor run alone.
    const struct
    {
        const char* what;
        PIG_Rectangle box;
        PIG_Rectangle target;
    } rows[] = {
        // From the averages at (0, 0): every sample replaced; 0.8 of the width, 0.95 of the height.
        {"first box", {100, 100, 200, 300}, {100, 100, 180, 290}},
        {"10 pixels: averages unchanged", {110, 100, 210, 300}, {100, 100, 180, 290}},
        // m = 900: 8 pushes, means (107.5, 100) and (207.5, 300).
        {"30 pixels: 8 pushes", {130, 100, 230, 300}, {107, 100, 187, 290}},
        {"60 pixels: all samples replaced", {190, 100, 290, 300}, {190, 100, 270, 290}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // First row: the width 100 * 0.8 = 80 gives 100 to 180, the height 200 * 0.95 = 190 gives
        // 100 to 290. Third row: 8 pushes of a corner 30 further on move the mean by 7.5, which
        // fits 32 samples (30 * 8 / 32); 107.5 and 187.5 are then cut to 107 and 187.
        const PIG_Rectangle got = menu->TutorialMenu_SmoothBox(row.box);
        // Compared as vectors, so that a failure prints all four numbers of both rectangles.
        EXPECT_EQ((std::vector<int32_t>{got.left, got.top, got.right, got.bottom}),
                  (std::vector<int32_t>{row.target.left, row.target.top, row.target.right, row.target.bottom}));
    }
}
