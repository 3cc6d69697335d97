/*
 * Walks the own avatar to a partner, announces readiness and tracks the pair animation from its
 * start to its end. UserPairAnim_Start sets up the follow and the animation; follow events then
 * become state 3 or 4 messages, and on other clients those messages add requests to the partner's
 * queue or withdraw them. A state 3 message also arms the start handler on the own avatar, whose
 * first match arms the end and partner handlers in its place. m_Status, m_ChatMessageId and
 * m_LastEvent together decide whether a stop still owes the chat message an answer, and which one.
 */
#include "scene/behaviors/sgs_user_pair_anim.h"

#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_behavior_message.h"
#include "scene/behaviors/sgs_user_pair_anim_queues.h"
#include "scene/embeds/emb_animation.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_applets.h"

#include <memory>

RTTI_DEFINE_CLASS(SGS_UserPairAnim, "SGS_UserPairAnim", SGS_UserFollow)

namespace
{
constexpr float kPairAnimFollowDistance = 0.75f;
constexpr float kPairAnimInPlaceRadius = 0.01f;
constexpr float kPairAnimInPlaceHeight = 0.5f;
constexpr float kPairAnimTimeout = 60.0f;

// Whether the record is the pair animation: the id travels with its text to the other clients.
bool PairAnimIsSame(const EMB_AnimationRequest* record, const EMB_AnimationRequest& pair)
{
    return record && pair.m_Mode != EMB_AnimationRequest::MODE_NONE && record->m_Serial == pair.m_Serial;
}

void PairAnimWarn(const SGS_UserPairAnim* behavior, const char* method, const char16_t* text)
{
    SGS_UserPairAnim::GetStaticClass()->Class_Warn(method, MOS_StringTemp(text), behavior->GetClass());
}
} // namespace

SGS_UserPairAnim::SGS_UserPairAnim()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserPairAnim::~SGS_UserPairAnim()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

bool SGS_UserPairAnim::UserPairAnim_Start(uint64_t chatMessageId, int32_t partnerUserId, const Text& name)
{
    UserPairAnim_Reset();
    SGS_Scene* scene = Behavior_GetScene();
    SGS_User* partner = scene ? scene->Scene_FindUserById(partnerUserId) : nullptr;
    if (!partner)
    {
        PairAnimWarn(this, "SGS_UserPairAnim::UserPairAnim_Start", u"the partner is not in the scene");
        return false;
    }

    FollowTarget record(partner, FollowTarget::MODE_KEEP_DIRECTION, kPairAnimFollowDistance, MAT_kPi / 4.0f,
                        MAT_kPi / 12.0f, 0.05f, 1.0f, 1.0f, 0.5f, 35.0f);
    record.FollowTarget_SetInPlaceTolerance(kPairAnimInPlaceRadius, kPairAnimInPlaceHeight);
    record.m_Timeout = kPairAnimTimeout;
    if (!partner->User_GetUserData()) return false;
    // The name is checked before the first walk goes out: a refused request moves nobody.
    if (!Animation::Animation_MatchesNameFlags(Animation::MATCH_PAIR, MOS_StringTemp(name)))
    {
        PairAnimWarn(this, "SGS_UserPairAnim::UserPairAnim_Start", u"not a pair animation name");
        return false;
    }
    m_ChatMessageId = chatMessageId;
    if (!UserFollow_SetTarget(record, false))
    {
        // The id is taken back so that a later stop sends no abort answer; the queue that calls
        // the start answers a failed one with "changedmind" itself.
        m_ChatMessageId = kNoChatMessage;
        return false;
    }
    m_PairAnimation = Animation::Animation_ForPair(Behavior_GetUser(), partner, name, Animation::MODE_NONE, 0,
                                                   0, 1.0f, -1.0f, Animation::kDefaultBlendTime, Text());
    m_FollowFlags |= FF_PARTNER_AGREED;

    RTTI_Node* sender = nullptr;
    SGS_SceneApplets* applets = SGS_SceneApplets::Role_Get();
    if (EVS_EventT<SGS_Scene*>* deleted = applets ? applets->SceneApplets_GetAppletSceneGetsDeleted(sender) : nullptr)
        EVS_Connect(*deleted, sender, this, m_AppletHandler, &SGS_UserPairAnim::OnAppletDeletedImplementation);
    return true;
}

