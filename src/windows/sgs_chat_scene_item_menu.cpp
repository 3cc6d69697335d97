/*
 * Fills the context menu of one placed item, shows it at the pointer and turns the chosen entry
 * into an event that carries the object id, or the template and currency for a purchase.
 * ChatSceneItemMenu_Start does the setup in one pass: it keeps references to the item, room and
 * controller, sets texts and entry states, and connects the handlers. From then on events drive
 * the menu: template, balance and purchase changes lead to ChatSceneItemMenu_UpdateBuyItems, and a
 * quarter-second event re-checks a DJ or quiz seat. The update methods work from the stored
 * references and return early when the one they need is empty.
 */
#include "windows/sgs_chat_scene_item_menu.h"

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_user_dj.h"
#include "scene/behaviors/sgs_user_quiz.h"
#include "scene/embeds/emb_embeds.h"
#include "scene/sgs_quiz_show.h"
#include "scene/sgs_scene.h"

#include <string>

RTTI_DEFINE_CLASS(SGS_ChatSceneItemMenu, "SGS_ChatSceneItemMenu", SGS_ContextMenu)

namespace
{
// The logged place is fixed to ChatSceneItemMenu_Start, so a call from another method would be
// reported under that name.
void ItemMenuWarn(const char* text)
{
    SGS_ChatSceneItemMenu::GetStaticClass()->Class_LogIfEnabled(
        RTTI_Class::LOG_WARN, "SGS_ChatSceneItemMenu::ChatSceneItemMenu_Start", text);
}

// Null without a presence controller, so callers test it; ChatSceneItemMenu_Start then falls back
// on the room controller's own user id.
SGD_User* ItemMenuOwnUser()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence ? presence->Presence_GetUser() : nullptr;
}

// Connects the seat check to the scene's quarter-second event (on), or disconnects it.
void ItemMenuWatchSeat(SGS_Scene* scene, int32_t on, SGS_ChatSceneItemMenu* menu,
                       EVS_HandlerTemplate<SGS_ChatSceneItemMenu>& handler,
                       void (SGS_ChatSceneItemMenu::*update)(const EVS_RecordT<>&))
{
    // Switching off needs a scene as well, although the disconnect does not use it. The destructor
    // disconnects the seat handlers directly and needs none.
    if (!scene) return;
    if (on)
        EVS_Connect(scene->SceneCallsPerSecond4, scene, menu, handler, update);
    else
        handler.Handler_DisconnectAll();
}

// A price of 250 gives "250"; zero or less gives an empty text, so the entry shows no number
// instead of "0".
SGS_Menu::Text ItemMenuPrice(int32_t price)
{
    return price > 0 ? SGS_Menu::Text(std::to_string(price).c_str()) : SGS_Menu::Text();
}
} // namespace

