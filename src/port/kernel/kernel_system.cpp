/*
 * Answers questions about the machine, the process and the user, mostly by reading small text
 * files under /proc, /sys and /etc and by asking the C library. ReadText and ReadKb serve the
 * memory and system queries; a missing source yields a fallback, an empty value or false. The rest
 * maps pages, tunes the allocator, sets the rasteriser's thread count and adjusts priority. Little
 * is kept between calls: the page size is cached, while environment, allocator settings and
 * priority belong to the process or thread.
 */
#include "port/kernel/kernel_system.h"

#include "port/kernel/kernel_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ifaddrs.h>
#include <limits.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

// Under AddressSanitizer the leak check scans mappings of MapPages like global data: blocks of the
// C library referenced only from them are not leaks.
#if defined(__SANITIZE_ADDRESS__)
#define PORT_KERNEL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PORT_KERNEL_LEAK_CHECK 1
#endif
#endif
#ifdef PORT_KERNEL_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define PORT_KERNEL_X86 1
#endif

namespace port::kernel
{

namespace
{

// Reads until fread gives nothing instead of asking for the size, because files under /proc report
// a size of 0. A missing file and an empty one both give an empty text.
std::string ReadText(const char* path)
{
    std::string text;
    std::FILE* f = std::fopen(path, "re");
    if (!f) return text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Value of "Key:   1234 kB" lines, in bytes; false when the key is missing.
bool ReadKb(const std::string& text, const char* key, std::uint64_t& bytes)
{
    // The line break before the key ties the match to the start of a line, so a longer key that
    // merely ends in this one is not taken.
    const std::string k = std::string("\n") + key + ":";
    std::size_t pos = ("\n" + text).find(k);
    if (pos == std::string::npos) return false;
    // The search ran on a copy with one extra character in front, hence the minus 1. For
    // "MemTotal" on the first line, k has 10 characters and is found at 0, so pos becomes 9, just
    // after the colon in text.
    pos += k.size() - 1;
    unsigned long long value = 0;
    if (std::sscanf(text.c_str() + pos, "%llu", &value) != 1) return false;
    bytes = std::uint64_t(value) * 1024;
    return true;
}

} // namespace

// The last line of a key wins, and NAME serves only when PRETTY_NAME is missing or empty.
std::string ParseOsReleaseName(const std::string& text)
{
    std::string pretty, name;
    std::size_t pos = 0;
    while (pos < text.size())
    {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // A last line without a line break has end at the text's size, so pos passes the size and
        // the loop stops.
        pos = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // Needing two characters keeps a lone quote from counting as both opening and closing.
        // Escapes inside the quotes stay as they are.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
    }
    return pretty.empty() ? name : pretty;
}

OsInfo GetOsInfo()
{
    OsInfo info;
    struct utsname u;
    const bool have_uname = ::uname(&u) == 0;
    std::string text = ReadText("/etc/os-release");
    if (text.empty()) text = ReadText("/usr/lib/os-release");
    info.name = ParseOsReleaseName(text);
    if (have_uname)
    {
        info.kernel = u.release;
        info.machine = u.machine;
        if (info.name.empty()) info.name = std::string(u.sysname) + " " + u.release;
    }
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    info.processor_count = n > 0 ? int(n) : 0;
    return info;
}

// Works on a local copy and assigns it at the end, so a false result leaves the caller's status
// untouched. Only MemTotal is required.
bool GetMemoryStatus(MemoryStatus& status)
{
    const std::string text = ReadText("/proc/meminfo");
    MemoryStatus s;
    if (!ReadKb(text, "MemTotal", s.total_physical)) return false;
    // Kernels without MemAvailable still give MemFree, which leaves out reclaimable cache and so
    // reads lower.
    if (!ReadKb(text, "MemAvailable", s.available_physical)) ReadKb(text, "MemFree", s.available_physical);
    ReadKb(text, "SwapTotal", s.total_swap);
    ReadKb(text, "SwapFree", s.available_swap);
    // The test prevents a division by zero and an unsigned wrap-around. With 16000 in total and
    // 4000 available, the load is 12000 * 100 / 16000 = 75.
    if (s.total_physical > 0 && s.available_physical <= s.total_physical)
        s.load_percent = std::uint32_t((s.total_physical - s.available_physical) * 100 / s.total_physical);
    // The address space: the limit of the process, else the user half of a 48-bit space.
    struct rlimit rl;
    s.total_virtual = (std::uint64_t(1) << 47);
    if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) s.total_virtual = rl.rlim_cur;
    std::uint64_t used = 0;
    ReadKb(ReadText("/proc/self/status"), "VmSize", used);
    // Unsigned subtraction would wrap if the process already uses more than the limit, so the
    // result stops at 0.
    s.available_virtual = used < s.total_virtual ? s.total_virtual - used : 0;
    status = s;
    return true;
}

bool GetProcessMemory(std::uint64_t& resident, std::uint64_t& peak_resident)
{
    const std::string text = ReadText("/proc/self/status");
    std::uint64_t rss = 0, hwm = 0;
    if (!ReadKb(text, "VmRSS", rss)) return false;
    if (!ReadKb(text, "VmHWM", hwm)) hwm = rss;
    resident = rss;
    peak_resident = hwm;
    return true;
}

void AdviseLargePages(void* block, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    // Only whole, aligned 2 MiB units are advised: begin is rounded up and end down. A 4 MiB block
    // at 0x300000 gives 0x400000 to 0x600000, one unit; a block without a whole unit is left
    // alone.
    const std::uintptr_t unit = std::uintptr_t(1) << 21;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + unit - 1) & ~(unit - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(unit - 1);
    if (block && end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

void* MapPages(std::size_t size)
{
    // mmap refuses a length of 0 and signals failure by MAP_FAILED, which is not null; callers see
    // null for both.
    if (size == 0) return nullptr;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
#ifdef PORT_KERNEL_LEAK_CHECK
    __lsan_register_root_region(block, size);
#endif
    return block;
}

void UnmapPages(void* block, std::size_t size)
{
    // The size must be the one given to MapPages, since the block carries no record of it.
    if (!block || !size) return;
#ifdef PORT_KERNEL_LEAK_CHECK
    __lsan_unregister_root_region(block, size);
#endif
    munmap(block, size);
}

void SetCHeapThresholds(std::size_t mapFrom, std::size_t trimFrom)
{
#if defined(__GLIBC__)
    // Setting either value also stops glibc from adjusting its mmap threshold by itself.
    mallopt(M_MMAP_THRESHOLD, int(mapFrom));
    mallopt(M_TRIM_THRESHOLD, int(trimFrom));
#else
    (void)mapFrom;
    (void)trimFrom;
#endif
}

std::size_t PageSize()
{
    // Asked once; the local static is initialised a single time even when several threads arrive
    // together.
    static const std::size_t size = []
    {
        const long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? std::size_t(n) : std::size_t(4096);
    }();
    return size;
}

bool CpuId(std::uint32_t leaf, std::uint32_t& eax, std::uint32_t& ebx, std::uint32_t& ecx, std::uint32_t& edx)
{
#ifdef PORT_KERNEL_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The sub-leaf is fixed at 0, so a leaf with several sub-leaves gives its first one.
    __cpuid_count(leaf, 0, a, b, c, d);
    eax = a, ebx = b, ecx = c, edx = d;
    return true;
#else
    (void)leaf;
    eax = ebx = ecx = edx = 0;
    return false;
#endif
}

std::uint64_t CycleCounter()
{
#ifdef PORT_KERNEL_X86
    // Differences count ticks of the processor's time-stamp counter, not time; elsewhere each
    // reading is 0, so callers must not divide by a difference unchecked.
    return __rdtsc();
#else
    return 0;
#endif
}

std::vector<Adapter> GetAdapters()
{
    std::vector<Adapter> adapters;
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return adapters;
    for (struct ifaddrs* a = list; a; a = a->ifa_next)
    {
        // getifaddrs lists an interface once for each of its addresses. The AF_PACKET entry is the
        // one with the hardware address, and ifa_addr may be null.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name) continue;
        const auto* ll = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_hatype == ARPHRD_LOOPBACK) continue;
        Adapter adapter;
        adapter.name = a->ifa_name;
        // sll_addr holds 8 bytes, but sll_halen can be larger for some link types, hence the cap.
        adapter.address.assign(ll->sll_addr, ll->sll_addr + std::min<std::size_t>(ll->sll_halen, 8));
        const std::string sys = "/sys/class/net/" + adapter.name;
        struct stat st;
        // Wireless adapters usually report ARPHRD_ETHER too, so the sysfs test must come first.
        // Other types keep the default kind.
        if (::stat((sys + "/wireless").c_str(), &st) == 0 || ::stat((sys + "/phy80211").c_str(), &st) == 0)
            adapter.kind = AdapterKind::Wireless;
        else if (ll->sll_hatype == ARPHRD_ETHER)
            adapter.kind = AdapterKind::Ethernet;
        adapters.push_back(std::move(adapter));
    }
    ::freeifaddrs(list);
    return adapters;
}

std::string GetMachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        std::string text = ReadText(path);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        // An empty or very short file is passed over and the next path is tried.
        if (text.size() >= 8) return text;
    }
    return {};
}

