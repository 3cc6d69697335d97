// Fit mode over loaded visuals: the view scale that brings the visuals' box into the view, from the
// camera's own projection, and the turn to the fit heading.
#include "scene/ady_body.h"
#include "scene/avatar/visual_world.h"
#include "scene/navigation/sgs_camera_navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using CameraFitTest = VisualWorld;
} // namespace

TEST_F(CameraFitTest, TwoVisualsAreFittedIntoTheView)
{
    ServePlain("lamp");
    SGS_Visual* a = MakeVisual(u"a");
    SGS_Visual* b = MakeVisual(u"b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (SGS_Visual* v : {a, b})
    {
        v->Visual_Reset(0, 0);
        v->Visual_RequestAsset(MOS_StringTemp(u"lamp"), 0, 1, 0);
    }
    ASSERT_TRUE(LoadFor(a));
    ASSERT_TRUE(LoadFor(b));
    // The visuals stand 4 apart in x and 2 apart in y, so the box has a different extent along
    // each axis.
    a->Body_SetPosition({-2.0f, 3.0f, 0.0f}, 0);
    b->Body_SetPosition({2.0f, 5.0f, 0.0f}, 0);
    for (int i = 0; i < 5; ++i) Frame();
    GEO_Box box;
    m_Scene->Scene_GetVisualsBoundingBox(box, 0);
    // An inverted box would make the half width h computed below meaningless.
    ASSERT_LE(box.minimum.x, box.maximum.x);

    SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    auto* nav = m_Scene->CreateMember<SGS_CameraNavigation>(u"nav", nullptr, 0);
    ASSERT_NE(nav, nullptr);
    nav->CameraNavigation_Start(camera);
    nav->CameraNavigation_SetInputs(1, 0, 1, 0);
    Frame();
    // An off-centre position shows what fit mode changes: x goes to the middle, 0.5, while y keeps
    // its 0.45. The old x must come back when the mode ends.
    m_Scene->Scene_SetScreenPosition({0.3f, 0.45f}, 1);
    nav->CameraNavigation_SetFitVisuals(0.75f, 0.25f, 0);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().y, 0.45f);

    // j = max |x of the projected points (+-h, g)| / (margin + 1) / view scale.
    m_Scene->Scene_GetVisualsBoundingBox(box, 0);
    // Half the mean of the box's x and y extents: extents of 5 and 3 give (5 + 3) * 0.25 = 2.
    const float h = ((box.maximum.x - box.minimum.x) + (box.maximum.y - box.minimum.y)) * 0.25f;
    const ADY_Body* dynamics = camera->Body_GetDynamics();
    const MAT_Vector3 centre{dynamics->Body_GetChannel(ADY_Body::CH_ORBIT_CENTRE).Channel_GetValue(),
                             dynamics->Body_GetChannel(ADY_Body::CH_ORBIT_CENTRE + 1).Channel_GetValue(),
                             dynamics->Body_GetChannel(ADY_Body::CH_ORBIT_CENTRE + 2).Channel_GetValue()};
    // The camera's distance from the centre it orbits, used as the depth of the projected points.
    const float g = std::sqrt((camera->Body_GetWorld().origin - centre).Vector3_GetLengthSquared());
    const MAT_Matrix4& m = camera->Camera_GetViewTransformation()->Transformation_GetProjectionMatrix();
    const auto projected = [&](float x)
    {
        const float px = m.row[0].x + m.row[1].x * x + m.row[2].x * g;
        const float pw = m.row[0].w + m.row[1].w * x + m.row[2].w * g;
        return std::fabs(px / pw);
    };
    // The larger side counts, as the projection need not be symmetric. 1.25 is the margin of 0.25
    // plus 1, and dividing by the present view scale keeps a scale already applied from counting
    // twice. A projected 0.5 at scale 1 gives j = 0.4 and so a target of 2.5.
    const float j = std::fmax(projected(h), projected(-h)) / 1.25f /
                    camera->Camera_GetViewScaleChannel(0).Channel_GetValue();
    // The expected scale and its tolerance both divide by j.
    ASSERT_GT(j, 0.0f);
    // Called directly, with no frame in between, so the box and camera values read above are still
    // the ones it works from.
    nav->CameraNavigation_UpdateFitVisuals();
    for (int axis = 0; axis < 2; ++axis)
    {
        // Both axes get the same target, so the picture is not stretched. The tolerance is one
        // part in ten thousand of the expected scale.
        EXPECT_NEAR(camera->Camera_GetViewScaleChannel(axis).Channel_GetRequestedTarget(), 1.0f / j,
                    1e-4f / j);
        EXPECT_FLOAT_EQ(camera->Camera_GetViewScaleChannel(axis).Channel_GetRequestedDuration(), 0.05f);
    }
    EXPECT_EQ(dynamics->Body_GetPositionMode(), ADY_Body::PM_ORBIT);
    const ADY_Channel& heading = dynamics->Body_GetChannel(ADY_Body::CH_ORBIT_ANGLES + 2);
    // The first argument given to SetFitVisuals comes back here as the heading to turn to.
    EXPECT_FLOAT_EQ(heading.Channel_GetRequestedTarget(), 0.75f);
    EXPECT_FLOAT_EQ(heading.Channel_GetRequestedDuration(), 0.1f);

    // Off: the saved position and the view scale (1, 1) at once.
    nav->CameraNavigation_SetFitVisuals(0.0f, 0.0f, 0);
    // Only x is checked, because fit mode had left y alone.
    EXPECT_FLOAT_EQ(m_Scene->Scene_GetScreenPosition().x, 0.3f);
    EXPECT_FLOAT_EQ(camera->Camera_GetViewScaleChannel(0).Channel_GetRequestedTarget(), 1.0f);
    EXPECT_FLOAT_EQ(camera->Camera_GetViewScaleChannel(0).Channel_GetRequestedDuration(), 0.0f);
}
