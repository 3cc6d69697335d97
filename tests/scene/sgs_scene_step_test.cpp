// A scene's step: the scene clock over beats, the periodic events, the order of the simulation
// tick, and the timers with their catch-up.
#include "scene/ady_body.h"
#include "scene/sgs_body.h"
#include "scene/sgs_scene_timer.h"
#include "scene_world.h"

#include <cmath>
#include <limits>

namespace
{

// Writes a line per event of the tick into a log.
class StepLog : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(StepLog, "StepLog", RTTI_Node)

public:
    // Connects this log to the scene's events. The array here, the names in OnEvent and m_Handlers
    // go by the same index, so a new event has to be added to all three and to the count of 13.
    // The log vector belongs to the caller and must outlive the connections.
    void Watch(SGS_Scene* scene, std::vector<std::string>* log)
    {
        m_Log = log;
        EVS_EventT<>* events[] = {&scene->SceneCallsPerSimulation,
                                  &scene->SceneCallsPerMinute1,
                                  &scene->SceneCallsPerMinute2,
                                  &scene->SceneCallsPerMinute4,
                                  &scene->SceneCallsPerMinute8,
                                  &scene->SceneCallsPerMinute16,
                                  &scene->SceneCallsPerMinute32,
                                  &scene->SceneCallsPerSecond1,
                                  &scene->SceneCallsPerSecond2,
                                  &scene->SceneCallsPerSecond3,
                                  &scene->SceneCallsPerSecond4,
                                  &scene->SceneCallsPerSecond8,
                                  &scene->SceneMoved};
        for (int i = 0; i < 13; ++i) EVS_Connect(*events[i], scene, this, m_Handlers[i], &StepLog::OnEvent);
        m_Events.assign(std::begin(events), std::end(events));
    }
    // One method serves all connections: it finds which event fired by comparing the record's
    // event address with m_Events and logs the name at the same index.
    void OnEvent(const EVS_RecordT<>& r)
    {
        static const char* names[] = {"simulation", "m1", "m2", "m4", "m8", "m16",  "m32",
                                      "s1",         "s2", "s3", "s4", "s8", "moved"};
        for (size_t i = 0; i < m_Events.size(); ++i)
            if (m_Events[i] == r.m_Event) m_Log->push_back(names[i]);
    }

private:
    std::vector<std::string>* m_Log = nullptr;
    std::vector<EVS_Event*> m_Events;
    // One handler for each connected event, used by index in Watch.
    EVS_HandlerTemplate<StepLog> m_Handlers[13];
};

// A timer whose firing is logged and may run an action.
class StepTimer : public SGS_SceneTimer
{
    RTTI_DECLARE_CLASS_INLINE(StepTimer, "StepTimer", SGS_SceneTimer)

public:
    StepTimer(std::vector<std::string>* log, const char* name, uint32_t flags = 0)
        : SGS_SceneTimer(flags), m_Log(log), m_Tag(name)
    {
    }
    // The line and the time are recorded before the action runs, because an action may delete this
    // timer. Nothing after the action touches a member.
    void SceneTimer_Fire(float time) override
    {
        m_Log->push_back("timer " + m_Tag);
        m_Times.push_back(time);
        if (m_Action) m_Action(this);
    }

    std::vector<std::string>* m_Log;
    std::string m_Tag;
    // The time passed to each firing, so its size is the number of firings.
    std::vector<float> m_Times;
    std::function<void(StepTimer*)> m_Action;
};

// A body of its own class that counts the calls of its world hook.
class StepHookedBody : public SGS_Body
{
    RTTI_DECLARE_CLASS_INLINE(StepHookedBody, "StepHookedBody", SGS_Body)
public:
    void Body_OnWorldChanged() override { ++m_WorldChanges; }
    int32_t m_WorldChanges = 0;
};

