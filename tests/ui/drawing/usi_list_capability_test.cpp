// The kit list box and scroll box from data.big in a shown window on the render device, driven
// through the input handler: the list box over 23 items pages forward and back with its buttons, its
// owner refilling the slots on each page, the last slots show the empty look, and a click selects an
// item; the kit scroll box with ten items steps one row with its next button and back with its
// slider.
#include "ui/drawing/ui_drawing_support.h"
#include "ui/ui_input_support.h"
#include "ui/usi_file.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_scroll_box.h"
#include "ui/usi_node_slider.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// Refills the slots' captions on every page step, as a window owning the list would.
class Owner : public USI_Observer
{
public:
    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override
    {
        const std::string name = Narrow(event.name);
        if (name.rfind("ListBox", 0) == 0) events.push_back(name);
        if (list && (name == "ListBoxScrollUp" || name == "ListBoxScrollDown")) Refill();
        return 1;
    }
    void Refill()
    {
        for (int32_t i = 0; i < list->NumOfVisibleItems && list->firstItem + i < list->itemCount; ++i)
        {
            USI_Node_ListBoxItem* item = list->GetVisibleListBoxItem(i);
            item->Text = MOS_StringT<24, 1>(std::to_string(list->firstItem + i).c_str());
            item->CreateResources(1);
        }
    }
    USI_Node_ListBox* list = nullptr;
    std::vector<std::string> events;
};

class ListCapability : public UiHandlerDrawing
{
protected:
    using UiHandlerDrawing::Click;
    using UiHandlerDrawing::Send;
    void Send(OS_InputMessage::MESSAGE_TYPE type, MAT_Vector2 p) { Send(type, p.x, p.y); }
    void Click(MAT_Vector2 p) { Click(p.x, p.y); }
    static MAT_Vector2 Screen(USI_Node* node)
    {
        MAT_CoordinateSystem world;
        node->GetWorldTransform(world);
        const MAT_Vector3 p = world.CoordinateSystem_Transform(MAT_Vector3{0.0f, 0.0f, 0.0f});
        return {p.x, p.y};
    }
    int Brightness(MAT_Vector2 p)
    {
        const Rgb c = ScreenRgb(int32_t(p.x), int32_t(p.y));
        return c[0] + c[1] + c[2];
    }
    template <class T> T* LoadKit(const char* file)
    {
        USI_Node* loaded = USI_File().Load(MOS_FileName(file), 1, 0);
        T* node = T::DynamicCast(loaded);
        EXPECT_NE(node, nullptr) << file;
        if (!node) delete loaded;
        return node;
    }

};

TEST_F(ListCapability, TheKitListBoxPagesAndSelects)
{
    m_Root = Window("root");
    m_Root->SetHiddenState();
    Owner owner;
    m_Root->observer = &owner;
    auto* list = LoadKit<USI_Node_ListBox>("gui/kit/listbox.usi");
    ASSERT_NE(list, nullptr);
    list->m_Position = {70.0f, 20.0f, 0.0f};
    list->itemCount = 23;
    owner.list = list;
    m_Root->InsertChild(list, -1);
    m_Handler.SetRootWindow(m_Root);
    m_Handler.ShowRootWindow(1);
    owner.Refill();
    RunTo(0.5f);
    ASSERT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWN);
    ASSERT_NE(list->GetVisibleListBoxItem(4), nullptr);

    USI_Node* down = list->FindNodeByName(list->ScrollDownButton);
    USI_Node* up = list->FindNodeByName(list->ScrollUpButton);
    for (int32_t expected : {5, 10, 15, 18})
    {
        Click(Screen(down));
        RunTo(m_Time + 0.3f);
        EXPECT_EQ(list->firstItem, expected);
    }
    EXPECT_EQ(Narrow(list->GetVisibleListBoxItem(0)->Text), "18");
    Click(Screen(up));
    RunTo(m_Time + 0.3f);
    EXPECT_EQ(list->firstItem, 15);
    EXPECT_EQ(std::count(owner.events.begin(), owner.events.end(), "ListBoxScrollDown"), 4);
    EXPECT_EQ(std::count(owner.events.begin(), owner.events.end(), "ListBoxScrollUp"), 1);

    // A click on the third slot selects item 17.
    Click(Screen(list->GetVisibleListBoxItem(2)));
    RunTo(m_Time + 0.3f);
    EXPECT_EQ(list->selectedItem, 17);
    EXPECT_EQ(owner.events.back(), "ListBoxSelectionChanged");

    // With three items the last two slots show the empty look: fainter than a filled slot.
    list->itemCount = 3;
    list->UpdateItems();
    RunTo(m_Time + 1.0f);
    EXPECT_EQ(list->GetVisibleListBoxItem(4)->empty, 1);
    EXPECT_LT(Brightness(Screen(list->GetVisibleListBoxItem(4))), Brightness(Screen(list->GetVisibleListBoxItem(0))));
}

TEST_F(ListCapability, TheKitScrollBoxStepsARowAndBack)
{
    m_Root = Window("root");
    m_Root->SetHiddenState();
    auto* box = LoadKit<USI_Node_ScrollBox>("gui/kit/scrollbox.usi");
    ASSERT_NE(box, nullptr);
    box->m_Position = {20.0f, 20.0f, 0.0f};
    m_Root->InsertChild(box, -1);
    for (int32_t i = 0; i < 10; ++i) ASSERT_NE(box->AddItem(Wide("Item" + std::to_string(i)).c_str()), nullptr);
    box->CreateResources(1);
    m_Handler.SetRootWindow(m_Root);
    m_Handler.ShowRootWindow(1);
    RunTo(0.5f);
    Click(Screen(box->FindNodeByName(u"NextButton")));
    RunTo(m_Time + 0.3f);
    EXPECT_EQ(box->currentStop, 1);
    auto* slider = USI_Node_Slider::DynamicCast(box->FindNodeByName(u"ScrollSlider"));
    EXPECT_EQ(slider->Value, 20);
    // Dragging the slider to the start of its track shows the first row again.
    MAT_Vector2 start = Screen(slider->FindNodeByName(slider->DragArea));
    start.x -= 10.0f;
    MAT_Vector2 grab = start;
    grab.x += 8.0f;
    Send(OS_InputMessage::MT_MOUSEMOVE, grab);
    Send(OS_InputMessage::MT_MOUSELBUTTONDOWN, grab);
    Send(OS_InputMessage::MT_MOUSEMOVE, start);
    Send(OS_InputMessage::MT_MOUSELBUTTONUP, start);
    RunTo(m_Time + 0.3f);
    EXPECT_EQ(box->currentStop, 0);
    EXPECT_EQ(slider->Value, 0);
}

} // namespace
