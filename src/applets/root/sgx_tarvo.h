// The root applet "tarvo-0": the client's session from the first frame to shutdown. It starts the
// login through the tray applet, builds the main menu when the presence login completes, shows the
// own avatar, opens web pages inside or outside the client, logs in again after a lost connection,
// uploads the crash files of an earlier run and tears the session down again. Main thread only,
// but for LoginCompleted, which the presence login thread fires.
#pragma once

#include "applets/service/sgx_active_applet.h"
#include "applets/sgx_applet.h"
#include "applets/sgx_root_view.h"
#include "asset/sga_asset.h"
#include "base/con_array.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/sgs_scene_pick.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_interface_controller.h"

#include <cstdint>
#include <vector>

class DAB_Node;
class SGS_ChatScene;
class SGS_Member;
class SGS_Menu;
class SGS_MaxiBrowser;
class SGS_FaceEditor;
class SGS_MessageBox;
class SGS_PopupEvents;
class SGS_Tarvo;
class SGS_UserGallery;
class SGA_File;
class SGI_SoundSample;
class SGX_AppletController;
class SGX_AppletPlacement;
class SGX_ChatScene;
class SGD_ChatSceneController;
class SGD_ObjectTemplate;
class SGD_User;
class SGX_ImageEditor;
class SGX_PresenceChat;
class SGX_Preview;
class SGX_SnapShot;
class SGX_SystemTray;
class SGX_ToolTip;
class SGX_Tutorial;
class SGX_User;

class SGX_Tarvo : public SGX_Applet, public SGX_RootView
{
    RTTI_DECLARE_CLASS(SGX_Tarvo)

public:
    enum : uint32_t
    {
        STATE_LOGGED_IN = 0x1,
        STATE_LOGOUT = 0x2,
        STATE_SERVER_ERROR = 0x4,
        STATE_CLIENT_STARTED = 0x8,
        STATE_STREAM = 0x10,
    };

    SGX_Tarvo();
    ~SGX_Tarvo() override;

    int32_t Applet_GetType() const override { return 0; }
    int32_t Applet_GetDeleteOrder() const override { return 2; }
    // The base's stop, the placement destroyed, then the reset.
    void Applet_Stop() override;
    // 1 beat per second: the auto-login while disconnected; 5 per second: the scheduler switch.
    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    // Once, by the applet controller: viewer mode or the placement, tooltip and tray applets and
    // the first login.
    void Tarvo_Start();
    // Tears the session down; the root, tray and tooltip applets stay.
    void Tarvo_Reset();
    // The canvas under the main menu becomes the main canvas; else the current one, else the first.
    void Tarvo_UpdateMainCanvas();

    // ---- login cycle ----
    void Tarvo_StartLogin(int32_t retry);
    // The box that tells of a lost connection while the client logs in again; the login's completion
    // removes it.
    void Tarvo_ShowConnectionLost();
    void Tarvo_StartClient();
    void Tarvo_FinishStart();
    // Starts the upload of one crash file (listDumps 1: the dumps on disk listed first); 1 while
    // an upload runs whose result is to be awaited.
    int32_t Tarvo_UploadCrashReport(int32_t listDumps);
    // The steps of the login completion after its disconnections: on the main thread.
    void Tarvo_CompleteLogin();

    // ---- main view ----
    // Makes the main menu, the placement, the interface controller and the snapshot applet follow
    // the applet; flag 0 only lets the placement release it.
    void Tarvo_ApplyCurrentApplet(SGX_Applet* applet, int32_t flag);
    // The placed applet's scene glides to the offset (canvas units), every other one to (0, 0).
    void Tarvo_ShiftAppletScenes(const MAT_Vector2& offset);
    // The process-wide member that takes the mouse input for itself (none clears it).
    void Tarvo_SetExclusiveInputMember(DAB_Node* node);

    // A text balloon of the popup manager under the key (a room's "show_text" push passes the low
    // 32 bits of its transaction id); a newer text of the key replaces the older one. The key.
    int32_t Tarvo_ShowTextEvent(const Text& text, int32_t key);

