// The DJ panel on its shipped layout over a browser without a page: the fit to the screen, the
// volumes and keys for own pages only, the page's commands, the look-ups as traces, the slides and
// the close button, the regions cut out of a made-up frame, and hostile pages.
#include "windows/box_world.h"

#include "support/presence_view_stand_in.h"
#include "web/windows/panel_page_browser.h"

#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/scene_host_stand_ins.h"

#include "data/dab_value.h"
#include "net/net_url.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_dj_browser.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
using DjText = SGS_DjBrowser::Text;

// A browser without a page that records the page calls and resizes of the panel.
class DjTestBrowser : public TstPanelPageBrowser
{
public:
    using TstPanelPageBrowser::TstPanelPageBrowser;
    void PageCall(const char16_t* url, const char16_t* name, const DjText& data)
    {
        // The base's name is spelled out because the overload here hides it for unqualified calls.
        TstPanelPageBrowser::PageCall(url, Text(name), data);
    }
    // Kept apart from CallClientToWeb by its own prefix, so a test can tell a room message with
    // scene and id from a plain named call.
    void TunnelAPICallToWeb(int64_t scene, uint64_t id, const Text& name, const Text& body) override
    {
        m_Calls->push_back("tunnel " + std::to_string(scene) + " " + std::to_string(id) + " " + NarrowView(name) +
                           " " + NarrowView(body));
    }
};

