// The end of the session with a stand-in login manager on a private system bus and a stand-in
// session manager (XSMP) in a process of its own.
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_session.h"
#include "port/desktop/desktop_window.h"
#include "support/private_bus.h"
#include "support/pump_until.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace port::desktop;
using namespace test_bus;

namespace
{
struct SessionSeen
{
    std::uint32_t message;
    std::uintptr_t wParam;
};
std::vector<SessionSeen> g_sessionSeen;
std::vector<std::string> g_sessionLines;

std::intptr_t SessionProc(WindowHandle, std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message == kWmQueryEndSession || message == kWmEndSession || message == kWmClose)
        g_sessionSeen.push_back(SessionSeen{message, wParam});
    return message == kWmQueryEndSession ? 1 : 0;
}

void SessionLines(int level, std::string_view line)
{
    g_sessionLines.push_back(std::to_string(level) + " " + std::string(line));
}


// The login manager's part: Inhibit answers the read end of a pipe whose write end it keeps. The
// answer is on its way before the call is counted, so that a signal sent after the count reaches
// the program after it.
struct StandInLogin
{
    std::mutex mutex;
    std::vector<std::string> inhibitArgs;
    std::string caller; // the program's name on the bus
    int writeEnd = -1;
    int inhibits = 0;

    DBusMessage* Answer(DBusConnection* c, DBusMessage* m)
    {
        if (!dbus_message_is_method_call(m, "org.freedesktop.login1.Manager", "Inhibit")) return nullptr;
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who,
                                   DBUS_TYPE_STRING, &why, DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID))
            return dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, "bad");
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
        DBusMessage* answer = dbus_message_new_method_return(m);
        dbus_message_append_args(answer, DBUS_TYPE_UNIX_FD, &ends[0], DBUS_TYPE_INVALID);
        ::close(ends[0]); // the message holds its own copy
        std::lock_guard<std::mutex> lock(mutex);
        DBusMessage* sent = StandIn::AnswerNow(c, answer);
        inhibitArgs = {what, mode};
        caller = dbus_message_get_sender(m);
        if (writeEnd >= 0) ::close(writeEnd);
        writeEnd = ends[1];
        ++inhibits;
        return sent;
    }
    // Whether the program has let its end of the inhibitor go.
    bool Released()
    {
        std::lock_guard<std::mutex> lock(mutex);
        pollfd p{writeEnd, POLLOUT, 0};
        return writeEnd >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR);
    }
    ~StandInLogin()
    {
        if (writeEnd >= 0) ::close(writeEnd);
    }
};

// The window gets the end of the session's messages: the query, the end (wParam 1), the close.
void ExpectTheSessionsEnd()
{
    ASSERT_TRUE(TstPumpUntil([&] { return g_sessionSeen.size() >= 3; }));
    ASSERT_EQ(g_sessionSeen.size(), 3u);
    EXPECT_EQ(g_sessionSeen[0].message, std::uint32_t(kWmQueryEndSession));
    EXPECT_EQ(g_sessionSeen[1].message, std::uint32_t(kWmEndSession));
    EXPECT_EQ(g_sessionSeen[1].wParam, 1u);
    EXPECT_EQ(g_sessionSeen[2].message, std::uint32_t(kWmClose));
}

