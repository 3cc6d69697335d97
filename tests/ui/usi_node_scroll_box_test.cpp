// Scroll boxes: the flow layout into rows and its stops, the scroll bar's sizes and range, the window
// of shown items at a stop, the nearest stop, the step buttons and the slider's snapping and grab,
// the "+1", "+16" and "EndValue" buttons, validation, and hidden items.
#include "ui/usi_node_scroll_box.h"

#include "ui/ui_input_support.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// A bitmap without a picture that passes validation, so that a stop in the box's Validate comes
// from the box's own checks. Its scale serves as its size, which is what the layout tests read
// back.
class PlainBitmap : public USI_Node_Bitmap
{
public:
    explicit PlainBitmap(const char* name, float sx = 1.0f, float sy = 1.0f)
    {
        SetName(name);
        m_Scale = {sx, sy, 1.0f};
    }
    int32_t Validate(int32_t) override { return 1; }
};

class ScrollBoxTest : public InputTest
{
protected:
    // The box "B" of 100 x 80 with its nine fixed nodes; the template is 40 x 20.
    USI_Node_ScrollBox* MakeBox()
    {
        // Builds the whole set of nodes that Validate looks up by name. The names are therefore
        // part of the fixture: renaming one here makes the box fail its validation.
        auto* box = new USI_Node_ScrollBox();
        box->SetName("B");
        box->Size = {100.0f, 80.0f};
        box->InsertChild(new PlainBitmap("Canvas"), -1);
        for (const char* name : {"PrevButton", "NextButton"})
        {
            auto* button = new USI_Node_Button();
            button->SetName(name);
            box->InsertChild(button, -1);
        }
        // The slider, its handle and the sliding animation lie one level below the controls. The
        // tests still find them from the box, because the search by name goes down the tree.
        auto* controls = new USI_Node_StateAnimator();
        controls->SetName("ScrollControls");
        controls->StateName = "Normal";
        box->InsertChild(controls, -1);
        auto* slider = new USI_Node_Slider();
        slider->SetName("ScrollSlider");
        // The slider refers to its two areas by name, so these strings must match the children
        // inserted next.
        slider->DragArea = "Drag";
        slider->ClickArea = "Area";
        slider->InsertChild(new PlainBitmap("Drag"), -1);
        slider->InsertChild(new PlainBitmap("Area", 5.0f, 6.0f), -1);
        controls->InsertChild(slider, -1);
        controls->InsertChild(new PlainBitmap("SliderHandle"), -1);
        // The pair of states has to be the one that Sliding asks for.
        controls->InsertChild(new TraceAnimation("SlidingAnimation", {{"StartValue", "EndValue"}}), -1);
        auto* itemTemplate = new USI_Node_ScrollBoxItem();
        itemTemplate->SetName("ItemTemplate");
        // Two items of 40 fit into the width of 100 and a third would need 120, so a row holds
        // two.
        itemTemplate->Size = {40.0f, 20.0f};
        box->InsertChild(itemTemplate, -1);
        auto* items = new USI_Node_Group();
        items->SetName("ScrollBoxItems");
        box->InsertChild(items, -1);
        Add(m_Root, box);
        // The observer on the root records what the box lets through to its parent.
        m_Root->observer = &m_Observer;
        return box;
    }
    static void AddItems(USI_Node_ScrollBox* box, int32_t count)
    {
        // The assertion ends only this helper, not the calling test. Names count from Item0, which
        // the label and button tests rely on.
        for (int32_t i = 0; i < count; ++i) ASSERT_NE(box->AddItem(Wide("Item" + std::to_string(i)).c_str()), nullptr);
    }
    // Copies the pointers in list order. The result does not follow later changes, so a test that
    // adds items has to call it again.
    std::vector<USI_Node_ScrollBoxItem*> Items(USI_Node_ScrollBox* box)
    {
        std::vector<USI_Node_ScrollBoxItem*> out;
        for (auto* node = box->items.ListDLL_GetFirst(); node; node = node->Node_GetNext()) out.push_back(node->Node_GetItem());
        return out;
    }
    static USI_Node_Slider* Slider(USI_Node* box) { return USI_Node_Slider::DynamicCast(box->FindNodeByName(u"ScrollSlider")); }
    static USI_Node_Animation::Sequence* Sliding(USI_Node* box)
    {
        // Keyframe 0 of this sequence is the handle's place at the start of the track and keyframe
        // 1 its place at the end.
        return USI_Node_Animation::DynamicCast(box->FindNodeByName(u"SlidingAnimation"))->FindSequence(u"StartValue", u"EndValue");
    }
    USI_Node_Button* AddButton(USI_Node_ScrollBox* box, const char* name)
    {
        auto* button = new USI_Node_Button();
        button->SetName(name);
        box->InsertChild(button, -1);
        return button;
    }
    // Sends the notification as if the source had raised it, which spares the tests any pointer
    // input.
    void Send(const char16_t* name, USI_Node* source) { m_Handler->SendNotificationEvent(name, source); }

