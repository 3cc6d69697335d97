/*
 * Runs one web page off screen for the UI: calls go down to a browser view, and the view's reports
 * come back through a relay that may outlive the browser object. Frames are decoded into
 * double-buffered view and popup bitmaps, composed into one output bitmap and announced when
 * DeliverPaint is called. CreateWebView has to succeed before the page calls do anything, and the
 * page counts as present until its close is reported. Open select lists are drawn here as popups
 * and get mouse and key input before the page does.
 */
#include "web/net_web_browser_cef.h"

#include "base/mos_terminate.h"
#include "base/mos_unicode.h"
#include "base/os_string_conversion.h"
#include "picture/font/pig_font.h"
#include "picture/pig_picture_jpg.h"
#include "picture/pig_picture_png.h"
#include "platform/os_java_script.h"
#include "platform/os_windows.h"
#include "port/browser/browser_errors.h"
#include "port/browser/browser_host.h"
#include "port/kernel/kernel_files.h"
#include "web/net_web_browser_cef_instance.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

RTTI_DEFINE_CLASS(NET_WebBrowserCef, "NET_WebBrowserCef", RTTI_Node)
RTTI_DEFINE_CLASS(NET_WebBrowserCef5414, "NET_WebBrowserCef5414", NET_WebBrowserCef)

namespace
{
using Text = NET_WebBrowserCef::Text;
namespace pb = port::browser;

// The largest side of a frame that the browser port makes.
constexpr int32_t kMaxFrameSide = 16384;

// Logs under the RTTI class of NET_WebBrowserCef5414 whatever the caller, so that class's log
// setting decides whether the text appears; where names the method concerned.
void BrowserLog(int32_t level, const char* where, const std::u16string& text)
{
    NET_WebBrowserCef5414::GetStaticClass()->Class_LogIfEnabled(level, where, OS_ToTemp(text));
}

Text TextOf(std::string_view utf8)
{
    return OS_ToString(port::kernel::Utf8ToUtf16(utf8));
}

std::string Utf8Of(const Text& text)
{
    return port::kernel::Utf16ToUtf8(OS_ToView(MOS_StringTemp(text)));
}

std::u16string Wide(std::string_view utf8)
{
    return port::kernel::Utf8ToUtf16(utf8);
}

// A side of the view: at least 2, even, at most the port's largest.
int32_t EvenSide(int32_t side)
{
    // Clamping comes before rounding, and because the limit itself is even the rounding cannot
    // pass it: 0 gives 2, 801 gives 802, 16383 gives 16384 and 20000 gives 16384.
    side = std::min(std::max(side, 2), kMaxFrameSide);
    return side + (side & 1);
}

std::u16string SizeText(int64_t w, int64_t h)
{
    return Wide(std::to_string(w) + " x " + std::to_string(h));
}

// The relays of the views still open, kept until their close is reported (their owner may be gone).
std::vector<std::shared_ptr<NET_WebBrowserCef5414::Relay>>& OpenRelays()
{
    // Allocated once and never freed, so the list is still there for a close reported while static
    // objects are being destroyed.
    static auto* relays = new std::vector<std::shared_ptr<NET_WebBrowserCef5414::Relay>>();
    return *relays;
}
} // namespace

// The port's listener of one view: hands the reports to the browser object while it lives.
struct NET_WebBrowserCef5414::Relay : pb::ViewListener, std::enable_shared_from_this<Relay>
{
    // Not owning. The browser object sets it in its constructor and clears it in its destructor;
    // OnClosed clears it too. Each report tests it first, since the view may go on reporting after
    // the object is gone.
    NET_WebBrowserCef5414* owner = nullptr;

