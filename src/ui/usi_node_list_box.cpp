/*
 * Keeps a fixed row of slot nodes showing a moving stretch of a longer list: slot i shows item
 * firstItem + i, and slots past the last item turn empty. A button release reaches
 * ProcessNotificationEvent, which moves firstItem or selectedItem, calls UpdateItems and then
 * tells the handler. UpdateItems first lets CreateVisibleItems match the slot nodes to
 * NumOfVisibleItems, then sets the state of each slot and of the scroll buttons. Slots are tied to
 * their nodes by name, the ListBoxItem name plus an index, which creation, cloning and click
 * handling all rely on. The ring variant runs the same update and then places the slots and scroll
 * buttons itself.
 */
#include "ui/usi_node_list_box.h"

#include "base/mos_terminate.h"
#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(USI_Node_ListBox, "USI_Node_ListBox", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_ListBox, "USI_Node_ListBox", "USI_Node_Group")
RTTI_DEFINE_CLASS(USI_Node_ListBoxItem, "USI_Node_ListBoxItem", USI_Node_Button)
RTI_DEFINE_CLASS(USI_Node_ListBoxItem, "USI_Node_ListBoxItem", "USI_Node_Button")
RTI_DEFINE_CLASS(USI_Node_ListRing, "USI_Node_ListRing", "USI_Node_ListBox")

namespace
{
// The length test comes first so that the comparison can't read past a shorter text. An empty
// prefix matches every text.
bool BeginsWith(const MOS_StringT<24, 1>& text, const MOS_StringT<24, 1>& prefix)
{
    const int32_t n = prefix.StringMemory_GetLength();
    if (text.StringMemory_GetLength() < n) return false;
    return std::char_traits<char16_t>::compare(text.StringMemory_GetText(), prefix.StringMemory_GetText(), size_t(n)) == 0;
}
} // namespace

USI_Node_ListBox::USI_Node_ListBox()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    recycledItems.reserve(32);
}

