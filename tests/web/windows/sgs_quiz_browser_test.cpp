// The quiz panel on its shipped layout over a browser without a page: the layout at the menu's
// size, the view size, the quiz state, the base window's commands, the slides over the room applet
// only, the menu and video regions of a made-up frame, the close button and the room tab, and
// hostile pages.
#include "windows/box_world.h"

#include "web/windows/panel_page_browser.h"

#include "support/log_capture.h"
#include "support/narrow.h"

#include "net/net_url.h"
#include "scene/sgs_quiz_show.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_quiz_browser.h"
#include "windows/mainmenu/sgs_main_menu_applet.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using QzText = SGS_QuizBrowser::Text;

using QzBrowser = TstPanelPageBrowser;

// The room applet as the main menu sees it.
class TST_QuizRoomApplet : public DAB_Node, public SGS_MainMenuApplet
{
    RTTI_DECLARE_CLASS_INLINE(TST_QuizRoomApplet, "TST_QuizRoomApplet", DAB_Node)

public:
    KIND MainMenuApplet_GetKind() const override { return m_Kind; }
    DAB_Node* MainMenuApplet_GetNode() override { return this; }
    SGS_Scene* MainMenuApplet_GetScene() const override { return m_Scene; }
    void MainMenuApplet_SetSceneFocus(int32_t focus) override { m_Focus.push_back(focus); }
    SGS_CameraNavigation* MainMenuApplet_GetCameraNavigation() const override { return nullptr; }
    SGS_Visual* MainMenuApplet_GetOwnAvatar() override { return nullptr; }
    KIND m_Kind = KIND_CHAT_SCENE;
    SGS_Scene* m_Scene = nullptr;
    std::vector<int32_t> m_Focus;
};

// Takes the panel's video pictures in place of the room. It holds the last one and counts them, so
// a test can tell a new picture from an old one with the same pixels.
class QzSide : public RTTI_Node
{
public:
    void OnVideo(const EVS_RecordT<SGS_QuizPanel::Picture*>& r)
    {
        m_Video = *r.Arg<0>();
        ++m_Videos;
    }
    SGS_QuizPanel::Picture m_Video;
    int32_t m_Videos = 0;
    EVS_HandlerTemplate<QzSide> m_H[1];
};

// Makes a picture whose pixels tell where they came from: the value is x + 1000 * y, so 293005 is
// column 5 of row 293. This stays unique while the width is at most 1000. Rows are numbered from
// the bottom of the page, which the region test relies on.
SGS_SceneWebView::Picture QzFrame(int32_t w, int32_t h)
{
    SGS_SceneWebView::Picture frame;
    frame.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const uint32_t v = uint32_t(x + 1000 * y);
            std::memcpy(frame.Bitmap_GetRow(y) + x, &v, 4);
        }
    return frame;
}

constexpr const char16_t* kQuizPage = u"https://www.tarvo.example.org/quiz/room/7";

