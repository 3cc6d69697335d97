// The animation interface: what the user interface may ask of the own avatar of the applet in
// front (an animation's status, whether it is the current one, start, stop). The applets implement
// it; this base answers as if there were no avatar. AnimationEvent is raised whenever the avatar's
// animation state changes. Main thread.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>

namespace EVS_Tag
{
struct AnimationEvent;
} // namespace EVS_Tag

class SGI_AnimationInterface : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGI_AnimationInterface)

public:
    using Text = MOS_StringT<24, 1>;

    SGI_AnimationInterface();
    ~SGI_AnimationInterface() override;

    // The animation of the id (the user's animation list): 0 not available, 1 the avatar can play
    // it now, 2 it cannot.
    virtual int32_t AnimationInterface_GetAnimationStatus(int32_t animationId);
    // 0 not available; 1 it is the avatar's current animation (playing is set to 1 while it plays,
    // else 0); 2 it is not (playing untouched).
    virtual int32_t AnimationInterface_CheckAnimation(int32_t animationId, int32_t& playing);
    // The name may be empty; the play mode and the second value are the implementation's (callers
    // without values of their own pass -1 and 0).
    virtual void AnimationInterface_StartAnimation(int32_t animationId, const Text& name, int32_t playMode,
                                                   int32_t second, const Text& target);
    // -1 stops whatever plays.
    virtual void AnimationInterface_StopAnimation(int32_t animationId);

    EVS_Event0<SGI_AnimationInterface, EVS_Tag::AnimationEvent> AnimationEvent;
};

// What the interface controller needs of an applet: its animation interface, bound to its own
// avatar (null without one). The applets implement it.
class SGI_AnimationSource
{
public:
    virtual ~SGI_AnimationSource() = default;
    // Any node; the controller keeps it only when it is an SGI_AnimationInterface.
    virtual RTTI_Node* Applet_GetAnimationInterface() = 0;
};
