#include "files/mos_stream.h"

#include "base/mos_file_name.h"
#include "files/mos_file_crc.h"
#include "platform/os_windows.h"

#include <algorithm>
#include <cstring>

RTTI_DEFINE_CLASS(MOS_ReadStream, "MOS_ReadStream", RTTI_Node)
RTTI_DEFINE_CLASS(MOS_WriteStream, "MOS_WriteStream", RTTI_Node)
RTTI_DEFINE_CLASS(MOS_ReadFile, "MOS_ReadFile", MOS_ReadStream)
RTTI_DEFINE_CLASS(MOS_WriteFile, "MOS_WriteFile", MOS_WriteStream)

// ---- MOS_ReadStream ----

MOS_ReadStream::MOS_ReadStream()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_ReadStream::~MOS_ReadStream()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int MOS_ReadStream::File_Read(std::u16string& text)
{
    uint8_t head[4];
    if (!File_ReadBytes(head, 4)) return 0;
    const uint32_t count =
        uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    const uint32_t left = File_GetBytesLeft();
    std::vector<uint8_t> units;
    bool ok = count < (1u << 29) && uint64_t(count) * 2 <= left;
    if (ok)
    {
        units.resize(size_t(count) * 2);
        ok = count == 0 || File_ReadBytes(units.data(), count * 2);
    }
    else
    {
        // Consume what is left so that the stream fails as a short read would.
        std::vector<uint8_t> rest(size_t(left) + 1);
        File_ReadBytes(rest.data(), left + 1);
    }
    if (!ok)
    {
        RTTI_Class* cls = MOS_ReadStream::GetStaticClass();
        if (cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, GetClass()))
            cls->Class_Log(RTTI_Class::LOG_ERROR, "MOS_ReadStream::File_Read",
                           MOS_StringTemp(u"illegal string (1)"));
        return 0;
    }
    text.resize(count);
    for (uint32_t i = 0; i < count; ++i) text[i] = char16_t(units[2 * i] | units[2 * i + 1] << 8);
    return 1;
}

int MOS_ReadStream::File_ReadU32(uint32_t& value)
{
    uint8_t b[4];
    if (!File_ReadBytes(b, 4)) return 0;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return 1;
}

int MOS_ReadStream::File_ReadU64(uint64_t& value)
{
    uint32_t low = 0, high = 0;
    if (!File_ReadU32(low) || !File_ReadU32(high)) return 0;
    value = uint64_t(high) << 32 | low;
    return 1;
}

int MOS_ReadStream::File_ReadFileName(MOS_FileName& name)
{
    std::u16string text;
    if (!File_Read(text)) return 0;
    name.FileName_Set(OS_ToTemp(text));
    return 1;
}

// ---- MOS_WriteStream ----

