/*
 * Checks a scheduler that calls a node's handler a given number of times per second.
 * HeartBeat_AddNode puts a registration into a pending list for its mode, HeartBeat_Tick moves it
 * to the active list, and the first tick that sees it takes the start time. Later ticks derive the
 * due beat from the time since that start, and the mode decides how missed beats are delivered.
 * Beaten records the calls and can run a callback inside the handler, which lets the tests add,
 * remove or destroy registrations in the middle of a tick.
 */
#include "runtime/rtti_heart_beat.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
struct Call
{
    uint32_t counter;
    uint32_t beat;
    int32_t rate;
    float beatTime;
    float elapsed;
};

class Beaten : public RTTI_Node
{
public:
    void RTTI_HeartBeatHandler(uint32_t counter, uint32_t beat, int32_t rate, float beatTime,
                               float elapsed) override
    {
        m_Calls.push_back({counter, beat, rate, beatTime, elapsed});
        // Runs after the call is recorded, so a callback that removes its own node still leaves
        // that call in m_Calls.
        if (m_OnCall) m_OnCall();
    }
    std::vector<Call> m_Calls;
    std::function<void()> m_OnCall;
};

TEST(RttiHeartBeat, LatestModeAtTenPerSecondWithSixtyTicks)
{
    RTTI_HeartBeat heartBeat;
    Beaten node;
    ASSERT_EQ(1, heartBeat.HeartBeat_AddNode(&node, 10, RTTI_HeartBeat::MODE_LATEST));
    heartBeat.HeartBeat_Tick(100.0f);
    EXPECT_TRUE(node.m_Calls.empty()); // the first tick only takes the start
    // Two seconds in steps of 1/60 at ten beats per second give 20 beats. The float sum may fall
    // just short of the last one, hence 19 or 20 below.
    for (int tick = 1; tick <= 120; ++tick) heartBeat.HeartBeat_Tick(100.0f + tick / 60.0f);
    ASSERT_GE(node.m_Calls.size(), 19u);
    ASSERT_LE(node.m_Calls.size(), 20u);
    for (size_t i = 0; i < node.m_Calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Ticks are closer together than beats, so no beat is skipped and the beat number and the
        // call counter stay equal even in the latest mode.
        EXPECT_EQ(i + 1, node.m_Calls[i].beat);
        EXPECT_EQ(i + 1, node.m_Calls[i].counter);
        EXPECT_EQ(10, node.m_Calls[i].rate);
    }
}

struct ModeCase
{
    int32_t mode;
    std::vector<uint32_t> beats;    // of the third tick
    std::vector<uint32_t> counters; // of the third tick
    std::vector<float> beatTimes;
};

TEST(RttiHeartBeat, MissedBeatsInLatestAndCatchUpModes)
{
    const ModeCase cases[] = {
        {RTTI_HeartBeat::MODE_LATEST, {13}, {2}, {1.3f}},
        {RTTI_HeartBeat::MODE_CATCH_UP, {11, 12, 13}, {11, 12, 13}, {1.1f, 1.2f, 1.3f}},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        RTTI_HeartBeat heartBeat;
        Beaten node;
        ASSERT_EQ(1, heartBeat.HeartBeat_AddNode(&node, 10, c.mode));
        heartBeat.HeartBeat_Tick(0.0f);
        heartBeat.HeartBeat_Tick(1.02f);
        ASSERT_FALSE(node.m_Calls.empty());
        EXPECT_EQ(10u, node.m_Calls.back().beat);
        EXPECT_FLOAT_EQ(1.0f, node.m_Calls.back().beatTime);
        // The tick at 1.02 made one call in the latest mode and ten in the catch-up mode, so the
        // new calls are found relative to this size.
        const size_t before = node.m_Calls.size();
        heartBeat.HeartBeat_Tick(1.37f);
        ASSERT_EQ(before + c.beats.size(), node.m_Calls.size());
        for (size_t i = 0; i < c.beats.size(); ++i)
        {
            const Call& call = node.m_Calls[before + i];
            EXPECT_EQ(c.beats[i], call.beat);
            EXPECT_EQ(c.counters[i], call.counter);
            // The beat time is the beat number divided by the rate, 13 / 10 = 1.3, and not the
            // time of the tick. The exact comparison holds because both sides round the same
            // double to float.
            EXPECT_EQ(static_cast<float>(c.beats[i] / 10.0), call.beatTime);
            EXPECT_FLOAT_EQ(c.beatTimes[i], call.beatTime);
            EXPECT_EQ(1.37f, call.elapsed);
        }
    }
}

