#include "asset/kinds/sga_vis_file.h"

#include "data/des_file.h"

#include <atomic>
#include <memory>

namespace
{
// Published once and kept until exit: readers on data-loader threads may hold it at any time.
std::atomic<const SGA_VisFile::NameList*> g_VisFileNoShadowCasters{nullptr};
} // namespace

int32_t SGA_VisFile::VisFile_LoadNoShadowCasters(const MOS_FileName& file)
{
    if (g_VisFileNoShadowCasters.load(std::memory_order_acquire)) return 1;
    DES_File des;
    DES_Section root;
    if (!des.Load(MOS_StringTemp(file.FileName_GetFullName()), &root, 0, 1) || !root.Section_IsValid()) return 0;
    auto list = std::make_unique<NameList>();
    list->reserve(128);
    if (!VisFile_ReadNoShadowCasters(root, *list)) return 0;
    const NameList* expected = nullptr;
    if (g_VisFileNoShadowCasters.compare_exchange_strong(expected, list.get(), std::memory_order_acq_rel))
        list.release();
    return 1;
}

int32_t SGA_VisFile::VisFile_ReadNoShadowCasters(DES_Section& root, NameList& out)
{
    DES_Section section;
    if (!root.Section_IsValid() || !root.Section_FindSection(MOS_StringTemp(u"noshadowcaster"), section, 0)) return 0;
    for (int32_t index = 0;; ++index)
    {
        DES_String name;
        if (!section.Section_HasIndexedData(MOS_StringTemp(u"n"), index) ||
            !section.Section_GetIndexedString(MOS_StringTemp(u"n"), index, name, 0))
            break;
        out.push_back(Text(name));
    }
    return 1;
}

const SGA_VisFile::NameList* SGA_VisFile::VisFile_GetNoShadowCasters()
{
    return g_VisFileNoShadowCasters.load(std::memory_order_acquire);
}
