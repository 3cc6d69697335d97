/*
 * Starts the browser as a child process, exchanges NUL-ended JSON messages with it over two pipes,
 * and turns its answers and events into replies, view events and listener calls. The reader thread
 * fills the inbox and the writer thread empties the outbox, both under one mutex; the other state
 * belongs to the main thread and has no lock. Work routes messages, and Deliver runs the posted
 * calls afterwards, so waits inside Start and CreateView route messages without calling listeners.
 * Teardown has a fixed order: refuse new commands, fail pending replies, reap the child, then join
 * the threads and close the descriptors.
 */
#include "port/browser/browser_host.h"
#include "port/kernel/kernel_crash.h"

#include "port/browser/browser_view.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

extern char** environ;

namespace port::browser
{
namespace
{
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int32_t kStartWaitMs = 10000;
constexpr int32_t kCreateWaitMs = 10000;
constexpr int32_t kShutdownWaitMs = 5000;
// When the main thread falls this far behind, the reader stops reading and the pipe fills, so
// memory stays bounded and no message is dropped.
constexpr size_t kMaxQueuedMessages = 4096;

std::string RandomHex(size_t n)
{
    std::random_device device;
    std::string out;
    static constexpr char kHex[] = "0123456789abcdef";
    while (out.size() < n)
    {
        // One random value gives eight digits, lowest four bits first; n = 16 therefore uses two
        // values.
        uint32_t v = device();
        for (int i = 0; i < 8 && out.size() < n; ++i, v >>= 4) out += kHex[v & 15];
    }
    return out;
}

// A descriptor number above those the child's protocol takes, closed on exec.
int MoveAbove(int fd)
{
    // Pipe ends must not sit on 3 or 4 when the child's descriptors are set up. If the child's
    // writing end were 3, the first dup2 would overwrite it and descriptor 4 would become a copy
    // of the wrong pipe.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

int RemainingMs(Clock::time_point deadline)
{
    // The cast cuts fractions, so less than a whole millisecond left counts as 0 and ends a wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}
} // namespace

std::vector<std::string> SwitchesFromEnvironment()
{
    std::vector<std::string> out;
    const char* value = std::getenv("TARVO_BROWSER_SWITCHES");
    if (!value) return out;
    std::string_view text(value);
    size_t pos = 0;
    while (pos < text.size())
    {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        size_t next = text.find(" --", pos);
        // "--a=x y --b" is cut at the space before "--b" and gives "--a=x y" and "--b". A piece
        // that does not begin with "--" ends at the next space instead, so "foo bar" gives two
        // entries.
        if (text.substr(pos, 2) != "--") next = text.find(' ', pos);
        // With several spaces before the next "--", the cut falls at the last of them, so the
        // others are trimmed from the end of this piece.
        std::string_view one =
            text.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (!one.empty()) out.emplace_back(one);
        if (next == std::string_view::npos) break;
        pos = next + 1;
    }
    return out;
}

// Everything behind Host. The mutex guards inbox, outbox, streamEnded, endText and stopWriter; the
// remaining fields are changed by the main thread only, and the descriptors only while the two
// threads do not run.
struct HostState : Channel
{
    Settings settings;
    HostListener* listener = nullptr;
    pid_t pid = 0;
    // -1 where the system gives no process descriptor; ReadLoop then relies on the pipe's end
    // alone, and Reap kills without waiting.
    int pidFd = -1;
    int toChild = -1;
    int fromChild = -1;
    // An event counter whose only use is to wake the reader out of its poll when the threads are
    // stopped.
    int stopFd = -1;
    // Set only for a folder made by Start, so RemoveTempFolder cannot delete a cache folder that
    // the caller named.
    std::string tempFolder;
    std::string contextId;
    std::string lastError;

    std::thread reader;
    std::thread writer;
    std::mutex lock;
    std::condition_variable readable; // messages queued or the stream ended
    std::condition_variable roomLeft; // the reader may queue again
    std::condition_variable writable; // commands queued or stop
    std::deque<Message> inbox;
    bool streamEnded = false;
    std::string endText;
    std::deque<std::string> outbox;
    bool stopWriter = false;

    bool running = false; // started and its end not yet handled
    bool shuttingDown = false;
    int64_t nextId = 0;
    std::map<int64_t, Reply> replies;
    std::map<std::string, std::shared_ptr<View>> sessions; // open views by session
    std::deque<std::function<void()>> posted;
    // Above 0 while a posted call runs; keeps listener calls from nesting.
    int listenerDepth = 0;

    // ---- Channel ----
    bool Send(const char* method, json params, const std::string& sessionId, Reply reply) override
    {
        // Only running is tested, not shuttingDown, because Shutdown still has to send
        // Browser.close after it has set that flag.
        if (!running)
        {
            lastError = std::string(method) + ": the browser is not running";
            return false;
        }
        int64_t id = ++nextId;
        json m = {{"id", id}, {"method", method}, {"params", std::move(params)}};
        if (!sessionId.empty()) m["sessionId"] = sessionId;
        // Text that is not well-formed UTF-8 gets replacement characters; the default error
        // handler would throw here.
        std::string text = m.dump(-1, ' ', false, json::error_handler_t::replace);
        // The NUL marks the end of a message in the pipe protocol.
        text.push_back('\0');
        // Stored before the command is queued. Without a reply nothing is stored, and Route drops
        // the answer.
        if (reply) replies[id] = std::move(reply);
        {
            std::lock_guard<std::mutex> g(lock);
            outbox.push_back(std::move(text));
        }
        writable.notify_one();
        return true;
    }
    void Post(std::function<void()> call) override { posted.push_back(std::move(call)); }
    bool Alive() const override { return running && !shuttingDown; }
    void SetError(std::string text) override { lastError = std::move(text); }

    // ---- threads ----
    void ReadLoop()
    {
        MessageFramer framer;
        std::string text;
        std::string why;
        std::vector<char> chunk(size_t(1) << 16);
        for (;;)
        {
            pollfd p[3] = {{fromChild, POLLIN, 0}, {stopFd, POLLIN, 0}, {pidFd, POLLIN, 0}};
            // Without a process descriptor the third entry is left out of the poll.
            int n = poll(p, pidFd >= 0 ? 3 : 2, -1);
            if (n < 0 && errno == EINTR) continue;
            // The stop event is tested before the data, so a browser that keeps sending cannot
            // hold up StopThreads.
            if (n < 0 || (p[1].revents & POLLIN))
            {
                why = "the browser connection was closed";
                break;
            }
            // The pipe comes before the process descriptor: a browser that has exited may have
            // left messages in the pipe, and they are read first. The process descriptor matters
            // when some other process still holds the writing end open, so that no end of file
            // arrives.
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR))
            {
                ssize_t got = read(fromChild, chunk.data(), chunk.size());
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0)
                {
                    why = "the browser process ended";
                    break;
                }
                framer.Feed(std::string_view(chunk.data(), size_t(got)));
                bool broken = false;
                // One read may hold several messages or part of one; the framer keeps the rest for
                // the next read.
                for (;;)
                {
                    MessageFramer::Result r = framer.Next(&text);
                    if (r == MessageFramer::Result::kNeedMore) break;
                    Message m;
                    if (r == MessageFramer::Result::kTooLarge)
                        why = "the browser sent a message above 64 MiB", broken = true;
                    else if (!ParseMessage(text, &m))
                        why = "the browser sent a message that is not a JSON object", broken = true;
                    if (broken) break;
                    std::unique_lock<std::mutex> g(lock);
                    roomLeft.wait(g, [&] { return inbox.size() < kMaxQueuedMessages || stopWriter; });
                    // Leaves only the inner loop; the outer loop ends once poll reports the stop
                    // event.
                    if (stopWriter) break;
                    inbox.push_back(std::move(m));
                    readable.notify_one();
                }
                if (broken) break;
                continue;
            }
            if (pidFd >= 0 && (p[2].revents & POLLIN))
            {
                why = "the browser process ended";
                break;
            }
        }
        // The reason and the flag are set under the same lock, so whoever sees streamEnded also
        // finds the text.
        std::lock_guard<std::mutex> g(lock);
        streamEnded = true;
        endText = why;
        readable.notify_all();
    }

