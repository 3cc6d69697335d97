// The browser panel started on its shipped layout over a browser without a page: the frame laid
// out around the canvas, the loading switch and history buttons, the title, tooltip and cursor, and
// the crash, hide and deletion road.
#include "windows/box_world.h"

#include "support/blank_browser.h"
#include "support/log_capture.h"
#include "support/narrow.h"

#include "base/mos_terminate.h"
#include "net/net_url.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_maxi_browser.h"
#include "web/sgs_web_browser_cef.h"
#include "web/spa_web_interface.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using PanelText = SGS_WebBrowserCef::Text;

// A browser without a page that records what the panel asks of it.
class PanelBrowser : public TstBlankBrowser
{
public:
    // The list belongs to the fixture and is only borrowed here. It has to outlive the browser,
    // which still writes "shutdown" into it while its panel is being deleted.
    explicit PanelBrowser(std::vector<std::string>* calls) : m_Calls(calls) {}
    void CreateWebView(PIG_Point size, int32_t transparent) override
    {
        m_Calls->push_back("view " + std::to_string(size.x) + "x" + std::to_string(size.y) + " " +
                           std::to_string(transparent));
    }
    void LoadUrl(const Text& url) override { m_Calls->push_back("load " + NarrowView(url)); }
    void Shutdown() override { m_Calls->push_back("shutdown"); }
    void ResizeWebView(int32_t w, int32_t h) override
    {
        m_Calls->push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
    }
    bool CanGoBack() override { return m_Back; }
    void NavigateBack() override { m_Calls->push_back("back"); }
    bool CanGoForward() override { return m_Forward; }
    void NavigateForward() override { m_Calls->push_back("forward"); }
    Text GetCurrentURL() override { return m_Url; }
    void CallClientToWeb(const Text& name, const Text& data) override
    {
        m_Calls->push_back("c2w " + NarrowView(name) + " " + NarrowView(data));
    }
    // A call of the page's document at the address.
    void PageCall(const Text& url, const Text& name, const Text& data)
    {
        // The address is set before the event is fired, so that a listener asking for it during
        // the call sees the page that speaks. Afterwards m_PageCallURL is emptied again, as no
        // page call is running any more, while m_Url stays as the current address.
        m_Url = url;
        m_PageCallURL = url;
        const Text* n = &name;
        const Text* d = &data;
        // The event carries pointers to the caller's texts. They hold for the length of this call,
        // so a listener that needs a text later has to copy it.
        CallbackWebToClient.Event_Fire(n, d);
        m_PageCallURL = Text();
    }
    Text m_Url;
    // With the default alpha of 255 every threshold below 255 gets the answer "not transparent",
    // so the whole page takes the pointer unless a test lowers m_Alpha.
    bool IsTransparentAt(PIG_Point, uint8_t threshold) override { return m_Alpha <= threshold; }
    // Writes one line per message, such as "move 10,20 b5 w0": the position cut to whole pixels,
    // then the flags, then the wheel delta. A leave is written as the bare word, so a test does
    // not depend on the position it carries.
    void InjectMouseEvent(const OS_InputMessage& m) override
    {
        static const std::pair<OS_InputMessage::MESSAGE_TYPE, const char*> kNames[] = {
            {OS_InputMessage::MT_MOUSEMOVE, "move"},
            {OS_InputMessage::MT_MOUSELBUTTONDOWN, "down"},
            {OS_InputMessage::MT_MOUSELBUTTONUP, "up"},
            {OS_InputMessage::MT_MOUSEWHEEL, "wheel"},
            {OS_InputMessage::MT_MOUSELEAVE, "leave"}};
        // A message type missing from the table is logged as "?", so an unexpected message makes
        // the list comparison fail instead of passing unnoticed.
        std::string line = "?";
        for (const auto& [type, name] : kNames)
            if (m.m_Type == type) line = name;
        if (m.m_Type != OS_InputMessage::MT_MOUSELEAVE)
            line += " " + std::to_string(int32_t(m.m_Position.x)) + "," +
                    std::to_string(int32_t(m.m_Position.y)) + " b" + std::to_string(m.m_Flags) + " w" +
                    std::to_string(m.m_WheelDelta);
        m_Calls->push_back(line);
    }
    void InjectKeyboardEvent(const OS_InputMessage& m) override
    {
        // The second key word holds the character code in these tests, so a typed 'a' becomes "key
        // 97".
        m_Calls->push_back("key " + std::to_string(m.m_KeyData[1]));
    }

    std::vector<std::string>* m_Calls;
    // The history answers are plain switches set by the tests. Navigating does not change them, so
    // a test has to set them before the event that makes the panel ask.
    bool m_Back = false;
    bool m_Forward = false;
    uint8_t m_Alpha = 255;
};

