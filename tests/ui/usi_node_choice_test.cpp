// Choices and show-hide buttons: the steps of a choice by click, arrows and the release override
// with their events in order, a switch without children, the index queries, the show and hide step
// on press or release, and validation of both.
#include "ui/usi_node_choice.h"

#include "ui/ui_input_support.h"
#include "ui/usi_node_switch.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// Traces the choice's event as "event toggled <action> <index>".
class ToggleSink : public RTTI_Node
{
public:
    void On(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& record)
    {
        Log("event toggled " + Narrow(record.Arg<0>()) + " " + std::to_string(record.Arg<1>()));
    }
    EVS_HandlerTemplate<ToggleSink> m_Handler;
};

class ChoiceTest : public InputTest
{
protected:
    // The choice "C" with the action "act" over the switch "S" of `children` bitmaps showing
    // `active`; its events and notifications traced.
    USI_Node_Choice* MakeChoice(int32_t children, int32_t active)
    {
        auto* c = new USI_Node_Choice();
        c->SetName("C");
        c->Action = "act";
        c->Choices = "S";
        auto* s = new USI_Node_Switch();
        s->SetName("S");
        for (int32_t i = 0; i < children; ++i) s->InsertChild(new TestBitmap(), -1);
        s->ActiveChild = active;
        c->InsertChild(s, -1);
        Add(m_Root, c);
        m_Root->observer = &m_Observer;
        EVS_Connect(c->ChoiceToggled, c, &m_Sink, m_Sink.m_Handler, &ToggleSink::On);
        return c;
    }
    static int32_t Input(USI_Node* node, int32_t type)
    {
        USI_InputEvent event;
        event.type = type;
        return node->ProcessInputEvent(event);
    }

    TraceObserver m_Observer{"root"};
    ToggleSink m_Sink;
};

TEST_F(ChoiceTest, StepsByClickAndArrowsWithTheirEventsInOrder)
{
    const std::string toggled = "root ChoiceToggled from C", forward = "root ChoiceToggledForward from C",
                      backward = "root ChoiceToggledBackward from C", released = "root ButtonReleased from C";
    struct Row
    {
        int32_t children, active, pressed, type, index;
        Trace trace;
    };
    const Row rows[] = {
        {3, 2, 1, USI_InputEvent::LEFT_UP, 0, {"event toggled act 0", toggled, forward, released}},
        {3, 0, 0, USI_InputEvent::LEFT, 2, {"event toggled act 2", toggled, backward}},
        {3, 1, 0, USI_InputEvent::RIGHT, 2, {"event toggled act 2", toggled, forward}},
        {3, -1, 1, USI_InputEvent::LEFT_UP, 0, {"event toggled act 0", toggled, forward, released}},
        {3, -1, 0, USI_InputEvent::LEFT, 1, {"event toggled act 1", toggled, backward}},
        {3, 7, 0, USI_InputEvent::RIGHT, 0, {"event toggled act 0", toggled, forward}},
        // One child: nothing changes, the button is still released.
        {1, 0, 1, USI_InputEvent::LEFT_UP, 0, {released}},
        // No children: nothing steps, nothing is reported.
        {0, 0, 1, USI_InputEvent::LEFT_UP, -1, {released}},
        {0, -1, 0, USI_InputEvent::LEFT, -1, {}},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        USI_Node_Choice* c = MakeChoice(row.children, row.active);
        c->active = 1;
        c->pressed = row.pressed;
        EXPECT_EQ(Input(c, row.type), 0);
        EXPECT_EQ(c->GetChoiceIndex(), row.index);
        EXPECT_EQ(c->pressed, 0);
        EXPECT_EQ(Take(), row.trace);
        m_Root->RemoveChild(c);
        delete c;
    }
}