// The fixture runs the panel on a test browser that is driven by hand: the tests send page
// commands and frames through m_Browser and read from m_Calls what the panel did with them.
class QuizPanelWorld : public BoxWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        m_Lines = std::make_unique<LogCapture>();
        NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
        // The panel gets its browser from this hook, so it has to be set before Start. The fixture
        // keeps a plain pointer to the newest browser and does not delete it.
        SGS_WebBrowserCef::NewBrowser = [this]
        {
            m_Browser = new QzBrowser(&m_Calls);
            return m_Browser;
        };
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        // Commands for the client go into the same list as the browser's calls, so a test sees
        // both in the order they happened.
        TST_GetCommands().handleCommand = [this](const QzText& command, int32_t)
        { m_Calls.push_back("command " + NarrowView(command)); };
        m_Room = MakeScene(4, u"quizroom");
        m_Applet.m_Scene = m_Room;
        m_Menu = static_cast<SGS_Tarvo*>(
            m_Scene->Scene_CreateMember(u"SGS_Tarvo", u"tarvomenu", m_Scene->Scene_GetMemberNode()));
        ASSERT_NE(m_Menu, nullptr);
        m_Menu->Tarvo_SetCurrentApplet(&m_Applet);
        ASSERT_EQ(m_Menu->Tarvo_GetCurrentApplet(), &m_Applet);
    }
    void TearDown() override
    {
        // The hook is static and its lambda captures this fixture, so it must be emptied before
        // the fixture goes.
        SGS_WebBrowserCef::NewBrowser = nullptr;
        TST_ClearUiStandIns();
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        m_Lines.reset();
        BoxWorld::TearDown();
    }
    // Opens the panel on the own page with a view of 270 x 458, then connects m_Side to its video
    // event. Null means the panel could not be made, and callers assert on that first.
    SGS_QuizBrowser* Start()
    {
        auto* panel = Make<SGS_QuizBrowser>(u"1", "gui/quizbrowser.usi");
        if (!panel) return nullptr;
        panel->QuizBrowser_Start(QzText(kQuizPage), {270, 458}, {0, 0});
        EVS_Connect(panel->VideoUpdated, panel, &m_Side, m_Side.m_H[0], &QzSide::OnVideo);
        return panel;
    }
    // Acts as the page calling the client. Start must have run, since m_Browser is null before
    // that; a different url plays a foreign page.
    void Command(const char16_t* name, const std::u16string& data, const char16_t* url = kQuizPage)
    {
        m_Browser->PageCall(url, QzText(name), QzText(MOS_StringTemp(data.data(), int32_t(data.size()))));
    }
    MAT_Vector2 FrameSize(SGS_QuizBrowser* panel)
    {
        auto* frame = USI_Node_ScalableBitmap::DynamicCast(Find(panel, u"WindowFrame"));
        return frame ? frame->Size : MAT_Vector2{0.0f, 0.0f};
    }
    PIG_Point At(SGS_QuizBrowser* panel)
    {
        PIG_Point at{0, 0};
        panel->Menu_GetScreenPosition(at, 0, 0);
        return at;
    }
    int32_t Release(SGS_QuizBrowser* panel)
    {
        USI_NotificationEvent event;
        event.name = QzText(u"ButtonReleased");
        event.source = Find(panel, u"CloseButton");
        return panel->ProcessNotificationEvent(event);
    }

    std::unique_ptr<LogCapture> m_Lines;
    SGI_InterfaceController m_Ui;
    TST_QuizRoomApplet m_Applet;
    SGS_Tarvo* m_Menu = nullptr;
    SGS_Scene* m_Room = nullptr;
    QzSide m_Side;
    std::vector<std::string> m_Calls;
    QzBrowser* m_Browser = nullptr;
};
} // namespace

// The cases pin down the parser. A minus counts when it leads the text, spaces aside, and stands
// right before the digits: " -3" is -3, but "a-3" and "-a3" are both 3. Digits end at the next
// other character, so "12x4" is 12. Text without digits is 0, and 400 nines stop at the limits of
// int32_t instead of overflowing.
TEST(QuizBrowserState, TheStateTextGivesTheNumber)
{
    const struct
    {
        std::u16string text;
        bool taken;
        int32_t state;
    } cases[] = {
        {u"1", true, 1},         {u" -3", true, -3},           {u"abc", true, 0},
        {u"", false, 0},         {u"a-3", true, 3},            {u"-a3", true, 3},
        {u"12x4", true, 12},     {std::u16string(400, u'9'), true, INT32_MAX},
        {u"-" + std::u16string(400, u'9'), true, INT32_MIN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(NarrowView(MOS_StringTemp(c.text.data(), int32_t(std::min<size_t>(c.text.size(), 20)))));
        // 77 is the result of no case, so it shows that a refused empty text leaves the caller's
        // value alone.
        int32_t state = 77;
        EXPECT_EQ(SGS_QuizBrowser::QuizBrowser_ParseState(QzText(MOS_StringTemp(c.text.data(), int32_t(c.text.size()))), state),
                  c.taken);
        EXPECT_EQ(state, c.taken ? c.state : 77);
    }
}

TEST_F(QuizPanelWorld, TheMenusSizeLaysThePanelOutAndTheViewSizeThePage)
{
    SGS_QuizBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    const SGS_SceneWebView::Picture frame = QzFrame(400, 300);
    const struct
    {
        // An odd size goes up to the next even one, 301 x 81 to 302 x 82. Sizes below 250 x 70 are
        // raised to that, and huge ones are held at 16384 a side. The frame of 400 x 300 does not
        // limit the layout.
        int32_t w, h, laidW, laidH;
    } cases[] = {{301, 81, 302, 82}, {100, 20, 250, 70}, {2147483647, 2147483647, 16384, 16384}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.w);
        Command(u"quiz.view.region", u"{\"menu\":{\"left\":0,\"top\":0,\"width\":" + std::u16string(
                                         QzText(std::to_string(c.w).c_str()).StringMemory_GetText()) +
                                         u",\"height\":" +
                                         std::u16string(QzText(std::to_string(c.h).c_str()).StringMemory_GetText()) +
                                         u"}}");
        m_Browser->Frame(frame);
        EXPECT_EQ(panel->QuizBrowser_GetLayoutSize().x, c.laidW);
        EXPECT_EQ(panel->QuizBrowser_GetLayoutSize().y, c.laidH);
    }
    // The view region's size lays the page out once; the frame stays as high as the screen.
    m_Calls.clear();
    Command(u"QUIZ.VIEW.REGION", u"{\"view\":{\"width\":640,\"height\":480},\"menu\":{\"left\":0,\"top\":0,"
                                 u"\"width\":300,\"height\":80}}");
    m_Browser->Frame(frame);
    m_Browser->Frame(frame);
    std::vector<std::string> resizes;
    for (const std::string& call : m_Calls)
        if (call.rfind("resize", 0) == 0) resizes.push_back(call);
    EXPECT_EQ(resizes, (std::vector<std::string>{"resize 640x480"}));
    EXPECT_GE(FrameSize(panel).y, 600.0f);
}

