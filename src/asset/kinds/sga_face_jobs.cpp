/*
 * Runs the pixel work behind a face texture as two kinds of executor job. The first tints a copied
 * picture through an optional mask, sums the pixel words of the outcome and keeps the finished
 * bitmap until it is taken or the job is destroyed. The second owns a list of placed bitmaps,
 * draws them in order into one cleared target, shrinking strongly reduced ones beforehand, and
 * fills a texture obtained in its constructor. Both use up their input while running, so a second
 * run of the same job has no pictures left to work on.
 */
#include "asset/kinds/sga_face_jobs.h"

#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/bitmap/pig_transform.h"
#include "render/dre_device.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"

#include <algorithm>
#include <cmath>

RTTI_DEFINE_CLASS(SGA_ElementInstance, "SGA_ElementInstance", MOS_Executable)
RTTI_DEFINE_CLASS(SGA_FaceInstance, "SGA_FaceInstance", MOS_Executable)

namespace
{
// Truncation toward zero, one less for negative values, the low 8 bits kept.
uint8_t FaceJobByte(float value)
{
    // NaN and the infinities become 0 here, because converting them to an integer further down
    // would be undefined.
    if (!std::isfinite(value)) return 0;
    double t = std::trunc(double(value));
    // For example, -0.5 truncates to 0, becomes -1 and wraps to 255, while 300.7 becomes 300 and
    // wraps to 44.
    if (value < 0.0f) t -= 1.0;
    double wrapped = std::fmod(t, 256.0);
    if (wrapped < 0.0) wrapped += 256.0;
    return uint8_t(wrapped);
}

PIG_Bitmap32* FaceJobCopy(const PIG_Bitmap32* bitmap)
{
    // A missing or empty picture yields null, which Executable_Run takes as nothing to colour or
    // as no mask.
    if (!bitmap || bitmap->Bitmap_GetWidth() <= 0 || bitmap->Bitmap_GetHeight() <= 0) return nullptr;
    return new PIG_Bitmap32(*bitmap);
}
} // namespace

// ---- colouring ----

SGA_ElementInstance::SGA_ElementInstance(const float* color, int32_t mode, const PIG_Bitmap32* bitmap,
                                         const PIG_Bitmap32* mask)
    : m_Mode(mode), m_Bitmap(FaceJobCopy(bitmap)), m_Mask(FaceJobCopy(mask))
{
    // The caller must pass at least four floats; ElementInstance_Colorize reads them as r, g, b
    // and a.
    std::copy(color, color + 4, m_Color);
}

SGA_ElementInstance::~SGA_ElementInstance()
{
    delete m_Bitmap;
    delete m_Mask;
    delete m_Result;
}

PIG_Bitmap32* SGA_ElementInstance::ElementInstance_TakeResult()
{
    // Clearing the member moves ownership to the caller, who then has to delete the bitmap.
    PIG_Bitmap32* result = m_Result;
    m_Result = nullptr;
    return result;
}

bool SGA_ElementInstance::ElementInstance_Colorize(const PIG_Bitmap32& bitmap, const PIG_Bitmap32* mask,
                                                   const float* color, PIG_Bitmap32& result, MOS_Executable* job)
{
    const int32_t w = bitmap.Bitmap_GetWidth(), h = bitmap.Bitmap_GetHeight();
    result.Reconstruct(w, h);
    if (result.Bitmap_GetWidth() != w || result.Bitmap_GetHeight() != h) return true;
    const float cR = color[0], cG = color[1], cB = color[2], cA = color[3];
    for (int32_t y = 0; y < h; ++y)
    {
        // Cancellation is polled once per row. Rows already written stay in result, and
        // Executable_Run discards them.
        if (job && job->Executable_IsCancelRequested()) return false;
        const PIG_Color::BGRA_U8* in = bitmap.Bitmap_GetRow(y);
        const PIG_Color::BGRA_U8* m = mask ? mask->Bitmap_GetRow(y) : nullptr;
        PIG_Color::BGRA_U8* out = result.Bitmap_GetRow(y);
        for (int32_t x = 0; x < w; ++x)
        {
            const PIG_Color::BGRA_U8 p = in[x];
            // Where the mask's alpha is 0 the pixel is copied with its own alpha, so even cA has
            // no effect there.
            if (m && m[x].a == 0)
            {
                out[x] = p;
                continue;
            }
            if (m)
            {
                const float f = float(m[x].a) / 255.0f;
                // The factor slides from 1 at f = 0 to cX at f = 1, and 1.2 brightens the product.
                // With c = 200, cX = 0.5 and f = 1 the result is 120. With c = 255 and cX = 1 it
                // would be 306, which the clamp holds at 255 because FaceJobByte would wrap it.
                const auto tint = [f](uint8_t c, float cX)
                { return FaceJobByte(std::clamp(1.2f * float(c) * (cX * f + (1.0f - f)), 0.0f, 255.0f)); };
                out[x].r = tint(p.r, cR);
                out[x].g = tint(p.g, cG);
                out[x].b = tint(p.b, cB);
            }
            else
            {
                // Without a mask the picture supplies only its alpha; its own colours are replaced
                // by the flat colour.
                out[x].r = FaceJobByte(cR * 255.0f);
                out[x].g = FaceJobByte(cG * 255.0f);
                out[x].b = FaceJobByte(cB * 255.0f);
            }
            out[x].a = FaceJobByte(float(p.a) * cA);
        }
    }
    return true;
}