// What the panel tells the interface controller, the tutorial hub and its own listeners.
class PanelSide : public RTTI_Node
{
public:
    void OnResized(const EVS_RecordT<PIG_Point, PIG_Point>& r)
    {
        // The first pair is the frame's old size and the second its new one, as in "resized
        // 272x300 -> 144x76".
        m_Events.push_back("resized " + std::to_string(r.Arg<0>().x) + "x" + std::to_string(r.Arg<0>().y) +
                           " -> " + std::to_string(r.Arg<1>().x) + "x" + std::to_string(r.Arg<1>().y));
    }
    void OnShow(const EVS_RecordT<DAB_Node*, PanelText, PIG_Point>& r)
    {
        m_Events.push_back("show " + NarrowView(r.Arg<1>()));
    }
    void OnHide(const EVS_RecordT<DAB_Node*>&) { m_Events.push_back("hide"); }
    void OnHidden(const EVS_RecordT<SGS_BrowserParams>& r)
    {
        const SGS_BrowserParams& p = r.Arg<0>();
        // The last four numbers, position x, position y, window and exclusive, are written without
        // separators, so four zeros read "0000" in the expected lines.
        m_Events.push_back("hidden '" + NarrowView(p.address) + "' " + std::to_string(p.width) + "x" +
                           std::to_string(p.height) + " kind " + std::to_string(p.kind) + " placement " +
                           std::to_string(p.placement) + " " + std::to_string(p.positionX) +
                           std::to_string(p.positionY) + std::to_string(p.window) +
                           std::to_string(p.exclusive));
    }
    void OnTutorial(const EVS_RecordT<int32_t, int32_t>& r)
    {
        m_Events.push_back("tutorial " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    std::vector<std::string> m_Events;
    // One slot for each connection: 0 to 3 are taken in the fixture's SetUp, 4 by Start for the
    // panel it makes. A further event needs a larger array.
    EVS_HandlerTemplate<PanelSide> m_H[5];
};

// The panel's debug and warning lines are on before its class reads its switch.
class PanelLogSwitches : public ::testing::Environment
{
public:
    // The switch is added while the static objects are constructed, and SetUp installs it later,
    // before the first test runs.
    PanelLogSwitches() { TestLogSwitches::Add({"-SGS_WebBrowserCef"}, "d,w,e"); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        // The class is told to read its switch again after the install. Without this step it could
        // keep a value read earlier, and the tests that look for its debug lines would find
        // nothing.
        SGS_WebBrowserCef::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// The test framework takes ownership of the environment and deletes it. The variable exists only
// so that the registration runs before main.
[[maybe_unused]] ::testing::Environment* const g_PanelLogSwitches =
    ::testing::AddGlobalTestEnvironment(new PanelLogSwitches);

class BrowserPanelWorld : public BoxWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base's SetUp leaves only that function. The macro also ends
        // this one, so nothing is connected to a half-built world.
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        m_Lines = std::make_unique<LogCapture>();
        // Each panel that starts gets its own browser from this hook, and m_Browser is overwritten
        // with the newest. In a test with two started panels it therefore names the browser of the
        // last one started. It is not cleared when a panel deletes its browser, so use it only
        // while that panel lives.
        SGS_WebBrowserCef::NewBrowser = [this]
        {
            m_Browser = new PanelBrowser(&m_Calls);
            return m_Browser;
        };
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        EVS_Connect(m_Ui.ShowToolTip, &m_Ui, &m_Side, m_Side.m_H[0], &PanelSide::OnShow);
        EVS_Connect(m_Ui.HideToolTip, &m_Ui, &m_Side, m_Side.m_H[1], &PanelSide::OnHide);
        EVS_Connect(m_Ui.HiddenWebBrowser, &m_Ui, &m_Side, m_Side.m_H[2], &PanelSide::OnHidden);
        EVS_Connect(m_Hub.MenuBrowserOnOff, &m_Hub, &m_Side, m_Side.m_H[3], &PanelSide::OnTutorial);
    }
    void TearDown() override
    {
        // Both hooks outlive the fixture and hold lambdas with its address. They have to be
        // emptied here, or the next user of the hook would call into a destroyed fixture.
        SGS_WebBrowserCef::NewBrowser = nullptr;
        TST_GetUiHost().interfaceController = nullptr;
        // The capture ends before the world is taken down, so the tests see no lines from the
        // teardown.
        m_Lines.reset();
        BoxWorld::TearDown();
    }
    // Makes a panel from the shipped layout and starts it at (400, 300), the middle of the 800 x
    // 600 screen. It returns null when the layout gives no panel, so callers have to assert the
    // result before using it.
    SGS_WebBrowserCef* Start(PIG_Point size, int32_t contentType = 5)
    {
        SGS_WebBrowserCef* panel = Make<SGS_WebBrowserCef>(u"panel", "gui/webbrowser.usi");
        if (!panel) return nullptr;
        // Connected before the start, because the start itself lays out the frame and reports the
        // first resize, which the layout test checks.
        EVS_Connect(panel->WindowFrameResized, panel, &m_Side, m_Side.m_H[4], &PanelSide::OnResized);
        panel->WebBrowser_Start(PanelText(u"https://www.tarvo.example.org/page?key=secret#top"), size,
                                contentType, {400, 300}, 0, 1);
        return panel;
    }
    static MAT_Vector3 At(SGS_WebBrowserCef* panel, const char16_t* name)
    {
        USI_Node* node = Find(panel, name);
        // A missing node gives a position far outside any layout, so the comparison fails with a
        // readable number instead of the test crashing on a null pointer.
        return node ? node->m_Position : MAT_Vector3{-9999.0f, -9999.0f, -9999.0f};
    }

    SGI_InterfaceController m_Ui;
    SGS_TutorialAppState m_Hub;
    PanelSide m_Side;
    std::vector<std::string> m_Calls;
    std::unique_ptr<LogCapture> m_Lines;
    PanelBrowser* m_Browser = nullptr; // the panel's
};
} // namespace

TEST_F(BrowserPanelWorld, StartMakesTheBrowserAndLogsTheAddressWithoutItsQuery)
{
    SGS_WebBrowserCef* panel = Start({300, 200});
    ASSERT_NE(panel, nullptr);
    // The view has to exist before an address is loaded into it, so the order of the two lines
    // counts. The browser gets the address whole, with query and fragment; the shortening checked
    // below concerns the log alone.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"view 300x200 0",
                                                 "load https://www.tarvo.example.org/page?key=secret#top"}));
    EXPECT_TRUE(m_Lines->Has("Open web browser url: https://www.tarvo.example.org/page"));
    EXPECT_FALSE(m_Lines->Has("secret"));
    EXPECT_FALSE(m_Lines->Has("layout lacks node"));
    Step(0.5f);
    EXPECT_TRUE(panel->Menu_IsShown());

    // Reused on a new address and size.
    m_Calls.clear();
    // A second address goes into the browser already there: there is no second "view" line, and
    // the resize comes before the load so that the new page starts at the new size.
    panel->WebBrowser_Open(PanelText(u"https://www.tarvo.example.org/other"), {400, 300}, 4);
    EXPECT_EQ(m_Calls,
              (std::vector<std::string>{"resize 400x300", "load https://www.tarvo.example.org/other"}));
    EXPECT_EQ(panel->WebBrowser_GetContentType(), 4);
    EXPECT_EQ(panel->WebBrowser_GetCanvasSize().x, 400);
}

