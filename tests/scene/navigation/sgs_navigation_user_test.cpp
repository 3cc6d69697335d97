// The user navigation: clicks that walk or turn the own avatar, avatar drags that turn it, the
// random walk, and what blocks them.
#include "scene/behaviors/behavior_world.h"

#include "scene/behaviors/sgs_user_walk.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_camera.h"
#include "window/aio_input.h"

#include <cmath>

namespace
{
class NavUser : public BehaviorWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BehaviorWorld::SetUp());
        AIO_Input::GetStatic()->Input_SetDevices(AIO_Input::DEVICES_DEFAULT);
        m_Own = RoomAvatar(u"42", kOwnId, {2.0f, 2.0f, 0.0f});
        ASSERT_NE(m_Own, nullptr);
        m_Own->Visual_GetBehaviorManager()->BehaviorManager_SendIdleState(0);
        m_Nav = m_Scene->CreateMember<SGS_NavigationUser>(u"navigationuser", nullptr, 0);
        ASSERT_NE(m_Nav, nullptr);
        m_Nav->NavigationUser_SetUser(m_Own);
        m_Nav->NavigationUser_Start();
        m_Camera = m_Scene->CreateMember<SGS_CameraNavigation>(u"cameranavigation", nullptr, 0);
        ASSERT_NE(m_Camera, nullptr);
        m_Scene->Scene_GetCurrentCamera()->Camera_SetNavigation(m_Camera);
        LookDown();
        // The selection after start is not the first of the program.
        SGS_NavigationUser::GetStaticPickCount() = 1;
        SGS_GetSceneServices().tutorialUserWalked = [this] { ++m_Walked; };
        Frames(2);
    }
    void TearDown() override
    {
        SGS_GetSceneServices().tutorialUserWalked = nullptr;
        SGS_GetSceneServices().isSwitchOn = nullptr;
        if (m_Nav) DeleteNode(m_Nav);
        BehaviorWorld::TearDown();
    }
    void LookDown()
    {
        SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
        camera->Camera_SetZoomAndOffset(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MAT_CoordinateSystem view = MAT_CoordinateSystem::GetStaticIdentity();
        view.origin = {4.0f, 4.0f, 12.0f};
        view.axes.row[0] = {1.0f, 0.0f, 0.0f};
        view.axes.row[1] = {0.0f, 0.0f, -1.0f};
        view.axes.row[2] = {0.0f, 1.0f, 0.0f};
        camera->Body_SetCoordinateSystem(view, 0);
        m_Scene->Scene_UpdateCamera();
    }
    // A flat tile of the floor at the point (its square spans one unit from there), loaded.
    SGS_Visual* Tile(const char16_t* name, const MAT_Vector3& at)
    {
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(MakeItem(name, u"deco", u"block", 900), 1, 0);
        v->Body_SetPosition(at, 0);
        EXPECT_TRUE(LoadFor(v));
        // Grown from its parked scale to its full size.
        EXPECT_TRUE(Until(
            [&]
            {
                const GEO_Box box = v->Visual_GetBoundingBox(0);
                return box.maximum.x - box.minimum.x > 0.99f;
            },
            60));
        return v;
    }
    void PointAt(const MAT_Vector3& world)
    {
        m_Scene->Scene_UpdateCamera();
        const MAT_Vector3 local = m_Scene->Scene_WorldToScreen(world);
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        m_Scene->Scene_GetPick().m_Position = {local.x + origin.x, local.y + origin.y};
    }
    void Select(SGS_Member* member, const MAT_Vector3& at)
    {
        PointAt(at);
        m_Scene->MemberSelected.Event_Fire(member, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    }
    static float Heading(SGS_Visual* v)
    {
        const MAT_Vector3& forward = v->Body_GetCoordinateSystem(0).axes.row[1];
        return MAT_Vector2{forward.x, forward.y}.Vector2_GetHeading();
    }
    bool Walks() { return ActiveName(m_Own) == "UserWalk"; }

    SGS_User* m_Own = nullptr;
    SGS_NavigationUser* m_Nav = nullptr;
    SGS_CameraNavigation* m_Camera = nullptr;
    int32_t m_Walked = 0;
};
} // namespace