MOS_WriteStream::MOS_WriteStream()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_WriteStream::~MOS_WriteStream()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void MOS_WriteStream::File_WriteString(std::u16string_view text)
{
    const uint32_t count = uint32_t(text.size());
    uint8_t head[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    File_WriteBytes(head, 4);
    uint8_t pair[2];
    for (char16_t c : text)
    {
        pair[0] = uint8_t(c);
        pair[1] = uint8_t(c >> 8);
        File_WriteBytes(pair, 2);
    }
}

void MOS_WriteStream::File_WriteU32(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    File_WriteBytes(b, 4);
}

void MOS_WriteStream::File_WriteU64(uint64_t value)
{
    File_WriteU32(uint32_t(value));
    File_WriteU32(uint32_t(value >> 32));
}

// ---- MOS_ReadFile ----

MOS_ReadFile::MOS_ReadFile()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_ReadFile::~MOS_ReadFile()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int MOS_ReadFile::ReadFile_Open(const MOS_FileName& name, int checkCrc)
{
    MOS_FileName copy(name);
    m_Name = OS_ToStd(copy.FileName_GetFullName());
    m_Position = 0;
    m_Limit = 0;
    m_Error = 0;
    if (!MOS_File::File_ReadContent(name, m_Data, 0, MOS_FileBase::kInvalidSize) || m_Data.empty())
    {
        m_Data.clear();
        m_Error = 1;
        return 0;
    }
    m_Limit = uint32_t(m_Data.size());
    if (checkCrc)
    {
        m_Error = MOS_FileCRC::FileCRC_ValidateCheckSum(m_Data) ? 0 : 1;
        m_Limit = m_Limit >= 4 ? m_Limit - 4 : 0;
    }
    return m_Error == 0 ? 1 : 0;
}

int MOS_ReadFile::ReadFile_SetData(const std::vector<uint8_t>& bytes)
{
    m_Name.clear();
    m_Position = 0;
    m_Data = bytes;
    m_Limit = uint32_t(m_Data.size());
    m_Error = 0;
    return 1;
}

void MOS_ReadFile::ReadFile_Clear()
{
    m_Position = 0;
    m_Limit = 0;
    m_Error = 0;
    m_Data = {};
    m_Name.clear();
}

int MOS_ReadFile::File_ReadBytes(void* destination, uint32_t count)
{
    if (m_Error) return 0;
    const uint32_t left = m_Limit - uint32_t(m_Position);
    const uint32_t n = std::min(left, count);
    if (n) std::memcpy(destination, m_Data.data() + m_Position, n);
    m_Position += int32_t(n);
    if (n < count)
    {
        m_Error = 1;
        return 0;
    }
    return 1;
}

uint32_t MOS_ReadFile::File_GetBytesLeft() const
{
    return m_Error ? 0 : m_Limit - uint32_t(m_Position);
}

// ---- MOS_WriteFile ----

MOS_WriteFile::MOS_WriteFile(const MOS_FileName& name, int checksum, int commit)
    : m_Checksum(checksum ? 1 : 0), m_Commit(commit ? 1 : 0)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    m_Buffer.resize(kBufferSize);
    const uint32_t flags = MOS_FileBase::FLAG_BINARY | MOS_FileBase::FLAG_NO_POSITION_CHECK |
                           (m_Commit ? MOS_FileBase::FLAG_COMMIT : 0u);
    if (!m_File.File_OpenForWrite(name, flags)) m_Error = 1;
}

MOS_WriteFile::~MOS_WriteFile()
{
    WriteFile_Close();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void MOS_WriteFile::File_WriteBytes(const void* source, uint32_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(source);
    if (m_Buffer.empty()) return; // closed
    while (count > 0)
    {
        if (m_Pending == kBufferSize)
        {
            if (m_Checksum) m_Crc = MOS_FileCRC::FileCRC_Update(m_Buffer.data(), m_Pending, m_Crc);
            if (!m_Error && !m_File.File_Write(m_Buffer.data(), m_Pending, nullptr)) m_Error = 1;
            m_Pending = 0;
        }
        const uint32_t n = std::min(count, kBufferSize - m_Pending);
        std::memcpy(m_Buffer.data() + m_Pending, p, n);
        m_Pending += n;
        p += n;
        count -= n;
    }
}

void MOS_WriteFile::WriteFile_Flush()
{
    if (m_Checksum) m_Crc = MOS_FileCRC::FileCRC_Update(m_Buffer.data(), m_Pending, m_Crc);
    if (!m_Error && m_Pending && !m_File.File_Write(m_Buffer.data(), m_Pending, nullptr)) m_Error = 1;
    m_Pending = 0;
}

int MOS_WriteFile::WriteFile_Close()
{
    if (!m_Buffer.empty()) WriteFile_Flush();
    if (m_File.File_IsOpen())
    {
        if (m_Checksum)
        {
            const uint8_t trailer[4] = {uint8_t(m_Crc), uint8_t(m_Crc >> 8), uint8_t(m_Crc >> 16),
                                        uint8_t(m_Crc >> 24)};
            if (!m_File.File_Write(trailer, 4, nullptr)) m_Error = 1;
        }
        if (m_Commit && !m_Error && !m_File.File_Flush()) m_Error = 1;
        if (!m_File.File_Close()) m_Error = 1;
    }
    m_Buffer = {};
    return m_Error == 0 ? 1 : 0;
}
