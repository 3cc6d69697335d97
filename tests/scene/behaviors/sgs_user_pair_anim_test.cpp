// The pair-animation behaviour in two clients of one chat room: the asked user's own avatar walks to
// its partner, says it is ready with the pair animation and waits; the partner's client plays the
// animation on both avatars; the walker marks the chat message played, and hands over to idle when
// the animation ends or the partner goes. Giving up first answers the chat message with the reason.
#include "scene/behaviors/behavior_world.h"

#include "platform/os_time.h"
#include "scene/behaviors/sgs_user_pair_anim.h"
#include "scene/behaviors/sgs_user_pair_anim_queues.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "support/scene_host_stand_ins.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
using PairAnimation = EMB_AnimationRequest;
using PairText = MOS_StringT<24, 1>;

constexpr uint64_t kChatId = 9001;

// The lines a room connection queued: the behaviour texts of one user and the chat-edit lines
// (the JSON body unquoted).
struct PairLines
{
    std::vector<BehaviorLine> behaviors;
    std::vector<std::string> edits;
};

PairLines PairTake(TestRoomSession* connection, int32_t userId)
{
    PairLines out;
    const std::string prefix = "beha 0 " + std::to_string(userId) + " ";
    for (const std::string& line : connection->Queue_Take())
    {
        if (line.rfind(prefix, 0) == 0)
            out.behaviors.push_back(BehaviorRead(line.substr(prefix.size())));
        else if (line.find(" chat_edit ") != std::string::npos)
        {
            std::string body;
            for (char c : line.substr(line.find(" chat_edit ") + 11))
                if (c != '\\') body += c;
            out.edits.push_back(body);
        }
        else
            ADD_FAILURE() << "unexpected line " << line;
    }
    return out;
}

// The pair-animation chunk of a behaviour text.
PairAnimation PairChunk(const BehaviorLine& line)
{
    SGS_Behavior::Message message(MOS_StringTemp(W(line.text)), 0.0f, 0.0f);
    return message.Message_GetAnimation(SGS_Behavior::CHUNK_PAIR_ANIMATION);
}

std::string PairStates(const std::vector<BehaviorLine>& lines)
{
    std::string out;
    for (const BehaviorLine& line : lines)
        out += (out.empty() ? "" : " ") + line.behavior + ":" + std::to_string(line.state);
    return out;
}
} // namespace

// A pair-animation behaviour whose kept animation a test may set: the own avatar as its second user
// happens only this way.
class TST_PairAnimKept : public SGS_UserPairAnim
{
    RTTI_DECLARE_CLASS_INLINE(TST_PairAnimKept, "SGS_PairAnimKeptTest", SGS_UserPairAnim)

public:
    void Keep(const PairAnimation& animation) { m_PairAnimation = animation; }
};

