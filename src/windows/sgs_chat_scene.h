// The chat overlay: the scene window over a room or a private chat that shows its chat session as
// balloons. The balloon observer draws them; the overlay hands it the session and the balloon
// options, keeps it in step with the session and the scene, and turns balloon events into actions
// (the sender's avatar highlighted, links opened, pair animations answered and played, whispers,
// menus and pictures passed to its owner). Around it: the visited rooms, saving the chat log and
// received files, showing pokes and sending files. Main thread only.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "runtime/evs_event.h"
#include "scene/embeds/emb_poke_handler.h"
#include "windows/sgs_menu.h"

#include <cstdint>
#include <vector>

class ANW_Marshaler_Base;
class EMB_AnimationRequest;
class OS_InputMessage;
class AUI_ChatSceneObserver;
class SGA_Poke;
class SGC_Chat;
class SGC_ChatMessage;
class SGS_Label;
class SGS_User;

namespace EVS_Tag
{
struct BalloonMenuRootClicked;
struct ChatMessageReceived;
struct WhisperBalloonClicked;
struct CheckAutoTranslation;
struct BrowseImages;
struct ScrollButtonsNeedUpdate;
struct RoomEditCommand;
} // namespace EVS_Tag

class SGS_ChatScene : public SGS_Menu
{
    RTTI_DECLARE_CLASS(SGS_ChatScene)

public:
    enum : uint32_t
    {
        MODE_PEER_PRESENT = 1,
        MODE_PRIVATE = 2,
        MODE_OVER_ACTIVE_BALLOON = 4,
        MODE_RELEASE_PENDING = 16,
    };
    // The pointer state over a balloon that reacts to clicks.
    static constexpr int32_t kActiveBalloonPointerState = 13;
    // The label flags of the "chatsource" label.
    static constexpr uint64_t kChatSourceLabelFlags = 8192;

    // The visited rooms of the process, as a web browser's history.
    class History
    {
    public:
        struct Entry
        {
            Text name;
            int32_t id = -1;
        };

        static History* GetStaticInstance();

        void History_Add(const Text& name, int32_t roomId);
        int32_t History_Back();
        int32_t History_Forward();
        const Entry& History_PeekPrevious() const { return History_GetEntry(m_Position - 1); }
        const Entry& History_PeekNext() const { return History_GetEntry(m_Position + 1); }
        const Entry& History_GetCurrent() const { return History_GetEntry(m_Position); }
        const Entry& History_GetEntry(int32_t position) const;
        int32_t History_GetPosition() const { return m_Position; }
        const std::vector<Entry>& History_GetEntries() const { return m_Entries; }
        // Back to the state of the process's start (tests).
        void History_Reset();

    private:
        int32_t m_Position = -1;
        std::vector<Entry> m_Entries;
        Entry m_Empty;
    };

    using PokePair = EMB_PokeHandler::Pair;

    SGS_ChatScene();
    ~SGS_ChatScene() override;

    // ---- overlay ----
    void ChatScene_Start(ANW_Marshaler_Base* connection, int32_t isPrivate, const Text& chatName, int32_t id,
                         const Text& peerName);
    void ChatScene_Stop();
    // The stop leaves the chat session in the chat controller, where the overlay of the same room
    // finds it again (a room left by a lost connection comes back with its lines).
    void ChatScene_KeepChat() { m_KeepChat = 1; }
    // 0 up, 1 down, 2 to the end.
    void ChatScene_Scroll(int32_t direction);
    Text ChatScene_GetOwnMessageText(int32_t previous);
    void ChatScene_BeginHistory();
    void ChatScene_EndHistory();
    // Highlights the avatar as the source of the touched balloon; null releases the highlight.
    void ChatScene_SetChatSource(SGS_User* avatar, RTTI_Node* balloon);
    // The own user's id from the presence client's "user" child; 0 while there is none.
    static int32_t SGS_ChatScene_GetUserIdOfNode();
    // A warning of the class under the method.
    static void ChatScene_Warn(const char* method, const char* text);

    // ---- saving ----
    void ChatScene_SaveChatLog();
    void ChatScene_SaveFile(const Text& sourceFile, const Text& targetName, const Text& subFolder);
    // The log file's name (data folder included) for the date-time text.
    MOS_FileName ChatScene_MakeLogFileName(const Text& dateTime) const;

    // ---- pokes and files ----
    void ChatScene_CreatePoke(SGA_Poke* poke, float factor, const PokePair& sender, const Text& senderText,
                              const PokePair& target, const Text& targetText);
    void ChatScene_SendFile(int32_t userId, int32_t sceneId);

    // ---- window ----
    int32_t Member_IsFocusable() const override { return 1; }
    int32_t Member_IsEditable() const override;
    int32_t Menu_HasNoWindow() override;
    int32_t Menu_GetPointerState() override;
    int32_t Menu_OnMouseWheel(int32_t delta, const MAT_Vector2& position) override;
    int32_t Menu_IsShownInDebugDisplay() override { return 1; }
    int32_t Menu_IsInputOverlay() override { return 1; }

    AUI_ChatSceneObserver* ChatScene_GetObserver() const { return m_Observer; }
    SGC_Chat* ChatScene_GetChat() const;
    SGS_User* ChatScene_GetHighlighted() const;
    uint32_t ChatScene_GetModeFlags() const { return m_ModeFlags; }
    void ChatScene_SetPeerPresent(int32_t present);

