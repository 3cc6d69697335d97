// A browser panel of a scene: a scene window that shows a web page, with the page's commands
// checked against the page that sends them and a local error page for failed loads. Main thread only.
#pragma once

#include "platform/os_input_message.h"
#include "ui/usi_node_bitmap.h"
#include "web/net_web_browser_cef.h"
#include "windows/sgs_menu.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class NET_WebBrowserCef;
class OS_InputMessage;
class USI_Node_Bitmap;

namespace EVS_Tag
{
struct WindowFrameResized;
}
class SGI_InterfaceController;
class USI_Node;
class JSN_Json;

class SGS_WebBrowserCef : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_WebBrowserCef)

public:
    // Longest "tarvo:" command a page may hand over.
    static constexpr int32_t kMaxPageCommand = 2048;
    // Largest local error page read.
    static constexpr size_t kMaxErrorPage = 1024 * 1024;

    SGS_WebBrowserCef();
    // Shuts the browser down and tells the tutorial hub the panel is closed (content types 0 to 4).
    ~SGS_WebBrowserCef() override;

    // What the panel shows: 0 and 4 the large panels, 2 DJ, 3 quiz, 5 none.
    enum BROWSER_CONTENT_TYPE : int32_t
    {
        BCT_MAXI = 0,
        BCT_DJ = 2,
        BCT_QUIZ = 3,
        BCT_MAXI_OWN = 4,
        BCT_NONE = 5,
    };

    // Loads the layout at the position, makes the browser (WebBrowser_NewBrowser) on the address
    // with the canvas size, connects the input and the browser's reports, lays the frame out and,
    // with show, shows the panel.
    void WebBrowser_Start(const Text& url, const PIG_Point& canvasSize, int32_t contentType,
                          const PIG_Point& position, int32_t connectWebToClient, int32_t show);
    // A started panel on a new address and size, shown again.
    void WebBrowser_Open(const Text& url, const PIG_Point& canvasSize, int32_t contentType);
    // The layout's margins around "CanvasGuide"; answers the close button's margin, 0 when the
    // layout lacks "WindowFrame", "CanvasGuide" or "Controls".
    virtual float WebBrowser_MeasureLayout();
    // Lays the frame out around a canvas of the size (at least 128 x 32, even); with keepCentred
    // the panel keeps its centre. Fires WindowFrameResized.
    virtual void WebBrowser_SetCanvasSize(const PIG_Point& size, int32_t keepCentred);
    virtual int32_t WebBrowser_KeepsCentred() { return 1; }
    // 1 gives the page a transparent background and the canvas a non-opaque bitmap.
    virtual int32_t WebBrowser_IsTransparent() { return 0; }
    int32_t WebBrowser_GetContentType() const { return m_ContentType; }
    const PIG_Point& WebBrowser_GetCanvasSize() const { return m_CanvasSize; }
    int32_t WebBrowser_GetCursor() const { return m_Cursor; }
    const Text& WebBrowser_GetTooltip() const { return m_Tooltip; }
    // The address as the log may show it: without its query and fragment.
    static Text WebBrowser_LoggedAddress(const Text& url);
    // The address with the parameter after "?", or after "&" when it already has a query.
    static Text WebBrowser_AppendUrlParameter(const Text& url, const Text& parameter);
    // "c2w_version=" and the program's version ("unknown" without the platform object).
    static Text WebBrowser_GetVersionParameter();
    // The caller's scheme, host and port: what a log line may say of a page.
    static Text WebBrowser_CallerOrigin(const Text& url);
    // The page command's name equals the lower-case name, 'A' to 'Z' taken as lower case.
    static bool WebBrowser_IsCommand(const Text& name, std::u16string_view lower);
    // The frame's size on the screen: a scalable bitmap's size, else its extent times its scale.
    static MAT_Vector2 WebBrowser_FrameSize(USI_Node* node);
    // The page's JSON data read into the document, quietly; false for empty or bad data.
    static bool WebBrowser_ReadPageData(const Text& data, JSN_Json& document);

    // ---- menu slots ----
    int32_t Menu_ClosesWhenHidden() override { return 1; }
    void Menu_Update(float time, float tickLength) override;
    void Menu_ApplyFocus(STATE_TRANSITION transition) override;
    void Menu_OnRawKey(const OS_InputMessage& message) override;
    int32_t Member_GetCursor(const MAT_Vector2& point) override;
    // Not draggable while the pointer is over the canvas: the page takes the drag.
    int32_t Member_IsDraggable() const override;
    // A browser panel always takes the input focus, whatever its member flags say.
    int32_t Member_IsFocusable() const override { return 1; }
    // Clicks on the page's transparent pixels (alpha 3 or less) fall through to what lies behind.
    int32_t Menu_HitTest(SGS_ScenePick& pick) override;

    // ---- pointer input ----
    // The page pixel under a scene point (the canvas's top-left is 0, 0); false without a bitmap.
    bool WebBrowser_ScreenToPage(const MAT_Vector2& point, PIG_Point& page) const;
    // Whether the scene's mouse position lies on the canvas node.
    bool WebBrowser_IsOverCanvas() const;
    void
    OnMemberPickedImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnMemberTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record);
    void OnMouseMovedImplementation(const EVS_RecordT<MAT_Vector2, uint32_t>& record);
    void OnMouseWheeledImplementation(const EVS_RecordT<PIG_Point>& record);
    // App command 1 goes back, 2 forward, while the panel is focused and has not the input to itself.
    void OnAppCommandReceivedImplementation(const EVS_RecordT<uint32_t>& record);

    // ---- the browser's reports ----
    virtual void OnBitmapUpdatedImplementation(
        const EVS_RecordT<const SGS_SceneWebView::Picture*, const SGS_SceneWebView::Rectangles*>& record);
    virtual void OnPageTitleChangedImplementation(const EVS_RecordT<Text>& record);
    virtual void OnIsNowLoadingImplementation(const EVS_RecordT<int32_t>& record);
    void OnTooltipTextChangedImplementation(const EVS_RecordT<Text>& record);
    void OnCursorChangedImplementation(const EVS_RecordT<NET_WebBrowserCef::CEF_CURSOR_TYPE>& record);
    void OnHasCrashedImplementation(const EVS_RecordT<>& record);
    void OnOwnMemberHiddenImplementation(const EVS_RecordT<>& record);

    // Old and new frame size.
    EVS_Event2<PIG_Point, PIG_Point, SGS_WebBrowserCef, EVS_Tag::WindowFrameResized> WindowFrameResized;

    // The page's browser (null before one is set), owned by the panel, which shuts it down when it
    // goes. Its failed loads show the local error page and its popups go to the user's own browser;
    // with connectWebToClient the page's calls reach OnCallbackWebToClientImplementation.
    void WebBrowser_SetBrowser(NET_WebBrowserCef* browser, int32_t connectWebToClient);
    NET_WebBrowserCef* WebBrowser_GetBrowser() const { return m_Browser; }

    // Passes a room web-API message (scene id, transaction id, name, body) to the page; without a
    // page view it logs "Browser view not set" and drops it.
    void WebBrowser_TunnelAPICallToWeb(int64_t sceneId, uint64_t id, const Text& name, const Text& body);

    // The viewport's cursor number for a browser cursor type; unknown types give the arrow (1).
    static int32_t WebBrowser_GetCursorForType(int32_t type);
    // The tooltip text without leading and trailing blanks and control characters 9 to 13.
    static Text WebBrowser_TrimTooltip(const Text& text);

    // "ButtonReleased" of the layout's "Back", "Forward", "Stop", "Reload" and "Close": the browser's
    // call or the hide (history keys not while this window has the input to itself); 0 when handled.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    // Lets the interface controller's ClickBrowserButton press this window's buttons (remaining
    // calls 0: every time).
    void WebBrowser_ConnectClickBrowserButton(SGI_InterfaceController* ui, int32_t remainingCalls);
    void OnClickBrowserButtonImplementation(const EVS_RecordT<USI_Node*>& record);

    // The browser's page call: the calling document is the browser's page-call address.
    void OnCallbackWebToClientImplementation(const EVS_RecordT<const Text*, const Text*>& record);
    // One page command from the document at callerUrl. "navigate.exec" and "auth.autologin" are taken
    // only from the maker's own site; answers 1 when the window is to hide.
    int32_t WebBrowser_RunPageCommand(const Text& callerUrl, const Text& name, const Text& data);

    // A failed load: the local error page of the current language ("gui/web/error_<code>.html",
    // else the English one) with the browser's code name and text, loaded into the browser.
    void OnHasLoadErrorImplementation(const EVS_RecordT<int32_t, Text>& record);
    // A popup of the page: the interface controller's checked road to the user's browser.
    void OnOpenExternalLinkImplementation(const EVS_RecordT<Text>& record);

    // The error message: the code's name, then ", " and the text when there is one.
    static Text WebBrowser_GetErrorMessage(const Text& codeName, const Text& text);
    // The local error page from the file's bytes (UTF-16LE or UTF-8 by their mark, else UTF-8) with
    // "###message###" (as escaped text) and "###errorcode###" filled in; false (WARN logged) when the
    // file is too large or does not decode.
    static bool WebBrowser_MakeErrorPage(std::span<const uint8_t> file, const Text& message, int32_t code,
                                         Text& page);

    // Makes the browser of WebBrowser_Start; unset: the process's off-screen browser.
    static std::function<NET_WebBrowserCef*()> NewBrowser;

