/*
 * Keeps one user's private chat threads in memory, merges server messages into them, caches them
 * on disk and answers a web application's history requests. A start reads the headers file, with
 * each thread's state and newest entry, and then asks the server for history; thread files are
 * read only when needed. Incoming messages are decoded and merged by ChatProxy_AddEntry, whose
 * dirty flags decide what a save writes. Nothing is saved until a history reply has come in since
 * the last disconnect or reset. The own user must be set before the start, because file names and
 * the choice of partner depend on it.
 */
#include "chat/chat_proxy.h"

#include "base/os_string_conversion.h"
#include "data/jsn_json.h"
#include "files/mos_file.h"
#include "files/mos_stream.h"
#include "platform/os_windows.h"
#include "presence/sgp_presence_services.h"

#include <algorithm>
#include <string>

RTTI_DEFINE_CLASS(ChatProxy, "ChatProxy", RTTI_Node)

namespace
{
using Text = ChatProxy::Text;

// Set by ChatProxy_CreateInstance and cleared by the destructor, so static entry points have to
// test it before each use.
ChatProxy* g_ChatProxy = nullptr;
// This pointer and the next are either both set or both null. They live outside the instance, so
// an event registered before the store exists is connected later by Subscribe.
RTTI_Node* g_ConfigurationSender = nullptr;
EVS_EventT<>* g_ConfigurationSaved = nullptr;

// Indexes into m_Handlers, one slot per event, so that one subscription can be replaced without
// touching the others.
enum
{
    HANDLER_SHUTDOWN = 0,
    HANDLER_LOGOUT = 1,
    HANDLER_SUSPEND = 2,
    HANDLER_DISCONNECTED = 3,
    HANDLER_CONFIGURATION = 4,
};

void Log(int32_t level, const char* method, const Text& text)
{
    ChatProxy::GetStaticClass()->Class_LogIfEnabled(level, method, MOS_StringTemp(text));
}

bool SameName(const Text& name, const char* expected)
{
    return MOS_StringTemp(name).StringTemp_CompareNoCaseChars(MOS_CStringTemp(expected)) == 0;
}

bool SameText(const Text& a, const Text& b)
{
    return MOS_StringTemp(a).StringTemp_IsEqual(MOS_StringTemp(b));
}

const JSN_Value* ValueOf(const JSN_Section& object, const char16_t* name)
{
    // A missing member gives null, which both Truth and IsBooleanOrNumber accept, so callers pass
    // the result on without a test.
    const JSN_Section::Connector* member = object.Section_FindMember(name);
    return member ? JSN_Node::Node_AsValue(static_cast<const JSN_Node*>(member->Connector_GetChild()))
                  : nullptr;
}

// An integer member; the fallback for any other kind.
uint64_t U64(const JSN_Section& object, const char16_t* name, uint64_t fallback = 0)
{
    // The value passes through a signed 64-bit integer and the cast back keeps its bits, so a JSON
    // value of -1 becomes 18446744073709551615.
    return static_cast<uint64_t>(object.Section_GetInt(name, static_cast<int64_t>(fallback), 0));
}

// A boolean or a number as a truth value; the fallback when missing or of another kind.
int32_t Truth(const JSN_Value* value, int32_t fallback)
{
    if (!value) return fallback;
    switch (value->Value_GetKind())
    {
    case JSN_Value::KIND_BOOLEAN:
        return value->Value_GetFlag() ? 1 : 0;
    case JSN_Value::KIND_INTEGER:
        return value->Value_GetInteger() != 0 ? 1 : 0;
    case JSN_Value::KIND_NUMBER:
        return value->Value_GetNumber() != 0.0 ? 1 : 0;
    // Strings end here too: a quoted "false" gives the fallback, not 0.
    default:
        return fallback;
    }
}

bool IsBooleanOrNumber(const JSN_Value* value)
{
    return value && (value->Value_GetKind() == JSN_Value::KIND_BOOLEAN ||
                     value->Value_GetKind() == JSN_Value::KIND_INTEGER ||
                     value->Value_GetKind() == JSN_Value::KIND_NUMBER);
}

Text Str(const JSN_Section& object, const char16_t* name)
{
    return object.Section_GetStringOrDefault(name, MOS_StringT_GetEmpty());
}

const JSN_Array* ArrayOf(const JSN_Section* object, const char16_t* name)
{
    if (!object) return nullptr;
    const JSN_Section::Connector* member = object->Section_FindMember(name);
    return member ? JSN_Node::Node_AsArray(static_cast<const JSN_Node*>(member->Connector_GetChild()))
                  : nullptr;
}

const JSN_Section* SectionAt(const JSN_Array& array, int32_t index)
{
    return JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(array.Array_GetNode(index)));
}

void SetInt(JSN_Section& object, const char16_t* name, int64_t value)
{
    object.Section_GetValue(name, 1)->Value_SetInteger(value);
}

void SetText(JSN_Section& object, const char16_t* name, const Text& value)
{
    object.Section_GetValue(name, 1)->Value_SetString(MOS_StringTemp(value));
}

std::u16string Std(const Text& text)
{
    return OS_ToStd(MOS_StringTemp(text));
}

Text FromStd(const std::u16string& text)
{
    return Text(OS_ToTemp(text));
}

