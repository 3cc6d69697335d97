// The root applet's windows and private chats: chat applets, buddy avatars, scroll buttons,
// shown texts and the context menu.
#include "applets/root/sgx_tarvo.h"
#include "windows/notifications/sgs_popup_events.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_presence_chat.h"
#include "applets/service/sgx_snap_shot.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_roster.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_chat_scene.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/sgs_menu.h"
#include "windows/mainmenu/sgs_item_info.h"
#include "windows/mainmenu/sgs_user_gallery.h"
#include "chat/sgd_chat_scene_controller.h"
#include "presence/sgd_object.h"
#include "presence/sgd_object_template.h"
#include "presence/sgp_animation_list.h"
#include "scene/sgs_scene_controller.h"
#include "scene/sgs_scene_host.h"

#include <iterator>

namespace
{
void TarvoLog(int32_t level, const char* method, const SGX_Tarvo::Text& text)
{
    SGX_Tarvo::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}
} // namespace

// Presence chats are registered under their class name and the buddy id as text, so buddy 42 is
// looked up as "42". Tarvo_CreatePresenceChat must create them under the same name, or a second
// chat would be made for the buddy.
SGX_PresenceChat* SGX_Tarvo::FindPresenceChat(int32_t buddyId)
{
    SGX_AppletController* applets = Applet_GetController();
    SGX_Applet* applet = applets ? applets->AppletController_GetApplet(
                                       u"SGX_PresenceChat", MOS_StringTemp(Text(buddyId)))
                                 : nullptr;
    return RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass()) ? static_cast<SGX_PresenceChat*>(applet)
                                                                     : nullptr;
}

// Gives the buddy's one chat, reopened if it exists and otherwise created, connected and started.
// The result is null if the buddy isn't in the roster, the applet can't be made, or the chat is on
// its way to deletion, so callers must test it.
SGX_PresenceChat* SGX_Tarvo::Tarvo_CreatePresenceChat(int32_t buddyId, int32_t closeOnQuit,
                                                      const PIG_Point* position)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* buddy = presence ? SGP_Roster::Roster_FindBuddy(presence->Presence_GetRoster(), buddyId) : nullptr;
    if (!buddy)
    {
        TarvoLog(RTTI_Class::LOG_WARN, "SGX_Tarvo::Tarvo_CreatePresenceChat", Text(u"buddy data not found"));
        return nullptr;
    }
    SGX_AppletController* applets = Applet_GetController();
    if (!applets) return nullptr;
    SGX_PresenceChat* chat = FindPresenceChat(buddyId);
    if (chat)
    {
        // A chat about to be deleted still holds its name. It is neither reopened nor replaced,
        // and the request simply fails.
        if (chat->Applet_IsBeingDeleted() || chat->Node_IsGarbage()) return nullptr;
        Tarvo_AddBuddyChatTab(*buddy);
        if (SGS_Scene* scene = chat->Applet_GetScene())
        {
            scene->Scene_SetViewportFocus(1);
            // Without a position the scene of an existing chat stays where it is and only gets the
            // focus.
            if (position) scene->Scene_SetScreenPosition({float(position->x), float(position->y)}, 0);
        }
        chat->PresenceChat_Reopen(closeOnQuit);
    }
    else
    {
        SGX_Applet* applet = applets->AppletController_AppletCreate(
            u"SGX_PresenceChat", MOS_StringTemp(Text(buddyId)));
        if (!RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass())) return nullptr;
        chat = static_cast<SGX_PresenceChat*>(applet);
        // The three events are connected before the start, so that whatever the chat fires while
        // starting already reaches the handlers. The reopen path doesn't connect again, because
        // the chat kept its connections from here.
        EVS_Connect(chat->ChatSessionStarted, chat, this, m_Handlers[TH_CHAT_SESSION_STARTED],
                    &SGX_Tarvo::OnChatSessionStartedImplementation);
        EVS_Connect(chat->ChatSessionStopped, chat, this, m_Handlers[TH_CHAT_SESSION_STOPPED],
                    &SGX_Tarvo::OnChatSessionStoppedImplementation);
        EVS_Connect(chat->SceneInputFocusSet, chat, this, m_Handlers[TH_PRESENCE_CHAT_INPUT_FOCUS_SET],
                    &SGX_Tarvo::OnPresenceChatInputFocusSetImplementation);
        chat->PresenceChat_Start(buddyId, closeOnQuit, position);
    }
    m_ActiveApplet.ActiveApplet_Update();
    // Starting or reopening can itself end in deletion, so the state is asked once more and the
    // caller doesn't get a dying chat.
    return chat->Applet_IsBeingDeleted() ? nullptr : chat;
}

