/*
 * Owned items live as child nodes of "itemlist"; updates, removals and clearing edit those nodes,
 * raise m_Changes and then fire the events. The two gallery listings do not walk the nodes: they
 * read a flat copy of the fields they test, which Inventory_GetListEntries rebuilds when the
 * counter or the child pointers differ from those it recorded. Both listings hand their own tests
 * to InventoryList, which filters, folds copies of a template together and sorts. That step writes
 * the group count and grouped ids into the items themselves, so the result of one listing holds
 * only until the next one runs.
 */
#include "presence/sgp_inventory.h"

#include "base/mat_quaternion.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgp_roster.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_back_ground.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/embeds/emb_user_texture.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

RTTI_DEFINE_CLASS(SGP_Inventory, "SGP_Inventory", DAB_Node)

namespace
{

// Maps the item's kind word to its type number by parsing the word, so it needs the node itself
// and not just its list entry.
int32_t InventoryKind(const SGD_Object& item)
{
    return SGD_Object::Object_GetTypeFromString(MOS_StringTemp(item.m_Type));
}

// The test that an entry is of the kind (InventoryKind (item) == kind), by the kind's word alone
// where the kind has one.
class InventoryKindTest
{
public:
    // The pool is held by reference, so the test may be made before the entries are refreshed; it
    // then reads the refilled text. The word is looked up once here instead of once for each
    // entry.
    InventoryKindTest(int32_t kind, const std::u16string& texts)
        : m_Kind(kind), m_Word(SGD_Object::Object_GetTypeWord(kind)), m_Texts(texts)
    {
        if (m_Word) m_WordView = m_Word;
    }
    bool operator()(const SGP_Inventory::ListEntry& entry) const
    {
        // A kind without a word of its own cannot be recognised by comparing text, so the item's
        // word is parsed and the resulting number compared.
        if (!m_Word) return InventoryKind(*entry.item) == m_Kind;
        // Compares inside the text pool and leaves the node untouched.
        return std::u16string_view(m_Texts.data() + entry.typeAt, entry.typeLength) == m_WordView;
    }

private:
    int32_t m_Kind;
    const char16_t* m_Word;
    std::u16string_view m_WordView;
    const std::u16string& m_Texts;
};

// Whether the text occurs in the entry's slot names, unit for unit.
bool InventorySlotsHold(const SGP_Inventory::ListEntry& entry, const std::u16string& texts,
                        const SGP_Inventory::Text& text)
{
    const std::u16string_view wanted(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength()));
    const std::u16string_view slots(texts.data() + entry.slotsAt, entry.slotsLength);
    // With equal lengths the text can only occur as the whole, so a plain comparison replaces the
    // search. An empty text is found in any slot names: "hat" is found in "hat,hair", while "Hat"
    // is not.
    return slots.size() == wanted.size() ? slots == wanted : slots.find(wanted) != std::u16string_view::npos;
}

// Lists the items that pass the test: grouped by template unless an item is unique by the
// uniqueness test, then sorted by template id and item id, descending. An entry (the first copy of
// a template, or a unique item) that fails keep is left out together with the copies folded into it.
constexpr int32_t kInventoryEmpty = -1;
// Marks a template whose first entry failed keep. Its later copies are then dropped too, where
// kInventoryEmpty would let the next copy open a group of its own.
constexpr int32_t kInventoryLeftOut = -2;

