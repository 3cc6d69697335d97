// The private chat's commands, menus, image viewer, pokes, links, translations and photo overlay.
#include "applets/sgx_presence_chat.h"

#include "applets/sgx_animation_interface.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_balloon_menu_links.h"
#include "applets/sgx_presence_chat_setup.h"
#include "applets/sgx_root_view.h"
#include "asset/kinds/sga_poke.h"
#include "asset/kinds/sga_smiley.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "net/net_net_code.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_poke.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_roster.h"
#include "scene/avatar/sgs_user.h"
#include "scene/behaviors/sgs_behavior_manager.h"
#include "scene/behaviors/sgs_user_idle.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_visual_graph.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_avatar_menu.h"
#include "windows/sgs_balloon_menu.h"
#include "windows/sgs_buddy_menu.h"
#include "windows/sgs_chat_scene.h"
#include "windows/sgs_image_viewer.h"
#include "windows/sgs_overlay.h"

#include <string>

namespace
{
using Text = SGX_PresenceChat::Text;

SGP_PresenceController* Presence()
{
    // The controller may be null, so callers test the result before they use it.
    return SGP_PresenceController::GetInstance();
}

SGI_InterfaceController* Interface()
{
    return SGI_GetInterfaceController();
}

// Gives 0 when the presence controller or its user is missing, so callers can compare ids without
// a null check of their own.
int32_t OwnUserId()
{
    SGP_PresenceController* presence = Presence();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    return own ? own->m_UserId : 0;
}

// The root applet, which owns the shared context menus and the image viewer.
SGX_RootView* RootApplet(const SGX_PresenceChat* applet)
{
    // Null when the applet has no controller; OnBrowseImagesImplementation then opens no viewer.
    SGX_AppletController* controller = applet->Applet_GetController();
    return controller ? controller->AppletController_GetRootView() : nullptr;
}

// Hands the window to the garbage collection while the reference still points to it, and only then
// clears the reference. The cleared reference makes later Get() tests see no window, which is how
// OnBrowseImagesImplementation knows that it must create a new viewer. An empty reference is
// accepted and stays empty.
template <class T> void DeleteWindow(RTTI_Reference<T>& reference)
{
    if (reference.Get()) DAB_GarbageReferencedNode(reference);
    reference.Reference_Assign(nullptr);
}

// The overlay's chat's participants (null without).
const DAB_U64* Participants(SGS_ChatScene* overlay)
{
    SGC_Chat* chat = overlay ? overlay->ChatScene_GetChat() : nullptr;
    return chat ? chat->FindNode<DAB_U64>(MOS_StringTemp(u"participants")) : nullptr;
}

// Sends the chat data to every participant of the overlay's chat but the own user, in list order.
void SendToParticipants(SGS_ChatScene* overlay, const Text& data)
{
    SGP_PresenceController* presence = Presence();
    const DAB_U64* participants = Participants(overlay);
    if (!presence || !participants) return;
    // The id is widened with its sign before it becomes unsigned: -1 turns into
    // 0xFFFFFFFFFFFFFFFF, not 0x00000000FFFFFFFF. An entry of the participants list must have the
    // same 64-bit form to be recognised as the own user and skipped.
    const auto own = static_cast<uint64_t>(static_cast<int64_t>(OwnUserId()));
    for (int32_t i = 0; i < participants->Value_GetCount(); ++i)
    {
        const uint64_t id = participants->U64_GetValue(i);
        if (id != own) presence->Presence_SendTextMessage(static_cast<int32_t>(id), data);
    }
}

// Blanks skipped; before the first digit each "-" toggles the sign and any other character clears
// it; the digits up to the first non-digit; 0 without digits.
int32_t ReadDecimal(const Text& text)
{
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    bool negative = false;
    for (; i < n && !(t[i] >= u'0' && t[i] <= u'9'); ++i)
    {
        if (t[i] == u' ') continue;
        // For "- 12a" the minus sets the sign, the blank leaves it alone and the digits give -12.
        // For "-x5" the x clears the sign again and the result is 5, as it is for "--5".
        negative = t[i] == u'-' ? !negative : false;
    }
    int64_t value = 0;
    // A further digit is added only while the value still fits 32 bits, so it can reach
    // 21474836479 at most and cannot overflow 64 bits. The loop still walks over the remaining
    // digits.
    for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i)
        if (value <= INT32_MAX) value = value * 10 + (t[i] - u'0');
    // "99999999999" stops growing at 9999999999 and is cut to 2147483647 here. The sign is applied
    // afterwards, so the lowest result is -2147483647 and INT32_MIN is not reachable.
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
}

// The gate for commands that send something to the peer: a null overlay counts as disabled, so a
// true result also means that the pointer may be used.
bool IsOverlayEnabled(SGS_ChatScene* overlay)
{
    return overlay && (overlay->ChatScene_GetModeFlags() & SGS_ChatScene::MODE_PEER_PRESENT);
}


// Ends the avatar's running animation by sending its idle state again.
void SendIdleState(SGS_User* avatar)
{
    // Without an avatar, or with one that has no behavior manager, nothing is sent.
    if (SGS_BehaviorManager* manager = avatar ? avatar->Visual_GetBehaviorManager() : nullptr)
        manager->BehaviorManager_SendIdleState(0);
}

