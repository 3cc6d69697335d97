// Implements desktop_idle.h.
#include "port/desktop/desktop_idle.h"
#include "port/desktop/desktop_bus.h"
#include "port/kernel/kernel_clock.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dbus/dbus.h>

#include <cstdlib>
#include <mutex>

namespace port::desktop
{

namespace
{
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

void SessionIdleClose()
{
    if (!g_sessionIdleBus) return;
    dbus_connection_close(g_sessionIdleBus);
    dbus_connection_unref(g_sessionIdleBus);
    g_sessionIdleBus = nullptr;
}

// One question to the session's screen saver on the kept connection.
std::optional<std::uint32_t> SessionIdleAsk()
{
    if (!g_sessionIdleBus || !dbus_connection_get_is_connected(g_sessionIdleBus))
    {
        SessionIdleClose();
        std::string error;
        g_sessionIdleBus = OpenBusConnection(BusKind::Session, error);
        if (!g_sessionIdleBus) return std::nullopt;
    }
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                     "org.freedesktop.ScreenSaver", "GetSessionIdleTime");
    if (!call) return std::nullopt;
    DBusError e;
    dbus_error_init(&e);
    DBusMessage* answer = dbus_connection_send_with_reply_and_block(g_sessionIdleBus, call, kSessionIdleTimeoutMs, &e);
    dbus_message_unref(call);
    dbus_error_free(&e);
    if (!answer) return std::nullopt;
    const std::optional<std::uint32_t> idle = ReadSessionIdleAnswer(answer);
    dbus_message_unref(answer);
    return idle;
}
} // namespace

std::optional<std::uint32_t> ReadSessionIdleAnswer(DBusMessage* answer)
{
    if (dbus_message_get_type(answer) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return std::nullopt;
    DBusMessageIter it;
    if (!dbus_message_iter_init(answer, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32)
        return std::nullopt;
    dbus_uint32_t ms = 0;
    dbus_message_iter_get_basic(&it, &ms);
    if (dbus_message_iter_next(&it)) return std::nullopt;
    return std::uint32_t(ms);
}

std::optional<std::uint32_t> SessionIdleMilliseconds()
{
    std::lock_guard<std::mutex> lock(g_sessionIdleLock);
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (g_sessionIdleAddress != (address ? address : ""))
    {
        SessionIdleClose();
        g_sessionIdleAddress = address ? address : "";
        g_sessionIdleAskAfter = 0;
    }
    const std::int64_t now = port::kernel::MonotonicMilliseconds();
    if (g_sessionIdleAskAfter != 0 && now < g_sessionIdleAskAfter) return std::nullopt;
    const std::optional<std::uint32_t> idle = SessionIdleAsk();
    g_sessionIdleAskAfter = idle ? 0 : now + kSessionIdlePauseMs;
    return idle;
}

std::optional<std::uint32_t> DesktopIdleMilliseconds(const std::string& display)
{
    std::lock_guard<std::mutex> lock(g_idleLock);
    if (!g_idleTried || display != g_idleDisplayName)
    {
        if (g_idleDisplay) XCloseDisplay(g_idleDisplay);
        g_idleDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
        g_idleDisplayName = display;
        g_idleTried = true;
        int event = 0, error = 0;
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
    if (XScreenSaverQueryInfo(g_idleDisplay, DefaultRootWindow(g_idleDisplay), info))
        idle = std::uint32_t(info->idle);
    XFree(info);
    return idle;
}

} // namespace port::desktop
