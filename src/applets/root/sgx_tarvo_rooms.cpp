// The root applet's rooms and private chats as the main menu shows them: entering and leaving a
// room, the own avatar while a room or chat lives, the tab clicks and closes, the background
// click, and the requests of the interface controller and the named pipe.
#include "applets/root/sgx_tarvo.h"

#include "applets/room/sgx_chat_scene.h"
#include "applets/root/sgx_preview.h"
#include "applets/root/sgx_user.h"
#include "applets/service/sgx_applet_placement.h"
#include "applets/service/sgx_snap_shot.h"
#include "applets/sgx_applet_controller.h"
#include "applets/sgx_applet_services.h"
#include "applets/sgx_presence_chat.h"
#include "data/dab_factory.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_roster.h"
#include "scene/sgs_member.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_sound_sample.h"
#include "ui/observers/sgi_ui_services.h"
#include "web/sgs_maxi_browser.h"
#include "web/sgs_quiz_browser.h"
#include "web/sgs_web_browser_cef.h"
#include "windows/mainmenu/sgs_tarvo.h"
#include "windows/notifications/sgs_popup_events.h"
#include "windows/sgs_chat_scene.h"

#include <climits>

namespace
{
void RoomLog(int32_t level, const char* method, const SGX_Tarvo::Text& text)
{
    SGX_Tarvo::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}

SGX_Tarvo::Text WithNumber(const char16_t* text, int32_t number)
{
    // WithNumber(u"chat not found: ", 42) gives "chat not found: 42".
    SGX_Tarvo::Text line(text);
    line += SGX_Tarvo::Text(number);
    return line;
}

SGX_ChatScene* AsRoom(SGX_Applet* applet)
{
    return RTTI_IsKindOf(applet, SGX_ChatScene::GetStaticClass()) ? static_cast<SGX_ChatScene*>(applet) : nullptr;
}

SGX_PresenceChat* AsChat(SGX_Applet* applet)
{
    return RTTI_IsKindOf(applet, SGX_PresenceChat::GetStaticClass()) ? static_cast<SGX_PresenceChat*>(applet)
                                                                     : nullptr;
}

SGX_Applet* SenderApplet(const EVS_Record& record)
{
    // Null when the record has no event, the event has no sender, or the sender is not an applet.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    return RTTI_IsKindOf(sender, SGX_Applet::GetStaticClass()) ? static_cast<SGX_Applet*>(sender) : nullptr;
}

// The tab's applet; null, with an error line, when it is gone.
template <class T> T* TabApplet(T* applet, const char* method, const SGX_Tarvo::Text& missing)
{
    if (!applet) RoomLog(RTTI_Class::LOG_ERROR, method, missing);
    return applet;
}

void HideChatBalloons(SGS_PopupEvents* popups, int32_t id)
{
    if (popups) popups->PopupEvents_HideChatBalloons(id);
}
} // namespace

// Reads the buddy id out of a chat applet's node name: "presencechat-42" gives 42 and a bare "42"
// does too. Reading stops at the first character that is no digit, so "42x" also gives 42. A name
// without a number gives 0, which is the preview's tab id and not a buddy.
int32_t SGX_Tarvo::Tarvo_GetBuddyIdFromName(const MOS_StringTemp& nodeName)
{
    static constexpr char16_t kPrefix[] = u"presencechat-";
    // std::size counts the closing zero as well, so 1 is taken off: 14 - 1 = 13 characters.
    constexpr int32_t prefixLength = int32_t(std::size(kPrefix)) - 1;
    const char16_t* text = nodeName.m_Text;
    int32_t length = nodeName.m_Length;
    if (!text) return 0;
    int32_t at = 0;
    if (length >= prefixLength && MOS_StringTemp(text, prefixLength).StringTemp_IsEqual(MOS_StringTemp(kPrefix)))
        at = prefixLength;
    while (at < length && text[at] == u' ') ++at;
    bool negative = false;
    // The prefix's own hyphen has been skipped by now, so just a second one makes the number
    // negative: "presencechat--7" gives -7.
    if (at < length && text[at] == u'-')
    {
        negative = true;
        ++at;
    }
    int64_t value = 0;
    for (; at < length && text[at] >= u'0' && text[at] <= u'9'; ++at)
    {
        value = value * 10 + (text[at] - u'0');
        // A number beyond 32 bits names no buddy.
        if (value > INT32_MAX) return 0;
    }
    return int32_t(negative ? -value : value);
}

