// Clipboard, cursors, key state, message boxes and the open operations on SDL2 and POSIX.
#include "port/desktop/desktop_services.h"
#include "port/kernel/kernel_crash.h"

#include "port/desktop/desktop_internal.h"
#include "port/kernel/kernel_files.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace port::desktop
{

std::optional<std::u16string> GetClipboardText()
{
    if (!StartVideo() || !SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::u16string out = kernel::Utf8ToUtf16(text);
    SDL_free(text);
    if (out.empty()) return std::nullopt;
    return out;
}

bool SetClipboardText(std::u16string_view text)
{
    if (!StartVideo()) return false;
    const std::string utf8 = kernel::Utf16ToUtf8(text);
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

namespace
{
std::mutex g_cursorMutex;
SDL_Cursor* g_shown = nullptr;
bool g_hidden = false;

bool SystemCursorFor(std::int32_t id, SDL_SystemCursor& out)
{
    switch (id)
    {
    case 32512:
        out = SDL_SYSTEM_CURSOR_ARROW;
        return true;
    case 32513:
        out = SDL_SYSTEM_CURSOR_IBEAM;
        return true;
    case 32514:
        out = SDL_SYSTEM_CURSOR_WAIT;
        return true;
    case 32515:
        out = SDL_SYSTEM_CURSOR_CROSSHAIR;
        return true;
    case 32516:
        out = SDL_SYSTEM_CURSOR_ARROW;
        return true; // up arrow
    case 32642:
        out = SDL_SYSTEM_CURSOR_SIZENWSE;
        return true;
    case 32643:
        out = SDL_SYSTEM_CURSOR_SIZENESW;
        return true;
    case 32644:
        out = SDL_SYSTEM_CURSOR_SIZEWE;
        return true;
    case 32645:
        out = SDL_SYSTEM_CURSOR_SIZENS;
        return true;
    case 32646:
        out = SDL_SYSTEM_CURSOR_SIZEALL;
        return true;
    case 32648:
        out = SDL_SYSTEM_CURSOR_NO;
        return true;
    case 32649:
        out = SDL_SYSTEM_CURSOR_HAND;
        return true;
    case 32650:
        out = SDL_SYSTEM_CURSOR_WAITARROW;
        return true;
    case 32651:
        out = SDL_SYSTEM_CURSOR_ARROW;
        return true; // help
    default:
        return false;
    }
}
} // namespace

CursorHandle LoadSystemCursor(std::int32_t id)
{
    SDL_SystemCursor which;
    if (!SystemCursorFor(id, which) || !StartVideo()) return nullptr;
    return SDL_CreateSystemCursor(which);
}

CursorHandle SetCursor(CursorHandle cursor)
{
    std::lock_guard<std::mutex> lock(g_cursorMutex);
    CursorHandle previous = g_hidden ? nullptr : g_shown;
    if (!StartVideo()) return previous;
    if (!cursor)
    {
        SDL_ShowCursor(SDL_DISABLE);
        g_hidden = true;
        return previous;
    }
    g_shown = static_cast<SDL_Cursor*>(cursor);
    g_hidden = false;
    SDL_SetCursor(g_shown);
    SDL_ShowCursor(SDL_ENABLE);
    return previous;
}

bool IsKeyDown(Key key)
{
    // Reads the state kept by the event pumping of the main thread, and that of the key messages
    // read last (those a test gives included); nothing is started here.
    if (ModifierFromMessages(key)) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    switch (key)
    {
    case Key::LeftShift:
        code = SDL_SCANCODE_LSHIFT;
        break;
    case Key::RightShift:
        code = SDL_SCANCODE_RSHIFT;
        break;
    case Key::LeftControl:
        code = SDL_SCANCODE_LCTRL;
        break;
    case Key::RightControl:
        code = SDL_SCANCODE_RCTRL;
        break;
    case Key::LeftAlt:
        code = SDL_SCANCODE_LALT;
        break;
    case Key::RightAlt:
        code = SDL_SCANCODE_RALT;
        break;
    case Key::LeftGui:
        code = SDL_SCANCODE_LGUI;
        break;
    case Key::RightGui:
        code = SDL_SCANCODE_RGUI;
        break;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return state && int(code) < count && state[code] != 0;
}

bool HasDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        const char* current = SDL_GetCurrentVideoDriver();
        if (current && (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0))
            return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

namespace
{
// SDL shows an X11 box from a forked copy of the program, which keeps what the fork gave it: the
// box thread's blocked end signals, the program's handlers and every descriptor (the instance lock
// among them). These handlers make that copy the box alone: it ends with the thread that shows
// the box (and so with the program), ends at SIGTERM and SIGINT (the box's cancel answer, see
// BoxAnswerOfFailure) and drops every descriptor marked close-on-exec, as an exec would.
thread_local bool t_ShowingBox = false;
thread_local bool t_BoxEnded = false;
pid_t g_BoxForker = 0;

// SDL tries one kind of box and falls back to the other when it fails (its own box from a copy,
// which fails where the X server lacks its fonts, and zenity). A box ended by a signal was answered
// (SIGTERM or SIGINT: cancel), so the box after it does not come up.
constexpr const char* kZenityEnded = "zenity failed for some reason";
constexpr const char* kBoxCopyEnded = "msgbox child process failed";

void BoxBeforeFork()
{
    if (!t_ShowingBox) return;
    g_BoxForker = ::getpid();
    const char* error = SDL_GetError();
    t_BoxEnded = error && (std::strcmp(error, kZenityEnded) == 0 || std::strcmp(error, kBoxCopyEnded) == 0);
}

void BoxChildAfterFork()
{
    if (!t_ShowingBox) return;
    if (t_BoxEnded) ::_exit(1);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != g_BoxForker) ::_exit(1); // the program ended before the line above
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGTERM, &plain, nullptr);
    ::sigaction(SIGINT, &plain, nullptr);
    sigset_t ends;
    sigemptyset(&ends);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGINT);
    ::pthread_sigmask(SIG_UNBLOCK, &ends, nullptr);
    struct rlimit limit = {};
    const int top =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? int(limit.rlim_cur) : 65536;
    for (int fd = 3; fd < top; ++fd)
    {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC)) ::close(fd);
    }
}