// The web requester's translation; its reply comes as TranslationReceived.
void RequestTranslation(const Text& key, uint64_t messageId, const Text& text)
{
    SGC_ChatTranslations::ChatTranslations_Ask(key, messageId, text);
}
// A started context menu brought to the front at the canvas point; its start showed it (or left a
// menu with nothing to offer hidden).
void PresenceChatActionsShowMenuAt(SGS_Menu* menu, const MAT_Vector2& point)
{
    menu->Menu_BringToFront(0, 0);
    menu->Menu_SetPosition(point, 0, 0.0f, MAT_Vector2{0.0f, 0.0f});
}
} // namespace

// ---- commands ----

void SGX_PresenceChat::PresenceChat_HandleOverlayCommand(SGS_MenuCommand command, const Text& argument)
{
    // All three pointers may be null here. Each case tests the ones it uses, so a command that
    // lacks its target ends without an effect.
    SGS_ChatScene* overlay = m_ChatOverlay.Get();
    SGD_User* buddy = m_Buddy.Get();
    SGI_InterfaceController* ui = Interface();
    switch (command)
    {
    case SGS_MenuCommand::CHAT_INFO:
        if (buddy && ui) ui->FireStringEvent(MOS_StringTemp(u"ShowNickPage"), MOS_StringTemp(buddy->m_Name));
        break;
    case SGS_MenuCommand::CHAT_SCROLL_UP:
        if (overlay) overlay->ChatScene_Scroll(0);
        break;
    case SGS_MenuCommand::CHAT_SCROLL_DOWN:
        if (overlay) overlay->ChatScene_Scroll(1);
        break;
    case SGS_MenuCommand::CHAT_SCROLL_END:
        if (overlay) overlay->ChatScene_Scroll(2);
        break;
    case SGS_MenuCommand::SAVE_CHAT_LOG:
        if (overlay) overlay->ChatScene_SaveChatLog();
        break;
    case SGS_MenuCommand::SEND_PM:
    {
        // Without a buddy the segment is empty, and the test below then opens no page at all,
        // instead of a compose page without a recipient. The name is encoded because it becomes
        // one part of a path.
        const Text segment = buddy ? NET_NetCode_EncodePathSegment(buddy->m_Name) : Text();
        if (ui && !segment.StringMemory_IsEmpty())
        {
            Text path(u"inbox/compose/");
            path += segment;
            ui->OpenTarvoWebsiteInWebBrowser.Event_Fire(path, 0);
        }
        break;
    }
    case SGS_MenuCommand::CHAT_MESSAGE:
        // The peer check comes before the text is looked at, so local slash commands such as
        // "/stop" have no effect either while the peer is absent.
        if (IsOverlayEnabled(overlay)) PresenceChat_SendChatMessage(argument);
        break;
    case SGS_MenuCommand::SEND_SMILEY:
        // The argument is already a smiley code and goes to the buddy alone. A smiley typed as
        // text takes the other way, through PresenceChat_SendChatMessage, which looks up the code,
        // addresses the participants and applies a time limit.
        if (IsOverlayEnabled(overlay) && buddy)
            if (SGP_PresenceController* presence = Presence())
                presence->Presence_SendTextMessage(buddy->m_UserId, SGC_ChatMessage_MakeSmileyData(argument));
        break;
    case SGS_MenuCommand::SEND_CAMERA:
    // Both commands take the same path as the SendFile entry of the menus.
    case SGS_MenuCommand::SEND_FILE:
        if (IsOverlayEnabled(overlay) && buddy) overlay->ChatScene_SendFile(buddy->m_UserId, 0);
        break;
    case SGS_MenuCommand::SEND_PAIR_ANIM:
    {
        if (!IsOverlayEnabled(overlay) || !buddy) return;
        SGP_PresenceController* presence = Presence();
        SGP_AnimationList* list =
            presence ? presence->FindNode<SGP_AnimationList>(MOS_StringTemp(u"animationlist")) : nullptr;
        // The argument is a number in text form; text without digits looks up 0. The message
        // carries the template id of the animation found, not the number given, and an unknown
        // number sends nothing.
        SGP_Animation* animation = list ? list->AnimationList_FindAnimation(ReadDecimal(argument)) : nullptr;
        if (animation)
            presence->Presence_SendTextMessage(buddy->m_UserId,
                                               SGC_ChatMessage_MakePairAnimationData(animation->m_TemplateId));
        break;
    }
    case SGS_MenuCommand::TYPING_NOTIFICATION:
        if (IsOverlayEnabled(overlay)) PresenceChat_SendTypingNotification();
        break;
    case SGS_MenuCommand::QUIT_CHAT:
        // With this flag, quitting the chat closes the whole applet, and nothing may follow that
        // call here. Without it, only the session ends and the applet is shown again.
        if (m_PresenceChatFlags & PC_CLOSE_ON_QUIT)
        {
            Applet_Close();
            return;
        }
        PresenceChat_StopChatSession();
        Applet_Show(0.0f);
        break;
    // These are listed one by one rather than covered by a default, so a compiler that warns about
    // unhandled enumerators can point here when a command is added.
    case SGS_MenuCommand::NONE: // the room's commands are not the private chat's
    case SGS_MenuCommand::ROOM_SCROLL_UP:
    case SGS_MenuCommand::ROOM_SCROLL_DOWN:
    case SGS_MenuCommand::ROOM_SCROLL_END:
    case SGS_MenuCommand::SAVE_ROOM_CHAT_LOG:
    case SGS_MenuCommand::PICK_OWN_ITEMS:
    case SGS_MenuCommand::REMOVE_FOREIGN_ITEMS:
    case SGS_MenuCommand::BEGIN_ROOM_EDIT:
    case SGS_MenuCommand::END_ROOM_EDIT:
    case SGS_MenuCommand::EDIT_PICK:
    case SGS_MenuCommand::EDIT_LINK:
    case SGS_MenuCommand::TALK_MESSAGE:
    case SGS_MenuCommand::SHOUT_MESSAGE:
    case SGS_MenuCommand::START_DISCUSSION:
    case SGS_MenuCommand::SHOW_ALL_ITEMS:
    case SGS_MenuCommand::SHOW_OWN_ITEMS:
    case SGS_MenuCommand::SHOW_FOREIGN_ITEMS:
    case SGS_MenuCommand::SHOW_DECO_ITEMS:
    case SGS_MenuCommand::USER_NAME_AUTO_COMPLETE:
        break;
    }
}

