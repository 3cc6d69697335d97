/*
 * Keeps an avatar in its idle state by sending and applying two kinds of message: state 0 plays an
 * animation, state 1 follows a path. The own client writes the messages, in Behavior_Update for a
 * path and in UserIdle_PlayAnimation for an animation, and Behavior_OnMessage applies them. The
 * motion handler links the two states: it is connected while a path runs, and its completion leads
 * back to the default animation.
 */
#include "scene/behaviors/sgs_user_idle.h"

#include "scene/ady_body.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"

RTTI_DEFINE_CLASS(SGS_UserIdle, "SGS_UserIdle", SGS_Behavior)

namespace
{
// Idle masks: not lasting (walk, sit, pair, "quiz-", "dj-"); refused (sit, "quiz-", "dj-").
constexpr uint32_t kIdleNotLasting = 0x4DC;
// This is a subset of the mask above: 0x4DC is 0x4C8 plus 0x14, the walk and pair bits. Those two
// may be played while idle but do not last.
constexpr uint32_t kIdleRefused = 0x4C8;

} // namespace

SGS_UserIdle::SGS_UserIdle()
    : m_IdleAnimation(Animation::Animation_ByType(Animation::Type::DEFAULT, Animation::MODE_LOOP, 1, 0, 1.0f,
                                                  -1.0f, Animation::kDefaultBlendTime, Animation::Text()))
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserIdle::~SGS_UserIdle()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGS_UserIdle::UserIdle_PlayAnimation(const Animation& animation, int32_t local)
{
    Message message(this, 0);
    if (!message.Message_SetAnimation(animation, CHUNK_ANIMATION, true)) return false;
    // A message that is not local also carries the avatar's position; if that cannot be added,
    // nothing is requested.
    if (!local && !message.Message_AddPosition(1)) return false;
    return Behavior_Request(message, local);
}

bool SGS_UserIdle::UserIdle_SendState(int32_t local)
{
    return UserIdle_PlayAnimation(m_IdleAnimation, local);
}

bool SGS_UserIdle::UserIdle_PlayDefault(int32_t local)
{
    // Asks for the default anew on each call, whereas UserIdle_SendState repeats the stored
    // m_IdleAnimation.
    return UserIdle_PlayAnimation(Behavior_GetDefaultAnimation(6, 3), local);
}

void SGS_UserIdle::UserIdle_FollowPath()
{
    EMB_Animation* embed = Behavior_FindAnimationEmbed();
    if (embed && embed->Animation_IsPairPlaying()) return;
    SGS_Visual* visual = Behavior_GetVisual();
    const Message& message = Behavior_GetMessage();
    const Text path = message.Message_GetText(CHUNK_PATH);
    const int32_t kind = SGS_Body::Body_GetMovementTextKind(path);
    // Kinds 2 and 4 are the movements followed here, and only kind 4 also gets the walk animation
    // below.
    if (!visual || (kind != 2 && kind != 4))
    {
        m_MotionHandler.Handler_DisconnectAll();
        return;
    }
    if (!visual->Body_ApplyMovementText(path, message.Message_GetAgeSinceCreation(this))) return;
    // Connected after the path was applied, so a refused path leaves no handler behind.
    // Behavior_Update reads the connection as the sign that a path is being followed.
    EVS_Connect(visual->MotionCompleted, visual, this, m_MotionHandler,
                &SGS_UserIdle::OnMotionCompletedImplementation);
    if (kind != 4) return;
    if (EMB_Animation* walker = Behavior_GetAnimationEmbed(1))
        walker->Animation_Play(Animation::Animation_ByType(Animation::Type::WALK, Animation::MODE_LOOP, 0, 0,
                                                           1.0f / kIdleWalkSpeed, -1.0f,
                                                           Animation::kDefaultBlendTime, Animation::Text()),
                               0);
}

bool SGS_UserIdle::Behavior_IsLastingAnimation(const Animation& animation)
{
    if (animation.m_Mode == Animation::MODE_ONCE || animation.m_Mode == Animation::MODE_NONE) return false;
    if (animation.m_Flags & Animation::FLAG_HELD) return false;
    return !animation.Animation_MatchesFilter(kIdleNotLasting);
}