int64_t SGA_ElementInstance::ElementInstance_Sum(const PIG_Bitmap32* bitmap)
{
    if (!bitmap) return 0;
    uint64_t sum = 0;
    for (int32_t y = 0; y < bitmap->Bitmap_GetHeight(); ++y)
    {
        const PIG_Color::BGRA_U8* row = bitmap->Bitmap_GetRow(y);
        for (int32_t x = 0; x < bitmap->Bitmap_GetWidth(); ++x) sum += PIG_PixelWord(row[x]);
    }
    return int64_t(sum);
}

int32_t SGA_ElementInstance::Executable_Run()
{
    delete m_Result;
    m_Result = new PIG_Bitmap32();
    if (m_Bitmap)
    {
        // A mask of another size is passed as null, since ElementInstance_Colorize reads it with
        // the picture's coordinates. The picture is then filled flat.
        const PIG_Bitmap32* mask = m_Mask && m_Mask->Bitmap_GetSize() == m_Bitmap->Bitmap_GetSize() ? m_Mask : nullptr;
        if (!ElementInstance_Colorize(*m_Bitmap, mask, m_Color, *m_Result, this))
        {
            // A cancelled run drops the partial result together with the inputs and leaves
            // m_ResultSum as it was, which is -1 on a first run.
            PIG_DeleteBitmap(m_Bitmap);
            PIG_DeleteBitmap(m_Mask);
            PIG_DeleteBitmap(m_Result);
            return 0;
        }
    }
    m_ResultSum = ElementInstance_Sum(m_Result);
    PIG_DeleteBitmap(m_Bitmap);
    PIG_DeleteBitmap(m_Mask);
    return 1;
}

// ---- composition ----

SGA_FaceInstance::SGA_FaceInstance(int32_t width, int32_t height, std::vector<Layer>&& layers)
    : m_Width(width), m_Height(height), m_Layers(std::move(layers))
{
    // Without a device or a manager m_Texture stays null, and the run later draws without filling
    // a texture.
    if (DRE_Device* device = DRE_Device::GetStaticDevice())
        if (DRE_ResourceManager* manager = device->Device_GetResourceManager())
            m_Texture = manager->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 2);
}

SGA_FaceInstance::~SGA_FaceInstance()
{
    for (Layer& layer : m_Layers) delete layer.m_Bitmap;
}

PIG_Point SGA_FaceInstance::FaceInstance_ReduceLayer(const PIG_Bitmap32& source, float& scaleX, float& scaleY,
                                                     PIG_Bitmap32& reduced)
{
    PIG_Point halvings{0, 0};
    // The (0, 0) returned here tells the caller to draw the source itself, as reduced has not been
    // filled. Requiring positive scales also keeps the loop below finite, since doubling 0 never
    // reaches 0.5.
    if (!(scaleX < 0.5f || scaleY < 0.5f) || !(scaleX > 0.0f && scaleY > 0.0f) || source.Bitmap_GetWidth() < 2 ||
        source.Bitmap_GetHeight() < 2)
        return halvings;
    reduced.Bitmap_Assign(source);
    while (scaleX < 0.5f || scaleY < 0.5f)
    {
        // A side of one pixel cannot be halved further.
        const int32_t halveX = scaleX < 0.5f && reduced.Bitmap_GetWidth() >= 2;
        const int32_t halveY = scaleY < 0.5f && reduced.Bitmap_GetHeight() >= 2;
        if (!halveX && !halveY) break;
        PIG_HalveBitmap(reduced, MOS_FileName(), halveX, halveY, &reduced);
        // Doubling the scale keeps the drawn size: 100 pixels at 0.2 become 50 at 0.4 and then 25
        // at 0.8, always 20 on the target.
        if (halveX) scaleX *= 2.0f, ++halvings.x;
        if (halveY) scaleY *= 2.0f, ++halvings.y;
    }
    return halvings;
}

void SGA_FaceInstance::FaceInstance_DrawLayers(std::vector<Layer>& layers, PIG_Bitmap32& target)
{
    PIG_Color::BGRA_U8* pixels = target.Bitmap_GetPixels();
    std::fill(pixels, pixels + size_t(target.Bitmap_GetWidth()) * size_t(target.Bitmap_GetHeight()),
              PIG_Color::BGRA_U8{0, 0, 0, 0});
    // Lower orders are drawn first and end up underneath. std::sort promises no order among equal
    // values, so overlapping layers need distinct ones.
    std::sort(layers.begin(), layers.end(),
              [](const Layer& a, const Layer& b) { return a.m_RenderOrder < b.m_RenderOrder; });
    const PIG_Color::RGBA_F32 white{1.0f, 1.0f, 1.0f, 1.0f};
    for (Layer& layer : layers)
    {
        if (layer.m_Bitmap && layer.m_Bitmap->Bitmap_GetWidth() > 0 && layer.m_Bitmap->Bitmap_GetHeight() > 0)
        {
            float sx = layer.m_ScaleX, sy = layer.m_ScaleY;
            PIG_Bitmap32 reduced;
            const PIG_Point halvings = FaceInstance_ReduceLayer(*layer.m_Bitmap, sx, sy, reduced);
            const PIG_Bitmap32& source = halvings.x || halvings.y ? reduced : *layer.m_Bitmap;
            PIG_DrawBitmapTransformed(source, layer.m_X, layer.m_Y, layer.m_Rotation, sx, sy, white, target);
        }
        // Each bitmap is freed right after its turn, so a layer list can be drawn only once.
        PIG_DeleteBitmap(layer.m_Bitmap);
    }
}

int32_t SGA_FaceInstance::Executable_Run()
{
    PIG_Bitmap32 target;
    target.Reconstruct(m_Width, m_Height);
    FaceInstance_DrawLayers(m_Layers, target);
    if (DRE_Texture* texture = m_Texture.Get()) texture->Texture_CreateFromBitmap(0x80719, target);
    m_Layers.clear();
    return 1;
}
