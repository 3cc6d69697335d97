// The pair-animation behaviour: on the asked user's client the own avatar follows the partner to a
// spot 0.75 from it, announces that it is ready with the pair animation (state 3) and waits; the
// partner's client sees that message, queues the animation for its own avatar and plays it on both.
// When the animation starts on the own avatar the chat message is marked "played"; when the
// behaviour gives up first the chat message is answered with the reason. Main thread only.
#pragma once

#include "scene/behaviors/sgs_user_follow.h"

#include <cstdint>

class SGS_Scene;

class SGS_UserPairAnim : public SGS_UserFollow
{
    RTTI_DECLARE_CLASS(SGS_UserPairAnim)

public:
    // Message states added to the follow's.
    enum : int32_t
    {
        STATE_READY = 3, // carries the pair animation
        STATE_NOT_READY = 4,
    };

    // Status flags.
    enum : uint32_t
    {
        PAIR_STARTED = 0x1,  // the pair animation started on the own avatar
        PAIR_ANSWERED = 0x2, // the abort answer was given
    };

    static constexpr uint64_t kNoChatMessage = UINT64_MAX;

    SGS_UserPairAnim();
    ~SGS_UserPairAnim() override;

    // Follows the partner user and keeps the pair animation of the name (the own user first) for
    // the chat message of the id. False without partner, for a partner without user data, when the
    // follow cannot start or for a name that is no pair animation.
    bool UserPairAnim_Start(uint64_t chatMessageId, int32_t partnerUserId, const Text& name);
    // Status 0, no chat message, no pair animation, every handler disconnected.
    void UserPairAnim_Reset();
    // On the partner's client: queues (ready) or removes the walker's request for the own avatar.
    void UserPairAnim_UpdateRequests(bool ready);
    // At most once, before the animation started: answers the chat message with the reason.
    void UserPairAnim_SendAbortAnswer();

    int32_t Behavior_CheckAnimation(const Animation& animation) override;
    int32_t Behavior_OnMessage() override;
    void Behavior_Stop() override;
    void UserWalk_OnMotionCompleted() override;
    void UserFollow_OnFollowEvent(FOLLOW_EVENT event) override;

    uint32_t UserPairAnim_GetStatus() const { return m_Status; }
    const Animation& UserPairAnim_GetPairAnimation() const { return m_PairAnimation; }
    uint64_t UserPairAnim_GetChatMessageId() const { return m_ChatMessageId; }

    // ---- handlers ----
    void OnStartImplementation(const EVS_RecordT<const Animation*, const Animation*>& record);
    void OnEndImplementation(const EVS_RecordT<const Animation*, const Animation*>& record);
    void OnPartnerDeletedImplementation(const EVS_RecordT<>& record);
    void OnAppletDeletedImplementation(const EVS_RecordT<SGS_Scene*>& record);

protected:
    EVS_HandlerTemplate<SGS_UserPairAnim> m_StartHandler;
    EVS_HandlerTemplate<SGS_UserPairAnim> m_EndHandler;
    EVS_HandlerTemplate<SGS_UserPairAnim> m_PartnerHandler;
    EVS_HandlerTemplate<SGS_UserPairAnim> m_AppletHandler;
    uint32_t m_Status = 0;
    Animation m_PairAnimation;
    uint64_t m_ChatMessageId = kNoChatMessage;
};
