#include "render/dx11_state_objects.h"

#include "base/mos_terminate.h"
#include "render_painter.h"
#include "support/log_capture.h"

#include <cmath>

using namespace render_test;

namespace
{

class StateObjects : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Create();
        m_Painter = std::make_unique<Painter>(*m_Device);
    }
    void TearDown() override
    {
        m_Painter.reset();
        DeviceTest::TearDown();
    }
    void Bind(DX11_BlendState& blend, DX11_DepthStencilState& depth, DX11_RasterizerState& raster)
    {
        DeviceContext* c = m_Device->GetContextD3D();
        c->OMSetBlendState(blend.BlendState_GetStateD3D(), nullptr, 0xFFFFFFFF);
        c->OMSetDepthStencilState(depth.DepthStencilState_GetStateD3D(), 0);
        c->RSSetState(raster.RasterizerState_GetStateD3D());
    }
    // The pixel at (x, y), row 0 at the top of the screen, as red, green, blue, alpha.
    Pixel Screen(int32_t x, int32_t y)
    {
        PIG_Bitmap32 bitmap;
        EXPECT_EQ(m_Device->Device_ReadRectangle({0, 0}, {0, 0}, &bitmap), 1);
        Pixel p = At(bitmap, x, kH - 1 - y);
        return {p[2], p[1], p[0], p[3]};
    }
    static void ExpectNear(const Pixel& got, const Pixel& want, int tolerance = 2)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
                << "channel " << c << " got " << got[c] << " want " << want[c];
    }

    std::unique_ptr<Painter> m_Painter;
};

TEST_F(StateObjects, BlendPresets)
{
    struct Case
    {
        int32_t preset;
        Pixel expected; // red, green, blue, alpha
    };
    // Destination (0.2, 0.4, 0.6, 0.5), source (0.8, 0.2, 0.4, 0.5).
    const Case cases[] = {
        {0, {204, 51, 102, 128}},  {1, {128, 77, 128, 128}}, {2, {230, 102, 179, 191}},
        {3, {153, 128, 204, 191}}, {4, {255, 153, 255, 255}}, {5, {51, 102, 153, 128}},
        {9, {51, 102, 153, 128}},
    };
    DX11_DepthStencilState depth(3);
    DX11_RasterizerState raster(0);
    DX11_BlendState opaque(0);
    const float destination[4] = {0.2f, 0.4f, 0.6f, 0.5f}, source[4] = {0.8f, 0.2f, 0.4f, 0.5f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        DX11_BlendState blend(c.preset);
        Clear(0, 0, 0, 0);
        Bind(opaque, depth, raster);
        m_Painter->Draw(Painter::Quad(-1, -1, 0.5f, 1, 0.5f), true, destination);
        Bind(blend, depth, raster);
        m_Painter->Draw(Painter::Quad(-0.5f, -1, 1, 1, 0.5f), true, source);
        ExpectNear(Screen(kW / 2, kH / 2), c.expected);
        ExpectNear(Screen(2, kH / 2), {51, 102, 153, 128}); // destination only
    }
    // Two calls make one object.
    DX11_BlendState blend(1);
    EXPECT_EQ(blend.BlendState_GetStateD3D(), blend.BlendState_GetStateD3D());
    EXPECT_EQ(DX11_BlendState::GetStaticPremultiplied(), DX11_BlendState::GetStaticPremultiplied());
    EXPECT_EQ(DX11_BlendState::GetStaticPremultiplied()->m_Desc.renderTarget[0].destBlend, Blend::InvSrcAlpha);
}