TEST_F(ChoiceTest, ReleasesThatDoNotComeAsAClickStepThroughTheOverride)
{
    // A press on a choice of one child, then the pointer leaves: StepChoice reports index 0.
    USI_Node_Choice* c = MakeChoice(1, 0);
    c->active = 1;
    c->Press();
    Take();
    c->Deactivate(0);
    EXPECT_EQ(Take(), (Trace{"root ControlDeactivated from C", "root ButtonReleased from C", "event toggled act 0",
                             "root ChoiceToggled from C", "root ChoiceToggledForward from C"}));
    // A right click steps once and is reported as a left release.
    auto* s = static_cast<USI_Node_Switch*>(c->FindNodeByName(u"S"));
    s->InsertChild(new TestBitmap(), -1);
    c->active = 1;
    EXPECT_EQ(Input(c, USI_InputEvent::RIGHT_DOWN), 1);
    Take();
    Input(c, USI_InputEvent::RIGHT_UP);
    EXPECT_EQ(c->GetChoiceIndex(), 1);
    EXPECT_EQ(Take(), (Trace{"root ButtonReleased from C", "event toggled act 1", "root ChoiceToggled from C",
                             "root ChoiceToggledForward from C"}));
    // An inactive choice is left to the button: a release without a press does nothing.
    c->active = 0;
    Input(c, USI_InputEvent::LEFT_UP);
    Input(c, USI_InputEvent::LEFT);
    EXPECT_EQ(c->GetChoiceIndex(), 1);
    EXPECT_EQ(Take(), Trace{});
    // A choice without a switch steps nowhere, even through the override.
    c->Choices = "missing";
    c->active = 1;
    c->Press();
    Take();
    c->Release(0, 1);
    EXPECT_EQ(Take(), Trace{"root ButtonReleased from C"});
}

TEST_F(ChoiceTest, IndexQueriesAndSilentSetting)
{
    USI_Node_Choice* c = MakeChoice(3, 1);
    auto* other = new USI_Node_Group();
    other->SetName("G");
    c->InsertChild(other, -1);
    auto* s = static_cast<USI_Node_Switch*>(c->FindNodeByName(u"S"));
    EXPECT_EQ(c->GetChoiceIndex(), 1);
    c->SetChoiceIndex(2);
    EXPECT_EQ(s->ActiveChild, 2);
    EXPECT_EQ(Take(), Trace{});
    s->ActiveChild = 3;
    EXPECT_EQ(c->GetChoiceIndex(), -1);
    s->ActiveChild = -2;
    EXPECT_EQ(c->GetChoiceIndex(), -1);
    s->ActiveChild = 0;
    for (const char* name : {"", "missing", "G"})
    {
        SCOPED_TRACE(name);
        c->Choices = name;
        EXPECT_EQ(c->GetChoiceIndex(), -1);
        c->SetChoiceIndex(1);
        EXPECT_EQ(s->ActiveChild, 0);
    }
}

TEST_F(ChoiceTest, ValidateTheSwitch)
{
    USI_Node_Choice* c = MakeChoice(2, 0);
    EXPECT_EQ(c->Validate(1), 1);
    auto* g = new USI_Node_Group();
    g->SetName("G");
    c->InsertChild(g, -1);
    const std::u16string where = u"Choice [Root/C] Consistency Failure";
    c->Choices = "";
    ExpectStop([&] { c->Validate(1); }, where, u"Choices object not specified");
    c->Choices = "X";
    ExpectStop([&] { c->Validate(1); }, where, u"Choices object 'X' not found");
    c->Choices = "G";
    ExpectStop([&] { c->Validate(1); }, where, u"Choices object 'G' is not a switch");
    c->FindNodeByName(u"S")->SetName("_S");
    c->Choices = "_S";
    ExpectStop([&] { c->Validate(1); }, where, u"Choices object name must not begin with underscore ('_').");
}

TEST_F(ChoiceTest, ClonesAndArchiveRecords)
{
    USI_Node_Choice* c = MakeChoice(2, 0);
    auto clone = Own(c->Clone());
    auto* copy = USI_Node_Choice::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Std(copy->Choices), u"S");
    EXPECT_EQ(Std(copy->GetClassName()), u"Choice");
    USI_Node_Choice read;
    RoundTrip(c, read);
    EXPECT_EQ(Std(read.Choices), u"S");
    EXPECT_EQ(Std(read.Action), u"act");
}

