/*
 * Times tooltips by storing moments and polling them: notifications from controls only record a
 * text and a time, and Update compares those times with the clock to decide when Show and Hide
 * run. A time of -1 means that nothing is pending. Announcements leave either through the two
 * events or as notifications, depending on EventMode. A node that receives such a notification
 * from another tooltip node fires it again through its own events.
 */
#include "ui/usi_node_tooltip.h"

#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_control.h"
#include "ui/usi_node_window.h"

#include <algorithm>

RTTI_DEFINE_CLASS(USI_Node_ToolTip, "USI_Node_ToolTip", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_ToolTip, "USI_Node_ToolTip", "USI_Node_Group")

namespace
{
// The tooltip text of the source when it is a control; empty otherwise.
USI_Node_Control* SourceControl(const USI_NotificationEvent& event)
{
    return USI_Node_Control::DynamicCast(event.source);
}
} // namespace

void USI_Node_ToolTip::Show()
{
    if (EventMode)
    {
        if (ShowToolTip.Event_IsFireable()) ShowToolTip.Event_Fire(CurrentText, Offset);
    }
    else if (USI_Handler* handler = GetHandler())
        handler->SendNotificationEvent(u"ToolTipShow", this);
}

void USI_Node_ToolTip::Hide()
{
    if (EventMode)
    {
        // While a tip passed on from another tooltip node is up, the end of this node's own tip
        // must not take it down, so the event is held back until a ToolTipHide notification clears
        // RelayedShown.
        if (!RelayedShown && HideToolTip.Event_IsFireable()) HideToolTip.Event_Fire();
    }
    else if (USI_Handler* handler = GetHandler())
        handler->SendNotificationEvent(u"ToolTipHide", this);
}

// An accepted activation or deactivation ends here with 0. Everything else, including controls
// without a text and the relayed tooltip notifications, goes on to the base group.
int32_t USI_Node_ToolTip::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    const MOS_StringT<24, 1>& name = event.name;
    if (USI_IsEqual(name, u"ControlActivated"))
    {
        USI_Node_Control* control = SourceControl(event);
        if (control && !control->ToolTipText.StringMemory_IsEmpty() && control->IsToolTipEnabled())
        {
            ActivationTime = USI_Device::GetCurrentTime();
            if (m_Parent) m_Parent->UpdateNeedChanged();
            // Longer texts stay longer: 40 characters give 2.8 seconds and 10 give 0.7, unless
            // MinimumShowDuration is larger. Update uses the value only in timed mode.
            ShowDuration =
                std::max(0.07f * float(control->ToolTipText.StringMemory_GetLength()), MinimumShowDuration);
            CurrentText = control->ToolTipText;
            return 0;
        }
    }
    else if (USI_IsEqual(name, u"ControlDeactivated"))
    {
        USI_Node_Control* control = SourceControl(event);
        if (control && !control->ToolTipText.StringMemory_IsEmpty())
        {
            DeactivationTime = USI_Device::GetCurrentTime();
            if (m_Parent) m_Parent->UpdateNeedChanged();
            // Dropping the text and ActivationTime cancels a tip that has not appeared yet. One
            // already on show stays up until Update finds that its delay has passed.
            CurrentText = MOS_StringT<24, 1>();
            ActivationTime = -1.0f;
            return 0;
        }
    }
    else if (USI_IsEqual(name, u"ToolTipShow") && event.source != this)
    {
        if (USI_Node_ToolTip* other = DynamicCast(event.source))
        {
            // The other node's offset is kept, so later tips of this node are announced with it as
            // well.
            Offset = other->Offset;
            if (ShowToolTip.Event_IsFireable()) ShowToolTip.Event_Fire(other->CurrentText, Offset);
            RelayedShown = 1;
        }
    }
    else if (USI_IsEqual(name, u"ToolTipHide") && event.source != this)
    {
        if (HideToolTip.Event_IsFireable()) HideToolTip.Event_Fire();
        RelayedShown = 0;
    }
    return USI_Node_Group::ProcessNotificationEvent(event);
}

