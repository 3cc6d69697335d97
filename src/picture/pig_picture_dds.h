// DDS reader: header check, CPU decoding of DXT1-5 and mask formats, raw path for the GPU.
#pragma once

#include "picture/pig_picture.h"

// Keeps both DDS headers as raw bytes with the texture type and level beside them. A picture can
// be read through the Picture_Read override, or as bytes in a vector described by a
// RawTextureInfo.
class PIG_PictureDDS : public PIG_Picture
{
    RTTI_DECLARE_CLASS(PIG_PictureDDS)

public:
    enum TEXTURE_TYPE : int32_t
    {
        TYPE_DXT1 = 0,
        TYPE_DXT2,
        TYPE_DXT3,
        TYPE_DXT4,
        TYPE_DXT5,
        TYPE_ATC,
        TYPE_ATCA,
        TYPE_ATCI,
        TYPE_ARGB8888,
        TYPE_ARGB1555,
        TYPE_RGB565,
        TYPE_ARGB4444,
        TYPE_RGBA8_DXGI,
        TYPE_RGBA16F,
        TYPE_NONE
    };
    enum TEXTURE_LEVEL : int32_t
    {
        LEVEL_NONE = 29
    };
    struct RawTextureInfo
    {
        uint32_t m_Width = 0, m_Height = 0, m_MipCount = 0, m_Cube = 0, m_Format = 0;
    };

    explicit PIG_PictureDDS(PIG_Bitmap32* target = nullptr);
    int32_t Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels,
                         int32_t fit) override;
    bool PictureDDS_OpenRawInMemory(const std::vector<uint8_t>& file, const MOS_StringTemp& name,
                                    RawTextureInfo& info, std::vector<uint8_t>& bytes);
    bool OpenRaw(RawTextureInfo& info, std::vector<uint8_t>& bytes, const MOS_StringTemp& name);
    bool ReadHeader(const MOS_StringTemp& name);
    bool CheckExtendedHeader();
    static uint64_t GetTexelCount(int32_t level);
    static uint32_t GetTexelSize(int32_t type);

    static void DecompressDXT1(const uint8_t* data, int32_t width, int32_t height, int32_t slices,
                               PIG_Color::BGRA_U8* out);
    // DXT2 and DXT3 share one block layout and differ only in whether the colours were multiplied
    // by alpha beforehand, hence one decoder with a flag; DXT4 and DXT5 pair up the same way.
    static void DecompressDXT2orDXT3(bool premultiplied, const uint8_t* data, int32_t width, int32_t height,
                                     int32_t slices, PIG_Color::BGRA_U8* out);
    static void DecompressDXT4orDXT5(bool premultiplied, const uint8_t* data, int32_t width, int32_t height,
                                     int32_t slices, PIG_Color::BGRA_U8* out);
    void DecompressARGB(const uint8_t* data, PIG_Color::BGRA_U8* out) const;

    // The offset counts from the start of the file, whose four magic bytes are not part of
    // m_Header, so Header(12) reads m_Header[8] to m_Header[11]. Callers keep it between 4 and
    // 124, as four bytes are read from the 124.
    uint32_t Header(int32_t offset) const { return PIG_ReadU32LE(m_Header + offset - 4); }

    uint8_t m_Header[124];
    uint8_t m_ExtendedHeader[20];
    int32_t m_TextureType = TYPE_NONE;
    int32_t m_TextureLevel = LEVEL_NONE;
};
