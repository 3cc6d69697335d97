#include "files/mos_file_crypt.h"

#include "base/mat_rng_uniform.h"
#include "base/mos_file_name.h"
#include "files/mos_file.h"
#include "files/mos_file_constants.h"
#include "platform/os_windows.h"

#include <cstring>
#include <zlib.h>

RTTI_DEFINE_CLASS(MOS_FileCrypt, "MOS_FileCrypt", RTTI_Node)

namespace
{
const char kTags[3][9] = {"", "qx-64738", "qx-49152"};

bool HasTag(const uint8_t* bytes, size_t length, int type)
{
    return length >= MOS_FileCrypt::kTagLength &&
           std::memcmp(bytes, kTags[type], MOS_FileCrypt::kTagLength) == 0;
}

// Combines bytes with the key stream of the type (its own inverse).
void Combine(uint8_t* bytes, size_t length, int type)
{
    MAT_RNG_Uniform rng(MOS_FileConstants::kEnvelopeSeeds[type]);
    for (size_t i = 0; i < length; ++i) bytes[i] ^= uint8_t(rng.RNG_Uniform_Next());
}

void Log(int32_t level, const char* method, const std::u16string& text)
{
    MOS_FileCrypt::GetStaticClass()->Class_LogIfEnabled(level, method, OS_ToTemp(text));
}

} // namespace

int MOS_FileCrypt::FileCrypt_GetType(const std::vector<uint8_t>& bytes)
{
    for (int type = 1; type <= 2; ++type)
        if (HasTag(bytes.data(), bytes.size(), type)) return type;
    return 0;
}

int MOS_FileCrypt::FileCrypt_Decrypt(std::vector<uint8_t>& bytes, int mustBeEnveloped)
{
    const int type = FileCrypt_GetType(bytes);
    if (type == 0)
    {
        if (!mustBeEnveloped) return 1;
        Log(RTTI_Class::LOG_WARN, "MOS_FileCrypt::FileCrypt_Decrypt", u"corrupted file data");
        return 0;
    }
    // Move the bytes 8 places to the front while combining them.
    MAT_RNG_Uniform rng(MOS_FileConstants::kEnvelopeSeeds[type]);
    const size_t n = bytes.size() - kTagLength;
    for (size_t i = 0; i < n; ++i) bytes[i] = bytes[i + kTagLength] ^ uint8_t(rng.RNG_Uniform_Next());
    bytes.resize(n);
    if (type == 1) return 1;
    if (n < 4) return 0;
    const uint32_t length =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    // The length comes from the data: bound it by what the packed bytes can unpack to.
    if (length >= 0x80000000u || uint64_t(length) > uint64_t(n - 4) * kMaxInflateRatio + 64) return 0;
    std::vector<uint8_t> plain(length);
    uLongf out = length;
    // zlib wants a valid pointer also for an empty buffer.
    uint8_t dummy = 0;
    const int result = uncompress(length ? plain.data() : &dummy, &out, bytes.data() + 4, uLong(n - 4));
    if (result != Z_OK || out != length) return 0;
    bytes.swap(plain);
    return 1;
}

int MOS_FileCrypt::FileCrypt_Encrypt(std::vector<uint8_t>& bytes, int type)
{
    if (type < 0 || type > 2) return 0;
    if (type == 0) return 1;
    std::vector<uint8_t> out(kTagLength);
    std::memcpy(out.data(), kTags[type], kTagLength);
    if (type == 2)
    {
        if (bytes.size() >= 0x80000000u) return 0;
        uLongf packed = compressBound(uLong(bytes.size()));
        out.resize(kTagLength + 4 + packed);
        uint8_t dummy = 0;
        if (compress(out.data() + kTagLength + 4, &packed, bytes.empty() ? &dummy : bytes.data(),
                     uLong(bytes.size())) != Z_OK)
            return 0;
        out.resize(kTagLength + 4 + packed);
        for (int i = 0; i < 4; ++i) out[kTagLength + size_t(i)] = uint8_t(bytes.size() >> (8 * i));
    }
    else
        out.insert(out.end(), bytes.begin(), bytes.end());
    Combine(out.data() + kTagLength, out.size() - kTagLength, type);
    bytes.swap(out);
    return 1;
}

int MOS_FileCrypt::FileCrypt_ReadFile(const MOS_FileName& name, std::vector<uint8_t>& bytes,
                                      int mustBeEnveloped)
{
    if (!MOS_File::File_ReadContent(name, bytes, 0, MOS_FileBase::kInvalidSize) || bytes.empty()) return 0;
    return FileCrypt_Decrypt(bytes, mustBeEnveloped);
}

int MOS_FileCrypt::FileCrypt_GetFileType(MOS_FileBase& file)
{
    if (!file.File_IsOpen()) return 3;
    const uint32_t size = file.File_GetSize();
    if (size == MOS_FileBase::kInvalidSize) return 3;
    if (size < kTagLength) return 0;
    uint8_t head[kTagLength];
    uint32_t got = 0;
    if (!file.File_Read(head, kTagLength, false, &got) || got < kTagLength) return 3;
    for (int type = 1; type <= 2; ++type)
        if (HasTag(head, kTagLength, type)) return type;
    return 0;
}

int MOS_FileCrypt::FileCrypt_GetFileNameType(const MOS_FileName& name)
{
    MOS_File file;
    if (!file.File_OpenForRead(name, MOS_FileBase::FLAG_BINARY, 0, MOS_FileBase::kInvalidSize)) return 3;
    return FileCrypt_GetFileType(file);
}

int MOS_FileCrypt::FileCrypt_Convert(const MOS_FileName& source, int type, const MOS_FileName& target,
                                     int deleteSource)
{
    const char* method = "MOS_FileCrypt::FileCrypt_Convert";
    if (type < 0 || type > 2) return 0;
    const bool sameName = source.FileName_IsEqual(target);
    const int current = FileCrypt_GetFileNameType(source);
    if (current == type)
    {
        if (!sameName && !MOS_File::File_Copy(source, target, false)) return 0;
    }
    else
    {
        std::vector<uint8_t> data;
        if (!MOS_File::File_ReadContent(source, data, 0, MOS_FileBase::kInvalidSize))
        {
            Log(RTTI_Class::LOG_ERROR, method, u"could not read file: " + OS_FullName(source));
            return 0;
        }
        if (!FileCrypt_Decrypt(data, 0))
        {
            Log(RTTI_Class::LOG_ERROR, method, u"corrupted file data: " + OS_FullName(source));
            return 0;
        }
        if (!FileCrypt_Encrypt(data, type)) return 0;
        // Written beside the target and renamed over it, so a failed write loses nothing.
        const MOS_FileName finalName = target.FileName_MakeAbsolute(1);
        MOS_FileName temporary = MOS_MakeFileName(OS_ToTemp(OS_FullName(finalName) + u".tmp"));
        if (!MOS_FileName_WriteArray(temporary, data, 0, MOS_FileBase::kInvalidSize) ||
            !MOS_FileBase::File_Rename(temporary, finalName, true))
        {
            MOS_FileBase::File_Delete(temporary, true);
            Log(RTTI_Class::LOG_ERROR, method, u"could not write file: " + OS_FullName(target));
            return 0;
        }
    }
    if (deleteSource && !sameName) MOS_FileBase::File_Delete(source, false);
    return 1;
}
