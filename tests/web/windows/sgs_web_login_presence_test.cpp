// The web login against the presence test server: the real presence client and its login thread on
// loopback, the large panel opened on the login page as the root applet opens it, the page's token
// handed back through the browser's page call. The reports of the login thread are taken on the main
// thread, in the order the flow gives them.
#include "windows/box_world.h"

#include "support/blank_browser.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/presence_test_server.h"

#include "base/mat_rng_uniform.h"
#include "net/net_url.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_thread.h"
#include "platform/tht_thread.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_protocol_line.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_scene_services.h"
#include "support/presence_roles_stand_ins.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_maxi_browser.h"
#include "web/sgs_web_login.h"
#include "windows/notifications/update/sgs_update.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using FlowText = SGS_WebLogin::Text;

constexpr const char16_t* kFlowSite = u"https://www.tarvo.example.org/";
constexpr const char* kFlowToken = "17-Fl0wT0kenSecret";

FlowText FlowWide(const std::string& text)
{
    FlowText out;
    for (char c : text) out.StringT_AppendChar(char16_t(static_cast<unsigned char>(c)));
    return out;
}

// The browser of the login page: without a page of its own, it hands the page's calls to the panel
// as the page's qxClient.w2c hands them.
class FlowPageBrowser : public TstBlankBrowser
{
public:
    void LoadUrl(const Text& url) override { m_Url = url; }
    Text GetCurrentURL() override { return m_Url; }

    // qxClient.w2c(name, data) of the loaded page's main frame.
    void PageHandsBack(const Text& name, const Text& data)
    {
        m_PageCallURL = m_Url;
        const Text* n = &name;
        const Text* d = &data;
        CallbackWebToClient.Event_Fire(n, d);
        m_PageCallURL = Text();
    }
    Text m_Url;
};

// The root applet's side: each page asked for is recorded and the first opens in a large panel on
// the address below the site; the tray applet's side: the login's events. Each line says whether it
// came on the main thread.
class FlowRecord : public RTTI_Node
{
public:
    void Watch(SGS_WebLogin* login, SGI_InterfaceController* ui)
    {
        EVS_Connect(login->WebLoginConnected, login, this, m_H[0], &FlowRecord::OnConnected);
        EVS_Connect(login->WebLoginCompleted, login, this, m_H[1], &FlowRecord::OnCompleted);
        EVS_Connect(login->WebLoginCanceled, login, this, m_H[2], &FlowRecord::OnCanceled);
        EVS_Connect(login->WebLoginError, login, this, m_H[3], &FlowRecord::OnError);
        EVS_Connect(ui->OpenTarvoWebsiteInWebBrowser, ui, this, m_H[4], &FlowRecord::OnPage);
    }
    void Add(const std::string& line)
    {
        m_Lines.push_back(line + (OS_Thread::GetCurrentThreadId() == m_MainThread ? "" : " (off main)"));
    }
    void OnConnected(const EVS_RecordT<>&) { Add("connected"); }
    void OnCompleted(const EVS_RecordT<>&) { Add("completed"); }
    void OnCanceled(const EVS_RecordT<>&) { Add("canceled"); }
    void OnError(const EVS_RecordT<>&) { Add("error"); }
    void OnPage(const EVS_RecordT<FlowText, int32_t>& r)
    {
        const std::string page = NarrowView(r.Arg<0>());
        Add("page " + page.substr(0, page.find('?')));
        if (m_Panel.Get() || !m_Open) return;
        if (SGS_MaxiBrowser* panel = m_Open())
        {
            m_Panel.Reference_Assign(panel);
            FlowText address(kFlowSite);
            address += r.Arg<0>();
            panel->MaxiBrowser_Start(address, 4, 1, 1);
        }
    }
    std::string Text() const
    {
        std::string out;
        for (const auto& l : m_Lines) out += (out.empty() ? "" : " | ") + l;
        return out;
    }

    uint32_t m_MainThread = 0;
    std::function<SGS_MaxiBrowser*()> m_Open;
    RTTI_Reference<SGS_MaxiBrowser> m_Panel;
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<FlowRecord> m_H[5];
};

