// The strip's slots: texts, the two fitted pictures and the six switches of one list-box item.
#include "windows/mainmenu/sgs_mini_gallery.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_switch.h"

RTTI_DEFINE_CLASS(SGS_MiniGallery::Item, "Item", RTTI_Node)

namespace
{
// Looks the node up by name below the list item. The result is null for a null item, an unknown
// name or a node of another type, so callers test it before use.
USI_Node_Bitmap* MiniItemBitmap(USI_Node_ListBoxItem* item, const char16_t* name)
{
    return item ? USI_Node_Bitmap::DynamicCast(item->FindNodeByName(MOS_StringTemp(name))) : nullptr;
}

// The node shows no picture: no data, no file, resources again.
void MiniItemEmptyBitmap(USI_Node_Bitmap& node)
{
    node.FileName = MOS_FileName();
    node.SourceBitmap = nullptr;
    node.SourceRegions = nullptr;
    node.SourceSize = {0, 0};
    node.SourceOrigin = PIG_Point::GetStaticUndefined();
    node.SourceFlag = 0;
    node.CreateResources(1);
}

// The node keeps a pointer to the bitmap, not a copy. The bitmap must outlive the node's use of
// it, which is why the slot passes its members m_Normal and m_Active and empties the nodes again
// in its destructor.
void MiniItemShowBitmap(USI_Node_Bitmap& node, const PIG_Bitmap32& bitmap)
{
    node.FileName = MOS_FileName();
    node.SourceBitmap = &bitmap;
    node.SourceRegions = nullptr;
    node.SourceSize = bitmap.Bitmap_GetSize();
    node.SourceOrigin = PIG_Point::GetStaticUndefined();
    node.SourceFlag = 0;
    node.CreateResources(1);
}
} // namespace

