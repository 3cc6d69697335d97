#include "files/mos_file.h"

#include <filesystem>

namespace
{
// The name as a UTF-8 path; "\" separators become "/".
std::string FileNameToPath(const MOS_StringTemp& nameT)
{
    std::u16string_view name(nameT.m_Text, size_t(nameT.m_Length));
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i)
    {
        uint32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        }
        if (c == '\\') c = '/';
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
} // namespace

MOS_FileBase::~MOS_FileBase()
{
    File_Close();
}

int32_t MOS_FileBase::File_OpenForRead(const MOS_StringTemp& fileName, uint32_t, int64_t position,
                                       int64_t size)
{
    File_Close();
    std::error_code ec;
    std::string path = FileNameToPath(fileName);
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    int64_t total = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) total = std::ftell(f);
    if (total < 0 || position < 0 || position > total || std::fseek(f, long(position), SEEK_SET) != 0)
    {
        std::fclose(f);
        return 0;
    }
    m_handle = f;
    m_size = (size < 0 || position + size > total) ? total - position : size;
    m_left = m_size;
    m_writing = false;
    return 1;
}

int32_t MOS_FileBase::File_OpenForWrite(const MOS_StringTemp& fileName, uint32_t)
{
    File_Close();
    std::string path = FileNameToPath(fileName);
    if (path.empty()) return 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    m_handle = f;
    m_size = 0;
    m_left = 0;
    m_writing = true;
    return 1;
}

bool MOS_FileBase::File_Close()
{
    if (!m_handle) return true;
    const bool ok = std::fclose(m_handle) == 0;
    m_handle = nullptr;
    m_size = 0;
    m_left = 0;
    m_writing = false;
    return ok;
}

int32_t MOS_FileBase::File_Read_2(void* destination, size_t count, int32_t, size_t* read)
{
    if (read) *read = 0;
    if (!m_handle || m_writing || (!destination && count)) return 0;
    size_t want = count;
    if (int64_t(want) > m_left) want = size_t(m_left);
    size_t got = want ? std::fread(destination, 1, want, m_handle) : 0;
    m_left -= int64_t(got);
    if (read) *read = got;
    return got == count ? 1 : 0;
}

int32_t MOS_FileBase::File_Write(const void* data, size_t count, size_t* written)
{
    if (written) *written = 0;
    if (!m_handle || !m_writing || !data) return 0;
    if (count == 0) return 1;
    size_t done = std::fwrite(data, 1, count, m_handle);
    m_size += int64_t(done);
    if (written) *written = done;
    return done == count ? 1 : 0;
}

bool MOS_FileBase::File_Delete(const MOS_FileName& name, bool)
{
    std::error_code ec;
    const std::string path = FileNameToPath(MOS_FileName(name).FileName_GetFullName());
    if (path.empty() || std::filesystem::is_directory(path, ec)) return false;
    std::filesystem::remove(path, ec);
    return !ec;
}

bool MOS_FileBase::File_Rename(const MOS_FileName& sourceName, const MOS_FileName& destinationName,
                               bool replace)
{
    std::error_code ec;
    const std::string source = FileNameToPath(MOS_FileName(sourceName).FileName_GetFullName());
    const std::string target = FileNameToPath(MOS_FileName(destinationName).FileName_GetFullName());
    if (source.empty() || target.empty()) return false;
    if (!replace && std::filesystem::exists(target, ec)) return false;
    std::filesystem::rename(source, target, ec);
    return !ec;
}

MOS_File::~MOS_File() = default;

int32_t MOS_File::File_ReadContent(const MOS_StringTemp& fileName, std::vector<uint8_t>& bytes, uint32_t,
                                   uint32_t)
{
    MOS_File file;
    if (!file.File_OpenForRead(fileName, 1)) return 0;
    int64_t size = file.File_GetSize();
    if (size < 0 || uint64_t(size) > SIZE_MAX / 2) return 0;
    bytes.resize(size_t(size));
    size_t got = 0;
    if (!file.File_Read_2(bytes.data(), bytes.size(), 1, &got) || got != bytes.size())
    {
        bytes.clear();
        return 0;
    }
    return 1;
}

int32_t MOS_File::File_Exists(const MOS_StringTemp& fileName)
{
    std::error_code ec;
    std::string path = FileNameToPath(fileName);
    return !path.empty() && std::filesystem::is_regular_file(path, ec) ? 1 : 0;
}

int64_t MOS_File::File_GetFileSize(const MOS_StringTemp& fileName, int64_t defaultSize)
{
    std::error_code ec;
    std::string path = FileNameToPath(fileName);
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return defaultSize;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? defaultSize : int64_t(size);
}
