// The interface controller: the hub through which any part of the client raises a GUI-level event,
// directly on its typed event or by the event's name, for the parts that show something. Events
// run on the caller's thread; callers hold the application lock (the main thread during its frame,
// the room login thread for the room events).
#pragma once

#include "asset/sga_asset_services.h"
#include "base/mos_file_name.h"
#include "chat/sgc_chat_events.h"
#include "data/dab_node.h"
#include "picture/pig_bitmap.h"
#include "scene/sgs_room_panels.h"
#include "scene/sgs_scene_events.h"
#include "scene/sgs_scene_pick.h"
#include "scene/sgs_scene_services.h"
#include "ui/observers/sgi_animation_interface.h"

#include <cstdint>

namespace EVS_Tag
{
struct RandomChatRequestClicked;
struct FileUploadStart;
struct FileUploadSuccess;
struct FileUploadFailure;
struct CrashDumpUploadFailure;
struct ShowFaceEditor;
struct ShowRandomChatMenu;
struct FileFormatIllegal;
struct RoomError;
struct RoomEntranceFeeError;
struct ShowBrowser;
struct NotEnoughTarvoCash;
struct StreamFileDownloadError;
struct StreamFileLoadError;
struct StreamFileFormatError;
struct BanUnauthorized;
struct PickUnauthorized;
struct ModifyUnauthorized;
struct LevelUnauthorized;
struct ItemAccessUnauthorized;
struct QuizInProgress;
struct RoomIdleKick;
struct Beep;
struct ChatSceneHistoryUpdate;
struct StationForcedTimeout;
struct ShowHideWebBrowser;
struct HideWebBrowser;
struct FocusWebBrowser;
struct ShowDjBrowser;
struct HideDjBrowser;
struct LoadDjBrowser;
struct ShowHideDjBrowserButton;
struct ShowQuizBrowser;
struct HideQuizBrowser;
struct AnimationEvent;
struct PresenceChatStateChanged;
struct ShowImageEditor;
struct ClickBrowserButton;
struct ShowNickPage;
struct ShowWebShop;
struct ShowSnapshotMenu;
struct ShowSnapshotMenuWithImage;
struct RoomLocked;
struct RoomFull;
struct OfficialRoomFull;
struct RoomBanned;
struct UserBanned;
struct FileSaveSuccess;
struct FileSaveError;
struct CrashDumpUploadSuccess;
struct AutoLoginReceived;
struct ShowBuddyAvatar;
struct ShowUserGallery;
struct ShowUserGalleryToggling;
struct ShowRoomInfo;
struct FileSizeExceeded;
struct ShowAnimInUserGallery;
struct ShowSmileyInUserGallery;
struct ShowOutfitInUserGallery;
struct ShowItemInUserGallery;
struct GiveTemplateForbidden;
struct RoomInvitationClicked;
struct HideMenus;
struct FaceEditorShowHide;
struct AnimRequested;
struct SongLimitReached;
struct AnswerLimitReached;
struct UGTItemFileFormatError;
struct UGTItemUploadStart;
struct UGTItemUploadFailure;
struct UGTItemUploadSuccess;
struct UGTItemPresent;
struct SnapBackground;
struct SetMiniGalleryType;
struct ShowObjectInfo;
struct ShowTemplateInfo;
struct GiveExisting;
struct GiveNew;
struct SceneRequestReceived;
struct ShowLinkEdit;
struct MusicItemAdded;
struct MusicItemRemoved;
struct ShowToolTip;
struct HideToolTip;
struct ShowWebBrowser;
struct DeleteWebBrowser;
struct HiddenWebBrowser;
struct OpenInWebBrowserSecure;
struct OpenTarvoWebsiteInWebBrowser;
struct BackGroundPicked;
struct ReportViolation;
struct ShowLoginPageInSpa;
struct ShowUserContextMenu;
struct PairAnimationRequest;
struct PairAnimationAccepted;
struct PairAnimationRejected;
struct PairAnimationCanceled;
struct PairAnimationStatusChanged;
struct PreviewAvatarSetAnim;
struct PreviewAvatarSetOutfit;
} // namespace EVS_Tag
class SGD_ChatSceneController;
class SGD_ObjectTemplate;
class SGD_User;
class SGS_Menu;
class USI_Node;

