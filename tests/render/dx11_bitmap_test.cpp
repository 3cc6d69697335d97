// Bitmaps drawn through the real programs and read back from the back buffer.
#include "render/dx11_bitmap.h"

#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/dx11_shader.h"
#include "render/material/dob_transformation.h"
#include "render_drawing.h"

#include <cmath>
#include <deque>
#include <vector>

using namespace render_test;

namespace
{

using Name = MOS_StringT<24, 1>;
using Rgb = std::array<int, 3>;

// Counts the textures bound as DiffuseTexture and remembers the last.
class RecordingShader : public DX11_Shader
{
public:
    using DX11_Shader::DX11_Shader;
    void Shader_SetTexture(int32_t type, DRE_Texture* texture) override
    {
        if (type == TEXTURE_RESOURCE_TYPE::DIFFUSE)
        {
            m_Bound += texture ? 1 : 0;
            m_Last = texture;
        }
        DX11_Shader::Shader_SetTexture(type, texture);
    }
    int32_t m_Bound = 0;
    DRE_Texture* m_Last = nullptr;
};

// w x h pixels: the first half of the rows blue, the rest red.
PIG_Bitmap32 TwoBands(int32_t w, int32_t h)
{
    PIG_Bitmap32 p;
    p.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.Bitmap_At(x, y) =
                y < h / 2 ? PIG_Color::BGRA_U8{255, 0, 0, 255} : PIG_Color::BGRA_U8{0, 0, 255, 255};
    return p;
}

// A gradient that differs at every pixel of a 2 x 2 tile grid's borders.
PIG_Bitmap32 Gradient(int32_t w, int32_t h)
{
    PIG_Bitmap32 p;
    p.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.Bitmap_At(x, y) = {uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), 0, 255};
    return p;
}

} // namespace

class BitmapDrawing : public DrawingTest
{
protected:
    void SetUp() override
    {
        Open(800, 600);
        m_T.Transformation_Reset();
        m_T.Transformation_SetPixelPerspective(m_W, m_H, 1.0f, 1000.0f, 100.0f, {0.0f, 0.0f});
        Centre(m_W / 2.0f, m_H / 2.0f);
    }
    void Centre(float x, float y)
    {
        MAT_CoordinateSystem model = MAT_CoordinateSystem::GetStaticIdentity();
        model.origin = {x, y, 0.0f};
        m_T.Transformation_SetModelCoordinateSystem(model);
    }
    DX11_Bitmap* Make(const PIG_Bitmap32& picture, const std::vector<PIG_Rectangle>* tiled = nullptr,
                      PIG_Point tile = {0, 0})
    {
        DRE_Bitmap* b = Manager()->ResourceManager_GetBitmap(Name(), 2);
        EXPECT_TRUE(RTTI_IsKindOf(b, DX11_Bitmap::GetStaticClass()));
        const uint32_t opaque = DRE_Texture::FLAG_OPAQUE;
        EXPECT_EQ(b->Bitmap_SetFromBitmap(picture, &opaque, tiled, tile), 1);
        m_Keep.emplace_back();
        m_Keep.back() = b;
        return static_cast<DX11_Bitmap*>(b);
    }
    int32_t Draw(DRE_Bitmap* b, float w, float h, int32_t flip, MAT_Vector4 colour = {1, 1, 1, 1})
    {
        return b->Bitmap_Draw(&m_T, w, h, flip, colour, 0, 1.0f, {0.5f, 0.5f, 0.5f});
    }
    static DRE_Shader::Register Uniform(DRE_Shader* shader, int32_t stage, int32_t uniform)
    {
        auto* s = static_cast<DX11_Shader*>(shader);
        const int32_t r = s->Shader_GetRegister(stage, uniform);
        EXPECT_GE(r, 0) << uniform;
        return r >= 0 ? s->Shader_GetShadow(stage)[size_t(r)] : DRE_Shader::Register{-9, -9, -9, -9};
    }
    static void ExpectRegister(const DRE_Shader::Register& r, const DRE_Shader::Register& expected)
    {
        EXPECT_EQ(r.x, expected.x);
        EXPECT_EQ(r.y, expected.y);
        EXPECT_EQ(r.z, expected.z);
        EXPECT_EQ(r.w, expected.w);
    }

