// The user navigation: clicks that walk or turn the own avatar, take seats or tell their refusals,
// use doors or leave items with a click action alone, avatar drags that turn it, the random walk, and
// what blocks them.
#include "scene/behaviors/behavior_world.h"

#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_leave.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/behaviors/sgs_user_walk.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_camera.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_events_log.h"
#include "support/scene_host_stand_ins.h"
#include "support/tutorial_reports_log.h"
#include "window/aio_input.h"
#include "scene/sgs_scene_switches.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The fixture puts the own avatar, its user navigation and a camera navigation into one scene. The
// tests fire the scene's selection and drag events themselves, then run frames until the
// behaviours have caught up.
class NavUser : public BehaviorWorld
{
protected:
    void SetUp() override
    {
        // A fatal failure in a called function ends just that function, so the wrapper is needed
        // to stop here as well instead of going on with a half-built scene.
        ASSERT_NO_FATAL_FAILURE(BehaviorWorld::SetUp());
        // The device set belongs to the static input object and outlives a test. The drag test
        // depends on it, because the right button is ignored there while a keyboard is among the
        // devices.
        AIO_Input::GetStatic()->Input_SetDevices(AIO_Input::DEVICES_DEFAULT);
        // The start at (2, 2) on the floor is what the distances and end points in the tests are
        // worked out from.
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
        Frames(2);
    }
    // The scene switch is a global hook, so it is cleared for the next test. The navigation goes
    // before the base class takes down the world, and the null test covers a SetUp that stopped
    // before creating it.
    void TearDown() override
    {
        TST_GetSceneSwitches().isSwitchOn = nullptr;
        if (m_Nav) DeleteNode(m_Nav);
        BehaviorWorld::TearDown();
    }
    // Places the camera 12 units above the floor over (4, 4), looking straight down. Row 0 is
    // right (+x), row 1 is the viewing direction (-z) and row 2 is up on the screen (+y), so floor
    // points around the avatar can be projected to distinct screen positions.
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
        // The tiles share the id 900, so a test with two of them tells them apart by name and
        // position.
        v->Visual_SetData(MakeItem(name, u"deco", u"block", 900), 1, 0);
        v->Body_SetPosition(at, 0);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. A failed load is reported here and the visual is still
        // handed back.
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
    // Puts the pick where the world point appears on the screen. The camera is updated first so
    // the projection uses its present view. The scene's origin is added because the projected
    // point is relative to the scene, while the pick position is not.
    void PointAt(const MAT_Vector3& world)
    {
        m_Scene->Scene_UpdateCamera();
        const MAT_Vector3 local = m_Scene->Scene_WorldToScreen(world);
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        m_Scene->Scene_GetPick().m_Position = {local.x + origin.x, local.y + origin.y};
    }
    // Stands in for a left click: the pick position is set first, then the event is fired with the
    // given member. The member is named by the caller and not searched under the pointer, so
    // overlapping visuals do not change which one is reported as clicked.
    void Select(SGS_Member* member, const MAT_Vector3& at)
    {
        PointAt(at);
        m_Scene->MemberSelected.Event_Fire(member, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    }
    // Reads the forward axis, row 1, flattened to the ground plane. Facing +y gives 0 and facing
    // +x gives -pi/2, so the angle grows counterclockwise seen from above.
    static float Heading(SGS_Visual* v)
    {
        const MAT_Vector3& forward = v->Body_GetCoordinateSystem(0).axes.row[1];
        return MAT_Vector2{forward.x, forward.y}.Vector2_GetHeading();
    }
    // Compares the name of the active behaviour exactly, so another behaviour that moves the
    // avatar, such as leaving by a door, does not count as walking here.
    bool Walks() { return ActiveName(m_Own) == "UserWalk"; }

    SGS_User* m_Own = nullptr;
    SGS_NavigationUser* m_Nav = nullptr;
    SGS_CameraNavigation* m_Camera = nullptr;
    TST_TutorialReportsLog m_Tutorial;
};
} // namespace

