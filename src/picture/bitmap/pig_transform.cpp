/*
 * Resizes, turns and composites 32-bit bitmaps. Doubling and quarter turns write to storage other
 * than the source, which lets a caller pass the source as its own destination, and both can also
 * save the result to a file. Orientation codes are reduced to quarter turns plus mirror and flip
 * calls. Transformed drawing works backwards: it visits target pixels inside a bounding box, maps
 * each into the source and asks the bilinear sampler for its colour.
 */
#include "picture/bitmap/pig_transform.h"

#include "base/mat_vector.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_scale_bitmap.h"

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265f;

void SaveIfNamed(const MOS_FileName& file, const PIG_Bitmap32& bitmap)
{
    if (!PIG_IsFileNameEmpty(file))
        PIG_SavePixelsToFile(file, bitmap.Bitmap_GetWidth(), bitmap.Bitmap_GetHeight(),
                             bitmap.Bitmap_GetPixels(), 0, 80);
}
} // namespace

// On each doubled axis an output pixel is three parts the source pixel it lies in and one part the
// neighbour on its nearer side.
void PIG_DoubleBitmap(PIG_Bitmap32& source, const MOS_FileName& file, int32_t doubleX, int32_t doubleY,
                      PIG_Bitmap32* destination)
{
    if (!doubleX && !doubleY)
    {
        if (destination && destination != &source) destination->Bitmap_Assign(source);
        if (!PIG_IsFileNameEmpty(file)) PIG_SaveBitmapToFile(file, source, 0, MOS_StringTemp(), 80);
        return;
    }
    const int32_t w = source.Bitmap_GetWidth(), h = source.Bitmap_GetHeight();
    // Built apart from the source, because the loops read source pixels up to the last row even
    // when the destination is the source.
    PIG_Bitmap32 out;
    out.Reconstruct(doubleX ? 2 * w : w, doubleY ? 2 * h : h);
    for (int32_t i = 0; i < out.Bitmap_GetHeight(); ++i)
    {
        int32_t nearRow = i, farRow = i;
        if (doubleY)
        {
            nearRow = i / 2;
            // Odd rows lean to the next source row, even rows to the previous one, held at the
            // borders. Two rows of value 0 and 100 become 0, 25, 75 and 100.
            farRow = (i & 1) ? std::min(i / 2 + 1, h - 1) : std::max(i / 2 - 1, 0);
        }
        PIG_Color::BGRA_U8* dst = out.Bitmap_GetRow(i);
        for (int32_t j = 0; j < out.Bitmap_GetWidth(); ++j)
        {
            int32_t nearCol = j, farCol = j;
            if (doubleX)
            {
                nearCol = j / 2;
                farCol = (j & 1) ? std::min(j / 2 + 1, w - 1) : std::max(j / 2 - 1, 0);
            }
            auto rowValue = [&](int32_t r, int c) -> int32_t
            {
                const uint8_t* pn = &source.Bitmap_At(nearCol, r).b;
                if (!doubleX) return pn[c];
                const uint8_t* pf = &source.Bitmap_At(farCol, r).b;
                return (3 * pn[c] + pf[c]) >> 2;
            };
            uint8_t* o = &dst[j].b;
            for (int c = 0; c < 4; ++c)
                o[c] = uint8_t(doubleY ? (3 * rowValue(nearRow, c) + rowValue(farRow, c)) >> 2
                                       : rowValue(nearRow, c));
        }
    }
    if (destination) destination->Bitmap_Assign(out);
    SaveIfNamed(file, out);
}

void PIG_RotateBitmapQuarter(PIG_Bitmap32& source, const MOS_FileName& file, float angle,
                             PIG_Bitmap32* destination)
{
    if (PIG_IsFileNameEmpty(file) && !destination) return;
    PIG_Bitmap32 temporary;
    // A turn in place would overwrite pixels still to be read, so it goes through the temporary
    // and is copied back below.
    PIG_Bitmap32* result = destination && destination != &source ? destination : &temporary;
    const int32_t w = source.Bitmap_GetWidth(), h = source.Bitmap_GetHeight();
    const float eps = 1.0f / 1048576.0f;
    if (std::fabs(angle - kPi / 2) <= eps)
    {
        result->Reconstruct(h, w);
        // Counterclockwise with row 0 at the top: the source's top right pixel (w - 1, 0) lands at
        // (0, 0).
        for (int32_t r = 0; r < w; ++r)
            for (int32_t c = 0; c < h; ++c) result->Bitmap_At(c, r) = source.Bitmap_At(w - 1 - r, c);
    }
    else if (std::fabs(angle + kPi / 2) <= eps)
    {
        result->Reconstruct(h, w);
        // Clockwise with row 0 at the top: the source's bottom left pixel (0, h - 1) lands at (0,
        // 0).
        for (int32_t r = 0; r < w; ++r)
            for (int32_t c = 0; c < h; ++c) result->Bitmap_At(c, r) = source.Bitmap_At(r, h - 1 - c);
    }
    else if (std::fabs(angle - kPi) <= eps)
    {
        result->Reconstruct(w, h);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) result->Bitmap_At(c, r) = source.Bitmap_At(w - 1 - c, h - 1 - r);
    }
    else
        result->Bitmap_Assign(source);
    if (destination && destination != result) destination->Bitmap_Assign(*result);
    SaveIfNamed(file, *result);
}

