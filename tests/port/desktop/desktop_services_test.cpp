#include "port/desktop/desktop_services.h"
#include "port/kernel/kernel_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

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
        {base + u"\\out", OpenKind::Refused},           // the folder itself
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
