// The item information window: one shop template (an item, an animation or a room) and, when it was
// opened for an owned copy, that copy too. It shows the preview picture, the name, the description,
// the access marks and both prices, and offers buying with either currency (with the price box and
// the second look), selling one's own copy, gifts, the wish list, link and texture editing and the
// owner's and creator's profile pages. Requests go to the presence client, the web requester and
// the interface controller. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "protocol/presence/anw_connection_presence.h"
#include "windows/sgs_menu.h"

#include <cstdint>

class DAB_Node;
class SGD_ChatSceneController;
class SGD_ObjectTemplate;
class SGD_User;
class SGD_UserInfo;
class SGS_MessageBox;
class USI_Node_Button;

class SGS_ItemInfo : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_ItemInfo)

public:
    // The currency of a purchase.
    enum PAYMENT_TYPE : int32_t
    {
        PAYMENT_SECOND_CURRENCY = 1,
        PAYMENT_FIRST_CURRENCY = 2,
    };
    // Bits of ItemInfo_GetBuyOptions.
    enum : int32_t
    {
        BUY_SECOND_CURRENCY = 1,
        BUY_FIRST_CURRENCY = 2,
        BUY_NOT_FOR_SALE = 4,
    };
    // The handlers, in field order.
    enum ITEM_HANDLER : int32_t
    {
        I_CLOSE,
        I_BUY_PROMO,
        I_BUY_CASH,
        I_DELETE,
        I_EDIT_LINK,
        I_EDIT_TEXTURE,
        I_GIFT,
        I_WISHLIST,
        I_CREDITS,
        I_EARN,
        I_OWNER_INFO,
        I_CREATOR_INFO,
        I_SELECTED_BY_PICK,
        I_ASSET_EVENT,
        I_PURCHASE_PENDING,
        I_PURCHASE_SUCCESS,
        I_CREDITS_CHANGED,
        I_OWNER_CHANGED,
        I_CREATOR_CHANGED,
        I_TEMPLATE_CHANGED,
        I_OBJECT_CHANGED,
        I_TEMPLATE_DELETED,
        I_INSTANCE_DELETED,
        I_SELECTED,
        I_CONFIRMED,
        ITEM_HANDLER_COUNT,
    };

    static constexpr float kShowDuration = 0.2f;
    static constexpr int32_t kPreviewSize = 96;
    // Templates from this id on may show their creator.
    static constexpr int32_t kFirstCreatorTemplate = 8000000;

    SGS_ItemInfo();
    ~SGS_ItemInfo() override;

    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Menu_ClosesWhenHidden() override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 100; }
    int32_t Menu_GetKeepVisibleHeight() override { return 100; }
    int32_t Menu_IsPopup() override { return 1; }

    // Once, right after creation: the layout, the references, the connections, the first fill and
    // the preview request; then the window fades in.
    void ItemInfo_Start(DAB_Node* templateNode, DAB_Node* instance, DAB_Node* room, const PIG_Point& position);
    // Fills every control from the template, the instance and the own user.
    void ItemInfo_Refresh();
    void ItemInfo_LoadPreview();
    // The thumbnail address of the template: 120 pixels with large, else 48; empty (logged) for a
    // template type other than 0, 1, 2.
    Text ItemInfo_GetImageAssetPath(int32_t large);
    // Shows a copy of the picture (null: none) in "ImageBitmap".
    void ItemInfo_SetPreviewBitmap(const PIG_Bitmap32* picture);
    // Deletes both confirmation boxes (deferred); empty references are skipped.
    void ItemInfo_CloseMessageBoxes();

    // ---- purchase and sale ----
    // 1 when the template's group ("acg") is open to the user's group: none, the same, or a
    // privileged group (1, 5).
    static int32_t ItemInfo_IsOfferedToGroup(const SGD_ObjectTemplate& t, int32_t group);
    // BUY_SECOND_CURRENCY and BUY_FIRST_CURRENCY for the prices above 0 that the user's credits cover.
    static int32_t ItemInfo_GetAffordableCurrencies(const SGD_ObjectTemplate& t, const SGD_User& own);
    int32_t ItemInfo_GetBuyOptions();
    int32_t ItemInfo_NeedsSecondConfirmation();
    void ItemInfo_RequestObjectBuy(int32_t payWithFirstCurrency);
    // The buy buttons' action: "BuyPromo" or "BuyCash", letter case ignored.
    void ItemInfo_Buy(const Text& action);

    // ---- state ----
    SGD_ObjectTemplate* ItemInfo_GetTemplate() const;
    DAB_Node* ItemInfo_GetInstance() const { return m_Instance.Get(); }
    SGS_MessageBox* ItemInfo_GetConfirmationBox() const;
    SGS_MessageBox* ItemInfo_GetSecondConfirmationBox() const;
    SGA_Asset* ItemInfo_GetPreviewAsset() const { return m_Preview.Get(); }
    int32_t ItemInfo_GetOwnerId() const { return m_OwnerId; }
    int32_t ItemInfo_GetCreatorId() const { return m_CreatorId; }
    const PIG_Bitmap32& ItemInfo_GetPreviewPicture() const { return m_PreviewPicture; }
    // The availability texts of the last refresh ("Available from: " ... ); shown by no node.
    const Text& ItemInfo_GetAvailableFromText() const { return m_AvailableFrom; }
    const Text& ItemInfo_GetAvailableUntilText() const { return m_AvailableUntil; }

    // ---- handlers ----
    void OnCloseImplementation(const EVS_RecordT<Text>& record);
    void OnBuyImplementation(const EVS_RecordT<Text>& record);
    void OnDeleteImplementation(const EVS_RecordT<Text>& record);
    void OnEditLinkImplementation(const EVS_RecordT<Text>& record);
    void OnEditTextureImplementation(const EVS_RecordT<Text>& record);
    void OnGiftImplementation(const EVS_RecordT<Text>& record);
    void OnWishlistImplementation(const EVS_RecordT<Text>& record);
    void OnCreditsImplementation(const EVS_RecordT<Text>& record);
    void OnEarnImplementation(const EVS_RecordT<Text>& record);
    void OnOwnerInfoImplementation(const EVS_RecordT<Text>& record);
    void OnCreatorInfoImplementation(const EVS_RecordT<Text>& record);
    void OnSelectedByPickImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnPurchasePendingImplementation(const EVS_RecordT<int32_t>& record);
    void OnPurchaseSuccessImplementation(
        const EVS_RecordT<ANW_Connection_Presence::TEMPLATE_TYPE, int32_t>& record);
    void OnRefreshImplementation(const EVS_RecordT<>& record);
    void OnRefreshAndPreviewImplementation(const EVS_RecordT<>& record);
    void OnRemovedImplementation(const EVS_RecordT<>& record);
    void OnSelectedImplementation(const EVS_RecordT<int32_t>& record);
    void OnConfirmedImplementation(const EVS_RecordT<int32_t>& record);

