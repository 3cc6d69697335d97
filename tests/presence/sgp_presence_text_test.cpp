// Received private lines: the presence client's one handler fed as the private-chat store feeds it
// (Marshaler_DeliverChatLine) and by the local echo of the own sending, with the real chat-data
// decoder, chat controller, sessions and private-chat store behind it.
#include "chat/chat_world.h"

#include "net/net_transport_client_ipw_txt.h"
#include "platform/os_global_events.h"
#include "presence/sgp_roster.h"
#include "protocol/anw_protocol_line.h"
#include "support/presence_test_server.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

namespace
{
// "appended <message id> <notify>" into the trace's lines, in firing order.
class AppendedWatch : public RTTI_Node
{
    RTTI_DECLARE_CLASS_INLINE(AppendedWatch, "AppendedWatch", RTTI_Node)

public:
    void On(const EVS_RecordT<SGC_ChatMessage*, int32_t>& r)
    {
        // A null message is written as id 0, so a bad event turns up as a mismatch in the trace
        // instead of a crash in the handler.
        m_Lines->push_back("appended " + std::to_string(r.Arg<0>() ? r.Arg<0>()->m_MessageId : 0) + " " +
                           std::to_string(r.Arg<1>()));
    }
    // Borrowed and used without a check, so it must be set before the handler is connected. SetUp
    // points it at the trace's own vector, which puts these lines in one sequence with the watched
    // events.
    std::vector<std::string>* m_Lines = nullptr;
    EVS_HandlerTemplate<AppendedWatch> m_Handler;
};

// User 7, "ann", is the own user; 9 (Bob) and 10 (Cid) are mutual buddies, and the session of 7
// and 9 exists before a line arrives. The watches write into m_Trace, and a test reads them with
// Take, which also empties the trace for the next step.
class PrivateLines : public ChatWorld
{
protected:
    void SetUp() override
    {
        ConnectionLogSwitches();
        // A fatal assertion in the base's SetUp would only leave that function; the macro ends
        // this one too, before it uses members that were not built.
        ASSERT_NO_FATAL_FAILURE(ChatWorld::SetUp());
        m_Switches.m_Values["-SGP_PresenceController"] = "w,e";
        // The replaced source is kept and put back after the class has read its switch, so "w,e"
        // holds for this class's reading alone. The log texts expected below depend on it.
        OS_LogSwitchSource* switches = OS_SetLogSwitchSource(&m_Switches);
        SGP_PresenceController::GetStaticClass()->Class_ReadLogSwitch();
        OS_SetLogSwitchSource(switches);
        // The clock pair is fixed so that the time of a locally echoed line can be foretold.
        // Delivered lines carry their own time, 100 seconds later, so the two cannot be confused.
        m_Presence->m_ServerClock = 1700000000000;
        m_Presence->m_LocalClockAtSync = SGP_PresenceController::Presence_GetLocalClockMs();
        m_Presence->Presence_SetSignUpLinks({W("www.example.org/signup"), W("www.example.org/register"),
                                             W("join.example.org/signup"), W("join.example.org/register")});
        SGP_Roster* roster = m_Presence->Presence_GetRoster();
        ASSERT_NE(roster, nullptr);
        roster->Roster_AddMutualBuddy(9, W("bob"), ChatText(), W("Bobby"));
        roster->Roster_AddMutualBuddy(10, W("cid"), ChatText(), W("Cid"));
        m_Bob = SGP_Roster::Roster_FindBuddy(roster, 9);
        ASSERT_NE(m_Bob, nullptr);
        // The two values differ on purpose: message 601 must carry 2 as m_SenderRole and 1 as
        // m_Highlight, so a swap of the two fields would show.
        m_Bob->m_Acg = 2;
        m_Bob->m_Acp = 1;
        // Created before any delivery because the append event belongs to the session object. A
        // session the client opens itself, as for a new buddy, has no such watch and leaves no
        // "appended" line.
        m_Chat = m_Chats->ChatController_CreateChat({7, 9});
        ASSERT_NE(m_Chat, nullptr);
        m_Appended.m_Lines = &m_Trace.m_Lines;
        EVS_Connect(m_Chat->ChatMessageAppended, m_Chat, &m_Appended, m_Appended.m_Handler, &AppendedWatch::On);
        m_Trace.Watch(OS_GlobalEvents::GetInstance()->RequestSound, OS_GlobalEvents::GetInstance(), "sound");
        m_Trace.Watch(m_Presence->ChatMessageReceived, m_Presence.get(), "controller received");
        m_Trace.Watch(m_Ui->PairAnimationRequest, m_Ui, "ui request");
        // The id in the label tells whose event fired; what follows it is the event's own
        // argument. "typing 9 7" is thus Bob's event with receiver 7, while "received 9" is Bob's
        // event without an argument.
        for (SGD_User* user : {m_Presence->Presence_GetUser(), m_Bob})
        {
            const std::string id = std::to_string(user->m_UserId);
            m_Trace.Watch(user->TypingNotificationReceived, user, "typing " + id);
            m_Trace.Watch(user->ChatMessageReceived, user, "received " + id);
        }
        m_Trace.Take();
    }
    void TearDown() override
    {
        // Disconnected before the base takes its world down, so that nothing fired during that can
        // still reach the watch.
        m_Appended.m_Handler.Handler_DisconnectAll();
        ChatWorld::TearDown();
    }
    // Hands over one line as the store would. The sender record lives on this stack frame, so it
    // is valid for the length of the call. The time is the same for each line, and tests tell
    // lines apart by id.
    void Deliver(uint64_t id, int64_t from, const char* name, int32_t to, const std::string& data, int32_t read,
                 int32_t notify)
    {
        ANW_ChatSender sender;
        sender.m_Id = from;
        sender.m_Name = W(name);
        m_Presence->Marshaler_DeliverChatLine(id, &sender, to, 1700000100, W(data), read, notify);
    }
    // List 0 holds the lines that were delivered, list 1 the local echoes of the own sending, as
    // the tests below read them.
    std::vector<std::string> Stored(SGC_Chat* chat, int32_t which) { return Names(chat->Chat_GetMessageList(which)); }

