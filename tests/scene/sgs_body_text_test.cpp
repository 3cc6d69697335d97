/*
 * Writes movement texts with a body in one scene and applies them to a body in a second scene,
 * then checks where that second body ends up. Only the comma-separated text passes between the
 * two: its first digit picks the kind (0 place, 1 timed move, 2 move on the floor, 3 walk, 4 walk
 * that follows the floor) and the remaining fields depend on that kind. Applying a text does not
 * report completion by itself; the second scene has to be run, and the recorder then counts
 * "completed" events. The room fixture adds a grid to both scenes, with optional floors and walls,
 * for path finding and floor heights.
 */
#include "body_world.h"

#include "render/material/dob_screen.h"
#include "render/mesh/vox_path_search.h"
#include "scene/ady_body.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A writer in the first scene and, standing for another client, a reader in a second one.
class TextTest : public BodyWorld
{
protected:
    void SetUp() override
    {
        BodyWorld::SetUp();
        m_Other = MakeScene(14, u"scene-2");
        ASSERT_NE(m_Other, nullptr);
        Beat(m_Other, 0);
        m_Writer = MakeBody(u"writer");
        m_Reader = MakeBody(u"reader", m_Other);
        ASSERT_NE(m_Writer, nullptr);
        ASSERT_NE(m_Reader, nullptr);
        // Only the reader is watched, so every "completed" count in these tests is about the
        // receiving side. The count is cumulative until a test clears m_Events.
        m_Recorder.WatchBody(m_Reader);
    }

    static MOS_StringT<24, 1> Text(const char* s)
    {
        MOS_StringT<24, 1> t;
        t = s;
        return t;
    }

    // Refers to the reader's current placement rather than a snapshot; copy it where a value from
    // before a step is needed.
    const MAT_CoordinateSystem& Placed() const { return m_Reader->Body_GetCoordinateSystem(0); }

    SGS_Scene* m_Other = nullptr;
    TST_WatchedBody* m_Writer = nullptr;
    TST_WatchedBody* m_Reader = nullptr;
};

void ExpectSamePlacement(const MAT_CoordinateSystem& a, const MAT_CoordinateSystem& b)
{
    // Axis entries get a wider tolerance than positions because they have been through Euler
    // angles and text.
    EXPECT_NEAR(a.origin.x, b.origin.x, 1e-5f);
    EXPECT_NEAR(a.origin.y, b.origin.y, 1e-5f);
    EXPECT_NEAR(a.origin.z, b.origin.z, 1e-5f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(a.axes.row[i].x, b.axes.row[i].x, 1e-4f) << i;
        EXPECT_NEAR(a.axes.row[i].y, b.axes.row[i].y, 1e-4f) << i;
        EXPECT_NEAR(a.axes.row[i].z, b.axes.row[i].z, 1e-4f) << i;
    }
}
} // namespace

TEST_F(TextTest, TheKindIsTheFirstDigit)
{
    const struct
    {
        const char* text;
        int32_t kind;
    } cases[] = {{"", 5}, {"5,1", 5}, {"9", 5}, {"z", 5}, {"0,1,2,3,4", 0}, {"4,1", 4}, {"/", -1}, {" ", -16}};
    for (const auto& c : cases) EXPECT_EQ(SGS_Body::Body_GetMovementTextKind(Text(c.text)), c.kind) << c.text;
}