TEST_F(StateObjects, DepthPresets)
{
    struct Case
    {
        int32_t preset;
        Pixel left, right;
    };
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const Case cases[] = {{0, red, blue}, {1, white, blue}, {2, white, green}, {3, white, green}, {7, red, blue}};
    DX11_RasterizerState raster(0);
    DX11_BlendState opaque(0), noColour(5);
    DX11_DepthStencilState write(0);
    const float r[4] = {1, 0, 0, 1}, g[4] = {0, 1, 0, 1}, w[4] = {1, 1, 1, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        DX11_DepthStencilState depth(c.preset);
        Clear(0, 0, 255, 255);
        // Depth 0.5 everywhere, no colour: blend preset 5 still lets depth through.
        Bind(noColour, write, raster);
        m_Painter->Draw(Painter::Quad(-1, -1, 1, 1, 0.5f), true, r);
        Bind(opaque, depth, raster);
        m_Painter->Draw(Painter::Quad(-1, -1, 1, 1, 0.7f), true, g); // behind unless the test is off
        m_Painter->Draw(Painter::Quad(-1, -1, 0, 1, 0.3f), true, r); // in front
        m_Painter->Draw(Painter::Quad(-1, -1, 0, 1, 0.4f), true, w); // behind the red only if it wrote depth
        ExpectNear(Screen(kW / 4, kH / 2), c.left);
        ExpectNear(Screen(3 * kW / 4, kH / 2), c.right);
    }
    EXPECT_FALSE(DX11_DepthStencilState::GetStaticDisabled()->m_Desc.depthEnable);
    EXPECT_EQ(DX11_DepthStencilState::GetStaticDisabled()->m_Desc.depthWriteMask, DepthWriteMask::Zero);
}

TEST_F(StateObjects, CullPresets)
{
    struct Case
    {
        int32_t preset;
        bool clockwise, counterClockwise;
    };
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {3, false, false}, {8, true, false}};
    // Clockwise on screen on the left, counter-clockwise on the right; probes at their centres.
    const std::vector<Vertex> triangles = {
        {-0.9f, 0.9f, 0.5f, 0, 0}, {-0.1f, 0.9f, 0.5f, 0, 0}, {-0.9f, -0.9f, 0.5f, 0, 0},
        {0.1f, 0.9f, 0.5f, 0, 0},  {0.1f, -0.9f, 0.5f, 0, 0}, {0.9f, 0.9f, 0.5f, 0, 0},
    };
    DX11_BlendState opaque(0);
    DX11_DepthStencilState depth(3);
    const float white[4] = {1, 1, 1, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        DX11_RasterizerState raster(c.preset);
        Clear(0, 0, 0, 255);
        Bind(opaque, depth, raster);
        m_Painter->Draw(triangles, false, white);
        // Centroids: (-0.63, 0.3) and (0.37, 0.3) in clip space. Wireframe leaves the inside empty.
        int32_t y = int32_t((1 - 0.3f) / 2 * kH);
        int on = c.clockwise ? 255 : 0, on2 = c.counterClockwise ? 255 : 0;
        ExpectNear(Screen(int32_t((1 - 0.633f) / 2 * kW), y), {on, on, on, 255});
        ExpectNear(Screen(int32_t((1 + 0.367f) / 2 * kW), y), {on2, on2, on2, 255});
    }
    EXPECT_EQ(DX11_RasterizerState::GetStaticNoCulling()->m_Desc.cullMode, CullMode::None);
}

