/*
 * Connects the user interface's animation ids with the avatar it is bound to. An id is looked up
 * in the presence controller's animation list, turned into a request by asset name and put to the
 * avatar's behaviour manager, which decides whether it plays. What is playing is read from the
 * avatar's animation embed. The binding is the one state the methods share:
 * AnimationInterface_SetVisual moves the three subscriptions along with it, and they feed
 * AnimationEvent.
 */
#include "applets/sgx_animation_interface.h"

#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGX_AnimationInterface, "SGX_AnimationInterface", SGI_AnimationInterface)

namespace
{
using Request = EMB_AnimationRequest;

// Gives 0 without a presence controller. Callers compare it just with template ids above 0, so an
// animation tied to a template is then refused and an untied one is not affected.
int32_t AnimationInterfaceCurrentTemplate()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence ? presence->Presence_GetCurrentAvatarTemplateId() : 0;
}

constexpr int32_t kAnimationInterfacePrivateChat = 3;

bool AnimationInterfaceIsPair(const MOS_StringT<24, 1>& name)
{
    return Request::Animation_MatchesNameFlags(Request::MATCH_PAIR, MOS_StringTemp(name));
}

// The first avatar of the scene, in list order, that is not the visual and has user data.
SGS_User* AnimationInterfacePartner(SGS_Scene* scene, const SGS_Visual* visual)
{
    RTTI_List* users = scene->Scene_GetGraphList(SGS_Scene::SCENE_LIST::SL_USER, 0);
    if (!users) return nullptr;
    RTTI_List::Iterator walk;
    for (RTTI_Node* node = walk.Iterator_First(*users); node; node = walk.Iterator_Next())
    {
        if (node == visual || !RTTI_IsKindOf(node, SGS_User::GetStaticClass())) continue;
        auto* user = static_cast<SGS_User*>(node);
        if (user->User_GetUserData()) return user;
    }
    return nullptr;
}
} // namespace

// Delegates to the default constructor, so the instance count rises once, to match the one
// decrease in the destructor.
SGX_AnimationInterface::SGX_AnimationInterface(SGS_Scene* scene, int32_t userId) : SGX_AnimationInterface()
{
    AnimationInterface_SetUserById(userId, scene);
}

SGX_AnimationInterface::SGX_AnimationInterface()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGX_AnimationInterface::~SGX_AnimationInterface()
{
    m_StartedHandler.Handler_DisconnectAll();
    m_PassedHandler.Handler_DisconnectAll();
    m_BehaviorHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGX_AnimationInterface::AnimationInterface_SetVisual(SGS_Visual* visual)
{
    // Binding the same avatar again changes nothing and fires nothing, so callers may bind before
    // each use, as SGX_Applet::Applet_GetAnimationInterface does.
    if (visual == m_Visual.Get()) return;
    m_Visual.Reference_Assign(visual);
    // The old avatar's events are left before the new ones are connected, otherwise its changes
    // would still be reported as the new avatar's.
    m_StartedHandler.Handler_DisconnectAll();
    m_PassedHandler.Handler_DisconnectAll();
    m_BehaviorHandler.Handler_DisconnectAll();
    // Unbinding stops here, without an AnimationEvent.
    if (!visual) return;
    if (EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(visual, 0))
    {
        EVS_Connect(embed->AnimationStarted, embed, this, m_StartedHandler,
                    &SGX_AnimationInterface::OnAnimationChangedImplementation);
        EVS_Connect(embed->AnimationPassed, embed, this, m_PassedHandler,
                    &SGX_AnimationInterface::OnAnimationChangedImplementation);
    }
    if (SGS_BehaviorManager* manager = visual->Visual_GetBehaviorManager())
        EVS_Connect(manager->UserBehaviorModified, manager, this, m_BehaviorHandler,
                    &SGX_AnimationInterface::OnBehaviorChangedImplementation);
    // Fired once for the new binding, so that listeners read the new avatar's state without
    // waiting for its next change.
    AnimationEvent.Event_Fire();
}

int32_t SGX_AnimationInterface::AnimationInterface_SetUserById(int32_t userId, SGS_Scene* scene)
{
    // Without a scene the earlier binding stays, although the result is 0. With a scene in which
    // the id is not found, the null visual unbinds.
    if (!scene) return 0;
    AnimationInterface_SetVisual(scene->Scene_FindUserById(userId));
    return m_Visual.Get() ? 1 : 0;
}

SGS_User* SGX_AnimationInterface::AnimationInterface_GetUser() const
{
    SGS_Visual* visual = m_Visual.Get();
    return RTTI_IsKindOf(visual, SGS_User::GetStaticClass()) ? static_cast<SGS_User*>(visual) : nullptr;
}

void SGX_AnimationInterface::OnAnimationChangedImplementation(
    const EVS_RecordT<const Request*, const Request*>&)
{
    AnimationEvent.Event_Fire();
}

void SGX_AnimationInterface::OnAnimationChangedImplementation(const EVS_RecordT<const Request*>&)
{
    AnimationEvent.Event_Fire();
}

void SGX_AnimationInterface::OnBehaviorChangedImplementation(
    const EVS_RecordT<SGS_Behavior*, SGS_BehaviorManager::BEHAVIOR_EVENT>& record)
{
    // A change reported without a behaviour is not passed on.
    if (record.Arg<0>()) AnimationEvent.Event_Fire();
}

SGP_Animation* SGX_AnimationInterface::AnimationInterface_Find(int32_t animationId)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_AnimationList* list = presence ? presence->Presence_GetAnimationList() : nullptr;
    return list ? list->AnimationList_FindAnimation(animationId) : nullptr;
}

