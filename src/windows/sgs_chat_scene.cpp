/*
 * Connects a chat's messages and the balloons drawn for them to the 3D scene they appear in.
 * ChatScene_Start finds or creates the chat, hands it to the balloon observer and subscribes to
 * observer, chat, scene and option events; from then on the work is done in those handlers. A new
 * message rebuilds the balloons and may ask for a translation, while clicks are answered here,
 * sent over the connection or fired on to the owner. Touching a balloon may highlight its sender's
 * avatar, a state that the touch handler, the scene step and the release share. ChatScene_Stop
 * undoes the subscriptions and normally deletes the chat.
 */
#include "windows/sgs_chat_scene.h"

#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_message.h"
#include "chat/sgc_chat_services.h"
#include "chat/sgd_chat_scene_controller.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "platform/os_input_message.h"
#include "presence/sgd_object_template.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_marshaler_base.h"
#include "scene/ady_body.h"
#include "scene/avatar/sgs_user.h"
#include "scene/embeds/emb_animation.h"
#include "scene/sgs_scene.h"
#include "scene/sgs_scene_switches.h"
#include "ui/observers/aui_chat_scene_observer.h"
#include "ui/observers/sgi_animation_interface.h"
#include "ui/observers/sgi_interface_controller.h"
#include "ui/observers/sgi_ui_services.h"
#include "windows/sgs_label.h"

#include <cmath>
#include <memory>
#include <string>

RTTI_DEFINE_CLASS(SGS_ChatScene, "SGS_ChatScene", SGS_Menu)

namespace
{
const char* const kLinkMethod = "SGS_ChatScene::OnLinkBalloonClickedImplementation";
// The room applet's scenes.
constexpr int32_t kRoomAppletType = 4;
// Pair animations in the animation filter.
constexpr uint32_t kPairFilter = 16;
constexpr float kHighlightScale = 1.5f;
constexpr float kHighlightDuration = 0.1f;
// Scene time that a highlight outlives the pointer leaving the balloon, so that crossing the gap
// between two balloons of one sender does not shrink and regrow the avatar.
constexpr float kReleaseDelay = 0.1f;
constexpr float kReleaseDuration = 0.3f;

bool IsTextType(int32_t type)
{
    // A range test, so it depends on the enum order: a type placed between MT_TEXT and
    // MT_TEXT_WHISPERED counts as text here and becomes subject to recall and translation.
    return type >= SGC_ChatMessage::MT_TEXT && type <= SGC_ChatMessage::MT_TEXT_WHISPERED;
}

// A decimal integer: leading blanks and a sign allowed, reading stops at the first non-digit, 0
// without digits. Saturates instead of overflowing.
int32_t ReadLinkNumber(const MOS_StringT<24, 1>& text)
{
    const char16_t* p = text.StringMemory_GetText();
    const int32_t length = text.StringMemory_GetLength();
    int32_t i = 0;
    while (i < length && (p[i] == u' ' || p[i] == u'\t')) ++i;
    bool negative = false;
    if (i < length && (p[i] == u'-' || p[i] == u'+')) negative = p[i++] == u'-';
    int64_t value = 0;
    // Once value reaches 2147483648 further digits are read but no longer added, so the 64-bit
    // value cannot overflow. The limit is one above INT32_MAX because "-2147483648" must still be
    // reachable. For example "99999999999" stops growing at 9999999999 and is clamped to
    // 2147483647 below, and " -42abc" gives -42.
    for (; i < length && p[i] >= u'0' && p[i] <= u'9'; ++i)
        if (value < int64_t(INT32_MAX) + 1) value = value * 10 + (p[i] - u'0');
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}

// Deletes through the factory that owns the node's list; a null node, or one without such an
// owner, is left as it is. The factory gets the address of the local parameter, so the caller's
// own pointer is not cleared and must not be used afterwards.
void DeleteNode(DAB_Node* node)
{
    if (!node) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
}
} // namespace

SGS_ChatScene::SGS_ChatScene()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The observer lives exactly as long as this object, which is why the methods use m_Observer
    // without a null check.
    m_Observer = new AUI_ChatSceneObserver();
}

SGS_ChatScene::~SGS_ChatScene()
{
    // The highlight goes first, because it returns the avatar to its normal size and deletes the
    // label. The handlers must be disconnected before the observer is deleted, since many of them
    // are connected to its events. The chat is not deleted here; that is left to ChatScene_Stop.
    ReleaseHighlight();
    DisconnectAll();
    delete m_Observer;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGS_ChatScene::ChatScene_Warn(const char* method, const char* text)
{
    GetStaticClass()->Class_Warn(method, MOS_StringTemp(Text(text)));
}

// Gives the id of the signed-in user, or 0 without a presence controller or user. The message
// handlers test for 0 before comparing it with a sender, so that a message with sender id 0 does
// not pass as the user's own.
int32_t SGS_ChatScene::SGS_ChatScene_GetUserIdOfNode()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* user = presence ? presence->Presence_GetUser() : nullptr;
    return user ? user->m_UserId : 0;
}

