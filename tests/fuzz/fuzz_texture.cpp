// Texture creation from a file in memory: the raw level tables of DDS, PVR and KTX files. The
// first byte picks the format and the flags; the rest is the file.
#include "fuzz_common.h"
#include "render/dre_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    static const int32_t formats[4] = {0, 4, 5, 0};
    const int32_t format = formats[data[0] & 3];
    const uint32_t flags = (data[0] & 0x80) ? 0xF : 0x8;
    const std::vector<uint8_t> file(data + 1, data + size);
    DRE_Texture texture(MOS_StringT<24, 1>("fuzz"));
    texture.Texture_CreateFromFileInMemory(MOS_FileName("fuzz.dds"), file, format, &flags);
    return 0;
}
