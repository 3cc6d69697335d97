// The main menu's subscriptions to the current applet, its own member and scene, the presence
// controller, the interface controller and the quick-pick strip.
#include "windows/mainmenu/sgs_tarvo.h"

#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_value.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "presence/sgd_options.h"
#include "presence/sgp_presence_services.h"
#include "render/dre_device.h"
#include "ui/usi_node_switch.h"
#include "platform/os_global_events.h"
#include "presence/sgd_user.h"
#include "presence/sgp_list_records.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "scene/navigation/sgs_camera_navigation.h"
#include "scene/sgs_scene.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "ui/usi_node_button.h"
#include "ui/usi_node_window.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/notifications/sgs_room_popups.h"
#include "windows/notifications/tutorial/sgs_tutorial_app_state.h"

#include <cmath>

namespace
{
// Gives the handlers below the node that fired the event, or null when the record carries no
// event. They compare it with the current applet or its scene to tell whether a record comes from
// what is on display.
RTTI_Node* CbSenderOf(const EVS_Record& record)
{
    return record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
}

// Returns -1 when there is no presence controller or it has no user yet, so callers can compare
// ids without checking for null first.
int32_t CbOwnUserId()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    return own ? own->m_UserId : -1;
}
} // namespace

// ---- the current applet ----

void SGS_Tarvo::Tarvo_ConnectApplet(SGS_MainMenuApplet* view)
{
    // These are the slots that follow the current applet. A new per-applet subscription needs its
    // slot in this list, or the connection to the previous applet survives the switch.
    // H_ROOM_MESSAGES is left out on purpose, as explained further down.
    static const HANDLER kAppletSlots[] = {H_PARTICIPANT_STATE, H_CHAT_APPENDED,      H_SYNC_COMPLETE,
                                           H_WHISPER_START,     H_WHISPER_END,        H_ENABLE_MENU_BUTTON,
                                           H_ENABLE_ROOM_OPTION, H_SHOW_ALL_ITEMS,    H_ROOM_NOTIFICATION,
                                           H_REPLACE_INPUT,     H_APPLET_PICKED,      H_EDIT_MODE};
    for (HANDLER slot : kAppletSlots) m_Handlers[slot].Handler_DisconnectAll();
    if (!view) return;
    SGS_MainMenuAppletEvents events;
    view->MainMenuApplet_GetEvents(events);
    RTTI_Node* sender = events.sender;
    if (sender)
    {
        // The event pointers are optional: an applet kind that does not offer an event leaves its
        // pointer null, and that slot then stays disconnected after the clearing above.
        if (events.participantStateUpdate)
            EVS_Connect(*events.participantStateUpdate, sender, this, m_Handlers[H_PARTICIPANT_STATE],
                        &SGS_Tarvo::OnParticipantStateUpdateImplementation);
        if (events.chatMessageAppended)
            EVS_Connect(*events.chatMessageAppended, sender, this, m_Handlers[H_CHAT_APPENDED],
                        &SGS_Tarvo::OnChatMessageAppendedImplementation);
        if (events.chatSceneSyncComplete)
            EVS_Connect(*events.chatSceneSyncComplete, sender, this, m_Handlers[H_SYNC_COMPLETE],
                        &SGS_Tarvo::OnChatSceneSyncCompleteEventImplementation);
        if (events.whisperModeStart)
            EVS_Connect(*events.whisperModeStart, sender, this, m_Handlers[H_WHISPER_START],
                        &SGS_Tarvo::OnWhisperModeStartImplementation);
        if (events.whisperModeEnd)
            EVS_Connect(*events.whisperModeEnd, sender, this, m_Handlers[H_WHISPER_END],
                        &SGS_Tarvo::OnWhisperModeEndImplementation);
        if (events.enableMenuButton)
            EVS_Connect(*events.enableMenuButton, sender, this, m_Handlers[H_ENABLE_MENU_BUTTON],
                        &SGS_Tarvo::OnEnableMenuButtonImplementation);
        if (events.enableRoomOption)
            EVS_Connect(*events.enableRoomOption, sender, this, m_Handlers[H_ENABLE_ROOM_OPTION],
                        &SGS_Tarvo::OnEnableRoomOptionImplementation);
        if (events.setItemFilterOptionShowAll)
            EVS_Connect(*events.setItemFilterOptionShowAll, sender, this, m_Handlers[H_SHOW_ALL_ITEMS],
                        &SGS_Tarvo::OnSetItemFilterOptionShowAllImplementation);
        if (events.notificationReceived)
            EVS_Connect(*events.notificationReceived, sender, this, m_Handlers[H_ROOM_NOTIFICATION],
                        &SGS_Tarvo::OnRoomNotificationReceivedImplementation);
        if (events.replaceInputText)
            EVS_Connect(*events.replaceInputText, sender, this, m_Handlers[H_REPLACE_INPUT],
                        &SGS_Tarvo::OnReplaceInputTextImplementation);
        // A room that is no longer current still flashes its tab: these stay connected.
        if (events.chatMessageReceived)
        {
            // This slot can hold several rooms at once, so just this sender's connection is
            // removed. Clearing the whole slot would silence the other rooms, and skipping the
            // step would connect the same room again each time it becomes current.
            m_Handlers[H_ROOM_MESSAGES].Handler_DisconnectFromSender(sender);
            EVS_Connect(*events.chatMessageReceived, sender, this, m_Handlers[H_ROOM_MESSAGES],
                        &SGS_Tarvo::OnRoomChatMessageReceivedImplementation);
        }
    }
    if (SGS_Scene* scene = view->MainMenuApplet_GetScene())
    {
        // Picks and edit mode are fired by the scene, not by the applet's event sender, so their
        // handlers compare the sender with the scene of the current applet.
        EVS_Connect(scene->MemberPicked, scene, this, m_Handlers[H_APPLET_PICKED],
                    &SGS_Tarvo::OnAppletMemberPickedImplementation);
        if (view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_CHAT_SCENE)
            EVS_Connect(scene->SceneEditModeOnOff, scene, this, m_Handlers[H_EDIT_MODE],
                        &SGS_Tarvo::OnSceneEditModeOnOffImplementation);
    }
}

