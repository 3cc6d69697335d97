#include "applets/sgx_animation_interface.h"

RTTI_DEFINE_CLASS(SGX_AnimationInterface, "SGX_AnimationInterface", SGI_AnimationInterface)

SGX_AnimationInterface::SGX_AnimationInterface(SGS_Scene* scene, int32_t userId) : SGI_AnimationInterface(scene, userId)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_AnimationInterface::~SGX_AnimationInterface()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}
