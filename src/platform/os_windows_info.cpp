// System information reports and the processor record.
#include "platform/os_windows.h"

#include "port/gpu/gpu_device.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_system.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
// The attribute makes the compiler check the arguments against the format text: the format is
// parameter 1 and the values start at parameter 2.
std::u16string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::u16string Format(const char* format, ...)
{
    // vsnprintf writes at most 511 bytes and a terminator here, so longer text is cut rather than
    // overrunning the buffer. The bytes are then read as UTF-8, which is why narrow strings can be
    // passed with %s.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return port::kernel::Utf8ToUtf16(buffer);
}

void Info(const char* method, const std::u16string& text)
{
    OS_Log(OS_LOG_INFO, method, text);
}
} // namespace

// ---- reports ----

void OS_Windows::OS_Info_LogOS()
{
    const char* method = "OS_Windows::OS_Info_LogOS";
    // The level is tested once, but it guards only the printing. The processor count and the
    // system text are stored even when information logging is off, so the call matters without a
    // log too.
    const bool log = OS_IsLogEnabled(OS_LOG_INFO);
    if (log)
    {
        Info(method, u"");
        Info(method, u"Operating System:");
        Info(method, u"-----------------");
    }
    const port::kernel::OsInfo os = port::kernel::GetOsInfo();
    // An empty name means the query failed. The return leaves m_ProcessorCount and m_OSText with
    // the values they had before.
    if (os.name.empty())
    {
        OS_Log(OS_LOG_ERROR, method, u"Can not be detected.");
        return;
    }
    m_ProcessorCount = os.processor_count;
    // The suffix tells how this program was built, while the "Arch" line below tells what the
    // machine reports. A 32-bit build on an x86_64 machine therefore shows x86 here and x64 there.
    m_OSText = OS_ToString(port::kernel::Utf8ToUtf16(os.name) + (OS_Is64BitBuild() ? u" x64" : u" x86"));
    if (!log) return;
    Info(method, u"Version : " + OS_ToStd(m_OSText));
    // This text stays in place for a machine name outside the comparisons below, for example
    // "aarch64".
    const char16_t* arch = u"Arch    : unknown";
    if (os.machine == "x86_64")
        arch = u"Arch    : x64";
    else if (os.machine == "i386" || os.machine == "i486" || os.machine == "i586" || os.machine == "i686")
        arch = u"Arch    : x86";
    Info(method, arch);
    Info(method, u"Build   : " + port::kernel::Utf8ToUtf16(os.kernel));
}

void OS_Windows::OS_Info_LogSysMem()
{
    const char* method = "OS_Windows::OS_Info_LogSysMem";
    port::kernel::MemoryStatus m;
    if (!port::kernel::GetMemoryStatus(m)) return;
    // Stored before the level test, so the total is known even when nothing is printed. If the
    // query above fails, the member keeps its old value.
    m_TotalPhysicalMemory = m.total_physical;
    if (!OS_IsLogEnabled(OS_LOG_INFO)) return;
    // The division drops the remainder, so 1,048,575 bytes print as 1023 KB. The cast gives the
    // argument the exact type that %llu expects.
    auto kb = [](std::uint64_t bytes)
    { return Format("%llu KB", static_cast<unsigned long long>(bytes / 1024)); };
    Info(method, u"Global memory status:");
    Info(method, u"---------------------");
    Info(method, u"MemLoad   : " + Format("%u", m.load_percent) + u" percent");
    Info(method, u"TotalPhys : " + kb(m.total_physical));
    Info(method, u"AvailPhys : " + kb(m.available_physical));
    // The page file of the report: physical memory and swap together.
    Info(method, u"TotalPage : " + kb(m.total_physical + m.total_swap));
    Info(method, u"AvailPage : " + kb(m.available_physical + m.available_swap));
    Info(method, u"TotalVirt : " + kb(m.total_virtual));
    Info(method, u"AvailVirt : " + kb(m.available_virtual));
}

