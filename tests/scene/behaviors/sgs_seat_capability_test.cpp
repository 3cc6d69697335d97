// Seats end to end on the chat room's real room controllers and connections: a seat clicked on one
// client is walked to, locked and taken, and the other client's copy sits on it and rides it; a DJ
// station refuses a user below its level and follows the battle for the user who takes it; a seat
// whose animations all play once ends in idle when the embed has passed them; a quiz station
// follows the quiz show's state.
#include "platform/os_time.h"
#include "presence/sgd_user.h"
#include "scene/behaviors/behavior_world.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/sgs_dj_battle.h"
#include "scene/sgs_quiz_show.h"
#include "support/quiz_panel.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
using CapText = MOS_StringT<24, 1>;

CapText CapW(const std::string& text)
{
    return CapText(std::u16string(text.begin(), text.end()).c_str());
}

// A DJ panel that names the current DJ.
class CAP_DJPanel : public SGS_Logic, public SGS_DJPanel
{
    RTTI_DECLARE_CLASS_INLINE(CAP_DJPanel, "CAP_DJPanel", SGS_Logic)

public:
    CapText DJPanel_GetDJName() const override { return m_Name; }
    CapText m_Name;
};

class SeatCapability : public TwoClients
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TwoClients::SetUp());
        m_Factory.Factory_RegisterClass<CAP_DJPanel>();
        m_Factory.Factory_RegisterClass<TstQuizPanel>();
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
        // Logged in: the server clock is known, and animation embeds run.
        OS_SetServerTime(1000000);
    }
    void TearDown() override
    {
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        TwoClients::TearDown();
    }

    // The room's own user: "userid" and the user among the room's users.
    SGD_User* RoomOwnUser(SGD_ChatSceneController* room, int32_t id, const char16_t* name, int32_t level)
    {
        auto* userId = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"userid", 1));
        userId->S32_SetValue(id, 0);
        room->Node_ChildAttach(userId);
        DAB_Node* users = m_Factory.Node_Create(u"dab_node", u"users", 0);
        room->Node_ChildAttach(users);
        auto* user = static_cast<SGD_User*>(m_Factory.Node_Create(u"SGD_User", CapW(std::to_string(id)), 0));
        users->Node_ChildAttach(user);
        user->m_UserId = id;
        user->m_PresenceState = 1;
        user->m_Gender = 0;
        user->m_Level = level;
        user->m_Name = CapText(name);
        return user;
    }
    // A loaded seat item named by its id, as the room names item members.
    SGS_Visual* SeatItem(int32_t id, const char16_t* asset, const MAT_Vector3& at, SGS_Scene* scene,
                         const char16_t* templateMeta = u"", const char16_t* meta = u"")
    {
        const std::string digits = std::to_string(id);
        const std::u16string name(digits.begin(), digits.end());
        SGD_Visual* data = MakeItem(name.c_str(), u"seat", asset, id, templateMeta);
        static_cast<SGD_Object*>(data->Node_GetParent())->Object_SetMetaText(CapText(meta));
        SGS_Visual* v = MakeVisual(name.c_str(), scene);
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition(at, 0);
        EXPECT_TRUE(LoadFor(v));
        EXPECT_TRUE(Until(
            [&]
            {
                if (m_SceneB) Beat(m_SceneB, m_Beat);
                return v->Visual_CanBeRendered() != 0;
            },
            3000));
        return v;
    }
    static SGD_Object* ItemOf(SGS_Visual* v)
    {
        return static_cast<SGD_Object*>(v->Visual_GetDataNode()->Node_GetParent());
    }

    // Frames of both clients until the connection queued a line holding the text; every line
    // taken so far is kept in m_Lines.
    bool QueuedUntil(TestRoomSession* connection, const std::string& text, int limit = 600)
    {
        for (int i = 0; i < limit; ++i)
        {
            for (const std::string& line : connection->Queue_Take())
            {
                m_Lines.push_back(line);
                if (line.find(text) != std::string::npos) return true;
            }
            if (m_SceneB)
                BothFrame();
            else
                Frame(false);
        }
        return false;
    }

    std::vector<std::string> m_Lines;
};

// Two seats of groups 1 and 2, a step either side of the item's origin.
std::string CapBench()
{
    return VisualSlot(0, "seat", "rc", "1, 0, 0", "group = 1\n") +
           VisualSlot(1, "seat", "rc", "-1, 0, 0", "group = 2\n");
}
} // namespace

