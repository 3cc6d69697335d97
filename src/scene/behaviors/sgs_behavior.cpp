#include "scene/behaviors/sgs_behavior.h"

#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/embeds/emb_animation_request.h"

RTTI_DEFINE_CLASS(SGS_Behavior, "SGS_Behavior", DAB_Node)

SGS_Behavior::SGS_Behavior()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_Behavior::~SGS_Behavior()
{
    delete m_Message;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGS_Behavior::Behavior_IsLastingAnimation(const EMB_AnimationRequest& animation)
{
    if (animation.m_Mode == EMB_AnimationRequest::MODE_ONCE ||
        animation.m_Mode == EMB_AnimationRequest::MODE_NONE)
        return false;
    if (animation.m_Flags & EMB_AnimationRequest::FLAG_HELD) return false;
    return !animation.Animation_MatchesFilter(0x41C);
}

SGS_Visual* SGS_Behavior::Behavior_GetVisual() const
{
    DAB_Node* manager = Node_GetParent();
    DAB_Node* visual = manager ? manager->Node_GetParent() : nullptr;
    return RTTI_IsKindOf(visual, SGS_Visual::GetStaticClass()) ? static_cast<SGS_Visual*>(visual) : nullptr;
}

SGS_Scene* SGS_Behavior::Behavior_GetScene() const
{
    SGS_Visual* visual = Behavior_GetVisual();
    return visual ? visual->Member_GetScene() : nullptr;
}

const SGS_Behavior::Message& SGS_Behavior::Behavior_GetMessage() const
{
    return m_Message ? *m_Message : Message::GetStaticEmpty();
}

bool SGS_Behavior::Behavior_SetMessage(Message* message)
{
    if (message == m_Message) return message != nullptr;
    delete m_Message;
    m_Message = message;
    return message != nullptr;
}

// ---- stubs, filled in with the behaviour base ----

void SGS_Behavior::AnimationLock::AnimationLock_Assign(const Animation& animation)
{
    m_Animation = animation;
    AnimationLock_SetAssetName(animation.m_Name);
}

void SGS_Behavior::AnimationLock::AnimationLock_SetAssetName(const Text& name)
{
    m_AssetName = name;
}

int32_t SGS_Behavior::Behavior_CheckAnimation(const Animation&)
{
    return 2;
}

int32_t SGS_Behavior::Behavior_PlayAnimation(const Animation&, int32_t, int32_t)
{
    return 2;
}

void SGS_Behavior::Behavior_Start()
{
    m_BehaviorFlags |= FLAG_STARTED;
}

int32_t SGS_Behavior::Behavior_OnMessage()
{
    return 0;
}

void SGS_Behavior::Behavior_Stop()
{
    m_BehaviorFlags &= ~uint32_t(FLAG_STARTED);
}

void SGS_Behavior::Behavior_Update() {}

void SGS_Behavior::Behavior_PlayMessageAnimation() {}

SGS_BehaviorManager* SGS_Behavior::Behavior_GetManager() const
{
    return nullptr;
}

SGS_User* SGS_Behavior::Behavior_GetUser() const
{
    return nullptr;
}

SGS_UserData* SGS_Behavior::Behavior_GetUserData() const
{
    return nullptr;
}

SGS_RoomSession* SGS_Behavior::Behavior_GetRoomConnection() const
{
    return nullptr;
}

EMB_Animation* SGS_Behavior::Behavior_FindAnimationEmbed() const
{
    return nullptr;
}

EMB_Animation* SGS_Behavior::Behavior_GetAnimationEmbed(int32_t) const
{
    return nullptr;
}

SGS_Behavior::Animation SGS_Behavior::Behavior_GetDefaultAnimation(int32_t, int32_t) const
{
    return GetStaticEmptyAnimation();
}

SGS_Behavior::Animation SGS_Behavior::Behavior_GetLastingAnimation(int32_t, int32_t) const
{
    return GetStaticEmptyAnimation();
}

bool SGS_Behavior::Behavior_IsLocal() const
{
    return true;
}

bool SGS_Behavior::Behavior_IsOwnAvatar() const
{
    return false;
}

bool SGS_Behavior::Behavior_Request(Message&, int32_t)
{
    return false;
}

bool SGS_Behavior::Behavior_ApplyMessageMotion(int32_t)
{
    return false;
}

bool SGS_Behavior::Behavior_IsAnimationAllowed(const Animation&)
{
    return false;
}

bool SGS_Behavior::Behavior_PlaceForPair(const Animation&, float, float)
{
    return false;
}

void SGS_Behavior::Behavior_EndPairAnimation(const Animation&) {}

bool SGS_Behavior::Behavior_SendMovementText(SGS_Behavior*, const Text&)
{
    return false;
}

void SGS_Behavior::OnAnimationStartedImplementation(const EVS_RecordT<const Animation*, const Animation*>&) {}

void SGS_Behavior::OnAnimationPassedImplementation(const EVS_RecordT<const Animation*>&) {}

float SGS_Behavior::GetStaticTwoPi()
{
    return 6.2831855f;
}

float SGS_Behavior::GetStaticInverseTwoPi()
{
    return 1.0f / 6.2831855f;
}

const SGS_Behavior::Animation& SGS_Behavior::GetStaticEmptyAnimation()
{
    static const Animation empty;
    return empty;
}
