// Sliders: one table of drags, arrows, wheel and Enter with the value and the answer, relative
// values with the saturating conversion, what is reported and what is not, the handle animation and
// the switch buddy that follow the value, and validation.
#include "ui/usi_node_slider.h"

#include "ui/ui_input_support.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_switch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ui_test;

namespace
{

// A track of 100 x 10 centred on its origin, without a picture.
class TrackBitmap : public USI_Node_Bitmap
{
public:
    // The extent is fixed and ignores the scale. MakeSlider moves the track by 50, so it covers x
    // from 0 to 100 and the pointer's x reads directly as a percentage.
    int32_t GetExtent(MAT_Vector2& offset, MAT_Vector2& size) override
    {
        offset = {-50.0f, -5.0f};
        size = {100.0f, 10.0f};
        return 1;
    }
    int32_t Validate(int32_t) override { return 1; }
};

// Receives the slider's event and logs it into the same trace as the observer, so a test can check
// the order of the two.
class ValueSink : public RTTI_Node
{
public:
    void On(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& record)
    {
        // The first argument is the slider's Action text and the second its new value.
        Log("event changed " + Narrow(record.Arg<0>()) + " " + std::to_string(record.Arg<1>()));
    }
    EVS_HandlerTemplate<ValueSink> m_Handler;
};

class SliderTest : public InputTest
{
protected:
    // The slider "S" at the origin with the track "Track" from x = 0 to 100, a handle animation "H"
    // moving from x 0 to 200 and the switch buddy "V" of three children.
    USI_Node_Slider* MakeSlider()
    {
        auto* s = new USI_Node_Slider();
        s->SetName("S");
        // The action, the drag area and the buddy are plain names; the last two must match
        // children inserted below.
        s->Action = "act";
        s->DragArea = "Track";
        s->SwitchBuddy = "V";
        auto* track = new TrackBitmap();
        track->SetName("Track");
        track->m_Position = {50.0f, 0.0f, 0.0f};
        s->InsertChild(track, -1);
        auto* handle = new USI_Node_Animation();
        handle->SetName("H");
        auto* sequence = new USI_Node_Animation::Sequence();
        sequence->StateStart = "StartValue";
        sequence->StateEnd = "EndValue";
        for (float t : {0.0f, 1.0f})
        {
            USI_Node_Animation::Keyframe frame;
            frame.Time = t;
            // The handle stands at 200 times the relative value, so a value of 25 in 0 to 100 puts
            // it at 50.
            frame.Value.Position.x = 200.0f * t;
            sequence->Keyframes.Array_Append(frame);
        }
        handle->AddSequence(sequence);
        s->InsertChild(handle, -1);
        auto* buddy = new USI_Node_Switch();
        buddy->SetName("V");
        // The buddy has children 0 to 2, so values from 3 on select none.
        for (int i = 0; i < 3; ++i) buddy->InsertChild(new TestBitmap(), -1);
        s->InsertChild(buddy, -1);
        Add(m_Root, s);
        m_Root->observer = &m_Observer;
        // Connected in addition to the observer: a change by the user has to reach both.
        EVS_Connect(s->SliderValueChanged, s, &m_Sink, m_Sink.m_Handler, &ValueSink::On);
        return s;
    }
    float HandleX(USI_Node_Slider* s) { return s->FindNodeByName(u"H")->m_Position.x; }
    USI_Node_Switch* Buddy(USI_Node_Slider* s) { return USI_Node_Switch::DynamicCast(s->FindNodeByName(u"V")); }