    void OnClosed(pb::View&) override
    {
        // Counted here and not in the owner, so that a page whose owner was destroyed first still
        // leaves the count. The test keeps the count from going below zero.
        if (NET_WebBrowserCef_OpenBrowserCount > 0) --NET_WebBrowserCef_OpenBrowserCount;
        if (owner) owner->OnClosed();
        owner = nullptr;
        // The entry in OpenRelays may be the last reference to this relay. Erasing it here could
        // destroy the relay inside its own call, so the erase is posted and the task holds a
        // reference until it has run.
        std::shared_ptr<Relay> self = shared_from_this();
        NET_PostBrowserTask(
            [self]
            {
                auto& relays = OpenRelays();
                relays.erase(std::remove(relays.begin(), relays.end(), self), relays.end());
            });
    }
    void OnFrame(pb::View&, bool popup, pb::PictureFormat format, std::span<const uint8_t> picture,
                 int32_t width, int32_t height) override
    {
        if (owner) owner->OnFrame(popup, format, picture, width, height);
    }
    // The popup's width and height are not handed on: Compose takes them from the popup bitmap
    // that was painted.
    void OnPopupShown(pb::View&, bool shown, int32_t x, int32_t y, int32_t, int32_t) override
    {
        if (owner) owner->OnPopupShown(shown, x, y);
    }
    void OnTitle(pb::View&, std::string_view title) override
    {
        if (owner) owner->OnTitle(title);
    }
    void OnTooltip(pb::View&, std::string_view text) override
    {
        if (owner) owner->OnTooltip(text);
    }
    void OnCursor(pb::View&, int32_t kind) override
    {
        if (owner) owner->OnCursor(kind);
    }
    void OnLoadingStarted(pb::View&, std::string_view url) override
    {
        if (owner) owner->OnLoadingStarted(url);
    }
    void OnLoadingFinished(pb::View&, std::string_view url) override
    {
        if (owner) owner->OnLoadingFinished(url);
    }
    void OnLoadError(pb::View&, int32_t code, std::string_view text, std::string_view url) override
    {
        if (owner) owner->OnLoadError(code, text, url);
    }
    void OnLinkClicked(pb::View&, std::string_view url) override
    {
        if (owner) owner->OnLinkClicked(url);
    }
    void OnListOpened(pb::View&, const pb::SelectList& list) override
    {
        if (owner) owner->OnListOpened(list);
    }
    void OnPopupRequested(pb::View&, std::string_view url) override
    {
        if (owner) owner->OnPopupRequested(url);
    }
    void OnPageProcessGone(pb::View&, int32_t status) override
    {
        if (owner) owner->OnPageProcessGone(status);
    }
    void OnCopiedText(pb::View&, std::string_view text) override
    {
        if (owner) owner->OnCopiedText(text);
    }
    void OnPageCall(pb::View&, std::string_view name, std::string_view data, std::optional<uint32_t> third,
                    std::string_view url) override
    {
        // The pointer refers to this call's own parameter, so the owner may use it only until
        // OnPageCall returns; null means that the page gave no third value.
        if (owner) owner->OnPageCall(name, data, third ? &*third : nullptr, url);
    }
    void OnNotice(pb::View&, std::string_view text) override
    {
        // A notice is logged even without an owner, for example one that comes while an abandoned
        // page is closing.
        if (owner)
            owner->OnNotice(text);
        else
            BrowserLog(RTTI_Class::LOG_WARN, "NET_WebBrowserCef5414", Wide(text));
    }
};

// ---- NET_WebBrowserCef ----

NET_WebBrowserCef::NET_WebBrowserCef()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

NET_WebBrowserCef::~NET_WebBrowserCef()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The common guard of the calls that need a page. True means m_Browser may be used; false tells
// the caller to return without effect or with an empty answer.
bool NET_WebBrowserCef::HasBrowser(const char* where, const char* message)
{
    if (m_Browser) return true;
    if (MOS_CheckFlag)
    {
        // Cleared before terminating, so that a further failed check, perhaps one made during the
        // termination itself, does not come in here again unless the flag is set anew.
        MOS_CheckFlag = 0;
        MOS_Terminate(where, message);
    }
    return false;
}

// Joins the parts as they stand: function f with arguments 1, 2 gives qxBridge.f(1, 2); and
// nothing is quoted here. Text that is meant as a string must already be a JavaScript literal.
NET_WebBrowserCef::Text NET_WebBrowserCef::PageScript(const Text& function, const Text& arguments)
{
    Text script(MOS_StringTemp(u"qxBridge."));
    script += MOS_StringTemp(function);
    script += MOS_StringTemp(u"(");
    script += MOS_StringTemp(arguments);
    script += MOS_StringTemp(u");");
    return script;
}

// The name is quoted as the data is: a name from a server cannot end the string.
NET_WebBrowserCef::Text NET_WebBrowserCef::ClientToWebScript(const Text& name, const Text& data)
{
    Text quotedName, quotedData;
    OS_QuoteJavaScriptString(quotedName, name);
    OS_QuoteJavaScriptString(quotedData, data);
    Text arguments(quotedName);
    arguments += MOS_StringTemp(u", ");
    arguments += MOS_StringTemp(quotedData);
    return PageScript(Text(MOS_StringTemp(u"c2w")), arguments);
}

// The two integers go in as bare decimal numbers and only the texts are quoted: a = -1 and b = 7
// make the arguments start with -1, 7, followed by the quoted name and data.
NET_WebBrowserCef::Text NET_WebBrowserCef::TunnelAPIScript(int64_t a, uint64_t b, const Text& name,
                                                           const Text& data)
{
    Text quotedName, quotedData;
    OS_QuoteJavaScriptString(quotedName, name);
    OS_QuoteJavaScriptString(quotedData, data);
    Text arguments = OS_ToString(Wide(std::to_string(a) + ", " + std::to_string(b) + ", "));
    arguments += MOS_StringTemp(quotedName);
    arguments += MOS_StringTemp(u", ");
    arguments += MOS_StringTemp(quotedData);
    return PageScript(Text(MOS_StringTemp(u"c2wAPI")), arguments);
}

