// The camera of a scene on an 800 x 600 canvas: its reset, framing an area, the zoom channels and
// anchor, the projection, its change events and frame mode.
#include "camera_world.h"
#include "scene/ady_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Records CameraModified as "age:position,rotation,projection".
class CameraEvents : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(CameraEvents, "CameraEvents", RTTI_Node)

public:
    explicit CameraEvents(SGS_Camera* camera)
    {
        EVS_Connect(camera->CameraModified, camera, this, m_Handler, &CameraEvents::OnModified);
    }
    ~CameraEvents() override { m_Handler.Handler_DisconnectAll(); }
    void OnModified(const EVS_RecordT<uint32_t, int32_t, int32_t, int32_t>& record)
    {
        m_Events.push_back(std::to_string(record.Arg<0>()) + ":" + std::to_string(record.Arg<1>()) + "," +
                           std::to_string(record.Arg<2>()) + "," + std::to_string(record.Arg<3>()));
    }
    EVS_HandlerTemplate<CameraEvents> m_Handler;
    std::vector<std::string> m_Events;
};

class CameraTest : public CameraWorld
{
protected:
    const MAT_CoordinateSystem& View() const
    {
        return m_Camera->Camera_GetViewTransformation()->Transformation_GetCameraCoordinateSystem();
    }
    // The canvas pixel a world point lands on.
    MAT_Vector2 Pixel(const MAT_Vector3& world) const
    {
        const MAT_Vector3 local = m_Scene->Scene_WorldToScreen(world);
        const MAT_Vector2 origin = m_Scene->Scene_GetOrigin();
        return {local.x + origin.x, local.y + origin.y};
    }
    static void ExpectNear(const MAT_Vector3& a, const MAT_Vector3& b, float tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
};
} // namespace

TEST_F(CameraTest, ResetPlacesItAndSettlesAtOnce)
{
    // Made, reset and made current: updated at once.
    EXPECT_EQ(m_Scene->Scene_HasCamera(), 1);
    EXPECT_EQ(m_Scene->Scene_GetCameraTransformation(), m_Camera->Camera_GetViewTransformation());
    ExpectNear(View().origin, {0.0f, -1.0f, 1.0f}, 1e-5f);
    ExpectNear(m_Camera->Camera_GetZoom(), {1.0f, 1.0f, 1.0f}, 0.0f);
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetFieldOfView().x, SGS_Camera::GetStaticHalfPi());
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetFieldOfView().y, 1.5707964f);
    EXPECT_EQ(m_Camera->Camera_GetFlags() & SGS_Camera::CF_SETTLE, 0u);

    // Moved and zoomed, a reset brings it back, settled by the next update.
    m_Camera->Body_GetDynamics()->Body_SetTargetPosition({4.0f, 5.0f, 6.0f}, 0, 0.0f);
    m_Camera->Camera_SetZoomD(3.0f, 3.0f, 0.0f);
    Step(2);
    ExpectNear(View().origin, {4.0f, 5.0f, 6.0f}, 1e-5f);
    EXPECT_EQ(m_Scene->Scene_GetCamera(u"cam-main", 0), m_Camera); // found cameras are reset
    EXPECT_NE(m_Camera->Camera_GetFlags() & SGS_Camera::CF_SETTLE, 0u);
    m_Scene->Scene_UpdateCamera();
    ExpectNear(View().origin, {0.0f, -1.0f, 1.0f}, 1e-5f);
    ExpectNear(m_Camera->Camera_GetZoom(), {1.0f, 1.0f, 1.0f}, 0.0f);

    // Lookups by name: another camera is made only on request; a non-camera clears the current one.
    EXPECT_EQ(m_Scene->Scene_GetCamera(u"other", 0), nullptr);
    EXPECT_EQ(m_Scene->Scene_SetCameraByName(u"other"), nullptr);
    SGS_Camera* other = m_Scene->Scene_GetCamera(u"other", 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_Scene->Scene_SetCameraByName(u"other"), other);
    EXPECT_EQ(m_Scene->Scene_GetCurrentCamera(), other);
    m_Scene->Scene_SetCamera(MakeProbe(m_Scene, u"probe"));
    EXPECT_EQ(m_Scene->Scene_HasCamera(), 0);
    EXPECT_EQ(m_Scene->Scene_CameraChangedWithin(100.0f, 1, 1, 1), 0);
    m_Scene->Scene_SetCamera(m_Camera);
}