TEST_F(NavUser, AFloorClickWalksThereOnlyAfterTheFirstSelectionAndReportsTheWalk)
{
    SGS_Visual* tile = Tile(u"tile", {5.0f, 5.0f, 0.0f});
    ASSERT_NE(tile, nullptr);
    SGS_NavigationUser::GetStaticPickCount() = 0;
    Select(tile, {5.5f, 5.5f, 0.0f});
    EXPECT_EQ(m_Nav->NavigationUser_GetSelectedVisual(), tile);
    EXPECT_FALSE(Walks());
    EXPECT_EQ(m_Walked, 0);
    Select(tile, {5.5f, 5.5f, 0.0f});
    EXPECT_EQ(m_Walked, 1);
    EXPECT_TRUE(Until(
        [&] {
            return Near(Where(m_Own), {5.5f, 5.5f, 0.0f}, 0.1f);
        },
        300))
        << Where(m_Own).x << "," << Where(m_Own).y;
    // Other buttons, other transitions and clicks on the own avatar do nothing.
    m_Scene->MemberSelected.Event_Fire(tile, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
    m_Scene->MemberSelected.Event_Fire(tile, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    Select(m_Own, Where(m_Own));
    EXPECT_EQ(m_Walked, 1);
}

TEST_F(NavUser, AClickCloseByTurnsInsteadOfWalking)
{
    SGS_Visual* tile = Tile(u"tile", {1.5f, 1.5f, 0.0f});
    ASSERT_NE(tile, nullptr);
    const MAT_Vector3 start = Where(m_Own);
    // 0.2 to the east in the ground plane.
    Select(tile, start + MAT_Vector3{0.2f, 0.0f, 0.0f});
    EXPECT_EQ(m_Walked, 1);
    Frames(20);
    EXPECT_TRUE(Near(Where(m_Own), start, 0.05f));
    // Facing east: the heading of (1, 0) is -pi/2.
    EXPECT_NEAR(Heading(m_Own), -0.5f * 3.14159265f, 0.05f);
}

TEST_F(NavUser, AnotherAvatarCloseByIsFacedAndOneFurtherAwayIsWalkedUpToOneUnitShort)
{
    SGS_User* near = RoomAvatar(u"5", kOtherId, {2.0f, 2.9f, 0.0f});
    ASSERT_NE(near, nullptr);
    Select(near, Where(near));
    EXPECT_EQ(m_Walked, 1);
    Frames(20);
    EXPECT_TRUE(Near(Where(m_Own), {2.0f, 2.0f, 0.0f}, 0.05f));
    EXPECT_NEAR(Heading(m_Own), 0.0f, 0.05f);
    // 5 away: the walk ends 4 from the start, 1 short of the other.
    near->Body_SetPosition({2.0f, 7.0f, 0.0f}, 0);
    near->Body_UpdateWorld();
    Select(near, Where(near));
    EXPECT_EQ(m_Walked, 2);
    EXPECT_TRUE(Until(
        [&] {
            return Near(Where(m_Own), {2.0f, 6.0f, 0.0f}, 0.1f);
        },
        300))
        << Where(m_Own).x << "," << Where(m_Own).y;
}

TEST_F(NavUser, ClicksAndDragsWaitWhileTheCameraIsMidGestureOrFlat)
{
    SGS_Visual* tile = Tile(u"tile", {5.0f, 5.0f, 0.0f});
    ASSERT_NE(tile, nullptr);
    SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
    camera->Camera_SetFlags(camera->Camera_GetFlags() | SGS_Camera::CF_FRAME_MODE);
    Select(tile, {5.5f, 5.5f, 0.0f});
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(m_Walked, 0);
    EXPECT_EQ(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_DRAGGING, 0u);
    camera->Camera_SetFlags(camera->Camera_GetFlags() & ~uint32_t(SGS_Camera::CF_FRAME_MODE));
    LookDown();
    Select(tile, {5.5f, 5.5f, 0.0f});
    EXPECT_EQ(m_Walked, 1);
}

TEST_F(NavUser, DraggingTheOwnAvatarTurnsItOneDegreePerUnitWithTheCameraLocked)
{
    ASSERT_EQ(SGS_NavigationUser::NavigationUser_IsTurnable(m_Own), 1);
    EXPECT_EQ(SGS_NavigationUser::NavigationUser_IsTurnable(nullptr), 0);
    EXPECT_EQ(m_Camera->CameraNavigation_MayDragCamera(m_Own), 0);
    SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    pick.m_PressPositions[SGS_ScenePick::BT_LEFT] = {100.0f, 100.0f};
    pick.m_Position = {100.0f, 100.0f};
    const float before = Heading(m_Own);
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    EXPECT_TRUE(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_DRAGGING);
    EXPECT_TRUE(m_Camera->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_LOCKED);
    pick.m_Position = {130.0f, 140.0f};
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_REPEATED, SGS_ScenePick::BT_LEFT);
    // The turn about z by 30 degrees.
    EXPECT_NEAR(MAT_WrapAngle(Heading(m_Own) - before), 30.0f * 3.14159265f / 180.0f, 1e-3f);
    // The right button does not count with a keyboard.
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_REPEATED, SGS_ScenePick::BT_RIGHT);
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_DRAGGING, 0u);
    Frames(20);
    EXPECT_NEAR(MAT_WrapAngle(Heading(m_Own) - before), 30.0f * 3.14159265f / 180.0f, 0.02f);
    // Another avatar is not dragged by this member.
    SGS_User* other = RoomAvatar(u"5", kOtherId, {5.0f, 5.0f, 0.0f});
    m_Scene->MemberDragged.Event_Fire(other, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_DRAGGING, 0u);
}