    // ---- rooms ----
    // Enters the room (-1: the last room of the room history); one room applet at a time.
    void Tarvo_CreateChatScene(int32_t roomId, const Text& token, const Text& serverAddress,
                               const PIG_Point* position);
    // Shows the own avatar when no room or chat applet but the one left out remains, else hides it.
    void Tarvo_UpdateUserApplet(SGX_Applet* leaveOut);
    // The buddy id of a private chat applet's node name ("presencechat-<id>"); 0 without digits.
    static int32_t Tarvo_GetBuddyIdFromName(const MOS_StringTemp& nodeName);

    // ---- music streams ----
    // 1 when the sample took the stream or file at once; 0 otherwise and for a playlist, which
    // plays once downloaded.
    int32_t Tarvo_PlayStream(const Text& address);
    void Tarvo_StreamStarted();
    void Tarvo_StopStream();

    // ---- private chats ----
    // Creates and starts the private chat applet of the buddy ("presencechat-<id>"), or reopens
    // the one that exists and is not being deleted; null when none could be made.
    SGX_PresenceChat* Tarvo_CreatePresenceChat(int32_t buddyId, int32_t closeOnQuit, const PIG_Point* position);
    // A request to show a buddy's avatar with its set-up text: kept for the buddy's chat unless
    // that chat is the active applet, then the presence client observes the user.
    void Tarvo_ShowBuddyAvatar(int32_t userId, const Text& setupText);
    // The overlay's ScrollButtonsNeedUpdate refreshes the chat scroll buttons' states.
    void Tarvo_ConnectScrollButtons(SGS_ChatScene* overlay);
    void Tarvo_DisconnectScrollButtons(SGS_ChatScene* overlay);
    // The current private chat's three scroll states, as the main menu's buttons show them.
    int32_t m_ChatScrollButtons[3] = {0, 0, 0};
    // The one context menu of the root applet, of the kind (0 the avatar menu, 1 the buddy menu,
    // 2 the room buddy menu, 3 the room item menu, 4 the balloon menu, 5 the generic menu): the
    // current one is deleted, then the window "0" of the kind's class is made anew in this applet's
    // scene and becomes the current one. Null for another kind, without scene, or for a kind whose
    // class is not registered.
    SGS_Menu* Tarvo_CreateContextMenu(int32_t kind);
    SGS_Menu* Tarvo_GetCurrentContextMenu() const;
    // The one item information window "0" of the template: under the parent window at its screen
    // position and attached to it, or in this applet's scene at the mouse (the zero point without
    // a pointer scene); started, then in front without focus.
    void Tarvo_CreateItemInfo(DAB_Node* templateNode, DAB_Node* data, SGD_ChatSceneController* room,
                              SGS_Menu* parent);
    // The one user gallery on the tab (0 animations, 1 smileys, 2 outfits, 3 items), opened when
    // closed; with toggle an open gallery on that tab closes instead. An item id other than -1
    // flashes that entry; with -1 the gallery's item information window goes.
    void Tarvo_CreateUserGallery(uint32_t tab, int32_t toggle, int32_t itemId);
    // With the own-avatar applet only: the open image editor goes, then one is made for the item
    // (none only closes).
    void Tarvo_ShowImageEditor(DAB_Node* item);

    // The preview applet "previewapplet", made and started once; its main-menu tab (id 0, titled
    // by the data child "previewtabname") added or refreshed; then shown as the active applet
    // (flag non-zero: with loading progress). Null when the applet could not be made.
    SGX_Preview* Tarvo_ShowPreview(int32_t flag, const JSN_Section* animationRequest);
    SGX_Preview* Tarvo_GetPreview() const;

    SGS_Menu* Tarvo_GetMainMenu() const;
    // The room chat field's line held while the world is away (empty once the room is back).
    const Text& Tarvo_GetHeldRoomLine() const { return m_HeldRoomLine; }
    SGX_ActiveApplet* Tarvo_GetActiveApplet() { return &m_ActiveApplet; }
    // The applet that the main menu, the placement and the interface controller follow now.
    SGX_Applet* Tarvo_GetCurrentApplet() const { return m_CurrentApplet.Get(); }