// Worked case with grouping and sorting: item 1 of template 7, item 5 of template 7 and item 3 of
// template 9, in that order. Item 1 opens template 7, item 5 folds into it, item 3 opens template
// 9. The list ends as item 3 (count 1), then item 1 (count 2, grouped ids holding 5).
template <typename Take, typename Unique, typename Keep>
void InventoryList(const std::vector<SGP_Inventory::ListEntry>& entries, size_t templateCount,
                   const std::u16string& texts, std::vector<SGD_Object*>& out, const Take& take, bool group,
                   const Unique& unique, bool sort, const Keep& keep)
{
    // The caller's vector is reused, so whatever it held is dropped even when no entry passes.
    out.clear();
    // The first listed entry of each template (by the entries' template numbers), unique ones
    // included: its place in the list, kInventoryLeftOut, or kInventoryEmpty while none.
    std::vector<int32_t> firstOfTemplate(group ? templateCount : 0, kInventoryEmpty);
    for (const SGP_Inventory::ListEntry& entry : entries)
    {
        if (!take(entry)) continue;
        SGD_Object& item = *entry.item;
        // The unique test is asked only of entries with template meta text, which spares the
        // others a look into the node; an item without that text therefore always folds. Without
        // grouping every item stands alone.
        const bool alone = !group || (entry.hasTemplateMeta && unique(item));
        // The template number is a dense index from 0, so a plain vector serves here instead of a
        // map keyed by template id.
        int32_t* slot = group ? &firstOfTemplate[entry.templateNumber] : nullptr;
        if (!alone && *slot != kInventoryEmpty)
        {
            // A negative slot at this point is kInventoryLeftOut: the copy vanishes along with the
            // first entry it would have joined.
            if (*slot >= 0)
            {
                SGD_Object& first = *out[size_t(*slot)];
                ++first.m_GroupCount;
                // Only the folded copies' ids are stored here; the first item's own id is not
                // among them, although the count includes it.
                first.m_GroupedIds.push_back(entry.objectId);
            }
            continue;
        }
        // keep is called only for an entry that would take a place in the list, never for a folded
        // copy, so a costly test runs once for each group.
        const bool kept = keep(item, std::u16string_view(texts.data() + entry.nameAt, entry.nameLength));
        // The place is noted before the push, when out.size() is still the index the item is about
        // to get.
        if (slot && *slot == kInventoryEmpty) *slot = kept ? int32_t(out.size()) : kInventoryLeftOut;
        if (!kept) continue;
        // A count of 0 tells an item listed alone from a group that has just one member, which
        // counts 1.
        item.m_GroupCount = alone ? 0 : 1;
        // The fields live in the item and still hold what an earlier listing wrote, so they are
        // reset before copies are added.
        item.m_GroupedIds.clear();
        item.m_GroupedIds.reserve(16);
        out.push_back(&item);
    }
    // Sorting has to wait until all entries are folded, because the slots hold positions in out
    // and a reordering would point them at other items.
    if (sort && out.size() >= 2)
        std::stable_sort(out.begin(), out.end(),
                         [](const SGD_Object* a, const SGD_Object* b)
                         {
                             if (a->m_TemplateId != b->m_TemplateId) return a->m_TemplateId > b->m_TemplateId;
                             return a->m_ObjectId > b->m_ObjectId;
                         });
}

// Stands in when the caller gives no keep: calling an empty std::function would throw.
bool InventoryKeepAll(const SGD_Object&, std::u16string_view)
{
    return true;
}
} // namespace

// The class counts its living instances; the destructor takes back what is added here.
SGP_Inventory::SGP_Inventory()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGP_Inventory::~SGP_Inventory()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Looked up afresh on each call, so a replaced list node is noticed. Callers must be ready for
// null.
DAB_Node* SGP_Inventory::Inventory_GetItemList() const
{
    return Node_GetChild(MOS_StringTemp(u"itemlist"), 0);
}

