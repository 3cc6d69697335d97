// Byte-span streams for the tests of the binary readers.
#pragma once

#include "files/mos_stream.h"

#include <cstring>
#include <vector>

class TestReadStream : public MOS_ReadStream
{
public:
    explicit TestReadStream(std::vector<unsigned char> bytes) : data(std::move(bytes)) {}

    int File_ReadBytes(void* destination, uint32_t count) override
    {
        // One short read fails the stream for good: later calls copy nothing and return 0.
        if (failed) return 0;
        const size_t left = data.size() - position;
        const size_t n = count < left ? count : left;
        // A short read still hands over what is there: with 3 bytes left and 4 asked for, 3 are
        // copied, the position moves to the end and the result is 0. The test for n avoids a
        // memcpy from an empty vector's pointer, which may be null.
        if (n) std::memcpy(destination, data.data() + position, n);
        position += n;
        if (n < count) failed = true;
        return failed ? 0 : 1;
    }
    uint32_t File_GetBytesLeft() const override
    {
        return failed ? 0 : static_cast<uint32_t>(data.size() - position);
    }

    std::vector<unsigned char> data;
    size_t position = 0;
    bool failed = false;
};

class TestWriteStream : public MOS_WriteStream
{
public:
    void File_WriteBytes(const void* source, uint32_t count) override
    {
        const auto* p = static_cast<const unsigned char*>(source);
        data.insert(data.end(), p, p + count);
    }

    std::vector<unsigned char> data;
};

// Appends values as stored in memory (little-endian).
template <class T> void Append(std::vector<unsigned char>& out, const T& value)
{
    // Copies the raw object bytes, padding included, so T should be a plain value without
    // pointers.
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}
