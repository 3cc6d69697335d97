// Exception names, the crash text and crash dumps. A fault signal (the stand-in for a
// structured exception) is caught by the kernel port's handler, which writes the dump file
// "CrashData_(<version>)_<date-time>.mdmp" in the local data folder, holding our own text report,
// and ends the process with exit code 4.
#pragma once

#include <cstdint>
#include <string>

// The crash text of the last exception given to OS_WIN32_ExceptionFilter.
extern char16_t OS_WIN32_ExceptionText[1024];

// The facts of an exception (the stand-in for the exception pointers).
struct OS_WIN32_ExceptionInfo
{
    std::uint32_t code = 0;
    std::uint32_t flags = 0;
    std::uint64_t address = 0;
    std::uint16_t segments[6] = {}; // CS, DS, ES, FS, GS, SS
};

struct OS_WIN32_ExceptionEntry
{
    std::uint32_t code;
    const char* name;
    const char* description;
};
// The row of a code; the row "UNKNOWN"/"Unknown." for a code not in the table.
const OS_WIN32_ExceptionEntry& OS_WIN32_FindException(std::uint32_t code);

// Builds OS_WIN32_ExceptionText, writes a dump and returns 1.
int OS_WIN32_ExceptionFilter(const OS_WIN32_ExceptionInfo* info);

// Writes one dump file (the report of the calling thread); info may be null.
void OS_WIN32_WriteMiniDump(const OS_WIN32_ExceptionInfo* info);

// The dump file's full name for a date-time text: with a version
// "<local folder>CrashData_(1-2-3-4)_<time>.mdmp", else "<local folder>CrashData-<time>.mdmp".
std::u16string OS_WIN32_GetMiniDumpName(const std::u16string& folder, const std::uint16_t* version,
                                        const std::u16string& dateTime);

// Installs the fault-signal handler with the dump folder and name of the platform object
// (which must exist). 1 on success.
int OS_WIN32_InstallExceptionHandler();
void OS_WIN32_RemoveExceptionHandler();