TEST_F(NavUser, TheRandomWalkStepsEveryHalfToFiveSecondsInsideTheVisualsBox)
{
    ASSERT_NE(Tile(u"west", {1.0f, 1.0f, 0.0f}), nullptr);
    ASSERT_NE(Tile(u"east", {6.0f, 5.0f, 0.0f}), nullptr);
    SGS_GetSceneServices().isSwitchOn = [](int32_t which)
    { return which == SGS_SceneServices::SWITCH_RANDOM_WALK ? 1 : 0; };
    EXPECT_EQ(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_RANDOM_WALK, 0u);
    std::vector<float> gaps;
    float last = -1.0f;
    for (int i = 0; i < 900 && gaps.size() < 4; ++i)
    {
        Frame(false);
        const float next = m_Nav->NavigationUser_GetNextWalkTime();
        if (next != last)
        {
            gaps.push_back(next - m_Scene->Scene_GetTime());
            last = next;
        }
    }
    EXPECT_TRUE(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_RANDOM_WALK);
    ASSERT_GE(gaps.size(), 2u);
    for (float gap : gaps)
    {
        EXPECT_GE(gap, 0.5f - 0.2f);
        EXPECT_LE(gap, 5.0f);
    }
    // The avatar stays inside the visuals' box.
    GEO_Box box;
    box.Box_SetEmpty();
    m_Scene->Scene_GetVisualsBoundingBox(box, 0);
    EXPECT_GE(Where(m_Own).x, box.minimum.x - 0.1f);
    EXPECT_LE(Where(m_Own).x, box.maximum.x + 0.1f);
    EXPECT_GE(Where(m_Own).y, box.minimum.y - 0.1f);
    EXPECT_LE(Where(m_Own).y, box.maximum.y + 0.1f);
}