std::string GetHostName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    // One byte is held back from the zeroed buffer, so a name cut short still ends in a null.
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

std::string GetUserName()
{
    struct passwd pw;
    struct passwd* result = nullptr;
    char buffer[4096];
    // The entry's strings lie in buffer, so the name is copied into the result before the function
    // ends. A missing entry or one too large for the buffer falls through to USER.
    if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_name)
        return result->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return {};
}

void GetLocale(std::string& language, std::string& country)
{
    language.clear();
    country.clear();
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        value = std::getenv(name);
        if (value && *value) break;
        // An empty variable counts as unset; without the reset, an empty LANG would pass the null
        // test below.
        value = nullptr;
    }
    if (!value) return;
    std::string text = value;
    // Encoding and modifier are cut first: "pt_BR.UTF-8" becomes "pt_BR", then "pt" and "BR".
    // "de@euro" gives "de" and an empty country.
    text = text.substr(0, text.find_first_of(".@"));
    if (text == "C" || text == "POSIX") return;
    const std::size_t sep = text.find('_');
    language = text.substr(0, sep);
    if (sep != std::string::npos) country = text.substr(sep + 1);
}

void GetLanguageNames(const std::string& language, std::u16string& native, std::u16string& english)
{
    static const struct
    {
        const char* code;
        const char16_t* native;
        const char16_t* english;
    } names[] = {
        {"de", u"Deutsch", u"German"},   {"en", u"English", u"English"},      {"fr", u"français", u"French"},
        {"es", u"español", u"Spanish"},  {"pt", u"português", u"Portuguese"}, {"tr", u"Türkçe", u"Turkish"},
        {"it", u"italiano", u"Italian"}, {"nl", u"Nederlands", u"Dutch"},     {"pl", u"polski", u"Polish"},
        {"ru", u"русский", u"Russian"},
    };
    for (const auto& n : names)
    {
        if (language == n.code)
        {
            native = n.native;
            english = n.english;
            return;
        }
    }
    // A code outside the table serves as its own name in both forms.
    native = english = Utf8ToUtf16(language);
}

