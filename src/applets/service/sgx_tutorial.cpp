/*
 * Runs the tutorial by scene time. Tutorial_Start finds or makes the step handler, resolves the
 * step list, gives it to the hub and connects the events. After that, an activated applet or a
 * stopped step just moves m_NextStepTime through TutorialReschedule, and the scene tick looks up
 * the next step and starts it. The handler's own events are connected while a step is being
 * started or restarted and dropped at each reschedule. The test keys are polled per simulation
 * step and bypass this schedule.
 */
#include "applets/service/sgx_tutorial.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_user.h"
#include "applets/sgx_applet_services.h"
#include "applets/sgx_presence_chat.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "scene/avatar/sgs_user.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_scene.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

RTTI_DEFINE_CLASS(SGX_Tutorial, "SGX_Tutorial", SGX_Applet)

SGX_Tutorial::SGX_Tutorial()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_Tutorial::~SGX_Tutorial()
{
    // The handlers let go of their events first, so that no event can call into an applet that is
    // being destroyed.
    m_ActivatedHandler.Handler_DisconnectAll();
    m_StoppedHandler.Handler_DisconnectAll();
    m_EarnedHandler.Handler_DisconnectAll();
    m_TickHandler.Handler_DisconnectAll();
    m_SimulationHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGX_Tutorial::Tutorial_GetAppletType(SGX_Applet* applet)
{
    if (!applet) return SGS_TutorialAppState::AT_NONE;
    if (RTTI_IsKindOf(applet, SGX_User::GetStaticClass())) return SGS_TutorialAppState::AT_ME;
    if (RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass())) return SGS_TutorialAppState::AT_CHAT;
    if (RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass()))
    {
        SGS_Scene* scene = applet->Applet_GetScene();
        // A room whose scene is not there yet counts as a plain room, not as the DJ party.
        return scene && scene->FindMember<SGS_DJBattle>(u"0") ? SGS_TutorialAppState::AT_DJPARTY
                                                              : SGS_TutorialAppState::AT_SCENE;
    }
    return SGS_TutorialAppState::AT_NONE;
}

SGS_User* SGX_Tutorial::Tutorial_GetAppletUser(SGX_Applet* applet)
{
    if (!applet) return nullptr;
    if (RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass()))
        return static_cast<SGX_ChatScene*>(applet)->ChatScene_GetOwnAvatar();
    if (RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass()))
        return static_cast<SGX_PresenceChat*>(applet)->PresenceChat_GetOwnAvatar();
    SGS_Visual* visual = applet->Applet_GetMainVisual();
    return RTTI_IsKindOf(visual, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(visual) : nullptr;
}

SGS_TutorialStepList* SGX_Tutorial::Tutorial_GetStepList() const
{
    return m_StepList.Get();
}

float SGX_Tutorial::TutorialSceneTime() const
{
    const SGS_Scene* scene = Applet_GetScene();
    return scene ? scene->Scene_GetTime() : 0.0f;
}

void SGX_Tutorial::Tutorial_Start()
{
    // The base start makes the scene that everything below hangs on. Without a scene the method
    // ends with nothing connected and no step scheduled.
    Applet_Start(nullptr);
    m_NextStepTime = -1.0f;
    SGS_Scene* scene = Applet_GetScene();
    if (!scene) return;

    SGS_TutorialHandler* handler = scene->FindMember<SGS_TutorialHandler>(u"0");
    // A handler already in the scene under this name is used again; a new one is made just when
    // the search finds none.
    if (!handler)
    {
        SGS_Member* made = scene->Scene_CreateMember(SGS_TutorialHandler::GetStaticClass()->Class_GetName(),
                                                     u"0", scene->Scene_GetMemberNode());
        handler = RTTI_IsKindOf(made, SGS_TutorialHandler::GetStaticClass())
                      ? static_cast<SGS_TutorialHandler*>(made)
                      : nullptr;
    }
    m_Handler.Reference_Assign(handler);

    DAB_Node* root = Node_GetRoot();
    m_StepList.Reference_Assign(root ? root->Node_FindNode(MOS_StringTemp(u"scene.tutorial.steplist"))
                                     : nullptr);
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    if (SGS_TutorialStepList* list = m_StepList.Get())
    {
        // The list is resolved before the hub gets it, so the hub is not handed an unresolved
        // list.
        list->TutorialStepList_Resolve();
        if (hub) hub->TutorialAppState_SetStepList(list);
    }

    OS_Windows* os = OS_GetInstance();
    if (os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-tutorialtest"))
    {
        // Completion is cleared before the first look-up, which is two seconds away, so that
        // look-up already sees every step as open.
        if (SGS_TutorialStepList* list = m_StepList.Get()) list->TutorialStepList_SetAllCompleted(0);
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_SimulationHandler,
                    &SGX_Tutorial::OnSceneSimulationTutorial);
    }

    if (hub)
        EVS_Connect(hub->AppletActivated, hub, this, m_ActivatedHandler,
                    &SGX_Tutorial::OnAppletActivatedTutorial);
    EVS_Connect(scene->SceneCallsPerSecond4, scene, this, m_TickHandler, &SGX_Tutorial::OnSceneTickTutorial);
    TutorialReschedule(2.0f);
}

