// Bitmaps of 4-byte (blue, green, red, alpha) or 2-byte pixels, rows of width pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class MOS_FileName;

namespace PIG_Color
{
struct BGRA_U8
{
    uint8_t b, g, r, a;
};
struct RGB_F32
{
    float r, g, b;
};
struct RGBA_F32
{
    float r, g, b, a;
    static const RGBA_F32& GetStaticWhiteForMaterials();
};
} // namespace PIG_Color

struct PIG_Point
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PIG_Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const PIG_Point& o) const { return !(*this == o); }
    static const PIG_Point& GetStaticZero();
    static const PIG_Point& GetStaticUndefined();
};

// Holds the points with left <= x < right and top <= y < bottom.
struct PIG_Rectangle
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    bool Rectangle_IsEmpty() const { return right <= left || bottom <= top; }
    // 1 when both are non-empty and share a positive area.
    static int Rectangle_Overlaps(const PIG_Rectangle& a, const PIG_Rectangle& b)
    {
        return !a.Rectangle_IsEmpty() && !b.Rectangle_IsEmpty() && a.left < b.right && b.left < a.right &&
               a.top < b.bottom && b.top < a.bottom;
    }
    // 1 and the common part when it has a positive area, else 0 and an all-zero rectangle.
    static int Rectangle_Intersect(const PIG_Rectangle& a, const PIG_Rectangle& b, PIG_Rectangle* out)
    {
        const PIG_Rectangle r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
        *out = r.Rectangle_IsEmpty() ? PIG_Rectangle{} : r;
        return r.Rectangle_IsEmpty() ? 0 : 1;
    }
    void Rectangle_Translate(const PIG_Point& p) { left += p.x, right += p.x, top += p.y, bottom += p.y; }
    // The left-top corner goes to the point; width and height stay.
    void Rectangle_MoveTo(const PIG_Point& p) { Rectangle_Translate({p.x - left, p.y - top}); }
};

// Limits of every bitmap resize.
constexpr int32_t PIG_BITMAP_MAX_SIDE = 16384;
constexpr int64_t PIG_BITMAP_MAX_PIXELS = 26214400;

// True when a bitmap of w x h pixels may be made (readers check this before resizing).
inline bool PIG_IsBitmapSizeAllowed(int64_t w, int64_t h)
{
    return w >= 0 && h >= 0 && w <= PIG_BITMAP_MAX_SIDE && h <= PIG_BITMAP_MAX_SIDE &&
           w * h <= PIG_BITMAP_MAX_PIXELS;
}

// Size out of range: the fatal stop while checks are on; otherwise false (the caller empties the bitmap).
bool PIG_Bitmap_CheckSize(int32_t w, int32_t h);

// Bounds of the 4-byte pixels with any byte above the threshold's; 1 with both corners when found.
int32_t PIG_FindContentBounds(const uint8_t* pixels, int32_t w, int32_t h, int32_t stride, const uint8_t threshold[4],
                              PIG_Point& first, PIG_Point& last);

