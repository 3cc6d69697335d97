// The edit gizmo's parts and the room's signs: built once, shown by mode, placed around the picked
// item, and what a press on them hits; handle turns with snapping.
#include "scene/navigation/navigation_edit_world.h"

#include <cmath>

namespace
{
// Fixture for the gizmo tests: it serves the part meshes and hangs the grip mesh and colour nodes
// on the edit logic before any test calls EditModeOn, because the parts are built then. Tests that
// need loaded meshes check PartsLoaded first.
class NavEditGizmo : public NavigationEditWorld
{
protected:
    // The base SetUp must succeed first: on a fatal failure the macro returns here, so nothing
    // below runs on half-built members, and GoogleTest skips the test body.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(NavigationEditWorld::SetUp());
        Rights("put,pick,mod");
        // "gizmogrip" is the mesh that the "gripmesh" node below names; without it served, the
        // grips could not pass PartsLoaded.
        for (const char* mesh : {"axis2", "gizmogrip", "scene-view-front-000", "scene-view-back-000"})
            Serve(mesh, {{"m.msh", mesh_builders::MeshTextTurned()}});
        auto* grip = static_cast<DAB_String*>(m_Factory.Node_Create(u"dab_string", u"gripmesh", 0));
        grip->Value_SetCount(1);
        grip->String_SetValue(DAB_Text(u"gizmogrip.pakc"), 0);
        m_Edit->Node_ChildAttach(grip);
        auto* colors = static_cast<DAB_Vector3*>(m_Factory.Node_Create(u"dab_vector3", u"gripcolor", 0));
        colors->Value_SetCount(7);
        // Red is a tenth of the row number, so a part's colour tells which row it took: 0.4 means
        // row 4. Row 6 gets a blue far beyond the colour's bound so that clamping shows.
        for (int32_t row = 0; row < 7; ++row)
            colors->Vector3_SetValue(0.1 * row, 0.5, row == 6 ? 2e38 : 1.0, row);
        m_Edit->Node_ChildAttach(colors);
    }
    // Null for an index without a part, as 14 to 19 are, so callers that are not sure of the index
    // must check.
    SGS_Visual* Part(int32_t i) { return m_Edit->NavigationEdit_GetGizmoPart(i); }
    // The part's last show (0) or hide (1) request and its fade.
    static std::pair<int32_t, float> Fade(SGS_Visual* v)
    {
        INT_ShowHide* fade = v->Member_GetShowHide();
        // A pending request counts before the active one; kind 2 in the pending slot means there
        // is none, and only then is the active one read.
        const INT_ShowHide::Request& r =
            fade->ShowHide_GetPending().kind != 2 ? fade->ShowHide_GetPending() : fade->ShowHide_GetActive();
        return {r.kind, r.duration};
    }
    bool PartsLoaded()
    {
        // The first and last index of each group: arrows 0 to 5, grips 6 to 11, rings 12 and 13,
        // signs 20 and 21. A missing part returns false before LoadFor could be handed a null.
        for (int32_t i : {0, 5, 6, 11, 12, 13, 20, 21})
            if (!Part(i) || !LoadFor(Part(i))) return false;
        return true;
    }
    // Compares axis by axis with a strict bound; a NaN component fails the comparison, so it never
    // counts as the same.
    static bool Same(const MAT_Vector3& a, const MAT_Vector3& b, float eps = 1e-4f)
    {
        return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
    }
    // Puts the camera south of the room, looking north and 45 degrees down: from (4, -4, 8), eight
    // units north and eight down lead to (4, 4, 0), the middle of the floor.
    void LookNorth()
    {
        SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
        MAT_CoordinateSystem view = MAT_CoordinateSystem::GetStaticIdentity();
        // The square root of one half keeps the two tilted rows at unit length and square to each
        // other, as a rotation needs.
        const float s = std::sqrt(0.5f);
        view.origin = {4.0f, -4.0f, 8.0f};
        view.axes.row[0] = {1.0f, 0.0f, 0.0f};
        view.axes.row[1] = {0.0f, s, -s};
        view.axes.row[2] = {0.0f, s, s};
        camera->Body_SetCoordinateSystem(view, 0);
        m_Scene->Scene_UpdateCamera();
    }
};
} // namespace

