// Windows over UI time: showing and hiding through their transitions, nested windows, disabled
// controls, drawing and picking by state, deferred resources with the clock paused, the layout and
// archive forms, and observers that go away before the windows (and clones) that point at them.
#include "ui/usi_node_window.h"

#include "files/rti_archive.h"
#include "ui/ui_input_support.h"
#include "ui/usi_node_animation.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_tooltip.h"

#include <gtest/gtest.h>

using namespace ui_test;

namespace
{

// A bitmap that traces its draws, resource creations and releases.
class ResourceBitmap : public TestBitmap
{
public:
    void Render() override { Log(Narrow(m_Name) + " render"); }
    void CreateResources(int32_t flag) override
    {
        Log(Narrow(m_Name) + " create");
        if (m_OnCreate) m_OnCreate();
        TestBitmap::CreateResources(flag);
    }
    void ReleaseResources() override { Log(Narrow(m_Name) + " release"); }
    // Runs while the bitmap creates its resources, so a test can let time pass during a load. It
    // is empty by default and tested before the call, because calling an empty std::function
    // throws.
    std::function<void()> m_OnCreate;
};

using Keys = std::vector<std::pair<const char*, const char*>>;
// Each pair is the state left and the state entered: appearing, idling in Normal, and
// disappearing. A TraceAnimation with these keeps its window busy both when it shows and when it
// hides.
const Keys kWindowKeys = {{"BeforeAppear", "Normal"}, {"Normal", "Normal"}, {"Normal", "AfterDisappear"}};

class WindowTest : public InputTest
{
protected:
    void ListenToRoot()
    {
        Listen(m_Root->WindowShowing, m_Root, "Showing", &EventSink::On0);
        Listen(m_Root->WindowShown, m_Root, "Shown", &EventSink::On0);
        Listen(m_Root->WindowHiding, m_Root, "Hiding", &EventSink::On0);
        Listen(m_Root->WindowHidden, m_Root, "Hidden", &EventSink::On0);
        Listen(m_Handler->WindowShown, m_Handler.get(), "handler Shown", &EventSink::OnNode);
        Listen(m_Handler->WindowHidden, m_Handler.get(), "handler Hidden", &EventSink::OnNode);
        m_Root->observer = &m_Observer;
    }

    TraceObserver m_Observer{"root"};
};

TEST_F(WindowTest, AWindowWithoutAnimationsIsShownAtTheNextUpdate)
{
    ListenToRoot();
    m_Handler->ShowRootWindow(1);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWING);
    EXPECT_EQ(m_Handler->inputWindow.Get(), m_Root);
    // The observer hears of each step before the events fire, and the handler's event comes before
    // the window's own. With no transition to wait for, the first update completes the step, even
    // at time 0.
    EXPECT_EQ((Take()), (Trace{"root WindowShowing from Root", "event Showing"}));
    UpdateAt(0.0f);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWN);
    EXPECT_EQ((Take()), (Trace{"root WindowShown from Root", "event handler Shown Root", "event Shown"}));
    UpdateAt(1.0f);
    EXPECT_TRUE(Take().empty());
    m_Handler->HideRootWindow();
    UpdateAt(2.0f);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_HIDDEN);
    EXPECT_EQ((Take()), (Trace{"root WindowHiding from Root", "event Hiding", "root WindowHidden from Root",
                               "event handler Hidden Root", "event Hidden"}));
    EXPECT_EQ(m_Handler->inputWindow.Get(), nullptr);
}

