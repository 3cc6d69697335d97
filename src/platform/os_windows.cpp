#include "platform/os_windows.h"

#include "base/mos_terminate.h"
#include "platform/os_global_events.h"
#include "platform/os_input_message.h"
#include "platform/os_time.h"
#include "port/desktop/desktop_messages.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_system.h"

#include <cmath>
#include <cstdio>
#include <cstring>

RTTI_DEFINE_CLASS(OS_Base, "OS_Base", RTTI_Node)
RTTI_DEFINE_CLASS(OS_Windows, "OS_Windows", OS_Base)

RTTI_Reference<OS_Windows>& OS_GetInstanceReference()
{
    static RTTI_Reference<OS_Windows> instance;
    return instance;
}

namespace
{
std::atomic<OS_Windows*> g_Instance{nullptr};

// Services of the platform object for the fatal stop.
void TerminateWriteCrashInfo(const char* where, const char* message)
{
    if (OS_Windows* os = g_Instance.load()) os->OS_WriteCrashInfo(0, where, message, 0, MOS_StringT<24, 1>());
}

void TerminateLog(const char16_t* method, const char16_t* line)
{
    std::string narrow;
    for (const char16_t* p = method; *p; ++p) narrow += char(*p & 0xFF);
    OS_Log(OS_LOG_ERROR, narrow.c_str(), line);
}

void TerminateDebugBreak()
{
    OS_Windows* os = g_Instance.load();
    if (os && os->OS_GetCommandLine().CommandLine_HasParameter(u"-debugger")) port::kernel::DebugBreak();
}

void TerminateShowMessageBox(int kind, int icon, const char16_t* caption, const char16_t* text)
{
    if (OS_Windows* os = g_Instance.load())
        os->OS_ShowMessageBox(kind, icon,
                              MOS_StringTemp(caption, int32_t(std::char_traits<char16_t>::length(caption))),
                              MOS_StringTemp(text, int32_t(std::char_traits<char16_t>::length(text))));
}

} // namespace

OS_Windows* OS_GetInstance()
{
    return g_Instance.load(std::memory_order_acquire);
}

namespace
{
// Fills the calendar fields of a date-time value; the daylight-saving flag and the unused bits stay.
void SetFields(MOS_DateTime& v, int year, int month, int day, int hour, int minute, int second, int ms)
{
    v.DateTime_SetYear(uint32_t(year));
    v.DateTime_SetMonth(uint32_t(month));
    v.DateTime_SetDay(uint32_t(day));
    v.DateTime_SetHour(uint32_t(hour));
    v.DateTime_SetMinute(uint32_t(minute));
    v.DateTime_SetSecond(uint32_t(second));
    v.DateTime_SetMillisecond(uint32_t(ms));
}
} // namespace

// ---- per-class log of the platform classes ----

int OS_IsLogEnabled(int level, RTTI_Class* cls)
{
    OS_Windows* os = g_Instance.load();
    if (!os || level < 0 || level > 5) return 0;
    return (cls ? cls : OS_Windows::GetStaticClass())->Class_IsLogEnabled(level, os->GetClass());
}

void OS_Log(int level, const char* method, std::u16string_view message, RTTI_Class* cls)
{
    if (!OS_IsLogEnabled(level, cls)) return;
    (cls ? cls : OS_Windows::GetStaticClass())->Class_Log(level, method, OS_ToTemp(message));
}

void OS_WriteLogStatic(const char16_t* text)
{
    if (OS_Windows* os = OS_GetInstance())
    {
        std::size_t n = 0;
        while (text[n]) ++n;
        os->OS_WriteLog(text, n);
    }
}

void OS_OutputDebugStringStatic(const char16_t* text)
{
    if (OS_Windows* os = OS_GetInstance())
    {
        std::size_t n = 0;
        while (text[n]) ++n;
        os->OS_OutputDebugString(text, n);
    }
}

// ---- OS_Base ----

OS_Base::OS_Base()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    OS_Time* former = OS_ApplicationTime.exchange(new OS_Time(0.0));
    delete former;
    OS_InputMessage::InputMessage_RegisterTypes();
    m_LogFlags |= 1;
    m_FormerSink = OS_SetLogSink(this);
    m_FormerSwitches = OS_SetLogSwitchSource(this);
    m_FormerClock = OS_SetLogClock(&OS_GetApplicationSeconds);
}

