#include "web/sgs_web_browser_cef.h"

#include "base/mos_locale.h"
#include "base/mos_unicode.h"
#include "data/jsn_json.h"
#include "data/jsn_reader.h"
#include "data/jsn_text.h"
#include "data/mos_member_visitors.h"
#include "files/mos_file.h"
#include "net/net_url.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_file.h"
#include "ui/usi_handler.h"
#include "ui/usi_node.h"
#include "web/net_web_browser_cef.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

RTTI_DEFINE_CLASS(SGS_WebBrowserCef, "SGS_WebBrowserCef", SGS_Menu)

namespace
{
using Text = SGS_WebBrowserCef::Text;

char16_t WebFold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

std::u16string_view WebView(const Text& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}

bool WebStartsNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (WebFold(text[i]) != WebFold(prefix[i])) return false;
    return true;
}

bool WebContainsNoCase(std::u16string_view text, std::u16string_view word)
{
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (WebStartsNoCase(text.substr(i), word)) return true;
    return false;
}

Text WebNumber(int64_t value)
{
    Text out;
    for (char c : std::to_string(value)) out.StringT_AppendChar(char16_t(c));
    return out;
}

// The caller's scheme, host and port: what a log line may say of a page (no user, path or query).
Text WebOrigin(const Text& url)
{
    std::u16string_view v = WebView(url);
    const size_t sep = v.find(u"://");
    if (sep == std::u16string_view::npos) return Text(u"(no address)");
    size_t end = v.find_first_of(u"/?#\\", sep + 3);
    std::u16string_view authority =
        v.substr(sep + 3, end == std::u16string_view::npos ? v.npos : end - sep - 3);
    const size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos) authority = authority.substr(at + 1);
    std::u16string out(v.substr(0, sep));
    out += u"://";
    out += authority.substr(0, 256);
    return Text(MOS_StringTemp(out.data(), int32_t(out.size())));
}

// The string member of a JSON object text; false when the text is no JSON object. The data may
// hold a login token: a failed read is not logged.
bool WebJsonString(const Text& data, const char16_t* key, Text& value)
{
    value = Text();
    const JSN_View view = JSN_ToView(data);
    if (view.m_Length == 0) return false;
    JSN_Reader reader(view.m_Text, view.m_Length);
    reader.Reader_SetQuiet();
    JSN_Json doc;
    if (!doc.Json_Read(reader, 0)) return false;
    MOS_MemberAdapter_ReadJsonString(&doc, MOS_StringTemp(key), &value);
    return true;
}