SGC_Chat* SGS_ChatScene::ChatScene_GetChat() const
{
    // The reference holds a plain node, so the class is checked before the cast. The result is
    // null before a chat is assigned and after ChatScene_Stop, and callers have to test it.
    DAB_Node* chat = m_Chat.Get();
    return RTTI_IsKindOf(chat, SGC_Chat::GetStaticClass()) ? static_cast<SGC_Chat*>(chat) : nullptr;
}

SGS_User* SGS_ChatScene::ChatScene_GetHighlighted() const
{
    return m_Highlighted.Get();
}

ANW_Marshaler_Base* SGS_ChatScene::Connection() const
{
    DAB_Node* node = m_Connection.Get();
    return RTTI_IsKindOf(node, ANW_Marshaler_Base::GetStaticClass()) ? static_cast<ANW_Marshaler_Base*>(node) : nullptr;
}

void SGS_ChatScene::ChatScene_SetPeerPresent(int32_t present)
{
    if (present)
        m_ModeFlags |= MODE_PEER_PRESENT;
    else
        m_ModeFlags &= ~MODE_PEER_PRESENT;
}

// For a private chat chatName is the key of the chat and peerName is kept; for a room the chat is
// found by id, and chatName only labels the history entry. A missing chat controller or missing
// options do not stop the start: the chat stays null and the settings fall back to 0.
void SGS_ChatScene::ChatScene_Start(ANW_Marshaler_Base* connection, int32_t isPrivate, const Text& chatName, int32_t id,
                                    const Text& peerName)
{
    m_Connection.Reference_Assign(connection);
    Menu_Start(PIG_Point{0, 0}, 1, 0, 0);
    if (isPrivate)
        m_ModeFlags |= MODE_PRIVATE;
    else
        m_ModeFlags &= ~MODE_PRIVATE;

    // The observer's events are connected before ChatSceneObserver_Init, so that anything it fires
    // while it is being set up already reaches this object.
    AUI_ChatSceneObserver* o = m_Observer;
    EVS_Connect(o->WhisperBalloonClicked, o, this, m_Handlers[CH_WHISPER],
                &SGS_ChatScene::OnWhisperBalloonClickedImplementation);
    EVS_Connect(o->BalloonTouched, o, this, m_Handlers[CH_TOUCHED], &SGS_ChatScene::OnBalloonTouchedImplementation);
    EVS_Connect(o->BrowseImages, o, this, m_Handlers[CH_BROWSE], &SGS_ChatScene::OnBrowseImagesImplementation);
    EVS_Connect(o->LinkBalloonClicked, o, this, m_Handlers[CH_LINK],
                &SGS_ChatScene::OnLinkBalloonClickedImplementation);
    EVS_Connect(o->BalloonMenuRootClicked, o, this, m_Handlers[CH_MENU_ROOT],
                &SGS_ChatScene::OnBalloonMenuRootClickedImplementation);
    EVS_Connect(o->PairAnimationAccept, o, this, m_Handlers[CH_ACCEPT],
                &SGS_ChatScene::OnPairAnimationAcceptImplementation);
    EVS_Connect(o->PairAnimationReject, o, this, m_Handlers[CH_REJECT],
                &SGS_ChatScene::OnPairAnimationRejectImplementation);
    EVS_Connect(o->PairAnimationTimeout, o, this, m_Handlers[CH_TIMEOUT],
                &SGS_ChatScene::OnPairAnimationTimeoutImplementation);
    EVS_Connect(o->PairAnimationPlay, o, this, m_Handlers[CH_PLAY], &SGS_ChatScene::OnPairAnimationPlayImplementation);
    EVS_Connect(o->UpdateScrollButton, o, this, m_Handlers[CH_SCROLL_BUTTON],
                &SGS_ChatScene::OnUpdateScrollButtonImplementation);

    SGC_ChatController* chats = SGC_ChatController::GetInstance();
    SGD_Options* options = SGP_PresenceHost::PresenceHost_Options();
    const int32_t ownId = SGS_ChatScene_GetUserIdOfNode();
    SGC_Chat* chat = nullptr;
    if (isPrivate)
    {
        m_PeerName = peerName;
        // An active chat is reused and a new one is made only when there is none, so reopening the
        // window on a kept chat continues with the same messages.
        chat = chats ? chats->ChatController_GetActiveChat(MOS_StringTemp(chatName)) : nullptr;
        if (!chat && chats) chat = chats->ChatController_CreateChatFromKey(chatName);
        m_Chat.Reference_Assign(chat);
        if (chat)
            EVS_Connect(chat->PairAnimationAccepted, chat, this, m_Handlers[CH_SESSION_ACCEPTED],
                        &SGS_ChatScene::OnPairAnimationAcceptedImplementation);
        const int32_t placement = options ? options->Options_GetS32(u"balloonplacementpresencechat", 0) : 0;
        const int32_t count = options ? options->Options_GetS32(u"numofdesktopballoons", 0) : 0;
        o->ChatSceneObserver_Init(&Menu_GetHandler(), ownId, 1, Scene(), chat, count, 0.0f, placement, 1.0f);
    }
    else
    {
        // A room's chat is looked up by the decimal text of its id: room 42 has the key "42".
        const Text key(std::to_string(id).c_str());
        chat = chats ? chats->ChatController_GetActiveChat(MOS_StringTemp(key)) : nullptr;
        // The sign is checked because the id is cast to an unsigned 64-bit number: -1 would
        // otherwise ask for room 18446744073709551615. With a negative id an active chat can still
        // be found, but none is created.
        if (!chat && chats && id >= 0) chat = chats->ChatController_CreateRoomChat(static_cast<uint64_t>(id));
        m_Chat.Reference_Assign(chat);
        if (chat)
        {
            EVS_Connect(chat->PairAnimationAccepted, chat, this, m_Handlers[CH_SESSION_ACCEPTED],
                        &SGS_ChatScene::OnPairAnimationAcceptedImplementation);
            EVS_Connect(chat->PairAnimationRejected, chat, this, m_Handlers[CH_SESSION_REJECTED],
                        &SGS_ChatScene::OnPairAnimationRejectedImplementation);
        }
        const int32_t placement = options ? options->Options_GetS32(u"balloonplacementchatscene", 0) : 0;
        const auto* delay = options ? options->FindNode<DAB_F32>(u"roomballoonhidedelay") : nullptr;
        const int32_t count = options ? options->Options_GetS32(u"numofroomballoons", 0) : 0;
        o->ChatSceneObserver_Init(&Menu_GetHandler(), ownId, 0, Scene(), chat, count,
                                  delay ? delay->F32_GetValue(0) : 0.0f, placement, 1.0f);
        m_RoomId = id;
        History::GetStaticInstance()->History_Add(chatName, id);
    }

    if (SGS_Scene* scene = Scene())
    {
        EVS_Connect(scene->SceneCallsPerSimulation, scene, this, m_Handlers[CH_SCENE_STEP],
                    &SGS_ChatScene::OnSceneStepImplementation);
        EVS_Connect(scene->UserInputKeyboard, scene, this, m_Handlers[CH_SCENE_KEY],
                    &SGS_ChatScene::OnSceneKeyImplementation);
        EVS_Connect(scene->DroppedFile, scene, this, m_Handlers[CH_DROPPED_FILE],
                    &SGS_ChatScene::OnFileDroppedImplementation);
    }
    if (chat)
    {
        EVS_Connect(chat->ChatMessageAppended, chat, this, m_Handlers[CH_APPENDED],
                    &SGS_ChatScene::OnChatMessageAppendedImplementation);
        EVS_Connect(chat->UpdateRequired, chat, this, m_Handlers[CH_UPDATE_REQUIRED],
                    &SGS_ChatScene::OnUpdateRequiredImplementation);
    }
    if (chats)
        EVS_Connect(chats->IsFileFormatAllowed, chats, this, m_Handlers[CH_FILE_FORMAT],
                    &SGS_ChatScene::OnIsFileFormatAllowedImplementation);
    // Listens to its own deletion, so that the chat and the highlight are released even when the
    // owner deletes the node without calling ChatScene_Stop.
    EVS_Connect(NodeGetsDeleted, this, this, m_Handlers[CH_DELETED], &SGS_ChatScene::OnNodeGetsDeletedImplementation);
    if (options)
    {
        // Private chats and rooms have separate placement options, so each follows the change
        // event of the one it was started with; both lead to the same handler.
        if (isPrivate)
            EVS_Connect(options->BalloonPlacementPresenceChatChanged, options, this, m_Handlers[CH_PLACEMENT],
                        &SGS_ChatScene::OnPlacementChangedImplementation);
        else
            EVS_Connect(options->BalloonPlacementChatSceneChanged, options, this, m_Handlers[CH_PLACEMENT],
                        &SGS_ChatScene::OnPlacementChangedImplementation);
    }
    // Placed, then shown: a started menu is hidden, and a hidden overlay neither steps nor draws.
    ChatScene_Relayout(0.2f);
    Menu_Show(0, 0, 0.2f);
}

