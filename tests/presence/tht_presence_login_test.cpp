// The presence login thread end to end: the real presence client over the real TCP line transport
// to the presence test server on loopback, the real web requester asking the loopback web API for
// the server's address, the real application lock and worker, the asset loader of the program's
// database, and a manual application clock for every time-out.
#include "presence/presence_world.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_shop.h"
#include "presence/sgd_user.h"
#include "presence/sgd_visual.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_room_list.h"
#include "presence/sgp_roster.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "asset/sga_animation_converter.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_skeleton_modifier.h"
#include "base/mos_locale.h"
#include "base/os_string_conversion.h"
#include "data/dab_value.h"
#include "net/net_web_request_thread.h"
#include "platform/os_windows.h"
#include "platform/thread_test_util.h"
#include "port/kernel/kernel_files.h"
#include "protocol/anw_protocol_line.h"
#include "protocol/connection_test_support.h"
#include "support/presence_roles_stand_ins.h"
#include "support/presence_test_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Text = PresenceText;
using Reply = prototest::PresenceTestServer::Login;

constexpr const char* kToken = "123-SECRETTOKEN";
constexpr const char* kMachineId = "MACHINEIDSECRET";
constexpr const char* kMachineKey = "MACHINEKEYSECRET";

// Advances the clock by seconds once when (or, repeating, each pump while) the condition holds.
struct Trigger
{
    std::function<bool()> when;
    double seconds = 0.0;
    bool repeat = false;
};

class PresenceLoginThread : public PresenceWorld
{
protected:
    void SetUp() override
    {
        PresenceWorld::SetUp();
        // The log switches of this program are set by its global environment (debug lines and
        // message dumps on).

        // The asset loader of the program's database.
        SGA_AssetServices& assets = SGA_GetAssetServices();
        assets.commandLine = &m_CommandLine;
        assets.dataBase = DataBase();
        m_Assets = Root()->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        ASSERT_NE(m_Assets, nullptr);
        assets.assetController = m_Assets;
        m_Assets->AssetController_Start();
        ASSERT_NE(m_Assets->AssetController_GetAssetLoader(), nullptr);
        assets.interfaceController = &m_Ui;

        m_Options = Make<SGD_Options>(u"data.template.options", u"options");
        ASSERT_NE(m_Options, nullptr);
        TST_PresenceHost& services = TST_GetPresenceHost();
        services.options = [this] { return m_Options; };
        services.machineId = [] { return Text(kMachineId); };
        services.machineKey = [] { return Text(kMachineKey); };

        // The web requester on the loopback web API.
        auto* url = Root()->FindNode<DAB_String>(u"connection.webapiurl");
        ASSERT_NE(url, nullptr);
        url->String_SetValue(OS_ToString(port::kernel::Utf8ToUtf16(m_Http.url(""))), 0);
        // Its request thread looks at its queue every millisecond.
        NET_WebRequestThread::WebRequestThread_SetPassMs(1);
        m_Requester = new SGB_WebRequester();
        Root()->Node_ChildAttach(m_Requester);
        m_Requester->WebRequester_Start();
        TST_PresenceWeb& web = TST_GetPresenceWeb();
        web.webRequester = m_Requester;
        web.events.presenceServerAddressReceived = &m_Requester->PresenceServerAddressReceived;
        web.events.presenceServerAddressFailed = &m_Requester->PresenceServerAddressFailed;
        web.requestPresenceRouting = [this](const Text& userId)
        { return m_Requester->WebRequester_RequestPresenceRouting(userId); };
        web.presenceRoutingReplyId = [this] { return m_Requester->WebRequester_GetRoutingReplyId(); };
        NewServer();

        m_Client = std::make_unique<SGP_PresenceController>();
        Factory()->m_Live.ListDLL_AppendNode(&m_Client->m_ListLink);
        // The lists of the program's definition, which the handlers fill.
        AdoptPresenceDefinition(m_Client.get());
        m_Client->Presence_SetupDataTree();
        // Every line in and out is logged too (secrets masked).
        m_Client->Marshaler_SetLogMessages(1);
        for (auto [event, name] : std::initializer_list<std::pair<EVS_EventT<>*, const char*>>{
                 {&m_Client->LoginCompleted, "LoginCompleted"},
                 {&m_Client->AutoLoginFailed, "AutoLoginFailed"},
                 {&m_Client->UserBanned, "UserBanned"},
                 {&m_Client->UserCanceled, "UserCanceled"}})
            m_Trace.Watch(*event, m_Client.get(), name);
        m_Trace.Watch(m_Client->LoginFailed, m_Client.get(), "LoginFailed");
        m_Trace.Watch(m_Client->ConnectionFailed, m_Client.get(), "ConnectionFailed");
        m_Trace.Watch(m_Client->Presence_GetUser()->UserImageURLChanged, m_Client->Presence_GetUser(),
                      "UserImageURLChanged");
        OS_EnterApplicationLock();
        m_Locked = true;
    }
    void TearDown() override
    {
        if (m_Client)
        {
            DAB_Node* node = m_Client.get();
            Factory()->Factory_DeleteNode(&node, 1, 0);
            Frame();
            m_Client.reset();
        }
        if (m_Requester)
        {
            m_Requester->WebRequester_Stop();
            Root()->Node_ChildDetach(m_Requester);
            delete m_Requester;
        }
        NET_WebRequestThread::WebRequestThread_SetPassMs(0);
        if (m_Locked) OS_LeaveApplicationLock();
        SGA_AnimationConverter::GetInstance()->AnimationConverter_DeleteJobs();
        SGA_SkeletonModifier::GetInstance()->SkeletonModifier_DeleteJobs();
        SGA_GetAssetServices() = SGA_AssetServices();
        TST_ClearPresenceStandIns();
        PresenceWorld::TearDown();
    }