TEST_F(SeatCapability, ASeatClickedOnOneClientIsTakenAndRiddenOnTheOther)
{
    ASSERT_NO_FATAL_FAILURE(SetUpSecondClient());
    SGD_User* ownUserA = RoomOwnUser(m_Room, kOwnId, u"anna", 5);
    RoomOwnUser(m_RoomB, kOtherId, u"ben", 5);
    SGS_User* ownA = RoomAvatar(u"a42", kOwnId, {1.0f, 1.0f, 0.0f});
    SetOwnUserId(kOtherId);
    SGS_User* copyB = RoomAvatar(u"b42", kOwnId, {1.0f, 1.0f, 0.0f}, m_SceneB, m_RoomB);
    SetOwnUserId(kOwnId);
    ASSERT_TRUE(ownA && copyB);
    // The bench turns on its own: its animation embed plays.
    VisualServeAnimation(m_Server, "bench-turn");
    Serve("bench", {{"m.msh", mesh_builders::MeshText()},
                    {"m.slt", CapBench()},
                    {"m.vis", "[animation]\n{\ndefault = \"bench-turn.rar\"\n}\n"}});
    SGS_Visual* benchA = SeatItem(61, u"bench", {4.0f, 4.0f, 0.0f}, m_Scene);
    SGS_Visual* benchB = SeatItem(61, u"bench", {4.0f, 4.0f, 0.0f}, m_SceneB);
    m_Connection->Queue_Take();
    m_ConnectionB->Queue_Take();

    // A click near the west seat: the avatar walks there and asks for that seat's lock.
    auto* slot = dynamic_cast<SGS_UserSlot*>(ownA->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserSlot"), 0));
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->UserSlot_SitDown(benchA, {3.2f, 4.1f, 0.0f}), 1);
    ASSERT_TRUE(QueuedUntil(m_Connection, "locu ")) << testing::PrintToString(m_Lines);
    EXPECT_EQ(m_Lines.back(), "locu i.61.2");
    EXPECT_EQ(slot->UserSlot_GetApproaching(), 0);
    std::vector<std::string> texts = BehaviorTexts(m_Lines, kOwnId);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(BehaviorRead(texts.front()).behavior, "UserSlot");

    // The room grants the lock: the seat message names the item and the west seat.
    ownUserA->m_SlotLockKey = CapText(u"i.61.2");
    ownUserA->LockedSlot.Event_Fire();
    ASSERT_NE(benchA->Visual_GetAnimationEmbed(), nullptr);
    EXPECT_EQ(benchA->Visual_GetAnimationEmbed()->Animation_IsPlaying(), 1);
    const std::vector<std::string> seated = BehaviorTexts(m_Connection->Queue_Take(), kOwnId);
    ASSERT_EQ(seated.size(), 1u);
    EXPECT_TRUE(Holds(seated, "|2,1,3")) << seated[0];
    EXPECT_TRUE(Holds(seated, "|7,1,61|8,1,1")) << seated[0];
    EXPECT_FALSE(Holds(seated, "|13,")) << seated[0];
    texts.push_back(seated[0]);

    // B gets A's lines: its copy of A sits on the west seat and rides the bench when it moves.
    for (const std::string& text : texts) Receive(kOwnId, text, m_ConnectionB);
    for (int i = 0; i < 60; ++i) BothFrame();
    EXPECT_NE(dynamic_cast<SGS_UserSlot*>(ActiveOf(copyB)), nullptr) << ActiveName(copyB);
    EXPECT_TRUE(Near(Where(copyB), {3.0f, 4.0f, 0.0f}, 0.05f)) << Where(copyB).x << " " << Where(copyB).y;
    EXPECT_TRUE(Near(Where(ownA), {3.0f, 4.0f, 0.0f}, 0.05f)) << Where(ownA).x << " " << Where(ownA).y;
    benchB->Body_SetPosition({4.0f, 6.0f, 0.0f}, 0);
    for (int i = 0; i < 31; ++i) BothFrame();
    EXPECT_TRUE(Near(Where(copyB), {3.0f, 6.0f, 0.0f}, 0.05f)) << Where(copyB).x << " " << Where(copyB).y;
    // B sends nothing for A's avatar.
    EXPECT_TRUE(m_ConnectionB->Queue_Take().empty());
}