// The save button is enabled just for a message of the current applet that has log lines to save.
// The scroll buttons are refreshed in either case, whoever sent the record.
void SGS_Tarvo::OnChatMessageAppendedImplementation(const EVS_RecordT<>& record)
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (view && CbSenderOf(record) == m_CurrentApplet.Get() && view->MainMenuApplet_HasLogLines())
        Tarvo_EnableControl(MOS_StringTemp(u"SaveChatLogButton"), 1);
    Tarvo_UpdateScrollButtons();
}

// Applies the room's control permission once the scene has synchronised. The kind is tested again
// here because the handler acts on the applet that is current now, whatever the record's sender.
void SGS_Tarvo::OnChatSceneSyncCompleteEventImplementation(const EVS_RecordT<>&)
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (view && view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_CHAT_SCENE)
        Tarvo_EnableRoomControls(view->MainMenuApplet_GetControlPermission());
}

void SGS_Tarvo::OnEnableMenuButtonImplementation(const EVS_RecordT<int32_t, int32_t>& record)
{
    // The first value is the button's index and the second a flag: any non-zero value enables the
    // button, zero disables it.
    Tarvo_SetButtonState(record.Arg<0>(), record.Arg<1>() ? BS_ENABLE : BS_DISABLE);
}

void SGS_Tarvo::OnEnableRoomOptionImplementation(const EVS_RecordT<int32_t, int32_t>& record)
{
    Tarvo_EnableRoomOptionsMenuItem(record.Arg<0>(), record.Arg<1>());
}

