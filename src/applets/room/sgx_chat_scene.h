// The room applet (type 4): the applet of one room's scene. It owns the room session (the child
// "controller", made from "data.template.chatscenecontroller") and the room login job, shows the
// connecting box in the root applet's scene while it connects, sets the room up after the login
// (grid, chat overlay, user and edit navigation, every handler of its events), mirrors the room's
// items and users as scene members and places the own avatar in front of a door. Main thread
// only: the login job hands its steps to the main thread and waits for them.
#pragma once

#include "applets/sgx_applet.h"
#include "base/mos_file_name.h"
#include "chat/sgc_chat_services.h"
#include "chat/tht_chat_scene_login.h"
#include "scene/avatar/sgs_visual.h"
#include "windows/mainmenu/sgs_item_info.h"

#include <cstdint>
#include <memory>
#include <vector>

class EMB_AnimationRequest;
class JSN_Section;
class SGC_ChatMessage;
class SGD_ChatSceneController;
class SGS_ChatScene;
class SGS_Grid;
class SGS_Menu;
class SGS_MessageBox;
class SGS_NavigationEdit;
class SGS_NavigationUser;
class SGS_Overlay;
class SGS_RoomLogin;
class SGS_User;
class SGD_Object;
class SGD_ObjectTemplate;
class SGD_Poke;

namespace EVS_Tag
{
struct SceneInputFocusSet;
struct SceneConnectionEstablished;
struct SceneConnectionFailed;
struct SceneErrorReceived;
struct ChatSceneSyncCompleteEvent;
struct WhisperModeStart;
struct WhisperModeEnd;
struct EnableMenuButton;
struct EnableRoomOption;
struct SetItemProgress;
struct SetItemFilterOptionShowAll;
struct ChatMessageReceived;
struct NotificationReceived;
struct ReplaceInputText;
struct ChatSceneGetsDeleted;
} // namespace EVS_Tag

// The room node's values: "permissions", "sceneid" (DAB_S32 children; 0 when absent or of
// another class) and the two rows of "dimension". A name with "." is read as a path.
int32_t SGX_GetScenePermissions(DAB_Node* node);
int32_t SGX_GetSceneId(DAB_Node* node);
void SGX_GetSceneDimension(DAB_Node* node, int32_t& first, int32_t& second);
// An NPC's gender from its visual name: 0 with "-male-", 1 with "-female-" (letter case aside),
// else -1.
int32_t SGX_ChatScene_NpcGender(const MOS_StringT<24, 1>& visualName);
// Row `row` of the node's DAB_U64 child "participants"; 0 when it is missing or no DAB_U64.
uint64_t SGX_GetParticipantId(DAB_Node* node, int32_t row);
// The option "confirmitempurchase" of the options node: 1 when purchases wait for a confirmation.
// 0 without options node.
int32_t SGX_IsConfirmItemPurchase(DAB_Node* options);
// The option "roomimagenagscreencount": ends of edit mode still to skip before the room image
// prompt shows again. Reads 0 when the node is missing or no DAB_S32; writing never creates it.
int32_t SGX_GetRoomImageNagScreenCount(DAB_Node* options);
void SGX_SetRoomImageNagScreenCount(DAB_Node* options, int32_t value);
// A room server's error as one log line: the decimal code, a blank and the text with its control
// characters escaped, cut at kErrorLineLimit characters.
MOS_StringT<24, 1> SGX_ChatScene_MakeErrorLine(int32_t code, const MOS_StringT<24, 1>& text);
inline constexpr int32_t kErrorLineLimit = 256;
// A room item's popup description (room data) as the generic menu's description, written compact:
// "Title", "tag" and one "Points" entry per element of "points", each with its JSON "Action"
// whose "data" holds the popup's "param" members and, last, the clicked item's "object_id".
// False (out untouched) when the text is no JSON object.
bool SGX_ChatScene_MakeItemPopupMenu(const MOS_StringT<24, 1>& popup, int32_t itemId,
                                     MOS_StringT<24, 1>& out);
