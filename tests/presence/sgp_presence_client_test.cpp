// The presence client on the in-memory line transport: its events, the connection's end and its
// own destruction, the session handlers fed through the real dispatcher with the server clock on a
// manual application clock, the start with its hooks and the heart-beat (automatic away, the
// minute's time synchronisation), and the buddy relations, observing, shortcuts and word filter.
#include "presence/presence_world.h"
#include "presence/sgd_avatar.h"
#include "presence/sgd_options.h"
#include "presence/sgd_user.h"
#include "presence/sgp_animation_list.h"
#include "presence/sgp_presence_controller.h"
#include "presence/sgp_presence_services.h"
#include "presence/sgp_roster.h"

#include "asset/sga_asset_services.h"
#include "data/dab_value.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "platform/thread_test_util.h"
#include "port/desktop/desktop_messages.h"
#include "protocol/connection_test_support.h"
#include "runtime/rtti_heart_beat.h"
#include "support/presence_roles_stand_ins.h"

#include <atomic>
#include <climits>
#include <type_traits>

namespace
{
using Text = PresenceText;
using Client = Queued<SGP_PresenceController>;

// Holds the application lock for a test whose workers run; the workers take it in their waits.
struct ApplicationLock
{
    // Tied to scope, so the lock is also released when an ASSERT returns early from a test.
    // Waiting for a worker while holding it needs YieldUntil, because the worker cannot get past
    // its own waits otherwise.
    ApplicationLock() { OS_EnterApplicationLock(); }
    ~ApplicationLock() { OS_LeaveApplicationLock(); }
};

// Fixture that builds one connected client per test. Tests drive it from three sides:
// ProcessMessage feeds it server lines, Beat plays the heart-beat, and m_Clock sets the
// application time. What comes out is read with Lines, m_Trace and m_Log. No beat or clock step
// happens by itself, so the numbers in the tests are exact.
class PresenceClient : public PresenceWorld
{
protected:
    void SetUp() override
    {
        // The base comes first because the steps below already use what it provides, such as the
        // log capture and the factory.
        PresenceWorld::SetUp();
        // Read from the test's switches, not the platform object's command line.
        m_Switches.m_Values["-SGP_PresenceController"] = "w,e";
        // The source is swapped in just for the class's one read and put back right after, so
        // later reads of log switches see the former source again.
        OS_LogSwitchSource* switches = OS_SetLogSwitchSource(&m_Switches);
        SGP_PresenceController::GetStaticClass()->Class_ReadLogSwitch();
        OS_SetLogSwitchSource(switches);
        // The platform object's log took the place of the capture.
        if (m_Os) m_OsLog = OS_SetLogSink(&m_Log);
        // Still empty here. A test that wants a switch adds it to m_CommandLine before
        // Presence_Start, as the start test does with -connection.
        SGA_GetAssetServices().commandLine = &m_CommandLine;
        // The client belongs to this pointer, although the next step also links it into the
        // factory's live list. That double tie is why it has to go through Drop and not through a
        // plain reset.
        m_Client = std::make_unique<Client>(Transport());
        // Known to the factory, so that the set-up makes the children from their templates.
        Factory()->m_Live.ListDLL_AppendNode(&m_Client->m_ListLink);
        m_Client->Presence_SetupDataTree();
        Connect();
    }
    void TearDown() override
    {
        Drop(m_Client);
        // The platform object is a member and outlives this method, so it gets back the sink that
        // SetUp took from it.
        if (m_Os) OS_SetLogSink(m_OsLog);
        port::desktop::SetIdleMilliseconds(-1);
        SGA_GetAssetServices().commandLine = nullptr;
        SGA_GetAssetServices().heartBeat = nullptr;
        TST_ClearPresenceStandIns();
        PresenceWorld::TearDown();
    }

    // Deletes the client after its children, which the factory owns.
    void Drop(std::unique_ptr<Client>& client)
    {
        if (!client) return;
        // The factory gets the address of a local copy, so whatever it does to that pointer leaves
        // the unique_ptr intact for the reset below.
        DAB_Node* node = client.get();
        Factory()->Factory_DeleteNode(&node, 1, 0);
        // The frame has to run between the request to the factory and the reset, so that the
        // children are gone before the client's own destructor runs.
        Frame();
        client.reset();
    }
    static NET_TransportFactory Transport()
    {
        // Address and port are ignored, so a connect to any name succeeds without a network, and
        // every call yields a new transport. Lines relies on this when it casts the transport to
        // FakeLineTransport.
        return [](const Text&, uint16_t)
        { return std::unique_ptr<NET_Transport_Client_IPW_Txt>(std::make_unique<FakeLineTransport>()); };
    }
    // Connected and logged in.
    void Connect()
    {
        // The login flag is written directly, so no login job runs and no greeting is needed. The
        // clock therefore stays unsynchronised until a test sends a greeting or a time reply, or
        // sets the fields.
        m_Client->Marshaler_Connect(Text(u"presence.test"), Text(u"1864"), 0);
        m_Client->m_LoggedIn = 1;
    }
    // Every line the client wrote: those a beat already sent (without tag and sequence) and those
    // still queued.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        // After a disconnect there may be no transport. The queued lines below are collected all
        // the same.
        if (auto* transport = static_cast<FakeLineTransport*>(m_Client->Marshaler_GetTransport()))
        {
            for (const std::string& line : transport->m_Sent)
            {
                // Sent lines start with two fields that are cut off here, so "a 1 stat 2" would
                // become "stat 2". If there is no second space, find gives npos, npos + 1 wraps to
                // 0 and the whole line is kept.
                const size_t second = line.find(' ', line.find(' ') + 1);
                out.push_back(line.substr(second + 1));
            }
            // Reading empties the record, so each call returns just what was written since the
            // last one. Tests use this to check one step at a time.
            transport->m_Sent.clear();
        }
        for (std::string& line : m_Client->Queue_Take()) out.push_back(std::move(line));
        return out;
    }
    // The 20 is the rate under which the start test finds the client registered. The time is free
    // to choose and is independent of m_Clock: the idle check goes by the beat's time, the time
    // synchronisation by the clock.
    void Beat(float seconds) { m_Client->RTTI_HeartBeatHandler(1, 1, 20, seconds, seconds); }
    SGD_User* Buddy(int32_t id, int32_t fstate, int32_t tstate, const char16_t* name = u"buddy")
    {
        SGP_Roster* roster = m_Client->Presence_GetRoster();
        // The roster creates the entry as a mutual buddy, then both halves of the relation are
        // overwritten. That lets a test set up pairs a real roster change might not produce, such
        // as 1 and 7.
        roster->Roster_AddMutualBuddy(id, Text(name), Text(), Text());
        SGD_User* buddy = SGP_Roster::Roster_FindBuddy(roster, id);
        buddy->m_Relation = fstate;
        buddy->m_ReverseRelation = tstate;
        return buddy;
    }
    DAB_Node* Attach(DAB_Node* parent, const char16_t* cls, const char16_t* name)
    {
        // The factory picks the class by its name, so a caller that casts the result, as
        // AttachText does, must pass the name of the very class it casts to.
        DAB_Node* node = Factory()->Node_Create(MOS_StringTemp(cls), MOS_StringTemp(name), 1);
        parent->Node_ChildAttach(node);
        return node;
    }
    void AttachText(DAB_Node* parent, const char16_t* name, const char16_t* value)
    {
        static_cast<DAB_String*>(Attach(parent, u"DAB_String", name))
            ->String_SetValue(MOS_StringTemp(value), 0);
    }

