// The inventory's grouped listings over the items' meta texts as the presence server sends them:
// the input, split at its first NUL, gives the template meta and the meta of three copies of one
// template; every listing runs over them.
#include "fuzz_common.h"
#include "presence/sgd_object.h"
#include "presence/sgp_inventory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    std::u16string texts[2];
    FuzzSplitAtNul(data, size, texts);
    SGP_Inventory inventory;
    DAB_Node itemList;
    itemList.Node_SetName(u"itemlist");
    inventory.Node_ChildAttach(&itemList);
    SGD_Object items[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        const std::u16string name(1, char16_t(u'1' + i));
        items[i].Node_SetName(MOS_StringTemp(name.c_str()));
        items[i].m_ObjectId = i + 1;
        items[i].m_TemplateId = 5;
        items[i].m_Type = MOS_StringT<24, 1>(u"wear");
        items[i].m_SlotNames = MOS_StringT<24, 1>(u"hat");
        items[i].m_RoomId = 0;
        items[i].Object_SetTemplateMetaText(MOS_StringT<24, 1>(texts[i == 1 ? 1 : 0].c_str()));
        items[i].m_Meta = MOS_StringT<24, 1>(texts[1].c_str());
        itemList.Node_ChildAttach(&items[i]);
    }
    std::vector<SGD_Object*> out;
    inventory.Inventory_GetFilteredItems(out, MOS_StringT<24, 1>(), -1, SGP_Inventory::ANY_KIND, 1, 1, 1);
    inventory.Inventory_GetWearablesBySlots(out, {MOS_StringT<24, 1>(u"hat")});
    for (SGD_Object& item : items) itemList.Node_ChildDetach(&item);
    inventory.Node_ChildDetach(&itemList);
    return 0;
}
