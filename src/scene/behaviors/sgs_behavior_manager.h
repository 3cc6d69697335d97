// The behaviour manager of a visual: a data-tree node under the visual ("behaviormanager") that
// owns the visual's behaviours, keeps one of them active and is the only road for behaviour
// messages. Requests are applied here and sent to the other clients through the room or presence
// connection; received texts are tested, queued and applied in the next simulation tick, which may
// replace the active behaviour by one of another class. It also keeps the visual's default
// animation and routes animation requests to the active or the idle behaviour. Main thread only.
#pragma once

#include "base/con_list_dll.h"
#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"
#include "scene/behaviors/sgs_behavior_message.h"

#include <cstdint>

class SGS_Scene;
class SGS_User;
class SGS_UserIdle;
class SGS_Visual;

namespace EVS_Tag
{
struct UserBehaviorModified;
} // namespace EVS_Tag

class SGS_BehaviorManager : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGS_BehaviorManager)

public:
    using Animation = EMB_AnimationRequest;
    using Message = SGS_Behavior::Message;
    using Text = MOS_StringT<24, 1>;

    enum BEHAVIOR_EVENT : int32_t
    {
        BEHAVIOR_STARTED = 0,
        BEHAVIOR_MESSAGE = 1,
        BEHAVIOR_ENDED = 2,
    };

    SGS_BehaviorManager();
    ~SGS_BehaviorManager() override;

    // Fired only for the own avatar.
    EVS_Event2<SGS_Behavior*, BEHAVIOR_EVENT, SGS_BehaviorManager, EVS_Tag::UserBehaviorModified>
        UserBehaviorModified;

    // Sets the visual (and the user when it is an avatar) and resets the applied-message count.
    void BehaviorManager_SetVisual(SGS_Visual* visual);
    SGS_Visual* BehaviorManager_GetVisual() const;
    SGS_User* BehaviorManager_GetUser() const;
    // The active behaviour when it is started, else null.
    SGS_Behavior* BehaviorManager_GetActiveBehavior() const;
    // The child named after the class without "SGS_", given the message; else a new node of the
    // class when it is a behaviour (attached, OnCreated), else null with "no behavior created".
    // The message is taken (deleted when nothing results).
    SGS_Behavior* BehaviorManager_BehaviorCreate(const MOS_StringTemp& className, int32_t localOnly,
                                                 Message* message);
    // Type 0 logs, 1 applies locally, 2 applies and sends. The message stays the caller's.
    bool BehaviorManager_BehaviorRequest(Message& message, int32_t type);
    // Tests a received text (age in seconds) and queues it for the next tick.
    bool BehaviorManager_ReceiveText(const MOS_StringTemp& text, float age);
    // Once per simulation tick: the pump, then the active behaviour's update.
    void BehaviorManager_Update();
    // A copy of the default animation, mode (unless 6) and order (unless 3) replaced.
    Animation BehaviorManager_GetDefaultAnimation(int32_t mode, int32_t order) const;
    void BehaviorManager_SetDefaultAnimation(const Animation& animation) { m_DefaultAnimation = animation; }

    // ---- animation requests ----
    bool BehaviorManager_CanPlayAnimation(const Animation& animation);
    bool BehaviorManager_PlayAnimation(const Animation& animation, int32_t local);
    bool BehaviorManager_PlayIdleAnimation(const Animation& animation, int32_t local);
    bool BehaviorManager_SendIdleState(int32_t local);
    bool BehaviorManager_PlayIdleDefault(int32_t local);
    // The visual's idle behaviour, found or created; null without visual.
    SGS_UserIdle* BehaviorManager_GetIdleBehavior();

    int32_t BehaviorManager_GetAppliedCount() const { return m_AppliedCount; }
    int32_t BehaviorManager_GetQueueLength() const;
    // Whether the visual is the own avatar.
    bool BehaviorManager_IsOwnAvatar() const;

private:
    // Applies the queued messages in order.
    void BehaviorManager_Pump();
    // UserBehaviorModified, for the own avatar only.
    void BehaviorManager_Fire(SGS_Behavior* behavior, BEHAVIOR_EVENT event);
    // To every user of the scene that is online, through the presence connection.
    void BehaviorManager_SendToPresence(SGS_Scene* scene, const Text& text);
    // The refusals shared by the animation requests: no user, an empty record, a pair without
    // partner or refused by the partner's behaviour.
    bool BehaviorManager_MayPlay(const Animation& animation);

    RTTI_Reference<SGS_Visual> m_Visual;
    RTTI_Reference<SGS_User> m_User;
    RTTI_Reference<SGS_Behavior> m_Active;
    int32_t m_AppliedCount = 0;
    Message::Queue m_Queue;
    Animation m_DefaultAnimation;
};