// Both texts reach the page as code, unquoted, unlike those of CallClientToWeb and
// TunnelAPICallToWeb. The caller has to pass a function name and an argument list that are valid
// JavaScript.
void NET_WebBrowserCef::CallJavaScriptFunction(const Text& function, const Text& arguments)
{
    if (!HasBrowser("NET_WebBrowserCef::CallJavaScriptFunction()")) return;
    RunPageScript(PageScript(function, arguments));
}

// Needs m_Browser to be set: it makes no check itself, and its callers ask HasBrowser first. The
// script is handed over together with the address that the page shows now.
void NET_WebBrowserCef::RunPageScript(const Text& script)
{
    m_Browser->RunScript(Utf8Of(script), m_Browser->CurrentUrl());
}

// ---- NET_WebBrowserCef5414 ----

NET_WebBrowserCef5414::NET_WebBrowserCef5414() : m_Relay(std::make_shared<Relay>())
{
    // The base constructor has counted the object under its own class already, so one browser
    // object appears in the instance counts of both classes.
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Relay->owner = this;
}

NET_WebBrowserCef5414::~NET_WebBrowserCef5414()
{
    // Cut off before the close below, so that no report made during Close reaches an object that
    // is being destroyed. The entry in OpenRelays keeps the relay itself alive until the close is
    // reported.
    m_Relay->owner = nullptr;
    // An owner that did not shut the page down: it closes now; the close is still counted.
    if (m_Browser && m_Browser->IsOpen()) m_Browser->Close();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// The new object has no page yet: CreateWebView or CreateView has to follow before the page calls
// have an effect.
NET_WebBrowserCef* NET_CreateWebBrowserCef()
{
    return new NET_WebBrowserCef5414();
}

void NET_WebBrowserCef5414::CreateWebView(PIG_Point size, int32_t transparent)
{
    if (m_Browser)
    {
        BrowserLog(RTTI_Class::LOG_WARN, "NET_WebBrowserCef5414::CreateWebView", u"the page exists already");
        return;
    }
    // The view is made with even sides, so a request for 801 x 600 makes a page of 802 x 600.
    const int32_t w = EvenSide(size.x), h = EvenSide(size.y);
    std::string why;
    // The view gets a bare pointer to the relay, so something else must keep the relay alive while
    // the view can report; the entry added to OpenRelays below does that.
    std::shared_ptr<pb::View> view =
        NET_GetBrowserHost().CreateView(w, h, transparent != 0, m_Relay.get(), &why);
    if (!view)
    {
        BrowserLog(RTTI_Class::LOG_ERROR, "NET_WebBrowserCef5414::CreateWebView",
                   u"the page was not made: " + Wide(why));
        return;
    }
    m_Browser = std::move(view);
    OpenRelays().push_back(m_Relay);
    ++NET_WebBrowserCef_OpenBrowserCount;
    // Comes after m_Browser is set, because ResizeWebView asks HasBrowser. It records the view's
    // size and the largest area, against which OnPaint checks each frame.
    ResizeWebView(size.x, size.y);
}

// The answer tells whether a page exists, not whether this call made it: a second call logs a
// warning, keeps the first page and still returns 1.
int32_t NET_WebBrowserCef5414::CreateView(PIG_Point size, int32_t flag)
{
    CreateWebView(size, flag);
    return m_Browser ? 1 : 0;
}

void NET_WebBrowserCef5414::LoadUrl(const Text& url)
{
    if (!HasBrowser("NET_WebBrowserCef::LoadUrl()")) return;
    const std::string address = Utf8Of(url);
    // The browser names a blank page's load by the address before it: it is told by the ask.
    m_BlankLoad = address == "about:blank" ? 1 : 0;
    m_Browser->LoadUrl(address);
}

// Hands the text over as a base64 data address, so no character of the HTML needs escaping. The
// second argument is not used.
void NET_WebBrowserCef5414::LoadHTMLString(const Text& html, const Text&)
{
    if (!HasBrowser("NET_WebBrowserCef::LoadHTMLString()")) return;
    m_BlankLoad = 0;
    const std::string bytes = Utf8Of(html);
    std::string url = "data:text/html;base64,";
    const size_t head = url.size();
    url.resize(head + MOS_Base64_EncodedSize(bytes.size()));
    // The buffer is sized by MOS_Base64_EncodedSize and filled with zeros by resize. Base64 text
    // holds no zero character, so the loop after this removes only unused space or a terminator at
    // the end.
    MOS_Base64_EncodeTo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                        url.data() + head);
    while (!url.empty() && url.back() == '\0') url.pop_back();
    m_Browser->LoadUrl(url);
}

// Only starts the close. m_Browser stays set until the relay reports OnClosed, which resets it.
// The list is closed directly and not through CloseList, so the page gets no answer for it.
void NET_WebBrowserCef5414::Shutdown()
{
    if (!HasBrowser("NET_WebBrowserCef::Shutdown()")) return;
    m_List.Close();
    m_Browser->Close();
}

