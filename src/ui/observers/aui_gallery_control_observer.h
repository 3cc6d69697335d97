// The observer of a gallery window: a paged grid of item slots with thumbnails, names, stock
// badges, flashing, info buttons and icons, a tab strip, a page counter with its buttons, credits,
// a shop button, a free-text filter delivered after a short pause and an outfit filter menu. It
// turns the window's notifications into typed events and offers a setter for every widget it
// knows by name; a widget the layout lacks is skipped. It holds no inventory data. Main thread.
#pragma once

#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "runtime/rti_class.h"
#include "runtime/rtti_node.h"
#include "ui/usi_handler.h"

#include <cstdint>

class USI_Node;
class USI_Node_Button;
class USI_Node_Group;
class USI_Node_Menu;
class USI_Node_MenuItem;
class USI_Node_Switch;
class USI_Node_Window;

namespace EVS_Tag
{
struct GalleryItemSelected;
struct GalleryItemSelectedRight;
struct GalleryItemDoubleClicked;
struct GalleryIconSelected;
struct GalleryNextPage;
struct GalleryPrevPage;
struct GalleryShopButtonClicked;
struct GalleryCreditsButtonClicked;
struct GalleryControlClosed;
struct GalleryFilterTextChanged;
struct GalleryHideGallery;
struct GalleryGalleryShown;
struct GalleryGalleryHidden;
struct GalleryContentShown;
struct GalleryContentHidden;
struct GalleryTabChanged;
struct GalleryOutfitFilterShowing;
struct GalleryOutfitFilterChanged;
} // namespace EVS_Tag

class AUI_GalleryControlObserver : public USI_Observer, public RTTI_Node
{
    RTTI_DECLARE_CLASS(AUI_GalleryControlObserver)

public:
    using Text = MOS_StringT<24, 1>;

    enum OutfitFilterOption : int32_t
    {
        FILTER_ALL = 0,
        FILTER_EQUIPPED = 1,
        FILTER_HEAD = 2,
        FILTER_GLASSES = 3,
        FILTER_CHEST = 4,
        FILTER_HANDS = 5,
        FILTER_LEGS = 6,
        FILTER_FEET = 7,
        FILTER_ACCESSORIES = 8,
        FILTER_COUNT = 9,
    };
    static constexpr float kFilterIdle = 3.4028235e38f;
    static constexpr float kFilterChanged = -1.0f;

    AUI_GalleryControlObserver();
    ~AUI_GalleryControlObserver() override;

    // Binds to the handler, observes "GalleryWindow", loads the placeholder, numbers the info
    // buttons and clears the slots.
    void AttachToGalleryWindow(USI_Handler* handler);
    // Every input passes on; a press that hits no control closes the outfit menu.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    // 0 consumes the notification, 1 passes it on.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;

    // ---- pages and slots ----
    void SetItemsPerPage(int32_t count) { m_ItemsPerPage = count < 0 ? 0 : count; }
    int32_t GetItemsPerPage() const { return m_ItemsPerPage; }
    void SetCurrentPage(int32_t page);
    void SetPageCount(int32_t count);
    int32_t GetCurrentPage() const { return m_CurrentPage; }
    int32_t GetPageCount() const { return m_PageCount; }
    void UpdatePageText();
    void EnableNextButton(int32_t enable);
    void EnablePrevButton(int32_t enable);
    // "Item-<index>" for an index within the page, else null.
    USI_Node_Button* GetItemButton(int32_t index);
    // Resets the slots <prefix><i> of the window ("Item-" for an empty prefix).
    void ClearItemButtons(USI_Node* window, int32_t count, const Text& prefix);
    void RefreshItems();

    // ---- slot widgets; a null button does nothing ----
    void SetItemTexts(const Text& toolTip, const Text& name, USI_Node_Button* button,
                      const Text& nameToolTip);
    // The bitmap is referred to, not copied: the caller keeps it alive while it shows.
    void SetItemThumbnail(const PIG_Bitmap32* bitmap, USI_Node_Button* button);
    void SetItemBitmapState(int32_t index, USI_Node_Button* button);
    void SetItemBackground(int32_t on, USI_Node_Button* button);
    void SetItemInfoButton(int32_t on, USI_Node_Button* button);
    void SetItemIconUpperLeft(int32_t index, USI_Node_Button* button);
    void SetItemIconLowCenter(int32_t index, USI_Node_Button* button, const Text& text);
    void SetItemStock(int32_t count, USI_Node_Button* button);
    void SetItemFlash(int32_t index, int32_t on);

    // ---- tabs ----
    void SetTabNames(const Text& name0, const Text& name1, const Text& name2, const Text& name3);
    USI_Node_Group* GetTabStrip();
    int32_t GetActiveTab();
    void SetActiveTab(int32_t tab);