// Returns the flat copy, rebuilding it first when it is out of date. The reference and the offsets
// in it hold until the next rebuild. m_EntriesChanges starts with all bits set while m_Changes
// starts at 0, so the first call builds.
const std::vector<SGP_Inventory::ListEntry>& SGP_Inventory::Inventory_GetListEntries()
{
    const DAB_Node* list = Inventory_GetItemList();
    const int32_t count = list ? list->Node_GetNumOfChildren() : 0;
    // The list's own index entries tell whether its nodes are still the ones read, without
    // touching the nodes.
    bool current = m_EntriesChanges == m_Changes && m_EntriesList == list && size_t(count) == m_EntryChildren.size();
    for (int32_t i = 0; current && i < count; ++i)
        current = m_EntryChildren[size_t(i)] == list->m_Children->m_Array[i];
    // An unchanged inventory costs one pointer comparison for each child and no allocation.
    if (current) return m_Entries;
    m_Entries.clear();
    m_Entries.reserve(size_t(count));
    m_EntryTexts.clear();
    m_EntryChildren.assign(size_t(count), nullptr);
    // Entries store offsets into the pool rather than pointers, because appending may move the
    // string's buffer while the entries are still being made.
    const auto pool = [this](const Text& text, uint32_t& at, uint32_t& length)
    {
        at = uint32_t(m_EntryTexts.size());
        length = uint32_t(text.StringMemory_GetLength());
        m_EntryTexts.append(text.StringMemory_GetText(), length);
    };
    std::unordered_map<int32_t, uint32_t> numbers;
    for (int32_t i = 0; i < count; ++i)
    {
        // Every child is recorded, also one that is no item, so that the size comparison against
        // the child count holds on the next call.
        m_EntryChildren[size_t(i)] = list->m_Children->m_Array[i];
        DAB_Node* child = list->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(child, SGD_Object::GetStaticClass())) continue;
        auto* item = static_cast<SGD_Object*>(child);
        // Template ids become numbers in order of first sight: ids 50, 70, 50 give 0, 1, 0. The
        // map's size is read before the insertion, so a new id gets the next free number.
        const uint32_t number = numbers.try_emplace(item->m_TemplateId, uint32_t(numbers.size())).first->second;
        ListEntry entry{item, item->m_ObjectId, item->m_TemplateId, number, item->m_RoomId, item->m_AvatarTemplateId,
                        0, 0, 0, 0, 0, 0, !item->m_TemplateMeta.StringMemory_IsEmpty()};
        pool(item->m_Type, entry.typeAt, entry.typeLength);
        pool(item->m_SlotNames, entry.slotsAt, entry.slotsLength);
        pool(item->m_Name, entry.nameAt, entry.nameLength);
        m_Entries.push_back(entry);
    }
    // InventoryList sizes its slot table with this count, so it must cover every templateNumber
    // given out above.
    m_TemplateCount = numbers.size();
    m_EntriesList = list;
    m_EntriesChanges = m_Changes;
    return m_Entries;
}

void SGP_Inventory::Inventory_UpdateItem(int32_t itemId, int32_t templateId, const Text& kindWord,
                                         const Text& assetName, const Text& name, const Text& slotNames,
                                         int32_t ownerId, int32_t roomId, int32_t aid, const Text& metaText,
                                         const Text& templateMetaText, int32_t avatarTemplateId, int32_t de,
                                         int32_t sp, int32_t acg, int32_t acp, int32_t der, const Text& menuText,
                                         const Text& image)
{
    DAB_Node* list = Inventory_GetItemList();
    // Without the list there is nowhere to keep an item, so neither the counter nor an event
    // moves.
    if (!list) return;
    // A known id is refreshed in place, so pointers to the node stay valid. The sp and menuText
    // arguments are not used on this path.
    if (SGD_Object* item = Inventory_FindItem(itemId))
    {
        item->m_TemplateId = templateId;
        item->m_Type = kindWord;
        item->m_AssetName = assetName;
        item->m_Name = name;
        item->m_SlotNames = slotNames;
        item->m_OwnerId = ownerId;
        item->m_RoomId = roomId;
        item->m_Aid = aid;
        item->Object_SetMetaText(metaText);
        item->Object_SetTemplateMetaText(templateMetaText);
        item->m_AvatarTemplateId = avatarTemplateId;
        item->m_De = de;
        item->m_Acg = acg;
        item->m_Acp = acp;
        item->m_Der = der;
        item->m_Image = image;
    }
    else
    {
        SGD_Object* created =
            SGD_CreateFromTemplate<SGD_Object>(this, u"data.template.object", MOS_StringTemp(SGD_Decimal(itemId)));
        // When the template yields no object the update ends silently: nothing is attached and no
        // event fires.
        if (!created) return;
        created->Object_CreateVisual();
        const MAT_Vector3 zero = {0.0f, 0.0f, 0.0f};
        created->Object_Set(itemId, templateId, kindWord, assetName, name, slotNames, ownerId, roomId, aid, zero, zero,
                            MAT_Quaternion::GetStaticIdentity(), metaText, templateMetaText, avatarTemplateId, de,
                            sp, acg, acp, SGD_Object::SET_DER, menuText, image);
        created->Object_SyncVisual(assetName);
        // The new node joins the list only after its fields and its visual are set, so a walk over
        // the list does not meet a half-filled item.
        list->Node_ChildAttach(created);
    }
    // Raised before the events, so that a handler which asks for a listing gets the new values.
    ++m_Changes;
    if (SGD_Object::Object_GetTypeFromString(MOS_StringTemp(kindWord)) == SGS_VisualItem::TYPE_WEAR)
        ItemEquipped.Event_Fire(itemId, aid);
    InventoryChanged.Event_Fire();
}

