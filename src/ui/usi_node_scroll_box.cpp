/*
 * Flows items cloned from a template into rows and scrolls them by whole rows with a slider and
 * the Prev and Next buttons. LayoutItems is the centre: it places the items, fills stops with the
 * row tops and the content height, then calls UpdateScrollSlider for handle and range and
 * ShowVisibleItems for the final positions. Notifications add items, change views or move
 * currentStop, an index into stops. Child nodes are found by name, and Validate checks those that
 * ArrangeControls relies on. Adding an item or changing its size needs LayoutItems afterwards.
 */
#include "ui/usi_node_scroll_box.h"

#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_slider.h"
#include "ui/usi_node_state_animator.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"

#include <algorithm>
#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(USI_Node_ScrollBox, "USI_Node_ScrollBox", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_ScrollBox, "USI_Node_ScrollBox", "USI_Node_Group")
RTTI_DEFINE_CLASS(USI_Node_ScrollBoxItem, "USI_Node_ScrollBoxItem", USI_Node_Group)
RTI_DEFINE_CLASS(USI_Node_ScrollBoxItem, "USI_Node_ScrollBoxItem", "USI_Node_Group")

namespace
{
constexpr float kEpsilon = 1.0f / 1048576.0f;

int32_t Truncate(float v)
{
    // Converting a float outside the int32_t range is undefined, so the value is first clamped to
    // 2147483520, the largest float below 2^31; infinities and NaN give 0.
    return std::isfinite(v) ? int32_t(std::fmax(std::fmin(v, 2147483520.0f), -2147483520.0f)) : 0;
}

MOS_StringT<24, 1> Decimal(int64_t value)
{
    return MOS_StringT<24, 1>(std::to_string(value).c_str());
}
} // namespace

USI_Node_ScrollBoxItem* USI_Node_ScrollBox::AddItem(const MOS_StringTemp& name)
{
    USI_Node_Group* group = USI_Node_Group::DynamicCast(FindNodeByName(u"ScrollBoxItems"));
    if (!group) return nullptr;
    USI_Node_ScrollBoxItem* itemTemplate = USI_Node_ScrollBoxItem::DynamicCast(FindNodeByName(u"ItemTemplate"));
    if (!itemTemplate) return nullptr;
    USI_Device* device = USI_Device::GetInstance();
    USI_Node* clone = device ? device->CloneObject(itemTemplate) : itemTemplate->Clone();
    USI_Node_ScrollBoxItem* item = USI_Node_ScrollBoxItem::DynamicCast(clone);
    if (!item)
    {
        delete clone;
        return nullptr;
    }
    item->SetName(name);
    group->InsertChild(item, -1);
    // The item is held in two orders: as a child of the group and, through its own link, in items,
    // which layout and visibility walk. The caller runs LayoutItems to place it.
    items.ListDLL_AppendNode(&item->link);
    return item;
}

void USI_Node_ScrollBox::LayoutItems()
{
    const float w = Size.x;
    // Entry r of stops becomes the top of row r, and the content height is added last. Width 100
    // and three items of 60 by 20 give rows at 0, 20 and 40, and stops 0, 20, 40, 60.
    stops.assign(1, 0.0f);
    float x = 0.0f, top = 0.0f, bottom = 0.0f;
    int32_t row = 0;
    for (auto* node = items.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        USI_Node_ScrollBoxItem* item = node->Node_GetItem();
        const MAT_Vector2 s = item->GetSize();
        if (x + s.x - w > kEpsilon)
        {
            // An item too wide even for an empty first row comes here with x 0 and keeps the
            // current top, so no blank space precedes it.
            if (std::fabs(x) > kEpsilon) top = bottom;
            item->layoutPosition = MAT_Vector3{0.0f, top, 0.0f};
            item->row = ++row;
            stops.push_back(top);
            top = bottom;
            x = s.x;
        }
        else
        {
            item->layoutPosition = MAT_Vector3{x, top, 0.0f};
            item->row = row;
            x += s.x;
        }
        bottom = std::max(bottom, top + s.y);
        if (USI_Node_Text* text = USI_Node_Text::DynamicCast(item->FindNodeByName(u"Text")))
        {
            MOS_StringT<24, 1> label = item->m_Name;
            label += "\nR:";
            label += Decimal(item->row);
            label += "\nP:";
            label += Decimal(Truncate(item->layoutPosition.y));
            text->Text = label;
            text->TextDirty = 1;
            text->CreateResources(0);
        }
    }
    contentHeight = bottom;
    stops.push_back(contentHeight);
    UpdateScrollSlider();
    ShowVisibleItems();
}

