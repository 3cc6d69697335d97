// The follow behaviour: keeps an avatar at a spot beside another visual. The own client walks to
// the spot, re-plans shortly after the target starts moving and periodically while it moves,
// reports arrived, left, ready, not ready, lost and timeout through FollowEvent, and gives the
// avatar to the idle behaviour when the target is lost or the deadline passes. Other clients only
// apply the follower's messages. The pair-animation behaviour derives from it. Main thread only.
#pragma once

#include "scene/behaviors/sgs_follow_target.h"
#include "scene/behaviors/sgs_user_walk.h"

#include "base/mat_vector.h"

#include <cstdint>

namespace EVS_Tag
{
struct FollowEvent;
} // namespace EVS_Tag

class SGS_UserFollow : public SGS_UserWalk
{
    RTTI_DECLARE_CLASS(SGS_UserFollow)

public:
    using FollowTarget = SGS_FollowTarget;

    enum FOLLOW_EVENT : int32_t
    {
        FOLLOW_TARGET_LOST = 0,
        FOLLOW_TIMEOUT = 1,
        FOLLOW_ARRIVED = 2,
        FOLLOW_LEFT = 3,
        FOLLOW_READY = 4,
        FOLLOW_NOT_READY = 5,
        FOLLOW_NONE = 6, // only the initial last event
    };

    // Follow flags.
    enum : uint32_t
    {
        FF_TARGET_WAS_MOVING = 0x1,
        FF_TARGET_MOVING = 0x2,
        FF_WAS_MOVING = 0x4,
        FF_MOVING = 0x8,
        FF_WAS_IN_PLACE = 0x10,
        FF_IN_PLACE = 0x20,
        FF_READY = 0x40,
        FF_PARTNER_AGREED = 0x80,
        FF_PLANNING_SUSPENDED = 0x100,
    };

    // Message states added to the walk's.
    enum : int32_t
    {
        STATE_STAND = 1,
        STATE_ARRIVED = 2,
    };

    SGS_UserFollow();
    ~SGS_UserFollow() override;

    // State 2 applies the motion and plays the animation (1); other states as the walk.
    int32_t Behavior_OnMessage() override;
    // The base update, then for the own avatar the follow events and re-planning.
    void Behavior_Update() override;
    // In place on the own avatar: the stand message; never falls back to idle.
    void UserWalk_OnMotionCompleted() override;
    // Records a new event (an unchanged one does nothing), acts on it and fires FollowEvent.
    virtual void UserFollow_OnFollowEvent(FOLLOW_EVENT event);

    // Starts following as the record describes; false without target.
    bool UserFollow_SetTarget(const FollowTarget& record, bool force);
    // Walks to the desired position; false when there is none or no walk was written.
    bool UserFollow_Replan();
    // State 2: the stand animation and a 0.25 s turn towards the target.
    bool UserFollow_SendArrived();
    // State 1: the stand animation at the current placement (nothing when already in state 1).
    bool UserFollow_SendStand();

    FollowTarget& UserFollow_GetFollowTarget() { return m_FollowTarget; }
    const FollowTarget& UserFollow_GetFollowTarget() const { return m_FollowTarget; }
    uint32_t UserFollow_GetFollowFlags() const { return m_FollowFlags; }
    void UserFollow_SetFollowFlags(uint32_t flags) { m_FollowFlags = flags; }
    FOLLOW_EVENT UserFollow_GetLastEvent() const { return m_LastEvent; }
    // The scene time of the last plan; the own walk's application refreshes it.
    float UserFollow_GetLastPlanTime() const { return m_LastPlanTime; }
    const MAT_Vector3& UserFollow_GetPlannedPosition() const { return m_PlannedPosition; }
    const MAT_Vector3& UserFollow_GetDesiredPosition() const { return m_DesiredPosition; }

    EVS_Event1<const FOLLOW_EVENT, SGS_UserFollow, EVS_Tag::FollowEvent> FollowEvent;

protected:
    uint32_t m_FollowFlags = 0;
    FollowTarget m_FollowTarget;
    float m_LastPlanTime = 0.0f;
    MAT_Vector3 m_PlannedPosition;
    MAT_Vector3 m_DesiredPosition;
    FOLLOW_EVENT m_LastEvent = FOLLOW_NONE;
};
