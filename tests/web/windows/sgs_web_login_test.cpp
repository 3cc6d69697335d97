// The web login on a scene with the message boxes of data.big: the version check's outcomes, the
// pages it has opened, the presence controller's reports, the error countdown and the error box.
#include "windows/box_world.h"

#include "support/log_capture.h"
#include "support/scene_host_stand_ins.h"

#include "base/mat_rng_uniform.h"
#include "data/dab_value.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_thread.h"
#include "presence/sgp_presence_controller.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "web/sgs_web_login.h"
#include "windows/notifications/update/sgs_update.h"
#include "windows/sgs_message_box.h"

#include <string>
#include <vector>

namespace
{
using LoginText = SGS_WebLogin::Text;

// Box type 10 of the program's message boxes ends the client with its text.
constexpr const char* kFatalText = "Tarvo Land could not be updated and has to close.";

// The platform object's question box, answered by the test; documents opened are recorded.
class LoginWindows : public SceneTestOs
{
public:
    int OS_ShowMessageBox(int kind, int icon, MOS_StringTemp, MOS_StringTemp) override
    {
        m_Asked.push_back(std::to_string(kind) + "/" + std::to_string(icon));
        return m_Answer;
    }
    int OS_OpenDocument(const MOS_FileName& file) override
    {
        m_Opened.push_back(ui_test::Narrow(file.FileName_GetFullName()));
        return 1;
    }
    int m_Answer = 6;
    std::vector<std::string> m_Asked;
    std::vector<std::string> m_Opened;
};

// What the tray applet and the root applet see: the login's events and the pages it asks for.
class LoginRecord : public RTTI_Node
{
public:
    void Watch(SGS_WebLogin* login, SGI_InterfaceController* ui)
    {
        EVS_Connect(login->WebLoginConnected, login, this, m_H[0], &LoginRecord::OnConnected);
        EVS_Connect(login->WebLoginCompleted, login, this, m_H[1], &LoginRecord::OnCompleted);
        EVS_Connect(login->WebLoginCanceled, login, this, m_H[2], &LoginRecord::OnCanceled);
        EVS_Connect(login->WebLoginError, login, this, m_H[3], &LoginRecord::OnError);
        EVS_Connect(ui->OpenTarvoWebsiteInWebBrowser, ui, this, m_H[4], &LoginRecord::OnPage);
    }
    void OnConnected(const EVS_RecordT<>&) { m_Lines.push_back("connected"); }
    void OnCompleted(const EVS_RecordT<>&) { m_Lines.push_back("completed"); }
    void OnCanceled(const EVS_RecordT<>&) { m_Lines.push_back("canceled"); }
    void OnError(const EVS_RecordT<>&) { m_Lines.push_back("error"); }
    void OnPage(const EVS_RecordT<LoginText, int32_t>& r)
    {
        m_Lines.push_back("page " + ui_test::Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    std::string Take()
    {
        std::string out;
        for (const auto& l : m_Lines) out += (out.empty() ? "" : " | ") + l;
        m_Lines.clear();
        return out;
    }

    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<LoginRecord> m_H[5];
};

// The login's time and warning lines are on before its class reads its switch.
class WebLoginLogSwitches : public ::testing::Environment
{
public:
    WebLoginLogSwitches() { TestLogSwitches::Add({"-SGS_WebLogin"}, "t,w,e"); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        SGS_WebLogin::GetStaticClass()->Class_ReadLogSwitch();
    }
};
[[maybe_unused]] ::testing::Environment* const g_WebLoginLogSwitches =
    ::testing::AddGlobalTestEnvironment(new WebLoginLogSwitches);

// A presence controller whose connection the test can call up.
class LoginPresence : public SGP_PresenceController
{
public:
    LoginPresence() : SGP_PresenceController(NET_TransportFactory{}) {}
    int Marshaler_IsConnected() override { return m_Up || SGP_PresenceController::Marshaler_IsConnected(); }
    int m_Up = 0;
};

class WebLoginWorld : public BoxWorld
{
protected:
    void SetUp() override
    {
        m_LoginOs = new LoginWindows();
        m_Os = m_LoginOs; // the scene world's platform object, deleted with it
        ASSERT_NO_FATAL_FAILURE(BoxWorld::SetUp());
        m_Lines = std::make_unique<LogCapture>();
        // The templates of the program's data: the box's layout and the login's question text.
        DAB_Node* templates = m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
        ASSERT_NE(templates, nullptr);
        if (!templates->FindNode<DAB_Node>(u"messagebox"))
        {
            DAB_Node* box = m_Factory.Node_Create(u"sgs_messagebox", u"messagebox", 0);
            auto* usi = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"usi", 1));
            usi->Value_SetCount(1);
            usi->String_SetValue(MOS_StringTemp(u"gui/messagebox.usi"), 0);
            box->Node_ChildAttach(usi);
            templates->Node_ChildAttach(box);
            DAB_Node* login = m_Factory.Node_Create(u"sgs_weblogin", u"weblogin", 0);
            auto* text = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"updatemanual", 1));
            text->Value_SetCount(1);
            text->String_SetValue(MOS_StringTemp(u"A new version is ready."), 0);
            login->Node_ChildAttach(text);
            templates->Node_ChildAttach(login);
        }
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        TST_GetProgramRun().setExitCode = [this](int32_t code) { m_ExitCode = code; };
        SGS_GetSceneServices().heartBeat = &m_Beat;
        SGS_WebLogin::Clock = [] { return int64_t(1767000000); };
        m_Login = static_cast<SGS_WebLogin*>(
            m_Scene->Scene_CreateMember(SGS_WebLogin::GetStaticClass()->Class_GetName(), MOS_StringTemp(u"0"),
                                        m_Scene->Scene_GetMemberNode()));
        ASSERT_NE(m_Login, nullptr);
        m_Record.Watch(m_Login, &m_Ui);
    }
    void TearDown() override
    {
        m_Beat.HeartBeat_RemoveNode(m_Login);
        SGS_WebLogin::Clock = nullptr;
        SGS_GetSceneServices().heartBeat = nullptr;
        TST_GetUiHost().interfaceController = nullptr;
        TST_GetProgramRun().setExitCode = nullptr;
        m_Lines.reset();
        BoxWorld::TearDown();
    }
    bool Logged(const std::string& part) const { return m_Lines && m_Lines->Has(part); }

    // Starts a version check and answers it with the event (none: the check is left pending).
    SGS_Update* StartCheck(int32_t logout = 0)
    {
        m_Login->WebLogin_Start(logout, 0, LoginText());
        return m_Login->WebLogin_GetUpdate();
    }
    // A login that got past the connection: the login-result handlers are connected.
    void ReachLoggingIn()
    {
        m_Login->WebLogin_Start(0, 0, LoginText());
        m_Login->WebLogin_GetUpdate()->CheckCompleted.Event_Fire();
        m_Ui.AutoLoginReceived.Event_Fire(LoginText(u"17-s"));
        m_Presence.Presence_Logout(0, 0);
        m_Presence.ConnectionEstablished.Event_Fire(LoginText(u"hello"), LoginText(u"33"));
        m_Record.Take();
    }
    // Beats of the 1-per-second heart-beat until the login's error (at most 20); 0 without one.
    int32_t BeatsUntilError()
    {
        m_Beat.HeartBeat_Tick(m_Time); // the moment of the failure
        for (int32_t beat = 1; beat <= 20; ++beat)
        {
            m_Time += 1.0f;
            m_Beat.HeartBeat_Tick(m_Time);
            if (m_Record.m_Lines.size() && m_Record.m_Lines.back() == "error") return beat;
        }
        return 0;
    }
    // Made after the platform object, which takes the log over while it is made.
    std::unique_ptr<LogCapture> m_Lines;
    LoginPresence m_Presence;
    SGI_InterfaceController m_Ui;
    RTTI_HeartBeat m_Beat;
    float m_Time = 0.0f;
    LoginWindows* m_LoginOs = nullptr;
    SGS_WebLogin* m_Login = nullptr;
    LoginRecord m_Record;
    int32_t m_ExitCode = 0;
};
} // namespace

