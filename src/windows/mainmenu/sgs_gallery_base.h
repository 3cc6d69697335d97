// The base of the paged item galleries: a scene window whose gallery observer's events become
// paging, tab changes, range-checked selection calls and hide requests. It keeps one preview
// loader per entry of the shown page, flashes an entry for a while, delays the free-text filter,
// answers the scene's drag queries for the entry under the pointer and opens the credits page.
// Subclasses decide what a page holds and what a click does. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "runtime/rti_class.h"
#include "scene/sgs_scene_window.h"
#include "ui/observers/aui_gallery_control_observer.h"
#include "windows/sgs_menu.h"

#include <cstdint>
#include <memory>
#include <vector>

class SGS_SceneDragLabel;
class USI_Node_Button;

class SGS_GalleryBase : public SGS_Menu, public SGS_DragItem
{
    RTTI_DECLARE_CLASS(SGS_GalleryBase)

public:
    using Text = MOS_StringT<24, 1>;

    // The preview loader of one item widget of the page.
    class ItemHelper : public RTTI_Node
    {
        RTTI_DECLARE_CLASS(ItemHelper)

    public:
        ItemHelper();
        ~ItemHelper() override;

        // Binds the widget to the entry and asks for its preview; nothing without observer or widget.
        void ItemHelper_Set(SGS_GalleryBase* owner, int32_t entryId, AUI_GalleryControlObserver* observer,
                            const Text& previewName, USI_Node_Button* widget, int32_t noPreviewState,
                            uint32_t requestFlags = 0);
        void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);

        int32_t ItemHelper_GetEntryId() const { return m_EntryId; }
        USI_Node_Button* ItemHelper_GetWidget() const { return m_Widget; }
        SGA_Asset* ItemHelper_GetAsset() const { return m_Asset.Get(); }
        int32_t ItemHelper_GetNoPreviewState() const { return m_NoPreviewState; }

    private:
        void ItemHelper_SetState(int32_t state);