// Options 3, 4 and 5 are set together so that 3 ends up as the one switched on. Setting 3 alone
// would leave an earlier choice of 4 or 5 standing beside it.
void SGS_Tarvo::OnSetItemFilterOptionShowAllImplementation(const EVS_RecordT<>&)
{
    Tarvo_SetRoomOption(3, 1);
    Tarvo_SetRoomOption(4, 0);
    Tarvo_SetRoomOption(5, 0);
}

// Handles messages from the current room and from rooms visited earlier, since their connections
// are kept. A message from the current room updates the log and scroll buttons; one from elsewhere
// makes the room tab flash instead.
void SGS_Tarvo::OnRoomChatMessageReceivedImplementation(const EVS_RecordT<>& record)
{
    if (CbSenderOf(record) == m_CurrentApplet.Get())
    {
        Tarvo_EnableControl(MOS_StringTemp(u"SaveRoomChatLogButton"), 1);
        Tarvo_UpdateScrollButtons();
        return;
    }
    if (USI_Node* tab = Tarvo_Find(MOS_StringTemp(u"SceneTabButton")))
        Tarvo_SetStateOf(tab, Text(u"FlashingState"), 1);
    // Remembers the flashing in a member as well as in the tab's own state, so other menu code can
    // ask for it without reading the node.
    m_RoomTabFlashing = 1;
    Tarvo_SetSwitch(MOS_StringTemp(u"NoTabsFlashingSwitch"), 1);
}

// The record carries just an id, which is looked up in the current room's session. An id the
// session does not know, or an applet without a session, produces no pop-up.
void SGS_Tarvo::OnRoomNotificationReceivedImplementation(const EVS_RecordT<int32_t>& record)
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    SGS_RoomPopups* popups = m_RoomPopups.Get();
    if (!view || !popups || CbSenderOf(record) != m_CurrentApplet.Get()) return;
    SGD_ChatSceneController* session = view->MainMenuApplet_GetRoomSession();
    if (auto* notification = session ? session->ChatSceneController_GetNotification(record.Arg<0>()) : nullptr)
        popups->RoomPopups_CreateGenericEvent(notification);
}

// Translates the scene's edit flag into the menu's view mode: 0 gives mode 2, anything else mode
// 3. Records from a scene that is not the current chat scene's are ignored.
void SGS_Tarvo::OnSceneEditModeOnOffImplementation(const EVS_RecordT<int32_t>& record)
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (!view || view->MainMenuApplet_GetKind() != SGS_MainMenuApplet::KIND_CHAT_SCENE) return;
    if (CbSenderOf(record) != view->MainMenuApplet_GetScene()) return;
    if (!record.Arg<0>())
    {
        Tarvo_SetViewMode(2);
        return;
    }
    Tarvo_SetViewMode(3);
    // The one-shot flag asks for a single camera reset on entering edit mode. It is cleared
    // afterwards even when there is no camera navigation to reset, so a later entry into edit mode
    // leaves the camera as it is.
    if (!view->MainMenuApplet_HasOneShotCamera()) return;
    if (SGS_CameraNavigation* navigation = view->MainMenuApplet_GetCameraNavigation())
        navigation->CameraNavigation_ResetAxes(1, 1, 0, 1);
    view->MainMenuApplet_ClearOneShotCamera();
}

void SGS_Tarvo::OnAppletMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (!view || CbSenderOf(record) != view->MainMenuApplet_GetScene()) return;
    Tarvo_CloseWindows();
}

// ---- the menu's own member and scene ----

void SGS_Tarvo::OnMemberTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record)
{
    if (record.Arg<0>() != ST_ENTERED) return;
    m_Handlers[H_MENU_CLOSE_TIMER].Handler_DisconnectAll();
    m_MenuCloseTime = FLT_MAX;
}

