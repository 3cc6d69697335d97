// The large browser panel: a browser panel docked to the left edge of the screen (or centred),
// reloaded by F5 and Control+R, keeping the maker's own pages inside and sending every other link
// to the user's own browser. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "web/sgs_web_browser_cef.h"

#include <cstdint>

class OS_InputMessage;

namespace EVS_Tag
{
struct MaxiBrowserOpenedClosed;
struct MaxiBrowserShownHidden;
struct UpdateBrowserControls;
} // namespace EVS_Tag

class SGS_MaxiBrowser : public SGS_WebBrowserCef
{
    RTTI_DECLARE_CLASS(SGS_MaxiBrowser)

public:
    // The panel on a screen: its width, the canvas height as the screen height plus heightOffset,
    // and its centre (x, the screen height / 2 rounded up plus yOffset).
    struct Geometry
    {
        int32_t width = 0;
        int32_t heightOffset = -62;
        int32_t x = 0;
        int32_t yOffset = -7;
    };

    // Reload answers of MaxiBrowser_GetReloadForKey.
    enum : int32_t
    {
        RELOAD_NONE = -1,
        RELOAD = 0,
        RELOAD_IGNORING_CACHE = 1,
    };

    static constexpr int32_t kMaxWidth = 572;

    SGS_MaxiBrowser();
    ~SGS_MaxiBrowser() override;

    // windowMode: the viewport manager's display mode (1 and 2 widen the panel by 16); content
    // type 0 centres the panel on the screen, every other type docks it to the left edge.
    static Geometry MaxiBrowser_ComputeGeometry(int32_t screenWidth, int32_t windowMode, int32_t contentType);
    static int32_t MaxiBrowser_GetCentreY(const Geometry& geometry, int32_t screenHeight);
    // What a keyboard message does to the page: F5, or R with Control, on key-down; Shift ignores
    // the cache.
    static int32_t MaxiBrowser_GetReloadForKey(const OS_InputMessage& message, int32_t control,
                                               int32_t shift);

    // Reloads the page for the reload keys while the panel is shown.
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    // A link clicked in the page: the maker's own pages over "https:" (or the local world's) load in
    // the panel, which shows itself (answer 1); every other address, "tarvo:" links included, goes to
    // the interface controller's checked road to the user's browser (answer 0).
    int32_t MaxiBrowser_OpenLink(const Text& url);
    void OnLinkClickedImplementation(const EVS_RecordT<Text>& record);

    // Joins the list of large panels and starts the panel on the address at its geometry's size.
    void MaxiBrowser_Start(const Text& url, int32_t contentType, int32_t connectWebToClient, int32_t show);
    // A new address in the started panel at its geometry's size, shown.
    void MaxiBrowser_Open(const Text& url);
    // Hides an open panel, shows a closed one; nothing while the panel has the input to itself.
    void MaxiBrowser_Toggle();
    // Places an open panel at its geometry at once; 1 (nothing done) while it is closed.
    int32_t MaxiBrowser_Relayout();
    // How far the open, pickable large panels cover the screen from its left edge.
    static float MaxiBrowser_GetCoveredWidth();
    // How far the open large panels reach from the screen's left edge at their resting place on
    // the current screen (a sliding panel counts where it comes to rest); 0 when none is open.
    static float MaxiBrowser_GetOpenRightEdge();
    int32_t MaxiBrowser_IsOpen() const { return m_Open; }
    // While locked the page's links load nothing in the panel (other addresses still go out).
    void MaxiBrowser_SetNavigationLock(int32_t lock) { m_NavigationLock = lock; }
    int32_t MaxiBrowser_GetNavigationLock() const { return m_NavigationLock; }
    // The panel's geometry on the current screen.
    virtual Geometry MaxiBrowser_GetGeometry();

    // Slide in over 0.35 s and slide out over 0.25 s; the fade and delay are not used.
    int32_t Menu_Show(int32_t bringToFront, int32_t takeInputFocus, float duration) override;
    // 1 when another menu of the scene has the keyboard in a text field: the panel shown leaves it
    // there.
    int32_t MaxiBrowser_FieldKeepsKeys();
    int32_t Menu_Hide(float duration, float delay) override;
    int32_t Menu_ClosesWhenHidden() override { return WebBrowser_GetContentType() == 0 ? 1 : 0; }
    void OnIsNowLoadingImplementation(const EVS_RecordT<int32_t>& record) override;
    void OnDisplayChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);

    // 1 opened, 0 closed; reload state (1 loading, 2 not), can go back, can go forward.
    EVS_Event1<int32_t, SGS_MaxiBrowser, EVS_Tag::MaxiBrowserOpenedClosed> MaxiBrowserOpenedClosed;
    EVS_Event3<int32_t, int32_t, int32_t, SGS_MaxiBrowser, EVS_Tag::UpdateBrowserControls>
        UpdateBrowserControls;
    // 1 shown (the panel then is in front with the input focus), 0 hidden.
    EVS_Event1<int32_t, SGS_MaxiBrowser, EVS_Tag::MaxiBrowserShownHidden> MaxiBrowserShownHidden;
    void OnMaxiShownImplementation(const EVS_RecordT<>& record);
    void OnMaxiHiddenImplementation(const EVS_RecordT<>& record);
    // A crashed page: the panel leaves the scene's events and is deleted, whatever its content type.
    void OnMaxiCrashedImplementation(const EVS_RecordT<>& record);

    int32_t Member_IsDraggable() const override { return 0; }
    int32_t Member_IsBackground() const override { return 1; }
    float Menu_GetHiddenScale() override { return 1.0f; }
    int32_t Menu_GetLayer() override { return 20; }
    // Its geometry places it on every show and display change, and it slides out past the left
    // edge: the window keeper, which would push it by its last frame's area, leaves it alone (as it
    // does the DJ and quiz panels).
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }

private:
    // Screen size, geometry and the panel's centre height.
    void MaxiBrowser_Fit(Geometry& g, PIG_Point& screen, int32_t& y);
    void MaxiBrowser_Tell(int32_t open);

    CON_ListDLL<SGS_MaxiBrowser>::Node m_ListLink{this};
    EVS_HandlerTemplate<SGS_MaxiBrowser> m_KeyHandler;
    EVS_HandlerTemplate<SGS_MaxiBrowser> m_LinkHandler;
    EVS_HandlerTemplate<SGS_MaxiBrowser> m_DisplayHandler;
    EVS_HandlerTemplate<SGS_MaxiBrowser> m_ShownHandler;
    EVS_HandlerTemplate<SGS_MaxiBrowser> m_HiddenHandler;
    EVS_HandlerTemplate<SGS_MaxiBrowser> m_CrashHandler;
    int32_t m_Open = 0;
    int32_t m_NavigationLock = 0;
    int32_t m_Reload = 2;
    int32_t m_CanGoBack = 0;
    int32_t m_CanGoForward = 0;
    // The browser attached to the web-application bridge.
    NET_WebBrowserCef* m_Bridged = nullptr;
};