    TraceObserver m_Observer{"root"};
};

TEST_F(ScrollBoxTest, TenItemsFlowTwoToARowAndScrollByRows)
{
    USI_Node_ScrollBox* box = MakeBox();
    AddItems(box, 10);
    box->CreateResources(1);
    const auto items = Items(box);
    ASSERT_EQ(items.size(), 10u);
    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->m_Parent, box->FindNodeByName(u"ScrollBoxItems"));
        // Item 5, for example, is the second of row 2: x is 40 and y is 40.
        EXPECT_FLOAT_EQ(items[i]->layoutPosition.x, i % 2 ? 40.0f : 0.0f);
        EXPECT_FLOAT_EQ(items[i]->layoutPosition.y, 20.0f * float(i / 2));
        EXPECT_EQ(items[i]->row, int32_t(i / 2));
        // The height of 80 shows four rows of 20, which are items 0 to 7. Items 8 and 9 in row 4
        // are hidden and also have no alpha.
        EXPECT_EQ(items[i]->visible, i < 8 ? 1 : 0);
        EXPECT_FLOAT_EQ(items[i]->m_Color.a, i < 8 ? 1.0f : 0.0f);
    }
    // There is one stop for the top of each of the five rows and a last one for the end of the
    // content.
    EXPECT_EQ(box->stops, (std::vector<float>{0, 20, 40, 60, 80, 100}));
    EXPECT_FLOAT_EQ(box->contentHeight, 100.0f);
    USI_Node_Slider* slider = Slider(box);
    EXPECT_EQ(slider->StartValue, 0);
    // The slider runs over the hidden part of the content, 100 - 80 = 20. The last stop that can
    // be reached is the one at that offset, index 1.
    EXPECT_EQ(slider->EndValue, 20);
    EXPECT_EQ(box->lastStop, 1);
    // The handle takes the visible share of a track of 40: 40 * 80 / 100 = 32. The remaining 8 are
    // the drag area, and the handle's centre moves by half of that to each side.
    EXPECT_FLOAT_EQ(box->FindNodeByName(u"SliderHandle")->m_Scale.x, 32.0f);
    EXPECT_FLOAT_EQ(slider->FindNodeByName(u"Drag")->m_Scale.x, 8.0f);
    EXPECT_FLOAT_EQ(Sliding(box)->Keyframes[0].Value.Position.x, -4.0f);
    EXPECT_FLOAT_EQ(Sliding(box)->Keyframes[1].Value.Position.x, 4.0f);
    // The controls are arranged for 100 x 80.
    EXPECT_FLOAT_EQ(box->FindNodeByName(u"Canvas")->m_Scale.x, 100.0f);
    EXPECT_FLOAT_EQ(box->FindNodeByName(u"Canvas")->m_Position.y, 40.0f);
    // The buttons sit 10 inside the upper and lower edges at -40 and 40, and the controls 10
    // outside the right edge at 100.
    EXPECT_FLOAT_EQ(box->FindNodeByName(u"PrevButton")->m_Position.y, -30.0f);
    EXPECT_FLOAT_EQ(box->FindNodeByName(u"NextButton")->m_Position.y, 30.0f);
    EXPECT_FLOAT_EQ(box->FindNodeByName(u"ScrollControls")->m_Position.x, 110.0f);
    EXPECT_FLOAT_EQ(slider->FindNodeByName(u"Area")->m_Scale.x, 40.0f);
    // One stop down: rows 1 to 4 show, moved up by 20.
    box->currentStop = 1;
    // Setting currentStop alone moves nothing; this call turns it into visibility and positions.
    box->ShowVisibleItems();
    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->visible, i >= 2 ? 1 : 0);
        // Hidden items are moved as well: item 0 goes to -20, while item 9 lands at 60, inside the
        // box.
        EXPECT_FLOAT_EQ(items[i]->m_Position.y, 20.0f * float(i / 2) - 20.0f);
    }
}

