// Room chat lines: the three senders and the history request as lines in the room session's queue,
// the own echo in the room's chat session, and the one handler of every room line fed as the
// private-chat store feeds it (Marshaler_DeliverChatLine): ignored senders, unhandled kinds, typing
// notices, a missing session, the sound rules and the pair-animation events.
#include "chat/chat_world.h"
#include "chat/room_session_world.h"

#include "platform/os_global_events.h"
#include "presence/sgp_roster.h"
#include "support/protocol_test_server.h"

#include <nlohmann/json.hpp>

namespace
{
using M = SGC_ChatMessage;

// "appended <message id> <notify>" into the trace's lines, in firing order.
class AppendWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(AppendWatch, "AppendWatch", RTTI_Node)

public:
    // A record without a message is logged with id 0 instead of being dereferenced.
    void On(const EVS_RecordT<SGC_ChatMessage*, int32_t>& r)
    {
        m_Lines->push_back("appended " + std::to_string(r.Arg<0>() ? r.Arg<0>()->m_MessageId : 0) + " " +
                           std::to_string(r.Arg<1>()));
    }
    // Not owned. SetUp points it at the trace's list before connecting the handler, because On()
    // writes through it unchecked.
    std::vector<std::string>* m_Lines = nullptr;
    EVS_HandlerTemplate<AppendWatch> m_Handler;
};

