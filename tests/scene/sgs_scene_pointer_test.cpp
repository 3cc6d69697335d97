// A scene's pointer input as event traces: presses, deferred releases, clicks, double clicks, drags,
// tap and pan gestures, with the member channels they move members through.
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_input.h"
#include "scene_world.h"
#include "window/aio_input.h"
#include "scene/sgs_scene_switches.h"
#include "support/scene_host_stand_ins.h"

#include <sstream>

namespace
{
// Writes the scene's pointer events and its members' picked, selected and dragged channels.
class PointerTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(PointerTrace, "PointerTrace", RTTI_Node)

public:
    // Gives each event a handler object of its own, slots 0 to 12. Another event needs another
    // slot and a larger m_Handlers. The wheel test calls this a second time, for a scene of its
    // own.
    void Watch(SGS_Scene* scene)
    {
        EVS_Connect(scene->MousePressed, scene, this, m_Handlers[0], &PointerTrace::OnPressed);
        EVS_Connect(scene->MouseReleased, scene, this, m_Handlers[1], &PointerTrace::OnReleased);
        EVS_Connect(scene->MouseSingleClicked, scene, this, m_Handlers[2], &PointerTrace::OnSingle);
        EVS_Connect(scene->MouseDoubleClicked, scene, this, m_Handlers[3], &PointerTrace::OnDouble);
        EVS_Connect(scene->MouseDragged, scene, this, m_Handlers[4], &PointerTrace::OnDragged);
        EVS_Connect(scene->MouseMoved, scene, this, m_Handlers[5], &PointerTrace::OnMoved);
        EVS_Connect(scene->MouseWheeled, scene, this, m_Handlers[6], &PointerTrace::OnWheeled);
        EVS_Connect(scene->GestureTap, scene, this, m_Handlers[7], &PointerTrace::OnGesture);
        // Taps and pans share one method, so the message type in the line is what tells them
        // apart.
        EVS_Connect(scene->GesturePan, scene, this, m_Handlers[8], &PointerTrace::OnGesture);
        EVS_Connect(scene->MemberPicked, scene, this, m_Handlers[9], &PointerTrace::OnPicked);
        EVS_Connect(scene->MemberSelected, scene, this, m_Handlers[10], &PointerTrace::OnSelected);
        EVS_Connect(scene->MemberDragged, scene, this, m_Handlers[11], &PointerTrace::OnMemberDragged);
        EVS_Connect(scene->UserInputTouch, scene, this, m_Handlers[12], &PointerTrace::OnTouch);
    }

    void OnPressed(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& r) { Add("pressed", r.Arg<0>()); }
    void OnReleased(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& r) { Add("released", r.Arg<0>()); }
    void OnSingle(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& r) { Add("single", r.Arg<0>()); }
    void OnDouble(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& r) { Add("double", r.Arg<0>()); }
    // A line reads button, transition, position, movement since the last one and press position,
    // as in "drag 0 1 at 14,10 by 2,-2 from 10,10". In the traces transition 1 is the begin, 2
    // goes on and 3 is the end. Whole coordinates print without decimals.
    void OnDragged(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, SGS_Member::STATE_TRANSITION, MAT_Vector2,
                                     MAT_Vector2, MAT_Vector2>& r)
    {
        std::ostringstream out;
        out << "drag " << r.Arg<0>() << " " << r.Arg<1>() << " at " << r.Arg<2>().x << "," << r.Arg<2>().y << " by "
            << r.Arg<3>().x << "," << r.Arg<3>().y << " from " << r.Arg<4>().x << "," << r.Arg<4>().y;
        m_Lines.push_back(out.str());
    }
    // The second argument is left out of the trace.
    void OnMoved(const EVS_RecordT<MAT_Vector2, uint32_t>& r)
    {
        std::ostringstream out;
        out << "moved " << r.Arg<0>().x << "," << r.Arg<0>().y;
        m_Lines.push_back(out.str());
    }
    void OnWheeled(const EVS_RecordT<PIG_Point>& r) { Add("wheeled", r.Arg<0>().y); }
    void OnGesture(const EVS_RecordT<const OS_InputMessage*>& r) { Add("gesture", r.Arg<0>()->m_Type); }
    // Connected but silent, so touch events add no line to the expected traces.
    void OnTouch(const EVS_RecordT<const OS_InputMessage*>&) {}
    void OnPicked(const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& r)
    {
        Channel("picked", r.Arg<0>(), r.Arg<1>(), r.Arg<2>());
    }
    void OnSelected(const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& r)
    {
        Channel("selected", r.Arg<0>(), r.Arg<1>(), r.Arg<2>());
    }
    void OnMemberDragged(const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& r)
    {
        Channel("dragged", r.Arg<0>(), r.Arg<1>(), r.Arg<2>());
    }

