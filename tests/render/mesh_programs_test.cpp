// The seven mesh programs as the build packs them into data.big: they compile, reflect the constants
// and textures the mesh drawing uploads, and shade pixels that can be computed by hand.
#include "files/files_test_util.h"
#include "files/mos_pack_file.h"
#include "port/gpu/gpu_device.h"
#include "render/dx11_shader.h"
#include "support/test_paths.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace port::gpu;

namespace
{

// One vertex layout serves both formats. The members up to uv1 take 12 + 12 + 12 + 8 + 8 = 52
// bytes, which is the whole rigid vertex, so Draw can cut a rigid vertex out by copying only the
// front. The bone members have to stay last.
struct MeshVertex
{
    float position[3];
    float normal[3];
    float tangent[3];
    float uv0[2];
    float uv1[2];
    uint8_t bones[4];
    float weights[4];
};
// The element offsets below are written as plain numbers and vertices are copied as raw bytes, so
// padding or a new member would shift the attributes without a compile error.
static_assert(sizeof(MeshVertex) == 72);

// The input elements of the animated mesh format; the rigid format is its first five at a 52-byte stride.
const InputElementDesc kMeshElements[] = {
    {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},        {"NORMAL", 0, Format::R32G32B32_FLOAT, 0, 12},
    {"TANGENT", 0, Format::R32G32B32_FLOAT, 0, 24},        {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 36},
    {"TEXCOORD", 1, Format::R32G32_FLOAT, 0, 44},          {"BLENDINDICES", 0, Format::R8G8B8A8_UINT, 0, 52},
    {"BLENDWEIGHT", 0, Format::R32G32B32A32_FLOAT, 0, 56},
};

using Pixel = std::array<int, 4>; // red, green, blue, alpha

// Returns an empty vector when the archive or the named file cannot be opened; Load turns that
// into a test failure. The result is cut to the number of bytes really read.
std::vector<std::byte> ReadPacked(const std::string& name)
{
    const std::string big = std::string(TARVO_GENERATED_CONTENT) + "/../data.big";
    MOS_PackFile::Depot depot(MOS_FileName(big.c_str()), 0x22);
    std::vector<std::byte> bytes;
    MOS_File file;
    if (!depot.Depot_IsOpen() || !depot.Depot_FileOpen(MOS_FileName(name.c_str()), 1, 0, 0, &file))
        return bytes;
    bytes.resize(file.File_GetSize());
    uint32_t got = 0;
    file.File_Read(bytes.data(), uint32_t(bytes.size()), true, &got);
    bytes.resize(got);
    return bytes;
}

// A vertex and a pixel program with a CPU copy of each stage's constant block.
struct Program
{
    // One stage's constants are kept as floats in system memory and reach the GPU only when Draw
    // uploads them. The buffer stays null when the program has no block called ConstantBuffer.
    struct Stage
    {
        std::unique_ptr<ShaderReflection> reflection;
        std::vector<float> constants;
        Ref<Buffer> buffer;
    };
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    Ref<InputLayout> layout;
    // Index 0 is the vertex stage and index 1 the pixel stage, an order that Load, Draw and
    // BindTexture rely on.
    Stage stages[2];
    bool animated = false;

    // Writes the values at the named constant of every stage that has it; false when none has.
    bool Set(std::string_view name, std::initializer_list<float> values)
    {
        return SetRaw(name, values.begin(), values.size());
    }
    // Copies bits without converting them, so integer constants can be passed through a float
    // pointer. Values missing at the end leave the rest of the constant as it was: 24 floats for
    // TransformationSK fill registers 0 to 5 of its 192.
    bool SetRaw(std::string_view name, const float* values, size_t count)
    {
        bool any = false;
        for (Stage& s : stages)
        {
            ShaderVariableDesc d;
            // Looking up an absent name is expected to give an object whose GetDesc fails, not a
            // null pointer, which is what allows the chained calls.
            if (Failed(s.reflection->GetConstantBufferByName("ConstantBuffer")
                           ->GetVariableByName(name)
                           ->GetDesc(&d)))
                continue;
            // The offset is in bytes and the vector in floats, hence the division by 4. The
            // smaller of the two sizes is copied, so an overlong list cannot run into the next
            // constant.
            std::memcpy(s.constants.data() + d.startOffset / 4, values, std::min<size_t>(count * 4, d.size));
            any = true;
        }
        return any;
    }
};

// Each test gets a fresh fixture and with it its own device, targets and program cache, so
// constants and bindings carry over within a test but not between tests.
class MeshPrograms : public ::testing::Test
{
protected:
    // Edge length of the colour target, its depth buffer and the shadow map alike; tests pass 1 /
    // kSize to the shaders as the size of a shadow texel.
    static constexpr uint32_t kSize = 32;

    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(CreateDevice({}, device.put(), nullptr, context.put()), Result::Ok);
        // The description is reused for three textures of the same size, with only the format and
        // bind flags changed in between.
        Texture2DDesc d;
        d.width = d.height = kSize, d.format = Format::R8G8B8A8_UNORM, d.bindFlags = Bind::RenderTarget;
        ASSERT_EQ(device->CreateTexture2D(d, target.put()), Result::Ok);
        ASSERT_EQ(device->CreateRenderTargetView(target.get(), nullptr, targetView.put()), Result::Ok);
        d.format = Format::D24_UNORM_S8_UINT, d.bindFlags = Bind::DepthStencil;
        ASSERT_EQ(device->CreateTexture2D(d, depth.put()), Result::Ok);
        ASSERT_EQ(device->CreateDepthStencilView(depth.get(), nullptr, depthView.put()), Result::Ok);
        // The shadow map as the shadow buffer makes it.
        d.format = Format::R24G8_TYPELESS, d.bindFlags = Bind::DepthStencil | Bind::ShaderResource;
        ASSERT_EQ(device->CreateTexture2D(d, shadowMap.put()), Result::Ok);
        // The texture has no type of its own, so each view must name one: this view writes depth
        // to it, and the next reads the 24 depth bits in the shader.
        DepthStencilViewDesc dd{Format::D24_UNORM_S8_UINT, ViewDimension::Texture2D, 0, 0};
        ASSERT_EQ(device->CreateDepthStencilView(shadowMap.get(), &dd, shadowDepth.put()), Result::Ok);
        ShaderResourceViewDesc sd{Format::R24_UNORM_X8_TYPELESS, ViewDimension::Texture2D, 0, 1};
        ASSERT_EQ(device->CreateShaderResourceView(shadowMap.get(), &sd, shadowView.put()), Result::Ok);

