// Scene members: the input channels with their hooks and events, the capture, colours and
// visibility, and the show/hide fade on the scene clock.
#include "scene_world.h"

#include <cmath>
#include <limits>

namespace
{

// Writes the member's and the scene's channel events into a log.
class MemberEventLog : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(MemberEventLog, "MemberEventLog", RTTI_Node)

public:
    // The log must be set before any event can arrive, because Add writes through the pointer
    // unchecked. Each event has its own handler slot. Watching again with another member connects
    // the same slots once more, and the expected logs with one scene line per change rely on the
    // new connection replacing the old one.
    void Watch(SGS_Member* member, SGS_Scene* scene, std::vector<std::string>* log)
    {
        m_Log = log;
        EVS_Connect(member->MemberHit, member, this, m_Handlers[0], &MemberEventLog::OnHit);
        EVS_Connect(member->MemberPicked, member, this, m_Handlers[1], &MemberEventLog::OnPicked);
        EVS_Connect(member->MemberShowing, member, this, m_Handlers[2], &MemberEventLog::OnShowing);
        EVS_Connect(member->MemberHidden, member, this, m_Handlers[3], &MemberEventLog::OnHidden);
        EVS_Connect(member->MemberColorChanged, member, this, m_Handlers[4], &MemberEventLog::OnColor);
        EVS_Connect(scene->MemberHit, scene, this, m_Handlers[5], &MemberEventLog::OnSceneHit);
        EVS_Connect(scene->MemberPicked, scene, this, m_Handlers[6], &MemberEventLog::OnScenePicked);
        EVS_Connect(scene->MemberShowing, scene, this, m_Handlers[7], &MemberEventLog::OnSceneShowing);
        EVS_Connect(scene->MemberHidden, scene, this, m_Handlers[8], &MemberEventLog::OnSceneHidden);
    }
    void OnHit(const EVS_RecordT<SGS_Member::STATE_TRANSITION>& r)
    {
        Add("member hit " + std::to_string(r.Arg<0>()));
    }
    void OnPicked(const EVS_RecordT<SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& r)
    {
        Add("member picked " + std::to_string(r.Arg<0>()) + "," + std::to_string(r.Arg<1>()));
    }
    void OnShowing(const EVS_RecordT<>&) { Add("member showing"); }
    void OnHidden(const EVS_RecordT<>&) { Add("member hidden"); }
    void OnColor(const EVS_RecordT<SGS_Member::MEMBER_COLOR>& r)
    {
        Add("member color " + std::to_string(r.Arg<0>()));
    }
    // The scene's event puts the member in front of the state, so one listener on the scene can
    // tell members apart. Its name goes into the line to prove that the right one was passed.
    void OnSceneHit(const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION>& r)
    {
        Add("scene hit " + Narrow(r.Arg<0>()->Node_GetName()) + " " + std::to_string(r.Arg<1>()));
    }
    void
    OnScenePicked(const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& r)
    {
        Add("scene picked " + Narrow(r.Arg<0>()->Node_GetName()) + " " + std::to_string(r.Arg<1>()) + "," +
            std::to_string(r.Arg<2>()));
    }
    void OnSceneShowing(const EVS_RecordT<SGS_Member*>& r)
    {
        Add("scene showing " + Narrow(r.Arg<0>()->Node_GetName()));
    }
    void OnSceneHidden(const EVS_RecordT<SGS_Member*>& r)
    {
        Add("scene hidden " + Narrow(r.Arg<0>()->Node_GetName()));
    }

private:
    void Add(const std::string& line) { m_Log->push_back(line); }

    std::vector<std::string>* m_Log = nullptr;
    EVS_HandlerTemplate<MemberEventLog> m_Handlers[9];
};

class MemberTest : public SceneWorld
{
protected:
    void SetUp() override
    {
        SceneWorld::SetUp();
        m_Scene = MakeScene(14);
        ASSERT_NE(m_Scene, nullptr);
    }
    // The event log writes into m_Calls, where the probe's own hook lines also end up. Sharing one
    // list is what makes the order of hook, member event and scene event testable.
    TST_Probe* Watched(const char16_t* name)
    {
        // The short name is extended by the helper: "a" shows up in the logs as "probe-a".
        TST_Probe* probe = MakeProbe(m_Scene, name);
        m_Events.Watch(probe, m_Scene, &m_Calls);
        return probe;
    }

    SGS_Scene* m_Scene = nullptr;
    MemberEventLog m_Events;
};

} // namespace

