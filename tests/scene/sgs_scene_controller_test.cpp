// The start scene from the packed database, drawn through the scene controller's heart-beat on the
// real application window and render device: the root applet's scene shows the sky ahead, and its
// render pass prepares the lights, draws its members in list order and renders the frame.
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_tarvo.h"
#include "application/src/application_main/app_scene_graph.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "picture/pig_bitmap.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_window.h"
#include "render/dre_device.h"
#include "render/material/dob_screen.h"
#include "render/render_drawing.h"
#include "render/scene/ren_renderer_winos.h"
#include "render/scene/ren_scene.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_services.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_render_host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;

// Shows no message box.
class SceneQuietOs : public OS_Windows
{
public:
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
};

class StartSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desk::DiscardMessages();
        m_Os = new SceneQuietOs();
        SetScreen(kWidth, kHeight);
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
        m_Renderer = new REN_Renderer_WinOS();
        ASSERT_NE(DRE_Device::GetStaticDevice(), nullptr);
        // A hidden window's presents report it occluded, and occluded frames are not drawn.
        auto* window = static_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
        ASSERT_NE(window, nullptr);
        desk::ShowAppWindow(window->AppWindow_GetWindow(), desk::kShowNormal);
        SetScreen(kWidth, kHeight);
        m_Renderer->Renderer_UpdateScreenSize();

        m_Graph.SceneGraph_Create(u"tarvo");
        ASSERT_EQ(m_Graph.Append(u"dab-tarvo.des", 0, m_Graph.SceneGraph_GetRoot(), 0), 1);
        DAB_Node* root = m_Graph.SceneGraph_GetRoot();
        m_Glue = root->FindNode<SGS_Renderer>(u"scene.renderer");
        m_Controller = root->FindNode<SGS_SceneController>(u"scene.scenecontroller");
        m_Applets = root->FindNode<SGX_AppletController>(u"applet.appletcontroller");
        ASSERT_NE(m_Glue, nullptr);
        ASSERT_NE(m_Controller, nullptr);
        ASSERT_NE(m_Applets, nullptr);

        SGS_SceneServices& services = SGS_GetSceneServices();
        services.heartBeat = &m_HeartBeat;
        services.dataBase = m_Graph.SceneGraph_GetDataBase();
        services.renderer = [this] { return m_Glue; };
        services.sceneController = [this] { return m_Controller; };
        services.setFlag4 = [this] { ++m_Flag4; };
    }
    void TearDown() override
    {
        SGS_GetSceneServices() = SGS_SceneServices{};
        m_Graph.SceneGraph_Create(u"gone");
        delete m_Renderer;
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        delete m_Os;
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        desk::DiscardMessages();
    }
    static void SetScreen(int w, int h)
    {
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        screen->Screen_SetCanvas(7, 1, {0, 0, w, h}, {0, 0, w, h}, 32, 0.0f, 1.0f);
    }
    // The colour of pixel (x, y), top row first, of a bottom-up capture.
    static std::array<int, 3> Rgb(const PIG_Bitmap32& shot, int x, int y)
    {
        const PIG_Color::BGRA_U8 c = shot.Bitmap_At(x, shot.Bitmap_GetHeight() - 1 - y);
        return {c.r, c.g, c.b};
    }

    static constexpr int kWidth = 160, kHeight = 120;
    SceneQuietOs* m_Os = nullptr;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
    REN_Renderer_WinOS* m_Renderer = nullptr;
    APP_SceneGraph m_Graph;
    RTTI_HeartBeat m_HeartBeat;
    SGS_Renderer* m_Glue = nullptr;
    SGS_SceneController* m_Controller = nullptr;
    SGX_AppletController* m_Applets = nullptr;
    int m_Flag4 = 0;
};

} // namespace