class PairAnim : public TwoClients
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TwoClients::SetUp());
        m_Factory.Factory_RegisterClass<TST_PairAnimKept>();
        ServeAnimation("pair-hug");
        ServeAnimation("pair-pose-lean");
        // Animation embeds run once the server clock is known.
        OS_SetServerTime(1000000);
        TST_GetSceneApplets().appletController = m_Room;
        TST_GetSceneApplets().appletSceneGetsDeleted = &m_AppletDeleted;
    }
    void TearDown() override
    {
        TST_GetSceneApplets().appletController = nullptr;
        TST_GetSceneApplets().appletSceneGetsDeleted = nullptr;
        m_AppletDeleted.Event_DisconnectAll();
        TwoClients::TearDown();
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
    }

    // Client A: the own avatar 42 at (1, 1) and the partner 5 at (4, 1).
    void SetUpWalker(const MAT_Vector3& partnerAt = {4.0f, 1.0f, 0.0f})
    {
        m_Walker = RoomAvatar(u"42", kOwnId, {1.0f, 1.0f, 0.0f});
        m_Partner = RoomAvatar(u"5", kOtherId, partnerAt);
        ASSERT_TRUE(m_Walker && m_Partner);
        Frames(3);
        m_Connection->Queue_Take();
    }
    // Client B: its own avatar 5, the walker's copy and a third user 6, with the user navigation
    // that holds the pair-animation queues.
    void SetUpPartnerClient()
    {
        ASSERT_NO_FATAL_FAILURE(SetUpSecondClient());
        SetOwnUserId(kOtherId);
        m_PartnerB = RoomAvatar(u"5", kOtherId, {4.0f, 1.0f, 0.0f}, m_SceneB, m_RoomB);
        m_WalkerB = RoomAvatar(u"42", kOwnId, {1.0f, 1.0f, 0.0f}, m_SceneB, m_RoomB);
        m_ThirdB = RoomAvatar(u"6", 6, {6.0f, 6.0f, 0.0f}, m_SceneB, m_RoomB);
        SetOwnUserId(kOwnId);
        ASSERT_TRUE(m_PartnerB && m_WalkerB && m_ThirdB);
        m_Navigation = m_SceneB->CreateMember<SGS_NavigationUser>(u"navigationuser", nullptr, 0);
        ASSERT_NE(m_Navigation, nullptr);
        m_Navigation->NavigationUser_SetUser(m_PartnerB);
        m_Navigation->NavigationUser_Start();
        // Both avatars stand idle on both clients.
        m_PartnerB->Visual_GetBehaviorManager()->BehaviorManager_SendIdleState(0);
        m_Walker->Visual_GetBehaviorManager()->BehaviorManager_SendIdleState(0);
        Relay();
        for (int i = 0; i < 3; ++i) Step();
        m_A = PairLines();
        if (ActiveName(m_PartnerB) != "UserIdle" || ActiveName(m_Partner) != "UserIdle" ||
            ActiveName(m_WalkerB) != "UserIdle")
            FAIL() << ActiveName(m_PartnerB) << " " << ActiveName(m_Partner) << " " << ActiveName(m_WalkerB);
    }
    SGS_UserPairAnimQueues& QueuesB() { return m_Navigation->NavigationUser_GetPairAnimQueues(); }

    template <class T = SGS_UserPairAnim>
    T* PairOf(SGS_User* avatar, const char16_t* className = u"SGS_UserPairAnim")
    {
        return dynamic_cast<T*>(avatar->Visual_CreateBehavior(MOS_StringTemp(className), 0));
    }
    // Client A's lines since the last call, kept in m_A; the walker's behaviour texts are handed
    // to client B when it exists, and B's own texts back to A.
    void Relay()
    {
        PairLines a = PairTake(m_Connection, kOwnId);
        for (const BehaviorLine& line : a.behaviors)
        {
            if (m_SceneB && m_Relay) Receive(kOwnId, line.text, m_ConnectionB);
            m_A.behaviors.push_back(line);
        }
        m_A.edits.insert(m_A.edits.end(), a.edits.begin(), a.edits.end());
        if (!m_SceneB) return;
        for (const BehaviorLine& line : PairTake(m_ConnectionB, kOtherId).behaviors)
            if (m_Relay) Receive(kOtherId, line.text);
    }
    void Step()
    {
        if (m_SceneB)
            BothFrame();
        else
            Frame(false);
        Relay();
        // The loopback host's transfers run beside the frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    template <class F> bool StepUntil(F done, int frames = 600)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (done()) return true;
            Step();
        }
        return done();
    }
    bool Said(int32_t state) const { return !m_A.behaviors.empty() && m_A.behaviors.back().state == state; }
    // The own walker started with the chat message, walking until it said it is ready.
    SGS_UserPairAnim* WalkUntilReady(SGS_UserPairAnim* pair = nullptr)
    {
        if (!pair) pair = PairOf(m_Walker);
        if (!pair || !pair->UserPairAnim_Start(kChatId, kOtherId, PairText(u"pair-hug.rar"))) return nullptr;
        return StepUntil([&] { return Said(SGS_UserPairAnim::STATE_READY); }) ? pair : nullptr;
    }
    // The chat-edit lines that answer the chat message, and those that mark it played.
    std::vector<std::string> Answers() const
    {
        std::vector<std::string> out;
        for (const std::string& edit : m_A.edits)
            if (edit.find("anim_reply") != std::string::npos) out.push_back(edit);
        return out;
    }
    int Played() const
    {
        int n = 0;
        for (const std::string& edit : m_A.edits) n += edit.find("\"played\"") != std::string::npos;
        return n;
    }

    EVS_EventT<SGS_Scene*> m_AppletDeleted;
    SGS_User* m_Walker = nullptr;
    SGS_User* m_Partner = nullptr;
    SGS_User* m_PartnerB = nullptr;
    SGS_User* m_WalkerB = nullptr;
    SGS_User* m_ThirdB = nullptr;
    SGS_NavigationUser* m_Navigation = nullptr;
    PairLines m_A;
    bool m_Relay = true;
};

