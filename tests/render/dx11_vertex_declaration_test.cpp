#include "render/dx11_vertex_declaration.h"

#include "render/dre_bitmap.h"
#include "render/dre_debug.h"
#include "render/dre_mesh.h"
#include "render/dre_particle.h"
#include "render/dre_sky_box.h"
#include "render/dx11_resource_manager.h"
#include "render/dx11_vertex_buffer.h"
#include "render/mesh/msh_geometry.h"
#include "render_painter.h"
#include "support/log_capture.h"

#include <string>

using namespace render_test;

namespace
{

using Name = MOS_StringT<24, 1>;

// Position and colour.
struct DeclarationP1C1Layout
{
    static constexpr int32_t kFormatCode = 5;
    static constexpr int32_t kDataSize = 28;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {1, 0, 0, 0, 0, 1};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 0, 12};
};
// Position, texture, bones and the second normal kind.
struct DeclarationP1T1B4N1Layout
{
    static constexpr int32_t kFormatCode = 1273288;
    static constexpr int32_t kDataSize = 52;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {1, 0, 0, 0, 1, 0, 4, 4, 1};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 12, 0, 20, 24, 40};
};

struct DeclarationCase
{
    const DRE_Vertex* prototype;
    int32_t number;
    std::vector<std::string> semantics; // with the semantic index
};

std::vector<DeclarationCase> DeclarationCases()
{
    using M = MSH_Geometry;
    const std::vector<std::string> mesh = {"POSITION0", "NORMAL0", "TANGENT0", "TEXCOORD0", "TEXCOORD1"};
    std::vector<std::string> animated = mesh;
    animated.insert(animated.end(), {"BLENDINDICES0", "BLENDWEIGHT0"});
    return {
        {DRE_SkyBox::Vertex_P1::GetStaticPrototype(), 0, {"POSITION0"}},
        {DRE_Bitmap::Vertex_BI4::GetStaticPrototype(), 1, {"POSITION0"}},
        {DRE_Particle::Vertex_S4::GetStaticPrototype(), 2, {"POSITION0"}},
        {M::P1N1T0::GetStaticPrototype(), 3, {"POSITION0", "NORMAL0"}},
        {DRE_PackedVertex<DeclarationP1C1Layout>::GetStaticPrototype(), 4, {"POSITION0", "COLOR0"}},
        {DRE_Debug::Vertex_P1C1N1::GetStaticPrototype(), 5, {"POSITION0", "COLOR0", "NORMAL0"}},
        {DRE_Mesh::MeshVertexRigid::GetStaticPrototype(), 6, mesh},
        {DRE_Mesh::MeshVertexAnimated::GetStaticPrototype(), 7, animated},
        {DRE_PackedVertex<DeclarationP1T1B4N1Layout>::GetStaticPrototype(),
         8,
         {"POSITION0", "TEXCOORD0", "BLENDINDICES0", "BLENDWEIGHT0", "NORMAL0"}},
    };
}

std::string DeclarationKey(const RTTI_Node* node)
{
    const Name& key = node->Node_GetManagedName(MOS_StringT_GetEmpty());
    return std::string(key.StringMemory_GetText(), key.StringMemory_GetText() + key.StringMemory_GetLength());
}

TEST(VertexDeclaration, ElementsOfTheNineFormats)
{
    for (const DeclarationCase& c : DeclarationCases())
    {
        SCOPED_TRACE(c.prototype->Vertex_GetFormat());
        DX11_VertexDeclaration d(Name("d"));
        EXPECT_EQ(d.VertexDeclaration_GetNumber(), 9);
        EXPECT_EQ(d.VertexDeclaration_SetVertex(c.prototype), 1);
        EXPECT_EQ(d.VertexDeclaration_GetNumber(), c.number);
        ASSERT_EQ(d.VertexDeclaration_GetElementCount(), int32_t(c.semantics.size()));
        int32_t end = 0;
        for (size_t i = 0; i < c.semantics.size(); ++i)
        {
            const port::gpu::InputElementDesc& e = d.VertexDeclaration_GetElements()[i];
            EXPECT_EQ(e.semanticName + std::to_string(e.semanticIndex), c.semantics[i]);
            EXPECT_EQ(e.inputSlot, 0u);
            EXPECT_EQ(e.inputSlotClass, port::gpu::InputClassification::PerVertexData);
            end = std::max<int32_t>(end, int32_t(e.alignedByteOffset));
        }
        EXPECT_LT(end, c.prototype->Vertex_GetDataSize());
    }
    // The mesh offsets are those of the prototype.
    DX11_VertexDeclaration d(Name("d"));
    d.VertexDeclaration_SetVertex(DRE_Mesh::MeshVertexAnimated::GetStaticPrototype());
    std::vector<uint32_t> offsets;
    for (const auto& e : d.VertexDeclaration_GetElements()) offsets.push_back(e.alignedByteOffset);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 12, 24, 36, 44, 52, 56}));
    EXPECT_EQ(d.VertexDeclaration_GetElements()[5].format, port::gpu::Format::R8G8B8A8_UINT);
}