protected:
    // The layout's node, or null with one WARN "layout lacks node: " per node and panel.
    USI_Node* WebBrowser_Node(const char16_t* name);
    USI_Node_Bitmap* WebBrowser_GetCanvas() const { return m_Canvas.Get(); }
    // What WebBrowser_MeasureLayout measured (measured: 0 nothing, 1 the frame, 2 the controls too).
    struct LayoutMargins
    {
        MAT_Vector2 frame{0.0f, 0.0f};
        MAT_Vector3 frameOffset{0.0f, 0.0f, 0.0f};
        MAT_Vector3 controlsOffset{0.0f, 0.0f, 0.0f};
        float title = 0.0f;
        float close = 0.0f;
        int32_t measured = 0;
    };
    LayoutMargins WebBrowser_GetMargins() const
    {
        return {m_FrameMargin, m_FrameOffset, m_ControlsOffset, m_TitleMargin, m_CloseMargin, m_LayoutMeasured};
    }
    static void WebBrowser_Warn(const char* method, const MOS_StringTemp& text);

private:
    void WebBrowser_ShowPanel();
    void WebBrowser_InjectMouse(OS_InputMessage::MESSAGE_TYPE type, const PIG_Point& page, uint32_t buttons,
                                int32_t wheel);
    // Keys reach the page from the window's input queue at its step, pointer events from the scene's
    // input at once: before a pointer event the keys queued ahead of it are sent, so that the page
    // takes both in the order they were typed and clicked (a click into another field between two
    // keys). The step then skips the keys already sent.
    void WebBrowser_SendQueuedKeys();
    bool WebBrowser_MousePage(PIG_Point& page) const;
    void WebBrowser_DisconnectScene();

    NET_WebBrowserCef* m_Browser = nullptr;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_PageCallHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_LoadErrorHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_ExternalLinkHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_ClickButtonHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_BitmapHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_LoadingHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_TitleHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_TooltipHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_CursorHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_CrashHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_HiddenHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_PickedHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_TouchedHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_MovedHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_WheelHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_CommandHandler;

    RTTI_Reference<USI_Node_Bitmap> m_Canvas;
    // Measured once from the layout: frame size less the guide's; frame position less the
    // guide's; controls position less the guide's plus half its size; title and close margins.
    MAT_Vector2 m_FrameMargin{0.0f, 0.0f};
    MAT_Vector3 m_FrameOffset{0.0f, 0.0f, 0.0f};
    MAT_Vector3 m_ControlsOffset{0.0f, 0.0f, 0.0f};
    float m_TitleMargin = 0.0f;
    float m_CloseMargin = 0.0f;
    int32_t m_LayoutMeasured = 0;
    int32_t m_Flags = 2;
    Text m_Tooltip;
    int32_t m_Cursor = 1;
    // Raw keys at the head of the input queue that were sent before the step.
    int32_t m_KeysSent = 0;
    int32_t m_ContentType = BCT_NONE;
    PIG_Point m_CanvasSize{-1, -1};
    // Node names already reported missing.
    std::vector<std::u16string> m_MissingNodes;
};
