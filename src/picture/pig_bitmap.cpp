/*
 * Supplies the function bodies the bitmap header only declares: shared constants, the size gate
 * that Reconstruct passes through, the content search and the operations on 4-byte pixels. Those
 * operations reach pixels through Bitmap_GetRow, so views with padded rows work too. Enlarging and
 * halving refuse bad input with 0 before they touch the destination, while premultiplying rewrites
 * its own bitmap in place.
 */
#include "picture/pig_bitmap.h"

#include "base/mos_terminate.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_scale_bitmap.h"

#include <cmath>

#include <string>

const PIG_Color::RGBA_F32& PIG_Color::RGBA_F32::GetStaticWhiteForMaterials()
{
    static const RGBA_F32 white{1.0f, 1.0f, 1.0f, 1.0f};
    return white;
}

const PIG_Point& PIG_Point::GetStaticZero()
{
    static const PIG_Point zero{0, 0};
    return zero;
}

const PIG_Point& PIG_Point::GetStaticUndefined()
{
    // Lies outside every allowed bitmap, whose sides end at 16384. Use it for comparison only,
    // since adding a positive offset would overflow.
    static const PIG_Point undefined{INT32_MAX, INT32_MAX};
    return undefined;
}

bool PIG_Bitmap_CheckSize(int32_t w, int32_t h)
{
    // Both limits are inclusive: 16384 x 1600 is exactly 26214400 pixels and passes, 16384 x 1601
    // does not.
    if (PIG_IsBitmapSizeAllowed(w, h)) return true;
    if (MOS_CheckFlag)
    {
        // Cleared before the stop is raised, so while the flag stays 0 a further refused size just
        // returns false.
        MOS_CheckFlag = 0;
        const char* where = "PIG_Bitmap::Reconstruct()";
        if (w < 0) MOS_Terminate(where, "Width must be >= 0");
        if (h < 0) MOS_Terminate(where, "Height must be >= 0");
        std::string text = "bitmap too big: " + std::to_string(w) + " x " + std::to_string(h);
        MOS_Terminate(where, text.c_str());
    }
    return false;
}

// The stride is in bytes. Both corners are inclusive, so a PIG_Rectangle made from them needs 1
// added to right and bottom. When nothing is found they keep their old values.
int32_t PIG_FindContentBounds(const uint8_t* pixels, int32_t w, int32_t h, int32_t stride, const uint8_t threshold[4],
                              PIG_Point& first, PIG_Point& last)
{
    auto content = [&](int32_t x, int32_t y)
    {
        const uint8_t* p = pixels + size_t(y) * size_t(stride) + size_t(x) * 4;
        // A byte equal to its threshold still counts as background, and alpha counts like the
        // colours.
        return p[0] > threshold[0] || p[1] > threshold[1] || p[2] > threshold[2] || p[3] > threshold[3];
    };
    auto column = [&](int32_t x)
    {
        for (int32_t y = 0; y < h; ++y)
            if (content(x, y)) return true;
        return false;
    };
    auto row = [&](int32_t y)
    {
        for (int32_t x = 0; x < w; ++x)
            if (content(x, y)) return true;
        return false;
    };
    int32_t left = -1, right = -1, top = -1, bottom = -1;
    // Searches inwards from both edges at once and stops testing a side once it is found. With
    // content only in columns 2 to 5 of 10, left is set at c = 2 and right at c = 4.
    for (int32_t c = 0; c < w && (left < 0 || right < 0); ++c)
    {
        if (left < 0 && column(c)) left = c;
        if (right < 0 && column(w - 1 - c)) right = w - 1 - c;
    }
    for (int32_t r = 0; r < h && (top < 0 || bottom < 0); ++r)
    {
        if (top < 0 && row(r)) top = r;
        if (bottom < 0 && row(h - 1 - r)) bottom = h - 1 - r;
    }
    if (left < 0 || right < 0 || top < 0 || bottom < 0) return 0;
    first = {left, top};
    last = {right, bottom};
    return 1;
}

namespace
{
// One axis of the enlargement: new pixel i blends source pixel i / 2 with its neighbour on the
// side of i (clamped at the ends).
inline int32_t EnlargeFarIndex(int32_t i, int32_t count)
{
    // With 3 source pixels, i = 0 to 5 gives near 0 0 1 1 2 2 and far 0 1 0 2 1 2; the first and
    // last pixels therefore blend with themselves.
    const int32_t near = i / 2;
    const int32_t far = (i & 1) ? near + 1 : near - 1;
    return far < 0 ? 0 : far >= count ? count - 1 : far;
}

inline PIG_Color::BGRA_U8 EnlargeBlend(const PIG_Color::BGRA_U8& near, const PIG_Color::BGRA_U8& far)
{
    // The division truncates: near 10 and far 20 give 50 / 4 = 12.
    return {uint8_t((3 * near.b + far.b) / 4), uint8_t((3 * near.g + far.g) / 4),
            uint8_t((3 * near.r + far.r) / 4), uint8_t((3 * near.a + far.a) / 4)};
}
} // namespace