// A generic menu entry's action as the room applet carries it out.
struct SGX_GenericAction
{
    enum KIND : int32_t
    {
        GA_NONE = 0,
        GA_SEND_API = 1,
        GA_PICK_OBJECT = 2,
        GA_EDIT_PET_NAME = 3,
    };
    KIND kind = GA_NONE;
    // "send_api": the api name; its body is "data" (null when it is missing or no object: {}).
    MOS_StringT<24, 1> command;
    const JSN_Section* data = nullptr;
    // "data" -> "object_id" (a boolean reads as 0 or 1); 0 when missing or no integer.
    int64_t objectId = 0;
    // Why a "send_api" was refused; empty when it was not.
    const char* refusal = "";
};
// Reads the action; a "send_api" whose command is empty, not an api name (letters, digits and "_",
// at most 64) or one of the calls that speak for the user in the room ("chat_scene_send",
// "chat_edit") is GA_NONE with its refusal set.
SGX_GenericAction SGX_ChatScene_ReadGenericAction(const JSN_Section* action);

class SGX_ChatScene : public SGX_Applet, public SGC_RoomApplet
{
    RTTI_DECLARE_CLASS(SGX_ChatScene)

public:
    using Text = MOS_StringT<24, 1>;

    static constexpr int32_t kTypeChatRoom = 4;
    enum : uint32_t
    {
        CS_CREATED = 0x1,
        CS_SYNCHRONISED = 0x2,
        CS_DECO_SHOWN = 0x4,
        CS_OWN_AVATAR_DRAWN = 0x8,
        CS_UNUSED = 0x10,
        CS_SET_UP = 0x20,
        CS_OWN_VISUAL = 0x40,
        CS_DELETE_REQUESTED = 0x80,
    };
    // The entry distance in front of a door.
    static constexpr float kEntryDistance = 2.0f;
    // Seconds of scene time between two arc positions sent.
    static constexpr float kArcPositionPeriod = 0.25f;
    // The default entry: (1.5, 1.5, 0) facing -0.7854.
    static const Text& GetStaticDefaultEntry();
    // A log line of the class under the method, when the class logs at the level.
    static void ChatScene_Log(int32_t level, const char* method, const Text& text);

    SGX_ChatScene();
    ~SGX_ChatScene() override;

    // ---- the applet base ----
    int32_t Applet_IsChat() override { return 1; }
    SGS_Visual* Applet_GetMainVisual() override;
    int32_t Applet_SupportsArc() override { return 1; }
    int32_t Applet_IsReady() override { return (m_Flags & CS_SYNCHRONISED) ? 1 : 0; }
    void Applet_Deactivate() override;
    int32_t Applet_GetType() const override { return kTypeChatRoom; }
    KIND MainMenuApplet_GetKind() const override { return KIND_CHAT_SCENE; }
    // Three quarters for the visuals after a quarter for the room's entry; before any visual, the
    // logarithm of the bytes the room connection received.
    float Applet_GetLoadingShare(float visualsLoaded) override;
    int32_t Applet_AllowsPrintScreen() override { return 1; }
    void Applet_UpdateVisual(SGS_Visual* visual) override;
    void Applet_Close() override;
    void Applet_Stop() override;
    int32_t Applet_IsArcNavigationEnabled() override;
    void Applet_OnArcCameraChanged(int32_t a2, int32_t a3, int32_t a4) override;
    void Applet_SetArcMode(int32_t on) override;
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    // ---- start ----
    // Direct start with both texts, else the connecting box first.
    void ChatScene_Start(int32_t sceneId, const Text& token, const Text& serverAddress,
                         const PIG_Point* position);
    void ChatScene_Open(int32_t sceneId, const PIG_Point* position);
    void ChatScene_ShowConnecting(int32_t sceneId, const PIG_Point* position);
    // Makes the room session from its template as the child "controller" (once) and starts it.
    void ChatScene_AttachRoomSession();
    void ChatScene_CloseMenus();
    // The generic context menu of the root applet, described by the JSON text, at the position.
    void ChatScene_ShowGenericMenu(const Text& json, const MAT_Vector2& position);
    // The item's own popup menu at the position (screen units); nothing for a popup text that is no
    // JSON object (one WARN line).
    void ChatScene_ShowItemPopup(SGD_Object* item, const MAT_Vector2& point);
    // The menus this applet opened: own avatar, room buddy, room item, balloon, generic.
    enum MENU_KIND : int32_t
    {
        MENU_AVATAR = 0,
        MENU_BUDDY = 1,
        MENU_ITEM = 2,
        MENU_BALLOON = 3,
        MENU_GENERIC = 4,
    };
    SGS_Menu* ChatScene_GetMenu(MENU_KIND kind) const;
    SGS_MessageBox* ChatScene_GetPurchaseBox() const;
    SGD_ObjectTemplate* ChatScene_GetPurchaseTemplate() const;
    SGS_Member* ChatScene_GetImageViewer() const { return m_ImageViewer.Get(); }
    SGS_MessageBox* ChatScene_GetRoomImageBox() const;
    SGS_Overlay* ChatScene_GetPhotoOverlay() const;
    // The process-wide photo counter that names the photo overlays "0", "1", ...
    static uint32_t& ChatScene_GetPhotoCounter();

