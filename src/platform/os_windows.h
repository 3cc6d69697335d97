// The platform object: folders and files, system queries, command lines, the log file, crash
// information, the resource registry and the system reports. One instance per process.
#pragma once

#include "base/mos_date_time.h"
#include "base/mos_file_name.h"
#include "base/os_critical_section.h"
#include "base/os_log.h"
#include "base/os_string_conversion.h"
#include "platform/os_command_line.h"
#include "runtime/rtti_node.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Data-storage location kinds.
enum OS_DataStorageKind : std::int32_t
{
    OS_DATA_USER = 0,
    OS_DATA_PICTURES = 1,
    OS_DATA_LOCAL = 2,
    OS_DATA_ROAMING = 3,
    OS_DATA_CACHE = 4, // what can be fetched again: downloads and the file cache
    OS_DATA_WINDOWS = 7,
};

// Log levels of the per-class log.
enum OS_LogLevel : int
{
    OS_LOG_TIME = 0,
    OS_LOG_INFO = 1,
    OS_LOG_WARN = 2,
    OS_LOG_ERROR = 3,
    OS_LOG_DUMP = 4,
    OS_LOG_DEBUG = 5,
};

// One entry of a folder listing.
struct OS_DirectoryEntry
{
    MOS_StringT<24, 1> name;
    std::int32_t isFolder = 0;
};

// An object that lives as long as the platform and is notified with the others.
class OS_Resource
{
public:
    virtual ~OS_Resource() = default;
    virtual void Resource_Unused() {}
    // Returns out, holding the resource's name.
    virtual MOS_StringT<24, 1>& Resource_GetName(MOS_StringT<24, 1>& out) = 0;
    virtual void Resource_NotifyFirst() {}
    virtual void Resource_NotifySecond() {}
};

class OS_Base : public RTTI_Node, public OS_LogSink, public OS_LogSwitchSource
{
    RTTI_DECLARE_CLASS(OS_Base)

public:
    static constexpr int kResourceCount = 64;

    OS_Base();
    ~OS_Base() override;
    OS_Base(const OS_Base&) = delete;
    OS_Base& operator=(const OS_Base&) = delete;

    // Date and time.
    virtual void OS_GetCurrentDateTime(MOS_DateTime& out) = 0;
    virtual int OS_GetSecondsAsDateTime(std::int64_t seconds, MOS_DateTime* out, int local) = 0;
    int OS_GetDateTimeAsSeconds(const MOS_DateTime& in, std::int64_t& out);

    // Start-up of the log settings and the resource table.
    virtual void OS_Resource_StartupInit(int flag);
    virtual void OS_Resource_DestructAll();
    void OS_Resource_NotifyAllFirst();
    void OS_Resource_NotifyAllSecond();
    OS_Resource* OS_RegisterResource(OS_Resource* resource);
    OS_Resource* OS_UnregisterResource(OS_Resource* resource);
    OS_Resource* OS_GetResource(int index) const { return m_Resources[std::size_t(index)]; }

    // Logging.
    virtual void OS_WriteLog(const char16_t* text, std::size_t length) = 0;
    virtual void OS_OutputDebugString(const char16_t* text, std::size_t length) = 0;
    int OS_IsLogFileActive() const;
    const MOS_FileName& OS_GetLogFileName() const { return m_LogFileName; }
    std::uint32_t OS_GetLogFlags() const { return m_LogFlags; }

    // Crash information.
    int OS_GetCrashInfoFileName(MOS_FileName& out, int index);
    int OS_WriteCrashInfo(unsigned index, const char* where, const char* detail, std::int32_t kind,
                          const MOS_StringT<24, 1>& message);
    int OS_DeleteCrashInfo(int index);
    int OS_ReadCrashInfo(int index, MOS_StringT<24, 1>& where, std::int32_t& kind,
                         MOS_StringT<24, 1>& message, MOS_StringT<24, 1>& versionAndTime);

    // Reports and machine class.
    void OS_Info_LogTypes();
    int OS_GetMachinePowerClass();