// Reads the brand text afresh, trims it and keeps it in m_CpuText whether or not the log is on.
// The other values are printed as they stand in m_CpuInfo, so CpuInfo_Detect has to run first for
// them to mean anything.
void OS_Windows::OS_Info_LogCpu()
{
    const char* method = "OS_Windows::OS_Info_LogCpu";
    std::string brand = m_CpuInfo.CpuInfo_GetBrandText();
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Comparing
    // them directly avoids the locale and the trouble isspace has with negative char values.
    auto space = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    while (!brand.empty() && space(brand.back())) brand.pop_back();
    // A brand made of blanks only has already been emptied from the back, so this index stays 0
    // and the erase below removes nothing.
    std::size_t first = 0;
    while (first < brand.size() && space(brand[first])) ++first;
    brand.erase(0, first);
    m_CpuText = OS_ToString(port::kernel::Utf8ToUtf16(brand));
    if (!OS_IsLogEnabled(OS_LOG_INFO)) return;
    const CpuInfo& c = m_CpuInfo;
    Info(method, u"");
    Info(method, u"Processor overview:");
    Info(method, u"-------------------");
    Info(method, u"Brand   : " + OS_ToStd(m_CpuText));
    Info(method, u"Vendor  : " + port::kernel::Utf8ToUtf16(c.vendor));
    Info(method, u"Name    : " + port::kernel::Utf8ToUtf16(c.processorName));
    Info(method, Format("Type    : %i", c.type));
    // The extended family counts only when the base family is 15: base 15 with extended 1 prints
    // 16, while family 6 prints 6 whatever the extended field holds.
    Info(method, Format("Family  : %i", c.family + (c.family == 15 ? c.extendedFamily : 0)));
    // CpuInfo_Detect has already folded the extended model in for families 6 and 15. There a
    // stored model of 15 implies an extended model of 0, since low digit 15 with extended 1 is
    // stored as 31, so nothing is added twice.
    Info(method, Format("Model   : %i", c.model + (c.model == 15 ? 16 * c.extendedModel : 0)));
    Info(method, Format("Stepping: %i", c.stepping));
    Info(method, Format("Speed   : %i Mhz", int(c.clockSpeed)));
    Info(method, Format("PerfFreq: %f", double(c.counterFrequency)));
    Info(method, Format("ScPerClk: %f", double(c.secondsPerClock)));
    Info(method, u"");
}

void OS_Base::OS_Info_LogTypes()
{
    // The level test and the lines below name the same class, so the report is switched on or off
    // as a whole.
    if (!OS_IsLogEnabled(OS_LOG_DUMP, OS_Base::GetStaticClass())) return;
    const char* method = "OS_Base::OS_Info_LogTypes";
    static const struct
    {
        const char* label;
        int bits;
    } rows[] = {{"b32 : ", 32},   {"u8   : ", 8}, {"s8   : ", 8},  {"u16  : ", 16}, {"s16  : ", 16},
                {"u32  : ", 32},  {"s32 : ", 32}, {"u64  : ", 64}, {"s64  : ", 64}, {"u128 : ", 128},
                {"s128 : ", 128}, {"char : ", 8}, {"c16  : ", 16}, {"f32 : ", 32},  {"f64 : ", 64}};
    RTTI_Class* cls = OS_Base::GetStaticClass();
    OS_Log(OS_LOG_DUMP, method, u"", cls);
    OS_Log(OS_LOG_DUMP, method, u"Custom Type Sizes (in number of bits):", cls);
    OS_Log(OS_LOG_DUMP, method, u"--------------------------------------", cls);
    for (const auto& r : rows) OS_Log(OS_LOG_DUMP, method, Format("%s%i ok.", r.label, r.bits), cls);
}

