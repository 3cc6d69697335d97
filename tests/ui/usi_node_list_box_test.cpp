// List boxes and list rings: the slots made from the template and their empty, enabled and selected
// states, selection by slot name, reuse of parked slots, paging with its notifications and button
// states, the selection look, the ring's row, validation and the slot index stops.
#include "ui/usi_node_list_box.h"

#include "ui/ui_input_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ui_test;

namespace
{

// Tests set the list box's public fields directly and then call UpdateItems or CreateVisibleItems
// themselves, because MakeListBox calls neither. Changing a field such as itemCount or firstItem
// therefore needs a following update before slots and buttons can be checked.
class ListBoxTest : public InputTest
{
protected:
    // The list box "L" of `slots` slots over `items` items, five to a page, with the template
    // "Entry" (holding an "EmptyAnim" animation), the container "Items", the buttons "Up" and
    // "Down" and a look animation "Look"; notifications reach the root's observer.
    template <class T = USI_Node_ListBox> T* MakeListBox(int32_t slots, int32_t items)
    {
        // The box ends up as a child of m_Root. A test that takes it out again with RemoveChild
        // has to delete it itself, as the ring and validation tests do.
        auto* box = new T();
        box->SetName("L");
        box->ListBoxItem = "Entry";
        box->ItemOffset = {0.0f, 10.0f, 0.0f};
        box->NumOfVisibleItems = slots;
        box->NumOfItemsPerPage = 5;
        box->itemCount = items;
        box->ScrollUpButton = "Up";
        box->ScrollDownButton = "Down";
        auto* entry = new USI_Node_ListBoxItem();
        // Slot names are this name plus the slot index, so slot 2 is "Entry2". The click tests
        // depend on that form.
        entry->SetName("Entry");
        // The offset is not zero so that the layout checks can tell the template's own position
        // from the step added per slot: slot 2 sits at y = 2 + 2 * 10 = 22.
        entry->m_Position = {1.0f, 2.0f, 0.0f};
        entry->InsertChild(new TraceAnimation("EmptyAnim", {{"BeforeAppear", "Normal"}}), -1);
        box->InsertChild(entry, -1);
        auto* container = new USI_Node_Group();
        // No field of the box is set to refer to this group, so the name itself has to stay
        // "Items" for the slots to land in it.
        container->SetName("Items");
        box->InsertChild(container, -1);
        for (const char* name : {"Up", "Down"})
        {
            auto* button = new USI_Node_Button();
            button->SetName(name);
            box->InsertChild(button, -1);
        }
        // The two sequences are what make a change of look visible in the trace, as lines starting
        // "Look ListBoxActive" or "Look Normal".
        box->InsertChild(new TraceAnimation("Look", {{"ListBoxActive", "ListBoxActive"}, {"Normal", "Normal"}}), -1);
        Add(m_Root, box);
        m_Root->observer = &m_Observer;
        return box;
    }
    // Sends the release straight to the handler with the given node as its source, without any
    // pointer movement. That lets a test send a release from a disabled slot or button and check
    // how the list box reacts.
    void Release(USI_Node* source) { m_Handler->SendNotificationEvent(u"ButtonReleased", source); }
    static USI_Node_Button* Button(USI_Node* box, const char16_t* name)
    {
        return USI_Node_Button::DynamicCast(box->FindNodeByName(name));
    }
    // The notifications of the list box itself in the trace taken.
    std::vector<std::string> BoxEvents()
    {
        // Taking the trace uses it up, so two calls in a row do not see the same event. The prefix
        // "root ListBox" also drops the per-slot lines, which start with "root ListItem".
        std::vector<std::string> out;
        for (const std::string& line : Take())
            if (line.rfind("root ListBox", 0) == 0) out.push_back(line);
        return out;
    }

