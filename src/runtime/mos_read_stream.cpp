/*
 * Reads and writes integers and strings on top of the raw byte calls that derived streams supply.
 * Values are taken apart and put together byte by byte, lowest first, so the stored form does not
 * depend on the machine's byte order. The readers return 0 on failure and assign their output only
 * after every byte has arrived; each writer mirrors its reader, so the two must change together.
 */
#include "runtime/mos_read_stream.h"

#include "base/mos_file_name.h"
#include "base/os_string_conversion.h"
#include "runtime/rtti_class.h"

RTTI_DEFINE_CLASS(MOS_ReadStream, "MOS_ReadStream", RTTI_Node)
RTTI_DEFINE_CLASS(MOS_WriteStream, "MOS_WriteStream", RTTI_Node)

// ---- MOS_ReadStream ----

MOS_ReadStream::MOS_ReadStream()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_ReadStream::~MOS_ReadStream()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int MOS_ReadStream::File_Read(std::u16string& text)
{
    uint8_t head[4];
    if (!File_ReadBytes(head, 4)) return 0;
    const uint32_t count =
        uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    const uint32_t left = File_GetBytesLeft();
    std::vector<uint8_t> units;
    // The limit keeps count * 2 within 32 bits, and the check against the bytes left comes before
    // the allocation: a count of 5 needs 10 bytes, so with 8 left it fails here.
    bool ok = count < (1u << 29) && uint64_t(count) * 2 <= left;
    if (ok)
    {
        units.resize(size_t(count) * 2);
        // An empty string has no units to fetch, so it succeeds without a second read.
        ok = count == 0 || File_ReadBytes(units.data(), count * 2);
    }
    else
    {
        // Consume what is left so that the stream fails as a short read would.
        std::vector<uint8_t> rest(size_t(left) + 1);
        File_ReadBytes(rest.data(), left + 1);
    }
    if (!ok)
    {
        RTTI_Class* cls = MOS_ReadStream::GetStaticClass();
        cls->Class_Error("MOS_ReadStream::File_Read", MOS_StringTemp(u"illegal string (1)"), GetClass());
        return 0;
    }
    // The caller's string is untouched up to here, so a failed read leaves its old text.
    text.resize(count);
    for (uint32_t i = 0; i < count; ++i) text[i] = char16_t(units[2 * i] | units[2 * i + 1] << 8);
    return 1;
}

int MOS_ReadStream::File_ReadU32(uint32_t& value)
{
    uint8_t b[4];
    if (!File_ReadBytes(b, 4)) return 0;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return 1;
}

int MOS_ReadStream::File_ReadU64(uint64_t& value)
{
    uint32_t low = 0, high = 0;
    if (!File_ReadU32(low) || !File_ReadU32(high)) return 0;
    // The low half comes first in the stream: the bytes 01 00 00 00 02 00 00 00 give
    // 0x0000000200000001. The cast must come before the shift, since a 32-bit value cannot be
    // shifted by 32.
    value = uint64_t(high) << 32 | low;
    return 1;
}

int MOS_ReadStream::File_ReadFileName(MOS_FileName& name)
{
    std::u16string text;
    if (!File_Read(text)) return 0;
    name.FileName_Set(OS_ToTemp(text));
    return 1;
}

// ---- MOS_WriteStream ----

MOS_WriteStream::MOS_WriteStream()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

MOS_WriteStream::~MOS_WriteStream()
{
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void MOS_WriteStream::File_WriteString(std::u16string_view text)
{
    // The count is in UTF-16 units, not bytes or characters: a surrogate pair counts as two and
    // takes four bytes.
    const uint32_t count = uint32_t(text.size());
    uint8_t head[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    File_WriteBytes(head, 4);
    uint8_t pair[2];
    for (char16_t c : text)
    {
        pair[0] = uint8_t(c);
        pair[1] = uint8_t(c >> 8);
        File_WriteBytes(pair, 2);
    }
}

void MOS_WriteStream::File_WriteU32(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    File_WriteBytes(b, 4);
}

void MOS_WriteStream::File_WriteU64(uint64_t value)
{
    File_WriteU32(uint32_t(value));
    File_WriteU32(uint32_t(value >> 32));
}