// What the panel tells the tutorial hub and the room, and what it asks of the web requester.
class DjSide : public RTTI_Node
{
public:
    // Tests read the line as "tutorial <first> <second>": showing the panel gives "tutorial 2 1"
    // and hiding it "tutorial 2 0".
    void OnTutorial(const EVS_RecordT<int32_t, int32_t>& r)
    {
        m_Events.push_back("tutorial " + std::to_string(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    // The count tells a fresh cut from a picture left by an earlier frame, so tests look at it
    // before they look at the pixels.
    void OnVideo(const EVS_RecordT<SGS_DjBrowser::Picture*>& r) { m_Video = *r.Arg<0>(); ++m_VideoCount; }
    void OnTitle(const EVS_RecordT<SGS_DjBrowser::Picture*>& r) { m_Title = *r.Arg<0>(); ++m_TitleCount; }
    std::vector<std::string> m_Events;
    SGS_DjBrowser::Picture m_Video, m_Title;
    int32_t m_VideoCount = 0, m_TitleCount = 0;
    // Slot 0 takes the tutorial event, slot 1 the video and slot 2 the title. A second DjSide used
    // as a relay connects its own slot 1.
    EVS_HandlerTemplate<DjSide> m_H[4];
};

// The coordinate frame: pixel (x, stored row y) holds x + 100 * y.
SGS_SceneWebView::Picture CoordinateFrame(int32_t w, int32_t h)
{
    SGS_SceneWebView::Picture frame;
    frame.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // The value names its place without doubt as long as the frame is at most 100 pixels
            // wide. In the 20 x 30 frame, x = 2 in stored row 26 gives 2602.
            const uint32_t v = uint32_t(x + 100 * y);
            // The four bytes are copied as they are, so the pixel's type needs no conversion from
            // a number.
            std::memcpy(frame.Bitmap_GetRow(y) + x, &v, 4);
        }
    return frame;
}

// The row is the stored row of the picture, not the distance from the top of the page. The two run
// opposite ways in the frame.
uint32_t PixelOf(const SGS_DjBrowser::Picture& picture, int32_t x, int32_t row)
{
    return picture.Bitmap_GetRow(row)[x];
}

// The panels' info, warning and error lines are on before their classes read their switches.
class DjLogSwitches : public ::testing::Environment
{
public:
    // Runs during static initialisation, when the global below is made, and so before main and
    // before SetUp of the environment.
    DjLogSwitches() { TestLogSwitches::Add({"-SGS_DjBrowser", "-SGS_QuizBrowser"}, "i,w,e"); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        // The class is told to read its switch after the install, since the tests look for its
        // lines in the log.
        SGS_DjBrowser::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// GoogleTest takes ownership of the environment and deletes it. The pointer exists for its
// initialiser alone, hence the attribute.
[[maybe_unused]] ::testing::Environment* const g_DjLogSwitches = ::testing::AddGlobalTestEnvironment(new DjLogSwitches);

// Lies under the own domain that SetUp sets, so the panel accepts its commands and gives it
// volumes and keys.
constexpr const char16_t* kOwnPage = u"https://www.tarvo.example.org/dj/room2/77";
// Lies outside the own domain. Tests put it into the browser's current address to act as if the
// panel had moved on to another site.
constexpr const char16_t* kForeignPage = u"https://evil.example:8443/x";

class DjPanelWorld : public BoxWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        // Capturing starts before a panel is made, so the checks that no key is logged cover the
        // start of the panel too.
        m_Lines = std::make_unique<LogCapture>();
        // Has to be set before a page is judged, because own and foreign are decided against this
        // domain. TearDown replaces it, as the setting outlives the fixture.
        NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
        // The panel makes its browser through this hook, which is how the tests get hold of it.
        // m_Browser points to the one made last, and the fixture does not delete it.
        SGS_WebBrowserCef::NewBrowser = [this]
        {
            m_Browser = new DjTestBrowser(&m_Calls);
            return m_Browser;
        };
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        TST_GetUiWeb().requestDJSearch = [this](uint64_t id, const DjText& url, const DjText& query)
        { m_Requests.push_back(std::to_string(id) + " " + NarrowView(url) + " " + NarrowView(query)); };
        // The hook hands out two things: the event as its result and the event's sender through
        // the reference. Answer fires the same event in place of a real requester.
        TST_GetUiWeb().djSearchReceived = [this](RTTI_Node*& sender)
        {
            sender = &m_Requester;
            return &m_SearchReceived;
        };
        m_Options = m_Factory.Node_Create(u"dab_node", u"options", 1);
        m_Volume = static_cast<DAB_F32*>(m_Factory.Node_Create(u"dab_f32", u"volume", 1));
        // Room for indices 0 to 2 is made before SetVolume writes them.
        m_Volume->Value_SetCount(3);
        m_Options->Node_ChildAttach(m_Volume);
        // The page gets each channel multiplied by the master, in percent: music 0.5 * 0.8 is 40
        // and effects 0.5 * 1.0 is 50.
        SetVolume(0.5, 1.0, 0.8);
        SGS_SceneServices& services = SGS_GetSceneServices();
        TST_GetSceneHost().options = [this] { return m_Options; };
        // One plain node stands for two senders, that of the options and that of the search
        // answers, because the tests need nothing but its identity.
        services.optionsSender = &m_Requester;
        services.soundVolumeSet = &m_VolumeSet;
        TST_GetPresenceView().presenceSessionKey = [] { return DjText(u"PK"); };
        EVS_Connect(m_Hub.MenuBrowserOnOff, &m_Hub, &m_Side, m_Side.m_H[0], &DjSide::OnTutorial);
    }
    void TearDown() override
    {
        // The hook is static and its lambda holds this fixture, so it must be gone before the
        // fixture is.
        SGS_WebBrowserCef::NewBrowser = nullptr;
        TST_ClearUiStandIns();
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        if (m_Options) DeleteNode(m_Options);
        m_Lines.reset();
        BoxWorld::TearDown();
    }
    // Changes the stored values without telling the panel. It takes them up at its next one-second
    // report, or at once when the test fires m_VolumeSet.
    void SetVolume(double master, double effects, double music)
    {
        m_Volume->F32_SetValue(master, 0);
        m_Volume->F32_SetValue(effects, 1);
        m_Volume->F32_SetValue(music, 2);
    }
    // Returns null when the panel could not be made, so callers assert on the result before using
    // m_Browser.
    SGS_DjBrowser* Start(const char16_t* url = kOwnPage)
    {
        auto* panel = Make<SGS_DjBrowser>(u"1", "gui/djbrowser.usi");
        if (!panel) return nullptr;
        panel->DjBrowser_Start(DjText(url), {500, 404}, {0, 0});
        // Connected after the start, so pictures are recorded from here on. The tutorial event is
        // connected in SetUp already.
        EVS_Connect(panel->VideoUpdated, panel, &m_Side, m_Side.m_H[1], &DjSide::OnVideo);
        EVS_Connect(panel->TitleUpdated, panel, &m_Side, m_Side.m_H[2], &DjSide::OnTitle);
        return panel;
    }
    // Needs a started panel, since m_Browser is set when the panel makes its browser. The address
    // counts as the caller's for this one call and may differ from the page the browser shows.
    void Command(const char16_t* name, const char16_t* data, const char16_t* url = kOwnPage)
    {
        m_Browser->PageCall(url, name, DjText(data));
    }
    // The id must be that of the newest look-up for the panel to reply; an older one is logged and
    // dropped.
    void Answer(uint64_t id, const char16_t* page, const char16_t* error = u"")
    {
        m_SearchReceived.Event_Fire(id, DjText(page), DjText(error));
    }
    std::vector<std::string> CallsNamed(const std::string& prefix) const
    {
        // The search is pinned to position 0, so the prefix counts at the start of a line and not
        // inside its data. "resize" finds "resize 500x538" among other calls.
        std::vector<std::string> out;
        for (const std::string& c : m_Calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    // A layout without the frame bitmap gives 0 x 0. The slide test asserts a width above zero
    // first, as its expected positions would be meaningless otherwise.
    MAT_Vector2 FrameSize(SGS_DjBrowser* panel)
    {
        auto* frame = USI_Node_ScalableBitmap::DynamicCast(Find(panel, u"WindowFrame"));
        return frame ? frame->Size : MAT_Vector2{0.0f, 0.0f};
    }
    PIG_Point At(SGS_DjBrowser* panel)
    {
        PIG_Point at{0, 0};
        // The position comes back through the reference.
        panel->Menu_GetScreenPosition(at, 0, 0);
        return at;
    }

    // Held by pointer so that capturing runs from SetUp to TearDown and not for the whole life of
    // the fixture.
    std::unique_ptr<LogCapture> m_Lines;
    SGI_InterfaceController m_Ui;
    SGS_TutorialAppState m_Hub;
    DjSide m_Side;
    RTTI_Node m_Requester;
    EVS_EventT<uint64_t, DjText, DjText> m_SearchReceived;
    EVS_EventT<int32_t, float> m_VolumeSet;
    DAB_Node* m_Options = nullptr;
    DAB_F32* m_Volume = nullptr;
    // The browser keeps a pointer to this list, so tests empty it in place. What remains is in
    // call order, which several checks compare.
    std::vector<std::string> m_Calls;
    // One line per look-up, as "<id> <address> <query>".
    std::vector<std::string> m_Requests;
    DjTestBrowser* m_Browser = nullptr; // the panel's
};
} // namespace

TEST(DjBrowserFit, TheDrawingAreaGivesThePageSize)
{
    // The expected sizes follow one pattern: the width is at most 500, the height is the area's
    // less 62, and odd results go up to the next even number. So 481 x 769 gives 482 x 708, since
    // 769 - 62 is 707.
    const struct
    {
        PIG_Point area, page;
    } cases[] = {{{1920, 1080}, {500, 1018}}, {{481, 769}, {482, 708}}, {{300, 200}, {300, 138}}};
    for (const auto& c : cases)
    {
        const PIG_Point got = SGS_DjBrowser::DjBrowser_GetFitSize(c.area);
        // The area is printed with a failure to show which case it was.
        EXPECT_EQ(got.x, c.page.x) << c.area.x;
        EXPECT_EQ(got.y, c.page.y) << c.area.y;
    }
}

TEST_F(DjPanelWorld, FramesFitThePageToTheScreenOnce)
{
    SGS_DjBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    // Far smaller than the page size given at the start, so the fit has to come from the screen
    // and not from the frame.
    const SGS_SceneWebView::Picture frame = CoordinateFrame(20, 30);
    // The first frame brings the resize. The second must not ask again, or each painted frame
    // could cause another.
    m_Browser->Frame(frame);
    m_Browser->Frame(frame);
    // The 800 x 600 screen: 500 x 538, asked for once.
    EXPECT_EQ(CallsNamed("resize"), (std::vector<std::string>{"resize 500x538"}));
    EXPECT_EQ(panel->WebBrowser_GetCanvasSize().x, 500);
    EXPECT_EQ(panel->WebBrowser_GetCanvasSize().y, 538);
}

TEST_F(DjPanelWorld, VolumesAndKeysGoOncePerSecondToOwnPagesOnly)
{
    SGS_DjBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    // Drops what the start itself sent, so the list holds one second's report alone.
    m_Calls.clear();
    Step(1.0f);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"audio.volume {\"music\":40,\"effects\":50}",
                                                 "c2wAuth {\"sessionID\":\"PK\",\"pskey\":\"PK\"}"}));
    // With the room's key; and at once on a volume change.
    m_Calls.clear();
    panel->DJPanel_SetSessionKey(DjText(u"SK"));
    // Master 1.0 leaves the channels as they are: music 1.0 gives 100 and effects 0.25 gives 25.
    SetVolume(1.0, 0.25, 1.0);
    // No step follows, so both lines must come from the event itself and not from the timer.
    m_VolumeSet.Event_Fire(0, 1.0f);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"audio.volume {\"music\":100,\"effects\":25}",
                                                 "c2wAuth {\"sessionID\":\"PK\",\"pskey\":\"PK\",\"sskey\":\"SK\"}"}));
    // A page elsewhere gets neither.
    m_Calls.clear();
    // The address the browser reports is changed directly, as if the page had gone elsewhere.
    m_Browser->m_Url = DjText(kForeignPage);
    // Two seconds cover more than one report, so the silence is not a matter of timing.
    Step(2.0f);
    m_VolumeSet.Event_Fire(0, 1.0f);
    EXPECT_TRUE(m_Calls.empty());
    // The keys did go to the page, but must not show up in the log.
    EXPECT_FALSE(m_Lines->Has("SK"));
    EXPECT_FALSE(m_Lines->Has("PK"));
}

