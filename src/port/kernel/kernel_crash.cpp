// The fault-signal handler and its report. Nothing here allocates once installed.
#include "port/kernel/kernel_crash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace port::kernel
{

namespace
{
// State::former uses the same index, so installing and restoring must walk this list in the same
// order.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Fixed storage: the handler must not allocate.
struct State
{
    // The path parts are copied here at installation, so the handler has no string objects to
    // touch.
    char folder[1024];
    char prefix[128];
    char suffix[32];
    // Only the pointer is kept, so the rows must live as long as the handler is installed.
    const ExceptionRow* table;
    std::size_t table_size;
    ExceptionRow fallback;
    int exit_code;
    // Taken at installation, because localtime_r is not among the functions a signal handler may
    // call. Later reports use the same offset.
    long utc_offset;
    struct sigaction former[kSignalCount];
    bool installed;
};
State g_state{};
// Set by the first fault and cleared only by a new installation.
std::atomic<int> g_inHandler{0};
// Allocated once and kept after UninstallCrashHandler, so a later installation uses it again.
void* g_altStack = nullptr;

bool Copy(char* out, std::size_t size, const std::string& text)
{
    // The terminator needs a place too: a field of 1024 bytes takes at most 1023 characters.
    if (text.size() >= size) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// A small append-only text buffer.
struct Text
{
    // The caller owns the buffer, and size includes the terminator while length does not. Text
    // that does not fit is cut off silently.
    char* data;
    std::size_t size;
    std::size_t length = 0;

    // A null string adds nothing. The last byte stays reserved, so the buffer is terminated after
    // each call.
    void Add(const char* s)
    {
        while (s && *s && length + 1 < size) data[length++] = *s++;
        data[length] = 0;
    }
    // Fills from the right and drops higher digits: 0x1234 with 2 digits gives "34". digits may be
    // at most 16.
    void Hex(std::uint64_t value, int digits)
    {
        char buffer[17];
        for (int i = digits - 1; i >= 0; --i)
        {
            buffer[i] = "0123456789abcdef"[value & 15];
            value >>= 4;
        }
        buffer[digits] = 0;
        Add(buffer);
    }
    // Digits are collected lowest first and then reversed. The sign comes after the padding and is
    // not counted in width, so -5 with width 2 gives "-05".
    void Decimal(long long value, int width = 0)
    {
        char buffer[24];
        int n = 0;
        const bool negative = value < 0;
        // Negating as unsigned also works for the smallest long long, whose positive value does
        // not fit the signed type.
        unsigned long long v =
            negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do
        {
            buffer[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n < width) buffer[n++] = '0';
        if (negative) buffer[n++] = '-';
        char out[24];
        for (int i = 0; i < n; ++i) out[i] = buffer[n - 1 - i];
        out[n] = 0;
        Add(out);
    }
};

// Continues after partial writes and signals. Other errors end it silently, since a crashing
// process has nobody to report them to.
void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= std::size_t(n);
    }
}

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// The first matching row wins. A reference is always returned, because the fallback covers unknown
// codes and an empty table.
const ExceptionRow& FindRow(std::uint32_t code)
{
    for (std::size_t i = 0; i < g_state.table_size; ++i)
        if (g_state.table[i].code == code) return g_state.table[i];
    return g_state.fallback;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    // Years are counted from March in eras of 400 years. Day 59 gives year 370 of era 4 and day 0
    // of that year, which is 1 March 1970.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Runs on the alternate stack if the thread has one. It collects the facts, writes the report,
// names it on standard error and ends the process without returning to the faulting code. _exit
// skips exit handlers and static destructors, which could touch damaged state.
void Handler(int signal, siginfo_t* info, void* context)
{
    // A second fault (in the handler or another thread) ends at once.
    if (g_inHandler.exchange(1) != 0) ::_exit(g_state.exit_code);
    CrashFacts facts;
    facts.signal = signal;
    facts.signal_code = info ? info->si_code : 0;
    facts.fault_address = info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    facts.thread = long(::syscall(SYS_gettid));
    // Stays 0 where the registers are not read, which turns off the stack test in
    // ExceptionCodeForSignal.
    std::uintptr_t stack = 0;
#if defined(__x86_64__)
    if (context)
    {
        const auto* uc = static_cast<const ucontext_t*>(context);
        facts.instruction = std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
        stack = std::uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
        // One 64-bit slot packs several selectors of 16 bits each: CS lowest, then GS, then FS.
        // Hence index 4 is filled from lower bits than index 3, matching the label order in the
        // report.
        const std::uint64_t csgsfs = std::uint64_t(uc->uc_mcontext.gregs[REG_CSGSFS]);
        facts.segments[0] = std::uint16_t(csgsfs & 0xFFFF);
        facts.segments[4] = std::uint16_t((csgsfs >> 16) & 0xFFFF);
        facts.segments[3] = std::uint16_t((csgsfs >> 32) & 0xFFFF);
    }
#else
    (void)context;
#endif
    facts.exception_code = ExceptionCodeForSignal(signal, facts.signal_code, facts.fault_address, stack);
    char name[1300];
    WriteCrashReport(facts, name, sizeof name);
    static const char kLine[] = "TERMINATION: Exception caught! Report: ";
    // The size leaves out the terminating zero.
    WriteAll(2, kLine, sizeof kLine - 1);
    WriteAll(2, name, std::strlen(name));
    WriteAll(2, "\n", 1);
    ::_exit(g_state.exit_code);
}
} // namespace

std::uint32_t ExceptionCodeForSignal(int signal, int code, std::uintptr_t address, std::uintptr_t stack)
{
    switch (signal)
    {
    case SIGSEGV:
        // A fault close to the stack pointer gets a code of its own. The window runs from 65535
        // bytes below the pointer to 4095 above it; other addresses take the general code.
        if (stack != 0 && address + 65536 > stack && address < stack + 4096) return 0xC00000FDu;
        return 0xC0000005u;
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
        return (code == ILL_PRVOPC || code == ILL_PRVREG) ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (code)
        {
        case FPE_INTDIV:
            return 0xC0000094u;
        case FPE_INTOVF:
            return 0xC0000095u;
        case FPE_FLTDIV:
            return 0xC000008Eu;
        case FPE_FLTOVF:
            return 0xC0000091u;
        case FPE_FLTUND:
            return 0xC0000093u;
        case FPE_FLTRES:
            return 0xC000008Fu;
        case FPE_FLTSUB:
            return 0xC000008Cu;
        // Collects the remaining SIGFPE codes, among them invalid floating-point operations.
        default:
            return 0xC0000090u;
        }
    default:
        // SIGABRT ends here too, so its report uses the fallback row unless the table has a row
        // for code 0.
        return 0;
    }
}

// out must have room for 25 bytes: 24 characters and the terminator. Milliseconds are padded to
// four digits, so 7 becomes "0007".
void FormatCrashTime(std::int64_t seconds, int milliseconds, long offsetSeconds, char* out)
{
    std::int64_t local = seconds + offsetSeconds;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    // Division truncates toward zero, so a time before 1970 leaves a negative rest. Second -1
    // becomes day -1 with 86399 seconds, the last second of 1969.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    int y, m, d;
    CivilFromDays(days, y, m, d);
    Text t{out, 25};
    t.Decimal(y, 4);
    t.Add("-");
    t.Decimal(m, 2);
    t.Add("-");
    t.Decimal(d, 2);
    t.Add("-");
    t.Decimal(rest / 3600, 2);
    t.Add("-");
    t.Decimal(rest / 60 % 60, 2);
    t.Add("-");
    t.Decimal(rest % 60, 2);
    t.Add("-");
    t.Decimal(milliseconds, 4);
}

bool WriteCrashReportFile(const char* path, const char* when, const ExceptionRow& row,
                          const CrashFacts& facts)
{
    // O_EXCL keeps an existing report: a second one with the same name fails and does not
    // overwrite it.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    char buffer[4096];
    Text r{buffer, sizeof buffer};
    r.Add("Crash report ");
    r.Add(when);
    r.Add("\nCode: ");
    r.Add(row.name);
    r.Add("\nInfo: ");
    r.Add(row.description);
    r.Add("\nFlags: 0x");
    r.Hex(0, 8);
    r.Add(" Addr: 0x");
    // This line shows only the low 32 bits; the full address follows under "Instruction".
    r.Hex(facts.instruction & 0xFFFFFFFFu, 8);
    static const char* const kSeg[6] = {"segc", "segd", "sege", "segf", "segg", "segs"};
    for (int i = 0; i < 6; ++i)
    {
        r.Add(i == 0 ? "\n" : " ");
        r.Add(kSeg[i]);
        r.Add(": 0x");
        r.Hex(facts.segments[i], 4);
    }
    r.Add("\nSignal: ");
    r.Add(SignalName(facts.signal));
    r.Add(" (");
    r.Decimal(facts.signal);
    r.Add(") code ");
    r.Decimal(facts.signal_code);
    r.Add("\nFault address: 0x");
    r.Hex(facts.fault_address, 16);
    r.Add("\nInstruction: 0x");
    r.Hex(facts.instruction, 16);
    r.Add("\nThread: ");
    r.Decimal(facts.thread);
    r.Add("\nBacktrace:\n");
    // Written before the stack is walked, so these facts are already in the file if the backtrace
    // itself faults.
    WriteAll(fd, buffer, r.length);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    return true;
}

bool WriteCrashReport(const CrashFacts& facts, char* nameOut, std::size_t nameSize)
{
    if (nameSize > 0) nameOut[0] = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char when[25];
    FormatCrashTime(now.tv_sec, int(now.tv_nsec / 1000000), g_state.utc_offset, when);
    char path[1300];
    Text p{path, sizeof path};
    p.Add(g_state.folder);
    p.Add(g_state.prefix);
    p.Add(when);
    p.Add(g_state.suffix);
    // Filled before the file is created, so the caller gets the attempted path even when the
    // result is false. A short buffer receives a shortened path.
    if (nameSize > 0)
    {
        Text n{nameOut, nameSize};
        n.Add(path);
    }
    return WriteCrashReportFile(path, when, FindRow(facts.exception_code), facts);
}

bool InstallCrashHandler(const CrashSettings& settings)
{
    // Without this the loop below would store our own Handler as the former action, and
    // uninstalling could no longer restore the real one.
    if (g_state.installed) UninstallCrashHandler();
    if (!Copy(g_state.folder, sizeof g_state.folder, settings.folder) ||
        !Copy(g_state.prefix, sizeof g_state.prefix, settings.prefix) ||
        !Copy(g_state.suffix, sizeof g_state.suffix, settings.suffix))
        return false;
    g_state.table = settings.table;
    // A null table gets size 0, so FindRow goes straight to the fallback.
    g_state.table_size = settings.table ? settings.table_size : 0;
    g_state.fallback = settings.fallback;
    g_state.exit_code = settings.exit_code;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    g_state.utc_offset = local.tm_gmtoff;

    // Loads the unwinder now: backtrace() may allocate on its first call.
    void* warm[2];
    ::backtrace(warm, 2);

    // sigaltstack applies to the calling thread only. Other threads need PrepareThreadCrashStack.
    if (!g_altStack)
    {
        const std::size_t size = 256 * 1024;
        g_altStack = std::malloc(size);
        if (!g_altStack) return false;
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = size;
        if (::sigaltstack(&ss, nullptr) != 0) return false;
    }
    struct sigaction sa
    {
    };
    sa.sa_sigaction = &Handler;
    // SA_ONSTACK lets the handler run after a stack overflow, when the normal stack has no room
    // left for it.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i)
        if (::sigaction(kSignals[i], &sa, &g_state.former[i]) != 0) return false;
    g_inHandler.store(0);
    g_state.installed = true;
    return true;
}

namespace
{
// A thread's own alternate stack, made by PrepareThreadCrashStack and given up as the thread ends.
struct ThreadCrashStack
{
    void* stack = nullptr;
    std::size_t size = 0;
    // The stack is disabled before it is unmapped, so the kernel never holds the address of
    // released memory. Threads that kept a stack they already had own nothing here.
    ~ThreadCrashStack()
    {
        if (!stack) return;
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        ::sigaltstack(&ss, nullptr);
        ::munmap(stack, size);
    }
};
thread_local ThreadCrashStack t_crashStack;
} // namespace

bool PrepareThreadCrashStack()
{
    // Asks for the current stack without changing it. This also makes a repeated call harmless, as
    // the stack from the first one is found.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0) return false;
    // One the thread has already (the main thread's, or one its creator gave it) serves.
    if (!(current.ss_flags & SS_DISABLE)) return true;
    const std::size_t size = 256 * 1024;
    void* stack = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return false;
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = size;
    // The mapping has no owner yet, so a failure must release it here.
    if (::sigaltstack(&ss, nullptr) != 0)
    {
        ::munmap(stack, size);
        return false;
    }
    // From here the thread-local object owns the mapping and releases it when the thread ends.
    t_crashStack.stack = stack;
    t_crashStack.size = size;
    return true;
}

void UninstallCrashHandler()
{
    // The saved actions are valid only while installed, so a second call must not restore them
    // again.
    if (!g_state.installed) return;
    for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_state.former[i], nullptr);
    g_state.installed = false;
}

} // namespace port::kernel
