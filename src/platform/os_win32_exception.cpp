// Exception table, crash text and dump files.
#include "platform/os_win32_exception.h"

#include "platform/os_windows.h"
#include "port/kernel/kernel_crash.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_thread.h"

#include <cstdio>
#include <cstring>

char16_t OS_WIN32_ExceptionText[1024];

namespace
{
// The kernel port reads the same rows inside its signal handler.
const port::kernel::ExceptionRow kExceptions[] = {
    {0x80000001u, "EXCEPTION_GUARD_PAGE", "No detailed information available."},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT",
     "The thread tried to read or write data that is misaligned on hardware that does not provide alignment. "
     "For example, 16-bit values must be aligned on 2-byte boundaries; 32-bit values on 4-byte boundaries, "
     "and "
     "so on."},
    {0x80000003u, "EXCEPTION_BREAKPOINT", "A breakpoint was encountered."},
    {0x80000004u, "EXCEPTION_SINGLE_STEP",
     "A trace trap or other single-instruction mechanism signaled that one instruction has been executed."},
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION",
     "The thread tried to read from or write to a virtual address for which it does not have the appropriate "
     "access."},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR",
     "The thread tried to access a page that was not present, and the system was unable to load the page. "
     "For "
     "example, this exception might occur if a network connection is lost while running a program over the "
     "network."},
    {0xC0000008u, "EXCEPTION_INVALID_HANDLE", "No detailed information available."},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION", "The thread tried to execute an invalid instruction."},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION",
     "The thread tried to continue execution after a noncontinuable exception occurred."},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION",
     "An exception handler returned an invalid disposition to the exception dispatcher. Programmers using a "
     "high-level language such as C should never encounter this exception."},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED",
     "The thread tried to access an array element that is out of bounds and the underlying hardware supports "
     "bounds checking."},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND",
     "One of the operands in a floating-point operation is denormal. A denormal value is one that is too "
     "small "
     "to represent as a standard floating-point value."},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO",
     "The thread tried to divide a floating-point value by a floating-point divisor of zero."},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT",
     "The result of a floating-point operation cannot be represented exactly as a decimal fraction."},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION",
     "This exception represents any floating-point exception not included in this list."},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW",
     "The exponent of a floating-point operation is greater than the magnitude allowed by the corresponding "
     "type."},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK",
     "The stack overflowed or underflowed as the result of a floating-point operation."},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW",
     "The exponent of a floating-point operation is less than the magnitude allowed by the corresponding "
     "type."},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO",
     "The thread tried to divide an integer value by an integer divisor of zero."},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW",
     "The result of an integer operation caused a carry out of the most significant bit of the result."},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION",
     "The thread tried to execute an instruction whose operation is not allowed in the current machine "
     "mode."},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW", "The thread used up its stack."},
};
const OS_WIN32_ExceptionEntry kUnknown{0, "UNKNOWN", "Unknown."};

void Append(std::size_t& length, const char* piece)
{
    for (; *piece && length + 1 < 1024; ++piece)
        OS_WIN32_ExceptionText[length++] = char16_t(static_cast<unsigned char>(*piece));
    OS_WIN32_ExceptionText[length] = 0;
}

std::u16string LocalFolder()
{
    OS_Windows* os = OS_GetInstance();
    return os ? OS_FullName(os->OS_GetDataStorageLocation(OS_DATA_LOCAL)) : std::u16string();
}

bool Version(std::uint16_t (&v)[4])
{
    OS_Windows* os = OS_GetInstance();
    return os && os->OS_GetFileVersion(v[0], v[1], v[2], v[3]);
}
} // namespace

const OS_WIN32_ExceptionEntry& OS_WIN32_FindException(std::uint32_t code)
{
    static OS_WIN32_ExceptionEntry rows[sizeof kExceptions / sizeof kExceptions[0]];
    static const bool filled = []
    {
        for (std::size_t i = 0; i < sizeof kExceptions / sizeof kExceptions[0]; ++i)
            rows[i] = {kExceptions[i].code, kExceptions[i].name, kExceptions[i].description};
        return true;
    }();
    (void)filled;
    for (const auto& row : rows)
        if (row.code == code) return row;
    return kUnknown;
}

