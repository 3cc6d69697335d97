// The process-wide private-chat store: one thread of entries per chat partner, ordered by message
// id, read by the chat sessions by index. It pages the threads in through web-API calls on the
// presence connection, decodes the chat replies and pushes of every connection (room lines are
// handed on, never stored), keeps read times and hidden ranges, answers the embedded web
// application's chat commands and keeps everything between runs in its cache files (a headers file
// per own user and a thread file per partner in the roaming data folder). Main thread.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"
#include "platform/os_global_events.h"
#include "protocol/anw_marshaler_base.h"
#include "runtime/evs_event.h"
#include "runtime/rtti_node.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class JSN_Array;
class JSN_Section;

class ChatProxy : public RTTI_Node
{
    RTTI_DECLARE_CLASS(ChatProxy)

public:
    using Text = MOS_StringT<24, 1>;
    // The own user and every partner: the sender record of the chat lines.
    using ChatUser = ANW_ChatSender;

    static constexpr uint32_t FILE_VERSION = 1000005;
    // Messages asked for per thread page.
    static constexpr int32_t THREAD_PAGE = 500;

    // One stored message: its id, author, server time and chat data.
    struct ChatEntry
    {
        uint64_t id = 0;
        uint64_t senderId = 0;
        uint64_t time = 0;
        Text data;
    };
    // The conversation with one partner.
    struct ChatThread
    {
        ChatUser partner;
        // Entries with a time at or below it count as read.
        uint64_t readTime = 0;
        std::map<uint64_t, ChatEntry> entries;
        int32_t dirty = 0;     // the thread file must be written
        int32_t complete = 0;  // the server has no older messages
        int32_t requested = 0; // a page was asked for in this session
        int32_t loaded = 0;    // the thread file has been read
        int32_t hidden = 0;
        uint64_t hiddenBelow = 0; // entries up to this id are not shown or exported
        uint64_t highestId = 0;

        int32_t Thread_GetCount() const { return static_cast<int32_t>(entries.size()); }
        // The entry at a position of the id order; null out of range.
        const ChatEntry* Thread_GetAt(int32_t index) const;
        void Thread_Changed() { m_OrderValid = false; }

    private:
        mutable std::vector<const ChatEntry*> m_Order;
        mutable bool m_OrderValid = false;
    };

    // Where exported entries go: (entry, from user, to user, read, notify, position in the thread).
    class EntryExporter
    {
    public:
        virtual ~EntryExporter() = default;
        virtual void Export(const ChatEntry& entry, const ChatUser& from, const ChatUser& to, int32_t read,
                            int32_t notify, int32_t index) = 0;
    };
    // Hands entries to a connection's text handler as received lines.
    class EntryExporterClient : public EntryExporter
    {
    public:
        explicit EntryExporterClient(ANW_Marshaler_Base* connection) : m_Connection(connection) {}
        void Export(const ChatEntry& entry, const ChatUser& from, const ChatUser& to, int32_t read, int32_t notify,
                    int32_t index) override;

    private:
        ANW_Marshaler_Base* m_Connection;
    };
    // Appends entries to a JSON array as the web application's entry objects.
    class EntryExporterSPA : public EntryExporter
    {
    public:
        explicit EntryExporterSPA(JSN_Array* array) : m_Array(array) {}
        void Export(const ChatEntry& entry, const ChatUser& from, const ChatUser& to, int32_t read, int32_t notify,
                    int32_t index) override;

    private:
        JSN_Array* m_Array;
    };

    // Where the answers to the web application's commands go: (request id, command, answer text).
    using AnswerSink = std::function<void(uint64_t requestId, const Text& command, const Text& answer)>;

    ChatProxy();
    ~ChatProxy() override;

    // The one store, or null before it is made.
    static ChatProxy* GetInstance();
    // Makes the one store when none exists.
    static void ChatProxy_CreateInstance();
    static void ChatProxy_DeleteInstance();
    // Installs the presence layer's chat store and the marshaller's chat entry (publish 1) or
    // removes them (0).
    static void ChatProxy_PublishToPresenceLayer(int32_t publish);
    // The application's configuration save (its event and sender; nulls: none): a started store
    // saves with it, so that a crash loses at most what arrived since the last one.
    static void ChatProxy_SetConfigurationSave(RTTI_Node* sender, EVS_EventT<>* saved);
    // The marshaller's entry for api replies: the one store's ProcesssChatMessages.
    static void ChatProxy_OnApiReply(ANW_Marshaler_Base* connection, const Text& apiName, const Text& body);

    // A user of another id resets the store first.
    void ChatProxy_SetOwnUser(const ChatUser& user);
    const ChatUser& ChatProxy_GetOwnUser() const { return m_OwnUser; }
    // After a login: keeps the connection, reads the headers file and asks for the history.
    void ChatProxy_Start(ANW_Marshaler_Base* connection);
    ANW_Marshaler_Base* ChatProxy_GetConnection() const { return m_Connection.Get(); }

    // Every api reply or push of a connection.
    void ProcesssChatMessages(ANW_Marshaler_Base* connection, const Text& apiName, const Text& reply);
    // One message object: stored by its rules and handed to the connection (when given); its id,
    // 0 for an object with an "error" member.
    uint64_t DecodeApiChatMessage(ANW_Marshaler_Base* connection, const JSN_Section& object, int32_t readGiven,
                                  int32_t notify);

