// The walk behaviour: moves an avatar to a point of the floor along a path of the scene's grid map,
// to a position with a heading, or turns it on the spot. The own client writes the movement text
// into a message with the walk and stand animations; every client applies it, and when the motion
// is over the avatar stands through the idle behaviour. Follow, pair-animation, seat and leave
// behaviours derive from it. Main thread only.
#pragma once

#include "scene/behaviors/sgs_behavior.h"

#include "base/mat_vector.h"

#include <cstdint>

class SGS_UserWalk : public SGS_Behavior
{
    RTTI_DECLARE_CLASS(SGS_UserWalk)

public:
    static constexpr float kWalkSpeed = 4.0f / 3.0f;
    static constexpr float kWalkBlend = 0.2f;

    SGS_UserWalk();
    ~SGS_UserWalk() override;

    // 0 for empty records and sit, "quiz-" and "dj-" animations; 2 for the others.
    int32_t Behavior_CheckAnimation(const Animation& animation) override;
    // The base start; the own avatar follows the grid's height-field changes.
    void Behavior_Start() override;
    // State 1 moves, plays and stays; state 0 applies placement, turn and walk texts.
    int32_t Behavior_OnMessage() override;
    // The base update; in chat rooms a repath text when the avatar stands blocked.
    void Behavior_Update() override;

    // The end of this behaviour's movement: unless state 1, the idle behaviour takes the stand
    // animation (locally for other avatars).
    virtual void UserWalk_OnMotionCompleted();
    // True in the chat room (applet type 4).
    virtual bool UserWalk_WatchesPath();
    // The walk animation under key 4 and the stand animation under key 15.
    virtual bool UserWalk_AddWalkAnimations(Message& message);

    // ---- the own avatar's movements (state-0 messages); false when no text was written ----
    bool UserWalk_WalkTo(const MAT_Vector3& target);
    bool UserWalk_MoveTo(float heading, const MAT_Vector3& position, float duration);
    bool UserWalk_TurnTo(float heading, float duration);
    // A position text of exactly four finite decimal numbers joined by "," (x, y, z, heading):
    // the avatar stands there at once with that heading (1); any other text changes nothing (0).
    int32_t UserWalk_SetStartPosition(const Text& position);

    // Null stand resets the stand animation to empty.
    void UserWalk_SetWalkParameters(const Text& walkAnimation, float animationSpeed, float walkSpeed,
                                    const Animation* stand);
    // The stand animation, else the manager's default animation.
    Animation UserWalk_GetStandAnimation() const;
    // From that sender's events, or from all with null.
    void UserWalk_DisconnectMotionHandler(RTTI_Node* sender);
    bool UserWalk_IsMoving() const;

    const Text& UserWalk_GetWalkAnimationName() const { return m_WalkAnimation; }
    float UserWalk_GetAnimationSpeed() const { return m_AnimationSpeed; }
    float UserWalk_GetWalkSpeed() const { return m_WalkSpeed; }

    void OnGridHeightFieldChangedImplementation(const EVS_RecordT<>& record);
    void OnMotionCompletedImplementation(const EVS_RecordT<>& record);

protected:
    EVS_HandlerTemplate<SGS_UserWalk> m_GridHandler;
    EVS_HandlerTemplate<SGS_UserWalk> m_MotionHandler;
    Text m_WalkAnimation;
    Animation m_StandAnimation;
    float m_AnimationSpeed = 1.0f;
    float m_WalkSpeed = kWalkSpeed;
};
