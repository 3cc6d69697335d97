/*
 * Ties one notification event to one action on another node, with both ends held as data, not as
 * pointers. The event is an index into the device's name list and the target is a name, so each
 * matching event looks the target up afresh, acts, and then goes on to the group. Validate tests
 * these settings ahead of time and reports the first that fails. DefineProperties, Clone and
 * RTI_Serialize carry the same four fields, so a new field belongs in all three.
 */
#include "ui/usi_node_action.h"

#include "base/mos_terminate.h"
#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_window.h"

RTTI_DEFINE_CLASS(USI_Node_Action, "USI_Node_Action", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_Action, "USI_Node_Action", "USI_Node_Group")

namespace
{
// The position of a text is the stored value: "EnterState" has index 2, which is ENTER_STATE.
// Reordering the texts must go with the enum.
const USI_Property::PropertyEnum::ValueList& ActionTypeValues()
{
    static USI_Property::PropertyEnum::ValueList values;
    if (values.Array_GetCount() == 0)
        for (const char* text : {"ShowWindow", "HideWindow", "EnterState", "LeaveState"})
            values.Array_Append(MOS_StringT<24, 1>(text));
    return values;
}
} // namespace

// Climbs to the root and searches down from there, so the target may lie in any branch; null when
// the search finds no such name.
USI_Node* USI_Node_Action::FindTarget()
{
    USI_Node* root = this;
    while (root->m_Parent) root = root->m_Parent;
    return root->FindNodeByName(ActionTarget);
}

int32_t USI_Node_Action::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    USI_Device* device = USI_Device::GetInstance();
    const int32_t count = device ? int32_t(device->GetNotificationEventNames().Array_GetCount()) : 0;
    // The range test must stand before the indexing: with 3 names, an EventType of 3 fails and the
    // event is only passed on. Without a device the count is 0 and nothing matches. An empty
    // origin accepts any source, while a named one needs an event that has a source.
    if (EventType >= 0 && EventType < count &&
        USI_IsEqual(event.name, device->GetNotificationEventNames()[EventType]) &&
        (EventOrigin.StringMemory_IsEmpty() ||
         (event.source && USI_IsEqual(event.source->m_Name, EventOrigin))))
    {
        USI_Node* target = FindTarget();
        // An ActionType outside 0 to 3 leaves both flags false, so no action runs.
        const bool windowAction = ActionType == SHOW_WINDOW || ActionType == HIDE_WINDOW;
        const bool stateAction = ActionType == ENTER_STATE || ActionType == LEAVE_STATE;
        USI_Node_Window* window = windowAction ? USI_Node_Window::DynamicCast(target) : nullptr;
        USI_Node_StateAnimator* animator =
            stateAction ? USI_Node_StateAnimator::DynamicCast(target) : nullptr;
        if ((windowAction && !window) || (stateAction && !animator))
        {
            MOS_StringT<24, 1> message(windowAction ? "Action target window not found: "
                                                    : "Action target state animator not found: ");
            message += ActionTarget;
            if (MOS_CheckFlag)
            {
                // Cleared before the stop, so that a check reached while stopping finds the flag
                // off.
                MOS_CheckFlag = 0;
                MOS_Terminate_TextString("USI_Node_Action::ProcessNotificationEvent", message);
            }
            GetStaticClass()->Class_LogIfEnabled(RTTI_Class::LOG_WARN,
                                                 "USI_Node_Action::ProcessNotificationEvent", message);
        }
        else if (ActionType == SHOW_WINDOW)
            window->Show(0);
        else if (ActionType == HIDE_WINDOW)
            window->Hide();
        else if (stateAction)
            animator->SetState(ActionType == ENTER_STATE ? 1 : 0);
    }
    // Passed on after the action, so the group's handling already sees its effect.
    return USI_Node_Group::ProcessNotificationEvent(event);
}

void USI_Node_Action::DefineProperties(USI_PropertyList& list)
{
    USI_Node_Group::DefineProperties(list);
    auto* eventType = new USI_Property::PropertyEnum(&EventType);
    if (USI_Device* device = USI_Device::GetInstance())
        eventType->SetValueArray(device->GetNotificationEventNames());
    list.AddProperty(u"EventType", eventType);
    list.AddProperty(u"EventOrigin", new USI_Property::PropertyString(&EventOrigin));
    auto* actionType = new USI_Property::PropertyEnum(&ActionType);
    actionType->SetValueArray(ActionTypeValues());
    list.AddProperty(u"ActionType", actionType);
    list.AddProperty(u"ActionTarget", new USI_Property::PropertyString(&ActionTarget));
}

// The origin is searched from this node, since events climb from below, while the target is
// searched from the root.
int32_t USI_Node_Action::Validate(int32_t flag)
{
    if (const int32_t result = USI_Node_Group::Validate(flag); !result) return result;
    USI_Device* device = USI_Device::GetInstance();
    const uint32_t count = device ? uint32_t(device->GetNotificationEventNames().Array_GetCount()) : 0;
    MOS_StringT<24, 1> message;
    // The cast folds both bounds into one test: -1 becomes 4294967295 and fails. Without a device
    // the count is 0, so no EventType passes.
    if (uint32_t(EventType) >= count)
        message = "Invalid EventType.";
    else if (!EventOrigin.StringMemory_IsEmpty() && !FindNodeByName(EventOrigin))
        message = "Cannot find EventOrigin node below the action node.";
    else if (USI_NameBeginsWithUnderscore(EventOrigin))
        message = "EventOrigin name must not begin with underscore ('_').";
    else if (uint32_t(ActionType) > 3)
        message = "Invalid ActionType.";
    else if (ActionTarget.StringMemory_IsEmpty())
        message = "ActionTarget not set.";
    else if ((ActionType == SHOW_WINDOW || ActionType == HIDE_WINDOW) &&
             !USI_Node_Window::DynamicCast(FindTarget()))
        message = "Cannot find ActionTarget or it is not a window.";
    else if ((ActionType == ENTER_STATE || ActionType == LEAVE_STATE) &&
             !USI_Node_StateAnimator::DynamicCast(FindTarget()))
        message = "Cannot find ActionTarget or it is not a state animator.";
    else if (USI_NameBeginsWithUnderscore(ActionTarget))
        message = "ActionTarget name must not begin with underscore ('_').";
    return ConsistencyResult(message);
}

USI_Node* USI_Node_Action::Clone()
{
    return USI_CloneNode<USI_Node_Group>(this, [this](USI_Node_Action* action)
    {
        action->EventType = EventType;
        action->EventOrigin = EventOrigin;
        action->ActionType = ActionType;
        action->ActionTarget = ActionTarget;
    });
}

void USI_Node_Action::RTI_Serialize(RTI_Archive& archive)
{
    // The order of these calls is the stored layout in both directions; moving one makes existing
    // archives read into the wrong fields.
    USI_Node_Group::RTI_Serialize(archive);
    archive.Archive_SerializeInt(&EventType);
    archive.Archive_SerializeString(EventOrigin);
    archive.Archive_SerializeInt(&ActionType);
    archive.Archive_SerializeString(ActionTarget);
}
