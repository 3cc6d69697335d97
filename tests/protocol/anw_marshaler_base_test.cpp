/*
 * Drives a marshaler through whole beats against a scripted transport and checks what it sends,
 * reports and logs. Tests put server lines into a shared state, and a heartbeat makes the
 * marshaler read them through the fake transport. Messages then go to its base handler, to event
 * overrides that write short text records, or to a list of messages the base did not take.
 * Outgoing lines collect in the same state, signed and numbered, once SendMessages or a heartbeat
 * flushes the queue. The message key and the context model are process-wide settings, so the
 * fixture sets them before each test.
 */
#include "protocol/anw_coded_payload.h"
#include "protocol/anw_marshaler_base.h"
#include "protocol_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace
{
// Lives outside the transport because the marshaler drops and remakes transports. The recorded
// lines and the count of transports made therefore survive a reconnect, and indexes into sent keep
// counting across connections.
struct FakeState
{
    std::vector<std::string> sent;
    std::deque<std::string> received;
    int connected = 0;
    int made = 0;
    std::string host;
    uint16_t port = 0;
};

class FakeTransport : public NET_Transport_Client_IPW_Txt
{
public:
    explicit FakeTransport(FakeState* state) : m_State(state) {}
    void Transport_QueueLine(const MOS_StringT<24, 1>& line) override
    {
        m_State->sent.push_back(Narrow(line));
    }
    MOS_StringT<24, 1> Transport_GetLine() override
    {
        // An empty string stands for "nothing waiting", so a test cannot script an empty line as a
        // message of its own.
        if (m_State->received.empty()) return MOS_StringT<24, 1>();
        std::string line = m_State->received.front();
        m_State->received.pop_front();
        return Bytes(line);
    }
    // The flag is separate from the "connected" line in the received queue; a test has to supply
    // both to complete a connection.
    int Transport_IsConnected() override { return m_State->connected; }
    // A fixed non-zero count, so that a 0 from the marshaler can only mean that it did not ask a
    // transport.
    int64_t Transport_GetBytesReceived() override { return 42; }
    ConnectResult Transport_GetConnectResult() override { return ConnectResult{}; }
    void Transport_Stop() override {}

private:
    FakeState* m_State;
};

double FrozenClock()
{
    // The same reading on each call, so no time passes between beats for anything the marshaler
    // measures with this clock.
    return 100.0;
}

class TestMarshaler : public ANW_Marshaler_Base
{
public:
    // The factory runs once for each transport the marshaler makes. It captures the state by
    // pointer, so the state has to outlive the marshaler.
    explicit TestMarshaler(FakeState* state)
        : ANW_Marshaler_Base(
              [state](const MOS_StringT<24, 1>& host, uint16_t port)
              {
                  ++state->made;
                  state->host = Narrow(host);
                  state->port = port;
                  // A new transport starts unconnected even when the previous one was up, so a
                  // test must raise the flag again after a reconnect or a server move.
                  state->connected = 0;
                  return std::make_unique<FakeTransport>(state);
              })
    {
        Marshaler_SetClock(&FrozenClock);
    }
    int ProcessMessage(const MOS_StringT<24, 1>& message) override
    {
        MOS_StringTokenizer reader(message, 1, u' ');
        MOS_StringT<24, 1> command = reader.Tokenizer_NextToken(MOS_StringT_GetEmpty());
        // The base handler's result decides what follows: 2 is passed on as a return of 0, which
        // ends the reading, while 0 means the base did not know the command and the whole message
        // is recorded. Other results count as handled and leave no record here.
        int base = ProcessBaseMessages(command, reader, message);
        if (base == 2) return 0;
        if (base == 0) m_Dispatched.push_back(Narrow(message));
        return 1;
    }
    // The second argument of 1 lets the line through before login; with 0 a login message would
    // itself be discarded as "not logged in".
    void Marshaler_SendLogin() override { SendMessageString(MOS_StringT<24, 1>(u"auths3 movedlogin"), 1); }
    void OnEventHello(const MOS_StringT<24, 1>& sv, const MOS_StringT<24, 1>& pv,
                      const MOS_StringT<24, 1>& key, int64_t t) override
    {
        m_Events.push_back("hello " + Narrow(sv) + "|" + Narrow(pv) + "|" + Narrow(key) + "|" +
                           std::to_string(t));
    }
    void OnEventErrorReceived(int32_t code, const MOS_StringT<24, 1>& text) override
    {
        m_Events.push_back("erro " + std::to_string(code) + " " + Narrow(text));
    }
    void OnEventTime(int64_t a, int64_t b) override
    {
        m_Events.push_back("time " + std::to_string(a) + " " + std::to_string(b));
    }
    void OnEventPing() override { m_Events.push_back("ping"); }
    void OnEventTextReceive(uint64_t id, uint64_t time, const ANW_ChatSender* sender, int32_t to,
                            const MOS_StringT<24, 1>& data, int32_t read, int32_t local, int32_t notify) override
    {
        // The last three flags are joined without blanks, so "101" reads as read 1, local 0,
        // notify 1. A null sender is written as -1.
        m_Events.push_back("text " + std::to_string(id) + " " + std::to_string(time) + " " +
                           std::to_string(sender ? sender->m_Id : -1) + " " + std::to_string(to) + " " +
                           Narrow(data) + " " + std::to_string(read) + std::to_string(local) + std::to_string(notify));
    }
    void OnEventApiReply(uint64_t id, const MOS_StringT<24, 1>& name, const MOS_StringT<24, 1>& body) override
    {
        m_Events.push_back("reply " + std::to_string(id) + " " + Narrow(name) + " " + Narrow(body));
    }

    std::vector<std::string> m_Dispatched;
    std::vector<std::string> m_Events;
};

class Receiver : public RTTI_Node
{
public:
    // Records the name and the id but not the second argument, so the expected call lists say
    // nothing about reply bodies.
    void OnApi(const EVS_RecordT<MOS_StringT<24, 1>*, MOS_StringT<24, 1>*, uint64_t>& r)
    {
        m_Calls.push_back("api " + Narrow(*r.Arg<0>()) + " " + std::to_string(r.Arg<2>()));
    }
    void OnDownload(const EVS_RecordT<const unsigned char*, int, uint64_t>& r)
    {
        std::string data =
            r.Arg<0>() ? std::string(reinterpret_cast<const char*>(r.Arg<0>()), r.Arg<1>()) : "<none>";
        m_Calls.push_back("download " + data + " " + std::to_string(r.Arg<1>()));
    }
    std::vector<std::string> m_Calls;
    EVS_HandlerTemplate<Receiver> m_ApiHandler;
    EVS_HandlerTemplate<Receiver> m_DownloadHandler;
};

class Marshaler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtocolLogSwitches();
        // Set again for each test because the key belongs to the process, not to a marshaler; a
        // key left by another test would make the signed lines fail.
        ANW_SetMessageKey(ANW_GetDefaultMessageKey());
        ANW_CodedPayload_SetModel(std::make_shared<ANW_ContextModel>(TestModel::Table()));
    }
    // Takes the shared model away again, so later tests in the same process do not decode with it
    // by accident.
    void TearDown() override { ANW_CodedPayload_SetModel(nullptr); }

    // Connects and hands over "connected", so the coding message goes out.
    void Connect()
    {
        m_Marshaler.Marshaler_Connect(MOS_StringT<24, 1>(u"host"), MOS_StringT<24, 1>(u"70000"), 0);
        // Has to come after Marshaler_Connect, whose factory call clears the flag, and before the
        // heartbeat in Receive that reads the "connected" line.
        m_State.connected = 1;
        Receive({"connected"});
    }
    // Queues the whole batch first and then runs one heartbeat, so the lines are handled in a
    // single beat. The quit test depends on this: the line after quit is already waiting when
    // reading stops.
    void Receive(std::vector<std::string> lines)
    {
        for (auto& l : lines) m_State.received.push_back(l);
        m_Marshaler.Heartbeat(20.0f);
    }
    // Cuts off the eight hex digits of the tag and the blank after them, leaving the sequence
    // number and the message. A missing index throws from at(), which fails the test instead of
    // reading past the list.
    std::string Body(size_t i) const { return m_State.sent.at(i).substr(9); }
    bool Logged(const std::string& text) const
    {
        return std::any_of(m_Log.m_Lines.begin(), m_Log.m_Lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    bool LoggedAnywhere(const std::string& text) const
    {
        return std::any_of(m_Log.m_Lines.begin(), m_Log.m_Lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // Members are built in this order and destroyed in reverse, so the log capture and the state
    // exist before the marshaler and are still there while it is taken down.
    LogCapture m_Log;
    FakeState m_State;
    TestMarshaler m_Marshaler{&m_State};
};
} // namespace

TEST_F(Marshaler, ConnectSendsCodingWithSequenceOneAndRestartsOnReconnect)
{
    Connect();
    EXPECT_EQ("host", m_State.host);
    // The port text is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(70000 & 0xFFFF, m_State.port);
    m_Marshaler.SendMessages();
    // The heartbeat inside Connect and this explicit flush together give one line, so the coding
    // message is sent once per connection and not once per flush.
    ASSERT_EQ(1u, m_State.sent.size());
    EXPECT_EQ(SignedLine("1 coding 512 prod2"), m_State.sent[0]);
    m_Marshaler.Marshaler_SendType(0, 1);
    m_Marshaler.SendMessages();
    EXPECT_EQ("2 type 0 1", Body(1));
    Connect();
    m_Marshaler.SendMessages();
    // Index 2 is the third line recorded over both connections, yet it carries number 1, because
    // the sequence starts again with the new transport.
    EXPECT_EQ("1 coding 512 prod2", Body(2));
}

TEST_F(Marshaler, QueueDiscardsBeforeConnectAndLoginAndKeepsOrderWhenGrowing)
{
    m_Log.m_Lines.clear();
    // The second argument of 1 skips the login check but not the connection check, so the message
    // is still discarded. The log shows it with its three credentials masked.
    m_Marshaler.SendMessageString(MOS_StringT<24, 1>(u"authsa tok123 id key \"{}\""), 1);
    EXPECT_TRUE(Logged("not connected (message gets discarded)authsa **** **** ****"));
    Connect();
    m_Marshaler.SendMessages();
    m_Marshaler.SendMessageString(MOS_StringT<24, 1>(u"stat 1"), 0);
    EXPECT_TRUE(Logged("not logged in (message gets discarded): stat 1"));
    m_Marshaler.Marshaler_CallApi(MOS_StringT<24, 1>(u"chat_edit"), Utf8("{\"key\":\"x\"}"));
    EXPECT_FALSE(LoggedAnywhere("tok123"));
    m_Marshaler.m_LoggedIn = 1;
    // The cast picks the constructor that turns an integer into its decimal text, so message i is
    // simply the number i.
    for (int i = 0; i < 200; ++i) m_Marshaler.SendMessageString(MOS_StringT<24, 1>(int32_t(i)), 0);
    // The 200 waiting messages have made the queue grow to 256 places. The loop below shows that
    // growing neither lost nor reordered one.
    EXPECT_EQ(256, m_Marshaler.Marshaler_GetQueueCapacity());
    m_Marshaler.Heartbeat(20.0f);
    ASSERT_EQ(201u, m_State.sent.size());
    // Coding used number 1, and the messages discarded earlier used none, so message i carries i +
    // 2: the first body is "2 0" and the last "201 199".
    for (int i = 0; i < 200; ++i) EXPECT_EQ(std::to_string(i + 2) + " " + std::to_string(i), Body(1 + i));
}

TEST_F(Marshaler, LogMessagesMasksSecrets)
{
    m_Marshaler.Marshaler_SetLogMessages(1);
    Connect();
    m_Marshaler.SendMessageString(MOS_StringT<24, 1>(u"authsa tok123 id mkey \"{}\""), 1);
    m_Marshaler.SendMessages();
    EXPECT_TRUE(Logged("co () 1 coding 512 prod2"));
    EXPECT_TRUE(Logged("co () 2 authsa **** **** ****"));
    // An incoming line must be masked as well: the key is cut from the log text, while rc=ok stays
    // readable.
    Receive({SignedLine("auths rc=ok key=sessionsecret")});
    EXPECT_TRUE(Logged("ci () auths rc=ok key=****"));
    // These searches cover the whole captured log, so a second, unmasked copy of a line under
    // another prefix would also fail the test.
    EXPECT_FALSE(LoggedAnywhere("tok123"));
    EXPECT_FALSE(LoggedAnywhere("sessionsecret"));
    EXPECT_FALSE(LoggedAnywhere("mkey"));
}

TEST_F(Marshaler, ChatLinesAndTheSessionKey)
{
    ANW_ChatSender sender;
    // Larger than 32 bits can hold (4294967295), so a sender id narrowed on its way to the event
    // would show up in the record.
    sender.m_Id = 5000000000;
    m_Marshaler.Marshaler_DeliverChatLine(17, &sender, 9, 1700000000, MOS_StringT<24, 1>(u"{}"), 1, 1);
    EXPECT_EQ(m_Marshaler.m_Events, std::vector<std::string>{"text 17 1700000000 5000000000 9 {} 101"});

    m_Marshaler.Marshaler_SetSessionKey(MOS_StringT<24, 1>(u"abcdef"));
    // An empty key is ignored: the earlier key and its prefix stay. The prefix is the first four
    // characters, or the whole key when it is shorter, as with "xy".
    m_Marshaler.Marshaler_SetSessionKey(MOS_StringT<24, 1>());
    EXPECT_EQ("abcdef", Narrow(m_Marshaler.m_SessionKey));
    EXPECT_EQ("abcd", Narrow(m_Marshaler.m_KeyPrefix));
    m_Marshaler.Marshaler_SetSessionKey(MOS_StringT<24, 1>(u"xy"));
    EXPECT_EQ("xy", Narrow(m_Marshaler.m_KeyPrefix));
}

TEST_F(Marshaler, BaseMessages)
{
    Connect();
    // Parameter names match in either case, and a value starts after the first '=', so "a=b=="
    // arrives whole. Unknown names are skipped, a missing t is reported as -1 and missing texts as
    // empty. For erro, the number between the code and the text does not reach the event.
    Receive({SignedLine("HELLO SV=3 pV=a=b== KEY=abcdef other=1"), SignedLine("time 12 -5"),
             SignedLine("erro 17 3 bad"), SignedLine("ping"), SignedLine("hello key=k"),
             SignedLine("custom 1")});
    std::vector<std::string> expected = {"hello 3|a=b==|abcdef|-1", "time 12 -5", "erro 17 bad", "ping",
                                         "hello ||k|-1"};
    EXPECT_EQ(expected, m_Marshaler.m_Events);
    EXPECT_EQ(std::vector<std::string>{"custom 1"}, m_Marshaler.m_Dispatched);
    // The second hello carried its own key, which replaced "abcdef" from the first.
    EXPECT_EQ("k", Narrow(m_Marshaler.m_SessionKey));
    // quit stops reading for this beat and drops the transport.
    m_Marshaler.m_Events.clear();
    // Both lines are queued before the beat, so a ping event would mean that reading went on after
    // quit.
    Receive({SignedLine("quit"), SignedLine("ping")});
    EXPECT_TRUE(m_Marshaler.m_Events.empty());
    EXPECT_EQ(nullptr, m_Marshaler.Marshaler_GetTransport());
}

TEST_F(Marshaler, NotConnectedDropsTheTransportQuietly)
{
    // The port text is read like a number with leading blanks skipped, stopping at the first
    // character that is no digit: " 81x" gives 81.
    m_Marshaler.Marshaler_Connect(MOS_StringT<24, 1>(u"host"), MOS_StringT<24, 1>(u" 81x"), 0);
    EXPECT_EQ(81, m_State.port);
    // Status lines like this one come without a tag and match in either case; a signed line is not
    // needed to end the connection.
    Receive({"NotConnected"});
    EXPECT_EQ(nullptr, m_Marshaler.Marshaler_GetTransport());
    EXPECT_EQ(0, m_Marshaler.Marshaler_IsConnected());
    // The fake would answer 42, so 0 shows that the marshaler answers by itself once the transport
    // is gone.
    EXPECT_EQ(0, m_Marshaler.Marshaler_GetBytesReceived());
}

TEST_F(Marshaler, ServerMoveReconnectsAndLogsInOnHello)
{
    Connect();
    // A target without a colon gives no host and port, so the move is ignored and the present
    // transport stays.
    Receive({SignedLine("server_move nocolon tok")});
    EXPECT_EQ(1, m_State.made);
    Receive({SignedLine("server_move other:81 movetok")});
    EXPECT_EQ(2, m_State.made);
    EXPECT_EQ("other", m_State.host);
    EXPECT_EQ(81, m_State.port);
    EXPECT_EQ("movetok", Narrow(m_Marshaler.m_MoveToken));
    // The move made a new transport and its factory cleared the flag, so the test has to bring the
    // second connection up by hand.
    m_State.connected = 1;
    Receive({"connected", SignedLine("hello sv=1")});
    m_Marshaler.SendMessages();
    // After a move the hello leads to Marshaler_SendLogin instead of OnEventHello, so no event is
    // recorded. The login is number 2, behind the new connection's coding message.
    EXPECT_TRUE(m_Marshaler.m_Events.empty());
    EXPECT_EQ("2 auths3 movedlogin", Body(m_State.sent.size() - 1));
}

TEST_F(Marshaler, ContainerInsideContainerKeepsTheOuterLines)
{
    Connect();
    std::string inner = ZipContainer("custom inner1\ncustom inner2");
    // The inner container sits between two plain lines, so its messages have to appear between
    // "custom a" and "custom b". The blank line yields no message, and the line break inside
    // quotes does not split "custom \"q\nq\"".
    std::string outer = ZipContainer("custom a\n" + inner + "\ncustom b\n\ncustom \"q\nq\"\ncustom c");
    Receive({SignedLine(outer), SignedLine("custom after")});
    std::vector<std::string> expected = {"custom a",        "custom inner1", "custom inner2", "custom b",
                                         "custom \"q\nq\"", "custom c",      "custom after"};
    EXPECT_EQ(expected, m_Marshaler.m_Dispatched);
}

// All containers of one incoming line share one bound of 64 MiB: the container beyond it is
// refused with the warning and the rest of that line with it; the next line is read as usual.
TEST_F(Marshaler, ContainersOfOneLineShareOneBudget)
{
    Connect();
    // 40 MB stated each (blanks in the data keep the stated size within the inflate ratio).
    auto big = [](const std::string& text)
    {
        std::string zip = ZipContainer(text, 40000000);
        return zip + std::string(40000, ' ');
    };
    // Two stated lengths of 40,000,000 make 80,000,000, above the 67,108,864 of the bound. The
    // first inner container fits, the second does not, and "custom c" behind it is lost with it.
    std::string outer = ZipContainer("custom a\n" + big("custom inner1") + "\ncustom b\n" +
                                     big("custom inner2") + "\ncustom c");
    m_Log.m_Lines.clear();
    Receive({SignedLine(outer), SignedLine("custom after")});
    std::vector<std::string> expected = {"custom a", "custom inner1", "custom b", "custom after"};
    EXPECT_EQ(expected, m_Marshaler.m_Dispatched);
    EXPECT_TRUE(Logged("failed to uncompress data"));
    // A fresh line has the whole budget again.
    m_Marshaler.m_Dispatched.clear();
    Receive({SignedLine(ZipContainer(big("custom again")))});
    EXPECT_EQ(std::vector<std::string>{"custom again"}, m_Marshaler.m_Dispatched);
}

TEST_F(Marshaler, HostileLinesAreDroppedAndTheConnectionGoesOn)
{
    Connect();
    std::vector<unsigned char> coded = {1, 2, 3};
    char check = ANW_Line_CodedCheck(coded.data(), coded.size());
    // Picks a letter that surely differs from the right one, whichever letter the sum gives.
    char wrong = check == 'a' ? 'b' : 'a';
    // One beat with several kinds of bad line: wrong check letter, negative or far too large
    // stated length, open quotes inside and outside a container, a wrong tag and a tag of the
    // wrong length. The valid line comes last to show that reading goes on.
    Receive({SignedLine("c " + Base64(coded) + " " + wrong), SignedLine(ZipContainer("x", -1)),
             SignedLine("ZIP 2000000000 eJwDAAAAAAE="), SignedLine("custom \"unbalanced"),
             SignedLine(ZipContainer("custom \"open\ncustom z")), "deadbeef custom forged", "short custom",
             SignedLine("custom fine")});
    EXPECT_TRUE(Logged("message checksum is wrong"));
    EXPECT_TRUE(Logged("failed to uncompress data"));
    EXPECT_TRUE(Logged("illegal MAC string"));
    // Stops the test here when nothing was dispatched, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(m_Marshaler.m_Dispatched.empty());
    EXPECT_EQ("custom fine", m_Marshaler.m_Dispatched.back());
    EXPECT_NE(nullptr, m_Marshaler.Marshaler_GetTransport());
}

TEST_F(Marshaler, NamedParametersAndFeatureList)
{
    m_Marshaler.m_Parameters.assign(3, ANW_Marshaler_Base::Parameter());
    m_Marshaler.m_Parameters[0].Parameter_DeclareText("url");
    m_Marshaler.m_Parameters[1].Parameter_DeclareInt("n");
    m_Marshaler.m_Parameters[2].Parameter_DeclareText("msg");
    // Declared names match in either case and a value runs to the next blank outside quotes, so
    // the '=' and '&' inside the address stay. A text that is no number gives 0, quotes remain
    // part of the value, and the undeclared zz is skipped.
    m_Marshaler.Marshaler_ParseParameters(Utf8("URL=http://h/p?a=1&b=2 n=x msg=\"a b\" zz=1"));
    EXPECT_EQ("http://h/p?a=1&b=2", Narrow(m_Marshaler.m_Parameters[0].m_Text));
    EXPECT_EQ(0, m_Marshaler.m_Parameters[1].m_Int);
    EXPECT_EQ("\"a b\"", Narrow(m_Marshaler.m_Parameters[2].m_Text));

    // A name without a colon is kept with no values, but "c:", which announces values and has
    // none, is left out; hence two entries.
    m_Marshaler.Marshaler_SetFeatureList(Utf8("a,b:x|y,c:"));
    ASSERT_EQ(2u, m_Marshaler.m_FeatureList.size());
    EXPECT_EQ("a", Narrow(m_Marshaler.m_FeatureList[0].m_Name));
    EXPECT_TRUE(m_Marshaler.m_FeatureList[0].m_Values.empty());
    ASSERT_EQ(2u, m_Marshaler.m_FeatureList[1].m_Values.size());
    EXPECT_EQ("y", Narrow(m_Marshaler.m_FeatureList[1].m_Values[1]));
}

TEST_F(Marshaler, QuotingRoundTrips)
{
    const char* cases[] = {"", "a\tb\"c\\d\ne\r", "plain"};
    for (const char* c : cases)
    {
        MOS_StringT<24, 1> text = Utf8(c);
        ANW_QuoteString(text);
        if (!*c)
        {
            // An empty text has to become a pair of quotes, or it would leave no token in a line
            // whose arguments are split at blanks.
            EXPECT_EQ("\"\"", Narrow(text));
        }
        ANW_UnquoteString(text);
        EXPECT_EQ(c, Narrow(text));
    }
    // A single quote does not enclose a text and stays, while a lone backslash at the end has
    // nothing to escape and is dropped.
    MOS_StringT<24, 1> single = Utf8("'x\\");
    ANW_UnquoteString(single);
    EXPECT_EQ("'x", Narrow(single));
}

TEST_F(Marshaler, WebApiCallsAndReplies)
{
    Receiver receiver;
    EVS_Connect(m_Marshaler.GenericAPICallBack, &m_Marshaler, &receiver, receiver.m_ApiHandler,
                &Receiver::OnApi);
    EVS_Connect(m_Marshaler.DownloadFinished, &m_Marshaler, &receiver, receiver.m_DownloadHandler,
                &Receiver::OnDownload);
    Connect();
    // Set by hand because no login runs here; api lines sent without it would be discarded.
    m_Marshaler.m_LoggedIn = 1;
    // Calls and downloads draw from one id counter, which is why the download gets the next
    // number.
    EXPECT_EQ(1000000001u, m_Marshaler.Marshaler_CallApi(Utf8("chat_scene_send"), MOS_StringT<24, 1>()));
    EXPECT_EQ(1000000002u, m_Marshaler.Marshaler_RequestDownload(Utf8("http://x/y")));
    // A tunnel message goes out as given: it gets a sequence number but no api word, id or closing
    // "e".
    m_Marshaler.Marshaler_SendTunnelMessage(0, Utf8("rawline"), MOS_StringT<24, 1>());
    m_Marshaler.SendMessages();
    EXPECT_EQ("2 api 1000000001 chat_scene_send \"\" e", Body(1));
    EXPECT_EQ("3 api 1000000002 download \"{\\\"url\\\":\\\"http://x/y\\\"}\" e", Body(2));
    EXPECT_EQ("4 rawline", Body(3));

    // The closing "e" is optional. Download bodies pass only when the stated length equals the
    // decoded length: "YWJj" is three bytes, so length 3 is delivered and length 4 is refused. The
    // last line has no body and is ignored with a log entry.
    Receive({SignedLine("api 1000000005 chat_edit \"{\\\"a\\\":1}\""), SignedLine("api 0 chat_edit \"{}\""),
             SignedLine("api 1000000005 other \"{}\" e"),
             SignedLine("api 7 download \"{\\\"msg\\\":{\\\"length\\\":3,\\\"data64\\\":\\\"YWJj\\\"}}\" e"),
             SignedLine("api 8 download \"{\\\"msg\\\":{\\\"length\\\":4,\\\"data64\\\":\\\"YWJj\\\"}}\" e"),
             SignedLine("api 9 download \"{\\\"error\\\":true}\" e"), SignedLine("api 10 x")});
    std::vector<std::string> replies = {"reply 1000000005 chat_edit {\"a\":1}", "reply 0 chat_edit {}"};
    EXPECT_EQ(replies, m_Marshaler.m_Events);
    // A chat_edit reply with a non-zero id goes to the event alone; with id 0 it reaches the
    // callback too. A download fires its own signal first and then the general one, and a failed
    // download reports no data and size 0.
    std::vector<std::string> calls = {"api chat_edit 0",   "api other 1000000005", "download abc 3",
                                      "api download 7",    "download <none> 0",    "api download 8",
                                      "download <none> 0", "api download 9"};
    EXPECT_EQ(calls, receiver.m_Calls);
    EXPECT_TRUE(Logged("download error received "));
    EXPECT_TRUE(Logged("CMD_API ignored due to missing/empty parameter"));
}

TEST_F(Marshaler, ChatJsonBody)
{
    MOS_StringT<24, 1> out;
    ANW_Marshaler_Base::Marshaler_BuildChatJson(out, Utf8("hi \"you\""), 1, 2, 3, 4, -5, 1000000001);
    // Compared as exact text, so the order of the members counts too. The quotes inside the
    // message are escaped, and a negative session id keeps its sign.
    EXPECT_EQ("{\"scene_id\":1,\"from_id\":2,\"toid\":3,\"time\":4,\"session_id\":-5,\"txn_id\":1000000001,"
              "\"data\":\"hi \\\"you\\\"\"}",
              Narrow(out));
}