// The same without a class of its own: its class query answers the body class.
class StepBareHookedBody : public SGS_Body
{
public:
    // With no class declaration here, GetClass answers SGS_Body's class. A walk that recognised
    // plain bodies by that query alone would miss this hook.
    void Body_OnWorldChanged() override { ++m_WorldChanges; }
    int32_t m_WorldChanges = 0;
};

using StepTest = SceneWorld;

// Works on its own copy, so the caller's log stays whole.
std::vector<std::string> Without(std::vector<std::string> lines, const std::string& name)
{
    lines.erase(std::remove(lines.begin(), lines.end(), name), lines.end());
    return lines;
}

} // namespace

TEST_F(StepTest, TheClockStartsAtZeroAndFollowsTheBeat)
{
    SGS_Scene* scene = MakeScene(14);
    EXPECT_EQ(scene->Scene_GetTime(), 0.0f);
    // The first step comes at beat 375, 12.5 seconds in, yet the scene time is 0: the clock counts
    // from the scene's first step and not from the beat's own zero.
    scene->Scene_Step(0, 375, 30, 375.0f / 30.0f);
    EXPECT_EQ(scene->Scene_GetTime(), 0.0f);
    EXPECT_EQ(scene->Scene_GetStepCount(), 1u);
    EXPECT_EQ(scene->Scene_GetClock(0).start, 0.0f);
    scene->Scene_Step(0, 376, 30, 376.0f / 30.0f);
    EXPECT_NEAR(scene->Scene_GetTime(), 1.0f / 30.0f, 1e-5f);
    EXPECT_EQ(scene->Scene_GetClock(1).scaled, scene->Scene_GetTime());
    EXPECT_NEAR(scene->Scene_GetClock(0).delta, 1.0f / 30.0f, 1e-7f);
    // A beat rate of 0 is no beat.
    scene->Scene_Step(0, 377, 0, 377.0f / 30.0f);
    // The step with rate 0 is dropped whole, so the count stays at the two real steps.
    EXPECT_EQ(scene->Scene_GetStepCount(), 2u);
}

TEST_F(StepTest, WhileRenderingIsSuspendedOnlyChatRoomsAndTheRootFollowTheBeat)
{
    StartRenderer();
    const struct
    {
        int32_t type;
        // Beats 300 to 310 are 11 steps but 10 intervals. The full time is therefore 10/30, while
        // 11/300000 equals 11 steps of a ten-thousandth of 1/30 each.
        float after;
    } rows[] = {{14, 11.0f / 300000.0f}, {4, 10.0f / 30.0f}, {0, 10.0f / 30.0f}};
    // Fired once before the scenes are made, yet the scene of type 14 created afterwards is still
    // held back.
    m_RenderSuspend.Event_Fire(2.0f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        // The type is turned into a letter to give each row's scene its own name, such as 14 to
        // "scene-o".
        SGS_Scene* scene =
            MakeScene(row.type, (u"scene-" + std::u16string(1, char16_t(u'a' + row.type))).c_str());
        scene->Scene_Step(0, 300, 30, 10.0f);
        for (uint32_t beat = 301; beat <= 310; ++beat) scene->Scene_Step(0, beat, 30, float(beat) / 30.0f);
        // The tolerance is relative. An absolute 1e-4 would also accept a clock that stands still
        // in the first row, where about 3.7e-5 is expected.
        EXPECT_NEAR(scene->Scene_GetTime(), row.after, 1e-4f * row.after);
    }
}

