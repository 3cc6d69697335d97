// The root applet's session on the presence test server: server errors and the double login, the
// logout, the web links with their login proof and link mode, the settings it writes and the
// presence look-ups it adds.
#include "applets/presence_chat_world.h"

#include "applets/root/sgx_tarvo.h"
#include "asset/sga_asset_data_loader.h"
#include "asset/sga_asset_services.h"
#include "applets/root/sgx_user.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "net/net_url.h"
#include "platform/os_execution_buffer.h"
#include "platform/os_global_events.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_controller.h"
#include "support/applet_roles_stand_ins.h"
#include "support/blank_browser.h"
#include "support/scene_host_stand_ins.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_dj_browser.h"
#include "web/sgs_quiz_browser.h"
#include "web/sgs_web_browser_cef.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/sgs_message_box.h"

#include <thread>

namespace
{
using Text = MOS_StringT<24, 1>;

// Keeps each shutdown request as one string, the text, a space, then the number. A request with an
// empty text and 0 is therefore stored as " 0", with the leading space, and the expected value has
// to be spelled that way.
class ShutDownCount : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(ShutDownCount, "ShutDownCount", RTTI_Node)

public:
    void On(const EVS_RecordT<Text, int32_t>& record)
    {
        m_Calls.push_back(Narrow(record.Arg<0>()) + " " + std::to_string(record.Arg<1>()));
    }
    std::vector<std::string> m_Calls;
    EVS_HandlerTemplate<ShutDownCount> m_Handler;
};


// A browser that only records the addresses it is sent to.
class AddressBrowser : public TstBlankBrowser
{
public:
    // The list belongs to the test and is shared by the browsers its factory makes, so it gathers
    // the loads of several windows in order. It has to outlive the windows that still hold such a
    // browser.
    explicit AddressBrowser(std::vector<std::string>* loads) : m_Loads(loads) {}
    void CreateWebView(PIG_Point size, int32_t) override { m_View = size; }
    // The address is kept twice: as the current page, which GetCurrentURL answers with, and at the
    // end of the shared list, where earlier loads stay visible.
    void LoadUrl(const Text& url) override
    {
        m_Url = url;
        m_Loads->push_back(Narrow(url));
    }
    void ResizeWebView(int32_t w, int32_t h) override { m_View = {w, h}; }
    Text GetCurrentURL() override { return m_Url; }
    PIG_Point GetWebViewSize() override { return m_View; }
    PIG_Point GetViewSize() const override { return m_View; }

private:
    std::vector<std::string>* m_Loads;
    Text m_Url;
    PIG_Point m_View{0, 0};
};

// Counts the deletions of the windows it watches.
class WindowDeletions : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(WindowDeletions, "WindowDeletions", RTTI_Node)

public:
    void OnDeleted(const EVS_RecordT<>&) { ++count; }
    int count = 0;
    // One handler per watched window. The reset test picks them by index 0, 1 and 2, so watching a
    // fourth window needs a larger array.
    EVS_HandlerTemplate<WindowDeletions> handlers[3];
};

// The root scene's browser window of the kind (0 plain, 2 DJ, 3 quiz) and number.
SGS_WebBrowserCef* Window(SGS_Scene* scene, int32_t kind, int32_t number)
{
    // Browser windows are named by their number in decimal: window 4 is the scene member "4".
    const Text name(number);
    // The kind has to pick the class of the look-up. DJ and quiz windows derive from the plain
    // window class, yet a look-up for the plain class does not return them, as the test of windows
    // made by number checks.
    if (kind == 2) return scene->FindMember<SGS_DjBrowser>(MOS_StringTemp(name));
    if (kind == 3) return scene->FindMember<SGS_QuizBrowser>(MOS_StringTemp(name));
    return scene->FindMember<SGS_WebBrowserCef>(MOS_StringTemp(name));
}

