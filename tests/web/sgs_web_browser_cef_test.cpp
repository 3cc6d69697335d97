// The browser panel: cursor and tooltip mapping, the page commands checked against the calling
// page, the local error pages as shipped, and the tunnelled call passed whole.
#include "web/sgs_web_browser_cef.h"

#include "base/os_string_conversion.h"
#include "net/net_url.h"
#include "port/browser/browser_host.h"
#include "port/kernel/kernel_files.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "web/net_web_browser_cef.h"
#include "web/net_web_browser_cef_instance.h"

#include "support/log_capture.h"
#include "support/net_test_servers.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using PanelText = SGS_WebBrowserCef::Text;

// Gives panel text as UTF-8, so that it can be compared with plain literals and printed readably
// when a check fails.
std::string PanelNarrow(const PanelText& t)
{
    return port::kernel::Utf16ToUtf8(OS_ToView(MOS_StringTemp(t)));
}

PanelText PanelWide(const std::string& s)
{
    return OS_ToString(port::kernel::Utf8ToUtf16(s));
}

// Reads a page from the content tree, found relative to the fixtures folder. A file that cannot be
// opened gives an empty vector and no failure, so a caller that depends on the page has to check
// for that.
std::vector<uint8_t> PanelShippedPage(const std::string& language)
{
    std::ifstream in(std::string(TARVO_TEST_FIXTURES) + "/../../content/gui/web/error_" + language + ".html",
                     std::ios::binary);
    // The bytes are taken unchanged, with any byte order mark, because choosing the encoding is
    // part of what the panel's page maker is tested for.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The panel's warnings are what several tests look for.
class WebPanelLogEnvironment : public ::testing::Environment
{
public:
    // Runs while the program's globals are initialised, so the switch is already in the list when
    // the first SetUp installs it.
    WebPanelLogEnvironment() { TestLogSwitches::Add({"-SGS_WebBrowserCef"}); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        // Another environment's platform object may be the switch source by now: the panel's
        // switch is read from a table of its own, whichever environment set up first.
        SwitchTable own;
        own.m_Values["-SGS_WebBrowserCef"] = "w,e";
        // The switch has to be read here, while the local table still exists; it goes out of scope
        // when SetUp returns.
        SGS_WebBrowserCef::GetStaticClass()->Class_ReadLogSwitch();
    }
};
// GoogleTest owns the environment and deletes it. The variable is there only so that the
// registration runs before main.
[[maybe_unused]] ::testing::Environment* const g_WebPanelLogEnvironment =
    ::testing::AddGlobalTestEnvironment(new WebPanelLogEnvironment);

std::vector<uint8_t> PanelBytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The interface controller's and the named pipe's side: what the panel hands them.
class PanelSide : public RTTI_Node
{
public:
    // Puts lambdas that hold this object into the global hosts. One side at a time is the rule: a
    // second one would replace the hooks, and the first destructor to run clears them for both.
    PanelSide()
    {
        TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
        // Mode and command become one line, so ToFront sent with mode 1 reads "pipe 1
        // tarvo:ToFront()". Login tokens go into the same list with the word "token", which keeps
        // the order between both kinds of call.
        TST_GetCommands().handleCommand = [this](const PanelText& command, int32_t mode)
        { m_Calls.push_back("pipe " + std::to_string(mode) + " " + PanelNarrow(command)); };
        EVS_Connect(m_Ui.AutoLoginReceived, &m_Ui, this, m_Token, &PanelSide::OnToken);
    }
    // The hooks must go with the object, since their lambdas would otherwise point at a destroyed
    // side when a later test runs a panel.
    ~PanelSide() override
    {
        TST_GetUiHost().interfaceController = nullptr;
        TST_GetCommands().handleCommand = nullptr;
    }
    void OnToken(const EVS_RecordT<PanelText>& r) { m_Calls.push_back("token " + PanelNarrow(r.Arg<0>())); }

    SGI_InterfaceController m_Ui;
    std::vector<std::string> m_Calls;
    // Declared last and so destroyed first, while the controller it listens to still exists.
    EVS_HandlerTemplate<PanelSide> m_Token;
};

// Runs page commands with tarvo.example.org as the own domain. The panel is the last member, so it
// is destroyed before the side and the log it reports to.
class WebPanelCommands : public ::testing::Test
{
protected:
    void SetUp() override { NET_URL_SetOwnDomain(MOS_StringTemp(u"tarvo.example.org")); }
    // The own domain is global state and would otherwise decide which pages later tests treat as
    // own.
    void TearDown() override { NET_URL_SetOwnDomain(MOS_StringTemp(u"")); }

    // The calls and the hide answer of one page command.
    std::string Run(const std::string& caller, const std::string& name, const std::string& data)
    {
        m_Side.m_Calls.clear();
        // A nonzero answer means that the panel is to be hidden. It is joined to the recorded
        // calls: one call and a hide give "pipe 1 tarvo:EnterScene(7) | hide", while a refused
        // command leaves just "stay".
        const int32_t hide =
            m_Panel.WebBrowser_RunPageCommand(PanelWide(caller), PanelWide(name), PanelWide(data));
        std::string out;
        for (const auto& c : m_Side.m_Calls) out += c + " | ";
        return out + (hide ? "hide" : "stay");
    }

    LogCapture m_Log;
    PanelSide m_Side;
    SGS_WebBrowserCef m_Panel;
};

// Drives the browser until the predicate holds. Both the host and the message loop need their
// turn, because nothing else advances them in a test. The predicate is asked before the deadline,
// so a condition that already holds succeeds without any pumping; false means that the time ran
// out.
template <class Pred> bool PanelWorkUntil(Pred pred, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= end) return false;
        NET_GetBrowserHost().Pump(20);
        NET_DoBrowserMessageLoopWork();
    }
    return true;
}
} // namespace

