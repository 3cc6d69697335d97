// Folders, files and file times of the platform object.
#include "platform/os_windows.h"

#include "platform/mos_terminate.h"
#include "platform/os_screen.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_files.h"

#include <cstdio>

#ifndef TARVO_VERSION_MAJOR
#define TARVO_VERSION_MAJOR 0
#define TARVO_VERSION_MINOR 0
#define TARVO_VERSION_BUILD 0
#define TARVO_VERSION_REVISION 0
#endif

namespace
{
// The name of the per-user data folder.
const char16_t* const kApplicationFolderName = u"Tarvoland";
constexpr std::size_t kApplicationFolderLength = 9;

// Creates every missing level of a folder.
void CreateFolders(const std::u16string& folder)
{
    for (std::size_t pos = 1; pos <= folder.size(); ++pos)
        if (pos == folder.size() || folder[pos] == u'\\' || folder[pos] == u'/')
            port::kernel::CreateFolder(folder.substr(0, pos));
}

bool EndsWithNoCase(const std::u16string& text, std::u16string_view ending)
{
    if (text.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i)
    {
        char16_t a = text[text.size() - ending.size() + i], b = ending[i];
        if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
        if (a != b) return false;
    }
    return true;
}

std::u16string WithSeparator(std::u16string folder)
{
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    return folder;
}
} // namespace

const std::u16string& OS_Windows::OS_GetDataStorageLocation(std::int32_t kind)
{
    using port::kernel::GetUserFolder;
    using port::kernel::UserFolder;
    if (m_LocationCount == 0)
    {
        m_LocationCount = 8;
        // Kind 0: $TARVO_SAVES, else the documents folder.
        std::u16string base;
        const auto saves = port::kernel::GetEnvironment("TARVO_SAVES");
        const bool fromSaves = saves && !saves->empty();
        if (fromSaves)
            base = WithSeparator(port::kernel::ProgramPath(port::kernel::Utf16ToUtf8(*saves)));
        else
            base = GetUserFolder(UserFolder::Documents);
        const std::u16string app = std::u16string(kApplicationFolderName) + u"\\";
        auto located = [&](const std::u16string& folder) { return folder.empty() ? folder : folder + app; };
        m_Locations[0] = located(base);
        m_CreateBase = {!fromSaves, true, true, true, false, false, false, false};
        m_Locations[1] = located(GetUserFolder(UserFolder::Pictures));
        m_Locations[2] = located(GetUserFolder(UserFolder::DataHome));
        m_Locations[3] = located(GetUserFolder(UserFolder::ConfigHome));
        m_Locations[7] = GetUserFolder(UserFolder::SystemRoot);
        for (int k : {0, 1, 2, 3})
            if (m_Locations[std::size_t(k)].empty())
                OS_Log(OS_LOG_ERROR, "OS_GetDataStorageLocation",
                       u"no folder for data storage kind " + port::kernel::Utf8ToUtf16(std::to_string(k)));
    }
    if (std::uint32_t(kind) > 7)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("OS_GetDataStorageLocation()", "Wrong data storage type");
        }
        return m_Locations[6]; // empty
    }
    if (kind == 6 || kind == 7) return m_Locations[std::size_t(kind)];
    const std::u16string& location = m_Locations[std::size_t(kind)];
    if (!location.empty())
    {
        // The base folder is created as the system folder query would (not a $TARVO_SAVES one).
        if (m_CreateBase[std::size_t(kind)] && !port::kernel::IsFolder(location))
            CreateFolders(location.substr(0, location.size() - kApplicationFolderLength - 1));
        if (const int err = port::kernel::CreateFolder(location); err != 0 && OS_IsLogEnabled(OS_LOG_WARN))
            OS_Log(OS_LOG_WARN, "OS_Windows::OS_GetDataStorageLocation",
                   u"could not create directory! err: " + port::kernel::Utf8ToUtf16(std::to_string(err)));
    }
    return location;
}

std::u16string OS_Windows::OS_StripBuildFolder(std::u16string folder)
{
    static const struct
    {
        const char16_t* ending;
        std::size_t cut;
    } endings[] = {
        {u"\\Debug\\", 6},           {u"\\Debug64\\", 8},
        {u"\\DebugWebMenu\\", 13},   {u"\\DebugWebMenu64\\", 15},
        {u"\\DebugFbx\\", 9},        {u"\\DebugFbx64\\", 11},
        {u"\\Release\\", 8},         {u"\\Release64\\", 10},
        {u"\\ReleaseWebMenu\\", 15}, {u"\\ReleaseWebMenu64\\", 17},
        {u"\\ReleaseFbx\\", 11},     {u"\\ReleaseFbx64\\", 13},
    };
    for (const auto& e : endings)
    {
        if (EndsWithNoCase(folder, e.ending))
        {
            folder.resize(folder.size() - e.cut);
            break;
        }
    }
    return folder;
}

const std::u16string& OS_Windows::OS_GetApplicationDirectory()
{
    if (!m_ApplicationFolder.empty()) return m_ApplicationFolder;
    const std::u16string program = port::kernel::GetProgramFile();
    const std::size_t slash = program.find_last_of(u"\\/");
    if (slash == std::u16string::npos) return m_ApplicationFolder;
    m_ApplicationFolder = OS_StripBuildFolder(program.substr(0, slash + 1));
    return m_ApplicationFolder;
}

