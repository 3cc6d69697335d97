#include "applets/sgx_applet.h"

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
