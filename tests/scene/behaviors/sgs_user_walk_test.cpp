// The walk behaviour on real avatars of a chat room: the own avatar's walks go out through the room
// session with their walk and stand animations, every copy applies placement, turn and walk texts
// by state, stands through the idle behaviour when the motion is over, steps out of blocked cells
// and is placed anew when the floor changes.
#include "scene/behaviors/behavior_world.h"

using Anim = EMB_AnimationRequest;

class UserWalkRoom : public BehaviorWorld
{
protected:
    // The body's walk text to the target (4/3 units a second, on the floor).
    static std::string WalkPath(SGS_Body* body, const MAT_Vector3& target)
    {
        const std::string path = BehaviorWalkPath(body, target);
        EXPECT_FALSE(path.empty());
        return path;
    }
    static std::string TurnPath(SGS_Body* body, float heading)
    {
        SGS_Behavior::Text text;
        EXPECT_EQ(body->Body_WriteTurnText(body->Body_GetCoordinateSystem(0).origin, heading, 0.3f, 1, text),
                  1);
        return U8(text);
    }
    static SGS_UserWalk* WalkOf(SGS_Visual* v)
    {
        SGS_Behavior* active = ActiveOf(v);
        return RTTI_IsKindOf(active, SGS_UserWalk::GetStaticClass()) ? static_cast<SGS_UserWalk*>(active)
                                                                     : nullptr;
    }
};

TEST_F(UserWalkRoom, TheOwnWalkSendsItsPathWithWalkAndStandAnimationsAndNothingWithoutAPath)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    SGS_UserWalk* walk = own->Visual_CreateWalkBehavior(0);
    ASSERT_NE(walk, nullptr);
    Sent();

    // Two walls close the row y 3.5..4.5: the north of the room cannot be reached.
    PlacedItem(u"wall", u"wall", {2.5f, 4.0f, 0.0f}, 3);
    PlacedItem(u"wall2", u"wall", {8.5f, 4.0f, 0.0f}, 4);
    EXPECT_FALSE(walk->UserWalk_WalkTo({1.0f, 7.0f, 0.0f}));
    EXPECT_TRUE(Sent().empty());

    struct Case
    {
        const char* what;
        const char16_t* walkName; // nullptr: the defaults
        float animationSpeed, walkSpeed;
        const char16_t* standName; // nullptr: the manager's default animation
    } cases[] = {{"defaults", nullptr, 1.0f, SGS_UserWalk::kWalkSpeed, nullptr},
                 {"a pet's walk", u"pet-walk", 2.0f, 3.0f, u"pet-stand"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Anim stand = c.standName ? Anim::Animation_ByName(Anim::Text(c.standName), Anim::MODE_LOOP, 0,
                                                                0, 1.0f, 0.0f, 0.35f, Anim::Text())
                                       : Anim();
        walk->UserWalk_SetWalkParameters(Anim::Text(c.walkName ? c.walkName : u""), c.animationSpeed,
                                         c.walkSpeed, c.standName ? &stand : nullptr);
        ASSERT_TRUE(walk->UserWalk_WalkTo({3.0f, 2.0f, 0.0f}));
        const std::vector<BehaviorLine> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        const BehaviorLine& line = sent[0];
        EXPECT_EQ(line.behavior, "UserWalk");
        EXPECT_EQ(line.state, 0);
        EXPECT_EQ(line.pathKind, 4);
        EXPECT_FALSE(line.localOrigin); // the room's copy
        const Anim expected = c.walkName
                                  ? Anim::Animation_ByName(Anim::Text(c.walkName), Anim::MODE_LOOP, 0, 0,
                                                           c.animationSpeed, 0.0f, 0.2f, Anim::Text())
                                  : BehaviorWalkByType(c.animationSpeed);
        EXPECT_TRUE(line.animation.Animation_Equals(expected, true)) << line.text;
        EXPECT_FLOAT_EQ(line.animation.m_BlendTime, 0.2f);
        const Anim lasting = c.standName ? stand : ManagerOf(own)->BehaviorManager_GetDefaultAnimation(6, 3);
        EXPECT_TRUE(line.lasting.Animation_Equals(lasting, true)) << line.text;
        // The walk text carries the walk speed.
        const size_t at = line.text.find("|6,0,4,");
        ASSERT_NE(at, std::string::npos) << line.text;
        EXPECT_NEAR(std::stof(line.text.substr(at + 7)), c.walkSpeed, 1e-4f) << line.text;
    }
}