TEST_F(NavEditGizmo, ThePartsAreBuiltOnceWithTheirNamesMeshesAndColourRows)
{
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    struct Row
    {
        int32_t index;
        const char16_t* name;
        int32_t colorRow; // -1: none
    };
    // Opposite parts share a colour row. Arrows take the even rows and grips the odd ones: grip 9
    // is the fourth grip, so in the second pair, and takes row 3. Both rings take row 6.
    const Row rows[] = {{0, u"axis0", 0},
                        {1, u"axis1", 0},
                        {2, u"axis2", 2},
                        {3, u"axis3", 2},
                        {4, u"axis4", 4},
                        {5, u"axis5", 4},
                        {6, u"grip6", 1},
                        {7, u"grip7", 1},
                        {8, u"grip8", 3},
                        {9, u"grip9", 3},
                        {10, u"grip10", 5},
                        {11, u"grip11", 5},
                        {12, u"axis12", 6},
                        {13, u"axis13", 6},
                        {20, u"frontbacksign20", -1},
                        {21, u"frontbacksign21", -1}};
    for (const Row& r : rows)
    {
        SGS_Visual* part = Part(r.index);
        ASSERT_NE(part, nullptr) << r.index;
        // The lookup by name must give the very object that the index gives, not just one of the
        // same kind.
        EXPECT_EQ(m_Scene->FindMember<SGS_Visual>(r.name, m_Edit), part) << r.index;
        EXPECT_EQ(part->Visual_GetKind(), SGS_Visual::VK_VIEWER_DUMMY);
        // The signs have no colour row and are not hidden at first, so the remaining checks do not
        // apply to them.
        if (r.colorRow < 0) continue;
        // Built hidden (the signs show at once in edit mode).
        EXPECT_EQ(Fade(part).first, 1) << r.index;
        const PIG_Color::RGBA_F32& c = part->Member_GetColor(0);
        EXPECT_FLOAT_EQ(c.r, 0.1f * r.colorRow) << r.index;
        EXPECT_FLOAT_EQ(c.g, 0.5f);
        // Clamped to the colour's bound.
        EXPECT_FLOAT_EQ(c.b, r.colorRow == 6 ? 1.0633823e37f : 1.0f);
        EXPECT_FLOAT_EQ(c.a, 1.0f);
    }
    // The indices between the rings and the signs stay empty.
    for (int32_t i = 14; i < 20; ++i) EXPECT_EQ(Part(i), nullptr);
    for (const Row& r : rows)
        for (const Row& q : rows)
        {
            // Looks at each pair once, 120 pairs for the 16 parts; an equal pair would mean one
            // visual stored under two indices.
            if (r.index < q.index)
            {
                EXPECT_NE(Part(r.index), Part(q.index)) << r.index << " " << q.index;
            }
        }
    EXPECT_TRUE(Part(20)->Visual_GetFlags() & SGS_Visual::VF_NOT_PICKABLE_PARENT);
    // The mesh may still be on its way or already in place at this point, so either one counts.
    EXPECT_TRUE(Part(0)->Visual_GetRequestedAsset() != nullptr ||
                Part(0)->Visual_GetCurrentAsset() != nullptr);
    ASSERT_TRUE(PartsLoaded());
    // Ring 13 is ring 12 upside down.
    EXPECT_TRUE(Same(Part(13)->Body_GetCoordinateSystem(0).axes.row[2], {0.0f, 0.0f, -1.0f}, 1e-5f));

    // A second switch into edit mode keeps the parts and asks for no mesh.
    SGS_Visual* first = Part(0);
    // The switch is a toggle: this call leaves edit mode, so that EditModeOn has to enter it a
    // second time.
    m_Edit->NavigationEdit_SwitchEditMode();
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    EXPECT_EQ(Part(0), first);
    // These four are among the parts PartsLoaded has just confirmed, so a request seen here would
    // be a new one.
    for (int32_t i : {0, 6, 12, 20}) EXPECT_EQ(Part(i)->Visual_GetRequestedAsset(), nullptr) << i;
}