// Checks the roster first and ignores users who aren't in it, without the warning that
// Tarvo_CreatePresenceChat would log. The chat is asked for with the close-on-quit value 1 and no
// position.
void SGX_Tarvo::OnObserveUserStartImplementation(const EVS_RecordT<int32_t>& record)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGD_User* buddy =
        presence ? SGP_Roster::Roster_FindBuddy(presence->Presence_GetRoster(), record.Arg<0>()) : nullptr;
    if (!buddy) return;
    Tarvo_CreatePresenceChat(buddy->m_UserId, 1, nullptr);
    m_ActiveApplet.ActiveApplet_Update();
}

void SGX_Tarvo::Tarvo_ShowBuddyAvatar(int32_t userId, const Text& setupText)
{
    // The setup text is stored before the observe request, so it is in place by the time a chat
    // can start as a result. If this user's chat is already active, the text is dropped.
    if (!m_ActiveApplet.ActiveApplet_IsPresenceChatActive(userId))
        SGX_PresenceChat::PresenceChat_SetSetupData(userId, setupText);
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        presence->Presence_RequestObserveStart(userId);
}

void SGX_Tarvo::OnShowBuddyAvatarImplementation(const EVS_RecordT<int32_t, Text>& record)
{
    Tarvo_ShowBuddyAvatar(record.Arg<0>(), record.Arg<1>());
}

// Makes the sending chat the current applet, then refreshes the scroll buttons. The order matters,
// because the refresh reads its states from the current applet.
void SGX_Tarvo::OnPresenceChatInputFocusSetImplementation(const EVS_RecordT<>& record)
{
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (RTTI_IsKindOf(sender, SGX_PresenceChat::GetStaticClass()))
        Tarvo_ApplyCurrentApplet(static_cast<SGX_PresenceChat*>(sender), 1);
    OnScrollButtonsNeedUpdateImplementation(EVS_RecordT<>{});
}

// Uses one handler slot for the overlay's event, the same slot that Tarvo_DisconnectScrollButtons
// passes to take it off again. A null overlay is ignored in both.
void SGX_Tarvo::Tarvo_ConnectScrollButtons(SGS_ChatScene* overlay)
{
    if (overlay)
        EVS_Connect(overlay->ScrollButtonsNeedUpdate, overlay, this, m_Handlers[TH_SCROLL_BUTTONS],
                    &SGX_Tarvo::OnScrollButtonsNeedUpdateImplementation);
}

void SGX_Tarvo::Tarvo_DisconnectScrollButtons(SGS_ChatScene* overlay)
{
    if (overlay) overlay->ScrollButtonsNeedUpdate.Event_Disconnect(&m_Handlers[TH_SCROLL_BUTTONS]);
}

void SGX_Tarvo::OnScrollButtonsNeedUpdateImplementation(const EVS_RecordT<>&)
{
    // The states come from whichever applet is current, not from the sender of the event. This
    // lets other handlers call this one directly with an empty record.
    SGX_Applet* current = Tarvo_GetCurrentApplet();
    const SGX_PresenceChat* chat = RTTI_IsKindOf(current, SGX_PresenceChat::GetStaticClass())
                                       ? static_cast<SGX_PresenceChat*>(current)
                                       : nullptr;
    const SGX_ChatScene* room = RTTI_IsKindOf(current, SGX_ChatScene::GetStaticClass())
                                    ? static_cast<SGX_ChatScene*>(current)
                                    : nullptr;
    // A private chat is asked first, then a room. With any other applet, or none, all three states
    // become 0, so no old state is left over.
    for (int32_t i = 0; i < 3; ++i)
        m_ChatScrollButtons[i] = chat   ? chat->PresenceChat_GetScrollButtonState(i)
                                 : room ? room->ChatScene_GetScrollState(i)
                                        : 0;
}

