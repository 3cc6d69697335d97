/*
 * Unpacks two texture containers, PVR and KTX, into a description (size, mip count, format code)
 * and the texture bytes as stored, without decoding a pixel. The PVR class tries the version 2
 * header, then version 3, and reads the payload by the layout that matched. The KTX class verifies
 * one fixed header and regroups the payload by cube face. In both, the header is kept in a member
 * and the stream position is carried from step to step, so header checks must succeed before the
 * payload is read. The format codes of the two classes are separate numberings.
 */
#include "picture/pig_picture_pvr.h"

#include <cstring>
#include <string>

RTTI_DEFINE_CLASS(PIG_PicturePVR, "PIG_PicturePVR", PIG_Picture)
RTTI_DEFINE_CLASS(PIG_PictureETC, "PIG_PictureETC", PIG_Picture)

// ---- PVR ----

namespace
{
// The byte at the read position, not consumed; 0 at the end.
uint8_t PeekByte(const MOS_ReadFile& file)
{
    return file.File_GetBytesLeft() ? file.ReadFile_GetData()[file.ReadFile_GetPosition()] : 0;
}

// A header that does not fit: warned about, and the stream back at its start for the other
// version's test; false.
bool PvrRefuse(MOS_ReadFile& file, const char* method, const char* text, const MOS_StringTemp& name)
{
    // Only a warning, because the other version may still match; the error is logged by OpenRaw
    // once both have failed.
    PIG_LogMessage(PIG_PicturePVR::GetStaticClass(), RTTI_Class::LOG_WARN, method, text, name);
    file.ReadFile_SetPosition(0);
    return false;
}

// The 52 header bytes of the version whose first byte is lead; false (a short header not read,
// with a warning) otherwise.
bool PvrReadHeader(MOS_ReadFile& file, uint8_t lead, uint8_t* header, const char* method,
                   const MOS_StringTemp& name)
{
    // The peek happens at the current position and the rewind follows, so detection has to begin
    // with the stream at its start. A mismatch also leaves the stream at 0, ready for the next
    // test.
    const uint8_t first = PeekByte(file);
    file.ReadFile_SetPosition(0);
    // No warning here: another first byte simply means that this is not the version asked about.
    if (first != lead) return false;
    if (file.File_GetBytesLeft() < 52 || !file.File_ReadBytes(header, 52))
        return PvrRefuse(file, method, "error reading header for: ", name);
    return true;
}
} // namespace

// The headers are cleared so that no field is indeterminate before a file has been read.
PIG_PicturePVR::PIG_PicturePVR(PIG_Bitmap32* target) : PIG_Picture(target)
{
    std::memset(m_HeaderV2, 0, sizeof m_HeaderV2);
    std::memset(m_HeaderV3, 0, sizeof m_HeaderV3);
}

bool PIG_PicturePVR::ReadPVRHeaderV2(const MOS_StringTemp& name)
{
    const char* method = "PIG_PicturePVR::ReadPVRHeaderV2";
    // A version 2 header begins with its own length, 52, as a little-endian number, so its first
    // byte is 52.
    if (!PvrReadHeader(m_ReadFile, 52, m_HeaderV2, method, name)) return false;
    if (std::memcmp(m_HeaderV2 + 44, "PVR!", 4) != 0)
        return PvrRefuse(m_ReadFile, method,
                         "file looks like v2 format, but PVRTag field is incorrect for: ", name);
    m_Version = 0;
    return true;
}