int32_t SGS_UserIdle::Behavior_CheckAnimation(const Animation& animation)
{
    if (animation.m_Mode == Animation::MODE_NONE) return 0;
    // The refusal mask is tried on named animations only; one without a name is accepted unless
    // its mode is MODE_NONE.
    const bool named =
        animation.m_Type.m_Value >= Animation::Type::NONE && !animation.m_Name.StringMemory_IsEmpty();
    if (named && animation.Animation_MatchesFilter(kIdleRefused)) return 0;
    return 1;
}

int32_t SGS_UserIdle::Behavior_PlayAnimation(const Animation& animation, int32_t local, int32_t)
{
    // The two results run opposite ways: the check gives 0 for refused, while this method gives 0
    // for taken and 1 for not taken.
    if (Behavior_CheckAnimation(animation) == 0) return 1;
    if (animation.Animation_IsValid()) return UserIdle_PlayAnimation(animation, local) ? 0 : 1;
    // An animation that passed the check but is not valid acts as a request for the default, and
    // counts as taken whether or not the message went out.
    UserIdle_PlayDefault(local);
    return 0;
}

void SGS_UserIdle::Behavior_Start()
{
    SGS_Behavior::Behavior_Start();
    SGS_Scene* scene = Behavior_GetScene();
    if (!scene || scene->Scene_GetAppletType() != 4 || !Behavior_IsOwnAvatar()) return;
    if (SGS_Grid* grid = scene->Scene_GetGrid())
        EVS_Connect(grid->GridHeightFieldChanged, grid, this, m_GridHandler,
                    &SGS_UserIdle::OnGridHeightFieldChangedImplementation);
}

int32_t SGS_UserIdle::Behavior_OnMessage()
{
    SGS_Behavior::Behavior_OnMessage();
    // Any new message ends the wait for the previous path. Otherwise a late completion would
    // replace the new animation with the default.
    m_MotionHandler.Handler_DisconnectAll();
    const int32_t state = Behavior_GetMessage().Message_GetInteger(CHUNK_STATE, 0);
    if (state == 1)
    {
        UserIdle_FollowPath();
        return 1;
    }
    if (state != 0) return 0;
    // When the message brings no motion of its own, the body's channels are finished so that an
    // earlier movement does not run on under the new animation.
    if (!Behavior_ApplyMessageMotion(0))
    {
        SGS_Visual* visual = Behavior_GetVisual();
        if (ADY_Body* dynamics = visual ? visual->Body_FindDynamics() : nullptr)
            dynamics->Body_FinishChannels(1, 1, 0);
    }
    Behavior_PlayMessageAnimation();
    return 1;
}

void SGS_UserIdle::Behavior_Update()
{
    SGS_Behavior::Behavior_Update();
    if (!Behavior_IsOwnAvatar()) return;
    SGS_Visual* visual = Behavior_GetVisual();
    if (!visual) return;
    Text text;
    // Tells the repath whether a path is already running. No text means nothing to change, and the
    // tick sends no message.
    const int32_t following = m_MotionHandler.Handler_GetEventCount() > 0 ? 1 : 0;
    if (!visual->Body_WriteRepathText(following, kIdleWalkSpeed, 1, text, nullptr)) return;
    Message message(this, 1);
    message.Message_SetText(CHUNK_PATH, text);
    Behavior_Request(message, 0);
}

void SGS_UserIdle::OnGridHeightFieldChangedImplementation(const EVS_RecordT<>&)
{
    // Not local, so the message carries the position along with the animation after the ground has
    // changed.
    UserIdle_PlayDefault(0);
}

void SGS_UserIdle::OnMotionCompletedImplementation(const EVS_RecordT<>&)
{
    // Disconnected first, so that the next Behavior_Update no longer counts the finished path as
    // running.
    m_MotionHandler.Handler_DisconnectAll();
    if (Behavior_IsOwnAvatar())
    {
        UserIdle_PlayDefault(0);
        return;
    }
    // Other clients play the default directly and send nothing, as the state message is the own
    // client's to send.
    if (EMB_Animation* embed = Behavior_GetAnimationEmbed(1))
        embed->Animation_Play(Behavior_GetDefaultAnimation(6, 3), 1);
}