    void Add(const char* what, int value) { m_Lines.push_back(std::string(what) + " " + std::to_string(value)); }
    // Shared by the three channel events: "picked probe-a 1 0" is the channel, the member, the
    // transition and the button. It reads the member's name, so it needs a member that is not
    // null.
    void Channel(const char* what, SGS_Member* member, int state, int button)
    {
        m_Lines.push_back(std::string(what) + " " + Narrow(member->Node_GetName()) + " " + std::to_string(state) +
                          " " + std::to_string(button));
    }
    // The lines since the last take.
    std::vector<std::string> Take() { return std::exchange(m_Lines, {}); }

private:
    std::vector<std::string> m_Lines;
    EVS_HandlerTemplate<PointerTrace> m_Handlers[13];
};

// Writes the messages that pass it with their headers.
class PointerRouter : public SGS_SceneInput::InputRouter
{
public:
    // The log is borrowed and has to outlive the router, so a test declares it first.
    explicit PointerRouter(std::vector<std::string>* log) : InputRouter(u"PointerRouter"), m_Log(log) {}
    int32_t InputRouter_Route(const OS_InputMessage* message, const uint32_t* header) override
    {
        // Writes type and header. Tick queues with header 0, so another value marks a message that
        // did not come from the test.
        m_Log->push_back("route " + std::to_string(message->m_Type) + "/" + std::to_string(*header));
        // 0 lets the message go on to the scene; the click behind it still shows in the trace.
        return 0;
    }
    std::vector<std::string>* m_Log;
};