    // A command of the embedded web application; 1 when the store answered it (then it is not sent
    // to the server). 0 while no answer sink is set.
    int32_t SPA_ParseMessage(uint64_t requestId, const Text& command, const Text& json);
    void ChatProxy_SetAnswerSink(AnswerSink sink) { m_AnswerSink = std::move(sink); }

    // ---- indexed access of a partner's thread ----
    // Entries of the thread; asks the server for the thread once and reads its file first.
    int32_t ChatProxy_GetEntryCount(uint64_t partnerId);
    // The message id at the index; 0 out of range.
    uint64_t ChatProxy_GetEntryId(uint64_t partnerId, int32_t index);
    // The index of the message id, searched from the newest; -1 when absent or for id 0.
    int32_t ChatProxy_FindEntryIndex(uint64_t partnerId, uint64_t messageId);
    // Hands the entry at the index to the connection's text handler (nothing for id 0).
    void ChatProxy_DeliverEntry(uint64_t partnerId, int32_t index);
    // Stores an entry in the partner's thread as a received one.
    void ChatProxy_AddEntry(uint64_t partnerId, const ChatEntry& entry);

    int32_t ChatProxy_HasUnread(uint64_t partnerId);
    void ChatProxy_MarkRead(uint64_t partnerId);
    // A lowest id below 0 hides the whole thread until a new message arrives.
    void ChatProxy_HideThread(uint64_t partnerId, int64_t lowestId);
    // Asks the server for the page of messages before the id (0: the newest).
    void ChatProxy_RequestThread(ChatThread& thread, uint64_t beforeId);
    void ChatProxy_DeliverUnread(int32_t count);
    void ChatProxy_ExportEntries(EntryExporter& exporter, ChatThread& thread, int32_t onlyUnread, int32_t before,
                                 uint64_t messageId, int32_t after, uint64_t minimumTime);
    // Writes the dirty thread files and the headers file; nothing before the history reply. Also at
    // each room change and at the configuration's save.
    void ChatProxy_Save();
    void ChatProxy_Reset();

    ChatThread& ChatProxy_GetOrCreateThread(const ChatUser& partner);
    // The thread of the partner, null when there is none (nothing is made).
    const ChatThread* ChatProxy_FindThread(uint64_t partnerId) const;
    // Merges one message into the thread; unhide clears the thread's hidden flag for a new entry.
    void ChatProxy_AddEntry(ChatThread& thread, uint64_t id, uint64_t senderId, const Text& data, uint64_t time,
                            int32_t read, int32_t unhide);

    // ---- cache files ----
    MOS_FileName ChatProxy_GetHeadersFileName() const;
    MOS_FileName ChatProxy_GetThreadFileName(const ChatThread& thread) const;
    void ChatProxy_LoadHeaders();
    void ChatProxy_LoadThread(ChatThread& thread);
    // 1 when the file was written and has replaced the old one.
    int32_t ChatProxy_SaveHeaders();
    int32_t ChatProxy_SaveThread(ChatThread& thread);

    uint64_t ChatProxy_GetCheckTime() const { return m_CheckTime; }
    int32_t ChatProxy_IsDirty() const { return m_Dirty; }
    int32_t ChatProxy_HasHistory() const { return m_HistoryReceived; }

    // Where delivered entries go when set (partner, entry), in place of the connection.
    std::function<void(uint64_t partnerId, const ChatEntry& entry)> m_Deliver;

private:
    ChatThread* FindThread(uint64_t partnerId);
    ChatThread& ThreadOf(uint64_t partnerId);
    // Makes the thread ready for indexed access: asks for it once and reads its file.
    ChatThread& PrepareThread(uint64_t partnerId);
    void StoreMessage(uint64_t id, uint64_t sceneId, const ChatUser& from, const ChatUser& to, uint64_t time,
                      const Text& data, int32_t read);
    void ExportEntry(EntryExporter& exporter, const ChatThread& thread, int32_t index);
    void SendApi(const char16_t* name, const Text& body, int32_t reply);
    void Answer(uint64_t requestId, const Text& command, const class JSN_Json& document);
    void Subscribe(ANW_Marshaler_Base* connection);
    void Unsubscribe();

    void OnRequestShutDown(const EVS_RecordT<Text, int32_t>& record);
    void OnRequestLogout(const EVS_RecordT<>& record);
    void OnSuspendResumeExit(const EVS_RecordT<OS_GlobalEvents::SUSPEND_EVENT_TYPE>& record);
    void OnDisconnected(const EVS_RecordT<>& record);
    void OnConfigurationSaved(const EVS_RecordT<>& record);

    ChatUser m_OwnUser;
    uint64_t m_CheckTime = 0;
    int32_t m_Dirty = 0;
    int32_t m_HistoryReceived = 0;
    // Ordered by partner id, compared signed.
    std::map<int64_t, ChatThread> m_Threads;
    RTTI_Reference<ANW_Marshaler_Base> m_Connection;
    AnswerSink m_AnswerSink;
    EVS_HandlerTemplate<ChatProxy> m_Handlers[5];
};