SGS_ChatSceneItemMenu::SGS_ChatSceneItemMenu()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGS_ChatSceneItemMenu::~SGS_ChatSceneItemMenu()
{
    m_RoomScene.Reference_Assign(nullptr);
    m_Controller.Reference_Assign(nullptr);
    m_Object.Reference_Assign(nullptr);
    m_Template.Reference_Assign(nullptr);
    // These handlers call back into this menu, so all six are disconnected here, including those
    // that this item never connected, such as the seat handlers of a floor item.
    m_ItemDeletedHandler.Handler_DisconnectAll();
    m_CreditsHandler.Handler_DisconnectAll();
    m_PurchaseHandler.Handler_DisconnectAll();
    m_TemplateHandler.Handler_DisconnectAll();
    m_QuizSeatHandler.Handler_DisconnectAll();
    m_DJSeatHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGS_Menu::Text SGS_ChatSceneItemMenu::ChatSceneItemMenu_GetText(const char16_t* name)
{
    auto* text = FindNode<DAB_String>(MOS_StringTemp(name));
    return text ? Text(text->String_GetValue(0)) : Text();
}

void SGS_ChatSceneItemMenu::ChatSceneItemMenu_Start(DAB_Node* controller, SGD_Object* object,
                                                    SGS_Scene* roomScene)
{
    // Both refusals come before anything is stored or started, so a refused call leaves the menu
    // as it was. A null roomScene is accepted: no visual is found then, and "Use" is enabled for
    // seats only.
    if (!object)
    {
        ItemMenuWarn("instance data not set");
        return;
    }
    if (!controller)
    {
        ItemMenuWarn("controller not set");
        return;
    }
    m_Controller.Reference_Assign(controller);
    m_Object.Reference_Assign(object);
    m_RoomScene.Reference_Assign(roomScene);
    // This comes before the wildcard and entry calls below, because they look up nodes in the
    // window and silently do nothing when there is none.
    ContextMenu_Start();
    m_ObjectId = object->m_ObjectId;
    // Wildcard 0 is the item's name, 1 and 2 are the prices and 3 is the "Use" text. The first
    // three are placeholders until ChatSceneItemMenu_UpdateBuyItems runs with a known template.
    ContextMenu_SetWildcard(0, Text(u"..."));
    ContextMenu_SetWildcard(1, Text());
    ContextMenu_SetWildcard(2, Text());

    // The "Use" text by the item's kind; a seat's station is watched while the menu is open.
    SGS_Scene* scene = Member_GetScene();
    // Two scenes are in play: this one, which the menu belongs to, gives the time and the
    // quarter-second event, while roomScene is where the item's visual and the own avatar are
    // looked up.
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    const int32_t kind = SGD_Object::Object_GetTypeFromString(MOS_StringTemp(object->m_Type));
    Text useText;
    if (kind == SGS_VisualItem::TYPE_FLOOR)
        useText = ChatSceneItemMenu_GetText(u"action_floor");
    else if (kind == SGS_VisualItem::TYPE_SEAT)
    {
        // The DJ slot is tested first, so an item with both slots is watched as a DJ seat only.
        if (object->Object_HasSlot(SGD_Object::SLOT_DJ_SEAT))
        {
            useText = ChatSceneItemMenu_GetText(
                SGS_UserDJ::UserDJ_CheckSeat(object, scene, now) == 0 ? u"action_seat" : u"action_default");
            // This only connects the check. "Use" is enabled for any seat further down and keeps
            // that state until the first event arrives.
            ChatSceneItemMenu_WatchDJSeat(scene, 1);
        }
        else if (object->Object_HasSlot(SGD_Object::SLOT_QUIZ_SEAT))
        {
            useText = ChatSceneItemMenu_GetText(SGS_UserQuiz::UserQuiz_CheckSeat(object, scene, now) == 0
                                                    ? u"action_seat"
                                                    : u"action_default");
            ChatSceneItemMenu_WatchQuizSeat(scene, 1);
        }
        else
            useText = ChatSceneItemMenu_GetText(u"action_seat");
    }
    else
        useText = ChatSceneItemMenu_GetText(u"action_default");
    // An item with a link or pickup slot says what using it does.
    static const struct
    {
        int32_t slot;
        const char16_t* text;
    } kLinkTexts[] = {{SGD_Object::SLOT_DOOR, u"action_roomlink"},
                      {SGD_Object::SLOT_WEB, u"action_weblink"},
                      {SGD_Object::SLOT_MUSIC, u"action_musiclink"},
                      {SGD_Object::SLOT_VIDEO, u"action_videolink"},
                      {SGD_Object::SLOT_PICKUP, u"action_pickup"}};
    // The table's order is the priority, since the first slot found ends the search: an item with
    // a door and a music slot gets "action_roomlink". The text replaces the one chosen by kind,
    // for a seat too, but a seat watch connected above stays connected.
    for (const auto& link : kLinkTexts)
        if (object->Object_HasSlot(link.slot))
        {
            useText = ChatSceneItemMenu_GetText(link.text);
            break;
        }
    ContextMenu_SetWildcard(3, useText);

    SGS_Visual* visual = roomScene ? roomScene->Scene_FindVisualByObjectId(m_ObjectId) : nullptr;
    // A seat needs no visual here; any other kind must have one in the room scene, and it must be
    // interactive.
    if (kind == SGS_VisualItem::TYPE_SEAT || (visual && visual->Visual_IsInteractive()))
        ContextMenu_EnableItem(u"Use");
    else
        ContextMenu_DisableItem(u"Use");
    ContextMenu_DisableItem(u"BuyQX");
    ContextMenu_DisableItem(u"BuyQZ");

    SGD_ChatSceneController* room = m_Controller.Get();
    SGD_User* own = ItemMenuOwnUser();
    // The id comes from the presence user, else from the room controller, else it is 0.
    const int32_t ownId = own ? own->m_UserId : (room ? room->ChatSceneController_GetOwnUserId() : 0);
    // "Pick" and "Remove" share one place in the menu, and every branch hides one of the two. With
    // own id 7, an item of owner 42 offers "Remove", while owner 7 or owner 0 offers "Pick".
    // Without the right to pick up, "Pick" stays visible but disabled.
    if (!room || !room->ChatSceneController_CanPickUpItem(m_ObjectId))
    {
        ContextMenu_DisableItem(u"Pick");
        ContextMenu_HideItem(u"Remove");
    }
    else if (object->m_OwnerId != 0 && object->m_OwnerId != ownId)
    {
        ContextMenu_ShowItem(u"Remove");
        ContextMenu_EnableItem(u"Remove");
        ContextMenu_HideItem(u"Pick");
    }
    else
    {
        ContextMenu_ShowItem(u"Pick");
        ContextMenu_EnableItem(u"Pick");
        ContextMenu_HideItem(u"Remove");
    }

    // "Edit" is decided in three steps, and a later step overrides an earlier one: first the
    // editable slots and the link right, then the picture rule, then the NPC slot, which can
    // enable the entry but not disable it.
    if (!object->Object_HasEditableSlots() || !room || !room->ChatSceneController_CanLinkItem(m_ObjectId))
        ContextMenu_DisableItem(u"Edit");
    else
        ContextMenu_EnableItem(u"Edit");
    // A user picture: only its owner edits it, and only while it takes submissions.
    int32_t canUpload = 0;
    Text preview;
    // Both outcomes are set here, so for a picture the link right above no longer counts: an owner
    // without it can still edit while submissions are open.
    if (EMB_GetUserTextureSubmitter(object, canUpload, preview))
    {
        if (canUpload == 0 || object->m_OwnerId != ownId)
            ContextMenu_DisableItem(u"Edit");
        else
            ContextMenu_EnableItem(u"Edit");
    }
    // This needs the user object itself, not just ownId; without it the decision made above
    // stands.
    if (object->Object_HasSlot(SGD_Object::SLOT_NPC) && own && (own->m_Acg == 1 || own->m_Acg == 5))
        ContextMenu_EnableItem(u"Edit");

    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence)
    {
        // The template fetched next may still be a placeholder. Name and prices are therefore not
        // filled in here; they come with the events connected below.
        presence->Presence_RequestItemTemplate(object->m_TemplateId);
        m_Template.Reference_Assign(presence->Presence_GetObjectTemplate(1, object->m_TemplateId));
    }
    // The next three connections all end in ChatSceneItemMenu_UpdateBuyItems, because
    // ChatSceneItemMenu_GetBuyState depends on the template, on a pending purchase and on the
    // user's balances.
    if (SGD_ObjectTemplate* itemTemplate = m_Template.Get())
        EVS_Connect(itemTemplate->DataChanged, itemTemplate, this, m_TemplateHandler,
                    &SGS_ChatSceneItemMenu::OnTemplateDataChangedImplementation);
    if (presence)
        EVS_Connect(presence->PurchasePending, presence, this, m_PurchaseHandler,
                    &SGS_ChatSceneItemMenu::OnPurchasePendingImplementation);
    if (own)
        EVS_Connect(own->CreditsChanged, own, this, m_CreditsHandler,
                    &SGS_ChatSceneItemMenu::OnTemplateDataChangedImplementation);
    // The item goes: the menu fades and closes.
    EVS_Connect(object->NodeGetsDeleted, object, this, m_ItemDeletedHandler,
                &SGS_ChatSceneItemMenu::OnItemDeletedImplementation);
    ContextMenu_ShowAtPointer();
}

