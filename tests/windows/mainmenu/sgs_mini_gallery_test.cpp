// The quick-pick strip on its layout from the packed content: the slots' fitted pictures and
// states, type switching, the lists of each type with their pinned entries first, smiley packs and
// the animation states.
#include "windows/mainmenu/mini_gallery_world.h"

#include "asset/sga_asset_controller.h"
#include "ui/usi_node_text.h"

namespace
{
// The asset has loaded or failed.
bool StripAssetSettled(SGA_Asset* asset)
{
    if (!asset) return true;
    const auto state = asset->m_State.m_Value;
    return state == SGA_Asset::ASSET_STATE::loaded || state == SGA_Asset::ASSET_STATE::corrupted ||
           state == SGA_Asset::ASSET_STATE::canceled;
}

class MiniGalleryTest : public MiniGalleryWorld
{
};

TEST_F(MiniGalleryTest, PicturesAreFittedIntoBothImagesNeverEnlarged)
{
    ASSERT_NE(StartStrip(), nullptr);
    // The rows below use slot 0 directly, so the layout must have produced at least one.
    ASSERT_GE(m_Strip->MiniGallery_GetSlotCount(), 1);
    struct Row
    {
        int32_t w, h;
        PIG_Point normal, active;
        int32_t state;
    };
    // The larger side is brought down to the limit and the other side follows. For 100x50 that is
    // 24x12 and 28x14. A 25x25 picture shrinks to 24 in the normal image but fits the active one
    // as it is, and 20x20 fits both. For 1x1000 the width comes to 24/1000, which is cut to 0.
    const Row rows[] = {
        {100, 50, {24, 12}, {28, 14}, 2},
        {20, 20, {20, 20}, {20, 20}, 2},
        {25, 25, {24, 24}, {25, 25}, 2},
        // A fitted side of 0 is no picture: nothing handed to the nodes.
        {1, 1000, {0, 0}, {0, 0}, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h));
        // The slot is emptied between rows, so a picture left by the row before cannot pass for
        // the result of this one.
        Slot(0)->Item_Clear();
        PIG_Bitmap32 picture;
        picture.Bitmap_ReconstructToSize({row.w, row.h});
        Slot(0)->Item_SetFromPicture(&picture, StripText(u"tip"), StripText(u"smiley-pack 1"));
        EXPECT_EQ(Switch(0, u"MiniGalleryItemImageState"), row.state);
        USI_Node_Bitmap* normal = Picture(0, u"MiniImageNormal");
        USI_Node_Bitmap* active = Picture(0, u"MiniImageActive");
        ASSERT_TRUE(normal && active);
        if (row.state == 0)
        {
            EXPECT_EQ(normal->SourceBitmap, nullptr);
            EXPECT_EQ(active->SourceBitmap, nullptr);
            // The checks below look into the bitmaps, which are null in this case.
            continue;
        }
        ASSERT_NE(normal->SourceBitmap, nullptr);
        EXPECT_EQ(normal->SourceBitmap->Bitmap_GetSize(), row.normal);
        ASSERT_NE(active->SourceBitmap, nullptr);
        EXPECT_EQ(active->SourceBitmap->Bitmap_GetSize(), row.active);
        EXPECT_EQ(Tooltip(0), "tip");
    }
}

