/*
 * Wraps a web page in a game window: mouse and key input goes to the page, its pictures go into
 * the layout's canvas node, and page events drive title, tooltip, cursor and buttons.
 * WebBrowser_Start measures the layout before WebBrowser_SetCanvasSize first resizes it, because
 * the later sizes are built from those margins. Input handlers turn the screen point into a page
 * point and send it through WebBrowser_InjectMouse, which first passes on keys still waiting in
 * the queue. Page commands arrive by event, are checked against the calling page's address and may
 * end in hiding the panel. The panel owns its browser and can run without one.
 */
#include "web/sgs_web_browser_cef.h"

#include "base/mos_locale.h"
#include "base/mos_unicode.h"
#include "data/jsn_json.h"
#include "data/jsn_reader.h"
#include "data/jsn_text.h"
#include "data/mos_member_visitors.h"
#include "files/mos_file.h"
#include "net/net_url.h"
#include "platform/os_windows.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "scene/sgs_web_pages.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_file.h"
#include "ui/usi_handler.h"
#include "ui/usi_node.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_text.h"
#include "web/net_web_browser_cef.h"
#include "web/spa_web_interface.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

RTTI_DEFINE_CLASS(SGS_WebBrowserCef, "SGS_WebBrowserCef", SGS_Menu)

namespace
{
using Text = SGS_WebBrowserCef::Text;

// Folds A to Z only, so the result does not depend on the locale; accented and other letters
// compare as they are.
char16_t WebFold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// The view borrows the text's memory: it must not be used after the text has changed or gone.
std::u16string_view WebView(const Text& text)
{
    return {text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())};
}

// Both sides are folded, so the prefix may be written in either case. An empty prefix matches.
bool WebStartsNoCase(std::u16string_view text, std::u16string_view prefix)
{
    // Without this length test the loop would read past the end of a text shorter than the prefix.
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (WebFold(text[i]) != WebFold(prefix[i])) return false;
    return true;
}

bool WebContainsNoCase(std::u16string_view text, std::u16string_view word)
{
    // The sum is kept on the left because the sizes are unsigned: text.size() - word.size() would
    // wrap to a huge number for a word longer than the text.
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (WebStartsNoCase(text.substr(i), word)) return true;
    return false;
}

// Widening char by char is enough, as std::to_string gives just digits and perhaps a minus, for
// example -105.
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
    // A backslash ends the authority too, as browsers read it like a slash in web addresses. For a
    // sep of 5 the authority starts at 8, after the three separator characters.
    size_t end = v.find_first_of(u"/?#\\", sep + 3);
    std::u16string_view authority =
        v.substr(sep + 3, end == std::u16string_view::npos ? v.npos : end - sep - 3);
    // The search runs from the back, so a user part that itself holds an @ is dropped whole.
    const size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos) authority = authority.substr(at + 1);
    std::u16string out(v.substr(0, sep));
    out += u"://";
    // The cut at 256 units keeps a page with a huge host name from flooding the log.
    out += authority.substr(0, 256);
    return Text(MOS_StringTemp(out.data(), int32_t(out.size())));
}

// The string member of a JSON object text; false when the text is no JSON object. The data may
// hold a login token: a failed read is not logged.
bool WebJsonString(const Text& data, const char16_t* key, Text& value)
{
    // Cleared first, so the caller holds no old value when the read fails.
    value = Text();
    JSN_Json doc;
    if (!SGS_WebBrowserCef::WebBrowser_ReadPageData(data, doc)) return false;
    // The result of this read is not looked at, so true means just that the data could be read.
    // Callers must test the value themselves, as WebBrowser_RunPageCommand does with the target's
    // prefix and the empty token.
    MOS_MemberAdapter_ReadJsonString(&doc, MOS_StringTemp(key), &value);
    return true;
}

// The search goes on behind the inserted value, so a value that contains the key cannot make the
// loop endless. The key must not be empty.
void WebReplaceAll(std::u16string& text, std::u16string_view key, std::u16string_view value)
{
    for (size_t at = text.find(key); at != std::u16string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

// Works in one pass over the source, so the ampersand of an entity just written is not escaped a
// second time. Characters outside the table are copied unchanged.
std::u16string WebEscaped(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    static constexpr struct
    {
        char16_t unit;
        const char16_t* entity;
    } kEntities[] = {
        {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'&', u"&amp;"}, {u'"', u"&quot;"}, {u'\'', u"&#39;"}};
    for (char16_t c : text)
    {
        const auto* entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                          [c](const auto& e) { return e.unit == c; });
        if (entity != std::end(kEntities))
            out += entity->entity;
        else
            out += c;
    }
    return out;
}

// Warnings are logged under the name of the event handler, although they are raised in the static
// helpers it calls.
const char* const kPageCommandMethod = "SGS_WebBrowserCef::OnCallbackWebToClientImplementation";
const char* const kLoadErrorMethod = "SGS_WebBrowserCef::OnHasLoadErrorImplementation";
} // namespace

