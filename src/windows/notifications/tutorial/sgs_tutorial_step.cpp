/*
 * Carries one hint from its start to its closing event. Starting arms the heartbeat timers and
 * listens to the watchdog, whose target states show and hide the bubble built by
 * TutorialStep_ShowMenu. OK, the auto-complete deadline and a lost target all lead to
 * TutorialStep_Finish, which drops the handlers and starts one last timer. When that runs out, the
 * stored "completed" value decides between StepCompleted and StepCanceled. Deadlines are absolute
 * hub times, compared with the time each heartbeat brings.
 */
#include "windows/notifications/tutorial/sgs_tutorial_step.h"

#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/notifications/tutorial/sgs_tutorial_menu.h"

RTTI_DEFINE_CLASS(SGS_TutorialStep, "SGS_TutorialStep", DAB_Node)

namespace
{
constexpr float kTutorialStepFade = 0.2f;
// Added to the finish delay of an earned step, so the goal window has time on screen before the
// closing event.
constexpr float kTutorialStepEarnedPause = 1.25f;
} // namespace

SGS_TutorialStep::SGS_TutorialStep()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TutorialStep::~SGS_TutorialStep()
{
    TutorialStepDeleteMenu();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

float SGS_TutorialStep::TutorialStepNow()
{
    const SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    return hub ? hub->TutorialAppState_GetTutorialTime() : 0.0f;
}

SGS_TutorialMenu* SGS_TutorialStep::TutorialStep_GetMenu() const
{
    return m_Menu.Get();
}

int32_t SGS_TutorialStep::TutorialStep_GetArrowCode(const MOS_StringTemp& text)
{
    // The index is the code handed to the menu, so the order of this table must not change.
    static const char* const codes[] = {"R", "L", "T", "B", "RT", "LT", "RB", "LB"};
    for (int32_t i = 0; i < 8; ++i)
        if (text.StringTemp_EqualsChars(codes[i])) return i;
    return -1;
}

// Clears the reference before the delete, so m_Menu no longer names the menu while its factory
// removes it. A menu without a list owner is only forgotten, not deleted.
void SGS_TutorialStep::TutorialStepDeleteMenu()
{
    DAB_Node* menu = m_Menu.Get();
    m_Menu.Reference_Assign(nullptr);
    if (!menu) return;
    if (auto* factory = static_cast<DAB_Factory*>(menu->Node_GetListOwner())) factory->Factory_DeleteNode(&menu, 0, 0);
}

// The menu stays alive, so a later TARGET_VISIBLE can show it again.
void SGS_TutorialStep::TutorialStepHideMenu()
{
    if (SGS_TutorialMenu* menu = m_Menu.Get()) menu->Menu_Hide(kTutorialStepFade, 0.0f);
}

// Resets the deadlines, so call it before the timers are armed: one already running would wait at
// kNever until armed again. A negative auto-complete or hide delay means that timer is never
// armed.
void SGS_TutorialStep::TutorialStep_SetOrder(int32_t type, int32_t action, int32_t autoCompleteDelay,
                                             int32_t hideDelay, int32_t finishDelay)
{
    m_AppletType = type >= SGS_TutorialAppState::AT_TARVO && type <= SGS_TutorialAppState::AT_NONE
                       ? SGS_TutorialAppState::APPLET_TYPE(type)
                       : SGS_TutorialAppState::AT_NONE;
    m_Action = action;
    m_AutoCompleteDelay = autoCompleteDelay;
    m_HideDelay = hideDelay;
    m_FinishDelay = finishDelay;
    m_AutoCompleteDeadline = m_HideDeadline = m_FinishDeadline = kNever;
}

void SGS_TutorialStep::TutorialStep_ArmAutoComplete(int32_t on)
{
    // Disconnecting first lets a second call restart the delay instead of adding a second
    // connection; with on at 0 this is all that happens.
    m_AutoCompleteHandler.Handler_DisconnectAll();
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    if (!on || m_AutoCompleteDelay < 0 || !hub) return;
    // A delay of 5 armed at hub time 12.0 gives 17.0; the first heartbeat at or after that
    // finishes the step.
    m_AutoCompleteDeadline = float(m_AutoCompleteDelay) + TutorialStepNow();
    EVS_Connect(hub->TutorialHeartbeat, hub, this, m_AutoCompleteHandler, &SGS_TutorialStep::TutorialStep_OnAutoComplete);
}

void SGS_TutorialStep::TutorialStep_Start()
{
    TutorialStepDeleteMenu();
    m_WatchDog.WatchDog_Reset();
    TutorialStep_ArmAutoComplete(1);
    m_HideHandler.Handler_DisconnectAll();
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    // This timer only hides the bubble. The step keeps running and can still be completed.
    if (m_HideDelay >= 0 && hub)
    {
        m_HideDeadline = float(m_HideDelay) + TutorialStepNow();
        EVS_Connect(hub->TutorialHeartbeat, hub, this, m_HideHandler, &SGS_TutorialStep::TutorialStep_OnHide);
    }
    EVS_Connect(m_WatchDog.TargetChangedState, &m_WatchDog, this, m_TargetHandler,
                &SGS_TutorialStep::TutorialStep_OnTargetChanged);
}

void SGS_TutorialStep::TutorialStep_Stop()
{
    // An information hint counts as completed however it is stopped; an action step keeps the
    // value it has.
    if (m_Action == 0) TutorialStep_SetCompleted();
    TutorialStepDeleteMenu();
    m_WatchDog.WatchDog_Reset();
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectAllHandlers(this);
}

void SGS_TutorialStep::TutorialStep_OnAutoComplete(const EVS_RecordT<float>& record)
{
    if (record.Arg<0>() < m_AutoCompleteDeadline) return;
    m_AutoCompleteHandler.Handler_DisconnectAll();
    TutorialStep_Finish(FF_COMPLETED);
}

void SGS_TutorialStep::TutorialStep_OnHide(const EVS_RecordT<float>& record)
{
    if (record.Arg<0>() < m_HideDeadline) return;
    m_HideHandler.Handler_DisconnectAll();
    TutorialStepHideMenu();
}

void SGS_TutorialStep::TutorialStep_OnFinish(const EVS_RecordT<float>& record)
{
    if (record.Arg<0>() < m_FinishDeadline) return;
    // Disconnected before the event fires, so a listener that calls TutorialStep_Finish again
    // keeps its new timer.
    m_FinishHandler.Handler_DisconnectAll();
    if (TutorialStep_IsCompleted())
        StepCompleted.Event_Fire();
    else
        StepCanceled.Event_Fire();
}

void SGS_TutorialStep::TutorialStep_OnOk(const EVS_RecordT<>&)
{
    TutorialStep_Finish(FF_COMPLETED);
}

void SGS_TutorialStep::TutorialStep_OnTargetChanged(const EVS_RecordT<SGS_TutorialStep_WatchDog::TARGET_STATE>& record)
{
    SGS_TutorialMenu* menu = m_Menu.Get();
    switch (record.Arg<0>())
    {
    case SGS_TutorialStep_WatchDog::TARGET_FOUND:
    case SGS_TutorialStep_WatchDog::TARGET_HIDDEN:
        if (menu) menu->Menu_Hide(kTutorialStepFade, 0.0f);
        break;
    case SGS_TutorialStep_WatchDog::TARGET_VISIBLE:
        if (menu) menu->Menu_Show(0, 0, kTutorialStepFade);
        break;
    case SGS_TutorialStep_WatchDog::TARGET_LOST:
        // No flag is set, but an earlier completion isn't cleared either, so a step already
        // completed still ends with StepCompleted.
        TutorialStep_Finish(0);
        break;
    default:
        break;
    }
}

int32_t SGS_TutorialStep::TutorialStep_ShowMenu(SGS_TutorialAppState::APPLET_TYPE type)
{
    TutorialStepDeleteMenu();
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    SGX_Applet* applet = hub ? hub->TutorialAppState_GetApplet(type) : nullptr;
    if (!applet) return 0;
    const auto* arrow = FindNode<DAB_String>(u"menu");
    const auto* todo = FindNode<DAB_String>(u"todo");
    if (!arrow || !todo) return 0;
    SGS_Scene* scene = SGI_Role<SGI_TutorialApplets>().TutorialApplets_GetScene(applet);
    if (!scene) return 0;
    const MOS_StringTemp className = SGS_TutorialMenu::GetStaticClass()->Class_GetName();
    // The step's node name identifies its menu in the scene, so an existing member of that name is
    // reused before a new one is created.
    SGS_Member* member = scene->Scene_FindMember(className, Node_GetName());
    if (!member) member = scene->Scene_CreateMember(className, Node_GetName(), scene->Scene_GetMemberNode());
    m_Menu.Reference_Assign(member);
    SGS_TutorialMenu* menu = m_Menu.Get();
    if (!menu) return 0;
    const int32_t code = TutorialStep_GetArrowCode(arrow->String_GetValue(0));
    // The count and length are tested before the first character is read. Rows "RT" and "B" give
    // code 4 and variant 1; without a second row the variant is 0.
    const int32_t variant = arrow->Value_GetCount() > 1 && arrow->String_GetValue(1).StringMemory_GetLength() > 0 &&
                                    arrow->String_GetValue(1)[0] == u'B'
                                ? 1
                                : 0;
    menu->TutorialMenu_Layout(variant);
    menu->TutorialMenu_SetArrowCode(code);
    CON_Array1D<MOS_StringT<24, 1>> pages;
    for (int32_t row = 0; row < todo->Value_GetCount(); ++row) pages.Array_Append(todo->String_GetValue(row));
    menu->TutorialMenu_SetPages(pages);
    if (m_Action == 0)
    {
        menu->TutorialMenu_ShowOkButton(1);
        EVS_Connect(menu->OkClicked, menu, this, m_OkHandler, &SGS_TutorialStep::TutorialStep_OnOk);
    }
    return 1;
}

void SGS_TutorialStep::TutorialStep_Finish(int32_t flags)
{
    // Must come before the watchdog reset, so that a state change during the reset can't re-enter
    // through TutorialStep_OnTargetChanged, and before the finish timer is connected below, which
    // it would remove.
    EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectAllHandlers(this);
    m_WatchDog.WatchDog_Reset();
    if (flags & FF_COMPLETED) TutorialStep_SetCompleted();
    // FF_EARNED is ignored for an information hint. It doesn't imply completion: FF_EARNED alone
    // fires StepEarned, yet leaves "completed" as it was.
    const bool earned = (flags & FF_EARNED) && m_Action != 0;
    if (earned) StepEarned.Event_Fire();
    if (SGS_TutorialMenu* menu = m_Menu.Get()) menu->TutorialMenu_Finish(earned ? 1 : 0);
    SGS_TutorialAppState* hub = SGS_TutorialAppState::GetInstance();
    // With a finish delay of 2 at hub time 30.0, the deadline is 32.0, or 33.25 when earned.
    // Without a hub no timer runs and no closing event follows.
    m_FinishDeadline = float(m_FinishDelay) + TutorialStepNow() + (earned ? kTutorialStepEarnedPause : 0.0f);
    if (hub) EVS_Connect(hub->TutorialHeartbeat, hub, this, m_FinishHandler, &SGS_TutorialStep::TutorialStep_OnFinish);
}

// A missing "completed" child reads as not completed, and TutorialStep_SetCompleted doesn't create
// one, so such a step ends with StepCanceled.
int32_t SGS_TutorialStep::TutorialStep_IsCompleted() const
{
    const auto* completed = FindNode<DAB_S32>(u"completed");
    return completed && completed->S32_GetValue(0) != 0 ? 1 : 0;
}

void SGS_TutorialStep::TutorialStep_SetCompleted()
{
    if (auto* completed = FindNode<DAB_S32>(u"completed")) completed->S32_SetValue(1, 0);
}

void SGS_TutorialStep::TutorialStep_ClearCompleted()
{
    if (auto* completed = FindNode<DAB_S32>(u"completed")) completed->S32_SetValue(0, 0);
}
