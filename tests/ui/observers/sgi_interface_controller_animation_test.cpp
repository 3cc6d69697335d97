/*
 * Checks how the interface controller finds the current applet's animation interface, keeps it,
 * forwards requests to it and passes its events on. Fake applets own interfaces that write each
 * call into one shared trace, and a listener writes the controller's AnimationEvent into the same
 * trace, so one comparison covers calls, events and their order. Setting an applet raises
 * AnimationEvent by itself, so a test has to expect or discard that line before it compares later
 * ones. The last test sets the applet through the root applet instead of calling the controller
 * directly.
 */
#include "applets/sgx_applet.h"
#include "applets/sgx_presence_chat.h"
#include "applets/root/sgx_tarvo.h"
#include "support/narrow.h"
#include "ui/observers/sgi_animation_interface.h"
#include "ui/observers/sgi_interface_controller.h"
#include "support/ui_roles_stand_ins.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Text = SGI_AnimationInterface::Text;

// Records every call in a shared trace, answers what the test sets and raises AnimationEvent on
// demand.
class TraceAnimations : public SGI_AnimationInterface
{
public:
    TraceAnimations(std::vector<std::string>* trace, const char* name) : m_Trace(trace), m_Name(name) {}

    int32_t AnimationInterface_GetAnimationStatus(int32_t animationId) override
    {
        Add("status " + std::to_string(animationId));
        return m_Status;
    }
    int32_t AnimationInterface_CheckAnimation(int32_t animationId, int32_t& playing) override
    {
        // The caller's value is traced before it is overwritten: with playing 9 and m_Playing 0
        // the line reads "check 4 9" and the caller then holds 0.
        Add("check " + std::to_string(animationId) + " " + std::to_string(playing));
        playing = m_Playing;
        return m_Check;
    }
    void AnimationInterface_StartAnimation(int32_t animationId, const Text& name, int32_t playMode,
                                           int32_t second, const Text& target) override
    {
        Add("start " + std::to_string(animationId) + " " + Narrow(name) + " " + std::to_string(playMode) +
            " " + std::to_string(second) + " " + Narrow(target));
    }
    void AnimationInterface_StopAnimation(int32_t animationId) override
    {
        Add("stop " + std::to_string(animationId));
    }

    void Add(const std::string& line) { m_Trace->push_back(m_Name + " " + line); }

    std::vector<std::string>* m_Trace;
    std::string m_Name;
    // The default answers of 1 differ from the 0 the controller gives without an interface, so a 1
    // shows that the call was forwarded.
    int32_t m_Status = 1;
    int32_t m_Check = 1;
    int32_t m_Playing = 1;
};

// A real applet that answers the node it is given (its own interface when it owns one) and counts
// the questions.
class AnswerApplet : public SGX_Applet
{
public:
    RTTI_Node* Applet_GetAnimationInterface() override
    {
        // Counted even when the answer is none, so a test can tell a kept interface from a new
        // lookup.
        ++m_Asked;
        return m_Answer.Get();
    }
    // Owns the node and makes it the answer. The two are kept apart so that a test can swap the
    // answer for none or another node while the owned interface lives on.
    void Own(std::unique_ptr<RTTI_Node> node)
    {
        m_Owned = std::move(node);
        m_Answer.Reference_Assign(m_Owned.get());
    }
    // A reference, not a plain pointer: after the owned node is destroyed the applet has to answer
    // none, not a dangling address.
    RTTI_Reference<RTTI_Node> m_Answer;
    std::unique_ptr<RTTI_Node> m_Owned;
    int m_Asked = 0;
};

// Counts the controller's AnimationEvent into the trace.
class AnimationListener : public RTTI_Node
{
public:
    AnimationListener(SGI_InterfaceController& ui, std::vector<std::string>* trace) : m_Trace(trace)
    {
        // Connects during construction, so the controller must already exist when the listener is
        // built.
        EVS_Connect(ui.AnimationEvent, &ui, this, m_Handler, &AnimationListener::OnAnimation);
    }
    void OnAnimation(const EVS_RecordT<>&) { m_Trace->push_back("ui AnimationEvent"); }
    std::vector<std::string>* m_Trace;
    EVS_HandlerTemplate<AnimationListener> m_Handler;
};

class InterfaceAnimation : public ::testing::Test
{
protected:
    // Applet A (and B) own an interface each; the trace starts empty after the listener is set.
    InterfaceAnimation()
    {
        m_A.Own(std::make_unique<TraceAnimations>(&m_Trace, "A"));
        m_B.Own(std::make_unique<TraceAnimations>(&m_Trace, "B"));
    }
    // The cast is unchecked and holds because the fixture gives its applets only TraceAnimations.
    // After m_Owned is reset it gives null.
    TraceAnimations* Of(AnswerApplet& applet) { return static_cast<TraceAnimations*>(applet.m_Owned.get()); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // The swap leaves the trace empty, so each comparison sees only the lines since the last
        // one.
        out.swap(m_Trace);
        return out;
    }
    // Every forwarding operation once, with arguments that show they go through unchanged.
    std::vector<int32_t> AskAll(int32_t& playing)
    {
        // A braced list is evaluated from left to right, so the status line always precedes the
        // check line in the trace.
        std::vector<int32_t> answers{m_Ui.InterfaceController_GetAnimationStatus(3),
                                     m_Ui.InterfaceController_CheckAnimation(4, playing)};
        m_Ui.InterfaceController_StartAnimation(5, Text(u"wave"), -1, 2, Text(u"flashback"));
        m_Ui.InterfaceController_StopAnimation(-1);
        return answers;
    }

