// The tutorial applet: decides when the next tutorial step starts (two seconds after another
// applet gets the user's attention, at once after a step stopped), beats the tutorial hub four
// times a second and reports earned steps to the web service; with "-tutorialtest" every step is
// due again and the Alt keys restart the running step (left) or the current type's steps (right).
// Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/notifications/tutorial/sgs_tutorial_handler.h"

#include <cstdint>

class SGS_TutorialStepList;

class SGX_Tutorial : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_Tutorial)

public:
    SGX_Tutorial();
    ~SGX_Tutorial() override;

    int32_t Applet_GetType() const override { return 6; }

    // The tutorial applet type of an applet: the own avatar 1, a private chat 4, a room 2 (6 while
    // its scene holds the DJ battle "0"), anything else or none 7.
    static int32_t Tutorial_GetAppletType(SGX_Applet* applet);
    // The applet's own avatar: a room's or a private chat's own avatar, else the main visual when it
    // is an avatar; null for none.
    static SGS_User* Tutorial_GetAppletUser(SGX_Applet* applet);

    void Tutorial_Start();
    // The test keys with the Alt keys' states: each press acts once.
    void Tutorial_CheckTestKeys(int32_t leftAlt, int32_t rightAlt);

    SGS_TutorialHandler* Tutorial_GetHandler() const { return m_Handler.Get(); }
    SGS_TutorialStepList* Tutorial_GetStepList() const;
    // Scene time from which the next step is looked up; -1 when none is scheduled.
    float Tutorial_GetNextStepTime() const { return m_NextStepTime; }

    void OnAppletActivatedTutorial(const EVS_RecordT<SGX_Applet*, SGS_TutorialAppState::APPLET_TYPE,
                                                     SGS_TutorialAppState::APPLET_TYPE>& record);
    void OnStepStoppedTutorial(const EVS_RecordT<Text, SGS_TutorialHandler::STOP_REASON>& record);
    void OnStepEarnedTutorial(const EVS_RecordT<Text>& record);
    void OnSceneTickTutorial(const EVS_RecordT<>& record);
    void OnSceneSimulationTutorial(const EVS_RecordT<>& record);

private:
    float TutorialSceneTime() const;
    // Leaves the handler's events, stops the running step and schedules the next look-up.
    void TutorialReschedule(float delay);
    void TutorialConnectHandler();

    EVS_HandlerTemplate<SGX_Tutorial> m_ActivatedHandler;
    EVS_HandlerTemplate<SGX_Tutorial> m_StoppedHandler;
    EVS_HandlerTemplate<SGX_Tutorial> m_EarnedHandler;
    EVS_HandlerTemplate<SGX_Tutorial> m_TickHandler;
    EVS_HandlerTemplate<SGX_Tutorial> m_SimulationHandler;
    RTTI_Reference<SGS_TutorialHandler> m_Handler;
    RTTI_Reference<SGS_TutorialStepList> m_StepList;
    float m_NextStepTime = -1.0f;
    int32_t m_AltLatch = 0;
};