// Starts each test in a session whose login is already complete. Effects that would leave the
// process, such as opening an address, running a command or passing the token on, end in the
// members below, where the tests compare them as plain strings.
class RootSession : public PresenceChatWorld
{
protected:
    void SetUp() override
    {
        // The base builds the presence world that the rest relies on. A fatal failure there would
        // leave its pointers unusable, so the macro ends this set-up too.
        ASSERT_NO_FATAL_FAILURE(PresenceChatWorld::SetUp());
        NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.test"));
        TST_GetCommands().openDocument = [this](const Text& address) { m_Opened.push_back(Narrow(address)); };
        TST_GetCommands().handleCommand = [this](const Text& command, int32_t mode)
        { m_Commands.push_back(Narrow(command) + " mode " + std::to_string(mode)); };
        m_Web.setToken = [this](const Text& token) { m_WebToken = Narrow(token); };
        // Two links mixed with switches and a loose word. The test of the post-login start expects
        // just tarvo:chat(5) and tarvo:tofront() out of it, in that order.
        TST_GetAppletHost().commandLineParameters = []
        { return Text(u"-nowelcomex tarvo:chat(5) -x tarvo:tofront() x"); };
        // The flag is static and outlives a fixture. Without the reset, a test that follows
        // another in the same process would not see the welcome page asked for.
        SGX_Tarvo::Tarvo_ResetWelcomeFlag();
        m_Ui = SGI_GetInterfaceController();
        ASSERT_NE(m_Ui, nullptr);
        // The presence login went past the root applet: its completion runs here.
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
    }
    void TearDown() override
    {
        TST_GetCommands().openDocument = nullptr;
        TST_GetCommands().handleCommand = nullptr;
        TST_ClearAppletStandIns();
        NET_URL_SetOwnDomain(MOS_StringTemp(u""));
        PresenceChatWorld::TearDown();
    }
    // A count rather than a yes or no, so that the tests can tell a row connected once (1) from
    // one connected again by a second login (2).
    int32_t Connected(SGX_Tarvo::HANDLER row) const { return m_Root->Tarvo_GetConnectionCount(row); }
    // Gives null both when the root has no scene and when no box of that name stands in it.
    // Callers look the box up again after a frame, as a chosen or replaced box is gone by then.
    SGS_MessageBox* Box(const char16_t* name)
    {
        SGS_Scene* scene = m_Root->Applet_GetScene();
        return scene ? scene->FindMember<SGS_MessageBox>(MOS_StringTemp(name)) : nullptr;
    }

    SGI_InterfaceController* m_Ui = nullptr;
    // Filled from the set-up on, so it already holds the welcome page when a test body starts.
    // Tests that compare the whole list clear it first.
    std::vector<std::string> m_Opened;
    std::vector<std::string> m_Commands;
    std::string m_WebToken;
    TST_AppletWeb m_Web;
};
} // namespace

// The fixture has completed the login once, so the first half checks that result. The second half
// completes it again over the living session, where a careless start would leave two menus or
// double connections.
TEST_F(RootSession, TheLoginCompletionBuildsOneMainMenuAndConnectsTheSessionOnce)
{
    SGS_Scene* scene = m_Root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(m_Root->m_State & SGX_Tarvo::STATE_LOGGED_IN, 0u);
    SGS_Tarvo* menu = scene->FindMember<SGS_Tarvo>(u"tarvomenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(m_Root->Tarvo_GetMainMenu(), menu);
    EXPECT_EQ(menu->Tarvo_GetViewMode(), 0);
    // The one-shot rows are gone, the session's rows connected, the post-login start done.
    EXPECT_EQ(Connected(SGX_Tarvo::TH_LOGIN_COMPLETED), 0);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_ERROR_RECEIVED), 1);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_CONNECTION_CLOSED), 1);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_SHOW_WEB_BROWSER), 1);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_REQUEST_LOGOUT), 1);
    EXPECT_NE(m_Root->m_State & SGX_Tarvo::STATE_CLIENT_STARTED, 0u);

    // A menu left over from before is replaced: one remains.
    m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
    // The replaced menu leaves the scene with the frame, so the members are counted after it.
    Frame();
    int32_t menus = 0;
    DAB_Node* members = scene->Scene_GetMemberNode();
    // Walks the members by class instead of looking one up by name, since a look-up would return
    // one menu even if two stood there.
    for (int32_t i = 0; members && i < members->Node_GetNumOfChildren(); ++i)
        if (RTTI_IsKindOf(members->Node_GetChildAt(i), SGS_Tarvo::GetStaticClass())) ++menus;
    EXPECT_EQ(menus, 1);
    EXPECT_NE(m_Root->Tarvo_GetMainMenu(), nullptr);
    // Still 1 after two completions: the session's rows are not connected a second time.
    EXPECT_EQ(Connected(SGX_Tarvo::TH_ERROR_RECEIVED), 1);
}

// Checks the split of the completion: the row is disconnected on the thread that fires, while the
// menu and the logged-in state wait until the main thread runs the queued work.
TEST_F(RootSession, ALoginCompletedOnAnotherThreadRunsOnTheMainThreadOnce)
{
    // A new login start connects LoginCompleted again.
    m_Root->Tarvo_Reset();
    m_Root->Tarvo_StartLogin(0);
    // Clears the state bits, so that the logged-in bit seen at the end can come from this
    // completion alone.
    m_Root->m_State = 0;
    Frame();
    ASSERT_EQ(Connected(SGX_Tarvo::TH_LOGIN_COMPLETED), 1);
    EXPECT_EQ(m_Root->Tarvo_GetMainMenu(), nullptr);
    // Fires twice in a row. The first call takes the one-shot row away, so the second finds it
    // disconnected and no second start is queued.
    std::thread login(
        [&]
        {
            m_Presence->LoginCompleted.Event_Fire();
            m_Presence->LoginCompleted.Event_Fire();
        });
    // Joining first means that the checks below read the root's state with no other thread at work
    // on it.
    login.join();
    // Only the one-shot part ran there; nothing of the scene was made.
    EXPECT_EQ(Connected(SGX_Tarvo::TH_LOGIN_COMPLETED), 0);
    EXPECT_EQ(m_Root->m_State & SGX_Tarvo::STATE_LOGGED_IN, 0u);
    Frame();
    // Runs what the login thread left in the buffer. The menu exists from here on at the latest.
    OS_ExecutionBuffer::GetInstance().ExecutionBuffer_ExecuteAll();
    EXPECT_NE(m_Root->m_State & SGX_Tarvo::STATE_LOGGED_IN, 0u);
    EXPECT_NE(m_Root->Tarvo_GetMainMenu(), nullptr);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_ERROR_RECEIVED), 1);
}

