// The applets' animation interface: aimed at the avatar of a user id in an applet's scene.
// Main thread only.
#pragma once

#include "ui/sgi_animation_interface.h"

class SGX_AnimationInterface : public SGI_AnimationInterface
{
    RTTI_DECLARE_CLASS(SGX_AnimationInterface)

public:
    SGX_AnimationInterface(SGS_Scene* scene, int32_t userId);
    ~SGX_AnimationInterface() override;
};