SGS_WebBrowserCef::SGS_WebBrowserCef()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_WebBrowserCef::~SGS_WebBrowserCef()
{
    // Runs while the handlers still exist: the browser is disconnected, shut down and deleted
    // here, so it cannot call into a half-destroyed panel.
    WebBrowser_SetBrowser(nullptr, 0);
    // The content type comes unchecked from the caller of WebBrowser_Start or WebBrowser_Open, so
    // the range is tested before the hub gets it.
    if (m_ContentType >= 0 && m_ContentType < SGS_TutorialAppState::kBrowserTypes)
        if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
            hub->TutorialAppState_SetBrowserState(m_ContentType, 0);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Takes ownership of the browser, which must come from new, since a later call or the destructor
// deletes it. Null is allowed and leaves the panel without a page; the other methods test
// m_Browser for that.
void SGS_WebBrowserCef::WebBrowser_SetBrowser(NET_WebBrowserCef* browser, int32_t connectWebToClient)
{
    if (m_Browser && m_Browser != browser)
    {
        // The handlers are taken off before Shutdown, so events fired while the old browser closes
        // do not reach the panel.
        m_PageCallHandler.Handler_DisconnectFromSender(m_Browser);
        m_LoadErrorHandler.Handler_DisconnectFromSender(m_Browser);
        m_ExternalLinkHandler.Handler_DisconnectFromSender(m_Browser);
        m_BitmapHandler.Handler_DisconnectFromSender(m_Browser);
        m_LoadingHandler.Handler_DisconnectFromSender(m_Browser);
        m_TitleHandler.Handler_DisconnectFromSender(m_Browser);
        m_TooltipHandler.Handler_DisconnectFromSender(m_Browser);
        m_CursorHandler.Handler_DisconnectFromSender(m_Browser);
        m_CrashHandler.Handler_DisconnectFromSender(m_Browser);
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
        // The cast gives the sender the type of the base class that declares this event.
        EVS_Connect(m_Browser->BitmapUpdated, static_cast<SGS_SceneWebView*>(m_Browser), this,
                    m_BitmapHandler, &SGS_WebBrowserCef::OnBitmapUpdatedImplementation);
        EVS_Connect(m_Browser->IsNowLoading, static_cast<SGS_SceneWebView*>(m_Browser), this,
                    m_LoadingHandler, &SGS_WebBrowserCef::OnIsNowLoadingImplementation);
        EVS_Connect(m_Browser->PageTitleChanged, m_Browser, this, m_TitleHandler,
                    &SGS_WebBrowserCef::OnPageTitleChangedImplementation);
        EVS_Connect(m_Browser->TooltipTextChanged, m_Browser, this, m_TooltipHandler,
                    &SGS_WebBrowserCef::OnTooltipTextChangedImplementation);
        EVS_Connect(m_Browser->CursorChanged, m_Browser, this, m_CursorHandler,
                    &SGS_WebBrowserCef::OnCursorChangedImplementation);
        EVS_Connect(m_Browser->HasCrashed, m_Browser, this, m_CrashHandler,
                    &SGS_WebBrowserCef::OnHasCrashedImplementation);
    }
    // Page commands are connected on request only: with connectWebToClient 0 the page still shows
    // and takes input, but its commands do not reach WebBrowser_RunPageCommand from here.
    if (m_Browser && connectWebToClient)
        EVS_Connect(m_Browser->CallbackWebToClient, m_Browser, this, m_PageCallHandler,
                    &SGS_WebBrowserCef::OnCallbackWebToClientImplementation);
}

void SGS_WebBrowserCef::WebBrowser_Warn(const char* method, const MOS_StringTemp& text)
{
    GetStaticClass()->Class_Warn(method, text);
}

Text SGS_WebBrowserCef::WebBrowser_CallerOrigin(const Text& url)
{
    return WebOrigin(url);
}

// Only the name is folded, so lower must already be in lower case: "Quiz.State" matches
// "quiz.state", while a capital in lower could never match.
bool SGS_WebBrowserCef::WebBrowser_IsCommand(const Text& name, std::u16string_view lower)
{
    const std::u16string_view v = WebView(name);
    if (v.size() != lower.size()) return false;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const char16_t c = v[i] >= u'A' && v[i] <= u'Z' ? char16_t(v[i] - u'A' + u'a') : v[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// A scalable bitmap reports its own Size without the node's scale; other nodes give their extent
// times the scale, so an extent of 100 at scale 0.5 counts as 50. A node without an extent gives 0
// x 0. The node must not be null.
MAT_Vector2 SGS_WebBrowserCef::WebBrowser_FrameSize(USI_Node* node)
{
    if (USI_Node_ScalableBitmap* frame = USI_Node_ScalableBitmap::DynamicCast(node)) return frame->Size;
    MAT_Vector2 offset{0.0f, 0.0f}, size{0.0f, 0.0f};
    if (!node->GetExtent(offset, size)) return {0.0f, 0.0f};
    return {size.x * node->m_Scale.x, size.y * node->m_Scale.y};
}

// Returns false for an empty or unreadable text. The reader is made quiet before it reads, because
// page data may carry a login token that an error message could repeat.
bool SGS_WebBrowserCef::WebBrowser_ReadPageData(const Text& data, JSN_Json& document)
{
    const JSN_View view = JSN_ToView(data);
    if (view.m_Length == 0) return false;
    JSN_Reader reader(view.m_Text, view.m_Length);
    reader.Reader_SetQuiet();
    return document.Json_Read(reader, 0) != 0;
}

// Without a browser the call is dropped with a warning; the caller gets no sign of it.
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

// Maps the browser's cursor type to the scene's cursor number by table position: type 2 gives 13
// and type 12 gives 0. A negative type or one from 13 on gives 1, the cursor a started panel
// begins with.
int32_t SGS_WebBrowserCef::WebBrowser_GetCursorForType(int32_t type)
{
    static const int32_t kCursors[] = {2, 5, 13, 3, 4, 15, 7, 8, 9, 10, 11, 12, 0};
    return type >= 0 && type < int32_t(sizeof kCursors / sizeof kCursors[0]) ? kCursors[type] : 1;
}

// Strips spaces and the control characters 9 to 13 (tab to carriage return) from both ends; blanks
// inside stay. A text of blanks alone becomes empty, which the tooltip handler takes as a request
// to hide.
Text SGS_WebBrowserCef::WebBrowser_TrimTooltip(const Text& text)
{
    std::u16string_view v = WebView(text);
    const auto blank = [](char16_t c) { return c == u' ' || (c >= 9 && c <= 13); };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return Text(MOS_StringTemp(v.data(), int32_t(v.size())));
}

// Returns 0 when the button is one of the panel's own and 1 when the event is left to others. A
// known button counts as handled even without a browser.
int32_t SGS_WebBrowserCef::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (WebView(event.name) != u"ButtonReleased" || !event.source) return 1;
    const std::u16string_view name = WebView(event.source->m_Name.Get());
    // While this panel holds the exclusive input, Back and Forward are swallowed without moving
    // through the history; the app commands follow the same rule.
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

// Wraps the clicked node in the event a released button would send, so both ways run the same
// code, including a derived class's override. A null node is turned away there.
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
    // The address is asked from the browser, not taken from the page's data, so a page cannot name
    // another page as the caller.
    const Text caller = m_Browser ? m_Browser->GetPageCallURL() : Text();
    if (WebBrowser_RunPageCommand(caller, *record.Arg<0>(), *record.Arg<1>())) Menu_Hide(0.2f, 0.0f);
}

// The result tells the caller whether to hide the panel: 1 hides it, 0 leaves it open, which also
// covers unknown, refused and failed commands. Command names are compared with their case.
int32_t SGS_WebBrowserCef::WebBrowser_RunPageCommand(const Text& callerUrl, const Text& name,
                                                     const Text& data)
{
    const std::u16string_view command = WebView(name);
    // Handled before the address check, so a page from any site can close the panel.
    if (command == u"webui.close") return 1;
    if (command != u"navigate.exec" && command != u"auth.autologin") return 0;
    // The two commands below run client commands or log a player in, so pages of other sites are
    // turned away before their data is read.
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
        // A page may pass on nothing but the client's own command scheme, and no more than
        // kMaxPageCommand units of it. A missing target ends here as well, since an empty text
        // lacks the prefix.
        if (!WebStartsNoCase(t, u"tarvo:") || target.StringMemory_GetLength() > kMaxPageCommand) return 0;
        SGI_Role<SGI_Commands>().Commands_Handle(target, 1);
        // Commands that enter a scene or start a chat close the panel, so it does not cover what
        // they open; other commands leave it open. The names are matched without regard to case,
        // anywhere in the target.
        return WebContainsNoCase(t, u"enterscene(") || WebContainsNoCase(t, u"startchat(") ? 1 : 0;
    }
    Text token;
    if (!WebJsonString(data, u"token", token)) return 0;
    if (token.StringMemory_IsEmpty())
    {
        // The warning is a fixed text, so the page's data does not get into the log.
        WebBrowser_Warn(kPageCommandMethod, MOS_StringTemp(u"illegal token"));
        return 0;
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->AutoLoginReceived.Event_Fire(token);
    return 0;
}

// Logs the error and replaces the failed page by a local error page. The file in the player's
// language is tried first, then the English one; if neither has content, the browser is left as it
// is.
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
    // LanguageIndex is a hook that may be unset; then, and for a negative index, language 0 is
    // used.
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
    // The error page is loaded under the web application's own host. Without the pages role the
    // host part is left empty.
    SGS_WebPages* pages = SGS_WebPages::Role_Get();
    Text base(u"https://");
    base += pages ? pages->WebPages_GetWebApplicationHost() : Text();
    base += u"/";
    m_Browser->LoadHTMLString(page, base);
}

void SGS_WebBrowserCef::OnOpenExternalLinkImplementation(const EVS_RecordT<Text>& record)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->OpenInWebBrowserSecure.Event_Fire(record.Arg<0>(), 1);
}

