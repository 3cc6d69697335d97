// The data envelope of stored files: type 0 plain, type 1 "qx-64738" + data combined with a key
// stream, type 2 "qx-49152" + combined (u32 length, zlib stream). The key stream is MT19937 seeded
// per type; it hides the bytes from a casual look and protects nothing.
#pragma once

#include "runtime/rtti_node.h"

#include <cstdint>
#include <vector>

class MOS_FileBase;
class MOS_FileName;

class MOS_FileCrypt : public RTTI_Node
{
    RTTI_DECLARE_CLASS(MOS_FileCrypt)

public:
    static constexpr uint32_t kTagLength = 8;
    // Largest unpacked size of type 2 that is accepted: zlib packs at most about 1032 to 1.
    static constexpr uint32_t kMaxInflateRatio = 1032;

    // 0, 1 or 2 from the leading tag.
    static int FileCrypt_GetType(const std::vector<uint8_t>& bytes);
    // Removes the envelope in place; 1 on success. After 0 the content is undefined.
    static int FileCrypt_Decrypt(std::vector<uint8_t>& bytes, int mustBeEnveloped);
    // Puts data into an envelope of the type in place; 0 when packing fails (data unchanged).
    static int FileCrypt_Encrypt(std::vector<uint8_t>& bytes, int type);
    static int FileCrypt_ReadFile(const MOS_FileName& name, std::vector<uint8_t>& bytes, int mustBeEnveloped);
    // 0, 1, 2, or 3 when it cannot be told.
    static int FileCrypt_GetFileType(MOS_FileBase& file);
    static int FileCrypt_GetFileNameType(const MOS_FileName& name);
    // Rewrites source as target in the type. 0 on any failure; the source is then kept.
    static int FileCrypt_Convert(const MOS_FileName& source, int type, const MOS_FileName& target,
                                 int deleteSource);
};