// A channel counts through four states: 0 off, 1 just entered, 2 held, 3 just left. Entering twice
// gives 1 and 2, leaving gives 3 and then 0, and a further leave stays at 0 without a report
// though it still answers 1. Each real change reports in a fixed order: hook, member event, scene
// event.
TEST_F(MemberTest, ChannelsEnterAndLeaveWithTheirHooksAndEvents)
{
    // Operations: E enter, L leave; each answers 1 unless listed otherwise.
    const struct
    {
        const char* name;
        uint32_t flags;
        int32_t channel;
        const char* operations;
        std::vector<int32_t> answers;
        std::vector<uint32_t> states;
        std::vector<std::string> log;
    } rows[] = {
        {"hit entered, held, left, left again, then nothing",
         0x1,
         0,
         "EELLL",
         {1, 1, 1, 1, 1},
         {1, 2, 3, 0, 0},
         {"hook hit 1", "member hit 1", "scene hit probe-a 1", "hook hit 2", "member hit 2",
          "scene hit probe-a 2", "hook hit 3", "member hit 3", "scene hit probe-a 3", "hook hit 0",
          "member hit 0", "scene hit probe-a 0"}},
        {"picked without its flag", 0x1, 3, "E", {0}, {0}, {}},
        {"picked with the middle button",
         0x8,
         4,
         "E",
         {1},
         {1},
         {"hook picked 1,1", "member picked 1,1", "scene picked probe-a 1,1"}},
        {"showing needs no flag",
         0,
         14,
         "E",
         {1},
         {1},
         {"hook showing", "member showing", "scene showing probe-a"}},
        {"leaving a channel never entered", 0xFFFF, 2, "L", {1}, {0}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Every row gets a fresh probe, since channel states and flags would otherwise carry over
        // from the row before.
        TST_Probe* probe = Watched(u"a");
        ASSERT_NE(probe, nullptr);
        probe->Member_SetFlags(row.flags);
        std::vector<int32_t> answers;
        std::vector<uint32_t> states;
        for (const char* op = row.operations; *op; ++op)
        {
            // The state is read straight after each operation, so the two lists line up with the
            // letters of the operations text.
            answers.push_back(*op == 'E' ? probe->Member_EnterState(row.channel)
                                         : probe->Member_LeaveState(row.channel));
            states.push_back(probe->Member_GetChannel(row.channel).state);
        }
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(states, row.states);
        EXPECT_EQ(m_Calls, row.log);
        m_Calls.clear();
        DeleteNode(probe);
    }
}

TEST_F(MemberTest, NewMembersAreHiddenAndStartingSimulationIsSilent)
{
    TST_Probe* probe = Watched(u"a");
    // A new member starts as hidden, not as shown, and has no input flags. Its visibility of -1
    // lies outside the range from 0 to 1 where the fades below end.
    for (int32_t channel = 0; channel < SGS_Member::CHANNEL_COUNT; ++channel)
        EXPECT_EQ(probe->Member_GetChannel(channel).state, channel == SGS_Member::CH_HIDDEN ? 1u : 0u)
            << channel;
    EXPECT_EQ(probe->Member_GetVisibility(), -1.0f);
    EXPECT_EQ(probe->Member_GetFlags(), 0u);

    probe->Member_StartSimulation();
    // Starting the simulation sets the flags that open the input channels and enters the member in
    // the scene's simulate list. It must not touch the hidden channel or call a hook, so listeners
    // see nothing until something is shown.
    EXPECT_EQ(probe->Member_GetFlags(), 0x15BFu);
    EXPECT_EQ(probe->Member_GetChannel(SGS_Member::CH_HIDDEN).state, 1u);
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_TRUE(m_Scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_SIMULATE, 0)->List_Contains(probe));
}

