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
struct Piece
{
    std::string bytes;
    bool eol;
    bool operator==(const Piece& o) const { return bytes == o.bytes && eol == o.eol; }
};

struct Recorder : NETP_TcpEvents
{
    std::vector<Piece> pieces;
    std::vector<std::string> log; // "connected 0", "disconnected 0"
    std::function<void()> onPiece;

    void onConnected(int32_t status, std::string_view) override
    {
        log.push_back("connected " + std::to_string(status));
    }
    void onDataIn(std::span<const uint8_t> piece, bool eol) override
    {
        pieces.push_back({std::string(piece.begin(), piece.end()), eol});
        if (onPiece) onPiece();
    }
    void onDisconnected(int32_t status, std::string_view) override
    {
        log.push_back("disconnected " + std::to_string(status));
    }
};

// Runs doEvents until pred holds or the bound passes.
bool pumpUntil(NETP_TcpPort& port, const std::function<bool()>& pred)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        port.doEvents(20);
    }
    return true;
}

class TcpPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        ASSERT_EQ(port.connect("127.0.0.1", server.port()), NETP_OK) << port.lastError();
        ASSERT_TRUE(server.waitForClients(1));
    }
    LoopbackLineServer server;
    Recorder rec;
    NETP_TcpPort port{&rec};
};
} // namespace

TEST_F(TcpPortTest, ConnectFiresConnectedAndLinesGoOutInOrder)
{
    EXPECT_EQ(rec.log, std::vector<std::string>{"connected 0"});
    EXPECT_TRUE(port.isConnected());
    EXPECT_EQ(port.remotePort(), server.port());
    for (const char* l : {"first", "", "third \xC3\xA9"}) EXPECT_EQ(port.sendLine(l), NETP_OK);
    ASSERT_TRUE(server.waitForLines(3));
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"first", "", "third \xC3\xA9"}));
}

TEST_F(TcpPortTest, ReceivedStreamIsCutAtLineFeedsOnly)
{
    // Partial lines across sends, an empty line, a kept carriage return, a zero byte.
    server.send("hel");
    server.send("lo\nwor");
    server.send(std::string("ld\r\n\nzero\0byte\n", 15));
    ASSERT_TRUE(pumpUntil(port, [&] { return rec.pieces.size() >= 4; }));
    std::vector<Piece> want = {
        {"hello", true}, {"world\r", true}, {"", true}, {std::string("zero\0byte", 9), true}};
    EXPECT_EQ(rec.pieces, want);
}

TEST_F(TcpPortTest, OverlongLinesArriveAsPiecesWithTheMarkOnTheLast)
{
    port.setMaxLineLength(4);
    server.send("abcdefghij\nabcd\nxy\n");
    ASSERT_TRUE(pumpUntil(port, [&] { return rec.pieces.size() >= 5; }));
    std::vector<Piece> want = {{"abcd", false}, {"efgh", false}, {"ij", true}, {"abcd", true}, {"xy", true}};
    EXPECT_EQ(rec.pieces, want);
}

TEST_F(TcpPortTest, MultiByteTerminatorInBothDirections)
{
    port.setLineTerminator("\r\n");
    server.send("a\r");
    server.send("\nb\rc\r\n");
    ASSERT_TRUE(pumpUntil(port, [&] { return rec.pieces.size() >= 2; }));
    EXPECT_EQ(rec.pieces, (std::vector<Piece>{{"a", true}, {"b\rc", true}}));
    EXPECT_EQ(port.sendLine("x"), NETP_OK);
    ASSERT_TRUE(server.waitForLines(1));
    EXPECT_EQ(server.lines()[0], "x\r");
}

TEST_F(TcpPortTest, RemoteCloseDeliversDataThenDisconnects)
{
    server.send("last\nunterminated");
    server.closeClient();
    ASSERT_TRUE(pumpUntil(port, [&] { return !port.isConnected(); }));
    EXPECT_EQ(rec.pieces, (std::vector<Piece>{{"last", true}, {"unterminated", false}}));
    EXPECT_EQ(rec.log.back(), "disconnected 0");
    EXPECT_EQ(port.doEvents(0), NETP_ERR_NOT_CONNECTED);
    EXPECT_EQ(port.sendLine("late"), NETP_ERR_NOT_CONNECTED);
}

