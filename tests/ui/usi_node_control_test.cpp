// Controls: the activation and enabling table with the states played and the notifications sent,
// focus and pointer interplay, the state walk that stops at nested controls, validation of what a
// control may hold, clones, the archive record and input bubbling into controls.
#include "ui/usi_node_control.h"

#include "files/rti_archive.h"
#include "ui/ui_input_support.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// Gathers three sources in one trace: the states the control's animation plays, the notifications
// the root's observer gets and the control's own events. Tests can therefore check the order
// across all three, not just that each one happened.
class ControlTest : public InputTest
{
protected:
    // A plain control "C" in the root with an animation "a" that has the loops of its states, and
    // its events traced.
    USI_Node_Control* MakeControl()
    {
        auto* control = new USI_Node_Control();
        control->SetName("C");
        control->InsertChild(
            new TraceAnimation("a", {{"Active", "Active"}, {"Normal", "Normal"}, {"Disabled", "Disabled"}}),
            -1);
        Add(m_Root, control);
        Listen(control->ControlActivated, control, "Activated", &EventSink::On0);
        Listen(control->ControlDeactivated, control, "Deactivated", &EventSink::On0);
        Listen(control->ControlEnabled, control, "Enabled", &EventSink::On0);
        Listen(control->ControlDisabled, control, "Disabled", &EventSink::On0);
        // The observer is attached last, so building the tree leaves no observer entries in the
        // trace.
        m_Root->observer = &m_Observer;
        return control;
    }

    TraceObserver m_Observer{"root"};
};

TEST_F(ControlTest, StateTable)
{
    USI_Node_Control* c = MakeControl();
    enum Op
    {
        ACTIVATE,
        DEACTIVATE0,
        DEACTIVATE1,
        ENABLE,
        DISABLE
    };
    struct Row
    {
        // The flags before the call; the pair after the operation holds what they must be
        // afterwards.
        int32_t active, enabled;
        Op op;
        int32_t activeAfter, enabledAfter;
        Trace trace;
    };
    // In the first row the animation plays first, then the observer is told, then the control's
    // own event fires. Disabling an active control clears both flags but reports only the
    // disabling, with no deactivation. Disabling it again replays the loop and reports nothing.
    // Activating a disabled control and enabling an enabled one do nothing. On an inactive control
    // Deactivate(0) is silent, while Deactivate(1) plays and reports again.
    const Row rows[] = {
        {0, 1, ACTIVATE, 1, 1, {"a Active (Loop)", "root ControlActivated from C", "event Activated"}},
        {1, 1, DEACTIVATE0, 0, 1, {"a Normal (Loop)", "root ControlDeactivated from C", "event Deactivated"}},
        {0, 1, DEACTIVATE1, 0, 1, {"a Normal (Loop)", "root ControlDeactivated from C", "event Deactivated"}},
        {0, 0, ENABLE, 0, 1, {"a Normal (Loop)", "root ControlEnabled from C", "event Enabled"}},
        {1, 1, DISABLE, 0, 0, {"a Disabled (Loop)", "root ControlDisabled from C", "event Disabled"}},
        {0, 0, DISABLE, 0, 0, {"a Disabled (Loop)"}},
        {0, 0, ACTIVATE, 0, 0, {}},
        {0, 1, ENABLE, 0, 1, {}},
        {0, 1, DEACTIVATE0, 0, 1, {}},
        // The disabled control is a barrier to its own walk but still reports.
        {0, 0, DEACTIVATE1, 0, 0, {"root ControlDeactivated from C", "event Deactivated"}},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        // The flags are written directly, since Enable() or Activate() would play states and send
        // notifications themselves. Each row thus starts from its own state, whatever the row
        // before left behind.
        c->active = row.active;
        c->enabled = row.enabled;
        Take();
        switch (row.op)
        {
        case ACTIVATE:
            c->Activate();
            break;
        case DEACTIVATE0:
            c->Deactivate(0);
            break;
        case DEACTIVATE1:
            c->Deactivate(1);
            break;
        case ENABLE:
            c->Enable();
            break;
        case DISABLE:
            c->Disable();
            break;
        }
        // The whole trace is compared, so an extra entry or a changed order fails the row as well.
        EXPECT_EQ(Take(), row.trace);
        EXPECT_EQ(c->IsActive(), row.activeAfter);
        EXPECT_EQ(c->IsEnabled(), row.enabledAfter);
    }
}

