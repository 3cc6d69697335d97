// The scene window base: class values, the start (layout, wrapper, stored placement), the
// handlers, the frame step, the render preparation, placement and keep-on-screen, order and
// groups, sub-menus and the helpers on named nodes.
#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_menu.h"
#include "scene/scene_world.h"
#include "scene/sgs_scene_input.h"
#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"
#include "support/window_layouts.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/ui_test_support.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_tooltip.h"
#include "window/vis_viewport.h"
#include "windows/sgs_cut_paste_menu.h"
#include "windows/sgs_menu.h"
#include "scene/sgs_scene_switches.h"

#include <cmath>
#include <limits>

namespace
{
// A window whose class properties and screen area the test sets.
class MenuProbe : public SGS_Menu
{
    // The string is the class name that Window() passes to Scene_CreateMember; SetUp registers the
    // class with the factory first, so both must keep the same name.
    RTTI_DECLARE_CLASS_INLINE(MenuProbe, "TST_MenuWindow", SGS_Menu)

public:
    // The class values are read from plain fields through these overrides, so a test can give each
    // window its own values, and some tests change them again after Menu_Start.
    float Menu_GetHiddenScale() override { return m_HiddenScale; }
    int32_t Menu_ClosesWhenHidden() override { return m_Closes; }
    int32_t Menu_IsViewportRelative() override { return m_Relative; }
    int32_t Menu_GetKeepVisibleWidth() override { return m_Keep; }
    int32_t Menu_GetKeepVisibleHeight() override { return m_Keep; }
    int32_t Menu_KeepsInsideLayoutArea() override { return m_Layout; }
    int32_t Menu_TakesKeyboardFocus() override { return m_Keyboard; }
    int32_t Menu_ShowsInVideoMode() override { return m_Video; }
    // A box of the set size at the target position, once a size is set.
    void Menu_GetScreenArea(REN_RenderArea& out, int32_t fresh) override
    {
        // A negative width is the mark for no size set. The base class then works out the area
        // from the loaded layout, which is what windows get until a test writes m_Size.
        if (m_Size.x < 0)
        {
            SGS_Menu::Menu_GetScreenArea(out, fresh);
            return;
        }
        out = REN_RenderArea();
        PIG_Point p;
        // The two zeros ask for a screen-relative point and for the target, not for the current
        // value of a running move. The box therefore jumps with Menu_SetPosition, and
        // keep-on-screen results can be checked without stepping time.
        Menu_GetScreenPosition(p, 0, 0);
        out.m_Rect[0] = float(p.x);
        out.m_Rect[1] = float(p.y);
        // The sum is made in 64 bits because the placement tests use offsets near the int32_t
        // limit: 2147483647 + 100 would overflow as a 32-bit sum before the conversion to float.
        out.m_Rect[2] = float(int64_t(p.x) + m_Size.x);
        out.m_Rect[3] = float(int64_t(p.y) + m_Size.y);
    }
    // Notes the first value of each raw key message, so a test can see which messages arrived and
    // in what order. With m_DeleteOnSecond set, the window deletes itself in the middle of the
    // second message.
    void Menu_OnRawKey(const OS_InputMessage& message) override
    {
        m_Raw.push_back(int(message.m_Values[0]));
        if (m_Raw.size() == 2 && m_DeleteOnSecond)
        {
            // Factory_DeleteNode takes the address of a node pointer, and this has no address,
            // hence the local copy. The object itself stays readable until Factory_GarbageCollect,
            // which is why the test can still look at m_Raw afterwards.
            DAB_Node* node = this;
            static_cast<DAB_Factory*>(Node_GetListOwner())->Factory_DeleteNode(&node, 0, 0);
        }
    }

    // Menu_Hide takes this value as the target of the show scale; 1.0 makes a window that does not
    // zoom.
    float m_HiddenScale = 0.8f;
    int32_t m_Closes = 0;
    int32_t m_Relative = 0;
    // A percentage used for both width and height. On the 800 pixel canvas a 100 pixel wide window
    // with 20 may go as far right as x = 780.
    int32_t m_Keep = 20;
    int32_t m_Layout = 1;
    int32_t m_Keyboard = 0;
    int32_t m_Video = 0;
    // Negative until a test sets it. Setting it before Menu_Start lets the first placement use the
    // box; setting it afterwards affects only later moves.
    PIG_Point m_Size{-1, -1};
    std::vector<int> m_Raw;
    bool m_DeleteOnSecond = false;
};

// The window base's warnings are on before its class reads its switch.
class MenuLogSwitches : public ::testing::Environment
{
public:
    // The switch is added in the constructor, which runs during static initialization when the
    // global below is set up, so it is known before any test environment or test starts.
    MenuLogSwitches() { TestLogSwitches::Add({"-SGS_Menu"}); }
    void SetUp() override
    {
        // The switches must be installed before the class reads its own one, or the tests that
        // look for a logged warning would find no lines.
        TestLogSwitches::Install();
        SGS_Menu::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// The variable exists only for its initializer, which registers the environment. Googletest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_MenuLogSwitches =
    ::testing::AddGlobalTestEnvironment(new MenuLogSwitches);

// A platform whose clock can stand at 0 ms and 0 s.
class MenuOs : public SceneTestOs
{
public:
    // Passes the ordinary test clock through until m_Zero is set, so only the run-stamp test sees
    // the fixed time.
    void OS_GetCurrentDateTime(MOS_DateTime& out) override
    {
        if (!m_Zero)
        {
            SceneTestOs::OS_GetCurrentDateTime(out);
            return;
        }
        // Value-initialization leaves hour, minute and second at 0. The day has to be set because
        // tm counts days of the month from 1, while years count from 1900 and months from 0.
        std::tm tm{};
        tm.tm_year = 124;
        tm.tm_mday = 1;
        out.DateTime_SetFromTm(tm, 0);
    }
    bool m_Zero = false;
};

// The windows' requests to begin and end text input, as the scenes' viewports receive them.
std::vector<std::string>& TextInputRequests()
{
    // One list shared by all viewports and by all tests of the process. It is never emptied by
    // itself, so a test clears it before the step it wants to observe.
    static std::vector<std::string> requests;
    return requests;
}

// Replaces the text input calls with entries in TextInputRequests(), so the test sees which
// requests a window makes and in what order.
class TextInputViewport : public VIS_ViewportWindowed
{
public:
    using VIS_ViewportWindowed::VIS_ViewportWindowed;
    void Viewport_BeginTextInput() override { TextInputRequests().push_back("begin"); }
    void Viewport_EndTextInput() override { TextInputRequests().push_back("end"); }
};

// A viewport manager whose only change is the type of viewport it creates; SetUp installs it so
// that the scenes' viewports record their text input requests.
class TextInputViewports : public VIS_ViewportManager_WinOS
{
public:
    TextInputViewports() : VIS_ViewportManager_WinOS(0) {}
    VIS_Viewport* Viewport_Create(void* key) override
    {
        auto* viewport = new TextInputViewport(key);
        // The viewport is initialized here because the caller receives it ready for use.
        viewport->Viewport_Initialize();
        return viewport;
    }
};

// Records the interface controller's tool-tip and link events.
class MenuEvents : public RTTI_Node
{
public:
    void OnLink(const EVS_RecordT<SGS_Menu::Text, int32_t>& r)
    {
        lines.push_back("open " + Narrow(r.Arg<0>()));
    }
    // Tells a hide request that names a window from one with a null node: the first is noted as
    // "hide window", the second as "hide any".
    void OnHide(const EVS_RecordT<DAB_Node*>& r)
    {
        lines.push_back(std::string("hide ") + (r.Arg<0>() ? "window" : "any"));
    }
    // Writes the text and the point into one line, for example "show tip 12,34", so that a single
    // string comparison covers both. The node argument is not recorded.
    void OnShow(const EVS_RecordT<DAB_Node*, SGS_Menu::Text, PIG_Point>& r)
    {
        lines.push_back("show " + Narrow(r.Arg<1>()) + " " + std::to_string(r.Arg<2>().x) + "," +
                        std::to_string(r.Arg<2>().y));
    }
    std::vector<std::string> lines;
    // One handler for each connection made in SetUp: 0 for links, 1 for hiding and 2 for showing a
    // tool tip.
    EVS_HandlerTemplate<MenuEvents> h[3];
};

// The fixture gives each test one 800 x 600 canvas, a layout "probe" with its wrapper, a recording
// interface controller and a scene to put windows in. Tests create a window with Window(), attach
// its data values, and only then call Menu_Start, since the start is what reads them.
class MenuWorld : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        // Paired with MOS_RecoveryPoint_Clear in TearDown.
        MOS_RecoveryPoint_Set();
        // Without this registration Scene_CreateMember could not create the test class from its
        // name.
        m_Factory.Factory_RegisterClass<MenuProbe>();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        // The screen is a single shared object, so canvases that another test added, such as the
        // second one of the keep-on-screen test, are dropped before the standard one is set.
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
        // The offset origin is a static that is worked out once and then kept. The maximum value
        // puts it back to the unset state, so each test gets the origin of its own 800 x 600
        // canvas and not one left over from before.
        SGS_Menu::GetStaticOffsetOrigin() = {std::numeric_limits<int32_t>::max(),
                                             std::numeric_limits<int32_t>::max()};
        m_Layouts = std::make_unique<WindowLayouts>();
        m_Layouts->Wrapper();
        // This becomes gui/probe.usi, the default layout of Window(). The wrapper has to be
        // available too, because Menu_Start loads it around the window's own layout.
        m_Layouts->Layout("probe",
                          WindowLayouts::Root("ProbeRoot", WindowLayouts::Node(0, "Group", "Inner")));
        m_Ui = new SGI_InterfaceController();
        m_Scenes->Node_ChildAttach(m_Ui);
        // The controller's three events go to m_Events, a member of the fixture, which therefore
        // still exists when TearDown deletes the controller.
        EVS_Connect(m_Ui->OpenInWebBrowserSecure, m_Ui, &m_Events, m_Events.h[0], &MenuEvents::OnLink);
        EVS_Connect(m_Ui->HideToolTip, m_Ui, &m_Events, m_Events.h[1], &MenuEvents::OnHide);
        EVS_Connect(m_Ui->ShowToolTip, m_Ui, &m_Events, m_Events.h[2], &MenuEvents::OnShow);
        // One object, two pointers: the fixture's base uses m_Os, while m_MenuOs keeps the derived
        // type so that a test can reach m_Zero. Clock and viewport manager are both in place
        // before StartRenderer runs.
        m_Os = m_MenuOs = new MenuOs();
        m_Manager = new TextInputViewports();
        StartRenderer();
        // The platform writes its own log; the window's lines are read here.
        m_Capture = std::make_unique<LogCapture>();
        // The scene comes last, once layouts, controller, renderer and log capture are ready for
        // the windows that will live in it.
        m_Scene = MakeScene(14);
    }
    void TearDown() override
    {
        // Scenes go first, since their windows use the controller, the layouts and the renderer.
        // The garbage collection then destroys what was only marked, before the layouts are
        // released.
        for (SGS_Scene* scene : m_Made) DeleteNode(scene);
        m_Made.clear();
        DeleteNode(m_Ui);
        m_Factory.Factory_GarbageCollect();
        m_Layouts.reset();
        m_Capture.reset();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        MOS_RecoveryPoint_Clear();
        SceneWorld::TearDown();
    }

