// A browser panel of a scene: a scene window that shows a web page. This build embeds no browser,
// so a panel never has a page view. Main thread only.
#pragma once

#include "windows/sgs_menu.h"

#include <cstdint>

class SGS_WebBrowserCef : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_WebBrowserCef)

public:
    using Text = MOS_StringT<24, 1>;

    SGS_WebBrowserCef();
    ~SGS_WebBrowserCef() override;

    // Passes a room web-API message (scene id, id, name, body) to the page; without a page view
    // it logs "Browser view not set" and drops it.
    void WebBrowser_TunnelAPICallToWeb(int32_t sceneId, int32_t id, const Text& name, const Text& body);
};