void USI_Node_ToolTip::Update()
{
    UpdateChildren();
    const bool timed = MinimumShowDuration >= 0.0f;
    // The clock is read only when a time is pending: an idle tip reads nothing, and of its handler
    // only whether it is cached.
    if (!(DeactivationTime > 0.0f) && !(timed && ShownTime > 0.0f) && ActivationTime == -1.0f &&
        DeactivationTime == -1.0f)
    {
        if (!HasCachedHandler()) GetHandler();
        return;
    }
    USI_Handler* handler = GetHandler();
    if (!handler) return;
    const float now = USI_Device::GetCurrentTime();
    const bool dueByDeactivation = DeactivationTime > 0.0f && now > DeactivationTime + FadeOutDelay;
    const bool dueByDuration = timed && ShownTime > 0.0f && now > ShownTime + ShowDuration;
    // Either reason clears both times, so Hide runs once even when the two fall due together.
    // ActivationTime is left alone, so a new activation can still be shown in this same update.
    if (dueByDeactivation || dueByDuration)
    {
        IsShown = 0;
        Hide();
        DeactivationTime = -1.0f;
        ShownTime = -1.0f;
    }
    // With no activation and no deactivation pending the pick's answer changes nothing.
    if (ActivationTime == -1.0f && DeactivationTime == -1.0f) return;
    USI_Node_Control* active = handler->activeControl.Get();
    bool overActive = !active || active->IsToolTipEnabled();
    if (overActive)
    {
        USI_Node* node = handler->PickNode(handler->rootWindow.Get(), handler->pointerPosition, 0);
        USI_Node_Control* control = nullptr;
        // The picked node may be a part inside a control, so the walk climbs to the nearest
        // control. Without an active control the test holds only when the pointer is over no
        // control.
        for (; node && !control; node = node->m_Parent) control = USI_Node_Control::DynamicCast(node);
        overActive = control == active;
    }
    if (overActive)
    {
        // Another control was activated while the previous tip was still waiting to fade out: the
        // new text replaces it directly, with no Hide between and no new FadeInDelay.
        if (IsShown && ActivationTime > 0.0f && DeactivationTime > 0.0f)
        {
            ShownTime = now;
            Show();
            DeactivationTime = -1.0f;
            ActivationTime = -1.0f;
            return;
        }
        // Returning here keeps the pending times for the next update. Untimed, the tip shows at
        // once; timed, with an activation at 5.0 and a FadeInDelay of 0.1, it shows in the first
        // update after 5.1.
        if (!(ActivationTime > 0.0f && (now > ActivationTime + FadeInDelay || !timed))) return;
        ShownTime = now;
        IsShown = 1;
        Show();
    }
    ActivationTime = -1.0f;
    DeactivationTime = -1.0f;
}

USI_Fields<USI_Node_ToolTip> USI_Node_ToolTip::Fields()
{
    static constexpr USI_Field<USI_Node_ToolTip> fields[] = {
        {u"ToolTipWindow", &USI_Node_ToolTip::ToolTipWindow},
        {u"ToolTipBackground", &USI_Node_ToolTip::ToolTipBackground},
        {u"TextObject", &USI_Node_ToolTip::TextObject},
        {u"FadeInDelay", &USI_Node_ToolTip::FadeInDelay},
        {u"MinimumShowDuration", &USI_Node_ToolTip::MinimumShowDuration},
        {u"FadeOutDelay", &USI_Node_ToolTip::FadeOutDelay},
    };
    return fields;
}

int32_t USI_Node_ToolTip::Validate(int32_t flag)
{
    if (const int32_t result = USI_Node_Group::Validate(flag); !result) return result;
    MOS_StringT<24, 1> message;
    // Returns true for a problem and fills the message. An empty name is optional and passes, and
    // that test must come before the look at the first character.
    const auto nameProblem = [this, &message](const MOS_StringT<24, 1>& value, const char* label)
    {
        if (value.StringMemory_IsEmpty()) return false;
        if (!FindNodeByName(value))
        {
            message = MOS_StringT<24, 1>(label);
            message += " '";
            message += value;
            message += "' not found.";
            return true;
        }
        if (value.StringMemory_GetText()[0] == u'_')
        {
            message = MOS_StringT<24, 1>(label);
            message += " name must not begin with underscore ('_').";
            return true;
        }
        return false;
    };
    // The checks form one chain, so only the first problem found is reported. A delay of 0 passes.
    if (FadeInDelay < 0.0f)
        message = MOS_StringT<24, 1>("FadeInDelay must be positive.");
    else if (FadeOutDelay < 0.0f)
        message = MOS_StringT<24, 1>("FadeOutDelay must be positive.");
    else if (!nameProblem(ToolTipWindow, "ToolTipWindow") &&
             !nameProblem(ToolTipBackground, "ToolTipBackground") && !nameProblem(TextObject, "TextObject"))
        return 1;
    ReportConsistencyFailure(message);
    return 0;
}