// A browser that could make no page (as when no browser host runs): the panel starts without it,
// logs why, never asks it to load (the real browser's load stops the program without a page), and
// later calls find no browser.
TEST_F(BrowserPanelWorld, WithoutAPageThePanelDropsItsBrowserAndLogsAnError)
{
    struct NoPageBrowser : TstBlankBrowser
    {
        bool HasPage() const override { return false; }
        void LoadUrl(const Text&) override { ADD_FAILURE() << "load without a page"; }
    };
    // Replaces the hook that SetUp installed, so m_Browser stays null in this test and must not be
    // used.
    SGS_WebBrowserCef::NewBrowser = [] { return static_cast<NET_WebBrowserCef*>(new NoPageBrowser); };
    // The flag is held at 1 during the test and compared at the end, so a change made on the way
    // shows up. The earlier value is kept and put back for the tests that follow.
    const int checks = MOS_CheckFlag.exchange(1);
    SGS_WebBrowserCef* panel = Start({300, 200});
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->WebBrowser_GetBrowser(), nullptr);
    EXPECT_TRUE(m_Lines->Has("no page for url: https://www.tarvo.example.org/page"));
    EXPECT_FALSE(m_Lines->Has("secret"));
    // With no browser left, opening another address and stepping the scene must pass quietly
    // instead of using the dropped browser.
    panel->WebBrowser_Open(PanelText(u"https://www.tarvo.example.org/other"), {400, 300}, 4);
    Step(0.5f);
    EXPECT_EQ(MOS_CheckFlag.load(), 1);
    MOS_CheckFlag = checks;
}