    // The member order matters. The trace comes first because the listener and both interfaces
    // keep its address, and m_Ui comes before m_Listener, which connects to it. Destruction runs
    // the other way, so the applets go while the controller still lives.
    std::vector<std::string> m_Trace;
    SGI_InterfaceController m_Ui;
    AnimationListener m_Listener{m_Ui, &m_Trace};
    AnswerApplet m_A;
    AnswerApplet m_B;
};

TEST_F(InterfaceAnimation, WithoutAppletStatusAndCheckAnswerZeroAndNothingIsCalledOrConnected)
{
    // An odd start value shows that playing is left alone when there is no interface to fill it.
    int32_t playing = 7;
    EXPECT_EQ(AskAll(playing), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(playing, 7);
    EXPECT_EQ(m_Ui.InterfaceController_GetAnimationInterface(), nullptr);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Of(m_A)->AnimationEvent.Event_GetHandlerCount(), 0);
    EXPECT_EQ(m_A.m_Asked, 0);
}

TEST_F(InterfaceAnimation, RequestsReachTheCurrentAppletsInterfaceAndItsEventsReachTheListeners)
{
    // The event comes from the change of applet itself, before any request has been made.
    m_Ui.InterfaceController_SetCurrentApplet(&m_A);
    EXPECT_EQ(Take(), std::vector<std::string>{"ui AnimationEvent"});
    Of(m_A)->m_Status = 2;
    Of(m_A)->m_Check = 1;
    Of(m_A)->m_Playing = 0;
    int32_t playing = 9;
    // The status 2 and the check 1 come back as set, and playing goes from 9 to 0 through the
    // reference.
    EXPECT_EQ(AskAll(playing), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A status 3", "A check 4 9", "A start 5 wave -1 2 flashback",
                                                "A stop -1"}));
    // Asked once, connected once however often it is asked.
    EXPECT_EQ(m_A.m_Asked, 1);
    EXPECT_EQ(Of(m_A)->AnimationEvent.Event_GetHandlerCount(), 1);
    EXPECT_EQ(m_Ui.InterfaceController_GetAnimationInterface(), Of(m_A));
    // The path under test: the interface's event reaches the controller, which raises its own,
    // which the listener traces.
    Of(m_A)->AnimationEvent.Event_Fire();
    EXPECT_EQ(Take(), std::vector<std::string>{"ui AnimationEvent"});
}

TEST_F(InterfaceAnimation, SettingTheSameAppletAgainEmptiesTheCacheDisconnectsAndRaisesOnce)
{
    m_Ui.InterfaceController_SetCurrentApplet(&m_A);
    // This request makes the connection. Without it, the handler count of 0 further down would
    // hold even if nothing had been disconnected.
    ASSERT_EQ(m_Ui.InterfaceController_GetAnimationInterface(), Of(m_A));
    Take();
    m_Ui.InterfaceController_SetCurrentApplet(&m_A);
    EXPECT_EQ(Take(), std::vector<std::string>{"ui AnimationEvent"});
    EXPECT_EQ(Of(m_A)->AnimationEvent.Event_GetHandlerCount(), 0);
    // Disconnected until the next request.
    Of(m_A)->AnimationEvent.Event_Fire();
    EXPECT_TRUE(Take().empty());
    int32_t playing = 0;
    m_Ui.InterfaceController_CheckAnimation(1, playing);
    // One question before the applet was set again and one after it, since the kept interface was
    // dropped.
    EXPECT_EQ(m_A.m_Asked, 2);
    EXPECT_EQ(Of(m_A)->AnimationEvent.Event_GetHandlerCount(), 1);
    Of(m_A)->AnimationEvent.Event_Fire();
    EXPECT_EQ(Take(), (std::vector<std::string>{"A check 1 0", "ui AnimationEvent"}));
}

