// The base of both server connections: owns the TCP line transport and the outgoing queue, signs
// and sends queued messages, checks and unpacks received lines, answers the base messages every
// server speaks, carries web-API calls on the line and keeps the named parameters of the message
// being dispatched. A data node, created and owned like any other. Main thread only.
#pragma once

#include "base/mos_string.h"
#include "base/mos_string_tokenizer.h"
#include "data/dab_node.h"
#include "net/net_transport_client_ipw_txt.h"
#include "runtime/evs_event.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class JSN_Json;
class ANW_Marshaler_Base;

// Writes a line through the class log of ANW_Marshaler_Base when the level is enabled.
void ANW_Log(int32_t level, const char* method, MOS_StringTemp text);
void ANW_Log(int32_t level, const char* method, const MOS_StringConcat& text);

// Quoting of texts inside protocol messages and pipe commands, in place.
void ANW_QuoteString(MOS_StringT<24, 1>& text);
void ANW_UnquoteString(MOS_StringT<24, 1>& text);

// The private-chat store's entry for api replies; set by the store, none until then.
using ANW_ChatProxyHook = void (*)(ANW_Marshaler_Base* marshaler, const MOS_StringT<24, 1>& apiName,
                                   const MOS_StringT<24, 1>& body);
void ANW_SetChatProxyHook(ANW_ChatProxyHook hook);
// The web-application bridge's entry for replies to api calls it sent itself (transaction id not
// 0): answers 1 when the reply was its own, which then goes nowhere else. None until set.
using ANW_WebReplyHook = int (*)(ANW_Marshaler_Base* marshaler, uint64_t transactionId,
                                 const MOS_StringT<24, 1>& apiName, const MOS_StringT<24, 1>& body);
void ANW_SetWebReplyHook(ANW_WebReplyHook hook);

// The sender of a chat line: user id, name, display name and image address.
struct ANW_ChatSender
{
    int64_t m_Id = 0;
    MOS_StringT<24, 1> m_Name;
    MOS_StringT<24, 1> m_DisplayName;
    MOS_StringT<24, 1> m_ImageURL;
};

struct ANW_DisconnectedTag;
struct ANW_GenericNETCallBackTag;
struct ANW_GenericAPICallBackTag;
struct ANW_DownloadFinishedTag;
struct ANW_ChatHistoryStartTag;
struct ANW_ChatHistoryReceivedTag;

class ANW_Marshaler_Base : public DAB_Node
{
    RTTI_DECLARE_CLASS(ANW_Marshaler_Base)

public:
    // Containers inside containers are unpacked to this depth; a deeper one is refused.
    static constexpr size_t MAX_CONTAINER_NESTING = 8;

    struct MsgData
    {
        MOS_StringT<24, 1> m_Text;
    };

    struct Parameter
    {
        enum : int32_t
        {
            KIND_TEXT = 0,
            KIND_INT = 1,
            KIND_INT64 = 2,
            KIND_RESET = 3,
        };
        void Parameter_DeclareText(const char* name);
        void Parameter_DeclareInt(const char* name);
        void Parameter_DeclareInt64(const char* name);

        int32_t m_Kind = KIND_RESET;
        MOS_StringT<24, 1> m_Name;
        MOS_StringT<24, 1> m_Text;
        int32_t m_Int = -1;
        int64_t m_Int64 = -1;
    };

    struct FeatureEntry
    {
        MOS_StringT<24, 1> m_Name;
        std::vector<MOS_StringT<24, 1>> m_Values;
    };

    struct ConnectionInfo
    {
        int32_t m_ErrorCode = 0;
        MOS_StringT<24, 1> m_ErrorText;
        MOS_StringT<24, 1> m_Host;
        int32_t m_Port = 0;
        MOS_StringT<24, 1> m_ReportedText;
        int32_t m_ReportedNumber = 0;
    };

    // The parsed body of one api reply.
    class API_Parser
    {
    public:
        API_Parser(const MOS_StringT<24, 1>& body, const MOS_StringT<24, 1>& apiName, int log);
        ~API_Parser();
        API_Parser(const API_Parser&) = delete;
        API_Parser& operator=(const API_Parser&) = delete;

        JSN_Json* m_Json;
        int m_Error = 1;
        class JSN_Section* m_Msg = nullptr;
        MOS_StringT<24, 1> m_Reason;
    };

