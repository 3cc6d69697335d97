// Pair animations end to end over two clients of one chat room, each with its own user navigation
// and room connection, the lines one client queues handed to the other: a pair-animation chat
// message addressed to B walks B's avatar to A's, B announces it is ready, A's client plays the
// pair animation on both avatars and B marks the chat message played. Pair texts that name
// strangers or do not read queue and play nothing on the partner's client. A shop item dropped on
// the other avatar becomes a bought gift for that user.
#include "platform/os_time.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user.h"
#include "scene/behaviors/behavior_world.h"
#include "scene/behaviors/sgs_user_pair_anim.h"
#include "scene/behaviors/sgs_user_pair_anim_queues.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "support/narrow.h"
#include "support/presence_view_stand_in.h"
#include "support/recording_drag_label.h"
#include "ui/observers/sgi_interface_controller.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
using PairText = MOS_StringT<24, 1>;
using PairRequest = EMB_AnimationRequest;

constexpr uint64_t kPairChatId = 9001;

PairText PairW(const std::string& text)
{
    PairText out;
    MOS_StringT_SetFromUTF8(out, text.data(), int32_t(text.size()));
    return out;
}

std::string PairName(const PairRequest& record)
{
    return record.Animation_IsValid() ? Narrow(record.m_Name) : "-";
}

float PairDistance(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The bought gifts the interface controller announced.
class PairGiftTrace : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(PairGiftTrace, "PairGiftTrace", RTTI_Node)

public:
    void Watch(SGI_InterfaceController& ui)
    {
        EVS_Connect(ui.GiveNew, &ui, this, m_Handler, &PairGiftTrace::OnGiveNew);
    }
    void OnGiveNew(const EVS_RecordT<SGD_ObjectTemplate*, SGD_User*>& r)
    {
        m_Gifts.push_back(std::to_string(r.Arg<0>()->m_TemplateId) + " for " +
                          std::to_string(r.Arg<1>()->m_UserId));
    }

    std::vector<std::string> m_Gifts;
    EVS_HandlerTemplate<PairGiftTrace> m_Handler;
};
} // namespace

