#include "render/dx11_frame_buffer.h"

#include "render/dre_bitmap.h"
#include "render/dx11_shadow_buffer.h"
#include "render_drawing.h"
#include "render_shader_fixture.h"

#include <cstdlib>

using namespace render_test;

namespace
{
// colour.xy: the shadow-map coordinate, colour.z: the depth compared with it.
const char* const kShadowLookupPs = R"(#version 450
uniform sampler2DShadow DepthMapTexture_SamplerShadow;
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 result;
void main() { result = vec4(vec3(texture(DepthMapTexture_SamplerShadow, colour.xyz)), 1.0); }
)";

class Buffers : public ShaderDeviceTest
{
protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        m_Programs.Add("shadow_lookup", "", kShadowLookupPs);
    }
    void TearDown() override
    {
        m_Device->Device_SetShadowBuffer(nullptr);
        m_Device->Device_SetFrameBuffer(nullptr);
        m_Depth.m_State.reset();
        ShaderDeviceTest::TearDown();
    }
    DX11_ShadowBuffer* Shadow()
    {
        return static_cast<DX11_ShadowBuffer*>(
            m_Manager->ResourceManager_GetShadowBuffer(MOS_StringT<24, 1>("shadowbuffer"), 0));
    }
    // The targets bound now.
    std::pair<RenderTargetView*, DepthStencilView*> Bound()
    {
        Ref<RenderTargetView> target;
        Ref<DepthStencilView> depth;
        m_Device->GetContextD3D()->OMGetRenderTargets(1, target.put(), depth.put());
        return {target.get(), depth.get()};
    }
    Viewport BoundViewport()
    {
        Viewport v;
        uint32_t count = 1;
        m_Device->GetContextD3D()->RSGetViewports(&count, &v);
        return v;
    }

    DX11_DepthStencilState m_Depth{0};
};

} // namespace

TEST_F(Buffers, ShadowMapSizesFollowTheQuality)
{
    struct Case
    {
        int32_t quality, side;
    };
    for (const Case& c : {Case{1, 1024}, Case{2, 2048}, Case{3, 4096}, Case{4, 8192}, Case{5, 2048},
                          Case{-1, 2048}, Case{0, 0}})
        EXPECT_EQ(DX11_ShadowBuffer::ShadowBuffer_GetSide(c.quality), c.side) << c.quality;

    LogCapture log;
    DX11_ShadowBuffer* zero = Shadow();
    EXPECT_EQ(zero->ShadowBuffer_Create(0), 0);
    EXPECT_EQ(zero->ShadowBuffer_GetShaderView(), nullptr);
    EXPECT_TRUE(log.m_Lines.empty());

    for (const Case& c : {Case{1, 1024}, Case{-1, 2048}})
    {
        SCOPED_TRACE(c.quality);
        DX11_ShadowBuffer* shadow = Shadow();
        ASSERT_EQ(shadow->ShadowBuffer_Create(c.quality), 1);
        EXPECT_EQ(shadow->FrameBuffer_GetSize(), (PIG_Point{c.side, c.side}));
        EXPECT_EQ(shadow->FrameBuffer_GetQuality(), c.quality);
        Texture2DDesc desc;
        shadow->ShadowBuffer_GetMap()->GetDesc(&desc);
        EXPECT_EQ(desc.width, uint32_t(c.side));
        EXPECT_EQ(desc.format, Format::R24G8_TYPELESS);
        EXPECT_EQ(desc.bindFlags, Bind::DepthStencil | Bind::ShaderResource);
        ASSERT_NE(shadow->ShadowBuffer_GetShaderView(), nullptr);
        // Device loss: the objects go and come back from the stored quality.
        shadow->Resource_OnDeviceLost();
        EXPECT_EQ(shadow->ShadowBuffer_GetShaderView(), nullptr);
        EXPECT_EQ(shadow->Resource_Prepare(), 1);
        shadow->ShadowBuffer_GetMap()->GetDesc(&desc);
        EXPECT_EQ(desc.width, uint32_t(c.side));
    }
    EXPECT_TRUE(log.m_Lines.empty()) << log.m_Lines[0];
}

