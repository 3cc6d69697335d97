#include "applets/sgx_tarvo.h"

#include "data/dab_value.h"
#include "scene/sgs_scene_services.h"
#include "window/vis_app_window.h"

RTTI_DEFINE_CLASS(SGX_Tarvo, "SGX_Tarvo", SGX_Applet)

SGX_Tarvo::SGX_Tarvo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_Tarvo::~SGX_Tarvo()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_Tarvo::Tarvo_Start()
{
    Applet_Start(nullptr);
    SGS_Scene* scene = Applet_GetScene();
    const DAB_String* sky = FindNode<DAB_String>(u"skybox");
    if (scene && sky && !sky->String_GetValue(0).StringMemory_IsEmpty())
        scene->Scene_SetSkyBox(MOS_FileName(MOS_StringTemp(sky->String_GetValue(0))));
    // The window shows where the user left it (maximized the first time).
    if (VIS_AppWindow* window = VIS_AppWindow::AppWindow_GetInstance())
    {
        SGS_SceneServices& services = SGS_GetSceneServices();
        DAB_Node* options = services.options ? services.options() : nullptr;
        const DAB_String* info = options ? options->FindNode<DAB_String>(u"appwindowrestoreinfo") : nullptr;
        window->AppWindow_ApplyRestoreInfo(info ? MOS_StringT<24, 1>(MOS_StringTemp(info->String_GetValue(0)))
                                                : MOS_StringT<24, 1>());
    }
}
