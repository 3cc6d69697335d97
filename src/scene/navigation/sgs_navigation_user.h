// The user navigation: the invisible member of a chat room that moves the own avatar. So far it
// carries the pair-animation queues: it feeds them the pair-animation chat messages addressed to
// the own user and steps them with the scene. Main thread only.
#pragma once

#include "scene/behaviors/sgs_user_pair_anim_queues.h"
#include "scene/sgs_member.h"

#include <cstdint>

class SGS_Scene;
class SGS_User;

class SGS_NavigationUser : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_NavigationUser)

public:
    using Text = MOS_StringT<24, 1>;

    // Lifetime of a started pair-animation request, in seconds.
    static constexpr float kRequestLifetime = 10.0f;

    SGS_NavigationUser();
    ~SGS_NavigationUser() override;

    // The avatar this member moves: the member when it is an SGS_User, else none.
    void NavigationUser_SetUser(SGS_Member* member);
    SGS_User* NavigationUser_GetUser() const;
    // Starts simulating and connects the scene's step and the room session's pair-animation chat
    // messages.
    void NavigationUser_Start();
    SGS_UserPairAnimQueues& NavigationUser_GetPairAnimQueues() { return m_PairAnimQueues; }

    // The scene's member of this class named "navigationuser"; null when there is none.
    static SGS_NavigationUser* NavigationUser_Of(SGS_Scene* scene);
    // The process-wide pick count shared by every scene: 0 until set. The navigation acts on a
    // pick only once the count passes 1; windows that took a press set it so that the press does
    // not also walk.
    static uint32_t& GetStaticPickCount();

    // Chat message id, type, addressed user id, other user id, value, text: types 11 (an answer),
    // 12 (its animation name) and 13 (dropped) addressed to the own user.
    void OnPairAnimChatMessageReceivedImplementation(
        const EVS_RecordT<uint64_t, int32_t, int32_t, int32_t, int32_t, Text>& record);
    void OnSceneStepImplementation(const EVS_RecordT<>& record);

private:
    EVS_HandlerTemplate<SGS_NavigationUser> m_PairAnimHandler;
    EVS_HandlerTemplate<SGS_NavigationUser> m_StepHandler;
    RTTI_Reference<SGS_User> m_User;
    SGS_UserPairAnimQueues m_PairAnimQueues;
};

// Sets the navigation's pick count: 0 for a non-zero flag, else 2. The scene is not used.
void SGS_SetNavigationPickCount(SGS_Scene* scene, int32_t flag);
