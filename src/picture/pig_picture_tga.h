// TGA reader (uncompressed true colour, 16/24/32 bits) and 32-bit writer.
#pragma once

#include "picture/pig_picture.h"

class PIG_PictureTGA : public PIG_Picture
{
    RTTI_DECLARE_CLASS(PIG_PictureTGA)

public:
    using PIG_Picture::PIG_Picture;
    int32_t Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels,
                         int32_t fit) override;
    int32_t Picture_ReadPictureData();
    // 1 written; 0 when the file could not be created or written (logged).
    static int32_t WriteData_BGRA8888(int32_t width, int32_t height, const PIG_Color::BGRA_U8* pixels,
                                      MOS_FileName& file, int32_t topDown);

    uint8_t m_IdLength = 0;
    uint8_t m_ColorMapType = 0;
    uint8_t m_ImageType = 0;
    uint16_t m_ColorMapFirst = 0;
    uint16_t m_ColorMapLength = 0;
    uint8_t m_ColorMapEntrySize = 0;
    uint16_t m_OriginX = 0;
    uint16_t m_OriginY = 0;
    uint16_t m_Width = 0;
    uint16_t m_Height = 0;
    uint8_t m_PixelDepth = 0;
    uint8_t m_Descriptor = 0;
};