// Reads the place computed for the menu and sets it again as its position, moving there over the
// given time; 0 places it at once.
void SGS_ChatScene::ChatScene_Relayout(float duration)
{
    PIG_Point position;
    Menu_GetScreenPosition(position, 1, 0);
    Menu_SetPosition(MAT_Vector2{float(position.x), float(position.y)}, 1, duration, MAT_Vector2{0.0f, 0.0f});
}

void SGS_ChatScene::DisconnectAll()
{
    for (auto& handler : m_Handlers) handler.Handler_DisconnectAll();
}

// Handlers are disconnected before the chat is deleted, so none runs on a half-deleted chat. The
// reference is cleared first as well, so ChatScene_GetChat gives null during the deletion. With
// m_KeepChat set the chat outlives the window. A second call finds no chat left to delete.
void SGS_ChatScene::ChatScene_Stop()
{
    ReleaseHighlight();
    DisconnectAll();
    DAB_Node* chat = m_Chat.Get();
    m_Chat.Reference_Assign(nullptr);
    if (!m_KeepChat) DeleteNode(chat);
    m_Observer->ChatSceneObserver_Release();
}

void SGS_ChatScene::OnNodeGetsDeletedImplementation(const EVS_RecordT<>&)
{
    m_Handlers[CH_DELETED].Handler_DisconnectAll();
    ChatScene_Stop();
}

