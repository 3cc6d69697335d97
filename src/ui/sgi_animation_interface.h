// The animation interface aimed at one avatar of a scene by its user id: it forwards the start of
// an animation to the avatar's animation embed. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/rtti_node.h"

#include <cstdint>

class SGS_Scene;
class SGS_User;

class SGI_AnimationInterface : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGI_AnimationInterface)

public:
    using Text = MOS_StringT<24, 1>;

    SGI_AnimationInterface(SGS_Scene* scene, int32_t userId);
    ~SGI_AnimationInterface() override;

    // The avatar of the user in the scene; null when it is not there.
    SGS_User* AnimationInterface_GetUser() const;
    // Plays the named animation once on the avatar; the mode text "flashback" plays it at once
    // without its start condition. The id and the target are the caller's (-1 for none). 0 when the
    // request went to the embed (it starts once its asset has loaded), 1 when the avatar is not
    // ready, 2 when there is nothing to play or no avatar.
    int32_t AnimationInterface_StartAnimation(int32_t id, const Text& assetName, int32_t target, int32_t flags,
                                              const Text& mode);
    // Ends the avatar's running animation: its behaviour manager sends the idle state again. False
    // without avatar or idle behaviour. The id is the caller's.
    bool AnimationInterface_StopAnimation(int32_t id);

private:
    RTTI_Reference<SGS_Scene> m_Scene;
    int32_t m_UserId = 0;
};