TEST_F(MiniGalleryTest, SlotStatesFollowClearFileAndPicture)
{
    ASSERT_NE(StartStrip(), nullptr);
    SGS_MiniGallery::Item* slot = Slot(0);
    // Both are set first so that the zeros expected after the clear show a reset and not a value
    // that was there from the start.
    slot->Item_SetHighlight(1);
    slot->Item_SetAnimState(3);
    slot->Item_Clear();
    // The image states in these tests: 0 no usable picture, 1 loading, 2 shown, 3 a room without a
    // picture, 4 an empty slot.
    EXPECT_EQ(Switch(0, u"MiniGalleryItemImageState"), 4);
    EXPECT_EQ(Switch(0, u"MiniGalleryItemHighlightSwitch"), 0);
    EXPECT_EQ(Switch(0, u"StickyModeSwitch"), 1);
    EXPECT_EQ(Switch(0, u"MiniGalleryItemPinHintSwitch"), 0);
    EXPECT_EQ(Switch(0, u"MiniGalleryItemPinSwitch"), 0);
    EXPECT_EQ(Switch(0, u"AnimSwitch"), 0);
    EXPECT_EQ(Tooltip(0), "");
    EXPECT_EQ(Action(0), "");

    // Loading, then shown.
    ServeThumb(1, "coat", 40, 20);
    slot->Item_SetFromFile(StripText(ThumbUrl(1, "coat").c_str()), StripText(u"Coat"),
                           StripText(u"outfit-5"));
    EXPECT_EQ(Switch(0, u"MiniGalleryItemImageState"), 1);
    ASSERT_TRUE(WaitForImage(0));
    EXPECT_EQ(Switch(0, u"MiniGalleryItemImageState"), 2);
    // The thumbnail of 40x20 is fitted like a picture handed in directly: 24/40 is 0.6, and 0.6
    // times 20 is 12.
    EXPECT_EQ(Picture(0, u"MiniImageNormal")->SourceBitmap->Bitmap_GetSize(), (PIG_Point{24, 12}));

    // A failing thumbnail: state 0, texts kept.
    slot->Item_Clear();
    // No picture is served under this name, so the load ends in failure.
    slot->Item_SetFromFile(StripText(ThumbUrl(1, "missing").c_str()), StripText(u"Gone"),
                           StripText(u"outfit-6"));
    ASSERT_TRUE(WaitForImage(0));
    EXPECT_EQ(Switch(0, u"MiniGalleryItemImageState"), 0);
    EXPECT_EQ(Tooltip(0), "Gone");
    EXPECT_EQ(Action(0), "outfit-6");

    // Cleared while loading: the late thumbnail does not reach the slot.
    ServeThumb(1, "late", 30, 30);
    slot->Item_SetFromFile(StripText(ThumbUrl(1, "late").c_str()), StripText(u"Late"),
                           StripText(u"outfit-7"));
    SGA_Asset* asset = slot->Item_GetThumbnail();
    ASSERT_NE(asset, nullptr);
    // Takes a reference of the test's own before the slot lets go of the asset. Without it the
    // wait below could look at an asset that no longer exists.
    RTTI_Reference<SGA_Asset> held(asset);
    slot->Item_Clear();
    ASSERT_TRUE(PumpAssets([&] { return StripAssetSettled(held.Get()); }));
    // The state is 4 and not 2: the finished load must not bring back a slot that was cleared in
    // the meantime.
    EXPECT_EQ(Switch(0, u"MiniGalleryItemImageState"), 4);

    // A slot without its larger image stays loading after its thumbnail.
    USI_Node_Bitmap* active = Picture(1, u"MiniImageActive");
    ASSERT_NE(active, nullptr);
    // The image node is looked up by name, so renaming it makes it count as missing for slot 1.
    active->SetName(StripText(u"SomethingElse"));
    ServeThumb(1, "cap", 30, 30);
    Slot(1)->Item_SetFromFile(StripText(ThumbUrl(1, "cap").c_str()), StripText(u"Cap"),
                              StripText(u"outfit-8"));
    RTTI_Reference<SGA_Asset> cap(Slot(1)->Item_GetThumbnail());
    // Waits for the asset itself, because the slot's image state stays at 1 and would not tell
    // when the load is over.
    ASSERT_TRUE(PumpAssets([&] { return StripAssetSettled(cap.Get()); }));
    EXPECT_EQ(Switch(1, u"MiniGalleryItemImageState"), 1);
}

