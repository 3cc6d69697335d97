// Shared body of the picture fuzz targets: one reader over the input, with and without a pixel limit.
#pragma once

#include "fuzz_common.h"
#include "picture/pig_picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

template <class Reader> void FuzzPictureReader(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::vector<uint8_t> bytes(data, data + size);
    {
        Reader picture;
        picture.Picture_Open(bytes, 0, PIG_Picture::NO_PIXEL_LIMIT, 0);
        PIG_Bitmap32 out;
        picture.Picture_CopyToBitmap(out, 0, 0, 1);
    }
    {
        Reader picture;
        picture.Picture_Open(bytes, 0, 4096, 1);
    }
}