    void WriteLoop()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr); // a dead reader gives EPIPE, not the signal
        for (;;)
        {
            std::string text;
            {
                std::unique_lock<std::mutex> g(lock);
                writable.wait(g, [&] { return !outbox.empty() || stopWriter; });
                // Tested before the outbox, so a stop drops commands not yet written.
                if (stopWriter) return;
                text = std::move(outbox.front());
                outbox.pop_front();
            }
            // The write runs without the lock, since it can block on a full pipe while the main
            // thread goes on queuing. It may also take only part of the text, hence the loop.
            size_t done = 0;
            while (done < text.size())
            {
                ssize_t n = write(toChild, text.data() + done, text.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return; // the reader's end notices the browser's end
                done += size_t(n);
            }
        }
    }

    // ---- the main thread ----
    void Route(Message& m)
    {
        // A message without a method is the answer to a command and is matched by its id; one with
        // a method is an event.
        if (m.method.empty())
        {
            auto it = replies.find(m.id);
            if (it == replies.end()) return;
            // Taken out of the map before the call, so it runs once and may itself Send, which
            // adds to the same map.
            Reply r = std::move(it->second);
            replies.erase(it);
            r(m);
            return;
        }
        if (!m.sessionId.empty())
        {
            auto it = sessions.find(m.sessionId);
            if (it != sessions.end())
            {
                // Keeps the view alive through the event even if its session entry is erased
                // meanwhile.
                std::shared_ptr<View> keep = it->second;
                keep->state_->HandleEvent(m);
            }
            return;
        }
        if (m.method == "Target.targetCreated")
        {
            TargetInfo t;
            // Closes only targets whose opener is one of the views in sessions; others are left
            // alone.
            if (ReadTargetInfo(m, &t) && !t.openerId.empty() && FindTarget(t.openerId))
                Send("Target.closeTarget", {{"targetId", t.targetId}}, "", nullptr); // popups stay closed
            return;
        }
        if (m.method == "Target.targetDestroyed" || m.method == "Target.detachedFromTarget")
        {
            std::string target;
            if (!ReadTargetId(m, &target)) return;
            for (auto it = sessions.begin(); it != sessions.end(); ++it)
            {
                if (it->second->state_->targetId != target) continue;
                ViewState& s = *it->second->state_;
                // A view that was already closing gets -1, as in Shutdown; one that went by itself
                // gets 1, as in BrowserEnded. The entry is erased afterwards, so a second event
                // for the same target finds nothing.
                s.HandleGone(s.closing ? -1 : 1);
                sessions.erase(it);
                // The erase invalidates the iterator and may destroy the view behind s, so the
                // loop must not go on.
                break;
            }
        }
    }

    // The map is keyed by session, so a target id needs a scan. The pointer is not owning and
    // holds only while the entry stays.
    View* FindTarget(const std::string& targetId)
    {
        for (auto& [session, view] : sessions)
            if (view->state_->targetId == targetId) return view.get();
        return nullptr;
    }

    // Takes the queued messages; waits at most ms for the first.
    bool Take(std::deque<Message>* out, bool* ended, int ms)
    {
        std::unique_lock<std::mutex> g(lock);
        if (ms > 0)
            readable.wait_for(g, std::chrono::milliseconds(ms),
                              [&] { return !inbox.empty() || streamEnded; });
        // The caller's queue is empty, so the swap takes the whole inbox at once and the reader is
        // held up only for a moment.
        out->swap(inbox);
        roomLeft.notify_all();
        *ended = streamEnded && inbox.empty() && out->empty();
        return !out->empty();
    }

    // One round of work; waits at most ms for a message.
    bool Work(int ms)
    {
        if (!running) return false;
        std::deque<Message> batch;
        bool ended = false;
        bool any = Take(&batch, &ended, ms);
        for (Message& m : batch) Route(m);
        // Take reports the end only in a round that brought no messages, so everything the browser
        // sent before it went has been routed by then.
        if (ended && running) BrowserEnded();
        return any;
    }

    void Deliver()
    {
        // A listener that pumps again gets its messages routed but no nested calls; the outer loop
        // picks up whatever was posted meanwhile.
        if (listenerDepth > 0) return;
        ++listenerDepth;
        while (!posted.empty())
        {
            std::function<void()> call = std::move(posted.front());
            posted.pop_front();
            call();
        }
        --listenerDepth;
    }

    // Answers every waiting reply with a failed message, so that no caller waits for an answer
    // that cannot come. Both callers clear running first, so a reply that tries to Send is refused
    // and adds no new entry.
    void FailReplies()
    {
        Message gone;
        gone.failed = true;
        gone.errorText = "the browser is gone";
        auto pending = std::move(replies);
        replies.clear();
        for (auto& [id, r] : pending) r(gone);
    }

    // Waits at most ms for the child to end; then kills its group and reaps it.
    void Reap(int ms)
    {
        // Needed for more than speed: with pid 0 the kill below would hit this process's own
        // group.
        if (pid <= 0) return;
        if (pidFd >= 0)
        {
            pollfd p{pidFd, POLLIN, 0};
            while (ms > 0 && poll(&p, 1, ms) < 0 && errno == EINTR)
            {
            }
        }
        // Must come before waitpid. Until the child is reaped its number cannot be given to
        // another process, so the signal cannot reach a stranger's group.
        kill(-pid, SIGKILL); // the whole group: the browser and whatever it started
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        pid = 0;
    }

    // Call after Reap: a writer blocked on a full pipe comes free when the child's reading end
    // closes. At the end the queues and flags are back in their first state, so Start can run
    // again.
    void StopThreads()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            stopWriter = true;
        }
        writable.notify_all();
        // The reader may be waiting for room in the inbox or in poll; this wakes it from the
        // first, the write to stopFd from the second.
        roomLeft.notify_all();
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stopFd, &one, sizeof one);
        if (writer.joinable()) writer.join();
        if (reader.joinable()) reader.join();
        // Closed only after both joins, since a number closed earlier could be reused while a
        // thread still reads or writes it.
        for (int* fd : {&toChild, &fromChild, &stopFd, &pidFd})
        {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        inbox.clear();
        outbox.clear();
        streamEnded = false;
        stopWriter = false;
    }

    void CloseViews(int32_t status)
    {
        // The map is moved out first, so a handler that touches sessions does not disturb this
        // loop. The host's shares of the views end with it.
        auto open = std::move(sessions);
        sessions.clear();
        for (auto& [session, view] : open) view->state_->HandleGone(status);
    }

    // The browser went without Shutdown.
    void BrowserEnded()
    {
        // Cleared first, so commands sent by views or replies during the cleanup are refused.
        running = false;
        std::string text;
        {
            std::lock_guard<std::mutex> g(lock);
            text = endText;
        }
        CloseViews(1);
        FailReplies();
        Reap(kShutdownWaitMs);
        StopThreads();
        RemoveTempFolder();
        // Set after the cleanup, because a refused Send writes its own text to lastError.
        lastError = text;
        // Posted, not called: this can run inside CreateView's wait, where listeners must not be
        // called.
        if (listener) Post([l = listener, text] { l->OnBrowserEnded(text); });
    }

    void RemoveTempFolder()
    {
        if (tempFolder.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(tempFolder, ec);
        tempFolder.clear();
    }

    // Pumps until done() or the bound; false when the bound passed or the browser went.
    template <class Done> bool PumpUntil(Done done, int ms)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before running, so an answer that arrived just before the
        // browser went still counts.
        while (!done())
        {
            if (!running) return false;
            int left = RemainingMs(deadline);
            if (left == 0) return false;
            Work(left);
        }
        return true;
    }
};