// Recycled slots were taken out of the container, so no group's destructor reaches them; the list
// box is their owner and has to delete them here. The slots in visibleItems are children of the
// container and go with it.
USI_Node_ListBox::~USI_Node_ListBox()
{
    USI_Device* device = USI_Device::GetInstance();
    for (USI_Node_ListBoxItem* item : recycledItems)
    {
        // At once: a collection already running would not reach the item's children.
        if (device)
            device->AddToGarbageCollector(item, 0, 1);
        else
            delete item;
    }
    recycledItems.clear();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// With ListBoxItem "Row", slot 3 is named "Row3"; counting starts at 0. ProcessNotificationEvent
// reads the index back out of this name, so the two must keep the same form.
MOS_StringT<24, 1> USI_Node_ListBox::SlotName(int32_t index) const
{
    MOS_StringT<24, 1> name = ListBoxItem;
    name += std::to_string(index).c_str();
    return name;
}

// Looked up anew on each call, so the result follows changes in the tree. A node named "Items"
// that is not a group counts as absent, and the slots then sit directly in the list box.
USI_Node_Group* USI_Node_ListBox::GetContainer()
{
    USI_Node_Group* items = USI_Node_Group::DynamicCast(FindNodeByName(u"Items"));
    return items ? items : this;
}

// Brings the number of slot nodes to NumOfVisibleItems, moving surplus slots to recycledItems and
// taking them from there before cloning the template. A slot that can't be filled stays null in
// visibleItems, so users of that vector must test each entry.
void USI_Node_ListBox::CreateVisibleItems()
{
    USI_Node_Group* container = GetContainer();
    // The loop below calls each child without a null test, so empty slots have to be gone first.
    container->CompactChildren();
    int32_t existing = 0;
    for (USI_Node* child : container->m_Children)
        if (USI_IsEqual(MOS_StringT<24, 1>(child->GetClassName()), u"ListBoxItem")) ++existing;
    int32_t target = NumOfVisibleItems;
    // A negative count is a fatal stop with checks on. With checks off it acts as 0, which takes
    // all slots out of the container.
    if (target < 0)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("CON_Array1::Resize()", "Negative size not allowed");
        }
        target = 0;
    }
    if (target > kMaxVisibleItems)
    {
        // The count comes from a layout or a cache file: never clone more slots than a screen can show.
        RTTI_Class* cls = GetStaticClass();
        cls->Class_LogIfEnabled(
            RTTI_Class::LOG_WARN, "USI_Node_ListBox::CreateVisibleItems",
            MOS_StringT<24, 1>("NumOfVisibleItems is more than 1024; 1024 slots are made"));
        // The property is lowered too, so that the scroll limits and slot loops elsewhere work
        // with the same count as the vector.
        target = NumOfVisibleItems = kMaxVisibleItems;
    }
    // Shrinking drops the pointers of the surplus slots before their nodes are recycled below;
    // growing adds null entries to be filled.
    visibleItems.resize(size_t(target), nullptr);
    // Slot nodes already in the container (a saved layout) take their slot.
    for (int32_t j = 0; j < std::min(existing, target); ++j)
        if (!visibleItems[size_t(j)])
        {
            USI_Node_ListBoxItem* item = USI_Node_ListBoxItem::DynamicCast(FindNodeByName(SlotName(j)));
            if (item && item->m_Parent == container) visibleItems[size_t(j)] = item;
        }
    if (existing == target) return;
    if (target < existing)
    {
        // Goes from the highest index down so that the lowest removed slot ends up last in
        // recycledItems. Going from 5 slots to 3 stores slot 4, then 3; growing again takes 3
        // first, and each node gets its old index back.
        for (int32_t i = existing - 1; i >= target; --i)
        {
            USI_Node_ListBoxItem* item = USI_Node_ListBoxItem::DynamicCast(FindNodeByName(SlotName(i)));
            if (!item || item->m_Parent != container) continue;
            // RemoveChild does not delete the node; from here on recycledItems owns it.
            container->RemoveChild(item);
            if (recycledItems.size() == recycledItems.capacity()) recycledItems.reserve(recycledItems.size() + 32);
            recycledItems.push_back(item);
        }
        return;
    }
    USI_Node_ListBoxItem* templateItem =
        ListBoxItem.StringMemory_IsEmpty() ? nullptr : USI_Node_ListBoxItem::DynamicCast(FindNodeByName(ListBoxItem));
    // The template is needed even when recycled slots would do, since positions are reckoned from
    // it.
    if (!templateItem) return;
    USI_Device* device = USI_Device::GetInstance();
    for (int32_t j = existing; j < target; ++j)
    {
        USI_Node_ListBoxItem* item = nullptr;
        if (!recycledItems.empty())
        {
            item = recycledItems.back();
            recycledItems.pop_back();
        }
        else
        {
            USI_Node* clone = device ? device->CloneObject(templateItem) : templateItem->Clone();
            item = USI_Node_ListBoxItem::DynamicCast(clone);
            if (!item)
            {
                delete clone;
                continue;
            }
        }
        // A recycled slot still has the name and position of its earlier use, so both are set for
        // it as for a fresh clone. With a template at x 10 and an offset of 50, slot 2 goes to x
        // 110.
        item->SetName(SlotName(j));
        const float k = float(j);
        item->m_Position = MAT_Vector3{templateItem->m_Position.x + k * ItemOffset.x,
                                       templateItem->m_Position.y + k * ItemOffset.y,
                                       templateItem->m_Position.z + k * ItemOffset.z};
        container->InsertChild(item, -1);
        visibleItems[size_t(j)] = item;
        USI_Node_Animation* appear = USI_Node_Animation::DynamicCast(item->FindNodeByName(u"EmptyAnim"));
        // The appear sequence is played just for slots with an item behind them. This uses
        // firstItem as it stands before UpdateItems limits it.
        if (appear && j + firstItem < itemCount)
        {
            appear->ShowSequenceStart(u"BeforeAppear", u"Normal");
            appear->StartSequence(u"BeforeAppear", u"Normal");
        }
    }
}

