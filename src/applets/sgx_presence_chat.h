// The private one-to-one chat applet (type 3): a small stage on which the buddy's avatar and, while
// the chat is open, the own avatar stand side by side, with the chat overlay over it. It opens and
// closes the chat session, tracks which private chat has the user's attention, places the avatars
// for the display and carries the user's commands, pokes, links, translations and the photo
// overlay. Main thread only.
#pragma once

#include "applets/sgx_applet.h"
#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_member.h"

#include <cstdint>

class DAB_Node;
class SGC_ChatMessage;
class SGD_User;
class SGS_AvatarMenu;
class SGS_BalloonMenu;
class SGS_BuddyMenu;
class SGS_ChatScene;
class SGS_ImageViewer;
class SGS_Overlay;
class SGS_User;
struct PIG_Point;

namespace EVS_Tag
{
struct ChatSessionStarted;
struct ChatSessionStopped;
struct SceneInputFocusSet;
struct ParticipantStateUpdate;
struct ChatMessageAppended;
} // namespace EVS_Tag

class SGX_PresenceChat : public SGX_Applet
{
    RTTI_DECLARE_CLASS(SGX_PresenceChat)

public:
    static constexpr int32_t kTypePresenceChat = 3;

    enum : uint32_t
    {
        PC_SESSION_RUNNING = 0x1,
        PC_PARTICIPANTS_REFRESHED = 0x2,
        PC_CLOSE_ON_QUIT = 0x4,
        PC_STOPPED = 0x8,
        PC_PHOTO_OVERLAY_SHOWN = 0x10,
    };

    enum PARTICIPANT_STATE : int32_t
    {
        PS_ACTIVE = 0,
        PS_INACTIVE = 1,
        PS_CLOSED = 2,
        PS_NONE = 3,
    };

    // Seconds between two smileys, two pokes or two links.
    static constexpr float kActionInterval = 3.0f;
    // The photo overlay of "flashback" pair animations.
    static constexpr float kPhotoAngle = 15.0f * 0.017453292f;
    static constexpr const char* kPhotoBorder = "gui/default/overlay/polaroid-border.png";
    static constexpr const char* kPhotoSoundEvent = "PhotoSoundEvent";

    // Where the two avatars stand: m = -1 when mirrored is 0, else +1; the own avatar at
    // (-distance*m, 0, 0) facing -angle*m, the buddy at (distance*m, 0, 0) facing angle*m.
    struct Placement
    {
        int32_t mirrored = 0;
        float distance = 0.0f;
        float angle = 0.0f;
        float time = 0.0f;

        // Equal mirrored values and floats within 2^-20.
        bool Placement_Equals(const Placement& other) const;
    };

    // One pending set-up request of a buddy's chat: the JSON text {"receiver": ..., "asset": ...}.
    struct SetupData
    {
        int32_t userId = 0;
        Text text;
    };

    SGX_PresenceChat();
    ~SGX_PresenceChat() override;

    // ---- start, session and participants ----
    void PresenceChat_Start(int32_t buddyId, int32_t closeOnQuit, const PIG_Point* position);
    void PresenceChat_Start_2();
    void PresenceChat_Reopen(int32_t startSession);
    void PresenceChat_StartChatSession();
    void PresenceChat_StopChatSession();
    void PresenceChat_SetParticipantState(int32_t state);
    void PresenceChat_ApplyPlacement(const Placement& placement, int32_t immediately);
    void PresenceChat_UpdateParticipants();
    // The chat key: the smaller user id, "-", the larger; empty without buddy or own user.
    Text PresenceChat_GetChatKey() const;
    // The portrait or the landscape placement, whichever fits the screen's viewport.
    const Placement& PresenceChat_GetFittingPlacement() const;
    static Placement PresenceChat_GetClosedPlacement();

    // ---- commands (the main menu, the galleries and the root applet) ----
    void PresenceChat_HandleOverlayCommand(SGS_MenuCommand command, const Text& argument);
    void PresenceChat_SendChatMessage(const Text& text);
    // The current smiley pack's code ("<pack name> <index>") of a single trigger word; empty when
    // the text is none.
    static Text PresenceChat_GetSmileyCode(const Text& text);
    void PresenceChat_SendTypingNotification();
    // Deletes the open avatar, buddy and balloon menus.
    void PresenceChat_CloseMenus();
    // Deletes the image viewer's node when there is one.
    void PresenceChat_DeleteImageViewer();
    // Fires the interface controller's node event "PresenceChatStateChanged" with this applet.
    void PresenceChat_FireStateChanged();

    // ---- photo overlay ----
    int32_t PresenceChat_ShowOverlayMenu(const MAT_Vector2& scale, float angle, const Text& borderPicture,
                                         const Text& soundEventName);
    void PresenceChat_HideOverlayMenu();

    // ---- set-up requests (process-wide) ----
    static void PresenceChat_SetSetupData(int32_t userId, const Text& text);
    static Text PresenceChat_TakeSetupData(int32_t userId);

