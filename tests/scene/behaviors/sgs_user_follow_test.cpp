// The follow behaviour on real avatars of a chat room: the own follower walks to its spot beside
// the target, re-plans as the target moves, turns to it and stands when it arrives, reports its
// events once each, falls back to idle when the target is lost or the time is up; another client
// only applies the follower's messages.
#include "scene/behaviors/behavior_world.h"
#include "scene/behaviors/sgs_user_follow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Anim = EMB_AnimationRequest;
using Follow = SGS_UserFollow;

// Records each follow event with the scene time and the follower's horizontal distance from its
// spot.
class TST_FollowRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_FollowRecorder, "TST_FollowRecorder", RTTI_Node)

public:
    struct Entry
    {
        Follow::FOLLOW_EVENT event;
        float time;
        float off; // from the spot
    };

    void Watch(Follow* follow)
    {
        m_Follow = follow;
        EVS_Connect(follow->FollowEvent, follow, this, m_Handler, &TST_FollowRecorder::OnFollow);
    }
    void OnFollow(const EVS_RecordT<const Follow::FOLLOW_EVENT>& r)
    {
        const SGS_Visual* v = m_Follow->Behavior_GetVisual();
        const MAT_Vector3& at = v->Body_GetWorld().origin;
        const MAT_Vector3& spot = m_Follow->UserFollow_GetDesiredPosition();
        m_Events.push_back({r.Arg<0>(), v->Body_GetSceneTime(), std::hypot(at.x - spot.x, at.y - spot.y)});
    }
    std::vector<Follow::FOLLOW_EVENT> Kinds(float from = -1.0f) const
    {
        std::vector<Follow::FOLLOW_EVENT> out;
        for (const Entry& e : m_Events)
            if (e.time >= from) out.push_back(e.event);
        return out;
    }

    Follow* m_Follow = nullptr;
    std::vector<Entry> m_Events;
    EVS_HandlerTemplate<TST_FollowRecorder> m_Handler;
};

// The last number of a text's movement text (a turn's duration).
float FollowPathDuration(const std::string& text)
{
    const size_t at = text.find("|6,0,");
    if (at == std::string::npos) return -1.0f;
    const size_t end = text.find('|', at + 1);
    const std::string path = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return std::stof(path.substr(path.rfind(',') + 1));
}

Follow* NewFollow(SGS_Visual* v)
{
    SGS_Behavior* b = v->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserFollow"), 0);
    return RTTI_IsKindOf(b, Follow::GetStaticClass()) ? static_cast<Follow*>(b) : nullptr;
}

// The behaviour's own record values for the target.
Follow::FollowTarget FollowStandard(SGS_Visual* target)
{
    return Follow::FollowTarget(target, 0, 0.75f, MAT_kPi / 4.0f, MAT_kPi / 12.0f, 0.05f, 1.0f, 1.0f, 0.5f,
                                35.0f);
}

float FollowHeadingOf(SGS_Body* body)
{
    MAT_Angle heading, pitch, roll;
    body->Body_GetCoordinateSystem(0).axes.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
    return heading.angle;
}

// The heading from one point towards another.
float FollowHeadingTowards(const MAT_Vector3& from, const MAT_Vector3& to)
{
    return std::atan2(-(to.x - from.x), to.y - from.y);
}
} // namespace

class UserFollowRoom : public BehaviorWorld
{
protected:
    struct Line
    {
        float time;
        BehaviorLine line;
    };

    // The own avatar's texts sent since the last call, with the scene time.
    void Collect()
    {
        for (BehaviorLine& l : Sent()) m_Lines.push_back({m_Scene->Scene_GetTime(), l});
    }
    void Step()
    {
        Frame(false);
        Collect();
    }
    // The follower's walks sent from the time on, by their times.
    std::vector<float> WalksFrom(float from, float to = 1e9f) const
    {
        std::vector<float> out;
        for (const Line& l : m_Lines)
            if (l.time >= from && l.time <= to && l.line.behavior == "UserFollow" && l.line.state == 0 &&
                l.line.pathKind == 4)
                out.push_back(l.time);
        return out;
    }
    // The follower has settled: its last text is the arrival or a stand, and nothing went out in
    // the last second.
    void ExpectStands(const Anim& stand) const
    {
        ASSERT_FALSE(m_Lines.empty());
        EXPECT_LT(m_Lines.back().time, m_Scene->Scene_GetTime() - 1.0f);
        const BehaviorLine& last = m_Lines.back().line;
        EXPECT_EQ(last.behavior, "UserFollow");
        EXPECT_TRUE(last.state == Follow::STATE_STAND || last.state == Follow::STATE_ARRIVED) << last.text;
        EXPECT_TRUE(last.animation.Animation_Equals(stand, true)) << last.text;
    }
    static void ExpectNoRepeat(const TST_FollowRecorder& recorder)
    {
        for (size_t i = 1; i < recorder.m_Events.size(); ++i)
            EXPECT_NE(recorder.m_Events[i].event, recorder.m_Events[i - 1].event) << "event " << i;
    }