// A room applet is named by its id in decimal digits, as Tarvo_CreateChatScene names it: room 42
// is found under "42".
SGX_ChatScene* SGX_Tarvo::FindChatScene(int32_t roomId)
{
    SGX_AppletController* applets = Applet_GetController();
    return applets ? AsRoom(applets->AppletController_GetApplet(u"SGX_ChatScene", MOS_StringTemp(Text(roomId))))
                   : nullptr;
}

// ---- rooms ----

void SGX_Tarvo::Tarvo_CreateChatScene(int32_t roomId, const Text& token, const Text& serverAddress,
                                      const PIG_Point* position)
{
    // Accepts positive ids and -1; 0, -2 and below are refused with a warning.
    if (roomId == 0 || roomId < -1)
    {
        RoomLog(RTTI_Class::LOG_WARN, "SGX_Tarvo::Tarvo_CreateChatScene", Text(u"illegal room id"));
        return;
    }
    // -1: the last room; the resolved id names, starts and shows the room applet.
    const int32_t id = roomId == -1 ? SGS_ChatScene::History::GetStaticInstance()->History_GetCurrent().id : roomId;
    // The history may hold no usable room, in which case -1 opens nothing.
    if (id <= 0) return;
    // Called before the loop because that returns early for a room already open; this call is then
    // the one that brings it to view.
    m_ActiveApplet.ActiveApplet_ShowChatScene(id, 0, 1, nullptr);

    SGX_AppletController* applets = Applet_GetController();
    if (!applets) return;
    CON_Array1D<SGX_ChatScene*> rooms;
    applets->AppletController_GetAppletsOfClass(rooms);
    // Entering a room replaces the one open before. With room 5 open, a request for 5 returns
    // here, while a request for 7 deletes 5 and goes on to create 7. Applets already being deleted
    // are passed over, and the loop ends after the first room it deletes.
    for (SGX_ChatScene* room : rooms)
    {
        if (room->Applet_IsBeingDeleted()) continue;
        if (room->ChatScene_GetSceneId() == id) return;
        // Placement, menu, interface controller, snapshot and m_CurrentApplet are all told to let
        // go of an applet before the delete, so that none goes on working with the old room.
        if (SGX_AppletPlacement* placement = m_AppletPlacement)
        {
            placement->AppletPlacement_SetMainMenu(m_MainMenu.Get(), applets);
            placement->AppletPlacement_SetApplet(nullptr);
        }
        if (SGS_Tarvo* menu = m_MainMenu.Get()) menu->Tarvo_SetCurrentApplet(nullptr);
        if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->InterfaceController_SetCurrentApplet(nullptr);
        if (SGX_SnapShot* snapshot = m_SnapShotApplet.Get()) snapshot->SnapShot_SetApplet(nullptr);
        if (m_CurrentApplet.Get() == room) m_CurrentApplet.Reference_Assign(nullptr);
        applets->AppletController_AppletDelete(room);
        break;
    }

    const MOS_StringTemp className(SGX_ChatScene::GetStaticClass()->Class_GetName());
    const Text name(id);
    // An applet that already has this name is used again; a new one is created only when the
    // lookup finds none.
    SGX_Applet* applet = applets->AppletController_GetApplet(className, MOS_StringTemp(name));
    if (!applet) applet = applets->AppletController_AppletCreate(className, MOS_StringTemp(name));
    SGX_ChatScene* room = AsRoom(applet);
    if (!room)
    {
        RoomLog(RTTI_Class::LOG_WARN, "SGX_Tarvo::Tarvo_CreateChatScene", Text(u"could not create applet"));
        return;
    }
    // Both events are connected before ChatScene_Start, so that one fired during the start is not
    // missed.
    EVS_Connect(room->SceneConnectionEstablished, room, this, m_Handlers[TH_SCENE_CONNECTION_ESTABLISHED],
                &SGX_Tarvo::OnSceneConnectionEstablishedImplementation);
    EVS_Connect(room->SceneInputFocusSet, room, this, m_Handlers[TH_CHAT_SCENE_INPUT_FOCUS_SET],
                &SGX_Tarvo::OnChatSceneInputFocusSetImplementation);
    room->ChatScene_Start(id, token, serverAddress, position);
    // The first call came before the room applet was created and started; this one shows it now
    // that it exists.
    m_ActiveApplet.ActiveApplet_ShowChatScene(id, 0, 1, nullptr);
    Tarvo_UpdateUserApplet(nullptr);
}