int32_t SGX_AnimationInterface::AnimationInterface_GetAnimationStatus(int32_t animationId)
{
    SGS_Visual* visual = m_Visual.Get();
    SGP_Animation* animation = AnimationInterface_Find(animationId);
    if (!visual || !SGS_User::User_GetAnimationEmbed(visual, 0) || !animation) return 0;
    // An animation for template 7 gives 2 while the current template is 5; one with template 0
    // skips this test.
    if (animation->m_AvatarTemplateId > 0 &&
        animation->m_AvatarTemplateId != AnimationInterfaceCurrentTemplate())
        return 2;
    // Pair animations are reported as 2 here even in a private chat, where
    // AnimationInterface_StartAnimation can still play them.
    if (AnimationInterfaceIsPair(animation->m_AssetName)) return 2;
    // A trial request that is put to the manager and not played. It takes its mode from the
    // animation's type: above 0 loops, otherwise it plays once.
    const Request request = Request::Animation_ByName(
        animation->m_AssetName, animation->m_AType > 0 ? Request::MODE_LOOP : Request::MODE_ONCE, 1, 0, 1.0f,
        Request::kUnsetPhase, Request::kDefaultBlendTime, Text());
    SGS_BehaviorManager* manager = visual->Visual_GetBehaviorManager();
    return manager && manager->BehaviorManager_CanPlayAnimation(request) ? 1 : 2;
}

int32_t SGX_AnimationInterface::AnimationInterface_CheckAnimation(int32_t animationId, int32_t& playing)
{
    SGS_Visual* visual = m_Visual.Get();
    EMB_Animation* embed = visual ? SGS_User::User_GetAnimationEmbed(visual, 0) : nullptr;
    SGP_Animation* animation = AnimationInterface_Find(animationId);
    if (!embed || !animation) return 0;
    // The out value is written just when the current record bears this animation's name. In any
    // other case it keeps what the caller put in, so callers set it to 0 first, as
    // AnimationInterface_StopAnimation does.
    const Request& current = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
    if (current.Animation_IsValid() &&
        MOS_StringTemp(current.m_Name).StringTemp_IsEqual(MOS_StringTemp(animation->m_AssetName)))
        playing = current.m_Mode == Request::MODE_LOOP ? 1 : 0;
    // The embed's looping answer is not used; whether the animation loops was taken from the
    // current record above.
    bool looping = false;
    return embed->Animation_IsPlaying(animation->m_AssetName, looping) ? 1 : 2;
}

void SGX_AnimationInterface::AnimationInterface_StartAnimation(int32_t animationId, const Text& name,
                                                               int32_t looped, int32_t start,
                                                               const Text& target)
{
    SGS_Visual* visual = m_Visual.Get();
    if (!visual) return;
    Text played = name;
    // A given name wins over the id: it is played without a list look-up or template check, and
    // with the caller's looped flag. For an empty name the list's entry supplies both name and
    // looped flag.
    if (played.StringMemory_IsEmpty())
    {
        SGP_Animation* animation = AnimationInterface_Find(animationId);
        if (!animation)
        {
            Text line(u"specified animation instance not found. id = ");
            line += Text(animationId);
            RTTI_Class* record = GetStaticClass();
            record->Class_LogIfEnabled(RTTI_Class::LOG_WARN,
                                       "SGX_AnimationInterface::AnimationInterface_StartAnimation",
                                       MOS_StringTemp(line));
            return;
        }
        // A template id of 0 or below is not tied to an avatar template, as the status has it.
        if (animation->m_AssetName.StringMemory_IsEmpty() ||
            (animation->m_AvatarTemplateId > 0 &&
             animation->m_AvatarTemplateId != AnimationInterfaceCurrentTemplate()))
            return;
        played = animation->m_AssetName;
        looped = animation->m_AType;
    }
    SGS_BehaviorManager* manager = visual->Visual_GetBehaviorManager();
    if (!manager) return;
    if (AnimationInterfaceIsPair(played))
    {
        SGS_Scene* scene = visual->Member_GetScene();
        // Outside a private chat a pair animation is dropped without a message, before a partner
        // is looked for.
        if (!scene || scene->Scene_GetAppletType() != kAnimationInterfacePrivateChat) return;
        if (SGS_User* partner = AnimationInterfacePartner(scene, visual))
        {
            manager->BehaviorManager_PlayAnimation(
                Request::Animation_ForPair(visual, partner, played, Request::MODE_NONE,
                                           Request::START_AFTER_BLEND, 0, 1.0f, 0.0f,
                                           Request::kDefaultBlendTime, target),
                start);
            // With a partner the pair request is the whole job. Without one the code falls
            // through, and the same animation is played by the avatar alone.
            return;
        }
    }
    manager->BehaviorManager_PlayAnimation(
        Request::Animation_ByName(played, looped != 0 ? Request::MODE_LOOP : Request::MODE_ONCE,
                                  Request::START_AFTER_BLEND, 0, 1.0f, 0.0f, Request::kDefaultBlendTime,
                                  target),
        start);
}

void SGX_AnimationInterface::AnimationInterface_StopAnimation(int32_t animationId)
{
    SGS_Visual* visual = m_Visual.Get();
    if (!visual) return;
    int32_t playing = 0;
    // Going to idle would also end an animation other than the one named, so an id that is not
    // playing ends here. The id -1 skips the test and stops whatever runs.
    if (animationId != -1 && AnimationInterface_CheckAnimation(animationId, playing) != 1) return;
    if (SGS_BehaviorManager* manager = visual->Visual_GetBehaviorManager())
        manager->BehaviorManager_SendIdleState(0);
}
