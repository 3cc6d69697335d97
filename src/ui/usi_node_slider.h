// The slider: a button that holds an integer between StartValue and EndValue. It is dragged along
// the bitmap named DragArea, stepped with the arrow keys and the wheel, and set by code absolutely or
// as a fraction of the range. Every animation node inside with a sequence "StartValue" to "EndValue"
// is posed at the value's fraction, and the switch named SwitchBuddy shows the child whose index is
// the value. Changes by the user report "SliderValueChanged" and fire SliderValueChanged with the
// Action text and the value. Main thread only.
#pragma once

#include "ui/usi_node_button.h"
#include "ui/usi_node_fields.h"

namespace EVS_Tag
{
struct SliderValueChanged;
} // namespace EVS_Tag

class USI_Node_Slider : public USI_NodeWithFields<USI_Node_Slider, USI_Node_Button>
{
    RTTI_DECLARE_CLASS(USI_Node_Slider)
    RTI_DECLARE_CLASS(USI_Node_Slider)

public:
    // Poses every animation node it visits at the relative position of its sequence from one state
    // to the other.
    class AnimationVisitor : public USI_Visitor
    {
    public:
        AnimationVisitor() = default;
        int32_t VisitAnimation(USI_Node_Animation* node) override;

        float relativePosition = 0.0f;
        MOS_StringT<24, 1> stateFrom;
        MOS_StringT<24, 1> stateTo;
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_Slider> m_CountedInstance;

    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Slider>;

    // (Value - StartValue) / (EndValue - StartValue).
    float GetRelativeValue() const;
    // Sets the value at the fraction of the range, rounded; not clamped and not reported. A result
    // outside the 32-bit range saturates; NaN gives StartValue.
    void SetRelativeValue(float x);
    // Sets the value without reporting it; poses the animations and the switch buddy.
    void SetValue(int32_t value);
    // SetValue, then the notification and the event when the value changed and there is a handler.
    void ChangeValue(int32_t value);
    // Poses the value animations at the relative value (0 when the bounds are equal).
    void UpdateValueAnimations();

    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Slider> Fields();
    // The button's resources, then the value animations.
    void CreateResources(int32_t flag) override;
    int32_t Validate(int32_t flag) override;
    const char16_t* GetClassName() const override { return u"Slider"; }
    // The button's states, then "StartValue" to "EndValue".
    void CollectStates(StateList& list) override;

    EVS_Event2<MOS_StringT<24, 1>, int32_t, USI_Node_Slider, EVS_Tag::SliderValueChanged> SliderValueChanged;
    int8_t invertWheel = 0; // set by code: the wheel moves the other way
    MOS_StringT<24, 1> DragArea;
    int32_t StartValue = 0;
    int32_t EndValue = 100;
    int32_t Value = 0;
    MOS_StringT<24, 1> SwitchBuddy;

private:
    // One step toward the bound when the value is short of it.
    void StepToward(int32_t bound);
};
