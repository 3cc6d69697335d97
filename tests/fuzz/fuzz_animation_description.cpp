// Animation descriptions and default-animation sections: the input is a DES text. Its section
// "animation" is read as an animation asset's description over a pair asset and a single one, and
// its root as a visual's default animations, whose lists are then walked and searched.
#include "asset/kinds/sga_animation.h"
#include "asset/kinds/sga_default_animations.h"
#include "data/des_file.h"
#include "fuzz_common.h"
#include "render/mesh/kin_tree_data_by_index.h"

#include <memory>

namespace
{
void FuzzAnimationDescription(DES_Section* animation, const char* const* names, int count)
{
    SGA_Animation::Data data;
    for (int i = 0; i < count; ++i)
    {
        auto entry = std::make_unique<SGA_Animation::Data::Entry>();
        entry->name = SGA_Asset::Text(names[i]);
        entry->pairIndex = SGA_Animation::FindPairIndex(entry->name);
        entry->animation = std::make_unique<KIN_Tree_DataByIndex>(1);
        data.m_Animations.push_back(std::move(entry));
    }
    if (count > 1) data.Data_FillPairTable();
    data.Data_ReadDescription(animation);
    data.Data_ReadSkeletonModifiers(animation);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    DES_File file;
    DES_Section root;
    if (!file.Load(data, size, MOS_StringTemp(u"fuzz.des"), &root, 0) || !root.Section_IsValid()) return 0;

    DES_Section animation;
    DES_Section* section = root.Section_FindSection(MOS_StringTemp(u"animation"), animation, 0) ? &animation : nullptr;
    const char* pair[] = {"a-ampf-am", "a-ampf-pf", "a-afpm-af-m", "plain"};
    const char* single[] = {"a-fa-ma-afpf-pf"};
    FuzzAnimationDescription(section, pair, 4);
    FuzzAnimationDescription(section, single, 1);

    SGA_DefaultAnimations defaults;
    if (!defaults.DefaultAnimations_ReadFromDES(root)) return 0;
    for (int32_t target = 0; target <= SGA_DefaultAnimations::NUM_OF_TARGETS; ++target)
        for (int32_t type = 0; type <= SGA_DefaultAnimations::NUM_OF_TYPES; ++type)
        {
            SGA_DefaultAnimations::DEFAULT_ANIMATION_TARGET t;
            t.m_Value = target;
            SGA_DefaultAnimations::DEFAULT_ANIMATION_TYPE y;
            y.m_Value = type;
            const SGA_DefaultAnimations::TypeList* list = defaults.DefaultAnimations_GetTypeList(t, y);
            if (!list) continue;
            for (const auto& entry : list->m_Entries)
            {
                float low = 0, high = 0, blend = 0;
                entry->Entry_GetRunTime(low, high);
                entry->Entry_GetBlendTime(blend);
                // Names are kept once per list: every named entry is found again.
                if (!entry->m_Name.StringMemory_IsEmpty() && !list->TypeList_FindEntry(entry->Entry_GetFileName()))
                    __builtin_trap();
            }
        }
    return 0;
}