void WebReplaceAll(std::u16string& text, std::u16string_view key, std::u16string_view value)
{
    for (size_t at = text.find(key); at != std::u16string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

std::u16string WebEscaped(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
    {
        switch (c)
        {
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'\'':
            out += u"&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

const char* const kPageCommandMethod = "SGS_WebBrowserCef::OnCallbackWebToClientImplementation";
const char* const kLoadErrorMethod = "SGS_WebBrowserCef::OnHasLoadErrorImplementation";
} // namespace

SGS_WebBrowserCef::SGS_WebBrowserCef()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_WebBrowserCef::~SGS_WebBrowserCef()
{
    WebBrowser_SetBrowser(nullptr, 0);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_WebBrowserCef::WebBrowser_SetBrowser(NET_WebBrowserCef* browser, int32_t connectWebToClient)
{
    if (m_Browser && m_Browser != browser)
    {
        m_PageCallHandler.Handler_DisconnectFromSender(m_Browser);
        m_LoadErrorHandler.Handler_DisconnectFromSender(m_Browser);
        m_ExternalLinkHandler.Handler_DisconnectFromSender(m_Browser);
        m_Browser->Shutdown();
        delete m_Browser;
    }
    m_Browser = browser;
    if (m_Browser)
    {
        EVS_Connect(m_Browser->HasLoadError, m_Browser, this, m_LoadErrorHandler,
                    &SGS_WebBrowserCef::OnHasLoadErrorImplementation);
        EVS_Connect(m_Browser->OpenExternalLink, m_Browser, this, m_ExternalLinkHandler,
                    &SGS_WebBrowserCef::OnOpenExternalLinkImplementation);
    }
    if (m_Browser && connectWebToClient)
        EVS_Connect(m_Browser->CallbackWebToClient, m_Browser, this, m_PageCallHandler,
                    &SGS_WebBrowserCef::OnCallbackWebToClientImplementation);
}

void SGS_WebBrowserCef::WebBrowser_Warn(const char* method, const MOS_StringTemp& text)
{
    RTTI_Class* cls = GetStaticClass();
    if (cls->Class_IsLogEnabled(RTTI_Class::LOG_WARN, cls))
        cls->Class_Log(RTTI_Class::LOG_WARN, method, text);
}

void SGS_WebBrowserCef::WebBrowser_TunnelAPICallToWeb(int64_t sceneId, uint64_t id, const Text& name,
                                                      const Text& body)
{
    if (m_Browser)
    {
        m_Browser->TunnelAPICallToWeb(sceneId, id, name, body);
        return;
    }
    WebBrowser_Warn("SGS_WebBrowserCef::WebBrowser_TunnelAPICallToWeb",
                    MOS_StringTemp(u"Browser view not set"));
}

int32_t SGS_WebBrowserCef::WebBrowser_GetCursorForType(int32_t type)
{
    static const int32_t kCursors[] = {2, 5, 13, 3, 4, 15, 7, 8, 9, 10, 11, 12, 0};
    return type >= 0 && type < int32_t(sizeof kCursors / sizeof kCursors[0]) ? kCursors[type] : 1;
}

Text SGS_WebBrowserCef::WebBrowser_TrimTooltip(const Text& text)
{
    std::u16string_view v = WebView(text);
    const auto blank = [](char16_t c) { return c == u' ' || (c >= 9 && c <= 13); };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return Text(MOS_StringTemp(v.data(), int32_t(v.size())));
}

int32_t SGS_WebBrowserCef::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (WebView(event.name) != u"ButtonReleased" || !event.source) return 1;
    const std::u16string_view name = WebView(event.source->m_Name.Get());
    const bool exclusive = SGS_Member::GetExclusiveInputMember().Get() == this;
    NET_WebBrowserCef* browser = m_Browser;
    if (name == u"Back" || name == u"Forward")
    {
        if (browser && !exclusive) name == u"Back" ? browser->NavigateBack() : browser->NavigateForward();
        return 0;
    }
    if (name == u"Stop")
    {
        if (browser) browser->Stop();
        return 0;
    }
    if (name == u"Reload")
    {
        if (browser) browser->Reload(0);
        return 0;
    }
    if (name == u"Close")
    {
        Menu_Hide(0.2f, 0.0f);
        return 0;
    }
    return 1;
}

void SGS_WebBrowserCef::WebBrowser_ConnectClickBrowserButton(SGI_InterfaceController* ui,
                                                             int32_t remainingCalls)
{
    if (!ui) return;
    EVS_Connect(ui->ClickBrowserButton, ui, this, m_ClickButtonHandler,
                &SGS_WebBrowserCef::OnClickBrowserButtonImplementation, remainingCalls);
}

void SGS_WebBrowserCef::OnClickBrowserButtonImplementation(const EVS_RecordT<USI_Node*>& record)
{
    USI_NotificationEvent event;
    event.name = Text(u"ButtonReleased");
    event.source = record.Arg<0>();
    ProcessNotificationEvent(event);
}

void SGS_WebBrowserCef::OnCallbackWebToClientImplementation(
    const EVS_RecordT<const Text*, const Text*>& record)
{
    if (!record.Arg<0>() || !record.Arg<1>()) return;
    const Text caller = m_Browser ? m_Browser->GetPageCallURL() : Text();
    if (WebBrowser_RunPageCommand(caller, *record.Arg<0>(), *record.Arg<1>())) Menu_Hide(0.2f, 0.0f);
}

int32_t SGS_WebBrowserCef::WebBrowser_RunPageCommand(const Text& callerUrl, const Text& name,
                                                     const Text& data)
{
    const std::u16string_view command = WebView(name);
    if (command == u"webui.close") return 1;
    if (command != u"navigate.exec" && command != u"auth.autologin") return 0;
    if (!NET_URL_IsOwnSite(callerUrl))
    {
        Text line(u"page command refused: ");
        line += name;
        line += u" from ";
        line += WebOrigin(callerUrl);
        WebBrowser_Warn(kPageCommandMethod, line);
        return 0;
    }
    if (command == u"navigate.exec")
    {
        Text target;
        if (!WebJsonString(data, u"target", target)) return 0;
        const std::u16string_view t = WebView(target);
        if (!WebStartsNoCase(t, u"tarvo:") || target.StringMemory_GetLength() > kMaxPageCommand) return 0;
        if (const auto& handle = SGI_GetUiServices().handleCommand) handle(target, 1);
        return WebContainsNoCase(t, u"enterscene(") || WebContainsNoCase(t, u"startchat(") ? 1 : 0;
    }
    Text token;
    if (!WebJsonString(data, u"token", token)) return 0;
    if (token.StringMemory_IsEmpty())
    {
        WebBrowser_Warn(kPageCommandMethod, MOS_StringTemp(u"illegal token"));
        return 0;
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->AutoLoginReceived.Event_Fire(token);
    return 0;
}

void SGS_WebBrowserCef::OnHasLoadErrorImplementation(const EVS_RecordT<int32_t, Text>& record)
{
    const int32_t code = record.Arg<0>();
    const Text& text = record.Arg<1>();
    Text line(u"error = ");
    line += WebNumber(code);
    line += u", text = ";
    line += text;
    WebBrowser_Warn(kLoadErrorMethod, line);
    if (!m_Browser) return;
    const int32_t index = USI_File::LanguageIndex ? USI_File::LanguageIndex() : 0;
    Text name(u"gui/web/error_");
    name += MOS_Locale::GetLanguageCode(index < 0 ? 0 : index);
    name += u".html";
    std::vector<uint8_t> file;
    if (!MOS_File::File_ReadContent(MOS_FileName(name), file) || file.empty())
        if (!MOS_File::File_ReadContent(MOS_FileName(Text(u"gui/web/error_en.html")), file) || file.empty())
            return;
    Text page;
    if (!WebBrowser_MakeErrorPage(file, WebBrowser_GetErrorMessage(m_Browser->GetErrorCodeText(code), text),
                                  code, page))
        return;
    const auto& host = SGS_GetSceneServices().webApplicationHost;
    Text base(u"https://");
    base += host ? host() : Text();
    base += u"/";
    m_Browser->LoadHTMLString(page, base);
}

void SGS_WebBrowserCef::OnOpenExternalLinkImplementation(const EVS_RecordT<Text>& record)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->OpenInWebBrowserSecure.Event_Fire(record.Arg<0>(), 1);
}

Text SGS_WebBrowserCef::WebBrowser_GetErrorMessage(const Text& codeName, const Text& text)
{
    Text message(codeName);
    if (!text.StringMemory_IsEmpty())
    {
        message += u", ";
        message += text;
    }
    return message;
}

bool SGS_WebBrowserCef::WebBrowser_MakeErrorPage(std::span<const uint8_t> file, const Text& message,
                                                 int32_t code, Text& page)
{
    page = Text();
    std::u16string text;
    bool decoded = file.size() <= kMaxErrorPage;
    if (decoded && file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE)
    {
        const std::span<const uint8_t> units = file.subspan(2);
        decoded = units.size() % 2 == 0;
        for (size_t i = 0; decoded && i < units.size(); i += 2)
            text += char16_t(units[i] | (units[i + 1] << 8));
    }
    else if (decoded)
    {
        std::span<const uint8_t> bytes = file;
        if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            bytes = bytes.subspan(3);
        text.resize(bytes.size());
        const ptrdiff_t n =
            MOS_UTF8ToUTF16(reinterpret_cast<const char*>(bytes.data()), bytes.size(), text.data());
        decoded = n >= 0;
        text.resize(decoded ? size_t(n) : 0);
    }
    if (!decoded)
    {
        WebBrowser_Warn(kLoadErrorMethod, MOS_StringTemp(u"character conversion failed!"));
        return false;
    }
    WebReplaceAll(text, u"###message###", WebEscaped(WebView(message)));
    const std::string digits = std::to_string(code);
    WebReplaceAll(text, u"###errorcode###", std::u16string(digits.begin(), digits.end()));
    page = Text(MOS_StringTemp(text.data(), int32_t(text.size())));
    return true;
}
