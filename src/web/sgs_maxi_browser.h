// The large browser panel: a browser panel docked to the left edge of the screen (or centred),
// reloaded by F5 and Control+R, keeping the maker's own pages inside and sending every other link
// to the user's own browser. Main thread only.
#pragma once

#include "web/sgs_web_browser_cef.h"

#include <cstdint>

class OS_InputMessage;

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

    int32_t Member_IsDraggable() const override { return 0; }
    float Menu_GetHiddenScale() override { return 1.0f; }
    int32_t Menu_GetLayer() override { return 20; }
};