    // A window of the test class with the data values, not started.
    MenuProbe* Window(const char16_t* name, const char* usi = "gui/probe.usi")
    {
        // The static_cast relies on the registration in SetUp: the class name creates a MenuProbe.
        // The node's full name gets a prefix, so the window "plain" is called "menuwindow-plain".
        auto* window = static_cast<MenuProbe*>(
            m_Scene->Scene_CreateMember(u"TST_MenuWindow", name, m_Scene->Scene_GetMemberNode()));
        EXPECT_NE(window, nullptr);
        // EXPECT_NE reports a failure but does not stop the function, so a null window has to be
        // kept away from the lines below.
        if (window && usi)
        {
            // The value has room for two strings: index 0 is the layout path, index 1 the name of
            // the default control, which only the default control test fills. Passing a null path
            // leaves the window without any "usi" value.
            auto* value = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 2));
            value->String_SetValue(MOS_StringTemp(SGS_Menu::Text(usi)), 0);
            window->Node_ChildAttach(value);
        }
        return window;
    }
    // Builds an integer value with one entry per row and attaches it to the owner. The returned
    // pointer belongs to the owner's node tree and is meant for reading back what the window
    // writes into it.
    DAB_S32* Ints(DAB_Node* owner, const char16_t* name, std::vector<int32_t> rows)
    {
        auto* value = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", name, int32_t(rows.size())));
        // The count is set before the entries are written, because each S32_SetValue addresses an
        // entry by its index.
        value->Value_SetCount(int32_t(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) value->S32_SetValue(rows[i], int32_t(i));
        owner->Node_ChildAttach(value);
        return value;
    }
    // Attaches a stored "position". Here x and y are fractions of the canvas, so 0.25 and 0.5 give
    // (200, 300) on 800 x 600, and z selects the mode: 0 for screen-relative, 1 for
    // canvas-relative once.
    DAB_Vector3* Position(DAB_Node* owner, float x, float y, float z)
    {
        auto* value = static_cast<DAB_Vector3*>(m_Factory.Node_Create(u"dab_vector3", u"position", 1));
        value->Value_SetCount(1);
        value->Vector3_SetValue(x, y, z, 0);
        owner->Node_ChildAttach(value);
        return value;
    }
    // Returns where the window is heading in screen coordinates, which is already the new point
    // while a timed move is still under way.
    static PIG_Point Target(SGS_Menu* window)
    {
        PIG_Point p;
        window->Menu_GetScreenPosition(p, 0, 0);
        return p;
    }
    // Moves the scene to a time in seconds, at 30 beats a second and counted from beat 1000; time
    // 1.0 is beat 1030.
    void StepTo(float time)
    {
        const uint32_t beat = uint32_t(std::lround(time * 30.0f)) + 1000;
        // A scene that has never been stepped first gets a step at the start beat, so the
        // requested step has an earlier one to measure from.
        if (m_Scene->Scene_GetStepCount() == 0) m_Scene->Scene_Step(0, 1000, 30, 1000.0f / 30.0f);
        m_Scene->Scene_Step(0, beat, 30, float(beat) / 30.0f);
    }
    // Runs a call that must end in the fatal stop and compares the place and the message it left
    // behind.
    static void ExpectStop(const std::function<void()>& call, const std::string& where,
                           const std::string& message)
    {
        // A missing file stops the program only while checks are on, so the flag is raised before
        // the call, and set to 1 again at the end for the code that follows.
        MOS_CheckFlag = 1;
        EXPECT_THROW(call(), MOS_TerminateException);
        EXPECT_EQ(Narrow(MOS_TerminateWhereText), where);
        EXPECT_EQ(Narrow(MOS_TerminateMessageText), message);
        MOS_CheckFlag = 1;
    }

    std::unique_ptr<WindowLayouts> m_Layouts;
    SGI_InterfaceController* m_Ui = nullptr;
    MenuEvents m_Events;
    SGS_Scene* m_Scene = nullptr;
    // The same object as m_Os, kept under its own type.
    MenuOs* m_MenuOs = nullptr;
    std::unique_ptr<LogCapture> m_Capture;
};

// The point from which stored offsets are counted on the 800 x 600 canvas: stored offset = target
// - origin, so a window at (450, 500) is stored as (50, -36).
constexpr PIG_Point kOrigin{400, 536};
} // namespace

TEST_F(MenuWorld, TheRunStampAndTheOffsetOriginAreFixedOnce)
{
    ASSERT_NE(Window(u"first"), nullptr);
    // The stamp is drawn when the first window is created and is static, so it may already stem
    // from an earlier test. The test can only ask for a value of at least 1 that no longer
    // changes.
    const int32_t stamp = SGS_Menu::GetStaticRunStamp();
    EXPECT_GE(stamp, 1);
    ASSERT_NE(Window(u"second"), nullptr);
    EXPECT_EQ(SGS_Menu::GetStaticRunStamp(), stamp);
    // A clock at 0 ms and 0 s draws no number: the stamp becomes 1.
    m_MenuOs->m_Zero = true;
    // 0 means that no stamp has been drawn, which makes the next window draw one. That is also why
    // a drawn 0 has to be turned into 1: it would otherwise look like no stamp at all.
    SGS_Menu::GetStaticRunStamp() = 0;
    Window(u"third");
    EXPECT_EQ(SGS_Menu::GetStaticRunStamp(), 1);
    // The static outlives this test, so the real stamp and the normal clock are put back.
    SGS_Menu::GetStaticRunStamp() = stamp;
    m_MenuOs->m_Zero = false;

    EXPECT_EQ(SGS_Menu::Menu_GetOffsetOrigin(), kOrigin);
    // The canvas grows to 1024 x 768, yet the origin must stay. Offsets already stored in this run
    // were counted from it and would otherwise point somewhere else.
    DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(1, 1, {0, 0, 1024, 768}, {0, 0, 1024, 768}, 32, 0.0f,
                                                       1.0f);
    EXPECT_EQ(SGS_Menu::Menu_GetOffsetOrigin(), kOrigin);
}

