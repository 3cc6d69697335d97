/*
 * Keeps two queues for the own avatar: pair animations that ready walkers want to play with it,
 * and chat messages it has still to act on. PairAnimQueues_Update takes them in turn: an answer
 * becomes a pair behaviour that walks the avatar to the other user, a request is played through
 * the behaviour manager. A played request stays queued with an expiry and blocks the others until
 * the AnimationStarted handler sees its animation replaced or the expiry passes. Entries whose
 * user is gone are purged along the way.
 */
#include "scene/behaviors/sgs_user_pair_anim_queues.h"

#include "platform/os_time.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_pair_anim.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_room_session.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_clock.h"

RTTI_DEFINE_CLASS(SGS_UserPairAnimQueues, "SGS_UserPairAnimQueues", RTTI_Node)

namespace
{
// Application time in seconds.
double QueuesNow()
{
    double seconds = 0.0;
    return SGS_SceneClock::SceneClock_Read(seconds) ? seconds : OS_GetApplicationSeconds();
}

// Process-wide: every request gets the next number.
uint32_t QueuesNextRequestNumber()
{
    static uint32_t counter = 0;
    return counter++;
}

bool QueuesIdEquals(const EMB_AnimationRequest& animation, const MOS_StringTemp& id)
{
    return MOS_StringTemp(animation.m_Target).StringTemp_IsEqual(id);
}

bool QueuesEmbedHoldsPair(SGS_Visual* visual)
{
    EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(visual, 0);
    return embed && embed->Animation_IsPairPlaying();
}
} // namespace

SGS_UserPairAnimQueues::Request::Request(SGS_Scene* scene, const Animation& animation)
    : m_Animation(animation)
{
    if (scene) m_Initiator = scene->Scene_FindUserById(animation.m_ActiveUserId);
    // The id replaces the target text in the request's own copy, so a started animation can be
    // matched to its request later. The first one in the process is "uid-0".
    Text id(u"uid-");
    id += Text(QueuesNextRequestNumber());
    m_Animation.m_Target = id;
}