TEST(WebPanelMapping, CursorTypesBecomeTheViewportsCursors)
{
    // The position is the browser's cursor type and the entry is the viewport's cursor: type 0
    // becomes 2, type 12 becomes 0 and type 13 becomes 1.
    const int32_t expected[] = {2, 5, 13, 3, 4, 15, 7, 8, 9, 10, 11, 12, 0, 1};
    for (int32_t type = 0; type < 14; ++type)
        EXPECT_EQ(SGS_WebBrowserCef::WebBrowser_GetCursorForType(type), expected[type]) << type;
    // Types outside 0 to 13 fall back to cursor 1, and a negative type must do so as well and not
    // index in front of a table.
    EXPECT_EQ(SGS_WebBrowserCef::WebBrowser_GetCursorForType(99), 1);
    EXPECT_EQ(SGS_WebBrowserCef::WebBrowser_GetCursorForType(-1), 1);
}

TEST(WebPanelMapping, TooltipsAreTrimmedOfBlanksAndControlCharacters)
{
    const struct
    {
        const char16_t* text;
        const char16_t* trimmed;
    } cases[] = {{u"  Hi\t", u"Hi"}, {u" \r\n", u""}, {u"\x0b a b \x0c", u"a b"}, {u"", u""}};
    // Only the ends are trimmed: the blank inside "a b" stays, and a text made of nothing but
    // blanks and line ends becomes empty.
    for (const auto& c : cases)
        EXPECT_EQ(PanelNarrow(SGS_WebBrowserCef::WebBrowser_TrimTooltip(PanelText(c.text))),
                  PanelNarrow(PanelText(c.trimmed)));
}

