// A room entry with the private-chat store decoding the room's api lines: the history said before
// the entry arrives read and silent, the own line shows at once and is confirmed by the server's id
// as one message, a scripted user's line arrives with the sound, a whisper reaches only its
// receiver, a pair-animation request of a scripted user raises both of its events, and a private
// line comes back from the store's cache files.
#include "chat/room_login_world.h"

#include "base/os_string_conversion.h"
#include "cache/cache_test_util.h"
#include "platform/os_global_events.h"
#include "platform/os_time.h"
#include "port/kernel/kernel_files.h"

#include <filesystem>
#include <memory>

using namespace roomlogin;

namespace
{
// "appended <message id> <notify>" into a list, in firing order.
class AppendedWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(AppendedWatch, "AppendedWatch", RTTI_Node)

public:
    void On(const EVS_RecordT<SGC_ChatMessage*, int32_t>& r)
    {
        m_Lines->push_back("appended " + std::to_string(r.Arg<0>() ? r.Arg<0>()->m_MessageId : 0) + " " +
                           std::to_string(r.Arg<1>()));
    }
    std::vector<std::string>* m_Lines = nullptr;
    EVS_HandlerTemplate<AppendedWatch> m_Handler;
};
// A platform object (for the cache files' folder) while the world's manual clock keeps running:
// the platform's start and end replace the application clock, so the manual one is handed around.
class PlatformBesideTheClock
{
public:
    PlatformBesideTheClock() : m_Manual(OS_ApplicationTime.exchange(new OS_Time(0.0)))
    {
        m_Platform = std::make_unique<CachePlatform>();
        m_Own = OS_ApplicationTime.exchange(m_Manual);
    }
    ~PlatformBesideTheClock()
    {
        OS_ApplicationTime.exchange(m_Own);
        m_Platform.reset();
        OS_ApplicationTime.store(m_Manual);
    }

private:
    OS_Time* m_Manual;
    OS_Time* m_Own = nullptr;
    std::unique_ptr<CachePlatform> m_Platform;
};
} // namespace