TEST_F(DjPanelWorld, PageCommandsSetRegionsAndTheDJNameFromOwnPagesOnly)
{
    SGS_DjBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    // "ticker" is region 1 and "video" region 0. The next command names the video alone and must
    // leave the ticker's 9, 8, 7, 6 standing.
    Command(u"dj.view.region", u"{\"ticker\":{\"left\":9,\"top\":8,\"width\":7,\"height\":6}}");
    // Values of the wrong kind are still read: true counts as 1 for the width, and the missing
    // height becomes 0.
    Command(u"dj.view.region", u"{\"video\":{\"left\":1,\"top\":2,\"width\":true}}");
    EXPECT_EQ(panel->DjBrowser_GetRegionPosition(0).x, 1);
    EXPECT_EQ(panel->DjBrowser_GetRegionPosition(0).y, 2);
    EXPECT_EQ(panel->DjBrowser_GetRegionSize(0).x, 1);
    EXPECT_EQ(panel->DjBrowser_GetRegionSize(0).y, 0);
    EXPECT_EQ(panel->DjBrowser_GetRegionPosition(1).x, 9);
    EXPECT_EQ(panel->DjBrowser_GetRegionSize(1).y, 6);

    // The battle reads the name from the panel it is given here, without starting or opening a
    // room.
    SGS_DJBattle battle;
    battle.DJBattle_SetPanel(panel);
    // Upper case on purpose: command names match whatever their case.
    Command(u"DJ.STATE", u"{\"dj\":{\"name\":\"Ann\"}}");
    EXPECT_EQ(NarrowView(battle.DJBattle_GetDJName()), "Ann");
    // Data that does not parse leaves the earlier name in place.
    Command(u"dj.state", u"no json");
    EXPECT_EQ(NarrowView(panel->DjBrowser_GetDJName()), "Ann");

    // Another page's commands are refused, with its origin only in the log.
    const struct
    {
        const char16_t* name;
        const char16_t* data;
    } refused[] = {{u"dj.state", u"{\"dj\":{\"name\":\"Eve\"}}"},
                   {u"dj.view.region", u"{\"video\":{\"left\":5,\"top\":5,\"width\":5,\"height\":5}}"},
                   {u"p2c_scrape", u"{\"url\":\"https://search.tarvo.example.org/?q=1\"}"}};
    for (const auto& r : refused)
    {
        SCOPED_TRACE(NarrowView(MOS_StringTemp(r.name)));
        // The address carries a query, so the log check can tell the bare origin with its port
        // from the whole address.
        Command(r.name, r.data, u"https://evil.example:8443/x?secret=1");
        EXPECT_TRUE(m_Lines->Has("page command refused: " + NarrowView(MOS_StringTemp(r.name)) +
                              " from https://evil.example:8443"));
    }
    EXPECT_FALSE(m_Lines->Has("secret=1"));
    EXPECT_EQ(NarrowView(panel->DjBrowser_GetDJName()), "Ann");
    EXPECT_EQ(panel->DjBrowser_GetRegionPosition(0).x, 1);
    // A refused look-up neither reaches the requester nor uses up a number: the counter stays at
    // 0.
    EXPECT_TRUE(m_Requests.empty());
    EXPECT_EQ(panel->DjBrowser_GetSearchCounter(), 0u);
}

