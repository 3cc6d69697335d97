// Room chat lines: the senders with their local echo, the history request, and the handler through
// which every room chat line enters the room's chat session.
#include "chat/sgd_chat_scene_controller.h"

#include "chat/sgc_chat.h"
#include "chat/sgc_chat_controller.h"
#include "chat/sgc_chat_events.h"
#include "chat/sgc_chat_message.h"
#include "data/jsn_json.h"
#include "platform/os_global_events.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "protocol/anw_message_params.h"

namespace
{
using Text = SGD_ChatSceneController::Text;

constexpr const char* kTextReceive = "SGD_ChatSceneController::OnEventTextReceive";

void ChatLinesWarn(const char* method, const MOS_StringTemp& text)
{
    SGD_LogWarning(SGD_ChatSceneController::GetStaticClass(), method, text);
}

// Gives 0 while there is no presence controller; a line sent then carries time 0.
uint64_t PresenceServerSeconds()
{
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    return presence ? uint64_t(presence->Presence_GetServerTime()) : 0;
}

// The text split at each blank: the first piece as a number (0 when it is none) and the second as
// text.
void SplitPairAnimationText(const Text& text, int32_t& number, Text& second)
{
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    // Each call continues at the shared index, just past the blank that ended the piece before.
    // "12 345 6" gives "12" and then "345", and the rest is ignored; two blanks in a row give an
    // empty second piece.
    auto token = [&](Text& out)
    {
        const int32_t begin = i;
        while (i < n && t[i] != u' ') ++i;
        out = Text(MOS_StringTemp(t + begin, i - begin));
        if (i < n) ++i;
    };
    Text first;
    token(first);
    token(second);
    // Set ahead of the checks, so that each early return leaves 0: an empty piece, a lone "-" and
    // "12a" all end that way.
    number = 0;
    const char16_t* f = first.StringMemory_GetText();
    const int32_t length = first.StringMemory_GetLength();
    int32_t j = (length > 0 && (f[0] == u'-' || f[0] == u'+')) ? 1 : 0;
    if (j >= length) return;
    int64_t value = 0;
    for (; j < length; ++j)
    {
        if (f[j] < u'0' || f[j] > u'9') return;
        // Digits are no longer added once the value has passed INT32_MAX, which keeps the 64-bit
        // value from overflowing, but the remaining characters are still checked. "99999999999"
        // ends as 2147483647, with a minus as -2147483647.
        if (value <= INT32_MAX) value = value * 10 + (f[j] - u'0');
    }
    if (value > INT32_MAX) value = INT32_MAX;
    number = int32_t(f[0] == u'-' ? -value : value);
}
} // namespace

// Copies the presence user's fields into a new record; without a presence controller or a user the
// record comes back as constructed.
ANW_ChatSender SGD_MakeOwnSenderRecord()
{
    ANW_ChatSender sender;
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    if (!own) return sender;
    sender.m_Id = own->m_UserId;
    sender.m_Name = own->m_Name;
    sender.m_DisplayName = own->m_DisplayName;
    sender.m_ImageURL = own->m_ImageURL;
    return sender;
}

// ---- senders ----

int32_t SGD_ChatSceneController::ChatSceneController_ReadReceiver(const Text& text)
{
    // More lenient than SplitPairAnimationText: text before the first digit is skipped and reading
    // stops at the first character after the digits, so "user 42x" gives 42. A text without digits
    // gives 0.
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t i = 0;
    while (i < n && t[i] == u' ') ++i;
    bool negative = false;
    // Only minus signs directly before the number count, and each one flips the sign: "-5" is -5,
    // "--5" is 5, and in "- 5" the blank clears the sign, giving 5.
    for (; i < n && !(t[i] >= u'0' && t[i] <= u'9'); ++i) negative = t[i] == u'-' ? !negative : false;
    int64_t value = 0;
    for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i)
        if (value <= INT32_MAX) value = value * 10 + (t[i] - u'0');
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(negative ? -value : value);
}

// An empty receiver list becomes receiver 0, which marks a line to the whole room.
void SGD_ChatSceneController::ChatSceneController_SendChatMessage(const Text& data)
{
    ChatSceneController_SendChatMessageTo({}, data);
}

