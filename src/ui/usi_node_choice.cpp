/*
 * Two buttons that hang their own action on the base button's press and release. The choice keeps
 * no index or pointer of its own: it finds its switch by name on each use, and the switch's
 * ActiveChild is the only record of the current choice. Clicks and arrows change that index and
 * then report it through ReportStep. The show-hide button looks its windows up from the tree's
 * root and decides by their current state. In both classes pressed has to be read before the
 * base's Release, which clears it.
 */
#include "ui/usi_node_choice.h"

#include "files/rti_archive.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"

RTTI_DEFINE_CLASS(USI_Node_Choice, "USI_Node_Choice", USI_Node_Button)
RTI_DEFINE_CLASS(USI_Node_Choice, "USI_Node_Choice", "USI_Node_Button")
RTTI_DEFINE_CLASS(USI_Node_ShowHideButton, "USI_Node_ShowHideButton", USI_Node_Button)
RTI_DEFINE_CLASS(USI_Node_ShowHideButton, "USI_Node_ShowHideButton", "USI_Node_Button")

USI_Node_Switch* USI_Node_Choice::GetSwitch()
{
    // A name that is not set, not found or not that of a switch ends in null, so callers need one
    // check only.
    return Choices.StringMemory_IsEmpty() ? nullptr : USI_Node_Switch::DynamicCast(FindNodeByName(Choices));
}

int32_t USI_Node_Choice::GetChoiceIndex()
{
    USI_Node_Switch* choices = GetSwitch();
    // An ActiveChild outside the list is reported as -1 too, so -1 is the one value callers have
    // to treat as no choice.
    if (!choices || choices->ActiveChild < 0 || choices->ActiveChild >= choices->GetNumOfChildren()) return -1;
    return choices->ActiveChild;
}

void USI_Node_Choice::SetChoiceIndex(int32_t index)
{
    if (USI_Node_Switch* choices = GetSwitch()) choices->SetActiveChild(index);
}

void USI_Node_Choice::ReportStep(int32_t backward)
{
    // Read back from the switch after the change, so listeners get the index it really holds. The
    // event fires first, then the general notification, then the one with the direction.
    const int32_t index = GetChoiceIndex();
    if (ChoiceToggled.Event_IsFireable()) ChoiceToggled.Event_Fire(Action, index);
    Notify(u"ChoiceToggled");
    Notify(backward ? u"ChoiceToggledBackward" : u"ChoiceToggledForward");
}

void USI_Node_Choice::StepChoice()
{
    USI_Node_Switch* choices = GetSwitch();
    const int32_t count = choices ? choices->GetNumOfChildren() : 0;
    if (count == 0) return;
    const int32_t current = GetChoiceIndex();
    // Wraps at the end: with 3 children 0 goes to 1, 2 goes to 0, and -1 starts at 0. With a
    // single child the index stays 0 and the step is still reported.
    const int32_t next = current == -1 || current + 1 >= count ? 0 : current + 1;
    SetChoiceIndex(next);
    ReportStep(0);
}

void USI_Node_Choice::Release(int32_t, int32_t)
{
    // Tested here because the base clears the flag; without it a release that belongs to no press
    // would step the choice.
    if (!pressed) return;
    // The click is reported before the step, so a listener to ButtonClicked still finds the old
    // index.
    USI_Node_Button::Release(1, 0);
    StepChoice();
}

int32_t USI_Node_Choice::ProcessInputEvent(USI_InputEvent& event)
{
    const int32_t type = event.type;
    // An inactive choice leaves all input to the base, as does any other event type; that includes
    // the presses.
    if (!IsActive() || (type != USI_InputEvent::LEFT_UP && type != USI_InputEvent::LEFT &&
                        type != USI_InputEvent::RIGHT))
        return USI_Node_Button::ProcessInputEvent(event);
    // A left mouse release steps forward, as the right arrow does.
    const int32_t step = type == USI_InputEvent::LEFT ? -1 : 1;
    USI_Node_Switch* choices = GetSwitch();
    const int32_t count = choices ? choices->GetNumOfChildren() : 0;
    // Without children there is nothing to step to.
    if (count > 0)
    {
        const int32_t current = GetChoiceIndex();
        // Adding count keeps the dividend from going negative, which % would carry into the
        // result: with 4 children, a step back from 0 is (4 + 0 - 1) % 4 = 3, and a step forward
        // from 3 is 8 % 4 = 0.
        const int32_t next = (count + current + step) % count;
        // With one child the step lands where it began and nothing is reported, unlike in
        // StepChoice.
        if (next != current)
        {
            SetChoiceIndex(next);
            ReportStep(step < 0);
        }
    }
    // Calls the base's version by name: the override in this class would step a second time. It
    // does nothing when the button is not pressed.
    USI_Node_Button::Release(1, 0);
    // Always 0 on this path, whatever consumeInput says.
    return 0;
}