class PairCapability : public TwoClients
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TwoClients::SetUp());
        // Logged in: the server clock is known, and animation embeds run.
        OS_SetServerTime(1000000);
        VisualServeAnimation(m_Server, "pair-hug");
    }
    void TearDown() override
    {
        m_Ui.InterfaceController_PublishToSceneLayer(0);
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        TwoClients::TearDown();
    }

    // Client A is user 42 with its own avatar and B's; client B is user 5 with the same two. The
    // room names its avatars by user id, which is how pair animations find them.
    void TwoRooms()
    {
        ASSERT_NO_FATAL_FAILURE(SetUpSecondClient());
        m_OwnA = RoomAvatar(u"42", kOwnId, {2.0f, 2.0f, 0.0f});
        m_OtherA = RoomAvatar(u"5", kOtherId, {5.0f, 5.0f, 0.0f});
        SetOwnUserId(kOtherId);
        m_OwnB = RoomAvatar(u"5", kOtherId, {5.0f, 5.0f, 0.0f}, m_SceneB, m_RoomB);
        m_OtherB = RoomAvatar(u"42", kOwnId, {2.0f, 2.0f, 0.0f}, m_SceneB, m_RoomB);
        m_NavB = Navigation(m_SceneB, m_OwnB);
        SetOwnUserId(kOwnId);
        ASSERT_TRUE(m_OwnA && m_OtherA && m_OwnB && m_OtherB);
        m_NavA = Navigation(m_Scene, m_OwnA);
        ASSERT_TRUE(m_NavA && m_NavB);
        // Everybody stands idle, as the room's state of its users has it.
        for (SGS_User* avatar : {m_OwnA, m_OtherA, m_OwnB, m_OtherB})
            ASSERT_TRUE(ManagerOf(avatar)->BehaviorManager_SendIdleState(1));
        ASSERT_TRUE(TickUntil(
            [&]
            {
                for (SGS_User* avatar : {m_OwnA, m_OtherA, m_OwnB, m_OtherB})
                    if (ActiveName(avatar) != "UserIdle") return false;
                return true;
            },
            30));
        m_Connection->Queue_Take();
        m_ConnectionB->Queue_Take();
    }
    // The client's user navigation moving its own avatar.
    static SGS_NavigationUser* Navigation(SGS_Scene* scene, SGS_User* own)
    {
        auto* navigation = scene->CreateMember<SGS_NavigationUser>(u"navigationuser", nullptr, 0);
        if (!navigation) return nullptr;
        navigation->NavigationUser_SetUser(own);
        navigation->NavigationUser_Start();
        EXPECT_EQ(SGS_NavigationUser::NavigationUser_Of(scene), navigation);
        return navigation;
    }

    // A frame of each client with its own user, then the room server hands each client's
    // behaviour lines to the other; every line is kept.
    void Tick()
    {
        SetOwnUserId(kOwnId);
        Frame();
        SetOwnUserId(kOtherId);
        Beat(m_SceneB, m_Beat);
        m_SceneB->Scene_Render(1);
        Relay();
        SetOwnUserId(kOwnId);
    }
    void Relay()
    {
        const std::vector<std::string> fromA = m_Connection->Queue_Take();
        const std::vector<std::string> fromB = m_ConnectionB->Queue_Take();
        m_LinesA.insert(m_LinesA.end(), fromA.begin(), fromA.end());
        m_LinesB.insert(m_LinesB.end(), fromB.begin(), fromB.end());
        SetOwnUserId(kOwnId);
        for (const std::string& text : BehaviorTexts(fromB, kOtherId)) Receive(kOtherId, text, m_Connection);
        SetOwnUserId(kOtherId);
        for (const std::string& text : BehaviorTexts(fromA, kOwnId)) Receive(kOwnId, text, m_ConnectionB);
    }
    // Files are read on the file threads: each tick leaves them a moment, as the asset tests do.
    template <class F> bool TickUntil(F done, int limit)
    {
        for (int i = 0; i < limit; ++i)
        {
            if (done()) return true;
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The room asks B (user 5) to play "pair-hug" with A (user 42); B's client receives it.
    void AskB()
    {
        SetOwnUserId(kOtherId);
        m_RoomB->PairAnimChatMessageReceived.Event_Fire(kPairChatId, 11, kOtherId, kOwnId, 0, PairText());
        m_RoomB->PairAnimChatMessageReceived.Event_Fire(kPairChatId, 12, kOtherId, kOwnId, 0,
                                                        PairText(u"pair-hug.rar"));
        SetOwnUserId(kOwnId);
    }
    bool ReadySent() const
    {
        for (const std::string& text : BehaviorTexts(m_LinesB, kOtherId))
            if (BehaviorRead(text).state == SGS_UserPairAnim::STATE_READY) return true;
        return false;
    }
    static size_t Requests(SGS_NavigationUser* navigation)
    {
        return navigation->NavigationUser_GetPairAnimQueues().PairAnimQueues_GetRequests().size();
    }
    // The pair animation the text of a behaviour line carries.
    static PairRequest PairOf(const std::string& text)
    {
        SGS_Behavior::Message message(MOS_StringTemp(PairW(text)), 0.0f, 0.0f);
        return message.Message_GetAnimation(SGS_Behavior::CHUNK_PAIR_ANIMATION);
    }
    // A state-3 pair-animation text of user 5's avatar carrying the pair text, for client A.
    std::string ReadyText(const std::string& pair) const
    {
        return "|0,0," + Narrow(m_Scene->Node_GetName()) + "|1,0,UserPairAnim|2,1,3|9,0," + pair;
    }

    SGS_User* m_OwnA = nullptr;
    SGS_User* m_OtherA = nullptr;
    SGS_User* m_OwnB = nullptr;
    SGS_User* m_OtherB = nullptr;
    SGS_NavigationUser* m_NavA = nullptr;
    SGS_NavigationUser* m_NavB = nullptr;
    std::vector<std::string> m_LinesA;
    std::vector<std::string> m_LinesB;
    SGI_InterfaceController m_Ui;
};

TEST_F(PairCapability, AChatMessageToBWalksBToAAndPlaysThePairAnimationOnBothClients)
{
    ASSERT_NO_FATAL_FAILURE(TwoRooms());

    AskB();

    // B's own avatar takes up the pair-animation behaviour and walks; A's copy of it follows.
    ASSERT_TRUE(TickUntil([&] { return ActiveName(m_OwnB) == "UserPairAnim"; }, 60)) << ActiveName(m_OwnB);
    const std::vector<std::string> firstB = BehaviorTexts(m_LinesB, kOtherId);
    ASSERT_FALSE(firstB.empty());
    EXPECT_EQ(BehaviorRead(firstB.front()).behavior, "UserPairAnim");
    EXPECT_NE(BehaviorRead(firstB.front()).pathKind, 5) << firstB.front();

    // B announces that it is ready with the pair animation: B first, A second.
    bool sawRequest = false;
    ASSERT_TRUE(TickUntil(
        [&]
        {
            sawRequest = sawRequest || Requests(m_NavA) > 0;
            return ReadySent();
        },
        900))
        << testing::PrintToString(BehaviorTexts(m_LinesB, kOtherId));
    std::string ready;
    for (const std::string& text : BehaviorTexts(m_LinesB, kOtherId))
        if (BehaviorRead(text).state == SGS_UserPairAnim::STATE_READY) ready = text;
    const PairRequest announced = PairOf(ready);
    EXPECT_EQ(PairName(announced), "pair-hug.rar") << ready;
    EXPECT_EQ(announced.m_ActiveUserId, kOtherId);
    EXPECT_EQ(announced.m_PassiveUserId, kOwnId);
    EXPECT_EQ(BehaviorRead(ready).behavior, "UserPairAnim");

    // B's avatar stands beside A's on both clients, 0.75 away.
    EXPECT_NEAR(PairDistance(Where(m_OwnB), Where(m_OtherB)), 0.75f, 0.05f);
    EXPECT_EQ(ActiveName(m_OtherA), "UserPairAnim");

    // A's client queues the request and plays the pair animation on both its avatars; B's client
    // plays it on both once A's line arrived, and B marks the chat message played.
    ASSERT_TRUE(TickUntil(
        [&]
        {
            sawRequest = sawRequest || Requests(m_NavA) > 0;
            return Holds(m_LinesB, "played");
        },
        300))
        << testing::PrintToString(m_LinesB);
    EXPECT_TRUE(sawRequest);
    // The pair animation becomes the current animation of all four embeds.
    auto current = [](SGS_User* avatar)
    {
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(avatar, 0);
        return embed ? embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT) : PairRequest();
    };
    EXPECT_TRUE(TickUntil(
        [&]
        {
            for (SGS_User* avatar : {m_OwnA, m_OtherA, m_OwnB, m_OtherB})
                if (PairName(current(avatar)) != "pair-hug.rar") return false;
            return true;
        },
        60));
    for (SGS_User* avatar : {m_OwnA, m_OtherA, m_OwnB, m_OtherB})
    {
        SCOPED_TRACE(std::string(avatar->Member_GetScene() == m_Scene ? "A's " : "B's ") +
                     Narrow(avatar->Node_GetName()));
        const PairRequest shown = current(avatar);
        EXPECT_EQ(PairName(shown), "pair-hug.rar");
        EXPECT_EQ(shown.m_ActiveUserId, kOtherId);
        EXPECT_EQ(shown.m_PassiveUserId, kOwnId);
    }
    EXPECT_NEAR(PairDistance(Where(m_OwnA), Where(m_OtherA)), 0.75f, 0.05f);

    // The chat-edit line names the chat message; nobody answered it with a reason.
    std::string edit;
    int edits = 0;
    for (const std::string& line : m_LinesB)
        if (line.find("played") != std::string::npos) edit = line, ++edits;
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(edit.rfind("api ", 0), 0u) << edit;
    for (const std::string& part :
         {std::string(" chat_edit "), std::to_string(kPairChatId), std::string("state")})
        EXPECT_NE(edit.find(part), std::string::npos) << part << " in " << edit;
    for (const char* reason : {"timeout", "targetleft", "changedmind"})
    {
        EXPECT_FALSE(Holds(m_LinesA, reason)) << reason;
        EXPECT_FALSE(Holds(m_LinesB, reason)) << reason;
    }
    // Only B's own avatar sent pair-animation messages; A sent none for B's avatar.
    EXPECT_TRUE(BehaviorTexts(m_LinesA, kOtherId).empty());
    EXPECT_TRUE(BehaviorTexts(m_LinesB, kOwnId).empty());
}

