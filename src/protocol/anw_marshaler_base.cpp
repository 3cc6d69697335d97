/*
 * Turns calls into signed lines on a TCP text connection, and received lines back into events and
 * virtual calls. SendMessageString queues outgoing text; Heartbeat first flushes that queue
 * through SendMessages, then reads lines until a time limit passes. A received line is verified,
 * unpacked when it is a container, and handed to the derived class's ProcessMessage, which can
 * pass it to Marshaler_OpenMessage so that api lines and base commands are dealt with here first.
 * The transport, sequence number, login flag and move token tie both directions together. A server
 * move keeps its token across the reconnect, so the next hello leads straight to a login.
 */
#include "protocol/anw_marshaler_base.h"

#include "base/mos_string_escape.h"
#include "base/mos_unicode.h"
#include "data/jsn_json.h"
#include "platform/os_time.h"
#include "protocol/anw_coded_payload.h"
#include "protocol/anw_message_params.h"
#include "protocol/anw_protocol_line.h"

#include <atomic>
#include <cstring>

RTTI_DEFINE_CLASS(ANW_Marshaler_Base, "ANW_Marshaler_Base", DAB_Node)

namespace
{
using String = MOS_StringT<24, 1>;

// Both hooks are process-wide, not per connection, which is why each call passes the marshaler
// along. Null means that nobody has registered, and callers test for it.
std::atomic<ANW_ChatProxyHook> g_ChatProxyHook{nullptr};
std::atomic<ANW_WebReplyHook> g_WebReplyHook{nullptr};

bool EqualsNoCase(const String& text, const char* word)
{
    return MOS_StringTemp(text).StringTemp_CompareNoCaseChars(MOS_CStringTemp(word)) == 0;
}

bool EqualsExact(const String& text, const char* word)
{
    return MOS_StringTemp(text).StringTemp_EqualsChars(MOS_CStringTemp(word)) != 0;
}

// Signed decimal: blanks skipped, an optional minus sign, digits up to the first non-digit; 0 without digits.
int64_t ParseInt64(const char16_t* t, int32_t length)
{
    // A plus sign is accepted as well as a minus. "-42abc" gives negative = true and value = 42,
    // stops at the "a" and returns -42.
    int32_t i = 0;
    while (i < length && (t[i] == u' ' || (t[i] >= 9 && t[i] <= 13))) ++i;
    bool negative = false;
    if (i < length && (t[i] == u'-' || t[i] == u'+'))
    {
        negative = t[i] == u'-';
        ++i;
    }
    // Summing in an unsigned type makes too many digits wrap around instead of being signed
    // overflow, which is undefined behaviour. It also lets transaction ids above INT64_MAX survive
    // the cast to int64_t and back.
    uint64_t value = 0;
    while (i < length && t[i] >= u'0' && t[i] <= u'9')
    {
        value = value * 10 + static_cast<uint64_t>(t[i] - u'0');
        ++i;
    }
    // The negation is done unsigned too, so the digits of INT64_MIN, which have no positive
    // int64_t counterpart, come out right.
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

int64_t ParseInt64(const String& text)
{
    return ParseInt64(text.StringMemory_GetText(), text.StringMemory_GetLength());
}
} // namespace

void ANW_Log(int32_t level, const char* method, MOS_StringTemp text)
{
    ANW_Marshaler_Base::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

void ANW_Log(int32_t level, const char* method, const MOS_StringConcat& text)
{
    ANW_Marshaler_Base::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

void ANW_SetChatProxyHook(ANW_ChatProxyHook hook)
{
    g_ChatProxyHook.store(hook);
}

void ANW_SetWebReplyHook(ANW_WebReplyHook hook)
{
    g_WebReplyHook.store(hook);
}

void ANW_QuoteString(String& text)
{
    if (text.StringMemory_IsEmpty())
    {
        text = u"\"\"";
        return;
    }
    // Built in a separate string because t points into text, which must stay unchanged until the
    // loop has read it all.
    String out;
    out.StringMemory_AppendChar(u'"');
    const char16_t* t = text.StringMemory_GetText();
    for (int32_t i = 0, n = text.StringMemory_GetLength(); i < n; ++i)
    {
        if (const char16_t* escape = MOS_StringEscapeOf(t[i], true))
            out += escape;
        else
            out.StringMemory_AppendChar(t[i]);
    }
    out.StringMemory_AppendChar(u'"');
    text = out;
}

// Strips one pair of matching outer quotes, if present, and resolves backslash escapes whether or
// not there were quotes. The six characters "a\"b" become a"b: begin is 1, end is 5, and the
// escaped quote is copied as itself.
void ANW_UnquoteString(String& text)
{
    int32_t n = text.StringMemory_GetLength();
    // A single character is left alone. Without this test a lone quote would match itself as both
    // first and last character, giving begin = 1 and end = 0.
    if (n <= 1) return;
    const char16_t* t = text.StringMemory_GetText();
    int32_t begin = 0;
    int32_t end = n;
    if (t[0] == t[n - 1] && (t[0] == u'"' || t[0] == u'\''))
    {
        begin = 1;
        end = n - 1;
    }
    String out;
    for (int32_t i = begin; i < end; ++i)
    {
        char16_t u = t[i];
        if (u != u'\\')
        {
            out.StringMemory_AppendChar(u);
            continue;
        }
        if (++i >= end) break; // a backslash at the very end is dropped
        switch (t[i])
        {
        case u'n':
            out.StringMemory_AppendChar(u'\n');
            break;
        case u'r':
            out.StringMemory_AppendChar(u'\r');
            break;
        case u't':
            out.StringMemory_AppendChar(u'\t');
            break;
        // Any other escaped character stands for itself, which covers the backslash and both kinds
        // of quote.
        default:
            out.StringMemory_AppendChar(t[i]);
        }
    }
    text = out;
}

// ---- parameters ----

void ANW_Marshaler_Base::Parameter::Parameter_DeclareText(const char* name)
{
    // Every value is reset along with the kind, so nothing from an earlier message shows through.
    // A number that the message does not carry stays -1, a text stays empty.
    m_Kind = KIND_TEXT;
    m_Name = name;
    m_Text = String();
    m_Int = -1;
    m_Int64 = -1;
}

void ANW_Marshaler_Base::Parameter::Parameter_DeclareInt(const char* name)
{
    // Has to come first: it sets KIND_TEXT, which the next line replaces.
    Parameter_DeclareText(name);
    m_Kind = KIND_INT;
}

void ANW_Marshaler_Base::Parameter::Parameter_DeclareInt64(const char* name)
{
    Parameter_DeclareText(name);
    m_Kind = KIND_INT64;
}

// ---- life ----

ANW_Marshaler_Base::ANW_Marshaler_Base(NET_TransportFactory transportFactory)
    : m_TransportFactory(std::move(transportFactory)), m_Clock(&OS_GetApplicationSeconds)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

// Ends the connection as a loud disconnect would: take the connect result, stop the transport,
// fire Disconnected. Listeners run when the derived part of the object is already destroyed, so
// virtual calls they make no longer reach its overrides.
ANW_Marshaler_Base::~ANW_Marshaler_Base()
{
    m_LoggedIn = 0;
    if (m_Transport)
    {
        m_ConnectionInfo.m_ErrorCode = 0;
        // Read before the stop, because afterwards there is no transport left to ask.
        NET_Transport_Client_IPW_Txt::ConnectResult r = m_Transport->Transport_GetConnectResult();
        m_ConnectionInfo = {r.errorCode, r.errorText, r.host, r.port, r.reportedText, r.reportedNumber};
        Marshaler_StopTransport();
        Disconnected.Event_Fire();
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void ANW_Marshaler_Base::Marshaler_StopTransport()
{
    if (!m_Transport) return;
    // Moving the pointer out first leaves m_Transport null while the transport stops and is
    // destroyed. Code that runs in that time and looks at this object sees it as not connected.
    std::unique_ptr<NET_Transport_Client_IPW_Txt> transport = std::move(m_Transport);
    transport->Transport_Stop();
    transport.reset();
}

// ---- connection ----

void ANW_Marshaler_Base::Marshaler_Connect(const String& host, const String& port, int keepMoveToken)
{
    // A token left from an earlier server move would make the next hello log in with it instead of
    // calling OnEventHello. Only Marshaler_ConnectTo passes 1 here to keep the token it has just
    // stored.
    if (!keepMoveToken) m_MoveToken = String();
    if (m_Transport)
    {
        // An old transport is replaced without a Disconnected event and without refreshing
        // m_ConnectionInfo. Callers that want either go through Marshaler_Disconnect first.
        Marshaler_StopTransport();
        m_LoggedIn = 0;
    }
    // Line numbering starts again with each connection.
    m_Sequence = 0;
    int64_t portValue = ParseInt64(port);
    // Only the low 16 bits are kept, and a text without digits gives port 0.
    uint16_t portNumber = static_cast<uint16_t>(static_cast<uint64_t>(portValue) & 0xFFFF);
    if (m_TransportFactory) m_Transport = m_TransportFactory(host, portNumber);
    if (!m_Transport)
        ANW_Log(RTTI_Class::LOG_ERROR, "ANW_Marshaler_Base::Marshaler_Connect",
                u"no line transport available");
}

// Safe to repeat: without a transport it just clears the login flag, and no second event is fired.
// With one, the connect result is saved before the stop, so Disconnected listeners can still read
// the reason through Marshaler_GetConnectionInfo.
void ANW_Marshaler_Base::Marshaler_Disconnect(int quiet)
{
    m_LoggedIn = 0;
    if (!m_Transport) return;
    NET_Transport_Client_IPW_Txt::ConnectResult r = m_Transport->Transport_GetConnectResult();
    m_ConnectionInfo = {r.errorCode, r.errorText, r.host, r.port, r.reportedText, r.reportedNumber};
    Marshaler_StopTransport();
    if (!quiet) Disconnected.Event_Fire();
}

void ANW_Marshaler_Base::Marshaler_ConnectTo(const String& address, const String& moveToken)
{
    // Splits at the first colon. For "host:443" colon is 4, so the host is the first 4 characters
    // and the port the 8 - 4 - 1 = 3 after it. An address without a colon is ignored and the
    // current connection stays up.
    int32_t colon = address.StringMemory_FindChar(u':', 0);
    if (colon < 0) return;
    m_MoveToken = moveToken;
    // Quiet, so listeners do not take a move to another server for a lost connection.
    Marshaler_Disconnect(1);
    const char16_t* t = address.StringMemory_GetText();
    Marshaler_Connect(String(MOS_StringTemp(t, colon)),
                      String(MOS_StringTemp(t + colon + 1, address.StringMemory_GetLength() - colon - 1)), 1);
}

int ANW_Marshaler_Base::Marshaler_IsConnected()
{
    return m_Transport && m_Transport->Transport_IsConnected() ? 1 : 0;
}

int ANW_Marshaler_Base::Marshaler_IsLoggedIn()
{
    return Marshaler_IsConnected() && m_LoggedIn ? 1 : 0;
}

int64_t ANW_Marshaler_Base::Marshaler_GetBytesReceived()
{
    return m_Transport ? m_Transport->Transport_GetBytesReceived() : 0;
}

// With a live transport the values are fetched anew; otherwise they are those saved at the last
// disconnect. The reference is to a member, so a later call or disconnect changes what the caller
// sees through it.
const ANW_Marshaler_Base::ConnectionInfo& ANW_Marshaler_Base::Marshaler_GetConnectionInfo()
{
    if (m_Transport)
    {
        NET_Transport_Client_IPW_Txt::ConnectResult r = m_Transport->Transport_GetConnectResult();
        m_ConnectionInfo = {r.errorCode, r.errorText, r.host, r.port, r.reportedText, r.reportedNumber};
    }
    return m_ConnectionInfo;
}

// ---- sending ----

void ANW_Marshaler_Base::Marshaler_LogMessage(const char* prefix, const char* method, const String& text)
{
    if (!m_LogMessages) return;
    RTTI_Class* record = GetStaticClass();
    // Tested before the line is put together, so masking and copying cost nothing when dumps are
    // off.
    if (!record->Class_IsLogEnabled(RTTI_Class::LOG_DUMP, GetClass())) return;
    String line(prefix);
    line += ANW_MaskSecrets(text);
    record->Class_Log(RTTI_Class::LOG_DUMP, method, MOS_StringTemp(line));
}

// Only puts the text in the queue; it leaves with the next SendMessages. A refused message is
// logged and lost, and the caller gets no sign of it.
void ANW_Marshaler_Base::SendMessageString(const String& text, int force)
{
    const char* method = "ANW_Marshaler_Base::SendMessageString";
    if (!m_Transport || !m_Transport->Transport_IsConnected())
    {
        String line(u"not connected (message gets discarded)");
        line += ANW_MaskSecrets(text);
        ANW_Log(RTTI_Class::LOG_WARN, method, MOS_StringTemp(line));
        return;
    }
    // force lifts the login requirement but not the need for a connection. The coding, type and
    // time lines use it, while api lines pass 0 and so are dropped before login.
    if (!force && !m_LoggedIn)
    {
        String line(u"not logged in (message gets discarded): ");
        line += ANW_MaskSecrets(text);
        ANW_Log(RTTI_Class::LOG_WARN, method, MOS_StringTemp(line));
        return;
    }
    // The deque grows by itself; this number only follows it for Marshaler_GetQueueCapacity.
    // Starting at 64, it becomes 128 when the 65th message is added.
    if (static_cast<int32_t>(m_Queue.size()) == m_QueueCapacity) m_QueueCapacity *= 2;
    m_Queue.push_back(MsgData{text});
}

void ANW_Marshaler_Base::SendMessages()
{
    // Without a connection the queue is left as it is.
    if (!m_Transport || !m_Transport->Transport_IsConnected()) return;
    String line;
    String body;
    while (!m_Queue.empty())
    {
        MsgData message = std::move(m_Queue.front());
        // Taken off before signing, so a message that cannot be converted is dropped once and does
        // not block those behind it.
        m_Queue.pop_front();
        uint32_t sequence = m_Sequence;
        if (!ANW_Line_Sign(message.m_Text, sequence, line, body))
        {
            // The counter is written back on failure as well, so m_Sequence always holds what
            // ANW_Line_Sign left in it.
            m_Sequence = sequence;
            ANW_Log(RTTI_Class::LOG_WARN, "ANW_Marshaler_Base::SendMessages",
                    u"character conversion failed!");
            continue;
        }
        m_Sequence = sequence;
        m_Transport->Transport_QueueLine(line);
        if (m_LogMessages)
        {
            String shown(ANW_Decimal(static_cast<int64_t>(m_Sequence)));
            shown.StringMemory_AppendChar(u' ');
            shown += ANW_MaskSecrets(message.m_Text);
            String prefix(u"co () ");
            prefix += shown;
            GetStaticClass()->Class_LogIfEnabled(RTTI_Class::LOG_DUMP, "ANW_Marshaler_Base::SendMessages",
                                                 MOS_StringTemp(prefix), GetClass());
        }
    }
}

void ANW_Marshaler_Base::Marshaler_SendCoding()
{
    // Announced only when the model is there to decode what the server then sends.
    if (!ANW_CodedPayload_GetModel())
    {
        ANW_Log(RTTI_Class::LOG_WARN, "ANW_Marshaler_Base::Marshaler_SendCoding",
                u"no coding model installed, coded payloads are not announced");
        return;
    }
    String text(u"coding 512 ");
    text += ANW_CodedPayload_GetModelName();
    SendMessageString(text, 1);
}

void ANW_Marshaler_Base::Marshaler_SendType(int32_t a, int32_t b)
{
    String text(u"type ");
    text += ANW_Decimal(static_cast<int64_t>(a));
    text.StringMemory_AppendChar(u' ');
    text += ANW_Decimal(static_cast<int64_t>(b));
    SendMessageString(text, 1);
}

void ANW_Marshaler_Base::Marshaler_SendTime(const String& value)
{
    String text(u"time ");
    text += value;
    SendMessageString(text, 1);
}

// The order of arguments differs from OnEventTextReceive, which takes time directly after the
// message id. The fixed 0 marks the line as not being the own echo.
void ANW_Marshaler_Base::Marshaler_DeliverChatLine(uint64_t messageId, const ANW_ChatSender* sender,
                                                   int32_t receiverId, uint64_t time, const String& data,
                                                   int32_t read, int32_t notify)
{
    OnEventTextReceive(messageId, time, sender, receiverId, data, read, 0, notify);
}

void ANW_Marshaler_Base::Marshaler_SetSessionKey(const String& key)
{
    // Differs from the hello command, which takes over the key it finds even when that is empty.
    if (key.StringMemory_IsEmpty()) return;
    m_SessionKey = key;
    m_KeyPrefix = String(MOS_StringTemp(key.StringMemory_GetText(), std::min(key.StringMemory_GetLength(), 4)));
}

// ---- receiving ----

int ANW_Marshaler_Base::Marshaler_NextPendingLine(String& line)
{
    // m_Pending is used as a stack with the innermost container at the back. A used-up tokenizer
    // is removed and reading goes on in the one below, so the outer container continues right
    // where it was interrupted.
    while (!m_Pending.empty())
    {
        if (m_Pending.back()->GetNextToken(line, MOS_StringT_GetEmpty()))
        {
            if (!line.StringMemory_IsEmpty()) return 1;
            continue; // an empty line inside a container
        }
        m_Pending.pop_back();
    }
    return 0;
}

// Sends what is queued, then handles received lines until the time is used up, no line is left,
// ProcessMessage answers 0 or the transport is gone. Lines not reached wait for the next call.
void ANW_Marshaler_Base::Heartbeat(float rate)
{
    SendMessages();
    double (*clock)() = m_Clock ? m_Clock : &OS_GetApplicationSeconds;
    // Reading may take half a frame: at a rate of 20 that is 0.5 / 20 = 0.025 seconds. A rate of 0
    // or less puts the deadline at the present moment, so nothing is read, though the queue is
    // still sent.
    const double deadline = clock() + (rate > 0.0f ? 0.5 / rate : 0.0);
    String line;
    String message;
    String text;
    // Tested again each round because a handled message can drop the transport (quit) or replace
    // it (server_move).
    while (m_Transport)
    {
        // Checked between messages only, so one slow handler can overrun the limit.
        if (!(clock() < deadline)) break;
        // Lines of an opened container go before new ones from the transport, which keeps the
        // server's order. They skip ANW_Line_Verify, as the check was made on the line that
        // contained them.
        if (!Marshaler_NextPendingLine(line))
        {
            line = m_Transport->Transport_GetLine();
            if (line.StringMemory_IsEmpty()) break;
            if (ANW_Line_Verify(line, message) == ANW_LINE_DROPPED) continue;
            // Set once for each line from the transport and then shared by every container nested
            // in it, so nesting does not buy more room.
            m_ContainerBudget = ANW_LINE_CONTAINER_BUDGET;
        }
        else
            message = line;
        int result = ANW_Line_Unpack(message, text, &m_ContainerBudget);
        if (result == ANW_LINE_DROPPED)
        {
            // Beyond the budget the rest of the incoming line is refused too.
            if (m_ContainerBudget < 0) m_Pending.clear();
            continue;
        }
        if (result == ANW_LINE_CONTAINER)
        {
            // The inner lines come first; what the outer container still holds follows them.
            if (m_Pending.size() >= MAX_CONTAINER_NESTING)
            {
                ANW_Log(RTTI_Class::LOG_WARN, "ANW_Marshaler_Base::Heartbeat", u"containers nested too deep");
                continue;
            }
            // The next round reads the first inner line from this tokenizer, and that line may be
            // a container again.
            m_Pending.push_back(std::make_unique<MOS_StringTokenizer>(text, 1, u'\n'));
            continue;
        }
        if (m_LogMessages)
        {
            // The log gets at most the first 512 characters; the handler below still gets the
            // whole message.
            String shown(MOS_StringTemp(message.StringMemory_GetText(),
                                        std::min(message.StringMemory_GetLength(), 512)));
            Marshaler_LogMessage("ci () ", "ANW_Marshaler_Base::Heartbeat", shown);
        }
        if (ProcessMessage(message) == 0) break;
    }
}

// reader must be a fresh tokenizer over message, since the command is taken as its first token.
// rest is written only for answer 0; otherwise it keeps its old content.
int ANW_Marshaler_Base::Marshaler_OpenMessage(const String& message, MOS_StringTokenizer& reader,
                                              String& command, String& rest)
{
    command = reader.Tokenizer_NextToken(MOS_StringT_GetEmpty());
    const int base = ProcessBaseMessages(command, reader, message);
    if (base == 0) reader.Tokenizer_GetRest(rest, 0);
    return base;
}

void ANW_Marshaler_Base::Marshaler_LogUnhandled(const String& message, RTTI_Class* record, const char* where)
{
    String text(u"unhandled command, message = ");
    text += ANW_MaskSecrets(message);
    record->Class_Warn(where, MOS_StringTemp(text), GetClass());
}

int ANW_Marshaler_Base::ProcessBaseMessages(const String& command, MOS_StringTokenizer& reader,
                                            const String& message)
{
    // Comes before the event, so GenericNETCallBack does not see api lines. It does see every
    // other command, including those handled below.
    if (IsProcessedApiMessage(command, reader)) return 1;
    GenericNETCallBack.Event_Fire(command, message);
    const String& none = MOS_StringT_GetEmpty();
    if (EqualsNoCase(command, "connected"))
    {
        Marshaler_SendCoding();
        return 1;
    }
    if (EqualsNoCase(command, "notconnected"))
    {
        Marshaler_Disconnect(1);
        // The disconnect above is quiet, so the event is fired here, and only if a move token is
        // held.
        if (!m_MoveToken.StringMemory_IsEmpty()) Disconnected.Event_Fire();
        return 1;
    }
    if (EqualsNoCase(command, "hello"))
    {
        // Replaces whatever parameters the previous message declared. The indexes used below
        // follow this order, so a new entry belongs at the end.
        m_Parameters.assign(4, Parameter());
        m_Parameters[0].Parameter_DeclareText("sv");
        m_Parameters[1].Parameter_DeclareText("pv");
        m_Parameters[2].Parameter_DeclareText("key");
        m_Parameters[3].Parameter_DeclareInt64("t");
        String rest;
        reader.Tokenizer_GetRest(rest, 0);
        Marshaler_ParseParameters(rest);
        m_SessionKey = m_Parameters[2].m_Text;
        m_KeyPrefix = String(MOS_StringTemp(m_SessionKey.StringMemory_GetText(),
                                            std::min(m_SessionKey.StringMemory_GetLength(), 4)));
        // A held token means this hello comes from the server moved to: log in at once and leave
        // out OnEventHello.
        if (!m_MoveToken.StringMemory_IsEmpty())
            Marshaler_SendLogin();
        else
            OnEventHello(m_Parameters[0].m_Text, m_Parameters[1].m_Text, m_Parameters[2].m_Text,
                         m_Parameters[3].m_Int64);
        return 1;
    }
    if (EqualsNoCase(command, "time"))
    {
        String a = reader.Tokenizer_NextToken(none);
        String b = reader.Tokenizer_NextToken(none);
        OnEventTime(ParseInt64(a), ParseInt64(b));
        return 1;
    }
    if (EqualsNoCase(command, "server_move"))
    {
        String address = reader.Tokenizer_NextToken(none);
        String token = reader.Tokenizer_NextToken(none);
        ANW_Log(RTTI_Class::LOG_INFO, "ANW_Marshaler_Base::ProcessBaseMessages",
                u"CMD_SERVER_MOVE: server move");
        // Stops the current transport and makes the new one in the middle of Heartbeat, whose loop
        // then goes on with the new one.
        Marshaler_ConnectTo(address, token);
        return 1;
    }
    if (EqualsNoCase(command, "erro"))
    {
        String code = reader.Tokenizer_NextToken(none);
        // The second word is read only to get past it to the text.
        reader.Tokenizer_NextToken(none);
        String text = reader.Tokenizer_NextToken(none);
        OnEventErrorReceived(static_cast<int32_t>(ParseInt64(code)), text);
        return 1;
    }
    if (EqualsNoCase(command, "ping"))
    {
        OnEventPing();
        return 1;
    }
    if (EqualsNoCase(command, "quit"))
    {
        // Loud, unlike the other disconnects here: listeners of Disconnected learn that the server
        // has ended the session.
        Marshaler_Disconnect(0);
        ANW_Log(RTTI_Class::LOG_INFO, "ANW_Marshaler_Base::ProcessBaseMessages",
                u"CMD_QUIT: connection closed by server");
        return 2;
    }
    return 0;
}

// Fills the parameters already declared in m_Parameters from "name=value" words separated by
// blanks. Names match without regard to case, undeclared names and words without "=" are skipped,
// and a repeated name overwrites the earlier value. In "key=ab==" eq is 3, so the value is the 8 -
// 3 - 1 = 4 characters "ab==".
void ANW_Marshaler_Base::Marshaler_ParseParameters(const String& text)
{
    MOS_StringTokenizer words(text, 1, u' ');
    String word;
    while (words.GetNextToken(word, MOS_StringT_GetEmpty()))
    {
        int32_t eq = word.StringMemory_FindChar(u'=', 0);
        if (eq < 0) continue;
        const char16_t* t = word.StringMemory_GetText();
        MOS_StringTemp name(t, eq);
        // The value is everything after the first "=": URLs and Base64 padding keep theirs.
        MOS_StringTemp value(t + eq + 1, word.StringMemory_GetLength() - eq - 1);
        for (Parameter& p : m_Parameters)
        {
            if (MOS_StringTemp(p.m_Name).StringTemp_CompareNoCase(name) != 0) continue;
            if (p.m_Kind == Parameter::KIND_TEXT)
                p.m_Text = value;
            else if (p.m_Kind == Parameter::KIND_INT)
                p.m_Int = static_cast<int32_t>(ParseInt64(value.m_Text, value.m_Length));
            else if (p.m_Kind == Parameter::KIND_INT64)
                p.m_Int64 = ParseInt64(value.m_Text, value.m_Length);
            break;
        }
    }
}

// Replaces the list with items separated by commas, each a name with optional values after a
// colon, separated by "|". "a,b:1|2" gives a without values and b with "1" and "2". An item such
// as "b:", with nothing after the colon, is left out.
void ANW_Marshaler_Base::Marshaler_SetFeatureList(const String& text)
{
    m_FeatureList.clear();
    const char16_t* t = text.StringMemory_GetText();
    const int32_t n = text.StringMemory_GetLength();
    int32_t begin = 0;
    while (begin <= n)
    {
        int32_t end = begin;
        while (end < n && t[end] != u',') ++end;
        // Also covers an empty text and a comma at the end. "a,,c" therefore yields only a.
        if (end == begin) break; // first empty item ends the list
        int32_t colon = begin;
        while (colon < end && t[colon] != u':') ++colon;
        if (colon == end)
            m_FeatureList.push_back(FeatureEntry{String(MOS_StringTemp(t + begin, end - begin)), {}});
        else if (colon + 1 < end)
        {
            FeatureEntry entry{String(MOS_StringTemp(t + begin, colon - begin)), {}};
            int32_t v = colon + 1;
            // The bound includes end, so a "|" at the end adds an empty last value: "b:1|" gives
            // "1" and "".
            while (v <= end)
            {
                int32_t e = v;
                while (e < end && t[e] != u'|') ++e;
                entry.m_Values.push_back(String(MOS_StringTemp(t + v, e - v)));
                v = e + 1;
            }
            m_FeatureList.push_back(std::move(entry));
        }
        begin = end + 1;
    }
}

// ---- hooks ----

void ANW_Marshaler_Base::OnEventHello(const String&, const String&, const String&, int64_t) {}
// The empty bodies let a derived class override just the events it needs. ProcessMessage and
// Marshaler_SendLogin are pure virtual and have to be supplied.
void ANW_Marshaler_Base::OnEventErrorReceived(int32_t, const String&) {}
void ANW_Marshaler_Base::OnEventTextReceive(uint64_t, uint64_t, const ANW_ChatSender*, int32_t, const String&,
                                            int32_t, int32_t, int32_t)
{
}
void ANW_Marshaler_Base::OnEventApiReply(uint64_t, const String&, const String&) {}
void ANW_Marshaler_Base::OnEventTime(int64_t, int64_t) {}
void ANW_Marshaler_Base::OnEventPing() {}
void ANW_Marshaler_Base::OnEventTunnelMessage(const String&) {}

void ANW_Marshaler_Base::Marshaler_SendCommand(uint64_t id, const String& text)
{
    // Travels as a chat_edit call with reply 0 and the text as anim_reply_info, not as a line of
    // its own.
    Marshaler_SendChatEdit(id, 0, text);
}

// ---- web-API calls ----

void ANW_Marshaler_Base::Marshaler_SendApiMessage(uint64_t transactionId, const String& apiName,
                                                  const String& body, int flag, int noSuffix)
{
    // Quoting works in place, so it is done on a copy and the caller's body stays as it was.
    String quoted(body);
    ANW_QuoteString(quoted);
    String line(u"api ");
    line += ANW_DecimalUnsigned(transactionId);
    line.StringMemory_AppendChar(u' ');
    line += apiName;
    line.StringMemory_AppendChar(u' ');
    line += quoted;
    // With noSuffix the flag has no effect. Otherwise a typical line reads: api, the id, the name,
    // the quoted body, then e or n.
    if (!noSuffix) line += flag ? u" e" : u" n";
    SendMessageString(line, 0);
}

void ANW_Marshaler_Base::Marshaler_SendApiOrLine(uint64_t transactionId, const String& command,
                                                 const String& body)
{
    if (transactionId != 0 || !body.StringMemory_IsEmpty())
        Marshaler_SendApiMessage(transactionId, command, body, 0, 1);
    else
        SendMessageString(command, 0);
}

uint64_t ANW_Marshaler_Base::Marshaler_CallApi(const String& apiName, const String& body)
{
    return Marshaler_CallApiWithFlag(apiName, body, 1);
}

uint64_t ANW_Marshaler_Base::Marshaler_CallApiWithFlag(const String& apiName, const String& body, int flag)
{
    // Incremented before use, so the first id is 1000000001. Ids made here are not 0, the value
    // IsProcessedApiMessage treats as having no transaction. The id is returned even when the line
    // is discarded for lack of a connection or login.
    uint64_t id = static_cast<uint64_t>(++m_TransactionCounter);
    Marshaler_SendApiMessage(id, apiName, body, flag, 0);
    return id;
}

uint64_t ANW_Marshaler_Base::Marshaler_RequestDownload(const String& url)
{
    JSN_Json json;
    json.Section_GetValue(u"url", 1)->Value_SetString(url);
    // The returned id is what a listener compares with the last argument of DownloadFinished,
    // which carries the id read from the reply.
    return Marshaler_CallApi(String(u"download"), json.Json_WriteToString(1));
}

void ANW_Marshaler_Base::Marshaler_SendChatEditState(uint64_t id, const String& state)
{
    JSN_Json json;
    json.Section_GetValue(u"id", 1)->Value_SetInteger(static_cast<int64_t>(id));
    json.Section_GetValue(u"state", 1)->Value_SetString(state);
    Marshaler_CallApi(String(u"chat_edit"), json.Json_WriteToString(1));
}

void ANW_Marshaler_Base::Marshaler_SendChatEdit(uint64_t id, int32_t reply, const String& info)
{
    JSN_Json json;
    json.Section_GetValue(u"id", 1)->Value_SetInteger(static_cast<int64_t>(id));
    json.Section_GetValue(u"anim_reply", 1)->Value_SetInteger(reply);
    // With an empty info the member is left out altogether, not sent as an empty string.
    if (!info.StringMemory_IsEmpty()) json.Section_GetValue(u"anim_reply_info", 1)->Value_SetString(info);
    Marshaler_CallApi(String(u"chat_edit"), json.Json_WriteToString(1));
}

void ANW_Marshaler_Base::Marshaler_SendTunnelMessage(uint64_t transactionId, const String& apiName,
                                                     const String& body)
{
    // Without the suffix the flag is not written: the same line as any other.
    Marshaler_SendApiOrLine(transactionId, apiName, body);
}

String& ANW_Marshaler_Base::Marshaler_BuildChatJson(String& output, const String& data, int64_t sceneId,
                                                    int64_t fromId, int64_t toId, int64_t time,
                                                    int32_t sessionId, int64_t transactionId)
{
    JSN_Json json;
    json.Section_GetValue(u"scene_id", 1)->Value_SetInteger(sceneId);
    json.Section_GetValue(u"from_id", 1)->Value_SetInteger(fromId);
    json.Section_GetValue(u"toid", 1)->Value_SetInteger(toId);
    json.Section_GetValue(u"time", 1)->Value_SetInteger(time);
    json.Section_GetValue(u"session_id", 1)->Value_SetInteger(sessionId);
    json.Section_GetValue(u"txn_id", 1)->Value_SetInteger(transactionId);
    // The chat data goes in as a string value, so a reader of the result has to parse it
    // separately if it is itself JSON.
    json.Section_GetValue(u"data", 1)->Value_SetString(data);
    output = json.Json_WriteToString(1);
    return output;
}

ANW_Marshaler_Base::API_Parser::API_Parser(const String& body, const String& apiName, int log)
    : m_Json(new JSN_Json())
{
    // A body that cannot be parsed leaves m_Error at its initial 1 and m_Msg null, and nothing is
    // logged even with log set.
    if (!m_Json->Json_ReadFromString(MOS_StringTemp(body), 0)) return;
    m_Error = 0;
    // Accepts a boolean or an integer, where anything but 0 counts as an error. A missing member
    // or one of another kind counts as no error.
    if (JSN_Section::Connector* c = m_Json->Section_FindMember(u"error"))
        if (const JSN_Value* v = JSN_Node::Node_AsValue(c->Connector_GetChild()))
        {
            if (v->Value_GetKind() == JSN_Value::KIND_BOOLEAN)
                m_Error = v->Value_GetFlag() ? 1 : 0;
            else if (v->Value_GetKind() == JSN_Value::KIND_INTEGER)
                m_Error = v->Value_GetInteger() != 0 ? 1 : 0;
        }
    if (JSN_Section::Connector* c = m_Json->Section_FindMember(u"msg"))
        m_Msg = JSN_Node::Node_AsSection(c->Connector_GetChild());
    // A reply without a msg section is always an error. Callers may rely on the reverse: when
    // m_Error is 0, m_Msg is not null.
    if (!m_Msg)
        m_Error = 1;
    else if (m_Error)
        if (JSN_Section::Connector* c = m_Msg->Section_FindMember(u"reason"))
            if (const JSN_Value* v = JSN_Node::Node_AsValue(c->Connector_GetChild()))
                if (v->Value_GetKind() == JSN_Value::KIND_STRING) m_Reason = v->Value_GetString(m_Reason);
    if (m_Error && log)
    {
        String line(apiName);
        line += u" error received ";
        line += m_Reason;
        ANW_Log(RTTI_Class::LOG_ERROR, "ANW_Marshaler_Base::API_Parser::API_Parser", MOS_StringTemp(line));
    }
}

ANW_Marshaler_Base::API_Parser::~API_Parser()
{
    // m_Msg points into this tree, so it must not be used after the parser is gone.
    delete m_Json;
}

// Takes apart an api line (id, name, quoted body, flag) and passes it on. Any line whose command
// is exactly "api" counts as handled, even when it is incomplete. The flag and the id decide how
// far a reply travels.
int ANW_Marshaler_Base::IsProcessedApiMessage(const String& command, MOS_StringTokenizer& reader)
{
    if (!EqualsExact(command, "api")) return 0;
    const String& none = MOS_StringT_GetEmpty();
    String idText = reader.Tokenizer_NextToken(none);
    String apiName = reader.Tokenizer_NextToken(none);
    String body = reader.Tokenizer_NextToken(none);
    String flag = reader.Tokenizer_NextToken(none);
    if (apiName.StringMemory_IsEmpty() || body.StringMemory_IsEmpty())
    {
        ANW_Log(RTTI_Class::LOG_WARN, "ANW_Marshaler_Base::IsProcessedApiMessage",
                u"CMD_API ignored due to missing/empty parameter");
        return 1;
    }
    uint64_t id = static_cast<uint64_t>(ParseInt64(idText));
    ANW_UnquoteString(body);
    // Without the "e" flag the web hook may claim the reply first, then OnEventApiReply gets it,
    // and a non-zero id ends here. So only replies flagged "e" or with id 0 reach the download
    // handling, the chat hook and GenericAPICallBack.
    if (!EqualsExact(flag, "e"))
    {
        // Loaded once into a local, so the pointer tested is the one called even if the hook is
        // changed in between.
        if (ANW_WebReplyHook hook = id != 0 ? g_WebReplyHook.load() : nullptr)
            if (hook(this, id, apiName, body)) return 1;
        OnEventApiReply(id, apiName, body);
        if (id != 0) return 1;
    }
    if (EqualsExact(apiName, "download"))
    {
        API_Parser parser(body, apiName, 1);
        if (parser.m_Error)
            DownloadFinished.Event_Fire(nullptr, 0, id);
        else
        {
            int64_t length = parser.m_Msg->Section_GetInt(u"length", 0, 1);
            String data64;
            if (JSN_Section::Connector* c = parser.m_Msg->Section_FindMember(u"data64"))
                if (const JSN_Value* v = JSN_Node::Node_AsValue(c->Connector_GetChild()))
                    if (v->Value_GetKind() == JSN_Value::KIND_STRING) data64 = v->Value_GetString(data64);
            std::string ascii(static_cast<size_t>(data64.StringMemory_GetLength()), ' ');
            for (int32_t i = 0; i < data64.StringMemory_GetLength(); ++i)
                ascii[static_cast<size_t>(i)] = static_cast<char>(data64.StringMemory_GetText()[i]);
            CON_Array1D<unsigned char, 1> bytes;
            int ok = MOS_Base64_Decode(ascii.data(), static_cast<int32_t>(ascii.size()), bytes);
            int32_t count = ok ? bytes.Array_GetCount() : -1;
            // The decoded size must equal the announced length, or the download counts as failed.
            // Failure is reported as null with size 0, and so is a file of 0 bytes. The bytes
            // belong to a local array, so listeners have to copy what they want to keep.
            if (count >= 0 && count == length)
                DownloadFinished.Event_Fire(count > 0 ? bytes.Array_GetItems() : nullptr,
                                            static_cast<int>(count), id);
            else
                DownloadFinished.Event_Fire(nullptr, 0, id);
        }
    }
    // Download replies come through here as well, after their own event.
    if (ANW_ChatProxyHook hook = g_ChatProxyHook.load()) hook(this, apiName, body);
    // The event hands out pointers to local strings. They are valid only while it fires, and a
    // change made by one listener is seen by those called after it.
    String* namePointer = &apiName;
    String* bodyPointer = &body;
    GenericAPICallBack.Event_Fire(namePointer, bodyPointer, id);
    return 1;
}