    // ---- accessors ----
    SGD_ChatSceneController* ChatScene_GetRoomSession() const;
    // The room session's item of the id; null without session or item.
    SGD_Object* ChatScene_GetRoomItem(int32_t id) const;
    SGS_NavigationEdit* ChatScene_GetEditNavigation() const;
    // The edit navigation of the node when it is a room applet; null otherwise.
    static SGS_NavigationEdit* ChatScene_GetEditNavigationOf(DAB_Node* applet);
    SGS_NavigationUser* ChatScene_GetUserNavigation() const;
    SGS_ChatScene* ChatScene_GetOverlay() const;
    SGS_Grid* ChatScene_GetGrid() const;
    SGS_User* ChatScene_GetOwnAvatar() const;
    SGS_MessageBox* ChatScene_GetConnectingBox() const;
    int32_t ChatScene_HasChatMessages() const;
    int32_t ChatScene_GetScrollState(int32_t index) const;
    Text ChatScene_GetOwnChatLine(int32_t older);
    uint32_t ChatScene_GetFlags() const { return m_Flags; }
    void ChatScene_SetFlags(uint32_t flags) { m_Flags = flags; }
    int32_t ChatScene_GetSceneId() const { return m_Entry.roomId; }
    int32_t ChatScene_GetCacheStamp() const { return m_CacheNumber; }
    // Items announced and asset events received.
    int32_t ChatScene_GetItemsAnnounced() const { return m_ItemsAnnounced; }
    int32_t ChatScene_GetAssetEvents() const { return m_AssetEvents; }
    THT_ChatSceneLogin& ChatScene_GetLoginThread() { return m_LoginThread; }

    // ---- set-up (the login job's steps, run on the main thread) ----
    void ChatScene_ConnectServer(const Text& address);
    virtual void ChatScene_SetupRoom(int32_t reconnect);
    virtual void ChatScene_RequestCache();

    // ---- entry and avatars ----
    // 1 with the number of doors; 0 while a door or a visual of kind 3 is not ready.
    int32_t ChatScene_CountDoors(int32_t& count);
    SGS_Visual* ChatScene_GetDoor(int32_t n);
    virtual int32_t ChatScene_GetEntryPosition(Text& position, float distance);
    int32_t ChatScene_CreateUser(int32_t userId, const Text& position);
    virtual int32_t ChatScene_PlaceOwnAvatar(const Text& position);
    // The visuals of the room session's items in attach order: the decoration items (floors
    // included) with decorationOnly 1, every item but the floors with 0.
    void ChatScene_GetFilterItems(CON_Array1D<SGS_Visual*>& out, int32_t decorationOnly);