// The box's copy ended by a signal makes SDL answer kBoxCopyEnded: the cancel answer, as the
// in-process box gives for an end signal.

std::atomic<pid_t> g_BoxThread{0};

// Ends the box's copy, if the box thread has one (its children), with SIGTERM.
void EndBoxCopies()
{
    const pid_t thread = g_BoxThread.load();
    if (thread <= 0) return;
    const std::string path =
        "/proc/" + std::to_string(::getpid()) + "/task/" + std::to_string(thread) + "/children";
    std::FILE* f = std::fopen(path.c_str(), "re");
    if (!f) return;
    long child = 0;
    while (std::fscanf(f, "%ld", &child) == 1)
        if (child > 0) ::kill(pid_t(child), SIGTERM);
    std::fclose(f);
}
} // namespace

BoxAnswer ShowMessageBox(BoxButtons buttons, BoxIcon icon, std::u16string_view caption,
                         std::u16string_view text, bool suppress)
{
    static std::once_flag forkHandlers;
    std::call_once(forkHandlers, [] { ::pthread_atfork(&BoxBeforeFork, nullptr, &BoxChildAfterFork); });
    const std::string caption8 = kernel::Utf16ToUtf8(caption);
    const std::string text8 = kernel::Utf16ToUtf8(text);
    if (suppress || !HasDisplay())
    {
        std::fprintf(stderr, "%s: %s\n", caption8.c_str(), text8.c_str());
        std::fflush(stderr);
        return BoxAnswer::NotShown;
    }

    struct Button
    {
        const char* label;
        BoxAnswer answer;
    };
    std::vector<Button> list;
    switch (buttons)
    {
    case BoxButtons::AbortRetryIgnore:
        list = {{"Abort", BoxAnswer::Abort}, {"Retry", BoxAnswer::Retry}, {"Ignore", BoxAnswer::Ignore}};
        break;
    case BoxButtons::Ok:
        list = {{"OK", BoxAnswer::Ok}};
        break;
    case BoxButtons::OkCancel:
        list = {{"OK", BoxAnswer::Ok}, {"Cancel", BoxAnswer::Cancel}};
        break;
    case BoxButtons::RetryCancel:
        list = {{"Retry", BoxAnswer::Retry}, {"Cancel", BoxAnswer::Cancel}};
        break;
    case BoxButtons::YesNo:
        list = {{"Yes", BoxAnswer::Yes}, {"No", BoxAnswer::No}};
        break;
    case BoxButtons::YesNoCancel:
        list = {{"Yes", BoxAnswer::Yes}, {"No", BoxAnswer::No}, {"Cancel", BoxAnswer::Cancel}};
        break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        SDL_MessageBoxButtonData b{};
        b.buttonid = int(i);
        b.text = list[i].label;
        if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (list[i].answer == BoxAnswer::Cancel || list.size() == 1)
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    const Uint32 flags = icon == BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                         : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                    : SDL_MESSAGEBOX_INFORMATION;
    // The cancel button's answer, which an end signal gives.
    BoxAnswer cancel = list.front().answer;
    for (const Button& button : list)
        if (button.answer == BoxAnswer::Cancel ||
            (button.answer == BoxAnswer::No && cancel != BoxAnswer::Cancel))
            cancel = button.answer;
    // The box owns its texts: its thread may outlive this call when a signal answers it.
    auto show = [flags, caption8, text8, data, list, cancel]() mutable
    {
        SDL_MessageBoxData box{};
        box.flags = flags;
        box.title = caption8.c_str();
        box.message = text8.c_str();
        box.numbuttons = int(data.size());
        box.buttons = data.data();
        int pressed = -1;
        g_BoxThread = pid_t(::syscall(SYS_gettid));
        t_ShowingBox = true;
        t_BoxEnded = false;
        SDL_ClearError();
        const int shown = SDL_ShowMessageBox(&box, &pressed);
        t_ShowingBox = false;
        g_BoxThread = 0;
        const char* error = SDL_GetError();
        if (shown != 0 &&
            (t_BoxEnded || std::strcmp(error, kBoxCopyEnded) == 0 || std::strcmp(error, kZenityEnded) == 0))
            return cancel;
        if (shown != 0)
        {
            std::fprintf(stderr, "%s: %s\n", caption8.c_str(), text8.c_str());
            std::fflush(stderr);
            return BoxAnswer::NotShown;
        }
        if (pressed < 0 || std::size_t(pressed) >= list.size()) return BoxAnswer::Cancel;
        return list[std::size_t(pressed)].answer;
    };
    return WaitForBoxOrEndSignal(show, cancel);
}

namespace
{
int g_BoxSignalPipe[2] = {-1, -1};
volatile sig_atomic_t g_BoxSignal = 0;

void OnBoxEndSignal(int signal)
{
    g_BoxSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_BoxSignalPipe[1], &byte, 1);
}

// The answer of a box thread, and the pipe that says it came, for as long as the waiter listens.
struct BoxResult
{
    std::mutex lock;
    BoxAnswer answer = BoxAnswer::Cancel;
    int doneWrite = -1;
};
} // namespace

