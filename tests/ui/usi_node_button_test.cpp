// Buttons: the table of states entered and notifications sent, double clicks, repeats, right
// clicks, cancelled presses, disabling, the click sound, consumed input, the caption handed to the
// text nodes inside and validation.
#include "ui/usi_node_button.h"

#include "ui/ui_text_support.h"
#include "ui/usi_file.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// Traces the button's clicks as "event <label> <action>".
class ClickSink : public RTTI_Node
{
public:
    // The label tells the left and right click sinks apart in the trace, since both events carry
    // the same action.
    explicit ClickSink(std::string label) : m_Label(std::move(label)) {}
    void On(const EVS_RecordT<MOS_StringT<24, 1>>& record)
    {
        Log("event " + m_Label + " " + Narrow(record.Arg<0>()));
    }
    std::string m_Label;
    EVS_HandlerTemplate<ClickSink> m_Handler;
};

// Answers input events with 1 and logs nothing for them, so the expected traces need to list only
// notifications.
class ButtonNotificationObserver : public TraceObserver
{
public:
    using TraceObserver::TraceObserver;
    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
};

class ButtonTest : public InputTest
{
protected:
    // The button "B" at (10, 10) with a 4 x 2 picture, an animation "a" with the loops of its states,
    // the action "act" and its clicks traced.
    USI_Node_Button* MakeButton()
    {
        auto* b = new USI_Node_Button();
        b->SetName("B");
        b->m_Position = {10.0f, 10.0f, 0.0f};
        b->Action = "act";
        std::vector<std::pair<const char*, const char*>> loops;
        // Each state's loop is given the state's own name, so a trace entry such as "a Active
        // (Loop)" names the state the button entered.
        for (const char* s :
             {"Normal", "Active", "Pressed", "Selected", "SelectedActive", "SelectedPressed", "Disabled"})
            loops.emplace_back(s, s);
        b->InsertChild(new TraceAnimation("a", loops), -1);
        auto* bitmap = new TraceBitmap();
        bitmap->SetName("B.bmp");
        b->InsertChild(bitmap, -1);
        Add(m_Root, b);
        m_Root->observer = &m_Observer;
        // Both click events are connected, so a test can also show that the wrong one did not
        // fire.
        EVS_Connect(b->ButtonClicked, b, &m_Clicked, m_Clicked.m_Handler, &ClickSink::On);
        EVS_Connect(b->ButtonClickedRight, b, &m_Right, m_Right.m_Handler, &ClickSink::On);
        return b;
    }
    // Tests that send messages through the handler need the root window shown first. The trace is
    // emptied so the entries from showing it do not mix with theirs.
    void ShowRoot()
    {
        m_Handler->ShowRootWindow(1);
        UpdateAt(1.0f);
        Take();
    }

    ButtonNotificationObserver m_Observer{"root"};
    ClickSink m_Clicked{"clicked"};
    ClickSink m_Right{"right"};
    SoundRequests m_Sounds;
};

