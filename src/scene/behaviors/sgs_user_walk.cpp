/*
 * Moves the own avatar by writing a movement text into a state-0 message and requesting it; the
 * avatar itself moves when Behavior_OnMessage applies such a message. There m_MotionHandler is
 * connected to the visual's MotionCompleted event, and that connection is also the record of
 * whether a movement runs. When the event comes, the connection is dropped and
 * UserWalk_OnMotionCompleted hands over to the idle animation, unless the message had state 1. A
 * change of the grid's height field or a blocked path leads to a new text through the same route.
 */
#include "scene/behaviors/sgs_user_walk.h"

#include "scene/avatar/sgs_visual.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_grid.h"
#include "scene/sgs_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

RTTI_DEFINE_CLASS(SGS_UserWalk, "SGS_UserWalk", SGS_Behavior)

namespace
{
// Two records play the same: id, target and bookkeeping fields aside.
bool WalkSameAnimation(const EMB_AnimationRequest& a, const EMB_AnimationRequest& b)
{
    // The numbers are compared exactly, so a record that differs just in speed, phase or blend
    // time counts as another animation and is played anew.
    return a.m_Type.m_Value == b.m_Type.m_Value && a.m_Name == b.m_Name && a.m_Mode == b.m_Mode &&
           a.m_Start == b.m_Start && a.m_Flags == b.m_Flags && a.m_Speed == b.m_Speed &&
           a.m_Phase == b.m_Phase && a.m_BlendTime == b.m_BlendTime && a.m_ActiveUserId == b.m_ActiveUserId &&
           a.m_PassiveUserId == b.m_PassiveUserId;
}
} // namespace

SGS_UserWalk::SGS_UserWalk()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserWalk::~SGS_UserWalk()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int32_t SGS_UserWalk::Behavior_CheckAnimation(const Animation& animation)
{
    if (animation.m_Mode == Animation::MODE_NONE) return 0;
    if (animation.Animation_MatchesFilter(kFilterStation)) return 0;
    return 2;
}

void SGS_UserWalk::Behavior_Start()
{
    SGS_Behavior::Behavior_Start();
    // Only the own avatar listens, because the handler requests a new walk; for other avatars the
    // movement comes in as a message.
    if (!Behavior_IsOwnAvatar()) return;
    SGS_Scene* scene = Behavior_GetScene();
    SGS_Grid* grid = scene ? scene->Scene_GetGrid() : nullptr;
    if (grid)
        EVS_Connect(grid->GridHeightFieldChanged, grid, this, m_GridHandler,
                    &SGS_UserWalk::OnGridHeightFieldChangedImplementation);
}

int32_t SGS_UserWalk::Behavior_OnMessage()
{
    // A message the base class has handled ends here, before its state is looked at.
    if (SGS_Behavior::Behavior_OnMessage()) return 1;
    SGS_Visual* visual = Behavior_GetVisual();
    const Message& message = Behavior_GetMessage();
    const int32_t state = message.Message_GetInteger(CHUNK_STATE, 0);
    if (state == 1)
    {
        // The result is ignored: the animation plays even when the message carries no usable
        // motion. The later completion leaves that animation alone, since
        // UserWalk_OnMotionCompleted returns early for state 1.
        Behavior_ApplyMessageMotion(1);
        if (visual)
            EVS_Connect(visual->MotionCompleted, visual, this, m_MotionHandler,
                        &SGS_UserWalk::OnMotionCompletedImplementation);
        Behavior_PlayMessageAnimation();
        return 1;
    }
    if (state != 0) return 0;

    // A state-0 message replaces the running movement, so the old connection goes before the text
    // is examined. If the text is then refused, UserWalk_IsMoving says false.
    UserWalk_DisconnectMotionHandler(nullptr);
    if (!visual) return 1;
    const int32_t kind = SGS_Body::Body_GetMovementTextKind(message.Message_GetText(CHUNK_PATH));
    // A text of an unknown kind still counts as handled: it returns 1 and changes nothing but the
    // dropped connection.
    if (kind < 0 || kind > 4) return 1;
    if (!Behavior_ApplyMessageMotion(1)) return 1;
    EVS_Connect(visual->MotionCompleted, visual, this, m_MotionHandler,
                &SGS_UserWalk::OnMotionCompletedImplementation);
    if (kind == 3 || kind == 4)
    {
        // The walk animation starts unless the embed already shows it.
        const Animation walk = message.Message_GetAnimation(CHUNK_ANIMATION);
        EMB_Animation* embed = Behavior_GetAnimationEmbed(1);
        bool same = false;
        if (embed)
        {
            const Animation& next = embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT);
            // A valid next record is the latest request, still loading or waiting for its turn, so
            // it is compared before the current one. A new path in the middle of a walk thus
            // leaves the walk cycle running instead of starting it over.
            const Animation& shown =
                next.Animation_IsValid() ? next : embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
            same = WalkSameAnimation(walk, shown);
        }
        if (!same) Behavior_PlayMessageAnimation();
    }
    return 1;
}

