// The strip's pinned entries: rows loaded newest first, pins at the front and stored per user,
// unpinning by the row's text (also after entries vanished or changed their id), restarts from the
// configuration, and hostile stored rows.
#include "windows/mainmenu/mini_gallery_world.h"

#include "data/dab_node_config.h"
#include "support/presence_view_stand_in.h"

namespace
{
// The helpers look at the same pins in three places: the rows in the user's node, their copy in
// the configuration, and the list the strip works with. The tests compare them because they may
// differ, for example in order or in the id shown.
class MiniGalleryStickyTest : public MiniGalleryWorld
{
protected:
    // Null when there is no node for the user, no child of that name, or the child is not a string
    // node. Rows accepts null and then returns an empty result.
    DAB_String* List(const char16_t* name)
    {
        DAB_Node* user = m_Strip->MiniGallery_GetUserStickyNode();
        DAB_Node* node = user ? user->Node_GetChild(MOS_StringTemp(name), 0) : nullptr;
        return RTTI_IsKindOf(node, DAB_String::GetStaticClass()) ? static_cast<DAB_String*>(node) : nullptr;
    }
    std::vector<std::string> Rows(DAB_String* node, int32_t skipLast = 0)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; node && i < node->Value_GetCount() - skipLast; ++i)
            out.push_back(Narrow(node->String_GetValue(i)));
        return out;
    }
    // The configuration's copy of the list, without its stamp row.
    std::vector<std::string> Stored(const char16_t* name)
    {
        DAB_String* mirror = DAB_NodeConfig::NodeConfig_FindConfigNode(List(name), 0);
        // A missing copy gives a row of its own, so a test expecting an empty list cannot pass
        // just because nothing was stored.
        return mirror ? Rows(mirror, 1) : std::vector<std::string>{"no mirror"};
    }
    // Writes the rows as if the user had pinned them, then starts again from the configuration.
    void StoreRows(const char16_t* name, const std::vector<std::string>& rows)
    {
        DAB_String* node = List(name);
        ASSERT_NE(node, nullptr);
        // The count comes first so that the indexes written below exist. The rows go in unchecked,
        // which lets a test store duplicates and malformed text. They take effect with the
        // restart, where the strip reads them.
        node->Value_SetCount(int32_t(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i)
            node->String_SetValue(MOS_StringTemp(W(rows[i])), int32_t(i));
        ASSERT_NE(RestartStrip(), nullptr);
    }
    std::vector<int32_t> Ids(const SGS_MiniGallery::StickyList& list)
    {
        std::vector<int32_t> out;
        for (const auto& e : list) out.push_back(e.id);
        return out;
    }
    // Pins or unpins without a slot or a pointer, so ids and values that the strip would not offer
    // can be tried. The getter hands out the strip's own list as const; the cast passes that same
    // list back for changing.
    void Pin(bool pin, int32_t id, int32_t value)
    {
        m_Strip->MiniGallery_SetSticky(
            pin, u"outfits", id, value,
            const_cast<SGS_MiniGallery::StickyList&>(m_Strip->MiniGallery_GetStickyOutfits()));
    }
};

TEST_F(MiniGalleryStickyTest, StoredRowsLoadNewestFirstWithoutDuplicates)
{
    AddOutfit(10, 5, u"a", u"A");
    AddOutfit(11, 6, u"b", u"B");
    ASSERT_NE(StartStrip(), nullptr);
    // A row reads "value,id", and the last row is the newest. Reading backwards gives 10, then 11;
    // the first row repeats 10 and is dropped.
    StoreRows(u"outfits", {"5,10", "6,11", "5,10"});
    const auto& list = m_Strip->MiniGallery_GetStickyOutfits();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 10);
    EXPECT_EQ(list[0].value, 5);
    EXPECT_EQ(list[1].id, 11);
    EXPECT_EQ(list[1].value, 6);
    // Without pins outfit-11 would come first, as its template 6 is above 5. This order therefore
    // comes from the stored rows.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-10", "outfit-11"}));
    EXPECT_EQ(Switch(0, u"MiniGalleryItemPinSwitch"), 1);
    EXPECT_EQ(Switch(1, u"MiniGalleryItemPinHintSwitch"), 1);
}

