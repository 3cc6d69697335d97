/*
 * Gives an animation interface neutral bodies: both queries answer 0, and starting or stopping
 * does nothing.
 */
#include "ui/observers/sgi_animation_interface.h"

RTTI_DEFINE_CLASS(SGI_AnimationInterface, "SGI_AnimationInterface", RTTI_Node)

SGI_AnimationInterface::SGI_AnimationInterface()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGI_AnimationInterface::~SGI_AnimationInterface()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGI_AnimationInterface::AnimationInterface_GetAnimationStatus(int32_t)
{
    return 0;
}

// The reference is not written, so the caller's variable keeps its value and needs one before the
// call.
int32_t SGI_AnimationInterface::AnimationInterface_CheckAnimation(int32_t, int32_t&)
{
    return 0;
}

void SGI_AnimationInterface::AnimationInterface_StartAnimation(int32_t, const Text&, int32_t, int32_t,
                                                               const Text&)
{
}

void SGI_AnimationInterface::AnimationInterface_StopAnimation(int32_t) {}
