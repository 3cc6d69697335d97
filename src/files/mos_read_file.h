// Read stream over a byte array in memory: the bytes, a read position, a limit, an error flag and
// the source's name.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_string.h"

#include <cstdint>
#include <vector>

class MOS_ReadFile
{
public:
    // Reads the whole file into the stream; 0 for a missing or empty file. The checksum flag is
    // not supported yet and must be 0.
    int32_t ReadFile_Open(MOS_FileName& name, int32_t checksum);
    // Takes a copy of the bytes; position 0, name cleared.
    bool ReadFile_OpenFromArray(const std::vector<uint8_t>& bytes);
    bool ReadFile_OpenFromArray(const uint8_t* bytes, size_t count);
    // Position 0, error flag clear, bytes released, name emptied.
    void ReadFile_Close();
    // 1 when all count bytes were copied. At the limit the bytes before it are copied, the error
    // flag is set and the result is 0; with the flag set the result is 0 at once.
    int32_t ReadFile_ReadBytes(void* destination, uint32_t count);

    const uint8_t* ReadFile_GetData() const { return m_Bytes.data(); }
    uint32_t ReadFile_GetBytesLeft() const { return m_Position < m_Length ? m_Length - m_Position : 0; }

    std::vector<uint8_t> m_Bytes;
    uint32_t m_Position = 0;
    uint32_t m_Length = 0;
    int32_t m_Error = 0;
    MOS_StringT<24, 1> m_Name;
};