TEST_F(UserWalkRoom, AMoveCarriesTheWalkAnimationsATurnNone)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    SGS_UserWalk* walk = own->Visual_CreateWalkBehavior(0);
    Sent();
    ASSERT_TRUE(walk->UserWalk_MoveTo(1.0f, {2.0f, 1.0f, 0.0f}, 0.5f));
    std::vector<BehaviorLine> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].behavior, "UserWalk");
    EXPECT_EQ(sent[0].state, 0);
    EXPECT_EQ(sent[0].pathKind, 2);
    EXPECT_TRUE(sent[0].animation.Animation_Equals(BehaviorWalkByType(1.0f), true)) << sent[0].text;
    EXPECT_TRUE(sent[0].lasting.Animation_IsValid());
    ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserIdle"; }));
    EXPECT_TRUE(Near(Where(own), {2.0f, 1.0f, 0.0f}));
    Sent();

    // The turn stays where the avatar stands and faces the heading.
    walk = own->Visual_CreateWalkBehavior(0);
    ASSERT_TRUE(walk->UserWalk_TurnTo(2.0f, 0.3f));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].pathKind, 2);
    EXPECT_FALSE(sent[0].animation.Animation_IsValid()) << sent[0].text;
    ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserWalk"; }));
    ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserIdle"; }));
    EXPECT_TRUE(Near(Where(own), {2.0f, 1.0f, 0.0f}));
    MAT_Angle heading, pitch, roll;
    own->Body_GetCoordinateSystem(0).axes.Matrix3_GetEulerAngles(&heading, &pitch, &roll);
    EXPECT_NEAR(heading.angle, 2.0f, 1e-3f);
}