    bool Running() { return m_Client->m_LoginThread.Thread_GetJobState() == THT_Thread::JOB_RUNNING; }
    void Pump()
    {
        m_Requester->RTTI_HeartBeatHandler(0, 0, 10, 0.0f, 0.0f);
        m_Client->Heartbeat(20.0f);
        OS_YieldApplicationLock();
    }
    // Pumps until the login job ended, advancing the clock by the triggers; the events it fired.
    std::vector<std::string> Drive(std::vector<Trigger> triggers = {})
    {
        std::vector<bool> fired(triggers.size(), false);
        const bool ended = WaitUntil(
            [&]
            {
                Pump();
                for (size_t i = 0; i < triggers.size(); ++i)
                    if (!fired[i] && triggers[i].when())
                    {
                        m_Clock.Advance(triggers[i].seconds);
                        fired[i] = !triggers[i].repeat;
                    }
                return !Running();
            });
        EXPECT_TRUE(ended) << "the login job did not end";
        // The worker's thread ends right after its job.
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                OS_YieldApplicationLock();
                return !m_Client->m_LoginThread.Thread_IsRunning();
            }));
        return m_Trace.Take();
    }
    std::vector<std::string> Login(const char* token = kToken, std::vector<Trigger> triggers = {})
    {
        m_Client->Presence_RequestLogin(Text(token));
        EXPECT_TRUE(Running());
        return Drive(std::move(triggers));
    }
    // The client's lines: the command alone for those whose words change from run to run.
    std::vector<std::string> Lines(prototest::ProtocolTestServer& server)
    {
        std::vector<std::string> out;
        for (const std::string& m : server.messages())
        {
            const std::string command = m.substr(0, m.find(' '));
            out.push_back(command == "time" || command == "authsa" ? command : m);
        }
        return out;
    }
    size_t Count(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : m_Trace.m_Lines) n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    prototest::PresenceTestServer& Server() { return *m_Servers.back(); }
    prototest::PresenceTestServer& NewServer()
    {
        m_Servers.push_back(
            std::make_unique<prototest::PresenceTestServer>(std::string(ANW_GetDefaultMessageKey())));
        prototest::ServePresenceRouting(m_Http, Server().port());
        return Server();
    }
    Trigger AfterFailure(size_t n)
    {
        return {[this, n] { return Count("ConnectionFailed") >= n; }, 5.1};
    }
    Trigger AfterCommand(prototest::ProtocolTestServer& server, const char* command, size_t n, double seconds)
    {
        return {[&server, command, n] { return server.count(command) >= n; }, seconds};
    }
    // The secrets of a login never reach a log line.
    void ExpectNoSecretLogged()
    {
        const std::vector<std::string> secrets = {
            kToken,      "SECRETTOKEN",  kMachineId,
            kMachineKey, "SESSIONKEY42", U8(m_Client->Presence_GetHardwareFingerprint())};
        for (const std::string& line : m_Log.m_Lines)
            for (const std::string& secret : secrets)
            {
                if (secret.empty()) continue;
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
    }

    ManualClock m_Clock;
    OS_CommandLine m_CommandLine;
    UiRecorder m_Ui;
    nettest::LoopbackHttpServer m_Http;
    // Every server made lives to the end of the test; the newest is the one the web API names.
    std::vector<std::unique_ptr<prototest::PresenceTestServer>> m_Servers;
    SGA_AssetController* m_Assets = nullptr;
    SGD_Options* m_Options = nullptr;
    SGB_WebRequester* m_Requester = nullptr;
    std::unique_ptr<SGP_PresenceController> m_Client;
    bool m_Locked = false;
};

} // namespace