    SGD_User* m_Bob = nullptr;
    SGC_Chat* m_Chat = nullptr;
    AppendedWatch m_Appended;
};
} // namespace

// The rows share one session and build up its list, so each needs an id of its own: a repeated id
// updates the stored message instead of adding one, as the second delivery of 609 shows at the
// end.
TEST_F(PrivateLines, EachKindOfLineIsStoredAndAnnouncedByItsRules)
{
    struct Case
    {
        const char* what;
        uint64_t id;
        int64_t from;
        const char* name;
        int32_t to;
        const char* data;
        int32_t read, notify;
        // Compared whole and in firing order; an empty list means that nothing may fire. In the
        // rows the sound needs notify 1, and the controller's event needs an unread text: 601 and
        // 603 have it, 602 with read 1 does not, and the unread pair request 609 raises the UI
        // request in its place.
        std::vector<std::string> events;
        // Null means that the log is not looked at, not that it must be empty.
        const char* log;
    } cases[] = {
        {"unread, notified", 601, 9, "bob", 7, R"({"t":"hi"})", 0, 1,
         {"appended 601 1", "sound ChatMessageAppended", "received 9", "controller received 9"}, nullptr},
        {"history line", 602, 9, "bob", 7, R"({"t":"old"})", 1, 0, {"appended 602 0", "received 9"}, nullptr},
        {"unread, not notified", 603, 9, "bob", 7, R"({"t":"new"})", 0, 0,
         {"appended 603 0", "received 9", "controller received 9"}, nullptr},
        {"own line delivered back", 604, 7, "ann", 9, R"({"t":"mine"})", 1, 0, {"appended 604 0", "received 7"},
         nullptr},
        {"typing", 605, 9, "bob", 7, R"({"info":"typi"})", 0, 1, {"typing 9 7"}, nullptr},
        {"typing of a stranger without name", 606, 77, "", 7, R"({"info":"typi"})", 0, 1, {}, nullptr},
        {"stranger without name", 607, 77, "", 7, R"({"t":"hi"})", 0, 1, {},
         "could not find user data. sender id = 77, sender name = , msg = hi"},
        {"unknown kind", 608, 9, "bob", 7, R"({"zzz":1})", 0, 1, {}, "unhandled message type"},
        {"pair request of another", 609, 9, "bob", 7, R"({"pairanim":{"id":77}})", 0, 1,
         {"appended 609 1", "sound ChatMessageAppended", "received 9", "ui request 609 9 bob 7 0"}, nullptr},
        {"pair request read", 610, 9, "bob", 7, R"({"pairanim":{"id":78}})", 1, 0, {"appended 610 0", "received 9"},
         nullptr},
        {"between two other users", 611, 9, "bob", 10, R"({"t":"psst"})", 0, 1, {},
         "illegal chat message received (id mismatch)"},
        {"between two other users, typing", 612, 9, "bob", 10, R"({"info":"typi"})", 0, 1, {"typing 9 10"}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied for each row, so that a text logged by an earlier row cannot satisfy this one's
        // check.
        m_Log.m_Lines.clear();
        Deliver(c.id, c.from, c.name, c.to, c.data, c.read, c.notify);
        EXPECT_EQ(m_Trace.Take(), c.events);
        if (c.log)
        {
            EXPECT_TRUE(m_Log.Has(c.log)) << Join(m_Log.m_Lines);
        }
    }
    // Only the lines of the own user and Bob, in the session of the two; no session for 9 and 10.
    EXPECT_EQ(Stored(m_Chat, 0), (std::vector<std::string>{"601", "602", "603", "604", "609", "610"}));
    EXPECT_EQ(m_Chats->ChatController_FindChat({9, 10}, 0), nullptr);
    EXPECT_EQ(m_Chats->ChatController_FindChat({7}, 1), nullptr);
    SGC_ChatMessage* first = m_Chat->Chat_FindMessage(601);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Type, SGC_ChatMessage::MT_TEXT);
    EXPECT_EQ(Narrow(first->m_DisplayText), "hi");
    EXPECT_EQ(first->m_SenderId, 9u);
    EXPECT_EQ(first->m_ReceiverId, 7u);
    EXPECT_EQ(first->m_SceneId, 0u);
    EXPECT_EQ(first->m_Time, 1700000100u);
    EXPECT_EQ(first->m_SenderRole, 2);
    EXPECT_EQ(first->m_Highlight, 1u);

    // The answer to Bob's request updates it in place: the session's event, no sound.
    Deliver(609, 9, "bob", 7, R"({"pairanim":{"id":77},"anim_reply":{"id":1}})", 0, 1);
    const std::vector<std::string> update = m_Trace.Take();
    // Searched rather than compared whole, since the answer may raise other events too. What
    // matters is that the append event fires again for the same id and that the sound stays away.
    EXPECT_NE(std::find(update.begin(), update.end(), "appended 609 1"), update.end()) << Join(update);
    for (const std::string& e : update) EXPECT_NE(e, "sound ChatMessageAppended");
    EXPECT_EQ(m_Chat->Chat_FindMessage(609)->m_Type, SGC_ChatMessage::MT_PAIR_ANIM_ACCEPTED);
    // Still six: the second delivery of 609 changed the type of the stored message and added none.
    EXPECT_EQ(Stored(m_Chat, 0).size(), 6u);
}