TEST_F(StateObjects, SharedSamplers)
{
    // Red, green on the top row; blue, white below.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Texture2DDesc d;
    d.width = d.height = 2, d.format = Format::R8G8B8A8_UNORM, d.bindFlags = Bind::ShaderResource;
    Device* device = m_Device->GetDeviceD3D();
    Ref<Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(d, texture.put()), Result::Ok);
    m_Device->GetContextD3D()->UpdateSubresource(texture.get(), 0, texels, 8, 0);
    Ref<ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(texture.get(), nullptr, view.put()), Result::Ok);

    struct Case
    {
        int32_t a, f;
        float u, v;
        Pixel expected;
    };
    const Case cases[] = {
        {0, 0, 0.45f, 0.25f, {255, 0, 0, 255}},   {0, 1, 0.5f, 0.25f, {128, 128, 0, 255}},
        {1, 1, 0.5f, 0.75f, {128, 128, 255, 255}}, {0, 2, 0.5f, 0.25f, {128, 128, 0, 255}},
        {0, 0, 1.25f, 0.25f, {255, 0, 0, 255}},   {1, 0, 1.25f, 0.25f, {0, 255, 0, 255}},
        {2, 0, 1.25f, 0.25f, {255, 255, 255, 255}}, {0, 1, 1.0f, 0.25f, {128, 128, 0, 255}},
        {1, 1, 1.0f, 0.25f, {0, 255, 0, 255}},    {2, 1, 1.0f, 0.25f, {128, 255, 128, 255}},
        {1, 0, -0.5f, 0.75f, {0, 0, 255, 255}},
    };
    DX11_BlendState opaque(0);
    DX11_DepthStencilState depth(3);
    DX11_RasterizerState raster(0);
    DX11_SamplerState* samplers = DX11_Device::GetStaticSamplerStates();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "entry " << 5 * c.a + c.f << " at " << c.u << "," << c.v);
        Clear(0, 0, 0, 0);
        Bind(opaque, depth, raster);
        const float at[4] = {0, 0, c.u, c.v}; // every pixel samples (u, v)
        m_Painter->Draw(Painter::Quad(-1, -1, 1, 1, 0.5f), true, at, view.get(),
                        samplers[5 * c.a + c.f].SamplerState_GetStateD3D());
        ExpectNear(Screen(kW / 2, kH / 2), c.expected, 3);
    }
    EXPECT_EQ(samplers[6].m_Desc.addressU, AddressMode::Clamp);
    EXPECT_EQ(samplers[6].m_Desc.filter, Filter::MinMagLinearMipPoint);
    EXPECT_EQ(samplers[3].m_Desc.filter, Filter::Anisotropic);
    EXPECT_EQ(samplers[3].m_Desc.maxAnisotropy, 1u);
}

TEST_F(StateObjects, ComparisonSamplerReadsTheBorderOutsideTheMap)
{
    DX11_SamplerState& entry = DX11_Device::GetStaticSamplerStates()[14];
    EXPECT_EQ(entry.m_Desc.comparisonFunc, ComparisonFunc::LessEqual);
    EXPECT_EQ(entry.m_Desc.addressU, AddressMode::Border);
    EXPECT_EQ(entry.m_Desc.maxAnisotropy, 0u);
    EXPECT_EQ(entry.m_Desc.minLod, 0.0f);

    Device* device = m_Device->GetDeviceD3D();
    DeviceContext* context = m_Device->GetContextD3D();
    constexpr uint32_t size = 16;
    Texture2DDesc d;
    d.width = d.height = size, d.format = Format::R24G8_TYPELESS;
    d.bindFlags = Bind::DepthStencil | Bind::ShaderResource;
    Ref<Texture2D> map;
    ASSERT_EQ(device->CreateTexture2D(d, map.put()), Result::Ok);
    DepthStencilViewDesc dd{Format::D24_UNORM_S8_UINT, ViewDimension::Texture2D, 0, 0};
    Ref<DepthStencilView> mapDepth;
    ASSERT_EQ(device->CreateDepthStencilView(map.get(), &dd, mapDepth.put()), Result::Ok);
    ShaderResourceViewDesc sd{Format::R24_UNORM_X8_TYPELESS, ViewDimension::Texture2D, 0, 1};
    Ref<ShaderResourceView> mapView;
    ASSERT_EQ(device->CreateShaderResourceView(map.get(), &sd, mapView.put()), Result::Ok);

    // Depth 0.25 over the left half of the map, 1 elsewhere.
    DX11_BlendState opaque(0);
    DX11_DepthStencilState write(0);
    DX11_RasterizerState raster(0);
    context->OMSetRenderTargets(0, nullptr, mapDepth.get());
    Viewport vp{0, 0, float(size), float(size), 0, 1};
    context->RSSetViewports(1, &vp);
    context->ClearDepthStencilView(mapDepth.get(), ClearFlags::Depth, 1.0f, 0);
    Bind(opaque, write, raster);
    const float one[4] = {1, 1, 1, 1};
    m_Painter->Draw(Painter::Quad(-1, -1, 0, 1, 0.25f), true, one);

    const char* shadowProgram = R"(#version 450
layout(std140, binding = 0) uniform ConstantBuffer { vec4 Color; };
uniform sampler2DShadow DepthMapTexture_SamplerShadow;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() { float lit = texture(DepthMapTexture_SamplerShadow, vec3(uv * 2.0 - 0.5, 0.5)); result = vec4(vec3(lit), 1.0); }
)";
    ASSERT_EQ(device->CreatePixelShader(Code(shadowProgram), m_Painter->m_Texture.put()), Result::Ok)
        << device->ShaderLog();
    m_Device->ResetViewportAndRenderTarget();
    Clear(0, 0, 255, 255);
    DX11_DepthStencilState none(3);
    Bind(opaque, none, raster);
    m_Painter->Draw(Painter::Quad(-1, -1, 1, 1, 0.5f), true, one, mapView.get(), entry.SamplerState_GetStateD3D());
    struct Probe
    {
        float u;
        int lit;
    };
    // u 0.1 and 0.9 fall outside the map (border: lit); 0.35 on its near half; 0.65 on its far half.
    for (const Probe& p : {Probe{0.1f, 255}, Probe{0.9f, 255}, Probe{0.35f, 0}, Probe{0.65f, 255}})
    {
        SCOPED_TRACE(p.u);
        ExpectNear(Screen(int32_t(p.u * kW), kH / 2), {p.lit, p.lit, p.lit, 255});
    }
}

