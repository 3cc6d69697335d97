// The main menu: one scene window from the end of the presence login until logout with the menu
// bar and its drop-down menus, the tabs of the own avatar, the current room and the private chats,
// the chat input area with the quick-pick strip beside it, the user's statistics, the room history,
// the chat-radar countdown, the browser controls and the room view's scroll and edit buttons.
// One class in a few files: window, tabs, options, displays. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "base/mos_string.h"
#include "picture/pig_bitmap.h"
#include "runtime/evs_event.h"
#include "ui/usi_node_edit.h"
#include "windows/mainmenu/sgs_main_menu_applet.h"
#include "windows/mainmenu/sgs_mini_gallery.h"
#include "windows/sgs_menu.h"

#include <cfloat>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

class DAB_Node;
class SGP_Room;
class SGS_MessageBox;
class SGS_RoomPopups;
class USI_Node_Edit;
class USI_Node_Menu;
class OS_InputMessage;
class SGS_CameraNavigation;

namespace EVS_Tag
{
struct SceneEditButtonClicked;
struct TarvoMenuUserTabClicked;
struct TarvoMenuSceneTabClicked;
struct TarvoMenuSceneTabClosed;
struct TarvoMenuChatTabClicked;
struct TarvoMenuChatTabClosed;
struct TarvoCameraNavigationMenuOnOff;
} // namespace EVS_Tag

class SGS_Tarvo : public SGS_Menu, public SGS_DragItem
{
    RTTI_DECLARE_CLASS(SGS_Tarvo)

public:
    using Text = MOS_StringT<24, 1>;

    // The stateful buttons; each stands for the control of its name (kButtonNames).
    enum TARVO_BUTTON : int32_t
    {
        CHAT_INFO = 0,
        CHAT_SCROLL_UP = 1,
        CHAT_SCROLL_DOWN = 2,
        CHAT_SCROLL_END = 3,
        ROOM_SCROLL_UP = 4,
        ROOM_SCROLL_DOWN = 5,
        ROOM_SCROLL_END = 6,
        EDIT_MODE = 7,
        UNDO = 8,
        REDO = 9,
        PICK_ITEM = 10,
        REMOVE_ITEM = 11,
        LINK = 12,
        GRID = 13,
        MAGNET = 14,
        GROUP = 15,
        USER_TAB = 16,
        SCENE_TAB = 17,
        HD = 18,
        HD_BROKEN = 19,
        NO_BUTTON = 20,
    };
    enum TARVO_BUTTON_STATE : int32_t
    {
        BS_ENABLE = 0,
        BS_DISABLE = 1,
        BS_SELECT = 2,
        BS_DESELECT = 3,
    };
    static const char16_t* const kButtonNames[20];

    // One chat tab in strip order.
    struct ChatTab
    {
        Text name;
        Text text;
        int32_t flashing = 0;
        // 0 default male, 1 default female, 2 requested file, 3 file shown, 4 shop.
        int32_t pictureKind = 0;
        RTTI_Reference<SGA_Asset> picture;

        ChatTab() = default;
        ChatTab(const ChatTab& other) { *this = other; }
        ChatTab& operator=(const ChatTab& other)
        {
            name = other.name;
            text = other.text;
            flashing = other.flashing;
            pictureKind = other.pictureKind;
            picture.Reference_Assign(other.picture.Get());
            return *this;
        }
    };

    SGS_Tarvo();
    ~SGS_Tarvo() override;