TEST_F(PrivateLines, LocalEchoSoundsAndFiresOnlyTheOwnUsersEvent)
{
    m_Presence->Presence_SendTextMessage(9, W(R"({"t":"yo"})"));
    // The echo's id is made on sending and not known beforehand, so it is read from list 1 and
    // then used to build the expected trace.
    const std::vector<std::string> local = Stored(m_Chat, 1);
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"appended " + local[0] + " 0", "sound ChatMessageAppended", "received 7"}));
    SGC_ChatMessage* echo = SGC_Chat::Chat_FindListMessage(m_Chat->Chat_GetMessageList(1), MOS_StringTemp(W(local[0])));
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->m_SenderId, 7u);
    EXPECT_EQ(echo->m_ReceiverId, 9u);
    // Derived from the fixed server clock: 1700000000000 milliseconds divided by 1000.
    EXPECT_EQ(echo->m_Time, 1700000000u);
}

// The own user is the sender of both lines, so the name in the payload has to be the partner's,
// found through the receiver. "Bobby" is Bob's display name; "bob" or "ann" would mean that the
// wrong field or the wrong user was read.
TEST_F(PrivateLines, OwnPairAnimationAnswerNamesTheReceiverByDisplayName)
{
    m_Trace.Watch(m_Ui->PairAnimationAccepted, m_Ui, "ui accepted");
    Deliver(701, 7, "ann", 9, R"({"pairanim":{"id":77}})", 1, 0);
    // Drops the events of the request, so that the "ui accepted" line found below can only come
    // from the answer.
    m_Trace.Take();
    Deliver(701, 7, "ann", 9, R"({"pairanim":{"id":77},"anim_reply":{"id":1}})", 1, 0);
    const std::vector<std::string> events = m_Trace.Take();
    // rfind with position 0 tests whether the line starts with the label, without searching the
    // rest of it.
    const auto accepted = std::find_if(events.begin(), events.end(),
                                       [](const std::string& e) { return e.rfind("ui accepted ", 0) == 0; });
    ASSERT_NE(accepted, events.end()) << Join(events);
    // "ui accepted " is 12 characters long, so the JSON payload starts at index 12. The false
    // argument turns parse exceptions off.
    const nlohmann::json payload = nlohmann::json::parse(accepted->substr(12), nullptr, false);
    EXPECT_EQ(payload.value("name", std::string()), "Bobby");
}