// Builds the text on first use and keeps one copy for each form, with and without the suffix. The
// caller gets a reference to the member, so it is valid only as long as this object.
const MOS_StringT<24, 1>& OS_Windows::OS_GetVersionText(int with64)
{
    MOS_StringT<24, 1>& cache = with64 ? m_VersionText64 : m_VersionText;
    if (!cache.StringMemory_IsEmpty()) return cache;
    std::uint16_t major = 0, minor = 0, build = 0, revision = 0;
    // On failure the still empty cache is returned, and because empty means "not built yet", the
    // next call tries again.
    if (!OS_GetFileVersion(major, minor, build, revision)) return cache;
    cache = OS_ToString(Format("%u.%u.%u.%u", major, minor, build, revision));
    if (with64) cache += u" 64bit";
    return cache;
}

// ---- processor record ----

void OS_Windows::CpuInfo::CpuInfo_Init()
{
    *this = CpuInfo();
}

const char* OS_Windows::CpuInfo::CpuInfo_GetBrandText()
{
    // Cleared first, so that a processor without the extended leaves yields an empty string and
    // not an earlier result.
    std::memset(brand, 0, sizeof brand);
    std::uint32_t r[4];
    // Leaf 0x80000000 returns the highest extended leaf in its first register. The loop below
    // needs that limit so as not to query leaves the processor lacks.
    if (!port::kernel::CpuId(0x80000000u, r[0], r[1], r[2], r[3])) return brand;
    const std::uint32_t highest = r[0];
    // Each of the three leaves delivers 16 characters, 48 in all. Leaf 0x80000003, for example,
    // lands at offset 16.
    for (std::uint32_t leaf = 0x80000002u; leaf <= 0x80000004u && leaf <= highest; ++leaf)
    {
        port::kernel::CpuId(leaf, r[0], r[1], r[2], r[3]);
        std::memcpy(brand + 16 * (leaf - 0x80000002u), r, 16);
    }
    // The text can fill all 48 bytes, so the terminator goes into a 49th byte, which the array
    // must have.
    brand[48] = 0;
    return brand;
}

// Snaps the last two digits of a speed to the nearest entry of the table, and a tie goes up. 2394
// has 94, which is 4 from 90 and 6 from 100, and becomes 2390; 2395 is 5 from both and becomes
// 2400.
std::uint32_t OS_Windows::CpuInfo::CpuInfo_RoundSpeed(std::uint32_t raw)
{
    static const std::uint32_t steps[] = {0, 20, 33, 50, 60, 66, 80, 90, 100};
    const std::uint32_t f = raw % 100;
    // Starting at 1 keeps steps[i - 1] inside the table. Since f is at most 99 and the last entry
    // is 100, some pass always returns; a changed table must still start at 0 and end at 100.
    for (std::size_t i = 1; i < sizeof steps / sizeof steps[0]; ++i)
    {
        if (steps[i] > f)
        {
            const std::uint32_t below = steps[i - 1], above = steps[i];
            return (f - below < above - f) ? raw - f + below : raw - f + above;
        }
    }
    return raw;
}