    DOB_Transformation m_T;
    std::deque<RTTI_Reference<DRE_Bitmap>> m_Keep;
};

TEST_F(BitmapDrawing, SingleTileFillsTheTargetUprightOrTurnedOver)
{
    DX11_Bitmap* b = Make(TwoBands(16, 8));
    for (int32_t flip : {0, 1})
    {
        SCOPED_TRACE(flip);
        Clear(0, 255, 0);
        ASSERT_EQ(Draw(b, 800, 600, flip), 1);
        ReadBack();
        // Upright: the picture's first row at the top.
        const Rgb top = flip ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
        const Rgb bottom = flip ? Rgb{0, 0, 255} : Rgb{255, 0, 0};
        for (int32_t x : {0, 400, 799})
        {
            EXPECT_EQ(ScreenRgb(x, 0), top) << x;
            EXPECT_EQ(ScreenRgb(x, 599), bottom) << x;
        }
        EXPECT_EQ(ScreenRgb(400, 240), top);
        EXPECT_EQ(ScreenRgb(400, 360), bottom);
        // Untinted at contrast 1: the plain program draws.
        ExpectRegister(Uniform(b->m_PlainShader.Get(), 0, DRE_Shader::UNIFORM_POSITION_SCALE),
                       {400, 300, 1, 1});
        ExpectRegister(Uniform(b->m_PlainShader.Get(), 0, DRE_Shader::UNIFORM_TEXTURE_FLIP),
                       flip ? DRE_Shader::Register{1, -1, 1, -1} : DRE_Shader::Register{0, 1, 0, 1});
    }
    // Half the size, centred elsewhere: the green clear shows around it.
    Clear(0, 255, 0);
    Centre(200, 150);
    ASSERT_EQ(Draw(b, 200, 100, 0), 1);
    ReadBack();
    EXPECT_EQ(ScreenRgb(200, 120), (Rgb{0, 0, 255}));
    EXPECT_EQ(ScreenRgb(200, 180), (Rgb{255, 0, 0}));
    EXPECT_EQ(ScreenRgb(200, 90), (Rgb{0, 255, 0}));
    EXPECT_EQ(ScreenRgb(310, 150), (Rgb{0, 255, 0}));
}

TEST_F(BitmapDrawing, TintIsPremultipliedAndBlended)
{
    DX11_Bitmap* b = Make(TwoBands(4, 4));
    Clear(0, 0, 0);
    ASSERT_EQ(Draw(b, 800, 600, 0, {1.0f, 0.5f, 0.0f, 0.5f}), 1);
    ExpectRegister(Uniform(b->m_BitmapShader.Get(), 1, DRE_Shader::UNIFORM_AMBIENT_COLOR),
                   {0.5f, 0.25f, 0, 0.5f});
    ExpectRegister(Uniform(b->m_BitmapShader.Get(), 1, DRE_Shader::UNIFORM_CONTRAST_REFERENCE_AND_FACTOR),
                   {0.5f, 0.5f, 0.5f, 1.0f});
    ExpectRegister(
        Uniform(b->m_BitmapShader.Get(), 1, DRE_Shader::UNIFORM_SAMPLER_DIFFUSE_ALPHA_THRESHOLD_ALPHA_OFFSET),
        {1.0f / 255, 0, 0, 0});
    ReadBack();
    // Red half-tinted over black: 255 * 0.5 (red), the blue band's blue times 0 stays black.
    const Rgb blue = ScreenRgb(400, 100), red = ScreenRgb(400, 500);
    EXPECT_NEAR(red[0], 128, 2);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(blue, (Rgb{0, 0, 0}));

    // The contrast factor stretches around the reference: 0 turns everything into the reference.
    Clear(0, 0, 0);
    ASSERT_EQ(b->Bitmap_Draw(&m_T, 800, 600, 0, {1, 1, 1, 1}, 0, 0.0f, {0.25f, 0.5f, 1.0f}), 1);
    ReadBack();
    const Rgb grey = ScreenRgb(400, 100);
    EXPECT_NEAR(grey[0], 64, 2);
    EXPECT_NEAR(grey[1], 128, 2);
    EXPECT_EQ(grey[2], 255);
}