TEST_F(NavUser, AFloorClickWalksThereOnlyAfterTheFirstSelectionAndReportsTheWalk)
{
    SGS_Visual* tile = Tile(u"tile", {5.0f, 5.0f, 0.0f});
    ASSERT_NE(tile, nullptr);
    // Undoes the 1 that SetUp stored, so the next selection is the first one again. That one is
    // remembered as the selected visual but starts no walk; the same click repeated does.
    SGS_NavigationUser::GetStaticPickCount() = 0;
    Select(tile, {5.5f, 5.5f, 0.0f});
    EXPECT_EQ(m_Nav->NavigationUser_GetSelectedVisual(), tile);
    EXPECT_FALSE(Walks());
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 0);
    Select(tile, {5.5f, 5.5f, 0.0f});
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 1);
    // The walk takes many frames, so the position is polled for up to 300 of them and accepted
    // within 0.1 of the clicked point. The streamed coordinates show where the avatar stood if it
    // did not get there.
    EXPECT_TRUE(Until(
        [&] {
            return Near(Where(m_Own), {5.5f, 5.5f, 0.0f}, 0.1f);
        },
        300))
        << Where(m_Own).x << "," << Where(m_Own).y;
    // Other buttons, other transitions and clicks on the own avatar do nothing.
    m_Scene->MemberSelected.Event_Fire(tile, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_RIGHT);
    // A left-button event with the transition ST_LEFT is not a click; ST_ENTERED is the one that
    // Select sends.
    m_Scene->MemberSelected.Event_Fire(tile, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    Select(m_Own, Where(m_Own));
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 1);
}

TEST_F(NavUser, AClickCloseByTurnsInsteadOfWalking)
{
    // The square covers 1.5 to 2.5 on both axes, so it lies under the avatar at (2, 2) and under
    // the clicked point at (2.2, 2).
    SGS_Visual* tile = Tile(u"tile", {1.5f, 1.5f, 0.0f});
    ASSERT_NE(tile, nullptr);
    const MAT_Vector3 start = Where(m_Own);
    // 0.2 to the east in the ground plane.
    Select(tile, start + MAT_Vector3{0.2f, 0.0f, 0.0f});
    // The turn is reported to the tutorial just like a walk, although the avatar stays where it
    // is.
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 1);
    // The turn is given 20 frames to finish before the heading is compared; the position must not
    // have changed meanwhile.
    Frames(20);
    EXPECT_TRUE(Near(Where(m_Own), start, 0.05f));
    // Facing east: the heading of (1, 0) is -pi/2.
    EXPECT_NEAR(Heading(m_Own), -0.5f * 3.14159265f, 0.05f);
}

TEST_F(NavUser, AnotherAvatarCloseByIsFacedAndOneFurtherAwayIsWalkedUpToOneUnitShort)
{
    // The other avatar stands 0.9 away, straight along +y. That is near enough to be faced instead
    // of approached, and facing it means a heading of 0.
    SGS_User* near = RoomAvatar(u"5", kOtherId, {2.0f, 2.9f, 0.0f});
    ASSERT_NE(near, nullptr);
    Select(near, Where(near));
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 1);
    Frames(20);
    EXPECT_TRUE(Near(Where(m_Own), {2.0f, 2.0f, 0.0f}, 0.05f));
    EXPECT_NEAR(Heading(m_Own), 0.0f, 0.05f);
    // 5 away: the walk ends 4 from the start, 1 short of the other.
    near->Body_SetPosition({2.0f, 7.0f, 0.0f}, 0);
    near->Body_UpdateWorld();
    Select(near, Where(near));
    // The count goes from 1 to 2 because the log is not cleared between the two clicks.
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 2);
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
    // The flag is added to those already set, so the rest of the camera's state is kept and can be
    // restored below by removing this one bit.
    camera->Camera_SetFlags(camera->Camera_GetFlags() | SGS_Camera::CF_FRAME_MODE);
    Select(tile, {5.5f, 5.5f, 0.0f});
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 0);
    // The drag must not have begun: a flag left set here would mean that the avatar was being
    // turned during the camera's gesture.
    EXPECT_EQ(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_DRAGGING, 0u);
    camera->Camera_SetFlags(camera->Camera_GetFlags() & ~uint32_t(SGS_Camera::CF_FRAME_MODE));
    // The view is set again before the click is repeated, because PointAt projects through the
    // camera. The same click now counts, which shows that it was the flag that held it back.
    LookDown();
    Select(tile, {5.5f, 5.5f, 0.0f});
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 1);
}