    // ---- window parts ----
    void SetTitle(const Text& title);
    void ShowContent(int32_t show);
    void HideContent() { ShowContent(0); }
    void ShowCredits(int32_t show);
    void SetCredits(int32_t first, int32_t second);
    void SetDetailedInfo(const Text& toolTip, const Text& text);
    void SetFilterOptionsSwitch(int32_t index);

    // ---- filters ----
    void ClearFilterText();
    // The filter tick with the scene time: the text goes out once it has rested more than 0.2.
    void CheckFilterText(float time);
    void ShowOutfitFilterMenu(int32_t show);
    void ResetOutfitFilter();
    void EnableOutfitFilterOption(int32_t index, int32_t enable);
    int32_t GetOutfitFilterOption(int32_t index);
    void SetOutfitFilterOption(int32_t index, int32_t on);

    USI_Node_Window* GetGalleryWindow() const { return m_GalleryWindow.Get(); }
    float GetFilterMarker() const { return m_FilterMarker; }
    const PIG_Bitmap32& GetPlaceholder() const { return m_Placeholder; }

    EVS_Event1<int32_t, AUI_GalleryControlObserver, EVS_Tag::GalleryItemSelected> ItemSelected;
    EVS_Event1<int32_t, AUI_GalleryControlObserver, EVS_Tag::GalleryItemSelectedRight> ItemSelectedRight;
    EVS_Event1<int32_t, AUI_GalleryControlObserver, EVS_Tag::GalleryItemDoubleClicked> ItemDoubleClicked;
    EVS_Event2<int32_t, Text, AUI_GalleryControlObserver, EVS_Tag::GalleryIconSelected> IconSelected;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryNextPage> NextPage;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryPrevPage> PrevPage;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryShopButtonClicked> ShopButtonClicked;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryCreditsButtonClicked> CreditsButtonClicked;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryControlClosed> ControlClosed;
    EVS_Event1<Text, AUI_GalleryControlObserver, EVS_Tag::GalleryFilterTextChanged> FilterTextChanged;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryHideGallery> HideGallery;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryGalleryShown> GalleryShown;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryGalleryHidden> GalleryHidden;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryContentShown> ContentShown;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryContentHidden> ContentHidden;
    EVS_Event1<int32_t, AUI_GalleryControlObserver, EVS_Tag::GalleryTabChanged> TabChanged;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryOutfitFilterShowing> OutfitFilterShowing;
    EVS_Event0<AUI_GalleryControlObserver, EVS_Tag::GalleryOutfitFilterChanged> OutfitFilterChanged;

private:
    // The slot index a name ends with, -1 when it ends in none below the limit.
    static int32_t IndexOfName(const MOS_StringTemp& name, int32_t limit);
    USI_Node* Root();
    USI_Node_MenuItem* FindOutfitItem(int32_t index);
    USI_Node_Button* FindOutfitButton();
    void SetParentSwitch(USI_Node_Button* button, const char16_t* name, int32_t index);
    // Flashes the slot's animator: the opposite state, then the requested one.
    void FlashItemButton(USI_Node_Button* button, int32_t on);
    void OpenOrCloseOutfitMenu();
    // The gallery window's "Item-<index>" for an index within the page, searched once for each
    // value of the tree stamp.
    USI_Node_Button* FindItemSlot(int32_t index);
    // A widget of a slot by its name (a literal of this observer) below the node, searched once
    // for each value of the tree stamp.
    template <class T> T* FindWidget(USI_Node* from, const char16_t* name);
    void Warn(const char* method);

    RTI_Pointer<USI_Node_Window> m_GalleryWindow;
    int32_t m_ItemsPerPage = 10;
    int32_t m_CurrentPage = 0;
    int32_t m_PageCount = 0;
    float m_FilterMarker = kFilterIdle;
    PIG_Bitmap32 m_Placeholder;

    // The slots found, for the window and the tree stamp they were found under.
    struct SlotEntry
    {
        USI_Node_Button* button = nullptr;
        bool known = false;
    };
    static constexpr int32_t kCachedSlots = 64;
    SlotEntry m_Slots[kCachedSlots];
    const USI_Node_Window* m_SlotsWindow = nullptr;
    uint64_t m_SlotsStamp = 0;
    // Widget searches below slots by node and name, each for the stamp it was made under.
    struct WidgetEntry
    {
        const USI_Node* from = nullptr;
        const char16_t* name = nullptr;
        USI_Node* found = nullptr;
        uint64_t stamp = UINT64_MAX; // free
    };
    static constexpr uint32_t kWidgetEntries = 512;
    static constexpr uint32_t kWidgetProbes = 4;
    WidgetEntry m_Widgets[kWidgetEntries];
};