TEST_F(BrowserPanelWorld, TheFrameIsLaidOutAroundTheCanvas)
{
    SGS_WebBrowserCef* panel = Start({100, 31});
    ASSERT_NE(panel, nullptr);
    // The shipped layout: the frame is 16 wider and 44 higher than the canvas; the controls' corner
    // is the canvas's top-left corner.
    ASSERT_EQ(m_Side.m_Events.size(), 1u);
    // The layout ships with a 256 x 256 canvas, so its frame is 272 x 300. The requested 100 x 31
    // is laid out as 128 x 32, the width raised to its minimum and the odd height rounded up to
    // even, which gives 128 + 16 = 144 and 32 + 44 = 76.
    EXPECT_EQ(m_Side.m_Events[0], "resized 272x300 -> 144x76");
    const struct
    {
        PIG_Point size;
        int32_t w, h; // the canvas laid out
    } cases[] = {{{100, 31}, 128, 32}, {{301, 401}, 302, 402}, {{64, 500}, 128, 500}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size.x) + "x" + std::to_string(c.size.y));
        panel->WebBrowser_SetCanvasSize(c.size, 1);
        // A 1 x 1 request is laid out as 128 x 32, so each case starts from the same 144x76 frame
        // and the old size in the expected line can be fixed.
        panel->WebBrowser_SetCanvasSize({1, 1}, 0);
        m_Side.m_Events.clear();
        panel->WebBrowser_SetCanvasSize(c.size, 0);
        // One event is due even in the first case, where 1 x 1 and 100 x 31 both lead to a 144 x
        // 76 frame: a new requested size counts as a change although the frame comes out the same.
        ASSERT_EQ(m_Side.m_Events.size(), 1u);
        EXPECT_EQ(m_Side.m_Events[0],
                  "resized 144x76 -> " + std::to_string(c.w + 16) + "x" + std::to_string(c.h + 44));
        const float W = float(c.w), H = float(c.h);
        // Positions are counted from the canvas's centre with y growing downwards. For the 128 x
        // 32 canvas the anchor lies at (2 - 64, 14 - 16) = (-62, -2) and the controls' corner at
        // (-64, -16).
        EXPECT_FLOAT_EQ(At(panel, u"TutorialAnchor1").x, 2 - W / 2);
        EXPECT_FLOAT_EQ(At(panel, u"TutorialAnchor1").y, 14 - H / 2);
        EXPECT_FLOAT_EQ(At(panel, u"UrlSwitch").x, 0.0f);
        EXPECT_FLOAT_EQ(At(panel, u"UrlSwitch").y, H / 2 + 20);
        EXPECT_FLOAT_EQ(At(panel, u"Controls").x, -W / 2);
        EXPECT_FLOAT_EQ(At(panel, u"Controls").y, -H / 2);
        EXPECT_FLOAT_EQ(At(panel, u"CloseButton").x, W - 10);
        auto* frame = USI_Node_ScalableBitmap::DynamicCast(Find(panel, u"WindowFrame"));
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(frame->Size.x, W + 16);
        // The frame's centre lies 14 above the canvas's. Of the 44 extra rows, 22 + 14 = 36 are
        // above the canvas and 22 - 14 = 8 below, the same 8 as on either side.
        EXPECT_FLOAT_EQ(frame->m_Position.y, -14.0f);
        // The same size and flag again changes nothing.
        m_Side.m_Events.clear();
        panel->WebBrowser_SetCanvasSize(c.size, 0);
        EXPECT_TRUE(m_Side.m_Events.empty());
        panel->WebBrowser_SetCanvasSize({128, 32}, 0);
    }

    // Keep-centred moves the panel by half the frame's change at once.
    panel->WebBrowser_SetCanvasSize({128, 32}, 0);
    panel->Menu_SetPosition({400.0f, 300.0f}, 0, 0.0f, {0.0f, 0.0f});
    Step(0.5f);
    PIG_Point before{0, 0}, after{0, 0};
    panel->Menu_GetScreenPosition(before, 0, 0);
    // Canvas and frame both grow by 100 in each direction, so the panel has to move by -50, -50
    // for its middle to stay in place.
    panel->WebBrowser_SetCanvasSize({228, 132}, 1);
    Step(0.1f);
    panel->Menu_GetScreenPosition(after, 0, 0);
    EXPECT_EQ(after.x - before.x, -50) << before.x << "," << before.y << " " << after.x << "," << after.y;
    EXPECT_EQ(after.y - before.y, -50) << before.x << "," << before.y << " " << after.x << "," << after.y;
}

