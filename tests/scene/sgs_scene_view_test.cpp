// A scene on an 800 x 600 canvas: its stored position, keeping its area on the canvas, its render
// area, the offset glide, the projection between world and screen, the shadow volume and the link
// between scenes.
#include "render/material/dob_screen.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_camera.h"
#include "scene_world.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// Counts SceneMoved.
class ViewMoveCounter : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(ViewMoveCounter, "ViewMoveCounter", RTTI_Node)

public:
    void OnMoved(const EVS_RecordT<>&) { ++m_Moves; }
    EVS_HandlerTemplate<ViewMoveCounter> m_Handler;
    int m_Moves = 0;
};

constexpr float kViewWidth = 800.0f, kViewHeight = 600.0f;

class SceneViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Os = new SceneTestOs();
        m_Window = new SceneTestWindow();
        m_Manager = new VIS_ViewportManager_WinOS(0);
        m_Renderer = std::make_unique<REN_Renderer>();
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, int(kViewWidth), int(kViewHeight)},
                                 {0, 0, int(kViewWidth), int(kViewHeight)}, 32, 0.0f, 1.0f);
        m_Glue = static_cast<SGS_Renderer*>(m_Factory.Node_Create(u"sgs_renderer", u"renderer", 0));
        ASSERT_NE(m_Glue, nullptr);
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
    }
    void TearDown() override
    {
        for (DAB_Node* node : m_Nodes) DeleteNode(node);
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        DeleteNode(m_Glue);
        m_Renderer.reset();
        delete m_Manager;
        delete m_Window;
        delete m_Os;
    }
    // A scene of an owner of the type; with begin set it is begun.
    SGS_Scene* MakeScene(int32_t type, bool begin = true, DAB_Node* screenPosition = nullptr)
    {
        const std::u16string name = u"applet-" + std::u16string(1, char16_t(u'a' + m_Nodes.size()));
        m_Owners.push_back(std::make_unique<SceneTestOwner>(m_Factory, name.c_str(), type));
        m_Nodes.push_back(m_Owners.back()->m_Node);
        auto* scene = static_cast<SGS_Scene*>(m_Factory.Node_Create(u"sgs_scene", name.c_str(), 0));
        m_Nodes.insert(m_Nodes.begin(), scene);
        if (screenPosition) scene->Node_ChildAttach(screenPosition);
        if (begin) scene->Scene_Begin(m_Owners.back().get());
        return scene;
    }
    void DeleteNode(DAB_Node* node) { m_Factory.Factory_DeleteNode(&node, 0, 1); }
    static void ExpectNear(const MAT_Vector2& a, const MAT_Vector2& b, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
    }
    static void ExpectNear(const MAT_Vector3& a, const MAT_Vector3& b, float tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }

    SceneTestOs* m_Os = nullptr;
    SceneTestWindow* m_Window = nullptr;
    VIS_ViewportManager* m_Manager = nullptr;
    std::unique_ptr<REN_Renderer> m_Renderer;
    SGB_Factory m_Factory;
    SGS_Renderer* m_Glue = nullptr;
    std::vector<std::unique_ptr<SceneTestOwner>> m_Owners;
    std::vector<DAB_Node*> m_Nodes;
};

TEST_F(SceneViewTest, StoredScreenPositionIsClampedAndWrittenBack)
{
    // A stored "screenposition" is clamped into the canvas; of another node type it is not read.
    DAB_Node* stored = m_Factory.Node_Create(u"dab_vector3", u"screenposition", 1);
    static_cast<DAB_Vector3*>(stored)->Vector3_SetValue(1.7, -0.2, 0.0, 0);
    SGS_Scene* scene = MakeScene(0, true, stored);
    ExpectNear(scene->Scene_GetScreenPosition(), {1.0f, 0.0f});
    SGS_Scene* other = MakeScene(0, true, m_Factory.Node_Create(u"dab_s32", u"screenposition", 1));
    ExpectNear(other->Scene_GetScreenPosition(), {0.0f, 0.0f});

    // The end writes it back unless the node belongs to the configuration.
    for (const bool config : {true, false})
    {
        SCOPED_TRACE(config);
        scene->Scene_SetScreenPosition({0.25f, 0.75f}, 1);
        static_cast<DAB_Vector3*>(stored)->Vector3_SetValue(0.5, 0.5, 0.0, 0);
        scene->m_Flags =
            config ? (scene->m_Flags | DAB_Node::FLAG_CONFIG) : (scene->m_Flags & ~DAB_Node::FLAG_CONFIG);
        scene->Scene_End();
        const DAB_Vector3Value v = static_cast<DAB_Vector3*>(stored)->Vector3_GetValue(0);
        EXPECT_FLOAT_EQ(float(v.x), config ? 0.5f : 0.25f);
        EXPECT_FLOAT_EQ(float(v.y), config ? 0.5f : 0.75f);
    }
}

