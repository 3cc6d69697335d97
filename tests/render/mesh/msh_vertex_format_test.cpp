/*
 * Pins down the memory layout and the behaviour of the twelve render vertex formats of
 * MSH_Geometry. One table holds the expected offsets, strides, codes and masks, and a single loop
 * checks the static prototype of each format against it. The other tests work on instances:
 * reading and writing elements a format lacks, copying between formats that differ, and turning
 * components into text. Code that only holds a DRE_Vertex pointer depends on these rules, as it
 * can't know which elements are present.
 */
#include "render/mesh/msh_geometry.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace
{
using G = MSH_Geometry;

// An offset of -1 means that the format lacks the component, and the test then expects a count of
// 0 for it. The prototype is a static object and is not owned here.
struct FormatCase
{
    const char* name;
    const DRE_Vertex* prototype;
    int32_t tangentOffset; // -1 none
    int32_t textures;
    int32_t textureOffset;
    int32_t boneIndexOffset;
    int32_t boneWeightOffset;
    int32_t stride;
    int32_t code;
    uint32_t mask;
};

std::vector<FormatCase> Formats()
{
    // Offsets are running sums: position 12, normal 12, tangent 12, 8 per texture, then 4 index
    // bytes and 16 weight bytes. The last row gives 24 + 12 + 16 + 4 + 16 = 72. The mask tells
    // which components exist but not how many textures, so T1 and T2 share it and differ in the
    // code.
    return {
        {"P1N1T0", G::P1N1T0::GetStaticPrototype(), -1, 0, -1, -1, -1, 24, 2, 0x5},
        {"P1N1T1", G::P1N1T1::GetStaticPrototype(), -1, 1, 24, -1, -1, 32, 132, 0x15},
        {"P1N1T2", G::P1N1T2::GetStaticPrototype(), -1, 2, 24, -1, -1, 40, 148, 0x15},
        {"P1N1TA1T0", G::P1N1TA1T0::GetStaticPrototype(), 24, 0, -1, -1, -1, 36, 131, 0xD},
        {"P1N1TA1T1", G::P1N1TA1T1::GetStaticPrototype(), 24, 1, 36, -1, -1, 44, 8388, 0x1D},
        {"P1N1TA1T2", G::P1N1TA1T2::GetStaticPrototype(), 24, 2, 36, -1, -1, 52, 8404, 0x1D},
        {"P1N1T0B4", G::P1N1T0B4::GetStaticPrototype(), -1, 0, -1, 24, 28, 44, 11703, 0xC5},
        {"P1N1T1B4", G::P1N1T1B4::GetStaticPrototype(), -1, 1, 24, 32, 36, 52, 544183, 0xD5},
        {"P1N1T2B4", G::P1N1T2B4::GetStaticPrototype(), -1, 2, 24, 40, 44, 60, 609719, 0xD5},
        {"P1N1TA1T0B4", G::P1N1TA1T0B4::GetStaticPrototype(), 24, 0, -1, 36, 40, 56, 540087, 0xCD},
        {"P1N1TA1T1B4", G::P1N1TA1T1B4::GetStaticPrototype(), 24, 1, 36, 44, 48, 64, 34360759, 0xDD},
        {"P1N1TA1T2B4", G::P1N1TA1T2B4::GetStaticPrototype(), 24, 2, 36, 52, 56, 72, 34426295, 0xDD},
    };
}

TEST(MshVertexFormat, CodesOffsetsAndSizesOfAllTwelveFormats)
{
    for (const FormatCase& c : Formats())
    {
        SCOPED_TRACE(c.name);
        const DRE_Vertex& v = *c.prototype;
        EXPECT_EQ(v.Vertex_GetFormat(), c.code);
        int32_t mask = 0;
        EXPECT_EQ(*v.Vertex_GetComponents(&mask), static_cast<int32_t>(c.mask));
        EXPECT_EQ(v.Vertex_GetDataSize(), c.stride);
        EXPECT_EQ(v.Vertex_GetPositionOffset(0), 0);
        EXPECT_EQ(v.Vertex_GetNormalOffset(0), 12);
        EXPECT_EQ(v.Vertex_GetTangentCount(), c.tangentOffset >= 0 ? 1 : 0);
        if (c.tangentOffset >= 0)
        {
            EXPECT_EQ(v.Vertex_GetTangentOffset(0), c.tangentOffset);
        }
        EXPECT_EQ(v.Vertex_GetTextureCount(), c.textures);
        EXPECT_EQ(v.Vertex_GetTextureSize(), 8 * c.textures);
        if (c.textures)
        {
            EXPECT_EQ(v.Vertex_GetTextureOffset(0), c.textureOffset);
            // In P1N1T1B4 this is 32, where the bone indices start, so a caller has to check the
            // texture count before using an offset.
            EXPECT_EQ(v.Vertex_GetTextureOffset(1), c.textureOffset + 8); // no range check
        }
        EXPECT_EQ(v.Vertex_GetBoneIndexCount(), c.boneIndexOffset >= 0 ? 4 : 0);
        if (c.boneIndexOffset >= 0)
        {
            // Bone indices are single bytes and weights are floats, so element 2 lies 2 bytes
            // further on and element 3 lies 12.
            EXPECT_EQ(v.Vertex_GetBoneIndexOffset(2), c.boneIndexOffset + 2);
            EXPECT_EQ(v.Vertex_GetBoneWeightOffset(3), c.boneWeightOffset + 12);
            EXPECT_EQ(v.Vertex_GetBoneIndexSize(), 4);
            EXPECT_EQ(v.Vertex_GetBoneWeightSize(), 16);
        }
        EXPECT_EQ(v.Vertex_GetColorCount(), 0);
        EXPECT_EQ(v.Vertex_GetIndexCount(), 0);
        EXPECT_GE(v.Vertex_GetObjectSize(), c.stride);
        EXPECT_EQ(v.Vertex_GetPrototype(), c.prototype);
        // The prototype is all zero bytes.
        const uint8_t* data = const_cast<DRE_Vertex&>(v).Vertex_GetDataPointer();
        for (int32_t i = 0; i < c.stride; ++i) ASSERT_EQ(data[i], 0);
    }
    EXPECT_EQ(DRE_Vertex::GetStaticBase().Vertex_GetFormat(), -1);
}

TEST(MshVertexFormat, ElementAccessNeverFails)
{
    G::P1N1T0 t0;
    // A format without textures, or an index past its last one, gives 0.5 instead of an error.
    EXPECT_EQ(t0.Vertex_GetTexture(0).x, 0.5f);
    G::P1N1T1 t1;
    EXPECT_EQ(t1.Vertex_GetTexture(1).y, 0.5f);
    G::P1N1T0B4 b4;
    // Writes outside 0 to 3 are dropped, and the read at 4 gives 0 and not 9. A weight read out of
    // range returns the default passed by the caller.
    b4.Vertex_SetBoneIndex(4, 9);
    b4.Vertex_SetBoneIndex(-1, 9);
    EXPECT_EQ(b4.Vertex_GetBoneIndex(4), 0);
    EXPECT_EQ(b4.Vertex_GetBoneWeight(-1, 0.7f), 0.7f);
    b4.Vertex_SetBoneIndex(1, static_cast<uint8_t>(300));
    EXPECT_EQ(b4.Vertex_GetBoneIndex(1), 44);
    // A write through the writable dummy does not show in a later read.
    t0.Vertex_TangentRef()->x = 5.0f;
    EXPECT_EQ(static_cast<const float*>(t0.Vertex_GetTangentData())[0], 0.0f);
    EXPECT_EQ(t0.Vertex_GetTangent().x, 0.0f);
    G::P1N1T2 t2;
    t2.Vertex_ResetTexture();
    EXPECT_EQ(t2.Vertex_GetTexture(1).x, 0.5f);
    b4.Vertex_SetBoneWeight(2, 0.25f);
    b4.Vertex_ResetBoneWeight();
    EXPECT_EQ(b4.Vertex_GetBoneWeight(2), 0.0f);
}

TEST(MshVertexFormat, AssignAcrossFormats)
{
    G::P1N1T0 small;
    small.Vertex_SetPosition({1, 2, 3});
    small.Vertex_SetNormal({0, 0, 1});
    G::P1N1TA1T2 big;
    big.Vertex_SetTangent({7, 7, 7});
    big.Vertex_SetTexture(0, {0.1f, 0.2f});
    big.Vertex_SetTexture(1, {0.3f, 0.4f});
    // Copies just what both formats have, so the tangent and both textures of the larger vertex
    // survive.
    big.Vertex_Assign(small);
    EXPECT_EQ(big.Vertex_GetPosition().z, 3.0f);
    EXPECT_EQ(big.Vertex_GetNormal().z, 1.0f);
    EXPECT_EQ(big.Vertex_GetTangent().x, 7.0f);
    EXPECT_EQ(big.Vertex_GetTexture(1).x, 0.3f);

    G::P1N1T1 one;
    one.Vertex_SetTexture(0, {0.9f, 0.8f});
    big.Vertex_Assign(one);
    EXPECT_EQ(big.Vertex_GetTexture(0).x, 0.9f);
    EXPECT_EQ(big.Vertex_GetTexture(1).x, 0.3f);
    big.Vertex_SetTexture(0, {0.5f, 0.6f});
    // The other direction: the second texture and the tangent have no place in the smaller format
    // and are dropped.
    one.Vertex_Assign(big);
    EXPECT_EQ(one.Vertex_GetTexture(0).y, 0.6f);

    G::P1N1TA1T2 same;
    same.Vertex_Assign(big);
    // With equal formats the entire 52 bytes must match.
    EXPECT_EQ(std::memcmp(same.Vertex_GetDataPointer(), big.Vertex_GetDataPointer(), 52), 0);

    // The argument 1 asks for a copy of the values too, as the tangent shows. The caller owns the
    // result.
    std::unique_ptr<DRE_Vertex> clone(big.Vertex_New(1));
    EXPECT_EQ(clone->Vertex_GetFormat(), 8404);
    EXPECT_EQ(clone->Vertex_GetTangent().y, 7.0f);
    // Sized for the largest format; this one fills 52 bytes, and the returned pointer marks where
    // the next vertex would go.
    uint8_t out[72];
    EXPECT_EQ(static_cast<uint8_t*>(big.Vertex_WriteData(out)), out + 52);
}

TEST(MshVertexFormat, ComponentTexts)
{
    G::P1N1T2 v;
    v.Vertex_SetTexture(0, {0.5f, 0.5f});
    v.Vertex_SetTexture(1, {0.0f, 1.0f});
    // Elements are numbered from v0 and joined by commas, and a semicolon closes the component.
    // Whole numbers keep one decimal.
    EXPECT_EQ(std::u16string(v.Vertex_TextureToString().StringMemory_GetText()),
              u"VertexTexture:v0:0.5,0.5,v1:0.0,1.0;");
    G::P1N1T0 p;
    p.Vertex_SetPosition({1, 0.25f, 0});
    EXPECT_EQ(std::u16string(p.Vertex_ToString().StringMemory_GetText()),
              u"VertexPosition:v0:1.0,0.25,0.0;VertexNormal:v0:0.0,0.0,0.0;");
    // A component the format lacks gives an empty text, not a name without values.
    EXPECT_EQ(std::u16string(p.Vertex_BoneIndexToString().StringMemory_GetText()), u"");
}
} // namespace