TEST_F(WindowTest, ShowingAndHidingEndWithTheirTransitions)
{
    auto* anim = new TraceAnimation("anim", kWindowKeys, 1.0f);
    Add(m_Root, anim);
    m_Handler->ShowRootWindow(1);
    EXPECT_EQ((Take()), (Trace{"anim BeforeAppear->Normal"}));
    UpdateAt(0.5f);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWING);
    // Hiding during the appear transition starts the disappear one at once.
    m_Root->Hide();
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_HIDING);
    EXPECT_EQ((Take()), (Trace{"anim Normal->AfterDisappear"}));
    UpdateAt(0.75f);
    // Showing during hiding starts the appear transition from where the node stands.
    anim->m_Position.x = 50.0f;
    // The first keyframe of BeforeAppear now stands at 100, which tells the two starts apart: a
    // blend from 50 began where the node was, one from 100 at the start of the transition. The
    // track is released so that the edit counts.
    anim->SequenceList[0]->Keyframes[0].Value.Position.x = 100.0f;
    anim->SequenceList[0]->ReleaseTrack();
    m_Root->Show(1);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWING);
    EXPECT_EQ((Take()), (Trace{"anim BeforeAppear->Normal"}));
    EXPECT_EQ(anim->TransitionBlend.m_Samples[0].Position.x, 50.0f);
    // Shown again at 0.75, the one-second transition ends at 1.75: still running at 1.5, over at
    // 1.76.
    UpdateAt(1.5f);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWING);
    UpdateAt(1.76f);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWN);
    // From hidden the start of the appear transition is applied before it plays.
    m_Root->Hide();
    UpdateAt(3.0f);
    ASSERT_EQ(m_Root->state, USI_Node_Window::STATE_HIDDEN);
    anim->m_Position.x = 50.0f;
    m_Root->Show(1);
    EXPECT_EQ(anim->TransitionBlend.m_Samples[0].Position.x, 100.0f);
}

TEST_F(WindowTest, NestedWindowsShowWhenInitiallyVisibleAndHoldBackTheHiding)
{
    auto* visible = Make<USI_Node_Window>("Window", "Visible");
    auto* invisible = Make<USI_Node_Window>("Window", "Invisible");
    invisible->InitiallyVisible = 0;
    Add(m_Root, visible);
    Add(m_Root, invisible);
    auto* slow = new TraceAnimation("slow", kWindowKeys, 2.0f);
    visible->InsertChild(slow, -1);
    m_Handler->ShowRootWindow(1);
    EXPECT_EQ(visible->state, USI_Node_Window::STATE_SHOWING);
    EXPECT_EQ(visible->exclusiveInput, 0);
    EXPECT_EQ(invisible->state, USI_Node_Window::STATE_HIDDEN);
    // The nested window's transition does not hold back the outer window's showing.
    UpdateAt(0.0f);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWN);
    UpdateAt(2.5f);
    EXPECT_EQ(visible->state, USI_Node_Window::STATE_SHOWN);
    // A window inside a hidden one cannot be shown.
    auto* deep = Make<USI_Node_Window>("Window", "Deep");
    deep->InitiallyVisible = 0;
    invisible->InsertChild(deep, -1);
    deep->Show(0);
    EXPECT_EQ(deep->state, USI_Node_Window::STATE_HIDDEN);

    // Hiding works the other way round from showing: the root waits for the nested window. Hidden
    // from 2.5 on, the inner transition of two seconds ends at 4.5, so both still hide at 3.5 and
    // both are done in the single update at 4.6.
    m_Root->Hide();
    EXPECT_EQ(visible->state, USI_Node_Window::STATE_HIDING);
    UpdateAt(3.5f);
    EXPECT_EQ(visible->state, USI_Node_Window::STATE_HIDING);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_HIDING);
    UpdateAt(4.6f);
    EXPECT_EQ(visible->state, USI_Node_Window::STATE_HIDDEN);
    EXPECT_EQ(m_Root->state, USI_Node_Window::STATE_HIDDEN);
}