// Puts a logged-in room session for scene 31 next to ChatWorld's presence client. Feed() gives it
// server lines, Calls() reads what it queued, Deliver() hands it chat lines, and the effects are
// read from m_Trace and Stored().
class RoomChatLines : public ChatWorld
{
protected:
    void SetUp() override
    {
        // The connection classes' log switches, before anything reads them.
        ConnectionLogSwitches();
        // A failed ASSERT in the base set-up only leaves that function. The macro stops this one
        // too, before it uses members that were never made.
        ASSERT_NO_FATAL_FAILURE(ChatWorld::SetUp());
        // The presence clock: 1700000000 s.
        m_Presence->m_ServerClock = 1700000000000;
        // Ties the server time above to the present local reading, so the session's time runs on
        // from 1700000000000 ms. Requests and echoes carry it in seconds, as 1700000000.
        m_Presence->m_LocalClockAtSync = SGP_PresenceController::Presence_GetLocalClockMs();
        m_Room = Make<SGD_ChatSceneController>(u"data.template.chatscenecontroller", u"controller");
        ASSERT_NE(m_Room, nullptr);
        // Must be set before Marshaler_Connect, so that the connection is made on the in-memory
        // transport.
        m_Room->Marshaler_SetTransportFactory(
            [](const ChatText&, uint16_t)
            { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); });
        m_Room->ChatSceneController_Reset();
        m_Room->Marshaler_Connect(ChatText(u"room.test"), ChatText(u"5000"), 0);
        m_Room->m_LoggedIn = 1;
        // The scene comes first: its id 31 is the scene_id of the calls below and the id that the
        // room chat is created for.
        Feed("sceu id=31 name=Lounge oid=8 dx=12 dy=14 pu=0");
        Feed("usru id=7 n=ann dname=Ann");
        Feed("usru id=9 n=bob dname=Bobby acg=2");
        Feed("usru id=10 n=cid dname=Cid acg=4 acp=1");
        // c=6 comes back as m_NameColour 6 on bob's stored line, and acg=2 from his user line as
        // m_SenderRole 2.
        Feed("sjob id=9 r=put c=6 t=\"\" pm=3");
        m_Chat = m_Chats->ChatController_CreateRoomChat(31);
        ASSERT_NE(m_Chat, nullptr);
        m_Appended.m_Lines = &m_Trace.m_Lines;
        EVS_Connect(m_Chat->ChatMessageAppended, m_Chat, &m_Appended, m_Appended.m_Handler, &AppendWatch::On);
        m_Trace.Watch(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), "sound");
        m_Trace.Watch(m_Room->PairAnimChatMessageReceived, m_Room, "pair");
        m_Trace.Watch(m_Ui->PairAnimationRequest, m_Ui, "ui request");
        // The typing and received events sit on the user nodes, so only these three senders can
        // produce such lines. Sender 11 has no node here, and its rows expect none.
        for (int32_t id : {7, 9, 10})
        {
            SGD_User* user = m_Room->ChatSceneController_GetUser(id);
            ASSERT_NE(user, nullptr);
            m_Trace.Watch(user->TypingNotificationReceived, user, "typing " + std::to_string(id));
            m_Trace.Watch(user->ChatMessageReceived, user, "received " + std::to_string(id));
        }
        // Drops whatever the set-up itself raised, so that a test starts with an empty trace.
        m_Trace.Take();
    }
    void TearDown() override
    {
        // Done while the chat still exists; ChatWorld::TearDown takes the tree apart afterwards.
        m_Appended.m_Handler.Handler_DisconnectAll();
        // TearDown also runs after a SetUp that stopped early, when m_Room may still be null.
        if (m_Room) m_Room->ChatSceneController_Reset();
        ChatWorld::TearDown();
    }
    void Feed(const std::string& line) { m_Room->ProcessMessage(W(line)); }
    // The queued api calls: name, flag and body.
    struct Call
    {
        std::string name, flag;
        nlohmann::json body;
    };
    // Takes the queued lines and keeps the api ones: word 2 is the name, word 3 the quoted JSON
    // body and word 4, if present, the flag. Other or shorter lines are passed over.
    std::vector<Call> Calls()
    {
        std::vector<Call> out;
        for (const std::string& line : RoomQueueAccess::Take(*m_Room))
        {
            const std::vector<std::string> words = prototest::Words(line);
            if (words.size() < 4 || words[0] != "api") continue;
            // With exceptions off, an unreadable body becomes a discarded value, which the
            // is_object() check in the test then reports.
            out.push_back({words[2], words.size() > 4 ? words[4] : "",
                           nlohmann::json::parse(prototest::Unquote(words[3]), nullptr, false)});
        }
        return out;
    }
    // Hides ChatWorld::Deliver, which appends to the chat directly. This one enters through the
    // room's handler, so the ignore, sound and event rules apply. Senders other than 9 and 10 are
    // named "x", as the ui request line of row 507 shows.
    void Deliver(uint64_t id, int64_t from, int32_t to, const std::string& data, int32_t read, int32_t notify)
    {
        ANW_ChatSender sender;
        sender.m_Id = from;
        sender.m_Name = W(from == 9 ? "bob" : from == 10 ? "cid" : "x");
        m_Room->Marshaler_DeliverChatLine(id, &sender, to, 1700000100, W(data), read, notify);
    }
    // List 0 holds the delivered messages, named by message id; list 1 holds the local echoes,
    // named by transaction id.
    std::vector<std::string> Stored(int32_t which)
    {
        return Names(m_Chat->Chat_GetMessageList(which));
    }

    SGD_ChatSceneController* m_Room = nullptr;
    SGC_Chat* m_Chat = nullptr;
    AppendWatch m_Appended;
};
} // namespace