TEST_F(SceneViewTest, KeepsAFifthOfItsAreaOnTheCanvas)
{
    // Type 0 has no visuals in its area: it is the 160 x 120 margin box around the origin.
    const struct
    {
        uint32_t flags;
        MAT_Vector2 position;
        MAT_Vector2 placed;
    } cases[] = {
        {SGS_Scene::FLAG_KEEP_ON_CANVAS, {-1.0f, 0.5f}, {0.1f, 0.5f}}, // right edge 160 px inside
        {SGS_Scene::FLAG_KEEP_ON_CANVAS, {2.0f, 0.5f}, {0.9f, 0.5f}},  // left edge 160 px inside
        {SGS_Scene::FLAG_KEEP_ON_CANVAS, {0.5f, -3.0f}, {0.5f, 0.1f}},
        {SGS_Scene::FLAG_KEEP_ON_CANVAS, {0.3f, 0.6f}, {0.3f, 0.6f}},
        {0, {-1.0f, 0.5f}, {-1.0f, 0.5f}},
        {SGS_Scene::FLAG_KEEP_ON_CANVAS | SGS_Scene::FLAG_OFFSET_CHANGED, {-1.0f, 0.5f}, {-1.0f, 0.5f}},
    };
    SGS_Scene* scene = MakeScene(0);
    ViewMoveCounter counter;
    EVS_Connect(scene->SceneMoved, scene, &counter, counter.m_Handler, &ViewMoveCounter::OnMoved);
    int moves = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.flags) + " " + std::to_string(k.position.x) + "," +
                     std::to_string(k.position.y));
        scene->Scene_SetFlags((scene->Scene_GetFlags() & ~uint32_t(0x18)) | k.flags);
        scene->Scene_SetScreenPosition(k.position, 1);
        ExpectNear(scene->Scene_GetScreenPosition(), k.placed);
        EXPECT_EQ(counter.m_Moves, ++moves);
    }

    // Pixel positions and moves; a move within 2^-20 does nothing.
    scene->Scene_SetFlags(scene->Scene_GetFlags() & ~uint32_t(0x18));
    scene->Scene_SetScreenPosition({200.0f, 150.0f}, 0);
    ExpectNear(scene->Scene_GetScreenPosition(), {0.25f, 0.25f});
    scene->Scene_MoveScreenPosition({80.0f, -60.0f}, 0);
    ExpectNear(scene->Scene_GetScreenPosition(), {0.35f, 0.15f});
    scene->Scene_MoveScreenPosition({0.1f, 0.0f}, 1);
    ExpectNear(scene->Scene_GetScreenPosition(), {0.45f, 0.15f});
    const int before = counter.m_Moves;
    scene->Scene_MoveScreenPosition({MAT_kZero, -MAT_kZero}, 1);
    EXPECT_EQ(counter.m_Moves, before);
    ExpectNear(scene->Scene_GetOrigin(), {360.0f, 90.0f}, 1e-3f);
    counter.m_Handler.Handler_DisconnectAll();
}