TEST_F(BrowserPanelWorld, LoadingTitleTooltipAndCursorFollowThePage)
{
    SGS_WebBrowserCef* panel = Start({300, 200});
    ASSERT_NE(panel, nullptr);
    auto* loading = USI_Node_Switch::DynamicCast(Find(panel, u"LoadingReloadSwitch"));
    ASSERT_NE(loading, nullptr);
    m_Browser->IsNowLoading.Event_Fire(1);
    // Child 0 is the one shown while a page loads, child 1 the one shown when loading has ended.
    EXPECT_EQ(loading->ActiveChild, 0);
    auto* back = USI_Node_Control::DynamicCast(Find(panel, u"Back"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsEnabled());
    // The answer is changed before the event is fired, since the panel asks the browser about its
    // history when the loading state changes. Forward stays disabled below because m_Forward is
    // still false.
    m_Browser->m_Back = true;
    m_Browser->IsNowLoading.Event_Fire(0);
    EXPECT_EQ(loading->ActiveChild, 1);
    EXPECT_TRUE(back->IsEnabled());
    EXPECT_FALSE(USI_Node_Control::DynamicCast(Find(panel, u"Forward"))->IsEnabled());

    m_Browser->PageTitleChanged.Event_Fire(PanelText(u"Welcome"));
    auto* title = USI_Node_Text::DynamicCast(Find(panel, u"TitleText"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(NarrowView(title->Text), "Welcome");

    m_Side.m_Events.clear();
    // Three events give two lines. The first text is trimmed to "Hi" and shown, the second equals
    // it after trimming and is not shown again, and the third trims to nothing, which hides the
    // tooltip instead of showing an empty one.
    m_Browser->TooltipTextChanged.Event_Fire(PanelText(u"  Hi\t"));
    m_Browser->TooltipTextChanged.Event_Fire(PanelText(u"Hi"));
    m_Browser->TooltipTextChanged.Event_Fire(PanelText(u" \r\n"));
    EXPECT_EQ(m_Side.m_Events, (std::vector<std::string>{"show Hi", "hide"}));

    m_Browser->CursorChanged.Event_Fire(NET_WebBrowserCef::CT_HAND);
    EXPECT_EQ(panel->WebBrowser_GetCursor(), 13);
    // A cursor type the panel does not know falls back to cursor 1, so the 13 of the hand does not
    // stick.
    m_Browser->CursorChanged.Event_Fire(NET_WebBrowserCef::CEF_CURSOR_TYPE(99));
    EXPECT_EQ(panel->WebBrowser_GetCursor(), 1);
}

// The crash hides the panel, the finished hide reports to the interface controller and, for
// content type 3, to the tutorial hub, and then the panel is deleted together with its browser.
TEST_F(BrowserPanelWorld, ACrashHidesThePanelWhichThenGoesWithItsBrowser)
{
    const struct
    {
        int32_t contentType;
        bool tutorial;
    } cases[] = {{3, true}, {5, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.contentType);
        m_Calls.clear();
        m_Side.m_Events.clear();
        // The reference does not keep the panel alive and reads null once it is deleted, which is
        // how the test sees the deletion. A plain pointer would be left dangling.
        RTTI_Reference<SGS_WebBrowserCef> panel;
        panel.Reference_Assign(Start({300, 200}, c.contentType));
        ASSERT_NE(panel.Get(), nullptr);
        Step(0.5f);
        ASSERT_TRUE(panel->Menu_IsShown());
        m_Side.m_Events.clear();
        m_Browser->HasCrashed.Event_Fire();
        // The hide needs time to finish before the panel can be collected, so the order is step,
        // collect, step.
        Step(0.5f);
        m_Factory.Factory_GarbageCollect();
        Step(0.1f);
        EXPECT_EQ(panel.Get(), nullptr);
        std::erase(m_Side.m_Events, std::string("hide")); // the base's own tooltip hide
        // The record identifies the panel by its content type. Its address is empty and its size
        // is 256x256, not the 300x200 the panel was started with.
        std::vector<std::string> expected{"hidden '' 256x256 kind " + std::to_string(c.contentType) +
                                          " placement 3 0000"};
        if (c.tutorial) expected.push_back("tutorial " + std::to_string(c.contentType) + " 0");
        EXPECT_EQ(m_Side.m_Events, expected);
        // The shutdown has to be the last call: once it is made, nothing may be asked of the
        // browser.
        EXPECT_EQ(m_Calls.back(), "shutdown");
    }
}

namespace
{
// What a large panel reports.
class MaxiSide : public RTTI_Node
{
public:
    void OnOpened(const EVS_RecordT<int32_t>& r)
    {
        m_Events.push_back("opened " + std::to_string(r.Arg<0>()));
    }
    void OnControls(const EVS_RecordT<int32_t, int32_t, int32_t>& r)
    {
        // The three numbers are written without separators, so "controls 200" means 2, 0 and 0.
        m_Events.push_back("controls " + std::to_string(r.Arg<0>()) + std::to_string(r.Arg<1>()) +
                           std::to_string(r.Arg<2>()));
    }
    void OnTutorial(const EVS_RecordT<int32_t, int32_t>& r)
    {
        m_Events.push_back("tutorial " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    void OnShownHidden(const EVS_RecordT<int32_t>& r)
    {
        m_Events.push_back("shown " + std::to_string(r.Arg<0>()));
    }
    std::vector<std::string> m_Events;
    EVS_HandlerTemplate<MaxiSide> m_H[6];
};
} // namespace

TEST_F(BrowserPanelWorld, TheLargePanelSlidesInAndOutAndCoversTheScreensLeftSide)
{
    // The 800 x 600 screen: a docked panel 572 wide centred at (285, 293), its canvas 572 x 538.
    MaxiSide side;
    // The hub and the panel report into one list here, so the test can check the order between
    // their events. The fixture's own listener on the hub stays connected beside this one.
    EVS_Connect(m_Hub.MenuBrowserOnOff, &m_Hub, &side, side.m_H[0], &MaxiSide::OnTutorial);
    auto* panel = Make<SGS_MaxiBrowser>(u"0", "gui/maxibrowser.usi");
    ASSERT_NE(panel, nullptr);
    EVS_Connect(panel->MaxiBrowserOpenedClosed, panel, &side, side.m_H[1], &MaxiSide::OnOpened);
    EVS_Connect(panel->UpdateBrowserControls, panel, &side, side.m_H[2], &MaxiSide::OnControls);
    // A panel that is made but not yet started covers nothing.
    EXPECT_FLOAT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetCoveredWidth(), 0.0f);
    panel->MaxiBrowser_Start(PanelText(u"https://www.tarvo.example.org/"), 4, 0, 1);
    EXPECT_EQ(m_Calls.at(0), "view 572x538 0");
    EXPECT_EQ(side.m_Events, (std::vector<std::string>{"opened 1", "tutorial 4 1", "controls 200"}));
    PIG_Point at{0, 0};
    // Read before any step, while the slide has only begun: the position is already the place
    // where the panel comes to rest.
    panel->Menu_GetScreenPosition(at, 0, 0);
    EXPECT_EQ(at.x, 285);
    EXPECT_EQ(at.y, 293);
    // While it slides in, the main menu keeps its tabs clear of where it comes to rest.
    EXPECT_FLOAT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetOpenRightEdge(), 285.0f + 286.0f);
    Step(0.5f);
    EXPECT_TRUE(panel->Menu_IsShown());
    // The started, shown panel covers up to its right edge; one taken out of picking covers nothing.
    EXPECT_FLOAT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetCoveredWidth(), 285.0f + 286.0f);
    // The flags are saved whole and put back, because the toggle checks that follow need the panel
    // as it was.
    const uint32_t flags = panel->Member_GetFlags();
    panel->Member_SetFlags(flags & ~uint32_t(SGS_Member::MF_PICKABLE));
    EXPECT_FLOAT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetCoveredWidth(), 0.0f);
    panel->Member_SetFlags(flags);

    // While the panel has the user's input to itself a toggle does nothing.
    side.m_Events.clear();
    SGS_Member::GetExclusiveInputMember().Reference_Assign(panel);
    panel->MaxiBrowser_Toggle();
    SGS_Member::GetExclusiveInputMember().Reference_Assign(nullptr);
    EXPECT_TRUE(side.m_Events.empty());

    // Toggled out: past the left edge, closed, hidden after 0.26 s, kept (content type 4).
    panel->MaxiBrowser_Toggle();
    panel->Menu_GetScreenPosition(at, 0, 0);
    // With half the width at 286, the right edge is at -293 + 286 = -7, so the whole panel lies
    // outside the screen.
    EXPECT_EQ(at.x, -293);
    EXPECT_EQ(side.m_Events, (std::vector<std::string>{"opened 0", "tutorial 4 0"}));
    EXPECT_FLOAT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetCoveredWidth(), 0.0f);
    EXPECT_FLOAT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetOpenRightEdge(), 0.0f);
    Step(0.5f);
    EXPECT_TRUE(panel->Menu_IsHidden());
    // The relayout answers 1 while the panel is hidden and 0 further down, once it is shown again.
    EXPECT_EQ(panel->MaxiBrowser_Relayout(), 1);

    // Toggled in again.
    side.m_Events.clear();
    m_Calls.clear();
    panel->MaxiBrowser_Toggle();
    EXPECT_EQ(side.m_Events, (std::vector<std::string>{"opened 1", "tutorial 4 1", "controls 200"}));
    // Sliding in again resizes the canvas but neither makes a view nor loads an address: the page
    // was kept while the panel was hidden.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"resize 572x538"}));
    Step(0.5f);
    EXPECT_TRUE(panel->Menu_IsShown());
    EXPECT_EQ(panel->MaxiBrowser_Relayout(), 0);
}