// Ready, not ready and ready again within one turn of B's avatar: the turn ends while the
// not-ready message is B's current one and the second ready message still waits in the queue. No
// stand replaces that ready message, so A still plays the pair animation and B marks it played.
TEST_F(PairCapability, TheWalkersMotionEndingWhileItsReadyMessageWaitsSendsNoStand)
{
    ASSERT_NO_FATAL_FAILURE(TwoRooms());
    AskB();
    ASSERT_TRUE(TickUntil([&] { return ReadySent(); }, 900));
    auto* pair = dynamic_cast<SGS_UserPairAnim*>(ActiveOf(m_OwnB));
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->UserPairAnim_GetStatus() & SGS_UserPairAnim::PAIR_STARTED, 0u);

    // The body stirs: not ready; the next tick applies that message and finds B ready again.
    SetOwnUserId(kOtherId);
    pair->UserFollow_SetFollowFlags(pair->UserFollow_GetFollowFlags() & ~uint32_t(SGS_UserFollow::FF_READY));
    pair->UserFollow_OnFollowEvent(SGS_UserFollow::FOLLOW_NOT_READY);
    Tick();
    ASSERT_EQ(BehaviorRead(Narrow(pair->Behavior_GetMessage().Message_ToText())).state,
              SGS_UserPairAnim::STATE_NOT_READY);
    ASSERT_NE(pair->UserFollow_GetFollowFlags() & SGS_UserFollow::FF_READY, 0u);
    const size_t before = BehaviorTexts(m_LinesB, kOtherId).size();
    SetOwnUserId(kOtherId);
    pair->UserWalk_OnMotionCompleted();
    SetOwnUserId(kOwnId);

    ASSERT_TRUE(TickUntil([&] { return Holds(m_LinesB, "played"); }, 300))
        << testing::PrintToString(BehaviorTexts(m_LinesB, kOtherId));
    const std::vector<std::string> after = BehaviorTexts(m_LinesB, kOtherId);
    for (size_t i = before; i < after.size(); ++i)
        EXPECT_NE(BehaviorRead(after[i]).state, SGS_UserFollow::STATE_STAND) << after[i];
}