int SoftwareRasteriserThreads(int processors)
{
    // Half the processors, rounded down, but at least one thread: 8 gives 4, 3 gives 1, and 0
    // gives 1.
    return processors / 2 > 1 ? processors / 2 : 1;
}

void LimitSoftwareRasteriserThreads()
{
    // A value set by the user wins. Call this before the rasteriser starts and before other
    // threads use the environment, because setenv may not run alongside getenv.
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the processors this process may use, which can be fewer than are
    // online. The online count stands in when the mask cannot be read.
    long processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (processors <= 0) processors = sysconf(_SC_NPROCESSORS_ONLN);
    const std::string threads =
        std::to_string(SoftwareRasteriserThreads(int(processors > 0 ? processors : 1)));
    ::setenv("LP_NUM_THREADS", threads.c_str(), 0);
}

namespace
{
// The file's first line, without its line end; empty when it cannot be read.
std::string PowerSupplyValue(const std::filesystem::path& file)
{
    std::FILE* in = std::fopen(file.c_str(), "re");
    if (!in) return {};
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, in) != nullptr;
    std::fclose(in);
    if (!read) return {};
    std::string value(line);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) value.pop_back();
    return value;
}
} // namespace

// Mains that is online decides at once, whatever the batteries say and in whichever order the
// entries come. A missing folder, or one without a discharging battery, gives false.
bool OnBatteryPower(const std::string& powerSupplyFolder)
{
    std::error_code error;
    bool discharging = false;
    // Stepped without exceptions: a supply unplugged during the listing ends it.
    for (std::filesystem::directory_iterator it(powerSupplyFolder, error), end; !error && it != end;
         it.increment(error))
    {
        const std::string type = PowerSupplyValue(it->path() / "type");
        if (type == "Mains" && PowerSupplyValue(it->path() / "online") == "1") return false;
        if (type == "Battery" && PowerSupplyValue(it->path() / "status") == "Discharging") discharging = true;
    }
    return discharging;
}

void DebugOutput(const std::string& utf8)
{
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fputc('\n', stderr);
}

void DebugBreak()
{
    // With no debugger attached and no handler, SIGTRAP ends the process.
    std::raise(SIGTRAP);
}

} // namespace port::kernel

namespace port::kernel
{
int GetNice()
{
    // -1 is a valid nice value, so only errno, cleared beforehand, reveals a failure. A failure
    // reads as 0, the normal priority.
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, 0);
    return errno != 0 ? 0 : value;
}

bool SetNice(int nice)
{
    // On Linux this changes the calling thread only, and threads it starts later inherit the
    // value. Lowering the number usually needs a privilege, and the refusal returns false.
    return ::setpriority(PRIO_PROCESS, 0, nice) == 0;
}
} // namespace port::kernel