DBusMessage* ManagerSignal(const char* member, bool start)
{
    DBusMessage* s =
        dbus_message_new_signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", member);
    dbus_bool_t value = start ? TRUE : FALSE;
    dbus_message_append_args(s, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
    return s;
}

TEST(SessionEnd, ShutdownAnnouncedByTheLoginManagerEndsTheWindowsSession)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.Error().empty()) << bus.Error() << " (scripts/setup --test installs dbus-daemon)";
    ScopedVariable system("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
    StandInLogin login;
    StandIn logind(bus.Address(), [&](DBusConnection* c, DBusMessage* m) { return login.Answer(c, m); });
    ASSERT_TRUE(logind.Ok());
    ASSERT_TRUE(logind.Own("org.freedesktop.login1"));
    StandIn stranger(bus.Address(), nullptr);
    ASSERT_TRUE(stranger.Ok());

    const WindowHandle window = CreateAppWindow(u"w", 10, 10, 320, 200, SessionProc, false);
    ASSERT_NE(window, 0u);
    DiscardMessages();
    g_sessionSeen.clear();
    g_sessionLines.clear();
    ASSERT_TRUE(WatchSessionEnd(window, &SessionLines));
    ASSERT_TRUE(TstPumpUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(login.mutex);
            return login.inhibits == 1;
        }));
    {
        std::lock_guard<std::mutex> lock(login.mutex);
        EXPECT_EQ(login.inhibitArgs, (std::vector<std::string>{"shutdown:sleep", "delay"}));
    }
    EXPECT_FALSE(login.Released());

    // Another program's signal of the same form, sent to the program itself, ends nothing. Once the
    // bus has answered the stranger it has passed its signal on, before the manager's next one.
    DBusMessage* forged = ManagerSignal("PrepareForShutdown", true);
    {
        std::lock_guard<std::mutex> lock(login.mutex);
        dbus_message_set_destination(forged, login.caller.c_str());
    }
    stranger.Send(forged);
    DBusMessage* id = stranger.Call(dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    ASSERT_TRUE(id);
    dbus_message_unref(id);

    // A suspend lets the inhibitor go; the wake-up takes a new one.
    logind.Send(ManagerSignal("PrepareForSleep", true));
    EXPECT_TRUE(TstPumpUntil([&] { return login.Released(); }));
    EXPECT_TRUE(g_sessionSeen.empty());
    logind.Send(ManagerSignal("PrepareForSleep", false));
    EXPECT_TRUE(TstPumpUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(login.mutex);
            return login.inhibits == 2;
        }));
    EXPECT_FALSE(login.Released());

    // The manager's announcement ends the session.
    logind.Send(ManagerSignal("PrepareForShutdown", true));
    ASSERT_NO_FATAL_FAILURE(ExpectTheSessionsEnd());

    StopWatchingSessionEnd();
    EXPECT_TRUE(login.Released());
    DestroyAppWindow(window);
    DiscardMessages();
}

// The session manager's side, run by SessionEnd.TheSessionManagersDieEndsTheWindowsSession in a
// process of its own (libICE keeps its connections in lists of the whole process): it listens,
// writes its address, answers the program's registration with the checkpoint that XSMP sends a new
// client, then asks for a shutdown's save and, once the test writes a byte, says "Die". Each step
// is a line on descriptor 3; the test's bytes come on descriptor 4.
struct ManagerSide
{
    int saves = 0;
    bool closed = false;
    std::string restartStyle;

    static void Report(const std::string& line)
    {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t n = ::write(3, text.data(), text.size());
    }
    static ManagerSide& Of(SmPointer data) { return *static_cast<ManagerSide*>(data); }

    static Status Register(SmsConn c, SmPointer, char* previousId)
    {
        std::free(previousId);
        Report("registered");
        char* id = SmsGenerateClientID(c);
        SmsRegisterClientReply(c, const_cast<char*>(id ? id : "1tarvo-stand-in"));
        std::free(id);
        SmsSaveYourself(c, SmSaveLocal, False, SmInteractStyleNone, False);
        return 1;
    }
    static void SaveDone(SmsConn c, SmPointer data, Bool success)
    {
        ManagerSide& self = Of(data);
        Report("save done " + std::to_string(int(success)));
        if (++self.saves == 1)
        {
            SmsSaveYourself(c, SmSaveGlobal, True, SmInteractStyleAny, False);
            return;
        }
        char go = 0;
        if (::read(4, &go, 1) != 1) return;
        Report("restart style " + self.restartStyle);
        SmsDie(c);
    }
    static void Closed(SmsConn c, SmPointer data, int count, char** reasons)
    {
        SmFreeReasons(count, reasons);
        Of(data).closed = true;
        Report("closed");
        SmsCleanUp(c);
    }
    static void Properties(SmsConn, SmPointer data, int count, SmProp** props)
    {
        for (int i = 0; i < count; ++i)
        {
            if (std::string(props[i]->name) == SmRestartStyleHint && props[i]->num_vals == 1 &&
                props[i]->vals[0].length == 1)
                Of(data).restartStyle = std::to_string(int(*static_cast<unsigned char*>(props[i]->vals[0].value)));
            SmFreeProperty(props[i]);
        }
        std::free(props);
    }
    static void Ignore(SmsConn, SmPointer) {}
    static void IgnoreNames(SmsConn, SmPointer, int count, char** names)
    {
        for (int i = 0; i < count; ++i) std::free(names[i]);
        std::free(names);
    }
    static void IgnoreRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
    static void IgnoreInteract(SmsConn, SmPointer, int) {}
    static void IgnoreDone(SmsConn, SmPointer, Bool) {}

