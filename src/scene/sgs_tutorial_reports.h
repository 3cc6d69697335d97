// What the scene tells the tutorial hub, which sits above it: the camera of an applet rotated by an
// amount or zoomed, the own user walked, a DJ station's lock granted (1) or left (0), and the room
// situation changed (a DJ room started). The hub's class is the one owner: the application
// controller has it installed while the controllers run. Main thread.
#pragma once

#include "base/mat_vector.h"
#include "runtime/rtti_role.h"

#include <cstdint>

class SGS_TutorialReports : public RTTI_Role<SGS_TutorialReports>
{
public:
    virtual ~SGS_TutorialReports() = default;

    virtual void TutorialReports_AppletRotated(const MAT_Vector2& amount) = 0;
    virtual void TutorialReports_AppletZoomed() = 0;
    virtual void TutorialReports_UserWalked() = 0;
    virtual void TutorialReports_DJStationLocked(int32_t locked) = 0;
    virtual void TutorialReports_Refresh() = 0;
};
