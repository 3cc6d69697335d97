// The tests' stand-in of the scene's frame reports: each report goes to its entry, and an empty
// entry drops it, as no owner does. It is installed while it lives.
#pragma once

#include "scene/sgs_frame_reports.h"
#include "support/role_stand_in.h"

#include <functional>

class TST_FrameReports final : public TST_RoleStandIn<SGS_FrameReports>
{
public:
    std::function<void()> presented;
    std::function<void(float framesPerSecond)> frameRateSample;

    void FrameReports_SetPresented() override
    {
        if (presented) presented();
    }
    void FrameReports_AddFrameRateSample(float framesPerSecond) override
    {
        if (frameRateSample) frameRateSample(framesPerSecond);
    }
};
