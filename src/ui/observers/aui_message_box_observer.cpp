/*
 * Turns a template text with backslash markers into a filled message box, and the box's input back
 * into typed events. MessageBoxObserver_SetMessage takes the template from a child of
 * "MessageSwitch", has it parsed into labels, tool tips, icon and body, and applies these to the
 * window's widgets. The button layout and the message type are shared state: button lookups and
 * the keyboard go by the layout, and the button events carry the type. MessageBoxObserver_Attach
 * has to run first; without a window every widget lookup gives null and the widget is skipped.
 */
#include "ui/observers/aui_message_box_observer.h"

#include "base/mos_terminate.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <string>

RTTI_DEFINE_CLASS(AUI_MessageBoxObserver, "AUI_MessageBoxObserver", RTTI_Node)

namespace
{
using MbText = AUI_MessageBoxObserver::Text;

std::u16string MbUnits(const MbText& text)
{
    return std::u16string(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
}

MbText MbFromUnits(const std::u16string& units)
{
    return MbText(MOS_StringTemp(units.data(), int32_t(units.size())));
}

char16_t MbLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// The first backslash followed by the code (and the digit, when one is given), A-Z without regard
// to case; npos when absent.
size_t MbFindMarker(const std::u16string& text, char16_t code, char16_t digit)
{
    // A digit of 0 means that none is wanted; the character u'0' is not zero and does ask for one.
    const size_t width = digit ? 3 : 2;
    // The bound adds to i because subtracting the width from size() would wrap around for a text
    // shorter than the marker.
    for (size_t i = 0; i + width <= text.size(); ++i)
        if (text[i] == u'\\' && MbLower(text[i + 1]) == code && (!digit || text[i + 2] == digit)) return i;
    return std::u16string::npos;
}

// Takes the marker at position (width units) and its value up to the next backslash out of the
// text; answers the value.
std::u16string MbTakeMarker(std::u16string& text, size_t position, size_t width)
{
    // For "\b0Yes\b1No" at position 0 with width 3 the value is "Yes" and "\b1No" stays in the
    // text. Since any backslash ends the value, a label cannot hold a written "\n".
    const size_t start = position + width;
    size_t end = text.find(u'\\', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string value = text.substr(start, end - start);
    text.erase(position, end - position);
    return value;
}

bool MbSameNoCase(const std::u16string& a, const char16_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (MbLower(a[i]) != MbLower(b[i])) return false;
    // Both strings must end together, so "information" does not match "info".
    return i == a.size() && !b[i];
}

void MbRefresh(USI_Node* node)
{
    if (node) node->CreateResources(1);
}
} // namespace

AUI_MessageBoxObserver::AUI_MessageBoxObserver()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AUI_MessageBoxObserver::~AUI_MessageBoxObserver()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- markup ----

int32_t AUI_MessageBoxObserver::MessageBoxObserver_CountPlaceholders(const Text& text)
{
    const std::u16string units = MbUnits(text);
    // Counts the unbroken run from "%1": "%1 and %2" gives 2, "%1 and %3" gives 1 and a lone "%2"
    // gives 0.
    int32_t count = 0;
    for (;;)
    {
        const std::u16string placeholder = u"%" + MbUnits(Text(std::to_string(count + 1).c_str()));
        if (units.find(placeholder) == std::u16string::npos) return count;
        ++count;
    }
}

AUI_MessageBoxObserver::Text
AUI_MessageBoxObserver::MessageBoxObserver_PutArguments(const Text& piece, int32_t placeholders,
                                                        const Arguments* arguments)
{
    const int32_t given = arguments ? int32_t(arguments->size()) : 0;
    // The lower count decides, so a placeholder without an argument stays as text: with three
    // placeholders and two arguments "%3" is left as it is.
    const int32_t usable = placeholders < given ? placeholders : given;
    if (usable <= 0) return piece;
    const std::u16string units = MbUnits(piece);
    // Arguments go to a separate output that is not scanned again, so an argument containing "%2"
    // keeps it literally.
    std::u16string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (units[i] == u'%' && i + 1 < units.size() && units[i + 1] >= u'1' && units[i + 1] <= u'9')
        {
            // Placeholders count up from 1 and "%1" is put in before "%10" could be read, so one
            // digit names the argument.
            const int32_t index = units[i + 1] - u'0';
            if (index <= usable)
            {
                out += MbUnits((*arguments)[size_t(index - 1)]);
                ++i;
                continue;
            }
        }
        out += units[i];
    }
    return MbFromUnits(out);
}

AUI_MessageBoxObserver::Message
AUI_MessageBoxObserver::MessageBoxObserver_ParseMessage(const Text& text, const Arguments* arguments)
{
    Message message;
    std::u16string work = MbUnits(text);
    // Counted over the whole text because the numbering runs across labels, tool tips and body.
    // With "%1" in the body and "%2" in a label, a count of the label alone would give 0 and leave
    // its placeholder unfilled.
    const int32_t placeholders = MessageBoxObserver_CountPlaceholders(text);

    // Button markers count from "\b0" up; a gap ends the count and the rest stays text.
    int32_t count = 0;
    while (count < 3 && MbFindMarker(work, u'b', char16_t(u'0' + count)) != std::u16string::npos) ++count;
    message.buttonCount = count;
    std::u16string labels[3];
    std::u16string tips[3];
    // Each marker is searched for afresh, as taking one out shifts the positions of those behind
    // it.
    for (int32_t j = 0; j < count; ++j)
    {
        const char16_t digit = char16_t(u'0' + j);
        const size_t at = MbFindMarker(work, u'b', digit);
        if (at != std::u16string::npos) labels[j] = MbTakeMarker(work, at, 3);
        const size_t tip = MbFindMarker(work, u't', digit);
        if (tip != std::u16string::npos) tips[j] = MbTakeMarker(work, tip, 3);
    }

    static const char16_t* const kDefaults[3][3] = {
        {u"OK", u"", u""}, {u"Yes", u"No", u""}, {u"Yes", u"No", u"Cancel"}};
    // The layout is the child index in "ButtonSwitch": no marker or one gives 0, two give 1, three
    // give 2. Layout n has n + 1 buttons.
    message.layout = count <= 1 ? 0 : count - 1;
    message.icon = count <= 1 ? ICON_INFO : ICON_QUESTION;
    // Without markers the layout's default labels stay; with markers the parsed labels replace
    // them, a marker without a label giving an empty label.
    for (int32_t j = 0; j <= message.layout; ++j)
        message.labels[j] =
            count == 0 ? Text(kDefaults[message.layout][j])
                       : MessageBoxObserver_PutArguments(MbFromUnits(labels[j]), placeholders, arguments);
    // Arguments go in only after the markers were read from the template, so a backslash inside an
    // argument cannot start a marker.
    for (int32_t j = 0; j < count; ++j)
        message.toolTips[j] = MessageBoxObserver_PutArguments(MbFromUnits(tips[j]), placeholders, arguments);

    // Without an icon marker the icon is info, whatever the button count. The choice made from the
    // count stays only when the marker's value matches none of the four names.
    const size_t icon = MbFindMarker(work, u'i', 0);
    if (icon == std::u16string::npos)
        message.icon = ICON_INFO;
    else
    {
        const std::u16string value = MbTakeMarker(work, icon, 2);
        static const char16_t* const kIcons[4] = {u"info", u"question", u"error", u"image"};
        // The position in the table is the icon number that later selects the child of
        // "IconSwitch", so the order of the names matters.
        for (int32_t k = 0; k < 4; ++k)
            if (MbSameNoCase(value, kIcons[k])) message.icon = k;
    }

    // The button, tool tip and icon markers handled above are gone from the text by now, so they
    // may stand on either side of the body. Whatever is left in front of a body marker is dropped;
    // without that marker the whole remainder is the body.
    const size_t bodyAt = MbFindMarker(work, u'm', 0);
    std::u16string body = bodyAt == std::u16string::npos ? work : work.substr(bodyAt + 2);
    std::u16string lines;
    lines.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i)
    {
        // "\n" and "\N" both become a line break, while other backslashes stay. This happens
        // before the arguments go in, so a backslash and an n in an argument remain two
        // characters.
        if (body[i] == u'\\' && i + 1 < body.size() && MbLower(body[i + 1]) == u'n')
        {
            lines += u'\n';
            ++i;
            continue;
        }
        lines += body[i];
    }
    message.body = MessageBoxObserver_PutArguments(MbFromUnits(lines), placeholders, arguments);
    return message;
}

