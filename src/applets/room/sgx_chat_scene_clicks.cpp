// What a middle or right click on a room member opens: the profile page of an avatar, the menu of
// the own avatar, of another user or of an item, or the item's own popup menu; and the entries of
// those menus that lead to a poke, the idle state or whisper mode.
#include "applets/room/sgx_chat_scene.h"

#include "applets/sgx_applet_controller.h"
#include "applets/sgx_root_view.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_object.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/avatar/sgs_user.h"
#include "scene/avatar/sgs_visual_data.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/navigation/sgs_navigation_user.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_chat_scene_buddy_menu.h"
#include "windows/sgs_chat_scene_item_menu.h"

namespace
{
constexpr const char* kSelectMethod = "SGX_ChatScene::OnMemberSelectedImplementation";
// Seconds between two pokes sent.
constexpr float kPokeInterval = 3.0f;

// The visual that owns the root of the visual's graph; the visual itself when it has no graph
// owner.
SGS_Visual* ChatSceneRootOwner(SGS_Visual* visual)
{
    // The click may land on a visual that sits inside the graph of another one. The selection
    // handler makes its class tests and reads its data on the owner returned here, not on the
    // visual that was hit. The visual passed in must have a graph, since only the root is tested
    // for null.
    SGS_VisualGraph* root = visual->Visual_GetGraph()->VisualGraph_GetRoot(0);
    return root ? root->VisualGraph_GetOwner() : visual;
}

// A null menu is accepted and ignored. The point is the mouse position read from the scene's pick,
// handed on unchanged.
void ChatSceneShowMenuAt(SGS_Menu* menu, const MAT_Vector2& point)
{
    if (!menu) return;
    menu->Menu_BringToFront(0, 0);
    menu->Menu_SetPosition(point, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
}

} // namespace

SGS_Menu* SGX_ChatScene::ChatScene_GetMenu(MENU_KIND kind) const
{
    // The result is null as long as no menu of this kind is held, so callers have to test it. The
    // kind indexes the array directly and must be one of the menu constants.
    return m_Menus[kind].Get();
}

// Works in stages: drop records that are not a usable click, close what is open, find the root
// owner, then branch. Button 1 ends at the profile page. Button 2 goes to a user menu if the owner
// is an avatar without an object above its data, and otherwise to the item part at the end.
void SGX_ChatScene::OnMemberSelectedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    const int32_t transition = record.Arg<1>();
    // Only transitions 1 and 2 count as a selection; any other state change of a member leaves the
    // open menus alone.
    if (transition != 1 && transition != 2) return;
    SGS_Member* member = record.Arg<0>();
    const int32_t button = record.Arg<2>();
    if (button != 1 && button != 2) return;
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
    auto* visual = static_cast<SGS_Visual*>(member);
    // Stays at 0, 0 when the member has no scene, so a menu would then open at that point.
    MAT_Vector2 mouse{0.0f, 0.0f};
    if (SGS_Scene* scene = member->Member_GetScene())
        scene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
    // Done before it is known what was hit, so a click that opens nothing, such as one on an item
    // in edit mode, still closes the previous menu.
    ChatScene_CloseMenus();
    SGS_Visual* owner = ChatSceneRootOwner(visual);

    if (button == 1)
    {
        // With button 1 only avatars react. This branch always returns, so the menu code below
        // deals with button 2 alone.
        if (!RTTI_IsKindOf(owner, SGS_User::GetStaticClass())) return;
        SGS_UserData* user = static_cast<SGS_User*>(owner)->User_GetUserData();
        SGI_InterfaceController* interface = SGI_GetInterfaceController();
        if (user && interface)
            interface->FireStringEvent(MOS_StringTemp(u"ShowNickPage"),
                                       MOS_StringTemp(user->UserData_GetName()));
        return;
    }

    // The object is looked for one level above the owner's data node. It stays null when the owner
    // has no data or the parent is of another class, and this decides between the user menus and
    // the item menu.
    DAB_Node* data = owner ? owner->Visual_GetDataNode() : nullptr;
    DAB_Node* parent = data ? data->Node_GetParent() : nullptr;
    SGD_Object* object =
        RTTI_IsKindOf(parent, SGD_Object::GetStaticClass()) ? static_cast<SGD_Object*>(parent) : nullptr;
    SGD_ChatSceneController* session = m_Session.Get();
    using Self = SGX_ChatScene;
    auto& h = m_MenuHandlers;

