// Crash reports of the kernel port: a handler for the fault signals (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT) on an alternate stack writes a text report to a new dump file and ends the
// process with exit code 4. The handler makes only async-signal-safe calls: everything it needs
// (folder, file-name prefix, time zone, exception table) is prepared at installation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace port::kernel
{

// One row of the exception table: a Windows exception code with its name and description.
struct ExceptionRow
{
    std::uint32_t code;
    const char* name;
    const char* description;
};

struct CrashSettings
{
    std::string folder;                  // native folder of the dump files, with a trailing "/"
    std::string prefix;                  // file name before the date-time text ("CrashData-")
    std::string suffix = ".mdmp";        // after it
    const ExceptionRow* table = nullptr; // rows with static lifetime, looked up by code
    std::size_t table_size = 0;
    ExceptionRow fallback{0, "UNKNOWN", "Unknown."};
    int exit_code = 4;
};

// What the report says about one fault.
struct CrashFacts
{
    int signal = 0;
    int signal_code = 0;
    std::uint32_t exception_code = 0; // the Windows code the signal stands for (0 none)
    std::uintptr_t fault_address = 0;
    std::uintptr_t instruction = 0;
    std::uint16_t segments[6] = {}; // CS, DS, ES, FS, GS, SS where the machine saves them
    long thread = 0;
};

// Installs the handler (the alternate stack for the calling thread) with the settings, which
// are copied. Local time is taken from the time zone in force now. False on failure. Not
// thread-safe against a concurrent crash; call at start-up.
bool InstallCrashHandler(const CrashSettings& settings);
// Puts the former handlers back.
void UninstallCrashHandler();

// Gives the calling thread an alternate signal stack of its own, so that the handler can run when
// the thread's stack has overflowed; it is given up when the thread ends. Every thread that the
// program starts calls it first. False when no stack could be set (the thread runs on without).
bool PrepareThreadCrashStack();

// The exception code a signal stands for (SIGSEGV: 0xC0000005 access violation, or 0xC00000FD
// when the fault is next to the stack pointer …); 0 when there is none.
std::uint32_t ExceptionCodeForSignal(int signal, int code, std::uintptr_t address, std::uintptr_t stack);

// Writes a report to <folder><prefix><date-time><suffix> with the installed settings, the
// current time and a back trace of the calling thread. Async-signal-safe. nameOut receives the
// file name (cut to nameSize - 1 bytes). False when the file could not be created.
bool WriteCrashReport(const CrashFacts& facts, char* nameOut, std::size_t nameSize);

// Writes a report to that path (a new file; an existing one is left alone). when heads the
// report. Async-signal-safe. False when the file could not be created.
bool WriteCrashReportFile(const char* path, const char* when, const ExceptionRow& row,
                          const CrashFacts& facts);

// The kernel's id of the calling thread: CurrentThreadId of kernel_thread.h.

// The date-time text "YYYY-MM-DD-hh-mm-ss-mmmm" of seconds and milliseconds since 1970 moved by
// the offset. Async-signal-safe; out must hold 25 bytes.
void FormatCrashTime(std::int64_t seconds, int milliseconds, long offsetSeconds, char* out);

} // namespace port::kernel