// Runs one scene with one probe that may enter every channel, and turns input into text. A test
// sets the member under the pointer with Touch, sends messages with Tick and compares the lines
// that come back. Time passes in beats, so waiting for a double click interval means running
// beats.
class ScenePointerTest : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        StartRenderer();
        // The controller's pointer scene keeps the member under the pointer touched.
        m_Controller =
            static_cast<SGS_SceneController*>(m_Factory.Node_Create(u"sgs_scenecontroller", u"controller", 0));
        ASSERT_NE(m_Controller, nullptr);
        // The host asks through this function and gets whatever m_Controller holds at the time of
        // the call.
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        m_Scene = MakeScene(0);
        ASSERT_NE(m_Scene, nullptr);
        m_Probe = MakeProbe(m_Scene, u"a");
        ASSERT_NE(m_Probe, nullptr);
        m_Probe->Member_SetFlags(0x7F); // hit, touched, hovered, picked, selected, dragged, focused
        m_Trace.Watch(m_Scene);
        // Raising the viewport gives the scene the input focus. The focus test raises another
        // scene's viewport to take it away again.
        m_Scene->Scene_GetViewport()->Viewport_Raise(1);
        m_Controller->SceneController_SetPointerScene(m_Scene);
        AIO_Input::GetStatic()->Input_SetOptions(0);
    }
    void TearDown() override
    {
        // The input object is shared by the tests, so an option such as OPTION_TOUCH_MODE would
        // carry over into the next one. SetUp clears it for the same reason.
        AIO_Input::GetStatic()->Input_SetOptions(0);
        // A failed assertion in SetUp can leave this null. The controller goes before the base
        // class tears down the world it was made in.
        if (m_Controller) DeleteNode(m_Controller);
        SceneWorld::TearDown();
    }

    // The member under the pointer, as the controller's pick leaves it.
    void Touch(SGS_Member* member)
    {
        // Stands in for a hit test: the pick and the touched channel must name the same member.
        // Null means that the pointer is over nothing.
        m_Scene->Scene_GetPick().m_Member.Reference_Assign(member);
        m_Scene->Scene_SetInputFocus(SGS_Member::CH_TOUCHED, member);
    }
    // Queues the messages and runs one beat; the trace of that beat.
    std::vector<std::string> Tick(std::initializer_list<OS_InputMessage> messages = {})
    {
        // Messages of one call are handled in the same beat and share one trace. Messages sent in
        // separate calls lie at least a beat apart, which counts towards the double click
        // interval.
        for (const OS_InputMessage& message : messages)
        {
            const uint32_t header = 0;
            m_Scene->Scene_GetInput().SceneInput_Enqueue(&message, &header);
        }
        Beat(m_Scene, ++m_Beat);
        return m_Trace.Take();
    }
    // Runs beats until one has a trace, at most the count; the trace and the beats it took.
    std::vector<std::string> WaitForTrace(int count, int& beats)
    {
        // The count includes the beat that brought the trace. If none comes, the result is empty
        // and beats ends at count + 1.
        for (beats = 1; beats <= count; ++beats)
        {
            std::vector<std::string> lines = Tick();
            if (!lines.empty()) return lines;
        }
        return {};
    }
    static OS_InputMessage At(OS_InputMessage::MESSAGE_TYPE type, float x, float y)
    {
        return OS_InputMessage(MAT_Vector2{x, y}, type);
    }

    using M = OS_InputMessage;
    using Lines = std::vector<std::string>;
    SGS_SceneController* m_Controller = nullptr;
    SGS_Scene* m_Scene = nullptr;
    TST_Probe* m_Probe = nullptr;
    PointerTrace m_Trace;
    // The last beat run. Tick raises it first, so numbering starts at 1 and goes on when a test
    // changes to another scene.
    uint32_t m_Beat = 0;
};
} // namespace

TEST(ScenePick, ButtonTypesOfTheMessageTypes)
{
    for (int32_t type = 0; type <= 56; ++type)
    {
        SCOPED_TRACE(type);
        // Each button has two message types, its release and its press; for the right button, 2,
        // these are 5 and 6. Here 3 means no button, while the state queries of the pick take 3 as
        // any button.
        const int expected = type == 2 || type == 3 ? 0 : type == 8 || type == 9 ? 1 : type == 5 || type == 6 ? 2 : 3;
        EXPECT_EQ(SGS_ScenePick::ScenePick_GetButtonType(type), expected);
    }
}

