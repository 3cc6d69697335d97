// Moving, lifting, turning and nudging the selection of the room edit logic, with grid snapping and
// snapping onto other items.
#include "scene/navigation/navigation_edit_world.h"

#include <cmath>

namespace
{
class NavEditMove : public NavigationEditWorld
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NavigationEditWorld::SetUp());
        Rights("put,pick,mod");
    }
    // The logic's own step node ("snappos", "snaprot").
    void Step(const char16_t* name, float x, float y, float z)
    {
        auto* node = static_cast<DAB_Vector3*>(m_Edit->Node_GetChild(MOS_StringTemp(name), 0));
        if (!node)
        {
            node = static_cast<DAB_Vector3*>(m_Factory.Node_Create(u"dab_vector3", MOS_StringTemp(name), 0));
            m_Edit->Node_ChildAttach(node);
        }
        node->Value_SetCount(1);
        node->Vector3_SetValue(x, y, z, 0);
    }
    void SetOption(const char16_t* name, int32_t value)
    {
        static_cast<DAB_S32*>(m_Options->Node_GetChild(MOS_StringTemp(name), 0))->S32_SetValue(value, 0);
    }
    void Drag(SGS_Member* member, SGS_Member::STATE_TRANSITION transition,
              SGS_ScenePick::BUTTON_TYPE button = SGS_ScenePick::BT_LEFT)
    {
        m_Scene->MemberDragged.Event_Fire(member, transition, button);
    }
    // The pointer in the scene's area, for turns.
    void PointerAt(float x, float y)
    {
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        m_Scene->Scene_GetPick().m_Position = {x + origin.x, y + origin.y};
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
    // The camera looking along the heading (radians, 0 north), 45 degrees down.
    void LookAlong(float heading)
    {
        SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
        MAT_CoordinateSystem view = MAT_CoordinateSystem::GetStaticIdentity();
        const float s = std::sqrt(0.5f);
        const float hx = -std::sin(heading), hy = std::cos(heading);
        view.origin = {4.0f - 8.0f * hx, 4.0f - 8.0f * hy, 8.0f};
        view.axes.row[0] = {hy, -hx, 0.0f};
        view.axes.row[1] = {hx * s, hy * s, -s};
        view.axes.row[2] = {hx * s, hy * s, s};
        camera->Body_SetCoordinateSystem(view, 0);
        m_Scene->Scene_UpdateCamera();
    }
    static MAT_Vector3 At(SGS_Visual* v) { return v->Body_GetCoordinateSystem(0).origin; }
    static MAT_Matrix3 Turned(SGS_Visual* v) { return v->Body_GetCoordinateSystem(0).axes; }
    static bool Same(const MAT_Vector3& a, const MAT_Vector3& b, float eps = 1e-4f)
    {
        return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
    }
    // The item selected by a left release on it (gizmo mode 5).
    void Pick(SGS_Visual* v)
    {
        Click(v, false);
        ASSERT_EQ(m_Edit->NavigationEdit_GetPickedVisual(), v);
    }
    // The heading of a rotation's x row about the world z axis, in degrees.
    static float HeadingDegrees(const MAT_Matrix3& m)
    {
        return std::atan2(m.row[0].y, m.row[0].x) * 57.29578f;
    }
};
} // namespace

TEST_F(NavEditMove, TheDragModeFollowsTheLiftFlagTheHitControlAndTheOption)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    struct Case
    {
        bool lift;
        bool onItem; // else a press on nothing
        bool control;
        int32_t snapToItem;
        int32_t mode;
    };
    const Case cases[] = {
        {false, true, false, 0, SGS_NavigationEdit::DM_FLOOR_PLANE},
        {false, true, false, 1, SGS_NavigationEdit::DM_SNAP_TO_ITEM},
        {false, true, true, 1, SGS_NavigationEdit::DM_LIFT},
        {true, true, false, 1, SGS_NavigationEdit::DM_LIFT},
        {false, false, false, 0, SGS_NavigationEdit::DM_NO_PLANE},
        {false, false, true, 1, SGS_NavigationEdit::DM_NO_PLANE},
        {true, false, false, 0, SGS_NavigationEdit::DM_LIFT},
    };
    for (const Case& c : cases)
    {
        SetOption(u"snaptoitem", c.snapToItem);
        if (c.control) HoldControl(true);
        if (c.lift) m_Edit->NavigationEdit_ToggleLift();
        Click(c.onItem ? static_cast<SGS_Member*>(a) : nullptr, true);
        EXPECT_EQ(m_Edit->NavigationEdit_GetDragMode(), c.mode)
            << c.lift << c.onItem << c.control << c.snapToItem;
        if (c.lift) m_Edit->NavigationEdit_ToggleLift();
        if (c.control) HoldControl(false);
    }
}

