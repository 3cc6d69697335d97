/*
 * Loads the input as a video through a scratch file and decodes its frames into two bitmaps reused
 * from frame to frame.
 */
#include "fuzz_common.h"
#include "picture/pig_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string path = FuzzScratch::Get().Write("fuzz.vid", data, size);
    PIG_Video video;
    if (!video.Load(FuzzFileName(path))) return 0;
    PIG_Bitmap16 b16;
    PIG_Bitmap32 b32;
    // With a frame count of 3, n runs from 0 to 4.
    for (int32_t n = 0; n <= video.GetFrameCount() + 1; ++n)
    {
        video.DecompressFrame(n, b16);
        video.DecompressFrame_2(n, b32);
        video.GetUpdateRectangle(n);
    }
    return 0;
}
