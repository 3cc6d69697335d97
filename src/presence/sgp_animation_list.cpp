#include "presence/sgp_animation_list.h"

#include "presence/sgp_roster.h"

RTTI_DEFINE_CLASS(SGP_Animation, "SGP_Animation", DAB_Node)
RTTI_DEFINE_CLASS(SGP_AnimationList, "SGP_AnimationList", DAB_Node)

SGP_Animation::SGP_Animation()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_Animation::~SGP_Animation()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGP_Animation::Animation_Set(int32_t animationId, int32_t templateId, const Text& assetName, const Text& name,
                                  int32_t avatarTemplateId, int32_t atype)
{
    m_AnimationId = animationId;
    m_TemplateId = templateId;
    m_AssetName = assetName;
    m_Name = name;
    m_AvatarTemplateId = avatarTemplateId;
    m_AType = atype;
}

SGP_AnimationList::SGP_AnimationList()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_AnimationList::~SGP_AnimationList()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGP_Animation* SGP_AnimationList::AnimationList_FindAnimation(int32_t animationId) const
{
    return SGP_FindChildById<SGP_Animation>(this, u"animlist", animationId);
}