TEST_F(TextTest, PlacementsAndTurnsTravelToAnotherClient)
{
    MAT_Angle pitch, roll, heading;
    pitch.Angle_Set(0.2f);
    roll.Angle_Set(-0.1f);
    heading.Angle_Set(0.7f);
    // All three angles and the height are non-zero, so a field that is lost or swapped on the way
    // shows up in the comparisons below.
    m_Writer->Body_SetCoordinateSystem({{1.5f, -2.25f, 0.5f}, MAT_Matrix3::Matrix3_SetEulerAngles(heading, pitch, roll)},
                                       0);
    MOS_StringT<24, 1> text;

    // Kind 1: the whole placement over the duration.
    ASSERT_EQ(m_Writer->Body_WriteCurrentPlacementText(0.5f, 0, text), 1);
    EXPECT_EQ(SGS_Body::Body_GetMovementTextKind(text), 1);
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(text, 0.0f), 1);
    // Half a second is 15 ticks at 30 per second: ten ticks must leave the move unfinished and
    // twenty must finish it.
    Run(10, m_Other);
    EXPECT_EQ(m_Recorder.Count("completed"), 0);
    Run(10, m_Other);
    EXPECT_EQ(m_Recorder.Count("completed"), 1);
    ExpectSamePlacement(Placed(), m_Writer->Body_GetCoordinateSystem(0));
    // Ten more ticks show that a finished motion reports completion once and not on every later
    // tick.
    Run(10, m_Other);
    EXPECT_EQ(m_Recorder.Count("completed"), 1);

    // Kind 2: pitch dropped, z on the floor (no grid: 0).
    ASSERT_EQ(m_Writer->Body_WriteCurrentPlacementText(0.2f, 1, text), 1);
    EXPECT_EQ(SGS_Body::Body_GetMovementTextKind(text), 2);
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(text, 0.0f), 1);
    Run(10, m_Other);
    EXPECT_EQ(m_Recorder.Count("completed"), 2);
    EXPECT_EQ(Placed().origin.z, 0.0f);
    MAT_Angle h, p, r;
    Placed().axes.Matrix3_GetEulerAngles(&h, &p, &r);
    EXPECT_NEAR(h.angle, 0.7f, 1e-4f);
    EXPECT_NEAR(p.angle, 0.0f, 1e-4f);
    EXPECT_NEAR(r.angle, -0.1f, 1e-4f);

    // Kind 0 places at once; completed at the next tick.
    ASSERT_EQ(m_Writer->Body_WritePlaceText(3.0f, 4.0f, 0.0f, -1.0f, text), 1);
    // The fields of kind 0 are the kind, x, y, z and heading; there is no duration.
    EXPECT_EQ(std::u16string(text.StringMemory_GetText()), u"0,3.0,4.0,0.0,-1.0");
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(text, 0.0f), 1);
    Run(1, m_Other);
    EXPECT_EQ(m_Recorder.Count("completed"), 3);
    EXPECT_EQ(Placed().origin.x, 3.0f);
    Placed().axes.Matrix3_GetEulerAngles(&h, &p, &r);
    EXPECT_NEAR(h.angle, -1.0f, 1e-4f);

    // A turn towards a point keeps the position and faces the point.
    m_Writer->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    // Heading 0 looks along +y, so a point on the -x side is a positive quarter turn. The text
    // carries the writer's position too, which is why the reader, last placed at x = 3, ends at x
    // = 0.
    ASSERT_EQ(m_Writer->Body_WriteTurnTowardsText({-1.0f, 0.0f, 0.0f}, 0.3f, 0, text), 1);
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(text, 0.0f), 1);
    Run(12, m_Other);
    Placed().axes.Matrix3_GetEulerAngles(&h, &p, &r);
    EXPECT_NEAR(h.angle, MAT_kHalfPi, 1e-4f);
    EXPECT_NEAR(Placed().origin.x, 0.0f, 1e-6f);
}

TEST_F(TextTest, AnOldMoveIsAppliedAtOnce)
{
    // The last field is the duration and the second argument is the age of the text. At an age of
    // 2.5 s a 2 s move is already over, so the reader stands at the end before any tick; only the
    // event waits for the next one.
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(Text("1,2.0,0.0,0.0,0.0,0.0,1.0,2.0"), 2.5f), 1);
    EXPECT_EQ(Placed().origin.x, 2.0f);
    EXPECT_EQ(m_Recorder.Count("completed"), 0);
    Run(1, m_Other);
    EXPECT_EQ(m_Recorder.Count("completed"), 1);
    MAT_Angle h, p, r;
    Placed().axes.Matrix3_GetEulerAngles(&h, &p, &r);
    EXPECT_NEAR(h.angle, 1.0f, 1e-4f);
}