// Returns the key it was given whether or not the popup window exists, so the result doesn't tell
// if the text was shown.
int32_t SGX_Tarvo::Tarvo_ShowTextEvent(const Text& text, int32_t key)
{
    if (SGS_PopupEvents* popups = m_PopupEvents.Get()) popups->PopupEvents_ShowText(key, text);
    return key;
}

// There is at most one context menu in m_ContextMenu, and asking for another removes it first.
// That happens before the kind is checked, so a kind of -1 or 6 closes the current menu and
// returns null.
SGS_Menu* SGX_Tarvo::Tarvo_CreateContextMenu(int32_t kind)
{
    // The kind is an index into this list, from 0 for the avatar menu to 5 for the generic one.
    // Changing the order changes what every caller's number means.
    static const char16_t* const kClasses[] = {u"SGS_AvatarMenu",         u"SGS_BuddyMenu",
                                               u"SGS_ChatSceneBuddyMenu", u"SGS_ChatSceneItemMenu",
                                               u"SGS_BalloonMenu",        u"SGS_GenericMenu"};
    // A node without a parent is left alone, since it hangs in no list. Deletion goes through the
    // factory that owns the node's list and not through the node itself.
    auto remove = [](DAB_Node* node)
    {
        if (!node || !node->Node_GetParent()) return;
        if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
            factory->Factory_DeleteNode(&node, 0, 0);
    };
    SGS_Menu* current = m_ContextMenu.Get();
    // The reference is emptied before the menu is deleted, so nothing that runs during the
    // deletion can reach the menu through it.
    m_ContextMenu.Reference_Assign(nullptr);
    remove(current);
    SGS_Scene* scene = Applet_GetScene();
    if (!scene || kind < 0 || kind >= int32_t(std::size(kClasses))) return nullptr;
    const MOS_StringTemp className(kClasses[kind]);
    const MOS_StringTemp name(u"0");
    // Every start works on a fresh window: a window of the kind left from elsewhere goes too.
    remove(scene->Scene_FindMember(className, name));
    SGS_Member* member = scene->Scene_CreateMember(className, name, scene->Scene_GetMemberNode());
    // A null or foreign member returns null here, and m_ContextMenu stays empty from the step
    // above.
    if (!RTTI_IsKindOf(member, SGS_Menu::GetStaticClass())) return nullptr;
    auto* menu = static_cast<SGS_Menu*>(member);
    m_ContextMenu.Reference_Assign(menu);
    return menu;
}

SGS_Menu* SGX_Tarvo::Tarvo_GetCurrentContextMenu() const
{
    return m_ContextMenu.Get();
}

SGS_Menu* SGX_Tarvo::Tarvo_GetMainMenu() const
{
    return m_MainMenu.Get();
}