// Drives the pick without a scene, so the times and positions are the ones passed in here.
TEST(ScenePick, ButtonStateQueriesCapturesAndIntervals)
{
    SGS_ScenePick pick;
    pick.m_DoubleClickIntervals[0] = 0.3f;
    pick.m_DragThreshold = 4.0f;
    pick.ScenePick_Press(0, {10, 10}, {2, 3}, 1.0f, nullptr);
    EXPECT_EQ(pick.ScenePick_IsDown(0), 1);
    EXPECT_EQ(pick.ScenePick_IsDown(3), 1);
    EXPECT_EQ(pick.ScenePick_IsDown(1), 0);
    // The last argument defers the release: it is noted as pending, and the one with 0 further
    // down completes it.
    pick.ScenePick_Release(0, {10, 10}, {2, 3}, 1);
    EXPECT_EQ(pick.ScenePick_IsReleasePending(3), 1);
    // A release takes no time, so the interval runs from press to press: 1.3 less 1.0. As floats
    // that comes out just below 0.3, so the line does not settle whether the exact limit counts.
    pick.ScenePick_Press(0, {10, 10}, {2, 3}, 1.3f, nullptr); // within 0.3 s: a double click
    EXPECT_EQ(pick.ScenePick_IsDoubleClick(0), 1);
    MAT_Vector2 at;
    // The second vector of the press is taken off the position: 10 - 2 = 8 and 10 - 3 = 7.
    pick.ScenePick_GetPressPosition(at, 0, 1);
    EXPECT_EQ(at.x, 8.0f);
    EXPECT_EQ(at.y, 7.0f);
    // While the first release is pending the button does not drag.
    pick.ScenePick_Move({20, 10}, {2, 3});
    EXPECT_EQ(pick.ScenePick_IsDragging(0), 0);
    pick.ScenePick_Release(0, {20, 10}, {2, 3}, 0);
    EXPECT_EQ(pick.ScenePick_IsDown(3), 0);
    EXPECT_EQ(pick.ScenePick_IsDoubleClick(0), 0);
    // 5.0 less 1.3 is far beyond the interval, so this press starts a new single click.
    pick.ScenePick_Press(0, {10, 10}, {2, 3}, 5.0f, nullptr);
    EXPECT_EQ(pick.ScenePick_IsDoubleClick(0), 0);
    // Moved by 3 and 2, a distance of about 3.6. The threshold applies to the length and not to
    // the sum, which would be 5.
    pick.ScenePick_Move({13, 12}, {2, 3}); // below the threshold of 4
    EXPECT_EQ(pick.ScenePick_IsDragging(0), 0);
    pick.m_DragThreshold = 4.0f;
    // Exactly 4 from the press, so the threshold itself already counts as a drag. The distance is
    // taken from the press and not from the last move, which was closer.
    pick.ScenePick_Move({14, 10}, {2, 3});
    EXPECT_EQ(pick.ScenePick_IsDragging(0), 1);
    // The drag has only just begun, so the state before this move still says no.
    EXPECT_EQ(pick.ScenePick_WasDragging(0), 0);
    pick.ScenePick_ReleaseAll();
    EXPECT_EQ(pick.ScenePick_IsDown(3), 0);
    EXPECT_EQ(pick.ScenePick_IsReleasePending(3), 0);
    // Releasing everything ends the drag and leaves a mark. Taking it with 1 removes it, so the
    // second call finds nothing; other tests pass 0 to look without removing.
    EXPECT_EQ(pick.ScenePick_TakeDragEnded(3, 1), 1);
    EXPECT_EQ(pick.ScenePick_TakeDragEnded(3, 1), 0);

    pick.ScenePick_SetDoubleClickInterval(1, -2.0f);
    // A negative interval is not stored; the button has 0.3 afterwards.
    EXPECT_EQ(pick.m_DoubleClickIntervals[1], 0.3f);
    pick.ScenePick_SetDoubleClickInterval(3, 1.0f); // no such button: nothing

    DAB_Factory factory;
    DAB_Node* notMember = factory.Node_Create(u"dab_node", u"n", 0);
    // A capture holds members only, so a plain node reads back as null. The two lines after that
    // pass indexes out of range, which give null as well.
    pick.ScenePick_SetCapturedMember(0, 0, notMember);
    EXPECT_EQ(pick.ScenePick_TakeCapturedMember(0, 0, 1), nullptr);
    EXPECT_EQ(pick.ScenePick_TakeCapturedMember(4, 0, 1), nullptr);
    EXPECT_EQ(pick.ScenePick_TakeCapturedMember(0, 3, 1), nullptr);
    factory.Factory_DeleteNode(&notMember, 0, 1);
}