// Tries three readings of the text in turn: a local slash command, a smiley trigger, then plain
// text. A slash command that was recognised ends the call with nothing sent as chat; a text such
// as "/hello" that matches no command or shortcut goes on and is sent like any other.
void SGX_PresenceChat::PresenceChat_SendChatMessage(const Text& text)
{
    const MOS_StringTemp view(text.StringMemory_GetText(), text.StringMemory_GetLength());
    if (view.m_Length > 0 && view.m_Text[0] == u'/')
    {
        // Case is ignored, so "/STOP" works too. The length test above comes first because an
        // empty text has no first character to read.
        if (view.StringTemp_CompareNoCaseChars("/stop") == 0)
        {
            SendIdleState(m_OwnAvatar.Get());
            return;
        }
        if (Applet_ToggleShortcutAnimation(text)) return;
    }
    SGS_ChatScene* overlay = m_ChatOverlay.Get();
    const DAB_U64* participants = Participants(overlay);
    SGP_PresenceController* presence = Presence();
    if (!participants || !presence) return;
    const auto own = static_cast<uint64_t>(static_cast<int64_t>(OwnUserId()));
    // Looked up once before the loop, as the result is the same for each recipient. An empty code
    // means that the text is no smiley.
    const Text smiley = PresenceChat_GetSmileyCode(text);
    for (int32_t i = 0; i < participants->Value_GetCount(); ++i)
    {
        const uint64_t id = participants->U64_GetValue(i);
        // The own entry is passed over before the time check below, so it never asks for a
        // smiley's turn.
        if (id == own) continue;
        if (smiley.StringMemory_IsEmpty())
        {
            presence->Presence_SendTextMessage(static_cast<int32_t>(id), SGC_ChatMessage_MakeData(Text(u"t"), text));
            continue;
        }
        // Only smileys are held to kActionInterval; plain text has left the loop body above. A
        // smiley that comes too early is dropped and is not sent as text instead.
        if (!Applet_TakeActionTime(m_LastSmileyTime, kActionInterval)) continue;
        presence->Presence_SendTextMessage(static_cast<int32_t>(id), SGC_ChatMessage_MakeSmileyData(smiley));
    }
}

// Returns the pack's requested name, a blank and the smiley's index, or an empty text if the whole
// input is not a trigger of the selected pack. With a pack named "faces" and a trigger found at
// index 3 the result is "faces 3".
SGX_PresenceChat::Text SGX_PresenceChat::PresenceChat_GetSmileyCode(const Text& text)
{
    // The whole message has to be the trigger, so a text with a blank in it is ruled out before
    // the pack is searched.
    if (text.StringMemory_ContainsChar(u' ', 0)) return Text();
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    SGA_Asset* selected = assets ? assets->AssetController_GetSelectedSmileyPack() : nullptr;
    // The selected asset is checked for its class before the cast below; a missing or different
    // asset means that no text counts as a smiley.
    if (!RTTI_IsKindOf(selected, SGA_Smiley::GetStaticClass())) return Text();
    auto* pack = static_cast<SGA_Smiley*>(selected);
    const int32_t index = pack->Smiley_FindByTrigger(MOS_StringTemp(text));
    // Index 0 is a valid smiley, so only negative values mean that nothing was found.
    if (index < 0) return Text();
    Text code = pack->m_RequestedName;
    code += u" ";
    code += Text(std::to_string(index).c_str());
    return code;
}

// The overlay's peer flag is not tested here; PresenceChat_HandleOverlayCommand does that before
// it calls.
void SGX_PresenceChat::PresenceChat_SendTypingNotification()
{
    SendToParticipants(m_ChatOverlay.Get(), SGC_ChatMessage_MakeTypingData());
}

// Both handlers that open a menu call this first, so a new menu replaces the open one. The image
// viewer is left alone and has its own delete method.
void SGX_PresenceChat::PresenceChat_CloseMenus()
{
    DeleteWindow(m_AvatarMenu);
    DeleteWindow(m_BuddyMenu);
    DeleteWindow(m_BalloonMenu);
}

void SGX_PresenceChat::PresenceChat_DeleteImageViewer()
{
    DeleteWindow(m_ImageViewer);
}

void SGX_PresenceChat::PresenceChat_FireStateChanged()
{
    if (SGI_InterfaceController* ui = Interface()) ui->FireNodeEvent(MOS_StringTemp(u"PresenceChatStateChanged"), this);
}

// ---- menus and the image viewer ----