template <class P> class PIG_Bitmap
{
public:
    PIG_Bitmap() = default;
    PIG_Bitmap(const PIG_Bitmap& other) { Bitmap_Assign(other); }
    PIG_Bitmap& operator=(const PIG_Bitmap& other)
    {
        Bitmap_Assign(other);
        return *this;
    }

    // Resizes; contents are not cleared. Storage is kept when the pixel count is unchanged.
    P* Bitmap_ReconstructToSize(PIG_Point size) { return Reconstruct(size.x, size.y); }
    P* Reconstruct(int32_t w, int32_t h)
    {
        if (!PIG_Bitmap_CheckSize(w, h)) w = h = 0;
        const size_t count = size_t(w) * size_t(h);
        if (m_External || m_Pixels.size() != count)
        {
            m_External = nullptr;
            m_Pixels.assign(count, P{});
        }
        m_Width = w;
        m_Height = h;
        m_Stride = w * int32_t(sizeof(P));
        return Bitmap_GetPixels();
    }
    // Makes the bitmap a view on outside storage (not owned).
    void Bitmap_Attach(P* pixels, int32_t w, int32_t h, int32_t strideBytes)
    {
        m_Pixels.clear();
        m_Pixels.shrink_to_fit();
        m_External = pixels;
        m_Width = w;
        m_Height = h;
        m_Stride = strideBytes;
    }
    void Bitmap_ReleasePixels()
    {
        m_Pixels.clear();
        m_Pixels.shrink_to_fit();
        m_External = nullptr;
        m_Width = m_Height = m_Stride = 0;
    }
    // Copies another bitmap row by row, resizing when the size differs or the storage is not owned.
    void Bitmap_Assign(const PIG_Bitmap& other)
    {
        if (&other == this) return;
        if (m_External || m_Width != other.m_Width || m_Height != other.m_Height)
            Reconstruct(other.m_Width, other.m_Height);
        if (m_Width > 0)
            for (int32_t y = 0; y < m_Height; ++y)
                std::memcpy(Bitmap_GetRow(y), other.Bitmap_GetRow(y), size_t(m_Width) * sizeof(P));
    }
    void Bitmap_FlipVertical()
    {
        std::vector<P> row(static_cast<size_t>(m_Width));
        for (int32_t i = 0, j = m_Height - 1; i < j; ++i, --j)
        {
            std::memcpy(row.data(), Bitmap_GetRow(i), row.size() * sizeof(P));
            std::memcpy(Bitmap_GetRow(i), Bitmap_GetRow(j), row.size() * sizeof(P));
            std::memcpy(Bitmap_GetRow(j), row.data(), row.size() * sizeof(P));
        }
    }
    // Reverses the pixel order of every row.
    int32_t Bitmap_FindContentBounds(const P& threshold, PIG_Point& first, PIG_Point& last) const
    {
        static_assert(sizeof(P) == 4, "4-byte pixels");
        return PIG_FindContentBounds(reinterpret_cast<const uint8_t*>(Bitmap_GetPixels()), m_Width, m_Height,
                                     m_Stride, reinterpret_cast<const uint8_t*>(&threshold), first, last);
    }
    void Bitmap_Mirror()
    {
        for (int32_t y = 0; y < m_Height; ++y)
        {
            P* row = Bitmap_GetRow(y);
            for (int32_t i = 0, j = m_Width - 1; i < j; ++i, --j)
            {
                P t = row[i];
                row[i] = row[j];
                row[j] = t;
            }
        }
    }

    // Doubles the width and/or the height: each new pixel is (3 x nearest + 1 x next nearest) / 4 per
    // channel along each doubled axis, edges clamped. The result replaces the destination (which may
    // be the source) and is written to the file when one is named. 1, or 0 when neither side is
    // doubled or the source is empty or too big to double.
    static int32_t Bitmap_Enlarge(const PIG_Bitmap& source, const MOS_FileName& file, int32_t doubleWidth,
                                  int32_t doubleHeight, PIG_Bitmap* destination);
    // Each colour byte of a pixel that is not opaque becomes colour x alpha / 255 (0 where alpha is 0).
    void Bitmap_PremultiplyAlpha();
    // Halves a normal map: each 2x2 block becomes the normalised sum of its four vectors and the mean
    // of its alphas. 0 for an empty or odd-sized source or no destination (which may not be the source).
    static int32_t Bitmap_HalveNormalMap(const PIG_Bitmap& source, PIG_Bitmap* destination);

    // Reads a picture file into a 32-bit bitmap, as PIG_LoadFileToBitmap; 1 or 0.
    static int32_t Bitmap_LoadFromFile(const MOS_FileName& file, PIG_Bitmap<PIG_Color::BGRA_U8>& bitmap,
                                       int32_t keepRowOrder, uint32_t maxPixels, int32_t fit);

    int32_t Bitmap_GetWidth() const { return m_Width; }
    int32_t Bitmap_GetHeight() const { return m_Height; }
    int32_t Bitmap_GetStride() const { return m_Stride; }
    PIG_Point Bitmap_GetSize() const { return {m_Width, m_Height}; }
    bool Bitmap_HoldsStorage() const { return m_External == nullptr; }
    P* Bitmap_GetPixels() { return m_External ? m_External : m_Pixels.data(); }
    const P* Bitmap_GetPixels() const { return m_External ? m_External : m_Pixels.data(); }
    P* Bitmap_GetRow(int32_t y)
    {
        return reinterpret_cast<P*>(reinterpret_cast<uint8_t*>(Bitmap_GetPixels()) +
                                    size_t(y) * size_t(m_Stride));
    }
    const P* Bitmap_GetRow(int32_t y) const
    {
        return reinterpret_cast<const P*>(reinterpret_cast<const uint8_t*>(Bitmap_GetPixels()) +
                                          size_t(y) * size_t(m_Stride));
    }
    P& Bitmap_At(int32_t x, int32_t y) { return Bitmap_GetRow(y)[x]; }
    const P& Bitmap_At(int32_t x, int32_t y) const { return Bitmap_GetRow(y)[x]; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Stride = 0;
    std::vector<P> m_Pixels;
    P* m_External = nullptr;
};

using PIG_Bitmap32 = PIG_Bitmap<PIG_Color::BGRA_U8>;
using PIG_Bitmap16 = PIG_Bitmap<uint16_t>;

// Defined with the bitmap loaders (picture/bitmap/pig_bitmap_io.cpp).
template <>
int32_t PIG_Bitmap32::Bitmap_LoadFromFile(const MOS_FileName& file, PIG_Bitmap32& bitmap,
                                          int32_t keepRowOrder, uint32_t maxPixels, int32_t fit);

template <>
int32_t PIG_Bitmap32::Bitmap_Enlarge(const PIG_Bitmap32& source, const MOS_FileName& file, int32_t doubleWidth,
                                     int32_t doubleHeight, PIG_Bitmap32* destination);
template <> void PIG_Bitmap32::Bitmap_PremultiplyAlpha();
template <> int32_t PIG_Bitmap32::Bitmap_HalveNormalMap(const PIG_Bitmap32& source, PIG_Bitmap32* destination);

// Deletes a heap bitmap held by pointer and clears the pointer.
template <class P> void PIG_DeleteBitmap(PIG_Bitmap<P>*& bitmap)
{
    delete bitmap;
    bitmap = nullptr;
}

inline uint32_t PIG_PixelWord(const PIG_Color::BGRA_U8& p)
{
    return uint32_t(p.b) | uint32_t(p.g) << 8 | uint32_t(p.r) << 16 | uint32_t(p.a) << 24;
}
inline PIG_Color::BGRA_U8 PIG_PixelFromWord(uint32_t w)
{
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}
