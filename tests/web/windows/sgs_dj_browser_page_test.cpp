// The DJ panel on the real browser: a DJ page served on a loopback host of the own domain gets the
// volumes and keys, its commands set the video region cut out of the real frames and the DJ name,
// and its look-up is answered with the matches of its pattern.
#include "windows/box_world.h"

#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/net_test_servers.h"
#include "web/real_browser_environment.h"

#include "base/os_string_conversion.h"
#include "data/dab_value.h"
#include "net/net_url.h"
#include "port/kernel/kernel_files.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_dj_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using DjPageText = SGS_DjBrowser::Text;

[[maybe_unused]] ::testing::Environment* const g_DjPageBrowser =
    ::testing::AddGlobalTestEnvironment(new TstRealBrowserEnvironment);

// What the page hands the client, and the pictures the panel cuts.
class DjPageSide : public RTTI_Node
{
public:
    void OnPageCall(const EVS_RecordT<const SGS_SceneWebView::Text*, const SGS_SceneWebView::Text*>& r)
    {
        if (r.Arg<0>() && r.Arg<1>()) m_Calls.emplace_back(NarrowView(*r.Arg<0>()), NarrowView(*r.Arg<1>()));
    }
    void OnVideo(const EVS_RecordT<SGS_DjBrowser::Picture*>& r)
    {
        m_Video = *r.Arg<0>();
        ++m_Videos;
    }
    std::string Got(const std::string& name) const
    {
        for (auto it = m_Calls.rbegin(); it != m_Calls.rend(); ++it)
            if (it->first == name) return it->second;
        return "<none>";
    }
    std::vector<std::pair<std::string, std::string>> m_Calls;
    SGS_DjBrowser::Picture m_Video;
    int32_t m_Videos = 0;
    EVS_HandlerTemplate<DjPageSide> m_H[2];
};

// A red page whose green box at (10, 20) of 64 x 48 is the video; a pixel in the corner changes
// every frame as a playing video would, so frames keep coming. Its bridge hands back what the
// client sends. The commands go out as soon as the client's bridge is there.
constexpr const char* kDjPage = R"(<!doctype html><html><body style="margin:0;background:#ff0000">
<div style="position:absolute;left:10px;top:20px;width:64px;height:48px;background:#00ff00"></div>
<div id="tick" style="position:absolute;left:0;top:0;width:1px;height:1px"></div>
<script>
var ticks = 0;
function tick() { document.getElementById('tick').style.background = ++ticks % 2 ? '#000' : '#fff';
                  requestAnimationFrame(tick); }
requestAnimationFrame(tick);
window.qxBridge = {c2w: function (n, d) { qxClient.w2c('got:' + n, d); },
                   c2wAPI: function (a, b, c, d) { qxClient.w2c('api:' + c, d); }};
function go() {
  if (typeof qxClient === 'undefined') { setTimeout(go, 10); return; }
  qxClient.w2c('dj.view.region', JSON.stringify({video: {left: 10, top: 20, width: 64, height: 48}}));
  qxClient.w2c('dj.state', JSON.stringify({dj: {name: 'Ann'}}));
  qxClient.w2c('p2c_scrape', JSON.stringify({handle: 'h1', url: 'https://search.tarvo.test/list?q=ann',
                                            regex: '<b>(\\w+)</b>'}));
}
go();
</script></body></html>)";

class DjPageWorld : public BoxWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
        SGI_GetUiServices().interfaceController = [this] { return &m_Ui; };
        SGI_GetUiServices().requestDJSearch = [this](uint64_t id, const DjPageText& url, const DjPageText& query)
        { m_Requests.push_back(std::to_string(id) + " " + NarrowView(url) + " " + NarrowView(query)); };
        SGI_GetUiServices().djSearchReceived = [this](RTTI_Node*& sender)
        {
            sender = &m_Requester;
            return &m_SearchReceived;
        };
        m_Options = m_Factory.Node_Create(u"dab_node", u"options", 1);
        auto* volume = static_cast<DAB_F32*>(m_Factory.Node_Create(u"dab_f32", u"volume", 1));
        volume->Value_SetCount(3);
        m_Options->Node_ChildAttach(volume);
        volume->F32_SetValue(0.5, 0); // master
        volume->F32_SetValue(1.0, 1); // effects
        volume->F32_SetValue(0.8, 2); // music
        SGS_SceneServices& services = SGS_GetSceneServices();
        services.options = [this] { return m_Options; };
        services.optionsSender = &m_Requester;
        services.soundVolumeSet = &m_VolumeSet;
        services.presenceSessionKey = [] { return DjPageText(u"PK"); };
    }
    void TearDown() override
    {
        SGI_GetUiServices() = SGI_UiServices{};
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        if (m_Options) DeleteNode(m_Options);
        BoxWorld::TearDown();
    }
    // Browser work and one scene beat a round, until the condition holds.
    template <class Pred> bool Until(Pred pred)
    {
        return TstRealBrowserWorkUntil(pred, [this] { Step(1.0f / 30.0f); });
    }

    SGI_InterfaceController m_Ui;
    RTTI_Node m_Requester;
    EVS_EventT<uint64_t, DjPageText, DjPageText> m_SearchReceived;
    EVS_EventT<int32_t, float> m_VolumeSet;
    DAB_Node* m_Options = nullptr;
    std::vector<std::string> m_Requests;
};
} // namespace