    // ---- the root view ----
    SGS_Scene* RootView_GetScene() const override { return Applet_GetScene(); }
    SGS_Menu* RootView_GetMainMenu() const override { return Tarvo_GetMainMenu(); }
    SGX_Applet* RootView_GetCurrentApplet() const override { return Tarvo_GetCurrentApplet(); }
    SGS_Menu* RootView_CreateContextMenu(int32_t kind) override { return Tarvo_CreateContextMenu(kind); }
    void RootView_UpdateScrollButtons() override { OnScrollButtonsNeedUpdateImplementation(EVS_RecordT<>{}); }
    void RootView_ConnectScrollButtons(SGS_ChatScene* overlay) override
    {
        Tarvo_ConnectScrollButtons(overlay);
    }
    void RootView_DisconnectScrollButtons(SGS_ChatScene* overlay) override
    {
        Tarvo_DisconnectScrollButtons(overlay);
    }
    SGX_AppletPlacement* Tarvo_GetAppletPlacement() const { return m_AppletPlacement; }
    const Text& Tarvo_GetAutoLoginToken() const { return m_AutoLoginToken; }

    // ---- handlers: the login cycle ----
    void OnLoginCompletedPRCImplementation(const EVS_RecordT<>& record);
    void OnConnectionClosedImplementation(const EVS_RecordT<>& record);
    void OnErrorReceivedImplementation(const EVS_RecordT<int32_t, Text>& record);
    void OnLoginErrorImplementation(const EVS_RecordT<Text>& record);
    void OnAutoLoginReceivedImplementation(const EVS_RecordT<Text>& record);
    void OnSelectedDoubleLoginImplementation(const EVS_RecordT<int32_t>& record);
    void OnMaxiBrowserShownHiddenImplementation(const EVS_RecordT<int32_t>& record);
    void OnMaxiBrowserGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnSecondPassedImplementation(const EVS_RecordT<>& record);
    // While the world is away (no main menu, the room to be entered again): text typed joins the
    // held room line and Backspace takes its last character back.
    void OnHeldLineKeysImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnCrashDumpUploadSuccessImplementation(const EVS_RecordT<Text>& record);
    void OnCrashDumpUploadFailureImplementation(const EVS_RecordT<>& record);
    void OnRequestLogoutImplementation(const EVS_RecordT<>& record);
    void OnSceneCallsPerSecond1Implementation(const EVS_RecordT<>& record);
    void OnSceneCallsPerMinute8Implementation(const EVS_RecordT<>& record);
    // ---- handlers: web pages ----
    void OnOpenInWebBrowserSecureImplementation(const EVS_RecordT<Text, int32_t>& record);
    void OnOpenTarvoWebsiteInWebBrowserImplementation(const EVS_RecordT<Text, int32_t>& record);
    void OnShowHideWebBrowserImplementation(const EVS_RecordT<int32_t>& record);
    void OnHideWebBrowserImplementation(const EVS_RecordT<>& record);
    void OnFocusWebBrowserImplementation(const EVS_RecordT<>& record);
    void OnSelectedOpenExternalWebsiteImplementation(const EVS_RecordT<int32_t>& record);
    void OnMaxiBrowserOpenedClosedImplementation(const EVS_RecordT<int32_t>& record);
    void OnUpdateBrowserControlsImplementation(const EVS_RecordT<int32_t, int32_t, int32_t>& record);
    // ---- handlers: main view and chats ----
    void OnAppletChangedImplementation(const EVS_RecordT<SGX_Applet*>& record);
    void OnObserveUserStartImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowBuddyAvatarImplementation(const EVS_RecordT<int32_t, Text>& record);
    void OnShowObjectInfoImplementation(const EVS_RecordT<DAB_Node*, SGD_ChatSceneController*, SGS_Menu*>& record);
    void OnShowTemplateInfoImplementation(const EVS_RecordT<DAB_Node*, SGS_Menu*>& record);
    void OnShowUserGalleryImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowWebShopImplementation(const EVS_RecordT<Text>& record);
    void OnShowSnapshotMenuImplementation(const EVS_RecordT<Text>& record);
    // The face editor: a toggle, the check after it hid itself and the answer to its question.
    void OnShowFaceEditorImplementation(const EVS_RecordT<>& record);
    void OnFaceEditorHiddenImplementation(const EVS_RecordT<>& record);
    void OnSelectedAvatarImageNotSetImplementation(const EVS_RecordT<int32_t>& record);
    SGS_FaceEditor* Tarvo_GetFaceEditor() const;
    // 1 until the first close of the face editor in the run.
    static int32_t& GetAvatarImageCheckPending();
    void OnShowSnapshotMenuWithImageImplementation(const EVS_RecordT<MOS_FileName>& record);
    void OnShopRequestReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowNickPageImplementation(const EVS_RecordT<Text>& record);
    void OnShowRoomInfoImplementation(const EVS_RecordT<int32_t>& record);
    void OnReportViolationImplementation(
        const EVS_RecordT<SGI_InterfaceController::ABUSE_REPORT_TYPE, uint64_t, int32_t, int32_t>& record);
    void OnShowLinkEditImplementation(const EVS_RecordT<DAB_Node*>& record);
    void OnShowUserGalleryTogglingImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowAnimInUserGalleryImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowSmileyInUserGalleryImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowOutfitInUserGalleryImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowItemInUserGalleryImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowImageEditorImplementation(const EVS_RecordT<DAB_Node*>& record);
    // ---- handlers: gifts ----
    // Kind 0 an own animation, 1 an inventory item, by id.
    void OnGiveExistingImplementation(const EVS_RecordT<int32_t, int32_t, SGD_User*>& record);
    void OnGiveNewImplementation(const EVS_RecordT<SGD_ObjectTemplate*, SGD_User*>& record);
    void OnSelectedItemGiveImplementation(const EVS_RecordT<int32_t>& record);
    void OnGiveObjectGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnGiveRecipientPresenceStateChangedImplementation(const EVS_RecordT<>& record);
    void OnChatSessionStartedImplementation(const EVS_RecordT<int32_t>& record);
    void OnChatSessionStoppedImplementation(const EVS_RecordT<>& record);
    void OnPresenceChatInputFocusSetImplementation(const EVS_RecordT<>& record);
    void OnScrollButtonsNeedUpdateImplementation(const EVS_RecordT<>& record);
    void OnPresenceChatStateChangedImplementation(const EVS_RecordT<DAB_Node*>& record);
    void OnAppletGetsDeletedImplementation(const EVS_RecordT<SGX_Applet*>& record);
    // ---- handlers: rooms ----
    void OnRoomEnterAdviceImplementation(const EVS_RecordT<int32_t>& record);
    void OnSceneConnectionEstablishedImplementation(const EVS_RecordT<>& record);
    void OnChatSceneInputFocusSetImplementation(const EVS_RecordT<>& record);
    // ---- handlers: main-menu tabs and the background ----
    void OnTarvoMenuUserTabClickedImplementation(const EVS_RecordT<>& record);
    void OnTarvoMenuSceneTabClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnTarvoMenuSceneTabClosedImplementation(const EVS_RecordT<int32_t>& record);
    void OnTarvoMenuChatTabClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnTarvoMenuChatTabClosedImplementation(const EVS_RecordT<int32_t>& record);
    void OnBackGroundPickedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE>& record);
    // ---- handlers: requests ----
    void OnChatRequestReceivedImplementation(const EVS_RecordT<Text>& record);
    void OnEquipItemRequestReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnRoomInvitationClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnSceneRequestReceivedImplementation(const EVS_RecordT<Text, int32_t, MAT_Vector2*>& record);
    void OnPlayAnimRequestReceivedImplementation(const EVS_RecordT<int32_t, Text, int32_t>& record);
    void OnToFrontReceivedImplementation(const EVS_RecordT<>& record);
    void OnTryItemRequestReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnTryAnimRequestReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnPreviewAvatarSetAnimImplementation(const EVS_RecordT<Text>& record);
    // Only for a template of the preview shop.
    void OnPreviewAvatarSetOutfitImplementation(const EVS_RecordT<int32_t>& record);
    void OnTrayIconButtonDownImplementation(const EVS_RecordT<int, PIG_Point>& record);
    // ---- handlers: music ----
    void OnMusicRequestImplementation(const EVS_RecordT<SGX_Applet*, int32_t, Text>& record);
    void OnStreamFileAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnPlaylistStoppedImplementation(const EVS_RecordT<>& record);
    void OnShowWebBrowserImplementation(const EVS_RecordT<SGS_BrowserParams>& record);
    // The browser window of the parameters' kind and window number, deleted.
    void OnDeleteWebBrowserImplementation(const EVS_RecordT<SGS_BrowserParams>& record);
    // Handlers whose work comes with the rooms, windows, gifts and music of the root applet; they
    // are connected and do nothing yet.
    template <class R> void OnLaterImplementation(const R&) {}

    // The table's handler members, by row.
    enum HANDLER : int32_t
    {
        // presence controller
        TH_LOGIN_COMPLETED,
        TH_CONNECTION_CLOSED,
        TH_ERROR_RECEIVED,
        TH_OBSERVE_USER_START,
        TH_ROOM_ENTER_ADVICE,
        // tray applet
        TH_LOGIN_ERROR,
        // interface controller, at the login start
        TH_AUTO_LOGIN_RECEIVED,
        TH_OPEN_IN_WEB_BROWSER_SECURE,
        TH_OPEN_TARVO_WEBSITE,
        TH_SHOW_HIDE_WEB_BROWSER,
        TH_HIDE_WEB_BROWSER,
        TH_FOCUS_WEB_BROWSER,
        // interface controller, at the post-login start and the login completion
        TH_BACK_GROUND_PICKED,
        TH_SHOW_BUDDY_AVATAR,
        TH_SHOW_USER_GALLERY,
        TH_SHOW_USER_GALLERY_TOGGLING,
        TH_SHOW_ANIM_IN_USER_GALLERY,
        TH_SHOW_SMILEY_IN_USER_GALLERY,
        TH_SHOW_OUTFIT_IN_USER_GALLERY,
        TH_SHOW_ITEM_IN_USER_GALLERY,
        TH_SHOW_FACE_EDITOR,
        TH_SHOW_ROOM_INFO,
        TH_ROOM_INVITATION_CLICKED,
        TH_SHOW_NICK_PAGE,
        TH_SHOW_WEB_SHOP,
        TH_SHOW_SNAPSHOT_MENU,
        TH_SHOW_SNAPSHOT_MENU_WITH_IMAGE,
        TH_PRESENCE_CHAT_STATE_CHANGED,
        TH_SHOW_OBJECT_INFO,
        TH_SHOW_TEMPLATE_INFO,
        TH_SHOW_IMAGE_EDITOR,
        TH_GIVE_EXISTING,
        TH_GIVE_NEW,
        TH_SCENE_REQUEST_RECEIVED,
        TH_SHOW_LINK_EDIT,
        TH_SHOW_WEB_BROWSER,
        TH_DELETE_WEB_BROWSER,
        TH_PREVIEW_AVATAR_SET_ANIM,
        TH_PREVIEW_AVATAR_SET_OUTFIT,
        TH_REPORT_VIOLATION,
        TH_CRASH_DUMP_UPLOAD_SUCCESS,
        TH_CRASH_DUMP_UPLOAD_FAILURE,
        // named pipe
        TH_CHAT_REQUEST_RECEIVED,
        TH_SHOP_REQUEST_RECEIVED,
        TH_TRY_ITEM_REQUEST_RECEIVED,
        TH_TRY_ANIM_REQUEST_RECEIVED,
        TH_EQUIP_ITEM_REQUEST_RECEIVED,
        TH_PLAY_ANIM_REQUEST_RECEIVED,
        TH_TO_FRONT_RECEIVED,
        // applet controller
        TH_MUSIC_REQUEST,
        TH_APPLET_GETS_DELETED,
        // global events
        TH_REQUEST_LOGOUT,
        // main menu
        TH_MENU_USER_TAB_CLICKED,
        TH_MENU_SCENE_TAB_CLICKED,
        TH_MENU_SCENE_TAB_CLOSED,
        TH_MENU_CHAT_TAB_CLICKED,
        TH_MENU_CHAT_TAB_CLOSED,
        // own scene
        TH_SCENE_CALLS_PER_SECOND_1,
        TH_SECOND_PASSED,
        TH_SCENE_CALLS_PER_MINUTE_8,
        // keys typed while the room waits for its return
        TH_HELD_LINE_KEYS,
        // tray icon, active applet
        TH_TRAY_ICON_BUTTON_DOWN,
        TH_APPLET_CHANGED,
        // private chats
        TH_CHAT_SESSION_STARTED,
        TH_CHAT_SESSION_STOPPED,
        TH_PRESENCE_CHAT_INPUT_FOCUS_SET,
        TH_SCROLL_BUTTONS,
        // room applets
        TH_SCENE_CONNECTION_ESTABLISHED,
        TH_CHAT_SCENE_INPUT_FOCUS_SET,
        // music: the playlist download and the sample's playlist end
        TH_STREAM_FILE_ASSET,
        TH_PLAYLIST_STOPPED,
        // large browser panel
        TH_MAXI_BROWSER_SHOWN_HIDDEN,
        TH_MAXI_BROWSER_GETS_DELETED,
        TH_MAXI_BROWSER_OPENED_CLOSED,
        TH_UPDATE_BROWSER_CONTROLS,
        // message boxes
        TH_SELECTED_DOUBLE_LOGIN,
        TH_SELECTED_OPEN_EXTERNAL_WEBSITE,
        // the gift box: the gift's and the recipient's deletion, the recipient's presence, the box
        TH_GIVE_OBJECT_DELETED,
        TH_GIVE_RECIPIENT_DELETED,
        TH_GIVE_RECIPIENT_PRESENCE_STATE,
        TH_SELECTED_ITEM_GIVE,
        // the face editor (sgx_tarvo_face.cpp)
        TH_FACE_EDITOR_HIDDEN,
        TH_SELECTED_AVATAR_IMAGE_NOT_SET,
        TARVO_HANDLER_COUNT,
    };
    // For tests: how many events the row's handler member is connected to now.
    int32_t Tarvo_GetConnectionCount(HANDLER row) const;

    // The crash dumps still to upload.
    const CON_Array1D<MOS_FileName>& Tarvo_GetCrashDumpFiles() const { return m_CrashDumpFiles; }
    // For tests: the welcome page opens once per run.
    static void Tarvo_ResetWelcomeFlag();

    // Bit 0x1 logged in, 0x2 logout or error 212, 0x4 errors 210 and 211, 0x8 post-login start
    // done, 0x10 a music stream plays.
    uint32_t m_State = 0;
    SGX_ActiveApplet m_ActiveApplet;
    RTTI_Reference<SGS_Tarvo> m_MainMenu;
    RTTI_Reference<SGS_MessageBox> m_MessageBox;
    RTTI_Reference<SGS_MaxiBrowser> m_MaxiBrowser;
    RTTI_Reference<SGX_User> m_UserApplet;
    RTTI_Reference<SGX_SystemTray> m_SystemTrayApplet;
    RTTI_Reference<SGX_SnapShot> m_SnapShotApplet;
    RTTI_Reference<SGS_PopupEvents> m_PopupEvents;
    RTTI_Reference<SGX_ToolTip> m_ToolTipApplet;
    RTTI_Reference<SGX_Tutorial> m_TutorialApplet;
    RTTI_Reference<SGS_MessageBox> m_ExternalWebsiteBox;
    Text m_ExternalUrl;
    int32_t m_SecondCounter = 0;
    // 1 when a room was open as the presence connection was lost: the next login's start enters the
    // last room of the history again.
    int32_t m_ReenterRoom = 0;
    // The room chat field's line as the presence connection was lost: the main menu of the next
    // login gets it back as the room is entered again.
    Text m_HeldRoomLine;
    // At most this many characters, as the room chat field takes.
    static constexpr int32_t kHeldRoomLineMaxChars = 256;
    int32_t m_CrashReportStarted = 0;
    int32_t m_StreamId = 0;
    int32_t m_Resetting = 0;
    // The preview applet "previewapplet" while it exists.
    RTTI_Reference<SGX_Applet> m_PreviewApplet;
    RTTI_Reference<SGS_UserGallery> m_UserGallery;
    RTTI_Reference<SGX_ImageEditor> m_ImageEditorApplet;
    // The open "itemgive" box with its gift (an inventory item or animation, or the template of a
    // new one) and recipient.
    RTTI_Reference<SGS_MessageBox> m_ItemGiveBox;
    RTTI_Reference<DAB_Node> m_GiveObject;
    RTTI_Reference<SGD_ObjectTemplate> m_GiveTemplate;
    RTTI_Reference<SGD_User> m_GiveRecipient;
    // The face editor "0" of the own scene and the question after its close.
    RTTI_Reference<SGS_FaceEditor> m_FaceEditor;
    RTTI_Reference<SGS_MessageBox> m_AvatarImageBox;
    // The music stream: its sample, the playlist file being downloaded and the requesting applet.
    RTTI_Reference<SGI_SoundSample> m_StreamSample;
    RTTI_Reference<SGA_File> m_StreamFile;
    RTTI_Reference<SGX_Applet> m_StreamApplet;

