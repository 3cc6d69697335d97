/*
 * Keeps a control's active and enabled flags and turns their changes into animation states,
 * handler notifications and events. Activation needs an enabled control, and disabling clears both
 * flags, so a control is not left active while disabled. Walks enter through the visitor entry
 * point, which stops at a disabled control unless the visitor passes barriers. Validation uses
 * such a walk to find forbidden nodes below the control.
 */
#include "ui/usi_node_control.h"

#include "files/rti_archive.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_window.h"

#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Control, "USI_Node_Control", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Control, "USI_Node_Control", "USI_Node_Group")

int32_t USI_Node_Control::FindActiveChildVisitor::VisitWindow(USI_Node_Window*)
{
    control->ReportConsistencyFailure(u"Window object not allowed below Control object");
    valid = 0;
    return 0;
}

int32_t USI_Node_Control::FindActiveChildVisitor::VisitControl(USI_Node_Control*)
{
    control->ReportConsistencyFailure(u"Another Control object not allowed below Control object");
    valid = 0;
    return 0;
}

void USI_Node_Control::Notify(const char16_t* name)
{
    if (USI_Handler* handler = GetHandler()) handler->SendNotificationEvent(name, this);
}

// The flag is set before the animation and the listeners run, so a nested call from one of them
// returns at the first test.
void USI_Node_Control::Activate()
{
    if (active || !enabled) return;
    active = 1;
    USI_VisitorStartAnimation::EnterState(this, u"Active", 1);
    Notify(u"ControlActivated");
    ControlActivated.Event_Fire();
}

// With force, an inactive control also goes back to "Normal" and reports it.
void USI_Node_Control::Deactivate(int32_t force)
{
    if (!active && !force) return;
    active = 0;
    USI_VisitorStartAnimation::EnterState(this, u"Normal", 1);
    Notify(u"ControlDeactivated");
    ControlDeactivated.Event_Fire();
}

void USI_Node_Control::Enable()
{
    if (enabled) return;
    enabled = 1;
    USI_VisitorStartAnimation::EnterState(this, u"Normal", 1);
    if (USI_Handler* handler = GetHandler())
    {
        handler->SendNotificationEvent(u"ControlEnabled", this);
        // The pointer may already rest on the control, and then it activates at once. In that case
        // ControlActivated fires before ControlEnabled.
        if (USI_Node* pointer = handler->pointerNode.Get(); pointer && pointer->HasAncestor(this)) Activate();
    }
    ControlEnabled.Event_Fire();
}

void USI_Node_Control::Disable()
{
    USI_VisitorStartAnimation::EnterState(this, u"Disabled", 0);
    if (!enabled) return;
    // Both flags are cleared before anyone is told, so listeners and the focus change below
    // already see a disabled control. No deactivation is reported.
    active = 0;
    enabled = 0;
    USI_Handler* handler = GetHandler();
    if (!handler) return;
    handler->SendNotificationEvent(u"ControlDisabled", this);
    ControlDisabled.Event_Fire();
    if (handler->focusControl.Get() == this) handler->SetFocus(nullptr);
}

int32_t USI_Node_Control::ProcessInputEvent(USI_InputEvent&)
{
    return enabled ? 1 : 0;
}

void USI_Node_Control::OnWindowShown()
{
    if (!enabled) USI_VisitorStartAnimation::EnterState(this, u"Disabled", 0);
}

USI_Fields<USI_Node_Control> USI_Node_Control::Fields()
{
    static constexpr USI_Field<USI_Node_Control> fields[] = {
        {u"CursorName", &USI_Node_Control::CursorName},
        {u"NextControlUp", &USI_Node_Control::NextControlUp},
        {u"NextControlDown", &USI_Node_Control::NextControlDown},
        {u"NextControlLeft", &USI_Node_Control::NextControlLeft},
        {u"NextControlRight", &USI_Node_Control::NextControlRight},
        {u"AllowSubControls", &USI_Node_Control::AllowSubControls, USI_FieldKind::BOOL},
        {u"ToolTipText", &USI_Node_Control::ToolTipText, USI_FieldKind::TEXT},
    };
    return fields;
}

int32_t USI_Node_Control::Validate(int32_t flag)
{
    if (const int32_t result = USI_Node_Group::Validate(flag); !result) return result;
    if (AllowSubControls) return 1;
    FindActiveChildVisitor finder(this);
    // The finder does not pass barriers, so a disabled control below is neither reported nor
    // searched.
    VisitSubtree(finder, 1);
    return finder.valid;
}

USI_Node* USI_Node_Control::Clone()
{
    return USI_CloneNode<FieldsBase>(this, [this](USI_Node_Control* control)
    {
        // The two flags are not in the field table and are carried over by hand.
        control->active = active;
        control->enabled = enabled;
    });
}

void USI_Node_Control::CollectStates(StateList& list)
{
    USI_Node_Group::CollectStates(list);
    AddStateEntry(list, u"Active", u"Active");
    AddStateEntry(list, u"Disabled", u"Disabled");
}

int32_t USI_Node_Control::Accept(USI_Visitor& visitor)
{
    if (!enabled && !visitor.PassBarrier()) return 0;
    return visitor.VisitControl(this) && USI_Node_Group::Accept(visitor) ? 1 : 0;
}