TEST_F(PairAnim, StartFollowsThePartnerWithThePairAnimationOrRefuses)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWalker());
    struct Case
    {
        const char* what;
        int32_t partner;
        const char16_t* name;
        bool started;
        int32_t mode; // of the kept pair animation
    };
    const Case cases[] = {
        {"no such partner", 77, u"pair-hug.rar", false, PairAnimation::MODE_NONE},
        {"no pair name", kOtherId, u"hug.rar", false, PairAnimation::MODE_NONE},
        {"played once", kOtherId, u"pair-hug.rar", true, PairAnimation::MODE_ONCE},
        {"a pose keeps running", kOtherId, u"pair-pose-lean.rar", true, PairAnimation::MODE_LOOP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGS_UserPairAnim* pair = PairOf(m_Walker);
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->UserPairAnim_Start(kChatId, c.partner, PairText(c.name)), c.started);
        const PairLines lines = PairTake(m_Connection, kOwnId);
        EXPECT_TRUE(lines.edits.empty());
        const PairAnimation& kept = pair->UserPairAnim_GetPairAnimation();
        EXPECT_EQ(kept.m_Mode, c.mode);
        if (!c.started)
        {
            // A refused request moves nobody and keeps no chat message.
            EXPECT_TRUE(lines.behaviors.empty());
            EXPECT_EQ(pair->UserPairAnim_GetChatMessageId(), SGS_UserPairAnim::kNoChatMessage);
            continue;
        }
        EXPECT_EQ(pair->UserPairAnim_GetChatMessageId(), kChatId);
        EXPECT_EQ(kept.m_ActiveUserId, kOwnId);
        EXPECT_EQ(kept.m_PassiveUserId, kOtherId);
        EXPECT_EQ(Narrow(kept.m_Name), Narrow(c.name));
        // The first walk goes out at once.
        ASSERT_EQ(lines.behaviors.size(), 1u);
        EXPECT_EQ(lines.behaviors[0].behavior, "UserPairAnim");
        EXPECT_EQ(lines.behaviors[0].pathKind == 3 || lines.behaviors[0].pathKind == 4, true)
            << lines.behaviors[0].pathKind;
        const SGS_FollowTarget& target = pair->UserFollow_GetFollowTarget();
        EXPECT_EQ(target.m_Target.Get(), m_Partner);
        EXPECT_EQ(target.m_Mode, SGS_FollowTarget::MODE_KEEP_DIRECTION);
        EXPECT_FLOAT_EQ(target.m_Distance, 0.75f);
        EXPECT_FLOAT_EQ(target.m_InPlaceRadius, 0.01f);
        EXPECT_FLOAT_EQ(target.m_InPlaceHeight, 0.5f);
        EXPECT_FLOAT_EQ(target.m_Timeout, 60.0f);
        EXPECT_NEAR(target.m_Deadline, m_Partner->Body_GetSceneTime() + 60.0f, 0.1f);
        EXPECT_NE(pair->UserFollow_GetFollowFlags() & SGS_UserFollow::FF_PARTNER_AGREED, 0u);
    }
}

