// Depots (".big"): held in memory or read from disk, or opened as the asset depot of a downloaded
// archive, by the first byte. Every item of a depot that opens is looked up by its name and read.
#include "files/mos_file.h"
#include "files/mos_pack_file.h"
#include "fuzz_common.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size == 0) return 0;
    FuzzScratch::Get().Clear();
    const MOS_FileName name = FuzzFileName(FuzzScratch::Get().Write("fuzz.big", data + 1, size - 1));
    const int mode = data[0] % 3;
    if (mode == 2)
    {
        MOS_AssetDepot asset;
        if (asset.AssetDepot_Create(name) && asset.AssetDepot_Open())
        {
            std::vector<MOS_FileName> names;
            asset.AssetDepot_ListItems(u"", names);
        }
        return 0;
    }
    MOS_PackFile::Depot depot(name, mode == 0 ? 0x22 : 0x6);
    if (!depot.Depot_IsOpen()) return 0;
    const int32_t count = std::min(depot.Depot_GetItemCount(), 64);
    for (int32_t i = 0; i < count; ++i)
    {
        const std::u16string& item = depot.Depot_GetItemName(i);
        const MOS_FileName itemName = OS_ToFileName(item);
        depot.Depot_FindItem(itemName);
        MOS_File file;
        if (!depot.Depot_FileOpen(itemName, 1, 0, 0, &file)) continue;
        char buffer[4096];
        uint32_t got = 0;
        file.File_Read(buffer, std::min<uint32_t>(file.File_GetSize(), sizeof buffer), true, &got);
    }
    return 0;
}
