#include "ui/usi_node_slider.h"

#include "files/rti_archive.h"
#include "ui/usi_device.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"
#include "ui/usi_node_window.h"

#include <cmath>
#include <limits>

RTTI_DEFINE_CLASS(USI_Node_Slider, "USI_Node_Slider", USI_Node_Button)
RTI_DEFINE_CLASS(USI_Node_Slider, "USI_Node_Slider", "USI_Node_Button")

namespace
{
// to - from, without overflow.
float Span(int32_t from, int32_t to)
{
    return float(int64_t(to) - int64_t(from));
}

// Truncated toward zero; saturated at the 32-bit bounds.
int32_t SaturatedInt(double x)
{
    if (x >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (x <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(x);
}
} // namespace

int32_t USI_Node_Slider::AnimationVisitor::VisitAnimation(USI_Node_Animation* node)
{
    USI_Node_Animation::Sequence* sequence = node->FindSequence(stateFrom, stateTo);
    if (!sequence) return 1;
    if (!sequence->TrackBuilt) sequence->BuildTrack();
    node->ApplyValue(sequence->EvaluateOnce(sequence->GetDuration() * relativePosition));
    return 1;
}

float USI_Node_Slider::GetRelativeValue() const
{
    return Span(StartValue, Value) / Span(StartValue, EndValue);
}

void USI_Node_Slider::SetRelativeValue(float x)
{
    const float result = Span(StartValue, EndValue) * x + float(StartValue) + 0.5f;
    SetValue(std::isnan(result) ? StartValue : SaturatedInt(double(result)));
}

void USI_Node_Slider::SetValue(int32_t value)
{
    if (value == Value) return;
    Value = value;
    UpdateValueAnimations();
    if (SwitchBuddy.StringMemory_IsEmpty()) return;
    USI_Node_Switch* buddy = USI_Node_Switch::DynamicCast(FindNodeByName(SwitchBuddy));
    if (!buddy || buddy->ActiveChild == value) return;
    buddy->SetActiveChild(value);
}

void USI_Node_Slider::ChangeValue(int32_t value)
{
    if (value == Value) return;
    SetValue(value);
    USI_Handler* handler = GetHandler();
    if (!handler) return;
    handler->SendNotificationEvent(u"SliderValueChanged", this);
    if (SliderValueChanged.Event_IsFireable()) SliderValueChanged.Event_Fire(Action, Value);
}

void USI_Node_Slider::UpdateValueAnimations()
{
    AnimationVisitor visitor;
    visitor.relativePosition = EndValue == StartValue ? 0.0f : GetRelativeValue();
    visitor.stateFrom = "StartValue";
    visitor.stateTo = "EndValue";
    VisitSubtree(visitor, 1);
}

void USI_Node_Slider::StepToward(int32_t bound)
{
    const bool upper = bound == StartValue ? StartValue >= EndValue : StartValue < EndValue;
    if (upper && Value < bound)
        ChangeValue(Value + 1);
    else if (!upper && Value > bound)
        ChangeValue(Value - 1);
}

int32_t USI_Node_Slider::ProcessInputEvent(USI_InputEvent& event)
{
    const int32_t type = event.type;
    if (type == USI_InputEvent::ENTER_DOWN || type == USI_InputEvent::ENTER_UP)
        return USI_Node_Control::ProcessInputEvent(event);
    if (IsActive())
    {
        if (type == USI_InputEvent::LEFT || type == USI_InputEvent::RIGHT)
        {
            StepToward(type == USI_InputEvent::LEFT ? StartValue : EndValue);
            return 0;
        }
        if (type == USI_InputEvent::WHEEL)
        {
            const bool backward = invertWheel ? event.wheelDelta > 0.0f : event.wheelDelta < 0.0f;
            StepToward(backward ? StartValue : EndValue);
            return 0;
        }
    }
    const int32_t answer = USI_Node_Button::ProcessInputEvent(event);
    if (!pressed || (type != USI_InputEvent::POINTER_MOVED && type != USI_InputEvent::LEFT_DOWN)) return answer;
    if (DragArea.StringMemory_IsEmpty()) return 1;
    USI_Node_Bitmap* area = USI_Node_Bitmap::DynamicCast(FindNodeByName(DragArea));
    if (!area) return 1;
    MAT_CoordinateSystem inverse;
    area->GetInverseWorldTransform(inverse);
    const float x = inverse.CoordinateSystem_Transform(MAT_Vector3{event.position.x, event.position.y, 0.0f}).x;
    MAT_Vector2 offset{0.0f, 0.0f}, size{0.0f, 0.0f};
    area->GetExtent(offset, size);
    const float left = offset.x, width = size.x;
    // A track scaled to nothing maps the pointer nowhere.
    if (!(width > USI_Device::kEpsilon) || !std::isfinite(x)) return answer;
    int32_t value;
    if (left - x > USI_Device::kEpsilon)
        value = StartValue;
    else if (x - (left + width) > USI_Device::kEpsilon)
        value = EndValue;
    else
        value = SaturatedInt(double(StartValue) + std::floor(Span(StartValue, EndValue) * (x - left) / width + 0.5f));
    ChangeValue(value);
    return answer;
}

USI_Fields<USI_Node_Slider> USI_Node_Slider::Fields()
{
    static constexpr USI_Field<USI_Node_Slider> fields[] = {
        {u"DragArea", &USI_Node_Slider::DragArea},
        {u"StartValue", &USI_Node_Slider::StartValue},
        {u"EndValue", &USI_Node_Slider::EndValue},
        {u"Value", &USI_Node_Slider::Value},
        {u"SwitchBuddy", &USI_Node_Slider::SwitchBuddy},
    };
    return fields;
}

void USI_Node_Slider::CreateResources(int32_t flag)
{
    USI_Node_Button::CreateResources(flag);
    UpdateValueAnimations();
}

int32_t USI_Node_Slider::Validate(int32_t flag)
{
    if (const int32_t result = USI_Node_Button::Validate(flag); !result) return result;
    USI_Node* area = DragArea.StringMemory_IsEmpty() ? nullptr : FindNodeByName(DragArea);
    USI_Node* buddy = SwitchBuddy.StringMemory_IsEmpty() ? nullptr : FindNodeByName(SwitchBuddy);
    MOS_StringT<24, 1> message;
    if (DragArea.StringMemory_IsEmpty())
        message = MOS_StringT<24, 1>("Drag area bitmap not specified");
    else if (!area)
        message = USI_QuotedMessage("Drag area bitmap ", DragArea, " not found");
    else if (!USI_Node_Bitmap::DynamicCast(area))
        message = USI_QuotedMessage("Drag area object ", DragArea, " is not a bitmap");
    else if (USI_NameBeginsWithUnderscore(DragArea))
        message = MOS_StringT<24, 1>("DragArea name must not begin with underscore ('_').");
    else if (StartValue == EndValue)
        message = MOS_StringT<24, 1>("Start value is equal to end value");
    else if (SwitchBuddy.StringMemory_IsEmpty())
        return 1;
    else if (!buddy)
        message = USI_QuotedMessage("Switch buddy ", SwitchBuddy, " not found");
    else if (!USI_Node_Switch::DynamicCast(buddy))
        message = USI_QuotedMessage("Switch buddy object ", SwitchBuddy, " is not a switch");
    else if (USI_NameBeginsWithUnderscore(SwitchBuddy))
        message = MOS_StringT<24, 1>("SwitchBuddy name must not begin with underscore ('_').");
    return ConsistencyResult(message);
}

void USI_Node_Slider::CollectStates(StateList& list)
{
    USI_Node_Button::CollectStates(list);
    AddStateEntry(list, u"StartValue", u"EndValue");
}
