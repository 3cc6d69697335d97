// What the scene reports to the application object, which sits above it: a presented frame (run
// flag 4) and the frames-per-second samples. The application object is the one owner: it installs
// its reports from its creation to its end. Without an owner nothing is reported. Main thread.
#pragma once

#include "runtime/rtti_role.h"

class SGS_FrameReports : public RTTI_Role<SGS_FrameReports>
{
public:
    virtual ~SGS_FrameReports() = default;

    // A frame was presented.
    virtual void FrameReports_SetPresented() {}
    // One frames-per-second sample.
    virtual void FrameReports_AddFrameRateSample(float framesPerSecond) { (void)framesPerSecond; }
};