TEST_F(RoomLogin, TheRoomsChatTravelsThroughTheStore)
{
    ChatProxy* store = ChatProxy::GetInstance();
    ASSERT_NE(store, nullptr);
    store->ChatProxy_SetOwnUser(ANW_ChatSender{7, W("ann"), W("Ann"), ChatText()});
    worldtest::User bob;
    m_World.user(9, bob);
    m_Room->userEnters(bob);
    m_Room->userSays(9, R"({"t":"earlier"})");
    SGC_Chat* chat = m_Chats->ChatController_CreateRoomChat(31);
    ASSERT_NE(chat, nullptr);
    AppendedWatch appended;
    appended.m_Lines = &m_Trace.m_Lines;
    EVS_Connect(chat->ChatMessageAppended, chat, &appended, appended.m_Handler, &AppendedWatch::On);
    m_Trace.Watch(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), "sound");
    m_Trace.Watch(m_Session->PairAnimChatMessageReceived, m_Session, "pair");
    m_Trace.Watch(m_Ui->PairAnimationRequest, m_Ui, "ui request");
    const auto until = [&](auto done)
    {
        return WaitUntil(
            [&]
            {
                Pump();
                return done();
            });
    };

    // The history on entry: read, silent. Its line may be decoded after the login job has ended.
    std::vector<std::string> entered = Enter();
    ASSERT_TRUE(until([&] { return chat->Chat_FindMessage(1) != nullptr; }));
    for (std::string& line : m_Trace.Take()) entered.push_back(line);
    EXPECT_EQ(entered, (std::vector<std::string>{"appended 1 0"}));
    EXPECT_EQ(Narrow(chat->Chat_FindMessage(1)->m_DisplayText), "earlier");

    // The own line: shown at once, then confirmed as one message with the server's id.
    m_Session->ChatSceneController_SendChatMessage(W(R"({"t":"hi"})"));
    EXPECT_EQ(chat->Chat_GetMessageCount(), 2);
    ASSERT_TRUE(until([&] { return chat->Chat_FindMessage(2) != nullptr; }));
    Frame();
    EXPECT_EQ(chat->Chat_GetMessageCount(), 2);
    EXPECT_EQ(Narrow(chat->Chat_FindMessage(2)->m_DisplayText), "hi");
    m_Trace.Take();

    // A scripted user's line with the sound; a whisper to someone else never arrives, one to the
    // own user does.
    m_Room->userSays(9, R"({"t":"hello"})");
    m_Room->userWhispers(9, 5, R"({"t":"not for ann"})");
    m_Room->userWhispers(9, 7, R"({"t":"psst"})");
    ASSERT_TRUE(until([&] { return chat->Chat_FindMessage(5) != nullptr; }));
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"appended 3 1", "sound ChatMessageAppended",
                                                        "appended 5 1", "sound ChatMessageAppended"}));
    EXPECT_EQ(chat->Chat_FindMessage(4), nullptr);
    EXPECT_EQ(chat->Chat_FindMessage(5)->m_ReceiverId, 7u);

    // A pair-animation request of the scripted user.
    m_Room->userWhispers(9, 7, R"({"pairanim":{"id":77}})");
    ASSERT_TRUE(until([&] { return chat->Chat_FindMessage(6) != nullptr; }));
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"appended 6 1", "sound ChatMessageAppended",
                                                        "pair 6 11 9 7 77 ", "ui request 6 9 bob 7 31"}));

    // A private line of bob to ann (no room) on the room's connection goes into the store's thread
    // with bob; written to the cache files, it comes back from them after the store is reset.
    m_Room->sendToAll(prototest::ProtocolTestServer::apiLine(0, "chat_presence_send",
                                                             {{"id", 900},
                                                              {"scene_id", 0},
                                                              {"from_id", 9},
                                                              {"from_name", "bob"},
                                                              {"to_id", 7},
                                                              {"time", 5000},
                                                              {"data", R"({"t":"just us"})"},
                                                              {"read", false}},
                                                             "e"));
    ASSERT_TRUE(until(
        [&]
        {
            const ChatProxy::ChatThread* thread = store->ChatProxy_FindThread(9);
            return thread && thread->entries.count(900) == 1;
        }));
    ChatProxy::ChatUser partner;
    partner.m_Id = 9;
    {
        // The cache files lie in the platform's roaming folder, in a home of their own.
        PlatformBesideTheClock platform;
        ChatProxy::ChatThread& withBob = store->ChatProxy_GetOrCreateThread(partner);
        const std::string file =
            port::kernel::NativePath(OS_FullName(store->ChatProxy_GetThreadFileName(withBob)));
        ASSERT_FALSE(file.empty());
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ASSERT_EQ(store->ChatProxy_SaveThread(withBob), 1);
        ASSERT_EQ(store->ChatProxy_SaveHeaders(), 1);
        store->ChatProxy_Reset();
        EXPECT_EQ(store->ChatProxy_FindThread(9), nullptr);
        store->ChatProxy_SetOwnUser(ANW_ChatSender{7, W("ann"), W("Ann"), ChatText()});
        store->ChatProxy_LoadHeaders();
        ASSERT_NE(store->ChatProxy_FindThread(9), nullptr);
        ChatProxy::ChatThread& cached = store->ChatProxy_GetOrCreateThread(partner);
        store->ChatProxy_LoadThread(cached);
        ASSERT_EQ(cached.entries.count(900), 1u);
        EXPECT_EQ(Narrow(cached.entries.at(900).data), R"({"t":"just us"})");
        EXPECT_EQ(cached.entries.at(900).senderId, 9u);
        EXPECT_EQ(Narrow(cached.partner.m_Name), "bob");
    }
    appended.m_Handler.Handler_DisconnectAll();
}