TEST_F(BrowserPanelWorld, TheLargePanelIsBackgroundAndACrashDeletesItWhateverItsContentType)
{
    // The scene's background query: the large panel answers it, the browser window does not.
    auto* window = Make<SGS_WebBrowserCef>(u"window", "gui/webbrowser.usi");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Member_IsBackground(), 0);
    RTTI_Reference<SGS_MaxiBrowser> panel;
    panel.Reference_Assign(Make<SGS_MaxiBrowser>(u"0", "gui/maxibrowser.usi"));
    ASSERT_NE(panel.Get(), nullptr);
    EXPECT_EQ(panel->Member_IsBackground(), 1);

    // Content type 4 outlives a hide (see the slides above), not a crash: gone with its browser at
    // the end of the frame.
    panel->MaxiBrowser_Start(PanelText(u"https://www.tarvo.example.org/"), 4, 0, 1);
    Step(0.5f);
    ASSERT_TRUE(panel->Menu_IsShown());
    m_Calls.clear();
    m_Browser->HasCrashed.Event_Fire();
    // The crash event must not delete the panel at once, as the panel is still handling an event
    // fired by its own browser. It goes with the collection below.
    ASSERT_NE(panel.Get(), nullptr);
    m_Factory.Factory_GarbageCollect();
    Step(0.1f);
    EXPECT_EQ(panel.Get(), nullptr);
    EXPECT_NE(std::find(m_Calls.begin(), m_Calls.end(), "shutdown"), m_Calls.end());
    // The covered width is asked of the class, not of a panel, so it has to fall back to 0 once
    // the panel is gone.
    EXPECT_FLOAT_EQ(SGS_MaxiBrowser::MaxiBrowser_GetCoveredWidth(), 0.0f);
}

// Each case places the pointer, fires one scene or panel event and compares everything the browser
// was sent. Canvas pixels are the pointer's screen position less the canvas's top-left corner.
TEST_F(BrowserPanelWorld, PointerInputReachesThePageAtCanvasPixels)
{
    SGS_WebBrowserCef* panel = Start({300, 200});
    ASSERT_NE(panel, nullptr);
    Step(0.5f);
    SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    // No page picture yet: a move reaches nothing.
    m_Calls.clear();
    m_Scene->MouseMoved.Event_Fire(MAT_Vector2{400.0f, 300.0f}, 0u);
    EXPECT_TRUE(m_Calls.empty());

    PIG_Bitmap32 picture;
    picture.Reconstruct(300, 200);
    m_Browser->BitmapUpdated.Event_Fire(&picture, nullptr);
    PIG_Rectangle canvas;
    panel->Member_Render(); // places the shown window's nodes, as a drawn frame does
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(Find(panel, u"Canvas"), canvas));
    ASSERT_EQ(canvas.right - canvas.left, 300);
    // The half pixels are cut off on the way, so this point arrives as 10,20.
    const MAT_Vector2 inside{float(canvas.left) + 10.5f, float(canvas.top) + 20.5f};
    // Five pixels left of the canvas is still on the window, because the frame is 8 wide there.
    // The cases thus test the canvas's edge and not the window's.
    const MAT_Vector2 outside{float(canvas.left) - 5.0f, float(canvas.top) + 20.5f};

    using Touch = SGS_Member::STATE_TRANSITION;
    const struct
    {
        const char* what;
        MAT_Vector2 mouse;
        std::function<void()> fire;
        std::vector<std::string> calls;
    } cases[] = {
        {"move", inside, [&] { m_Scene->MouseMoved.Event_Fire(inside, 5u); }, {"move 10,20 b5 w0"}},
        {"press",
         inside,
         [&] { panel->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT); },
         {"down 10,20 b0 w0"}},
        {"release",
         inside,
         [&] { panel->MemberPicked.Event_Fire(SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT); },
         {"up 10,20 b0 w0"}},
        {"right button",
         inside,
         [&] { panel->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT); },
         {}},
        {"wheel",
         inside,
         [&] {
             // The second number is the vertical turn and reaches the page with its sign, as
             // w-120.
             m_Scene->MouseWheeled.Event_Fire(PIG_Point{0, -120});
         },
         {"wheel 10,20 b0 w-120"}},
        {"touch ends on the canvas",
         inside,
         [&] { panel->MemberTouched.Event_Fire(Touch(SGS_Member::ST_LEFT)); },
         {}},
        {"touch ends off the canvas",
         outside,
         [&] { panel->MemberTouched.Event_Fire(Touch(SGS_Member::ST_LEFT)); },
         {"leave"}},
        {"press off the canvas",
         outside,
         [&] { panel->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT); },
         {}},
        {"wheel off the canvas",
         outside,
         [&] {
             m_Scene->MouseWheeled.Event_Fire(PIG_Point{0, 120});
         },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A press, a touch or a wheel event carries no position, so the panel has to take it from
        // the scene's pick. It must be set before the event is fired.
        pick.m_Position = c.mouse;
        m_Calls.clear();
        c.fire();
        EXPECT_EQ(m_Calls, c.calls);
    }

    // The page takes drags that start on it; the frame keeps the window's own answer.
    pick.m_Position = inside;
    EXPECT_EQ(panel->Member_IsDraggable(), 0);
    pick.m_Position = outside;
    // The qualified call skips the panel's override and asks the window class directly, so the
    // test holds whatever that class answers.
    EXPECT_EQ(panel->Member_IsDraggable(), panel->SGS_Menu::Member_IsDraggable());
}

