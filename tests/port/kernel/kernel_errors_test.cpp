/*
 * Checks a table of errno values against the Windows error numbers that WindowsErrorCode must
 * return for them.
 */
#include "port/kernel/kernel_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace port::kernel;

TEST(KernelErrors, WindowsNumbersOfSystemErrors)
{
    struct Case
    {
        int system;
        // The subject can change the answer: ENOENT is 2 for a file but 3 for a folder, as Windows
        // tells a file not found from a path not found.
        ErrorSubject subject;
        int windows;
    } cases[] = {
        {0, ErrorSubject::File, 0},
        {ENOENT, ErrorSubject::File, 2},
        {ENOENT, ErrorSubject::Folder, 3},
        {ENOTDIR, ErrorSubject::File, 3},
        {EACCES, ErrorSubject::Folder, 5},
        {EPERM, ErrorSubject::File, 5},
        {ENOMEM, ErrorSubject::File, 8},
        {EEXIST, ErrorSubject::Folder, 183},
        {ENOSPC, ErrorSubject::File, 112},
        {EROFS, ErrorSubject::Folder, 19},
        {ENAMETOOLONG, ErrorSubject::File, 206},
        {ENOTEMPTY, ErrorSubject::Folder, 145},
        {EINVAL, ErrorSubject::File, 87},
        {EMFILE, ErrorSubject::File, 4},
        {EBADF, ErrorSubject::File, 6},
        {EPIPE, ErrorSubject::File, 109},
        {EADDRINUSE, ErrorSubject::File, 231},
        {ECONNREFUSED, ErrorSubject::File, 2},
        {EXDEV, ErrorSubject::File, 17},
        {EDOM, ErrorSubject::File, 31},
    };
    for (const Case& c : cases)
    {
        // Both ENOENT rows show the same trace number; the expected value in the failure message
        // tells them apart.
        SCOPED_TRACE(c.system);
        EXPECT_EQ(WindowsErrorCode(c.system, c.subject), c.windows);
    }
}