TEST_F(NavEditMove, AFloorDragMovesTheSelectionRigidlyByTheGrabOffsetAndCommitsOneStep)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    SGS_Visual* b = Item(102, kOwnId, {5.0f, 2.0f, 0.0f});
    ASSERT_TRUE(a && b);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Pick(b);
    HoldControl(true);
    Click(a, false);
    HoldControl(false);
    ASSERT_EQ(Set().VisualSet_CountVisuals(), 2);
    ASSERT_EQ(m_Edit->NavigationEdit_GetPickedVisual(), a);
    // Grabbed at (2.5, 2.5), let go over (4.25, 3.75): both items move by (1.75, 1.25).
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    EXPECT_EQ(m_Edit->NavigationEdit_GetCurrentDragMode(), SGS_NavigationEdit::DM_FLOOR_PLANE);
    PointAt(MAT_Vector3{4.25f, 3.75f, 0.0f});
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_TRUE(Same(At(a), {3.75f, 3.25f, 0.0f}, 1e-3f)) << At(a).x << "," << At(a).y;
    EXPECT_TRUE(Same(At(b), {6.75f, 3.25f, 0.0f}, 1e-3f)) << At(b).x << "," << At(b).y;
    // Every plane move lands on multiples of 2^-16.
    PointAt(MAT_Vector3{4.3127f, 3.1911f, 0.0f});
    Drag(a, SGS_Member::ST_REPEATED);
    for (float v : {At(a).x, At(a).y, At(a).z}) EXPECT_EQ(v * 65536.0f, std::floor(v * 65536.0f)) << v;
    EXPECT_EQ(Set().VisualSet_GetColorMode(), SGS_NavigationEdit::CM_DRAGGED);
    Drag(a, SGS_Member::ST_LEFT);
    EXPECT_EQ(m_Edit->NavigationEdit_GetCurrentDragMode(), SGS_NavigationEdit::DM_NO_PLANE);
    EXPECT_EQ(m_Edit->NavigationEdit_GetUndoHistory().UndoHistory_GetLastUndoKind(nullptr),
              SGS_NavigationEdit::STEP_MOVE);
    EXPECT_EQ(m_Edit->NavigationEdit_CountPendingMoves(), 2);
    // Undo puts both back.
    m_Edit->NavigationEdit_UndoRedo(0);
    EXPECT_TRUE(Until(
        [&] {
            return Same(At(a), {2.0f, 2.0f, 0.0f}) && Same(At(b), {5.0f, 2.0f, 0.0f});
        },
        60));
}

TEST_F(NavEditMove, ControlMidDragLiftsAtThePointerAndReleasingItMovesOnTheFloorAgain)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 4.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    LookNorth();
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Pick(a);
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    PointAt(MAT_Vector3{3.5f, 5.5f, 0.0f});
    Drag(a, SGS_Member::ST_REPEATED);
    ASSERT_TRUE(Same(At(a), {3.0f, 5.0f, 0.0f}, 1e-3f)) << At(a).x << "," << At(a).y;
    // Control: the drag restarts on the upright plane through the point under the pointer; only the
    // height follows the pointer from there.
    HoldControl(true);
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_EQ(m_Edit->NavigationEdit_GetCurrentDragMode(), SGS_NavigationEdit::DM_LIFT);
    EXPECT_TRUE(Same(At(a), {3.0f, 5.0f, 0.0f}, 1e-3f));
    PointAt(MAT_Vector3{3.5f, 5.5f, 1.5f});
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_TRUE(Same(At(a), {3.0f, 5.0f, 1.5f}, 1e-3f)) << At(a).x << "," << At(a).y << "," << At(a).z;
    HoldControl(false);
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_EQ(m_Edit->NavigationEdit_GetCurrentDragMode(), SGS_NavigationEdit::DM_FLOOR_PLANE);
    Drag(a, SGS_Member::ST_LEFT);
}