class WebLoginOnPresence : public BoxWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Server.port(), 0);
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        m_Log = std::make_unique<LogCapture>();
        NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org"));
        SGS_WebBrowserCef::NewBrowser = [this]
        {
            m_Browser = new FlowPageBrowser();
            return m_Browser;
        };
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        SGS_GetSceneServices().heartBeat = &m_Beat;

        // The presence server's address, answered on the main thread as the web requester answers.
        TST_PresenceWeb& services = TST_GetPresenceWeb();
        services.webRequester = &m_Routing;
        services.events.presenceServerAddressReceived = &m_AddressReceived;
        services.events.presenceServerAddressFailed = &m_AddressFailed;
        services.requestPresenceRouting = [this](const FlowText&)
        {
            m_RoutingAsked = true;
            return uint64_t(0);
        };
        TST_PresenceHost& host = TST_GetPresenceHost();
        host.machineId = [] { return FlowText(u"FLOWMACHINEID"); };
        host.machineKey = [] { return FlowText(u"FLOWMACHINEKEY"); };
        // No asset loader asks for the asset cache here: the server sends it after the language.
        m_Server.script("lang", {"cacheb assets 0", "cachee assets 0"});
        m_Client = std::make_unique<SGP_PresenceController>();
        m_Client->Marshaler_SetLogMessages(1); // every line in and out is logged, secrets masked

        m_Login = static_cast<SGS_WebLogin*>(
            m_Scene->Scene_CreateMember(SGS_WebLogin::GetStaticClass()->Class_GetName(), MOS_StringTemp(u"0"),
                                        m_Scene->Scene_GetMemberNode()));
        ASSERT_NE(m_Login, nullptr);
        m_Record.m_MainThread = OS_Thread::GetCurrentThreadId();
        m_Record.m_Open = [this] { return Make<SGS_MaxiBrowser>(u"weblogin", "gui/maxibrowser.usi"); };
        m_Record.Watch(m_Login, &m_Ui);
        OS_EnterApplicationLock();
        m_Locked = true;
    }
    void TearDown() override
    {
        if (m_Client)
        {
            m_Client->Presence_Logout(0, 0);
            Pump([this] { return !m_Client->m_LoginThread.Thread_IsRunning(); });
        }
        if (m_Locked) OS_LeaveApplicationLock();
        m_Locked = false;
        if (m_Login) m_Beat.HeartBeat_RemoveNode(m_Login);
        m_Client.reset();
        TST_ClearPresenceStandIns();
        SGS_WebBrowserCef::NewBrowser = nullptr;
        SGS_GetSceneServices().heartBeat = nullptr;
        TST_GetUiHost().interfaceController = nullptr;
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        m_Log.reset();
        BoxWorld::TearDown();
    }

    // The main thread's share while the login thread works: the routing answer, the connection's
    // lines, the steps handed over; until the condition holds (about 10 s at most).
    bool Pump(const std::function<bool()>& done)
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (m_RoutingAsked.exchange(false))
            {
                const std::string address = "127.0.0.1:" + std::to_string(m_Server.port());
                m_AddressReceived.Event_Fire(FlowWide(address));
            }
            m_Client->Heartbeat(20.0f);
            OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
            if (done()) return true;
            OS_YieldApplicationLock();
            OS_Thread::Thread_Sleep(1);
        }
        return done();
    }
    // Signs in on the login page: the version check answered, the page in the panel, the page's token.
    void SignInOnThePage()
    {
        m_Login->WebLogin_Start(0, 0, FlowText());
        // The version check has no asset server here: the test answers it.
        ASSERT_NE(m_Login->WebLogin_GetUpdate(), nullptr);
        m_Login->WebLogin_GetUpdate()->CheckCompleted.Event_Fire();
        ASSERT_NE(m_Record.m_Panel.Get(), nullptr) << m_Record.Text();
        ASSERT_NE(m_Browser, nullptr);
        EXPECT_EQ(
            NarrowView(m_Browser->m_Url).rfind("https://www.tarvo.example.org/login?lang=en&nocache=", 0),
            0u);
        const std::string data = std::string("{\"token\": \"") + kFlowToken + "\"}";
        m_Browser->PageHandsBack(FlowText(u"auth.autologin"), FlowWide(data));
    }
    bool LoginThreadEnded()
    {
        return Pump([this] { return !m_Client->m_LoginThread.Thread_IsRunning(); });
    }
    std::string Diag()
    {
        std::string out = "\nserver:";
        for (const auto& m : m_Server.messages()) out += "\n  " + m;
        out += "\nlog:";
        for (const auto& l : m_Log->m_Lines) out += "\n  " + l;
        return out;
    }
    void ExpectNoTokenLogged()
    {
        for (const std::string& line : m_Log->m_Lines)
        {
            EXPECT_EQ(line.find("Fl0wT0kenSecret"), std::string::npos) << line;
            for (const char* secret : {"SESSIONKEY42", "FLOWMACHINEID", "FLOWMACHINEKEY"})
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }

    prototest::PresenceTestServer m_Server{std::string(ANW_GetDefaultMessageKey())};
    std::unique_ptr<LogCapture> m_Log;
    RTTI_Node m_Routing;
    EVS_EventT<FlowText> m_AddressReceived;
    EVS_EventT<FlowText> m_AddressFailed;
    std::atomic<bool> m_RoutingAsked{false};
    std::unique_ptr<SGP_PresenceController> m_Client;
    SGI_InterfaceController m_Ui;
    RTTI_HeartBeat m_Beat;
    SGS_WebLogin* m_Login = nullptr;
    FlowPageBrowser* m_Browser = nullptr; // the panel's
    FlowRecord m_Record;
    bool m_Locked = false;
};
} // namespace