void SGS_UserPairAnim::UserPairAnim_Reset()
{
    m_Status = 0;
    m_ChatMessageId = kNoChatMessage;
    m_PairAnimation.Animation_Reset();
    m_StartHandler.Handler_DisconnectAll();
    m_EndHandler.Handler_DisconnectAll();
    m_PartnerHandler.Handler_DisconnectAll();
    m_AppletHandler.Handler_DisconnectAll();
}

void SGS_UserPairAnim::UserPairAnim_UpdateRequests(bool ready)
{
    // Only where the walker is someone else's avatar.
    if (Behavior_IsOwnAvatar()) return;
    SGS_Scene* scene = Behavior_GetScene();
    SGS_NavigationUser* navigation = SGS_NavigationUser::NavigationUser_Of(scene);
    if (!navigation) return;
    SGS_UserPairAnimQueues& queues = navigation->NavigationUser_GetPairAnimQueues();
    const Animation pair = Behavior_GetMessage().Message_GetAnimation(CHUNK_PAIR_ANIMATION);
    if (pair.m_Mode == Animation::MODE_NONE)
    {
        if (ready)
            PairAnimWarn(this, "SGS_UserPairAnim::UserPairAnim_UpdateRequests",
                         u"a ready message without a pair animation");
        // A message without the pair animation (state 4 carries none) still withdraws the
        // walker's requests.
        else if (SGS_UserData* walker = Behavior_GetUserData())
            queues.PairAnimQueues_RemoveRequestsFromUser(walker->UserData_GetId());
        return;
    }
    if (!ready)
    {
        queues.PairAnimQueues_RemoveRequestsFromUser(pair.m_ActiveUserId);
        return;
    }
    SGS_User* second = pair.Animation_GetPassiveUser(scene);
    // Other clients see the message too. The request is queued just where the passive user is the
    // own avatar, since that client starts the animation.
    if (!second || !(second->Visual_GetFlags() & SGS_Visual::VF_OWN)) return;
    // Removing first keeps one request per walker when a ready message is repeated, and the new
    // one goes to the back of the queue.
    queues.PairAnimQueues_RemoveRequestsFromUser(pair.m_ActiveUserId);
    if (pair.Animation_GetActiveUser(scene))
        queues.PairAnimQueues_AddRequest(std::make_unique<SGS_UserPairAnimQueues::Request>(scene, pair));
}

void SGS_UserPairAnim::UserPairAnim_SendAbortAnswer()
{
    if (m_Status & PAIR_ANSWERED) return;
    // An answer is owed while a chat message is held and the animation has not started. Without a
    // room nothing is marked, so a later call can still send it.
    if (m_ChatMessageId == kNoChatMessage || !Behavior_IsOwnAvatar() || (m_Status & PAIR_STARTED)) return;
    SGS_RoomSession* room = Behavior_GetRoomConnection();
    if (!room) return;
    Text answer;
    // m_LastEvent gives the reason: a follow that last reported FOLLOW_TIMEOUT answers "timeout",
    // while one stopped after FOLLOW_READY, for example because another behaviour took over, falls
    // to "changedmind".
    switch (m_LastEvent)
    {
    case FOLLOW_TARGET_LOST:
        answer = Text(u"targetleft");
        break;
    case FOLLOW_TIMEOUT:
        answer = Text(u"timeout");
        break;
    default:
        answer = Text(u"changedmind");
        break;
    }
    // The flag is set and the id cleared before the send, so a later call, such as the stop after
    // an applet deletion, answers nothing more.
    m_Status |= PAIR_ANSWERED;
    const uint64_t id = m_ChatMessageId;
    m_ChatMessageId = kNoChatMessage;
    room->RoomSession_SendCommand(id, answer);
}