    // transport: makes the line transport at each connect.
    explicit ANW_Marshaler_Base(NET_TransportFactory transportFactory);
    ~ANW_Marshaler_Base() override;

    EVS_Event0<ANW_Marshaler_Base, ANW_DisconnectedTag> Disconnected;
    EVS_Event2<MOS_StringT<24, 1>, MOS_StringT<24, 1>, ANW_Marshaler_Base, ANW_GenericNETCallBackTag>
        GenericNETCallBack;
    EVS_Event3<MOS_StringT<24, 1>*, MOS_StringT<24, 1>*, uint64_t, ANW_Marshaler_Base,
               ANW_GenericAPICallBackTag>
        GenericAPICallBack;
    EVS_Event3<const unsigned char*, int, uint64_t, ANW_Marshaler_Base, ANW_DownloadFinishedTag>
        DownloadFinished;
    EVS_Event0<ANW_Marshaler_Base, ANW_ChatHistoryStartTag> ChatHistoryStart;
    EVS_Event0<ANW_Marshaler_Base, ANW_ChatHistoryReceivedTag> ChatHistoryReceived;

    // The maker of the line transport used from the next connect on (null: none can be made).
    void Marshaler_SetTransportFactory(NET_TransportFactory transportFactory)
    {
        m_TransportFactory = std::move(transportFactory);
    }

    // Settings: "-logmessages" (sent and received messages at DUMP, secrets masked).
    void Marshaler_SetLogMessages(int on) { m_LogMessages = on; }
    // The application clock in seconds that bounds the reading time of a heartbeat.
    void Marshaler_SetClock(double (*clock)()) { m_Clock = clock; }

    virtual void Marshaler_Connect(const MOS_StringT<24, 1>& host, const MOS_StringT<24, 1>& port,
                                   int keepMoveToken);
    virtual void Marshaler_Disconnect(int quiet);
    virtual void Marshaler_ConnectTo(const MOS_StringT<24, 1>& address, const MOS_StringT<24, 1>& moveToken);
    virtual void Heartbeat(float rate);
    virtual int ProcessMessage(const MOS_StringT<24, 1>& message) = 0;
    virtual void OnEventHello(const MOS_StringT<24, 1>& sv, const MOS_StringT<24, 1>& pv,
                              const MOS_StringT<24, 1>& key, int64_t t);
    virtual void OnEventErrorReceived(int32_t code, const MOS_StringT<24, 1>& text);
    // One chat line: message id, time, sender, receiver id (0 the whole room), the chat data, and
    // the flags read, local (the own echo) and notify.
    virtual void OnEventTextReceive(uint64_t messageId, uint64_t time, const ANW_ChatSender* sender,
                                    int32_t receiverId, const MOS_StringT<24, 1>& data, int32_t read,
                                    int32_t local, int32_t notify);
    virtual void OnEventApiReply(uint64_t transactionId, const MOS_StringT<24, 1>& apiName,
                                 const MOS_StringT<24, 1>& body);
    virtual void OnEventTime(int64_t first, int64_t second);
    virtual void OnEventPing();
    virtual void Marshaler_SendLogin() = 0;
    virtual void OnEventTunnelMessage(const MOS_StringT<24, 1>& message);
    virtual void Marshaler_SendCommand(uint64_t id, const MOS_StringT<24, 1>& text);

    void SendMessageString(const MOS_StringT<24, 1>& text, int force);
    void SendMessages();
    // 1 handled, 2 "quit", 0 not a base message.
    int ProcessBaseMessages(const MOS_StringT<24, 1>& command, MOS_StringTokenizer& reader,
                            const MOS_StringT<24, 1>& message);
    // The opening of a connection's ProcessMessage: reads the command word, runs ProcessBaseMessages
    // and, for a message of the connection's own (answer 0), reads the text after the command into
    // rest. 1 handled, 2 "quit", 0 the connection's own.
    int Marshaler_OpenMessage(const MOS_StringT<24, 1>& message, MOS_StringTokenizer& reader,
                              MOS_StringT<24, 1>& command, MOS_StringT<24, 1>& rest);
    // The warning for a message that no handler took, under record's class (secrets masked).
    void Marshaler_LogUnhandled(const MOS_StringT<24, 1>& message, RTTI_Class* record, const char* where);
    int IsProcessedApiMessage(const MOS_StringT<24, 1>& command, MOS_StringTokenizer& reader);
    void Marshaler_ParseParameters(const MOS_StringT<24, 1>& text);
    void Marshaler_SetFeatureList(const MOS_StringT<24, 1>& text);
    virtual int Marshaler_IsConnected();
    int Marshaler_IsLoggedIn();
    int64_t Marshaler_GetBytesReceived();
    const ConnectionInfo& Marshaler_GetConnectionInfo();
    void Marshaler_SendCoding();
    void Marshaler_SendType(int32_t a, int32_t b);
    void Marshaler_SendTime(const MOS_StringT<24, 1>& text);
    // A chat line from the server to the text handler (local 0).
    void Marshaler_DeliverChatLine(uint64_t messageId, const ANW_ChatSender* sender, int32_t receiverId,
                                   uint64_t time, const MOS_StringT<24, 1>& data, int32_t read, int32_t notify);
    // A non-empty key becomes the session key, its first four characters the key prefix; an empty
    // one changes nothing.
    void Marshaler_SetSessionKey(const MOS_StringT<24, 1>& key);