    // The label given here is the first word of each line this observer records, which the prefix
    // filters in the tests match against.
    TraceObserver m_Observer{"root"};
};

// With 3 data items over 5 slots, slots 0 to 2 carry data and slots 3 and 4 are made all the same,
// but marked empty and disabled.
TEST_F(ListBoxTest, SlotsWithoutDataAreDisabledAndEmptyAndAClickSelectsItsDataItem)
{
    USI_Node_ListBox* box = MakeListBox(5, 3);
    box->firstItem = 0;
    box->UpdateItems();
    auto* container = USI_Node_Group::DynamicCast(box->FindNodeByName(u"Items"));
    ASSERT_EQ(container->GetNumOfChildren(), 5);
    for (int32_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        USI_Node_ListBoxItem* item = box->GetVisibleListBoxItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Narrow(item->m_Name), "Entry" + std::to_string(i));
        EXPECT_EQ(item->m_Parent, container);
        EXPECT_FLOAT_EQ(item->m_Position.x, 1.0f);
        EXPECT_FLOAT_EQ(item->m_Position.y, 2.0f + 10.0f * float(i));
        EXPECT_EQ(item->empty, i >= 3 ? 1 : 0);
        EXPECT_EQ(item->IsEnabled(), i >= 3 ? 0 : 1);
    }
    // Drops what the set-up recorded, so the next check holds only the result of the click.
    Take();
    Release(box->GetVisibleListBoxItem(1));
    EXPECT_EQ(box->selectedItem, 1);
    EXPECT_EQ(box->GetVisibleListBoxItem(1)->selected, 1);
    EXPECT_EQ(BoxEvents(), (Trace{"root ListBoxSelectionChanged from L"}));
    // Slot 3 has no data behind it, so the release must neither move the selection from item 1 nor
    // send a notification.
    Release(box->GetVisibleListBoxItem(3));
    EXPECT_EQ(box->selectedItem, 1);
    EXPECT_TRUE(BoxEvents().empty());
}

// The selected data item is firstItem plus the number read from the name, here 4 plus the slot
// number.
TEST_F(ListBoxTest, ASlotIsReadFromTheRestOfTheReleasedButtonsName)
{
    USI_Node_ListBox* box = MakeListBox(5, 10);
    box->firstItem = 4;
    box->UpdateItems();
    auto* container = USI_Node_Group::DynamicCast(box->FindNodeByName(u"Items"));
    struct Row
    {
        const char* name;
        int32_t selected; // -1: nothing
    };
    // Other characters before and after the digits are skipped: "2x" gives 2 and item 6, " 3"
    // gives 3 and item 7, "ab1" gives 1 and item 5. "x" has no digits and counts as slot 0, hence
    // item 4. A negative number, or nothing at all after the template name, selects nothing.
    const Row rows[] = {{"Entry2x", 6}, {"Entry 3", 7}, {"Entryab1", 5}, {"Entryx", 4}, {"Entry-1", -1}, {"Entry", -1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Clearing the selection for each row keeps an earlier row's result from passing as this
        // row's.
        box->selectedItem = -1;
        auto* button = new USI_Node_Button();
        button->SetName(row.name);
        container->InsertChild(button, -1);
        Release(button);
        EXPECT_EQ(box->selectedItem, row.selected);
        // RemoveChild only detaches the button, so it is deleted separately. Each row then starts
        // with just the real slots in the container.
        container->RemoveChild(button);
        delete button;
    }
    // A button of that name outside the container selects nothing.
    box->selectedItem = -1;
    auto* outside = new USI_Node_Button();
    outside->SetName("Entry1");
    box->InsertChild(outside, -1);
    Release(outside);
    EXPECT_EQ(box->selectedItem, -1);
}

TEST_F(ListBoxTest, ParkedSlotsAreReusedBeforeCloningAndGoWithTheListBox)
{
    USI_Node_ListBox* box = MakeListBox(5, 10);
    box->UpdateItems();
    USI_Node_ListBoxItem* e3 = box->GetVisibleListBoxItem(3);
    USI_Node_ListBoxItem* e4 = box->GetVisibleListBoxItem(4);
    box->NumOfVisibleItems = 3;
    box->UpdateItems();
    ASSERT_EQ(box->recycledItems.size(), 2u);
    // Slots are parked from the end, so slot 4 goes in first and slot 3 last. Reuse takes the last
    // one parked first, which is how each node returns to its old index below.
    EXPECT_EQ(box->recycledItems[0], e4);
    EXPECT_EQ(box->recycledItems[1], e3);
    EXPECT_EQ(box->visibleItems.size(), 3u);
    // A parked slot has no parent, so a search by name from the box can no longer reach it.
    EXPECT_EQ(e3->m_Parent, nullptr);
    EXPECT_EQ(box->FindNodeByName(u"Entry3"), nullptr);
    // Counted while two slots are parked. An unchanged count after growing back to 5 proves that
    // no clone was made.
    const int32_t before = USI_Node::GetNodeCount();
    box->NumOfVisibleItems = 5;
    box->UpdateItems();
    EXPECT_EQ(USI_Node::GetNodeCount(), before);
    EXPECT_EQ(box->GetVisibleListBoxItem(3), e3);
    EXPECT_EQ(box->GetVisibleListBoxItem(4), e4);
    EXPECT_TRUE(box->recycledItems.empty());
    // One more slot clones the template.
    box->NumOfVisibleItems = 6;
    box->UpdateItems();
    // Only an increase is checked, since a cloned slot brings its child animation along and adds
    // more than one node.
    EXPECT_GT(USI_Node::GetNodeCount(), before);
    EXPECT_EQ(Narrow(box->GetVisibleListBoxItem(5)->m_Name), "Entry5");
    // Parked slots at the end are deleted with the list box (the fixture checks no node is left).
    box->NumOfVisibleItems = 2;
    box->UpdateItems();
    // Shrinking from 6 slots to 2 parks the other 4.
    EXPECT_EQ(box->recycledItems.size(), 4u);
}

TEST_F(ListBoxTest, NewSlotsWithDataPlayTheirAppearSequenceFromTheStart)
{
    USI_Node_ListBox* box = MakeListBox(3, 2);
    box->CreateVisibleItems();
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        auto* anim = USI_Node_Animation::DynamicCast(box->GetVisibleListBoxItem(i)->FindNodeByName(u"EmptyAnim"));
        ASSERT_NE(anim, nullptr);
        // Two items over three slots: slots 0 and 1 start at "BeforeAppear", while slot 2 has no
        // data and its animation has no current sequence.
        if (i < 2)
        {
            ASSERT_NE(anim->CurrentSequence, nullptr);
            EXPECT_EQ(Narrow(anim->CurrentSequence->StateStart), "BeforeAppear");
        }
        else
            EXPECT_EQ(anim->CurrentSequence, nullptr);
    }
}

