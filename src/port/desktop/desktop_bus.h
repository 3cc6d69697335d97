// D-Bus connections of the desktop port, over libdbus (the system's library). Each owner opens a
// private connection of its own. What arrives on a connection is read and dispatched on the main
// thread: a watcher thread sees the connection's socket become readable and puts an event into
// SDL's queue, so the message loop's wait ends, and the loop's translation pumps every bus.
// Calls are asynchronous: an answer comes back through the call's function while pumping.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;
struct DBusMessageIter;
struct DBusPendingCall;

namespace port::desktop
{

enum class BusKind
{
    Session,
    System,
};

class Bus
{
public:
    // Connects to the bus and registers on it ($DBUS_SESSION_BUS_ADDRESS or
    // $DBUS_SYSTEM_BUS_ADDRESS name it where they are set). Null with the reason in error where
    // the bus cannot be reached.
    static std::unique_ptr<Bus> Open(BusKind kind, std::string& error);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    DBusConnection* Connection() const { return connection_; }
    // The connection's unique name on the bus (":1.42").
    std::string UniqueName() const;

    // Sees every message that arrives (calls to any object, signals that a match lets through,
    // answers are given to their call's function instead); true when it handled the message. A
    // method call that no handler takes gets the bus's "unknown method" error.
    using Handler = std::function<bool(DBusMessage*)>;
    void SetHandler(Handler handler) { handler_ = std::move(handler); }

    // Sends the message (the bus takes it over). False when it could not be queued.
    bool Send(DBusMessage* message);
    // Sends a method call (taken over); done gets the answer, an error message where the call
    // failed, while a later pump dispatches it. False when the call could not be sent.
    using Answer = std::function<void(DBusMessage* answer)>;
    bool Call(DBusMessage* call, int timeoutMs, Answer done);
    // Lets signals matching the rule through ("type='signal',interface='…'").
    void AddMatch(const std::string& rule);
    // Asks for a well-known name; false when another connection owns it.
    bool RequestName(const std::string& name, std::string& error);

    // Reads what has arrived and dispatches it. False once the bus has gone.
    bool Pump();
    bool Connected() const;

private:
    explicit Bus(DBusConnection* connection);

    DBusConnection* connection_ = nullptr;
    Handler handler_;
    std::vector<DBusPendingCall*> pending_;
    friend struct BusAccess;
};

// A private connection of the caller's own, registered on the bus and not pumped by the message
// loop (its owner reads it, on any thread); null with the reason in error. The owner closes and
// unrefs it.
DBusConnection* OpenBusConnection(BusKind kind, std::string& error);

// Appends a string argument (valid UTF-8 without zeros: the bus refuses others).
void BusPutString(DBusMessageIter* it, const std::string& text);

// Pumps every open bus (the message loop does so when the watcher's event arrives).
void PumpBuses();

} // namespace port::desktop