TEST_F(CameraTest, ShowAreaStandsBackByTheExtent)
{
    const struct
    {
        MAT_Vector3 centre, extent;
        float distance; // d + 4
    } cases[] = {
        {{1.0f, 2.0f, 0.5f}, {2.0f, 4.0f, 1.0f}, std::sqrt(2.5f * 2.5f + 1.5f * 1.5f) + 4.0f},
        {{-3.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 4.0f},
        {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 3.0f}, std::sqrt(0.5f * 0.5f + 5.5f * 5.5f) + 4.0f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.distance));
        m_Camera->Camera_ShowArea(k.centre, k.extent);
        Step(2);
        ExpectNear(View().origin, {k.centre.x, k.centre.y - k.distance, k.centre.z}, 1e-4f);
        ExpectNear(View().axes.row[1], {0.0f, 1.0f, 0.0f}, 1e-4f); // facing the centre
        ExpectNear(m_Camera->Camera_GetFocusPoint(), k.centre, 0.0f);
        EXPECT_EQ(m_Camera->Body_GetDynamics()->Body_GetPositionMode(), ADY_Body::PM_ORBIT);
    }

    // Orbiting the last centre a quarter turn keeps the distance and keeps facing it.
    m_Camera->Camera_OrbitToHeading(MAT_kHalfPi, -1.0f, 0.0f);
    Step(2);
    const float d = cases[2].distance;
    const MAT_Vector3 offset = View().origin;
    EXPECT_NEAR(std::sqrt(offset.x * offset.x + offset.y * offset.y), d, 1e-3f);
    const MAT_Vector3 towards = (cases[2].centre - offset).Vector3_GetNormalized();
    ExpectNear(View().axes.row[1], towards, 1e-3f);
}

