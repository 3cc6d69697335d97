// The protocol test servers' base against lines signed by the client's own line code: good lines
// are taken and answered with lines the client accepts; a wrong tag or a falling sequence number
// is recorded as an error, so that a test asserting "no errors" can fail.
#include "protocol/protocol_test_support.h"
#include "support/protocol_test_server.h"

#include <gtest/gtest.h>

namespace
{

// A plain TCP client that sends raw lines and reads the server's lines.
class RawClient
{
public:
    // A refused connection is only noted in m_Connected, because gtest's ASSERT macros cannot
    // return out of a constructor; a test has to assert Connected() itself before it relies on the
    // socket.
    explicit RawClient(uint16_t port)
    {
        m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Connected = connect(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { close(m_Fd); }
    bool Connected() const { return m_Connected; }
    bool Send(const std::string& bytes) { return nettest::sendAll(m_Fd, bytes); }
    // The next line without "\n"; empty after the bound.
    std::string Line()
    {
        // A single recv can bring part of a line or several lines, so bytes collect in m_Pending
        // and leave it one line at a time. If "pong 1\npong 2\n" arrives together, this call
        // returns "pong 1" and the next returns "pong 2" without touching the socket. The time
        // bound applies to each poll, not to the whole line.
        for (;;)
        {
            size_t e = m_Pending.find('\n');
            if (e != std::string::npos)
            {
                std::string line = m_Pending.substr(0, e);
                m_Pending.erase(0, e + 1);
                return line;
            }
            pollfd p{m_Fd, POLLIN, 0};
            if (poll(&p, 1, nettest::kWaitMs) <= 0) return {};
            char buf[4096];
            ssize_t n = recv(m_Fd, buf, sizeof buf, 0);
            // Zero means the server closed the connection and a negative value is an error; the
            // caller sees the same empty string as after a timeout.
            if (n <= 0) return {};
            m_Pending.append(buf, static_cast<size_t>(n));
        }
    }

private:
    int m_Fd = -1;
    bool m_Connected = false;
    std::string m_Pending;
};

// The message signed by the client's code with the sequence number that follows sequence.
std::string ClientLineOf(const std::string& message, uint32_t& sequence)
{
    MOS_StringT<24, 1> line, body;
    // Signing advances the caller's counter, so a counter starting at 0 gives 1, 2, 3 on
    // successive calls. EXPECT is used because ASSERT needs a function returning void.
    EXPECT_EQ(ANW_Line_Sign(Utf8(message), sequence, line, body), 1);
    return Narrow(line) + "\n";
}

// What the client's line check makes of a server line ("" when it drops it).
std::string Verified(const std::string& line)
{
    MOS_StringT<24, 1> message;
    if (ANW_Line_Verify(Bytes(line), message) != ANW_LINE_MESSAGE) return "<dropped>";
    return Narrow(message);
}

class ProtocolTestServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ProtocolLogSwitches(); }
    // The server gets the client's own default key, so tags made on either side agree. gtest
    // builds a new fixture for each test, so errors and scripts do not carry over.
    prototest::ProtocolTestServer m_Server{std::string(ANW_GetDefaultMessageKey())};
};

TEST_F(ProtocolTestServerTest, GreetsAndAnswersScriptsWithLinesTheClientAccepts)
{
    // Set before the client connects, since the greeting is read back before the client has sent
    // anything.
    m_Server.setGreeting({true, "7", "33", "abcd", 1234});
    m_Server.script("ping", {"pong 1", "pong 2"});
    m_Server.apiScript("echo", [](const prototest::ApiCall& call) {
        return nlohmann::json{{"error", false}, {"msg", {{"got", call.body["text"]}}}};
    });
    RawClient client(m_Server.port());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(Verified(client.Line()), "hello sv=7 pv=33 key=abcd t=1234");

    uint32_t sequence = 0;
    ASSERT_TRUE(client.Send(ClientLineOf("ping now", sequence)));
    EXPECT_EQ(Verified(client.Line()), "pong 1");
    EXPECT_EQ(Verified(client.Line()), "pong 2");
    // On the wire the JSON is one quoted argument with its inner quotes escaped, so the space in
    // "a b" does not split it. The reply repeats the 77 and the name of the call.
    ASSERT_TRUE(client.Send(ClientLineOf("api 77 echo \"{\\\"text\\\":\\\"a b\\\"}\" e", sequence)));
    EXPECT_EQ(Verified(client.Line()), "api 77 echo \"{\\\"error\\\":false,\\\"msg\\\":{\\\"got\\\":\\\"a b\\\"}}\" e");

    EXPECT_TRUE(m_Server.errors().empty());
    const std::vector<prototest::ClientLine> lines = m_Server.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].sequence, 1u);
    EXPECT_EQ(lines[0].command, "ping");
    EXPECT_EQ(lines[1].sequence, 2u);
    ASSERT_EQ(m_Server.apiCalls().size(), 1u);
    EXPECT_EQ(m_Server.apiCalls()[0].body["text"], "a b");
}