void USI_Node_ScrollBox::ArrangeControls()
{
    // The lookups below are used without null tests, which relies on Validate having found each of
    // these nodes with its class.
    if (!Validate(1)) return;
    const float w = Size.x, h = Size.y;
    USI_Node* canvas = FindNodeByName(u"Canvas");
    // For a size of 200 by 300 the canvas is centred at (100, 150), the buttons sit at y -140 and
    // 140, the controls stand 10 to the right of the box, and the slider's click area is 260 long.
    canvas->m_Scale = MAT_Vector3{w, h, 1.0f};
    canvas->m_Position = MAT_Vector3{w / 2.0f, h / 2.0f, 0.0f};
    FindNodeByName(u"PrevButton")->m_Position = MAT_Vector3{0.0f, 10.0f - h / 2.0f, 0.0f};
    FindNodeByName(u"NextButton")->m_Position = MAT_Vector3{0.0f, h / 2.0f - 10.0f, 0.0f};
    FindNodeByName(u"ScrollControls")->m_Position = MAT_Vector3{w + 10.0f, h / 2.0f, 0.0f};
    USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(FindNodeByName(u"ScrollSlider"));
    slider->m_Position = MAT_Vector3{0.0f, 0.0f, 0.0f};
    if (USI_Node* area = slider->GetClickArea()) area->m_Scale.x = h - 40.0f;
    UpdateScrollSlider();
}

void USI_Node_ScrollBox::UpdateScrollSlider()
{
    USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(FindNodeByName(u"ScrollSlider"));
    USI_Node_Animation* sliding = USI_Node_Animation::DynamicCast(FindNodeByName(u"SlidingAnimation"));
    USI_Node_Animation::Sequence* sequence = sliding ? sliding->FindSequence(u"StartValue", u"EndValue") : nullptr;
    if (!slider || !sequence) return;
    const float h = Size.y, track = h - 40.0f;
    USI_Node* handle = FindNodeByName(u"SliderHandle");
    USI_Node* dragArea = slider->DragArea.StringMemory_IsEmpty() ? nullptr : slider->FindNodeByName(slider->DragArea);
    float travel = 0.0f;
    if (contentHeight - h > kEpsilon)
    {
        // The handle takes the visible share of the track: height 300, content 600 and track 260
        // give 130, and a travel of (260 - 130) / 2 = 65 to each side of the middle. Odd lengths
        // grow by 1, and short ones are raised to 10.
        float length = std::ceil(h / contentHeight * track);
        if (Truncate(length) % 2 != 0) length += 1.0f;
        length = std::max(length, 10.0f);
        if (!handle) return;
        handle->m_Scale.x = length;
        if (dragArea) dragArea->m_Scale.x = track - length;
        travel = (track - length) / 2.0f;
    }
    else
    {
        if (!handle) return;
        handle->m_Scale.x = track;
        handle->m_Position = MAT_Vector3{0.0f, 0.0f, 0.0f};
        if (dragArea) dragArea->m_Scale.x = 0.0f;
        slider->StartValue = 0;
        slider->UpdateValueAnimations();
        slider->EndValue = 1;
        slider->UpdateValueAnimations();
    }
    if (sequence->Keyframes.Array_GetCount() >= 2)
    {
        sequence->Keyframes[0].Value.Position = MAT_Vector3{-travel, 0.0f, 0.0f};
        sequence->Keyframes[1].Value.Position = MAT_Vector3{travel, 0.0f, 0.0f};
    }
    // A stop from an earlier, taller layout must not stay reachable.
    lastStop = 0;
    float sum = 0.0f;
    // Adds row heights from the bottom up until they exceed the view; the stop in hand is then the
    // first from which the rest fits. With stops 0, 20, 40, 60 and height 30, the sum is 20, then
    // 40 at i = 2, so EndValue is 40 and lastStop is 2.
    for (size_t i = stops.size() >= 2 ? stops.size() - 1 : 0; i >= 1; --i)
    {
        sum += stops[i] - stops[i - 1];
        if (sum - h > kEpsilon)
        {
            slider->StartValue = 0;
            slider->UpdateValueAnimations();
            slider->EndValue = Truncate(stops[i]);
            slider->UpdateValueAnimations();
            lastStop = int32_t(i);
            break;
        }
    }
    slider->CreateResources(1);
}

void USI_Node_ScrollBox::ShowVisibleItems()
{
    const float h = Size.y;
    const float offset = currentStop >= 0 && size_t(currentStop) < stops.size() ? stops[size_t(currentStop)] : 0.0f;
    for (auto* node = items.ListDLL_GetFirst(); node; node = node->Node_GetNext())
    {
        USI_Node_ScrollBoxItem* item = node->Node_GetItem();
        const MAT_Vector3& p = item->layoutPosition;
        // Only items that fit in full are shown. With height 30 and offset 20 the limit is 50: an
        // item ending at 40 passes, while one ending at 60 is hidden rather than cut.
        const int32_t shown = item->row >= currentStop && p.y + item->GetSize().y <= h + offset ? 1 : 0;
        item->m_Position = MAT_Vector3{p.x, p.y - offset, 0.0f};
        item->SetVisible(shown);
    }
}

