// Binary serialisation streams: the raw byte operations that every reader and writer works through.
// Multi-byte values are little-endian, without padding.
#pragma once

#include <cstdint>

class MOS_ReadStream
{
public:
    virtual ~MOS_ReadStream() = default;
    // 1 when all count bytes were copied; 0 otherwise, and every later read fails too.
    virtual int File_ReadBytes(void* destination, uint32_t count) = 0;
    // Bytes that can still be read; 0 once the stream has failed. Lets readers check counts before
    // allocating.
    virtual uint32_t File_GetBytesLeft() const = 0;
};

class MOS_WriteStream
{
public:
    virtual ~MOS_WriteStream() = default;
    virtual void File_WriteBytes(const void* source, uint32_t count) = 0;
};