TEST_F(ListBoxTest, AClonesSlotsAreItsOwnChildrenFoundByName)
{
    USI_Node_ListBox* box = MakeListBox(4, 10);
    box->UpdateItems();
    box->selectedItem = 2;
    auto clone = Own(box->Clone());
    auto* copy = USI_Node_ListBox::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->itemCount, 10);
    EXPECT_EQ(copy->selectedItem, 2);
    EXPECT_EQ(Narrow(copy->ScrollDownButton), "Down");
    ASSERT_EQ(copy->visibleItems.size(), 4u);
    for (int32_t i = 0; i < 4; ++i)
    {
        // The copy must point at its own slots. If it kept the source's pointers, both boxes would
        // refer to the same nodes, and deleting one box would leave the other with dangling
        // pointers.
        EXPECT_NE(copy->visibleItems[size_t(i)], box->visibleItems[size_t(i)]);
        EXPECT_EQ(copy->FindNodeByName(box->SlotName(i)), copy->visibleItems[size_t(i)]);
    }
    EXPECT_TRUE(copy->recycledItems.empty());
}

TEST_F(ListBoxTest, PagingAlignsTheLastPageForwardAndThePageGridBack)
{
    // With 23 items and 5 slots the last valid firstItem is 23 - 5 = 18.
    USI_Node_ListBox* box = MakeListBox(5, 23);
    box->UpdateItems();
    Take();
    USI_Node_Button* up = Button(box, u"Up");
    USI_Node_Button* down = Button(box, u"Down");
    EXPECT_EQ(up->IsEnabled(), 0);
    EXPECT_EQ(down->IsEnabled(), 1);
    // From 15 a full step would give 20, which is cut to 18 so the last page stays filled. The
    // repeated 18 shows that a release at the end still sends its notification although nothing
    // moves.
    for (int32_t expected : {5, 10, 15, 18, 18})
    {
        Release(down);
        EXPECT_EQ(box->firstItem, expected);
        EXPECT_EQ(BoxEvents(), (Trace{"root ListBoxScrollDown from L"}));
    }
    EXPECT_EQ(up->IsEnabled(), 1);
    EXPECT_EQ(down->IsEnabled(), 0);
    // Going back returns to multiples of the page step: from 18 the next stop is 15, not 13. At 0
    // the position holds, and the notification is still sent.
    for (int32_t expected : {15, 10, 5, 0, 0})
    {
        Release(up);
        EXPECT_EQ(box->firstItem, expected);
        EXPECT_EQ(BoxEvents(), (Trace{"root ListBoxScrollUp from L"}));
    }
    EXPECT_EQ(up->IsEnabled(), 0);
    // The owner's firstItem is clamped.
    box->firstItem = 20;
    box->UpdateItems();
    EXPECT_EQ(box->firstItem, 18);
    // Fewer items than slots would make the upper limit 3 - 5 = -2, so the result has to stop at
    // 0.
    box->itemCount = 3;
    box->firstItem = 20;
    box->UpdateItems();
    EXPECT_EQ(box->firstItem, 0);
    // With input off both buttons are disabled and releases do not page.
    box->itemCount = 23;
    // Position 5 of 23 leaves room in both directions, so the disabled buttons below can only come
    // from the input being off.
    box->firstItem = 5;
    box->DisableInput();
    box->UpdateItems();
    EXPECT_EQ(up->IsEnabled(), 0);
    EXPECT_EQ(down->IsEnabled(), 0);
    EXPECT_EQ(box->GetVisibleListBoxItem(0)->IsEnabled(), 0);
    Take();
    Release(down);
    EXPECT_EQ(box->firstItem, 5);
    EXPECT_TRUE(BoxEvents().empty());
}

