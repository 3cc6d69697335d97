// The road between a real page and the web-application bridge: an own page announces itself,
// asks for a setting and receives the answer through its page object; the same page served from
// a foreign host changes nothing.
#include "web/spa_web_interface.h"

#include "base/os_string_conversion.h"
#include "net/net_url.h"
#include "port/browser/browser_host.h"
#include "port/kernel/kernel_files.h"
#include "web/net_web_browser_cef.h"
#include "web/net_web_browser_cef_instance.h"

#include "support/log_capture.h"
#include "support/net_test_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
using RoadText = NET_WebBrowserCef::Text;

// Works the browser and the bridge's 60-per-second beat until the condition holds.
template <class Pred> bool SpaRoadWorkUntil(SPA_WebInterface& bridge, Pred pred, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= end) return false;
        NET_GetBrowserHost().Pump(20);
        NET_DoBrowserMessageLoopWork();
        bridge.RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f);
    }
    return true;
}

RoadText SpaRoadWide(const std::string& s)
{
    return OS_ToString(port::kernel::Utf8ToUtf16(s));
}

std::string SpaRoadNarrow(const RoadText& t)
{
    return port::kernel::Utf16ToUtf8(OS_ToView(MOS_StringTemp(t)));
}

// The page records what the client calls on it and reports it as "r" when asked.
const char* const kSpaRoadPage =
    "<!doctype html><html><head><meta charset=utf-8><script>"
    "window.got = [];"
    "window.qxBridge = {c2w: function(n, d) { got.push(n + ' ' + d); },"
    "                   c2wAPI: function(a, b, n, d) { got.push('api ' + a + ' ' + b + ' ' + n); }};"
    "qxClient.w2c('w2c_hello', '{}');"
    "qxClient.w2c('w2c_config_get', '{\"key\":\"render_quality\"}');"
    "</script></head><body></body></html>";

class SpaRoadReports : public RTTI_Node
{
public:
    explicit SpaRoadReports(NET_WebBrowserCef& browser)
    {
        EVS_Connect(browser.CallbackWebToClient, &browser, this, m_Handler, &SpaRoadReports::OnCall);
    }
    void OnCall(const EVS_RecordT<const RoadText*, const RoadText*>& r)
    {
        if (SpaRoadNarrow(*r.Arg<0>()) == "r") m_Reports.push_back(SpaRoadNarrow(*r.Arg<1>()));
    }
    std::vector<std::string> m_Reports;
    EVS_HandlerTemplate<SpaRoadReports> m_Handler;
};

class SpaRoadReady : public RTTI_Node
{
public:
    void OnReady(const EVS_RecordT<>&) { ++m_Count; }
    int m_Count = 0;
    EVS_HandlerTemplate<SpaRoadReady> m_Handler;
};
} // namespace

TEST(SpaWebRoad, AnOwnPageIsAnsweredAndAForeignHostChangesNothing)
{
    nettest::LoopbackHttpServer server;
    server.serveFile("/app.html", kSpaRoadPage);
    // The local world's domain: the loopback address itself.
    NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
    LogCapture log;
    SPA_WebInterface bridge;
    SpaRoadReady ready;
    EVS_Connect(bridge.BrowserReady, &bridge, &ready, ready.m_Handler, &SpaRoadReady::OnReady);
    std::unique_ptr<NET_WebBrowserCef5414> browser(
        static_cast<NET_WebBrowserCef5414*>(NET_CreateWebBrowserCef()));
    browser->CreateWebView({64, 64}, 0);
    bridge.WebInterface_AttachBrowser(browser.get());
    SpaRoadReports reports(*browser);

    // A foreign host (the same server under another name) is refused.
    browser->LoadUrl(SpaRoadWide("http://localhost:" + std::to_string(server.port()) + "/app.html"));
    EXPECT_TRUE(SpaRoadWorkUntil(bridge, [&] { return log.Has("web message refused: w2c_hello"); }));
    EXPECT_EQ(ready.m_Count, 0);
    EXPECT_EQ(bridge.WebInterface_GetFlags(), 0u);

    // The own page is taken and answered through qxBridge.c2w.
    browser->LoadUrl(SpaRoadWide(server.url("/app.html")));
    ASSERT_TRUE(SpaRoadWorkUntil(bridge, [&] { return ready.m_Count == 1; }));
    std::string answer;
    EXPECT_TRUE(SpaRoadWorkUntil(bridge,
                                 [&]
                                 {
                                     if (auto view = browser->GetPortView())
                                         view->RunScript("qxClient.w2c('r', got.join('|'))", "");
                                     for (int i = 0; i < 5; ++i)
                                     {
                                         NET_GetBrowserHost().Pump(20);
                                         NET_DoBrowserMessageLoopWork();
                                     }
                                     answer = reports.m_Reports.empty() ? "" : reports.m_Reports.back();
                                     return !answer.empty();
                                 }));
    EXPECT_EQ(answer, "c2w_config_set {\"key\":\"render_quality\",\"value\":\"off\"}");

    bridge.WebInterface_DetachBrowser(browser.get());
    browser->Shutdown();
    SpaRoadWorkUntil(bridge, [] { return NET_WebBrowserCef_OpenBrowserCount == 0; });
    NET_URL_SetOwnDomain(MOS_StringTemp(u""));
}
