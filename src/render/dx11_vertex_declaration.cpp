#include "render/dx11_vertex_declaration.h"

#include "render/dx11_device.h"

#include <string>

RTTI_DEFINE_CLASS(DX11_VertexDeclaration, "DX11_VertexDeclaration", DRE_VertexDeclaration)

using namespace port::gpu;

namespace
{
struct DeclarationElement
{
    const char* semantic;
    uint32_t semanticIndex;
    int32_t type; // component type of the vertex
    uint32_t set; // element of that type whose offset is taken
    Format format;
};

struct DeclarationFormat
{
    int64_t code;
    int32_t number;
    int32_t count;
    DeclarationElement elements[7];
};

constexpr DeclarationElement kPosition = {"POSITION", 0, DRE_Vertex::C_POSITION, 0, Format::R32G32B32_FLOAT};
constexpr DeclarationElement kNormal = {"NORMAL", 0, DRE_Vertex::C_NORMAL, 0, Format::R32G32B32_FLOAT};
constexpr DeclarationElement kColor = {"COLOR", 0, DRE_Vertex::C_COLOR, 0, Format::R32G32B32A32_FLOAT};
constexpr DeclarationElement kTangent = {"TANGENT", 0, DRE_Vertex::C_TANGENT, 0, Format::R32G32B32_FLOAT};
constexpr DeclarationElement kTexture0 = {"TEXCOORD", 0, DRE_Vertex::C_TEXTURE, 0, Format::R32G32_FLOAT};
constexpr DeclarationElement kTexture1 = {"TEXCOORD", 1, DRE_Vertex::C_TEXTURE, 1, Format::R32G32_FLOAT};
constexpr DeclarationElement kBones = {"BLENDINDICES", 0, DRE_Vertex::C_BONEINDEX, 0, Format::R8G8B8A8_UINT};
constexpr DeclarationElement kWeights = {"BLENDWEIGHT", 0, DRE_Vertex::C_BONEWEIGHT, 0,
                                         Format::R32G32B32A32_FLOAT};

const DeclarationFormat kDeclarationFormats[] = {
    {0, 0, 1, {kPosition}},
    {54, 1, 1, {{"POSITION", 0, DRE_Vertex::C_BONEINDEX, 0, Format::R8G8B8A8_UINT}}},
    {57, 2, 1, {{"POSITION", 0, DRE_Vertex::C_INDEX, 0, Format::R16G16B16A16_SINT}}},
    {2, 3, 2, {kPosition, kNormal}},
    {5, 4, 2, {kPosition, kColor}},
    {322, 5, 3, {kPosition, kColor, kNormal}},
    {8404, 6, 5, {kPosition, kNormal, kTangent, kTexture0, kTexture1}},
    {34426295, 7, 7, {kPosition, kNormal, kTangent, kTexture0, kTexture1, kBones, kWeights}},
    {1273288,
     8,
     5,
     {kPosition,
      kTexture0,
      kBones,
      kWeights,
      {"NORMAL", 0, DRE_Vertex::C_EXTRA3, 0, Format::R32G32B32_FLOAT}}},
};
} // namespace

DX11_VertexDeclaration::DX11_VertexDeclaration(const MOS_StringT<24, 1>& name) : DRE_VertexDeclaration(name)
{
}

DX11_VertexDeclaration::~DX11_VertexDeclaration() = default;

int32_t DX11_VertexDeclaration::VertexDeclaration_SetVertex(const DRE_Vertex* vertex)
{
    if (!vertex) return 1;
    const int64_t code = vertex->Vertex_GetFormat();
    if (code == m_FormatCode) return 1;
    m_FormatCode = code;
    for (const DeclarationFormat& format : kDeclarationFormats)
    {
        if (format.code != code) continue;
        m_Elements.clear();
        if (m_Elements.capacity() < 6) m_Elements.reserve(6);
        for (int32_t i = 0; i < format.count; ++i)
        {
            const DeclarationElement& e = format.elements[i];
            InputElementDesc desc;
            desc.semanticName = e.semantic;
            desc.semanticIndex = e.semanticIndex;
            desc.format = e.format;
            desc.alignedByteOffset = static_cast<uint16_t>(vertex->Vertex_GetComponentOffset(e.type, e.set));
            m_Elements.push_back(desc);
        }
        m_ElementCount = format.count;
        m_Number = format.number;
        return 1;
    }
    RTTI_Class* cls = GetClass();
    cls->Class_Error("DX11_VertexDeclaration::VertexDeclaration_SetVertex",
                     ("undefined vertex format: " + std::to_string(code)).c_str());
    return 1;
}

InputLayout*
DX11_VertexDeclaration::VertexDeclaration_CreateInputLayout(std::span<const std::byte> vertexCode) const
{
    if (vertexCode.empty() || m_ElementCount <= 0) return nullptr;
    DX11_Device* device = DX11_Device::GetStaticDevice();
    Device* d3d = device ? device->GetDeviceD3D() : nullptr;
    if (!d3d) return nullptr;
    InputLayout* layout = nullptr;
    if (Failed(d3d->CreateInputLayout(std::span(m_Elements.data(), static_cast<size_t>(m_ElementCount)),
                                      vertexCode, &layout)))
        return nullptr;
    return layout;
}
