/*
 * Drives bodies through their dynamics one tick at a time and checks where they end up and which
 * events fire. A test usually gives targets, an orbit, a look-at point or a path to the dynamics,
 * lets Run advance the world, then reads the body's coordinate system and scale. The fixture
 * supplies one body whose events go to m_Recorder; further bodies are checked by their placement
 * or by a handler of their own. Tick counts assume about 30 ticks to a second, so 30 ticks outlast
 * a half-second glide and 40 a one-second one.
 */
#include "body_world.h"

#include "render/mesh/vox_path_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace
{
// Holds one body and its dynamics, with the recorder attached before the test body runs, so that
// the first "moving 1" is caught too.
class DynamicsTest : public BodyWorld
{
protected:
    void SetUp() override
    {
        // The base sets up the world that MakeBody works in, so it has to run first.
        BodyWorld::SetUp();
        m_Body = MakeBody(u"walker");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use m_Body
        // without checking it.
        ASSERT_NE(m_Body, nullptr);
        m_Dynamics = m_Body->Body_GetDynamics();
        m_Recorder.Watch(m_Dynamics);
    }

    // Returns a reference, so a test that compares with an earlier placement copies the value
    // before it runs more ticks.
    const MAT_Vector3& Position() const { return m_Body->Body_GetCoordinateSystem(0).origin; }
    // Takes the heading from the forward axis, row 1, flattened to x and y. Heading 0 faces +y and
    // angles grow counterclockwise: +x is -pi/2, -x is +pi/2, and the direction (1, 1) is -pi/4.
    float Heading() const
    {
        const MAT_Vector3& f = m_Body->Body_GetCoordinateSystem(0).axes.row[1];
        return MAT_Vector2{f.x, f.y}.Vector2_GetHeading();
    }

    TST_WatchedBody* m_Body = nullptr;
    ADY_Body* m_Dynamics = nullptr;
};

using Events = std::vector<std::string>;

// Fills in a found path by hand, so a test chooses cells and goal without running a search. The
// goal is separate from the last cell and need not be its centre.
VOX_Path TstPath(std::initializer_list<VOX_Cell> cells, const MAT_Vector3& goal)
{
    VOX_Path path;
    path.m_Status = VOX_Path::STATUS_FOUND;
    path.m_Cells = cells;
    path.m_GoalPoint = goal;
    return path;
}

// The same measure as Heading, for a loose vector such as a velocity or another body's forward
// axis.
float HeadingOf(const MAT_Vector3& v)
{
    return MAT_Vector2{v.x, v.y}.Vector2_GetHeading();
}
} // namespace

// "moving 1" fires inside the call that sets the target, before any tick; "position" and then
// "moving 0" come when the glide arrives.
TEST_F(DynamicsTest, AReachedPositionFiresItsEventThenOneStop)
{
    m_Dynamics->Body_SetTargetPosition({1.0f, 2.0f, 0.0f}, 0, 0.5f);
    EXPECT_EQ(m_Recorder.m_Events, Events({"moving 1"}));
    // Eight ticks are about 0.27 s of a 0.5 s glide, so x must be well under way but not yet
    // there.
    Run(8);
    EXPECT_GT(Position().x, 0.2f);
    EXPECT_LT(Position().x, 0.8f);
    Run(30);
    EXPECT_EQ(m_Recorder.m_Events, Events({"moving 1", "position", "moving 0"}));
    // Compared exactly: a finished glide has to land on the target itself, not on a rounded point
    // of the curve.
    EXPECT_EQ(Position().x, 1.0f);
    EXPECT_EQ(Position().y, 2.0f);

    // A relative target adds to where the body is; the same target again is ignored.
    m_Dynamics->Body_SetTargetPosition({1.0f, 0.0f, 0.0f}, 1, 0.2f);
    // The relative step of 1 from x = 1 resolves to 2. The axis call below asks for an absolute 2,
    // which is therefore the same target although it was phrased differently.
    Run(10);
    EXPECT_EQ(Position().x, 2.0f);
    // Drops the "position" of the relative glide, so that the count below sees just what the
    // repeated request causes.
    m_Recorder.m_Events.clear();
    m_Dynamics->Body_SetTargetPositionAxis(0, 2.0f, 0, 0.2f);
    Run(10);
    EXPECT_EQ(m_Recorder.Count("position"), 0);
}