    // ---- input commands and chat ----
    // Runs the named command of the main menu (exact names) once the room is synchronised.
    void ChatScene_HandleInput(SGS_MenuCommand command, const Text& argument);
    // 0 shows every item but the floors, 1 only the own ones, 2 only the others'.
    void ChatScene_FilterItems(int32_t kind);
    void ChatScene_AutoCompleteUserName(const Text& typed);
    // A typed line: an own animation's shortcut, a smiley, a whisper or a room line; shout 1 always
    // goes to the room.
    void ChatScene_SendChatMessage(const Text& line, int32_t shout);
    // 1 when the room is synchronised and its session connected and logged in: a typed line can go.
    int32_t ChatScene_IsOnline();
    // The room ends by a lost connection: its chat stays in the chat controller for the room's return.
    void ChatScene_KeepChatForReturn();
    // 1 when the line is a smiley word (sent, or refused within 3 s of the last), else 0.
    int32_t ChatScene_SendSmileyText(const std::vector<Text>& recipients, const Text& line);
    void ChatScene_WhisperModeStart(int32_t userId);
    void ChatScene_WhisperModeEnd();
    int32_t ChatScene_GetWhisperPartner() const { return m_WhisperPartner; }
    SGS_MessageBox* ChatScene_GetPickAllBox() const;
    void OnPickAllOwnItemsSelectedImplementation(const EVS_RecordT<int32_t>& record);

    // ---- pokes, edit mode, photos ----
    // Shows a poke whose asset is loaded between its two participants (with a notice when it is
    // for the own user from another user); the poke node is deleted in every case.
    void ChatScene_ShowPoke(SGD_Poke* poke);
    void OnPokeAssetTransferredImplementation(const EVS_RecordT<>& record);
    void OnRoomImageNotSetSelectedImplementation(const EVS_RecordT<int32_t>& record);
    void OnOverlaySnapshotCreatedImplementation(const EVS_RecordT<MOS_FileName>& record);
    // ---- the main menu's view ----
    void MainMenuApplet_HandleCommand(SGS_MenuCommand command, const Text& argument) override
    {
        ChatScene_HandleInput(command, argument);
    }
    void MainMenuApplet_GetEvents(SGS_MainMenuAppletEvents& out) override;
    int32_t MainMenuApplet_HasLogLines() const override { return ChatScene_HasChatMessages(); }
    int32_t MainMenuApplet_CanScroll(int32_t index) const override { return ChatScene_GetScrollState(index); }
    Text MainMenuApplet_RecallOwnLine(int32_t older) override { return ChatScene_GetOwnChatLine(older); }
    int32_t MainMenuApplet_IsRoomReady() const override { return (m_Flags & CS_SYNCHRONISED) ? 1 : 0; }
    int32_t MainMenuApplet_TakesRoomLines() override { return ChatScene_IsOnline(); }
    // Room controls are open once the room is synchronised.
    int32_t MainMenuApplet_GetControlPermission() override { return Applet_IsReady(); }
    int32_t MainMenuApplet_GetRoomId() const override { return ChatScene_GetSceneId(); }
    int32_t MainMenuApplet_HasOneShotCamera() const override { return (m_Flags & kOneShotCamera) ? 1 : 0; }
    void MainMenuApplet_ClearOneShotCamera() override { m_Flags &= ~kOneShotCamera; }
    void MainMenuApplet_EndWhisper() override { ChatScene_WhisperModeEnd(); }
    SGD_ChatSceneController* MainMenuApplet_GetRoomSession() const override { return ChatScene_GetRoomSession(); }

    // ---- what the login job asks of its applet ----
    RTTI_Node* RoomApplet_GetNode() override { return this; }
    Entry& RoomApplet_GetEntry() override { return m_Entry; }
    SGD_ChatSceneController* RoomApplet_GetSession() override { return ChatScene_GetRoomSession(); }
    void RoomApplet_Connect() override;
    void RoomApplet_LoggedIn(int32_t reconnect) override;
    int32_t RoomApplet_PlaceAtDoor(Text& position, float distance) override;
    void RoomApplet_PlaceAvatar(const Text& position) override;
    void RoomApplet_RemoveConnectingBox() override;
    void RoomApplet_Delete() override;
    bool RoomApplet_OpenRoomLogin(int32_t mode, int32_t priceFirst, int32_t priceSecond,
                                  THC_LoginAccess::Sources& sources) override;
    bool RoomApplet_OpenAccessWarning(EVS_EventT<int32_t>*& selected, RTTI_Node*& sender) override;