TEST_F(NavEditMove, LookingAlongTheFloorMovesNothingAndAFloorItemIsNeverDragged)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Pick(a);
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    // The camera at the grab height, looking along the floor through the pointer.
    SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
    MAT_CoordinateSystem view = MAT_CoordinateSystem::GetStaticIdentity();
    view.origin = {-6.0f, 2.5f, 0.0f};
    view.axes.row[0] = {0.0f, -1.0f, 0.0f};
    view.axes.row[1] = {1.0f, 0.0f, 0.0f};
    view.axes.row[2] = {0.0f, 0.0f, 1.0f};
    camera->Body_SetCoordinateSystem(view, 0);
    PointAt(MAT_Vector3{40.0f, 2.5f, 0.0f});
    EXPECT_EQ(m_Edit->NavigationEdit_MoveOnPlane(), 0);
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_TRUE(Same(At(a), {2.0f, 2.0f, 0.0f}));
}

TEST_F(NavEditMove, GridSnappingRoundsEachAxisByItsStepAndAZeroStepLeavesTheAxis)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    Step(u"snappos", 0.5f, 0.0f, 0.25f);
    SetOption(u"snaptogrid", 1);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Pick(a);
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    PointAt(MAT_Vector3{3.2f, 3.1f, 0.0f});
    Drag(a, SGS_Member::ST_REPEATED);
    // x: 2.7 to the half step 2.5; y: 2.6 kept (to 2^-16).
    EXPECT_NEAR(At(a).x, 2.5f, 1e-6f);
    EXPECT_NEAR(At(a).y, 2.6f, 2e-5f);
    EXPECT_NE(At(a).y, 2.5f);
    Drag(a, SGS_Member::ST_LEFT);

    EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_RoundToStep(1.3f, 0.0f), 1.3f);
    EXPECT_EQ(SGS_NavigationEdit::NavigationEdit_RoundToStep(1.3f, 5e-7f), 1.3f);
    EXPECT_FLOAT_EQ(SGS_NavigationEdit::NavigationEdit_RoundToStep(1.13f, 0.25f), 1.25f);
    EXPECT_FLOAT_EQ(SGS_NavigationEdit::NavigationEdit_RoundToStep(-0.13f, 0.25f), -0.25f);
}

TEST_F(NavEditMove, AFreeTurnFollowsThePointerAndSnapsToWholeSteps)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    Pick(a);
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 4);
    Click(a, true);
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoHandle(), -1);
    PointerAt(100.0f, 50.0f);
    Drag(a, SGS_Member::ST_ENTERED);
    // 10 pointer units to the right: the turn about the world z by -10 degrees, (x, y) to
    // (x cos + y sin, y cos - x sin), takes the x row to (cos 10, sin 10).
    PointerAt(110.0f, 80.0f);
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_NEAR(HeadingDegrees(Turned(a)), 10.0f, 1e-3f);
    EXPECT_NEAR(Turned(a).row[2].z, 1.0f, 1e-6f);
    Drag(a, SGS_Member::ST_LEFT);

    // With "snaprot" z 45 only whole 45 degree steps: from 10, 40 shows as 45 and 15 as 0.
    Step(u"snaprot", 0.0f, 0.0f, 45.0f);
    SetOption(u"snaptogrid", 1);
    Click(a, true);
    PointerAt(100.0f, 50.0f);
    Drag(a, SGS_Member::ST_ENTERED);
    PointerAt(130.0f, 50.0f);
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_NEAR(HeadingDegrees(Turned(a)), 45.0f, 1e-3f);
    PointerAt(105.0f, 50.0f);
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_NEAR(HeadingDegrees(Turned(a)), 0.0f, 1e-3f);
    Drag(a, SGS_Member::ST_LEFT);
}

