// Developer keys on the real render device and application window: Alt+F7 cycles the root
// applet's scene through the packed image-based-lighting environments and back to the renderer's
// default maps; F11 switches the window between windowed and full-screen mode.
#include "applets/sgx_applet_controller.h"
#include "application/src/application_main/app_scene_graph.h"
#include "data/dab_database.h"
#include "platform/os_windows.h"
#include "port/desktop/desktop_messages.h"
#include "render/dre_device.h"
#include "render/dre_texture.h"
#include "render/material/dob_screen.h"
#include "render/render_drawing.h"
#include "render/scene/ren_renderer_winos.h"
#include "render/scene/ren_scene.h"
#include "runtime/rtti_heart_beat.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_switches.h"
#include "scene/sgs_scene_services.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "window/vis_app_window_winos.h"
#include "window/vis_render_host.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
namespace desk = port::desktop;

// Answers the modifier queries with constants: Alt is held, Shift and Control are not. A key
// release sent by a test therefore counts as an Alt combination without a real keyboard. Message
// boxes return 1 at once, so none can block the run.
class EnvironmentOs : public OS_Windows
{
public:
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
    int OS_IsShiftDown(int, int) override { return 0; }
    int OS_IsControlDown(int, int) override { return 0; }
    int OS_IsAltDown(int, int) override { return 1; }
};

class SceneEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops messages left in the queue, so that an earlier test cannot feed input to this one.
        desk::DiscardMessages();
        // A class reads its switch once per process (here unless an earlier test did), before the
        // platform puts its own switch source in place.
        m_Switches.m_Values = {{"-SGS_Scene", "e,w,i"}};
        SGS_Scene::GetStaticClass()->Class_ReadLogSwitch();
        m_Os = new EnvironmentOs();
        m_Log = std::make_unique<LogCapture>(); // after the platform, which takes the log itself
        DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
        screen->Screen_RemoveAllCanvases();
        // After the old canvases are gone, this 64 by 48 canvas is the only one on the screen.
        screen->Screen_SetCanvas(7, 1, {0, 0, 64, 48}, {0, 0, 64, 48}, 32, 0.0f, 1.0f);
        VIS_RenderHost::Install();
        m_Pack = std::make_unique<render_test::DataBigScope>();
        ASSERT_TRUE(m_Pack->IsOpen());
        // The pack is opened and the render host installed before this line. The check that
        // follows expects the static device to exist as soon as the renderer has been constructed.
        m_Renderer = new REN_Renderer_WinOS();
        ASSERT_NE(DRE_Device::GetStaticDevice(), nullptr);

        m_Graph.SceneGraph_Create(u"tarvo");
        ASSERT_EQ(m_Graph.Append(u"dab-tarvo.des", 0, m_Graph.SceneGraph_GetRoot(), 0), 1);
        DAB_Node* root = m_Graph.SceneGraph_GetRoot();
        SGS_Renderer* glue = root->FindNode<SGS_Renderer>(u"scene.renderer");
        SGS_SceneController* controller = root->FindNode<SGS_SceneController>(u"scene.scenecontroller");
        auto* applets = root->FindNode<SGX_AppletController>(u"applet.appletcontroller");
        ASSERT_NE(glue, nullptr);
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(applets, nullptr);
        SGS_SceneServices& services = SGS_GetSceneServices();
        // The services point at members of this fixture, so TearDown has to reset them before
        // those members go away.
        services.heartBeat = &m_HeartBeat;
        services.dataBase = m_Graph.SceneGraph_GetDataBase();
        // The lambdas copy the pointers, not the local variables, so they stay usable after SetUp
        // returns.
        TST_GetSceneHost().renderer = [glue] { return glue; };
        TST_GetSceneHost().sceneController = [controller] { return controller; };
        TST_GetSceneSwitches().isSwitchOn = [](int32_t which) { return which == SGS_SceneSwitches::SWITCH_DO_NOT_TELL ? 1 : 0; };
        // Each notification is kept as text and id joined by a bar, for example "PBR Environment:
        // Beach|13", the form that NextEnvironment takes apart. The lambda captures this, so it
        // must be cleared in TearDown.
        TST_GetPresenceView().addLocalNotification = [this](const MOS_StringT<24, 1>&, const MOS_StringT<24, 1>& text,
                                               const MOS_StringT<24, 1>&, int32_t id, int32_t)
        { m_Notes.push_back(Narrow(text) + "|" + std::to_string(id)); };
        glue->Renderer_Start();
        controller->SceneController_Start();
        applets->AppletController_Start();
        m_Scene = controller->SceneController_FindScene(u"tarvo-0");
        ASSERT_NE(m_Scene, nullptr);
        ASSERT_NE(m_Scene->Scene_GetRenderScene(), nullptr);
        // The viewport is raised so that the scene has the focus when a key arrives.
        m_Scene->Scene_GetViewport()->Viewport_Raise(1);
    }
    void TearDown() override
    {
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        m_Graph.SceneGraph_Create(u"gone");
        delete m_Renderer;
        m_Pack.reset();
        REN_SetWindowHost(nullptr);
        m_Log.reset();
        delete m_Os;
        DOB_Screen::Screen_GetInstance()->Screen_RemoveAllCanvases();
        desk::DiscardMessages();
    }

    // Alt+F7 released over the focused scene, handled by its next simulation tick. The shown
    // environment's name.
    std::string NextEnvironment()
    {
        OS_InputMessage key(MAT_Vector2{0.0f, 0.0f}, OS_InputMessage::MT_KEYUP);
        // 0x76 is the virtual-key code of F7; the Alt part comes from EnvironmentOs.
        key.m_Character = 0x76;
        m_Scene->Scene_GetViewport()->Viewport_FireUserInput(&key);
        // Cleared just before the steps, so the single note expected below can only come from this
        // key.
        m_Notes.clear();
        ++m_Beat;
        // Both steps carry the same beat number and time and differ only in their first argument.
        m_Scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
        m_Scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
        EXPECT_EQ(m_Notes.size(), 1u);
        const std::string prefix = "PBR Environment: ";
        // The prefix test comes before the suffix test, so the text is known to have at least 17
        // characters when the last 3 are cut off. For "PBR Environment: Beach|13", 25 - 17 - 3 = 5
        // characters remain, "Beach". Any other text gives "?", which matches no expected name.
        if (m_Notes.empty() || m_Notes[0].rfind(prefix, 0) != 0 || m_Notes[0].substr(m_Notes[0].size() - 3) != "|13")
            return "?";
        return m_Notes[0].substr(prefix.size(), m_Notes[0].size() - prefix.size() - 3);
    }

    SwitchTable m_Switches;
    std::unique_ptr<LogCapture> m_Log;
    EnvironmentOs* m_Os = nullptr;
    std::unique_ptr<render_test::DataBigScope> m_Pack;
    REN_Renderer_WinOS* m_Renderer = nullptr;
    APP_SceneGraph m_Graph;
    RTTI_HeartBeat m_HeartBeat;
    SGS_Scene* m_Scene = nullptr;
    uint32_t m_Beat = 0;
    std::vector<std::string> m_Notes;
};
} // namespace