TEST_F(MiniGalleryTest, TypesCycleAndTheStoredTypeSkipsPreviews)
{
    ASSERT_NE(StartStrip(), nullptr);
    EXPECT_EQ(m_Strip->MiniGallery_GetType(), SGS_MiniGallery::OUTFITS);
    struct Row
    {
        int32_t from, request, to;
    };
    // Next and previous wrap at the ends, 5 to 0 and 0 to 5. Numbers outside 0 to 5 lead to 0: -1
    // is no step back, or type 3 would become 2. Asking for the current type, 4, still counts as a
    // switch and is reported.
    const Row rows[] = {{5, SGS_MiniGallery::NEXT, 0},
                        {0, SGS_MiniGallery::PREVIOUS, 5},
                        {2, 6, 0},
                        {3, -1, 0},
                        {1, SGS_MiniGallery::NEXT, 2},
                        {4, 4, 4}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.from) + " " + std::to_string(row.request));
        m_Strip->MiniGallery_SetType(row.from);
        // Pretends the list was scrolled. The switch must return it to the start, or a shorter
        // list could open past its end.
        Box()->firstItem = 3;
        m_Events.Take();
        m_Strip->MiniGallery_SetType(row.request);
        EXPECT_EQ(m_Strip->MiniGallery_GetType(), row.to);
        EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"type " + std::to_string(row.to)}));
        // Type 2, the smileys, is the one that turns the sticky mode off and shows the other
        // scroll buttons.
        EXPECT_EQ(WindowSwitch(u"StickyModeSwitch"), row.to == 2 ? 0 : 1);
        EXPECT_EQ(WindowSwitch(u"MiniGalleryScrollSwitch"), row.to == 2 ? 1 : 0);
        EXPECT_EQ(WindowSwitch(u"MiniGalleryTypeSwitch"), row.to);
        EXPECT_EQ(Box()->firstItem, 0);
    }
    // Items, then previews: the next start opens on the items.
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::ITEMS);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::PREVIEWS);
    ASSERT_NE(RestartStrip(), nullptr);
    EXPECT_EQ(m_Strip->MiniGallery_GetType(), SGS_MiniGallery::ITEMS);
}

TEST_F(MiniGalleryTest, OutfitsAreOnePerTemplateWithHighlights)
{
    AddOutfit(1, 100, u"coat", u"Coat");
    AddOutfit(2, 100, u"coat", u"Coat");
    // The last two values are the avatar template and the highlight mark. Outfit 3 fits the user's
    // avatar and is marked; outfit 4 below is for template 11 and gets the state for another
    // avatar.
    AddOutfit(3, 200, u"cap", u"Cap", 10, 1);
    AddOutfit(4, 300, u"gown", u"Gown", 11);
    ServeThumb(1, "coat", 20, 20);
    ASSERT_NE(StartStrip(), nullptr);
    // Templates descending; the copy of 100 folds into its first.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-4", "outfit-3", "outfit-1"}));
    EXPECT_EQ(Box()->itemCount, 3);
    EXPECT_EQ(Switch(0, u"MiniGalleryItemHighlightSwitch"), 2); // for another avatar
    EXPECT_EQ(Switch(1, u"MiniGalleryItemHighlightSwitch"), 1); // highlighted
    EXPECT_EQ(Switch(2, u"MiniGalleryItemHighlightSwitch"), 0);
    EXPECT_EQ(Tooltip(2), "Coat");
    EXPECT_EQ(Narrow(Slot(2)->Item_GetThumbnail()->Node_GetName()).empty(), false);
    // The slots behind the list stay empty.
    EXPECT_EQ(Switch(3, u"MiniGalleryItemImageState"), 4);
    EXPECT_EQ(Action(3), "");
    // Slot 2 shows "coat", the one thumbnail served here, so it is the slot to wait for.
    ASSERT_TRUE(WaitForImage(2));
    EXPECT_EQ(Switch(2, u"MiniGalleryItemImageState"), 2);
    // The next refresh shows the thumbnail that has arrived at once.
    m_Strip->MiniGallery_Refresh();
    EXPECT_EQ(Switch(2, u"MiniGalleryItemImageState"), 2);
    EXPECT_EQ(Picture(2, u"MiniImageNormal")->SourceBitmap->Bitmap_GetSize(), (PIG_Point{20, 20}));
}