void NET_WebBrowserCef5414::ResizeWebView(int32_t width, int32_t height)
{
    if (!HasBrowser("NET_WebBrowserCef::ResizeWebView()")) return;
    m_ViewWidth = EvenSide(width);
    m_ViewHeight = EvenSide(height);
    // Only ever grows, so a frame painted before the view shrank is still accepted: after 800 x
    // 600 becomes 400 x 300 the limit stays at 480000 pixels.
    m_LargestArea = std::max(m_LargestArea, int64_t(m_ViewWidth) * m_ViewHeight);
    // An open list was laid out for the old size. It is closed with -1, the answer for no choice,
    // before the page is resized.
    if (m_List.IsOpen()) CloseList(-1);
    m_Browser->Resize(m_ViewWidth, m_ViewHeight);
}

void NET_WebBrowserCef5414::Stop()
{
    if (HasBrowser("NET_WebBrowserCef::Stop()")) m_Browser->Stop();
}

void NET_WebBrowserCef5414::Reload(int32_t ignoreCache)
{
    if (HasBrowser("NET_WebBrowserCef::Reload()")) m_Browser->Reload(ignoreCache != 0);
}

bool NET_WebBrowserCef5414::CanGoBack()
{
    return HasBrowser("NET_WebBrowserCef::CanGoBack()") && m_Browser->CanGoBack();
}

void NET_WebBrowserCef5414::NavigateBack()
{
    if (HasBrowser("NET_WebBrowserCef::NavigateBack()")) m_Browser->GoBack();
}

bool NET_WebBrowserCef5414::CanGoForward()
{
    return HasBrowser("NET_WebBrowserCef::CanGoForward()") && m_Browser->CanGoForward();
}

void NET_WebBrowserCef5414::NavigateForward()
{
    if (HasBrowser("NET_WebBrowserCef::NavigateForward()")) m_Browser->GoForward();
}

void NET_WebBrowserCef5414::SetFocus(int32_t focus)
{
    if (!HasBrowser("NET_WebBrowserCef::SetFocus()")) return;
    // Losing the focus closes an open list without a choice, and the page gets that answer before
    // it is told about the focus.
    if (!focus && m_List.IsOpen()) CloseList(-1);
    m_Browser->SetFocus(focus != 0);
}

void NET_WebBrowserCef5414::Cut()
{
    if (HasBrowser("NET_WebBrowserCef::Cut()")) m_Browser->Edit(pb::EditCommand::kCut);
}

void NET_WebBrowserCef5414::Copy()
{
    if (HasBrowser("NET_WebBrowserCef::Copy()")) m_Browser->Edit(pb::EditCommand::kCopy);
}

// The clipboard is read on this side and its text goes along with the command. With no OS instance
// the command is still sent, with empty text.
void NET_WebBrowserCef5414::Paste()
{
    if (!HasBrowser("NET_WebBrowserCef::Paste()")) return;
    Text clipboard;
    if (OS_Windows* os = OS_GetInstance()) os->OS_GetClipboardText(clipboard);
    m_Browser->Edit(pb::EditCommand::kPaste, Utf8Of(clipboard));
}

void NET_WebBrowserCef5414::SelectAll()
{
    if (HasBrowser("NET_WebBrowserCef::SelectAll()")) m_Browser->Edit(pb::EditCommand::kSelectAll);
}

void NET_WebBrowserCef5414::Undo()
{
    if (HasBrowser("NET_WebBrowserCef::Undo()")) m_Browser->Edit(pb::EditCommand::kUndo);
}

void NET_WebBrowserCef5414::Redo()
{
    if (HasBrowser("NET_WebBrowserCef::Redo()")) m_Browser->Edit(pb::EditCommand::kRedo);
}

NET_WebBrowserCef::Text NET_WebBrowserCef5414::GetCurrentURL()
{
    if (!HasBrowser("NET_WebBrowserCef::GetCurrentURL()")) return Text();
    return TextOf(m_Browser->CurrentUrl());
}

void NET_WebBrowserCef5414::CallClientToWeb(const Text& name, const Text& data)
{
    if (HasBrowser("NET_WebBrowserCef::CallClientToWeb()", "Browser view not set"))
        RunPageScript(ClientToWebScript(name, data));
}

void NET_WebBrowserCef5414::TunnelAPICallToWeb(int64_t a, uint64_t b, const Text& name, const Text& data)
{
    if (HasBrowser("NET_WebBrowserCef::TunnelAPICallToWeb()", "Browser view not set"))
        RunPageScript(TunnelAPIScript(a, b, name, data));
}