// Checks which stored value wins at the start: an "offset" with this run's stamp, then
// "offset_init", then "position" or, with none of them usable, the default point handed to
// Menu_Start.
TEST_F(MenuWorld, TheStartPlacesTheWindowFromItsStoredValues)
{
    const int32_t stamp = SGS_Menu::GetStaticRunStamp();
    // A stamp that differs from the current one is enough for the offset to count as one from
    // another run.
    const int32_t earlier = stamp + 1;
    const struct
    {
        const char* name;
        std::function<void(MenuProbe*)> values;
        PIG_Point defaultPoint;
        int32_t defaultRelative;
        PIG_Point expected;
    } rows[] = {
        {"offset of an earlier run",
         [&](MenuProbe* w)
         {
             // The stamp does not match, so 7 and 8 are ignored and "offset_init" is used: 400 -
             // 100 = 300 and 536 - 50 = 486.
             Ints(w, u"offset", {earlier, 7, 8});
             Ints(w, u"offset_init", {-100, -50});
         },
         {0, 0},
         0,
         {300, 486}},
        {"offset of this run",
         [&](MenuProbe* w)
         {
             // The stamp matches, so this offset wins over "offset_init": 400 + 10 = 410 and 536 -
             // 20 = 516.
             Ints(w, u"offset", {stamp, 10, -20});
             Ints(w, u"offset_init", {-100, -50});
         },
         {0, 0},
         0,
         {410, 516}},
        {"offset_init alone",
         [&](MenuProbe* w) {
             // With no "offset" at all the initial one counts from the same origin: 400 - 30 = 370
             // and 536 - 40 = 496.
             Ints(w, u"offset_init", {-30, -40});
         },
         {0, 0},
         0,
         {370, 496}},
        {"position, screen-relative",
         [&](MenuProbe* w) { Position(w, 0.25f, 0.5f, 0.0f); },
         {0, 0},
         0,
         {200, 300}},
        {"position, canvas-relative once",
         [&](MenuProbe* w) { Position(w, 0.5f, 0.25f, 1.0f); },
         {0, 0},
         0,
         {400, 150}},
        {"values of the wrong class are ignored",
         [&](MenuProbe* w)
         {
             // The name fits but the class is a string value, so the start must not read it as
             // integers and falls back to the default point.
             auto* wrong = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"offset", 1));
             w->Node_ChildAttach(wrong);
         },
         {12, 34},
         0,
         {12, 34}},
        {"the default point", [](MenuProbe*) {}, {60, 70}, 0, {60, 70}},
        {"the default point, viewport-relative", [](MenuProbe*) {}, {60, 70}, 1, {60, 70}},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Gives each row its own window name, from "wa" onward, because all windows of the loop
        // live in the same scene.
        const std::u16string name = u"w" + std::u16string(1, char16_t(u'a' + index++));
        MenuProbe* window = Window(name.c_str());
        ASSERT_NE(window, nullptr);
        row.values(window);
        // The scene's screen position has not been moved in this test, so a viewport-relative
        // default point and a screen-relative one land on the same pixel.
        window->Menu_Start(row.defaultPoint, row.defaultRelative, 0, 0);
        EXPECT_EQ(Target(window), row.expected);
    }

    // The earlier run's offset now carries this run's stamp and the new point: a second window
    // with the same data opens where the first was left.
    MenuProbe* first = Window(u"again1");
    DAB_S32* offset = Ints(first, u"offset", {earlier, 1, 2});
    first->Menu_Start({0, 0}, 0, 0, 0);
    EXPECT_EQ(offset->S32_GetValue(0), stamp);
    // Moving the window also updates the stored offset: 450 - 400 = 50 and 500 - 536 = -36.
    first->Menu_SetPosition(MAT_Vector2{450.0f, 500.0f}, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
    EXPECT_EQ(offset->S32_GetValue(1), 50);
    EXPECT_EQ(offset->S32_GetValue(2), -36);
    MenuProbe* second = Window(u"again2");
    // Feeding the stored numbers to another window takes the way back: 400 + 50 = 450 and 536 - 36
    // = 500.
    Ints(second, u"offset", {stamp, offset->S32_GetValue(1), offset->S32_GetValue(2)});
    second->Menu_Start({0, 0}, 0, 0, 0);
    EXPECT_EQ(Target(second), (PIG_Point{450, 500}));

    // A "position" with z = 1 is turned into z = 0: the next start reads it screen-relative.
    MenuProbe* anchored = Window(u"anchored");
    DAB_Vector3* position = Position(anchored, 0.5f, 0.25f, 1.0f);
    anchored->Menu_Start({0, 0}, 0, 0, 0);
    EXPECT_EQ(position->Vector3_GetValue(0).z, 0.0f);
}

// Extreme integers, huge floats and NaN in the stored values must still give a box that lies
// wholly on the canvas.
TEST_F(MenuWorld, HostilePlacementValuesLandTheWindowOnScreen)
{
    // Added to the origin, this no longer fits 32 bits. The negative side uses -big, which is
    // representable, unlike the negation of the smallest int32_t.
    const int32_t big = std::numeric_limits<int32_t>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        std::function<void(MenuProbe*)> values;
    } rows[] = {
        {"offset far right",
         [&](MenuProbe* w) {
             Ints(w, u"offset", {SGS_Menu::GetStaticRunStamp(), big, big});
         }},
        {"offset far left",
         [&](MenuProbe* w) {
             Ints(w, u"offset", {SGS_Menu::GetStaticRunStamp(), -big, -big});
         }},
        {"offset_init extremes",
         [&](MenuProbe* w) {
             Ints(w, u"offset_init", {big, -big});
         }},
        {"position NaN", [&](MenuProbe* w) { Position(w, nan, nan, 0.0f); }},
        {"position NaN z", [&](MenuProbe* w) { Position(w, 1e30f, -1e30f, nan); }},
        {"position huge", [&](MenuProbe* w) { Position(w, 1e30f, 1e30f, 0.0f); }},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::u16string name = u"h" + std::u16string(1, char16_t(u'a' + index++));
        MenuProbe* window = Window(name.c_str());
        ASSERT_NE(window, nullptr);
        // The size is set before the start so that the very first placement already has a 100 x 50
        // box to push back.
        window->m_Size = {100, 50};
        row.values(window);
        window->Menu_Start({0, 0}, 0, 0, 0);
        const PIG_Point p = Target(window);
        // A whole 100 x 50 box fits the 800 x 600 canvas for x from 0 to 700 and y from 0 to 550.
        // The rows ask only for this range, not for one exact point.
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 700);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 550);
    }
}

