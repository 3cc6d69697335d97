// The pair animations that wait for the own avatar, on real avatars of a chat room: request ids and
// purging, the alternating check every 0.3 s, what keeps a request from starting, the answers'
// order and the failing start; and the user navigation that feeds the answers from the room's
// pair-animation chat messages and steps the queues with the scene.
#include "scene/behaviors/behavior_world.h"

#include "platform/os_time.h"
#include "scene/behaviors/sgs_user_pair_anim.h"
#include "scene/behaviors/sgs_user_pair_anim_queues.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "support/scene_host_stand_ins.h"

#include <functional>
#include <limits>
#include <regex>

namespace
{
using QAnim = EMB_AnimationRequest;
using QText = MOS_StringT<24, 1>;
using Queues = SGS_UserPairAnimQueues;

// What the test behaviours answer to Behavior_CheckAnimation.
struct QueueConf
{
    int32_t walkerCheck = 1;
    int32_t busyCheck = 0;
    std::vector<std::string> played; // the request ids TestBusy was asked to play
};

QueueConf& QConf()
{
    static QueueConf conf;
    return conf;
}

// A walker waiting with its pair animation ("TestPairWalker"): it moves nowhere and answers the
// check as the test says.
class TST_QueueWalker : public SGS_UserPairAnim
{
    RTTI_DECLARE_CLASS_INLINE(TST_QueueWalker, "SGS_TestPairWalker", SGS_UserPairAnim)

public:
    int32_t Behavior_CheckAnimation(const Animation&) override { return QConf().walkerCheck; }
    int32_t Behavior_OnMessage() override { return 0; }
};

// An own behaviour that answers the check as the test says and takes what it is asked to play
// without playing it ("TestBusy").
class TST_QueueBusy : public SGS_Behavior
{
    RTTI_DECLARE_CLASS_INLINE(TST_QueueBusy, "SGS_TestBusy", SGS_Behavior)

public:
    int32_t Behavior_CheckAnimation(const Animation&) override { return QConf().busyCheck; }
    int32_t Behavior_PlayAnimation(const Animation& animation, int32_t, int32_t) override
    {
        QConf().played.push_back(Narrow(animation.m_Target));
        return 0;
    }
    int32_t Behavior_OnMessage() override { return 0; }
};

std::string QName(const QText& text)
{
    return Narrow(text);
}
} // namespace