// Each round logs in, fires one error code and compares the token, the connections, the box and
// the menu with the row. The end of a round brings the root back to a started login, so the rows
// do not depend on each other.
TEST_F(RootSession, ServerErrorsResetTheSessionAsTheirCodeSays)
{
    struct Row
    {
        int32_t code;
        bool resets;
        bool doubleLogin;
    };
    // Code 206 resets and asks the user, 210 to 212 reset and start the login again at once, and
    // 999 and -1 leave the session as it was.
    const Row rows[] = {{206, true, true}, {210, true, false}, {211, true, false},
                        {212, true, false}, {999, false, false}, {-1, false, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        // A reset erases the token, so each round needs a fresh one. Otherwise the empty-token
        // check would also pass for a row whose reset did nothing.
        m_Ui->AutoLoginReceived.Event_Fire(Text(u"17-SECRET"));
        m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
        ASSERT_EQ(Connected(SGX_Tarvo::TH_ERROR_RECEIVED), 1);
        // The message is 1 << 20, that is 1,048,576 characters long, so the handling of the code
        // is also tried with a very large server text.
        m_Presence->ErrorReceived.Event_Fire(row.code, Text(std::u16string(1 << 20, u'x').c_str()));
        EXPECT_EQ(m_Root->Tarvo_GetAutoLoginToken().StringMemory_IsEmpty(), row.resets);
        EXPECT_EQ(Connected(SGX_Tarvo::TH_ERROR_RECEIVED), row.resets ? 0 : 1);
        // The double login waits for the box; the others log in again at once.
        EXPECT_EQ(Connected(SGX_Tarvo::TH_LOGIN_COMPLETED), row.resets && !row.doubleLogin ? 1 : 0);
        EXPECT_EQ(Box(u"doublelogin") != nullptr, row.doubleLogin);
        Frame();
        // The menu is checked after the frame because its deletion ends there.
        EXPECT_EQ(m_Root->Tarvo_GetMainMenu() == nullptr, row.resets);
        // The rows that keep the session are reset by hand, so that the next round starts from the
        // same state as after a resetting code.
        if (!row.resets) m_Root->Tarvo_Reset();
        if (row.doubleLogin)
        {
            SGS_MessageBox* box = Box(u"doublelogin");
            ASSERT_NE(box, nullptr);
            // Choice 0 is the one that logs in again: the login row, 0 while the box stood open,
            // becomes 1.
            box->Selected.Event_Fire(0);
            EXPECT_EQ(Connected(SGX_Tarvo::TH_LOGIN_COMPLETED), 1);
            Frame();
            EXPECT_EQ(Box(u"doublelogin"), nullptr);
        }
        m_Root->Tarvo_StartLogin(0);
    }
    EXPECT_FALSE(m_Log.Has("SECRET"));
}

TEST_F(RootSession, TheDoubleLoginBoxsOtherButtonQuits)
{
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    ShutDownCount shutdowns;
    EVS_Connect(events->RequestShutDown, events, &shutdowns, shutdowns.m_Handler, &ShutDownCount::On);
    m_Presence->ErrorReceived.Event_Fire(206, Text(u"twice"));
    SGS_MessageBox* box = Box(u"doublelogin");
    ASSERT_NE(box, nullptr);
    box->Selected.Event_Fire(1);
    // One request, with an empty text and the number 0. Two requests would make the list longer
    // and fail the comparison.
    EXPECT_EQ(shutdowns.m_Calls, std::vector<std::string>{" 0"});
    EXPECT_EQ(Connected(SGX_Tarvo::TH_LOGIN_COMPLETED), 0);
    // The recorder is a local, while the global events object is shared and lives on. The handler
    // is disconnected before the recorder goes out of scope.
    shutdowns.m_Handler.Handler_DisconnectAll();
}

// Follows the token to the places that keep it: the root, the web requester and a stored string
// node under the root. The logout has to empty the root's copy and the stored one, and the log
// must not show it at any point.
TEST_F(RootSession, TheTokenGoesToTheWebRequesterAndTheLogoutErasesItWithItsStoredCopy)
{
    m_Ui->AutoLoginReceived.Event_Fire(Text(u"17-SECRET"));
    EXPECT_EQ(Narrow(m_Root->Tarvo_GetAutoLoginToken()), "17-SECRET");
    EXPECT_EQ(m_WebToken, "17-SECRET");
    // The node is found by its name under the root. The test keeps the raw pointer and reads it
    // after the logout, so it relies on the string being emptied while the node stays.
    auto* stored = new DAB_String();
    stored->Node_SetName(MOS_StringTemp(u"autologintoken"));
    stored->String_SetValue(MOS_StringTemp(u"17-SECRET"), 0);
    m_Root->Node_ChildAttach(stored);

    OS_GlobalEvents::GetInstance()->RequestLogout.Event_Fire();
    EXPECT_TRUE(m_Root->Tarvo_GetAutoLoginToken().StringMemory_IsEmpty());
    EXPECT_TRUE(stored->String_GetValue(0).StringMemory_IsEmpty());
    Frame();
    EXPECT_EQ(m_Root->Tarvo_GetMainMenu(), nullptr);
    // The logout leads straight into a new login start, which is why the one-shot row is connected
    // again.
    EXPECT_EQ(Connected(SGX_Tarvo::TH_LOGIN_COMPLETED), 1);
    // Without a token the one-per-second beat asks for no login.
    const int32_t state = m_Presence->m_LoginThread.Thread_GetJobState();
    // The third argument is the beat's rate per second and the last its interval: 1 and 1.0 here,
    // 5 and 0.2 for the faster beat used further down.
    m_Root->RTTI_HeartBeatHandler(1, 1, 1, 1.0f, 1.0f);
    EXPECT_EQ(m_Presence->m_LoginThread.Thread_GetJobState(), state);
    EXPECT_FALSE(m_Log.Has("SECRET"));
}

TEST_F(RootSession, WebLinksOpenInsideOutsideOrAfterAWarningAndTheProofGoesOnlyToTheOwnSite)
{
    // The proof rows need a session key. Checking it first makes a missing key fail here and not
    // as a puzzling address mismatch below.
    ASSERT_FALSE(m_Presence->Presence_GetSessionKey().StringMemory_IsEmpty());
    struct Row
    {
        const char16_t* address;
        int32_t external;
        const char* opened;  // the system browser's address, up to its query; "" none
        bool proof;          // the login proof follows in the opened address
        const char* command; // handed to the pipe's parser
        bool warning;
    };
    // The proof joins an address with "?" if it has no query and with "&" if it has one: users/x
    // becomes users/x?lu=, users/x?a=1 becomes users/x?a=1&lu=. The http address is on the own
    // host too but opens without a proof. The tarvo: scheme is recognised in capitals as well, and
    // the command is handed on unchanged.
    const Row rows[] = {
        {u"", 1, "", false, "", false},
        {u"tarvo:equipitem(5)", 0, "", false, "tarvo:equipitem(5) mode 1", false},
        {u"TARVO:url(tarvo:playanim(1))", 1, "", false, "TARVO:url(tarvo:playanim(1)) mode 1", false},
        {u"https://www.youtube.com/watch?v=1", 1, "https://www.youtube.com/watch?v=1", false, "", false},
        {u"https://tarvoland.zendesk.com/hc", 1, "https://tarvoland.zendesk.com/hc", false, "", false},
        {u"https://www.tarvo.test/users/x", 1, "https://www.tarvo.test/users/x?lu=", true, "", false},
        {u"https://www.tarvo.test/users/x?a=1", 1, "https://www.tarvo.test/users/x?a=1&lu=", true, "", false},
        {u"http://www.tarvo.test/users/x", 1, "http://www.tarvo.test/users/x", false, "", false},
        {u"https://evil.example/x", 1, "", false, "", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Narrow(Text(row.address)));
        m_Opened.clear();
        m_Commands.clear();
        m_Ui->OpenInWebBrowserSecure.Event_Fire(Text(row.address), row.external);
        EXPECT_EQ(m_Commands, row.command[0] ? std::vector<std::string>{row.command} : std::vector<std::string>{});
        if (row.opened[0])
        {
            ASSERT_EQ(m_Opened.size(), 1u);
            // rfind with position 0 tests for a prefix. The rest of a proof is left open, as the
            // row gives the address just up to "lu=".
            EXPECT_EQ(m_Opened[0].rfind(row.opened, 0), 0u) << m_Opened[0];
            // Works in both directions: "lm=" has to be there for the rows with a proof and must
            // be absent from the others.
            EXPECT_EQ(m_Opened[0].find("lm=") != std::string::npos, row.proof) << m_Opened[0];
        }
        else if (!row.warning)
        {
            EXPECT_TRUE(m_Opened.empty());
        }
        SGS_MessageBox* box = Box(u"openexternalwebsite");
        EXPECT_EQ(box != nullptr, row.warning);
        if (row.warning && box)
        {
            EXPECT_TRUE(m_Opened.empty());
            // Nothing opens until the user picks choice 0, and then the address opens exactly as
            // it was given, without a proof.
            box->Selected.Event_Fire(0);
            EXPECT_EQ(m_Opened, std::vector<std::string>{Narrow(Text(row.address))});
            // Lets the box go before the next row, which would otherwise find it and take it for
            // its own warning.
            Frame();
            EXPECT_EQ(Box(u"openexternalwebsite"), nullptr);
        }
    }
    EXPECT_FALSE(m_Log.Has("lm="));
}

TEST_F(RootSession, ASecondUnsafeAddressReplacesTheBoxAndItsAddress)
{
    m_Opened.clear();
    m_Ui->OpenInWebBrowserSecure.Event_Fire(Text(u"https://one.example/"), 1);
    m_Ui->OpenInWebBrowserSecure.Event_Fire(Text(u"https://two.example/"), 1);
    // Both requests come before a frame has passed. Afterwards the box found under the name has to
    // be the second one, and its choice must open two.example alone.
    Frame();
    SGS_MessageBox* box = Box(u"openexternalwebsite");
    ASSERT_NE(box, nullptr);
    box->Selected.Event_Fire(0);
    EXPECT_EQ(m_Opened, std::vector<std::string>{"https://two.example/"});
    m_Opened.clear();
    m_Ui->OpenInWebBrowserSecure.Event_Fire(Text(u"https://three.example/"), 1);
    // Choice 1 declines, so the address is dropped and nothing opens.
    Box(u"openexternalwebsite")->Selected.Event_Fire(1);
    EXPECT_TRUE(m_Opened.empty());
}

// The request names a window, but the address is on a foreign host. So no member "4" is made, and
// the warning box appears in its place.
TEST_F(RootSession, PlainBrowserWindowsShowOnlyOwnPages)
{
    SGS_BrowserParams params;
    params.address = Text(u"https://evil.example/page");
    params.kind = 0;
    params.window = 4;
    m_Ui->ShowWebBrowser.Event_Fire(params);
    SGS_Scene* scene = m_Root->Applet_GetScene();
    EXPECT_EQ(scene->FindMember<SGS_WebBrowserCef>(u"4"), nullptr);
    EXPECT_NE(Box(u"openexternalwebsite"), nullptr);
}

TEST_F(RootSession, SettingsAndLookUpsFindOnlyWhatIsThere)
{
    // "buddyonlinenotifications" is written only where the options hold it.
    auto* options = TST_GetSceneHost().options ? TST_GetSceneHost().options() : nullptr;
    if (RTTI_IsKindOf(options, SGD_Options::GetStaticClass()))
    {
        auto* typed = static_cast<SGD_Options*>(options);
        // The child count catches a setter that adds the missing node: it must be the same before
        // and after, whether or not the setting exists.
        const int32_t before = typed->Node_GetNumOfChildren();
        DAB_S32* value = typed->FindNode<DAB_S32>(u"buddyonlinenotifications");
        typed->Options_SetBuddyOnlineNotifications(1);
        if (value) EXPECT_EQ(value->S32_GetValue(0), 1);
        else EXPECT_EQ(typed->FindNode<DAB_S32>(u"buddyonlinenotifications"), nullptr);
        EXPECT_EQ(typed->Node_GetNumOfChildren(), before);
    }
    // The numbers asked for here are unknown to the session. The look-ups have to answer null for
    // them.
    EXPECT_EQ(m_Presence->Presence_GetInvitation(12345), nullptr);
    EXPECT_EQ(m_Presence->Presence_FindPreviewShopTemplate(1), nullptr);

    // The five-per-second beat follows the active applet's loading, and keeps the switch without one.
    SGA_AssetData::AssetData_SetSchedulerEnabled(0);
    m_Root->RTTI_HeartBeatHandler(1, 1, 5, 1.0f, 0.2f);
    SGX_Applet* active = m_Root->m_ActiveApplet.ActiveApplet_GetActiveApplet();
    // The switch was turned off above. With an active applet it takes that applet's loaded state,
    // and without one it has to remain 0.
    EXPECT_EQ(SGA_AssetData::GetStaticResourcecScheduler().on, active ? active->Applet_IsLoaded() : 0);
}

TEST_F(RootSession, ThePostLoginStartRunsTheCommandLineLinksAndTheWelcomePageOncePerRun)
{
    // At the completion of the fixture: the links in order, in the pipe's full mode; the switches
    // skipped; the welcome page asked for (outside here, the run having no web site).
    EXPECT_EQ(m_Commands, (std::vector<std::string>{"tarvo:chat(5) mode 0", "tarvo:tofront() mode 0"}));
    // Compares whole entries, so the page must have been opened as exactly "client/start", and
    // once.
    EXPECT_EQ(std::count(m_Opened.begin(), m_Opened.end(), "client/start"), 1);
    m_Commands.clear();
    m_Opened.clear();
    // A second login of the run runs neither again; the own avatar is made once.
    SGX_User* user = m_Root->m_UserApplet.Get();
    ASSERT_NE(user, nullptr);
    // Repeats the login without resetting the welcome flag, as a second login in a running program
    // would. The avatar's applet must be the same object as before.
    m_Root->Tarvo_StartLogin(0);
    m_Root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
    EXPECT_TRUE(m_Commands.empty());
    EXPECT_TRUE(m_Opened.empty());
    EXPECT_EQ(m_Root->m_UserApplet.Get(), user);
}

TEST_F(RootSession, TheOwnAvatarStandsInItsSceneFadedWhileTheUserIsAway)
{
    SGX_User* user = m_Root->m_UserApplet.Get();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(m_Root->m_ActiveApplet.ActiveApplet_GetActiveApplet(), user);
    SGS_User* avatar = user->User_GetAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(Narrow(avatar->Node_GetName()), "user-17");
    EXPECT_EQ(avatar->Member_GetScene(), user->Applet_GetScene());
    SGD_User* own = m_Presence->Presence_GetUser();
    // The order makes the fade change at each step: 0 gives faded, 1 clear, -1 faded and 2 clear.
    // A handler that missed one change would leave the previous value and fail.
    for (const int32_t state : {0, 1, -1, 2})
    {
        SCOPED_TRACE(state);
        own->User_SetPresenceState(state);
        EXPECT_EQ(avatar->Visual_IsFaded(), state > 0 ? 0 : 1);
    }
}

TEST_F(RootSession, CrashFilesOfSizeZeroAreDeletedAndTheRestWaitsForAnUploader)
{
    // With an upload controller present the files could be taken, and the counts below would mean
    // something else.
    ASSERT_EQ(SGA_GetAssetServices().assetController, nullptr);
    // Creates the platform object just when none exists, and then owns it until the test ends.
    // Otherwise the pointer stays empty and the existing object is used.
    std::unique_ptr<OS_Windows> os(OS_GetInstance() ? nullptr : new OS_Windows());
    // The folder lies under this variable's directory and is removed with all its content at the
    // end, so the variable has to point to a directory meant for tests.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::filesystem::path folder = std::filesystem::path(data) / "Tarvoland";
    std::filesystem::create_directories(folder);
    // Opening and closing the stream at once leaves a file of size zero, the case that gets
    // deleted.
    std::ofstream(folder / "CrashData_a.mdmp").close();
    std::ofstream(folder / "CrashData.des.gz").close();
    // The empty dump goes and the same call goes on to the report, empty too: deleted, once per
    // run, and nothing to wait for.
    EXPECT_EQ(m_Root->Tarvo_UploadCrashReport(1), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "CrashData_a.mdmp"));
    EXPECT_FALSE(std::filesystem::exists(folder / "CrashData.des.gz"));
    EXPECT_EQ(m_Root->Tarvo_GetCrashDumpFiles().Array_GetCount(), 0);
    // The report step has had its one turn in the call above. This new file, now with content, is
    // therefore expected to stay.
    std::ofstream(folder / "CrashData.des.gz") << "report";
    EXPECT_EQ(m_Root->Tarvo_UploadCrashReport(1), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "CrashData.des.gz"));
    // A dump with content that no uploader can take stays on disk and in the list.
    std::ofstream(folder / "CrashData_b.mdmp") << "dump";
    EXPECT_EQ(m_Root->Tarvo_UploadCrashReport(1), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "CrashData_b.mdmp"));
    EXPECT_EQ(m_Root->Tarvo_GetCrashDumpFiles().Array_GetCount(), 1);
    std::filesystem::remove_all(folder);
}

