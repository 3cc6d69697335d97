// The inventory made from the program's template: item updates and removals with their events,
// clearing, and the grouped, filtered and sorted listings the galleries read.
#include "presence/presence_world.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgp_inventory.h"
#include "scene/sgs_scene_services.h"
#include "support/presence_view_stand_in.h"

namespace
{
using Text = PresenceText;

// The record values of one item update that the cases vary.
struct ItemValues
{
    // The defaults describe an unplaced wearable; room 0 means not placed. Designated initializers
    // must follow the order of these fields, so moving a field breaks the calls that name it.
    int32_t id = 1, tid = 5;
    const char16_t* kind = u"wear";
    const char16_t* slots = u"hair";
    int32_t room = 0, aid = 0;
    const char16_t* meta = u"";
    const char16_t* metat = u"";
    int32_t atid = 0, der = 0, sp = 0;
    const char16_t* menu = u"";
};

// A template meta text whose "ugt" section reads as a user texture.
constexpr const char16_t* kUgtMeta = uR"({"ugt":{"tex":["a"],"maxups":3}})";

// Fixture with one inventory made from its template. Update feeds it items, Listed and Pairs turn
// its listings into comparable values, and the trace holds its five events.
class InventoryNode : public PresenceWorld
{
protected:
    void SetUp() override
    {
        // The base must be set up before Make is used. The fatal check below keeps a test body
        // from running with a null inventory.
        PresenceWorld::SetUp();
        m_Inventory = Make<SGP_Inventory>(u"presence.template.inventory", u"inventory");
        ASSERT_NE(m_Inventory, nullptr);
        m_Trace.Watch(m_Inventory->ItemRemoved, m_Inventory, "ItemRemoved");
        m_Trace.Watch(m_Inventory->SmileyPackRemoved, m_Inventory, "SmileyPackRemoved");
        m_Trace.Watch(m_Inventory->InventoryChanged, m_Inventory, "InventoryChanged");
        m_Trace.Watch(m_Inventory->InventoryCleared, m_Inventory, "InventoryCleared");
        m_Trace.Watch(m_Inventory->ItemEquipped, m_Inventory, "ItemEquipped");
    }
    void Update(const ItemValues& v)
    {
        // What is not taken from v is the same for all items, so two items differ only in the
        // fields a case names.
        m_Inventory->Inventory_UpdateItem(v.id, v.tid, v.kind, u"asset", u"name", v.slots, 42, v.room, v.aid,
                                          v.meta, v.metat, v.atid, 0, v.sp, 0, 0, v.der, v.menu, u"img");
    }
    // The listed (template id, item id) pairs.
    static std::vector<std::pair<int32_t, int32_t>> Pairs(const std::vector<SGD_Object*>& items)
    {
        // Template id first, item id second, the reverse of how the Update calls are written: item
        // 2 of template 9 appears as {9, 2}.
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const SGD_Object* item : items) out.emplace_back(item->m_TemplateId, item->m_ObjectId);
        return out;
    }
    // An atid of -1 accepts any avatar template. In these cases kind 9 lets wearables and smileys
    // through, 1 only wearables and 4 only smileys. The last three switches are 1 to group copies,
    // to include placed items and to sort.
    std::vector<std::pair<int32_t, int32_t>> Listed(const char16_t* filter, int32_t atid, int32_t kind,
                                                    int32_t group, int32_t placed, int32_t sort)
    {
        std::vector<SGD_Object*> out;
        m_Inventory->Inventory_GetFilteredItems(out, Text(filter), atid, kind, group, placed, sort);
        return Pairs(out);
    }
    SGP_Inventory* m_Inventory = nullptr;
};
} // namespace

TEST_F(InventoryNode, SortedListingOrdersByTemplateThenItemDescending)
{
    // Items 1 and 3 share template 5 with item 2 between them, so the sorted and unsorted orders
    // differ and the tie has to be settled by item id.
    for (const auto& [id, tid] : {std::pair{1, 5}, {2, 9}, {3, 5}}) Update({.id = id, .tid = tid});
    using P = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(Listed(u"", -1, 9, 0, 0, 1), (P{{9, 2}, {5, 3}, {5, 1}}));
    // Unsorted keeps the attach order.
    EXPECT_EQ(Listed(u"", -1, 9, 0, 0, 0), (P{{5, 1}, {9, 2}, {5, 3}}));
}

