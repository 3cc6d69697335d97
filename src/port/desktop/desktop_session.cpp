// Implements desktop_session.h.
#include "port/desktop/desktop_session.h"
#include "port/desktop/desktop_bus.h"
#include "port/desktop/desktop_messages.h"

#include <dbus/dbus.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace port::desktop
{

namespace
{
constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

struct SessionWatch
{
    std::unique_ptr<Bus> bus;
    WindowHandle window = 0;
    SessionLogFunction log = nullptr;
    std::string loginOwner; // the login manager's unique name, from its answer
    int inhibitor = -1;
    bool ended = false;
    bool missingLogged = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    ~SessionWatch()
    {
        *alive = false;
        Release();
    }

    void Log(int level, const std::string& line) const
    {
        if (log) log(level, line);
    }

    void Release()
    {
        if (inhibitor >= 0) ::close(inhibitor);
        inhibitor = -1;
    }

    void Inhibit()
    {
        DBusMessage* call = dbus_message_new_method_call(kLogin, kLoginPath, kLoginManager, "Inhibit");
        if (!call) return;
        const char* what = "shutdown:sleep";
        const char* who = "Tarvo Land";
        const char* why = "The program ends its session and saves its state.";
        const char* mode = "delay";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING,
                                 &why, DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
        std::weak_ptr<bool> guard = alive;
        bus->Call(call, 5000,
                  [this, guard](DBusMessage* answer)
                  {
                      if (guard.expired()) return;
                      int fd = -1;
                      if (dbus_message_get_type(answer) == DBUS_MESSAGE_TYPE_ERROR ||
                          !dbus_message_get_args(answer, nullptr, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID))
                      {
                          if (missingLogged) return;
                          missingLogged = true;
                          const char* error = dbus_message_get_error_name(answer);
                          Log(2, std::string("session: no login manager on the system bus (") +
                                     (error ? error : "bad answer") + "); a shutdown is not waited for");
                          return;
                      }
                      if (const char* sender = dbus_message_get_sender(answer)) loginOwner = sender;
                      Release();
                      inhibitor = fd;
                  });
    }

    bool Handle(DBusMessage* message)
    {
        if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_SIGNAL ||
            !dbus_message_has_interface(message, kLoginManager))
            return false;
        // Only the manager that answered may end the session.
        const char* sender = dbus_message_get_sender(message);
        if (loginOwner.empty() || !sender || loginOwner != sender) return false;
        dbus_bool_t start = FALSE;
        if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_BOOLEAN, &start, DBUS_TYPE_INVALID))
            return false;
        if (dbus_message_has_member(message, "PrepareForSleep"))
        {
            if (start)
                Release();
            else
                Inhibit();
            return true;
        }
        if (!dbus_message_has_member(message, "PrepareForShutdown") || !start || ended) return false;
        ended = true;
        Log(1, "session: the system shuts down; the program ends");
        PostWindowMessage(Message{window, kWmQueryEndSession, 0, 0, {}});
        PostWindowMessage(Message{window, kWmEndSession, 1, 0, {}});
        PostWindowMessage(Message{window, kWmClose, 0, 0, {}});
        return true;
    }
};

std::unique_ptr<SessionWatch> g_sessionWatch;
} // namespace

bool WatchSessionEnd(WindowHandle window, SessionLogFunction log)
{
    g_sessionWatch.reset();
    std::string error;
    std::unique_ptr<Bus> bus = Bus::Open(BusKind::System, error);
    if (!bus)
    {
        if (log) log(2, "session: no system bus (" + error + "); a shutdown is not waited for");
        return false;
    }
    auto watch = std::make_unique<SessionWatch>();
    watch->bus = std::move(bus);
    watch->window = window;
    watch->log = log;
    SessionWatch* w = watch.get();
    watch->bus->SetHandler([w](DBusMessage* m) { return w->Handle(m); });
    for (const char* member : {"PrepareForShutdown", "PrepareForSleep"})
        watch->bus->AddMatch(std::string("type='signal',sender='") + kLogin + "',interface='" +
                             kLoginManager + "',member='" + member + "'");
    watch->Inhibit();
    g_sessionWatch = std::move(watch);
    return true;
}

void StopWatchingSessionEnd()
{
    g_sessionWatch.reset();
}

} // namespace port::desktop