    // ---- accessors for the main menu ----
    int32_t PresenceChat_GetBuddyId() const;
    int32_t PresenceChat_HasMessages() const;
    int32_t PresenceChat_GetScrollButtonState(int32_t index) const;
    Text PresenceChat_GetOwnMessageText(int32_t previous);

    SGD_User* PresenceChat_GetBuddy() const;
    SGS_User* PresenceChat_GetOwnAvatar() const;
    SGS_User* PresenceChat_GetBuddyAvatar() const;
    SGS_ChatScene* PresenceChat_GetChatOverlay() const;
    uint32_t PresenceChat_GetFlags() const { return m_PresenceChatFlags; }
    int32_t PresenceChat_GetParticipantState() const { return m_ParticipantState; }
    const Placement& PresenceChat_GetPlacement(int32_t which) const { return m_Placements[which]; }

    // The chat partner (the buddy) for the scene services; kept for their callers.
    void PresenceChat_SetPartner(SGD_User* partner);
    SGD_User* PresenceChat_GetPartner() const;
    int32_t PresenceChat_GetPartnerId() const { return PresenceChat_GetBuddyId(); }

    // ---- the main menu's view ----
    void MainMenuApplet_HandleCommand(SGS_MenuCommand command, const Text& argument) override
    {
        PresenceChat_HandleOverlayCommand(command, argument);
    }
    void MainMenuApplet_GetEvents(SGS_MainMenuAppletEvents& out) override;
    int32_t MainMenuApplet_HasLogLines() const override { return PresenceChat_HasMessages(); }
    int32_t MainMenuApplet_CanScroll(int32_t index) const override
    {
        return PresenceChat_GetScrollButtonState(index);
    }
    Text MainMenuApplet_RecallOwnLine(int32_t older) override { return PresenceChat_GetOwnMessageText(older); }
    Text MainMenuApplet_GetUnsentInput() const override { return m_UnsentInput; }
    void MainMenuApplet_SetUnsentInput(const Text& text) override { m_UnsentInput = text; }
    uint32_t MainMenuApplet_GetStateFlags() const override { return m_PresenceChatFlags; }
    float MainMenuApplet_GetLastTypingTime() const override { return m_LastTypingNotificationTime; }
    void MainMenuApplet_SetLastTypingTime(float time) override { m_LastTypingNotificationTime = time; }

    // ---- applet base ----
    int32_t Applet_GetType() const override { return kTypePresenceChat; }
    KIND MainMenuApplet_GetKind() const override { return KIND_PRESENCE_CHAT; }
    // 1 while the own avatar is in the chat and its chat state is 0 or 1.
    int32_t Applet_IsChat() override;
    SGS_Visual* Applet_GetMainVisual() override;
    int32_t Applet_SupportsArc() override { return 1; }
    int32_t Applet_AllowsPrintScreen() override { return 1; }
    void Applet_Deactivate() override;
    // 1 with no menu or image viewer open and the base's part deactivated.
    int32_t Applet_IsDeactivated() override;
    void Applet_UpdateVisual(SGS_Visual* visual) override;
    void Applet_Close() override;
    void Applet_Stop() override;
    // (-3, -2, 0) to (3, 2, 0).
    GEO_Box Applet_GetShadowBox() override;

    // ---- handlers ----
    void OnUserVisualChangedImplementation(const EVS_RecordT<int32_t>& record);
    void OnBuddyGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnPresenceStateChangedImplementation(const EVS_RecordT<>& record);
    void OnMemberPickedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void
    OnMouseDoubleClickedImplementation(const EVS_RecordT<SGS_ScenePick::BUTTON_TYPE, MAT_Vector2>& record);
    void OnDisplayResolutionChangedImplementation(const EVS_RecordT<PIG_Point, PIG_Point>& record);
    void OnChatMessageReceivedImplementation(const EVS_RecordT<>& record);
    void OnUserInputFocusSetImplementation(const EVS_RecordT<>& record);
    void OnUserInputFocusLostImplementation(const EVS_RecordT<>& record);
    void OnChatHistoryStartImplementation(const EVS_RecordT<>& record);
    void OnChatHistoryReceivedImplementation(const EVS_RecordT<>& record);
    // Commands, menus and the image viewer.
    void OnMemberSelectedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnBalloonMenuRootClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnBrowseImagesImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnPokeButtonClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnAutoTranslateToggledImplementation(const EVS_RecordT<>& record);
    void OnSendFileImplementation(const EVS_RecordT<>& record);
    void OnStopAnimationImplementation(const EVS_RecordT<>& record);
    void OnShowCameraNavigationImplementation(const EVS_RecordT<>& record);
    void OnStartChatImplementation(const EVS_RecordT<>& record);
    void OnCloseBuddyImplementation(const EVS_RecordT<>& record);
    void OnTranslateTextImplementation(const EVS_RecordT<uint64_t, Text>& record);
    void OnSaveFileImplementation(const EVS_RecordT<Text, Text, Text>& record);
    void OnReportTextAbuseImplementation(const EVS_RecordT<int32_t, uint64_t, int32_t>& record);
    void OnReportPictureAbuseImplementation(const EVS_RecordT<int32_t, uint64_t>& record);
    // Pokes, links, translations, photos and set-up.
    void OnLinkDroppedImplementation(const EVS_RecordT<SGS_Member::PULL_TYPE, Text>& record);
    void OnPokeReceivedImplementation(const EVS_RecordT<int32_t>& record);
    void OnPokeAssetTransferredImplementation(const EVS_RecordT<>& record);
    void OnCheckAutoTranslationImplementation(const EVS_RecordT<Text, SGC_ChatMessage*>& record);
    void OnTranslationReceivedImplementation(const EVS_RecordT<Text, uint64_t, Text>& record);
    void OnAnimationStartedImplementation(
        const EVS_RecordT<const EMB_Animation::Animation*, const EMB_Animation::Animation*>& record);
    void OnOverlayClickedImplementation(const EVS_RecordT<>& record);
    void OnOverlaySnapshotCreatedImplementation(const EVS_RecordT<MOS_FileName>& record);
    void OnAppletLoadingImplementation(const EVS_RecordT<float, float, APPLET_LOADING_USAGE>& record);

