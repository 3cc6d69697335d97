/*
 * Reads serialised data from a byte array held in memory and writes it through a buffer to a file.
 * On the reading side one error flag makes a failure last until the stream is opened, filled or
 * cleared again. On the writing side the buffer, the running checksum and the error flag are
 * shared by write, flush and close, and only the close reports whether all went well.
 */
#include "files/mos_stream.h"

#include "base/mos_file_name.h"
#include "files/mos_file_crc.h"
#include "platform/os_windows.h"

#include <algorithm>
#include <cstring>

RTTI_DEFINE_CLASS(MOS_ReadFile, "MOS_ReadFile", MOS_ReadStream)
RTTI_DEFINE_CLASS(MOS_WriteFile, "MOS_WriteFile", MOS_WriteStream)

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
        // The last 4 bytes are the checksum trailer: a 100-byte file gives a limit of 96, and a
        // file under 4 bytes gives 0.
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
    // The position never passes the limit, because reads advance by at most left and
    // ReadFile_SetPosition clamps, so this cannot wrap.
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
    // After a failed open, writes still pass through the buffer, but m_Error keeps them from the
    // file.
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
        // A full buffer is drained only when more bytes arrive. A first write of 70000 bytes
        // copies 65536, drains them and leaves 4464 pending.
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

// Hands the pending bytes to m_File without forcing them to the disk. Resetting m_Pending keeps
// them from entering the checksum or the file twice.
void MOS_WriteFile::WriteFile_Flush()
{
    if (m_Checksum) m_Crc = MOS_FileCRC::FileCRC_Update(m_Buffer.data(), m_Pending, m_Crc);
    if (!m_Error && m_Pending && !m_File.File_Write(m_Buffer.data(), m_Pending, nullptr)) m_Error = 1;
    m_Pending = 0;
}

// The order matters: the flush completes m_Crc, the trailer follows the last data byte, and the
// commit covers both before the file closes. The emptied buffer marks the stream as closed, so
// later writes are ignored.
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
