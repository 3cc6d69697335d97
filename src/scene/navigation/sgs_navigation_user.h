// The user navigation: the invisible member of a chat room that moves the own avatar. A left click
// walks or turns it, takes a seat or uses a door; a drag of the own avatar turns it; "-randomwalk"
// lets it wander. It also carries the pair-animation queues: it feeds them the pair-animation chat
// messages addressed to the own user and steps them with the scene. Main thread only.
#pragma once

#include "base/mat_matrix3.h"
#include "base/mat_rng_uniform.h"
#include "scene/behaviors/sgs_user_pair_anim_queues.h"
#include "scene/sgs_member.h"

#include <cstdint>

class SGS_Scene;
class SGS_User;
class SGS_Visual;

namespace EVS_Tag
{
struct NavigationItemSet;
struct NavigationItemCleared;
} // namespace EVS_Tag

class SGS_NavigationUser : public SGS_Logic
{
    RTTI_DECLARE_CLASS(SGS_NavigationUser)

public:
    using Text = MOS_StringT<24, 1>;

    // Lifetime of a started pair-animation request, in seconds.
    static constexpr float kRequestLifetime = 10.0f;
    // The random walk's generator starts from this seed on every start.
    static constexpr uint32_t kRandomWalkSeed = 1;
    enum : uint32_t
    {
        FLAG_DRAGGING = 0x1,
        FLAG_RANDOM_WALK = 0x2,
    };

    // Offered to observers; fired by nothing here.
    EVS_Event0<SGS_NavigationUser, EVS_Tag::NavigationItemSet> NavigationItemSet;
    EVS_Event0<SGS_NavigationUser, EVS_Tag::NavigationItemCleared> NavigationItemCleared;

    SGS_NavigationUser();
    ~SGS_NavigationUser() override;

    // The avatar this member moves: the member when it is an SGS_User, else none.
    void NavigationUser_SetUser(SGS_Member* member);
    SGS_User* NavigationUser_GetUser() const;
    // Starts simulating and connects the scene's step and the room session's pair-animation chat
    // messages.
    void NavigationUser_Start();
    SGS_UserPairAnimQueues& NavigationUser_GetPairAnimQueues() { return m_PairAnimQueues; }

    // A left click (MemberSelected) on the member: walk, turn, seat or door.
    void NavigationUser_Pick(SGS_Member* member, int32_t transition, int32_t button);
    // A drag of the own avatar turns it.
    void NavigationUser_DragUser(SGS_Member* member, int32_t transition, int32_t button);
    void NavigationUser_TurnByMouse(float x);
    // The random walk's next step once its time has come.
    void NavigationUser_RandomWalkStep();
    // 1 for a shown avatar in a chat room that does not sit on a seat.
    static int32_t NavigationUser_IsTurnable(SGS_Member* visual);
    uint32_t NavigationUser_GetFlags() const { return m_Flags; }
    SGS_Visual* NavigationUser_GetSelectedVisual() const;
    float NavigationUser_GetNextWalkTime() const { return m_NextWalkTime; }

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
    void OnMemberSelectedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnMemberDraggedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);

private:
    // Walks to the point, or turns towards it when it is closer than 0.3 in the ground plane.
    bool NavigationUser_WalkOrTurn(const MAT_Vector3& target);
    // The seat rules of the DJ, quiz and slot behaviours: 1 when the pick is done (seat taken or a
    // refusal told), 0 when the avatar walks instead.
    int32_t NavigationUser_TakeSeat(SGS_Visual* seat, const MAT_Vector3& target, bool& told);
    // A mid-gesture or flat camera navigation of the scene's camera blocks clicks and drags.
    bool NavigationUser_IsCameraBusy() const;

    EVS_HandlerTemplate<SGS_NavigationUser> m_PairAnimHandler;
    EVS_HandlerTemplate<SGS_NavigationUser> m_SelectHandler;
    EVS_HandlerTemplate<SGS_NavigationUser> m_DragHandler;
    EVS_HandlerTemplate<SGS_NavigationUser> m_StepHandler;
    uint32_t m_Flags = 0;
    RTTI_Reference<SGS_User> m_User;
    MAT_Matrix3 m_DragRotation = MAT_Matrix3::GetStaticIdentity();
    float m_DragX = 0.0f;
    RTTI_Reference<SGS_Visual> m_Selected;
    SGS_UserPairAnimQueues m_PairAnimQueues;
    MAT_RNG_Uniform m_Random{kRandomWalkSeed};
    float m_NextWalkTime = -1.0f;
};

// Sets the navigation's pick count: 0 for a non-zero flag, else 2. The scene is not used.
void SGS_SetNavigationPickCount(SGS_Scene* scene, int32_t flag);
