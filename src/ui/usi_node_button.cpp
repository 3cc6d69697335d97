/*
 * Turns mouse events, Enter and the passing of time into presses and releases, and those into
 * animations, events and notifications. ProcessInputEvent calls the virtual Press and Release, so
 * derived buttons can add their own action there. The flag pressed ties the two together: Press
 * sets it, and Release does nothing without it. Update reads the same flag and the two stored
 * times to repeat the click during a hold. Selection is kept apart from pressing and only changes
 * which animation is entered.
 */
#include "ui/usi_node_button.h"

#include "files/rti_archive.h"
#include "platform/os_global_events.h"
#include "ui/usi_device.h"
#include "ui/usi_file.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <cmath>
#include <typeinfo>

RTTI_DEFINE_CLASS(USI_Node_Button, "USI_Node_Button", USI_Node_Control)
RTI_DEFINE_CLASS(USI_Node_Button, "USI_Node_Button", "USI_Node_Control")

int32_t USI_Node_Button::ReplaceTextsVisitor::VisitPrimitive(USI_Node_Primitive* node)
{
    USI_Node_Text* textNode = USI_Node_Text::DynamicCast(node);
    if (!textNode) return 1;
    // A caption missing from the text resource leaves the texts inside as they are.
    if (USI_IsEqual(text, USI_File::kMissingText)) return 1;
    textNode->Text = text;
    // This is what makes the text node keep the caption: its own Text property is switched off.
    if (auto* property = USI_Property::PropertyText::DynamicCast(textNode->FindProperty(u"Text")))
        property->m_IsEnabled = 0;
    textNode->TextDirty = 1;
    return 1;
}

void USI_Node_Button::EnterState(const char16_t* state)
{
    USI_VisitorStartAnimation::EnterState(this, state, 1);
}

void USI_Node_Button::Press()
{
    // A second press during a hold, such as Enter while the mouse button is down, is dropped here,
    // so one hold gives one sound and one "ButtonPressed".
    if (!IsEnabled() || pressed) return;
    pressed = 1;
    if (m_Parent) m_Parent->UpdateNeedChanged();
    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    if (events->RequestSound.Event_IsFireable())
        events->RequestSound.Event_Fire(MOS_StringT<24, 1>(u"ButtonPressed"));
    EnterState(selected ? u"SelectedPressed" : u"Pressed");
    const float now = USI_Device::GetCurrentTime();
    if (USI_Handler* handler = GetHandler())
    {
        handler->SendNotificationEvent(u"ButtonPressed", this);
        USI_Device* device = USI_Device::GetInstance();
        const float interval = device ? device->m_DoubleClickInterval : 0.5f;
        // A lastPressTime of 0 stands for no press yet. With an interval of 0.5 and a last press
        // at 10.0, a press at 10.3 leaves 0.2 and counts as double; one at 10.6 leaves -0.1 and
        // does not. A third quick press is compared with the second and reports another double
        // click.
        if (std::fabs(lastPressTime) > USI_Device::kEpsilon && interval - (now - lastPressTime) > USI_Device::kEpsilon)
            handler->SendNotificationEvent(u"ButtonDoubleClicked", this);
    }
    // Stored after the comparison above, which needs the previous press, and also without a
    // handler. Update measures RepeatDelay from it.
    lastPressTime = now;
}

void USI_Node_Button::Release(int32_t inside, int32_t right)
{
    if (!IsEnabled() || !pressed) return;
    // Cleared before anything is fired, so a listener that calls Release again returns at once.
    pressed = 0;
    // Forgets the repeats of this hold, so the next one waits for its RepeatDelay alone.
    lastRepeatTime = -1.0f;
    if (m_Parent) m_Parent->UpdateNeedChanged();
    if (inside)
    {
        EnterState(selected ? u"SelectedActive" : u"Active");
        if (right && ButtonClickedRight.Event_IsFireable())
            ButtonClickedRight.Event_Fire(Action);
        else if (!right && ButtonClicked.Event_IsFireable())
            ButtonClicked.Event_Fire(Action);
        Notify(right ? u"ButtonReleasedRight" : u"ButtonReleased");
    }
    else
    {
        EnterState(selected ? u"Selected" : u"Normal");
        Notify(u"ButtonCanceled");
    }
}

void USI_Node_Button::Select()
{
    if (!IsActive())
        EnterState(u"Selected");
    else
        EnterState(pressed ? u"SelectedPressed" : u"SelectedActive");
    // The animation is entered again even for a button already selected; the notification is sent
    // on a change only.
    if (selected) return;
    selected = 1;
    Notify(u"ButtonSelected");
}

void USI_Node_Button::Deselect()
{
    // A held button shows "Pressed" whether or not it is active; the other two states are for a
    // button that is up.
    EnterState(pressed ? u"Pressed" : IsActive() ? u"Active" : u"Normal");
    if (!selected) return;
    selected = 0;
    Notify(u"ButtonDeselected");
}

USI_Node* USI_Node_Button::GetClickArea()
{
    return ClickArea.StringMemory_IsEmpty() ? nullptr : FindNodeByName(ClickArea);
}