    std::vector<Line> m_Lines;
};

TEST_F(UserFollowRoom, TheOwnFollowerArrivesOnceReplansAsTheTargetMovesAndNeverIdles)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_Visual* other = MakeVisual(u"target");
    ASSERT_TRUE(own && other);
    other->Body_SetPosition({4.0f, 1.0f, 0.0f}, 0);
    Follow* follow = NewFollow(own);
    ASSERT_NE(follow, nullptr);
    TST_FollowRecorder recorder;
    recorder.Watch(follow);
    Sent();

    // Nothing to follow: nothing happens.
    EXPECT_FALSE(follow->UserFollow_SetTarget(FollowStandard(nullptr), true));
    EXPECT_TRUE(Sent().empty());

    // The first walk goes at once to the spot 0.75 from the target on the follower's side.
    const float t0 = m_Scene->Scene_GetTime();
    ASSERT_TRUE(follow->UserFollow_SetTarget(FollowStandard(other), true));
    Collect();
    ASSERT_EQ(WalksFrom(t0).size(), 1u);
    EXPECT_TRUE(Near(follow->UserFollow_GetPlannedPosition(), {3.25f, 1.0f, 0.0f}, 1e-3f));
    // The tick after the arrival is applied the avatar shows the stand animation.
    const Anim stand = ManagerOf(own)->BehaviorManager_GetDefaultAnimation(6, 3);
    bool showed = false;
    for (int i = 0; i < 120; ++i)
    {
        const size_t before = m_Lines.size();
        Step();
        if (showed || m_Lines.size() == before || m_Lines.back().line.state != Follow::STATE_ARRIVED)
            continue;
        Step();
        // (Once it plays, the embed fills in its own fields of the record.)
        const Anim shown = Shown(own);
        EXPECT_EQ(shown.m_Type.m_Value, stand.m_Type.m_Value) << U8(shown.Animation_ToText());
        EXPECT_TRUE(shown.m_Name == stand.m_Name) << U8(shown.Animation_ToText());
        showed = true;
    }
    EXPECT_TRUE(showed);

    // Arrived once, within the in-place radius of its spot, with a 0.25 s turn and the stand.
    ASSERT_EQ(recorder.Kinds(), std::vector<Follow::FOLLOW_EVENT>{Follow::FOLLOW_ARRIVED});
    EXPECT_LE(recorder.m_Events[0].off, 1.0f);
    int arrivedLines = 0;
    for (const Line& l : m_Lines)
        if (l.line.state == Follow::STATE_ARRIVED)
        {
            ++arrivedLines;
            EXPECT_FLOAT_EQ(l.time, recorder.m_Events[0].time);
            EXPECT_EQ(l.line.behavior, "UserFollow");
            EXPECT_EQ(l.line.pathKind, 2);
            EXPECT_FLOAT_EQ(FollowPathDuration(l.line.text), 0.25f) << l.line.text;
            EXPECT_TRUE(l.line.animation.Animation_Equals(stand, true)) << l.line.text;
        }
    EXPECT_EQ(arrivedLines, 1);
    // It stands at its spot facing the target, still following and quiet.
    ExpectStands(stand);
    EXPECT_EQ(ActiveName(own), "UserFollow");
    EXPECT_TRUE(follow->UserFollow_GetFollowTarget().FollowTarget_IsInPlace(own, 0.0f));
    EXPECT_NEAR(FollowHeadingOf(own), FollowHeadingTowards(Where(own), Where(other)), 0.05f);

    // A stand is sent once: in the stand state it is not sent again.
    ASSERT_TRUE(follow->UserFollow_SendStand());
    Step();
    const auto* state = follow->Behavior_GetMessage().Message_GetChunk(SGS_Behavior::CHUNK_STATE);
    ASSERT_TRUE(state && state->m_Int == Follow::STATE_STAND);
    const size_t stood = m_Lines.size();
    EXPECT_TRUE(follow->UserFollow_SendStand());
    Collect();
    EXPECT_EQ(m_Lines.size(), stood);

    // The target moves north at the walking speed for 2 s, then at a quarter of it for 2 s and
    // stops, a step each tick: re-planned in the tick it starts, then at least every 1.0 s while it
    // moves. The follower falls behind, and catches up while the target still moves: no arrival
    // before it stands.
    float started = -1.0f, stopped = -1.0f, y = 1.0f;
    for (int i = 0; i < 240; ++i)
    {
        if (i < 120)
        {
            y += (i < 60 ? 4.0f / 3.0f : 1.0f / 3.0f) / 30.0f;
            other->Body_SetPosition({4.0f, y, 0.0f}, 0);
        }
        Step();
        if (i == 0) started = m_Scene->Scene_GetTime();
        if (i == 119) stopped = m_Scene->Scene_GetTime();
    }
    // Besides the period, a stop or start of the follower's own walk may ask for a plan, never
    // sooner than 0.05 s after the last: a walk does not keep asking for the next one.
    const std::vector<float> walks = WalksFrom(started, stopped);
    ASSERT_GE(walks.size(), 3u);
    EXPECT_LE(walks[0] - started, 0.05f);
    for (size_t i = 1; i < walks.size(); ++i)
    {
        EXPECT_GT(walks[i] - walks[i - 1], 0.05f) << i;
        EXPECT_LE(walks[i] - walks[i - 1], 1.0f + 0.1f) << i;
    }
    EXPECT_LE(float(walks.size()), 2.0f * (stopped - started + 1.0f));

    // It left its spot just beyond 5 % of the radius, and arrived again once the target stood.
    ASSERT_EQ(recorder.Kinds(started),
              (std::vector<Follow::FOLLOW_EVENT>{Follow::FOLLOW_LEFT, Follow::FOLLOW_ARRIVED}));
    EXPECT_GT(recorder.m_Events[1].off, 1.05f);
    EXPECT_LT(recorder.m_Events[1].off, 1.15f);
    EXPECT_GE(recorder.m_Events[2].time, stopped);
    ExpectNoRepeat(recorder);
    EXPECT_EQ(ActiveName(own), "UserFollow");
    ExpectStands(stand);
    // Within the in-place radius of its spot south of the target (where it stops depends on
    // whether a re-plan came after the arrival's turn).
    EXPECT_TRUE(follow->UserFollow_GetFollowTarget().FollowTarget_IsInPlace(own, 0.0f));
    const MAT_Vector3 at = Where(own), target = Where(other);
    EXPECT_LT(at.y, target.y - 0.5f);
    EXPECT_NEAR(FollowHeadingOf(own), FollowHeadingTowards(at, target), 0.05f);
}

