// Runs one tutorial step at a time for the tutorial applet: raises StepEarned with the step's name
// when the user earned it, and StepStopped (name, reason) once it ended, 0.1 s after a completion
// and at the next heartbeat after a cancel. A step stopped from outside raises nothing. Main thread
// only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/sgs_member.h"

#include <cfloat>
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

    // Stops the running step, then starts the given one (none: nothing more).
    void TutorialHandler_StartStep(SGS_TutorialStep* step);
    // Starts the running step again from its beginning.
    void TutorialHandler_RestartStep();
    // Stops the running step without StepStopped.
    void TutorialHandler_StopStep();

    SGS_TutorialStep* TutorialHandler_GetStep() const;
    float TutorialHandler_GetStopCheckTime() const { return m_StopCheckTime; }
    // How often a step was started (restarts included).
    int32_t TutorialHandler_GetStartCount() const { return m_Starts; }

    EVS_Event1<Text, SGS_TutorialHandler, EVS_Tag::StepEarned> StepEarned;
    EVS_Event2<Text, STOP_REASON, SGS_TutorialHandler, EVS_Tag::StepStopped> StepStopped;

    void TutorialHandler_OnCompleted(const EVS_RecordT<>& record);
    void TutorialHandler_OnCanceled(const EVS_RecordT<>& record);
    void TutorialHandler_OnEarned(const EVS_RecordT<>& record);
    void TutorialHandler_OnHeartbeat(const EVS_RecordT<float>& record);

private:
    void TutorialHandlerDisconnect();
    void TutorialHandlerCheckFrom(float time);

    EVS_HandlerTemplate<SGS_TutorialHandler> m_CompletedHandler;
    EVS_HandlerTemplate<SGS_TutorialHandler> m_CanceledHandler;
    EVS_HandlerTemplate<SGS_TutorialHandler> m_EarnedHandler;
    EVS_HandlerTemplate<SGS_TutorialHandler> m_HeartbeatHandler;
    RTTI_Reference<SGS_TutorialStep> m_Step;
    float m_StopCheckTime = FLT_MAX;
    int32_t m_Starts = 0;
};