TEST_F(SceneEnvironmentTest, AltF7CyclesThePackedEnvironmentsAndTheDefault)
{
    REN_Scene* scene = m_Scene->Scene_GetRenderScene();
    // The cycle is process-wide: come round to the default first.
    for (int i = 0; i < 6 && NextEnvironment() != "Tarvo Default"; ++i)
    {
    }
    // Six presses cover the whole cycle, five environments and the default, so the loop above gets
    // there from any starting point. If the default never showed up, these checks would fail.
    EXPECT_EQ(scene->Scene_GetIrradianceMap(), m_Renderer->Renderer_GetDefaultIrradianceMap());
    EXPECT_EQ(scene->Scene_GetSpecularMap(), m_Renderer->Renderer_GetDefaultSpecularMap());

    // The array is in the order of the cycle, since each pass of the loop presses the key once and
    // expects the next name.
    const char* names[] = {"Apartment", "Beach", "Forest", "Shanghai", "Studio"};
    std::vector<const DRE_Texture*> seen;
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        m_Log->m_Lines.clear();
        EXPECT_EQ(NextEnvironment(), name);
        const DRE_Texture* irradiance = scene->Scene_GetIrradianceMap();
        const DRE_Texture* specular = scene->Scene_GetSpecularMap();
        ASSERT_NE(irradiance, nullptr);
        ASSERT_NE(specular, nullptr);
        EXPECT_NE(irradiance, m_Renderer->Renderer_GetDefaultIrradianceMap());
        EXPECT_NE(specular, m_Renderer->Renderer_GetDefaultSpecularMap());
        // The purposes 11 and 12 tell the two kinds of map apart, so swapped maps would be
        // noticed.
        EXPECT_EQ(irradiance->m_Purpose, 11);
        EXPECT_EQ(specular->m_Purpose, 12);
        EXPECT_TRUE(irradiance->m_Flags & DRE_Texture::FLAG_LOADED);
        EXPECT_TRUE(specular->m_Flags & DRE_Texture::FLAG_LOADED);
        // Only addresses are compared; the earlier textures are not dereferenced, as they may be
        // gone once the next environment is shown.
        for (const DRE_Texture* before : seen) EXPECT_NE(before, irradiance);
        seen.push_back(irradiance);
        std::string lines;
        for (const std::string& line : m_Log->m_Lines) lines += line;
        // A class reads its log switch once per process: the line shows when INFO was on then.
        RTTI_Class* cls = SGS_Scene::GetStaticClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_INFO, cls))
        {
            EXPECT_NE(lines.find("ScenePBREnvironment: " + std::string(name)), std::string::npos) << lines;
        }
        EXPECT_EQ(lines.find("could not"), std::string::npos) << lines;
    }
    EXPECT_EQ(NextEnvironment(), "Tarvo Default");
    EXPECT_EQ(scene->Scene_GetIrradianceMap(), m_Renderer->Renderer_GetDefaultIrradianceMap());
    EXPECT_EQ(scene->Scene_GetSpecularMap(), m_Renderer->Renderer_GetDefaultSpecularMap());

    // Without the pack the files are missing: both are logged, the maps stay, the name still shows.
    m_Pack.reset();
    m_Log->m_Lines.clear();
    // The cycle moves on from the default to its first name even though nothing can be loaded. The
    // reset of m_Pack in TearDown then has nothing left to do.
    EXPECT_EQ(NextEnvironment(), "Apartment");
    EXPECT_EQ(scene->Scene_GetIrradianceMap(), m_Renderer->Renderer_GetDefaultIrradianceMap());
    EXPECT_EQ(scene->Scene_GetSpecularMap(), m_Renderer->Renderer_GetDefaultSpecularMap());
    std::string lines;
    for (const std::string& line : m_Log->m_Lines) lines += line;
    EXPECT_NE(lines.find("could not load irradiance map: gui/default/pbr/Apartment_irr.dds"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("could not load specular PBR map: gui/default/pbr/Apartment_spec.dds"), std::string::npos)
        << lines;
}