// The buy texts, the buy state and the click on a buy entry all go through this test, so a
// placeholder is neither priced nor passed on as a purchase.
SGD_ObjectTemplate* SGS_ChatSceneItemMenu::ChatSceneItemMenu_GetKnownTemplate() const
{
    SGD_ObjectTemplate* itemTemplate = m_Template.Get();
    return itemTemplate && itemTemplate->m_TemplateId != -1 ? itemTemplate : nullptr;
}

void SGS_ChatSceneItemMenu::ChatSceneItemMenu_UpdateBuyItems()
{
    SGD_ObjectTemplate* itemTemplate = ChatSceneItemMenu_GetKnownTemplate();
    if (!itemTemplate) return;
    // The name is set before the buy state is looked at, so an item that is not for sale still
    // gets its name.
    ContextMenu_SetWildcard(0, itemTemplate->m_Name.StringMemory_IsEmpty() ? Text(u"????????")
                                                                           : itemTemplate->m_Name);
    const int32_t state = ChatSceneItemMenu_GetBuyState();
    // ChatSceneItemMenu_Start left both price texts empty, so an item that is not sold, or that
    // the user cannot pay for, opens without prices.
    if (state == 0 || (state & SGS_ItemInfo::BUY_NOT_FOR_SALE)) return;
    ContextMenu_SetWildcard(1, ItemMenuPrice(itemTemplate->m_PriceQX));
    ContextMenu_SetWildcard(2, ItemMenuPrice(itemTemplate->m_PriceQZ));
    // The bit alone is not enough, the price must be positive too. With both bits set, a first
    // price of 250 and a second of 0, the texts become "250" and empty, and only "BuyQX" is
    // enabled.
    if ((state & SGS_ItemInfo::BUY_FIRST_CURRENCY) && itemTemplate->m_PriceQX > 0)
        ContextMenu_EnableItem(u"BuyQX");
    if ((state & SGS_ItemInfo::BUY_SECOND_CURRENCY) && itemTemplate->m_PriceQZ > 0)
        ContextMenu_EnableItem(u"BuyQZ");
}

