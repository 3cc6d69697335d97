// The device test fixture: a device on a window, its swap chain, and what a draw needs.
#pragma once

#include "port/gpu/gpu_device.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace port::gpu;

namespace
{

// Views the characters as bytes without copying, so the text must outlive the span. Made from a C
// string, the view stops before the terminating zero.
std::span<const std::byte> Code(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Positions are already in clip space with w = 1, so x and y run from -1 to 1 across the target,
// and Offset shifts them in those units. The input names match kElements: TEXCOORD with index 0 is
// TEXCOORD0 here, while POSITION goes without its index.
const char* kVertexProgram = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Offset; };
in vec3 POSITION;
in vec2 TEXCOORD0;
layout(location = 0) out vec2 uv;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(POSITION.xy + Offset.xy, POSITION.z, 1.0); uv = TEXCOORD0; }
)";

// The colour block has binding 0 like the vertex program's block; Draw fills the two from separate
// buffers, one for each stage. With a white texture the result is Color itself.
const char* kPixelProgram = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Color; };
uniform sampler2D DiffuseTexture_SamplerDiffuse;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() { result = texture(DiffuseTexture_SamplerDiffuse, uv) * Color; }
)";

// The layout is fixed by kElements and the stride in Draw: five floats, 20 bytes, with u at byte
// 12. Moving or adding a field means changing the table as well.
struct Vertex
{
    float x, y, z, u, v;
};

const InputElementDesc kElements[] = {
    {"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
    {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12},
};

using Pixel = std::array<int, 4>;

// The bytes of a w × h texture holding pattern(x, y), blue first when bgra.
template <class Pattern> std::vector<uint8_t> PatternBytes(uint32_t w, uint32_t h, Pattern pattern, bool bgra)
{
    // Rows follow each other without padding, so the pitch to upload them with is w * 4.
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const Pixel p = pattern(x, y);
            // The list picks the source channel for each stored byte. With bgra, a pixel {10, 20,
            // 30, 40} is stored as 30, 20, 10, 40. Values outside 0 to 255 wrap in the cast.
            for (int c : {bgra ? 2 : 0, 1, bgra ? 0 : 2, 3}) bytes.push_back(uint8_t(p[c]));
        }
    return bytes;
}

// A device on a hidden-to-nobody offscreen window, a swap chain, and what a draw needs.
class Gpu : public ::testing::Test
{
protected:
    static constexpr uint32_t kW = 64, kH = 48;

    // Builds everything in order of dependence. A fatal assertion here ends SetUp and skips the
    // test's body, but the framework still calls TearDown, which therefore has to cope with
    // members that were never filled.
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The window comes first, as the program makes it before the device.
        window = SDL_CreateWindow("gpu", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // Highest level first; the check below expects that first entry to be the one chosen.
        FeatureLevel levels[] = {FeatureLevel::Level_11_0, FeatureLevel::Level_10_1,
                                 FeatureLevel::Level_10_0};
        FeatureLevel level{};
        ASSERT_EQ(CreateDevice(levels, device.put(), &level, context.put()), Result::Ok);
        EXPECT_EQ(level, FeatureLevel::Level_11_0);
        SwapChainDesc desc;
        desc.bufferDesc = {kW, kH, {60, 1}, Format::R8G8B8A8_UNORM, 0, 0};
        desc.bufferUsage = UsageFlags::RenderTargetOutput;
        desc.bufferCount = 2;
        desc.outputWindow = window;
        ASSERT_EQ(device->CreateSwapChain(desc, swapChain.put()), Result::Ok);
        ASSERT_EQ(swapChain->GetBuffer(0, backBuffer.put()), Result::Ok);
        ASSERT_EQ(device->CreateRenderTargetView(backBuffer.get(), nullptr, backView.put()), Result::Ok);
        // An ASSERT inside a helper returns from the helper only, so SetUp carries on after a
        // failure in there.
        MakeDepth(kW, kH, 1, depth, depthView);

        ASSERT_EQ(device->CreateVertexShader(Code(kVertexProgram), vs.put()), Result::Ok)
            << device->ShaderLog();
        ASSERT_EQ(device->CreatePixelShader(Code(kPixelProgram), ps.put()), Result::Ok)
            << device->ShaderLog();
        // The layout is made against the vertex program's text, so kElements and the program's
        // inputs have to change together.
        ASSERT_EQ(device->CreateInputLayout(kElements, Code(kVertexProgram), layout.put()), Result::Ok);
        // 16 bytes hold the single vec4 in each program's constant block.
        BufferDesc cb{16, Usage::Default, Bind::ConstantBuffer};
        ASSERT_EQ(device->CreateBuffer(cb, nullptr, vsConstants.put()), Result::Ok);
        ASSERT_EQ(device->CreateBuffer(cb, nullptr, psConstants.put()), Result::Ok);
        // Point filtering takes one texel for each pixel, so colours read back aren't mixtures of
        // neighbouring texels.
        SamplerDesc point;
        point.filter = Filter::MinMagMipPoint;
        ASSERT_EQ(device->CreateSamplerState(point, sampler.put()), Result::Ok);
        // Only created here. Neither SetUp nor Draw binds it, so a test that wants it sets it
        // itself.
        ASSERT_EQ(device->CreateRasterizerState(RasterizerDesc{}, cullBack.put()), Result::Ok);
    }

