// Implements desktop_session.h.
#include "port/desktop/desktop_session.h"
#include "port/desktop/desktop_bus.h"
#include "port/desktop/desktop_internal.h"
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

// One watch on the system bus. Inhibit asks for the lock, its answer fills loginOwner and
// inhibitor, and Handle then acts on signals from that owner. The answer arrives through a
// callback, so both fields may still be unset after Inhibit returns.
struct SessionWatch
{
    // Declared first, so destroyed last: alive is gone by then, and an answer delivered while the
    // bus is torn down finds its guard expired.
    std::unique_ptr<Bus> bus;
    SessionLogFunction log = nullptr;
    std::string loginOwner; // the login manager's unique name, from its answer
    // Owned descriptor of the delay lock, -1 when none is held. Closing it is what gives the lock
    // back.
    int inhibitor = -1;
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

    // Can be called repeatedly: the reset to -1 keeps a second call from closing a descriptor
    // number that has since been reused.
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
        // A delay lock postpones the shutdown or sleep only up to logind's own time limit; it does
        // not forbid it.
        const char* mode = "delay";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING,
                                 &why, DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
        std::weak_ptr<bool> guard = alive;
        bus->Call(call, 5000,
                  [this, guard](DBusMessage* answer)
                  {
                      // Checked before any member is touched, since the answer may come after the
                      // watch is destroyed.
                      if (guard.expired()) return;
                      int fd = -1;
                      if (dbus_message_get_type(answer) == DBUS_MESSAGE_TYPE_ERROR ||
                          !dbus_message_get_args(answer, nullptr, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID))
                      {
                          // Inhibit runs again after each sleep, so the flag keeps a lasting
                          // failure to one line.
                          if (missingLogged) return;
                          missingLogged = true;
                          // The name is null when the answer is no error but lacks a descriptor;
                          // the line then says "bad answer".
                          const char* error = dbus_message_get_error_name(answer);
                          Log(2, std::string("session: no login manager on the system bus (") +
                                     (error ? error : "bad answer") + "); a shutdown is not waited for");
                          return;
                      }
                      // Signals carry the sender's unique name, not the well-known one, so this is
                      // the name Handle must compare with.
                      if (const char* sender = dbus_message_get_sender(answer)) loginOwner = sender;
                      // libdbus hands over a descriptor the caller must close. Dropping the old
                      // one first keeps at most one lock held.
                      Release();
                      inhibitor = fd;
                  });
    }

    bool Handle(DBusMessage* message)
    {
        // Only the manager that answered may end the session.
        const char* sender = dbus_message_get_sender(message);
        if (loginOwner.empty() || !sender || loginOwner != sender) return false;
        switch (ReadLoginSignal(message))
        {
        case LoginSignal::Other:
            return false;
        case LoginSignal::SleepStarts:
            Release();
            return true;
        case LoginSignal::SleepEnded:
            Inhibit();
            return true;
        // The lock is kept here, unlike before a sleep, so the posted messages can be worked
        // through while the shutdown is delayed.
        case LoginSignal::ShutdownStarts:
            if (EndDesktopSession()) Log(1, "session: the system shuts down; the program ends");
            return true;
        }
        return false;
    }
};

std::unique_ptr<SessionWatch> g_sessionWatch;
WindowHandle g_sessionWindow = 0;
bool g_sessionEnded = false;
} // namespace

LoginSignal ReadLoginSignal(DBusMessage* message)
{
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_SIGNAL ||
        !dbus_message_has_interface(message, kLoginManager))
        return LoginSignal::Other;
    DBusMessageIter it;
    // The type must be checked before the read below, which writes a dbus_bool_t whatever the
    // caller expects.
    if (!dbus_message_iter_init(message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_BOOLEAN)
        return LoginSignal::Other;
    dbus_bool_t start = FALSE;
    dbus_message_iter_get_basic(&it, &start);
    if (dbus_message_has_member(message, "PrepareForSleep"))
        return start ? LoginSignal::SleepStarts : LoginSignal::SleepEnded;
    // PrepareForShutdown with false, a cancelled shutdown, falls through to Other.
    if (dbus_message_has_member(message, "PrepareForShutdown") && start) return LoginSignal::ShutdownStarts;
    return LoginSignal::Other;
}

bool EndDesktopSession()
{
    // The first call with a window posts the three messages and returns true; a second returns
    // false and posts nothing, until StopWatchingSessionEnd clears the flag.
    if (g_sessionEnded || !g_sessionWindow) return false;
    g_sessionEnded = true;
    PostWindowMessage(Message{g_sessionWindow, kWmQueryEndSession, 0, 0, {}});
    PostWindowMessage(Message{g_sessionWindow, kWmEndSession, 1, 0, {}});
    PostWindowMessage(Message{g_sessionWindow, kWmClose, 0, 0, {}});
    return true;
}

bool WatchSessionEnd(WindowHandle window, SessionLogFunction log)
{
    // Must precede the assignment below, because it zeroes the window and the ended flag.
    StopWatchingSessionEnd();
    g_sessionWindow = window;
    const bool manager = ConnectSessionManager(log);
    std::string error;
    std::unique_ptr<Bus> bus = Bus::Open(BusKind::System, error);
    if (!bus)
    {
        if (log) log(2, "session: no system bus (" + error + "); a shutdown is not waited for");
        // Without a system bus the result rests on the session manager alone.
        return manager;
    }
    auto watch = std::make_unique<SessionWatch>();
    watch->bus = std::move(bus);
    watch->log = log;
    SessionWatch* w = watch.get();
    // The raw pointer stays valid when the unique_ptr is moved, as the object itself does not
    // move.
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
    DisconnectSessionManager();
    g_sessionWindow = 0;
    g_sessionEnded = false;
}

} // namespace port::desktop
