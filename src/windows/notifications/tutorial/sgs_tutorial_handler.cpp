/*
 * Follows one step from start to end through its events. Completion and cancellation put a time
 * into m_StopCheckTime and connect to the hub's heartbeat; the first heartbeat to reach that time
 * stops the step and raises StepStopped. FLT_MAX there means that no end is due. Stopping a step
 * also drops all four connections, so nothing of it reaches the handler once another step runs.
 */
#include "windows/notifications/tutorial/sgs_tutorial_handler.h"

#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/notifications/tutorial/sgs_tutorial_step.h"

RTTI_DEFINE_CLASS(SGS_TutorialHandler, "SGS_TutorialHandler", SGS_Member)

namespace
{
constexpr float kTutorialHandlerCompletedPause = 0.1f;
}

SGS_TutorialHandler::SGS_TutorialHandler()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TutorialHandler::~SGS_TutorialHandler()
{
    TutorialHandlerDisconnect();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_TutorialStep* SGS_TutorialHandler::TutorialHandler_GetStep() const
{
    return m_Step.Get();
}

void SGS_TutorialHandler::TutorialHandlerDisconnect()
{
    m_CompletedHandler.Handler_DisconnectAll();
    m_CanceledHandler.Handler_DisconnectAll();
    m_EarnedHandler.Handler_DisconnectAll();
    m_HeartbeatHandler.Handler_DisconnectAll();
}

void SGS_TutorialHandler::TutorialHandler_StartStep(SGS_TutorialStep* step)
{
    if (SGS_TutorialStep* current = m_Step.Get())
    {
        current->TutorialStep_Stop();
        m_Step.Reference_Assign(nullptr);
        // Comes after the stop, so a heartbeat check set up by anything the stop raised is dropped
        // too.
        TutorialHandlerDisconnect();
    }
    m_Step.Reference_Assign(step);
    SGS_TutorialStep* started = m_Step.Get();
    if (!started) return;
    m_StopCheckTime = FLT_MAX;
    // Connected before the step starts, so an event raised while starting isn't missed.
    EVS_Connect(started->StepCompleted, started, this, m_CompletedHandler, &SGS_TutorialHandler::TutorialHandler_OnCompleted);
    EVS_Connect(started->StepCanceled, started, this, m_CanceledHandler, &SGS_TutorialHandler::TutorialHandler_OnCanceled);
    EVS_Connect(started->StepEarned, started, this, m_EarnedHandler, &SGS_TutorialHandler::TutorialHandler_OnEarned);
    ++m_Starts;
    started->TutorialStep_Start();
}

void SGS_TutorialHandler::TutorialHandler_RestartStep()
{
    if (SGS_TutorialStep* step = m_Step.Get()) TutorialHandler_StartStep(step);
}

void SGS_TutorialHandler::TutorialHandler_StopStep()
{
    SGS_TutorialStep* step = m_Step.Get();
    if (!step) return;
    step->TutorialStep_Stop();
    m_Step.Reference_Assign(nullptr);
    TutorialHandlerDisconnect();
}

void SGS_TutorialHandler::TutorialHandlerCheckFrom(float time)
{
    m_StopCheckTime = time;
    if (SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance())
        EVS_Connect(hub->TutorialHeartbeat, hub, this, m_HeartbeatHandler, &SGS_TutorialHandler::TutorialHandler_OnHeartbeat);
}

void SGS_TutorialHandler::TutorialHandler_OnCompleted(const EVS_RecordT<>&)
{
    const SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    // Counted in the hub's tutorial time: a completion at 12.0 ends the step at the first
    // heartbeat of 12.1 or later.
    TutorialHandlerCheckFrom((hub ? hub->TutorialAppState_GetTutorialTime() : 0.0f) + kTutorialHandlerCompletedPause);
}

void SGS_TutorialHandler::TutorialHandler_OnCanceled(const EVS_RecordT<>&)
{
    const SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    TutorialHandlerCheckFrom(hub ? hub->TutorialAppState_GetTutorialTime() : 0.0f);
}

void SGS_TutorialHandler::TutorialHandler_OnEarned(const EVS_RecordT<>&)
{
    // Earning doesn't end the step; its connections stay until it is stopped.
    if (SGS_TutorialStep* step = m_Step.Get()) StepEarned.Event_Fire(Text(step->Node_GetName()));
}

void SGS_TutorialHandler::TutorialHandler_OnHeartbeat(const EVS_RecordT<float>& record)
{
    SGS_TutorialStep* step = m_Step.Get();
    // The step went away while its end was pending, so there is nothing to report and the
    // heartbeat is no longer needed.
    if (!step)
    {
        m_HeartbeatHandler.Handler_DisconnectAll();
        return;
    }
    if (record.Arg<0>() < m_StopCheckTime) return;
    m_StopCheckTime = FLT_MAX;
    // Asked of the step now and not remembered from the event, so the reason reflects its state
    // after the pause.
    const STOP_REASON reason = step->TutorialStep_IsCompleted() ? SR_COMPLETED : SR_CANCELED;
    // Copied while the step is still held, for the event below.
    const Text name(step->Node_GetName());
    step->TutorialStep_Stop();
    m_Step.Reference_Assign(nullptr);
    TutorialHandlerDisconnect();
    // Raised last, with the step released and the connections gone, so a listener may start the
    // next step from here without it being undone.
    StepStopped.Event_Fire(name, reason);
}