// Builds the info window under the parent menu if one is given, otherwise directly in the applet's
// scene. Template node, data and room are only passed on to the window; the template is the one of
// them that must not be null.
void SGX_Tarvo::Tarvo_CreateItemInfo(DAB_Node* templateNode, DAB_Node* data, SGD_ChatSceneController* room,
                                     SGS_Menu* parent)
{
    static const char* const kMethod = "SGX_Tarvo::Tarvo_CreateItemInfo";
    if (!templateNode)
    {
        TarvoLog(RTTI_Class::LOG_WARN, kMethod, Text(u"no object template node was passed"));
        return;
    }
    const MOS_StringTemp name(u"0");
    // A submenu must live in its parent's scene, which need not be the applet's own.
    SGS_Scene* scene = parent ? parent->Member_GetScene() : Applet_GetScene();
    SGS_ItemInfo* info = nullptr;
    PIG_Point position{0, 0};
    if (scene)
    {
        DAB_Node* under = parent ? static_cast<DAB_Node*>(parent) : nullptr;
        // The name "0" is fixed, so the earlier window in the same place is deleted before the new
        // one is created.
        if (SGS_ItemInfo* old = scene->FindMember<SGS_ItemInfo>(name, under)) Tarvo_DeleteNode(old);
        SGS_Member* member = scene->Scene_CreateMember(SGS_ItemInfo::GetStaticClass()->Class_GetName(), name,
                                                       under ? under : scene->Scene_GetMemberNode());
        if (RTTI_IsKindOf(member, SGS_ItemInfo::GetStaticClass())) info = static_cast<SGS_ItemInfo*>(member);
        if (parent)
            parent->Menu_GetScreenPosition(position, 0, 0);
        else
        {
            SGS_SceneController* controller = SGS_SceneHost::SceneHost_SceneController();
            // Without a parent the window opens at the mouse, measured in the scene under the
            // pointer. If there is no such scene the position stays 0, 0.
            if (SGS_Scene* mouseScene = controller ? controller->SceneController_GetPointerScene() : nullptr)
            {
                MAT_Vector2 mouse;
                mouseScene->Scene_GetPick().ScenePick_GetMousePosition(mouse, 0);
                position = {int32_t(mouse.x), int32_t(mouse.y)};
            }
        }
    }
    // Covers every way to end without a window: no scene, no member created, or a member of
    // another class.
    if (!info)
    {
        TarvoLog(RTTI_Class::LOG_WARN, kMethod, Text(u"could not create menu"));
        return;
    }
    info->ItemInfo_Start(templateNode, data, room, position);
    // The window is attached to its parent only after it has been started with its content and
    // position.
    if (parent) parent->Menu_AddSubMenu(info);
    info->Menu_BringToFront(0, 0);
}

void SGX_Tarvo::OnShowTemplateInfoImplementation(const EVS_RecordT<DAB_Node*, SGS_Menu*>& record)
{
    DAB_Node* node = record.Arg<0>();
    // A node of the wrong type is turned into null, so that Tarvo_CreateItemInfo logs the warning
    // and stops.
    Tarvo_CreateItemInfo(RTTI_IsKindOf(node, SGD_ObjectTemplate::GetStaticClass()) ? node : nullptr, nullptr,
                         nullptr, record.Arg<1>());
}

void SGX_Tarvo::OnShowObjectInfoImplementation(
    const EVS_RecordT<DAB_Node*, SGD_ChatSceneController*, SGS_Menu*>& record)
{
    static const char* const kMethod = "SGX_Tarvo::OnShowObjectInfoImplementation";
    DAB_Node* node = record.Arg<0>();
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    // A null node gives an empty name, which matches neither class and ends in the warning below.
    // The names are compared exactly, so a class derived from one of the two isn't accepted.
    const Text className = node ? Text(node->GetClass()->Class_GetName()) : Text();
    int32_t kind = -1;
    int32_t templateId = 0;
    if (className == Text(u"SGP_Animation"))
    {
        kind = 0;
        templateId = static_cast<SGP_Animation*>(node)->m_TemplateId;
        // The template is requested before the lookup further down. Nothing waits for a reply, so
        // if the template isn't available by then, the call logs a warning and the user has to ask
        // again.
        if (presence) presence->Presence_RequestAnimationTemplate(templateId);
    }
    else if (className == Text(u"SGD_Object"))
    {
        kind = 1;
        templateId = static_cast<SGD_Object*>(node)->m_TemplateId;
        if (presence) presence->Presence_RequestItemTemplate(templateId);
    }
    else
    {
        TarvoLog(RTTI_Class::LOG_WARN, kMethod, Text(u"unhandled class type"));
        return;
    }
    // The kind keeps the two sorts of template apart: 0 for animations and 1 for objects. The same
    // id can therefore be used in both.
    SGD_ObjectTemplate* objectTemplate = presence ? presence->Presence_GetObjectTemplate(kind, templateId) : nullptr;
    if (!objectTemplate)
    {
        TarvoLog(RTTI_Class::LOG_WARN, kMethod, Text(u" template data not found"));
        return;
    }
    Tarvo_CreateItemInfo(objectTemplate, node, record.Arg<1>(), record.Arg<2>());
}

