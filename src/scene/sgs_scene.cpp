#include "scene/sgs_scene.h"

#include "data/dab_value.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_sky_box.h"
#include "render/material/dob_screen.h"
#include "render/scene/ren_renderer.h"
#include "render/scene/ren_scene.h"
#include "scene/sgs_renderer.h"
#include "scene/sgs_scene_services.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(SGS_SceneCallBack, "SGS_SceneCallBack", VIS_Viewport::CallBack)
RTTI_DEFINE_CLASS(SGS_Scene, "SGS_Scene", DAB_Node)

namespace
{
enum SgsSceneViewportHandler : int
{
    VH_RECEIVED_CLOSE,
    VH_MINIMIZED,
    VH_MAXIMIZED,
    VH_SHOWN,
    VH_HIDDEN,
};

constexpr float kSgsSceneHalfPi = 1.5707964f;

void SgsSceneLog(int32_t level, const char* method, const MOS_StringT<24, 1>& text)
{
    RTTI_Class* cls = SGS_Scene::GetStaticClass();
    if (cls->Class_IsLogEnabled(level, cls)) cls->Class_Log(level, method, MOS_StringTemp(text));
}
} // namespace

RTTI_Node* SGS_SceneCallBack::CallBack_GetRenderScene()
{
    return m_Scene->Scene_GetRenderScene();
}

float SGS_SceneCallBack::CallBack_GetTime()
{
    return m_Scene->Scene_GetTime();
}

SGS_Scene::SGS_Scene()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Camera.Transformation_Reset();
}