std::u16string Decimal(uint64_t value)
{
    // std::to_string gives only ASCII digits for an unsigned value, so widening char by char is a
    // correct conversion to UTF-16.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// ---- the cache files' records ----

bool ReadByte(MOS_ReadStream& in, uint8_t& value)
{
    return in.File_ReadBytes(&value, 1) != 0;
}

void WriteByte(MOS_WriteStream& out, uint8_t value)
{
    out.File_WriteBytes(&value, 1);
}

bool ReadText(MOS_ReadStream& in, Text& text)
{
    // Reading into a local first leaves the caller's text unchanged when the read fails.
    std::u16string units;
    if (!in.File_Read(units)) return false;
    text = FromStd(units);
    return true;
}

// Files up to version 1000003 hold no image URL. For them the record ends after the display name,
// and reading one more string would swallow the start of the next field. The field order has to
// match WriteUser.
bool ReadUser(MOS_ReadStream& in, ChatProxy::ChatUser& user, uint32_t version)
{
    uint64_t id = 0;
    if (!in.File_ReadU64(id) || !ReadText(in, user.m_Name) || !ReadText(in, user.m_DisplayName)) return false;
    user.m_Id = static_cast<int64_t>(id);
    return version <= 1000003 || ReadText(in, user.m_ImageURL);
}

void WriteUser(MOS_WriteStream& out, const ChatProxy::ChatUser& user)
{
    out.File_WriteU64(static_cast<uint64_t>(user.m_Id));
    out.File_WriteString(Std(user.m_Name));
    out.File_WriteString(Std(user.m_DisplayName));
    out.File_WriteString(Std(user.m_ImageURL));
}

// The fields go straight into the entry, so a failed read can leave it partly overwritten; callers
// must drop it when this returns false.
bool ReadEntry(MOS_ReadStream& in, ChatProxy::ChatEntry& entry)
{
    return in.File_ReadU64(entry.id) && in.File_ReadU64(entry.senderId) && in.File_ReadU64(entry.time) &&
           ReadText(in, entry.data);
}

// The order must stay that of ReadEntry. The records carry no field names or lengths of their own,
// so a changed layout needs a new FILE_VERSION and a version test in the readers.
void WriteEntry(MOS_WriteStream& out, const ChatProxy::ChatEntry& entry)
{
    out.File_WriteU64(entry.id);
    out.File_WriteU64(entry.senderId);
    out.File_WriteU64(entry.time);
    out.File_WriteString(Std(entry.data));
}

// Opens a cache file with its trailer checked; false when it is missing or empty. A file whose
// trailer does not match (cut by a crash or damaged) is opened without the check, so that its
// readers keep the records up to the first one that does not read whole; that is logged once.
bool OpenCacheFile(MOS_ReadFile& file, const MOS_FileName& name)
{
    // The file name methods return a default-made name when there is no OS instance; the empty
    // test stops that case before the file system is asked.
    if (name.FileName_GetFullName().StringMemory_IsEmpty() || !name.FileName_ExistsInFileSystem(0))
        return false;
    if (file.ReadFile_Open(name, 1)) return true;
    if (!file.ReadFile_Open(name, 0)) return false;
    Text line(u"damaged or cut, read up to its last whole record: ");
    line += MOS_StringTemp(Text(OS_ToTemp(OS_FullName(name))));
    Log(RTTI_Class::LOG_WARN, "ChatProxy::OpenCacheFile", line);
    return true;
}

// Writes the file under a temporary name and puts it in place of the old one only when every
// write, the trailer, the flush to the disk and the rename succeeded; otherwise the old file stays
// and the temporary one is removed.
template <class F> int32_t WriteCacheFile(const MOS_FileName& name, F&& content)
{
    const std::u16string target = OS_FullName(name);
    if (target.empty()) return 0;
    const MOS_FileName temporary = OS_ToFileName(target + u".tmp");
    int ok;
    {
        // The inner scope destroys the stream before the rename or delete below, since Windows
        // normally refuses both for a file that is still held open.
        MOS_WriteFile out(temporary, 1, 1);
        content(out);
        ok = out.WriteFile_Close();
    }
    if (ok && MOS_FileBase::File_Rename(temporary, name, true)) return 1;
    if (temporary.FileName_ExistsInFileSystem(0)) MOS_FileBase::File_Delete(temporary, true);
    Text line(u"could not write ");
    line += MOS_StringTemp(Text(OS_ToTemp(target)));
    Log(RTTI_Class::LOG_WARN, "ChatProxy::WriteCacheFile", line);
    return 0;
}
} // namespace

// ---- ChatThread ----

const ChatProxy::ChatEntry* ChatProxy::ChatThread::Thread_GetAt(int32_t index) const
{
    if (index < 0 || size_t(index) >= entries.size()) return nullptr;
    // Entries are kept in a map ordered by id, which has no access by position, so a list of
    // pointers is built on demand. Index 0 is the lowest id, and an older message that arrives
    // late shifts the indexes behind it. Code that adds or removes entries must leave m_OrderValid
    // false, or the list would no longer match the map. Changing a text or time in place needs no
    // rebuild.
    if (!m_OrderValid)
    {
        m_Order.clear();
        m_Order.reserve(entries.size());
        for (const auto& stored : entries) m_Order.push_back(&stored.second);
        m_OrderValid = true;
    }
    return m_Order[size_t(index)];
}

// ---- exporters ----

void ChatProxy::EntryExporterClient::Export(const ChatEntry& entry, const ChatUser& from, const ChatUser& to,
                                            int32_t read, int32_t notify, int32_t)
{
    if (m_Connection)
        m_Connection->Marshaler_DeliverChatLine(entry.id, &from, static_cast<int32_t>(to.m_Id), entry.time,
                                                entry.data, read, notify);
}

void ChatProxy::EntryExporterSPA::Export(const ChatEntry& entry, const ChatUser& from, const ChatUser& to,
                                         int32_t read, int32_t, int32_t index)
{
    // The current count is one past the last element, so each call fills a new object at the end
    // of the array.
    JSN_Section* object = m_Array->Array_GetSection(m_Array->Node_GetCount());
    SetInt(*object, u"id", static_cast<int64_t>(entry.id));
    SetInt(*object, u"from_id", from.m_Id);
    SetText(*object, u"from_name", from.m_Name);
    SetText(*object, u"from_dname", from.m_DisplayName);
    SetText(*object, u"from_image_url", from.m_ImageURL);
    SetInt(*object, u"to_id", to.m_Id);
    SetText(*object, u"to_name", to.m_Name);
    SetText(*object, u"to_dname", to.m_DisplayName);
    SetText(*object, u"to_image_url", to.m_ImageURL);
    SetText(*object, u"data", entry.data);
    SetInt(*object, u"time", static_cast<int64_t>(entry.time));
    object->Section_GetValue(u"read", 1)->Value_SetBoolean(read != 0);
    // This is the position in the whole thread, not in the exported array: if a filter skips the
    // first 40 entries, the first object written has index 40.
    SetInt(*object, u"index", index);
}

// ---- the one store ----

ChatProxy::ChatProxy()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

ChatProxy::~ChatProxy()
{
    // The handlers hold a pointer to this object, so they are disconnected before anything else is
    // torn down.
    Unsubscribe();
    if (g_ChatProxy == this) g_ChatProxy = nullptr;
    GetStaticClass()->Class_DecreaseInstanceCount();
}

ChatProxy* ChatProxy::GetInstance()
{
    return g_ChatProxy;
}

void ChatProxy::ChatProxy_CreateInstance()
{
    if (!g_ChatProxy) g_ChatProxy = new ChatProxy();
}

// The destructor does not save, so changes that matter must have been written by ChatProxy_Save
// before this is called. Deleting a null pointer is harmless.
void ChatProxy::ChatProxy_DeleteInstance()
{
    delete g_ChatProxy;
}

void ChatProxy::ChatProxy_OnApiReply(ANW_Marshaler_Base* connection, const Text& apiName, const Text& body)
{
    if (g_ChatProxy) g_ChatProxy->ProcesssChatMessages(connection, apiName, body);
}