    // Operations the base leaves to the implementation.
    virtual MOS_FileName& OS_GetDataStorageLocation(std::int32_t kind) = 0;
    virtual int OS_GetFileDateTimes(const MOS_FileName& file, MOS_DateTime* created, MOS_DateTime* accessed,
                                    MOS_DateTime* written) = 0;
    virtual int OS_GetNumberOfProcessors() { return 0; }
    virtual int OS_IsReducedPerformanceMode() { return 0; }
    virtual int OS_DeleteOldLogFiles() { return 0; }
    virtual const MOS_StringT<24, 1>& OS_GetVersionText(int with64) = 0;

    // The two command lines.
    OS_CommandLine& OS_GetCommandLine() { return m_CommandLine; }
    OS_CommandLine& OS_GetSupplementaryCommandLine() { return m_SupplementaryCommandLine; }

    // OS_LogSink and OS_LogSwitchSource.
    int LogSink_IsActive() override { return OS_IsLogFileActive(); }
    void LogSink_Write(const char16_t* text, std::size_t length) override;
    int LogSwitchSource_GetString(const MOS_StringT<24, 1>& name, MOS_StringT<24, 1>& value) override;

protected:
    // Bit 0 log file on, 1 debugger output, 2 header written, 3 a write in progress, 4 a failed
    // write reported.
    std::uint32_t m_LogFlags = 0;
    std::array<OS_Resource*, kResourceCount> m_Resources{};
    MOS_FileName m_LogFileName;
    OS_CriticalSection m_LogLock;
    MOS_StringT<24, 1> m_ApplicationFolder;
    OS_CommandLine m_CommandLine;
    OS_CommandLine m_SupplementaryCommandLine;
    MOS_StringT<24, 1> m_VersionText64;
    MOS_StringT<24, 1> m_VersionText;

private:
    OS_LogSink* m_FormerSink = nullptr;
    OS_LogSwitchSource* m_FormerSwitches = nullptr;
    OS_LogClock m_FormerClock = nullptr;
};

class OS_Windows : public OS_Base
{
    RTTI_DECLARE_CLASS(OS_Windows)

public:
    // The processor record.
    struct CpuInfo
    {
        std::int32_t detected = 0;
        std::uint32_t clockSpeed = 0;
        float counterFrequency = 1.0f;
        float secondsPerClock = 1.0f;
        char brand[49] = {};
        char vendor[128] = {};
        char processorName[128] = {};
        std::int32_t type = 0, family = 0, model = 0, stepping = 0, extendedFamily = 0, extendedModel = 0;
        std::int32_t processorCount = 1;

        void CpuInfo_Init();
        const char* CpuInfo_GetBrandText();
        int CpuInfo_Detect();
        const char* CpuInfo_GetProcessorName() const;
        // Moves a raw speed in MHz to the nearest usual step (…00, 20, 33, 50, 60, 66, 80, 90).
        static std::uint32_t CpuInfo_RoundSpeed(std::uint32_t rawMhz);
    };

    // The program file's location with build folders; overridable by tests.
    OS_Windows();
    ~OS_Windows() override;

    // Date and time.
    void OS_GetCurrentDateTime(MOS_DateTime& out) override;
    int OS_GetSecondsAsDateTime(std::int64_t seconds, MOS_DateTime* out, int local) override;
    int OS_FileTimeToDateTime(std::uint64_t fileTime, MOS_DateTime& out);
    MOS_StringT<24, 1> OS_FormatDateTime(std::int64_t seconds);
    void OS_GetLocalTimeAndZone(MOS_StringT<24, 1>* timeText, MOS_StringT<24, 1>* zoneName,
                                MOS_StringT<24, 1>* zoneOffset, MOS_StringT<24, 1>* offsetMinutes);
    // Milliseconds since the last input message the desktop port delivered.
    std::uint32_t OS_GetIdleTimeMs();
    void OS_Sleep(std::uint32_t milliseconds);