// The targets are set in the reverse of the order in which they are reported, which shows that the
// report order does not follow the requests. Three glides starting together still give a single
// "moving 1" and a single "moving 0".
TEST_F(DynamicsTest, GroupsFinishingInOneTickReportInOrder)
{
    m_Dynamics->Body_SetTargetScale({2.0f, 2.0f, 2.0f}, 0, 0.5f);
    m_Dynamics->Body_SetTargetRotation({0.0f, 0.0f, 1.0f}, 0, 0.5f);
    m_Dynamics->Body_SetTargetPosition({0.0f, 3.0f, 0.0f}, 0, 0.5f);
    Run(30);
    EXPECT_EQ(m_Recorder.m_Events, Events({"moving 1", "position", "rotation", "scale", "moving 0"}));
    // The heading is worked back from the rotation matrix and so needs a tolerance; the scale is
    // read as it was set and is compared exactly.
    EXPECT_NEAR(Heading(), 1.0f, 1e-4f);
    EXPECT_EQ(m_Body->Body_GetScale(0).x, 2.0f);
}

TEST_F(DynamicsTest, ABodyMovedDirectlyStopsOnlyTheAxesThatWereMoved)
{
    m_Dynamics->Body_SetTargetPosition({3.0f, 3.0f, 0.0f}, 0, 1.0f);
    Run(10);
    MAT_Vector3 p = Position();
    // Makes sure that the glide is under way; otherwise the direct move would interrupt nothing.
    ASSERT_GT(p.x, 0.3f);
    p.x = -5.0f;
    // y and z are written back with the values they already have. They must not count as moved, so
    // y glides on to 3 while x stays at -5.
    m_Body->Body_SetPosition(p, 0);
    Run(40);
    EXPECT_EQ(Position().x, -5.0f);
    EXPECT_EQ(Position().y, 3.0f);
    // The position group still reports once, because y arrived even though x was stopped.
    EXPECT_EQ(m_Recorder.Count("position"), 1);
    // A new glide of the stopped axis starts where the body was put, not where the axis stopped.
    m_Dynamics->Body_SetTargetPosition({-4.0f, 3.0f, 0.0f}, 0, 1.0f);
    Run(1);
    // One tick of a one-second glide covers a few thousandths of the way, so x is still next to
    // -5.
    EXPECT_NEAR(Position().x, -5.0f, 0.05f);
    Run(40);
    EXPECT_EQ(Position().x, -4.0f);

    // A turn set directly stops the blend where it was put.
    m_Dynamics->Body_SetTargetHeading(2.0f, 0, 1.0f);
    Run(5);
    m_Body->Body_SetRotation(TstHeading(-1.0f), 0);
    Run(40);
    EXPECT_NEAR(Heading(), -1.0f, 1e-5f);
    // The whole blend was stopped short of its target, so there is no arrival to report, unlike
    // the position group, where y still got there.
    EXPECT_EQ(m_Recorder.Count("rotation"), 0);
}