TEST_F(StartSceneTest, RootSceneShowsTheSkyAheadThroughTheHeartBeat)
{
    m_Glue->Renderer_Start();
    m_Controller->SceneController_Start();
    m_Applets->AppletController_Start();

    // The root applet "tarvo-0" owns the scene of its name, which has its viewport and sky.
    SGX_Tarvo* root = m_Applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Node_GetName(), DAB_Text(u"tarvo-0"));
    SGS_Scene* scene = m_Controller->SceneController_FindScene(u"tarvo-0");
    ASSERT_EQ(scene, root->Applet_GetScene());
    EXPECT_EQ(scene->Scene_GetAppletType(), 0);
    ASSERT_NE(scene->Scene_GetViewport(), nullptr);
    ASSERT_NE(scene->Scene_GetRenderScene(), nullptr);
    ASSERT_TRUE(scene->Scene_GetRenderScene()->m_SkyBox);
    EXPECT_GT(scene->Scene_GetIllumination().Illumination_GetList(0, 1).ListDLL_GetCount() +
                  scene->Scene_GetIllumination().Illumination_GetList(0, 2).ListDLL_GetCount(),
              0);

    for (int beat = 0; beat < 6; ++beat) m_HeartBeat.HeartBeat_Tick(beat / 30.0f);
    EXPECT_GT(scene->Scene_GetRenderCount(), 0u);
    EXPECT_GT(m_Flag4, 0);

    PIG_Bitmap32 shot;
    ASSERT_EQ(
        DRE_Device::GetStaticDevice()->Device_CaptureBitmap(MOS_FileName(), {0, 0}, {0, 0}, 0, 0, &shot), 1);
    ASSERT_EQ(shot.Bitmap_GetWidth(), kWidth);
    ASSERT_EQ(shot.Bitmap_GetHeight(), kHeight);

    // Ahead at heading 0 lies the "_fr" face: the centre shows the middle of that picture.
    PIG_Bitmap32 front;
    ASSERT_EQ(PIG_Bitmap32::Bitmap_LoadFromFile(MOS_FileName(u"gui\\default\\background\\start_sky_fr.png"),
                                                front, 0, 1u << 20, 0),
              1);
    const PIG_Color::BGRA_U8 middle =
        front.Bitmap_At(front.Bitmap_GetWidth() / 2, front.Bitmap_GetHeight() / 2);
    const std::array<int, 3> centre = Rgb(shot, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(centre[0], middle.r, 6);
    EXPECT_NEAR(centre[1], middle.g, 6);
    EXPECT_NEAR(centre[2], middle.b, 6);

    // Deleting the applet takes its scene and viewport with it.
    m_Applets->AppletController_End();
    EXPECT_EQ(m_Applets->AppletController_GetNumOfApplets(), 0);
    EXPECT_EQ(m_Controller->SceneController_FindScene(u"tarvo-0"), nullptr);
}

namespace
{
// A member of the Render list that notes its render hook and whether the scene's lights were prepared.
class RenderProbeMember : public SGS_Member
{
public:
    RenderProbeMember(const char* name, SGS_Scene* scene, std::vector<std::string>* log)
        : m_Name(name), m_Scene(scene), m_Log(log)
    {
    }
    void Member_Render() override
    {
        const bool prepared =
            !(m_Scene->Scene_GetIllumination().m_State & DOB_Illumination::STATE_SHADOW);
        m_Log->push_back(m_Name + (prepared ? " lit" : " unlit"));
    }
    std::string m_Name;
    SGS_Scene* m_Scene;
    std::vector<std::string>* m_Log;
};
} // namespace

TEST_F(StartSceneTest, SceneRenderPreparesLightsThenDrawsItsMembersThenTheFrame)
{
    m_Glue->Renderer_Start();
    m_Controller->SceneController_Start();
    m_Applets->AppletController_Start();
    for (int beat = 0; beat < 3; ++beat) m_HeartBeat.HeartBeat_Tick(beat / 30.0f);
    SGS_Scene* scene = m_Controller->SceneController_FindScene(u"tarvo-0");
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->Scene_HasCamera(), 1);
    REN_Scene* target = scene->Scene_GetRenderScene();
    ASSERT_NE(target, nullptr);

    std::vector<std::string> log;
    auto a = std::make_unique<RenderProbeMember>("A", scene, &log);
    auto b = std::make_unique<RenderProbeMember>("B", scene, &log);
    scene->Scene_SetRendered(b.get(), 1);
    scene->Scene_SetRendered(a.get(), 1);
    const struct
    {
        int32_t active;
        int32_t force;
        bool drawn;
    } cases[] = {{1, 0, true}, {0, 0, false}, {0, 1, true}, {1, 1, true}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.active) + " " + std::to_string(k.force));
        scene->Scene_SetActive(k.active);
        log.clear();
        scene->Scene_GetIllumination().m_State |= DOB_Illumination::STATE_SHADOW;
        const uint32_t renders = scene->Scene_GetRenderCount();
        const int32_t frames = target->Scene_GetChangeCount();
        scene->Scene_Render(k.force);
        EXPECT_EQ(scene->Scene_GetRenderCount(), renders + 1);
        EXPECT_EQ(log, k.drawn ? (std::vector<std::string>{"B lit", "A lit"}) : std::vector<std::string>{});
        EXPECT_EQ(target->Scene_GetChangeCount(), frames + (k.drawn ? 1 : 0));
    }
    scene->Scene_SetRendered(a.get(), 0);
    scene->Scene_SetRendered(b.get(), 0);
    m_Applets->AppletController_End();
}
