// Runs one tutorial step at a time: for now it keeps the running step and raises the events that
// the step's end gives (StepEarned, StepStopped) when asked. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"

#include <cstdint>

class SGS_TutorialStep;

namespace EVS_Tag
{
struct StepEarned;
struct StepStopped;
} // namespace EVS_Tag

class SGS_TutorialHandler : public SGS_Member
{
    RTTI_DECLARE_CLASS(SGS_TutorialHandler)

public:
    using Text = MOS_StringT<24, 1>;

    // Why a step ended: 0 not completed, 1 completed.
    enum STOP_REASON : int32_t
    {
        SR_CANCELED = 0,
        SR_COMPLETED = 1,
    };

    SGS_TutorialHandler();
    ~SGS_TutorialHandler() override;

    // Stops the running step, then runs the given one (none: nothing more).
    void TutorialHandler_StartStep(SGS_TutorialStep* step);
    // Runs the running step again from its beginning.
    void TutorialHandler_RestartStep();
    // Stops the running step without StepStopped.
    void TutorialHandler_StopStep();

    SGS_TutorialStep* TutorialHandler_GetStep() const;
    // How often a step was started (restarts included).
    int32_t TutorialHandler_GetStartCount() const { return m_Starts; }

    // The step's name when it was earned.
    EVS_Event1<Text, SGS_TutorialHandler, EVS_Tag::StepEarned> StepEarned;
    // The step's name when it ended, and why.
    EVS_Event2<Text, STOP_REASON, SGS_TutorialHandler, EVS_Tag::StepStopped> StepStopped;

private:
    RTTI_Reference<SGS_TutorialStep> m_Step;
    int32_t m_Starts = 0;
};