void SGS_UserWalk::Behavior_Update()
{
    SGS_Behavior::Behavior_Update();
    // Derived behaviours decide through this virtual call whether they watch the path, as the seat
    // behaviour does while it approaches.
    if (!UserWalk_WatchesPath()) return;
    SGS_Visual* visual = Behavior_GetVisual();
    if (!visual) return;
    Text text;
    if (!visual->Body_WriteRepathText(UserWalk_IsMoving() ? 1 : 0, m_WalkSpeed, 1, text, nullptr)) return;
    Message message(this, 0);
    message.Message_SetText(CHUNK_PATH, text);
    UserWalk_AddWalkAnimations(message);
    Behavior_Request(message, 0);
}

void SGS_UserWalk::UserWalk_OnMotionCompleted()
{
    // The event handler has already disconnected when it calls this; the line matters for a direct
    // call.
    UserWalk_DisconnectMotionHandler(nullptr);
    if (Behavior_GetMessage().Message_GetInteger(CHUNK_STATE, 0) == 1) return;
    SGS_BehaviorManager* manager = Behavior_GetManager();
    if (manager)
        manager->BehaviorManager_PlayIdleAnimation(UserWalk_GetStandAnimation(),
                                                   Behavior_IsOwnAvatar() ? 0 : 1);
}

bool SGS_UserWalk::UserWalk_WatchesPath()
{
    SGS_Scene* scene = Behavior_GetScene();
    return scene && scene->Scene_GetAppletType() == 4;
}

bool SGS_UserWalk::UserWalk_AddWalkAnimations(Message& message)
{
    // Without a walk name the record asks for the WALK type, which the animation embed resolves
    // from the avatar's own default animations.
    const Animation walk = m_WalkAnimation.StringMemory_IsEmpty()
                               ? Animation::Animation_ByType(Animation::Type::WALK, Animation::MODE_LOOP, 0,
                                                             0, m_AnimationSpeed, 0.0f, kWalkBlend, Text())
                               : Animation::Animation_ByName(m_WalkAnimation, Animation::MODE_LOOP, 0, 0,
                                                             m_AnimationSpeed, 0.0f, kWalkBlend, Text());
    message.Message_SetAnimation(walk, CHUNK_ANIMATION, false);
    message.Message_SetAnimation(UserWalk_GetStandAnimation(), CHUNK_LASTING_ANIMATION, false);
    return true;
}

bool SGS_UserWalk::UserWalk_WalkTo(const MAT_Vector3& target)
{
    SGS_Visual* visual = Behavior_GetVisual();
    if (!visual) return false;
    Text text;
    if (!visual->Body_WriteWalkText(target, m_WalkSpeed, 1, 1, text, nullptr)) return false;
    Message message(this, 0);
    message.Message_SetText(CHUNK_PATH, text);
    UserWalk_AddWalkAnimations(message);
    return Behavior_Request(message, 0);
}