    // Web-API calls on the line.
    void Marshaler_SendApiMessage(uint64_t transactionId, const MOS_StringT<24, 1>& apiName,
                                  const MOS_StringT<24, 1>& body, int flag, int noSuffix);
    // An api line without suffix when there is a transaction id or a body; else the command alone
    // as one plain line.
    void Marshaler_SendApiOrLine(uint64_t transactionId, const MOS_StringT<24, 1>& command,
                                 const MOS_StringT<24, 1>& body);
    uint64_t Marshaler_CallApi(const MOS_StringT<24, 1>& apiName, const MOS_StringT<24, 1>& body);
    uint64_t Marshaler_CallApiWithFlag(const MOS_StringT<24, 1>& apiName, const MOS_StringT<24, 1>& body,
                                       int flag);
    uint64_t Marshaler_RequestDownload(const MOS_StringT<24, 1>& url);
    void Marshaler_SendChatEditState(uint64_t id, const MOS_StringT<24, 1>& state);
    void Marshaler_SendChatEdit(uint64_t id, int32_t reply, const MOS_StringT<24, 1>& info);
    void Marshaler_SendTunnelMessage(uint64_t transactionId, const MOS_StringT<24, 1>& apiName,
                                     const MOS_StringT<24, 1>& body);
    static MOS_StringT<24, 1>& Marshaler_BuildChatJson(MOS_StringT<24, 1>& output,
                                                       const MOS_StringT<24, 1>& data, int64_t sceneId,
                                                       int64_t fromId, int64_t toId, int64_t time,
                                                       int32_t sessionId, int64_t transactionId);

    // The named parameters of the message being dispatched.
    std::vector<Parameter> m_Parameters;
    MOS_StringT<24, 1> m_SessionKey;
    MOS_StringT<24, 1> m_KeyPrefix;
    int64_t m_LastTimeRequest = INT64_MAX;
    int64_t m_TransactionCounter = 1000000000;
    std::vector<FeatureEntry> m_FeatureList;
    MOS_StringT<24, 1> m_MoveToken;
    int m_LoggedIn = 0;

    uint32_t Marshaler_GetSequence() const { return m_Sequence; }
    int32_t Marshaler_GetQueueCount() const { return static_cast<int32_t>(m_Queue.size()); }
    int32_t Marshaler_GetQueueCapacity() const { return m_QueueCapacity; }
    NET_Transport_Client_IPW_Txt* Marshaler_GetTransport() const { return m_Transport.get(); }

protected:
    void Marshaler_StopTransport();
    // The next line of the pending containers; 0 when they are used up.
    int Marshaler_NextPendingLine(MOS_StringT<24, 1>& line);
    void Marshaler_LogMessage(const char* prefix, const char* method, const MOS_StringT<24, 1>& text);

    NET_TransportFactory m_TransportFactory;
    std::unique_ptr<NET_Transport_Client_IPW_Txt> m_Transport;
    std::deque<MsgData> m_Queue;
    int32_t m_QueueCapacity = 64;
    uint32_t m_Sequence = 0;
    // Pending lines of unpacked containers; an inner container's lines come first, then the rest of
    // the outer one.
    std::vector<std::unique_ptr<MOS_StringTokenizer>> m_Pending;
    // What the containers of the incoming line being unpacked may still unpack to.
    int64_t m_ContainerBudget = 0;
    ConnectionInfo m_ConnectionInfo;
    int m_LogMessages = 0;
    double (*m_Clock)() = nullptr;
};
