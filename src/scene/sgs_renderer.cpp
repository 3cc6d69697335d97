#include "scene/sgs_renderer.h"

#include "base/mos_terminate.h"
#include "data/dab_value.h"
#include "platform/os_global_events.h"
#include "platform/os_thread.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_frame_pacer.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_frame_reports.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_clock.h"
#include "scene/sgs_scene_host.h"
#include "scene/sgs_scene_services.h"
#include "window/vis_app_window.h"
#include "window/vis_viewport.h"

#include <cmath>
#include <string>

RTTI_DEFINE_CLASS(SGS_Renderer, "SGS_Renderer", DAB_Node)

namespace
{
enum SgsRendererHandler : int
{
    H_DISPLAY_MODIFIED,
    H_ACTIVATED,
    H_DEACTIVATED,
    H_MINIMIZED,
    H_RESTORED,
    H_CLOSED,
    H_RESTORE_INFO,
    H_TOGGLE_FULLSCREEN,
    H_RENDER_QUALITY,
    H_SHADOW_QUALITY,
    H_RENDER_SUSPEND,
    H_RENDER_RESUME,
};

// Screenshot quality is raised only above this much physical memory.
constexpr uint64_t kSgsRendererScreenShotMemory = 0x60000000ull;

double SgsRendererClock()
{
    double seconds = 0.0;
    if (SGS_SceneClock::SceneClock_Read(seconds)) return seconds;
    static OS_Time_Windows clock(1, 0.0);
    return clock.Time_GetSeconds();
}

void SgsRendererFireShutDown(const char16_t* reason, int32_t flag)
{
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
        events->RequestShutDown.Event_Fire(MOS_StringT<24, 1>(reason), flag);
}

void SgsRendererFireActivated(int32_t active)
{
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
        events->ApplicationActivated.Event_Fire(active);
}

DAB_Node* SgsRendererOptions()
{
    return SGS_SceneHost::SceneHost_Options();
}
} // namespace

int32_t SGS_GetIntegerOption(const char16_t* name)
{
    DAB_Node* options = SgsRendererOptions();
    const DAB_S32* node = options ? options->FindNode<DAB_S32>(name) : nullptr;
    return node ? node->S32_GetValue(0) : 0;
}

SGS_Renderer::SGS_Renderer()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Renderer::~SGS_Renderer()
{
    for (EVS_HandlerTemplate<SGS_Renderer>& handler : m_Handlers) handler.Handler_DisconnectAll();
    RenderAcceptanceChanged.Event_DisconnectAll();
    DisplayResolutionChanged.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Renderer::Renderer_Start()
{
    if ((m_State & (STATE_VISUALS | STATE_MENUS)) != (STATE_VISUALS | STATE_MENUS))
    {
        m_State |= STATE_VISUALS | STATE_MENUS;
        RenderAcceptanceChanged.Event_Fire();
    }
    if (VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance())
        EVS_Connect(manager->DisplayModified, manager, this, m_Handlers[H_DISPLAY_MODIFIED],
                    &SGS_Renderer::OnDisplayModifiedImplementation);
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance())
    {
        EVS_Connect(window->Activated, window, this, m_Handlers[H_ACTIVATED],
                    &SGS_Renderer::OnActivatedImplementation);
        EVS_Connect(window->Deactivated, window, this, m_Handlers[H_DEACTIVATED],
                    &SGS_Renderer::OnDeactivatedImplementation);
        EVS_Connect(window->Minimized, window, this, m_Handlers[H_MINIMIZED],
                    &SGS_Renderer::OnMinimizedImplementation);
        EVS_Connect(window->Restored, window, this, m_Handlers[H_RESTORED],
                    &SGS_Renderer::OnRestoredImplementation);
        EVS_Connect(window->Closed, window, this, m_Handlers[H_CLOSED],
                    &SGS_Renderer::OnClosedImplementation);
        EVS_Connect(window->RestoreInfoChanged, window, this, m_Handlers[H_RESTORE_INFO],
                    &SGS_Renderer::OnRestoreInfoChangedImplementation);
    }
    // The services' events, each connected while its sender and the event are both handed down.
    SGS_SceneServices& services = SGS_GetSceneServices();
    auto connect = [this](auto* event, RTTI_Node* sender, int32_t handler, auto method)
    {
        if (sender && event) EVS_Connect(*event, sender, this, m_Handlers[handler], method);
    };
    using Self = SGS_Renderer;
    connect(services.toggleFullscreen, services.namedPipe, H_TOGGLE_FULLSCREEN,
            &Self::OnToggleFullscreenImplementation);
    connect(services.setRenderQuality, services.optionsSender, H_RENDER_QUALITY,
            &Self::OnSetRenderQualityImplementation);
    connect(services.setShadowQuality, services.optionsSender, H_SHADOW_QUALITY,
            &Self::OnSetShadowQualityImplementation);
    connect(services.renderSuspend, services.webInterface, H_RENDER_SUSPEND,
            &Self::OnRenderSuspendImplementation);
    connect(services.renderResume, services.webInterface, H_RENDER_RESUME,
            &Self::OnRenderResumeImplementation);
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
        renderer->Renderer_SetRenderQuality(
            REN_Renderer::RENDER_QUALITY(SGS_GetIntegerOption(u"renderquality")));
}

