#include "scene/behaviors/sgs_behavior_manager.h"

#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_user_idle.h"

RTTI_DEFINE_CLASS(SGS_BehaviorManager, "SGS_BehaviorManager", DAB_Node)

SGS_BehaviorManager::SGS_BehaviorManager()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_BehaviorManager::~SGS_BehaviorManager()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Visual* SGS_BehaviorManager::BehaviorManager_GetVisual() const
{
    return m_Visual.Get();
}

SGS_User* SGS_BehaviorManager::BehaviorManager_GetUser() const
{
    return m_User.Get();
}

// ---- stubs, filled in with the manager ----

void SGS_BehaviorManager::BehaviorManager_SetVisual(SGS_Visual* visual)
{
    m_Visual.Reference_Assign(visual);
    m_AppliedCount = 0;
}

SGS_Behavior* SGS_BehaviorManager::BehaviorManager_GetActiveBehavior() const
{
    SGS_Behavior* active = m_Active.Get();
    return active && active->Behavior_IsStarted() ? active : nullptr;
}

SGS_Behavior* SGS_BehaviorManager::BehaviorManager_BehaviorCreate(const MOS_StringTemp&, int32_t,
                                                                  Message* message)
{
    delete message;
    return nullptr;
}

bool SGS_BehaviorManager::BehaviorManager_BehaviorRequest(Message&, int32_t)
{
    return false;
}

bool SGS_BehaviorManager::BehaviorManager_ReceiveText(const MOS_StringTemp&, float)
{
    return false;
}

void SGS_BehaviorManager::BehaviorManager_Update() {}

SGS_BehaviorManager::Animation SGS_BehaviorManager::BehaviorManager_GetDefaultAnimation(int32_t,
                                                                                        int32_t) const
{
    return m_DefaultAnimation;
}

bool SGS_BehaviorManager::BehaviorManager_CanPlayAnimation(const Animation&)
{
    return false;
}

bool SGS_BehaviorManager::BehaviorManager_PlayAnimation(const Animation&, int32_t)
{
    return false;
}

bool SGS_BehaviorManager::BehaviorManager_PlayIdleAnimation(const Animation&, int32_t)
{
    return false;
}

bool SGS_BehaviorManager::BehaviorManager_SendIdleState(int32_t)
{
    return false;
}

bool SGS_BehaviorManager::BehaviorManager_PlayIdleDefault(int32_t)
{
    return false;
}

SGS_UserIdle* SGS_BehaviorManager::BehaviorManager_GetIdleBehavior()
{
    return nullptr;
}

int32_t SGS_BehaviorManager::BehaviorManager_GetQueueLength() const
{
    return 0;
}
