/*
 * Fronts the child node "buddylist", which holds the users: changes are passed on to that list,
 * then announced through the roster's own events with the user id. The list is looked up by name
 * on each call and not cached, so a missing list makes a change do nothing, though several methods
 * still raise RosterChanged. The counting and reporting methods walk the users and answer through
 * events instead of return values.
 */
#include "presence/sgp_roster.h"

#include "presence/sgd_nodes.h"
#include "presence/sgd_user.h"
#include "presence/sgp_buddy_list.h"

RTTI_DEFINE_CLASS(SGP_Roster, "SGP_Roster", DAB_Node)

namespace
{
// Both sides must have the relation and the presence must be above 0: relations 1 and 1 with
// presence 0 do not count as online.
bool RosterIsMutualOnline(const SGD_User* buddy)
{
    return buddy->m_Relation == 1 && buddy->m_ReverseRelation == 1 && buddy->m_PresenceState > 0;
}

// Calls the function for every user node of the buddy list, in attach order.
template <class F> void RosterForEachBuddy(const SGP_Roster& roster, F&& function)
{
    SGD_ForEachChildOf<SGD_User>(roster.Roster_GetBuddyList(),
                                 [&function](SGD_User* user) { function(*user); });
}
} // namespace

SGP_Roster::SGP_Roster()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_Roster::~SGP_Roster()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGP_BuddyList* SGP_Roster::Roster_GetBuddyList() const
{
    return SGD_FindChild<SGP_BuddyList>(this, MOS_StringTemp(u"buddylist"));
}

SGD_User* SGP_Roster::Roster_FindBuddy(const SGP_Roster* roster, int32_t userId)
{
    return SGP_FindChildById<SGD_User>(roster, u"buddylist", userId);
}

SGD_User* SGP_Roster::Roster_FindBuddyByName(const MOS_StringTemp& name) const
{
    SGD_User* found = nullptr;
    RosterForEachBuddy(*this,
                       [&](SGD_User& buddy)
                       {
                           // The walk has no early exit, so the test on found keeps the first
                           // match. Case is ignored but the lengths must agree: "ann" finds "Ann",
                           // not "Anna".
                           if (!found && buddy.m_Name.StringMemory_GetLength() == name.m_Length &&
                               MOS_StringTemp(buddy.m_Name).StringTemp_CompareNoCase(name) == 0) found = &buddy;
                       });
    return found;
}

void SGP_Roster::Roster_UpdateBuddy(int32_t userId, const Text& name, int32_t fstate, int32_t tstate,
                                    const Text& displayName)
{
    if (SGP_BuddyList* list = Roster_GetBuddyList())
        list->BuddyList_AddBuddy(userId, name, fstate, tstate, Text(), Text(), 0, 0, displayName);
    // Raised even when there is no list to change.
    RosterChanged.Event_Fire(userId);
    // States 1 and 0 are a one-sided relation, an invitation still open; 1 and 1 raise
    // RosterChanged alone.
    if (fstate == 1 && tstate == 0) InvitationSent.Event_Fire(userId);
}

void SGP_Roster::Roster_AddMutualBuddy(int32_t userId, const Text& name, const Text& imageURL,
                                       const Text& displayName)
{
    // Both states are passed as 1, so the buddy is mutual at once and no InvitationSent is raised.
    if (SGP_BuddyList* list = Roster_GetBuddyList())
        list->BuddyList_AddBuddy(userId, name, 1, 1, imageURL, Text(), 0, 0, displayName);
    RosterChanged.Event_Fire(userId);
}

void SGP_Roster::Roster_RemoveBuddy(int32_t userId)
{
    SGP_BuddyList* list = Roster_GetBuddyList();
    // Removing an id the list does not report as removed stays silent, unlike the update methods,
    // which always fire.
    if (list && list->BuddyList_RemoveBuddy(userId)) RosterChanged.Event_Fire(userId);
}

int32_t SGP_Roster::Roster_SetBuddyPresence(int32_t userId, int32_t state, int32_t& oldState)
{
    // A state of -1 changes nothing. On this return, or without a list, oldState is left as the
    // caller set it, so read it only after a result of 1.
    if (state == -1) return 0;
    SGP_BuddyList* list = Roster_GetBuddyList();
    if (!list || !list->BuddyList_SetBuddyPresence(userId, state, oldState)) return 0;
    RosterChanged.Event_Fire(userId);
    return 1;
}

void SGP_Roster::Roster_UpdateBuddyData(int32_t userId, int32_t avatarId, int32_t avatarTemplateId,
                                        const Text& imageURL, int32_t acg, int32_t acp, int32_t gender,
                                        const Text& country, const Text& motto, int32_t afid, int32_t djLevel,
                                        int32_t xpLevel, int32_t xpCount, const Text& displayName)
{
    if (SGP_BuddyList* list = Roster_GetBuddyList())
        list->BuddyList_UpdateBuddy(userId, avatarId, avatarTemplateId, imageURL, acg, acp, gender, country, motto,
                                    afid, djLevel, xpLevel, xpCount, displayName);
    RosterChanged.Event_Fire(userId);
}

void SGP_Roster::Roster_Clear()
{
    if (SGP_BuddyList* list = Roster_GetBuddyList()) list->BuddyList_Clear();
    // The id 0 stands for the roster as a whole, so handlers must not look it up as a buddy.
    RosterChanged.Event_Fire(0);
}

void SGP_Roster::Roster_ClearObserved()
{
    // Clears this one bit and leaves the other user flags as they are; no event is raised.
    RosterForEachBuddy(*this, [](SGD_User& buddy) { buddy.m_UserFlags &= ~uint32_t(SGD_User::UF_OBSERVED); });
}

void SGP_Roster::Roster_CountOnlineBuddies()
{
    int32_t count = 0;
    RosterForEachBuddy(*this, [&](SGD_User& buddy) { count += RosterIsMutualOnline(&buddy) ? 1 : 0; });
    // A count of 0 is not announced, so listeners hear nothing when no buddy is online.
    if (count > 0) NumOfOnlineBuddys.Event_Fire(count);
}

void SGP_Roster::Roster_CountInvitationsReceived()
{
    int32_t count = 0;
    // Counts users who have the relation to us while ours is still 0. Pairs of own and reverse
    // relation (0,1), (1,1), (0,1) give 2.
    RosterForEachBuddy(*this,
                       [&](SGD_User& buddy)
                       { count += buddy.m_Relation == 0 && buddy.m_ReverseRelation == 1 ? 1 : 0; });
    if (count > 0) NumOfInvitationsReceived.Event_Fire(count);
}

void SGP_Roster::Roster_ReportOnlineBuddies()
{
    RosterForEachBuddy(*this,
                       [&](SGD_User& buddy)
                       {
                           // Fires once per online buddy during the walk, so handlers run before
                           // the later buddies are tested.
                           if (RosterIsMutualOnline(&buddy)) OnlineBuddyEvent.Event_Fire(buddy.m_UserId);
                       });
}