int32_t USI_Node_ScrollBox::FindNearestStop(float offset) const
{
    const int32_t n = int32_t(stops.size());
    if (n < 2) return 0;
    // The binary search depends on stops being in ascending order, which LayoutItems ensures
    // because bottom never decreases.
    int32_t lo = 0, hi = n - 1;
    if (hi >= 2)
        while (hi - lo > 1)
        {
            const int32_t mid = lo + (hi - lo) / 2;
            if (std::fabs(stops[size_t(mid)] - offset) <= kEpsilon) return mid;
            if (offset - stops[size_t(mid)] > kEpsilon)
                lo = mid;
            else
                hi = mid;
        }
    // lo and hi are neighbours now; the nearer one wins and a tie goes to lo. Among stops 0, 20,
    // 40, 60 the offset 27 compares 7 with 13 and gives index 1; 30 is a tie and gives 1 too.
    return (offset - stops[size_t(lo)]) - (stops[size_t(hi)] - offset) > kEpsilon ? hi : lo;
}

int32_t USI_Node_ScrollBox::ProcessInputEvent(USI_InputEvent&)
{
    return 1;
}

int32_t USI_Node_ScrollBox::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    USI_Node* source = event.source;
    if (!source) return 1;
    const MOS_StringT<24, 1>& name = event.name;
    const bool released = USI_IsEqual(name, u"ButtonReleased");
    USI_Node_Button* button = USI_Node_Button::DynamicCast(source);
    if (button && released)
    {
        const int32_t count = USI_IsEqual(source->m_Name, u"+16") ? 16 : USI_IsEqual(source->m_Name, u"+1") ? 1 : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            MOS_StringT<24, 1> itemName("Item");
            itemName += Decimal(items.ListDLL_GetCount());
            AddItem(itemName);
        }
        if (USI_IsEqual(source->m_Name, u"EndValue"))
            for (auto* node = items.ListDLL_GetFirst(); node; node = node->Node_GetNext())
            {
                USI_Node_ScrollBoxItem* item = node->Node_GetItem();
                const int32_t views = item->GetViewCount();
                // GetView answers -1 when no valid view is active, so the step then leads to view
                // 0; the last view wraps to 0 as well. The new view can change Size, which
                // LayoutItems below takes into account.
                if (views > 0) item->SetView((item->GetView() + 1) % views);
            }
        // Runs for each released button, Prev and Next included, so stops and lastStop are up to
        // date when the step is clamped further down.
        LayoutItems();
    }
    if (items.ListDLL_GetCount() == 0) return 1;
    if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(source))
    {
        if (USI_IsEqual(name, u"SliderValueChanged"))
        {
            // Here the value is rounded to a stop for the items only; the slider itself moves to
            // the stop on release, for example from 27 to 20.
            currentStop = FindNearestStop(float(slider->Value));
            ShowVisibleItems();
        }
        else if (released && !stops.empty())
            slider->SetValue(Truncate(stops[size_t(FindNearestStop(float(slider->Value)))]));
        USI_Node* area = slider->GetClickArea();
        if (!area) return 1;
        if (USI_IsEqual(name, u"ButtonPressed"))
        {
            // The click area is enlarged by 200 in x and y while the slider is held. sliderGrabbed
            // makes sure it shrinks only once when both a release and a deactivation arrive.
            area->m_Scale = MAT_Vector3{area->m_Scale.x + 200.0f, area->m_Scale.y + 200.0f, 1.0f};
            sliderGrabbed = 1;
        }
        else if (sliderGrabbed && (released || USI_IsEqual(name, u"ControlDeactivated")))
        {
            area->m_Scale = MAT_Vector3{area->m_Scale.x - 200.0f, area->m_Scale.y - 200.0f, 1.0f};
            sliderGrabbed = 0;
        }
    }
    const bool prev = USI_IsEqual(source->m_Name, u"PrevButton");
    if (button && released && (prev || USI_IsEqual(source->m_Name, u"NextButton")))
        if (USI_Node_Slider* slider = USI_Node_Slider::DynamicCast(FindNodeByName(u"ScrollSlider")))
        {
            currentStop = prev ? std::max(currentStop - 1, 0) : std::min(currentStop + 1, lastStop);
            if (currentStop >= 0 && size_t(currentStop) < stops.size())
                slider->ChangeValue(Truncate(stops[size_t(currentStop)]));
        }
    return 1;
}

