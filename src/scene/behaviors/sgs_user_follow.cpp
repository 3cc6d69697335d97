#include "scene/behaviors/sgs_user_follow.h"

#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_behavior_message.h"

#include <cmath>

RTTI_DEFINE_CLASS(SGS_UserFollow, "SGS_UserFollow", SGS_UserWalk)

namespace
{
constexpr float kFollowEqual = 1.0f / 1048576.0f;
constexpr float kFollowTurnDuration = 0.25f;
constexpr float kFollowLeaveTolerance = 0.05f;

bool FollowDiffers(const MAT_Vector3& a, const MAT_Vector3& b)
{
    return std::fabs(a.x - b.x) > kFollowEqual || std::fabs(a.y - b.y) > kFollowEqual ||
           std::fabs(a.z - b.z) > kFollowEqual;
}

bool FollowAxisMoved(float now, float before)
{
    return std::fabs(now - before) > kFollowEqual * std::fmax(1.0f, std::fabs(now));
}

// Whether a body's origin moved by more than rounding: a turn on the spot glides it to the
// position its text carries, a few ulps away, which is no walk.
bool FollowMovedBeyondRounding(const MAT_Vector3& now, const MAT_Vector3& before)
{
    return FollowAxisMoved(now.x, before.x) || FollowAxisMoved(now.y, before.y) ||
           FollowAxisMoved(now.z, before.z);
}

void FollowSetFlag(uint32_t& flags, uint32_t flag, bool on)
{
    flags = on ? (flags | flag) : (flags & ~flag);
}
} // namespace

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
    const Message& message = Behavior_GetMessage();
    const int32_t state = message.Message_GetInteger(CHUNK_STATE, 0);
    // The own walk counts as planned when it starts: the tick that applies it turns the body
    // without moving it, which must not read as a stop that asks for the next plan.
    if (state == 0 && Behavior_IsOwnAvatar())
    {
        const auto* path = message.Message_GetChunk(CHUNK_PATH);
        const int32_t kind = path && path->m_Type == Message::Chunk::TYPE_TEXT
                                 ? SGS_Body::Body_GetMovementTextKind(path->m_Text)
                                 : 5;
        SGS_Visual* visual = Behavior_GetVisual();
        if ((kind == 3 || kind == 4) && visual) m_LastPlanTime = visual->Body_GetSceneTime();
    }
    if (state != STATE_ARRIVED) return SGS_UserWalk::Behavior_OnMessage();
    Behavior_ApplyMessageMotion(1);
    Behavior_PlayMessageAnimation();
    return 1;
}

void SGS_UserFollow::Behavior_Update()
{
    SGS_Behavior::Behavior_Update();
    if (!Behavior_IsOwnAvatar()) return;
    SGS_Visual* visual = Behavior_GetVisual();
    if (!visual) return;
    uint32_t flags = m_FollowFlags;

    // This tick's target and own movement, the previous tick's kept beside them.
    FollowSetFlag(flags, FF_TARGET_WAS_MOVING, (flags & FF_TARGET_MOVING) != 0);
    MAT_Vector3 desired;
    if (m_FollowTarget.FollowTarget_GetDesiredPosition(desired, visual))
    {
        FollowSetFlag(flags, FF_TARGET_MOVING, FollowDiffers(desired, m_DesiredPosition));
        m_DesiredPosition = desired;
    }
    FollowSetFlag(flags, FF_WAS_MOVING, (flags & FF_MOVING) != 0);
    const MAT_Vector3 origin = visual->Body_GetWorld().origin;
    FollowSetFlag(flags, FF_MOVING,
                  (visual->Body_GetFlags() & SGS_Body::BF_WORLD_POSITION_CHANGED) &&
                      FollowMovedBeyondRounding(origin, m_LastOrigin));
    m_LastOrigin = origin;
    FollowSetFlag(flags, FF_WAS_IN_PLACE, (flags & FF_IN_PLACE) != 0);

    // The first rule that applies gives the event.
    SGS_Visual* target = m_FollowTarget.m_Target.Get();
    const bool inPlace = (flags & FF_IN_PLACE) != 0, targetMoving = (flags & FF_TARGET_MOVING) != 0;
    const bool ready = (flags & FF_READY) != 0, agreed = (flags & FF_PARTNER_AGREED) != 0;
    const bool moving = (flags & FF_MOVING) != 0;
    const bool changed =
        moving != ((flags & FF_WAS_MOVING) != 0) || targetMoving != ((flags & FF_TARGET_WAS_MOVING) != 0);
    FOLLOW_EVENT event = FOLLOW_NONE;
    if (!target)
        event = FOLLOW_TARGET_LOST;
    else if (target->Body_GetSceneTime() > m_FollowTarget.m_Deadline)
        event = FOLLOW_TIMEOUT;
    else if (!inPlace && !targetMoving && m_FollowTarget.FollowTarget_IsInPlace(visual, 0.0f))
    {
        flags |= FF_IN_PLACE;
        event = FOLLOW_ARRIVED;
    }
    else if (inPlace && !m_FollowTarget.FollowTarget_IsInPlace(visual, kFollowLeaveTolerance))
    {
        flags &= ~uint32_t(FF_IN_PLACE);
        event = FOLLOW_LEFT;
    }
    // Ready only while both stand: the not-ready rule below would take it back in the next tick.
    else if (!ready && inPlace && agreed && !moving && !targetMoving)
    {
        flags |= FF_READY;
        event = FOLLOW_READY;
    }
    else if (ready && (!inPlace || moving || targetMoving || !agreed))
    {
        flags &= ~uint32_t(FF_READY);
        event = FOLLOW_NOT_READY;
    }
    m_FollowFlags = flags;
    if (event != FOLLOW_NONE)
    {
        // A change seen now is looked at by the next tick that plans: the ticks after it may see
        // none, and a follower out of its place would stand until its deadline.
        m_ChangePending = m_ChangePending || changed;
        UserFollow_OnFollowEvent(event);
        return;
    }

    // Re-planning: shortly after either movement started or stopped, and periodically while the
    // target keeps moving. A change kept from an event tick counts only out of place: in place there
    // is nothing to catch up, and a plan would undo the arrival's turn.
    const bool pending = m_ChangePending && !inPlace;
    m_ChangePending = false;
    if ((flags & (FF_PLANNING_SUSPENDED | FF_READY)) || !target) return;
    const float since = visual->Body_GetSceneTime() - m_LastPlanTime;
    if (changed || pending)
    {
        if (since > m_FollowTarget.m_ReplanDelay) UserFollow_Replan();
    }
    else if (targetMoving && since > m_FollowTarget.m_ReplanPeriod && since > m_FollowTarget.m_ReplanDelay)
        UserFollow_Replan();
}