void SGS_ChatScene::ChatScene_Scroll(int32_t direction)
{
    // Maps the direction to a step: 0 scrolls by 1, 1 by -1, and 2 passes a step of 0. Other
    // values are ignored, which also keeps the table index in range.
    static const int32_t kSteps[3] = {1, -1, 0};
    if (direction < 0 || direction > 2) return;
    m_Observer->ChatSceneObserver_ScrollBy(kSteps[direction]);
}

SGS_ChatScene::Text SGS_ChatScene::ChatScene_GetOwnMessageText(int32_t previous)
{
    SGC_Chat* chat = ChatScene_GetChat();
    if (!chat) return Text();
    const auto ownId = static_cast<uint64_t>(static_cast<int64_t>(SGS_ChatScene_GetUserIdOfNode()));
    // The search moves a copy of the position. It is stored only when a message was found, so
    // running past either end returns empty text and leaves the recall where it was.
    int32_t position = static_cast<int32_t>(m_RecallPosition);
    SGC_ChatMessage* message = previous ? chat->Chat_FindPreviousMessageOfUser(ownId, position)
                                        : chat->Chat_FindNextMessageOfUser(ownId, position);
    if (!message) return Text();
    m_RecallPosition = position;
    return message->m_DisplayText;
}

void SGS_ChatScene::ChatScene_BeginHistory() {}

void SGS_ChatScene::ChatScene_EndHistory()
{
    m_Observer->ChatSceneObserver_Enable();
}

void SGS_ChatScene::OnChatMessageAppendedImplementation(const EVS_RecordT<SGC_ChatMessage*, int32_t>& record)
{
    SGC_ChatMessage* message = record.Arg<0>();
    const int32_t notify = record.Arg<1>();
    const int32_t ownId = SGS_ChatScene_GetUserIdOfNode();
    // The message may be null, in which case it counts as somebody else's and only the rebuild,
    // the activity mark and the notification below take place.
    const bool own = message && ownId != 0 && message->m_SenderId == static_cast<uint64_t>(static_cast<int64_t>(ownId));
    m_Observer->ChatSceneObserver_Rebuild(1, own ? 1 : 0);
    SGS_Scene* scene = Scene();
    if (scene) scene->Scene_MarkUserActivity();
    SGC_Chat* chat = ChatScene_GetChat();
    if (message && chat && IsTextType(message->m_Type))
    {
        // Sending a text puts the recall position behind the last message: with 5 messages it
        // becomes 5, so the next search backwards begins at the newest.
        if (own)
            m_RecallPosition = chat->Chat_GetMessageCount();
        else if (DAB_Node* room = scene ? scene->Scene_GetRoomController() : nullptr;
                 RTTI_IsKindOf(room, SGD_ChatSceneController::GetStaticClass()))
        {
            // In a room the sender's own flag decides, and the translation is asked for directly.
            // A sender who is unknown to the room gets none.
            const SGD_User* user = static_cast<SGD_ChatSceneController*>(room)->ChatSceneController_GetUser(
                static_cast<int32_t>(message->m_SenderId));
            if (user && (user->m_UserFlags & SGD_User::UF_AUTO_TRANSLATE))
                SGC_ChatTranslations::ChatTranslations_Ask(Text(chat->Node_GetName()), message->m_MessageId,
                                                           message->m_DisplayText);
        }
        else
            CheckAutoTranslation.Event_Fire(Text(chat->Node_GetName()), message);
    }
    if (notify) ChatMessageReceived.Event_Fire();
}