// The events that the asset controller handles (SelectSmileyPack, SetAssetPath,
// RequestGarbageCollection and the four texture upload events) are members of the asset layer's
// base, carried once.
class SGI_InterfaceController : public DAB_Node,
                                public SGA_InterfaceEvents,
                                public SGS_RoomPanels,
                                public SGS_SceneEvents,
                                public SGC_ChatEvents
{
    RTTI_DECLARE_CLASS(SGI_InterfaceController)

public:
    using Text = MOS_StringT<24, 1>;
    // Page address, size, panel kind, placement, position, window number and one more int (0).
    using BrowserParams = SGS_BrowserParams;

    enum ABUSE_REPORT_TYPE : int32_t
    {
        ABUSE_REPORT_TEXT = 1,
        ABUSE_REPORT_PICTURE = 2,
    };

    SGI_InterfaceController();
    ~SGI_InterfaceController() override;

    // The controller made last that still lives, or null.
    static SGI_InterfaceController* GetInstance();

    RTTI_Node* InterfaceEvents_GetSender() override { return this; }
    void InterfaceEvents_FireEvent(const MOS_StringTemp& name) override { FireEvent(name); }
    void InterfaceEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value) override
    {
        FireIntegerEvent(name, value);
    }
    void InterfaceEvents_FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text) override
    {
        FireStringEvent(name, text);
    }
    void InterfaceEvents_FireUploadStart(int32_t itemId) override { UGTItemUploadStart.Event_Fire(itemId); }
    void InterfaceEvents_FireUploadFailure(int32_t itemId) override
    {
        UGTItemUploadFailure.Event_Fire(itemId);
    }

    // Raise the event of that exact name (case-sensitive, no trimming) with the argument; a name the
    // operation does not know raises nothing and logs "event not found: " with the name (never the
    // argument). "Beep" also asks the global sound request for "Beep"; "SelectSmileyPack" first
    // stores the value in the options' "smileypackid"; "ShowBuddyAvatar" adds an empty text;
    // "FaceEditorShowHide", "SongLimitReached", "AnswerLimitReached" and "StationForcedTimeout"
    // carry 1 for any value other than 0.
    void FireEvent(const MOS_StringTemp& name);
    void FireNodeEvent(const MOS_StringTemp& name, DAB_Node* node);
    void FireIntegerEvent(const MOS_StringTemp& name, int32_t value);
    void FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text);

    // ---- the events, raised directly or by name ----
    EVS_Event0<SGI_InterfaceController, EVS_Tag::RandomChatRequestClicked> RandomChatRequestClicked;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::FileUploadStart> FileUploadStart;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::FileUploadSuccess> FileUploadSuccess;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::FileUploadFailure> FileUploadFailure;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::CrashDumpUploadFailure> CrashDumpUploadFailure;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ShowFaceEditor> ShowFaceEditor;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ShowRandomChatMenu> ShowRandomChatMenu;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::FileFormatIllegal> FileFormatIllegal;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::RoomError> RoomError;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::RoomEntranceFeeError> RoomEntranceFeeError;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ShowBrowser> ShowBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::NotEnoughTarvoCash> NotEnoughTarvoCash;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::StreamFileDownloadError> StreamFileDownloadError;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::StreamFileLoadError> StreamFileLoadError;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::StreamFileFormatError> StreamFileFormatError;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::BanUnauthorized> BanUnauthorized;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::PickUnauthorized> PickUnauthorized;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ModifyUnauthorized> ModifyUnauthorized;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::LevelUnauthorized> LevelUnauthorized;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ItemAccessUnauthorized> ItemAccessUnauthorized;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::QuizInProgress> QuizInProgress;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::RoomIdleKick> RoomIdleKick;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::Beep> Beep;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ChatSceneHistoryUpdate> ChatSceneHistoryUpdate;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::StationForcedTimeout> StationForcedTimeout;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowHideWebBrowser> ShowHideWebBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::HideWebBrowser> HideWebBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::FocusWebBrowser> FocusWebBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ShowDjBrowser> ShowDjBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::HideDjBrowser> HideDjBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::LoadDjBrowser> LoadDjBrowser;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowHideDjBrowserButton> ShowHideDjBrowserButton;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ShowQuizBrowser> ShowQuizBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::HideQuizBrowser> HideQuizBrowser;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::AnimationEvent> AnimationEvent;
    EVS_Event1<DAB_Node*, SGI_InterfaceController, EVS_Tag::PresenceChatStateChanged>
        PresenceChatStateChanged;
    EVS_Event1<DAB_Node*, SGI_InterfaceController, EVS_Tag::ShowImageEditor> ShowImageEditor;
    EVS_Event1<USI_Node*, SGI_InterfaceController, EVS_Tag::ClickBrowserButton> ClickBrowserButton;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::ShowNickPage> ShowNickPage;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::ShowWebShop> ShowWebShop;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::ShowSnapshotMenu> ShowSnapshotMenu;
    EVS_Event1<MOS_FileName, SGI_InterfaceController, EVS_Tag::ShowSnapshotMenuWithImage>
        ShowSnapshotMenuWithImage;
    // A room refused the entry; each carries the room's name.
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::RoomLocked> RoomLocked;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::RoomFull> RoomFull;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::OfficialRoomFull> OfficialRoomFull;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::RoomBanned> RoomBanned;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::UserBanned> UserBanned;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::FileSaveSuccess> FileSaveSuccess;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::FileSaveError> FileSaveError;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::CrashDumpUploadSuccess> CrashDumpUploadSuccess;
    // The login token of the web login: never log it.
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::AutoLoginReceived> AutoLoginReceived;
    EVS_Event2<int32_t, Text, SGI_InterfaceController, EVS_Tag::ShowBuddyAvatar> ShowBuddyAvatar;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowUserGallery> ShowUserGallery;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowUserGalleryToggling> ShowUserGalleryToggling;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowRoomInfo> ShowRoomInfo;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::FileSizeExceeded> FileSizeExceeded;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowAnimInUserGallery> ShowAnimInUserGallery;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowSmileyInUserGallery> ShowSmileyInUserGallery;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowOutfitInUserGallery> ShowOutfitInUserGallery;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::ShowItemInUserGallery> ShowItemInUserGallery;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::GiveTemplateForbidden> GiveTemplateForbidden;
    // (SelectSmileyPack: the asset layer's base.)
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::RoomInvitationClicked> RoomInvitationClicked;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::HideMenus> HideMenus;
    // (TextureVerifySuccess, TextureVerifyFailure, TextureUploadFailure: the asset layer's base.)
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::FaceEditorShowHide> FaceEditorShowHide;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::AnimRequested> AnimRequested;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::SongLimitReached> SongLimitReached;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::AnswerLimitReached> AnswerLimitReached;
    EVS_Event0<SGI_InterfaceController, EVS_Tag::UGTItemFileFormatError> UGTItemFileFormatError;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::UGTItemUploadStart> UGTItemUploadStart;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::UGTItemUploadFailure> UGTItemUploadFailure;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::UGTItemUploadSuccess> UGTItemUploadSuccess;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::UGTItemPresent> UGTItemPresent;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::SnapBackground> SnapBackground;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::SetMiniGalleryType> SetMiniGalleryType;
    // An object or animation node, its room session (or null) and the window asking (or null).
    EVS_Event3<DAB_Node*, SGD_ChatSceneController*, SGS_Menu*, SGI_InterfaceController,
               EVS_Tag::ShowObjectInfo>
        ShowObjectInfo;
    // The information panel of a template node, under the window asking (or null).
    EVS_Event2<DAB_Node*, SGS_Menu*, SGI_InterfaceController, EVS_Tag::ShowTemplateInfo> ShowTemplateInfo;
    // Gifts dropped on another user's avatar: an owned item (kind 1) or animation (kind 0) of the
    // id, and a shop template bought for the receiver.
    EVS_Event3<int32_t, int32_t, SGD_User*, SGI_InterfaceController, EVS_Tag::GiveExisting> GiveExisting;
    EVS_Event2<SGD_ObjectTemplate*, SGD_User*, SGI_InterfaceController, EVS_Tag::GiveNew> GiveNew;
    // A scene asked for by name: its room id and the position (or null).
    EVS_Event3<Text, int32_t, MAT_Vector2*, SGI_InterfaceController, EVS_Tag::SceneRequestReceived>
        SceneRequestReceived;
    EVS_Event1<DAB_Node*, SGI_InterfaceController, EVS_Tag::ShowLinkEdit> ShowLinkEdit;
    EVS_Event2<int32_t, Text, SGI_InterfaceController, EVS_Tag::MusicItemAdded> MusicItemAdded;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::MusicItemRemoved> MusicItemRemoved;
    // A window's tool tip: the window, the text and the pointer position; hidden for the window
    // (null: whatever shows).
    EVS_Event3<DAB_Node*, Text, PIG_Point, SGI_InterfaceController, EVS_Tag::ShowToolTip> ShowToolTip;
    EVS_Event1<DAB_Node*, SGI_InterfaceController, EVS_Tag::HideToolTip> HideToolTip;
    // Browser panels (their addresses carry session keys: never log them).
    EVS_Event1<BrowserParams, SGI_InterfaceController, EVS_Tag::ShowWebBrowser> ShowWebBrowser;
    EVS_Event1<BrowserParams, SGI_InterfaceController, EVS_Tag::DeleteWebBrowser> DeleteWebBrowser;
    EVS_Event1<BrowserParams, SGI_InterfaceController, EVS_Tag::HiddenWebBrowser> HiddenWebBrowser;
    EVS_Event2<Text, int32_t, SGI_InterfaceController, EVS_Tag::OpenInWebBrowserSecure>
        OpenInWebBrowserSecure;
    // A page of the website (its path below the website's address) to open in the web browser.
    EVS_Event2<Text, int32_t, SGI_InterfaceController, EVS_Tag::OpenTarvoWebsiteInWebBrowser>
        OpenTarvoWebsiteInWebBrowser;
    // (SetAssetPath: the asset layer's base.)
    // A right-click on empty scene background.
    EVS_Event1<SGS_ScenePick::BUTTON_TYPE, SGI_InterfaceController, EVS_Tag::BackGroundPicked>
        BackGroundPicked;
    // A report of a user, text or picture: the report type, the message id or time and two values.
    EVS_Event4<ABUSE_REPORT_TYPE, uint64_t, int32_t, int32_t, SGI_InterfaceController,
               EVS_Tag::ReportViolation>
        ReportViolation;
    // (TextureUploadSuccess: the asset layer's base.)
    EVS_Event0<SGI_InterfaceController, EVS_Tag::ShowLoginPageInSpa> ShowLoginPageInSpa;
    // The active applet's type (the applets' own numbering, which lives above this layer), a user
    // id, a name and a flag.
    EVS_Event4<int32_t, int32_t, Text, int32_t, SGI_InterfaceController, EVS_Tag::ShowUserContextMenu>
        ShowUserContextMenu;
    // (RequestGarbageCollection: the asset layer's base.)
    // A pair-animation request of another user in a room: message id, sender id, sender name,
    // receiver id, room id.
    EVS_Event5<uint64_t, int64_t, Text, int64_t, int64_t, SGI_InterfaceController,
               EVS_Tag::PairAnimationRequest>
        PairAnimationRequest;
    // Pair-animation answers (a JSON payload text each) and a request whose state changed (its
    // message id).
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::PairAnimationAccepted> PairAnimationAccepted;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::PairAnimationRejected> PairAnimationRejected;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::PairAnimationCanceled> PairAnimationCanceled;
    EVS_Event1<uint64_t, SGI_InterfaceController, EVS_Tag::PairAnimationStatusChanged> PairAnimationStatusChanged;
    EVS_Event1<Text, SGI_InterfaceController, EVS_Tag::PreviewAvatarSetAnim> PreviewAvatarSetAnim;
    EVS_Event1<int32_t, SGI_InterfaceController, EVS_Tag::PreviewAvatarSetOutfit> PreviewAvatarSetOutfit;

    // Hands the scene layer this controller's "BackGroundPicked", "HideToolTip", browser, gift,
    // argument-less and string GUI events (publish 1), or takes them back (0).
    void InterfaceController_PublishToSceneLayer(int32_t publish);

    // ---- the scene's events: each fires the event of its name ----
    void SceneEvents_BackGroundPicked(int32_t button) override;
    void SceneEvents_HideToolTip() override;
    void SceneEvents_FireEvent(const MOS_StringTemp& name) override { FireEvent(name); }
    void SceneEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value) override
    {
        FireIntegerEvent(name, value);
    }
    void SceneEvents_FireStringEvent(const MOS_StringTemp& name, const MOS_StringTemp& text) override
    {
        FireStringEvent(name, text);
    }
    void SceneEvents_FireNodeEvent(const MOS_StringTemp& name, DAB_Node* node) override
    {
        FireNodeEvent(name, node);
    }
    void SceneEvents_ShowLinkEdit(DAB_Node* node) override { ShowLinkEdit.Event_Fire(node); }
    void SceneEvents_GiveExisting(int32_t kind, int32_t id, SGS_UserData* receiver) override;
    void SceneEvents_GiveNew(SGS_ShopTemplate* shopTemplate, SGS_UserData* receiver) override;
    void SceneEvents_SceneRequestReceived(const Text& sceneName, int32_t doorId) override;
    void SceneEvents_OpenInWebBrowserSecure(const Text& link, int32_t flag) override;
    void SceneEvents_MusicItemAdded(int32_t itemId, const Text& link) override;
    void SceneEvents_MusicItemRemoved(int32_t itemId) override;

    // ---- the room panels: each fires the browser event of its name ----
    void RoomPanels_ShowWebBrowser(const BrowserParams& parameters) override;
    void RoomPanels_DeleteWebBrowser(const BrowserParams& parameters) override;
    void RoomPanels_ShowQuizBrowser() override;
    EVS_EventT<>* RoomPanels_GetLoadDjBrowser(RTTI_Node*& sender) override;
    void RoomPanels_ShowDjBrowser() override;
    void RoomPanels_HideDjBrowser() override;
    void RoomPanels_ShowHideDjBrowserButton(int32_t show) override;

    // ---- the chat layer's reports ----
    void ChatEvents_PairAnimationAccepted(const Text& payload) override { PairAnimationAccepted.Event_Fire(payload); }
    void ChatEvents_PairAnimationRejected(const Text& payload) override { PairAnimationRejected.Event_Fire(payload); }
    void ChatEvents_PairAnimationCanceled(const Text& payload) override { PairAnimationCanceled.Event_Fire(payload); }
    void ChatEvents_PairAnimationStatusChanged(uint64_t messageId) override
    {
        PairAnimationStatusChanged.Event_Fire(messageId);
    }
    void ChatEvents_PairAnimationRequest(uint64_t messageId, int64_t senderId, const Text& senderName,
                                         int64_t receiverId, int64_t roomId) override
    {
        PairAnimationRequest.Event_Fire(messageId, senderId, senderName, receiverId, roomId);
    }
    void ChatEvents_RoomLocked(const Text& roomName) override { RoomLocked.Event_Fire(roomName); }
    void ChatEvents_RoomFull(const Text& roomName) override { RoomFull.Event_Fire(roomName); }
    void ChatEvents_OfficialRoomFull(const Text& roomName) override { OfficialRoomFull.Event_Fire(roomName); }
    void ChatEvents_UserBanned(const Text& roomName) override { UserBanned.Event_Fire(roomName); }
    void ChatEvents_FireEvent(const MOS_StringTemp& name) override { FireEvent(name); }
    void ChatEvents_FireIntegerEvent(const MOS_StringTemp& name, int32_t value) override
    {
        FireIntegerEvent(name, value);
    }
    // Hands the chat layer its GUI events by name, the pair-animation events and the room events
    // (publish 1), or takes them back (0).
    void InterfaceController_PublishToChatLayer(int32_t publish);

    // ---- the own avatar's animations ----
    // The applet in front (an SGI_AnimationSource; null: none). Empties the cached interface,
    // disconnects from it and raises AnimationEvent, also for the same applet again.
    void InterfaceController_SetCurrentApplet(DAB_Node* applet);
    // The current applet's animation interface, asked for once after each setting of the applet;
    // null without applet, own avatar or interface.
    SGI_AnimationInterface* InterfaceController_GetAnimationInterface();
    // Forwarded to the interface unchanged; without one the status and the check answer 0 (playing
    // untouched) and start and stop do nothing.
    int32_t InterfaceController_GetAnimationStatus(int32_t animationId);
    int32_t InterfaceController_CheckAnimation(int32_t animationId, int32_t& playing);
    void InterfaceController_StartAnimation(int32_t animationId, const Text& name, int32_t playMode,
                                            int32_t second, const Text& target);
    void InterfaceController_StopAnimation(int32_t animationId);
    // The interface's AnimationEvent, raised again as this controller's.
    void OnAnimationEventImplementation(const EVS_RecordT<>& record);

private:
    int32_t m_PublishedToScenes = 0;
    int32_t m_PublishedToChats = 0;
    EVS_HandlerTemplate<SGI_InterfaceController> m_AnimationHandler;
    RTTI_Reference<DAB_Node> m_CurrentApplet;
    RTTI_Reference<SGI_AnimationInterface> m_AnimationInterface;
};