int OS_Windows::CpuInfo::CpuInfo_Detect()
{
    // Later calls on this record return at once and keep its values, which spares them the
    // half-second measurement below.
    if (detected) return 1;
    detected = 1;
    // Both counters start before the identification work, so the time it takes counts towards the
    // 500 milliseconds.
    const std::int64_t start = port::kernel::MonotonicMilliseconds();
    const std::uint64_t startCycles = port::kernel::CycleCounter();
    const port::kernel::OsInfo os = port::kernel::GetOsInfo();
    if (os.processor_count > 0) processorCount = os.processor_count;

    std::memset(vendor, 0, sizeof vendor);
    type = family = model = stepping = extendedFamily = extendedModel = 0;
    std::uint32_t a, b, c, d;
    if (port::kernel::CpuId(0, a, b, c, d))
    {
        // Leaf 0 spells the vendor in the register order b, d, c: "Genu", "ineI", "ntel". Copying
        // them in the order a, b, c, d would scramble the name and break the comparison below.
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        if (a >= 1)
        {
            port::kernel::CpuId(1, a, b, c, d);
            // The signature is cut into bit fields. 0x000306A9 gives stepping 9, model 10, family
            // 6, type 0 and extended model 3; the folding below makes the model 10 + 48 = 58,
            // which the name table lists as IvyBridge.
            stepping = int(a & 0xF);
            model = int((a >> 4) & 0xF);
            family = int((a >> 8) & 0xF);
            type = int((a >> 12) & 0x3);
            extendedModel = int((a >> 16) & 0xF);
            extendedFamily = int((a >> 20) & 0xFF);
            // The name table knows newer models with the extended model folded in.
            if (family == 6 || family == 15) model += extendedModel << 4;
        }
    }
    // The table holds names for this vendor only. For other vendors processorName is left as it
    // was.
    if (std::strncmp(vendor, "GenuineIntel", 12) == 0)
    {
        // strncpy adds no terminator when the source fills the given length, hence the explicit
        // zero in the last byte.
        std::strncpy(processorName, CpuInfo_GetProcessorName(), sizeof processorName - 1);
        processorName[sizeof processorName - 1] = 0;
    }
    counterFrequency = 1000.0f; // the monotonic clock in milliseconds

    std::int64_t elapsed = 0;
    // A sleep can last longer than asked, so the loop keeps the time really elapsed for the
    // division below. It also guarantees a divisor of at least 500 milliseconds.
    while ((elapsed = port::kernel::MonotonicMilliseconds() - start) < 500)
        port::kernel::SleepMilliseconds(1);
    const std::uint64_t cycles = port::kernel::CycleCounter() - startCycles;
    // Milliseconds times 1000 are microseconds, and cycles per microsecond are megahertz:
    // 1,200,000,000 cycles in 500 ms give 2400.
    const std::uint32_t raw = std::uint32_t(cycles / (std::uint64_t(elapsed) * 1000));
    clockSpeed = CpuInfo_RoundSpeed(raw);
    secondsPerClock = float(1.0 / (double(clockSpeed) * 1000000.0));
    return 1;
}

// Chooses by family, then by model, and a pair without an entry falls through to the last return.
// The results are string literals, so the caller must not free them.
const char* OS_Windows::CpuInfo::CpuInfo_GetProcessorName() const
{
    const bool overdrive = type == 1;
    switch (family)
    {
    case 4:
        switch (model)
        {
        case 2:
            return "486(TM) SX processor";
        case 3:
            return "486(TM) DX/SL processor";
        case 4:
            return "486(TM) SL processor";
        case 7:
            return "Write-Back Enhanced DX2(TM) processor";
        case 8:
            return overdrive ? "DX4(TM) OverDrive(R) processor" : "DX4(TM) processor";
        }
        break;
    case 5:
        switch (model)
        {
        case 1:
        case 2:
        case 4:
            return overdrive ? "Pentium(R) OverDrive(R) processor" : "Pentium(R) processor";
        case 3:
            return "Pentium(R) processor";
        case 7:
        case 8:
            return "Pentium(R) mobile processor";
        }
        break;
    case 6:
        // Models from 16 up exist only because CpuInfo_Detect folds in the extended model: 42 is
        // low digit 10 plus 2 * 16. Without that step, such processors would get the name of an
        // old model.
        switch (model)
        {
        case 1:
            return "Pentium(R) Pro processor";
        case 3:
            return overdrive ? "Pentium(R) II OverDrive(R) processor" : "Pentium(R) II processor";
        case 5:
            return "Pentium(R) II processor";
        case 6:
            return "Celeron(TM) processor";
        case 7:
        case 8:
        case 11:
            return "Pentium(R) III processor";
        case 9:
        case 13:
            return "Pentium(R) III M processor";
        case 10:
            return "Pentium(R) III Xeon processor";
        case 14:
            return "Core series";
        case 15:
            return "Core 2 series";
        case 22:
            return "Merom / Conroe";
        case 23:
            return "Yorkfield / Wolfdale / Penryn / Harpertown (DP)";
        case 26:
            return "Bloomfield / Nehalem-EP";
        case 28:
            return "Atom\u2122 Pineview / Silverthorne";
        case 29:
            return "Dunnington (MP)";
        case 30:
            return "Clarksfield / Lynnfield / Jasper Forest";
        case 37:
            return "Arrandale / Clarksdale";
        case 38:
        case 39:
            return "Atom\u2122 Lincroft";
        case 42:
            return "SandyBridge";
        case 44:
            return "Gulftown / Westmere-EP";
        case 45:
            return "SandyBridge-E/EN/EP";
        case 46:
            return "Nehalem-EX";
        case 47:
            return "Westmere-EX";
        case 53:
        case 54:
            return "Atom\u2122 Cedarview";
        case 55:
        case 74:
        case 77:
        case 90:
        case 93:
            return "Atom\u2122 Silvermont";
        case 58:
            return "IvyBridge";
        case 60:
        case 69:
        case 70:
            return "Haswell";
        case 61:
            return "Broadwell";
        case 62:
            return "Ivy Bridge-E";
        case 63:
            return "Haswell-E";
        case 78:
            return "Future Generation Intel Core Processor";
        case 86:
            return "Future Generation Intel Xeon Processor";
        }
        break;
    case 15:
        switch (model)
        {
        case 0:
        case 1:
        case 2:
            return "Pentium(R) 4 processor";
        case 3:
        case 4:
            return "Pentium(R) 4 / Celeron(R) D / Xeon processor";
        case 6:
            return "Pentium(R) 4 / Pentium(R) D processor";
        default:
            // Reached for models not listed above; only an extended family of 0 still counts as a
            // Pentium 4.
            return extendedFamily == 0 ? "Pentium(R) 4 processor" : "Unknown processor";
        }
    }
    return "Unknown processor";
}