TEST_F(PairAnim, TheWalkerSaysReadyWithThePairAnimationAndNotReadyWhenThePartnerWalksAway)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWalker());
    const PairAnimation wave = PairAnimation::Animation_ByName(
        PairText(u"wave.rar"), PairAnimation::MODE_ONCE, 0, 0, 1.0f, -1.0f, 0.35f, PairText());
    SGS_UserPairAnim* pair = PairOf(m_Walker);
    ASSERT_NE(pair, nullptr);
    ASSERT_TRUE(pair->UserPairAnim_Start(kChatId, kOtherId, PairText(u"pair-hug.rar")));
    Step();
    Step();
    // On the way nothing else is played here.
    EXPECT_EQ(ActiveName(m_Walker), "UserPairAnim");
    EXPECT_EQ(pair->Behavior_CheckAnimation(wave), 0);

    ASSERT_TRUE(StepUntil([&] { return Said(SGS_UserPairAnim::STATE_READY); })) << PairStates(m_A.behaviors);
    // Walked, arrived (state 2), then ready with the pair animation's text.
    ASSERT_GE(m_A.behaviors.size(), 3u);
    EXPECT_EQ(m_A.behaviors.front().state, 0);
    EXPECT_EQ(m_A.behaviors[m_A.behaviors.size() - 2].state, SGS_UserFollow::STATE_ARRIVED);
    EXPECT_EQ(m_A.behaviors.back().behavior, "UserPairAnim");
    EXPECT_EQ(Narrow(PairChunk(m_A.behaviors.back()).Animation_ToText()),
              Narrow(pair->UserPairAnim_GetPairAnimation().Animation_ToText()));
    const MAT_Vector3 w = Where(m_Walker), p = Where(m_Partner);
    EXPECT_NEAR(std::hypot(w.x - p.x, w.y - p.y), 0.75f, 0.02f);
    Step();
    // Waiting in state 3, it takes the animations asked of it; an empty record it refuses.
    EXPECT_EQ(pair->Behavior_CheckAnimation(wave), 1);
    EXPECT_EQ(pair->Behavior_CheckAnimation(PairAnimation()), 0);
    EXPECT_TRUE(m_A.edits.empty());

    // The partner walks away: no longer ready.
    m_A.behaviors.clear();
    PairText walk;
    ASSERT_TRUE(
        m_Partner->Body_WriteWalkText({4.0f, 4.0f, 0.0f}, SGS_UserWalk::kWalkSpeed, 1, 1, walk, nullptr));
    ASSERT_TRUE(m_Partner->Body_ApplyMovementText(walk, 0.0f));
    ASSERT_TRUE(StepUntil([&] { return Said(SGS_UserPairAnim::STATE_NOT_READY); }))
        << PairStates(m_A.behaviors);
    EXPECT_EQ(PairChunk(m_A.behaviors.back()).m_Mode, PairAnimation::MODE_NONE);
    Step();
    EXPECT_EQ(pair->Behavior_CheckAnimation(wave), 0);
    EXPECT_TRUE(m_A.edits.empty());
}

// The partner steps away by small steps that keep the walker in its place: the walker says once
// that it is no longer ready and once more that it is ready after both stand, never in between.
TEST_F(PairAnim, WhileThePartnerShiftsTheWalkerStaysNotReadyUntilBothStand)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWalker());
    SGS_UserPairAnim* pair = WalkUntilReady();
    ASSERT_NE(pair, nullptr) << PairStates(m_A.behaviors);
    // Ready through the arrival's turn and after it.
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_TRUE(Said(SGS_UserPairAnim::STATE_READY)) << PairStates(m_A.behaviors);
    m_A = PairLines();

    const auto count = [&](int32_t state)
    {
        int n = 0;
        for (const BehaviorLine& line : m_A.behaviors) n += line.state == state;
        return n;
    };
    MAT_Vector3 at = Where(m_Partner);
    for (int i = 0; i < 12; ++i)
    {
        at.x += 0.0004f;
        m_Partner->Body_SetPosition(at, 0);
        Step();
    }
    EXPECT_EQ(count(SGS_UserPairAnim::STATE_NOT_READY), 1) << PairStates(m_A.behaviors);
    EXPECT_EQ(count(SGS_UserPairAnim::STATE_READY), 0) << PairStates(m_A.behaviors);
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(count(SGS_UserPairAnim::STATE_NOT_READY), 1) << PairStates(m_A.behaviors);
    EXPECT_EQ(count(SGS_UserPairAnim::STATE_READY), 1) << PairStates(m_A.behaviors);
    EXPECT_TRUE(Said(SGS_UserPairAnim::STATE_READY)) << PairStates(m_A.behaviors);
    EXPECT_TRUE(pair->UserFollow_GetFollowTarget().FollowTarget_IsInPlace(m_Walker, 0.0f));
}