SGS_MiniGallery::Item::Item()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_MiniGallery::Item::~Item()
{
    // The handler goes first, so that no asset event can call into a slot that is being destroyed.
    m_AssetHandler.Handler_DisconnectAll();
    // The bitmap nodes must not keep pointing at the pictures that go with the slot.
    if (USI_Node_ListBoxItem* item = m_ListItem.Get())
        for (const char16_t* name : {u"MiniImageNormal", u"MiniImageActive"})
            if (USI_Node_Bitmap* node = MiniItemBitmap(item, name))
                if (node->SourceBitmap == &m_Normal || node->SourceBitmap == &m_Active)
                    MiniItemEmptyBitmap(*node);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Has to run before the slot is filled: without a list item the setters return and nothing shows,
// and Item_SetFromFile does not even request its asset.
void SGS_MiniGallery::Item::Item_Bind(USI_Node_ListBoxItem* listItem)
{
    m_ListItem = listItem;
}

USI_Node_ListBoxItem* SGS_MiniGallery::Item::Item_GetListItem() const
{
    return m_ListItem.Get();
}

void SGS_MiniGallery::Item::Item_SetTexts(const Text& text, const Text& action)
{
    if (USI_Node_ListBoxItem* item = m_ListItem.Get())
    {
        item->ToolTipText = text;
        item->Action = action;
    }
}

// Brings the slot back to empty. The asset connection and the thumbnail reference go even when no
// list item is bound; the switches are reset only after both image nodes were found and emptied.
void SGS_MiniGallery::Item::Item_Clear()
{
    // A thumbnail still on its way is cut off here, or its event would later fill the emptied
    // slot.
    m_AssetHandler.Handler_DisconnectAll();
    m_ThumbnailAsset.Reference_Set(nullptr);
    USI_Node_ListBoxItem* item = m_ListItem.Get();
    if (!item) return;
    Item_SetTexts(Text(), Text());
    item->CreateResources(0);
    USI_Node_Bitmap* normal = MiniItemBitmap(item, u"MiniImageNormal");
    if (!normal) return;
    MiniItemEmptyBitmap(*normal);
    USI_Node_Bitmap* active = MiniItemBitmap(item, u"MiniImageActive");
    if (!active) return;
    MiniItemEmptyBitmap(*active);
    // The image states used by these methods are 0 for a failed picture, 1 while a thumbnail is
    // awaited, 2 for a shown picture and 4 for an empty slot.
    Item_SetImageState(4);
    Item_SetHighlight(0);
    Item_SetSticky(false, false);
    Item_SetAnimState(0);
}

// Requests the thumbnail, sets the texts and the waiting state at once, and leaves the picture to
// Item_OnThumbnail, which runs from the asset event or, for an asset that is already finished,
// directly from here.
void SGS_MiniGallery::Item::Item_SetFromFile(const Text& fileName, const Text& text, const Text& action)
{
    USI_Node_ListBoxItem* item = m_ListItem.Get();
    if (!item) return;
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    SGA_Asset* asset = assets ? assets->AssetController_RequestAssetByClassName(
                                    MOS_StringTemp(u"SGA_File"), MOS_StringTemp(fileName), 0, 1)
                              : nullptr;
    // Item_OnThumbnail casts to SGA_File, so an asset of another kind is not kept.
    if (RTTI_IsKindOf(asset, SGA_File::GetStaticClass()))
    {
        if (m_ThumbnailAsset.Get() != asset) m_ThumbnailAsset.Reference_Assign(asset);
    }
    else
        m_ThumbnailAsset.Reference_Set(nullptr);
    if (SGA_Asset* thumbnail = m_ThumbnailAsset.Get())
        EVS_Connect(thumbnail->AssetEvent, thumbnail, this, m_AssetHandler,
                    &Item::OnAssetEventImplementation);
    Item_SetTexts(text, action);
    item->CreateResources(1);
    Item_SetImageState(1);
    // A thumbnail that has arrived before raises no further event: it shows at once.
    SGA_Asset* thumbnail = m_ThumbnailAsset.Get();
    const int32_t state = thumbnail ? thumbnail->m_State.m_Value : -1;
    if (state == SGA_Asset::ASSET_STATE::loaded || state == SGA_Asset::ASSET_STATE::corrupted ||
        state == SGA_Asset::ASSET_STATE::canceled)
    {
        // The connection is cut before the direct call, so a later event of the same asset cannot
        // handle it a second time.
        m_AssetHandler.Handler_DisconnectAll();
        // The asset's state becomes the event code that Item_OnThumbnail expects: loaded gives 0,
        // corrupted and canceled give 1, which ends in image state 0.
        Item_OnThumbnail(thumbnail, state == SGA_Asset::ASSET_STATE::loaded ? 0 : 1);
    }
}

// Shows a picture that is already in memory, with no asset and no waiting state. A null picture
// leaves the slot as it was, texts included.
void SGS_MiniGallery::Item::Item_SetFromPicture(const PIG_Bitmap32* picture, const Text& text,
                                                const Text& action)
{
    USI_Node_ListBoxItem* item = m_ListItem.Get();
    if (!picture || !item) return;
    Item_SetTexts(text, action);
    item->CreateResources(1);
    Item_SetImageState(Item_ShowPicture(*picture) ? 2 : 0);
}

// Makes two fitted copies, one for each bitmap node, and returns false when a size or a fitting
// fails. A node that does not exist is passed over and is no failure. If the second fitting fails,
// the normal node already has the new picture; the callers then select image state 0.
bool SGS_MiniGallery::Item::Item_ShowPicture(const PIG_Bitmap32& picture)
{
    USI_Node_ListBoxItem* item = m_ListItem.Get();
    const PIG_Point size = picture.Bitmap_GetSize();
    const PIG_Point normalSize = PIG_GetFittedSize(size, {kNormalSize, kNormalSize});
    const PIG_Point activeSize = PIG_GetFittedSize(size, {kActiveSize, kActiveSize});
    // A side that fits into no pixel shows no picture.
    if (normalSize.x <= 0 || normalSize.y <= 0 || activeSize.x <= 0 || activeSize.y <= 0) return false;
    PIG_Bitmap32 source;
    source.Bitmap_Assign(picture);
    if (USI_Node_Bitmap* normal = MiniItemBitmap(item, u"MiniImageNormal"))
    {
        // The member is filled before the node is pointed at it, because MiniItemShowBitmap reads
        // its size and creates the node's resources at once.
        if (!PIG_SaveBitmapFitted(source, MOS_FileName(), {kNormalSize, kNormalSize}, &m_Normal, 80))
            return false;
        MiniItemShowBitmap(*normal, m_Normal);
    }
    if (USI_Node_Bitmap* active = MiniItemBitmap(item, u"MiniImageActive"))
    {
        if (!PIG_SaveBitmapFitted(source, MOS_FileName(), {kActiveSize, kActiveSize}, &m_Active, 80))
            return false;
        MiniItemShowBitmap(*active, m_Active);
    }
    return true;
}

void SGS_MiniGallery::Item::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    // The sender is known only while the handler is connected.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    m_AssetHandler.Handler_DisconnectAll();
    Item_OnThumbnail(sender, record.Arg<0>());
}