TEST_F(WebLoginWorld, VersionCheckOutcomesOpenThePagesAndBoxes)
{
    // Completed: the login page, then the token waited for.
    SGS_Update* update = StartCheck();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->Node_GetParent(), m_Login);
    update->CheckCompleted.Event_Fire();
    EXPECT_EQ(m_Record.Take(), "page login?lang=en&nocache=1767000000 1");
    EXPECT_TRUE(Logged("version check completed. loading login URL"));

    // With the logout flag: the logout page, from a new checker.
    SGS_Update* second = StartCheck(1);
    ASSERT_NE(second, nullptr);
    second->CheckCompleted.Event_Fire();
    EXPECT_EQ(m_Record.Take(), "page logout?lang=en&nocache=1767000000 1");

    // The logout flag with a token: the check all the same, then the logout page; no login yet.
    m_Login->WebLogin_Start(1, 0, LoginText(u"17-s"));
    ASSERT_NE(m_Login->WebLogin_GetUpdate(), nullptr);
    EXPECT_FALSE(m_Presence.m_LoginThread.Thread_IsRunning());
    m_Login->WebLogin_GetUpdate()->CheckCompleted.Event_Fire();
    EXPECT_EQ(m_Record.Take(), "page logout?lang=en&nocache=1767000000 1");

    // Download completed: shutdown asked with exit code 1 and the options' "forceshutdown" 1.
    DAB_Node* options = m_Factory.Node_Create(u"dab_node", u"options", 0);
    auto* shutdown = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"forceshutdown", 1));
    shutdown->Value_SetCount(1);
    options->Node_ChildAttach(shutdown);
    TST_GetSceneHost().options = [options] { return options; };
    StartCheck()->DownloadCompleted.Event_Fire();
    TST_GetSceneHost().options = nullptr;
    EXPECT_EQ(m_Record.Take(), "canceled");
    EXPECT_EQ(m_ExitCode, 1);
    EXPECT_EQ(shutdown->S32_GetValue(0), 1);
    m_Factory.Factory_DeleteNode(&options, 0, 1);

    // Canceled by the user.
    StartCheck()->UpdateCanceled.Event_Fire();
    EXPECT_EQ(m_Record.Take(), "canceled");
}