TEST_F(DjPanelWorld, LookUpsAnswerOnlyTheNewestWithTheMatchesOfThePattern)
{
    SGS_DjBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    // The query ends at a second question mark, so "q=a?b" is passed on as "q=a".
    Command(u"p2c_scrape", u"{\"handle\":\"h1\",\"url\":\"https://search.tarvo.example.org/find?q=a?b\","
                           u"\"regex\":\"x\"}");
    // The pattern is escaped twice, for C++ and for JSON, and reaches the engine as
    // <i>([a-z]+)(\d)?</i>. "stripslashes" has backslashes taken out of the fetched page before
    // the search.
    Command(u"p2c_scrape", u"{\"handle\":\"h2\",\"url\":\"https://search.tarvo.example.org/find?q=b\","
                           u"\"regex\":\"<i>([a-z]+)(\\\\d)?</i>\",\"stripslashes\":1}");
    // Ids count up from 1, and each new look-up makes the one before it outdated.
    EXPECT_EQ(m_Requests, (std::vector<std::string>{"1 https://search.tarvo.example.org/find q=a",
                                                    "2 https://search.tarvo.example.org/find q=b"}));
    m_Calls.clear();
    // Id 1 is outdated by now, so its page is dropped with a log line and the web page hears
    // nothing.
    Answer(1, u"<i>old</i>");
    EXPECT_TRUE(m_Lines->Has("result no longer required. id = 1, current search id = 2"));
    // Without its backslashes the page reads <i>abc1</i> <i>"de</i>. The first item gives the
    // groups "abc" and "1"; the second starts with a quote, which [a-z]+ does not take, so there
    // is one match.
    Answer(2, u"<i>ab\\c1</i> <i>\\\"de</i>");
    // The search runs on a worker, so its reply is brought in here before the calls are compared.
    panel->DjBrowser_FinishSearch();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{
                           "c2p_scrape {\"handle\":\"h2\",\"url\":\"https://search.tarvo.example.org/find\","
                           "\"matches\":[[\"abc\",\"1\"]],\"error\":\"\"}"}));

    const struct
    {
        const char* what;
        const char16_t* regex;
        const char16_t* page;
        const char16_t* error;
        // Just the tail of the reply; the handle and address before it are the same in all cases.
        // The empty pattern matches "ab" at positions 0, 1 and 2, which gives three matches
        // without groups.
        std::string reply;
        std::string logged;
    } cases[] = {
        {"an empty page", u"x", u"", u"", "\"matches\":[],\"error\":\"\"}", "empty result or error received: "},
        {"a transport error", u"x", u"body", u"timeout",
         "\"matches\":[],\"error\":\"timeout\"}", "empty result or error received: timeout"},
        {"a bad pattern", u"(", u"abc", u"", "\"matches\":[],\"error\":\"missing closing parenthesis\"}",
         "regex exception: missing closing parenthesis"},
        {"the empty pattern", u"", u"ab", u"", "\"matches\":[[],[],[]],\"error\":\"\"}", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Calls.clear();
        const std::u16string data = u"{\"handle\":\"h\",\"url\":\"https://search.tarvo.example.org/\",\"regex\":\"" +
                                    std::u16string(c.regex) + u"\"}";
        Command(u"p2c_scrape", data.c_str());
        // The current counter is the id of the look-up just sent, so the answer counts as the
        // newest.
        Answer(panel->DjBrowser_GetSearchCounter(), c.page, c.error);
        panel->DjBrowser_FinishSearch();
        ASSERT_EQ(m_Calls.size(), 1u);
        EXPECT_EQ(m_Calls[0], "c2p_scrape {\"handle\":\"h\",\"url\":\"https://search.tarvo.example.org/\"," + c.reply);
        if (!c.logged.empty()) { EXPECT_TRUE(m_Lines->Has(c.logged)); }
    }
}