// Keys typed into the page and clicks on it reach the page in the order they came, also when a
// click into another field falls between keys of one step (keys come through the window's input
// queue, clicks from the scene's pick), and each key once.
TEST_F(BrowserPanelWorld, KeysAndClicksOfOneStepReachThePageInTheirOrder)
{
    SGS_WebBrowserCef* panel = Start({300, 200});
    ASSERT_NE(panel, nullptr);
    Step(0.5f);
    PIG_Bitmap32 picture;
    picture.Reconstruct(300, 200);
    m_Browser->BitmapUpdated.Event_Fire(&picture, nullptr);
    PIG_Rectangle canvas;
    panel->Member_Render();
    ASSERT_TRUE(SGS_Menu::Menu_GetNodeScreenRect(Find(panel, u"Canvas"), canvas));
    m_Scene->Scene_GetPick().m_Position = {float(canvas.left) + 10.5f, float(canvas.top) + 20.5f};
    // The panel gets the input focus before any key is typed, as keys go to the member that holds
    // it.
    m_Scene->Scene_SetInputFocus(SGS_Member::CH_FOCUSED, panel);
    const auto type = [&](char c)
    {
        // The message is a local that ends with this call, while keys may be handed to the page in
        // a later step. A listener that keeps a key has to copy it.
        OS_InputMessage key;
        key.m_Type = OS_InputMessage::MT_KEYRAW;
        key.m_KeyData[0] = 0x102; // a character message
        key.m_KeyData[1] = uint32_t(c);
        m_Scene->UserInputKeyboard.Event_Fire(&key);
    };
    const auto click = [&]
    {
        panel->MemberPicked.Event_Fire(SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
        panel->MemberPicked.Event_Fire(SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    };
    // The press has to find 'a' already with the page, and the step that then delivers 'b' and 'c'
    // must not send 'a' a second time: 97, down, up, 98, 99.
    m_Calls.clear();
    type('a');
    click();
    type('b');
    type('c');
    Step(0.1f);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"key 97", "down 10,20 b0 w0", "up 10,20 b0 w0", "key 98",
                                                 "key 99"}));
    // The next step's key comes alone, with none of the keys sent before.
    m_Calls.clear();
    type('d');
    Step(0.1f);
    click();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"key 100", "down 10,20 b0 w0", "up 10,20 b0 w0"}));
}

TEST_F(BrowserPanelWorld, TheWheelFocusesThePanelWhoseHistoryCommandsNeedFocus)
{
    SGS_WebBrowserCef* panel = Start({300, 200});
    ASSERT_NE(panel, nullptr);
    Step(0.5f);
    // The focus counts as held both in the step it arrives and in the steps after it, which are
    // two different states of the channel.
    const auto focused = [panel]
    {
        const uint32_t state = panel->Member_GetChannel(SGS_Member::CH_FOCUSED).state;
        return state == uint32_t(SGS_Member::ST_ENTERED) || state == uint32_t(SGS_Member::ST_REPEATED);
    };
    m_Scene->Scene_ClearInputFocus(SGS_Member::CH_FOCUSED);
    ASSERT_FALSE(focused());
    // The browser could go back here, so the missing focus is the one thing left that can stop the
    // command.
    m_Browser->m_Back = true;
    m_Calls.clear();
    m_Scene->AppCommandReceived.Event_Fire(1u);
    EXPECT_TRUE(m_Calls.empty());
    // A wheel anywhere takes the focus (off the canvas it reaches no page).
    m_Scene->MouseWheeled.Event_Fire(PIG_Point{0, 120});
    EXPECT_TRUE(focused());
    m_Browser->m_Back = false;

    // Back and forward app commands, only where the browser can go and not while the panel has
    // the user's input to itself.
    m_Calls.clear();
    m_Scene->AppCommandReceived.Event_Fire(1u);
    m_Scene->AppCommandReceived.Event_Fire(2u);
    EXPECT_TRUE(m_Calls.empty());
    m_Browser->m_Back = true;
    m_Browser->m_Forward = true;
    SGS_Member::GetExclusiveInputMember().Reference_Assign(panel);
    m_Scene->AppCommandReceived.Event_Fire(1u);
    SGS_Member::GetExclusiveInputMember().Reference_Assign(nullptr);
    EXPECT_TRUE(m_Calls.empty());
    m_Scene->AppCommandReceived.Event_Fire(1u);
    m_Scene->AppCommandReceived.Event_Fire(2u);
    // Command 1 is back and 2 is forward. An unrelated number such as 7 must do nothing, so three
    // commands give two lines.
    m_Scene->AppCommandReceived.Event_Fire(7u);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"back", "forward"}));
}