TEST_F(WindowTest, ADisabledControlAppearsAndThenTakesItsDisabledLook)
{
    auto* disabled = new TraceControl("D");
    disabled->InsertChild(new TraceAnimation("d", {{"BeforeAppear", "Normal"}, {"Disabled", "Disabled"}}),
                          -1);
    auto* enabled = new TraceControl("E");
    enabled->InsertChild(new TraceAnimation("e", {{"BeforeAppear", "Normal"}, {"Disabled", "Disabled"}}), -1);
    Add(m_Root, disabled);
    Add(m_Root, enabled);
    // The control is disabled before its window is shown. Whatever this logs is thrown away by
    // Take, so the trace below starts with ShowRootWindow.
    disabled->Disable();
    Take();
    m_Handler->ShowRootWindow(1);
    const Trace trace = Take();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], "d BeforeAppear->Normal");
    EXPECT_EQ(trace[1], "d Disabled (Loop)");
    EXPECT_EQ(trace[2], "e BeforeAppear->Normal");
    // The disabled look is applied once more at the end, after the appear transitions have
    // started, so D finishes in it. E must start its appear transition exactly once despite this
    // second round.
    EXPECT_EQ(trace.back(), "d Disabled (Loop)");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "e BeforeAppear->Normal"), 1);
}

TEST_F(WindowTest, OnlyAShownWindowPicksAndAHiddenOneDrawsAndBoxesNothing)
{
    auto* bitmap = new ResourceBitmap();
    bitmap->SetName("B");
    Add(m_Root, bitmap);
    const MAT_CoordinateSystem& identity = MAT_CoordinateSystem::GetStaticIdentity();
    struct Case
    {
        int32_t state;
        bool draws, boxes, picks;
    };
    // The outcomes tell the states apart: 1 is hidden, 2 and 3 are the two transitions, which draw
    // and have a box but take no pick, and 0 is shown. Writing the field directly needs no
    // transition and no update.
    for (const Case& c : {Case{1, false, false, false}, Case{2, true, true, false},
                          Case{3, true, true, false}, Case{0, true, true, true}})
    {
        SCOPED_TRACE(c.state);
        m_Root->state = c.state;
        m_Root->Render();
        EXPECT_EQ(!Take().empty(), c.draws);
        GEO_Box box;
        EXPECT_EQ(m_Root->ComputeBoundingBox(identity, box) != 0, c.boxes);
        EXPECT_EQ(m_Root->PickNode({0, 0, 0}, 0) == bitmap, c.picks);
    }
    // The state is still 0, shown, from the last case, so only the alpha decides here: half of one
    // step of an 8-bit channel counts as invisible.
    m_Root->m_Color.a = 0.5f / 255.0f;
    GEO_Box box;
    EXPECT_EQ(m_Root->ComputeBoundingBox(identity, box), 0);
}

TEST_F(WindowTest, DeferredResourcesLiveWhileVisibleAndLoadOnAStoppedClock)
{
    TestClock clock;
    m_Device->m_ClockFlags = 1;
    m_Device->m_ClockValue = 0.0f;
    auto* bitmap = new ResourceBitmap();
    bitmap->SetName("B");
    // Each creation moves the test clock on by 3000, as a slow load would. The hook holds the
    // local clock by reference, so no creation may happen after the test body ends.
    bitmap->m_OnCreate = [&] { clock.m_Now += 3000; };
    Add(m_Root, bitmap);
    m_Root->DeferredLoading = 1;
    // With deferred loading the call stops at the window; the bitmap creates nothing until the
    // window is shown.
    m_Root->CreateResources(1);
    EXPECT_TRUE(Take().empty());
    clock.m_Now = 1000;
    const float before = m_Device->GetTime();
    m_Handler->ShowRootWindow(1);
    EXPECT_EQ((Take()), (Trace{"B create"}));
    // The clock moved from 1000 to 4000 during the load, yet the device time is the same, so a
    // long load does not make the transitions jump.
    EXPECT_EQ(m_Device->GetTime(), before);
    m_Handler->Update();
    m_Handler->HideRootWindow();
    EXPECT_TRUE(Take().empty());
    m_Handler->Update();
    // The window's own release reaches the bitmap, and so does the unloading walk.
    EXPECT_EQ((Take()), (Trace{"B release", "B release"}));
    EXPECT_EQ(m_Device->GetTime(), before);
}

