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

#include "net/net_transport_client_ipw_txt.h"
#include "platform/thread_test_util.h"
#include "platform/tht_thread.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/connection_test_support.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"

#include "support/log_capture.h"
#include "support/net_test_servers.h"
#include "support/presence_test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
std::string SpaRoadLog(const LogCapture& log)
{
    std::string out;
    for (const std::string& line : log.m_Lines) out += line + "\n";
    return out;
}

// The web login's sign-in on the presence connection: the token the page handed over goes out in
// the login line.
class SpaRoadSignIn : public RTTI_Node
{
public:
    explicit SpaRoadSignIn(SGP_PresenceController& presence) : m_Presence(presence) {}
    void OnToken(const EVS_RecordT<RoadText>& r)
    {
        m_Tokens.push_back(SpaRoadNarrow(r.Arg<0>()));
        m_Presence.SendMessageString(SpaRoadWide("authsa " + m_Tokens.back() + " machine key \"{}\""), 1);
    }
    SGP_PresenceController& m_Presence;
    std::vector<std::string> m_Tokens;
    EVS_HandlerTemplate<SpaRoadSignIn> m_Handler;
};

// A page that announces itself, asks for a setting and logs in with a token; it records what the
// client calls on it.
const char* const kSpaRoadLoginPage =
    "<!doctype html><html><head><meta charset=utf-8><script>"
    "window.got = [];"
    "window.qxBridge = {c2w: function(n, d) { got.push(n + ' ' + d); },"
    "                   c2wAPI: function(a, b, n, d) { got.push('api ' + a + ' ' + b + ' ' + n); }};"
    "qxClient.w2c('w2c_hello', '{}');"
    "qxClient.w2c('w2c_config_get', '{\"key\":\"render_quality\"}');"
    "qxClient.w2c('w2c_auth_login', '{\"token\":\"17-pagetoken\"}');"
    "</script></head><body></body></html>";

// The page's api call on the presence connection.
const char* const kSpaRoadApiCall =
    "qxClient.w2c('w2c_api', '{\"scene_id\":0,\"txId\":12,\"cmd\":\"chat_presence_get_history\","
    "\"data\":\"{}\"}')";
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

