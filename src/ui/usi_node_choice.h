// Two buttons with one job each. The choice steps through the children of a switch inside it: a
// click shows the next child, the Left and Right arrows step backward and forward while the pointer
// is over it; each step reports "ChoiceToggled" with "ChoiceToggledForward" or
// "ChoiceToggledBackward" and fires ChoiceToggled with the Action text and the new index. The
// show-hide button shows or hides a window of its tree by name when it is pressed or released.
// Main thread only.
#pragma once

#include "ui/usi_node_button.h"
#include "ui/usi_node_fields.h"

namespace EVS_Tag
{
struct ChoiceToggled;
} // namespace EVS_Tag

class USI_Node_Switch;

class USI_Node_Choice : public USI_NodeWithFields<USI_Node_Choice, USI_Node_Button>
{
    RTTI_DECLARE_CLASS(USI_Node_Choice)
    RTI_DECLARE_CLASS(USI_Node_Choice)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_Choice> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Choice>;

    // The active index of the switch; -1 without a switch or when no child is active.
    int32_t GetChoiceIndex();
    // Shows the child at the index without reporting it.
    void SetChoiceIndex(int32_t index);
    // One step forward, reported even when the index stays the same. A switch without children
    // does not step.
    virtual void StepChoice();

    // When pressed: the button's click, then one step forward, whatever the arguments.
    void Release(int32_t inside, int32_t right) override;
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Choice> Fields();
    int32_t Validate(int32_t flag) override;
    const char16_t* GetClassName() const override { return u"Choice"; }

    EVS_Event2<MOS_StringT<24, 1>, int32_t, USI_Node_Choice, EVS_Tag::ChoiceToggled> ChoiceToggled;
    MOS_StringT<24, 1> Choices;

private:
    // The switch named Choices inside the choice, or null.
    USI_Node_Switch* GetSwitch();
    // Fires the event and sends "ChoiceToggled" with the direction's notification.
    void ReportStep(int32_t backward);
};

class USI_Node_ShowHideButton : public USI_NodeWithFields<USI_Node_ShowHideButton, USI_Node_Button>
{
    RTTI_DECLARE_CLASS(USI_Node_ShowHideButton)
    RTI_DECLARE_CLASS(USI_Node_ShowHideButton)

public:
    [[no_unique_address]] USI_CountedInstance<USI_Node_ShowHideButton> m_CountedInstance;

    // Hides WindowToHide when it is shown; otherwise shows WindowToShow when it is hidden. Both are
    // searched from the root of the tree.
    void DoAction();

    // The button's press, then the action unless it waits for the release. The action runs even
    // when the button is disabled.
    void Press() override;
    // The button's release (a right release counts as a left one), then the action on a click.
    void Release(int32_t inside, int32_t right) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_ShowHideButton> Fields();
    int32_t Validate(int32_t flag) override;
    const char16_t* GetClassName() const override { return u"ShowHideButton"; }

    int32_t ActionOnRelease = 1;
    int32_t ShowExclusiveInput = 1;
    MOS_StringT<24, 1> WindowToShow;
    MOS_StringT<24, 1> WindowToHide;

private:
    USI_Node* FindFromRoot(const MOS_StringT<24, 1>& name);
};
