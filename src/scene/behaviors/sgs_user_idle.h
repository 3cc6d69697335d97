// The idle behaviour: the avatar stands or plays a requested animation, steps out of blocked cells
// of the room's grid and re-sends its state when the floor changes. The manager falls back to it
// whenever another behaviour ends. Main thread only.
#pragma once

#include "scene/behaviors/sgs_behavior.h"

#include <cstdint>

class SGS_UserIdle : public SGS_Behavior
{
    RTTI_DECLARE_CLASS(SGS_UserIdle)

public:
    // Speed of the idle walk out of blocked cells.
    static constexpr float kIdleWalkSpeed = 1.0f;

    SGS_UserIdle();
    ~SGS_UserIdle() override;

    // True when a message was requested: state 0, the animation as lasting, the placement unless
    // local.
    bool UserIdle_PlayAnimation(const Animation& animation, int32_t local);
    // The idle animation.
    bool UserIdle_SendState(int32_t local);
    // The manager's default animation.
    bool UserIdle_PlayDefault(int32_t local);
    // A state-1 message's path (turn or walk), unless in a pair animation.
    void UserIdle_FollowPath();
    const Animation& UserIdle_GetIdleAnimation() const { return m_IdleAnimation; }

    bool Behavior_IsLastingAnimation(const Animation& animation) override;
    int32_t Behavior_CheckAnimation(const Animation& animation) override;
    int32_t Behavior_PlayAnimation(const Animation& animation, int32_t local, int32_t flag) override;
    void Behavior_Start() override;
    int32_t Behavior_OnMessage() override;
    void Behavior_Update() override;

    void OnGridHeightFieldChangedImplementation(const EVS_RecordT<>& record);
    void OnMotionCompletedImplementation(const EVS_RecordT<>& record);

private:
    EVS_HandlerTemplate<SGS_UserIdle> m_GridHandler;
    EVS_HandlerTemplate<SGS_UserIdle> m_MotionHandler;
    Animation m_IdleAnimation;
};
