// The renderer glue without a device: window events become application events, the quality
// options reach the scene renderer, each scene gets one viewport, and the throttled rendering with
// its refused intervals.
#include "application/src/application_main/sgb_factory.h"
#include "base/mos_terminate.h"
#include "data/dab_value.h"
#include "platform/os_global_events.h"
#include "platform/os_windows.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_services.h"
#include "support/log_capture.h"
#include "support/narrow.h"
#include "support/presence_view_stand_in.h"
#include "support/scene_host_stand_ins.h"
#include "window/vis_app_window.h"
#include "window/vis_viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

class GlueQuietOs : public OS_Windows
{
public:
    int OS_ShowMessageBox(int, int, MOS_StringTemp, MOS_StringTemp) override { return 1; }
};

class GlueWindow : public VIS_AppWindow
{
public:
    void AppWindow_ToggleFullScreen() override { ++m_Toggles; }
    int m_Toggles = 0;
};

// Records the application events and the glue's own events.
class GlueRecorder : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(GlueRecorder, "GlueRecorder", RTTI_Node)

public:
    void OnShutDown(const EVS_RecordT<MOS_StringT<24, 1>, int32_t>& r)
    {
        m_ShutDowns.push_back(Narrow(r.Arg<0>()) + "," + std::to_string(r.Arg<1>()));
    }
    void OnActivated(const EVS_RecordT<int32_t>& r) { m_Activated.push_back(r.Arg<0>()); }
    void OnResolution(const EVS_RecordT<PIG_Point, PIG_Point>& r)
    {
        m_Resolutions.push_back(std::to_string(r.Arg<0>().x) + ">" + std::to_string(r.Arg<1>().x));
    }
    void OnAcceptance(const EVS_RecordT<>&) { ++m_Acceptance; }

    EVS_HandlerTemplate<GlueRecorder> m_Handlers[4];
    std::vector<std::string> m_ShutDowns;
    std::vector<int32_t> m_Activated;
    std::vector<std::string> m_Resolutions;
    int m_Acceptance = 0;
};

// A scene owner of a fixed applet type.
class GlueOwner : public SGS_SceneOwner
{
public:
    GlueOwner(SGB_Factory& factory, const char16_t* name, int32_t type)
        : m_Node(factory.Node_Create(u"dab_node", name, 0)), m_Type(type)
    {
    }
    DAB_Node* SceneOwner_GetNode() override { return m_Node; }
    int32_t SceneOwner_GetAppletType() const override { return m_Type; }

    DAB_Node* m_Node;
    int32_t m_Type;
};

class RendererGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool switched = []
        {
            SwitchTable table;
            table.m_Values["-SGS_Renderer"] = "e,w";
            SGS_Renderer::GetStaticClass()->Class_ReadLogSwitch();
            return true;
        }();
        (void)switched;
        m_Os = new GlueQuietOs();
        m_Window = new GlueWindow();
        m_Manager = new VIS_ViewportManager_WinOS(0);
        m_Renderer = std::make_unique<REN_Renderer>();

        m_Options = m_Factory.Node_Create(u"dab_node", u"options", 0);
        for (const char16_t* name : {u"renderquality", u"shadowquality"})
            m_Options->Node_ChildAttach(m_Factory.Node_Create(u"dab_s32", name, 1));
        m_Options->Node_ChildAttach(m_Factory.Node_Create(u"dab_string", u"appwindowrestoreinfo", 1));
        m_Glue = static_cast<SGS_Renderer*>(m_Factory.Node_Create(u"sgs_renderer", u"renderer", 0));
        ASSERT_NE(m_Glue, nullptr);

        SGS_SceneServices& services = SGS_GetSceneServices();
        TST_GetSceneHost().renderer = [this] { return m_Glue; };
        TST_GetSceneHost().options = [this] { return m_Options; };
        TST_GetSceneHost().setMinimized = [this](int32_t state) { m_Minimized.push_back(state); };
        services.optionsSender = m_Options;
        services.setRenderQuality = &m_SetRenderQuality;
        services.setShadowQuality = &m_SetShadowQuality;
        services.namedPipe = m_Options;
        services.toggleFullscreen = &m_ToggleFullscreen;
        services.webInterface = m_Options;
        services.renderSuspend = &m_RenderSuspend;
        services.renderResume = &m_RenderResume;
        TST_GetSceneClock().clock = [this] { return m_Now; };
        TST_GetSceneClock().sleep = [this](uint32_t ms) { m_Sleeps.push_back(int(ms)); };

        OS_GlobalEvents* global = OS_GlobalEvents::GetInstance();
        EVS_Connect(global->RequestShutDown, global, &m_Recorder, m_Recorder.m_Handlers[0],
                    &GlueRecorder::OnShutDown);
        EVS_Connect(global->ApplicationActivated, global, &m_Recorder, m_Recorder.m_Handlers[1],
                    &GlueRecorder::OnActivated);
        EVS_Connect(m_Glue->DisplayResolutionChanged, m_Glue, &m_Recorder, m_Recorder.m_Handlers[2],
                    &GlueRecorder::OnResolution);
        EVS_Connect(m_Glue->RenderAcceptanceChanged, m_Glue, &m_Recorder, m_Recorder.m_Handlers[3],
                    &GlueRecorder::OnAcceptance);
    }
    void TearDown() override
    {
        SGS_GetSceneServices() = SGS_SceneServices{};
        TST_ClearSceneHostStandIns();
        TST_ClearPresenceView();
        for (EVS_HandlerTemplate<GlueRecorder>& h : m_Recorder.m_Handlers) h.Handler_DisconnectAll();
        DeleteNode(m_Glue);
        DeleteNode(m_Options);
        m_Renderer.reset();
        delete m_Manager;
        delete m_Window;
        delete m_Os;
        MOS_CheckFlag = 1;
    }
    void SetOption(const char16_t* name, int32_t value)
    {
        m_Options->FindNode<DAB_S32>(name)->S32_SetValue(value, 0);
    }
    // A scene begun for an owner of the type.
    SGS_Scene* MakeScene(GlueOwner& owner)
    {
        auto* scene =
            static_cast<SGS_Scene*>(m_Factory.Node_Create(u"sgs_scene", owner.m_Node->Node_GetName(), 0));
        scene->Scene_Begin(&owner);
        return scene;
    }
    void DeleteNode(DAB_Node* node) { m_Factory.Factory_DeleteNode(&node, 0, 1); }

    GlueQuietOs* m_Os = nullptr;
    GlueWindow* m_Window = nullptr;
    VIS_ViewportManager* m_Manager = nullptr;
    std::unique_ptr<REN_Renderer> m_Renderer;
    SGB_Factory m_Factory;
    DAB_Node* m_Options = nullptr;
    SGS_Renderer* m_Glue = nullptr;
    GlueRecorder m_Recorder;
    EVS_EventT<int32_t> m_SetRenderQuality, m_SetShadowQuality;
    EVS_EventT<> m_ToggleFullscreen, m_RenderResume;
    EVS_EventT<float> m_RenderSuspend;
    std::vector<int32_t> m_Minimized;
    std::vector<int> m_Sleeps;
    double m_Now = 0.0;
};

} // namespace