TEST_F(PairAnim, ThePartnersClientQueuesTheWalkersRequestOnlyForItsOwnAvatar)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWalker());
    ASSERT_NO_FATAL_FAILURE(SetUpPartnerClient());
    m_Relay = false;
    ASSERT_NE(WalkUntilReady(), nullptr) << PairStates(m_A.behaviors);
    const std::string ready = m_A.behaviors.back().text;
    // The same message asking the third user, and one saying no longer ready.
    SGS_Behavior::Message other(MOS_StringTemp(W(ready)), 0.0f, 0.0f);
    other.Message_SetAnimation(
        PairAnimation::Animation_ForPair(m_WalkerB, m_ThirdB, PairText(u"pair-hug.rar"),
                                         PairAnimation::MODE_NONE, 0, 0, 1.0f, -1.0f, 0.35f, PairText()),
        SGS_Behavior::CHUNK_PAIR_ANIMATION, false);
    SGS_Behavior::Message notReady(MOS_StringTemp(W(ready)), 0.0f, 0.0f);
    notReady.Message_SetInt(SGS_Behavior::CHUNK_STATE, SGS_UserPairAnim::STATE_NOT_READY);
    notReady.Message_RemoveChunk(SGS_Behavior::CHUNK_PAIR_ANIMATION);
    m_Walker->Visual_GetBehaviorManager()->BehaviorManager_PlayIdleDefault(0);
    const PairLines idle = PairTake(m_Connection, kOwnId);
    ASSERT_EQ(idle.behaviors.size(), 1u);

    struct Case
    {
        const char* what;
        std::string text;
        size_t requests; // of the walker on client B afterwards
    };
    const Case cases[] = {
        {"ready for the third user", Narrow(other.Message_ToText()), 0},
        {"ready for the own avatar", ready, 1},
        {"no longer ready", Narrow(notReady.Message_ToText()), 0},
        {"ready again", ready, 1},
        {"the walker's behaviour ends", idle.behaviors[0].text, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Receive(kOwnId, c.text, m_ConnectionB);
        BothFrame();
        BothFrame();
        size_t mine = 0;
        for (const auto& request : QueuesB().PairAnimQueues_GetRequests())
        {
            EXPECT_EQ(request->m_Animation.m_ActiveUserId, kOwnId);
            EXPECT_EQ(request->m_Animation.m_PassiveUserId, kOtherId);
            EXPECT_EQ(Narrow(request->m_Animation.m_Name), "pair-hug.rar");
            mine += request->m_Initiator.Get() == m_WalkerB;
        }
        EXPECT_EQ(QueuesB().PairAnimQueues_GetRequests().size(), c.requests);
        EXPECT_EQ(mine, c.requests);
    }
}

TEST_F(PairAnim, OnBothClientsThePairAnimationPlaysAndTheWalkerMarksItsChatMessagePlayed)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWalker());
    ASSERT_NO_FATAL_FAILURE(SetUpPartnerClient());
    SGS_UserPairAnim* pair = WalkUntilReady();
    ASSERT_NE(pair, nullptr) << PairStates(m_A.behaviors);

    // Client B plays the walker's request on its own avatar; its message plays it on both avatars
    // of client A, and the walker's start marks the chat message played.
    ASSERT_TRUE(
        StepUntil([&] { return (pair->UserPairAnim_GetStatus() & SGS_UserPairAnim::PAIR_STARTED) != 0; }));
    ASSERT_EQ(m_A.edits.size(), 1u);
    EXPECT_NE(m_A.edits[0].find("\"state\":\"played\""), std::string::npos) << m_A.edits[0];
    EXPECT_NE(m_A.edits[0].find("\"id\":9001"), std::string::npos) << m_A.edits[0];
    EXPECT_NE(pair->UserFollow_GetFollowFlags() & SGS_UserFollow::FF_PLANNING_SUSPENDED, 0u);
    for (SGS_User* avatar : {m_Walker, m_Partner, m_WalkerB, m_PartnerB})
    {
        SCOPED_TRACE(Narrow(avatar->Node_GetName()));
        EXPECT_EQ(Narrow(Shown(avatar).m_Name), "pair-hug.rar");
    }
    // While it plays, the walker takes no other animation.
    const PairAnimation wave = PairAnimation::Animation_ByName(
        PairText(u"wave.rar"), PairAnimation::MODE_ONCE, 0, 0, 1.0f, -1.0f, 0.35f, PairText());
    EXPECT_EQ(pair->Behavior_CheckAnimation(wave), 0);

    // The animation ends: the walker (its first user) idles on both clients, with no answer to the
    // chat message, and client B's request is gone.
    ASSERT_TRUE(
        StepUntil([&] { return ActiveName(m_Walker) == "UserIdle" && ActiveName(m_WalkerB) == "UserIdle"; }))
        << ActiveName(m_Walker) << " " << ActiveName(m_WalkerB);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(Played(), 1);
    EXPECT_TRUE(QueuesB().PairAnimQueues_GetRequests().empty());
    EXPECT_NE(Narrow(Shown(m_Walker).m_Name), "pair-hug.rar");
    EXPECT_NE(Narrow(Shown(m_PartnerB).m_Name), "pair-hug.rar");
}