        SamplerDesc wrap;
        // Point sampling returns texel values unblended, which is what lets tests predict exact
        // colours from textures of one or two texels.
        wrap.filter = Filter::MinMagMipPoint;
        wrap.addressU = wrap.addressV = wrap.addressW = AddressMode::Wrap;
        ASSERT_EQ(device->CreateSamplerState(wrap, pointSampler.put()), Result::Ok);
        SamplerDesc compare;
        // A comparison sampler returns how much of the compared area passes instead of a depth.
        // Less-or-equal means a surface counts as lit when it is no farther away than the depth
        // stored in the map.
        compare.filter = Filter::ComparisonMinMagLinearMipPoint;
        compare.addressU = compare.addressV = compare.addressW = AddressMode::Border;
        compare.comparisonFunc = ComparisonFunc::LessEqual;
        compare.maxAnisotropy = 0, compare.minLod = 0;
        ASSERT_EQ(device->CreateSamplerState(compare, shadowSampler.put()), Result::Ok);
        RasterizerDesc none;
        // Without culling the winding of the quads' triangles cannot make them vanish.
        none.cullMode = CullMode::None;
        ASSERT_EQ(device->CreateRasterizerState(none, noCulling.put()), Result::Ok);
        DepthStencilDesc lessEqual;
        lessEqual.depthFunc = ComparisonFunc::LessEqual;
        ASSERT_EQ(device->CreateDepthStencilState(lessEqual, depthTest.put()), Result::Ok);
    }

    // Programs and views go before the context and the device they were made with, and the video
    // subsystem goes last because SetUp started it first.
    void TearDown() override
    {
        programs.clear();
        shadowSampler.reset(), pointSampler.reset(), noCulling.reset(), depthTest.reset();
        shadowView.reset(), shadowDepth.reset(), shadowMap.reset(), depthView.reset(), depth.reset();
        targetView.reset(), target.reset(), context.reset(), device.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Compiles the pair from data.big, the lines put after each program's version line; fails the
    // test when a program is missing or does not compile.
    Program* Load(const std::string& vertex, const std::string& pixel, const std::string& lines = "")
    {
        // Programs are kept by both names and the extra lines, so the same pair with other lines
        // is a separate program. A repeated Load returns the same object with the constants last
        // set on it. The map owns it, and the pointer stays valid until TearDown.
        auto& p = programs[vertex + "|" + pixel + "|" + lines];
        if (p) return p.get();
        p = std::make_unique<Program>();
        // The name alone decides the vertex format; Draw picks its stride by this flag.
        p->animated = vertex.find("animated") != std::string::npos;
        std::vector<std::byte> vcode = ReadPacked(ProgramFileName(ShaderStage::Vertex, vertex));
        std::vector<std::byte> pcode = ReadPacked(ProgramFileName(ShaderStage::Pixel, pixel));
        // The lines go after the first line break because a version directive has to come before
        // other code. Both stages get the same lines, and this happens before compiling and
        // reflecting, so the reflection describes the program as built.
        for (std::vector<std::byte>* code : {&vcode, &pcode})
        {
            const auto end = std::find(code->begin(), code->end(), std::byte{'\n'});
            const auto* bytes = reinterpret_cast<const std::byte*>(lines.data());
            code->insert(end == code->end() ? end : end + 1, bytes, bytes + lines.size());
        }
        EXPECT_FALSE(vcode.empty()) << vertex;
        EXPECT_FALSE(pcode.empty()) << pixel;
        EXPECT_EQ(device->CreateVertexShader(vcode, p->vs.put()), Result::Ok)
            << vertex << device->ShaderLog();
        EXPECT_EQ(device->CreatePixelShader(pcode, p->ps.put()), Result::Ok) << pixel << device->ShaderLog();
        // Seven elements include bone indices and weights; the rigid format stops after the second
        // texture coordinate.
        std::span<const InputElementDesc> elements(kMeshElements, p->animated ? 7 : 5);
        EXPECT_EQ(device->CreateInputLayout(elements, vcode, p->layout.put()), Result::Ok) << vertex;
        EXPECT_EQ(device->Reflect(ShaderStage::Vertex, vcode, &p->stages[0].reflection), Result::Ok);
        EXPECT_EQ(device->Reflect(ShaderStage::Pixel, pcode, &p->stages[1].reflection), Result::Ok);
        for (Program::Stage& s : p->stages)
        {
            if (!s.reflection) return nullptr;
            ShaderBufferDesc d;
            if (Failed(s.reflection->GetConstantBufferByName("ConstantBuffer")->GetDesc(&d))) continue;
            // Constants start at zero, so a switch that a test does not set is off.
            s.constants.assign(d.size / 4, 0.0f);
            EXPECT_EQ(
                device->CreateBuffer({d.size, Usage::Default, Bind::ConstantBuffer}, nullptr, s.buffer.put()),
                Result::Ok);
        }
        return p.get();
    }

    // Binds a texture at its program slot with its sampler.
    void BindTexture(Program& p, const char* texture, const char* sampler, ShaderResourceView* view,
                     SamplerState* state)
    {
        // The slot is looked up in this program's pixel stage, but the binding belongs to the
        // context. It remains in place for later draws, also those made with another program.
        ShaderInputBindDesc t, s;
        ASSERT_EQ(p.stages[1].reflection->GetResourceBindingDescByName(texture, &t), Result::Ok) << texture;
        ASSERT_EQ(p.stages[1].reflection->GetResourceBindingDescByName(sampler, &s), Result::Ok) << sampler;
        context->PSSetShaderResources(t.bindPoint, 1, &view);
        context->PSSetSamplers(s.bindPoint, 1, &state);
    }

    Ref<ShaderResourceView> MakeTexture(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba,
                                        bool cube = false)
    {
        Texture2DDesc d;
        d.width = w, d.height = h, d.format = Format::R8G8B8A8_UNORM, d.bindFlags = Bind::ShaderResource;
        if (cube) d.arraySize = 6, d.miscFlags = ResourceMisc::TextureCube;
        Ref<Texture2D> t;
        EXPECT_EQ(device->CreateTexture2D(d, t.put()), Result::Ok);
        // Bytes of one face. Data longer than one face is read as consecutive faces, while data
        // for a single face is used for each of them.
        const size_t face = size_t(w) * h * 4;
        for (uint32_t f = 0; f < (cube ? 6u : 1u); ++f)
            context->UpdateSubresource(t.get(), f, rgba.data() + (rgba.size() > face ? f * face : 0), w * 4,
                                       0);
        // Only the view is returned; the local texture reference ends here and the view keeps the
        // texture alive.
        Ref<ShaderResourceView> view;
        EXPECT_EQ(device->CreateShaderResourceView(t.get(), nullptr, view.put()), Result::Ok);
        return view;
    }

    // Clears colour to (r, g, b, 1) and depth to 1, and draws into the target from here on.
    void BeginColour(float r = 0, float g = 0, float b = 0)
    {
        // Clearing to an alpha of 1 lets a test tell untouched pixels from pixels drawn with an
        // alpha of 0.
        const float clear[4] = {r, g, b, 1};
        RenderTargetView* views[] = {targetView.get()};
        context->OMSetRenderTargets(1, views, depthView.get());
        context->ClearRenderTargetView(targetView.get(), clear);
        context->ClearDepthStencilView(depthView.get(), ClearFlags::Depth, 1.0f, 0);
        Viewport vp{0, 0, float(kSize), float(kSize), 0, 1};
        context->RSSetViewports(1, &vp);
    }

    // Binds no colour target, so a draw leaves nothing but depth. Callers must unbind the map
    // again before sampling it, because a texture cannot be depth target and shader input at once.
    void BeginShadow()
    {
        context->OMSetRenderTargets(0, nullptr, shadowDepth.get());
        context->ClearDepthStencilView(shadowDepth.get(), ClearFlags::Depth, 1.0f, 0);
        Viewport vp{0, 0, float(kSize), float(kSize), 0, 1};
        context->RSSetViewports(1, &vp);
    }

    // Draws quads of four vertices (top-left, top-right, bottom-left, bottom-right) with the program.
    void Draw(Program& p, const std::vector<MeshVertex>& vertices)
    {
        std::vector<uint8_t> bytes;
        // A rigid vertex is the first 52 bytes of a MeshVertex; the bone members are left out of
        // the buffer.
        const size_t stride = p.animated ? sizeof(MeshVertex) : 52;
        for (const MeshVertex& v : vertices)
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&v),
                         reinterpret_cast<const uint8_t*>(&v) + stride);
        std::vector<uint32_t> indices;
        // The two triangles 0, 1, 2 and 2, 1, 3 share the diagonal from top right to bottom left.
        // For the second quad the indices start at 4.
        for (uint32_t q = 0; q < vertices.size() / 4; ++q)
            for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(q * 4 + i);
        Ref<Buffer> vb, ib;
        ASSERT_EQ(device->CreateBuffer({uint32_t(bytes.size()), Usage::Default, Bind::VertexBuffer},
                                       bytes.data(), vb.put()),
                  Result::Ok);
        ASSERT_EQ(device->CreateBuffer({uint32_t(indices.size() * 4), Usage::Default, Bind::IndexBuffer},
                                       indices.data(), ib.put()),
                  Result::Ok);
        // The whole CPU copy is uploaded at each draw, so a Set takes effect with the next Draw
        // and does not change what was drawn before.
        for (Program::Stage& s : p.stages)
            if (s.buffer) context->UpdateSubresource(s.buffer.get(), 0, s.constants.data(), 0, 0);
        Buffer* vbs[] = {vb.get()};
        uint32_t strides[] = {uint32_t(stride)}, offsets[] = {0};
        context->IASetInputLayout(p.layout.get());
        context->IASetVertexBuffers(0, 1, vbs, strides, offsets);
        context->IASetIndexBuffer(ib.get(), Format::R32_UINT, 0);
        context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
        context->VSSetShader(p.vs.get());
        context->PSSetShader(p.ps.get());
        Buffer* vcb[] = {p.stages[0].buffer.get()};
        Buffer* pcb[] = {p.stages[1].buffer.get()};
        context->VSSetConstantBuffers(0, 1, vcb);
        context->PSSetConstantBuffers(0, 1, pcb);
        context->RSSetState(noCulling.get());
        context->OMSetDepthStencilState(depthTest.get(), 0);
        // With the default blend state the shader's output replaces the pixel, alpha included, so
        // the values read back are those the program wrote.
        context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        context->DrawIndexed(uint32_t(indices.size()), 0, 0);
    }

    // A render target cannot be mapped for reading, so it is copied into a staging texture of the
    // same description. Pixels come out row by row from the top.
    std::vector<Pixel> ReadBack()
    {
        Texture2DDesc d;
        target->GetDesc(&d);
        d.usage = Usage::Staging, d.bindFlags = 0, d.cpuAccessFlags = CpuAccess::Read;
        Ref<Texture2D> staging;
        EXPECT_EQ(device->CreateTexture2D(d, staging.put()), Result::Ok);
        context->CopyResource(staging.get(), target.get());
        MappedSubresource m;
        std::vector<Pixel> out;
        if (Failed(context->Map(staging.get(), 0, MapKind::Read, 0, &m))) return out;
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
            {
                // Rows may be padded, so the row start comes from the pitch the driver reports and
                // not from width * 4.
                const auto* p = static_cast<const uint8_t*>(m.data) + y * m.rowPitch + x * 4;
                out.push_back({p[0], p[1], p[2], p[3]});
            }
        context->Unmap(staging.get(), 0);
        return out;
    }

    // The pixel at (u, v) of the picture, 0 to 1 from the top left.
    static Pixel At(const std::vector<Pixel>& picture, float u, float v)
    {
        // At (0.25, 0.5) this reads row 16, column 8, which is element 520. Both coordinates must
        // stay below 1, since u = 1 would already be the next row.
        return picture[size_t(v * kSize) * kSize + size_t(u * kSize)];
    }

    Ref<Device> device;
    Ref<DeviceContext> context;
    Ref<Texture2D> target, depth, shadowMap;
    Ref<RenderTargetView> targetView;
    Ref<DepthStencilView> depthView, shadowDepth;
    Ref<ShaderResourceView> shadowView;
    Ref<SamplerState> pointSampler, shadowSampler;
    Ref<RasterizerState> noCulling;
    Ref<DepthStencilState> depthTest;
    std::map<std::string, std::unique_ptr<Program>> programs;
};