TEST_F(TextTest, ALaterTextReplacesTheMotionThatCompletes)
{
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(Text("1,2.0,0.0,0.0,0.0,0.0,0.0,1.0"), 0.0f), 1);
    Run(5, m_Other);
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(Text("1,-2.0,0.0,0.0,0.0,0.0,0.0,0.5"), 0.0f), 1);
    // Forty ticks outlast both moves (30 and 15 ticks), so a first move that was still alive would
    // have added a second completion.
    Run(40, m_Other);
    EXPECT_EQ(m_Recorder.Count("completed"), 1);
    EXPECT_EQ(Placed().origin.x, -2.0f);
}

namespace
{
// Both clients stand in the same room: a grid of 8 by 8 cells of 1 (a map of eighths from -1 to 9)
// with walls of grid objects.
class RoomTextTest : public TextTest
{
protected:
    // The object keeps a pointer to the shape beside it, and the grid is given a pointer to the
    // object. Both addresses must stay fixed, so walls are allocated one by one and m_Walls holds
    // owning pointers that may move when it grows.
    struct Wall
    {
        ADY_GridObject object;
        ADY_GridObject::Shape shape;
    };

    void SetUp() override
    {
        TextTest::SetUp();
        m_Grids[0] = MakeGrid(m_Scene);
        m_Grids[1] = MakeGrid(m_Other);
        ASSERT_NE(m_Grids[0], nullptr);
        ASSERT_NE(m_Grids[1], nullptr);
    }

    void TearDown() override
    {
        // The walls go first, while the scenes with the grids that were given their addresses have
        // not been torn down.
        m_Walls.clear();
        TextTest::TearDown();
    }

    static SGS_Grid* MakeGrid(SGS_Scene* scene)
    {
        SGS_Grid* grid = scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
        if (!grid) return nullptr;
        grid->Grid_SetCells(8, 8, 1.0f, 1.0f);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(grid->Grid_SetBox({0.0f, 0.0f, 0.0f}, {8.0f, 8.0f, 2.0f}), 1);
        return grid;
    }

    // A flat floor at the height in both rooms.
    void SetFloor(float height)
    {
        for (SGS_Grid* grid : m_Grids)
        {
            GEO_HeightField& field = grid->Grid_GetPlacementGrid().Grid_GetMap()->GridMap_GetHeightField();
            // Starts at (-1, -1) and reaches 10 along each axis, which covers the whole map from
            // -1 to 9. A failing ASSERT leaves only this helper; the calling test goes on.
            ASSERT_TRUE(field.HeightField_Setup(2, 2, -1.0f, -1.0f, height, 10.0f, 10.0f, 1.0f));
        }
    }

    // A wall over [x0, x1] x [y0, y1] in both rooms (or only the first).
    void AddWall(float x0, float y0, float x1, float y1, bool bothRooms = true)
    {
        for (int32_t room = 0; room < (bothRooms ? 2 : 1); ++room)
        {
            auto wall = std::make_unique<Wall>();
            wall->shape.resize(1);
            // Wall cells are 1/16, half a map cell, and rounding up gives even a thin wall one
            // cell: a width of 0.06 is 0.96 cells and becomes 1. A 7 by 1 wall gets 112 by 16.
            const int32_t nx = int32_t(std::ceil((x1 - x0) / 0.0625f)), ny = int32_t(std::ceil((y1 - y0) / 0.0625f));
            ASSERT_TRUE(wall->shape[0].Grid_Setup(nx, ny, 1, {0.0f, 0.0f, 0.5f}, {x1 - x0, y1 - y0, 1.0f}, 0));
            for (int32_t i = 0; i < nx; ++i)
                for (int32_t j = 0; j < ny; ++j) wall->shape[0].Grid_SetSolid({i, j, 0}, true);
            wall->object.GridObject_SetShape(&wall->shape);
            // The shape is built from a local corner at 0; this placement moves it to (x0, y0).
            wall->object.GridObject_SetCoordinateSystem({{x0, y0, 0.0f}, MAT_Matrix3::GetStaticIdentity()});
            m_Grids[room]->Grid_GetPlacementGrid().Grid_AddObject(&wall->object);
            m_Walls.push_back(std::move(wall));
        }
    }

    // World centre of a map cell of 1/8, counted from the map corner at -1: index 16 gives -1 +
    // 16.5 * 0.125 = 1.0625.
    static MAT_Vector3 CellCentre(int32_t x, int32_t y) { return {-1.0f + (x + 0.5f) * 0.125f, -1.0f + (y + 0.5f) * 0.125f, 0.0f}; }