OS_Base::~OS_Base()
{
    OS_SetLogClock(m_FormerClock);
    OS_SetLogSwitchSource(m_FormerSwitches);
    OS_SetLogSink(m_FormerSink);
    delete OS_ApplicationTime.exchange(nullptr);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int OS_Base::OS_GetDateTimeAsSeconds(const MOS_DateTime& in, std::int64_t& out)
{
    std::tm t{};
    in.DateTime_ToTm(t);
    const std::int64_t seconds = port::kernel::MakeLocalTime(t);
    if (seconds == -1) return 0;
    out = seconds;
    return 1;
}

void OS_Base::OS_Resource_StartupInit(int flag)
{
    m_Resources.fill(nullptr);
    if (m_CommandLine.CommandLine_HasParameter(u"-nologfile"))
        m_LogFlags &= ~1u;
    else
        m_LogFlags |= 1u;
    if (m_CommandLine.CommandLine_HasParameter(u"-odb"))
        m_LogFlags |= 2u;
    else
        m_LogFlags &= ~2u;
    std::u16string logName = OS_ToStd(m_CommandLine.CommandLine_GetValue(u"-logfile"));
    if (logName.empty()) logName = OS_FullName(OS_GetDataStorageLocation(OS_DATA_LOCAL)) + u"Log.txt";
    m_LogFileName.FileName_Set(OS_ToTemp(logName));

    if (!(m_LogFlags & 1u) || flag == 0) return;
    // Rotate the previous run's log: copy it to a name with its last-write time; the log itself
    // is removed only once the copy is safe.
    if (port::kernel::Exists(logName))
    {
        MOS_DateTime written;
        std::u16string date;
        if (OS_GetFileDateTimes(m_LogFileName, nullptr, nullptr, &written))
        {
            MOS_StringT<24, 1> text;
            written.DateTime_Format(MOS_DateTime::FORMAT_FILE, text);
            date = OS_ToStd(text);
        }
        // directory + name + "_" + date + extension
        const std::u16string copy = OS_ToStd(m_LogFileName.FileName_GetDirectory()) +
                                    OS_ToStd(m_LogFileName.FileName_GetName()) + u"_" + date +
                                    OS_ToStd(m_LogFileName.FileName_GetExtension());
        if (port::kernel::CopyFile(logName, copy))
            port::kernel::DeleteFile(logName, true);
        else
            OS_Log(OS_LOG_WARN, "OS_Base::OS_Resource_StartupInit",
                   u"could not copy the previous log file; it is kept: " + logName);
    }
}

void OS_Base::OS_Resource_DestructAll()
{
    for (auto& entry : m_Resources)
    {
        if (!entry) continue;
        if (OS_IsLogEnabled(OS_LOG_WARN, OS_Base::GetStaticClass()))
        {
            MOS_StringT<24, 1> name;
            OS_Log(OS_LOG_WARN, "OS_Base::OS_Resource_DestructAll",
                   u"resource " + OS_ToStd(entry->Resource_GetName(name)) + u" was not unregistered",
                   OS_Base::GetStaticClass());
        }
        OS_Resource* resource = entry;
        entry = nullptr;
        delete resource;
    }
}

void OS_Base::OS_Resource_NotifyAllFirst()
{
    for (OS_Resource* r : m_Resources)
        if (r) r->Resource_NotifyFirst();
}

void OS_Base::OS_Resource_NotifyAllSecond()
{
    for (OS_Resource* r : m_Resources)
        if (r) r->Resource_NotifySecond();
}

OS_Resource* OS_Base::OS_RegisterResource(OS_Resource* resource)
{
    if (!resource) return nullptr;
    for (auto& entry : m_Resources)
    {
        if (!entry)
        {
            entry = resource;
            return resource;
        }
    }
    if (MOS_CheckFlag)
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("OS_RegisterResource()", "resource overflow");
    }
    return nullptr; // a full table refuses the registration
}

OS_Resource* OS_Base::OS_UnregisterResource(OS_Resource* resource)
{
    if (!resource) return nullptr;
    for (auto& entry : m_Resources)
    {
        if (entry == resource)
        {
            entry = nullptr;
            return resource;
        }
    }
    return nullptr;
}

int OS_Base::OS_IsLogFileActive() const
{
    const bool named = !m_LogFileName.FileName_GetDirectory().StringMemory_IsEmpty() ||
                       !m_LogFileName.FileName_GetName().StringMemory_IsEmpty() ||
                       !m_LogFileName.FileName_GetExtension().StringMemory_IsEmpty();
    return (m_LogFlags & 1u) && named ? 1 : 0;
}

void OS_Base::LogSink_Write(const char16_t* text, std::size_t length)
{
    OS_WriteLog(text, length);
    OS_OutputDebugString(text, length);
}

