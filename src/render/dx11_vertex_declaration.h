// The input elements of one vertex format as the device's programs read them, and the input
// layouts made from them. Main thread only.
#pragma once

#include "port/gpu/gpu_device.h"
#include "render/dre_vertex_buffer.h"
#include "runtime/rtti_instance_count.h"

#include <span>
#include <vector>

class DX11_VertexDeclaration : public DRE_VertexDeclaration,
                               private RTTI_InstanceCount<DX11_VertexDeclaration>
{
    RTTI_DECLARE_CLASS(DX11_VertexDeclaration)

public:
    // The declaration number of a format without elements.
    static constexpr int32_t kNoDeclaration = 9;

    explicit DX11_VertexDeclaration(const MOS_StringT<24, 1>& name);
    ~DX11_VertexDeclaration() override;

    // Builds the elements of the vertex's format; an unknown format is logged (once per code) and
    // keeps the previous elements. Answers 1.
    int32_t VertexDeclaration_SetVertex(const DRE_Vertex* vertex) override;
    // A layout for the program, or null (no program, no elements, or refused by the device). The
    // caller owns the result (one reference).
    port::gpu::InputLayout* VertexDeclaration_CreateInputLayout(std::span<const std::byte> vertexCode) const;

    int32_t VertexDeclaration_GetNumber() const { return m_Number; }
    int32_t VertexDeclaration_GetElementCount() const { return m_ElementCount; }
    const std::vector<port::gpu::InputElementDesc>& VertexDeclaration_GetElements() const
    {
        return m_Elements;
    }

private:
    int32_t m_ElementCount = 0;
    std::vector<port::gpu::InputElementDesc> m_Elements;
    int32_t m_Number = kNoDeclaration;
};
