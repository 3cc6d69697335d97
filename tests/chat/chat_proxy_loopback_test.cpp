// The private-chat store against the presence test server over loopback with the real transport:
// the history on start, the own line's echo, a buddy's pushed line, marking read, and the thread
// coming back from the cache files after the store is reset and started again.
#include "chat/chat_proxy_world.h"

#include "net/net_transport_client_ipw_txt.h"
#include "protocol/anw_protocol_line.h"
#include "support/presence_roles_stand_ins.h"
#include "support/presence_test_server.h"

#include <chrono>
#include <thread>

namespace
{
class ChatStoreLoopback : public ChatProxyWorld
{
protected:
    void SetUp() override
    {
        ChatProxyWorld::SetUp();
        m_Server.setChatUser(12, "bob", "Bob", "http://img/12");
        m_Server.addChatLine(12, 42, R"({"t":"hello"})", false, 1000);
        m_Server.addChatLine(42, 12, R"({"t":"hi bob"})", false, 1001);
        m_Live.Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
        m_Live.Marshaler_Connect(ChatText(u"127.0.0.1"), W(std::to_string(Port())), 0);
        ASSERT_TRUE(Until([&] { return !m_Live.m_SessionKey.StringMemory_IsEmpty(); }));
        m_Live.m_LoggedIn = 1;
        // The marshaller hands api replies to the published store.
        ChatProxy::ChatProxy_CreateInstance();
        ChatProxy::ChatProxy_PublishToPresenceLayer(1);
    }
    void TearDown() override
    {
        ChatProxy::ChatProxy_PublishToPresenceLayer(0);
        ChatProxy::ChatProxy_DeleteInstance();
        TST_ClearPresenceStandIns();
        m_Live.Marshaler_Disconnect(1);
        ChatProxyWorld::TearDown();
    }
    int Port() const { return std::stoi(m_Server.address().substr(m_Server.address().rfind(':') + 1)); }
    template <class F> bool Until(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            m_Live.Heartbeat(25.0f);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    static ChatProxy::ChatUser Tester()
    {
        return {42, ChatText(u"tester"), ChatText(u"Tester"), ChatText(u"http://img.test/42.png")};
    }

    prototest::PresenceTestServer m_Server{std::string(ANW_GetDefaultMessageKey())};
    StoreConnection m_Live;
};

TEST_F(ChatStoreLoopback, PrivateLinesComeAndStayInTheCacheFiles)
{
    ChatProxy& store = *ChatProxy::GetInstance();
    store.ChatProxy_SetOwnUser(Tester());
    store.ChatProxy_Start(&m_Live);
    ASSERT_TRUE(Until([&] { return store.ChatProxy_HasHistory() == 1; }));
    // The history asks for the newest line of each thread; the unread one is handed on.
    EXPECT_EQ(m_Live.m_Texts, std::vector<std::string>{"2 1001 from 42 tester to 12 {\"t\":\"hi bob\"} read 0 notify 0"});
    m_Live.m_Texts.clear();
    // The chat session pages the rest of the thread in.
    EXPECT_EQ(store.ChatProxy_GetEntryCount(12), 1);
    ASSERT_TRUE(Until([&] { return store.ChatProxy_GetEntryCount(12) == 2; }));
    EXPECT_EQ(U8(store.ChatProxy_FindThread(12)->partner.m_Name), "bob");

    // The own line comes back as the server's message; the buddy's line is pushed.
    m_Live.SendChatMessageViaAPI(W(R"({"t":"news?"})"), 42, 12, 1002, 0);
    ASSERT_TRUE(Until([&] { return store.ChatProxy_GetEntryCount(12) == 3; }));
    m_Server.addChatLine(12, 42, R"({"t":"none"})", true, 1003);
    ASSERT_TRUE(Until([&] { return store.ChatProxy_GetEntryCount(12) == 4; }));
    EXPECT_EQ(m_Live.m_Texts, (std::vector<std::string>{
                                  "3 1002 from 42 tester to 12 {\"t\":\"news?\"} read 0 notify 0",
                                  "4 1003 from 12 bob to 42 {\"t\":\"none\"} read 0 notify 1"}));
    // The notified push was cleared at the server; marking read reaches it.
    ASSERT_TRUE(Until([&] { return m_Server.chatClearPushCount() >= 1; }));
    store.ChatProxy_MarkRead(12);
    ASSERT_TRUE(Until([&] { return m_Server.chatReadTime(12) == 1003; }));

    // Reset and started again, the thread comes back from the cache files.
    store.ChatProxy_Reset();
    EXPECT_EQ(store.ChatProxy_FindThread(12), nullptr);
    m_Server.withhold("api chat_presence_get_history");
    m_Server.withhold("api chat_presence_get_thread");
    store.ChatProxy_SetOwnUser(Tester());
    store.ChatProxy_Start(&m_Live);
    EXPECT_EQ(store.ChatProxy_GetEntryCount(12), 4);
    EXPECT_EQ(U8(store.ChatProxy_FindThread(12)->entries.at(4).data), R"({"t":"none"})");
}
} // namespace