// The lambdas capture nothing and look up g_ChatProxy on each call. They can therefore be
// installed before the store exists and stay installed after it is deleted; in both cases they do
// nothing or return 0.
void ChatProxy::ChatProxy_PublishToPresenceLayer(int32_t publish)
{
    SGP_PresenceServices& presence = SGP_GetPresenceServices();
    if (!publish)
    {
        presence.createChatStore = nullptr;
        presence.setChatStoreOwnUser = nullptr;
        presence.startChatStore = nullptr;
        presence.chatStoreHasUnread = nullptr;
        ANW_SetChatProxyHook(nullptr);
        return;
    }
    presence.createChatStore = &ChatProxy::ChatProxy_CreateInstance;
    presence.setChatStoreOwnUser =
        [](int64_t userId, const Text& name, const Text& displayName, const Text& imageURL)
    {
        if (g_ChatProxy) g_ChatProxy->ChatProxy_SetOwnUser({userId, name, displayName, imageURL});
    };
    presence.startChatStore = [](ANW_Marshaler_Base* connection)
    {
        if (g_ChatProxy) g_ChatProxy->ChatProxy_Start(connection);
    };
    presence.chatStoreHasUnread = [](int64_t partnerId)
    { return g_ChatProxy ? g_ChatProxy->ChatProxy_HasUnread(static_cast<uint64_t>(partnerId)) : 0; };
    ANW_SetChatProxyHook(&ChatProxy::ChatProxy_OnApiReply);
}

void ChatProxy::ChatProxy_SetConfigurationSave(RTTI_Node* sender, EVS_EventT<>* saved)
{
    if (g_ChatProxy) g_ChatProxy->m_Handlers[HANDLER_CONFIGURATION].Handler_DisconnectAll();
    // Half a pair counts as none: when either argument is null, both globals become null and
    // nothing is connected below.
    g_ConfigurationSender = saved ? sender : nullptr;
    g_ConfigurationSaved = sender ? saved : nullptr;
    // Connects at once only if the store already has a connection; otherwise Subscribe does it at
    // the start. The slot was emptied above, so calling this twice does not make one event save
    // twice.
    if (g_ChatProxy && g_ChatProxy->m_Connection.Get() && g_ConfigurationSaved)
        EVS_Connect(*g_ConfigurationSaved, g_ConfigurationSender, g_ChatProxy,
                    g_ChatProxy->m_Handlers[HANDLER_CONFIGURATION], &ChatProxy::OnConfigurationSaved);
}

void ChatProxy::ChatProxy_SetOwnUser(const ChatUser& user)
{
    // The reset must run before the new user is stored, because it saves the old threads under
    // file names made from the old id. It also drops the connection and the subscriptions, so
    // ChatProxy_Start has to follow a change of user. The same id again only refreshes the names
    // and keeps the threads.
    if (user.m_Id != m_OwnUser.m_Id) ChatProxy_Reset();
    m_OwnUser = user;
}

void ChatProxy::ChatProxy_Start(ANW_Marshaler_Base* connection)
{
    m_Connection = connection;
    // The headers must be read before the request is built, since they supply m_CheckTime, which
    // decides its form.
    ChatProxy_LoadHeaders();
    JSN_Json body;
    // Zero means that no earlier history reply is known, for example on a first run. The request
    // then limits the entries per thread instead of giving a start time.
    if (m_CheckTime != 0)
        SetInt(body, u"min_time", static_cast<int64_t>(m_CheckTime));
    else
        SetInt(body, u"max_entries_per_thread", 1);
    SendApi(u"chat_presence_get_history", body.Json_WriteToString(1), 1);
    Subscribe(connection);
}

void ChatProxy::Subscribe(ANW_Marshaler_Base* connection)
{
    // Clearing every slot first lets a repeated start connect again without handling an event
    // twice.
    Unsubscribe();
    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
    {
        EVS_Connect(events->RequestShutDown, events, this, m_Handlers[HANDLER_SHUTDOWN],
                    &ChatProxy::OnRequestShutDown);
        EVS_Connect(events->RequestLogout, events, this, m_Handlers[HANDLER_LOGOUT],
                    &ChatProxy::OnRequestLogout);
        EVS_Connect(events->ApplicationSuspendResumeExit, events, this, m_Handlers[HANDLER_SUSPEND],
                    &ChatProxy::OnSuspendResumeExit);
    }
    if (connection)
        EVS_Connect(connection->Disconnected, connection, this, m_Handlers[HANDLER_DISCONNECTED],
                    &ChatProxy::OnDisconnected);
    if (g_ConfigurationSaved)
        EVS_Connect(*g_ConfigurationSaved, g_ConfigurationSender, this, m_Handlers[HANDLER_CONFIGURATION],
                    &ChatProxy::OnConfigurationSaved);
}

void ChatProxy::Unsubscribe()
{
    for (EVS_HandlerTemplate<ChatProxy>& handler : m_Handlers) handler.Handler_DisconnectAll();
}

void ChatProxy::OnRequestShutDown(const EVS_RecordT<Text, int32_t>&)
{
    ChatProxy_Save();
}

void ChatProxy::OnRequestLogout(const EVS_RecordT<>&)
{
    ChatProxy_Reset();
}

void ChatProxy::OnSuspendResumeExit(const EVS_RecordT<OS_GlobalEvents::SUSPEND_EVENT_TYPE>& record)
{
    // Any event other than a resume saves, because the process may get no later chance to do so.
    if (record.Arg<0>() != OS_GlobalEvents::RESUME) ChatProxy_Save();
}

void ChatProxy::OnConfigurationSaved(const EVS_RecordT<>&)
{
    ChatProxy_Save();
}

void ChatProxy::OnDisconnected(const EVS_RecordT<>&)
{
    // From now on ChatProxy_Save returns at once. The dirty flags stay set, so pending changes are
    // written by a save that follows the next history reply.
    m_HistoryReceived = 0;
}

void ChatProxy::SendApi(const char16_t* name, const Text& body, int32_t reply)
{
    // Without a connection the call is dropped, not queued, so callers must not count on it being
    // sent later.
    if (ANW_Marshaler_Base* connection = m_Connection.Get())
        connection->Marshaler_CallApiWithFlag(Text(name), body, reply);
}

// ---- replies and pushes ----