// While position, rotation and scale all glide, a move made directly through any of the body's
// writers stops what it moved where it was put, and the rest glides on to its targets.
TEST_F(DynamicsTest, EveryDirectMoveStopsWhatItMovesOnAFullyGlidingBody)
{
    // Names the one part that a row's move changes. That part must stay where it was put; the
    // checks expect the glide targets for the others.
    enum Moved
    {
        MOVED_X,
        MOVED_ROTATION,
        MOVED_SCALE_X,
    };
    const struct
    {
        const char* name;
        Moved moved;
        // Takes the body and not its dynamics: the dynamics must notice by themselves that
        // something else moved it.
        std::function<void(SGS_Body&)> move;
    } rows[] = {
        {"position", MOVED_X,
         [](SGS_Body& b)
         {
             MAT_Vector3 p = b.Body_GetCoordinateSystem(0).origin;
             p.x = -5.0f;
             b.Body_SetPosition(p, 0);
         }},
        {"rotation", MOVED_ROTATION, [](SGS_Body& b) { b.Body_SetRotation(TstHeading(-1.0f), 0); }},
        {"coordinate system", MOVED_X,
         [](SGS_Body& b)
         {
             // Writes the whole coordinate system with a single component changed. The unchanged
             // y, z and axes pass through the same call and must keep gliding.
             MAT_CoordinateSystem s = b.Body_GetCoordinateSystem(0);
             s.origin.x = -5.0f;
             b.Body_SetCoordinateSystem(s, 0);
         }},
        {"scale", MOVED_SCALE_X,
         [](SGS_Body& b)
         {
             MAT_Vector3 s = b.Body_GetScale(0);
             s.x = 0.5f;
             b.Body_SetScale(s, 0);
         }},
        {"placement parts", MOVED_X,
         [](SGS_Body& b)
         {
             MAT_Vector3 p = b.Body_GetCoordinateSystem(0).origin;
             p.x = -5.0f;
             // The two null parts are not given, and the checks below expect rotation and scale to
             // glide on.
             b.Body_SetPlacementParts(&p, nullptr, nullptr);
         }},
        {"x then y", MOVED_X,
         [](SGS_Body& b) { b.Body_SetPlacementXThenY(-5.0f, b.Body_GetCoordinateSystem(0).origin.y); }},
        {"x then y under a hold", MOVED_X,
         [](SGS_Body& b)
         {
             // The hold ends with the lambda, so it is released before the next tick runs.
             SGS_Body::WorldHold hold(b);
             b.Body_SetPlacementXThenY(-5.0f, b.Body_GetCoordinateSystem(0).origin.y);
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The row's index, from the pointer difference, picks a letter: "glider-a" for the first
        // row up to "glider-g" for the seventh. Each row thus gets a fresh body under its own
        // name.
        TST_WatchedBody* body = MakeBody((u"glider-" + std::u16string(1, char16_t(u'a' + (&row - rows)))).c_str());
        ASSERT_NE(body, nullptr);
        ADY_Body* d = body->Body_GetDynamics();
        d->Body_SetTargetPosition({3.0f, 3.0f, 0.0f}, 0, 1.0f);
        d->Body_SetTargetHeading(2.0f, 0, 1.0f);
        d->Body_SetTargetScale({2.0f, 2.0f, 2.0f}, 0, 1.0f);
        Run(10);
        ASSERT_GT(body->Body_GetCoordinateSystem(0).origin.x, 0.3f);
        row.move(*body);
        Run(40);
        const MAT_CoordinateSystem& s = body->Body_GetCoordinateSystem(0);
        // A moved x stays at -5 and an undisturbed one reaches 3. The lines below read rotation
        // and scale in the same way, while y of position and scale must arrive in all rows.
        EXPECT_EQ(s.origin.x, row.moved == MOVED_X ? -5.0f : 3.0f);
        EXPECT_EQ(s.origin.y, 3.0f);
        EXPECT_NEAR(HeadingOf(s.axes.row[1]), row.moved == MOVED_ROTATION ? -1.0f : 2.0f, 1e-5f);
        EXPECT_EQ(body->Body_GetScale(0).x, row.moved == MOVED_SCALE_X ? 0.5f : 2.0f);
        EXPECT_EQ(body->Body_GetScale(0).y, 2.0f);
    }
}

TEST_F(DynamicsTest, FirstGlidesOfNewDynamicsStartWhereTheBodyIs)
{
    // Bodies placed and scaled directly, their dynamics made afterwards.
    const struct
    {
        MAT_Vector3 at, scale;
    } cases[] = {{{5.0f, 5.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, {{-2.0f, 0.0f, 1.5f}, {0.5f, 3.0f, 1.0f}}};
    int32_t n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        TST_WatchedBody* body = MakeBody(n++ == 0 ? u"placed-a" : u"placed-b");
        ASSERT_NE(body, nullptr);
        body->Body_SetPosition(c.at, 0);
        body->Body_SetScale(c.scale, 0);
        // Asked for only after the body was placed and scaled, since the test is about what new
        // dynamics take over from it.
        ADY_Body* d = body->Body_GetDynamics();
        // What the grow-in and the show read of new dynamics: the body's scale.
        const MAT_Vector3 current = d->Body_GetScaleChannels(0), target = d->Body_GetScaleChannels(1);
        EXPECT_EQ(current.y, c.scale.y);
        EXPECT_EQ(target.y, c.scale.y);
        EXPECT_EQ(d->Body_GetPositionChannels(0).x, c.at.x);

        // Both targets are derived from the start values, so a glide that began at 0 or at scale 1
        // would show up after the first tick.
        d->Body_SetTargetPosition(c.at + MAT_Vector3{1.0f, 0.0f, 0.0f}, 0, 1.0f);
        d->Body_SetTargetScale(c.scale * 2.0f, 0, 1.0f);
        Run(1);
        // One tick into a second's glide: next to the start, not near 0.
        const MAT_Vector3& p = body->Body_GetCoordinateSystem(0).origin;
        const MAT_Vector3& s = body->Body_GetScale(0);
        EXPECT_NEAR(p.x, c.at.x, 0.05f);
        EXPECT_EQ(p.y, c.at.y);
        EXPECT_EQ(p.z, c.at.z);
        // The tolerance is 5% of each start scale: 0.025 for an axis at 0.5 and 0.15 for one at 3.
        for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR((&s.x)[i], (&c.scale.x)[i], 0.05f * (&c.scale.x)[i]) << i;
        Run(40);
        EXPECT_EQ(body->Body_GetScale(0).y, 2.0f * c.scale.y);
        EXPECT_EQ(body->Body_GetCoordinateSystem(0).origin.x, c.at.x + 1.0f);
    }
}

// Zero and negative targets both end at the smallest scale, 1/32768, while 3 passes unchanged. The
// bound is a power of two and so exact in a float, which allows the exact comparison.
TEST_F(DynamicsTest, ScalesAreHeldAboveZero)
{
    m_Dynamics->Body_SetTargetScale({0.0f, -1.0f, 3.0f}, 0, 0.2f);
    Run(10);
    const MAT_Vector3& s = m_Body->Body_GetScale(0);
    EXPECT_EQ(s.x, 1.0f / 32768.0f);
    EXPECT_EQ(s.y, 1.0f / 32768.0f);
    EXPECT_EQ(s.z, 3.0f);
}

// Finishing the channels reports what the current modes stand for: groups that glide on their own
// report themselves, a look-at reports no rotation, and an orbit that turns and then passes
// reports just "path".
TEST_F(DynamicsTest, FinishingChannelsReportsByMode)
{
    struct Case
    {
        int32_t positionMode, rotationMode;
        Events expected;
    };
    const Case cases[] = {
        {ADY_Body::PM_CHANNELS, ADY_Body::RM_BLEND, {"position", "rotation", "scale"}},
        {ADY_Body::PM_ORBIT, ADY_Body::RM_TURN_THEN_PASS, {"path"}},
        {ADY_Body::PM_CHANNELS, ADY_Body::RM_LOOK_AT, {"position", "scale"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.positionMode * 10 + c.rotationMode);
        // The targets are relative (the 1), so each case starts new glides from wherever the
        // previous one stopped. The same absolute targets could be ignored as repeats.
        m_Dynamics->Body_SetTargetPosition({5.0f, 0.0f, 0.0f}, 1, 2.0f);
        m_Dynamics->Body_SetTargetHeading(1.0f, 1, 2.0f);
        m_Dynamics->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 1, 2.0f);
        Run(3);
        const float x = Position().x;
        m_Dynamics->Body_SetPositionMode(c.positionMode);
        m_Dynamics->Body_SetRotationMode(c.rotationMode);
        // Cleared after the mode changes, so that events fired before the finish are not counted.
        m_Recorder.m_Events.clear();
        m_Dynamics->Body_FinishChannels(1, 1, 1);
        EXPECT_TRUE(m_Dynamics->Body_GetChannel(ADY_Body::CH_POSITION).Channel_IsIdle());
        // The modes go back before the tick runs, so the orbit mode is in force for the finish but
        // never moves the body.
        m_Dynamics->Body_SetPositionMode(ADY_Body::PM_CHANNELS);
        m_Dynamics->Body_SetRotationMode(ADY_Body::RM_BLEND);
        Run(1);
        Events reached;
        // Tests for the prefix "moving". Those events tell of starting and stopping, not of a
        // target reached, and are left out of the comparison.
        for (const std::string& e : m_Recorder.m_Events)
            if (e.rfind("moving", 0) != 0) reached.push_back(e);
        EXPECT_EQ(reached, c.expected);
        // Finishing drops the rest of the glide: the body stays at x and does not jump to its
        // target 5 further on.
        EXPECT_EQ(Position().x, x); // stopped where it was
    }
}

// The orbit heading is the way from the body to the centre. At (0, -4) that is +y, heading 0; at
// pi/2 it is -x, so the body must end at (4, 0), on the other side of the centre from where it
// faces.
TEST_F(DynamicsTest, AnOrbitCirclesItsCentreAndAZeroOffsetSitsOnIt)
{
    m_Body->Body_SetPosition({0.0f, -4.0f, 1.0f}, 0);
    m_Dynamics->Body_SetOrbitCentre({0.0f, 0.0f, 1.0f}, 0, 0.0f);
    m_Dynamics->Body_SetOrbitDistance(4.0f, 0.0f);
    m_Dynamics->Body_SetPositionMode(ADY_Body::PM_ORBIT);
    m_Dynamics->Body_SetOrbitHeading(MAT_kHalfPi, 0, 0.5f);
    Run(30);
    EXPECT_NEAR(Position().x, 4.0f, 1e-4f);
    EXPECT_NEAR(Position().y, 0.0f, 1e-4f);
    EXPECT_NEAR(Position().z, 1.0f, 1e-5f);
    // The distance scales the offset.
    m_Dynamics->Body_SetOrbitDistance(2.0f, 0.5f);
    Run(30);
    EXPECT_NEAR(Position().x, 2.0f, 1e-4f);

    TST_WatchedBody* other = MakeBody(u"other");
    ADY_Body* d = other->Body_GetDynamics();
    other->Body_SetPosition({2.0f, 3.0f, 0.0f}, 0);
    // The centre lies exactly on the body, so the offset is zero and the distance of 5 has no
    // direction to scale. When the centre moves to (1, 1, 1), the body is expected exactly there.
    d->Body_SetOrbitCentre({2.0f, 3.0f, 0.0f}, 0, 0.0f);
    d->Body_SetOrbitDistance(5.0f, 0.0f);
    d->Body_SetPositionMode(ADY_Body::PM_ORBIT);
    d->Body_SetOrbitCentre({1.0f, 1.0f, 1.0f}, 0, 0.0f);
    Run(2);
    const MAT_Vector3& p = other->Body_GetCoordinateSystem(0).origin;
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(p.z, 1.0f);
}

TEST_F(DynamicsTest, LookingAtAPointTurnsAtOnceOrFollowsTheBlend)
{
    m_Dynamics->Body_SetLookAtPoint({1.0f, 1.0f, 0.0f}, 0, 0.0f);
    m_Dynamics->Body_SetLookAtBlend(0.0f);
    // Read without a tick in between: a blend of 0 turns the body inside the call. From the
    // origin, (1, 1) lies at -pi/4.
    EXPECT_NEAR(Heading(), -MAT_kPi / 4.0f, 1e-5f);

    m_Dynamics->Body_SetLookAtPoint({-3.0f, 0.0f, 0.0f}, 0, 0.0f);
    m_Dynamics->Body_SetRotationMode(ADY_Body::RM_LOOK_AT);
    m_Dynamics->Body_SetLookAtBlend(1.0f);
    // Five ticks into a one-second blend the heading must have left -pi/4 but still be clearly
    // short of pi/2, the direction of (-3, 0).
    Run(5);
    const float early = Heading();
    EXPECT_GT(early, -MAT_kPi / 4.0f);
    EXPECT_LT(early, MAT_kHalfPi - 0.05f);
    Run(40);
    EXPECT_NEAR(Heading(), MAT_kHalfPi, 1e-3f);
}

// From the body at x = 0.5, the centre at 1.5 is exactly one cell away and is dropped, 2.5 is
// kept, 3.5 dropped, 4.5 kept. The last point takes x and y from the goal but keeps the height of
// 0.1 given by cell and offset, not the goal's 0.3.
TEST_F(DynamicsTest, PathPointsSitAtCellCentresAndEndOnTheExactEndPoint)
{
    m_Body->Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
    const VOX_Path path = TstPath(
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}, {6.75f, 0.25f, 0.3f});
    ASSERT_EQ(m_Dynamics->Body_SetPath(path, {0.0f, 0.0f, 0.1f}, {1.0f, 1.0f, 1.0f}, 2.0f, 0.0f, 0.0f), 1);
    const INT_VectorTrack& curve = m_Dynamics->Body_GetPathCurve();
    // The body, then every point more than a cell from the last; the last snapped to the end point.
    ASSERT_EQ(curve.Track_GetKeyCount(), 4);
    const MAT_Vector3 expected[] = {
        {0.5f, 0.5f, 0.0f}, {2.5f, 0.5f, 0.1f}, {4.5f, 0.5f, 0.1f}, {6.75f, 0.25f, 0.1f}};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(curve.m_Keys[i].value.x, expected[i].x) << i;
        EXPECT_EQ(curve.m_Keys[i].value.y, expected[i].y) << i;
        EXPECT_EQ(curve.m_Keys[i].value.z, expected[i].z) << i;
    }
    // Key times run from 0 to 1 over the whole path, whatever its length or speed.
    EXPECT_EQ(curve.m_Times[0], 0.0f);
    EXPECT_EQ(curve.m_Times[3], 1.0f);
    // The length is measured in the plane: 2 + 2 + about 2.264. Counting the rise of 0.1 on the
    // first leg would make that leg about 2.0025 and miss the tolerance.
    EXPECT_NEAR(m_Dynamics->Body_GetPathLength(), 4.0f + std::sqrt(2.25f * 2.25f + 0.25f * 0.25f), 1e-5f);

    // Nothing to walk, no speed or no cells: refused.
    EXPECT_EQ(m_Dynamics->Body_SetPath(TstPath({}, {}), {}, {1.0f, 1.0f, 1.0f}, 1.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(m_Dynamics->Body_SetPath(path, {}, {1.0f, 1.0f, 1.0f}, 0.0f, 0.0f, 0.0f), 0);
}

// The walk covers 6 units at speed 3, so it should pass after about 2 s. The loop runs about a
// second longer to catch a second "path" event.
TEST_F(DynamicsTest, AWalkPassesItsPathOnceAtTheEnd)
{
    m_Body->Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
    m_Body->Body_SetRotation(TstHeading(-MAT_kHalfPi), 0); // facing +x
    const VOX_Path path = TstPath({{2, 0, 0}, {4, 0, 0}, {6, 0, 0}}, {6.5f, 0.5f, 0.0f});
    ASSERT_EQ(m_Dynamics->Body_SetPath(path, {}, {1.0f, 1.0f, 1.0f}, 3.0f, m_Scene->Scene_GetTime(), 0.0f),
              1);
    m_Recorder.m_Events.clear();
    // -1 means not passed yet. The first tick that sees the event stores its time, and the
    // sideways check stops from then on.
    float passedAt = -1.0f;
    for (int32_t i = 0; i < 90; ++i)
    {
        Run(1);
        if (passedAt < 0.0f && m_Recorder.Count("path")) passedAt = m_Scene->Scene_GetTime();
        if (passedAt < 0.0f)
        {
            EXPECT_LE(std::fabs(Position().y - 0.5f), 0.05f);
        }
    }
    EXPECT_EQ(m_Recorder.Count("path"), 1);
    EXPECT_NEAR(passedAt, 2.0f, 0.1f);
    EXPECT_NEAR(Position().x, 6.5f, 1e-4f);
    EXPECT_NEAR(Position().y, 0.5f, 1e-4f);
    EXPECT_NEAR(Heading(), -MAT_kHalfPi, 0.02f);
    // At the end of a walk the dynamics return to plain channels and blending, ready for ordinary
    // targets.
    EXPECT_EQ(m_Dynamics->Body_GetPositionMode(), ADY_Body::PM_CHANNELS);
    EXPECT_EQ(m_Dynamics->Body_GetRotationMode(), ADY_Body::RM_BLEND);
    EXPECT_EQ(m_Recorder.Count("moving 0"), 1);
}

TEST_F(DynamicsTest, AZeroLengthPathPlacesTurnsAndThenPasses)
{
    m_Body->Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
    // The third angle is the heading, here 0, so the body must turn a quarter to face the goal as
    // well as lose its pitch and roll.
    m_Body->Body_SetRotation(MAT_Matrix3::Matrix3_SetFromAngleVector({0.3f, 0.2f, 0.0f}), 0);
    const VOX_Path path = TstPath({{0, 0, 0}}, {0.9f, 0.5f, 0.0f});
    ASSERT_EQ(m_Dynamics->Body_SetPath(path, {}, {1.0f, 1.0f, 1.0f}, 1.0f, m_Scene->Scene_GetTime(), 0.0f),
              1);
    EXPECT_EQ(Position().x, 0.9f); // placed at once
    EXPECT_EQ(m_Dynamics->Body_GetRotationMode(), ADY_Body::RM_TURN_THEN_PASS);
    // The pass waits for the turn: not after 9 ticks, but by 15.
    Run(9);
    EXPECT_EQ(m_Recorder.Count("path"), 0);
    Run(6);
    EXPECT_EQ(m_Recorder.Count("path"), 1);
    EXPECT_NEAR(Heading(), -MAT_kHalfPi, 1e-4f);
    // Pitch and roll are gone.
    EXPECT_NEAR(m_Body->Body_GetCoordinateSystem(0).axes.row[2].z, 1.0f, 1e-5f);
    // Further ticks show that the pass is not reported again.
    Run(10);
    EXPECT_EQ(m_Recorder.Count("path"), 1);

    // Without a turn the pass follows at the next tick.
    ASSERT_EQ(m_Dynamics->Body_SetPath(path, {}, {1.0f, 1.0f, 1.0f}, 1.0f, m_Scene->Scene_GetTime(), 0.0f),
              1);
    // The body already stands on the end point and faces along the path, so there is nothing left
    // to wait for.
    Run(1);
    EXPECT_EQ(m_Recorder.Count("path"), 2);
}

TEST_F(DynamicsTest, ANewPathWhileWalkingKeepsTheWalkersVelocity)
{
    m_Body->Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
    m_Body->Body_SetRotation(TstHeading(-MAT_kHalfPi), 0);
    ASSERT_EQ(m_Dynamics->Body_SetPath(TstPath({{10, 0, 0}}, {10.5f, 0.5f, 0.0f}), {}, {1.0f, 1.0f, 1.0f},
                                       3.0f, m_Scene->Scene_GetTime(), 0.0f),
              1);
    // After about a second at speed 3 the walker is near x = 3.5 and far from its goal at 10.5, so
    // the next path replaces a walk in progress.
    Run(30);
    const MAT_Vector3 before = m_Dynamics->Body_GetWalkerVelocity();
    const MAT_Vector3 at = Position();
    ASSERT_NEAR(std::sqrt(before.Vector3_GetLengthSquared()), 3.0f, 0.2f);
    // A slower walk elsewhere: the walker carries on at its speed and turns gradually.
    ASSERT_EQ(m_Dynamics->Body_SetPath(TstPath({{3, 8, 0}}, {3.5f, 8.5f, 0.0f}), {}, {1.0f, 1.0f, 1.0f}, 1.0f,
                                       m_Scene->Scene_GetTime(), 0.0f),
              1);
    EXPECT_TRUE(m_Dynamics->Body_GetFlags() & ADY_Body::DF_PATH_CONTINUES);
    Run(1);
    const MAT_Vector3 after = m_Dynamics->Body_GetWalkerVelocity();
    EXPECT_GT(std::sqrt(after.Vector3_GetLengthSquared()), 2.0f); // a fresh start would be at 1
    // The new goal lies about a quarter turn from the old direction, but one tick may turn the
    // velocity by pi/30 at most, with 0.01 allowed for rounding.
    EXPECT_LE(std::fabs(MAT_WrapAngle(HeadingOf(after) - HeadingOf(before))), MAT_kPi / 30.0f + 0.01f);
    const MAT_Vector3 step = Position() - at;
    // At speed 3 a tick covers about 0.1, so a bound of 0.15 rules out a jump to the new path.
    EXPECT_LT(std::sqrt(step.Vector3_GetLengthSquared()), 0.15f);
}

// The path is 16 long and takes about 4 s at speed 4. A limit of 0.3 would allow a turn of about
// 1.2 in that time, less than the quarter turn of 1.57 at the corner.
TEST_F(DynamicsTest, TheTurnLimitHoldsEarlyAndFadesNearTheEnd)
{
    m_Body->Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
    m_Body->Body_SetRotation(TstHeading(-MAT_kHalfPi), 0);
    m_Dynamics->Body_SetTurnSpeed(0.3f);
    ASSERT_EQ(m_Dynamics->Body_SetPath(TstPath({{8, 0, 0}, {8, 8, 0}}, {8.5f, 8.5f, 0.0f}), {},
                                       {1.0f, 1.0f, 1.0f}, 4.0f, m_Scene->Scene_GetTime(), 0.0f),
              1);
    Run(30);
    // About the limit over the first second: nowhere near the diagonal the path's end lies on.
    EXPECT_LT(std::fabs(MAT_WrapAngle(Heading() + MAT_kHalfPi)), 0.45f);
    Run(120);
    // A quarter turn needs more than the limit allows over the walk; the fade lets it finish.
    EXPECT_NEAR(Position().x, 8.5f, 1e-3f);
    EXPECT_NEAR(Position().y, 8.5f, 1e-3f);
    EXPECT_NEAR(Heading(), 0.0f, 0.15f);
}

// Pitch and roll set to 0 of either sign are zero angles, as any set angle too small to count: the
// facing they give keeps every bit of the facing that a tiny pitch and roll give, at the jump and
// after the tick that ends it.
TEST_F(DynamicsTest, ZeroPitchAndRollFaceAsTinyOnes)
{
    // Covers both zeros, both ends of the half turn, an angle beyond a full turn, a tiny value and
    // NaN, where a shortcut for zero angles could differ in its bits.
    const float headings[] = {0.0f, -0.0f, 0.5f, -2.0f, MAT_kPi, -MAT_kPi, 7.0f, 1e-30f, std::nanf("")};
    int32_t n = 0;
    for (const float heading : headings)
    {
        SCOPED_TRACE(heading);
        // Set to +0, set to -0, set to values below 2^-20.
        const float pitchRoll[][2] = {{0.0f, 0.0f}, {-0.0f, -0.0f}, {1e-9f, -1e-9f}};
        TST_WatchedBody* bodies[3];
        for (int32_t i = 0; i < 3; ++i)
        {
            std::u16string name = u"f";
            // The digits are widened one by one because names are UTF-16. The number keeps
            // counting across headings, so no two bodies share a name.
            for (char c : std::to_string(n++)) name += char16_t(c);
            bodies[i] = MakeBody(name.c_str());
            ASSERT_NE(bodies[i], nullptr);
            // Starts from another heading, so that the jump has to change the rotation.
            bodies[i]->Body_SetRotation(TstHeading(1.0f), 0);
            bodies[i]->Body_GetDynamics()->Body_SetTargetAngles(pitchRoll[i][0], ADY_Body::ANGLE_SET,
                                                                pitchRoll[i][1], ADY_Body::ANGLE_SET, heading,
                                                                ADY_Body::ANGLE_SET, 0.0f);
        }
        // Step 0 compares right after the jump, before any tick; step 1 compares after the tick
        // that ends it.
        for (int32_t step = 0; step < 2; ++step)
        {
            // Body 2, with the tiny angles, is the reference for the two set to zero. Comparing
            // bytes tells -0 from +0 and lets equal NaNs match, neither of which a float
            // comparison does.
            for (int32_t i = 0; i < 2; ++i)
                EXPECT_EQ(std::memcmp(&bodies[i]->Body_GetCoordinateSystem(0),
                                      &bodies[2]->Body_GetCoordinateSystem(0), sizeof(MAT_CoordinateSystem)),
                          0)
                    << "step " << step << " body " << i;
            Run(1);
        }
        if (std::isfinite(heading))
        {
            const MAT_Vector3& forward = bodies[0]->Body_GetCoordinateSystem(0).axes.row[1];
            // Wrapped because a heading of 7 comes back as about 0.717, one full turn less.
            EXPECT_NEAR(MAT_WrapAngle(HeadingOf(forward) - heading), 0.0f, 1e-5f);
            EXPECT_EQ(bodies[0]->Body_GetCoordinateSystem(0).axes.row[2].z, 1.0f);
        }
    }
}

namespace
{
// Deletes its body from the handler of one event of the dynamics.
class TST_BodyDeleter : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(TST_BodyDeleter, "TST_BodyDeleter", RTTI_Node)

public:
    // Connects to the five events. Events fired before this call are not seen, so a movement that
    // has already started leaves no "moving 1" in m_Seen.
    void Watch(ADY_Body* d, const std::string& at, std::function<void()> remove)
    {
        m_At = at;
        m_Delete = std::move(remove);
        EVS_Connect(d->MovementOnOff, d, this, m_Moving, &TST_BodyDeleter::OnMoving);
        EVS_Connect(d->PositionReached, d, this, m_Position, &TST_BodyDeleter::OnPosition);
        EVS_Connect(d->RotationReached, d, this, m_Rotation, &TST_BodyDeleter::OnRotation);
        EVS_Connect(d->ScaleReached, d, this, m_Scale, &TST_BodyDeleter::OnScale);
        EVS_Connect(d->PathPassed, d, this, m_Path, &TST_BodyDeleter::OnPath);
    }
    // Records the event before deleting, so the one that triggers the deletion is the last
    // expected entry. The exchange empties m_Delete before calling it, so the deletion runs at
    // most once even if it leads back here.
    void On(const std::string& what)
    {
        m_Seen.push_back(what);
        if (what == m_At && m_Delete) std::exchange(m_Delete, nullptr)();
    }
    void OnMoving(const EVS_RecordT<int32_t>& r) { On("moving " + std::to_string(r.Arg<0>())); }
    void OnPosition(const EVS_RecordT<>&) { On("position"); }
    void OnRotation(const EVS_RecordT<>&) { On("rotation"); }
    void OnScale(const EVS_RecordT<>&) { On("scale"); }
    void OnPath(const EVS_RecordT<>&) { On("path"); }

    std::string m_At;
    std::function<void()> m_Delete;
    std::vector<std::string> m_Seen;
    EVS_HandlerTemplate<TST_BodyDeleter> m_Moving, m_Position, m_Rotation, m_Scale, m_Path;
};
} // namespace

TEST_F(DynamicsTest, AHandlerMayDeleteTheBodyAtAnyEventOfATick)
{
    // Position, rotation and scale reach their targets in one tick and report in that order, then
    // the movement stops; a walk passes its path. Whatever handler deletes the body, the tick
    // leaves the dynamics alone from there and nothing else fires.
    const struct
    {
        const char* at;
        bool walk;
        // What the handler sees up to and including the deletion. "moving 1" is absent because the
        // targets are set before Watch connects.
        Events seen;
    } rows[] = {
        {"position", false, {"position"}},
        {"rotation", false, {"position", "rotation"}},
        {"scale", false, {"position", "rotation", "scale"}},
        {"moving 0", false, {"position", "rotation", "scale", "moving 0"}},
        {"path", true, {"path"}},
    };
    int32_t n = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.at);
        std::u16string name = u"doomed";
        for (char c : std::to_string(n++)) name += char16_t(c);
        TST_WatchedBody* body = MakeBody(name.c_str());
        ASSERT_NE(body, nullptr);
        ADY_Body* d = body->Body_GetDynamics();
        if (row.walk)
        {
            body->Body_SetPosition({0.5f, 0.5f, 0.0f}, 0);
            ASSERT_EQ(d->Body_SetPath(TstPath({{2, 0, 0}}, {2.5f, 0.5f, 0.0f}), {}, {1.0f, 1.0f, 1.0f}, 3.0f,
                                      m_Scene->Scene_GetTime(), 0.0f),
                      1);
        }
        else
        {
            d->Body_SetTargetPosition({1.0f, 2.0f, 0.0f}, 0, 0.2f);
            d->Body_SetTargetHeading(1.0f, 0, 0.2f);
            d->Body_SetTargetScale({2.0f, 2.0f, 2.0f}, 0, 0.2f);
        }
        // Separate from the body and deleted by hand at the end, so that m_Seen can still be read
        // once the body is gone.
        auto* deleter = new TST_BodyDeleter();
        bool deleted = false;
        deleter->Watch(d, row.at,
                       [&]
                       {
                           deleted = true;
                           DeleteNode(body);
                       });
        // Stops at the deletion; the limit of 60 ticks ends the row with a failed check if the
        // event never fires.
        for (int32_t i = 0; i < 60 && !deleted; ++i) Run(1);
        EXPECT_TRUE(deleted);
        // Gives the world a few ticks without the body, in which a late event would still be
        // recorded.
        Run(3);
        EXPECT_EQ(deleter->m_Seen, row.seen);
        delete deleter;
    }
}
