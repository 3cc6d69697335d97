// Shared pieces of the fuzz targets: a log that formats every line and drops it, log switches that
// turn warnings and errors on for every class, and a private scratch folder for the readers that
// only take file names. The folder lives under $TMPDIR, is removed at exit, and a later run removes
// the folders of runs that died.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_unicode.h"
#include "base/os_log.h"
#include "platform/os_windows.h"
#include "port/kernel/kernel_files.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

class FuzzQuietLog : public OS_LogSink, public OS_LogSwitchSource
{
public:
    int LogSink_IsActive() override { return 1; }
    void LogSink_Write(const char16_t*, size_t) override {}
    int LogSwitchSource_GetString(const MOS_StringT<24, 1>&, MOS_StringT<24, 1>& value) override
    {
        value.StringMemory_SetChars("i,w,e", -1, 0);
        return 1;
    }
};

inline void FuzzInit()
{
    static FuzzQuietLog* log = []
    {
        auto* l = new FuzzQuietLog();
        OS_SetLogSink(l);
        OS_SetLogSwitchSource(l);
        return l;
    }();
    (void)log;
}

inline std::u16string FuzzWiden(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

// The input as two texts, split at its first NUL, each byte one unit.
inline void FuzzSplitAtNul(const uint8_t* data, size_t size, std::u16string (&texts)[2])
{
    int part = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0 && part == 0)
        {
            part = 1;
            continue;
        }
        texts[part] += char16_t(data[i]);
    }
}

inline MOS_FileName FuzzFileName(const std::string& path)
{
    return OS_ToFileName(FuzzWiden(path));
}

class FuzzScratch
{
public:
    static FuzzScratch& Get()
    {
        static FuzzScratch* scratch = []
        {
            auto* s = new FuzzScratch();
            std::atexit([] { Get().Remove(); });
            return s;
        }();
        return *scratch;
    }

    const std::filesystem::path& Folder() const { return m_Folder; }
    std::string Path(const std::string& name) const { return (m_Folder / name).string(); }

    // Writes the bytes as the named file of the folder; its path.
    std::string Write(const std::string& name, const uint8_t* data, size_t size)
    {
        const std::string path = Path(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        return path;
    }

    // Empties the folder (files a reader made or left included).
    void Clear()
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ec))
        {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
            std::filesystem::remove_all(entry.path(), ec);
        }
    }

private:
    FuzzScratch()
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        // Folders of earlier runs whose process is gone.
        for (const auto& entry : std::filesystem::directory_iterator(base, ec))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind(kPrefix, 0) != 0) continue;
            const std::string pid = name.substr(sizeof kPrefix - 1);
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            if (!std::filesystem::exists("/proc/" + pid, ec)) std::filesystem::remove_all(entry.path(), ec);
        }
        m_Folder = base / (kPrefix + std::to_string(getpid()));
        std::filesystem::remove_all(m_Folder, ec);
        std::filesystem::create_directories(m_Folder, ec);
    }
    void Remove()
    {
        std::error_code ec;
        Clear();
        std::filesystem::remove_all(m_Folder, ec);
    }

    static constexpr char kPrefix[] = "tarvo-fuzz-";
    std::filesystem::path m_Folder;
};

// The platform object (file times, clock, data folders) in a private home inside the scratch
// folder, made once; the fuzz log stays in charge. A target may make a platform of its own class.
template <class Platform = OS_Windows> inline Platform& FuzzHomePlatform()
{
    static Platform* os = []
    {
        const std::string home = FuzzScratch::Get().Path("home");
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        OS_LogSwitchSource* switches = OS_SetLogSwitchSource(nullptr);
        OS_LogSink* sink = OS_SetLogSink(nullptr);
        OS_SetLogSwitchSource(switches);
        OS_SetLogSink(sink);
        auto* made = new Platform();
        made->OS_GetCpuInfo().detected = 1;
        OS_SetLogSwitchSource(switches);
        OS_SetLogSink(sink);
        return made;
    }();
    return *os;
}

// Writes the bytes as the named file (its folders made).
inline void FuzzPutFile(const MOS_FileName& name, const uint8_t* data, size_t size)
{
    const std::string path = port::kernel::NativePath(OS_FullName(name));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Reads the input front to back: a byte, a little-endian word, or a span of the rest.
class FuzzBytes
{
public:
    FuzzBytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Pos < m_Size ? m_Data[m_Pos++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
    // Up to n bytes.
    std::vector<uint8_t> Take(size_t n)
    {
        n = std::min(n, m_Size - m_Pos);
        std::vector<uint8_t> out(m_Data + m_Pos, m_Data + m_Pos + n);
        m_Pos += n;
        return out;
    }
    std::vector<uint8_t> Rest() { return Take(m_Size - m_Pos); }
    size_t Left() const { return m_Size - m_Pos; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};
