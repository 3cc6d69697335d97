// The pair animations that wait for the own avatar: requests (pair animations announced by another
// user's walking avatar, to be played by the own avatar) and answers (pair-animation chat messages
// addressed to the own user, which start the own avatar's pair-animation behaviour once they carry
// their animation name). Nothing starts while the own avatar is busy, and at most one entry is
// looked at every 0.3 s, alternating between the two queues. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"
#include "scene/embeds/emb_animation_request.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

class SGS_Scene;
class SGS_User;
class SGS_Visual;

class SGS_UserPairAnimQueues : public RTTI_Node
{
    RTTI_DECLARE_CLASS(SGS_UserPairAnimQueues)

public:
    using Animation = EMB_AnimationRequest;
    using Text = MOS_StringT<24, 1>;

    static constexpr float kCheckPeriod = 0.3f;
    // Answers held at most.
    static constexpr size_t kMaxAnswers = 64;

    // A pair animation for the own avatar. Its target name holds the unique id "uid-<counter>".
    struct Request
    {
        // Copies the animation; the initiator is the scene's user of its first user id.
        Request(SGS_Scene* scene, const Animation& animation);

        Animation m_Animation;
        RTTI_Reference<SGS_User> m_Initiator;
        // Application time in seconds; DBL_MAX until the request was started.
        double m_Expiry = DBL_MAX;
    };

    // A pair-animation chat message addressed to the own user.
    struct Answer
    {
        uint64_t m_ChatMessageId = 0;
        int32_t m_UserId = 0;
        RTTI_Reference<SGS_User> m_User;
        Text m_AnimationName; // empty until known
    };

    explicit SGS_UserPairAnimQueues(float requestLifetime);
    ~SGS_UserPairAnimQueues() override;

    // Every tick with the own avatar: the next check time, or 0 when nothing was started.
    float PairAnimQueues_Update(SGS_Visual* ownVisual);
    // Appends the request when its initiator exists, else deletes it.
    void PairAnimQueues_AddRequest(std::unique_ptr<Request> request);
    // After purging: the index of the request with that id, or -1.
    int32_t PairAnimQueues_FindRequest(const MOS_StringTemp& id);
    // After purging: deletes the requests whose first user has the id; whether any was.
    bool PairAnimQueues_RemoveRequestsFromUser(int32_t userId);
    // A new unnamed answer for the scene's user of the id (true and nothing new for an id already
    // held); false (nothing kept) without that user or with the queue full.
    bool PairAnimQueues_AddAnswer(SGS_Scene* scene, uint64_t chatMessageId, int32_t userId);
    // Names the answer (named answers first, in naming order); an empty name deletes it. False
    // when no answer has the id.
    bool PairAnimQueues_SetAnswerAnimation(uint64_t chatMessageId, const Text& name);
    void PairAnimQueues_DropAnswer(uint64_t chatMessageId);

    const std::vector<std::unique_ptr<Request>>& PairAnimQueues_GetRequests() const { return m_Requests; }
    const std::vector<std::unique_ptr<Answer>>& PairAnimQueues_GetAnswers() const { return m_Answers; }
    float PairAnimQueues_GetNextCheckTime() const { return m_NextCheckTime; }

    void OnAnimationStartedImplementation(const EVS_RecordT<const Animation*, const Animation*>& record);

private:
    // Drop the requests whose initiator left or whose lifetime ran out, and the answers whose user
    // left.
    void PairAnimQueues_PurgeRequests();
    void PairAnimQueues_PurgeAnswers();
    // Whether a request or an answer was started.
    bool PairAnimQueues_ProcessRequests(SGS_Visual* ownVisual);
    bool PairAnimQueues_ProcessAnswers(SGS_Visual* ownVisual);

    EVS_HandlerTemplate<SGS_UserPairAnimQueues> m_Handler;
    float m_RequestLifetime;
    std::vector<std::unique_ptr<Request>> m_Requests;
    std::vector<std::unique_ptr<Answer>> m_Answers;
    float m_NextCheckTime = FLT_MAX;
    // 1: the next check looks at the requests; 0: at the answers.
    int32_t m_Turn = 1;
};