TEST_F(MiniGalleryTest, AnInventoryWithoutOutfitsListsNothingEvenWithPins)
{
    AddOutfit(1, 100, u"coat", u"Coat");
    ASSERT_NE(StartStrip(), nullptr);
    // Pinned directly, without a slot. The pin must exist before the outfit is placed, so that the
    // empty list below is reached with a pin in store.
    m_Strip->MiniGallery_SetSticky(
        true, u"outfits", 1, 100,
        const_cast<SGS_MiniGallery::StickyList&>(m_Strip->MiniGallery_GetStickyOutfits()));
    EXPECT_EQ(Actions(), (std::vector<std::string>{"outfit-1"}));
    // Placed in a room it is no outfit any more; the pin stays but lists nothing.
    AddObject(1, 100, u"wear", u"coat", u"Coat", u"hat", 0, 0, 55);
    m_Strip->MiniGallery_Refresh();
    // Pins normally head the list, but with no outfit to list the strip stays empty and does not
    // fall back on the pinned id.
    EXPECT_TRUE(Actions().empty());
    EXPECT_EQ(Box()->itemCount, 0);
}

TEST_F(MiniGalleryTest, AnimationsLeaveOutPairsForOrdinaryUsersAndSortDescending)
{
    AddAnimation(31, 5, u"wave", u"Wave");
    AddAnimation(32, 7, u"dance", u"Dance", 11);
    AddAnimation(33, 5, u"pair-hug", u"Hug");
    AddAnimation(34, 5, u"bow", u"Bow");
    for (int32_t group : {0, 1, 5})
    {
        SCOPED_TRACE(group);
        m_Presence->Presence_GetUser()->m_Acg = group;
        // The strip is started anew for each group, so a list built for the previous group cannot
        // be carried over.
        ASSERT_NE(RestartStrip(), nullptr);
        m_Strip->MiniGallery_SetType(SGS_MiniGallery::ANIMS);
        if (group == 0)
            EXPECT_EQ(Actions(), (std::vector<std::string>{"anim-32", "anim-34", "anim-31"}));
        else
            EXPECT_EQ(Actions(), (std::vector<std::string>{"anim-32", "anim-34", "anim-33", "anim-31"}));
        // Slot 0 shows animation 32 in all three rounds. It was added for avatar template 11,
        // hence the state for another avatar.
        EXPECT_EQ(Switch(0, u"MiniGalleryItemHighlightSwitch"), 2);
        EXPECT_EQ(Tooltip(0), "Dance");
    }
}