    TraceObserver m_Observer{"root"};
    ValueSink m_Sink;
};

TEST_F(SliderTest, DragsKeysAndWheel)
{
    USI_Node_Slider* s = MakeSlider();
    m_Handler->focusControl = s;
    const int32_t moved = USI_InputEvent::POINTER_MOVED, left = USI_InputEvent::LEFT,
                  right = USI_InputEvent::RIGHT, wheel = USI_InputEvent::WHEEL;
    struct Row
    {
        // Start may lie above end. The track is then reversed, and the arrows and the wheel follow
        // the direction of the range.
        int32_t start, end, value, type;
        float x; // the pointer's x of a drag, the wheel's delta
        int8_t invert;
        // A drag is answered with 1, while arrows and the wheel give 0 even when they change the
        // value.
        int32_t expected, answer;
    };
    // Drags round to the nearest value, 33.3 to 33 and 99.6 to 100, and stop at the ends of the
    // track. Arrows do not pass a bound, and a value already outside is not pulled back: 120 stays
    // at a step right and becomes 119 at a step left. A wheel delta of 0 counts as upwards.
    const Row rows[] = {
        {0, 100, 40, moved, 0.0f, 0, 0, 1},
        {0, 100, 40, moved, 100.0f / 3.0f, 0, 33, 1},
        {0, 100, 40, moved, 50.0f, 0, 50, 1},
        {0, 100, 40, moved, 99.6f, 0, 100, 1},
        {0, 100, 40, moved, 100.0f, 0, 100, 1},
        {0, 100, 40, moved, -5.0f, 0, 0, 1},
        {0, 100, 40, moved, 105.0f, 0, 100, 1},
        {0, 100, 40, USI_InputEvent::LEFT_DOWN, 25.0f, 0, 25, 1},
        {100, 0, 40, moved, 0.0f, 0, 100, 1},
        {0, 100, 50, left, 0, 0, 49, 0},
        {0, 100, 50, right, 0, 0, 51, 0},
        {0, 100, 100, right, 0, 0, 100, 0},
        {0, 100, 0, left, 0, 0, 0, 0},
        {100, 0, 50, left, 0, 0, 51, 0},
        {100, 0, 50, right, 0, 0, 49, 0},
        {100, 0, 100, left, 0, 0, 100, 0},
        {0, 100, 120, right, 0, 0, 120, 0},
        {0, 100, 120, left, 0, 0, 119, 0},
        {0, 100, 50, wheel, 0.0f, 0, 51, 0},
        {0, 100, 50, wheel, 1.0f, 0, 51, 0},
        {0, 100, 50, wheel, -1.0f, 0, 49, 0},
        {0, 100, 50, wheel, 1.0f, 1, 49, 0},
        {0, 100, 50, wheel, -1.0f, 1, 51, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        s->StartValue = row.start;
        s->EndValue = row.end;
        // SetValue takes values outside the range as they are, which the rows with 120 need.
        s->SetValue(row.value);
        s->invertWheel = row.invert;
        s->active = 1;
        // A move drags only while the slider is pressed. The LEFT_DOWN row starts unpressed, since
        // that event itself takes the value to the pointer.
        s->pressed = row.type == moved ? 1 : 0;
        USI_InputEvent event;
        event.type = row.type;
        event.position = {row.x, 0.0f};
        // The row's x is put into both fields, and each type of event reads the one it needs.
        event.wheelDelta = row.x;
        EXPECT_EQ(s->ProcessInputEvent(event), row.answer);
        EXPECT_EQ(s->Value, row.expected);
        // LEFT_DOWN leaves the slider pressed, so the state is cleared for the next row.
        s->pressed = 0;
    }
    // Enter neither presses nor changes the value.
    Take();
    s->SetValue(10);
    USI_InputEvent enter;
    enter.type = USI_InputEvent::ENTER_DOWN;
    s->ProcessInputEvent(enter);
    enter.type = USI_InputEvent::ENTER_UP;
    s->ProcessInputEvent(enter);
    EXPECT_EQ(s->pressed, 0);
    EXPECT_EQ(s->Value, 10);
    EXPECT_EQ(Take(), Trace{});
    // Without a bitmap to drag on, a drag does nothing.
    s->DragArea = "V";
    s->pressed = 1;
    USI_InputEvent move;
    move.type = moved;
    move.position = {80.0f, 0.0f};
    EXPECT_EQ(s->ProcessInputEvent(move), 1);
    EXPECT_EQ(s->Value, 10);
}

TEST_F(SliderTest, OnlyUserChangesAreReported)
{
    USI_Node_Slider* s = MakeSlider();
    s->SetValue(30);
    // Setting a value from code, absolute or relative, stays silent. ChangeValue is the path for
    // the user's changes.
    s->SetRelativeValue(0.5f);
    EXPECT_EQ(s->Value, 50);
    EXPECT_EQ(Take(), Trace{});
    s->ChangeValue(51);
    // The second call brings no change and so no report: the trace holds one notification,
    // followed by one event.
    s->ChangeValue(51);
    EXPECT_EQ(Take(), (Trace{"root SliderValueChanged from S", "event changed act 51"}));
    // Without a handler neither the notification nor the event.
    USI_Node_Slider loose;
    EVS_Connect(loose.SliderValueChanged, &loose, &m_Sink, m_Sink.m_Handler, &ValueSink::On);
    loose.ChangeValue(5);
    EXPECT_EQ(loose.Value, 5);
    EXPECT_EQ(Take(), Trace{});
}

TEST_F(SliderTest, RelativeValues)
{
    USI_Node_Slider* s = MakeSlider();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    struct Row
    {
        int32_t start, end;
        float x;
        int32_t expected;
    };
    // The result is not limited to the range, so 1.2 gives 120. Half is added before the fraction
    // is cut off towards zero: -10 + 3.7 = -6.3, then -5.8, then -5. Not-a-number gives the start
    // value, as 7 shows, and so does infinity over an empty range. Results too large for 32 bits
    // stop at the limits. In the last row the span itself exceeds 32 bits and must be computed in
    // a wider type.
    const Row rows[] = {
        {0, 100, 0.5f, 50},
        {0, 100, 1.2f, 120},
        {-10, 0, 0.37f, -5},
        {0, 100, std::nanf(""), 0},
        {7, 100, std::nanf(""), 7},
        {0, 100, 1e30f, kMax},
        {0, 100, -1e30f, kMin},
        {5, 5, std::numeric_limits<float>::infinity(), 5},
        {kMin, kMax, 1.0f, kMax},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.x);
        s->StartValue = row.start;
        s->EndValue = row.end;
        // A value that no row expects, so one left unchanged cannot pass for a result.
        s->SetValue(12345);
        s->SetRelativeValue(row.x);
        EXPECT_EQ(s->Value, row.expected);
    }
    s->StartValue = 0;
    s->EndValue = 100;
    s->SetValue(25);
    EXPECT_FLOAT_EQ(s->GetRelativeValue(), 0.25f);
}

TEST_F(SliderTest, TheHandleAndTheBuddyFollowTheValue)
{
    USI_Node_Slider* s = MakeSlider();
    // Writing the field moves nothing; CreateResources then poses the handle for it, at 200 *
    // 0.25.
    s->Value = 25;
    s->CreateResources(1);
    EXPECT_FLOAT_EQ(HandleX(s), 50.0f);
    s->SetValue(2);
    EXPECT_FLOAT_EQ(HandleX(s), 4.0f);
    // The buddy takes the value itself as the index of the child, not the relative value that the
    // handle uses.
    EXPECT_EQ(Buddy(s)->ActiveChild, 2);
    // A value beyond the buddy's children leaves it without an active child.
    s->SetValue(5);
    EXPECT_EQ(Buddy(s)->GetActiveChild(), nullptr);
    // Equal bounds pose the start.
    s->EndValue = 0;
    // The bound was written directly, so the pose has to be refreshed by hand. The handle goes
    // back from 10 to 0, as an empty range has no relative value to divide out.
    s->UpdateValueAnimations();
    EXPECT_FLOAT_EQ(HandleX(s), 0.0f);
    // The state entry of the value sequence is collected after the button's.
    USI_Node::StateList states;
    s->CollectStates(states);
    ASSERT_FALSE(states.empty());
    const USI_Node::StateEntry& last = states.back();
    EXPECT_EQ(Std(last.stateLeft), u"StartValue");
    EXPECT_EQ(Std(last.stateEntered), u"EndValue");
}

TEST_F(SliderTest, ValidateInOrder)
{
    USI_Node_Slider* s = MakeSlider();
    EXPECT_EQ(s->Validate(1), 1);
    // Both extra nodes have the right type and can be found, so only the underscore in their names
    // is left to object to.
    auto* underscoreTrack = new TrackBitmap();
    underscoreTrack->SetName("_T");
    s->InsertChild(underscoreTrack, -1);
    auto* underscoreBuddy = new USI_Node_Switch();
    underscoreBuddy->SetName("_V");
    s->InsertChild(underscoreBuddy, -1);
    struct Row
    {
        const char* area;
        int32_t end;
        const char* buddy;
        const char16_t* message;
    };
    // Each row has a single fault, and whatever is checked before it is in order. An empty buddy
    // name means no buddy and is allowed, while an empty drag area is not. The fifth row sets the
    // end to 0, the same as the start.
    const Row rows[] = {
        {"", 100, "", u"Drag area bitmap not specified"},
        {"X", 100, "", u"Drag area bitmap 'X' not found"},
        {"V", 100, "", u"Drag area object 'V' is not a bitmap"},
        {"_T", 100, "", u"DragArea name must not begin with underscore ('_')."},
        {"Track", 0, "", u"Start value is equal to end value"},
        {"Track", 100, "Y", u"Switch buddy 'Y' not found"},
        {"Track", 100, "Track", u"Switch buddy object 'Track' is not a switch"},
        {"Track", 100, "_V", u"SwitchBuddy name must not begin with underscore ('_')."},
    };
    for (const Row& row : rows)
    {
        s->DragArea = row.area;
        s->EndValue = row.end;
        s->SwitchBuddy = row.buddy;
        ExpectStop([&] { s->Validate(1); }, u"Slider [Root/S] Consistency Failure", row.message);
    }
    // The last row has left the end value at 100, so only the names need to be put back.
    s->DragArea = "Track";
    s->SwitchBuddy = "";
    EXPECT_EQ(s->Validate(1), 1);
    // Clones and records carry the five values, not the wheel's direction.
    s->invertWheel = 1;
    s->Value = 7;
    auto clone = Own(s->Clone());
    auto* copy = USI_Node_Slider::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Value, 7);
    EXPECT_EQ(copy->EndValue, 100);
    // The clone starts with the default direction although the original was inverted.
    EXPECT_EQ(copy->invertWheel, 0);
    USI_Node_Slider read;
    RoundTrip(s, read);
    EXPECT_EQ(Std(read.DragArea), u"Track");
    EXPECT_EQ(read.Value, 7);
}

} // namespace