TEST_F(RendererGlueTest, WindowEventsBecomeApplicationEvents)
{
    m_Glue->Renderer_Start();
    const struct
    {
        const char* name;
        std::function<void()> fire;
        std::vector<std::string> shutDowns;
        std::vector<int32_t> activated, minimized;
        std::vector<std::string> resolutions;
        int toggles;
    } rows[] = {
        {"closed", [this] { m_Window->Closed.Event_Fire(); }, {"closedappwindow,0"}, {}, {}, {}, 0},
        {"activated", [this] { m_Window->Activated.Event_Fire(); }, {}, {1}, {}, {}, 0},
        {"deactivated", [this] { m_Window->Deactivated.Event_Fire(); }, {}, {0}, {}, {}, 0},
        {"minimized", [this] { m_Window->Minimized.Event_Fire(); }, {}, {}, {0}, {}, 0},
        {"restored", [this] { m_Window->Restored.Event_Fire(); }, {}, {}, {1}, {}, 0},
        {"display",
         [this] {
             m_Manager->DisplayModified.Event_Fire({640, 480}, {800, 600}, 0);
         },
         {},
         {},
         {},
         {"640>800"},
         0},
        {"multimonitor",
         [this] {
             m_Manager->DisplayModified.Event_Fire({800, 600}, {1024, 768}, 1);
         },
         {"multimonitorshutdown,1"},
         {},
         {},
         {"800>1024"},
         0},
        {"fullscreen", [this] { m_ToggleFullscreen.Event_Fire(); }, {}, {}, {}, {}, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Recorder.m_ShutDowns.clear();
        m_Recorder.m_Activated.clear();
        m_Recorder.m_Resolutions.clear();
        m_Minimized.clear();
        m_Window->m_Toggles = 0;
        row.fire();
        EXPECT_EQ(m_Recorder.m_ShutDowns, row.shutDowns);
        EXPECT_EQ(m_Recorder.m_Activated, row.activated);
        EXPECT_EQ(m_Minimized, row.minimized);
        EXPECT_EQ(m_Recorder.m_Resolutions, row.resolutions);
        EXPECT_EQ(m_Window->m_Toggles, row.toggles);
    }

    // The restore text is stored; an empty one changes nothing.
    auto* info = m_Options->FindNode<DAB_String>(u"appwindowrestoreinfo");
    MOS_StringT<24, 1> text(u"10,20,640,480,0");
    m_Window->RestoreInfoChanged.Event_Fire(&text);
    EXPECT_EQ(Narrow(info->String_GetValue(0)), "10,20,640,480,0");
    MOS_StringT<24, 1> empty;
    m_Window->RestoreInfoChanged.Event_Fire(&empty);
    EXPECT_EQ(Narrow(info->String_GetValue(0)), "10,20,640,480,0");
}

TEST_F(RendererGlueTest, QualityOptionsReachTheSceneRenderer)
{
    SetOption(u"renderquality", 3);
    SetOption(u"shadowquality", 4);
    m_Glue->Renderer_Start();
    EXPECT_EQ(m_Recorder.m_Acceptance, 1); // menus and visuals switched on
    EXPECT_EQ(m_Renderer->Renderer_GetRenderQuality(), 3);
    EXPECT_EQ(m_Renderer->Renderer_GetShadowQuality(), 0);

    // The handlers read the option again, not the event's value.
    SetOption(u"renderquality", 2);
    m_SetRenderQuality.Event_Fire(9);
    EXPECT_EQ(m_Renderer->Renderer_GetRenderQuality(), 2);
    m_SetShadowQuality.Event_Fire(9);
    EXPECT_EQ(m_Renderer->Renderer_GetShadowQuality(), 4);

    // Without the memory figure (1.5 GiB or less) only the screenshot bit follows.
    m_Recorder.m_Acceptance = 0;
    m_Glue->Renderer_SetScreenShotMode(1, 0);
    EXPECT_EQ(m_Renderer->Renderer_GetRenderQuality(), 2);
    m_Glue->Renderer_SetScreenShotMode(0, 0);
    // With it, screenshot mode raises the quality once and restores it; in arc mode only the bit follows.
    m_Os->OS_Info_LogSysMem();
    ASSERT_GT(m_Os->OS_GetTotalPhysicalMemory(), 0x60000000ull);
    m_Glue->Renderer_SetScreenShotMode(1, 0);
    m_Glue->Renderer_SetScreenShotMode(1, 0);
    EXPECT_EQ(m_Renderer->Renderer_GetRenderQuality(), REN_Renderer::RQ_5);
    m_Glue->Renderer_SetScreenShotMode(0, 0);
    EXPECT_EQ(m_Renderer->Renderer_GetRenderQuality(), 2);
    m_Glue->Renderer_SetScreenShotMode(1, 1);
    EXPECT_EQ(m_Renderer->Renderer_GetRenderQuality(), 2);
    EXPECT_EQ(m_Glue->Renderer_GetState() & SGS_Renderer::STATE_SCREENSHOT, SGS_Renderer::STATE_SCREENSHOT);
    EXPECT_EQ(m_Recorder.m_Acceptance, 5);

    // Acceptance fires only on a change.
    m_Recorder.m_Acceptance = 0;
    m_Glue->Renderer_SetRenderAcceptance(1, 1);
    m_Glue->Renderer_SetRenderAcceptance(0, 1);
    EXPECT_EQ(m_Recorder.m_Acceptance, 1);
    EXPECT_EQ(m_Glue->Renderer_GetState() & 0x18u, 0x8u);
}

TEST_F(RendererGlueTest, EachSceneHasOneViewport)
{
    m_Glue->Renderer_Start();
    GlueOwner rootOwner(m_Factory, u"tarvo-0", 0), roomOwner(m_Factory, u"chatscene-1", 4);
    SGS_Scene* root = MakeScene(rootOwner);
    SGS_Scene* room = MakeScene(roomOwner);
    VIS_Viewport* rootView = root->Scene_GetViewport();
    ASSERT_NE(rootView, nullptr);
    EXPECT_NE(rootView, room->Scene_GetViewport());
    EXPECT_EQ(rootView, root->Scene_GetViewport()); // made once
    EXPECT_EQ(m_Manager->ViewportManager_FindViewport(root), rootView);
    EXPECT_EQ(rootView->Viewport_GetCallBack()->CallBack_GetRenderScene(),
              static_cast<RTTI_Node*>(root->Scene_GetRenderScene()));
    EXPECT_EQ(root->Scene_GetFlags() & SGS_Scene::FLAG_NOT_VISIBLE, 0u);

    // A second viewport for a scene is a consistency failure.
    MOS_Terminate_ClearTexts();
    MOS_RecoveryPoint_Set();
    EXPECT_THROW(m_Glue->Renderer_ViewportCreate(root), MOS_TerminateException);
    MOS_RecoveryPoint_Clear();
    EXPECT_EQ(std::u16string(u"viewport already created"), MOS_TerminateMessageText);

    // A deleted scene takes its viewport along and the next frame is cleared once.
    m_Renderer->m_FrameFlags = 0;
    DeleteNode(room);
    EXPECT_EQ(m_Manager->ViewportManager_FindViewport(room), nullptr);
    EXPECT_EQ(m_Renderer->m_FrameFlags & REN_Renderer::FRAME_CLEAR_ONCE, REN_Renderer::FRAME_CLEAR_ONCE);
    EXPECT_EQ(m_Glue->Renderer_ViewportDelete(room), 0);
    DeleteNode(root);
    DeleteNode(rootOwner.m_Node);
    DeleteNode(roomOwner.m_Node);
}

TEST_F(RendererGlueTest, SuspendedRenderingDrawsTheRootSceneAndEveryIntervalAll)
{
    m_Glue->Renderer_Start();
    GlueOwner rootOwner(m_Factory, u"tarvo-0", 0), roomOwner(m_Factory, u"chatscene-1", 4);
    SGS_Scene* root = MakeScene(rootOwner);
    SGS_Scene* room = MakeScene(roomOwner);
    m_RenderSuspend.Event_Fire(2.0f);
    EXPECT_EQ(m_Glue->Renderer_GetSuspendInterval(), 2.0f);

    const struct
    {
        double now;
        int roomSkipped;
    } beats[] = {{10.0, 1}, {11.0, 1}, {12.0, 0}, {12.5, 1}, {14.4, 1}, {14.5, 0}};
    for (const auto& beat : beats)
    {
        SCOPED_TRACE(beat.now);
        m_Now = beat.now;
        m_Sleeps.clear();
        m_Glue->Renderer_BeginRenderBeat();
        EXPECT_EQ(m_Sleeps, (std::vector<int>{50}));
        EXPECT_EQ(m_Glue->Renderer_IsSceneSkipped(root), 0);
        EXPECT_EQ(m_Glue->Renderer_IsSceneSkipped(room), beat.roomSkipped);
    }

    // Intervals that are not finite and above 0 are refused and change nothing.
    LogCapture log;
    const float refused[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 0.0f, -1.0f};
    for (float interval : refused)
    {
        SCOPED_TRACE(interval);
        m_RenderSuspend.Event_Fire(interval);
        EXPECT_EQ(m_Glue->Renderer_GetSuspendInterval(), 2.0f);
    }
    int warnings = 0;
    for (const std::string& line : log.m_Lines)
        warnings += line.find("interval refused") != std::string::npos;
    EXPECT_EQ(warnings, 5);

    // Resumed: no sleep, every scene drawn; a refused interval keeps it resumed.
    m_RenderResume.Event_Fire();
    m_RenderSuspend.Event_Fire(std::numeric_limits<float>::quiet_NaN());
    m_Sleeps.clear();
    m_Glue->Renderer_BeginRenderBeat();
    EXPECT_TRUE(m_Sleeps.empty());
    EXPECT_EQ(m_Glue->Renderer_IsSceneSkipped(room), 0);
    DeleteNode(root);
    DeleteNode(room);
    DeleteNode(rootOwner.m_Node);
    DeleteNode(roomOwner.m_Node);
}