class PairAnimQueues : public BehaviorWorld
{
protected:
    static constexpr int32_t kThirdId = 6;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BehaviorWorld::SetUp());
        m_Factory.Factory_RegisterClass<TST_QueueWalker>();
        m_Factory.Factory_RegisterClass<TST_QueueBusy>();
        QConf() = QueueConf{};
        ServeAnimation("pair-hug");
        TST_GetSceneClock().clock = [this] { return m_Now; };
        // The animation embeds run on the server clock.
        OS_SetServerTime(1000000);
    }
    void TearDown() override
    {
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        TST_GetSceneClock().clock = nullptr;
        BehaviorWorld::TearDown();
    }

    // The avatar takes the test behaviour as its active one.
    void Become(SGS_User* avatar, const std::string& behavior)
    {
        const std::string key = Narrow(SGS_Behavior::Message::Message_GetSceneKey(avatar->Member_GetScene()));
        ASSERT_TRUE(ManagerOf(avatar)->BehaviorManager_ReceiveText(
            MOS_StringTemp(W("|0,0," + key + "|1,0," + behavior + "|13,1,1")), 0.0f));
        ManagerOf(avatar)->BehaviorManager_Update();
        ASSERT_EQ(ActiveName(avatar), behavior);
    }
    // The pair animation "pair-hug" of the first user with the second.
    static QAnim Hug(SGS_User* first, SGS_User* second)
    {
        return QAnim::Animation_ForPair(first, second, QAnim::Text(u"pair-hug.rar"), QAnim::MODE_LOOP, 0, 0,
                                        1.0f, -1.0f, 0.35f, QAnim::Text());
    }
    // What the room connection sent since the last call: the answers to chat messages as
    // "<chat message id> <text>", and the behaviour texts.
    struct Output
    {
        std::vector<std::string> answers;
        std::vector<BehaviorLine> behaviors;
    };
    Output Take()
    {
        Output out;
        static const std::regex answer(R"re(chat_edit .*id\\":(\d+).*anim_reply_info\\":\\"([a-z]+))re");
        const std::string prefix = "beha 0 " + std::to_string(kOwnId) + " ";
        for (const std::string& line : m_Connection->Queue_Take())
        {
            std::smatch m;
            if (std::regex_search(line, m, answer))
                out.answers.push_back(m[1].str() + " " + m[2].str());
            else if (line.rfind(prefix, 0) == 0)
                out.behaviors.push_back(BehaviorRead(line.substr(prefix.size())));
            else
                ADD_FAILURE() << line;
        }
        return out;
    }
    std::vector<std::string> Answers() { return Take().answers; }
    static std::vector<std::string> AnswerIds(const Queues& queues)
    {
        std::vector<std::string> out;
        for (const auto& answer : queues.PairAnimQueues_GetAnswers())
            out.push_back(std::to_string(answer->m_ChatMessageId) + ":" + QName(answer->m_AnimationName));
        return out;
    }
    // Frames until the scene time passed the seconds.
    void SceneFor(float seconds)
    {
        const float until = m_Scene->Scene_GetTime() + seconds;
        Until([&] { return m_Scene->Scene_GetTime() >= until; }, 1000);
    }

    // The own avatar idle, the other user's avatar waiting as a walker.
    void TwoAvatars()
    {
        m_Own = RoomAvatar(u"42", kOwnId, {2.0f, 2.0f, 0.0f});
        m_Other = RoomAvatar(u"5", kOtherId, {4.0f, 2.0f, 0.0f});
        ASSERT_NE(m_Own, nullptr);
        ASSERT_NE(m_Other, nullptr);
        ASSERT_NO_FATAL_FAILURE(Become(m_Other, "TestPairWalker"));
        ASSERT_NO_FATAL_FAILURE(Become(m_Own, "UserIdle"));
        // The idle animation's start has been told.
        Frames(3);
        m_Connection->Queue_Take();
    }
    // A new request of the first user's pair animation with the own avatar.
    std::unique_ptr<Queues::Request> RequestOf(SGS_User* first)
    {
        return std::make_unique<Queues::Request>(m_Scene, Hug(first, m_Own));
    }
    // The ids of the requests the own avatar's idle behaviour sent out to play.
    std::vector<std::string> PlayedIds()
    {
        std::vector<std::string> out;
        for (const BehaviorLine& line : Take().behaviors)
            if (line.animation.Animation_IsPair()) out.push_back(Narrow(line.animation.m_Target));
        return out;
    }
    // The target of the own avatar's current animation: a request's id while it plays.
    std::string CurrentId()
    {
        EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(m_Own, 0);
        return embed ? Narrow(embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Target) : "";
    }
    // The own avatar goes over to its idle animation.
    void EndPairAnimation()
    {
        SGS_User::User_GetAnimationEmbed(m_Own, 1)->Animation_Play(
            QAnim::Animation_ByName(QAnim::Text(u"avatar-idle.rar"), QAnim::MODE_LOOP, QAnim::START_AT_ONCE,
                                    0, 1.0f, -1.0f, 0.35f, QAnim::Text()),
            0);
    }
    static std::string IdOf(const Queues& queues, size_t index)
    {
        return Narrow(queues.PairAnimQueues_GetRequests()[index]->m_Animation.m_Target);
    }

    SGS_User* m_Own = nullptr;
    SGS_User* m_Other = nullptr;
    double m_Now = 100.0;
};

// ---- the requests ----