void SGS_UserFollow::UserWalk_OnMotionCompleted()
{
    if ((m_FollowFlags & FF_IN_PLACE) && Behavior_IsOwnAvatar()) UserFollow_SendStand();
}

void SGS_UserFollow::UserFollow_OnFollowEvent(FOLLOW_EVENT event)
{
    if (event == m_LastEvent) return;
    m_LastEvent = event;
    switch (event)
    {
    case FOLLOW_ARRIVED:
        UserFollow_SendArrived();
        break;
    case FOLLOW_TARGET_LOST:
    case FOLLOW_TIMEOUT:
        if (SGS_BehaviorManager* manager = Behavior_GetManager())
            manager->BehaviorManager_PlayIdleDefault(Behavior_IsLocal() ? 1 : 0);
        break;
    default:
        break;
    }
    if (FollowEvent.Event_GetHandlerCount() > 0) FollowEvent.Event_Fire(event);
}

bool SGS_UserFollow::UserFollow_SetTarget(const FollowTarget& record, bool force)
{
    if (!record.m_Target.Get()) return false;
    m_FollowTarget.FollowTarget_CopyFrom(record);
    if (force) m_FollowTarget.FollowTarget_Prepare(Behavior_GetVisual(), true);
    m_LastEvent = FOLLOW_NONE;
    m_FollowFlags = 0;
    m_ChangePending = false;
    UserFollow_Replan();
    return true;
}

bool SGS_UserFollow::UserFollow_Replan()
{
    SGS_Visual* visual = Behavior_GetVisual();
    m_FollowTarget.FollowTarget_Prepare(visual, false);
    MAT_Vector3 desired;
    if (!visual || !m_FollowTarget.FollowTarget_GetDesiredPosition(desired, visual)) return false;
    m_PlannedPosition = m_DesiredPosition = desired;
    m_LastPlanTime = visual->Body_GetSceneTime();
    return UserWalk_WalkTo(m_PlannedPosition);
}

bool SGS_UserFollow::UserFollow_SendArrived()
{
    SGS_Visual* visual = Behavior_GetVisual();
    if (!visual) return false;
    Message message(this, STATE_ARRIVED);
    if (!message.Message_SetAnimation(UserWalk_GetStandAnimation(), CHUNK_ANIMATION, true)) return false;
    Text text;
    if (!visual->Body_WriteTurnTowardsText(m_FollowTarget.FollowTarget_GetCoordinateSystem().origin,
                                           kFollowTurnDuration, 1, text))
        return false;
    message.Message_SetText(CHUNK_PATH, text);
    return Behavior_Request(message, 0);
}

bool SGS_UserFollow::UserFollow_SendStand()
{
    if (Behavior_GetMessage().Message_GetInteger(CHUNK_STATE, 0) == STATE_STAND) return true;
    Message message(this, STATE_STAND);
    if (!message.Message_SetAnimation(UserWalk_GetStandAnimation(), CHUNK_ANIMATION, true)) return false;
    if (!message.Message_AddPosition(1)) return false;
    return Behavior_Request(message, 0);
}
