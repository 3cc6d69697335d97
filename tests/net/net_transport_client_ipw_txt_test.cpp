#include "net/net_transport_client_ipw_txt_thread.h"

#include "../support/net_test_servers.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using String = MOS_StringT<24, 1>;

// Polls the condition until it holds or the bound passes.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Collects received lines (empty ones included) until count lines have arrived.
bool ReadLines(NET_Transport_Client_IPW_Txt_Thread& t, size_t count, std::vector<std::string>* lines)
{
    return WaitUntil(
        [&]
        {
            while (t.m_InQueue.StringQueue_GetCount() > 0) lines->push_back(Narrow(t.Transport_GetLine()));
            return lines->size() >= count;
        });
}
} // namespace

TEST(StringQueue, GrowsByBlocksAndKeepsOrderAcrossTheWrap)
{
    NET_StringQueue q;
    EXPECT_EQ(0u, q.StringQueue_GetCount());
    EXPECT_TRUE(q.StringQueue_Pop().StringMemory_IsEmpty());
    EXPECT_TRUE(q.StringQueue_Peek().StringMemory_IsEmpty());
    // Move the read position to the middle, then fill: the ring is full across its end.
    for (int i = 0; i < 10; ++i) q.StringQueue_Push(String(std::to_string(i).c_str()));
    for (int i = 0; i < 10; ++i) q.StringQueue_Pop();
    for (int i = 0; i < 32; ++i) q.StringQueue_Push(String(std::to_string(i).c_str()));
    EXPECT_EQ(32u, q.StringQueue_GetCapacity());
    q.StringQueue_Push(String("32"));
    EXPECT_EQ(48u, q.StringQueue_GetCapacity());
    EXPECT_EQ(33u, q.StringQueue_GetCount());
    EXPECT_EQ("0", Narrow(q.StringQueue_Peek()));
    EXPECT_EQ(33u, q.StringQueue_GetCount());
    for (int i = 0; i <= 32; ++i) ASSERT_EQ(std::to_string(i), Narrow(q.StringQueue_Pop()));
    EXPECT_EQ(0u, q.StringQueue_GetCount());
}

TEST(LineTransport, SendsQueuedLinesAfterConnectAndCutsReceivedLines)
{
    nettest::LoopbackLineServer server;
    ASSERT_TRUE(server.ok());
    NET_Transport_Client_IPW_Txt_Thread t(String("127.0.0.1"), server.port());
    // Queued before the connection exists: sent after it, in order, low bytes only.
    t.Transport_QueueLine(String("first"));
    String wide;
    wide.StringT_AppendChar(u'x');
    wide.StringT_AppendChar(char16_t(0x01E9)); // only its low byte goes out
    t.Transport_QueueLine(wide);
    ASSERT_TRUE(server.waitForClients(1));
    ASSERT_TRUE(server.waitForLines(2));
    EXPECT_EQ((std::vector<std::string>{"first", "x\xE9"}), server.lines());

    std::vector<std::string> got;
    ASSERT_TRUE(ReadLines(t, 1, &got));
    EXPECT_EQ("connected", got[0]);
    EXPECT_EQ(1, t.Transport_IsConnected());

    // A line in two pieces, an empty line, a kept carriage return, a server line that reads
    // like a status line, and a byte above 127.
    ASSERT_TRUE(server.send("par"));
    ASSERT_TRUE(server.send("tial\n\nwin\r\nquit\n\xE9\n"));
    ASSERT_TRUE(ReadLines(t, 6, &got));
    EXPECT_EQ((std::vector<std::string>{"connected", "partial", "", "win\r", "quit", "\xE9"}), got);
    EXPECT_EQ(int64_t(3 + 4 + 0 + 4 + 4 + 1), t.Transport_GetBytesReceived());
    EXPECT_TRUE(t.Transport_GetLine().StringMemory_IsEmpty());
}

TEST(LineTransport, RemoteCloseQueuesQuitAndKeepsLaterLines)
{
    nettest::LoopbackLineServer server;
    ASSERT_TRUE(server.ok());
    NET_Transport_Client_IPW_Txt_Thread t(String("127.0.0.1"), server.port());
    std::vector<std::string> got;
    ASSERT_TRUE(ReadLines(t, 1, &got));
    EXPECT_EQ("connected", got[0]);
    ASSERT_TRUE(server.waitForClients(1));
    server.closeClient();
    ASSERT_TRUE(ReadLines(t, 2, &got));
    EXPECT_EQ("quit", got[1]);
    EXPECT_EQ(0, t.Transport_IsConnected());
    t.Transport_QueueLine(String("late"));
    t.Transport_Stop();
    EXPECT_EQ(1u, t.m_OutQueue.StringQueue_GetCount());
    EXPECT_EQ(0, t.Transport_IsConnected());

    // The owner reconnects with a new transport.
    NET_Transport_Client_IPW_Txt_Thread again(String("127.0.0.1"), server.port());
    again.Transport_QueueLine(String("back"));
    ASSERT_TRUE(server.waitForClients(2));
    ASSERT_TRUE(server.waitForLines(1));
    EXPECT_EQ("back", server.lines().back());
}

TEST(LineTransport, StopSendsWhatIsQueuedAndClosesTheConnection)
{
    nettest::LoopbackLineServer server;
    ASSERT_TRUE(server.ok());
    auto t = NET_Transport_Client_IPW_Txt::Transport_Create(String("127.0.0.1"), server.port());
    ASSERT_TRUE(WaitUntil([&] { return t->Transport_IsConnected() == 1; }));
    t->Transport_QueueLine(String("bye"));
    EXPECT_EQ(1, t->Transport_Close());
    EXPECT_EQ(0, t->Transport_IsConnected());
    ASSERT_TRUE(server.waitForLines(1));
    EXPECT_EQ("bye", server.lines()[0]);
    EXPECT_TRUE(server.waitForClientGone());
    t.reset();
}

TEST(LineTransport, RefusedConnectReportsOnceAndEnds)
{
    uint16_t closedPort = 0;
    {
        nettest::LoopbackLineServer server;
        ASSERT_TRUE(server.ok());
        closedPort = server.port();
    }
    NET_Transport_Client_IPW_Txt_Thread t(String("127.0.0.1"), closedPort);
    std::vector<std::string> got;
    ASSERT_TRUE(ReadLines(t, 1, &got));
    EXPECT_EQ("notconnected", got[0]);
    EXPECT_TRUE(WaitUntil([&] { return t.Thread_IsRunning() == 0; }));
    NET_Transport_Client_IPW_Txt::ConnectResult r = t.Transport_GetConnectResult();
    EXPECT_NE(0, r.errorCode);
    EXPECT_FALSE(r.errorText.StringMemory_IsEmpty());
    EXPECT_EQ("127.0.0.1", Narrow(r.host));
    EXPECT_EQ(int16_t(closedPort), r.port);
    EXPECT_EQ(0, t.Transport_IsConnected());
    EXPECT_EQ(0u, t.m_InQueue.StringQueue_GetCount());
}