// Adds two more applets to the user's own and compares the names that are left after the reset.
TEST_F(RootSession, TheResetDeletesTheSessionsAppletsAndKeepsTheRootTrayAndTooltip)
{
    ASSERT_NE(Start(5, 0), nullptr);
    ASSERT_NE(Start(8, 0), nullptr);
    ASSERT_NE(m_Root->m_UserApplet.Get(), nullptr);
    m_Root->Tarvo_Reset();
    Frame();
    std::vector<std::string> left;
    CON_Array1D<SGX_Applet*> applets;
    m_Applets->AppletController_GetApplets(applets);
    // An applet marked for deletion may still be listed, so it is skipped. The names are then
    // sorted, which keeps the comparison free of the controller's order.
    for (SGX_Applet* applet : applets)
        if (!applet->Applet_IsBeingDeleted()) left.push_back(Narrow(applet->Node_GetName()));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"systemtray-0", "tarvo-0", "tooltip-0"}));
    EXPECT_EQ(m_Root->Tarvo_GetMainMenu(), nullptr);
    // Presence rows no longer fire; a closed connection while resetting is ignored.
    EXPECT_EQ(Connected(SGX_Tarvo::TH_ERROR_RECEIVED), 0);
    EXPECT_EQ(Connected(SGX_Tarvo::TH_OBSERVE_USER_START), 0);
    // The resetting mark stays set after the reset has returned, and that is what makes the closed
    // connection be ignored. If it were handled, the session would be reset again from within.
    EXPECT_EQ(m_Root->m_Resetting, 1);
    m_Root->OnConnectionClosedImplementation(EVS_RecordT<>{});
    EXPECT_EQ(m_Root->m_Resetting, 1);
}