TEST_F(WebLoginWorld, ManualUpdateAsksAndOpensOnlySecureAddresses)
{
    const struct
    {
        const char16_t* address;
        int answer;
        const char* opened;
        const char* lines;
    } cases[] = {
        {u"https://www.tarvo.example.org/download", 6, "https://www.tarvo.example.org/download", "canceled"},
        {u"https://www.tarvo.example.org/download", 7, "", "canceled"},
        {u"https://www.tarvo.example.org/download", 2, "", "canceled"}, // "-nomessagebox"
        {u"http://www.tarvo.example.org/download", 6, "", ""},
        {u"file:///etc/passwd", 6, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ui_test::Narrow(MOS_StringTemp(c.address)));
        m_LoginOs->m_Opened.clear();
        m_LoginOs->m_Answer = c.answer;
        StartCheck()->UpdateManual.Event_Fire(LoginText(c.address));
        EXPECT_EQ(m_LoginOs->m_Opened.empty() ? std::string() : m_LoginOs->m_Opened.at(0), c.opened);
        EXPECT_EQ(m_Record.Take(), c.lines);
        if (SGS_MessageBox* box = m_Login->WebLogin_GetMessageBox()) box->Selected.Event_Fire(0);
        m_Record.Take();
    }
    EXPECT_TRUE(Logged("update address refused"));
}

TEST_F(WebLoginWorld, ErrorBoxIsReusedWithTheNewTypeAndClosingCancels)
{
    // An empty manual address: box type 9, and no cancel until the box is closed.
    StartCheck()->UpdateManual.Event_Fire(LoginText());
    SGS_MessageBox* box = m_Login->WebLogin_GetMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Node_GetParent(), m_Login);
    EXPECT_EQ(m_Record.Take(), "");
    // A second error while it is open: the same box with the new type, the fatal one here.
    ExpectStop([this] { m_Login->WebLogin_ShowErrorMessagebox(1); }, "Tarvo Land", kFatalText);
    EXPECT_EQ(m_Login->WebLogin_GetMessageBox(), box);
    m_Login->WebLogin_ShowErrorMessagebox(7);
    EXPECT_EQ(m_Record.Take(), "canceled");
    EXPECT_TRUE(Logged("unhandled error type"));
    box->Selected.Event_Fire(0);
    EXPECT_EQ(m_Record.Take(), "canceled");
    EXPECT_EQ(m_Login->WebLogin_GetMessageBox(), nullptr);
}

