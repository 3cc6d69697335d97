// The leave behaviour: walks the avatar to an item such as a door and then activates the item's
// embeds, so that a clicked door leads the avatar to it before the room changes. A deleted, moved
// or turned target returns the avatar to idle. Main thread only.
#pragma once

#include "scene/behaviors/sgs_user_walk.h"

#include <cstdint>

class SGS_UserLeave : public SGS_UserWalk
{
    RTTI_DECLARE_CLASS(SGS_UserLeave)

public:
    SGS_UserLeave();
    ~SGS_UserLeave() override;

    // 1 when the avatar walks to the target (or already does), 0 otherwise (the caller activates
    // the item's embeds at once).
    int32_t UserLeave_WalkToTarget(SGS_Visual* target);
    SGS_Visual* UserLeave_GetTarget() const { return m_Target.Get(); }

    int32_t Behavior_OnMessage() override;
    void Behavior_Stop() override;
    void UserWalk_OnMotionCompleted() override;

    void OnTargetDeletedImplementation(const EVS_RecordT<>& record);
    void OnTargetMovedImplementation(const EVS_RecordT<>& record);

private:
    // Drops the target and the handlers on it.
    void UserLeave_ClearTarget();
    // The target was deleted, moved or turned: back to idle.
    void UserLeave_ReturnToIdle();

    EVS_HandlerTemplate<SGS_UserLeave> m_DeletedHandler;
    EVS_HandlerTemplate<SGS_UserLeave> m_PositionHandler;
    EVS_HandlerTemplate<SGS_UserLeave> m_RotationHandler;
    RTTI_Reference<SGS_Visual> m_Target;
};