    // An avatar whose data hangs below an object is not treated as a user here; it falls through
    // and gets the menu of that object.
    if (RTTI_IsKindOf(owner, SGS_User::GetStaticClass()) && !object)
    {
        auto* avatar = static_cast<SGS_User*>(owner);
        SGS_UserData* user = avatar->User_GetUserData();
        if (!user)
        {
            ChatScene_Log(RTTI_Class::LOG_ERROR, kSelectMethod, Text(u"data node not set!"));
            return;
        }
        if (user->UserData_GetId() == ChatScene_GetOwnUserId())
        {
            auto* menu = Applet_CreateRootMenuOf<SGS_AvatarMenu>(0);
            // The reference is updated before the null test, so a failed creation also replaces
            // the menu held from an earlier click.
            if (m_Menus[MENU_AVATAR].Get() != menu) m_Menus[MENU_AVATAR].Reference_Assign(menu);
            if (!menu) return;
            menu->AvatarMenu_Start(2);
            ChatSceneShowMenuAt(menu, mouse);
            // Each signal has its own slot in the handler array; two signals must not share one.
            EVS_Connect(menu->ShowCameraNavigation, menu, this, h[MH_CAMERA_NAVIGATION],
                        &Self::OnShowCameraNavigationImplementation);
            EVS_Connect(menu->StopAnimation, menu, this, h[MH_STOP_ANIMATION],
                        &Self::OnStopAnimationImplementation);
            EVS_Connect(menu->SendFile, menu, this, h[MH_AVATAR_SEND_FILE],
                        &Self::OnAvatarMenuSendFileImplementation);
        }
        else
        {
            const int32_t permissions = SGX_GetScenePermissions(session);
            const int32_t role = user->UserData_GetRole();
            // This value remains when there is no chat, when the chat is empty or when the user
            // has written nothing in it. The menu is started with it all the same; a missing chat
            // is only logged as a warning.
            uint64_t lastTime = SGS_ChatSceneBuddyMenu::kNoMessage;
            SGC_ChatController* chats = SGC_ChatController::GetInstance();
            SGC_Chat* chat =
                chats ? chats->ChatController_GetActiveChat(MOS_StringTemp(Text(m_Entry.roomId))) : nullptr;
            if (!chat)
                ChatScene_Log(RTTI_Class::LOG_WARN, kSelectMethod, Text(u"no chat data found"));
            else if (int32_t position = chat->Chat_GetMessageCount(); position > 0)
                if (SGC_ChatMessage* last = chat->Chat_FindPreviousMessageOfUser(
                        uint64_t(uint32_t(user->UserData_GetId())), position))
                    lastTime = last->m_Time;
            auto* menu = Applet_CreateRootMenuOf<SGS_ChatSceneBuddyMenu>(2);
            if (m_Menus[MENU_BUDDY].Get() != menu) m_Menus[MENU_BUDDY].Reference_Assign(menu);
            if (!menu) return;
            // Roles 1, 2, 3 and 7 give 0 and every other role gives 1, so role 4 can be ignored
            // and role 7 cannot.
            const int32_t ignorable = role != 1 && role != 2 && role != 3 && role != 7 ? 1 : 0;
            // Only the lowest permission bit reaches the menu: permissions of 5 pass 1,
            // permissions of 6 pass 0.
            menu->ChatSceneBuddyMenu_Start(avatar, ignorable, permissions & 1, lastTime);
            ChatSceneShowMenuAt(menu, mouse);
            EVS_Connect(menu->WhisperButtonClicked, menu, this, h[MH_WHISPER],
                        &Self::OnWhisperButtonClickedImplementation);
            EVS_Connect(menu->PokeButtonClicked, menu, this, h[MH_POKE],
                        &Self::OnPokeButtonClickedImplementation);
            EVS_Connect(menu->IgnoreUserClicked, menu, this, h[MH_IGNORE],
                        &Self::OnIgnoreUserClickedImplementation);
            EVS_Connect(menu->AutoTranslateToggled, menu, this, h[MH_AUTO_TRANSLATE],
                        &Self::OnAutoTranslateToggledImplementation);
            EVS_Connect(menu->ReportUserClicked, menu, this, h[MH_REPORT_USER],
                        &Self::OnReportUserClickedImplementation);
            EVS_Connect(menu->KickUserClicked, menu, this, h[MH_KICK],
                        &Self::OnKickUserClickedImplementation);
            EVS_Connect(menu->BanUserShortClicked, menu, this, h[MH_BAN_SHORT],
                        &Self::OnBanUserShortClickedImplementation);
            EVS_Connect(menu->BanUserLongClicked, menu, this, h[MH_BAN_LONG],
                        &Self::OnBanUserLongClickedImplementation);
            EVS_Connect(menu->BanUserVeryLongClicked, menu, this, h[MH_BAN_VERY_LONG],
                        &Self::OnBanUserVeryLongClickedImplementation);
            EVS_Connect(menu->SendFile, menu, this, h[MH_BUDDY_SEND_FILE],
                        &Self::OnBuddyMenuSendFileImplementation);
        }
        // Reached by both user menus, but not when the menu could not be created, because those
        // paths return earlier.
        SGS_SetNavigationPickCount(Applet_GetScene(), 1);
        return;
    }