private:
    // Connects a row of the table; 0 without sender.
    template <class S, class... A, class H>
    int32_t Connect(HANDLER row, S* sender, EVS_EventT<A...>& event, void (SGX_Tarvo::*handler)(const H&));
    void Disconnect(HANDLER row);
    void Tarvo_ConnectSession();
    // The auto-login query appended to a copy of the address (none when it holds all four keys).
    Text Tarvo_WithAutoLogin(const Text& address) const;
    // Opens the address with the user's own browser.
    void Tarvo_OpenExternal(const Text& address);
    void Tarvo_DeleteNode(DAB_Node* node);
    void Tarvo_SetBuddyOnlineNotifications(int32_t value);
    // The gift box's four handler members disconnected.
    void Tarvo_DisconnectGive();
    // The gift box shown for the texts and picture, where the replaced box stood (type 21 for
    // an owned gift, 22 for a new one), with its handlers.
    void Tarvo_OpenGiveBox(int32_t type, const std::vector<Text>& texts, const Text& picture);
    // The handlers disconnected, the references cleared and the box deleted.
    void Tarvo_CancelGive(int32_t immediate);
    // The private chat applet of the buddy; null when there is none.
    SGX_PresenceChat* FindPresenceChat(int32_t buddyId);
    // The room applet of the room id; null when there is none.
    SGX_ChatScene* FindChatScene(int32_t roomId);
    // Adds or refreshes the buddy's chat tab on the main menu.
    void Tarvo_AddBuddyChatTab(const SGD_User& buddy);
    // Stops the current sample and takes a new one from the sound system (none while sound is off).
    void Tarvo_NewStreamSample();

    SGX_AppletPlacement* m_AppletPlacement = nullptr;
    Text m_AutoLoginToken;
    CON_Array1D<MOS_FileName> m_CrashDumpFiles;
    RTTI_Reference<SGS_Menu> m_ContextMenu;
    RTTI_Reference<SGX_Applet> m_CurrentApplet;
    EVS_HandlerTemplate<SGX_Tarvo> m_Handlers[TARVO_HANDLER_COUNT];
};

template <class S, class... A, class H>
int32_t SGX_Tarvo::Connect(HANDLER row, S* sender, EVS_EventT<A...>& event, void (SGX_Tarvo::*handler)(const H&))
{
    if (!sender) return 0;
    return EVS_Connect(event, sender, this, m_Handlers[row],
                       static_cast<void (SGX_Tarvo::*)(const EVS_RecordT<A...>&)>(handler));
}
