// The log file and the crash-information files of the platform object.
#include "platform/os_windows.h"

#include "platform/os_time.h"
#include "port/kernel/kernel_clock.h"
#include "port/kernel/kernel_files.h"
#include "port/kernel/kernel_system.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
// Set by the first attempt to write file 0 and not cleared again while the process runs.
std::atomic<bool> g_CrashInfo0Written{false};

// Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
// ByteReader::U32 puts it together the same way.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The prefix counts UTF-16 units, not bytes: "ab" becomes 02 00 00 00 61 00 62 00.
void PutString(std::vector<std::uint8_t>& out, const std::u16string& s)
{
    PutU32(out, std::uint32_t(s.size()));
    for (char16_t c : s)
    {
        out.push_back(std::uint8_t(c & 0xFF));
        out.push_back(std::uint8_t(c >> 8));
    }
}

// A reader over the bytes of a file that never reads past their end.
struct ByteReader
{
    // Only a reference is held, so the vector must outlive the reader.
    const std::vector<std::uint8_t>& data;
    std::size_t pos = 0;

    bool U32(std::uint32_t& v)
    {
        // pos never passes the end, so this subtraction cannot wrap around.
        if (data.size() - pos < 4) return false;
        v = std::uint32_t(data[pos]) | std::uint32_t(data[pos + 1]) << 8 |
            std::uint32_t(data[pos + 2]) << 16 | std::uint32_t(data[pos + 3]) << 24;
        pos += 4;
        return true;
    }
    bool String(std::u16string& s)
    {
        std::uint32_t n = 0;
        if (!U32(n)) return false;
        // The count is checked against what is left before anything is allocated.
        if (n > (data.size() - pos) / 2) return false;
        // Each unit takes two bytes, so with 9 bytes left a count of 4 passes and 5 is refused.
        // The text is built in a local, which leaves the caller's string unchanged on failure.
        std::u16string text(n, u'\0');
        for (std::uint32_t i = 0; i < n; ++i, pos += 2) text[i] = char16_t(data[pos] | (data[pos + 1] << 8));
        s = std::move(text);
        return true;
    }
};
} // namespace

// ---- log file ----

void OS_Windows::OS_WriteLog(const char16_t* text, std::size_t length)
{
    OS_CriticalSectionGuard guard(m_LogLock);
    // Bit 8 is set while a line is being written. A call that arrives in that state, from
    // something used below, is dropped instead of recursing.
    if (!OS_IsLogFileActive() || (m_LogFlags & 8u)) return;
    m_LogFlags |= 8u;
    std::string bytes;
    // Bit 4 records that the header is in the file. It is set only after a successful write, so a
    // failed first attempt leads the next line to bring the header again.
    const bool header = !(m_LogFlags & 4u);
    if (header)
    {
        std::tm t{};
        port::kernel::LocalTime(port::kernel::UnixTimeSeconds(), t);
        char date[32], time[32];
        std::strftime(date, sizeof date, "%m/%d/%y", &t);
        std::strftime(time, sizeof time, "%H:%M:%S", &t);
        std::string title;
        const MOS_StringT<24, 1>& appTitle = MOS_GetApplicationTitle();
        for (int32_t i = 0; i < appTitle.StringMemory_GetLength(); ++i)
            title += char(appTitle[i] & 0xFF); // low byte
        const std::string line = title + " " + date + " " + time;
        const std::string dashes(line.size(), '-');
        bytes = dashes + "\r\n" + line + "\r\n" + dashes + "\r\n";
    }
    // The view carries its own length, so the text needs no terminator.
    bytes += port::kernel::Utf16ToUtf8(port::kernel::NativePathsInText(std::u16string_view(text, length)));
    bytes += "\r\n";
    const std::u16string file = OS_FullName(m_LogFileName);
    const bool written = port::kernel::AppendToFile(file, bytes.data(), bytes.size());
    if (written && header) m_LogFlags |= 4u;
    // A log that cannot be written is said once, where the user sees it (bit 4).
    if (!written && !(m_LogFlags & 16u))
    {
        m_LogFlags |= 16u;
        port::kernel::DebugOutput("The log file cannot be written: " + port::kernel::NativePath(file));
    }
    // Without this reset, every later line would be dropped by the test at the top.
    m_LogFlags &= ~8u;
}

void OS_Windows::OS_OutputDebugString(const char16_t* text, std::size_t length)
{
    // The flags change under the log lock while other threads write lines.
    m_LogLock.CriticalSection_Enter();
    // A copy is enough for the test below and lets the lock go before the output, which may be
    // slow.
    const std::uint32_t flags = m_LogFlags;
    m_LogLock.CriticalSection_Leave();
    if (flags & 2u)
        port::kernel::DebugOutput(
            port::kernel::Utf16ToUtf8(port::kernel::NativePathsInText(std::u16string_view(text, length))));
}

// The base class always runs first. A flag of 0 skips the processor detection, with its
// half-second wait, and the log cleanup.
void OS_Windows::OS_Resource_StartupInit(int flag)
{
    OS_Base::OS_Resource_StartupInit(flag);
    if (flag == 0) return;
    m_CpuInfo.CpuInfo_Detect();
    OS_DeleteOldLogFiles();
}