TEST_F(SceneViewTest, RenderAreaByAppletType)
{
    // Each scene computes its area with a small and then a large minimum; a room rebuilds it only
    // once marked, the avatar scenes every time, the others only grow it.
    const struct
    {
        int32_t type;
        bool mark;
        int32_t firstResult;
        float secondHalfWidth;
    } cases[] = {
        {4, false, 0, 0.0f},  {4, true, 1, 10.0f},  {1, false, 1, 50.0f},
        {3, false, 1, 50.0f}, {0, false, 1, 50.0f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.type) + (k.mark ? " marked" : ""));
        SGS_Scene* scene = MakeScene(k.type);
        if (k.mark) scene->Scene_MarkRenderAreaDirty();
        EXPECT_EQ(scene->Scene_UpdateRenderArea({20.0f, 20.0f}), k.firstResult);
        EXPECT_EQ(scene->Scene_GetFlags() & SGS_Scene::FLAG_RENDER_AREA_DIRTY, 0u);
        scene->Scene_UpdateRenderArea({100.0f, 60.0f});
        const REN_RenderArea& area = scene->Scene_GetRenderArea();
        if (k.secondHalfWidth == 0.0f)
        {
            EXPECT_EQ(area.RenderArea_IsEmpty(), 1);
            continue;
        }
        EXPECT_FLOAT_EQ(area.m_Rect[0], -k.secondHalfWidth);
        EXPECT_FLOAT_EQ(area.m_Rect[2], k.secondHalfWidth);
    }

    // Drawn areas: the starting box and the whole area go to the render scene's debug list.
    SGS_Scene* drawn = MakeScene(2);
    REN_Scene* target = drawn->Scene_GetRenderScene();
    ASSERT_NE(target, nullptr);
    drawn->Scene_SetFlags(drawn->Scene_GetFlags() | SGS_Scene::FLAG_DRAW_RENDER_AREAS);
    drawn->Scene_UpdateRenderArea({40.0f, 40.0f});
    ASSERT_EQ(target->m_RenderAreas.size(), 2u);
    EXPECT_FLOAT_EQ(target->m_RenderAreas[1].m_Rect[3], 20.0f);
}

TEST_F(SceneViewTest, TheSameOffsetTargetStartsOneGlide)
{
    SGS_Scene* scene = MakeScene(0);
    scene->Scene_Step(0, 0, 30, 10.0f); // scene time 0
    scene->Scene_MoveOffsetTo({400.0f, 150.0f}, 0, 1.0f);
    ADY_Channel& x = scene->Scene_GetOffsetChannel(0);
    ADY_Channel& y = scene->Scene_GetOffsetChannel(1);
    EXPECT_FLOAT_EQ(x.Channel_GetRequestedTarget(), 0.5f);
    EXPECT_FLOAT_EQ(y.Channel_GetRequestedTarget(), 0.25f);
    scene->Scene_Step(0, 15, 30, 10.5f);
    ASSERT_FLOAT_EQ(scene->Scene_GetTime(), 0.5f);
    // Asked again halfway, with another duration: the running glide goes on.
    scene->Scene_MoveOffsetTo({0.5f, 0.25f}, 1, 3.0f);
    ADY_Channel probe = x;
    EXPECT_FLOAT_EQ(probe.Channel_Update(1.0f), 0.5f);
    // Another target glides from where the offset is; a negative duration jumps.
    scene->Scene_MoveOffsetTo({0.0f, 0.0f}, 1, -2.0f);
    EXPECT_EQ(x.Channel_GetState(), ADY_Channel::STATE_JUMPED);
    EXPECT_FLOAT_EQ(y.Channel_GetValue(), 0.0f);
}