TEST_F(ButtonTest, StatesAndNotificationsOfEachOperation)
{
    USI_Node_Button* b = MakeButton();
    enum Op
    {
        ACTIVATE,
        DEACTIVATE,
        PRESS,
        RELEASE_IN,
        RELEASE_OUT,
        SELECT,
        DESELECT,
        SHOWN
    };
    struct Row
    {
        // These flags are written straight into the button before the operation, so a row can
        // start from any combination without replaying the steps that lead to it.
        int32_t selected, pressed, active;
        Op op;
        Trace trace;
    };
    const std::string on = "root ControlActivated from B", off = "root ControlDeactivated from B";
    // Activating and deactivating first play the plain Active or Normal loop and notify, then play
    // the loop that fits the flags. That is why the first row lists Active twice, and a selected
    // button goes from Active to SelectedActive. Losing activation while pressed also cancels the
    // press. Repeating a selection replays the loop without a notification.
    const Row rows[] = {
        {0, 0, 0, ACTIVATE, {"a Active (Loop)", on, "a Active (Loop)"}},
        {1, 0, 0, ACTIVATE, {"a Active (Loop)", on, "a SelectedActive (Loop)"}},
        {0, 1, 0, ACTIVATE, {"a Active (Loop)", on, "a Pressed (Loop)"}},
        {0, 0, 1, DEACTIVATE, {"a Normal (Loop)", off, "a Normal (Loop)"}},
        {1,
         1,
         1,
         DEACTIVATE,
         {"a Normal (Loop)", off, "a Selected (Loop)", "a Selected (Loop)", "root ButtonCanceled from B"}},
        {0, 0, 1, PRESS, {"a Pressed (Loop)", "root ButtonPressed from B"}},
        {1, 0, 1, PRESS, {"a SelectedPressed (Loop)", "root ButtonPressed from B"}},
        {0, 1, 1, PRESS, {}},
        {0, 1, 1, RELEASE_IN, {"a Active (Loop)", "event clicked act", "root ButtonReleased from B"}},
        {1, 1, 1, RELEASE_IN, {"a SelectedActive (Loop)", "event clicked act", "root ButtonReleased from B"}},
        {0, 1, 0, RELEASE_OUT, {"a Normal (Loop)", "root ButtonCanceled from B"}},
        {1, 1, 0, RELEASE_OUT, {"a Selected (Loop)", "root ButtonCanceled from B"}},
        {0, 0, 1, RELEASE_IN, {}},
        {0, 0, 0, SELECT, {"a Selected (Loop)", "root ButtonSelected from B"}},
        {0, 1, 1, SELECT, {"a SelectedPressed (Loop)", "root ButtonSelected from B"}},
        {0, 0, 1, SELECT, {"a SelectedActive (Loop)", "root ButtonSelected from B"}},
        {1, 0, 0, SELECT, {"a Selected (Loop)"}},
        {1, 1, 0, DESELECT, {"a Pressed (Loop)", "root ButtonDeselected from B"}},
        {1, 0, 1, DESELECT, {"a Active (Loop)", "root ButtonDeselected from B"}},
        {1, 0, 0, DESELECT, {"a Normal (Loop)", "root ButtonDeselected from B"}},
        {0, 0, 0, DESELECT, {"a Normal (Loop)"}},
        {1, 0, 1, SHOWN, {"a SelectedActive (Loop)"}},
        {1, 0, 0, SHOWN, {"a Selected (Loop)"}},
        {0, 0, 1, SHOWN, {"a Normal (Loop)"}},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        b->selected = row.selected;
        b->pressed = row.pressed;
        b->active = row.active;
        // The rows share one button and the clock does not advance between them, so a press time
        // left by an earlier row could turn the next press into a double click.
        b->lastPressTime = 0.0f;
        Take();
        switch (row.op)
        {
        case ACTIVATE:
            b->Activate();
            break;
        case DEACTIVATE:
            b->Deactivate(0);
            break;
        case PRESS:
            b->Press();
            break;
        case RELEASE_IN:
            // The first argument says whether the pointer is inside, the second whether it is the
            // right button. Only a release inside fires the click; one outside reports a cancelled
            // press.
            b->Release(1, 0);
            break;
        case RELEASE_OUT:
            b->Release(0, 0);
            break;
        case SELECT:
            b->Select();
            break;
        case DESELECT:
            b->Deselect();
            break;
        case SHOWN:
            b->OnWindowShown();
            break;
        }
        EXPECT_EQ(Take(), row.trace);
    }
}

TEST_F(ButtonTest, DoubleClicksWithinTheDevicesInterval)
{
    USI_Node_Button* b = MakeButton();
    // Makes one full click at the given time and keeps just the press and double click lines. The
    // rfind at position 0 is a prefix test.
    const auto pressAt = [&](float time)
    {
        SetTime(time);
        b->Press();
        b->Release(1, 0);
        Trace out;
        for (const std::string& line : Take())
            if (line.rfind("root ButtonPressed", 0) == 0 || line.rfind("root ButtonDoubleClicked", 0) == 0)
                out.push_back(line);
        return out;
    };
    const Trace single{"root ButtonPressed from B"};
    const Trace twice{"root ButtonPressed from B", "root ButtonDoubleClicked from B"};
    // The very first press never completes a double click, however soon.
    EXPECT_EQ(pressAt(0.1f), single);
    // 0.3 seconds after the previous press, which is within the interval. The next two presses
    // each come 0.6 seconds later and stay single; the one at 1.9 is again 0.3 after its
    // predecessor.
    EXPECT_EQ(pressAt(0.4f), twice);
    EXPECT_EQ(pressAt(1.0f), single);
    EXPECT_EQ(pressAt(1.6f), single);
    EXPECT_EQ(pressAt(1.9f), twice);
    // Five presses, five sounds: a double click asks for none of its own.
    EXPECT_EQ(m_Sounds.Count("ButtonPressed"), 5);
}