TEST_F(DjPanelWorld, ALongSearchRunsBesideTheFramesAndOnlyTheLastOfManyIsAnswered)
{
    SGS_DjBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    // Without end for the engine, which its match limit stops.
    std::u16string page(1024u * 1024u, u'a');
    // The closing b keeps (a+)+$ from matching at the end, so the engine tries ever more ways to
    // split the run of a's until its limit stops it.
    page += u"b";
    // Every look-up goes to the requester, though just the last can be answered: ids 1 to 9999 are
    // outdated by the end.
    for (int32_t i = 0; i < 10000; ++i)
        Command(u"p2c_scrape", u"{\"handle\":\"h\",\"url\":\"https://search.tarvo.example.org/\",\"regex\":\"(a+)+$\"}");
    EXPECT_EQ(m_Requests.size(), 10000u);
    m_Calls.clear();
    const DjText text(MOS_StringTemp(page.data(), int32_t(page.size())));
    // Must be dropped before any searching, or the same costly text would be searched twice.
    m_SearchReceived.Event_Fire(uint64_t(9999), text, DjText());
    m_SearchReceived.Event_Fire(uint64_t(10000), text, DjText());
    // The frames go on while the worker searches.
    for (int32_t i = 0; i < 5; ++i)
    {
        // A search on this thread would show up as a slow step; 50 ms is the bound for each of the
        // five.
        const auto begin = std::chrono::steady_clock::now();
        Step(0.0f);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(50));
    }
    panel->DjBrowser_FinishSearch();
    const std::vector<std::string> replies = CallsNamed("c2p_scrape");
    // One reply for ten thousand look-ups: that of id 10000, carrying the engine's error instead
    // of matches.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_NE(replies[0].find("\"error\":\"match limit exceeded\""), std::string::npos);
    EXPECT_TRUE(m_Lines->Has("regex exception: match limit exceeded"));
    EXPECT_TRUE(m_Lines->Has("result no longer required. id = 9999, current search id = 10000"));
}