TEST_F(PresenceLoginThread, ATokenLogsInThroughTheWebApiAndSynchronises)
{
    Reply login;
    login.id = "123";
    login.name = "anna";
    login.dname = "";
    Server().setLogin(login);
    Server().setClock(1800000000000);
    EXPECT_EQ(Login(), (std::vector<std::string>{"UserImageURLChanged", "LoginCompleted"}));

    EXPECT_TRUE(Server().errors().empty());
    EXPECT_EQ(Lines(Server()), (std::vector<std::string>{"time", "type 0 1", "authsa",
                                                         "lang " + Narrow(MOS_Locale::GetLanguageCode(0)),
                                                         "cache assets 0", "time", "time", "time", "sync 1",
                                                         "cache inventory 0", "cache pokes 1", "stat 1"}));
    // The token, the machine keys and the scrambled fingerprint went out on the line.
    const std::vector<std::string> messages = Server().messages();
    EXPECT_EQ(messages[2].rfind("authsa 123-SECRETTOKEN MACHINEIDSECRET MACHINEKEYSECRET \"", 0), 0u)
        << messages[2];
    // The address came from the web API for the token's user id.
    const std::vector<nettest::HttpRequestRecord> requests = m_Http.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE((requests[0].target + requests[0].body).find("user_id=123"), std::string::npos);
    EXPECT_EQ((requests[0].target + requests[0].body).find("SECRETTOKEN"), std::string::npos);

    const SGD_User* user = m_Client->Presence_GetUser();
    EXPECT_EQ(user->m_UserId, 123);
    EXPECT_EQ(U8(user->m_Name), "anna");
    EXPECT_EQ(U8(user->m_DisplayName), "anna");
    EXPECT_EQ(U8(user->m_ImageURL), "http://img.test/42.png");
    EXPECT_EQ(U8(m_Client->m_SessionKey), "SESSIONKEY42");
    EXPECT_EQ(U8(m_Client->m_KeyPrefix), "SESS");
    EXPECT_EQ(m_Client->Marshaler_IsLoggedIn(), 1);
    // The server clock is synchronised to the server's.
    EXPECT_EQ(m_Client->Presence_GetServerTime(), 1800000000);
    EXPECT_EQ(m_Options->FindNode<DAB_F32>(u"logintime")->F32_GetValue(0), float(OS_GetApplicationSeconds()));
    // Without a smiley pack in the inventory.
    EXPECT_EQ(m_Options->Options_GetSmileyPackId(), -1);
    EXPECT_EQ(m_Ui.m_Events, (std::vector<std::string>{"SelectSmileyPack -1"}));
    EXPECT_EQ(m_Client->m_LoginThread.Thread_GetJobState(), THT_Thread::JOB_SUCCEEDED);
    EXPECT_TRUE(m_Log.Has("THT_PresenceLogin::StartLogin() - Start loging in"));
    EXPECT_TRUE(m_Log.Has("login seems ok"));
    EXPECT_TRUE(m_Log.Has("authsa"));
    ExpectNoSecretLogged();
}

TEST_F(PresenceLoginThread, TheSmileyPackIsKeptWhenHeldElseTheFirstListed)
{
    SGP_Inventory* inventory = m_Client->Presence_GetInventory();
    ASSERT_NE(inventory, nullptr);
    for (auto [item, templateId] : {std::pair{501, 77}, std::pair{502, 88}})
        inventory->Inventory_UpdateItem(item, templateId, Text(u"smiley"), Text(u"pack"), Text(u"Pack"),
                                        Text(), 42, 0, 0, Text(), Text(), -1, 0, 0, 0, 0, 0, Text(), Text());
    for (auto [current, chosen] : {std::pair{88, 88}, std::pair{5, 77}})
    {
        SCOPED_TRACE(current);
        m_Options->Options_SetS32(u"smileypackid", current);
        m_Ui.m_Events.clear();
        const std::vector<std::string> events = Login("9");
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "LoginCompleted");
        EXPECT_EQ(m_Options->Options_GetSmileyPackId(), chosen);
        EXPECT_EQ(m_Ui.m_Events, (std::vector<std::string>{"SelectSmileyPack " + std::to_string(chosen)}));
        m_Client->Presence_Logout(0, 1);
    }
}

