// The quiz panel on the real browser: a quiz page served on loopback as an own page lays out its
// menu region, which the shown panel's canvas shows out of the real frames, and its quiz state
// reaches the room's quiz show.
#include "windows/box_world.h"

#include "support/log_capture.h"
#include "support/net_test_servers.h"
#include "web/real_browser_environment.h"

#include "base/os_string_conversion.h"
#include "net/net_url.h"
#include "port/kernel/kernel_files.h"
#include "scene/sgs_quiz_show.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_node_bitmap.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_quiz_browser.h"
#include "windows/mainmenu/sgs_main_menu_applet.h"
#include "windows/mainmenu/sgs_tarvo.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The room applet as the main menu sees it.
class TST_QuizPageApplet : public DAB_Node, public SGS_MainMenuApplet
{
    RTTI_DECLARE_CLASS_INLINE(TST_QuizPageApplet, "TST_QuizPageApplet", DAB_Node)

public:
    KIND MainMenuApplet_GetKind() const override { return KIND_CHAT_SCENE; }
    DAB_Node* MainMenuApplet_GetNode() override { return this; }
    SGS_Scene* MainMenuApplet_GetScene() const override { return m_Scene; }
    void MainMenuApplet_SetSceneFocus(int32_t) override {}
    SGS_CameraNavigation* MainMenuApplet_GetCameraNavigation() const override { return nullptr; }
    SGS_Visual* MainMenuApplet_GetOwnAvatar() override { return nullptr; }
    SGS_Scene* m_Scene = nullptr;
};

// A blue page whose yellow box at (10, 20) of 120 x 40 is the menu; a corner pixel changes every
// frame so frames keep coming. The commands go out once the client's bridge is there.
constexpr const char* kQuizPageHtml = R"(<!doctype html><html><body style="margin:0;background:#0000ff">
<div style="position:absolute;left:10px;top:20px;width:120px;height:40px;background:#ffff00"></div>
<div id="tick" style="position:absolute;left:0;top:0;width:1px;height:1px"></div>
<script>
var ticks = 0;
function tick() { document.getElementById('tick').style.background = ++ticks % 2 ? '#000' : '#fff';
                  requestAnimationFrame(tick); }
requestAnimationFrame(tick);
function go() {
  if (typeof qxClient === 'undefined') { setTimeout(go, 10); return; }
  qxClient.w2c('quiz.view.region', JSON.stringify({menu: {left: 10, top: 20, width: 120, height: 40}}));
  qxClient.w2c('quiz.state', JSON.stringify({room: {state: '1'}}));
}
go();
</script></body></html>)";

class QuizPageWorld : public BoxWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        // The server answers on loopback, so that host has to count as the own domain before the
        // page loads. Commands from a foreign page are refused, and neither the region nor the
        // state would arrive.
        NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        m_Room = MakeScene(4, u"quizroom");
        m_Applet.m_Scene = m_Room;
        m_Menu = static_cast<SGS_Tarvo*>(
            m_Scene->Scene_CreateMember(u"SGS_Tarvo", u"tarvomenu", m_Scene->Scene_GetMemberNode()));
        ASSERT_NE(m_Menu, nullptr);
        m_Menu->Tarvo_SetCurrentApplet(&m_Applet);
    }
    void TearDown() override
    {
        // The host's callback captures this fixture, so it is cleared before the fixture's members
        // go. The own domain is not part of the fixture and is set back to empty by hand.
        TST_ClearUiStandIns();
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        BoxWorld::TearDown();
    }

    SGI_InterfaceController m_Ui;
    TST_QuizPageApplet m_Applet;
    SGS_Tarvo* m_Menu = nullptr;
    SGS_Scene* m_Room = nullptr;
    nettest::LoopbackHttpServer m_Server;
};
} // namespace

TEST_F(QuizPageWorld, ARealQuizPageShowsItsMenuAndItsStateReachesTheQuizShow)
{
    m_Server.serveFile("/quiz/room/7", kQuizPageHtml);
    LogCapture log;
    auto* panel = Make<SGS_QuizBrowser>(u"1", "gui/quizbrowser.usi");
    ASSERT_NE(panel, nullptr);
    panel->QuizBrowser_Start(OS_ToString(port::kernel::Utf8ToUtf16(m_Server.url("/quiz/room/7"))), {270, 458},
                             {0, 0});
    SGS_QuizShow* quiz = m_Scene->CreateMember<SGS_QuizShow>(u"quiz", nullptr, 0);
    ASSERT_NE(quiz, nullptr);
    quiz->QuizShow_Start(m_Scene);
    ASSERT_EQ(quiz->QuizShow_OpenBrowser(), 1);
    // State 2 is the value before the page has spoken, so the later change to 1 shows that the
    // page's own command got through.
    EXPECT_EQ(quiz->QuizShow_GetState(), 2);
    const auto until = [this](auto pred)
    { return TstRealBrowserWorkUntil(pred, [this] { Step(1.0f / 30.0f); }); };

    ASSERT_TRUE(until([&] { return quiz->QuizShow_GetState() == 1; }));
    EXPECT_EQ(panel->QuizPanel_GetQuizState(), 1);

    // The shown panel's canvas holds the menu region: yellow inside, nowhere the blue around it.
    USI_Node_Bitmap* canvas = USI_Node_Bitmap::DynamicCast(Find(panel, u"Canvas"));
    ASSERT_NE(canvas, nullptr);
    const auto pixel = [&](int32_t x, int32_t y)
    { return reinterpret_cast<const uint32_t*>(canvas->SourceBitmap->Bitmap_GetRow(y))[x]; };
    const auto yellow = [&](int32_t x, int32_t y)
    {
        const uint32_t v = pixel(x, y);
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in the low byte. The page's yellow
        // gives 255, 255 and 0 and passes; its blue gives 0, 0 and 255 and fails. The margins of
        // 15 steps leave room for small colour shifts.
        return (v >> 16 & 0xFF) > 239 && (v >> 8 & 0xFF) > 239 && (v & 0xFF) < 16;
    };
    ASSERT_TRUE(until(
        [&]
        {
            // The order matters: the bitmap can still be null while the test waits, and the size
            // must be 120 x 40 before the middle pixel (60, 20) may be read.
            return canvas->SourceBitmap && canvas->SourceSize.x == 120 && canvas->SourceSize.y == 40 &&
                   yellow(60, 20);
        }));
    EXPECT_EQ(panel->QuizBrowser_IsShown(), 1);
    int32_t inside = 0, bluish = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 120; ++x)
        {
            // The outer two pixels are left out of the yellow count, since colours may blend at an
            // edge. x runs from 2 to 117 and y from 2 to 37, which gives the 116 * 36 = 4176
            // expected below.
            if (x >= 2 && x < 118 && y >= 2 && y < 38) inside += yellow(x, y) ? 1 : 0;
            // This count takes in the border as well. A pixel counts when its blue is at least as
            // strong as its green: page blue is 255 against 0 and counts, yellow is 0 against 255
            // and does not, so a region cut one row or column off would show up.
            bluish += (pixel(x, y) & 0xFF) >= (pixel(x, y) >> 8 & 0xFF) ? 1 : 0;
        }
    EXPECT_EQ(inside, 116 * 36);
    EXPECT_EQ(bluish, 0);
    EXPECT_FALSE(log.Has("page command refused"));

    DeleteNode(quiz);
    DeleteNode(panel);
    // A browser finishes closing in later browser work, not in the delete, so the test pumps until
    // the open count is 0. The world needs no more steps, hence the empty callback.
    EXPECT_TRUE(TstRealBrowserWorkUntil([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }, [] {}));
}
