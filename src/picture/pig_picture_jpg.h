// JPEG reader (the small decoder first, libjpeg for what it does not support) and writer (libjpeg).
#pragma once

#include "picture/pig_picture.h"
#include "picture/ujpeg.h"

class PIG_PictureJPG : public PIG_Picture
{
    RTTI_DECLARE_CLASS(PIG_PictureJPG)

public:
    using PIG_Picture::PIG_Picture;
    int32_t Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels,
                         int32_t fit) override;
    virtual int32_t Picture_Read_Fallback(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels,
                                          int32_t fit);
    // topDown: 1 when the first row in memory is the top row; quality 0 to 100. 1 written, 0 failed.
    static int32_t WriteData_BGR888(int32_t width, int32_t height, const PIG_Color::BGRA_U8* pixels,
                                    MOS_FileName& file, int32_t topDown, int32_t quality);
    // 1: libjpeg reads the picture, straight into the bitmap's rows when it fits the pixel budget
    // unscaled, and the small decoder is not asked (for pictures read many times a second).
    void PictureJPG_SetLibjpegOnly(int32_t on) { m_LibjpegOnly = on; }

private:
    int32_t m_LibjpegOnly = 0;
};

// The small decoder feeding a per-pixel reader.
class PIG_PictureJPG_Reader : public uJPEG
{
public:
    ~PIG_PictureJPG_Reader() override;
    void JPEG_PutPixel(uint8_t r, uint8_t g, uint8_t b) override;
    int32_t Reader_ReadPicture(MOS_ReadFile& file, PIG_Bitmap32* bitmap, uint32_t maxPixels, int32_t fit,
                               const MOS_StringTemp& name);

    PIG_Picture::PerPixelReader m_Pixels;
};
