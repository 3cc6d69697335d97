// The buddy list: the roster's "buddylist" node, whose children are the buddies' user nodes named
// by their decimal user ids. The list's edits are the only way buddy nodes are made and refreshed.
// Main thread only.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"

#include <cstdint>

class SGD_User;

class SGP_BuddyList : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_BuddyList)

public:
    using Text = MOS_StringT<24, 1>;

    SGP_BuddyList();
    ~SGP_BuddyList() override;

    // The child named by the decimal id when it is a user node; else null.
    SGD_User* BuddyList_FindBuddy(int32_t userId) const;
    // Makes the buddy from "data.template.user" when missing, then fills it as a new record
    // (avatar template 0, acg and acp -1, no motto, levels 0).
    void BuddyList_AddBuddy(int32_t userId, const Text& name, int32_t fstate, int32_t tstate, const Text& imageURL,
                            const Text& country, int32_t gender, int32_t afid, const Text& displayName);
    // 1 when a buddy was deleted (at the end of the frame), else 0.
    int32_t BuddyList_RemoveBuddy(int32_t userId);
    // Deletes every buddy at the end of the frame; the list stays.
    void BuddyList_Clear();
    // Reports the buddy's stored state in oldState and sets the new one; 1 only when it changed.
    // An unknown id is logged and leaves oldState unwritten.
    int32_t BuddyList_SetBuddyPresence(int32_t userId, int32_t state, int32_t& oldState);
    // A partial record of the buddy; a buddy's credits are never changed.
    void BuddyList_UpdateBuddy(int32_t userId, int32_t avatarId, int32_t avatarTemplateId, const Text& imageURL,
                               int32_t acg, int32_t acp, int32_t gender, const Text& country, const Text& motto,
                               int32_t afid, int32_t djLevel, int32_t xpLevel, int32_t xpCount,
                               const Text& displayName);
};
