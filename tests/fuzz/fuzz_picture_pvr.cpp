/*
 * Gives the same bytes to the raw PVR and KTX readers in turn, both writing to one output buffer;
 * results are ignored.
 */
#include "picture/pig_picture_pvr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    std::vector<uint8_t> bytes;
    PIG_PicturePVR pvr;
    PIG_PicturePVR::RawTextureInfo pvrInfo;
    pvr.OpenRaw(file, u"fuzz.pvr", pvrInfo, bytes);
    PIG_PictureETC ktx;
    PIG_PictureETC::RawTextureInfo ktxInfo;
    ktx.PictureETC_OpenRawInMemory(file, u"fuzz.ktx", ktxInfo, bytes);
    return 0;
}
