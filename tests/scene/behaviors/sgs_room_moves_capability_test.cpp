// Moving items and the own avatar in one room: an owner drags an item across the floor, lifts it,
// turns it by a grip with snapping, nudges it, snaps it onto a table, undoes the last step and puts a
// new item by dragging, and the room session's lines are exactly one move per step after its pause
// and the put; then the own avatar walks to a floor click, faces a nearby avatar, takes a free seat
// and is told the song limit at a full DJ seat.
#include "scene/navigation/navigation_edit_world.h"

#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_slot.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_scene_controller.h"
#include "support/scene_host_stand_ins.h"
#include "support/tutorial_reports_log.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace
{
// A move or put line of the room session: the command, the item and its fixed-point numbers.
struct RoomMoveLine
{
    std::string command;
    int32_t item = 0;
    std::vector<int64_t> pos;
    std::vector<int64_t> rot;
};

std::vector<int64_t> RoomMoveNumbers(const std::string& line, const char* key)
{
    std::vector<int64_t> out;
    const std::regex list(std::string(key) + R"(\\":\[(-?\d+),(-?\d+),(-?\d+)\])");
    std::smatch m;
    if (std::regex_search(line, m, list))
        for (int i = 1; i <= 3; ++i) out.push_back(std::stoll(m[i].str()));
    return out;
}

int64_t RoomMoveFixed(double v)
{
    return int64_t(std::floor(v * 65536.0 + 0.5));
}

// The values of the interface controller's "SongLimitReached".
class TST_RoomMovesSongLimit : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_RoomMovesSongLimit, "TST_RoomMovesSongLimit", RTTI_Node)

public:
    void On(const EVS_RecordT<int32_t>& r) { m_Values.push_back(r.Arg<0>()); }
    std::vector<int32_t> m_Values;
    EVS_HandlerTemplate<TST_RoomMovesSongLimit> m_Handler;
};