TEST_F(StepTest, PeriodicEventsFireOnTheirBeats)
{
    SGS_Scene* scene = MakeScene(14);
    StepLog log;
    log.Watch(scene, &m_Calls);
    // An event fires when the beat is a multiple of its period in whole beats, rounded down. At
    // rate 30, s4 has 30/4 = 7 beats, s8 has 3, m16 has 1800/16 = 112 and m32 has 56. Beat 112
    // thus fires m16, m32 (2 x 56) and s4 (16 x 7), while beat 900 misses s4 because 900 is no
    // multiple of 7.
    const struct
    {
        int32_t rate;
        uint32_t beat;
        std::vector<std::string> fired;
    } rows[] = {
        {30, 900, {"m2", "m4", "m8", "s1", "s2", "s3", "s8"}},
        {30, 1800, {"m1", "m2", "m4", "m8", "s1", "s2", "s3", "s8"}},
        {30, 112, {"m16", "m32", "s4"}},
        {30, 7, {"s4"}},
        {60, 3600, {"m1", "m2", "m4", "m8", "m16", "s1", "s2", "s3", "s4"}},
        {60, 225, {"m16", "s4"}},
        {60, 7, {"s8"}},
        {60, 20, {"s3"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.rate) + "/" + std::to_string(row.beat));
        m_Calls.clear();
        // The time is 0 in each row and the beats jump back and forth, so the beat and the rate
        // alone decide what fires.
        scene->Scene_Step(1, row.beat, row.rate, 0.0f);
        // The simulation event comes with each of these steps and is taken out. The rest is
        // compared in order, so the minute events must come before the second events.
        EXPECT_EQ(Without(m_Calls, "simulation"), row.fired);
    }
}

TEST_F(StepTest, TheSimulationTickRunsInItsOrder)
{
    SGS_Scene* scene = MakeScene(14);
    StepLog log;
    log.Watch(scene, &m_Calls);
    TST_Probe* first = MakeProbe(scene, u"first");
    first->Member_StartSimulation();
    // With period 0 the timer is due at once, so it shows where in the tick the timers run.
    auto* timer = new StepTimer(&m_Calls, "t");
    ASSERT_EQ(scene->Scene_StartTimer(u"t", 0.0f, timer, 0), 1);
    // A member made during the walk is simulated in the same walk.
    first->m_OnSimulate = [&]
    {
        if (TST_Probe* late = MakeProbe(scene, u"late")) late->Member_StartSimulation();
        first->m_OnSimulate = nullptr;
    };
    scene->Scene_SetFlags(scene->Scene_GetFlags() | SGS_Scene::FLAG_REFRESH_MESHES);
    // Phase 0 moves the clock; phase 1 is the simulation tick under test. The log is cleared
    // between them so that it holds phase 1 alone.
    scene->Scene_Step(0, 30, 30, 1.0f);
    m_Calls.clear();
    scene->Scene_Step(1, 30, 30, 1.0f);
    // The order is the simulation event, the periodic events, the timers and then the members.
    // Beat 30 is a multiple of 30, 15, 10 and 3, which gives s1, s2, s3 and s8, but not of 7, so
    // s4 is missing.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"simulation", "s1", "s2", "s3", "s8", "timer t",
                                                 "simulate probe-first", "simulate probe-late"}));
    // The tick uses up the refresh request that was set before it.
    EXPECT_EQ(scene->Scene_GetFlags() & SGS_Scene::FLAG_REFRESH_MESHES, 0u);
    EXPECT_NEAR(first->m_LastTick, 1.0f / 30.0f, 1e-7f);
    scene->Scene_Step(2, 30, 30, 1.0f); // the camera phase has nothing to do without a camera
}

