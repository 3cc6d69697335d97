// The user's inventory as a presence data node: the owned items below "itemlist", each named by its
// decimal item id. Only the look-up lives here until the presence data comes whole. Main thread
// only.
#pragma once

#include "data/dab_node.h"

#include <cstdint>

class SGD_Object;

class SGP_Inventory : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_Inventory)

public:
    SGP_Inventory();
    ~SGP_Inventory() override;

    // The owned item of the id; null when absent.
    SGD_Object* Inventory_FindItem(int32_t itemId) const;
};