TEST_F(PairCapability, AShopItemDroppedOnTheOtherAvatarIsBoughtForThatUser)
{
    ASSERT_NO_FATAL_FAILURE(TwoRooms());
    auto* own = dynamic_cast<SGD_User*>(m_OwnA->User_GetUserData());
    auto* other = dynamic_cast<SGD_User*>(m_OtherA->User_GetUserData());
    ASSERT_TRUE(own && other);
    own->m_CreditsQX = 500;
    TST_GetPresenceView().ownUser = [own]() -> SGS_UserData* { return own; };
    m_Ui.InterfaceController_PublishToSceneLayer(1);
    PairGiftTrace trace;
    trace.Watch(m_Ui);

    // A hat of the shop for 50, for any model.
    auto* hat = static_cast<SGD_ObjectTemplate*>(m_Factory.Node_Create(u"SGD_ObjectTemplate", u"801", 0));
    m_DataNodes.push_back(hat);
    hat->m_TemplateId = 801;
    hat->m_PriceQX = 50;
    hat->m_AvatarTemplateId = 0;
    m_Factory.Factory_RegisterClass<RecordingDragLabel>();
    auto* label = static_cast<RecordingDragLabel*>(m_Factory.Node_Create(u"TST_RecordingDragLabel", u"0", 0));
    m_DataNodes.push_back(label);
    TestPullIntoLabel(label, 4, 0, PairText(), hat);

    // Hovering only shows "allowed"; the drop on B's avatar buys the hat for user 5.
    m_Scene->MemberTouchedOrDropped.Event_Fire(label, m_OtherA, 1);
    EXPECT_EQ(label->m_DropIcon, 1);
    EXPECT_TRUE(trace.m_Gifts.empty());
    m_Scene->MemberTouchedOrDropped.Event_Fire(label, m_OtherA, 0);
    EXPECT_EQ(trace.m_Gifts, std::vector<std::string>{"801 for 5"});
}

