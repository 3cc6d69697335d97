/*
 * Checks three parts of crash reporting: the exception code picked for a signal, the time text
 * used in a dump's name, and the report left by a real stack overflow. The first two are plain
 * calls with fixed inputs. The last one crashes a child process on a worker thread, then the
 * parent reads the report from a folder that both know. That folder lies under TARVO_TEST_HOME,
 * which must be set.
 */
#include "port/kernel/kernel_crash.h"
#include "port/kernel/kernel_thread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace port::kernel;

TEST(KernelCrash, SignalsStandForExceptionCodes)
{
    // The signal alone does not settle the code: SIGSEGV gives 0xC00000FD when the fault lies 64
    // bytes below the stack address, but 0xC0000005 for address 0x10. SIGABRT expects 0, so it has
    // no exception code here.
    struct Case
    {
        int signal, code;
        std::uintptr_t address, stack;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0x10, 0x7ff000000000, 0xC0000005u},
        {SIGSEGV, SEGV_ACCERR, 0x7ff000000000 - 64, 0x7ff000000000, 0xC00000FDu},
        {SIGBUS, BUS_ADRALN, 0x11, 0, 0x80000002u},
        {SIGBUS, BUS_ADRERR, 0x11, 0, 0xC0000006u},
        {SIGILL, ILL_ILLOPC, 0, 0, 0xC000001Du},
        {SIGILL, ILL_PRVOPC, 0, 0, 0xC0000096u},
        {SIGFPE, FPE_INTDIV, 0, 0, 0xC0000094u},
        {SIGFPE, FPE_FLTDIV, 0, 0, 0xC000008Eu},
        {SIGFPE, 0, 0, 0, 0xC0000090u},
        {SIGABRT, 0, 0, 0, 0u},
    };
    for (const Case& c : cases)
    {
        // Signal and code share one number in a failure message: SIGFPE (8) with code 0 shows as
        // 800.
        SCOPED_TRACE(c.signal * 100 + c.code);
        EXPECT_EQ(ExceptionCodeForSignal(c.signal, c.code, c.address, c.stack), c.expected);
    }
}

TEST(KernelCrash, TimeTextOfTheDumpName)
{
    // The text has 24 characters, with milliseconds padded to four digits, plus the terminating
    // zero.
    char out[25];
    FormatCrashTime(0, 0, 0, out);
    EXPECT_STREQ(out, "1970-01-01-00-00-00-0000");
    // 2024-02-29 23:59:59.123 UTC, one hour east.
    FormatCrashTime(1709251199, 123, 3600, out);
    // The offset is added before the date is split up, so the hour moves the text past the leap
    // day into March.
    EXPECT_STREQ(out, "2024-03-01-00-59-59-0123");
    // A time before 1970 must borrow from the day, month and year; the milliseconds still count
    // forward.
    FormatCrashTime(-1, 999, 0, out);
    EXPECT_STREQ(out, "1969-12-31-23-59-59-0999");
}

namespace
{
// Recurses until the thread's stack runs out; the frames are kept from being folded away.
int CrashOverflowStack(int depth)
{
    if (depth < 0) return 0; // never: the stack runs out long before
    volatile char frame[512];
    frame[0] = char(depth);
    // Adding frame[0] after the call leaves work for this frame, so the recursion cannot become a
    // loop that uses no stack.
    return CrashOverflowStack(depth + 1) + frame[0];
}

void CrashOverflowEntry(void*)
{
    CrashOverflowStack(0);
}
} // namespace

TEST(KernelCrashDeathTest, StackOverflowOnAWorkerLeavesAReport)
{
    const char* home = std::getenv("TARVO_TEST_HOME");
    ASSERT_TRUE(home);
    const std::string folder = std::string(home) + "/overflow-dumps/";
    // Emptied first, because the check below counts on exactly one dump, the one from this run.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The address sanitizer would give its own threads a signal stack: the child gets none from it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The separator goes in only after existing text: "a=1" becomes "a=1:use_sigaltstack=0", and
    // an unset variable gives the option alone.
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "use_sigaltstack=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    static const ExceptionRow rows[] = {{0xC00000FDu, "EXCEPTION_STACK_OVERFLOW", "Stack overflow."}};
    // Exit code 4 must come from the crash path. Code 3 means that the handler was not installed,
    // and 5 that Wait returned without the process ending.
    EXPECT_EXIT(
        {
            CrashSettings settings;
            settings.folder = folder;
            settings.prefix = "Overflow-";
            settings.table = rows;
            settings.table_size = 1;
            if (!InstallCrashHandler(settings)) std::_Exit(3);
            int error = 0;
            ThreadHandle worker = StartThread(&CrashOverflowEntry, nullptr, "overflow", error);
            worker.Wait();
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(4), "");
    if (asan) ::setenv("ASAN_OPTIONS", asan, 1);
    else ::unsetenv("ASAN_OPTIONS");

    std::vector<std::filesystem::path> dumps;
    for (const auto& e : std::filesystem::directory_iterator(folder)) dumps.push_back(e.path());
    ASSERT_EQ(dumps.size(), 1u);
    std::ifstream in(dumps[0]);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(report.find("EXCEPTION_STACK_OVERFLOW"), std::string::npos) << report;
    EXPECT_NE(report.find("Signal: SIGSEGV (11)"), std::string::npos) << report;
}