TEST_F(DjPageWorld, ARealDjPageGetsItsKeysAndItsCommandsCutTheVideoAndFindMatches)
{
    nettest::LoopbackHttpServer server;
    server.serveFile("/dj/room2/77", kDjPage);
    const std::string url = server.url("/dj/room2/77");
    LogCapture log;
    DjPageSide side;
    auto* panel = Make<SGS_DjBrowser>(u"1", "gui/djbrowser.usi");
    ASSERT_NE(panel, nullptr);
    panel->DjBrowser_Start(OS_ToString(port::kernel::Utf8ToUtf16(url)), {500, 404}, {0, 0});
    NET_WebBrowserCef* browser = panel->WebBrowser_GetBrowser();
    ASSERT_NE(browser, nullptr);
    EVS_Connect(browser->CallbackWebToClient, browser, &side, side.m_H[0], &DjPageSide::OnPageCall);
    EVS_Connect(panel->VideoUpdated, panel, &side, side.m_H[1], &DjPageSide::OnVideo);
    SGS_DJBattle battle;
    battle.DJBattle_SetPanel(panel);
    panel->DJPanel_SetSessionKey(DjPageText(u"SK"));

    // The commands: the DJ name, and the look-up asked of the requester without the query.
    const auto dump = [&]
    {
        std::string out = "url " + NarrowView(browser->GetCurrentURL()) + "\n";
        for (const auto& c : side.m_Calls) out += "call " + c.first + " " + c.second + "\n";
        for (const auto& l : log.m_Lines) out += l + "\n";
        return out;
    };
    ASSERT_TRUE(Until([&] { return !m_Requests.empty(); })) << dump();
    EXPECT_EQ(NarrowView(battle.DJBattle_GetDJName()), "Ann");
    EXPECT_EQ(m_Requests, (std::vector<std::string>{"1 https://search.tarvo.test/list q=ann"}));

    // Within a second of scene time the page has the volumes and the keys.
    ASSERT_TRUE(Until([&] { return side.Got("got:c2wAuth") != "<none>"; }));
    EXPECT_EQ(side.Got("got:audio.volume"), "{\"music\":40,\"effects\":50}");
    EXPECT_EQ(side.Got("got:c2wAuth"), "{\"sessionID\":\"PK\",\"pskey\":\"PK\",\"sskey\":\"SK\"}");

    // The real frames give cuts of 64 x 48; once the page has painted, its green box and nothing of
    // the red around it.
    ASSERT_TRUE(Until([&] { return side.m_Videos > 0; }));
    ASSERT_EQ(side.m_Video.Bitmap_GetSize().x, 64);
    ASSERT_EQ(side.m_Video.Bitmap_GetSize().y, 48);
    const auto green = [&](int32_t x, int32_t y)
    {
        const uint32_t v = side.m_Video.Bitmap_GetRow(y)[x];
        return (v >> 16 & 0xFF) < 16 && (v >> 8 & 0xFF) > 239 && (v & 0xFF) < 16;
    };
    ASSERT_TRUE(Until([&] { return green(32, 24); }));
    ASSERT_EQ(side.m_Video.Bitmap_GetSize().x, 64);
    ASSERT_EQ(side.m_Video.Bitmap_GetSize().y, 48);
    // The frames come a few units off and blend at the box's edges: inside, green; nowhere the red
    // around the box.
    int32_t inside = 0, reddish = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            const uint32_t v = side.m_Video.Bitmap_GetRow(y)[x];
            if (x >= 2 && x < 62 && y >= 2 && y < 46) inside += green(x, y) ? 1 : 0;
            reddish += (v >> 16 & 0xFF) >= (v >> 8 & 0xFF) ? 1 : 0;
        }
    EXPECT_EQ(inside, 60 * 44);
    EXPECT_EQ(reddish, 0);

    // The fetched page's matches go back to the page, group 0 left out.
    m_SearchReceived.Event_Fire(uint64_t(1), DjPageText(u"<ul><li><b>Ann</b></li><li><b>Bob</b></li></ul>"),
                                DjPageText());
    ASSERT_TRUE(Until([&] { return side.Got("got:c2p_scrape") != "<none>"; }));
    EXPECT_EQ(side.Got("got:c2p_scrape"),
              "{\"handle\":\"h1\",\"url\":\"https://search.tarvo.test/list\",\"matches\":[[\"Ann\"],[\"Bob\"]],"
              "\"error\":\"\"}");
    EXPECT_FALSE(log.Has("page command refused"));
    EXPECT_FALSE(log.Has("PK"));
    EXPECT_FALSE(log.Has("SK"));

    battle.DJBattle_SetPanel(nullptr);
    DeleteNode(panel);
    EXPECT_TRUE(TstRealBrowserWorkUntil([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }, [] {}));
}