std::u16string OS_Windows::OS_GetCurrentDirectory()
{
    return port::kernel::GetCurrentFolder();
}

int OS_Windows::OS_ListDirectory(std::vector<OS_DirectoryEntry>& entries, std::u16string_view folder)
{
    for (auto& e : port::kernel::ListFolder(folder))
    {
        if (!e.name.empty() && e.name.front() == u'.') continue;
        entries.push_back({std::move(e.name), e.is_folder ? 1 : 0});
    }
    return 1;
}

void OS_Windows::OS_ListCrashDumps(std::vector<std::u16string>& files)
{
    files.clear();
    files.reserve(16);
    const std::u16string& folder = OS_GetDataStorageLocation(OS_DATA_LOCAL);
    for (const auto& e : port::kernel::ListFolder(folder, u"CrashData*.mdmp"))
        if (!e.is_folder) files.push_back(folder + e.name);
}

int OS_Windows::OS_GetTempFileName(std::u16string& file)
{
    if (port::kernel::GetUserFolder(port::kernel::UserFolder::Temporary).empty())
    {
        if (OS_IsLogEnabled(OS_LOG_WARN))
            OS_Log(OS_LOG_WARN, "OS_Windows::OS_GetTempFileName", u"could not get system temp path");
        return 0;
    }
    std::u16string name = port::kernel::CreateTempFile(u"tvo");
    if (name.empty())
    {
        if (OS_IsLogEnabled(OS_LOG_WARN))
            OS_Log(OS_LOG_WARN, "OS_Windows::OS_GetTempFileName", u"could not get temp file name");
        return 0;
    }
    file = std::move(name);
    return 1;
}

int OS_Windows::OS_GetFileTimesRaw(std::u16string_view file, std::uint64_t* created, std::uint64_t* accessed,
                                   std::uint64_t* written)
{
    if (port::kernel::IsFolder(file)) return 0;
    const auto times = port::kernel::GetFileTimes(file);
    if (!times) return 0;
    if (created) *created = times->created;
    if (accessed) *accessed = times->accessed;
    if (written) *written = times->written;
    return 1;
}

int OS_Windows::OS_GetFileDateTimes(std::u16string_view file, OS_DateTimeBits* created,
                                    OS_DateTimeBits* accessed, OS_DateTimeBits* written)
{
    std::uint64_t raw[3];
    if (!OS_GetFileTimesRaw(file, &raw[0], &raw[1], &raw[2])) return 0;
    OS_DateTimeBits* outs[3] = {created, accessed, written};
    for (int i = 0; i < 3; ++i)
    {
        if (!outs[i]) continue;
        port::kernel::CivilTime c;
        if (!port::kernel::FileTimeToCivil(raw[i], c)) continue;
        // The daylight-saving flag and the bits above the year stay.
        const OS_DateTimeBits keep = *outs[i] & (OS_DateTimeBits(1) | ~((OS_DateTimeBits(1) << 53) - 1));
        *outs[i] =
            keep | OS_DateTime_Make(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond, 0);
    }
    return 1;
}

int OS_Windows::OS_SetFileDateTimes(std::u16string_view file, const OS_DateTimeBits* created,
                                    const OS_DateTimeBits* accessed, const OS_DateTimeBits* written)
{
    std::uint64_t raw[3] = {};
    const OS_DateTimeBits* ins[3] = {created, accessed, written};
    for (int i = 0; i < 3; ++i)
    {
        if (!ins[i]) continue;
        const OS_DateTimeBits v = *ins[i];
        port::kernel::CivilTime c{
            OS_DateTime_Year(v),   OS_DateTime_Month(v),  OS_DateTime_Day(v),         OS_DateTime_Hour(v),
            OS_DateTime_Minute(v), OS_DateTime_Second(v), OS_DateTime_Millisecond(v), 0};
        if (!port::kernel::CivilToFileTime(c, raw[i])) return 0;
    }
    if (!port::kernel::Exists(file) || port::kernel::IsFolder(file)) return 0;
    // The creation time cannot be set on Linux; the other two are.
    return port::kernel::SetFileTimes(file, accessed ? &raw[1] : nullptr, written ? &raw[2] : nullptr) ? 1
                                                                                                       : 0;
}

int OS_Windows::OS_GetFileVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build,
                                  std::uint16_t& revision)
{
    // The version comes from the build.
    major = TARVO_VERSION_MAJOR;
    minor = TARVO_VERSION_MINOR;
    build = TARVO_VERSION_BUILD;
    revision = TARVO_VERSION_REVISION;
    return 1;
}

std::pair<std::int32_t, std::int32_t>&
OS_Windows::OS_GetScreenSize(std::pair<std::int32_t, std::int32_t>& out)
{
    out = {0, 0};
    if (OS_WIN32_GetMonitors().empty()) OS_WIN32_DetermineScreenParameters();
    for (const auto& m : OS_WIN32_GetMonitors())
        if (m.primary) out = {m.monitorRect[2] - m.monitorRect[0], m.monitorRect[3] - m.monitorRect[1]};
    return out;
}