// The counterpart of row 607: there the stranger's name is empty and the line is dropped with a
// log entry, here the name lets the client make a buddy and open the session of 7 and 78.
TEST_F(PrivateLines, NamedStrangerBecomesAMutualBuddyAndIsStored)
{
    Deliver(801, 78, "zed", 7, R"({"t":"hello"})", 0, 1);
    SGD_User* zed = SGP_Roster::Roster_FindBuddy(m_Presence->Presence_GetRoster(), 78);
    ASSERT_NE(zed, nullptr);
    EXPECT_EQ(Narrow(zed->m_Name), "zed");
    SGC_Chat* chat = m_Chats->ChatController_FindChat({7, 78}, 1);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(Stored(chat, 0), (std::vector<std::string>{"801"}));
    // No "appended" and no "received 78" is expected, because the fixture watches the session with
    // Bob and the users 7 and 9. The sound and the controller's event are watched on shared
    // objects and therefore show.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"sound ChatMessageAppended", "controller received 78"}));
}

// A word that holds a link is replaced as a whole, whatever its case: in 901 the scheme before the
// link and "?x=1" behind it go too, while the double space after "now" stays. In 903 the space
// splits the address, and neither half matches.
TEST_F(PrivateLines, SignUpLinksAreReplacedWordByWordInOtherUsersText)
{
    struct Case
    {
        uint64_t id;
        int64_t from;
        const char* text;
        const char* stored;
    } cases[] = {
        {901, 9, "see HTTPS://Www.Example.org/SignUp?x=1 now  and later", "see <Join Tarvo Land> now  and later"},
        {902, 9, "join.example.org/register join.example.org/signup", "<Join Tarvo Land> <Join Tarvo Land>"},
        {903, 9, "example.org/sign up", "example.org/sign up"},
        // The own text is not filtered.
        {904, 7, "www.example.org/signup", "www.example.org/signup"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The JSON library does the quoting, so a row can hold any text without escaping it by
        // hand.
        const nlohmann::json data = {{"t", c.text}};
        // The receiver is the other one of 7 and 9, which keeps each row in m_Chat whichever side
        // sends.
        Deliver(c.id, c.from, c.from == 7 ? "ann" : "bob", c.from == 7 ? 9 : 7, data.dump(), 1, 0);
        SGC_ChatMessage* message = m_Chat->Chat_FindMessage(c.id);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(Narrow(message->m_DisplayText), c.stored);
    }
}

TEST_F(PrivateLines, HostileDeliveriesAreRejectedOrStoredWithoutHarm)
{
    const std::string big(64 * 1024, 'a');
    struct Case
    {
        const char* what;
        std::string data;
        // Tells whether a message with the row's id must be in the session afterwards. A pair
        // request whose id is text is still stored, while the animation kind and data that is no
        // JSON object are not.
        bool stored;
    } cases[] = {
        {"64 KiB text", nlohmann::json{{"t", big}}.dump(), true},
        {"broken JSON", R"({"t":"hi")", false},
        {"not an object", "[1,2,3]", false},
        {"empty", "", false},
        {"animation kind", R"({"anim":"wave"})", false},
        {"pair id as text", R"({"pairanim":{"id":"x"}})", true},
    };
    // Raised before each use, so the six rows take 1001 to 1006 and stay clear of the ids 2000 and
    // 2001 below.
    uint64_t id = 1000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Deliver(++id, 9, "bob", 7, c.data, 0, 1);
        EXPECT_EQ(m_Chat->Chat_FindMessage(id) != nullptr, c.stored);
    }
    // No sender record, or an id beyond the roster's range: nothing stored, nothing fired.
    m_Trace.Take();
    // Called directly, because Deliver has no way to pass a null sender.
    m_Presence->Marshaler_DeliverChatLine(2000, nullptr, 7, 1, W(R"({"t":"x"})"), 0, 1);
    // The cast comes before the shift, since shifting a 32-bit int by 40 is undefined. The id is
    // 1099511627776; cut to 32 bits it would become 0.
    Deliver(2001, int64_t(1) << 40, "huge", 7, R"({"t":"x"})", 0, 1);
    EXPECT_TRUE(m_Trace.Take().empty());
    EXPECT_EQ(m_Chat->Chat_FindMessage(2000), nullptr);
    EXPECT_EQ(m_Chat->Chat_FindMessage(2001), nullptr);
}