private:
    void ItemInfo_Log(const char* method, const char16_t* text) const;
    void ItemInfo_Hide();
    // The box "confirm" of the window's scene under this window, found or made; null when none.
    SGS_MessageBox* ItemInfo_MakeBox();
    // Starts the box at the window's position with the type and the name (and a second argument).
    void ItemInfo_StartBox(SGS_MessageBox* box, int32_t type, const Text* second);
    void ItemInfo_Bind(const char16_t* name, ITEM_HANDLER handler,
                       void (SGS_ItemInfo::*function)(const EVS_RecordT<Text>&));
    USI_Node_Button* ItemInfo_FindButton(const char16_t* name);
    void ItemInfo_SetSwitch(const char16_t* name, int32_t index);
    // One currency's buy button: its flash button on when the credits fall short of a price above 0;
    // the button enabled and bound when affordable, else disabled, its switch at 0 without a price.
    void ItemInfo_ShowBuyButton(const char16_t* flash, const char16_t* button, const char16_t* priceSwitch,
                                int32_t price, int32_t credits, int32_t affordable, ITEM_HANDLER handler);
    // The button's label becomes the text; the tool tip too when the text is wider than its node.
    void ItemInfo_SetNameButton(const char16_t* name, const Text& text);
    void ItemInfo_ShowNickPage(int32_t userId);
    bool ItemInfo_OwnsTemplate(const SGD_ObjectTemplate& t) const;

    EVS_HandlerTemplate<SGS_ItemInfo> m_ItemHandlers[ITEM_HANDLER_COUNT];
    RTTI_Reference<SGD_ObjectTemplate> m_Template;
    RTTI_Reference<DAB_Node> m_Instance;
    RTTI_Reference<SGD_ChatSceneController> m_Room;
    RTTI_Reference<SGA_Asset> m_Preview;
    RTTI_Reference<SGS_MessageBox> m_ConfirmBox;
    RTTI_Reference<SGS_MessageBox> m_SecondConfirmBox;
    int32_t m_OwnerId = 0;
    int32_t m_CreatorId = 0;
    int32_t m_PayWithFirstCurrency = 0;
    // The layout's label and tool tip texts with their "%1", read once at the start.
    Text m_PromoLabel;
    Text m_CashLabel;
    Text m_GiftToolTip;
    PIG_Bitmap32 m_PreviewPicture;
    Text m_AvailableFrom;
    Text m_AvailableUntil;
};
