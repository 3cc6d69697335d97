/*
 * Fills an in-memory byte stream from a file or an array and hands the bytes out in order. Both
 * ways of opening close the stream first, so no position, error or name of an earlier source
 * survives. After a short read the error flag makes later reads fail until the stream is opened or
 * closed again.
 */
#include "files/mos_read_file.h"

#include "files/mos_file.h"

#include <cstring>

int32_t MOS_ReadFile::ReadFile_Open(MOS_FileName& name, int32_t)
{
    ReadFile_Close();
    const MOS_StringT<24, 1>& full = name.FileName_GetFullName();
    if (!MOS_File::File_ReadContent(
            MOS_StringTemp(full.StringMemory_GetText(), full.StringMemory_GetLength()), m_Bytes) ||
        m_Bytes.empty() || m_Bytes.size() > 0xFFFFFFFFu)
    {
        ReadFile_Close();
        return 0;
    }
    m_Length = uint32_t(m_Bytes.size());
    m_Name = full;
    return 1;
}

bool MOS_ReadFile::ReadFile_OpenFromArray(const std::vector<uint8_t>& bytes)
{
    return ReadFile_OpenFromArray(bytes.data(), bytes.size());
}

bool MOS_ReadFile::ReadFile_OpenFromArray(const uint8_t* bytes, size_t count)
{
    ReadFile_Close();
    if (count > 0xFFFFFFFFu) count = 0xFFFFFFFFu;
    if (count) m_Bytes.assign(bytes, bytes + count);
    m_Length = uint32_t(count);
    return true;
}

void MOS_ReadFile::ReadFile_Close()
{
    m_Bytes.clear();
    m_Bytes.shrink_to_fit();
    m_Position = 0;
    m_Length = 0;
    m_Error = 0;
    m_Name.StringMemory_ClearWide();
}

int32_t MOS_ReadFile::ReadFile_ReadBytes(void* destination, uint32_t count)
{
    if (m_Error) return 0;
    const uint32_t left = ReadFile_GetBytesLeft();
    const uint32_t n = count < left ? count : left;
    if (n) std::memcpy(destination, m_Bytes.data() + m_Position, n);
    m_Position += n;
    // With 3 bytes left and a count of 4, the 3 are copied, the position reaches the limit and the
    // call still returns 0.
    if (n < count)
    {
        m_Error = 1;
        return 0;
    }
    return 1;
}