    static Status NewClient(SmsConn, SmPointer data, unsigned long* mask, SmsCallbacks* cb, char**)
    {
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
                SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
                SmsGetPropertiesProcMask;
        *cb = SmsCallbacks{};
        cb->register_client = {&Register, data};
        cb->interact_request = {&IgnoreInteract, data};
        cb->interact_done = {&IgnoreDone, data};
        cb->save_yourself_request = {&IgnoreRequest, data};
        cb->save_yourself_phase2_request = {&Ignore, data};
        cb->save_yourself_done = {&SaveDone, data};
        cb->close_connection = {&Closed, data};
        cb->set_properties = {&Properties, data};
        cb->delete_properties = {&IgnoreNames, data};
        cb->get_properties = {&Ignore, data};
        return 1;
    }
    static Bool AnyHost(char*) { return True; }
};

TEST(SessionEnd, DISABLED_SessionManagerSide)
{
    ASSERT_TRUE(std::getenv("TARVO_TEST_MANAGER_SIDE")) << "started by the session manager's test only";
    ManagerSide side;
    char error[256] = "";
    ASSERT_TRUE(SmsInitialize("stand-in", "1", &ManagerSide::NewClient, &side, &ManagerSide::AnyHost,
                              int(sizeof error), error))
        << error;
    int count = 0;
    IceListenObj* listeners = nullptr;
    ASSERT_TRUE(IceListenForConnections(&count, &listeners, int(sizeof error), error)) << error;
    for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], &ManagerSide::AnyHost);
    char* address = IceComposeNetworkIdList(count, listeners);
    ManagerSide::Report(address);
    std::free(address);

    IceConn client = nullptr;
    while (!side.closed)
    {
        std::vector<pollfd> polled;
        for (int i = 0; i < count; ++i) polled.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        if (client) polled.push_back({IceConnectionNumber(client), POLLIN, 0});
        ASSERT_GT(::poll(polled.data(), polled.size(), 20000), 0) << "the program went silent";
        for (int i = 0; i < count && !client; ++i)
        {
            if (!polled[std::size_t(i)].revents) continue;
            IceAcceptStatus status;
            client = IceAcceptConnection(listeners[i], &status);
            ASSERT_TRUE(client);
            while (IceConnectionStatus(client) == IceConnectPending)
                ASSERT_EQ(IceProcessMessages(client, nullptr, nullptr), IceProcessMessagesSuccess);
            ASSERT_EQ(IceConnectionStatus(client), IceConnectAccepted);
        }
        if (client && polled.back().revents && polled.back().fd == IceConnectionNumber(client))
            if (IceProcessMessages(client, nullptr, nullptr) != IceProcessMessagesSuccess) break;
    }
    if (client)
    {
        IceSetShutdownNegotiation(client, False);
        IceCloseConnection(client);
    }
    IceFreeListenObjs(count, listeners);
}

// The test's handle on the session manager's process.
struct ManagerProcess
{
    pid_t pid = -1;
    int report = -1, go = -1;
    std::string seen;

