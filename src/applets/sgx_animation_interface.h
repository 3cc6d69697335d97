// The applets' animation interface: bound to one avatar. Tells whether one of the user's animations
// can play or is the avatar's current one, starts it (a "pair-" animation with the partner of a
// private chat) and returns the avatar to idle. AnimationEvent follows the avatar's animation embed
// and behaviour manager. Main thread only.
#pragma once

#include "runtime/evs_event.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "ui/observers/sgi_animation_interface.h"

class SGS_Scene;
class SGS_User;
class SGP_Animation;
class EMB_AnimationRequest;

class SGX_AnimationInterface : public SGI_AnimationInterface
{
    RTTI_DECLARE_CLASS(SGX_AnimationInterface)

public:
    // Bound to the scene's avatar of the user id, when there is one.
    SGX_AnimationInterface(SGS_Scene* scene, int32_t userId);
    // Bound to nothing until AnimationInterface_SetVisual or AnimationInterface_SetUserById.
    SGX_AnimationInterface();
    ~SGX_AnimationInterface() override;

    // Binds the avatar (null unbinds) and moves the subscriptions to it.
    void AnimationInterface_SetVisual(SGS_Visual* visual);
    // Binds the scene's avatar of the user id; 1 when an avatar is bound afterwards.
    int32_t AnimationInterface_SetUserById(int32_t userId, SGS_Scene* scene);
    // The bound avatar when it is an SGS_User.
    SGS_User* AnimationInterface_GetUser() const;
    SGS_Visual* AnimationInterface_GetVisual() const { return m_Visual.Get(); }

    // 0 without avatar, animation embed or animation of the id; 2 for another avatar template, a
    // "pair-" animation or one the behaviour manager refuses now; else 1.
    int32_t AnimationInterface_GetAnimationStatus(int32_t animationId) override;
    // 0 as above; 1 when the embed reports it as current (playing: 1 looped, 0 played once);
    // otherwise 2.
    int32_t AnimationInterface_CheckAnimation(int32_t animationId, int32_t& playing) override;
    // Asks the avatar's behaviour manager to play the named animation, or the user's animation of
    // the id for an empty name (its looped flag then the animation's); the start flag is the
    // manager's local flag. A "pair-" animation plays only in a private chat, with the first other
    // avatar that has user data, or alone when there is none.
    void AnimationInterface_StartAnimation(int32_t animationId, const Text& name, int32_t looped,
                                           int32_t start, const Text& target) override;
    // Back to idle: always for -1, else while that animation is current.
    void AnimationInterface_StopAnimation(int32_t animationId) override;

    // The embed's AnimationStarted and AnimationPassed.
    void OnAnimationChangedImplementation(
        const EVS_RecordT<const EMB_AnimationRequest*, const EMB_AnimationRequest*>& record);
    void OnAnimationChangedImplementation(const EVS_RecordT<const EMB_AnimationRequest*>& record);
    void OnBehaviorChangedImplementation(
        const EVS_RecordT<SGS_Behavior*, SGS_BehaviorManager::BEHAVIOR_EVENT>& record);

private:
    // The user's animation of the id; null without one.
    static SGP_Animation* AnimationInterface_Find(int32_t animationId);

    EVS_HandlerTemplate<SGX_AnimationInterface> m_StartedHandler;
    EVS_HandlerTemplate<SGX_AnimationInterface> m_PassedHandler;
    EVS_HandlerTemplate<SGX_AnimationInterface> m_BehaviorHandler;
    RTTI_Reference<SGS_Visual> m_Visual;
};
