/*
 * Sends the avatar to a free spot found for a target and runs the target's embeds once the walk
 * completes. The spot comes from the scene's updated grid map; the target is then held by
 * reference and watched through three handlers before the base class starts the walk. Completion
 * activates the embeds, while a deletion, move or turn of the target asks the manager for its
 * default idle. Stopping on the own avatar drops the target and its handlers.
 */
#include "scene/behaviors/sgs_user_leave.h"

#include "scene/ady_grid.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGS_UserLeave, "SGS_UserLeave", SGS_UserWalk)

SGS_UserLeave::SGS_UserLeave()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserLeave::~SGS_UserLeave()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_UserLeave::UserLeave_ClearTarget()
{
    m_DeletedHandler.Handler_DisconnectAll();
    m_PositionHandler.Handler_DisconnectAll();
    m_RotationHandler.Handler_DisconnectAll();
    m_Target.Reference_Set(nullptr);
}

int32_t SGS_UserLeave::UserLeave_WalkToTarget(SGS_Visual* target)
{
    if (!target) return 0;
    // A repeated call for the held target leaves the running walk alone. A new target first drops
    // the old one, so a failed lookup below leaves none held.
    if (target == m_Target.Get()) return 1;
    UserLeave_ClearTarget();

    ADY_GridObject* object = target->Visual_GetGridObject();
    SGS_Scene* scene = Behavior_GetScene();
    SGS_Grid* grid = scene ? scene->Scene_GetGrid() : nullptr;
    if (!object || !grid) return 0;
    ADY_GridMap* map = grid->Grid_GetUpdatedMap();
    MAT_Vector3 spot;
    if (!map || !map->GridMap_FindFreeSpot(*object, spot)) return 0;

    m_Target.Reference_Set(target);
    EVS_Connect(target->NodeGetsDeleted, target, this, m_DeletedHandler,
                &SGS_UserLeave::OnTargetDeletedImplementation);
    if (SGS_VisualItem* item = target->Visual_GetObjectData())
    {
        RTTI_Node* sender = item->VisualItem_GetNode();
        EVS_Connect(item->VisualItem_GetPositionChanged(), sender, this, m_PositionHandler,
                    &SGS_UserLeave::OnTargetMovedImplementation);
        EVS_Connect(item->VisualItem_GetRotationChanged(), sender, this, m_RotationHandler,
                    &SGS_UserLeave::OnTargetMovedImplementation);
    }
    // A walk that cannot start must not leave the target held, or the next call for it would
    // return 1 without walking.
    if (UserWalk_WalkTo(spot)) return 1;
    UserLeave_ClearTarget();
    return 0;
}

int32_t SGS_UserLeave::Behavior_OnMessage()
{
    return SGS_UserWalk::Behavior_OnMessage() ? 1 : 0;
}

void SGS_UserLeave::Behavior_Stop()
{
    SGS_UserWalk::Behavior_Stop();
    if (Behavior_IsOwnAvatar()) UserLeave_ClearTarget();
}

void SGS_UserLeave::UserWalk_OnMotionCompleted()
{
    if (EMB_Animation* embed = Behavior_GetAnimationEmbed(1)) embed->Animation_PlayDefault(Animation::Text());
    RTTI_Reference<SGS_Visual> target;
    // Behavior_Stop clears m_Target, so the local reference keeps the target for the embeds in
    // case the base completion ends this behaviour.
    target.Reference_Assign(m_Target.Get());
    SGS_UserWalk::UserWalk_OnMotionCompleted();
    if (Behavior_IsOwnAvatar() && target.Get()) target->Visual_ActivateEmbeds();
}

void SGS_UserLeave::OnTargetDeletedImplementation(const EVS_RecordT<>&)
{
    UserLeave_ReturnToIdle();
}

void SGS_UserLeave::OnTargetMovedImplementation(const EVS_RecordT<>&)
{
    UserLeave_ReturnToIdle();
}

void SGS_UserLeave::UserLeave_ReturnToIdle()
{
    if (SGS_BehaviorManager* manager = Behavior_GetManager()) manager->BehaviorManager_PlayIdleDefault(0);
}
