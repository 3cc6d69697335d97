// Folders, files and file times of the platform object.
#include "platform/os_windows.h"

#include "base/mos_file_name.h"
#include "base/mos_terminate.h"
#include "platform/os_screen.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_errors.h"
#include "port/kernel/kernel_files.h"

#include <cstdio>

#ifndef TARVO_VERSION_MAJOR
// Works out where the program keeps its data, and lists, dates and creates files through the
// kernel port. The first call of OS_GetDataStorageLocation fills a table of eight locations kept
// for the life of the object; later calls look the kind up and try to create its folder. The
// program's own folder is likewise worked out once and kept. File times travel as raw 64-bit
// values, which the port converts to and from calendar fields. The version numbers and the size of
// the primary monitor are answered here too.
#define TARVO_VERSION_MAJOR 0
// Only the major number is tested above, so a build that defines it must define all four.
#define TARVO_VERSION_MINOR 0
#define TARVO_VERSION_BUILD 0
#define TARVO_VERSION_REVISION 0
#endif

namespace
{
// The name of the per-user data folder.
std::u16string ApplicationFolderName()
{
    // Its name part: the full name is a cache that threads must not share.
    return OS_ToStd(MOS_GetApplicationFolderName().FileName_GetName());
}

// Creates every missing level of a folder.
void CreateFolders(const std::u16string& folder)
{
    // Creates parents before children: "C:\a\b" gives "C:", "C:\a" and "C:\a\b". Starting at 1
    // avoids an empty first part when the text begins with a separator. Results are ignored here,
    // since levels may exist already.
    for (std::size_t pos = 1; pos <= folder.size(); ++pos)
        if (pos == folder.size() || folder[pos] == u'\\' || folder[pos] == u'/')
            port::kernel::CreateFolder(folder.substr(0, pos));
}

bool EndsWithNoCase(const std::u16string& text, std::u16string_view ending)
{
    // Without this test the index below would wrap around for a text shorter than the ending.
    if (text.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i)
    {
        char16_t a = text[text.size() - ending.size() + i], b = ending[i];
        // Only the letters A to Z are folded; other characters must match exactly.
        if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
        if (a != b) return false;
    }
    return true;
}

// An empty folder stays empty, as a lone separator would name the root.
std::u16string WithSeparator(std::u16string folder)
{
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    return folder;
}
} // namespace