void SGS_ChatScene::OnUpdateRequiredImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    // The message already has its balloon, so this rebuild passes 0 for both the new-message and
    // own-message arguments.
    m_Observer->ChatSceneObserver_Rebuild(0, 0);
    SGC_ChatMessage* message = record.Arg<0>();
    if (SGC_Chat* chat = ChatScene_GetChat(); chat && message) chat->FileAppended.Event_Fire(message->m_MessageId);
}

// ---- balloons ----

void SGS_ChatScene::OnBalloonTouchedImplementation(
    const EVS_RecordT<RTTI_Node*, int32_t, SGC_ChatMessage*, int32_t>& record)
{
    RTTI_Node* balloon = record.Arg<0>();
    const int32_t touched = record.Arg<1>();
    SGC_ChatMessage* message = record.Arg<2>();
    const int32_t active = record.Arg<3>();
    // Cleared before anything else, so that leaving a balloon, or an event without a message,
    // brings back the normal pointer.
    m_ModeFlags &= ~MODE_OVER_ACTIVE_BALLOON;
    if (!message) return;
    const int32_t ownId = SGS_ChatScene_GetUserIdOfNode();
    const bool own = ownId != 0 && message->m_SenderId == static_cast<uint64_t>(static_cast<int64_t>(ownId));
    const int32_t type = message->m_Type;
    // Whispered texts react only while active and when sent by someone else, whispered smileys
    // while active whoever sent them, and the types from MT_FILE to MT_LINK_ROOM regardless of
    // both. The last test relies on the enum order.
    const bool reacts = (type == SGC_ChatMessage::MT_TEXT_WHISPERED && active && !own) ||
                        (type == SGC_ChatMessage::MT_SMILEY_WHISPERED && active) ||
                        (type >= SGC_ChatMessage::MT_FILE && type <= SGC_ChatMessage::MT_LINK_ROOM);
    if (touched && reacts) m_ModeFlags |= MODE_OVER_ACTIVE_BALLOON;

    SGS_Scene* scene = Scene();
    // Only the column kinds highlight the touched balloon's sender.
    const int32_t kind = m_Observer->ChatSceneObserver_GetPlacementKind();
    const bool busy = kind != 0 && kind != 3;
    // Highlighting is limited to room scenes and to moments when no pointer button is down, so
    // that a drag passing over balloons does not make avatars grow.
    if (touched && scene && scene->Scene_GetAppletType() == kRoomAppletType && !busy &&
        !scene->Scene_GetPick().ScenePick_IsDown(SGS_ScenePick::BT_ANY))
    {
        SGS_User* avatar = scene->Scene_FindUserById(static_cast<int32_t>(message->m_SenderId));
        const EMB_Animation* embed = avatar ? SGS_User::User_GetAnimationEmbed(avatar, 0) : nullptr;
        // An avatar in a pair animation is not enlarged. OnHighlightAnimationStartedImplementation
        // keeps the same rule for an animation that begins during a highlight.
        const bool pairPlaying =
            embed && embed->Animation_GetRecord(EMB_Animation::ORDER_CURRENT).Animation_MatchesFilter(kPairFilter);
        if (avatar && !pairPlaying)
        {
            ChatScene_SetChatSource(avatar, balloon);
            return;
        }
    }
    ChatScene_SetChatSource(nullptr, nullptr);
}