// To be called after itemCount, firstItem, selectedItem or inputEnabled changes; it can be
// repeated freely, but each call selects or deselects every slot again, with the notifications
// that brings.
void USI_Node_ListBox::UpdateItems()
{
    CreateVisibleItems();
    // The last full page is the furthest position: 10 items in 4 slots limit firstItem to 6. With
    // fewer items than slots the difference is negative and the outer max gives 0.
    firstItem = std::max(std::min(firstItem, itemCount - NumOfVisibleItems), 0);
    const int32_t slots = std::min(NumOfVisibleItems, int32_t(visibleItems.size()));
    for (int32_t i = 0; i < slots; ++i)
    {
        USI_Node_ListBoxItem* item = visibleItems[size_t(i)];
        if (!item) continue;
        if (i + firstItem < itemCount)
        {
            item->SetEmpty(0);
            if (inputEnabled)
                item->Enable();
            else
                item->Disable();
        }
        else
        {
            // Disabled before it is marked empty, so that the EmptyItem state starts after
            // anything Disable does.
            item->Disable();
            item->SetEmpty(1);
        }
        if (i + firstItem == selectedItem)
            item->Select();
        else
            item->Deselect();
    }
    if (!ScrollUpButton.StringMemory_IsEmpty())
        if (USI_Node_Button* up = USI_Node_Button::DynamicCast(FindNodeByName(ScrollUpButton)))
        {
            if (firstItem > 0 && inputEnabled)
                up->Enable();
            else
                up->Disable();
        }
    if (!ScrollDownButton.StringMemory_IsEmpty())
        if (USI_Node_Button* down = USI_Node_Button::DynamicCast(FindNodeByName(ScrollDownButton)))
        {
            if (NumOfVisibleItems + firstItem < itemCount && inputEnabled)
                down->Enable();
            else
                down->Disable();
        }
    // selectionShown remembers which state was entered last, so the box's animation starts when a
    // selection appears or goes away and not on each update. A selectedItem of -1 means no
    // selection.
    if (selectionShown == 1 && selectedItem == -1)
    {
        USI_VisitorStartAnimation::EnterState(this, u"Normal", 1);
        selectionShown = 0;
    }
    else if (selectionShown == 0 && selectedItem != -1)
    {
        USI_VisitorStartAnimation::EnterState(this, u"ListBoxActive", 1);
        selectionShown = 1;
    }
}

// An index outside the visible slots is a fatal stop with checks on and gives null with checks
// off. Null also comes back for a slot not made yet, so callers must test the result.
USI_Node_ListBoxItem* USI_Node_ListBox::GetVisibleListBoxItem(int32_t index)
{
    if (uint32_t(index) >= uint32_t(NumOfVisibleItems) && MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("USI_Node_ListBox::GetVisibleListBoxItem", "Invalid item index.");
    }
    // The vector's size is tested as well, because NumOfVisibleItems may have been raised since
    // the slots were last made.
    if (index < 0 || index >= NumOfVisibleItems || size_t(index) >= visibleItems.size()) return nullptr;
    return visibleItems[size_t(index)];
}

void USI_Node_ListBox::Send(const char16_t* name)
{
    if (USI_Handler* handler = GetHandler()) handler->SendNotificationEvent(name, this);
}

