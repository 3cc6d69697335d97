#include "scene/behaviors/sgs_user_follow.h"

RTTI_DEFINE_CLASS(SGS_UserFollow, "SGS_UserFollow", SGS_UserWalk)

SGS_UserFollow::SGS_UserFollow()
    : m_FollowTarget(nullptr, FollowTarget::MODE_KEEP_DIRECTION, 0.75f, MAT_kPi / 4.0f, MAT_kPi / 12.0f,
                     0.05f, 1.0f, 1.0f, 0.5f, 35.0f)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserFollow::~SGS_UserFollow()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_UserFollow::Behavior_OnMessage()
{
    return SGS_UserWalk::Behavior_OnMessage();
}

void SGS_UserFollow::Behavior_Update()
{
    SGS_UserWalk::Behavior_Update();
}

void SGS_UserFollow::UserWalk_OnMotionCompleted() {}

void SGS_UserFollow::UserFollow_OnFollowEvent(FOLLOW_EVENT event)
{
    if (event == m_LastEvent) return;
    m_LastEvent = event;
    FollowEvent.Event_Fire(event);
}

bool SGS_UserFollow::UserFollow_SetTarget(const FollowTarget&, bool)
{
    return false;
}

bool SGS_UserFollow::UserFollow_Replan()
{
    return false;
}

bool SGS_UserFollow::UserFollow_SendArrived()
{
    return false;
}

bool SGS_UserFollow::UserFollow_SendStand()
{
    return false;
}