void SGS_ChatScene::ChatScene_SetChatSource(SGS_User* avatar, RTTI_Node* balloon)
{
    SGS_Scene* scene = Scene();
    const float now = scene ? scene->Scene_GetTime() : 0.0f;
    // A null avatar asks for a delayed release. The first such call at time 12.0 sets the release
    // time to 12.1 and the pending flag; the scene step then repeats the call, so a step at 12.05
    // changes nothing and one at 12.12 releases.
    if (!avatar)
    {
        if (!m_Highlighted.Get()) return;
        if (!(m_ModeFlags & MODE_RELEASE_PENDING))
        {
            m_ReleaseTime = now + kReleaseDelay;
            m_ModeFlags |= MODE_RELEASE_PENDING;
            return;
        }
        if (now >= m_ReleaseTime) ReleaseHighlight();
        return;
    }
    // Touching a balloon again within the delay cancels the pending release. If it has the same
    // sender, the highlight simply goes on; another sender's avatar replaces it without waiting.
    m_ModeFlags &= ~MODE_RELEASE_PENDING;
    if (avatar == m_Highlighted.Get()) return;
    ReleaseHighlight();
    m_Highlighted.Reference_Assign(avatar);
    if (ADY_Body* body = avatar->Body_GetDynamics())
        body->Body_SetTargetScale(MAT_Vector3{kHighlightScale, kHighlightScale, kHighlightScale}, 0,
                                  kHighlightDuration);
    if (EMB_Animation* embed = SGS_User::User_GetAnimationEmbed(avatar, 1))
        EVS_Connect(embed->AnimationStarted, embed, this, m_Handlers[CH_HIGHLIGHT_ANIMATION],
                    &SGS_ChatScene::OnHighlightAnimationStartedImplementation);
    if (balloon)
        EVS_Connect(balloon->NodeGetsDeleted, balloon, this, m_Handlers[CH_HIGHLIGHT_BALLOON],
                    &SGS_ChatScene::OnHighlightBalloonDeletedImplementation);
    if (!scene) return;
    // The label is a member named "chatsource" under the avatar. An existing one is reused, so
    // that the avatar does not get a second.
    SGS_Label* label = scene->FindMember<SGS_Label>(u"chatsource", avatar);
    if (!label)
    {
        SGS_Member* made = scene->Scene_CreateMember(SGS_Label::GetStaticClass()->Class_GetName(), u"chatsource", avatar);
        label = RTTI_IsKindOf(made, SGS_Label::GetStaticClass()) ? static_cast<SGS_Label*>(made) : nullptr;
    }
    if (!label) return;
    // Remembered so that ReleaseHighlight can delete the label together with the rest of the
    // highlight.
    m_ChatSourceLabel.Reference_Assign(label);
    label->Label_Start(kChatSourceLabelFlags, avatar, avatar->User_GetDataNode());
}

// Ends the highlight at once, whatever the pending time says. It can be called with nothing
// highlighted: the scaling is then skipped and DeleteNode accepts the null label. Both handlers
// are disconnected first, so neither the old avatar nor the old balloon can end a later highlight.
void SGS_ChatScene::ReleaseHighlight()
{
    m_ModeFlags &= ~MODE_RELEASE_PENDING;
    m_Handlers[CH_HIGHLIGHT_ANIMATION].Handler_DisconnectAll();
    m_Handlers[CH_HIGHLIGHT_BALLOON].Handler_DisconnectAll();
    if (SGS_User* avatar = m_Highlighted.Get())
        if (ADY_Body* body = avatar->Body_GetDynamics())
            body->Body_SetTargetScale(MAT_Vector3{1.0f, 1.0f, 1.0f}, 0, kReleaseDuration);
    m_Highlighted.Reference_Assign(nullptr);
    SGS_Label* label = m_ChatSourceLabel.Get();
    m_ChatSourceLabel.Reference_Assign(nullptr);
    DeleteNode(label);
}

void SGS_ChatScene::OnHighlightAnimationStartedImplementation(
    const EVS_RecordT<const EMB_AnimationRequest*, const EMB_AnimationRequest*>& record)
{
    const EMB_AnimationRequest* started = record.Arg<1>();
    if (started && started->Animation_MatchesFilter(kPairFilter)) ReleaseHighlight();
}

void SGS_ChatScene::OnHighlightBalloonDeletedImplementation(const EVS_RecordT<>&)
{
    ReleaseHighlight();
}

void SGS_ChatScene::OnLinkBalloonClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    SGC_ChatMessage* message = record.Arg<0>();
    if (!message) return;
    SGI_InterfaceController* ui = SGI_GetInterfaceController();
    switch (message->m_Type)
    {
    case SGC_ChatMessage::MT_LINK_USER:
        if (ui) ui->FireStringEvent(u"ShowNickPage", MOS_StringTemp(message->m_LinkKey));
        return;
    case SGC_ChatMessage::MT_LINK_ITEM:
    case SGC_ChatMessage::MT_LINK_ANIMATION:
    {
        const bool item = message->m_Type == SGC_ChatMessage::MT_LINK_ITEM;
        SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
        SGD_ObjectTemplate* found =
            presence ? presence->Presence_GetObjectTemplate(item ? 1 : 0, ReadLinkNumber(message->m_LinkKey)) : nullptr;
        if (!found)
        {
            ChatScene_Warn(kLinkMethod, item ? "item template not found" : "anim template not found");
            return;
        }
        // A template whose start time lies in the future is passed over silently: with a start of
        // 1500 and a current time of 1000 nothing is shown. A start of 0 or less means no
        // restriction.
        if (found->m_AvailableFrom > 0 && found->m_AvailableFrom > SGC_ChatMessage::ChatMessage_GetNowSeconds()) return;
        if (ui) ui->ShowTemplateInfo.Event_Fire(found, nullptr);
        return;
    }
    case SGC_ChatMessage::MT_LINK_ROOM:
        if (ui) ui->FireIntegerEvent(u"ShowRoomInfo", ReadLinkNumber(message->m_LinkKey));
        return;
    default:
        ChatScene_Warn(kLinkMethod, "unhandled case");
        return;
    }
}

