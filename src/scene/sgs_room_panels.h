// The room panels that the DJ and quiz rooms open and close: the interface controller's browser
// events. It is the one owner: it installs itself while it is published to the scene layer and
// removes itself after. Main thread.
#pragma once

#include "runtime/evs_event.h"
#include "runtime/rtti_role.h"
#include "scene/sgs_scene_services.h"

#include <cstdint>

class RTTI_Node;

class SGS_RoomPanels : public RTTI_Role<SGS_RoomPanels>
{
public:
    virtual ~SGS_RoomPanels() = default;

    // "ShowWebBrowser" and "DeleteWebBrowser" of a panel.
    virtual void RoomPanels_ShowWebBrowser(const SGS_BrowserParams& parameters) = 0;
    virtual void RoomPanels_DeleteWebBrowser(const SGS_BrowserParams& parameters) = 0;
    // "ShowQuizBrowser".
    virtual void RoomPanels_ShowQuizBrowser() = 0;
    // "LoadDjBrowser" with its sender.
    virtual EVS_EventT<>* RoomPanels_GetLoadDjBrowser(RTTI_Node*& sender) = 0;
    // "ShowDjBrowser", "HideDjBrowser" and "ShowHideDjBrowserButton".
    virtual void RoomPanels_ShowDjBrowser() = 0;
    virtual void RoomPanels_HideDjBrowser() = 0;
    virtual void RoomPanels_ShowHideDjBrowserButton(int32_t show) = 0;

    // "DeleteWebBrowser" of the panel of the kind (2 DJ, 3 quiz) in the window, placement 3.
    void RoomPanels_DeletePanel(int32_t kind, int32_t window)
    {
        SGS_BrowserParams parameters;
        parameters.kind = kind;
        parameters.placement = 3;
        parameters.window = window;
        RoomPanels_DeleteWebBrowser(parameters);
    }
};