TEST_F(ScenePointerTest, AClickSelectsWhenTheDoubleClickIntervalHasPassed)
{
    Touch(m_Probe);
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(0, 0.3f);
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10)}), (Lines{"pressed 0", "picked probe-a 1 0"}));
    // The selection and the end of the pick have to wait, because a second press could still turn
    // this into a double click.
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONUP, 10, 10)}), (Lines{"released 0"}));
    EXPECT_EQ(m_Scene->Scene_GetPick().ScenePick_IsReleasePending(0), 1);
    int beats = 0;
    EXPECT_EQ(WaitForTrace(20, beats), (Lines{"selected probe-a 1 0", "picked probe-a 3 0", "single 0"}));
    // 0.3 s at 30 beats a second, and one more beat for the message to come back.
    EXPECT_GE(beats, 9);
    EXPECT_LE(beats, 11);
    EXPECT_EQ(m_Scene->Scene_GetPick().ScenePick_IsDown(3), 0);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_SELECTED), m_Probe);

    // With interval 0 all of it comes with the release; the member stays selected.
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(0, 0.0f);
    // Transition 2 for the selection, because the member is still selected from the first click.
    // The release line comes last here, whereas a deferred release writes it before the click.
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10), At(M::MT_MOUSELBUTTONUP, 10, 10)}),
              (Lines{"pressed 0", "picked probe-a 1 0", "selected probe-a 2 0", "picked probe-a 3 0", "single 0",
                     "released 0"}));
    // A click beside the member picks nothing and takes the selection away.
    Touch(nullptr);
    // Nothing is under the pointer, so no picked lines appear, and transition 3 tells the selected
    // member that it has lost the selection.
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONDOWN, 50, 50), At(M::MT_MOUSELBUTTONUP, 50, 50)}),
              (Lines{"pressed 0", "selected probe-a 3 0", "single 0", "released 0"}));
}

TEST_F(ScenePointerTest, ADoubleClickNeitherClicksNorSelects)
{
    Touch(m_Probe);
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(0, 0.3f);
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10), At(M::MT_MOUSELBUTTONUP, 10, 10)}),
              (Lines{"pressed 0", "picked probe-a 1 0", "released 0"}));
    // No second picked line: the member has stayed picked since the first press, as that release
    // is still pending.
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10)}), (Lines{"pressed 0", "double 0"}));
    // The release after a double click is not deferred. It ends the pick but sends neither a click
    // nor a selection.
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONUP, 10, 10)}), (Lines{"picked probe-a 3 0", "released 0"}));
    // The first release's timer comes back to a button that is up: nothing happens.
    int beats = 0;
    // 15 beats are more than the 10 the timer needs, so it has fired by the end of the wait.
    EXPECT_EQ(WaitForTrace(15, beats), Lines{});
    EXPECT_EQ(m_Scene->Scene_FindTimer(MOS_StringT<24, 1>(u"MouseReleased")), nullptr);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_SELECTED), nullptr);
}

TEST_F(ScenePointerTest, ADragCarriesThePressedMemberAndStillClicks)
{
    Touch(m_Probe);
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(0, 0.3f);
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10)}), (Lines{"pressed 0", "picked probe-a 1 0"}));
    // Below the threshold of 4 pixels nothing drags.
    EXPECT_EQ(Tick({At(M::MT_MOUSEMOVE, 12, 12)}), (Lines{"moved 12,12"}));
    // The move to 12,12 was about 2.8 away from the press and this one is exactly 4, so the drag
    // begins. The movement 2,-2 counts from the last move, the origin stays at the press.
    EXPECT_EQ(Tick({At(M::MT_MOUSEMOVE, 14, 10)}),
              (Lines{"moved 14,10", "dragged probe-a 1 0", "drag 0 1 at 14,10 by 2,-2 from 10,10"}));
    EXPECT_EQ(Tick({At(M::MT_MOUSEMOVE, 20, 10)}),
              (Lines{"moved 20,10", "dragged probe-a 2 0", "drag 0 2 at 20,10 by 6,0 from 10,10"}));
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_DRAGGED), m_Probe);
    // After a drag the release is carried out at once despite the interval, and the click selects
    // nothing. The drag's end follows the release because the drag update runs after the button
    // messages.
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONUP, 20, 10)}),
              (Lines{"picked probe-a 3 0", "single 0", "released 0", "drag 0 3 at 20,10 by 0,0 from 10,10",
                     "dragged probe-a 3 0"}));
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_DRAGGED), nullptr);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_SELECTED), nullptr);
    // The drag's end was taken by the drag update.
    EXPECT_EQ(m_Scene->Scene_GetPick().ScenePick_TakeDragEnded(3, 0), 0);
}