TEST_F(NavUser, DraggingTheOwnAvatarTurnsItOneDegreePerUnitWithTheCameraLocked)
{
    ASSERT_EQ(SGS_NavigationUser::NavigationUser_IsTurnable(m_Own), 1);
    EXPECT_EQ(SGS_NavigationUser::NavigationUser_IsTurnable(nullptr), 0);
    // The camera navigation must refuse the own avatar as a handle for dragging the view,
    // otherwise one drag would turn the avatar and move the camera together.
    EXPECT_EQ(m_Camera->CameraNavigation_MayDragCamera(m_Own), 0);
    SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    // The press position is the reference for the turn. With the pointer still on it, the first
    // event starts the drag without any angle.
    pick.m_PressPositions[SGS_ScenePick::BT_LEFT] = {100.0f, 100.0f};
    pick.m_Position = {100.0f, 100.0f};
    const float before = Heading(m_Own);
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    EXPECT_TRUE(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_DRAGGING);
    EXPECT_TRUE(m_Camera->CameraNavigation_GetFlags() & SGS_CameraNavigation::NF_LOCKED);
    // The pointer is now 30 to the right of the press and 40 along the other axis. Just the 30
    // becomes degrees; the straight distance of 50 would give a different angle.
    pick.m_Position = {130.0f, 140.0f};
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_REPEATED, SGS_ScenePick::BT_LEFT);
    // The turn about z by 30 degrees.
    EXPECT_NEAR(MAT_WrapAngle(Heading(m_Own) - before), 30.0f * 3.14159265f / 180.0f, 1e-3f);
    // The right button does not count with a keyboard.
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_REPEATED, SGS_ScenePick::BT_RIGHT);
    // The left button's ST_LEFT ends the drag and clears the flag. The right-button event before
    // it must neither turn the avatar further nor end the drag.
    m_Scene->MemberDragged.Event_Fire(m_Own, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_DRAGGING, 0u);
    Frames(20);
    // The turn has to last after the drag, once the behaviours have run for some frames, so the
    // tolerance is wider than right after the event. Wrapping the difference keeps the comparison
    // valid when the heading passes from pi to -pi.
    EXPECT_NEAR(MAT_WrapAngle(Heading(m_Own) - before), 30.0f * 3.14159265f / 180.0f, 0.02f);
    // Another avatar is not dragged by this member.
    SGS_User* other = RoomAvatar(u"5", kOtherId, {5.0f, 5.0f, 0.0f});
    m_Scene->MemberDragged.Event_Fire(other, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    EXPECT_EQ(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_DRAGGING, 0u);
}

TEST_F(NavUser, TheRandomWalkStepsEveryHalfToFiveSecondsInsideTheVisualsBox)
{
    // Together the tiles reach from 1 to 7 in x and from 1 to 6 in y, with the avatar's start at
    // (2, 2) inside.
    ASSERT_NE(Tile(u"west", {1.0f, 1.0f, 0.0f}), nullptr);
    ASSERT_NE(Tile(u"east", {6.0f, 5.0f, 0.0f}), nullptr);
    // The lambda captures nothing and turns on just the random walk; the other switches read as
    // off. The flag is still clear below, as it follows the switch when frames run.
    TST_GetSceneSwitches().isSwitchOn = [](int32_t which)
    { return which == SGS_SceneSwitches::SWITCH_RANDOM_WALK ? 1 : 0; };
    EXPECT_EQ(m_Nav->NavigationUser_GetFlags() & SGS_NavigationUser::FLAG_RANDOM_WALK, 0u);
    std::vector<float> gaps;
    float last = -1.0f;
    // A changed next walk time means that a step has just been scheduled, and its distance from
    // the scene time is the chosen pause. The loop ends after four pauses, or after 900 frames so
    // that a walk that does not start cannot hang the test.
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
    // At least two pauses are needed to show that the walk is scheduled again after its first
    // step.
    ASSERT_GE(gaps.size(), 2u);
    for (float gap : gaps)
    {
        // The pause is measured after the frame has run, so the lower bound has 0.2 of slack: a
        // reading of 0.35 passes, one of 0.25 fails.
        EXPECT_GE(gap, 0.5f - 0.2f);
        EXPECT_LE(gap, 5.0f);
    }
    // The avatar stays inside the visuals' box.
    GEO_Box box;
    // The box is emptied first so that it holds nothing but what the scene puts into it.
    box.Box_SetEmpty();
    m_Scene->Scene_GetVisualsBoundingBox(box, 0);
    EXPECT_GE(Where(m_Own).x, box.minimum.x - 0.1f);
    EXPECT_LE(Where(m_Own).x, box.maximum.x + 0.1f);
    EXPECT_GE(Where(m_Own).y, box.minimum.y - 0.1f);
    EXPECT_LE(Where(m_Own).y, box.maximum.y + 0.1f);
}

