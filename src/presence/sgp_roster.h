// The user's buddy roster as a presence data node: the buddy list "buddylist" below it, whose
// children are the buddies named by their decimal user ids. Every buddy-list edit made through the
// roster is announced with RosterChanged; the counts and online reports answer the interface's
// questions. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"
#include "presence/sgd_nodes.h"
#include "runtime/evs_event.h"

#include <cstdint>

namespace EVS_Tag
{
struct RosterChanged;
struct InvitationSent;
struct InvitationReceived;
struct NumOfInvitationsReceived;
struct NumOfOnlineBuddys;
struct OnlineBuddyEvent;
} // namespace EVS_Tag

class SGD_User;
class SGP_BuddyList;

// The child of the list node below the owner named by the decimal id, when it is of the class.
template <class T> T* SGP_FindChildById(const DAB_Node* owner, const char16_t* list, int32_t id)
{
    const DAB_Node* parent = owner ? owner->Node_GetChild(MOS_StringTemp(list), 0) : nullptr;
    return SGD_FindChild<T>(parent, MOS_StringTemp(SGD_Decimal(id)));
}

class SGP_Roster : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_Roster)

public:
    using Text = MOS_StringT<24, 1>;

    SGP_Roster();
    ~SGP_Roster() override;

    // The child "buddylist" when it is an SGP_BuddyList.
    SGP_BuddyList* Roster_GetBuddyList() const;
    // The buddy of the user id; null when absent, also for a null roster.
    static SGD_User* Roster_FindBuddy(const SGP_Roster* roster, int32_t userId);
    // The first buddy in attach order whose name equals the text, A to Z folded; null when none.
    SGD_User* Roster_FindBuddyByName(const MOS_StringTemp& name) const;

    // Adds or refreshes the buddy (no image, country, gender 0, afid 0); RosterChanged, then
    // InvitationSent for fstate 1 with tstate 0.
    void Roster_UpdateBuddy(int32_t userId, const Text& name, int32_t fstate, int32_t tstate,
                            const Text& displayName);
    // Adds or refreshes the user as a mutual buddy; RosterChanged.
    void Roster_AddMutualBuddy(int32_t userId, const Text& name, const Text& imageURL, const Text& displayName);
    // RosterChanged only when a buddy was deleted.
    void Roster_RemoveBuddy(int32_t userId);
    // 1 with RosterChanged when the stored state changed; 0 for state -1 and an unchanged state.
    int32_t Roster_SetBuddyPresence(int32_t userId, int32_t state, int32_t& oldState);
    // A partial record of the buddy; RosterChanged also for an unknown user (the list logs it).
    void Roster_UpdateBuddyData(int32_t userId, int32_t avatarId, int32_t avatarTemplateId, const Text& imageURL,
                                int32_t acg, int32_t acp, int32_t gender, const Text& country, const Text& motto,
                                int32_t afid, int32_t djLevel, int32_t xpLevel, int32_t xpCount,
                                const Text& displayName);
    // Deletes every buddy (at the end of the frame); RosterChanged(0).
    void Roster_Clear();
    // Clears every buddy's observed mark; no event.
    void Roster_ClearObserved();
    // The mutual buddies online, and the invitations received (fstate 0, tstate 1); each fires
    // its count only when it is above 0.
    void Roster_CountOnlineBuddies();
    void Roster_CountInvitationsReceived();
    // OnlineBuddyEvent for every mutual buddy online, in attach order.
    void Roster_ReportOnlineBuddies();

    // ---- events, in their order ----
    // The changed buddy's user id; 0 after clearing.
    EVS_Event1<int32_t, SGP_Roster, EVS_Tag::RosterChanged> RosterChanged;
    EVS_Event1<int32_t, SGP_Roster, EVS_Tag::InvitationSent> InvitationSent;
    EVS_Event1<int32_t, SGP_Roster, EVS_Tag::InvitationReceived> InvitationReceived;
    EVS_Event1<int32_t, SGP_Roster, EVS_Tag::NumOfInvitationsReceived> NumOfInvitationsReceived;
    EVS_Event1<int32_t, SGP_Roster, EVS_Tag::NumOfOnlineBuddys> NumOfOnlineBuddys;
    EVS_Event1<int32_t, SGP_Roster, EVS_Tag::OnlineBuddyEvent> OnlineBuddyEvent;
};