TEST_F(Buffers, ShadowPassDepthIsComparedThroughTheSampler)
{
    DX11_ShadowBuffer* shadow = Shadow();
    ASSERT_EQ(shadow->ShadowBuffer_Create(1), 1);
    m_Device->Device_SetShadowBuffer(shadow);
    const auto before = Bound();
    const Viewport viewport = BoundViewport();

    {
        LogCapture log;
        EXPECT_EQ(shadow->ShadowBuffer_FinishRendering(), 0); // no begin: nothing changes, nothing logged
        EXPECT_TRUE(log.m_Lines.empty());
        EXPECT_EQ(Bound(), before);
    }
    // The shadow pass writes depth 0.5 over the whole map; a second begin keeps the first saved targets.
    m_Device->Device_BeginPass(1);
    ASSERT_EQ(shadow->ShadowBuffer_BeginRendering(), 1);
    EXPECT_EQ(Bound().first, nullptr);
    EXPECT_EQ(BoundViewport().width, 1024.0f);
    DX11_Shader* depthOnly = Get("quad|colour");
    depthOnly->Shader_SetStates(DX11_RasterizerState::GetStaticNoCulling(), &m_Depth, &m_Opaque);
    depthOnly->Shader_DrawGeometry(Quad(kGreen));
    m_Device->Device_FinishPass(1);
    EXPECT_EQ(Bound(), before);
    EXPECT_EQ(BoundViewport().width, viewport.width);
    EXPECT_EQ(shadow->ShadowBuffer_FinishRendering(), 0);

    // Reference depths 0.4 on the left and 0.6 on the right: lit where not behind the map's 0.5.
    DX11_Shader* lookup = Get("quad|shadow_lookup");
    ASSERT_EQ(lookup->Resource_Prepare(), 1);
    Clear(0, 0, 255, 255);
    lookup->Shader_SetShadowMap();
    const MAT_Vector4 corners[4] = {{0, 0, 0.4f, 1}, {1, 0, 0.6f, 1}, {0, 1, 0.4f, 1}, {1, 1, 0.6f, 1}};
    Draw(lookup, Quad(corners));
    const PIG_Bitmap32 picture = Picture();
    EXPECT_EQ(At(picture, 4, 24), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(At(picture, 59, 24), (Pixel{0, 0, 0, 255}));
}

TEST_F(Buffers, ShadowPassRefusedWithoutAMap)
{
    DX11_ShadowBuffer* shadow = Shadow();
    const auto before = Bound();
    LogCapture log;
    EXPECT_EQ(shadow->ShadowBuffer_BeginRendering(), 0);
    EXPECT_TRUE(ShaderHasLine(
        log, "[WARN]  DX11_ShadowBuffer::ShadowBuffer_BeginRendering() - shadow framebuffer not set"));
    EXPECT_EQ(Bound(), before);
}

TEST_F(Buffers, RenderSizesFollowTheQuality)
{
    struct Case
    {
        PIG_Point size;
        int32_t quality;
        PIG_Point render;
    };
    const Case cases[] = {{{1000, 600}, 1, {330, 198}},    {{1000, 600}, 2, {660, 396}},
                          {{1000, 600}, 3, {1000, 600}},   {{1000, 600}, 4, {1500, 900}},
                          {{3000, 2000}, 5, {4096, 2730}}, {{2000, 3000}, 4, {2730, 4096}},
                          {{1000, 600}, 0, {0, 0}},        {{1000, 600}, 7, {0, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(DX11_FrameBuffer::FrameBuffer_ComputeRenderSize(c.size, c.quality), c.render)
            << c.size.x << "x" << c.size.y << " at " << c.quality;

    for (int32_t quality : {0, 7})
    {
        LogCapture log;
        auto* buffer = static_cast<DX11_FrameBuffer*>(
            m_Manager->ResourceManager_GetFrameBuffer(MOS_StringT<24, 1>("framebuffer"), 2));
        EXPECT_EQ(buffer->FrameBuffer_Create({1000, 600}, quality), 0);
        EXPECT_TRUE(
            ShaderHasLine(log, "[WARN]  DX11_FrameBuffer::FrameBuffer_Create() - quality not set or zero!"));
        // An incomplete frame buffer refuses to begin and leaves the targets alone.
        const auto before = Bound();
        EXPECT_EQ(buffer->FrameBuffer_BeginRendering(nullptr, 1), 0);
        EXPECT_EQ(Bound(), before);
        EXPECT_EQ(buffer->FrameBuffer_FinishRendering(nullptr, 1), 0);
        EXPECT_TRUE(ShaderHasLine(
            log,
            "[WARN]  DX11_FrameBuffer::FrameBuffer_FinishRendering() - original framebuffer views not set!"));
    }
}

TEST_F(Buffers, FrameBufferRendersReadsBackAndShowsItsPicture)
{
    DataBigScope pack;
    ASSERT_TRUE(pack.IsOpen());
    // Red at the top, blue at the bottom.
    const MAT_Vector4 corners[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    auto near = [](const Pixel& p, const Pixel& q)
    {
        for (int i = 0; i < 4; ++i)
            if (std::abs(p[size_t(i)] - q[size_t(i)]) > 24) return false;
        return true;
    };
    const Pixel red = {0, 0, 255, 255}, blue = {255, 0, 0, 255};
    struct Case
    {
        int32_t quality;
        PIG_Point render;
    };
    // The shared colour texture goes from multisampled back to one sample.
    for (const Case& c : {Case{5, {2 * kW, 2 * kH}}, Case{3, {kW, kH}}})
    {
        SCOPED_TRACE(c.quality);
        auto* buffer = static_cast<DX11_FrameBuffer*>(
            m_Manager->ResourceManager_GetFrameBuffer(MOS_StringT<24, 1>("framebuffer"), 0));
        ASSERT_EQ(buffer->FrameBuffer_Create({kW, kH}, c.quality), 1);
        EXPECT_EQ(buffer->FrameBuffer_GetRenderSize(), c.render);
        const uint32_t samples = buffer->FrameBuffer_GetSampleCount();
        if (c.quality == 3)
        {
            EXPECT_EQ(samples, 1u);
        }
        uint32_t levels4 = 0;
        m_Device->GetDeviceD3D()->CheckMultisampleQualityLevels(Format::B8G8R8A8_UNORM, 4, &levels4);
        if (c.quality == 5 && levels4)
        {
            EXPECT_GE(samples, 4u);
        }
        auto* colour = static_cast<DX11_Texture*>(
            m_Manager->ResourceManager_GetTexture(MOS_StringT<24, 1>("fb-tex-0"), 2));
        EXPECT_EQ(colour->m_Flags & 0x200FFu, 0x20081u);
        Texture2DDesc desc;
        colour->m_Texture->GetDesc(&desc);
        EXPECT_EQ(desc.sampleDesc.count, samples);
        EXPECT_EQ(desc.width, uint32_t(c.render.x));
        EXPECT_EQ(buffer->FrameBuffer_GetResolveBitmap() != nullptr, samples > 1);
        if (samples > 1)
        {
            EXPECT_EQ(m_Manager->ResourceManager_GetTexture(MOS_StringT<24, 1>("fb-tex-1"), 2)->m_Flags &
                          0x200FFu,
                      0x81u);
        }

        const auto before = Bound();
        Clear(0, 255, 0, 255);
        const uint8_t black[4] = {0, 0, 0, 255};
        ASSERT_EQ(buffer->FrameBuffer_BeginRendering(black, 1), 1);
        EXPECT_EQ(BoundViewport().width, float(c.render.x));
        ASSERT_EQ(buffer->FrameBuffer_BeginRendering(nullptr, 0), 1); // again before the finish
        Draw(Get("quad|colour"), Quad(corners));

        // The image, bottom row first; a rectangle in the logical size is scaled to the render size.
        PIG_Bitmap32 image;
        ASSERT_EQ(buffer->FrameBuffer_ReadRect({0, 0}, {0, 0}, &image), 1);
        ASSERT_EQ(image.Bitmap_GetWidth(), c.render.x);
        ASSERT_EQ(image.Bitmap_GetHeight(), c.render.y);
        EXPECT_TRUE(near(At(image, 5, 0), blue));
        EXPECT_TRUE(near(At(image, 5, c.render.y - 1), red));
        ASSERT_EQ(buffer->FrameBuffer_ReadRect({0, 0}, {31, 23}, &image), 1);
        const int32_t scale = c.render.x / kW; // the corners are scaled, then inclusive
        EXPECT_EQ(image.Bitmap_GetWidth(), 31 * scale + 1);
        EXPECT_EQ(image.Bitmap_GetHeight(), 23 * scale + 1);
        EXPECT_EQ(buffer->FrameBuffer_ReadRect({10, 10}, {10, 20}, &image), 0);

        // The finish returns to the back buffer and draws the picture over it, the right way up.
        ASSERT_EQ(buffer->FrameBuffer_FinishRendering(black, 1), 1);
        EXPECT_EQ(Bound(), before);
        const PIG_Bitmap32 screen = Picture();
        EXPECT_TRUE(near(At(screen, 32, 1), blue)) << At(screen, 32, 1)[0] << "," << At(screen, 32, 1)[2];
        EXPECT_TRUE(near(At(screen, 32, kH - 2), red)) << At(screen, 32, kH - 2)[0];

        LogCapture log;
        EXPECT_EQ(buffer->FrameBuffer_FinishRendering(black, 1), 0);
        EXPECT_TRUE(ShaderHasLine(
            log,
            "[WARN]  DX11_FrameBuffer::FrameBuffer_FinishRendering() - original framebuffer views not set!"));
    }
}

TEST_F(Buffers, ShownPictureOfAFrameBufferIsTheSameOverOneOrManyBackBufferSamples)
{
    DataBigScope pack;
    ASSERT_TRUE(pack.IsOpen());
    // Mesa's rasteriser offers four samples; a device without them would not test the change.
    ASSERT_GE(m_Device->Device_GetSampleCount(), 2u);
    // Colours and coverage that change over the picture, scaled up from 42 x 31 by the finish.
    const MAT_Vector4 corners[4] = {
        {1, 0, 0, 1}, {0, 0.6f, 0, 0.6f}, {0, 0, 0.3f, 0.3f}, {0.9f, 0.9f, 0.9f, 1}};
    const uint8_t clear[4] = {206, 234, 255, 0};
    std::vector<uint8_t> shown[2];
    for (int32_t multisample : {1, 0})
    {
        SCOPED_TRACE(multisample);
        ASSERT_EQ(m_Device->ResizeDevice(1, m_Handle, kW, kH, multisample), 1);
        Texture2DDesc back;
        m_Device->GetBackBufferD3D()->GetDesc(&back);
        ASSERT_EQ(back.sampleDesc.count, multisample ? m_Device->Device_GetSampleCount() : 1u);
        auto* buffer = static_cast<DX11_FrameBuffer*>(
            m_Manager->ResourceManager_GetFrameBuffer(MOS_StringT<24, 1>("framebuffer"), 0));
        ASSERT_EQ(buffer->FrameBuffer_Create({kW, kH}, 2), 1);
        ASSERT_EQ(buffer->FrameBuffer_GetRenderSize(), (PIG_Point{42, 31}));
        ASSERT_EQ(buffer->FrameBuffer_BeginRendering(clear, 1), 1);
        Draw(Get("quad|colour"), Quad(corners));
        ASSERT_EQ(buffer->FrameBuffer_FinishRendering(clear, 1), 1);
        ASSERT_EQ(m_Device->Device_Present(), 1);
        uint32_t w = 0, h = 0;
        ASSERT_EQ(m_Device->GetSwapChainD3D()->ReadWindow(shown[multisample], w, h), Result::Ok);
        ASSERT_EQ((PIG_Point{int32_t(w), int32_t(h)}), (PIG_Point{kW, kH}));
    }
    // Not one flat colour, and the same in every pixel.
    EXPECT_NE(std::vector<uint8_t>(shown[0].begin(), shown[0].begin() + 4),
              std::vector<uint8_t>(shown[0].end() - 4, shown[0].end()));
    EXPECT_EQ(shown[0], shown[1]);
}

// The finish clears the back buffer's colour, which shows where the picture is transparent, and
// leaves its depth alone: the picture is drawn without a depth test and nothing follows it.
TEST_F(Buffers, FinishClearsTheBackBuffersColourButNotItsDepth)
{
    DataBigScope pack;
    ASSERT_TRUE(pack.IsOpen());
    const uint8_t sky[4] = {206, 234, 255, 0};
    const MAT_Vector4 red[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    // Blue, green, red of the back buffer's middle.
    const auto middle = [&]
    {
        const Pixel p = At(Picture(), 32, 24);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> skyPixel = {255, 234, 206};
    auto* buffer = static_cast<DX11_FrameBuffer*>(
        m_Manager->ResourceManager_GetFrameBuffer(MOS_StringT<24, 1>("framebuffer"), 0));
    ASSERT_EQ(buffer->FrameBuffer_Create({kW, kH}, 3), 1);

    // Set-up: the back buffer green, its depth near the viewer, in front of the quad below.
    Clear(0, 255, 0, 255);
    const auto back = Bound();
    ASSERT_NE(back.second, nullptr);
    m_Device->GetContextD3D()->ClearDepthStencilView(back.second, ClearFlags::Depth, 0.25f, 0);
    // Nothing drawn into the frame buffer: its picture is transparent all over.
    ASSERT_EQ(buffer->FrameBuffer_BeginRendering(sky, 1), 1);
    ASSERT_EQ(buffer->FrameBuffer_FinishRendering(sky, 1), 1);
    ASSERT_EQ(Bound(), back);
    EXPECT_EQ(middle(), skyPixel);
    // A red quad halfway into the depth range, drawn only where the back buffer's depth is behind it.
    DX11_Shader* shader = Get("quad|colour");
    shader->Shader_SetStates(DX11_RasterizerState::GetStaticNoCulling(),
                             DX11_DepthStencilState::GetStaticTestAndWrite(), &m_Opaque);
    shader->Shader_DrawGeometry(Quad(red));
    EXPECT_EQ(middle(), skyPixel) << "the back buffer's depth was cleared";
    // Cleared, the depth lets it through.
    m_Device->GetContextD3D()->ClearDepthStencilView(back.second, ClearFlags::Depth, 1.0f, 0);
    shader->Shader_DrawGeometry(Quad(red));
    EXPECT_EQ(middle(), (std::vector<int>{0, 0, 255}));
}