bool SGS_UserWalk::UserWalk_MoveTo(float heading, const MAT_Vector3& position, float duration)
{
    SGS_Visual* visual = Behavior_GetVisual();
    if (!visual) return false;
    Text text;
    if (!visual->Body_WriteTurnText(position, heading, duration, 1, text)) return false;
    Message message(this, 0);
    message.Message_SetText(CHUNK_PATH, text);
    UserWalk_AddWalkAnimations(message);
    return Behavior_Request(message, 0);
}

bool SGS_UserWalk::UserWalk_TurnTo(float heading, float duration)
{
    SGS_Visual* visual = Behavior_GetVisual();
    if (!visual) return false;
    Text text;
    // The target position is the avatar's present origin, so only the heading changes. No walk or
    // stand record is added, unlike in UserWalk_MoveTo.
    if (!visual->Body_WriteTurnText(visual->Body_GetCoordinateSystem(0).origin, heading, duration, 1, text))
        return false;
    Message message(this, 0);
    message.Message_SetText(CHUNK_PATH, text);
    return Behavior_Request(message, 0);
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
    return m_StandAnimation.Animation_IsValid() ? m_StandAnimation : Behavior_GetDefaultAnimation(6, 3);
}

void SGS_UserWalk::UserWalk_DisconnectMotionHandler(RTTI_Node* sender)
{
    if (sender)
        m_MotionHandler.Handler_DisconnectFromSender(sender);
    else
        m_MotionHandler.Handler_DisconnectAll();
}

bool SGS_UserWalk::UserWalk_IsMoving() const
{
    // There is no separate flag: whoever connects or disconnects m_MotionHandler changes this
    // answer, and with it the argument for the repath text.
    return m_MotionHandler.Handler_GetEventCount() > 0;
}

void SGS_UserWalk::OnGridHeightFieldChangedImplementation(const EVS_RecordT<>&)
{
    SGS_Visual* visual = Behavior_GetVisual();
    // The walk aims at the spot the avatar already occupies, so that its path is worked out again
    // on the changed grid.
    if (visual) UserWalk_WalkTo(visual->Body_GetWorld().origin);
}

void SGS_UserWalk::OnMotionCompletedImplementation(const EVS_RecordT<>&)
{
    // Disconnecting comes before the virtual call, so a movement begun in an override keeps its
    // new connection.
    m_MotionHandler.Handler_DisconnectAll();
    UserWalk_OnMotionCompleted();
}

int32_t SGS_UserWalk::UserWalk_SetStartPosition(const Text& position)
{
    const std::u16string_view text(position.StringMemory_GetText(),
                                   size_t(position.StringMemory_GetLength()));
    float values[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The last number has no comma behind it, so its end is the text's end. An empty number,
        // as in "1,,2,3", is refused, and so is one longer than 64 characters.
        const size_t end = std::min(text.find(u',', at), text.size());
        if (end == at || end - at > 64) return 0;
        std::string number;
        for (size_t k = at; k < end; ++k)
        {
            const char16_t c = text[k];
            // The check keeps out what strtod would accept by itself, such as leading blanks,
            // "inf", "nan" and hexadecimal numbers. It also means that the cast to char loses
            // nothing.
            if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E'))
                return 0;
            number.push_back(char(c));
        }
        char* stop = nullptr;
        const double value = std::strtod(number.c_str(), &stop);
        // The whole piece must be one number, so "1-2" fails. The float is tested as well, because
        // 1e39 is finite as a double but not as a float.
        if (stop != number.c_str() + number.size() || !std::isfinite(value) || !std::isfinite(float(value)))
            return 0;
        values[i] = float(value);
        if (i < 3 && end == text.size()) return 0;
        at = end + 1;
    }
    // After the fourth number, at is one past the text's length if nothing follows. "1.5,0,-2,90"
    // has 11 characters and leaves at = 12, which passes; with a trailing comma the length is 12
    // and the text is refused.
    if (at <= text.size()) return 0;
    return UserWalk_MoveTo(values[3], {values[0], values[1], values[2]}, 0.0f) ? 1 : 0;
}
