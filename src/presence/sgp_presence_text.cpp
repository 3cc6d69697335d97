// The presence client's handler of private chat lines: from the private-chat store and from the
// local echo of the own sending into the chat session of the two participants.
#include "presence/sgp_presence_controller.h"

#include "platform/os_global_events.h"
#include "presence/sgd_nodes.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_roster.h"
#include "protocol/anw_message_params.h"

namespace
{
using Text = SGP_PresenceController::Text;

constexpr const char* kTextReceive = "SGP_PresenceController::OnEventTextReceive";

// Message kinds of the chat data, as the chat layer's decoder answers them.
constexpr int32_t kPairAnimRequest = 11;
constexpr int32_t kPairAnimRejected = 13;
constexpr int32_t kTyping = 14;
constexpr int32_t kNone = 15;

// The buddy of the id; none for an id outside the roster's range.
SGD_User* PresenceFindBuddy(const SGP_Roster* roster, int64_t id)
{
    if (!roster || id != int64_t(int32_t(id))) return nullptr;
    return SGP_Roster::Roster_FindBuddy(roster, int32_t(id));
}
} // namespace

void SGP_PresenceController::OnEventTextReceive(uint64_t messageId, uint64_t time, const ANW_ChatSender* sender,
                                                int32_t receiverId, const String& data, int32_t read, int32_t local,
                                                int32_t notify)
{
    static const ANW_ChatSender kNobody;
    if (!sender) sender = &kNobody;
    SGP_PrivateChats* chats = SGP_PrivateChats::Role_Get();
    SGD_User* ownUser = Presence_GetUser();
    int32_t ownId = 0;
    const bool signedIn = Presence_GetUserNumber(ownId);
    const bool fromOwn = signedIn && sender->m_Id == int64_t(ownId);

    // The sender: the own user, or a buddy; a named stranger becomes a mutual buddy.
    SGP_Roster* roster = Presence_GetRoster();
    SGD_User* node = fromOwn ? ownUser : PresenceFindBuddy(roster, sender->m_Id);
    if (!node && !fromOwn && roster && !sender->m_Name.StringMemory_IsEmpty() &&
        sender->m_Id == int64_t(int32_t(sender->m_Id)))
    {
        roster->Roster_AddMutualBuddy(int32_t(sender->m_Id), sender->m_Name, Text(), sender->m_DisplayName);
        node = PresenceFindBuddy(roster, sender->m_Id);
    }

    Text text;
    const int32_t kind = chats ? chats->PrivateChats_DecodeData(text, data, receiverId) : kNone;
    if (kind == kNone)
    {
        SGD_LogWarning(GetClass(), kTextReceive, MOS_StringTemp(u"unhandled message type"));
        return;
    }
    if (kind == kTyping)
    {
        if (node) node->TypingNotificationReceived.Event_Fire(receiverId);
        return;
    }
    if (!node)
    {
        Text line(u"could not find user data. sender id = ");
        line += SGD_Decimal(sender->m_Id);
        line += u", sender name = ";
        line += sender->m_Name;
        line += u", msg = ";
        line += text;
        SGD_LogWarning(GetClass(), kTextReceive, MOS_StringTemp(line));
        return;
    }

    if (!fromOwn)
    {
        static const Text kJoin(u"<Join Tarvo Land>");
        for (const Text& link : m_SignUpLinks) Presence_ReplaceMatchingWords(text, link, kJoin);
    }

    // The participants: the own user and the other one. A line between two other users is dropped.
    std::vector<int64_t> participants{int64_t(ownId)};
    if (fromOwn)
        participants.push_back(int64_t(receiverId));
    else if (signedIn && receiverId == ownId)
        participants.push_back(sender->m_Id);
    else
    {
        SGD_LogWarning(GetClass(), kTextReceive, MOS_StringTemp(u"illegal chat message received (id mismatch)"));
        return;
    }

    SGP_PrivateChats::PrivateLine line;
    line.messageId = messageId;
    line.sender = sender;
    line.receiverId = receiverId;
    // The pair-animation kinds: request, accepted, rejected.
    if (fromOwn && kind >= kPairAnimRequest && kind <= kPairAnimRejected)
        if (const SGD_User* receiver = PresenceFindBuddy(roster, receiverId)) line.otherName = receiver->m_DisplayName;
    line.kind = kind;
    line.text = text;
    line.time = time;
    line.acg = node->m_Acg;
    line.acpIsOne = node->m_Acp == 1 ? 1 : 0;
    line.connection = local ? this : nullptr;
    line.notify = notify;
    const int32_t filed = chats ? chats->PrivateChats_FileLine(participants, line) : 0;
    if (filed == 0) return;
    if (filed == 2 && (local || (!read && notify)))
        OS_GlobalEvents::GetInstance()->RequestSound.Event_Fire(Text(u"ChatMessageAppended"));

    const int32_t senderId = int32_t(sender->m_Id);
    node->ChatMessageReceived.Event_Fire();
    if (kind == kPairAnimRequest)
    {
        if (!fromOwn && !read && chats)
            chats->PrivateChats_PairAnimationRequest(messageId, sender->m_Id, sender->m_Name, int64_t(receiverId));
    }
    else if (!read)
        ChatMessageReceived.Event_Fire(senderId);
}