// The first check that applies decides, so their order matters: with a purchase pending, an
// m_ShopId of 0 still gives BUY_NOT_FOR_SALE, while an m_ShopId of 5 gives 0.
int32_t SGS_ChatSceneItemMenu::ChatSceneItemMenu_GetBuyState() const
{
    const SGD_ObjectTemplate* t = ChatSceneItemMenu_GetKnownTemplate();
    if (!t) return 0;
    if (t->m_ShopId <= 0) return SGS_ItemInfo::BUY_NOT_FOR_SALE;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence && presence->m_PendingPurchase != 0) return 0;
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (!own) return 0;
    if (!SGS_ItemInfo::ItemInfo_IsOfferedToGroup(*t, own->m_Acg)) return SGS_ItemInfo::BUY_NOT_FOR_SALE;
    // Equal values pass. A user with 2 against a template with 3 gets 0, not BUY_NOT_FOR_SALE.
    if (own->m_Acp < t->m_Acp) return 0;
    return SGS_ItemInfo::ItemInfo_GetAffordableCurrencies(*t, *own);
}

// The DJ and quiz watches have a handler each, so switching one off leaves the other connected.
void SGS_ChatSceneItemMenu::ChatSceneItemMenu_WatchDJSeat(SGS_Scene* scene, int32_t on)
{
    ItemMenuWatchSeat(scene, on, this, m_DJSeatHandler,
                      &SGS_ChatSceneItemMenu::ChatSceneItemMenu_UpdateDJSeat);
}

void SGS_ChatSceneItemMenu::ChatSceneItemMenu_WatchQuizSeat(SGS_Scene* scene, int32_t on)
{
    ItemMenuWatchSeat(scene, on, this, m_QuizSeatHandler,
                      &SGS_ChatSceneItemMenu::ChatSceneItemMenu_UpdateQuizSeat);
}

// Without a room or a local user the answer is false, which the seat updates read as not being in
// that seat role.
bool SGS_ChatSceneItemMenu::ChatSceneItemMenu_OwnAvatarIs(RTTI_Class* behavior) const
{
    SGS_Scene* room = m_RoomScene.Get();
    SGS_User* own = room ? room->Scene_GetLocalUser() : nullptr;
    return own && RTTI_IsKindOf(own->Visual_GetActiveBehavior(), behavior);
}