// ---- the window ----

USI_Node* AUI_MessageBoxObserver::MessageBoxObserver_Find(const char16_t* name)
{
    USI_Node_Window* window = m_Window.Get();
    return window ? window->FindNodeByName(MOS_StringTemp(name)) : nullptr;
}

void AUI_MessageBoxObserver::MessageBoxObserver_Attach(USI_Handler* handler)
{
    SetHandler(handler);
    USI_Node_Window* root = handler ? handler->rootWindow.Get() : nullptr;
    USI_Node_Window* window = nullptr;
    if (root)
    {
        // The root may itself be the message box, so its own name is tested before the nodes below
        // it are searched.
        if (USI_IsEqual(MOS_StringTemp(root->m_Name), u"MessageBoxWindow"))
            window = root;
        else
            window = USI_Node_Window::DynamicCast(root->FindNodeByName(MOS_StringTemp(u"MessageBoxWindow")));
    }
    m_Window = window;
    if (window) window->observer = this;
}

USI_Node_Group* AUI_MessageBoxObserver::MessageBoxObserver_GetButtonGroup()
{
    USI_Node_Switch* buttons = USI_Node_Switch::DynamicCast(MessageBoxObserver_Find(u"ButtonSwitch"));
    // A layout for which the switch has no child gives null, and callers then skip the buttons.
    if (!buttons || m_ButtonLayout < 0 || m_ButtonLayout >= buttons->GetNumOfChildren()) return nullptr;
    return USI_Node_Group::DynamicCast(buttons->GetChild(m_ButtonLayout));
}

