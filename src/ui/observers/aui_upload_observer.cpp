/*
 * Runs the drop-down list of an upload window and reports the user's choice. Options are loaded
 * from data, and OpenList copies the enabled ones into the list's items, key and text together.
 * Releasing an item hands both to ShowSelection, which keeps the key. The upload button then fires
 * one of two events, depending on that key and the wall choice. Attach comes first, as the list
 * stays closed without its window and box.
 */
#include "ui/observers/aui_upload_observer.h"

#include "base/mos_file_name.h"
#include "data/dab_node.h"
#include "data/dab_value.h"
#include "platform/os_windows.h"
#include "ui/observers/aui_node_lookup.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_edit.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

RTTI_DEFINE_CLASS(AUI_UploadObserver, "AUI_UploadObserver", RTTI_Node)

namespace
{
using UploadText = AUI_UploadObserver::Text;

// The prefix with the number behind it: "ListItem" and 3 give "ListItem3".
UploadText UploadNumbered(const char16_t* prefix, int32_t index)
{
    UploadText text(prefix);
    text += MOS_StringTemp(UploadText(index));
    return text;
}
} // namespace

AUI_UploadObserver::AUI_UploadObserver()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

AUI_UploadObserver::~AUI_UploadObserver()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void AUI_UploadObserver::AttachToUploadWindow(USI_Handler* uiHandler)
{
    USI_Node_Window* window = AttachToWindow(uiHandler, u"UploadWindow");
    if (!window) return;
    m_UploadWindow = window;
    // The list window and its box are searched from the handler's root, not below the upload
    // window.
    USI_Node* root = uiHandler ? uiHandler->rootWindow.Get() : nullptr;
    USI_Node_Window* list = AUI_FindNode<USI_Node_Window>(root, u"ListWindow");
    if (!list) return;
    m_ListWindow = list;
    USI_Node_ListBox* box = AUI_FindNode<USI_Node_ListBox>(root, u"ListBox");
    if (!box) return;
    m_ListBox = box;
    // Choice 1 and an enabled comment edit belong together; the toggle handler keeps the same
    // pairing later.
    if (auto* choice = AUI_FindNode<USI_Node_Choice>(window, u"UploadToWallChoice"))
        choice->SetChoiceIndex(1);
    if (auto* comment = AUI_FindNode<USI_Node_Edit>(window, u"CommentEdit")) comment->Enable();
}

void AUI_UploadObserver::LoadOptions(DAB_Node* node)
{
    // Cleared before the null test, so a null node empties the list. The selected key stays.
    m_Options.clear();
    if (!node) return;
    const int32_t count = node->Node_GetNumOfChildren();
    for (int32_t i = 0; i < count; ++i)
    {
        // Children are found by name, with their number as the limit, so the names must run from
        // "0" without a gap. Of "0", "1" and "3", the last is not reached, because the count of 3
        // stops the search at "2".
        const auto* target = node->FindNode<DAB_String>(UploadText(i));
        if (!target) continue;
        UploadOption option;
        option.key = MOS_StringTemp(target->String_GetValue(0));
        if (const auto* text = target->FindNode<DAB_String>(u"text"))
            option.text = MOS_StringTemp(text->String_GetValue(0));
        const auto* enabled = target->FindNode<DAB_S32>(u"enabled");
        // Only the value 1 enables; a missing "enabled" or a 2 gives 0.
        option.enabled = enabled && enabled->S32_GetValue(0) == 1 ? 1 : 0;
        m_Options.push_back(std::move(option));
    }
}

void AUI_UploadObserver::SetOptionEnabled(const Text& key, int32_t enabled)
{
    // Goes through all options, so duplicates of a key change together.
    for (UploadOption& option : m_Options)
        if (key.StringMemory_IsEmpty() || MOS_StringTemp(option.key).StringTemp_IsEqual(key))
            option.enabled = enabled;
}

void AUI_UploadObserver::SelectOption(const Text& key)
{
    for (const UploadOption& option : m_Options)
    {
        if (!MOS_StringTemp(option.key).StringTemp_IsEqual(key)) continue;
        if (option.enabled) ShowSelection(option.key, option.text);
        // The first option with the key decides. If it is disabled, a later one with the same key
        // is not tried.
        return;
    }
}

void AUI_UploadObserver::ShowSelection(const Text& key, const Text& text)
{
    // Kept before any widget is looked up, so the selection holds even without a window.
    m_SelectedKey = key;
    USI_Node_Window* window = m_UploadWindow.Get();
    if (auto* selection = AUI_FindNode<USI_Node_Text>(window, u"SelectionText"))
    {
        selection->Text = text;
        selection->CreateResources(1);
    }
    if (auto* background = AUI_FindNode<USI_Node_Switch>(window, u"BackgroundSwitch"))
        background->SetActiveChild(MOS_StringTemp(key).StringTemp_IsEqual(u"gallery") ? 1 : 0);
}

int32_t AUI_UploadObserver::IsListShown() const
{
    const USI_Node_Window* list = m_ListWindow.Get();
    // A result of 1 proves that the list window exists; ProcessInputEvent relies on this when it
    // hides the list.
    return list && list->state == USI_Node_Window::STATE_SHOWN ? 1 : 0;
}

