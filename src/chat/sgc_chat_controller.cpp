/*
 * Keeps the chat sessions as child nodes: running ones under "active", earlier ones under
 * "history". A private chat is found by a key built from its participants' ids, a room chat is
 * named by its scene id, and new sessions are read from a template. Lines from the presence layer
 * come in through a static adapter, which finds or creates the chat, updates or appends the
 * message and then fires the chat's event. Files to be sent are checked by extension and size;
 * pictures other than GIF are first converted in the background, and their answer follows when the
 * conversion ends. Both kinds of answer go out through the event IsFileFormatAllowed.
 */
#include "chat/sgc_chat_controller.h"

#include "base/mos_string_tokenizer.h"
#include "chat/sgc_chat.h"
#include "chat/sgc_chat_events.h"
#include "chat/sgc_chat_message.h"
#include "data/dab_database.h"
#include "data/dab_factory.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_sequence.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "presence/sgd_user.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "protocol/anw_marshaler_base.h"
#include "scene/sgs_scene_services.h"

#include <algorithm>
#include <string>

RTTI_DEFINE_CLASS(SGC_ChatController, "SGC_ChatController", DAB_Node)

namespace
{
// Not an owning pointer: the constructor sets it and the destructor clears it, so GetInstance
// gives null before the first controller and after the current one is gone.
SGC_ChatController* g_ChatController = nullptr;

// The database whose factory made the node, else the scene layer's.
DAB_DataBase* ChatDataBase(const DAB_Node* node)
{
    // The list owner is cast unchecked, so the node must belong to a factory or to no list. A
    // factory whose database reference is empty also falls through to the scene layer's.
    if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner()))
        if (DAB_DataBase* base = factory->m_DataBase.Get()) return base;
    return SGS_GetSceneServices().dataBase;
}

// Rows of "participants" set to the ids in order; for exactly two the partner is the one that is
// not the own user.
void ChatSetParticipants(SGC_Chat* chat, const SGC_ChatController::Participants& participants)
{
    if (auto* rows = chat->FindNode<DAB_U64>(u"participants"))
    {
        // The count is set first so that each index written below exists and rows left from a
        // longer earlier list drop out.
        rows->Value_SetCount(static_cast<int32_t>(participants.size()));
        for (size_t i = 0; i < participants.size(); ++i) rows->U64_SetValue(participants[i], static_cast<int32_t>(i));
    }
    // With any other number of ids m_PartnerId keeps its value, so a chat taken back from
    // "history" still has its earlier partner.
    if (participants.size() != 2) return;
    SGP_PresenceController* presence = SGP_PresenceController::GetInstance();
    const SGD_User* own = presence ? presence->Presence_GetUser() : nullptr;
    // Without a signed-in user the own id is 0. For own id 7, both {7, 9} and {9, 7} give partner
    // 9.
    const auto ownId = own ? static_cast<uint64_t>(static_cast<int64_t>(own->m_UserId)) : 0;
    chat->m_PartnerId = participants[0] != ownId ? participants[0] : participants[1];
}
// Pictures are read with at most this many pixels and fit into this size before sending.
constexpr uint32_t kCheckMaxPixels = 2073600;
constexpr int32_t kCheckMaxSide = 800;
constexpr int32_t kCheckQuality = 80;
// Also the 1-based place of the picture list under "fileformat"; the one kind that CheckFile
// converts.
constexpr int32_t kKindPicture = 1;
} // namespace

SGC_ChatController::SGC_ChatController()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    // The newest controller takes over as the instance.
    g_ChatController = this;
}

SGC_ChatController::~SGC_ChatController()
{
    // Only the current instance clears the pointer, so destroying an older controller doesn't hide
    // a newer one.
    if (g_ChatController == this) g_ChatController = nullptr;
    IsFileFormatAllowed.Event_DisconnectAll();
    // The modifier's event can outlive this object; disconnecting keeps a conversion that ends
    // later from calling into a destroyed controller.
    m_PictureHandler.Handler_DisconnectAll();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

SGC_ChatController* SGC_ChatController::GetInstance()
{
    return g_ChatController;
}

// Sorts a copy of the ids by number, so every order of the same participants gives one key: {30,
// 4} and {4, 30} both become "4-30". Duplicates are kept, so {5, 5} gives "5-5", which is a
// different key from "5".
SGC_ChatController::Text SGC_ChatController::ChatController_MakeChatKey(const Participants& participants)
{
    Participants sorted = participants;
    std::sort(sorted.begin(), sorted.end());
    std::string key;
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        if (i) key += '-';
        key += std::to_string(sorted[i]);
    }
    return Text(key.c_str());
}