TEST_F(UserWalkRoom, MessagesApplyByStateAndKindAndAWalkStartsOnlyAnAnimationNotShown)
{
    SGS_User* other = RoomAvatar(u"other", kOtherId, {1.0f, 1.0f, 0.0f});
    ASSERT_NE(other, nullptr);
    // Records of equal fields under new ids: only the fields decide whether the walk shows.
    const Anim walk1 = BehaviorWalkByType(1.0f), walk1Again = BehaviorWalkByType(1.0f),
               walk1Third = BehaviorWalkByType(1.0f);
    const Anim walk2 = BehaviorWalkByType(2.0f);
    const Anim wave =
        Anim::Animation_ByName(Anim::Text(u"wave"), Anim::MODE_LOOP, 0, 0, 1.0f, 0.0f, 0.35f, Anim::Text());

    struct Case
    {
        const char* what;
        int32_t state;
        char path; // 'w' walk, 't' turn, 'x' a walk text the body refuses, 0 none
        const Anim* animation;
        bool moving;   // the walk waits for the end of a motion
        bool replayed; // the embed got the message's animation
        float speed;   // of the animation shown afterwards
    } cases[] = {
        {"a walk starts its animation", 0, 'w', &walk1, true, true, 1.0f},
        {"the same walk animation is not started again", 0, 'w', &walk1Again, true, false, 1.0f},
        {"a turn keeps the animation", 0, 't', &wave, true, false, 1.0f},
        {"no state counts as state 0", -1, 'w', &walk1Third, true, false, 1.0f},
        {"an empty text does nothing", 0, 0, &wave, false, false, 1.0f},
        {"a refused walk text changes nothing", 0, 'x', &walk2, false, false, 1.0f},
        {"another state is not the walk's", 7, 'w', &walk2, false, false, 1.0f},
        {"another walk animation starts", 0, 'w', &walk2, true, true, 2.0f},
    };
    float y = 2.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string path;
        if (c.path == 'w') path = WalkPath(other, {1.0f, y += 0.5f, 0.0f});
        if (c.path == 't') path = TurnPath(other, 1.0f);
        if (c.path == 'x') path = "4,1.3,not-a-path";
        const int32_t serial = Shown(other).m_Serial;
        Receive(kOtherId, BehaviorWalkText(c.state, path, *c.animation));
        Frame(false);
        SGS_UserWalk* active = WalkOf(other);
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->UserWalk_IsMoving(), c.moving);
        EXPECT_EQ(Shown(other).m_Serial != serial, c.replayed);
        EXPECT_FLOAT_EQ(Shown(other).m_Speed, c.speed);
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(UserWalkRoom, AfterAState0MotionTheAvatarStandsAndAfterState1ItStaysInTheWalk)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_User* other = RoomAvatar(u"other", kOtherId, {6.0f, 1.0f, 0.0f});
    ASSERT_TRUE(own && other);
    Sent();

    // The own avatar's stand goes out with its placement.
    ASSERT_TRUE(own->Visual_CreateWalkBehavior(0)->UserWalk_WalkTo({1.0f, 3.0f, 0.0f}));
    ASSERT_EQ(Sent().size(), 1u);
    ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserIdle"; }));
    EXPECT_TRUE(Near(Where(own), {1.0f, 3.0f, 0.0f}));
    const std::vector<BehaviorLine> stand = Sent();
    ASSERT_EQ(stand.size(), 1u);
    EXPECT_EQ(stand[0].behavior, "UserIdle");
    EXPECT_EQ(stand[0].state, 0);
    EXPECT_EQ(stand[0].pathKind, 2);
    EXPECT_TRUE(
        stand[0].animation.Animation_Equals(ManagerOf(own)->BehaviorManager_GetDefaultAnimation(6, 3), true))
        << stand[0].text;

    // A remote avatar stands on this client only.
    Receive(kOtherId, BehaviorWalkText(0, WalkPath(other, {6.0f, 3.0f, 0.0f}), BehaviorWalkByType(1.0f)));
    ASSERT_TRUE(Until([&] { return ActiveName(other) == "UserIdle"; }));
    EXPECT_TRUE(Near(Where(other), {6.0f, 3.0f, 0.0f}));

    // After a state-1 walk it stays in the walk.
    Receive(kOtherId, BehaviorWalkText(1, WalkPath(other, {6.0f, 5.0f, 0.0f}), BehaviorWalkByType(1.0f)));
    ASSERT_TRUE(Until([&] { return Near(Where(other), {6.0f, 5.0f, 0.0f}); }));
    Frames(10);
    EXPECT_EQ(ActiveName(other), "UserWalk");
    EXPECT_FALSE(WalkOf(other)->UserWalk_IsMoving());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(UserWalkRoom, TheWalkRefusesStationAnimationsAndHandsOthersToTheIdleBehaviour)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    SGS_UserWalk* walk = own->Visual_CreateWalkBehavior(0);
    const auto named = [](const char16_t* name, int32_t mode)
    { return Anim::Animation_ByName(Anim::Text(name), mode, 0, 0, 1.0f, 0.0f, 0.35f, Anim::Text()); };
    const auto typed = [](Anim::Type::ITEM type)
    { return Anim::Animation_ByType(type, Anim::MODE_LOOP, 0, 0, 1.0f, 0.0f, 0.35f, Anim::Text()); };
    const struct
    {
        const char* what;
        Anim animation;
        int32_t answer;
    } cases[] = {{"nothing to play", Anim(), 0},
                 {"quiz", named(u"quiz-think", Anim::MODE_LOOP), 0},
                 {"dj", named(u"dj-scratch", Anim::MODE_LOOP), 0},
                 {"sit by type", typed(Anim::Type::SIT), 0},
                 {"sit by name", named(u"chair-sit-01", Anim::MODE_LOOP), 0},
                 {"wave", named(u"wave", Anim::MODE_ONCE), 2},
                 {"walk", typed(Anim::Type::WALK), 2},
                 {"default", typed(Anim::Type::DEFAULT), 2}};
    for (const auto& c : cases) EXPECT_EQ(walk->Behavior_CheckAnimation(c.animation), c.answer) << c.what;
}