    // Yields the application lock until the condition holds.
    template <class F> static bool YieldUntil(F condition)
    {
        // The lock is yielded before every look at the condition, and the condition itself runs
        // with the lock held again. Without the yield a worker waiting for the lock could not move
        // on and the state would not change.
        return WaitUntil(
            [&]
            {
                OS_YieldApplicationLock();
                return condition();
            });
    }

    // The platform object (its idle time) when none exists; it replaces the application clock, so
    // it comes before the manual clock and goes after it.
    std::unique_ptr<OS_Windows> m_Os = OS_GetInstance() ? nullptr : std::make_unique<OS_Windows>();
    ManualClock m_Clock;
    // The sink that was active before the capture took over again. It is filled and used just when
    // this fixture made the platform object itself.
    OS_LogSink* m_OsLog = nullptr;
    OS_CommandLine m_CommandLine;
    // Declared last, so it would be destroyed first, before the clock and the platform object.
    // Normally TearDown has already emptied it by then.
    std::unique_ptr<Client> m_Client;
};

// True if the event type is or derives from the event template with exactly these argument types
// in this order. Swapping two arguments or changing an int32_t to another type makes it false,
// which handlers would otherwise notice much later.
template <class E, class... A> constexpr bool Carries = std::is_base_of_v<EVS_EventT<A...>, E>;
using C = SGP_PresenceController;
using T = ANW_Connection_Presence::TEMPLATE_TYPE;
} // namespace

// ---- class ----

TEST_F(PresenceClient, TheFortyEventsCarryTheirArgumentsInTableOrder)
{
    // These checks run at compile time, so a changed signature stops the build of this test. The
    // values a handler sees follow the same order, for example server version and then protocol
    // version for sv=1.4 and pv=7 in the greeting test.
    static_assert(Carries<decltype(C::ConnectionEstablished), Text, Text>);
    static_assert(Carries<decltype(C::ConnectionFailed), int32_t, Text, int32_t, Text, Text>);
    static_assert(Carries<decltype(C::LoginCompleted)>);
    static_assert(Carries<decltype(C::LoginFailed), Text>);
    static_assert(Carries<decltype(C::AutoLoginFailed)> && Carries<decltype(C::UserBanned)> &&
                  Carries<decltype(C::UserCanceled)> && Carries<decltype(C::ConnectionClosed)> &&
                  Carries<decltype(C::DoubleLogin)> && Carries<decltype(C::TimeReceived)> &&
                  Carries<decltype(C::AvatarEntryReceived)> && Carries<decltype(C::RosterSyncCompleted)>);
    static_assert(Carries<decltype(C::ErrorReceived), int32_t, Text>);
    static_assert(Carries<decltype(C::UserVisualChanged), int32_t>);
    static_assert(Carries<decltype(C::RoomInvitationReceived), int32_t, int32_t, Text>);
    static_assert(Carries<decltype(C::RoomInvitationConfirmed), int32_t, int32_t, Text>);
    static_assert(Carries<decltype(C::UserPresenceChanged)>);
    static_assert(Carries<decltype(C::BuddyIgnoreStateChanged), int32_t, int32_t>);
    static_assert(
        Carries<decltype(C::BuddyPresenceChanged), int32_t> &&
        Carries<decltype(C::ObserveUserStart), int32_t> && Carries<decltype(C::ObserveUserEnd), int32_t> &&
        Carries<decltype(C::ChatMessageReceived), int32_t> &&
        Carries<decltype(C::NotificationReceived), int32_t> && Carries<decltype(C::PokeReceived), int32_t> &&
        Carries<decltype(C::PurchasePending), int32_t>);
    static_assert(Carries<decltype(C::PurchaseSuccess), T, int32_t>);
    static_assert(Carries<decltype(C::SaleSuccess), T> && Carries<decltype(C::GiveSuccess), T> &&
                  Carries<decltype(C::GiveFailure), T> && Carries<decltype(C::GiveForbidden), T>);
    static_assert(
        Carries<decltype(C::RandomChatRequestSent)> && Carries<decltype(C::RandomChatRequestFailed)> &&
        Carries<decltype(C::RandomChatRequestReceived)> && Carries<decltype(C::RandomChatRequestTimeout)>);
    static_assert(Carries<decltype(C::RoomEnterAdvice), int32_t>);
    static_assert(Carries<decltype(C::RandomChatRequestError)>);
    static_assert(Carries<decltype(C::CacheBegin), int32_t, int32_t> &&
                  Carries<decltype(C::CacheEnd), int32_t, int32_t>);
    static_assert(Carries<decltype(C::AssetCacheData), Text, int32_t, int32_t, int32_t>);
    // The host event passes its two texts by pointer, unlike the other events here, which carry
    // Text itself. A handler must not count on them after the call.
    static_assert(Carries<decltype(C::AssetHostSet), const Text*, const Text*, int32_t, int32_t>);

    // The four cache events come with the asset loader's interface, ahead of the others.
    C& c = *m_Client;
    // Pointers to the members' common base, listed in the expected order. Members declared later
    // lie at higher addresses, so comparing neighbours checks the declaration order of the class.
    // An event inserted or moved in the class needs the same change here.
    const EVS_Event* order[] = {&c.CacheBegin,
                                &c.CacheEnd,
                                &c.AssetCacheData,
                                &c.AssetHostSet,
                                &c.ConnectionEstablished,
                                &c.ConnectionFailed,
                                &c.LoginCompleted,
                                &c.LoginFailed,
                                &c.AutoLoginFailed,
                                &c.UserBanned,
                                &c.UserCanceled,
                                &c.ConnectionClosed,
                                &c.DoubleLogin,
                                &c.TimeReceived,
                                &c.AvatarEntryReceived,
                                &c.RosterSyncCompleted,
                                &c.ErrorReceived,
                                &c.UserVisualChanged,
                                &c.RoomInvitationReceived,
                                &c.RoomInvitationConfirmed,
                                &c.UserPresenceChanged,
                                &c.BuddyIgnoreStateChanged,
                                &c.BuddyPresenceChanged,
                                &c.ObserveUserStart,
                                &c.ObserveUserEnd,
                                &c.ChatMessageReceived,
                                &c.NotificationReceived,
                                &c.PokeReceived,
                                &c.PurchasePending,
                                &c.PurchaseSuccess,
                                &c.SaleSuccess,
                                &c.GiveSuccess,
                                &c.GiveFailure,
                                &c.GiveForbidden,
                                &c.RandomChatRequestSent,
                                &c.RandomChatRequestFailed,
                                &c.RandomChatRequestReceived,
                                &c.RandomChatRequestTimeout,
                                &c.RoomEnterAdvice,
                                &c.RandomChatRequestError};
    // Starts at 1 because each entry is compared with the one before it. The index printed on
    // failure is that of the later event.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(order[i - 1]), reinterpret_cast<uintptr_t>(order[i])) << i;
    // Four cache events plus thirty-six of the client itself.
    EXPECT_EQ(std::size(order), 40u);
}

