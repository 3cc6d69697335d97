// The quick-pick strip beside the main menu's chat input: one page of the user's outfits,
// animations, smileys, room items, rooms or preview templates in a list box of the main menu's
// layout, with pinned entries first (pins stored per user in the configuration), clicks that put
// on, play, send, open or try on, and the support for dragging an entry out of it. Each visible
// slot of the list box is served by one Item. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/rti_class.h"
#include "scene/sgs_member.h"
#include "ui/usi_handler.h"
#include "ui/usi_node_list_box.h"
#include "ui/usi_node_window.h"

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

class DAB_Node;
class DAB_String;
class SGD_Object;
class SGP_Animation;
class SGP_Room;
class SGS_PullRecord;
class SGS_SceneDragLabel;

namespace EVS_Tag
{
struct PairAnimSelected;
struct SmileySelected;
struct TypeChanged;
} // namespace EVS_Tag

class SGS_MiniGallery : public SGS_Logic, public USI_Observer
{
    RTTI_DECLARE_CLASS(SGS_MiniGallery)

public:
    using Text = MOS_StringT<24, 1>;

    enum MINI_GALLERY_TYPE : int32_t
    {
        OUTFITS = 0,
        ANIMS = 1,
        SMILEYS = 2,
        ITEMS = 3,
        ROOMS = 4,
        PREVIEWS = 5,
        NEXT = 7,
        PREVIOUS = 8,
    };

    // One pinned entry: value and id as stored, and the exact row text it was loaded or pinned
    // with (unpinning removes the rows of that text).
    struct StickyEntry
    {
        int32_t value = 0;
        int32_t id = 0;
        Text row;
    };
    using StickyList = std::vector<StickyEntry>;

    // One visible slot of the list box.
    class Item : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(Item)

    public:
        // The most pixels of the two pictures of a slot.
        static constexpr int32_t kNormalSize = 24;
        static constexpr int32_t kActiveSize = 28;

        Item();
        ~Item() override;

        void Item_Bind(USI_Node_ListBoxItem* listItem);
        USI_Node_ListBoxItem* Item_GetListItem() const;
        SGA_Asset* Item_GetThumbnail() const { return m_ThumbnailAsset.Get(); }

        // Empty texts and pictures, image state 4, no highlight, pin controls shown, anim state 0.
        void Item_Clear();
        // Requests the thumbnail file; image state 1 until it arrives.
        void Item_SetFromFile(const Text& fileName, const Text& text, const Text& action);
        // The picture fitted at once; image state 2.
        void Item_SetFromPicture(const PIG_Bitmap32* picture, const Text& text, const Text& action);
        void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

        // Active children of the slot's switches; nothing when a switch is missing.
        void Item_SetImageState(int32_t index);
        void Item_SetHighlight(int32_t index);
        void Item_SetAnimState(int32_t index);
        void Item_SetSticky(bool sticky, bool hideSticky);

        // The tooltip and the action of the slot's list-box item, without a resource update.
        void Item_SetTexts(const Text& text, const Text& action);

    private:
        void Item_SetSwitch(const char16_t* name, int32_t index);
        // The thumbnail's answer: event 0 shows its picture, any other the failed state.
        void Item_OnThumbnail(RTTI_Node* asset, int32_t assetEvent);
        // Fits the picture into both bitmap nodes; false when there is nothing to show.
        bool Item_ShowPicture(const PIG_Bitmap32& picture);

