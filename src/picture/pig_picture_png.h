// PNG reader and writer (libpng).
#pragma once

#include "picture/pig_picture.h"

class PIG_PicturePNG : public PIG_Picture
{
    RTTI_DECLARE_CLASS(PIG_PicturePNG)

public:
    using PIG_Picture::PIG_Picture;
    int32_t Picture_Read(int32_t strict, const MOS_StringTemp& name, uint32_t maxPixels,
                         int32_t fit) override;
    // topDown: 1 when the first row in memory is the top row. 1 written, 0 failed (logged).
    static int32_t WriteData_BGRA8888(int32_t width, int32_t height, const PIG_Color::BGRA_U8* pixels,
                                      MOS_FileName& file, int32_t topDown);
};
