// Helpers of the file tests: a private folder, names in it, raw file access and log searches.
#pragma once

#include "files/mos_file.h"
#include "platform/os_windows.h"
#include "support/log_capture.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class FilesTempDir
{
public:
    FilesTempDir()
    {
        static int counter = 0;
        m_Path = std::filesystem::temp_directory_path() /
                 ("files_test_" + std::to_string(std::random_device{}()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(m_Path);
    }
    ~FilesTempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_Path, ec);
    }
    FilesTempDir(const FilesTempDir&) = delete;
    FilesTempDir& operator=(const FilesTempDir&) = delete;

    std::string Path(const std::string& name) const { return (m_Path / name).string(); }
    MOS_FileName Name(const std::string& name) const
    {
        const std::string p = Path(name);
        return MOS_MakeFileName(OS_ToTemp(std::u16string(p.begin(), p.end())));
    }
    const std::filesystem::path& Folder() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// Runs the scope with the process's current folder set to a folder.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::filesystem::path& folder) : m_Previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_Previous); }

private:
    std::filesystem::path m_Previous;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline bool Logged(const LogCapture& log, const std::string& part)
{
    for (const std::string& line : log.m_Lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

inline MOS_FileName Plain(const char* text)
{
    return MOS_FileName(text);
}