TEST_F(InventoryNode, GroupingFoldsCopiesOfOneTemplate)
{
    Update({.id = 1, .tid = 5});
    Update({.id = 2, .tid = 5});
    std::vector<SGD_Object*> out;
    // The first copy in attach order stands for the group. m_GroupCount includes that copy, giving
    // 2, while m_GroupedIds names only the others, giving {2}.
    m_Inventory->Inventory_GetFilteredItems(out, Text(), -1, 9, 1, 0, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->m_ObjectId, 1);
    EXPECT_EQ(out[0]->m_GroupCount, 2);
    EXPECT_EQ(out[0]->m_GroupedIds, std::vector<int32_t>{2});

    // The group fields live on the items themselves, so each listing overwrites what the one
    // before left. The ungrouped listing has to set them back, or a reader would still see the old
    // count of 2.
    m_Inventory->Inventory_GetFilteredItems(out, Text(), -1, 9, 0, 0, 0);
    ASSERT_EQ(out.size(), 2u);
    for (const SGD_Object* item : out) EXPECT_EQ(item->m_GroupCount, 0);
    EXPECT_TRUE(out[0]->m_GroupedIds.empty());
}

TEST_F(InventoryNode, AUserTextureIsListedAloneAndTakesLaterPlainCopies)
{
    // Item 3 passes over the user texture and folds into item 1, the plain entry of its template.
    Update({.id = 1, .tid = 5});
    Update({.id = 2, .tid = 5, .metat = kUgtMeta});
    Update({.id = 3, .tid = 5});
    // Listed first, the user texture takes the plain copy after it.
    Update({.id = 4, .tid = 7, .metat = kUgtMeta});
    Update({.id = 5, .tid = 7});
    std::vector<SGD_Object*> out;
    m_Inventory->Inventory_GetFilteredItems(out, Text(), -1, 9, 1, 0, 0);
    using P = std::vector<std::pair<int32_t, int32_t>>;
    // Item 3 is folded into item 1 and item 5 into item 4, so neither has an entry of its own.
    EXPECT_EQ(Pairs(out), (P{{5, 1}, {5, 2}, {7, 4}}));
    // Fetches an item by id to read the group fields the latest listing wrote on it, including
    // items that are not in the result.
    const auto item = [&](int32_t id) { return m_Inventory->Inventory_FindItem(id); };
    EXPECT_EQ(item(1)->m_GroupCount, 2);
    EXPECT_EQ(item(1)->m_GroupedIds, std::vector<int32_t>{3});
    EXPECT_EQ(item(2)->m_GroupCount, 0);
    EXPECT_TRUE(item(2)->m_GroupedIds.empty());
    // A user texture starts counting at 0 where a plain entry starts at 1, so one folded copy
    // gives 1 here and 2 for item 1.
    EXPECT_EQ(item(4)->m_GroupCount, 1);
    EXPECT_EQ(item(4)->m_GroupedIds, std::vector<int32_t>{5});

    // "npc" and "env" sections keep an item alone too; a meta that is no JSON or an empty section
    // does not, and such copies fold into the first listed entry of their template.
    Update({.id = 6, .tid = 6, .metat = uR"({"npc":{"a":1}})"});
    // Item 7 follows item 6 of the same template and still gets its own entry, because its meta
    // has a filled "env" section.
    Update({.id = 7, .tid = 6, .metat = uR"({"env":{"a":1}})"});
    Update({.id = 8, .tid = 6, .metat = u"not json"});
    Update({.id = 9, .tid = 6, .metat = uR"({"npc":{}})"});
    // Folding happens in attach order and sorting comes after it. Were the items sorted first,
    // item 9 would head template 6; instead item 6 does, and it collects 8 and 9 in the order they
    // were added.
    m_Inventory->Inventory_GetFilteredItems(out, Text(), -1, 9, 1, 0, 1);
    EXPECT_EQ(Pairs(out), (P{{7, 4}, {6, 7}, {6, 6}, {5, 2}, {5, 1}}));
    EXPECT_EQ(item(6)->m_GroupedIds, (std::vector<int32_t>{8, 9}));
    EXPECT_EQ(item(7)->m_GroupCount, 0);
}