TEST_F(PresenceLoginThread, ATokenWithoutDashAsksForTheWholeToken)
{
    m_Http.route("/api2j/do/get_routing", nettest::HttpReply{});
    Login("wholetoken", {AfterFailure(1), AfterFailure(2), AfterFailure(3)});
    const std::vector<nettest::HttpRequestRecord> requests = m_Http.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE((requests[0].target + requests[0].body).find("user_id=wholetoken"), std::string::npos);
}

TEST_F(PresenceLoginThread, FailedAttemptsAreReportedOneByOneThenTheReason)
{
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        std::string reason;
        std::string transport; // " <code> <text> <address>" of the final event; empty: "0  "
    } cases[] = {
        {"empty address", [&] { prototest::ServePresenceRouting(m_Http, ""); }, "no presence address", ""},
        {"host without colon", [&] { prototest::ServePresenceRouting(m_Http, "127.0.0.1"); },
         "malformed presence address", ""},
        {"protocol 34",
         [&] {
             Server().setGreeting({true, "1", "34", "k", std::nullopt});
         },
         "protocol_mismatch", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewServer();
        c.arrange();
        EXPECT_EQ(Login(kToken, {AfterFailure(1), AfterFailure(2), AfterFailure(3)}),
                  (std::vector<std::string>{
                      "ConnectionFailed 3 no connection 0  ", "ConnectionFailed 2 no connection 0  ",
                      "ConnectionFailed 1 no connection 0  ", "ConnectionFailed 0 " + c.reason + " 0  "}));
        EXPECT_EQ(m_Client->Marshaler_IsConnected(), 0);
    }
}

TEST_F(PresenceLoginThread, AClosedPortReportsTheTransportErrorAndTheTriedAddress)
{
    uint16_t port = 0;
    {
        nettest::LoopbackHttpServer gone;
        port = gone.port();
    }
    prototest::ServePresenceRouting(m_Http, port);
    const std::vector<std::string> events =
        Login(kToken, {AfterFailure(1), AfterFailure(2), AfterFailure(3)});
    ASSERT_EQ(events.size(), 4u);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(events[0].rfind("ConnectionFailed 3 no connection ", 0), 0u) << events[0];
    EXPECT_EQ(events[3].rfind("ConnectionFailed 0 connect_failed ", 0), 0u) << events[3];
    EXPECT_NE(events[3].find(" " + address), std::string::npos) << events[3];
    EXPECT_EQ(events[3].find("connect_failed 0 "), std::string::npos) << "a transport error code";
}

TEST_F(PresenceLoginThread, AGreetingOfProtocol33OrNoneIsAccepted)
{
    for (const char* pv : {"33", ""})
    {
        SCOPED_TRACE(pv);
        Server().setGreeting({true, "1", pv, "k", std::nullopt});
        EXPECT_EQ(Login("5"), (std::vector<std::string>{"UserImageURLChanged", "LoginCompleted"}));
        m_Client->Presence_Logout(0, 1);
    }
}

TEST_F(PresenceLoginThread, ConnectedWithoutHelloGivesNoHello)
{
    prototest::ProtocolTestServer::Greeting none;
    none.send = false;
    Server().setGreeting(none);
    // Once the server took the attempt's client, only the greeting is missing.
    const std::vector<std::string> events =
        Login(kToken, {{[&] { return Server().clients() > Count("ConnectionFailed"); }, 2.0, true},
                       AfterFailure(1),
                       AfterFailure(2),
                       AfterFailure(3)});
    EXPECT_EQ(events, (std::vector<std::string>{
                          "ConnectionFailed 3 no connection 0  ", "ConnectionFailed 2 no connection 0  ",
                          "ConnectionFailed 1 no connection 0  ", "ConnectionFailed 0 no hello 0  "}));
}