TEST_F(PairAnimQueues, RequestsCarryCountedIdsAndNeedAnInitiatorInTheRoom)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    Queues queues(10.0f);
    queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
    queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
    ASSERT_EQ(queues.PairAnimQueues_GetRequests().size(), 2u);
    const Queues::Request& first = *queues.PairAnimQueues_GetRequests()[0];
    EXPECT_EQ(first.m_Initiator.Get(), m_Other);
    EXPECT_EQ(first.m_Expiry, DBL_MAX);
    EXPECT_EQ(QName(first.m_Animation.m_Name), "pair-hug.rar");
    // "uid-" and a counter shared by every request of the process.
    const std::string id = IdOf(queues, 0);
    ASSERT_EQ(id.rfind("uid-", 0), 0u) << id;
    const unsigned long number = std::stoul(id.substr(4));
    EXPECT_EQ(IdOf(queues, 1), "uid-" + std::to_string(number + 1));
    EXPECT_EQ(QName(Queues::Request(nullptr, Hug(m_Other, m_Own)).m_Animation.m_Target),
              "uid-" + std::to_string(number + 2));

    EXPECT_EQ(queues.PairAnimQueues_FindRequest(MOS_StringTemp(W(IdOf(queues, 1)))), 1);
    EXPECT_EQ(queues.PairAnimQueues_FindRequest(MOS_StringTemp(u"uid-x")), -1);
    // Without its first user in the scene a request is not kept.
    QAnim stranger = Hug(m_Other, m_Own);
    stranger.m_ActiveUserId = 77;
    queues.PairAnimQueues_AddRequest(std::make_unique<Queues::Request>(m_Scene, stranger));
    queues.PairAnimQueues_AddRequest(std::make_unique<Queues::Request>(nullptr, Hug(m_Other, m_Own)));
    queues.PairAnimQueues_AddRequest(nullptr);
    EXPECT_EQ(queues.PairAnimQueues_GetRequests().size(), 2u);

    EXPECT_FALSE(queues.PairAnimQueues_RemoveRequestsFromUser(kOwnId));
    EXPECT_TRUE(queues.PairAnimQueues_RemoveRequestsFromUser(kOtherId));
    EXPECT_TRUE(queues.PairAnimQueues_GetRequests().empty());
    EXPECT_FALSE(queues.PairAnimQueues_RemoveRequestsFromUser(kOtherId));
}

TEST_F(PairAnimQueues, ARequestWhoseInitiatorLeftIsDroppedWithoutPlaying)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    Queues queues(10.0f);
    queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
    const std::string id = IdOf(queues, 0);
    DeleteNode(m_Other);
    m_Other = nullptr;
    EXPECT_EQ(queues.PairAnimQueues_FindRequest(MOS_StringTemp(W(id))), -1);
    EXPECT_TRUE(queues.PairAnimQueues_GetRequests().empty());

    SGS_User* third = RoomAvatar(u"6", kThirdId, {5.0f, 5.0f, 0.0f});
    ASSERT_NE(third, nullptr);
    ASSERT_NO_FATAL_FAILURE(Become(third, "TestPairWalker"));
    queues.PairAnimQueues_AddRequest(RequestOf(third));
    DeleteNode(third);
    EXPECT_EQ(queues.PairAnimQueues_Update(m_Own), 0.0f);
    EXPECT_TRUE(queues.PairAnimQueues_GetRequests().empty());
    EXPECT_TRUE(PlayedIds().empty());
}

// Step 6 of a request's check: the walker must still wait with that animation, and the own
// avatar must be free; what fails the walker drops the request, a busy own avatar keeps it.
TEST_F(PairAnimQueues, ARequestStartsOnlyWhenBothAvatarsAreFree)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    const struct
    {
        const char* what;
        std::function<void()> setUp;
        bool kept;
    } cases[] = {
        {"the own behaviour refuses pair-test",
         [&]
         {
             QConf().busyCheck = 0;
             Become(m_Own, "TestBusy");
         },
         true},
        {"the own embed holds a pair animation",
         [&] { SGS_User::User_GetAnimationEmbed(m_Own, 1)->Animation_Play(Hug(m_Own, m_Other), 0); }, true},
        {"the walker no longer waits with it", [&] { QConf().walkerCheck = 0; }, false},
        {"the initiator walks no pair animation", [&] { Become(m_Other, "UserIdle"); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Become(m_Own, "UserIdle"));
        ASSERT_NO_FATAL_FAILURE(Become(m_Other, "TestPairWalker"));
        SGS_User::User_GetAnimationEmbed(m_Own, 1)->Animation_PlayDefault(QAnim::Text());
        QConf() = QueueConf{};
        Take();
        c.setUp();
        Queues queues(10.0f);
        queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
        // Both turns.
        EXPECT_EQ(queues.PairAnimQueues_Update(m_Own), 0.0f);
        EXPECT_EQ(queues.PairAnimQueues_Update(m_Own), 0.0f);
        EXPECT_EQ(queues.PairAnimQueues_GetRequests().size(), c.kept ? 1u : 0u);
        if (c.kept)
        {
            EXPECT_EQ(queues.PairAnimQueues_GetRequests()[0]->m_Expiry, DBL_MAX);
        }
        EXPECT_TRUE(PlayedIds().empty());
    }
    // All free: the idle behaviour plays it and sends it out.
    ASSERT_NO_FATAL_FAILURE(Become(m_Own, "UserIdle"));
    ASSERT_NO_FATAL_FAILURE(Become(m_Other, "TestPairWalker"));
    QConf() = QueueConf{};
    Take();
    Queues queues(10.0f);
    queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
    const std::string id = IdOf(queues, 0);
    const float now = m_Scene->Scene_GetTime();
    EXPECT_FLOAT_EQ(queues.PairAnimQueues_Update(m_Own), now + Queues::kCheckPeriod);
    EXPECT_EQ(PlayedIds(), std::vector<std::string>{id});
    EXPECT_EQ(queues.PairAnimQueues_GetRequests()[0]->m_Expiry, m_Now + 10.0);
}