TEST_F(MiniGalleryStickyTest, PinsGoFirstAndSurviveARestart)
{
    AddOutfit(1, 100, u"a", u"A");
    AddOutfit(2, 200, u"b", u"B");
    AddOutfit(3, 300, u"c", u"C");
    AddOutfit(4, 400, u"d", u"D");
    ASSERT_NE(StartStrip(), nullptr);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-4", "outfit-3", "outfit-2", "outfit-1"}));
    Pin(true, 1, 100);
    // Pinning the same entry again changes nothing: the list keeps one id and the node one row.
    Pin(true, 1, 100);
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyOutfits()), (std::vector<int32_t>{1}));
    EXPECT_EQ(Rows(List(u"outfits")), (std::vector<std::string>{"100,1"}));
    // A value of 0 pins nothing.
    Pin(true, 4, 0);
    Pin(true, 2, 200);
    Pin(true, 3, 300);
    // Pins come first with the newest in front, 3, 2, 1. Outfit 4 follows as the sole unpinned
    // entry, though its template 400 is the highest.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-3", "outfit-2", "outfit-1", "outfit-4"}));
    EXPECT_EQ(Switch(2, u"MiniGalleryItemPinSwitch"), 1);
    EXPECT_EQ(Switch(3, u"MiniGalleryItemPinSwitch"), 0);
    // The value is not needed for unpinning; the entry is found by its id. Outfit 2 then drops
    // behind outfit 4 in the unpinned part, since 200 is below 400.
    Pin(false, 2, 0);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-3", "outfit-1", "outfit-4", "outfit-2"}));
    // New rows are added at the end, so the node holds the oldest first while the strip's list is
    // newest first. The restart below turns the same rows into 3, 1.
    EXPECT_EQ(Rows(List(u"outfits")), (std::vector<std::string>{"100,1", "300,3"}));
    EXPECT_EQ(Stored(u"outfits"), (std::vector<std::string>{"100,1", "300,3"}));
    ASSERT_NE(RestartStrip(), nullptr);
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyOutfits()), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-3", "outfit-1", "outfit-4", "outfit-2"}));
}

TEST_F(MiniGalleryStickyTest, UnpinningAfterAVanishedEntryRemovesItsOwnRow)
{
    AddOutfit(10, 1, u"a", u"A");
    AddOutfit(20, 2, u"b", u"B");
    ASSERT_NE(StartStrip(), nullptr);
    // Object 30 was sold since.
    StoreRows(u"outfits", {"1,10", "2,20", "3,30"});
    // Row "3,30" gets no place in the list but stays stored, so positions in the list and in the
    // rows no longer match.
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyOutfits()), (std::vector<int32_t>{20, 10}));
    // Id 10 is at index 1 of the list. Counted from the end of the three rows, index 1 would be
    // "2,20", the wrong pin. The row to remove is found by its text "1,10" instead.
    Pin(false, 10, 0);
    EXPECT_EQ(Rows(List(u"outfits")), (std::vector<std::string>{"2,20", "3,30"}));
    EXPECT_EQ(Stored(u"outfits"), (std::vector<std::string>{"2,20", "3,30"}));
    ASSERT_NE(RestartStrip(), nullptr);
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyOutfits()), (std::vector<int32_t>{20}));
}

TEST_F(MiniGalleryStickyTest, ARoomItemShownAsAnotherCopyIsUnpinnedFromNodeAndMirror)
{
    AddRoomItem(1, 100, u"lamp", u"Lamp");
    AddRoomItem(2, 100, u"lamp", u"Lamp");
    ASSERT_NE(StartStrip(), nullptr);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::ITEMS);
    // The two copies share one slot under the first id, 1, so the pin is stored as "100,1".
    EXPECT_EQ(Release(0, true), 1);
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyItems()), (std::vector<int32_t>{1}));
    // The pinned copy is placed in a room: the strip shows the other copy under the pin.
    AddRoomItem(1, 100, u"lamp", u"Lamp", 55);
    m_Strip->MiniGallery_Refresh();
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyItems()), (std::vector<int32_t>{2}));
    EXPECT_EQ(Actions(), (std::vector<std::string>{"item-2"}));
    EXPECT_EQ(Rows(List(u"items")), (std::vector<std::string>{"100,1"}));
    // The slot now says item-2, but the stored row still says "100,1". A row rebuilt from the
    // shown id would be "100,2" and match nothing, and the pin would come back with the restart
    // below. The row as it was loaded has to be removed.
    EXPECT_EQ(Release(0, true), 1);
    EXPECT_TRUE(m_Strip->MiniGallery_GetStickyItems().empty());
    EXPECT_TRUE(Rows(List(u"items")).empty());
    EXPECT_TRUE(Stored(u"items").empty());
    ASSERT_NE(RestartStrip(), nullptr);
    EXPECT_TRUE(m_Strip->MiniGallery_GetStickyItems().empty());
}