BoxAnswer WaitForBoxOrEndSignal(std::function<BoxAnswer()> show, BoxAnswer cancelAnswer)
{
    int done[2] = {-1, -1};
    if (::pipe2(done, O_CLOEXEC) != 0) return show();
    if (::pipe2(g_BoxSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        ::close(done[0]);
        ::close(done[1]);
        return show();
    }
    auto result = std::make_shared<BoxResult>();
    result->doneWrite = done[1];
    g_BoxSignal = 0;
    struct sigaction onEnd = {}, formerTerm = {}, formerInt = {};
    onEnd.sa_handler = OnBoxEndSignal;
    sigemptyset(&onEnd.sa_mask);
    sigaction(SIGTERM, &onEnd, &formerTerm);
    sigaction(SIGINT, &onEnd, &formerInt);
    // The box's thread takes no end signal: they reach the waiting thread or another one.
    sigset_t ends, formerMask;
    sigemptyset(&ends);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ends, &formerMask);
    std::thread(
        [result, show = std::move(show)]
        {
            kernel::PrepareThreadCrashStack();
            const BoxAnswer answer = show();
            std::lock_guard<std::mutex> guard(result->lock);
            result->answer = answer;
            const char byte = 1;
            if (result->doneWrite >= 0)
            {
                [[maybe_unused]] const ssize_t n = ::write(result->doneWrite, &byte, 1);
            }
        })
        .detach();
    pthread_sigmask(SIG_SETMASK, &formerMask, nullptr);
    pollfd waits[2] = {{done[0], POLLIN, 0}, {g_BoxSignalPipe[0], POLLIN, 0}};
    bool answered = false;
    while (!answered && !g_BoxSignal)
    {
        // A signal that comes between the checks is seen at the latest a poll later.
        const int ready = ::poll(waits, 2, 200);
        if (ready < 0 && errno != EINTR) break;
        answered = ready > 0 && (waits[0].revents & (POLLIN | POLLHUP)) != 0;
    }
    sigaction(SIGTERM, &formerTerm, nullptr);
    sigaction(SIGINT, &formerInt, nullptr);
    const int signal = g_BoxSignal;
    BoxAnswer answer = cancelAnswer;
    {
        std::lock_guard<std::mutex> guard(result->lock);
        if (answered) answer = result->answer;
        ::close(result->doneWrite);
        result->doneWrite = -1;
    }
    ::close(done[0]);
    ::close(g_BoxSignalPipe[0]);
    ::close(g_BoxSignalPipe[1]);
    g_BoxSignalPipe[0] = g_BoxSignalPipe[1] = -1;
    // The box answered by the signal goes with it; the signal goes on to the handler it was meant for.
    if (signal && !answered) EndBoxCopies();
    if (signal) ::raise(signal);
    return signal && !answered ? cancelAnswer : answer;
}

