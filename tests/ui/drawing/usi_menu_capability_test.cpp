// The kit menu, slider and check box from data.big in shown windows on the render device, driven
// through the input handler: the menu of three items (one checked, one with a sub-menu) opens near
// the right edge of an 800 x 600 screen toward the left, shows the wildcard of its title, opens the
// sub-menu after the pointer rests on its item and reports the clicked item; the slider follows a
// drag with the value under the pointer; the check box toggles.
#include "render/material/dob_screen.h"
#include "ui/drawing/ui_drawing_support.h"
#include "ui/ui_text_support.h"
#include "ui/usi_file.h"
#include "ui/usi_node_choice.h"
#include "ui/usi_node_menu.h"
#include "ui/usi_node_slider.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

class ValueSink : public RTTI_Node
{
public:
    void On(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& r)
    {
        Log("changed " + Narrow(r.Arg<0>()) + " " + std::to_string(r.Arg<1>()));
    }
    EVS_HandlerTemplate<ValueSink> m_Handler;
};

class MenuCapability : public UiHandlerDrawing
{
protected:
    void SetUp() override
    {
        UiHandlerDrawing::SetUp();
        CurrentTrace() = &m_Trace;
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
    }
    void TearDown() override
    {
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        CurrentTrace() = nullptr;
        UiHandlerDrawing::TearDown();
    }
    Trace Take()
    {
        Trace out;
        out.swap(m_Trace);
        return out;
    }
    static bool Has(const Trace& trace, const std::string& line)
    {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
    template <class T> T* LoadKit(const char* file)
    {
        USI_Node* loaded = USI_File().Load(MOS_FileName(file), 1, 0);
        T* node = T::DynamicCast(loaded);
        EXPECT_NE(node, nullptr) << file;
        if (!node) delete loaded;
        return node;
    }
    // The middle of the item's row on the screen.
    static MAT_Vector2 RowCentre(USI_Node_MenuItem* item)
    {
        MAT_CoordinateSystem world;
        item->GetWorldTransform(world);
        const MAT_Vector3 p = world.CoordinateSystem_Transform(MAT_Vector3{item->size.x / 2, item->size.y / 2, 0.0f});
        return {p.x, p.y};
    }

    Trace m_Trace;
};

TEST_F(MenuCapability, TheKitMenuSliderAndCheckBox)
{
    m_Root = Window("root");
    m_Root->SetHiddenState();
    TraceObserver observer("root");
    m_Root->observer = &observer;

    // The menu: the kit's item twice cloned, the second with a kit menu as its sub-menu.
    auto* menu = LoadKit<USI_Node_Menu>("gui/kit/menu.usi");
    ASSERT_NE(menu, nullptr);
    menu->SetName("menu");
    auto* items = static_cast<USI_Node_Group*>(menu->FindNodeByName(u"MenuItems"));
    auto* one = USI_Node_MenuItem::DynamicCast(items->GetChild(0));
    ASSERT_NE(one, nullptr);
    auto* two = USI_Node_MenuItem::DynamicCast(one->Clone());
    auto* three = USI_Node_MenuItem::DynamicCast(one->Clone());
    const char* names[] = {"one", "two", "three"};
    USI_Node_MenuItem* all[] = {one, two, three};
    for (int i = 0; i < 3; ++i)
    {
        all[i]->SetName(names[i]);
        all[i]->Text = names[i];
        all[i]->Action = names[i];
    }
    items->InsertChild(two, -1);
    items->InsertChild(three, -1);
    auto* sub = LoadKit<USI_Node_Menu>("gui/kit/menu.usi");
    ASSERT_NE(sub, nullptr);
    sub->SetName("sub");
    auto* subWindow = Window("MenuWindow");
    subWindow->SetHiddenState();
    subWindow->InitiallyVisible = 0;
    auto* anchor = new USI_Node_Group();
    anchor->SetName("SubMenuAnchor");
    anchor->InsertChild(sub, -1);
    subWindow->InsertChild(anchor, -1);
    two->InsertChild(subWindow, -1);
    auto* title = USI_Node_Text::DynamicCast(menu->FindNodeByName(u"TitleText"));
    ASSERT_NE(title, nullptr);
    title->Text = "Menu of %0";
    auto* menuWindow = Window("menuWindow");
    menuWindow->SetHiddenState();
    menuWindow->InitiallyVisible = 0;
    menuWindow->m_Position = {750.0f, 40.0f, 0.0f};
    menuWindow->InsertChild(menu, -1);
    m_Root->InsertChild(menuWindow, -1);
    menu->CreateResources(1);
    one->SetChecked(1);
    ASSERT_EQ(two->subMenu.Get(), sub);
    EXPECT_EQ(one->IsChecked(), 1);
    EXPECT_EQ(three->IsChecked(), 0);

    // The slider and the check box.
    auto* slider = LoadKit<USI_Node_Slider>("gui/kit/slider.usi");
    ASSERT_NE(slider, nullptr);
    slider->m_Position = {100.0f, 100.0f, 0.0f};
    m_Root->InsertChild(slider, -1);
    ValueSink values;
    EVS_Connect(slider->SliderValueChanged, slider, &values, values.m_Handler, &ValueSink::On);
    auto* box = LoadKit<USI_Node_Choice>("gui/kit/checkbox.usi");
    ASSERT_NE(box, nullptr);
    box->m_Position = {30.0f, 100.0f, 0.0f};
    m_Root->InsertChild(box, -1);

    m_Handler.SetRootWindow(m_Root);
    m_Handler.ShowRootWindow(1);
    RunTo(0.5f);
    ASSERT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWN);
    ASSERT_EQ(menuWindow->state, USI_Node_Window::STATE_HIDDEN);