TEST_F(MenuWorld, TheStartLoadsTheLayoutAndItsWrapper)
{
    MenuProbe* plain = Window(u"plain");
    // Switched off beforehand, so that the 1 found after Menu_Start can only come from the start
    // itself.
    plain->Menu_GetHandler().SetKeyboardNavigation(0);
    plain->Menu_Start({0, 0}, 0, 0, 0);
    EXPECT_EQ(plain->Menu_GetHandler().keyboardNavigation, 1);
    ASSERT_NE(plain->Menu_GetWindow(), nullptr);
    ASSERT_NE(plain->Menu_GetToolTipWindow(), nullptr);
    // With a wrapper in use the handler's root is the wrapper's window, and the window's own
    // layout hangs below the node "ToolTipAnchor". The render menu has to draw that same root, or
    // the tool tip would be missing from the picture.
    EXPECT_EQ(plain->Menu_GetHandler().rootWindow.Get(), plain->Menu_GetToolTipWindow());
    EXPECT_EQ(static_cast<USI_Node*>(plain->Menu_GetWindow()->m_Parent)->m_Name.Get(),
              SGS_Menu::Text(u"ToolTipAnchor"));
    EXPECT_EQ(plain->Menu_GetRenderMenu()->Menu_GetWindow(), plain->Menu_GetToolTipWindow());
    // Starting a window does not show it; that takes a call of Menu_Show.
    EXPECT_TRUE(plain->Menu_IsHidden());
    EXPECT_EQ(plain->Menu_GetRenderMenu()->Menu_GetOrder(), SGS_Menu::kLayer);
    // A second start is the fatal stop.
    ExpectStop(
        [&] {
            plain->Menu_Start({0, 0}, 0, 0, 0);
        },
        "SGS_Menu::Menu_Start()", "menu has already been started: menuwindow-plain");

    // The tool tip's own layout, in any letter case, gets no wrapper.
    m_Layouts->Layout("tooltip2", WindowLayouts::Root("TipRoot"));
    // The layout was stored in lower case and is asked for in upper case, which must neither
    // hinder the loading nor the test for the tool tip's own file.
    MenuProbe* tip = Window(u"tip", "GUI/TOOLTIP2.USI");
    tip->Menu_Start({0, 0}, 0, 0, 0);
    EXPECT_EQ(tip->Menu_GetToolTipWindow(), nullptr);
    EXPECT_EQ(tip->Menu_GetHandler().rootWindow.Get(), tip->Menu_GetWindow());

    // A wrapper without "ToolTip", and one without "ToolTipAnchor" (logged), leave the window the root.
    for (const bool toolTip : {false, true})
    {
        SCOPED_TRACE(toolTip ? "no anchor" : "no tool tip");
        // Layout files stay loaded once they were read, so they are dropped here; otherwise the
        // start would go on using the complete wrapper.
        USI_File::DeleteLoadedFiles();
        // The two flags are opposites: the first pass writes a wrapper with the anchor but no tool
        // tip, the second one with the tool tip but no anchor.
        m_Layouts->Wrapper(toolTip, !toolTip);
        m_Capture->m_Lines.clear();
        MenuProbe* window = Window(toolTip ? u"noanchor" : u"notip");
        window->Menu_Start({0, 0}, 0, 0, 0);
        EXPECT_EQ(window->Menu_GetHandler().rootWindow.Get(), window->Menu_GetWindow());
        // Only the missing anchor is logged; a wrapper without a tool tip is passed over in
        // silence.
        EXPECT_EQ(m_Capture->Has("ToolTipAnchor"), toolTip);
    }

    // A missing layout stops while checks are on; with checks off the window starts without one.
    MenuProbe* missing = Window(u"missing", "gui/none.usi");
    ExpectStop(
        [&] {
            missing->Menu_Start({0, 0}, 0, 0, 0);
        },
        "SGS_Menu::Menu_LoadUSI", "File not found: gui/none.usi");
    // With a null path Window() attaches no "usi" value, so the message ends after the colon with
    // no file name.
    MenuProbe* empty = Window(u"empty", nullptr);
    ExpectStop([&] { empty->Menu_Start({0, 0}, 0, 0, 0); }, "SGS_Menu::Menu_LoadUSI", "File not found: ");
    MenuProbe* unchecked = Window(u"unchecked", "gui/none.usi");
    // With the flag at 0 the same missing file does not stop the start. It is set back right after
    // the call, since the stops checked elsewhere depend on it.
    MOS_CheckFlag = 0;
    unchecked->Menu_Start({5, 6}, 0, 0, 0);
    MOS_CheckFlag = 1;
    EXPECT_EQ(unchecked->Menu_GetWindow(), nullptr);
    EXPECT_EQ(unchecked->Menu_GetToolTipWindow(), nullptr);
    // Even without a layout the render menu, the placement and showing must work, so later calls
    // do not depend on a loaded window.
    ASSERT_NE(unchecked->Menu_GetRenderMenu(), nullptr);
    EXPECT_EQ(Target(unchecked), (PIG_Point{5, 6}));
    EXPECT_EQ(unchecked->Menu_Show(0, 0, 0.0f), 1);
}

TEST_F(MenuWorld, TheDefaultControlIsTheNamedControl)
{
    // One node of each kind: a button, which is a control, and a group, which is not. Naming the
    // group must therefore give no default control.
    m_Layouts->Layout("controls", WindowLayouts::Root("Root", WindowLayouts::Node(0, "Button", "OK") +
                                                                  WindowLayouts::Node(1, "Group", "Box")));
    for (const char* row : {"OK", "Box", ""})
    {
        SCOPED_TRACE(row);
        MenuProbe* window =
            Window(SGS_Menu::Text(row).StringMemory_IsEmpty() ? u"none" : (row[0] == 'O' ? u"ok" : u"box"),
                   "gui/controls.usi");
        auto* usi = window->FindNode<DAB_String>(MOS_StringTemp(u"usi"));
        // The value was created with room for two strings but holds one so far; the count has to
        // be raised before index 1 is written, and all of it before Menu_Start reads it.
        usi->Value_SetCount(2);
        usi->String_SetValue(MOS_StringTemp(SGS_Menu::Text(row)), 1);
        window->Menu_Start({0, 0}, 0, 0, 0);
        const bool control = std::string(row) == "OK";
        EXPECT_EQ(window->Menu_GetDefaultControl() != nullptr, control);
    }
}