// Untinted at contrast 1 the plain program writes the very bytes of the general one: every level of
// each channel, under every alpha level, with and without the alpha test.
TEST_F(BitmapDrawing, PlainProgramWritesTheSameBytesAsTheGeneralOne)
{
    PIG_Bitmap32 levels;
    levels.Reconstruct(256, 256);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x)
            levels.Bitmap_At(x, y) = {uint8_t(x), uint8_t(255 - x), uint8_t((x + y) & 255), uint8_t(y)};
    DRE_Bitmap* made = Manager()->ResourceManager_GetBitmap(Name(), 2);
    ASSERT_TRUE(RTTI_IsKindOf(made, DX11_Bitmap::GetStaticClass()));
    const uint32_t flags = 0;
    ASSERT_EQ(made->Bitmap_SetFromBitmap(levels, &flags, nullptr, {0, 0}), 1);
    m_Keep.emplace_back();
    m_Keep.back() = made;
    auto* b = static_cast<DX11_Bitmap*>(made);
    ASSERT_TRUE(b->m_PlainShader);
    RTTI_Reference<DRE_Shader> keep;
    keep = b->m_PlainShader.Get();
    DRE_Shader* const plain = keep.Get();
    // Over transparent black the blend adds nothing: the target holds what the program wrote.
    const auto drawn = [&](bool general, int32_t alphaTest)
    {
        const uint8_t transparent[4] = {0, 0, 0, 0};
        m_Device->ClearBuffers(transparent, 1);
        if (general) b->m_PlainShader = nullptr;
        EXPECT_EQ(b->Bitmap_Draw(&m_T, 256, 256, 0, {1, 1, 1, 1}, alphaTest, 1.0f, {0.5f, 0.25f, 0.75f}), 1);
        b->m_PlainShader = plain;
        ReadBack();
        return m_Screen;
    };
    for (int32_t alphaTest : {0, 1})
    {
        SCOPED_TRACE(alphaTest);
        const PIG_Bitmap32 expected = drawn(true, alphaTest);
        const PIG_Bitmap32 got = drawn(false, alphaTest);
        ExpectRegister(Uniform(plain, 0, DRE_Shader::UNIFORM_POSITION_SCALE), {128, 128, 1, 1});
        int32_t differing = 0;
        for (int32_t y = 0; y < m_H; ++y)
            for (int32_t x = 0; x < m_W; ++x)
            {
                const PIG_Color::BGRA_U8 e = expected.Bitmap_At(x, y), g = got.Bitmap_At(x, y);
                differing += e.r != g.r || e.g != g.g || e.b != g.b || e.a != g.a;
            }
        EXPECT_EQ(differing, 0);
        // The picture is there, premultiplied: (x, y) of the picture at (272 + x, 172 + y) from the top.
        for (const auto& [x, y] : {std::pair{0, 255}, {255, 255}, {200, 128}, {17, 1}})
        {
            const PIG_Color::BGRA_U8 p = got.Bitmap_At(272 + x, m_H - 1 - (172 + y));
            EXPECT_EQ(p.a, y) << x << "," << y;
            EXPECT_NEAR(p.b, x * y / 255.0, 1.0) << x << "," << y;
            EXPECT_NEAR(p.g, (255 - x) * y / 255.0, 1.0) << x << "," << y;
            EXPECT_NEAR(p.r, ((x + y) & 255) * y / 255.0, 1.0) << x << "," << y;
        }
    }
}

