/*
 * Runs the window that shows one shop template, or one owned or placed instance of it, with its
 * preview, prices and the buttons to buy, sell, gift, wish or edit. ItemInfo_Start stores
 * template, instance and room, connects the data events and fills the window once; after that,
 * changes to data, credits or purchases come back through ItemInfo_Refresh, which recomputes the
 * switches and buttons from current data. A purchase passes from a buy button through up to two
 * message boxes to ItemInfo_RequestObjectBuy, and a sale goes through one box to a sell request.
 * Connections live in m_ItemHandlers, one slot per purpose, and a slot is emptied before it is
 * reused.
 */
#include "windows/mainmenu/sgs_item_info.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "platform/os_windows.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgd_user_info.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_inventory.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/presence/anw_connection_presence.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_bitmap.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_text.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_gallery_base.h"
#include "windows/sgs_message_box.h"

#include <string>

RTTI_DEFINE_CLASS(SGS_ItemInfo, "SGS_ItemInfo", SGS_Menu)

namespace
{
using InfoText = SGS_ItemInfo::Text;

// Message box type numbers. OnDeleteImplementation starts type 7, and OnSelectedImplementation
// reads the type back from the answered box to tell a sale from a purchase, so these values must
// stay distinct from the two buy types of SGS_MessageBox.
constexpr int32_t kInfoBoxSale = 7;
constexpr int32_t kInfoBoxSaleOther = 6;
// Type of the second question, asked when ItemInfo_NeedsSecondConfirmation returns 1. Its answer
// goes to OnConfirmedImplementation and not to OnSelectedImplementation.
constexpr int32_t kInfoBoxSecondLook = 27;

SGP_PresenceController* InfoPresence()
{
    return SGP_PresenceController::GetInstance();
}

SGD_User* InfoOwnUser()
{
    SGP_PresenceController* presence = InfoPresence();
    return presence ? presence->Presence_GetUser() : nullptr;
}

// Gives -1 when no presence controller exists. No positive template id equals -1, so
// InfoForOtherAvatar then treats each avatar-bound template as belonging to another avatar.
int32_t InfoCurrentAvatarTemplate()
{
    SGP_PresenceController* presence = InfoPresence();
    return presence ? presence->Presence_GetCurrentAvatarTemplateId() : -1;
}

// An avatar id of 0 or less means the template is not bound to an avatar and fits whichever one is
// worn. With current avatar 12, a template bound to 12 gives false, one bound to 15 gives true,
// and one with 0 gives false.
bool InfoForOtherAvatar(const SGD_ObjectTemplate& t)
{
    return t.m_AvatarTemplateId > 0 && t.m_AvatarTemplateId != InfoCurrentAvatarTemplate();
}

// Without a presence controller or an inventory the answer is false, so callers treat the item as
// not held.
bool InfoInventoryHolds(int32_t templateId)
{
    SGP_PresenceController* presence = InfoPresence();
    SGP_Inventory* inventory = presence ? presence->Presence_GetInventory() : nullptr;
    return inventory && inventory->Inventory_FindItemIdByTemplate(templateId, nullptr) == 1;
}

// Groups 1 and 5 pass the group restriction of a template whatever its m_Acg says, and they may
// also edit objects that have an NPC slot (see ItemInfo_Start).
bool InfoPrivilegedGroup(int32_t group)
{
    return group == 1 || group == 5;
}

InfoText InfoNumber(int64_t value)
{
    return InfoText(std::to_string(value).c_str());
}

// Every "%1" of the pattern replaced by the number.
InfoText InfoFill(const InfoText& pattern, int32_t value)
{
    InfoText out(pattern);
    const InfoText number = InfoNumber(value);
    out.Replace(MOS_StringTemp(u"%1"), MOS_StringTemp(number), INT32_MAX);
    return out;
}

// The comparison ignores case, so "buypromo" from a layout matches "BuyPromo".
bool InfoIs(const InfoText& action, const char* word)
{
    return MOS_StringTemp(action).StringTemp_CompareNoCaseChars(word) == 0;
}

// Checked downcast: a node of another class gives null, which callers use to tell objects from
// animations.
SGD_Object* InfoAsObject(DAB_Node* node)
{
    return RTTI_IsKindOf(node, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(node) : nullptr;
}

SGP_Animation* InfoAsAnimation(DAB_Node* node)
{
    return RTTI_IsKindOf(node, SGP_Animation::GetStaticClass()) ? static_cast<SGP_Animation*>(node) : nullptr;
}
} // namespace

// The count raised here is lowered in the destructor; the two calls must stay paired.
SGS_ItemInfo::SGS_ItemInfo()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

// Handlers are disconnected first, while the members are still intact, so that no event can reach
// a window that is being destroyed.
SGS_ItemInfo::~SGS_ItemInfo()
{
    // The boxes are children of the window and go with it.
    for (EVS_HandlerTemplate<SGS_ItemInfo>& handler : m_ItemHandlers) handler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGD_ObjectTemplate* SGS_ItemInfo::ItemInfo_GetTemplate() const
{
    return m_Template.Get();
}

SGS_MessageBox* SGS_ItemInfo::ItemInfo_GetConfirmationBox() const
{
    return m_ConfirmBox.Get();
}

SGS_MessageBox* SGS_ItemInfo::ItemInfo_GetSecondConfirmationBox() const
{
    return m_SecondConfirmBox.Get();
}

void SGS_ItemInfo::ItemInfo_Log(const char* method, const char16_t* text) const
{
    GetStaticClass()->Class_Warn(method, MOS_StringTemp(text));
}

// ---- layout nodes ----

USI_Node_Button* SGS_ItemInfo::ItemInfo_FindButton(const char16_t* name)
{
    return USI_Node_Button::DynamicCast(Menu_FindNode(name));
}

void SGS_ItemInfo::ItemInfo_SetSwitch(const char16_t* name, int32_t index)
{
    Menu_SetSwitchIndex(MOS_StringTemp(name), index);
}

// Sets up one currency's button. The flash control draws attention to getting more credits and
// depends on the balance alone: price 50 with 30 credits enables it, price 50 with 80 does not,
// even if the purchase is blocked for another reason. The affordable argument is a masked bit of
// ItemInfo_GetBuyOptions, so any nonzero value counts as true.
void SGS_ItemInfo::ItemInfo_ShowBuyButton(const char16_t* flash, const char16_t* button,
                                          const char16_t* priceSwitch, int32_t price, int32_t credits,
                                          int32_t affordable, ITEM_HANDLER handler)
{
    if (price > 0 && credits < price) Menu_EnableControl(flash, true);
    if (affordable)
    {
        Menu_EnableControl(button, true);
        ItemInfo_Bind(button, handler, &SGS_ItemInfo::OnBuyImplementation);
    }
    else
    {
        // A price of 0 means the item is not sold in this currency.
        // ItemInfo_GetAffordableCurrencies sets no bit for such a price, so that case always lands
        // in this branch, where the price display is switched to index 0.
        if (price == 0) ItemInfo_SetSwitch(priceSwitch, 0);
        Menu_EnableControl(button, false);
    }
}

// Connects a button's click to a method through a fixed handler slot. Refreshes call this again
// and again for the same button; emptying the slot first keeps one click from running the method
// several times. If the layout lacks the button, the slot simply stays empty.
void SGS_ItemInfo::ItemInfo_Bind(const char16_t* name, ITEM_HANDLER handler,
                                 void (SGS_ItemInfo::*function)(const EVS_RecordT<Text>&))
{
    EVS_HandlerTemplate<SGS_ItemInfo>& h = m_ItemHandlers[handler];
    h.Handler_DisconnectAll();
    if (USI_Node_Button* button = ItemInfo_FindButton(name))
        EVS_Connect(button->ButtonClicked, button, this, h, function);
}

// Puts a user name on a button and offers it as a tooltip when it does not fit.
void SGS_ItemInfo::ItemInfo_SetNameButton(const char16_t* name, const Text& text)
{
    USI_Node_Button* button = ItemInfo_FindButton(name);
    if (!button) return;
    // The caption is a child node of the button and may be absent; the button then still gets its
    // text, but no width can be measured and the tooltip is left as it was.
    auto* caption = USI_Node_Text::DynamicCast(button->FindNodeByName(MOS_StringTemp(u"Text")));
    // Names of other users are plain text.
    if (caption) caption->RenderURI = 0;
    button->Text = text;
    button->CreateResources(1);
    if (!caption) return;
    // The caption's resources are rebuilt before its width is read, so the measurement belongs to
    // the new name. The comparison is strict: in an area 120 wide, a name of 140 gets a tooltip
    // and a name of 120 gets an empty one.
    caption->CreateResources(1);
    button->ToolTipText = float(caption->GetTextWidth()) > caption->TextAreaSize.x ? text : Text();
}

void SGS_ItemInfo::ItemInfo_Hide()
{
    Menu_Hide(kShowDuration, 0.0f);
}

// ---- start ----

void SGS_ItemInfo::ItemInfo_Start(DAB_Node* templateNode, DAB_Node* instance, DAB_Node* room,
                                  const PIG_Point& position)
{
    const char* method = "SGS_ItemInfo::ItemInfo_Start";
    // The captions below are read before ItemInfo_Refresh writes prices over them. Read
    // afterwards, they would hold a finished number and no placeholder, and later price changes
    // would not show.
    Menu_Start(position, 0, 0, 0);
    // The layout's texts with "%1" stay the patterns of every refresh.
    if (USI_Node_Button* promo = ItemInfo_FindButton(u"BuyButtonPromo")) m_PromoLabel = promo->Text;
    if (USI_Node_Button* cash = ItemInfo_FindButton(u"BuyButtonCash")) m_CashLabel = cash->Text;
    if (USI_Node_Button* gift = ItemInfo_FindButton(u"GiftButton")) m_GiftToolTip = gift->ToolTipText;

    // Nodes of the wrong class are ignored without a log entry, which leaves the reference unset.
    // Without a template the window still opens, but nothing is filled in.
    if (RTTI_IsKindOf(templateNode, SGD_ObjectTemplate::GetStaticClass()))
        m_Template.Reference_Assign(static_cast<SGD_ObjectTemplate*>(templateNode));
    if (RTTI_IsKindOf(room, SGD_ChatSceneController::GetStaticClass()))
        m_Room.Reference_Assign(static_cast<SGD_ChatSceneController*>(room));
    // An owner id of 0 means that no owner is known; the owner lookups here and in
    // ItemInfo_Refresh require a value above 0.
    m_OwnerId = 0;
    SGP_PresenceController* presence = InfoPresence();
    SGD_User* own = InfoOwnUser();
    bool privileged = false;
    SGD_Object* object = nullptr;
    if (instance)
    {
        m_Instance.Reference_Assign(instance);
        // For an animation instance the owner is taken to be the local user; the id is not read
        // from the animation. Objects carry their own owner id, which may be someone else's.
        if (InfoAsAnimation(instance))
            m_OwnerId = own ? own->m_UserId : 0;
        else if ((object = InfoAsObject(instance)) != nullptr)
        {
            m_OwnerId = object->m_OwnerId;
            EVS_Connect(object->ObjectMetaTextChanged, object, this, m_ItemHandlers[I_OBJECT_CHANGED],
                        &SGS_ItemInfo::OnRefreshAndPreviewImplementation);
            if (m_OwnerId > 0 && m_Room.Get() && presence)
            {
                // The request goes out before the lookup because the answer arrives later. The
                // record found now may still be a placeholder, so its DataChanged event triggers
                // the refresh that shows the owner's name.
                presence->Presence_RequestUserInfoById(m_OwnerId);
                if (SGD_UserInfo* info = presence->Presence_GetUserInfoById(m_OwnerId))
                    EVS_Connect(info->DataChanged, info, this, m_ItemHandlers[I_OWNER_CHANGED],
                                &SGS_ItemInfo::OnRefreshImplementation);
            }
            // Lets a user of group 1 or 5 reach the link button for an object with an NPC slot
            // even when the object has no editable slots. The permission test below still applies.
            privileged = own && InfoPrivilegedGroup(own->m_Acg) && object->Object_HasSlot(SGD_Object::SLOT_NPC);
        }
        else
            ItemInfo_Log(method, u"unhandled class type");
    }
    if (object && (object->Object_HasEditableSlots() || privileged))
    {
        // Inside a room the room's controller decides who may link the item. Outside a room only
        // the owner may, and without a local user nobody may.
        SGD_ChatSceneController* session = m_Room.Get();
        const bool allowed = session ? session->ChatSceneController_CanLinkItem(object->m_ObjectId) != 0
                                     : own && own->m_UserId == m_OwnerId;
        if (allowed)
        {
            ItemInfo_SetSwitch(u"LinkButtonSwitch", 1);
            ItemInfo_Bind(u"EditLinkButton", I_EDIT_LINK, &SGS_ItemInfo::OnEditLinkImplementation);
        }
    }
    // The window refers to a node it does not control the life of, so it closes as soon as that
    // node goes away. The template gets the same treatment below.
    if (instance)
        EVS_Connect(instance->NodeGetsDeleted, instance, this, m_ItemHandlers[I_INSTANCE_DELETED],
                    &SGS_ItemInfo::OnRemovedImplementation);
    if (SGD_ObjectTemplate* t = m_Template.Get())
    {
        EVS_Connect(t->NodeGetsDeleted, t, this, m_ItemHandlers[I_TEMPLATE_DELETED],
                    &SGS_ItemInfo::OnRemovedImplementation);
        // The first fill is called directly because DataChanged is connected after it and reports
        // later changes only.
        ItemInfo_Refresh();
        ItemInfo_LoadPreview();
        EVS_Connect(t->DataChanged, t, this, m_ItemHandlers[I_TEMPLATE_CHANGED],
                    &SGS_ItemInfo::OnRefreshAndPreviewImplementation);
    }
    // A new balance can enable or disable the buy and gift buttons, so it runs a full refresh.
    if (own)
        EVS_Connect(own->CreditsChanged, own, this, m_ItemHandlers[I_CREDITS_CHANGED],
                    &SGS_ItemInfo::OnRefreshImplementation);
    if (presence)
    {
        // Pending and success are separate events: the first blocks or frees the buy buttons, the
        // second shows the result of a purchase.
        EVS_Connect(presence->PurchasePending, presence, this, m_ItemHandlers[I_PURCHASE_PENDING],
                    &SGS_ItemInfo::OnPurchasePendingImplementation);
        EVS_Connect(presence->PurchaseSuccess, presence, this, m_ItemHandlers[I_PURCHASE_SUCCESS],
                    &SGS_ItemInfo::OnPurchaseSuccessImplementation);
    }
    ItemInfo_Bind(u"CloseButton", I_CLOSE, &SGS_ItemInfo::OnCloseImplementation);
    ItemInfo_Bind(u"BuyQXButton", I_CREDITS, &SGS_ItemInfo::OnCreditsImplementation);
    ItemInfo_Bind(u"EarnQZButton", I_EARN, &SGS_ItemInfo::OnEarnImplementation);
    ItemInfo_Bind(u"OwnerInfoButton", I_OWNER_INFO, &SGS_ItemInfo::OnOwnerInfoImplementation);
    ItemInfo_Bind(u"CreatorInfoButton", I_CREATOR_INFO, &SGS_ItemInfo::OnCreatorInfoImplementation);
    // The window listens to its own pick event, which is how a right click on it closes it.
    EVS_Connect(MemberSelected, this, this, m_ItemHandlers[I_SELECTED_BY_PICK],
                &SGS_ItemInfo::OnSelectedByPickImplementation);
    // Shown last, after texts and switches have been set, so the window does not appear with the
    // layout's unfilled patterns.
    Menu_Show(1, 0, kShowDuration);
}

// ---- refresh ----

void SGS_ItemInfo::ItemInfo_Refresh()
{
    SGD_ObjectTemplate* t = m_Template.Get();
    // A template id of -1 marks a template without usable data; the window keeps what it shows
    // until a DataChanged event brings a valid one.
    if (!t || t->m_TemplateId == -1) return;
    SGP_PresenceController* presence = InfoPresence();
    const SGD_User* own = InfoOwnUser();
    // Without a local user, group and level become -1 and both balances 0, so the level test for
    // gifts fails for any template with a level of 0 or more.
    const int32_t ownId = own ? own->m_UserId : -1;
    const int32_t ownGroup = own ? own->m_Acg : -1;
    const int32_t ownLevel = own ? own->m_Acp : -1;
    const int32_t ownQX = own ? own->m_CreditsQX : 0;
    const int32_t ownQZ = own ? own->m_CreditsQZ : 0;

    if (auto* title = USI_Node_Text::DynamicCast(Menu_FindNode(u"TitleText")))
    {
        // Set before CreateResources, like for the description and the user names, so the text is
        // built with the flag already cleared.
        title->RenderURI = 0;
        title->Text = t->m_Name.StringMemory_IsEmpty() ? Text(u"????????") : t->m_Name;
        title->CreateResources(1);
    }

    ItemInfo_SetSwitch(u"AccessGroupSwitch", t->m_Acg == 1 ? 1 : 0);
    // Values 1 to 5 of m_Sp take precedence over the group badge and map to switch positions 2 to
    // 6: m_Sp 3 gives index 4 even if m_Acg is 1. Other values leave the 0 or 1 set just before.
    if (t->m_Sp >= 1 && t->m_Sp <= 5) ItemInfo_SetSwitch(u"AccessGroupSwitch", t->m_Sp + 1);
    ItemInfo_SetSwitch(u"AccessPremiumSwitch", t->m_Acp == 1 ? 1 : 0);
    ItemInfo_SetSwitch(u"BackgroundSwitch", t->m_Acp == 1 ? 1 : 0);

    // Both flashes are turned off here because ItemInfo_ShowBuyButton can only turn them on.
    // Otherwise a flash would stay after the user has gained enough credits.
    Menu_EnableControl(u"EarnQZFlashButton", false);
    Menu_EnableControl(u"BuyQXFlashButton", false);
    // Three kinds of result matter: BUY_NOT_FOR_SALE skips the buy area, 0 shows it with both
    // buttons disabled, and the currency bits enable the matching button.
    const int32_t options = ItemInfo_GetBuyOptions();
    if (!(options & BUY_NOT_FOR_SALE))
    {
        ItemInfo_SetSwitch(u"BuyButtonSwitch", 1);
        ItemInfo_ShowBuyButton(u"EarnQZFlashButton", u"BuyButtonPromo", u"BuyPromoSwitch", t->m_PriceQZ,
                               ownQZ, options & BUY_SECOND_CURRENCY, I_BUY_PROMO);
        ItemInfo_ShowBuyButton(u"BuyQXFlashButton", u"BuyButtonCash", u"BuyCashSwitch", t->m_PriceQX, ownQX,
                               options & BUY_FIRST_CURRENCY, I_BUY_CASH);
        // Filled from the layout's patterns each time, so a changed price shows.
        if (USI_Node_Button* promo = ItemInfo_FindButton(u"BuyButtonPromo"))
        {
            promo->Text = InfoFill(m_PromoLabel, t->m_PriceQZ);
            promo->CreateResources(1);
        }
        if (USI_Node_Button* cash = ItemInfo_FindButton(u"BuyButtonCash"))
        {
            cash->Text = InfoFill(m_CashLabel, t->m_PriceQX);
            cash->CreateResources(1);
        }
    }

    DAB_Node* instance = m_Instance.Get();
    SGD_Object* object = InfoAsObject(instance);
    if (instance)
    {
        if (object)
        {
            int32_t canUpload = 0;
            Text picture;
            // Applies to objects that carry a user-supplied texture. The switch set here replaces
            // the link button position chosen in ItemInfo_Start: index 2 offers the texture
            // editor, index 0 hides both when the user may not upload.
            if (EMB_GetUserTextureSubmitter(object, canUpload, picture))
            {
                if (canUpload)
                {
                    ItemInfo_SetSwitch(u"LinkButtonSwitch", 2);
                    ItemInfo_Bind(u"EditTextureButton", I_EDIT_TEXTURE, &SGS_ItemInfo::OnEditTextureImplementation);
                }
                else
                    ItemInfo_SetSwitch(u"LinkButtonSwitch", 0);
            }
            // The owner's name is shown inside a room only. A user id of 0 or less means the
            // record is still a placeholder; the refresh run by its DataChanged event comes
            // through here again.
            SGD_UserInfo* owner = presence && m_OwnerId > 0 ? presence->Presence_GetUserInfoById(m_OwnerId) : nullptr;
            if (m_Room.Get() && owner && owner->m_UserId > 0)
            {
                ItemInfo_SetSwitch(u"OwnerCreatorButtonSwitch", 1);
                ItemInfo_SetSwitch(u"OwnerInfoButtonSwitch", 1);
                ItemInfo_SetNameButton(u"OwnerButton", owner->m_Name);
            }
        }
        // Selling is offered to the owner alone. An object with a room id above 0 is placed in a
        // room and cannot be sold from here; an owned animation has no object and therefore takes
        // the branch with the delete button.
        if (own && m_OwnerId == ownId)
        {
            if (object && object->m_RoomId > 0)
                ItemInfo_SetSwitch(u"SellButtonSwitch", 0);
            else
            {
                ItemInfo_SetSwitch(u"SellButtonSwitch", 2);
                ItemInfo_Bind(u"DeleteButton", I_DELETE, &SGS_ItemInfo::OnDeleteImplementation);
            }
        }
    }
    else if (t->m_TemplateType == ANW_Connection_Presence::TEMPLATE_ITEM &&
             t->m_ObjectKind != SGS_VisualItem::TYPE_SMILEY)
    {
        ItemInfo_SetSwitch(u"GiftButtonSwitch", 1);
        if (USI_Node_Button* gift = ItemInfo_FindButton(u"GiftButton"))
            gift->ToolTipText = InfoFill(m_GiftToolTip, t->m_PriceQX);
        const bool groupPasses = t->m_Acg == 0 || t->m_Acg == ownGroup || InfoPrivilegedGroup(ownGroup);
        // A gift needs a shop entry, a QX price of at least 1, and a user with sufficient level,
        // group and QX balance. With a price of 100, a balance of 100 passes and 99 does not. The
        // QZ price plays no part.
        const bool giftable = t->m_TemplateId != -1 && t->m_ShopId > 0 && t->m_PriceQX >= 1 &&
                              ownLevel >= t->m_Acp && groupPasses && ownQX >= t->m_PriceQX;
        Menu_EnableControl(u"GiftButton", giftable);
        ItemInfo_Bind(u"GiftButton", I_GIFT, &SGS_ItemInfo::OnGiftImplementation);

        ItemInfo_SetSwitch(u"WishlistButtonSwitch", 1);
        // Balance and level do not count for a wish: an item for 100 QX can be wished for with 20
        // QX, while the gift button is disabled. A wish is refused for a foreign group, for wear
        // with m_Mi set that is already held, for items without a QX price and for items bound to
        // another avatar.
        const bool wishBlocked = (t->m_Acg != 0 && t->m_Acg != ownGroup && ownGroup != 1) ||
                                 (t->m_ObjectKind == SGS_VisualItem::TYPE_WEAR && t->m_Mi != 0 &&
                                  InfoInventoryHolds(t->m_TemplateId)) ||
                                 t->m_PriceQX <= 0 || InfoForOtherAvatar(*t);
        Menu_EnableControl(u"WishlistButton", !wishBlocked);
        ItemInfo_Bind(u"WishlistButton", I_WISHLIST, &SGS_ItemInfo::OnWishlistImplementation);
    }
    else
    {
        ItemInfo_SetSwitch(u"GiftButtonSwitch", 0);
        ItemInfo_SetSwitch(u"WishlistButtonSwitch", 0);
    }

    if (!t->m_Info.StringMemory_IsEmpty())
    {
        ItemInfo_SetSwitch(u"DescriptionSwitch", 1);
        if (auto* description = USI_Node_Text::DynamicCast(Menu_FindNode(u"DescriptionText")))
        {
            description->RenderURI = 0;
            description->Text = t->m_Info;
            description->CreateResources(1);
        }
    }

    // The creator is shown outside rooms only, while the owner block above requires a room, so the
    // two never compete for OwnerCreatorButtonSwitch. Template ids below kFirstCreatorTemplate
    // have no creator shown.
    if (!m_Room.Get() && t->m_TemplateId >= kFirstCreatorTemplate && t->m_OwnerId >= 0 && presence)
    {
        m_CreatorId = t->m_OwnerId;
        SGD_UserInfo* creator = presence->Presence_GetUserInfoById(m_CreatorId);
        if (!creator)
        {
            // A second lookup follows the request because the request may have created a
            // placeholder record that can be watched for the answer.
            presence->Presence_RequestUserInfoById(m_CreatorId);
            creator = presence->Presence_GetUserInfoById(m_CreatorId);
        }
        EVS_HandlerTemplate<SGS_ItemInfo>& watch = m_ItemHandlers[I_CREATOR_CHANGED];
        // Connected once and then left alone. This method also runs from inside that very
        // DataChanged event, and the count test keeps refreshes from piling up connections.
        if (creator && watch.Handler_GetEventCount() == 0)
            EVS_Connect(creator->DataChanged, creator, this, watch, &SGS_ItemInfo::OnRefreshImplementation);
        if (creator && creator->m_UserId > 0)
        {
            ItemInfo_SetSwitch(u"OwnerCreatorButtonSwitch", 2);
            ItemInfo_SetSwitch(u"CreatorInfoButtonSwitch", 1);
            ItemInfo_SetNameButton(u"CreatorButton", creator->m_Name);
        }
    }

    // The hint about another avatar wins over the hint about editable slots when both apply, since
    // the switch can show one position at a time.
    if (InfoForOtherAvatar(*t))
        ItemInfo_SetSwitch(u"IconSwitch", 1);
    else if (object && object->Object_HasEditableSlots())
        ItemInfo_SetSwitch(u"IconSwitch", 2);

    // Built for a later layout; no node shows them.
    m_AvailableFrom = Text();
    m_AvailableUntil = Text();
    if (OS_Windows* os = OS_GetInstance())
    {
        // A time of 0 or less means no limit on that side, and the text stays empty as reset
        // above.
        if (t->m_AvailableFrom > 0)
        {
            m_AvailableFrom = Text(u"Available from: ");
            m_AvailableFrom += MOS_StringTemp(os->OS_FormatDateTime(t->m_AvailableFrom));
        }
        if (t->m_AvailableUntil > 0)
        {
            m_AvailableUntil = Text(u"Available until: ");
            m_AvailableUntil += MOS_StringTemp(os->OS_FormatDateTime(t->m_AvailableUntil));
        }
    }
}

// ---- preview ----

SGS_ItemInfo::Text SGS_ItemInfo::ItemInfo_GetImageAssetPath(int32_t large)
{
    const SGD_ObjectTemplate* t = m_Template.Get();
    if (!t) return Text();
    int32_t kind = 0;
    switch (t->m_TemplateType)
    {
    case ANW_Connection_Presence::TEMPLATE_ANIMATION:
        kind = SGA_Asset::KIND_ANIMATION;
        break;
    case ANW_Connection_Presence::TEMPLATE_ITEM:
        // Among items, smileys and pokes have their own asset kinds and the rest share
        // KIND_VISUAL. A new object kind with its own thumbnails needs a case here, or it is
        // looked up as a visual.
        kind = t->m_ObjectKind == SGS_VisualItem::TYPE_SMILEY ? SGA_Asset::KIND_SMILEY
               : t->m_ObjectKind == SGS_VisualItem::TYPE_POKE ? SGA_Asset::KIND_POKE
                                                              : SGA_Asset::KIND_VISUAL;
        break;
    case ANW_Connection_Presence::TEMPLATE_ROOM:
        kind = SGA_Asset::KIND_SCENE_IMAGE;
        break;
    default:
        ItemInfo_Log("SGS_ItemInfo::ItemInfo_GetImageAssetPath", u"unhandled template type");
        return Text();
    }
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    if (!assets) return Text();
    // A dedicated image name takes precedence; the asset name is the fallback when none is set.
    return assets->AssetController_MakeThumbURL(kind, t->m_Image.StringMemory_IsEmpty() ? t->m_AssetName : t->m_Image,
                                                large != 0);
}

// Chooses a picture and shows it at once if it is loaded, or else waits for its asset event. It is
// called again whenever the template's data or the object's meta text changes.
void SGS_ItemInfo::ItemInfo_LoadPreview()
{
    SGD_ObjectTemplate* t = m_Template.Get();
    if (!t) return;
    int32_t flag = 0;
    Text picture;
    // An instance can have its own user texture, so the object is asked first. The template's
    // texture serves when there is no object instance.
    if (SGD_Object* object = InfoAsObject(m_Instance.Get()))
        EMB_GetUserTextureSubmitter(object, flag, picture);
    else
        UGT_GetTemplateTextureName(t, flag, picture);
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    Text path;
    // A user texture is addressed below the texture path, while other items use the large
    // thumbnail. With neither a texture nor an asset name there is nothing to show, and the
    // present preview stays.
    if (!picture.StringMemory_IsEmpty())
    {
        if (assets) path = assets->AssetController_GetTexturePath();
        path += MOS_StringTemp(picture);
    }
    else if (t->m_AssetName.StringMemory_IsEmpty())
        return;
    else
        path = ItemInfo_GetImageAssetPath(1);
    if (!assets || path.StringMemory_IsEmpty()) return;
    // Drops the wait for an earlier asset before requesting the next one, so a late event from the
    // old load cannot be taken for the new picture.
    m_ItemHandlers[I_ASSET_EVENT].Handler_DisconnectAll();
    SGA_Asset* asset =
        assets->AssetController_RequestAssetByClassName(MOS_StringTemp(u"SGA_File"), MOS_StringTemp(path), 0, 1);
    m_Preview.Reference_Assign(asset);
    if (!asset) return;
    // An asset that is already loaded is drawn immediately and no event is awaited; the loading
    // animation is started only for the other states.
    if (asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loaded)
    {
        SGA_File* file = RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
        ItemInfo_SetPreviewBitmap(file ? file->File_GetPicture(0, {kPreviewSize, kPreviewSize}) : nullptr);
        return;
    }
    ItemInfo_SetSwitch(u"LoadingAnimSwitch", 1);
    EVS_Connect(asset->AssetEvent, asset, this, m_ItemHandlers[I_ASSET_EVENT],
                &SGS_ItemInfo::OnAssetEventImplementation);
}

// Ends the wait for a preview. The handler is disconnected on the first event, whatever it is, so
// each load is answered once. A canceled or corrupted asset is logged and leaves the bitmap
// untouched.
void SGS_ItemInfo::OnAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    const char* method = "SGS_ItemInfo::OnAssetEventImplementation";
    m_ItemHandlers[I_ASSET_EVENT].Handler_DisconnectAll();
    ItemInfo_SetSwitch(u"LoadingAnimSwitch", 0);
    const SGA_Asset::ASSET_EVENT event = record.Arg<0>();
    if (event == SGA_Asset::ASSET_CANCELED || event == SGA_Asset::ASSET_CORRUPTED)
    {
        ItemInfo_Log(method, u"error loading preview image");
        return;
    }
    SGA_Asset* asset = m_Preview.Get();
    SGA_File* file = RTTI_IsKindOf(asset, SGA_File::GetStaticClass()) ? static_cast<SGA_File*>(asset) : nullptr;
    const PIG_Bitmap32* picture = file ? file->File_GetPicture(0, {kPreviewSize, kPreviewSize}) : nullptr;
    ItemInfo_SetPreviewBitmap(picture);
    if (!picture) ItemInfo_Log(method, u"no preview image");
}

// Shows a copy of the given picture, or clears the preview when given null. The copy must live as
// long as the node draws it, which is why it is a member and not a local.
void SGS_ItemInfo::ItemInfo_SetPreviewBitmap(const PIG_Bitmap32* picture)
{
    USI_Node_Bitmap* bitmap = Menu_FindBitmap(MOS_StringTemp(u"ImageBitmap"));
    if (!bitmap) return;
    // The asset's collection may free its pictures: the node draws the window's own copy.
    if (picture)
        m_PreviewPicture = *picture;
    else
        m_PreviewPicture = PIG_Bitmap32();
    bitmap->FileName = MOS_FileName();
    // The node receives a pointer to m_PreviewPicture, so that member has to be assigned before
    // this line and must not be changed later without calling CreateResources again.
    bitmap->SourceBitmap = picture ? &m_PreviewPicture : nullptr;
    bitmap->SourceRegions = nullptr;
    bitmap->SourceSize = picture ? m_PreviewPicture.Bitmap_GetSize() : PIG_Point{};
    bitmap->SourceOrigin = PIG_Point::GetStaticUndefined();
    bitmap->SourceFlag = 0;
    bitmap->CreateResources(0);
}

// Called before a new box is opened and whenever the window closes, so that at most one line of
// questioning is open at a time. Both references may be unset when this runs.
void SGS_ItemInfo::ItemInfo_CloseMessageBoxes()
{
    DAB_GarbageReferencedNode(m_ConfirmBox);
    DAB_GarbageReferencedNode(m_SecondConfirmBox);
}

// ---- buy options ----

bool SGS_ItemInfo::ItemInfo_OwnsTemplate(const SGD_ObjectTemplate& t) const
{
    if (t.m_TemplateType != ANW_Connection_Presence::TEMPLATE_ANIMATION)
    {
        // Wear counts as owned only when m_Mi is nonzero. With m_Mi at 0 another copy may be
        // bought, and ItemInfo_NeedsSecondConfirmation can then ask about the one already held.
        if (t.m_ObjectKind == SGS_VisualItem::TYPE_WEAR)
            return t.m_Mi != 0 && InfoInventoryHolds(t.m_TemplateId);
        if (t.m_ObjectKind == SGS_VisualItem::TYPE_SMILEY) return InfoInventoryHolds(t.m_TemplateId);
        return false;
    }
    SGP_PresenceController* presence = InfoPresence();
    SGP_AnimationList* animations = presence ? presence->Presence_GetAnimationList() : nullptr;
    return animations && animations->AnimationList_FindAnimationByName(MOS_StringTemp(t.m_AssetName)) != nullptr;
}

// A group of 0 on the template means it is open to all. Otherwise the user's group must match or
// be one of the privileged ones: a template of group 3 is offered to groups 3, 1 and 5.
int32_t SGS_ItemInfo::ItemInfo_IsOfferedToGroup(const SGD_ObjectTemplate& t, int32_t group)
{
    return t.m_Acg == 0 || t.m_Acg == group || InfoPrivilegedGroup(group);
}

// Sets one bit for each currency that covers the price; a balance equal to the price is enough.
// With prices 50 QZ and 10 QX and balances of 80 QZ and 4 QX, the result is BUY_SECOND_CURRENCY
// alone. A price of 0 means not sold in that currency, not free.
int32_t SGS_ItemInfo::ItemInfo_GetAffordableCurrencies(const SGD_ObjectTemplate& t, const SGD_User& own)
{
    int32_t options = 0;
    if (t.m_PriceQZ > 0 && own.m_CreditsQZ >= t.m_PriceQZ) options |= BUY_SECOND_CURRENCY;
    if (t.m_PriceQX > 0 && own.m_CreditsQX >= t.m_PriceQX) options |= BUY_FIRST_CURRENCY;
    return options;
}

// Separates two kinds of refusal. BUY_NOT_FOR_SALE means the buy area is not offered; 0 means the
// item is for sale but cannot be bought right now, so the buttons show disabled. Currency bits are
// returned only after each test has passed.
int32_t SGS_ItemInfo::ItemInfo_GetBuyOptions()
{
    const SGD_ObjectTemplate* t = m_Template.Get();
    if (!t || t->m_TemplateId == -1) return 0;
    // Animations in category 6, subcategory 7 count as on sale even without a shop id; everything
    // else needs a shop id above 0.
    const bool shopAnimation = t->m_TemplateType == ANW_Connection_Presence::TEMPLATE_ANIMATION &&
                               t->m_ObjectKind == SGS_VisualItem::TYPE_ANIMATION && t->m_Category == 6 &&
                               t->m_Subcategory == 7;
    if (t->m_ShopId <= 0 && !shopAnimation) return BUY_NOT_FOR_SALE;
    SGP_PresenceController* presence = InfoPresence();
    // While a purchase is pending no currency is offered, which keeps the user from sending a
    // second request. The purchase events refresh the window when that state changes.
    if (presence && presence->m_PendingPurchase != 0) return 0;
    const SGD_User* own = InfoOwnUser();
    if (!own) return 0;
    if (!ItemInfo_IsOfferedToGroup(*t, own->m_Acg)) return BUY_NOT_FOR_SALE;
    if (InfoForOtherAvatar(*t)) return 0;
    if (ItemInfo_OwnsTemplate(*t)) return 0;
    if (own->m_Acp < t->m_Acp) return 0;
    return ItemInfo_GetAffordableCurrencies(*t, *own);
}

// Asks again for purchases that are easily a mistake: an item bound to another avatar, or wear
// with m_Ugt at 0 that the inventory already holds.
int32_t SGS_ItemInfo::ItemInfo_NeedsSecondConfirmation()
{
    const SGD_ObjectTemplate* t = m_Template.Get();
    if (!t) return 0;
    if (InfoForOtherAvatar(*t)) return 1;
    return t->m_ObjectKind == SGS_VisualItem::TYPE_WEAR && t->m_Ugt == 0 &&
                   InfoInventoryHolds(t->m_TemplateId)
               ? 1
               : 0;
}

// ---- purchase and sale ----

SGS_MessageBox* SGS_ItemInfo::ItemInfo_MakeBox()
{
    SGS_Scene* scene = Member_GetScene();
    return scene ? scene->CreateMember<SGS_MessageBox>(MOS_StringTemp(u"confirm"), this, 0) : nullptr;
}

// Starts a box at the window's screen position. The arguments are positional: the template name
// comes first, and the optional second one carries the price for the buy questions.
void SGS_ItemInfo::ItemInfo_StartBox(SGS_MessageBox* box, int32_t type, const Text* second)
{
    const SGD_ObjectTemplate* t = m_Template.Get();
    SGS_MessageBox::Arguments arguments{t ? t->m_Name : Text()};
    if (second) arguments.push_back(*second);
    PIG_Point position{0, 0};
    Menu_GetScreenPosition(position, 0, 0);
    box->MessageBox_Start(position, 0, type, &arguments);
}

void SGS_ItemInfo::OnBuyImplementation(const EVS_RecordT<Text>& record)
{
    ItemInfo_Buy(record.Arg<0>());
}

// Entry to the purchase. The first question is asked if the user's options demand it, the second
// if the item calls for it; with neither, the request is sent straight away. When the first box is
// shown, the second check moves to OnSelectedImplementation.
void SGS_ItemInfo::ItemInfo_Buy(const Text& action)
{
    const char* method = "SGS_ItemInfo::OnBuyImplementation";
    SGD_ObjectTemplate* t = m_Template.Get();
    if (!t) return;
    ItemInfo_CloseMessageBoxes();
    const bool promo = InfoIs(action, "BuyPromo");
    const bool cash = InfoIs(action, "BuyCash");
    // Only the two buy actions spend currency, whatever path follows.
    if (!promo && !cash)
    {
        ItemInfo_Log(method, u"unrecognized action");
        return;
    }
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    // Without an options object the first question is skipped, though the second may still be
    // asked.
    const int32_t ask = options ? options->Options_GetConfirmItemPurchase() : 0;
    if (ask)
    {
        SGS_MessageBox* box = ItemInfo_MakeBox();
        // The reference is assigned before the null test, so a failed creation leaves m_ConfirmBox
        // empty and not pointing at an earlier box.
        m_ConfirmBox.Reference_Assign(box);
        if (!box) return;
        const Text price = InfoNumber(promo ? t->m_PriceQZ : t->m_PriceQX);
        ItemInfo_StartBox(
            box, promo ? SGS_MessageBox::kTypeBuySecondCurrency : SGS_MessageBox::kTypeBuyFirstCurrency,
            &price);
        box->MessageBox_SetPreviewImage(ItemInfo_GetImageAssetPath(0));
        box->MessageBox_GetObserver().MessageBoxObserver_SetCheckbox(AUI_MessageBoxObserver::CHECKBOX_CONFIRM_BUY,
                                                                     ask ? 0 : 1);
        Menu_AddSubMenu(box);
        EVS_Connect(box->Selected, box, this, m_ItemHandlers[I_SELECTED], &SGS_ItemInfo::OnSelectedImplementation);
        return;
    }
    if (ItemInfo_NeedsSecondConfirmation())
    {
        SGS_MessageBox* box = ItemInfo_MakeBox();
        m_SecondConfirmBox.Reference_Assign(box);
        if (!box) return;
        // Remembered because the box reports only which button was pressed;
        // OnConfirmedImplementation has no other way to know the chosen currency.
        m_PayWithFirstCurrency = cash ? 1 : 0;
        ItemInfo_StartBox(box, kInfoBoxSecondLook, nullptr);
        Menu_AddSubMenu(box);
        EVS_Connect(box->Selected, box, this, m_ItemHandlers[I_CONFIRMED], &SGS_ItemInfo::OnConfirmedImplementation);
        return;
    }
    ItemInfo_RequestObjectBuy(cash ? 1 : 0);
}

// Receives the answer of the first box, for purchases and sales alike, and tells them apart by the
// box type. An answer of 0 means agreement; any other value ends here without a request.
void SGS_ItemInfo::OnSelectedImplementation(const EVS_RecordT<int32_t>& record)
{
    const char* method = "SGS_ItemInfo::OnSelectedImplementation";
    m_ItemHandlers[I_SELECTED].Handler_DisconnectAll();
    SGD_ObjectTemplate* t = m_Template.Get();
    if (record.Arg<0>() != 0 || !t) return;
    SGS_MessageBox* box = m_ConfirmBox.Get();
    // The type is copied before the box is given up, since the branches below still need it to
    // choose the currency.
    const int32_t type = box ? box->MessageBox_GetObserver().MessageBoxObserver_GetType() : -1;
    if (type == kInfoBoxSale || type == kInfoBoxSaleOther)
    {
        DAB_Node* instance = m_Instance.Get();
        SGP_PresenceController* presence = InfoPresence();
        // A sale concerns one particular possession, so it needs the instance: the request carries
        // the animation id or the object id, not the template id that a purchase uses.
        if (!instance)
            ItemInfo_Log(method, u"instance data not set");
        else if (t->m_TemplateType == ANW_Connection_Presence::TEMPLATE_ANIMATION)
        {
            if (SGP_Animation* animation = InfoAsAnimation(instance))
            {
                if (presence) presence->Presence_RequestItemSell(animation->m_AnimationId);
            }
            else
                ItemInfo_Log(method, u"could not cast animation data node");
        }
        else if (t->m_TemplateType == ANW_Connection_Presence::TEMPLATE_ITEM)
        {
            if (SGD_Object* object = InfoAsObject(instance))
            {
                if (presence) presence->Presence_RequestItemSell(object->m_ObjectId);
            }
            else
                ItemInfo_Log(method, u"could not cast item data node");
        }
        else
            ItemInfo_Log(method, u"unhandled template type");
        // The window closes after a sale answer even if no request could be sent, because the log
        // entry is the only trace of such a case.
        ItemInfo_Hide();
        DAB_GarbageReferencedNode(m_ConfirmBox);
        return;
    }
    if (type == SGS_MessageBox::kTypeBuySecondCurrency || type == SGS_MessageBox::kTypeBuyFirstCurrency)
    {
        if (ItemInfo_NeedsSecondConfirmation())
        {
            // The second box gets the name "confirm2" because the first one, named "confirm", is
            // still referenced at this point and is given up only after the follow-up has been set
            // up.
            SGS_Scene* scene = Member_GetScene();
            SGS_MessageBox* second =
                scene ? scene->CreateMember<SGS_MessageBox>(MOS_StringTemp(u"confirm2"), this, 0) : nullptr;
            m_SecondConfirmBox.Reference_Assign(second);
            if (second)
            {
                ItemInfo_StartBox(second, kInfoBoxSecondLook, nullptr);
                m_PayWithFirstCurrency = type == SGS_MessageBox::kTypeBuyFirstCurrency ? 1 : 0;
                Menu_AddSubMenu(second);
                EVS_Connect(second->Selected, second, this, m_ItemHandlers[I_CONFIRMED],
                            &SGS_ItemInfo::OnConfirmedImplementation);
            }
        }
        else
            ItemInfo_RequestObjectBuy(type == SGS_MessageBox::kTypeBuyFirstCurrency ? 1 : 0);
        DAB_GarbageReferencedNode(m_ConfirmBox);
        return;
    }
    ItemInfo_Log(method, u"unhandled message box type");
    DAB_GarbageReferencedNode(m_ConfirmBox);
}

// Last answer before the purchase. The request is made first with the remembered currency, then
// both boxes are removed, whether the user agreed or not.
void SGS_ItemInfo::OnConfirmedImplementation(const EVS_RecordT<int32_t>& record)
{
    m_ItemHandlers[I_CONFIRMED].Handler_DisconnectAll();
    if (record.Arg<0>() == 0) ItemInfo_RequestObjectBuy(m_PayWithFirstCurrency);
    ItemInfo_CloseMessageBoxes();
}

// The delete button leads to a sale: it opens the sale question, and agreement ends in
// Presence_RequestItemSell through OnSelectedImplementation. The handler slot is the one the buy
// question uses, which works because ItemInfo_CloseMessageBoxes runs first.
void SGS_ItemInfo::OnDeleteImplementation(const EVS_RecordT<Text>&)
{
    if (!m_Template.Get()) return;
    ItemInfo_CloseMessageBoxes();
    SGS_MessageBox* box = ItemInfo_MakeBox();
    m_ConfirmBox.Reference_Assign(box);
    if (!box) return;
    ItemInfo_StartBox(box, kInfoBoxSale, nullptr);
    box->MessageBox_SetPreviewImage(ItemInfo_GetImageAssetPath(0));
    Menu_AddSubMenu(box);
    EVS_Connect(box->Selected, box, this, m_ItemHandlers[I_SELECTED], &SGS_ItemInfo::OnSelectedImplementation);
}

// All purchase paths end here. The template type selects the request, since animations, items and
// rooms are bought through different calls; the argument is 1 for QX and 0 for QZ. The outcome
// arrives later through the purchase events.
void SGS_ItemInfo::ItemInfo_RequestObjectBuy(int32_t payWithFirstCurrency)
{
    const SGD_ObjectTemplate* t = m_Template.Get();
    if (!t) return;
    SGP_PresenceController* presence = InfoPresence();
    switch (t->m_TemplateType)
    {
    case ANW_Connection_Presence::TEMPLATE_ANIMATION:
        if (presence) presence->Presence_RequestAnimationBuy(t->m_TemplateId, payWithFirstCurrency);
        return;
    case ANW_Connection_Presence::TEMPLATE_ITEM:
        if (presence) presence->Presence_RequestItemBuy(t->m_TemplateId, payWithFirstCurrency);
        return;
    case ANW_Connection_Presence::TEMPLATE_ROOM:
        if (presence) presence->Presence_RequestRoomBuy(t->m_TemplateId, payWithFirstCurrency);
        return;
    default: ItemInfo_Log("SGS_ItemInfo::ItemInfo_RequestObjectBuy", u"unhandled template type");
    }
}

// ---- other buttons ----

void SGS_ItemInfo::OnCloseImplementation(const EVS_RecordT<Text>&)
{
    m_ItemHandlers[I_SELECTED].Handler_DisconnectAll();
    ItemInfo_CloseMessageBoxes();
    ItemInfo_Hide();
}

void SGS_ItemInfo::OnSelectedByPickImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // Any button other than the right one is ignored, so ordinary clicks in the window leave it
    // open.
    if (record.Arg<1>() != SGS_ScenePick::BT_RIGHT) return;
    ItemInfo_CloseMessageBoxes();
    ItemInfo_Hide();
}

