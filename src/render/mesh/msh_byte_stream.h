// Read and write streams over bytes in memory, for the mesh, skeleton and animation files, which are
// read whole and parsed from memory. Bytes given back with Stream_Unread are read again first.
#pragma once

#include "files/mos_stream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class MSH_ByteReadStream : public MOS_ReadStream
{
public:
    MSH_ByteReadStream(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    int File_ReadBytes(void* destination, uint32_t count) override
    {
        if (m_Failed) return 0;
        uint8_t* out = static_cast<uint8_t*>(destination);
        while (count && !m_Pending.empty())
        {
            *out++ = m_Pending.back();
            m_Pending.pop_back();
            --count;
        }
        if (count > m_Size - m_Position)
        {
            m_Failed = true;
            return 0;
        }
        if (count) std::memcpy(out, m_Data + m_Position, count);
        m_Position += count;
        return 1;
    }
    uint32_t File_GetBytesLeft() const override
    {
        if (m_Failed) return 0;
        const size_t left = m_Size - m_Position + m_Pending.size();
        return left > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(left);
    }
    // Gives bytes back: the next reads answer them first.
    void Stream_Unread(const void* bytes, uint32_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        for (uint32_t i = count; i-- > 0;) m_Pending.push_back(p[i]);
    }
    bool Stream_HasFailed() const { return m_Failed; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
    std::vector<uint8_t> m_Pending; // last byte first
};

class MSH_ByteWriteStream : public MOS_WriteStream
{
public:
    void File_WriteBytes(const void* source, uint32_t count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(source);
        m_Bytes.insert(m_Bytes.end(), p, p + count);
    }
    std::vector<uint8_t> m_Bytes;
};

// A counted UTF-16 string: a 32-bit unit count, then the units. False when the count exceeds the data.
inline bool MSH_ReadString(MOS_ReadStream& stream, std::u16string& out)
{
    uint32_t length = 0;
    if (!stream.File_ReadBytes(&length, 4)) return false;
    if (static_cast<uint64_t>(length) * 2 > stream.File_GetBytesLeft()) return false;
    out.resize(length);
    return length == 0 || stream.File_ReadBytes(out.data(), length * 2);
}

inline void MSH_WriteString(MOS_WriteStream& stream, const std::u16string& text)
{
    const uint32_t length = static_cast<uint32_t>(text.size());
    stream.File_WriteBytes(&length, 4);
    if (length) stream.File_WriteBytes(text.data(), length * 2);
}