// The tolerance applies to each channel on its own and absorbs rounding in the shader and in the
// conversion to 8 bits.
void ExpectPixel(const Pixel& got, const Pixel& want, int tolerance, const char* what)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
            << what << ": channel " << c << " is " << got[c] << ", expected " << want[c];
}

// A quad across the clip rectangle (x0..x1, y0..y1) at depth z, facing the viewer (normal -z),
// texture coordinates 0 to 1 from its top left, every vertex on bone register `bone`.
std::vector<MeshVertex> Quad(float x0, float y0, float x1, float y1, float z, uint8_t bone = 0)
{
    std::vector<MeshVertex> q;
    // Clip space has y pointing up while texture v points down, so the y1 corners come first with
    // v = 0. The order must match the index pattern in Draw.
    const float corners[4][4] = {{x0, y1, 0, 0}, {x1, y1, 1, 0}, {x0, y0, 0, 1}, {x1, y0, 1, 1}};
    for (const auto& c : corners)
        q.push_back({{c[0], c[1], z},
                     {0, 0, -1},
                     {1, 0, 0},
                     {c[2], c[3]},
                     {c[2], c[3]},
                     {bone, 0, 0, 0},
                     {1, 0, 0, 0}});
    return q;
}

// Model space is clip space and world space: identity rows; the camera looks along +z from z = -10.
void SetIdentityView(Program& p)
{
    // Set skips names a program does not have, so this serves colour, shadow and physically based
    // programs alike. TransformationML is not among these constants: a test that uses the shadow
    // map sets it itself.
    p.Set("TransformationMC", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    p.Set("TransformationMW", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    p.Set("TangentSpaceFlips", {1, 1, 1, 1});
    p.Set("PositionCameraW", {0, 0, -10, 0});
    p.Set("SamplerDiffuseTextureRotation", {1, 0, 0, 1});
    p.Set("SamplerNormalTextureRotation", {1, 0, 0, 1});
    p.Set("SamplerNormalMapFlipSwap", {1, 1, 1, 0});
    p.Set("SamplerNormalMapRotation", {1, 0, 0, 1});
    p.Set("SamplerIBLOnOffGammaExposure", {0, 0, 2.2f, 0});
    p.Set("PBRFactors", {1, 3, 1, 0});
}

} // namespace

// Checks the interface between the programs and the drawing code by name, size and position,
// without shading a pixel. A constant that is renamed, resized or moved off a register boundary is
// reported here by name, not later as a wrong colour.
TEST_F(MeshPrograms, CompileAndReflectWhatTheDrawingUploads)
{
    struct Expect
    {
        const char* vertex;
        const char* pixel;
        std::vector<std::pair<const char*, uint32_t>> vertexConstants; // name, bytes
        std::vector<std::pair<const char*, uint32_t>> pixelConstants;
        std::vector<const char*> absentPixelConstants;
        std::vector<std::pair<const char*, const char*>> textures; // texture, sampler
    };
    const std::vector<std::pair<const char*, const char*>> colourTextures = {
        {"DiffuseTexture", "SamplerDiffuse"},
        {"DepthMapTexture", "SamplerShadow"},
        {"LightOcclusionTexture", "SamplerLightOcclusion"},
        {"SelfIlluminationTexture", "SamplerSelfIllumination"},
        {"NormalMapTexture", "SamplerNormalMap"}};
    // Puts the five textures shared by the colour programs in front of a program's own, so each
    // case lists only what is special to it.
    auto with = [&](std::vector<std::pair<const char*, const char*>> more)
    {
        more.insert(more.begin(), colourTextures.begin(), colourTextures.end());
        return more;
    };
    const std::vector<std::pair<const char*, uint32_t>> colourVertex = {{"TransformationMC", 64},
                                                                        {"TransformationMW", 48},
                                                                        {"TransformationML", 48},
                                                                        {"IlluminationVS", 64},
                                                                        {"TangentSpaceFlips", 16}};
    auto animatedVertex = colourVertex;
    // A bone takes three registers, its matrix rows, so 192 registers hold 64 bones.
    animatedVertex.push_back({"TransformationSK", 192 * 16});
    const std::vector<std::pair<const char*, uint32_t>> blinn = {
        {"IlluminationPS", 11 * 16},
        {"LightDirectionParallelW", 16},
        {"PositionCameraW", 16},
        {"UseShadowMap", 16},
        {"SamplerDiffuseMaterialColor", 16},
        {"SamplerDiffuseTextureMode", 16},
        {"SamplerDiffuseAlphaThresholdAlphaOffset", 16},
        {"SamplerDiffuseTextureTranslation", 16},
        {"SamplerLightOcclusionAmount", 16},
        {"SamplerSelfIlluminationOnOff", 16},
        {"SamplerNormalMapAmount", 16},
        {"SamplerNormalMapFlipSwap", 16},
        {"SamplerNormalMapRotation", 16},
        {"SpecularColor", 16},
        {"SpecularLevelGlossinessTextureOnOff", 16},
        {"ReflectiveOnMaskGlass", 16},
        {"ReflectiveMulAddLerp", 16},
        {"ReflectiveColor", 16},
        {"SamplerReflectionTextureRotation", 16}};
    // The light block is laid out differently here: 32 lights of 4 registers each, 2048 bytes,
    // with a count beside it. The other lit program has a fixed block of 11 registers and no
    // count.
    const std::vector<std::pair<const char*, uint32_t>> pbr = {{"NumOfPSLights", 16},
                                                               {"IlluminationPS", 32 * 4 * 16},
                                                               {"LightDirectionParallelW", 16},
                                                               {"PositionCameraW", 16},
                                                               {"UseShadowMap", 16},
                                                               {"SamplerRoughnessAmount", 16},
                                                               {"SamplerMetalnessAmount", 16},
                                                               {"SamplerMetalnessTextureRotation", 16},
                                                               {"SamplerIBLOnOffGammaExposure", 16},
                                                               {"PBRFactors", 16},
                                                               {"SamplerDebugGeneric", 16}};
    const std::vector<std::pair<const char*, uint32_t>> shadowPixel = {
        {"SamplerDiffuseMaterialColor", 16},
        {"SamplerDiffuseTextureMode", 16},
        {"SamplerDiffuseAlphaThresholdAlphaOffset", 16},
        {"SamplerDiffuseTextureTranslation", 16},
        {"SamplerDiffuseTextureRotation", 16}};
    const std::vector<Expect> cases = {
        {"mesh_rigid",
         "mesh",
         colourVertex,
         blinn,
         {"NumOfPSLights"},
         with({{"EnvironmentMaskTexture", "SamplerEnvironmentMask"},
               {"EnvironmentMapTexture", "SamplerEnvironmentMap"},
               {"SpecularMapTexture", "SamplerSpecularMap"}})},
        {"mesh_animated",
         "mesh_pbr",
         animatedVertex,
         pbr,
         {"SpecularColor"},
         with({{"RoughnessMapTexture", "SamplerRoughnessMap"},
               {"MetalnessMapTexture", "SamplerMetalnessMap"},
               {"IrradianceIBLMapTexture", "SamplerIrradianceIBLMap"},
               {"SpecularIBLMapTexture", "SamplerSpecularIBLMap"},
               {"BrdfLUTTexture", "SamplerBrdfLUT"}})},
        {"mesh_rigid_shadow",
         "mesh_shadow",
         {{"TransformationML", 48}},
         shadowPixel,
         {"UseShadowMap"},
         {{"DiffuseTexture", "SamplerDiffuse"}}},
        {"mesh_animated_shadow",
         "mesh_shadow",
         {{"TransformationML", 48}, {"TransformationSK", 192 * 16}},
         shadowPixel,
         {"IlluminationPS"},
         {{"DiffuseTexture", "SamplerDiffuse"}}},
    };
    for (const Expect& e : cases)
    {
        SCOPED_TRACE(std::string(e.vertex) + "|" + e.pixel);
        Program* p = Load(e.vertex, e.pixel);
        ASSERT_NE(p, nullptr);
        for (int stage = 0; stage < 2; ++stage)
        {
            const ShaderReflectionConstantBuffer* cb =
                p->stages[stage].reflection->GetConstantBufferByName("ConstantBuffer");
            for (const auto& [name, bytes] : stage == 0 ? e.vertexConstants : e.pixelConstants)
            {
                ShaderVariableDesc d;
                ASSERT_EQ(cb->GetVariableByName(name)->GetDesc(&d), Result::Ok) << name;
                EXPECT_EQ(d.size, bytes) << name;
                // Constants have to begin on a 16-byte register.
                EXPECT_EQ(d.startOffset % 16, 0u) << name;
            }
        }
        for (const char* name : e.absentPixelConstants)
        {
            ShaderVariableDesc d;
            EXPECT_TRUE(Failed(p->stages[1]
                                   .reflection->GetConstantBufferByName("ConstantBuffer")
                                   ->GetVariableByName(name)
                                   ->GetDesc(&d)))
                << name;
        }
        for (const auto& [texture, sampler] : e.textures)
        {
            ShaderInputBindDesc t, s;
            EXPECT_EQ(p->stages[1].reflection->GetResourceBindingDescByName(texture, &t), Result::Ok)
                << texture;
            EXPECT_EQ(t.type, ShaderInputType::Texture) << texture;
            EXPECT_EQ(p->stages[1].reflection->GetResourceBindingDescByName(sampler, &s), Result::Ok)
                << sampler;
            EXPECT_EQ(s.type, ShaderInputType::Sampler) << sampler;
        }
    }
    // The animated programs read bone indices and weights; the rigid ones take the 52-byte format.
    Ref<InputLayout> layout;
    const std::vector<std::byte> animated = ReadPacked("shader/dx11_mesh_animated_vs.cso");
    // Only the five rigid elements are offered to a program that also reads bone indices and
    // weights, so creating the layout must fail.
    EXPECT_EQ(device->CreateInputLayout(std::span(kMeshElements, 5), animated, layout.put()),
              Result::InvalidArg);
}

TEST_F(MeshPrograms, BlinnPhongLightsAddUpAsComputed)
{
    Program* p = Load("mesh_rigid", "mesh");
    ASSERT_NE(p, nullptr);
    struct Case
    {
        const char* what;
        float ambient, front, back;
        std::array<float, 3> towardsLight; // zero: no parallel light
        bool spherical;                    // white light 2.5 in front, attenuation 0.5
        float factor;                      // of the material colour
    };
    // The sine of 60 degrees. With a z of -0.5 the direction has length 1, and against the quad's
    // normal (0, 0, -1) the cosine is 0.5.
    const float s60 = std::sqrt(3.0f) / 2;
    // A surface turned away from the parallel light takes the back colour by the size of the
    // cosine, here 1 * 0.25; the front colour does not add to it. Ambient is simply added, as in
    // 0.25 + 0.5 = 0.75.
    const Case cases[] = {
        {"ambient only", 0.5f, 0, 0, {0, 0, 0}, false, 0.5f},
        {"parallel at 60 degrees", 0, 1, 0.25f, {s60, 0, -0.5f}, false, 0.5f},
        {"parallel from behind takes the back colour", 0, 1, 0.25f, {0, 0, 1}, false, 0.25f},
        {"ambient and parallel", 0.25f, 0.5f, 0, {0, 0, -1}, false, 0.75f},
        {"spherical", 0, 0, 0, {0, 0, 0}, true, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetIdentityView(*p);
        p->Set("SamplerDiffuseMaterialColor", {0.8f, 0.6f, 0.4f, 1});
        // Rows of four: ambient, then the parallel light's front colour, then its back colour.
        p->Set("IlluminationVS", {c.ambient, c.ambient, c.ambient, 0, c.front, c.front, c.front, 0, c.back,
                                  c.back, c.back, 0, 0, 0, 0, 0});
        // The constant holds the direction the light travels in, while the case table gives the
        // direction towards the light, hence the signs.
        p->Set("LightDirectionParallelW", {-c.towardsLight[0], -c.towardsLight[1], -c.towardsLight[2], 0});
        // All 44 floats are written for each case, so a case without the spherical light switches
        // it off by writing zeros.
        std::vector<float> lights(11 * 4, 0.0f);
        if (c.spherical)
        {
            float* l = lights.data();
            // Four floats make a register: the first light has its colour in register 0, its
            // position in register 4 and one component each in registers 8, 9 and 10. From z = -2
            // to the quad at 0.5 is 2.5, and 1 - 0.2 * 2.5 = 0.5.
            l[0] = l[1] = l[2] = 1, l[3] = 1;            // colour, "bl"
            l[16] = 0, l[17] = 0, l[18] = -2, l[19] = 1; // position
            l[32] = 1;                                   // attenuation offset
            l[36] = -0.2f;                               // slope: 0.5 at 2.5
            l[40] = 1;                                   // intensity
        }
        p->SetRaw("IlluminationPS", lights.data(), lights.size());
        BeginColour();
        Draw(*p, Quad(-1, -1, 1, 1, 0.5f));
        const auto picture = ReadBack();
        // For a factor of 0.5 the red is 0.8 * 0.5 * 255 = 102 and the blue 0.4 * 0.5 * 255 = 51.
        ExpectPixel(At(picture, 0.5f, 0.5f),
                    {int(std::lround(0.8f * c.factor * 255)), int(std::lround(0.6f * c.factor * 255)),
                     int(std::lround(0.4f * c.factor * 255)), 255},
                    2, "centre");
    }
}

TEST_F(MeshPrograms, NormalMapTiltsTheLitNormal)
{
    Program* p = Load("mesh_rigid", "mesh");
    ASSERT_NE(p, nullptr);
    SetIdentityView(*p);
    p->Set("SamplerDiffuseMaterialColor", {1, 1, 1, 1});
    // No ambient light and a white front colour, so the pixel shows the cosine between normal and
    // light directly.
    p->Set("IlluminationVS", {0, 0, 0, 0, 1, 1, 1, 0});
    p->Set("LightDirectionParallelW", {0, 0, 1, 0}); // straight onto the quad
    // The map's normal points along the tangent, at right angles to the light.
    auto map = MakeTexture(1, 1, {255, 128, 128, 255});
    BindTexture(*p, "NormalMapTexture", "SamplerNormalMap", map.get(), pointSampler.get());
    for (float amount : {0.0f, 1.0f})
    {
        SCOPED_TRACE(amount);
        p->Set("SamplerNormalMapAmount", {amount, 0, 0, 0});
        BeginColour();
        Draw(*p, Quad(-1, -1, 1, 1, 0.5f));
        // At amount 0 the quad's own normal faces the light and gives 255. At 1 the normal from
        // the map lies in the plane of the quad, so the cosine is about 0.
        const int lit = amount > 0 ? 0 : 255;
        ExpectPixel(At(ReadBack(), 0.5f, 0.5f), {lit, lit, lit, 255}, 3, "centre");
    }
}

// Uses one cutout texture in both passes: the hole must let the background through in the colour
// pass and let light through in the shadow pass. If the two programs tested alpha differently, the
// shadow would not fit the visible shape.
TEST_F(MeshPrograms, AlphaTestCutsHolesIntoColourAndShadow)
{
    Program* colour = Load("mesh_rigid", "mesh");
    Program* shadow = Load("mesh_rigid_shadow", "mesh_shadow");
    ASSERT_TRUE(colour && shadow);
    // Left texel clear, right texel opaque; the opaque pair 244 / 96 with the test on.
    auto cutout = MakeTexture(2, 1, {255, 255, 255, 0, 255, 255, 255, 255});
    const float identityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (Program* p : {colour, shadow})
    {
        SetIdentityView(*p);
        p->SetRaw("TransformationML", identityRows, 12);
        p->Set("SamplerDiffuseMaterialColor", {1, 1, 1, 1});
        p->Set("SamplerDiffuseTextureMode", {2, 0, 0, 0});
        // The threshold is the difference of the pair, 244 - 96 = 148, the second value is the 96
        // itself, and the 1 in the third place turns the test on.
        p->Set("SamplerDiffuseAlphaThresholdAlphaOffset", {148 / 255.0f, 96 / 255.0f, 1, 0});
    }
    colour->Set("IlluminationVS", {1, 1, 1, 1});

    // The shadow pass has to come first because the colour pass samples the map it fills.
    BeginShadow();
    BindTexture(*shadow, "DiffuseTexture", "SamplerDiffuse", cutout.get(), pointSampler.get());
    Draw(*shadow, Quad(-1, -1, 1, 1, 0.25f));
    // Releases the map as depth target so that it can be bound as a texture.
    context->OMSetRenderTargets(0, nullptr, nullptr);

    // The clear colour is blue so that a hole differs from the white surface and from black.
    BeginColour(0, 0, 1);
    BindTexture(*colour, "DiffuseTexture", "SamplerDiffuse", cutout.get(), pointSampler.get());
    BindTexture(*colour, "DepthMapTexture", "SamplerShadow", shadowView.get(), shadowSampler.get());
    Draw(*colour, Quad(-1, -1, 1, 1, 0.5f));
    auto picture = ReadBack();
    ExpectPixel(At(picture, 0.25f, 0.5f), {0, 0, 255, 255}, 1, "hole");
    ExpectPixel(At(picture, 0.75f, 0.5f), {255, 255, 255, 255}, 1, "opaque");

    // A plane behind, lit straight on: the shadow falls where the texture is opaque only.
    colour->Set("SamplerDiffuseTextureMode", {0, 0, 0, 0});
    colour->Set("SamplerDiffuseAlphaThresholdAlphaOffset", {1 / 255.0f, 0, 0, 0});
    colour->Set("SamplerDiffuseMaterialColor", {0.5f, 0.5f, 0.5f, 1});
    // Ambient 0.2 plus front light 1 on a grey of 0.5 gives 0.6 * 255 = 153. Full shadow removes
    // the parallel light but not the ambient part: 0.1 * 255 = 25.5, rounded to 26.
    colour->Set("IlluminationVS", {0.2f, 0.2f, 0.2f, 0, 1, 1, 1, 0});
    colour->Set("LightDirectionParallelW", {0, 0, 1, 0});
    for (float strength : {1.0f, 0.0f})
    {
        SCOPED_TRACE(strength);
        // The first value is the strength of the shadow. At 0 both halves must come out equal
        // although the map is still bound.
        colour->Set("UseShadowMap", {strength, 0, 1.0f / kSize, 0});
        BeginColour();
        BindTexture(*colour, "DepthMapTexture", "SamplerShadow", shadowView.get(), shadowSampler.get());
        // The plane lies at 0.75, behind the caster's 0.25, so it fails the depth comparison
        // wherever the caster wrote to the map.
        Draw(*colour, Quad(-1, -1, 1, 1, 0.75f));
        picture = ReadBack();
        const int shaded = strength > 0 ? 26 : 153;
        ExpectPixel(At(picture, 0.25f, 0.5f), {153, 153, 153, 255}, 2, "under the hole");
        ExpectPixel(At(picture, 0.75f, 0.5f), {shaded, shaded, shaded, 255}, 2, "under the opaque half");
    }
}

TEST_F(MeshPrograms, SoleShadowReceiverShowsOnlyTheShadow)
{
    Program* shadow = Load("mesh_rigid_shadow", "mesh_shadow");
    Program* colour = Load("mesh_rigid", "mesh");
    ASSERT_TRUE(colour && shadow);
    const float identityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    shadow->SetRaw("TransformationML", identityRows, 12);
    BeginShadow();
    Draw(*shadow, Quad(-1, -1, 0, 1, 0.25f)); // the left half casts
    context->OMSetRenderTargets(0, nullptr, nullptr);

    SetIdentityView(*colour);
    colour->SetRaw("TransformationML", identityRows, 12);
    colour->Set("SamplerDiffuseMaterialColor", {1, 1, 1, 1});
    colour->Set("IlluminationVS", {1, 1, 1, 1});
    // The 1 in the second place asks for the shadow alone: the surface itself is not shown, and
    // its alpha tells how dark the shadow is.
    colour->Set("UseShadowMap", {0.5f, 1, 1.0f / kSize, 0});
    BeginColour();
    BindTexture(*colour, "DepthMapTexture", "SamplerShadow", shadowView.get(), shadowSampler.get());
    Draw(*colour, Quad(-1, -1, 1, 1, 0.75f));
    const auto picture = ReadBack();
    // Black with the shadow strength as alpha: 0.5 * 255 = 127.5, rounded to 128. The lit side
    // must have alpha 0, and as the clear left 255 there, this also proves that the quad was
    // drawn.
    ExpectPixel(At(picture, 0.2f, 0.5f), {0, 0, 0, 128}, 2, "shadowed");
    ExpectPixel(At(picture, 0.8f, 0.5f), {0, 0, 0, 0}, 1, "lit");
}

TEST_F(MeshPrograms, BonesMoveTheirVerticesInBothPasses)
{
    // Bone register 3 (the second bone) moves one unit to the right; register 0 stays.
    const float bones[24] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
    Program* colour = Load("mesh_animated", "mesh");
    Program* shadow = Load("mesh_animated_shadow", "mesh_shadow");
    ASSERT_TRUE(colour && shadow);
    const float identityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (Program* p : {colour, shadow})
    {
        SetIdentityView(*p);
        // The vertices store register numbers and not bone numbers, which is why the second bone
        // is 3. Only the first six registers are filled, so vertices must not refer to others.
        p->SetRaw("TransformationSK", bones, 24);
        p->SetRaw("TransformationML", identityRows, 12);
    }
    colour->Set("SamplerDiffuseMaterialColor", {1, 1, 1, 1});
    colour->Set("IlluminationVS", {1, 1, 1, 1});

    BeginShadow();
    Draw(*shadow, Quad(-1, -1, 0, 1, 0.25f, 3)); // moved onto the right half of the map
    context->OMSetRenderTargets(0, nullptr, nullptr);

    BeginColour();
    Draw(*colour, Quad(-1, -1, 0, 1, 0.5f, 3));
    // This quad covers only the middle half of the height, v from 0.25 to 0.75. At v = 0.1 the
    // left side therefore shows the background unless the moved quad was left behind.
    Draw(*colour, Quad(-1, -0.5f, 0, 0.5f, 0.5f, 0));
    auto picture = ReadBack();
    ExpectPixel(At(picture, 0.25f, 0.1f), {0, 0, 0, 255}, 1, "moved away");
    ExpectPixel(At(picture, 0.25f, 0.5f), {255, 255, 255, 255}, 1, "unmoved bone");
    ExpectPixel(At(picture, 0.75f, 0.1f), {255, 255, 255, 255}, 1, "moved here");

    // The shadow map holds the moved quad: a plane behind is shadowed on the right only.
    colour->Set("IlluminationVS", {0, 0, 0, 0, 1, 1, 1, 0});
    colour->Set("LightDirectionParallelW", {0, 0, 1, 0});
    colour->Set("UseShadowMap", {1, 0, 1.0f / kSize, 0});
    BeginColour();
    BindTexture(*colour, "DepthMapTexture", "SamplerShadow", shadowView.get(), shadowSampler.get());
    // The receiving plane uses bone 0, which does not move, and so covers the whole target.
    Draw(*colour, Quad(-1, -1, 1, 1, 0.75f, 0));
    picture = ReadBack();
    ExpectPixel(At(picture, 0.2f, 0.5f), {255, 255, 255, 255}, 1, "lit");
    ExpectPixel(At(picture, 0.8f, 0.5f), {0, 0, 0, 255}, 1, "shadowed");
}

// With a lookup of scale 1 and bias 0 the reflected colour is the environment times the
// reflectance at normal incidence. A metal takes that reflectance from its base colour, here
// white, so the sky's colour must come out unchanged.
TEST_F(MeshPrograms, PbrMetalTakesTheEnvironmentsColour)
{
    Program* p = Load("mesh_rigid", "mesh_pbr");
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> sky;
    // Six faces of one texel in the same colour, so the direction of the reflection does not
    // matter.
    for (int i = 0; i < 6; ++i) sky.insert(sky.end(), {51, 102, 255, 255});
    auto environment = MakeTexture(1, 1, sky, true);
    auto lookup = MakeTexture(1, 1, {255, 0, 0, 255}); // all of f0, no bias
    BindTexture(*p, "SpecularIBLMapTexture", "SamplerSpecularIBLMap", environment.get(), pointSampler.get());
    BindTexture(*p, "IrradianceIBLMapTexture", "SamplerIrradianceIBLMap", environment.get(),
                pointSampler.get());
    BindTexture(*p, "BrdfLUTTexture", "SamplerBrdfLUT", lookup.get(), pointSampler.get());
    struct Case
    {
        const char* what;
        float metalness;
        float irradianceOn;
        Pixel expected;
    };
    // A white surface in white ambient light: the dielectric shows white, the metal the environment.
    const Case cases[] = {
        {"metal", 1, 0, {51, 102, 255, 255}},
        {"dielectric", 0, 0, {255, 255, 255, 255}},
        {"dielectric under the irradiance map", 0, 1, {52, 104, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetIdentityView(*p);
        p->Set("SamplerDiffuseMaterialColor", {1, 1, 1, 1});
        p->Set("IlluminationVS", {1, 1, 1, 0});
        p->Set("SamplerRoughnessAmount", {0.04f, 0, 0, 0});
        p->Set("SamplerMetalnessAmount", {c.metalness, 0, 0, 0});
        // The first value switches the irradiance map. The second stays on, so the metal has an
        // environment to reflect in the case without irradiance.
        p->Set("SamplerIBLOnOffGammaExposure", {c.irradianceOn, 1, 2.2f, 0});
        BeginColour();
        Draw(*p, Quad(-1, -1, 1, 1, 0.5f));
        ExpectPixel(At(ReadBack(), 0.5f, 0.5f), c.expected, 3, "centre");
    }
}

TEST_F(MeshPrograms, PbrLoopLightsFollowTheirCount)
{
    Program* p = Load("mesh_rigid", "mesh_pbr");
    ASSERT_NE(p, nullptr);
    SetIdentityView(*p);
    p->Set("SamplerDiffuseMaterialColor", {1, 1, 1, 1});
    p->Set("SamplerRoughnessAmount", {1, 0, 0, 0});
    p->Set("PBRFactors", {1, 1, 1, 0});
    // With a gamma of 1 the light adds up linearly in the picture, so two lights give twice the
    // value of one.
    p->Set("SamplerIBLOnOffGammaExposure", {0, 0, 1, 0}); // linear output
    // Two lights straight in front, each pi / 2 strong with a cone around the axis; only the first counts.
    std::vector<float> lights(32 * 16, 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        // A light fills 16 consecutive floats, four registers, unlike the other program, where the
        // parts of one light lie in separate registers.
        float* l = lights.data() + i * 16;
        // Diffuse light is divided by pi, so pi / 2 gives one half; times 0.96 that is 0.48 * 255,
        // about 122. Two lights give about 245, and the bounds below leave room for the specular
        // part.
        l[0] = l[1] = l[2] = 1.5707964f, l[3] = 1;
        l[4] = 0, l[5] = 0, l[6] = -2, l[7] = 1;
        l[8] = 1, l[9] = 0, l[10] = 1, l[11] = 0.95f;  // offset, slope, intensity, cos inner
        // A cosine of 0.9 is about 26 degrees, less than the angle to the corners, so they stay
        // dark.
        l[12] = 0, l[13] = 0, l[14] = 1, l[15] = 0.9f; // axis, cos outer
    }
    p->SetRaw("IlluminationPS", lights.data(), lights.size());
    for (int count : {0, 1, 2})
    {
        SCOPED_TRACE(count);
        // The shader reads the count as an integer. The bits are passed through as they are; Set
        // would store 1.0f, whose bits are a huge integer.
        const int32_t n[4] = {count, 0, 0, 0};
        p->SetRaw("NumOfPSLights", reinterpret_cast<const float*>(n), 4);
        BeginColour();
        Draw(*p, Quad(-1, -1, 1, 1, 0.5f));
        const auto picture = ReadBack();
        // Inside the cone: the diffuse half of the light (1 - f0 of 0.04) plus a little specular.
        const Pixel centre = At(picture, 0.5f, 0.5f);
        // Both light entries are filled in, so a black centre shows that the count and not their
        // contents decides whether they shine.
        if (count == 0)
            ExpectPixel(centre, {0, 0, 0, 255}, 0, "dark");
        else
        {
            EXPECT_GE(centre[0], count == 1 ? 120 : 240);
            EXPECT_LE(centre[0], count == 1 ? 140 : 255);
        }
        // Outside the cone (the corners lie about 29 degrees off its axis) no light arrives.
        ExpectPixel(At(picture, 0.02f, 0.02f), {0, 0, 0, 255}, 0, "corner");
    }
}

// A build with feature lines leaves out what the constants would switch off anyway, so its picture
// must equal that of the full program bit for bit. Each case pairs the feature flags with
// constants that use just those features; a new feature needs both.
TEST_F(MeshPrograms, FeatureBuildsShadeLikeTheFullProgram)
{
    using F = DX11_Shader::MESH_FEATURE;
    // Four different texels, so a wrong coordinate shows. The bottom left one has an alpha of 0
    // and gives the alpha test something to cut.
    auto texture =
        MakeTexture(2, 2, {200, 100, 50, 255, 20, 220, 120, 255, 90, 90, 240, 0, 250, 250, 250, 255});
    // A slanted normal, not a flat one, so that leaving the normal map out would change the
    // lighting.
    auto normals = MakeTexture(1, 1, {220, 128, 200, 255});
    const float identityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    struct Case
    {
        const char* what;
        uint32_t features; // what the constants below switch on
        void (*set)(Program&);
    };
    // Every case: a textured colour, ambient, front and back light from a slant, a white spherical
    // light off (intensity zero) and every other switch off, then the case's own constants.
    const Case cases[] = {
        {"textured and lit", F::MESH_DIFFUSE_TEXTURE, [](Program&) {}},
        {"material colour only", 0,
         [](Program& p) {
             p.Set("SamplerDiffuseTextureMode", {0, 0, 0, 0});
         }},
        {"alpha test", F::MESH_DIFFUSE_TEXTURE | F::MESH_ALPHA_TEST,
         [](Program& p) {
             p.Set("SamplerDiffuseAlphaThresholdAlphaOffset", {148 / 255.0f, 96 / 255.0f, 1, 0});
         }},
        {"shadowed", F::MESH_DIFFUSE_TEXTURE | F::MESH_SHADOW,
         [](Program& p) {
             p.Set("UseShadowMap", {0.7f, 0, 1.0f / kSize, 0});
         }},
        {"normal map", F::MESH_DIFFUSE_TEXTURE | F::MESH_NORMAL_MAP,
         [](Program& p) {
             p.Set("SamplerNormalMapAmount", {0.8f, 0, 0, 0});
         }},
        {"occlusion from the texture", F::MESH_DIFFUSE_TEXTURE | F::MESH_OCCLUSION,
         [](Program& p) {
             p.Set("SamplerLightOcclusionAmount", {1.5f, 0, 0, 0});
         }},
        {"specular", F::MESH_DIFFUSE_TEXTURE | F::MESH_SPECULAR,
         [](Program& p)
         {
             p.Set("SpecularColor", {1, 0.9f, 0.8f, 1});
             p.Set("SpecularLevelGlossinessTextureOnOff", {0.6f, 0.4f, 0, 0});
         }},
        {"spherical light with specular",
         F::MESH_DIFFUSE_TEXTURE | F::MESH_SPHERICAL_LIGHTS | F::MESH_SPECULAR,
         [](Program& p)
         {
             p.Set("SpecularColor", {1, 1, 1, 1});
             p.Set("SpecularLevelGlossinessTextureOnOff", {0.5f, 0.7f, 0, 0});
             std::vector<float> lights(11 * 4, 0.0f);
             // The light stands at z = -1.5, 2 units in front of the middle of the quad, where the
             // attenuation is 1 - 0.2 * 2 = 0.6.
             lights[0] = lights[1] = lights[2] = 1, lights[18] = -1.5f, lights[32] = 1, lights[36] = -0.2f;
             lights[40] = 1;
             p.SetRaw("IlluminationPS", lights.data(), lights.size());
         }},
        {"glow", F::MESH_DIFFUSE_TEXTURE | F::MESH_EMISSIVE,
         [](Program& p) {
             p.Set("SamplerSelfIlluminationOnOff", {0.2f, 0.1f, 0.3f, 0.5f});
         }},
    };
    for (const char* vertex : {"mesh_rigid", "mesh_animated"})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(vertex) + ": " + c.what);
            Program* full = Load(vertex, "mesh");
            // The feature lines are part of the cache key, so this is a different program from the
            // full one, with its own constants.
            Program* built = Load(vertex, "mesh", DX11_Shader::GetStaticMeshFeatureDefines(c.features));
            Program* caster = Load("mesh_rigid_shadow", "mesh_shadow");
            ASSERT_TRUE(full && built && caster);
            // The left half of the shadow map holds a caster in front of the quad.
            caster->SetRaw("TransformationML", identityRows, 12);
            BeginShadow();
            Draw(*caster, Quad(-1, -1, 0, 1, 0.25f));
            context->OMSetRenderTargets(0, nullptr, nullptr);
            std::vector<Pixel> pictures[2];
            for (int i = 0; i < 2; ++i)
            {
                Program& p = *(i == 0 ? full : built);
                // Programs are shared between the cases through the cache. Without this the
                // switches of the previous case would still be on, because the defaults below do
                // not name all of them.
                std::fill(p.stages[1].constants.begin(), p.stages[1].constants.end(), 0.0f);
                SetIdentityView(p);
                p.SetRaw("TransformationML", identityRows, 12);
                // Fills the first bone's three registers, which the quad's vertices use. The rigid
                // program has no such constant and ignores it.
                p.SetRaw("TransformationSK", identityRows, 12);
                p.Set("SamplerDiffuseMaterialColor", {0.9f, 0.8f, 0.7f, 1});
                p.Set("SamplerDiffuseTextureMode", {2, 0, 0, 0});
                p.Set("SamplerDiffuseAlphaThresholdAlphaOffset", {1 / 255.0f, 0, 0, 0});
                p.Set("IlluminationVS", {0.2f, 0.25f, 0.3f, 0, 0.9f, 0.8f, 0.7f, 0, 0.1f, 0.1f, 0.2f, 0});
                p.Set("LightDirectionParallelW", {0.3f, -0.4f, 0.8f, 0});
                std::vector<float> lights(11 * 4, 0.0f);
                lights[0] = lights[1] = lights[2] = 1, lights[18] = -1.5f, lights[32] = 1; // intensity zero
                p.SetRaw("IlluminationPS", lights.data(), lights.size());
                // Comes after the defaults because it overrides some of them.
                c.set(p);
                BeginColour(0.1f, 0.2f, 0.3f);
                // At the full program's slots, as the renderer binds them for every build.
                BindTexture(*full, "DiffuseTexture", "SamplerDiffuse", texture.get(), pointSampler.get());
                BindTexture(*full, "LightOcclusionTexture", "SamplerLightOcclusion", texture.get(),
                            pointSampler.get());
                BindTexture(*full, "NormalMapTexture", "SamplerNormalMap", normals.get(), pointSampler.get());
                BindTexture(*full, "DepthMapTexture", "SamplerShadow", shadowView.get(), shadowSampler.get());
                std::vector<MeshVertex> quad = Quad(-1, -1, 1, 1, 0.5f);
                // Normals that differ per corner, so that the lights vary across the quad.
                for (size_t v = 0; v < quad.size(); ++v)
                    quad[v].normal[0] = v & 1 ? 0.4f : -0.3f, quad[v].normal[1] = v & 2 ? 0.2f : -0.5f;
                Draw(p, quad);
                pictures[i] = ReadBack();
            }
            size_t differing = 0;
            // Counts pixels that differ in at least one channel. No tolerance is given, so even a
            // rounding difference among the 1024 pixels fails the case.
            for (size_t i = 0; i < pictures[0].size(); ++i) differing += pictures[0][i] != pictures[1][i];
            EXPECT_EQ(differing, 0u) << "of " << pictures[0].size() << " pixels";
        }
}
