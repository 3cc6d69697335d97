#include "applets/sgx_animation_interface.h"

#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGX_AnimationInterface, "SGX_AnimationInterface", SGI_AnimationInterface)

SGX_AnimationInterface::SGX_AnimationInterface(SGS_Scene* scene, int32_t userId)
    : m_Scene(scene), m_UserId(userId)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_AnimationInterface::SGX_AnimationInterface()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

void SGX_AnimationInterface::AnimationInterface_SetVisual(SGS_Visual* visual)
{
    if (!RTTI_IsKindOf(visual, SGS_User::GetStaticClass())) return;
    auto* user = static_cast<SGS_User*>(visual);
    m_Scene.Reference_Assign(user->Member_GetScene());
    m_UserId = user->User_GetUserId();
}

SGX_AnimationInterface::~SGX_AnimationInterface()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_User* SGX_AnimationInterface::AnimationInterface_GetUser() const
{
    SGS_Scene* scene = m_Scene.Get();
    return scene ? scene->Scene_FindUserById(m_UserId) : nullptr;
}

int32_t SGX_AnimationInterface::AnimationInterface_CheckAnimation(int32_t animationId, int32_t& playing)
{
    SGS_User* avatar = AnimationInterface_GetUser();
    EMB_Animation* embed = avatar ? SGS_User::User_GetAnimationEmbed(avatar, 0) : nullptr;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_AnimationList* list = presence ? presence->Presence_GetAnimationList() : nullptr;
    SGP_Animation* animation = list ? list->AnimationList_FindAnimation(animationId) : nullptr;
    if (!embed || !animation) return 0;
    bool loops = false;
    if (!embed->Animation_IsPlaying(EMB_Animation::Animation::Text(animation->m_AssetName), loops)) return 2;
    playing = loops ? 1 : 0;
    return 1;
}

void SGX_AnimationInterface::AnimationInterface_StartAnimation(int32_t, const Text& name, int32_t, int32_t,
                                                               const Text& target)
{
    SGS_User* user = AnimationInterface_GetUser();
    if (!user || name.StringMemory_IsEmpty()) return;
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(user, 1);
    if (!embed) return;
    const int32_t start = MOS_StringTemp(target).StringTemp_EqualsChars("flashback")
                              ? EMB_Animation::Animation::START_AT_ONCE
                              : EMB_Animation::Animation::START_DEFAULT;
    const EMB_Animation::Animation request = EMB_Animation::Animation::Animation_ByName(
        name, EMB_Animation::Animation::MODE_ONCE, start, 0, 1.0f, EMB_Animation::Animation::kUnsetPhase,
        EMB_Animation::Animation::kDefaultBlendTime, Text());
    embed->Animation_Play(request, 0);
}

void SGX_AnimationInterface::AnimationInterface_StopAnimation(int32_t)
{
    SGS_User* user = AnimationInterface_GetUser();
    if (SGS_BehaviorManager* manager = user ? user->Visual_GetBehaviorManager() : nullptr)
        manager->BehaviorManager_SendIdleState(0);
}