// Decides by the avatar's message and not by the animation's name: 1 while the message is state 3
// and no pair is playing. The queues ask this of the walker before they play the animation on the
// partner.
int32_t SGS_UserPairAnim::Behavior_CheckAnimation(const Animation& animation)
{
    if (animation.m_Mode == Animation::MODE_NONE) return 0;
    EMB_Animation* embed = Behavior_GetAnimationEmbed(1);
    if (embed && embed->Animation_IsPairPlaying()) return 0;
    return Behavior_GetMessage().Message_GetInteger(CHUNK_STATE, -1) == STATE_READY ? 1 : 0;
}

int32_t SGS_UserPairAnim::Behavior_OnMessage()
{
    // Each message disarms the start handler, so a start is matched just while the latest message
    // is state 3. State 4 leaves it disarmed, and other states go to the follow without touching
    // the requests.
    m_StartHandler.Handler_DisconnectAll();
    const int32_t state = Behavior_GetMessage().Message_GetInteger(CHUNK_STATE, -1);
    if (state == STATE_READY)
    {
        if (Behavior_IsOwnAvatar())
            if (EMB_Animation* embed = Behavior_FindAnimationEmbed())
                EVS_Connect(embed->AnimationStarted, embed, this, m_StartHandler,
                            &SGS_UserPairAnim::OnStartImplementation);
    }
    else if (state != STATE_NOT_READY)
        return SGS_UserFollow::Behavior_OnMessage();
    UserPairAnim_UpdateRequests(state == STATE_READY);
    if (!Behavior_IsOwnAvatar()) Behavior_ApplyMessageMotion(0);
    return 1;
}

void SGS_UserPairAnim::Behavior_Stop()
{
    // The two calls serve opposite sides: the first returns at once on the own avatar, the second
    // on any other. They run before the follow is stopped, while the message and m_LastEvent they
    // read are still in place.
    UserPairAnim_UpdateRequests(false);
    UserPairAnim_SendAbortAnswer();
    SGS_UserFollow::Behavior_Stop();
}

void SGS_UserPairAnim::UserWalk_OnMotionCompleted()
{
    const int32_t state = Behavior_GetMessage().Message_GetInteger(CHUNK_STATE, -1);
    // Here the avatar keeps its last message: a stand would replace state 3, and
    // Behavior_CheckAnimation would then refuse the pair animation it waits for.
    if (state == STATE_ARRIVED || state == STATE_READY) return;
    // Ready: the ready message may still wait in the queue, and a stand would replace it.
    if (m_FollowFlags & FF_READY) return;
    if (Behavior_IsOwnAvatar()) UserFollow_SendStand();
}

void SGS_UserPairAnim::UserFollow_OnFollowEvent(FOLLOW_EVENT event)
{
    // Repeats are dropped, so FOLLOW_READY reported several times in a row sends one state 3
    // message. Ready, not ready and ready again sends 3, 4, 3.
    if (event == m_LastEvent) return;
    if (!(m_Status & PAIR_STARTED))
    {
        if (event == FOLLOW_READY)
        {
            if (m_PairAnimation.m_Mode != Animation::MODE_NONE)
            {
                Message message(this, STATE_READY);
                message.Message_SetAnimation(m_PairAnimation, CHUNK_PAIR_ANIMATION, false);
                Behavior_Request(message, 0);
            }
        }
        else if (event == FOLLOW_NOT_READY)
        {
            Message message(this, STATE_NOT_READY);
            Behavior_Request(message, 0);
        }
        else
        {
            SGS_UserFollow::UserFollow_OnFollowEvent(event);
            return;
        }
    }
    m_LastEvent = event;
    if (FollowEvent.Event_IsFireable()) FollowEvent.Event_Fire(event);
}

// ---- handlers ----

