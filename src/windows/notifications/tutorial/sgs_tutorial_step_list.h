// The tutorial as data: for each applet type a list node whose "order" rows name the steps below
// "steps" with their timing ("name,action,-,autocomplete,hide,finish"); the next step of a type is
// the first one of its order that is not completed. Main thread only.
#pragma once

#include "scene/sgs_member.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <cstdint>

class SGS_TutorialStep;
class DAB_String;

class SGS_TutorialStepList : public SGS_Member
{
    RTTI_DECLARE_CLASS(SGS_TutorialStepList)

public:
    // The references 0 to 6 are the applet types' lists; the last is the steps' node.
    static constexpr int32_t kLists = 8;
    static constexpr int32_t kSteps = 7;

    SGS_TutorialStepList();
    ~SGS_TutorialStepList() override;

    // Binds the lists and the steps' node to the children "me" … "djparty" and "steps" (a missing
    // child leaves its reference empty).
    void TutorialStepList_Resolve();

    // The next uncompleted step of the type's order with its row's values applied; none for type 7,
    // without lists or when every named step is completed, missing or malformed.
    SGS_TutorialStep* TutorialStepList_GetNextStep(SGS_TutorialAppState::APPLET_TYPE type) const;
    // 1 when every existing step of the type's order is completed (also without list).
    int32_t TutorialStepList_IsCompleted(SGS_TutorialAppState::APPLET_TYPE type) const;
    // Marks every existing step of the type's order completed (flag not 0) or not completed.
    void TutorialStepList_SetCompleted(SGS_TutorialAppState::APPLET_TYPE type, int32_t flag);
    // SetCompleted for the types 0 to 6.
    void TutorialStepList_SetAllCompleted(int32_t flag);

    DAB_Node* TutorialStepList_GetList(int32_t index) const;

private:
    // The type's "order" rows, or null when the type, its list or the steps' node is missing.
    DAB_String* TutorialStepListOrder(int32_t type) const;
    SGS_TutorialStep* TutorialStepListFind(const MOS_StringTemp& name) const;

    RTTI_Reference<DAB_Node> m_Lists[kLists];
};

// An order field's integer: blanks skipped, each "-" before the first digit toggles the sign and
// any other character resets it; the first run of digits, saturating at the 32-bit limits; 0
// without digits.
int32_t SGS_TutorialStepList_ReadInteger(const MOS_StringTemp& text);
