// The service applets in the whole client, headless in the test process: the background, tray,
// tooltip, snapshot and tutorial applets are made from the program's templates and started beside
// the root applet; a room made the main view by the root's active applet is the only main-view
// scene that draws, the background routes to it, the frames run, and the shutdown deletes them all.
#include "support/running_client.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/service/sgx_active_applet.h"
#include "applets/service/sgx_back_ground.h"
#include "applets/service/sgx_snap_shot.h"
#include "applets/service/sgx_system_tray.h"
#include "applets/service/sgx_tool_tip.h"
#include "applets/service/sgx_tutorial.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_tarvo.h"
#include "application/src/application_main/sgb_application_controller.h"
#include "port/desktop/desktop_tray.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "support/narrow.h"
#include "window/vis_app_window_winos.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
class ServiceAppletCapability : public RunningClientTest
{
protected:
    void SetUp() override
    {
        // The shell's fixture moves the home and the XDG folders; the other tests get them back.
        for (const char* name : kFolders)
            if (const char* value = std::getenv(name)) m_Environment[name] = value;
        RunningClientTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(RunningClient_Enter());
    }
    void TearDown() override
    {
        RunningClient_Leave();
        RunningClientTest::TearDown();
        for (const char* name : kFolders)
        {
            const auto kept = m_Environment.find(name);
            if (kept == m_Environment.end())
                ::unsetenv(name);
            else
                ::setenv(name, kept->second.c_str(), 1);
        }
    }
    template <class T> T* Made(const char16_t* className, const char16_t* name)
    {
        SGX_Applet* applet = m_Applets->AppletController_AppletCreate(className, name);
        EXPECT_TRUE(RTTI_IsKindOf(applet, T::GetStaticClass())) << Narrow(className);
        return RTTI_IsKindOf(applet, T::GetStaticClass()) ? static_cast<T*>(applet) : nullptr;
    }
    static bool Draws(SGX_Applet* applet)
    {
        SGS_Scene* scene = applet->Applet_GetScene();
        REN_Scene* render = scene ? scene->Scene_GetRenderScene() : nullptr;
        return render && (render->m_Flags & REN_Scene::FLAG_ENABLED);
    }

    static constexpr const char* kFolders[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                               "XDG_RUNTIME_DIR"};
    std::map<std::string, std::string> m_Environment;
    SGX_AppletController* m_Applets = nullptr;
};
} // namespace

TEST_F(ServiceAppletCapability, ServiceAppletsServeTheMainViewInTheRunningClient)
{
    ASSERT_EQ(APP_RunPhase(APP_PHASE_START), 0) << LogText();
    SGB_ApplicationController* controller = SGB_ApplicationController::GetInstance();
    ASSERT_NE(controller, nullptr);
    m_Applets = controller->ApplicationController_GetAppletController();
    ASSERT_NE(m_Applets, nullptr);
    SGX_Tarvo* root = m_Applets->AppletController_GetTarvoApplet();
    ASSERT_NE(root, nullptr);

    // The background applet stands behind every scene and answers the scene layer's hook.
    auto* background = Made<SGX_BackGround>(u"SGX_BackGround", u"0");
    ASSERT_NE(background, nullptr);
    background->BackGround_Start();
    ASSERT_NE(background->Applet_GetScene(), nullptr);
    const SGS_SceneServices& services = SGS_GetSceneServices();
    ASSERT_TRUE(services.backgroundApplet);
    EXPECT_EQ(services.backgroundApplet(), static_cast<SGS_SceneBackgroundApplet*>(background));

    // The tray applet puts its connecting icon into the window's tray.
    auto* tray = Made<SGX_SystemTray>(u"SGX_SystemTray", u"0");
    ASSERT_NE(tray, nullptr);
    tray->SystemTray_Start();
    auto* window = dynamic_cast<VIS_AppWindow_WinOS*>(VIS_AppWindow::AppWindow_GetInstance());
    ASSERT_NE(window, nullptr);
    if (window->AppWindow_GetTrayIcon())
    {
        const auto icon = port::desktop::GetTrayIconState(window->AppWindow_GetWindow(), 0);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->icon, port::desktop::LoadTrayIcon(105));
        EXPECT_FALSE(icon->tip.empty());
    }

    auto* tip = Made<SGX_ToolTip>(u"SGX_ToolTip", u"0");
    auto* snapshot = Made<SGX_SnapShot>(u"SGX_SnapShot", u"0");
    auto* tutorial = Made<SGX_Tutorial>(u"SGX_Tutorial", u"0");
    ASSERT_TRUE(tip && snapshot && tutorial);
    tip->ToolTip_Start();
    snapshot->SnapShot_Start();
    tutorial->Tutorial_Start();
    for (SGX_Applet* applet : std::vector<SGX_Applet*>{tip, snapshot, tutorial})
        EXPECT_NE(applet->Applet_GetScene(), nullptr) << Narrow(applet->Node_GetName());

    // Two rooms; the root's active applet makes the second the main view.
    SGX_Applet* first = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"1");
    SGX_Applet* second = m_Applets->AppletController_AppletCreate(u"SGX_ChatScene", u"2");
    ASSERT_TRUE(first && second);
    first->Applet_Start(nullptr);
    second->Applet_Start(nullptr);
    SGX_ActiveApplet* active = root->Tarvo_GetActiveApplet();
    active->ActiveApplet_Reset();
    active->ActiveApplet_ShowChatScene(1, 1, 1, nullptr);
    EXPECT_EQ(active->ActiveApplet_GetActiveApplet(), first);
    active->ActiveApplet_ShowChatScene(2, 1, 1, nullptr);
    EXPECT_EQ(active->ActiveApplet_GetActiveApplet(), second);
    EXPECT_TRUE(Draws(second));
    EXPECT_FALSE(Draws(first));
    EXPECT_NE(background->Applet_GetScene()->Scene_GetInput().SceneInput_FindRouter(u"SGX_BackGround"),
              nullptr);

    // The program runs on with all of them.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(RunningClient_Frame(), 0) << i;
    EXPECT_EQ(active->ActiveApplet_GetActiveApplet(), second);
    EXPECT_TRUE(Draws(second));
    EXPECT_EQ(SGX_BackGround::BackGround_GetInstance(), background);

    // The shutdown deletes them.
    RunningClient_Leave();
    EXPECT_EQ(SGX_BackGround::BackGround_GetInstance(), nullptr);
    EXPECT_EQ(SGX_ActiveApplet::GetStaticClass()->Class_GetInstanceCount(0), 0);
}
