// Test helper: the 128 bytes that open a DDS file (magic and header), for files built in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dds_test
{

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// fourCC null: no fourCC (the caller sets the bit masks). depth 0 is a flat picture.
inline std::vector<uint8_t> DdsHeader(uint32_t w, uint32_t h, const char* fourCC, uint32_t depth = 0,
                                      bool cube = false, uint32_t mipCount = 3)
{
    std::vector<uint8_t> b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    Put32(b, 8, 0x1007);
    Put32(b, 12, h);
    Put32(b, 16, w);
    Put32(b, 20, 8);
    Put32(b, 24, depth);
    Put32(b, 28, mipCount);
    Put32(b, 76, 32);
    if (fourCC)
    {
        Put32(b, 80, 4);
        std::memcpy(b.data() + 84, fourCC, 4);
    }
    Put32(b, 108, 0x1000);
    if (cube) Put32(b, 112, 0x200);
    return b;
}

} // namespace dds_test
