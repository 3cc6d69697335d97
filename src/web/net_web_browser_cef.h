// The off-screen browser: one web page rendered without a window into a 32-bit bitmap that the
// client draws itself, fed with the client's input, and the calls between the page and the
// client. NET_WebBrowserCef is what the owners use; NET_WebBrowserCef5414 runs it on the process's
// browser (web/net_web_browser_cef_instance.h). Main thread only: the page's reports arrive in
// NET_DoBrowserMessageLoopWork.
#pragma once

#include "base/con_array.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "picture/pig_picture_jpg.h"
#include "picture/pig_picture_png.h"
#include "platform/os_input_message.h"
#include "port/browser/browser_host.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/embeds/emb_video.h"
#include "web/net_web_select_list.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace EVS_Tag
{
struct BrowserHasLoadError;
struct BrowserPageTitleChanged;
struct BrowserTooltipTextChanged;
struct BrowserCursorChanged;
struct BrowserLinkClicked;
struct BrowserOpenExternalLink;
struct BrowserHasCrashed;
struct BrowserCallbackWebToWeb;
} // namespace EVS_Tag

class NET_WebBrowserCef : public SGS_SceneWebView
{
    RTTI_DECLARE_CLASS(NET_WebBrowserCef)

public:
    using Text = MOS_StringT<24, 1>;
    using Rectangles = CON_Array1D<PIG_Rectangle>;

    // The page's cursor; CT_ARROW_DEFAULT also stands for every cursor not in the table.
    enum CEF_CURSOR_TYPE : int32_t
    {
        CT_ARROW = 0,
        CT_CROSS = 1,
        CT_HAND = 2,
        CT_IBEAM = 3,
        CT_WAIT = 4,
        CT_HELP = 5,
        CT_SIZENWSE = 6,
        CT_SIZENESW = 7,
        CT_SIZEWE = 8,
        CT_SIZENS = 9,
        CT_SIZEALL = 10,
        CT_NO = 11,
        CT_NONE = 12,
        CT_ARROW_DEFAULT = 13,
    };

    NET_WebBrowserCef();
    ~NET_WebBrowserCef() override;

    virtual void CreateWebView(PIG_Point size, int32_t transparent) = 0;
    // Whether CreateWebView made the page; every other call needs it.
    virtual bool HasPage() const { return m_Browser != nullptr; }
    void LoadUrl(const Text& url) override = 0;
    // The base URL is not used.
    virtual void LoadHTMLString(const Text& html, const Text& baseUrl) = 0;
    // Closes the page; the close completes in a later message-loop work.
    void Shutdown() override = 0;
    // Each side raised to at least 2 and made even.
    void ResizeWebView(int32_t width, int32_t height) override = 0;
    virtual void Stop() = 0;
    virtual void Reload(int32_t ignoreCache) = 0;
    virtual bool CanGoBack() = 0;
    virtual void NavigateBack() = 0;
    virtual bool CanGoForward() = 0;
    virtual void NavigateForward() = 0;
    virtual void SetFocus(int32_t focus) = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void SelectAll() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual Text GetCurrentURL() = 0;
    void CallClientToWeb(const Text& name, const Text& data) override = 0;
    virtual void TunnelAPICallToWeb(int64_t a, uint64_t b, const Text& name, const Text& data) = 0;
    // Whether the page point lies on the last frame with an alpha of at most threshold.
    virtual bool IsTransparentAt(PIG_Point point, uint8_t threshold) = 0;
    virtual PIG_Point GetWebViewSize() = 0;
    virtual void InjectMouseEvent(const OS_InputMessage& message) = 0;
    virtual void InjectKeyboardEvent(const OS_InputMessage& message) = 0;
    // "ERR_CONNECTION_REFUSED" for -102; empty for an unknown code.
    virtual Text GetErrorCodeText(int32_t code) = 0;
    // Fires BitmapUpdated when a frame was painted since the last call, or when forced.
    virtual void DeliverPaint(int32_t force) = 0;