TEST(RttiHeartBeat, OneShotCallsOnceThenEnds)
{
    RTTI_HeartBeat heartBeat;
    Beaten node;
    ASSERT_EQ(1, heartBeat.HeartBeat_AddNode(&node, 2, RTTI_HeartBeat::MODE_ONE_SHOT));
    // The start is 3.0 and the period 0.5. The tick at 3.3 is too early, the one at 3.5 fires, and
    // the last two find no registration. These times are exact in binary, so the checks below can
    // compare without tolerance.
    for (float t : {3.0f, 3.3f, 3.5f, 3.9f, 5.0f}) heartBeat.HeartBeat_Tick(t);
    ASSERT_EQ(1u, node.m_Calls.size());
    EXPECT_EQ(1u, node.m_Calls[0].counter);
    EXPECT_EQ(1u, node.m_Calls[0].beat);
    EXPECT_EQ(0.5f, node.m_Calls[0].beatTime);
    EXPECT_EQ(0.5f, node.m_Calls[0].elapsed);
    EXPECT_EQ(0, heartBeat.HeartBeat_GetActive(RTTI_HeartBeat::MODE_ONE_SHOT).ListDLL_GetCount());
}

TEST(RttiHeartBeat, RegistrationsAreDistinctByRateAndRefusedForBadRates)
{
    RTTI_HeartBeat heartBeat;
    Beaten node;
    EXPECT_EQ(0, heartBeat.HeartBeat_AddNode(&node, 0, 2));
    EXPECT_EQ(0, heartBeat.HeartBeat_AddNode(&node, -5, 2));
    // Node, rate and mode together identify a registration. Repeating all three is refused;
    // changing the rate or the mode gives a further one.
    EXPECT_EQ(1, heartBeat.HeartBeat_AddNode(&node, 2, 2));
    EXPECT_EQ(0, heartBeat.HeartBeat_AddNode(&node, 2, 2));
    EXPECT_EQ(1, heartBeat.HeartBeat_AddNode(&node, 4, 2));
    EXPECT_EQ(1, heartBeat.HeartBeat_AddNode(&node, 2, 1));
    heartBeat.HeartBeat_Tick(0.0f);
    EXPECT_EQ(0, heartBeat.HeartBeat_AddNode(&node, 2, 2)); // also refused once active
    heartBeat.HeartBeat_Tick(0.5f);
    std::vector<int32_t> rates;
    for (const Call& call : node.m_Calls) rates.push_back(call.rate);
    // At 0.5 two beats of rate 4 are due, yet it appears once, since mode 2 delivers one call per
    // tick here.
    EXPECT_EQ((std::vector<int32_t>{2, 2, 4}), rates); // mode 1 first, then mode 2 in order

    // Takes away the registration with this rate and leaves the node's two registrations at rate
    // 2.
    heartBeat.HeartBeat_RemoveNodeRate(&node, 4);
    node.m_Calls.clear();
    heartBeat.HeartBeat_Tick(1.0f);
    rates.clear();
    for (const Call& call : node.m_Calls) rates.push_back(call.rate);
    EXPECT_EQ((std::vector<int32_t>{2, 2}), rates);
}

TEST(RttiHeartBeat, RemovalInsideTheHandlerStopsAtOnce)
{
    RTTI_HeartBeat heartBeat;
    Beaten node, next;
    heartBeat.HeartBeat_AddNode(&node, 10, RTTI_HeartBeat::MODE_CATCH_UP);
    heartBeat.HeartBeat_AddNode(&next, 10, RTTI_HeartBeat::MODE_CATCH_UP);
    // The removal comes while four more beats of this node are due. The catch-up loop must notice
    // it before the next call, and the other node must still get all five.
    node.m_OnCall = [&] { heartBeat.HeartBeat_RemoveNode(&node); };
    heartBeat.HeartBeat_Tick(0.0f);
    heartBeat.HeartBeat_Tick(0.55f); // five beats due
    EXPECT_EQ(1u, node.m_Calls.size());
    EXPECT_EQ(5u, next.m_Calls.size());
    // The list of removed registrations has to be empty again once the tick is over.
    EXPECT_EQ(0, heartBeat.HeartBeat_GetRemoved().ListDLL_GetCount());
    EXPECT_EQ(1, heartBeat.HeartBeat_GetActive(RTTI_HeartBeat::MODE_CATCH_UP).ListDLL_GetCount());
}

TEST(RttiHeartBeat, HandlerRemovingTheNextRegistrationIsSafe)
{
    RTTI_HeartBeat heartBeat;
    Beaten first;
    auto second = std::make_unique<Beaten>();
    heartBeat.HeartBeat_AddNode(&first, 10, RTTI_HeartBeat::MODE_LATEST);
    heartBeat.HeartBeat_AddNode(second.get(), 10, RTTI_HeartBeat::MODE_LATEST);
    // The first call destroys the node whose registration comes next in the same list, so the walk
    // may not go on through a next pointer saved before the call. On the second call the pointer
    // is already null and reset does nothing.
    first.m_OnCall = [&] { second.reset(); };
    heartBeat.HeartBeat_Tick(0.0f);
    heartBeat.HeartBeat_Tick(0.2f);
    heartBeat.HeartBeat_Tick(0.4f);
    EXPECT_EQ(2u, first.m_Calls.size());
    EXPECT_EQ(1, heartBeat.HeartBeat_GetActive(RTTI_HeartBeat::MODE_LATEST).ListDLL_GetCount());
}