TEST_F(RootSession, HostileTokensAndAddressesOpenOnlyByTheRules)
{
    // 100 * 1024 is 102,400 characters, with a line break and an escape character among them. The
    // token has to reach the root and the web requester at full length, neither cut nor cleaned.
    std::u16string token(100 * 1024, u'7');
    token[5] = u'\n';
    token[9] = u'\x1b';
    m_Ui->AutoLoginReceived.Event_Fire(Text(token.c_str()));
    EXPECT_EQ(m_Root->Tarvo_GetAutoLoginToken().StringMemory_GetLength(), int32_t(token.size()));
    EXPECT_EQ(m_WebToken.size(), token.size());
    std::u16string longAddress = u"https://www.tarvo.test/" + std::u16string(64 * 1024, u'a');
    // The long address has 23 + 65,536 characters and is on the own site. The others have control
    // characters, no host, no scheme, or a foreign address nested in two tarvo:url commands.
    const std::u16string addresses[] = {longAddress, u"https://ev\nil.example/\x01", u"https://", u"no host at all",
                                        u"tarvo:url(tarvo:url(https://evil.example/))"};
    for (const std::u16string& address : addresses)
    {
        m_Opened.clear();
        m_Ui->OpenInWebBrowserSecure.Event_Fire(Text(address.c_str()), 1);
        // The test does not demand that an address opens. It demands that whatever does open
        // starts with the own site.
        for (const std::string& opened : m_Opened)
            EXPECT_EQ(opened.rfind("https://www.tarvo.test/", 0), 0u) << opened.substr(0, 80);
        // Declines a warning if there is one, so that no foreign address opens and the next
        // address starts without a box.
        if (SGS_MessageBox* box = Box(u"openexternalwebsite")) box->Selected.Event_Fire(1);
        Frame();
    }
    // The token's long run of sevens starts at index 10, after the two control characters, so a
    // logged copy of the token contains this string.
    EXPECT_FALSE(m_Log.Has("7777777"));
    EXPECT_FALSE(m_Log.Has("lm="));
}

