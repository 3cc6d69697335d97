// State animators: the names of their states, the transitions they offer and play below them, the
// walk's barriers, validation, and their states standing in for "Normal" in window and control walks.
#include "ui/usi_node_state_animator.h"

#include "files/rti_archive.h"
#include "ui/ui_input_support.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{
using Animator = USI_Node_StateAnimator;

// Builds animators from a comma-separated name string and turns their state lists into short text,
// so that the tests can compare whole lists at once.
class StateAnimatorTest : public InputTest
{
protected:
    // The caller must give the raw pointer an owner, either by wrapping it in Own or by inserting
    // it below a parent.
    Animator* MakeAnimator(const char* names)
    {
        auto* animator = Make<Animator>("StateAnimator", "S");
        animator->StateName = names;
        return animator;
    }
    // Writes each entry as "left>entered" in list order, so one comparison checks the pairs, their
    // order and the absence of duplicates.
    static std::vector<std::string> Pairs(const USI_Node::StateList& list)
    {
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(Narrow(e.stateLeft) + ">" + Narrow(e.stateEntered));
        return out;
    }
};

TEST_F(StateAnimatorTest, StateNamesSplitAtEveryCommaAsWritten)
{
    struct Case
    {
        const char* names;
        std::vector<std::string> expected; // states 0, 1, 2 ...
    };
    // State 0 is "Normal" whatever the string says, and the written names count from 1. In "A,,B"
    // the gap takes number 2 and B stays state 3. The leading space of " Open" is part of the
    // name.
    const Case cases[] = {
        {"Open", {"Normal", "Open", ""}},
        {"A,B", {"Normal", "A", "B", ""}},
        {"A,,B", {"Normal", "A", "", "B", ""}},
        {" Open", {"Normal", " Open"}},
        {"A,", {"Normal", "A", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names);
        auto owner = Own(MakeAnimator(c.names));
        auto* a = static_cast<Animator*>(owner.get());
        for (size_t n = 0; n < c.expected.size(); ++n)
            EXPECT_EQ(Narrow(a->GetStateName(int32_t(n))), c.expected[n]);
        // A negative state has an empty name, just like a state past the last one.
        EXPECT_EQ(Narrow(a->GetStateName(-1)), "");
    }
}

TEST_F(StateAnimatorTest, CollectStatesOffersEveryPairUpToTheFirstEmptyName)
{
    // The control adds its own Active and Disabled loops to the list. The second animator stands
    // alone, and its list lacks them.
    auto* control = new USI_Node_Control();
    auto owner = Own(control);
    Animator* open = MakeAnimator("Open");
    control->InsertChild(open, -1);
    USI_Node::StateList list;
    open->CollectStates(list);
    EXPECT_EQ(Pairs(list), (std::vector<std::string>{"Active>Active", "Disabled>Disabled", "Normal>Normal",
                                                     "Normal>Open", "Open>Normal", "Open>Open"}));
    // The list ends at the empty state 2, so B is not offered although it has a number. States 0
    // and 1 give 2 x 2 = 4 pairs.
    auto gapOwner = Own(MakeAnimator("A,,B"));
    list.clear();
    gapOwner->CollectStates(list);
    EXPECT_EQ(Pairs(list), (std::vector<std::string>{"Normal>Normal", "Normal>A", "A>Normal", "A>A"}));
}

TEST_F(StateAnimatorTest, SetStatePlaysTheTransitionBelowIt)
{
    Animator* a = MakeAnimator("Open");
    Add(m_Root, a);
    a->InsertChild(new TraceAnimation("x", {{"Normal", "Open"}, {"Open", "Open"}, {"Open", "Normal"}}), -1);
    // This control holds sequences that fit the same transitions, so the absence of "d" in the
    // traces shows that the walk stops at a disabled control.
    auto* disabled = new USI_Node_Control();
    disabled->InsertChild(new TraceAnimation("d", {{"Normal", "Open"}, {"Open", "Open"}}), -1);
    a->InsertChild(disabled, -1);
    disabled->Disable();
    // Empties the trace after the setup, so the next Take holds only what SetState played.
    Take();
    a->SetState(1);
    EXPECT_EQ((Take()), (Trace{"x Normal->Open"}));
    EXPECT_EQ(a->GetState(), 1);
    // Setting the current state again is not skipped: it is the transition Open to Open, which
    // plays the loop.
    a->SetState(1);
    EXPECT_EQ((Take()), (Trace{"x Open (Loop)"}));
    a->SetState(0);
    a->SetState(1);
    EXPECT_EQ((Take()), (Trace{"x Open->Normal", "x Normal->Open"}));
}

TEST_F(StateAnimatorTest, ItsStateStandsInForNormalInWindowAndControlWalks)
{
    auto* control = new USI_Node_Control();
    control->SetName("C");
    Add(m_Root, control);
    Animator* a = MakeAnimator("Open");
    control->InsertChild(a, -1);
    // The animation has no sequence that names "Normal", so it can only play if the animator's
    // state replaces that name.
    a->InsertChild(
        new TraceAnimation("x", {{"BeforeAppear", "Open"}, {"Open", "Open"}, {"Active", "Active"}}), -1);
    a->SetState(1);
    Take();
    m_Handler->ShowRootWindow(1);
    EXPECT_EQ((Take()), (Trace{"x BeforeAppear->Open"}));
    // Only "Normal" is replaced: the control's Active state reaches the animation unchanged.
    control->Activate();
    EXPECT_EQ((Take()), (Trace{"x Active (Loop)"}));
    control->Deactivate(0);
    EXPECT_EQ((Take()), (Trace{"x Open (Loop)"}));
}

TEST_F(StateAnimatorTest, ValidationLayoutAndArchive)
{
    auto owner = Own(MakeAnimator(""));
    auto* a = static_cast<Animator*>(owner.get());
    ExpectStop([&] { a->Validate(1); }, u"StateAnimator [S] Consistency Failure",
               u"Animation sequence state name not specified");
    // With checks off the same failure only returns 0. The flag is global and goes back on for the
    // steps after it.
    MOS_CheckFlag = 0;
    EXPECT_EQ(a->Validate(1), 0);
    MOS_CheckFlag = 1;
    a->StateName = "Open,Closed";
    EXPECT_EQ(a->Validate(1), 1);
    // State 2 is "Closed". Layout text and archive carry the names but not the current state, so
    // both copies start at 0, while a clone keeps the 2.
    a->SetState(2);

    auto loaded = Own(LoadTree(m_Device, SaveTree(a)));
    auto* read = Animator::DynamicCast(loaded.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Narrow(read->StateName), "Open,Closed");
    EXPECT_EQ(read->GetState(), 0);
    auto clone = Own(a->Clone());
    EXPECT_EQ(Animator::DynamicCast(clone.get())->GetState(), 2);

    Animator fromArchive;
    RoundTrip(a, fromArchive);
    EXPECT_EQ(Narrow(fromArchive.StateName), "Open,Closed");
    EXPECT_EQ(fromArchive.GetState(), 0);
}

} // namespace
