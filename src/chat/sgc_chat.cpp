/*
 * Presents a chat session as one run of message nodes, indexed from 0, with the local messages
 * last. In a session with a partner id the first part of that range is counted by ChatProxy, and a
 * node missing for a stored entry is requested by having the store deliver the entry; otherwise
 * the range is the "messages" child list itself. Appending builds a node from a database template,
 * and updating refills an existing one and reports changes of pair-animation requests; both then
 * follow the node's update event. The text export walks the same index range and replaces the
 * target file through a temporary one.
 */
#include "chat/sgc_chat.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_string_tokenizer.h"
#include "base/mos_unicode.h"
#include "chat/chat_proxy.h"
#include "chat/sgc_chat_events.h"
#include "chat/sgc_chat_services.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "data/jsn_json.h"
#include "files/mos_file.h"
#include "net/net_net_code.h"
#include "platform/os_time.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "scene/sgs_scene_services.h"

#include <iterator>
#include <string>
#include <vector>

RTTI_DEFINE_CLASS(SGC_Chat, "SGC_Chat", DAB_Node)

namespace
{
using Text = SGC_Chat::Text;
using Type = SGC_ChatMessage::MESSAGE_TYPE;

// Message nodes are named by the decimal text of their id, so id 1234 is found as the child
// "1234". Creation and lookup must both use this form.
Text ChatDecimalText(uint64_t value)
{
    return Text(std::to_string(value).c_str());
}

DAB_DataBase* ChatSessionDataBase(const DAB_Node* node)
{
    // The database of the factory that owns the session node wins; the scene's database is the
    // fallback when there is no factory or it has no database.
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        if (DAB_DataBase* base = factory->m_DataBase.Get()) return base;
    return SGS_GetSceneServices().dataBase;
}

void ChatDeleteNode(DAB_Node* node)
{
    // Null is accepted, so callers can pass a lookup result straight in. A node owned by a factory
    // must be deleted through it; one without is only detached from its parent.
    if (!node) return;
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        factory->Factory_DeleteNode(&node, 0, 0);
    else if (DAB_Node* parent = node->Node_GetParent())
        parent->Node_ChildDetach(node);
}

uint64_t ChatOwnUserId()
{
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // Gives 0 while there is no presence controller or no user. The cast through a signed 64-bit
    // value means a narrower signed id would be sign-extended rather than zero-filled.
    return own ? static_cast<uint64_t>(static_cast<int64_t>(own->m_UserId)) : 0;
}

bool ChatIsTextKind(Type type)
{
    // A range test, so it depends on the enum keeping the plain, shouted, room and whispered texts
    // next to each other. Smileys, files and links do not count as text here.
    return type >= SGC_ChatMessage::MT_TEXT && type <= SGC_ChatMessage::MT_TEXT_WHISPERED;
}

// The sender's text message nearest to position in steps of step (1 or -1), stopping short of end;
// its index goes into position. Null at the first gap.
SGC_ChatMessage* ChatFindTextOfUser(SGC_Chat& chat, uint64_t senderId, int32_t& position, int32_t step,
                                    int32_t end)
{
    // Starts one step away, so the message at position itself is never returned and a caller can
    // pass the same variable again to continue. From position 3 with step -1 and end -1 the
    // indexes tried are 2, 1 and 0. When nothing matches, position keeps its value.
    for (int32_t i = position + step; step > 0 ? i < end : i > end; i += step)
    {
        // In a partner session this call may make the store deliver the entry, so a long search
        // can create message nodes along the way.
        SGC_ChatMessage* message = chat.Chat_GetMessage(i);
        if (!message) return nullptr;
        if (message->m_SenderId == senderId && ChatIsTextKind(message->m_Type))
        {
            position = i;
            return message;
        }
    }
    return nullptr;
}

bool ChatReasonIs(const Text& reason, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (MOS_StringTemp(reason).StringTemp_EqualsChars(name)) return true;
    return false;
}

// The payload of the interface controller's pair-animation events.
Text ChatPairPayload(uint64_t messageId, uint64_t senderId, uint64_t receiverId, const Text* nameFirst,
                     uint64_t sceneId, const Text& asset, const Text& reason, const Text* nameLast)
{
    JSN_Json document;
    document.Section_GetValue(u"id", 1)->Value_SetInteger(static_cast<int64_t>(messageId));
    document.Section_GetValue(u"sender", 1)->Value_SetInteger(static_cast<int64_t>(senderId));
    document.Section_GetValue(u"receiver", 1)->Value_SetInteger(static_cast<int64_t>(receiverId));
    // The name goes in either here or after the reason; each caller passes exactly one of the two
    // pointers, so the payload carries a single name.
    if (nameFirst) document.Section_GetValue(u"name", 1)->Value_SetString(JSN_ToView(*nameFirst));
    document.Section_GetValue(u"scene", 1)->Value_SetInteger(static_cast<int64_t>(sceneId));
    document.Section_GetValue(u"asset", 1)->Value_SetString(JSN_ToView(asset));
    document.Section_GetValue(u"reason", 1)->Value_SetString(JSN_ToView(reason));
    if (nameLast) document.Section_GetValue(u"name", 1)->Value_SetString(JSN_ToView(*nameLast));
    return document.Json_WriteToString(1);
}

// A saved chat line per message kind, after the time and the sender: the whisper or shout tag
// (when tagged), the head and the field shown.
struct ChatLineFormat
{
    bool tagged;
    const char16_t* head;
    // A pointer to member lets each row choose the message field to print, so the formatter needs
    // no switch over the kinds.
    SGC_ChatMessage::Text SGC_ChatMessage::*field;
};
// Indexed directly by the message type, so the rows must stay in the order of the enum.
constexpr ChatLineFormat kChatLineFormats[] = {
    {false, u": ", &SGC_ChatMessage::m_DisplayText},                // text
    {true, u": ", &SGC_ChatMessage::m_DisplayText},                 // shouted
    {false, u": ", &SGC_ChatMessage::m_DisplayText},                // room text
    {true, u": ", &SGC_ChatMessage::m_DisplayText},                 // whispered
    {false, u" <smiley>: ", &SGC_ChatMessage::m_AlternativeText},   // smiley
    {true, u" <smiley>: ", &SGC_ChatMessage::m_AlternativeText},    // whispered smiley
    {false, u" <file>: ", &SGC_ChatMessage::m_SecondaryText},       // file
    {false, u" <user link>: ", &SGC_ChatMessage::m_LinkTitle},      // user link
    {false, u" <item link>: ", &SGC_ChatMessage::m_LinkTitle},      // item link
    {false, u" <animation link>: ", &SGC_ChatMessage::m_LinkTitle}, // animation link
    {false, u" <room link>: ", &SGC_ChatMessage::m_LinkTitle},      // room link
    {false, u" <Daze request>: ", &SGC_ChatMessage::m_LinkTitle},   // pair animation request
    {false, u" <Daze accepted>: ", &SGC_ChatMessage::m_LinkTitle},  // pair animation accepted
    {false, u" <Daze rejected>: ", &SGC_ChatMessage::m_LinkTitle},  // pair animation rejected
};
// Catches a missing or surplus row when a type is added, but not two rows in the wrong order.
static_assert(std::size(kChatLineFormats) == SGC_ChatMessage::MT_PAIR_ANIM_REJECTED + 1);
} // namespace