// Returns a reference into m_Locations, so a caller that changes it changes the location for
// everyone. Filling the table takes no lock, so the first call must not overlap another.
MOS_FileName& OS_Windows::OS_GetDataStorageLocation(std::int32_t kind)
{
    using port::kernel::GetUserFolder;
    using port::kernel::UserFolder;
    if (m_LocationCount == 0)
    {
        // The count doubles as the mark that the table is filled. As it is set first, a nested
        // call does not start the filling again.
        m_LocationCount = 8;
        // Kind 0: $TARVO_SAVES, else the documents folder.
        std::u16string base;
        const auto saves = port::kernel::GetEnvironment("TARVO_SAVES");
        // A variable that is set but empty counts as not set.
        const bool fromSaves = saves && !saves->empty();
        if (fromSaves)
            base = WithSeparator(port::kernel::ProgramPath(port::kernel::Utf16ToUtf8(*saves)));
        else
            base = GetUserFolder(UserFolder::Documents);
        const std::u16string app = ApplicationFolderName() + u"\\";
        // Kind 4, the cache, lies in the data folder when there is no cache folder.
        std::u16string cache = GetUserFolder(UserFolder::CacheHome);
        if (cache.empty()) cache = GetUserFolder(UserFolder::DataHome);
        const std::u16string folders[8] = {base,
                                           GetUserFolder(UserFolder::Pictures),
                                           GetUserFolder(UserFolder::DataHome),
                                           GetUserFolder(UserFolder::ConfigHome),
                                           cache,
                                           {},
                                           {},
                                           GetUserFolder(UserFolder::SystemRoot)};
        // With a folder from the variable only the last level is created, so a missing base ends
        // in the warning below instead of a new folder tree.
        m_CreateBase = {!fromSaves, true, true, true, true, false, false, false};
        // Without a home folder the user folder query has failed.
        static const char* const messages[] = {"SHGetFolderPath (CSIDL_PERSONAL) failed: 0x2",
                                               "SHGetFolderPath (CSIDL_MYPICTURES) failed: 0x2",
                                               "SHGetFolderPath (CSIDL_LOCAL_APPDATA) failed: 0x2",
                                               "SHGetFolderPath (CSIDL_APPDATA) failed: 0x2"};
        for (int k = 0; k < 8; ++k)
        {
            // Only kinds 0 to 3 are treated as fatal when empty; the cache has no message of its
            // own.
            if (k < 4 && folders[k].empty() && MOS_CheckFlag)
            {
                // Cleared before the call, so the report is made once and later empty folders pass
                // without one.
                MOS_CheckFlag = 0;
                MOS_Terminate("OS_GetDataStorageLocation()", messages[k]);
            }
            // The user folders must end with a separator, because the name is appended directly:
            // "H:\Data\" and "App\" give "H:\Data\App\". An empty base stays empty, or it would
            // turn into a folder relative to the current one.
            const std::u16string text = (k <= OS_DATA_CACHE && !folders[k].empty()) ? folders[k] + app : folders[k];
            m_Locations[std::size_t(k)].FileName_Set(OS_ToTemp(text));
        }
    }
    // The cast turns a negative kind into a large number (-1 becomes 4294967295), so one
    // comparison covers both ends of the range.
    if (std::uint32_t(kind) > 7)
    {
        if (MOS_CheckFlag)
        {
            MOS_CheckFlag = 0;
            MOS_Terminate("OS_GetDataStorageLocation()", "Wrong data storage type");
        }
        return m_Locations[6]; // empty
    }
    MOS_FileName& location = m_Locations[std::size_t(kind)];
    // These two are never created. Kind 5 goes on, but its empty text skips the creation below.
    if (kind == 6 || kind == 7) return location;
    const std::u16string folder = OS_ToStd(location.FileName_GetFullName());
    // The base is found by cutting off the application name and its separator. "H:\Data\App\" has
    // 12 characters, and 12 - 3 - 1 leaves the 8 of "H:\Data\". Entries must therefore keep ending
    // in exactly that name and one separator.
    if (!folder.empty())
    {
        // The base folder is created as the system folder query would (not a $TARVO_SAVES one).
        if (m_CreateBase[std::size_t(kind)] && !port::kernel::IsFolder(folder))
            CreateFolders(folder.substr(0, folder.size() - ApplicationFolderName().size() - 1));
        // Tried on each call, so a folder removed while the program runs is asked for again. A
        // failure is only logged, and the caller gets the location all the same.
        if (const int err = port::kernel::CreateFolder(folder); err != 0 && OS_IsLogEnabled(OS_LOG_WARN))
            OS_Log(OS_LOG_WARN, "OS_Windows::OS_GetDataStorageLocation",
                   u"could not create directory! err: " +
                       port::kernel::Utf8ToUtf16(std::to_string(
                           port::kernel::WindowsErrorCode(err, port::kernel::ErrorSubject::Folder))));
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
    // Each ending starts and ends with a separator, so whole folder names are compared:
    // "\MyRelease\" is not cut, and at most one entry can match. Only one level goes, so
    // "\Debug\Release\" becomes "\Debug\".
    for (const auto& e : endings)
    {
        if (EndsWithNoCase(folder, e.ending))
        {
            // The cut is one less than the length of the ending, which keeps the separator in
            // front. "D:\Game\Release64\" has 18 characters; less 10 this leaves "D:\Game\".
            folder.resize(folder.size() - e.cut);
            break;
        }
    }
    return folder;
}

const MOS_StringT<24, 1>& OS_Windows::OS_GetApplicationDirectory()
{
    if (!m_ApplicationFolder.StringMemory_IsEmpty()) return m_ApplicationFolder;
    const std::u16string program = port::kernel::GetProgramFile();
    const std::size_t slash = program.find_last_of(u"\\/");
    // The member stays empty here, so the next call tries again.
    if (slash == std::u16string::npos) return m_ApplicationFolder;
    // The last separator is kept, as OS_StripBuildFolder finds no match without it.
    m_ApplicationFolder = OS_ToString(OS_StripBuildFolder(program.substr(0, slash + 1)));
    return m_ApplicationFolder;
}

MOS_StringT<24, 1> OS_Windows::OS_GetCurrentDirectory()
{
    return OS_ToString(port::kernel::GetCurrentFolder());
}

int OS_Windows::OS_ListDirectory(CON_Array1D<OS_DirectoryEntry>& entries, MOS_StringTemp folder)
{
    // The length must not be negative, as it is cast unchecked. Entries are added behind those
    // already in the array, which is not emptied here.
    for (auto& e : port::kernel::ListFolder(std::u16string_view(folder.m_Text, std::size_t(folder.m_Length))))
    {
        // Skips "." and ".." and also the files and folders that Linux treats as hidden.
        if (!e.name.empty() && e.name.front() == u'.') continue;
        OS_DirectoryEntry entry;
        entry.name = OS_ToString(e.name);
        entry.isFolder = e.is_folder ? 1 : 0;
        entries.Array_Append(entry);
    }
    // The answer is 1 even when nothing was added, so an empty result does not show why.
    return 1;
}

void OS_Windows::OS_ListCrashDumps(CON_Array1D<MOS_FileName>& files)
{
    // Unlike OS_ListDirectory, this starts from an empty list.
    files.Resize(0, 0);
    files.EnsureCapacity(16, 0);
    const std::u16string folder = OS_FullName(OS_GetDataStorageLocation(OS_DATA_LOCAL));
    for (const auto& e : port::kernel::ListFolder(folder, u"CrashData*.mdmp"))
    {
        if (e.is_folder) continue;
        MOS_FileName name;
        // The listing gives bare names, so the folder is put in front to make full ones.
        name.FileName_Set(OS_ToTemp(folder + e.name));
        files.Array_Append(name);
    }
}

int OS_Windows::OS_GetTempFileName(MOS_FileName& file)
{
    // Tested apart from the creation below, so that the log tells a missing folder from a failed
    // file. In both cases file is left as it was.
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
    file.FileName_Set(OS_ToTemp(name));
    return 1;
}

int OS_Windows::OS_GetFileTimesRaw(const MOS_FileName& file, std::uint64_t* created, std::uint64_t* accessed,
                                   std::uint64_t* written)
{
    const std::u16string name = OS_FullName(file);
    // A folder answers 0 just as a missing file does, with the outputs untouched.
    if (name.empty() || port::kernel::IsFolder(name)) return 0;
    const auto times = port::kernel::GetFileTimes(name);
    if (!times) return 0;
    // Each output is optional; null skips it.
    if (created) *created = times->created;
    if (accessed) *accessed = times->accessed;
    if (written) *written = times->written;
    return 1;
}

int OS_Windows::OS_GetFileDateTimes(const MOS_FileName& file, MOS_DateTime* created, MOS_DateTime* accessed,
                                    MOS_DateTime* written)
{
    std::uint64_t raw[3];
    if (!OS_GetFileTimesRaw(file, &raw[0], &raw[1], &raw[2])) return 0;
    MOS_DateTime* outs[3] = {created, accessed, written};
    for (int i = 0; i < 3; ++i)
    {
        if (!outs[i]) continue;
        port::kernel::CivilTime c;
        // A time that cannot be converted leaves its output unchanged, while the method still
        // answers 1.
        if (!port::kernel::FileTimeToCivil(raw[i], c)) continue;
        // The daylight-saving flag and the bits above the year stay.
        MOS_DateTime& v = *outs[i];
        v.DateTime_SetYear(uint32_t(c.year));
        v.DateTime_SetMonth(uint32_t(c.month));
        v.DateTime_SetDay(uint32_t(c.day));
        v.DateTime_SetHour(uint32_t(c.hour));
        v.DateTime_SetMinute(uint32_t(c.minute));
        v.DateTime_SetSecond(uint32_t(c.second));
        v.DateTime_SetMillisecond(uint32_t(c.millisecond));
    }
    return 1;
}

int OS_Windows::OS_SetFileDateTimes(const MOS_FileName& file, const MOS_DateTime* created,
                                    const MOS_DateTime* accessed, const MOS_DateTime* written)
{
    std::uint64_t raw[3] = {};
    const MOS_DateTime* ins[3] = {created, accessed, written};
    for (int i = 0; i < 3; ++i)
    {
        if (!ins[i]) continue;
        const MOS_DateTime& v = *ins[i];
        port::kernel::CivilTime c{int(v.DateTime_GetYear()),        int(v.DateTime_GetMonth()),
                                  int(v.DateTime_GetDay()),         int(v.DateTime_GetHour()),
                                  int(v.DateTime_GetMinute()),      int(v.DateTime_GetSecond()),
                                  int(v.DateTime_GetMillisecond()), 0};
        // All given times are converted before the file is touched, so a bad date changes nothing.
        // This holds for the creation time too: an invalid one makes the call fail although it is
        // not written.
        if (!port::kernel::CivilToFileTime(c, raw[i])) return 0;
    }
    const std::u16string name = OS_FullName(file);
    if (name.empty() || !port::kernel::Exists(name) || port::kernel::IsFolder(name)) return 0;
    // The creation time cannot be set on Linux; the other two are.
    return port::kernel::SetFileTimes(name, accessed ? &raw[1] : nullptr, written ? &raw[2] : nullptr) ? 1
                                                                                                       : 0;
}

int OS_Windows::OS_GetFileVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build,
                                  std::uint16_t& revision)
{
    // The version comes from the build.
    major = TARVO_VERSION_MAJOR;
    // The numbers are fixed when the program is built and are stored in 16 bits, so each must stay
    // at or below 65535.
    minor = TARVO_VERSION_MINOR;
    build = TARVO_VERSION_BUILD;
    revision = TARVO_VERSION_REVISION;
    return 1;
}

std::pair<std::int32_t, std::int32_t>&
OS_Windows::OS_GetScreenSize(std::pair<std::int32_t, std::int32_t>& out)
{
    // Remains the answer when no monitor is marked as primary.
    out = {0, 0};
    // The monitors are determined only while the list is empty; after that the stored list is
    // used.
    if (OS_WIN32_GetMonitors().empty()) OS_WIN32_DetermineScreenParameters();
    // The size is right minus left and bottom minus top, so the monitor's position drops out:
    // {1920, 0, 4480, 1440} gives 2560 by 1440.
    for (const auto& m : OS_WIN32_GetMonitors())
        if (m.primary) out = {m.monitorRect[2] - m.monitorRect[0], m.monitorRect[3] - m.monitorRect[1]};
    return out;
}