TEST_F(PairAnimQueues, APlayedRequestIsDeletedWhenItsAnimationEnds)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    Queues queues(10.0f);
    queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
    queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
    const std::string id = IdOf(queues, 0);
    ASSERT_GT(queues.PairAnimQueues_Update(m_Own), 0.0f);
    // It begins on the own avatar and the request stays while it plays.
    ASSERT_TRUE(Until([&] { return CurrentId() == id; }));
    EXPECT_EQ(queues.PairAnimQueues_FindRequest(MOS_StringTemp(W(id))), 0);
    // When the avatar goes back to its idle animation the request is gone; the next one waits for
    // its turn.
    EndPairAnimation();
    ASSERT_TRUE(Until([&] { return queues.PairAnimQueues_GetRequests().size() == 1; }));
    EXPECT_NE(IdOf(queues, 0), id);
    EXPECT_EQ(queues.PairAnimQueues_GetRequests()[0]->m_Expiry, DBL_MAX);
}

TEST_F(PairAnimQueues, AStartedRequestThatNeverPlaysExpiresAndTheNextStarts)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    SGS_User* third = RoomAvatar(u"6", kThirdId, {5.0f, 5.0f, 0.0f});
    ASSERT_NE(third, nullptr);
    ASSERT_NO_FATAL_FAILURE(Become(third, "TestPairWalker"));
    // The own behaviour takes the animation but nothing ever plays it.
    QConf().busyCheck = 1;
    ASSERT_NO_FATAL_FAILURE(Become(m_Own, "TestBusy"));
    Queues queues(10.0f);
    queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
    queues.PairAnimQueues_AddRequest(RequestOf(third));
    const std::string first = IdOf(queues, 0);
    const std::string second = IdOf(queues, 1);
    ASSERT_GT(queues.PairAnimQueues_Update(m_Own), 0.0f);
    EXPECT_EQ(QConf().played, std::vector<std::string>{first});

    // Checks at 9.9 s see the started one and wait.
    m_Now += 9.9;
    for (int turn = 0; turn < 2; ++turn)
    {
        SceneFor(Queues::kCheckPeriod);
        EXPECT_EQ(queues.PairAnimQueues_Update(m_Own), 0.0f);
    }
    EXPECT_EQ(queues.PairAnimQueues_GetRequests().size(), 2u);
    // Past 10 s it is dropped and the next starts.
    m_Now += 0.2;
    const float now = m_Scene->Scene_GetTime();
    float next = queues.PairAnimQueues_Update(m_Own);
    if (next == 0.0f) next = queues.PairAnimQueues_Update(m_Own);
    EXPECT_FLOAT_EQ(next, now + Queues::kCheckPeriod);
    EXPECT_EQ(QConf().played, (std::vector<std::string>{first, second}));
    ASSERT_EQ(queues.PairAnimQueues_GetRequests().size(), 1u);
    EXPECT_EQ(IdOf(queues, 0), second);
    EXPECT_DOUBLE_EQ(queues.PairAnimQueues_GetRequests()[0]->m_Expiry, m_Now + 10.0);
}

// ---- the answers ----

