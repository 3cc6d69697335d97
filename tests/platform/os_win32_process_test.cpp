/*
 * Covers what one program instance does with other processes: it sends a message through a named
 * pipe, starts a program and splits a parameter string. The fixture moves the runtime, home and
 * saves folders into a temporary folder and captures the log, so a failure is checked by its
 * return value and by its logged text. In the pipe test a single thread plays both listener and
 * sender.
 */
#include "platform/os_win32_process.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_local_socket.h"

#include "../support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
class ProcessFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/process_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("TARVO_SAVES", (root + "/saves").c_str(), 1);
        fs::create_directories(root + "/saves");
        os = new OS_Windows();
        os->OS_GetSupplementaryCommandLine().CommandLine_AddArguments(u"-RTTI_Node wd,ed,id,nd");
        log = new LogCapture();
    }
    void TearDown() override
    {
        delete log;
        delete os;
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("TARVO_SAVES");
        fs::remove_all(root);
    }
    // True if any captured line contains the part, so prefixes in the log do not matter.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : log->m_Lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::string root;
    OS_Windows* os = nullptr;
    LogCapture* log = nullptr;
};

TEST_F(ProcessFixture, SecondInstanceMessageReachesTheListener)
{
    int err = 0;
    const int listener = port::kernel::LocalListen(u"\\\\.\\pipe\\tarvo", err);
    ASSERT_GE(listener, 0) << err;
    // The send returns before anyone accepts, so the connection and its bytes have to wait in the
    // system until the reads below.
    ASSERT_EQ(OS_WIN32_SendMessageViaNamedPipe(u"\\\\.\\pipe\\tarvo", u"tarvo://ToFront()"), 1);

    const int peer = port::kernel::LocalAccept(listener, err);
    ASSERT_GE(peer, 0) << err;
    std::string received;
    char buffer[64];
    long n;
    while ((n = port::kernel::LocalRead(peer, buffer, sizeof buffer, err)) > 0) received.append(buffer, std::size_t(n));
    // 17 characters and the terminating zero make 18 units of two bytes each.
    ASSERT_EQ(received.size(), 36u);
    std::u16string text;
    // The low byte comes first. The casts to unsigned char stop a byte above 0x7F from being
    // sign-extended into the high half.
    for (std::size_t i = 0; i + 1 < received.size(); i += 2)
        text += char16_t(static_cast<unsigned char>(received[i]) | (static_cast<unsigned char>(received[i + 1]) << 8));
    EXPECT_EQ(text, std::u16string(u"tarvo://ToFront()") + u'\0');
    port::kernel::LocalClose(peer);
    port::kernel::LocalClose(listener);
    port::kernel::LocalUnlink(u"\\\\.\\pipe\\tarvo");
}

TEST_F(ProcessFixture, SendingFailsWithoutAListenerOrAMessage)
{
    EXPECT_EQ(OS_WIN32_SendMessageViaNamedPipe(u"\\\\.\\pipe\\tarvo", u""), 0);
    EXPECT_EQ(OS_WIN32_SendMessageViaNamedPipe(u"", u"tarvo://ToFront()"), 0);
    // An empty message or pipe name is refused without a log line; a pipe that nobody listens on
    // is logged.
    EXPECT_TRUE(log->m_Lines.empty());
    EXPECT_EQ(OS_WIN32_SendMessageViaNamedPipe(u"\\\\.\\pipe\\tarvo", u"tarvo://ToFront()"), 0);
    // 2 is the number for "file not found" in both Windows and Linux.
    EXPECT_TRUE(Logged("Could not connect to pipe. Error = Pipe not found: 2"));
}

TEST_F(ProcessFixture, ShellExecuteOfAMissingFileFails)
{
    MOS_FileName missing;
    missing.FileName_Set(OS_ToTemp(port::kernel::ProgramPath(root + "/saves/Tarvoland/setup.exe")));
    EXPECT_EQ(OS_WIN32_ShellExecute(missing, u"", nullptr), 0);
    EXPECT_TRUE(Logged("could not start process. Error = 2"));
}

TEST(ShellParameters, SplitAtBlanksWithQuotes)
{
    using V = std::vector<std::u16string>;
    EXPECT_EQ(OS_WIN32_SplitParameters(u""), V{});
    // Leading, trailing and repeated blanks produce no empty parameters.
    EXPECT_EQ(OS_WIN32_SplitParameters(u"  -a  b "), (V{u"-a", u"b"}));
    // Quotes keep blanks and are removed. A lone pair gives an empty parameter, and quotes inside
    // a word do not split it: c"d e" becomes cd e.
    EXPECT_EQ(OS_WIN32_SplitParameters(u"-f \"a b\" \"\" c\"d e\""), (V{u"-f", u"a b", u"", u"cd e"}));
}
} // namespace