TEST_F(MenuWorld, TheWindowGrowsAtItsStartUnlessItDoesNotZoom)
{
    for (const float hidden : {0.8f, 1.0f})
    {
        SCOPED_TRACE(hidden);
        MenuProbe* window = Window(hidden == 1.0f ? u"flat" : u"zoom");
        // Set before the start, because the start decides by this value whether the window grows.
        window->m_HiddenScale = hidden;
        window->Menu_Start({0, 0}, 0, 0, 0);
        ADY_Channel& scaleX = window->Menu_GetChannel(SGS_Menu::CHANNEL_SCALE_X);
        const float t = m_Scene->Scene_GetTime();
        // At the moment of the start a zooming window has the horizontal scale 0 and reaches 1
        // within 0.2 seconds, while a window with a hidden scale of 1 has its full size at once.
        EXPECT_FLOAT_EQ(scaleX.Channel_Update(t), hidden == 1.0f ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(scaleX.Channel_Update(t + 0.2f), 1.0f);
        EXPECT_FLOAT_EQ(window->Menu_GetChannel(SGS_Menu::CHANNEL_SHOW_SCALE).Channel_GetRequestedTarget(),
                        1.0f);
    }
}

TEST_F(MenuWorld, LinksOpenOnlyForWebAndOwnSchemes)
{
    MenuProbe* window = Window(u"links");
    window->Menu_Start({0, 0}, 0, 0, 0);
    USI_Handler& handler = window->Menu_GetHandler();
    const MAT_Vector2 anywhere{0.0f, 0.0f};
    handler.LinkEvent.Event_Fire(USI_Handler::LINK_ENTERED, SGS_Menu::Text(u"http://a"));
    // The cursor follows the handler's events: entering and leaving a link switch between 13 and
    // 2, and the handler's own numbers are translated, 5 to 1 and 0 to 3.
    EXPECT_EQ(window->Member_GetCursor(anywhere), 13);
    handler.LinkEvent.Event_Fire(USI_Handler::LINK_LEFT, SGS_Menu::Text(u"http://a"));
    EXPECT_EQ(window->Member_GetCursor(anywhere), 2);
    handler.ChangeMouseCursor.Event_Fire(5);
    EXPECT_EQ(window->Member_GetCursor(anywhere), 1);
    handler.ChangeMouseCursor.Event_Fire(0);
    EXPECT_EQ(window->Member_GetCursor(anywhere), 3);

    std::string longLink = "javascript:";
    longLink += std::string(100000, 'x');
    // The prefix has 11 characters, so index 20 lies among the x's. The check below compares only
    // the first 20 characters, indices 0 to 19, and so does not depend on how the control
    // character is logged.
    longLink[20] = '\x01';
    const struct
    {
        std::string link;
        bool opened;
    } rows[] = {
        {"http://example.org/a", true}, {"HTTPS://example.org", true},
        {"www.example.org", true},      {"tarvo:ToFront()", true},
        {"\\\\srv\\x", false},          {"file:///etc/passwd", false},
        {"javascript:x", false},        {longLink, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.link.substr(0, 30));
        // Events and log are emptied for each row, since the checks count lines and search the
        // whole capture.
        m_Events.lines.clear();
        m_Capture->m_Lines.clear();
        handler.LinkEvent.Event_Fire(USI_Handler::LINK_CLICKED, SGS_Menu::Text(row.link.c_str()));
        // Exactly one of the two must happen: an accepted link raises one open event and logs no
        // refusal, a refused one raises nothing and is logged. Upper-case "HTTPS" shows that the
        // scheme is compared without regard to case.
        EXPECT_EQ(m_Events.lines.size(), row.opened ? 1u : 0u);
        EXPECT_EQ(m_Capture->Has("link refused: " + row.link.substr(0, 20)), !row.opened);
    }
    // The warning names at most 64 characters.
    m_Capture->m_Lines.clear();
    // Of 200 characters 64 must appear. The second check looks for 65 in a row and would find them
    // if the cut came any later.
    handler.LinkEvent.Event_Fire(USI_Handler::LINK_CLICKED, SGS_Menu::Text(std::string(200, 'q').c_str()));
    EXPECT_TRUE(m_Capture->Has("link refused: " + std::string(64, 'q')));
    EXPECT_FALSE(m_Capture->Has(std::string(65, 'q')));
}

TEST_F(MenuWorld, ShowingAndHidingDriveTheZoomAndTheCloseFlag)
{
    MenuProbe* window = Window(u"fade");
    // Makes the window ask for its own removal once it is fully hidden.
    window->m_Closes = 1;
    window->Menu_Start({0, 0}, 0, 0, 0);
    StepTo(0.0f);
    ADY_Channel& show = window->Menu_GetChannel(SGS_Menu::CHANNEL_SHOW_SCALE);
    EXPECT_EQ(window->Menu_Show(0, 0, 0.3f), 1);
    EXPECT_FLOAT_EQ(show.Channel_GetRequestedTarget(), 1.0f);
    // StepTo and Beat use the same beat, 1000 plus 30 per second, so the scene's time and its
    // frame stay together while the window fades in.
    for (float t = 0.0f; t < 1.0f; t += 0.1f) StepTo(t), Beat(m_Scene, 1000 + uint32_t(std::lround(t * 30)));
    EXPECT_TRUE(window->Menu_IsShown());
    m_Events.lines.clear();
    // The hide event is raised at once, when the hiding begins, but the window counts as hidden,
    // and the close flag is set, only after the fade has run its course.
    EXPECT_EQ(window->Menu_Hide(0.2f, 0.0f), 1);
    EXPECT_EQ(m_Events.lines, (std::vector<std::string>{"hide window"}));
    EXPECT_FLOAT_EQ(show.Channel_GetRequestedTarget(), 0.8f);
    for (float t = 1.0f; t < 2.0f; t += 0.1f) Beat(m_Scene, 1000 + uint32_t(std::lround(t * 30)));
    EXPECT_TRUE(window->Menu_IsHidden());
    EXPECT_EQ(window->Menu_GetCloseRequested(), 1);
    // Hiding a hidden window answers 0 and raises nothing.
    m_Events.lines.clear();
    EXPECT_EQ(window->Menu_Hide(0.2f, 0.0f), 0);
    EXPECT_TRUE(m_Events.lines.empty());
    // The next tick deletes it.
    RTTI_Reference<SGS_Member> alive(window);
    window->Menu_Update(0.0f, 0.0f);
    EXPECT_NE(window->m_Flags & DAB_Node::FLAG_GARBAGE, 0u);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(alive.Get(), nullptr);
}

TEST_F(MenuWorld, TheStepHandsQueuedMessagesOnUntilTheWindowIsDeleted)
{
    MenuProbe* window = Window(u"queue");
    window->Menu_Start({0, 0}, 0, 0, 0);
    window->m_DeleteOnSecond = true;
    for (int i = 1; i <= 3; ++i)
    {
        OS_InputMessage message;
        message.m_Type = OS_InputMessage::MT_KEYRAW;
        message.m_Values[0] = uint32_t(i);
        window->Member_QueueInputMessage(message);
    }
    window->Menu_Update(0.0f, 0.0f);
    // The third message must not be delivered, because the window deleted itself while handling
    // the second.
    EXPECT_EQ(window->m_Raw, (std::vector<int>{1, 2}));
    ASSERT_NE(window->Member_GetInputMessages(), nullptr);
    // The count is still 3: after the deletion the step leaves at once and does not even empty the
    // queue, so a deleted window is no longer changed.
    EXPECT_EQ(window->Member_GetInputMessages()->m_Count, 3);

    MenuProbe* other = Window(u"queue2");
    other->Menu_Start({0, 0}, 0, 0, 0);
    OS_InputMessage message;
    message.m_Type = OS_InputMessage::MT_KEYRAW;
    other->Member_QueueInputMessage(message);
    message.m_Type = OS_InputMessage::MT_KEYDOWN;
    other->Member_QueueInputMessage(message);
    other->Menu_Update(0.0f, 0.0f);
    // Both messages are taken from the queue, but only the raw key reaches Menu_OnRawKey; the
    // key-down message goes another way.
    EXPECT_EQ(other->m_Raw.size(), 1u);
    EXPECT_EQ(other->Member_GetInputMessages()->m_Count, 0);
}

TEST_F(MenuWorld, TheRenderPreparationColoursDimsAndBlinks)
{
    MenuProbe* window = Window(u"colour");
    window->Menu_Start({0, 0}, 0, 0, 0);
    REN_Menu* menu = window->Menu_GetRenderMenu();
    // Hidden: not drawn.
    window->Menu_UpdateRender();
    EXPECT_EQ(menu->Menu_GetFlags() & REN_Menu::FLAG_SHOWN, 0u);
    window->Menu_Show(0, 0, 0.0f);
    // The two colours are added for drawing: red 0.5 + 0.25 = 0.75, blue 0 + 0.5 = 0.5 and alpha 1
    // + 0 = 1.
    window->Member_SetColor({0.5f, 0.25f, 0.0f, 1.0f}, 0);
    window->Member_SetColor({0.25f, 0.25f, 0.5f, 0.0f}, 1);
    window->Menu_UpdateRender();
    EXPECT_NE(menu->Menu_GetFlags() & REN_Menu::FLAG_SHOWN, 0u);
    EXPECT_NE(menu->Menu_GetFlags() & REN_Menu::FLAG_FRONT, 0u);
    const MAT_Vector4 full = menu->Menu_GetRequestedColor();
    EXPECT_NEAR(full.x, 0.75f, 1e-6);
    EXPECT_NEAR(full.z, 0.5f, 1e-6);
    EXPECT_NEAR(full.w, 1.0f, 1e-6);

    // A blink: 40 frames, dimmed to 60 % for the counters 39-35, 29-25, 19-15 and 9-5.
    window->Menu_Blink(1);
    std::string trace;
    // 41 frames are one more than the blink lasts, so the last letter shows that the full colour
    // stays once the counter has run out.
    for (int frame = 0; frame < 41; ++frame)
    {
        window->Menu_UpdateRender();
        // The limit of 0.9 lies between the dimmed alpha of 0.6 and the full 1.0, so each frame
        // gives a clear letter.
        trace += menu->Menu_GetRequestedColor().w < 0.9f ? 'd' : 'f';
    }
    EXPECT_EQ(trace, "fdddddfffffdddddfffffdddddfffffdddddffff"
                     "f");

    // A sub-menu dims the window to a quarter.
    MenuProbe* sub = Window(u"sub");
    sub->Menu_Start({0, 0}, 0, 0, 0);
    window->Menu_AddSubMenu(sub);
    window->Menu_UpdateRender();
    EXPECT_NEAR(menu->Menu_GetRequestedColor().w, 0.25f, 1e-6);
    // The dimming hangs on the sub-menu being linked, not on its being shown: the sub-menu here
    // was never shown, and unlinking it brings the full colour back.
    sub->Menu_RemoveFromParent();
    window->Menu_UpdateRender();
    EXPECT_NEAR(menu->Menu_GetRequestedColor().w, 1.0f, 1e-6);

    // Not drawn (flag 7 clear) and filtered (flag 14): the visible bit goes.
    const uint32_t flags = window->Member_GetFlags();
    for (const uint32_t change : {flags & ~SGS_Member::MF_DRAWN, flags | SGS_Member::MF_FILTERED})
    {
        window->Member_SetFlags(change);
        window->Menu_UpdateRender();
        EXPECT_EQ(menu->Menu_GetFlags() & REN_Menu::FLAG_SHOWN, 0u);
        // Restored after each pass, so each flag is seen to hide the window on its own.
        window->Member_SetFlags(flags);
    }
}

TEST_F(MenuWorld, SetPositionWritesOnlyRealMovesAndScreenPositionsHaveFourModes)
{
    // The scene is moved first, so that viewport-relative and screen-relative points differ and a
    // mix-up of the two would show.
    m_Scene->Scene_MoveScreenPosition({100.0f, 50.0f}, 0);
    MenuProbe* window = Window(u"move");
    // The entries are only room for the window to write into; what counts are the numbers
    // Menu_SetPosition leaves there.
    DAB_S32* offset = Ints(window, u"offset", {0, 0, 0});
    window->Menu_Start({0, 0}, 0, 0, 0);
    const MAT_Vector2 zero{0.0f, 0.0f};
    window->Menu_SetPosition(MAT_Vector2{300.0f, 200.0f}, 0, 0.0f, zero);
    EXPECT_EQ(offset->S32_GetValue(1), 300 - kOrigin.x);
    // The same target and duration: nothing is written.
    offset->S32_SetValue(999, 1);
    window->Menu_SetPosition(MAT_Vector2{300.0f, 200.0f}, 0, 0.0f, zero);
    EXPECT_EQ(offset->S32_GetValue(1), 999);
    // A viewport-relative point is moved by the scene origin (100, 50).
    window->Menu_SetPosition(MAT_Vector2{10.0f, 20.0f}, 1, 0.0f, zero);
    // 10 + 100 = 110 and 20 + 50 = 70; the next lines take the same way back to (10, 20).
    EXPECT_EQ(Target(window), (PIG_Point{110, 70}));
    PIG_Point p;
    window->Menu_GetScreenPosition(p, 1, 0);
    EXPECT_EQ(p.x, 10);
    EXPECT_NEAR(p.y, 20, 1); // truncated after the screen-relative round trip
    // Over a duration the target moves at once, the current value later.
    window->Menu_SetPosition(MAT_Vector2{500.0f, 400.0f}, 0, 1.0f, zero);
    window->Menu_GetScreenPosition(p, 0, 0);
    EXPECT_EQ(p, (PIG_Point{500, 400}));
    // The last argument asks for the current value. No time has passed since the timed move began,
    // so the window still stands at (110, 70).
    window->Menu_GetScreenPosition(p, 0, 1);
    EXPECT_EQ(p, (PIG_Point{110, 70}));
}

// Each window is 100 pixels wide and is moved to x = 790 on an 800 pixel canvas, so it reaches to
// 890. Held whole it goes back to 700, with a share of 20 percent to 780, and where it is not held
// at all it stays at 790.
TEST_F(MenuWorld, KeepOnScreenPushesTheWindowBackByItsShare)
{
    const MAT_Vector2 zero{0.0f, 0.0f};
    const struct
    {
        const char* name;
        int32_t keep;
        std::function<void(MenuProbe*)> before;
        int32_t expectedX;
    } rows[] = {
        // 90 of 100 pixels right of the edge: fully inside during the first passes.
        {"new window", 20, [](MenuProbe*) {}, 700},
        // After a drag only 20 % must stay inside.
        {"dragged", 20,
         [](MenuProbe* w) { w->MemberDragged.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT); },
         780},
        {"100/100 dragged", 100,
         [](MenuProbe* w) { w->MemberDragged.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT); },
         700},
        {"0/0 dragged", 0,
         [](MenuProbe* w) { w->MemberDragged.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT); },
         790},
        {"background flag", 20,
         [](MenuProbe* w) { w->Member_SetFlags(w->Member_GetFlags() | SGS_Member::MF_BACKGROUND); }, 790},
        {"viewport-relative", 20, [](MenuProbe* w) { w->m_Relative = 1; }, 790},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::u16string name = u"k" + std::u16string(1, char16_t(u'a' + index++));
        MenuProbe* window = Window(name.c_str());
        window->m_Keep = row.keep;
        window->Menu_Start({0, 0}, 0, 0, 0);
        // The size is given only after the start, so the pushing back is seen in the
        // Menu_SetPosition call below.
        window->m_Size = {100, 40};
        // The change must come before the move, because the drag, the flag or the relative mode
        // decides how much of the window is held.
        row.before(window);
        window->Menu_SetPosition(MAT_Vector2{790.0f, 100.0f}, window->m_Relative, 0.0f, zero);
        EXPECT_EQ(Target(window).x, row.expectedX);
    }

    // From the tenth pass on the share applies; a resolution change holds it whole again.
    MenuProbe* window = Window(u"passes");
    window->Menu_Start({0, 0}, 0, 0, 0);
    window->m_Size = {100, 40};
    while (window->Menu_GetKeepOnScreenCounter() < 9) window->Menu_KeepOnScreen(0);
    // The loop has used up the passes in which a window is held whole, so this is the tenth, and
    // 800 - 20 = 780 is allowed without any drag.
    window->Menu_SetPosition(MAT_Vector2{790.0f, 100.0f}, 0, 0.0f, zero);
    EXPECT_EQ(Target(window).x, 780);
    // Old and new size are equal on purpose: the event alone starts the counting again and places
    // the window anew, here at 800 - 100 = 700.
    m_Glue->DisplayResolutionChanged.Event_Fire(PIG_Point{800, 600}, PIG_Point{800, 600});
    EXPECT_EQ(Target(window).x, 700);
    // Forced, a 0/0 window is held wholly inside.
    window->m_Keep = 0;
    window->Menu_SetPosition(MAT_Vector2{-50.0f, 100.0f}, 0, 0.0f, zero);
    window->Menu_KeepOnScreen(1);
    EXPECT_EQ(Target(window).x, 0);

    // Two canvases side by side: the nearest one takes the window.
    DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(2, 0, {800, 0, 1600, 600}, {800, 0, 1600, 600}, 32,
                                                       0.0f, 1.0f);
    DOB_Screen::Screen_GetInstance()->Screen_Update();
    MenuProbe* wide = Window(u"wide");
    wide->Menu_Start({0, 0}, 0, 0, 0);
    wide->m_Size = {100, 40};
    // The box covers 760 to 860, with 40 pixels on the first canvas and 60 on the second, so the
    // second takes it and its left edge moves to 800 instead of back to 700.
    wide->Menu_SetPosition(MAT_Vector2{760.0f, 100.0f}, 0, 0.0f, zero);
    EXPECT_NEAR(Target(wide).x, 800, 1);
}