TEST_F(ScrollBoxTest, TheNearestStopTakesTheLowerOneOnATie)
{
    USI_Node_ScrollBox box;
    // Without stops, and with just one, the answer is index 0 whatever the offset.
    EXPECT_EQ(box.FindNearestStop(50.0f), 0);
    box.stops = {7.0f};
    EXPECT_EQ(box.FindNearestStop(50.0f), 0);
    box.stops = {0, 20, 40, 60, 80, 100};
    // 10 is equally far from 0 and 20 and takes the lower stop, while 11 takes the next. 71 is 9
    // away from 80 and 11 away from 60, hence index 4. Offsets beyond either end take the
    // outermost stop.
    const std::pair<float, int32_t> rows[] = {{9, 0}, {10, 0}, {11, 1}, {-5, 0}, {40, 2}, {71, 4}, {100, 5}, {500, 5}};
    for (const auto& [offset, stop] : rows) EXPECT_EQ(box.FindNearestStop(offset), stop) << offset;
}

TEST_F(ScrollBoxTest, StepButtonsAndTheSliderMoveByStops)
{
    USI_Node_ScrollBox* box = MakeBox();
    AddItems(box, 10);
    box->CreateResources(1);
    USI_Node_Slider* slider = Slider(box);
    // At the first stop the step back has no effect.
    Send(u"ButtonReleased", box->FindNodeByName(u"PrevButton"));
    EXPECT_EQ(box->currentStop, 0);
    Send(u"ButtonReleased", box->FindNodeByName(u"NextButton"));
    EXPECT_EQ(box->currentStop, 1);
    // The slider follows the step and holds the offset of the stop, not its index.
    EXPECT_EQ(slider->Value, 20);
    EXPECT_EQ(Items(box)[0]->visible, 0);
    EXPECT_EQ(Items(box)[9]->visible, 1);
    // Stop 1 is the last one for this content, so a further step stays there, although stops has
    // more entries.
    Send(u"ButtonReleased", box->FindNodeByName(u"NextButton"));
    EXPECT_EQ(box->currentStop, 1);
    // A drag between stops shows the nearest; the release snaps the slider there.
    slider->Value = 9;
    Send(u"SliderValueChanged", slider);
    EXPECT_EQ(box->currentStop, 0);
    EXPECT_EQ(Items(box)[0]->visible, 1);
    // The step buttons and the slider send the same event name, so the box has to tell them apart
    // by the source.
    Send(u"ButtonReleased", slider);
    EXPECT_EQ(slider->Value, 0);
    // The slider's click area grows while it is pressed.
    USI_Node* area = slider->FindNodeByName(u"Area");
    // Taken after CreateResources, which has already resized the area from its initial 5 x 6.
    const MAT_Vector3 before = area->m_Scale;
    Send(u"ButtonPressed", slider);
    // The press adds 200 to each axis and the release takes it off again, so the two have to come
    // in pairs for the area to regain its size.
    EXPECT_FLOAT_EQ(area->m_Scale.x, before.x + 200.0f);
    EXPECT_FLOAT_EQ(area->m_Scale.y, before.y + 200.0f);
    EXPECT_EQ(box->sliderGrabbed, 1);
    Send(u"ButtonReleased", slider);
    EXPECT_FLOAT_EQ(area->m_Scale.x, before.x);
    EXPECT_FLOAT_EQ(area->m_Scale.y, before.y);
    EXPECT_EQ(box->sliderGrabbed, 0);
    // The box passes nothing to its parent.
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScrollBoxTest, ContentThatFitsGetsTheWholeTrack)
{
    USI_Node_ScrollBox* box = MakeBox();
    AddItems(box, 3);
    box->CreateResources(1);
    // Three items make two rows, 40 high in a box of 80. The stops are still built in full, but
    // there is nothing to scroll.
    EXPECT_EQ(box->stops, (std::vector<float>{0, 20, 40}));
    // The handle fills the track of 40, which leaves no drag area and puts both ends of the
    // sliding animation at 0.
    EXPECT_FLOAT_EQ(box->FindNodeByName(u"SliderHandle")->m_Scale.x, 40.0f);
    EXPECT_FLOAT_EQ(Slider(box)->FindNodeByName(u"Drag")->m_Scale.x, 0.0f);
    EXPECT_EQ(Slider(box)->StartValue, 0);
    // The range is kept one wide although nothing scrolls, since a slider whose start equals its
    // end fails its own validation. lastStop is what holds the box still.
    EXPECT_EQ(Slider(box)->EndValue, 1);
    EXPECT_EQ(box->lastStop, 0);
    EXPECT_FLOAT_EQ(Sliding(box)->Keyframes[0].Value.Position.x, 0.0f);
    EXPECT_FLOAT_EQ(Sliding(box)->Keyframes[1].Value.Position.x, 0.0f);
    // A first item wider than the box opens a row of its own.
    Items(box)[0]->Size = {150.0f, 20.0f};
    box->LayoutItems();
    EXPECT_EQ(box->stops[0], 0.0f);
    EXPECT_EQ(box->stops[1], 0.0f);
    EXPECT_EQ(Items(box)[0]->row, 1);
}