TEST_F(SceneEnvironmentTest, F11ThroughTheRealWindowTogglesItsMode)
{
    // The cast is unchecked and relies on the installed window being the WinOS one. A null
    // instance stays null through it, so testing afterwards is enough.
    auto* window = static_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
    ASSERT_NE(window, nullptr);
    // The mode is set explicitly so that the toggles below start from a known state.
    window->AppWindow_ApplyWindowMode(VIS_AppWindow::MODE_WINDOWED);
    ASSERT_EQ(window->AppWindow_GetMode(), VIS_AppWindow::MODE_WINDOWED);
    // The key's release as the window procedure gets it, delivered to the focused scene.
    const auto f11 = [&]
    {
        desk::WindowHandle handle = window->AppWindow_GetWindow();
        uint32_t message = desk::kWmKeyUp;
        // 0x7A is the virtual-key code of F11.
        std::uintptr_t key = 0x7A;
        std::intptr_t data = 0;
        // The window only passes the key on; the scene acts on it in its steps. The mode is
        // therefore read after both steps have run.
        window->AppWindow_HandleMessage(handle, message, key, data);
        ++m_Beat;
        m_Scene->Scene_Step(0, m_Beat, 30, float(m_Beat) / 30.0f);
        m_Scene->Scene_Step(1, m_Beat, 30, float(m_Beat) / 30.0f);
    };
    f11();
    EXPECT_EQ(window->AppWindow_GetMode(), VIS_AppWindow::MODE_FULLSCREEN);
    // The second press must undo the first, which also leaves the window in the mode this test
    // began with.
    f11();
    EXPECT_EQ(window->AppWindow_GetMode(), VIS_AppWindow::MODE_WINDOWED);
}