void SGS_Renderer::Renderer_SetRenderAcceptance(int32_t menus, int32_t visuals)
{
    uint32_t state = m_State & ~uint32_t(STATE_MENUS | STATE_VISUALS);
    if (menus) state |= STATE_MENUS;
    if (visuals) state |= STATE_VISUALS;
    if (state == m_State) return;
    m_State = state;
    RenderAcceptanceChanged.Event_Fire();
}

void SGS_Renderer::Renderer_SetScreenShotMode(int32_t on, int32_t arcMode)
{
    if (((m_State & STATE_SCREENSHOT) != 0) == (on != 0)) return;
    OS_Windows* os = OS_GetInstance();
    const uint64_t memory = os ? os->OS_GetTotalPhysicalMemory() : 0;
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    if (memory > kSgsRendererScreenShotMemory && !arcMode && renderer)
    {
        if (on)
        {
            m_SavedRenderQuality = renderer->Renderer_GetRenderQuality();
            renderer->Renderer_SetRenderQuality(REN_Renderer::RQ_5);
        }
        else
            renderer->Renderer_SetRenderQuality(REN_Renderer::RENDER_QUALITY(m_SavedRenderQuality));
    }
    if (on)
        m_State |= STATE_SCREENSHOT;
    else
        m_State &= ~uint32_t(STATE_SCREENSHOT);
    RenderAcceptanceChanged.Event_Fire();
}

void SGS_Renderer::Renderer_BeginRenderBeat()
{
    m_State |= STATE_RENDER_DUE;
    if (!(m_State & STATE_SCREENSHOT))
    {
        m_State &= ~uint32_t(STATE_RENDER_DUE);
        if (!(m_State & STATE_RESUMED))
        {
            SGS_SceneClock* clock = SGS_SceneClock::Role_Get();
            if (!clock || !clock->SceneClock_Sleep(50)) OS_Thread::Thread_Sleep(50);
            const float now = float(SgsRendererClock());
            if (m_FirstSuspendedTime == -1.0f) m_FirstSuspendedTime = now;
            if (!(now - m_FirstSuspendedTime < m_SuspendInterval))
            {
                m_FirstSuspendedTime = -1.0f;
                m_State |= STATE_RENDER_DUE;
            }
        }
    }
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer()) renderer->Renderer_UpdateScreenSize();
}

int32_t SGS_Renderer::Renderer_IsSceneSkipped(SGS_Scene* scene) const
{
    if (m_State & (STATE_SCREENSHOT | STATE_RESUMED | STATE_RENDER_DUE)) return 0;
    if (!scene) return 1;
    return scene->Scene_GetAppletType() == 0 ? 0 : 1;
}

void SGS_Renderer::Renderer_PresentAndBeginFrame(int32_t screenshot)
{
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    if (!renderer) return;
    if (SGS_FrameReports* reports = SGS_FrameReports::Role_Get()) reports->FrameReports_SetPresented();
    renderer->Renderer_PresentAndBeginFrame(screenshot);
}

void SGS_Renderer::Renderer_FinishFrame()
{
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer()) renderer->Renderer_FinishFrame();
}

REN_Scene* SGS_Renderer::Renderer_RenderSceneCreate()
{
    return new REN_Scene();
}

void SGS_Renderer::Renderer_RenderScene(SGS_Scene* scene)
{
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    if (!renderer || !scene) return;
    MAT_Vector2 origin{0.0f, 0.0f};
    DOB_Screen* screen = DOB_Screen::Screen_GetInstance();
    if (DOB_Canvas* canvas = screen ? screen->Screen_GetMainCanvas() : nullptr)
        origin = canvas->Canvas_RelativeToPixel(scene->Scene_GetCameraAnchor());
    renderer->Renderer_BeginScene(scene->Scene_GetViewport(), origin.x, origin.y,
                                  scene->Scene_GetCameraTransformation(), &scene->Scene_GetIllumination(),
                                  scene->Scene_GetAppletType() == 11 ? 1 : 0, scene->Scene_GetDrawLimit());
}