TEST_F(RootSession, DjAndQuizWindowsAreMadeOnceByTheirNumberReusedAndDeletedByKind)
{
    std::vector<std::string> loads;
    // The factory is static and captures the local list by reference. It is set back to null at
    // the end, before the list goes.
    SGS_WebBrowserCef::NewBrowser = [&loads] { return new AddressBrowser(&loads); };
    SGS_Scene* scene = m_Root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    struct Row
    {
        int32_t kind;
        int32_t window;
        const char16_t* first;
        const char* started; // the first address with the version (no platform object here)
        const char16_t* second;
    };
    // The first address of a window gets the version joined with "&" or "?", depending on whether
    // it has a query: room2/7?a=1 takes "&", quiz/3 takes "?". The second address is loaded as it
    // stands.
    const Row rows[] = {{2, 1, u"https://www.tarvo.test/dj/room2/7?a=1",
                         "https://www.tarvo.test/dj/room2/7?a=1&c2w_version=unknown", u"https://www.tarvo.test/dj/room2/8"},
                        {3, 2, u"https://www.tarvo.test/quiz/3", "https://www.tarvo.test/quiz/3?c2w_version=unknown",
                         u"https://www.tarvo.test/quiz/4"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        const Text name(row.window);
        // Looks the window up afresh on each call, so the same helper shows that it is missing,
        // made, reused and gone.
        auto find = [&]() -> SGS_WebBrowserCef*
        {
            if (row.kind == 2) return scene->FindMember<SGS_DjBrowser>(MOS_StringTemp(name));
            return scene->FindMember<SGS_QuizBrowser>(MOS_StringTemp(name));
        };
        SGS_BrowserParams params;
        params.address = Text(row.first);
        params.width = 500;
        params.height = 404;
        params.kind = row.kind;
        params.placement = 1;
        params.window = row.window;
        // Without a user interface no window is made.
        TST_GetAppletSwitches().noGui = [] { return 1; };
        m_Ui->ShowWebBrowser.Event_Fire(params);
        EXPECT_EQ(find(), nullptr);
        TST_GetAppletSwitches().noGui = nullptr;
        // Cleared just before the window is made. The list then holds exactly two loads after the
        // second page: the start address with the version and the plain second one.
        loads.clear();
        m_Ui->ShowWebBrowser.Event_Fire(params);
        SGS_WebBrowserCef* window = find();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Narrow(window->WebBrowser_GetBrowser()->GetCurrentURL()), row.started);
        // No plain window of that number comes with it.
        EXPECT_EQ(scene->FindMember<SGS_WebBrowserCef>(MOS_StringTemp(name)), nullptr);
        // A second page for the number reuses the window, also without a user interface.
        TST_GetAppletSwitches().noGui = [] { return 1; };
        params.address = Text(row.second);
        m_Ui->ShowWebBrowser.Event_Fire(params);
        TST_GetAppletSwitches().noGui = nullptr;
        // The same pointer means that the window was reused and not deleted and made again under
        // its number.
        EXPECT_EQ(find(), window);
        EXPECT_EQ(loads, (std::vector<std::string>{row.started, Narrow(Text(row.second))}));
        // A deletion of another kind or number leaves it; its own removes it.
        SGS_BrowserParams other = params;
        other.kind = 0;
        m_Ui->DeleteWebBrowser.Event_Fire(other);
        other = params;
        // Gives 11 for the DJ window and 12 for the quiz window, numbers that no window here has.
        other.window = row.window + 10;
        m_Ui->DeleteWebBrowser.Event_Fire(other);
        EXPECT_EQ(find(), window);
        m_Ui->DeleteWebBrowser.Event_Fire(params);
        Frame();
        EXPECT_EQ(find(), nullptr);
    }
    SGS_WebBrowserCef::NewBrowser = nullptr;
}

