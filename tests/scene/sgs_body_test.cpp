#include "body_world.h"

#include "render/material/dob_transformation.h"
#include "scene/sgs_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using BodyTest = BodyWorld;

void ExpectNear(const MAT_Vector3& a, const MAT_Vector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const MAT_CoordinateSystem& a, const MAT_CoordinateSystem& b, float tolerance = 1e-5f)
{
    ExpectNear(a.origin, b.origin, tolerance);
    for (int i = 0; i < 3; ++i) ExpectNear(a.axes.row[i], b.axes.row[i], tolerance);
}
} // namespace

TEST_F(BodyTest, TheWorldIsThePlacementComposedWithTheModelAndScaledRowByRow)
{
    TST_WatchedBody* body = MakeBody(u"b");
    ASSERT_NE(body, nullptr);
    MAT_CoordinateSystem a{{1.0f, 2.0f, 3.0f}, TstHeading(MAT_kHalfPi)};
    MAT_CoordinateSystem b{{1.0f, 0.5f, 0.0f}, TstHeading(0.3f)};
    body->Body_SetCoordinateSystem(a, 0);
    body->Body_SetCoordinateSystem(b, 1);
    body->Body_SetScale({2.0f, 1.0f, 1.0f}, 0);
    body->Body_SetScale({1.0f, 3.0f, 0.5f}, 1);

    // origin' = A.origin + B.origin.x A.row0 + B.origin.y A.row1 + B.origin.z A.row2, rows likewise.
    MAT_CoordinateSystem expected;
    expected.origin = a.origin + a.axes.row[0] * b.origin.x + a.axes.row[1] * b.origin.y + a.axes.row[2] * b.origin.z;
    for (int i = 0; i < 3; ++i)
        expected.axes.row[i] = a.axes.row[0] * b.axes.row[i].x + a.axes.row[1] * b.axes.row[i].y +
                               a.axes.row[2] * b.axes.row[i].z;
    ExpectNear(body->Body_GetWorldBeforeScale(), expected);
    ExpectNear(body->Body_GetCombinedScale(), {2.0f, 3.0f, 0.5f});
    expected.axes.row[0] = expected.axes.row[0] * 2.0f;
    expected.axes.row[1] = expected.axes.row[1] * 3.0f;
    expected.axes.row[2] = expected.axes.row[2] * 0.5f;
    ExpectNear(body->Body_GetWorld(), expected);
    const uint32_t flags = body->Body_GetFlags();
    EXPECT_TRUE(flags & SGS_Body::BF_HAS_COORDINATES);
    EXPECT_TRUE(flags & SGS_Body::BF_SCALED);
    EXPECT_TRUE(flags & SGS_Body::BF_MODEL_TRANSFORMED);

    // Back to identity and unit scales: bits 5 and 6 clear, the world is index 0 unscaled.
    body->Body_SetCoordinateSystem(MAT_CoordinateSystem::GetStaticIdentity(), 1);
    body->Body_SetScale({1.0f, 1.0f, 1.0f}, 0);
    body->Body_SetScale({1.0f, 1.0f, 1.0f}, 1);
    EXPECT_FALSE(body->Body_GetFlags() & SGS_Body::BF_MODEL_TRANSFORMED);
    EXPECT_FALSE(body->Body_GetFlags() & SGS_Body::BF_SCALED);
    EXPECT_EQ(std::memcmp(&body->Body_GetWorld(), &a, sizeof a), 0);

    // Invalid indexes change nothing.
    const int32_t changes = body->m_WorldChanges;
    body->Body_SetPosition({9.0f, 9.0f, 9.0f}, 2);
    body->Body_SetScale({9.0f, 9.0f, 9.0f}, -1);
    EXPECT_EQ(body->m_WorldChanges, changes);
}