TEST_F(InventoryNode, AnEntryLeftOutByTheTestTakesItsFoldedCopiesWithIt)
{
    // The first copy decides for its template, whatever the later copies would answer.
    Update({.id = 1, .tid = 5});
    // Item 2 would pass the test by itself, but it has folded into item 1, which is refused, so
    // template 5 disappears from the grouped list.
    Update({.id = 2, .tid = 5});
    Update({.id = 3, .tid = 7});
    // The opposite case: item 4 would be refused by itself, yet it still counts toward item 3,
    // which is kept.
    Update({.id = 4, .tid = 7});
    // A user texture left out takes the plain copy after it; one kept takes its copy too.
    Update({.id = 5, .tid = 6, .metat = kUgtMeta});
    Update({.id = 6, .tid = 6});
    Update({.id = 9, .tid = 8, .metat = kUgtMeta});
    Update({.id = 10, .tid = 8});
    // A second user texture does not fold into item 9; it is tested on its own account and
    // refused.
    Update({.id = 11, .tid = 8, .metat = kUgtMeta});
    // Refuses items 1, 4, 5 and 11. The text passed as the second argument is not used here.
    const SGP_Inventory::Keep keep = [](const SGD_Object& o, std::u16string_view)
    { return o.m_ObjectId != 1 && o.m_ObjectId != 4 && o.m_ObjectId != 5 && o.m_ObjectId != 11; };
    std::vector<SGD_Object*> out;
    m_Inventory->Inventory_GetFilteredItems(out, Text(), -1, 9, 1, 0, 1, keep);
    using P = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(Pairs(out), (P{{8, 9}, {7, 3}}));
    const auto item = [&](int32_t id) { return m_Inventory->Inventory_FindItem(id); };
    // The count of 2 includes item 4 although the test refuses it, since only the entry that
    // stands for the group is asked.
    EXPECT_EQ(item(3)->m_GroupCount, 2);
    EXPECT_EQ(item(3)->m_GroupedIds, std::vector<int32_t>{4});
    EXPECT_EQ(item(9)->m_GroupCount, 1);
    EXPECT_EQ(item(9)->m_GroupedIds, std::vector<int32_t>{10});
    // Ungrouped, each item answers for itself.
    m_Inventory->Inventory_GetFilteredItems(out, Text(), -1, 9, 0, 0, 1, keep);
    // Items 2, 6 and 10 appear now that they no longer depend on the copy before them, and item 4
    // is gone because it is asked directly.
    EXPECT_EQ(Pairs(out), (P{{8, 10}, {8, 9}, {7, 3}, {6, 6}, {5, 2}}));
    // An empty slot list means no slot filter. This listing groups and sorts without being told
    // to, so it matches the grouped result above.
    m_Inventory->Inventory_GetWearablesBySlots(out, {}, keep);
    EXPECT_EQ(Pairs(out), (P{{8, 9}, {7, 3}}));
}