    // Runs "qxBridge.<function>(<arguments>);" in the main frame.
    void CallJavaScriptFunction(const Text& function, const Text& arguments);
    // The script texts that these calls run.
    static Text PageScript(const Text& function, const Text& arguments);
    static Text ClientToWebScript(const Text& name, const Text& data);
    static Text TunnelAPIScript(int64_t a, uint64_t b, const Text& name, const Text& data);
    // While CallbackWebToClient or CallbackWebToWeb fires: the address of the calling document;
    // empty at any other time.
    const Text& GetPageCallURL() const { return m_PageCallURL; }

    // BitmapUpdated, IsNowLoading and CallbackWebToClient are the web view's: the frame comes with
    // its rows bottom first and a null rectangle list (all of it changed); a page call's name and
    // data are valid while it fires.
    EVS_Event2<int32_t, Text, NET_WebBrowserCef, EVS_Tag::BrowserHasLoadError> HasLoadError;
    EVS_Event1<Text, NET_WebBrowserCef, EVS_Tag::BrowserPageTitleChanged> PageTitleChanged;
    EVS_Event1<Text, NET_WebBrowserCef, EVS_Tag::BrowserTooltipTextChanged> TooltipTextChanged;
    EVS_Event1<CEF_CURSOR_TYPE, NET_WebBrowserCef, EVS_Tag::BrowserCursorChanged> CursorChanged;
    EVS_Event1<Text, NET_WebBrowserCef, EVS_Tag::BrowserLinkClicked> LinkClicked;
    EVS_Event1<Text, NET_WebBrowserCef, EVS_Tag::BrowserOpenExternalLink> OpenExternalLink;
    EVS_Event0<NET_WebBrowserCef, EVS_Tag::BrowserHasCrashed> HasCrashed;
    EVS_Event2<Text, Text, NET_WebBrowserCef, EVS_Tag::BrowserCallbackWebToWeb> CallbackWebToWeb;

protected:
    // Stops the program while the check flag is on and there is no page; false without a page.
    bool HasBrowser(const char* where, const char* message = "Browser window not set");
    void RunPageScript(const Text& script);

    std::shared_ptr<port::browser::View> m_Browser;
    Text m_PageCallURL;
};

class NET_WebBrowserCef5414 : public NET_WebBrowserCef
{
    RTTI_DECLARE_CLASS(NET_WebBrowserCef5414)

public:
    NET_WebBrowserCef5414();
    ~NET_WebBrowserCef5414() override;

    void CreateWebView(PIG_Point size, int32_t transparent) override;
    void LoadUrl(const Text& url) override;
    void LoadHTMLString(const Text& html, const Text& baseUrl) override;
    void Shutdown() override;
    void ResizeWebView(int32_t width, int32_t height) override;
    void Stop() override;
    void Reload(int32_t ignoreCache) override;
    bool CanGoBack() override;
    void NavigateBack() override;
    bool CanGoForward() override;
    void NavigateForward() override;
    void SetFocus(int32_t focus) override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void SelectAll() override;
    void Undo() override;
    void Redo() override;
    Text GetCurrentURL() override;
    void CallClientToWeb(const Text& name, const Text& data) override;
    void TunnelAPICallToWeb(int64_t a, uint64_t b, const Text& name, const Text& data) override;
    bool IsTransparentAt(PIG_Point point, uint8_t threshold) override;
    PIG_Point GetWebViewSize() override { return {m_ViewWidth, m_ViewHeight}; }
    void InjectMouseEvent(const OS_InputMessage& message) override;
    void InjectKeyboardEvent(const OS_InputMessage& message) override;
    // The key event of an MT_KEYRAW message, its modifiers from the platform's key states.
    static port::browser::KeyEvent KeyEventOf(const OS_InputMessage& message);
    Text GetErrorCodeText(int32_t code) override;
    void DeliverPaint(int32_t force) override;

