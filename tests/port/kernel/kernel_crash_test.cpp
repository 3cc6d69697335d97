#include "port/kernel/kernel_crash.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace port::kernel;

TEST(KernelCrash, SignalsStandForExceptionCodes)
{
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
        SCOPED_TRACE(c.signal * 100 + c.code);
        EXPECT_EQ(ExceptionCodeForSignal(c.signal, c.code, c.address, c.stack), c.expected);
    }
}

TEST(KernelCrash, TimeTextOfTheDumpName)
{
    char out[25];
    FormatCrashTime(0, 0, 0, out);
    EXPECT_STREQ(out, "1970-01-01-00-00-00-0000");
    // 2024-02-29 23:59:59.123 UTC, one hour east.
    FormatCrashTime(1709251199, 123, 3600, out);
    EXPECT_STREQ(out, "2024-03-01-00-59-59-0123");
    FormatCrashTime(-1, 999, 0, out);
    EXPECT_STREQ(out, "1969-12-31-23-59-59-0999");
}