    // ---- handlers ----
    void OnConnectingBoxShownImplementation(const EVS_RecordT<>& record);
    void OnConnectingBoxSelectedImplementation(const EVS_RecordT<int32_t>& record);
    void OnChatHistoryStartImplementation(const EVS_RecordT<>& record);
    void OnChatHistoryReceivedImplementation(const EVS_RecordT<>& record);
    void OnChatMessageReceivedImplementation(const EVS_RecordT<>& record);
    void ChatScene_CheckPresenceOffline(const EVS_RecordT<>& record);
    void OnUserInputFocusSetImplementation(const EVS_RecordT<>& record);
    void OnUserInputFocusLostImplementation(const EVS_RecordT<>& record);
    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnOverlayClickedImplementation(const EVS_RecordT<>& record);
    void ChatScene_EnterAtLastDoor(const EVS_RecordT<>& record);
    void ChatScene_DeleteIfRequested(const EVS_RecordT<>& record);
    void ChatScene_ForwardNotification(const EVS_RecordT<int32_t>& record);
    void OnConnectionClosedImplementation(const EVS_RecordT<>& record);
    void OnGridSizeChangedImplementation(const EVS_RecordT<>& record);
    void OnArPosUpdateImplementation(const EVS_RecordT<int32_t, MAT_Vector3, MAT_Vector3>& record);
    // Items.
    void OnCacheItemBeginImplementation(const EVS_RecordT<int32_t>& record);
    void OnCacheItemEndImplementation(const EVS_RecordT<int32_t>& record);
    void OnItemAddedImplementation(const EVS_RecordT<int32_t>& record);
    void OnItemChangedImplementation(const EVS_RecordT<int32_t>& record);
    void OnItemRemovedImplementation(const EVS_RecordT<int32_t>& record);
    // Users.
    void OnUserAddedImplementation(const EVS_RecordT<int32_t>& record);
    void OnUserRemovedImplementation(const EVS_RecordT<int32_t>& record);
    void OnUserVisualAddedImplementation(const EVS_RecordT<int32_t>& record);
    void OnVisualCanBeRenderedImplementation(const EVS_RecordT<>& record);
    void OnVisualAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnVisualObstacleFailedImplementation(const EVS_RecordT<>& record);
    void OnRoomLinkActivatedImplementation(const EVS_RecordT<>& record);
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnPermissionsChangedImplementation(const EVS_RecordT<>& record);
    void OnItemLimitReachedImplementation(const EVS_RecordT<int32_t>& record);
    void OnErrorReceivedImplementation(const EVS_RecordT<int32_t, Text>& record);
    void OnBalloonMenuRootClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnWhisperButtonClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnBrowseImagesImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnScrollButtonsNeedUpdateImplementation(const EVS_RecordT<>& record);
    void OnBuddyDroppedImplementation(const EVS_RecordT<int32_t>& record);
    void OnItemDroppedOnTileImplementation(const EVS_RecordT<int32_t, MAT_Vector3, MAT_Vector3>& record);
    void OnMemberSelectedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnSceneEditModeOnOffImplementation(const EVS_RecordT<int32_t>& record);
    void OnMusicItemAddedImplementation(const EVS_RecordT<int32_t, Text>& record);
    void OnMusicItemRemovedImplementation(const EVS_RecordT<int32_t>& record);
    void OnPurchasePendingImplementation(const EVS_RecordT<int32_t>& record);
    void OnSceneFileUploadCompletedImplementation(const EVS_RecordT<int32_t, int32_t, Text>& record);
    void OnSceneFileUploadCompleted2Implementation(const EVS_RecordT<int32_t, int32_t, Text, Text>& record);
    void OnTranslationReceivedImplementation(const EVS_RecordT<Text, uint64_t, Text>& record);
    void OnBuddyIgnoreStateChangedImplementation(const EVS_RecordT<int32_t, int32_t>& record);
    void OnLinkDroppedImplementation(const EVS_RecordT<SGS_Member::PULL_TYPE, Text>& record);
    void OnAnimationStartedImplementation(
        const EVS_RecordT<const EMB_AnimationRequest*, const EMB_AnimationRequest*>& record);
    void OnGenericEventImplementation(const EVS_RecordT<JSN_Section*>& record);
    // Menu entries.
    void OnPokeButtonClickedImplementation(const EVS_RecordT<int32_t, int32_t>& record);
    void OnStopAnimationImplementation(const EVS_RecordT<>& record);
    void OnChatSceneItemMenuItemInfoImplementation(const EVS_RecordT<int32_t>& record);
    void OnChatSceneItemMenuItemInteractImplementation(const EVS_RecordT<int32_t>& record);
    void OnChatSceneItemMenuItemPickupImplementation(const EVS_RecordT<int32_t>& record);
    void OnItemSettingsClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnItemBuyClickedImplementation(const EVS_RecordT<SGD_ObjectTemplate*, SGS_ItemInfo::PAYMENT_TYPE>& record);
    void OnBuyItemSelectedImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowCameraNavigationImplementation(const EVS_RecordT<>& record);
    void OnAvatarMenuSendFileImplementation(const EVS_RecordT<>& record);
    void OnIgnoreUserClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnAutoTranslateToggledImplementation(const EVS_RecordT<int32_t>& record);
    void OnReportUserClickedImplementation(const EVS_RecordT<int32_t, uint64_t>& record);
    void OnKickUserClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnBanUserShortClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnBanUserLongClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnBanUserVeryLongClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnBuddyMenuSendFileImplementation(const EVS_RecordT<int32_t>& record);
    void OnTranslateTextImplementation(const EVS_RecordT<uint64_t, Text>& record);
    void OnSaveFileImplementation(const EVS_RecordT<Text, Text, Text>& record);
    void OnReportTextAbuseImplementation(const EVS_RecordT<int32_t, uint64_t, int32_t>& record);
    void OnReportPictureAbuseImplementation(const EVS_RecordT<int32_t, uint64_t>& record);
    void OnImageViewerSaveFileImplementation(const EVS_RecordT<Text, Text, Text>& record);