TEST_F(MiniGalleryTest, RoomItemsCountTheirCopiesAndRoomsListNewestFirst)
{
    AddRoomItem(1, 100, u"lamp", u"Lamp");
    AddRoomItem(2, 100, u"lamp", u"Lamp");
    AddRoomItem(3, 100, u"lamp", u"Lamp");
    AddRoomItem(4, 200, u"sofa", u"Sofa");
    AddRoomItem(5, 300, u"rug", u"Rug", 77); // placed
    AddRoom(12, 1, u"Den", u"den.jpg");
    AddRoom(40, 2, u"<b>tarvo:evil</b>", u"");
    ASSERT_NE(StartStrip(), nullptr);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::ITEMS);
    // Five objects make two entries: the three lamps fold into the first, id 1, and the rug is
    // left out because it is placed in room 77.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"item-4", "item-1"}));
    EXPECT_EQ(Tooltip(0), "Sofa");
    // The number of copies is added from two on; the single sofa keeps its bare name.
    EXPECT_EQ(Tooltip(1), "Lamp (3)");

    m_Strip->MiniGallery_SetType(SGS_MiniGallery::ROOMS);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"room-40", "room-12"}));
    // Without picture: its name as it stands, state 3.
    EXPECT_EQ(Tooltip(0), "<b>tarvo:evil</b>");
    EXPECT_EQ(Switch(0, u"MiniGalleryItemImageState"), 3);
    // Room 12 has a picture name, so its slot starts loading; the check comes before any wait,
    // while the state is still 1.
    EXPECT_EQ(Switch(1, u"MiniGalleryItemImageState"), 1);
    // The slot text node shows texts without links.
    auto* text = USI_Node_Text::DynamicCast(ListItem(0)->FindNodeByName(u"MiniGalleryItemText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->RenderURI, 0);
}

TEST_F(MiniGalleryTest, SmileyPacksFillFromThePackAndFollowTheSelection)
{
    AddObject(1, 500, u"smiley", u"packa", u"Pack A", u"");
    SetOption(u"smileypackid", 999);
    ASSERT_NE(StartStrip(), nullptr);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::SMILEYS);
    // A pack the user no longer owns is replaced by the first one.
    EXPECT_EQ(Option(u"smileypackid"), 500);
    auto* up = USI_Node_Control::DynamicCast(StripWindow()->FindNodeByName(u"SmileUpButton"));
    auto* down = USI_Node_Control::DynamicCast(StripWindow()->FindNodeByName(u"SmileDownButton"));
    ASSERT_TRUE(up && down);
    // With a single pack there is nothing to step to, so both buttons are off.
    EXPECT_EQ(up->IsEnabled(), 0);
    EXPECT_EQ(down->IsEnabled(), 0);
    ASSERT_NE(m_Strip->MiniGallery_GetSmileyPackAsset(), nullptr);

    // Refresh is not called here: adding the object must itself reach the strip and enable the
    // buttons.
    AddObject(2, 600, u"smiley", u"packb", u"Pack B", u"");
    // An inventory change refreshes the smileys.
    EXPECT_EQ(up->IsEnabled(), 1);
    EXPECT_EQ(down->IsEnabled(), 1);

    // The shown pack removed: cleared and the first pack selected.
    m_Events.Take();
    SetOption(u"smileypackid", 600);
    m_Presence->Presence_GetInventory()->Inventory_RemoveItem(2);
    std::vector<std::string> lines = m_Events.Take();
    // The removal may report other lines as well, so the test looks for this one anywhere among
    // them.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "pack 500"), lines.end());

    // Leaving the smileys: a later selection changes nothing.
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::OUTFITS);
    // Holding a reference keeps the asset alive, so a new one cannot get the same address and make
    // the comparison pass by chance.
    RTTI_Reference<SGA_Asset> before(m_Strip->MiniGallery_GetSmileyPackAsset());
    m_Ui->FireIntegerEvent(MOS_StringTemp(u"SelectSmileyPack"), 500);
    EXPECT_EQ(m_Strip->MiniGallery_GetSmileyPackAsset(), before.Get());
    // The user owns no outfit, so the first slot is empty now. If the selection still filled the
    // strip, smileys would appear in it.
    EXPECT_EQ(Switch(0, u"MiniGalleryItemImageState"), 4);
}