void SGS_UserPairAnim::OnStartImplementation(const EVS_RecordT<const Animation*, const Animation*>& record)
{
    const Animation* next = record.Arg<1>();
    if (!PairAnimIsSame(next, m_PairAnimation)) return;
    m_StartHandler.Handler_DisconnectAll();
    m_EndHandler.Handler_DisconnectAll();
    m_PartnerHandler.Handler_DisconnectAll();
    // The same event serves as the end signal. A start of (idle, pair) runs this handler, and the
    // later (pair, idle) reaches OnEndImplementation with the pair as the previous animation.
    if (EMB_Animation* embed = Behavior_FindAnimationEmbed())
        EVS_Connect(embed->AnimationStarted, embed, this, m_EndHandler,
                    &SGS_UserPairAnim::OnEndImplementation);
    if (SGS_User* partner = next->Animation_GetPartner(Behavior_GetUser()))
        EVS_Connect(partner->NodeGetsDeleted, partner, this, m_PartnerHandler,
                    &SGS_UserPairAnim::OnPartnerDeletedImplementation);
    if (!Behavior_IsOwnAvatar()) return;
    m_Status |= PAIR_STARTED;
    m_FollowFlags |= FF_PLANNING_SUSPENDED;
    if (m_ChatMessageId == kNoChatMessage) return;
    if (SGS_RoomSession* room = Behavior_GetRoomConnection())
        room->RoomSession_SendChatEditState(m_ChatMessageId, Text(u"played"));
}

void SGS_UserPairAnim::OnEndImplementation(const EVS_RecordT<const Animation*, const Animation*>& record)
{
    if (!Behavior_IsOwnAvatar()) return;
    const Animation* previous = record.Arg<0>();
    if (!PairAnimIsSame(previous, m_PairAnimation)) return;
    m_EndHandler.Handler_DisconnectAll();
    m_PartnerHandler.Handler_DisconnectAll();
    SGS_UserData* own = Behavior_GetUserData();
    const int32_t ownId = own ? own->UserData_GetId() : -1;
    // The active user leaves this behaviour for idle through the manager, while a passive user
    // just gets the default animation and keeps its behaviour.
    if (ownId == previous->m_ActiveUserId)
    {
        if (SGS_BehaviorManager* manager = Behavior_GetManager()) manager->BehaviorManager_PlayIdleDefault(0);
    }
    else if (ownId == previous->m_PassiveUserId)
    {
        if (EMB_Animation* embed = Behavior_GetAnimationEmbed(1))
            embed->Animation_Play(
                Behavior_GetDefaultAnimation(Animation::MODE_NONE, Animation::START_DEFAULT), 0);
    }
}

void SGS_UserPairAnim::OnPartnerDeletedImplementation(const EVS_RecordT<>&)
{
    // Disconnected first, since the idle started below could otherwise arrive as the pair's
    // regular end and ask for idle a second time.
    m_EndHandler.Handler_DisconnectAll();
    m_PartnerHandler.Handler_DisconnectAll();
    if (SGS_BehaviorManager* manager = Behavior_GetManager())
        manager->BehaviorManager_PlayIdleDefault(Behavior_IsOwnAvatar() ? 0 : 1);
}

void SGS_UserPairAnim::OnAppletDeletedImplementation(const EVS_RecordT<SGS_Scene*>& record)
{
    if (!Behavior_IsOwnAvatar()) return;
    SGS_Scene* scene = Behavior_GetScene();
    if (scene && record.Arg<0>() == scene) UserPairAnim_SendAbortAnswer();
}

// ---- avatar ----

int32_t SGS_User::User_GetPairAnimationReachability()
{
    // 0 means no own avatar, 2 no way to this avatar and 3 reachable. Applet types other than 4
    // give 3 without a test; for type 4 the walk text goes to a scratch buffer just to learn
    // whether a walk exists.
    SGS_Scene* scene = Member_GetScene();
    SGS_User* own = scene ? scene->Scene_GetLocalUser() : nullptr;
    if (!own) return 0;
    if (scene->Scene_GetAppletType() != 4) return 3;
    MOS_StringT<24, 1> text;
    return own->Body_WriteWalkText(Body_GetWorld().origin, 1.0f, 1, 1, text, nullptr) ? 3 : 2;
}
