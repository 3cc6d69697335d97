// The shadow set-up file from the asset server: a DES document whose section "noshadowcaster"
// lists object names "n0", "n1", ... The reader takes what it finds and never reads past the
// first missing index. The input is also loaded as the downloaded file, as the loader loads it
// (the list is kept once, so only inputs before the first that reads go past the file's reading).
#include "asset/kinds/sga_vis_file.h"
#include "data/des_file.h"
#include "fuzz_common.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch::Get().Clear();
    SGA_VisFile::VisFile_LoadNoShadowCasters(FuzzFileName(FuzzScratch::Get().Write("shadow-setup.des", data, size)));
    DES_File file;
    DES_Section root;
    if (!file.Load(data, size, u"shadow-setup.des", &root, 0) || !root.Section_IsValid()) return 0;
    SGA_VisFile::NameList names;
    const int32_t found = SGA_VisFile::VisFile_ReadNoShadowCasters(root, names);
    if (!found && !names.empty()) std::abort();
    for (const auto& name : names)
        if (name.StringMemory_GetLength() < 0) std::abort();
    return 0;
}
