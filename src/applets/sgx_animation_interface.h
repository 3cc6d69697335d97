// The applets' animation interface: aimed at the avatar of a user id in a scene. Starts a named
// animation on the avatar's animation embed, returns it to idle, and tells whether one of the
// user's animations is the avatar's current one. Main thread only.
#pragma once

#include "ui/observers/sgi_animation_interface.h"

class SGS_Scene;
class SGS_User;
class SGS_Visual;

class SGX_AnimationInterface : public SGI_AnimationInterface
{
    RTTI_DECLARE_CLASS(SGX_AnimationInterface)

public:
    SGX_AnimationInterface(SGS_Scene* scene, int32_t userId);
    // Aimed at nothing until AnimationInterface_SetVisual.
    SGX_AnimationInterface();
    ~SGX_AnimationInterface() override;

    // Aims the interface at the avatar's scene and user id; nothing for a visual that is no avatar.
    void AnimationInterface_SetVisual(SGS_Visual* visual);
    // The avatar of the user in the scene; null when it is not there.
    SGS_User* AnimationInterface_GetUser() const;

    // 0 without avatar, animation embed or animation of the id in the user's list; 1 when the
    // embed's current animation is that animation's asset and still runs (playing: 1 looped, else
    // 0); otherwise 2.
    int32_t AnimationInterface_CheckAnimation(int32_t animationId, int32_t& playing) override;
    // Plays the named animation once on the avatar; the text "flashback" plays it at once without
    // its start condition. Nothing without a name, avatar or embed.
    void AnimationInterface_StartAnimation(int32_t animationId, const Text& name, int32_t playMode,
                                           int32_t second, const Text& target) override;
    // The avatar's behaviour manager sends the idle state again.
    void AnimationInterface_StopAnimation(int32_t animationId) override;

private:
    RTTI_Reference<SGS_Scene> m_Scene;
    int32_t m_UserId = 0;
};
