// The twelve vertex formats of meshes: position and normal, optionally a tangent, 0 to 2 texture sets
// and optionally four bone influences. Each stores its data in the packed layout the GPU receives.
#pragma once

#include "base/mos_static.h"
#include "render/dre_vertex.h"

#include <cstring>
#include <new>

template <bool Tangent, int32_t Textures, bool Bones> class MSH_VertexFormat final : public DRE_Vertex
{
public:
    static constexpr int32_t kTangentOffset = Tangent ? 24 : 0;
    static constexpr int32_t kTextureOffset = Tangent ? 36 : 24;
    static constexpr int32_t kBoneIndexOffset = kTextureOffset + 8 * Textures;
    static constexpr int32_t kBoneWeightOffset = kBoneIndexOffset + 4;
    static constexpr int32_t kStride = Bones ? kBoneWeightOffset + 16 : kBoneIndexOffset;
    static constexpr int32_t kFormatCode = []
    {
        int32_t code = 0 * 64 + 2; // position, normal
        if (Tangent) code = code * 64 + 3;
        if (Textures > 0) code = code * 64 + 4 + (Textures - 1) * 16;
        if (Bones) code = (code * 64 + 54) * 64 + 55;
        return code;
    }();
    static constexpr uint32_t kMask =
        0x5u | (Tangent ? 0x8u : 0u) | (Textures > 0 ? 0x10u : 0u) | (Bones ? 0xC0u : 0u);

    MSH_VertexFormat() { std::memset(m_Data, 0, sizeof m_Data); }
    MSH_VertexFormat(const MSH_VertexFormat& other) : DRE_Vertex()
    {
        std::memcpy(m_Data, other.m_Data, sizeof m_Data);
    }
    MSH_VertexFormat& operator=(const MSH_VertexFormat& other)
    {
        std::memcpy(m_Data, other.m_Data, sizeof m_Data);
        return *this;
    }

    DRE_Vertex* Vertex_ConstructAt(void* memory) const override
    {
        return memory ? new (memory) MSH_VertexFormat() : nullptr;
    }
    void Vertex_DestroyAt(void* memory) const override
    {
        if (memory) static_cast<MSH_VertexFormat*>(memory)->~MSH_VertexFormat();
    }
    const DRE_Vertex* Vertex_GetPrototype() const override { return GetStaticPrototype(); }
    DRE_Vertex* Vertex_New(int32_t copy) const override
    {
        auto* v = new MSH_VertexFormat();
        if (copy) std::memcpy(v->m_Data, m_Data, sizeof m_Data);
        return v;
    }
    int32_t Vertex_GetFormat() const override { return kFormatCode; }
    uint32_t Vertex_GetMask() const override { return kMask; }
    int32_t Vertex_GetObjectSize() const override { return sizeof(MSH_VertexFormat); }
    int32_t Vertex_GetDataSize() const override { return kStride; }
    void* Vertex_WriteData(void* destination) const override
    {
        std::memmove(destination, m_Data, kStride);
        return static_cast<uint8_t*>(destination) + kStride;
    }
    uint8_t* Vertex_GetDataPointer() override { return m_Data; }
    int32_t Vertex_GetCount(int32_t type) const override
    {
        switch (type)
        {
        case C_POSITION:
        case C_NORMAL:
            return 1;
        case C_TANGENT:
            return Tangent ? 1 : 0;
        case C_TEXTURE:
            return Textures;
        case C_BONEINDEX:
        case C_BONEWEIGHT:
            return Bones ? 4 : 0;
        default:
            return 0;
        }
    }
    int32_t Vertex_GetBaseOffset(int32_t type) const override
    {
        switch (type)
        {
        case C_NORMAL:
            return 12;
        case C_TANGENT:
            return kTangentOffset;
        case C_TEXTURE:
            return Textures ? kTextureOffset : 0;
        case C_BONEINDEX:
            return Bones ? kBoneIndexOffset : 0;
        case C_BONEWEIGHT:
            return Bones ? kBoneWeightOffset : 0;
        default:
            return 0;
        }
    }

    // Built on first use with all data zero.
    static const MSH_VertexFormat* GetStaticPrototype()
    {
        static MOS_Static::Node<MSH_VertexFormat, 1> node;
        return node.Node_GetInstance();
    }

private:
    alignas(4) uint8_t m_Data[kStride];
};