void ChatProxy::ProcesssChatMessages(ANW_Marshaler_Base* connection, const Text& apiName, const Text& reply)
{
    // These carry a single message as the whole document, so they are decoded without API_Parser.
    // The read state comes from the message itself, and notify is 1 because the message is live.
    if (SameName(apiName, "chat_presence_send") || SameName(apiName, "chat_scene_send") ||
        SameName(apiName, "chat_edit"))
    {
        JSN_Json message;
        if (message.Json_ReadFromString(MOS_StringTemp(reply), 0))
            DecodeApiChatMessage(connection, message, 0, 1);
        return;
    }
    const bool thread = SameName(apiName, "chat_presence_get_thread");
    const bool history = SameName(apiName, "chat_presence_get_history");
    const bool sceneHistory = SameName(apiName, "chat_scene_get_history");
    if (thread || history || sceneHistory)
    {
        ANW_Marshaler_Base::API_Parser parser(reply, apiName, 1);
        if (parser.m_Error) return;
        const JSN_Array* entries = ArrayOf(parser.m_Msg, u"entries");
        if (!entries)
        {
            Text line(apiName);
            line += MOS_StringTemp(u" -> no message entries found");
            Log(RTTI_Class::LOG_DEBUG, "ChatProxy::ProcesssChatMessages", line);
            return;
        }
        // Fired only after the checks above, so that an early return never leaves a start event
        // without the ChatHistoryReceived at the end of this branch. For a history reply,
        // ChatProxy_DeliverUnread fires a pair of its own inside this one.
        if (connection) connection->ChatHistoryStart.Event_Fire();
        const int32_t count = entries->Node_GetCount();
        if (thread)
        {
            // The thread is looked up by to_id before decoding, because an empty page has no
            // message from which the partner could be told, yet it must still mark the thread
            // complete.
            const uint64_t partnerId = U64(*parser.m_Msg, u"to_id");
            ChatThread* page = partnerId ? &ThreadOf(partnerId) : nullptr;
            uint64_t firstId = 0;
            for (int32_t i = 0; i < count; ++i)
                if (const JSN_Section* entry = SectionAt(*entries, i))
                {
                    // The null connection means that the entry is stored but not delivered as a
                    // chat line. With readGiven set, storing it also raises the thread's read time
                    // to at least the time of this message.
                    const uint64_t id = DecodeApiChatMessage(nullptr, *entry, 1, 0);
                    if (i == 0) firstId = id;
                }
            // Pages are fetched backwards, one request per reply, with the first entry taken as
            // the oldest. A page that starts with id 501 asks next for message_id 500. An empty
            // page ends the chain and sets complete; a first id of 0 or 1 ends it too, but leaves
            // complete as it was.
            if (page && count > 0 && firstId > 1) ChatProxy_RequestThread(*page, firstId - 1);
            if (page && count == 0)
            {
                page->complete = 1;
                page->dirty = 1;
                m_Dirty = 1;
            }
        }
        else if (history)
        {
            for (int32_t i = 0; i < count; ++i)
                if (const JSN_Section* entry = SectionAt(*entries, i))
                    DecodeApiChatMessage(nullptr, *entry, 0, 0);
            // Read times are applied after the entries and before the unread delivery below, which
            // compares message times with them.
            if (const JSN_Array* readTimes = ArrayOf(parser.m_Msg, u"read_times"))
                for (int32_t i = 0; i < readTimes->Node_GetCount(); ++i)
                {
                    const JSN_Section* item = SectionAt(*readTimes, i);
                    const uint64_t user = item ? U64(*item, u"user") : 0;
                    if (!user) continue;
                    const uint64_t time = U64(*item, u"time");
                    ChatThread& read = ThreadOf(user);
                    // The read time only moves forward, so a late or repeated reply cannot turn
                    // read messages into unread ones.
                    if (read.readTime < time)
                    {
                        read.readTime = time;
                        m_Dirty = 1;
                    }
                }
            if (const uint64_t checkTime = U64(*parser.m_Msg, u"check_time"))
            {
                m_CheckTime = checkTime;
                m_Dirty = 1;
            }
            // This opens the gate in ChatProxy_Save; until this point a save leaves the files on
            // disk untouched.
            m_HistoryReceived = 1;
            ChatProxy_DeliverUnread(100);
        }
        else
        {
            // StoreMessage ignores messages with a scene id, so these have to be passed to the
            // connection right here. Notify is 0, which keeps old lines from being announced as
            // new.
            for (int32_t i = 0; i < count; ++i)
                if (const JSN_Section* entry = SectionAt(*entries, i))
                    DecodeApiChatMessage(connection, *entry, 1, 0);
        }
        if (connection) connection->ChatHistoryReceived.Event_Fire();
        return;
    }
    if (SameName(apiName, "chat_mark_read"))
    {
        JSN_Json message;
        if (!message.Json_ReadFromString(MOS_StringTemp(reply), 0)) return;
        // Only a mark made by the own user moves the read time. A partner who has read our
        // messages says nothing about what we have read.
        if (static_cast<int64_t>(U64(message, u"from_id")) != m_OwnUser.m_Id) return;
        const uint64_t partnerId = U64(message, u"to_id");
        const uint64_t time = U64(message, u"read_time");
        if (!partnerId) return;
        ChatThread& thread = ThreadOf(partnerId);
        if (thread.readTime < time)
        {
            thread.readTime = time;
            m_Dirty = 1;
        }
    }
}

uint64_t ChatProxy::DecodeApiChatMessage(ANW_Marshaler_Base* connection, const JSN_Section& object,
                                         int32_t readGiven, int32_t notify)
{
    const JSN_Value* error = ValueOf(object, u"error");
    // A boolean or numeric error member means that the object is the answer to a call and not a
    // message. Even error=false therefore returns 0 and stores nothing. Only a true value is
    // logged, and a missing or textual error goes on to the decoding below.
    if (IsBooleanOrNumber(error))
    {
        if (Truth(error, 0))
        {
            const JSN_Section::Connector* msg = object.Section_FindMember(u"msg");
            const JSN_Section* details =
                msg ? JSN_Node::Node_AsSection(static_cast<const JSN_Node*>(msg->Connector_GetChild()))
                    : nullptr;
            // Without a msg object the reason and info are looked for at the top level.
            if (!details) details = &object;
            Text line(u"Message reply received, WITH ERROR! reason:");
            line += MOS_StringTemp(Str(*details, u"reason"));
            line += MOS_StringTemp(u" info:");
            line += MOS_StringTemp(Str(*details, u"info"));
            Log(RTTI_Class::LOG_WARN, "ChatProxy::DecodeApiChatMessage", line);
        }
        return 0;
    }
    const int32_t read = readGiven ? 1 : Truth(ValueOf(object, u"read"), 0);
    const uint64_t id = U64(object, u"id");
    const uint64_t sceneId = U64(object, u"scene_id");
    const uint64_t time = U64(object, u"time");
    const ChatUser from{static_cast<int64_t>(U64(object, u"from_id")), Str(object, u"from_name"),
                        Str(object, u"from_dname"), Str(object, u"from_image_url")};
    const ChatUser to{static_cast<int64_t>(U64(object, u"to_id")), Str(object, u"to_name"),
                      Str(object, u"to_dname"), Str(object, u"to_image_url")};
    const Text data = Str(object, u"data");
    // History decoding passes notify 0, so a page of 100 old messages does not cause 100 of these
    // calls; only a live private message does.
    if (notify && sceneId == 0 && m_Connection) SendApi(u"chat_clearpush", Text(u"{}"), 0);
    StoreMessage(id, sceneId, from, to, time, data, read);
    // A message sent by the own user is delivered like any other, but its notify flag is forced to
    // 0.
    if (connection)
        connection->Marshaler_DeliverChatLine(id, &from, static_cast<int32_t>(to.m_Id), time, data, read,
                                              notify && from.m_Id != m_OwnUser.m_Id ? 1 : 0);
    return id;
}

