// The idle and leave behaviours on real avatars of a chat room: what the idle behaviour sends and
// refuses, its walk out of blocked cells and how a remote idle walk ends; the walk to a door that is
// kept, given up when the door moves and ends in the door's room link.
#include "scene/behaviors/behavior_world.h"

#include "presence/sgd_object.h"
#include "scene/behaviors/sgs_user_leave.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_item_embeds.h"

namespace
{
using Anim = EMB_AnimationRequest;

Anim IdleNamed(const char16_t* name, int32_t mode = Anim::MODE_LOOP, uint32_t flags = 0)
{
    return Anim::Animation_ByName(Anim::Text(name), mode, 0, flags, 1.0f, 0.0f, 0.35f, Anim::Text());
}

Anim IdleTyped(Anim::Type::ITEM type)
{
    return Anim::Animation_ByType(type, Anim::MODE_LOOP, 0, 0, 1.0f, 0.0f, 0.35f, Anim::Text());
}

// Counts the target's room-link activations.
class IdleDoorWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(IdleDoorWatch, "IdleDoorWatch", RTTI_Node)

public:
    void On(const EVS_RecordT<>&) { ++m_Fired; }
    EVS_HandlerTemplate<IdleDoorWatch> m_Handler;
    int m_Fired = 0;
};
} // namespace

class UserIdleRoom : public BehaviorWorld
{
protected:
    SGS_UserIdle* IdleOf(SGS_User* avatar) { return ManagerOf(avatar)->BehaviorManager_GetIdleBehavior(); }
};

TEST_F(UserIdleRoom, AnIdleAnimationGoesOutWithThePlacementUnlessLocal)
{
    ServeAnimation("cheer");
    SGS_User* own = RoomAvatar(u"own", kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    SGS_UserIdle* idle = IdleOf(own);
    ASSERT_NE(idle, nullptr);
    Sent();

    ASSERT_TRUE(idle->UserIdle_PlayAnimation(IdleNamed(u"wave"), 0));
    std::vector<BehaviorLine> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].behavior, "UserIdle");
    EXPECT_EQ(sent[0].state, 0);
    EXPECT_EQ(sent[0].pathKind, 2);
    EXPECT_TRUE(sent[0].animation.Animation_Equals(IdleNamed(u"wave"), true)) << sent[0].text;
    EXPECT_TRUE(sent[0].lasting.Animation_Equals(IdleNamed(u"wave"), true)) << sent[0].text;

    // The idle state: the "default" type looping at order 1, time -1, blend 0.35; a play-once
    // animation is not lasting.
    ASSERT_TRUE(idle->UserIdle_SendState(0));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const Anim state =
        Anim::Animation_ByType(Anim::Type::DEFAULT, Anim::MODE_LOOP, 1, 0, 1.0f, -1.0f, 0.35f, {});
    EXPECT_TRUE(sent[0].animation.Animation_Equals(state, true)) << sent[0].text;
    ASSERT_TRUE(idle->UserIdle_PlayAnimation(IdleNamed(u"bow", Anim::MODE_ONCE), 0));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].lasting.Animation_IsValid());

    // Locally: applied here only, without placement; nothing to play sends nothing.
    ASSERT_TRUE(idle->UserIdle_PlayAnimation(IdleNamed(u"cheer"), 1));
    EXPECT_FALSE(idle->UserIdle_PlayAnimation(Anim(), 0));
    EXPECT_TRUE(Sent().empty());
    ASSERT_TRUE(Until([&] { return Narrow(Shown(own).m_Name) == "cheer"; }, 10));
    EXPECT_FALSE(idle->Behavior_GetMessage().Message_HasChunk(SGS_Behavior::CHUNK_PATH));
}