TEST(VertexDeclaration, UndefinedFormatsAreLoggedOnceAndKeepTheElements)
{
    {
        // ERROR on: the class reads its switch once and keeps it.
        SwitchTable table;
        table.m_Values["-DX11_VertexDeclaration"] = "e";
        DX11_VertexDeclaration::GetStaticClass()->Class_ReadLogSwitch();
    }
    LogCapture log;
    DX11_VertexDeclaration d(Name("d"));
    d.VertexDeclaration_SetVertex(MSH_Geometry::P1N1T1::GetStaticPrototype());
    EXPECT_EQ(d.VertexDeclaration_GetNumber(), 9);
    EXPECT_EQ(d.VertexDeclaration_GetElementCount(), 0);
    EXPECT_EQ(d.VertexDeclaration_CreateInputLayout(Code("x")), nullptr);
    d.VertexDeclaration_SetVertex(MSH_Geometry::P1N1T1::GetStaticPrototype());
    EXPECT_EQ(log.m_Lines,
              (std::vector<std::string>{"[ERROR] DX11_VertexDeclaration::VertexDeclaration_SetVertex() "
                                        "- undefined vertex format: 132"}));
    d.VertexDeclaration_SetVertex(DRE_SkyBox::Vertex_P1::GetStaticPrototype());
    d.VertexDeclaration_SetVertex(MSH_Geometry::P1N1T2::GetStaticPrototype());
    EXPECT_EQ(d.VertexDeclaration_GetNumber(), 0);
    EXPECT_EQ(d.VertexDeclaration_GetElementCount(), 1);
    EXPECT_EQ(log.m_Lines.size(), 2u);

    // The device-independent form only tracks the code.
    DRE_VertexDeclaration base(Name("b"));
    EXPECT_EQ(base.VertexDeclaration_SetVertex(DRE_SkyBox::Vertex_P1::GetStaticPrototype()), 1);
    EXPECT_EQ(base.VertexDeclaration_SetVertex(DRE_SkyBox::Vertex_P1::GetStaticPrototype()), 0);
}

TEST(VertexDeclaration, BuffersShareTheDeclarationOfTheirExportFormat)
{
    DX11_ResourceManager manager;
    DRE_Geometry* a = manager.ResourceManager_GetGeometry(Name("a"), 2);
    DRE_Geometry* b = manager.ResourceManager_GetGeometry(Name("b"), 2);
    ASSERT_EQ(a->Geometry_Resize(DRE_Mesh::MeshVertexRigid::GetStaticPrototype(), 3, 1), 1);
    ASSERT_EQ(b->Geometry_Resize(MSH_Geometry::P1N1TA1T2::GetStaticPrototype(), 3, 1), 1);
    auto* va = dynamic_cast<DX11_VertexBuffer*>(a->Geometry_GetVertexBuffer());
    auto* vb = dynamic_cast<DX11_VertexBuffer*>(b->Geometry_GetVertexBuffer());
    ASSERT_TRUE(va && vb);
    ASSERT_NE(va->VertexBuffer_GetVertexDeclaration(), nullptr);
    EXPECT_EQ(DeclarationKey(va->VertexBuffer_GetVertexDeclaration()), "8404");
    EXPECT_EQ(va->VertexBuffer_GetVertexDeclaration(), vb->VertexBuffer_GetVertexDeclaration());
    EXPECT_EQ(va->VertexBuffer_GetVertexDeclaration()->VertexDeclaration_GetNumber(), 6);
    // A new export format finds the declaration of that format.
    va->VertexBuffer_SetVertex(1, DRE_Mesh::MeshVertexAnimated::GetStaticPrototype());
    EXPECT_EQ(DeclarationKey(va->VertexBuffer_GetVertexDeclaration()), "34426295");
    EXPECT_EQ(va->VertexBuffer_GetVertexDeclaration()->VertexDeclaration_GetElementCount(), 7);
    // Without a device nothing is uploaded.
    EXPECT_EQ(va->Resource_Prepare(), 0);
}

