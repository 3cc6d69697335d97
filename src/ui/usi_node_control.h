// The UI control: the group the user interacts with. It is active while the pointer is over it (or
// keyboard navigation reached it) and may be disabled; its states "Active", "Normal" and "Disabled"
// play on the animation nodes below it but not inside other controls. It names the controls that
// keyboard navigation moves to and carries a tooltip text. A disabled control is a barrier to walks
// and consumes the input events that bubble into it. Layouts hold only the controls derived from
// it. Main thread only.
#pragma once

#include "runtime/evs_event.h"
#include "ui/usi_node_fields.h"
#include "ui/usi_node_group.h"
#include "ui/usi_visitor.h"

namespace EVS_Tag
{
struct ControlActivated;
struct ControlDeactivated;
struct ControlEnabled;
struct ControlDisabled;
} // namespace EVS_Tag

class USI_Node_Control : public USI_NodeWithFields<USI_Node_Control, USI_Node_Group>
{
    RTTI_DECLARE_CLASS(USI_Node_Control)
    RTI_DECLARE_CLASS(USI_Node_Control)

public:
    // Reports the windows and the enabled controls below a control being validated.
    class FindActiveChildVisitor : public USI_Visitor
    {
    public:
        explicit FindActiveChildVisitor(USI_Node_Control* control) : control(control) {}
        int32_t VisitWindow(USI_Node_Window* node) override;
        int32_t VisitControl(USI_Node_Control* node) override;
        int32_t PassBarrier() override { return 0; }

        USI_Node_Control* control;
        int32_t valid = 1;
    };

    [[no_unique_address]] USI_CountedInstance<USI_Node_Control> m_CountedInstance;

    // The node as a control when its class is a control's or derives from it, else null.
    static constexpr auto DynamicCast = USI_NodeCast<USI_Node_Control>;

    virtual void Activate();
    virtual void Deactivate(int32_t force);
    virtual int32_t IsActive() const { return active; }
    virtual void Enable();
    // Plays "Disabled" on every call; reports only the change.
    virtual void Disable();
    virtual int32_t IsEnabled() const { return enabled; }
    virtual void EnableToolTip() { toolTipEnabled = 1; }
    virtual void DisableToolTip() { toolTipEnabled = 0; }
    virtual int32_t IsToolTipEnabled() const { return toolTipEnabled; }
    virtual int32_t AcceptsFocus() { return 0; }
    // Nonzero lets the handler report the focus change.
    virtual int32_t OnFocusChanged(int32_t) { return 1; }

    // The control's enabled flag: a disabled control consumes the event, an enabled one ends it here.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    // A disabled control enters "Disabled".
    void OnWindowShown() override;
    // The layout fields after the base's: properties, clone and record, in this order.
    static USI_Fields<USI_Node_Control> Fields();
    // No control or window below it unless it allows so.
    int32_t Validate(int32_t flag) override;
    USI_Node* Clone() override;
    const char16_t* GetClassName() const override { return u"Control"; }
    // The parents' transitions, then "Active" and "Disabled".
    void CollectStates(StateList& list) override;
    // A disabled control is a barrier; otherwise VisitControl, then the group's chain.
    int32_t Accept(USI_Visitor& visitor) override;

    // First: read by the update walk of every control.
    int32_t active = 0;
    int32_t enabled = 1;
    int32_t AllowSubControls = 0;
    int32_t toolTipEnabled = 1;

    EVS_Event0<USI_Node_Control, EVS_Tag::ControlActivated> ControlActivated;
    EVS_Event0<USI_Node_Control, EVS_Tag::ControlDeactivated> ControlDeactivated;
    EVS_Event0<USI_Node_Control, EVS_Tag::ControlEnabled> ControlEnabled;
    EVS_Event0<USI_Node_Control, EVS_Tag::ControlDisabled> ControlDisabled;

    MOS_StringT<24, 1> CursorName;
    MOS_StringT<24, 1> NextControlUp;    // names tried when moving back
    MOS_StringT<24, 1> NextControlDown;  // names tried when moving forward
    MOS_StringT<24, 1> NextControlLeft;  // back, when NextControlUp is empty
    MOS_StringT<24, 1> NextControlRight; // forward, when NextControlDown is empty
    MOS_StringT<24, 1> ToolTipText;

protected:
    // Sends the notification when the control has a handler.
    void Notify(const char16_t* name);
};