TEST_F(ScenePointerTest, MovesWhileAReleaseIsPendingAreDropped)
{
    Touch(m_Probe);
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(0, 0.3f);
    // Press and release in one beat leave the button waiting for its interval; what the next two
    // ticks send falls into that time.
    Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10), At(M::MT_MOUSELBUTTONUP, 10, 10)});
    EXPECT_EQ(Tick({At(M::MT_MOUSEMOVE, 40, 40)}), Lines{});
    EXPECT_EQ(Tick({At(M::MT_MOUSELEAVE, 0, 0)}), Lines{});
    int beats = 0;
    // Called to let the interval run out; the trace of the click itself is not checked here.
    WaitForTrace(15, beats);
    EXPECT_EQ(Tick({At(M::MT_MOUSEMOVE, 40, 40)}), (Lines{"moved 40,40"}));
}

TEST_F(ScenePointerTest, APressOnASceneWindowReleasesAtOnce)
{
    // Makes the probe count as a scene window. The same input with the same interval is deferred
    // for other members.
    SGS_GetSceneServices().sceneWindowClass = TST_Probe::GetStaticClass();
    Touch(m_Probe);
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(0, 0.3f);
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10), At(M::MT_MOUSELBUTTONUP, 10, 10)}),
              (Lines{"pressed 0", "picked probe-a 1 0", "selected probe-a 1 0", "picked probe-a 3 0", "single 0",
                     "released 0"}));
    EXPECT_EQ(m_Scene->Scene_FindTimer(MOS_StringT<24, 1>(u"MouseReleased")), nullptr);
}

TEST_F(ScenePointerTest, TheDeferredReleasePassesTheRoutersAgain)
{
    std::vector<std::string> routed;
    PointerRouter router(&routed);
    m_Scene->Scene_GetInput().SceneInput_AddRouter(&router, 0);
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(2, 0.3f);
    // Nothing is touched, so the traces hold no picked or selected lines.
    Tick({At(M::MT_MOUSERBUTTONDOWN, 10, 10), At(M::MT_MOUSERBUTTONUP, 10, 10)});
    int beats = 0;
    EXPECT_EQ(WaitForTrace(15, beats), (Lines{"single 2"}));
    // Type 6 is the press and 5 the release. The release comes a second time, now with header 1,
    // when its timer has run out, so a router that stops messages can also stop a deferred
    // release.
    EXPECT_EQ(routed, (std::vector<std::string>{"route 6/0", "route 5/0", "route 5/1"}));
}

TEST_F(ScenePointerTest, LosingTheFocusReleasesEverything)
{
    Touch(m_Probe);
    // Leaves two things to clear up: a left drag, 20 pixels from its press, and a right button
    // that is down.
    Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10), At(M::MT_MOUSEMOVE, 30, 10), At(M::MT_MOUSERBUTTONDOWN, 30, 10)});
    SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    ASSERT_EQ(pick.ScenePick_IsDragging(0), 1);
    ASSERT_EQ(pick.ScenePick_IsDown(2), 1);
    SGS_Scene* other = MakeScene(0, u"other");
    m_Trace.Take();
    // The release happens inside this call, with no beat in between. The trace shows the channels
    // being left, but no released or single line.
    other->Scene_GetViewport()->Viewport_Raise(1);
    EXPECT_EQ(m_Trace.Take(), (Lines{"picked probe-a 3 0", "picked probe-a 3 2", "dragged probe-a 3 0"}));
    EXPECT_EQ(pick.ScenePick_IsDown(3), 0);
    EXPECT_EQ(pick.ScenePick_IsDragging(3), 0);
    // The 0 leaves the mark of the ended drag in place, and the next beat turns it into the drag
    // line with transition 3 below.
    EXPECT_EQ(pick.ScenePick_TakeDragEnded(0, 0), 1);
    EXPECT_EQ(pick.m_PressedMembers[0].Get(), nullptr);
    EXPECT_EQ(pick.m_DraggedMembers[0].Get(), nullptr);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_DRAGGED), nullptr);
    // The picked channel exists once per button; adding 2 gives the one of the right button.
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_PICKED + 2), nullptr);
    // The releases that come later find no button down.
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONUP, 30, 10)}), (Lines{"released 0", "drag 0 3 at 30,10 by 0,0 from 10,10"}));
}

