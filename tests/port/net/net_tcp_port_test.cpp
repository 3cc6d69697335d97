/*
 * Tests the line-based TCP port against a loopback server that sends bytes on request and records
 * the lines it receives. The fixture connects before each of its tests, so their logs begin with
 * "connected 0". Incoming data reaches the recorder through DoEvents, which the tests repeat until
 * a condition holds or a time limit passes. Outgoing lines are checked at the server, after
 * waiting for them to arrive.
 */
#include "port/net/net_tcp_port.h"

#include "support/net_test_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace nettest;

namespace
{
// What one OnDataIn call delivered. The mark is true when a terminator followed the bytes; the
// terminator itself is not included.
struct Piece
{
    std::string bytes;
    bool eol;
    bool operator==(const Piece& o) const { return bytes == o.bytes && eol == o.eol; }
};

struct TcpRecorder : port::net::TcpEvents
{
    std::vector<Piece> pieces;
    std::vector<std::string> log; // "connected 0", "disconnected 0"
    // Runs after the piece has been stored, so it may act on the port, for instance disconnect.
    // Empty unless a test sets it.
    std::function<void()> onPiece;

    void OnConnected(int32_t status, std::string_view) override
    {
        log.push_back("connected " + std::to_string(status));
    }
    void OnDataIn(std::span<const uint8_t> piece, bool eol) override
    {
        // Copied, so the record does not depend on the span after the call.
        pieces.push_back({std::string(piece.begin(), piece.end()), eol});
        if (onPiece) onPiece();
    }
    void OnDisconnected(int32_t status, std::string_view) override
    {
        log.push_back("disconnected " + std::to_string(status));
    }
};

// Runs DoEvents until pred holds or the bound passes.
bool pumpUntil(port::net::TcpPort& port, const std::function<bool()>& pred)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    // The condition is tested first, so a state already reached needs no further DoEvents call.
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        // The result is ignored: once the connection is gone DoEvents returns an error, and the
        // condition decides whether that was expected.
        port.DoEvents(20);
    }
    return true;
}

class TcpPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        // A fatal failure in SetUp keeps the test body from running, so tests may rely on the
        // connection.
        ASSERT_EQ(port.Connect("127.0.0.1", server.port()), port::net::kOk) << port.LastError();
        // The client can be connected before the server has accepted it, and only then can the
        // server send to it.
        ASSERT_TRUE(server.waitForClients(1));
    }
    // Members are destroyed in reverse order, so the port goes first, while its recorder and the
    // server still exist.
    LoopbackLineServer server;
    TcpRecorder rec;
    port::net::TcpPort port{&rec};
};
} // namespace

TEST_F(TcpPortTest, ConnectFiresConnectedAndLinesGoOutInOrder)
{
    EXPECT_EQ(rec.log, std::vector<std::string>{"connected 0"});
    EXPECT_TRUE(port.IsConnected());
    EXPECT_EQ(port.RemotePort(), server.port());
    for (const char* l : {"first", "", "third \xC3\xA9"}) EXPECT_EQ(port.SendLine(l), port::net::kOk);
    ASSERT_TRUE(server.waitForLines(3));
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"first", "", "third \xC3\xA9"}));
}

TEST_F(TcpPortTest, ReceivedStreamIsCutAtLineFeedsOnly)
{
    // Partial lines across sends, an empty line, a kept carriage return, a zero byte.
    server.send("hel");
    server.send("lo\nwor");
    // The length 15 is needed because the text contains a zero byte, at which a C string would
    // end.
    server.send(std::string("ld\r\n\nzero\0byte\n", 15));
    ASSERT_TRUE(pumpUntil(port, [&] { return rec.pieces.size() >= 4; }));
    std::vector<Piece> want = {
        {"hello", true}, {"world\r", true}, {"", true}, {std::string("zero\0byte", 9), true}};
    EXPECT_EQ(rec.pieces, want);
}

TEST_F(TcpPortTest, OverlongLinesArriveAsPiecesWithTheMarkOnTheLast)
{
    port.SetMaxLineLength(4);
    server.send("abcdefghij\nabcd\nxy\n");
    ASSERT_TRUE(pumpUntil(port, [&] { return rec.pieces.size() >= 5; }));
    // With a limit of 4, ten letters become 4 + 4 + 2 and only the last piece is marked. A line of
    // exactly 4 is one marked piece, with no empty one after it.
    std::vector<Piece> want = {{"abcd", false}, {"efgh", false}, {"ij", true}, {"abcd", true}, {"xy", true}};
    EXPECT_EQ(rec.pieces, want);
}

TEST_F(TcpPortTest, MultiByteTerminatorInBothDirections)
{
    port.SetLineTerminator("\r\n");
    // The terminator is split over two sends and must still be recognised, while the lone carriage
    // return in "b\rc" remains data.
    server.send("a\r");
    server.send("\nb\rc\r\n");
    ASSERT_TRUE(pumpUntil(port, [&] { return rec.pieces.size() >= 2; }));
    EXPECT_EQ(rec.pieces, (std::vector<Piece>{{"a", true}, {"b\rc", true}}));
    EXPECT_EQ(port.SendLine("x"), port::net::kOk);
    ASSERT_TRUE(server.waitForLines(1));
    // The server splits at the line feed only, so the first byte of the terminator stays on its
    // line.
    EXPECT_EQ(server.lines()[0], "x\r");
}

