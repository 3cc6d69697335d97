#include "port/desktop/desktop_services.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace port::desktop;

TEST(DesktopServices, ClipboardRoundTrip)
{
    ASSERT_TRUE(SetClipboardText(u"first"));
    ASSERT_TRUE(SetClipboardText(u"zwei \u00e9\U0001F600"));
    EXPECT_EQ(GetClipboardText(), std::u16string(u"zwei \u00e9\U0001F600"));
}

TEST(DesktopServices, OpenTargetAllowList)
{
    char pattern[] = "/tmp/open_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    fs::create_directories(root + "/out/sub");
    fs::create_directories(root + "/other");
    std::ofstream(root + "/out/sub/picture.png") << "x";
    std::ofstream(root + "/other/secret.txt") << "x";
    fs::create_symlink(root + "/other/secret.txt", root + "/out/link.txt");
    // Only documents of the kinds the program writes, and nothing executable, are opened.
    for (const char* name :
         {"page.html", "report.PDF", "notes.txt", "shot.jpg", "run.sh", "tool.desktop", "plain", "exec.png"})
        std::ofstream(root + "/out/" + name) << "x";
    for (const char* name : {"run.sh", "exec.png"})
        fs::permissions(root + "/out/" + name, fs::perms::owner_exec, fs::perm_options::add);
    const std::u16string base = port::kernel::ProgramPath(root);
    const std::vector<std::u16string> allowed = {base + u"\\out\\", base + u"\\missing-folder\\"};

    struct Case
    {
        std::u16string target;
        OpenKind kind;
    };
    const Case cases[] = {
        {u"https://www.example.org/page?a=1", OpenKind::Address},
        {u"HTTP://example.org/", OpenKind::Address},
        {u"http://", OpenKind::Refused},
        {u"http://exa mple.org/", OpenKind::Refused},
        {u"https://example.org/\n--help", OpenKind::Refused},
        {u"file:///etc/passwd", OpenKind::Refused},
        {u"javascript:alert(1)", OpenKind::Refused},
        {u"ftp://example.org/", OpenKind::Refused},
        {u"--help", OpenKind::Refused},
        {u"relative\\picture.png", OpenKind::Refused},
        {u"", OpenKind::Refused},
        {base + u"\\out\\sub\\picture.png", OpenKind::File},
        {base + u"/out/sub/picture.png", OpenKind::File},
        {base + u"\\out\\sub\\later.png", OpenKind::Missing},
        {base + u"\\out\\..\\other\\secret.txt", OpenKind::Refused},
        {base + u"\\out\\link.txt", OpenKind::Refused}, // a link leading out
        {base + u"\\out", OpenKind::File},              // the folder itself, in the file manager
        {base + u"\\out\\", OpenKind::File},
        {base + u"\\missing-folder\\", OpenKind::Refused},
        {base + u"\\other\\secret.txt", OpenKind::Refused},
        {u"\\etc\\passwd", OpenKind::Refused},
        {base + u"\\out\\page.html", OpenKind::File},
        {base + u"\\out\\report.PDF", OpenKind::File},
        {base + u"\\out\\notes.txt", OpenKind::File},
        {base + u"\\out\\shot.jpg", OpenKind::File},
        {base + u"\\out\\run.sh", OpenKind::Refused},
        {base + u"\\out\\tool.desktop", OpenKind::Refused},
        {base + u"\\out\\plain", OpenKind::Refused},
        {base + u"\\out\\exec.png", OpenKind::Refused},
        {base + u"\\out\\sub", OpenKind::Refused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(port::kernel::Utf16ToUtf8(c.target));
        const OpenCheck check = CheckOpenTarget(c.target, allowed);
        EXPECT_EQ(check.kind, c.kind);
        if (c.kind == OpenKind::File)
        {
            EXPECT_EQ(check.target, fs::canonical(port::kernel::NativePath(c.target)).string());
        }
        if (c.kind == OpenKind::Refused)
        {
            EXPECT_TRUE(check.target.empty());
        }
    }
    fs::remove_all(root);
}

TEST(DesktopServices, MessageBoxSuppressedWritesStandardError)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(BoxButtons::YesNo, BoxIcon::Error, u"Title", u"Text \u00e9", true),
              BoxAnswer::NotShown);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Title: Text \xc3\xa9\n");
    EXPECT_FALSE(HasDisplay()); // offscreen driver in the tests
}

