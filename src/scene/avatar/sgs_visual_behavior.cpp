// The visual's behaviour manager and the behaviour handler of its data node.
#include "scene/avatar/sgs_visual.h"

#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_walk.h"

SGS_BehaviorManager* SGS_Visual::Visual_GetBehaviorManager()
{
    return nullptr;
}

SGS_Behavior* SGS_Visual::Visual_GetActiveBehavior()
{
    SGS_BehaviorManager* manager = Visual_GetBehaviorManager();
    return manager ? manager->BehaviorManager_GetActiveBehavior() : nullptr;
}

SGS_Behavior* SGS_Visual::Visual_CreateBehavior(const MOS_StringTemp& className, int32_t localOnly)
{
    SGS_BehaviorManager* manager = Visual_GetBehaviorManager();
    return manager ? manager->BehaviorManager_BehaviorCreate(className, localOnly, nullptr) : nullptr;
}

SGS_UserWalk* SGS_Visual::Visual_CreateWalkBehavior(int32_t localOnly)
{
    SGS_Behavior* behavior = Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserWalk"), localOnly);
    return RTTI_IsKindOf(behavior, SGS_UserWalk::GetStaticClass()) ? static_cast<SGS_UserWalk*>(behavior)
                                                                   : nullptr;
}