TEST_F(WindowTest, WithoutAHandlerAWindowNeverFinishes)
{
    // Never added to a handler's tree, the window enters each transition but Update cannot
    // complete it in either direction. No parent owns it, so the test deletes it.
    auto* loose = Make<USI_Node_Window>("Window", "Loose");
    loose->Show(1);
    loose->Update();
    EXPECT_EQ(loose->state, USI_Node_Window::STATE_SHOWING);
    loose->Hide();
    loose->Update();
    EXPECT_EQ(loose->state, USI_Node_Window::STATE_HIDING);
    delete loose;
}

TEST_F(WindowTest, ObserversSeeInputAndExclusiveWindowsKeepItFromTheirParents)
{
    auto* inner = Make<USI_Node_Window>("Window", "Inner");
    Add(m_Root, inner);
    m_Root->observer = &m_Observer;
    TraceObserver innerObserver("inner");
    inner->observer = &innerObserver;
    USI_InputEvent event;
    event.type = 13;
    EXPECT_EQ(inner->ProcessInputEvent(event), 1);
    // The event climbs from the inner window to the root, each observer hearing it in turn. An
    // exclusive window ends the climb, and the answer is then that of its own observer alone, as
    // the 0 below shows.
    EXPECT_EQ((Take()), (Trace{"inner:13", "root:13"}));
    inner->exclusiveInput = 1;
    EXPECT_EQ(inner->ProcessInputEvent(event), 1);
    EXPECT_EQ((Take()), (Trace{"inner:13"}));
    innerObserver.m_InputAnswer = 0;
    EXPECT_EQ(inner->ProcessInputEvent(event), 0);
}

TEST_F(WindowTest, AnObserverThatGoesIsForgottenByItsWindowAndTheClones)
{
    auto* observer = new TraceObserver("gone");
    auto* inner = Make<USI_Node_Window>("Window", "Inner");
    Add(m_Root, inner);
    inner->observer = observer;
    // The clone takes over the observer pointer and is also entered in the observer's list, hence
    // the count of 2. Without that entry the observer could not clear the clone's pointer when it
    // is deleted.
    auto clone = Own(m_Device->CloneObject(inner));
    auto* copy = USI_Node_Window::DynamicCast(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->observer.Get(), observer);
    EXPECT_EQ(observer->GetWindowCount(), 2);
    delete observer;
    EXPECT_EQ(inner->observer.Get(), nullptr);
    EXPECT_EQ(copy->observer.Get(), nullptr);
    // Both windows deliver without it (a call into the gone observer fails under the sanitizer).
    USI_InputEvent event;
    EXPECT_EQ(copy->ProcessInputEvent(event), 1);
    m_Handler->SendNotificationEvent(u"ButtonPressed", inner);
    // A window that goes first leaves the observer's list.
    TraceObserver kept("kept");
    copy->observer = &kept;
    clone.reset();
    m_Device->GarbageCollect();
    EXPECT_EQ(kept.GetWindowCount(), 0);
}

TEST_F(WindowTest, TheFlagsTravelAsPropertiesAndInTheArchive)
{
    m_Root->InitiallyVisible = 0;
    m_Root->DeferredLoading = 1;
    const std::string text = SaveTree(m_Root);
    EXPECT_NE(text.find("InitiallyVisible_Enum = \"False\""), std::string::npos) << text;
    EXPECT_NE(text.find("DeferredLoading_Enum = \"True\""), std::string::npos) << text;
    auto loaded = Own(LoadTree(m_Device, text));
    auto* window = USI_Node_Window::DynamicCast(loaded.get());
    EXPECT_EQ(window->InitiallyVisible, 0);
    EXPECT_EQ(window->DeferredLoading, 1);
    EXPECT_EQ(window->state, USI_Node_Window::STATE_HIDDEN);

    USI_Node_Window read;
    RoundTrip(m_Root, read);
    EXPECT_EQ(read.InitiallyVisible, 0);
    EXPECT_EQ(read.DeferredLoading, 1);

    USI_Node::StateList states;
    m_Root->CollectStates(states);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(Narrow(states[1].stateLeft) + ">" + Narrow(states[1].stateEntered), "BeforeAppear>Normal");
    EXPECT_EQ(Narrow(states[2].stateLeft) + ">" + Narrow(states[2].stateEntered), "Normal>AfterDisappear");
}

