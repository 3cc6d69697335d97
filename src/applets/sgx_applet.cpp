#include "applets/sgx_applet.h"

#include "applets/sgx_applet_controller.h"
#include "runtime/int_show_hide.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/sgs_camera.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_services.h"
#include "window/vis_viewport.h"

RTTI_DEFINE_CLASS(SGX_Applet, "SGX_Applet", DAB_Node)

SGX_Applet::SGX_Applet()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_Applet::~SGX_Applet()
{
    AppletLoading.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_Applet::Applet_Start(const PIG_Point* screenPosition)
{
    SGS_SceneServices& services = SGS_GetSceneServices();
    SGS_SceneController* controller = services.sceneController ? services.sceneController() : nullptr;
    m_Scene.Reference_Assign(controller ? controller->SceneController_SceneCreate(this) : nullptr);
    SGS_Scene* scene = m_Scene.Get();
    if (scene) scene->Scene_SetCamera(scene->Scene_GetCamera(u"cam-main", 1));
    if (scene && screenPosition)
        scene->Scene_SetScreenPosition({float(screenPosition->x), float(screenPosition->y)}, 0);
}

void SGX_Applet::Applet_Stop() {}

void SGX_Applet::Applet_Deactivate()
{
    if (!m_Scene.Get()) return;
    Applet_Hide(0.0f);
}

void SGX_Applet::Applet_UpdateVisual(SGS_Visual* visual)
{
    if (visual) visual->Visual_SetFaded(0);
}

void SGX_Applet::Applet_GetSceneBounds(GEO_Box& out)
{
    out = GEO_Box::GetStaticZero();
    if (SGS_Scene* scene = m_Scene.Get()) out = scene->Scene_GetVisualsBox();
}

void SGX_Applet::Applet_Minimize()
{
    if (SGS_Scene* scene = m_Scene.Get())
        if (VIS_Viewport* viewport = scene->Scene_GetViewport()) viewport->Viewport_Minimize();
}

void SGX_Applet::Applet_Maximize()
{
    if (SGS_Scene* scene = m_Scene.Get())
        if (VIS_Viewport* viewport = scene->Scene_GetViewport()) viewport->Viewport_Restore();
}

void SGX_Applet::Applet_Show(float seconds)
{
    if (SGS_Scene* scene = m_Scene.Get())
        if (VIS_Viewport* viewport = scene->Scene_GetViewport())
            viewport->Viewport_Show(seconds > 0.0f ? seconds : 0.0f);
}

void SGX_Applet::Applet_Hide(float seconds)
{
    if (Applet_IsHidden()) return;
    if (VIS_Viewport* viewport = m_Scene.Get()->Scene_GetViewport())
        viewport->Viewport_Hide(seconds > 0.0f ? seconds : 0.0f);
}

int32_t SGX_Applet::Applet_IsHidden()
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene) return 1;
    VIS_Viewport* viewport = scene->Scene_GetViewport();
    return viewport && viewport->Viewport_GetShowHide().ShowHide_GetState() == INT_ShowHide::HIDDEN ? 1 : 0;
}

void SGX_Applet::Applet_UpdateVisuals()
{
    SGS_Scene* scene = m_Scene.Get();
    RTTI_List* visuals = scene ? scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_VISUAL, 0) : nullptr;
    if (!visuals) return;
    CON_Array1D<SGS_Visual*> work;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*visuals); node; node = walk.Iterator_Next())
        if (RTTI_IsKindOf(node, SGS_Visual::GetStaticClass()))
            work.Array_Append(static_cast<SGS_Visual*>(node));
    for (SGS_Visual* visual : work) Applet_UpdateVisual(visual);
}

SGS_Camera* SGX_Applet::Applet_CreateCameraNavigation(int32_t index, int32_t switch1, int32_t switch2,
                                                      int32_t switch3, int32_t switch4)
{
    SGS_Scene* scene = m_Scene.Get();
    if (!scene || index < 0 || index > 1) return nullptr;
    int32_t* switches = m_CameraSwitches[index];
    switches[0] = switch1;
    switches[1] = switch2;
    switches[2] = switch3;
    switches[3] = switch4;
    SGS_Camera* camera = scene->Scene_GetCamera(index == 0 ? u"cam-main" : u"cam-arc", 1);
    if (index == 0 && camera) scene->Scene_SetCamera(camera);
    return camera;
}

void SGX_Applet::Applet_SetLoadingProgress(float progress)
{
    if (progress == m_LoadingProgress) return;
    const float previous = m_LoadingProgress;
    m_LoadingProgress = progress;
    AppletLoading.Event_Fire(previous, progress, m_LoadingUsage);
}

SGX_AppletController* SGX_Applet::Applet_GetController() const
{
    DAB_Node* list = Node_GetParent();
    DAB_Node* controller = list ? list->Node_GetParent() : nullptr;
    return RTTI_IsKindOf(controller, SGX_AppletController::GetStaticClass())
               ? static_cast<SGX_AppletController*>(controller)
               : nullptr;
}