void SGX_PresenceChat::OnMemberSelectedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    // Only a press or its repetition counts; other transitions return before any open menu is
    // closed.
    const SGS_Member::STATE_TRANSITION transition = record.Arg<1>();
    if (transition != SGS_Member::ST_ENTERED && transition != SGS_Member::ST_REPEATED) return;
    SGS_Member* member = record.Arg<0>();
    if (!RTTI_IsKindOf(member, SGS_Visual::GetStaticClass())) return;
    // The pick can hit a part attached to an avatar. Going up to the root graph and taking its
    // owner yields the avatar itself, which can then be compared with the two of this chat.
    SGS_VisualGraph* graph = static_cast<SGS_Visual*>(member)->Visual_GetGraph()->VisualGraph_GetRoot(0);
    SGS_Visual* root = graph ? graph->VisualGraph_GetOwner() : nullptr;
    SGS_User* own = m_OwnAvatar.Get();
    SGS_User* buddyAvatar = m_BuddyAvatar.Get();
    if (!RTTI_IsKindOf(root, SGS_User::GetStaticClass())) return;
    auto* avatar = static_cast<SGS_User*>(root);
    // A click on anything but the two avatars returns here, ahead of PresenceChat_CloseMenus, and
    // so leaves an open menu as it is.
    if (avatar != own && avatar != buddyAvatar) return;

    SGS_Scene* scene = member->Member_GetScene();
    // The menu will open at this point; without a scene it falls back to the canvas origin.
    const MAT_Vector2 mouse = scene ? scene->Scene_GetInput().SceneInput_GetPickPosition() : MAT_Vector2{0.0f, 0.0f};
    PresenceChat_CloseMenus();

    // Button 1 opens the profile page and button 2 a context menu. Any other button has done its
    // work by now: it has closed the open menus.
    const int32_t button = static_cast<int32_t>(record.Arg<2>());
    SGD_User* buddy = m_Buddy.Get();
    if (button == 1)
    {
        SGP_PresenceController* presence = Presence();
        // The own avatar's user comes from the presence controller and the other's from m_Buddy;
        // if that one is missing, no page is opened.
        SGD_User* user = avatar == own ? (presence ? presence->Presence_GetUser() : nullptr) : buddy;
        if (SGI_InterfaceController* ui = Interface(); ui && user)
            ui->FireStringEvent(MOS_StringTemp(u"ShowNickPage"), MOS_StringTemp(user->m_Name));
        return;
    }
    if (button != 2) return;
    // The own avatar must also carry the id of the logged-in user. If the ids differ, the buddy
    // test further down turns the click away and no menu opens.
    if (avatar == own && avatar->User_GetUserId() == OwnUserId())
    {
        SGS_AvatarMenu* menu = Applet_CreateRootMenuOf<SGS_AvatarMenu>(0);
        if (!menu) return;
        // The reference is set before the menu starts, so PresenceChat_CloseMenus can find and
        // delete the menu from here on.
        m_AvatarMenu.Reference_Assign(menu);
        m_OwnWindowsMayBeOpen = true;
        menu->AvatarMenu_Start(1);
        EVS_Connect(menu->ShowCameraNavigation, menu, this, m_Handlers[H_SHOW_CAMERA_NAVIGATION],
                    &SGX_PresenceChat::OnShowCameraNavigationImplementation);
        EVS_Connect(menu->StopAnimation, menu, this, m_Handlers[H_STOP_ANIMATION],
                    &SGX_PresenceChat::OnStopAnimationImplementation);
        // The buddy menu uses the same handler slot for its SendFile event. That works because
        // PresenceChat_CloseMenus runs before either menu is created.
        EVS_Connect(menu->SendFile, menu, this, m_Handlers[H_SEND_FILE], &SGX_PresenceChat::OnSendFileImplementation);
        PresenceChatActionsShowMenuAt(menu, mouse);
        return;
    }
    if (avatar != buddyAvatar) return;
    SGS_BuddyMenu* menu = Applet_CreateRootMenuOf<SGS_BuddyMenu>(1);
    if (!menu) return;
    m_BuddyMenu.Reference_Assign(menu);
    m_OwnWindowsMayBeOpen = true;
    // The second argument is 0 while a chat session runs and 1 otherwise, so the menu is started
    // according to the state at the time of the click.
    menu->BuddyMenu_Start(buddyAvatar, (m_PresenceChatFlags & PC_SESSION_RUNNING) ? 0 : 1);
    EVS_Connect(menu->StartChat, menu, this, m_Handlers[H_START_CHAT], &SGX_PresenceChat::OnStartChatImplementation);
    EVS_Connect(menu->PokeButtonClicked, menu, this, m_Handlers[H_POKE_BUTTON],
                &SGX_PresenceChat::OnPokeButtonClickedImplementation);
    EVS_Connect(menu->AutoTranslateToggled, menu, this, m_Handlers[H_AUTO_TRANSLATE],
                &SGX_PresenceChat::OnAutoTranslateToggledImplementation);
    EVS_Connect(menu->SendFile, menu, this, m_Handlers[H_SEND_FILE], &SGX_PresenceChat::OnSendFileImplementation);
    EVS_Connect(menu->CloseBuddy, menu, this, m_Handlers[H_CLOSE_BUDDY], &SGX_PresenceChat::OnCloseBuddyImplementation);
    PresenceChatActionsShowMenuAt(menu, mouse);
}