TEST_F(WebPanelCommands, CommandsOfOwnPagesAreRunAndOthersRefused)
{
    // The query carries a marker word, which the log check at the end of the test looks for.
    const std::string own = "https://www.tarvo.example.org/page?secret=1";
    const struct
    {
        // The expected text has the form that Run builds. EnterScene and StartChat hide the panel,
        // while ToFront and EquipItem are passed on and leave it open. A target without the
        // "tarvo:" scheme is not passed on. Closing is the one command here that a foreign page
        // may give, as it hands nothing to the client.
        std::string caller, name, data, expected;
    } cases[] = {
        {own, "navigate.exec", R"j({"target": "tarvo:EnterScene(7)"})j", "pipe 1 tarvo:EnterScene(7) | hide"},
        {own, "navigate.exec", R"j({"target": "tarvo:StartChat(bob)"})j",
         "pipe 1 tarvo:StartChat(bob) | hide"},
        {own, "navigate.exec", R"j({"target": "tarvo:ToFront()"})j", "pipe 1 tarvo:ToFront() | stay"},
        {own, "navigate.exec", R"j({"target": "tarvo:EquipItem(5)"})j", "pipe 1 tarvo:EquipItem(5) | stay"},
        {own, "navigate.exec", R"j({"target": "https://x"})j", "stay"},
        {own, "navigate.exec", R"j({})j", "stay"},
        {own, "navigate.exec", "no json", "stay"},
        {own, "auth.autologin", R"j({"token": "17-s"})j", "token 17-s | stay"},
        {own, "auth.autologin", R"j({"token": ""})j", "stay"},
        {own, "auth.autologin", R"j({})j", "stay"},
        {own, "auth.autologin", "no json", "stay"},
        {own, "auth.autologin", R"j({"token": "17-s",, })j", "stay"},
        {own, "webui.close", "", "hide"},
        {own, "something.else", R"j({"target": "tarvo:ToFront()"})j", "stay"},
        // Foreign pages, plain http on the maker's host, and lookalike hosts.
        {"https://evil.example/x", "navigate.exec", R"j({"target": "tarvo:EnterScene(7)"})j", "stay"},
        {"https://evil.example/x", "auth.autologin", R"j({"token": "17-s"})j", "stay"},
        {"http://www.tarvo.example.org/", "navigate.exec", R"j({"target": "tarvo:EnterScene(7)"})j", "stay"},
        {"http://www.tarvo.example.org/", "auth.autologin", R"j({"token": "17-s"})j", "stay"},
        {"https://www.tarvo.example.org.evil.example/", "auth.autologin", R"j({"token": "17-s"})j", "stay"},
        {"", "auth.autologin", R"j({"token": "17-s"})j", "stay"},
        {"https://evil.example/x", "webui.close", "", "hide"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caller + " " + c.name + " " + c.data);
        EXPECT_EQ(Run(c.caller, c.name, c.data), c.expected);
    }
    EXPECT_TRUE(m_Log.Has("illegal token"));
    // A refusal names the command and the scheme and host of the caller, which is enough to find
    // the page without logging its path.
    EXPECT_TRUE(m_Log.Has("page command refused: navigate.exec from https://evil.example"));
    EXPECT_TRUE(m_Log.Has("page command refused: auth.autologin from http://www.tarvo.example.org"));
    for (const std::string& line : m_Log.m_Lines)
    {
        EXPECT_EQ(line.find("17-s"), std::string::npos) << line;
        EXPECT_EQ(line.find("/x"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

TEST_F(WebPanelCommands, HostileDataIsBoundedAndNeverStopsTheClient)
{
    const std::string own = "https://www.tarvo.example.org/";
    // The target begins like a permitted command, so it is the length alone that must get it
    // refused.
    const std::string bigTarget = "tarvo:ToFront()" + std::string(100 * 1024, 'x');
    EXPECT_EQ(Run(own, "navigate.exec", "{\"target\": \"" + bigTarget + "\"}"), "stay");
    // The length is 16 for "tarvo:StartChat(", 2031 letters and the closing bracket, 2048
    // characters in all. A target of this size still has to arrive uncut.
    const std::string longest = "tarvo:StartChat(" + std::string(2048 - 17, 'a') + ")";
    EXPECT_EQ(Run(own, "navigate.exec", "{\"target\": \"" + longest + "\"}"),
              "pipe 1 " + longest + " | hide");
    // The object holds no target, so the answer is "stay" in any case; what matters is that a text
    // of more than 1 MiB is handled without trouble.
    EXPECT_EQ(Run(own, "navigate.exec", "{\"x\": \"" + std::string(1024 * 1024, 'y') + "\"}"), "stay");
    // Ten thousand nested arrays would exhaust the stack of a reader that recurses without a depth
    // limit.
    EXPECT_EQ(Run(own, "auth.autologin", std::string(10000, '[') + std::string(10000, ']')), "stay");
    // The outer token is an object and not a string, and the token inside it must not be picked up
    // instead.
    EXPECT_EQ(Run(own, "auth.autologin", "{\"token\": {\"token\": \"t\"}}"), "stay");
    // A broken surrogate pair in the data.
    PanelText broken(u"{\"token\": \"\xD800\"}");
    m_Side.m_Calls.clear();
    // Called directly and not through Run, whose UTF-8 argument cannot carry a lone surrogate. The
    // test leaves open whether the text is refused or repaired, but there may be at most one
    // delivery.
    m_Panel.WebBrowser_RunPageCommand(PanelWide(own), PanelText(u"auth.autologin"), broken);
    EXPECT_LE(m_Side.m_Calls.size(), 1u);
}

TEST(WebPanelErrorPage, MessagesAndShippedPagesInTheirEncodings)
{
    LogCapture log;
    const PanelText name(u"ERR_NAME_NOT_RESOLVED");
    EXPECT_EQ(PanelNarrow(SGS_WebBrowserCef::WebBrowser_GetErrorMessage(name, PanelText())),
              "ERR_NAME_NOT_RESOLVED");
    // Name and text are joined with a comma and a blank. With no text the name stands alone, but
    // an empty name still leaves the separator in front, as in ", T".
    EXPECT_EQ(PanelNarrow(SGS_WebBrowserCef::WebBrowser_GetErrorMessage(
                  name, PanelText(u"net::ERR_NAME_NOT_RESOLVED"))),
              "ERR_NAME_NOT_RESOLVED, net::ERR_NAME_NOT_RESOLVED");
    EXPECT_EQ(PanelNarrow(SGS_WebBrowserCef::WebBrowser_GetErrorMessage(PanelText(), PanelText(u"T"))),
              ", T");

    const struct
    {
        const char* language;
        const char* words; // a line of the page in its language
    } pages[] = {{"en", "could not be loaded"}, {"de", "nicht verfügbar"},  {"fr", "n’a pas pu être chargée"},
                 {"es", "No se pudo"},          {"pt", "Não foi possível"}, {"tr", "yüklenemedi"}};
    for (const auto& p : pages)
    {
        SCOPED_TRACE(p.language);
        const std::vector<uint8_t> file = PanelShippedPage(p.language);
        // Stops here when the page was not found, which would otherwise show up as a puzzling
        // conversion or search failure.
        ASSERT_FALSE(file.empty());
        PanelText page;
        ASSERT_TRUE(SGS_WebBrowserCef::WebBrowser_MakeErrorPage(file, name, -105, page));
        const std::string html = PanelNarrow(page);
        // The words include letters outside ASCII for several languages, so a page decoded with
        // the wrong encoding does not match.
        EXPECT_NE(html.find(p.words), std::string::npos) << html;
        EXPECT_NE(html.find("<p>ERR_NAME_NOT_RESOLVED</p>"), std::string::npos) << html;
        EXPECT_NE(html.find(": -105</p>"), std::string::npos) << html;
        // The placeholders are written between "###" marks, so none may be left once message and
        // code are filled in.
        EXPECT_EQ(html.find("###"), std::string::npos) << html;
        // Searching backwards from position 0 can match only at the very start, so a byte order
        // mark kept in the text would fail this.
        EXPECT_EQ(html.rfind("<!doctype html>", 0), 0u) << "no mark left at the start";
    }
    EXPECT_FALSE(log.Has("character conversion failed!"));
}

TEST(WebPanelErrorPage, BadFilesAreRefusedAndTheErrorTextIsNeverMarkup)
{
    LogCapture log;
    PanelText page;
    const PanelText message(u"m");
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so the file
    // cannot be decoded.
    EXPECT_FALSE(SGS_WebBrowserCef::WebBrowser_MakeErrorPage(PanelBytes("<p>\xC3\x28###message###</p>"),
                                                             message, 1, page));
    EXPECT_TRUE(log.Has("character conversion failed!"));
    EXPECT_TRUE(page.StringMemory_IsEmpty());
    // The literal ends at its zero byte when it becomes a string, so the file is FF FE 3C: a
    // UTF-16 mark followed by half a code unit.
    EXPECT_FALSE(SGS_WebBrowserCef::WebBrowser_MakeErrorPage(PanelBytes("\xFF\xFE<\0p"), message, 1, page));
    // The size limit is inclusive: one byte more is refused, and after pop_back exactly
    // kMaxErrorPage bytes are accepted, even without any placeholder in them.
    std::vector<uint8_t> huge(SGS_WebBrowserCef::kMaxErrorPage + 1, 'a');
    EXPECT_FALSE(SGS_WebBrowserCef::WebBrowser_MakeErrorPage(huge, message, 1, page));
    huge.pop_back();
    EXPECT_TRUE(SGS_WebBrowserCef::WebBrowser_MakeErrorPage(huge, message, 1, page));

    // The markup sits behind 64 KiB of filler, so the checks also show that a long message is
    // escaped to its end and not cut before it.
    const std::string hostile = std::string(64 * 1024, 'x') + "</html><script>alert(\"1\" & '2')</script>";
    ASSERT_TRUE(
        SGS_WebBrowserCef::WebBrowser_MakeErrorPage(PanelShippedPage("en"), PanelWide(hostile), -2, page));
    const std::string html = PanelNarrow(page);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;/html&gt;&lt;script&gt;alert(&quot;1&quot; &amp; &#39;2&#39;)"),
              std::string::npos);
    EXPECT_NE(html.find(": -2</p>"), std::string::npos);
}

TEST(WebPanelTunnel, WithoutABrowserTheCallIsDroppedWithAWarning)
{
    LogCapture log;
    SGS_WebBrowserCef panel;
    // The second number is 2^40 + 3 and does not fit in 32 bits. Without a browser the call must
    // end in the warning and not in a null access.
    panel.WebBrowser_TunnelAPICallToWeb(7, (uint64_t(1) << 40) + 3, PanelText(u"n"), PanelText(u"{}"));
    EXPECT_TRUE(log.Has("Browser view not set"));
}

// A real page on the tests' loopback host: its calls reach the panel with the page's own address.
TEST(WebPanelPage, ALoopbackPageIsOwnOnlyWhenLoopbackIsTheSetDomain)
{
    nettest::LoopbackHttpServer server;
    server.serveFile("/login.html", "<!doctype html><html><body>login</body></html>");
    // The same page is loaded twice and only the set domain differs, so the domain alone decides
    // between delivery and refusal.
    for (const char16_t* domain : {u"127.0.0.1", u"tarvo.example.org"})
    {
        SCOPED_TRACE(PanelNarrow(PanelText(domain)));
        NET_URL_SetOwnDomain(MOS_StringTemp(domain));
        LogCapture log;
        PanelSide side;
        // A plain pointer, because the panel has to be deleted inside the pass, before the wait
        // for the closed browser. Once the panel is gone, the browser pointer must not be used
        // either.
        auto* panel = new SGS_WebBrowserCef();
        auto* browser = static_cast<NET_WebBrowserCef5414*>(NET_CreateWebBrowserCef());
        panel->WebBrowser_SetBrowser(browser, 1);
        browser->CreateWebView({200, 100}, 0);
        browser->LoadUrl(PanelWide(server.url("/login.html")));
        ASSERT_TRUE(PanelWorkUntil(
            [&] { return PanelNarrow(browser->GetCurrentURL()).find("/login.html") != std::string::npos; }));
        // Retried until the page's bridge exists.
        ASSERT_TRUE(PanelWorkUntil(
            [&]
            {
                browser->GetPortView()->RunScript("qxClient.w2c('auth.autologin', JSON.stringify({token: "
                                                  "'17-s'})); qxClient.w2c('done', '')",
                                                  "");
                // Gives the script about five pump rounds to take effect before it is sent again.
                for (int i = 0; i < 5; ++i)
                {
                    NET_GetBrowserHost().Pump(20);
                    NET_DoBrowserMessageLoopWork();
                }
                // Either outcome ends the wait; the checks below then decide whether it was the
                // right one for this domain.
                return !side.m_Calls.empty() || log.Has("page command refused");
            }));
        // This page is plain http and still counts as own, because the loopback address itself is
        // the set domain. Just the first call is compared, as a retry may deliver the token again.
        if (std::u16string_view(domain) == u"127.0.0.1")
            EXPECT_EQ(side.m_Calls.at(0), "token 17-s");
        else
        {
            EXPECT_TRUE(side.m_Calls.empty());
            // The server's port differs between runs, so the expected text stops at the colon.
            EXPECT_TRUE(log.Has("page command refused: auth.autologin from http://127.0.0.1:"));
        }
        delete panel; // shuts its browser down
        // Closing takes further turns of the message loop. The open count is global, so it has to
        // be back at zero before the next pass creates a browser.
        EXPECT_TRUE(PanelWorkUntil([] { return NET_WebBrowserCef_OpenBrowserCount == 0; }));
    }
    NET_URL_SetOwnDomain(MOS_StringTemp(u""));
}