TEST_F(PairAnimQueues, NamedAnswersComeFirstInTheOrderTheyGotTheirNames)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    SGS_User* third = RoomAvatar(u"6", kThirdId, {5.0f, 5.0f, 0.0f});
    ASSERT_NE(third, nullptr);
    Queues queues(10.0f);
    for (uint64_t id : {1, 2, 3}) EXPECT_TRUE(queues.PairAnimQueues_AddAnswer(m_Scene, id, kOtherId));
    EXPECT_TRUE(queues.PairAnimQueues_AddAnswer(m_Scene, 4, kThirdId));
    // Nobody of that id, or no scene: nothing kept.
    EXPECT_FALSE(queues.PairAnimQueues_AddAnswer(m_Scene, 5, 77));
    EXPECT_FALSE(queues.PairAnimQueues_AddAnswer(nullptr, 5, kOtherId));
    // A chat message sent again is held once.
    EXPECT_TRUE(queues.PairAnimQueues_AddAnswer(m_Scene, 2, kOtherId));
    EXPECT_EQ(AnswerIds(queues), (std::vector<std::string>{"1:", "2:", "3:", "4:"}));
    EXPECT_EQ(queues.PairAnimQueues_GetAnswers()[3]->m_User.Get(), third);

    EXPECT_TRUE(queues.PairAnimQueues_SetAnswerAnimation(3, QText(u"wave")));
    EXPECT_TRUE(queues.PairAnimQueues_SetAnswerAnimation(2, QText(u"bow")));
    EXPECT_EQ(AnswerIds(queues), (std::vector<std::string>{"3:wave", "2:bow", "1:", "4:"}));
    // A new name moves the answer behind the other named ones.
    EXPECT_TRUE(queues.PairAnimQueues_SetAnswerAnimation(3, QText(u"nod")));
    EXPECT_EQ(AnswerIds(queues), (std::vector<std::string>{"2:bow", "3:nod", "1:", "4:"}));
    // Unknown ids change nothing; an empty name drops the answer.
    EXPECT_FALSE(queues.PairAnimQueues_SetAnswerAnimation(9, QText(u"wave")));
    queues.PairAnimQueues_DropAnswer(9);
    EXPECT_EQ(AnswerIds(queues), (std::vector<std::string>{"2:bow", "3:nod", "1:", "4:"}));
    queues.PairAnimQueues_DropAnswer(2);
    EXPECT_EQ(AnswerIds(queues), (std::vector<std::string>{"3:nod", "1:", "4:"}));
    // The answer of a user who left goes at the next look.
    DeleteNode(third);
    EXPECT_FALSE(queues.PairAnimQueues_SetAnswerAnimation(4, QText(u"wave")));
    EXPECT_EQ(AnswerIds(queues), (std::vector<std::string>{"3:nod", "1:"}));
}

TEST_F(PairAnimQueues, TheAnswersHaveALimit)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    Queues queues(10.0f);
    for (uint64_t id = 1; id <= Queues::kMaxAnswers; ++id)
        ASSERT_TRUE(queues.PairAnimQueues_AddAnswer(m_Scene, id, kOtherId));
    EXPECT_FALSE(queues.PairAnimQueues_AddAnswer(m_Scene, 1000, kOtherId));
    EXPECT_EQ(queues.PairAnimQueues_GetAnswers().size(), Queues::kMaxAnswers);
    // A dropped answer makes room again.
    queues.PairAnimQueues_DropAnswer(1);
    EXPECT_TRUE(queues.PairAnimQueues_AddAnswer(m_Scene, 1000, kOtherId));
    EXPECT_EQ(queues.PairAnimQueues_GetAnswers().back()->m_ChatMessageId, 1000u);
}