// Follows the same order as the avatar menus: close the old menus, create, store the reference,
// start, then place at the pick position.
void SGX_PresenceChat::OnBalloonMenuRootClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    PresenceChat_CloseMenus();
    SGS_BalloonMenu* menu = Applet_CreateRootMenuOf<SGS_BalloonMenu>(4);
    if (!menu) return;
    m_BalloonMenu.Reference_Assign(menu);
    m_OwnWindowsMayBeOpen = true;
    menu->BalloonMenu_Start(record.Arg<0>());
    SGS_Scene* scene = Applet_GetScene();
    PresenceChatActionsShowMenuAt(menu, scene ? scene->Scene_GetInput().SceneInput_GetPickPosition()
                                              : MAT_Vector2{0.0f, 0.0f});
    // SGX_ConnectBalloonMenu gets only the address of the first slot, so the four slots must lie
    // next to each other in this order. If H_TRANSLATE_TEXT were 20, the others would have to be
    // 21, 22 and 23; reordering the enumeration then fails to compile instead of connecting events
    // to the wrong slots.
    static_assert(H_SAVE_FILE == H_TRANSLATE_TEXT + 1 && H_REPORT_TEXT_ABUSE == H_TRANSLATE_TEXT + 2 &&
                  H_REPORT_PICTURE_ABUSE == H_TRANSLATE_TEXT + 3);
    SGX_ConnectBalloonMenu(menu, this, &m_Handlers[H_TRANSLATE_TEXT]);
}

void SGX_PresenceChat::OnBrowseImagesImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    // An open viewer is reused and just moves to the clicked message. Its event is already
    // connected, so nothing is connected again.
    if (SGS_ImageViewer* viewer = m_ImageViewer.Get())
    {
        viewer->ImageViewer_ShowMessage(record.Arg<0>());
        return;
    }
    SGS_ChatScene* overlay = m_ChatOverlay.Get();
    // The viewer is created in the root applet's scene, not in this applet's own. If the root, its
    // scene or the new member is missing, the click has no effect.
    SGX_RootView* root = RootApplet(this);
    SGS_Scene* rootScene = root ? root->RootView_GetScene() : nullptr;
    SGS_ImageViewer* viewer = rootScene ? rootScene->CreateMember<SGS_ImageViewer>(MOS_StringTemp(u"0"), nullptr, 1) : nullptr;
    if (!viewer) return;
    m_ImageViewer.Reference_Assign(viewer);
    m_OwnWindowsMayBeOpen = true;
    viewer->ImageViewer_Start(overlay ? overlay->ChatScene_GetChat() : nullptr, record.Arg<0>());
    EVS_Connect(viewer->SaveFile, viewer, this, m_Handlers[H_SAVE_FILE], &SGX_PresenceChat::OnSaveFileImplementation);
}

void SGX_PresenceChat::OnPokeButtonClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    // A click that the time check refuses is dropped, not kept for later.
    if (!Applet_TakeActionTime(m_LastPokeTime, kActionInterval)) return;
    SGD_User* buddy = m_Buddy.Get();
    if (SGP_PresenceController* presence = Presence(); presence && buddy)
        presence->Presence_RequestPoke(buddy->m_UserId, record.Arg<0>());
}

void SGX_PresenceChat::OnAutoTranslateToggledImplementation(const EVS_RecordT<>&)
{
    // The flag is flipped in the buddy's user record, not in this chat.
    // OnCheckAutoTranslationImplementation reads it for each message it is given, so the change
    // applies from the next check on.
    if (SGD_User* buddy = m_Buddy.Get()) buddy->m_UserFlags ^= SGD_User::UF_AUTO_TRANSLATE;
}

void SGX_PresenceChat::OnSendFileImplementation(const EVS_RecordT<>&)
{
    SGS_ChatScene* overlay = m_ChatOverlay.Get();
    SGD_User* buddy = m_Buddy.Get();
    // Tested again at the moment of the click, since the peer may have left while the menu was
    // open.
    if (IsOverlayEnabled(overlay) && buddy) overlay->ChatScene_SendFile(buddy->m_UserId, 0);
}

void SGX_PresenceChat::OnStopAnimationImplementation(const EVS_RecordT<>&)
{
    // Has the same effect as typing "/stop", but does not depend on the peer being present.
    SendIdleState(m_OwnAvatar.Get());
}

void SGX_PresenceChat::OnShowCameraNavigationImplementation(const EVS_RecordT<>&)
{
    if (SGI_InterfaceController* ui = Interface())
        ui->FireStringEvent(MOS_StringTemp(u"ShowSnapshotMenu"), MOS_StringTemp());
}

void SGX_PresenceChat::OnStartChatImplementation(const EVS_RecordT<>&)
{
    PresenceChat_StartChatSession();
}

void SGX_PresenceChat::OnCloseBuddyImplementation(const EVS_RecordT<>&)
{
    // Closes the applet whether or not PC_CLOSE_ON_QUIT is set, unlike the QUIT_CHAT command.
    Applet_Close();
}

void SGX_PresenceChat::OnTranslateTextImplementation(const EVS_RecordT<uint64_t, Text>& record)
{
    SGS_ChatScene* overlay = m_ChatOverlay.Get();
    SGC_Chat* chat = overlay ? overlay->ChatScene_GetChat() : nullptr;
    if (!chat) return;
    // The chat's name serves as the key of the request. It comes back with the reply, where
    // OnTranslationReceivedImplementation compares it with the chat shown by then.
    RequestTranslation(Text(chat->Node_GetName()), record.Arg<0>(), record.Arg<1>());
}

void SGX_PresenceChat::OnSaveFileImplementation(const EVS_RecordT<Text, Text, Text>& record)
{
    if (SGS_ChatScene* overlay = m_ChatOverlay.Get())
        overlay->ChatScene_SaveFile(record.Arg<0>(), record.Arg<1>(), record.Arg<2>());
}

