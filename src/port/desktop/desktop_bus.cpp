// Implements desktop_bus.h.
#include "port/desktop/desktop_bus.h"
#include "port/desktop/desktop_internal.h"
#include "port/kernel/kernel_crash.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace port::desktop
{

struct BusAccess
{
    static DBusHandlerResult Filter(DBusConnection*, DBusMessage* message, void* data)
    {
        Bus* bus = static_cast<Bus*>(data);
        if (bus->handler_ && bus->handler_(message)) return DBUS_HANDLER_RESULT_HANDLED;
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
};

namespace
{
std::vector<Bus*> g_buses;

// Sockets of other desktop protocols, pumped with the buses.
struct WatchedSocket
{
    int fd;
    std::function<void()> pump;
};
std::vector<WatchedSocket> g_sockets;

// Watches the sockets of the open buses; when one becomes readable it puts the bus event into
// SDL's queue and waits until the main thread has pumped before it looks again.
class BusWatcher
{
public:
    ~BusWatcher() { Stop(); }

    void Set(const std::vector<int>& fds)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        fds_ = fds;
        waiting_ = false;
        if (!thread_.joinable() && !fds_.empty() && ::pipe2(wake_, O_CLOEXEC) == 0)
            thread_ = std::thread(
                [this]
                {
                    kernel::PrepareThreadCrashStack();
                    Run();
                });
        lock.unlock();
        changed_.notify_all();
        Wake();
    }

    void Pumped()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_ = false;
        }
        changed_.notify_all();
    }

private:
    void Wake()
    {
        if (wake_[1] >= 0)
        {
            const char c = 0;
            [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
        }
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            waiting_ = false;
        }
        changed_.notify_all();
        Wake();
        if (thread_.joinable()) thread_.join();
        for (int& fd : wake_)
            if (fd >= 0) ::close(std::exchange(fd, -1));
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_)
        {
            std::vector<pollfd> polled{{wake_[0], POLLIN, 0}};
            for (int fd : fds_) polled.push_back({fd, POLLIN, 0});
            lock.unlock();
            const int n = ::poll(polled.data(), polled.size(), -1);
            lock.lock();
            if (n < 0) continue;
            if (polled[0].revents)
            {
                char drain[16];
                [[maybe_unused]] const ssize_t r = ::read(wake_[0], drain, sizeof drain);
                continue;
            }
            bool ready = false;
            for (std::size_t i = 1; i < polled.size(); ++i)
            {
                if (!polled[i].revents) continue;
                ready = true;
                // A socket that has hung up stays readable: the pump sees the end, the watcher
                // stops looking at it.
                if (polled[i].revents & (POLLHUP | POLLERR | POLLNVAL))
                    fds_.erase(std::remove(fds_.begin(), fds_.end(), polled[i].fd), fds_.end());
            }
            if (!ready || !PostBusEvent()) continue;
            // A queue that is emptied drops the event: after a while the watcher looks again.
            waiting_ = true;
            changed_.wait_for(lock, std::chrono::milliseconds(250), [this] { return !waiting_ || stop_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::vector<int> fds_;
    int wake_[2] = {-1, -1};
    bool stop_ = false;
    bool waiting_ = false;
};

BusWatcher& Watcher()
{
    static BusWatcher watcher;
    return watcher;
}

void BusesChanged()
{
    std::vector<int> fds;
    for (Bus* bus : g_buses)
    {
        int fd = -1;
        if (dbus_connection_get_unix_fd(bus->Connection(), &fd) && fd >= 0) fds.push_back(fd);
    }
    for (const WatchedSocket& s : g_sockets) fds.push_back(s.fd);
    Watcher().Set(fds);
}

std::string BusErrorText(const DBusError& error)
{
    return std::string(error.name ? error.name : "") +
           (error.message ? std::string(": ") + error.message : "");
}

// A call waiting for its answer.
struct BusPending
{
    Bus::Answer done;
    std::vector<DBusPendingCall*>* list;
};

void BusAnswerArrived(DBusPendingCall* pending, void* data)
{
    auto* call = static_cast<BusPending*>(data);
    call->list->erase(std::remove(call->list->begin(), call->list->end(), pending), call->list->end());
    DBusMessage* answer = dbus_pending_call_steal_reply(pending);
    if (answer)
    {
        call->done(answer);
        dbus_message_unref(answer);
    }
    dbus_pending_call_unref(pending);
}

void BusFreeAnswer(void* data)
{
    delete static_cast<BusPending*>(data);
}
} // namespace

DBusConnection* OpenBusConnection(BusKind kind, std::string& error)
{
    DBusError e;
    dbus_error_init(&e);
    // The library reads the address variables only once per process: they are read here for each
    // connection, and the library's own search (the runtime folder, the standard socket) serves
    // where they are unset.
    const char* address = std::getenv(kind == BusKind::Session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS");
    DBusConnection* c = nullptr;
    if (address && *address)
    {
        c = dbus_connection_open_private(address, &e);
        if (c && !dbus_bus_register(c, &e))
        {
            dbus_connection_close(c);
            dbus_connection_unref(c);
            c = nullptr;
        }
    }
    else
        c = dbus_bus_get_private(kind == BusKind::Session ? DBUS_BUS_SESSION : DBUS_BUS_SYSTEM, &e);
    if (!c)
    {
        error = BusErrorText(e);
        dbus_error_free(&e);
        return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

std::unique_ptr<Bus> Bus::Open(BusKind kind, std::string& error)
{
    DBusConnection* c = OpenBusConnection(kind, error);
    if (!c) return nullptr;
    std::unique_ptr<Bus> bus(new Bus(c));
    dbus_connection_add_filter(c, &BusAccess::Filter, bus.get(), nullptr);
    g_buses.push_back(bus.get());
    BusesChanged();
    return bus;
}

Bus::Bus(DBusConnection* connection) : connection_(connection) {}

Bus::~Bus()
{
    g_buses.erase(std::remove(g_buses.begin(), g_buses.end(), this), g_buses.end());
    BusesChanged();
    // Calls still waiting are given up: their answers would come to a bus that is gone.
    for (DBusPendingCall* pending : pending_)
    {
        dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
    }
    dbus_connection_remove_filter(connection_, &BusAccess::Filter, this);
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

std::string Bus::UniqueName() const
{
    const char* name = dbus_bus_get_unique_name(connection_);
    return name ? name : "";
}

bool Bus::Send(DBusMessage* message)
{
    if (!message) return false;
    const bool sent = dbus_connection_send(connection_, message, nullptr);
    dbus_message_unref(message);
    dbus_connection_flush(connection_);
    return sent;
}

bool Bus::Call(DBusMessage* call, int timeoutMs, Answer done)
{
    if (!call) return false;
    DBusPendingCall* pending = nullptr;
    const bool sent = dbus_connection_send_with_reply(connection_, call, &pending, timeoutMs);
    dbus_message_unref(call);
    if (!sent || !pending) return false;
    pending_.push_back(pending);
    dbus_pending_call_set_notify(pending, &BusAnswerArrived, new BusPending{std::move(done), &pending_}, &BusFreeAnswer);
    dbus_connection_flush(connection_);
    return true;
}

void Bus::AddMatch(const std::string& rule)
{
    // Without an answer awaited: the rule is in place before any later message is sent.
    dbus_bus_add_match(connection_, rule.c_str(), nullptr);
}

bool Bus::RequestName(const std::string& name, std::string& error)
{
    DBusError e;
    dbus_error_init(&e);
    const int r = dbus_bus_request_name(connection_, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &e);
    if (dbus_error_is_set(&e))
    {
        error = BusErrorText(e);
        dbus_error_free(&e);
        return false;
    }
    if (r != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER && r != DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER)
    {
        error = name + " has another owner";
        return false;
    }
    return true;
}

bool Bus::Connected() const
{
    return dbus_connection_get_is_connected(connection_);
}

bool Bus::Pump()
{
    if (!dbus_connection_read_write(connection_, 0)) return false;
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS)
    {
    }
    return Connected();
}

void BusPutString(DBusMessageIter* it, const std::string& text)
{
    const char* c = text.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &c);
}

void PumpBuses()
{
    // A handler may open or close a bus: pump a copy of the list, skipping closed ones.
    const std::vector<Bus*> buses = g_buses;
    for (Bus* bus : buses)
        if (std::find(g_buses.begin(), g_buses.end(), bus) != g_buses.end()) bus->Pump();
    const std::vector<WatchedSocket> sockets = g_sockets;
    for (const WatchedSocket& s : sockets)
        if (std::any_of(g_sockets.begin(), g_sockets.end(), [&](const WatchedSocket& w) { return w.fd == s.fd; }))
            s.pump();
    Watcher().Pumped();
}

void WatchDesktopSocket(int fd, std::function<void()> pump)
{
    StopWatchingDesktopSocket(fd);
    g_sockets.push_back({fd, std::move(pump)});
    BusesChanged();
}

void StopWatchingDesktopSocket(int fd)
{
    const auto end = std::remove_if(g_sockets.begin(), g_sockets.end(), [&](const WatchedSocket& s) { return s.fd == fd; });
    if (end == g_sockets.end()) return;
    g_sockets.erase(end, g_sockets.end());
    BusesChanged();
}

} // namespace port::desktop