// The point counts from the top left, while the output holds its bottom row first: in a bitmap 100
// high, y = 0 reads row 99. A point outside, or any point before the first frame, answers false,
// that is, not transparent.
bool NET_WebBrowserCef5414::IsTransparentAt(PIG_Point point, uint8_t threshold)
{
    const int32_t w = m_OutputBitmap.Bitmap_GetWidth(), h = m_OutputBitmap.Bitmap_GetHeight();
    if (point.x < 0 || point.y < 0 || point.x >= w || point.y >= h) return false;
    return m_OutputBitmap.Bitmap_At(point.x, h - 1 - point.y).a <= threshold;
}

void NET_WebBrowserCef5414::InjectMouseEvent(const OS_InputMessage& message)
{
    if (!HasBrowser("NET_WebBrowserCef::InjectMouseEvent()")) return;
    // An open list sees the event first. What it takes never reaches the page; what it ignores
    // goes on as usual.
    if (m_List.IsOpen() && ListTakes(m_List.Mouse(message))) return;
    const int32_t x = int32_t(message.m_Position.x), y = int32_t(message.m_Position.y);
    const bool left = (message.m_Flags & 1) != 0;
    switch (message.m_Type)
    {
    case OS_InputMessage::MT_MOUSEMOVE:
        m_Browser->SendMouse(pb::MouseKind::kMove, x, y, left);
        break;
    case OS_InputMessage::MT_MOUSELBUTTONUP:
        m_Browser->SendMouse(pb::MouseKind::kUp, x, y, left);
        break;
    case OS_InputMessage::MT_MOUSELBUTTONDOWN:
        m_Browser->SendMouse(pb::MouseKind::kDown, x, y, left);
        break;
    case OS_InputMessage::MT_MOUSEWHEEL:
        m_Browser->SendMouse(pb::MouseKind::kWheel, x, y, false, message.m_WheelDelta);
        break;
    case OS_InputMessage::MT_MOUSELEAVE:
        // The pointer has left the view, so a position outside it is sent instead of the message's
        // own.
        m_Browser->SendMouse(pb::MouseKind::kLeave, -1, -1, false);
        break;
    default:
        break;
    }
}

void NET_WebBrowserCef5414::InjectKeyboardEvent(const OS_InputMessage& message)
{
    if (!HasBrowser("NET_WebBrowserCef::InjectKeyboardEvent()")) return;
    if (m_List.IsOpen() && ListTakes(m_List.Key(message))) return;
    m_Browser->SendKey(KeyEventOf(message));
}

// Builds the browser's key event from the three values of a window message: its number, wParam and
// lParam. The modifiers are asked from the desktop at the time of the call, and without an OS
// instance they are left as the event was created.
pb::KeyEvent NET_WebBrowserCef5414::KeyEventOf(const OS_InputMessage& message)
{
    const uint32_t number = message.m_KeyData[0], wParam = message.m_KeyData[1],
                   lParam = message.m_KeyData[2];
    pb::KeyEvent key;
    // These are the Windows key message numbers: 0x100 and 0x104 are presses, 0x101 and 0x105
    // releases. Any other number, 0x106 among them, is passed as a character.
    if (number == 0x101 || number == 0x105)
        key.kind = pb::KeyKind::kUp;
    else if (number == 0x100 || number == 0x104)
        key.kind = pb::KeyKind::kRawDown;
    else
        key.kind = pb::KeyKind::kChar;
    key.windowsKeyCode = int32_t(wParam);
    key.nativeKeyCode = int32_t(lParam);
    key.systemKey = number == 0x104 || number == 0x105 || number == 0x106;
    // The desktop has resolved the character already: a char event carries it.
    if (key.kind == pb::KeyKind::kChar) key.character = char16_t(wParam);
    OS_Windows* os = OS_GetInstance();
    if (!os) return key;
    // Each mask joins a bit for the key with a bit for its side, 0x400 for the first query and
    // 0x800 for the second. Both Shift keys together give 0xC02.
    if (os->OS_IsShiftDown(1, 0)) key.modifiers |= 0x402;
    if (os->OS_IsShiftDown(0, 1)) key.modifiers |= 0x802;
    if (os->OS_IsControlDown(1, 0)) key.modifiers |= 0x404;
    if (os->OS_IsControlDown(0, 1)) key.modifiers |= 0x804;
    if (os->OS_IsAltDown(1, 0)) key.modifiers |= 0x408;
    if (os->OS_IsAltDown(0, 1)) key.modifiers |= 0x808;
    if (os->OS_IsWindowsKeyDown(1, 0)) key.modifiers |= 0x480;
    if (os->OS_IsWindowsKeyDown(0, 1)) key.modifiers |= 0x880;
    // AltGr: a character typed with the right Alt key held (the desktop reads Control with it as AltGr).
    if (key.kind == pb::KeyKind::kChar && os->OS_IsAltDown(0, 1))
        key.modifiers = (key.modifiers & ~uint32_t(0x04 | 0x08)) | 0x1000;
    return key;
}