bool PIG_PicturePVR::ReadPVRHeaderV3(const MOS_StringTemp& name)
{
    const char* method = "PIG_PicturePVR::ReadPVRHeaderV3";
    // 0x50 is the lowest, and so the first, byte of the little-endian version word that is
    // compared in full below.
    if (!PvrReadHeader(m_ReadFile, 0x50, m_HeaderV3, method, name)) return false;
    if (PIG_ReadU32LE(m_HeaderV3) != 0x03525650u)
        return PvrRefuse(m_ReadFile, method,
                         "file looks like v3 format, but Version field is incorrect for: ", name);
    // The metadata must lie within the file.
    const uint32_t metadata = PIG_ReadU32LE(m_HeaderV3 + 48);
    // Compared with what follows the header: in a 100-byte file 48 bytes are left, so 48 bytes of
    // metadata pass and 49 are refused. This also keeps the position sum below within the file.
    if (metadata > m_ReadFile.File_GetBytesLeft())
        return PvrRefuse(m_ReadFile, method, "metadata size exceeds the file for: ", name);
    // Leaves the stream at the first texture byte, where ReadVerifiedFileDataRaw expects it.
    m_ReadFile.ReadFile_SetPosition(uint32_t(m_ReadFile.ReadFile_GetPosition()) + metadata);
    m_Version = 1;
    return true;
}

// Version 3 is tried only when version 2 has refused, which works because each refusal rewinds the
// stream.
bool PIG_PicturePVR::PicturePVR_DetectVersion(const MOS_StringTemp& name)
{
    // Reset so that an object used again does not keep the version of an earlier file when neither
    // test matches.
    m_Version = 2;
    if (m_ReadFile.ReadFile_GetLimit() == 0) return false;
    return ReadPVRHeaderV2(name) || ReadPVRHeaderV3(name);
}

// Detection, then payload. info and bytes are to be used only after true: an unsupported format is
// found after both have been partly or wholly filled.
bool PIG_PicturePVR::OpenRaw(const std::vector<uint8_t>& file, const MOS_StringTemp& name,
                             RawTextureInfo& info, std::vector<uint8_t>& bytes)
{
    m_ReadFile.ReadFile_SetData(file);
    if (!PicturePVR_DetectVersion(name))
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, "PIG_PicturePVR::OpenRaw",
                       "no pvr file: ", name);
        return false;
    }
    return ReadVerifiedFileDataRaw(info, bytes, name);
}

// Needs a successful detection first, since m_Version selects the header and the stream must stand
// just behind it and any metadata.
bool PIG_PicturePVR::ReadVerifiedFileDataRaw(RawTextureInfo& info, std::vector<uint8_t>& bytes,
                                             const MOS_StringTemp& name)
{
    const char* method = "PIG_PicturePVR::ReadVerifiedFileDataRaw";
    uint64_t count;
    // Version 2 states its payload size, so bytes after it are ignored. Version 3 states none, and
    // the rest of the file is taken.
    if (m_Version == 0)
        count = PIG_ReadU32LE(m_HeaderV2 + 20);
    else
    {
        const uint64_t metadata = PIG_ReadU32LE(m_HeaderV3 + 48);
        // A 1000-byte file with 15 bytes of metadata gives 1000 - 15 - 52 = 933. Where the
        // subtraction would wrap, the largest value is used instead, so that the test below
        // refuses the file.
        count = uint64_t(m_ReadFile.ReadFile_GetLimit()) >= metadata + 52
                    ? m_ReadFile.ReadFile_GetLimit() - metadata - 52
                    : UINT64_MAX;
    }
    // The declared size is checked against the file before the buffer is sized.
    if (count > m_ReadFile.File_GetBytesLeft())
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                       "Could not read all the requested data: ", name);
        return false;
    }
    bytes.resize(size_t(count));
    // An empty payload skips the read and succeeds with an empty vector.
    if (count && !m_ReadFile.File_ReadBytes(bytes.data(), uint32_t(count)))
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                       "Could not read all the requested data: ", name);
        return false;
    }
    static const char* unhandled = "Unhandled pixel format. Only 2- and 4-bit PVRTC compression with/without "
                                   "alpha is currently supported: ";
    if (m_Version == 1)
    {
        // Both versions store the height before the width.
        info.m_Width = PIG_ReadU32LE(m_HeaderV3 + 28);
        info.m_Height = PIG_ReadU32LE(m_HeaderV3 + 24);
        info.m_MipCount = PIG_ReadU32LE(m_HeaderV3 + 44);
        // Format numbers 0 to 3 already have the order that the version 2 branch builds by hand,
        // so they pass through unchanged.
        const uint32_t format = PIG_ReadU32LE(m_HeaderV3 + 8);
        if (format > 3)
        {
            PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, unhandled, name);
            return false;
        }
        info.m_Format = format;
        return true;
    }
    info.m_Width = PIG_ReadU32LE(m_HeaderV2 + 8);
    info.m_Height = PIG_ReadU32LE(m_HeaderV2 + 4);
    // Version 2 counts only the levels below the largest one, hence the 1 added; version 3 counts
    // them all. A version 2 field of 0 means one level.
    info.m_MipCount = PIG_ReadU32LE(m_HeaderV2 + 12) + 1;
    // The pixel type is the low byte of the flags word at offset 16; the other flag bits are not
    // looked at.
    const uint32_t type = m_HeaderV2[16], bitCount = PIG_ReadU32LE(m_HeaderV2 + 24);
    const bool alpha = PIG_ReadU32LE(m_HeaderV2 + 40) != 0;
    if (type == 24 || type == 25)
    {
        // The bit count is stored apart from the type and must agree with it, or the file is
        // refused.
        const uint32_t expected = type == 24 ? 2 : 4;
        if (bitCount != expected)
        {
            PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                           "BitCount flag mismatch: " + std::to_string(bitCount) + " / ", name);
            return false;
        }
        // Two bits a pixel start at 0 and four bits at 2, and alpha adds 1: type 25 with a nonzero
        // alpha mask gives 3.
        info.m_Format = (type == 24 ? 0 : 2) + (alpha ? 1 : 0);
        return true;
    }
    if (type == 26)
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                       "Uncompressed PVR textures (BGRA8888) are not currently supported: ", name);
    else
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, unhandled, name);
    return false;
}