void ChatProxy::StoreMessage(uint64_t id, uint64_t sceneId, const ChatUser& from, const ChatUser& to,
                             uint64_t time, const Text& data, int32_t read)
{
    if (sceneId != 0) return;
    // Threads are keyed by the other party. With own id 7, messages from 7 to 9 and from 9 to 7
    // both go to thread 9, while one from 8 to 9 is dropped. The order of the tests puts a message
    // from 7 to 7 into thread 7.
    const ChatUser* partner = nullptr;
    if (to.m_Id == m_OwnUser.m_Id)
        partner = &from;
    else if (from.m_Id == m_OwnUser.m_Id)
        partner = &to;
    else
        return;
    // The message text is itself a JSON document. Text that does not parse is not stored, though
    // DecodeApiChatMessage still delivers it. The archive member counts as 1 when missing, so only
    // an explicit false or zero keeps a message out of the thread.
    JSN_Json parsed;
    if (!parsed.Json_ReadFromString(MOS_StringTemp(data), 0)) return;
    if (!Truth(ValueOf(parsed, u"archive"), 1)) return;
    ChatThread& thread = ChatProxy_GetOrCreateThread(*partner);
    ChatProxy_AddEntry(thread, id, static_cast<uint64_t>(from.m_Id), data, time, read, 1);
}

// ---- threads and entries ----

ChatProxy::ChatThread* ChatProxy::FindThread(uint64_t partnerId)
{
    const auto found = m_Threads.find(static_cast<int64_t>(partnerId));
    return found == m_Threads.end() ? nullptr : &found->second;
}

const ChatProxy::ChatThread* ChatProxy::ChatProxy_FindThread(uint64_t partnerId) const
{
    const auto found = m_Threads.find(static_cast<int64_t>(partnerId));
    return found == m_Threads.end() ? nullptr : &found->second;
}

ChatProxy::ChatThread& ChatProxy::ThreadOf(uint64_t partnerId)
{
    // Only the id is filled in. For an existing thread the empty names change nothing, and a new
    // thread stays nameless until a message brings its partner's names.
    ChatUser partner;
    partner.m_Id = static_cast<int64_t>(partnerId);
    return ChatProxy_GetOrCreateThread(partner);
}

ChatProxy::ChatThread& ChatProxy::ChatProxy_GetOrCreateThread(const ChatUser& partner)
{
    const auto found = m_Threads.find(partner.m_Id);
    if (found == m_Threads.end())
    {
        ChatThread& made = m_Threads[partner.m_Id];
        made.partner = partner;
        made.dirty = 1;
        m_Dirty = 1;
        return made;
    }
    ChatThread& thread = found->second;
    // An empty text never erases a stored one, so a lookup by id alone is harmless. Names are also
    // kept in the headers file, so a change sets only m_Dirty and does not cause the thread file
    // to be rewritten.
    auto take = [this](Text& stored, const Text& given)
    {
        if (given.StringMemory_IsEmpty() || SameText(stored, given)) return;
        stored = given;
        m_Dirty = 1;
    };
    take(thread.partner.m_Name, partner.m_Name);
    take(thread.partner.m_DisplayName, partner.m_DisplayName);
    take(thread.partner.m_ImageURL, partner.m_ImageURL);
    return thread;
}

void ChatProxy::ChatProxy_AddEntry(ChatThread& thread, uint64_t id, uint64_t senderId, const Text& data,
                                   uint64_t time, int32_t read, int32_t unhide)
{
    // This comes before the duplicate test, so a message that is already stored can still raise
    // the read time when it arrives again as read.
    if (read && thread.readTime < time)
    {
        thread.readTime = time;
        m_Dirty = 1;
    }
    const auto found = thread.entries.find(id);
    if (found != thread.entries.end())
    {
        ChatEntry& stored = found->second;
        // A repeat with an older time is a stale copy. With a stored time of 100, a copy at 90 is
        // ignored, while an edit at 120 replaces both text and time. The entry stays at its place
        // in the map, so the index list remains valid.
        if (time < stored.time) return;
        if (!SameText(stored.data, data))
        {
            stored.data = data;
            thread.dirty = 1;
            m_Dirty = 1;
        }
        if (time != stored.time)
        {
            stored.time = time;
            thread.dirty = 1;
            m_Dirty = 1;
        }
        return;
    }
    // Loading a thread file passes 0 here, so reading the cache neither brings back a hidden
    // thread nor marks it for another write. A new message passes 1 and does both.
    if (unhide)
    {
        thread.hidden = 0;
        thread.dirty = 1;
        m_Dirty = 1;
    }
    thread.entries.emplace(id, ChatEntry{id, senderId, time, data});
    thread.Thread_Changed();
    thread.highestId = std::max(thread.highestId, id);
}

void ChatProxy::ChatProxy_AddEntry(uint64_t partnerId, const ChatEntry& entry)
{
    ChatProxy_AddEntry(ThreadOf(partnerId), entry.id, entry.senderId, entry.data, entry.time, 0, 1);
}

ChatProxy::ChatThread& ChatProxy::PrepareThread(uint64_t partnerId)
{
    ChatThread& thread = ThreadOf(partnerId);
    // The requested flag keeps repeated calls, such as a count asked for on every redraw, from
    // starting the chain of pages again. It is set only when there is a connection, so a call made
    // offline does not use up the one request.
    if (!thread.complete && !thread.requested && m_Connection)
    {
        ChatProxy_RequestThread(thread, 0);
        thread.requested = 1;
    }
    if (!thread.loaded) ChatProxy_LoadThread(thread);
    return thread;
}