namespace
{
// -1 means no override, 0 forces the mode off and 1 forces it on. It is atomic because it is set
// and read without a lock.
std::atomic<int> g_reducedPerformanceOverride{-1};
} // namespace

void OS_Windows::OS_OverrideReducedPerformanceMode(int mode)
{
    g_reducedPerformanceOverride = mode < 0 ? -1 : mode ? 1 : 0;
}

// An override decides alone; otherwise software drawing or battery power turns the mode on. The
// static values below are shared by all callers and are touched only under the mutex.
int OS_Windows::OS_IsReducedPerformanceMode()
{
    if (const int mode = g_reducedPerformanceOverride; mode >= 0) return mode;
    static std::mutex lock;
    static int64_t batteryReadAt = -1;
    static bool battery = false;
    static int logged = 0;
    const std::string renderer = port::gpu::LastRendererName();
    const bool software = port::gpu::IsSoftwareRasteriser(renderer);
    std::lock_guard<std::mutex> hold(lock);
    if (!software)
    {
        const int64_t now = port::kernel::MonotonicMilliseconds();
        // The battery state is reused for up to 10 seconds, so frequent calls stay cheap but may
        // see a change that late. The initial -1 forces the first read.
        if (batteryReadAt < 0 || now - batteryReadAt >= 10000)
        {
            battery = port::kernel::OnBatteryPower();
            batteryReadAt = now;
        }
    }
    // Software drawing wins over battery power. The values 1 and 2 are separate bits, so they can
    // be collected in "logged".
    const int reason = software ? 1 : battery ? 2 : 0;
    // Each reason is logged once per process: "logged" goes from 0 to 1 or 2, and to 3 when both
    // have occurred. OS_Log runs with the mutex held, so nothing it calls may come back into this
    // function.
    if (reason && !(logged & reason))
    {
        logged |= reason;
        std::u16string text = u"reduced performance mode: ";
        if (software)
            text += u"the rasteriser draws in software (" + std::u16string(renderer.begin(), renderer.end()) + u")";
        else
            text += u"the machine runs on battery";
        OS_Log(OS_LOG_INFO, "OS_Windows::OS_IsReducedPerformanceMode", text);
    }
    return reason ? 1 : 0;
}
