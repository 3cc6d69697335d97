#include "scene/behaviors/sgs_user_walk.h"

#include "scene/behaviors/sgs_behavior_message.h"

RTTI_DEFINE_CLASS(SGS_UserWalk, "SGS_UserWalk", SGS_Behavior)

SGS_UserWalk::SGS_UserWalk()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserWalk::~SGS_UserWalk()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- stubs, filled in with the walk ----

int32_t SGS_UserWalk::Behavior_CheckAnimation(const Animation&)
{
    return 2;
}

void SGS_UserWalk::Behavior_Start()
{
    SGS_Behavior::Behavior_Start();
}

int32_t SGS_UserWalk::Behavior_OnMessage()
{
    return 1;
}

void SGS_UserWalk::Behavior_Update()
{
    SGS_Behavior::Behavior_Update();
}

void SGS_UserWalk::UserWalk_OnMotionCompleted() {}

bool SGS_UserWalk::UserWalk_WatchesPath()
{
    return false;
}

bool SGS_UserWalk::UserWalk_AddWalkAnimations(Message&)
{
    return true;
}

bool SGS_UserWalk::UserWalk_WalkTo(const MAT_Vector3&)
{
    return false;
}

bool SGS_UserWalk::UserWalk_MoveTo(float, const MAT_Vector3&, float)
{
    return false;
}

bool SGS_UserWalk::UserWalk_TurnTo(float, float)
{
    return false;
}

void SGS_UserWalk::UserWalk_SetWalkParameters(const Text& walkAnimation, float animationSpeed,
                                              float walkSpeed, const Animation* stand)
{
    m_WalkAnimation = walkAnimation;
    m_AnimationSpeed = animationSpeed;
    m_WalkSpeed = walkSpeed;
    m_StandAnimation = stand ? *stand : Animation();
}

SGS_UserWalk::Animation SGS_UserWalk::UserWalk_GetStandAnimation() const
{
    return m_StandAnimation;
}

void SGS_UserWalk::UserWalk_DisconnectMotionHandler(RTTI_Node*) {}

bool SGS_UserWalk::UserWalk_IsMoving() const
{
    return false;
}

void SGS_UserWalk::OnGridHeightFieldChangedImplementation(const EVS_RecordT<>&) {}

void SGS_UserWalk::OnMotionCompletedImplementation(const EVS_RecordT<>&) {}
