#include "presence/sgp_inventory.h"

#include "presence/sgd_object.h"
#include "presence/sgp_roster.h"

RTTI_DEFINE_CLASS(SGP_Inventory, "SGP_Inventory", DAB_Node)

SGP_Inventory::SGP_Inventory()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_Inventory::~SGP_Inventory()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGD_Object* SGP_Inventory::Inventory_FindItem(int32_t itemId) const
{
    return SGP_FindChildById<SGD_Object>(this, u"itemlist", itemId);
}
