// The seat behaviours on the whole road: the own avatar of a chat room with its behaviour manager,
// the real room controller with its users and a room connection over the in-memory transport, and
// seat items served by the loopback host. Taking a seat sends the move, arriving asks for the lock,
// the room's answers (fired here as the server's) send the seat message or return to idle; the DJ
// station follows the DJ battle and the votes; the quiz station plays the answers it is poked with.
#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_poke.h"
#include "protocol/connection_test_support.h"
#include "scene/avatar/avatar_world.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/sgs_dj_battle.h"
#include "support/room_session.h"
#include "support/scene_host_stand_ins.h"
#include "support/tutorial_reports_log.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"
#include "windows/sgs_label.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using FlowText = MOS_StringT<24, 1>;

// A DJ panel that names the current DJ.
class TST_FlowPanel : public SGS_Logic, public SGS_DJPanel
{
    RTTI_DECLARE_CLASS_INLINE(TST_FlowPanel, "TST_FlowPanel", SGS_Logic)

public:
    FlowText DJPanel_GetDJName() const override { return m_Name; }
    FlowText m_Name;
};

class SeatFlow : public AvatarWorld
{
protected:
    static constexpr int32_t kOwnId = 7;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AvatarWorld::SetUp());
        ConnectionLogSwitches();
        m_Factory.Factory_RegisterClass<TST_FlowPanel>();
        DAB_Node* templates = m_DataBase.DataBase_GetRoot()->FindNode<DAB_Node>(u"scene.template");
        ASSERT_NE(templates, nullptr);
        templates->Node_ChildAttach(m_Factory.Node_Create(u"SGS_BehaviorManager", u"behaviormanager", 0));
        SetOwnUserId(kOwnId);
        TST_GetSceneClock().clock = [this] { return m_Now; };
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();

        // The room: the own user 7 among its users, the avatar visuals, the pokes, a connection.
        m_Room = MakeTestRoomSession(m_Factory, u"room", 1);
        m_DataNodes.push_back(m_Room);
        auto* userId = static_cast<DAB_S32*>(m_Factory.Node_Create(u"dab_s32", u"userid", 1));
        userId->S32_SetValue(kOwnId, 0);
        m_Room->Node_ChildAttach(userId);
        DAB_Node* users = Child(m_Room, u"dab_node", u"users");
        m_Own = static_cast<SGD_User*>(Child(users, u"SGD_User", u"7"));
        m_Own->m_UserId = kOwnId;
        m_Own->m_PresenceState = 1;
        m_Own->m_Gender = 0;
        m_Own->m_Name = FlowText(u"anna");
        m_Pokes = Child(m_Room, u"dab_node", u"pokes");
        auto* visual = static_cast<SGD_Visual*>(
            Child(Child(m_Room, u"dab_node", u"avatarvisuals"), u"SGD_Visual", u"7"));
        visual->m_AssetName = MOS_StringTemp(kAvatarAsset);
        visual->m_OwnerId = kOwnId;
        m_Connection = m_Room;
        m_Scene->Scene_SetRoomController(m_Room);

        m_Avatar = MakeAvatar(u"7");
        ASSERT_NE(m_Avatar, nullptr);
        m_Avatar->User_Start(visual, m_Own, 1, -1, 0, 0);
        ASSERT_TRUE(LoadFor(m_Avatar));
        ASSERT_NE(m_Avatar->Visual_GetFlags() & SGS_Visual::VF_OWN, 0u);
    }
    void TearDown() override
    {
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
        AvatarWorld::TearDown();
    }

    DAB_Node* Child(DAB_Node* parent, const char16_t* type, const char16_t* name)
    {
        DAB_Node* node = m_Factory.Node_Create(type, name, 0);
        parent->Node_ChildAttach(node);
        return node;
    }

    // A loaded seat item of the asset at the position, its item data carrying the meta texts.
    SGS_Visual* SeatItem(const char16_t* name, const char16_t* asset, int32_t id, const MAT_Vector3& position,
                         const char16_t* templateMeta = u"", const char16_t* meta = u"")
    {
        SGD_Visual* data = MakeItem(name, u"seat", asset, id, templateMeta);
        static_cast<SGD_Object*>(data->Node_GetParent())->Object_SetMetaText(FlowText(meta));
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition(position, 0);
        EXPECT_TRUE(LoadFor(v));
        EXPECT_TRUE(FrameUntil([&] { return v->Visual_CanBeRendered() != 0; }));
        for (int i = 0; i < 20; ++i) Frame();
        return v;
    }
    SGD_Object* ItemOf(SGS_Visual* v)
    {
        return static_cast<SGD_Object*>(v->Visual_GetDataNode()->Node_GetParent());
    }

    template <class T> T* Behavior(const char16_t* className)
    {
        return dynamic_cast<T*>(m_Avatar->Visual_CreateBehavior(MOS_StringTemp(className), 0));
    }
    SGS_Behavior* Active() { return m_Avatar->Visual_GetActiveBehavior(); }

    // Frames until the room connection sent a line holding the text; the lines sent so far.
    bool SentUntil(const std::string& text, int limit = 600)
    {
        for (int i = 0; i < limit; ++i)
        {
            for (const std::string& line : m_Connection->Queue_Take())
            {
                m_Lines.push_back(line);
                if (line.find(text) != std::string::npos) return true;
            }
            Frame(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::vector<std::string> Sent()
    {
        std::vector<std::string> lines = m_Connection->Queue_Take();
        m_Lines.insert(m_Lines.end(), lines.begin(), lines.end());
        return lines;
    }
    // Takes the seat at the point and answers the lock request as the room server would.
    void TakeSeat(SGS_UserSlot* slot, SGS_Visual* seat, const MAT_Vector3& point, const std::string& key)
    {
        ASSERT_EQ(slot->UserSlot_SitDown(seat, point), 1);
        ASSERT_TRUE(SentUntil("locu " + key)) << Join(m_Lines);
        EXPECT_EQ(Narrow(slot->UserSlot_GetSeatKey()), key);
        EXPECT_EQ(slot->UserSlot_GetApproaching(), 0);
        m_Own->m_SlotLockKey = FlowText(std::u16string(key.begin(), key.end()).c_str());
        m_Own->LockedSlot.Event_Fire();
    }
    void Poke(int32_t number, const char16_t* name, int32_t receiver)
    {
        const std::string digits = std::to_string(number);
        auto* poke = static_cast<SGD_Poke*>(
            Child(m_Pokes, u"SGD_Poke", std::u16string(digits.begin(), digits.end()).c_str()));
        poke->Poke_Set(number, {8, 0}, {receiver, 0}, FlowText(name), FlowText(), 1.0f);
        m_Room->PokeReceived.Event_Fire(number);
    }
    // Frames for the scene seconds.
    void FramesFor(float seconds)
    {
        for (int i = 0; i < int(seconds * 30.0f) + 1; ++i) Frame(false);
    }

    TestRoomSession* m_Room = nullptr;
    SGD_User* m_Own = nullptr;
    DAB_Node* m_Pokes = nullptr;
    // The same session: its outgoing queue.
    TestRoomSession* m_Connection = nullptr;
    SGS_User* m_Avatar = nullptr;
    std::vector<std::string> m_Lines;
    TST_TutorialReportsLog m_Tutorial;
    double m_Now = 1000.0;
};

bool FlowHas(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string FlowStool()
{
    return VisualSlot(0, "seat", "rc", "1, 0, 0", "group = 2\n");
}
} // namespace

TEST_F(SeatFlow, NearSeatLockAndRelease)
{
    Serve("stool", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", FlowStool()}});
    SGS_Visual* stool = SeatItem(u"stool", u"stool", 4711, {0.0f, 0.0f, 0.0f});
    m_Avatar->Body_SetPosition({1.1f, 0.1f, 0.0f}, 0);
    auto* slot = Behavior<SGS_UserSlot>(u"SGS_UserSlot");
    ASSERT_NE(slot, nullptr);

    // Nothing within reach: nothing changes.
    EXPECT_EQ(slot->UserSlot_SitDown(stool, {20.0f, 20.0f, 0.0f}), 0);
    EXPECT_EQ(slot->UserSlot_GetSeatVisual(), nullptr);
    EXPECT_TRUE(Sent().empty());

    // Near the seat: a short move onto it (a turn text, no walk), then the lock request.
    TakeSeat(slot, stool, {1.0f, 0.2f, 0.0f}, "i.4711.2");
    EXPECT_TRUE(FlowHas(m_Lines, "|1,0,UserSlot"));
    EXPECT_EQ(Active(), slot);
    // The granted lock sends the seat message: move onto the seat, item and seat number.
    const std::vector<std::string> sent = Sent();
    ASSERT_TRUE(FlowHas(sent, "|2,1,2")) << Join(sent);
    EXPECT_TRUE(FlowHas(sent, "|7,1,4711"));
    EXPECT_TRUE(FlowHas(sent, "|8,1,0"));
    EXPECT_TRUE(slot->UserSlot_IsLocked());

    // The room releases the seat: back to idle.
    m_Own->m_SlotLockKey = FlowText();
    m_Own->UnlockedSlot.Event_Fire();
    EXPECT_FALSE(slot->UserSlot_IsLocked());
    ASSERT_TRUE(SentUntil("UserIdle"));
}

TEST_F(SeatFlow, RefusedLockAndMovedItemReturnToIdle)
{
    Serve("stool", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", FlowStool()}});
    SGS_Visual* stool = SeatItem(u"stool", u"stool", 4711, {0.0f, 0.0f, 0.0f});
    m_Avatar->Body_SetPosition({1.1f, 0.1f, 0.0f}, 0);
    auto* slot = Behavior<SGS_UserSlot>(u"SGS_UserSlot");
    ASSERT_EQ(slot->UserSlot_SitDown(stool, {1.0f, 0.0f, 0.0f}), 1);
    ASSERT_TRUE(SentUntil("locu i.4711.2"));
    m_Own->SlotLockFailed.Event_Fire();
    EXPECT_EQ(slot->UserSlot_GetSeatVisual(), nullptr);
    ASSERT_TRUE(SentUntil("UserIdle"));
    ASSERT_TRUE(FrameUntil([&] { return Active() != slot; }, 100, false));

    // Seated, the item is moved: idle again, and the behaviour's stop releases the key.
    m_Lines.clear();
    m_Avatar->Body_SetPosition({1.1f, 0.1f, 0.0f}, 0);
    // The manager made the behaviour anew when it became active again.
    slot = Behavior<SGS_UserSlot>(u"SGS_UserSlot");
    ASSERT_NE(slot, nullptr);
    TakeSeat(slot, stool, {1.0f, 0.0f, 0.0f}, "i.4711.2");
    Sent();
    ItemOf(stool)->PositionChanged.Event_Fire();
    ASSERT_TRUE(SentUntil("locd i.4711.2"));
    EXPECT_TRUE(FlowHas(m_Lines, "UserIdle"));
}

TEST_F(SeatFlow, DJStationFollowsTheBattleAndTheVotes)
{
    Serve("booth", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", FlowStool()}});
    SGS_Visual* booth =
        SeatItem(u"booth", u"booth", 31, {0.0f, 0.0f, 0.0f}, u"{\"djSeat\":{}}", u"{\"djSeat\":{}}");
    ASSERT_EQ(SGS_UserDJ::UserDJ_CheckSeat(ItemOf(booth), m_Scene, m_Scene->Scene_GetTime()), 1);
    m_Avatar->Body_SetPosition({1.1f, 0.1f, 0.0f}, 0);
    auto* dj = Behavior<SGS_UserDJ>(u"SGS_UserDJ");
    ASSERT_NE(dj, nullptr);
    ASSERT_EQ(dj->UserDJ_SitDown(booth, {1.0f, 0.0f, 0.0f}), 1);
    ASSERT_TRUE(SentUntil("locu i.31.2"));
    EXPECT_EQ(Narrow(dj->UserDJ_GetOwnName()), "anna");
    m_Own->m_SlotLockKey = FlowText(u"i.31.2");
    m_Own->LockedSlot.Event_Fire();
    EXPECT_EQ(m_Tutorial.Lines().back(), "tutorial locked 1");
    EXPECT_EQ(dj->UserDJ_GetFlags(), SGS_UserDJ::DJ_FLAG_LOCK_GRANTED);

    // The granted lock sends the passive posture, and the first second once more.
    ASSERT_TRUE(SentUntil("dj-passive-ma-000"));
    ASSERT_TRUE(SentUntil("dj-passive-ma-000"));
    EXPECT_EQ(dj->UserDJ_GetFlags(), 0u);
    // While nothing changes, nothing is sent.
    FramesFor(2.5f);
    EXPECT_TRUE(Sent().empty()) << Join(m_Lines);

    // The battle names the own user: the next second switches to the active posture.
    SGS_DJBattle* battle = m_Scene->CreateMember<SGS_DJBattle>(u"0", nullptr, 0);
    auto* panel = m_Scene->CreateMember<TST_FlowPanel>(u"panel", nullptr, 0);
    ASSERT_NE(battle, nullptr);
    battle->DJBattle_SetPanel(panel);
    panel->m_Name = FlowText(u"anna");
    ASSERT_TRUE(SentUntil("dj-active-ma-000"));
    EXPECT_NE(dj->UserDJ_GetFlags() & SGS_UserDJ::DJ_FLAG_ACTIVE, 0u);
    FramesFor(2.5f);
    EXPECT_TRUE(Sent().empty());

    // A DJ poke to the own user votes; the same poke to another user changes nothing.
    Poke(1, u"poke-dj-vote", 9);
    Poke(2, u"POKE-DJ-vote", 99999);
    // Unknown poke numbers change nothing either.
    m_Room->PokeReceived.Event_Fire(777);
    m_Room->PokeReceived.Event_Fire(-2147483647 - 1);
    EXPECT_TRUE(Sent().empty());
    Poke(3, u"POKE-DJ-vote", kOwnId);
    const std::vector<std::string> vote = Sent();
    EXPECT_TRUE(FlowHas(vote, "dj-vote-ma-000")) << Join(vote);
    EXPECT_TRUE(FlowHas(vote, "dj-active-ma-000"));

    // Leaving the station blocks it for 60 seconds.
    m_Avatar->Visual_GetBehaviorManager()->BehaviorManager_PlayIdleDefault(0);
    ASSERT_TRUE(SentUntil("locd i.31.2"));
    EXPECT_EQ(m_Tutorial.Lines().back(), "tutorial locked 0");
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(ItemOf(booth), m_Scene, m_Scene->Scene_GetTime()), 4);
    m_Now += 61.0;
    EXPECT_EQ(SGS_UserDJ::UserDJ_CheckSeat(ItemOf(booth), m_Scene, m_Scene->Scene_GetTime()), 1);
}

TEST_F(SeatFlow, QuizStationPlaysTheAnswers)
{
    Serve("desk", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", FlowStool()}});
    SGS_Visual* desk = SeatItem(u"desk", u"desk", 32, {0.0f, 0.0f, 0.0f}, u"{\"quizSeat\":{}}", u"");
    m_Avatar->Body_SetPosition({1.1f, 0.1f, 0.0f}, 0);
    auto* quiz = Behavior<SGS_UserQuiz>(u"SGS_UserQuiz");
    ASSERT_NE(quiz, nullptr);
    ASSERT_EQ(quiz->UserQuiz_SitDown(desk, {1.0f, 0.0f, 0.0f}), 1);
    ASSERT_TRUE(SentUntil("locu i.32.2"));
    m_Own->m_SlotLockKey = FlowText(u"i.32.2");
    m_Own->LockedSlot.Event_Fire();
    Sent();

    struct Case
    {
        const char16_t* poke;
        int32_t receiver;
        const char* sent; // nullptr: nothing
    };
    const Case cases[] = {
        {u"poke-quiz-answer-correctfastest", kOwnId, "quiz-answer-correctfastest-ma-000"},
        // A plain correct answer after the fastest one of the same question plays nothing.
        {u"poke-quiz-answer-correct", kOwnId, nullptr},
        {u"poke-quiz-no-answer", kOwnId, "quiz-answer-wrong-ma-000"},
        {u"poke-quiz-answer-give", 8, nullptr},
        {u"poke-answer-give", kOwnId, nullptr},
        {u"Poke-Quiz-Answer-Give", kOwnId, "quiz-answer-give-ma-000"},
    };
    int32_t number = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.poke));
        Poke(++number, c.poke, c.receiver);
        const std::vector<std::string> sent = Sent();
        if (c.sent)
            EXPECT_TRUE(FlowHas(sent, c.sent)) << Join(sent);
        else
            EXPECT_TRUE(sent.empty()) << Join(sent);
    }
    EXPECT_EQ(quiz->UserQuiz_GetPhase(), SGS_UserQuiz::PHASE_ANSWERED);

    // Leaving records the departure and clears the thinking flag.
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() | SGS_UserQuiz::kQuizThinkingFlag);
    m_Avatar->Visual_GetBehaviorManager()->BehaviorManager_PlayIdleDefault(0);
    ASSERT_TRUE(SentUntil("locd i.32.2"));
    EXPECT_EQ(m_Scene->Scene_GetFlags() & SGS_UserQuiz::kQuizThinkingFlag, 0u);
    EXPECT_TRUE(SGS_UserQuiz::UserQuiz_IsDeparted(32));
}

TEST_F(SeatFlow, AnotherClientRidesTheSeatAndBadSeatsChangeNothing)
{
    Serve("stool", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", FlowStool()}});
    // The room names item members by their id, as the other client's messages do.
    SeatItem(u"4711", u"stool", 4711, {3.0f, 4.0f, 0.0f});
    auto* visual =
        static_cast<SGD_Visual*>(Child(m_Room->Node_GetChild(u"avatarvisuals", 0), u"SGD_Visual", u"8"));
    visual->m_AssetName = MOS_StringTemp(kAvatarAsset);
    visual->m_OwnerId = 8;
    SGD_User* data = MakeUserData(8);
    SGS_User* ben = MakeAvatar(u"8");
    ASSERT_NE(ben, nullptr);
    ben->User_Start(visual, data, 1, -1, 0, 0);
    ASSERT_TRUE(LoadFor(ben));
    ben->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    const std::string key = Narrow(SGS_Behavior::Message::Message_GetSceneKey(m_Scene));
    const auto receive = [&](const std::string& chunks)
    {
        const std::string line = "beha type=0 fid=8 tid=0 val=|0,0," + key + "|1,0,UserSlot" + chunks;
        m_Connection->ProcessMessage(FlowText(std::u16string(line.begin(), line.end()).c_str()));
        FramesFor(1.2f);
    };
    const auto at = [&](float x, float y)
    {
        const MAT_Vector3& p = ben->Body_GetWorld().origin;
        return std::fabs(p.x - x) < 1e-3f && std::fabs(p.y - y) < 1e-3f;
    };

    // Seats that do not exist: the avatar stays where it is.
    const char* const bad[] = {"|2,1,3|7,1,999|8,1,0",           "|2,1,3|7,1,4711|8,1,-5",
                               "|2,1,3|7,1,4711|8,1,2147483647", "|2,1,3|8,1,0",
                               "|2,1,3|7,0,4711|8,0,x",          "|2,0,3|7,1,4711|8,1,0"};
    for (const char* chunks : bad)
    {
        SCOPED_TRACE(chunks);
        receive(chunks);
        EXPECT_TRUE(at(0.0f, 0.0f));
    }

    // Riding seat 0 of item 4711: the avatar is placed on the seat and follows it.
    receive("|2,1,3|7,1,4711|8,1,0");
    auto* slot = dynamic_cast<SGS_UserSlot*>(ben->Visual_GetActiveBehavior());
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(at(4.0f, 4.0f));
    SGS_Visual* stool = m_Scene->FindMember<SGS_Visual>(MOS_StringTemp(u"4711"));
    ASSERT_NE(stool, nullptr);
    stool->Body_SetPosition({5.0f, 4.0f, 0.0f}, 0);
    FramesFor(1.0f);
    EXPECT_TRUE(at(6.0f, 4.0f));

    // Unknown poke ids reach nobody.
    m_Room->PokeReceived.Event_Fire(424242);
    m_Room->PokeReceived.Event_Fire(-1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SeatFlow, SeatAnimationsOfTheSlot)
{
    // A chair whose male list plays "sit-a" once and then repeats "looped-b"; a perch whose only
    // animation plays once.
    for (const char* name : {"sit-a-ma-0", "looped-b-ma-0", "perch-ma-0"})
        VisualServeAnimation(m_Server, name);
    Serve("chair",
          {{"m.msh", mesh_builders::MeshText()},
           {"m.slt", VisualSlot(0, "seat", "rc", "1, 0, 0",
                                "group = 2\nanim0 = \"sit-a-ma-0.rar\"\nanim1 = \"looped-b-ma-0.rar\"\n")}});
    Serve("perch", {{"m.msh", mesh_builders::MeshText()},
                    {"m.slt", VisualSlot(0, "seat", "rc", "1, 0, 0", "anim0 = \"perch-ma-0.rar\"\n")}});
    SGS_Visual* chair = SeatItem(u"chair", u"chair", 51, {0.0f, 0.0f, 0.0f});
    m_Avatar->Body_SetPosition({1.1f, 0.1f, 0.0f}, 0);
    auto* slot = Behavior<SGS_UserSlot>(u"SGS_UserSlot");
    ASSERT_NE(slot, nullptr);
    TakeSeat(slot, chair, {1.0f, 0.0f, 0.0f}, "i.51.2");
    std::vector<std::string> sent = Sent();
    EXPECT_TRUE(FlowHas(sent, "|4,0,n,sit-a-ma-0.rar,")) << Join(sent);
    EXPECT_TRUE(FlowHas(sent, "|15,0,n,looped-b-ma-0.rar,")) << Join(sent);

    // The perch: its one animation is played once, with nothing lasting after it.
    m_Own->m_SlotLockKey = FlowText();
    m_Own->UnlockedSlot.Event_Fire();
    ASSERT_TRUE(SentUntil("UserIdle"));
    ASSERT_TRUE(FrameUntil([&] { return Active() != slot; }, 100, false));
    SGS_Visual* perch = SeatItem(u"perch", u"perch", 52, {10.0f, 0.0f, 0.0f});
    m_Avatar->Body_SetPosition({11.1f, 0.1f, 0.0f}, 0);
    slot = Behavior<SGS_UserSlot>(u"SGS_UserSlot");
    m_Lines.clear();
    TakeSeat(slot, perch, {11.0f, 0.0f, 0.0f}, "i.52.-1");
    sent = Sent();
    EXPECT_TRUE(FlowHas(sent, "|4,0,n,perch-ma-0.rar,")) << Join(sent);
    EXPECT_FALSE(FlowHas(sent, "|15,0,n,perch")) << Join(sent);
}

// The pointer over an own DJ station: shown while the own avatar may take the seat, hidden by the
// next seat check (at most a second later) once the own avatar is the DJ there; the tutorial hub
// is told each change.
TEST_F(SeatFlow, TheDJStationPointerHidesOnceTheOwnAvatarIsTheDJ)
{
    SGS_TutorialAppState hub;
    Serve("booth", {{"m.msh", mesh_builders::MeshText()}, {"m.slt", FlowStool()}});
    SGS_Visual* booth =
        SeatItem(u"booth", u"booth", 31, {0.0f, 0.0f, 0.0f}, u"{\"djSeat\":{}}", u"{\"djSeat\":{}}");
    auto* label = m_Scene->FindMember<SGS_Label>(u"djstationpointerlabel", booth);
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->Label_GetFlags() & SGS_Label::LF_DJ_WANTED, 0u);
    EXPECT_EQ(hub.TutorialAppState_FindDJStation(0), booth);
    m_Avatar->Body_SetPosition({1.1f, 0.1f, 0.0f}, 0);
    auto* dj = Behavior<SGS_UserDJ>(u"SGS_UserDJ");
    ASSERT_NE(dj, nullptr);
    ASSERT_EQ(dj->UserDJ_SitDown(booth, {1.0f, 0.0f, 0.0f}), 1);
    ASSERT_TRUE(FrameUntil([&] { return Active() == dj; }));
    const float since = m_Scene->Scene_GetTime();
    ASSERT_TRUE(FrameUntil([&] { return (label->Label_GetFlags() & SGS_Label::LF_DJ_WANTED) == 0; }, 300));
    EXPECT_LE(m_Scene->Scene_GetTime() - since, 1.05f);
    EXPECT_EQ(hub.TutorialAppState_FindDJStation(1), booth);
}