// The reset removes the plain, DJ and quiz windows of the root scene, each deleted once, though the
// DJ and quiz windows are plain windows too.
TEST_F(RootSession, ResetDeletesPlainDjAndQuizWindowsOnce)
{
    std::vector<std::string> loads;
    SGS_WebBrowserCef::NewBrowser = [&loads] { return new AddressBrowser(&loads); };
    SGS_Scene* scene = m_Root->Applet_GetScene();
    ASSERT_NE(scene, nullptr);
    WindowDeletions deletions;
    std::vector<SGS_WebBrowserCef*> windows;
    for (const int32_t kind : {0, 2, 3})
    {
        SGS_BrowserParams params;
        params.address = Text(u"https://www.tarvo.test/page");
        params.width = 500;
        params.height = 404;
        params.kind = kind;
        // Gives the windows the numbers 1, 3 and 4, so their names differ as well as their
        // classes.
        params.window = kind + 1;
        m_Ui->ShowWebBrowser.Event_Fire(params);
        SGS_WebBrowserCef* window = Window(scene, kind, kind + 1);
        ASSERT_NE(window, nullptr) << kind;
        // The handler's index is the number of windows stored so far. The connection has to come
        // before the push_back below, or the index would run from 1 to 3, past the array's end.
        EVS_Connect(window->NodeGetsDeleted, window, &deletions, deletions.handlers[windows.size()],
                    &WindowDeletions::OnDeleted);
        windows.push_back(window);
    }
    EXPECT_TRUE(RTTI_IsKindOf(windows[1], SGS_DjBrowser::GetStaticClass()));
    EXPECT_TRUE(RTTI_IsKindOf(windows[2], SGS_QuizBrowser::GetStaticClass()));
    m_Root->Tarvo_Reset();
    // Counted before the frame, so the deletion notices have to come within the reset itself. A
    // window deleted as plain and again as DJ or quiz would push the count above 3.
    EXPECT_EQ(deletions.count, 3);
    Frame();
    for (const int32_t kind : {0, 2, 3}) EXPECT_EQ(Window(scene, kind, kind + 1), nullptr) << kind;
    // A second reset finds nothing to delete.
    m_Root->Tarvo_Reset();
    Frame();
    EXPECT_EQ(deletions.count, 3);
    SGS_WebBrowserCef::NewBrowser = nullptr;
}