class RoomMovesCapability : public NavigationEditWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NavigationEditWorld::SetUp());
        Rights("put,pick,mod");
        for (const char* mesh : {"axis2", "gizmogrip", "scene-view-front-000", "scene-view-back-000"})
            Serve(mesh, {{"m.msh", mesh_builders::MeshTextTurned()}});
        Serve("roomseat", {{"m.msh", mesh_builders::MeshTextTurned()},
                           {"m.slt", VisualSlot(0, "seat", "rc", "1, 0, 0", "group = 2\n")}});
        auto* grip = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"gripmesh", 0));
        grip->Value_SetCount(1);
        grip->String_SetValue(DAB_Text(u"gizmogrip.pakc"), 0);
        m_Edit->Node_ChildAttach(grip);
        m_Controller = static_cast<SGS_SceneController*>(
            m_Factory.Node_Create(u"sgs_scenecontroller", u"controller", 0));
        ASSERT_NE(m_Controller, nullptr);
        TST_GetSceneHost().sceneController = [this] { return m_Controller; };
        TST_GetSceneClock().clock = [] { return 1000.0; };
        m_Controller->SceneController_SetPointerScene(m_Scene);
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        EVS_Connect(m_Ui->SongLimitReached, m_Ui, &m_SongLimit, m_SongLimit.m_Handler,
                    &TST_RoomMovesSongLimit::On);
        m_Camera = m_Scene->CreateMember<SGS_CameraNavigation>(u"cameranavigation", nullptr, 0);
        ASSERT_NE(m_Camera, nullptr);
        m_Scene->Scene_GetCurrentCamera()->Camera_SetNavigation(m_Camera);
        LookNorth();
    }
    void TearDown() override
    {
        m_SongLimit.m_Handler.Handler_DisconnectAll();
        TST_GetSceneHost().sceneController = nullptr;
        TST_GetSceneClock().clock = nullptr;
        SGS_UserDJ::UserDJ_GetDepartures().Departures_Clear();
        if (m_Nav) DeleteNode(m_Nav);
        if (m_Controller) DeleteNode(m_Controller);
        NavigationEditWorld::TearDown();
    }

    // The camera south of the room, looking north and 45 degrees down.
    void LookNorth()
    {
        SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
        MAT_CoordinateSystem view = MAT_CoordinateSystem::GetStaticIdentity();
        const float s = std::sqrt(0.5f);
        view.origin = {4.0f, -4.0f, 8.0f};
        view.axes.row[0] = {1.0f, 0.0f, 0.0f};
        view.axes.row[1] = {0.0f, s, -s};
        view.axes.row[2] = {0.0f, s, s};
        camera->Body_SetCoordinateSystem(view, 0);
        m_Scene->Scene_UpdateCamera();
    }
    void Drag(SGS_Member* member, SGS_Member::STATE_TRANSITION transition)
    {
        m_Scene->MemberDragged.Event_Fire(member, transition, SGS_ScenePick::BT_LEFT);
    }
    void SetOption(const char16_t* name, int32_t value)
    {
        static_cast<DAB_S32*>(m_Options->Node_GetChild(MOS_StringTemp(name), 0))->S32_SetValue(value, 0);
    }
    static MAT_Vector3 At(SGS_Visual* v) { return v->Body_GetCoordinateSystem(0).origin; }
    static float HeadingDegrees(SGS_Visual* v)
    {
        const MAT_Matrix3& m = v->Body_GetCoordinateSystem(0).axes;
        return std::atan2(m.row[0].y, m.row[0].x) * 57.29578f;
    }
    static bool Same(const MAT_Vector3& a, const MAT_Vector3& b, float eps = 1e-3f)
    {
        return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
    }
    static std::vector<RoomMoveLine> Parse(const std::vector<std::string>& lines)
    {
        std::vector<RoomMoveLine> out;
        for (const std::string& line : lines)
        {
            RoomMoveLine parsed;
            const size_t blank = line.find(' ');
            parsed.command = line.substr(0, blank);
            if (blank != std::string::npos) parsed.item = std::atoi(line.c_str() + blank + 1);
            parsed.pos = RoomMoveNumbers(line, "posH");
            parsed.rot = RoomMoveNumbers(line, "rotH");
            out.push_back(parsed);
        }
        return out;
    }
    // Nothing goes out at once; the step's lines come after the pause of a second without moves.
    std::vector<RoomMoveLine> AfterPause()
    {
        std::vector<std::string> lines = Lines();
        EXPECT_TRUE(lines.empty()) << lines.front();
        const float start = m_Scene->Scene_GetTime();
        for (int i = 0; i < 90 && lines.empty(); ++i)
        {
            Frame(false);
            lines = Lines();
        }
        const float paused = m_Scene->Scene_GetTime() - start;
        // Scene time in float: a second measured from another start may fall a hair short.
        EXPECT_GE(paused, 1.0f - 1e-4f);
        EXPECT_LE(paused, 1.25f);
        // Nothing more follows.
        Frames(45);
        for (const std::string& line : Lines()) lines.push_back(line);
        return Parse(lines);
    }
    // One move line of the item at the position and the turn about the vertical (degrees); the
    // numbers are in units of 2^-16, and positions taken from pointer rays land within a few.
    static void ExpectMove(const std::vector<RoomMoveLine>& lines, int32_t item, const MAT_Vector3& at,
                           float headingDegrees, int64_t tolerance = 3)
    {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].command, "itma");
        EXPECT_EQ(lines[0].item, item);
        ASSERT_EQ(lines[0].pos.size(), 3u);
        EXPECT_NEAR(double(lines[0].pos[0]), double(RoomMoveFixed(at.x)), double(tolerance));
        EXPECT_NEAR(double(lines[0].pos[1]), double(RoomMoveFixed(at.y)), double(tolerance));
        EXPECT_NEAR(double(lines[0].pos[2]), double(RoomMoveFixed(at.z)), double(tolerance));
        ASSERT_EQ(lines[0].rot.size(), 3u);
        EXPECT_EQ(lines[0].rot[0], 0);
        EXPECT_EQ(lines[0].rot[1], 0);
        EXPECT_NEAR(double(lines[0].rot[2]), double(RoomMoveFixed(headingDegrees * 3.14159265358979 / 180.0)),
                    2.0);
    }

    // ---- the own avatar ----
    void Select(SGS_Member* member, const MAT_Vector3& at)
    {
        PointAt(at);
        m_Scene->MemberSelected.Event_Fire(member, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    }
    // A loaded item with one square of floor from the point, of the kind, with its seat slot.
    SGS_Visual* Square(const char16_t* name, int32_t id, const MAT_Vector3& at, const char16_t* kind,
                       const char16_t* asset, const std::string& meta = "",
                       const std::string& templateMeta = "")
    {
        SGD_Visual* data = MakeItem(name, kind, asset, id);
        auto* item = static_cast<SGD_Object*>(data->Node_GetParent());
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
    static float FacingDegrees(SGS_Visual* v)
    {
        const MAT_Vector3& forward = v->Body_GetCoordinateSystem(0).axes.row[1];
        return MAT_Vector2{forward.x, forward.y}.Vector2_GetHeading() * 57.29578f;
    }

    SGS_SceneController* m_Controller = nullptr;
    SGS_CameraNavigation* m_Camera = nullptr;
    SGS_NavigationUser* m_Nav = nullptr;
    TST_RoomMovesSongLimit m_SongLimit;
    TST_TutorialReportsLog m_Tutorial;
};
} // namespace