// ---- Host ----

Host::Host() : state_(std::make_unique<HostState>()) {}

// Also joins the two threads; destroying a std::thread that is still joinable would end the
// program.
Host::~Host()
{
    Shutdown();
}

// Stays true after the browser has died until a round of Work has handled the end.
bool Host::IsRunning() const
{
    return state_->running;
}

int32_t Host::ProcessId() const
{
    return state_->running ? int32_t(state_->pid) : 0;
}

const std::string& Host::LastError() const
{
    return state_->lastError;
}

int32_t Host::LiveViewCount() const
{
    int32_t n = 0;
    // A view enters sessions when it is attached but counts only once CreateView has finished and
    // set open.
    for (auto& [session, view] : state_->sessions) n += view->state_->open ? 1 : 0;
    return n;
}

StartResult Host::Start(const Settings& settings, HostListener* listener)
{
    HostState& s = *state_;
    if (s.running) return {StartStatus::kStartFailed, "the browser is already running"};
    if (access(settings.executable.c_str(), X_OK) != 0)
        return {StartStatus::kProgramNotFound, "browser program not found: " + settings.executable};
    s.settings = settings;
    s.listener = listener;
    s.lastError.clear();

    std::string profile = settings.cacheFolder;
    if (profile.empty())
    {
        // mkdtemp replaces the X characters in place, so tmpl holds the real folder name
        // afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "tarvo-browser-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return {StartStatus::kStartFailed, "no folder for the browser's profile"};
        s.tempFolder = profile = tmpl;
    }
    std::vector<std::string> args = {settings.executable, "--remote-debugging-pipe",
                                     "--user-data-dir=" + profile};
    // Chromium refuses to run as root with its sandbox on. The notice is posted only when the
    // caller had asked for the sandbox, and reaches the listener in a later Pump.
    bool noSandbox = !settings.sandbox || geteuid() == 0;
    if (noSandbox) args.push_back("--no-sandbox");
    if (geteuid() == 0 && settings.sandbox)
        s.Post(
            [l = listener]
            {
                if (l) l->OnNotice("browser sandbox off: the program runs as root");
            });
    if (!settings.userAgent.empty()) args.push_back("--user-agent=" + settings.userAgent);
    for (const char* a :
         {"--autoplay-policy=no-user-gesture-required", "--enable-logging=stderr", "--log-level=0",
          "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
          "--disable-sync", "--disable-quic"})
        args.emplace_back(a);
    if (std::filesystem::path(settings.executable).filename() == "chromium")
        args.emplace_back("--headless=new");
    for (const std::string& a : settings.extraSwitches) args.push_back(a);
    for (std::string& a : SwitchesFromEnvironment()) args.push_back(std::move(a));
    // The pointers lead into the strings of args, so no switch may be added after this: growth of
    // the vector could move them.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // down carries commands to the child, up its messages back. All four ends close on exec; the
    // copies that dup2 puts on 3 and 4 do not, and so are the ones the browser keeps.
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0) return {StartStatus::kStartFailed, std::strerror(errno)};
    if (pipe2(up, O_CLOEXEC) != 0)
    {
        close(down[0]);
        close(down[1]);
        return {StartStatus::kStartFailed, std::strerror(errno)};
    }
    for (int* fd : {&down[0], &down[1], &up[0], &up[1]}) *fd = MoveAbove(*fd);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, down[0], 3);
    posix_spawn_file_actions_adddup2(&actions, up[1], 4);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string& log = settings.logFile.empty() ? std::string("/dev/null") : settings.logFile;
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A blocked or ignored signal would otherwise pass on to the browser through exec, so the mask
    // is emptied and these signals go back to their defaults.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // The child leads a group of its own with its pid as the group's number, which is what lets
    // Reap kill the browser together with its helpers.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, settings.executable.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The child's ends must be closed here, or this process would keep both pipes open itself: the
    // reader would get no end of file and the writer no EPIPE.
    close(down[0]);
    close(up[1]);
    // posix_spawn returns the error number itself, so the text comes from rc and not from errno.
    if (rc != 0)
    {
        close(down[1]);
        close(up[0]);
        s.RemoveTempFolder();
        s.posted.clear();
        return {StartStatus::kStartFailed,
                std::string("the browser could not be started: ") + std::strerror(rc)};
    }
    s.pid = pid;
    s.toChild = down[1];
    s.fromChild = up[0];
    s.pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    s.stopFd = eventfd(0, EFD_CLOEXEC);
    // Set before the first Send, which refuses otherwise. The descriptors are in place before the
    // threads start, as they read them without the lock.
    s.running = true;
    s.shuttingDown = false;
    s.reader = std::thread([&s] {
        kernel::PrepareThreadCrashStack();
        s.ReadLoop();
    });
    s.writer = std::thread([&s] {
        kernel::PrepareThreadCrashStack();
        s.WriteLoop();
    });

    std::string product;
    bool answered = false;
    // The reply captures locals by reference. That holds because a reply still pending after the
    // wait is run by FailReplies before Start returns.
    s.Send("Browser.getVersion", json::object(), "",
           [&](const Message& m)
           {
               answered = true;
               ReadResultString(m, "product", &product);
           });
    s.PumpUntil([&] { return answered; }, kStartWaitMs);
    bool ready = false;
    if (!product.empty())
    {
        // Turns on the target events that Route uses to close popups and to notice pages that
        // went.
        s.Send("Target.setDiscoverTargets", {{"discover", true}}, "", nullptr);
        s.Send("Target.createBrowserContext", json::object(), "",
               [&](const Message& m)
               {
                   ready = ReadResultString(m, "browserContextId", &s.contextId);
                   answered = false;
               });
        // answered is true from the first exchange, so here the reply clears it and the wait is
        // for false.
        s.PumpUntil([&] { return !answered; }, kStartWaitMs);
    }
    if (!ready)
    {
        std::string why =
            product.empty() ? "the browser did not answer on its pipe" : "the browser refused a context";
        // Shutdown ends with Deliver, so posted calls are dropped first; otherwise the listener
        // would be called inside Start.
        s.posted.clear();
        Shutdown();
        return {StartStatus::kProtocolRefused, why};
    }
    return {StartStatus::kStarted, "started " + product};
}

