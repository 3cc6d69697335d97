// One step of the tutorial: for now its completed flag only. Main thread only.
#pragma once

#include "data/dab_node.h"

#include <cstdint>

class SGS_TutorialStep : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_TutorialStep)

public:
    SGS_TutorialStep();
    ~SGS_TutorialStep() override;

    int32_t TutorialStep_IsCompleted() const { return m_Completed; }
    void TutorialStep_SetCompleted() { m_Completed = 1; }
    void TutorialStep_ClearCompleted() { m_Completed = 0; }

private:
    int32_t m_Completed = 0;
};