TEST_F(CameraTest, FocusOnWhileOrbitingKeepsAPointAlreadyLookedAt)
{
    m_Camera->Camera_ShowArea({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    Step(2);
    const MAT_Vector3 before = View().origin;
    const MAT_Vector3 near{0.1f, 0.0f, 0.0f};
    m_Camera->Camera_FocusOn(&near, 0.5f, 0.0f);
    EXPECT_EQ(m_Camera->Body_GetDynamics()->Body_GetPositionMode(), ADY_Body::PM_ORBIT);
    Step(2);
    ExpectNear(View().origin, before, 1e-5f);

    // A far point is approached from the orbit distance and looked at.
    const MAT_Vector3 far{5.0f, 5.0f, 0.0f};
    m_Camera->Camera_FocusOn(&far, 0.5f, 0.0f);
    EXPECT_EQ(m_Camera->Body_GetDynamics()->Body_GetPositionMode(), ADY_Body::PM_CHANNELS);
    Step(2);
    ExpectNear(View().origin, {5.0f, 1.0f, 0.0f}, 1e-3f);
}

TEST_F(CameraTest, ZoomIsTheProductOfItsChannels)
{
    m_Camera->Camera_SetZoomA(2.0f, 3.0f, 0.0f);
    m_Camera->Camera_SetZoomD(5.0f, 7.0f, 0.0f);
    m_Camera->Camera_SetZoomAndOffset(11.0f, 13.0f, 0.0f, 0.0f, 0.0f);
    Step(1);
    ExpectNear(m_Camera->Camera_GetZoom(), {2.0f * 5.0f * 11.0f, 1.0f, 3.0f * 7.0f * 13.0f}, 1e-3f);

    // A glide reaches its product after its duration.
    m_Camera->Camera_SetZoomA(1.0f, 1.0f, 0.5f);
    Step(1);
    EXPECT_GT(m_Camera->Camera_GetZoom().x, 55.0f + 1e-3f);
    Step(15);
    ExpectNear(m_Camera->Camera_GetZoom(), {55.0f, 1.0f, 91.0f}, 1e-3f);
}

TEST_F(CameraTest, TheAnchorKeepsItsPoint)
{
    m_Camera->Camera_SetZoomAndOffset(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    m_Scene->Scene_SetScreenPosition({0.3f, 0.4f}, 1);
    Step(1);
    // The world point under the anchor stays under it while the view zooms.
    const MAT_Vector2 anchor{600.0f, 450.0f};
    m_Camera->Camera_SetZoomAnchor(anchor);
    EXPECT_NEAR(m_Camera->Camera_GetZoomAnchor().x, 0.75f, 1e-6f);
    const MAT_Vector3 under = m_Scene->Scene_ScreenToWorld({anchor.x - m_Scene->Scene_GetOrigin().x,
                                                            anchor.y - m_Scene->Scene_GetOrigin().y, 0.5f},
                                                           0);
    m_Camera->Camera_SetZoomD(2.0f, 2.0f, 0.0f);
    Step(1);
    EXPECT_NEAR(m_Scene->Scene_GetScreenPosition().x, 0.3f - (0.75f - 0.3f), 1e-5f);
    EXPECT_NEAR(m_Scene->Scene_GetScreenPosition().y, 0.4f - (0.75f - 0.4f), 1e-5f);
    const MAT_Vector2 after = Pixel(under);
    EXPECT_NEAR(after.x, anchor.x, 0.05f);
    EXPECT_NEAR(after.y, anchor.y, 0.05f);

    // An anchor at the scene's position leaves the position where it is.
    m_Camera->Camera_SetZoomAnchor({m_Scene->Scene_GetOrigin().x, m_Scene->Scene_GetOrigin().y});
    const MAT_Vector2 still = m_Scene->Scene_GetScreenPosition();
    m_Camera->Camera_SetZoomD(3.0f, 3.0f, 0.0f);
    Step(1);
    EXPECT_NEAR(m_Scene->Scene_GetScreenPosition().x, still.x, 1e-5f);
    EXPECT_NEAR(m_Scene->Scene_GetScreenPosition().y, still.y, 1e-5f);
}

TEST_F(CameraTest, ProjectionFollowsTheScenePosition)
{
    m_Camera->Camera_SetZoomAndOffset(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    m_Scene->Scene_SetScreenPosition({0.25f, 0.1f}, 1);
    Step(1);
    DOB_Transformation* view = m_Camera->Camera_GetViewTransformation();
    EXPECT_FLOAT_EQ(view->Transformation_GetNear(), 0.1f);
    EXPECT_FLOAT_EQ(view->Transformation_GetFar(), 96.0f);

    // The reference: a 120 degree frustum shifted to the scene position, x scaled by h / w.
    DOB_Frustum frustum;
    frustum.Frustum_SetPerspective({1.0f - 2.0f * 0.25f, 2.0f * 0.1f - 1.0f}, 2.0943952f, 2.0943952f, 1.0f,
                                   1.0f, 0.1f, 96.0f, 1.0f);
    const float rowScale[4] = {1.0f, kHeight / kWidth, 1.0f, 1.0f};
    for (int32_t r = 0; r < 4; ++r)
    {
        SCOPED_TRACE(r);
        const MAT_Vector4& got = view->Transformation_GetProjectionMatrix().row[r];
        const MAT_Vector4& want = frustum.m_Projection.row[r];
        EXPECT_NEAR(got.x, want.x * rowScale[r], 1e-5f);
        EXPECT_NEAR(got.y, want.y * rowScale[r], 1e-5f);
        EXPECT_NEAR(got.z, want.z * rowScale[r], 1e-5f);
        EXPECT_NEAR(got.w, want.w * rowScale[r], 1e-5f);
    }

    // The view axis lands on the scene's position; the viewport is the whole canvas, y running down.
    const MAT_Vector3 ahead = View().origin + View().axes.row[1] * 10.0f;
    const MAT_Vector2 pixel = Pixel(ahead);
    EXPECT_NEAR(pixel.x, 200.0f, 1e-2f);
    EXPECT_NEAR(pixel.y, 60.0f, 1e-2f);
    const MAT_Vector2 above = Pixel(ahead + View().axes.row[2]);
    EXPECT_LT(above.y, pixel.y);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetCameraAnchor().x, 0.25f);
    // The camera's screen offset, in pixels, moves it further.
    m_Camera->Camera_SetZoomAndOffset(1.0f, 1.0f, 40.0f, -30.0f, 0.0f);
    Step(1);
    const MAT_Vector2 shifted = Pixel(ahead);
    EXPECT_NEAR(shifted.x, 240.0f, 1e-2f);
    EXPECT_NEAR(shifted.y, 30.0f, 1e-2f);

    // World -> screen -> world from a turned, raised camera.
    m_Camera->Body_GetDynamics()->Body_SetTargetPosition({1.0f, -5.0f, 2.0f}, 0, 0.0f);
    m_Camera->Body_GetDynamics()->Body_SetTargetHeading(0.3f, 0, 0.0f);
    Step(2);
    for (const MAT_Vector3& p : {MAT_Vector3{0.0f, 0.0f, 0.0f}, MAT_Vector3{3.0f, 4.0f, 1.0f},
                                 MAT_Vector3{10.0f, 40.0f, -2.0f}})
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z));
        ExpectNear(m_Scene->Scene_ScreenToWorld(m_Scene->Scene_WorldToScreen(p), 0), p,
                   2e-3f * (1.0f + std::fabs(p.y)));
    }
}