TEST_F(NavEditMove, NudgesFollowTheViewsQuadrantAndSnapToTheGrid)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Pick(a);
    const float pi = 3.14159265f;
    struct Case
    {
        float heading;
        MAT_Vector3 right; // where the Right arrow moves the item
    };
    const Case cases[] = {
        {0.0f, {0.025f, 0.0f, 0.0f}},
        {0.5f * pi, {0.0f, 0.025f, 0.0f}},
        {-0.5f * pi, {0.0f, -0.025f, 0.0f}},
        {pi, {-0.025f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        LookAlong(c.heading);
        const MAT_Vector3 before = At(a);
        Key(0x27);
        // The room keeps committed items a little above its floor: the height is not compared here.
        EXPECT_TRUE(Near(At(a) - before, c.right, 1e-4f))
            << c.heading << ": " << (At(a) - before).x << "," << (At(a) - before).y;
    }
    // Each press is its own undo step; the moves reach the server once they pause.
    EXPECT_EQ(m_Edit->NavigationEdit_GetUndoHistory().UndoHistory_GetLastUndoKind(nullptr),
              SGS_NavigationEdit::STEP_MOVE);
    LookAlong(0.0f);
    HoldControl(true);
    const MAT_Vector3 before = At(a);
    Key(0x26);
    EXPECT_TRUE(Same(At(a) - before, {0.0f, 0.0f, 0.025f}, 2e-3f)) << (At(a) - before).z;
    HoldControl(false);
    // One grid step that lands on the grid.
    Step(u"snappos", 0.25f, 0.25f, 0.25f);
    SetOption(u"snaptogrid", 1);
    a->Body_GetDynamics()->Body_SetTargetPosition({1.0f, 2.0f, 0.0f}, 0, 0.0f);
    a->Body_UpdateWorld();
    Key(0x27);
    EXPECT_TRUE(Near(At(a), {1.25f, 2.0f, 0.0f}, 1e-6f)) << At(a).x;
    Key(0x27);
    EXPECT_TRUE(Near(At(a), {1.5f, 2.0f, 0.0f}, 1e-6f)) << At(a).x;
    Lines();
    ASSERT_TRUE(Until([&] { return !LinesOf("itma").empty(); }, 90));
}

TEST_F(NavEditMove, NudgesNeedGizmoModeFiveAPickedItemThatIsNoFloorAndACamera)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    // Nothing picked.
    Key(0x27);
    EXPECT_TRUE(Same(At(a), {2.0f, 2.0f, 0.0f}));
    Pick(a);
    // The box gizmo (mode 4).
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    Key(0x27);
    EXPECT_TRUE(Same(At(a), {2.0f, 2.0f, 0.0f}));
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);
    // No camera.
    SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
    m_Scene->Scene_SetCamera(nullptr);
    Key(0x27);
    EXPECT_TRUE(Same(At(a), {2.0f, 2.0f, 0.0f}));
    m_Scene->Scene_SetCamera(camera);
    Key(0x27);
    EXPECT_TRUE(Near(At(a), {2.025f, 2.0f, 0.0f}, 1e-5f));
}