        EVS_HandlerTemplate<Item> m_AssetHandler;
        RTI_Pointer<USI_Node_ListBoxItem> m_ListItem;
        RTTI_Reference<SGA_Asset> m_ThumbnailAsset;
        // The fitted pictures the bitmap nodes show (they do not own them).
        PIG_Bitmap32 m_Normal;
        PIG_Bitmap32 m_Active;
    };

    SGS_MiniGallery();
    ~SGS_MiniGallery() override;

    // ---- strip ----
    void MiniGallery_Start(USI_Node* window);
    void MiniGallery_SetType(int32_t type);
    void MiniGallery_Refresh();
    void MiniGallery_ClearItems();
    // The owned smiley pack of the id, else the first pack (stored as "smileypackid"); null: none.
    SGD_Object* MiniGallery_GetSmileyPack(int32_t packId);
    void MiniGallery_FillSmileys(SGA_Asset* asset, int32_t assetEvent);
    void MiniGallery_UpdateAnimState(int32_t slot, int32_t animationId);

    // ---- pins ----
    void MiniGallery_LoadSticky();
    void MiniGallery_SetSticky(bool pin, const char16_t* listName, int32_t id, int32_t value,
                               StickyList& list);

    // ---- input ----
    int32_t ProcessInputEvent(USI_InputEvent&) override { return 1; }
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    int32_t MiniGallery_GetDragKind() const;
    bool MiniGallery_FillDragData(SGS_PullRecord& record, USI_Node* listItem);
    int32_t MiniGallery_GetPinHintState();

    // ---- handlers ----
    void OnAnimationListChangedImplementation(const EVS_RecordT<>& record);
    void OnInventoryChangedImplementation(const EVS_RecordT<>& record);
    void OnSmileyPackRemovedImplementation(const EVS_RecordT<int32_t>& record);
    void OnTemplateChangedImplementation(const EVS_RecordT<int32_t>& record);
    void OnSelectSmileyPackImplementation(const EVS_RecordT<int32_t>& record);
    void OnSmileyPackAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnMemberTouchedOrDroppedImplementation(
        const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& record);
    void OnAnimationEventImplementation(const EVS_RecordT<>& record);

    // ---- state ----
    int32_t MiniGallery_GetType() const { return m_GalleryType; }
    USI_Node_Window* MiniGallery_GetWindow() const { return m_Window.Get(); }
    int32_t MiniGallery_GetSlotCount() const { return int32_t(m_Slots.size()); }
    Item* MiniGallery_GetSlot(int32_t index) const;
    SGA_Asset* MiniGallery_GetSmileyPackAsset() const { return m_SmileyPackAsset.Get(); }
    const StickyList& MiniGallery_GetStickyOutfits() const { return m_StickyOutfits; }
    const StickyList& MiniGallery_GetStickyAnims() const { return m_StickyAnims; }
    const StickyList& MiniGallery_GetStickyItems() const { return m_StickyItems; }
    const StickyList& MiniGallery_GetStickyRooms() const { return m_StickyRooms; }
    DAB_Node* MiniGallery_GetUserStickyNode() const;
    float MiniGallery_GetHoverStartTime() const { return m_HoverStartTime; }

    // Reads a decimal id as the strip does (leading blanks, a sign, digits to the first other
    // character); 0 without digits and for values outside 32 bits.
    static int32_t MiniGallery_ReadId(const MOS_StringTemp& text);
    // A stored row "<value>,<id>" (missing numbers read 0); false for a row of more than 64 units.
    static bool MiniGallery_ParseStickyRow(const MOS_StringTemp& text, StickyEntry& out);
    // The text with every occurrence of the prefix removed.
    static Text MiniGallery_StripPrefix(const Text& text, const char16_t* prefix);

    EVS_Event1<int32_t, SGS_MiniGallery, EVS_Tag::PairAnimSelected> PairAnimSelected;
    EVS_Event1<Text, SGS_MiniGallery, EVS_Tag::SmileySelected> SmileySelected;
    EVS_Event1<MINI_GALLERY_TYPE, SGS_MiniGallery, EVS_Tag::TypeChanged> TypeChanged;

    // The handlers, in field order.
    enum HANDLER : int32_t
    {
        H_ANIMATION_LIST_CHANGED,
        H_INVENTORY_CHANGED,
        H_SMILEY_PACK_REMOVED,
        H_TEMPLATE_CHANGED,
        H_SELECT_SMILEY_PACK,
        H_SMILEY_PACK_ASSET,
        H_MEMBER_TOUCHED_OR_DROPPED,
        H_ANIMATION_EVENT,
        HANDLER_COUNT,
    };

private:
    // The entries of a list type; the sticky prefix first.
    void MiniGallery_BuildOutfits(std::vector<SGD_Object*>& out);
    void MiniGallery_BuildAnims(std::vector<SGP_Animation*>& out);
    void MiniGallery_BuildItems(std::vector<SGD_Object*>& out);
    void MiniGallery_BuildRooms(std::vector<SGP_Room*>& out);
    void MiniGallery_FillOutfit(Item& slot, SGD_Object& object, bool sticky);
    void MiniGallery_FillItem(Item& slot, SGD_Object& object, bool sticky);
    void MiniGallery_FillRoom(Item& slot, SGP_Room& room, bool sticky);
    void MiniGallery_RefreshSmileys();
    void MiniGallery_RefreshPreviews(USI_Node_ListBox& box);
    void MiniGallery_ListSmileyPacks(std::vector<SGD_Object*>& out);
    void MiniGallery_RequestSmileyPack(SGD_Object& pack);
    void MiniGallery_DisconnectSmileys();
    // Rule T: the thumbnail address of an inventory object.
    Text MiniGallery_MakeThumbnail(SGD_Object& object);

    DAB_String* MiniGallery_FindStickyList(const char16_t* listName) const;
    // Pins the room; 0 when it was pinned already.
    int32_t MiniGallery_PinRoom(SGP_Room& room);
    void MiniGallery_Unpin(const char16_t* listName, int32_t id, StickyList& list);

    int32_t MiniGallery_OnButtonReleased(USI_NotificationEvent& event, bool right);
    int32_t MiniGallery_ScrollSmileyPacks(bool up);
    void MiniGallery_NotifyTutorial();
    float MiniGallery_Now() const;

    USI_Node_ListBox* MiniGallery_FindListBox() const;
    USI_Node* MiniGallery_FindNode(const char16_t* name) const;
    void MiniGallery_SetWindowSwitch(const char16_t* name, int32_t index);

    EVS_HandlerTemplate<SGS_MiniGallery> m_Handlers[HANDLER_COUNT];
    RTI_Pointer<USI_Node_Window> m_Window;
    std::vector<std::unique_ptr<Item>> m_Slots;
    int32_t m_GalleryType = -1;
    RTTI_Reference<SGA_Asset> m_SmileyPackAsset;
    StickyList m_StickyOutfits;
    StickyList m_StickyItems;
    StickyList m_StickyAnims;
    StickyList m_StickyRooms;
    RTTI_Reference<DAB_Node> m_UserStickyNode;
    float m_HoverStartTime = FLT_MAX;
};