// ---- KTX ----

PIG_PictureETC::PIG_PictureETC(PIG_Bitmap32* target) : PIG_Picture(target)
{
    std::memset(m_Header, 0, sizeof m_Header);
}

// The name is not used; messages from this class carry the method text instead.
bool PIG_PictureETC::PictureETC_OpenRawInMemory(const std::vector<uint8_t>& file, const MOS_StringTemp&,
                                                RawTextureInfo& info, std::vector<uint8_t>& bytes)
{
    m_ReadFile.ReadFile_SetData(file);
    return OpenRaw(info, bytes);
}

// On success the stream stands at the first level's size field. The text is appended to each
// logged message.
bool PIG_PictureETC::OpenAndVerify(const char* text)
{
    auto fail = [&](const char* message)
    {
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, "PIG_PictureETC::OpenAndVerify",
                       std::string(message) + text);
        return false;
    };
    if (!m_ReadFile.File_ReadBytes(m_Header, 64)) return fail("Could not read from picture file: ");
    static const uint8_t id[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(m_Header, id, 12) != 0) return fail("No KTX file: ");
    // The file stores this number in its writer's byte order. One written in the opposite order
    // reads here as 0x01020304 and is refused, so the fields after it can be read as
    // little-endian.
    if (PIG_ReadU32LE(m_Header + 12) != 0x04030201u)
        return fail("reverse endianness is not currently supported: ");
    if (!PIG_ReadU32LE(m_Header + 36) || !PIG_ReadU32LE(m_Header + 40))
        return fail("pixelWidth and pixelHeight must be > 0 (2d texture): ");
    if (PIG_ReadU32LE(m_Header + 44))
        return fail("pixelDepth must be 0: only 2d-textures are currently supported: ");
    const uint32_t faces = PIG_ReadU32LE(m_Header + 52);
    if (faces != 1 && faces != 6) return fail("numberOfFaces must be 1 or 6: ");
    if (PIG_ReadU32LE(m_Header + 48))
        return fail("numberOfArrayElements must be 0: texture arrays are not currently supported: ");
    if (!PIG_ReadU32LE(m_Header + 56))
        return fail(
            "numberOfMipmapLevels must be > 0: automatic mipmap generation is not currently supported: ");
    const uint32_t keyValue = PIG_ReadU32LE(m_Header + 60);
    // Equality is refused too, because at least one level's size field must follow the key/value
    // data. This case returns without a log entry.
    if (keyValue >= m_ReadFile.File_GetBytesLeft()) return false;
    m_ReadFile.ReadFile_SetPosition(uint32_t(m_ReadFile.ReadFile_GetPosition()) + keyValue);
    return true;
}