TEST_F(PresenceLoginThread, TheLoginReplyDecidesTheResultEvent)
{
    const struct
    {
        const char* rc;
        std::vector<std::string> events;
    } cases[] = {
        {"USER_BANNED forever", {"UserBanned"}},
        {"user_banned", {"UserBanned"}},
        {"error authsa x", {"AutoLoginFailed"}},
        {"ERROR AUTHSA", {"AutoLoginFailed"}},
        {"Account_deleted", {"UserCanceled"}},
        {"account_deleted2", {"LoginFailed account_deleted2"}},
        {"OK", {"LoginFailed OK"}},
        {"token_not_in_db", {"AutoLoginFailed"}},
        {"TOKEN_NOT_IN_DB", {"LoginFailed TOKEN_NOT_IN_DB"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rc);
        Reply login;
        login.rc = c.rc;
        login.key = "REFUSEDKEY";
        NewServer().setLogin(login);
        EXPECT_EQ(Login(), c.events);
        // The key is kept whatever the reply says; the connection is closed and not logged in.
        EXPECT_EQ(U8(m_Client->m_SessionKey), "REFUSEDKEY");
        EXPECT_EQ(m_Client->Marshaler_IsConnected(), 0);
        EXPECT_EQ(m_Client->Marshaler_IsLoggedIn(), 0);
        EXPECT_EQ(m_Client->m_LoginThread.Thread_GetJobState(), THT_Thread::JOB_CANCELLED);
    }
    // After all that the client logs in again.
    NewServer();
    EXPECT_EQ(Login(), (std::vector<std::string>{"UserImageURLChanged", "LoginCompleted"}));
}

TEST_F(PresenceLoginThread, AMissingReplyAfterTheConnectionStoodFailsWithResultOne)
{
    const struct
    {
        const char* name;
        std::function<void(prototest::PresenceTestServer&)> arrange;
        const char* command; // the line whose reply is missing, its number and the wait's length
        size_t number;
        double seconds;
        std::string event;
    } cases[] = {
        {"no auths", [](prototest::PresenceTestServer& s) { s.withhold("authsa"); }, "authsa", 1, 10.1,
         "ConnectionFailed 0 no login response 0  "},
        {"third time reply missing",
         [](prototest::PresenceTestServer& s)
         {
             auto count = std::make_shared<int>(0);
             s.respond("time",
                       [&s, count](const prototest::ClientLine& line) -> std::vector<std::string>
                       {
                           if (++*count == 4) return {};
                           return {"time " + line.args.at(0) + " " + std::to_string(s.clock())};
                       });
         },
         "time", 4, 3.1, "ConnectionFailed 0  0  "},
        {"no cachee for the assets", [](prototest::PresenceTestServer& s) { s.withhold("cache", 1); },
         "cache", 1, 30.1, "ConnectionFailed 0  0  "},
        {"no sync", [](prototest::PresenceTestServer& s) { s.withhold("sync"); }, "sync", 1, 30.1,
         "ConnectionFailed 0  0  "},
        {"no stat", [](prototest::PresenceTestServer& s) { s.withhold("stat"); }, "stat", 1, 30.1,
         "ConnectionFailed 0  0  "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        prototest::PresenceTestServer& server = NewServer();
        c.arrange(server);
        const std::vector<std::string> events =
            Login(kToken, {AfterCommand(server, c.command, c.number, c.seconds)});
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.event);
        EXPECT_EQ(Count("LoginCompleted"), 0u);
        EXPECT_EQ(m_Client->Marshaler_IsConnected(), 0);
        EXPECT_TRUE(server.errors().empty());
    }
    // The client logs in again afterwards.
    NewServer();
    EXPECT_EQ(Login(), (std::vector<std::string>{"UserImageURLChanged", "LoginCompleted"}));
}

TEST_F(PresenceLoginThread, ACancelDuringAnyWaitReportsAborted)
{
    size_t requestsBefore = 0;
    const struct
    {
        const char* name;
        std::function<void(prototest::PresenceTestServer&)> arrange;
        std::function<bool(prototest::PresenceTestServer&)> waiting;
        std::vector<std::string> events;
    } cases[] = {
        {"login reply",
         [](prototest::PresenceTestServer& s) { s.withhold("authsa"); },
         [](prototest::PresenceTestServer& s) { return s.count("authsa") >= 1; },
         {"ConnectionFailed 0 aborted 0  "}},
        {"inventory",
         [](prototest::PresenceTestServer& s)
         {
             s.respond("cache",
                       [](const prototest::ClientLine& line) -> std::vector<std::string>
                       {
                           if (line.args.at(0) == "inventory") return {};
                           return {"cacheb assets 0", "cachee assets 0"};
                       });
         },
         [](prototest::PresenceTestServer& s) { return s.count("sync") >= 1 && s.count("cache") >= 2; },
         {"UserImageURLChanged", "ConnectionFailed 0 aborted 0  "}},
        // Last: the held reply answers after the cancel, and no later wait may take it.
        {"address",
         [this](prototest::PresenceTestServer&)
         {
             nettest::HttpReply held;
             held.hold = true;
             m_Http.route("/api2j/do/get_routing", held);
         },
         [&](prototest::PresenceTestServer&) { return m_Http.requests().size() > requestsBefore; },
         {"ConnectionFailed 0 aborted 0  "}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        prototest::PresenceTestServer& server = NewServer();
        c.arrange(server);
        requestsBefore = m_Http.requests().size();
        m_Client->Presence_RequestLogin(Text(kToken));
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                Pump();
                return c.waiting(server);
            }));
        m_Client->m_LoginThread.Thread_Cancel();
        EXPECT_EQ(Drive(), c.events);
        m_Http.release();
        m_Client->Presence_Logout(0, 1);
    }
}