int32_t ChatProxy::ChatProxy_GetEntryCount(uint64_t partnerId)
{
    return PrepareThread(partnerId).Thread_GetCount();
}

// Works on what is in memory and loads nothing. ChatProxy_GetEntryCount reads the thread file, so
// it should come first when the indexes must cover the cached messages.
uint64_t ChatProxy::ChatProxy_GetEntryId(uint64_t partnerId, int32_t index)
{
    const ChatThread* thread = FindThread(partnerId);
    const ChatEntry* entry = thread ? thread->Thread_GetAt(index) : nullptr;
    return entry ? entry->id : 0;
}

int32_t ChatProxy::ChatProxy_FindEntryIndex(uint64_t partnerId, uint64_t messageId)
{
    const ChatThread* thread = FindThread(partnerId);
    if (!messageId || !thread) return -1;
    // The search starts at the newest entry, where a recent message is found after few steps.
    for (int32_t i = thread->Thread_GetCount(); i-- > 0;)
        if (thread->Thread_GetAt(i)->id == messageId) return i;
    return -1;
}

void ChatProxy::ChatProxy_DeliverEntry(uint64_t partnerId, int32_t index)
{
    const ChatThread* thread = FindThread(partnerId);
    const ChatEntry* at = thread ? thread->Thread_GetAt(index) : nullptr;
    if (!at || !at->id) return;
    // The entry is copied because the callback may change the store; a reset, for example, would
    // destroy the entry while it is still in use.
    const ChatEntry entry = *at;
    if (m_Deliver)
    {
        m_Deliver(partnerId, entry);
        return;
    }
    if (!m_Connection) return;
    EntryExporterClient exporter(m_Connection.Get());
    ExportEntry(exporter, *thread, index);
}

void ChatProxy::ExportEntry(EntryExporter& exporter, const ChatThread& thread, int32_t index)
{
    const ChatEntry* entry = thread.Thread_GetAt(index);
    if (!entry) return;
    // Any sender other than the partner is taken to be the own user, since StoreMessage admits
    // only messages between these two. Names come from the thread and the own user as they are
    // now, not as they were when the message was sent.
    const bool fromPartner = static_cast<int64_t>(entry->senderId) == thread.partner.m_Id;
    const ChatUser& from = fromPartner ? thread.partner : m_OwnUser;
    const ChatUser& to = fromPartner ? m_OwnUser : thread.partner;
    exporter.Export(*entry, from, to, thread.readTime >= entry->time ? 1 : 0, 0, index);
}

int32_t ChatProxy::ChatProxy_HasUnread(uint64_t partnerId)
{
    const ChatThread* thread = FindThread(partnerId);
    if (!thread) return 0;
    for (const auto& stored : thread->entries)
        if (stored.second.time >= thread->readTime) return 1;
    return 0;
}

void ChatProxy::ChatProxy_MarkRead(uint64_t partnerId)
{
    // The local read time is not touched here; it moves when a chat_mark_read message comes back
    // through ProcesssChatMessages.
    JSN_Json body;
    SetInt(body, u"toid", static_cast<int64_t>(partnerId));
    SendApi(u"chat_mark_read", body.Json_WriteToString(1), 0);
}

void ChatProxy::ChatProxy_HideThread(uint64_t partnerId, int64_t lowestId)
{
    ChatThread& thread = ThreadOf(partnerId);
    // A negative id hides the whole thread. With a highest id of 500, hiddenBelow becomes 500;
    // message 501 later clears the hidden flag, and exports then show 501 but still skip
    // everything up to 500. An id of 0 or more keeps the thread visible and only moves that limit,
    // so 0 shows all entries with a nonzero id again.
    if (lowestId < 0)
    {
        thread.hidden = 1;
        thread.hiddenBelow = thread.highestId;
    }
    else
    {
        thread.hidden = 0;
        thread.hiddenBelow = static_cast<uint64_t>(lowestId);
    }
    m_Dirty = 1;
    JSN_Json body;
    SetInt(body, u"toid", static_cast<int64_t>(partnerId));
    SetInt(body, u"min_id", lowestId);
    SendApi(u"chat_hide", body.Json_WriteToString(1), 0);
}

void ChatProxy::ChatProxy_RequestThread(ChatThread& thread, uint64_t beforeId)
{
    JSN_Json body;
    SetInt(body, u"to_id", thread.partner.m_Id);
    SetInt(body, u"num_of_messages_before", THREAD_PAGE);
    // Zero stands for no limit, so the member is left out rather than sent as 0. The paging in
    // ProcesssChatMessages passes the id just below the page it received.
    if (beforeId) SetInt(body, u"message_id", static_cast<int64_t>(beforeId));
    SendApi(u"chat_presence_get_thread", body.Json_WriteToString(1), 1);
}

void ChatProxy::ChatProxy_DeliverUnread(int32_t count)
{
    ANW_Marshaler_Base* connection = m_Connection.Get();
    if (!connection) return;
    connection->ChatHistoryStart.Event_Fire();
    EntryExporterClient exporter(connection);
    for (const auto& item : m_Threads)
    {
        const ChatThread& thread = item.second;
        const int32_t last = thread.Thread_GetCount() - 1;
        // For an empty thread last is -1 while i starts at 0, so the loop does not run and
        // Thread_GetAt is not asked for an entry that does not exist.
        for (int32_t i = std::max(last - count, 0); i <= last; ++i)
        {
            const ChatEntry* entry = thread.Thread_GetAt(i);
            // A message at exactly the read time counts as read: with a read time of 100, one at
            // 100 is skipped and one at 101 goes on to the hidden test.
            if (!entry->time || entry->time <= thread.readTime || entry->id <= thread.hiddenBelow) continue;
            const bool fromPartner = static_cast<int64_t>(entry->senderId) == thread.partner.m_Id;
            exporter.Export(*entry, fromPartner ? thread.partner : m_OwnUser,
                            fromPartner ? m_OwnUser : thread.partner, 0, 0, i);
        }
    }
    connection->ChatHistoryReceived.Event_Fire();
}

