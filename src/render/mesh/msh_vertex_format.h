// The twelve vertex formats of meshes: position and normal, optionally a tangent, 0 to 2 texture sets
// and optionally four bone influences. Each stores its data in the packed layout the GPU receives.
#pragma once

#include "render/dre_vertex.h"

// The packed layout of one of them (see DRE_PackedVertex): position at 0, normal at 12, then the
// tangent, the texture sets and the bone indices and weights, each where the one before ends.
template <bool Tangent, int32_t Textures, bool Bones> struct MSH_VertexLayout
{
    static constexpr int32_t kTangentOffset = Tangent ? 24 : 0;
    static constexpr int32_t kTextureOffset = Tangent ? 36 : 24;
    static constexpr int32_t kBoneIndexOffset = kTextureOffset + 8 * Textures;
    static constexpr int32_t kBoneWeightOffset = kBoneIndexOffset + 4;
    static constexpr int32_t kDataSize = Bones ? kBoneWeightOffset + 16 : kBoneIndexOffset;
    static constexpr int32_t kFormatCode = []
    {
        int32_t code = 0 * 64 + 2; // position, normal
        if (Tangent) code = code * 64 + 3;
        if (Textures > 0) code = code * 64 + 4 + (Textures - 1) * 16;
        if (Bones) code = (code * 64 + 54) * 64 + 55;
        return code;
    }();
    // Indexed by DRE_Vertex::COMPONENT.
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {
        1, 0, 1, Tangent ? 1 : 0, Textures, 0, Bones ? 4 : 0, Bones ? 4 : 0, 0, 0};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {
        0, 0, 12, kTangentOffset, Textures ? kTextureOffset : 0, 0, Bones ? kBoneIndexOffset : 0,
        Bones ? kBoneWeightOffset : 0, 0, 0};
};

template <bool Tangent, int32_t Textures, bool Bones>
using MSH_VertexFormat = DRE_PackedVertex<MSH_VertexLayout<Tangent, Textures, Bones>>;