TEST_F(PresenceLoginThread, RequestLoginStartsNothingWhileRunningConnectedOrWithoutToken)
{
    m_Client->Presence_RequestLogin(Text());
    EXPECT_EQ(m_Client->m_LoginThread.Thread_GetJobState(), THT_Thread::JOB_IDLE);
    EXPECT_TRUE(m_Http.requests().empty());

    Server().withhold("authsa");
    m_Client->Presence_RequestLogin(Text(kToken));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return Server().count("authsa") >= 1;
        }));
    // Running: a second request changes nothing.
    m_Client->Presence_RequestLogin(Text(u"999-other"));
    EXPECT_EQ(Drive({AfterCommand(Server(), "authsa", 1, 10.1)}),
              (std::vector<std::string>{"ConnectionFailed 0 no login response 0  "}));
    EXPECT_EQ(m_Http.requests().size(), 1u);

    // Connected: nothing starts either.
    Server().withhold("authsa", 0);
    EXPECT_EQ(Login(), (std::vector<std::string>{"UserImageURLChanged", "LoginCompleted"}));
    m_Client->Presence_RequestLogin(Text(kToken));
    EXPECT_EQ(m_Client->m_LoginThread.Thread_GetJobState(), THT_Thread::JOB_SUCCEEDED);
    EXPECT_EQ(m_Http.requests().size(), 2u);
}

TEST_F(PresenceLoginThread, HostileRepliesEndWithOneDefinedEventAndNoSecretLogged)
{
    // A greeting with a bad tag is dropped; the real one that follows is taken.
    prototest::ProtocolTestServer::Greeting none;
    none.send = false;
    Server().setGreeting(none);
    Reply login;
    login.name = std::string(10000, 'n');
    Server().setLogin(login);
    Server().respond("authsa",
                     [](const prototest::ClientLine&) -> std::vector<std::string>
                     {
                         Reply l;
                         l.name = std::string(10000, 'n');
                         return {prototest::PresenceTestServer::LoginReply(l) + " extra=\xC3\x28\xFF"};
                     });
    Server().respond("time",
                     [](const prototest::ClientLine& line) -> std::vector<std::string>
                     { return {"time " + line.args.at(0) + " 99999999999999999999999999"}; });
    m_Client->Presence_RequestLogin(Text(kToken));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            Pump();
            return Server().clients() >= 1;
        }));
    Server().sendBadTag("hello sv=1 pv=99 key=k t=1");
    Server().send("hello sv=1 pv=33 key=k t=1");
    // The login reply with broken UTF-8 is dropped whole, so no reply comes.
    const std::vector<std::string> events = Drive({AfterCommand(Server(), "authsa", 1, 10.1)});
    ASSERT_EQ(events.size(), 1u) << Join(events);
    EXPECT_EQ(events[0], "ConnectionFailed 0 no login response 0  ");
    ExpectNoSecretLogged();

    // The same long name without the broken bytes logs in; the huge clocks leave the clock alone.
    prototest::PresenceTestServer& server = NewServer();
    server.setLogin(login);
    server.respond("time",
                   [](const prototest::ClientLine& line) -> std::vector<std::string>
                   { return {"time " + line.args.at(0) + " 99999999999999999999999999"}; });
    EXPECT_EQ(Login(), (std::vector<std::string>{"UserImageURLChanged", "LoginCompleted"}));
    EXPECT_EQ(m_Client->Presence_GetUser()->m_Name.StringMemory_GetLength(), 10000);
    ExpectNoSecretLogged();
}