void SGS_Tarvo::OnMemberDraggedTarvoImplementation(
    const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    const int32_t button = int32_t(record.Arg<1>());
    // The state is stored before the early return below, so that the other transitions are
    // recorded too and the array does not keep a button marked as dragging. The range test guards
    // the three-element array against other button values.
    if (button >= 0 && button < 3) m_DragStates[button] = int32_t(record.Arg<0>());
    if (record.Arg<0>() != ST_ENTERED) return;
    Tarvo_CloseMenu(0);
    // States 1 and 2 both count as a drag in progress. The two pop-up windows are hidden only
    // while neither button 0 nor button 2 is in one; for example, with button 0 in state 2 they
    // stay open.
    auto dragging = [this](int32_t b) { return m_DragStates[b] == 1 || m_DragStates[b] == 2; };
    if (!dragging(0) && !dragging(2))
    {
        Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
        Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 0);
    }
    // A drag that starts while a control is active marks the next release to be suppressed. The
    // mark is taken back by the pick handler below or when the window loses input focus.
    if (Menu_GetHandler().activeControl.Get()) m_SuppressNextRelease = 1;
}

// A pick on anything other than the menu closes its windows and drops the release mark. A pick on
// the menu itself drops the mark only on ST_LEFT with no active control, so a control still in use
// keeps it.
void SGS_Tarvo::OnMemberPickedImplementation(
    const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record)
{
    SGS_Member* member = record.Arg<0>();
    if (member != this)
    {
        Tarvo_CloseWindows();
        m_SuppressNextRelease = 0;
        return;
    }
    if (record.Arg<1>() == ST_LEFT && !Menu_GetHandler().activeControl.Get()) m_SuppressNextRelease = 0;
}

void SGS_Tarvo::OnUserInputFocusSetImplementation(const EVS_RecordT<>&)
{
    Menu_BringToFront(1, 0);
}

// The release mark is dropped together with the windows; otherwise a mark set by a drag before the
// focus was lost would still be standing when it returns.
void SGS_Tarvo::OnUserInputFocusLostImplementation(const EVS_RecordT<>&)
{
    Tarvo_CloseWindows();
    m_SuppressNextRelease = 0;
}

// ---- presence ----

void SGS_Tarvo::OnChatMessageReceivedPRCImplementation(const EVS_RecordT<int32_t>& record)
{
    const int32_t userId = record.Arg<0>();
    if (userId == CbOwnUserId()) return;
    if (SGI_Role<SGI_SessionApplets>().SessionApplets_GetPresenceChatState(userId) != 2) return;
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (view && view->MainMenuApplet_GetKind() == SGS_MainMenuApplet::KIND_PRESENCE_CHAT &&
        MOS_StringTemp(Text(m_CurrentApplet.Get()->Node_GetName())).StringTemp_IsEqual(MOS_StringTemp(Text(userId))))
        return;
    Tarvo_SetChatTabFlashing(userId, 1);
}

// The countdown and the accept click belong to one shown request, so they are disconnected as a
// pair. Accepting, timing out and the arrival of a new request all pass through here.
void SGS_Tarvo::Tarvo_StopRandomChatAccept()
{
    m_Handlers[H_RANDOM_CHAT_COUNTDOWN].Handler_DisconnectAll();
    m_Handlers[H_RANDOM_CHAT_ACCEPT].Handler_DisconnectAll();
}

// Opens the accept window for an incoming request, unless the active tutorial is not completed, in
// which case the request is ignored here. The countdown is drawn once at once, with its old text
// cleared, and then refreshed by the scene's simulation calls.
void SGS_Tarvo::OnRandomChatRequestReceivedImplementation(const EVS_RecordT<>&)
{
    if (!SGS_TutorialAppState::TutorialAppState_IsActiveTutorialCompleted()) return;
    Tarvo_ShowWindow(Text(u"ChatRadarAcceptWindow"), 1);
    Tarvo_UpdateChatRadarCountdown(1);
    // Ends the connections of an earlier request before new ones are made, so that a second
    // request arriving while the window is open does not add to them.
    Tarvo_StopRandomChatAccept();
    if (SGS_Scene* scene = Member_GetScene())
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[H_RANDOM_CHAT_COUNTDOWN],
                    &SGS_Tarvo::OnChatRadarCountdownImplementation);
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
        EVS_Connect(ui->RandomChatRequestClicked, ui, this, m_Handlers[H_RANDOM_CHAT_ACCEPT],
                    &SGS_Tarvo::OnRandomChatRequestClickedImplementation);
}