namespace
{
// The own user's data with level and VIP mark, the station clock, the GUI events as "name" or
// "name=value", and seat items of one square of floor with a seat slot at its east edge.
class NavUserSeats : public NavUser
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NavUser::SetUp());
        // The slot sits at (1, 0, 0) of the model, which puts it on the east edge of the one-unit
        // square.
        Serve("navseat", {{"m.msh", mesh_builders::MeshTextTurned()},
                          {"m.slt", VisualSlot(0, "seat", "rc", "1, 0, 0", "group = 2\n")}});
        m_OwnData = MakeUserData(kOwnId);
        // Level 9 is one below the level 10 that the first refused station asks for.
        m_OwnData->m_Level = 9;
        // The hooks are global and capture this fixture, so TearDown must reset them before the
        // fixture is gone.
        TST_GetPresenceView().ownUser = [this]() -> SGS_UserData* { return m_OwnData; };
        TST_GetSceneClock().clock = [this] { return m_Now; };
        // The departure records are static and survive a test. They are cleared before and after,
        // so a station left in one test cannot refuse a seat in another.
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
    }
    void TearDown() override
    {
        TST_GetPresenceView().ownUser = nullptr;
        TST_GetSceneClock().clock = nullptr;
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        SGS_UserQuiz::UserQuiz_GetDepartures().Departures_Clear();
        NavUser::TearDown();
    }
    // A loaded seat whose square spans one unit east and north of the point.
    SGS_Visual* SeatAt(const char16_t* name, int32_t id, const MAT_Vector3& at,
                       const std::string& templateMeta, const std::string& meta)
    {
        SGD_Visual* data = MakeItem(name, u"seat", u"navseat", id);
        auto* item = static_cast<SGD_Object*>(data->Node_GetParent());
        // The template's text decides which kind of station the seat is, and the item's own text
        // supplies the settings. With djSeat in the template and quizSeat in the item, the seat is
        // a DJ station without settings: it is not taken and sends no event.
        item->Object_SetTemplateMetaText(W(templateMeta));
        item->Object_SetMetaText(W(meta));
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition(at, 0);
        EXPECT_TRUE(LoadFor(v));
        EXPECT_TRUE(Until(
            [&]
            {
                const GEO_Box box = v->Visual_GetBoundingBox(0);
                return v->Visual_CanBeRendered() != 0 && box.maximum.x - box.minimum.x > 0.99f;
            },
            60));
        return v;
    }

    SGD_User* m_OwnData = nullptr;
    // The station clock stands still while frames run, so a departure recorded at this time stays
    // exactly zero seconds old.
    double m_Now = 1000.0;
    std::vector<std::string> m_Events;
    // The log writes into m_Events through the pointer, so that vector has to be declared before
    // it: members are built in this order and destroyed in reverse.
    TST_SceneEventsLog m_SceneEvents{&m_Events, TST_SceneEventsLog::NAMED_EVENTS};
};
} // namespace

