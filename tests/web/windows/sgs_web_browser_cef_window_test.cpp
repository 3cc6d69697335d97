// The browser panel over a browser without a page: the local error page as the program ships it in
// data.big (the page of the current language with the browser's names of the codes), the page's
// popups, and the layout's buttons.
#include "support/blank_browser.h"
#include "support/data_big_depot.h"
#include "support/log_capture.h"
#include "support/web_pages_stand_in.h"
#include "ui/ui_text_support.h"

#include "base/os_string_conversion.h"
#include "files/mos_pack_file.h"
#include "port/kernel/kernel_files.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"
#include "ui/usi_file.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_button.h"
#include "web/net_web_browser_cef.h"
#include "web/sgs_web_browser_cef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using PageText = NET_WebBrowserCef::Text;

// A browser without a page: it names the codes as the real one does and records the pages it is
// handed.
class PageRecordingBrowser : public TstBlankBrowser
{
public:
    void LoadHTMLString(const Text& html, const Text& baseUrl) override
    {
        m_Pages.push_back(port::kernel::Utf16ToUtf8(OS_ToView(MOS_StringTemp(html))));
        m_Bases.push_back(ui_test::Narrow(baseUrl));
    }
    void Stop() override { m_Calls.push_back("stop"); }
    void Reload(int32_t ignoreCache) override { m_Calls.push_back("reload " + std::to_string(ignoreCache)); }
    void NavigateBack() override { m_Calls.push_back("back"); }
    void NavigateForward() override { m_Calls.push_back("forward"); }
    Text GetErrorCodeText(int32_t code) override { return m_Namer.GetErrorCodeText(code); }

    NET_WebBrowserCef5414 m_Namer; // never given a page
    std::vector<std::string> m_Pages;
    std::vector<std::string> m_Bases;
    std::vector<std::string> m_Calls;
};

int32_t g_PageLanguage = 0;

// The panel's warnings are on before its class reads its switch.
class ErrorPageLogSwitches : public ::testing::Environment
{
public:
    ErrorPageLogSwitches() { TestLogSwitches::Add({"-SGS_WebBrowserCef"}, "d,w,e"); }
    void SetUp() override
    {
        TestLogSwitches::Install();
        SGS_WebBrowserCef::GetStaticClass()->Class_ReadLogSwitch();
    }
};
[[maybe_unused]] ::testing::Environment* const g_ErrorPageLogSwitches =
    ::testing::AddGlobalTestEnvironment(new ErrorPageLogSwitches);

class ErrorPageWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ui_test::MountDataBig());
        USI_File::LanguageIndex = [] { return g_PageLanguage; };
        m_WebPages.webApplicationHost = [] { return PageText(u"tarvo.example.org"); };
        m_Browser = new PageRecordingBrowser();
        m_Panel.WebBrowser_SetBrowser(m_Browser, 0);
    }
    void TearDown() override
    {
        m_Panel.WebBrowser_SetBrowser(nullptr, 0);
        m_WebPages.webApplicationHost = nullptr;
        USI_File::LanguageIndex = nullptr;
        test_data_big::DeleteDepots();
    }
    // The page shown for the code and text in the language.
    std::string Fail(int32_t language, int32_t code, const char16_t* text)
    {
        g_PageLanguage = language;
        m_Browser->m_Pages.clear();
        m_Browser->HasLoadError.Event_Fire(code, PageText(text));
        return m_Browser->m_Pages.empty() ? "<none>" : m_Browser->m_Pages.back();
    }

    LogCapture m_Log;
    SGS_WebBrowserCef m_Panel;
    TST_WebPages m_WebPages;
    PageRecordingBrowser* m_Browser = nullptr; // the panel's
};
} // namespace

