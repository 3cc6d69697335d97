#include "port/kernel/kernel_errors.h"

#include <cerrno>

namespace port::kernel
{

namespace
{
struct Entry
{
    int system;
    int windows;
};

// errno value -> Windows error number.
constexpr Entry kTable[] = {
    {EPERM, 5},          // ERROR_ACCESS_DENIED
    {ENOENT, 2},         // ERROR_FILE_NOT_FOUND (3 for folders, below)
    {EIO, 1117},         // ERROR_IO_DEVICE
    {EBADF, 6},          // ERROR_INVALID_HANDLE
    {EAGAIN, 231},       // ERROR_PIPE_BUSY
    {ENOMEM, 8},         // ERROR_NOT_ENOUGH_MEMORY
    {EACCES, 5},         // ERROR_ACCESS_DENIED
    {EBUSY, 170},        // ERROR_BUSY
    {EEXIST, 183},       // ERROR_ALREADY_EXISTS
    {EXDEV, 17},         // ERROR_NOT_SAME_DEVICE
    {ENOTDIR, 3},        // ERROR_PATH_NOT_FOUND
    {EISDIR, 5},         // ERROR_ACCESS_DENIED
    {EINVAL, 87},        // ERROR_INVALID_PARAMETER
    {ENFILE, 4},         // ERROR_TOO_MANY_OPEN_FILES
    {EMFILE, 4},         // ERROR_TOO_MANY_OPEN_FILES
    {EFBIG, 223},        // ERROR_FILE_TOO_LARGE
    {ENOSPC, 112},       // ERROR_DISK_FULL
    {EROFS, 19},         // ERROR_WRITE_PROTECT
    {EPIPE, 109},        // ERROR_BROKEN_PIPE
    {ENAMETOOLONG, 206}, // ERROR_FILENAME_EXCED_RANGE
    {ENOTEMPTY, 145},    // ERROR_DIR_NOT_EMPTY
    {ELOOP, 1921},       // ERROR_CANT_RESOLVE_FILENAME
    {EADDRINUSE, 231},   // ERROR_PIPE_BUSY: a pipe of that name is served already
    {ECONNREFUSED, 2},   // ERROR_FILE_NOT_FOUND: no pipe server listens
    {ETIMEDOUT, 1460},   // ERROR_TIMEOUT
    {EMSGSIZE, 234},     // ERROR_MORE_DATA
};
} // namespace

int WindowsErrorCode(int systemError, ErrorSubject subject)
{
    if (systemError == 0) return 0;
    if (systemError == ENOENT && subject == ErrorSubject::Folder) return 3;
    for (const Entry& e : kTable)
        if (e.system == systemError) return e.windows;
    return 31; // ERROR_GEN_FAILURE
}

} // namespace port::kernel