TEST_F(ScrollBoxTest, TheBoxsOwnButtonsAddItemsAndStepTheirViews)
{
    USI_Node_ScrollBox* box = MakeBox();
    auto* views = new USI_Node_Switch();
    views->SetName("ViewSwitch");
    views->InsertChild(new PlainBitmap("View0"), -1);
    auto* second = new USI_Node_Group();
    second->InsertChild(new PlainBitmap("SizeHint", 60.0f, 30.0f), -1);
    views->InsertChild(second, -1);
    // The views must be in the template before the buttons are pressed, because the new items get
    // their views from it.
    USI_Node_ScrollBoxItem::DynamicCast(box->FindNodeByName(u"ItemTemplate"))->InsertChild(views, -1);
    Send(u"ButtonReleased", AddButton(box, "+16"));
    auto items = Items(box);
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(Narrow(items[0]->m_Name), "Item0");
    EXPECT_EQ(Narrow(items[15]->m_Name), "Item15");
    // Sixteen items of the template's size make eight rows, and the end of the content adds the
    // ninth stop. The button also lays the box out, which AddItem alone does not do.
    EXPECT_EQ(box->stops.size(), 9u);
    Send(u"ButtonReleased", AddButton(box, "+1"));
    ASSERT_EQ(Items(box).size(), 17u);
    // The numbering goes on from the items already there.
    EXPECT_EQ(Narrow(Items(box)[16]->m_Name), "Item16");
    Send(u"ButtonReleased", AddButton(box, "EndValue"));
    for (USI_Node_ScrollBoxItem* item : Items(box))
    {
        EXPECT_EQ(item->GetView(), 1);
        // The second view holds a "SizeHint" whose scale of 60 x 30 has become the size of the
        // item.
        EXPECT_FLOAT_EQ(item->Size.x, 60.0f);
        EXPECT_FLOAT_EQ(item->Size.y, 30.0f);
    }
    // One item to a row now.
    EXPECT_EQ(box->stops.size(), 18u);
    // Two items would need 120 of the width of 100, so each of the 17 has a row of 30. That gives
    // 510 in height, and 17 stops plus the end.
    EXPECT_FLOAT_EQ(box->contentHeight, 17 * 30.0f);
}

TEST_F(ScrollBoxTest, ValidateNamesTheFirstMissingNodeAndAFailingBoxIsStillLaidOut)
{
    const char16_t* names[] = {u"Canvas", u"PrevButton", u"NextButton", u"ScrollControls",
                               u"ScrollSlider", u"SliderHandle", u"SlidingAnimation", u"ItemTemplate"};
    // Each message belongs to the name at the same index above.
    const char16_t* messages[] = {u"Canvas object named 'Canvas' not found",
                                  u"Button object named 'PrevButton' not found",
                                  u"Button object named 'NextButton' not found",
                                  u"StateAnimator object named 'ScrollControls' not found",
                                  u"Slider object named 'ScrollSlider' not found",
                                  u"Object named 'SliderHandle' not found",
                                  u"Animation object named 'SlidingAnimation' not found",
                                  u"ScrollBoxItem object named 'ItemTemplate' not found"};
    const std::u16string where = u"ScrollBox [Root/B] Consistency Failure";
    for (size_t i = 0; i < std::size(names); ++i)
    {
        SCOPED_TRACE(i);
        // Each pass needs a box with all its names intact. The old one is taken out of the root
        // before it is deleted, so the root keeps no pointer to it.
        USI_Node_ScrollBox* box = MakeBox();
        EXPECT_EQ(box->Validate(1), 1);
        // The node stays in the tree; only the search by name no longer finds it.
        box->FindNodeByName(names[i])->SetName("Renamed");
        ExpectStop([&] { box->Validate(1); }, where, messages[i]);
        m_Root->RemoveChild(box);
        delete box;
    }
    USI_Node_ScrollBox* box = MakeBox();
    AddItems(box, 4);
    box->FindNodeByName(u"Canvas")->SetName("Gone");
    // With the checks off, CreateResources carries on past the failed validation. The flag is
    // global and has to be set back for the code that follows.
    MOS_CheckFlag = 0;
    box->CreateResources(1);
    MOS_CheckFlag = 1;
    // The controls are not arranged, as the button would otherwise be at -30. The four items are
    // still laid out, in two rows.
    EXPECT_FLOAT_EQ(box->FindNodeByName(u"PrevButton")->m_Position.y, 0.0f);
    EXPECT_EQ(box->stops, (std::vector<float>{0, 20, 40}));
}

