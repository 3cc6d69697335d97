// The worker-thread commands on a real worker job that holds the application lock: line waits
// and the connection state, the parameter reader, api calls and their transaction ids, the
// window-title countdown on a manual clock and the answers of the room-login window and the
// access-warning box raised by the test.
#include "presence/thc_command.h"

#include "presence/sgp_presence_services.h"
#include "support/log_capture.h"

#include "platform/thread_test_util.h"
#include "protocol/connection_test_support.h"
#include "support/presence_roles_stand_ins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using Text = MOS_StringT<24, 1>;

class JobThread : public THT_Thread
{
public:
    // The thread is ended in this destructor and not left to the base, because it runs this
    // class's override and uses m_Job, both of which are gone once the base destructor starts.
    ~JobThread() override
    {
        Thread_Cancel();
        Thread_WaitForEnd();
    }
    int Thread_RunCommands() override
    {
        // Set before the job is entered, since Start waits for it and must not hang on a job that
        // returns at once.
        m_Started = true;
        return m_Job(*this);
    }
    std::function<int(JobThread&)> m_Job;
    std::atomic<bool> m_Started{false};
};

// A line transport whose connection state the test sets.
class SwitchedTransport : public FakeLineTransport
{
public:
    explicit SwitchedTransport(std::atomic<int>* up) : m_Up(up) {}
    int Transport_IsConnected() override { return m_Up->load(); }
    // Borrowed from the fixture, where m_Up is declared before the connection and so outlives the
    // transport.
    std::atomic<int>* m_Up;
};

struct TitleLog
{
    static std::vector<std::string>& Titles()
    {
        // Static, so the titles outlast a test; a test that reads them has to clear them first.
        static std::vector<std::string> titles;
        return titles;
    }
    static void Post(const Text& title) { Titles().push_back(U8(title)); }
};

class WorkerCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test thread holds the application lock through the whole test, and the worker gets
        // on when it is given up. That order is what lets the jobs write plain strings the test
        // reads later.
        OS_EnterApplicationLock();
        m_Connection.Marshaler_Connect(Text(u"presence.test"), Text(u"1864"), 0);
        m_Connection.m_LoggedIn = 1;
    }
    void TearDown() override
    {
        // Ends a job that a failed assertion left waiting, before the connection it works on is
        // destroyed.
        m_Thread.Thread_Cancel();
        m_Thread.Thread_WaitForEnd();
        OS_LeaveApplicationLock();
    }
    // Starts the job and returns once it waits (it gives the lock up only inside its waits).
    void Start(std::function<int(JobThread&)> job)
    {
        // The job and the cleared mark have to be in place before the thread starts, because the
        // worker uses both. Clearing also matters for tests that start several jobs in a row: an
        // old true would let Start return too early.
        m_Thread.m_Job = std::move(job);
        m_Thread.m_Started = false;
        ASSERT_EQ(m_Thread.Thread_StartJob("command_test"), 1);
        ASSERT_TRUE(YieldUntil([&] { return m_Thread.m_Started.load(); }));
    }
    bool Finished()
    {
        // Anything but JOB_RUNNING counts as finished, so how the job went has to be read from the
        // values it left.
        return YieldUntil([&] { return m_Thread.Thread_GetJobState() != THT_Thread::JOB_RUNNING; });
    }
    // Gives the lock up before each check. Without that the worker could not move, and a condition
    // that depends on it would not come true.
    template <class F> static bool YieldUntil(F condition)
    {
        return WaitUntil(
            [&]
            {
                OS_YieldApplicationLock();
                return condition();
            });
    }
    FakeLineTransport* Transport()
    {
        // The cast holds because the factory of m_Connection makes nothing but SwitchedTransport,
        // which derives from FakeLineTransport.
        return static_cast<FakeLineTransport*>(m_Connection.Marshaler_GetTransport());
    }

    ManualClock m_Clock;
    std::atomic<int> m_Up{1};
    Queued<ANW_Connection_Presence> m_Connection{[this](const Text&, uint16_t) {
        return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<SwitchedTransport>(&m_Up));
    }};
    // Declared last and so destroyed first: its destructor waits for the worker, which may still
    // use the connection, m_Up and the clock above.
    JobThread m_Thread;
};