NET_WebBrowserCef::Text NET_WebBrowserCef5414::GetErrorCodeText(int32_t code)
{
    return TextOf(pb::ErrorName(code));
}

// Fires at most once for all frames composed since the last call; force fires even when there was
// none. The null rectangles name no changed part. The event gets the address of m_OutputBitmap,
// whose pixels may change with the next frame.
void NET_WebBrowserCef5414::DeliverPaint(int32_t force)
{
    if (m_FramePainted || force)
    {
        const PIG_Bitmap32* bitmap = &m_OutputBitmap;
        const Rectangles* rectangles = nullptr;
        BitmapUpdated.Event_Fire(bitmap, rectangles);
    }
    m_FramePainted = 0;
}

// ---- the page's reports ----

void NET_WebBrowserCef5414::OnFrame(bool popup, pb::PictureFormat format, std::span<const uint8_t> picture,
                                    int32_t width, int32_t height)
{
    OnPaint(popup ? 1 : 0, format, picture, width, height);
}

void NET_WebBrowserCef5414::OnPaint(int32_t type, pb::PictureFormat format, std::span<const uint8_t> picture,
                                    int32_t width, int32_t height)
{
    if (type != 0 && type != 1)
    {
        BrowserLog(RTTI_Class::LOG_ERROR, "NET_WebBrowserCef5414::OnPaint", u"unsupported type!");
        return;
    }
    // Sizes are checked before anything is made for the frame: never beyond the largest view.
    if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide ||
        int64_t(width) * height > m_LargestArea)
    {
        BrowserLog(RTTI_Class::LOG_ERROR, "NET_WebBrowserCef5414::OnPaint",
                   u"frame of " + SizeText(width, height) + u" refused for a view of " +
                       SizeText(m_ViewWidth, m_ViewHeight));
        return;
    }
    // Read into the spare bitmap of its kind, rows bottom first as the output holds them: a frame
    // that fails leaves the last good one.
    PIG_Bitmap32& target = type == 0 ? m_ViewBitmaps[1 - m_View] : m_PopupBitmaps[1 - m_Popup];
    const PIG_Point expected{width, height};
    PIG_Point size{0, 0};
    int32_t read = 0;
    if (format == pb::PictureFormat::kPng)
    {
        m_PngRead.m_Bytes = picture;
        m_PngRead.m_Bitmap = &target;
        m_PngRead.m_Direct = 1;
        m_PngRead.m_BottomFirst = 1;
        m_PngRead.m_ChunkChecksOnly = 1;
        m_PngRead.m_Expected = expected;
        read = PIG_ReadPng(m_PngRead, MOS_StringTemp(u"PIG_Picture::Picture_Open()"));
        size = m_PngRead.m_Size;
        // The picture belongs to the caller and lasts only for this call, so the kept reader must
        // not go on pointing at it.
        m_PngRead.m_Bytes = {};
    }
    else
    {
        // An answer of 1 is a complete read and a negative one asks for the other reader. size
        // then already holds what the header says, which the next test relies on.
        read = m_JpegFrames.JpegFrame_Read(picture, expected, 1, target, size);
        // Another colour model of another size than reported is dropped on its header.
        if (read < 0 && size != expected) read = 0;
        if (read < 0)
        {
            // Another colour model: the picture reader's way, over a copy of the bytes.
            PIG_PictureJPG jpeg(&target);
            jpeg.PictureJPG_SetLibjpegOnly(1);
            jpeg.Picture_SetSpareTarget(1);
            m_FrameBytes.assign(picture.begin(), picture.end());
            read = jpeg.Picture_Open(m_FrameBytes, 0, uint32_t(int64_t(width) * height), 0);
            size = read ? target.Bitmap_GetSize() : PIG_Point{0, 0};
        }
    }
    // Both tests are needed: a picture can be read without error and still differ in size from the
    // report, and Compose takes its dimensions from the bitmap.
    if (read != 1 || size != expected)
    {
        // A picture read whole or its header only: its size when that is not the reported one.
        const bool otherSize = size != expected && size != PIG_Point{0, 0};
        BrowserLog(RTTI_Class::LOG_ERROR, "NET_WebBrowserCef5414::OnPaint",
                   u"frame dropped: reported " + SizeText(width, height) + u", read " +
                       (otherSize ? SizeText(size.x, size.y) : std::u16string(u"nothing")));
        return;
    }
    if (type == 0)
        m_View = 1 - m_View;
    else
        m_Popup = 1 - m_Popup;
    Compose();
}