    void TearDown() override
    {
        // The device goes with its last object; the window after the swap chain.
        vs.reset(), ps.reset(), layout.reset(), vsConstants.reset(), psConstants.reset(), sampler.reset();
        cullBack.reset(), depthView.reset(), depth.reset(), backView.reset(), backBuffer.reset();
        swapChain.reset(), context.reset(), device.reset();
        // The window is still null when SetUp stopped before creating it.
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The sample count is a parameter because a depth target is bound together with a colour
    // target, and the two have to agree in it.
    void MakeDepth(uint32_t w, uint32_t h, uint32_t samples, Ref<Texture2D>& texture,
                   Ref<DepthStencilView>& view)
    {
        Texture2DDesc d;
        d.width = w, d.height = h, d.format = Format::D24_UNORM_S8_UINT, d.sampleDesc.count = samples;
        d.bindFlags = Bind::DepthStencil;
        ASSERT_EQ(device->CreateTexture2D(d, texture.put()), Result::Ok);
        ASSERT_EQ(device->CreateDepthStencilView(texture.get(), nullptr, view.put()), Result::Ok);
    }

    // A second swap chain on the window, of the sample count, with its back buffer and a view of it.
    void MakeChain(uint32_t samples, Ref<SwapChain>& chain, Ref<Texture2D>& buffer, Ref<RenderTargetView>& view)
    {
        SwapChainDesc desc;
        // Starting from the first chain's description keeps the size, format and window the same,
        // so the chains differ only in sample count.
        swapChain->GetDesc(&desc);
        desc.sampleDesc.count = samples;
        ASSERT_EQ(device->CreateSwapChain(desc, chain.put()), Result::Ok);
        ASSERT_EQ(chain->GetBuffer(0, buffer.put()), Result::Ok);
        ASSERT_EQ(device->CreateRenderTargetView(buffer.get(), nullptr, view.put()), Result::Ok);
    }

    // Blending by the source's alpha and a less-or-equal depth test.
    void MakeAlphaBlendAndDepthTest(Ref<BlendState>& blend, Ref<DepthStencilState>& depthState)
    {
        // Colour becomes source * a + target * (1 - a). Alpha goes through the same factors: a
        // source alpha of 0.5 over 1 gives 0.25 + 0.5 = 0.75, not 1. Only render target 0 is set
        // up, and the caller still has to bind both states.
        BlendDesc alpha;
        alpha.renderTarget[0] = {true,         Blend::SrcAlpha, Blend::InvSrcAlpha,
                                 BlendOp::Add, Blend::SrcAlpha, Blend::InvSrcAlpha,
                                 BlendOp::Add, ColorWrite::All};
        ASSERT_EQ(device->CreateBlendState(alpha, blend.put()), Result::Ok);
        DepthStencilDesc dsd;
        // Equal depths pass, so a second quad at the same z draws over the first.
        dsd.depthFunc = ComparisonFunc::LessEqual;
        ASSERT_EQ(device->CreateDepthStencilState(dsd, depthState.put()), Result::Ok);
    }

    // The pitch is the bytes in one row of data: 4 for the single pixel of kWhite, 8 for the 2x2
    // kQuadrants. The checks are EXPECT because ASSERT works only in functions returning void.
    Ref<Texture2D> MakeTexture(uint32_t w, uint32_t h, Format format, const void* data, uint32_t pitch,
                               Ref<ShaderResourceView>& view)
    {
        Texture2DDesc d;
        d.width = w, d.height = h, d.format = format, d.bindFlags = Bind::ShaderResource;
        Ref<Texture2D> t;
        EXPECT_EQ(device->CreateTexture2D(d, t.put()), Result::Ok);
        context->UpdateSubresource(t.get(), 0, data, pitch, 0);
        EXPECT_EQ(device->CreateShaderResourceView(t.get(), nullptr, view.put()), Result::Ok);
        return t;
    }

    // Call it before Draw, which sets neither targets nor viewport; a null depthTarget binds
    // colour alone. The method doesn't get in the way of Bind::DepthStencil and the like, since a
    // name before :: is looked up among types and namespaces, not functions.
    void Bind(RenderTargetView* target, DepthStencilView* depthTarget, uint32_t w, uint32_t h)
    {
        context->OMSetRenderTargets(1, &target, depthTarget);
        Viewport vp{0, 0, float(w), float(h), 0, 1};
        context->RSSetViewports(1, &vp);
    }

    // Draws the quads (two triangles each) with the texture, the colour and the offset.
    void Draw(std::span<const Vertex> vertices, ShaderResourceView* texture, const float color[4],
              const float offset[4] = nullptr)
    {
        // Vertices come in fours, in the order Quad returns them. Targets, viewport, blend, depth
        // and rasterizer states stay as the caller left them.
        Ref<Buffer> vb, ib;
        BufferDesc vd{uint32_t(vertices.size_bytes()), Usage::Default, Bind::VertexBuffer};
        ASSERT_EQ(device->CreateBuffer(vd, nullptr, vb.put()), Result::Ok);
        context->UpdateSubresource(vb.get(), 0, vertices.data(), 0, 0);
        std::vector<uint32_t> indices;
        // Two triangles share the edge between corners 1 and 2, both wound clockwise. The second
        // quad gets indices 4, 5, 6, 6, 5, 7. The division drops vertices left over after the last
        // full four.
        for (uint32_t q = 0; q < vertices.size() / 4; ++q)
            for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(q * 4 + i);
        BufferDesc id{uint32_t(indices.size() * 4), Usage::Default, Bind::IndexBuffer};
        ASSERT_EQ(device->CreateBuffer(id, nullptr, ib.put()), Result::Ok);
        context->UpdateSubresource(ib.get(), 0, indices.data(), 0, 0);
        float zero[4] = {0, 0, 0, 0};
        // The constant buffers are shared by all draws of a test, so the offset is written even
        // when none is given; otherwise the previous draw's offset would still apply. Offset and
        // colour must each point at four floats.
        context->UpdateSubresource(vsConstants.get(), 0, offset ? offset : zero, 0, 0);
        context->UpdateSubresource(psConstants.get(), 0, color, 0, 0);

        uint32_t stride = sizeof(Vertex), off = 0;
        Buffer* vbs[] = {vb.get()};
        context->IASetInputLayout(layout.get());
        context->IASetVertexBuffers(0, 1, vbs, &stride, &off);
        context->IASetIndexBuffer(ib.get(), Format::R32_UINT, 0);
        context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
        context->VSSetShader(vs.get());
        context->PSSetShader(ps.get());
        Buffer* vcb[] = {vsConstants.get()};
        Buffer* pcb[] = {psConstants.get()};
        context->VSSetConstantBuffers(0, 1, vcb);
        context->PSSetConstantBuffers(0, 1, pcb);
        context->PSSetShaderResources(0, 1, &texture);
        SamplerState* s = sampler.get();
        context->PSSetSamplers(0, 1, &s);
        context->DrawIndexed(uint32_t(indices.size()), 0, 0);
    }

    // Reads a single-sample colour texture through a staging copy: rows top first, bytes as stored.
    std::vector<Pixel> ReadBack(Texture2D* texture) { return ReadBack(texture, device.get(), context.get()); }
    // Takes the device and context as arguments so that a texture of another device can be read:
    // the staging copy has to belong to the same device as its source.
    static std::vector<Pixel> ReadBack(Texture2D* texture, Device* owner, DeviceContext* ownerContext)
    {
        Texture2DDesc d;
        texture->GetDesc(&d);
        // The other fields stay as in the source, because a whole-resource copy needs equal size
        // and format. A staging texture can't have bind flags.
        d.usage = Usage::Staging, d.bindFlags = 0, d.cpuAccessFlags = CpuAccess::Read, d.miscFlags = 0;
        Ref<Texture2D> staging;
        EXPECT_EQ(owner->CreateTexture2D(d, staging.put()), Result::Ok);
        ownerContext->CopyResource(staging.get(), texture);
        MappedSubresource m;
        EXPECT_EQ(ownerContext->Map(staging.get(), 0, MapKind::Read, 0, &m), Result::Ok);
        std::vector<Pixel> out;
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
            {
                // Rows in mapped memory may be longer than width * 4, so the offset uses the
                // reported pitch: pixel (2, 1) starts at rowPitch + 8. The step of 4 fits only
                // formats of four bytes per pixel.
                const auto* p = static_cast<const uint8_t*>(m.data) + y * m.rowPitch + x * 4;
                out.push_back({p[0], p[1], p[2], p[3]});
            }
        // The pixels were copied into the vector above, as the mapped pointer is no longer valid
        // after this.
        ownerContext->Unmap(staging.get(), 0);
        return out;
    }

    // The tolerance is inclusive: with 1, 254 matches 255 and 253 doesn't. The first channel out
    // of range ends this function, not the calling test.
    static void ExpectNear(const Pixel& got, const Pixel& want, int tolerance, const char* where)
    {
        for (int c = 0; c < 4; ++c)
            ASSERT_LE(std::abs(got[c] - want[c]), tolerance)
                << where << " channel " << c << " got " << got[c] << " want " << want[c];
    }

    // Takes channels from 0 to 255 as ReadBack returns them and scales them to 0 to 1, so 51
    // becomes 0.2.
    void Clear(RenderTargetView* view, Pixel c)
    {
        float f[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
        context->ClearRenderTargetView(view, f);
    }

    // Coordinates are in clip space with y upwards, while v runs downwards, so the texture's first
    // row ends up at the top, y1. Quad(-1, -1, 1, 1, z) covers the whole viewport. The index
    // pattern in Draw depends on this corner order.
    static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z)
    {
        // Top-left, top-right, bottom-left, bottom-right: clockwise on screen.
        return {{x0, y1, z, 0, 0}, {x1, y1, z, 1, 0}, {x0, y0, z, 0, 1}, {x1, y0, z, 1, 1}};
    }

    // A plain pointer that the fixture owns: TearDown destroys it after the references are
    // released.
    SDL_Window* window = nullptr;
    Ref<Device> device;
    Ref<DeviceContext> context;
    Ref<SwapChain> swapChain;
    Ref<Texture2D> backBuffer, depth;
    Ref<RenderTargetView> backView;
    Ref<DepthStencilView> depthView;
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    Ref<InputLayout> layout;
    Ref<Buffer> vsConstants, psConstants;
    Ref<SamplerState> sampler;
    Ref<RasterizerState> cullBack;
};

// One opaque white pixel, enough for a 1x1 texture that lets the draw colour through unchanged.
const uint8_t kWhite[4] = {255, 255, 255, 255};
// 2x2 texture, top row red and green, bottom row blue and white.
const uint8_t kQuadrants[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

} // namespace