TEST_F(PairAnim, AfterTheStartTheEndOrThePartnersDepartureHandsTheWalkerOver)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWalker());
    enum Action
    {
        END,
        PARTNER_GONE,
    };
    struct Case
    {
        const char* what;
        bool ownFirst; // of the kept pair animation
        Action action;
        bool idles; // else the own embed plays the default animation at once
    };
    const Case cases[] = {
        {"ended, first user", true, END, true},
        {"ended, second user", false, END, false},
        {"partner gone", true, PARTNER_GONE, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* pair = PairOf<TST_PairAnimKept>(m_Walker, u"SGS_PairAnimKeptTest");
        ASSERT_NE(pair, nullptr);
        ASSERT_NE(WalkUntilReady(pair), nullptr) << PairStates(m_A.behaviors);
        const PairAnimation kept = PairAnimation::Animation_ForPair(
            c.ownFirst ? m_Walker : m_Partner, c.ownFirst ? m_Partner : m_Walker, PairText(u"pair-hug.rar"),
            PairAnimation::MODE_NONE, 0, 0, 1.0f, -1.0f, 0.35f, PairText());
        pair->Keep(kept);
        Step();
        m_A = PairLines();

        // The pair animation starts as another client's message plays it: a copy read from text.
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(m_Walker, 0);
        ASSERT_NE(embed, nullptr);
        const PairAnimation copy = PairAnimation::Animation_FromText(MOS_StringTemp(kept.Animation_ToText()));
        const PairAnimation before = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
        embed->AnimationStarted.Event_Fire(&before, &copy);
        EXPECT_NE(pair->UserPairAnim_GetStatus() & SGS_UserPairAnim::PAIR_STARTED, 0u);
        Relay();
        EXPECT_EQ(Played(), 1);

        const PairAnimation fallback = pair->Behavior_GetDefaultAnimation(6, 3);
        if (c.action == END)
            embed->AnimationStarted.Event_Fire(&copy, &fallback);
        else
            DeleteNode(m_Partner);
        Relay();
        if (c.idles)
        {
            ASSERT_EQ(m_A.behaviors.size(), 1u) << PairStates(m_A.behaviors);
            EXPECT_EQ(m_A.behaviors[0].behavior, "UserIdle");
            ASSERT_TRUE(StepUntil([&] { return ActiveName(m_Walker) == "UserIdle"; }, 5));
        }
        else
        {
            EXPECT_TRUE(m_A.behaviors.empty()) << PairStates(m_A.behaviors);
            const PairAnimation* next = &embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT);
            if (!next->Animation_IsValid()) next = &embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
            EXPECT_EQ(next->m_Type.m_Value, fallback.m_Type.m_Value);
            EXPECT_EQ(Narrow(next->m_Name), Narrow(fallback.m_Name));
            EXPECT_EQ(ActiveName(m_Walker), "PairAnimKeptTest");
        }
        // Started: whatever follows answers nothing.
        for (int i = 0; i < 5; ++i) Step();
        EXPECT_TRUE(Answers().empty());
        if (!c.idles) m_Walker->Visual_GetBehaviorManager()->BehaviorManager_PlayIdleDefault(0);
        for (int i = 0; i < 3; ++i) Step();
        EXPECT_TRUE(Answers().empty());
    }
}