void ChatProxy::ChatProxy_ExportEntries(EntryExporter& exporter, ChatThread& thread, int32_t onlyUnread,
                                        int32_t before, uint64_t messageId, int32_t after,
                                        uint64_t minimumTime)
{
    const int64_t last = thread.Thread_GetCount() - 1;
    int64_t anchor = last;
    // The id need not exist in the thread; the anchor is the newest entry not above it. With ids
    // 10, 20, 30 and messageId 25 the anchor is index 1, so before 1 and after 0 select 10 and 20.
    // If every id is higher, the anchor stays -1, and an after of 2 then selects the first two
    // entries.
    if (messageId)
    {
        anchor = -1;
        for (int64_t i = last; i >= 0; --i)
            if (thread.Thread_GetAt(static_cast<int32_t>(i))->id <= messageId)
            {
                anchor = i;
                break;
            }
    }
    // The sums use 64 bits because before and after can be INT32_MAX, which would overflow a
    // 32-bit index. The results are cut to the thread's range, and an empty thread gives first 0
    // and end -1.
    const int64_t first = std::max<int64_t>(anchor - before, 0);
    const int64_t end = std::min<int64_t>(anchor + after, last);
    for (int64_t i = first; i <= end; ++i)
    {
        const ChatEntry* entry = thread.Thread_GetAt(static_cast<int32_t>(i));
        // The filters work inside the chosen range. A skipped entry is not replaced by an older
        // one, so the export can be shorter than asked for.
        if (entry->time <= minimumTime) continue;
        if (onlyUnread && thread.readTime >= entry->time) continue;
        if (entry->id <= thread.hiddenBelow) continue;
        ExportEntry(exporter, thread, static_cast<int32_t>(i));
    }
}

// ---- the web application's commands ----

void ChatProxy::Answer(uint64_t requestId, const Text& command, const JSN_Json& document)
{
    if (m_AnswerSink) m_AnswerSink(requestId, command, document.Json_WriteToString(1));
}

// A result of 1 means that the command was taken here, even when no answer goes out, as with a
// missing connection or partner id. A result of 0 means that it was not handled, which is also the
// case for every command while no answer sink is set.
int32_t ChatProxy::SPA_ParseMessage(uint64_t requestId, const Text& command, const Text& json)
{
    if (!m_AnswerSink) return 0;
    const bool history = SameName(command, "chat_presence_get_history");
    const bool thread = SameName(command, "chat_presence_get_thread");
    JSN_Json request;
    // A request that does not parse is treated as an empty object, so the defaults below apply and
    // nothing half-read is used.
    if (!request.Json_ReadFromString(MOS_StringTemp(json), 0)) request.Section_Clear();
    if (history || thread)
    {
        Log(RTTI_Class::LOG_DEBUG, "ChatProxy::SPA_ParseMessage",
            Text(history ? u"SPA chat_presence_get_history request"
                         : u"SPA chat_presence_get_thread request"));
        if (!m_Connection) return 1;
        JSN_Json answer;
        SetText(answer, u"proxy", Text(u"client_old"));
        JSN_Section* fields = &answer;
        // With a request id the fields go into a msg object beside error=false; with id 0 they
        // stay at the top level of the answer.
        if (requestId != 0)
        {
            answer.Section_GetValue(u"error", 1)->Value_SetBoolean(false);
            fields = answer.Section_GetSection(u"msg", 1);
        }
        if (history)
        {
            const uint64_t minimumTime = U64(request, u"min_time");
            const int64_t perThread = request.Section_GetInt(u"max_entries_per_thread", 1000, 0);
            const int32_t onlyUnread = Truth(ValueOf(request, u"only_unread"), 0);
            SetInt(*fields, u"check_time", static_cast<int64_t>(m_CheckTime));
            EntryExporterSPA exporter(fields->Section_LookupArray(u"entries", 1));
            // The anchor entry counts towards the limit, hence the minus one. A limit of 1 gives
            // before 0 and so one entry per thread. A limit of 0 gives -1, which puts the first
            // index behind the last and exports nothing.
            const int32_t before = static_cast<int32_t>(std::clamp<int64_t>(perThread - 1, -1, INT32_MAX));
            // Thread files are not loaded here, so a thread that has not been opened yet
            // contributes only what is in memory, such as the newest entry from the headers file.
            for (auto& item : m_Threads)
                if (!item.second.hidden)
                    ChatProxy_ExportEntries(exporter, item.second, onlyUnread, before, 0, 0, minimumTime);
        }
        else
        {
            const uint64_t partnerId = U64(request, u"to_id");
            if (!partnerId) return 1;
            ChatThread& chat = ThreadOf(partnerId);
            if (!chat.loaded) ChatProxy_LoadThread(chat);
            // The answer below is built at once from what is in memory and the thread file. Pages
            // requested here arrive later through ProcesssChatMessages and are not part of it, so
            // the same request can give more entries the next time.
            if (!chat.complete)
            {
                ChatProxy_RequestThread(chat, 0);
                chat.requested = 1;
            }
            // Negative counts become 0 and large ones INT32_MAX, so the narrowing cast keeps the
            // value.
            auto count = [&request](const char16_t* name) {
                return static_cast<int32_t>(
                    std::clamp<int64_t>(request.Section_GetInt(name, 0, 0), 0, INT32_MAX));
            };
            SetInt(*fields, u"to_id", static_cast<int64_t>(partnerId));
            EntryExporterSPA exporter(fields->Section_LookupArray(u"entries", 1));
            ChatProxy_ExportEntries(exporter, chat, 0, count(u"num_of_messages_before"),
                                    U64(request, u"message_id"), count(u"num_of_messages_after"), 0);
        }
        Answer(requestId, command, answer);
        return 1;
    }
    if (SameName(command, "chat_mark_read"))
    {
        // This command and chat_hide name the partner toid, while the thread request above uses
        // to_id.
        if (const uint64_t partnerId = U64(request, u"toid")) ChatProxy_MarkRead(partnerId);
        return 1;
    }
    // Accepted without any action; DecodeApiChatMessage sends this call itself when a live private
    // message arrives.
    if (SameName(command, "chat_clearpush")) return 1;
    if (SameName(command, "chat_hide"))
    {
        // A missing min_id gives -1, which hides the whole thread.
        if (const uint64_t partnerId = U64(request, u"toid"))
            ChatProxy_HideThread(partnerId, request.Section_GetInt(u"min_id", -1, 0));
        ChatProxy_Save();
        return 1;
    }
    return 0;
}

// ---- saving and resetting ----

void ChatProxy::ChatProxy_Save()
{
    if (!m_HistoryReceived) return;
    for (auto& item : m_Threads)
    {
        ChatThread& thread = item.second;
        if (!thread.dirty) continue;
        // The thread file is rewritten as a whole, so its old entries must be merged into memory
        // first; otherwise a few new messages would replace the entire cached history.
        if (!thread.loaded) ChatProxy_LoadThread(thread);
        // A single entry needs no file of its own because the headers file already holds the
        // newest one. The thread stays dirty and is looked at again by the next save.
        if (thread.Thread_GetCount() < 2) continue;
        // The flag is cleared only after a successful write, so a failed one is tried again.
        if (ChatProxy_SaveThread(thread)) thread.dirty = 0;
    }
    if (m_Dirty && ChatProxy_SaveHeaders()) m_Dirty = 0;
}