TEST(RttiHeartBeat, GarbageDeadAndNullNodesAreDroppedWithoutCalls)
{
    RTTI_HeartBeat heartBeat;
    Beaten garbage;
    auto dying = std::make_unique<Beaten>();
    // A null node is accepted here and dropped by the first tick, so a result of 1 does not
    // promise any call.
    EXPECT_EQ(1, heartBeat.HeartBeat_AddNode(nullptr, 5, RTTI_HeartBeat::MODE_LATEST));
    heartBeat.HeartBeat_AddNode(&garbage, 5, RTTI_HeartBeat::MODE_LATEST);
    heartBeat.HeartBeat_AddNode(dying.get(), 5, RTTI_HeartBeat::MODE_CATCH_UP);
    heartBeat.HeartBeat_Tick(0.0f);
    EXPECT_EQ(1,
              heartBeat.HeartBeat_GetActive(RTTI_HeartBeat::MODE_LATEST).ListDLL_GetCount()); // null dropped
    EXPECT_EQ(1, heartBeat.HeartBeat_GetActive(RTTI_HeartBeat::MODE_CATCH_UP).ListDLL_GetCount());
    garbage.Node_MarkGarbage();
    dying.reset();
    // Five beats would be due for both nodes. The marked node is still alive but must not be
    // called, and its registration goes as well.
    heartBeat.HeartBeat_Tick(1.0f);
    EXPECT_TRUE(garbage.m_Calls.empty());
    EXPECT_EQ(0, heartBeat.HeartBeat_GetActive(RTTI_HeartBeat::MODE_LATEST).ListDLL_GetCount());
    EXPECT_EQ(0, heartBeat.HeartBeat_GetActive(RTTI_HeartBeat::MODE_CATCH_UP).ListDLL_GetCount());
}

TEST(RttiHeartBeat, RegistrationsOfAHandlerJoinHigherModesInTheSameTick)
{
    RTTI_HeartBeat heartBeat;
    Beaten oneShot, later, same;
    // Modes are worked through in ascending order, and the pending list of each is merged when its
    // turn comes. A handler of the one-shot mode is therefore in time for the latest mode but too
    // late for its own.
    heartBeat.HeartBeat_AddNode(&oneShot, 10, RTTI_HeartBeat::MODE_ONE_SHOT);
    oneShot.m_OnCall = [&]
    {
        heartBeat.HeartBeat_AddNode(&later, 10, RTTI_HeartBeat::MODE_LATEST);  // merged in this tick
        heartBeat.HeartBeat_AddNode(&same, 10, RTTI_HeartBeat::MODE_ONE_SHOT); // waits for the next
    };
    heartBeat.HeartBeat_Tick(0.0f);
    heartBeat.HeartBeat_Tick(0.1f); // the one-shot fires; "later" takes its start now
    EXPECT_EQ(1u, oneShot.m_Calls.size());
    EXPECT_EQ(1, heartBeat.HeartBeat_GetActive(RTTI_HeartBeat::MODE_LATEST).ListDLL_GetCount());
    EXPECT_EQ(1, heartBeat.HeartBeat_GetPending(RTTI_HeartBeat::MODE_ONE_SHOT).ListDLL_GetCount());
    heartBeat.HeartBeat_Tick(0.25f);
    ASSERT_EQ(1u, later.m_Calls.size());
    // The start was taken at 0.1, so the tick at 0.25 has 0.15 elapsed, which is 1.5 periods and
    // thus one beat.
    EXPECT_FLOAT_EQ(0.15f, later.m_Calls[0].elapsed);
    EXPECT_TRUE(same.m_Calls.empty()); // its first tick only took the start
}

TEST(RttiHeartBeat, ClockGoingBackIsNoBeat)
{
    RTTI_HeartBeat heartBeat;
    Beaten node;
    heartBeat.HeartBeat_AddNode(&node, 60, RTTI_HeartBeat::MODE_CATCH_UP);
    heartBeat.HeartBeat_Tick(10.0f);
    heartBeat.HeartBeat_Tick(5.0f);
    EXPECT_TRUE(node.m_Calls.empty());
    // The start is still 10.0, so 0.05 seconds at 60 per second make 3 beats. Had the tick at 5.0
    // moved the start, 303 would be due.
    heartBeat.HeartBeat_Tick(10.05f);
    ASSERT_EQ(3u, node.m_Calls.size());
    EXPECT_EQ(3u, node.m_Calls.back().beat);
}
} // namespace