void SGP_Inventory::Inventory_RemoveItem(int32_t itemId)
{
    SGD_Object* item = Inventory_FindItem(itemId);
    if (!item) return;
    // The kind and the template id are read before the deletion is asked for; afterwards the item
    // is no longer touched.
    const bool smileyPack = InventoryKind(*item) == SGS_VisualItem::TYPE_SMILEY;
    const int32_t argument = smileyPack ? item->m_TemplateId : itemId;
    SGD_DeleteNode(item);
    ++m_Changes;
    if (smileyPack)
        SmileyPackRemoved.Event_Fire(argument);
    else
        ItemRemoved.Event_Fire(argument);
    InventoryChanged.Event_Fire();
}

void SGP_Inventory::Inventory_Clear()
{
    // The events below fire even when the list held nothing.
    SGD_DeleteChildren(Inventory_GetItemList());
    ++m_Changes;
    InventoryChanged.Event_Fire();
    InventoryCleared.Event_Fire();
}

// Finds by the node's name, the decimal id, not by comparing m_ObjectId.
SGD_Object* SGP_Inventory::Inventory_FindItem(int32_t itemId) const
{
    return SGP_FindChildById<SGD_Object>(this, u"itemlist", itemId);
}

int32_t SGP_Inventory::Inventory_FindItemIdByTemplate(int32_t templateId, int32_t* itemId) const
{
    const SGD_Object* item =
        SGD_FindChildOf<SGD_Object>(Inventory_GetItemList(), [templateId](const SGD_Object* candidate)
                                    { return candidate->m_TemplateId == templateId; });
    if (!item) return 0;
    // The id is taken from the node's decimal name rather than from m_ObjectId.
    if (itemId) *itemId = int32_t(item->Node_GetName().StringT_ToInt(0));
    return 1;
}

SGP_Inventory::Text SGP_Inventory::Inventory_FindTemplateName(int32_t templateId) const
{
    // Items of the template without a name are passed over, so one nameless copy does not hide the
    // name of another.
    const SGD_Object* item = SGD_FindChildOf<SGD_Object>(
        Inventory_GetItemList(), [templateId](const SGD_Object* candidate)
        { return candidate->m_TemplateId == templateId && candidate->m_Name.StringMemory_GetLength() > 0; });
    return item ? item->m_Name : Text();
}

SGD_Object* SGP_Inventory::Inventory_FindUnplacedItemByTemplate(int32_t templateId) const
{
    // Room id 0 means that the item is not placed.
    return SGD_FindChildOf<SGD_Object>(Inventory_GetItemList(), [templateId](const SGD_Object* item)
                                       { return item->m_TemplateId == templateId && item->m_RoomId == 0; });
}

void SGP_Inventory::Inventory_GetUnplacedItemsByTemplate(std::unordered_map<int32_t, SGD_Object*>& out) const
{
    out.clear();
    SGD_ForEachChildOf<SGD_Object>(Inventory_GetItemList(),
                                   [&out](SGD_Object* item)
                                   {
                                       // try_emplace leaves an existing entry alone, so the first
                                       // unplaced item of a template wins, as in
                                       // Inventory_FindUnplacedItemByTemplate: unplaced items 4
                                       // and 9 of one template leave item 4 in the map.
                                       if (item->m_RoomId == 0) out.try_emplace(item->m_TemplateId, item);
                                   });
}