namespace
{
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Absolute path with symbolic links resolved; for a missing file its folder is resolved and the
// name appended. Empty when the folder cannot be resolved.
std::string Resolve(const std::string& path, bool& exists)
{
    exists = false;
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
    {
        exists = true;
        return buffer;
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (!::realpath(folder.c_str(), buffer)) return {};
    std::string out = buffer;
    if (out.back() != '/') out += '/';
    return out + name;
}

// A document of a kind the program writes (pictures, text, PDF, web pages): a regular file that
// nobody may execute, judged by its extension. Anything else might be run by the desktop's opener.
bool IsOpenableDocument(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return false;
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    static const char* const kDocuments[] = {"png", "jpg", "jpeg", "gif", "bmp", "tga",
                                             "dds", "txt", "log",  "pdf", "htm", "html"};
    for (const char* kind : kDocuments)
        if (extension == kind) return true;
    return false;
}
} // namespace

std::string ResolveFileInside(std::u16string_view name, const std::vector<std::u16string>& folders)
{
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F) return {};
    if (name.empty()) return {};
    bool exists = false;
    const std::string resolved = Resolve(kernel::NativePath(name), exists);
    struct stat st;
    if (!exists || resolved.empty() || ::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    for (const std::u16string& folder : folders)
    {
        if (folder.empty()) continue;
        bool folderExists = false;
        std::string root = Resolve(kernel::NativePath(folder), folderExists);
        if (!folderExists || root.empty()) continue;
        if (root.back() != '/') root += '/';
        if (resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0) return resolved;
    }
    return {};
}

OpenCheck CheckOpenTarget(std::u16string_view target, const std::vector<std::u16string>& allowedFolders)
{
    OpenCheck check;
    for (char16_t c : target)
        if (c < 0x20 || c == 0x7F) return check;
    if (StartsWithNoCase(target, u"http://") || StartsWithNoCase(target, u"https://"))
    {
        const std::size_t hostStart = target.find(u"//") + 2;
        if (hostStart >= target.size() || target.find(u' ') != std::u16string_view::npos) return check;
        check.kind = OpenKind::Address;
        check.target = kernel::Utf16ToUtf8(target);
        return check;
    }
    // Any other scheme ("file:", "javascript:", …) is refused; a drive-less path has no colon
    // before its first separator.
    const std::size_t colon = target.find(u':');
    const std::size_t separator = target.find_first_of(u"\\/");
    if (colon != std::u16string_view::npos && (separator == std::u16string_view::npos || colon < separator))
        return check;
    if (target.empty() || (target[0] != u'\\' && target[0] != u'/')) return check; // absolute paths only

    bool exists = false;
    const std::string resolved = Resolve(kernel::NativePath(target), exists);
    if (resolved.empty()) return check;
    for (const std::u16string& folder : allowedFolders)
    {
        if (folder.empty()) continue;
        bool folderExists = false;
        std::string root = Resolve(kernel::NativePath(folder), folderExists);
        if (!folderExists || root.empty()) continue;
        if (root.back() != '/') root += '/';
        // The folder itself opens in the desktop's file manager (the snapshots' pictures folder).
        if (resolved.size() + 1 == root.size() && root.compare(0, resolved.size(), resolved) == 0)
        {
            check.kind = OpenKind::File;
            check.target = resolved;
            return check;
        }
        if (resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0)
        {
            if (exists && !IsOpenableDocument(resolved)) return check;
            check.kind = exists ? OpenKind::File : OpenKind::Missing;
            check.target = resolved;
            return check;
        }
    }
    return check;
}

int StartProcess(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
    {
        errno = EINVAL;
        return -1;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0)
    {
        errno = rc;
        return -1;
    }
    return int(pid);
}

namespace
{
std::atomic<int> g_ForwardSignalsTo{0};

void ForwardSignal(int signal)
{
    const int pid = g_ForwardSignalsTo.load();
    if (pid > 0) ::kill(pid, signal);
}
} // namespace

int WaitForProcess(int pid, const std::function<void()>& waiting)
{
    if (pid <= 0) return -1;
    g_ForwardSignalsTo.store(pid);
    struct sigaction forward
    {
    };
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    struct sigaction previous[2];
    ::sigaction(SIGTERM, &forward, &previous[0]);
    ::sigaction(SIGINT, &forward, &previous[1]);
    if (waiting) waiting();
    int status = 0;
    int result;
    while ((result = int(::waitpid(pid_t(pid), &status, 0))) < 0 && errno == EINTR)
    {
    }
    ::sigaction(SIGTERM, &previous[0], nullptr);
    ::sigaction(SIGINT, &previous[1], nullptr);
    g_ForwardSignalsTo.store(0);
    if (result < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int OpenWithDesktop(const std::string& target)
{
    if (target.empty() || target[0] == '-') return 2;
    const int pid = StartProcess({"xdg-open", target});
    if (pid < 0) return errno == ENOMEM ? 8 : 31;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 31;
    if (!WIFEXITED(status)) return 31;
    switch (WEXITSTATUS(status))
    {
    case 0:
        return 33;
    case 2:
        return 2;
    default:
        return 31; // no program for it, or the program failed
    }
}

} // namespace port::desktop