TEST_F(SeatCapability, ADJStationRefusesALowLevelAndFollowsTheBattleForItsDJ)
{
    ASSERT_NO_FATAL_FAILURE(SetUpSecondClient());
    RoomOwnUser(m_Room, kOwnId, u"anna", 9);
    SGD_User* ownUserB = RoomOwnUser(m_RoomB, kOtherId, u"ben", 12);
    SetOwnUserId(kOtherId);
    SGS_User* ownB = RoomAvatar(u"b5", kOtherId, {1.0f, 1.0f, 0.0f}, m_SceneB, m_RoomB);
    SetOwnUserId(kOwnId);
    SGS_User* copyA = RoomAvatar(u"a5", kOtherId, {1.0f, 1.0f, 0.0f});
    ASSERT_TRUE(ownB && copyA);
    Serve("booth", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", CapBench()}});
    const char16_t* const station = u"{\"djSeat\":{}}";
    const char16_t* const level10 = u"{\"djSeat\":{\"level\":10}}";
    SGS_Visual* boothA = SeatItem(31, u"booth", {4.0f, 4.0f, 0.0f}, m_Scene, station, level10);
    SGS_Visual* boothB = SeatItem(31, u"booth", {4.0f, 4.0f, 0.0f}, m_SceneB, station, level10);

    // Level 9 is below the station's 10; level 12 may take it.
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(ItemOf(boothA), m_Scene, m_Scene->Scene_GetTime()), 2);
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(ItemOf(boothB), m_SceneB, m_SceneB->Scene_GetTime()), 1);

    // B's user takes the east seat and gets the lock: the passive posture goes out.
    m_ConnectionB->Queue_Take();
    auto* dj = dynamic_cast<SGS_UserDJ*>(ownB->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserDJ"), 0));
    ASSERT_NE(dj, nullptr);
    ASSERT_EQ(dj->UserDJ_SitDown(boothB, {5.1f, 4.0f, 0.0f}), 1);
    ASSERT_TRUE(QueuedUntil(m_ConnectionB, "locu ")) << testing::PrintToString(m_Lines);
    EXPECT_EQ(m_Lines.back(), "locu i.31.1");
    EXPECT_EQ(Narrow(dj->UserDJ_GetOwnName()), "ben");
    ownUserB->m_SlotLockKey = CapText(u"i.31.1");
    ownUserB->LockedSlot.Event_Fire();
    ASSERT_TRUE(QueuedUntil(m_ConnectionB, "dj-passive-ma-000"));
    EXPECT_FALSE(Holds(m_Lines, "dj-active-"));

    // The battle on B names its user: the active posture follows, and reaches A's copy.
    SGS_DJBattle* battle = m_SceneB->CreateMember<SGS_DJBattle>(u"0", nullptr, 0);
    auto* panel = m_SceneB->CreateMember<CAP_DJPanel>(u"panel", nullptr, 0);
    ASSERT_TRUE(battle && panel);
    battle->DJBattle_SetPanel(panel);
    panel->m_Name = CapText(u"ben");
    m_Lines.clear();
    ASSERT_TRUE(QueuedUntil(m_ConnectionB, "dj-active-ma-000"));
    EXPECT_NE(dj->UserDJ_GetFlags() & SGS_UserDJ::DJ_FLAG_ACTIVE, 0u);
    const std::vector<std::string> texts = BehaviorTexts(m_Lines, kOtherId);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(Narrow(BehaviorRead(texts.back()).animation.m_Name).find("dj-active-ma-000"),
              std::string::npos);
    for (const std::string& text : texts) Receive(kOtherId, text, m_Connection);
    for (int i = 0; i < 30; ++i) BothFrame();
    EXPECT_NE(dynamic_cast<SGS_UserSlot*>(ActiveOf(copyA)), nullptr) << ActiveName(copyA);
    EXPECT_TRUE(Near(Where(copyA), {5.0f, 4.0f, 0.0f}, 0.05f)) << Where(copyA).x << " " << Where(copyA).y;
    // A sends nothing for B's avatar.
    EXPECT_TRUE(m_Connection->Queue_Take().empty());
}

TEST_F(SeatCapability, ASeatOfOnlyPlayOnceAnimationsEndsInIdleWhenTheyHavePassed)
{
    SGD_User* own = RoomOwnUser(m_Room, kOwnId, u"anna", 5);
    SGS_User* avatar = RoomAvatar(u"a42", kOwnId, {3.0f, 3.0f, 0.0f});
    ASSERT_NE(avatar, nullptr);
    VisualServeAnimation(m_Server, "perch-ma-0");
    Serve("perch", {{"m.msh", mesh_builders::MeshText()},
                    {"m.slt", VisualSlot(0, "seat", "rc", "1, 0, 0", "anim0 = \"perch-ma-0.rar\"\n")}});
    SGS_Visual* perch = SeatItem(52, u"perch", {2.0f, 3.0f, 0.0f}, m_Scene);
    m_Connection->Queue_Take();
    auto* slot =
        dynamic_cast<SGS_UserSlot*>(avatar->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserSlot"), 0));
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->UserSlot_SitDown(perch, {3.0f, 3.0f, 0.0f}), 1);
    ASSERT_TRUE(QueuedUntil(m_Connection, "locu i.52.-1"));
    own->m_SlotLockKey = CapText(u"i.52.-1");
    own->LockedSlot.Event_Fire();
    const std::vector<std::string> seated = BehaviorTexts(m_Connection->Queue_Take(), kOwnId);
    ASSERT_EQ(seated.size(), 1u);
    EXPECT_TRUE(Holds(seated, "|4,0,n,perch-ma-0.rar,")) << seated[0];

    // The embed plays the perch animation for its second, then the avatar stands idle.
    bool played = false;
    float playedFrom = -1.0f;
    ASSERT_TRUE(Until(
        [&]
        {
            EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(avatar, 0);
            const bool playing =
                embed &&
                Narrow(embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).m_Name).find("perch-ma-0") !=
                    std::string::npos;
            if (playing && !played) playedFrom = m_Scene->Scene_GetTime();
            played = played || playing;
            return ActiveName(avatar) == "UserIdle";
        },
        600));
    ASSERT_TRUE(played);
    EXPECT_GE(m_Scene->Scene_GetTime() - playedFrom, 0.9f);
    EXPECT_TRUE(Holds(BehaviorTexts(m_Connection->Queue_Take(), kOwnId), "UserIdle"));
}