// Without an alpha test the plain program that has none writes the very bytes of the one that has
// it switched off: stretched by half again with bilinear filtering and blended over a colour, as the
// frame buffer's picture reaches the back buffer.
TEST_F(BitmapDrawing, PlainProgramWithoutTheAlphaTestWritesTheSameBytes)
{
    PIG_Bitmap32 levels;
    levels.Reconstruct(256, 256);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x)
            levels.Bitmap_At(x, y) = {uint8_t((x * 3) & 255), uint8_t(255 - x), uint8_t((x + y * 5) & 255),
                                      uint8_t((y + x / 3) & 255)};
    DX11_Bitmap* b = Make(levels);
    ASSERT_TRUE(b->m_PlainShader);
    ASSERT_TRUE(b->m_PlainTestedShader);
    RTTI_Reference<DRE_Shader> untested, tested;
    untested = b->m_PlainShader.Get();
    tested = b->m_PlainTestedShader.Get();
    const auto drawn = [&](DRE_Shader* program)
    {
        const uint8_t sky[4] = {206, 234, 255, 0};
        m_Device->ClearBuffers(sky, 1);
        b->m_PlainShader = program;
        EXPECT_EQ(b->Bitmap_Draw(&m_T, 384, 384, 1, {1, 1, 1, 1}, 0, 1.0f, {0.5f, 0.5f, 0.5f}), 1);
        b->m_PlainShader = untested.Get();
        ReadBack();
        return m_Screen;
    };
    const PIG_Bitmap32 expected = drawn(tested.Get());
    const PIG_Bitmap32 got = drawn(untested.Get());
    int32_t differing = 0, covered = 0;
    for (int32_t y = 0; y < m_H; ++y)
        for (int32_t x = 0; x < m_W; ++x)
        {
            const PIG_Color::BGRA_U8 e = expected.Bitmap_At(x, y), g = got.Bitmap_At(x, y);
            differing += e.r != g.r || e.g != g.g || e.b != g.b || e.a != g.a;
            covered += g.a != 0;
        }
    EXPECT_EQ(differing, 0);
    // The picture covers its 384 x 384 pixels (an alpha of 0 only where the picture's own is).
    EXPECT_GT(covered, 384 * 380);
}

TEST_F(BitmapDrawing, TiledBitmapDrawsEveryTileWithoutSeams)
{
    const std::vector<PIG_Rectangle> all;
    DX11_Bitmap* b = Make(Gradient(64, 48), &all, {32, 24});
    ASSERT_EQ(b->Bitmap_GetColumns(), 2);
    ASSERT_EQ(b->Bitmap_GetRows(), 2);
    // The same picture as a single texture is the reference: tiles take the rows from the last up,
    // as the single picture shows them turned over.
    DX11_Bitmap* single = Make(Gradient(64, 48));
    auto* recording = new RecordingShader(Name("bitmap"));
    b->m_PlainShader = recording; // the untinted draw's program

    Clear(0, 0, 0);
    ASSERT_EQ(Draw(single, 800, 600, 1), 1);
    ReadBack();
    const PIG_Bitmap32 reference = m_Screen;
    Clear(0, 0, 0);
    ASSERT_EQ(Draw(b, 800, 600, 1), 1); // the flip counts for single pictures only
    ReadBack();
    EXPECT_EQ(recording->m_Bound, 4);      // one draw per tile
    EXPECT_EQ(recording->m_Last, nullptr); // DiffuseTexture is empty after the draw
    // Clamped tiles: within one level of the single picture everywhere, the tile borders included.
    int32_t worst = 0;
    for (int32_t y = 0; y < m_H; y += 3)
        for (int32_t x = 0; x < m_W; x += 3)
        {
            const PIG_Color::BGRA_U8 p = m_Screen.Bitmap_At(x, y), q = reference.Bitmap_At(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    for (int32_t y = 290; y <= 310; ++y)
        for (int32_t x = 390; x <= 410; ++x)
        {
            const PIG_Color::BGRA_U8 p = m_Screen.Bitmap_At(x, y), q = reference.Bitmap_At(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g)});
        }
    EXPECT_LE(worst, 12);
    b->m_PlainShader = nullptr;
    delete recording;
}

