/*
 * Checks crash reporting in two ways: by handing a filled-in record to the exception filter, and
 * by letting a forked child fault for real. The fixture points HOME and the XDG folders at a fresh
 * temporary folder before it makes the platform object, so dumps land in data/Tarvoland below it.
 * The parent then judges the child by its exit code and by the one dump it left.
 */
#include "platform/os_win32_exception.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"
#include "support/narrow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class CrashFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/crash_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        os = new OS_Windows();
    }
    void TearDown() override
    {
        delete os;
        fs::remove_all(root);
    }
    std::vector<fs::path> Dumps() const
    {
        // The iterator throws if the folder does not exist, so call this only once something has
        // created it.
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(root + "/data/Tarvoland"))
            if (e.path().extension() == ".mdmp") out.push_back(e.path());
        return out;
    }
    std::string root;
    OS_Windows* os = nullptr;
};

TEST_F(CrashFixture, CrashTextNamesTheException)
{
    OS_WIN32_ExceptionInfo info;
    info.code = 0x12345678u;
    info.flags = 1;
    info.address = 0x1122334455667788ull;
    info.segments[0] = 0x33;
    EXPECT_EQ(OS_WIN32_ExceptionFilter(&info), 1);
    // Just the low 32 bits of the address are printed: 0x1122334455667788 appears as 0x55667788.
    EXPECT_EQ(Narrow(OS_WIN32_ExceptionText),
              "Code: UNKNOWN\nInfo: Unknown.\nFlags: 0x00000001 Addr: 0x55667788\n"
              "segc: 0x0033 segd: 0x0000 sege: 0x0000 segf: 0x0000 segg: 0x0000 segs: 0x0000\n");
    info.code = 0xC00000FDu;
    OS_WIN32_ExceptionFilter(&info);
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(Narrow(OS_WIN32_ExceptionText)
                  .rfind("Code: EXCEPTION_STACK_OVERFLOW\nInfo: The thread used up its stack.\n", 0),
              0u);
    // Each call left a dump.
    EXPECT_GE(Dumps().size(), 1u);
    CON_Array1D<MOS_FileName> listed;
    os->OS_ListCrashDumps(listed);
    EXPECT_EQ(std::size_t(listed.Array_GetCount()), Dumps().size());
}

TEST(CrashDumpName, WithAndWithoutVersion)
{
    const std::uint16_t version[4] = {1, 2, 3, 4};
    EXPECT_EQ(OS_WIN32_GetMiniDumpName(u"\\d\\", version, u"2024-05-17-13-45-10-0123"),
              u"\\d\\CrashData_(1-2-3-4)_2024-05-17-13-45-10-0123.mdmp");
    EXPECT_EQ(OS_WIN32_GetMiniDumpName(u"\\d\\", nullptr, u"2024-05-17-13-45-10-0123"),
              u"\\d\\CrashData-2024-05-17-13-45-10-0123.mdmp");
}

TEST_F(CrashFixture, CrashOfAChildWritesADump)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it never runs TearDown, which would delete the parent's
    // folder. Code 3 means the handler was not installed and 5 that the write did not fault; the
    // expected 4 comes from the handler.
    if (child == 0)
    {
        if (OS_WIN32_InstallExceptionHandler() != 1) ::_exit(3);
        // volatile keeps the compiler from dropping the store. The address is in the unmapped
        // first page and returns in the report as the fault address.
        volatile std::uintptr_t address = 0x10;
        *reinterpret_cast<volatile int*>(address) = 1;
        ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by the signal itself would fail here: the handler has to end the process with
    // an exit code.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 4);

    const auto dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    const std::string name = dumps[0].filename().string();
    std::uint16_t v[4];
    ASSERT_EQ(os->OS_GetFileVersion(v[0], v[1], v[2], v[3]), 1);
    const std::string prefix = "CrashData_(" + std::to_string(v[0]) + "-" + std::to_string(v[1]) + "-" +
                               std::to_string(v[2]) + "-" + std::to_string(v[3]) + ")_";
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    // The time stamp has 24 characters, as in 2024-05-17-13-45-10-0123, and .mdmp has 5.
    EXPECT_EQ(name.size(), prefix.size() + 24 + 5) << name;
    EXPECT_EQ(fs::status(dumps[0]).permissions() & fs::perms::others_all, fs::perms::none);

    std::ifstream in(dumps[0]);
    std::stringstream text;
    text << in.rdbuf();
    const std::string report = text.str();
    EXPECT_NE(report.find("Code: EXCEPTION_ACCESS_VIOLATION\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Signal: SIGSEGV (11)"), std::string::npos);
    EXPECT_NE(report.find("Fault address: 0x0000000000000010\n"), std::string::npos);
    // A forked child has a single thread, whose id equals the process id.
    EXPECT_NE(report.find("Thread: " + std::to_string(child) + "\n"), std::string::npos);
    const std::size_t trace = report.find("Backtrace:\n");
    ASSERT_NE(trace, std::string::npos);
    // The heading takes 11 characters, so at least 10 more must follow it.
    EXPECT_GT(report.size(), trace + 20); // at least one frame
}
} // namespace