// Keeps the ten newest log files and deletes older ones. The result tells whether the listing had
// any entry, not whether something was deleted.
int OS_Windows::OS_DeleteOldLogFiles()
{
    struct Entry
    {
        std::u16string name;
        std::uint64_t created;
    };
    const std::u16string folder = OS_FullName(OS_GetDataStorageLocation(OS_DATA_LOCAL));
    const auto listing = port::kernel::ListFolder(folder, u"log_*.txt");
    std::vector<Entry> files;
    for (const auto& e : listing)
    {
        if (e.is_folder) continue;
        MOS_DateTime created;
        MOS_FileName name;
        name.FileName_Set(OS_ToTemp(folder + e.name));
        // A file whose dates cannot be read is left out, so it is neither deleted nor counted
        // among the ten.
        if (!OS_GetFileDateTimes(name, &created, nullptr, nullptr)) continue;
        // Year to milliseconds, in that order: the bits above the flag compare the same way.
        files.push_back({folder + e.name, (created.m_Value >> 1) & ((std::uint64_t(1) << 52) - 1)});
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const Entry& a, const Entry& b) { return a.created < b.created; });
    // The oldest come first, so 13 files lose entries 0, 1 and 2, and ten or fewer lose none. A
    // failed deletion is logged and passed over, which can leave more than ten.
    for (std::size_t i = 0; files.size() - i > 10; ++i)
        if (!port::kernel::DeleteFile(files[i].name, true))
            OS_Log(OS_LOG_WARN, "MOS_FileBase::File_Delete", u"could not delete file. " + files[i].name);
    return listing.empty() ? 0 : 1;
}

// ---- crash information ----

int OS_Base::OS_GetCrashInfoFileName(MOS_FileName& out, int index)
{
    // Writing, reading and deleting all take their path from here, so they agree on it; index 0
    // gives crash_info0.txt.
    const std::u16string name = OS_FullName(OS_GetDataStorageLocation(OS_DATA_ROAMING)) + u"crash_info" +
                                OS_Widen(std::to_string(index).c_str()) + u".txt";
    out.FileName_Set(OS_ToTemp(name));
    return 1;
}

int OS_Base::OS_WriteCrashInfo(unsigned index, const char* where, const char* detail, std::int32_t kind,
                               const MOS_StringT<24, 1>& messageText)
{
    // The exchange lets exactly one caller through for index 0, even when several threads fail
    // together, so the first report is not overwritten by later ones. Other indexes are written
    // each time.
    if (index == 0 && g_CrashInfo0Written.exchange(true)) return 0;
    MOS_FileName fileName;
    OS_GetCrashInfoFileName(fileName, int(index));
    const std::u16string name = OS_FullName(fileName);
    const std::u16string message = OS_ToStd(messageText);

    std::u16string first = OS_Widen(where);
    // The detail goes where there is room. With a message, the first string is "where detail" and
    // the second the message; without one, the first is "where" alone and the second the detail.
    if (detail && !message.empty())
    {
        first += u' ';
        first += OS_Widen(detail);
    }
    const std::u16string second = (!message.empty() || !detail) ? message : OS_Widen(detail);

    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%f", OS_GetApplicationSeconds());
    std::string running = seconds;
    // Trailing zeros go, but one digit after the point stays: "12.500000" becomes "12.5" and
    // "12.000000" becomes "12.0".
    if (const std::size_t dot = running.find('.'); dot != std::string::npos)
    {
        while (running.size() > dot + 2 && running.back() == '0') running.pop_back();
    }
    const std::u16string third =
        OS_ToStd(OS_GetVersionText(1)) + u" running time " + OS_Widen(running.c_str());

    // The order of three strings and then the kind is the file format; OS_ReadCrashInfo must read
    // them in the same order.
    std::vector<std::uint8_t> bytes;
    PutString(bytes, first);
    PutString(bytes, second);
    PutString(bytes, third);
    PutU32(bytes, std::uint32_t(kind));
    return port::kernel::WriteWholeFile(name, bytes.data(), bytes.size()) ? 1 : 0;
}

// Deleting file 0 does not reset g_CrashInfo0Written, so this process cannot write it again
// afterwards.
int OS_Base::OS_DeleteCrashInfo(int index)
{
    MOS_FileName name;
    OS_GetCrashInfoFileName(name, index);
    return port::kernel::DeleteFile(OS_FullName(name), true) ? 1 : 0;
}

// Fills the four outputs only after the whole file has been decoded; on any failure they keep
// their values and the result is 0.
int OS_Base::OS_ReadCrashInfo(int index, MOS_StringT<24, 1>& where, std::int32_t& kind,
                              MOS_StringT<24, 1>& message, MOS_StringT<24, 1>& versionAndTime)
{
    MOS_FileName fileName;
    OS_GetCrashInfoFileName(fileName, index);
    const std::u16string name = OS_FullName(fileName);
    if (!port::kernel::Exists(name)) return 0;
    const auto data = port::kernel::ReadWholeFile(name);
    if (!data) return 0;
    ByteReader reader{*data};
    std::u16string a, b, c;
    std::uint32_t k = 0;
    if (!reader.String(a) || !reader.String(b) || !reader.String(c) || !reader.U32(k))
    {
        // Too short, or a length beyond the end: left on disk, nothing taken from it.
        OS_Log(OS_LOG_ERROR, "OS_Base::OS_ReadCrashInfo", u"corrupt crash information file: " + name);
        return 0;
    }
    where = OS_ToString(a);
    message = OS_ToString(b);
    versionAndTime = OS_ToString(c);
    kind = std::int32_t(k);
    // Removed once its content has been handed over, so a report is normally delivered once. The
    // result of the deletion does not change the return value.
    port::kernel::DeleteFile(name, true);
    return 1;
}