TEST_F(PairAnimQueues, AnswersStartOneAtATimeAndAFailedStartAnswersChangedMind)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    // The own avatar is busy with something that takes pair animations.
    QConf().busyCheck = 1;
    ASSERT_NO_FATAL_FAILURE(Become(m_Own, "TestBusy"));
    Queues queues(10.0f);
    queues.PairAnimQueues_AddAnswer(m_Scene, 11, kOtherId);
    queues.PairAnimQueues_AddAnswer(m_Scene, 12, kOtherId);
    // Without names nothing starts, however often it is looked at.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(queues.PairAnimQueues_Update(m_Own), 0.0f);
    EXPECT_EQ(queues.PairAnimQueues_GetAnswers().size(), 2u);

    // The second one named goes first; "wave" is no pair animation, so its start fails: the own
    // avatar falls back to idle and the chat message is answered.
    ASSERT_TRUE(queues.PairAnimQueues_SetAnswerAnimation(12, QText(u"wave")));
    const float now = m_Scene->Scene_GetTime();
    float next = queues.PairAnimQueues_Update(m_Own);
    if (next == 0.0f) next = queues.PairAnimQueues_Update(m_Own);
    EXPECT_FLOAT_EQ(next, now + Queues::kCheckPeriod);
    Output out = Take();
    EXPECT_EQ(out.answers, std::vector<std::string>{"12 changedmind"});
    ASSERT_FALSE(out.behaviors.empty());
    EXPECT_EQ(out.behaviors.back().behavior, "UserIdle");
    EXPECT_EQ(AnswerIds(queues), std::vector<std::string>{"11:"});
    ManagerOf(m_Own)->BehaviorManager_Update();
    EXPECT_EQ(ActiveName(m_Own), "UserIdle");

    // The next one waits for the check period, then for the turn of the answers. A pair animation
    // starts the own avatar's pair-animation behaviour, which walks to the partner.
    ASSERT_TRUE(queues.PairAnimQueues_SetAnswerAnimation(11, QText(u"pair-hug.rar")));
    EXPECT_FLOAT_EQ(queues.PairAnimQueues_Update(m_Own), next);
    EXPECT_EQ(queues.PairAnimQueues_GetAnswers().size(), 1u);
    SceneFor(Queues::kCheckPeriod);
    Take();
    EXPECT_EQ(queues.PairAnimQueues_Update(m_Own), 0.0f); // the requests' turn
    EXPECT_GT(queues.PairAnimQueues_Update(m_Own), next);
    EXPECT_TRUE(queues.PairAnimQueues_GetAnswers().empty());
    out = Take();
    EXPECT_TRUE(out.answers.empty());
    ASSERT_FALSE(out.behaviors.empty());
    EXPECT_EQ(out.behaviors.front().behavior, "UserPairAnim");
    ManagerOf(m_Own)->BehaviorManager_Update();
    EXPECT_EQ(ActiveName(m_Own), "UserPairAnim");
}

TEST_F(PairAnimQueues, AnswersWaitWhileTheOwnAvatarIsBusyOrRequestsWait)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    const struct
    {
        const char* what;
        std::function<void(Queues&)> setUp;
    } cases[] = {
        {"the own avatar already follows a partner", [&](Queues&) { Become(m_Own, "TestPairWalker"); }},
        {"the own embed holds a pair animation", [&](Queues&)
         { SGS_User::User_GetAnimationEmbed(m_Own, 1)->Animation_Play(Hug(m_Own, m_Other), 0); }},
        {"a request waits",
         [&](Queues& queues)
         {
             QConf().busyCheck = 0;
             Become(m_Own, "TestBusy");
             queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Become(m_Own, "UserIdle"));
        SGS_User::User_GetAnimationEmbed(m_Own, 1)->Animation_PlayDefault(QAnim::Text());
        QConf() = QueueConf{};
        Queues queues(10.0f);
        queues.PairAnimQueues_AddAnswer(m_Scene, 7, kOtherId);
        queues.PairAnimQueues_SetAnswerAnimation(7, QText(u"wave"));
        c.setUp(queues);
        EXPECT_EQ(queues.PairAnimQueues_Update(m_Own), 0.0f);
        EXPECT_EQ(queues.PairAnimQueues_Update(m_Own), 0.0f);
        EXPECT_EQ(AnswerIds(queues), std::vector<std::string>{"7:wave"});
        EXPECT_TRUE(Answers().empty());
    }
}

// ---- the user navigation ----

class NavigationUserRoom : public PairAnimQueues
{
protected:
    void Message(uint64_t id, int32_t type, int32_t to, int32_t other, const char16_t* text = u"")
    {
        m_Room->PairAnimChatMessageReceived.Event_Fire(id, type, to, other, 0, QText(text));
    }
    SGS_NavigationUser* Navigation()
    {
        return m_Scene->CreateMember<SGS_NavigationUser>(u"navigationuser", nullptr, 0);
    }
};