    // The wildcard of the title, then the menu opens toward the left.
    menu->SetWildcard(0, MOS_StringT<24, 1>("Ann"));
    EXPECT_EQ(Std(title->Text), u"Menu of Ann");
    Take();
    menu->ShowAt();
    EXPECT_TRUE(menu->direction & USI_Node_Menu::LEFT) << menu->direction;
    EXPECT_FLOAT_EQ(menu->m_Position.x, 12.0f - menu->width);
    EXPECT_TRUE(Has(Take(), "root MenuShown from menu"));
    RunTo(1.0f);
    EXPECT_EQ(menuWindow->state, USI_Node_Window::STATE_SHOWN);
    EXPECT_FLOAT_EQ(one->size.x, three->size.x);

    // Resting on the second item opens its sub-menu.
    const MAT_Vector2 second = RowCentre(two);
    Send(OS_InputMessage::MT_MOUSEMOVE, second.x, second.y);
    EXPECT_EQ(m_Handler.activeControl.Get(), two);
    RunTo(1.2f);
    EXPECT_FALSE(Has(Take(), "root MenuShown from sub"));
    RunTo(1.4f);
    EXPECT_TRUE(Has(Take(), "root MenuShown from sub"));
    EXPECT_NE(subWindow->state, USI_Node_Window::STATE_HIDDEN);

    // A click on the third item reaches the window's observer.
    const MAT_Vector2 third = RowCentre(three);
    Click(third.x, third.y);
    EXPECT_TRUE(Has(Take(), "root ButtonReleased from three"));
    RunTo(1.6f);

    // The slider: a press on the track and a drag report the value under the pointer.
    ASSERT_EQ(slider->Value, 5);
    Send(OS_InputMessage::MT_MOUSEMOVE, 80.0f, 100.0f);
    Send(OS_InputMessage::MT_MOUSELBUTTONDOWN, 80.0f, 100.0f);
    EXPECT_EQ(slider->Value, 3);
    Send(OS_InputMessage::MT_MOUSEMOVE, 130.0f, 100.0f);
    Send(OS_InputMessage::MT_MOUSELBUTTONUP, 130.0f, 100.0f);
    EXPECT_EQ(slider->Value, 8);
    Trace trace = Take();
    EXPECT_TRUE(Has(trace, "root SliderValueChanged from slider"));
    EXPECT_TRUE(Has(trace, "changed slide 3"));
    EXPECT_TRUE(Has(trace, "changed slide 8"));
    auto* buddy = slider->FindNodeByName(u"value");
    ASSERT_NE(buddy, nullptr);
    RunTo(1.8f);

    // The check box toggles.
    ASSERT_EQ(box->GetChoiceIndex(), 0);
    Click(30.0f, 100.0f);
    EXPECT_EQ(box->GetChoiceIndex(), 1);
    EXPECT_TRUE(Has(Take(), "root ChoiceToggled from checkbox"));
    Click(30.0f, 100.0f);
    EXPECT_EQ(box->GetChoiceIndex(), 0);
    RunTo(2.0f);
}

} // namespace