// Reverses ChatController_MakeChatKey: "4-30" gives {4, 30}. Earlier content of out is dropped,
// and the first empty piece ends the parsing.
void SGC_ChatController::ChatController_ParseChatKey(const Text& key, Participants& out)
{
    out.clear();
    MOS_StringTokenizer tokenizer(key, 0, u'-');
    Text piece;
    while (tokenizer.GetNextToken(piece, Text()))
    {
        if (piece.StringMemory_IsEmpty()) break;
        const char16_t* text = piece.StringMemory_GetText();
        const int32_t length = piece.StringMemory_GetLength();
        // Characters before the first digit are skipped and the number ends at the next non-digit,
        // so "a12b3" gives 12. A piece without digits gives 0.
        int32_t i = 0;
        while (i < length && (text[i] < u'0' || text[i] > u'9')) ++i;
        uint64_t value = 0;
        for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + uint64_t(text[i] - u'0');
        out.push_back(value);
    }
}

DAB_Node* SGC_ChatController::List(const char16_t* name) const
{
    return Node_GetChild(MOS_StringTemp(name), 0);
}

// Finds a running chat by node name, which is a participants key or a scene id. Children of
// another class count as not found, which makes the cast valid.
SGC_Chat* SGC_ChatController::ChatController_GetActiveChat(const MOS_StringTemp& name) const
{
    DAB_Node* active = List(u"active");
    DAB_Node* found = active ? active->Node_GetChild(name, 0) : nullptr;
    return RTTI_IsKindOf(found, SGC_Chat::GetStaticClass()) ? static_cast<SGC_Chat*>(found) : nullptr;
}

// With byKey set, the match is exact: the chat must have precisely these participants. Otherwise
// the first running chat that contains all of them is returned, so {1, 2} also finds a chat of {1,
// 2, 3}. Chats in "history" are not searched either way.
SGC_Chat* SGC_ChatController::ChatController_FindChat(const Participants& participants, int32_t byKey) const
{
    // Needed because all_of is true for an empty range: without this, the first chat with any
    // participants would match.
    if (participants.empty()) return nullptr;
    if (byKey) return ChatController_GetActiveChat(MOS_StringTemp(ChatController_MakeChatKey(participants)));
    DAB_Node* active = List(u"active");
    const int32_t count = active ? active->Node_GetNumOfChildren() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        DAB_Node* node = active->Node_GetChildAt(i);
        if (!RTTI_IsKindOf(node, SGC_Chat::GetStaticClass())) continue;
        const auto* rows = node->FindNode<DAB_U64>(u"participants");
        if (!rows || rows->Value_GetCount() == 0) continue;
        const bool all = std::all_of(participants.begin(), participants.end(),
                                     [rows](uint64_t id)
                                     {
                                         for (int32_t r = 0; r < rows->Value_GetCount(); ++r)
                                             if (rows->U64_GetValue(r) == id) return true;
                                         return false;
                                     });
        if (all) return static_cast<SGC_Chat*>(node);
    }
    return nullptr;
}

// Reads a new session from the template and attaches it to "active". Returns null when the list,
// the database or a usable template is missing, so callers must check.
SGC_Chat* SGC_ChatController::MakeChat(const MOS_StringTemp& name)
{
    DAB_Node* active = List(u"active");
    DAB_DataBase* dataBase = ChatDataBase(this);
    if (!active || !dataBase) return nullptr;
    int32_t result = 0;
    DAB_Node* node = dataBase->DataBase_ReadNodeFromString(u"chat.template.chat", name, &result);
    if (!RTTI_IsKindOf(node, SGC_Chat::GetStaticClass()))
    {
        // A node of another class was still made by the factory and isn't attached anywhere, so
        // it's given back here instead of being left behind.
        if (node)
            if (auto* factory = static_cast<DAB_Factory*>(node->Node_GetListOwner())) factory->Factory_DeleteNode(&node, 0, 0);
        return nullptr;
    }
    active->Node_ChildAttach(node);
    return static_cast<SGC_Chat*>(node);
}