TEST_F(DjPanelWorld, ThePanelSlidesInAndOutAndItsCloseButtonFollows)
{
    SGS_DjBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    // The active child decides what a press does, so the checks follow the switch along with the
    // position.
    EXPECT_EQ(ActiveChild(panel, u"CloseButtonSwitch"), 2);
    const MAT_Vector2 size = FrameSize(panel);
    ASSERT_GT(size.x, 0.0f);
    // Both places follow from the frame's size. A frame 500 wide would be shown at x = 243 and
    // hidden at x = -246; y is the same for both, so the slide is sideways.
    const PIG_Point shown{int32_t(size.x / 2 - 7), int32_t(size.y / 2 + 8)};
    const PIG_Point hidden{int32_t(4 - size.x / 2), int32_t(size.y / 2 + 8)};

    // The first slide after the start is at once.
    m_Calls.clear();
    // No step comes before the position check, so this first slide must not need scene time.
    m_Ui.ShowDjBrowser.Event_Fire();
    EXPECT_EQ(At(panel).x, shown.x);
    EXPECT_EQ(At(panel).y, shown.y);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"paint"}));
    EXPECT_EQ(m_Side.m_Events, (std::vector<std::string>{"tutorial 2 1"}));
    EXPECT_EQ(panel->DjBrowser_IsShown(), 1);
    // Showing a shown panel changes nothing: the tutorial is not told a second time.
    m_Ui.ShowDjBrowser.Event_Fire();
    EXPECT_EQ(m_Side.m_Events.size(), 1u);

    // Later slides take a quarter second.
    m_Ui.HideDjBrowser.Event_Fire();
    // Longer than the slide, so the panel has come to rest before its place is read.
    Step(0.5f);
    EXPECT_EQ(At(panel).x, hidden.x);
    EXPECT_EQ(At(panel).y, hidden.y);
    // Child 1 makes the next press bring the panel back.
    EXPECT_EQ(ActiveChild(panel, u"CloseButtonSwitch"), 1);
    EXPECT_EQ(m_Side.m_Events.back(), "tutorial 2 0");

    // A display change lays the hidden panel out again at once, then the shown one.
    m_Glue->DisplayResolutionChanged.Event_Fire(PIG_Point{800, 600}, PIG_Point{800, 600});
    EXPECT_EQ(At(panel).x, hidden.x);
    EXPECT_EQ(panel->DjBrowser_IsShown(), 0);
    m_Ui.ShowDjBrowser.Event_Fire();
    Step(0.5f);
    m_Glue->DisplayResolutionChanged.Event_Fire(PIG_Point{800, 600}, PIG_Point{800, 600});
    EXPECT_EQ(At(panel).x, shown.x);
    EXPECT_EQ(panel->DjBrowser_IsShown(), 1);

    // The close button by its child: 2 hides, 1 shows, 0 closes; other nodes pass on.
    USI_Node* close = Find(panel, u"CloseButton");
    ASSERT_NE(close, nullptr);
    USI_NotificationEvent event;
    event.name = DjText(u"ButtonReleased");
    event.source = close;
    // 0 means the panel took the event, 1 that it is passed on.
    EXPECT_EQ(panel->ProcessNotificationEvent(event), 0);
    EXPECT_EQ(panel->DjBrowser_IsShown(), 0);
    // Pressed again without a step between: the state and the button's child change when the slide
    // begins, not when it ends.
    EXPECT_EQ(panel->ProcessNotificationEvent(event), 0);
    EXPECT_EQ(panel->DjBrowser_IsShown(), 1);
    event.source = Find(panel, u"Back");
    EXPECT_EQ(panel->ProcessNotificationEvent(event), 1);

    // A pick with button 2 toggles.
    Step(0.5f);
    panel->MemberPicked.Event_Fire(SGS_Member::STATE_TRANSITION(3), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(panel->DjBrowser_IsShown(), 0);
    panel->MemberPicked.Event_Fire(SGS_Member::STATE_TRANSITION(3), SGS_ScenePick::BUTTON_TYPE(2));
    EXPECT_EQ(panel->DjBrowser_IsShown(), 1);

    // Forces the closing state, which the show and hide presses above do not reach.
    panel->DjBrowser_SetCloseButtonState(0);
    event.source = close;
    EXPECT_EQ(panel->ProcessNotificationEvent(event), 0);
    // The panel is looked at after a step, which leaves time for the close to finish.
    Step(0.5f);
    EXPECT_TRUE(panel->Menu_IsHidden());
}