// Joins the code's name and the browser's text with a comma; an empty text leaves the name alone,
// without a trailing comma.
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

// Decodes the file and fills in the message and the code. A file that is too large, has half a
// UTF-16 unit or holds invalid UTF-8 gives one shared warning, false and an empty page.
bool SGS_WebBrowserCef::WebBrowser_MakeErrorPage(std::span<const uint8_t> file, const Text& message,
                                                 int32_t code, Text& page)
{
    page = Text();
    std::u16string text;
    bool decoded = file.size() <= kMaxErrorPage;
    if (decoded && file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE)
    {
        // The mark FF FE means UTF-16 with the low byte first: the bytes 41 00 become 0x0041. An
        // odd number of bytes after the mark cannot be whole units and fails.
        const std::span<const uint8_t> units = file.subspan(2);
        decoded = units.size() % 2 == 0;
        for (size_t i = 0; decoded && i < units.size(); i += 2)
            text += char16_t(units[i] | (units[i + 1] << 8));
    }
    else if (decoded)
    {
        std::span<const uint8_t> bytes = file;
        // The UTF-8 mark is skipped so that it does not turn up as a character at the start of the
        // page.
        if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            bytes = bytes.subspan(3);
        // One unit per byte is enough room, as UTF-8 needs at least as many bytes as UTF-16 needs
        // units. The text is then cut to the count really written.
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
    // The message holds text from outside the file, so it is escaped; otherwise a character such
    // as an angle bracket would be read as part of the page's markup.
    WebReplaceAll(text, u"###message###", WebEscaped(WebView(message)));
    const std::string digits = std::to_string(code);
    WebReplaceAll(text, u"###errorcode###", std::u16string(digits.begin(), digits.end()));
    page = Text(MOS_StringTemp(text.data(), int32_t(text.size())));
    return true;
}

// When set, this makes the browser in place of NET_CreateWebBrowserCef. It is shared by all
// panels, and what it returns is deleted by the panel, so it must be a fresh object from new.
// Returning null gives an empty panel.
std::function<NET_WebBrowserCef*()> SGS_WebBrowserCef::NewBrowser;

// Cuts the address at the first question mark or hash, so parameters such as those added by
// WebBrowser_AppendUrlParameter stay out of the log. Scheme, host and path remain.
Text SGS_WebBrowserCef::WebBrowser_LoggedAddress(const Text& url)
{
    const std::u16string_view v = WebView(url);
    const size_t end = v.find_first_of(u"?#");
    const std::u16string_view kept = end == std::u16string_view::npos ? v : v.substr(0, end);
    return Text(MOS_StringTemp(kept.data(), int32_t(kept.size())));
}

// Sets up the window, the events, the browser and the layout in that order. It completes without a
// browser too: the panel is then laid out and can be shown, but stays empty.
void SGS_WebBrowserCef::WebBrowser_Start(const Text& url, const PIG_Point& canvasSize, int32_t contentType,
                                         const PIG_Point& position, int32_t connectWebToClient, int32_t show)
{
    RTTI_Class* cls = GetStaticClass();
    // The line is built only when debug logging is on, which saves the string work otherwise.
    if (cls->Class_IsLogEnabled(RTTI_Class::LOG_DEBUG, cls))
    {
        Text line(u"Open web browser url: ");
        line += WebBrowser_LoggedAddress(url);
        cls->Class_Log(RTTI_Class::LOG_DEBUG, "SGS_WebBrowserCef::WebBrowser_Start", line);
    }
    Menu_Start(position, 0, 0, 0);
    m_Tooltip = Text();
    m_Cursor = 1;
    m_ContentType = contentType;
    EVS_Connect(MemberHidden, static_cast<SGS_Member*>(this), this, m_HiddenHandler,
                &SGS_WebBrowserCef::OnOwnMemberHiddenImplementation);
    EVS_Connect(MemberTouched, static_cast<SGS_Member*>(this), this, m_TouchedHandler,
                &SGS_WebBrowserCef::OnMemberTouchedImplementation);
    EVS_Connect(MemberPicked, static_cast<SGS_Member*>(this), this, m_PickedHandler,
                &SGS_WebBrowserCef::OnMemberPickedImplementation);
    // Moves, wheel turns and app commands are events of the scene, not of this member, so a panel
    // without a scene does not get them. WebBrowser_DisconnectScene undoes these three.
    if (SGS_Scene* scene = Member_GetScene())
    {
        EVS_Connect(scene->MouseMoved, scene, this, m_MovedHandler,
                    &SGS_WebBrowserCef::OnMouseMovedImplementation);
        EVS_Connect(scene->MouseWheeled, scene, this, m_WheelHandler,
                    &SGS_WebBrowserCef::OnMouseWheeledImplementation);
        EVS_Connect(scene->AppCommandReceived, scene, this, m_CommandHandler,
                    &SGS_WebBrowserCef::OnAppCommandReceivedImplementation);
    }

    NET_WebBrowserCef* browser = NewBrowser ? NewBrowser() : NET_CreateWebBrowserCef();
    if (browser)
    {
        // The view must be created first: HasPage tells whether that worked, and only then may an
        // address be loaded.
        browser->CreateWebView(canvasSize, WebBrowser_IsTransparent());
        if (browser->HasPage())
            browser->LoadUrl(url);
        else
        {
            // Without a page every browser call would stop the program; the panel stays empty.
            Text line(u"no page for url: ");
            line += WebBrowser_LoggedAddress(url);
            cls->Class_Error("SGS_WebBrowserCef::WebBrowser_Start", line);
            delete browser;
            browser = nullptr;
        }
    }
    WebBrowser_SetBrowser(browser, connectWebToClient);

    USI_Node_Window* window = Menu_GetWindow();
    m_Canvas.Reference_Assign(
        window ? USI_Node_Bitmap::DynamicCast(window->FindNodeByName(MOS_StringTemp(u"Canvas"))) : nullptr);
    // Called just for its warning about the missing node; the result is not needed.
    if (!m_Canvas.Get()) WebBrowser_Node(u"Canvas");
    // Must come before WebBrowser_SetCanvasSize, which resizes the frame and moves the controls
    // that the margins are read from. Measured afterwards, the margins would include the new size.
    WebBrowser_MeasureLayout();
    WebBrowser_SetCanvasSize(canvasSize, 0);
    if (USI_Node_Bitmap* canvas = m_Canvas.Get()) canvas->m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
    if (show) WebBrowser_ShowPanel();
}

// Reuses the browser of a started panel for another page and does nothing if there is none. The
// view is resized before the load, so the new page is laid out at its final size from the start.
void SGS_WebBrowserCef::WebBrowser_Open(const Text& url, const PIG_Point& canvasSize, int32_t contentType)
{
    if (!m_Browser) return;
    m_ContentType = contentType;
    m_Browser->ResizeWebView(canvasSize.x, canvasSize.y);
    m_Browser->LoadUrl(url);
    WebBrowser_SetCanvasSize(canvasSize, 0);
    WebBrowser_ShowPanel();
}

void SGS_WebBrowserCef::WebBrowser_ShowPanel()
{
    Menu_Show(1, 1, 0.2f);
}

// Finds a layout node by name, or returns null. A missing node is warned about once per panel and
// name, since resizes and title changes ask for the same names again and again.
USI_Node* SGS_WebBrowserCef::WebBrowser_Node(const char16_t* name)
{
    USI_Node_Window* window = Menu_GetWindow();
    USI_Node* node = window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
    if (node) return node;
    const std::u16string key(name);
    for (const auto& missing : m_MissingNodes)
        if (missing == key) return nullptr;
    m_MissingNodes.push_back(key);
    Text line(u"layout lacks node: ");
    line += MOS_StringTemp(name);
    WebBrowser_Warn("SGS_WebBrowserCef::WebBrowser_Start", line);
    return nullptr;
}

namespace
{
// Only a scalable bitmap can be resized; for other nodes, and for null, the call has no effect.
void WebSetNodeSize(USI_Node* node, float width, float height)
{
    if (USI_Node_ScalableBitmap* frame = USI_Node_ScalableBitmap::DynamicCast(node))
        frame->SetSize(width, height);
}
} // namespace

// Reads the distances between the layout's parts at their designed size. m_LayoutMeasured becomes
// 1 once frame and guide are known and 2 with the controls; WebBrowser_SetCanvasSize uses no more
// than that. Returns the close button's margin, or 0 if one of these three nodes is missing.
float SGS_WebBrowserCef::WebBrowser_MeasureLayout()
{
    USI_Node* frame = WebBrowser_Node(u"WindowFrame");
    USI_Node* guide = WebBrowser_Node(u"CanvasGuide");
    if (!frame || !guide) return 0.0f;
    const MAT_Vector2 frameSize = WebBrowser_FrameSize(frame), guideSize = WebBrowser_FrameSize(guide);
    // The margin is what the frame adds to the canvas: a 300 x 200 frame around a 256 x 150 guide
    // gives 44 x 50, so an 800 x 600 canvas later gets an 844 x 650 frame.
    m_FrameMargin = {frameSize.x - guideSize.x, frameSize.y - guideSize.y};
    m_FrameOffset = {frame->m_Position.x - guide->m_Position.x, frame->m_Position.y - guide->m_Position.y,
                     frame->m_Position.z - guide->m_Position.z};
    m_LayoutMeasured = 1;
    USI_Node* controls = WebBrowser_Node(u"Controls");
    if (!controls) return 0.0f;
    // Kept relative to the guide's edge, not its centre: with a guide 256 wide at x 0 and controls
    // at -120 the offset is 8. At a width of 800 they go to 8 - 400 = -392, again 8 from the edge.
    m_ControlsOffset = {controls->m_Position.x - guide->m_Position.x + guideSize.x * 0.5f,
                        controls->m_Position.y - guide->m_Position.y + guideSize.y * 0.5f,
                        controls->m_Position.z - guide->m_Position.z};
    m_LayoutMeasured = 2;
    if (auto* title = USI_Node_Text::DynamicCast(WebBrowser_Node(u"TitleText")))
        m_TitleMargin = title->TextAreaSize.x - guideSize.x;
    if (USI_Node* close = WebBrowser_Node(u"CloseButton"))
        m_CloseMargin = close->m_Position.x - guide->m_Position.x - guideSize.x;
    return m_CloseMargin;
}

// Fits the layout around a canvas of the given size. The size is stored as asked for, before the
// minimum is applied, and a repeat with the same size and centring returns early without firing
// WindowFrameResized.
void SGS_WebBrowserCef::WebBrowser_SetCanvasSize(const PIG_Point& size, int32_t keepCentred)
{
    const int32_t keep = keepCentred ? 2 : 0;
    if (size.x == m_CanvasSize.x && size.y == m_CanvasSize.y && (m_Flags & 2) == keep) return;
    m_CanvasSize = size;
    m_Flags = (m_Flags & ~2) | keep;
    // The canvas is at least 128 x 32 and rounded up to even numbers, so half of it is a whole
    // number for the positions below: 301 x 20 becomes 302 x 32.
    int32_t w = size.x < 128 ? 128 : size.x;
    int32_t h = size.y < 32 ? 32 : size.y;
    w += w & 1;
    h += h & 1;
    const float W = float(w), H = float(h);
    if (USI_Node_Bitmap* canvas = m_Canvas.Get())
    {
        // The old picture has the old size, so the canvas is emptied and stays so until the next
        // picture arrives. WebBrowser_ScreenToPage refuses points in the meantime.
        canvas->SourceBitmap = nullptr;
        canvas->SourceRegions = nullptr;
        canvas->SourceSize = {0, 0};
        canvas->FileName = MOS_FileName();
        canvas->CreateResources(0);
    }
    PIG_Point oldFrame{0, 0}, newFrame{0, 0};
    if (USI_Node* frame = m_LayoutMeasured ? WebBrowser_Node(u"WindowFrame") : nullptr)
    {
        // The size before the change has to be read first: the centring and the event below need
        // both sizes. Without a measured frame both stay 0 x 0 and the panel does not move.
        const MAT_Vector2 before = WebBrowser_FrameSize(frame);
        oldFrame = {int32_t(before.x), int32_t(before.y)};
        WebSetNodeSize(frame, W + m_FrameMargin.x, H + m_FrameMargin.y);
        newFrame = {int32_t(W + m_FrameMargin.x), int32_t(H + m_FrameMargin.y)};
        if (USI_Node* button = WebBrowser_Node(u"CanvasButton"))
            frame->m_Position = {button->m_Position.x + m_FrameOffset.x,
                                 button->m_Position.y + m_FrameOffset.y,
                                 button->m_Position.z + m_FrameOffset.z};
    }
    if (m_LayoutMeasured >= 2)
        if (USI_Node* controls = WebBrowser_Node(u"Controls"))
            controls->m_Position = {m_ControlsOffset.x - W / 2, m_ControlsOffset.y - H / 2, 0.0f};
    if (auto* title = USI_Node_Text::DynamicCast(WebBrowser_Node(u"TitleText")))
    {
        title->TextAreaSize.x = W + m_TitleMargin;
        title->TextDirty = 1;
    }
    if (USI_Node* close = WebBrowser_Node(u"CloseButton"))
        close->m_Position = {W + m_CloseMargin, close->m_Position.y, 0.0f};
    if (USI_Node* anchor = WebBrowser_Node(u"TutorialAnchor1"))
        anchor->m_Position = {2 - W / 2, 14 - H / 2, 0.0f};
    if (USI_Node* url = WebBrowser_Node(u"UrlSwitch")) url->m_Position = {0.0f, H / 2 + 20, 0.0f};
    if (keepCentred && WebBrowser_KeepsCentred())
    {
        PIG_Point at{0, 0};
        Menu_GetScreenPosition(at, 0, 0);
        // Moves the panel back by half its growth, which keeps its centre in place: a frame
        // growing from 844 to 944 moves 50 to the left.
        Menu_SetPosition({float(at.x) - float(newFrame.x - oldFrame.x) / 2,
                          float(at.y) - float(newFrame.y - oldFrame.y) / 2},
                         0, 0.0f, {0.0f, 0.0f});
    }
    // Fired last, so listeners find the nodes and the panel's position already updated.
    WindowFrameResized.Event_Fire(oldFrame, newFrame);
}

void SGS_WebBrowserCef::Menu_Update(float time, float tickLength)
{
    if (m_Browser) m_Browser->DeliverPaint(0);
    // The base step may destroy this panel. The reference shows whether it still exists before
    // m_KeysSent is written.
    RTTI_Reference<SGS_Member> alive(this);
    SGS_Menu::Menu_Update(time, tickLength);
    // The step empties the queue, delivered or not.
    if (alive) m_KeysSent = 0;
}

// Transition 1 gives the page the keyboard focus and 3 takes it away; other transitions reach just
// the base class.
void SGS_WebBrowserCef::Menu_ApplyFocus(STATE_TRANSITION transition)
{
    if (m_Browser && int32_t(transition) == 1) m_Browser->SetFocus(1);
    if (m_Browser && int32_t(transition) == 3) m_Browser->SetFocus(0);
    SGS_Menu::Menu_ApplyFocus(transition);
}

// Skips as many keys as WebBrowser_SendQueuedKeys has already sent ahead, so the page does not get
// them twice. With two of three keys sent early, the first two calls count down and the third key
// is injected.
void SGS_WebBrowserCef::Menu_OnRawKey(const OS_InputMessage& message)
{
    if (m_KeysSent > 0)
    {
        --m_KeysSent;
        return;
    }
    if (m_Browser) m_Browser->InjectKeyboardEvent(message);
}

// Sends waiting raw keys ahead of a mouse event, so the page sees a key pressed before a click in
// that order. They stay in the queue, and m_KeysSent remembers how many Menu_OnRawKey must skip.
void SGS_WebBrowserCef::WebBrowser_SendQueuedKeys()
{
    const InputMessages* queue = Member_GetInputMessages();
    if (!queue || !m_Browser) return;
    int32_t raw = 0;
    for (int32_t i = 0; i < queue->m_Count; ++i)
    {
        const OS_InputMessage& message = queue->m_Messages[i];
        if (message.m_Type != OS_InputMessage::MT_KEYRAW) continue;
        // Counts raw keys alone and passes over those sent by an earlier call: with m_KeysSent 2
        // and three raw keys queued, just the third is sent and the count becomes 3.
        if (raw++ >= m_KeysSent) m_Browser->InjectKeyboardEvent(message);
    }
    m_KeysSent = raw;
}

// Uses the page's cursor over the canvas and the base class's elsewhere. The test takes the
// scene's current mouse position; the point given goes just to the base class.
int32_t SGS_WebBrowserCef::Member_GetCursor(const MAT_Vector2& point)
{
    USI_Node_Bitmap* canvas = m_Canvas.Get();
    SGS_Scene* scene = Member_GetScene();
    if (canvas && scene)
    {
        MAT_Vector2 mouse{0.0f, 0.0f};
        scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
        PIG_Rectangle rect;
        if (Menu_GetNodeScreenRect(canvas, rect) && mouse.x >= float(rect.left) &&
            mouse.y >= float(rect.top) && mouse.x < float(rect.right) && mouse.y < float(rect.bottom))
            return m_Cursor;
    }
    return SGS_Menu::Member_GetCursor(point);
}

// Shows the whole picture and ignores the list of changed rectangles. A null or empty picture
// leaves the last one in place.
void SGS_WebBrowserCef::OnBitmapUpdatedImplementation(
    const EVS_RecordT<const SGS_SceneWebView::Picture*, const SGS_SceneWebView::Rectangles*>& record)
{
    USI_Node_Bitmap* canvas = m_Canvas.Get();
    const SGS_SceneWebView::Picture* picture = record.Arg<0>();
    if (!canvas || !picture) return;
    const PIG_Point size = picture->Bitmap_GetSize();
    if (size.x <= 0 || size.y <= 0) return;
    canvas->SourceBitmap = picture;
    canvas->SourceRegions = nullptr;
    canvas->SourceSize = size;
    canvas->SourceFlag = WebBrowser_IsTransparent() ? 0 : 1;
    canvas->FileName = MOS_FileName();
    canvas->CreateResources(0);
}

void SGS_WebBrowserCef::OnPageTitleChangedImplementation(const EVS_RecordT<Text>& record)
{
    if (auto* title = USI_Node_Text::DynamicCast(WebBrowser_Node(u"TitleText")))
    {
        title->Text = record.Arg<0>();
        title->TextDirty = 1;
    }
}

void SGS_WebBrowserCef::OnIsNowLoadingImplementation(const EVS_RecordT<int32_t>& record)
{
    // The switch shows child 0 while the page loads and child 1 afterwards. A layout without it is
    // left alone.
    if (WebBrowser_Node(u"LoadingReloadSwitch"))
        Menu_SetSwitchIndex(MOS_StringTemp(u"LoadingReloadSwitch"), record.Arg<0>() ? 0 : 1);
    const auto enable = [this](const char16_t* name, bool on)
    {
        USI_Node* node = WebBrowser_Node(name);
        USI_Node_Control* control = USI_Node_Control::DynamicCast(node);
        // The named node may be the control itself or a group around it; in a group the node of
        // class Button is used.
        if (!control && node)
            control = USI_Node_Control::DynamicCast(node->FindNodeByClassName(MOS_StringTemp(u"Button")));
        if (!control) return;
        if (on)
            control->Enable();
        else if (control->IsEnabled())
            control->Disable();
    };
    // Loading is what changes the history, so both buttons are brought up to date whenever it
    // starts or ends.
    enable(u"BackButton", m_Browser && m_Browser->CanGoBack());
    enable(u"NextButton", m_Browser && m_Browser->CanGoForward());
}

void SGS_WebBrowserCef::OnTooltipTextChangedImplementation(const EVS_RecordT<Text>& record)
{
    const Text text = WebBrowser_TrimTooltip(record.Arg<0>());
    // Compared after trimming, so a text that differs only in its outer blanks does not show the
    // tip again.
    if (WebView(text) == WebView(m_Tooltip)) return;
    m_Tooltip = text;
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (!ui) return;
    if (m_Tooltip.StringMemory_IsEmpty())
    {
        ui->HideToolTip.Event_Fire(this);
        return;
    }
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return;
    MAT_Vector2 mouse{0.0f, 0.0f};
    scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
    ui->ShowToolTip.Event_Fire(this, m_Tooltip, PIG_Point{int32_t(mouse.x), int32_t(mouse.y)});
}

void SGS_WebBrowserCef::OnCursorChangedImplementation(
    const EVS_RecordT<NET_WebBrowserCef::CEF_CURSOR_TYPE>& record)
{
    m_Cursor = WebBrowser_GetCursorForType(int32_t(record.Arg<0>()));
}

// The scene is disconnected first, so mouse moves and wheel turns no longer go to the crashed page
// while the panel fades. The browser object itself stays until it is replaced or the panel is
// destroyed.
void SGS_WebBrowserCef::OnHasCrashedImplementation(const EVS_RecordT<>&)
{
    WebBrowser_DisconnectScene();
    Menu_Hide(0.2f, 0.0f);
}

void SGS_WebBrowserCef::WebBrowser_DisconnectScene()
{
    if (SGS_Scene* scene = Member_GetScene())
    {
        m_MovedHandler.Handler_DisconnectFromSender(scene);
        m_WheelHandler.Handler_DisconnectFromSender(scene);
        m_CommandHandler.Handler_DisconnectFromSender(scene);
    }
}

// Turns a screen point into a page point and returns false, with page untouched, when the canvas
// has no picture. The result is not clamped: points beside the canvas give negative or too large
// values, which callers sort out with WebBrowser_IsOverCanvas where it matters.
bool SGS_WebBrowserCef::WebBrowser_ScreenToPage(const MAT_Vector2& point, PIG_Point& page) const
{
    const USI_Node_Bitmap* canvas = m_Canvas.Get();
    if (!canvas || !canvas->SourceBitmap) return false;
    // Converting such values to int32_t would be undefined, so they are refused here.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x == FLT_MAX || point.y == FLT_MAX)
        return false;
    MAT_CoordinateSystem transform;
    canvas->GetWorldTransform(transform);
    // The canvas lies centred on its origin, so half the picture is added: with origin (500, 400)
    // and an 800 x 600 picture, the point (110, 120) becomes (10, 20).
    page = {int32_t(point.x - transform.origin.x + float(canvas->SourceSize.x) / 2),
            int32_t(point.y - transform.origin.y + float(canvas->SourceSize.y) / 2)};
    return true;
}

bool SGS_WebBrowserCef::WebBrowser_MousePage(PIG_Point& page) const
{
    SGS_Scene* scene = Member_GetScene();
    if (!scene) return false;
    MAT_Vector2 mouse{0.0f, 0.0f};
    scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
    return WebBrowser_ScreenToPage(mouse, page);
}

// The left and top edges belong to the canvas, the right and bottom ones do not. This is a test of
// the rectangle alone, so it also holds where another window covers the canvas.
bool SGS_WebBrowserCef::WebBrowser_IsOverCanvas() const
{
    USI_Node_Bitmap* canvas = const_cast<USI_Node_Bitmap*>(m_Canvas.Get());
    SGS_Scene* scene = Member_GetScene();
    if (!canvas || !scene) return false;
    MAT_Vector2 mouse{0.0f, 0.0f};
    scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
    PIG_Rectangle rect;
    return Menu_GetNodeScreenRect(canvas, rect) && mouse.x >= float(rect.left) &&
           mouse.y >= float(rect.top) && mouse.x < float(rect.right) && mouse.y < float(rect.bottom);
}

// The mouse handlers all send through here, which keeps the keys-first order in one place.
void SGS_WebBrowserCef::WebBrowser_InjectMouse(OS_InputMessage::MESSAGE_TYPE type, const PIG_Point& page,
                                               uint32_t buttons, int32_t wheel)
{
    if (!m_Browser) return;
    WebBrowser_SendQueuedKeys();
    OS_InputMessage message(MAT_Vector2{float(page.x), float(page.y)}, type);
    message.m_Flags = buttons;
    message.m_WheelDelta = wheel;
    m_Browser->InjectMouseEvent(message);
}

void SGS_WebBrowserCef::OnMemberPickedImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    if (record.Arg<1>() != SGS_ScenePick::BT_LEFT || !m_Browser) return;
    PIG_Point page{0, 0};
    if (!WebBrowser_MousePage(page)) return;
    const int32_t transition = int32_t(record.Arg<0>());
    // A release is passed on even beside the canvas, so a drag that began in the page can end
    // there; a press counts only over the canvas.
    if (transition != ST_ENTERED && transition != ST_REPEATED)
        WebBrowser_InjectMouse(OS_InputMessage::MT_MOUSELBUTTONUP, page, 0, 0);
    else if (WebBrowser_IsOverCanvas())
        WebBrowser_InjectMouse(OS_InputMessage::MT_MOUSELBUTTONDOWN, page, 0, 0);
}