// KTX stores level 0 of every face, then level 1 of every face; the output holds all levels of
// face 0, then all of face 1. Two levels A and B of a cube go from A0 A1 .. A5 B0 B1 .. B5 to A0
// B0 A1 B1 .. A5 B5.
bool PIG_PictureETC::OpenRaw(RawTextureInfo& info, std::vector<uint8_t>& bytes)
{
    if (!OpenAndVerify("OpenRaw()")) return false;
    const char* method = "PIG_PictureETC::OpenRaw";
    const uint32_t faces = PIG_ReadU32LE(m_Header + 52), levels = PIG_ReadU32LE(m_Header + 56);
    std::vector<std::vector<uint8_t>> perFace(faces);
    // The level count comes from the file, but each pass must read a 4-byte size, so a huge count
    // stops at the end of the data.
    for (uint32_t level = 0; level < levels; ++level)
    {
        uint8_t sizeBytes[4];
        uint32_t size = 0;
        bool ok = m_ReadFile.File_ReadBytes(sizeBytes, 4) != 0;
        if (ok) size = PIG_ReadU32LE(sizeBytes);
        // Each face's bytes are checked against what is left before they are appended.
        ok = ok && uint64_t(size) * faces <= m_ReadFile.File_GetBytesLeft();
        // The size field covers one face, so every face takes the same number of bytes. The first
        // failed read ends the loop through ok.
        for (uint32_t f = 0; ok && f < faces; ++f)
        {
            std::vector<uint8_t>& face = perFace[f];
            const size_t at = face.size();
            face.resize(at + size);
            ok = size == 0 || m_ReadFile.File_ReadBytes(face.data() + at, size);
        }
        if (!ok)
        {
            PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                           "Could not read all the requested data");
            return false;
        }
    }
    // The caller's bytes are replaced only once all levels have been read; a format refused below
    // leaves them replaced.
    bytes.clear();
    for (const std::vector<uint8_t>& face : perFace) bytes.insert(bytes.end(), face.begin(), face.end());
    info.m_Width = PIG_ReadU32LE(m_Header + 36);
    info.m_Height = PIG_ReadU32LE(m_Header + 40);
    info.m_MipCount = levels;
    info.m_Cube = faces == 6 ? 1 : 0;
    const uint32_t format = PIG_ReadU32LE(m_Header + 28);
    switch (format)
    {
    // This format alone is split by shape: 256 x 256 gives 0, 256 wide by 512 high gives 1, and
    // 512 wide by 256 high is refused.
    case 0x8D64:
        if (info.m_Height == info.m_Width)
            info.m_Format = 0;
        else if (uint64_t(info.m_Height) == 2 * uint64_t(info.m_Width))
            info.m_Format = 1;
        else
        {
            PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method, "Illegal image size.");
            return false;
        }
        break;
    case 0x9274:
        info.m_Format = 2;
        break;
    case 0x9276:
        info.m_Format = 3;
        break;
    case 0x9278:
        info.m_Format = 4;
        break;
    case 0x8058:
        info.m_Format = 5;
        break;
    case 0x881A:
        info.m_Format = 6;
        break;
    default:
        PIG_LogMessage(GetStaticClass(), RTTI_Class::LOG_ERROR, method,
                       "Illegal internal format: " + std::to_string(format));
        return false;
    }
    return true;
}