// Sends the data and then shows it at once as a local line, without waiting for the server. Only
// the first receiver of the list is used; receiver 0 makes the echo a room line, any other value a
// whisper. Empty data is neither sent nor shown.
void SGD_ChatSceneController::ChatSceneController_SendChatMessageTo(const std::vector<Text>& receivers,
                                                                  const Text& data)
{
    if (data.StringMemory_IsEmpty()) return;
    const int32_t receiverId = receivers.empty() ? 0 : ChatSceneController_ReadReceiver(receivers.front());
    const uint64_t time = PresenceServerSeconds();
    const ANW_ChatSender own = SGD_MakeOwnSenderRecord();
    const uint64_t transaction = SendChatMessageViaAPI(data, ChatSceneController_GetInteger(u"sceneid"),
                                                       ChatSceneController_GetOwnUserId(), receiverId,
                                                       int64_t(time), 0);
    // The send has to come first, because the transaction id it returns serves as the echo's
    // message id. The flags mean read, local and no notify: the line still requests the sound
    // because it is local, but raises no pair-animation event.
    OnEventTextReceive(transaction, PresenceServerSeconds(), &own, receiverId, data, 1, 1, 0);
}

// Takes the same path as ChatSceneController_SendChatMessageTo, with data built from the animation
// id. A null receiver pointer means there is nobody to ask, so nothing is sent.
void SGD_ChatSceneController::ChatSceneController_SendPairAnimation(const int32_t* receiverId,
                                                                   int64_t pairAnimationId)
{
    if (!receiverId) return;
    const Text data = SGC_ChatMessage_MakePairAnimationData(pairAnimationId);
    if (data.StringMemory_IsEmpty()) return;
    const uint64_t time = PresenceServerSeconds();
    const ANW_ChatSender own = SGD_MakeOwnSenderRecord();
    const uint64_t transaction = SendChatMessageViaAPI(data, ChatSceneController_GetInteger(u"sceneid"),
                                                       ChatSceneController_GetOwnUserId(), *receiverId,
                                                       int64_t(time), 0);
    OnEventTextReceive(transaction, PresenceServerSeconds(), &own, *receiverId, data, 1, 1, 0);
}

// Only sends the call, with a minimum time of 0 and the current room's id; nothing here waits for
// the reply.
void SGD_ChatSceneController::ChatSceneController_RequestChatHistory()
{
    JSN_Json json;
    json.Section_GetValue(u"min_time", 1)->Value_SetInteger(0);
    json.Section_GetValue(u"scene_id", 1)->Value_SetInteger(ChatSceneController_GetInteger(u"sceneid"));
    Marshaler_CallApi(Text(u"chat_scene_get_history"), Text(json.Json_WriteToString(1)));
}

// ---- the handler of every room chat line ----