void SGX_PresenceChat::OnReportTextAbuseImplementation(const EVS_RecordT<int32_t, uint64_t, int32_t>& record)
{
    // The event takes the record's 64-bit value before the 32-bit one, the reverse of their order
    // in the record. The record's third value is not passed on.
    if (SGI_InterfaceController* ui = Interface())
        ui->ReportViolation.Event_Fire(SGI_InterfaceController::ABUSE_REPORT_TEXT, record.Arg<1>(), record.Arg<0>(), 0);
}

void SGX_PresenceChat::OnReportPictureAbuseImplementation(const EVS_RecordT<int32_t, uint64_t>& record)
{
    if (SGI_InterfaceController* ui = Interface())
        ui->ReportViolation.Event_Fire(SGI_InterfaceController::ABUSE_REPORT_PICTURE, record.Arg<1>(), record.Arg<0>(),
                                       0);
}

// ---- pokes, links, translations, photos and set-up ----

void SGX_PresenceChat::OnLinkDroppedImplementation(const EVS_RecordT<SGS_Member::PULL_TYPE, Text>& record)
{
    if (!Applet_TakeActionTime(m_LastLinkTime, kActionInterval)) return;
    const char16_t* key = nullptr;
    // The pull type picks the tag under which the link is sent: type 9, for example, becomes
    // "linki" and type 7 "linka". A type outside 1 to 10 has no tag, so it is logged and not sent.
    switch (static_cast<int32_t>(record.Arg<0>()))
    {
    case 1: key = u"linku"; break;
    case 2: key = u"links"; break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10: key = u"linki"; break;
    case 7:
    case 8: key = u"linka"; break;
    default:
        PresenceChat_Log(RTTI_Class::LOG_WARN, "SGX_PresenceChat::OnLinkDroppedImplementation",
                         Text("unhandled case"));
        return;
    }
    SendToParticipants(m_ChatOverlay.Get(), SGC_ChatMessage_MakeData(Text(key), record.Arg<1>()));
}

namespace
{
// Pokes are children of the presence node "pokes" and are named by their number in decimal, so
// poke 42 is looked up as "42". The result may be null, which both callers log.
SGD_Poke* FindPoke(int32_t number)
{
    SGP_PresenceController* presence = Presence();
    DAB_Node* pokes = presence ? presence->FindNode<DAB_Node>(MOS_StringTemp(u"pokes")) : nullptr;
    return SGD_FindChild<SGD_Poke>(pokes, MOS_StringTemp(SGD_Decimal(number)));
}

// The parts may stand anywhere in the name and in any case, so "My-POKE-DJ-2" matches. A match
// suppresses only the notification; ShowPoke still puts the poke into the overlay.
bool NamesSilentPoke(const Text& assetName)
{
    return assetName.StringMemory_ContainsCharsNoCase("poke-dj", 0) ||
           assetName.StringMemory_ContainsCharsNoCase("poke-quiz", 0) ||
           assetName.StringMemory_ContainsCharsNoCase("poke-daze", 0);
}

// Shows the poke of this chat in the overlay, with a notification for one from the buddy.
void ShowPoke(SGX_PresenceChat* applet, SGD_Poke* poke)
{
    SGS_ChatScene* overlay = applet->m_ChatOverlay.Get();
    SGP_PresenceController* presence = Presence();
    SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    SGD_User* buddy = applet->m_Buddy.Get();
    if (!overlay || !own || !buddy) return;
    // Both ends must belong to this chat. With own user 5 and buddy 8, a poke from 5 to 8 or from
    // 8 to 5 is shown, while one from 9 to 5 is left out.
    const bool fromOwn = poke->m_Sender.userId == own->m_UserId && poke->m_Target.userId == buddy->m_UserId;
    const bool fromBuddy = poke->m_Sender.userId == buddy->m_UserId && poke->m_Target.userId == own->m_UserId;
    if (!fromOwn && !fromBuddy) return;
    // For a poke from the buddy, the sender is looked up in the roster. A buddy who is not on it
    // ends the call, so neither the poke nor a notification appears.
    SGD_User* sender = fromOwn ? own : SGP_Roster::Roster_FindBuddy(presence->Presence_GetRoster(), buddy->m_UserId);
    if (!sender) return;
    overlay->ChatScene_CreatePoke(poke->Poke_GetAsset(), poke->m_Factor, {poke->m_Sender.userId, poke->m_Sender.itemId},
                                  Text(), {poke->m_Target.userId, poke->m_Target.itemId}, Text());
    // The poke is already in the overlay at this point. The own pokes and the silent ones stop
    // here, without a notification.
    if (!fromBuddy || NamesSilentPoke(poke->m_AssetName)) return;
    // Stays empty if the applet has no "poketext" value. Otherwise its placeholders are filled
    // with the sender's display name and the poke's text.
    Text pattern;
    if (const DAB_String* text = applet->FindNode<DAB_String>(MOS_StringTemp(u"poketext")))
        if (text->Value_GetCount() > 0) pattern = Text(text->String_GetValue(0));
    const Text message = SGX_FillPlaceholders(pattern, sender->m_DisplayName, poke->m_Text);
    const Text link = SGC_Chat::Chat_UserProfileLink(sender->m_Name, 1);
    presence->Presence_AddLocalNotification(Text(u"generic-info"), message, link, 0, 0);
}
} // namespace