    // ---- events ----
    EVS_Event0<SGX_ChatScene, EVS_Tag::SceneInputFocusSet> SceneInputFocusSet;
    EVS_Event0<SGX_ChatScene, EVS_Tag::SceneConnectionEstablished> SceneConnectionEstablished;
    EVS_Event2<Text, Text, SGX_ChatScene, EVS_Tag::SceneConnectionFailed> SceneConnectionFailed;
    EVS_Event3<int32_t, Text, Text, SGX_ChatScene, EVS_Tag::SceneErrorReceived> SceneErrorReceived;
    EVS_Event0<SGX_ChatScene, EVS_Tag::ChatSceneSyncCompleteEvent> ChatSceneSyncCompleteEvent;
    EVS_Event1<Text, SGX_ChatScene, EVS_Tag::WhisperModeStart> WhisperModeStart;
    EVS_Event0<SGX_ChatScene, EVS_Tag::WhisperModeEnd> WhisperModeEnd;
    EVS_Event2<int32_t, int32_t, SGX_ChatScene, EVS_Tag::EnableMenuButton> EnableMenuButton;
    EVS_Event2<int32_t, int32_t, SGX_ChatScene, EVS_Tag::EnableRoomOption> EnableRoomOption;
    EVS_Event2<int32_t, int32_t, SGX_ChatScene, EVS_Tag::SetItemProgress> SetItemProgress;
    EVS_Event0<SGX_ChatScene, EVS_Tag::SetItemFilterOptionShowAll> SetItemFilterOptionShowAll;
    EVS_Event0<SGX_ChatScene, EVS_Tag::ChatMessageReceived> ChatMessageReceived;
    EVS_Event1<int32_t, SGX_ChatScene, EVS_Tag::NotificationReceived> NotificationReceived;
    EVS_Event2<Text, Text, SGX_ChatScene, EVS_Tag::ReplaceInputText> ReplaceInputText;
    EVS_Event1<int32_t, SGX_ChatScene, EVS_Tag::ChatSceneGetsDeleted> ChatSceneGetsDeleted;

