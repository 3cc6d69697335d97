// Scene windows on the real application window and render device: a window of the kit frame and a
// kit button starts hidden at its stored offset and zooms in when shown, a second window pressed
// through the application window's mouse messages comes to the front and covers the first, the
// tool tip window of the tool-tip applet shows the button's tip below the pointer and hides it when
// the pointer leaves, and a window that closes when hidden is gone after its hide and the next tick.
// Beside it, on windows drawn for real: the hit test, the screen rectangles of nodes, the focus, and
// the area resets of a hidden scene and a deleted window.
#include "windows/scene_window_world.h"

#include "applets/service/sgx_tool_tip.h"
#include "application/src/application_main/sgb_factory.h"
#include "data/dab_value.h"
#include "render/scene/ren_menu.h"
#include "scene/sgs_scene.h"
#include "support/narrow.h"
#include "support/window_layouts.h"
#include "ui/usi_device.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_edit.h"
#include "windows/sgs_menu.h"
#include "windows/sgs_tool_tip.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace
{
namespace desk = port::desktop;

// A scene window whose layer and closing are the test's.
class CapabilityWindow : public SGS_Menu
{
    RTTI_DECLARE_CLASS_INLINE(CapabilityWindow, "TST_CapabilityWindow", SGS_Menu)

public:
    int32_t Menu_ClosesWhenHidden() override { return m_Closes; }
    int32_t Menu_GetLayer() override { return m_Layer; }

    int32_t m_Closes = 0;
    int32_t m_Layer = kLayer;
};

using Rgb3 = std::array<int, 3>;

int Distance(const Rgb3& a, const Rgb3& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The kit frame's fill (235, 240, 248) under a red or a green window colour.
bool Reddish(const Rgb3& c)
{
    return c[0] > 150 && c[1] < 100 && c[2] < 100;
}

bool Greenish(const Rgb3& c)
{
    return c[1] > 150 && c[0] < 100 && c[2] < 100;
}

std::string Corners(const PIG_Rectangle& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The kit frame (24 x 24) stretched to 72 x 48 around the window's point; a kit button at a
// quarter of its size 8 pixels below and 10 left of it; an 8 x 8 marker 20 left and 10 above.
std::string FramedLayout(bool button)
{
    using L = WindowLayouts;
    std::string children =
        L::Node(0, "Group", "body", "Scale_Vector3 = 3.0,2.0,1.0\n",
                L::Node(0, "Reference", "frame", "IncludeFileName_String = \"gui\\\\kit\\\\frame.usi\"\n"));
    if (button)
        children +=
            L::Node(
                1, "Group", "place", "Position_Vector3 = -10.0,8.0,0.0\nScale_Vector3 = 0.4,0.4,1.0\n",
                L::Node(0, "Reference", "press", "IncludeFileName_String = \"gui\\\\kit\\\\button.usi\"\n")) +
            L::Node(2, "Bitmap", "marker",
                    "Position_Vector3 = -20.0,-10.0,0.0\nFileName_String = "
                    "\"gui\\\\default\\\\skin\\\\frame_4.tga\"\n"
                    "BitPerPixel_Enum = \"32\"\n");
    return L::Root(button ? "CapabilityRoot" : "PlainRoot", children);
}

class WindowsOnScreen : public SceneWindowTest
{
protected:
    void SetUp() override
    {
        SceneWindowTest::SetUp();
        m_Layouts = std::make_unique<WindowLayouts>();
        m_Layouts->Layout("capwindow", FramedLayout(true));
        m_Layouts->Layout("capplain", FramedLayout(false));
        m_Layouts->Layout(
            "capedits",
            WindowLayouts::Root(
                "EditsRoot",
                WindowLayouts::Node(0, "Reference", "first",
                                    "IncludeFileName_String = \"gui\\\\kit\\\\edit.usi\"\n") +
                    WindowLayouts::Node(1, "Reference", "second",
                                        "Position_Vector3 = 0.0,40.0,0.0\n"
                                        "IncludeFileName_String = \"gui\\\\kit\\\\edit.usi\"\n")));
        SGS_GetSceneServices().sceneWindowClass = SGS_Menu::GetStaticClass();
        m_Graph.SceneGraph_GetFactory()->Factory_RegisterClass<CapabilityWindow>();
    }
    void TearDown() override
    {
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        for (const auto& made : m_Made)
            if (DAB_Node* node = made->Get()) factory->Factory_DeleteNode(&node, 0, 1);
        m_Made.clear();
        m_Layouts.reset();
        SceneWindowTest::TearDown();
    }
    void Send(desk::SystemEvent::Kind kind, int x, int y)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y));
        Beats(1);
    }
    // A window of the test class in the root scene with its layout and stored values, not started.
    CapabilityWindow* MakeWindow(const char16_t* name, const char* usi,
                                 const std::vector<int32_t>& offsetInit = {},
                                 const char* defaultControl = nullptr)
    {
        DAB_Factory* factory = m_Graph.SceneGraph_GetFactory();
        auto* window = static_cast<CapabilityWindow*>(
            m_Scene->Scene_CreateMember(u"TST_CapabilityWindow", name, m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        m_Made.push_back(std::make_unique<RTTI_Reference<SGS_Member>>(window));
        auto* value = static_cast<DAB_String*>(factory->Node_Create(u"dab_string", u"usi", 2));
        value->Value_SetCount(defaultControl ? 2 : 1);
        value->String_SetValue(MOS_StringTemp(SGS_Menu::Text(usi)), 0);
        if (defaultControl) value->String_SetValue(MOS_StringTemp(SGS_Menu::Text(defaultControl)), 1);
        window->Node_ChildAttach(value);
        if (!offsetInit.empty())
        {
            auto* offset = static_cast<DAB_S32*>(
                factory->Node_Create(u"dab_s32", u"offset_init", int32_t(offsetInit.size())));
            offset->Value_SetCount(int32_t(offsetInit.size()));
            for (size_t i = 0; i < offsetInit.size(); ++i) offset->S32_SetValue(offsetInit[i], int32_t(i));
            window->Node_ChildAttach(offset);
        }
        return window;
    }
    // The window the hit tests of the windows, in the order given, leave in a pick at the point.
    static SGS_Member* Picked(std::initializer_list<SGS_Menu*> windows, PIG_Point point)
    {
        SGS_ScenePick pick;
        pick.m_PickPoint = point;
        for (SGS_Menu* window : windows) window->Menu_HitTest(pick);
        return pick.m_Menu.Get();
    }

    std::unique_ptr<WindowLayouts> m_Layouts;
    std::vector<std::unique_ptr<RTTI_Reference<SGS_Member>>> m_Made;
};

// The offset origin of the 160 x 120 canvas is (80, 56): window A's stored initial offset
// (-30, -16) puts it at (50, 40), covering (14, 16) to (86, 64); B at (100, 60) covers (64, 36) to
// (136, 84). Both show the frame's fill between (75, 50) and their borders.
constexpr PIG_Point kA{50, 40}, kOverlap{75, 50}, kOnlyB{120, 70}, kOnlyA{70, 24}, kButton{28, 48};
} // namespace

TEST_F(WindowsOnScreen, AWindowZoomsInComesToTheFrontShowsItsTipAndCloses)
{
    using E = desk::SystemEvent;
    const PIG_Bitmap32 empty = Capture();

    // B first, then A, each brought to the front at its start: A lies in front of B.
    CapabilityWindow* b = MakeWindow(u"b", "gui/capplain.usi");
    ASSERT_NE(b, nullptr);
    b->m_Closes = 1;
    b->Member_SetColor({0.2f, 1.0f, 0.2f, 1.0f}, 0);
    b->Menu_Start({100, 60}, 0, 0, 1);
    b->Menu_Show(0, 0, 0.0f);
    CapabilityWindow* a = MakeWindow(u"a", "gui/capwindow.usi", {-30, -16});
    ASSERT_NE(a, nullptr);
    a->Member_SetColor({1.0f, 0.2f, 0.2f, 1.0f}, 0);
    a->Menu_Start({0, 0}, 0, 0, 1);

    // Hidden at its stored offset.
    EXPECT_TRUE(a->Menu_IsHidden());
    PIG_Point placed;
    a->Menu_GetScreenPosition(placed, 0, 0);
    EXPECT_EQ(placed, kA);
    Beats(1);
    const PIG_Bitmap32 hidden = Capture();
    EXPECT_LE(Distance(Rgb(hidden, kOnlyA.x, kOnlyA.y), Rgb(empty, kOnlyA.x, kOnlyA.y)), 6);

    // Shown: it grows from nothing to its full size in the 0.2 s after its start while it fades in.
    a->Menu_Show(0, 0, 0.4f);
    Beats(3);
    const PIG_Bitmap32 early = Capture();
    Beats(20);
    const PIG_Bitmap32 full = Capture();
    const float* bounds = a->Menu_GetRenderMenu()->Menu_GetBounds().m_Rect;
    EXPECT_NEAR(bounds[0], 14.0f, 1.0f);
    EXPECT_NEAR(bounds[1], 16.0f, 1.0f);
    EXPECT_NEAR(bounds[2], 86.0f, 1.0f);
    EXPECT_NEAR(bounds[3], 64.0f, 1.0f);
    const PIG_Point edge{17, 40};
    EXPECT_LE(Distance(Rgb(early, edge.x, edge.y), Rgb(empty, edge.x, edge.y)), 6);
    EXPECT_GT(Distance(Rgb(full, edge.x, edge.y), Rgb(empty, edge.x, edge.y)), 30);
    EXPECT_TRUE(Reddish(Rgb(full, kOnlyA.x, kOnlyA.y)));
    EXPECT_TRUE(Reddish(Rgb(full, kOverlap.x, kOverlap.y)));
    EXPECT_TRUE(Greenish(Rgb(full, kOnlyB.x, kOnlyB.y)));

    // A press on B through the application window brings B to the front: it covers A where they
    // overlap, and A still shows elsewhere.
    Send(E::PointerMove, kOnlyB.x, kOnlyB.y);
    Beats(2);
    Send(E::ButtonDown, kOnlyB.x, kOnlyB.y);
    Send(E::ButtonUp, kOnlyB.x, kOnlyB.y);
    Beats(2);
    EXPECT_EQ(m_Scene->Scene_GetFrontMenuOfLayer(a), b);
    EXPECT_LT(b->Menu_GetRenderMenu()->Menu_GetOrderStamp(), a->Menu_GetRenderMenu()->Menu_GetOrderStamp());
    const PIG_Bitmap32 pressed = Capture();
    EXPECT_TRUE(Greenish(Rgb(pressed, kOverlap.x, kOverlap.y)));
    EXPECT_TRUE(Reddish(Rgb(pressed, kOnlyA.x, kOnlyA.y)));

    // The tool-tip applet's window shows the button's tip 20 pixels below the resting pointer.
    SGX_Applet* made = m_Applets->AppletController_AppletCreate(u"SGX_ToolTip", u"tooltip");
    ASSERT_TRUE(RTTI_IsKindOf(made, SGX_ToolTip::GetStaticClass()));
    auto* applet = static_cast<SGX_ToolTip*>(made);
    applet->Applet_Start(nullptr);
    SGS_ToolTip* tip = applet->ToolTip_GetWindow();
    ASSERT_NE(tip, nullptr);
    Send(E::PointerMove, kButton.x, kButton.y);
    Beats(30);
    EXPECT_TRUE(tip->Menu_IsShown());
    EXPECT_EQ(tip->ToolTip_GetOwner(), a);
    EXPECT_EQ(Narrow(tip->ToolTip_GetText()), "Press the button");
    const PIG_Point size = tip->ToolTip_GetSize();
    const PIG_Point centre{kButton.x + size.x / 2, kButton.y + 20 + size.y / 2};
    tip->Menu_GetScreenPosition(placed, 0, 0);
    EXPECT_EQ(placed, centre);
    const PIG_Bitmap32 tipShown = Capture();
    EXPECT_GT(Distance(Rgb(tipShown, centre.x, centre.y), Rgb(pressed, centre.x, centre.y)), 60);

    // The pointer leaving the button hides it.
    Send(E::PointerMove, 150, 8);
    Beats(15);
    EXPECT_TRUE(tip->Menu_IsHidden());
    EXPECT_EQ(tip->ToolTip_GetOwner(), nullptr);
    const PIG_Bitmap32 tipHidden = Capture();
    EXPECT_LE(Distance(Rgb(tipHidden, centre.x, centre.y), Rgb(pressed, centre.x, centre.y)), 6);

    // B closes when hidden: after its hide the next tick deletes it, and A shows where B was.
    RTTI_Reference<SGS_Member> alive(b);
    EXPECT_EQ(b->Menu_Hide(0.2f, 0.0f), 1);
    for (int i = 0; i < 20 && !b->Menu_IsHidden(); ++i) Beats(1);
    ASSERT_TRUE(b->Menu_IsHidden());
    EXPECT_EQ(b->Menu_GetCloseRequested(), 1);
    Beats(1);
    m_Graph.SceneGraph_GetFactory()->Factory_GarbageCollect();
    EXPECT_EQ(alive.Get(), nullptr);
    Beats(2);
    const PIG_Bitmap32 closed = Capture();
    EXPECT_LE(Distance(Rgb(closed, kOnlyB.x, kOnlyB.y), Rgb(empty, kOnlyB.x, kOnlyB.y)), 6);
    EXPECT_TRUE(Reddish(Rgb(closed, kOverlap.x, kOverlap.y)));
}

TEST_F(WindowsOnScreen, HitTestsRectanglesFocusAndResetsOnWindowsDrawnForReal)
{
    CapabilityWindow* a = MakeWindow(u"a", "gui/capwindow.usi", {-30, -16});
    CapabilityWindow* b = MakeWindow(u"b", "gui/capplain.usi");
    ASSERT_TRUE(a && b);
    a->Menu_Start({0, 0}, 0, 0, 1);
    b->Menu_Start({100, 60}, 0, 0, 1);
    for (SGS_Menu* w : {static_cast<SGS_Menu*>(a), static_cast<SGS_Menu*>(b)}) w->Menu_Show(0, 0, 0.0f);
    Beats(10);
    REN_Menu* menuA = a->Menu_GetRenderMenu();
    const REN_RenderArea bounds = menuA->Menu_GetBounds();
    ASSERT_FALSE(bounds.RenderArea_IsEmpty());

    {
        SCOPED_TRACE("bounds and rectangles");
        const PIG_Point low{int32_t(std::ceil(bounds.m_Rect[0])), int32_t(std::ceil(bounds.m_Rect[1]))};
        const PIG_Point high{int32_t(bounds.m_Rect[2]), int32_t(bounds.m_Rect[3])};
        const struct
        {
            const char* what;
            PIG_Point at;
            bool hit;
        } rows[] = {
            {"lowest corner", low, true},
            {"highest corner", high, true},
            {"right of it", {high.x + 1, high.y}, false},
            {"below it", {high.x, high.y + 1}, false},
            {"left of it", {low.x - 1, low.y}, false},
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(Picked({a}, row.at), row.hit ? a : nullptr);
        }
        // Rectangles of unmarked nodes miss: the frame no longer takes the pointer, the button does.
        USI_Node* frame = a->Menu_GetWindow()->FindNodeByName(u"body");
        ASSERT_NE(frame, nullptr);
        frame->SetMarked(0);
        menuA->Menu_UpdateRenderArea(1);
        EXPECT_EQ(Picked({a}, kOnlyA), nullptr);
        EXPECT_EQ(Picked({a}, kButton), a);
        frame->SetMarked(1);
        menuA->Menu_UpdateRenderArea(1);
        EXPECT_EQ(Picked({a}, kOnlyA), a);
    }

    {
        SCOPED_TRACE("front of one layer, lower of two");
        // B was brought to the front last.
        EXPECT_EQ(Picked({a, b}, kOverlap), b);
        EXPECT_EQ(Picked({b, a}, kOverlap), b);
        const struct
        {
            int32_t layerOfA;
            SGS_Menu* picked;
        } rows[] = {{17, a}, {60, b}, {50, b}};
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.layerOfA);
            a->m_Layer = row.layerOfA;
            Beats(1);
            EXPECT_EQ(Picked({a, b}, kOverlap), row.picked);
            EXPECT_EQ(Picked({b, a}, kOverlap), row.picked);
        }
    }

    {
        SCOPED_TRACE("screen rectangles");
        // The 8 x 8 marker at (30, 30); turned by 45 degrees its enclosing box has sides 8 * sqrt 2.
        USI_Node* marker = a->Menu_GetWindow()->FindNodeByName(u"marker");
        ASSERT_NE(marker, nullptr);
        PIG_Rectangle rect;
        ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(marker, rect), 1);
        EXPECT_EQ(Corners(rect), "26,26 34,34");
        marker->m_Rotation = {std::numbers::pi_v<float> / 4, {0.0f, 0.0f, 1.0f}};
        ASSERT_EQ(SGS_Menu::Menu_GetNodeScreenRect(marker, rect), 1);
        // 30 -+ 4 sqrt 2 = 24.34 and 35.66.
        EXPECT_EQ(Corners(rect), "24,24 35,35");
        marker->m_Rotation = {0.0f, {0.0f, 0.0f, 1.0f}};
        marker->m_Scale = {0.0f, 1.0f, 1.0f};
        EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(marker, rect), 0);
        marker->m_Scale = {1.0f, 1.0f, 1.0f};

        // The kit button's "ClickArea" (1 x 1 scaled to 96 x 48) at a quarter size around (40, 48).
        USI_Node_Button* button = a->Menu_FindButton(u"button");
        ASSERT_NE(button, nullptr);
        const struct
        {
            const char16_t* name;
            int32_t found;
        } rows[] = {{u"ClickArea", 1}, {u"caption", 1}, {u"nothing", 1}};
        for (const auto& row : rows)
        {
            SCOPED_TRACE(Narrow(row.name));
            rect = PIG_Rectangle{};
            EXPECT_EQ(SGS_Menu::Menu_GetBitmapScreenRect(button, row.name, rect), row.found);
            EXPECT_EQ(Corners(rect), "20,38 59,57");
        }
        EXPECT_EQ(SGS_Menu::Menu_GetBitmapScreenRect(nullptr, u"ClickArea", rect), 0);
    }

    {
        SCOPED_TRACE("a hidden or minimized scene and a deleted window reset the areas");
        const std::function<void()> events[] = {[&] { m_Scene->SceneHidden.Event_Fire(); },
                                                [&] { m_Scene->SceneMinimized.Event_Fire(); }};
        for (const auto& fire : events)
        {
            Beats(1);
            ASSERT_FALSE(menuA->Menu_GetBounds().RenderArea_IsEmpty());
            fire();
            EXPECT_TRUE(menuA->Menu_GetBounds().RenderArea_IsEmpty());
        }

        // A sub-menu of A about to be deleted is no longer drawn and leaves A's list.
        CapabilityWindow* sub = MakeWindow(u"sub", "gui/capplain.usi");
        sub->Menu_Start({100, 60}, 0, 0, 1);
        sub->Menu_Show(0, 0, 0.0f);
        a->Menu_AddSubMenu(sub);
        Beats(2);
        REN_Menu* menuSub = sub->Menu_GetRenderMenu();
        ASSERT_NE(menuSub->Menu_GetFlags() & REN_Menu::FLAG_SHOWN, 0u);
        ASSERT_FALSE(menuSub->Menu_GetBounds().RenderArea_IsEmpty());
        sub->NodeGetsDeleted.Event_Fire();
        EXPECT_EQ(menuSub->Menu_GetFlags() & REN_Menu::FLAG_SHOWN, 0u);
        EXPECT_TRUE(menuSub->Menu_GetBounds().RenderArea_IsEmpty());
        EXPECT_EQ(sub->Menu_GetParentMenu(), nullptr);
        EXPECT_TRUE(a->Menu_GetSubMenus().ListDLL_GetFirst() == nullptr);
        EXPECT_EQ(sub->Node_GetParent(), m_Scene->Scene_GetMemberNode());
    }
}