    std::string Field(const MOS_StringT<24, 1>& text, int32_t index)
    {
        // Field 0 is the kind. For the last field find returns npos and substr stops at the end of
        // the text. The index must exist: beyond the last comma npos + 1 wraps to 0 and the search
        // starts over at the first field.
        const std::u16string s(text.StringMemory_GetText());
        size_t at = 0;
        for (int32_t i = 0; i < index; ++i) at = s.find(u',', at) + 1;
        return Narrow(s.substr(at, s.find(u',', at) - at).c_str());
    }

    SGS_Grid* m_Grids[2] = {nullptr, nullptr};
    std::vector<std::unique_ptr<Wall>> m_Walls;
};
} // namespace

TEST_F(RoomTextTest, AWalkAroundAWallTravelsToAnotherClient)
{
    SetFloor(0.25f);
    AddWall(-1.0f, 3.5f, 6.0f, 4.5f);
    for (int32_t floor : {1, 0})
    {
        SCOPED_TRACE(floor);
        m_Writer->Body_SetPosition({1.0f, 1.0f, 0.0f}, 0);
        ASSERT_EQ(m_Reader->Body_ApplyMovementText(Text("0,1.0,1.0,0.0,0.0"), 0.0f), 1);
        Run(2, m_Other);
        // The text asked for z = 0, yet the reader stands at 0.25: a placed body is put on the
        // floor of its own room.
        EXPECT_EQ(Placed().origin.z, 0.25f);
        // The placement has reported its own completion, which would end the walking loop below
        // before its first tick.
        m_Recorder.m_Events.clear();

        MOS_StringT<24, 1> text;
        VOX_Path path;
        // The wall leaves a gap only beyond x = 6, so the path must go round that end. The fourth
        // argument, 1, asks for a walk or nothing, with no turn as a substitute.
        ASSERT_EQ(m_Writer->Body_WriteWalkText({1.0f, 7.0f, 0.0f}, 4.0f, floor, 1, text, &path), 1);
        EXPECT_EQ(SGS_Body::Body_GetMovementTextKind(text), floor ? 4 : 3);
        EXPECT_EQ(Field(text, 1), "4.0");
        EXPECT_GE(path.m_Cells.size(), 2u);
        ASSERT_EQ(m_Reader->Body_ApplyMovementText(text, 0.0f), 1);
        // At most 240 ticks, 8 seconds, so a walk that never completes fails the count below
        // instead of hanging the test.
        for (int32_t i = 0; i < 30 * 8 && !m_Recorder.Count("completed"); ++i)
        {
            Run(1, m_Other);
            const MAT_Vector3& p = Placed().origin;
            // Checked at every tick, against the wall shrunk by 0.1 so that brushing its edge is
            // allowed.
            EXPECT_FALSE(p.x < 5.9f && p.y > 3.6f && p.y < 4.4f) << p.x << " " << p.y;
        }
        EXPECT_EQ(m_Recorder.Count("completed"), 1);
        EXPECT_NEAR(Placed().origin.x, 1.0f, 1e-3f);
        EXPECT_NEAR(Placed().origin.y, 7.0f, 1e-3f);
        Run(10, m_Other);
        // Floor following keeps the walker on the floor; without it the path's own height stays.
        if (floor)
        {
            EXPECT_NEAR(Placed().origin.z, 0.25f, 1e-4f);
        }
        EXPECT_EQ(m_Recorder.Count("completed"), 1);
    }
}

