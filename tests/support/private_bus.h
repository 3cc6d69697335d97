// A private D-Bus daemon for one test, and stand-ins for the services on it. The daemon has no
// service folders (nothing is started on demand) and listens on a socket of its own; the test
// points the program's bus address at it. A stand-in is a connection of its own, served on its
// own thread, so that the program's main thread may wait in its message loop meanwhile.
#pragma once

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace test_bus
{

class PrivateBus
{
public:
    // Starts the daemon; Address() is empty where it cannot start (the reason in Error()).
    PrivateBus()
    {
        const char* home = std::getenv("TARVO_TEST_HOME");
        const std::string folder = home ? home : "/tmp";
        const std::string config = folder + "/private-bus-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".conf";
        std::ofstream(config)
            << "<busconfig><type>session</type><listen>unix:dir=" << folder
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // What the daemon says on its standard error is the reason where it prints no address.
        const std::string errors = config + ".err";
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string configArg = "--config-file=" + config;
        char* argv[] = {const_cast<char*>("dbus-daemon"),       const_cast<char*>(configArg.c_str()),
                        const_cast<char*>("--nofork"),          const_cast<char*>("--nopidfile"),
                        const_cast<char*>("--print-address=1"), nullptr};
        const int spawned = ::posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0)
        {
            pid_ = -1;
            error_ = "dbus-daemon cannot start";
            ::close(out[0]);
            return;
        }
        // The daemon prints its address once it listens.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(out[0]);
        if (address_.empty())
        {
            std::ifstream said(errors);
            std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
            error_ = "dbus-daemon printed no address: " + text;
        }
    }
    ~PrivateBus()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Address() const { return address_; }
    const std::string& Error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::string error_;
};

// A connection to the bus at address, served on its own thread: handler sees every message and
// answers with a reply (or null). The test's thread may send and call on it meanwhile.
class StandIn
{
public:
    using Handler = std::function<DBusMessage*(DBusConnection*, DBusMessage*)>;

    StandIn(const std::string& address, Handler handler) : handler_(std::move(handler))
    {
        DBusError e;
        dbus_error_init(&e);
        connection_ = dbus_connection_open_private(address.c_str(), &e);
        if (connection_ && !dbus_bus_register(connection_, &e))
        {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
            connection_ = nullptr;
        }
        dbus_error_free(&e);
        if (!connection_) return;
        dbus_connection_add_filter(connection_, &StandIn::Filter, this, nullptr);
        // libdbus locks the connection itself: the test's thread may send while this one serves.
        thread_ = std::thread(
            [this]
            {
                while (!stop_) dbus_connection_read_write_dispatch(connection_, 20);
            });
    }
    ~StandIn()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (connection_)
        {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    bool Ok() const { return connection_ != nullptr; }

    // For a handler that must have its answer on the way before it records the call (a test that
    // waits for the record and then sends more on this connection knows the answer goes first):
    // sends the answer (taken over) at once; the handler returns what this returns.
    static DBusMessage* AnswerNow(DBusConnection* c, DBusMessage* answer)
    {
        dbus_connection_send(c, answer, nullptr);
        dbus_connection_flush(c);
        dbus_message_unref(answer);
        return Answered();
    }

    bool Own(const char* name)
    {
        return dbus_bus_request_name(connection_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
               DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    void AddMatch(const char* rule) { dbus_bus_add_match(connection_, rule, nullptr); }
    // Sends the message (taken over). This connection's thread writes it out within its next
    // turn: a flush from another thread would wait for that thread's hold on the connection, which
    // it takes again at once after each turn, and could wait for seconds.
    void Send(DBusMessage* message)
    {
        dbus_connection_send(connection_, message, nullptr);
        dbus_message_unref(message);
    }
    // Sends a call (taken over) and returns its answer or error (owned by the caller), null after
    // the deadline. Call it from a thread other than the one that must answer.
    DBusMessage* Call(DBusMessage* call, int timeoutMs = 20000)
    {
        DBusPendingCall* pending = nullptr;
        const bool sent = dbus_connection_send_with_reply(connection_, call, &pending, timeoutMs);
        dbus_message_unref(call);
        if (!sent || !pending) return nullptr;
        // This connection's thread writes the call out, reads the answer and completes the call
        // (see Send): a block or a flush here would wait for that thread's hold on the connection.
        auto* done = new CallDone;
        dbus_pending_call_set_notify(
            pending,
            [](DBusPendingCall*, void* data)
            {
                auto* d = static_cast<CallDone*>(data);
                std::lock_guard<std::mutex> lock(d->mutex);
                d->done = true;
                d->changed.notify_all();
            },
            done, [](void* data) { delete static_cast<CallDone*>(data); });
        {
            std::unique_lock<std::mutex> lock(done->mutex);
            done->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs) + std::chrono::seconds(1),
                                   [&] { return done->done || dbus_pending_call_get_completed(pending); });
        }
        DBusMessage* answer = nullptr;
        if (dbus_pending_call_get_completed(pending))
            answer = dbus_pending_call_steal_reply(pending);
        else
            dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
        return answer;
    }

private:
    struct CallDone
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    static DBusMessage* Answered()
    {
        static char marker;
        return reinterpret_cast<DBusMessage*>(&marker);
    }
    static DBusHandlerResult Filter(DBusConnection* c, DBusMessage* m, void* data)
    {
        auto* self = static_cast<StandIn*>(data);
        DBusMessage* answer = self->handler_ ? self->handler_(c, m) : nullptr;
        if (!answer) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        if (answer == Answered()) return DBUS_HANDLER_RESULT_HANDLED;
        dbus_connection_send(c, answer, nullptr);
        dbus_message_unref(answer);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    Handler handler_;
    DBusConnection* connection_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// Sets the variable for the life of the object, restoring what it was.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
        {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace test_bus