TEST_F(MenuWorld, GroupsComeToTheFrontAndGoToTheBackTogether)
{
    MenuProbe* back = Window(u"back");
    MenuProbe* front = Window(u"front");
    for (MenuProbe* w : {back, front}) w->Menu_Start({0, 0}, 0, 0, 1);
    MenuProbe* subA = Window(u"suba");
    MenuProbe* subB = Window(u"subb");
    for (MenuProbe* w : {subA, subB}) w->Menu_Start({0, 0}, 0, 0, 0);
    // Linking also changes the node tree, so from here on the sub-menus are children of the
    // parent's node and would be destroyed along with it.
    back->Menu_AddSubMenu(subA);
    back->Menu_AddSubMenu(subB);
    // The sub-menu's data node moved below its parent, the list holds them in order.
    EXPECT_EQ(subA->Node_GetParent(), back);
    EXPECT_EQ(subB->Menu_GetParentMenu(), back);

    CON_Array1D<SGS_Menu*> group;
    // Starting from a sub-menu still finds the whole group: the given window comes first, then its
    // sibling, and the parent last.
    SGS_Menu::Menu_CollectGroup(subB, group, 1);
    std::string order;
    // Cuts off the prefix "menuwindow-", which has 11 characters, and leaves the name given to
    // Window().
    for (int32_t i = 0; i < group.Array_GetCount(); ++i)
        order += Narrow(group[i]->Node_GetName()).substr(11) + " ";
    EXPECT_EQ(order, "subb suba back ");

    EXPECT_EQ(m_Scene->Scene_GetFrontMenuOfLayer(back), front);
    // Needed for the focus check further down: the pick brings the group to the front and gives
    // the focus to a member with this flag.
    back->Member_SetFlags(back->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
    back->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    // The sub-menus end in front of their parent, the group in front of the other window.
    auto stamp = [](SGS_Menu* w) { return w->Menu_GetRenderMenu()->Menu_GetOrderStamp(); };
    // A smaller order stamp lies further in front, so "less than" here reads as "in front of".
    EXPECT_LT(stamp(subA), stamp(back));
    EXPECT_LT(stamp(subB), stamp(back));
    EXPECT_LT(stamp(back), stamp(front));
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED), back);

    // Sending the group to the back passes the front on to the other window.
    back->Menu_SendToBack();
    EXPECT_EQ(m_Scene->Scene_GetFrontMenuOfLayer(back), front);
    EXPECT_LT(stamp(front), stamp(back));
    // The sub-menu stays in front of its parent at the back as well; only the group as a whole has
    // changed places.
    EXPECT_LT(stamp(subB), stamp(back));

    // Hiding the parent hides the group.
    for (MenuProbe* w : {back, subA, subB}) w->Menu_Show(0, 0, 0.0f);
    // Only the parent is hidden by the call, and without any duration, so the whole group can be
    // checked right after it.
    EXPECT_EQ(back->Menu_Hide(0.0f, 0.0f), 1);
    for (MenuProbe* w : {back, subA, subB}) EXPECT_TRUE(w->Menu_IsHidden());

    // Destroying the parent leaves both sub-menus alive and unlinked.
    RTTI_Reference<SGS_Member> a(subA), b(subB);
    // The nodes are taken out of the parent and given back to the scene first. Otherwise deleting
    // the parent would delete its child nodes, and the test could not see that only the links are
    // cut.
    back->Node_ChildDetach(subA);
    back->Node_ChildDetach(subB);
    m_Scene->Scene_GetMemberNode()->Node_ChildAttach(subA);
    m_Scene->Scene_GetMemberNode()->Node_ChildAttach(subB);
    DeleteNode(back);
    ASSERT_NE(a.Get(), nullptr);
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_EQ(subA->Menu_GetParentMenu(), nullptr);
    EXPECT_EQ(subB->Menu_GetParentMenu(), nullptr);
}

