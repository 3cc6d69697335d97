#include "picture/pig_video.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/tarvo_fuzz_video_" + std::to_string(getpid()) + ".vid";
    if (std::FILE* f = std::fopen(path.c_str(), "wb"))
    {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    PIG_Video video;
    if (!video.Load(MOS_FileName(path.c_str()))) return 0;
    PIG_Bitmap16 b16;
    PIG_Bitmap32 b32;
    for (int32_t n = 0; n <= video.GetFrameCount() + 1; ++n)
    {
        video.DecompressFrame(n, b16);
        video.DecompressFrame_2(n, b32);
        video.GetUpdateRectangle(n);
    }
    return 0;
}