TEST_F(NavUserSeats, SeatRulesTakeTheSeatOrTellTheRefusalOnce)
{
    // FREE leaves the station untouched, LIMIT marks the item as having reached its song or answer
    // limit, and DEPARTED records that the station was left at the present clock time.
    enum Station
    {
        FREE,
        LIMIT,
        DEPARTED
    };
    struct Case
    {
        const char* name;
        const char* templateMeta;
        const char* meta;
        int32_t acp;
        Station station;
        // The complete list of events expected from the click. It is empty for a seat that is
        // taken and also for stations without settings, which refuse silently.
        std::vector<std::string> events;
        // The seat behaviour that takes the seat; none for a refusal.
        const RTTI_Class* taken;
    };
    const char* dj = "{\"djSeat\":{}}";
    const char* quiz = "{\"quizSeat\":{}}";
    // The value of a limit event tells whether VIP would give more. With 3 songs and 5 for VIP, a
    // plain user gets 1 and a VIP gets 0; with 5 and 5, or 5 and 3, it is 0 as well. For
    // StationForcedTimeout the value is the kind of station: 1 for DJ, 0 for quiz.
    const Case cases[] = {
        {"DJ level above the user's",
         dj,
         "{\"djSeat\":{\"level\":10}}",
         0,
         FREE,
         {"LevelUnauthorized"},
         nullptr},
        {"DJ song limit, VIP gets more",
         dj,
         "{\"djSeat\":{\"maxSongs\":3,\"maxSongsVip\":5}}",
         0,
         LIMIT,
         {"SongLimitReached=1"},
         nullptr},
        {"DJ song limit, the user is VIP",
         dj,
         "{\"djSeat\":{\"maxSongs\":3,\"maxSongsVip\":5}}",
         1,
         LIMIT,
         {"SongLimitReached=0"},
         nullptr},
        {"DJ song limit, VIP gets as many",
         dj,
         "{\"djSeat\":{\"maxSongs\":5,\"maxSongsVip\":5}}",
         0,
         LIMIT,
         {"SongLimitReached=0"},
         nullptr},
        {"DJ song limit, VIP gets fewer",
         dj,
         "{\"djSeat\":{\"maxSongs\":5,\"maxSongsVip\":3}}",
         0,
         LIMIT,
         {"SongLimitReached=0"},
         nullptr},
        {"DJ station just left", dj, "{\"djSeat\":{}}", 0, DEPARTED, {"StationForcedTimeout=1"}, nullptr},
        {"DJ station of another user for nobody",
         dj,
         "{\"djSeat\":{\"access\":2}}",
         0,
         FREE,
         {"ItemAccessUnauthorized"},
         nullptr},
        {"DJ station without its settings", dj, "{\"quizSeat\":{}}", 0, FREE, {}, nullptr},
        {"quiz answer limit, VIP gets more",
         quiz,
         "{\"quizSeat\":{\"maxAnswers\":2,\"maxAnswersVip\":4}}",
         0,
         LIMIT,
         {"AnswerLimitReached=1"},
         nullptr},
        {"quiz answer limit, the user is VIP",
         quiz,
         "{\"quizSeat\":{\"maxAnswers\":2,\"maxAnswersVip\":4}}",
         1,
         LIMIT,
         {"AnswerLimitReached=0"},
         nullptr},
        {"quiz station just left",
         quiz,
         "{\"quizSeat\":{}}",
         0,
         DEPARTED,
         {"StationForcedTimeout=0"},
         nullptr},
        {"quiz station without its settings", quiz, "{\"djSeat\":{}}", 0, FREE, {}, nullptr},
        {"free DJ station", dj, "{\"djSeat\":{}}", 0, FREE, {}, SGS_UserDJ::GetStaticClass()},
        {"free quiz station", quiz, "{\"quizSeat\":{}}", 0, FREE, {}, SGS_UserQuiz::GetStaticClass()},
        {"plain seat", "", "", 0, FREE, {}, SGS_UserSlot::GetStaticClass()},
    };
    const MAT_Vector3 start = Where(m_Own);
    int32_t id = 300;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh id per case keeps a recorded departure or a reached limit from touching the
        // seats of later cases.
        ++id;
        m_OwnData->m_Acp = c.acp;
        const MOS_StringT<24, 1> name = W("seat" + std::to_string(id));
        SGS_Visual* seat =
            SeatAt(name.StringMemory_GetText(), id, {3.0f, 1.5f, 0.0f}, c.templateMeta, c.meta);
        ASSERT_NE(seat, nullptr);
        auto* item = static_cast<SGD_Object*>(seat->Visual_GetObjectData());
        // The time is kept at 0.5 or more, so the mark is not zero even if the scene has barely
        // started: a scene time of 0.2 stores 0.5, and 12 stores 12.
        if (c.station == LIMIT) item->m_LimitReachedTime = std::max(m_Scene->Scene_GetTime(), 0.5f);
        // Comparing the template text by address works because the table holds the very pointers
        // dj and quiz. A case that spelled the same text as a new literal could be recorded with
        // the wrong kind of station.
        if (c.station == DEPARTED)
            (c.templateMeta == dj ? SGS_UserDJ::UserDJ_GetDepartures()
                                  : SGS_UserQuiz::UserQuiz_GetDepartures())
                .Departures_Record(id, float(m_Now));
        // Both logs are cleared after the seat has loaded, so what is counted below comes from the
        // click alone.
        m_Events.clear();
        m_Tutorial.Clear();
        // Next to the slot at the seat's east edge.
        Select(seat, {3.9f, 1.6f, 0.0f});
        EXPECT_EQ(m_Events, c.events);
        // The manager switches behaviours with the next frame.
        Frames(2);
        SGS_Behavior* active = ActiveOf(m_Own);
        if (c.taken)
        {
            // This check is fatal because the cast in the next step relies on the active behaviour
            // being a kind of SGS_UserSlot.
            ASSERT_TRUE(RTTI_IsKindOf(active, c.taken)) << ActiveName(m_Own);
            EXPECT_EQ(static_cast<SGS_UserSlot*>(active)->UserSlot_GetSeatVisual(), seat);
            EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 1);
        }
        else
        {
            // Asking for SGS_UserSlot covers the plain seat and the station behaviours built on it
            // with one check.
            EXPECT_FALSE(RTTI_IsKindOf(active, SGS_UserSlot::GetStaticClass())) << ActiveName(m_Own);
            EXPECT_FALSE(Walks());
            // A refusal is no walk for the tutorial.
            EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 0);
        }
        // Back to idle at the start for the next case.
        m_Own->Visual_GetBehaviorManager()->BehaviorManager_PlayIdleDefault(0);
        // The switch to idle needs frames to take effect. The avatar is put back after that, so
        // the former behaviour no longer acts on its position.
        Frames(2);
        m_Own->Body_SetPosition(start, 0);
        m_Own->Body_UpdateWorld();
        Frames(2);
    }
}

