// The context menu of an item placed in a room: its name and prices once its template is known, and
// using it (doors, links, seats, DJ and quiz seats checked four times a second), its information,
// buying it in either currency, picking it up or removing it, and editing its settings, each within
// the room's rights. It reports the choice through its events and closes when the item goes. Main
// thread only.
#pragma once

#include "windows/mainmenu/sgs_item_info.h"
#include "windows/sgs_context_menu.h"

#include <cstdint>

namespace EVS_Tag
{
struct ChatSceneItemMenuItemInfo;
struct ChatSceneItemMenuItemPickup;
struct ChatSceneItemMenuItemInteract;
struct ItemSettingsClicked;
struct ItemBuyClicked;
} // namespace EVS_Tag
class SGD_ChatSceneController;
class SGD_Object;
class SGD_ObjectTemplate;

class SGS_ChatSceneItemMenu : public SGS_ContextMenu
{
    RTTI_DECLARE_CLASS(SGS_ChatSceneItemMenu)

public:
    SGS_ChatSceneItemMenu();
    ~SGS_ChatSceneItemMenu() override;

    // Fills and shows the menu for the item of the room; refused (logged) without object or
    // controller.
    void ChatSceneItemMenu_Start(DAB_Node* controller, SGD_Object* object, SGS_Scene* roomScene);
    // The name and price wildcards and the buy entries; nothing until the template is known. It
    // only enables: the buy entries start disabled.
    void ChatSceneItemMenu_UpdateBuyItems();
    // 0 nothing can be bought now, 4 not sold to this user, else the sum of 2 (affordable in the
    // first currency) and 1 (in the second).
    int32_t ChatSceneItemMenu_GetBuyState() const;
    // Connects (on) or disconnects the seat check to the scene's quarter-second event; nothing
    // without scene.
    void ChatSceneItemMenu_WatchDJSeat(SGS_Scene* scene, int32_t on);
    void ChatSceneItemMenu_WatchQuizSeat(SGS_Scene* scene, int32_t on);
    void ChatSceneItemMenu_UpdateDJSeat(const EVS_RecordT<>& record);
    void ChatSceneItemMenu_UpdateQuizSeat(const EVS_RecordT<>& record);
    // The template's data, a pending purchase or the own balances changed.
    void OnTemplateDataChangedImplementation(const EVS_RecordT<>& record);
    void OnPurchasePendingImplementation(const EVS_RecordT<int32_t>& record);
    // The item's data goes: the dismissal of a lost input focus.
    void OnItemDeletedImplementation(const EVS_RecordT<>& record);
    void ContextMenu_HandleMenuItem(const Text& action) override;

    // Each with the object id.
    EVS_Event1<int32_t, SGS_ChatSceneItemMenu, EVS_Tag::ChatSceneItemMenuItemInfo> ChatSceneItemMenuItemInfo;
    EVS_Event1<int32_t, SGS_ChatSceneItemMenu, EVS_Tag::ChatSceneItemMenuItemPickup>
        ChatSceneItemMenuItemPickup;
    EVS_Event1<int32_t, SGS_ChatSceneItemMenu, EVS_Tag::ChatSceneItemMenuItemInteract>
        ChatSceneItemMenuItemInteract;
    EVS_Event1<int32_t, SGS_ChatSceneItemMenu, EVS_Tag::ItemSettingsClicked> ItemSettingsClicked;
    // The template and the currency.
    EVS_Event2<SGD_ObjectTemplate*, SGS_ItemInfo::PAYMENT_TYPE, SGS_ChatSceneItemMenu, EVS_Tag::ItemBuyClicked>
        ItemBuyClicked;

    int32_t m_ObjectId = -1;
    RTTI_Reference<SGD_ObjectTemplate> m_Template;
    RTTI_Reference<SGD_Object> m_Object;
    RTTI_Reference<SGD_ChatSceneController> m_Controller;
    RTTI_Reference<SGS_Scene> m_RoomScene;

private:
    // The template once the server described it (the request's placeholder has the id -1), else
    // null.
    SGD_ObjectTemplate* ChatSceneItemMenu_GetKnownTemplate() const;
    // The menu data's text of the name; empty when missing.
    Text ChatSceneItemMenu_GetText(const char16_t* name);
    // The own avatar's active behaviour is of the class.
    bool ChatSceneItemMenu_OwnAvatarIs(RTTI_Class* behavior) const;

    EVS_HandlerTemplate<SGS_ChatSceneItemMenu> m_DJSeatHandler;
    EVS_HandlerTemplate<SGS_ChatSceneItemMenu> m_QuizSeatHandler;
    EVS_HandlerTemplate<SGS_ChatSceneItemMenu> m_TemplateHandler;
    EVS_HandlerTemplate<SGS_ChatSceneItemMenu> m_PurchaseHandler;
    EVS_HandlerTemplate<SGS_ChatSceneItemMenu> m_CreditsHandler;
    EVS_HandlerTemplate<SGS_ChatSceneItemMenu> m_ItemDeletedHandler;
};