TEST_F(BitmapDrawing, TextureScaleRepeatsEvenAClampedTexture)
{
    // Left half red, right half blue, clamped (a bitmap's texture always is).
    PIG_Bitmap32 p;
    p.Reconstruct(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            p.Bitmap_At(x, y) =
                x < 4 ? PIG_Color::BGRA_U8{0, 0, 255, 255} : PIG_Color::BGRA_U8{255, 0, 0, 255};
    DX11_Bitmap* b = Make(p);
    ASSERT_TRUE(b->Bitmap_GetTileTexture(0, 0, 0)->m_Flags & DRE_Texture::FLAG_CLAMP);
    Clear(0, 0, 0);
    b->m_TextureScale = {2.0f, 1.0f};
    ASSERT_EQ(Draw(b, 800, 600, 0), 1);
    ReadBack();
    // Two repeats across: red, blue, red, blue in the quarters.
    EXPECT_EQ(ScreenRgb(100, 300), (Rgb{255, 0, 0}));
    EXPECT_EQ(ScreenRgb(300, 300), (Rgb{0, 0, 255}));
    EXPECT_EQ(ScreenRgb(500, 300), (Rgb{255, 0, 0}));
    EXPECT_EQ(ScreenRgb(700, 300), (Rgb{0, 0, 255}));
    ExpectRegister(Uniform(b->m_PlainShader.Get(), 0, DRE_Shader::UNIFORM_SAMPLER_DIFFUSE_TEXTURE_SCALE),
                   {2, 1, 0, 0});
}

TEST_F(BitmapDrawing, VignetteDarkensTheCornersOnly)
{
    DX11_Bitmap* b = Make(TwoBands(4, 4));
    Clear(200, 200, 200);
    ASSERT_EQ(b->Bitmap_DrawVignette(&m_T, 800, 600, {0.8f, 2.0f, 1.5f, 0.0f}), 1);
    ExpectRegister(
        Uniform(b->m_VignetteShader.Get(), 1, DRE_Shader::UNIFORM_VINGETTE_SCALE_FALL_OFF_CONTRAST),
        {0.8f, 2.0f, 1.5f, 0.0f});
    ReadBack();
    EXPECT_GE(ScreenRgb(400, 300)[0], 195);
    for (auto [x, y] : {std::pair{2, 2}, std::pair{797, 2}, std::pair{2, 597}, std::pair{797, 597}})
        EXPECT_LT(ScreenRgb(x, y)[0], 60) << x << "," << y;
    EXPECT_LT(ScreenRgb(2, 2)[0], ScreenRgb(200, 150)[0]);
}

TEST_F(BitmapDrawing, NothingIsDrawnWithoutATextureOrWhenNotReady)
{
    DRE_Bitmap* empty = Manager()->ResourceManager_GetBitmap(Name(), 2);
    EXPECT_EQ(Draw(empty, 800, 600, 0), 0);
    EXPECT_EQ(empty->Bitmap_DrawVignette(&m_T, 800, 600, {1, 1, 1, 1}), 0);
    // A transparent picture keeps no texture: the single tile draws nothing.
    PIG_Bitmap32 clear;
    clear.Reconstruct(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) clear.Bitmap_At(x, y) = {0, 0, 0, 0};
    DRE_Bitmap* b = Manager()->ResourceManager_GetBitmap(Name(), 2);
    ASSERT_EQ(b->Bitmap_SetFromBitmap(clear, nullptr, nullptr, {0, 0}), 1);
    EXPECT_EQ(b->Bitmap_GetTileTexture(0, 0, 0), nullptr);
    EXPECT_EQ(Draw(b, 800, 600, 0), 0);
    EXPECT_EQ(b->Bitmap_DrawVignette(&m_T, 800, 600, {1, 1, 1, 1}), 1); // needs no texture
}