TEST_F(StateObjects, FailuresAreLoggedVerbatimAndRetried)
{
    LogCapture log;
    DX11_BlendState blend(0);
    blend.m_Desc.renderTarget[0].srcBlend = Blend(99);
    DX11_DepthStencilState depth(0);
    depth.m_Desc.depthFunc = ComparisonFunc(0);
    DX11_RasterizerState raster(0);
    raster.m_Desc.fillMode = FillMode(0);
    DX11_SamplerState sampler;
    sampler.m_Desc.maxAnisotropy = 17;
    EXPECT_EQ(blend.BlendState_GetStateD3D(), nullptr);
    EXPECT_EQ(depth.DepthStencilState_GetStateD3D(), nullptr);
    EXPECT_EQ(raster.RasterizerState_GetStateD3D(), nullptr);
    EXPECT_EQ(sampler.SamplerState_GetStateD3D(), nullptr);
    EXPECT_EQ(log.m_Lines,
              (std::vector<std::string>{
                  "[ERROR] DX11_BledStatne::BlendState_GetStateD3D() - could not create state!",
                  "[ERROR] DX11_DepthStencilState::DepthStencilState_GetStateD3D() - could not create state!",
                  "[ERROR] DX11_RasterizerState::RasterizerState_GetStateD3D() - could not create state!",
                  "[ERROR] DX11_SamplerState::SamplerState_GetStateD3D() - could not create state!"}));
    // The next call tries again.
    blend.m_Desc.renderTarget[0].srcBlend = Blend::One;
    EXPECT_NE(blend.BlendState_GetStateD3D(), nullptr);
    // Nothing is logged while the log file is not active.
    log.m_Active = 0;
    EXPECT_EQ(sampler.SamplerState_GetStateD3D(), nullptr);
    EXPECT_EQ(log.m_Lines.size(), 4u);
}

TEST(StateObjectsWithoutDevice, AskingForAStateIsAConsistencyFailure)
{
    ASSERT_EQ(DX11_Device::GetStaticDevice(), nullptr);
    MOS_RecoveryPoint_Set();
    DX11_RasterizerState raster(2);
    EXPECT_THROW(raster.RasterizerState_GetStateD3D(), MOS_TerminateException);
    EXPECT_EQ(std::u16string(MOS_TerminateMessageText), u"Device not created.");
    MOS_RecoveryPoint_Clear();
    MOS_Terminate_ClearTexts();
    MOS_CheckFlag = 1;
}

} // namespace
