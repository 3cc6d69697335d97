/*
 * Reads the input as a DDS picture through the shared body, then again through the raw in-memory
 * opening.
 */
#include "fuzz_picture.h"
#include "picture/pig_picture_dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPictureReader<PIG_PictureDDS>(data, size);
    PIG_PictureDDS raw;
    PIG_PictureDDS::RawTextureInfo info;
    std::vector<uint8_t> bytes;
    raw.PictureDDS_OpenRawInMemory(std::vector<uint8_t>(data, data + size), u"fuzz.dds", info, bytes);
    return 0;
}
