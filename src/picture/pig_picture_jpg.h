// JPEG reader (the small decoder first, libjpeg for what it does not support) and writer (libjpeg).
#pragma once

#include "picture/pig_picture.h"
#include "picture/ujpeg.h"

#include <cstdint>
#include <memory>
#include <span>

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

// libjpeg kept made between pictures that come many times a second (the browser's frames): each is
// read from memory as BGRA straight into a bitmap's rows.
class PIG_JpegFrameReader
{
public:
    PIG_JpegFrameReader();
    ~PIG_JpegFrameReader();
    PIG_JpegFrameReader(const PIG_JpegFrameReader&) = delete;
    PIG_JpegFrameReader& operator=(const PIG_JpegFrameReader&) = delete;
    // 1: read into the bitmap, rows bottom first when bottomFirst is set. 0: not read (no bytes,
    // more than 2 GB, a libjpeg error logged, or a picture of a size other than expected, not
    // decoded); the bitmap may be partly written. -1: not a three-component picture
    // (PIG_PictureJPG reads those). size: the picture's size from its header, 0 x 0 when none could
    // be read.
    int32_t JpegFrame_Read(std::span<const uint8_t> bytes, PIG_Point expected, int32_t bottomFirst,
                           PIG_Bitmap32& bitmap, PIG_Point& size);

private:
    struct State;
    std::unique_ptr<State> m_State;
};
