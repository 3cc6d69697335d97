/*
 * Reads the input as a GIF picture through the shared body.
 */
#include "fuzz_picture.h"
#include "picture/pig_picture_gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPictureReader<PIG_PictureGIF>(data, size);
    return 0;
}