USI_Fields<USI_Node_ScrollBox> USI_Node_ScrollBox::Fields()
{
    static constexpr USI_Field<USI_Node_ScrollBox> fields[] = {
        {u"Size", &USI_Node_ScrollBox::Size},
    };
    return fields;
}

void USI_Node_ScrollBox::CreateResources(int32_t flag)
{
    USI_Node_Group::CreateResources(flag);
    // Controls come before items because LayoutItems renews stops and then sets the slider again
    // from them.
    ArrangeControls();
    LayoutItems();
}

int32_t USI_Node_ScrollBox::Validate(int32_t flag)
{
    if (const int32_t result = USI_Node_Group::Validate(flag); !result) return result;
    const char* message = nullptr;
    if (!FindNodeByName(u"Canvas"))
        message = "Canvas object named 'Canvas' not found";
    else if (!USI_Node_Button::DynamicCast(FindNodeByName(u"PrevButton")))
        message = "Button object named 'PrevButton' not found";
    else if (!USI_Node_Button::DynamicCast(FindNodeByName(u"NextButton")))
        message = "Button object named 'NextButton' not found";
    else if (!USI_Node_StateAnimator::DynamicCast(FindNodeByName(u"ScrollControls")))
        message = "StateAnimator object named 'ScrollControls' not found";
    else if (!USI_Node_Slider::DynamicCast(FindNodeByName(u"ScrollSlider")))
        message = "Slider object named 'ScrollSlider' not found";
    else if (!FindNodeByName(u"SliderHandle"))
        message = "Object named 'SliderHandle' not found";
    else if (!USI_Node_Animation::DynamicCast(FindNodeByName(u"SlidingAnimation")))
        message = "Animation object named 'SlidingAnimation' not found";
    else if (!USI_Node_ScrollBoxItem::DynamicCast(FindNodeByName(u"ItemTemplate")))
        message = "ScrollBoxItem object named 'ItemTemplate' not found";
    else
        return 1;
    ReportConsistencyFailure(MOS_StringT<24, 1>(message));
    return 0;
}

void USI_Node_ScrollBoxItem::SetVisible(int32_t flag)
{
    // A hidden item keeps its place in the tree and in the list. The zero alpha hides it, and the
    // flag makes its event handlers answer 1 without passing the event on.
    visible = flag;
    m_Color = flag ? PIG_Color::RGBA_F32{1.0f, 1.0f, 1.0f, 1.0f} : PIG_Color::RGBA_F32{0.0f, 0.0f, 0.0f, 0.0f};
}

int32_t USI_Node_ScrollBoxItem::GetViewCount()
{
    USI_Node_Switch* views = USI_Node_Switch::DynamicCast(FindNodeByName(u"ViewSwitch"));
    // -1 means no switch, 0 a switch without children; the scroll box tests for more than 0 before
    // it uses the count as a divisor.
    return views ? views->GetNumOfChildren() : -1;
}

int32_t USI_Node_ScrollBoxItem::GetView()
{
    USI_Node_Switch* views = USI_Node_Switch::DynamicCast(FindNodeByName(u"ViewSwitch"));
    if (!views || views->ActiveChild < 0 || views->ActiveChild >= views->GetNumOfChildren()) return -1;
    return views->ActiveChild;
}

int32_t USI_Node_ScrollBoxItem::SetView(int32_t index)
{
    USI_Node_Switch* views = USI_Node_Switch::DynamicCast(FindNodeByName(u"ViewSwitch"));
    if (!views) return 0;
    if (index != views->ActiveChild) views->SetActiveChild(index);
    // Done even when the view was already active, so Size follows the hint's current scale. A view
    // without a SizeHint bitmap leaves Size as it was.
    if (index >= 0 && index < views->GetNumOfChildren())
        if (USI_Node_Bitmap* hint = USI_Node_Bitmap::DynamicCast(views->GetChild(index)->FindNodeByName(u"SizeHint")))
            Size = MAT_Vector2{hint->m_Scale.x, hint->m_Scale.y};
    return 1;
}

int32_t USI_Node_ScrollBoxItem::ProcessInputEvent(USI_InputEvent& event)
{
    return visible ? USI_Node::ProcessInputEvent(event) : 1;
}

int32_t USI_Node_ScrollBoxItem::ProcessNotificationEvent(USI_NotificationEvent& event)
{
    return visible ? USI_Node::ProcessNotificationEvent(event) : 1;
}

USI_Fields<USI_Node_ScrollBoxItem> USI_Node_ScrollBoxItem::Fields()
{
    static constexpr USI_Field<USI_Node_ScrollBoxItem> fields[] = {
        {u"Size", &USI_Node_ScrollBoxItem::Size},
    };
    return fields;
}

int32_t USI_Node_ScrollBoxItem::Validate(int32_t)
{
    return 1;
}