TEST_F(PresenceClient, TheConnectionsEndClearsEveryObservedFlagAndClosesOnce)
{
    SGD_User* first = Buddy(7, 1, 1);
    SGD_User* second = Buddy(8, 1, 1);
    first->m_UserFlags |= SGD_User::UF_OBSERVED;
    // The additional bit 1 shows that the end of the connection takes away the observed bit alone:
    // the flags must be exactly 1 afterwards, not 0.
    second->m_UserFlags |= SGD_User::UF_OBSERVED | 1u;
    m_Trace.Watch(m_Client->ConnectionClosed, m_Client.get(), "ConnectionClosed");
    m_Trace.Watch(m_Client->DoubleLogin, m_Client.get(), "DoubleLogin");
    // SetUp has connected already, so this is a connect on a live connection with the events
    // watched. The single ConnectionClosed expected below means that it must not report a close of
    // its own.
    Connect();
    // Lines of every kind the client handles now, none of them a double login.
    for (const char* line :
         {"hello sv=1 pv=2 key=abcdefgh t=1000", "erro 17 x boom", "time 1000 2000", "ping"})
        m_Client->ProcessMessage(W(line));
    // Argument 0 ends the connection with the event, 1 ends it quietly. Tests that just need a
    // disconnected client pass 1 to keep their trace clean.
    m_Client->Marshaler_Disconnect(0);

    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"ConnectionClosed"}));
    EXPECT_EQ(first->m_UserFlags & SGD_User::UF_OBSERVED, 0u);
    EXPECT_EQ(second->m_UserFlags, 1u);
    // A quiet end fires nothing.
    Connect();
    m_Client->Marshaler_Disconnect(1);
    EXPECT_TRUE(m_Trace.Take().empty());
}

// The login job reports through an event that is a member of the client. Destruction therefore has
// to let the job finish first and tear down the events after that. In the other order the job
// would fire an event that no longer exists.
TEST_F(PresenceClient, DestructionWaitsForTheLoginJobBeforeTheEventsGo)
{
    ApplicationLock lock;
    m_Trace.Watch(m_Client->ConnectionFailed, m_Client.get(), "ConnectionFailed");
    // No web requester answers: the job waits for the address until the client goes.
    m_Client->Marshaler_Disconnect(1);
    m_Client->Presence_RequestLogin(Text(u"7-token"));
    // The test proves nothing unless the job is running when the client goes, so it stops here if
    // it is not.
    ASSERT_EQ(m_Client->m_LoginThread.Thread_GetJobState(), THT_Thread::JOB_RUNNING);
    // Gives the worker a chance to take the lock and get into its wait before the client is
    // dropped.
    OS_YieldApplicationLock();
    Drop(m_Client);
    // The job reported its end while the event still had its handler.
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"ConnectionFailed 0 aborted 0  "}));
}

// ---- session handlers and clock ----

TEST_F(PresenceClient, HelloKeepsTheKeySetsTheClockPairAndAnnouncesTheServer)
{
    m_Trace.Watch(m_Client->ConnectionEstablished, m_Client.get(), "ConnectionEstablished");
    m_Clock.SetSeconds(5.0);
    m_Client->ProcessMessage(W("hello sv=1.4 pv=7 key=K3YSECRET t=123456789"));
    EXPECT_EQ(U8(m_Client->m_SessionKey), "K3YSECRET");
    // The prefix is the first four characters of the session key.
    EXPECT_EQ(U8(m_Client->m_KeyPrefix), "K3YS");
    // The two clocks form a pair: the server's time and the local time at which it held. Both have
    // to change together, since the current server time is the first plus the local time passed
    // since the second.
    EXPECT_EQ(m_Client->m_ServerClock, 123456789);
    EXPECT_EQ(m_Client->m_LocalClockAtSync, 5000);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"ConnectionEstablished 1.4 7"}));
    m_Clock.SetSeconds(5.25);
    // 250 ms have passed since the greeting, so 123456789 + 250 = 123457039. The seconds below
    // drop the rest of the division by 1000.
    EXPECT_EQ(m_Client->Presence_GetServerClockMs(), 123457039u);
    EXPECT_EQ(m_Client->Presence_GetServerTime(), 123457);
}