    // Folders and files.
    MOS_FileName& OS_GetDataStorageLocation(std::int32_t kind) override;
    const MOS_StringT<24, 1>& OS_GetApplicationDirectory();
    MOS_StringT<24, 1> OS_GetCurrentDirectory();
    int OS_ListDirectory(CON_Array1D<OS_DirectoryEntry>& entries, MOS_StringTemp folder);
    void OS_ListCrashDumps(CON_Array1D<MOS_FileName>& files);
    int OS_GetTempFileName(MOS_FileName& file);
    int OS_GetFileDateTimes(const MOS_FileName& file, MOS_DateTime* created, MOS_DateTime* accessed,
                            MOS_DateTime* written) override;
    int OS_GetFileTimesRaw(const MOS_FileName& file, std::uint64_t* created, std::uint64_t* accessed,
                           std::uint64_t* written);
    int OS_SetFileDateTimes(const MOS_FileName& file, const MOS_DateTime* created,
                            const MOS_DateTime* accessed, const MOS_DateTime* written);
    int OS_GetFileVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build,
                          std::uint16_t& revision);
    // Removes one build folder ("\Release64\" …) from the end of a folder text.
    static std::u16string OS_StripBuildFolder(std::u16string folder);

    // Start-up, log.
    void OS_Resource_StartupInit(int flag) override;
    void OS_Resource_DestructAll() override { OS_Base::OS_Resource_DestructAll(); }
    int OS_DeleteOldLogFiles() override;
    void OS_WriteLog(const char16_t* text, std::size_t length) override;
    void OS_OutputDebugString(const char16_t* text, std::size_t length) override;

    // System identity.
    int OS_GetMemoryUsage(std::uint64_t& workingSet, std::uint64_t& peakWorkingSet, std::uint64_t& available);
    int OS_GetNumberOfProcessors() override { return m_ProcessorCount; }
    MOS_StringT<24, 1> OS_GetOSDescription() const { return m_OSText; }
    MOS_StringT<24, 1> OS_GetCpuDescription() const { return m_CpuText; }
    std::uint64_t OS_GetTotalPhysicalMemory() const { return m_TotalPhysicalMemory; }
    MOS_StringT<24, 1> OS_GetSystemLanguageName();
    MOS_StringT<24, 1> OS_GetSystemLocaleCode();
    MOS_StringT<24, 1> OS_GetComputerName();
    MOS_StringT<24, 1> OS_GetUserName();
    std::pair<std::int32_t, std::int32_t>& OS_GetScreenSize(std::pair<std::int32_t, std::int32_t>& out);
    MOS_StringT<24, 1> OS_GetMacAddress();
    std::uint32_t OS_GetVolumeSerialNumber();

    // Version tests: on Linux every named Windows version counts as reached.
    int OS_IsWindows10OrGreater() { return 1; }
    int OS_IsWindows8OrGreater() { return 1; }
    int OS_IsWindows7OrGreater() { return 1; }
    int OS_IsWindowsVistaOrGreater() { return 1; }
    int OS_IsWindowsXPOrGreater() { return 1; }
    int OS_IsWindows2000OrGreater() { return 1; }
    // 1 where the rasteriser draws in software or the machine runs on battery; the reason is
    // logged once. The battery state is read at most every ten seconds. Any thread.
    int OS_IsReducedPerformanceMode() override;
    // Tests: 0 or 1 is answered by OS_IsReducedPerformanceMode in place of the machine's state; -1
    // reads the machine again.
    static void OS_OverrideReducedPerformanceMode(int mode);
    int OS_Is64BitBuild() { return sizeof(void*) == 8 ? 1 : 0; }

    // Reports.
    void OS_Info_LogOS();
    void OS_Info_LogSysMem();
    void OS_Info_LogCpu();
    const MOS_StringT<24, 1>& OS_GetVersionText(int with64) override;

    CpuInfo& OS_GetCpuInfo() { return m_CpuInfo; }

    // Desktop services.
    virtual int OS_GetClipboardText(MOS_StringT<24, 1>& out);
    virtual int OS_SetClipboardText(MOS_StringTemp text);
    virtual void* OS_SetCursor(std::int32_t id);
    virtual void* OS_GetCursorHandle(std::int32_t id);
    virtual int OS_IsShiftDown(int left, int right);
    virtual int OS_IsControlDown(int left, int right);
    virtual int OS_IsAltDown(int left, int right);
    virtual int OS_IsWindowsKeyDown(int left, int right);
    virtual int OS_IsAnyControlDown() { return OS_IsControlDown(1, 1); }
    // Kinds 0..5 and icons as the message-box table; answers 0..7. "-nomessagebox" on the process
    // command line, or no display, sends the text to the log and standard error and answers 2.
    virtual int OS_ShowMessageBox(int kind, int icon, MOS_StringTemp caption, MOS_StringTemp message);
    virtual void OS_ShowLastErrorMessage();
    // The registry (OS_RegistryStore in the roaming data folder); root OS_HKEY_CURRENT_USER.
    virtual int OS_GetRegistryValue(std::uint32_t root, MOS_StringTemp keyPath, MOS_StringTemp name,
                                    MOS_StringT<24, 1>& out);
    virtual int OS_SetRegistryValue(std::uint32_t root, MOS_StringTemp keyPath, MOS_StringTemp name,
                                    MOS_StringTemp value);
    virtual int OS_DeleteRegistryValue(std::uint32_t root, MOS_StringTemp keyPath, MOS_StringTemp name);
    // The registry file (program form).
    std::u16string OS_GetRegistryFile();
    // Opens a web address or a file of the program's own data folders with the desktop's program,
    // on a thread of its own, which the destructor waits for; always 1.
    virtual int OS_OpenDocument(const MOS_FileName& file);
    // Waits for the document openers still running.
    void OS_JoinDocumentOpeners();
    // Folders whose files OS_OpenDocument may open: user files, pictures, local data.
    std::vector<std::u16string> OS_GetOpenableFolders();
    // Process priority levels 0 (real time) .. 5 (idle), 3 normal.
    int OS_GetProcessPriority();
    void OS_SetProcessPriority(int level);

