// The slot file of a visual from an asset host: a DES document of sections "slot0", "slot1", ...
// Slots with a missing or mistyped required key are dropped; the table keeps the rest, numbered.
#include "asset/kinds/sga_slots.h"
#include "data/des_file.h"
#include "fuzz_common.h"
#include "render/mesh/kin_tree.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static KIN_Tree_DataStatic* skeleton = []
    {
        auto* tree = new KIN_Tree_DataStatic();
        tree->m_Bones.resize(2);
        tree->m_Bones[0].m_Name = u"root";
        tree->m_Bones[1].m_Name = u"hand";
        tree->m_Bones[1].m_BoneIndex = 1;
        tree->m_Bones[1].m_ParentIndex = 0;
        return tree;
    }();
    DES_File file;
    DES_Section root;
    if (!file.Load(data, size, u"fuzz.slt", &root, 0) || !root.Section_IsValid()) return 0;
    SGA_Slots slots;
    const int32_t count = slots.Slots_Read(root, u"fuzz.slt", (size & 1) ? skeleton : nullptr);
    if (count < 0 || count != slots.Slots_GetCount()) std::abort();
    for (int32_t i = 0; i < count; ++i)
    {
        const SGA_Slots::Slot* slot = slots.Slots_GetSlot(i);
        if (!slot || slot->m_Link < 0 || slot->m_Link > 3 || slot->m_Index < 0) std::abort();
        if (slot->m_BoneIndex < -1 || slot->m_BoneIndex > 1) std::abort();
        if (slots.Slots_FindSlot(MOS_StringTemp(slot->m_Type), slot->m_Index) == nullptr) std::abort();
        slot->Slot_GetNextAnimation(
            slot->m_FemaleAnimations.empty() ? SGA_Slots::Text() : slot->m_FemaleAnimations[0], 3);
    }
    slots.Slots_FindSlot(u"seat.1", -1);
    return 0;
}
