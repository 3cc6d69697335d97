// CRC-32 of stored files and their 4-byte trailers, and the text that mixes cached file names.
// The CRC uses the reflected polynomial 0xEDB88320, starts at 0xFFFFFFFF and is not inverted at
// the end (the complement of zlib's crc32 of the same bytes).
#pragma once

#include "runtime/rtti_node.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MOS_FileName;

class MOS_FileCRC : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_FileCRC)

public:
    static constexpr uint32_t kInitial = 0xFFFFFFFFu;

    // CRC of length bytes from the initial value. Thread-safe.
    static uint32_t FileCRC_Compute(const void* bytes, size_t length)
    {
        return FileCRC_Update(bytes, length, kInitial);
    }
    // Continues a CRC over further bytes. Thread-safe.
    static uint32_t FileCRC_Update(const void* bytes, size_t length, uint32_t running);

    // Appends the trailer (CRC of the whole content) to a file on disk. A relative name is taken
    // from the current folder, for reading and for appending alike. False when the file cannot be
    // read, opened or the trailer not written completely.
    static bool FileCRC_AppendCheckSum(const MOS_FileName& name);
    // Checks the trailer at the end of an array (the array keeps it).
    static bool FileCRC_ValidateCheckSum(const std::vector<uint8_t>& bytes);
    // Reads a file or a window of it (found like MOS_File finds names) and checks its trailer;
    // bytes, when given, receive the content with the trailer.
    static bool FileCRC_ValidateCheckSum(const MOS_FileName& name, std::vector<uint8_t>* bytes,
                                         uint32_t offset, uint32_t size);
};

// The 64-character mixing text of cached file names.
const char* MOS_GetNameMixText();
// Adds the little-endian word at position index mod 60 of the mixing text to the accumulator.
void MOS_MixNameWord(uint32_t index, uint32_t& accumulator);