// Shows the user's own applet when no chat applet is left and hides it otherwise. leaveOut is an
// applet not to be counted, used for one that is just being deleted; null counts them all.
void SGX_Tarvo::Tarvo_UpdateUserApplet(SGX_Applet* leaveOut)
{
    SGX_User* user = m_UserApplet.Get();
    SGX_AppletController* applets = Applet_GetController();
    if (!user || !applets) return;
    if (!applets->AppletController_HasChatApplet(leaveOut))
        m_ActiveApplet.ActiveApplet_ShowUser(0, -1, 0, 1, nullptr);
    else if (!user->Applet_IsHidden())
        user->Applet_Hide(0.0f);
}

void SGX_Tarvo::OnRoomEnterAdviceImplementation(const EVS_RecordT<int32_t>& record)
{
    // An advice carries just the room id, so token, server address and start position are passed
    // empty.
    Tarvo_CreateChatScene(record.Arg<0>(), Text(), Text(), nullptr);
}

void SGX_Tarvo::OnSceneConnectionEstablishedImplementation(const EVS_RecordT<>&)
{
    // Handled once per room start; Tarvo_CreateChatScene connects it again for the next room.
    Disconnect(TH_SCENE_CONNECTION_ESTABLISHED);
    m_ActiveApplet.ActiveApplet_Update();
}

void SGX_Tarvo::OnChatSceneInputFocusSetImplementation(const EVS_RecordT<>& record)
{
    // The event has no arguments, so the room is taken from its sender.
    SGX_ChatScene* room = AsRoom(SenderApplet(record));
    if (!room) return;
    if (SGX_AppletController* applets = Applet_GetController())
    {
        // With the focus in the room, the user no longer takes part in the private chats, so each
        // one that has a scene and isn't being deleted is set inactive.
        CON_Array1D<SGX_PresenceChat*> chats;
        applets->AppletController_GetAppletsOfClass(chats);
        for (SGX_PresenceChat* chat : chats)
            if (chat->Applet_GetScene() && !chat->Applet_IsBeingDeleted() &&
                !(chat->Applet_GetFlags() & SGX_Applet::FLAG_BEING_DELETED))
                chat->PresenceChat_SetParticipantState(SGX_PresenceChat::PS_INACTIVE);
    }
    m_ActiveApplet.ActiveApplet_ShowChatScene(room->ChatScene_GetSceneId(), 0, 0, nullptr);
}

// ---- private chats ----

void SGX_Tarvo::Tarvo_AddBuddyChatTab(const SGD_User& buddy)
{
    SGS_Tarvo* menu = m_MainMenu.Get();
    if (!menu) return;
    // The tab shows the buddy's own image; without one, the avatar id as text takes its place.
    const Text picture = buddy.m_ImageURL.StringMemory_IsEmpty() ? Text(buddy.m_AvatarId) : buddy.m_ImageURL;
    menu->Tarvo_AddChatTab(buddy.m_UserId, buddy.m_Name, picture, -1);
}

// The chat is the sender of the event or, when the sender is no chat, the one found by buddy id.
// The tab needs a running session and a buddy in the roster, but the user applet and the balloons
// are updated in any case.
void SGX_Tarvo::OnChatSessionStartedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t buddyId = record.Arg<0>();
    SGX_PresenceChat* chat = AsChat(SenderApplet(record));
    if (!chat) chat = FindPresenceChat(buddyId);
    if (m_MainMenu.Get() && chat && (chat->PresenceChat_GetFlags() & SGX_PresenceChat::PC_SESSION_RUNNING))
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        if (SGD_User* buddy = presence ? SGP_Roster::Roster_FindBuddy(presence->Presence_GetRoster(), buddyId) : nullptr)
            Tarvo_AddBuddyChatTab(*buddy);
    }
    Tarvo_UpdateUserApplet(nullptr);
    HideChatBalloons(m_PopupEvents.Get(), buddyId);
}