TEST_F(MenuWorld, AWindowNeverStartedQueuesNothingAtItsEnd)
{
    MenuProbe* window = Window(u"idle");
    // The render menu is created by Menu_Start, so a window that was never started has none, and
    // its destruction must cope with the null pointer.
    EXPECT_EQ(window->Menu_GetRenderMenu(), nullptr);
    DeleteNode(window);
    EXPECT_EQ(m_Scene->Scene_GetRenderScene() != nullptr, true);
}

TEST_F(MenuWorld, NamedNodeHelpers)
{
    m_Layouts->Layout("helpers", WindowLayouts::Root(
                                     "Root", WindowLayouts::Node(0, "Switch", "Pages", "",
                                                                 WindowLayouts::Node(0, "Group", "One") +
                                                                     WindowLayouts::Node(1, "Group", "Two")) +
                                                 WindowLayouts::Node(1, "Window", "Inner")));
    MenuProbe* window = Window(u"helpers", "gui/helpers.usi");
    window->Menu_Start({0, 0}, 0, 0, 0);
    EXPECT_EQ(window->Menu_GetSwitchIndex(u"Pages"), 0);
    window->Menu_SetSwitchIndex(u"Pages", 1);
    EXPECT_EQ(window->Menu_GetSwitchIndex(u"Pages"), 1);
    // -1 is a valid choice that shows no page, and it is stored in the switch node itself, as the
    // check of ActiveChild confirms.
    window->Menu_SetSwitchIndex(u"Pages", -1);
    EXPECT_EQ(window->Menu_GetSwitchIndex(u"Pages"), -1);
    EXPECT_EQ(USI_Node_Switch::DynamicCast(window->Menu_GetWindow()->FindNodeByName(u"Pages"))->ActiveChild,
              -1);
    // The node exists but is not a switch, and the next name does not exist at all. Both answer
    // -1, so a caller can't tell them from a switch with no page chosen.
    EXPECT_EQ(window->Menu_GetSwitchIndex(u"Inner"), -1);
    EXPECT_EQ(window->Menu_GetSwitchIndex(u"Nothing"), -1);
    EXPECT_EQ(window->Menu_FindButton(u""), nullptr);
    EXPECT_EQ(window->Menu_FindBitmap(u""), nullptr);
    PIG_Rectangle rect;
    EXPECT_EQ(SGS_Menu::Menu_GetNodeScreenRect(nullptr, rect), 0);
}

TEST_F(MenuWorld, TheHandlersQueueInputTakeFocusAndForwardTips)
{
    MenuProbe* window = Window(u"input");
    // Needed for the keyboard part below, where the window takes the focus by itself.
    window->m_Keyboard = 1;
    window->Menu_Start({0, 0}, 0, 0, 0);
    window->Member_SetFlags(window->Member_GetFlags() | SGS_Member::MF_FOCUSABLE);
    // A window may have no message list yet, so a null list counts as 0 messages.
    auto queued = [&]
    { return window->Member_GetInputMessages() ? window->Member_GetInputMessages()->m_Count : 0; };
    OS_InputMessage move;
    move.m_Type = OS_InputMessage::MT_MOUSEMOVE;
    OS_InputMessage key;
    key.m_Type = OS_InputMessage::MT_KEYDOWN;
    OS_InputMessage raw;
    raw.m_Type = OS_InputMessage::MT_KEYRAW;

    // Hidden: nothing is taken.
    m_Scene->UserInputMouse.Event_Fire(&move);
    m_Scene->UserInputKeyboard.Event_Fire(&key);
    EXPECT_EQ(queued(), 0);
    window->Menu_Show(0, 0, 0.0f);
    // Not touched: mouse messages are dropped; touched they are queued.
    m_Scene->UserInputMouse.Event_Fire(&move);
    EXPECT_EQ(queued(), 0);
    // Being under the pointer is simulated through the input channel, and mouse messages are
    // queued only while the window holds it.
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_TOUCHED, window);
    m_Scene->UserInputMouse.Event_Fire(&move);
    EXPECT_EQ(queued(), 1);
    // Another member's capture keeps all but raw keys out.
    MenuProbe* other = Window(u"other");
    // The capturing member is a static shared by all windows, so it is cleared again below; left
    // in place, it would keep the following key message out.
    SGS_Member::GetStaticCapturingMember().Reference_Assign(other);
    m_Scene->UserInputMouse.Event_Fire(&move);
    EXPECT_EQ(queued(), 1);
    m_Scene->UserInputMouse.Event_Fire(&raw);
    EXPECT_EQ(queued(), 2);
    m_Scene->UserInputKeyboard.Event_Fire(&key);
    EXPECT_EQ(queued(), 2);
    SGS_Member::GetStaticCapturingMember().Reference_Assign(nullptr);
    // A window that takes the keyboard takes the focus of channel 12 and then queues keys.
    m_Scene->UserInputKeyboard.Event_Fire(&key);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_FOCUSED), window);
    EXPECT_EQ(queued(), 3);
    // Emptied so that the next count shows only the mouse-leave message.
    window->Member_ClearInputMessages();

    // The pointer leaving releases it: a mouse-leave message and the default cursor.
    window->Menu_GetHandler().LinkEvent.Event_Fire(USI_Handler::LINK_ENTERED, SGS_Menu::Text(u"http://a"));
    window->MemberTouched.Event_Fire(SGS_Member::ST_LEFT);
    ASSERT_EQ(queued(), 1);
    EXPECT_EQ(window->Member_GetInputMessages()->m_Messages[0].m_Type, OS_InputMessage::MT_MOUSELEAVE);
    EXPECT_EQ(window->Member_GetCursor(MAT_Vector2{0.0f, 0.0f}), 2);

    // A tip goes on with the scene input's last pointer point, only while a member is under it.
    USI_Node_ToolTip* tip =
        USI_Node_ToolTip::DynamicCast(window->Menu_GetToolTipWindow()->FindNodeByName(u"ToolTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->EventMode, 1);
    // The fractions are cut off, giving 12 and 34. The point (1, 1) that comes with the tip's own
    // event is not the one passed on.
    SGS_SceneInput::GetStaticLastPointerPosition() = MAT_Vector2{12.7f, 34.2f};
    m_Events.lines.clear();
    // With no member under the pointer the tip is dropped, so the same event is fired twice, once
    // without and once with this channel set.
    m_Scene->Scene_ReleaseInputChannel(SGS_Member::CH_HIT);
    tip->ShowToolTip.Event_Fire(SGS_Menu::Text(u"tip"), PIG_Point{1, 1});
    EXPECT_TRUE(m_Events.lines.empty());
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_HIT, window);
    tip->ShowToolTip.Event_Fire(SGS_Menu::Text(u"tip"), PIG_Point{1, 1});
    tip->HideToolTip.Event_Fire();
    EXPECT_EQ(m_Events.lines, (std::vector<std::string>{"show tip 12,34", "hide window"}));
}