    // An item, or a room character whose data belongs to an item.
    SGS_Scene* scene = Applet_GetScene();
    // Edit mode blocks the item menu only; the user menus above have already been handled by then.
    if (scene && (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE)) return;
    // The test of data must stay first: data is non-null only if owner is, which is what allows
    // the flags of owner to be read after it.
    if (!data || (owner->Member_GetFlags() & SGS_Member::MF_BACKGROUND) || !object) return;
    // The object found through the visual is looked up again by its id among the room's items, and
    // the menu works on that entry. An id without an entry opens nothing.
    SGD_Object* item = ChatScene_GetRoomItem(object->m_ObjectId);
    if (!item) return;
    // An item with a menu text of its own gets its popup instead of the standard item menu, so
    // none of the connections below are made for it.
    if (!item->m_MenuText.StringMemory_IsEmpty())
    {
        ChatScene_ShowItemPopup(item, mouse);
        return;
    }
    auto* menu = Applet_CreateRootMenuOf<SGS_ChatSceneItemMenu>(3);
    if (m_Menus[MENU_ITEM].Get() != menu) m_Menus[MENU_ITEM].Reference_Assign(menu);
    if (!menu) return;
    menu->ChatSceneItemMenu_Start(session, item, scene);
    ChatSceneShowMenuAt(menu, mouse);
    EVS_Connect(menu->ChatSceneItemMenuItemInfo, menu, this, h[MH_ITEM_INFO],
                &Self::OnChatSceneItemMenuItemInfoImplementation);
    EVS_Connect(menu->ChatSceneItemMenuItemPickup, menu, this, h[MH_ITEM_PICKUP],
                &Self::OnChatSceneItemMenuItemPickupImplementation);
    EVS_Connect(menu->ChatSceneItemMenuItemInteract, menu, this, h[MH_ITEM_INTERACT],
                &Self::OnChatSceneItemMenuItemInteractImplementation);
    EVS_Connect(menu->ItemSettingsClicked, menu, this, h[MH_ITEM_SETTINGS],
                &Self::OnItemSettingsClickedImplementation);
    EVS_Connect(menu->ItemBuyClicked, menu, this, h[MH_ITEM_BUY], &Self::OnItemBuyClickedImplementation);
    SGS_SetNavigationPickCount(scene, 1);
}

void SGX_ChatScene::OnPokeButtonClickedImplementation(const EVS_RecordT<int32_t, int32_t>& record)
{
    // One time is kept for all users, so a poke to one member also holds back the next poke to
    // another. A click that comes too early is dropped, not queued.
    if (!Applet_TakeActionTime(m_LastPokeTime, kPokeInterval)) return;
    if (SGD_ChatSceneController* session = m_Session.Get())
        session->ChatSceneController_SendPoke(record.Arg<0>(), record.Arg<1>(), 0);
}

void SGX_ChatScene::OnStopAnimationImplementation(const EVS_RecordT<>&)
{
    // Acts on the own avatar, whatever the menu was opened on, and does nothing if the avatar or
    // its behavior manager is gone.
    if (SGS_User* avatar = m_OwnAvatar.Get())
        if (SGS_BehaviorManager* manager = avatar->Visual_GetBehaviorManager())
            manager->BehaviorManager_SendIdleState(0);
}

void SGX_ChatScene::OnWhisperButtonClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    ChatScene_WhisperModeStart(record.Arg<0>());
}