// The random chat refusal arrives as an ordinary error line. It fires the general event first and
// its own event after it, and it stays out of the log. The third word of the line, here rchatq or
// usri, is not passed on to the handlers.
TEST_F(PresenceClient, ErrorsFireAndOnlyTheRandomChatRefusalStaysUnlogged)
{
    m_Trace.Watch(m_Client->ErrorReceived, m_Client.get(), "ErrorReceived");
    m_Trace.Watch(m_Client->RandomChatRequestError, m_Client.get(), "RandomChatRequestError");
    m_Client->ProcessMessage(W("erro 238 rchatq refused"));
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"ErrorReceived 238 refused", "RandomChatRequestError"}));
    EXPECT_FALSE(m_Log.Has("OnEventErrorReceived"));
    m_Client->ProcessMessage(W("erro 17 usri boom"));
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"ErrorReceived 17 boom"}));
    EXPECT_TRUE(m_Log.Has("SGP_PresenceController::OnEventErrorReceived() - 17 boom"));
}

TEST_F(PresenceClient, TheServerClockFollowsRequestsAndReplies)
{
    m_Trace.Watch(m_Client->TimeReceived, m_Client.get(), "TimeReceived");
    // Unsynchronised: the local clock and no server seconds.
    m_Clock.SetSeconds(4.321);
    // INT64_MAX marks "no server time yet". Callers have to test for it before calculating with
    // the seconds. The milliseconds have no such marker and fall back to the local clock.
    EXPECT_EQ(m_Client->Presence_GetServerTime(), INT64_MAX);
    EXPECT_EQ(m_Client->Presence_GetServerClockMs(), 4321u);
    // The first request carries the local clock; its reply adds half the round trip.
    m_Client->Presence_SendTimeSync();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"time 4321"}));
    EXPECT_EQ(m_Client->m_LastTimeRequest, 4321);
    m_Clock.SetSeconds(4.521);
    // The server echoes the time that was sent and adds its own. The clock has moved from 4321 to
    // 4521, so the round trip is 200 ms and the new server time is 70000 + 100.
    m_Client->ProcessMessage(W("time 4321 70000"));
    EXPECT_EQ(m_Client->m_ServerClock, 70100);
    EXPECT_EQ(m_Client->m_LocalClockAtSync, 4521);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"TimeReceived"}));

    // S = 9000, L = 5000: a request at 5100 carries 9100; its reply (9100, b) at 5300 gives
    // S = b + 100 and L = 5300.
    m_Client->m_ServerClock = 9000;
    m_Client->m_LocalClockAtSync = 5000;
    m_Clock.SetSeconds(5.1);
    m_Client->Presence_SendTimeSync();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"time 9100"}));
    // The line carries server time, but the time of the last request is kept in local time. The
    // minute check of the beat compares it with the local clock, so the two must not be mixed.
    EXPECT_EQ(m_Client->m_LastTimeRequest, 5100);
    m_Clock.SetSeconds(5.3);
    // The server clock now reads 9000 + (5300 - 5000) = 9300, which makes the round trip 9300 -
    // 9100 = 200 although the local times do not appear in the line.
    m_Client->ProcessMessage(W("time 9100 40000"));
    EXPECT_EQ(m_Client->m_ServerClock, 40100);
    EXPECT_EQ(m_Client->m_LocalClockAtSync, 5300);
    EXPECT_EQ(m_Trace.Take(), (std::vector<std::string>{"TimeReceived"}));

    // Negative halves and seconds truncate toward zero.
    m_Client->m_ServerClock = 1000;
    m_Client->m_LocalClockAtSync = 5300;
    // The server clock reads 1000 with no local time passed, so 1000 - 1003 = -3. Half of that
    // truncates to -1 and gives 499, where rounding down would give 498.
    m_Client->ProcessMessage(W("time 1003 500")); // round trip -3
    EXPECT_EQ(m_Client->m_ServerClock, 499);
    // The reply above set the local half of the pair to the current time, so nothing is added:
    // -2500 / 1000 gives -2, not -3.
    m_Client->m_ServerClock = -2500;
    EXPECT_EQ(m_Client->Presence_GetServerTime(), -2);

    // A ping asks for the time.
    m_Client->m_ServerClock = 9000;
    m_Client->m_LocalClockAtSync = 5000;
    m_Client->ProcessMessage(W("ping"));
    // 9000 plus the 300 ms since the local time 5000. The ping itself changes neither clock.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"time 9300"}));
}

// Values from the server go into signed 64-bit sums, where an overflow is undefined in C++. A
// reply that would leave the range has to be refused as a whole, without touching one half of the
// clock pair and without telling the listeners.
TEST_F(PresenceClient, HostileClockValuesNeitherWrapNorChangeTheClock)
{
    m_Trace.Watch(m_Client->TimeReceived, m_Client.get(), "TimeReceived");
    m_Clock.SetSeconds(2.0);
    m_Client->m_ServerClock = 9000;
    m_Client->m_LocalClockAtSync = 1000;
    // The server clock reads 10000 here. The first line overflows the round trip, 10000 minus the
    // lowest value. The second has a round trip of 0 and a sum of exactly INT64_MAX, which is
    // refused too. The third adds 500, half of 1000, to a time that is just 100 below the limit.
    for (const char* line :
         {"time -9223372036854775808 0", "time 10000 9223372036854775807", "time 9000 9223372036854775707"})
    {
        SCOPED_TRACE(line);
        // Cleared for each line, so that the message found below belongs to this line and not to
        // the one before.
        m_Log.m_Lines.clear();
        m_Client->ProcessMessage(W(line));
        EXPECT_EQ(m_Client->m_ServerClock, 9000);
        EXPECT_EQ(m_Client->m_LocalClockAtSync, 1000);
        EXPECT_TRUE(m_Log.Has("SGP_PresenceController::OnEventTime() - server time out of range"));
    }
    EXPECT_TRUE(m_Trace.Take().empty());

    // A greeting near the top: the milliseconds stop at INT64_MAX, the seconds stay exact.
    m_Client->ProcessMessage(W("hello sv=1 pv=1 key=k t=9223372036854775806"));
    m_Clock.SetSeconds(7.0);
    EXPECT_EQ(m_Client->Presence_GetServerClockMs(), uint64_t(INT64_MAX));
    EXPECT_EQ(m_Client->Presence_GetServerTime(), 9223372036854780);
    m_Client->Presence_SendTimeSync();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"time 9223372036854775807"}));
    // And near the bottom: no negative milliseconds.
    m_Client->ProcessMessage(W("hello sv=1 pv=1 key=k t=-9223372036854775808"));
    m_Clock.SetSeconds(8.0);
    // The milliseconds are returned unsigned, so a negative time would come out as a huge one. It
    // is held at 0, while the signed seconds still show the real value.
    EXPECT_EQ(m_Client->Presence_GetServerClockMs(), 0u);
    EXPECT_EQ(m_Client->Presence_GetServerTime(), -9223372036854774);
}