TEST_F(MiniGalleryStickyTest, APinnedItemWithItsOwnPictureStaysThatObject)
{
    // The strip's lookup of an owned object is led to this test's inventory. The function holds
    // the fixture's pointer, so it is cleared at the end of the test and cannot be called after
    // the fixture is gone.
    TST_GetPresenceView().findOwnedItem = [this](int32_t id) -> SGS_VisualItem*
    { return m_Presence->Presence_GetInventory()->Inventory_FindItem(id); };
    AddRoomItem(1, 100, u"lamp", u"Lamp");
    AddObject(2, 100, u"floor", u"lamp", u"Lamp", u"scene", 0, 0, 0,
              StripText(uR"({"ugt":{"prev":"5123,3","tex":["5123,0,-1,png"]}})"));
    ASSERT_NE(StartStrip(), nullptr);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::ITEMS);
    // Pinned directly by id: object 1 has the same template 100 and comes first, so a lookup by
    // template alone would give 1 instead of 2.
    m_Strip->MiniGallery_SetSticky(
        true, u"items", 2, 100,
        const_cast<SGS_MiniGallery::StickyList&>(m_Strip->MiniGallery_GetStickyItems()));
    // Not the template's first copy: the object with the user's picture itself.
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyItems()), (std::vector<int32_t>{2}));
    ASSERT_FALSE(Actions().empty());
    EXPECT_EQ(Actions()[0], "item-2");
    // Placed in a room it is excluded, and no other copy stands in for it.
    AddObject(2, 100, u"floor", u"lamp", u"Lamp", u"scene", 0, 0, 55,
              StripText(uR"({"ugt":{"prev":"5123,3","tex":["5123,0,-1,png"]}})"));
    m_Strip->MiniGallery_Refresh();
    EXPECT_TRUE(m_Strip->MiniGallery_GetStickyItems().empty());
    // Object 1 is listed as an ordinary entry here; the pin list is empty, unlike in the test
    // before, where a plain copy took over the pin.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"item-1"}));
    TST_GetPresenceView().findOwnedItem = nullptr;
}

TEST_F(MiniGalleryStickyTest, EveryUserKeepsTheirOwnLists)
{
    AddOutfit(1, 100, u"a", u"A");
    AddOutfit(2, 200, u"b", u"B");
    m_Presence->Presence_GetUser()->m_UserId = 17;
    ASSERT_NE(StartStrip(), nullptr);
    Pin(true, 1, 100);
    // The new id takes effect with the restart, when the strip picks the node named after the
    // user. User 18 starts without pins although 17 has one stored.
    m_Presence->Presence_GetUser()->m_UserId = 18;
    ASSERT_NE(RestartStrip(), nullptr);
    EXPECT_TRUE(m_Strip->MiniGallery_GetStickyOutfits().empty());
    Pin(true, 2, 200);
    DAB_Node* sticky = m_Strip->Node_GetChild(u"sticky", 0);
    ASSERT_NE(sticky, nullptr);
    EXPECT_EQ(Narrow(m_Strip->MiniGallery_GetUserStickyNode()->Node_GetName()), "18");
    m_Presence->Presence_GetUser()->m_UserId = 17;
    ASSERT_NE(RestartStrip(), nullptr);
    // The pin of user 18 went into another node, so the row of 17 is unchanged.
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyOutfits()), (std::vector<int32_t>{1}));
}

TEST_F(MiniGalleryStickyTest, HostileRowsAreBounded)
{
    AddOutfit(1, 100, u"a", u"A");
    AddOutfit(2, 200, u"b", u"B");
    ASSERT_NE(StartStrip(), nullptr);
    LogCapture log;
    // The rows are read from the last to the first. The long one has 67 characters and is skipped;
    // if it were read, it would claim id 2 first, with an overflowing value. "x", the empty row
    // and "," give no entry.
    std::vector<std::string> rows = {"x", "", ",", "99999999999,1", "1,2,3", std::string(65, '7') + ",2"};
    StoreRows(u"outfits", rows);
    EXPECT_TRUE(log.Has("sticky row too long, skipped"));
    // Newest first: "1,2,3" is id 2, the 32-bit overflow reads 0 as value and keeps its id.
    const auto& list = m_Strip->MiniGallery_GetStickyOutfits();
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 1}));
    // The 1 comes from "1,2,3": value 1, id 2, and the third part is ignored.
    EXPECT_EQ(list[0].value, 1);
    // A value of 0 is refused when pinning, but a row whose value reads as 0 still loads, as long
    // as its id finds an outfit.
    EXPECT_EQ(list[1].value, 0);

    std::vector<std::string> many;
    // Ten thousand rows "0,0" to "9999,9999", of which two name an outfit. Reading starts at the
    // end, so ids 2 and 1 come up almost last; giving up early would lose them.
    for (int i = 0; i < 10000; ++i) many.push_back(std::to_string(i) + "," + std::to_string(i));
    StoreRows(u"outfits", many);
    EXPECT_EQ(Ids(m_Strip->MiniGallery_GetStickyOutfits()), (std::vector<int32_t>{2, 1}));
    // Leading spaces are skipped, a minus sign is taken and reading stops at the first character
    // that is no digit. One above the largest 32-bit number gives 0, while the smallest one still
    // fits and is kept.
    EXPECT_EQ(SGS_MiniGallery::MiniGallery_ReadId(u"  -42x"), -42);
    EXPECT_EQ(SGS_MiniGallery::MiniGallery_ReadId(u"2147483648"), 0);
    EXPECT_EQ(SGS_MiniGallery::MiniGallery_ReadId(u"-2147483648"), INT32_MIN);
    EXPECT_EQ(SGS_MiniGallery::MiniGallery_ReadId(u"1234567890123456789012345678901234567890"), 0);
}
} // namespace