TEST_F(UserIdleRoom, TheIdleBehaviourRefusesStationAnimationsAndKeepsOnlyPlainOnesLasting)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    SGS_UserIdle* idle = IdleOf(own);
    const struct
    {
        const char* what;
        Anim animation;
        bool lasting;
        int32_t check;
    } cases[] = {{"wave", IdleNamed(u"wave"), true, 1},
                 {"once", IdleNamed(u"bow", Anim::MODE_ONCE), false, 1},
                 {"held", IdleNamed(u"hold", Anim::MODE_LOOP, Anim::FLAG_HELD), false, 1},
                 {"nothing", Anim(), false, 0},
                 {"dj", IdleNamed(u"dj-scratch"), false, 0},
                 {"quiz", IdleNamed(u"quiz-think"), false, 0},
                 {"sit by name", IdleNamed(u"chair-sit-01"), false, 0},
                 {"sit by type", IdleTyped(Anim::Type::SIT), false, 1},
                 {"walk", IdleTyped(Anim::Type::WALK), false, 1},
                 {"default", IdleTyped(Anim::Type::DEFAULT), true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(idle->Behavior_IsLastingAnimation(c.animation), c.lasting);
        EXPECT_EQ(idle->Behavior_CheckAnimation(c.animation), c.check);
    }
    // A refused request sends nothing; an accepted one is played and sent.
    Sent();
    EXPECT_EQ(idle->Behavior_PlayAnimation(IdleNamed(u"dj-scratch"), 0, 1), 1);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(idle->Behavior_PlayAnimation(IdleNamed(u"wave"), 0, 1), 0);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(UserIdleRoom, TheOwnIdleAvatarStepsOutOfABlockedCellWithOneMessage)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 4.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(IdleOf(own)->UserIdle_SendState(0));
    ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserIdle"; }));
    Sent();
    // On a free cell nothing is sent.
    Frames(10);
    EXPECT_TRUE(Sent().empty());

    PlacedItem(u"wall", u"wall", {2.5f, 4.0f, 0.0f}, 3);
    ASSERT_TRUE(Until([&] { return std::fabs(Where(own).y - 4.0f) > 0.5f; }));
    Frames(30);
    // One walk out, then at its end the default animation with the new placement.
    const std::vector<BehaviorLine> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].behavior, "UserIdle");
    EXPECT_EQ(sent[0].state, 1);
    EXPECT_EQ(sent[0].pathKind, 4);
    EXPECT_EQ(sent[1].behavior, "UserIdle");
    EXPECT_EQ(sent[1].state, 0);
    EXPECT_EQ(sent[1].pathKind, 2);
    EXPECT_EQ(ActiveName(own), "UserIdle");
}

