// The binary serialisation streams: multi-byte values are little-endian without padding; a string is
// a u32 count of UTF-16 units followed by the units; a file name is stored as the string of its full
// text. files/mos_stream.h holds the streams on files and byte arrays. A stream object is used by
// one thread at a time.
#pragma once

#include "runtime/rtti_node.h"

#include <cstdint>
#include <string>
#include <string_view>

class MOS_FileName;

// Little-endian values in a byte buffer.
inline uint32_t MOS_LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t MOS_LoadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
inline void MOS_StoreU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

class MOS_ReadStream : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_ReadStream)

public:
    MOS_ReadStream();
    ~MOS_ReadStream() override;

    // 1 when all count bytes were copied; 0 otherwise, and every later read fails too.
    virtual int File_ReadBytes(void* destination, uint32_t count) = 0;
    // Bytes that can still be read; 0 once the stream has failed. Lets readers check counts before
    // allocating.
    virtual uint32_t File_GetBytesLeft() const = 0;

    // A string; a count larger than the bytes left fails without growing the string.
    int File_Read(std::u16string& text);
    int File_ReadFileName(MOS_FileName& name);
    // Little-endian integers; 0 on a short read.
    int File_ReadU32(uint32_t& value);
    int File_ReadU64(uint64_t& value);
};

class MOS_WriteStream : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_WriteStream)

public:
    MOS_WriteStream();
    ~MOS_WriteStream() override;

    virtual void File_WriteBytes(const void* source, uint32_t count) = 0;
    void File_WriteString(std::u16string_view text);
    void File_WriteU32(uint32_t value);
    void File_WriteU64(uint64_t value);
};
