#include "windows/notifications/tutorial/sgs_tutorial_step.h"

RTTI_DEFINE_CLASS(SGS_TutorialStep, "SGS_TutorialStep", DAB_Node)

SGS_TutorialStep::SGS_TutorialStep()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_TutorialStep::~SGS_TutorialStep()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