TEST_F(ControlTest, EnablingUnderThePointerActivatesAndDisablingTheFocusUnfocuses)
{
    USI_Node_Control* c = MakeControl();
    auto* bitmap = new TestBitmap();
    c->InsertChild(bitmap, -1);
    // Enable() does nothing on an enabled control, so the control has to be disabled first.
    c->Disable();
    // The pointer rests on the bitmap and not on the control itself, so the control must recognise
    // a node below it as its own.
    m_Handler->pointerNode = bitmap;
    Take();
    c->Enable();
    // Activation runs nested inside enabling: the observer hears of the enabling first, then the
    // complete activation follows, and the control's own Enabled event comes last. A listener of
    // that event therefore already finds the control active.
    EXPECT_EQ((Take()), (Trace{"a Normal (Loop)", "root ControlEnabled from C", "a Active (Loop)",
                               "root ControlActivated from C", "event Activated", "event Enabled"}));
    EXPECT_EQ(c->IsActive(), 1);

    auto* edit = new TraceControl("F", 1);
    Add(m_Root, edit);
    m_Handler->SetFocus(edit);
    Take();
    edit->Disable();
    // The disabling is reported before the focus is taken away. No "event" entries appear because
    // nothing listens to the events of F.
    EXPECT_EQ((Take()), (Trace{"root ControlDisabled from F", "F focus 0", "root ControlUnfocused from F"}));
    EXPECT_EQ(m_Handler->focusControl.Get(), nullptr);
}

TEST_F(ControlTest, WithoutAHandlerNothingIsSentAndNoDisabledEventFires)
{
    // This control is never put under the root, so it has no handler. Its flag still changes, but
    // the two events differ: Disabled stays silent while Enabled fires.
    auto* c = new USI_Node_Control();
    c->SetName("Loose");
    auto owner = Own(c);
    Listen(c->ControlDisabled, c, "Disabled", &EventSink::On0);
    Listen(c->ControlEnabled, c, "Enabled", &EventSink::On0);
    c->Disable();
    EXPECT_EQ(c->IsEnabled(), 0);
    EXPECT_TRUE(Take().empty());
    c->Enable();
    EXPECT_EQ((Take()), (Trace{"event Enabled"}));
}

TEST_F(ControlTest, StateWalksReachGroupsButNotNestedControls)
{
    USI_Node_Control* c = MakeControl();
    auto* group = Make("Group", "G");
    group->InsertChild(new TraceAnimation("g", {{"Active", "Active"}}), -1);
    c->InsertChild(group, -1);
    auto* inner = new USI_Node_Control();
    inner->InsertChild(new TraceAnimation("i", {{"Active", "Active"}}), -1);
    c->InsertChild(inner, -1);
    Take();
    c->Activate();
    const Trace trace = Take();
    // Only single entries are looked up, because the trace also holds the control's own animation
    // and the notifications of the activation.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "g Active (Loop)"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "i Active (Loop)"), trace.end());
}

TEST_F(ControlTest, AControlHoldsNoControlOrWindowUnlessItAllowsSo)
{
    struct Case
    {
        const char* inner;
        const char16_t* message;
    };
    for (const Case& c : {Case{"Control", u"Another Control object not allowed below Control object"},
                          Case{"Window", u"Window object not allowed below Control object"}})
    {
        SCOPED_TRACE(c.inner);
        auto* control = new USI_Node_Control();
        control->SetName("C");
        auto owner = Own(control);
        // The forbidden node sits inside a group, so the check has to search deeper than the
        // direct children.
        auto* group = Make("Group", "G");
        control->InsertChild(group, -1);
        group->InsertChild(std::string(c.inner) == "Window" ? static_cast<USI_Node*>(Make("Window", "W"))
                                                            : new USI_Node_Control(),
                           -1);
        ExpectStop([&] { control->Validate(1); }, u"Control [C] Consistency Failure", c.message);
        // With the flag at 0 the same failure comes back as a return value of 0 instead of a stop.
        // It must be 1 again before the next case, which expects a stop.
        MOS_CheckFlag = 0;
        EXPECT_EQ(control->Validate(1), 0);
        MOS_CheckFlag = 1;
        // This one flag admits the window as well as the nested control.
        control->AllowSubControls = 1;
        EXPECT_EQ(control->Validate(1), 1);
    }
}