void ChatProxy::ChatProxy_Reset()
{
    // The save has to come first: it needs the own user's id for the file names, and the history
    // flag without which it does nothing. Both are cleared below, and so is m_Dirty, whether or
    // not the write succeeded. References to threads are invalid after this call.
    ChatProxy_Save();
    m_Threads.clear();
    m_OwnUser = ChatUser();
    m_CheckTime = 0;
    m_Dirty = 0;
    m_Connection = nullptr;
    m_HistoryReceived = 0;
    Unsubscribe();
}

// ---- cache files ----

MOS_FileName ChatProxy::ChatProxy_GetHeadersFileName() const
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return MOS_FileName();
    return OS_ToFileName(OS_FullName(os->OS_GetDataStorageLocation(OS_DATA_ROAMING)) + u"chat-headers-" +
                         Decimal(static_cast<uint64_t>(m_OwnUser.m_Id)) + u".dat");
}

// Both ids are part of the name, so two accounts on one machine that talk to the same partner keep
// separate files.
MOS_FileName ChatProxy::ChatProxy_GetThreadFileName(const ChatThread& thread) const
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return MOS_FileName();
    return OS_ToFileName(OS_FullName(os->OS_GetDataStorageLocation(OS_DATA_ROAMING)) + u"chat-thread-" +
                         Decimal(static_cast<uint64_t>(m_OwnUser.m_Id)) + u"-" +
                         Decimal(static_cast<uint64_t>(thread.partner.m_Id)) + u".dat");
}

void ChatProxy::ChatProxy_LoadHeaders()
{
    MOS_ReadFile in;
    if (!OpenCacheFile(in, ChatProxy_GetHeadersFileName())) return;
    uint32_t version = 0;
    if (!in.File_ReadU32(version) || version < 1000002) return;
    // Read into a local, so that a record cut short leaves the current own user as it was.
    ChatUser own;
    if (!ReadUser(in, own, version)) return;
    m_OwnUser = own;
    if (!in.File_ReadU64(m_CheckTime)) return;
    uint8_t marker = 0;
    // A nonzero byte stands before each thread and a zero byte ends the list. In a file that was
    // cut, a failed read ends the loading instead, and the threads read whole before it are kept.
    while (ReadByte(in, marker) && marker != 0)
    {
        ChatThread thread;
        uint64_t reserved = 0;
        uint32_t complete = 0, hidden = 0;
        uint8_t present = 0;
        if (!ReadUser(in, thread.partner, version) || !in.File_ReadU64(thread.readTime) ||
            !in.File_ReadU64(reserved) || !in.File_ReadU32(complete))
            return;
        thread.complete = complete != 0;
        // Later versions only added fields: 1000002 has neither hidden field, 1000003 and 1000004
        // have the flag alone, and anything newer has hiddenBelow as well. Absent fields keep
        // their initial values.
        if (version > 1000002)
        {
            if (!in.File_ReadU32(hidden)) return;
            thread.hidden = hidden != 0;
        }
        if (version > 1000004 && !in.File_ReadU64(thread.hiddenBelow)) return;
        if (!ReadByte(in, present)) return;
        if (present)
        {
            ChatEntry entry;
            if (!ReadEntry(in, entry)) return;
            // The one entry stored here is the newest, so the highest id is known without opening
            // the thread file, and hiding the thread works before it is loaded.
            thread.highestId = entry.id;
            thread.entries.emplace(entry.id, std::move(entry));
        }
        // A partner listed twice keeps its first record.
        m_Threads.emplace(thread.partner.m_Id, std::move(thread));
    }
}

void ChatProxy::ChatProxy_LoadThread(ChatThread& thread)
{
    // Set before the file is opened, so a missing or unreadable file is not tried again on each
    // access.
    thread.loaded = 1;
    MOS_ReadFile in;
    if (!OpenCacheFile(in, ChatProxy_GetThreadFileName(thread))) return;
    uint32_t version = 0;
    if (!in.File_ReadU32(version) || version <= 1000001) return;
    uint8_t marker = 0;
    ChatEntry entry;
    // Entries are merged, not simply inserted, because server messages may already be in memory.
    // If an edited message was received with a later time, the older copy from the file is
    // ignored.
    while (ReadByte(in, marker) && marker != 0 && ReadEntry(in, entry))
        ChatProxy_AddEntry(thread, entry.id, entry.senderId, entry.data, entry.time, 1, 0);
}

int32_t ChatProxy::ChatProxy_SaveHeaders()
{
    return WriteCacheFile(ChatProxy_GetHeadersFileName(),
                          [this](MOS_WriteStream& out)
                          {
                              // The newest layout is always written, whichever version was loaded.
                              // The sequence must match LoadHeaders field by field, since a shift
                              // would garble every later record.
                              out.File_WriteU32(FILE_VERSION);
                              WriteUser(out, m_OwnUser);
                              out.File_WriteU64(m_CheckTime);
                              for (const auto& item : m_Threads)
                              {
                                  const ChatThread& thread = item.second;
                                  WriteByte(out, 1);
                                  WriteUser(out, thread.partner);
                                  out.File_WriteU64(thread.readTime);
                                  // Fills the eight bytes that the loader reads as reserved and
                                  // drops; leaving them out would shift the fields behind them.
                                  out.File_WriteU64(0);
                                  out.File_WriteU32(static_cast<uint32_t>(thread.complete));
                                  out.File_WriteU32(static_cast<uint32_t>(thread.hidden));
                                  out.File_WriteU64(thread.hiddenBelow);
                                  WriteByte(out, thread.entries.empty() ? 0 : 1);
                                  if (!thread.entries.empty())
                                      WriteEntry(out, thread.entries.rbegin()->second);
                              }
                              WriteByte(out, 0);
                          });
}

// Writes all entries in memory in order of id and nothing else, so the old file must have been
// loaded before; ChatProxy_Save sees to that.
int32_t ChatProxy::ChatProxy_SaveThread(ChatThread& thread)
{
    return WriteCacheFile(ChatProxy_GetThreadFileName(thread),
                          [&thread](MOS_WriteStream& out)
                          {
                              out.File_WriteU32(FILE_VERSION);
                              for (const auto& stored : thread.entries)
                              {
                                  WriteByte(out, 1);
                                  WriteEntry(out, stored.second);
                              }
                              // The closing zero has the same role as in the headers file:
                              // ChatProxy_LoadThread stops at it.
                              WriteByte(out, 0);
                          });
}
