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
    if (animation.m_Mode == EMB_AnimationRequest::MODE_ONCE || animation.m_Mode == EMB_AnimationRequest::MODE_NONE)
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