TEST_F(ProtocolTestServerTest, RecordsAWrongTagAndAFallingSequenceNumberAsErrors)
{
    RawClient client(m_Server.port());
    ASSERT_TRUE(client.Connected());
    client.Line(); // greeting
    uint32_t sequence = 0;
    // This takes sequence number 1 but is sent only in its altered form; "one", "two" and "three"
    // then carry 2, 3 and 4.
    std::string good = ClientLineOf("stat 1", sequence);
    std::string badTag = good;
    // Picks a different hex digit whatever the first one was, and leaves the body as signed, so
    // the tag alone is wrong.
    badTag[0] = badTag[0] == 'f' ? 'e' : 'f';
    uint32_t older = 0;
    const std::string first = ClientLineOf("a", older); // sequence 1 again
    ASSERT_TRUE(client.Send(ClientLineOf("one", sequence)));
    ASSERT_TRUE(client.Send(ClientLineOf("two", sequence)));
    ASSERT_TRUE(client.Send(badTag));
    ASSERT_TRUE(client.Send(first));
    ASSERT_TRUE(client.Send("no tag at all\n"));
    ASSERT_TRUE(client.Send(ClientLineOf("three", sequence)));
    // The bad lines bring no reply to wait for. TCP keeps the order, so once "three" has been
    // taken, the lines before it have been handled and the error list can be compared.
    ASSERT_TRUE(m_Server.waitForCommand("three"));

    const std::vector<std::string> errors = m_Server.errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("wrong tag"), std::string::npos);
    EXPECT_NE(errors[1].find("sequence number 1 after"), std::string::npos);
    EXPECT_NE(errors[2].find("malformed"), std::string::npos);
    EXPECT_EQ(m_Server.messages(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(ProtocolTestServerTest, SendsContainersBadTagsWithholdsAndCloses)
{
    prototest::ProtocolTestServer::Greeting none;
    none.send = false;
    m_Server.setGreeting(none);
    m_Server.script("q", {"r"});
    m_Server.withhold("q", 1);
    RawClient client(m_Server.port());
    // connect() can succeed while the connection still sits in the listen queue, so the test waits
    // until the server has the client before it pushes lines.
    ASSERT_TRUE(m_Server.waitForClients(1));
    ASSERT_TRUE(m_Server.sendBadTag("hello sv=1"));
    EXPECT_EQ(Verified(client.Line()), "<dropped>");
    ASSERT_TRUE(m_Server.sendZip({"first x", "second y"}));
    MOS_StringT<24, 1> message, text;
    ASSERT_EQ(ANW_Line_Verify(Bytes(client.Line()), message), ANW_LINE_MESSAGE);
    ASSERT_EQ(ANW_Line_Unpack(message, text), ANW_LINE_CONTAINER);
    EXPECT_EQ(Narrow(text), "first x\nsecond y");

    uint32_t sequence = 0;
    ASSERT_TRUE(client.Send(ClientLineOf("q", sequence)));
    ASSERT_TRUE(client.Send(ClientLineOf("q", sequence)));
    EXPECT_EQ(Verified(client.Line()), "r"); // the first reply was withheld
    m_Server.closeClient();
    EXPECT_TRUE(m_Server.waitForClientGone());
    // After the close, recv reports the end of the stream and Line() returns empty without waiting
    // out its bound. A second "r" still in m_Pending would show up here.
    EXPECT_EQ(client.Line(), "");
}

} // namespace
