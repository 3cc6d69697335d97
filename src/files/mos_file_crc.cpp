#include "files/mos_file_crc.h"

#include "base/mos_file_name.h"
#include "files/mos_file.h"
#include "files/mos_file_constants.h"
#include "files/mos_stream.h"

#include <array>
#include <cstring>
#include <string>

RTTI_DEFINE_CLASS(MOS_FileCRC, "MOS_FileCRC", RTTI_Node)

namespace
{
// Sixteen tables: table 0 is the common byte table, table k advances a byte by k further zero bytes.
struct CrcTables
{
    std::array<std::array<uint32_t, 256>, 16> t;
    constexpr CrcTables() : t()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 16; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};
constexpr CrcTables kTables;

void LogError(const char* method, const char16_t* text)
{
    MOS_FileCRC::GetStaticClass()->Class_Error(method, MOS_StringTemp(text));
}
} // namespace

uint32_t MOS_FileCRC::FileCRC_Update(const void* bytes, size_t length, uint32_t crc)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const auto& t = kTables.t;
    while (length >= 16)
    {
        const uint32_t a = MOS_LoadU32(p) ^ crc, b = MOS_LoadU32(p + 4), c = MOS_LoadU32(p + 8),
                       d = MOS_LoadU32(p + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        p += 16;
        length -= 16;
    }
    while (length--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

bool MOS_FileCRC::FileCRC_AppendCheckSum(const MOS_FileName& name)
{
    // Reading and appending both act on the file in the file system, resolved once.
    const MOS_FileName file = name.FileName_MakeAbsolute(1);
    std::vector<uint8_t> content;
    if (!MOS_FileBase::File_ReadContentInFileSystem(file, content))
    {
        LogError("MOS_FileCRC::FileCRC_AppendCheckSum", u"FileCRC_AppendCheckSum() error reading data.");
        return false;
    }
    const uint32_t crc = FileCRC_Compute(content.data(), content.size());
    MOS_FileBase out;
    if (!out.File_OpenForAppend(file, MOS_FileBase::FLAG_BINARY))
    {
        LogError("MOS_FileCRC::FileCRC_AppendCheckSum", u"FileCRC_AppendCheckSum() error opening file.");
        return false;
    }
    const uint8_t trailer[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
    const bool written = out.File_Write(trailer, 4, nullptr);
    const bool closed = out.File_Close();
    if (!written || !closed)
    {
        LogError("MOS_FileCRC::FileCRC_AppendCheckSum", u"FileCRC_AppendCheckSum() error writing checksum.");
        return false;
    }
    return true;
}

bool MOS_FileCRC::FileCRC_ValidateCheckSum(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() <= 3)
    {
        LogError("MOS_FileCRC::FileCRC_ValidateCheckSum",
                 u"FileCRC_ValidateCheckSum() too small to hold checksum.");
        return false;
    }
    const size_t n = bytes.size() - 4;
    if (MOS_LoadU32(bytes.data() + n) == FileCRC_Compute(bytes.data(), n)) return true;
    LogError("MOS_FileCRC::FileCRC_ValidateCheckSum", u"FileCRC_ValidateCheckSum() checksum is wrong.");
    return false;
}

bool MOS_FileCRC::FileCRC_ValidateCheckSum(const MOS_FileName& name, std::vector<uint8_t>* bytes,
                                           uint32_t offset, uint32_t size)
{
    std::vector<uint8_t> local;
    std::vector<uint8_t>& content = bytes ? *bytes : local;
    if (!MOS_File::File_ReadContent(name, content, offset, size))
    {
        LogError("MOS_FileCRC::FileCRC_ValidateCheckSum",
                 u"FileCRC_ValidateCheckSum(0) content could not be read.");
        return false;
    }
    return FileCRC_ValidateCheckSum(content);
}

const char* MOS_GetNameMixText()
{
    return MOS_FileConstants::kNameMixText;
}

void MOS_MixNameWord(uint32_t index, uint32_t& accumulator)
{
    constexpr uint32_t length = sizeof(MOS_FileConstants::kNameMixText) - 1;
    accumulator +=
        MOS_LoadU32(reinterpret_cast<const uint8_t*>(MOS_FileConstants::kNameMixText) + index % (length - 4));
}