void SGX_Tarvo::OnChatSessionStoppedImplementation(const EVS_RecordT<>& record)
{
    if (SGS_Tarvo* menu = m_MainMenu.Get())
        if (SGX_Applet* applet = SenderApplet(record))
            menu->Tarvo_RemoveChatTab(Tarvo_GetBuddyIdFromName(MOS_StringTemp(applet->Node_GetName())));
    Tarvo_UpdateUserApplet(nullptr);
    OnScrollButtonsNeedUpdateImplementation(EVS_RecordT<>{});
}

void SGX_Tarvo::OnPresenceChatStateChangedImplementation(const EVS_RecordT<DAB_Node*>&)
{
    Tarvo_UpdateUserApplet(nullptr);
}

// Clears up after an applet about to go: the observation of the buddy, the own avatar, the music
// and the menu tab. The applet may be null, which the class tests below let through as no match.
void SGX_Tarvo::OnAppletGetsDeletedImplementation(const EVS_RecordT<SGX_Applet*>& record)
{
    SGX_Applet* applet = record.Arg<0>();
    SGX_PresenceChat* chat = AsChat(applet);
    const int32_t buddyId = applet ? Tarvo_GetBuddyIdFromName(MOS_StringTemp(applet->Node_GetName())) : 0;
    // The chat's own buddy id is preferred; the one from the node name steps in when the chat has
    // none above 0.
    if (chat)
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            presence->Presence_RequestObserveEnd(chat->PresenceChat_GetBuddyId() > 0 ? chat->PresenceChat_GetBuddyId()
                                                                                     : buddyId);
    // The dying applet is left out of the count, so the own avatar returns when the last chat
    // closes. When the user applet itself is deleted the update is skipped, as it could show that
    // very applet again.
    if (!RTTI_IsKindOf(applet, SGX_User::GetStaticClass())) Tarvo_UpdateUserApplet(applet);
    // Music ends with the applet that asked for it; deleting another applet leaves it playing.
    if (applet && applet == m_StreamApplet.Get())
        if (SGI_SoundSample* sample = m_StreamSample.Get()) sample->Sample_Stop(0, 1);
    if (SGS_Tarvo* menu = m_MainMenu.Get())
    {
        // Room tabs are refreshed as a whole, chat tabs are removed by buddy id, and the preview's
        // tab by its fixed id 0.
        if (AsRoom(applet))
            menu->Tarvo_RefreshTabs();
        else if (chat)
            menu->Tarvo_RemoveChatTab(buddyId);
        else if (RTTI_IsKindOf(applet, SGX_Preview::GetStaticClass()))
            menu->Tarvo_RemoveChatTab(0);
    }
}

// ---- main-menu tabs ----

void SGX_Tarvo::OnTarvoMenuUserTabClickedImplementation(const EVS_RecordT<>&)
{
    // Without a user applet the click changes nothing, and the DJ and quiz browsers stay as they
    // are.
    if (!m_UserApplet.Get()) return;
    m_ActiveApplet.ActiveApplet_ShowUser(0, -1, 0, 1, nullptr);
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
    {
        // These browsers go with a room: a click on the user or a chat tab hides both, while a
        // click on a room tab asks for the DJ browser again.
        ui->HideDjBrowser.Event_Fire();
        ui->HideQuizBrowser.Event_Fire();
    }
}

void SGX_Tarvo::OnTarvoMenuSceneTabClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t roomId = record.Arg<0>();
    SGX_ChatScene* room =
        TabApplet(FindChatScene(roomId), "SGX_Tarvo::OnTarvoMenuSceneTabClickedImplementation",
                  WithNumber(u"scene not found: ", roomId));
    if (!room) return;
    // The scroll to the end is sent just to a room that is synchronised; one still loading is
    // shown without it.
    if (room->ChatScene_GetFlags() & SGX_ChatScene::CS_SYNCHRONISED)
        room->ChatScene_HandleInput(SGS_MenuCommand::ROOM_SCROLL_END, Text());
    m_ActiveApplet.ActiveApplet_ShowChatScene(room->ChatScene_GetSceneId(), 0, 1, nullptr);
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->ShowDjBrowser.Event_Fire();
}