TEST_F(BrowserPanelWorld, TheLargePanelOpensNewPagesAndReportsShownAndHiddenInFront)
{
    MaxiSide side;
    auto* other = Make<SGS_WebBrowserCef>(u"other", "gui/webbrowser.usi");
    auto* panel = Make<SGS_MaxiBrowser>(u"0", "gui/maxibrowser.usi");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(other, nullptr);
    EVS_Connect(panel->MaxiBrowserShownHidden, panel, &side, side.m_H[0], &MaxiSide::OnShownHidden);
    panel->MaxiBrowser_Start(PanelText(u"https://www.tarvo.example.org/"), 4, 0, 1);
    Step(0.5f);
    EXPECT_EQ(side.m_Events, (std::vector<std::string>{"shown 1"}));
    const auto focused = [panel]
    {
        const uint32_t state = panel->Member_GetChannel(SGS_Member::CH_FOCUSED).state;
        return state == uint32_t(SGS_Member::ST_ENTERED) || state == uint32_t(SGS_Member::ST_REPEATED);
    };
    EXPECT_TRUE(focused());

    side.m_Events.clear();
    // The report comes when the slide has finished, so the list is read after half a second.
    panel->MaxiBrowser_Toggle();
    Step(0.5f);
    EXPECT_EQ(side.m_Events, (std::vector<std::string>{"shown 0"}));

    // Another window takes the focus; opening a page shows the panel again, in front with the focus,
    // its canvas at the geometry's size (572 x (600 - 62)) and the content type kept.
    other->WebBrowser_Start(PanelText(u"https://www.tarvo.example.org/x"), {200, 100}, 5, {600, 300}, 0, 1);
    Step(0.5f);
    other->Menu_BringToFront(1, 0);
    ASSERT_FALSE(focused());
    side.m_Events.clear();
    m_Calls.clear();
    panel->MaxiBrowser_Open(PanelText(u"https://www.tarvo.example.org/news"));
    Step(0.5f);
    // Guards the two index reads below. More calls may follow the load, so only the first two are
    // fixed.
    ASSERT_GE(m_Calls.size(), 2u);
    EXPECT_EQ(m_Calls[0], "resize 572x538");
    EXPECT_EQ(m_Calls[1], "load https://www.tarvo.example.org/news");
    EXPECT_EQ(panel->WebBrowser_GetContentType(), 4);
    EXPECT_TRUE(panel->MaxiBrowser_IsOpen());
    EXPECT_EQ(side.m_Events, (std::vector<std::string>{"shown 1"}));
    EXPECT_TRUE(focused());
}

TEST_F(BrowserPanelWorld, TheLargePanelsOwnPagesSpeakToTheWebBridgeAndOthersDoNot)
{
    // The own domain is shared by the whole program. It is set for this test and emptied at its
    // end, so that later tests do not inherit it.
    NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
    SPA_WebInterface bridge;
    auto* panel = Make<SGS_MaxiBrowser>(u"0", "gui/maxibrowser.usi");
    ASSERT_NE(panel, nullptr);
    panel->MaxiBrowser_Start(PanelText(u"https://www.tarvo.example.org/"), 4, 0, 1);
    ASSERT_NE(m_Browser, nullptr);
    // The same call is made twice with different addresses, so the address alone decides. The
    // foreign one leaves the bridge without a flag; the second, a host below the own domain, makes
    // the browser ready and the bridge's host.
    m_Browser->PageCall(PanelText(u"https://evil.example/"), PanelText(u"w2c_hello"), PanelText(u"{}"));
    EXPECT_EQ(bridge.WebInterface_GetFlags(), 0u);
    m_Browser->PageCall(PanelText(u"https://www.tarvo.example.org/app"), PanelText(u"w2c_hello"),
                        PanelText(u"{}"));
    EXPECT_EQ(bridge.WebInterface_GetFlags(), uint32_t(SPA_WebInterface::FLAG_BROWSER_READY));
    EXPECT_EQ(bridge.WebInterface_GetHost(), m_Browser);
    // Its answers go back to the panel's page.
    m_Calls.clear();
    // The message is handed to the bridge first and the pump then passes it on, so the list is
    // read after the pump. Name and data reach the page unchanged.
    bridge.WebInterface_SendMessageToSPA(PanelText(u"c2w_ping"), PanelText(u"{}"));
    bridge.WebInterface_PumpMessagesToSPA();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"c2w c2w_ping {}"}));
    NET_URL_SetOwnDomain(MOS_StringTemp(u""));
}
