// Skeletons: the binary form (from memory) or the DES form (from a file), by the first byte. One
// that reads must read back from its own written binary form with the same bones.
#include "fuzz_common.h"
#include "render/mesh/kin_tree.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch::Get().Clear();
    if (size == 0) return 0;
    KIN_Tree_DataStatic skeleton;
    bool ok;
    if (data[0] & 1)
        ok = skeleton.LoadFromDES(FuzzWiden(FuzzScratch::Get().Write("fuzz.brh", data + 1, size - 1)));
    else
        ok = skeleton.ReadFromBytes(data + 1, size - 1);
    if (!ok) return 0;
    for (const std::u16string name : {u"root", u"Bip01 Spine"}) skeleton.DataStatic_FindBone(name, 1);
    std::vector<uint8_t> bytes;
    skeleton.Write(bytes);
    KIN_Tree_DataStatic back;
    if (!back.ReadFromBytes(bytes.data(), bytes.size()) ||
        back.DataStatic_GetBoneCount() != skeleton.DataStatic_GetBoneCount())
        std::abort();
    return 0;
}
