// The command-line switches that the scenes and their windows read. The application controller is
// the one owner: it installs its answers while it is published to the scene layer. Without an owner
// every switch is off and has no text. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class SGS_SceneSwitches : public RTTI_Role<SGS_SceneSwitches>
{
public:
    enum : int32_t
    {
        SWITCH_SHOW_RENDER_ORDER_AUTOMATIC,
        SWITCH_SHOW_RENDER_ORDER,
        SWITCH_SHOW_RENDER_ORDER_MOUSE,
        SWITCH_RENDER_RENDER_AREA,
        SWITCH_DO_NOT_TELL, // the developer switch "-donottell"
        SWITCH_VIEWER,      // the program runs as the viewer
        SWITCH_STEALTH_MODE,
        SWITCH_VIDEO_MODE, // "-videomode": windows that do not show in video mode are not drawn
        SWITCH_AUTOROTATE, // "-autorotate": the arrow keys start and stop the camera's turning
        // "-debugchoreo" (its text: an optional id), "-seekchoreo" (its text: a duration) and
        // "-contentcreation" (placeholders open the file dialog).
        SWITCH_DEBUG_CHOREO,
        SWITCH_SEEK_CHOREO,
        SWITCH_CONTENT_CREATION,
        SWITCH_RANDOM_WALK, // "-randomwalk": the own avatar wanders through the room
    };

    virtual ~SGS_SceneSwitches() = default;

    virtual int32_t SceneSwitches_IsOn(int32_t which)
    {
        (void)which;
        return 0;
    }
    // The text given with the switch; empty while it is unset or has none.
    virtual MOS_StringT<24, 1> SceneSwitches_GetText(int32_t which)
    {
        (void)which;
        return MOS_StringT<24, 1>();
    }

    // The installed owner's answers; off and empty without one.
    static bool SceneSwitches_On(int32_t which)
    {
        SGS_SceneSwitches* switches = Role_Get();
        return switches && switches->SceneSwitches_IsOn(which) != 0;
    }
    static MOS_StringT<24, 1> SceneSwitches_Text(int32_t which)
    {
        SGS_SceneSwitches* switches = Role_Get();
        return switches ? switches->SceneSwitches_GetText(which) : MOS_StringT<24, 1>();
    }
};