TEST_F(NavEditGizmo, ModesShowTheirPartsAndAxisButtonsHideOnlyTheRings)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    ASSERT_TRUE(PartsLoaded());
    // The second argument is false for a release and true for a press; the release on an item is
    // what picks it.
    Click(a, false);
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);
    // Asked to show with the quick fade (a visual not drawn yet keeps the show pending), or to hide.
    const auto shown = [&](int32_t first, int32_t last, int32_t on)
    {
        for (int32_t i = first; i <= last; ++i)
        {
            SGS_Visual* part = Part(i);
            const uint32_t flags = part->Visual_GetFlags();
            // The two sides differ in strictness: a show must carry the 0.02 fade unless it is
            // still pending, while a hide passes with any duration.
            const bool showing =
                on == 0 ? (flags & SGS_Visual::VF_SHOW_PENDING) || Fade(part) == std::make_pair(0, 0.02f)
                        : (flags & SGS_Visual::VF_HIDE_PENDING) || Fade(part).first == 1;
            if (!showing)
            {
                ADD_FAILURE() << "part " << i << " flags " << std::hex << flags << std::dec << " fade "
                              << Fade(part).first << "/" << Fade(part).second;
                return false;
            }
        }
        return true;
    };
    // Mode 5 shows the rings alone, mode 4 the arrows and grips alone, so each toggle must swap
    // the two groups.
    EXPECT_TRUE(shown(12, 13, 0));
    EXPECT_TRUE(shown(0, 11, 1));
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 4);
    EXPECT_TRUE(shown(0, 11, 0));
    EXPECT_TRUE(shown(12, 13, 1));
    // An axis button: mode 0 to 3, the rings hidden and the arrows and grips left as they were.
    const auto arms = [&]
    {
        std::vector<std::string> state;
        for (int32_t i = 0; i < 12; ++i)
        {
            const INT_ShowHide::Request& r = Part(i)->Member_GetShowHide()->ShowHide_GetPending();
            state.push_back(std::to_string(r.kind) + "/" + std::to_string(r.duration) + "/" +
                            std::to_string(Part(i)->Visual_GetFlags() & 0xC0000u));
        }
        return state;
    };
    for (int32_t axis = 0; axis < 4; ++axis)
    {
        // Taken anew for each axis, right before the press, so the comparison covers the press
        // alone and not the release at the end of the loop.
        const std::vector<std::string> before = arms();
        m_Edit->NavigationEdit_SetAxisButton(axis, 1);
        EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), axis);
        EXPECT_EQ(arms(), before) << axis;
        EXPECT_TRUE(shown(12, 13, 1));
        m_Edit->NavigationEdit_SetAxisButton(axis, 0);
    }
    // Releasing an axis button leads to mode 5, although mode 4 was set before the first press.
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 5);
    EXPECT_TRUE(shown(12, 13, 0));
    m_Edit->NavigationEdit_SetGizmoMode(SGS_NavigationEdit::GIZMO_HIDDEN);
    EXPECT_TRUE(shown(0, 13, 1));
}

TEST_F(NavEditGizmo, ArrowsAndGripsReachOverTheItemsBoxAndTheRingsStayAtTheirHeight)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 3.0f, 0.8f});
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    Click(a, false);
    // The rings at the pivot's x and y, at the height 1.5 whatever the item's.
    for (int32_t i : {12, 13})
    {
        EXPECT_TRUE(Same(Part(i)->Body_GetCoordinateSystem(0).origin, {2.0f, 3.0f, 1.5f})) << i;
        EXPECT_TRUE(Same(Part(i)->Body_GetScale(0), {1.75f, 1.75f, 1.5f})) << i;
    }
    // The box gizmo: the item's square spans (0, 0, 0) to (1, 1, 0) from its pivot; each arrow is the
    // box's reach on its side plus 0.25 long, its grip at its tip at the scale 1.4.
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    const MAT_Vector3 o{2.0f, 3.0f, 0.8f};
    struct Arm
    {
        float length;
        MAT_Vector3 tip;
    };
    // In the order -x, +x, -y, +y, -z, +z. The pivot is a corner of the flat square, so the reach
    // is 1 towards +x and +y and 0 elsewhere: 1 + 0.25 = 1.25 against 0 + 0.25 = 0.25.
    const Arm arms[6] = {{0.25f, {-0.25f, 0.0f, 0.0f}}, {1.25f, {1.25f, 0.0f, 0.0f}},
                         {0.25f, {0.0f, -0.25f, 0.0f}}, {1.25f, {0.0f, 1.25f, 0.0f}},
                         {0.25f, {0.0f, 0.0f, -0.25f}}, {0.25f, {0.0f, 0.0f, 0.25f}}};
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(Same(Part(i)->Body_GetCoordinateSystem(0).origin, o)) << i;
        // Only the z scale carries the length, so a longer arrow does not get thicker.
        EXPECT_TRUE(Same(Part(i)->Body_GetScale(1), {1.0f, 1.0f, arms[i].length})) << i;
        // An arrow points along its own z row, which has unit length, so row times length is the
        // tip seen from the pivot.
        EXPECT_TRUE(Same(Part(i)->Body_GetCoordinateSystem(0).axes.row[2] * arms[i].length, arms[i].tip))
            << i;
        // The grip of arrow i is part i + 6. For arrow 1 the tip is (2 + 1.25, 3, 0.8), so grip 7
        // stands at (3.25, 3, 0.8).
        EXPECT_TRUE(Same(Part(i + 6)->Body_GetCoordinateSystem(0).origin, o + arms[i].tip)) << i;
        EXPECT_TRUE(Same(Part(i + 6)->Body_GetScale(1), {1.4f, 1.4f, 1.4f})) << i;
    }
}