int OS_Base::LogSwitchSource_GetString(const MOS_StringT<24, 1>& name, MOS_StringT<24, 1>& value)
{
    if (m_SupplementaryCommandLine.CommandLine_GetString(name, value)) return 1;
    return m_CommandLine.CommandLine_GetString(name, value);
}

int OS_Base::OS_GetMachinePowerClass()
{
    const int n = OS_GetNumberOfProcessors();
    if (n < 2) return 0;
    if (OS_IsReducedPerformanceMode()) return n < 6 ? 1 : 2;
    return n < 4 ? 1 : 2;
}

// ---- OS_Windows ----

OS_Windows::OS_Windows()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_CpuInfo.CpuInfo_Init();
    delete OS_ApplicationTime.exchange(nullptr);
    OS_ApplicationTime.store(new OS_Time_Windows(0, 0.0));

    if (MOS_CheckFlag && g_Instance.load())
    {
        MOS_CheckFlag = 0;
        MOS_Terminate("OS_Windows::OS_Windows()", "singleton already created");
    }
    g_Instance.store(this);
    OS_Instance.Reference_Assign(this);
    MOS_TerminateHooks hooks = MOS_Terminate_GetHooks();
    hooks.writeCrashInfo = &TerminateWriteCrashInfo;
    hooks.log = &TerminateLog;
    hooks.debugBreak = &TerminateDebugBreak;
    hooks.showMessageBox = &TerminateShowMessageBox;
    MOS_Terminate_SetHooks(hooks);

    // The process's own command line: the program file, then its arguments.
    std::u16string text;
    if (auto cmdline = port::kernel::ReadWholeFile(u"\\proc\\self\\cmdline"))
    {
        // Arguments are NUL-separated; each becomes one token (quoted when it holds separators).
        std::string arg;
        auto flush = [&]
        {
            const std::u16string wide = port::kernel::Utf8ToUtf16(arg);
            if (!text.empty()) text += u' ';
            if (wide.find_first_of(u" \r\n\t\"") != std::u16string::npos)
            {
                std::u16string quoted;
                for (char16_t c : wide)
                    if (c != u'"') quoted += c;
                text += u"\"" + quoted + u"\"";
            }
            else
                text += wide;
            arg.clear();
        };
        for (std::uint8_t b : *cmdline)
        {
            if (b == 0)
                flush();
            else
                arg += char(b);
        }
        if (!arg.empty()) flush();
    }
    m_CommandLine.CommandLine_ParseText(OS_ToTemp(text));
}

OS_Windows::~OS_Windows()
{
    // Document openers may still log or read the process priority through this object, a file
    // dialog's thread log and report its result.
    OS_JoinDocumentOpeners();
    OS_GlobalEvents::GetInstance()->GlobalEvents_EndFileDialog();
    OS_Windows* expected = this;
    if (g_Instance.compare_exchange_strong(expected, nullptr))
    {
        MOS_TerminateHooks hooks = MOS_Terminate_GetHooks();
        hooks.writeCrashInfo = nullptr;
        hooks.log = nullptr;
        hooks.debugBreak = nullptr;
        hooks.showMessageBox = nullptr;
        MOS_Terminate_SetHooks(hooks);
    }
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void OS_Windows::OS_GetCurrentDateTime(MOS_DateTime& out)
{
    std::tm t{};
    port::kernel::LocalTime(port::kernel::UnixTimeSeconds(), t);
    const float seconds = OS_ApplicationTime.load() ? OS_ApplicationTime.load()->Time_GetSecondsF() : 0.0f;
    const int ms = int((seconds - std::floor(seconds)) * 1000.0);
    out.DateTime_SetFromTm(t, ms);
}

int OS_Windows::OS_GetSecondsAsDateTime(std::int64_t seconds, MOS_DateTime* out, int local)
{
    if (!out)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("OS_GetSecondsAsDateTime()", "_DateTime not set");
        }
        return 0;
    }
    std::tm t{};
    if (!(local ? port::kernel::LocalTime(seconds, t) : port::kernel::UtcTime(seconds, t))) return 0;
    out->DateTime_SetFromTm(t, 0);
    return 1;
}