TEST_F(ButtonTest, HeldDownItRepeatsItsClick)
{
    USI_Node_Button* b = MakeButton();
    b->RepeatDelay = 0.5f;
    b->RepeatInterval = 0.1f;
    SetTime(1.0f);
    b->Press();
    Take();
    Trace repeats;
    // Steps of 10 ms up to 0.75 seconds. The first repeat is due after the delay of 0.5, at step
    // 50, and the next ones every 0.1, at 60 and 70; the loop ends before 80.
    for (int k = 1; k <= 75; ++k)
    {
        // The time is computed afresh from k in double precision, so rounding errors do not add up
        // and shift a repeat to a neighbouring step.
        UpdateAt(float(1.0 + k / 100.0));
        for (const std::string& line : Take()) repeats.push_back(std::to_string(k) + " " + line);
    }
    b->Release(1, 0);
    // A repeat is a click followed by a release and a new press, with no animation entry, because
    // the button stays in its pressed state throughout.
    const Trace three = {
        "50 event clicked act", "50 root ButtonReleased from B", "50 root ButtonPressed from B",
        "60 event clicked act", "60 root ButtonReleased from B", "60 root ButtonPressed from B",
        "70 event clicked act", "70 root ButtonReleased from B", "70 root ButtonPressed from B"};
    EXPECT_EQ(repeats, three);
    // Letting go still counts as a click of its own after the repeats.
    EXPECT_EQ(Take(), (Trace{"a Active (Loop)", "event clicked act", "root ButtonReleased from B"}));
    // Repeats ask for no sound.
    EXPECT_EQ(m_Sounds.Count("ButtonPressed"), 1);

    // Without an interval nothing repeats.
    b->RepeatInterval = 0.0f;
    SetTime(3.0f);
    b->Press();
    Take();
    // Two seconds, well past the delay of 0.5, so it is the zero interval that keeps the button
    // quiet.
    for (int k = 1; k <= 200; ++k) UpdateAt(float(3.0 + k / 100.0));
    EXPECT_EQ(Take(), Trace{});
    // A held button that is disabled stops silently.
    b->RepeatInterval = 0.1f;
    // The button is still held from the press above, and the interval is positive again. Disabling
    // must therefore clear the press, or the updates below would start repeating.
    b->Disable();
    EXPECT_EQ(b->pressed, 0);
    Take();
    for (int k = 1; k <= 100; ++k) UpdateAt(float(6.0 + k / 100.0));
    EXPECT_EQ(Take(), Trace{});
    b->Press();
    EXPECT_EQ(Take(), Trace{});
}

TEST_F(ButtonTest, ThroughTheHandler)
{
    USI_Node_Button* b = MakeButton();
    ShowRoot();
    MoveTo(10.0f, 10.0f);
    // The messages below are meant for an active button, so the test ends here if the pointer did
    // not reach it.
    ASSERT_EQ(b->IsActive(), 1);
    Take();
    // A right click.
    Send(Message(OS_InputMessage::MT_MOUSERBUTTONDOWN, 10.0f, 10.0f));
    Send(Message(OS_InputMessage::MT_MOUSERBUTTONUP, 10.0f, 10.0f));
    Trace trace = Take();
    // The trace is searched rather than compared whole, because the route through the handler may
    // add entries that this test is not about.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "event right act"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "root ButtonReleasedRight from B"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "event clicked act"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "root ButtonReleased from B"), trace.end());
    // Press, leave, come back and release: cancelled, no click.
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONDOWN, 10.0f, 10.0f));
    // Leaving cancels the press at once. Coming back makes the button active but does not restore
    // the press, so the release finds nothing to finish.
    MoveTo(100.0f, 100.0f);
    MoveTo(10.0f, 10.0f);
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONUP, 10.0f, 10.0f));
    trace = Take();
    // Exactly one: the release after the return must not report a second cancellation.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "root ButtonCanceled from B"), 1);
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "event clicked act"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "root ButtonReleased from B"), trace.end());
    // A press on a disabled button does nothing.
    b->Disable();
    Take();
    Send(Message(OS_InputMessage::MT_MOUSELBUTTONDOWN, 10.0f, 10.0f));
    EXPECT_EQ(b->pressed, 0);
    // The right press and the cancelled left press each asked for the sound; the press on the
    // disabled button did not.
    EXPECT_EQ(m_Sounds.Count("ButtonPressed"), 2);
}

TEST_F(ButtonTest, ConsumedInputAndEnter)
{
    USI_Node_Button* b = MakeButton();
    // Set by hand, since no pointer is moved over the button in this test.
    b->active = 1;
    USI_InputEvent press;
    press.type = USI_InputEvent::LEFT_DOWN;
    USI_InputEvent release;
    release.type = USI_InputEvent::LEFT_UP;
    // By default the button reports 1 even for events it acts on. With consumeInput set it returns
    // 0, so the result shows whether the event was kept.
    EXPECT_EQ(b->ProcessInputEvent(press), 1);
    EXPECT_EQ(b->ProcessInputEvent(release), 1);
    b->consumeInput = 1;
    EXPECT_EQ(b->ProcessInputEvent(press), 0);
    EXPECT_EQ(b->ProcessInputEvent(release), 0);
    b->consumeInput = 0;
    // Enter presses and releases the focused button.
    m_Handler->focusControl = b;
    // Drops the entries of the clicks above, so the click found at the end can only come from
    // Enter.
    Take();
    USI_InputEvent enter;
    enter.type = USI_InputEvent::ENTER_DOWN;
    EXPECT_EQ(b->ProcessInputEvent(enter), 1);
    EXPECT_EQ(b->pressed, 1);
    enter.type = USI_InputEvent::ENTER_UP;
    EXPECT_EQ(b->ProcessInputEvent(enter), 1);
    EXPECT_EQ(b->pressed, 0);
    const Trace trace = Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "event clicked act"), trace.end());
}