TEST_F(NavEditGizmo, TheSignsStandBeforeAndBehindTheRoomWhileEditing)
{
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    ASSERT_TRUE(PartsLoaded());
    m_Edit->NavigationEdit_PlaceSigns();
    // The room grid spans (0, 0, 0) to (8, 8, 4).
    SGS_Visual* front = Part(20);
    SGS_Visual* back = Part(21);
    // Both signs stand at the middle of the room's width, x = 4, on the floor and one unit outside
    // it: 0 - 1 = -1 in front and 8 + 1 = 9 behind.
    EXPECT_TRUE(Same(front->Body_GetCoordinateSystem(0).origin, {4.0f, -1.0f, 0.0f}));
    EXPECT_TRUE(Same(back->Body_GetCoordinateSystem(0).origin, {4.0f, 9.0f, 0.0f}));
    // The x rows are opposite, so the two signs are turned half a circle from each other.
    EXPECT_TRUE(Same(front->Body_GetCoordinateSystem(0).axes.row[0], {-1.0f, 0.0f, 0.0f}, 1e-5f));
    EXPECT_TRUE(Same(back->Body_GetCoordinateSystem(0).axes.row[0], {1.0f, 0.0f, 0.0f}, 1e-5f));
    EXPECT_EQ(Fade(front), std::make_pair(0, 0.02f));
    EXPECT_EQ(Fade(back), std::make_pair(0, 0.02f));
    m_Edit->NavigationEdit_SwitchEditMode();
    EXPECT_EQ(Fade(front), std::make_pair(1, 0.02f));
    EXPECT_EQ(Fade(back), std::make_pair(1, 0.02f));
    // The exact comparison with zero needs the fade to run to its end, not merely to be requested.
    EXPECT_TRUE(Until([&] { return front->Member_GetVisibility() == 0.0f; }, 30));
}

TEST_F(NavEditGizmo, PressesOnPartsRecordTheirHitKindAndHandle)
{
    SGS_Visual* a = Item(101, kOwnId, {2.0f, 2.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    ASSERT_TRUE(PartsLoaded());
    Click(a, false);
    Frames(10);
    // Ring 12 faces the camera above.
    Click(Part(12), true);
    EXPECT_EQ(m_Edit->NavigationEdit_GetHitKind(), SGS_NavigationEdit::HK_RING);
    // Handles 0 to 5 belong to the arrows; a ring reports 6, and a press on it starts a lift.
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoHandle(), 6);
    EXPECT_EQ(m_Edit->NavigationEdit_GetDragMode(), SGS_NavigationEdit::DM_LIFT);
    Click(a, false);
    // From mode 5 to mode 4: the arrows and grips must be showing before they can be pressed.
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    Frames(10);
    Click(Part(5), true);
    EXPECT_EQ(m_Edit->NavigationEdit_GetHitKind(), SGS_NavigationEdit::HK_GIZMO);
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoHandle(), 5);
    EXPECT_EQ(m_Edit->NavigationEdit_GetDragMode(), SGS_NavigationEdit::DM_NO_PLANE);
    Click(Part(11), true);
    EXPECT_EQ(m_Edit->NavigationEdit_GetHitKind(), SGS_NavigationEdit::HK_GIZMO);
    // A grip reports the handle of its arrow, 11 - 6 = 5, so pressing either one does the same.
    EXPECT_EQ(m_Edit->NavigationEdit_GetGizmoHandle(), 5);
    // A press on a part arms the drag of the picked item.
    EXPECT_TRUE(m_Edit->NavigationEdit_GetEditFlags() & SGS_NavigationEdit::EF_DRAG_ARMED);
}