int OS_Windows::OS_FileTimeToDateTime(std::uint64_t fileTime, MOS_DateTime& out)
{
    port::kernel::CivilTime c;
    if (!port::kernel::FileTimeToCivil(fileTime, c)) return 0;
    out.m_Value = 0;
    SetFields(out, c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
    return 1;
}

MOS_StringT<24, 1> OS_Windows::OS_FormatDateTime(std::int64_t seconds)
{
    std::tm t{};
    if (!port::kernel::LocalTime(seconds, t)) return {};
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M", &t);
    return OS_ToString(port::kernel::Utf8ToUtf16(std::string_view(buffer, n)));
}

void OS_Windows::OS_GetLocalTimeAndZone(MOS_StringT<24, 1>* timeText, MOS_StringT<24, 1>* zoneName,
                                        MOS_StringT<24, 1>* zoneOffset, MOS_StringT<24, 1>* offsetMinutes)
{
    const std::int64_t now = port::kernel::UnixTimeSeconds();
    std::tm t{};
    port::kernel::LocalTime(now, t);
    char buffer[64];
    auto format = [&](const char* f)
    {
        const std::size_t n = std::strftime(buffer, sizeof buffer, f, &t);
        return OS_ToString(port::kernel::Utf8ToUtf16(std::string_view(buffer, n)));
    };
    if (timeText) *timeText = format("%d.%m.%Y %H:%M:%S");
    if (zoneName) *zoneName = format("%Z");
    if (zoneOffset) *zoneOffset = format("%z");
    if (offsetMinutes)
    {
        std::tm utc{};
        port::kernel::UtcTime(now, utc);
        utc.tm_isdst = -1;
        const std::int64_t back = port::kernel::MakeLocalTime(utc);
        const std::int64_t minutes = (back - now) / 60;
        *offsetMinutes = OS_ToString(OS_Widen(std::to_string(minutes).c_str()));
    }
}

std::uint32_t OS_Windows::OS_GetIdleTimeMs()
{
    return port::desktop::GetIdleMilliseconds();
}

void OS_Windows::OS_Sleep(std::uint32_t milliseconds)
{
    port::kernel::SleepMilliseconds(milliseconds);
}

int OS_Windows::OS_GetMemoryUsage(std::uint64_t& workingSet, std::uint64_t& peakWorkingSet,
                                  std::uint64_t& available)
{
    std::uint64_t rss = 0, peak = 0;
    if (!port::kernel::GetProcessMemory(rss, peak)) return 0;
    workingSet = rss;
    peakWorkingSet = peak;
    port::kernel::MemoryStatus m;
    if (!port::kernel::GetMemoryStatus(m)) return 0;
    available = std::min(m.available_physical, m.available_virtual);
    return 1;
}

MOS_StringT<24, 1> OS_Windows::OS_GetSystemLanguageName()
{
    std::string language, country;
    port::kernel::GetLocale(language, country);
    if (language.empty()) language = "en";
    std::u16string native, english;
    port::kernel::GetLanguageNames(language, native, english);
    if (native == english) return OS_ToString(native);
    return OS_ToString(native + u" (" + english + u")");
}

MOS_StringT<24, 1> OS_Windows::OS_GetSystemLocaleCode()
{
    std::string language, country;
    port::kernel::GetLocale(language, country);
    std::u16string code = port::kernel::Utf8ToUtf16(language);
    if (!country.empty())
    {
        code += u'_';
        code += port::kernel::Utf8ToUtf16(country);
    }
    return OS_ToString(code);
}

MOS_StringT<24, 1> OS_Windows::OS_GetComputerName()
{
    return OS_ToString(port::kernel::Utf8ToUtf16(port::kernel::GetHostName()));
}

MOS_StringT<24, 1> OS_Windows::OS_GetUserName()
{
    return OS_ToString(port::kernel::Utf8ToUtf16(port::kernel::GetUserName()));
}

MOS_StringT<24, 1> OS_Windows::OS_GetMacAddress()
{
    std::u16string ethernet, wireless, other;
    for (const auto& adapter : port::kernel::GetAdapters())
    {
        if (adapter.address.size() != 6) continue;
        char text[32];
        const auto& a = adapter.address;
        std::snprintf(text, sizeof text, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X;", a[0], a[1], a[2], a[3], a[4],
                      a[5]);
        std::u16string& list = adapter.kind == port::kernel::AdapterKind::Ethernet   ? ethernet
                               : adapter.kind == port::kernel::AdapterKind::Wireless ? wireless
                                                                                     : other;
        list += OS_Widen(text);
    }
    return OS_ToString(ethernet + wireless + other);
}

std::uint32_t OS_Windows::OS_GetVolumeSerialNumber()
{
    // The volume of the system folder: on Linux the machine's identity stands for it.
    const std::string id = port::kernel::GetMachineId();
    if (id.size() < 8) return 0;
    std::uint32_t serial = 0;
    for (int i = 0; i < 8; ++i)
    {
        const char c = id[std::size_t(i)];
        const int digit = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0) return 0;
        serial = (serial << 4) | std::uint32_t(digit);
    }
    return serial;
}