VIS_Viewport* SGS_Renderer::Renderer_ViewportCreate(SGS_Scene* scene)
{
    VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance();
    if (!manager) return nullptr;
    if (manager->ViewportManager_FindViewport(scene) && MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("SGS_Renderer::Renderer_ViewportCreate()", "viewport already created");
    }
    return manager->Viewport_Create(scene);
}

int32_t SGS_Renderer::Renderer_ViewportDelete(SGS_Scene* scene)
{
    VIS_ViewportManager* manager = VIS_ViewportManager::ViewportManager_GetInstance();
    if (!manager || !manager->ViewportManager_FindViewport(scene)) return 0;
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
        renderer->m_FrameFlags |= REN_Renderer::FRAME_CLEAR_ONCE;
    return manager->ViewportManager_DeleteViewport(scene);
}

// ---- handlers ----

void SGS_Renderer::OnDisplayModifiedImplementation(const EVS_RecordT<PIG_Point, PIG_Point, int>& record)
{
    DisplayResolutionChanged.Event_Fire(record.Arg<0>(), record.Arg<1>());
    if (record.Arg<2>()) SgsRendererFireShutDown(u"multimonitorshutdown", 1);
}

void SGS_Renderer::OnActivatedImplementation(const EVS_RecordT<>&)
{
    REN_FramePacer::GetInstance().Pacer_SetFocused(1);
    SgsRendererFireActivated(1);
}

void SGS_Renderer::OnDeactivatedImplementation(const EVS_RecordT<>&)
{
    REN_FramePacer::GetInstance().Pacer_SetFocused(0);
    SgsRendererFireActivated(0);
}

void SGS_Renderer::OnMinimizedImplementation(const EVS_RecordT<>&)
{
    REN_FramePacer::GetInstance().Pacer_SetMinimized(1);
    SGS_SceneHost::SceneHost_RequestMinimized(0);
}

void SGS_Renderer::OnRestoredImplementation(const EVS_RecordT<>&)
{
    REN_FramePacer::GetInstance().Pacer_SetMinimized(0);
    SGS_SceneHost::SceneHost_RequestMinimized(1);
}

void SGS_Renderer::OnClosedImplementation(const EVS_RecordT<>&)
{
    SgsRendererFireShutDown(u"closedappwindow", 0);
}

void SGS_Renderer::OnRestoreInfoChangedImplementation(const EVS_RecordT<MOS_StringT<24, 1>*>& record)
{
    const MOS_StringT<24, 1>* text = record.Arg<0>();
    if (!text || text->StringMemory_IsEmpty()) return;
    DAB_Node* options = SgsRendererOptions();
    if (DAB_String* node = options ? options->FindNode<DAB_String>(u"appwindowrestoreinfo") : nullptr)
        node->String_SetValue(MOS_StringTemp(*text), 0);
}

void SGS_Renderer::OnToggleFullscreenImplementation(const EVS_RecordT<>&)
{
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance()) window->AppWindow_ToggleFullScreen();
}

void SGS_Renderer::OnSetRenderQualityImplementation(const EVS_RecordT<int32_t>&)
{
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
        renderer->Renderer_SetRenderQuality(
            REN_Renderer::RENDER_QUALITY(SGS_GetIntegerOption(u"renderquality")));
}

void SGS_Renderer::OnSetShadowQualityImplementation(const EVS_RecordT<int32_t>&)
{
    if (REN_Renderer* renderer = REN_Renderer::GetStaticRenderer())
        renderer->Renderer_SetShadowQuality(
            REN_Renderer::RENDER_QUALITY(SGS_GetIntegerOption(u"shadowquality")));
}

void SGS_Renderer::OnRenderSuspendImplementation(const EVS_RecordT<float>& record)
{
    const float interval = record.Arg<0>();
    if (!std::isfinite(interval) || !(interval > 0.0f))
    {
        GetClass()->Class_LogIfEnabled(
            RTTI_Class::LOG_WARN, "SGS_Renderer::OnRenderSuspendImplementation",
            MOS_StringTemp(MOS_StringT<24, 1>(
                ("render suspend interval refused: " + std::to_string(interval)).c_str())));
        return;
    }
    m_State &= ~uint32_t(STATE_RESUMED);
    m_SuspendInterval = interval;
    m_FirstSuspendedTime = -1.0f;
}

void SGS_Renderer::OnRenderResumeImplementation(const EVS_RecordT<>&)
{
    m_State |= STATE_RESUMED;
    m_FirstSuspendedTime = -1.0f;
}