void SGX_Tarvo::OnTarvoMenuSceneTabClosedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t roomId = record.Arg<0>();
    SGX_ChatScene* room =
        TabApplet(FindChatScene(roomId), "SGX_Tarvo::OnTarvoMenuSceneTabClosedImplementation",
                  WithNumber(u"scene not found: ", roomId));
    if (!room) return;
    // The room is taken out of the current display and out of m_CurrentApplet before it is
    // deleted, so that neither refers to it afterwards.
    Tarvo_ApplyCurrentApplet(room, 0);
    if (m_CurrentApplet.Get() == room) m_CurrentApplet.Reference_Assign(nullptr);
    if (SGX_AppletController* applets = Applet_GetController()) applets->AppletController_AppletDelete(room);
}

void SGX_Tarvo::OnTarvoMenuChatTabClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    const char* method = "SGX_Tarvo::OnTarvoMenuChatTabClickedImplementation";
    // A nonzero id is a buddy's chat, and 0 is the preview, which shares the chat tabs.
    if (id != 0)
    {
        SGX_PresenceChat* chat = TabApplet(FindPresenceChat(id), method, WithNumber(u"chat not found: ", id));
        if (!chat) return;
        chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::CHAT_SCROLL_END, Text());
        m_ActiveApplet.ActiveApplet_ShowPresenceChat(id, 0, 1, nullptr);
    }
    else
    {
        // A missing preview logs an error and returns, so the browsers stay visible, as they do
        // for a missing chat.
        if (!TabApplet(m_PreviewApplet.Get(), method, Text(u"preview applet not found"))) return;
        m_ActiveApplet.ActiveApplet_ShowNamedApplet(Text(u"previewapplet"), 0, 1, nullptr);
    }
    HideChatBalloons(m_PopupEvents.Get(), id);
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
    {
        ui->HideDjBrowser.Event_Fire();
        ui->HideQuizBrowser.Event_Fire();
    }
}

void SGX_Tarvo::OnTarvoMenuChatTabClosedImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    const char* method = "SGX_Tarvo::OnTarvoMenuChatTabClosedImplementation";
    if (id != 0)
    {
        SGX_PresenceChat* chat = TabApplet(FindPresenceChat(id), method, WithNumber(u"chat not found: ", id));
        if (!chat) return;
        // The chat is asked to quit and its applet is not deleted here. Its tab goes later,
        // through OnChatSessionStoppedImplementation or OnAppletGetsDeletedImplementation.
        chat->PresenceChat_HandleOverlayCommand(SGS_MenuCommand::QUIT_CHAT, Text());
        if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
            presence->Presence_RequestObserveEnd(id);
        return;
    }
    SGX_Applet* preview = TabApplet(m_PreviewApplet.Get(), method, Text(u"preview applet not found"));
    if (!preview) return;
    // The preview has no session to end, so its applet is deleted directly;
    // OnAppletGetsDeletedImplementation then removes tab 0.
    if (SGX_AppletController* applets = Applet_GetController()) applets->AppletController_AppletDelete(preview);
}

// A right click on the background toggles the web browser panel, while a left click can only close
// it. With the panel closed, right fires ShowHideWebBrowser with 1 and left does nothing; with it
// open, both fire 0.
void SGX_Tarvo::OnBackGroundPickedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE>& record)
{
    const int32_t button = record.Arg<0>();
    SGS_MaxiBrowser* panel = m_MaxiBrowser.Get();
    // Either sign is enough to count as open, so a menu still shown is hidden and not opened a
    // second time.
    const bool open = panel && (panel->MaxiBrowser_IsOpen() || panel->Menu_IsShown());
    if (!(button == SGS_ScenePick::BT_RIGHT || (button == SGS_ScenePick::BT_LEFT && open))) return;
    // While a member holds exclusive input, clicks on the background are ignored.
    if (SGS_Member::GetExclusiveInputMember().Get()) return;
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController()) ui->ShowHideWebBrowser.Event_Fire(open ? 0 : 1);
}

// ---- requests ----