TEST_F(BodyTest, TheHookRunsOnlyWhenTheWorldChanges)
{
    TST_WatchedBody* body = MakeBody(u"b");
    ASSERT_NE(body, nullptr);
    const int32_t before = body->m_WorldChanges;
    body->Body_SetPosition({1.0f, 2.0f, 3.0f}, 0);
    EXPECT_EQ(body->m_WorldChanges, before + 1);
    EXPECT_TRUE(body->Body_GetFlags() & SGS_Body::BF_WORLD_POSITION_CHANGED);
    body->Body_SetPosition({1.0f, 2.0f, 3.0f}, 0);
    EXPECT_EQ(body->m_WorldChanges, before + 1);
    EXPECT_FALSE(body->Body_GetFlags() & SGS_Body::BF_POSITION0_CHANGED);
    // A turn changes the world's rows only.
    body->Body_SetRotation(TstHeading(1.0f), 0);
    EXPECT_EQ(body->m_WorldChanges, before + 2);
    EXPECT_FALSE(body->Body_GetFlags() & SGS_Body::BF_WORLD_POSITION_CHANGED);
    EXPECT_TRUE(body->Body_GetFlags() & SGS_Body::BF_WORLD_ROTATION_CHANGED);
    // A model transformation whose composition leaves the world as it was calls no hook.
    body->Body_SetScale({1.0f, 1.0f, 1.0f}, 1);
    EXPECT_EQ(body->m_WorldChanges, before + 2);
}

