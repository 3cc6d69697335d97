// The image editor's engine on a 2048 x 1536 picture at the fitted scale, turned by 10 degrees.
// drag-step: the picture moved on the view by 3 pixels, then the 256 x 256 view and the 512 x 512
// texture built again (ours also classifies coverage, adjusts the colours and applies the key);
// texture-drag: only the texture moved and built. The peer is pixman compositing the same picture
// with the same affine transforms and a box separable-convolution filter (area sampling) into
// a8r8g8b8 images of the same sizes. CPU time, one thread; the figures are in milliseconds.
#include "windows/editors/image/sgs_image_editor_engine.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using Engine = SGS_ImageEditor::Engine;

constexpr int32_t kWidth = 2048, kHeight = 1536;
constexpr float kAngle = 10.0f * 3.14159265f / 180.0f;

const PIG_Bitmap32& Picture()
{
    static const PIG_Bitmap32 picture = []
    {
        PIG_Bitmap32 p;
        p.Reconstruct(kWidth, kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                p.Bitmap_At(x, y) = {uint8_t(x * 3 + y), uint8_t(y * 5), uint8_t((x ^ y) & 255), 255};
        return p;
    }();
    return picture;
}

// The engine as the editor sets it up, with the colour adjustment and a key in force.
void SetUp(Engine& e)
{
    e.Engine_SetSize(1, 512, 512);
    e.Engine_SetPicture(Picture(), 0, 0, 0);
    e.Engine_SetFilter(0, 1);
    e.Engine_SetCropFrame(0, 1);
    e.Engine_SetOutsideOpacity(0, 0.7f);
    e.Engine_SetFilter(1, 1);
    e.Engine_SetOutsideOpacity(1, 0);
    e.Engine_SetCropRect(0, {0.2f, 0.2f}, {0.8f, 0.8f});
    e.Engine_Rotate(0, kAngle, 0);
    e.Engine_SetColorAdjust(1, 0, 0.5f, 0.1f, 0.2f, 1);
    e.Engine_SetTransparencyKey(1, {40, 200, 90, 255}, 0.2f);
}

const PIG_Color::BGRA_U8 kBackground{0, 0, 0, 0};

void OursDragStep(benchmark::State& state)
{
    Engine e;
    SetUp(e);
    e.Engine_BuildPreview(0);
    e.Engine_BuildOutput(1, kBackground);
    float step = 3;
    for (auto _ : state)
    {
        e.Engine_Move(0, {step, 0}, 1);
        step = -step;
        benchmark::DoNotOptimize(e.Engine_BuildPreview(0)->Bitmap_GetPixels());
        benchmark::DoNotOptimize(e.Engine_BuildOutput(1, kBackground)->Bitmap_GetPixels());
    }
}

void OursTextureDrag(benchmark::State& state)
{
    Engine e;
    SetUp(e);
    e.Engine_BuildPreview(0);
    e.Engine_BuildOutput(1, kBackground);
    float step = 3;
    for (auto _ : state)
    {
        e.Engine_Move(1, {step, 0}, 1);
        step = -step;
        benchmark::DoNotOptimize(e.Engine_BuildOutput(1, kBackground)->Bitmap_GetPixels());
    }
    if (e.Engine_GetLayer(0).m_BuildCount[Engine::CACHE_SAMPLED] != 1) state.SkipWithError("layer 0 rebuilt");
}

// pixman's side: the source picture, one destination per layer, and each layer's transform from
// destination pixels to source pixels (the engine's placement, taken from an engine set up alike).
struct Peer
{
    std::vector<uint32_t> sourcePixels, viewPixels, texturePixels;
    pixman_image_t *source = nullptr, *view = nullptr, *texture = nullptr;
    pixman_transform_t viewTransform, textureTransform;
    std::vector<pixman_fixed_t> viewFilter, textureFilter;

    Peer()
    {
        const PIG_Bitmap32& p = Picture();
        sourcePixels.resize(size_t(kWidth) * kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                sourcePixels[size_t(y) * kWidth + x] = PIG_PixelWord(p.Bitmap_At(x, y));
        viewPixels.resize(256 * 256);
        texturePixels.resize(512 * 512);
        source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, sourcePixels.data(), kWidth * 4);
        view = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, viewPixels.data(), 256 * 4);
        texture = pixman_image_create_bits(PIXMAN_a8r8g8b8, 512, 512, texturePixels.data(), 512 * 4);

        Engine e;
        SetUp(e);
        const Engine::Layer& l0 = e.Engine_GetLayer(0);
        const Engine::Layer& l1 = e.Engine_GetLayer(1);
        const float s0 = l0.m_Scale, c0 = l0.m_Rotation.cosine, n0 = l0.m_Rotation.sine;
        Set(viewTransform, s0 * c0, -s0 * n0, l0.m_Offset.x, s0 * n0, s0 * c0, l0.m_Offset.y);
        // Texture: the view's frame centred on the crop centre, scaled by 256 / 512.
        const float k = s0 * 256.0f / 512.0f * l1.m_Scale;
        const float px = 256.0f * l0.m_CropCentre.x, py = 256.0f * l0.m_CropCentre.y;
        const float ox = l0.m_Offset.x + s0 * (c0 * px - n0 * py),
                    oy = l0.m_Offset.y + s0 * (n0 * px + c0 * py);
        const float ax = k * c0, ay = k * n0, bx = -k * n0, by = k * c0;
        Set(textureTransform, ax, bx, ox - ax * l1.m_Offset.x - bx * l1.m_Offset.y, ay, by,
            oy - ay * l1.m_Offset.x - by * l1.m_Offset.y);
        MakeFilter(viewFilter, s0);
        MakeFilter(textureFilter, k);
    }
    ~Peer()
    {
        pixman_image_unref(source);
        pixman_image_unref(view);
        pixman_image_unref(texture);
    }
    static void Set(pixman_transform_t& t, float a, float b, float c, float d, float e, float f)
    {
        const double m[3][3] = {{a, b, c}, {d, e, f}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) t.matrix[i][j] = pixman_double_to_fixed(m[i][j]);
    }
    static void MakeFilter(std::vector<pixman_fixed_t>& out, float scale)
    {
        int n = 0;
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale), PIXMAN_KERNEL_BOX,
            PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 2, 2);
        out.assign(params, params + n);
        free(params);
    }
    void Composite(pixman_image_t* destination, const pixman_transform_t& transform,
                   const std::vector<pixman_fixed_t>& filter, int32_t size)
    {
        pixman_image_set_transform(source, &transform);
        pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter.data(),
                                int(filter.size()));
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0, size, size);
    }
};

void PeerDragStep(benchmark::State& state)
{
    Peer peer;
    for (auto _ : state)
    {
        peer.Composite(peer.view, peer.viewTransform, peer.viewFilter, 256);
        peer.Composite(peer.texture, peer.textureTransform, peer.textureFilter, 512);
        benchmark::DoNotOptimize(peer.texturePixels.data());
    }
}

void PeerTextureDrag(benchmark::State& state)
{
    Peer peer;
    for (auto _ : state)
    {
        peer.Composite(peer.texture, peer.textureTransform, peer.textureFilter, 512);
        benchmark::DoNotOptimize(peer.texturePixels.data());
    }
}
} // namespace

BENCHMARK(OursDragStep)->Name("ours:drag-step")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerDragStep)->Name("peer:drag-step")->Unit(benchmark::kMillisecond);
BENCHMARK(OursTextureDrag)->Name("ours:texture-drag")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerTextureDrag)->Name("peer:texture-drag")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