TEST_F(MemberTest, ChannelsAboveSixteenAreAFatalStop)
{
    MOS_Terminate_ClearTexts();
    // While the recovery point is set, the fatal stop arrives as an exception, which lets the test
    // check its place and message. The texts are cleared first so that an earlier stop cannot
    // satisfy the comparison.
    MOS_RecoveryPoint_Set();
    TST_Probe* probe = Watched(u"a");
    EXPECT_THROW(probe->Member_EnterState(17), MOS_TerminateException);
    EXPECT_EQ(std::u16string(u"SGS_Member::Member_StateCanBeEntered()"), MOS_TerminateWhereText);
    EXPECT_EQ(std::u16string(u"illegal state!"), MOS_TerminateMessageText);
    MOS_RecoveryPoint_Clear();
    // With the checks off a wrong channel is refused and touches nothing.
    EXPECT_EQ(probe->Member_EnterState(17), 0);
    // A negative channel is refused as well, so a wrong number on either side of the range cannot
    // reach the channel array.
    EXPECT_EQ(probe->Member_LeaveState(-1), 0);
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(MemberTest, ColoursAndVisibilityAnnounceOnlyChanges)
{
    TST_Probe* probe = Watched(u"a");
    // The announcements use their own numbers: colour 0 reports 0, colour 1 reports 2 and the
    // visibility reports 4. Of the nine calls here five are announced, each as one hook line and
    // one event line.
    probe->Member_SetColor({0.5f, 0.5f, 0.5f, 1.0f}, 1);
    probe->Member_SetColor({0.5f, 0.5f, 0.5f, 1.0f}, 1);  // equal bit for bit
    probe->Member_SetColor({1.0f, 1.0f, 1.0f, 1.0f}, 0);  // the default white
    probe->Member_SetColor({0.0f, 0.0f, 0.0f, 0.0f}, 2);  // no such colour
    probe->Member_SetColor({-0.0f, 0.0f, 0.0f, 0.0f}, 0); // differs bit for bit
    const float nan = std::numeric_limits<float>::quiet_NaN();
    probe->Member_SetVisibility(0.25f);
    probe->Member_SetVisibility(0.25f);
    probe->Member_SetVisibility(nan);
    // NaN is unequal even to itself, so this repeat counts as a change and is announced again,
    // while the repeated 0.25 is not. Colours are compared by their bits, where equal values
    // always match.
    probe->Member_SetVisibility(nan);
    EXPECT_EQ(m_Calls,
              (std::vector<std::string>{"hook color 2", "member color 2", "hook color 0", "member color 0",
                                        "hook color 4", "member color 4", "hook color 4", "member color 4",
                                        "hook color 4", "member color 4"}));
    EXPECT_EQ(probe->Member_GetColor(1).r, 0.5f);
}

TEST_F(MemberTest, TheCaptureTakesPointerChannelsAndEndsWhenItsMemberHides)
{
    TST_Probe* holder = Watched(u"a");
    TST_Probe* other = MakeProbe(m_Scene, u"b");
    // The capturing member is a static reference shared by the whole class, so a capture left
    // behind would block input for members in later tests.
    SGS_Member::GetStaticCapturingMember().Reference_Assign(holder);
    for (int32_t channel = 0; channel <= 18; ++channel)
    {
        SCOPED_TRACE(channel);
        // The capture closes channels 3 to 11 and channel 17 to other members. It never closes a
        // channel to its holder, and the channels outside these, hit among them, stay open to
        // everyone.
        const int32_t captured = (channel >= 3 && channel <= 11) || channel == 17 ? 1 : 0;
        EXPECT_EQ(other->Member_IsInputCaptured(channel), captured);
        EXPECT_EQ(holder->Member_IsInputCaptured(channel), 0);
    }
    // Hidden is entered through the fade: the capture is gone before the hook and the events.
    holder->Member_LeaveState(SGS_Member::CH_HIDDEN);
    holder->Member_LeaveState(SGS_Member::CH_HIDDEN);
    m_Calls.clear();
    // The hook logs whether a capture was still in place when it ran. The "captured no" proves
    // that the release comes first, so a hook may set a new capture without losing it straight
    // away.
    holder->Member_EnterState(SGS_Member::CH_HIDDEN);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"hook hidden, captured no", "member hidden",
                                                 "scene hidden probe-a"}));
    EXPECT_EQ(SGS_Member::GetStaticCapturingMember().Get(), nullptr);
}