// Tells the page that the mouse has gone, unless it is in fact still over the canvas. The point
// sent with a leave is a mere 0, 0.
void SGS_WebBrowserCef::OnMemberTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record)
{
    if (record.Arg<0>() != ST_LEFT || !m_Browser) return;
    PIG_Point page{0, 0};
    if (!Member_GetScene() || !WebBrowser_MousePage(page) || !WebBrowser_IsOverCanvas())
        WebBrowser_InjectMouse(OS_InputMessage::MT_MOUSELEAVE, {0, 0}, 0, 0);
}

// Moves are sent without asking whether the mouse is over the canvas, so the page can follow a
// drag beyond its edge. A hidden panel or one without a picture sends none.
void SGS_WebBrowserCef::OnMouseMovedImplementation(const EVS_RecordT<MAT_Vector2, uint32_t>& record)
{
    const USI_Node_Bitmap* canvas = m_Canvas.Get();
    if (!m_Browser || !canvas || !canvas->SourceBitmap || !Menu_IsShown()) return;
    PIG_Point page{0, 0};
    if (WebBrowser_MousePage(page))
        WebBrowser_InjectMouse(OS_InputMessage::MT_MOUSEMOVE, page, record.Arg<1>(), 0);
}

void SGS_WebBrowserCef::OnMouseWheeledImplementation(const EVS_RecordT<PIG_Point>& record)
{
    if (!m_Browser || !Member_GetScene()) return;
    const uint32_t focus = Member_GetChannel(CH_FOCUSED).state;
    if (focus != ST_ENTERED && focus != ST_REPEATED) Menu_BringToFront(1, 0);
    PIG_Point page{0, 0};
    if (WebBrowser_IsOverCanvas() && WebBrowser_MousePage(page))
        WebBrowser_InjectMouse(OS_InputMessage::MT_MOUSEWHEEL, page, 0, record.Arg<0>().y);
}

