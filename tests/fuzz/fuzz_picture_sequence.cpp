// Picture jobs over downloaded bytes: the first byte picks the format (low three bits: DDS, TGA,
// PNG, JPG, PVR, KTX, GIF) and whether the picture is fitted into 4096 pixels (bit 3); the rest is
// the picture. The job loads it from memory and keeps the result; it answers one of its results.
#include "fuzz_common.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_sequence.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    const int32_t format = data[0] & 7;
    if (format >= PIG_Picture::FORMAT_UNKNOWN) return 0;
    const bool fitted = data[0] & 8;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const uint32_t limit = fitted ? 4096u : uint32_t(PIG_Picture::NO_PIXEL_LIMIT);
    PIG_PictureSequence job(nullptr, bytes, format, limit, fitted ? 1 : 0, MOS_FileName(), 0);
    const int32_t result = job.PictureSequence_Run();
    if (result != PIG_PictureSequence::RESULT_SUCCESS && result != PIG_PictureSequence::RESULT_FAILURE) std::abort();
    return 0;
}
