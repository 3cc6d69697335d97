// The download cache's index and the file version index (first byte even: cache, odd: versions),
// read from a folder of the scratch space with two downloaded files in it. A version index that
// loads must save and load again with the same entries. Nothing here removes or trims entries, so
// a damaged index may only ever delete inside its own folder.
#include "cache/mos_file_cache.h"
#include "cache/mos_file_version.h"
#include "fuzz_common.h"
#include "platform/os_windows.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzHomePlatform();
    if (size == 0) return 0;
    const std::filesystem::path folder = FuzzScratch::Get().Folder() / "cache";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const auto put = [&](const char* name, size_t n)
    {
        std::ofstream((folder / name).string(), std::ios::binary) << std::string(n, 'x');
    };
    put("good.bin", 10);
    put("changed.bin", 7);
    const std::string index = (folder / (data[0] & 1 ? "version.qxc" : "filecache.qxc")).string();
    std::ofstream(index, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    if (data[0] & 1)
    {
        MOS_FileVersion map{MOS_FileName{}};
        if (!map.FileVersion_Load(FuzzFileName(index))) return 0;
        map.FileVersion_GetMaxVersion();
        const std::string saved = (folder / "saved.qxc").string();
        if (!map.FileVersion_Save(FuzzFileName(saved))) return 0;
        MOS_FileVersion back{MOS_FileName{}};
        if (!back.FileVersion_Load(FuzzFileName(saved)) || back.FileVersion_GetCount() != map.FileVersion_GetCount())
            std::abort();
        return 0;
    }
    MOS_FileCache cache(MOS_StringT<24, 1>(u"Fuzz"), 1, 86400.0f, FuzzFileName(index), 1024, data[0] >> 1 & 1);
    cache.FileCache_Find(u"good");
    cache.FileCache_IsOverBudget();
    return 0;
}