SGS_Scene::~SGS_Scene()
{
    if (SGS_Renderer* renderer = m_Renderer.Get()) renderer->Renderer_ViewportDelete(this);
    delete m_RenderScene.Get();
    for (EVS_HandlerTemplate<SGS_Scene>& handler : m_ViewportHandlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_Scene::Scene_Begin(SGS_SceneOwner* owner)
{
    DAB_Node* node = owner ? owner->SceneOwner_GetNode() : nullptr;
    m_OwnerNode.Reference_Assign(node);
    m_Owner = node ? owner : nullptr;
    m_Members.PathReference_Set(this, u"members");
    m_SceneFlags |= FLAG_ACTIVE;
    m_RenderCount = 0;
    m_Lights.Illumination_CopyAndEnableLights(*DOB_GetDefaultIllumination(), 7, 1);
    Scene_GetViewport();
    const int32_t type = Scene_GetAppletType();
    if (type == 1 || type == 2 || type == 3 || type == 4 || type == 8 || type == 9)
        m_SceneFlags |= FLAG_COARSENED;
    else
        m_SceneFlags &= ~uint32_t(FLAG_COARSENED);
    m_SceneFlags &= ~uint32_t(FLAG_KEEP_ON_CANVAS);
    m_SceneFlags |= FLAG_BACKGROUND_FOLLOWS;
    MAT_Vector2 position{0.0f, 0.0f};
    if (const DAB_Vector3* stored = FindNode<DAB_Vector3>(u"screenposition"))
    {
        const DAB_Vector3Value v = stored->Vector3_GetValue(0);
        position = {std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f)};
    }
    m_Position = position;
    Scene_SetCameraView({0.0f, 0.0f, 0.0f}, 0.0f);
    Scene_UpdateVisibility();
}

void SGS_Scene::Scene_End()
{
    if (!(m_Flags & FLAG_CONFIG))
        if (DAB_Vector3* stored = FindNode<DAB_Vector3>(u"screenposition"))
            stored->Vector3_SetValue(m_Position.x, m_Position.y, 0.0, 0);
    if (VIS_Viewport* viewport = m_Viewport.Get())
        EVS_EventSystem::GetStaticInstance()->EventSystem_DisconnectHandlers(this, viewport);
}

int32_t SGS_Scene::Scene_GetAppletType() const
{
    return m_OwnerNode ? m_Owner->SceneOwner_GetAppletType() : kNoOwnerType;
}

VIS_Viewport* SGS_Scene::Scene_GetViewport()
{
    if (VIS_Viewport* viewport = m_Viewport.Get()) return viewport;
    SGS_SceneServices& services = SGS_GetSceneServices();
    m_Renderer.Reference_Assign(services.renderer ? services.renderer() : nullptr);
    SGS_Renderer* renderer = m_Renderer.Get();
    if (!renderer) return nullptr;
    m_Viewport.Reference_Assign(renderer->Renderer_ViewportCreate(this));
    VIS_Viewport* viewport = m_Viewport.Get();
    if (!viewport) return nullptr;
    viewport->Viewport_SetCallBack(&m_CallBack);
    EVS_Connect(viewport->ReceivedClose, viewport, this, m_ViewportHandlers[VH_RECEIVED_CLOSE],
                &SGS_Scene::OnViewportReceivedCloseImplementation);
    EVS_Connect(viewport->Minimized, viewport, this, m_ViewportHandlers[VH_MINIMIZED],
                &SGS_Scene::OnViewportMinimizedImplementation);
    EVS_Connect(viewport->Maximized, viewport, this, m_ViewportHandlers[VH_MAXIMIZED],
                &SGS_Scene::OnViewportMaximizedImplementation);
    EVS_Connect(viewport->Shown, viewport, this, m_ViewportHandlers[VH_SHOWN],
                &SGS_Scene::OnViewportShownImplementation);
    EVS_Connect(viewport->Hidden, viewport, this, m_ViewportHandlers[VH_HIDDEN],
                &SGS_Scene::OnViewportHiddenImplementation);
    return viewport;
}

REN_Scene* SGS_Scene::Scene_GetRenderScene()
{
    if (REN_Scene* scene = m_RenderScene.Get()) return scene;
    if (SGS_Renderer* renderer = m_Renderer.Get())
        m_RenderScene.Reference_Assign(renderer->Renderer_RenderSceneCreate());
    return m_RenderScene.Get();
}

int32_t SGS_Scene::Scene_SetSkyBox(const MOS_FileName& file)
{
    REN_Scene* scene = Scene_GetRenderScene();
    DRE_Device* device = DRE_Device::GetStaticDevice();
    DRE_ResourceManager* manager = device ? device->Device_GetResourceManager() : nullptr;
    if (!scene || !manager) return 0;
    MOS_StringT<24, 1> name(file.FileName_GetDirectory());
    name += file.FileName_GetName();
    DRE_SkyBox* sky = manager->ResourceManager_GetSkyBox(name, 2);
    if (!sky || !sky->SkyBox_CreateFromFile(file, 0))
    {
        MOS_StringT<24, 1> line("sky box could not be loaded: ");
        line += name;
        SgsSceneLog(RTTI_Class::LOG_ERROR, "SGS_Scene::Scene_SetSkyBox", line);
        scene->m_SkyBox.Reference_Assign(nullptr);
        return 0;
    }
    scene->m_SkyBox.Reference_Assign(sky);
    return 1;
}

void SGS_Scene::Scene_SetCameraView(const MAT_Vector3& eye, float heading)
{
    // Heading 0 looks along +y with +x to the right and z up.
    const float s = std::sin(heading), c = std::cos(heading);
    MAT_CoordinateSystem camera;
    camera.origin = eye;
    camera.axes.row[0] = {c, s, 0.0f};
    camera.axes.row[1] = {-s, c, 0.0f};
    camera.axes.row[2] = {0.0f, 0.0f, 1.0f};
    m_Camera.Transformation_SetCameraCoordinateSystem(camera);
}

void SGS_Scene::Scene_Render(int32_t force)
{
    ++m_RenderCount;
    REN_Renderer* renderer = REN_Renderer::GetStaticRenderer();
    SGS_Renderer* glue = m_Renderer.Get();
    if (!renderer || !glue) return;
    if (!force && (m_SceneFlags & FLAG_NOT_VISIBLE)) return;
    // A 90 degree horizontal opening over the screen's aspect.
    PIG_Point size{4, 3};
    if (DOB_Screen* screen = DOB_Screen::Screen_GetInstance())
        if (screen->Screen_GetSize().x > 0 && screen->Screen_GetSize().y > 0) size = screen->Screen_GetSize();
    const float vertical = 2.0f * std::atan(float(size.y) / float(size.x));
    DOB_Frustum frustum;
    frustum.Frustum_SetPerspective({0.0f, 0.0f}, kSgsSceneHalfPi, vertical, 1.0f, 1.0f, 0.1f, 1000.0f, 1.0f);
    m_Camera.Transformation_SetProjection(frustum.m_Projection, frustum.m_Near, frustum.m_Far);
    glue->Renderer_RenderScene(this);
    renderer->Renderer_RenderFrame();
    renderer->Renderer_EndScene();
}

void SGS_Scene::Scene_SetActive(int32_t on)
{
    if (((m_SceneFlags & FLAG_ACTIVE) != 0) == (on != 0)) return;
    if (on)
        m_SceneFlags |= FLAG_ACTIVE;
    else
        m_SceneFlags &= ~uint32_t(FLAG_ACTIVE);
    Scene_UpdateVisibility();
}

void SGS_Scene::Scene_UpdateVisibility()
{
    const uint32_t before = m_SceneFlags & FLAG_NOT_VISIBLE;
    m_SceneFlags |= FLAG_NOT_VISIBLE;
    VIS_Viewport* viewport = m_Viewport.Get();
    if (viewport && !(viewport->Viewport_GetFlags() & VIS_Viewport::VF_MINIMIZED) &&
        viewport->Viewport_GetShowHide().ShowHide_GetState() != INT_ShowHide::HIDDEN &&
        (m_SceneFlags & FLAG_ACTIVE))
        m_SceneFlags &= ~uint32_t(FLAG_NOT_VISIBLE);
    if ((m_SceneFlags & FLAG_NOT_VISIBLE) != before)
        SceneVisibilityChanged.Event_Fire((m_SceneFlags & FLAG_NOT_VISIBLE) ? 0 : 1);
}

void SGS_Scene::Scene_SetScreenPosition(const MAT_Vector2& relative)
{
    m_Position = relative;
}

void SGS_Scene::OnViewportReceivedCloseImplementation(const EVS_RecordT<>&)
{
    ReceivedClose.Event_Fire();
}

void SGS_Scene::OnViewportMinimizedImplementation(const EVS_RecordT<>&)
{
    Scene_UpdateVisibility();
    SceneMinimized.Event_Fire();
}

void SGS_Scene::OnViewportMaximizedImplementation(const EVS_RecordT<>&)
{
    Scene_UpdateVisibility();
    SceneMaximized.Event_Fire();
}

void SGS_Scene::OnViewportShownImplementation(const EVS_RecordT<>&)
{
    Scene_UpdateVisibility();
    SceneShown.Event_Fire();
}

void SGS_Scene::OnViewportHiddenImplementation(const EVS_RecordT<>&)
{
    Scene_UpdateVisibility();
    SceneHidden.Event_Fire();
}