SGS_UserPairAnimQueues::SGS_UserPairAnimQueues(float requestLifetime) : m_RequestLifetime(requestLifetime)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_UserPairAnimQueues::~SGS_UserPairAnimQueues()
{
    m_Handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_UserPairAnimQueues::PairAnimQueues_PurgeRequests()
{
    const double now = QueuesNow();
    for (size_t i = 0; i < m_Requests.size();)
    {
        const Request& request = *m_Requests[i];
        // DBL_MAX marks a request not yet played. With a lifetime of 30, one played at 100 expires
        // at 130: it is still kept at 130 and dropped by the first purge after that.
        if (!request.m_Initiator.Get() || (request.m_Expiry != DBL_MAX && request.m_Expiry < now))
            m_Requests.erase(m_Requests.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void SGS_UserPairAnimQueues::PairAnimQueues_PurgeAnswers()
{
    for (size_t i = 0; i < m_Answers.size();)
    {
        if (!m_Answers[i]->m_User.Get())
            m_Answers.erase(m_Answers.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

float SGS_UserPairAnimQueues::PairAnimQueues_Update(SGS_Visual* ownVisual)
{
    SGS_Scene* scene = ownVisual ? ownVisual->Member_GetScene() : nullptr;
    const float sceneTime = scene ? scene->Scene_GetTime() : 0.0f;
    // A check is due once the scene time reaches m_NextCheckTime, or when that is FLT_MAX. The
    // turn flips on each due call even if nothing starts, so an idle queue does not hold up the
    // other. When nothing starts the result is 0 and m_NextCheckTime stays as it was, leaving the
    // next call due as well.
    if (m_NextCheckTime != FLT_MAX && m_NextCheckTime > sceneTime) return m_NextCheckTime;
    const int32_t turn = m_Turn;
    m_Turn = turn ? 0 : 1;
    const bool started =
        turn ? PairAnimQueues_ProcessRequests(ownVisual) : PairAnimQueues_ProcessAnswers(ownVisual);
    if (!started) return 0.0f;
    m_NextCheckTime = sceneTime + kCheckPeriod;
    return m_NextCheckTime;
}

bool SGS_UserPairAnimQueues::PairAnimQueues_ProcessRequests(SGS_Visual* ownVisual)
{
    if (!ownVisual || m_Requests.empty()) return false;
    if (QueuesEmbedHoldsPair(ownVisual)) return false;
    SGS_Behavior* active = ownVisual->Visual_GetActiveBehavior();
    if (!active) return false;
    // The own avatar stands in for both users: this animation just asks the active behaviour
    // whether it would take a pair now and is not played.
    const Animation test =
        Animation::Animation_ForPair(ownVisual, ownVisual, Text(u"pair-test"), Animation::MODE_NONE, 0, 0,
                                     1.0f, Animation::kUnsetPhase, Animation::kDefaultBlendTime, Text());
    if (active->Behavior_CheckAnimation(test) != 1) return false;
    // Purged first: a started request that outlived its lifetime no longer holds the queue.
    PairAnimQueues_PurgeRequests();
    // One request is in play at a time; the rest wait until it is removed or expires.
    for (const std::unique_ptr<Request>& request : m_Requests)
        if (request->m_Expiry != DBL_MAX) return false;
    if (m_Requests.empty()) return false;

    Request& first = *m_Requests.front();
    // Playing can change the queue and destroy the request, so the bare address is kept for the
    // comparison below. A request that could not be played is removed, and the next one gets its
    // turn.
    const Request* taken = &first;
    SGS_User* initiator = first.m_Initiator.Get();
    SGS_Behavior* initiatorActive = initiator ? initiator->Visual_GetActiveBehavior() : nullptr;
    SGS_BehaviorManager* manager = ownVisual->Visual_GetBehaviorManager();
    // The walker may have moved on since the request came in: it must still be in a pair behaviour
    // whose message is state 3.
    if (RTTI_IsKindOf(initiatorActive, SGS_UserPairAnim::GetStaticClass()) &&
        initiatorActive->Behavior_CheckAnimation(first.m_Animation) == 1 && manager)
    {
        first.m_Expiry = QueuesNow() + m_RequestLifetime;
        if (manager->BehaviorManager_PlayAnimation(first.m_Animation, 0))
        {
            if (EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(ownVisual, 0))
                EVS_Connect(embed->AnimationStarted, embed, this, m_Handler,
                            &SGS_UserPairAnimQueues::OnAnimationStartedImplementation);
            return true;
        }
    }
    // Playing may have changed the queue already.
    if (!m_Requests.empty() && m_Requests.front().get() == taken) m_Requests.erase(m_Requests.begin());
    return false;
}

bool SGS_UserPairAnimQueues::PairAnimQueues_ProcessAnswers(SGS_Visual* ownVisual)
{
    if (!ownVisual) return false;
    if (RTTI_IsKindOf(ownVisual->Visual_GetActiveBehavior(), SGS_UserPairAnim::GetStaticClass()))
        return false;
    // Waiting requests come first: their walkers have already announced that they are ready, while
    // an answer still has its walk ahead.
    if (QueuesEmbedHoldsPair(ownVisual) || !m_Requests.empty()) return false;
    PairAnimQueues_PurgeAnswers();
    // Named answers stand ahead of unnamed ones, so an unnamed front means that none can start.
    if (m_Answers.empty() || m_Answers.front()->m_AnimationName.StringMemory_IsEmpty()) return false;

    // Taken out before the start, so an answer is tried once whatever the result.
    std::unique_ptr<Answer> answer = std::move(m_Answers.front());
    m_Answers.erase(m_Answers.begin());
    SGS_Behavior* made = ownVisual->Visual_CreateBehavior(MOS_StringTemp(u"SGS_UserPairAnim"), 0);
    auto* pair = RTTI_IsKindOf(made, SGS_UserPairAnim::GetStaticClass())
                     ? static_cast<SGS_UserPairAnim*>(made)
                     : nullptr;
    if (!pair ||
        !pair->UserPairAnim_Start(answer->m_ChatMessageId, answer->m_UserId, answer->m_AnimationName))
    {
        if (SGS_BehaviorManager* manager = ownVisual->Visual_GetBehaviorManager())
            manager->BehaviorManager_PlayIdleDefault(0);
        SGS_Scene* scene = ownVisual->Member_GetScene();
        if (SGS_RoomSession* room =
                scene ? SGS_RoomSession::RoomSession_Of(scene->Scene_GetRoomController()) : nullptr)
            room->RoomSession_SendCommand(answer->m_ChatMessageId, Text(u"changedmind"));
    }
    // True also after a failed start, so PairAnimQueues_Update waits kCheckPeriod before the next
    // check.
    return true;
}

void SGS_UserPairAnimQueues::PairAnimQueues_AddRequest(std::unique_ptr<Request> request)
{
    if (request && request->m_Initiator.Get()) m_Requests.push_back(std::move(request));
}

int32_t SGS_UserPairAnimQueues::PairAnimQueues_FindRequest(const MOS_StringTemp& id)
{
    // Purging first can shift the entries, so an index from an earlier call may no longer hold.
    PairAnimQueues_PurgeRequests();
    for (size_t i = 0; i < m_Requests.size(); ++i)
        if (QueuesIdEquals(m_Requests[i]->m_Animation, id)) return static_cast<int32_t>(i);
    return -1;
}

bool SGS_UserPairAnimQueues::PairAnimQueues_RemoveRequestsFromUser(int32_t userId)
{
    PairAnimQueues_PurgeRequests();
    // Counted after the purge, so the result tells of this user's removed requests and not of
    // expired ones.
    const size_t before = m_Requests.size();
    for (size_t i = 0; i < m_Requests.size();)
    {
        if (m_Requests[i]->m_Animation.m_ActiveUserId == userId)
            m_Requests.erase(m_Requests.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    return m_Requests.size() != before;
}

bool SGS_UserPairAnimQueues::PairAnimQueues_AddAnswer(SGS_Scene* scene, uint64_t chatMessageId,
                                                      int32_t userId)
{
    SGS_User* user = scene ? scene->Scene_FindUserById(userId) : nullptr;
    if (!user) return false;
    // A chat message sent again is held once; the room cannot fill the queue without bound.
    for (const std::unique_ptr<Answer>& held : m_Answers)
        if (held->m_ChatMessageId == chatMessageId) return true;
    if (m_Answers.size() >= kMaxAnswers)
    {
        PairAnimQueues_PurgeAnswers();
        if (m_Answers.size() >= kMaxAnswers) return false;
    }
    auto answer = std::make_unique<Answer>();
    answer->m_ChatMessageId = chatMessageId;
    answer->m_UserId = userId;
    answer->m_User = user;
    m_Answers.push_back(std::move(answer));
    return true;
}

bool SGS_UserPairAnimQueues::PairAnimQueues_SetAnswerAnimation(uint64_t chatMessageId, const Text& name)
{
    PairAnimQueues_PurgeAnswers();
    auto found = m_Answers.begin();
    while (found != m_Answers.end() && (*found)->m_ChatMessageId != chatMessageId) ++found;
    if (found == m_Answers.end()) return false;
    std::unique_ptr<Answer> answer = std::move(*found);
    m_Answers.erase(found);
    if (name.StringMemory_IsEmpty()) return true;
    answer->m_AnimationName = name;
    // Inserted behind the leading named answers: with A named and B and C not, naming C gives A,
    // C, B. PairAnimQueues_ProcessAnswers relies on this order.
    auto unnamed = m_Answers.begin();
    while (unnamed != m_Answers.end() && !(*unnamed)->m_AnimationName.StringMemory_IsEmpty()) ++unnamed;
    m_Answers.insert(unnamed, std::move(answer));
    return true;
}

void SGS_UserPairAnimQueues::PairAnimQueues_DropAnswer(uint64_t chatMessageId)
{
    PairAnimQueues_SetAnswerAnimation(chatMessageId, Text());
}

void SGS_UserPairAnimQueues::OnAnimationStartedImplementation(
    const EVS_RecordT<const Animation*, const Animation*>& record)
{
    const Animation* previous = record.Arg<0>();
    const Animation* next = record.Arg<1>();
    if (previous)
    {
        // For a request uid-4, the event (idle, uid-4) keeps the handler, and (uid-4, idle) erases
        // the request and disconnects. The index is used at once, before the lookup of the next
        // animation purges again.
        const int32_t played = PairAnimQueues_FindRequest(MOS_StringTemp(previous->m_Target));
        if (played >= 0) m_Requests.erase(m_Requests.begin() + played);
    }
    if (next && PairAnimQueues_FindRequest(MOS_StringTemp(next->m_Target)) >= 0) return;
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (sender)
        m_Handler.Handler_DisconnectFromSender(sender);
    else
        m_Handler.Handler_DisconnectAll();
}