// ---- start and heart-beat ----

TEST_F(PresenceClient, StartSetsUpRegistersTheBeatAndHandsOnTheFeatures)
{
    // Lives just as long as this test body, which ends before TearDown. The client registers with
    // it and takes itself out again on destruction, so the test drops the client itself further
    // down.
    RTTI_HeartBeat heartBeat;
    SGA_GetAssetServices().heartBeat = &heartBeat;
    SGD_Options* options = Make<SGD_Options>(u"data.template.options", u"options");
    ASSERT_NE(options, nullptr);
    // A comma separates the features, a colon ends the name and a bar separates the values. The
    // text gives "chat" with the values "api" and "x", and then "roster".
    options->FindNode<DAB_String>(u"tunnelpresence")->String_SetValue(u"chat:api|x,roster", 0);
    TST_GetPresenceHost().options = [options] { return options; };
    m_CommandLine.CommandLine_AddParameter(u"-connection", u"devbox");
    // SetUp has already built the data tree. Finding the same user node after the start shows that
    // starting does not build it a second time, which would leave held pointers behind.
    DAB_Node* user = m_Client->Presence_GetUser();

    m_Client->Presence_Start();
    EXPECT_EQ(m_Client->Presence_GetUser(), user);
    EXPECT_EQ(U8(m_Client->m_ConnectionName), "devbox");
    // No beat has run yet, so the registration is looked up among the pending ones.
    EXPECT_NE(RTTI_HeartBeat::HeartBeat_FindNodeRate(
                  heartBeat.HeartBeat_GetPending(RTTI_HeartBeat::MODE_LATEST), m_Client.get(), 20),
              nullptr);
    ASSERT_EQ(m_Client->m_FeatureList.size(), 2u);
    EXPECT_EQ(U8(m_Client->m_FeatureList[0].m_Name), "chat");
    ASSERT_EQ(m_Client->m_FeatureList[0].m_Values.size(), 2u);
    EXPECT_EQ(U8(m_Client->m_FeatureList[0].m_Values[1]), "x");
    EXPECT_EQ(U8(m_Client->m_FeatureList[1].m_Name), "roster");
    // Not started: no worker ran.
    EXPECT_EQ(m_Client->m_SpectatorModeThread.Thread_GetJobState(), THT_Thread::JOB_IDLE);
    EXPECT_EQ(m_Client->m_ItemProcessingThread.Thread_GetJobState(), THT_Thread::JOB_IDLE);
    EXPECT_EQ(m_Client->m_LoginThread.Thread_GetJobState(), THT_Thread::JOB_IDLE);

    // The registration goes with the client.
    const SGP_PresenceController* gone = m_Client.get();
    Drop(m_Client);
    EXPECT_EQ(RTTI_HeartBeat::HeartBeat_FindNodeRate(
                  heartBeat.HeartBeat_GetPending(RTTI_HeartBeat::MODE_LATEST), gone, 20),
              nullptr);
}

// Spectator and item processing mode each start a worker of their own. Stealth mode starts none of
// the two: in the last row it is on while the spectator job stays idle. The countdown is 120 for
// the first row, 45 for the second and 0 without spectator mode.
TEST_F(PresenceClient, TheModeSwitchesStartTheirWorkers)
{
    struct Case
    {
        int spectator, stealth, items;
        int32_t countdown;
    };
    const Case cases[] = {{1, 1, 0, 120}, {2, 0, 0, 45}, {0, 1, 1, 0}};
    ApplicationLock lock;
    for (const Case& c : cases)
    {
        // The three switches as digits, so a failure in the first row shows 110 and one in the
        // last row shows 11.
        SCOPED_TRACE(c.spectator * 100 + c.stealth * 10 + c.items);
        // A separate client for each row, since the switches are set before the start. It is
        // neither connected nor logged in, which keeps the started jobs waiting and their state
        // observable.
        auto client = std::make_unique<Client>(Transport());
        Factory()->m_Live.ListDLL_AppendNode(&client->m_ListLink);
        TST_PresenceHost& services = TST_GetPresenceHost();
        // The switches refer to the row of this pass, so they hold just as long as the loop stays
        // on it. The next pass replaces them and TearDown clears them.
        services.spectatorMode = [&] { return c.spectator; };
        services.stealthMode = [&] { return c.stealth; };
        services.itemProcessingMode = [&] { return c.items; };
        client->Presence_Start();
        EXPECT_EQ(client->m_SpectatorModeThread.m_CountdownLength, c.countdown);
        // A started job waits for the login; the others never run.
        const auto state = [](THT_Thread& thread, bool started)
        {
            return YieldUntil(
                [&] {
                    return thread.Thread_GetJobState() ==
                           (started ? THT_Thread::JOB_RUNNING : THT_Thread::JOB_IDLE);
                });
        };
        EXPECT_TRUE(state(client->m_SpectatorModeThread, c.spectator != 0));
        EXPECT_TRUE(state(client->m_ItemProcessingThread, c.items != 0));
        // Ends the jobs of this row before the next one replaces the switches. It runs with the
        // lock held, as in the destruction test.
        Drop(client);
    }
}

