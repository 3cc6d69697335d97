// The tutorial's steps per tutorial applet type (0 to 6), in the order they are offered: for now
// the steps are given by the caller; the next step of a type is its first one not completed.
// Main thread only.
#pragma once

#include "scene/sgs_member.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <cstdint>
#include <memory>
#include <vector>

class SGS_TutorialStep;

class SGS_TutorialStepList : public SGS_Member
{
    RTTI_DECLARE_CLASS(SGS_TutorialStepList)

public:
    static constexpr int32_t kTypes = 7;

    SGS_TutorialStepList();
    ~SGS_TutorialStepList() override;

    // Binds the list to its steps; counted.
    void TutorialStepList_Resolve() { ++m_Resolved; }
    int32_t TutorialStepList_GetResolveCount() const { return m_Resolved; }

    // The steps of the type, replacing those given before; other types change nothing.
    void TutorialStepList_SetSteps(int32_t type, const std::vector<SGS_TutorialStep*>& steps);
    // The first live step of the type that is not completed; none for another type.
    SGS_TutorialStep* TutorialStepList_GetNextStep(SGS_TutorialAppState::APPLET_TYPE type) const;
    // 1 when every live step of the type is completed (also for another type).
    int32_t TutorialStepList_IsCompleted(SGS_TutorialAppState::APPLET_TYPE type) const;
    // Marks the type's steps completed (flag not 0) or not completed (0).
    void TutorialStepList_SetCompleted(SGS_TutorialAppState::APPLET_TYPE type, int32_t flag);
    // SetCompleted for the types 0 to 6.
    void TutorialStepList_SetAllCompleted(int32_t flag);

private:
    using StepRefs = std::vector<std::unique_ptr<RTTI_Reference<SGS_TutorialStep>>>;
    StepRefs m_Steps[kTypes];
    int32_t m_Resolved = 0;
};