// Without a handler nothing is done, not even the group's part. A scroll ends the processing here,
// while a selection still goes on to the group. UpdateItems runs before each Send, so the handler
// finds the slots already in their new state.
int32_t USI_Node_ListBox::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    if (!GetHandler()) return 0;
    USI_Node* source = event.source;
    if (inputEnabled && source && USI_IsEqual(event.name, u"ButtonReleased"))
    {
        // A page step below 1 would divide by 0 going back.
        const int32_t step = std::max(NumOfItemsPerPage, 1);
        if (!ScrollUpButton.StringMemory_IsEmpty() && USI_IsEqual(source->m_Name, ScrollUpButton))
        {
            // Away from the end a page is simply subtracted. At the end firstItem may lie off the
            // page grid, so it goes back to the grid position before it: with 10 items and a step
            // of 4, 6 gives ceil(1.5) - 1 = 1 page, so 4, and the next step up gives 0. From 0 the
            // formula may give a negative value, which the max below raises to 0.
            if (firstItem + step < itemCount)
                firstItem -= step;
            else
                firstItem = int32_t((std::ceil(float(firstItem) / float(step)) - 1.0f) * float(step));
            firstItem = std::max(firstItem, 0);
            UpdateItems();
            Send(u"ListBoxScrollUp");
            return 0;
        }
        if (!ScrollDownButton.StringMemory_IsEmpty() && USI_IsEqual(source->m_Name, ScrollDownButton))
        {
            firstItem += step;
            // Stops with the last page full instead of running past the end: with 10 items and a
            // step of 4, going down from 4 gives 8, which becomes 6. UpdateItems then applies its
            // own limit by the number of slots.
            if (firstItem + step > itemCount) firstItem = std::max(itemCount - step, 0);
            UpdateItems();
            Send(u"ListBoxScrollDown");
            return 0;
        }
        const int32_t prefix = ListBoxItem.StringMemory_GetLength();
        // A name equal to the bare prefix is the template's and has no index, so the name must be
        // longer. The parent test keeps out nodes elsewhere in the tree whose names merely begin
        // the same way.
        if (source->m_Name.StringMemory_GetLength() > prefix && BeginsWith(source->m_Name, ListBoxItem) &&
            source->m_Parent == GetContainer())
        {
            uint64_t value = 0;
            int32_t negative = 0;
            source->m_Name.Get().StringT_ParseInteger(prefix, -1, value, negative);
            // Limited to 2^31 before the sign is applied, so a very long number in a name can't
            // wrap around into a valid slot.
            const int64_t slot = negative ? -int64_t(std::min<uint64_t>(value, 1u << 31)) : int64_t(std::min<uint64_t>(value, 1u << 31));
            if (slot >= 0 && slot < std::min(NumOfVisibleItems, itemCount))
            {
                // With firstItem 6, a click on slot 3 selects item 9.
                selectedItem = firstItem + int32_t(slot);
                UpdateItems();
                Send(u"ListBoxSelectionChanged");
            }
        }
    }
    return USI_Node_Group::ProcessNotificationEvent(event);
}

void USI_Node_ListBox::OnWindowShown()
{
    // SetEmpty ignores a value it already has. Clearing the flag first makes UpdateItems enter the
    // EmptyItem state anew for slots that have no item.
    for (USI_Node_ListBoxItem* item : visibleItems)
        if (item) item->SetEmpty(0);
    UpdateItems();
}

// Ties the layout's property names to the members. The running state, such as firstItem and
// selectedItem, is not listed, so Clone copies it by hand.
USI_Fields<USI_Node_ListBox> USI_Node_ListBox::Fields()
{
    static constexpr USI_Field<USI_Node_ListBox> fields[] = {
        {u"ListBoxItem", &USI_Node_ListBox::ListBoxItem},
        {u"ItemOffset", &USI_Node_ListBox::ItemOffset},
        {u"NumOfVisibleItems", &USI_Node_ListBox::NumOfVisibleItems},
        {u"NumOfItemsPerPage", &USI_Node_ListBox::NumOfItemsPerPage},
        {u"ScrollUpButton", &USI_Node_ListBox::ScrollUpButton},
        {u"ScrollDownButton", &USI_Node_ListBox::ScrollDownButton},
    };
    return fields;
}

