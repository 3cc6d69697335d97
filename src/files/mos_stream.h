// Binary serialisation streams. Multi-byte values are little-endian without padding; a string is a
// u32 count of UTF-16 units followed by the units; a file name is stored as the string of its full
// text. MOS_ReadFile reads a whole file (or a byte array) into memory once and serves reads from
// it; MOS_WriteFile collects writes in a 64 KB buffer and can end the file in a CRC-32 trailer.
// A stream object is used by one thread at a time.
#pragma once

#include "files/mos_file.h"
#include "runtime/mos_read_stream.h"

#include <cstdint>
#include <string>
#include <vector>

class MOS_ReadFile : public MOS_ReadStream
{
    RTTI_DECLARE_CLASS(MOS_ReadFile)

public:
    MOS_ReadFile();
    ~MOS_ReadFile() override;

    // Reads the whole file (file system or pack); with checkCrc the trailer is checked and never
    // delivered. 1 when the data is ready.
    int ReadFile_Open(const MOS_FileName& name, int checkCrc);
    int ReadFile_SetData(const std::vector<uint8_t>& bytes);
    void ReadFile_Clear();

    int File_ReadBytes(void* destination, uint32_t count) override;
    uint32_t File_GetBytesLeft() const override;

    bool ReadFile_HasFailed() const { return m_Error != 0; }
    int32_t ReadFile_GetPosition() const { return m_Position; }
    // For readers that peek at or decode the bytes in place, or skip over some: the data from its
    // start, the readable count, and a new read position (at most the limit; a failure stays).
    const uint8_t* ReadFile_GetData() const { return m_Data.data(); }
    uint32_t ReadFile_GetLimit() const { return m_Limit; }
    void ReadFile_SetPosition(uint32_t position)
    {
        m_Position = int32_t(position < m_Limit ? position : m_Limit);
    }

private:
    uint32_t m_Error = 0;
    std::vector<uint8_t> m_Data;
    int32_t m_Position = 0;
    uint32_t m_Limit = 0;
    std::u16string m_Name;
};

class MOS_WriteFile : public MOS_WriteStream
{
    RTTI_DECLARE_CLASS(MOS_WriteFile)

public:
    static constexpr uint32_t kBufferSize = 65536;

    // Opens the file for writing at once; a failed open shows in the result of the close. With
    // commit the close writes the data through to the disk before it reports success.
    MOS_WriteFile(const MOS_FileName& name, int checksum, int commit = 0);
    // Closes when that was not done.
    ~MOS_WriteFile() override;

    void File_WriteBytes(const void* source, uint32_t count) override;
    void WriteFile_Flush();
    // 1 when every write, the trailer and the close succeeded.
    int WriteFile_Close();

private:
    uint32_t m_Checksum;
    uint32_t m_Commit;
    MOS_File m_File;
    int32_t m_Error = 0;
    std::vector<uint8_t> m_Buffer;
    uint32_t m_Pending = 0;
    uint32_t m_Crc = 0xFFFFFFFFu;
};