TEST_F(QuizPanelWorld, TheQuizStateReachesTheQuizShow)
{
    SGS_QuizBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->QuizPanel_GetQuizState(), 2);
    SGS_QuizShow* quiz = m_Scene->CreateMember<SGS_QuizShow>(u"quiz", nullptr, 0);
    ASSERT_NE(quiz, nullptr);
    quiz->QuizShow_Start(m_Scene);
    ASSERT_EQ(quiz->QuizShow_OpenBrowser(), 1);
    EXPECT_EQ(quiz->QuizShow_GetState(), 2);
    const struct
    {
        // The rows run on one panel, so each starts from the state the row before left: the empty
        // text in the third keeps -3. The two numbers can differ, because the show reads the
        // panel's -3 as 2, while 0 and 1 stay as they are.
        const char16_t* data;
        int32_t panelState, quizState;
    } cases[] = {
        {u"{\"room\":{\"state\":\"1\"}}", 1, 1},   {u"{\"room\":{\"state\":\" -3\"}}", -3, 2},
        {u"{\"room\":{\"state\":\"\"}}", -3, 2},   {u"{\"room\":{\"state\":\"abc\"}}", 0, 0},
        {u"{\"room\":{}}", 0, 0},                  {u"no json", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(NarrowView(MOS_StringTemp(c.data)));
        Command(u"quiz.state", c.data);
        EXPECT_EQ(panel->QuizPanel_GetQuizState(), c.panelState);
        EXPECT_EQ(quiz->QuizShow_GetState(), c.quizState);
    }
    // Another page cannot set it.
    Command(u"quiz.state", u"{\"room\":{\"state\":\"1\"}}", u"https://evil.example/q");
    EXPECT_EQ(panel->QuizPanel_GetQuizState(), 0);
    EXPECT_TRUE(m_Lines->Has("page command refused: quiz.state from https://evil.example"));
}

TEST_F(QuizPanelWorld, TheBaseWindowsCommandsWorkAndAreLoggedAsUnhandled)
{
    SGS_QuizBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    // The target reaches the client's command handler, and the same command is logged as unhandled
    // too, so that log line does not mean nothing was done.
    Command(u"navigate.exec", u"{\"target\":\"tarvo:openshop()\"}");
    EXPECT_EQ(m_Calls.back(), "command tarvo:openshop()");
    EXPECT_TRUE(m_Lines->Has("unhandled command: navigate.exec"));
    // A huge name is cut in the log line.
    Command(std::u16string(64u * 1024u, u'z').c_str(), u"{}");
    // The page chooses the name, 65536 characters here, and the log holds its first 64: a run of
    // 64 is found and one of 65 is not.
    EXPECT_TRUE(m_Lines->Has("unhandled command: " + std::string(64, 'z')));
    EXPECT_FALSE(m_Lines->Has(std::string(65, 'z')));
}

