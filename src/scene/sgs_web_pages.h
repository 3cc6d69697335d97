// The web pages that the scene opens or makes room for: off-screen pages of the video embeds, the
// host of the web application's pages, the DJ and quiz room pages of the connection settings, and
// the width that the open large browser panels cover. The application controller is the one owner:
// it installs its view while it is published to the scene layer. Each answer without an owner is
// "none" (null, empty, 0). Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class SGS_SceneWebView;

class SGS_WebPages : public RTTI_Role<SGS_WebPages>
{
public:
    using Text = MOS_StringT<24, 1>;

    virtual ~SGS_WebPages() = default;

    // A new off-screen web page, owned by the caller; null when no page can be made.
    virtual SGS_SceneWebView* WebPages_CreateWebView() { return nullptr; }
    // The host of the web application's pages; empty when unknown.
    virtual Text WebPages_GetWebApplicationHost() { return Text(); }
    // The quiz and DJ room page addresses in the current language; empty when not configured.
    virtual Text WebPages_GetQuizRoomAddress() { return Text(); }
    virtual Text WebPages_GetDjRoomAddress() { return Text(); }
    // The owner whose rooms open the DJ panel slid in; unset where the setting is absent.
    virtual int32_t WebPages_GetDjAutoShowOwner(int32_t unset) { return unset; }
    // The width in pixels of the open large browser panels.
    virtual float WebPages_GetOpenPanelWidth() { return 0.0f; }
    // The screen's x in pixels up to which the open large browser panels reach once at rest.
    virtual float WebPages_GetOpenPanelRightEdge() { return 0.0f; }
};
