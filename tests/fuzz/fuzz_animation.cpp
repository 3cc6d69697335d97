// Animations: the track form from memory or from a file, or the DES form from a file, by the first
// byte. One that reads is written in the baked form, bound to a small skeleton and posed.
#include "fuzz_common.h"
#include "render/mesh/kin_tree.h"
#include "render/mesh/kin_tree_data_by_index.h"
#include "render/mesh/msh_byte_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    FuzzScratch::Get().Clear();
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    KIN_Tree_DataStatic skeleton; // outlives the animation that refers to it
    KIN_Tree_DataByIndex animation((data[0] >> 2) & 1);
    bool ok = false;
    if (mode == 0)
    {
        MSH_ByteReadStream stream(data + 1, size - 1);
        ok = animation.Animation_Read(stream);
    }
    else
    {
        const std::string path = FuzzScratch::Get().Write(mode == 1 ? "fuzz.bob" : "fuzz.bah", data + 1, size - 1);
        ok = mode == 1 ? animation.Animation_LoadBinary(FuzzWiden(path))
                       : animation.Animation_LoadFromDES(FuzzWiden(path));
    }
    if (!ok) return 0;
    animation.Animation_UpdateSummary();

    MSH_ByteWriteStream baked;
    animation.Animation_Write(baked);

    skeleton.m_Bones.resize(2);
    skeleton.m_Bones[0].m_Name = u"bone0";
    skeleton.m_Bones[1].m_Name = u"bone1";
    skeleton.m_Bones[1].m_ParentIndex = 0;
    if (animation.Animation_BindSkeleton(&skeleton))
        for (int32_t bone = 0; bone < 2; ++bone)
        {
            KIN_Node node(bone);
            for (float phase : {0.0f, 0.5f, 1.0f, 7.25f}) animation.Animation_GetBonePose(phase, node);
        }
    return 0;
}
