// File dialogs: the desktop portal's file chooser, else zenity, started with posix_spawnp and an
// argument vector (no shell), else cancel.
#include "port/desktop/desktop_dialogs.h"
#include "port/desktop/desktop_portal.h"

#include "port/kernel/kernel_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace port::desktop
{

namespace
{
std::atomic<FileDialogFunction> g_Function{nullptr};

// The zenity processes of the dialogs shown now, and the count of cancels: a dialog that began
// before the last cancel is cancelled.
std::mutex g_RunningLock;
std::set<pid_t> g_Running;
std::atomic<unsigned> g_Cancels{0};

// "*.png;*.jpg" -> "*.png *.jpg".
std::string Patterns(const std::u16string& patterns)
{
    std::string out = port::kernel::Utf16ToUtf8(patterns);
    for (char& c : out)
        if (c == ';') c = ' ';
    return out;
}

// False when zenity could not be started (unavailable set) or the user cancelled.
bool RunZenity(const FileDialogRequest& request, FileDialogResult& result, bool& unavailable, unsigned cancels)
{
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (request.save) args.push_back("--save");
    if (!request.title.empty()) args.push_back("--title=" + port::kernel::Utf16ToUtf8(request.title));
    std::string start;
    if (!request.initial_folder.empty())
    {
        start = port::kernel::NativePath(request.initial_folder);
        if (!start.empty() && start.back() != '/') start += '/';
    }
    if (!request.initial_file.empty()) start += port::kernel::NativePath(request.initial_file);
    if (!start.empty()) args.push_back("--filename=" + start);
    for (const auto& filter : request.filters)
        args.push_back("--file-filter=" + port::kernel::Utf16ToUtf8(filter.first) + " | " +
                       Patterns(filter.second));

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0)
    {
        close(out[0]);
        unavailable = true; // not installed: cancel
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_RunningLock);
        if (g_Cancels.load() != cancels) ::kill(pid, SIGTERM);
        g_Running.insert(pid);
    }
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, std::size_t(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(out[0]);
    {
        // Out of the list before it is reaped: its number may be given to another process then.
        std::lock_guard<std::mutex> lock(g_RunningLock);
        g_Running.erase(pid);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return false;
    result.path = port::kernel::ProgramPath(text);
    return true;
}
} // namespace

bool ShowFileDialog(const FileDialogRequest& request, FileDialogResult& result)
{
    if (FileDialogFunction function = g_Function.load()) return function(request, result);
    const unsigned cancels = g_Cancels.load();
    switch (ShowPortalFileDialog(request, result, [cancels] { return g_Cancels.load() != cancels; }))
    {
    case PortalAnswer::Chosen:
        return true;
    case PortalAnswer::Cancelled:
        return false;
    case PortalAnswer::Unavailable:
        break;
    }
    if (g_Cancels.load() != cancels) return false;
    bool unavailable = false;
    if (RunZenity(request, result, unavailable, cancels)) return true;
    if (unavailable)
        result.unavailable = "file dialog: neither the desktop portal's file chooser nor zenity answers; the dialog "
                             "is cancelled";
    return false;
}

void CancelFileDialogs()
{
    std::lock_guard<std::mutex> lock(g_RunningLock);
    g_Cancels.fetch_add(1);
    for (pid_t pid : g_Running) ::kill(pid, SIGTERM);
}

void SetFileDialogFunction(FileDialogFunction function)
{
    g_Function.store(function);
}

} // namespace port::desktop