TEST_F(TcpPortTest, RemoteCloseDeliversDataThenDisconnects)
{
    server.send("last\nunterminated");
    server.closeClient();
    ASSERT_TRUE(pumpUntil(port, [&] { return !port.IsConnected(); }));
    // The unfinished tail is delivered without the mark before the disconnect is reported, so no
    // received byte is lost.
    EXPECT_EQ(rec.pieces, (std::vector<Piece>{{"last", true}, {"unterminated", false}}));
    EXPECT_EQ(rec.log.back(), "disconnected 0");
    EXPECT_EQ(port.DoEvents(0), port::net::kErrNotConnected);
    EXPECT_EQ(port.SendLine("late"), port::net::kErrNotConnected);
}

TEST_F(TcpPortTest, DisconnectInsideAnEventStopsDelivery)
{
    rec.onPiece = [&] { port.Disconnect(); };
    server.send("one\ntwo\nthree\n");
    ASSERT_TRUE(pumpUntil(port, [&] { return !port.IsConnected(); }));
    // The other two lines were sent in the same go, but are not delivered after the event has
    // disconnected.
    EXPECT_EQ(rec.pieces, (std::vector<Piece>{{"one", true}}));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"connected 0", "disconnected 0"}));
}

TEST_F(TcpPortTest, DisconnectAndReconnectWithTheSamePort)
{
    EXPECT_EQ(port.Disconnect(), port::net::kOk);
    EXPECT_FALSE(port.IsConnected());
    ASSERT_TRUE(server.waitForClientGone());
    ASSERT_EQ(port.Connect("localhost", server.port()), port::net::kOk) << port.LastError();
    // The server counts connections from the start, so the second one makes two.
    ASSERT_TRUE(server.waitForClients(2));
    EXPECT_EQ(port.SendLine("again"), port::net::kOk);
    ASSERT_TRUE(server.waitForLines(1));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"connected 0", "disconnected 0", "connected 0"}));
    EXPECT_EQ(port.Connect("127.0.0.1", server.port()), port::net::kErrAlreadyConnected);
}

TEST_F(TcpPortTest, FullSendBufferRefusesLinesUntilDrained)
{
    // A server that does not read lets the data back up, through the system's socket buffers, into
    // the port's own send buffer.
    server.setPaused(true);
    port.SetSendBufferLimit(64 * 1024);
    // Each line gets its index appended, so a lost, repeated or swapped line shows up in the
    // comparison below.
    const std::string line(10000, 'q');
    // Counts accepted lines only. The bound of 100000 ends the loop if the port never refuses.
    int sent = 0;
    int32_t r = port::net::kOk;
    while (sent < 100000 && (r = port.SendLine(line + std::to_string(sent))) == port::net::kOk) ++sent;
    ASSERT_EQ(r, port::net::kErrWouldBlock);
    EXPECT_GT(port.UnsentBytes(), 0u);
    server.setPaused(false);
    ASSERT_TRUE(pumpUntil(port, [&] { return port.UnsentBytes() == 0; }));
    ASSERT_TRUE(server.waitForLines(static_cast<size_t>(sent)));
    auto lines = server.lines();
    // The refused line must not arrive, not even in part, so the count matches exactly.
    ASSERT_EQ(lines.size(), static_cast<size_t>(sent));
    for (int i = 0; i < sent; ++i) ASSERT_EQ(lines[i], line + std::to_string(i));
}

TEST_F(TcpPortTest, InterruptEndsAWaitFromAnotherThread)
{
    std::thread t([&] { port.Interrupt(); });
    // The interrupt is complete before DoEvents starts, so it has to be remembered until the next
    // wait.
    t.join();
    EXPECT_EQ(port.DoEvents(kWaitMs), port::net::kErrInterrupted);
    // An interrupt ends only the wait; the connection stays open.
    EXPECT_TRUE(port.IsConnected());
}

TEST(TcpPort, FailedConnectsReturnTheirCodeWithoutEvents)
{
    uint16_t closedPort = 0;
    int fd = listenLoopback(AF_INET, &closedPort);
    ASSERT_GE(fd, 0);
    close(fd);
    TcpRecorder rec;
    port::net::TcpPort port(&rec);
    EXPECT_EQ(port.Connect("127.0.0.1", closedPort), port::net::kErrConnRefused);
    int32_t r = port.Connect("no-such-host.invalid", 80);
    // Resolvers report an unknown name differently, so three codes are accepted.
    EXPECT_TRUE(r == port::net::kErrHostNotFound || r == port::net::kErrTryAgain ||
                r == port::net::kErrNoAddress)
        << r;
    EXPECT_EQ(port.Connect("", 80), port::net::kErrHostNotFound);
    // Unlike the HTTP component, which reports a failed connection as a connected event, this port
    // gives only the return code.
    EXPECT_TRUE(rec.log.empty());
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(port.Config("NoSuchSetting=1"), port::net::kErrBadConfig);
    // A known setting with a value outside its range is refused like an unknown name.
    EXPECT_EQ(port.Config("UseIPv6=7"), port::net::kErrBadConfig);
}

TEST(TcpPort, IPv6OnlyWhenConfigured)
{
    LoopbackLineServer server6(AF_INET6);
    if (!server6.ok()) GTEST_SKIP() << "no IPv6 loopback";
    TcpRecorder rec;
    port::net::TcpPort port(&rec);
    EXPECT_NE(port.Connect("::1", server6.port()), port::net::kOk); // IPv4 only by default
    ASSERT_EQ(port.Config("UseIPv6=2"), port::net::kOk);
    ASSERT_EQ(port.Connect("::1", server6.port()), port::net::kOk) << port.LastError();
    // The address is reported without brackets.
    EXPECT_EQ(port.RemoteHost(), "::1");
    EXPECT_EQ(port.SendLine("six"), port::net::kOk);
    ASSERT_TRUE(server6.waitForLines(1));
}