TEST_F(WindowsOnScreen, AWindowAtRestKeepsItsAreasUntilItMovesOrTheNextFrame)
{
    CapabilityWindow* a = MakeWindow(u"a", "gui/capwindow.usi", {-30, -16});
    ASSERT_NE(a, nullptr);
    a->Menu_Start({0, 0}, 0, 0, 1);
    a->Menu_Show(0, 0, 0.0f);
    Beats(10);
    auto left = [&]
    {
        REN_RenderArea area;
        a->Menu_GetScreenArea(area, 0);
        return area.m_Rect[0];
    };
    ASSERT_NEAR(left(), 14.0f, 1.0f);

    // Moved by 10 pixels between two frames: the next render preparation sees the new place.
    a->Menu_SetPosition(MAT_Vector2{60.0f, 40.0f}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    a->Menu_UpdateRender();
    EXPECT_NEAR(left(), 24.0f, 1.0f);

    // The marker moved inside the resting window shows in its areas from the next frame on.
    USI_Node* marker = a->Menu_GetWindow()->FindNodeByName(u"marker");
    ASSERT_NE(marker, nullptr);
    marker->m_Position.x -= 40.0f;
    a->Menu_UpdateRender();
    EXPECT_NEAR(left(), 24.0f, 1.0f);
    Beats(1);
    EXPECT_NEAR(left(), -4.0f, 1.0f);
}

TEST_F(WindowsOnScreen, FocusComesBackToTheLastFocusedControlOrTheDefaultOne)
{
    CapabilityWindow* window = MakeWindow(u"edits", "gui/capedits.usi", {}, "edit");
    ASSERT_NE(window, nullptr);
    window->Menu_Start({80, 40}, 0, 0, 0);
    USI_Handler& handler = window->Menu_GetHandler();
    auto* first = USI_Node_Edit::DynamicCast(window->Menu_GetDefaultControl());
    ASSERT_NE(first, nullptr);
    USI_Node* secondReference = window->Menu_GetWindow()->FindNodeByName(u"second");
    ASSERT_NE(secondReference, nullptr);
    auto* second = USI_Node_Edit::DynamicCast(secondReference->FindNodeByName(u"edit"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);

    // The pointer over no control: the window may be dragged; over a control it may not.
    EXPECT_EQ(window->Member_IsDraggable(), 1);
    handler.ActivateControl(second);
    EXPECT_EQ(window->Member_IsDraggable(), 0);

    // Focus gained or kept (1, 2) goes to the last focused control, else to the default one; any
    // other transition clears it and keeps the last one.
    const struct
    {
        const char* what;
        USI_Node_Control* focusBefore; // set first when not null
        SGS_Member::STATE_TRANSITION transition;
        USI_Node_Control* focus;
        USI_Node_Control* last;
    } rows[] = {
        {"gained, nothing focused before", nullptr, SGS_Member::ST_ENTERED, first, first},
        {"left", second, SGS_Member::ST_LEFT, nullptr, second},
        {"kept", nullptr, SGS_Member::ST_REPEATED, second, second},
        {"idle", nullptr, SGS_Member::ST_NONE, nullptr, second},
        {"gained again", nullptr, SGS_Member::ST_ENTERED, second, second},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.focusBefore) handler.SetFocus(row.focusBefore);
        window->MemberFocused.Event_Fire(row.transition);
        EXPECT_EQ(handler.focusControl.Get(), row.focus);
        EXPECT_EQ(handler.lastFocusControl.Get(), row.last);
    }
}
