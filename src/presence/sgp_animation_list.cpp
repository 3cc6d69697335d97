/*
 * Keeps the owned animations as nodes below the "animlist" child and answers look-ups over them.
 * Changes are made to the tree first and announced afterwards, so handlers read the finished
 * state. The "animlist" child is not created here; until it exists, updates are dropped. Queries
 * hand out pointers to the live nodes, which a later removal or clear makes invalid.
 */
#include "presence/sgp_animation_list.h"

#include "presence/sgd_nodes.h"
#include "presence/sgp_roster.h"
#include "scene/embeds/emb_animation_request.h"

#include <algorithm>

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

DAB_Node* SGP_AnimationList::AnimationList_GetList() const
{
    return Node_GetChild(MOS_StringTemp(u"animlist"), 0);
}

void SGP_AnimationList::AnimationList_UpdateAnimation(int32_t animationId, int32_t templateId, const Text& assetName,
                                                      const Text& name, int32_t avatarTemplateId, int32_t atype)
{
    DAB_Node* list = AnimationList_GetList();
    if (!list) return;
    SGP_Animation* animation = AnimationList_FindAnimation(animationId);
    if (!animation)
    {
        // A new node is named by its id, "42" for id 42, and joins the list with its fields still
        // at -1. It is filled before AnimationListChanged goes out. An existing node is updated in
        // place, so pointers to it stay valid.
        animation = SGD_CreateFromTemplate<SGP_Animation>(this, u"presence.template.animation",
                                                          MOS_StringTemp(SGD_Decimal(animationId)));
        if (!animation) return;
        list->Node_ChildAttach(animation);
    }
    animation->Animation_Set(animationId, templateId, assetName, name, avatarTemplateId, atype);
    AnimationListChanged.Event_Fire();
}

void SGP_AnimationList::AnimationList_RemoveAnimation(int32_t animationId)
{
    SGP_Animation* animation = AnimationList_FindAnimation(animationId);
    if (!animation) return;
    SGD_DeleteNode(animation);
    // The event carries the id because the node is already deleted. An unknown id returns earlier
    // and raises nothing.
    AnimationRemoved.Event_Fire(animationId);
    AnimationListChanged.Event_Fire();
}

void SGP_AnimationList::AnimationList_Clear()
{
    SGD_DeleteChildren(AnimationList_GetList());
    // Both events fire even if the list was already empty, the change before the clearing.
    // AnimationRemoved is not raised for the single animations.
    AnimationListChanged.Event_Fire();
    AnimationListCleared.Event_Fire();
}

SGP_Animation* SGP_AnimationList::AnimationList_FindAnimationByName(const MOS_StringTemp& assetName) const
{
    return SGD_FindChildOf<SGP_Animation>(
        AnimationList_GetList(),
        [&assetName](const SGP_Animation* animation)
        {
            // Matches the asset name, not m_Name, and ignores case; the cheap length test comes
            // first. "Dance_A" finds "dance_a", but "Dance" does not.
            return animation->m_AssetName.StringMemory_GetLength() == assetName.m_Length &&
                   MOS_StringTemp(animation->m_AssetName).StringTemp_CompareNoCase(assetName) == 0;
        });
}

void SGP_AnimationList::AnimationList_GetAnimations(std::vector<SGP_Animation*>& out,
                                                    int32_t includePairAnimations) const
{
    out.clear();
    SGD_ForEachChildOf<SGP_Animation>(
        AnimationList_GetList(),
        [&](SGP_Animation* animation)
        {
            // Whether an animation counts as a pair animation is judged from its asset name alone;
            // a nonzero flag skips that test and lets everything in.
            if (includePairAnimations ||
                !EMB_AnimationRequest::Animation_MatchesNameFlags(EMB_AnimationRequest::MATCH_PAIR,
                                                                  MOS_StringTemp(animation->m_AssetName)))
                out.push_back(animation);
        });
    // Highest template id first, then highest animation id. Template/id pairs 5/1, 9/2 and 9/7
    // come out as 9/7, 9/2, 5/1.
    std::stable_sort(out.begin(), out.end(),
                     [](const SGP_Animation* a, const SGP_Animation* b)
                     {
                         if (a->m_TemplateId != b->m_TemplateId) return a->m_TemplateId > b->m_TemplateId;
                         return a->m_AnimationId > b->m_AnimationId;
                     });
}

void SGP_AnimationList::AnimationList_GetAnimationsOfAvatarTemplate(int32_t avatarTemplateId,
                                                                    std::vector<SGP_Animation*>& out) const
{
    // The 0 leaves pair animations out of this result. Erasing keeps the order of the remaining
    // entries, so the list stays sorted.
    AnimationList_GetAnimations(out, 0);
    std::erase_if(out, [&](const SGP_Animation* animation) { return animation->m_AvatarTemplateId != avatarTemplateId; });
}