// A connection name from the command line selects a child of the "connections" node. The name must
// lead to a node, otherwise a warning is logged, but what is absent inside that node is treated
// differently for the two overrides.
TEST_F(PresenceClient, ConnectionOverridesComeFromTheNamedNode)
{
    Text path, address, port;
    // No switch: nothing, silently.
    EXPECT_FALSE(m_Client->Presence_GetRemotePathOverride(path));
    EXPECT_FALSE(m_Client->Presence_GetSceneAddressOverride(address, port));
    EXPECT_TRUE(m_Log.m_Lines.empty());

    // Set directly, in place of the command line switch that the start would read.
    m_Client->m_ConnectionName = Text(u"devbox");
    EXPECT_FALSE(m_Client->Presence_GetRemotePathOverride(path));
    EXPECT_TRUE(m_Log.Has(
        "SGP_PresenceController::Presence_GetRemotePathOverride() - connection data node not found"));
    EXPECT_FALSE(m_Client->Presence_GetSceneAddressOverride(address, port));
    EXPECT_TRUE(m_Log.Has(
        "SGP_PresenceController::Presence_GetSceneAddressOverride() - connection data node not found"));

    DAB_Node* devbox = Attach(Attach(m_Client.get(), u"dab_node", u"connections"), u"dab_node", u"devbox");
    // Just the address, without a port. The scene override needs both and logs the gap, whereas an
    // absent remote path is a normal case and stays silent.
    AttachText(devbox, u"sceneaddress", u"rooms.test");
    m_Log.m_Lines.clear();
    EXPECT_FALSE(m_Client->Presence_GetRemotePathOverride(path));
    EXPECT_TRUE(m_Log.m_Lines.empty());
    EXPECT_FALSE(m_Client->Presence_GetSceneAddressOverride(address, port));
    EXPECT_TRUE(m_Log.Has(
        "SGP_PresenceController::Presence_GetSceneAddressOverride() - address/port node not found"));

    // The second half of the pair. Address and port are now both there, so the same call that
    // failed above succeeds.
    AttachText(devbox, u"sceneport", u"8080");
    AttachText(devbox, u"remotepath", u"http://assets.test/");
    EXPECT_TRUE(m_Client->Presence_GetRemotePathOverride(path));
    EXPECT_EQ(U8(path), "http://assets.test/");
    EXPECT_TRUE(m_Client->Presence_GetSceneAddressOverride(address, port));
    EXPECT_EQ(U8(address) + ":" + U8(port), "rooms.test:8080");
}

TEST_F(PresenceClient, ConnectingRecordsTheAddress)
{
    // SetUp has connected the client, and it has to be disconnected for the next check to show
    // that this call makes the connection.
    m_Client->Marshaler_Disconnect(1);
    // Without the address children it connects all the same.
    m_Client->Presence_ConnectTo(Text(u"elsewhere.test"), Text(u"1"));
    EXPECT_TRUE(m_Client->Marshaler_IsConnected());
    AttachText(m_Client.get(), u"address", u"");
    AttachText(m_Client.get(), u"port", u"");
    // Called while still connected to the other address. The client stays connected and the two
    // children take the new values.
    m_Client->Presence_ConnectTo(Text(u"presence.test"), Text(u"1864"));
    EXPECT_TRUE(m_Client->Marshaler_IsConnected());
    EXPECT_EQ(U8(m_Client->FindNode<DAB_String>(u"address")->String_GetValue(0)), "presence.test");
    EXPECT_EQ(U8(m_Client->FindNode<DAB_String>(u"port")->String_GetValue(0)), "1864");
}

// The states 0, 2 and 3 are sent, 4 and -1 are refused with a log entry. The mark tells the beat
// that "away" was its own doing and may be undone, so it is set for state 2 requested
// automatically and for no other row here.
TEST_F(PresenceClient, PresenceStateRequests)
{
    struct Case
    {
        int32_t state;
        bool automatic;
        const char* line; // nullptr: none, "state" logged
        uint32_t mark;
    };
    // The rows build on each other. The second and the fourth follow one that set the mark, so
    // they show that a manual "away" clears it and that even the refused state 4 does.
    const Case cases[] = {{2, true, "stat 2", 1}, {2, false, "stat 2", 0}, {2, true, "stat 2", 1},
                          {4, false, nullptr, 0}, {0, false, "stat 0", 0}, {3, true, "stat 3", 0},
                          {-1, false, nullptr, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        m_Log.m_Lines.clear();
        m_Client->Presence_RequestPresenceState(c.state, c.automatic);
        EXPECT_EQ(Lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        EXPECT_EQ(m_Log.Has("SGP_PresenceController::Presence_RequestPresenceState() - state"),
                  c.line == nullptr);
        EXPECT_EQ(m_Client->m_Flags & SGP_PresenceController::FLAG_AUTOMATIC_PRESENCE, c.mark);
    }
}

TEST_F(PresenceClient, TheBeatSwitchesToAwayAfterTenIdleMinutesAndBack)
{
    SGD_User* own = m_Client->Presence_GetUser();
    own->m_PresenceState = 1;
    // Not connected: no check.
    m_Client->Marshaler_Disconnect(1);
    // One millisecond beyond the limit, so the idle time alone would be enough and the lack of a
    // connection is what holds the request back. This beat must not count as a check either:
    // counted at 3.0, it would put 4.6 within the two seconds and suppress the first request.
    port::desktop::SetIdleMilliseconds(600001);
    Beat(3.0f);
    EXPECT_TRUE(Lines().empty());

    Connect();
    struct Step
    {
        float time;
        int32_t idle;
        int32_t state; // the own user's state as the server last reported it
        const char* line;
    };
    // The time between two checks must be more than 2.0 s: 4.0 is 1.5 s after 2.5 and is skipped,
    // 4.6 is 2.1 s after it and counts. The state column lags behind the requests as a real server
    // would, which is why the client has to remember what it last asked for instead of repeating
    // it.
    const Step steps[] = {
        {2.5f, 600000, 1, nullptr},  // exactly ten minutes: nothing
        {4.0f, 600001, 1, nullptr},  // not more than 2.0 s since the last check
        {4.6f, 600001, 1, "stat 2"}, // away, marked automatic
        {7.0f, 900000, 1, nullptr},  // the server has not answered yet: no repeat
        {9.5f, 900000, 2, nullptr},  // away and still idle
        {12.0f, 150, 2, "stat 1"},   // input: back
        {14.5f, 150, 2, nullptr},    // no repeat
        {17.0f, 150, 1, nullptr},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.time);
        port::desktop::SetIdleMilliseconds(s.idle);
        // The client does not set its own state when it sends a request. The test plays the
        // server's answer here, before the beat that looks at it.
        own->m_PresenceState = s.state;
        Beat(s.time);
        EXPECT_EQ(Lines(), s.line ? std::vector<std::string>{s.line} : std::vector<std::string>{});
    }
    // The state last requested by the beat itself, here the return to 1.
    EXPECT_EQ(m_Client->m_AutomaticPresenceState, 1);

    // A manual "away" is never undone.
    m_Client->Presence_RequestPresenceState(2, false);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"stat 2"}));
    own->m_PresenceState = 2;
    for (float t : {20.0f, 23.0f, 26.0f}) Beat(t);
    EXPECT_TRUE(Lines().empty());
}