USI_Node_Button* AUI_MessageBoxObserver::MessageBoxObserver_GetButton(int32_t index)
{
    USI_Node_Group* group = MessageBoxObserver_GetButtonGroup();
    if (!group || index < 0 || index >= group->GetNumOfChildren()) return nullptr;
    return USI_Node_Button::DynamicCast(group->GetChild(index));
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetButtonTexts(const Text* labels)
{
    // Layout 1 writes labels 0 and 1, so the caller's array needs at least one entry more than the
    // layout number.
    for (int32_t j = 0; j <= m_ButtonLayout && j < 3; ++j)
    {
        USI_Node_Button* button = MessageBoxObserver_GetButton(j);
        if (!button) continue;
        // The caption is held twice, by the button and by its child node "Text", and both are set
        // so that they agree.
        button->Text = labels[j];
        if (USI_Node_Text* text = USI_Node_Text::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"Text"))))
        {
            text->Text = labels[j];
            MbRefresh(text);
        }
    }
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetButtonToolTips(const Text* toolTips)
{
    for (int32_t j = 0; j <= m_ButtonLayout && j < 3; ++j)
        if (USI_Node_Button* button = MessageBoxObserver_GetButton(j)) button->ToolTipText = toolTips[j];
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetButtons(int32_t layout, const Text* labels)
{
    // Stored before the labels are written, because MessageBoxObserver_GetButton picks its group
    // by this value; in the other order the labels would land on the previous layout's buttons.
    m_ButtonLayout = layout;
    if (USI_Node_Switch* buttons = USI_Node_Switch::DynamicCast(MessageBoxObserver_Find(u"ButtonSwitch")))
        buttons->SetActiveChild(layout);
    MessageBoxObserver_SetButtonTexts(labels);
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetIcon(int32_t icon)
{
    if (USI_Node_Switch* icons = USI_Node_Switch::DynamicCast(MessageBoxObserver_Find(u"IconSwitch")))
        icons->SetActiveChild(icon);
}

void AUI_MessageBoxObserver::MessageBoxObserver_ShowWaitAnimation(int32_t show)
{
    USI_Node_Window* wait = USI_Node_Window::DynamicCast(MessageBoxObserver_Find(u"WaitAnimWindow"));
    if (!wait) return;
    if (show)
        wait->Show(0);
    else
        wait->Hide();
}

void AUI_MessageBoxObserver::MessageBoxObserver_Apply(const Message& message)
{
    MessageBoxObserver_SetButtons(message.layout, message.labels);
    // A message without button markers brings no tool tips, so those already on the buttons are
    // left alone.
    if (message.buttonCount >= 1) MessageBoxObserver_SetButtonToolTips(message.toolTips);
    MessageBoxObserver_SetIcon(message.icon);
    if (USI_Node_Text* balloon = USI_Node_Text::DynamicCast(MessageBoxObserver_Find(u"BalloonText")))
    {
        balloon->Text = message.body;
        // Refreshed before measuring, so that the height belongs to the new body, and once more
        // below for the changed area.
        MbRefresh(balloon);
        // Arguments come from other users: a body taller than any screen is cut, not drawn whole.
        const int32_t measured = balloon->GetTextHeight() + (balloon->GetTextHeight() & 1);
        // A measured height of 37 has become 38 here; the cap comes after the rounding and has the
        // last word.
        const int32_t height = measured < kMaxBodyHeight ? measured : kMaxBodyHeight;
        balloon->TextAreaSize.y = float(height);
        MbRefresh(balloon);
    }
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetMessage(MESSAGE_TEXT type, const Arguments* arguments)
{
    USI_Node_Switch* templates = USI_Node_Switch::DynamicCast(MessageBoxObserver_Find(u"MessageSwitch"));
    // A type without a template child leaves the box as it was, the stored type included.
    if (!templates || type < 0 || type >= templates->GetNumOfChildren()) return;
    USI_Node_Text* source = USI_Node_Text::DynamicCast(templates->GetChild(type));
    // A child that is no text node counts as an empty template, which gives one "OK" button, the
    // info icon and an empty body.
    const Text text = source ? source->Text : Text();
    m_Type = type;

    // Called for other types too, so that the animation of an earlier wait message is hidden
    // again.
    MessageBoxObserver_ShowWaitAnimation(type == kTypeWait ? 1 : 0);
    if (type == kTypeExternalLink)
    {
        if (USI_Node_Switch* kind =
                USI_Node_Switch::DynamicCast(MessageBoxObserver_Find(u"MessageTypeSwitch")))
            kind->SetActiveChild(1);
        // The first argument is the address shown on the link button; the same arguments also fill
        // the placeholders of the message text further down.
        const Text address = arguments && !arguments->empty() ? (*arguments)[0] : Text();
        if (USI_Node_Button* link =
                USI_Node_Button::DynamicCast(MessageBoxObserver_Find(u"ExternalURLButton")))
        {
            link->Text = address;
            link->ToolTipText = address;
            if (USI_Node_Text* caption =
                    USI_Node_Text::DynamicCast(link->FindNodeByName(MOS_StringTemp(u"Text"))))
                caption->Text = address;
            MbRefresh(link);
        }
        if (USI_Node_Text* warning =
                USI_Node_Text::DynamicCast(MessageBoxObserver_Find(u"ExternalURLWarningText")))
        {
            // This text does not go through MessageBoxObserver_ParseMessage, so its written "\n"
            // is converted here. A repeated call finds nothing left to replace.
            warning->Text.Replace(MOS_StringTemp(u"\\n"), MOS_StringTemp(u"\n"), INT32_MAX);
            MbRefresh(warning);
        }
    }

    MessageBoxObserver_Apply(MessageBoxObserver_ParseMessage(text, arguments));

    // Has to follow the apply step: the text for MOS_Terminate_TextString is read back from the
    // balloon, where arguments and line breaks are already in place.
    if (type == kTypeLoginUpdateFatal && MOS_CheckFlag)
    {
        USI_Node_Text* balloon = USI_Node_Text::DynamicCast(MessageBoxObserver_Find(u"BalloonText"));
        const Text body = balloon ? balloon->Text : Text();
        // Cleared before the call, so this branch is not entered again unless the flag is set
        // elsewhere.
        MOS_CheckFlag = 0;
        MOS_Terminate_TextString("Tarvo Land", MOS_StringTemp(body));
    }
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetCheckbox(CHECKBOX_TYPE type, int32_t state)
{
    USI_Node_Switch* boxes = USI_Node_Switch::DynamicCast(MessageBoxObserver_Find(u"CheckboxSwitch"));
    if (!boxes) return;
    boxes->SetActiveChild(type);
    // The switch has already changed at this point; types below 1 stop here, as no choice state is
    // set for them.
    if (type < 1 || type >= boxes->GetNumOfChildren()) return;
    USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(boxes->GetChild(type));
    // The Choices string names the switch below the choice that shows its state, so an empty one
    // leaves nothing to look up.
    if (!choice || choice->Choices.StringMemory_IsEmpty()) return;
    if (USI_Node_Switch* states =
            USI_Node_Switch::DynamicCast(choice->FindNodeByName(MOS_StringTemp(choice->Choices))))
        states->SetActiveChild(state);
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetImage(const PIG_Bitmap32* bitmap)
{
    USI_Node_Bitmap* image = USI_Node_Bitmap::DynamicCast(MessageBoxObserver_Find(u"ImageBitmap"));
    if (!image) return;
    image->SourceBitmap = bitmap;
    // Regions, size, origin and file name are all replaced along with the bitmap, so nothing of an
    // earlier image is applied to the new one. A null bitmap gives a size of 0 by 0.
    image->SourceRegions = nullptr;
    image->SourceSize =
        bitmap ? PIG_Point{bitmap->Bitmap_GetWidth(), bitmap->Bitmap_GetHeight()} : PIG_Point{0, 0};
    image->SourceOrigin = PIG_Point{0, 0};
    image->FileName.FileName_Clear();
    MbRefresh(image);
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetLoadingAnimation(int32_t on)
{
    if (USI_Node_Switch* loading =
            USI_Node_Switch::DynamicCast(MessageBoxObserver_Find(u"LoadingAnimSwitch")))
        loading->SetActiveChild(on ? 1 : 0);
}

void AUI_MessageBoxObserver::MessageBoxObserver_ShowProgressWindow()
{
    if (USI_Node_Window* progress =
            USI_Node_Window::DynamicCast(MessageBoxObserver_Find(u"ProgressSliderWindow")))
        progress->Show(0);
}

void AUI_MessageBoxObserver::MessageBoxObserver_SetProgress(int32_t value)
{
    if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(MessageBoxObserver_Find(u"ProgressSlider")))
        slider->SetValue(value);
}

// ---- events ----

int32_t AUI_MessageBoxObserver::MessageBoxObserver_RaiseButton(const USI_Node* button)
{
    if (!button) return 0;
    // The node's name decides, not its position in the group. The result is 1 only when an event
    // was fired, which lets the keyboard path pass on a key that reached no known button.
    const MOS_StringTemp name(button->m_Name);
    if (USI_IsEqual(name, u"One"))
        ButtonOneClicked.Event_Fire(m_Type);
    else if (USI_IsEqual(name, u"Two"))
        ButtonTwoClicked.Event_Fire(m_Type);
    else if (USI_IsEqual(name, u"Three"))
        ButtonThreeClicked.Event_Fire(m_Type);
    else
        return 0;
    return 1;
}

int32_t AUI_MessageBoxObserver::ProcessInputEvent(USI_InputEvent& event)
{
    if (event.type != USI_InputEvent::ENTER_DOWN && event.type != USI_InputEvent::ESCAPE) return 1;
    USI_Handler* owner = handler.Get();
    // While an edit field has the focus, Enter and Escape are passed on and do not answer the box.
    if (owner && USI_Node_Edit::DynamicCast(owner->focusControl.Get())) return 1;
    USI_Node_Group* group = MessageBoxObserver_GetButtonGroup();
    if (!group || group->GetNumOfChildren() == 0) return 1;
    // Enter stands for the first button and Escape for the last: indices 0 and 2 with three
    // buttons, index 0 for both with one.
    const int32_t index = event.type == USI_InputEvent::ENTER_DOWN ? 0 : group->GetNumOfChildren() - 1;
    return MessageBoxObserver_RaiseButton(group->GetChild(index)) ? 0 : 1;
}

int32_t AUI_MessageBoxObserver::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    const MOS_StringTemp name(event.name);
    if (USI_IsEqual(name, u"WindowShown"))
    {
        USI_Handler* handler = this->handler.Get();
        // The button comes from the current layout, so the message has to be set before the window
        // is shown for the focus to land on the right one.
        USI_Node_Button* first = MessageBoxObserver_GetButton(0);
        if (handler && first)
        {
            handler->SetFocus(first);
            handler->ActivateControl(first);
        }
        return 1;
    }
    if (USI_IsEqual(name, u"ButtonReleased"))
    {
        if (USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source))
            MessageBoxObserver_RaiseButton(button);
        // Consumed even when the source is no button or has a name that fires nothing.
        return 0;
    }
    if (USI_IsEqual(name, u"ChoiceToggled"))
    {
        USI_Node* source = event.source;
        if (!source) return 1;
        const MOS_StringTemp sourceName(source->m_Name);
        int32_t type = CHECKBOX_NONE;
        if (USI_IsEqual(sourceName, u"SilentReportChoice"))
            type = CHECKBOX_SILENT_REPORT;
        else if (USI_IsEqual(sourceName, u"ConfirmBuyChoice"))
            type = CHECKBOX_CONFIRM_BUY;
        else
            return 1;
        USI_Node_Choice* choice = USI_Node_Choice::DynamicCast(source);
        // Any choice index other than 0 is reported as 1; a source with a matching name that is no
        // choice node reports 0.
        const int32_t state = choice && choice->GetChoiceIndex() != 0 ? 1 : 0;
        MessageBoxChoiceToggled.Event_Fire(type, state);
        return 1;
    }
    return 1;
}