// Takes the chat of the same key back from "history", with its messages, or makes a new one. It
// doesn't look in "active", so call ChatController_FindChat first, as PrivateChats_FileLine does;
// otherwise a second chat of the same key can arise.
SGC_Chat* SGC_ChatController::ChatController_CreateChat(const Participants& participants)
{
    const Text key = ChatController_MakeChatKey(participants);
    DAB_Node* history = List(u"history");
    DAB_Node* kept = history ? history->Node_GetChild(MOS_StringTemp(key), 0) : nullptr;
    DAB_Node* active = List(u"active");
    if (RTTI_IsKindOf(kept, SGC_Chat::GetStaticClass()) && active)
    {
        auto* chat = static_cast<SGC_Chat*>(kept);
        ChatSetParticipants(chat, participants);
        // Detached before it is attached, so that the node is never in both lists.
        history->Node_ChildDetach(chat);
        active->Node_ChildAttach(chat);
        return chat;
    }
    SGC_Chat* chat = MakeChat(MOS_StringTemp(key));
    if (chat) ChatSetParticipants(chat, participants);
    return chat;
}

SGC_Chat* SGC_ChatController::ChatController_CreateChatFromKey(const Text& key)
{
    Participants participants;
    ChatController_ParseChatKey(key, participants);
    return ChatController_CreateChat(participants);
}

// Unlike ChatController_CreateChat, this neither searches "history" nor fills in participants or a
// partner; the chat starts as the template has it.
SGC_Chat* SGC_ChatController::ChatController_CreateRoomChat(uint64_t sceneId)
{
    return MakeChat(MOS_StringTemp(Text(std::to_string(sceneId).c_str())));
}

const SGC_ChatController::Text& SGC_ChatController::ChatController_GetText(const MOS_StringTemp& name) const
{
    // Static because the function returns a reference, which must stay valid after the call when
    // the text is missing or has no rows.
    static const Text kEmpty;
    const auto* text = FindNode<DAB_String>(name);
    return text && text->Value_GetCount() > 0 ? text->String_GetValue(0) : kEmpty;
}

namespace
{
// The private sessions that the presence layer files its lines into.
class ChatControllerPrivateChats final : public SGP_PrivateChats
{
public:
    int32_t PrivateChats_DecodeData(Text& text, const Text& data, int32_t receiverId) override
    {
        return static_cast<int32_t>(SGC_ChatMessage::ChatMessage_ReadData(text, data, 0, receiverId));
    }
    // Files one private line and returns 0 when it couldn't be stored, 1 when it changed a stored
    // message and 2 when it was appended. The order of ids doesn't matter, since the chat is
    // looked up by its sorted key.
    int32_t PrivateChats_FileLine(const std::vector<int64_t>& ids, const PrivateLine& line) override
    {
        SGC_ChatController* chats = SGC_ChatController::GetInstance();
        if (!chats || !line.sender) return 0;
        SGC_ChatController::Participants participants;
        for (const int64_t id : ids) participants.push_back(static_cast<uint64_t>(id));
        SGC_Chat* chat = chats->ChatController_FindChat(participants, 1);
        if (!chat) chat = chats->ChatController_CreateChat(participants);
        if (!chat) return 0;
        const SGC_ChatMessage::Sender sender{static_cast<uint64_t>(line.sender->m_Id), line.sender->m_Name,
                                             line.sender->m_DisplayName};
        const auto receiver = static_cast<uint64_t>(static_cast<int64_t>(line.receiverId));
        const auto kind = static_cast<SGC_ChatMessage::MESSAGE_TYPE>(line.kind);
        int32_t filed = 1;
        // The update is tried first: a line that repeats a stored id, such as a pair-animation
        // answer, changes that message, and only an unknown id goes on to be appended. The scene
        // id is 0, as the line belongs to no room.
        SGC_ChatMessage* message = chat->Chat_UpdateMessage(line.messageId, sender, receiver, line.otherName, 0, kind,
                                                            line.text, line.time, line.acg, line.acpIsOne, 0);
        if (!message)
        {
            filed = 2;
            message = chat->Chat_AppendMessage(line.messageId, sender, receiver, 0, kind, line.text, line.time, line.acg,
                                               line.acpIsOne, 0, line.connection);
        }
        if (!message) return 0;
        // Fired for updated messages as well as new ones, so listeners must not take each call for
        // an additional line.
        chat->ChatMessageAppended.Event_Fire(message, line.notify);
        return filed;
    }
    void PrivateChats_PairAnimationRequest(uint64_t messageId, int64_t senderId, const Text& senderName,
                                           int64_t receiverId) override
    {
        if (SGC_ChatEvents* events = SGC_ChatEvents::Role_Get())
            events->ChatEvents_PairAnimationRequest(messageId, senderId, senderName, receiverId, 0);
    }
};

ChatControllerPrivateChats& ChatControllerThePrivateChats()
{
    // One object for the whole run, so that Role_Remove gets the same address that Role_Install
    // was given. It holds no state and asks for the controller on each call, so a line that comes
    // without a controller is answered with 0.
    static ChatControllerPrivateChats chats;
    return chats;
}
} // namespace