    Entry m_Entry;
    // The stamp of the last cache begin; sent with the cache request.
    int32_t m_CacheNumber = 0;
    RTTI_Reference<SGS_RoomLogin> m_RoomLogin;
    RTTI_Reference<SGS_MessageBox> m_AccessWarning;
    RTTI_Reference<SGS_MessageBox> m_ConnectingBox;

    // The connection table's handlers, in connection order.
    enum ROOM_HANDLER : int32_t
    {
        RH_CONNECTION_CLOSED,
        RH_POKE,
        RH_PERMISSIONS,
        RH_USER_ADDED,
        RH_USER_REMOVED,
        RH_USER_VISUAL,
        RH_ITEM_ADDED,
        RH_ITEM_CHANGED,
        RH_ITEM_REMOVED,
        RH_SONG_LIMIT,
        RH_ANSWER_LIMIT,
        RH_ERROR,
        RH_MUSIC_ADDED,
        RH_MUSIC_REMOVED,
        RH_PURCHASE,
        RH_UPLOAD,
        RH_UPLOAD2,
        RH_TRANSLATION,
        RH_ENTER,
        RH_BALLOON,
        RH_CHAT_MESSAGE,
        RH_WHISPER,
        RH_BROWSE,
        RH_SCROLL,
        RH_BUDDY_DROPPED,
        RH_ITEM_DROPPED,
        RH_DELETE_REQUESTED,
        RH_KEYBOARD,
        RH_FOCUS_SET,
        RH_FOCUS_LOST,
        RH_PRESENCE,
        RH_PICKED,
        RH_SELECTED,
        RH_EDIT_MODE,
        RH_HISTORY_START,
        RH_HISTORY_END,
        RH_CACHE_BEGIN,
        RH_CACHE_END,
        RH_GRID_SIZE,
        RH_BOX_SHOWN,
        RH_BOX_SELECTED,
        RH_IGNORE_STATE,
        RH_NOTIFICATION,
        RH_ARC_POSITION,
        RH_RENDERABLE,
        RH_ASSET_EVENT,
        RH_OBSTACLE,
        RH_ROOM_LINK,
        RH_LINK_DROPPED,
        RH_OVERLAY,
        RH_ANIMATION_STARTED,
        RH_GENERIC_EVENT,
        RH_PICK_ALL,
        RH_ROOM_IMAGE,
        RH_POKE_ASSET,
        RH_OVERLAY_SNAPSHOT,
        RH_COUNT
    };
    EVS_HandlerTemplate<SGX_ChatScene>& ChatScene_GetHandler(ROOM_HANDLER which) { return m_Handlers[which]; }
    // The menus' and boxes' handlers, in their connection order.
    enum MENU_HANDLER : int32_t
    {
        MH_CAMERA_NAVIGATION,
        MH_STOP_ANIMATION,
        MH_AVATAR_SEND_FILE,
        MH_WHISPER,
        MH_POKE,
        MH_IGNORE,
        MH_AUTO_TRANSLATE,
        MH_REPORT_USER,
        MH_KICK,
        MH_BAN_SHORT,
        MH_BAN_LONG,
        MH_BAN_VERY_LONG,
        MH_BUDDY_SEND_FILE,
        MH_ITEM_INFO,
        MH_ITEM_PICKUP,
        MH_ITEM_INTERACT,
        MH_ITEM_SETTINGS,
        MH_ITEM_BUY,
        MH_BUY_SELECTED,
        MH_TRANSLATE_TEXT,
        MH_SAVE_FILE,
        MH_REPORT_TEXT,
        MH_REPORT_PICTURE,
        MH_VIEWER_SAVE_FILE,
        MH_COUNT
    };
    EVS_HandlerTemplate<SGX_ChatScene>& ChatScene_GetMenuHandler(MENU_HANDLER which)
    {
        return m_MenuHandlers[which];
    }

protected:
    // The scene that the access warning and the connecting box open in: the root applet's.
    virtual SGS_Scene* ChatScene_GetWindowScene() const { return ChatScene_GetRootScene(); }
    // The scene that the room login window opens in: the room's own; the root applet's while the
    // room has none yet (a login started from the connecting box).
    virtual SGS_Scene* ChatScene_GetLoginScene() const
    {
        SGS_Scene* room = Applet_GetScene();
        return room ? room : ChatScene_GetRootScene();
    }

private:
    // The root applet's scene; null without one.
    SGS_Scene* ChatScene_GetRootScene() const;
    // A new box of the name in the scene, kept in the reference, started with the message type at the
    // origin and brought to the front; null without scene or box.
    SGS_MessageBox* ChatScene_OpenFrontBox(SGS_Scene* scene, const char16_t* name, int32_t type,
                                           RTTI_Reference<SGS_MessageBox>& box);
    class SGX_AppletController* ChatScene_GetController() const;
    // Runs the step on the main thread while the login job waits; 0 when the job stopped waiting
    // first (the step then does nothing).
    int32_t ChatScene_RunOnMainThread(std::function<void()> step);
    void ChatScene_DeleteNode(DAB_Node* node);
    // Own user id from the presence client; -1 without one.
    static int32_t ChatScene_GetOwnUserId();
    void ChatScene_DisconnectAll();