TEST_F(RoomChatLines, SendersQueueTheCallAndShowTheLineAtOnce)
{
    struct Case
    {
        const char* what;
        std::function<void()> send;
        // The receiver expected from the texts. Only the first one counts: " x12" followed by "5"
        // gives 12. An empty list gives 0, the same as a line to the room.
        int64_t toid;
        const char* data;
    } cases[] = {
        {"room", [&] { m_Room->ChatSceneController_SendChatMessage(W(R"({"t":"hi"})")); }, 0, R"({"t":"hi"})"},
        {"whisper -12", [&] { m_Room->ChatSceneController_SendChatMessageTo({W("-12")}, W(R"({"t":"a"})")); }, -12,
         R"({"t":"a"})"},
        {"whisper x12", [&] { m_Room->ChatSceneController_SendChatMessageTo({W(" x12"), W("5")}, W(R"({"t":"b"})")); },
         12, R"({"t":"b"})"},
        {"no receiver", [&] { m_Room->ChatSceneController_SendChatMessageTo({}, W(R"({"t":"c"})")); }, 0,
         R"({"t":"c"})"},
        {"pair animation",
         [&]
         {
             const int32_t receiver = 9;
             m_Room->ChatSceneController_SendPairAnimation(&receiver, 77);
         },
         9, R"({"pairanim":{"id":77}})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.send();
        const std::vector<Call> calls = Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "chat_scene_send");
        EXPECT_EQ(calls[0].flag, "e");
        const nlohmann::json& body = calls[0].body;
        ASSERT_TRUE(body.is_object());
        EXPECT_EQ(body.value("scene_id", 0), 31);
        EXPECT_EQ(body.value("from_id", 0), 7);
        // The fallback 99 makes a missing toid fail even in the rows that expect 0.
        EXPECT_EQ(body.value("toid", int64_t(99)), c.toid);
        EXPECT_EQ(body.value("time", int64_t(0)), 1700000000);
        // The chat data travels as JSON text inside the JSON body, so it is parsed a second time.
        // Comparing parsed values leaves key order and spacing out of it.
        EXPECT_EQ(nlohmann::json::parse(body.value("data", std::string())), nlohmann::json::parse(c.data));
        // The echo: a local message named by the transaction id, the sound, the own node's event.
        const std::vector<std::string> local = Stored(1);
        ASSERT_FALSE(local.empty());
        // No confirmation arrives in this test, so earlier echoes stay in the list and the newest
        // is at the back. Its name equals the call's txn_id, which links the echo to the request.
        EXPECT_EQ(local.back(), std::to_string(body.value("txn_id", int64_t(0))));
        SGC_ChatMessage* echo = SGC_Chat::Chat_FindListMessage(m_Chat->Chat_GetMessageList(1), MOS_StringTemp(W(local.back())));
        ASSERT_NE(echo, nullptr);
        EXPECT_EQ(echo->m_SenderId, 7u);
        EXPECT_EQ(Narrow(echo->m_SenderName), "ann");
        // The message keeps the receiver unsigned, so -12 is compared as 18446744073709551604.
        EXPECT_EQ(echo->m_ReceiverId, uint64_t(c.toid));
        EXPECT_EQ(echo->m_SceneId, 31u);
        EXPECT_EQ(echo->m_Time, 1700000000u);
        // The echo is appended with notify 0, yet the sound and the own user's event follow.
        EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"appended " + local.back() + " 0", "sound ChatMessageAppended",
                                                            "received 7"}))
            << "own echo of a request raises no pair-animation event";
    }
    // Empty data: nothing at all.
    m_Room->ChatSceneController_SendChatMessage(ChatText());
    m_Room->ChatSceneController_SendChatMessageTo({W("5")}, ChatText());
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(m_Trace.Take().empty());
}

TEST_F(RoomChatLines, ReceiverTextsAreReadAsNumbers)
{
    // Characters ahead of the digits are skipped and reading ends at the next non-digit, so "4a2"
    // gives 4. A minus counts in "-12" but not in "--7" or "-x5". Without digits the result is 0,
    // and a number too large is held at INT32_MAX.
    const std::pair<const char*, int32_t> cases[] = {{"-12", -12}, {"x12", 12}, {"", 0},   {"  --7", 7},
                                                     {"-x5", 5},   {"abc", 0},  {"4a2", 4}, {"99999999999", INT32_MAX}};
    for (const auto& [text, value] : cases) EXPECT_EQ(SGD_ChatSceneController::ChatSceneController_ReadReceiver(W(text)), value) << text;
}

TEST_F(RoomChatLines, HistoryRequestAsksForTheRoomFromTimeZero)
{
    m_Room->ChatSceneController_RequestChatHistory();
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "chat_scene_get_history");
    EXPECT_EQ(calls[0].flag, "e");
    // Comparing the dumped text also rules out extra fields. The library sorts object keys, so
    // min_time stands before scene_id whatever order they were set in.
    EXPECT_EQ(calls[0].body.dump(), R"({"min_time":0,"scene_id":31})");
}

