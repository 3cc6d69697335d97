// Implements desktop_idle.h.
#include "port/desktop/desktop_idle.h"
#include "port/desktop/desktop_bus.h"
#include "port/kernel/kernel_clock.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace port::desktop
{

namespace
{
// Answers how long the user has been idle from two independent sources, the X server's
// screen-saver extension and the session bus. Each path has its own lock, held for the whole
// query, and keeps its connection between calls. A failure is remembered too: the X path does not
// retry a display name that failed until another name is asked for, and the bus path pauses before
// it asks again. ReadSessionIdleAnswer checks the bus replies apart from the connection, so it
// needs no lock.
std::mutex g_idleLock;
std::string g_idleDisplayName;
Display* g_idleDisplay = nullptr;
bool g_idleTried = false;

constexpr int kSessionIdleTimeoutMs = 1000;
constexpr std::int64_t kSessionIdlePauseMs = 60000;
std::mutex g_sessionIdleLock;
DBusConnection* g_sessionIdleBus = nullptr;
std::string g_sessionIdleAddress;
std::int64_t g_sessionIdleAskAfter = 0; // monotonic milliseconds; 0: ask now

// Call with g_sessionIdleLock held. libdbus wants a private connection closed before its last
// reference is dropped, hence the order.
void SessionIdleClose()
{
    if (!g_sessionIdleBus) return;
    dbus_connection_close(g_sessionIdleBus);
    dbus_connection_unref(g_sessionIdleBus);
    g_sessionIdleBus = nullptr;
}

// The sources' names, in the order of SessionIdleSource.
struct SessionIdleCall
{
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};
// The position is the SessionIdleSource value, since SessionIdleAsk casts the index to that type;
// a new entry needs its enumerator at the same place.
constexpr SessionIdleCall kSessionIdleCalls[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "GetSessionIdleTime"},
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
     "GetIdletime"},
};
constexpr int kSessionIdleSources = int(sizeof(kSessionIdleCalls) / sizeof(kSessionIdleCalls[0]));
int g_sessionIdleFirst = 0; // the source that answered last

// One question to one source on the kept connection.
std::optional<std::uint32_t> SessionIdleAsk(int source)
{
    const SessionIdleCall& c = kSessionIdleCalls[source];
    DBusMessage* call = dbus_message_new_method_call(c.service, c.path, c.interface, c.method);
    if (!call) return std::nullopt;
    DBusError e;
    dbus_error_init(&e);
    // Blocks for up to kSessionIdleTimeoutMs per source. A timeout and an error reply both come
    // back as null, so the details in e are not needed and are only released.
    DBusMessage* answer = dbus_connection_send_with_reply_and_block(g_sessionIdleBus, call, kSessionIdleTimeoutMs, &e);
    dbus_message_unref(call);
    dbus_error_free(&e);
    if (!answer) return std::nullopt;
    const std::optional<std::uint32_t> idle = ReadSessionIdleAnswer(answer, SessionIdleSource(source));
    dbus_message_unref(answer);
    return idle;
}

// The sources in turn, the one that answered last first.
std::optional<std::uint32_t> SessionIdleAskAll()
{
    // A connection that the bus has dropped is replaced here, before any source is asked.
    if (!g_sessionIdleBus || !dbus_connection_get_is_connected(g_sessionIdleBus))
    {
        SessionIdleClose();
        std::string error;
        g_sessionIdleBus = OpenBusConnection(BusKind::Session, error);
        if (!g_sessionIdleBus) return std::nullopt;
    }
    for (int k = 0; k < kSessionIdleSources; ++k)
    {
        // Wraps around the table: with 1 as the last to answer, the order is 1, then (1 + 1) % 2 =
        // 0.
        const int source = (g_sessionIdleFirst + k) % kSessionIdleSources;
        if (const std::optional<std::uint32_t> idle = SessionIdleAsk(source))
        {
            g_sessionIdleFirst = source;
            return idle;
        }
    }
    return std::nullopt;
}
} // namespace

std::optional<std::uint32_t> ReadSessionIdleAnswer(DBusMessage* answer, SessionIdleSource source)
{
    if (dbus_message_get_type(answer) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return std::nullopt;
    DBusMessageIter it;
    // The type must match exactly, because dbus_message_iter_get_basic writes as many bytes as the
    // argument's type has, eight or four, into the variable given.
    const int type = source == SessionIdleSource::kMutter ? DBUS_TYPE_UINT64 : DBUS_TYPE_UINT32;
    if (!dbus_message_iter_init(answer, &it) || dbus_message_iter_get_arg_type(&it) != type)
        return std::nullopt;
    std::uint64_t ms = 0;
    if (type == DBUS_TYPE_UINT64)
    {
        dbus_uint64_t wide = 0;
        dbus_message_iter_get_basic(&it, &wide);
        ms = wide;
    }
    else
    {
        dbus_uint32_t narrow = 0;
        dbus_message_iter_get_basic(&it, &narrow);
        ms = narrow;
    }
    // A further argument means that the answer is not the expected single number, and it is
    // refused as a whole.
    if (dbus_message_iter_next(&it)) return std::nullopt;
    return std::uint32_t(std::min<std::uint64_t>(ms, UINT32_MAX));
}

std::optional<std::uint32_t> SessionIdleMilliseconds()
{
    std::lock_guard<std::mutex> lock(g_sessionIdleLock);
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Another bus address makes the old connection, the pause and the preferred source
    // meaningless, so all three start over.
    if (g_sessionIdleAddress != (address ? address : ""))
    {
        SessionIdleClose();
        g_sessionIdleAddress = address ? address : "";
        g_sessionIdleAskAfter = 0;
        g_sessionIdleFirst = 0;
    }
    const std::int64_t now = port::kernel::MonotonicMilliseconds();
    if (g_sessionIdleAskAfter != 0 && now < g_sessionIdleAskAfter) return std::nullopt;
    const std::optional<std::uint32_t> idle = SessionIdleAskAll();
    // The pause counts from before the question: a failure asked at 500000 ms blocks further
    // questions until 560000. An answer sets 0, so the next call asks at once.
    g_sessionIdleAskAfter = idle ? 0 : now + kSessionIdlePauseMs;
    return idle;
}

std::optional<std::uint32_t> DesktopIdleMilliseconds(const std::string& display)
{
    std::lock_guard<std::mutex> lock(g_idleLock);
    // g_idleTried tells a display that failed from one never opened; without it the initial empty
    // name would match the default argument and nothing would be opened.
    if (!g_idleTried || display != g_idleDisplayName)
    {
        if (g_idleDisplay) XCloseDisplay(g_idleDisplay);
        g_idleDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
        g_idleDisplayName = display;
        g_idleTried = true;
        int event = 0, error = 0;
        // A display without the extension is closed and left null, so later calls with this name
        // return early at the check below.
        if (g_idleDisplay && !XScreenSaverQueryExtension(g_idleDisplay, &event, &error))
        {
            XCloseDisplay(g_idleDisplay);
            g_idleDisplay = nullptr;
        }
    }
    if (!g_idleDisplay) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<std::uint32_t> idle;
    // A query that fails leaves idle empty, and info is freed on both ways.
    if (XScreenSaverQueryInfo(g_idleDisplay, DefaultRootWindow(g_idleDisplay), info))
        idle = std::uint32_t(info->idle);
    XFree(info);
    return idle;
}

} // namespace port::desktop