TEST_F(CameraTest, ModifiedForAHundredTicksAfterAChange)
{
    Step(100); // the reset's stamps have aged out
    CameraEvents events(m_Camera);
    Step(3);
    EXPECT_TRUE(events.m_Events.empty());
    EXPECT_FALSE(m_Camera->Camera_ChangedWithin(1.0f, 1, 1, 1));

    // A move stamps the position: one event per tick with its age, for 100 ticks.
    m_Camera->Body_GetDynamics()->Body_SetTargetPosition({0.0f, -2.0f, 1.0f}, 0, 0.0f);
    Step(1);
    ASSERT_EQ(events.m_Events.size(), 1u);
    EXPECT_EQ(events.m_Events[0], "0:1,0,0");
    EXPECT_TRUE(m_Camera->Camera_ChangedWithin(0.1f, 1, 0, 0));
    EXPECT_FALSE(m_Camera->Camera_ChangedWithin(0.1f, 0, 1, 1));
    EXPECT_FALSE(m_Camera->Camera_ChangedWithin(-1.0f, 1, 1, 1));
    EXPECT_EQ(m_Scene->Scene_CameraChangedWithin(0.1f, 1, 0, 0), 1);
    Step(99);
    ASSERT_EQ(events.m_Events.size(), 100u);
    EXPECT_EQ(events.m_Events[99], "99:1,0,0");
    Step(5);
    EXPECT_EQ(events.m_Events.size(), 100u);
    EXPECT_FALSE(m_Camera->Camera_ChangedWithin(1.0f, 1, 1, 1));
    EXPECT_TRUE(m_Camera->Camera_ChangedWithin(4.0f, 1, 0, 0));

    // A zoom stamps the projection; a turn the rotation.
    events.m_Events.clear();
    m_Camera->Camera_SetZoomD(2.0f, 2.0f, 0.0f);
    m_Camera->Body_GetDynamics()->Body_SetTargetHeading(0.5f, 0, 0.0f);
    Step(1);
    EXPECT_EQ(events.m_Events, (std::vector<std::string>{"0:0,1,0", "0:0,0,1"}));

    // The scene relays it, and marks its meshes for a refresh 25 ticks after a move without zoom.
    m_Scene->Scene_SetFlags(m_Scene->Scene_GetFlags() & ~uint32_t(SGS_Scene::FLAG_REFRESH_MESHES));
    Step(24);
    EXPECT_EQ(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_REFRESH_MESHES, 0u);
    Step(1);
    EXPECT_NE(m_Scene->Scene_GetFlags() & SGS_Scene::FLAG_REFRESH_MESHES, 0u);
}