namespace
{
std::atomic<int> g_Passed{0};
void RecordPassedSignal(int signal)
{
    g_Passed = signal;
}
} // namespace

// A box that is up when SIGTERM or SIGINT comes is answered as its cancel button is, and the
// signal then reaches the handler that was there before the box; a box answered by its user
// keeps that answer.
TEST(DesktopServices, AnEndSignalAnswersAnOpenBoxAsItsCancelButton)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds a signal that arrives outside its blocking calls back from the handler.
    GTEST_SKIP() << "signal handlers are delayed under ThreadSanitizer";
#endif
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        struct sigaction record = {}, former = {};
        record.sa_handler = RecordPassedSignal;
        sigemptyset(&record.sa_mask);
        ASSERT_EQ(sigaction(signal, &record, &former), 0);
        g_Passed = 0;
        // The box: the signal comes while it is up; it stays up until the test lets it go.
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto gone = std::make_shared<std::atomic<bool>>(false);
        const port::desktop::BoxAnswer answer = port::desktop::WaitForBoxOrEndSignal(
            [signal, release, gone]
            {
                ::kill(::getpid(), signal);
                while (!release->load()) std::this_thread::yield();
                gone->store(true);
                return port::desktop::BoxAnswer::Yes;
            },
            port::desktop::BoxAnswer::No);
        EXPECT_EQ(answer, port::desktop::BoxAnswer::No);
        EXPECT_EQ(g_Passed.load(), signal);
        release->store(true);
        while (!gone->load()) std::this_thread::yield();
        sigaction(signal, &former, nullptr);
    }
    // Answered by its user: the answer stands and no signal is raised.
    g_Passed = 0;
    EXPECT_EQ(port::desktop::WaitForBoxOrEndSignal([] { return port::desktop::BoxAnswer::Retry; },
                                                   port::desktop::BoxAnswer::Cancel),
              port::desktop::BoxAnswer::Retry);
    EXPECT_EQ(g_Passed.load(), 0);
}

// ---- a shown box and the program's end ----
// SDL shows a box through zenity, a child of the program. The program side below runs in a
// process of its own (this test program started again), holds an instance lock and shows a box
// on a private Xvfb; the test then ends the program or the box as a user or the system would.
namespace
{
constexpr const char* kBoxDisplay = "TARVO_TEST_BOX_DISPLAY";
constexpr const char16_t* kBoxLock = u"Local\\TarvoBoxTest";

template <class Done> bool WaitFor(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); // a failure guard
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The children of every thread of the process.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
    {
        std::ifstream list(task.path() / "children");
        for (long child = 0; list >> child;) out.push_back(pid_t(child));
    }
    return out;
}

std::string CommandLineOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Ended: no such process, or one that only waits to be reaped (an orphan's reaper may be slow).
bool Gone(pid_t pid)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close == std::string::npos || (close + 2 < line.size() && line[close + 2] == 'Z');
}

