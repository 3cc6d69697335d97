// A room entry with the private-chat store decoding the room's api lines: the history said before
// the entry arrives read and silent, the own line shows at once and is confirmed by the server's id
// as one message, a scripted user's line arrives with the sound, a whisper reaches only its
// receiver, and a pair-animation request of a scripted user raises both of its events.
#include "chat/room_login_world.h"

#include "platform/os_global_events.h"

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
    const auto until = [&](auto done) { return WaitUntil([&] { Pump(); return done(); }); };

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
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"appended 3 1", "sound ChatMessageAppended", "appended 5 1",
                                                        "sound ChatMessageAppended"}));
    EXPECT_EQ(chat->Chat_FindMessage(4), nullptr);
    EXPECT_EQ(chat->Chat_FindMessage(5)->m_ReceiverId, 7u);

    // A pair-animation request of the scripted user.
    m_Room->userWhispers(9, 7, R"({"pairanim":{"id":77}})");
    ASSERT_TRUE(until([&] { return chat->Chat_FindMessage(6) != nullptr; }));
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"appended 6 1", "sound ChatMessageAppended",
                                                        "pair 6 11 9 7 77 ", "ui request 6 9 bob 7 31"}));
    appended.m_Handler.Handler_DisconnectAll();
}