void SGD_ChatSceneController::OnEventTextReceive(uint64_t messageId, uint64_t time, const ANW_ChatSender* sender,
                                                 int32_t receiverId, const Text& data, int32_t read, int32_t local,
                                                 int32_t notify)
{
    // Stands in for a null sender, so that the code below can read the record without further
    // checks; being static, it outlives the call.
    static const ANW_ChatSender kNobody;
    if (!sender) sender = &kNobody;
    const int32_t senderId = int32_t(sender->m_Id);
    // Users are looked up by 32-bit id, so a sender whose id does not survive the narrowing gets
    // no node. Otherwise id 4294967301 would be taken for user 5.
    SGD_User* node = sender->m_Id == int64_t(senderId) ? ChatSceneController_GetUser(senderId) : nullptr;

    // Ignored senders, unless their code lets their lines through.
    const SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    if (presence && presence->Presence_IsIgnored(senderId))
    {
        // A sender who is not known in the room gets -1, which matches none of the codes let
        // through, so an ignored stranger's line is dropped.
        const int32_t acg = node ? node->m_Acg : -1;
        if (acg != 1 && acg != 2 && acg != 3 && acg != 7) return;
    }

    const int32_t roomId = ChatSceneController_GetInteger(u"sceneid");
    Text display;
    // A nonzero receiver makes the line a whisper, and a nonzero room id makes it a room line.
    const SGC_ChatMessage::MESSAGE_TYPE kind =
        SGC_ChatMessage::ChatMessage_ReadData(display, data, roomId != 0 ? 1 : 0, receiverId != 0 ? 1 : 0);
    if (kind == SGC_ChatMessage::MT_NONE)
    {
        Text line(u"unhandled message type for: ");
        line += data;
        ChatLinesWarn(kTextReceive, MOS_StringTemp(line));
        return;
    }
    // Typing notices end here: they reach the sender's node as an event and never become a
    // message. Standing before the chat lookup, this works without an active chat too.
    if (kind == SGC_ChatMessage::MT_TYPING)
    {
        if (node) node->TypingNotificationReceived.Event_Fire(receiverId);
        return;
    }

    SGC_ChatController* chats = SGC_ChatController::GetInstance();
    // Chats are found by the room id as decimal text, so room 42 uses the chat named "42".
    SGC_Chat* chat = chats ? chats->ChatController_GetActiveChat(MOS_StringTemp(SGD_Decimal(roomId))) : nullptr;
    if (!chat)
    {
        ChatLinesWarn(kTextReceive, MOS_StringTemp(u"no chat data found"));
        return;
    }

    // Unlike in the ignore check above, a sender without a node counts as 0 here.
    const int32_t acg = node ? node->m_Acg : 0;
    const int32_t acp = node && node->m_Acp == 1 ? 1 : 0;
    const int32_t rights = node ? node->m_RoomPermissions : 0;
    const bool own = senderId == ChatSceneController_GetOwnUserId();
    const bool pairKind = kind == SGC_ChatMessage::MT_PAIR_ANIM_REQUEST ||
                          kind == SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED ||
                          kind == SGC_ChatMessage::MT_PAIR_ANIM_REJECTED;
    // Filled only for the user's own pair-animation lines whose receiver is in the room; otherwise
    // it stays empty. Only the update below takes it.
    Text receiverName;
    if (pairKind && own)
        if (const SGD_User* receiver = ChatSceneController_GetUser(receiverId)) receiverName = receiver->m_DisplayName;

    const SGC_ChatMessage::Sender who{uint64_t(sender->m_Id), sender->m_Name, sender->m_DisplayName};
    const uint64_t receiver = uint64_t(int64_t(receiverId));
    // Updating is tried before appending, so a line that belongs to a message already held does
    // not add a second one. Null means that nothing was updated. Both ways fire
    // ChatMessageAppended, but only an appended line can request the sound.
    SGC_ChatMessage* message = chat->Chat_UpdateMessage(messageId, who, receiver, receiverName, uint64_t(roomId),
                                                        kind, display, time, acg, acp, rights);
    if (message)
        chat->ChatMessageAppended.Event_Fire(message, notify);
    else
    {
        // A local line hands over this connection, since its message id is still the transaction
        // id of the send; other lines pass null.
        message = chat->Chat_AppendMessage(messageId, who, receiver, uint64_t(roomId), kind, display, time, acg, acp,
                                           rights, local ? this : nullptr);
        if (!message) return;
        chat->ChatMessageAppended.Event_Fire(message, notify);
        // An own echo sounds whatever its notify flag says; a line from elsewhere sounds only when
        // it is unread and notify is set.
        if (local || (!read && notify))
            OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(Text(u"ChatMessageAppended"));
    }

    // The event below reports the type the message now holds, which after an update need not be
    // the kind of this line. The request notice further down tests the line's own kind instead.
    const SGC_ChatMessage::MESSAGE_TYPE stored = message->m_Type;
    if (!read && (stored == SGC_ChatMessage::MT_PAIR_ANIM_REQUEST || stored == SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED ||
                  stored == SGC_ChatMessage::MT_PAIR_ANIM_REJECTED))
    {
        int32_t number = 0;
        Text second;
        // The display text of a pair-animation line is read as a number, a blank and a second
        // piece; a first piece that is no number is reported as 0.
        SplitPairAnimationText(display, number, second);
        PairAnimChatMessageReceived.Event_Fire(messageId, int32_t(stored), senderId, receiverId, number, second);
        // Only an unread request from somebody else reaches the interface; own requests and
        // answers stop at the event above.
        if (kind == SGC_ChatMessage::MT_PAIR_ANIM_REQUEST && !own)
            if (SGC_ChatEvents* events = SGC_ChatEvents::Role_Get())
                events->ChatEvents_PairAnimationRequest(messageId, sender->m_Id, sender->m_Name, int64_t(receiverId),
                                                        int64_t(roomId));
    }
    // Comes last, so that listeners find the line already in the chat.
    if (node) node->ChatMessageReceived.Event_Fire();
}