void Host::Pump(int32_t timeoutMs)
{
    HostState& s = *state_;
    // Skipped when a listener pumps from inside Deliver; the outermost Pump does this step.
    if (s.listenerDepth == 0)
    {
        for (auto& [session, view] : s.sessions) view->state_->PumpBegins();
        // A target that did not close in time: its view ended here, its later messages are dropped.
        std::erase_if(s.sessions, [](const auto& entry) { return entry.second->state_->endedHere; });
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // Waits only when no call is ready for delivery. Later rounds do not wait and go on while
    // messages keep coming and time is left, so a timeout of 0 does exactly one round.
    bool any = s.Work(s.posted.empty() ? timeoutMs : 0);
    while (any && s.running && Clock::now() < deadline) any = s.Work(0);
    s.Deliver();
}

std::shared_ptr<View> Host::CreateView(int32_t width, int32_t height, bool transparent,
                                       ViewListener* listener, std::string* why)
{
    HostState& s = *state_;
    auto fail = [&](std::string text)
    {
        s.lastError = text;
        if (why) *why = std::move(text);
        return nullptr;
    };
    if (!s.Alive()) return fail("the browser is not running");
    // vs stays usable after the move into the view below, as the object itself does not move; the
    // replies capture view along with it to keep it alive.
    auto state = std::make_unique<ViewState>();
    ViewState* vs = state.get();
    vs->channel = &s;
    vs->Listen(listener);
    vs->width = std::clamp(width, 1, kMaxViewSide);
    vs->height = std::clamp(height, 1, kMaxViewSide);
    vs->transparent = transparent;
    vs->pageBinding = "qx" + RandomHex(16);
    vs->ownBinding = "qx" + RandomHex(16);
    vs->ownWorld = "tarvo-" + RandomHex(8);
    std::shared_ptr<View> view = MakeView(this, std::move(state));

    // Shared with the replies, which may come after a failed wait.
    struct Creation
    {
        enum
        {
            kWaiting,
            kReady,
            kFailed
        } result = kWaiting;
        std::string failure;
        void Fail(std::string text)
        {
            // The first outcome stands, so a later, more general failure cannot replace its text.
            if (result != kWaiting) return;
            failure = std::move(text);
            result = kFailed;
        }
    };
    auto c = std::make_shared<Creation>();
    HostState* hs = &s;
    s.Send("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", s.contextId}}, "",
           [hs, c, view, vs](const Message& m)
           {
               if (!ReadResultString(m, "targetId", &vs->targetId)) return c->Fail("no page: " + m.errorText);
               if (c->result != Creation::kWaiting)
               {
                   // The wait had already failed when this target's id arrived, so CreateView
                   // could not close it; it is closed here.
                   hs->Send("Target.closeTarget", {{"targetId", vs->targetId}}, "", nullptr);
                   return;
               }
               hs->Send("Target.attachToTarget", {{"targetId", vs->targetId}, {"flatten", true}}, "",
                        [hs, c, view, vs](const Message& a)
                        {
                            if (!ReadResultString(a, "sessionId", &vs->sessionId))
                                return c->Fail("the page could not be attached: " + a.errorText);
                            if (c->result != Creation::kWaiting)
                            {
                                hs->Send("Target.closeTarget", {{"targetId", vs->targetId}}, "", nullptr);
                                return;
                            }
                            // Registered before Begin, so that Route can pass on the events of the
                            // new session from the start.
                            hs->sessions[vs->sessionId] = view;
                            vs->Begin(
                                [c](bool ok, std::string text)
                                {
                                    if (!ok)
                                        c->Fail(std::move(text));
                                    else if (c->result == Creation::kWaiting)
                                        c->result = Creation::kReady;
                                });
                        });
           });
    s.PumpUntil([&] { return c->result != Creation::kWaiting; }, kCreateWaitMs);
    if (c->result != Creation::kReady)
    {
        // Has an effect only on a wait that ran out or was cut short. It also marks the creation
        // failed, which tells late replies to close their target.
        c->Fail(s.running ? "the page was not attached within 10 s" : "the browser is gone");
        if (!vs->sessionId.empty()) s.sessions.erase(vs->sessionId);
        if (!vs->targetId.empty() && s.running)
            s.Send("Target.closeTarget", {{"targetId", vs->targetId}}, "", nullptr);
        return fail(c->failure);
    }
    // Set only after the page is attached, so a view that failed on the way never counts as live.
    vs->open = true;
    vs->Tell([](ViewListener& l, View& v) { l.OnCreated(v); });
    return view;
}

void Host::Shutdown()
{
    Shutdown(kShutdownWaitMs);
}

void Host::Shutdown(int32_t waitMs)
{
    HostState& s = *state_;
    if (!s.running) return;
    // From here Alive answers false, so CreateView refuses, while Send still works for
    // Browser.close.
    s.shuttingDown = true;
    s.Send("Browser.close", json::object(), "", nullptr);
    s.CloseViews(-1);
    // The writer thread is still running during this wait and can get Browser.close out; stopping
    // the threads first could drop it.
    s.Reap(waitMs);
    s.running = false;
    s.FailReplies();
    s.StopThreads();
    // Only after the child is reaped, so that the browser no longer writes into the folder being
    // deleted.
    s.RemoveTempFolder();
    s.shuttingDown = false;
    // Runs what is still posted, since no Pump need follow. Called from a listener it does
    // nothing, and the outer Deliver goes on with the queue.
    s.Deliver();
}

} // namespace port::browser
