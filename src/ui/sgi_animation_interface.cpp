/*
 * Turns play and stop requests into calls on one avatar, known by a scene reference and a user id.
 * The avatar is looked up anew for each request, so it may enter or leave the scene between calls.
 * Starting goes through its animation embed, stopping through its behaviour manager.
 */
#include "ui/sgi_animation_interface.h"

#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGI_AnimationInterface, "SGI_AnimationInterface", RTTI_Node)

SGI_AnimationInterface::SGI_AnimationInterface(SGS_Scene* scene, int32_t userId) : m_Scene(scene), m_UserId(userId)
{
    // Matched by the decrease in the destructor.
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGI_AnimationInterface::~SGI_AnimationInterface()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_User* SGI_AnimationInterface::AnimationInterface_GetUser() const
{
    SGS_Scene* scene = m_Scene.Get();
    // Null covers both an empty scene reference and an id the scene does not find.
    return scene ? scene->Scene_FindUserById(m_UserId) : nullptr;
}

int32_t SGI_AnimationInterface::AnimationInterface_StartAnimation(int32_t, const Text& assetName, int32_t, int32_t,
                                                                  const Text& mode)
{
    SGS_User* user = AnimationInterface_GetUser();
    if (!user || assetName.StringMemory_IsEmpty()) return 2;
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(user, 1);
    // A missing embed gives the same 2 as a missing avatar or an empty name.
    if (!embed) return 2;
    // Any other text, the empty one included, selects the default start.
    const int32_t start = MOS_StringTemp(mode).StringTemp_EqualsChars("flashback") ? EMB_Animation::Animation::START_AT_ONCE
                                                                    : EMB_Animation::Animation::START_DEFAULT;
    const EMB_Animation::Animation request = EMB_Animation::Animation::Animation_ByName(
        assetName, EMB_Animation::Animation::MODE_ONCE, start, 0, 1.0f, EMB_Animation::Animation::kUnsetPhase,
        EMB_Animation::Animation::kDefaultBlendTime, Text());
    return embed->Animation_Play(request, 0);
}

bool SGI_AnimationInterface::AnimationInterface_StopAnimation(int32_t)
{
    SGS_User* user = AnimationInterface_GetUser();
    SGS_BehaviorManager* manager = user ? user->Visual_GetBehaviorManager() : nullptr;
    // The id plays no part here; a missing avatar or manager ends in false before anything is
    // sent.
    return manager && manager->BehaviorManager_SendIdleState(0);
}