TEST(PresenceLoginReply, ReadsTheOwnUserAndJudgesTheResult)
{
    using R = THT_PresenceLogin;
    const struct
    {
        const char* text;
        int32_t result;
        int32_t id;
        const char* name;
        const char* displayName;
        const char* rc;
    } cases[] = {
        {"rc=ok id=123 name=anna dname=Anna img=i key=k", R::RESULT_OK, 123, "anna", "Anna", "ok"},
        {"rc=ok id=-7x name=\"Anna Lee\" dname=", R::RESULT_OK, -7, "Anna Lee", "Anna Lee", "ok"},
        {"rc=ok id=--7 name=a", R::RESULT_OK, 7, "a", "a", "ok"},
        {"rc=ok id=x7 name=a", R::RESULT_OK, 0, "a", "a", "ok"},
        {"rc=ok name=a", R::RESULT_OK, 0, "a", "a", "ok"},
        {"rc=\"ok\" id=1", R::RESULT_REFUSED, 0, "", "", "ok"},
        {"rc=\"User_Banned: spam\"", R::RESULT_BANNED, 0, "", "", "User_Banned: spam"},
        {"rc=ACCOUNT_DELETED", R::RESULT_DELETED, 0, "", "", "ACCOUNT_DELETED"},
        {"id=1", R::RESULT_REFUSED, 0, "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const R::LoginReply reply = R::PresenceLogin_ReadReply(Text(u"auths"), W(c.text));
        EXPECT_EQ(reply.result, c.result);
        EXPECT_EQ(reply.id, c.id);
        EXPECT_EQ(U8(reply.name), c.name);
        EXPECT_EQ(U8(reply.displayName), c.displayName);
        EXPECT_EQ(U8(reply.rc), c.rc);
    }
}

TEST_F(PresenceLoginThread, ALoginFillsTheDataTreeFromTheServersMessages)
{
    Server().setCacheRecords("inventory",
                             {"itmu id=501 tid=51 tt=wear ta=hat tn=Hat ts=head oid=42",
                              "itmu id=502 tid=52 tt=smiley ta=smileys tn=Smileys oid=42",
                              "itmu id=503 tid=53 tt=floor ta=rug tn=\"Red Rug\" oid=42",
                              "itmu id=504 tid=54 tt=anim ta=anim-wave tn=Wave atid=300 atype=0"});
    Server().setCacheRecords("pokes", {"itti id=901 type=poke asset=poke-a name=Poke shopid=1",
                                       "itti id=902 type=anim asset=anim-hug name=Hug shopid=1"});
    Server().script("sync", {"rosu 8 bob 1 1", "rosu 9 cleo 1 1", "stat id=8 stat=1 name=bob",
                             "stat id=9 stat=2 name=cleo", "usru id=42 n=tester qx=100 qz=5",
                             "avau id=3 tid=300 ta=avatar-a tn=A oid=42",
                             "visu id=42 atn=body-a slots=hat=hat face=f1", "noti hide=short text=one",
                             "noti hide=long text=two",
                             "invi fid=8 tid=42 id=77 name=Loft ticket=T fname=bob tname=tester",
                             "sceu id=80 tid=3 oid=42 name=Mine", "sync 1"});
    SGP_PresenceController& c = *m_Client;
    m_Trace.Watch(c.BuddyIgnoreStateChanged, &c, "BuddyIgnoreStateChanged");
    m_Trace.Watch(c.BuddyPresenceChanged, &c, "BuddyPresenceChanged");
    m_Trace.Watch(c.AvatarEntryReceived, &c, "AvatarEntryReceived");
    m_Trace.Watch(c.UserVisualChanged, &c, "UserVisualChanged");
    m_Trace.Watch(c.NotificationReceived, &c, "NotificationReceived");
    m_Trace.Watch(c.RoomInvitationReceived, &c, "RoomInvitationReceived");
    m_Trace.Watch(c.CacheBegin, &c, "CacheBegin");
    m_Trace.Watch(c.CacheEnd, &c, "CacheEnd");
    m_Trace.Watch(c.UserPresenceChanged, &c, "UserPresenceChanged");
    m_Trace.Watch(c.Presence_GetInventory()->InventoryChanged, c.Presence_GetInventory(), "InventoryChanged");
    m_Trace.Watch(c.Presence_GetAnimationList()->AnimationListChanged, c.Presence_GetAnimationList(),
                  "AnimationListChanged");
    m_Trace.Watch(c.Presence_GetPokeShop()->TemplateChanged, c.Presence_GetPokeShop(), "TemplateChanged");
    m_Trace.Watch(c.Presence_GetRoomList()->RoomListChanged, c.Presence_GetRoomList(), "RoomListChanged");

    const std::vector<std::string> events = Login();
    EXPECT_TRUE(Server().errors().empty());
    EXPECT_EQ(events, (std::vector<std::string>{
                          "UserImageURLChanged", "CacheBegin 3 0", "CacheEnd 3 0",
                          "BuddyIgnoreStateChanged 8 0", "BuddyIgnoreStateChanged 9 0",
                          // From unknown (-1) to 2 is no coming online.
                          "BuddyPresenceChanged 8", "AvatarEntryReceived", "UserVisualChanged 42",
                          "NotificationReceived 1", "NotificationReceived 2",
                          "RoomInvitationReceived 8 1 bob", "RoomListChanged", "CacheBegin 0 4",
                          "InventoryChanged", "InventoryChanged", "InventoryChanged", "AnimationListChanged",
                          "CacheEnd 0 4", "CacheBegin 1 2", "TemplateChanged 1", "TemplateChanged 0",
                          "CacheEnd 1 2", "UserPresenceChanged", "LoginCompleted"}));
    // The animation arrived inside the inventory transfer: no second pokes request.
    EXPECT_EQ(Lines(Server()), (std::vector<std::string>{"time", "type 0 1", "authsa",
                                                         "lang " + Narrow(MOS_Locale::GetLanguageCode(0)),
                                                         "cache assets 0", "time", "time", "time", "sync 1",
                                                         "cache inventory 0", "cache pokes 1", "stat 1"}));

    const SGP_Roster* roster = c.Presence_GetRoster();
    ASSERT_NE(SGP_Roster::Roster_FindBuddy(roster, 8), nullptr);
    EXPECT_EQ(SGP_Roster::Roster_FindBuddy(roster, 8)->m_PresenceState, 1);
    ASSERT_NE(SGP_Roster::Roster_FindBuddy(roster, 9), nullptr);
    EXPECT_EQ(SGP_Roster::Roster_FindBuddy(roster, 9)->m_PresenceState, 2);
    const SGD_User* own = c.Presence_GetUser();
    EXPECT_EQ(own->m_CreditsQX, 100);
    EXPECT_EQ(own->m_CreditsQZ, 5);
    EXPECT_EQ(own->m_PresenceState, 1);
    ASSERT_NE(c.FindNode<SGD_Avatar>(u"avatarlist.3"), nullptr);
    ASSERT_NE(c.Presence_GetAvatarVisual(42), nullptr);
    EXPECT_EQ(U8(c.Presence_GetAvatarVisual(42)->m_AssetName), "body-a");
    for (int32_t item : {501, 502, 503})
        EXPECT_NE(c.Presence_GetInventory()->Inventory_FindItem(item), nullptr) << item;
    ASSERT_NE(c.Presence_GetAnimationList()->AnimationList_FindAnimation(504), nullptr);
    EXPECT_NE(c.Presence_GetPokeShop()->Shop_FindObjectTemplate(901), nullptr);
    EXPECT_NE(c.Presence_GetPokeShop()->Shop_FindObjectTemplate(902), nullptr);
    // The animation template is kept as well, the poke only in the shop.
    EXPECT_NE(c.Presence_GetObjectTemplate(ANW_Connection_Presence::TEMPLATE_ANIMATION, 902), nullptr);
    EXPECT_EQ(c.FindNode<DAB_Node>(u"objecttemplates")->Node_GetNumOfChildren(), 1);
    EXPECT_EQ(U8(c.FindNode<SGP_Notification>(u"notifications.1")->m_Text), "one");
    EXPECT_EQ(U8(c.FindNode<SGP_Notification>(u"notifications.2")->m_Text), "two");
    ASSERT_NE(c.FindNode<SGP_Invitation>(u"invitations.1"), nullptr);
    EXPECT_EQ(c.FindNode<SGP_Invitation>(u"invitations.1")->m_RoomId, 77);
    ASSERT_NE(c.Presence_GetRoomList()->RoomList_FindRoom(80), nullptr);
    EXPECT_EQ(U8(c.Presence_GetRoomList()->RoomList_FindRoom(80)->m_RoomName), "Mine");
    EXPECT_NE(c.m_Flags & SGP_PresenceController::FLAG_POKESHOP_COMPLETE, 0u);
    EXPECT_EQ(c.m_Flags & SGP_PresenceController::FLAG_INVENTORY_TRANSFER, 0u);
    ExpectNoSecretLogged();
}