TEST_F(NavigationUserRoom, OnlyTheOwnUsersMessagesReachTheAnswers)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    EXPECT_EQ(SGS_NavigationUser::NavigationUser_Of(m_Scene), nullptr);
    SGS_NavigationUser* navigation = Navigation();
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(SGS_NavigationUser::NavigationUser_Of(m_Scene), navigation);
    EXPECT_EQ(SGS_NavigationUser::NavigationUser_Of(nullptr), nullptr);
    const Queues& queues = navigation->NavigationUser_GetPairAnimQueues();

    // Not started: not listening.
    navigation->NavigationUser_SetUser(m_Own);
    Message(1, 11, kOwnId, kOtherId);
    EXPECT_TRUE(queues.PairAnimQueues_GetAnswers().empty());
    navigation->NavigationUser_Start();

    // Without an own avatar (a member that is no avatar clears it) or signed-in user: nothing.
    navigation->NavigationUser_SetUser(m_Grid);
    EXPECT_EQ(navigation->NavigationUser_GetUser(), nullptr);
    Message(1, 11, kOwnId, kOtherId);
    navigation->NavigationUser_SetUser(m_Own);
    EXPECT_EQ(navigation->NavigationUser_GetUser(), m_Own);
    SetOwnUserId(-1);
    Message(1, 11, kOwnId, kOtherId);
    SetOwnUserId(kOwnId);
    EXPECT_TRUE(queues.PairAnimQueues_GetAnswers().empty());

    // Messages for others, naming nobody in the room or no answer, and other types change nothing.
    const struct
    {
        uint64_t id;
        int32_t type;
        int32_t to;
        int32_t other;
        const char16_t* text;
    } ignored[] = {
        {1, 11, kOtherId, kOwnId, u""},   {1, 12, kOtherId, kOwnId, u"wave"},
        {1, 11, kOwnId, 77, u""},         {1, 11, kOwnId, -1, u""},
        {1, 11, kOwnId, kOwnId + 1, u""}, {2, 12, kOwnId, kOtherId, u"wave"},
        {2, 13, kOwnId, kOtherId, u""},   {3, 10, kOwnId, kOtherId, u""},
        {3, 14, kOwnId, kOtherId, u""},   {UINT64_MAX, -5, kOwnId, 0, u""},
    };
    for (const auto& m : ignored) Message(m.id, m.type, m.to, m.other, m.text);
    EXPECT_TRUE(queues.PairAnimQueues_GetAnswers().empty());

    // Asked, named, withdrawn.
    Message(8, 11, kOwnId, kOtherId);
    Message(9, 11, kOwnId, kOtherId);
    Message(9, 12, kOwnId, 0, u"pair-hug");
    EXPECT_EQ(AnswerIds(queues), (std::vector<std::string>{"9:pair-hug", "8:"}));
    EXPECT_EQ(queues.PairAnimQueues_GetAnswers()[1]->m_User.Get(), m_Other);
    Message(77, 13, kOwnId, kOtherId);
    Message(9, 13, kOwnId, kOtherId);
    Message(8, 13, kOtherId, kOwnId);
    EXPECT_EQ(AnswerIds(queues), std::vector<std::string>{"8:"});

    // Gone, it hears nothing more.
    DeleteNode(navigation);
    m_Factory.Factory_GarbageCollect();
    EXPECT_EQ(SGS_NavigationUser::NavigationUser_Of(m_Scene), nullptr);
    Message(10, 11, kOwnId, kOtherId);
    Frames(10);
}

TEST_F(NavigationUserRoom, TheSceneStepsTheQueues)
{
    ASSERT_NO_FATAL_FAILURE(TwoAvatars());
    SGS_NavigationUser* navigation = Navigation();
    ASSERT_NE(navigation, nullptr);
    navigation->NavigationUser_SetUser(m_Own);
    navigation->NavigationUser_Start();
    Queues& queues = navigation->NavigationUser_GetPairAnimQueues();

    // A request of the walker plays within a few ticks, without anybody calling the update.
    queues.PairAnimQueues_AddRequest(RequestOf(m_Other));
    const std::string id = IdOf(queues, 0);
    std::vector<std::string> played;
    ASSERT_TRUE(Until(
        [&]
        {
            for (const std::string& p : PlayedIds()) played.push_back(p);
            return !played.empty();
        },
        30));
    EXPECT_EQ(played, std::vector<std::string>{id});

    // A named answer whose start fails is answered once the pair animation is over.
    Message(4, 11, kOwnId, kOtherId);
    Message(4, 12, kOwnId, 0, u"wave");
    ASSERT_TRUE(Until([&] { return CurrentId() == id; }));
    Frames(15);
    EXPECT_TRUE(Answers().empty());
    EndPairAnimation();
    std::vector<std::string> answers;
    ASSERT_TRUE(Until(
        [&]
        {
            for (const std::string& a : Answers()) answers.push_back(a);
            return !answers.empty();
        }));
    EXPECT_EQ(answers, std::vector<std::string>{"4 changedmind"});
    EXPECT_TRUE(queues.PairAnimQueues_GetAnswers().empty());
}