// Ends the wait begun by Item_SetFromFile. Event code 0 means the picture can be read; any other
// code selects the failed state.
void SGS_MiniGallery::Item::Item_OnThumbnail(RTTI_Node* asset, int32_t assetEvent)
{
    if (assetEvent != 0)
    {
        Item_SetImageState(0);
        return;
    }
    if (!RTTI_IsKindOf(asset, SGA_File::GetStaticClass())) return;
    USI_Node_ListBoxItem* item = m_ListItem.Get();
    PIG_Bitmap32* picture = static_cast<SGA_File*>(asset)->File_GetPicture(0, {0, 0});
    if (!picture || !item) return;
    if (!MiniItemBitmap(item, u"MiniImageNormal")) return;
    const bool shown = Item_ShowPicture(*picture);
    if (!MiniItemBitmap(item, u"MiniImageActive")) return;
    Item_SetImageState(shown ? 2 : 0);
}

// Common path of the switch setters. A slot without a list item, or a layout without the named
// switch, is left alone silently.
void SGS_MiniGallery::Item::Item_SetSwitch(const char16_t* name, int32_t index)
{
    USI_Node_ListBoxItem* item = m_ListItem.Get();
    if (!item) return;
    if (auto* node = USI_Node_Switch::DynamicCast(item->FindNodeByName(MOS_StringTemp(name))))
        node->SetActiveChild(index);
}

void SGS_MiniGallery::Item::Item_SetImageState(int32_t index)
{
    Item_SetSwitch(u"MiniGalleryItemImageState", index);
}

void SGS_MiniGallery::Item::Item_SetHighlight(int32_t index)
{
    Item_SetSwitch(u"MiniGalleryItemHighlightSwitch", index);
}

void SGS_MiniGallery::Item::Item_SetAnimState(int32_t index)
{
    Item_SetSwitch(u"AnimSwitch", index);
}

// Hiding wins over the pin state: (true, true) sets StickyModeSwitch to 0 and touches nothing
// else, while (true, false) sets it to 1 and both pin switches to 1.
void SGS_MiniGallery::Item::Item_SetSticky(bool sticky, bool hideSticky)
{
    USI_Node_ListBoxItem* item = m_ListItem.Get();
    if (!item) return;
    Item_SetSwitch(u"StickyModeSwitch", hideSticky ? 0 : 1);
    if (hideSticky) return;
    // The hint switch and the pin switch are set as a pair, so without the hint switch the pin
    // switch keeps its child too.
    if (!USI_Node_Switch::DynamicCast(item->FindNodeByName(MOS_StringTemp(u"MiniGalleryItemPinHintSwitch"))))
        return;
    Item_SetSwitch(u"MiniGalleryItemPinHintSwitch", sticky ? 1 : 0);
    Item_SetSwitch(u"MiniGalleryItemPinSwitch", sticky ? 1 : 0);
}