TEST_F(InterfaceAnimation, AnAppletWithoutInterfaceOrWithAnotherNodeIsAsWithoutOneUntilItAnswers)
{
    // Read from m_Owned, so it stays valid while the loop replaces m_Answer.
    auto* own = Of(m_A);
    RTTI_Node plain;
    // No own avatar yet (none), then an answer of another class: neither is kept.
    for (RTTI_Node* answer : {static_cast<RTTI_Node*>(nullptr), &plain})
    {
        m_A.m_Answer.Reference_Assign(answer);
        m_Ui.InterfaceController_SetCurrentApplet(&m_A);
        // Drops the line raised by setting the applet, so the empty trace below speaks for the
        // requests alone.
        Take();
        int32_t playing = 5;
        EXPECT_EQ(AskAll(playing), (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(playing, 5);
        EXPECT_EQ(m_Ui.InterfaceController_GetAnimationInterface(), nullptr);
        EXPECT_TRUE(Take().empty());
    }
    // The avatar exists now: the next request finds the interface.
    m_A.m_Answer.Reference_Assign(own);
    // The applet is not set again: a failed lookup is not remembered, so the request asks once
    // more. The 1 is the default m_Status.
    EXPECT_EQ(m_Ui.InterfaceController_GetAnimationStatus(8), 1);
    EXPECT_EQ(Take(), std::vector<std::string>{"A status 8"});
    EXPECT_EQ(own->AnimationEvent.Event_GetHandlerCount(), 1);
}

TEST_F(InterfaceAnimation, AfterTheAppletChangesTheOldInterfacesEventsNoLongerArrive)
{
    m_Ui.InterfaceController_SetCurrentApplet(&m_A);
    // Connects the controller to A, so that A's silence after the change proves a disconnection.
    m_Ui.InterfaceController_StopAnimation(1);
    m_Ui.InterfaceController_SetCurrentApplet(&m_B);
    m_Ui.InterfaceController_StopAnimation(2);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"ui AnimationEvent", "A stop 1", "ui AnimationEvent", "B stop 2"}));
    Of(m_A)->AnimationEvent.Event_Fire();
    EXPECT_TRUE(Take().empty());
    Of(m_B)->AnimationEvent.Event_Fire();
    EXPECT_EQ(Take(), std::vector<std::string>{"ui AnimationEvent"});
    // None clears the applet: nothing is asked or called any more.
    m_Ui.InterfaceController_SetCurrentApplet(nullptr);
    m_Ui.InterfaceController_StopAnimation(3);
    EXPECT_EQ(Take(), std::vector<std::string>{"ui AnimationEvent"});
    // Only the request for "stop 2" asked B; the one after clearing the applet did not.
    EXPECT_EQ(m_B.m_Asked, 1);
}

TEST_F(InterfaceAnimation, ADestroyedAppletOrInterfaceIsNeverAnswered)
{
    // The interface dies while its applet lives: the applet is asked again and answers none.
    m_Ui.InterfaceController_SetCurrentApplet(&m_B);
    ASSERT_EQ(m_Ui.InterfaceController_GetAnimationInterface(), Of(m_B));
    // The applet stays current while its interface goes, so the controller must notice the loss
    // and not return the kept address.
    m_B.m_Owned.reset();
    EXPECT_EQ(m_Ui.InterfaceController_GetAnimationInterface(), nullptr);
    EXPECT_EQ(m_B.m_Asked, 2);

    // The applet dies with its interface.
    auto* applet = new AnswerApplet();
    applet->Own(std::make_unique<TraceAnimations>(&m_Trace, "C"));
    m_Ui.InterfaceController_SetCurrentApplet(applet);
    ASSERT_NE(m_Ui.InterfaceController_GetAnimationInterface(), nullptr);
    // Deleted while it is still the controller's current applet, without setting another one
    // first.
    delete applet;
    Take();
    int32_t playing = 4;
    EXPECT_EQ(m_Ui.InterfaceController_GetAnimationInterface(), nullptr);
    EXPECT_EQ(m_Ui.InterfaceController_CheckAnimation(1, playing), 0);
    EXPECT_EQ(playing, 4);
    EXPECT_TRUE(Take().empty());
}

// The root applet makes the applet it marks current the controller's current applet too, and
// after a completed login shows a buddy's avatar when the controller raises ShowBuddyAvatar.
TEST_F(InterfaceAnimation, TheRootAppletSetsTheCurrentAppletAndTakesShowBuddyAvatar)
{
    // The hook captures this fixture, so it has to be cleared before the test ends.
    TST_GetUiHost().interfaceController = [this] { return &m_Ui; };
    auto* root = new SGX_Tarvo();
    root->Tarvo_Start();
    // Calls the login handler directly in place of a real login.
    root->OnLoginCompletedPRCImplementation(EVS_RecordT<>{});
    root->Tarvo_ApplyCurrentApplet(&m_A, 1);
    // The controller was never given the applet here, so "A stop 6" shows that the root applet
    // passed it on.
    m_Ui.InterfaceController_StopAnimation(6);
    EXPECT_EQ(Take(), (std::vector<std::string>{"ui AnimationEvent", "A stop 6"}));

    m_Ui.ShowBuddyAvatar.Event_Fire(41, Text(u"{\"asset\":\"hug\"}"));
    // The text raised with 41 is found again under 41, its quotes and braces unchanged.
    EXPECT_EQ(Narrow(SGX_PresenceChat::PresenceChat_TakeSetupData(41)), "{\"asset\":\"hug\"}");
    // The root goes before the controller does, so the count of 0 shows that its handler left with
    // it.
    delete root;
    EXPECT_EQ(m_Ui.ShowBuddyAvatar.Event_GetHandlerCount(), 0);
    TST_ClearUiStandIns();
}
} // namespace