// An own page says hello, reads a setting, logs the client in on the presence test server and
// sends an api call the server records and answers; the same page from a foreign host changes
// nothing on the server or in the client.
TEST(SpaWebRoad, AnOwnPageLogsInAndCallsThePresenceServer)
{
    nettest::LoopbackHttpServer http;
    http.serveFile("/app.html", kSpaRoadLoginPage);
    prototest::PresenceTestServer server{std::string(ANW_GetDefaultMessageKey())};
    prototest::PresenceTestServer::Login account;
    account.id = "17";
    account.name = "alice";
    server.setLogin(account);
    NET_URL_SetOwnDomain(MOS_StringTemp(u"127.0.0.1"));
    LogCapture log;

    SGP_PresenceController presence(&NET_Transport_Client_IPW_Txt::Transport_Create);
    SGI_InterfaceController ui;
    TST_GetUiHost().interfaceController = [&] { return &ui; };
    TST_GetUiHost().findChatScene = [&](int64_t id) -> ANW_Marshaler_Base* { return id == 0 ? &presence : nullptr; };
    SpaRoadSignIn signIn(presence);
    EVS_Connect(ui.AutoLoginReceived, &ui, &signIn, signIn.m_Handler, &SpaRoadSignIn::OnToken);

    presence.Marshaler_Connect(SpaRoadWide("127.0.0.1"), SpaRoadWide(std::to_string(server.port())), 0);
    // From the connect on, the main thread's application lock is held, as in the program.
    OS_EnterApplicationLock();
    struct Cleanup
    {
        ~Cleanup()
        {
            OS_LeaveApplicationLock();
            TST_ClearUiStandIns();
            NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        }
    } cleanup;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            presence.Heartbeat(20.0f);
            return presence.Marshaler_IsConnected() != 0;
        }));

    SPA_WebInterface bridge;
    SpaRoadReady ready;
    EVS_Connect(bridge.BrowserReady, &bridge, &ready, ready.m_Handler, &SpaRoadReady::OnReady);
    std::unique_ptr<NET_WebBrowserCef5414> browser(
        static_cast<NET_WebBrowserCef5414*>(NET_CreateWebBrowserCef()));
    browser->CreateWebView({64, 64}, 0);
    bridge.WebInterface_AttachBrowser(browser.get());
    SpaRoadReports reports(*browser);
    const auto work = [&](auto&& done)
    {
        return SpaRoadWorkUntil(bridge,
                                [&]
                                {
                                    presence.Heartbeat(20.0f);
                                    return done();
                                });
    };
    // What the page recorded, asked for until it holds the expected entry.
    const auto pageGot = [&](const std::string& entry)
    {
        std::string got;
        work(
            [&]
            {
                if (auto view = browser->GetPortView())
                    view->RunScript("qxClient.w2c('r', got.join('|'))", "");
                for (int i = 0; i < 5; ++i)
                {
                    NET_GetBrowserHost().Pump(20);
                    NET_DoBrowserMessageLoopWork();
                }
                got = reports.m_Reports.empty() ? "" : reports.m_Reports.back();
                return got.find(entry) != std::string::npos;
            });
        return got;
    };

    // The foreign host: every message refused, the api call too.
    browser->LoadUrl(SpaRoadWide("http://localhost:" + std::to_string(http.port()) + "/app.html"));
    ASSERT_TRUE(work([&] { return log.Has("web message refused: w2c_auth_login"); }));
    if (auto view = browser->GetPortView()) view->RunScript(kSpaRoadApiCall, "");
    EXPECT_TRUE(work([&] { return log.Has("web message refused: w2c_api"); }));
    EXPECT_EQ(ready.m_Count, 0);
    EXPECT_TRUE(signIn.m_Tokens.empty());
    EXPECT_EQ(bridge.WebInterface_GetFlags(), 0u);
    EXPECT_EQ(server.count("authsa"), 0u);
    EXPECT_EQ(server.count("api"), 0u);
    EXPECT_EQ(presence.Marshaler_IsLoggedIn(), 0);

    // The own page: ready, answered, logged in with its token.
    browser->LoadUrl(SpaRoadWide(http.url("/app.html")));
    ASSERT_TRUE(work([&] { return presence.Marshaler_IsLoggedIn() != 0; })) << SpaRoadLog(log);
    EXPECT_EQ(ready.m_Count, 1);
    EXPECT_EQ(signIn.m_Tokens, std::vector<std::string>{"17-pagetoken"});
    EXPECT_NE(bridge.WebInterface_GetFlags() & SPA_WebInterface::FLAG_WEB_LOGIN, 0u);
    EXPECT_EQ(server.count("authsa"), 1u);
    EXPECT_NE(pageGot("c2w_config_set").find("c2w_config_set {\"key\":\"render_quality\",\"value\":\"off\"}"),
              std::string::npos);

    // Its api call: the line as the server records it, and the server's answer back on the page.
    if (auto view = browser->GetPortView()) view->RunScript(kSpaRoadApiCall, "");
    ASSERT_TRUE(work([&] { return server.count("api") > 0; }));
    const std::vector<std::string> lines = server.messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "api 12 chat_presence_get_history \"{}\""), lines.end())
        << testing::PrintToString(lines);
    EXPECT_NE(pageGot("api 0 12 chat_presence_get_history").find("api 0 12 chat_presence_get_history"),
              std::string::npos);
    // The token never reaches a log line.
    EXPECT_FALSE(log.Has("pagetoken"));
    EXPECT_TRUE(server.errors().empty());

    bridge.WebInterface_DetachBrowser(browser.get());
    browser->Shutdown();
    SpaRoadWorkUntil(bridge, [] { return NET_WebBrowserCef_OpenBrowserCount == 0; });
    presence.Marshaler_Disconnect(1);
}