// The whole road: a walk text written in one room is walked round the wall in the other, onto the
// floor, while that room's camera orbits the walker at a fixed distance.
TEST_F(RoomTextTest, AWalkerArrivesOnTheFloorWhileTheCameraOrbitsIt)
{
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    // The screen is a single shared instance, so canvases are removed before and after this test
    // to keep other tests apart from it.
    screen->Screen_RemoveAllCanvases();
    screen->Screen_SetCanvas(5, 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 32, 0.0f, 1.0f);
    m_Other->Scene_SetCamera(m_Other->Scene_GetCamera(u"cam-main", 1));
    SGS_Camera* camera = m_Other->Scene_GetCurrentCamera();
    ASSERT_NE(camera, nullptr);

    SetFloor(0.25f);
    AddWall(-1.0f, 3.5f, 6.0f, 4.5f);
    m_Writer->Body_SetPosition({1.0f, 1.0f, 0.0f}, 0);
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(Text("0,1.0,1.0,0.0,0.0"), 0.0f), 1);
    Run(2, m_Other);
    // Starts sqrt(16 + 1), about 4.12, away from the walker, so the orbit distance of 4 has to be
    // reached by the orbit itself.
    camera->Body_SetPosition(Placed().origin + MAT_Vector3{0.0f, -4.0f, 1.0f}, 0);

    MOS_StringT<24, 1> text;
    ASSERT_EQ(m_Writer->Body_WriteWalkText({1.0f, 7.0f, 0.0f}, 4.0f, 1, 1, text, nullptr), 1);
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(text, 0.0f), 1);
    m_Recorder.m_Events.clear();
    ADY_Body* orbit = camera->Body_GetDynamics();
    orbit->Body_SetOrbitCentre(Placed().origin, 0, 0.0f);
    orbit->Body_SetOrbitDistance(4.0f, 0.0f);
    orbit->Body_SetPositionMode(ADY_Body::PM_ORBIT);
    const auto heading = [&] {
        const MAT_Vector3 d = camera->Body_GetCoordinateSystem(0).origin - Placed().origin;
        return std::atan2(d.y, d.x);
    };
    float turned = 0.0f, last = 0.0f;
    for (int32_t i = 0; i < 30 * 8 && !m_Recorder.Count("completed"); ++i)
    {
        orbit->Body_SetOrbitCentre(Placed().origin, 0, 0.0f);
        orbit->Body_SetOrbitHeading(0.02f * float(i), 0, 0.0f);
        Run(1, m_Other);
        m_Other->Scene_Step(2, m_Beats[1], 30, float(m_Beats[1]) / 30.0f);
        // The first ticks are left out of the sum, so the jump from the starting place onto the
        // orbit does not count as turning.
        if (i == 5) last = heading();
        if (i > 5)
        {
            const float now = heading();
            // remainder folds the step into -pi to pi. Going from 3.1 to -3.1 across the seam of
            // atan2 counts as about +0.08 instead of -6.2.
            turned += std::remainder(now - last, 2.0f * float(M_PI));
            last = now;
        }
    }
    EXPECT_EQ(m_Recorder.Count("completed"), 1);
    EXPECT_NEAR(Placed().origin.x, 1.0f, 1e-3f);
    EXPECT_NEAR(Placed().origin.y, 7.0f, 1e-3f);
    EXPECT_NEAR(Placed().origin.z, 0.25f, 1e-4f);
    // Settled on the walker at the orbit distance, having turned round it.
    for (int32_t i = 0; i < 5; ++i)
    {
        orbit->Body_SetOrbitCentre(Placed().origin, 0, 0.0f);
        Run(1, m_Other);
        m_Other->Scene_Step(2, m_Beats[1], 30, float(m_Beats[1]) / 30.0f);
    }
    const MAT_Vector3 offset = camera->Body_GetCoordinateSystem(0).origin - Placed().origin;
    EXPECT_NEAR(std::sqrt(offset.Vector3_GetLengthSquared()), 4.0f, 0.05f);
    EXPECT_GT(std::fabs(turned), 0.5f);
    screen->Screen_RemoveAllCanvases();
}

TEST_F(RoomTextTest, AMoveOnTheFloorTakesItsHeightFromTheHeightField)
{
    m_Writer->Body_SetPosition({2.0f, 2.0f, 3.0f}, 0);
    MOS_StringT<24, 1> text;
    // The body's own height of 3 is ignored in the floor variant: without a height field z becomes
    // 0, with one it is the field's height. Only the plain variant below keeps 3.
    ASSERT_EQ(m_Writer->Body_WriteCurrentPlacementText(0.0f, 1, text), 1);
    EXPECT_EQ(Field(text, 3), "0.0");
    SetFloor(0.5f);
    ASSERT_EQ(m_Writer->Body_WriteCurrentPlacementText(0.0f, 1, text), 1);
    EXPECT_EQ(Field(text, 3), "0.5");
    ASSERT_EQ(m_Writer->Body_WriteCurrentPlacementText(0.0f, 0, text), 1);
    EXPECT_EQ(Field(text, 3), "3.0");
}

