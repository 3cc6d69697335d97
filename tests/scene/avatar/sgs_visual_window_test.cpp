// Items of the room in the start scene of the real application window, with assets from the loopback
// host: mouse messages given to the window touch an item and leave its triangle's hit point in the
// scene's pick, an item with a default animation becomes ready once it plays, and a placed obstacle
// turns a walking body round it.
#include "scene/avatar/visual_world.h"
#include "scene/start_scene_world.h"

#include "platform/os_time.h"
#include "scene/ady_body.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene_pick.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
namespace desk = port::desktop;

// A square of side 1 standing upright on the origin in the x-z plane, facing -y, as two triangles:
// 0 the lower right half, 1 the upper left.
std::string WindowTestPanel()
{
    const std::vector<GeoVertex> v = {{{-0.5f, 0.0f, 0.0f}}, {{0.5f, 0.0f, 0.0f}}, {{0.5f, 0.0f, 1.0f}},
                                      {{-0.5f, 0.0f, 1.0f}}};
    return GeoMesh(v, {{0, 2, 1, 0}, {0, 3, 2, 0}}, {{"plain", ""}}); // clockwise from -y: drawn facing -y
}
} // namespace

class VisualWindow : public StartSceneTest
{
protected:
    void SetUp() override
    {
        // The asset side's platform object serves the application too.
        m_Assets = std::make_unique<VisualAssetSide>();
        StartSceneTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_Server.ok());
        m_Glue->Renderer_Start();
        m_Controller->SceneController_Start();
        m_Applets->AppletController_Start();
        m_Scene = m_Controller->SceneController_FindScene(u"tarvo-0");
        ASSERT_NE(m_Scene, nullptr);
        // The test's asset pipeline on the loopback host takes the asset services once the graph runs.
        m_Assets->Start(m_Server);
        m_Started = true;
        m_Assets->ServeAnimations(m_Server);
        OS_SetServerTime(1000000);
        Frames(3);
    }
    void TearDown() override
    {
        // The members go with the applet's scene while the asset side still holds their assets.
        if (m_Applets) m_Applets->AppletController_End();
        if (DAB_Factory* factory = m_Graph.SceneGraph_GetFactory())
        {
            factory->Factory_GarbageCollect();
            for (DAB_Node* node : m_Items) factory->Factory_DeleteNode(&node, 0, 1);
        }
        m_Items.clear();
        if (m_Started) m_Assets->Stop();
        OS_SetServerTime(std::numeric_limits<int64_t>::max());
        StartSceneTest::TearDown();
        m_Assets.reset();
    }
    SceneQuietOs* MakeOs() override { return nullptr; }
    // One frame: the loader's beats and a heart-beat of the application.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            if (m_Started) m_Assets->Frame();
            m_HeartBeat.HeartBeat_Tick(float(++m_Beat) / 30.0f);
        }
    }
    template <class F> bool FramesUntil(F done, int limit = 3000)
    {
        for (int i = 0; i < limit && !done(); ++i)
        {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // An item visual of the asset in the scene at the point, at full size.
    SGS_Visual* Item(const char16_t* name, const char16_t* type, const char16_t* asset, int32_t id, MAT_Vector3 at)
    {
        SGD_Visual* data = VisualItemNode(*m_Graph.SceneGraph_GetFactory(), name, type, asset, id);
        m_Items.push_back(data->Node_GetParent());
        auto* v = static_cast<SGS_Visual*>(m_Scene->Scene_CreateMember(u"SGS_Visual", name, m_Scene->Scene_GetMemberNode()));
        if (!v) return nullptr;
        v->Visual_SetData(data, 1, 0);
        v->Body_SetPosition(at, 0);
        v->Body_GetDynamics()->Body_SetTargetScale({1.0f, 1.0f, 1.0f}, 0, 0.0f);
        return v;
    }
    bool Shown(SGS_Visual* v)
    {
        return FramesUntil(
            [&]
            {
                return (v->Visual_GetFlags() & SGS_Visual::VF_SHOWN) && v->Visual_GetRenderVisual() &&
                       v->Visual_GetRenderVisual()->Visual_IsVisible() && v->Body_GetScale(0).x == 1.0f;
            });
    }
    // A system message to the application window, pumped through its message loop, then a frame.
    void Send(desk::SystemEvent::Kind kind, int x, int y)
    {
        ASSERT_TRUE(PostWindowEvent(kind, x, y));
        Frames(1);
    }

    nettest::LoopbackHttpServer m_Server;
    std::unique_ptr<VisualAssetSide> m_Assets;
    bool m_Started = false;
    SGS_Scene* m_Scene = nullptr;
    std::vector<DAB_Node*> m_Items;
    int m_Beat = 0;
};

TEST_F(VisualWindow, PointerTouchesAnItemAnimatedItemsGetReadyAndObstaclesAreWalkedRound)
{
    using E = desk::SystemEvent;
    // Eye at (0, -10, 1) looking along +y; the panel 4 ahead spans x -0.5..0.5, z 0.5..1.5.
    SGS_Camera* camera = m_Scene->Scene_GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->Camera_SetZoomAndOffset(1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    camera->Body_SetCoordinateSystem({{0.0f, -10.0f, 1.0f}, MAT_CoordinateSystem::GetStaticIdentity().axes}, 0);
    m_Scene->Scene_UpdateCamera();
    VisualServePack(m_Server, "panel", {{"m.msh", WindowTestPanel()}});
    const MAT_Vector3 at{0.0f, -6.0f, 0.5f};
    SGS_Visual* panel = Item(u"panel", u"lamp", u"panel", 3, at);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Shown(panel));
    EXPECT_EQ(panel->Visual_GetEmbeds(0), nullptr);

    // The window point of the scene's origin, from where a pointer message lands in the scene.
    Send(E::PointerMove, kWidth / 2, kHeight / 2);
    Frames(2);
    const SGS_ScenePick& pick = m_Scene->Scene_GetPick();
    const PIG_Point offset = {pick.m_PickPoint.x - pick.m_PickRelativePoint.x,
                              pick.m_PickPoint.y - pick.m_PickRelativePoint.y};
    // A point of the lower right triangle.
    const MAT_Vector3 target = at + MAT_Vector3{0.25f, 0.0f, 0.25f};
    const MAT_Vector3 screen = m_Scene->Scene_WorldToScreen(target);
    const int x = int(std::lround(screen.x)) + offset.x, y = int(std::lround(screen.y)) + offset.y;
    ASSERT_TRUE(x > 0 && x < kWidth && y > 0 && y < kHeight) << x << " " << y;
    Send(E::PointerMove, x, y);
    Frames(12);
    EXPECT_EQ(m_Scene->Scene_GetChannelMember(SGS_Member::CH_TOUCHED), panel);
    EXPECT_EQ(pick.m_Visual.Get(), panel);
    // Within a pixel's width of the target on the panel's plane, facing the eye.
    EXPECT_NEAR(pick.m_HitPoint.x, target.x, 0.05f);
    EXPECT_NEAR(pick.m_HitPoint.y, target.y, 1e-4f);
    EXPECT_NEAR(pick.m_HitPoint.z, target.z, 0.05f);
    EXPECT_NEAR(pick.m_HitNormal.y, -1.0f, 1e-4f);
    EMB_Embeds* embeds = panel->Visual_GetEmbeds(0);
    ASSERT_NE(embeds, nullptr);
    EXPECT_TRUE(RTTI_IsKindOf(embeds->Node_GetChild(u"Color", 0), EMB_Color::GetStaticClass()));

    // An item whose description names a default animation is drawn once the animation plays.
    VisualServeAnimation(m_Server, "idle");
    VisualServePack(m_Server, "pet",
                    {{"m.msh", WindowTestPanel()}, {"m.vis", "[animation]\n{\ndefault = \"idle.rar\"\n}\n"}});
    SGS_Visual* pet = Item(u"pet", u"anim", u"pet", 5, {2.0f, -6.0f, 0.5f});
    ASSERT_NE(pet, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return pet->Visual_GetAnimationEmbed() != nullptr; }));
    EMB_Animation* animation = pet->Visual_GetAnimationEmbed();
    ASSERT_TRUE(FramesUntil([&] { return pet->Member_IsDrawn() == 1; }));
    EXPECT_EQ(animation->Animation_IsPlaying(), 1);
    const EMB_Animation::Animation* latest = animation->Animation_GetLatest();
    ASSERT_NE(latest, nullptr);
    ASSERT_NE(latest->m_Asset.Get(), nullptr);
    EXPECT_EQ(Narrow(latest->m_Asset->m_RequestedName), "idle.rar");

    // A wall from x -1 to 6 at y 3.5..4.5 in the room's grid: the way to the far side leads round its end.
    auto* grid = m_Scene->CreateMember<SGS_Grid>(u"grid", nullptr, 0);
    ASSERT_NE(grid, nullptr);
    grid->Grid_SetCells(8, 8, 1.0f, 1.0f);
    ASSERT_EQ(grid->Grid_SetBox({0, 0, 0}, {8, 8, 4}), 1);
    VisualServePack(m_Server, "wall", VisualWallFiles());
    auto* walker = static_cast<SGS_Body*>(m_Scene->Scene_CreateMember(u"SGS_Body", u"walker", m_Scene->Scene_GetMemberNode()));
    ASSERT_NE(walker, nullptr);
    walker->Body_ResetCoordinateSystems();
    walker->Body_SetPosition({1.0f, 1.0f, 0.0f}, 0);
    const MAT_Vector3 goal = {1.0f, 7.0f, 0.0f};
    MOS_StringT<24, 1> text;
    VOX_Path direct;
    ASSERT_EQ(walker->Body_WriteWalkText(goal, 4.0f, 0, 1, text, &direct), 1);
    SGS_Visual* wall = Item(u"wall", u"obstacle", u"wall", 7, {2.5f, 4.0f, 0.0f});
    ASSERT_NE(wall, nullptr);
    wall->Visual_SetFlags(wall->Visual_GetFlags() | SGS_Visual::VF_WANTS_GRID_OBJECT);
    ASSERT_TRUE(FramesUntil([&] { return wall->Visual_GetGridObject() != nullptr; }));
    VOX_Path path;
    ASSERT_EQ(walker->Body_WriteWalkText(goal, 4.0f, 0, 1, text, &path), 1);
    EXPECT_GT(path.m_Cells.size(), direct.m_Cells.size());
    ASSERT_EQ(walker->Body_ApplyMovementText(text, 0.0f), 1);
    VisualWalkRoundWall(walker, goal, [&] { Frames(1); });
}
