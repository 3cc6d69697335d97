// What the scene asks of the web application's bridges: the arc-mode state of the camera bridge
// and the item context message of the web interface. The application controller is the one
// owner: it installs its view from its start to its shutdown. Without an owner the state is 0 and
// nothing is sent. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class DAB_Node;

class SGS_WebApplication : public RTTI_Role<SGS_WebApplication>
{
public:
    virtual ~SGS_WebApplication() = default;

    // The arc-mode state (0 off).
    virtual int32_t WebApplication_GetArcState() { return 0; }
    // Sends the item context message: the item's node (null: none, "id" 0), the scene id and the
    // action.
    virtual void WebApplication_SendItemContext(DAB_Node* item, int32_t sceneId, const MOS_StringT<24, 1>& action)
    {
        (void)item;
        (void)sceneId;
        (void)action;
    }
};