TEST_F(ScrollBoxTest, ItemsLabelTheirTextWithNameRowAndPlace)
{
    USI_Node_ScrollBox* box = MakeBox();
    auto* text = new USI_Node_Text();
    text->SetName("Text");
    USI_Node_ScrollBoxItem::DynamicCast(box->FindNodeByName(u"ItemTemplate"))->InsertChild(text, -1);
    AddItems(box, 3);
    // The labels are written by the layout, because the row and the place are known only then.
    box->LayoutItems();
    const auto items = Items(box);
    EXPECT_EQ(Narrow(USI_Node_Text::DynamicCast(items[0]->FindNodeByName(u"Text"))->Text), "Item0\nR:0\nP:0");
    // Item 2 opens the second row, so R is 1 and P is its y of 20.
    EXPECT_EQ(Narrow(USI_Node_Text::DynamicCast(items[2]->FindNodeByName(u"Text"))->Text), "Item2\nR:1\nP:20");
}

TEST_F(ScrollBoxTest, ArchiveAndCloneKeepTheSizes)
{
    USI_Node_ScrollBox* box = MakeBox();
    AddItems(box, 2);
    USI_Node_ScrollBox read;
    RoundTrip(box, read);
    EXPECT_FLOAT_EQ(read.Size.x, 100.0f);
    EXPECT_FLOAT_EQ(read.Size.y, 80.0f);
    auto clone = Own(box->Clone());
    auto* copy = USI_Node_ScrollBox::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->Size.y, 80.0f);
    // The clone has the fixed nodes, the template among them, but none of the two items added to
    // the original.
    EXPECT_EQ(copy->items.ListDLL_GetCount(), 0);
    auto* itemCopy = USI_Node_ScrollBoxItem::DynamicCast(copy->FindNodeByName(u"ItemTemplate"));
    ASSERT_NE(itemCopy, nullptr);
    EXPECT_FLOAT_EQ(itemCopy->Size.x, 40.0f);
    USI_Node_ScrollBoxItem readItem;
    RoundTrip(itemCopy, readItem);
    EXPECT_FLOAT_EQ(readItem.Size.y, 20.0f);
}

TEST_F(ScrollBoxTest, AHiddenItemPassesNoEvents)
{
    USI_Node_ScrollBox* box = MakeBox();
    AddItems(box, 1);
    USI_Node_ScrollBoxItem* item = Items(box)[0];
    auto* button = new USI_Node_Button();
    button->SetName("Inner");
    item->InsertChild(button, -1);
    // Hidden before the first event, so that the event meets a hidden item.
    item->SetVisible(0);
    USI_NotificationEvent event;
    event.name = "ButtonReleased";
    event.source = button;
    EXPECT_EQ(item->ProcessNotificationEvent(event), 1);
    EXPECT_EQ(Items(box).size(), 1u);
    // Both calls answer 1, so the answer does not show whether the item acted. The stops do:
    // nothing has laid the box out yet, and they stay empty until a visible item handles the
    // event.
    EXPECT_TRUE(box->stops.empty());
    item->SetVisible(1);
    EXPECT_EQ(item->ProcessNotificationEvent(event), 1);
    // One row and the end of the content.
    EXPECT_EQ(box->stops.size(), 2u);
}

} // namespace