// The window and its connections are closed before the answer is sent, so a further click no
// longer reaches this handler.
void SGS_Tarvo::OnRandomChatRequestClickedImplementation(const EVS_RecordT<>&)
{
    Tarvo_ShowWindow(Text(u"ChatRadarAcceptWindow"), 0);
    Tarvo_StopRandomChatAccept();
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
        presence->Presence_AnswerRandomChatRequest(1);
}

void SGS_Tarvo::OnRandomChatRequestTimeoutImplementation(const EVS_RecordT<>&)
{
    Tarvo_ShowWindow(Text(u"ChatRadarAcceptWindow"), 0);
    Tarvo_StopRandomChatAccept();
}

// Gives the radar button back after a failed request. It serves two senders: the presence
// controller's error event and the error of a single request watched through
// Tarvo_WatchRandomChatRequest.
void SGS_Tarvo::OnRandomChatRequestErrorImplementation(const EVS_RecordT<>&)
{
    Tarvo_EnableControl(MOS_StringTemp(u"ChatRadarButton"), 1);
}

void SGS_Tarvo::OnChatRadarCountdownImplementation(const EVS_RecordT<>&)
{
    Tarvo_UpdateChatRadarCountdown(0);
}

// Watches one request at a time: the previous one is dropped first. Passing null for either
// argument just stops the watching.
void SGS_Tarvo::Tarvo_WatchRandomChatRequest(RTTI_Node* request, EVS_EventT<>* error)
{
    m_Handlers[H_RANDOM_CHAT_REQUEST].Handler_DisconnectAll();
    if (request && error)
        EVS_Connect(*error, request, this, m_Handlers[H_RANDOM_CHAT_REQUEST],
                    &SGS_Tarvo::OnRandomChatRequestErrorImplementation);
}

// ---- the interface controller and the strip ----

void SGS_Tarvo::OnShowRandomChatMenuImplementation(const EVS_RecordT<>&)
{
    Tarvo_ShowWindow(Text(u"ChatRadarRequestWindow"), 1);
    Tarvo_ShowWindow(Text(u"RotateSceneWindow"), 0);
    Tarvo_CloseMenu(0);
}

// Sends a requested pair animation to the open presence chat. Ids the animation list does not
// know, and names without the "pair-" prefix, are passed over without a sound.
void SGS_Tarvo::OnAnimRequestedImplementation(const EVS_RecordT<int32_t>& record)
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    SGP_AnimationList* list = presence ? presence->Presence_GetAnimationList() : nullptr;
    const SGP_Animation* animation = list ? list->AnimationList_FindAnimation(record.Arg<0>()) : nullptr;
    SGS_MainMenuApplet* view = Tarvo_GetAppletView();
    if (!animation || !view) return;
    // The length is tested first because the comparison takes exactly five characters from the
    // name. Case does not matter: "PAIR-01" passes, while "pair" is too short.
    if (animation->m_Name.StringMemory_GetLength() >= 5 &&
        MOS_StringTemp(animation->m_Name.StringMemory_GetText(), 5).StringTemp_CompareNoCase(MOS_StringTemp(u"pair-")) == 0)
    {
        if (view->MainMenuApplet_GetKind() != SGS_MainMenuApplet::KIND_PRESENCE_CHAT) return;
        const float now = Tarvo_Now();
        // Shares its time stamp with Tarvo_PairAnimSelected, so a request from the interface and a
        // choice in the strip count against the same three-second wait.
        if (now > m_LastPairAnimTime + 3.0f)
        {
            Tarvo_ChatCommand(SGS_MenuCommand::SEND_PAIR_ANIM, Text(record.Arg<0>()));
            m_LastPairAnimTime = now;
        }
        else
            Tarvo_PlaySound(u"NotAllowed");
    }
}

void SGS_Tarvo::OnSetMiniGalleryTypeImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_ShowStrip(record.Arg<0>(), 0);
}