// Makes the output from the current view and popup bitmaps and marks it as new for DeliverPaint.
// Until a first view frame has arrived there is nothing to compose, and it returns with the output
// unchanged.
void NET_WebBrowserCef5414::Compose()
{
    PIG_Bitmap32& view = m_ViewBitmaps[m_View];
    const PIG_Bitmap32& popup = m_PopupBitmaps[m_Popup];
    const int32_t vw = view.Bitmap_GetWidth(), vh = view.Bitmap_GetHeight();
    const int32_t pw = popup.Bitmap_GetWidth(), ph = popup.Bitmap_GetHeight();
    if (vw <= 0 || vh <= 0) return;
    if (pw > 0 && ph > 0 && m_PopupX >= 0 && m_PopupY >= 0 && m_PopupX < vw && m_PopupY < vh)
    {
        // The popup goes over a copy of the view, so that the view stays as painted when the popup
        // closes before the next frame. Both hold their rows bottom first: the popup's top row y goes
        // to the view's row y + its top.
        if (m_ComposedBitmap.Bitmap_GetWidth() != vw || m_ComposedBitmap.Bitmap_GetHeight() != vh)
            m_ComposedBitmap.Reconstruct(vw, vh);
        for (int32_t y = 0; y < vh; ++y)
            std::memcpy(m_ComposedBitmap.Bitmap_GetRow(y), view.Bitmap_GetRow(y),
                        size_t(vw) * sizeof(PIG_Color::BGRA_U8));
        // The popup is cut at the view's right and bottom edges. In a view of 800 x 600, a popup
        // of 200 x 100 at (700, 550) keeps 100 x 50, and its top row, row 99 of its bitmap, goes
        // to view row 49.
        const int32_t cw = std::min(pw, vw - m_PopupX), ch = std::min(ph, vh - m_PopupY);
        for (int32_t y = 0; y < ch; ++y)
            std::memcpy(&m_ComposedBitmap.Bitmap_At(m_PopupX, vh - 1 - (m_PopupY + y)),
                        popup.Bitmap_GetRow(ph - 1 - y), size_t(cw) * sizeof(PIG_Color::BGRA_U8));
        m_OutputBitmap.Bitmap_Attach(m_ComposedBitmap.Bitmap_GetPixels(), vw, vh,
                                     m_ComposedBitmap.Bitmap_GetStride());
    }
    else
    {
        // The output is the view itself; the next frame is read into the other bitmap.
        m_OutputBitmap.Bitmap_Attach(view.Bitmap_GetPixels(), vw, vh, view.Bitmap_GetStride());
    }
    m_FramePainted = 1;
}

// Showing only stores the position; the pixels come with a popup frame. Hiding drops the bitmap
// and the position but composes nothing, so the output changes with the next frame.
void NET_WebBrowserCef5414::OnPopupShown(bool shown, int32_t x, int32_t y)
{
    if (!shown)
    {
        m_PopupBitmaps[m_Popup] = PIG_Bitmap32();
        m_PopupX = m_PopupY = -1;
        return;
    }
    m_PopupX = x;
    m_PopupY = y;
}

void NET_WebBrowserCef5414::OnTitle(std::string_view title)
{
    PageTitleChanged.Event_Fire(TextOf(title));
}

void NET_WebBrowserCef5414::OnTooltip(std::string_view text)
{
    TooltipTextChanged.Event_Fire(TextOf(text));
}

void NET_WebBrowserCef5414::OnCursor(int32_t kind)
{
    // Only 0 to 13 are converted to the enumeration; any other kind shows the default arrow.
    const CEF_CURSOR_TYPE cursor = kind >= 0 && kind <= 13 ? CEF_CURSOR_TYPE(kind) : CT_ARROW_DEFAULT;
    CursorChanged.Event_Fire(cursor);
}

void NET_WebBrowserCef5414::OnLoadingStarted(std::string_view url)
{
    // A new document has no open list.
    if (m_List.IsOpen()) CloseList(-1);
    if (url == "about:blank" || url.empty() || m_BlankLoad) return;
    const int32_t loading = 1;
    IsNowLoading.Event_Fire(loading);
}

void NET_WebBrowserCef5414::OnLoadingFinished(std::string_view url)
{
    // Taken and cleared before the test, so the mark covers one load only and the next real page
    // is reported again.
    const int32_t blank = m_BlankLoad;
    m_BlankLoad = 0;
    if (url == "about:blank" || url.empty() || blank) return;
    const int32_t loading = 0;
    IsNowLoading.Event_Fire(loading);
}

void NET_WebBrowserCef5414::OnLoadError(int32_t code, std::string_view text, std::string_view url)
{
    // Code -3 is passed over entirely: no log entry, no HasLoadError, and no end of loading from
    // this report.
    if (code == -3) return;
    BrowserLog(RTTI_Class::LOG_ERROR, "NET_WebBrowserCef5414::OnLoadError",
               u"entered for THIS browser's main frame. error = " + Wide(std::to_string(code)) + u" url = " +
                   Wide(url) + u" text = " + Wide(text));
    // Listeners hear that loading has ended before they hear of the error.
    const int32_t loading = 0;
    IsNowLoading.Event_Fire(loading);
    HasLoadError.Event_Fire(code, TextOf(text));
}