TEST_F(NavEditGizmo, AHandleTurnWithSnappingTurnsInWholeStepsOnceHalfAStepIsReached)
{
    SGS_Visual* a = Item(101, kOwnId, {3.0f, 3.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    auto* steps = static_cast<DAB_Vector3*>(m_Factory.Node_Create(u"dab_vector3", u"snaprot", 0));
    steps->Value_SetCount(1);
    // Only the z step is 45. Were the x or y step used for this upright arrow, half a step would
    // be 45 and the 30 px move below would turn nothing.
    steps->Vector3_SetValue(90.0, 90.0, 45.0, 0);
    m_Edit->Node_ChildAttach(steps);
    static_cast<DAB_S32*>(m_Options->Node_GetChild(u"snaptogrid", 0))->S32_SetValue(1, 0);
    LookNorth();
    ASSERT_NO_FATAL_FAILURE(EditModeOn());
    ASSERT_TRUE(PartsLoaded());
    m_Edit->NavigationEdit_ToggleBoxGizmo();
    Click(a, false);
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoMode(), 4);
    Frames(10);
    // Arrow 5 points up: on the screen it runs upwards, so the pointer's move to the right is the
    // distance from its line, one degree per pixel.
    SGS_Visual* arrow = Part(5);
    Click(arrow, true);
    ASSERT_EQ(m_Edit->NavigationEdit_GetGizmoHandle(), 5);
    // A drag runs through three transitions: ST_ENTERED begins it, ST_REPEATED is one pointer
    // step, and ST_LEFT ends it.
    m_Scene->MemberDragged.Event_Fire(arrow, SGS_Member::ST_ENTERED, SGS_ScenePick::BT_LEFT);
    const MAT_Vector2 start = m_Scene->Scene_GetPick().m_Position;
    const auto heading = [&]
    {
        // The heading of the item's x row in degrees. atan2 wraps at 180, which the largest
        // expected turn of 90 stays clear of.
        const MAT_Matrix3& m = a->Body_GetCoordinateSystem(0).axes;
        return std::atan2(m.row[0].y, m.row[0].x) * 57.29578f;
    };
    struct Move
    {
        float dx;
        float heading;
    };
    // The first step sets the base; 20 px is less than half of 45: nothing; 30 px: one step and the
    // base moves on; 10 px more: nothing; 40 px more: the next step.
    for (const Move& m :
         {Move{0.0f, 0.0f}, Move{20.0f, 0.0f}, Move{30.0f, 45.0f}, Move{40.0f, 45.0f}, Move{70.0f, 90.0f}})
    {
        // dx counts from the start position, not from the previous move, and y is held so that
        // only the sideways distance changes. Half a step is 22.5: 20 stays below it, 30 passes
        // it.
        m_Scene->Scene_GetPick().m_Position = {start.x + m.dx, start.y};
        m_Scene->MemberDragged.Event_Fire(arrow, SGS_Member::ST_REPEATED, SGS_ScenePick::BT_LEFT);
        EXPECT_NEAR(heading(), m.heading, 1e-2f) << m.dx;
    }
    m_Scene->MemberDragged.Event_Fire(arrow, SGS_Member::ST_LEFT, SGS_ScenePick::BT_LEFT);
    // A handle turn is recorded under the same undo kind as a move.
    EXPECT_EQ(m_Edit->NavigationEdit_GetUndoHistory().UndoHistory_GetLastUndoKind(nullptr),
              SGS_NavigationEdit::STEP_MOVE);
}