TEST_F(WebLoginWorld, PresenceReportsLeadToTheirPagesAndEvents)
{
    // The page's token while the connection is down: connecting, then the server's version.
    SGS_Update* update = StartCheck();
    update->CheckCompleted.Event_Fire();
    m_Record.Take();
    m_Ui.AutoLoginReceived.Event_Fire(LoginText(u"17-s"));
    m_Presence.Presence_Logout(0, 0); // no real connection in this test
    ExpectStop([this] { m_Presence.ConnectionEstablished.Event_Fire(LoginText(u"hello"), LoginText(u"34")); },
               "Tarvo Land", kFatalText);
    EXPECT_EQ(m_Record.Take(), "connected");
    EXPECT_NE(m_Login->WebLogin_GetMessageBox(), nullptr); // the fatal box of type 10

    const struct
    {
        const char* name;
        std::function<void(SGP_PresenceController&)> report;
        const char* lines;
    } cases[] = {
        {"completed", [](SGP_PresenceController& p) { p.LoginCompleted.Event_Fire(); }, "completed"},
        {"auto-login failed", [](SGP_PresenceController& p) { p.AutoLoginFailed.Event_Fire(); },
         "page client/problem/disconnect?error=QXV0by1sb2dpbiBmYWlsZWQ= 1"},
        {"banned", [](SGP_PresenceController& p) { p.UserBanned.Event_Fire(); },
         "page client/problem/banned 1"},
        {"user cancel", [](SGP_PresenceController& p) { p.UserCanceled.Event_Fire(); }, ""},
        {"closed", [](SGP_PresenceController& p) { p.ConnectionClosed.Event_Fire(); },
         "page client/problem/disconnect?error=Q29ubmVjdGlvbiBjbG9zZWQ= 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReachLoggingIn();
        c.report(m_Presence);
        EXPECT_EQ(m_Record.Take(), c.lines);
        // Each result is taken once: the handlers are gone afterwards.
        m_Presence.LoginCompleted.Event_Fire();
        m_Presence.UserBanned.Event_Fire();
        EXPECT_EQ(m_Record.Take(), "");
    }
    EXPECT_TRUE(Logged("error response received (error authsa)"));
}

TEST_F(WebLoginWorld, ConnectionFailuresOpenTheProblemPageAndReportIt)
{
    SGS_Update* update = StartCheck();
    update->CheckCompleted.Event_Fire();
    m_Ui.AutoLoginReceived.Event_Fire(LoginText(u"17-s"));
    m_Presence.Presence_Logout(0, 0);
    m_Record.Take();
    // A report with a status other than 0 is ignored.
    m_Presence.ConnectionFailed.Event_Fire(3, LoginText(u"X"), 0, LoginText(), LoginText(u"h:1"));
    EXPECT_EQ(m_Record.Take(), "");
    m_Presence.ConnectionFailed.Event_Fire(0, LoginText(u"X"), 0, LoginText(), LoginText(u"h:1"));
    EXPECT_EQ(m_Record.Take(), "page client/problem/disconnect?error=MCBY 1");
    EXPECT_TRUE(Logged("connection failed, status = 0, description = X, code: 0, desc: , address: h:1"));
    // The page hands a new token: the login goes on.
    m_Ui.AutoLoginReceived.Event_Fire(LoginText(u"17-s"));
    m_Presence.Presence_Logout(0, 0);
    const std::u16string huge(1024 * 1024, u'd');
    m_Presence.ConnectionFailed.Event_Fire(0, LoginText(MOS_StringTemp(huge.data(), int32_t(huge.size()))), 0,
                                           LoginText(u"refused"), LoginText(u"h:1"));
    EXPECT_EQ(m_Record.Take(), "page client/problem/disconnect?error=MCByZWZ1c2Vk 1");
    for (const std::string& line : m_Lines->m_Lines) EXPECT_EQ(line.find("17-s"), std::string::npos) << line;
}

TEST_F(WebLoginWorld, ServerVersionsAreReadLikeNumbers)
{
    const struct
    {
        const char16_t* text;
        int64_t value;
    } cases[] = {{u"33", 33},
                 {u"v34.1", 34},
                 {u"-5", -5},
                 {u"x-7y", -7},
                 {u"", 0},
                 {u"none", 0},
                 {u"1234567890123456789012345678901234567890", INT64_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(SGS_WebLogin::WebLogin_ParseVersion(LoginText(c.text)), c.value)
            << ui_test::Narrow(MOS_StringTemp(c.text));
    // 40 digits count as above the highest version: the error box.
    m_Login->WebLogin_Start(0, 0, LoginText());
    m_Login->WebLogin_GetUpdate()->CheckCompleted.Event_Fire();
    m_Ui.AutoLoginReceived.Event_Fire(LoginText(u"17-s"));
    m_Presence.Presence_Logout(0, 0);
    ExpectStop(
        [this]
        {
            m_Presence.ConnectionEstablished.Event_Fire(
                LoginText(u"hello"), LoginText(u"1234567890123456789012345678901234567890"));
        },
        "Tarvo Land", kFatalText);
    EXPECT_NE(m_Login->WebLogin_GetMessageBox(), nullptr);
}

TEST_F(WebLoginWorld, ErrorFollowsSixToElevenBeatsAfterAFailure)
{
    bool seen[6] = {};
    for (uint32_t seed = 1; seed < 400 && !(seen[0] && seen[5]); ++seed)
    {
        MAT_RNG_Uniform::GetStaticGenerator().RNG_Uniform_Seed(seed);
        ReachLoggingIn();
        m_Presence.LoginFailed.Event_Fire(LoginText(u"busy"));
        const int32_t delay = m_Login->WebLogin_GetErrorDelay();
        ASSERT_GE(delay, 0);
        ASSERT_LE(delay, 5);
        if (delay != 0 && delay != 5 && (seen[0] || seen[5]))
        {
            m_Beat.HeartBeat_RemoveNode(m_Login);
            continue;
        }
        seen[delay] = true;
        m_Record.Take();
        EXPECT_EQ(BeatsUntilError(), delay + 6) << "delay " << delay;
    }
    EXPECT_TRUE(seen[0] && seen[5]);
    EXPECT_TRUE(Logged("unhandled error response received: busy"));
}

// A version check that no server answers is told: the first failure names the settings of the
// server in the log and tries again after the countdown; when that check fails too, the error box
// shows and no countdown runs. Closing the box cancels; a check that completes starts the count anew.
TEST_F(WebLoginWorld, AVersionCheckThatFailsTwiceShowsTheErrorBox)
{
    StartCheck()->CheckCompleted.Event_Fire(); // no failure before
    m_Record.Take();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        StartCheck()->CheckFailed.Event_Fire();
        EXPECT_EQ(m_Login->WebLogin_GetMessageBox(), nullptr);
        for (const char* setting : {"\"webapiurl\"", "\"presencehost\"", "\"assetpathexternal\"", "\"hosts\""})
            EXPECT_TRUE(Logged(setting)) << setting;
        m_Record.Take();
        const int32_t beats = BeatsUntilError();
        EXPECT_GE(beats, 6);
        EXPECT_LE(beats, 11);
        m_Record.Take();
        m_Lines->Clear();

        StartCheck()->CheckFailed.Event_Fire();
        SGS_MessageBox* box = m_Login->WebLogin_GetMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(Logged("\"webapiurl\""));
        EXPECT_EQ(BeatsUntilError(), 0);
        EXPECT_EQ(m_Record.Take(), "");
        box->Selected.Event_Fire(0);
        EXPECT_EQ(m_Record.Take(), "canceled");
        StartCheck()->CheckCompleted.Event_Fire();
        m_Record.Take();
    }
}

TEST_F(WebLoginWorld, StartWithATokenLogsInAtOnceWithoutAVersionCheck)
{
    m_Login->WebLogin_Start(0, 0, LoginText(u"17-s"));
    EXPECT_EQ(m_Login->WebLogin_GetUpdate(), nullptr);
    EXPECT_TRUE(m_Presence.m_LoginThread.Thread_IsRunning());
    EXPECT_TRUE(Logged("token existed. connecting to presence server"));
    // Stopped again: the stopped thread's last report is not taken for the flow's.
    m_Presence.Presence_Logout(0, 0);
    for (int i = 0; i < 20000 && m_Presence.m_LoginThread.Thread_IsRunning(); ++i)
    {
        OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
        OS_Thread::Thread_Sleep(1);
    }
    EXPECT_FALSE(m_Presence.m_LoginThread.Thread_IsRunning());
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
    EXPECT_EQ(m_Record.Take(), "");
    for (const std::string& line : m_Lines->m_Lines) EXPECT_EQ(line.find("17-s"), std::string::npos) << line;
}

TEST_F(WebLoginWorld, AnOpenConnectionCancelsTheStartAndTakesATokenStraightToTheLogin)
{
    m_Presence.m_Up = 1;
    m_Login->WebLogin_Start(0, 0, LoginText(u"17-s"));
    EXPECT_EQ(m_Record.Take(), "canceled");
    EXPECT_TRUE(Logged("already connected"));
    EXPECT_FALSE(m_Presence.m_LoginThread.Thread_IsRunning());

    // The connection comes up while the login page is open: the token goes to the login at once.
    m_Presence.m_Up = 0;
    StartCheck()->CheckCompleted.Event_Fire();
    m_Record.Take();
    m_Presence.m_Up = 1;
    m_Ui.AutoLoginReceived.Event_Fire(LoginText(u"17-s"));
    EXPECT_TRUE(Logged("token received. logging in to presence server"));
    m_Presence.LoginCompleted.Event_Fire();
    EXPECT_EQ(m_Record.Take(), "completed");
    m_Presence.m_Up = 0;
}