void USI_Node_Button::Update()
{
    USI_Node_Control::Update();
    // The negated comparison also turns away a RepeatInterval that is not a number.
    if (!IsEnabled() || !pressed || !(RepeatInterval > USI_Device::kEpsilon) || !USI_Device::GetInstance()) return;
    USI_Handler* handler = GetHandler();
    if (!handler) return;
    const float now = USI_Device::GetCurrentTime();
    // Both waits must be over. With a delay of 0.5, an interval of 0.1 and a press at 10.0, the
    // first repeat comes at 10.5 and the next at 10.6. Each update gives one repeat at most, and
    // the next wait starts from now, so a slow frame is not made up for.
    if (lastPressTime + RepeatDelay - now > USI_Device::kEpsilon || RepeatInterval + lastRepeatTime - now > USI_Device::kEpsilon)
        return;
    if (ButtonClicked.Event_IsFireable()) ButtonClicked.Event_Fire(Action);
    // The observer sees a release followed by a new press while pressed stays 1. Press itself is
    // not called, so there is no sound, no double click and no new RepeatDelay.
    handler->SendNotificationEvent(u"ButtonReleased", this);
    handler->SendNotificationEvent(u"ButtonPressed", this);
    lastRepeatTime = now;
}

int32_t USI_Node_Button::ProcessInputEvent(USI_InputEvent& event)
{
    const int32_t type = event.type;
    const bool press = type == USI_InputEvent::LEFT_DOWN || type == USI_InputEvent::RIGHT_DOWN;
    const bool release = type == USI_InputEvent::LEFT_UP || type == USI_InputEvent::RIGHT_UP;
    if (IsActive() && press)
    {
        Press();
        return Answer();
    }
    if (release)
    {
        // A release is taken even when the pointer has left the button, so that a hold can end
        // there; it counts as a click only if the button is still active. The mouse button that
        // goes up decides between left and right.
        Release(pressed && IsActive() ? 1 : 0, type == USI_InputEvent::RIGHT_UP ? 1 : 0);
        return Answer();
    }
    USI_Handler* handler = GetHandler();
    if (!handler) return USI_Node_Control::ProcessInputEvent(event);
    if (handler->focusControl.Get() == this)
    {
        if (type == USI_InputEvent::ENTER_DOWN)
        {
            // Remembers that Enter went down on this button. An Enter release whose press went
            // elsewhere, for example before the focus moved here, is let through without a click.
            keyPressed = 1;
            Press();
            return Answer();
        }
        if (type == USI_InputEvent::ENTER_UP)
        {
            if (!keyPressed) return 1;
            keyPressed = 0;
            // Enter counts as a left click wherever the pointer is.
            Release(1, 0);
            return Answer();
        }
    }
    // During a hold other events are answered here and do not reach the control, except KEY_UP.
    if (!pressed || type == USI_InputEvent::KEY_UP) return USI_Node_Control::ProcessInputEvent(event);
    return Answer();
}

void USI_Node_Button::Activate()
{
    if (!IsEnabled()) return;
    USI_Node_Control::Activate();
    EnterState(selected ? u"SelectedActive" : pressed ? u"Pressed" : u"Active");
}

void USI_Node_Button::Deactivate(int32_t force)
{
    if (!IsEnabled()) return;
    USI_Node_Control::Deactivate(force);
    EnterState(selected ? u"Selected" : u"Normal");
    // Cancels a hold when the button loses its active state; with nothing pressed it returns at
    // once.
    Release(0, 0);
}

void USI_Node_Button::Disable()
{
    USI_Node_Control::Disable();
    // Reset by hand, because Release turns a disabled button away. No "ButtonCanceled" is sent on
    // this path.
    pressed = 0;
    lastRepeatTime = -1.0f;
}

void USI_Node_Button::OnWindowShown()
{
    USI_Node_Control::OnWindowShown();
    if (!IsEnabled()) return;
    EnterState(!selected ? u"Normal" : IsActive() ? u"SelectedActive" : u"Selected");
}

USI_Fields<USI_Node_Button> USI_Node_Button::Fields()
{
    static constexpr USI_Field<USI_Node_Button> fields[] = {
        {u"ClickArea", &USI_Node_Button::ClickArea},
        {u"Text", &USI_Node_Button::Text, USI_FieldKind::TEXT},
        {u"Action", &USI_Node_Button::Action},
        {u"RepeatDelay", &USI_Node_Button::RepeatDelay},
        {u"RepeatInterval", &USI_Node_Button::RepeatInterval},
    };
    return fields;
}

void USI_Node_Button::CreateResources(int32_t flag)
{
    // Runs before the base creates its resources, so they are made with the caption already in
    // place. An empty Text leaves the texts inside alone.
    if (!Text.StringMemory_IsEmpty())
    {
        ReplaceTextsVisitor visitor(Text);
        VisitSubtree(visitor, 1);
    }
    USI_Node_Control::CreateResources(flag);
}

int32_t USI_Node_Button::Validate(int32_t flag)
{
    // The base's failure is returned first. After that one message at most is built, and it stays
    // empty when both checks pass.
    if (const int32_t result = USI_Node_Control::Validate(flag); !result) return result;
    MOS_StringT<24, 1> message;
    if (!ClickArea.StringMemory_IsEmpty() && !FindNodeByName(ClickArea))
        message = USI_QuotedMessage("ClickArea object ", ClickArea, " not found");
    else if (USI_NameBeginsWithUnderscore(ClickArea))
        message = MOS_StringT<24, 1>("ClickArea name must not begin with underscore ('_').");
    return ConsistencyResult(message);
}

USI_Node* USI_Node_Button::Clone()
{
    return USI_CloneNode<FieldsBase>(this, [this](USI_Node_Button* button)
    {
        // The field table does not hold pressed, so it is copied separately.
        button->pressed = pressed;
    });
}

void USI_Node_Button::CollectStates(StateList& list)
{
    USI_Node_Control::CollectStates(list);
    for (const char16_t* state : {u"Pressed", u"Selected", u"SelectedActive", u"SelectedPressed"})
        AddStateEntry(list, state, state);
}