void SGC_ChatController::ChatController_PublishToPresenceLayer(int32_t publish)
{
    if (publish)
        SGP_PrivateChats::Role_Install(&ChatControllerThePrivateChats());
    else
        SGP_PrivateChats::Role_Remove(&ChatControllerThePrivateChats());
}

// ---- file checks ----

const DAB_Node* SGC_ChatController::FileFormatList(int32_t kind) const
{
    // Kinds 1 to 4 stand for the children 0 to 3 of "fileformat", so the order of those children
    // in the data must not change.
    if (kind < 1 || kind > 4) return nullptr;
    const DAB_Node* formats = List(u"fileformat");
    const DAB_Node* list = formats && formats->Node_GetNumOfChildren() >= kind ? formats->Node_GetChildAt(kind - 1)
                                                                               : nullptr;
    return RTTI_IsKindOf(list, DAB_String::GetStaticClass()) ? list : nullptr;
}

// Kind 0 asks whether any of the four kinds allows the file. Rows are compared without regard to
// case and must be written in the form that FileName_GetExtension returns.
int32_t SGC_ChatController::ChatController_IsFileFormatAllowed(const MOS_FileName& file, int32_t kind) const
{
    if (kind == 0)
    {
        for (int32_t k = 1; k <= 4; ++k)
            if (ChatController_IsFileFormatAllowed(file, k)) return 1;
        return 0;
    }
    const auto* list = static_cast<const DAB_String*>(FileFormatList(kind));
    if (!list) return 0;
    const MOS_StringTemp extension(file.FileName_GetExtension());
    for (int32_t row = 0; row < list->Value_GetCount(); ++row)
        if (extension.StringTemp_CompareNoCase(MOS_StringTemp(list->String_GetValue(row))) == 0) return 1;
    return 0;
}

uint32_t SGC_ChatController::FileFormatMaxSize(int32_t kind) const
{
    const DAB_Node* list = FileFormatList(kind);
    const auto* size = list ? list->FindNode<DAB_S32>(u"maxsize") : nullptr;
    return size ? static_cast<uint32_t>(size->S32_GetValue(0)) : 0u;
}

// The answer sent to the requester: 0 when the file fits, else the limit itself. With a limit of
// 5000, a size of 5000 gives 0 and 5001 gives 5000.
int32_t SGC_ChatController::FileVerdict(const MOS_FileName& file, int32_t kind) const
{
    const uint32_t limit = FileFormatMaxSize(kind);
    const uint32_t size = MOS_FileName_GetFileSize(file, 0xFFFFFFFFu);
    return size <= limit ? 0 : static_cast<int32_t>(limit);
}

