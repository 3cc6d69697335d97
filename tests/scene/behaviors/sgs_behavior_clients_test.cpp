// Two clients in one chat room, each a scene of the room's name with both avatars and its own room
// connection over the in-memory transport: what one client's own avatar does reaches the other
// client as the line its connection queued, and both copies move alike.
#include "scene/behaviors/behavior_world.h"

TEST_F(TwoClients, TheOwnAvatarsWalkRoundAWallIsWalkedAlikeOnTheOtherClient)
{
    ASSERT_NO_FATAL_FAILURE(SetUpSecondClient());
    // Client A is user 42, client B user 5.
    SGS_User* ownA = RoomAvatar(u"a42", kOwnId, {1.0f, 1.0f, 0.0f});
    SGS_User* otherA = RoomAvatar(u"a5", kOtherId, {6.0f, 1.0f, 0.0f});
    SetOwnUserId(kOtherId);
    SGS_User* ownB = RoomAvatar(u"b5", kOtherId, {6.0f, 1.0f, 0.0f}, m_SceneB, m_RoomB);
    SGS_User* copyB = RoomAvatar(u"b42", kOwnId, {1.0f, 1.0f, 0.0f}, m_SceneB, m_RoomB);
    SetOwnUserId(kOwnId);
    ASSERT_TRUE(ownA && otherA && ownB && copyB);
    EXPECT_NE(ownA->Visual_GetFlags() & SGS_Visual::VF_OWN, 0u);
    EXPECT_EQ(copyB->Visual_GetFlags() & SGS_Visual::VF_OWN, 0u);
    PlacedItem(u"wall", u"wall", {2.5f, 4.0f, 0.0f}, 3);
    PlacedItem(u"wall", u"wall", {2.5f, 4.0f, 0.0f}, 3, m_SceneB);
    m_Connection->Queue_Take();
    m_ConnectionB->Queue_Take();

    // A sends its avatar behind the wall; the room server hands the line to B.
    const MAT_Vector3 goal{1.0f, 7.0f, 0.0f};
    ASSERT_TRUE(ownA->Visual_CreateWalkBehavior(0)->UserWalk_WalkTo(goal));
    const std::string prefix = "beha 0 42 ";
    std::vector<std::string> lines = m_Connection->Queue_Take();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].rfind(prefix, 0), 0u);
    EXPECT_EQ(lines[0].find("|13,"), std::string::npos);
    Receive(kOwnId, lines[0].substr(prefix.size()), m_ConnectionB);

    // Both copies go round the wall's east end, never through it, and arrive.
    float furthest[2] = {0.0f, 0.0f};
    SGS_User* copies[2] = {ownA, copyB};
    for (int i = 0; i < 300 && !(Near(Where(ownA), goal) && Near(Where(copyB), goal)); ++i)
    {
        BothFrame();
        for (int k = 0; k < 2; ++k)
        {
            const MAT_Vector3 p = Where(copies[k]);
            furthest[k] = std::max(furthest[k], p.x);
            EXPECT_FALSE(p.x < 5.9f && p.y > 3.6f && p.y < 4.4f) << k << ": " << p.x << " " << p.y;
        }
    }
    EXPECT_TRUE(Near(Where(ownA), goal));
    EXPECT_TRUE(Near(Where(copyB), goal));
    EXPECT_GT(furthest[0], 6.0f);
    EXPECT_GT(furthest[1], 6.0f);

    // A's stand reaches B too; both stand idle, and B's copy is drawn.
    for (int i = 0; i < 30 && ActiveName(ownA) != "UserIdle"; ++i) BothFrame();
    lines = m_Connection->Queue_Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(BehaviorRead(lines[0].substr(prefix.size())).behavior, "UserIdle");
    Receive(kOwnId, lines[0].substr(prefix.size()), m_ConnectionB);
    for (int i = 0; i < 5; ++i) BothFrame();
    EXPECT_EQ(ActiveName(ownA), "UserIdle");
    EXPECT_EQ(ActiveName(copyB), "UserIdle");
    EXPECT_TRUE(Near(Where(copyB), goal));
    EXPECT_NE(copyB->Visual_CanBeRendered(), 0);
    EXPECT_EQ(Shown(copyB).m_Type.m_Value, EMB_AnimationRequest::Type::DEFAULT);
    // B sends nothing for another user's avatar.
    EXPECT_TRUE(m_ConnectionB->Queue_Take().empty());
}