TEST_F(MenuWorld, EachEditContextMenuRequestGetsAFreshCutPasteMenu)
{
    m_Layouts->Layout("cutpaste", WindowLayouts::Root("CutPasteRoot"));
    // The window makes its cut and paste menu from this template, so it has to be in the database
    // before the first request.
    ASSERT_EQ(m_Layouts->Template(m_DataBase, "sgs_cutpastemenu", "cutpastemenu", "gui/cutpaste.usi"), 1);

    MenuProbe* window = Window(u"edits");
    window->Menu_Start({0, 0}, 0, 0, 0);
    // The edit is not part of any window, so the test owns it. Being declared here, it outlives
    // the menus that refer to it, which are deleted before the end of the test.
    std::unique_ptr<USI_Node> edit(USI_Device::GetInstance()->CreateObjectByName(u"Edit"));
    ASSERT_NE(USI_Node_Edit::DynamicCast(edit.get()), nullptr);
    USI_Handler& handler = window->Menu_GetHandler();
    // A request without an edit must create no menu.
    handler.ShowEditContextMenu.Event_Fire(nullptr);
    EXPECT_EQ(window->Menu_GetCutPasteMenu(), nullptr);
    handler.ShowEditContextMenu.Event_Fire(USI_Node_Edit::DynamicCast(edit.get()));
    auto* first = static_cast<SGS_CutPasteMenu*>(window->Menu_GetCutPasteMenu());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CutPasteMenu_GetEdit(), edit.get());
    EXPECT_NE(first->Menu_GetRenderMenu(), nullptr);
    // A second request for the very same edit does not reuse the open menu: the first is marked
    // for deletion and a new one is started.
    handler.ShowEditContextMenu.Event_Fire(USI_Node_Edit::DynamicCast(edit.get()));
    auto* second = static_cast<SGS_CutPasteMenu*>(window->Menu_GetCutPasteMenu());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The first menu is only marked at this point, not yet collected, so its flags can still be
    // read.
    EXPECT_NE(first->m_Flags & DAB_Node::FLAG_GARBAGE, 0u);
    EXPECT_EQ(second->m_Flags & DAB_Node::FLAG_GARBAGE, 0u);
    DeleteNode(second);
    m_Factory.Factory_GarbageCollect();
}

TEST_F(MenuWorld, ALeftReleaseOverAnEditBeginsTextInputAndElsewhereEndsIt)
{
    MenuProbe* window = Window(u"typing");
    window->Menu_Start({0, 0}, 0, 0, 0);
    window->Menu_Show(0, 0, 0.0f);
    // Moves the scene on past the growth at the start, which lasts 0.2 seconds, so that screen
    // points can be compared with layout positions at full size.
    StepTo(1.0f);
    window->Menu_ApplyPlacement(1);
    // An edit whose 20 x 20 picture lies at (100, 100), a plain picture at (200, 100).
    auto* edit = USI_Node_Edit::DynamicCast(USI_Device::GetInstance()->CreateObjectByName(u"Edit"));
    ASSERT_NE(edit, nullptr);
    auto* inside = new ui_test::TestBitmap();
    inside->m_Size = {20.0f, 20.0f};
    // The edit has no picture of its own here, so the child gives it the area that the pointer can
    // hit. From the insertion on, the window's node tree holds both nodes, which is why they are
    // raw pointers.
    edit->InsertChild(inside, -1);
    edit->m_Position = {100.0f, 100.0f, 0.0f};
    auto* plain = new ui_test::TestBitmap();
    plain->m_Size = {20.0f, 20.0f};
    plain->m_Position = {200.0f, 100.0f, 0.0f};
    window->Menu_GetWindow()->InsertChild(edit, -1);
    window->Menu_GetWindow()->InsertChild(plain, -1);
    // The nodes reach the shown state only through updates of the handler. The two checks below
    // make sure of it, since the rows rely on nodes that can be hit.
    for (int i = 0; i < 3; ++i) window->Menu_GetHandler().Update();
    ASSERT_EQ(window->Menu_GetHandler().rootWindow.Get()->state, USI_Node_Window::STATE_SHOWN);
    ASSERT_EQ(window->Menu_GetWindow()->state, USI_Node_Window::STATE_SHOWN);

    const struct
    {
        const char* what;
        MAT_Vector2 at;
        bool touched;
        std::vector<std::string> requests;
    } rows[] = {
        {"over the edit", {105.0f, 96.0f}, true, {"begin"}},
        {"over a plain picture", {200.0f, 100.0f}, true, {"end"}},
        {"over nothing", {400.0f, 300.0f}, true, {"end"}},
        {"not touched", {100.0f, 100.0f}, false, {}},
    };
    // The point (105, 96) lies left of nothing and above the edit's position, yet it hits: the 20
    // x 20 picture is centred on (100, 100) and covers 90 to 110 both ways. The last row uses the
    // edit's exact position, so only the missing touch can explain the empty list.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.touched)
            m_Scene->Scene_SetInputFocus(SGS_Member::CH_TOUCHED, window);
        else
            m_Scene->Scene_ReleaseInputChannel(SGS_Member::CH_TOUCHED);
        TextInputRequests().clear();
        OS_InputMessage release;
        release.m_Type = OS_InputMessage::MT_MOUSELBUTTONUP;
        release.m_Position = row.at;
        m_Scene->UserInputMouse.Event_Fire(&release);
        // The whole list is compared, so a request made twice, or an extra one, would fail as
        // well.
        EXPECT_EQ(TextInputRequests(), row.requests);
    }
    // An edit that stops editing ends it too.
    TextInputRequests().clear();
    window->Menu_GetHandler().StopEditing.Event_Fire(nullptr);
    EXPECT_EQ(TextInputRequests(), (std::vector<std::string>{"end"}));
}

TEST_F(MenuWorld, InVideoModeOnlyWindowsThatShowInItAreDrawn)
{
    int32_t videoMode = 0;
    // The lambda reads the local variable by reference, so each row can change the mode without
    // setting the function again.
    TST_GetSceneSwitches().isSwitchOn = [&](int32_t which)
    { return which == SGS_SceneSwitches::SWITCH_VIDEO_MODE ? videoMode : 0; };
    const struct
    {
        int32_t videoMode;
        int32_t showsInVideoMode;
        bool drawn;
    } rows[] = {{1, 0, false}, {1, 1, true}, {0, 0, true}};
    int index = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(index);
        const std::u16string name = u"video" + std::u16string(1, char16_t(u'a' + index++));
        MenuProbe* window = Window(name.c_str());
        window->m_Video = row.showsInVideoMode;
        window->Menu_Start({0, 0}, 0, 0, 0);
        window->Menu_Show(0, 0, 0.0f);
        // Set just before the preparation, so that each row is drawn in its own mode.
        videoMode = row.videoMode;
        REN_Menu* menu = window->Menu_GetRenderMenu();
        // The flag is set by hand first. A window that must not be drawn then passes only if
        // Menu_UpdateRender actively clears it.
        menu->Menu_SetFlag(REN_Menu::FLAG_SHOWN, 1);
        window->Menu_UpdateRender();
        EXPECT_EQ((menu->Menu_GetFlags() & REN_Menu::FLAG_SHOWN) != 0, row.drawn);
    }
    // The switches outlive this test while the captured variable does not, so the function has to
    // be removed before the test returns.
    TST_GetSceneSwitches().isSwitchOn = nullptr;
}