    uint32_t m_Flags = CS_CREATED | CS_DECO_SHOWN | CS_UNUSED;
    float m_EntrySoundBase = -1.0f;
    float m_ConnectingStart = 0.0f;
    int32_t m_ItemsAnnounced = 0;
    int32_t m_AssetEvents = 0;
    int32_t m_WhisperPartner = 0;
    // Scene time of the last smiley sent.
    float m_LastSmileyTime = 0.0f;
    RTTI_Reference<SGS_MessageBox> m_PickAllBox;
    RTTI_Reference<SGS_MessageBox> m_RoomImageBox;
    // Set by each set-up; the first cache end after it announces the connection.
    int32_t m_AnnounceConnection = 0;
    RTTI_Reference<SGD_ChatSceneController> m_Session;
    RTTI_Reference<SGS_ChatScene> m_Overlay;
    RTTI_Reference<SGS_Menu> m_Menus[5];
    RTTI_Reference<SGS_NavigationEdit> m_EditNavigation;
    RTTI_Reference<SGS_NavigationUser> m_UserNavigation;
    RTTI_Reference<SGS_User> m_OwnAvatar;
    RTTI_Reference<SGS_Grid> m_Grid;
    RTTI_Reference<SGS_User> m_WhisperAvatar;
    RTTI_Reference<SGS_Overlay> m_PhotoOverlay;
    RTTI_Reference<SGS_Member> m_ImageViewer;
    EVS_HandlerTemplate<SGX_ChatScene> m_Handlers[RH_COUNT];
    EVS_HandlerTemplate<SGX_ChatScene> m_MenuHandlers[MH_COUNT];
    // Scene times (seconds) of the last poke sent and of the last link drop accepted.
    float m_LastPokeTime = 0.0f;
    float m_LastLinkTime = 0.0f;
    RTTI_Reference<SGS_MessageBox> m_PurchaseBox;
    RTTI_Reference<SGD_ObjectTemplate> m_PurchaseTemplate;
    // The type the purchase box was started with: 5 pays with the first currency, 4 the second.
    int32_t m_PurchaseBoxType = 0;
    // Last, so that it ends before the members its job uses.
    THT_ChatSceneLogin m_LoginThread;
};