TEST_F(ScenePointerTest, TapsMakeUpMouseMessagesWithoutDrags)
{
    Touch(m_Probe);
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(0, 0.0f);
    OS_InputMessage wait = At(M::MT_GESTURE_TAP_WAIT_FOR_BEGIN, 0, 0);
    // The position of a tap is read from this point. The 0,0 passed to At does not show up in any
    // trace.
    wait.m_PointerPoints[5] = {10, 10};
    OS_InputMessage begin = At(M::MT_GESTURE_TAP_BEGIN, 0, 0);
    begin.m_PointerPoints[5] = {10, 10};
    // 1 makes the tap a left button press, 0 further down a right one. The copy for the end takes
    // the value along.
    begin.m_TapValue = 1;
    OS_InputMessage away = wait;
    away.m_PointerPoints[5] = {40, 10};
    OS_InputMessage end = begin;
    end.m_Type = M::MT_GESTURE_TAP_END;
    end.m_PointerPoints[5] = {40, 10};
    EXPECT_EQ(Tick({wait}), (Lines{"gesture 39", "moved 10,10"}));
    EXPECT_EQ(Tick({begin}), (Lines{"gesture 40", "pressed 0", "picked probe-a 1 0"}));
    // Far past the threshold, yet made-up messages send no drag events.
    EXPECT_EQ(Tick({away}), (Lines{"gesture 39", "moved 40,10"}));
    EXPECT_EQ(m_Scene->Scene_GetPick().ScenePick_IsDragging(0), 1);
    // The movement counts as a drag inside the pick, so the click does not select, although no
    // drag line was written.
    EXPECT_EQ(Tick({end}), (Lines{"gesture 42", "picked probe-a 3 0", "single 0", "released 0"}));
    // A tap that is not primary presses and releases the right button.
    begin.m_TapValue = 0;
    end.m_TapValue = 0;
    // Back at the place where the tap begins, so this one is no drag and the member does get
    // selected.
    end.m_PointerPoints[5] = {10, 10};
    EXPECT_EQ(Tick({begin, end}), (Lines{"gesture 40", "pressed 2", "picked probe-a 1 2", "gesture 42",
                                         "selected probe-a 1 2", "picked probe-a 3 2", "single 2", "released 2"}));
}

