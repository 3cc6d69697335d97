// The animations the signed-in user owns: the list node with its "animlist" child, whose children
// are the owned animations named by their decimal animation id. Only the look-up lives here until
// the list comes whole. Main thread only.
#pragma once

#include "data/dab_node.h"

#include <cstdint>

// One owned animation.
class SGP_Animation : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_Animation)

public:
    SGP_Animation();
    ~SGP_Animation() override;

    int32_t m_AnimationId = -1;
    int32_t m_TemplateId = -1;
    // The avatar template the animation is made for ("atid").
    int32_t m_AvatarTemplateId = -1;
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
