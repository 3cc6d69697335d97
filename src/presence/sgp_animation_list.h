// The animations the signed-in user owns: the list node with its "animlist" child, whose children
// are the owned animations named by their decimal animation id. Only the look-up lives here until
// the list comes whole. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"

#include <cstdint>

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
    SGP_AnimationList();
    ~SGP_AnimationList() override;

    // The owned animation of the id; null when absent.
    SGP_Animation* AnimationList_FindAnimation(int32_t animationId) const;
};