void PIG_ApplyOrientation(PIG_Bitmap32& bitmap, int32_t code)
{
    const MOS_FileName none;
    switch (code)
    {
    case 2:
        bitmap.Bitmap_Mirror();
        break;
    case 3:
        PIG_RotateBitmapQuarter(bitmap, none, kPi, &bitmap);
        break;
    case 4:
        bitmap.Bitmap_FlipVertical();
        break;
    // The turn must come before the mirror: with a left-right mirror this order swaps rows and
    // columns, while the reverse order would give the result of code 7.
    case 5:
        PIG_RotateBitmapQuarter(bitmap, none, -kPi / 2, &bitmap);
        bitmap.Bitmap_Mirror();
        break;
    case 6:
        PIG_RotateBitmapQuarter(bitmap, none, -kPi / 2, &bitmap);
        break;
    case 7:
        PIG_RotateBitmapQuarter(bitmap, none, kPi / 2, &bitmap);
        bitmap.Bitmap_Mirror();
        break;
    case 8:
        PIG_RotateBitmapQuarter(bitmap, none, kPi / 2, &bitmap);
        break;
    default:
        break;
    }
}

// u and v from 0 to 1 span the centres of the first and last pixel, so width 5 and u 0.6 give x
// 2.4: columns 2 and 3 weighted 0.6 and 0.4. Channels keep the 0 to 255 scale; an empty bitmap
// gives zeros.
PIG_Color::RGBA_F32 PIG_SampleBilinear(const PIG_Bitmap32& bitmap, float u, float v)
{
    const int32_t w = bitmap.Bitmap_GetWidth(), h = bitmap.Bitmap_GetHeight();
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    const float x = float(w - 1) * u, y = float(h - 1) * v;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    auto cl = [](int32_t i, int32_t n) { return i < 0 ? 0 : (i > n - 1 ? n - 1 : i); };
    // At u = 1 the right neighbour would be column w, so the columns are clamped.
    const int32_t x0 = cl(int32_t(fx0), w), x1 = cl(int32_t(fx0) + 1, w);
    const int32_t y0 = cl(int32_t(fy0), h), y1 = cl(int32_t(fy0) + 1, h);
    float out[4];
    for (int c = 0; c < 4; ++c)
    {
        auto p = [&](int32_t cx, int32_t cy) { return float((&bitmap.Bitmap_At(cx, cy).b)[c]); };
        out[c] =
            (1 - fy) * ((1 - fx) * p(x0, y0) + fx * p(x1, y0)) + fy * ((1 - fx) * p(x0, y1) + fx * p(x1, y1));
    }
    return {out[2], out[1], out[0], out[3]};
}

// Centres the source on the point (px, py), given as fractions of the target's size, then scales
// and turns it; a negative scale mirrors.
void PIG_DrawBitmapTransformed(const PIG_Bitmap32& source, float px, float py, float angle, float sx,
                               float sy, const PIG_Color::RGBA_F32& color, PIG_Bitmap32& target)
{
    if (color.a < 1.1920929e-7f || color.a > 1.0f || sx == 0.0f || sy == 0.0f) return;
    const int32_t sw = source.Bitmap_GetWidth(), sh = source.Bitmap_GetHeight();
    const int32_t tw = target.Bitmap_GetWidth(), th = target.Bitmap_GetHeight();
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
    const float theta = MAT_WrapAngle(angle);
    const float c = std::cos(theta), s = std::sin(theta);
    const float Tx = float(tw) * px, Ty = float(th) * py;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int k = 0; k < 4; ++k)
    {
        const float dx = ((k & 1) ? 0.5f : -0.5f) * float(sw), dy = ((k & 2) ? 0.5f : -0.5f) * float(sh);
        const float x = std::floor(Tx + dx * sx * c - dy * sy * s),
                    y = std::floor(Ty + dx * sx * s + dy * sy * c);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // One pixel of margin makes up for the floored corners, and the clip keeps the loops inside
    // the target.
    const float c0 = std::max(minX - 1, 0.0f), c1 = std::min(maxX + 1, float(tw - 1));
    const float r0 = std::max(minY - 1, 0.0f), r1 = std::min(maxY + 1, float(th - 1));
    if (!(c0 < c1) || !(r0 < r1)) return;
    for (int32_t r = int32_t(r0); r <= int32_t(r1); ++r)
        for (int32_t col = int32_t(c0); col <= int32_t(c1); ++col)
        {
            const float dX = float(col) + 0.5f - Tx, dY = float(r) + 0.5f - Ty;
            // Inverse of the corner transform: turn back, then unscale. With angle 0, sx 2, source
            // width 100 and Tx 200, column 200 gives dX 0.5, dx 0.25 and u 0.5025.
            const float dx = (dX * c + dY * s) / sx, dy = (-dX * s + dY * c) / sy;
            const float u = (dx + float(sw) * 0.5f) / float(sw), v = (dy + float(sh) * 0.5f) / float(sh);
            if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
            const PIG_Color::RGBA_F32 p = PIG_SampleBilinear(source, u, v);
            // The sample's weight: alpha 255 with color.a 0.5 gives 0.5, so a sample of 200 over a
            // target of 100 with colour factor 1 becomes 150.
            const float a = p.a * color.a / 255.0f;
            PIG_Color::BGRA_U8& t = target.Bitmap_At(col, r);
            auto byte = [](float x) { return uint8_t(x < 0 ? 0 : (x > 255 ? 255 : x)); };
            t.b = byte(std::floor(p.b * a * color.b + float(t.b) * (1 - a)));
            t.g = byte(std::floor(p.g * a * color.g + float(t.g) * (1 - a)));
            t.r = byte(std::floor(p.r * a * color.r + float(t.r) * (1 - a)));
            t.a = byte(std::floor(p.a * a + float(t.a) * (1 - a)));
        }
}