SGC_Chat::SGC_Chat()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

SGC_Chat::~SGC_Chat()
{
    // The session stops listening to its messages before its own events go, so no message update
    // can be passed on during destruction.
    m_MessageHandler.Handler_DisconnectAll();
    ChatMessageAppended.Event_DisconnectAll();
    UpdateRequired.Event_DisconnectAll();
    DimBalloons.Event_DisconnectAll();
    FileAppended.Event_DisconnectAll();
    PairAnimationAccepted.Event_DisconnectAll();
    PairAnimationRejected.Event_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// ---- lists ----

DAB_Node* SGC_Chat::Chat_GetMessageList(int32_t which)
{
    // 0 selects the main list and 1 the local one; other values give null.
    if (which != 0 && which != 1) return nullptr;
    RTTI_Reference<DAB_Node>& reference = which == 0 ? m_Messages : m_LocalMessages;
    DAB_Node* list = reference.Get();
    // The cached reference counts only while the list is still a direct child of this session.
    // Otherwise it is looked up again by name, which yields null when the child does not exist.
    if (!list || list->Node_GetParent() != this)
    {
        reference = Node_GetChild(MOS_StringTemp(which == 0 ? u"messages" : u"local_messages"), 0);
        list = reference.Get();
    }
    return list;
}

SGC_ChatMessage* SGC_Chat::Chat_GetListMessage(DAB_Node* list, int32_t index)
{
    // The unsigned comparison rejects negative indexes along with those past the end: -1 becomes
    // 4294967295.
    if (!list || static_cast<uint32_t>(index) >= static_cast<uint32_t>(list->Node_GetNumOfChildren()))
        return nullptr;
    DAB_Node* node = list->Node_GetChildAt(index);
    // The class check guards the cast, so a child of another class reads as null.
    return RTTI_IsKindOf(node, SGC_ChatMessage::GetStaticClass()) ? static_cast<SGC_ChatMessage*>(node)
                                                                  : nullptr;
}

SGC_ChatMessage* SGC_Chat::Chat_FindListMessage(DAB_Node* list, const MOS_StringTemp& name)
{
    if (!list) return nullptr;
    DAB_Node* node = list->Node_FindNode(name);
    return RTTI_IsKindOf(node, SGC_ChatMessage::GetStaticClass()) ? static_cast<SGC_ChatMessage*>(node)
                                                                  : nullptr;
}

SGC_ChatMessage* SGC_Chat::Chat_FindMessage(uint64_t messageId)
{
    // Searches the main list only. A message that exists just in the local list is not found here,
    // and so cannot be changed through Chat_UpdateMessage.
    return Chat_FindListMessage(Chat_GetMessageList(0), MOS_StringTemp(ChatDecimalText(messageId)));
}

int32_t SGC_Chat::Chat_GetMessageCount()
{
    DAB_Node* local = Chat_GetMessageList(1);
    const int32_t locals = local ? local->Node_GetNumOfChildren() : 0;
    if (m_PartnerId)
    {
        ChatProxy* store = ChatProxy::GetInstance();
        // Counts the store's entries, not the nodes made so far: with 40 stored entries, 3 of them
        // already nodes, and 2 local messages the result is 42. Chat_GetMessage and
        // Chat_GetMessageIndex must divide the range in the same way.
        return (store ? store->ChatProxy_GetEntryCount(m_PartnerId) : 0) + locals;
    }
    DAB_Node* messages = Chat_GetMessageList(0);
    return (messages ? messages->Node_GetNumOfChildren() : 0) + locals;
}

SGC_ChatMessage* SGC_Chat::Chat_GetMessage(int32_t index)
{
    if (index < 0) return nullptr;
    if (m_PartnerId)
    {
        ChatProxy* store = ChatProxy::GetInstance();
        const int32_t count = store ? store->ChatProxy_GetEntryCount(m_PartnerId) : 0;
        if (index < count)
        {
            const uint64_t id = store->ChatProxy_GetEntryId(m_PartnerId, index);
            if (!id) return nullptr;
            // An existing node is reused; the store is asked to deliver only when there is none.
            if (SGC_ChatMessage* found = Chat_FindMessage(id)) return found;
            // Delivery has to create the node before it returns, because the lookup right after it
            // is the only way the result is picked up.
            store->ChatProxy_DeliverEntry(m_PartnerId, index);
            if (SGC_ChatMessage* found = Chat_FindMessage(id)) return found;
        }
        // Index 41 with 40 stored entries becomes local index 1. A stored entry that still has no
        // node after delivery also comes through here, but its index turns negative (3 - 40 = -37)
        // and the list access below returns null, so it is never mistaken for a local message.
        index -= count;
    }
    else
    {
        DAB_Node* messages = Chat_GetMessageList(0);
        const int32_t count = messages ? messages->Node_GetNumOfChildren() : 0;
        if (index < count) return Chat_GetListMessage(messages, index);
        index -= count;
    }
    return Chat_GetListMessage(Chat_GetMessageList(1), index);
}

int32_t SGC_Chat::Chat_GetMessageIndex(uint64_t messageId)
{
    const Text name = ChatDecimalText(messageId);
    const auto position = [&name](DAB_Node* list) -> int32_t
    {
        SGC_ChatMessage* message = Chat_FindListMessage(list, MOS_StringTemp(name));
        // The position is used only when the node found is a direct child of the list; for a
        // deeper node it would not be an index into this list.
        return message && message->Node_GetParent() == list ? message->Node_GetPosition() : -1;
    };
    DAB_Node* local = Chat_GetMessageList(1);
    int32_t before = 0;
    if (m_PartnerId)
    {
        ChatProxy* store = ChatProxy::GetInstance();
        if (store)
        {
            // The store's position is valid even if the message has no node yet, so finding an
            // index does not trigger a delivery.
            const int32_t stored = store->ChatProxy_FindEntryIndex(m_PartnerId, messageId);
            if (stored >= 0) return stored;
            before = store->ChatProxy_GetEntryCount(m_PartnerId);
        }
    }
    else
    {
        DAB_Node* messages = Chat_GetMessageList(0);
        const int32_t found = position(messages);
        if (found >= 0) return found;
        before = messages ? messages->Node_GetNumOfChildren() : 0;
    }
    // Local messages follow the others: with 40 before them, the local message at position 1 has
    // index 41, which Chat_GetMessage resolves to the same node.
    const int32_t found = position(local);
    return found >= 0 ? before + found : -1;
}

SGC_ChatMessage* SGC_Chat::Chat_FindNextMessageOfUser(uint64_t senderId, int32_t& position)
{
    return ChatFindTextOfUser(*this, senderId, position, 1, Chat_GetMessageCount());
}

SGC_ChatMessage* SGC_Chat::Chat_FindPreviousMessageOfUser(uint64_t senderId, int32_t& position)
{
    // The end is exclusive, so -1 lets the backward search reach index 0.
    return ChatFindTextOfUser(*this, senderId, position, -1, -1);
}

// ---- appending and updating ----

void SGC_Chat::Follow(SGC_ChatMessage* message)
{
    // Both Chat_AppendMessage and Chat_UpdateMessage finish with this call, so a change in a
    // message reaches the session's own UpdateRequired event.
    EVS_Connect(message->UpdateRequired, message, this, m_MessageHandler,
                &SGC_Chat::OnUpdateRequiredImplementation);
}

void SGC_Chat::OnUpdateRequiredImplementation(const EVS_RecordT<>& record)
{
    // One handler serves all followed messages, so the message concerned is taken from the event's
    // sender. A record without an event, or from a sender of another class, is dropped.
    RTTI_Node* sender = record.m_Event ? record.m_Event->Event_GetSender() : nullptr;
    if (RTTI_IsKindOf(sender, SGC_ChatMessage::GetStaticClass()))
        UpdateRequired.Event_Fire(static_cast<SGC_ChatMessage*>(sender));
}

SGC_ChatMessage* SGC_Chat::Chat_AppendMessage(uint64_t messageId, const Sender& sender, uint64_t receiverId,
                                              uint64_t sceneId, Type kind, const Text& displayText,
                                              uint64_t time, int32_t senderRole, int32_t highlight,
                                              int32_t nameColour, ANW_Marshaler_Base* connection)
{
    DAB_DataBase* dataBase = ChatSessionDataBase(this);
    // The connection decides the kind of message: with one, it is a local message that waits for
    // an api reply; without one, it belongs in the main list.
    DAB_Node* list = Chat_GetMessageList(connection ? 1 : 0);
    if (!dataBase || !list) return nullptr;
    const Text name = ChatDecimalText(messageId);
    int32_t result = 0;
    DAB_Node* node =
        dataBase->DataBase_ReadNodeFromString(u"chat.template.chatmessage", MOS_StringTemp(name), &result);
    // A template that yields some other class is disposed of here, so a failed append leaves both
    // lists unchanged.
    if (!RTTI_IsKindOf(node, SGC_ChatMessage::GetStaticClass()))
    {
        ChatDeleteNode(node);
        return nullptr;
    }
    auto* message = static_cast<SGC_ChatMessage*>(node);
    // The node is filled before it is attached, so neither list holds a message without its
    // content.
    message->ChatMessage_Init(messageId, sender, receiverId, sceneId, kind, displayText, time, senderRole,
                              highlight, nameColour);
    if (connection)
    {
        list->Node_ChildAttach(message);
        message->ChatMessage_WatchApiReply(connection);
    }
    else
    {
        DAB_Node* local = Chat_GetMessageList(1);
        // A local message with this id gives way to the one for the main list; if both stayed, the
        // message would appear twice in the index range.
        ChatDeleteNode(local ? local->Node_GetChild(MOS_StringTemp(name), 0) : nullptr);
        // A second delivery of a stored id takes the place of the first.
        ChatDeleteNode(list->Node_GetChild(MOS_StringTemp(name), 0));
        list->Node_ChildAttach(message);
    }
    Follow(message);
    return message;
}

SGC_ChatMessage* SGC_Chat::Chat_UpdateMessage(uint64_t messageId, const Sender& sender, uint64_t receiverId,
                                              const Text& otherName, uint64_t sceneId, Type kind,
                                              const Text& displayText, uint64_t time, int32_t senderRole,
                                              int32_t highlight, int32_t nameColour)
{
    // Id 0 or a message without a node in the main list gives null and changes nothing.
    SGC_ChatMessage* message = messageId ? Chat_FindMessage(messageId) : nullptr;
    if (!message) return nullptr;
    Text reason;
    if (kind == SGC_ChatMessage::MT_PAIR_ANIM_REJECTED)
    {
        MOS_StringTokenizer tokenizer(displayText, 1, u' ');
        Text token;
        // The reason is the third space-separated word of the text: "a b timeout" gives "timeout".
        // With fewer than three words it stays empty and matches none of the reasons tested below.
        for (int32_t i = 0; i < 3 && tokenizer.GetNextToken(token, Text()); ++i)
            if (i == 2) reason = token;
    }
    // The old type must be read before the message is refilled, since the decisions below depend
    // on what it was before this update.
    const Type stored = message->m_Type;
    const bool accepted =
        stored == SGC_ChatMessage::MT_PAIR_ANIM_REQUEST && kind == SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED;
    const bool own = sender.id == ChatOwnUserId();
    const auto reinit = [&]
    {
        message->ChatMessage_Init(messageId, sender, receiverId, sceneId, kind, displayText, time, senderRole,
                                  highlight, nameColour);
    };
    // The own user's request is being updated. The message is refilled first, because the payload
    // takes the picture name from the refilled message.
    if (own && stored == SGC_ChatMessage::MT_PAIR_ANIM_REQUEST)
    {
        reinit();
        const Text payload = ChatPairPayload(messageId, sender.id, receiverId, &otherName, sceneId,
                                             message->m_LinkPictureName, reason, nullptr);
        if (kind == SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED)
        {
            if (SGC_ChatEvents* events = SGC_ChatEvents::Role_Get()) events->ChatEvents_PairAnimationAccepted(payload);
        }
        else if (kind == SGC_ChatMessage::MT_PAIR_ANIM_REJECTED &&
                 !ChatReasonIs(reason, {"timeout", "override", "targetleft", "changedmind"}))
        {
            if (SGC_ChatEvents* events = SGC_ChatEvents::Role_Get()) events->ChatEvents_PairAnimationRejected(payload);
        }
    }
    else
    {
        // Another user's request has just stopped being one. This is reported before the refill,
        // so a listener that looks the message up still finds the request.
        if (!own && stored == SGC_ChatMessage::MT_PAIR_ANIM_REQUEST &&
            kind != SGC_ChatMessage::MT_PAIR_ANIM_REQUEST && SGC_ChatEvents::Role_Get())
            SGC_ChatEvents::Role_Get()->ChatEvents_PairAnimationStatusChanged(messageId);
        reinit();
        if (kind == SGC_ChatMessage::MT_PAIR_ANIM_REJECTED)
        {
            // Picks the other side's name in both cases: the name passed in when the own user is
            // the sender, else the sender's.
            const Text& name = own ? otherName : sender.name;
            const Text payload = ChatPairPayload(messageId, sender.id, receiverId, nullptr, sceneId,
                                                 message->m_LinkPictureName, reason, &name);
            // "timeout" counts as a cancellation only when the own user is the sender; the other
            // three reasons count for both sides. Other rejections raise no interface event here.
            const bool canceled =
                own ? ChatReasonIs(reason, {"timeout", "override", "targetleft", "changedmind"})
                    : ChatReasonIs(reason, {"override", "targetleft", "changedmind"});
            SGC_ChatEvents* events = SGC_ChatEvents::Role_Get();
            if (canceled && events) events->ChatEvents_PairAnimationCanceled(payload);
        }
    }
    message->m_StateFlags |= SGC_ChatMessage::FLAG_CHANGED;
    // Holds only for the step from request to accepted, so a repeated accepted update neither
    // restarts the animation time nor fires again. The rejected case looks only at the new type
    // and therefore fires on each such update.
    if (accepted)
    {
        message->m_PairAnimationTime = static_cast<float>(OS_GetApplicationSeconds());
        PairAnimationAccepted.Event_Fire(message);
    }
    else if (message->m_Type == SGC_ChatMessage::MT_PAIR_ANIM_REJECTED)
    {
        PairAnimationRejected.Event_Fire(message, reason);
    }
    Follow(message);
    return message;
}

// ---- participants ----

void SGC_Chat::Chat_AddParticipant(uint64_t userId)
{
    auto* rows = FindNode<DAB_U64>(u"participants");
    if (!rows) return;
    std::vector<uint64_t> ids;
    for (int32_t r = 0; r < rows->Value_GetCount(); ++r)
    {
        // Adding a user who is already present leaves the rows untouched, so no duplicate is
        // created.
        if (rows->U64_GetValue(r) == userId) return;
        ids.push_back(rows->U64_GetValue(r));
    }
    ids.push_back(userId);
    // The ids are copied out first and all written back after the resize, so the result does not
    // depend on what resizing does to existing values. Adding 7 to 5, 9 gives 5, 9, 7.
    rows->Value_SetCount(static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) rows->U64_SetValue(ids[i], static_cast<int32_t>(i));
}

void SGC_Chat::Chat_RemoveParticipant(uint64_t userId)
{
    auto* rows = FindNode<DAB_U64>(u"participants");
    if (!rows) return;
    std::vector<uint64_t> ids;
    // Drops every row with this id and keeps the order of the rest: removing 9 from 5, 9, 7 leaves
    // 5, 7. An id that is not present just rewrites the same rows.
    for (int32_t r = 0; r < rows->Value_GetCount(); ++r)
        if (rows->U64_GetValue(r) != userId) ids.push_back(rows->U64_GetValue(r));
    rows->Value_SetCount(static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) rows->U64_SetValue(ids[i], static_cast<int32_t>(i));
}

int32_t SGC_Chat::Chat_GetParticipantCount()
{
    auto* rows = FindNode<DAB_U64>(u"participants");
    return rows ? rows->Value_GetCount() : 0;
}

uint64_t SGC_Chat::Chat_GetParticipantId(int32_t row)
{
    auto* rows = FindNode<DAB_U64>(u"participants");
    // 0 stands for no participant, whether the row is out of range or the value node is missing.
    return rows && row >= 0 && row < rows->Value_GetCount() ? rows->U64_GetValue(row) : 0;
}

// ---- export ----

Text SGC_Chat::Chat_UserProfilePath(const Text& name)
{
    const Text segment = NET_NetCode_EncodePathSegment(name);
    // A name that encodes to nothing gives an empty path, which lets callers leave the link out
    // instead of pointing at a profile without a name.
    if (segment.StringMemory_IsEmpty()) return Text();
    Text path(u"users/view/");
    path += segment;
    return path;
}

Text SGC_Chat::Chat_UserProfileLink(const Text& name, int32_t localized)
{
    const Text path = Chat_UserProfilePath(name);
    if (path.StringMemory_IsEmpty()) return Text();
    SGA_AssetController* assets = SGA_GetAssetServices().assetController;
    Text link = assets ? assets->AssetController_GetWebsitePath() : Text();
    // Only the website part is localized. The user's path is added afterwards, so the name never
    // passes through the url conversion.
    if (localized) link = SGC_ChatHost::ChatHost_Get().ChatHost_LocalizeUrl(link);
    link += path;
    return link;
}

Text SGC_Chat::Chat_FormatChatMessage(SGC_ChatMessage* message)
{
    if (!message) return Text();
    const Type kind = message->m_Type;
    // Must come before the table access below, which uses the type as an index. An unknown type is
    // logged and gives an empty text, so an export skips that message and goes on.
    if (kind < 0 || kind > SGC_ChatMessage::MT_PAIR_ANIM_REJECTED)
    {
        RTTI_Class* record = GetStaticClass();
        record->Class_LogIfEnabled(
            RTTI_Class::LOG_WARN, "SGC_Chat::Chat_FormatChatMessage",
            MOS_StringTemp(Text(u"unhandled message type: ") += Text(std::to_string(int32_t(kind)).c_str())));
        return Text();
    }
    // The line is built as time, space, sender name, then a space and the tag for tagged kinds,
    // then the head and the chosen field. A plain text "hello" from Anna ends in "Anna: hello".
    Text line;
    message->ChatMessage_GetDateTime().DateTime_Format(MOS_DateTime::FORMAT_DISPLAY, line);
    line += u" ";
    line += message->m_SenderName;
    const ChatLineFormat& format = kChatLineFormats[kind];
    if (format.tagged)
    {
        line += u" ";
        line += message->ChatMessage_GetTag();
    }
    line += format.head;
    line += message->*format.field;
    if (kind == SGC_ChatMessage::MT_LINK_USER)
    {
        // For a user link the title is the user name, so the profile address is derived from it.
        // The arrow is written only when there is an address to follow it.
        const Text link = Chat_UserProfileLink(message->m_LinkTitle, 0);
        if (!link.StringMemory_IsEmpty())
        {
            line += u" -> ";
            line += link;
        }
    }
    else if (kind == SGC_ChatMessage::MT_LINK_ROOM)
    {
        SGA_AssetController* assets = SGA_GetAssetServices().assetController;
        // Unlike the user link, the arrow and room path are always written, even when no asset
        // controller supplies the website part.
        line += u" -> ";
        line += assets ? assets->AssetController_GetWebsitePath() : Text();
        line += u"scenes/view/";
        line += message->m_LinkKey;
    }
    line += u"\r\n";
    return line;
}

int32_t SGC_Chat::Chat_SaveToFile(const MOS_FileName& fileName)
{
    Text text;
    const int32_t count = Chat_GetMessageCount();
    for (int32_t i = 0; i < count; ++i)
        if (SGC_ChatMessage* message = Chat_GetMessage(i)) text += Chat_FormatChatMessage(message);
    // With nothing to write the result is 0 and an existing target stays as it is.
    if (text.StringMemory_IsEmpty()) return 0;
    // The bytes are complete before any file is touched; they go to a temporary file that
    // replaces the target only once it is written and flushed.
    const std::string bytes =
        MOS_UTF16ToUTF8Replacing(std::u16string_view(text.StringMemory_GetText(), size_t(text.StringMemory_GetLength())));
    MOS_FileName temporary;
    // The suffix is added to the full name, so "chat.txt" becomes "chat.txt.tmp" in the same
    // folder and the final rename does not cross volumes.
    temporary.FileName_Set(MOS_StringTemp(Text(fileName.FileName_GetFullName()) += u".tmp"));
    bool ok;
    {
        MOS_FileBase file;
        ok = file.File_OpenForWrite(temporary, MOS_FileBase::FLAG_BINARY | MOS_FileBase::FLAG_COMMIT);
        if (ok)
        {
            ok = file.File_Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr) &&
                 file.File_Flush();
            // The close stands first in the expression so that it also runs after a failed write,
            // and a failing close turns success into failure.
            ok = file.File_Close() && ok;
        }
    }
    // Runs only after the inner block has closed the file. A failure in any earlier step skips the
    // rename, so the target is not replaced by a partial file.
    ok = ok && MOS_FileBase::File_Rename(temporary, fileName, true);
    if (!ok)
    {
        // The temporary file may not exist, for example when opening it failed, hence the check
        // before deleting it.
        if (temporary.FileName_ExistsInFileSystem(0)) MOS_FileBase::File_Delete(temporary, true);
        return 0;
    }
    return 1;
}