    // ---- events ----
    EVS_Event1<int32_t, SGX_PresenceChat, EVS_Tag::ChatSessionStarted> ChatSessionStarted;
    EVS_Event0<SGX_PresenceChat, EVS_Tag::ChatSessionStopped> ChatSessionStopped;
    EVS_Event0<SGX_PresenceChat, EVS_Tag::SceneInputFocusSet> SceneInputFocusSet;
    EVS_Event1<int32_t, SGX_PresenceChat, EVS_Tag::ParticipantStateUpdate> ParticipantStateUpdate;
    EVS_Event0<SGX_PresenceChat, EVS_Tag::ChatMessageAppended> ChatMessageAppended;

    // One handler per connected event.
    enum : int32_t
    {
        H_USER_VISUAL_CHANGED,
        H_BUDDY_DELETED,
        H_PRESENCE_STATE,
        H_ANIMATION_STARTED,
        H_LINK_DROPPED,
        H_MEMBER_PICKED,
        H_MEMBER_SELECTED,
        H_DOUBLE_CLICK,
        H_POKE_RECEIVED,
        H_TRANSLATION_RECEIVED,
        H_DISPLAY_CHANGED,
        H_APPLET_LOADING,
        H_CHAT_MESSAGE_RECEIVED,
        H_CHECK_AUTO_TRANSLATION,
        H_BALLOON_MENU_ROOT,
        H_BROWSE_IMAGES,
        H_FOCUS_SET,
        H_FOCUS_LOST,
        H_HISTORY_START,
        H_HISTORY_RECEIVED,
        H_POKE_BUTTON,
        H_AUTO_TRANSLATE,
        H_SEND_FILE,
        H_STOP_ANIMATION,
        H_SHOW_CAMERA_NAVIGATION,
        H_START_CHAT,
        H_CLOSE_BUDDY,
        H_TRANSLATE_TEXT,
        H_SAVE_FILE,
        H_REPORT_TEXT_ABUSE,
        H_REPORT_PICTURE_ABUSE,
        H_POKE_ASSET_TRANSFERRED,
        H_OVERLAY_CLICKED,
        H_OVERLAY_SNAPSHOT,
        H_SPARE,
        HANDLER_COUNT,
    };
    EVS_HandlerTemplate<SGX_PresenceChat> m_Handlers[HANDLER_COUNT];

    RTTI_Reference<SGD_User> m_Buddy;
    RTTI_Reference<SGS_User> m_OwnAvatar;
    RTTI_Reference<SGS_User> m_BuddyAvatar;
    RTTI_Reference<SGS_AvatarMenu> m_AvatarMenu;
    RTTI_Reference<SGS_BuddyMenu> m_BuddyMenu;
    RTTI_Reference<SGS_BalloonMenu> m_BalloonMenu;
    RTTI_Reference<SGS_Overlay> m_PhotoOverlay;
    RTTI_Reference<SGS_ChatScene> m_ChatOverlay;
    RTTI_Reference<SGS_ImageViewer> m_ImageViewer;
    uint32_t m_PresenceChatFlags = 0;
    // The main menu's input text kept while another applet is current.
    Text m_UnsentInput;
    int32_t m_ParticipantState = PS_NONE;
    // Current, portrait and landscape.
    enum : int32_t
    {
        PLACEMENT_CURRENT,
        PLACEMENT_PORTRAIT,
        PLACEMENT_LANDSCAPE,
    };
    Placement m_Placements[3];
    // Scene times of the last smiley, poke and link sent.
    float m_LastSmileyTime = 0.0f;
    float m_LastPokeTime = 0.0f;
    float m_LastLinkTime = 0.0f;
    // Scene time of the last typing notice the main menu sent.
    float m_LastTypingNotificationTime = 0.0f;

private:
    // A line of the applet's class log at the level, when that level is on.
    static void PresenceChat_Log(int32_t level, const char* method, const Text& text);
    // Deletes this applet through the applet controller.
    void DeleteSelf();
    // Focus among the running private chats (this one active, the others inactive).
    void FocusGained();
    void DisconnectOverlayHandlers();
};