TEST_F(ListBoxTest, APageStepBelowOneCountsAsOne)
{
    USI_Node_ListBox* box = MakeListBox(5, 23);
    // A step of 0 is treated as 1, so the releases go from 10 to 9 and back to 10.
    box->NumOfItemsPerPage = 0;
    box->firstItem = 10;
    box->UpdateItems();
    Release(Button(box, u"Up"));
    EXPECT_EQ(box->firstItem, 9);
    Release(Button(box, u"Down"));
    EXPECT_EQ(box->firstItem, 10);
    // No data: the step back used to divide by the page step.
    box->NumOfItemsPerPage = -3;
    box->itemCount = 0;
    box->UpdateItems();
    Release(Button(box, u"Up"));
    EXPECT_EQ(box->firstItem, 0);
}

TEST_F(ListBoxTest, EveryUpdateReportsEachSlotsSelectionAndTheLookFollowsTheSelection)
{
    USI_Node_ListBox* box = MakeListBox(3, 10);
    box->UpdateItems();
    Take();
    box->selectedItem = 1;
    box->UpdateItems();
    Trace slots;
    bool active = false;
    for (const std::string& line : Take())
    {
        if (line.rfind("root ListItem", 0) == 0) slots.push_back(line);
        if (line.rfind("Look ListBoxActive", 0) == 0) active = true;
    }
    // All three slots report on the update, including those whose state did not change, and in
    // slot order.
    EXPECT_EQ(slots, (Trace{"root ListItemDeselected from Entry0", "root ListItemSelected from Entry1",
                            "root ListItemDeselected from Entry2"}));
    EXPECT_TRUE(active);
    // A selection outside the slots selects no slot; the look stays until it is cleared.
    box->selectedItem = 7;
    box->UpdateItems();
    for (USI_Node_ListBoxItem* item : box->visibleItems) EXPECT_EQ(item->selected, 0);
    // Item 7 lies beyond the three slots, yet it still counts as a selection. The look depends on
    // selectedItem being set, not on a slot showing it.
    EXPECT_EQ(box->selectionShown, 1);
    Take();
    box->selectedItem = -1;
    box->UpdateItems();
    const Trace trace = Take();
    EXPECT_NE(std::find_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("Look Normal", 0) == 0; }),
              trace.end());
    EXPECT_EQ(box->selectionShown, 0);
}

TEST_F(ListBoxTest, TheRingCentresItsShownSlotsBetweenItsButtons)
{
    struct Row
    {
        int32_t items;
        std::vector<float> xs; // ScrollUpButton, the shown slots, ScrollDownButton
        float alpha;
    };
    // Neighbours are 30 apart and the whole row is centred on 0. Three items give 3 slots plus 2
    // buttons, so 5 nodes starting at -60; eight items fill all 5 slots, so 7 nodes starting at
    // -90. The buttons keep their places when everything fits, but with alpha 0.
    const Row rows[] = {{3, {-60, -30, 0, 30, 60}, 0.0f}, {8, {-90, -60, -30, 0, 30, 60, 90}, 1.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.items);
        auto* ring = MakeListBox<USI_Node_ListRing>(5, row.items);
        ring->ScrollUpButton = "ScrollUpButton";
        ring->ScrollDownButton = "ScrollDownButton";
        // The nodes are renamed to match the fields set just above, and before UpdateItems, so the
        // names agree when the row is laid out.
        ring->FindNodeByName(u"Up")->SetName("ScrollUpButton");
        ring->FindNodeByName(u"Down")->SetName("ScrollDownButton");
        ring->UpdateItems();
        std::vector<USI_Node*> nodes{ring->FindNodeByName(u"ScrollUpButton")};
        // The two outer entries of xs belong to the buttons, which leaves the number of slots in
        // the row.
        const int32_t shown = int32_t(row.xs.size()) - 2;
        for (int32_t i = 0; i < shown; ++i) nodes.push_back(ring->GetVisibleListBoxItem(i));
        nodes.push_back(ring->FindNodeByName(u"ScrollDownButton"));
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_FLOAT_EQ(nodes[i]->m_Position.x, row.xs[i]);
            EXPECT_FLOAT_EQ(nodes[i]->m_Position.y, 24.0f);
        }
        EXPECT_FLOAT_EQ(nodes.front()->m_Color.a, row.alpha);
        EXPECT_FLOAT_EQ(nodes.back()->m_Color.a, row.alpha);
        m_Root->RemoveChild(ring);
        delete ring;
    }
}