// A show asked again every beat, as a label does, neither replays the fade nor delays its release.
TEST_F(MemberTest, FadesRunOnTheSceneClockAndTheirInterpolatorGoesFiveSecondsAfterItSettles)
{
    struct Row
    {
        const char16_t* name;
        uint32_t firstBeat;
        bool showAskedEveryBeat;
    };
    // The clock must not run backwards within the scene. The first row uses fewer than 300 beats,
    // and the second starts at beat 600, which is 20 seconds at 30 beats a second.
    for (const Row& row : {Row{u"a", 0, false}, Row{u"b", 30 * 20, true}})
    {
        SCOPED_TRACE(row.showAskedEveryBeat ? "show asked every beat" : "show asked once");
        TST_Probe* probe = Watched(row.name);
        m_Calls.clear();
        Beat(m_Scene, row.firstBeat);
        const float startedAt = m_Scene->Scene_GetTime();
        // The answer 1 means a fade was started. An equal request while it is kept answers 0 and
        // changes nothing, so callers may repeat a show freely.
        EXPECT_EQ(probe->Member_Show(1.0f, 0.0f), 1);
        EXPECT_EQ(probe->Member_Show(1.0f, 0.0f), 0); // the same fade is pending
        ASSERT_NE(probe->Member_FindShowHide(), nullptr);
        // Showing is entered at once, not at the end of the fade. Hidden is already fully off at 0
        // and has not stopped at 3.
        EXPECT_EQ(probe->Member_GetChannel(SGS_Member::CH_SHOWING).state, 1u);
        EXPECT_EQ(probe->Member_GetChannel(SGS_Member::CH_HIDDEN).state, 0u);

        // Shown after one second of scene time; the interpolator is released at the first tick five
        // seconds after that last state change.
        float shownAt = -1.0f;
        uint32_t beat = row.firstBeat + 1;
        // The fade takes about one second and the release five more, so the loop normally ends
        // near beat 181 of its row. The limit of ten seconds stops it if the interpolator is never
        // released.
        for (; beat < row.firstBeat + 30 * 10 && probe->Member_FindShowHide(); ++beat)
        {
            if (row.showAskedEveryBeat)
            {
                // This also runs during the five seconds after the fade has settled, so a request
                // for what is already shown must neither start a new fade nor restart the
                // countdown.
                EXPECT_EQ(probe->Member_Show(1.0f, 0.0f), 0);
            }
            Beat(m_Scene, beat);
            // Only the first beat in state 1 is kept: the -1 marks that it has not been seen yet.
            if (shownAt < 0.0f && probe->Member_GetChannel(SGS_Member::CH_SHOWN).state == 1u)
                shownAt = m_Scene->Scene_GetTime();
        }
        // If the member was never shown, shownAt is still -1 and the difference is negative, so
        // the test stops here.
        ASSERT_GT(shownAt - startedAt, 0.9f);
        EXPECT_EQ(probe->Member_FindShowHide(), nullptr);
        const float releasedAt = m_Scene->Scene_GetTime();
        EXPECT_GE(releasedAt, shownAt + 5.0f);
        // One beat earlier the five seconds were not yet over. Together with the line above this
        // pins the release to the first possible tick.
        EXPECT_LT(releasedAt - 1.0f / 30.0f, shownAt + 5.0f);
        EXPECT_EQ(probe->Member_GetVisibility(), 1.0f);
        EXPECT_EQ(std::count(m_Calls.begin(), m_Calls.end(), "hook shown"), 1);
    }
}

TEST_F(MemberTest, AFadeRequestedWhileTheSettledOneWaitsForItsReleaseIsPlayed)
{
    TST_Probe* probe = Watched(u"a");
    Beat(m_Scene, 0);
    ASSERT_EQ(probe->Member_Show(1.0f, 0.0f), 1);
    // Settled after a second; two seconds later, with the interpolator still kept, a hide.
    uint32_t beat = 1;
    // Ninety beats are three seconds. The show settled after about one, so its interpolator is in
    // the middle of its five seconds and still belongs to the finished fade.
    for (; beat <= 30 * 3; ++beat) Beat(m_Scene, beat);
    ASSERT_NE(probe->Member_FindShowHide(), nullptr);
    ASSERT_EQ(probe->Member_GetVisibility(), 1.0f);
    m_Calls.clear();
    // The kept interpolator has to accept the opposite fade. If it were treated as done, the hide
    // would be lost or the visibility would jump.
    EXPECT_EQ(probe->Member_Hide(1.0f, 0.0f), 1);
    const float hideAt = m_Scene->Scene_GetTime();
    float hiddenAt = -1.0f;
    for (; beat < 30 * 20 && probe->Member_FindShowHide(); ++beat)
    {
        Beat(m_Scene, beat);
        if (hiddenAt < 0.0f && probe->Member_GetChannel(SGS_Member::CH_HIDDEN).state == 1u)
            hiddenAt = m_Scene->Scene_GetTime();
    }
    // The hide must take its own full second, counted from the request. A start time left over
    // from the show would end it at once.
    ASSERT_GT(hiddenAt, hideAt + 0.9f);
    EXPECT_LT(hiddenAt, hideAt + 1.1f);
    // A member that has faded out stands at 0, unlike a new one, which stands at -1.
    EXPECT_EQ(probe->Member_GetVisibility(), 0.0f);
    EXPECT_EQ(std::count(m_Calls.begin(), m_Calls.end(), "member hidden"), 1);
    // Released at the first tick five seconds after the hide settled.
    EXPECT_EQ(probe->Member_FindShowHide(), nullptr);
    const float releasedAt = m_Scene->Scene_GetTime();
    // The countdown starts again with the hide. The show alone would have released the
    // interpolator at about 6 seconds; with the hide settled at about 4 seconds it goes at about
    // 9.
    EXPECT_GE(releasedAt, hiddenAt + 5.0f);
    EXPECT_LT(releasedAt - 1.0f / 30.0f, hiddenAt + 5.0f);
}