USI_Fields<USI_Node_Choice> USI_Node_Choice::Fields()
{
    static constexpr USI_Field<USI_Node_Choice> fields[] = {
        {u"Choices", &USI_Node_Choice::Choices},
    };
    return fields;
}

int32_t USI_Node_Choice::Validate(int32_t flag)
{
    if (const int32_t result = USI_Node_Button::Validate(flag); !result) return result;
    // Choices is required, unlike ClickArea in the base. The checks run from the missing name to
    // its spelling, and the first that fails gives the message.
    USI_Node* node = Choices.StringMemory_IsEmpty() ? nullptr : FindNodeByName(Choices);
    MOS_StringT<24, 1> message;
    if (Choices.StringMemory_IsEmpty())
        message = MOS_StringT<24, 1>("Choices object not specified");
    else if (!node)
        message = USI_QuotedMessage("Choices object ", Choices, " not found");
    else if (!USI_Node_Switch::DynamicCast(node))
        message = USI_QuotedMessage("Choices object ", Choices, " is not a switch");
    else if (USI_NameBeginsWithUnderscore(Choices))
        message = MOS_StringT<24, 1>("Choices object name must not begin with underscore ('_').");
    return ConsistencyResult(message);
}

USI_Node* USI_Node_ShowHideButton::FindFromRoot(const MOS_StringT<24, 1>& name)
{
    if (name.StringMemory_IsEmpty()) return nullptr;
    // The windows usually lie outside this button, while a search from the button itself would
    // cover only what is inside it.
    USI_Node* root = this;
    while (root->m_Parent) root = root->m_Parent;
    return root->FindNodeByName(name);
}

void USI_Node_ShowHideButton::DoAction()
{
    USI_Node_Window* hide = USI_Node_Window::DynamicCast(FindFromRoot(WindowToHide));
    // A window still on its way in counts as shown, and below one on its way out counts as hidden,
    // so a click can turn it round. The return keeps one click to one action: with the same window
    // under both names the button is a toggle.
    if (hide && (hide->state == USI_Node_Window::STATE_SHOWN || hide->state == USI_Node_Window::STATE_SHOWING))
    {
        hide->Hide();
        return;
    }
    USI_Node_Window* show = USI_Node_Window::DynamicCast(FindFromRoot(WindowToShow));
    if (show && (show->state == USI_Node_Window::STATE_HIDDEN || show->state == USI_Node_Window::STATE_HIDING))
        show->Show(ShowExclusiveInput);
}

void USI_Node_ShowHideButton::Press()
{
    // The base drops a repeated press without telling its caller, so without this test DoAction
    // would run again during a hold.
    if (pressed) return;
    USI_Node_Button::Press();
    if (!ActionOnRelease) DoAction();
}

void USI_Node_ShowHideButton::Release(int32_t inside, int32_t)
{
    // Checked before the base clears the flag, so a release without a press does not act.
    if (!pressed) return;
    USI_Node_Button::Release(inside, 0);
    // A cancelled press, with inside 0, leaves the windows as they are.
    if (ActionOnRelease && inside) DoAction();
}

USI_Fields<USI_Node_ShowHideButton> USI_Node_ShowHideButton::Fields()
{
    static constexpr USI_Field<USI_Node_ShowHideButton> fields[] = {
        {u"ActionOnRelease", &USI_Node_ShowHideButton::ActionOnRelease, USI_FieldKind::BOOL},
        {u"WindowToShow", &USI_Node_ShowHideButton::WindowToShow},
        {u"ShowExclusiveInput", &USI_Node_ShowHideButton::ShowExclusiveInput, USI_FieldKind::BOOL},
        {u"WindowToHide", &USI_Node_ShowHideButton::WindowToHide},
    };
    return fields;
}

int32_t USI_Node_ShowHideButton::Validate(int32_t flag)
{
    if (const int32_t result = USI_Node_Button::Validate(flag); !result) return result;
    MOS_StringT<24, 1> message;
    // Either name may be empty, which skips its lookup. Only the first problem is reported, with
    // WindowToShow checked before WindowToHide.
    if (!WindowToShow.StringMemory_IsEmpty() && !FindFromRoot(WindowToShow))
        message = USI_QuotedMessage("The window to show ", WindowToShow, " not found");
    else if (USI_NameBeginsWithUnderscore(WindowToShow))
        message = MOS_StringT<24, 1>("WindowToShow name must not begin with underscore ('_').");
    else if (!WindowToHide.StringMemory_IsEmpty() && !FindFromRoot(WindowToHide))
        message = USI_QuotedMessage("The window to hide ", WindowToHide, " not found");
    else if (USI_NameBeginsWithUnderscore(WindowToHide))
        message = MOS_StringT<24, 1>("WindowToHide name must not begin with underscore ('_').");
    return ConsistencyResult(message);
}