TEST_F(ListBoxTest, TheRingIsCountedAsAListBoxAndKeepsItsOwnItemOffset)
{
    auto ring = Own(Make<USI_Node_ListRing>("ListRing", "R"));
    // The ring shares the list box's class but has its own class definition, so the two must not
    // be used interchangeably to tell the types apart.
    EXPECT_EQ(ring->GetClass(), USI_Node_ListBox::GetStaticClass());
    EXPECT_EQ(ring->GetClassDefinition(), USI_Node_ListRing::GetStaticClassDefinition());
    EXPECT_NE(USI_Node_ListBox::DynamicCast(ring.get()), nullptr);
    USI_PropertyList list;
    ring->DefineProperties(list);
    USI_Property* offset = list.FindProperty(u"ItemOffset");
    ASSERT_NE(offset, nullptr);
    // In the ring this property is a single float, while the list box field of the same name has
    // three components.
    EXPECT_NE(dynamic_cast<USI_Property::PropertyF32*>(offset), nullptr);
}

TEST_F(ListBoxTest, ValidateReportsTheFirstFailingCheck)
{
    const std::u16string where = u"ListBox [Root/L] Consistency Failure";
    struct Row
    {
        std::function<void(USI_Node_ListBox*)> change;
        const char16_t* message;
    };
    // Each row breaks one thing in an otherwise valid box. Naming a node of the wrong type, such
    // as a button as the template or an animation or group as a scroll button, is reported as not
    // found.
    const Row rows[] = {
        {[](USI_Node_ListBox* b) { b->NumOfVisibleItems = 0; }, u"NumOfVisibleItems must be 1 or greater."},
        {[](USI_Node_ListBox* b) { b->ListBoxItem = ""; }, u"ListBoxItem not found."},
        {[](USI_Node_ListBox* b) { b->ListBoxItem = "Up"; }, u"ListBoxItem not found."},
        {[](USI_Node_ListBox* b)
         {
             // Node and field are renamed together so that the lookup succeeds and the underscore
             // check is the one that fails.
             b->FindNodeByName(u"Entry")->SetName("_Entry");
             b->ListBoxItem = "_Entry";
         },
         u"ListBoxItem name must not begin with underscore ('_')."},
        {[](USI_Node_ListBox* b) { b->ScrollUpButton = "Nope"; }, u"ScrollUpButton not found."},
        {[](USI_Node_ListBox* b) { b->ScrollDownButton = "Look"; }, u"ScrollDownButton not found."},
        {[](USI_Node_ListBox* b) { b->ScrollDownButton = "Items"; }, u"ScrollDownButton not found."},
        {[](USI_Node_ListBox* b)
         {
             b->FindNodeByName(u"Down")->SetName("_Down");
             b->ScrollDownButton = "_Down";
         },
         u"ScrollUpButton/ScrollDownButton name must not begin with underscore ('_')."},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(i);
        USI_Node_ListBox* box = MakeListBox(5, 0);
        // Passing before the change shows that the failure below comes from that row's change
        // alone.
        EXPECT_EQ(box->Validate(1), 1);
        rows[i].change(box);
        ExpectStop([&] { box->Validate(1); }, where, rows[i].message);
        m_Root->RemoveChild(box);
        delete box;
    }
    // Without a scroll-up button the underscore rule does not apply.
    USI_Node_ListBox* box = MakeListBox(5, 0);
    box->ScrollUpButton = "";
    box->FindNodeByName(u"Down")->SetName("_Down");
    box->ScrollDownButton = "_Down";
    EXPECT_EQ(box->Validate(1), 1);
}