void SGX_PresenceChat::OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    // Without an overlay there is nowhere to show the poke, so the event is ignored before the
    // lookup and leaves no warning in the log.
    if (!m_ChatOverlay.Get()) return;
    SGD_Poke* poke = FindPoke(record.Arg<0>());
    if (!poke)
    {
        PresenceChat_Log(RTTI_Class::LOG_WARN, "SGX_PresenceChat::OnPokeReceivedImplementation",
                         Text("poke data not found"));
        return;
    }
    SGA_Poke* asset = poke->Poke_GetAsset();
    // A poke whose asset is not loaded yet is shown later, when its transfer event reaches
    // OnPokeAssetTransferredImplementation; a loaded one is shown at once.
    if (!asset || asset->m_State.m_Value != SGA_Asset::ASSET_STATE::loaded)
    {
        EVS_Connect(poke->PokeAssetTransferred, poke, this, m_Handlers[H_POKE_ASSET_TRANSFERRED],
                    &SGX_PresenceChat::OnPokeAssetTransferredImplementation);
        return;
    }
    ShowPoke(this, poke);
}

void SGX_PresenceChat::OnPokeAssetTransferredImplementation(const EVS_RecordT<>& record)
{
    // The event record carries no arguments, so the poke is taken from the event's sender, whose
    // class is checked before the cast.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    SGD_Poke* node = RTTI_IsKindOf(sender, SGD_Poke::GetStaticClass()) ? static_cast<SGD_Poke*>(sender) : nullptr;
    // Looked up again by number, so a poke that left the list while its asset was on the way is
    // logged and not shown.
    SGD_Poke* poke = node ? FindPoke(node->m_Number) : nullptr;
    if (!poke)
    {
        PresenceChat_Log(RTTI_Class::LOG_WARN, "SGX_PresenceChat::OnPokeAssetTransferredImplementation",
                         Text("poke data not found"));
        return;
    }
    ShowPoke(this, poke);
}

void SGX_PresenceChat::OnCheckAutoTranslationImplementation(const EVS_RecordT<Text, SGC_ChatMessage*>& record)
{
    SGD_User* buddy = m_Buddy.Get();
    SGC_ChatMessage* message = record.Arg<1>();
    if (!buddy || !message || !(buddy->m_UserFlags & SGD_User::UF_AUTO_TRANSLATE)) return;
    // The key is passed on as received. The reply is used only if that key equals the name of the
    // chat then shown.
    RequestTranslation(record.Arg<0>(), message->m_MessageId, message->m_DisplayText);
}

void SGX_PresenceChat::OnTranslationReceivedImplementation(const EVS_RecordT<Text, uint64_t, Text>& record)
{
    // The reply arrives later than the request, so the state has to be checked anew: the session
    // must still run, the overlay must still show the chat named by the key, and the message must
    // still exist in it. The first two failures are normal and pass silently; a missing message is
    // logged.
    if (!(m_PresenceChatFlags & PC_SESSION_RUNNING)) return;
    SGS_ChatScene* overlay = m_ChatOverlay.Get();
    SGC_Chat* chat = overlay ? overlay->ChatScene_GetChat() : nullptr;
    if (!chat || !MOS_StringTemp(chat->Node_GetName()).StringTemp_IsEqual(MOS_StringTemp(record.Arg<0>()))) return;
    SGC_ChatMessage* message = chat->Chat_FindMessage(record.Arg<1>());
    if (!message)
    {
        PresenceChat_Log(RTTI_Class::LOG_WARN, "SGX_PresenceChat::OnTranslationReceivedImplementation",
                         Text("message node not found"));
        return;
    }
    // The translation is stored beside the display text, which stays unchanged. The update is
    // raised after the assignment so that whoever reacts to it finds the new text.
    message->m_AlternativeText = record.Arg<2>();
    message->ChatMessage_RaiseUpdate();
}

void SGX_PresenceChat::OnAnimationStartedImplementation(
    const EVS_RecordT<const EMB_Animation::Animation*, const EMB_Animation::Animation*>& record)
{
    const EMB_Animation::Animation* started = record.Arg<1>();
    // The overlay opens only for a pair animation with "flashback" in its name. The call that
    // opens it is the last condition, so it runs only once the name has matched. A different
    // animation, a null one or a failed opening goes on to the hide below, which does nothing if
    // no photo overlay is shown.
    if (started &&
        EMB_Animation::Animation::Animation_MatchesNameFlags(EMB_Animation::Animation::MATCH_PAIR,
                                                             MOS_StringTemp(started->m_Name)) &&
        started->m_Name.StringMemory_ContainsCharsNoCase("flashback", 0) &&
        PresenceChat_ShowOverlayMenu(MAT_Vector2{1.0f, 1.0f}, kPhotoAngle, Text(kPhotoBorder), Text(kPhotoSoundEvent)))
        return;
    PresenceChat_HideOverlayMenu();
}