namespace
{
// Counts a door's room link activations.
class TST_NavUserDoorWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_NavUserDoorWatch, "TST_NavUserDoorWatch", RTTI_Node)

public:
    void On(const EVS_RecordT<>&) { ++m_Fired; }
    EVS_HandlerTemplate<TST_NavUserDoorWatch> m_Handler;
    int m_Fired = 0;
};

// A loaded item with the meta text and its embed of the class made from it: a flat square, or on the
// grid the "block" item that takes cells.
class NavUserEmbeds : public NavUser
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NavUser::SetUp());
        Serve("navflat", {{"m.msh", mesh_builders::MeshTextTurned()}});
    }
    // Makes the item, waits until it is loaded and at full size, and then creates the embed that
    // the click will find. The same text serves as template and item text, so both name the same
    // click action.
    SGS_Visual* ItemWith(const char16_t* name, int32_t id, const MAT_Vector3& at, const std::string& meta,
                         const char16_t* embed, bool onGrid = false)
    {
        SGD_Visual* data = MakeItem(name, onGrid ? u"obstacle" : u"deco", onGrid ? u"block" : u"navflat", id);
        auto* item = static_cast<SGD_Object*>(data->Node_GetParent());
        item->Object_SetTemplateMetaText(W(meta));
        item->Object_SetMetaText(W(meta));
        SGS_Visual* v = MakeVisual(name);
        v->Visual_SetData(data, 1, 0);
        // The request for a place in the grid is made before loading, and the grid object is
        // awaited separately below because it may appear some frames later than the full size.
        if (onGrid) v->Visual_SetFlags(v->Visual_GetFlags() | SGS_Visual::VF_WANTS_GRID_OBJECT);
        v->Body_SetPosition(at, 0);
        v->Body_UpdateWorld();
        EXPECT_TRUE(LoadFor(v));
        EXPECT_TRUE(Until(
            [&]
            {
                const GEO_Box box = v->Visual_GetBoundingBox(0);
                return box.maximum.x - box.minimum.x > 0.99f;
            },
            60));
        if (onGrid) { EXPECT_TRUE(Until([&] { return v->Visual_GetGridObject() != nullptr; }, 60)); }
        EXPECT_NE(EMB_CreateEmbed(v->Visual_GetEmbeds(1), MOS_StringTemp(embed), 1), nullptr);
        return v;
    }
};
} // namespace

