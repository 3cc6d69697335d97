// System information of the kernel port: operating system, memory, processor, identity.
//
// Every query asks the system on each call, keeps no state and is thread-safe; a query that
// fails gives the empty or zero value named with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace port::kernel
{

struct OsInfo
{
    std::string name;        // PRETTY_NAME of os-release, else "<sysname> <release>"; empty on failure
    std::string kernel;      // kernel release ("6.1.0-18-amd64")
    std::string machine;     // machine ("x86_64", "aarch64")
    int processor_count = 0; // processors online
};
OsInfo GetOsInfo();

// Parses an os-release text and returns its PRETTY_NAME (quotes removed), else NAME, else "".
std::string ParseOsReleaseName(const std::string& text);

struct MemoryStatus
{
    std::uint32_t load_percent = 0;   // 100 * (total - available) / total
    std::uint64_t total_physical = 0; // bytes
    std::uint64_t available_physical = 0;
    std::uint64_t total_swap = 0;
    std::uint64_t available_swap = 0;
    std::uint64_t total_virtual = 0; // the address space of the process
    std::uint64_t available_virtual = 0;
};
// False when /proc/meminfo cannot be read.
bool GetMemoryStatus(MemoryStatus& status);

// Resident set and its peak of this process, in bytes. False on failure.
bool GetProcessMemory(std::uint64_t& resident, std::uint64_t& peak_resident);

// Asks the system to back the whole 2 MB units of [block, block + size) with large pages, so that
// first use of a large block takes one fault per 2 MB instead of one per 4 KB. Only a hint:
// nothing happens where the system has no such pages or refuses.
void AdviseLargePages(void* block, std::size_t size);

// Fresh zeroed pages of at least size bytes (rounded up to whole pages), readable and writable, at
// an address that is a multiple of the page size; null when the system refuses. The caller owns
// them and gives them back with UnmapPages. Thread-safe.
void* MapPages(std::size_t size);
// Gives back a mapping of MapPages whole: block and size as MapPages answered and was asked.
// Thread-safe.
void UnmapPages(void* block, std::size_t size);
// The system's page size in bytes.
std::size_t PageSize();
// Tells the C library's heap to serve blocks below mapFrom bytes from its arenas and to give an
// arena's free end back to the system only past trimFrom bytes, so that code calling malloc
// directly does not map and fault in fresh pages for every block. Call once, early; a hint that
// does nothing where the C library has no such settings.
void SetCHeapThresholds(std::size_t mapFrom, std::size_t trimFrom);

// The processor's identification instruction. False where there is none (not x86); the
// outputs are then 0.
bool CpuId(std::uint32_t leaf, std::uint32_t& eax, std::uint32_t& ebx, std::uint32_t& ecx,
           std::uint32_t& edx);

// The processor's cycle counter (time-stamp counter); 0 where there is none.
std::uint64_t CycleCounter();

// Hardware addresses of the network adapters, in the system's order, loopback left out.
enum class AdapterKind
{
    Ethernet,
    Wireless,
    Other,
};
struct Adapter
{
    std::string name;
    AdapterKind kind = AdapterKind::Other;
    std::vector<std::uint8_t> address;
};
std::vector<Adapter> GetAdapters();

// /etc/machine-id (else /var/lib/dbus/machine-id), 32 hexadecimal digits; empty on failure.
std::string GetMachineId();

// The host's name; empty on failure.
std::string GetHostName();

// The login name of the user of the process; empty on failure.
std::string GetUserName();

// The system locale from LC_ALL, LC_MESSAGES or LANG ("de_DE.UTF-8" gives "de" and "DE");
// both empty when none is set or it is "C"/"POSIX".
void GetLocale(std::string& language, std::string& country);

// Native and English name of a language code ("de" gives "Deutsch" and "German"); the code
// itself for both when it is unknown.
void GetLanguageNames(const std::string& language, std::u16string& native, std::u16string& english);

// Scheduling priority of the process as its nice value (-20 .. 19); SetNice is true on success
// (raising the priority needs the privilege to).
int GetNice();
bool SetNice(int nice);

// The threads Mesa's software rasteriser gets when the user chose none: half the processors, at
// least one (its own default, one a processor, costs more than a frame needs).
int SoftwareRasteriserThreads(int processors);
// Sets LP_NUM_THREADS for the processors this process may run on unless it is set already. Call
// before the first graphics context and before other threads run.
void LimitSoftwareRasteriserThreads();

// True when the machine runs on battery as the kernel's power-supply folder (the sysfs class
// folder; another for tests) tells it: a battery discharging and no mains supply online. False
// where the folder is missing or unreadable. Any thread.
bool OnBatteryPower(const std::string& powerSupplyFolder = "/sys/class/power_supply");

// Writes a line to the debugger output (standard error).
void DebugOutput(const std::string& utf8);

// Stops in an attached debugger (SIGTRAP); without one the process ends as the signal says.
void DebugBreak();

} // namespace port::kernel