TEST_F(UserIdleRoom, ARemoteIdleWalkPlaysTheWalkAtItsSpeedAndEndsInTheDefaultAnimationSilently)
{
    SGS_User* other = RoomAvatar(u"other", kOtherId, {1.0f, 1.0f, 0.0f});
    ASSERT_NE(other, nullptr);
    SGS_Behavior::Text path;
    ASSERT_EQ(
        other->Body_WriteWalkText({1.0f, 3.0f, 0.0f}, SGS_UserIdle::kIdleWalkSpeed, 1, 1, path, nullptr), 1);
    Receive(kOtherId, "|0,0,scene-1|1,0,UserIdle|2,1,1|6,0," + U8(path));
    Frame(false);
    EXPECT_EQ(ActiveName(other), "UserIdle");
    const Anim walking = Shown(other);
    EXPECT_EQ(walking.m_Type.m_Value, Anim::Type::WALK);
    EXPECT_FLOAT_EQ(walking.m_Speed, 1.0f);
    EXPECT_FLOAT_EQ(walking.m_BlendTime, 0.35f);
    ASSERT_TRUE(Until([&] { return Near(Where(other), {1.0f, 3.0f, 0.0f}); }));
    Frames(3);
    EXPECT_EQ(Shown(other).m_Type.m_Value, Anim::Type::DEFAULT);
    EXPECT_EQ(ActiveName(other), "UserIdle");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(UserIdleRoom, TheLeaveWalksToTheDoorKeepsASecondClickGivesUpWhenItMovesAndOpensItOnArrival)
{
    SGS_User* own = RoomAvatar(u"own", kOwnId, {1.0f, 1.0f, 0.0f});
    ASSERT_NE(own, nullptr);
    SGS_Visual* door = PlacedItem(u"door", u"block", {6.0f, 6.0f, 0.0f}, 12);
    ASSERT_NE(door->Visual_GetGridObject(), nullptr);
    // The door reads its section of the item's meta as it starts.
    static_cast<SGD_Object*>(door->Visual_GetDataNode()->Node_GetParent())->m_Meta =
        SGD_Object::Text(uR"({"door":{"id":12}})");
    auto* link =
        static_cast<EMB_Door*>(EMB_CreateEmbed(door->Visual_GetEmbeds(1), MOS_StringTemp(u"EMB_Door"), 1));
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->Door_GetId(), 12);
    IdleDoorWatch watch;
    EVS_Connect(door->RoomLinkActivated, door, &watch, watch.m_Handler, &IdleDoorWatch::On);
    ServePlain("plain");
    SGS_Visual* loose = MakeVisual(u"loose");
    loose->Visual_SetData(MakeItem(u"loose", u"anim", u"plain", 13), 1, 0);
    ASSERT_TRUE(LoadFor(loose));

    auto* leave =
        static_cast<SGS_UserLeave*>(own->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserLeave"), 0));
    ASSERT_TRUE(RTTI_IsKindOf(leave, SGS_UserLeave::GetStaticClass()));
    Sent();
    // Nothing to walk to: no target, or an item without a place in the grid.
    EXPECT_EQ(leave->UserLeave_WalkToTarget(nullptr), 0);
    EXPECT_EQ(leave->UserLeave_WalkToTarget(loose), 0);
    EXPECT_TRUE(Sent().empty());

    // First a crate, then the door twice: a walk to each; the crate is let go.
    SGS_Visual* crate = PlacedItem(u"crate", u"block", {6.0f, 2.0f, 0.0f}, 14);
    ASSERT_NE(crate->Visual_GetGridObject(), nullptr);
    EXPECT_EQ(leave->UserLeave_WalkToTarget(crate), 1);
    EXPECT_EQ(leave->UserLeave_WalkToTarget(door), 1);
    EXPECT_EQ(leave->UserLeave_WalkToTarget(door), 1);
    std::vector<BehaviorLine> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    for (const BehaviorLine& line : sent)
    {
        EXPECT_EQ(line.behavior, "UserLeave");
        EXPECT_EQ(line.pathKind, 4);
    }
    Frames(5);
    EXPECT_EQ(ActiveName(own), "UserLeave");
    auto* crateItem = static_cast<SGD_Object*>(crate->Visual_GetObjectData()->VisualItem_GetNode());
    crateItem->PositionChanged.Event_Fire();
    crateItem->RotationChanged.Event_Fire();
    EXPECT_TRUE(Sent().empty());

    // The door is moved, or turned: back to idle, the door stays shut.
    auto* item = static_cast<SGD_Object*>(door->Visual_GetObjectData()->VisualItem_GetNode());
    for (EVS_EventT<>* change : {static_cast<EVS_EventT<>*>(&item->PositionChanged),
                                 static_cast<EVS_EventT<>*>(&item->RotationChanged)})
    {
        leave = static_cast<SGS_UserLeave*>(own->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserLeave"), 0));
        ASSERT_EQ(leave->UserLeave_WalkToTarget(door), 1);
        Frames(5);
        EXPECT_EQ(ActiveName(own), "UserLeave");
        Sent();
        change->Event_Fire();
        sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].behavior, "UserIdle");
        ASSERT_TRUE(Until([&] { return ActiveName(own) == "UserIdle"; }));
        Frames(5);
        EXPECT_EQ(watch.m_Fired, 0);
    }

    // Again, to the end: the door's room link follows the arrival, once.
    leave = static_cast<SGS_UserLeave*>(own->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserLeave"), 0));
    ASSERT_EQ(leave->UserLeave_WalkToTarget(door), 1);
    ASSERT_TRUE(Until([&] { return watch.m_Fired > 0; }));
    Frames(5);
    EXPECT_EQ(watch.m_Fired, 1);
    EXPECT_EQ(ActiveName(own), "UserIdle");
    ADY_GridMap* map = m_Grid->Grid_GetUpdatedMap();
    const VOX_Cell cell = map->GridMap_GetCell({Where(own).x, Where(own).y, map->GridMap_GetMiddleHeight()});
    EXPECT_TRUE(map->GridMap_GetSpace().Grid_IsFree(cell));
    EXPECT_LT(std::hypot(Where(own).x - 6.0f, Where(own).y - 6.0f), 1.5f);
    watch.m_Handler.Handler_DisconnectAll();
}