TEST_F(InventoryNode, FiltersTakeSlotTextAvatarTemplateKindAndPlacement)
{
    // The capital in "Hair" is there for the filter cases: the text is compared with case, so
    // "hair" finds nothing and "Hair" finds this item.
    Update({.id = 1, .tid = 1, .kind = u"wear", .slots = u"Hair,hat", .atid = 0});
    Update({.id = 2, .tid = 2, .kind = u"wear", .slots = u"shoes", .atid = 3});
    Update({.id = 3, .tid = 3, .kind = u"smiley", .slots = u"", .atid = 0});
    // Placed in room 12, so it is listed only by the cases whose placed value is 1.
    Update({.id = 4, .tid = 4, .kind = u"wear", .slots = u"hat", .room = 12, .atid = 0});
    using P = std::vector<std::pair<int32_t, int32_t>>;
    const struct
    {
        // An atid of 0 is a value to match and not a wildcard: it gives items 1 and 3 and leaves
        // out item 2, whose atid is 3.
        const char16_t* filter;
        int32_t atid, kind, placed;
        P expected;
    } cases[] = {
        {u"", -1, 9, 0, {{1, 1}, {2, 2}, {3, 3}}},
        {u"", -1, 9, 1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {u"hat", -1, 9, 1, {{1, 1}, {4, 4}}},
        {u"hair", -1, 9, 0, {}},
        {u"Hair", -1, 9, 0, {{1, 1}}},
        {u"", 0, 9, 0, {{1, 1}, {3, 3}}},
        {u"", 3, 9, 0, {{2, 2}}},
        {u"", -1, 4, 0, {{3, 3}}},
        {u"", -1, 1, 1, {{1, 1}, {2, 2}, {4, 4}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.filter) + " " + std::to_string(c.atid) + " " + std::to_string(c.kind));
        // Ungrouped and unsorted, so the expected pairs stand in the order the items were added.
        EXPECT_EQ(Listed(c.filter, c.atid, c.kind, 0, c.placed, 0), c.expected);
    }
    // The only copy of template 4 is placed, so this lookup skips it, while
    // Inventory_FindItemIdByTemplate below counts placed copies and finds it.
    EXPECT_EQ(m_Inventory->Inventory_FindUnplacedItemByTemplate(4), nullptr);
    EXPECT_EQ(m_Inventory->Inventory_FindUnplacedItemByTemplate(2), m_Inventory->Inventory_FindItem(2));
    int32_t found = -7;
    EXPECT_EQ(m_Inventory->Inventory_FindItemIdByTemplate(4, &found), 1);
    EXPECT_EQ(found, 4);
    // A miss returns 0 and leaves the output alone: it still holds the 4 of the call before.
    // Callers must look at the return value and not at the output.
    EXPECT_EQ(m_Inventory->Inventory_FindItemIdByTemplate(99, &found), 0);
    EXPECT_EQ(found, 4);
}

TEST_F(InventoryNode, WearablesBySlotsAreUnplacedWearGroupedAndSorted)
{
    // Items 1 and 2 check the grouping, 4 has the right slot but the wrong kind, 5 is placed, and
    // 6 to 8 mix an npc, a user texture and a plain copy of one template.
    Update({.id = 1, .tid = 5, .slots = u"hat"});
    Update({.id = 2, .tid = 5, .slots = u"hat"});
    Update({.id = 3, .tid = 8, .slots = u"shoes"});
    Update({.id = 4, .tid = 9, .kind = u"smiley", .slots = u"hat"});
    Update({.id = 5, .tid = 7, .slots = u"hat", .room = 12});
    Update({.id = 6, .tid = 6, .slots = u"hat", .metat = uR"({"npc":{"a":1}})"});
    Update({.id = 7, .tid = 6, .slots = u"hat", .metat = kUgtMeta});
    Update({.id = 8, .tid = 6, .slots = u"hat"});
    using P = std::vector<std::pair<int32_t, int32_t>>;
    std::vector<SGD_Object*> out;
    m_Inventory->Inventory_GetWearablesBySlots(out, {});
    // The npc item is grouped like a plain one; only the user texture stays alone.
    EXPECT_EQ(Pairs(out), (P{{8, 3}, {6, 7}, {6, 6}, {5, 1}}));
    EXPECT_EQ(m_Inventory->Inventory_FindItem(6)->m_GroupedIds, std::vector<int32_t>{8});
    // Part of a slot name is enough, so "sho" finds "shoes", and one match among the given texts
    // suffices: "cap" matches no item and does no harm.
    m_Inventory->Inventory_GetWearablesBySlots(out, {Text(u"sho"), Text(u"cap")});
    EXPECT_EQ(Pairs(out), (P{{8, 3}}));
    m_Inventory->Inventory_GetWearablesBySlots(out, {Text(u"cap")});
    EXPECT_TRUE(out.empty());
}

TEST_F(InventoryNode, FirstUnplacedCopiesOfEveryTemplateInOnePass)
{
    // Template 5 begins with a placed copy, so the first unplaced one is item 2 and not item 1;
    // item 3 comes too late.
    Update({.id = 1, .tid = 5, .room = 12});
    Update({.id = 2, .tid = 5});
    Update({.id = 3, .tid = 5});
    Update({.id = 4, .tid = 8, .room = 3});
    Update({.id = 5, .tid = 9, .kind = u"smiley"});
    std::unordered_map<int32_t, SGD_Object*> first;
    m_Inventory->Inventory_GetUnplacedItemsByTemplate(first);
    // Fatal, because at() below throws when a template is missing.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first.at(5)->m_ObjectId, 2);
    EXPECT_EQ(first.at(9)->m_ObjectId, 5);
    EXPECT_FALSE(first.count(8)); // placed copies only
    // The map must agree with the single lookup for each template, where a missing key corresponds
    // to a null result, as for template 8.
    for (int32_t tid : {5, 8, 9})
        EXPECT_EQ(first.count(tid) ? first.at(tid) : nullptr,
                  m_Inventory->Inventory_FindUnplacedItemByTemplate(tid));
}

TEST_F(InventoryNode, UpdatesKeepTheLocalStateAndAnnounceEveryChange)
{
    Update({.id = 1, .tid = 5, .der = 0, .sp = 4, .menu = u"m"});
    SGD_Object* item = m_Inventory->Inventory_FindItem(1);
    ASSERT_NE(item, nullptr);
    // The same der of 0 reads back as 1 here and as 0 after the second update, so m_Der is not a
    // plain copy of the argument.
    EXPECT_EQ(item->m_Der, 1);
    EXPECT_EQ(item->m_Sp, 4);
    EXPECT_NE(item->Object_GetVisual(), nullptr);
    // The second number of ItemEquipped follows aid: 0 here and 8 in the later updates. The equip
    // event comes before the general change event.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"ItemEquipped 1 0", "InventoryChanged"}));

    // Stands for state that is written outside the updates, such as group results and a position.
    // The update that follows must not wipe it.
    item->m_GroupCount = 3;
    item->m_GroupedIds = {9};
    item->Object_SetPosition({1.0f, 2.0f, 3.0f}, 0);
    Update({.id = 1, .tid = 6, .aid = 8, .der = 0, .sp = 9, .menu = u"other"});
    // The item is reused, not replaced, so pointers from earlier listings stay usable after an
    // update.
    EXPECT_EQ(m_Inventory->Inventory_FindItem(1), item);
    EXPECT_EQ(item->m_TemplateId, 6);
    EXPECT_EQ(item->m_Der, 0);
    // Sp and the menu text are taken when the item is created and not afterwards: the 9 and
    // "other" sent by the second update are ignored.
    EXPECT_EQ(item->m_Sp, 4);
    EXPECT_EQ(Narrow(item->m_MenuText), "m");
    EXPECT_EQ(item->m_GroupCount, 3);
    EXPECT_EQ(item->m_GroupedIds, std::vector<int32_t>{9});
    EXPECT_EQ(item->m_Transform.origin.x, 1.0f);
    // Every update of a wearable equips again, changed or not; other kinds do not.
    Update({.id = 1, .tid = 6, .aid = 8});
    // The last lone InventoryChanged in the list below belongs to this smiley.
    Update({.id = 2, .tid = 7, .kind = u"smiley"});
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"ItemEquipped 1 8", "InventoryChanged", "ItemEquipped 1 8",
                                        "InventoryChanged", "InventoryChanged"}));
}