// The GLSL type and the expected value of one element, from the values DeclarationFill writes.
struct ProgramInput
{
    std::string type;
    std::string value;
};

// Component type t, set s, value k: a float of (10 t + 4 s + k + 1) / 4; bytes 50 k + 3 + s; the
// particle values -2, 32767, -32768, 5.
float DeclarationFloat(int32_t t, int32_t s, int32_t k)
{
    return float(10 * t + 4 * s + k + 1) / 4.0f;
}
const int32_t kParticleValues[4] = {-2, 32767, -32768, 5};

void DeclarationFill(DRE_Vertex& v)
{
    for (int32_t t = 0; t < DRE_Vertex::C_NUMOF; ++t)
        for (int32_t s = 0; s < v.Vertex_GetCount(t); ++s)
        {
            uint8_t* p = static_cast<uint8_t*>(v.Vertex_GetDataWritable(t, s));
            if (t == DRE_Vertex::C_BONEINDEX)
                *p = uint8_t(50 * s + 3);
            else if (t == DRE_Vertex::C_INDEX)
                *reinterpret_cast<uint16_t*>(p) = uint16_t(int16_t(kParticleValues[s]));
            else
                for (int32_t k = 0; k < DRE_Vertex::GetElementSize(t) / 4; ++k)
                {
                    const float f =
                        t == DRE_Vertex::C_BONEWEIGHT ? DeclarationFloat(t, 0, s) : DeclarationFloat(t, s, k);
                    std::memcpy(p + 4 * k, &f, 4);
                }
        }
}

ProgramInput DeclarationInput(const port::gpu::InputElementDesc& e, const DRE_Vertex& v)
{
    auto floats = [](int32_t t, int32_t s, int32_t n)
    {
        std::string text = "vec" + std::to_string(n) + "(";
        for (int32_t k = 0; k < n; ++k)
            text +=
                (k ? ", " : "") + std::to_string(t == DRE_Vertex::C_BONEWEIGHT ? DeclarationFloat(t, 0, k)
                                                                               : DeclarationFloat(t, s, k));
        return text + ")";
    };
    const std::string semantic = e.semanticName;
    switch (e.format)
    {
    case port::gpu::Format::R8G8B8A8_UINT:
        return {"uvec4", "uvec4(3, 53, 103, 153)"};
    case port::gpu::Format::R16G16B16A16_SINT:
        return {"ivec4", "ivec4(-2, 32767, -32768, 5)"};
    case port::gpu::Format::R32G32_FLOAT:
        return {"vec2", floats(DRE_Vertex::C_TEXTURE, int32_t(e.semanticIndex), 2)};
    case port::gpu::Format::R32G32B32A32_FLOAT:
        return {"vec4", floats(semantic == "COLOR" ? DRE_Vertex::C_COLOR : DRE_Vertex::C_BONEWEIGHT, 0, 4)};
    default:
    {
        int32_t t = semantic == "NORMAL"    ? DRE_Vertex::C_NORMAL
                    : semantic == "TANGENT" ? DRE_Vertex::C_TANGENT
                                            : DRE_Vertex::C_POSITION;
        if (t == DRE_Vertex::C_NORMAL && v.Vertex_GetCount(DRE_Vertex::C_NORMAL) == 0)
            t = DRE_Vertex::C_EXTRA3;
        return {"vec3", floats(t, 0, 3)};
    }
    }
}