    // ---- window ----
    void Tarvo_Start();
    // A DAB_Node that is an applet (SGS_MainMenuApplet); others are refused with a warning.
    void Tarvo_SetCurrentApplet(DAB_Node* applet);
    void Tarvo_SetCurrentRoom(int32_t roomId);
    void Tarvo_SetButtonState(int32_t button, int32_t state);
    void Tarvo_ShowWindow(const Text& name, int32_t show);
    int32_t Tarvo_OpenMenu(USI_Node_Menu* menu);
    int32_t Tarvo_CloseMenu(int32_t delayed);
    // The layout's notifications turned into commands; 0 consumes the notification, 1 passes it on.
    int32_t ProcessNotificationEvent(USI_NotificationEvent& event) override;
    // Watches the menu window's raw keys and presses; always 1.
    int32_t ProcessInputEvent(USI_InputEvent& event) override;
    void Tarvo_SetViewMode(int32_t mode);
    void Tarvo_UpdateBackSwitch();
    void Tarvo_UpdateScrollButtons();
    void Tarvo_EnableChatEdit(int32_t on);
    void Tarvo_EnableRoomControls(int32_t on);
    // What the room chat field held before a lost connection reset the menu: the field holds it again.
    void Tarvo_RestoreRoomLine(const Text& line);
    void Tarvo_SetUserTabText(const Text& text);
    static int32_t Tarvo_SetStateOf(USI_Node* node, const Text& animatorName, int32_t state);
    void Tarvo_SetBitmapPicture(const Text& bitmapName, const PIG_Bitmap32* picture);
    void Tarvo_GetRoomPopupsOffset(PIG_Point& out);
    // The screen's part, in pixels, that the menu's rows leave to the windows over the room: the whole
    // width below the tab row and above the strip's row, kept free whether the strip shows or not.
    PIG_Rectangle Tarvo_GetRoomArea() const;
    // The running main menu's room area; the whole screen where none runs.
    static PIG_Rectangle GetStaticRoomArea();
    void Tarvo_FocusInput(int32_t reason);

    // ---- tabs ----
    void Tarvo_AddChatTab(int32_t chatId, const Text& text, const Text& pictureText, int32_t position);
    void Tarvo_SelectTab(const Text& name);
    int32_t Tarvo_FindChatTab(const Text& name) const;
    void Tarvo_ScrollTabIntoView(const Text& name);
    void Tarvo_SetChatTabFlashing(int32_t chatId, int32_t flashing);
    int32_t Tarvo_IsAnyTabFlashing() const;
    Text Tarvo_RemoveFromTabHistory(const Text& name);
    void Tarvo_CloseChatTab(int32_t chatId);
    // Takes the chat tab away without the close's events (its chat is gone).
    void Tarvo_RemoveChatTab(int32_t chatId);
    void Tarvo_CloseRoomTab();
    void Tarvo_UpdateRoomTab(SGP_Room* room);
    // The room tab's name and tool tip; beside the close cross a long name is cut with an ellipsis.
    void Tarvo_SetRoomTabName(const Text& name);
    void Tarvo_RefreshTabs();
    // The tab list's slots brought up to date; the template they are cloned from, which stands
    // where the first slot does, holds no tab: it draws nothing and takes no click.
    static void Tarvo_UpdateTabSlots(USI_Node_ListBox* box);
    // As many tab slots as fit between the bar's chat tabs and the window's right edge (left of the
    // full-screen button there), at most the layout's number: the strip scrolls through the rest.
    void Tarvo_FitTabSlots(USI_Node_ListBox* box);
    void Tarvo_SetWhisperTarget(int32_t on, const Text& name);
    void Tarvo_PlaceRoomChatText(const MAT_Vector3& position, const MAT_Vector2& size);
    void Tarvo_RecallChatInput(int32_t direction, USI_Node_Edit* edit);

    // ---- options ----
    void Tarvo_SetOption(int32_t option, int32_t value);
    void Tarvo_UpdateStatusMenu(int32_t state);
    void Tarvo_SetRoomOption(int32_t option, int32_t checked);
    void Tarvo_EnableRoomOptionsMenuItem(int32_t item, int32_t on);
    void Tarvo_SetVolume(int32_t channel, float value);