void SGX_Tutorial::TutorialReschedule(float delay)
{
    // The handler's events are left before the step is stopped. A StepStopped raised by that stop
    // would otherwise enter OnStepStoppedTutorial, which reschedules with no delay and would
    // compete with the delay asked for here.
    m_StoppedHandler.Handler_DisconnectAll();
    m_EarnedHandler.Handler_DisconnectAll();
    if (SGS_TutorialHandler* handler = m_Handler.Get()) handler->TutorialHandler_StopStep();
    // Scene time 10.0 with a delay of 2.0 gives 12.0, and the first tick at or after 12.0 looks up
    // the step. A later call replaces the time, so several activations in a row lead to one
    // look-up after the last.
    m_NextStepTime = TutorialSceneTime() + delay;
}

void SGX_Tutorial::TutorialConnectHandler()
{
    SGS_TutorialHandler* handler = m_Handler.Get();
    if (!handler) return;
    // Dropping both connections first leaves one connection per event when this is called again
    // for a running step, as the left test key does.
    m_StoppedHandler.Handler_DisconnectAll();
    m_EarnedHandler.Handler_DisconnectAll();
    EVS_Connect(handler->StepStopped, handler, this, m_StoppedHandler, &SGX_Tutorial::OnStepStoppedTutorial);
    EVS_Connect(handler->StepEarned, handler, this, m_EarnedHandler, &SGX_Tutorial::OnStepEarnedTutorial);
}

void SGX_Tutorial::OnSceneTickTutorial(const EVS_RecordT<>&)
{
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    if (!hub) return;
    const float now = TutorialSceneTime();
    if (m_NextStepTime >= 0.0f && m_NextStepTime <= now)
    {
        // Cleared before the look-up, so each schedule gives one attempt. If no step is due for
        // the active type, nothing is tried again until TutorialReschedule sets a new time.
        m_NextStepTime = -1.0f;
        SGS_TutorialStepList* list = m_StepList.Get();
        SGS_TutorialStep* step =
            list ? list->TutorialStepList_GetNextStep(hub->TutorialAppState_GetActiveType()) : nullptr;
        if (step && m_Handler.Get())
        {
            // TutorialReschedule left the handler's events, so they are connected again before the
            // step starts; anything raised during the start is then heard.
            TutorialConnectHandler();
            m_Handler.Get()->TutorialHandler_StartStep(step);
        }
    }
    // The heartbeat goes out on each tick, whether or not a step was started.
    hub->TutorialAppState_Heartbeat(now);
}

void SGX_Tutorial::OnAppletActivatedTutorial(
    const EVS_RecordT<SGX_Applet*, SGS_TutorialAppState::APPLET_TYPE, SGS_TutorialAppState::APPLET_TYPE>&)
{
    TutorialReschedule(2.0f);
}

void SGX_Tutorial::OnStepStoppedTutorial(const EVS_RecordT<Text, SGS_TutorialHandler::STOP_REASON>&)
{
    // The next step is not started inside the handler's event: the time becomes the current scene
    // time and the following tick picks the step.
    TutorialReschedule(0.0f);
}

void SGX_Tutorial::OnStepEarnedTutorial(const EVS_RecordT<Text>& record)
{
    if (SGX_AppletWeb* web = SGX_AppletWeb::Role_Get()) web->AppletWeb_SendTutorialStep(record.Arg<0>());
}

void SGX_Tutorial::OnSceneSimulationTutorial(const EVS_RecordT<>&)
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return;
    const int32_t left = os->OS_IsAltDown(1, 0);
    // Right Alt is read and passed on just when left Alt is up, so the left key wins while both
    // are held.
    Tutorial_CheckTestKeys(left, left ? 0 : os->OS_IsAltDown(0, 1));
}

// Both keys share one latch. With right Alt held for three simulation steps, the first call
// reopens the current type's steps and sets the latch, the next two do nothing, and the release
// clears it. Going from left to right without a release between them does nothing, because the
// latch is still set.
void SGX_Tutorial::Tutorial_CheckTestKeys(int32_t leftAlt, int32_t rightAlt)
{
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    if (leftAlt)
    {
        SGS_TutorialHandler* handler = m_Handler.Get();
        if (!m_AltLatch && hub && handler && handler->TutorialHandler_GetStep())
        {
            TutorialConnectHandler();
            handler->TutorialHandler_RestartStep();
            // A pending look-up is dropped, otherwise the next tick could put another step in
            // place of the restarted one.
            m_NextStepTime = -1.0f;
        }
        m_AltLatch = 1;
        return;
    }
    if (rightAlt && !m_AltLatch && hub)
        if (SGS_TutorialStepList* list = m_StepList.Get())
            list->TutorialStepList_SetCompleted(hub->TutorialAppState_GetActiveType(), 0);
    m_AltLatch = rightAlt ? 1 : 0;
}