// A leaf that updates on every walk and runs its action once.
class WindowWalkLeaf : public TestBitmap
{
public:
    void Update() override
    {
        // The action leaves the member before it runs, so a walk started from inside the action
        // cannot run it again. Setting the member to null is needed because a moved-from
        // std::function has unspecified content.
        const std::function<void()> action = std::move(m_Action);
        m_Action = nullptr;
        if (action) action();
    }
    std::function<void()> m_Action;
};

// Windows, animations, buttons and tool tips update on their own only in some states; while quiet
// the update walk leaves them out, and entering such a state (also from a node updated before them
// in the same walk) brings them into the walk again.
TEST_F(WindowTest, QuietNodesJoinTheUpdateWalkWhenTheyEnterAnUpdatingState)
{
    m_Root->observer = &m_Observer;
    auto* outer = Make("Group", "outer");
    auto* leaf = new WindowWalkLeaf();
    leaf->SetName("leaf");
    auto* nested = Make<USI_Node_Window>("Window", "nested");
    auto* anim = Make<USI_Node_Animation>("Animation", "anim");
    anim->TransitionLength = 0.0f;
    auto* move = new USI_Node_Animation::Sequence();
    move->StateStart = "Normal";
    move->StateEnd = "Moved";
    for (float t : {0.0f, 1.0f})
    {
        USI_Node_Animation::Keyframe frame;
        frame.Time = t;
        frame.Value.Position = {8.0f * t, 0.0f, 0.0f};
        move->Keyframes.Array_Append(frame);
    }
    anim->AddSequence(move);
    auto* button = Make<USI_Node_Button>("Button", "B");
    button->RepeatDelay = 0.2f;
    button->RepeatInterval = 0.1f;
    Add(m_Root, outer);
    // The order counts: the leaf is walked before the nested window, the animation and the button,
    // so its action can wake a node that comes later in the same walk.
    Add(outer, leaf);
    Add(outer, nested);
    Add(outer, anim);
    Add(outer, button);
    m_Handler->ShowRootWindow(0);
    // Three updates let both windows finish showing and fall quiet; only then do the steps below
    // test waking.
    for (float t : {0.0f, 0.5f, 1.0f}) UpdateAt(t);
    ASSERT_EQ(m_Root->state, USI_Node_Window::STATE_SHOWN);
    ASSERT_EQ(nested->state, USI_Node_Window::STATE_SHOWN);
    Take();

    nested->Hide();
    UpdateAt(2.0f);
    EXPECT_EQ(nested->state, USI_Node_Window::STATE_HIDDEN);
    nested->Show(0);
    UpdateAt(3.0f);
    EXPECT_EQ(nested->state, USI_Node_Window::STATE_SHOWN);
    // Hidden by a node walked before it: hidden within the same walk, as the full walk does.
    leaf->m_Action = [nested] { nested->Hide(); };
    UpdateAt(4.0f);
    EXPECT_EQ(nested->state, USI_Node_Window::STATE_HIDDEN);

    // Only the clock moves, with no walk, so the sequence starts at 5.0. At 5.5 it is half done
    // and x is 4; 6.5 is past its end, which leaves x at 8 and clears CurrentSequence.
    SetTime(5.0f);
    anim->StartSequence(u"Normal", u"Moved");
    UpdateAt(5.5f);
    EXPECT_EQ(anim->m_Position.x, 4.0f);
    UpdateAt(6.5f);
    EXPECT_EQ(anim->m_Position.x, 8.0f);
    EXPECT_EQ(anim->CurrentSequence, nullptr);

    SetTime(7.0f);
    button->Press();
    Take();
    UpdateAt(7.5f);
    // Half a second after the press, the delay of 0.2 and several intervals of 0.1 have passed,
    // yet one update sends a single pair of released and pressed.
    EXPECT_EQ((Take()), (Trace{"root ButtonReleased from B", "root ButtonPressed from B"}));
    button->Release(0, 0);
    UpdateAt(8.0f);
    Take();
    UpdateAt(9.0f);
    EXPECT_TRUE(Take().empty());
}