// Members that stop simulating, are deleted or start simulating while the walk is at one of them:
// a member that left is not reached, one appended is, and a walk whose current member left goes
// on after the last member before it that is still listed. The next tick walks the list as the
// changes left it.
TEST_F(StepTest, TheSimulationWalkFollowsChangesOfItsList)
{
    using Probes = std::vector<TST_Probe*>;
    const struct
    {
        const char* name;
        int at; // the probe (0 to 4) whose tick makes the change
        std::function<void(SGS_Scene*, Probes&)> change;
        // The letters of the probes in the order they were ticked: first for the walk in which the
        // change happens, second for the walk after it.
        std::string first, second;
    } rows[] = {
        {"the current one leaves", 1, [](SGS_Scene* s, Probes& p) { s->Scene_SetSimulated(p[1], 0); },
         "abcde", "acde"},
        {"the next one leaves", 1, [](SGS_Scene* s, Probes& p) { s->Scene_SetSimulated(p[2], 0); },
         "abde", "abde"},
        {"one already walked leaves", 2, [](SGS_Scene* s, Probes& p) { s->Scene_SetSimulated(p[0], 0); },
         "abcde", "bcde"},
        {"the current one and the one before it leave", 2,
         [](SGS_Scene* s, Probes& p)
         {
             // With c current, c and b leave, and a is the last one before them still listed. The
             // walk goes on after a, at d, and neither repeats a nor skips d.
             s->Scene_SetSimulated(p[2], 0);
             s->Scene_SetSimulated(p[1], 0);
         },
         "abcde", "ade"},
        {"the current one leaves and comes back at the end", 1,
         [](SGS_Scene* s, Probes& p)
         {
             // Coming back appends b at the end, so the list becomes a, c, d, e, b. The same walk
             // reaches b a second time.
             s->Scene_SetSimulated(p[1], 0);
             s->Scene_SetSimulated(p[1], 1);
         },
         "abcdeb", "acdeb"},
        {"every later one leaves", 1,
         [](SGS_Scene* s, Probes& p)
         {
             // Nothing is left behind the current probe, so the walk has to end after b.
             for (int i = 2; i < 5; ++i) s->Scene_SetSimulated(p[size_t(i)], 0);
         },
         "ab", "ab"},
        {"the next one is deleted", 1, [this](SGS_Scene*, Probes& p) { DeleteNode(p[2]); }, "abde",
         "abde"},
        {"one is appended at the last", 4, [](SGS_Scene* s, Probes& p) { s->Scene_SetSimulated(p[5], 1); },
         "abcdef", "abcdef"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The row's index gives each scene its own name; this needs the loop to take the rows by
        // reference.
        SGS_Scene* scene = MakeScene(14, (u"walk-" + std::u16string(1, char16_t(u'a' + (&row - rows)))).c_str());
        ASSERT_NE(scene, nullptr);
        Beat(scene, 0);
        Probes probes;
        for (char16_t c = u'a'; c <= u'f'; ++c)
        {
            const char16_t name[] = {c, 0};
            probes.push_back(MakeProbe(scene, name));
            ASSERT_NE(probes.back(), nullptr);
        }
        // Only a to e start. The sixth probe, f, stays out of the list for the row that appends
        // it.
        for (int i = 0; i < 5; ++i) probes[size_t(i)]->Member_StartSimulation();
        // Walked once unchanged before, so that the changing walk starts from a kept list.
        Beat(scene, 1);
        std::string walked;
        bool changed = false;
        for (int i = 0; i < 6; ++i)
            probes[size_t(i)]->m_OnSimulate = [&, i]
            {
                walked += char('a' + i);
                // Makes the change once only. In the row where b comes back, b is ticked twice in
                // one walk and would otherwise leave and return again and again.
                if (i != row.at || changed) return;
                changed = true;
                row.change(scene, probes);
            };
        Beat(scene, 2);
        EXPECT_EQ(walked, row.first);
        walked.clear();
        Beat(scene, 3);
        EXPECT_EQ(walked, row.second);
    }
}

// What each member of the Simulate list is holds for the list as it was: a probe that takes the
// place of a body in the list is ticked as the probe it is, and a body as a body.
TEST_F(StepTest, TheSimulationWalkTicksWhatTakesAPlaceInTheList)
{
    SGS_Scene* scene = MakeScene(14);
    ASSERT_NE(scene, nullptr);
    Beat(scene, 0);
    auto* body = static_cast<SGS_Body*>(scene->Scene_CreateMember(u"SGS_Body", u"body", scene->Scene_GetMemberNode()));
    ASSERT_NE(body, nullptr);
    body->Body_ResetCoordinateSystems();
    // The test never puts the body in the simulated list itself; with this target set, the body is
    // ticked on the next beat, as the moved distance shows.
    body->Body_GetDynamics()->Body_SetTargetPosition({1.0f, 0.0f, 0.0f}, 0, 1.0f);
    TST_Probe* first = MakeProbe(scene, u"first");
    ASSERT_NE(first, nullptr);
    first->Member_StartSimulation();
    Beat(scene, 1);
    const float moved = body->Body_GetCoordinateSystem(0).origin.x;
    EXPECT_GT(moved, 0.0f);
    EXPECT_NEAR(first->m_LastTime, scene->Scene_GetTime(), 1e-6f);

    // The body leaves and a probe is appended: the probes stand where the body and the probe stood.
    scene->Scene_SetSimulated(body, 0);
    TST_Probe* second = MakeProbe(scene, u"second");
    ASSERT_NE(second, nullptr);
    second->Member_StartSimulation();
    Beat(scene, 2);
    // A last time equal to the scene time proves that the probe was ticked in this very beat.
    EXPECT_NEAR(first->m_LastTime, scene->Scene_GetTime(), 1e-6f);
    EXPECT_NEAR(second->m_LastTime, scene->Scene_GetTime(), 1e-6f);
    // The body is out of the list, so its position must be exactly the one kept from beat 1.
    EXPECT_EQ(body->Body_GetCoordinateSystem(0).origin.x, moved);

    // The first probe leaves and the body comes back: the body at the first place glides on.
    scene->Scene_SetSimulated(first, 0);
    scene->Scene_SetSimulated(body, 1);
    Beat(scene, 3);
    EXPECT_GT(body->Body_GetCoordinateSystem(0).origin.x, moved);
    EXPECT_NEAR(second->m_LastTime, scene->Scene_GetTime(), 1e-6f);
}

TEST_F(StepTest, BodiesWithWorldHooksHearEveryTicksWorldChangeBesideBodiesOfTheBodyClass)
{
    SGS_Scene* scene = MakeScene(14);
    ASSERT_NE(scene, nullptr);
    Beat(scene, 0);
    // Plain bodies around a body of its own class and one that shares the body class, all gliding
    // the same way.
    const auto glide = [](SGS_Body* body)
    {
        body->Body_ResetCoordinateSystems();
        body->Body_GetDynamics()->Body_SetTargetPosition({1.0f, 0.0f, 0.0f}, 0, 1.0f);
    };
    const auto make = [&](const char16_t* className, const char16_t* name)
    {
        auto* body =
            static_cast<SGS_Body*>(scene->Scene_CreateMember(className, name, scene->Scene_GetMemberNode()));
        if (body) glide(body);
        return body;
    };
    // Has to come before the hooked body is made, since Scene_CreateMember finds the class by its
    // name.
    m_Factory.Factory_RegisterClass<StepHookedBody>();
    SGS_Body* before = make(u"SGS_Body", u"before");
    auto* hooked = static_cast<StepHookedBody*>(make(u"StepHookedBody", u"hooked"));
    // This body has no class name to be created by, so it is built directly. The test owns it and
    // has to set its scene and its simulation by hand.
    auto bare = std::make_unique<StepBareHookedBody>();
    bare->Member_SetScene(scene);
    glide(bare.get());
    scene->Scene_SetSimulated(bare.get(), 1);
    SGS_Body* after = make(u"SGS_Body", u"after");
    ASSERT_TRUE(before && hooked && after);
    ASSERT_EQ(bare->GetClass(), SGS_Body::GetStaticClass());
    for (uint32_t beat = 1; beat <= 5; ++beat)
    {
        SCOPED_TRACE(beat);
        // The counts are taken before the beat and compared with at least one more, since a hook
        // may be called more than once in a tick.
        const int32_t calls[] = {hooked->m_WorldChanges, bare->m_WorldChanges};
        const float x = before->Body_GetWorld().origin.x;
        Beat(scene, beat);
        EXPECT_GT(before->Body_GetWorld().origin.x, x);
        EXPECT_GE(hooked->m_WorldChanges, calls[0] + 1);
        EXPECT_GE(bare->m_WorldChanges, calls[1] + 1);
        // All bodies have the same target and get the same ticks, so their positions must be equal
        // exactly, without a tolerance.
        for (SGS_Body* body : {static_cast<SGS_Body*>(hooked), static_cast<SGS_Body*>(bare.get()), after})
            EXPECT_EQ(body->Body_GetWorld().origin.x, before->Body_GetWorld().origin.x);
    }
    // The test's own pointer deletes this body when the test ends, so it must leave the scene's
    // list first.
    scene->Scene_SetSimulated(bare.get(), 0);
}

TEST_F(StepTest, TimersFireWhenDueAndCatchUp)
{
    SGS_Scene* scene = MakeScene(14);
    Beat(scene, 0);
    const uint32_t repeating = SGS_SceneTimer::FLAG_REPEATING;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row starts its timers at scene time 0 and runs them at the given times.
    const struct
    {
        const char* name;
        std::function<void(SGS_Scene*, std::vector<std::string>*)> setup;
        // The times are handed straight to Scene_RunTimers. The scene itself is not stepped
        // between rows, so its own time stays 0 and each due time equals the period.
        std::vector<float> runs;
        // One line per firing. The repeating timer of period 0.1, run once at 0.45, was due at
        // 0.1, 0.2, 0.3 and 0.4 and gives four lines.
        std::vector<std::string> fired;
    } rows[] = {
        {"one-shot fires once when due",
         [](SGS_Scene* s, std::vector<std::string>* log)
         { s->Scene_StartTimer(u"a", 0.5f, new StepTimer(log, "a"), 0); },
         {0.4f, 0.5f, 0.6f},
         {"timer a"}},
        {"repeating catches up on every missed period",
         [repeating](SGS_Scene* s, std::vector<std::string>* log)
         { s->Scene_StartTimer(u"r", 0.1f, new StepTimer(log, "r", repeating), 0); },
         {0.45f},
         {"timer r", "timer r", "timer r", "timer r"}},
        {"replace drops the pending timer of the name",
         [](SGS_Scene* s, std::vector<std::string>* log)
         {
             s->Scene_StartTimer(u"MouseReleased", 0.1f, new StepTimer(log, "old"), 0);
             // The last argument 1 asks for the replacement. Both timers would be due at 1.0, so a
             // kept old one would show in the log.
             s->Scene_StartTimer(u"MouseReleased", 0.1f, new StepTimer(log, "new"), 1);
         },
         {1.0f},
         {"timer new"}},
        {"a one-shot deleting itself is not deleted twice",
         [](SGS_Scene* s, std::vector<std::string>* log)
         {
             auto* t = new StepTimer(log, "self");
             // The timer is gone when its firing returns. The scene must not delete it again, and
             // the second run at 1.0 must not find it.
             t->m_Action = [](StepTimer* me) { delete me; };
             s->Scene_StartTimer(u"self", 0.0f, t, 0);
         },
         {0.0f, 1.0f},
         {"timer self"}},
        {"period 0 started during the walk fires in it",
         [](SGS_Scene* s, std::vector<std::string>* log)
         {
             auto* t = new StepTimer(log, "starter");
             t->m_Action = [s, log](StepTimer*)
             { s->Scene_StartTimer(u"b", 0.0f, new StepTimer(log, "b"), 0); };
             s->Scene_StartTimer(u"starter", 0.0f, t, 0);
         },
         {0.0f},
         {"timer starter", "timer b"}},
        {"a negative period is refused",
         [](SGS_Scene* s, std::vector<std::string>* log)
         {
             // A refused timer is not taken over by the scene, so the caller still has to delete
             // it.
             auto* t = new StepTimer(log, "neg");
             EXPECT_EQ(s->Scene_StartTimer(u"neg", -1.0f, t, 0), 0);
             delete t;
         },
         {5.0f},
         {}},
        {"stopped before it fires",
         [](SGS_Scene* s, std::vector<std::string>* log)
         {
             s->Scene_StartTimer(u"stop", 0.1f, new StepTimer(log, "stop"), 0);
             EXPECT_EQ(s->Scene_StopTimer(u"stop"), 1);
             EXPECT_EQ(s->Scene_StopTimer(u"stop"), 0);
         },
         {5.0f},
         {}},
        {"restart with -1 keeps the period and moves the due time",
         [](SGS_Scene* s, std::vector<std::string>* log)
         {
             // The scene time is 0, so the restart sets the due time to 0 + 0.5: not yet due at
             // 0.49, due at 0.5.
             s->Scene_StartTimer(u"re", 0.5f, new StepTimer(log, "re"), 0);
             EXPECT_EQ(s->Scene_RestartTimer(u"re", -1.0f), 1);
             EXPECT_EQ(s->Scene_FindTimer(u"re")->SceneTimer_GetPeriod(), 0.5f);
             EXPECT_EQ(s->Scene_RestartTimer(u"none", 1.0f), 0);
         },
         {0.49f, 0.5f},
         {"timer re"}},
        {"repeating with period 0 fires once per walk",
         [repeating](SGS_Scene* s, std::vector<std::string>* log)
         { s->Scene_StartTimer(u"z", 0.0f, new StepTimer(log, "z", repeating), 0); },
         {0.0f, 0.0f, 1.0f},
         {"timer z", "timer z", "timer z"}},
        {"repeating with a NaN period fires once per walk",
         [repeating, nan](SGS_Scene* s, std::vector<std::string>* log)
         {
             auto* t = new StepTimer(log, "n", repeating);
             s->Scene_StartTimer(u"n", 0.0f, t, 0);
             // Set after the start, so the first due time is still the valid 0. Adding NaN then
             // gives a due time that no comparison can pass, and catching up must not depend on it
             // to end.
             t->m_Period = nan;
         },
         {0.0f, 2.0f},
         {"timer n", "timer n"}},
        {"repeating with a period below the float spacing fires once per walk",
         [repeating](SGS_Scene* s, std::vector<std::string>* log)
         {
             auto* t = new StepTimer(log, "tiny", repeating);
             s->Scene_StartTimer(u"tiny", 1e-5f, t, 0);
             // Floats near 1000 lie about 6.1e-5 apart, so 1000 + 1e-5 rounds back to 1000. A
             // catch-up that only waited for the due time to pass the scene time would never end.
             t->m_DueTime = 1000.0f;
         },
         {1000.0f, 1000.0f},
         {"timer tiny", "timer tiny"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Calls.clear();
        row.setup(scene, &m_Calls);
        for (float time : row.runs) scene->Scene_RunTimers(time);
        EXPECT_EQ(m_Calls, row.fired);
        // All rows share one scene, and a repeating timer left over would fire in the rows after
        // its own. The loop goes on until no timer of this name is found.
        while (SGS_SceneTimer* left = scene->Scene_FindTimer(u"r"))
            scene->Scene_StopTimer(left->SceneTimer_GetName());
        // Most of these names are not running after a given row; stopping one that is missing just
        // answers 0.
        for (const char16_t* name : {u"z", u"n", u"tiny", u"re", u"a"}) scene->Scene_StopTimer(name);
    }

    // After catching up a repeating timer is due after the scene time.
    m_Calls.clear();
    auto* r = new StepTimer(&m_Calls, "r", repeating);
    scene->Scene_StartTimer(u"r", 0.1f, r, 0);
    // Due at 0.1, 0.2 and 0.3, which makes three firings, and then at 0.4, which lies after 0.35.
    scene->Scene_RunTimers(0.35f);
    EXPECT_EQ(r->m_Times.size(), 3u);
    EXPECT_GT(r->SceneTimer_GetDueTime(), 0.35f);
    EXPECT_EQ(scene->Scene_FindTimer(u"r"), r);
}

TEST_F(StepTest, APeriodElapsesInOneTickPerPeriod)
{
    SGS_Scene* scene = MakeScene(14);
    // The step at beat 0 starts the clock, so from here on the scene time is beat / 30.
    scene->Scene_Step(0, 0, 30, 0.0f);
    std::vector<uint32_t> beats, halves;
    for (uint32_t beat = 1; beat <= 95; ++beat)
    {
        scene->Scene_Step(0, beat, 30, float(beat) / 30.0f);
        // The answer concerns the span of the last tick only, so it has to be asked after each
        // step. Beats 1 to 95 reach 3.17 seconds and cross 1, 2 and 3; with offset 0.5 they cross
        // 0.5, 1.5 and 2.5.
        if (scene->Scene_HasPeriodElapsed(1.0f, 0.0f)) beats.push_back(beat);
        if (scene->Scene_HasPeriodElapsed(1.0f, 0.5f)) halves.push_back(beat);
    }
    // Once per whole second, at the tick that reaches it (or the next one, by rounding).
    ASSERT_EQ(beats.size(), 3u) << ::testing::PrintToString(beats);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(double(beats[i]), 30.0 * double(i + 1), 1.0);
    ASSERT_EQ(halves.size(), 3u);
    EXPECT_NEAR(double(halves[0]), 15.0, 1.0);
    // A tick that spans skipped beats still crosses the fourth second once.
    scene->Scene_Step(0, 118, 30, 118.0f / 30.0f);
    EXPECT_EQ(scene->Scene_HasPeriodElapsed(1.0f, 0.0f), 0);
    scene->Scene_Step(0, 125, 30, 125.0f / 30.0f);
    EXPECT_EQ(scene->Scene_HasPeriodElapsed(1.0f, 0.0f), 1);
}

TEST_F(StepTest, TheOffsetGlidesAndAnUnchangedOffsetClearsTheMovedFlagWithoutAnEvent)
{
    SGS_Scene* scene = MakeScene(14);
    StepLog log;
    // The clock is started before the log is connected, so events of this first beat are not
    // logged.
    Beat(scene, 0);
    log.Watch(scene, &m_Calls);
    // 0.2 seconds are six beats at rate 30, so the twelve beats below cover the glide and the rest
    // after it.
    scene->Scene_MoveOffsetTo({0.1f, 0.0f}, 1, 0.2f);
    std::vector<uint32_t> movedFlags;
    for (uint32_t beat = 1; beat <= 12; ++beat)
    {
        m_Calls.clear();
        scene->Scene_Step(0, beat, 30, float(beat) / 30.0f);
        const bool moved = std::count(m_Calls.begin(), m_Calls.end(), "moved") == 1;
        const bool flag = (scene->Scene_GetFlags() & SGS_Scene::FLAG_OFFSET_CHANGED) != 0;
        // The event and the flag must agree on each beat: moved is logged exactly once while the
        // offset changes, and not at all once it is still.
        EXPECT_EQ(moved, flag) << beat;
        movedFlags.push_back(flag ? 1u : 0u);
    }
    // Moving while the glide runs, then still.
    EXPECT_EQ(movedFlags.front(), 1u);
    EXPECT_EQ(movedFlags.back(), 0u);
    EXPECT_NEAR(scene->Scene_GetScreenOffset().x, 0.1f, 1e-6f);
    // Finds the last moving beat before the first still one.
    const auto stops = std::adjacent_find(movedFlags.begin(), movedFlags.end(),
                                          [](uint32_t a, uint32_t b) { return a == 1u && b == 0u; });
    EXPECT_NE(stops, movedFlags.end());
    // The count shows that the flag never comes back. For 1,1,1,0,0 the stop is at index 2 and 2 +
    // 1 = 3 matches; for 1,0,1,0 the stop is at 0, but there are two ones.
    EXPECT_EQ(std::count(movedFlags.begin(), movedFlags.end(), 1u),
              std::distance(movedFlags.begin(), stops) + 1);
}