// Sends a pair animation chosen in the strip, to the chat and the room alike, at most once in
// three seconds. The comparison is strict: after one sent at 10.0, a choice at 13.0 is still
// refused and one at 13.5 goes out. A refused choice leaves the time stamp alone, so repeated
// clicking does not lengthen the wait.
void SGS_Tarvo::Tarvo_PairAnimSelected(int32_t animationId)
{
    const float now = Tarvo_Now();
    if (!(now > m_LastPairAnimTime + 3.0f))
    {
        Tarvo_PlaySound(u"NotAllowed");
        return;
    }
    Tarvo_ChatCommand(SGS_MenuCommand::SEND_PAIR_ANIM, Text(animationId));
    Tarvo_RoomCommand(SGS_MenuCommand::SEND_PAIR_ANIM, Text(animationId));
    m_LastPairAnimTime = now;
}

// Works like the pair animations but with a time stamp of its own, so a smiley can follow an
// animation at once.
void SGS_Tarvo::Tarvo_SmileySelected(const Text& key)
{
    const float now = Tarvo_Now();
    if (!(now > m_LastSmileyTime + 3.0f))
    {
        Tarvo_PlaySound(u"NotAllowed");
        return;
    }
    Tarvo_ChatCommand(SGS_MenuCommand::SEND_SMILEY, key);
    Tarvo_RoomCommand(SGS_MenuCommand::SEND_SMILEY, key);
    m_LastSmileyTime = now;
}

void SGS_Tarvo::OnPairAnimSelectedImplementation(const EVS_RecordT<int32_t>& record)
{
    Tarvo_PairAnimSelected(record.Arg<0>());
}

void SGS_Tarvo::OnSmileySelectedImplementation(const EVS_RecordT<Text>& record)
{
    Tarvo_SmileySelected(record.Arg<0>());
}

// ---- the subscriptions made at start ----

void SGS_Tarvo::Tarvo_ConnectInput()
{
    if (SGS_Scene* scene = Member_GetScene())
    {
        EVS_Connect(scene->UserInputKeyboard, scene, this, m_Handlers[H_KEYBOARD],
                    &SGS_Tarvo::OnUserInputKeyboardImplementation);
        EVS_Connect(scene->MemberPicked, scene, this, m_Handlers[H_MENU_PICKED],
                    &SGS_Tarvo::OnMemberPickedImplementation);
        EVS_Connect(scene->UserInputFocusSet, scene, this, m_Handlers[H_FOCUS_SET],
                    &SGS_Tarvo::OnUserInputFocusSetImplementation);
        EVS_Connect(scene->UserInputFocusLost, scene, this, m_Handlers[H_FOCUS_LOST],
                    &SGS_Tarvo::OnUserInputFocusLostImplementation);
        EVS_Connect(scene->SceneCallsPerSecond2, scene, this, m_Handlers[H_FRAME_RATE],
                    &SGS_Tarvo::OnFrameRateTimerImplementation);
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[H_HD_CHECK],
                    &SGS_Tarvo::OnSceneCallsPerSimulationImplementation);
    }
    // The menu listens to its own touch and drag events, so it is both sender and receiver and
    // needs no null test.
    EVS_Connect(MemberTouched, this, this, m_Handlers[H_MEMBER_TOUCHED], &SGS_Tarvo::OnMemberTouchedImplementation);
    EVS_Connect(MemberDragged, this, this, m_Handlers[H_MEMBER_DRAGGED],
                &SGS_Tarvo::OnMemberDraggedTarvoImplementation);
    if (SGP_PresenceController* presence = SGP_PresenceController::GetInstance())
    {
        EVS_Connect(presence->ChatMessageReceived, presence, this, m_Handlers[H_CHAT_MESSAGE_PRC],
                    &SGS_Tarvo::OnChatMessageReceivedPRCImplementation);
        EVS_Connect(presence->RandomChatRequestReceived, presence, this, m_Handlers[H_RANDOM_RECEIVED],
                    &SGS_Tarvo::OnRandomChatRequestReceivedImplementation);
        EVS_Connect(presence->RandomChatRequestTimeout, presence, this, m_Handlers[H_RANDOM_TIMEOUT],
                    &SGS_Tarvo::OnRandomChatRequestTimeoutImplementation);
        EVS_Connect(presence->RandomChatRequestError, presence, this, m_Handlers[H_RANDOM_ERROR],
                    &SGS_Tarvo::OnRandomChatRequestErrorImplementation);
    }
    if (SGI_InterfaceController* ui = SGI_GetInterfaceController())
    {
        EVS_Connect(ui->ShowRandomChatMenu, ui, this, m_Handlers[H_SHOW_RANDOM_MENU],
                    &SGS_Tarvo::OnShowRandomChatMenuImplementation);
        EVS_Connect(ui->AnimRequested, ui, this, m_Handlers[H_ANIM_REQUESTED], &SGS_Tarvo::OnAnimRequestedImplementation);
        EVS_Connect(ui->SetMiniGalleryType, ui, this, m_Handlers[H_SET_MINI_TYPE],
                    &SGS_Tarvo::OnSetMiniGalleryTypeImplementation);
    }
    if (SGS_MiniGallery* strip = m_MiniGallery.Get())
    {
        EVS_Connect(strip->PairAnimSelected, strip, this, m_Handlers[H_PAIR_ANIM],
                    &SGS_Tarvo::OnPairAnimSelectedImplementation);
        EVS_Connect(strip->SmileySelected, strip, this, m_Handlers[H_SMILEY], &SGS_Tarvo::OnSmileySelectedImplementation);
    }
}