TEST_F(RootSession, TheQuizWindowStartsAsAQuizPanel)
{
    std::vector<std::string> loads;
    SGS_WebBrowserCef::NewBrowser = [&loads] { return new AddressBrowser(&loads); };
    SGS_BrowserParams params;
    params.address = Text(u"https://www.tarvo.test/quiz/3");
    params.width = 500;
    params.height = 404;
    params.kind = 3;
    params.window = 1;
    // Other listeners may already be connected, so the count is taken before the window is made
    // and compared with one more afterwards.
    const int32_t listeners = m_Ui->ShowQuizBrowser.Event_GetHandlerCount();
    m_Ui->ShowWebBrowser.Event_Fire(params);
    SGS_QuizBrowser* quiz = m_Root->Applet_GetScene()->FindMember<SGS_QuizBrowser>(u"1");
    ASSERT_NE(quiz, nullptr);
    // Started as a quiz panel: it follows the quiz panel's show and hide requests and reports the
    // room state 2 until the page reports one.
    EXPECT_EQ(m_Ui->ShowQuizBrowser.Event_GetHandlerCount(), listeners + 1);
    EXPECT_EQ(quiz->QuizPanel_GetQuizState(), 2);
    m_Ui->DeleteWebBrowser.Event_Fire(params);
    SGS_WebBrowserCef::NewBrowser = nullptr;
}