void SGP_Inventory::Inventory_GetFilteredItems(std::vector<SGD_Object*>& out, const Text& textFilter,
                                               int32_t avatarTemplateId, int32_t kind, int32_t group,
                                               int32_t includePlaced, int32_t sort, const Keep& keep)
{
    const InventoryKindTest isKind(kind, m_EntryTexts);
    const auto take = [&](const ListEntry& entry)
    {
        // The tests read only the entry and the pool, except for a kind without a word, where
        // isKind goes to the node.
        if (!textFilter.StringMemory_IsEmpty() && !InventorySlotsHold(entry, m_EntryTexts, textFilter)) return false;
        // Any negative id means no restriction, not just -1.
        if (avatarTemplateId >= 0 && avatarTemplateId != entry.avatarTemplateId) return false;
        if (kind != ANY_KIND && !isKind(entry)) return false;
        return includePlaced != 0 || entry.roomId == 0;
    };
    const auto unique = [](SGD_Object& item)
    { return EMB_HasUserTexture(&item) || EMB_IsNpcObject(&item) || EMB_HasEnvSection(&item); };
    // Must come before the InventoryList calls: m_TemplateCount and the text pool match the
    // entries only after this refresh.
    const std::vector<ListEntry>& entries = Inventory_GetListEntries();
    if (keep)
        InventoryList(entries, m_TemplateCount, m_EntryTexts, out, take, group != 0, unique, sort != 0, keep);
    else
        InventoryList(entries, m_TemplateCount, m_EntryTexts, out, take, group != 0, unique, sort != 0,
                      InventoryKeepAll);
}

void SGP_Inventory::Inventory_GetWearablesBySlots(std::vector<SGD_Object*>& out, const std::vector<Text>& slotNames,
                                                  const Keep& keep)
{
    const InventoryKindTest isWearable(SGS_VisualItem::TYPE_WEAR, m_EntryTexts);
    const auto take = [&](const ListEntry& entry)
    {
        // The cheap room and kind tests come first, ahead of the search through the slot names.
        if (entry.roomId != 0 || !isWearable(entry)) return false;
        if (slotNames.empty()) return true;
        // One matching slot name is enough. An empty text in slotNames would match every wearable.
        return std::any_of(slotNames.begin(), slotNames.end(),
                           [&](const Text& slot) { return InventorySlotsHold(entry, m_EntryTexts, slot); });
    };
    const auto unique = [](SGD_Object& item) { return EMB_HasUserTexture(&item) != 0; };
    const std::vector<ListEntry>& entries = Inventory_GetListEntries();
    if (keep)
        InventoryList(entries, m_TemplateCount, m_EntryTexts, out, take, true, unique, true, keep);
    else
        InventoryList(entries, m_TemplateCount, m_EntryTexts, out, take, true, unique, true,
                      InventoryKeepAll);
}

// ---- user-made pictures ----

int32_t UGT_GetObjectTextureName(int32_t objectId, int32_t& flag, MOS_StringT<24, 1>& name)
{
    // A success with an empty name counts as a failure. Both outputs are then reset, so the caller
    // never sees a flag without a name.
    if (!EMB_GetUserTextureSubmitterById(objectId, flag, name) || name.StringMemory_IsEmpty())
    {
        flag = 0;
        name = MOS_StringT<24, 1>();
        return 0;
    }
    return 1;
}

// Keeps the same contract as UGT_GetObjectTextureName, with the template as the source instead of
// an owned object's id.
int32_t UGT_GetTemplateTextureName(SGS_ShopTemplate* shopTemplate, int32_t& flag, MOS_StringT<24, 1>& name)
{
    if (!EMB_GetTemplateUserTextureSubmitter(shopTemplate, flag, name) || name.StringMemory_IsEmpty())
    {
        flag = 0;
        name = MOS_StringT<24, 1>();
        return 0;
    }
    return 1;
}

int32_t UGT_HasValidTexture(SGD_Object* object)
{
    // Accepts null, which counts as having no texture, and narrows the result to exactly 0 or 1.
    return object && EMB_HasUserTexture(object) ? 1 : 0;
}
