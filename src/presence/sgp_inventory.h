// The user's inventory as a presence data node: the owned items below "itemlist", each named by its
// decimal item id. Item updates and deletions keep it current and announce every change; the
// galleries read it through the lookups and the two listings, which write each listed item's
// group count and grouped ids. Main thread, and the login thread while it holds the application
// lock.
#pragma once

#include "base/mos_string.h"
#include "data/dab_node.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace EVS_Tag
{
struct ItemRemoved;
struct SmileyPackRemoved;
struct InventoryChanged;
struct InventoryCleared;
struct ItemEquipped;
} // namespace EVS_Tag

class SGD_Object;
class SGS_ShopTemplate;

class SGP_Inventory : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGP_Inventory)

public:
    using Text = MOS_StringT<24, 1>;

    // The kind argument of the filtered listing that takes every kind.
    static constexpr int32_t ANY_KIND = 9;

    SGP_Inventory();
    ~SGP_Inventory() override;

    // Adds the item from "data.template.object" (der 1, at the origin) or refreshes it, keeping
    // its sp, menu text, placement and grouping; ItemEquipped for a wearable, then
    // InventoryChanged. Nothing without "itemlist".
    void Inventory_UpdateItem(int32_t itemId, int32_t templateId, const Text& kindWord, const Text& assetName,
                              const Text& name, const Text& slotNames, int32_t ownerId, int32_t roomId, int32_t aid,
                              const Text& metaText, const Text& templateMetaText, int32_t avatarTemplateId,
                              int32_t de, int32_t sp, int32_t acg, int32_t acp, int32_t der, const Text& menuText,
                              const Text& image);
    // Deletes the item at the end of the frame: SmileyPackRemoved (template id) for a smiley pack,
    // else ItemRemoved (item id); then InventoryChanged. An unknown id does nothing.
    void Inventory_RemoveItem(int32_t itemId);
    // Deletes every item at the end of the frame; InventoryChanged, then InventoryCleared.
    void Inventory_Clear();

    // The owned item of the id; null when absent.
    SGD_Object* Inventory_FindItem(int32_t itemId) const;
    // 1 when an item of the template is held (the first in attach order, its id to itemId when
    // given); else 0 and itemId untouched.
    int32_t Inventory_FindItemIdByTemplate(int32_t templateId, int32_t* itemId) const;
    // The display name of the first item of the template that has one; empty when none has.
    Text Inventory_FindTemplateName(int32_t templateId) const;
    // The first item of the template not placed in a room; null when none.
    SGD_Object* Inventory_FindUnplacedItemByTemplate(int32_t templateId) const;
    // Inventory_FindUnplacedItemByTemplate for every template at once, in one pass.
    void Inventory_GetUnplacedItemsByTemplate(std::unordered_map<int32_t, SGD_Object*>& out) const;

    // A test on a listed entry, given with its display name; the listings leave out the entries that
    // fail it (with the copies folded into them), as if they were erased from the finished list.
    // Writes only the entries kept.
    using Keep = std::function<bool(const SGD_Object& item, std::u16string_view name)>;

    // The items whose slot names hold the text filter (case-sensitive; empty: all), of the avatar
    // template (-1: any), of the kind (ANY_KIND: any), unplaced unless includePlaced; with group
    // the copies of one template fold into the first listed (items unique by their embed meta stay
    // alone); with sort ordered by template id, then item id, descending.
    void Inventory_GetFilteredItems(std::vector<SGD_Object*>& out, const Text& textFilter, int32_t avatarTemplateId,
                                    int32_t kind, int32_t group, int32_t includePlaced, int32_t sort,
                                    const Keep& keep = {});
    // The unplaced wearables that take one of the slot names (empty list: all), grouped (only a
    // user texture keeps an item alone) and sorted.
    void Inventory_GetWearablesBySlots(std::vector<SGD_Object*>& out, const std::vector<Text>& slotNames,
                                       const Keep& keep = {});

    // Makes the listings read the items' fields afresh; for a writer of an item's kind word, template,
    // room, avatar template, slot names or template meta other than Inventory_UpdateItem.
    void Inventory_MarkChanged() { ++m_Changes; }

    // ---- events, in their order ----
    EVS_Event1<int32_t, SGP_Inventory, EVS_Tag::ItemRemoved> ItemRemoved;
    EVS_Event1<int32_t, SGP_Inventory, EVS_Tag::SmileyPackRemoved> SmileyPackRemoved;
    EVS_Event0<SGP_Inventory, EVS_Tag::InventoryChanged> InventoryChanged;
    EVS_Event0<SGP_Inventory, EVS_Tag::InventoryCleared> InventoryCleared;
    // The item id and its aid.
    EVS_Event2<int32_t, int32_t, SGP_Inventory, EVS_Tag::ItemEquipped> ItemEquipped;

    // What the listings test of one item, side by side for all items; rebuilt when an update, a
    // removal, a clearing or Inventory_MarkChanged went by, or when the item list holds other nodes
    // than when it was made.
    struct ListEntry
    {
        SGD_Object* item;
        int32_t objectId;
        int32_t templateId;
        // The template's number among the listed templates, 0 up.
        uint32_t templateNumber;
        int32_t roomId;
        int32_t avatarTemplateId;
        // The kind word, the slot names and the display name, as places in the inventory's text pool.
        uint32_t typeAt, typeLength;
        uint32_t slotsAt, slotsLength;
        uint32_t nameAt, nameLength;
        bool hasTemplateMeta;
    };

private:
    DAB_Node* Inventory_GetItemList() const;
    const std::vector<ListEntry>& Inventory_GetListEntries();

    std::vector<ListEntry> m_Entries;
    std::u16string m_EntryTexts;
    size_t m_TemplateCount = 0;
    // The item list's index entries when m_Entries was made, every child's in its order.
    std::vector<const void*> m_EntryChildren;
    const DAB_Node* m_EntriesList = nullptr;
    uint64_t m_Changes = 0;
    uint64_t m_EntriesChanges = ~uint64_t(0);
};

// The file name of the user-made picture the owned object of the id carries ("<a>-<b>.png"), and
// whether another picture may still be submitted (flag); 1 with a name, else 0 and an empty name.
int32_t UGT_GetObjectTextureName(int32_t objectId, int32_t& flag, MOS_StringT<24, 1>& name);
// The same for an object template.
int32_t UGT_GetTemplateTextureName(SGS_ShopTemplate* shopTemplate, int32_t& flag, MOS_StringT<24, 1>& name);
// 1 when the object's user-texture meta data reads as valid.
int32_t UGT_HasValidTexture(SGD_Object* object);