TEST_F(ErrorPageWorld, TheCurrentLanguagesPageShowsTheCodeAndItsName)
{
    const struct
    {
        int32_t language; // the locale's index: en, de, fr, es, pt, tr
        int32_t code;
        const char16_t* text;
        const char* line;    // a line of the page in its language
        const char* message; // as the page shows it
    } cases[] = {
        {0, -105, u"", "could not be loaded", "<p>ERR_NAME_NOT_RESOLVED</p>"},
        {0, -105, u"net::ERR_NAME_NOT_RESOLVED", "could not be loaded",
         "<p>ERR_NAME_NOT_RESOLVED, net::ERR_NAME_NOT_RESOLVED</p>"},
        {1, -105, u"", "nicht verfügbar", "<p>ERR_NAME_NOT_RESOLVED</p>"},
        {2, -102, u"", "n’a pas pu être chargée", "<p>ERR_CONNECTION_REFUSED</p>"},
        {5, 12345, u"T", "yüklenemedi", "<p>, T</p>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.language) + " " + std::to_string(c.code));
        const std::string page = Fail(c.language, c.code, c.text);
        EXPECT_NE(page.find(c.line), std::string::npos) << page;
        EXPECT_NE(page.find(c.message), std::string::npos) << page;
        EXPECT_NE(page.find(": " + std::to_string(c.code) + "</p>"), std::string::npos) << page;
    }
    EXPECT_EQ(m_Browser->m_Bases.back(), "https://tarvo.example.org/");
    EXPECT_TRUE(m_Log.Has("error = -105, text = net::ERR_NAME_NOT_RESOLVED"));
    EXPECT_FALSE(m_Log.Has("character conversion failed!"));
}

// The page's popups go to the user's own browser through the interface controller's checked road.
class PopupSide : public RTTI_Node
{
public:
    void OnSecure(const EVS_RecordT<PageText, int32_t>& r)
    {
        m_Opened.push_back(ui_test::Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    std::vector<std::string> m_Opened;
    EVS_HandlerTemplate<PopupSide> m_Handler;
};

TEST_F(ErrorPageWorld, APopupOpensInTheUsersBrowser)
{
    SGI_InterfaceController ui;
    PopupSide side;
    EVS_Connect(ui.OpenInWebBrowserSecure, &ui, &side, side.m_Handler, &PopupSide::OnSecure);
    TST_GetUiHost().interfaceController = [&ui] { return &ui; };
    m_Browser->OpenExternalLink.Event_Fire(PageText(u"https://example.org/popup"));
    TST_GetUiHost().interfaceController = nullptr;
    EXPECT_EQ(side.m_Opened, (std::vector<std::string>{"https://example.org/popup 1"}));
    EXPECT_TRUE(m_Browser->m_Pages.empty());
}

TEST_F(ErrorPageWorld, TheLayoutsButtonsCallTheBrowser)
{
    const struct
    {
        const char16_t* name;
        int32_t answer;
        const char* call;
    } cases[] = {
        {u"Back", 0, "back"},       {u"Forward", 0, "forward"}, {u"Stop", 0, "stop"},
        {u"Reload", 0, "reload 0"}, {u"Close", 0, ""},          {u"Other", 1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ui_test::Narrow(MOS_StringTemp(c.name)));
        USI_Node_Button button;
        button.SetName(PageText(c.name));
        USI_NotificationEvent event;
        event.name = PageText(u"ButtonReleased");
        event.source = &button;
        m_Browser->m_Calls.clear();
        EXPECT_EQ(m_Panel.ProcessNotificationEvent(event), c.answer);
        EXPECT_EQ(m_Browser->m_Calls.empty() ? std::string() : m_Browser->m_Calls.at(0), c.call);
        event.name = PageText(u"ButtonPressed");
        EXPECT_EQ(m_Panel.ProcessNotificationEvent(event), 1);
    }

    // While the panel has the user's input to itself its history stays put.
    SGS_Member::GetExclusiveInputMember().Reference_Assign(&m_Panel);
    USI_Node_Button back;
    back.SetName(PageText(u"Back"));
    USI_NotificationEvent event;
    event.name = PageText(u"ButtonReleased");
    event.source = &back;
    m_Browser->m_Calls.clear();
    EXPECT_EQ(m_Panel.ProcessNotificationEvent(event), 0);
    EXPECT_TRUE(m_Browser->m_Calls.empty());
    SGS_Member::GetExclusiveInputMember().Reference_Assign(nullptr);

    // The interface controller presses a button as a release.
    SGI_InterfaceController ui;
    m_Panel.WebBrowser_ConnectClickBrowserButton(&ui, 0);
    USI_Node_Button reload;
    reload.SetName(PageText(u"Reload"));
    ui.ClickBrowserButton.Event_Fire(&reload);
    ui.ClickBrowserButton.Event_Fire(&reload);
    EXPECT_EQ(m_Browser->m_Calls, (std::vector<std::string>{"reload 0", "reload 0"}));
}