TEST_F(DjPanelWorld, RegionsAreCutOutOfTheFrameInItsRowOrder)
{
    SGS_DjBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    const SGS_SceneWebView::Picture frame = CoordinateFrame(20, 30);
    // The video lies inside the 20 x 30 frame. The ticker runs past it on both sides: from 18 two
    // columns are left of 10, and from 27 three rows of 10.
    Command(u"dj.view.region", u"{\"video\":{\"left\":2,\"top\":3,\"width\":4,\"height\":5},"
                               u"\"ticker\":{\"left\":18,\"top\":27,\"width\":10,\"height\":10}}");
    m_Browser->Frame(frame);
    ASSERT_EQ(m_Side.m_VideoCount, 1);
    ASSERT_EQ(m_Side.m_Video.Bitmap_GetSize().x, 4);
    ASSERT_EQ(m_Side.m_Video.Bitmap_GetSize().y, 5);
    // The frame stores its bottom row first and the cut its top row first. Page row 3 is stored
    // row 30 - 3 - 1 = 26, so the cut starts with 2602 and goes down to stored row 22 at i = 4.
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(m_Side.m_Video, x, i), uint32_t(2 + x + 100 * (30 - 3 - 1 - i)));
    // Reaching past the frame: cut to it.
    ASSERT_EQ(m_Side.m_TitleCount, 1);
    EXPECT_EQ(m_Side.m_Title.Bitmap_GetSize().x, 2);
    EXPECT_EQ(m_Side.m_Title.Bitmap_GetSize().y, 3);
    // Page row 27 is stored row 30 - 27 - 1 = 2, so the first pixel is 18 + 200 = 218.
    EXPECT_EQ(PixelOf(m_Side.m_Title, 0, 0), uint32_t(18 + 100 * 2));

    // Regions that are not there, or lie beyond the frame, are not cut; huge ones are cut to it.
    const struct
    {
        const char16_t* data;
        // How many video pictures one frame must give. The width is compared just when there is
        // one.
        int32_t videos;
        int32_t width;
    } cases[] = {
        {u"{\"video\":{\"left\":2,\"top\":3,\"width\":0,\"height\":5}}", 0, 0},
        {u"{\"video\":{\"left\":-1,\"top\":3,\"width\":4,\"height\":5}}", 0, 0},
        {u"{\"video\":{\"left\":20,\"top\":0,\"width\":4,\"height\":5}}", 0, 0},
        {u"{\"video\":{\"left\":0,\"top\":0,\"width\":2147483647,\"height\":2147483647}}", 1, 20},
        {u"{\"video\":{\"left\":2147483647,\"top\":2147483647,\"width\":2147483647,\"height\":1}}", 0, 0},
    };
    // The largest int32 values are there because left + width would overflow if it were added in
    // 32 bits. From 0 the region is cut to the frame's 20 columns; from 2147483647 it lies beyond
    // the frame.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(NarrowView(MOS_StringTemp(c.data)));
        // Reset for each case, so that 0 means this frame gave no picture.
        m_Side.m_VideoCount = 0;
        Command(u"dj.view.region", c.data);
        m_Browser->Frame(frame);
        EXPECT_EQ(m_Side.m_VideoCount, c.videos);
        if (c.videos) { EXPECT_EQ(m_Side.m_Video.Bitmap_GetSize().x, c.width); }
    }

    // The battle relays the pictures as its own.
    SGS_DJBattle* battle = static_cast<SGS_DJBattle*>(
        m_Scene->Scene_CreateMember(SGS_DJBattle::GetStaticClass()->Class_GetName(), u"0", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(battle, nullptr);
    // A recorder of its own keeps the battle's pictures apart from those m_Side gets straight from
    // the panel.
    DjSide relay;
    EVS_Connect(battle->VideoUpdated, battle, &relay, relay.m_H[1], &DjSide::OnVideo);
    battle->DJBattle_Start(m_Scene);
    // Opened by a direct call, so the test need not run through the room time that comes before
    // the panel.
    ASSERT_EQ(battle->DJBattle_OpenDJRoom(), 1);
    Command(u"dj.view.region", u"{\"video\":{\"left\":1,\"top\":1,\"width\":3,\"height\":3}}");
    m_Browser->Frame(frame);
    ASSERT_EQ(relay.m_VideoCount, 1);
    EXPECT_EQ(relay.m_Video.Bitmap_GetSize().x, 3);
    // Top 1 is stored row 30 - 1 - 1 = 28, so the first pixel is 1 + 2800 = 2801.
    EXPECT_EQ(PixelOf(relay.m_Video, 0, 0), uint32_t(1 + 100 * 28));
}

TEST_F(DjPanelWorld, HostilePagesAreBounded)
{
    SGS_DjBrowser* panel = Start();
    ASSERT_NE(panel, nullptr);
    std::u16string name(1024u * 1024u, u'n');
    const std::u16string state = u"{\"dj\":{\"name\":\"" + name + u"\"}}";
    Command(u"dj.state", state.c_str());
    // The whole name of 1048576 characters is kept, neither cut short nor refused.
    EXPECT_EQ(panel->DjBrowser_GetDJName().StringMemory_GetLength(), int32_t(name.size()));
}

TEST_F(DjPanelWorld, WithoutAFrameSlidesOnlyKeepTheStateAndTellTheTutorial)
{
    // This layout has no window frame to take a size from, so a slide has nothing to work out its
    // end positions with.
    auto* panel = Make<SGS_DjBrowser>(u"1", "gui/label.usi");
    ASSERT_NE(panel, nullptr);
    panel->DjBrowser_Start(DjText(kOwnPage), {500, 404}, {40, 50});
    const PIG_Point before = At(panel);
    // Emptied after the start, so the last check speaks for the slides alone: not even the forced
    // paint of a normal show is asked for.
    m_Calls.clear();
    m_Ui.ShowDjBrowser.Event_Fire();
    EXPECT_EQ(panel->DjBrowser_IsShown(), 1);
    m_Ui.HideDjBrowser.Event_Fire();
    EXPECT_EQ(panel->DjBrowser_IsShown(), 0);
    EXPECT_EQ(m_Side.m_Events, (std::vector<std::string>{"tutorial 2 1", "tutorial 2 0"}));
    // The panel stays where the start put it, although its state went to shown and back.
    EXPECT_EQ(At(panel).x, before.x);
    EXPECT_EQ(At(panel).y, before.y);
    EXPECT_TRUE(m_Calls.empty());
}