void AUI_UploadObserver::OpenList()
{
    USI_Node_Window* list = m_ListWindow.Get();
    USI_Node_ListBox* box = m_ListBox.Get();
    if (!list || !box) return;
    int32_t count = 0;
    for (const UploadOption& option : m_Options) count += option.enabled ? 1 : 0;
    // Total and visible count are equal, so the list has room for each enabled option without
    // scrolling.
    box->itemCount = count;
    box->NumOfVisibleItems = count;
    box->UpdateItems();
    int32_t k = 0;
    for (const UploadOption& option : m_Options)
    {
        if (!option.enabled) continue;
        // The counter k moves for enabled options only, so items have no gaps: with the second of
        // three options disabled, the third goes to "ListItem1". After this line the slot's index
        // is k - 1.
        const UploadText slot = UploadNumbered(u"ListItem", k++);
        // The list box's own slot when it bears the name, else a node of that name; none is skipped.
        USI_Node_ListBoxItem* item = nullptr;
        if (size_t(k - 1) < box->visibleItems.size() && box->visibleItems[size_t(k - 1)] &&
            MOS_StringTemp(box->visibleItems[size_t(k - 1)]->m_Name).StringTemp_IsEqual(slot))
            item = box->visibleItems[size_t(k - 1)];
        else if (size_t(k - 1) < size_t(USI_Node_ListBox::kMaxVisibleItems))
            item = AUI_FindNode<USI_Node_ListBoxItem>(box, slot);
        if (!item) continue;
        item->Text = option.text;
        // The key travels in the item's Action; the release handler reads it back together with
        // the text.
        item->Action = option.key;
        item->CreateResources(1);
    }
    if (auto* background = AUI_FindNode<USI_Node_ScalableBitmap>(list, u"ListBackground"))
    {
        // Three options with an item offset of 20 give a height of 64 and a y of 41. The y less
        // half the height is 9 for any count, so that edge stays in place while the plate grows.
        const float height = float(count) * box->ItemOffset.y + 4.0f;
        background->SetSize(background->Size.x, height);
        background->m_Position.y = height * 0.5f + 9.0f;
    }
    list->Show(0);
}

int32_t AUI_UploadObserver::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    const MOS_StringTemp name = event.name;
    const MOS_StringTemp source = event.source ? MOS_StringTemp(event.source->m_Name) : MOS_StringTemp();
    USI_Node_Button* button = USI_Node_Button::DynamicCast(event.source);
    USI_Node_Window* window = m_UploadWindow.Get();

    if (name.StringTemp_IsEqual(u"ButtonReleased") && button)
    {
        // The same button opens and closes the list, depending on whether it is shown.
        if (AUI_BeginsWith(source, u"ListButton"))
        {
            if (!IsListShown())
                OpenList();
            else if (USI_Node_Window* list = m_ListWindow.Get())
                list->Hide();
            return 0;
        }
        if (AUI_BeginsWith(source, u"ListItem"))
        {
            // There is no return in this branch: control goes on to the Action tests below, where
            // the item's Action is its option key.
            ShowSelection(button->Action, button->Text);
            if (USI_Node_Window* list = m_ListWindow.Get()) list->Hide();
        }
        const MOS_StringTemp action = button->Action;
        if (action.StringTemp_IsEqual(u"Upload"))
        {
            auto* choice = AUI_FindNode<USI_Node_Choice>(window, u"UploadToWallChoice");
            auto* comment = AUI_FindNode<USI_Node_Edit>(window, u"CommentEdit");
            // The comment is sent only for the gallery with the wall choice at 1. Otherwise,
            // including the gallery with the choice off, the selected key is sent, which is empty
            // if nothing was selected.
            if (MOS_StringTemp(m_SelectedKey).StringTemp_IsEqual(u"gallery") && choice &&
                choice->GetChoiceIndex() == 1)
                UploadToWallPressed.Event_Fire(comment ? comment->Text : Text());
            else
                UploadPressed.Event_Fire(m_SelectedKey);
            return 0;
        }
        if (action.StringTemp_IsEqual(u"Cancel") || action.StringTemp_IsEqual(u"Close"))
        {
            CancelPressed.Event_Fire();
            return 0;
        }
        if (source.StringTemp_IsEqual(u"DetailedInfoButton"))
        {
            // The opener refuses everything but web addresses and documents of the program's folders.
            if (OS_Windows* os = OS_GetInstance()) os->OS_OpenDocument(MOS_FileName(button->Text));
            return 0;
        }
        return 1;
    }
    if (name.StringTemp_IsEqual(u"ChoiceToggled") && source.StringTemp_IsEqual(u"UploadToWallChoice"))
    {
        auto* choice = USI_Node_Choice::DynamicCast(event.source);
        if (auto* comment = AUI_FindNode<USI_Node_Edit>(window, u"CommentEdit"); comment && choice)
            choice->GetChoiceIndex() == 0 ? comment->Disable() : comment->Enable();
        return 1;
    }
    return 1;
}

int32_t AUI_UploadObserver::ProcessInputEvent(USI_InputEvent& event)
{
    if (event.type != USI_InputEvent::LEFT_DOWN && event.type != USI_InputEvent::RIGHT_DOWN) return 1;
    if (!IsListShown()) return 1;
    USI_Handler* h = handler.Get();
    USI_Node_Control* active = h ? h->activeControl.Get() : nullptr;
    // A press on an item must pass on with the list still open, so that its release can select it.
    // A press on the list button while the list is open does not match; it closes the list here
    // and is consumed.
    if (active && AUI_BeginsWith(active->m_Name, u"ListItem")) return 1;
    m_ListWindow.Get()->Hide();
    return 0;
}