TEST_F(ButtonTest, TheCaptionGoesToEveryTextInside)
{
    USI_Node_Button* b = MakeButton();
    auto* first = NewText("first", u"old");
    auto* group = new USI_Node_Group();
    auto* second = NewText("second", u"old");
    // Placed one level deeper, to show that the visitor also goes into nested groups.
    group->InsertChild(second, -1);
    b->InsertChild(first, -1);
    b->InsertChild(group, -1);
    b->Text = "Go";
    USI_Node_Button::ReplaceTextsVisitor visitor(b->Text);
    b->VisitSubtree(visitor, 1);
    for (USI_Node_Text* t : {first, second})
    {
        SCOPED_TRACE(Narrow(t->m_Name));
        EXPECT_EQ(Std(t->Text), u"Go");
        EXPECT_EQ(t->TextDirty, 1);
        // Once the button supplies the caption, the text's own property is switched off, as a
        // value entered there would be overwritten.
        EXPECT_EQ(USI_Property::PropertyText::DynamicCast(t->FindProperty(u"Text"))->m_IsEnabled, 0);
    }
    // A caption missing from the text resource leaves the texts alone.
    auto* third = NewText("third", u"own");
    // Added after the visit above, so it still has its own text and an enabled property when the
    // resources are created.
    b->InsertChild(third, -1);
    b->Text = USI_File::kMissingText;
    b->CreateResources(1);
    EXPECT_EQ(Std(third->Text), u"own");
    EXPECT_EQ(USI_Property::PropertyText::DynamicCast(third->FindProperty(u"Text"))->m_IsEnabled, 1);
    b->Text = "New";
    // With a real caption, creating the resources is enough to pass it on; no explicit visit is
    // needed.
    b->CreateResources(1);
    EXPECT_EQ(Std(third->Text), u"New");
}

TEST_F(ButtonTest, ValidateTheClickArea)
{
    USI_Node_Button* b = MakeButton();
    EXPECT_EQ(b->Validate(1), 1);
    // An empty name is valid and means that no separate click area is used.
    EXPECT_EQ(b->GetClickArea(), nullptr);
    b->ClickArea = "B.bmp";
    EXPECT_EQ(b->Validate(1), 1);
    EXPECT_EQ(b->GetClickArea(), b->FindNodeByName(u"B.bmp"));
    b->ClickArea = "_missing";
    // This name also begins with an underscore, yet the error is that the object was not found:
    // the lookup comes before the check of the name.
    ExpectStop([&] { b->Validate(1); }, u"Button [Root/B] Consistency Failure",
               u"ClickArea object '_missing' not found");
    // Renamed so that the lookup succeeds and validation gets as far as the underscore rule.
    b->FindNodeByName(u"B.bmp")->SetName("_bmp");
    b->ClickArea = "_bmp";
    ExpectStop([&] { b->Validate(1); }, u"Button [Root/B] Consistency Failure",
               u"ClickArea name must not begin with underscore ('_').");
}

TEST_F(ButtonTest, ClonesAndArchiveRecords)
{
    USI_Node_Button* b = MakeButton();
    b->ClickArea = "B.bmp";
    b->RepeatDelay = 0.25f;
    b->RepeatInterval = 0.05f;
    b->selected = 1;
    b->pressed = 1;
    auto clone = Own(b->Clone());
    auto* copy = USI_Node_Button::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Std(copy->ClickArea), u"B.bmp");
    EXPECT_EQ(Std(copy->Action), u"act");
    EXPECT_EQ(copy->RepeatInterval, 0.05f);
    // A clone takes over the pressed flag but starts out unselected, although both were set on the
    // original.
    EXPECT_EQ(copy->pressed, 1);
    EXPECT_EQ(copy->selected, 0);
    USI_Node_Button read;
    // Reads into a separate button that was never placed in the tree, so the values checked can
    // only come from the record.
    RoundTrip(b, read);
    EXPECT_EQ(Std(read.Action), u"act");
    EXPECT_EQ(read.RepeatDelay, 0.25f);
    // A button whose layout gives no repeat times does not repeat.
    USI_Node_Button plain;
    EXPECT_EQ(plain.RepeatDelay, 0.5f);
    EXPECT_EQ(plain.RepeatInterval, 0.0f);
}

} // namespace