void SGC_ChatController::ChatController_CheckFile(const MOS_FileName& file, RTTI_Node* requester)
{
    int32_t kind = 0;
    // The first matching list decides, so an extension in lists 1 and 4 is treated as a picture.
    // Kind 3 isn't tried: a file that only its list allows gets -1.
    for (int32_t k : {1, 2, 4})
        if (ChatController_IsFileFormatAllowed(file, k))
        {
            kind = k;
            break;
        }
    if (!kind)
    {
        IsFileFormatAllowed.Event_Fire(requester, file, -1);
        return;
    }
    MOS_FileName source(file);
    // The format is read from the contents, so a GIF under another picture extension is also
    // answered at once with the unchanged file.
    if (kind != kKindPicture || PIG_Picture::Picture_GetFormatOfFileContents(source) == PIG_Picture::FORMAT_GIF)
    {
        IsFileFormatAllowed.Event_Fire(requester, file, FileVerdict(file, kind));
        return;
    }
    PIG_PictureModifier* modifier = PIG_PictureModifier::GetStaticReference().Get();
    const SGA_AssetServices& assets = SGA_GetAssetServices();
    SGA_AssetLoader* loader = assets.assetController ? assets.assetController->AssetController_GetAssetLoader() : nullptr;
    if (!modifier || !loader)
    {
        GetStaticClass()->Class_Warn("SGC_ChatController::ChatController_CheckFile", "no picture conversion");
        return;
    }
    // One connection serves all running conversions; connecting again for each would call the
    // handler several times per ended sequence.
    if (!m_PictureHandler.Handler_GetEventCount())
        EVS_Connect(modifier->PictureSequenceEnded, modifier, this, m_PictureHandler,
                    &SGC_ChatController::OnPictureSequenceEndedImplementation);
    // The converted picture keeps its name and extension but goes to the loader's local folder.
    // The later event carries this file name, not the one that was passed in.
    Text target(loader->AssetLoader_GetLocalFolder(SGA_Asset::KIND_FILE));
    target += file.FileName_GetName();
    target += file.FileName_GetExtension();
    const MOS_FileName targetName(target);
    auto* sequence = new PIG_PictureSequence(requester, file, kCheckMaxPixels, 1, targetName, kCheckQuality);
    sequence->PictureSequence_AddOperator(PIG_PictureOperatorClamp(PIG_Point{kCheckMaxSide, kCheckMaxSide}));
    // Recorded before the run starts, because the end handler answers only for sequences it finds
    // in this list.
    m_Conversions.push_back({sequence, targetName});
    if (modifier->PictureModifier_Run(sequence, 1, 1) == MOS_Executable::GetInvalidIdentifier())
    {
        // The entry just added is the last one, so this removes exactly the conversion that didn't
        // start.
        m_Conversions.pop_back();
        GetStaticClass()->Class_Warn("SGC_ChatController::ChatController_CheckFile",
                                     "picture conversion not started");
    }
}

void SGC_ChatController::OnPictureSequenceEndedImplementation(
    const EVS_RecordT<const MOS_Executable::EXECUTABLE_RESULT, const PIG_PictureSequence*>& record)
{
    const PIG_PictureSequence* sequence = record.Arg<1>();
    auto found = std::find_if(m_Conversions.begin(), m_Conversions.end(),
                              [sequence](const Conversion& c) { return sequence && c.sequence == sequence; });
    // Another part of the program's conversion: not ours to answer.
    if (found == m_Conversions.end()) return;
    // Copied before the erase, which destroys the entry that found points to.
    const MOS_FileName target = found->target;
    m_Conversions.erase(found);
    // After the last conversion the handler lets go of the modifier; the next
    // ChatController_CheckFile that converts connects it again.
    if (m_Conversions.empty()) m_PictureHandler.Handler_DisconnectAll();
    if (record.Arg<0>() != MOS_Executable::ER_SUCCEEDED) return;
    RTTI_Node* requester = sequence->m_Owner.Get();
    if (!requester) return;
    // The size is taken from the converted file, so a picture over the limit can still pass once
    // it has been made smaller.
    IsFileFormatAllowed.Event_Fire(requester, target, FileVerdict(target, kKindPicture));
}