TEST_F(NavUserEmbeds, ADoorIsWalkedToAndOneTheLeaveRefusesIsOpenedAtOnce)
{
    // Without a place in the grid the leave behaviour cannot walk to the door.
    SGS_Visual* loose = ItemWith(u"loose", 12, {5.0f, 5.0f, 0.0f}, R"({"door":{"id":12}})", u"EMB_Door");
    // Confirms that the door embed was really made from the meta text; without it the click would
    // be one on a plain item and would prove nothing about doors.
    ASSERT_TRUE(EMB_Embeds_HasDoor(loose->Visual_GetEmbeds(0)));
    TST_NavUserDoorWatch watch;
    EVS_Connect(loose->RoomLinkActivated, loose, &watch, watch.m_Handler, &TST_NavUserDoorWatch::On);
    Select(loose, {5.5f, 5.5f, 0.0f});
    // The count is checked before any frame runs, so the door was opened within the click itself.
    // No walk is reported for it.
    EXPECT_EQ(watch.m_Fired, 1);
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 0);
    Frames(2);
    EXPECT_FALSE(RTTI_IsKindOf(ActiveOf(m_Own), SGS_UserWalk::GetStaticClass())) << ActiveName(m_Own);
    // Frees the handler from the first door, so the count that follows can come from the second
    // one alone.
    watch.m_Handler.Handler_DisconnectAll();

    SGS_Visual* door = ItemWith(u"door", 13, {6.0f, 2.0f, 0.0f}, R"({"door":{"id":13}})", u"EMB_Door", true);
    ASSERT_NE(door->Visual_GetGridObject(), nullptr);
    EVS_Connect(door->RoomLinkActivated, door, &watch, watch.m_Handler, &TST_NavUserDoorWatch::On);
    watch.m_Fired = 0;
    Select(door, {6.5f, 2.5f, 0.0f});
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 1);
    Frames(2);
    // The avatar is led by the leave behaviour and not by a plain walk, because the door must open
    // when it arrives.
    EXPECT_TRUE(RTTI_IsKindOf(ActiveOf(m_Own), SGS_UserLeave::GetStaticClass())) << ActiveName(m_Own);
    // Opened on arrival, not at the click.
    EXPECT_EQ(watch.m_Fired, 0);
    EXPECT_TRUE(Until([&] { return watch.m_Fired == 1; }, 300));
    // Disconnected while the watch still exists, since it is a local of this test and ends with
    // it.
    watch.m_Handler.Handler_DisconnectAll();
}

TEST_F(NavUserEmbeds, ClicksOnItemsWithAClickActionStayButOnAPetTheyWalk)
{
    // The fragment ends with a comma so that it can be put in front of another key between the
    // braces. With it the item becomes a pet that also carries a click action.
    const std::string pet = R"("pet_ki":{"anims":{}},)";
    const struct
    {
        const char* name;
        std::string meta;
        const char16_t* embed;
        // Being a pet is not enough to be walked to: the pet with a video is, while the one with a
        // web link keeps the avatar in place like the plain items.
        bool walks;
    } cases[] = {
        {"web link", R"({"web":{"url":"http://example.test/"}})", u"EMB_WebLink", false},
        {"music", R"({"music":{"url":"http://example.test/a.mp3"}})", u"EMB_Music", false},
        {"pickup", R"({"pickup":{"id":5}})", u"EMB_Pickup", false},
        {"video", R"({"video":{"url":"http://example.test/v"}})", u"EMB_Video", false},
        {"pet with a video", "{" + pet + R"("video":{"url":"http://example.test/v"}})", u"EMB_Video", true},
        {"pet with a web link", "{" + pet + R"("web":{"url":"http://example.test/"}})", u"EMB_WebLink",
         false},
    };
    const MAT_Vector3 start = Where(m_Own);
    int32_t id = 400;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++id;
        const MOS_StringT<24, 1> name = W("item" + std::to_string(id));
        SGS_Visual* v = ItemWith(name.StringMemory_GetText(), id, {5.0f, 5.0f, 0.0f}, c.meta, c.embed);
        ASSERT_NE(v, nullptr);
        // Makes sure that the visual counts as a pet exactly when the text holds the pet key;
        // otherwise the expected walks would be tested on the wrong kind of item.
        EXPECT_EQ(v->Visual_GetKind() == SGS_Visual::VK_PET, c.meta.find("pet_ki") != std::string::npos);
        m_Tutorial.Clear();
        Select(v, {5.5f, 5.5f, 0.0f});
        // The report comes with the click itself, whereas the change of behaviour is checked two
        // frames later.
        EXPECT_EQ(m_Tutorial.Count("tutorial walked"), c.walks ? 1 : 0);
        Frames(2);
        EXPECT_EQ(Walks(), c.walks) << ActiveName(m_Own);
        m_Own->Visual_GetBehaviorManager()->BehaviorManager_PlayIdleDefault(0);
        Frames(2);
        // The avatar returns to the start for the next case, so that item at (5, 5) is again too
        // far away for a mere turn.
        m_Own->Body_SetPosition(start, 0);
        m_Own->Body_UpdateWorld();
        Frames(2);
    }
}