TEST_F(InventoryNode, RemovalAndClearingAnnounceTheirEvents)
{
    Update({.id = 1, .tid = 5, .kind = u"smiley"});
    Update({.id = 2, .tid = 6, .kind = u"room"});
    m_Trace.Take();
    // The kind picks the event and its number: a smiley reports its template id, 5, and another
    // item its own id, 2. Removing the unknown id 3 fires nothing, not even InventoryChanged.
    m_Inventory->Inventory_RemoveItem(1);
    m_Inventory->Inventory_RemoveItem(2);
    m_Inventory->Inventory_RemoveItem(3);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"SmileyPackRemoved 5", "InventoryChanged",
                                                        "ItemRemoved 2", "InventoryChanged"}));
    EXPECT_EQ(m_Inventory->Inventory_FindItem(1), nullptr);

    Update({.id = 3, .tid = 5});
    m_Trace.Take();
    // As with a cleared animation list, there is no event per item, and listeners hear of the
    // change before they hear of the clearing.
    m_Inventory->Inventory_Clear();
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"InventoryChanged", "InventoryCleared"}));
    // The item is looked up only after a frame has passed, and the container must still be there
    // then.
    Frame();
    EXPECT_EQ(m_Inventory->Inventory_FindItem(3), nullptr);
    ASSERT_NE(m_Inventory->Node_GetChild(u"itemlist", 0), nullptr);

    // Without "itemlist" clearing still announces itself and updates store nothing.
    DAB_Node* list = m_Inventory->Node_GetChild(u"itemlist", 0);
    // Takes the container away to reach the branches that find no "itemlist".
    Factory()->Factory_DeleteNode(&list, 0, 1);
    m_Inventory->Inventory_Clear();
    Update({.id = 4});
    // One pair of events for two calls: it belongs to the clearing, so the update without a
    // container fires nothing either.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"InventoryChanged", "InventoryCleared"}));
    std::vector<SGD_Object*> out;
    m_Inventory->Inventory_GetFilteredItems(out, Text(), -1, 9, 1, 1, 1);
    EXPECT_TRUE(out.empty());
}

