// What the item-picture worker needs of the automatic-screenshot applet, which lies above the
// presence layer: the applet implements it and the applet controller hands it out through the
// presence hooks. Main thread (the worker calls it holding the application lock).
#pragma once

#include "base/mos_file_name.h"
#include "runtime/evs_event.h"

#include <cstdint>

class RTTI_Node;
class SGS_Scene;

class SGP_ScreenShotApplet
{
public:
    // The picture modes: a picture into a file is under way (2), nothing is (3).
    enum SCREEN_SHOT_MODE : int32_t
    {
        SCREEN_SHOT_FILE = 2,
        SCREEN_SHOT_IDLE = 3,
    };

    virtual ~SGP_ScreenShotApplet() = default;
    // The applet node, the sender of its picture event.
    virtual RTTI_Node* ScreenShotApplet_GetNode() = 0;
    // The applet's scene; null before the applet started.
    virtual SGS_Scene* ScreenShotApplet_GetScene() = 0;
    // A picture of the own avatar into the file at the camera zoom factor; 1 when the sequence is
    // under way, 0 when no picture will come.
    virtual int32_t AutoScreenShot_Request(const MOS_FileName& file, float zoom) = 0;
    // Fired (mode, 1) when a picture of the mode was written.
    virtual EVS_EventT<int32_t, int32_t>& ScreenShotApplet_GetEvent() = 0;
};