TEST_F(SeatCapability, AQuizStationThinksWhileTheShowsQuestionIsOpen)
{
    SGD_User* own = RoomOwnUser(m_Room, kOwnId, u"anna", 5);
    SGS_User* avatar = RoomAvatar(u"a42", kOwnId, {3.0f, 3.0f, 0.0f});
    ASSERT_NE(avatar, nullptr);
    Serve("desk", {{"m.msh", mesh_builders::MeshText()},
                   {"m.slt", VisualSlot(0, "seat", "rc", "1, 0, 0", "group = 2\n")}});
    SGS_Visual* desk = SeatItem(32, u"desk", {2.0f, 3.0f, 0.0f}, m_Scene, u"{\"quizSeat\":{}}");
    SGS_QuizShow* show = m_Scene->CreateMember<SGS_QuizShow>(u"0", nullptr, 0);
    auto* panel = static_cast<TstQuizPanel*>(m_Factory.Node_Create(u"TstQuizPanel", u"quizbrowser-1", 0));
    m_Scene->Scene_GetMemberNode()->Node_ChildAttach(panel);
    ASSERT_TRUE(show && panel);
    show->QuizShow_Start(m_Scene);
    ASSERT_EQ(show->QuizShow_OpenBrowser(), 1);

    auto* quiz =
        dynamic_cast<SGS_UserQuiz*>(avatar->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserQuiz"), 0));
    ASSERT_NE(quiz, nullptr);
    ASSERT_EQ(quiz->UserQuiz_SitDown(desk, {3.0f, 3.0f, 0.0f}), 1);
    ASSERT_TRUE(QueuedUntil(m_Connection, "locu i.32.2"));
    own->m_SlotLockKey = CapText(u"i.32.2");
    own->LockedSlot.Event_Fire();
    m_Connection->Queue_Take();

    const uint32_t thinking = SGS_UserQuiz::kQuizThinkingFlag;
    struct Step
    {
        const char* name;
        int32_t state;    // the page's quiz state
        const char* sent; // the animation of the next seat message; nullptr: none within two seconds
        int32_t phase;
        bool flag;
    };
    const Step steps[] = {
        {"no quiz", 2, nullptr, SGS_UserQuiz::PHASE_NO_QUESTION, false},
        {"question open", 1, "quiz-think-ma-", SGS_UserQuiz::PHASE_THINKING, true},
        {"still open", 1, nullptr, SGS_UserQuiz::PHASE_THINKING, true},
        {"question closed", 0, "quiz-wait-ma-", SGS_UserQuiz::PHASE_NO_QUESTION, false},
        {"next question", 1, "quiz-think-ma-", SGS_UserQuiz::PHASE_THINKING, true},
        {"page gone", 2, "quiz-wait-ma-", SGS_UserQuiz::PHASE_NO_QUESTION, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        panel->m_State = step.state;
        m_Lines.clear();
        const bool sent = QueuedUntil(m_Connection, "beha ", 70);
        EXPECT_EQ(sent, step.sent != nullptr) << testing::PrintToString(m_Lines);
        if (sent && step.sent)
        {
            const std::vector<std::string> texts = BehaviorTexts(m_Lines, kOwnId);
            ASSERT_EQ(texts.size(), 1u);
            const BehaviorLine line = BehaviorRead(texts[0]);
            EXPECT_NE(Narrow(line.animation.m_Name).find(step.sent), std::string::npos) << texts[0];
            Frames(2);
        }
        EXPECT_EQ(quiz->UserQuiz_GetPhase(), step.phase);
        EXPECT_EQ((m_Scene->Scene_GetFlags() & thinking) != 0, step.flag);
    }
}
