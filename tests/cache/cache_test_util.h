// Helpers of the cache tests: a platform object in a private home, little-endian index bytes.
#pragma once

#include "files/files_test_util.h"
#include "files/mos_file_crc.h"
#include "files/mos_shuffle.h"
#include "platform/os_windows.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The platform object (file times, clock) made inside a private home folder.
class CachePlatform
{
public:
    CachePlatform() : m_Home()
    {
        for (int i = 0; i < kFolders; ++i)
        {
            const char* value = std::getenv(kVariables[i]);
            m_Previous[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("HOME", m_Home.Path("").c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_Home.Path("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_Home.Path("config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", m_Home.Path("cache").c_str(), 1);
        // The platform object would answer the log switches and take the log while it lives;
        // the test program's switch table and sink stay in charge.
        OS_LogSwitchSource* switches = OS_SetLogSwitchSource(nullptr);
        OS_LogSink* sink = OS_SetLogSink(nullptr);
        OS_SetLogSwitchSource(switches);
        OS_SetLogSink(sink);
        m_Os = new OS_Windows();
        m_Os->OS_GetCpuInfo().detected = 1;
        OS_SetLogSwitchSource(switches);
        OS_SetLogSink(sink);
    }
    // The folders go with the home: the variables get their values back, so that later tests
    // (and the GL driver's shader cache) do not write into folders that no longer exist.
    ~CachePlatform()
    {
        delete m_Os;
        for (int i = 0; i < kFolders; ++i)
            if (m_Previous[i])
                ::setenv(kVariables[i], m_Previous[i]->c_str(), 1);
            else
                ::unsetenv(kVariables[i]);
    }

private:
    static constexpr int kFolders = 4;
    static constexpr const char* kVariables[kFolders] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                         "XDG_CACHE_HOME"};
    FilesTempDir m_Home;
    OS_Windows* m_Os;
    std::optional<std::string> m_Previous[kFolders];
};

struct IndexBytes
{
    std::vector<uint8_t> b;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void Str(const std::u16string& s)
    {
        U32(uint32_t(s.size()));
        for (char16_t c : s)
        {
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
        }
    }
    // A name as the index stores it.
    void Name(const std::u16string& s)
    {
        std::u16string out;
        Str(MOS_Shuffle::GetCacheInstance().Shuffle_Apply(out, s, 0, 0));
    }
    std::vector<uint8_t> WithTrailer() const
    {
        std::vector<uint8_t> out = b;
        const uint32_t crc = MOS_FileCRC::FileCRC_Compute(b.data(), b.size());
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(crc >> (8 * i)));
        return out;
    }
};

inline std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Whether the folder exists, each component of the path ("\" or "/" separated) matched without
// regard to case, as the file layer reaches it.
inline bool CacheTestFolderExists(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    const auto fold = [](std::string s)
    {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return s;
    };
    std::filesystem::path at("/");
    for (const auto& part : std::filesystem::path(path).relative_path())
    {
        if (part.empty()) continue;
        std::error_code ec;
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(at, ec))
            if (entry.is_directory() && fold(entry.path().filename().string()) == fold(part.string()))
            {
                at = entry.path();
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}