TEST_F(CameraTest, FrameModePlacesItFromTwoFrames)
{
    MAT_CoordinateSystem frameA = MAT_CoordinateSystem::GetStaticIdentity();
    frameA.origin = {0.0f, -5.0f, 1.5f};
    const MAT_CoordinateSystem frameB = MAT_CoordinateSystem::GetStaticIdentity();
    m_Camera->Camera_SetFlags(m_Camera->Camera_GetFlags() | SGS_Camera::CF_FRAME_MODE);
    m_Camera->Camera_SetFieldOfView(1.0f, 0.8f); // landscape: the smaller
    EXPECT_FLOAT_EQ(m_Camera->Camera_GetFieldOfView().y, 0.8f);

    // Without offset the camera stands at frame A.
    m_Camera->Camera_SetFrames(frameA, frameB, {0.0f, 0.0f, 0.0f}, 1.0f);
    Step(1);
    ExpectNear(View().origin, {0.0f, -5.0f, 1.5f}, 1e-5f);
    ExpectNear(View().axes.row[0], {1.0f, 0.0f, 0.0f}, 1e-5f);

    // An offset of length 2 halves frame B's scale and is stepped back along the result.
    m_Camera->Camera_SetFrames(frameA, frameB, {0.0f, 2.0f, 0.0f}, 1.0f);
    Step(1);
    ExpectNear(View().origin, {0.0f, -8.0f, 3.0f}, 1e-4f);
    ExpectNear(View().axes.row[1], {0.0f, 2.0f, 0.0f}, 1e-4f);

    // The frame angle turns frame B about z the other way.
    MAT_Angle quarter;
    quarter.Angle_Set(MAT_kHalfPi);
    m_Camera->Camera_SetFrameAngle(quarter);
    m_Camera->Camera_SetFrames(frameA, frameB, {0.0f, 0.0f, 0.0f}, 1.0f);
    Step(1);
    MAT_CoordinateSystem turned = frameB;
    MAT_Angle back;
    back.Angle_Set(-MAT_kHalfPi);
    turned.axes.Matrix3_RotateZ(back);
    const MAT_CoordinateSystem expected = turned.CoordinateSystem_GetInverse().CoordinateSystem_Multiply(frameA);
    ExpectNear(View().origin, expected.origin, 1e-4f);
    for (int32_t r = 0; r < 3; ++r) ExpectNear(View().axes.row[r], expected.axes.row[r], 1e-4f);

    // Frame mode projects with the given angles, unshifted, x scaled by h / w only; no anchor.
    m_Camera->Camera_SetZoomAnchor({100.0f, 100.0f});
    m_Scene->Scene_SetScreenPosition({0.2f, 0.2f}, 1);
    m_Camera->Camera_SetZoomD(4.0f, 4.0f, 0.0f);
    Step(1);
    EXPECT_NEAR(m_Scene->Scene_GetScreenPosition().x, 0.2f, 1e-6f);
    DOB_Frustum frustum;
    frustum.Frustum_SetPerspective({0.0f, 0.0f}, 0.8f, 0.8f, 1.0f, 1.0f, 0.1f, 96.0f, 1.0f);
    const MAT_Matrix4& got = m_Camera->Camera_GetViewTransformation()->Transformation_GetProjectionMatrix();
    EXPECT_NEAR(got.row[1].x, frustum.m_Projection.row[1].x * kHeight / kWidth, 1e-5f);
    EXPECT_NEAR(got.row[3].z, frustum.m_Projection.row[3].z, 1e-5f);
}