TEST_F(ControlTest, ClonesKeepTheFlagsAndTextsAndTheArchiveKeepsTheFields)
{
    auto* c = new USI_Node_Control();
    auto owner = Own(c);
    c->NextControlDown = "A,B";
    c->CursorName = "hand";
    c->AllowSubControls = 1;
    c->active = 1;
    c->enabled = 0;
    // Set to 0 to show that clones do not take this flag over: the copy below reports 1.
    c->toolTipEnabled = 0;
    c->ToolTipText = "tip";
    // ID and comment belong to the property object and not to the string, so they are reached
    // through FindProperty().
    auto* text = USI_Property::PropertyText::DynamicCast(c->FindProperty(u"ToolTipText"));
    ASSERT_NE(text, nullptr);
    text->m_TextID = 7;
    text->m_Comment = "note";
    auto clone = Own(c->Clone());
    auto* copy = USI_Node_Control::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    // A clone of the clone, made before anything read the clone's properties, keeps ID and comment.
    auto second = Own(copy->Clone());
    auto* secondText = USI_Property::PropertyText::DynamicCast(second->FindProperty(u"ToolTipText"));
    ASSERT_NE(secondText, nullptr);
    EXPECT_EQ(secondText->m_TextID, 7);
    EXPECT_EQ(Narrow(secondText->m_Comment), "note");
    EXPECT_EQ(Narrow(secondText->GetValue()), "tip");
    EXPECT_EQ(copy->IsActive(), 1);
    EXPECT_EQ(copy->IsEnabled(), 0);
    EXPECT_EQ(copy->IsToolTipEnabled(), 1);
    EXPECT_EQ(copy->AllowSubControls, 1);
    EXPECT_EQ(Narrow(copy->NextControlDown), "A,B");
    EXPECT_EQ(Narrow(copy->ToolTipText), "tip");
    EXPECT_EQ(USI_Property::PropertyText::DynamicCast(copy->FindProperty(u"ToolTipText"))->m_TextID, 7);
    EXPECT_EQ(Narrow(USI_Property::PropertyText::DynamicCast(copy->FindProperty(u"ToolTipText"))->m_Comment),
              "note");
    // A text without ID and empty editor data are copied all the same.
    text->m_TextID = 0;
    text->m_Comment = "";
    c->ToolTipText = "plain";
    auto plain = Own(c->Clone());
    auto* plainCopy = USI_Node_Control::DynamicCast(plain.get());
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_EQ(Narrow(plainCopy->ToolTipText), "plain");
    EXPECT_EQ(USI_Property::PropertyText::DynamicCast(plainCopy->FindProperty(u"ToolTipText"))->m_TextID, 0);
    EXPECT_EQ(
        Narrow(
            static_cast<USI_Property::PropertyString*>(plainCopy->FindProperty(u"_EditorData_"))->GetValue()),
        "");
    // The ID goes back to 7 so that the archive check at the end has a value that differs from the
    // 0 just tested.
    text->m_TextID = 7;

    USI_Node_Control read;
    RoundTrip(c, read);
    EXPECT_EQ(Narrow(read.CursorName), "hand");
    EXPECT_EQ(Narrow(read.NextControlDown), "A,B");
    EXPECT_EQ(read.AllowSubControls, 1);
    EXPECT_EQ(USI_Property::PropertyText::DynamicCast(read.FindProperty(u"ToolTipText"))->m_TextID, 7);
}

TEST_F(ControlTest, EventsBubblingIntoAControlEndThere)
{
    USI_Node_Control* c = MakeControl();
    auto* bitmap = new TestBitmap();
    c->InsertChild(bitmap, -1);
    USI_InputEvent event;
    // An enabled control answers 1 to the event that bubbled up from its child; once disabled it
    // answers 0.
    EXPECT_EQ(bitmap->ProcessInputEvent(event), 1);
    c->Disable();
    Take();
    EXPECT_EQ(bitmap->ProcessInputEvent(event), 0);
    // Neither reached the window's observer.
    EXPECT_TRUE(Take().empty());

    USI_Node::StateList states;
    c->CollectStates(states);
    // A fatal check, because the next lines index up to entry 4.
    ASSERT_EQ(states.size(), 5u);
    EXPECT_EQ(Narrow(states[3].stateLeft), "Active");
    EXPECT_EQ(Narrow(states[4].stateLeft), "Disabled");
}

} // namespace
