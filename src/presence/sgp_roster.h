// The user's buddy roster as a presence data node: the buddies below "buddylist", each named by
// its decimal user id. Only the look-up lives here until the presence data comes whole. Main
// thread only.
#pragma once

#include "data/dab_node.h"
#include "presence/sgd_nodes.h"

#include <cstdint>

class SGD_User;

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
    SGP_Roster();
    ~SGP_Roster() override;

    // The buddy of the user id; null when absent, also for a null roster.
    static SGD_User* Roster_FindBuddy(const SGP_Roster* roster, int32_t userId);
};