// Sets "Use" one way or the other on each event and so replaces the state from
// ChatSceneItemMenu_Start. Only a check result of exactly 1 enables it, and only while the own
// avatar is not already in the DJ behaviour. When the item or room is gone, the entry stays as it
// is.
void SGS_ChatSceneItemMenu::ChatSceneItemMenu_UpdateDJSeat(const EVS_RecordT<>&)
{
    SGD_Object* object = m_Object.Get();
    if (!object || !m_RoomScene.Get()) return;
    SGS_Scene* scene = Member_GetScene();
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    if (SGS_UserDJ::UserDJ_CheckSeat(object, scene, now) == 1 &&
        !ChatSceneItemMenu_OwnAvatarIs(SGS_UserDJ::GetStaticClass()))
        ContextMenu_EnableItem(u"Use");
    else
        ContextMenu_DisableItem(u"Use");
}

void SGS_ChatSceneItemMenu::ChatSceneItemMenu_UpdateQuizSeat(const EVS_RecordT<>&)
{
    SGD_Object* object = m_Object.Get();
    SGS_Scene* room = m_RoomScene.Get();
    if (!object || !room) return;
    SGS_Scene* scene = Member_GetScene();
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    // The show is the room scene's member named "0". A room without one does not block the seat; a
    // show in state 1 does, even when the seat check gives 1.
    const SGS_QuizShow* show = room->FindMember<SGS_QuizShow>(MOS_StringTemp(u"0"));
    if (SGS_UserQuiz::UserQuiz_CheckSeat(object, scene, now) == 1 &&
        !ChatSceneItemMenu_OwnAvatarIs(SGS_UserQuiz::GetStaticClass()) &&
        !(show && show->QuizShow_GetState() == 1))
        ContextMenu_EnableItem(u"Use");
    else
        ContextMenu_DisableItem(u"Use");
}

void SGS_ChatSceneItemMenu::OnTemplateDataChangedImplementation(const EVS_RecordT<>&)
{
    ChatSceneItemMenu_UpdateBuyItems();
}

void SGS_ChatSceneItemMenu::OnItemDeletedImplementation(const EVS_RecordT<>& record)
{
    OnUserInputFocusLostImplementation(record);
}

// The event's number is ignored, because ChatSceneItemMenu_GetBuyState reads the pending purchase
// from the presence controller again.
void SGS_ChatSceneItemMenu::OnPurchasePendingImplementation(const EVS_RecordT<int32_t>&)
{
    ChatSceneItemMenu_UpdateBuyItems();
}

// Actions match in any letter case, and an unknown one is ignored. They are not the node names
// used to find entries: "BuyQX" is a node name, "buy-qx" an action. "pick" and "remove" fire the
// same event, so its receiver is not told which was chosen.
void SGS_ChatSceneItemMenu::ContextMenu_HandleMenuItem(const Text& action)
{
    const MOS_StringTemp word(action);
    auto is = [&word](const char* key) { return word.StringTemp_CompareNoCaseChars(key) == 0; };
    if (is("info"))
        ChatSceneItemMenuItemInfo.Event_Fire(m_ObjectId);
    else if (is("buy-qx") || is("buy-qz"))
    {
        // Nothing to buy while the template is unknown.
        if (SGD_ObjectTemplate* itemTemplate = ChatSceneItemMenu_GetKnownTemplate())
            ItemBuyClicked.Event_Fire(itemTemplate, is("buy-qx") ? SGS_ItemInfo::PAYMENT_FIRST_CURRENCY
                                                                  : SGS_ItemInfo::PAYMENT_SECOND_CURRENCY);
    }
    else if (is("pick") || is("remove"))
        ChatSceneItemMenuItemPickup.Event_Fire(m_ObjectId);
    else if (is("use"))
        ChatSceneItemMenuItemInteract.Event_Fire(m_ObjectId);
    else if (is("edit"))
        ItemSettingsClicked.Event_Fire(m_ObjectId);
}