TEST_F(ListBoxTest, SlotIndexAndSlotCountOutsideTheirRangeStopWithChecksOn)
{
    USI_Node_ListBox* box = MakeListBox(3, 10);
    box->UpdateItems();
    // These are the nearest indices outside 0 to 2, one on each side.
    for (int32_t index : {3, -1})
        ExpectStop([&] { box->GetVisibleListBoxItem(index); }, u"USI_Node_ListBox::GetVisibleListBoxItem",
                   u"Invalid item index.");
    // With checks off the same indices return null instead of stopping. The flag is global, so it
    // is set back before the next ExpectStop, which relies on it.
    MOS_CheckFlag = 0;
    EXPECT_EQ(box->GetVisibleListBoxItem(3), nullptr);
    EXPECT_EQ(box->GetVisibleListBoxItem(-1), nullptr);
    MOS_CheckFlag = 1;
    box->NumOfVisibleItems = -1;
    ExpectStop([&] { box->CreateVisibleItems(); }, u"CON_Array1::Resize()", u"Negative size not allowed");
}

TEST_F(ListBoxTest, ASlotCountFromABrokenFileIsCappedBeforeAnythingIsMade)
{
    USI_Node_ListBox* box = MakeListBox(1, 10);
    // The count is cut to 1024 and written back to the field, so field and slot array agree
    // afterwards and the last valid index is 1023.
    box->NumOfVisibleItems = 2000000000;
    box->CreateVisibleItems();
    EXPECT_EQ(box->NumOfVisibleItems, 1024);
    EXPECT_EQ(box->visibleItems.size(), 1024u);
    EXPECT_NE(box->GetVisibleListBoxItem(1023), nullptr);
}

TEST_F(ListBoxTest, ArchiveRecordsKeepTheLayoutValuesOnly)
{
    auto* ring = new USI_Node_ListRing();
    ring->SetName("R");
    ring->ListBoxItem = "Entry";
    ring->ItemOffset = {1.0f, 2.0f, 3.0f};
    ring->NumOfVisibleItems = 4;
    ring->NumOfItemsPerPage = 2;
    ring->ScrollUpButton = "U";
    ring->ScrollDownButton = "D";
    ring->Radius = 5.0f;
    ring->RadiusIncrement = 6.0f;
    ring->RingButtonHeight = 7.0f;
    ring->ringItemOffset = 8.0f;
    // The item count is set on purpose although the archive does not carry it: the node read back
    // has 0, while Clone below keeps 9.
    ring->itemCount = 9;
    auto owned = Own(ring);
    USI_Node_ListRing read;
    RoundTrip(ring, read);
    EXPECT_EQ(Narrow(read.ListBoxItem), "Entry");
    EXPECT_FLOAT_EQ(read.ItemOffset.z, 3.0f);
    EXPECT_EQ(read.NumOfVisibleItems, 4);
    EXPECT_EQ(read.NumOfItemsPerPage, 2);
    EXPECT_EQ(Narrow(read.ScrollUpButton), "U");
    EXPECT_EQ(Narrow(read.ScrollDownButton), "D");
    EXPECT_FLOAT_EQ(read.Radius, 5.0f);
    EXPECT_FLOAT_EQ(read.RadiusIncrement, 6.0f);
    EXPECT_FLOAT_EQ(read.RingButtonHeight, 7.0f);
    EXPECT_FLOAT_EQ(read.ringItemOffset, 8.0f);
    EXPECT_EQ(read.itemCount, 0);
    auto clone = Own(ring->Clone());
    auto* copy = static_cast<USI_Node_ListRing*>(clone.get());
    EXPECT_FLOAT_EQ(copy->ringItemOffset, 8.0f);
    EXPECT_EQ(copy->ringLevel, -1);
    EXPECT_EQ(copy->itemCount, 9);
}

TEST_F(ListBoxTest, AListBoxWithoutAHandlerAnswersZero)
{
    // The box stands alone on the stack, never added to a root, so the release must return 0
    // without needing a handler.
    USI_Node_ListBox box;
    box.NumOfVisibleItems = 1;
    USI_NotificationEvent event;
    event.name = "ButtonReleased";
    event.source = &box;
    EXPECT_EQ(box.ProcessNotificationEvent(event), 0);
}

} // namespace