    // The page's reports, as the browser port gives them (the relay calls these; tests hand
    // made-up reports to them directly).
    void OnFrame(bool popup, port::browser::PictureFormat format, std::span<const uint8_t> picture,
                 int32_t width, int32_t height);
    // A frame of a kind other than view (0) and popup (1) is refused.
    void OnPaint(int32_t type, port::browser::PictureFormat format, std::span<const uint8_t> picture,
                 int32_t width, int32_t height);
    void OnPopupShown(bool shown, int32_t x, int32_t y);
    void OnTitle(std::string_view title);
    void OnTooltip(std::string_view text);
    void OnCursor(int32_t kind);
    void OnLoadingStarted(std::string_view url);
    void OnLoadingFinished(std::string_view url);
    void OnLoadError(int32_t code, std::string_view text, std::string_view url);
    void OnLinkClicked(std::string_view url);
    // The page's drop-down list opened: the client's list window shows it over the page and takes
    // the mouse and the keys until a choice or a close is told to the page.
    void OnListOpened(const port::browser::SelectList& list);
    void OnPopupRequested(std::string_view url);
    void OnPageProcessGone(int32_t status);
    void OnCopiedText(std::string_view text);
    void OnPageCall(std::string_view name, std::string_view data, const uint32_t* third,
                    std::string_view url);
    void OnNotice(std::string_view text);
    void OnClosed();

    // The operations of the scene layer's web view: CreateWebView answering 1 when the page was
    // made, the stored view size, DeliverPaint.
    int32_t CreateView(PIG_Point size, int32_t flag) override;
    PIG_Point GetViewSize() const override { return {m_ViewWidth, m_ViewHeight}; }
    void DeliverBitmap(int32_t force) override { DeliverPaint(force); }

    // The port's view (null before CreateWebView and after the close).
    const std::shared_ptr<port::browser::View>& GetPortView() const { return m_Browser; }
    const PIG_Bitmap32& GetOutputBitmap() const { return m_OutputBitmap; }
    const NET_WebSelectList& GetOpenList() const { return m_List; }

    struct Relay;

private:
    void Compose();
    // Draws the open list as the popup of the view.
    void ShowList();
    // Closes the open list and tells the page the choice (-1: none).
    void CloseList(int32_t choice);
    // Hands an input message to the open list; true when the list took it.
    bool ListTakes(NET_WebSelectList::Answer answer);

    std::shared_ptr<Relay> m_Relay;
    int32_t m_ViewWidth = 2;
    int32_t m_ViewHeight = 2;
    int32_t m_PopupX = -1;
    int32_t m_PopupY = -1;
    int64_t m_LargestArea = 4;
    // The view and the popup as last painted (rows bottom first), each beside a spare that the next
    // frame is read into.
    PIG_Bitmap32 m_ViewBitmaps[2];
    PIG_Bitmap32 m_PopupBitmaps[2];
    int32_t m_View = 0;
    int32_t m_Popup = 0;
    PIG_Bitmap32 m_OutputBitmap; // rows bottom first; a view on m_ViewBitmaps[m_View] or m_ComposedBitmap
    PIG_Bitmap32 m_ComposedBitmap; // the view with the open popup over it
    // The frame readers, kept from one frame to the next.
    PIG_JpegFrameReader m_JpegFrames;
    PIG_PngRead m_PngRead;
    std::vector<uint8_t> m_FrameBytes; // a frame's bytes for the picture reader's way
    int32_t m_FramePainted = 0;
    int32_t m_BlankLoad = 0; // a load of "about:blank" asked and not finished
    NET_WebSelectList m_List;
};

// A new browser (a NET_WebBrowserCef5414); the caller owns it and calls Shutdown before it drops it.
NET_WebBrowserCef* NET_CreateWebBrowserCef();