// ---- frame rate and HD check ----

float SGS_Tarvo::Tarvo_RoundFrameRate(float fps)
{
    // Rounds to one decimal by scaling, adding a half and taking the floor: 16.96 becomes 169.6,
    // then 170.1, then 170, and so 17.0.
    return float(std::floor(double(fps) * 10.0 + 0.5) * 0.1);
}

// Shortens a count to about three digits, with fewer decimals as it grows. 1000 stays "1000", 1234
// becomes "1.23k", 12345 "12.3k", 123456 "123k" and 1234567 "1.23M". Each upper bound belongs to
// the smaller step.
SGS_Tarvo::Text SGS_Tarvo::Tarvo_TriangleText(uint32_t triangles)
{
    Text out;
    const double count = double(triangles);
    if (triangles <= 1000)
        out.StringT_Format("%u", triangles);
    else if (triangles <= 10000)
        out.StringT_Format("%.2fk", count / 1000.0);
    else if (triangles <= 100000)
        out.StringT_Format("%.1fk", count / 1000.0);
    else if (triangles <= 1000000)
        out.StringT_Format("%.0fk", count / 1000.0);
    else
        out.StringT_Format("%.2fM", count / 1000000.0);
    return out;
}

// Chooses among three forms, autorotate taking precedence over doNotTell. Channel 3 at 59.9 gives
// "3/60"; 200 draws with 50000 triangles at 60 give "200 50.0k 250 60.0", where 250 is triangles
// per draw in whole numbers; otherwise just the rate, "60.0".
SGS_Tarvo::Text SGS_Tarvo::Tarvo_FrameRateText(float fps, uint32_t draws, uint32_t triangles, int32_t doNotTell,
                                               int32_t autorotate, int32_t channel)
{
    Text out;
    if (autorotate)
        out.StringT_Format("%d/%.0f", channel, double(fps));
    else if (doNotTell)
    {
        const Text triangleText = Tarvo_TriangleText(triangles);
        // Without draw calls the average is written as 0, which avoids a division by zero, for
        // instance when there is no render device.
        out.StringT_Format("%d %s %d %.1f", int32_t(draws), triangleText.StringMemory_GetText(),
                           draws ? int32_t(triangles / draws) : 0, double(fps));
    }
    else
        out.StringT_Format("%.1f", double(fps));
    return out;
}