    bool Start()
    {
        int reportEnds[2], goEnds[2];
        if (::pipe2(reportEnds, O_CLOEXEC) != 0) return false;
        if (::pipe2(goEnds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, reportEnds[1], 3);
        posix_spawn_file_actions_adddup2(&actions, goEnds[0], 4);
        ScopedVariable side("TARVO_TEST_MANAGER_SIDE", "1");
        char* argv[] = {const_cast<char*>("session-manager"),
                        const_cast<char*>("--gtest_filter=SessionEnd.DISABLED_SessionManagerSide"),
                        const_cast<char*>("--gtest_also_run_disabled_tests"), const_cast<char*>("--gtest_brief=1"),
                        nullptr};
        const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(reportEnds[1]);
        ::close(goEnds[0]);
        report = reportEnds[0];
        go = goEnds[1];
        if (spawned != 0) pid = -1;
        return pid > 0;
    }
    // Reads what the manager has written so far; true once it has written the line.
    bool Saw(const std::string& line)
    {
        pollfd p{report, POLLIN, 0};
        char buffer[256];
        while (::poll(&p, 1, 0) == 1)
        {
            const ssize_t n = ::read(report, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, std::size_t(n));
        }
        return seen.find(line + "\n") != std::string::npos;
    }
    std::string Address()
    {
        std::string line;
        char c;
        while (::read(report, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // The exit status once the process has ended (its end of the report pipe closes), -1 after
    // the guard's deadline.
    int Wait()
    {
        pollfd p{report, POLLIN, 0};
        char buffer[256];
        ssize_t n = 1;
        while (n > 0 && ::poll(&p, 1, 20000) == 1) n = ::read(report, buffer, sizeof buffer);
        if (n != 0) ::kill(pid, SIGKILL);
        int status = -1;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return n == 0 ? status : -1;
    }
    ~ManagerProcess()
    {
        if (pid > 0) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
        for (int fd : {report, go})
            if (fd >= 0) ::close(fd);
    }
};

TEST(SessionEnd, TheSessionManagersDieEndsTheWindowsSession)
{
    ManagerProcess manager;
    ASSERT_TRUE(manager.Start());
    const std::string address = manager.Address();
    ASSERT_FALSE(address.empty());
    ScopedVariable variable("SESSION_MANAGER", address);
    const WindowHandle window = CreateAppWindow(u"w", 10, 10, 320, 200, SessionProc, false);
    ASSERT_NE(window, 0u);
    DiscardMessages();
    g_sessionSeen.clear();
    g_sessionLines.clear();
    // The test programs' system bus names no bus: the session manager alone watches.
    ASSERT_TRUE(WatchSessionEnd(window, &SessionLines));
    EXPECT_TRUE(manager.Saw("registered"));

    // The checkpoint and the shutdown's save are answered; neither ends the session yet.
    ASSERT_TRUE(TstPumpUntil([&] { return manager.Saw("save done 1\nsave done 1"); })) << manager.seen;
    EXPECT_TRUE(g_sessionSeen.empty());

    // The manager's "Die" ends it: the same messages as the login manager's shutdown.
    ASSERT_EQ(::write(manager.go, "g", 1), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectTheSessionsEnd());
    // The program asked never to be restarted in a later session, and left the manager.
    EXPECT_TRUE(TstPumpUntil([&] { return manager.Saw("closed"); })) << manager.seen;
    EXPECT_TRUE(manager.Saw("restart style " + std::to_string(SmRestartNever))) << manager.seen;
    EXPECT_EQ(manager.Wait(), 0);

    StopWatchingSessionEnd();
    DestroyAppWindow(window);
    DiscardMessages();
}

TEST(SessionEnd, WithoutASystemBusOrSessionManagerOneLineEach)
{
    // The test programs' system bus address names no bus.
    const struct
    {
        const char* manager;
        std::vector<std::string> lines;
    } cases[] = {
        {nullptr, {"2 session: no system bus"}},
        {"local/nowhere:/nonexistent/manager", {"2 session: no session manager at local/nowhere", "2 session: no system bus"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.manager ? c.manager : "unset");
        std::unique_ptr<ScopedVariable> variable;
        if (c.manager) variable = std::make_unique<ScopedVariable>("SESSION_MANAGER", c.manager);
        g_sessionLines.clear();
        EXPECT_FALSE(WatchSessionEnd(1, &SessionLines));
        ASSERT_EQ(g_sessionLines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(g_sessionLines[i].rfind(c.lines[i], 0), 0u) << g_sessionLines[i];
        StopWatchingSessionEnd();
    }
}
} // namespace