// A wait that names "connected" goes on when the connection drops and can still receive "hello".
// The other two end with 0 and no match, even where "hello" is among their lines.
TEST_F(WorkerCommands, OnlyALineWaitExpectingConnectedOutlivesADroppedConnection)
{
    const struct
    {
        const char16_t* expected[3];
        int result;        // of the wait once the connection dropped and "hello" arrived
        std::string match; // command then parameters
    } cases[] = {
        {{u"connected", u"notconnected", u"hello"}, 1, "hello|sv=1 pv=33"},
        {{u"hello", u"", u""}, 0, "|"},
        {{u"time", u"hello", u""}, 0, "|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(U8(Text(c.expected[0])));
        // Put up again for each row, since the row before left the connection down.
        m_Up = 1;
        std::atomic<int> result{-1};
        std::string match;
        Start(
            [&](JobThread& thread)
            {
                THC_NetWait wait(&thread);
                result = wait.NetWait_WaitForLine(&m_Connection, 5.0f, Text(c.expected[0]),
                                                  Text(c.expected[1]), Text(c.expected[2]));
                match = U8(wait.m_Command) + "|" + U8(wait.m_Parameters);
                return 1;
            });
        // Dropped once the job is waiting, so the wait itself sees the loss and not a connection
        // that was down from the start.
        m_Up = 0;
        if (c.result == 0)
        {
            ASSERT_TRUE(Finished());
        }
        // Twenty chances for the worker to end wrongly; a single look right after the drop could
        // pass before the wait had noticed it.
        for (int i = 0; i < 20; ++i) OS_YieldApplicationLock();
        EXPECT_EQ(m_Thread.Thread_GetJobState() == THT_Thread::JOB_RUNNING, c.result == 1);
        // Sent in each row. Where the wait is already over, the line must not change the result or
        // the match.
        m_Connection.ProcessMessage(W("hello sv=1 pv=33"));
        ASSERT_TRUE(Finished());
        EXPECT_EQ(result.load(), c.result);
        EXPECT_EQ(match, c.match);
        // The thread is used again by the next row and the job refers to this row's locals, so it
        // has to be over first.
        m_Thread.Thread_WaitForEnd();
    }
}

TEST_F(WorkerCommands, LineWaitMatchesExactlyAndTimesOutOnTheApplicationClock)
{
    std::atomic<int> result{-1};
    Start(
        [&](JobThread& thread)
        {
            THC_NetWait wait(&thread);
            result = wait.NetWait_WaitForLine(&m_Connection, 10.0f, Text(u"auths"));
            return 1;
        });
    // One line differs in case and one is a letter short; neither may satisfy the wait for
    // "auths".
    m_Connection.ProcessMessage(W("AUTHS rc=ok"));
    m_Connection.ProcessMessage(W("auth rc=ok"));
    // 9.9 seconds is within the limit of 10, and the 0.2 added later makes 10.1. The clock is
    // moved by hand, so the test does not wait in real time.
    m_Clock.Advance(9.9);
    OS_YieldApplicationLock();
    EXPECT_EQ(m_Thread.Thread_GetJobState(), THT_Thread::JOB_RUNNING);
    m_Clock.Advance(0.2);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(result.load(), 0);
}

// Keys match without regard to case but as whole words, so "pvx" is passed over and the first "pv"
// gives 2. A value loses its quotes and backslash escapes, and an "=" within it belongs to it. A
// key that is missing or has no "=" gives an empty text.
TEST_F(WorkerCommands, GetParameterReadsTheFirstMatchingKeyUnquoted)
{
    const struct
    {
        const char* line;
        const char16_t* key;
        const char* value;
    } cases[] = {
        {"sv=1 PV=34 key=k", u"pv", "34"},
        {"pv=33", u"PV", "33"},
        {"name=\"Anna Lee\" id=4", u"name", "Anna Lee"},
        {"a=1 pvx=9 pv=2 pv=3", u"pv", "2"},
        {"t='it\\'s' u=\"a\\\\b\"", u"t", "it's"},
        {"t='it\\'s' u=\"a\\\\b\"", u"u", "a\\b"},
        {"img=http://x/y?a=b", u"img", "http://x/y?a=b"},
        {"id=4", u"pv", ""},
        {"pv", u"pv", ""},
        {"", u"pv", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(U8(THC_NetWait::NetWait_GetParameter(W(c.line), Text(c.key))), c.value);
    }
}

TEST_F(WorkerCommands, ApiCallCompletesOnlyWithItsTransactionId)
{
    std::atomic<int> result{-1};
    std::string body, name;
    Start(
        [&](JobThread& thread)
        {
            THC_NetAPI api(&thread);
            result = api.NetAPI_Call(&m_Connection, Text(u"roster"), Text(u"{\"a\":1}"), 5.0f);
            body = U8(api.m_ReplyBody);
            name = U8(api.m_ReplyName);
            return 1;
        });
    // Read after Start, when the call has already taken its id; the counter then holds that id,
    // which both the sent line and the matching reply must carry.
    const std::string id = std::to_string(m_Connection.m_TransactionCounter);
    EXPECT_EQ(m_Connection.Queue_Take(),
              (std::vector<std::string>{"api " + id + " roster \"{\\\"a\\\":1}\" e"}));
    // A reply with the same name but another id belongs to another call, so the job has to go on
    // waiting.
    m_Connection.ProcessMessage(W("api 17 roster \"{\\\"other\\\":1}\" e"));
    OS_YieldApplicationLock();
    EXPECT_EQ(m_Thread.Thread_GetJobState(), THT_Thread::JOB_RUNNING);
    m_Connection.ProcessMessage(W("api " + id + " roster \"{\\\"mine\\\":2}\" e"));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(body, "{\"mine\":2}");
    EXPECT_EQ(name, "roster");
}

TEST_F(WorkerCommands, ApiCallOnADownConnectionAnswersNothingAndSendsNothing)
{
    m_Up = 0;
    std::atomic<int> result{-1};
    // Noted before the call, to show that a call refused on a dead connection uses up no
    // transaction id.
    const int64_t counter = m_Connection.m_TransactionCounter;
    Start(
        [&](JobThread& thread)
        {
            THC_NetAPI api(&thread);
            result = api.NetAPI_Call(&m_Connection, Text(u"roster"), Text(u"{}"), 5.0f);
            return 1;
        });
    ASSERT_TRUE(Finished());
    EXPECT_EQ(result.load(), 0);
    // Neither the connection's queue nor the transport may hold a line, so nothing goes out late
    // when the connection returns.
    EXPECT_TRUE(m_Connection.Queue_Take().empty());
    EXPECT_TRUE(Transport()->m_Sent.empty());
    EXPECT_EQ(m_Connection.m_TransactionCounter, counter);
}

TEST_F(WorkerCommands, CountdownShowsEachSecondFromNDownToOneAndEndsAfterNSeconds)
{
    TitleLog::Titles().clear();
    std::atomic<int> result{-1};
    std::atomic<double> endedAt{-1.0};
    Start(
        [&](JobThread& thread)
        {
            THC_MainTitleCountDown countdown(&thread);
            // The titles go to the log instead of a window.
            countdown.m_PostTitle = &TitleLog::Post;
            result = countdown.MainTitleCountDown_Run(Text(u"Room in "), 10);
            endedAt = OS_GetApplicationSeconds();
            return 1;
        });
    // Ten steps of 0.1 make one second. Each step is tried until the clock accepts it or the job
    // has ended; the second condition is needed because an ended countdown no longer reads the
    // clock. The bound of 12 lies beyond the expected 10, so a countdown that does not stop fails
    // below instead of looping on.
    for (int second = 0; second < 12 && m_Thread.Thread_GetJobState() == THT_Thread::JOB_RUNNING; ++second)
    {
        // Several checks within each second, none of which may post twice.
        for (int i = 0; i < 10; ++i)
            YieldUntil([&]
                       { return m_Clock.AdvanceAfterRead(0.1) || m_Thread.Thread_GetJobState() != THT_Thread::JOB_RUNNING; });
    }
    ASSERT_TRUE(Finished());
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(TitleLog::Titles(),
              (std::vector<std::string>{"Room in 10", "Room in 9", "Room in 8", "Room in 7", "Room in 6",
                                        "Room in 5", "Room in 4", "Room in 3", "Room in 2", "Room in 1"}));
    // The tolerance covers one step of 0.1 and the rounding of the added steps.
    EXPECT_NEAR(endedAt.load(), 10.0, 0.15);
}

TEST_F(WorkerCommands, CountdownStopsWithItsOwner)
{
    std::atomic<int> result{-1};
    Start(
        [&](JobThread& thread)
        {
            THC_MainTitleCountDown countdown(&thread);
            countdown.m_PostTitle = nullptr;
            result = countdown.MainTitleCountDown_Run(Text(u"x"), 10);
            return 1;
        });
    m_Thread.Thread_Cancel();
    // The clock was not moved, so the 0 comes from the cancelling and not from the countdown
    // running out. It is read without a further wait, which requires that the job has written it
    // by the time Thread_Cancel returns.
    EXPECT_EQ(result.load(), 0);
}

// The room-login window's and the access-warning box's events, raised by the test.
class RoomWindowEvents : public RTTI_Node
{
public:
    EVS_EventT<Text> Completed;
    // The argument picks the slot of m_PayChoice that is set: 1 sets the first, 0 the second.
    EVS_EventT<int32_t> Pay;
    EVS_EventT<> Canceled;
    EVS_EventT<int32_t> Selected;
};

TEST_F(WorkerCommands, LoginAccessAndAccessWarningKeepTheAnswersOfTheRaisedEvents)
{
    RoomWindowEvents window;
    const THC_LoginAccess::Sources sources{&window, &window.Completed, &window.Pay, &window.Canceled};
    const struct
    {
        std::function<void()> raise;
        // An empty password shows as a double space. Cancelling counts as an answer too, so its
        // record starts with "1 1", which sets it apart from a wait that ran out.
        std::string record; // answered cancelled password first second
    } cases[] = {
        {[&] { window.Completed.Event_Fire(Text(u"secret pw")); }, "1 0 secret pw 0 0"},
        {[&] { window.Pay.Event_Fire(1); }, "1 0  1 0"},
        {[&] { window.Pay.Event_Fire(0); }, "1 0  0 1"},
        {[&] { window.Canceled.Event_Fire(); }, "1 1  0 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.record);
        std::string record;
        Start(
            [&](JobThread& thread)
            {
                THC_LoginAccess access(&thread, nullptr, sources);
                const int answered = access.LoginAccess_AskPayment(100, 5, 30.0f);
                record = std::to_string(answered) + " " + std::to_string(access.m_Cancelled) + " " +
                         U8(access.m_Password) + " " + std::to_string(access.m_PayChoice[0]) + " " +
                         std::to_string(access.m_PayChoice[1]);
                return 1;
            });
        // Raised after Start has returned, when the command is subscribed; fired earlier, the
        // event would reach nobody.
        c.raise();
        ASSERT_TRUE(Finished());
        EXPECT_EQ(record, c.record);
        // The window outlives the commands, each of which lives on its job's stack. A handler left
        // behind would point at an object that is gone by the next raise.
        m_Thread.Thread_WaitForEnd();
        // The command unsubscribed when it went.
        EXPECT_EQ(window.Completed.Event_GetHandlerCount() + window.Pay.Event_GetHandlerCount() +
                      window.Canceled.Event_GetHandlerCount(),
                  0);
    }
    for (int button : {0, 1, 2})
    {
        SCOPED_TRACE(button);
        std::atomic<int> result{-1};
        Start(
            [&](JobThread& thread)
            {
                THC_AccessWarning warning(&thread, nullptr, window.Selected, &window);
                // The -2 keeps a question nobody answered apart from a refusal, which gives 0.
                // Button 0 gives 1, the other two 0.
                result = warning.AccessWarning_Ask(30.0f) ? warning.m_Result : -2;
                return 1;
            });
        window.Selected.Event_Fire(button);
        ASSERT_TRUE(Finished());
        EXPECT_EQ(result.load(), button == 0 ? 1 : 0);
        m_Thread.Thread_WaitForEnd();
    }
}

} // namespace

namespace
{
// The web requester's two routing answers, raised by the test.
class RoutingEvents : public RTTI_Node
{
public:
    EVS_EventT<Text> Received;
    EVS_EventT<Text> Failed;
};
} // namespace

TEST_F(WorkerCommands, ARoutingReplyOfAnEarlierRequestIsDroppedAndTheOwnOneAnswers)
{
    RoutingEvents requester;
    // Starts at 40, so the job's own request becomes 41 and 40 can play the request of an earlier
    // login.
    std::atomic<uint64_t> requests{40};
    std::atomic<uint64_t> replyId{0};
    TST_PresenceWeb& services = TST_GetPresenceWeb();
    // The services are shared between tests and now point at locals of this one, which is why they
    // are cleared in the last line.
    services.webRequester = &requester;
    services.events.presenceServerAddressReceived = &requester.Received;
    services.events.presenceServerAddressFailed = &requester.Failed;
    services.requestPresenceRouting = [&](const Text&) { return ++requests; };
    services.presenceRoutingReplyId = [&] { return replyId.load(); };
    LogCapture log;
    std::atomic<int> answered{-1};
    std::string result;
    Start(
        [&](JobThread& thread)
        {
            THC_WebRequestAddresses addresses(&thread);
            answered = addresses.WebRequestAddresses_Run(Text(u"17"), 30.0f);
            result = U8(addresses.m_Result);
            return 1;
        });
    // Makes sure the command has its request id before a reply comes in; the replies are judged
    // against it.
    ASSERT_TRUE(YieldUntil([&] { return requests.load() == 41; }));
    // The replies of an earlier login's request, success and failure, come late: both dropped.
    replyId = 40;
    requester.Received.Event_Fire(Text(u"10.0.0.1:1"));
    requester.Failed.Event_Fire(Text(u"decode_result"));
    OS_YieldApplicationLock();
    EXPECT_EQ(m_Thread.Thread_GetJobState(), THT_Thread::JOB_RUNNING);
    // Set before the event is raised, because the event carries just the text and the command has
    // to ask the service which request it answers.
    replyId = 41;
    requester.Received.Event_Fire(Text(u"127.0.0.1:2"));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(answered.load(), 1);
    EXPECT_EQ(result, "127.0.0.1:2");
    int dropped = 0;
    for (const std::string& line : log.m_Lines)
        if (line.find("routing reply of request 40 dropped: waiting for request 41") != std::string::npos)
            ++dropped;
    // One for the late success and one for the late failure, which shows that both handlers check
    // the id.
    EXPECT_EQ(dropped, 2);
    TST_ClearPresenceStandIns();
}