TEST_F(RoomChatLines, HandlerStepsForEachKindOfLine)
{
    // Bob (acg 2) and Cid (acg 4) are ignored; 11 is not in the room.
    SGP_Roster* roster = m_Presence->Presence_GetRoster();
    ASSERT_NE(roster, nullptr);
    for (int32_t id : {9, 10})
    {
        roster->Roster_AddMutualBuddy(id, W("u"), ChatText(), ChatText());
        // Relation 3 is what makes these two ignored. The entry has to be added first, because the
        // result of the search is used unchecked.
        SGP_Roster::Roster_FindBuddy(roster, id)->m_Relation = 3;
    }
    struct Case
    {
        const char* what;
        uint64_t id;
        int64_t from;
        int32_t to;
        const char* data;
        // In this table the sound is expected only in rows with notify 1. With notify 0 a line is
        // stored and announced as appended, whether it was read or not.
        int32_t read, notify;
        std::vector<std::string> events;
        // Null means that the log is not looked at for this row, not that it has to be empty.
        const char* log;
    } cases[] = {
        {"ignored, acg 2 kept", 501, 9, 0, R"({"t":"hey"})", 0, 1,
         {"appended 501 1", "sound ChatMessageAppended", "received 9"}, nullptr},
        {"ignored, acg 4 dropped", 502, 10, 0, R"({"t":"hey"})", 0, 1, {}, nullptr},
        {"unhandled kind", 503, 11, 0, R"({"zzz":1})", 0, 1, {}, R"(unhandled message type for: {"zzz":1})"},
        {"typing", 504, 7, 9, R"({"info":"typi"})", 0, 1, {"typing 7 9"}, nullptr},
        {"read history entry", 505, 11, 0, R"({"t":"old"})", 1, 0, {"appended 505 0"}, nullptr},
        {"unread, not notified", 506, 11, 0, R"({"t":"new"})", 0, 0, {"appended 506 0"}, nullptr},
        {"pair request of another", 507, 11, 7, R"({"pairanim":{"id":77}})", 0, 1,
         {"appended 507 1", "sound ChatMessageAppended", "pair 507 11 11 7 77 ", "ui request 507 11 x 7 31"}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared per row, so that a warning left by an earlier line cannot satisfy this row's
        // check.
        m_Log.m_Lines.clear();
        Deliver(c.id, c.from, c.to, c.data, c.read, c.notify);
        EXPECT_EQ(m_Trace.Take(), c.events);
        if (c.log)
        {
            EXPECT_TRUE(m_Log.Has(c.log));
        }
    }
    // 502 was dropped with its ignored sender, 503 was of an unhandled kind, and 504 was a typing
    // notice, which is passed on but not stored.
    EXPECT_EQ(Stored(0), (std::vector<std::string>{"501", "505", "506", "507"}));
    // The stored sender values: acg, acp equal to 1, the room rights of "sjob".
    SGC_ChatMessage* bob = m_Chat->Chat_FindMessage(501);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->m_SenderRole, 2);
    EXPECT_EQ(bob->m_NameColour, 6);

    // The answer to the request updates it in place: no sound.
    Deliver(507, 7, 11, R"({"pairanim":{"id":77},"anim_reply":{"id":1}})", 0, 1);
    // An update is still announced as appended under the old id. The answer may raise other events
    // as well, so the checks look for single lines instead of comparing the whole list.
    const std::vector<std::string> update = m_Trace.Take();
    EXPECT_NE(std::find(update.begin(), update.end(), "appended 507 1"), update.end()) << Join(update);
    for (const std::string& e : update) EXPECT_NE(e, "sound ChatMessageAppended");

    // Without the room's chat session nothing is stored.
    m_Log.m_Lines.clear();
    // Moves the session to scene 32. A chat was created for 31 only, so the next line finds none,
    // although m_Chat itself still exists.
    Feed("sceu id=32 name=Other oid=8 dx=12 dy=14 pu=0");
    Deliver(508, 11, 0, R"({"t":"lost"})", 0, 1);
    EXPECT_TRUE(m_Trace.Take().empty());
    EXPECT_TRUE(m_Log.Has("no chat data found"));
}
