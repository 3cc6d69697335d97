/*
 * Keeps buddies as direct children of the list node, each named by the decimal user id, and every
 * single-buddy operation starts with that look-up. Only adding creates a node; presence and
 * profile updates need an existing one and log a warning otherwise. The list raises no events of
 * its own.
 */
#include "presence/sgp_buddy_list.h"

#include "presence/sgd_nodes.h"
#include "presence/sgd_user.h"

RTTI_DEFINE_CLASS(SGP_BuddyList, "SGP_BuddyList", DAB_Node)

namespace
{
void SgpBuddyListNotFound(const char* method, int32_t userId)
{
    MOS_StringT<24, 1> line(u"node not found, id = ");
    line += SGD_Decimal(userId);
    SGD_LogWarning(SGP_BuddyList::GetStaticClass(), method, MOS_StringTemp(line));
}
} // namespace

SGP_BuddyList::SGP_BuddyList()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_BuddyList::~SGP_BuddyList()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGD_User* SGP_BuddyList::BuddyList_FindBuddy(int32_t userId) const
{
    return SGD_FindChild<SGD_User>(this, MOS_StringTemp(SGD_Decimal(userId)));
}

void SGP_BuddyList::BuddyList_AddBuddy(int32_t userId, const Text& name, int32_t fstate, int32_t tstate,
                                       const Text& imageURL, const Text& country, int32_t gender, int32_t afid,
                                       const Text& displayName)
{
    SGD_User* buddy = BuddyList_FindBuddy(userId);
    if (!buddy)
    {
        buddy = SGD_CreateFromTemplate<SGD_User>(this, u"data.template.user", MOS_StringTemp(SGD_Decimal(userId)));
        if (!buddy) return;
        Node_ChildAttach(buddy);
    }
    // Values this call does not receive go to User_Set as -1, 0 or an empty text, also for a buddy
    // who is already in the list.
    buddy->User_Set(userId, name, fstate, tstate, 0, imageURL, -1, -1, gender, country, Text(), afid, 0, 0, 0,
                    displayName);
}

int32_t SGP_BuddyList::BuddyList_RemoveBuddy(int32_t userId)
{
    SGD_User* buddy = BuddyList_FindBuddy(userId);
    // Removing an unknown buddy is not logged; the 0 is the only sign.
    if (!buddy) return 0;
    SGD_DeleteNode(buddy);
    return 1;
}

void SGP_BuddyList::BuddyList_Clear()
{
    SGD_DeleteChildren(this);
}

int32_t SGP_BuddyList::BuddyList_SetBuddyPresence(int32_t userId, int32_t state, int32_t& oldState)
{
    SGD_User* buddy = BuddyList_FindBuddy(userId);
    if (!buddy)
    {
        SgpBuddyListNotFound("SGP_BuddyList::BuddyList_SetBuddyPresence", userId);
        return 0;
    }
    // Written as soon as the buddy is found, so it is valid even when the result is 0 for an
    // unchanged state; for an unknown buddy it is left untouched. Going from state 1 to 2 returns
    // 1 with oldState 1, and repeating the call returns 0 with oldState 2.
    oldState = buddy->m_PresenceState;
    if (state == oldState) return 0;
    buddy->User_SetPresenceState(state);
    return 1;
}

void SGP_BuddyList::BuddyList_UpdateBuddy(int32_t userId, int32_t avatarId, int32_t avatarTemplateId,
                                          const Text& imageURL, int32_t acg, int32_t acp, int32_t gender,
                                          const Text& country, const Text& motto, int32_t afid, int32_t djLevel,
                                          int32_t xpLevel, int32_t xpCount, const Text& displayName)
{
    SGD_User* buddy = BuddyList_FindBuddy(userId);
    // An unknown buddy is not created, as this call carries no user name to give a new node.
    if (!buddy)
    {
        SgpBuddyListNotFound("SGP_BuddyList::BuddyList_UpdateBuddy", userId);
        return;
    }
    buddy->User_Update(avatarId, avatarTemplateId, imageURL, -1, -1, acg, acp, gender, country, motto, afid, djLevel,
                       xpLevel, xpCount, displayName);
}