void SGX_Tarvo::OnChatRequestReceivedImplementation(const EVS_RecordT<Text>& record)
{
    // The request names the buddy and opens no tab itself; that follows in
    // OnChatSessionStartedImplementation once a session runs.
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        presence->Presence_RequestObserveStartByName(record.Arg<0>());
}

void SGX_Tarvo::OnEquipItemRequestReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        presence->Presence_RequestEquip(record.Arg<0>());
}

void SGX_Tarvo::OnRoomInvitationClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    // The event carries the invitation's id, not the room's; the room id comes from the stored
    // invitation, which may be gone by the time of the click.
    SGP_Invitation* invitation = presence ? presence->Presence_GetInvitation(record.Arg<0>()) : nullptr;
    if (!invitation)
    {
        RoomLog(RTTI_Class::LOG_WARN, "SGX_Tarvo::OnRoomInvitationClickedImplementation",
                Text(u"invitation data not found"));
        return;
    }
    Tarvo_CreateChatScene(invitation->m_RoomId, Text(), Text(), nullptr);
}

void SGX_Tarvo::OnSceneRequestReceivedImplementation(const EVS_RecordT<Text, int32_t, MAT_Vector2*>& record)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // A request is dropped without a log line unless there is an own user with a presence state
    // above 0.
    if (!own || own->m_PresenceState <= 0) return;
    const MAT_Vector2* start = record.Arg<2>();
    PIG_Point point{0, 0};
    // Without a start vector null is passed on, which differs from the point 0, 0. The pointer
    // refers to this local, so it is valid only for the duration of the call.
    if (start) point = PIG_Point{int32_t(start->x), int32_t(start->y)};
    Tarvo_CreateChatScene(record.Arg<1>(), Text(), Text(), start ? &point : nullptr);
}

// Starts an animation, or stops it when it is already playing, so the same request sent twice
// switches it on and off. A request with a name is passed on without the list check; one without a
// name needs an id from the own animation list.
void SGX_Tarvo::OnPlayAnimRequestReceivedImplementation(const EVS_RecordT<int32_t, Text, int32_t>& record)
{
    const int32_t id = record.Arg<0>();
    const Text& name = record.Arg<1>();
    if (name.StringMemory_IsEmpty())
    {
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        SGP_AnimationList* list = presence ? presence->Presence_GetAnimationList() : nullptr;
        SGP_Animation* animation = list ? list->AnimationList_FindAnimation(id) : nullptr;
        // Past this test presence can't be null, since the animation was found through it; the
        // template lookup below relies on that.
        if (!animation)
        {
            RoomLog(RTTI_Class::LOG_WARN, "SGX_Tarvo::OnPlayAnimRequestReceivedImplementation",
                    WithNumber(u"specified animation instance not found. id = ", id));
            return;
        }
        // An instance of no avatar template (0 or below) plays on any avatar, as it does where the own
        // template is unknown.
        const int32_t current = presence->Presence_GetCurrentAvatarTemplateId();
        // With own template 3, an animation made for template 5 is dropped silently, while one for
        // 3 or for 0 goes on.
        if (current > 0 && animation->m_AvatarTemplateId > 0 && animation->m_AvatarTemplateId != current) return;
    }
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    if (!ui) return;
    // Filled in by the check; starting at 0, it counts as not playing unless the call says
    // otherwise.
    int32_t playing = 0;
    if (ui->InterfaceController_CheckAnimation(id, playing) == 1 && playing != 0)
        ui->InterfaceController_StopAnimation(id);
    else
        ui->InterfaceController_StartAnimation(id, name, record.Arg<2>(), 0, Text());
}

void SGX_Tarvo::OnToFrontReceivedImplementation(const EVS_RecordT<>&)
{
    Applet_SetInputFocus(1);
    if (SGS_Tarvo* menu = m_MainMenu.Get()) menu->Menu_Show(1, 0, 0.2f);
    if (SGX_AppletController* applets = Applet_GetController()) applets->AppletController_ClearInputFocus();
}

void SGX_Tarvo::OnTrayIconButtonDownImplementation(const EVS_RecordT<int, PIG_Point>&)
{
    // The button and position of the tray click don't matter: any such event brings the
    // application to the front, just like the request from outside.
    OnToFrontReceivedImplementation(EVS_RecordT<>{});
}