// A leaf that logs its updates.
class LoggingLeaf : public TestBitmap
{
public:
    explicit LoggingLeaf(const char* name) { SetName(name); }
    void Update() override { Log(Narrow(m_Name) + " update"); }
};

// Quiet windows, tool tips and animations pass the walk on to what updates below them after every
// change there (an emptied slot is compacted on the way), and a quiet window or tool tip takes its
// handler as the walk passes, as a busy one does.
TEST_F(WindowTest, QuietWindowsToolTipsAndAnimationsPassTheWalkOnAndTakeTheirHandler)
{
    auto* tip = Make<USI_Node_ToolTip>("ToolTip", "tip");
    auto* inner = Make<USI_Node_Window>("Window", "inner");
    auto* anim = Make<USI_Node_Animation>("Animation", "anim");
    Add(m_Root, tip);
    Add(tip, inner);
    Add(inner, anim);
    // The tree is a chain of root, tool tip, window, animation and group. The group only fills a
    // slot, so the animation counts one child before any leaf is added.
    Add(anim, Make("Group", "plain"));
    m_Handler->ShowRootWindow(0);
    UpdateAt(0.0f);
    ASSERT_EQ(inner->state, USI_Node_Window::STATE_SHOWN);
    Take();
    LoggingLeaf* x = new LoggingLeaf("x");
    LoggingLeaf* y = new LoggingLeaf("y");
    // The steps run in order and build on each other: y stays until it is taken out, z until the
    // end. animChildren counts the slots after the walk, so a destroyed leaf must have had its
    // slot removed by then.
    const struct
    {
        const char* step;
        std::function<void()> change;
        Trace updated;
        size_t animChildren;
    } steps[] = {
        {"nothing below updates", [] {}, {}, 1},
        {"a leaf under the animation", [&] { Add(anim, x); }, {"x update"}, 2},
        {"the leaf destroyed in place", [&] { delete x; }, {}, 1},
        {"a leaf under the window, before the animation", [&] { inner->InsertChild(y, 0); }, {"y update"}, 1},
        {"a leaf under the tool tip, after the window",
         [&] { tip->InsertChild(new LoggingLeaf("z"), -1); },
         {"y update", "z update"},
         1},
        {"the window's leaf taken out",
         [&]
         {
             // Taken out of the tree, y belongs to the test again and has to be deleted by it; x
             // was deleted while still in its slot.
             inner->RemoveChild(y);
             delete y;
         },
         {"z update"},
         1},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        step.change();
        // The time is the same for each step, so no transition or repeat can be the reason for an
        // update; only the change can.
        UpdateAt(1.0f);
        EXPECT_EQ(Take(), step.updated);
        EXPECT_EQ(anim->m_Children.size(), step.animChildren);
    }
    // Both walked again (the window for a leaf of its own), with their handlers released.
    inner->InsertChild(new LoggingLeaf("w"), -1);
    // The handlers are dropped after the leaf went in, and the asserts make sure they are null, so
    // the ones found after the update can only come from the walk itself.
    USI_Node::ReleaseHandlerReferences(tip);
    USI_Node::ReleaseHandlerReferences(inner);
    ASSERT_EQ(tip->m_HandlerReference.Get(), nullptr);
    ASSERT_EQ(inner->m_HandlerReference.Get(), nullptr);
    UpdateAt(2.0f);
    EXPECT_EQ(Take(), (Trace{"w update", "z update"}));
    EXPECT_EQ(tip->m_HandlerReference.Get(), m_Handler.get());
    EXPECT_EQ(inner->m_HandlerReference.Get(), m_Handler.get());
    EXPECT_EQ(inner->state, USI_Node_Window::STATE_SHOWN);
}

} // namespace