struct Xvfb
{
    pid_t pid = -1;
    std::string name;
    bool Start()
    {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid = ::fork();
        if (pid == 0)
        {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') name += c;
        ::close(fds[0]);
        if (name.empty()) return false;
        name = ":" + name;
        return true;
    }
    ~Xvfb()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

struct BoxProgram
{
    pid_t pid = -1;
    pid_t box = -1;
    // Starts the program side and waits until its box runs.
    bool Start(const std::string& display)
    {
        pid = ::fork();
        if (pid == 0)
        {
            ::setenv(kBoxDisplay, display.c_str(), 1);
            ::execl("/proc/self/exe", "box-program", "--gtest_filter=DesktopBoxCopy.DISABLED_ProgramSide",
                    "--gtest_also_run_disabled_tests", "--gtest_brief=1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // SDL shows its own X11 box from a forked copy of the program where the X server has the
        // box's fonts, and zenity where it has not. A copy that is about to run zenity turns into it
        // at once; one seen for ten polls in a row is the box.
        pid_t copy = -1;
        int copySeen = 0;
        const auto shown = [&]
        {
            for (pid_t child : ChildrenOf(pid))
            {
                const std::string line = CommandLineOf(child);
                // SDL asks zenity for its version first: the box is the other zenity.
                if (line.rfind("zenity", 0) == 0 && line.find("--version") == std::string::npos)
                    box = child;
                else if (line.rfind("box-program", 0) == 0)
                {
                    copySeen = child == copy ? copySeen + 1 : 1;
                    copy = child;
                    if (copySeen >= 10) box = child;
                }
            }
            return box > 0 || Gone(pid);
        };
        return pid > 0 && WaitFor(shown) && box > 0;
    }
    int Wait()
    {
        int status = 0;
        if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        pid = -1;
        return status;
    }
    ~BoxProgram()
    {
        if (pid > 0) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
        if (box > 0 && !Gone(box)) ::kill(box, SIGKILL);
    }
};
} // namespace

// The program side: holds the lock, shows an OK/Cancel box, ends with 0 for a Cancel answer. Run
// only by the box tests, in a process of its own (disabled in a plain run).
TEST(DesktopBoxCopy, DISABLED_ProgramSide)
{
    const char* display = std::getenv(kBoxDisplay);
    ASSERT_NE(display, nullptr) << "started by the box tests only";
    ::setenv("DISPLAY", display, 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    port::kernel::InstanceLock lock;
    if (lock.Acquire(kBoxLock) != port::kernel::InstanceLockState::Created) ::_exit(20);
    const BoxAnswer answer = ShowMessageBox(BoxButtons::OkCancel, BoxIcon::Error, u"Box", u"A box", false);
    ::_exit(answer == BoxAnswer::Cancel ? 0 : 30 + int(answer));
}

// The box (SDL's own or zenity) goes with its program however the
// program ends, keeps none of its descriptors (the lock is free at once), and answers SIGTERM and
// SIGINT as its cancel button.
TEST(DesktopBoxCopy, TheBoxEndsWithItsProgramAndAnswersEndSignalsAsCancel)
{
    ASSERT_EQ(::system("command -v Xvfb >/dev/null 2>&1"), 0) << "no Xvfb (scripts/setup --test installs it)";
    ASSERT_EQ(::system("command -v zenity >/dev/null 2>&1"), 0) << "no zenity, so SDL shows no box (scripts/setup installs it)";
    Xvfb x;
    ASSERT_TRUE(x.Start());
    enum class End
    {
        kKillProgram,
        kTermProgram,
        kTermBox,
        kIntBox,
    };
    for (End end : {End::kKillProgram, End::kTermProgram, End::kTermBox, End::kIntBox})
    {
        SCOPED_TRACE(int(end));
        BoxProgram program;
        ASSERT_TRUE(program.Start(x.name));
        int status = 0;
        switch (end)
        {
        case End::kKillProgram:
        case End::kTermProgram:
            ::kill(program.pid, end == End::kKillProgram ? SIGKILL : SIGTERM);
            status = program.Wait();
            EXPECT_TRUE(WIFSIGNALED(status)) << status;
            break;
        case End::kTermBox:
        case End::kIntBox:
            ::kill(program.box, end == End::kTermBox ? SIGTERM : SIGINT);
            status = program.Wait();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status; // answered Cancel
            break;
        }
        EXPECT_TRUE(WaitFor([&] { return Gone(program.box); })) << "the box outlived its program";
        port::kernel::InstanceLock lock;
        EXPECT_EQ(lock.Acquire(kBoxLock), port::kernel::InstanceLockState::Created);
    }
}

TEST(DesktopProcesses, TheWaitAnswersTheChildsExitCodeAndPassesTerminationOn)
{
    EXPECT_EQ(WaitForProcess(StartProcess({"/bin/sh", "-c", "exit 7"})), 7);
    EXPECT_EQ(WaitForProcess(-1), -1);
    char pattern[] = "/tmp/desktop_wait_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    // The child sends SIGTERM to this process once the wait passes signals on; its own trap answers.
    const int pid =
        StartProcess({"/bin/sh", "-c",
                      "trap 'echo term > \"$0/got\"; exit 5' TERM; while [ ! -e \"$0/go\" ]; do :; done; "
                      "kill -TERM $PPID; while :; do :; done",
                      root});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForProcess(pid, [&] { std::ofstream(root + "/go") << "go"; }), 5);
    std::ifstream in(root + "/got");
    std::string got;
    in >> got;
    EXPECT_EQ(got, "term");
    fs::remove_all(root);
}
