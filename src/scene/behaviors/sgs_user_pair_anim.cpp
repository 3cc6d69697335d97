#include "scene/behaviors/sgs_user_pair_anim.h"

#include "scene/avatar/sgs_user.h"

RTTI_DEFINE_CLASS(SGS_UserPairAnim, "SGS_UserPairAnim", SGS_UserFollow)

SGS_UserPairAnim::SGS_UserPairAnim()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserPairAnim::~SGS_UserPairAnim()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGS_UserPairAnim::UserPairAnim_Start(uint64_t, int32_t, const Text&)
{
    return false;
}

void SGS_UserPairAnim::UserPairAnim_Reset() {}

void SGS_UserPairAnim::UserPairAnim_UpdateRequests(bool) {}

void SGS_UserPairAnim::UserPairAnim_SendAbortAnswer() {}

int32_t SGS_UserPairAnim::Behavior_CheckAnimation(const Animation& animation)
{
    return SGS_UserFollow::Behavior_CheckAnimation(animation);
}

int32_t SGS_UserPairAnim::Behavior_OnMessage()
{
    return SGS_UserFollow::Behavior_OnMessage();
}

void SGS_UserPairAnim::Behavior_Stop()
{
    SGS_UserFollow::Behavior_Stop();
}

void SGS_UserPairAnim::UserWalk_OnMotionCompleted() {}

void SGS_UserPairAnim::UserFollow_OnFollowEvent(FOLLOW_EVENT event)
{
    SGS_UserFollow::UserFollow_OnFollowEvent(event);
}

void SGS_UserPairAnim::OnStartImplementation(const EVS_RecordT<const Animation*, const Animation*>&) {}

void SGS_UserPairAnim::OnEndImplementation(const EVS_RecordT<const Animation*, const Animation*>&) {}

void SGS_UserPairAnim::OnPartnerDeletedImplementation(const EVS_RecordT<>&) {}

void SGS_UserPairAnim::OnAppletDeletedImplementation(const EVS_RecordT<SGS_Scene*>&) {}

int32_t SGS_User::User_GetPairAnimationReachability()
{
    return 0;
}
