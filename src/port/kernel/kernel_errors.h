// Windows error numbers of system errors, for the log and message texts that carry them.
// Thread-safe (a constant table).
#pragma once

namespace port::kernel
{

// What the failed operation worked on: a missing entry is "file not found" (2) for a file or a
// pipe and "path not found" (3) for a folder being made.
enum class ErrorSubject
{
    File,
    Folder,
};

// The Windows error number that a system error (an errno value) stands for: 0 for 0, the
// general failure (31) for errors without a counterpart.
int WindowsErrorCode(int systemError, ErrorSubject subject = ErrorSubject::File);

} // namespace port::kernel
