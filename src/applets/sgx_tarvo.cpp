#include "applets/sgx_tarvo.h"

#include "data/dab_value.h"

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
}