TEST_F(WebLoginOnPresence, TheLoginPagesTokenLogsInToThePresenceServer)
{
    prototest::PresenceTestServer::Login login;
    login.id = "17";
    login.name = "alice";
    m_Server.setLogin(login);
    ASSERT_NO_FATAL_FAILURE(SignInOnThePage());
    ASSERT_TRUE(Pump([this] { return m_Record.m_Lines.size() >= 3; })) << m_Record.Text() << Diag();
    EXPECT_EQ(m_Record.Text(), "page login | connected | completed");
    EXPECT_TRUE(LoginThreadEnded());
    EXPECT_NE(m_Client->Marshaler_IsLoggedIn(), 0);
    EXPECT_GE(m_Server.count("authsa"), 1u);
    // The panel stays on the login page; nothing else was asked for.
    EXPECT_EQ(m_Record.m_Lines.size(), 3u);
    ExpectNoTokenLogged();
}

TEST_F(WebLoginOnPresence, RefusalsOfTheLoginThreadAreTakenOnTheMainThread)
{
    // A ban: the problem page, asked for on the main thread.
    prototest::PresenceTestServer::Login banned;
    banned.rc = "user_banned";
    m_Server.setLogin(banned);
    ASSERT_NO_FATAL_FAILURE(SignInOnThePage());
    ASSERT_TRUE(Pump([this] { return m_Record.m_Lines.size() >= 3; })) << m_Record.Text() << Diag();
    EXPECT_TRUE(LoginThreadEnded());
    EXPECT_EQ(m_Record.Text(), "page login | connected | page client/problem/banned");

    // A refusal of another kind: the error after six to eleven beats of the heart-beat.
    m_Record.m_Lines.clear();
    prototest::PresenceTestServer::Login busy;
    busy.rc = "busy";
    m_Server.setLogin(busy);
    MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(7);
    ASSERT_NO_FATAL_FAILURE(SignInOnThePage());
    ASSERT_TRUE(Pump([this] { return m_Log->Has("unhandled error response received: busy"); }))
        << m_Record.Text();
    EXPECT_TRUE(LoginThreadEnded());
    EXPECT_EQ(m_Record.Text(), "page login | connected");
    const int32_t delay = m_Login->WebLogin_GetErrorDelay();
    float time = 0.0f;
    m_Beat.HeartBeat_Tick(time);
    int32_t beats = 0;
    while (beats < 20 && m_Record.m_Lines.back() != "error")
    {
        time += 1.0f;
        m_Beat.HeartBeat_Tick(time);
        ++beats;
    }
    EXPECT_EQ(beats, delay + 6);
    EXPECT_EQ(m_Record.Text(), "page login | connected | error");
    EXPECT_EQ(m_Client->Marshaler_IsConnected(), 0);
    ExpectNoTokenLogged();
}