// The minute is measured on the application clock from the last request. The beat times here move
// by just a tenth of a second at a time and play no part in it.
TEST_F(PresenceClient, TheBeatSynchronisesTheClockEveryMinute)
{
    m_Clock.SetSeconds(1.0);
    // Before the first request nothing is synchronised by the beat.
    Connect();
    Beat(1.0f);
    EXPECT_TRUE(Lines().empty());
    m_Client->Presence_SendTimeSync();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"time 1000"}));
    // Exactly 60000 ms after the request at 1000, which is not yet enough. One more millisecond
    // below makes it due.
    m_Clock.SetSeconds(61.0);
    Beat(1.5f);
    EXPECT_TRUE(Lines().empty());
    m_Clock.SetSeconds(61.001);
    Beat(1.6f);
    // No reply has come in, so the clock is still unsynchronised and the line carries the local
    // time.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"time 61001"}));
    EXPECT_EQ(m_Client->m_LastTimeRequest, 61001);
    Beat(1.7f);
    EXPECT_TRUE(Lines().empty());
    // Not connected: no request.
    m_Client->Marshaler_Disconnect(1);
    // 139 seconds after the last request, so it would be due. The unchanged request time shows
    // that the beat does not even record an attempt while disconnected.
    m_Clock.SetSeconds(200.0);
    Beat(1.8f);
    EXPECT_EQ(m_Client->m_LastTimeRequest, 61001);
}

// ---- relations ----

TEST_F(PresenceClient, BuddyStatusFromTheRelationPair)
{
    struct Case
    {
        int32_t fstate, tstate, status;
        const char* warning;
    };
    // The own relation decides first. With 1 the reverse side selects the status and an unknown
    // value there gives 10 with a warning. With 2, 3 and 4 the reverse side is not looked at, so
    // the pair 2 and 9 gives 4 without a warning. With 0 a reverse 1 gives 2, and the other two
    // rows give 0.
    const Case cases[] = {{0, 1, 2, nullptr},
                          {0, 0, 0, nullptr},
                          {0, 3, 0, nullptr},
                          {1, 0, 3, nullptr},
                          {1, 1, 1, nullptr},
                          {1, 2, 5, nullptr},
                          {1, 3, 8, nullptr},
                          {1, 4, 9, nullptr},
                          {1, 7, 10, "illegal reverse relation"},
                          {2, 9, 4, nullptr},
                          {3, 0, 6, nullptr},
                          {4, 1, 7, nullptr},
                          {5, 0, 10, "illegal user relation"}};
    // Asked before the buddy exists: an unknown user has status 0, the same as one with no
    // relation on either side.
    EXPECT_EQ(m_Client->Presence_GetBuddyStatus(7), 0);
    SGD_User* buddy = Buddy(7, 0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fstate) + "," + std::to_string(c.tstate));
        m_Log.m_Lines.clear();
        buddy->m_Relation = c.fstate;
        buddy->m_ReverseRelation = c.tstate;
        EXPECT_EQ(m_Client->Presence_GetBuddyStatus(7), c.status);
        if (c.warning)
            EXPECT_TRUE(
                m_Log.Has(std::string("SGP_PresenceController::Presence_GetBuddyStatus() - ") + c.warning));
        else
            EXPECT_TRUE(m_Log.m_Lines.empty());
    }
}