    // ---- handlers ----
    void OnChatMessageAppendedImplementation(const EVS_RecordT<SGC_ChatMessage*, int32_t>& record);
    void OnUpdateRequiredImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnBalloonTouchedImplementation(const EVS_RecordT<RTTI_Node*, int32_t, SGC_ChatMessage*, int32_t>& record);
    void OnLinkBalloonClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnPairAnimationAcceptImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnPairAnimationRejectImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnPairAnimationTimeoutImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnPairAnimationPlayImplementation(const EVS_RecordT<SGC_ChatMessage*, int32_t>& record);
    void OnPairAnimationAcceptedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnPairAnimationRejectedImplementation(const EVS_RecordT<SGC_ChatMessage*, Text>& record);
    void OnWhisperBalloonClickedImplementation(const EVS_RecordT<int32_t>& record);
    void OnBrowseImagesImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnBalloonMenuRootClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record);
    void OnUpdateScrollButtonImplementation(const EVS_RecordT<int32_t, int32_t, int32_t>& record);
    void OnSceneStepImplementation(const EVS_RecordT<>& record);
    void OnSceneKeyImplementation(const EVS_RecordT<const OS_InputMessage*>& record);
    void OnFileDroppedImplementation(const EVS_RecordT<const CON_Array1D<MOS_FileName>*>& record);
    void OnMemberDraggedImplementation(
        const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>& record);
    void OnIsFileFormatAllowedImplementation(const EVS_RecordT<const RTTI_Node*, MOS_FileName, int32_t>& record);
    void OnNodeGetsDeletedImplementation(const EVS_RecordT<>& record);
    void OnPlacementChangedImplementation(const EVS_RecordT<int32_t>& record);
    void OnHighlightAnimationStartedImplementation(
        const EVS_RecordT<const EMB_AnimationRequest*, const EMB_AnimationRequest*>& record);
    void OnHighlightBalloonDeletedImplementation(const EVS_RecordT<>& record);
    void OnFileDialogDoneImplementation(const EVS_RecordT<RTTI_Node*, MOS_StringT<24, 1>>& record);
    void OnFileDialogCanceledImplementation(const EVS_RecordT<RTTI_Node*>& record);

    EVS_Event1<SGC_ChatMessage*, SGS_ChatScene, EVS_Tag::BalloonMenuRootClicked> BalloonMenuRootClicked;
    EVS_Event0<SGS_ChatScene, EVS_Tag::ChatMessageReceived> ChatMessageReceived;
    EVS_Event1<int32_t, SGS_ChatScene, EVS_Tag::WhisperBalloonClicked> WhisperBalloonClicked;
    EVS_Event2<Text, SGC_ChatMessage*, SGS_ChatScene, EVS_Tag::CheckAutoTranslation> CheckAutoTranslation;
    EVS_Event1<SGC_ChatMessage*, SGS_ChatScene, EVS_Tag::BrowseImages> BrowseImages;
    EVS_Event0<SGS_ChatScene, EVS_Tag::ScrollButtonsNeedUpdate> ScrollButtonsNeedUpdate;
    // The room applet's input command of the debug key ("BeginRoomEdit" or "EndRoomEdit", empty
    // argument).
    EVS_Event2<Text, Text, SGS_ChatScene, EVS_Tag::RoomEditCommand> RoomEditCommand;

    int32_t m_ScrollState[3] = {0, 0, 0};
    Text m_PeerName;
    int32_t m_FileTargetUserId = 0;
    int32_t m_FileTargetSceneId = 0;
    float m_UploadTime = 0.0f;
    int32_t m_RoomId = -1;

private:
    int32_t m_KeepChat = 0;
    enum : int32_t
    {
        CH_WHISPER,
        CH_TOUCHED,
        CH_BROWSE,
        CH_LINK,
        CH_MENU_ROOT,
        CH_ACCEPT,
        CH_REJECT,
        CH_TIMEOUT,
        CH_PLAY,
        CH_SCROLL_BUTTON,
        CH_SESSION_ACCEPTED,
        CH_SESSION_REJECTED,
        CH_APPENDED,
        CH_UPDATE_REQUIRED,
        CH_SCENE_STEP,
        CH_SCENE_KEY,
        CH_DROPPED_FILE,
        CH_MEMBER_DRAGGED,
        CH_FILE_FORMAT,
        CH_DELETED,
        CH_PLACEMENT,
        CH_HIGHLIGHT_ANIMATION,
        CH_HIGHLIGHT_BALLOON,
        CH_DIALOG_DONE,
        CH_DIALOG_CANCELED,
        CH_SPARE,
        HANDLER_COUNT,
    };

    void ReleaseHighlight();
    // Places the window again at its own target over the duration.
    void ChatScene_Relayout(float duration);
    void DisconnectAll();
    // The pair-animation answer through the connection.
    void SendPairAnswer(SGC_ChatMessage* message, int32_t reply, const Text& text);
    // Rate limit and check of a file for sending.
    void SubmitFile(const MOS_FileName& file);
    ANW_Marshaler_Base* Connection() const;
    SGS_Scene* Scene() const { return Member_GetScene(); }

    EVS_HandlerTemplate<SGS_ChatScene> m_Handlers[HANDLER_COUNT];
    uint32_t m_ModeFlags = 0;
    AUI_ChatSceneObserver* m_Observer = nullptr; // owned
    RTTI_Reference<DAB_Node> m_Chat;
    RTTI_Reference<SGS_User> m_Highlighted;
    RTTI_Reference<SGS_Label> m_ChatSourceLabel;
    float m_ReleaseTime = -1.0f;
    int64_t m_RecallPosition = 0;
    RTTI_Reference<DAB_Node> m_Connection;
};
