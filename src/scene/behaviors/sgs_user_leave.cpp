#include "scene/behaviors/sgs_user_leave.h"

#include "scene/avatar/sgs_visual.h"

RTTI_DEFINE_CLASS(SGS_UserLeave, "SGS_UserLeave", SGS_UserWalk)

SGS_UserLeave::SGS_UserLeave()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserLeave::~SGS_UserLeave()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- stubs, filled in with the leave behaviour ----

int32_t SGS_UserLeave::UserLeave_WalkToTarget(SGS_Visual*)
{
    return 0;
}

int32_t SGS_UserLeave::Behavior_OnMessage()
{
    return SGS_UserWalk::Behavior_OnMessage() ? 1 : 0;
}

void SGS_UserLeave::Behavior_Stop()
{
    SGS_UserWalk::Behavior_Stop();
}

void SGS_UserLeave::UserWalk_OnMotionCompleted()
{
    SGS_UserWalk::UserWalk_OnMotionCompleted();
}

void SGS_UserLeave::OnTargetDeletedImplementation(const EVS_RecordT<>&) {}

void SGS_UserLeave::OnTargetMovedImplementation(const EVS_RecordT<>&) {}