// Accepting, rejecting and timing out are all sent as an edit of the request message: the template
// id to accept, 0 to reject, and 0 with the text "timeout" when it expired. Without a connection
// the answer is dropped.
void SGS_ChatScene::SendPairAnswer(SGC_ChatMessage* message, int32_t reply, const Text& text)
{
    ANW_Marshaler_Base* connection = Connection();
    if (!connection || !message) return;
    connection->Marshaler_SendChatEdit(message->m_MessageId, reply, text);
}

void SGS_ChatScene::OnPairAnimationAcceptImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    SGC_ChatMessage* message = record.Arg<0>();
    // The display text starts with the animation template id.
    if (message) SendPairAnswer(message, ReadLinkNumber(message->m_DisplayText), Text());
}

void SGS_ChatScene::OnPairAnimationRejectImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    SendPairAnswer(record.Arg<0>(), 0, Text());
}

void SGS_ChatScene::OnPairAnimationTimeoutImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    SendPairAnswer(record.Arg<0>(), 0, Text(u"timeout"));
}

void SGS_ChatScene::OnPairAnimationPlayImplementation(const EVS_RecordT<SGC_ChatMessage*, int32_t>& record)
{
    SGC_ChatMessage* message = record.Arg<0>();
    if (!message) return;
    // The interface belongs to this call and is destroyed when it returns. It is made for the
    // message's sender, and an expired request is started with the text "flashback".
    std::unique_ptr<SGI_AnimationInterface> animation =
        SGI_Role<SGI_SessionApplets>().SessionApplets_MakeAnimationInterface(
            Scene(), static_cast<int32_t>(message->m_SenderId));
    if (animation)
        animation->AnimationInterface_StartAnimation(
            -1, message->m_LinkPictureName, -1, 1,
            message->ChatMessage_IsPairAnimationExpired() ? Text(u"flashback") : Text());
}

void SGS_ChatScene::OnPairAnimationAcceptedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    SGC_ChatMessage* message = record.Arg<0>();
    // Only messages with scene id 0 are played from here. Firing the observer's own event leads
    // back to OnPairAnimationPlayImplementation, so accepted animations and clicks on play take
    // the same path.
    if (message && message->m_SceneId == 0) m_Observer->PairAnimationPlay.Event_Fire(message, 1);
}

void SGS_ChatScene::OnPairAnimationRejectedImplementation(const EVS_RecordT<SGC_ChatMessage*, Text>&) {}

void SGS_ChatScene::OnWhisperBalloonClickedImplementation(const EVS_RecordT<int32_t>& record)
{
    WhisperBalloonClicked.Event_Fire(record.Arg<0>());
}

void SGS_ChatScene::OnBrowseImagesImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    BrowseImages.Event_Fire(record.Arg<0>());
}

void SGS_ChatScene::OnBalloonMenuRootClickedImplementation(const EVS_RecordT<SGC_ChatMessage*>& record)
{
    BalloonMenuRootClicked.Event_Fire(record.Arg<0>());
}

void SGS_ChatScene::OnUpdateScrollButtonImplementation(const EVS_RecordT<int32_t, int32_t, int32_t>& record)
{
    // The three values are stored before the event is fired, so that a listener reading the scroll
    // state gets the new one.
    m_ScrollState[0] = record.Arg<0>();
    m_ScrollState[1] = record.Arg<1>();
    m_ScrollState[2] = record.Arg<2>();
    ScrollButtonsNeedUpdate.Event_Fire();
}

void SGS_ChatScene::OnPlacementChangedImplementation(const EVS_RecordT<int32_t>& record)
{
    m_Observer->ChatSceneObserver_SetPlacementKind(record.Arg<0>());
}

// ---- scene ----