TEST_F(PairAnim, GivingUpBeforeTheStartAnswersTheChatMessageOnceWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(SetUpWalker());
    enum Reason
    {
        TIMEOUT,
        ROOM_LEFT,
        OTHER_APPLET,
        WALKED_AWAY,
        PARTNER_LEFT,
    };
    struct Case
    {
        const char* what;
        Reason reason;
        const char* answer; // null: none
    };
    const Case cases[] = {
        {"timed out", TIMEOUT, "timeout"},
        {"the own room's applet deleted", ROOM_LEFT, "changedmind"},
        {"an applet without scene deleted", OTHER_APPLET, nullptr},
        {"the user walks elsewhere", WALKED_AWAY, "changedmind"},
        {"the partner left", PARTNER_LEFT, "targetleft"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGS_UserPairAnim* pair = PairOf(m_Walker);
        ASSERT_NE(pair, nullptr);
        ASSERT_TRUE(pair->UserPairAnim_Start(kChatId, kOtherId, PairText(u"pair-hug.rar")));
        Step();
        Step();
        ASSERT_EQ(ActiveName(m_Walker), "UserPairAnim");
        m_A = PairLines();
        switch (c.reason)
        {
        case TIMEOUT:
            pair->UserFollow_GetFollowTarget().m_Deadline = m_Partner->Body_GetSceneTime();
            break;
        case ROOM_LEFT:
            m_AppletDeleted.Event_Fire(m_Scene);
            break;
        case OTHER_APPLET:
            m_AppletDeleted.Event_Fire(nullptr);
            break;
        case WALKED_AWAY:
            ASSERT_TRUE(m_Walker->Visual_CreateWalkBehavior(0)->UserWalk_WalkTo({1.0f, 6.0f, 0.0f}));
            break;
        case PARTNER_LEFT:
            DeleteNode(m_Partner);
            break;
        }
        for (int i = 0; i < 5; ++i) Step();
        if (c.reason == TIMEOUT || c.reason == PARTNER_LEFT)
        {
            EXPECT_EQ(ActiveName(m_Walker), "UserIdle");
        }
        const std::vector<std::string> answers = Answers();
        ASSERT_EQ(answers.size(), c.answer ? 1u : 0u);
        if (c.answer)
        {
            EXPECT_NE(answers[0].find("\"anim_reply\":0"), std::string::npos) << answers[0];
            EXPECT_NE(answers[0].find(std::string("\"anim_reply_info\":\"") + c.answer + "\""),
                      std::string::npos)
                << answers[0];
            EXPECT_NE(answers[0].find("\"id\":9001"), std::string::npos) << answers[0];
        }
        // Once: the room left again and the behaviour's end add nothing.
        m_AppletDeleted.Event_Fire(m_Scene);
        m_Walker->Visual_GetBehaviorManager()->BehaviorManager_PlayIdleDefault(0);
        for (int i = 0; i < 3; ++i) Step();
        EXPECT_EQ(Answers().size(), answers.size() + (c.answer ? 0u : 1u));
        EXPECT_EQ(Played(), 0);
    }
}

TEST_F(PairAnim, PairAnimationsAreOfferedForUsersTheOwnAvatarCanReach)
{
    // Client A's chat room: the own avatar with a user it can walk to and one behind walls.
    SGS_User* stranger = RoomAvatar(u"6", 6, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(stranger->User_GetPairAnimationReachability(), 0); // no own avatar yet
    ASSERT_NO_FATAL_FAILURE(SetUpWalker({5.0f, 2.0f, 0.0f}));
    // Two walls close the row y 3.5..4.5: the north of the room cannot be reached.
    PlacedItem(u"wall", u"wall", {2.5f, 4.0f, 0.0f}, 3);
    PlacedItem(u"wall2", u"wall", {8.5f, 4.0f, 0.0f}, 4);
    SGS_User* far = RoomAvatar(u"8", 8, {1.0f, 7.0f, 0.0f});
    ASSERT_NE(far, nullptr);
    // A scene of another kind offers them without asking the way.
    SGS_Scene* preview = MakeScene(9, u"scene-preview");
    ASSERT_NE(preview, nullptr);
    SGS_User* ownThere = MakeAvatar(u"42", preview);
    SGS_User* farThere = MakeAvatar(u"8", preview);
    ASSERT_TRUE(ownThere && farThere);
    SGD_User* ownData = MakeUserData(kOwnId);
    SGD_User* farData = MakeUserData(8);
    ownThere->User_Start(VisualDataOf(ownData), ownData, 1, -1, 0, 0);
    farThere->User_Start(VisualDataOf(farData), farData, 1, -1, 0, 0);
    farThere->Body_SetPosition({20.0f, 20.0f, 0.0f}, 0);

    struct Case
    {
        const char* what;
        SGS_User* user;
        int32_t reachability;
    };
    const Case cases[] = {
        {"reachable in the room", m_Partner, 3},
        {"behind walls", far, 2},
        {"another kind of scene", farThere, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.user->User_GetPairAnimationReachability(), c.reachability);
    }
}
