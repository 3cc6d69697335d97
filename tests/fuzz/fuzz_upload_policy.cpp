// Policy replies of the web API for signed uploads: the first byte picks the reply's request
// number (a pending job or none), the rest is the reply text.
#include "asset/sga_file_uploader.h"
#include "files/mos_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static std::string file = []
    {
        const char* folder = std::getenv("TMPDIR");
        std::string path = std::string(folder ? folder : "/tmp") + "/fuzz_upload_policy.bin";
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            std::fputs("policy", f);
            std::fclose(f);
        }
        return path;
    }();
    SGA_FileUploader uploader;
    MOS_FileName name;
    name.FileName_Set(MOS_StringTemp(MOS_StringT<24, 1>(file.c_str())));
    uploader.FileUploader_UploadTexture(MOS_StringT<24, 1>(u"https://a/"), name, 1);
    MOS_StringT<24, 1> reply;
    reply.StringMemory_SetChars(reinterpret_cast<const char*>(data + 1), int32_t(size - 1), 0);
    uploader.FileUploader_HandlePreProcessData(data[0] % 3, reply);
    return 0;
}