void NET_WebBrowserCef5414::OnLinkClicked(std::string_view url)
{
    LinkClicked.Event_Fire(TextOf(url));
}

void NET_WebBrowserCef5414::OnListOpened(const pb::SelectList& list)
{
    if (!m_Browser) return;
    static const MOS_FileName kListFont("gui\\font\\sans_10pt");
    m_List.Open(list, m_ViewWidth, m_ViewHeight,
                PIG_FontManager::FontManager_GetInstance()->GetFont(kListFont, 0));
    ShowList();
}

// Draws into the popup bitmap in use, not the spare one, and composes at once, so a list appears
// without waiting for a frame from the page. It is called again after each change in the list.
void NET_WebBrowserCef5414::ShowList()
{
    // The list draws its top row first; a popup bitmap holds its rows bottom first, as frames do.
    m_List.Draw(m_PopupBitmaps[m_Popup]);
    m_PopupBitmaps[m_Popup].Bitmap_FlipVertical();
    m_PopupX = m_List.Box().left;
    m_PopupY = m_List.Box().top;
    Compose();
}

// Takes the list off the output before the page is answered. choice is the chosen item, or -1 when
// the list was closed without one.
void NET_WebBrowserCef5414::CloseList(int32_t choice)
{
    m_List.Close();
    m_PopupBitmaps[m_Popup] = PIG_Bitmap32();
    m_PopupX = m_PopupY = -1;
    Compose();
    if (m_Browser) m_Browser->ChooseListItem(choice);
}

// Carries out what the list answered to an input event and tells whether the event is used up;
// only kIgnored lets it go on to the page.
bool NET_WebBrowserCef5414::ListTakes(NET_WebSelectList::Answer answer)
{
    switch (answer)
    {
    case NET_WebSelectList::Answer::kIgnored:
        return false;
    case NET_WebSelectList::Answer::kKept:
        return true;
    case NET_WebSelectList::Answer::kRedraw:
        ShowList();
        return true;
    case NET_WebSelectList::Answer::kChosen:
        // Chosen() is evaluated before CloseList runs, so the choice is read while the list is
        // still open.
        CloseList(m_List.Chosen());
        return true;
    case NET_WebSelectList::Answer::kClosed:
        CloseList(-1);
        return true;
    }
    return true;
}

void NET_WebBrowserCef5414::OnPopupRequested(std::string_view url)
{
    if (url.empty()) return;
    // Fired from the next message-loop work, after the report has returned.
    std::shared_ptr<Relay> relay = m_Relay;
    NET_PostBrowserTask(
        [relay, link = TextOf(url)]
        {
            if (relay->owner) relay->owner->OpenExternalLink.Event_Fire(link);
        });
}

void NET_WebBrowserCef5414::OnPageProcessGone(int32_t status)
{
    static const char16_t* const kNames[] = {u" TS_ABNORMAL_TERMINATION", u"TS_PROCESS_WAS_KILLED",
                                             u"TS_PROCESS_CRASHED", u"TS_PROCESS_OOM"};
    BrowserLog(RTTI_Class::LOG_ERROR, "NET_WebBrowserCef5414::OnRenderProcessTerminated",
               status >= 0 && status <= 3 ? kNames[status] : u"unhandled");
    // Fired for every status, including those the table does not name. The page object is kept:
    // only OnClosed resets m_Browser.
    HasCrashed.Event_Fire();
}

void NET_WebBrowserCef5414::OnCopiedText(std::string_view text)
{
    if (OS_Windows* os = OS_GetInstance()) os->OS_SetClipboardText(OS_ToTemp(Wide(text)));
}

void NET_WebBrowserCef5414::OnPageCall(std::string_view name, std::string_view data, const uint32_t* third,
                                       std::string_view url)
{
    const Text callName = TextOf(name), callData = TextOf(data);
    // Holds the calling page's address only while the event below runs, and is emptied afterwards,
    // so a handler that needs it later has to keep a copy.
    m_PageCallURL = TextOf(url);
    // Only a third value of exactly 1 selects the web-to-web event. A missing value or any other
    // number goes to the client, whose handlers get pointers to local texts that end with this
    // call.
    if (third && *third == 1)
        CallbackWebToWeb.Event_Fire(callName, callData);
    else
    {
        const Text* name = &callName;
        const Text* text = &callData;
        CallbackWebToClient.Event_Fire(name, text);
    }
    m_PageCallURL = Text();
}

void NET_WebBrowserCef5414::OnNotice(std::string_view text)
{
    BrowserLog(RTTI_Class::LOG_WARN, "NET_WebBrowserCef5414", Wide(text));
}

// Reached through the relay when the view reports its close. From here on HasBrowser fails, so
// later page calls find no page.
void NET_WebBrowserCef5414::OnClosed()
{
    m_List.Close();
    m_Browser.reset();
}