void SGS_ChatScene::OnSceneStepImplementation(const EVS_RecordT<>&)
{
    if (Menu_IsHidden()) return;
    SGS_Scene* scene = Scene();
    if (!scene) return;
    PIG_Point position;
    Menu_GetScreenPosition(position, 0, 1);
    m_Observer->ChatSceneObserver_Update(scene->Scene_GetTime(), position);
    // This repeated call is what completes a delayed release; the first request only sets the
    // time. While the menu is hidden the step returns earlier, so the release waits until it is
    // shown again.
    if (m_ModeFlags & MODE_RELEASE_PENDING) ChatScene_SetChatSource(nullptr, nullptr);
    if (m_Observer->ChatSceneObserver_IsPanelKind())
    {
        if (scene->Scene_FindMenuByWindow(this) != this) ChatScene_Relayout(0.0f);
        // This runs on every step, so the connection is checked first to avoid connecting the same
        // handler again and again.
        if (!scene->MemberDragged.Event_IsConnected(&m_Handlers[CH_MEMBER_DRAGGED]))
            EVS_Connect(scene->MemberDragged, scene, this, m_Handlers[CH_MEMBER_DRAGGED],
                        &SGS_ChatScene::OnMemberDraggedImplementation);
    }
    else
        m_Handlers[CH_MEMBER_DRAGGED].Handler_DisconnectAll();
}

void SGS_ChatScene::OnMemberDraggedImplementation(
    const EVS_RecordT<SGS_Member*, SGS_Member::STATE_TRANSITION, SGS_ScenePick::BUTTON_TYPE>&)
{
}

void SGS_ChatScene::OnSceneKeyImplementation(const EVS_RecordT<const OS_InputMessage*>& record)
{
    if (!SGS_SceneSwitches::SceneSwitches_On(SGS_SceneSwitches::SWITCH_DO_NOT_TELL)) return;
    const OS_InputMessage* message = record.Arg<0>();
    SGS_Scene* scene = Scene();
    // Acts when the key is released, and only in a room. The command is chosen from the scene's
    // present edit flag, which is not changed here; the receiver of the event has to do that.
    if (!message || !scene || message->m_Type != OS_InputMessage::MT_KEYUP) return;
    if (message->m_Character != 'q') return;
    if (scene->Scene_GetAppletType() != kRoomAppletType) return;
    const bool editing = (scene->Scene_GetFlags() & SGS_Scene::FLAG_EDIT_MODE) != 0;
    RoomEditCommand.Event_Fire(Text(editing ? u"EndRoomEdit" : u"BeginRoomEdit"), Text());
}

// ---- window queries ----

int32_t SGS_ChatScene::Member_IsEditable() const
{
    return m_Observer->ChatSceneObserver_IsPanelKind() ? 0 : 1;
}

int32_t SGS_ChatScene::Menu_GetPointerState()
{
    return (m_ModeFlags & MODE_OVER_ACTIVE_BALLOON) ? kActiveBalloonPointerState : SGS_Menu::Menu_GetPointerState();
}

int32_t SGS_ChatScene::Menu_HasNoWindow()
{
    // A picked balloon button gives 1 unless it is the image, sound or whisper button. When no
    // node is present but the balloon's background was picked, the result is 0. Everything else,
    // those three buttons included, gets the base class's answer.
    const AUI_ChatSceneObserver::PointerNode& node = m_Observer->Observer_GetPointerNode();
    if (node.present)
    {
        const MOS_StringTemp id(node.identifier);
        if (MOS_StringTemp(node.name).StringTemp_EqualsChars("BalloonButton") && node.isButton &&
            !id.StringTemp_EqualsChars("BalloonButtonImage") && !id.StringTemp_EqualsChars("BalloonButtonSound") &&
            !id.StringTemp_EqualsChars("BalloonButtonWhisper"))
            return 1;
    }
    else if (MOS_StringTemp(node.pickedName).StringTemp_EqualsChars("BalloonBack"))
        return 0;
    return SGS_Menu::Menu_HasNoWindow();
}

int32_t SGS_ChatScene::Menu_OnMouseWheel(int32_t delta, const MAT_Vector2& position)
{
    SGS_Scene* scene = Scene();
    // Returning 0 leaves the wheel unhandled: while a button is down, or when the pointer is not
    // over a balloon area.
    if (!scene || scene->Scene_GetPick().ScenePick_IsDown(SGS_ScenePick::BT_ANY)) return 0;
    // Rounded down rather than towards zero, so that a position of -0.5 becomes pixel -1 and does
    // not count as pixel 0.
    if (!m_Observer->ChatSceneObserver_HitTest(
            PIG_Point{int32_t(std::floor(position.x)), int32_t(std::floor(position.y))}))
        return 0;
    // The wheel delta is scaled by a hundredth, so a delta of 120 scrolls by 1.2 and one of -50 by
    // -0.5.
    m_Observer->ChatSceneObserver_ScrollByWheel(static_cast<float>(delta) / 100.0f);
    return 1;
}