// Returns 1 when all rules hold; otherwise the first broken rule is reported and 0 returned.
// Scroll buttons are optional, so an empty name passes, but the template must exist because
// CreateVisibleItems makes no new slots without it.
int32_t USI_Node_ListBox::Validate(int32_t flag)
{
    if (const int32_t result = USI_Node_Group::Validate(flag); !result) return result;
    const auto isButton = [this](const MOS_StringT<24, 1>& name)
    { return USI_Node_Button::DynamicCast(FindNodeByName(name)) != nullptr; };
    const char* message = nullptr;
    if (NumOfVisibleItems < 1)
        message = "NumOfVisibleItems must be 1 or greater.";
    else if (ListBoxItem.StringMemory_IsEmpty() || !USI_Node_ListBoxItem::DynamicCast(FindNodeByName(ListBoxItem)))
        message = "ListBoxItem not found.";
    else if (USI_NameBeginsWithUnderscore(ListBoxItem))
        message = "ListBoxItem name must not begin with underscore ('_').";
    else if (!ScrollUpButton.StringMemory_IsEmpty() && !isButton(ScrollUpButton))
        message = "ScrollUpButton not found.";
    else if (!ScrollDownButton.StringMemory_IsEmpty() && !isButton(ScrollDownButton))
        message = "ScrollDownButton not found.";
    else if (!ScrollUpButton.StringMemory_IsEmpty() &&
             (USI_NameBeginsWithUnderscore(ScrollUpButton) || USI_NameBeginsWithUnderscore(ScrollDownButton)))
        message = "ScrollUpButton/ScrollDownButton name must not begin with underscore ('_').";
    else
        return 1;
    ReportConsistencyFailure(MOS_StringT<24, 1>(message));
    return 0;
}

USI_Node* USI_Node_ListBox::Clone()
{
    return USI_CloneNode<FieldsBase>(this, [this](USI_Node_ListBox* box)
    {
        box->itemCount = itemCount;
        box->firstItem = firstItem;
        box->selectedItem = selectedItem;
        box->inputEnabled = inputEnabled;
        box->selectionShown = selectionShown;
        // The copy's slots must be its own children, so they are found by name in the copy instead
        // of copying pointers. The search ends at the first missing index; CreateVisibleItems
        // later looks up entries still null. Recycled slots stay with the original.
        box->visibleItems.clear();
        for (int32_t i = 0;; ++i)
        {
            auto* item = USI_Node_ListBoxItem::DynamicCast(box->FindNodeByName(box->SlotName(i)));
            if (!item) break;
            box->visibleItems.push_back(item);
        }
    });
}

// Adds the state that UpdateItems enters while an item is selected.
void USI_Node_ListBox::CollectStates(StateList& list)
{
    USI_Node_Group::CollectStates(list);
    AddStateEntry(list, u"ListBoxActive", u"ListBoxActive");
}

// Does nothing when the flag is unchanged, so repeated updates don't restart the slot's animation.
void USI_Node_ListBoxItem::SetEmpty(int32_t flag)
{
    if (flag == empty) return;
    empty = flag;
    if (flag)
        USI_VisitorStartAnimation::EnterState(this, u"EmptyItem", 0);
    else
        USI_VisitorStartAnimation::EnterState(this, u"Normal", 1);
}

void USI_Node_ListBoxItem::OnWindowShown()
{
    USI_Node_Button::OnWindowShown();
    // Entered directly, because SetEmpty would return at once with the flag already set. It comes
    // after the button's own handling so that the empty look is applied last.
    if (empty) USI_VisitorStartAnimation::EnterState(this, u"EmptyItem", 0);
}

USI_Node* USI_Node_ListBoxItem::Clone()
{
    return USI_Node_Button::Clone();
}

void USI_Node_ListBoxItem::CollectStates(StateList& list)
{
    USI_Node_Button::CollectStates(list);
    AddStateEntry(list, u"EmptyItem", u"EmptyItem");
}