TEST_F(MiniGalleryTest, AnimationStatesFollowTheAnimationInterface)
{
    AddAnimation(31, 5, u"wave", u"Wave");
    ASSERT_NE(StartStrip(), nullptr);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::ANIMS);
    StripAnimations& anims = m_Applet->m_Animations;
    struct Row
    {
        int32_t status, check, playing, state;
    };
    // The columns are status, check, playing and the expected switch. Status 1 lets the others
    // decide: check 2 gives 1, otherwise a running animation gives 3 and an idle one 2. Status 2
    // gives 4 whatever the rest says, and other numbers, 0 or 7, give 0.
    const Row rows[] = {{0, 1, 1, 0}, {1, 2, 1, 1}, {1, 1, 1, 3}, {1, 1, 0, 2}, {2, 1, 1, 4}, {7, 1, 1, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.status) + " " + std::to_string(row.check) + " " +
                     std::to_string(row.playing));
        anims.m_Status = row.status;
        anims.m_Check = row.check;
        anims.m_Playing = row.playing;
        m_Strip->MiniGallery_UpdateAnimState(0, 31);
        EXPECT_EQ(Switch(0, u"AnimSwitch"), row.state);
    }
    // The pointer entering a slot asks again for that slot's animation.
    anims.m_Status = 1;
    anims.m_Check = 2;
    // The strip takes the animation from the slot's own entry: no id is passed here, and the
    // switch changes from the last row's 0 to 1.
    EXPECT_EQ(Notify(u"ControlActivated", ListItem(0)), 1);
    EXPECT_EQ(Switch(0, u"AnimSwitch"), 1);
    // The interface's event refreshes only the animation switches.
    anims.m_Status = 2;
    // A marker text: a full refresh would write the animation's name "Wave" over it.
    ListItem(0)->ToolTipText = StripText(u"kept");
    anims.AnimationEvent.Event_Fire();
    EXPECT_EQ(Switch(0, u"AnimSwitch"), 4);
    EXPECT_EQ(Tooltip(0), "kept");
}

TEST_F(MiniGalleryTest, PreviewsAreTheShopTemplatesAndAreNotStored)
{
    SGD_Shop* shop = m_Presence->Presence_GetPreviewShop();
    ASSERT_NE(shop, nullptr);
    // The template goes into the shop before the strip starts, so it is there when the switch to
    // the previews builds the list.
    shop->Shop_AddObjectTemplate(1, 901, 1, StripText(u"robe"), StripText(u"Robe"), StripText(u"body"),
                                 StripText(), 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, StripText(),
                                 0, 0, 0, 0, StripText());
    ASSERT_NE(StartStrip(), nullptr);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::PREVIEWS);
    // The entry's id is the template's number, 901; no object in the inventory stands behind it.
    EXPECT_EQ(Actions(), (std::vector<std::string>{"preview-901"}));
    EXPECT_EQ(Tooltip(0), "Robe");
    EXPECT_EQ(Switch(0, u"MiniGalleryItemHighlightSwitch"), 0);
}
} // namespace

namespace
{
TEST_F(MiniGalleryTest, AHugeInventoryWithLongTextsStaysBounded)
{
    // The templates run from 1000 to 1099. Odd ids are outfits and have odd templates, even ids
    // are room items, so 20000 objects make 50 templates of each kind.
    for (int32_t id = 1; id <= 20000; ++id)
        AddObject(id, 1000 + id % 100, id % 2 ? u"wear" : u"floor", u"thing", u"Thing",
                  id % 2 ? u"hat" : u"scene");
    const std::u16string longName(10 * 1024, u'n');
    const std::u16string hugeSlots = u"scene," + std::u16string(1024 * 1024, u's');
    // Eight more room items with templates 32001 to 32008. They raise the items to 58 and, with
    // the highest templates, come first, so object 30008 is in slot 0.
    for (int32_t id = 30001; id <= 30008; ++id)
        AddObject(id, 2000 + id, u"floor", u"big", longName.c_str(), hugeSlots.c_str());
    ASSERT_NE(StartStrip(), nullptr);
    EXPECT_EQ(Box()->itemCount, 50);
    m_Strip->MiniGallery_SetType(SGS_MiniGallery::ITEMS);
    EXPECT_EQ(Box()->itemCount, 58);
    // The long name is shown in full. Its template has a single copy, so no count is added to the
    // length.
    EXPECT_EQ(Tooltip(0).size(), longName.size());
    EXPECT_EQ(Action(0), "item-30008");
    // Action texts out of range find nothing.
    for (const char16_t* action : {u"item-1234567890123456789012345678901234567890", u"item--5", u"item-"})
    {
        ListItem(0)->Action = StripText(action);
        EXPECT_EQ(Release(0), 0) << Narrow(action);
    }
}
} // namespace