// A lost target and the end of the time both hand the follower to idle, each reported once.
TEST_F(UserFollowRoom, ALostTargetAndTheTimeoutEndInIdle)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    const struct
    {
        const char* what;
        bool deleteTarget;
        Follow::FOLLOW_EVENT event;
    } cases[] = {{"lost", true, Follow::FOLLOW_TARGET_LOST}, {"timeout", false, Follow::FOLLOW_TIMEOUT}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGS_Visual* target = MakeVisual(u"target");
        ASSERT_NE(target, nullptr);
        target->Body_SetPosition({Where(own).x + 3.0f, 1.0f, 0.0f}, 0);
        Follow* follow = NewFollow(own);
        ASSERT_NE(follow, nullptr);
        TST_FollowRecorder recorder;
        recorder.Watch(follow);
        Sent();
        m_Lines.clear();
        const float t0 = m_Scene->Scene_GetTime();
        ASSERT_TRUE(follow->UserFollow_SetTarget(FollowStandard(target), true));
        ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserFollow"; }));
        for (int i = 0; i < 90; ++i) Step();
        ASSERT_EQ(recorder.Kinds(), std::vector<Follow::FOLLOW_EVENT>{Follow::FOLLOW_ARRIVED});
        m_Lines.clear();

        float deleted = -1.0f;
        if (c.deleteTarget)
        {
            m_Trace.m_Watches.erase(target);
            DeleteNode(target);
            deleted = m_Scene->Scene_GetTime();
        }
        for (int i = 0; i < 1100 && recorder.m_Events.size() < 2; ++i) Step();
        ASSERT_EQ(recorder.Kinds(), (std::vector<Follow::FOLLOW_EVENT>{Follow::FOLLOW_ARRIVED, c.event}));
        // Told again before the idle state is applied: neither reported nor acted on twice.
        follow->UserFollow_OnFollowEvent(c.event);
        Collect();
        EXPECT_EQ(recorder.m_Events.size(), 2u);
        EXPECT_EQ(std::count_if(m_Lines.begin(), m_Lines.end(),
                                [](const Line& l) { return l.line.behavior == "UserIdle"; }),
                  1);
        const float at = recorder.m_Events[1].time;
        if (c.deleteTarget)
            EXPECT_LE(at - deleted, 0.1f);
        else
        {
            // Armed once by the target setting: the re-plans did not move the deadline.
            EXPECT_GT(at, t0 + 35.0f);
            EXPECT_LE(at, t0 + 35.0f + 0.04f);
        }
        // The idle state goes out at once and ends the follow.
        ASSERT_FALSE(m_Lines.empty());
        EXPECT_EQ(m_Lines.front().line.behavior, "UserIdle");
        EXPECT_FLOAT_EQ(m_Lines.front().time, at);
        ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserIdle"; }));
        EXPECT_EQ(recorder.m_Events.size(), 2u);
        if (!c.deleteTarget)
        {
            m_Trace.m_Watches.erase(target);
            DeleteNode(target);
        }
    }
}