    // ---- displays ----
    void Tarvo_UpdateUserStats();
    void Tarvo_UpdateRoomHistory();
    void Tarvo_UpdateChatRadarCountdown(int32_t clearFirst);
    void Tarvo_UpdateGalleryButtons();
    void Tarvo_UpdateLayout();
    // Lays the menu bar's buttons out as the layout places them, icons and captions, where that row
    // fits between the window's left edge and the user's counters on the bar's row; otherwise packs
    // the icons alone from the left edge (the captions hidden, the tool tips name the buttons).
    void Tarvo_PlaceMenuBar(float width, float height);
    // Moves the tab bar right, where needed, so that it starts beside the open large browser panels'
    // title rows rather than over them, and fits the chat tabs to the room left beside it.
    void Tarvo_PlaceTabBar();
    void Tarvo_PlaceFullScreenButton();
    // Places the browser controls beside the open large browser panels, below the tab bar.
    void Tarvo_PlaceBrowserControls();
    // The union of the browser controls' click areas on screen; 0 when none of them is found.
    int32_t Tarvo_BrowserControlsExtent(PIG_Rectangle& extent);
    // on: a large browser panel is open (it shares the main menu's draw order).
    void Tarvo_ShowBrowserControls(int32_t on);
    // The screen box of the browser controls while a panel holds them open; empty otherwise.
    PIG_Rectangle Tarvo_GetBrowserControlsRect();
    void Tarvo_ShowLoadDjBrowserButton(int32_t on);
    void Tarvo_SetBrowserNavigation(int32_t loadingState, int32_t canGoBack, int32_t canGoForward);
    void Tarvo_RequestRestart();

    // ---- drags from the strip and class properties ----
    int32_t Tarvo_CanStartDrag() const;
    int32_t Tarvo_GetDragKind() const;
    bool Tarvo_FillDragData(SGS_PullRecord& record) const;
    int32_t Tarvo_GetPointerState();
    int32_t Tarvo_GetDrawOrder() const;

    // The strip's entry being dragged out of the window.
    int32_t DragItem_AcceptsLabel(RTTI_Node*) override { return Tarvo_GetDragKind() != 0 ? 1 : 0; }
    int32_t DragItem_GetPullType() override { return Tarvo_GetDragKind(); }
    int32_t DragItem_GetPullData(SGS_PullRecord& record) override { return Tarvo_FillDragData(record) ? 1 : 0; }

    int32_t Member_IsDraggable() const override { return Tarvo_CanStartDrag(); }
    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Member_IsEditable() const override { return 1; }
    int32_t Menu_GetPointerState() override { return Tarvo_GetPointerState(); }
    // Stays behind an open large panel; the focus is taken all the same.
    void Menu_BringToFront(int32_t takeInputFocus, int32_t focusViewport) override;
    void Menu_ApplyFocus(STATE_TRANSITION transition) override
    {
        m_FocusState = int32_t(transition);
        Tarvo_FocusInput(int32_t(transition));
    }
    int32_t Menu_TakesKeyboardFocus() override { return 1; }
    int32_t Menu_GetKeepVisibleWidth() override { return 0; }
    int32_t Menu_GetKeepVisibleHeight() override { return 0; }
    float Menu_GetHiddenScale() override { return 1.0f; }
    int32_t Menu_GetLayer() override { return Tarvo_GetDrawOrder(); }