private:
    struct CursorEntry
    {
        void* handle = nullptr;
        std::int32_t id = 0;
    };
    std::vector<CursorEntry> m_Cursors;

    std::int32_t m_ProcessorCount = 0;
    MOS_StringT<24, 1> m_OSText;
    MOS_StringT<24, 1> m_CpuText;
    std::uint64_t m_TotalPhysicalMemory = 0;
    CpuInfo m_CpuInfo;
    std::int32_t m_LocationCount = 0;
    std::array<MOS_FileName, 8> m_Locations;
    std::array<bool, 8> m_CreateBase{};

    // Opener threads not joined yet.
    struct DocumentOpening
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    OS_CriticalSection m_OpeningLock;
    std::vector<DocumentOpening> m_Openings;
};

// Opens one document with the desktop's program (OS_Windows::OS_OpenDocument runs it on a thread
// of its own). Its log lines go out under the class OS_Windows.
class OS_W32DocumentOpener
{
public:
    OS_W32DocumentOpener(const MOS_FileName& file, std::vector<std::u16string> allowedFolders)
        : m_File(file), m_Allowed(std::move(allowedFolders))
    {
    }
    // The shell's answer: 2 when there is no name or the file is missing, 33 when opened; a
    // target outside the allowed places is refused with a logged error and answers 5.
    int Run();

private:
    MOS_FileName m_File;
    std::vector<std::u16string> m_Allowed;
};

// The process-wide reference to the platform object; empty before it is constructed and after it
// is destroyed.
RTTI_Reference<OS_Windows>& OS_GetInstanceReference();
#define OS_Instance (OS_GetInstanceReference())
OS_Windows* OS_GetInstance();

// The per-class log of the platform classes (class OS_Windows, or the class given), nothing while
// there is no platform object: "[INFO]  " + method + "() - " + message.
int OS_IsLogEnabled(int level, RTTI_Class* cls = nullptr);
void OS_Log(int level, const char* method, std::u16string_view message, RTTI_Class* cls = nullptr);

// Log functions of the program.
void OS_WriteLogStatic(const char16_t* text);
void OS_OutputDebugStringStatic(const char16_t* text);