        EVS_HandlerTemplate<ItemHelper> m_AssetHandler;
        SGS_GalleryBase* m_Owner = nullptr;
        int32_t m_EntryId = -1;
        AUI_GalleryControlObserver* m_Observer = nullptr;
        RTTI_Reference<SGA_Asset> m_Asset;
        USI_Node_Button* m_Widget = nullptr; // a node of the owner's layout
        int32_t m_NoPreviewState = 0;
    };

    // What the layout is doing between a request and its content notifications.
    enum PENDING_ACTION : int32_t
    {
        PENDING_IDLE = -1,
        PENDING_NONE = 0,
        PENDING_TAB = 2,
        PENDING_NEXT = 3,
        PENDING_PREV = 4,
        PENDING_HIDE = 5,
    };

    // The handlers, in field order.
    enum HANDLER : int32_t
    {
        H_USER_INPUT_FOCUS_LOST,
        H_MEMBER_TOUCHED_OR_DROPPED,
        H_SCENE_CALLS_PER_SIMULATION,
        H_ITEM_SELECTED,
        H_ITEM_SELECTED_RIGHT,
        H_ICON_SELECTED,
        H_NEXT_PAGE,
        H_PREV_PAGE,
        H_CREDITS_BUTTON_CLICKED,
        H_CONTROL_CLOSED,
        H_FILTER_TEXT_CHANGED,
        H_HIDE_GALLERY,
        H_GALLERY_SHOWN,
        H_GALLERY_HIDDEN,
        H_CONTENT_SHOWN,
        H_CONTENT_HIDDEN,
        H_TAB_CHANGED,
        HANDLER_COUNT,
    };

    static constexpr float kHideDuration = 0.2f;
    static constexpr float kPeriod = 0.33f;
    static constexpr int32_t kPreviewSize = 48;
    static constexpr int32_t kDragCursor = 11;

    SGS_GalleryBase();
    ~SGS_GalleryBase() override;

    // ---- member and menu answers ----
    int32_t Member_IsDraggable() const override;
    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Member_GetCursor(const MAT_Vector2& point) override;
    // Hides the window; when it did, also the handler's root window, and the gallery goes idle.
    int32_t Menu_Hide(float duration, float delay) override;
    int32_t Menu_GetDensityScale(float& scale) override;
    int32_t Menu_ClosesWhenHidden() override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 50; }
    int32_t Menu_GetKeepVisibleHeight() override { return 50; }

    // The label may carry what lies under the pointer when it has a pull type.
    int32_t DragItem_AcceptsLabel(RTTI_Node* label) override;

    // ---- gallery operations ----
    virtual void Gallery_Start(const PIG_Point& position);
    virtual void Gallery_FillActivePage() = 0;
    virtual void Gallery_HandleItemSelection(int32_t index) = 0;
    virtual void Gallery_HandleItemSelectionRight(int32_t) {}
    virtual void Gallery_HandleIconSelection(int32_t, const Text&) {}
    // 2 for no member or this gallery, else 0; 1 would allow the drop.
    virtual int32_t Gallery_CheckDrop(SGS_SceneDragLabel* label, SGS_Member* member, int32_t value);

    void Gallery_ShowTab(int32_t tab);
    // Pages for total entries; returns the index of the first entry of the current page.
    int32_t Gallery_SetTotalItemCount(int32_t total);
    void Gallery_SetItemHelperCount(int32_t count);
    // The index of the preview loader whose widget is the handler's active control; -1 when none.
    int32_t Gallery_GetItemIndexAtPointer() const;
    void Gallery_ConnectFilterText(AUI_GalleryControlObserver* observer, int32_t shotCount);
    static void Gallery_OpenCreditsPage();

    // ---- state ----
    AUI_GalleryControlObserver& Gallery_GetObserver() { return m_Observer; }
    int32_t Gallery_GetItemHelperCount() const { return int32_t(m_ItemHelpers.size()); }
    ItemHelper* Gallery_GetItemHelper(int32_t index) const;
    const Text& Gallery_GetFilterText() const { return m_FilterText; }
    int32_t Gallery_GetPendingAction() const { return m_PendingAction; }
    int32_t Gallery_GetFlashWidgetIndex() const { return m_FlashWidgetIndex; }
    int32_t Gallery_GetFlashEntryId() const { return m_FlashEntryId; }
    float Gallery_GetFlashEndTime() const { return m_FlashEndTime; }

    // ---- handlers ----
    void OnUserInputFocusLostImplementation(const EVS_RecordT<>&) {}
    void OnMemberTouchedOrDroppedImplementation(
        const EVS_RecordT<SGS_SceneDragLabel*, SGS_Member*, int32_t>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);
    void OnItemSelectedImplementation(const EVS_RecordT<int32_t>& record);
    void OnItemSelectedRightImplementation(const EVS_RecordT<int32_t>& record);
    void OnIconSelectedImplementation(const EVS_RecordT<int32_t, Text>& record);
    void OnNextPageImplementation(const EVS_RecordT<>& record);
    void OnPrevPageImplementation(const EVS_RecordT<>& record);
    void OnCreditsButtonClickedImplementation(const EVS_RecordT<>& record);
    void OnControlClosedImplementation(const EVS_RecordT<>& record);
    void OnFilterTextChangedImplementation(const EVS_RecordT<Text>& record);
    void OnHideGalleryImplementation(const EVS_RecordT<>& record);
    void OnGalleryShownImplementation(const EVS_RecordT<>& record);
    void OnGalleryHiddenImplementation(const EVS_RecordT<>& record);
    void OnContentShownImplementation(const EVS_RecordT<>& record);
    void OnContentHiddenImplementation(const EVS_RecordT<>& record);
    void OnTabChangedImplementation(const EVS_RecordT<int32_t>& record);

protected:
    // Refuses an index outside the page with a WARN from the method; true when it is inside.
    bool Gallery_CheckIndex(int32_t index, const char* method) const;
    void Gallery_TurnPage(int32_t step);
    float Gallery_Now() const;

    EVS_HandlerTemplate<SGS_GalleryBase> m_GalleryHandlers[HANDLER_COUNT];
    AUI_GalleryControlObserver m_Observer;
    std::vector<std::unique_ptr<ItemHelper>> m_ItemHelpers;
    Text m_FilterText;
    int32_t m_PendingAction = PENDING_IDLE;
    int32_t m_FlashWidgetIndex = 0;
    int32_t m_FlashEntryId = 0;
    float m_FlashEndTime = 0.0f;
};
