#include "scene/behaviors/sgs_user_idle.h"

#include "scene/behaviors/sgs_behavior_message.h"

RTTI_DEFINE_CLASS(SGS_UserIdle, "SGS_UserIdle", SGS_Behavior)

SGS_UserIdle::SGS_UserIdle()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserIdle::~SGS_UserIdle()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- stubs, filled in with the idle behaviour ----

bool SGS_UserIdle::UserIdle_PlayAnimation(const Animation&, int32_t)
{
    return false;
}

bool SGS_UserIdle::UserIdle_SendState(int32_t local)
{
    return UserIdle_PlayAnimation(m_IdleAnimation, local);
}

bool SGS_UserIdle::UserIdle_PlayDefault(int32_t local)
{
    return UserIdle_PlayAnimation(Behavior_GetDefaultAnimation(6, 3), local);
}

void SGS_UserIdle::UserIdle_FollowPath() {}

bool SGS_UserIdle::Behavior_IsLastingAnimation(const Animation&)
{
    return false;
}

int32_t SGS_UserIdle::Behavior_CheckAnimation(const Animation&)
{
    return 1;
}

int32_t SGS_UserIdle::Behavior_PlayAnimation(const Animation&, int32_t, int32_t)
{
    return 1;
}

void SGS_UserIdle::Behavior_Start()
{
    SGS_Behavior::Behavior_Start();
}

int32_t SGS_UserIdle::Behavior_OnMessage()
{
    return 1;
}

void SGS_UserIdle::Behavior_Update()
{
    SGS_Behavior::Behavior_Update();
}

void SGS_UserIdle::OnGridHeightFieldChangedImplementation(const EVS_RecordT<>&) {}

void SGS_UserIdle::OnMotionCompletedImplementation(const EVS_RecordT<>&) {}