// Setters under a hold recompute the world once, at the release, even when a later setter of the
// hold changed nothing; a tick of running position, rotation and scale targets calls the hook once.
TEST_F(BodyTest, HeldSettersRecomputeTheWorldOnceAtTheRelease)
{
    TST_WatchedBody* body = MakeBody(u"b");
    ASSERT_NE(body, nullptr);
    int32_t before = body->m_WorldChanges;
    {
        SGS_Body::WorldHold outer(*body);
        {
            SGS_Body::WorldHold inner(*body);
            body->Body_SetPosition({1.0f, 2.0f, 3.0f}, 0);
            body->Body_SetRotation(MAT_Matrix3::GetStaticIdentity(), 0); // unchanged
        }
        body->Body_SetScale({2.0f, 2.0f, 2.0f}, 0);
        EXPECT_EQ(body->m_WorldChanges, before);
        EXPECT_EQ(body->Body_GetWorld().origin, (MAT_Vector3{0.0f, 0.0f, 0.0f}));
    }
    EXPECT_EQ(body->m_WorldChanges, before + 1);
    EXPECT_EQ(body->Body_GetWorld().origin, (MAT_Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(body->Body_GetWorld().axes.row[1], (MAT_Vector3{0.0f, 2.0f, 0.0f}));
    // A hold in which nothing changed recomputes nothing.
    {
        SGS_Body::WorldHold hold(*body);
        body->Body_SetPosition({1.0f, 2.0f, 3.0f}, 0);
    }
    EXPECT_EQ(body->m_WorldChanges, before + 1);

    ADY_Body* dynamics = body->Body_GetDynamics();
    dynamics->Body_SetTargetPosition({4.0f, 0.0f, 0.0f}, 0, 1.0f);
    dynamics->Body_SetTargetRotation({0.0f, 0.0f, 1.0f}, 0, 1.0f);
    dynamics->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 0, 1.0f);
    Run(2);
    before = body->m_WorldChanges;
    Run(1);
    EXPECT_EQ(body->m_WorldChanges, before + 1);
    const MAT_CoordinateSystem& placement = body->Body_GetCoordinateSystem(0);
    const MAT_Vector3& scale = body->Body_GetScale(0);
    EXPECT_EQ(body->Body_GetWorld().origin, placement.origin);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(body->Body_GetWorld().axes.row[i], placement.axes.row[i] * (&scale.x)[i]);
}

// Setting x then y at once leaves every bit, flag and hook call that two position setters leave,
// held or not: the change bit is the second setter's, the world is recomputed when either changed.
TEST_F(BodyTest, XThenYIsTwoPositionSetters)
{
    struct Case
    {
        const char* name;
        float x, y;
        bool held;
    };
    // The bodies stand at (1, 2, 3) turned by a rotation set last (its change bit is set).
    const Case cases[] = {
        {"neither changes", 1.0f, 2.0f, true},
        {"x changes", 5.0f, 2.0f, true},
        {"y changes", 1.0f, 6.0f, true},
        {"both change", 5.0f, 6.0f, true},
        {"minus zero is a change", -0.0f, 2.0f, true},
        {"x changes unheld", 5.0f, 2.0f, false},
        {"y changes unheld", 1.0f, 6.0f, false},
        {"neither changes unheld", 1.0f, 2.0f, false},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TST_WatchedBody* bodies[2];
        for (TST_WatchedBody*& b : bodies)
        {
            std::u16string name = u"b";
            name += char16_t(u'a' + n++);
            b = MakeBody(name.c_str());
            ASSERT_NE(b, nullptr);
            b->Body_SetScale({2.0f, 1.0f, 0.5f}, 0);
            b->Body_SetPosition({c.x == -0.0f && std::signbit(c.x) ? 0.0f : 1.0f, 2.0f, 3.0f}, 0);
            b->Body_SetRotation(TstHeading(0.5f), 0);
        }
        const int32_t before[2] = {bodies[0]->m_WorldChanges, bodies[1]->m_WorldChanges};
        uint32_t inside[2] = {0, 0};
        for (int32_t i = 0; i < 2; ++i)
        {
            TST_WatchedBody* b = bodies[i];
            if (c.held) b->Body_HoldWorld();
            if (i == 0)
            {
                MAT_Vector3 p = b->Body_GetCoordinateSystem(0).origin;
                p.x = c.x;
                b->Body_SetPosition(p, 0);
                p.y = c.y;
                b->Body_SetPosition(p, 0);
            }
            else
                b->Body_SetPlacementXThenY(c.x, c.y);
            inside[i] = b->Body_GetFlags();
            if (c.held) b->Body_ReleaseWorld();
        }
        EXPECT_EQ(inside[1], inside[0]);
        EXPECT_EQ(bodies[1]->Body_GetFlags(), bodies[0]->Body_GetFlags());
        EXPECT_EQ(bodies[1]->m_WorldChanges - before[1], bodies[0]->m_WorldChanges - before[0]);
        EXPECT_EQ(std::memcmp(&bodies[1]->Body_GetCoordinateSystem(0),
                              &bodies[0]->Body_GetCoordinateSystem(0), sizeof(MAT_CoordinateSystem)),
                  0);
        EXPECT_EQ(std::memcmp(&bodies[1]->Body_GetWorld(), &bodies[0]->Body_GetWorld(),
                              sizeof(MAT_CoordinateSystem)),
                  0);
    }
}

// Setting x, y and z at once leaves what three position setters leave, held or not: the change bit
// is the third's, and the change count and the change stamp grow once per axis that changed.
TEST_F(BodyTest, XYZIsThreePositionSetters)
{
    struct Case
    {
        const char* name;
        MAT_Vector3 to;
        bool held;
    };
    // The bodies stand at (1, 2, 3) turned by a rotation set last (its change bit is set).
    const float nan = std::nanf("");
    const Case cases[] = {
        {"nothing changes", {1.0f, 2.0f, 3.0f}, true},
        {"x changes", {5.0f, 2.0f, 3.0f}, true},
        {"z changes", {1.0f, 2.0f, 7.0f}, true},
        {"all change", {5.0f, 6.0f, 7.0f}, true},
        {"x and z change, z to NaN", {5.0f, 2.0f, nan}, true},
        {"y changes unheld", {1.0f, 6.0f, 3.0f}, false},
        {"all change unheld", {5.0f, 6.0f, 7.0f}, false},
        {"nothing changes unheld", {1.0f, 2.0f, 3.0f}, false},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TST_WatchedBody* bodies[2];
        for (TST_WatchedBody*& b : bodies)
        {
            std::u16string name = u"xyz";
            name += char16_t(u'a' + n++);
            b = MakeBody(name.c_str());
            ASSERT_NE(b, nullptr);
            b->Body_SetScale({2.0f, 1.0f, 0.5f}, 0);
            b->Body_SetPosition({1.0f, 2.0f, 3.0f}, 0);
            b->Body_SetRotation(TstHeading(0.5f), 0);
        }
        int32_t worldChanges[2] = {0, 0};
        uint64_t placementChanges[2] = {0, 0};
        uint32_t stamps[2] = {0, 0};
        uint32_t inside[2] = {0, 0};
        for (int32_t i = 0; i < 2; ++i)
        {
            TST_WatchedBody* b = bodies[i];
            const int32_t worldBefore = b->m_WorldChanges;
            const uint64_t placementBefore = b->Body_GetPlacementChanges();
            const uint32_t stampBefore = SGS_Body::Body_GetChangeStamp();
            if (c.held) b->Body_HoldWorld();
            if (i == 0)
            {
                MAT_Vector3 p = b->Body_GetCoordinateSystem(0).origin;
                p.x = c.to.x;
                b->Body_SetPosition(p, 0);
                p.y = c.to.y;
                b->Body_SetPosition(p, 0);
                p.z = c.to.z;
                b->Body_SetPosition(p, 0);
            }
            else
                b->Body_SetPlacementXYZ(c.to);
            inside[i] = b->Body_GetFlags();
            if (c.held) b->Body_ReleaseWorld();
            worldChanges[i] = b->m_WorldChanges - worldBefore;
            placementChanges[i] = b->Body_GetPlacementChanges() - placementBefore;
            stamps[i] = SGS_Body::Body_GetChangeStamp() - stampBefore;
        }
        EXPECT_EQ(inside[1], inside[0]);
        EXPECT_EQ(bodies[1]->Body_GetFlags(), bodies[0]->Body_GetFlags());
        EXPECT_EQ(worldChanges[1], worldChanges[0]);
        EXPECT_EQ(placementChanges[1], placementChanges[0]);
        EXPECT_EQ(stamps[1], stamps[0]);
        EXPECT_EQ(std::memcmp(&bodies[1]->Body_GetCoordinateSystem(0),
                              &bodies[0]->Body_GetCoordinateSystem(0), sizeof(MAT_CoordinateSystem)),
                  0);
        EXPECT_EQ(std::memcmp(&bodies[1]->Body_GetWorld(), &bodies[0]->Body_GetWorld(),
                              sizeof(MAT_CoordinateSystem)),
                  0);
    }
}

TEST_F(BodyTest, MotionsGlideOnTopOfThePlacementAndGoWhenBackAtIdentity)
{
    TST_WatchedBody* body = MakeBody(u"b");
    ASSERT_NE(body, nullptr);
    body->Body_SetPosition({1.0f, 0.0f, 0.0f}, 0);

    // A negative duration while nothing runs does nothing, nor does a target equal to the current one.
    body->Body_SetMotion({{0.0f, 0.0f, 1.0f}, MAT_Matrix3::GetStaticIdentity()}, -1.0f, 0);
    EXPECT_EQ(body->Body_GetMotion(), nullptr);
    body->Body_SetMotion(MAT_CoordinateSystem::GetStaticIdentity(), 1.0f, 0);
    EXPECT_EQ(body->Body_GetMotion(), nullptr);

    const MAT_CoordinateSystem lift{{0.0f, 0.0f, 1.0f}, TstHeading(0.5f)};
    body->Body_SetMotion(lift, 1.0f, 1);
    ASSERT_NE(body->Body_GetMotion(), nullptr);
    EXPECT_TRUE(body->Body_GetFlags() & SGS_Body::BF_MOTION_PENDING);
    Run(15);
    // About half way (it starts at the first tick), on top of index 0.
    EXPECT_NEAR(body->Body_GetWorld().origin.z, 0.5f, 0.08f);
    EXPECT_EQ(body->Body_GetWorld().origin.x, 1.0f);
    Run(16);
    EXPECT_FALSE(body->Body_GetFlags() & SGS_Body::BF_MOTION_RUNNING);
    ExpectNear(body->Body_GetWorld(), MAT_CoordinateSystem{{1.0f, 0.0f, 1.0f}, TstHeading(0.5f)});

    // Back to identity with easing: the record goes and the world is index 0 again.
    body->Body_SetMotion(MAT_CoordinateSystem::GetStaticIdentity(), 0.5f, 1);
    Run(20);
    EXPECT_EQ(body->Body_GetMotion(), nullptr);
    EXPECT_FALSE(body->Body_GetFlags() & SGS_Body::BF_MOTION_APPLIED);
    EXPECT_EQ(std::memcmp(&body->Body_GetWorld(), &body->Body_GetCoordinateSystem(0), sizeof(MAT_CoordinateSystem)),
              0);

    // Duration 0 applies the target to one recompute and drops the record.
    body->Body_SetMotion(lift, 0.0f, 0);
    EXPECT_EQ(body->Body_GetMotion(), nullptr);
    ExpectNear(body->Body_GetWorld().origin, {1.0f, 0.0f, 1.0f});
}

// Puts the scene's camera view at the eye with the heading.
void TstPlaceCamera(SGS_Scene* scene, const MAT_Vector3& eye, float heading)
{
    if (!scene->Scene_HasCamera()) scene->Scene_SetCamera(scene->Scene_GetCamera(u"cam-main", 1));
    SGS_Camera* camera = scene->Scene_GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    // Set behind the camera's back: no change event of its own.
    camera->Camera_GetViewTransformation()->Transformation_SetCameraCoordinateSystem({eye, TstHeading(heading)});
}

TEST_F(BodyTest, CameraFacingFollowsOnlyTheFirstTickOfACameraMove)
{
    TST_WatchedBody* body = MakeBody(u"b");
    ASSERT_NE(body, nullptr);
    TstPlaceCamera(m_Scene, {0.0f, -10.0f, 0.0f}, 0.0f);
    body->Body_SetPosition({0.0f, 0.0f, 0.0f}, 0);
    body->Body_SetCameraFacing(1, 2.0f, {1.0f, 1.0f, 1.0f});
    ASSERT_NE(body->Body_GetFacing(), nullptr);
    // Pushed 2 away from the camera along the line of sight.
    ExpectNear(body->Body_GetWorld().origin, {0.0f, 2.0f, 0.0f});

    TstPlaceCamera(m_Scene, {10.0f, 0.0f, 0.0f}, MAT_kHalfPi);
    const int32_t before = body->m_WorldChanges;
    m_Scene->CameraModified.Event_Fire(nullptr, 3u, 1, 0, 0); // a later tick of the same change
    m_Scene->CameraModified.Event_Fire(nullptr, 0u, 0, 0, 1); // the projection alone
    EXPECT_EQ(body->m_WorldChanges, before);
    m_Scene->CameraModified.Event_Fire(nullptr, 0u, 1, 0, 0);
    EXPECT_EQ(body->m_WorldChanges, before + 1);
    ExpectNear(body->Body_GetWorld().origin, {-2.0f, 0.0f, 0.0f});
    // The facing rows are the camera's.
    const MAT_CoordinateSystem& camera = m_Scene->Scene_GetCameraTransformation()->Transformation_GetCameraCoordinateSystem();
    ExpectNear(body->Body_GetWorld().axes.row[1], camera.axes.row[1].Vector3_GetNormalized());
}

TEST_F(BodyTest, DynamicsComeWithTheFirstSimulationAfterCoordinatesWereGiven)
{
    TST_WatchedBody* body = MakeBody(u"b");
    ASSERT_NE(body, nullptr);
    Run(1);
    EXPECT_EQ(body->Body_FindDynamics(), nullptr);
    body->Body_SetPosition({0.0f, 1.0f, 0.0f}, 0);
    Run(1);
    ASSERT_NE(body->Body_FindDynamics(), nullptr);
    EXPECT_EQ(body->Body_FindDynamics()->GetClass(), ADY_Body::GetStaticClass());
    EXPECT_EQ(body->Body_FindDynamics()->Body_GetFlags() & ADY_Body::DF_MOVING, 0u);
}

// Each of the twelve floats of a placement counts for its own part, by its bits: -0 differs from
// +0, and the same NaN again is no change.
TEST_F(BodyTest, EachFloatOfThePlacementChangesItsOwnPartByItsBits)
{
    MAT_CoordinateSystem base = MAT_CoordinateSystem::GetStaticIdentity();
    base.origin = {0.0f, 2.0f, 3.0f};
    constexpr uint32_t kParts = SGS_Body::BF_POSITION0_CHANGED | SGS_Body::BF_ROTATION0_CHANGED;
    constexpr uint32_t kWorld = SGS_Body::BF_WORLD_POSITION_CHANGED | SGS_Body::BF_WORLD_ROTATION_CHANGED;
    const float nan = std::nanf("");
    int32_t n = 0;
    for (int32_t i = 0; i < 12; ++i)
    {
        // Origin x, y, z, then the rows of the axes.
        const bool origin = i < 3;
        const uint32_t parts = origin ? SGS_Body::BF_POSITION0_CHANGED : SGS_Body::BF_ROTATION0_CHANGED;
        const uint32_t world =
            origin ? SGS_Body::BF_WORLD_POSITION_CHANGED : SGS_Body::BF_WORLD_ROTATION_CHANGED;
        const float value = (&base.origin.x)[i];
        for (const float changed : {value + 0.5f, value == 0.0f ? -0.0f : -value, nan})
        {
            SCOPED_TRACE("float " + std::to_string(i) + " to " + std::to_string(changed));
            std::u16string name = u"p";
            for (char c : std::to_string(n++)) name += char16_t(c);
            TST_WatchedBody* body = MakeBody(name.c_str());
            ASSERT_NE(body, nullptr);
            body->Body_SetCoordinateSystem(base, 0);
            MAT_CoordinateSystem s = base;
            (&s.origin.x)[i] = changed;
            const int32_t hooks = body->m_WorldChanges;
            {
                // The part's bit shows under a hold; the recompute at the release leaves the world's.
                SGS_Body::WorldHold hold(*body);
                body->Body_SetCoordinateSystem(s, 0);
                EXPECT_EQ(body->Body_GetFlags() & kParts, parts);
            }
            EXPECT_EQ(body->Body_GetFlags() & kWorld, world);
            EXPECT_EQ(body->m_WorldChanges, hooks + 1);
            // The same bits again: nothing changed, nothing recomputed.
            {
                SGS_Body::WorldHold hold(*body);
                body->Body_SetCoordinateSystem(s, 0);
                EXPECT_EQ(body->Body_GetFlags() & kParts, 0u);
            }
            EXPECT_EQ(body->m_WorldChanges, hooks + 1);
        }
    }
}

// The change stamp has grown by the time the world's hook runs for a placement write, the hook
// sees it as the write leaves it, and a write of the same bits leaves it as it was.
TEST_F(BodyTest, APlacementWriteGrowsTheChangeStampBeforeTheHook)
{
    TST_WatchedBody* body = MakeBody(u"b");
    ASSERT_NE(body, nullptr);
    const MAT_Vector3 at{1.0f, 2.0f, 3.0f}, scale{2.0f, 1.0f, 0.5f};
    const MAT_Matrix3 turned = TstHeading(0.5f);
    const struct
    {
        const char* name;
        const MAT_Vector3* position;
        const MAT_Matrix3* rotation;
        const MAT_Vector3* scale;
    } cases[] = {
        {"position", &at, nullptr, nullptr},
        {"rotation", nullptr, &turned, nullptr},
        {"scale", nullptr, nullptr, &scale},
        {"all three", &at, &turned, &scale},
    };
    uint32_t seen = 0;
    body->m_OnWorldChanged = [&seen](TST_WatchedBody&) { seen = SGS_Body::Body_GetChangeStamp(); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        body->Body_ResetCoordinateSystems();
        const uint32_t before = SGS_Body::Body_GetChangeStamp();
        const int32_t hooks = body->m_WorldChanges;
        body->Body_SetPlacementParts(c.position, c.rotation, c.scale);
        EXPECT_EQ(body->m_WorldChanges, hooks + 1);
        EXPECT_GT(seen, before);
        EXPECT_EQ(SGS_Body::Body_GetChangeStamp(), seen);
        body->Body_SetPlacementParts(c.position, c.rotation, c.scale);
        EXPECT_EQ(body->m_WorldChanges, hooks + 1);
        EXPECT_EQ(SGS_Body::Body_GetChangeStamp(), seen);
    }
    body->m_OnWorldChanged = nullptr;
}