template <>
int32_t PIG_Bitmap32::Bitmap_Enlarge(const PIG_Bitmap32& source, const MOS_FileName& file, int32_t doubleWidth,
                                     int32_t doubleHeight, PIG_Bitmap32* destination)
{
    if (!doubleWidth && !doubleHeight) return 0;
    const int32_t w = source.Bitmap_GetWidth(), h = source.Bitmap_GetHeight();
    const int32_t nw = doubleWidth ? w * 2 : w, nh = doubleHeight ? h * 2 : h;
    // Tested here so that an oversized result returns 0 instead of reaching the fatal stop in
    // Reconstruct.
    if (w <= 0 || h <= 0 || !PIG_IsBitmapSizeAllowed(nw, nh)) return 0;
    // Rows first (into the new width), then columns (into the new height).
    PIG_Bitmap32 wide;
    wide.Reconstruct(nw, h);
    for (int32_t y = 0; y < h; ++y)
    {
        const PIG_Color::BGRA_U8* in = source.Bitmap_GetRow(y);
        PIG_Color::BGRA_U8* out = wide.Bitmap_GetRow(y);
        for (int32_t x = 0; x < nw; ++x)
            out[x] = doubleWidth ? EnlargeBlend(in[x / 2], in[EnlargeFarIndex(x, w)]) : in[x];
    }
    PIG_Bitmap32 result;
    result.Reconstruct(nw, nh);
    // With both sides doubled, the two passes weight the four source pixels 9, 3, 3 and 1
    // sixteenths, apart from truncation in each pass.
    for (int32_t y = 0; y < nh; ++y)
    {
        const PIG_Color::BGRA_U8* near = wide.Bitmap_GetRow(doubleHeight ? y / 2 : y);
        const PIG_Color::BGRA_U8* far = wide.Bitmap_GetRow(doubleHeight ? EnlargeFarIndex(y, h) : y);
        PIG_Color::BGRA_U8* out = result.Bitmap_GetRow(y);
        for (int32_t x = 0; x < nw; ++x) out[x] = doubleHeight ? EnlargeBlend(near[x], far[x]) : near[x];
    }
    if (!PIG_IsFileNameEmpty(file)) PIG_SavePixelsToFile(file, nw, nh, result.Bitmap_GetPixels(), 0, 80);
    // Assigned only after the source has been fully read, which is what lets the destination be
    // the source.
    if (destination) *destination = result;
    return 1;
}

// Not repeatable: with alpha 128, a colour of 200 becomes 100, and a second call would make it 50.
template <> void PIG_Bitmap32::Bitmap_PremultiplyAlpha()
{
    for (int32_t y = 0; y < m_Height; ++y)
    {
        PIG_Color::BGRA_U8* row = Bitmap_GetRow(y);
        for (int32_t x = 0; x < m_Width; ++x)
        {
            PIG_Color::BGRA_U8& p = row[x];
            if (p.a == 255) continue;
            p.b = uint8_t(p.b * p.a / 255);
            p.g = uint8_t(p.g * p.a / 255);
            p.r = uint8_t(p.r * p.a / 255);
        }
    }
}

template <> int32_t PIG_Bitmap32::Bitmap_HalveNormalMap(const PIG_Bitmap32& source, PIG_Bitmap32* destination)
{
    const int32_t w = source.Bitmap_GetWidth(), h = source.Bitmap_GetHeight();
    // The destination is resized before the source is read, so sharing one bitmap would destroy
    // the input.
    if (!destination || destination == &source || w <= 0 || h <= 0 || (w & 1) || (h & 1)) return 0;
    destination->Reconstruct(w / 2, h / 2);
    const double tiny = 1.0 / 1048576.0;
    for (int32_t y = 0; y < h / 2; ++y)
    {
        const uint8_t* top = reinterpret_cast<const uint8_t*>(source.Bitmap_GetRow(2 * y));
        const uint8_t* bottom = reinterpret_cast<const uint8_t*>(source.Bitmap_GetRow(2 * y + 1));
        uint8_t* out = reinterpret_cast<uint8_t*>(destination->Bitmap_GetRow(y));
        for (int32_t x = 0; x < w / 2; ++x)
        {
            const uint8_t* a = top + 8 * x;
            const uint8_t* b = bottom + 8 * x;
            double n[3];
            // A byte v stands for v / 127.5 - 1, so four bytes less 510 are the vector sum times
            // 127.5. That scale drops out when the length is divided away.
            for (int c = 0; c < 3; ++c) n[c] = double(a[c] + a[c + 4] + b[c] + b[c + 4]) - 510.0;
            const double s = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            // Vectors that cancel out have s = 0, which avoids the division and stores 128 in all
            // three colour bytes.
            double factor = s;
            if (s > tiny)
            {
                const double l = std::sqrt(s);
                factor = l <= tiny ? 1.0 : 1.0 / l;
            }
            // Maps -1..1 back to 0..255 with rounding. Four pixels of (128, 128, 255) sum to (2,
            // 2, 510) and come out as (128, 128, 255) again.
            for (int c = 0; c < 3; ++c) out[4 * x + c] = uint8_t(std::floor((n[c] * factor + 1.0) * 127.5 + 0.5));
            out[4 * x + 3] = uint8_t((a[3] + a[7] + b[3] + b[7]) / 4);
        }
    }
    return 1;
}