TEST_F(TcpPortTest, DisconnectInsideAnEventStopsDelivery)
{
    rec.onPiece = [&] { port.disconnect(); };
    server.send("one\ntwo\nthree\n");
    ASSERT_TRUE(pumpUntil(port, [&] { return !port.isConnected(); }));
    EXPECT_EQ(rec.pieces, (std::vector<Piece>{{"one", true}}));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"connected 0", "disconnected 0"}));
}

TEST_F(TcpPortTest, DisconnectAndReconnectWithTheSamePort)
{
    EXPECT_EQ(port.disconnect(), NETP_OK);
    EXPECT_FALSE(port.isConnected());
    ASSERT_TRUE(server.waitForClientGone());
    ASSERT_EQ(port.connect("localhost", server.port()), NETP_OK) << port.lastError();
    ASSERT_TRUE(server.waitForClients(2));
    EXPECT_EQ(port.sendLine("again"), NETP_OK);
    ASSERT_TRUE(server.waitForLines(1));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"connected 0", "disconnected 0", "connected 0"}));
    EXPECT_EQ(port.connect("127.0.0.1", server.port()), NETP_ERR_ALREADY_CONNECTED);
}

TEST_F(TcpPortTest, FullSendBufferRefusesLinesUntilDrained)
{
    server.setPaused(true);
    port.setSendBufferLimit(64 * 1024);
    const std::string line(10000, 'q');
    int sent = 0;
    int32_t r = NETP_OK;
    while (sent < 100000 && (r = port.sendLine(line + std::to_string(sent))) == NETP_OK) ++sent;
    ASSERT_EQ(r, NETP_ERR_WOULD_BLOCK);
    EXPECT_GT(port.unsentBytes(), 0u);
    server.setPaused(false);
    ASSERT_TRUE(pumpUntil(port, [&] { return port.unsentBytes() == 0; }));
    ASSERT_TRUE(server.waitForLines(static_cast<size_t>(sent)));
    auto lines = server.lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(sent));
    for (int i = 0; i < sent; ++i) ASSERT_EQ(lines[i], line + std::to_string(i));
}

TEST_F(TcpPortTest, InterruptEndsAWaitFromAnotherThread)
{
    std::thread t([&] { port.interrupt(); });
    t.join();
    EXPECT_EQ(port.doEvents(kWaitMs), NETP_ERR_INTERRUPTED);
    EXPECT_TRUE(port.isConnected());
}

TEST(TcpPort, FailedConnectsReturnTheirCodeWithoutEvents)
{
    uint16_t closedPort = 0;
    int fd = listenLoopback(AF_INET, &closedPort);
    ASSERT_GE(fd, 0);
    close(fd);
    Recorder rec;
    NETP_TcpPort port(&rec);
    EXPECT_EQ(port.connect("127.0.0.1", closedPort), NETP_ERR_CONN_REFUSED);
    int32_t r = port.connect("no-such-host.invalid", 80);
    EXPECT_TRUE(r == NETP_ERR_HOST_NOT_FOUND || r == NETP_ERR_TRY_AGAIN || r == NETP_ERR_NO_ADDRESS) << r;
    EXPECT_EQ(port.connect("", 80), NETP_ERR_HOST_NOT_FOUND);
    EXPECT_TRUE(rec.log.empty());
    EXPECT_FALSE(port.isConnected());
    EXPECT_EQ(port.config("NoSuchSetting=1"), NETP_ERR_BAD_CONFIG);
    EXPECT_EQ(port.config("UseIPv6=7"), NETP_ERR_BAD_CONFIG);
}

TEST(TcpPort, IPv6OnlyWhenConfigured)
{
    LoopbackLineServer server6(AF_INET6);
    if (!server6.ok()) GTEST_SKIP() << "no IPv6 loopback";
    Recorder rec;
    NETP_TcpPort port(&rec);
    EXPECT_NE(port.connect("::1", server6.port()), NETP_OK); // IPv4 only by default
    ASSERT_EQ(port.config("UseIPv6=2"), NETP_OK);
    ASSERT_EQ(port.connect("::1", server6.port()), NETP_OK) << port.lastError();
    EXPECT_EQ(port.remoteHost(), "::1");
    EXPECT_EQ(port.sendLine("six"), NETP_OK);
    ASSERT_TRUE(server6.waitForLines(1));
}
