#include "windows/notifications/tutorial/sgs_tutorial_handler.h"

#include "windows/notifications/tutorial/sgs_tutorial_step.h"

RTTI_DEFINE_CLASS(SGS_TutorialHandler, "SGS_TutorialHandler", SGS_Member)

SGS_TutorialHandler::SGS_TutorialHandler()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TutorialHandler::~SGS_TutorialHandler()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_TutorialStep* SGS_TutorialHandler::TutorialHandler_GetStep() const
{
    return m_Step.Get();
}

void SGS_TutorialHandler::TutorialHandler_StartStep(SGS_TutorialStep* step)
{
    TutorialHandler_StopStep();
    if (!step) return;
    m_Step.Reference_Assign(step);
    ++m_Starts;
}

void SGS_TutorialHandler::TutorialHandler_RestartStep()
{
    if (SGS_TutorialStep* step = m_Step.Get()) TutorialHandler_StartStep(step);
}

void SGS_TutorialHandler::TutorialHandler_StopStep()
{
    m_Step.Reference_Assign(nullptr);
}