void SGS_Tarvo::OnFrameRateTimerImplementation(const EVS_RecordT<>&)
{
    USI_Node_Button* button = Tarvo_FindAs<USI_Node_Button>(MOS_StringTemp(u"FrameRateButton"));
    USI_Node_Switch* position = Tarvo_FindAs<USI_Node_Switch>(MOS_StringTemp(u"FrameRatePos"));
    if (!button || !position) return;
    OS_Windows* os = OS_GetInstance();
    const OS_CommandLine* commandLine = os ? &os->OS_GetCommandLine() : nullptr;
    const int32_t showFps = commandLine && commandLine->CommandLine_HasParameter(MOS_StringTemp(u"-fps")) ? 1 : 0;
    const int32_t autorotate =
        commandLine && commandLine->CommandLine_HasParameter(MOS_StringTemp(u"-autorotate")) ? 1 : 0;
    // The "-fps" parameter selects the switch's child 1, its absence child 0. The text and colour
    // below are refreshed in both cases.
    position->SetActiveChild(showFps);
    // The rate is rounded before it is compared, so colour and shown number agree: 31.96 is shown
    // as 32.0 and is green. From 17.0 the button is amber, below that red.
    const float fps = Tarvo_RoundFrameRate(SGI_Role<SGI_UiHost>().UiHost_GetFrameRateLatest());
    if (fps >= 32.0f)
        button->m_Color = {0.0f, 1.0f, 0.0f, 1.0f};
    else if (fps >= 17.0f)
        button->m_Color = {1.0f, 0.75f, 0.0f, 1.0f};
    else
        button->m_Color = {1.0f, 0.0f, 0.0f, 1.0f};
    // Reads the leading decimal digits of the channel's first value: "12b" gives 12, while an
    // empty text, a leading letter or a missing node leaves 0.
    int32_t channel = 0;
    if (SGS_CameraNavigation* navigation = Tarvo_GetCameraNavigation())
        if (DAB_String* node = navigation->CameraNavigation_GetChannel())
            if (node->Value_GetCount() > 0)
            {
                const Text value(node->String_GetValue(0));
                const char16_t* text = value.StringMemory_GetText();
                for (int32_t i = 0; i < value.StringMemory_GetLength() && text[i] >= u'0' && text[i] <= u'9' &&
                                    channel < 100000000;
                     ++i)
                    channel = channel * 10 + (text[i] - u'0');
            }
    const DRE_Device* device = DRE_Device::GetStaticDevice();
    button->Text = Tarvo_FrameRateText(fps, device ? device->m_LastDrawCalls : 0, device ? device->m_LastTriangles : 0,
                                       OS_GetDoNotTellFlag(), autorotate, channel);
    button->CreateResources(0);
}

// Runs with the simulation but does its work at most once a second. A negative last time means no
// check has been made yet, so the first call goes through.
void SGS_Tarvo::OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>&)
{
    const float now = Tarvo_Now();
    if (m_LastHdCheckTime >= 0.0f && now < m_LastHdCheckTime + 1.0f) return;
    // Stored before the quality test, so a check that ends there also uses up its second.
    m_LastHdCheckTime = now;
    const SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    if (!options || options->Options_GetRenderQuality() == 0) return;
    // Uses the mean frame rate, not the latest one, so a single slow frame has less weight.
    // Exactly 15.0 counts as too slow and selects HD_BROKEN; the button, the member and the switch
    // are then set from the same result.
    const bool fast = SGI_Role<SGI_UiHost>().UiHost_GetFrameRateMean() > 15.0f;
    const int32_t button = fast ? HD : HD_BROKEN;
    Tarvo_SetButtonState(button, BS_ENABLE);
    Tarvo_SetButtonState(button, BS_SELECT);
    m_HdBroken = fast ? 0 : 1;
    Tarvo_SetSwitch(MOS_StringTemp(u"HdBrokenSwitch"), fast ? 0 : 1);
}