TEST_F(RoomMovesCapability, AnOwnerMovesAndPutsItemsAndTheOwnAvatarWalksTurnsAndTakesSeats)
{
    SGS_Visual* table = Item(201, kOwnId, {3.5f, 2.7f, 0.8f});
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 4.5f, 0.0f});
    ASSERT_TRUE(table && a);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Click(a, false);
    ASSERT_EQ(m_Edit->NavigationEdit_GetPickedVisual(), a);
    Lines();

    // Across the floor: grabbed at (1.5, 5), let go over (2.5, 5.5): moved by the grab offset, and
    // kept 0.0011 above the room's floor at the commit.
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    PointAt(MAT_Vector3{2.5f, 5.5f, 0.0f});
    Drag(a, SGS_Member::ST_REPEATED);
    Drag(a, SGS_Member::ST_LEFT);
    EXPECT_TRUE(Same(At(a), {2.0f, 5.0f, 0.0011f})) << At(a).x << "," << At(a).y << "," << At(a).z;
    ExpectMove(AfterPause(), 101, {2.0f, 5.0f, 0.0011f}, 0.0f);

    // Lifted with Control on the upright plane through the grab point, facing the camera.
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    HoldControl(true);
    Drag(a, SGS_Member::ST_REPEATED);
    ASSERT_EQ(m_Edit->NavigationEdit_GetCurrentDragMode(), SGS_NavigationEdit::DM_LIFT);
    PointAt(MAT_Vector3{2.5f, 5.5f, 0.5f});
    Drag(a, SGS_Member::ST_REPEATED);
    Drag(a, SGS_Member::ST_LEFT);
    HoldControl(false);
    EXPECT_TRUE(Same(At(a), {2.0f, 5.0f, 0.5f})) << At(a).x << "," << At(a).y << "," << At(a).z;
    ExpectMove(AfterPause(), 101, {2.0f, 5.0f, 0.5f}, 0.0f);

    // Turned by the grip of the up arrow in 45 degree steps: 30 px is more than half a step.
    auto* steps = static_cast<DAB_Vector3*>(m_Factory.Node_Create(u"dab_vector3", u"snaprot", 0));
    steps->Value_SetCount(1);
    steps->Vector3_SetValue(90.0, 90.0, 45.0, 0);
    m_Edit->Node_ChildAttach(steps);
    SetOption(u"snaptogrid", 1);
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 4);
    SGS_Visual* grip = m_Edit->NavigationEdit_GetGizmoPart(11);
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(LoadFor(grip));
    ASSERT_TRUE(LoadFor(m_Edit->NavigationEdit_GetGizmoPart(5)));
    Frames(10);
    Click(grip, true);
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoHandle(), 5);
    Drag(grip, SGS_Member::ST_ENTERED);
    const MAT_Vector2 start = m_Scene->Scene_GetPick().m_Position;
    for (float dx : {0.0f, 30.0f})
    {
        m_Scene->Scene_GetPick().m_Position = {start.x + dx, start.y};
        Drag(grip, SGS_Member::ST_REPEATED);
    }
    Drag(grip, SGS_Member::ST_LEFT);
    EXPECT_NEAR(HeadingDegrees(a), 45.0f, 1e-2f);
    EXPECT_TRUE(Same(At(a), {2.0f, 5.0f, 0.5f}));
    ExpectMove(AfterPause(), 101, {2.0f, 5.0f, 0.5f}, 45.0f);
    SetOption(u"snaptogrid", 0);
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);

    // Right arrow, the camera looking north: 0.025 along x.
    Key(0x27);
    EXPECT_TRUE(Same(At(a), {2.025f, 5.0f, 0.5f}, 1e-4f)) << At(a).x;
    ExpectMove(AfterPause(), 101, {2.025f, 5.0f, 0.5f}, 45.0f);

    // Onto the table's top in the middle of the view: 0.0051 above it, still turned as before.
    SetOption(u"snaptoitem", 1);
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    ASSERT_EQ(m_Edit->NavigationEdit_GetCurrentDragMode(), SGS_NavigationEdit::DM_SNAP_TO_ITEM);
    PointAt(MAT_Vector3{4.0f, 3.2f, 0.8f});
    Drag(a, SGS_Member::ST_REPEATED);
    Drag(a, SGS_Member::ST_LEFT);
    SetOption(u"snaptoitem", 0);
    EXPECT_TRUE(Same(At(a), {4.0f, 3.2f, 0.8051f})) << At(a).x << "," << At(a).y << "," << At(a).z;
    EXPECT_NEAR(HeadingDegrees(a), 45.0f, 1e-2f);
    ExpectMove(AfterPause(), 101, {4.0f, 3.2f, 0.8051f}, 45.0f, 8);

    // Undo: back where the nudge left it.
    m_Edit->NavigationEdit_UndoRedo(0);
    ExpectMove(AfterPause(), 101, {2.025f, 5.0f, 0.5f}, 45.0f);
    EXPECT_TRUE(Same(At(a), {2.025f, 5.0f, 0.5f}));

    // A new item put by dragging it from the inventory onto the table's top at (4.25, 3).
    SGS_Visual* preview = Item(501, kOwnId, {7.0f, 7.0f, 0.0f}, 0, u"deco", false);
    SGS_Visual* marker = Item(502, kOwnId, {7.0f, 6.0f, 0.0f}, 0, u"deco", false);
    ASSERT_TRUE(preview && marker);
    SGS_NavigationEditControlsBase* controls = m_Edit->NavigationEdit_GetControls();
    controls->m_SelectionIndex = 777;
    controls->m_SelectionTexts[1] = SGS_NavigationEditControlsBase::Text(u"deco");
    m_Edit->NavigationEdit_SetPutVisuals(preview, marker);
    SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    pick.m_Member.Reference_Assign(table);
    pick.m_Visual.Reference_Assign(table);
    pick.m_HitPoint = {4.25f, 3.0f, 0.8f};
    for (int32_t type : {OS_InputMessage::MT_GESTURE_PAN_BEGIN, OS_InputMessage::MT_GESTURE_PAN_HANDLE,
                         OS_InputMessage::MT_GESTURE_PAN_END})
    {
        OS_InputMessage message;
        message.m_Type = static_cast<OS_InputMessage::MESSAGE_TYPE>(type);
        m_Scene->GesturePan.Event_Fire(&message);
    }
    const std::vector<RoomMoveLine> put = Parse(Lines());
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].command, "put");
    EXPECT_EQ(put[0].item, 777);
    EXPECT_EQ(put[0].pos,
              (std::vector<int64_t>{RoomMoveFixed(4.25), RoomMoveFixed(3.0), RoomMoveFixed(0.8f)}));
    EXPECT_EQ(put[0].rot, (std::vector<int64_t>{0, 0, RoomMoveFixed(3.14159265358979)}));
    Frames(45);
    EXPECT_TRUE(Lines().empty());

    // Out of edit mode the clicks move the own avatar.
    m_Edit->NavigationEdit_SwitchEditMode();
    ASSERT_FALSE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE);
    SGS_User* own = RoomAvatar(u"42", kOwnId, {1.5f, 1.5f, 0.0f});
    ASSERT_NE(own, nullptr);
    own->Visual_GetBehaviorManager()->BehaviorManager_SendIdleState(0);
    m_Nav = m_Scene->CreateMember<SGS_NavigationUser>(u"navigationuser", nullptr, 0);
    ASSERT_NE(m_Nav, nullptr);
    m_Nav->NavigationUser_SetUser(own);
    m_Nav->NavigationUser_Start();
    SGS_NavigationUser::GetStaticPickCount() = 0;
    Frames(2);
    Lines();

    // A floor click: the first selection after the start goes no further, the second walks there.
    SGS_Visual* tile = Square(u"tile", 900, {5.0f, 6.0f, 0.0f}, u"deco", u"block");
    ASSERT_NE(tile, nullptr);
    Select(tile, {5.5f, 6.5f, 0.0f});
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 0);
    Select(tile, {5.5f, 6.5f, 0.0f});
    EXPECT_EQ(m_Tutorial.Count("tutorial walked"), 1);
    EXPECT_TRUE(Until(
        [&] {
            return Near(Where(own), {5.5f, 6.5f, 0.0f}, 0.1f);
        },
        300))
        << Where(own).x << "," << Where(own).y;
    EXPECT_TRUE(Holds(BehaviorTexts(Lines(), kOwnId), "UserWalk"));
    ASSERT_TRUE(Until([&] { return ActiveName(own) != "UserWalk"; }, 300)) << ActiveName(own);

    // Another avatar 0.9 to the east: faced, not walked to.
    const MAT_Vector3 here = Where(own);
    SGS_User* other = RoomAvatar(u"5", kOtherId, here + MAT_Vector3{0.9f, 0.0f, 0.0f});
    ASSERT_NE(other, nullptr);
    Select(other, Where(other));
    Frames(20);
    EXPECT_TRUE(Near(Where(own), here, 0.05f));
    EXPECT_NEAR(FacingDegrees(own), -90.0f, 3.0f);

    // A free seat is taken.
    own->Visual_GetBehaviorManager()->BehaviorManager_PlayIdleDefault(0);
    Frames(2);
    SGS_Visual* seat = Square(u"seat1", 301, {1.0f, 2.0f, 0.0f}, u"seat", u"roomseat");
    ASSERT_NE(seat, nullptr);
    Select(seat, {1.9f, 2.1f, 0.0f});
    Frames(2);
    SGS_Behavior* active = ActiveOf(own);
    ASSERT_TRUE(RTTI_IsKindOf(active, SGS_UserSlot::GetStaticClass())) << ActiveName(own);
    EXPECT_EQ(static_cast<SGS_UserSlot*>(active)->UserSlot_GetSeatVisual(), seat);

    // A DJ seat at its song limit: the user, no VIP, would get more songs as one.
    m_Own->m_Acp = 0;
    SGS_Visual* dj = Square(u"seat2", 302, {4.0f, 1.0f, 0.0f}, u"seat", u"roomseat",
                            "{\"djSeat\":{\"maxSongs\":3,\"maxSongsVip\":5}}", "{\"djSeat\":{}}");
    ASSERT_NE(dj, nullptr);
    static_cast<SGD_Object*>(dj->Visual_GetObjectData())->m_LimitReachedTime =
        std::max(m_Scene->Scene_GetTime(), 0.5f);
    Select(dj, {4.9f, 1.1f, 0.0f});
    Frames(2);
    EXPECT_EQ(m_SongLimit.m_Values, std::vector<int32_t>{1});
    EXPECT_FALSE(RTTI_IsKindOf(ActiveOf(own), SGS_UserDJ::GetStaticClass())) << ActiveName(own);
}