// Command 1 goes back and 2 goes forward, but just for the focused panel, so that one key press
// does not move other open browser windows through their history.
void SGS_WebBrowserCef::OnAppCommandReceivedImplementation(const EVS_RecordT<uint32_t>& record)
{
    const uint32_t focus = Member_GetChannel(CH_FOCUSED).state;
    if (!m_Browser || (focus != ST_ENTERED && focus != ST_REPEATED)) return;
    if (SGS_Member::GetExclusiveInputMember().Get() == this) return;
    if (record.Arg<0>() == 1 && m_Browser->CanGoBack()) m_Browser->NavigateBack();
    if (record.Arg<0>() == 2 && m_Browser->CanGoForward()) m_Browser->NavigateForward();
}

// A drag inside the canvas belongs to the page, for selecting or scrolling, so the window can be
// dragged only by the parts around it.
int32_t SGS_WebBrowserCef::Member_IsDraggable() const
{
    if (WebBrowser_IsOverCanvas()) return 0;
    return SGS_Menu::Member_IsDraggable();
}

// Lets clicks fall through where the page is transparent. The base test enters this panel in the
// pick, so the earlier candidate is saved before it runs and put back when the page has nothing at
// that point.
int32_t SGS_WebBrowserCef::Menu_HitTest(SGS_ScenePick& pick)
{
    RTTI_Reference<SGS_Member> before(pick.m_Menu.Get());
    if (!SGS_Menu::Menu_HitTest(pick)) return 0;
    PIG_Point page{0, 0};
    if (m_Browser && WebBrowser_ScreenToPage(pick.m_PickPosition, page) &&
        m_Browser->IsTransparentAt(page, 3))
    {
        // The window behind stays the candidate.
        pick.m_Menu.Reference_Assign(before.Get());
        pick.m_Member.Reference_Assign(nullptr);
        return 0;
    }
    return 1;
}