TEST_F(QuizPanelWorld, ThePanelSlidesOnlyOverTheRoomApplet)
{
    SGS_QuizBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    // It slid in at once at its start.
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 1);
    EXPECT_EQ(ActiveChild(panel, u"CloseButtonSwitch"), 4);
    const MAT_Vector2 size = FrameSize(panel);
    // With a frame 300 wide, x is 142 when shown and -150 when hidden, so the panel travels 292 to
    // the left while y does not change.
    EXPECT_EQ(At(panel).x, int32_t(size.x / 2 - 8));
    EXPECT_EQ(At(panel).y, int32_t(size.y / 2 + 4));

    m_Ui.HideQuizBrowser.Event_Fire();
    Step(0.5f);
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 0);
    EXPECT_EQ(ActiveChild(panel, u"CloseButtonSwitch"), 3);
    EXPECT_EQ(At(panel).x, int32_t(-size.x / 2));
    EXPECT_EQ(At(panel).y, int32_t(size.y / 2 + 4));

    // Not while the room's scene has flag bit 0 set, nor over another applet.
    m_Room->Scene_SetFlags(1);
    m_Ui.ShowQuizBrowser.Event_Fire();
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 0);
    m_Room->Scene_SetFlags(0);
    // The flag is cleared first, so that the applet's kind is what holds the panel back this time.
    m_Applet.m_Kind = SGS_MainMenuApplet::KIND_USER;
    m_Ui.ShowQuizBrowser.Event_Fire();
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 0);
    m_Applet.m_Kind = SGS_MainMenuApplet::KIND_CHAT_SCENE;

    // The close button in state 3 focuses the room and shows; in state 4 hides and clears reshow.
    m_Calls.clear();
    EXPECT_EQ(Release(panel), 0);
    EXPECT_EQ(m_Applet.m_Focus, (std::vector<int32_t>{1}));
    // The shown state changes with the click itself, before the slide has moved: no step lies
    // between the release and this check.
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 1);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"paint"}));
    Step(0.5f);
    EXPECT_EQ(Release(panel), 0);
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 0);
    EXPECT_EQ(panel->QuizBrowser_GetReshow(), 0);
    // The room tab brings it back only with reshow (or a quiz seat, which the avatar has not).
    m_Menu->TarvoMenuSceneTabClicked.Event_Fire(7);
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 0);
    EXPECT_EQ(Release(panel), 0);
    Step(0.5f);
    m_Menu->TarvoMenuSceneTabClicked.Event_Fire(7);
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 1);
    // A pick with button 2 hides.
    panel->MemberPicked.Event_Fire(SGS_Member::STATE_TRANSITION(3), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 0);
}

TEST_F(QuizPanelWorld, TheMenuShowsOnlyWhileShownAndTheVideoGoesToTheRoomAlways)
{
    SGS_QuizBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    const SGS_SceneWebView::Picture frame = QzFrame(400, 300);
    Command(u"quiz.view.region", u"{\"menu\":{\"left\":10,\"top\":20,\"width\":300,\"height\":80},"
                                 u"\"video\":{\"left\":5,\"top\":6,\"width\":7,\"height\":8}}");
    USI_Node_Bitmap* canvas = USI_Node_Bitmap::DynamicCast(Find(panel, u"Canvas"));
    ASSERT_NE(canvas, nullptr);
    m_Browser->Frame(frame);
    ASSERT_NE(canvas->SourceBitmap, nullptr);
    EXPECT_EQ(canvas->SourceSize.x, 300);
    EXPECT_EQ(canvas->SourceSize.y, 80);
    const uint32_t* first = reinterpret_cast<const uint32_t*>(canvas->SourceBitmap->Bitmap_GetRow(0));
    // Regions count from the top of the page and frame rows from the bottom. Row 0 of the cut menu
    // is therefore frame row 300 - 20 - 1 = 279, and its first pixel is 279010. The video's first
    // pixel is column 5 of row 293, so 293005.
    EXPECT_EQ(first[0], uint32_t(10 + 1000 * (300 - 20 - 1)));
    ASSERT_EQ(m_Side.m_Videos, 1);
    EXPECT_EQ(m_Side.m_Video.Bitmap_GetSize().x, 7);
    EXPECT_EQ(m_Side.m_Video.Bitmap_GetRow(0)[0], uint32_t(5 + 1000 * (300 - 6 - 1)));

    m_Ui.HideQuizBrowser.Event_Fire();
    // The canvas loses its picture with this first frame after the hide, before a step has moved
    // the slide. The video count rises to 2 all the same, as the video does not depend on the menu
    // being shown.
    m_Browser->Frame(frame);
    EXPECT_EQ(canvas->SourceBitmap, nullptr);
    EXPECT_EQ(m_Side.m_Videos, 2);
}