TEST_F(SceneViewTest, ProjectsBetweenWorldAndScreen)
{
    // Without camera: fixed answers.
    SGS_Scene* bare = MakeScene(0, false);
    EXPECT_EQ(bare->Scene_HasCamera(), 0);
    ExpectNear(bare->Scene_WorldToScreen({1.0f, 2.0f, 3.0f}), {0.0f, 0.0f, 0.0f}, 0.0f);
    ExpectNear(bare->Scene_ScreenToWorld({1.0f, 2.0f, 0.5f}, 0), {0.0f, 0.0f, 0.0f}, 0.0f);
    const GEO_Ray none = bare->Scene_ScreenToWorldRay({400.0f, 300.0f}, 0);
    ExpectNear(none.origin, {0.0f, 0.0f, 0.0f}, 0.0f);
    ExpectNear(none.direction, {0.0f, 1.0f, 0.0f}, 0.0f);

    // A camera of its own (this world has no data base to make the scene's), at an eye turned by 0.3.
    SGS_Scene* scene = MakeScene(0);
    auto* camera = static_cast<SGS_Camera*>(m_Factory.Node_Create(u"sgs_camera", u"camera", 0));
    ASSERT_NE(camera, nullptr);
    m_Nodes.insert(m_Nodes.begin(), camera);
    camera->Member_SetScene(scene);
    camera->Camera_Reset();
    camera->Camera_SetZoomAndOffset(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    scene->Scene_SetCamera(camera);
    ASSERT_EQ(scene->Scene_HasCamera(), 1);
    const MAT_Vector3 eye{1.0f, -5.0f, 2.0f};
    camera->Body_SetCoordinateSystem({eye, MAT_CoordinateSystem::GetStaticIdentity().axes}, 0);
    scene->Scene_SetScreenPosition({0.25f, 0.1f}, 1);
    scene->Scene_UpdateCamera();
    const MAT_Vector2 origin = scene->Scene_GetOrigin();
    ExpectNear(origin, {200.0f, 60.0f}, 1e-3f);

    // A point beside the eye has w = 0 and comes back undivided.
    const MAT_Vector3 beside = eye + MAT_Vector3{1.0f, 0.0f, 0.0f};
    const MAT_Vector4 raw =
        scene->Scene_GetCameraTransformation()->Transformation_GetWorldToPixelMatrix().Matrix4_Transform(
            {beside.x, beside.y, beside.z, 1.0f});
    ASSERT_LE(std::fabs(raw.w), MAT_kZero);
    ExpectNear(scene->Scene_WorldToScreen(beside), {raw.x - origin.x, raw.y - origin.y, raw.z}, 1e-3f);

    // Turned by 0.3: straight ahead lands on the scene's origin, scene-local (0, 0).
    const MAT_Vector3 right{std::cos(0.3f), std::sin(0.3f), 0.0f}, forward{-std::sin(0.3f), std::cos(0.3f), 0.0f};
    camera->Body_SetCoordinateSystem({eye, {{right, forward, {0.0f, 0.0f, 1.0f}}}}, 0);
    scene->Scene_UpdateCamera();
    const MAT_Vector3 ahead = scene->Scene_WorldToScreen(eye + forward * 10.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-2f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-2f);

    // World -> screen -> world.
    const MAT_Vector3 points[] = {
        {0.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 1.0f}, {-2.0f, 8.0f, 3.5f}, {10.0f, 40.0f, -2.0f}};
    for (const MAT_Vector3& p : points)
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z));
        const MAT_Vector3 screen = scene->Scene_WorldToScreen(p);
        ExpectNear(scene->Scene_ScreenToWorld(screen, 0), p, 2e-3f * (1.0f + std::fabs(p.y)));
    }

    // The ray through the scene's origin runs along the view, in pixels and in relative units.
    for (const int32_t relative : {0, 1})
    {
        SCOPED_TRACE(relative);
        const GEO_Ray ray = scene->Scene_ScreenToWorldRay(
            relative ? MAT_Vector2{0.25f, 0.1f} : MAT_Vector2{200.0f, 60.0f}, relative);
        ExpectNear(ray.origin, eye, 1e-5f);
        ExpectNear(ray.direction, forward, 1e-4f);
    }
}

TEST_F(SceneViewTest, ShadowVolumeByAppletType)
{
    const struct
    {
        int32_t type;
        int32_t has;
        MAT_Vector3 minimum, maximum;
    } cases[] = {
        {1, 1, {-1.5f, -1.5f, 0.0f}, {1.5f, 1.5f, 2.5f}},
        {2, 1, {-1.5f, -1.5f, 0.0f}, {1.5f, 1.5f, 2.5f}},
        {9, 1, {-1.5f, -1.5f, 0.0f}, {1.5f, 1.5f, 2.5f}},
        {3, 1, {-2.0f, -1.5f, 0.0f}, {2.0f, 1.5f, 2.5f}},
        {4, 0, {}, {}},
        {0, 0, {}, {}},
        {14, 0, {}, {}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.type);
        GEO_Box box;
        EXPECT_EQ(MakeScene(k.type)->Scene_GetShadowVolume(box), k.has);
        if (!k.has) continue;
        ExpectNear(box.minimum, k.minimum, 0.0f);
        ExpectNear(box.maximum, k.maximum, 0.0f);
    }
}

TEST_F(SceneViewTest, ParentLinksAreMutual)
{
    SGS_Scene* a = MakeScene(0);
    SGS_Scene* b = MakeScene(1);
    SGS_Scene* c = MakeScene(2);
    a->Scene_SetParentScene(b);
    EXPECT_EQ(a->Scene_GetParentScene(), b);
    EXPECT_EQ(b->Scene_GetParentScene(), a);
    // Linking c to a takes a from b.
    c->Scene_SetParentScene(a);
    EXPECT_EQ(c->Scene_GetParentScene(), a);
    EXPECT_EQ(a->Scene_GetParentScene(), c);
    EXPECT_EQ(b->Scene_GetParentScene(), nullptr);
    // The end unlinks both.
    c->Scene_End();
    EXPECT_EQ(c->Scene_GetParentScene(), nullptr);
    EXPECT_EQ(a->Scene_GetParentScene(), nullptr);
}
} // namespace