// The instance is looked up at click time and not kept from ItemInfo_Start, since it can have
// changed or gone since the button was bound.
void SGS_ItemInfo::OnEditLinkImplementation(const EVS_RecordT<Text>&)
{
    SGD_Object* object = InfoAsObject(m_Instance.Get());
    if (!object)
    {
        ItemInfo_Log("SGS_ItemInfo::OnEditLinkImplementation", u"instance data not set or no SGD_Object");
        return;
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->ShowLinkEdit.Event_Fire(object);
}

void SGS_ItemInfo::OnEditTextureImplementation(const EVS_RecordT<Text>&)
{
    SGD_Object* object = InfoAsObject(m_Instance.Get());
    if (!object)
    {
        ItemInfo_Log("SGS_ItemInfo::OnEditTextureImplementation", u"instance data not set or no SGD_Object");
        return;
    }
    int32_t editable = 0;
    Text name;
    // The permission is asked again by object id at the moment of the click, because the refresh
    // that enabled the button may be out of date. If there is no texture or it is not editable,
    // the window stays open.
    if (!UGT_GetObjectTextureName(object->m_ObjectId, editable, name) || !editable) return;
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->FireNodeEvent(MOS_StringTemp(u"ShowImageEditor"), object);
    ItemInfo_Hide();
}

// Gifts are completed on a web page, not by a request from here. Template 1234 gives the path
// "market/itemView/1234".
void SGS_ItemInfo::OnGiftImplementation(const EVS_RecordT<Text>&)
{
    const SGD_ObjectTemplate* t = m_Template.Get();
    if (!t) return;
    ItemInfo_CloseMessageBoxes();
    Text path(u"market/itemView/");
    path += MOS_StringTemp(InfoNumber(t->m_TemplateId));
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(path, 0);
}

void SGS_ItemInfo::OnWishlistImplementation(const EVS_RecordT<Text>&)
{
    const SGD_ObjectTemplate* t = m_Template.Get();
    if (!t) return;
    SGI_Role<SGI_UiWeb>().UiWeb_AddWish(t->m_TemplateId);
}

void SGS_ItemInfo::OnCreditsImplementation(const EVS_RecordT<Text>&)
{
    SGS_GalleryBase::Gallery_OpenCreditsPage();
}

void SGS_ItemInfo::OnEarnImplementation(const EVS_RecordT<Text>&)
{
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(Text(u"invite/info"), 0);
}

// The page is opened by name, so the user record must be present and complete; otherwise the click
// has no effect.
void SGS_ItemInfo::ItemInfo_ShowNickPage(int32_t userId)
{
    SGP_PresenceController* presence = InfoPresence();
    SGD_UserInfo* info = presence ? presence->Presence_GetUserInfoById(userId) : nullptr;
    // A placeholder still waiting for the server's answer has no name yet.
    if (!info || info->m_UserId <= 0) return;
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        ui->FireStringEvent(MOS_StringTemp(u"ShowNickPage"), MOS_StringTemp(info->m_Name));
}

void SGS_ItemInfo::OnOwnerInfoImplementation(const EVS_RecordT<Text>&)
{
    // The test for an object matters because m_OwnerId is also set for animations, where it is the
    // local user.
    if (InfoAsObject(m_Instance.Get())) ItemInfo_ShowNickPage(m_OwnerId);
}

void SGS_ItemInfo::OnCreatorInfoImplementation(const EVS_RecordT<Text>&)
{
    // ItemInfo_Refresh accepts a template owner id of 0, so the id has to be tested again here
    // before a page is opened.
    if (m_CreatorId > 0) ItemInfo_ShowNickPage(m_CreatorId);
}

// ---- data events ----

void SGS_ItemInfo::OnPurchasePendingImplementation(const EVS_RecordT<int32_t>& record)
{
    if (record.Arg<0>() != 0) ItemInfo_CloseMessageBoxes();
    ItemInfo_Refresh();
}

void SGS_ItemInfo::OnPurchaseSuccessImplementation(
    const EVS_RecordT<ANW_Connection_Presence::TEMPLATE_TYPE, int32_t>& record)
{
    const SGD_ObjectTemplate* t = m_Template.Get();
    // Compares the template type only, not the id, so a purchase of another template of the same
    // type also refreshes. That costs a redraw but does no harm, because the refresh reads current
    // data.
    if (t && int32_t(record.Arg<0>()) == t->m_TemplateType) ItemInfo_Refresh();
}

void SGS_ItemInfo::OnRefreshImplementation(const EVS_RecordT<>&)
{
    ItemInfo_Refresh();
}

// Used where the picture may have changed along with the data, which is the case for the
// template's data and the object's meta text. Events about credits and users take the cheaper
// variant without a reload.
void SGS_ItemInfo::OnRefreshAndPreviewImplementation(const EVS_RecordT<>&)
{
    ItemInfo_Refresh();
    ItemInfo_LoadPreview();
}

// Runs when the template or the instance is deleted. Both deletion slots are emptied at once, so
// if the two nodes disappear together the window closes a single time, and the answer slots are
// emptied so that no box can act on a deleted item.
void SGS_ItemInfo::OnRemovedImplementation(const EVS_RecordT<>&)
{
    for (ITEM_HANDLER h : {I_TEMPLATE_DELETED, I_INSTANCE_DELETED, I_SELECTED, I_CONFIRMED})
        m_ItemHandlers[h].Handler_DisconnectAll();
    ItemInfo_CloseMessageBoxes();
    ItemInfo_Hide();
}