class ShowHideTest : public ChoiceTest
{
protected:
    // Two windows "W1" (shown) and "W2" (hidden) beside the button "SH" under the root.
    USI_Node_ShowHideButton* MakeButton()
    {
        for (const char* name : {"W1", "W2"})
        {
            auto* w = new USI_Node_Window();
            w->SetName(name);
            Add(m_Root, w);
        }
        m_Root->SetShownState();
        W(1)->SetShownState();
        auto* b = new USI_Node_ShowHideButton();
        b->SetName("SH");
        b->Action = "act";
        Add(m_Root, b);
        m_Root->observer = &m_Observer;
        b->active = 1;
        return b;
    }
    USI_Node_Window* W(int i)
    {
        return USI_Node_Window::DynamicCast(m_Root->FindNodeByName(i == 1 ? u"W1" : u"W2"));
    }
    bool Shown(int i)
    {
        return W(i)->state == USI_Node_Window::STATE_SHOWN || W(i)->state == USI_Node_Window::STATE_SHOWING;
    }
};

TEST_F(ShowHideTest, ActsOnPressOrOnARelease)
{
    USI_Node_ShowHideButton* b = MakeButton();
    b->WindowToShow = "W2";
    b->ActionOnRelease = 0;
    b->Press();
    EXPECT_TRUE(Shown(2));
    W(2)->SetHiddenState();
    b->Release(1, 0);
    EXPECT_FALSE(Shown(2));
    // On release: only a click inside acts, and a right release counts as a left one.
    b->ActionOnRelease = 1;
    b->Press();
    b->Release(0, 0);
    EXPECT_FALSE(Shown(2));
    b->Press();
    Take();
    b->Release(1, 1);
    EXPECT_TRUE(Shown(2));
    const Trace trace = Take();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "root ButtonReleased from SH"), trace.end());
    EXPECT_EQ(W(2)->exclusiveInput, 1);
    // A disabled button still acts on its press.
    W(2)->SetHiddenState();
    b->ActionOnRelease = 0;
    b->ShowExclusiveInput = 0;
    b->Disable();
    b->Press();
    EXPECT_TRUE(Shown(2));
    EXPECT_EQ(W(2)->exclusiveInput, 0);
}

TEST_F(ShowHideTest, HidesFirstAndShowsOnlyWhenNothingWasHidden)
{
    USI_Node_ShowHideButton* b = MakeButton();
    b->WindowToHide = "W1";
    b->WindowToShow = "W2";
    const auto click = [&]
    {
        b->Press();
        b->Release(1, 0);
    };
    click();
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(Shown(2));
    W(1)->SetHiddenState();
    click();
    EXPECT_TRUE(Shown(2));
    // A window to show that is already shown changes nothing; the button's own events happen.
    b->WindowToHide = "";
    b->WindowToShow = "W1";
    W(1)->SetShownState();
    const int32_t shownState = W(1)->state;
    Take();
    click();
    EXPECT_EQ(W(1)->state, shownState);
    EXPECT_EQ(Take(), (Trace{"root ButtonPressed from SH", "root ButtonReleased from SH"}));
    // Names that find no window are skipped.
    b->WindowToShow = "SH";
    b->WindowToHide = "missing";
    click();
    EXPECT_TRUE(Shown(1));
}

TEST_F(ShowHideTest, ValidateSearchesFromTheRoot)
{
    USI_Node_ShowHideButton* b = MakeButton();
    b->WindowToShow = "W1";
    b->WindowToHide = "W2";
    EXPECT_EQ(b->Validate(1), 1);
    W(1)->SetName("_W1");
    W(2)->SetName("_W2");
    const std::u16string where = u"ShowHideButton [Root/SH] Consistency Failure";
    struct Row
    {
        const char* show;
        const char* hide;
        const char16_t* message;
    };
    const Row rows[] = {
        {"X", "", u"The window to show 'X' not found"},
        {"_W1", "", u"WindowToShow name must not begin with underscore ('_')."},
        {"", "Y", u"The window to hide 'Y' not found"},
        {"", "_W2", u"WindowToHide name must not begin with underscore ('_')."},
    };
    for (const Row& row : rows)
    {
        b->WindowToShow = row.show;
        b->WindowToHide = row.hide;
        ExpectStop([&] { b->Validate(1); }, where, row.message);
    }
    USI_Node_ShowHideButton read;
    b->WindowToShow = "A";
    b->ActionOnRelease = 0;
    RoundTrip(b, read);
    EXPECT_EQ(Std(read.WindowToShow), u"A");
    EXPECT_EQ(read.ActionOnRelease, 0);
    EXPECT_EQ(read.ShowExclusiveInput, 1);
}

} // namespace
