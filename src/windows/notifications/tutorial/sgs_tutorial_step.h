// One hint of the tutorial, a data node below the step list's "steps": it waits for one action of
// the user (action flag 1, can be earned) or for OK (an information hint), shows a tutorial menu
// at its target through its watchdog, and ends completed or canceled after its finish delay. Its
// timers run on the hub's heartbeat; its completion is the child "completed". The kinds derive
// from it. Main thread only.
#pragma once

#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/notifications/tutorial/sgs_tutorial_step_watchdog.h"

#include <cfloat>
#include <cstdint>

class SGS_TutorialMenu;

namespace EVS_Tag
{
struct StepCanceled;
struct StepCompleted;
struct StepEarned;
} // namespace EVS_Tag

class SGS_TutorialStep : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep)

public:
    enum FINISH_FLAG : int32_t
    {
        FF_COMPLETED = 1,
        FF_EARNED = 2,
    };
    static constexpr float kNever = FLT_MAX;
    // One live instance of the step kind T's record while the member lives.
    template <class T> class Counted
    {
    public:
        Counted() { T::GetStaticClass()->Class_IncreaseInstanceCount(); }
        ~Counted() { T::GetStaticClass()->Class_DecreaseInstanceCount(); }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
    };

    SGS_TutorialStep();
    ~SGS_TutorialStep() override;

    // Called by the handler; kinds extend the start and call this one first.
    virtual void TutorialStep_Start();
    virtual void TutorialStep_Stop();

    // Builds the menu in the applet of the type; 1 when built (not placed, not shown).
    int32_t TutorialStep_ShowMenu(SGS_TutorialAppState::APPLET_TYPE type);
    // Bit 0 completes the step, bit 1 reports it earned (action steps only).
    void TutorialStep_Finish(int32_t flags);
    void TutorialStep_ArmAutoComplete(int32_t on);
    void TutorialStep_SetOrder(int32_t type, int32_t action, int32_t autoCompleteDelay, int32_t hideDelay,
                               int32_t finishDelay);

    int32_t TutorialStep_IsCompleted() const;
    void TutorialStep_SetCompleted();
    void TutorialStep_ClearCompleted();

    // "R" 0, "L" 1, "T" 2, "B" 3, "RT" 4, "LT" 5, "RB" 6, "LB" 7; -1 for any other text.
    static int32_t TutorialStep_GetArrowCode(const MOS_StringTemp& text);

    SGS_TutorialAppState::APPLET_TYPE TutorialStep_GetAppletType() const { return m_AppletType; }
    int32_t TutorialStep_GetAction() const { return m_Action; }
    int32_t TutorialStep_GetAutoCompleteDelay() const { return m_AutoCompleteDelay; }
    int32_t TutorialStep_GetHideDelay() const { return m_HideDelay; }
    int32_t TutorialStep_GetFinishDelay() const { return m_FinishDelay; }
    float TutorialStep_GetFinishDeadline() const { return m_FinishDeadline; }
    SGS_TutorialStep_WatchDog& TutorialStep_GetWatchDog() { return m_WatchDog; }
    SGS_TutorialMenu* TutorialStep_GetMenu() const;

    EVS_Event0<SGS_TutorialStep, EVS_Tag::StepCanceled> StepCanceled;
    EVS_Event0<SGS_TutorialStep, EVS_Tag::StepCompleted> StepCompleted;
    EVS_Event0<SGS_TutorialStep, EVS_Tag::StepEarned> StepEarned;

    void TutorialStep_OnTargetChanged(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record);
    void TutorialStep_OnAutoComplete(const EVS_RecordT<float>& record);
    void TutorialStep_OnHide(const EVS_RecordT<float>& record);
    void TutorialStep_OnFinish(const EVS_RecordT<float>& record);
    void TutorialStep_OnOk(const EVS_RecordT<>& record);

protected:
    // The hub's last heartbeat time (0 without hub).
    static float TutorialStepNow();
    void TutorialStepDeleteMenu();
    void TutorialStepHideMenu();

    EVS_HandlerTemplate<SGS_TutorialStep> m_TargetHandler;
    EVS_HandlerTemplate<SGS_TutorialStep> m_AutoCompleteHandler;
    EVS_HandlerTemplate<SGS_TutorialStep> m_HideHandler;
    EVS_HandlerTemplate<SGS_TutorialStep> m_FinishHandler;
    EVS_HandlerTemplate<SGS_TutorialStep> m_OkHandler;
    SGS_TutorialAppState::APPLET_TYPE m_AppletType = SGS_TutorialAppState::AT_NONE;
    SGS_TutorialStep_WatchDog m_WatchDog;
    RTTI_Reference<SGS_TutorialMenu> m_Menu;
    int32_t m_Action = 0;
    int32_t m_AutoCompleteDelay = 0;
    float m_AutoCompleteDeadline = kNever;
    int32_t m_HideDelay = 0;
    float m_HideDeadline = kNever;
    int32_t m_FinishDelay = 0;
    float m_FinishDeadline = kNever;
};
