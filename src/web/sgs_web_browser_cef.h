// A browser panel of a scene: a scene window that shows a web page, with the page's commands
// checked against the page that sends them and a local error page for failed loads. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>
#include <span>

class NET_WebBrowserCef;
class SGI_InterfaceController;
class USI_Node;

class SGS_WebBrowserCef : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_WebBrowserCef)

public:
    using Text = MOS_StringT<24, 1>;

    // Longest "tarvo:" command a page may hand over.
    static constexpr int32_t kMaxPageCommand = 2048;
    // Largest local error page read.
    static constexpr size_t kMaxErrorPage = 1024 * 1024;

    SGS_WebBrowserCef();
    ~SGS_WebBrowserCef() override;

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

private:
    static void WebBrowser_Warn(const char* method, const MOS_StringTemp& text);

    NET_WebBrowserCef* m_Browser = nullptr;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_PageCallHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_LoadErrorHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_ExternalLinkHandler;
    EVS_HandlerTemplate<SGS_WebBrowserCef> m_ClickButtonHandler;
};
