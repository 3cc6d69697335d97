// The end of the session with a stand-in login manager on a private system bus.
#include "port/desktop/desktop_messages.h"
#include "port/desktop/desktop_session.h"
#include "port/desktop/desktop_window.h"
#include "support/private_bus.h"
#include "support/pump_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <poll.h>
#include <string>
#include <vector>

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


// The login manager's part: Inhibit answers the read end of a pipe whose write end it keeps.
struct StandInLogin
{
    std::mutex mutex;
    std::vector<std::string> inhibitArgs;
    std::string caller; // the program's name on the bus
    int writeEnd = -1;
    int inhibits = 0;

    DBusMessage* Answer(DBusMessage* m)
    {
        if (!dbus_message_is_method_call(m, "org.freedesktop.login1.Manager", "Inhibit")) return nullptr;
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who,
                                   DBUS_TYPE_STRING, &why, DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID))
            return dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, "bad");
        int ends[2];
        if (::pipe(ends) != 0) return nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            inhibitArgs = {what, mode};
            caller = dbus_message_get_sender(m);
            if (writeEnd >= 0) ::close(writeEnd);
            writeEnd = ends[1];
            ++inhibits;
        }
        DBusMessage* answer = dbus_message_new_method_return(m);
        dbus_message_append_args(answer, DBUS_TYPE_UNIX_FD, &ends[0], DBUS_TYPE_INVALID);
        ::close(ends[0]); // the message holds its own copy
        return answer;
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
    StandIn logind(bus.Address(), [&](DBusConnection*, DBusMessage* m) { return login.Answer(m); });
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
    ASSERT_TRUE(TstPumpUntil([&] { return g_sessionSeen.size() >= 3; }));
    ASSERT_EQ(g_sessionSeen.size(), 3u);
    EXPECT_EQ(g_sessionSeen[0].message, std::uint32_t(kWmQueryEndSession));
    EXPECT_EQ(g_sessionSeen[1].message, std::uint32_t(kWmEndSession));
    EXPECT_EQ(g_sessionSeen[1].wParam, 1u);
    EXPECT_EQ(g_sessionSeen[2].message, std::uint32_t(kWmClose));

    StopWatchingSessionEnd();
    EXPECT_TRUE(login.Released());
    DestroyAppWindow(window);
    DiscardMessages();
}

TEST(SessionEnd, WithoutASystemBusOneLine)
{
    // The test programs' system bus address names no bus.
    g_sessionLines.clear();
    EXPECT_FALSE(WatchSessionEnd(1, &SessionLines));
    ASSERT_EQ(g_sessionLines.size(), 1u);
    EXPECT_EQ(g_sessionLines[0].rfind("2 session: no system bus", 0), 0u) << g_sessionLines[0];
}
} // namespace
