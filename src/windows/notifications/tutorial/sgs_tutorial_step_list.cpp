#include "windows/notifications/tutorial/sgs_tutorial_step_list.h"

#include "windows/notifications/tutorial/sgs_tutorial_step.h"

RTTI_DEFINE_CLASS(SGS_TutorialStepList, "SGS_TutorialStepList", SGS_Member)

SGS_TutorialStepList::SGS_TutorialStepList()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TutorialStepList::~SGS_TutorialStepList()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_TutorialStepList::TutorialStepList_SetSteps(int32_t type,
                                                     const std::vector<SGS_TutorialStep*>& steps)
{
    if (type < 0 || type >= kTypes) return;
    StepRefs& refs = m_Steps[type];
    refs.clear();
    for (SGS_TutorialStep* step : steps)
        refs.push_back(std::make_unique<RTTI_Reference<SGS_TutorialStep>>(step));
}

SGS_TutorialStep*
SGS_TutorialStepList::TutorialStepList_GetNextStep(SGS_TutorialAppState::APPLET_TYPE type) const
{
    if (type < 0 || type >= kTypes) return nullptr;
    for (const auto& ref : m_Steps[type])
        if (SGS_TutorialStep* step = ref->Get(); step && !step->TutorialStep_IsCompleted()) return step;
    return nullptr;
}

int32_t SGS_TutorialStepList::TutorialStepList_IsCompleted(SGS_TutorialAppState::APPLET_TYPE type) const
{
    return TutorialStepList_GetNextStep(type) ? 0 : 1;
}

void SGS_TutorialStepList::TutorialStepList_SetCompleted(SGS_TutorialAppState::APPLET_TYPE type, int32_t flag)
{
    if (type < 0 || type >= kTypes) return;
    for (const auto& ref : m_Steps[type])
        if (SGS_TutorialStep* step = ref->Get())
        {
            if (flag)
                step->TutorialStep_SetCompleted();
            else
                step->TutorialStep_ClearCompleted();
        }
}

void SGS_TutorialStepList::TutorialStepList_SetAllCompleted(int32_t flag)
{
    for (int32_t type = 0; type < kTypes; ++type)
        TutorialStepList_SetCompleted(SGS_TutorialAppState::APPLET_TYPE(type), flag);
}