TEST_F(ScenePointerTest, APanDragsTheMemberItBeganOn)
{
    Touch(m_Probe);
    OS_InputMessage pan = At(M::MT_GESTURE_PAN_WAIT_FOR_BEGIN, 0, 0);
    // In the traces point 0 is where the pan began and point 2 where it is now.
    pan.m_PanPoints[0] = {10, 10};
    pan.m_PanPoints[2] = {10, 10};
    // Writes no more than the gesture, but it captures the touched member, which is why Touch can
    // change before the pan begins.
    EXPECT_EQ(Tick({pan}), (Lines{"gesture 49"}));
    Touch(nullptr); // the captured member counts, not the one under the pointer now
    pan.m_Type = M::MT_GESTURE_PAN_BEGIN;
    pan.m_PanPoints[2] = {20, 10};
    // A pan picks and drags without any pressed line. The movement is 20 - 10 = 10 from the
    // starting point.
    EXPECT_EQ(Tick({pan}), (Lines{"gesture 50", "picked probe-a 1 0", "dragged probe-a 1 0",
                                  "drag 0 1 at 20,10 by 10,0 from 10,10"}));
    pan.m_Type = M::MT_GESTURE_PAN_HANDLE;
    pan.m_PanPoints[2] = {30, 10};
    EXPECT_EQ(Tick({pan}), (Lines{"dragged probe-a 2 0", "drag 0 2 at 30,10 by 10,0 from 10,10", "gesture 51"}));
    pan.m_Type = M::MT_GESTURE_PAN_END;
    // The end brings no new position, hence the movement 0,0. Here the drag ends before the pick
    // does, the other way round from a drag with the mouse.
    EXPECT_EQ(Tick({pan}), (Lines{"drag 0 3 at 30,10 by 0,0 from 10,10", "dragged probe-a 3 0", "picked probe-a 3 0",
                                  "gesture 52"}));
    EXPECT_EQ(m_Scene->Scene_GetPick().ScenePick_IsDown(3), 0);
}

TEST_F(ScenePointerTest, TheInputFlagQueuesALeaveAfterTheLastRelease)
{
    AIO_Input::GetStatic()->Input_SetOptions(AIO_Input::OPTION_TOUCH_MODE);
    m_Scene->Scene_GetPick().ScenePick_SetDoubleClickInterval(0, 0.0f);
    // The right button is still down after this beat, so no leave may be queued yet; the empty
    // write queue below confirms it.
    EXPECT_EQ(Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10), At(M::MT_MOUSERBUTTONDOWN, 10, 10),
                    At(M::MT_MOUSELBUTTONUP, 10, 10)}),
              (Lines{"pressed 0", "pressed 2", "single 0", "released 0"}));
    EXPECT_EQ(m_Scene->Scene_GetInput().SceneInput_GetWriteQueue().Array_GetCount(), 0);
    EXPECT_EQ(Tick({At(M::MT_MOUSERBUTTONUP, 10, 10)}), (Lines{"single 2", "released 2"}));
    // The leave was queued while the last release was handled, so it takes effect a beat later, as
    // a move to -1,-1.
    EXPECT_EQ(Tick(), (Lines{"moved -1,-1"}));

    // Without the flag no leave is made up.
    AIO_Input::GetStatic()->Input_SetOptions(0);
    Tick({At(M::MT_MOUSELBUTTONDOWN, 10, 10), At(M::MT_MOUSELBUTTONUP, 10, 10)});
    EXPECT_EQ(Tick(), Lines{});
}

TEST_F(ScenePointerTest, TheWheelStepsTheRenderOrderNeverBelowOne)
{
    // Switched on before the scene is made; the test then works on this new scene and not on the
    // one from SetUp.
    TST_GetSceneSwitches().isSwitchOn = [](int32_t which)
    { return which == SGS_SceneSwitches::SWITCH_SHOW_RENDER_ORDER_MOUSE ? 1 : 0; };
    m_Scene = MakeScene(0, u"wheel");
    ASSERT_EQ(m_Scene->Scene_GetDrawLimit(), 1);
    m_Controller->SceneController_SetPointerScene(m_Scene);
    m_Trace.Watch(m_Scene);
    std::vector<int32_t> steps;
    // The limit starts at 1, goes to 2 and back to 1, and stays there for two more steps down.
    // Those are not saved up: the last step up gives 2 at once.
    for (int delta : {120, -120, -120, -120, 120})
    {
        OS_InputMessage wheel = At(M::MT_MOUSEWHEEL, 5, 5);
        wheel.m_WheelDelta = delta;
        EXPECT_EQ(Tick({wheel}), (Lines{"wheeled " + std::to_string(delta)}));
        steps.push_back(m_Scene->Scene_GetDrawLimit());
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{2, 1, 1, 1, 2}));
}
