#include "scene/avatar/sgs_user.h"

#include "scene/embeds/emb_animation.h"

const SGA_DefaultAnimations::Entry* SGS_User::User_GetDefaultAnimation(
    const SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE& type, SGS_Visual** out)
{
    return SGS_Visual::Visual_GetDefaultAnimation(type, out);
}

void SGS_User::User_OnAnimationStarted(EMB_AnimationRequest*) {}

void SGS_User::User_OnChildChained(SGS_Visual*) {}

void SGS_User::User_OnChildUnchained(SGS_Visual*) {}

void SGS_User::User_UpdateAutoUnequip() {}

EMB_Animation* SGS_User::User_GetAnimationEmbed(SGS_Visual*, int32_t)
{
    return nullptr;
}