void SGX_Tarvo::Tarvo_CreateUserGallery(uint32_t tab, int32_t toggle, int32_t itemId)
{
    // The tab is unsigned, so this one test also catches negative values from the events: -1
    // becomes 4294967295 and is refused.
    if (tab > 3)
    {
        TarvoLog(RTTI_Class::LOG_WARN, "SGX_Tarvo::Tarvo_CreateUserGallery", Text(u"illegal tab"));
        return;
    }
    SGS_UserGallery* gallery = m_UserGallery.Get();
    // Toggling closes the gallery only when the asked tab is the active one. With tab 2 open, a
    // toggle for tab 3 switches to it, and a second one closes the gallery.
    if (toggle == 1 && gallery && gallery->Gallery_GetObserver().GetActiveTab() == int32_t(tab))
    {
        DAB_GarbageReferencedNode(m_UserGallery);
        return;
    }
    SGS_Scene* scene = Applet_GetScene();
    if (!gallery)
    {
        // The gallery is started once, when it is made. Later calls find it through m_UserGallery
        // and only change the tab.
        gallery = scene ? scene->CreateMember<SGS_UserGallery>(MOS_StringTemp(u"0"), nullptr, 0) : nullptr;
        if (!gallery) return;
        m_UserGallery.Reference_Assign(gallery);
        gallery->UserGallery_Start(PIG_Point{0, 0});
    }
    // An item id of -1 means that no item was asked for. The tab is shown and an item info window
    // left open under the gallery is deleted; any other id makes the gallery flash that item.
    if (itemId == -1)
    {
        if (SGS_Scene* own = gallery->Member_GetScene())
            Tarvo_DeleteNode(own->FindMember<SGS_ItemInfo>(MOS_StringTemp(u"0"), gallery));
        gallery->Gallery_ShowTab(int32_t(tab));
    }
    else
        gallery->UserGallery_SetFlashItem(int32_t(tab), itemId);
    gallery->UserGallery_Show(1, 0);
    gallery->Menu_BringToFront(1, 0);
    // The web panel is hidden whenever the gallery is shown. The toggle that closes the gallery
    // returns earlier and leaves the panel as it is.
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->HideWebBrowser.Event_Fire();
}

void SGX_Tarvo::OnShowUserGalleryImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_CreateUserGallery(uint32_t(record.Arg<0>()), 0, -1);
}

void SGX_Tarvo::OnShowUserGalleryTogglingImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_CreateUserGallery(uint32_t(record.Arg<0>()), 1, -1);
}

// The four item handlers differ only in the tab: 0 for animations, 1 for smileys, 2 for outfits
// and 3 for items. They never toggle, so asking for an item in the open tab doesn't close the
// gallery.
void SGX_Tarvo::OnShowAnimInUserGalleryImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_CreateUserGallery(0, 0, record.Arg<0>());
}

void SGX_Tarvo::OnShowSmileyInUserGalleryImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_CreateUserGallery(1, 0, record.Arg<0>());
}

void SGX_Tarvo::OnShowOutfitInUserGalleryImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_CreateUserGallery(2, 0, record.Arg<0>());
}

void SGX_Tarvo::OnShowItemInUserGalleryImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_CreateUserGallery(3, 0, record.Arg<0>());
}

void SGX_Tarvo::OnShowSnapshotMenuImplementation(const EVS_RecordT<Text>& record)
{
    // The web panel is hidden below even if there is no snapshot applet to show a menu.
    if (SGX_SnapShot* snapShot = m_SnapShotApplet.Get()) snapShot->SnapShot_ShowMenu(1, record.Arg<0>());
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->HideWebBrowser.Event_Fire();
}

void SGX_Tarvo::OnShowSnapshotMenuWithImageImplementation(const EVS_RecordT<MOS_FileName>& record)
{
    if (SGX_SnapShot* snapShot = m_SnapShotApplet.Get())
        snapShot->SnapShot_ShowMenuWithImage(record.Arg<0>().FileName_GetFullName());
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->HideWebBrowser.Event_Fire();
}