TEST_F(InventoryNode, UserPictureNamesComeFromTheObjectsMeta)
{
    Update({.id = 1, .tid = 5, .meta = uR"({"ugt":{"prev":"5123,3","tex":["5123,0,-1,png"]}})"});
    Update({.id = 2, .tid = 5});
    // The texture functions know only an item id and find the item through this hook, which is
    // pointed at the inventory for this test.
    TST_GetPresenceView().findOwnedItem = [this](int32_t id) -> SGS_VisualItem*
    { return m_Inventory->Inventory_FindItem(id); };
    int32_t flag = -1;
    // Starts with a text so that a success must overwrite it; after the misses below it has to be
    // empty and not the name found before.
    Text name(u"x");
    EXPECT_EQ(UGT_GetObjectTextureName(1, flag, name), 1);
    // The name is the "prev" value with its comma turned into a dash and ".png" added: "5123,3"
    // becomes "5123-3.png".
    EXPECT_EQ(Narrow(name), "5123-3.png");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(UGT_HasValidTexture(m_Inventory->Inventory_FindItem(1)), 1);
    for (int32_t id : {2, 77, -1})
    {
        SCOPED_TRACE(id);
        // Set to -1 again for each id, so the 0 expected below must have been written by that
        // call. The ids cover an item without a texture, an unknown id and a negative one.
        flag = -1;
        EXPECT_EQ(UGT_GetObjectTextureName(id, flag, name), 0);
        EXPECT_EQ(Narrow(name), "");
        EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(UGT_HasValidTexture(m_Inventory->Inventory_FindItem(2)), 0);
    EXPECT_EQ(UGT_HasValidTexture(nullptr), 0);
    SGD_ObjectTemplate shopTemplate;
    shopTemplate.m_Meta = Text(uR"({"ugt":{"prev":"9,1","maxups":3,"tex":["9,0,1,png"]}})");
    // A template is read from its own m_Meta and needs no inventory item or hook; "9,1" gives
    // "9-1.png" by the same rule.
    EXPECT_EQ(UGT_GetTemplateTextureName(&shopTemplate, flag, name), 1);
    EXPECT_EQ(Narrow(name), "9-1.png");
    EXPECT_EQ(UGT_GetTemplateTextureName(nullptr, flag, name), 0);
    // The lambda holds this fixture's pointer and the view is shared, so the hook must be cleared
    // before the fixture is destroyed.
    TST_GetPresenceView().findOwnedItem = nullptr;
}

// The listings keep what they test of each item side by side; every way an item changes shows in
// the next listing.
TEST_F(InventoryNode, ListingsFollowEveryChangeOfTheItems)
{
    using P = std::vector<std::pair<int32_t, int32_t>>;
    Update({.id = 1, .tid = 5, .slots = u"hat"});
    Update({.id = 2, .tid = 6, .slots = u"hat"});
    Update({.id = 3, .tid = 7, .slots = u"shoes"});
    // The container itself, used by the later steps to attach and detach items without going
    // through the inventory's methods.
    DAB_Node* list = m_Inventory->Node_GetChild(u"itemlist", 0);
    ASSERT_NE(list, nullptr);
    SGD_Object* direct = nullptr;
    SGD_Object* swapped = nullptr;
    // A second listing with a slot filter, since a change of slot names alone would not show in
    // the listing of all wearables.
    const auto hats = [this]
    {
        std::vector<SGD_Object*> out;
        m_Inventory->Inventory_GetWearablesBySlots(out, {Text(u"hat")});
        return Pairs(out);
    };
    struct Step
    {
        const char* what;
        // Each change runs inside the loop and not while the table is built, so it can use direct
        // and swapped, which earlier steps fill in.
        std::function<void()> change;
        P wear, hat;
    };
    // The steps build on each other: the item placed in the fourth step stays hidden in all the
    // later ones, and 20 must be attached before it can be rewritten or swapped.
    const std::vector<Step> steps = {
        {"as added", [] {}, {{7, 3}, {6, 2}, {5, 1}}, {{6, 2}, {5, 1}}},
        {"slots updated", [&] { Update({.id = 3, .tid = 7, .slots = u"hat"}); }, {{7, 3}, {6, 2}, {5, 1}},
         {{7, 3}, {6, 2}, {5, 1}}},
        {"kind updated", [&] { Update({.id = 2, .tid = 6, .kind = u"smiley", .slots = u"hat"}); },
         {{7, 3}, {5, 1}}, {{7, 3}, {5, 1}}},
        {"placed", [&] { Update({.id = 1, .tid = 5, .slots = u"hat", .room = 12}); }, {{7, 3}}, {{7, 3}}},
        {"template updated", [&] { Update({.id = 3, .tid = 4, .slots = u"hat"}); }, {{4, 3}}, {{4, 3}}},
        {"added", [&] { Update({.id = 8, .tid = 10, .slots = u"shoes"}); }, {{10, 8}, {4, 3}}, {{4, 3}}},
        {"removed", [&] { m_Inventory->Inventory_RemoveItem(8); }, {{4, 3}}, {{4, 3}}},
        {"attached directly",
         [&]
         {
             // Created but not yet part of the list; the fields a listing tests are filled in
             // before the attach, so the item is complete when it first appears. A failed
             // assertion leaves only this lambda, not the test.
             direct = SGD_CreateFromTemplate<SGD_Object>(m_Inventory, u"data.template.object", u"20");
             ASSERT_NE(direct, nullptr);
             direct->m_ObjectId = 20;
             direct->m_TemplateId = 9;
             direct->m_Type = Text(u"wear");
             direct->m_SlotNames = Text(u"hat");
             direct->m_RoomId = 0;
             list->Node_ChildAttach(direct);
         },
         {{9, 20}, {4, 3}},
         {{9, 20}, {4, 3}}},
        {"written directly and marked",
         [&]
         {
             // A plain field write passes through no method of the inventory, so
             // Inventory_MarkChanged must follow it for the next listing to read the new slot
             // names.
             direct->m_SlotNames = Text(u"shoes");
             m_Inventory->Inventory_MarkChanged();
         },
         {{9, 20}, {4, 3}},
         {{4, 3}}},
        {"swapped directly for another node",
         [&]
         {
             // One node leaves and another arrives between two listings, so the number of children
             // is the same before and after. Comparing counts alone would miss this change.
             list->Node_ChildDetach(direct);
             swapped = SGD_CreateFromTemplate<SGD_Object>(m_Inventory, u"data.template.object", u"21");
             ASSERT_NE(swapped, nullptr);
             swapped->m_ObjectId = 21;
             swapped->m_TemplateId = 11;
             swapped->m_Type = Text(u"wear");
             swapped->m_SlotNames = Text(u"hat");
             swapped->m_RoomId = 0;
             list->Node_ChildAttach(swapped);
         },
         {{11, 21}, {4, 3}},
         {{11, 21}, {4, 3}}},
        {"detached directly", [&] { list->Node_ChildDetach(swapped); }, {{4, 3}}, {{4, 3}}},
        {"cleared",
         [&]
         {
             m_Inventory->Inventory_Clear();
             Frame();
         },
         {},
         {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        // Both listings run after each step, so whatever they keep from one step is in place when
        // the next change comes.
        EXPECT_EQ(Listed(u"", -1, 1, 1, 0, 1), step.wear);
        EXPECT_EQ(hats(), step.hat);
    }
    // Both nodes were detached by the steps, so neither the clearing nor the inventory's own end
    // deletes them, and the test has to.
    for (DAB_Node* detached : {static_cast<DAB_Node*>(direct), static_cast<DAB_Node*>(swapped)})
        Factory()->Factory_DeleteNode(&detached, 0, 1);
}