// Reports to the interface which kind of browser was hidden: the content type is the one value
// taken from this panel, the rest is fixed.
void SGS_WebBrowserCef::OnOwnMemberHiddenImplementation(const EVS_RecordT<>&)
{
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (!ui) return;
    SGS_BrowserParams params;
    params.address = Text();
    params.width = 256;
    params.height = 256;
    params.kind = m_ContentType;
    params.placement = 3;
    params.window = 0;
    ui->HiddenWebBrowser.Event_Fire(params);
}

// The first parameter is joined with a question mark and later ones with an ampersand. The
// parameter is added as it stands, so it must already be a name=value pair encoded for an address.
SGS_WebBrowserCef::Text SGS_WebBrowserCef::WebBrowser_AppendUrlParameter(const Text& url, const Text& parameter)
{
    const std::u16string_view address(url.StringMemory_GetText(), size_t(url.StringMemory_GetLength()));
    Text out(url);
    out += MOS_StringTemp(address.find(u'?') == std::u16string_view::npos ? u"?" : u"&");
    out += parameter;
    return out;
}

// Builds the name=value pair for WebBrowser_AppendUrlParameter. The name comes from the table
// shared with the web side, and the value is "unknown" when there is no platform object to ask.
SGS_WebBrowserCef::Text SGS_WebBrowserCef::WebBrowser_GetVersionParameter()
{
    Text out(SPA_WebInterface::GetClientToSpaNames()->EnumByString_GetString(SPA_WebInterface::C2W_VERSION));
    out += MOS_StringTemp(u"=");
    if (OS_Windows* os = OS_GetInstance()) out += os->OS_GetVersionText(0);
    else out += MOS_StringTemp(u"unknown");
    return out;
}
