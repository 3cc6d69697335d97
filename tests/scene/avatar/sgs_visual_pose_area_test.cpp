// A frame in which only an idle pose advanced redraws the screen area of that pose, the visuals
// hanging on its bones included, through the scene controller's beat.
#include "render/material/dob_screen.h"
#include "render/mesh/kin_tree.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_renderer.h"
#include "scene/sgs_scene_controller.h"
#include "visual_world.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A renderer whose back buffer holds the last frame shown; it keeps the areas it is given.
class AreaRenderer : public REN_Renderer
{
public:
    int32_t Renderer_CanDrawArea() const override { return 1; }
    int32_t Renderer_SetDrawArea(const REN_RenderArea* area) override
    {
        if (area) m_Areas.push_back(*area);
        return 1;
    }
    std::vector<REN_RenderArea> m_Areas;
};

class PoseArea : public VisualWorld
{
protected:
    // A screen and window of 256 x 256 pixels, of which the posed visuals cover a small part.
    void StartDisplay() override
    {
        DOB_Screen::Screen_GetInstance()->Screen_SetCanvas(7, 1, {0, 0, 256, 256}, {0, 0, 256, 256}, 32, 0.0f, 1.0f);
        StartWindow(256);
        StartRenderer(false, std::make_unique<AreaRenderer>());
    }
    void TearDown() override
    {
        REN_FramePacer::GetInstance().Pacer_Reset();
        if (m_Controller)
        {
            // The scene is the world's to delete: out of the controller's scenes first.
            if (m_Scene && m_Scene->Node_GetParent()) m_Scene->Node_GetParent()->Node_ChildDetach(m_Scene);
            DeleteNode(m_Controller);
        }
        VisualWorld::TearDown();
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
    }
    AreaRenderer& Drawing() { return static_cast<AreaRenderer&>(*m_Renderer); }

    // The scene controller beats the scene from here on, as the program's heart-beat does.
    void StartController()
    {
        m_Controller = static_cast<SGS_SceneController*>(m_Factory.Node_Create(u"sgs_scenecontroller", u"scenecontroller", 0));
        ASSERT_NE(m_Controller, nullptr);
        m_DataBase.DataBase_GetRoot()->Node_ChildAttach(m_Controller);
        DAB_Node* scenes = m_Factory.Node_Create(u"dab_node", u"scenes", 0);
        m_Controller->Node_ChildAttach(scenes);
        m_Scene->Node_GetParent()->Node_ChildDetach(m_Scene);
        scenes->Node_ChildAttach(m_Scene);
        SGS_GetSceneServices().heartBeat = &m_HeartBeat;
        m_Controller->SceneController_Start();
        REN_FramePacer::GetInstance().Pacer_Reset();
        REN_FramePacer::GetInstance().Pacer_SetEnabled(1);
    }
    // One beat at 60 a second: the loader's frame, then the controller's beat.
    void ControllerBeat()
    {
        m_Assets->Frame();
        ++m_Beat;
        m_Controller->RTTI_HeartBeatHandler(m_Beat, m_Beat, 60, 5000.0f + float(m_Beat) / 60.0f, 1.0f / 60.0f);
    }

    RTTI_HeartBeat m_HeartBeat;
    SGS_SceneController* m_Controller = nullptr;
};
} // namespace

TEST_F(PoseArea, AVisualOnABoneOfABreathingPoseIsRedrawnWithThePosesArea)
{
    // The body is posed by its skeleton; the head hangs on its head bone, 1.6 up.
    Serve("body", {{"m.msh", mesh_builders::MeshText()},
                   {"m.brb", VisualSkeleton({{"root", {0.0f, 0.0f, 0.0f}}, {"spine", {0.0f, 0.0f, 0.8f}}, {"head", {0.0f, 0.0f, 0.8f}}})},
                   {"m.slt", VisualSlot(0, "head", "rc", "0, 0, 0", "bone = \"head\"\n")}});
    ServePlain("head");
    SGS_Visual* body = MakeVisual(u"body");
    SGS_Visual* head = MakeVisual(u"head");
    for (auto [v, asset] : {std::pair{body, u"body"}, std::pair{head, u"head"}})
    {
        v->Visual_Reset(0, 0);
        v->Visual_RequestAsset(MOS_StringTemp(asset), 0, 1, 0);
        // In view, 3 before the camera.
        v->Body_SetPosition({3.0f, 3.0f, -4.5f}, 0);
    }
    ASSERT_TRUE(LoadFor(body));
    ASSERT_TRUE(LoadFor(head));
    head->Visual_GetGraph()->VisualGraph_ChainTo(body->Visual_GetGraph(), 0);
    KIN_Tree* pose = body->Visual_GetSkeleton();
    ASSERT_NE(pose, nullptr);
    StartController();
    for (int i = 0; i < 120; ++i) ControllerBeat();
    ASSERT_TRUE(head->Visual_GetRenderVisual()->Visual_IsVisible());
    ASSERT_TRUE(body->Visual_GetRenderVisual()->Visual_IsVisible());

    // Breathing: the head bone rises a little each beat, as the idle animation's step moves it and
    // marks the pose advanced (set-up: the bone is moved here, not by an animation asset).
    // The pose's first frame is drawn whole, so that its area is known.
    const auto breathe = [&]
    {
        pose->Tree_GetNode(2).m_World.origin.z += 0.002f;
        REN_FramePacer::GetInstance().Pacer_MarkPoseAdvanced(pose);
    };
    const uint32_t first = m_Scene->Scene_GetRenderCount();
    for (int i = 0; i < 8 && m_Scene->Scene_GetRenderCount() == first; ++i)
    {
        breathe();
        ControllerBeat();
    }
    ASSERT_NE(m_Scene->Scene_GetRenderCount(), first);
    Drawing().m_Areas.clear();
    int drawn = 0;
    for (int i = 0; i < 60; ++i)
    {
        pose->Tree_GetNode(2).m_World.origin.z += 0.002f;
        REN_FramePacer::GetInstance().Pacer_MarkPoseAdvanced(pose);
        const uint32_t renders = m_Scene->Scene_GetRenderCount();
        const size_t areas = Drawing().m_Areas.size();
        ControllerBeat();
        if (m_Scene->Scene_GetRenderCount() == renders) continue;
        ++drawn;
        SCOPED_TRACE(i);
        ASSERT_EQ(Drawing().m_Areas.size(), areas + 1) << "an area frame, not a whole one";
        // The area covers the head where the frame draws it.
        REN_RenderArea now;
        head->Visual_GetRenderArea(now, 0, 1);
        ASSERT_FALSE(now.RenderArea_IsEmpty());
        const REN_RenderArea& area = Drawing().m_Areas.back();
        EXPECT_LE(area.m_Rect[0], now.m_Rect[0]);
        EXPECT_LE(area.m_Rect[1], now.m_Rect[1]);
        EXPECT_GE(area.m_Rect[2], now.m_Rect[2]);
        EXPECT_GE(area.m_Rect[3], now.m_Rect[3]);
    }
    EXPECT_EQ(drawn, 15) << "drawn at the pose rate";

    // The bone moved with no pose marked advanced: a change of its own, every beat drawn whole.
    Drawing().m_Areas.clear();
    const uint32_t renders = m_Scene->Scene_GetRenderCount();
    for (int i = 0; i < 10; ++i)
    {
        pose->Tree_GetNode(2).m_World.origin.z -= 0.002f;
        ControllerBeat();
    }
    EXPECT_EQ(int(m_Scene->Scene_GetRenderCount() - renders), 10);
    EXPECT_TRUE(Drawing().m_Areas.empty());
}
