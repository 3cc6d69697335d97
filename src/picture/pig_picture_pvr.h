// PVR (versions 2 and 3, PVRTC) raw reader.
#pragma once

#include "picture/pig_picture.h"

// An instance can read several files one after another, but holds the header and position of only
// one at a time.
class PIG_PicturePVR : public PIG_Picture
{
    RTTI_DECLARE_CLASS(PIG_PicturePVR)

public:
    struct RawTextureInfo
    {
        // m_Format: 0 and 1 are two bits a pixel without and with alpha, 2 and 3 four bits
        // likewise. m_MipCount includes the largest level.
        uint32_t m_Width = 0, m_Height = 0, m_MipCount = 0, m_Format = 0;
    };

    explicit PIG_PicturePVR(PIG_Bitmap32* target = nullptr);
    bool OpenRaw(const std::vector<uint8_t>& file, const MOS_StringTemp& name, RawTextureInfo& info,
                 std::vector<uint8_t>& bytes);
    bool ReadPVRHeaderV2(const MOS_StringTemp& name);
    bool ReadPVRHeaderV3(const MOS_StringTemp& name);
    bool PicturePVR_DetectVersion(const MOS_StringTemp& name);
    bool ReadVerifiedFileDataRaw(RawTextureInfo& info, std::vector<uint8_t>& bytes,
                                 const MOS_StringTemp& name);

    uint8_t m_HeaderV2[52];
    uint8_t m_HeaderV3[52];
    // 0: version 2 header accepted, 1: version 3 header accepted, 2: none.
    int32_t m_Version = 2;
};

// KTX 1.1 raw reader (ETC1, ETC2, RGBA8, RGBA16F).
class PIG_PictureETC : public PIG_Picture
{
    RTTI_DECLARE_CLASS(PIG_PictureETC)

public:
    struct RawTextureInfo
    {
        // m_Cube is 1 for six faces, else 0. m_Format runs from 0 to 6, numbered differently from
        // the PVR codes.
        uint32_t m_Width = 0, m_Height = 0, m_MipCount = 0, m_Cube = 0, m_Format = 0;
    };

    explicit PIG_PictureETC(PIG_Bitmap32* target = nullptr);
    bool PictureETC_OpenRawInMemory(const std::vector<uint8_t>& file, const MOS_StringTemp& name,
                                    RawTextureInfo& info, std::vector<uint8_t>& bytes);
    bool OpenAndVerify(const char* text);
    bool OpenRaw(RawTextureInfo& info, std::vector<uint8_t>& bytes);

    // The raw little-endian header, filled by OpenAndVerify and read again by OpenRaw.
    uint8_t m_Header[64];
};