int OS_WIN32_ExceptionFilter(const OS_WIN32_ExceptionInfo* info)
{
    const OS_WIN32_ExceptionInfo none;
    const OS_WIN32_ExceptionInfo& e = info ? *info : none;
    const OS_WIN32_ExceptionEntry& row = OS_WIN32_FindException(e.code);
    std::size_t length = 0;
    OS_WIN32_ExceptionText[0] = 0;
    char piece[512];
    std::snprintf(piece, sizeof piece, "Code: %s\n", row.name);
    Append(length, piece);
    std::snprintf(piece, sizeof piece, "Info: %s\n", row.description);
    Append(length, piece);
    std::snprintf(piece, sizeof piece, "Flags: 0x%08x Addr: 0x%08x\n", unsigned(e.flags),
                  unsigned(e.address & 0xFFFFFFFFu));
    Append(length, piece);
    std::snprintf(piece, sizeof piece,
                  "segc: 0x%04x segd: 0x%04x sege: 0x%04x segf: 0x%04x segg: 0x%04x segs: 0x%04x\n",
                  e.segments[0], e.segments[1], e.segments[2], e.segments[3], e.segments[4], e.segments[5]);
    Append(length, piece);
    OS_WIN32_WriteMiniDump(info);
    return 1;
}

std::u16string OS_WIN32_GetMiniDumpName(const std::u16string& folder, const std::uint16_t* version,
                                        const std::u16string& dateTime)
{
    if (!version) return folder + u"CrashData-" + dateTime + u".mdmp";
    std::u16string numbers;
    for (int i = 0; i < 4; ++i)
    {
        if (i) numbers += u'-';
        numbers += OS_Widen(std::to_string(version[i]).c_str());
    }
    return folder + u"CrashData_(" + numbers + u")_" + dateTime + u".mdmp";
}

void OS_WIN32_WriteMiniDump(const OS_WIN32_ExceptionInfo* info)
{
    OS_Windows* os = OS_GetInstance();
    if (!os) return;
    MOS_DateTime now(0);
    os->OS_GetCurrentDateTime(now);
    MOS_StringT<24, 1> when;
    now.DateTime_Format(1, when);
    std::uint16_t v[4];
    const std::u16string name =
        OS_WIN32_GetMiniDumpName(LocalFolder(), Version(v) ? v : nullptr, OS_ToStd(when));

    port::kernel::CrashFacts facts;
    facts.thread = long(port::kernel::CurrentThreadId());
    if (info)
    {
        facts.exception_code = info->code;
        facts.instruction = std::uintptr_t(info->address);
        std::memcpy(facts.segments, info->segments, sizeof facts.segments);
    }
    const OS_WIN32_ExceptionEntry& row = OS_WIN32_FindException(facts.exception_code);
    const std::string when8 = port::kernel::Utf16ToUtf8(OS_ToStd(when));
    // A dump that cannot be created is skipped.
    port::kernel::WriteCrashReportFile(port::kernel::NativePath(name).c_str(), when8.c_str(),
                                       port::kernel::ExceptionRow{row.code, row.name, row.description},
                                       facts);
}

int OS_WIN32_InstallExceptionHandler()
{
    if (!OS_GetInstance()) return 0;
    port::kernel::CrashSettings settings;
    settings.folder = port::kernel::NativePath(LocalFolder());
    if (!settings.folder.empty() && settings.folder.back() != '/') settings.folder += '/';
    std::uint16_t v[4];
    // The prefix is the name before the date-time text.
    const std::u16string prefix = OS_WIN32_GetMiniDumpName(u"", Version(v) ? v : nullptr, u"");
    settings.prefix = port::kernel::Utf16ToUtf8(prefix.substr(0, prefix.size() - 5));
    settings.table = kExceptions;
    settings.table_size = sizeof kExceptions / sizeof kExceptions[0];
    settings.exit_code = 4;
    return port::kernel::InstallCrashHandler(settings) ? 1 : 0;
}

void OS_WIN32_RemoveExceptionHandler()
{
    port::kernel::UninstallCrashHandler();
}