// The other client's copy of a follower applies its walks, its arrival turn and its stand, and
// neither plans nor reports nor sends.
TEST_F(TwoClients, AnotherClientOnlyAppliesTheFollowersMessages)
{
    ASSERT_NO_FATAL_FAILURE(SetUpSecondClient());
    SGS_User* ownA = RoomAvatar(u"a42", kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_User* targetA = RoomAvatar(u"a5", kOtherId, {4.0f, 3.0f, 0.0f});
    SetOwnUserId(kOtherId);
    SGS_User* targetB = RoomAvatar(u"b5", kOtherId, {4.0f, 3.0f, 0.0f}, m_SceneB, m_RoomB);
    SGS_User* copyB = RoomAvatar(u"b42", kOwnId, {1.0f, 1.0f, 0.0f}, m_SceneB, m_RoomB);
    SetOwnUserId(kOwnId);
    ASSERT_TRUE(ownA && targetA && targetB && copyB);
    m_Connection->Queue_Take();
    m_ConnectionB->Queue_Take();

    Follow* follow = NewFollow(ownA);
    ASSERT_NE(follow, nullptr);
    ASSERT_TRUE(follow->UserFollow_SetTarget(FollowStandard(targetA), true));
    std::vector<int32_t> states;
    Follow* copy = nullptr;
    TST_FollowRecorder recorder;
    for (int i = 0; i < 150; ++i)
    {
        const std::string prefix = "beha 0 42 ";
        for (const std::string& line : m_Connection->Queue_Take())
        {
            ASSERT_EQ(line.rfind(prefix, 0), 0u);
            states.push_back(BehaviorRead(line.substr(prefix.size())).state);
            Receive(kOwnId, line.substr(prefix.size()), m_ConnectionB);
        }
        BothFrame();
        if (!copy && ActiveName(copyB) == "UserFollow")
        {
            copy = static_cast<Follow*>(ActiveOf(copyB));
            recorder.Watch(copy);
        }
    }
    // A walked, arrived and stood; so did B's copy, on its own spot and facing the same way.
    EXPECT_NE(std::find(states.begin(), states.end(), 0), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), Follow::STATE_ARRIVED), states.end());
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), Follow::STATE_STAND);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ActiveName(copyB), "UserFollow");
    EXPECT_TRUE(Near(Where(copyB), Where(ownA), 0.02f));
    EXPECT_NEAR(FollowHeadingOf(copyB), FollowHeadingOf(ownA), 0.02f);
    EXPECT_EQ(Shown(copyB).m_Type.m_Value, Shown(ownA).m_Type.m_Value);
    EXPECT_TRUE(Shown(copyB).m_Name == Shown(ownA).m_Name);
    EXPECT_NE(Shown(copyB).m_Type.m_Value, Anim::Type::WALK);
    // The copy never planned, never reported and B sent nothing.
    EXPECT_EQ(copy->UserFollow_GetLastPlanTime(), 0.0f);
    EXPECT_EQ(copy->UserFollow_GetLastEvent(), Follow::FOLLOW_NONE);
    EXPECT_EQ(copy->UserFollow_GetFollowFlags(), 0u);
    EXPECT_TRUE(recorder.m_Events.empty());
    EXPECT_TRUE(m_ConnectionB->Queue_Take().empty());
}