TEST_F(UserWalkRoom, OnlyInTheChatRoomAWalkerOnABlockedCellStepsOut)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    // Another scene of another applet with the same room: grid, avatar, wall.
    SGS_Scene* other = MakeScene(5, u"scene-2");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(MakeGrid(other), nullptr);
    SGS_User* elsewhere =
        RoomAvatar(u"elsewhere", kOwnId, {1.0f, 1.0f, 0.0f}, other, MakeRoom(other, u"room2"));
    ASSERT_NE(elsewhere, nullptr);
    Sent();

    // Both walk in state 1 and stay in the walk; then a wall is put where they stand.
    for (SGS_User* avatar : {own, elsewhere})
    {
        SGS_UserWalk* walk = avatar->Visual_CreateWalkBehavior(0);
        SGS_Behavior::Message message(walk, 1);
        message.Message_SetText(SGS_Behavior::CHUNK_PATH, W(WalkPath(avatar, {1.0f, 4.0f, 0.0f})));
        ASSERT_TRUE(walk->Behavior_Request(message, 0));
    }
    ASSERT_TRUE(Until(
        [&]
        {
            Beat(other, m_Beat);
            return Near(Where(own), {1.0f, 4.0f, 0.0f}) && Near(Where(elsewhere), {1.0f, 4.0f, 0.0f});
        }));
    Sent();
    PlacedItem(u"wall", u"wall", {2.5f, 4.0f, 0.0f}, 3);
    PlacedItem(u"wall", u"wall", {2.5f, 4.0f, 0.0f}, 3, other);
    ASSERT_TRUE(Until(
        [&]
        {
            Beat(other, m_Beat);
            return ActiveName(own) == "UserIdle";
        }));
    EXPECT_GT(std::fabs(Where(own).y - 4.0f), 0.5f);
    // In the chat room the walk asked for a way out and went it.
    const std::vector<BehaviorLine> sent = Sent();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].behavior, "UserWalk");
    EXPECT_EQ(sent[0].state, 0);
    EXPECT_EQ(sent[0].pathKind, 4);
    // Elsewhere it stays in the wall.
    EXPECT_TRUE(Near(Where(elsewhere), {1.0f, 4.0f, 0.0f}));
    EXPECT_EQ(ActiveName(elsewhere), "UserWalk");
}

TEST_F(UserWalkRoom, AChangedFloorPlacesTheWalkingOwnAvatarAnewWhereItIs)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_User* other = RoomAvatar(u"other", kOtherId, {6.0f, 1.0f, 0.0f});
    ASSERT_TRUE(own && other);
    ASSERT_TRUE(own->Visual_CreateWalkBehavior(0)->UserWalk_WalkTo({1.0f, 7.0f, 0.0f}));
    Receive(kOtherId, BehaviorWalkText(0, WalkPath(other, {6.0f, 7.0f, 0.0f}), BehaviorWalkByType(1.0f)));
    ASSERT_TRUE(Until([&] { return Where(own).y > 3.0f; }));
    Sent();

    m_Grid->GridHeightFieldChanged.Event_Fire();
    const MAT_Vector3 there = Where(own);
    const std::vector<BehaviorLine> sent = Sent();
    ASSERT_EQ(sent.size(), 1u); // the own avatar's alone
    EXPECT_EQ(sent[0].behavior, "UserWalk");
    EXPECT_NE(sent[0].pathKind, 5);
    // The own avatar stops where it was; the other one walks on.
    ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserIdle" && ActiveName(other) == "UserIdle"; }));
    EXPECT_TRUE(Near(Where(own), there, 0.3f));
    EXPECT_TRUE(Near(Where(other), {6.0f, 7.0f, 0.0f}));
}