TEST_F(PresenceClient, IgnoringSendsTheRosterCallOrOnlyTellsTheListeners)
{
    // The value 3 means "ignored" on either side. User 5 ignores the own user, user 6 is ignored
    // by the own user. The first query accepts both directions, the second just the own one.
    Buddy(5, 0, 3);
    Buddy(6, 3, 0);
    EXPECT_TRUE(m_Client->Presence_IsIgnored(5));
    EXPECT_TRUE(m_Client->Presence_IsIgnored(6));
    EXPECT_FALSE(m_Client->Presence_IsIgnoredByOwnUser(5));
    EXPECT_TRUE(m_Client->Presence_IsIgnoredByOwnUser(6));
    EXPECT_FALSE(m_Client->Presence_IsIgnoredByOwnUser(9));

    m_Trace.Watch(m_Client->BuddyIgnoreStateChanged, m_Client.get(), "BuddyIgnoreStateChanged");
    // With true the change goes to the server and no event fires, with false it is the other way
    // round. The status sent is 3 to ignore and 4 to stop ignoring.
    m_Client->Presence_RequestIgnoreUser(7, true);
    m_Client->Presence_RequestUnignoreUser(7, true);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The roster call carries its arguments as a quoted JSON text, hence the escaped quotes. The
    // check searches within the line because other fields surround the call.
    EXPECT_NE(lines[0].find(R"(roster_change_friend "{\"id\":7,\"status\":3}")"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(R"(roster_change_friend "{\"id\":7,\"status\":4}")"), std::string::npos)
        << lines[1];
    EXPECT_TRUE(m_Trace.Take().empty());

    m_Client->Presence_RequestIgnoreUser(7, false);
    m_Client->Presence_RequestUnignoreUser(7, false);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(m_Trace.Take(),
              (std::vector<std::string>{"BuddyIgnoreStateChanged 7 1", "BuddyIgnoreStateChanged 7 0"}));
}

TEST_F(PresenceClient, ObservingAsksTheServerOnlyWhenTheFlagSaysSo)
{
    // Three buddies for the three situations: observed and mutual, observed but one-sided, and
    // mutual but not observed. The id 42 and the name Dora stand for users outside the roster.
    SGD_User* observed = Buddy(7, 1, 1, u"Anna");
    observed->m_UserFlags |= SGD_User::UF_OBSERVED;
    SGD_User* oneWay = Buddy(8, 1, 0, u"Bert");
    oneWay->m_UserFlags |= SGD_User::UF_OBSERVED;
    Buddy(9, 1, 1, u"Cleo");
    m_Trace.Watch(m_Client->ObserveUserStart, m_Client.get(), "ObserveUserStart");
    m_Trace.Watch(m_Client->ObserveUserEnd, m_Client.get(), "ObserveUserEnd");

    struct Case
    {
        std::function<void()> request;
        const char* event; // nullptr: none
        const char* line;  // nullptr: none
    };
    SGP_PresenceController& c = *m_Client;
    // Start and end mirror each other. Start answers with the event if the user is already
    // observed and asks the server otherwise; end does the reverse. The requests leave the flag
    // alone: after the start request for 9, its end still finds the flag clear and fires the event
    // at once. Names are compared without regard to case, so aNNA finds user 7.
    const Case cases[] = {
        {[&] { c.Presence_RequestObserveStart(7); }, "ObserveUserStart 7", nullptr},
        {[&] { c.Presence_RequestObserveStart(9); }, nullptr, "obss2 9"},
        {[&] { c.Presence_RequestObserveStart(42); }, nullptr, "obss2 42"},
        {[&] { c.Presence_RequestObserveStartByName(Text(u"aNNA")); }, "ObserveUserStart 7", nullptr},
        // Observed but not a mutual buddy: asked by name.
        {[&] { c.Presence_RequestObserveStartByName(Text(u"Bert")); }, nullptr, "obss Bert"},
        {[&] { c.Presence_RequestObserveStartByName(Text(u"Dora")); }, nullptr, "obss Dora"},
        {[&] { c.Presence_RequestObserveEnd(9); }, "ObserveUserEnd 9", nullptr},
        {[&] { c.Presence_RequestObserveEnd(7); }, nullptr, "obse2 7"},
        {[&] { c.Presence_RequestObserveEnd(42); }, nullptr, "obse2 42"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        cases[i].request();
        EXPECT_EQ(m_Trace.Take(),
                  cases[i].event ? std::vector<std::string>{cases[i].event} : std::vector<std::string>{});
        EXPECT_EQ(Lines(),
                  cases[i].line ? std::vector<std::string>{cases[i].line} : std::vector<std::string>{});
    }
}

TEST_F(PresenceClient, ShortcutsNameTheOwnedAnimationsOfTheCurrentAvatar)
{
    SGD_User* own = m_Client->Presence_GetUser();
    // The own user refers to an avatar that has no entry yet, so the template id is 0 with a log
    // message, and a shortcut finds nothing instead of failing.
    own->m_AvatarId = 5;
    EXPECT_EQ(m_Client->Presence_GetCurrentAvatarTemplateId(), 0);
    EXPECT_TRUE(
        m_Log.Has("SGP_PresenceController::Presence_GetCurrentAvatarTemplateId() - avatar data not found"));
    EXPECT_EQ(m_Client->Presence_FindAnimationByShortcut(Text(u"/wave")), nullptr);

    DAB_Node* avatars = Attach(m_Client.get(), u"dab_node", u"avatarlist");
    // The node is named after the avatar id, and that is how the current avatar 5 is found. Its
    // template id 300 then decides which animations count.
    auto* avatar = static_cast<SGD_Avatar*>(Attach(avatars, u"SGD_Avatar", u"5"));
    avatar->Avatar_Set(5, 300, Text(u"avatar-a"), Text(u"A"), 12, Text());
    EXPECT_EQ(m_Client->Presence_GetCurrentAvatarTemplateId(), 300);
    SGP_AnimationList* list = m_Client->Presence_GetAnimationList();
    // Also called "Wave", but made for template 301. It comes first in the list, so "/wave" would
    // give 30 if the template were not checked.
    list->AnimationList_UpdateAnimation(30, 100, Text(u"anim-wave-b"), Text(u"Wave"), 301, 0);
    list->AnimationList_UpdateAnimation(31, 101, Text(u"anim-wave"), Text(u"Wave"), 300, 0);
    list->AnimationList_UpdateAnimation(32, 102, Text(u"anim-party"), Text(u"Dance Party"), 300, 0);
    std::vector<SGP_Animation*> usable;
    list->AnimationList_GetAnimationsOfAvatarTemplate(300, usable);
    ASSERT_EQ(usable.size(), 2u);

    struct Case
    {
        const char16_t* text;
        int32_t animation; // 0: none
    };
    // The word after the slash is searched for anywhere in the name, without regard to case, and
    // the text after a space does not count: "/PARTY now" finds "Dance Party" although "now" is
    // not in it, and "ce" is found inside "Dance". With nothing between slash and space there is
    // no match, even though an empty text is contained in every name.
    const Case cases[] = {{u"/wave", 31}, {u"/PARTY now", 32}, {u"/ce P", 32}, {u"/zzz", 0},
                          {u"/", 0},      {u"/ hi", 0},        {u"", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(U8(Text(c.text)));
        const SGP_Animation* found = m_Client->Presence_FindAnimationByShortcut(Text(c.text));
        EXPECT_EQ(found ? found->m_AnimationId : 0, c.animation);
    }
}

TEST_F(PresenceClient, TheWordFilterReplacesWholeWordsAndKeepsTheRest)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"see www.join.example now", u"join.example", u"see <Join Tarvo Land> now"},
        {u"hello there", u"join.example", u"hello there"},
        {u"a  JOIN.Example/x  b ", u"join.example", u"a  <Join Tarvo Land>  b "},
        {u"join.example", u"join.example", u"<Join Tarvo Land>"},
        {u"join.example join.example", u"JOIN.EXAMPLE", u"<Join Tarvo Land> <Join Tarvo Land>"},
        {u"\u00e9join.example \u00c9", u"join.example", u"<Join Tarvo Land> \u00c9"},
        {u"any text", u"", u"any text"},
        {u"", u"join.example", u""},
    };
    for (const Case& c : cases)
    {
        Text text(c.text);
        // Taken before the call, because the filter changes the text in place and a failure should
        // show the input.
        SCOPED_TRACE(U8(text));
        SGP_PresenceController::Presence_ReplaceMatchingWords(text, Text(c.pattern),
                                                              Text(u"<Join Tarvo Land>"));
        EXPECT_EQ(U8(text), U8(Text(c.out)));
    }
}