TEST_F(RoomTextTest, AWalkWithoutAPathIsRefusedAfterTheFloorWasLetGo)
{
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(Text("0,1.0,1.0,0.0,0.0"), 0.0f), 1);
    Run(2, m_Other);
    ADY_Body* dynamics = m_Reader->Body_FindDynamics();
    ASSERT_NE(dynamics, nullptr);
    EXPECT_TRUE(dynamics->Body_GetFlags() & ADY_Body::DF_FOLLOW_FLOOR);
    // No speed, no path, and an empty path. The call returns 0 for each, but floor following and
    // the floor map are already dropped by then, so a refused walk still changes the body's state.
    for (const char* text : {"3", "3,2.0", "4,1.0,"})
    {
        EXPECT_EQ(m_Reader->Body_ApplyMovementText(Text(text), 0.0f), 0) << text;
        EXPECT_FALSE(dynamics->Body_GetFlags() & ADY_Body::DF_FOLLOW_FLOOR);
        EXPECT_EQ(dynamics->Body_GetFloorMap(), nullptr);
    }
}

TEST_F(RoomTextTest, AnUnreachableTargetGivesATurnOrNothing)
{
    // Spans the map from edge to edge, leaving no way round. Only the writer's room needs it,
    // since nothing is applied to the reader here.
    AddWall(-1.0f, 3.5f, 9.0f, 4.5f, false);
    m_Writer->Body_SetPosition({1.0f, 1.0f, 0.0f}, 0);
    MOS_StringT<24, 1> text;
    // With 0 as the fourth argument a failed search still yields a text: a short kind 1 move that
    // faces the target. With 1, as below, the call returns 0.
    ASSERT_EQ(m_Writer->Body_WriteWalkText({1.0f, 7.0f, 0.0f}, 2.0f, 0, 0, text, nullptr), 1);
    EXPECT_EQ(SGS_Body::Body_GetMovementTextKind(text), 1);
    EXPECT_EQ(Field(text, 7), "0.17");
    EXPECT_EQ(Field(text, 6), "0.0"); // straight ahead along +y
    EXPECT_EQ(m_Writer->Body_WriteWalkText({1.0f, 7.0f, 0.0f}, 2.0f, 0, 1, text, nullptr), 0);
}

TEST_F(RoomTextTest, ARepathIsWrittenWhenTheWayAheadIsBlocked)
{
    // A path of ten cells two apart; the body stands on the sixth (index 5).
    VOX_Path walked;
    walked.m_Status = VOX_Path::STATUS_FOUND;
    // Successive entries differ by four map cells, 0.5 in world units. Index 5 is row 28, at y =
    // 2.5625, and the last entry is row 44, the goal.
    for (int32_t n = 0; n < 10; ++n) walked.m_Cells.push_back({16, 8 + 4 * n, 0});
    walked.m_GoalPoint = CellCentre(16, 44);
    const struct
    {
        int32_t blocked; // -1: none
        int32_t written;
    } cases[] = {{-1, 0}, {2, 0}, {3, 1}, {5, 1}, {8, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blocked);
        m_Walls.clear();
        if (c.blocked >= 0)
        {
            const MAT_Vector3 at = CellCentre(16, 8 + 4 * c.blocked);
            // Only 0.06 wide around the centre, so it stays inside one map cell of 0.125 and
            // blocks no neighbouring path entry.
            AddWall(at.x - 0.03f, at.y - 0.03f, at.x + 0.03f, at.y + 0.03f, false);
        }
        m_Writer->Body_SetPosition(CellCentre(16, 8 + 4 * 5), 0);
        MOS_StringT<24, 1> text;
        // The path is passed by a non-const pointer, so each case gets its own copy and starts
        // from the same walk.
        VOX_Path path = walked;
        EXPECT_EQ(m_Writer->Body_WriteRepathText(1, 1.0f, 0, text, &path), c.written);
    }
    MOS_StringT<24, 1> text;
    // The wall of the last case still stands, but with 1 as first argument and no path there is
    // nothing to check, and no text is written.
    EXPECT_EQ(m_Writer->Body_WriteRepathText(1, 1.0f, 0, text, nullptr), 0);

    // Without a path: only a body standing in a blocked cell gets a text.
    m_Walls.clear();
    m_Writer->Body_SetPosition({2.0f, 2.0f, 0.0f}, 0);
    EXPECT_EQ(m_Writer->Body_WriteRepathText(0, 1.0f, 0, text, nullptr), 0);
    AddWall(1.8f, 1.8f, 2.2f, 2.2f, false);
    EXPECT_EQ(m_Writer->Body_WriteRepathText(0, 1.0f, 0, text, nullptr), 1);
}