TEST_F(NavEditMove, SnappingOntoAnItemLiftsTheDraggedItemOntoItsSurfaceAndSkipsTheSelection)
{
    SGS_Visual* table = Item(201, kOwnId, {4.0f, 4.0f, 0.8f});
    SGS_Visual* a = Item(101, kOwnId, {1.0f, 1.0f, 0.0f});
    ASSERT_TRUE(table && a);
    SetOption(u"snaptoitem", 1);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Pick(a);
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    ASSERT_EQ(m_Edit->NavigationEdit_GetCurrentDragMode(), SGS_NavigationEdit::DM_SNAP_TO_ITEM);
    // Nothing under the pointer: the item stays.
    PointAt(MAT_Vector3{7.5f, 1.5f, 0.0f});
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_TRUE(Same(At(a), {1.0f, 1.0f, 0.0f}));
    // Over the table: on its top, 0.0051 above, upright and turned as before.
    PointAt(MAT_Vector3{4.3f, 4.6f, 0.8f});
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_TRUE(Same(At(a), {4.3f, 4.6f, 0.8051f}, 1e-3f)) << At(a).x << "," << At(a).y << "," << At(a).z;
    EXPECT_TRUE(Same(Turned(a).row[0], {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Same(Turned(a).row[2], {0.0f, 0.0f, 1.0f}));
    // Never onto itself: over its own square nothing is found.
    PointAt(At(a) + MAT_Vector3{0.5f, 0.5f, 0.0f});
    EXPECT_EQ(m_Edit->NavigationEdit_SnapToItem(), 0);
    Drag(a, SGS_Member::ST_LEFT);
    EXPECT_EQ(m_Edit->NavigationEdit_GetUndoHistory().UndoHistory_GetLastUndoKind(nullptr),
              SGS_NavigationEdit::STEP_MOVE);

    // With grid snapping the surface point's x and y are rounded first.
    Step(u"snappos", 0.5f, 0.5f, 0.0f);
    SetOption(u"snaptogrid", 1);
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    PointAt(MAT_Vector3{4.3f, 4.6f, 0.8f});
    Drag(a, SGS_Member::ST_REPEATED);
    EXPECT_TRUE(Same(At(a), {4.5f, 4.5f, 0.8051f}, 1e-3f)) << At(a).x << "," << At(a).y << "," << At(a).z;
    Drag(a, SGS_Member::ST_LEFT);
}

TEST(NavEditOrientation, TheUpAxisFollowsTheSurfaceTurningAboutTheCrossAxisOrTheNormal)
{
    const float pi = 3.14159265f;
    const float cone = 5.0f * pi / 180.0f;
    const MAT_Matrix3& identity = MAT_Matrix3::GetStaticIdentity();
    struct Case
    {
        const char* name;
        float tilt; // about the x axis, degrees
    };
    for (const Case& c : {Case{"30 degrees: about the cross axis", 30.0f},
                          Case{"3 degrees: about the normal", 3.0f}, Case{"120 degrees", 120.0f}})
    {
        const float t = c.tilt * pi / 180.0f;
        const MAT_Vector3 n{0.0f, -std::sin(t), std::cos(t)};
        const MAT_Matrix3 r =
            OrientationTransformer::OrientationTransformer_Align(cone, identity, 2, n * 3.0f);
        EXPECT_NEAR(MAT_Dot(r.row[2], n), 1.0f, 1e-4f) << c.name;
        // The x row stays where it was, square to the others.
        EXPECT_NEAR(r.row[0].x, 1.0f, 1e-3f) << c.name;
        EXPECT_NEAR(MAT_Dot(r.row[0], r.row[2]), 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(MAT_Dot(r.row[1], r.row[2]), 0.0f, 1e-4f) << c.name;
    }
    // Upright already: the start rotation comes back as it was, scale and turn included.
    MAT_Matrix3 start = identity;
    start.Matrix3_RotateZ(
        []
        {
            MAT_Angle a;
            a.Angle_Set(0.7f);
            return a;
        }());
    start.Matrix3_ScaleRows({2.0f, 2.0f, 2.0f});
    const MAT_Matrix3 kept =
        OrientationTransformer::OrientationTransformer_Align(cone, start, 2, {0.0f, 0.0f, 1.0f});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MAT_Vector3::Vector3_IsNearlyEqual(kept.row[i], start.row[i], 1e-6f));
    // Within the cone the rows keep the start's lengths and its turn about the normal.
    const MAT_Vector3 n{0.0f, -std::sin(0.05f), std::cos(0.05f)};
    const MAT_Matrix3 small = OrientationTransformer::OrientationTransformer_Align(cone, start, 2, n);
    EXPECT_NEAR(std::sqrt(small.row[0].Vector3_GetLengthSquared()), 2.0f, 1e-3f);
    EXPECT_NEAR(MAT_Dot(small.row[2], n), 2.0f, 1e-3f);
    EXPECT_NEAR(MAT_Dot(small.row[0], start.row[0]) / 4.0f, 1.0f, 2e-3f);
}

TEST_F(NavEditMove, ItemsTheRoomTakesAwayMidDragTurnOrNudgeLeaveNoLineAndNoDanglingState)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    SGS_Visual* b = Item(102, kOwnId, {5.0f, 2.0f, 0.0f});
    ASSERT_TRUE(a && b);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    // Mid floor drag.
    Pick(a);
    Click(a, true);
    Drag(a, SGS_Member::ST_ENTERED);
    PointAt(MAT_Vector3{3.5f, 2.5f, 0.0f});
    Drag(a, SGS_Member::ST_REPEATED);
    m_Room->ProcessMessage(W("itmd id=101"));
    DeleteNode(a);
    m_Factory.Factory_GarbageCollect();
    Drag(a, SGS_Member::ST_REPEATED);
    Drag(a, SGS_Member::ST_LEFT);
    EXPECT_EQ(m_Edit->NavigationEdit_GetPickedVisual(), nullptr);
    Key(0x27);
    // Mid turn of the other one, then gone too.
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    Pick(b);
    Click(b, true);
    Drag(b, SGS_Member::ST_ENTERED);
    m_Room->ProcessMessage(W("itmd id=102"));
    DeleteNode(b);
    m_Factory.Factory_GarbageCollect();
    Drag(b, SGS_Member::ST_REPEATED);
    Drag(b, SGS_Member::ST_LEFT);
    Frames(60);
    for (const std::string& line : Lines())
    {
        EXPECT_EQ(line.find("itma 101 "), std::string::npos) << line;
        EXPECT_EQ(line.find("itma 102 "), std::string::npos) << line;
    }
}