// The other tests call the handler themselves; here the line travels from the test server through
// the real text transport, and the result must equal that of the "unread, notified" row.
TEST_F(PrivateLines, LinePushedByThePresenceTestServerLandsInTheSession)
{
    // The server is given the client's default message key, so that both ends work with the same
    // one.
    prototest::PresenceTestServer server{std::string(ANW_GetDefaultMessageKey())};
    prototest::PresenceTestServer::Login login;
    login.id = "7";
    login.name = "ann";
    server.setLogin(login);
    server.setChatUser(9, "bob", "Bobby");
    const std::string address = server.address();
    // The old connection is closed and the factory set before the new connect, so that this
    // connection runs over the real transport.
    m_Presence->Marshaler_Disconnect(1);
    m_Presence->Marshaler_SetTransportFactory(&NET_Transport_Client_IPW_Txt::Transport_Create);
    // The port is what follows the last colon of the address, so an earlier colon in it does no
    // harm.
    m_Presence->Marshaler_Connect(W("127.0.0.1"), W(address.substr(address.rfind(':') + 1)), 0);
    // Drives the client by hand: each round runs one heartbeat and then asks the condition. The
    // limit is 20 seconds of real time on a clock that cannot be set back, and running out returns
    // false, which the assertions turn into a failure.
    const auto until = [&](const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            m_Presence->Heartbeat(25.0f);
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    };
    ASSERT_TRUE(until([&] { return !m_Presence->Presence_GetSessionKey().StringMemory_IsEmpty(); }));
    // The login mark is set by hand once the session key is there, and the events of connecting
    // are then dropped, so the last trace holds the pushed line alone.
    m_Presence->m_LoggedIn = 1;
    m_Trace.Take();

    const nlohmann::json line = server.addChatLine(9, 7, R"({"t":"from afar"})", true);
    // The server chooses the id. The 0 returned when the field is missing is caught by the next
    // assertion.
    const uint64_t id = line.value("id", uint64_t(0));
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(until([&] { return m_Chat->Chat_FindMessage(id) != nullptr; }));
    EXPECT_EQ(Narrow(m_Chat->Chat_FindMessage(id)->m_DisplayText), "from afar");
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"appended " + std::to_string(id) + " 1", "sound ChatMessageAppended",
                                                        "received 9", "controller received 9"}));
    // Done while the server still exists: it is a local and is destroyed when this body ends,
    // before TearDown runs.
    m_Presence->Marshaler_Disconnect(1);
}