TEST_F(RoomTextTest, HostileTextsAreRefusedBeforeAnythingMoves)
{
    VOX_Path good;
    good.m_Status = VOX_Path::STATUS_FOUND;
    good.m_StartCell = {20, 20, 0};
    good.m_GoalCell = {40, 20, 0};
    good.m_Cells = {{20, 20, 0}, {40, 20, 0}};
    good.m_GoalPoint = CellCentre(40, 20);
    MOS_StringT<24, 1> pathText;
    good.Path_ToText(pathText, u',', 1);
    const std::string path = Narrow(pathText.StringMemory_GetText());
    // Index 500 lies far outside the 80 cells the map has along an axis. rfind picks the last
    // occurrence, because the goal cell may appear earlier in the text.
    const std::string outside = path.substr(0, path.rfind(",40,20,0")) + ",500,20,0";
    std::string many = path;
    // Raises the cell count from 2 to 6000 while only two cells follow. If the text format changes
    // and the pattern is missing, replace throws instead of silently testing the good path.
    many.replace(many.find(",2,20,20,0,40"), 2, ",6000");
    const std::string truncated = path.substr(0, path.size() - 6);
    // The good one walks to its end.
    ASSERT_EQ(m_Reader->Body_ApplyMovementText(Text(("4,4.0," + path).c_str()), 0.0f), 1);
    Run(45, m_Other);
    ASSERT_EQ(m_Recorder.Count("completed"), 1);
    EXPECT_NEAR(Placed().origin.x, good.m_GoalPoint.x, 1e-4f);

    // Covers zero, negative and non-finite numbers, broken paths and unknown kinds. 1e39 is beyond
    // the range of float, whereas -2.2e37, 1.0e7 and -3e6 are finite, so a finiteness test alone
    // would let them through; coordinates need a limit on size as well.
    const std::string hostile[] = {
        "4,0," + path,
        "4,-1," + path,
        "3,nan," + path,
        "4,1e39," + path,
        "4,1.0," + outside,
        "4,1.0," + many,
        "4,1.0," + truncated,
        "1,nan,0.0,0.0,0.0,0.0,0.0,1.0",
        "1,1e39,0.0,0.0,0.0,0.0,0.0,1.0",
        "1,5.0,-2.2e37,2.0,0.0,0.0,0.0,1.0",
        "0,1.0,1.0e7,0.0,0.0",
        "2,1.0,1.0,-3e6,0.0,0.0,0.0,1.0",
        "2,1.0,1.0,0.0,0.0,0.0,inf,1.0",
        "0,1.0,1.0,0.0,-nan",
        "1,1.0,1.0,0.0,0.0,0.0,0.0,1e39",
        "7,1.0,1.0",
        "",
    };
    for (const std::string& text : hostile)
    {
        SCOPED_TRACE(text);
        m_Recorder.m_Events.clear();
        // A copy, since Placed() follows the body.
        const MAT_CoordinateSystem before = Placed();
        EXPECT_EQ(m_Reader->Body_ApplyMovementText(Text(text.c_str()), 0.0f), 0);
        Run(20, m_Other);
        // Compared byte by byte after 20 ticks, so even a tiny or delayed movement fails.
        EXPECT_EQ(std::memcmp(&Placed(), &before, sizeof before), 0);
        EXPECT_EQ(m_Recorder.Count("completed"), 0);
        const MAT_Vector3& p = Placed().origin;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}