    // ---- handlers ----
    void OnUserPresenceChangedImplementation(const EVS_RecordT<>& record);
    void OnChatSceneHistoryUpdateImplementation(const EVS_RecordT<>& record);
    void OnShowHideDjBrowserButtonImplementation(const EVS_RecordT<int32_t>& record);
    void OnFaceEditorShowHideImplementation(const EVS_RecordT<int32_t>& record);
    void OnUserStatsChangedImplementation(const EVS_RecordT<>& record);
    void OnXPCountChangedImplementation(const EVS_RecordT<>& record);
    void OnUserImageURLChangedImplementation(const EVS_RecordT<>& record);
    void OnXPProgressUpdateReceivedImplementation(const EVS_RecordT<>& record);
    void OnAllowRandomChatImplementation(const EVS_RecordT<int32_t>& record);
    void OnShowCountryFlagsImplementation(const EVS_RecordT<int32_t>& record);
    void OnConfirmItemPurchaseImplementation(const EVS_RecordT<int32_t>& record);
    void OnSoundVolumeSetImplementation(const EVS_RecordT<int32_t, float>& record);
    void OnDisplayResolutionChangedTarvoImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnImageAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnChatTabImageAssetEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    void OnRoomDataChangedImplementation(const EVS_RecordT<>& record);
    void OnRoomDataChangedOnceImplementation(const EVS_RecordT<>& record);
    void OnRestartAnsweredImplementation(const EVS_RecordT<int32_t>& record);
    void OnMenuCloseTimerImplementation(const EVS_RecordT<>& record);
    void
    OnMiniGalleryTypeChangedImplementation(const EVS_RecordT<SGS_MiniGallery::MINI_GALLERY_TYPE>& record);
    // The chat inputs and the menu scene's keys.
    void OnUserInputKeyboardImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnReplaceInputTextImplementation(const EVS_RecordT<Text, Text>& record);
    void OnWhisperModeStartImplementation(const EVS_RecordT<Text>& record);
    void OnWhisperModeEndImplementation(const EVS_RecordT<>& record);
    void OnParticipantStateUpdateImplementation(const EVS_RecordT<int32_t>& record);
    // The current applet's other events.
    void OnChatMessageAppendedImplementation(const EVS_RecordT<>& record);
    void OnChatSceneSyncCompleteEventImplementation(const EVS_RecordT<>& record);
    void OnEnableMenuButtonImplementation(const EVS_RecordT<int32_t, int32_t>& record);
    void OnEnableRoomOptionImplementation(const EVS_RecordT<int32_t, int32_t>& record);
    void OnSetItemFilterOptionShowAllImplementation(const EVS_RecordT<>& record);
    void OnRoomChatMessageReceivedImplementation(const EVS_RecordT<>& record);
    void OnRoomNotificationReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnSceneEditModeOnOffImplementation(const EVS_RecordT<int32_t>& record);
    void OnAppletMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    // The menu's own member and scene.
    void OnMemberTouchedImplementation(const EVS_RecordT<STATE_TRANSITION>& record);
    void OnMemberDraggedTarvoImplementation(const EVS_RecordT<STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnUserInputFocusSetImplementation(const EVS_RecordT<>& record);
    void OnUserInputFocusLostImplementation(const EVS_RecordT<>& record);
    // Presence and the interface controller.
    void OnChatMessageReceivedPRCImplementation(const EVS_RecordT<int32_t>& record);
    void OnRandomChatRequestReceivedImplementation(const EVS_RecordT<>& record);
    void OnRandomChatRequestTimeoutImplementation(const EVS_RecordT<>& record);
    void OnRandomChatRequestErrorImplementation(const EVS_RecordT<>& record);
    void OnRandomChatRequestClickedImplementation(const EVS_RecordT<>& record);
    void OnChatRadarCountdownImplementation(const EVS_RecordT<>& record);
    void OnShowRandomChatMenuImplementation(const EVS_RecordT<>& record);
    void OnAnimRequestedImplementation(const EVS_RecordT<int32_t>& record);
    void OnSetMiniGalleryTypeImplementation(const EVS_RecordT<int32_t>& record);
    void OnPairAnimSelectedImplementation(const EVS_RecordT<int32_t>& record);
    void OnSmileySelectedImplementation(const EVS_RecordT<Text>& record);
    // Tab: the room input's word handed to the room for completion; Ctrl+Tab: the next chat tab.
    void Tarvo_CompleteName();
    void Tarvo_NextChatTab();
    // Frame-rate display (twice a second) and HD check (once a second of scene time).
    void OnFrameRateTimerImplementation(const EVS_RecordT<>& record);
    void OnSceneCallsPerSimulationImplementation(const EVS_RecordT<>& record);
    // The triangle count as shown: plain up to 1000, then "k" and "M" forms.
    static Text Tarvo_TriangleText(uint32_t triangles);
    // The button's text: with doNotTell draws, triangles, per draw and fps; with autorotate the
    // navigation channel and fps; else fps.
    static Text Tarvo_FrameRateText(float fps, uint32_t draws, uint32_t triangles, int32_t doNotTell,
                                    int32_t autorotate, int32_t channel);
    // fps rounded to one decimal.
    static float Tarvo_RoundFrameRate(float fps);
    // The strip's picks: a pair animation by id, a smiley by key.
    void Tarvo_PairAnimSelected(int32_t animationId);
    void Tarvo_SmileySelected(const Text& key);
    // After a random-chat search: the sent request's error enables the radar button again.
    void Tarvo_WatchRandomChatRequest(RTTI_Node* request, EVS_EventT<>* error);
    // The name of the own user as one path segment or query value (UTF-8, unreserved bytes kept).
    static Text Tarvo_EncodeUrlPart(const Text& text);
    // The completion word of the typed text: after the last space, blanks and controls trimmed.
    static Text Tarvo_CompletionWord(const Text& text);

    // ---- events ----
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::SceneEditButtonClicked> SceneEditButtonClicked;
    EVS_Event0<SGS_Tarvo, EVS_Tag::TarvoMenuUserTabClicked> TarvoMenuUserTabClicked;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoMenuSceneTabClicked> TarvoMenuSceneTabClicked;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoMenuSceneTabClosed> TarvoMenuSceneTabClosed;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoMenuChatTabClicked> TarvoMenuChatTabClicked;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoMenuChatTabClosed> TarvoMenuChatTabClosed;
    EVS_Event1<int32_t, SGS_Tarvo, EVS_Tag::TarvoCameraNavigationMenuOnOff> TarvoCameraNavigationMenuOnOff;

    // The handler slots this class connects.
    enum HANDLER : int32_t
    {
        H_USER_PRESENCE_CHANGED,
        H_CHAT_SCENE_HISTORY_UPDATE,
        H_SHOW_HIDE_DJ_BROWSER_BUTTON,
        H_FACE_EDITOR_SHOW_HIDE,
        H_USER_STATS_CHANGED,
        H_XP_COUNT_CHANGED,
        H_USER_IMAGE_URL_CHANGED,
        H_XP_PROGRESS,
        H_ALLOW_RANDOM_CHAT,
        H_SHOW_COUNTRY_FLAGS,
        H_CONFIRM_ITEM_PURCHASE,
        H_SOUND_VOLUME_SET,
        H_DISPLAY_RESOLUTION_CHANGED,
        H_IMAGE_ASSET,
        H_CHAT_TAB_IMAGE_ASSET,
        H_ROOM_DATA_CHANGED,
        H_ROOM_DATA_CHANGED_ONCE,
        H_RESTART_ANSWERED,
        H_MENU_CLOSE_TIMER,
        H_MINI_GALLERY_TYPE,
        // One slot per connection: a slot calls one function.
        H_PARTICIPANT_STATE,
        H_CHAT_APPENDED,
        H_SYNC_COMPLETE,
        H_WHISPER_START,
        H_WHISPER_END,
        H_ENABLE_MENU_BUTTON,
        H_ENABLE_ROOM_OPTION,
        H_SHOW_ALL_ITEMS,
        H_ROOM_NOTIFICATION,
        H_REPLACE_INPUT,
        H_ROOM_MESSAGES,
        H_APPLET_PICKED,
        H_EDIT_MODE,
        H_KEYBOARD,
        H_MENU_PICKED,
        H_FOCUS_SET,
        H_FOCUS_LOST,
        H_MEMBER_TOUCHED,
        H_MEMBER_DRAGGED,
        H_CHAT_MESSAGE_PRC,
        H_RANDOM_RECEIVED,
        H_RANDOM_TIMEOUT,
        H_RANDOM_ERROR,
        H_SHOW_RANDOM_MENU,
        H_ANIM_REQUESTED,
        H_SET_MINI_TYPE,
        H_PAIR_ANIM,
        H_SMILEY,
        H_FRAME_RATE,
        H_HD_CHECK,
        H_RANDOM_CHAT_COUNTDOWN,
        H_RANDOM_CHAT_ACCEPT,
        H_RANDOM_CHAT_REQUEST,
        HANDLER_COUNT,
    };

    // ---- state ----
    USI_Node_Menu* Tarvo_GetOpenMenu() const { return m_OpenMenu; }
    SGS_MiniGallery* Tarvo_GetMiniGallery() const;
    SGS_RoomPopups* Tarvo_GetRoomPopups() const;
    SGS_MessageBox* Tarvo_GetRestartMessageBox() const;
    DAB_Node* Tarvo_GetCurrentApplet() const { return m_CurrentApplet.Get(); }
    float Tarvo_GetMenuCloseTime() const { return m_MenuCloseTime; }
    const std::vector<ChatTab>& Tarvo_GetChatTabs() const { return m_ChatTabs; }
    const std::vector<Text>& Tarvo_GetTabHistory() const { return m_TabHistory; }
    SGA_Asset* Tarvo_GetUserImage() const { return m_UserImage.Get(); }
    SGA_Asset* Tarvo_GetSceneImage() const { return m_SceneImage.Get(); }
    int32_t Tarvo_GetViewMode() const { return m_ViewMode; }
    int32_t Tarvo_IsRoomTabShown() const { return m_RoomTabShown; }
    int32_t Tarvo_IsRoomTabFlashing() const { return m_RoomTabFlashing; }
    int32_t Tarvo_IsHdBroken() const { return m_HdBroken; }
    int32_t Tarvo_GetSuppressNextRelease() const { return m_SuppressNextRelease; }
    USI_Node_Edit* Tarvo_GetChatEdit() const { return m_ChatEdit.Get(); }
    USI_Node_Edit* Tarvo_GetRoomChatEdit() const { return m_RoomChatEdit.Get(); }
    USI_Node_Edit* Tarvo_GetMeDummyEdit() const { return m_MeDummyEdit.Get(); }
    // The menu's own copies of the pictures its bitmaps show.
    const PIG_Bitmap32* Tarvo_GetShownPicture(const Text& bitmapName) const;

    // The room id whose room controls were reset last (-1 none); it outlives menus.
    static int32_t& GetStaticLastRoomId();
    // The countdown value shown last (the largest value: none).
    static int64_t& GetStaticLastCountdownValue();
    // The window title: the product title, with "-donottell" followed by one space.
    static Text Tarvo_MakeWindowTitle();
    // The file of "-autologroomchat": a plain name inside the user-files folder; empty when refused.
    static MOS_StringT<24, 1> Tarvo_AutoLogFileName(const Text& value);

protected:
    // The named node of the window, or null.
    USI_Node* Tarvo_Find(const MOS_StringTemp& name) const;
    template <class T> T* Tarvo_FindAs(const MOS_StringTemp& name) const
    {
        return T::DynamicCast(Tarvo_Find(name));
    }
    void Tarvo_SetSwitch(const MOS_StringTemp& name, int32_t child);
    void Tarvo_EnableControl(const MOS_StringTemp& name, int32_t on);
    void Tarvo_SetCheckMark(USI_Node* within, const MOS_StringTemp& item, int32_t checked);
    void Tarvo_FallBack(const Text& name, bool closingRoomTab);
    void Tarvo_WatchImageAsset(SGA_Asset* asset);
    void Tarvo_ShowAssetPicture(SGA_Asset* asset, const Text& bitmapName);
    void Tarvo_OpenAutoLog();
    void Tarvo_ApplyInitialOptions();
    SGS_MainMenuApplet* Tarvo_GetAppletView() const;
    float Tarvo_Now() const;
    static void Tarvo_Warn(const char* method, const char* text);

    EVS_HandlerTemplate<SGS_Tarvo> m_Handlers[HANDLER_COUNT];
    USI_Node_Menu* m_OpenMenu = nullptr; // not owned
    RTTI_Reference<SGS_MiniGallery> m_MiniGallery;
    RTTI_Reference<SGS_RoomPopups> m_RoomPopups;
    RTTI_Reference<SGS_MessageBox> m_RestartMessageBox;
    RTTI_Reference<DAB_Node> m_CurrentApplet;
    float m_MenuCloseTime = FLT_MAX;
    // 1 while a large browser panel is open: the menu stays behind it when it takes the input focus,
    // so that its strip and chat field stay behind the page; its open bar menu is drawn lifted.
    int32_t m_PanelOpen = 0;
    std::vector<ChatTab> m_ChatTabs;
    std::vector<Text> m_TabHistory;
    RTTI_Reference<SGA_Asset> m_UserImage;
    RTTI_Reference<SGA_Asset> m_SceneImage;
    int32_t m_SuppressNextRelease = 0;
    int32_t m_ViewMode = 0;
    MAT_Vector2 m_RoomChatTextSize{0.0f, 0.0f};
    // The menu bar's buttons as the layout placed them: x, click area and caption colour.
    struct MenuBarSlot
    {
        Text name;
        float x;
        MAT_Vector3 areaPosition, areaScale;
        float captionAlpha;
    };
    std::vector<MenuBarSlot> m_MenuBarSlots;
    MAT_Vector3 m_RoomChatTextPosition{0.0f, 0.0f, 0.0f};
    MAT_Vector3 m_RoomChatCursorPosition{0.0f, 0.0f, 0.0f};
    float m_LastChatSendTime = 0.0f;
    float m_LastRoomSendTime = 0.0f;
    float m_LastSmileyTime = 0.0f;
    float m_LastPairAnimTime = 0.0f;
    float m_LastDiscussionTime = 0.0f;
    float m_LastRoomTypingTime = 0.0f;
    int32_t m_RoomTabShown = 0;
    int32_t m_RoomTabFlashing = 0;
    // The layout's number of tab slots and its place of the list's scroll-down button (-1: not read).
    int32_t m_LayoutTabSlots = -1;
    // Whether the new-chat button fits after the shown chat tabs (FitTabSlots).
    int32_t m_NewChatFits = 1;
    float m_LayoutTabScrollDownX = 0.0f;
    int32_t m_HdBroken = 0;
    // 1 while Tarvo_SetOption runs.
    int32_t m_ApplyingOption = 0;
    // The menu member's focus state (0 none, 1 begins, 2 continues, 3 ends).
    int32_t m_FocusState = 0;
    // Drag state of the menu member by button (left, right, middle).
    int32_t m_DragStates[3] = {0, 0, 0};
    // Scene time of the last HD check (-1 none).
    float m_LastHdCheckTime = -1.0f;

    // Steps of the notification dispatch; -1 goes on with the next step.
    int32_t Tarvo_RunPressed(const MOS_StringTemp& action);
    int32_t Tarvo_RunTabs(USI_Node_Button* button, const MOS_StringTemp& action);
    int32_t Tarvo_RunStrip(USI_Node_Button* button, const MOS_StringTemp& action);
    int32_t Tarvo_RunPages(USI_Node_Button* button, const MOS_StringTemp& action);
    int32_t Tarvo_RunRoom(const MOS_StringTemp& action);
    int32_t Tarvo_RunChatInput(const MOS_StringTemp& name, USI_Node* source, const MOS_StringTemp& action);
    int32_t Tarvo_RunChatRadar(const MOS_StringTemp& action);
    void Tarvo_OpenPage(const Text& path);
    void Tarvo_OpenCredits();
    void Tarvo_SellAll(int32_t outfits);
    void Tarvo_RequestState(int32_t state);
    void Tarvo_HistoryStep(int32_t forward);
    void Tarvo_RoomCommand(SGS_MenuCommand command, const Text& argument);
    void Tarvo_ChatCommand(SGS_MenuCommand command, const Text& argument);
    void Tarvo_PlaySound(const char16_t* name);
    // A room line that no room takes: "NotAllowed" and the menu's notice; the text stays.
    void Tarvo_RefuseRoomLine();
    void Tarvo_ShowStrip(int32_t type, int32_t toggle);
    void Tarvo_CloseWindows();
    void Tarvo_ConnectApplet(SGS_MainMenuApplet* view);
    void Tarvo_ConnectInput();
    void Tarvo_StopRandomChatAccept();
    SGS_CameraNavigation* Tarvo_GetCameraNavigation() const;
    RTI_Pointer<USI_Node_Edit> m_MeDummyEdit;
    RTI_Pointer<USI_Node_Edit> m_ChatEdit;
    RTI_Pointer<USI_Node_Edit> m_RoomChatEdit;
    // Copies of the pictures shown in "UserImage", "SceneImage" and the tab items.
    std::list<std::pair<const USI_Node*, PIG_Bitmap32>> m_ShownPictures;
};