// A program that takes the declaration's inputs and draws green when every one arrived as written,
// else a red that names the first one that did not.
std::string DeclarationProgram(const DX11_VertexDeclaration& d, const DRE_Vertex& v)
{
    std::string inputs, checks;
    int32_t i = 0;
    for (const auto& e : d.VertexDeclaration_GetElements())
    {
        const ProgramInput in = DeclarationInput(e, v);
        const std::string name = e.semanticName + std::to_string(e.semanticIndex);
        inputs += "in " + in.type + " " + name + ";\n";
        checks += "    if (any(notEqual(" + name + ", " + in.value +
                  ")) && bad == 0) bad = " + std::to_string(++i) + ";\n";
    }
    return "#version 450\n" + inputs +
           "layout(location = 0) out vec4 result;\n"
           "out gl_PerVertex { vec4 gl_Position; };\n"
           "void main() {\n"
           "    gl_Position = vec4((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? -1.0 : 1.0, "
           "0.5, 1.0);\n"
           "    int bad = 0;\n" +
           checks + "    result = bad == 0 ? vec4(0, 1, 0, 1) : vec4(float(bad) / 8.0, 0, 0, 1);\n}\n";
}

using VertexDeclarationDraw = DeviceTest;

TEST_F(VertexDeclarationDraw, EveryLayoutDeliversTheVertexBytes)
{
    Create();
    DX11_ResourceManager manager;
    Ref<PixelShader> ps;
    ASSERT_EQ(m_Device->GetDeviceD3D()->CreatePixelShader(Code("#version 450\n"
                                                               "layout(location = 0) in vec4 colour;\n"
                                                               "layout(location = 0) out vec4 result;\n"
                                                               "void main() { result = colour; }\n"),
                                                          ps.put()),
              Result::Ok);
    for (const DeclarationCase& c : DeclarationCases())
    {
        const int32_t code = c.prototype->Vertex_GetFormat();
        SCOPED_TRACE(code);
        DRE_Geometry* g = manager.ResourceManager_GetGeometry(Name(std::to_string(code).c_str()), 2);
        ASSERT_EQ(g->Geometry_Resize(c.prototype, 4, 2), 1);
        for (int32_t i = 0; i < 4; ++i) DeclarationFill(*g->Geometry_GetVertex(i));
        const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(g->Geometry_GetTriangleBuffer()->TriangleBuffer_GetTriangle(0), triangles, 12);
        std::memcpy(g->Geometry_GetTriangleBuffer()->TriangleBuffer_GetTriangle(1), triangles + 3, 12);
        auto* vertices = static_cast<DX11_VertexBuffer*>(g->Geometry_GetVertexBuffer());
        auto* indices = static_cast<DX11_TriangleBuffer*>(g->Geometry_GetTriangleBuffer());
        ASSERT_EQ(vertices->Resource_Prepare(), 1);
        ASSERT_EQ(indices->Resource_Prepare(), 1);
        EXPECT_FALSE(vertices->VertexBuffer_IsChanged());
        EXPECT_EQ(vertices->VertexBuffer_GetUploadedSize(), 4 * c.prototype->Vertex_GetDataSize());
        DX11_VertexDeclaration* d = vertices->VertexBuffer_GetVertexDeclaration();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->VertexDeclaration_GetNumber(), c.number);
        const std::string program = DeclarationProgram(*d, *c.prototype);
        Ref<VertexShader> vs;
        ASSERT_EQ(m_Device->GetDeviceD3D()->CreateVertexShader(Code(program), vs.put()), Result::Ok)
            << m_Device->GetDeviceD3D()->ShaderLog() << program;
        Ref<InputLayout> layout;
        *layout.put() = d->VertexDeclaration_CreateInputLayout(Code(program));
        ASSERT_TRUE(layout) << program;

        Clear(0, 0, 0, 255);
        DeviceContext* context = m_Device->GetContextD3D();
        uint32_t stride = uint32_t(c.prototype->Vertex_GetDataSize()), offset = 0;
        Buffer* buffers[] = {vertices->VertexBuffer_GetBufferD3D()};
        context->IASetInputLayout(layout.get());
        context->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
        context->IASetIndexBuffer(indices->TriangleBuffer_GetBufferD3D(), Format::R32_UINT, 0);
        context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
        context->VSSetShader(vs.get());
        context->PSSetShader(ps.get());
        context->DrawIndexed(6, 0, 0);
        PIG_Bitmap32 bitmap;
        ASSERT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 1);
        EXPECT_EQ(At(bitmap, kW / 2, kH / 2), (Pixel{0, 255, 0, 255})) << program;
    }
}

} // namespace
