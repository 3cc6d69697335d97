// The button: a control pressed and released with the left or right mouse button, or with Enter
// while it holds the focus. It plays "Normal", "Active", "Pressed", "Selected", "SelectedActive",
// "SelectedPressed" (and the control's "Disabled"), reports presses, releases, double clicks,
// cancels and selection changes to the window's observer, fires ButtonClicked / ButtonClickedRight
// with its Action text, asks for the sound "ButtonPressed" on every press and repeats its click
// while held. Its caption goes to every text node inside it. Main thread only.
#pragma once

#include "runtime/evs_event.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_visitor.h"

namespace EVS_Tag
{
struct ButtonClicked;
struct ButtonClickedRight;
} // namespace EVS_Tag

// Part names found by name must not begin with "_".
class USI_Node_Button : public USI_NodeWithFields<USI_Node_Button, USI_Node_Control>
{
    RTTI_DECLARE_CLASS(USI_Node_Button)
    RTI_DECLARE_CLASS(USI_Node_Button)

public:
    // Hands a caption to every text node of a walk and makes them keep it.
    class ReplaceTextsVisitor : public USI_Visitor
    {
    public:
        explicit ReplaceTextsVisitor(const MOS_StringT<24, 1>& text) : text(text) {}
        int32_t VisitPrimitive(USI_Node_Primitive* node) override;

        MOS_StringT<24, 1> text;
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_Button> m_CountedInstance;

    // The node as a button (or a node derived from one), else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Button>;

    virtual void Select();
    virtual void Deselect();
    virtual void Press();
    // inside 1: a click; 0: cancelled. right 1: the right mouse button.
    virtual void Release(int32_t inside, int32_t right);

    // The node named ClickArea inside the button; null when none.
    USI_Node* GetClickArea();

    // The group's update, then the click repeat while held.
    void Update() override;
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    void OnWindowShown() override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Button> Fields();
    // The caption to the text nodes inside, then the group's resources.
    void CreateResources(int32_t flag) override;
    int32_t Validate(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Button"; }
    void CollectStates(StateList& list) override;
    void Activate() override;
    void Deactivate(int32_t force) override;
    void Disable() override;

    // First: read by the update walk of every button.
    float RepeatDelay = 0.5f;
    float RepeatInterval = 0.0f; // 2^-20 or less: no repeat
    float lastRepeatTime = -1.0f;
    int32_t selected = 0;
    int32_t pressed = 0;
    float lastPressTime = 0.0f;
    int32_t keyPressed = 0;
    int32_t consumeInput = 0; // set by code: handled input is reported consumed
    EVS_Event1<MOS_StringT<24, 1>, USI_Node_Button, EVS_Tag::ButtonClicked> ButtonClicked;
    EVS_Event1<MOS_StringT<24, 1>, USI_Node_Button, EVS_Tag::ButtonClickedRight> ButtonClickedRight;
    MOS_StringT<24, 1> ClickArea;
    MOS_StringT<24, 1> Text;
    MOS_StringT<24, 1> Action;

protected:
    void EnterState(const char16_t* state);
    int32_t Answer() const { return consumeInput ? 0 : 1; }
};
