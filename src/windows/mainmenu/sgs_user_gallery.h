// The user's inventory window: a paged gallery with the tabs animations, smileys and pokes,
// outfits and room items, filled from the presence data at most four times a second. Clicks play
// animations, pick smiley packs and put outfits on; the information icon, drags out of the window,
// the web shop and flashing an entry on request are served here. Main thread only.
#pragma once

#include "windows/mainmenu/sgs_gallery_base.h"

#include <string_view>
#include <vector>

class SGD_Object;
class SGD_User;
class SGP_Animation;

class SGS_UserGallery : public SGS_GalleryBase
{
    RTTI_DECLARE_CLASS(SGS_UserGallery)

public:
    enum TAB : int32_t
    {
        TAB_ANIMATIONS = 0,
        TAB_SMILEYS = 1,
        TAB_OUTFITS = 2,
        TAB_ITEMS = 3,
        TAB_COUNT = 4,
    };

    // The handlers, in field order.
    enum USER_HANDLER : int32_t
    {
        U_SHOP_BUTTON_CLICKED,
        U_OUTFIT_FILTER_SHOWING,
        U_OUTFIT_FILTER_CHANGED,
        U_CREDITS_CHANGED,
        U_ANIMATION_LIST_CHANGED,
        U_INVENTORY_CHANGED,
        U_FILL_ANIMATIONS,
        U_FILL_INVENTORY,
        U_DISPLAY_RESOLUTION_CHANGED,
        USER_HANDLER_COUNT,
    };

    static constexpr float kFlashDuration = 15.0f;
    static constexpr float kShowDuration = 0.2f;

    SGS_UserGallery();
    ~SGS_UserGallery() override;

    void UserGallery_Start(const PIG_Point& position);
    // Puts the frame in the middle of the part of the screen that the main menu's rows leave free
    // (the whole screen without a main menu), inside the screen where it fits there or not; at the
    // start and after each change of the screen's size.
    void UserGallery_Place();
    // Shows the window over 0.2 s and then the credits; the menu's answer.
    virtual int32_t UserGallery_Show(int32_t bringToFront, int32_t takeFocus);
    // Shows the tab on the page of the entry and flashes it; nothing when the entry is not listed.
    void UserGallery_SetFlashItem(int32_t tab, int32_t entryId);

    // ---- deferred fills: one at the next quarter second however often armed ----
    void UserGallery_RequestAnimationFill();
    void UserGallery_RequestInventoryFill();
    void UserGallery_FillAnimationPage(const EVS_RecordT<>& record);
    void UserGallery_FillInventoryPage(const EVS_RecordT<>& record);

    // ---- gallery operations ----
    void Gallery_FillActivePage() override;
    void Gallery_HandleItemSelection(int32_t index) override;
    void Gallery_HandleIconSelection(int32_t index, const Text& text) override;
    int32_t DragItem_GetPullType() override;
    int32_t DragItem_GetPullData(SGS_PullRecord& record) override;

    // ---- handlers ----
    void OnShopButtonClickedImplementation(const EVS_RecordT<>& record);
    void OnOutfitFilterShowingImplementation(const EVS_RecordT<>& record);
    void OnOutfitFilterChangedImplementation(const EVS_RecordT<>& record);
    void OnCreditsChangedImplementation(const EVS_RecordT<>& record);
    void OnAnimationListChangedImplementation(const EVS_RecordT<>& record);
    void OnInventoryChangedImplementation(const EVS_RecordT<>& record);
    void OnDisplayResolutionChangedGalleryImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);

    // Row of the text node of that name below the gallery's data node; empty when missing.
    Text UserGallery_GetText(const char16_t* name, int32_t row) const;
    // The animations of tab 0 and the items of an inventory tab, the filter text applied or not.
    void UserGallery_ListAnimations(std::vector<SGP_Animation*>& out, bool filtered) const;
    void UserGallery_ListInventory(int32_t tab, std::vector<SGD_Object*>& out, bool filtered);
    // Whether the name holds the filter, 'A' to 'Z' folded and every other unit exact.
    static bool UserGallery_Matches(const Text& name, const Text& filter);
    static bool UserGallery_Matches(std::u16string_view name, const Text& filter);

    // The page fills done so far.
    int32_t UserGallery_GetFillCount() const { return m_FillCount; }

private:
    void UserGallery_Log(int32_t level, const char* method, const char16_t* text) const;
    void UserGallery_ShowCredits(const SGD_User& own);
    int32_t UserGallery_EntryId(int32_t index) const;

    EVS_HandlerTemplate<SGS_UserGallery> m_UserHandlers[USER_HANDLER_COUNT];
    int32_t m_FillCount = 0;
};
