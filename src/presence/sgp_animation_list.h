// The animations the signed-in user owns: the list node with its "animlist" child, whose children
// are the owned animations named by their decimal animation id. Updates and removals announce
// every change; the galleries and the chat commands read the sorted listings. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"

#include "runtime/evs_event.h"

#include <cstdint>
#include <vector>

namespace EVS_Tag
{
struct AnimationRemoved;
struct AnimationListChanged;
struct AnimationListCleared;
} // namespace EVS_Tag

// One owned animation, named by its animation id, as the animation item updates give it.
class SGP_Animation : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_Animation)

public:
    using Text = MOS_StringT<24, 1>;

    SGP_Animation();
    ~SGP_Animation() override;

    // Stores the fields; no event.
    void Animation_Set(int32_t animationId, int32_t templateId, const Text& assetName, const Text& name,
                       int32_t avatarTemplateId, int32_t atype);

    int32_t m_AnimationId = -1;
    int32_t m_TemplateId = -1;
    // "ta" and "tn".
    Text m_AssetName;
    Text m_Name;
    // The avatar template the animation is made for ("atid").
    int32_t m_AvatarTemplateId = -1;
    int32_t m_AType = -1;
};

class SGP_AnimationList : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_AnimationList)

public:
    using Text = SGP_Animation::Text;

    SGP_AnimationList();
    ~SGP_AnimationList() override;

    // Adds the animation from "presence.template.animation" or refreshes the one held;
    // AnimationListChanged. Nothing without "animlist".
    void AnimationList_UpdateAnimation(int32_t animationId, int32_t templateId, const Text& assetName,
                                       const Text& name, int32_t avatarTemplateId, int32_t atype);
    // Deletes it at the end of the frame; AnimationRemoved, then AnimationListChanged. An unknown
    // id does nothing.
    void AnimationList_RemoveAnimation(int32_t animationId);
    // Deletes every animation at the end of the frame; AnimationListChanged, then
    // AnimationListCleared.
    void AnimationList_Clear();

    // The owned animation of the id; null when absent.
    SGP_Animation* AnimationList_FindAnimation(int32_t animationId) const;
    // The first animation whose asset name equals the text, A to Z folded; null when none.
    SGP_Animation* AnimationList_FindAnimationByName(const MOS_StringTemp& assetName) const;
    // The owned animations (pair animations, named "pair-...", only when included), ordered by
    // template id, then animation id, descending.
    void AnimationList_GetAnimations(std::vector<SGP_Animation*>& out, int32_t includePairAnimations) const;
    // The listing without pair animations, kept to those of exactly the avatar template.
    void AnimationList_GetAnimationsOfAvatarTemplate(int32_t avatarTemplateId, std::vector<SGP_Animation*>& out) const;

    // ---- events, in their order ----
    EVS_Event1<int32_t, SGP_AnimationList, EVS_Tag::AnimationRemoved> AnimationRemoved;
    EVS_Event0<SGP_AnimationList, EVS_Tag::AnimationListChanged> AnimationListChanged;
    EVS_Event0<SGP_AnimationList, EVS_Tag::AnimationListCleared> AnimationListCleared;

private:
    DAB_Node* AnimationList_GetList() const;
};