// On the partner's client, B's avatar announcing that it is ready with a pair text naming a user
// who is not in the room, or a text that does not read, queues and plays nothing; the sound text
// afterwards does.
TEST_F(PairCapability, HostilePairTextsOnThePartnersClientQueueAndPlayNothing)
{
    ASSERT_NO_FATAL_FAILURE(TwoRooms());
    const PairRequest hug =
        PairRequest::Animation_ForPair(m_OtherA, m_OwnA, PairText(u"pair-hug.rar"), PairRequest::MODE_NONE, 0,
                                       0, 1.0f, -1.0f, 0.35f, PairText());
    ASSERT_EQ(hug.m_ActiveUserId, kOtherId);
    ASSERT_EQ(hug.m_PassiveUserId, kOwnId);
    auto withUsers = [&](int32_t active, int32_t passive)
    {
        PairRequest record = hug;
        record.m_ActiveUserId = active;
        record.m_PassiveUserId = passive;
        return Narrow(record.Animation_ToText());
    };
    const std::string sound = Narrow(hug.Animation_ToText());
    struct Case
    {
        const char* what;
        std::string pair;
    };
    const Case cases[] = {
        {"first user not in the room", withUsers(77, kOwnId)},
        {"second user not in the room", withUsers(kOtherId, 77)},
        {"no users", withUsers(-1, -1)},
        {"the own user first", withUsers(kOwnId, kOtherId)},
        {"cut short", sound.substr(0, sound.size() / 2)},
        {"letters for numbers", "n,pair-hug.rar,x,y,z,w,v,,five,forty,1,4,0,101"},
        {"start time beyond 64 bits", "n,pair-hug.rar,99999999999999999999,0,1,-1,0.35,,5,42,1,4,0,101"},
        {"serial beyond 32 bits", "n,pair-hug.rar,0,0,1,-1,0.35,,5,42,4294967296,4,0,101"},
        {"no animation", "n,pair-hug.rar,0,0,1,-1,0.35,,5,42,1,6,0,101"},
        {"nothing", ""},
        {"commas only", ",,,,,,,,,,,,,,,,,,,,"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetOwnUserId(kOwnId);
        Receive(kOtherId, ReadyText(c.pair), m_Connection);
        for (int i = 0; i < 20; ++i) Tick();
        EXPECT_EQ(Requests(m_NavA), 0u);
        for (SGS_User* avatar : {m_OwnA, m_OtherA})
            EXPECT_EQ(PairName(Shown(avatar)).rfind("pair-", 0), std::string::npos)
                << PairName(Shown(avatar));
        EXPECT_FALSE(Holds(m_LinesA, "pair-")) << testing::PrintToString(m_LinesA);
    }

    // The sound text queues the request for A's own avatar, which then plays it with B's.
    Receive(kOtherId, ReadyText(sound), m_Connection);
    bool sawRequest = false;
    EXPECT_TRUE(TickUntil(
        [&]
        {
            sawRequest = sawRequest || Requests(m_NavA) > 0;
            return PairName(Shown(m_OwnA)) == "pair-hug.rar";
        },
        60));
    EXPECT_TRUE(sawRequest);
    EXPECT_EQ(PairName(Shown(m_OtherA)), "pair-hug.rar");
}