// Notifies on every call, even when the item was selected before, so each UpdateItems of the list
// box sends one such notification for every slot it selects; Deselect does likewise.
void USI_Node_ListBoxItem::Select()
{
    USI_Node_Button::Select();
    Notify(u"ListItemSelected");
}

void USI_Node_ListBoxItem::Deselect()
{
    USI_Node_Button::Deselect();
    Notify(u"ListItemDeselected");
}

// Lays out the scroll-up button, the n filled slots and the scroll-down button as n + 2 evenly
// spaced places centred on x 0. The list box's update has to run first, since it makes the slots
// and places new ones by its own offset.
void USI_Node_ListRing::UpdateItems()
{
    USI_Node_ListBox::UpdateItems();
    const int32_t n = std::max(std::min(itemCount, NumOfVisibleItems), 0);
    const float d = ringItemOffset;
    const float y = -float(ringLevel) * RadiusIncrement;
    // With 3 slots and an offset of 2 this is -4: the up button stands at -4, the slots at -2, 0
    // and 2, and the down button at 4.
    const float x0 = -float(n + 1) * d / 2.0f;
    // The scroll buttons are fully transparent when all items fit into the slots.
    const PIG_Color::RGBA_F32 colour =
        itemCount > NumOfVisibleItems ? PIG_Color::RGBA_F32{1.0f, 1.0f, 1.0f, 1.0f} : PIG_Color::RGBA_F32{0.0f, 0.0f, 0.0f, 0.0f};
    if (USI_Node_Button* up = USI_Node_Button::DynamicCast(FindNodeByName(u"ScrollUpButton")))
    {
        up->m_Position = MAT_Vector3{x0, y, 0.0f};
        up->m_Color = colour;
    }
    for (int32_t i = 0; i < n; ++i)
        if (USI_Node_ListBoxItem* item = USI_Node_ListBoxItem::DynamicCast(FindNodeByName(SlotName(i))))
            item->m_Position = MAT_Vector3{x0 + float(i + 1) * d, y, 0.0f};
    if (USI_Node_Button* down = USI_Node_Button::DynamicCast(FindNodeByName(u"ScrollDownButton")))
    {
        down->m_Position = MAT_Vector3{x0 + float(n + 1) * d, y, 0.0f};
        down->m_Color = colour;
    }
}

void USI_Node_ListRing::DefineProperties(USI_PropertyList& list)
{
    USI_Node_ListBox::DefineProperties(list);
    // The ring's spacing is a single number under the same property name, so the list box's entry
    // has to go before the new one is added. The ring's value is kept in ringItemOffset, and the
    // inherited ItemOffset is no longer set through this list.
    list.RemoveProperty(u"ItemOffset");
    list.AddProperty(u"Radius", new USI_Property::PropertyF32(&Radius));
    list.AddProperty(u"RadiusIncrement", new USI_Property::PropertyF32(&RadiusIncrement));
    list.AddProperty(u"RingButtonHeight", new USI_Property::PropertyF32(&RingButtonHeight));
    list.AddProperty(u"ItemOffset", new USI_Property::PropertyF32(&ringItemOffset));
}

USI_Node* USI_Node_ListRing::Clone()
{
    return USI_CloneNode<USI_Node_ListBox>(this, [this](USI_Node_ListRing* ring)
    {
        ring->Radius = Radius;
        ring->RadiusIncrement = RadiusIncrement;
        ring->RingButtonHeight = RingButtonHeight;
        ring->ringItemOffset = ringItemOffset;
    });
}

// The list box's data comes first, then the ring's four numbers. Reading and writing share this
// order, so changing it makes archives already written unreadable.
void USI_Node_ListRing::RTI_Serialize(RTI_Archive& archive)
{
    USI_Node_ListBox::RTI_Serialize(archive);
    archive.Archive_SerializeFloat(&Radius);
    archive.Archive_SerializeFloat(&RadiusIncrement);
    archive.Archive_SerializeFloat(&RingButtonHeight);
    archive.Archive_SerializeFloat(&ringItemOffset);
}
