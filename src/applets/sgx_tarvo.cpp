/*
 * Gives the root applet's scene its sky at the start, slides the applets' scenes and queues texts
 * for display.
 */
#include "applets/sgx_tarvo.h"

#include "applets/sgx_applet_controller.h"
#include "data/dab_value.h"
#include "scene/sgs_scene.h"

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
    // A missing or empty string leaves the scene's sky untouched.
    const DAB_String* sky = FindNode<DAB_String>(u"skybox");
    if (scene && sky && !sky->String_GetValue(0).StringMemory_IsEmpty())
        scene->Scene_SetSkyBox(MOS_FileName(MOS_StringTemp(sky->String_GetValue(0))));
}

void SGX_Tarvo::Tarvo_SetSceneOffset(const MAT_Vector2& offset)
{
    SGX_Applet* current = m_CurrentApplet.Get();
    // The controller sits two nodes up. The cast proves nothing, so the pointer is used only after
    // the kind test below.
    auto* controller = static_cast<SGX_AppletController*>(Node_GetParent() ? Node_GetParent()->Node_GetParent() : nullptr);
    if (!current || !RTTI_IsKindOf(controller, SGX_AppletController::GetStaticClass())) return;
    CON_Array1D<SGX_Applet*> applets;
    controller->AppletController_GetApplets(applets);
    // Sending the other scenes to zero in the same pass clears an offset left from an earlier
    // current applet.
    for (SGX_Applet* applet : applets)
        if (SGS_Scene* scene = applet->Applet_GetScene())
            scene->Scene_MoveOffsetTo(applet == current ? offset : MAT_Vector2{0.0f, 0.0f}, 1, 0.1f);
}

void SGX_Tarvo::Tarvo_ShowText(const MOS_StringT<24, 1>& text, uint64_t transactionId)
{
    m_ShownTexts.push_back(ShownText{text, transactionId});
}