void SGX_PresenceChat::OnOverlayClickedImplementation(const EVS_RecordT<>&)
{
    SGS_User* own = m_OwnAvatar.Get();
    EMB_Animation* embed = own ? SGS_User::User_GetAnimationEmbed(own, 0) : nullptr;
    if (!embed) return;
    const auto namesPair = [](const EMB_Animation::Animation& record)
    {
        return record.Animation_IsValid() &&
               EMB_Animation::Animation::Animation_MatchesNameFlags(EMB_Animation::Animation::MATCH_PAIR,
                                                                    MOS_StringTemp(record.m_Name));
    };
    const EMB_Animation::Animation& current = embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT);
    // The next record counts too, because a click can come while the pair animation is still
    // waiting behind the current one. If neither is a pair animation, the click is ignored and the
    // overlay stays.
    if (!namesPair(current) && !namesPair(embed->Animation_GetRecord(EMB_Animation::ORDER_NEXT))) return;
    // An animation that does not loop is ended through the idle behavior. While the current record
    // loops, no state is sent and the click only hides the overlay.
    if (current.m_Mode != EMB_Animation::Animation::MODE_LOOP)
    {
        SGS_BehaviorManager* manager = own->Visual_GetBehaviorManager();
        if (SGS_UserIdle* idle = manager ? manager->BehaviorManager_GetIdleBehavior() : nullptr)
            idle->UserIdle_SendState(0);
    }
    PresenceChat_HideOverlayMenu();
}

void SGX_PresenceChat::OnOverlaySnapshotCreatedImplementation(const EVS_RecordT<MOS_FileName>& record)
{
    if (SGI_InterfaceController* ui = Interface()) ui->ShowSnapshotMenuWithImage.Event_Fire(record.Arg<0>());
}

void SGX_PresenceChat::OnAppletLoadingImplementation(const EVS_RecordT<float, float, APPLET_LOADING_USAGE>& record)
{
    // Continues only once the second value has reached 1: 0.99 returns here. Written as a negated
    // comparison, the test also turns away a value that is not a number.
    if (!(record.Arg<1>() >= 1.0f)) return;
    SGD_User* buddy = m_Buddy.Get();
    const Text text = PresenceChat_TakeSetupData(buddy ? buddy->m_UserId : 0);
    SGX_PresenceChatSetup setup;
    // A setup text that cannot be read, or one with a negative receiver, starts no animation.
    if (!SGX_PresenceChat_ReadSetup(MOS_StringTemp(text), setup) || setup.receiver < 0) return;
    SGX_AnimationInterface animations;
    animations.AnimationInterface_SetUserById(setup.receiver, Applet_GetScene());
    // Passes "flashback", the text that OnAnimationStartedImplementation looks for in an
    // animation's name before it opens the photo overlay.
    animations.AnimationInterface_StartAnimation(-1, setup.asset, -1, 1, Text(u"flashback"));
}

// The overlay frames the avatars at its own size: the scale is not passed on.
int32_t SGX_PresenceChat::PresenceChat_ShowOverlayMenu(const MAT_Vector2& /*scale*/, float angle,
                                                       const Text& borderPicture,
                                                       const Text& soundEventName)
{
    // An overlay already on screen counts as success and keeps its current angle, border and
    // sound.
    if (m_PresenceChatFlags & PC_PHOTO_OVERLAY_SHOWN) return 1;
    SGS_Overlay* photo = m_PhotoOverlay.Get();
    // PresenceChat_HideOverlayMenu hides the window but keeps it, so from the second photo on this
    // branch reuses it. Menu_Start runs only for a newly created one.
    if (photo)
    {
        PresenceChat_Log(RTTI_Class::LOG_WARN, "SGX_PresenceChat::PresenceChat_ShowOverlayMenu",
                         Text("overlay already exists!"));
        // Hidden by the last hide: shown again for the new photo.
        photo->Menu_Show(1, 0, 0.0f);
    }
    else
    {
        SGS_Scene* scene = Applet_GetScene();
        photo = scene ? scene->CreateMember<SGS_Overlay>(MOS_StringTemp(u"0"), nullptr, 0) : nullptr;
        if (!photo) return 0;
        m_PhotoOverlay.Reference_Assign(photo);
        photo->Menu_Start();
    }
    const int32_t started =
        photo->Overlay_Start(m_OwnAvatar.Get(), m_BuddyAvatar.Get(), angle, borderPicture, soundEventName);
    // A failed start leaves the flag unset and the chat overlay visible. The photo window stays
    // referenced, so the next call takes the branch for an existing one.
    if (!started) return started;
    EVS_Connect(photo->OverlayClicked, photo, this, m_Handlers[H_OVERLAY_CLICKED],
                &SGX_PresenceChat::OnOverlayClickedImplementation);
    EVS_Connect(photo->OverlaySnapshotCreated, photo, this, m_Handlers[H_OVERLAY_SNAPSHOT],
                &SGX_PresenceChat::OnOverlaySnapshotCreatedImplementation);
    // The chat overlay gives way to the photo only after the start has succeeded.
    // PresenceChat_HideOverlayMenu brings it back with the same 0.2.
    if (SGS_ChatScene* overlay = m_ChatOverlay.Get()) overlay->Menu_Hide(0.2f, 0.0f);
    m_PresenceChatFlags |= PC_PHOTO_OVERLAY_SHOWN;
    return 1;
}

void SGX_PresenceChat::PresenceChat_HideOverlayMenu()
{
    // OnAnimationStartedImplementation calls this for ordinary animations as well. Without the
    // flag test, each of them would show the chat overlay again, even if it had been hidden for
    // another reason.
    if (!(m_PresenceChatFlags & PC_PHOTO_OVERLAY_SHOWN)) return;
    if (SGS_Overlay* photo = m_PhotoOverlay.Get()) photo->Menu_Hide(0.0f, 0.0f);
    if (SGS_ChatScene* overlay = m_ChatOverlay.Get()) overlay->Menu_Show(0, 0, 0.2f);
    m_PresenceChatFlags &= ~PC_PHOTO_OVERLAY_SHOWN;
}
