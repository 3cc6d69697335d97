#include "picture/bitmap/pig_scale_bitmap.h"

#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"

#include <cmath>

namespace
{
inline uint32_t Avg(uint32_t p, uint32_t q)
{
    return (p & q) + (((p ^ q) >> 1) & 0x7F7F7F7Fu);
}

inline uint32_t Mean(const uint32_t* px, int n)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        uint32_t sum = 0;
        for (int i = 0; i < n; ++i) sum += (px[i] >> shift) & 0xFF;
        out |= (sum / uint32_t(n)) << shift;
    }
    return out;
}

// Source indices feeding output index i along one axis: count and first index.
inline int Taps(int mode, int32_t n, int32_t i, int32_t& first)
{
    if (mode == 0)
    {
        first = i;
        return 1;
    }
    if (mode == 2 && i == n / 2 - 1)
    {
        first = n - 3;
        return 3;
    }
    first = 2 * i;
    return 2;
}

uint32_t* Words(PIG_Bitmap32& b)
{
    return reinterpret_cast<uint32_t*>(b.Bitmap_GetPixels());
}
} // namespace

bool PIG_IsFileNameEmpty(const MOS_FileName& file)
{
    return file.FileName_GetDirectory().StringMemory_IsEmpty() &&
           file.FileName_GetName().StringMemory_IsEmpty() &&
           file.FileName_GetExtension().StringMemory_IsEmpty();
}

PIG_Point PIG_HalvePixels(const uint32_t* source, PIG_Point size, int32_t sourceStride, int32_t halveX,
                          int32_t halveY, uint32_t* destination, int32_t destinationStride)
{
    const int32_t w = size.x, h = size.y;
    const int modeX = (!halveX || w < 2) ? 0 : (w % 2 == 0 ? 1 : 2);
    const int modeY = (!halveY || h < 2) ? 0 : (h % 2 == 0 ? 1 : 2);
    const int32_t ow = modeX ? w / 2 : w, oh = modeY ? h / 2 : h;
    for (int32_t Y = 0; Y < oh; ++Y)
    {
        int32_t y0;
        const int ny = Taps(modeY, h, Y, y0);
        uint32_t* out = destination + size_t(Y) * size_t(destinationStride);
        for (int32_t X = 0; X < ow; ++X)
        {
            int32_t x0;
            const int nx = Taps(modeX, w, X, x0);
            const uint32_t* r0 = source + size_t(y0) * size_t(sourceStride) + x0;
            if (nx == 1 && ny == 1)
                out[X] = r0[0];
            else if (nx == 2 && ny == 1)
                out[X] = Avg(r0[0], r0[1]);
            else if (nx == 1 && ny == 2)
                out[X] = Avg(r0[0], r0[sourceStride]);
            else if (nx == 2 && ny == 2)
                out[X] = Avg(Avg(r0[0], r0[1]), Avg(r0[sourceStride], r0[sourceStride + 1]));
            else
            {
                uint32_t px[9];
                int k = 0;
                for (int j = 0; j < ny; ++j)
                    for (int i = 0; i < nx; ++i) px[k++] = r0[size_t(j) * size_t(sourceStride) + size_t(i)];
                out[X] = Mean(px, k);
            }
        }
    }
    return {ow, oh};
}

PIG_Point PIG_HalveBitmap(PIG_Bitmap32& source, const MOS_FileName& file, int32_t halveX, int32_t halveY,
                          PIG_Bitmap32* destination)
{
    const bool save = !PIG_IsFileNameEmpty(file);
    if (!destination && !save) return {0, 0};
    PIG_Bitmap32* temporary = nullptr;
    PIG_Bitmap32* work =
        destination && destination != &source ? destination : (temporary = new PIG_Bitmap32());
    const int32_t w = source.Bitmap_GetWidth(), h = source.Bitmap_GetHeight();
    if (work != &source) work->Reconstruct(halveX ? w / 2 : w, halveY ? h / 2 : h);
    if (work->Bitmap_GetWidth() * work->Bitmap_GetHeight() > 0)
        PIG_HalvePixels(Words(source), {w, h}, w, w != work->Bitmap_GetWidth(), h != work->Bitmap_GetHeight(),
                        Words(*work), work->Bitmap_GetWidth());
    if (save)
        PIG_SavePixelsToFile(file, work->Bitmap_GetWidth(), work->Bitmap_GetHeight(),
                             work->Bitmap_GetPixels(), 0, 80);
    const PIG_Point result = work->Bitmap_GetSize();
    if (temporary)
    {
        if (destination) destination->Bitmap_Assign(*temporary);
        delete temporary;
    }
    return result;
}

uint32_t PIG_ScaleColor(uint32_t color, float weight)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        float v = float((color >> shift) & 0xFF) * weight + 0.4999f;
        int32_t i = int32_t(v);
        i = i < 0 ? 0 : (i > 255 ? 255 : i);
        out |= uint32_t(i) << shift;
    }
    return out;
}

uint32_t PIG_AddColorSaturated(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        uint32_t s = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        out |= (s > 255 ? 255 : s) << shift;
    }
    return out;
}

namespace
{
uint32_t SampleBilinear(const PIG_Bitmap32& b, float u, float v)
{
    const int32_t w = b.Bitmap_GetWidth(), h = b.Bitmap_GetHeight();
    const float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    auto cl = [](int32_t i, int32_t n) { return i < 0 ? 0 : (i > n - 1 ? n - 1 : i); };
    const int32_t x0 = cl(int32_t(fx0), w), x1 = cl(int32_t(fx0) + 1, w);
    const int32_t y0 = cl(int32_t(fy0), h), y1 = cl(int32_t(fy0) + 1, h);
    auto p = [&](int32_t cx, int32_t cy) { return PIG_PixelWord(b.Bitmap_At(cx, cy)); };
    uint32_t s = PIG_ScaleColor(p(x0, y0), (1 - fx) * (1 - fy));
    s = PIG_AddColorSaturated(s, PIG_ScaleColor(p(x0, y1), (1 - fx) * fy));
    s = PIG_AddColorSaturated(s, PIG_ScaleColor(p(x1, y1), fx * fy));
    s = PIG_AddColorSaturated(s, PIG_ScaleColor(p(x1, y0), fx * (1 - fy)));
    return s;
}
} // namespace

int32_t PIG_ScaleBitmap(PIG_Bitmap32& source, const MOS_FileName& file, PIG_Point size,
                        PIG_Bitmap32* destination, int32_t quality)
{
    const bool save = !PIG_IsFileNameEmpty(file);
    if (source.Bitmap_GetSize() == size)
    {
        if (destination && destination != &source) destination->Bitmap_Assign(source);
        return save ? PIG_SavePixelsToFile(file, size.x, size.y, source.Bitmap_GetPixels(), 0, quality) : 1;
    }
    const int32_t tw = size.x, th = size.y;
    PIG_Bitmap32* temporary = nullptr;
    PIG_Bitmap32* current = &source;
    if (source.Bitmap_GetWidth() * source.Bitmap_GetHeight() > 0)
    {
        while (current->Bitmap_GetWidth() >= 2 * tw || current->Bitmap_GetHeight() >= 2 * th)
        {
            const PIG_Point before = current->Bitmap_GetSize();
            const int32_t hx = before.x >= 2 * tw, hy = before.y >= 2 * th;
            if (!temporary)
            {
                temporary = new PIG_Bitmap32();
                PIG_HalveBitmap(source, MOS_FileName(), hx, hy, temporary);
                current = temporary;
            }
            else
                PIG_HalveBitmap(*temporary, MOS_FileName(), hx, hy, temporary);
            const PIG_Point after = current->Bitmap_GetSize();
            if (after == before || after.x * after.y == 0) break;
        }
    }
    PIG_Bitmap32 local;
    PIG_Bitmap32* output = destination && destination != current ? destination : &local;
    const int32_t w = current->Bitmap_GetWidth(), h = current->Bitmap_GetHeight();
    output->Reconstruct(tw, th);
    if (w > 0 && h > 0)
        for (int32_t Y = 0; Y < output->Bitmap_GetHeight(); ++Y)
        {
            const float y0 = float(int64_t(Y) * h) / float(th), y1 = float(int64_t(Y + 1) * h) / float(th);
            PIG_Color::BGRA_U8* row = output->Bitmap_GetRow(Y);
            for (int32_t X = 0; X < output->Bitmap_GetWidth(); ++X)
            {
                const float x0 = float(int64_t(X) * w) / float(tw),
                            x1 = float(int64_t(X + 1) * w) / float(tw);
                float sum[4] = {0, 0, 0, 0};
                float total = 0;
                const int32_t jEnd = std::min(int32_t(std::floor(y1)), h - 1);
                const int32_t kEnd = std::min(int32_t(std::floor(x1)), w - 1);
                for (int32_t j = int32_t(std::floor(y0)); j <= jEnd; ++j)
                    for (int32_t k = int32_t(std::floor(x0)); k <= kEnd; ++k)
                    {
                        const float wx = std::min(x1, float(k + 1)) - std::max(x0, float(k));
                        const float wy = std::min(y1, float(j + 1)) - std::max(y0, float(j));
                        const float weight = wx * wy;
                        if (weight <= 0) continue;
                        total += weight;
                        uint32_t p;
                        if (weight == 1.0f)
                            p = PIG_PixelWord(current->Bitmap_At(k, j));
                        else
                            p = SampleBilinear(
                                *current,
                                (std::max(x0, float(k)) + std::min(x1, float(k + 1))) / 2 / float(w),
                                (std::max(y0, float(j)) + std::min(y1, float(j + 1))) / 2 / float(h));
                        for (int c = 0; c < 4; ++c) sum[c] += float((p >> (8 * c)) & 0xFF) * weight;
                    }
                uint8_t bytes[4];
                for (int c = 0; c < 4; ++c)
                {
                    float v = total > 0 ? std::floor(sum[c] / total + 0.5f) : 0;
                    bytes[c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
                row[X] = {bytes[0], bytes[1], bytes[2], bytes[3]};
            }
        }
    delete temporary;
    if (destination && destination != output) destination->Bitmap_Assign(*output);
    return save ? PIG_SavePixelsToFile(file, output->Bitmap_GetWidth(), output->Bitmap_GetHeight(),
                                       output->Bitmap_GetPixels(), 0, quality)
                : 1;
}

// ---- per-pixel reader ----

PIG_Picture::PerPixelReader::~PerPixelReader()
{
    PerPixelReader_End();
}

int32_t PIG_Picture::PerPixelReader::PerPixelReader_Begin(PIG_Point size, PIG_Bitmap32* target,
                                                          uint32_t budget, int32_t fit)
{
    if ((size.x == 0 && size.y == 0) || size.x <= 0 || size.y <= 0 || !target) return 0;
    m_Target = target;
    m_Fit = fit;
    m_Ended = 0;
    m_Size = size;
    m_Fitted = PIG_FitSizeToPixelCount(size, budget);
    m_HalvingsX = m_HalvingsY = 0;
    if (m_Fitted != size)
    {
        for (int32_t w = size.x; w % 2 == 0 && w >= 2 * m_Fitted.x && w > 0; w /= 2) ++m_HalvingsX;
        for (int32_t h = size.y; h % 2 == 0 && h >= 2 * m_Fitted.y && h > 0; h /= 2) ++m_HalvingsY;
    }
    delete m_RowBuffer;
    m_RowBuffer = nullptr;
    const int32_t tw = size.x >> m_HalvingsX, th = size.y >> m_HalvingsY;
    if (!PIG_IsBitmapSizeAllowed(tw, th) || m_HalvingsY > 20 ||
        !PIG_IsBitmapSizeAllowed(size.x, int64_t(1) << m_HalvingsY))
    {
        m_Ended = 1;
        m_Target = nullptr;
        return 0;
    }
    m_Target->Reconstruct(tw, th);
    if (m_HalvingsX > 0 || m_HalvingsY > 0)
    {
        m_RowBuffer = new PIG_Bitmap32();
        m_RowBuffer->Reconstruct(size.x, 1 << m_HalvingsY);
        m_Capacity = uint32_t(size.x) << m_HalvingsY;
        m_OutputRow = 0;
    }
    else
        m_Capacity = uint32_t(tw) * uint32_t(th);
    m_Counter = 0;
    return 1;
}

void PIG_Picture::PerPixelReader::PerPixelReader_PutPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!m_Target || m_Counter >= m_Capacity) return;
    PIG_Bitmap32* into = m_RowBuffer ? m_RowBuffer : m_Target;
    into->Bitmap_GetPixels()[m_Counter++] = {b, g, r, a};
    if (m_RowBuffer && m_Counter == m_Capacity) Flush();
}

void PIG_Picture::PerPixelReader::Flush()
{
    uint32_t* buffer = reinterpret_cast<uint32_t*>(m_RowBuffer->Bitmap_GetPixels());
    PIG_Point size = m_RowBuffer->Bitmap_GetSize();
    const int32_t stride = size.x;
    int32_t xr = m_HalvingsX, yr = m_HalvingsY;
    while (xr > 0 || yr > 0)
    {
        const bool last = xr <= 1 && yr <= 1;
        if (last && m_OutputRow >= m_Target->Bitmap_GetHeight()) break;
        uint32_t* dst = last ? reinterpret_cast<uint32_t*>(m_Target->Bitmap_GetRow(m_OutputRow)) : buffer;
        size = PIG_HalvePixels(buffer, size, stride, xr > 0, yr > 0, dst,
                               last ? m_Target->Bitmap_GetWidth() : stride);
        --xr;
        --yr;
        if (last) break;
    }
    ++m_OutputRow;
    m_Counter = 0;
}

void PIG_Picture::PerPixelReader::PerPixelReader_End()
{
    if (m_Fit && !m_Ended && m_Target)
    {
        m_Ended = 1;
        if (m_Target->Bitmap_GetSize() != m_Fitted)
            PIG_ScaleBitmap(*m_Target, MOS_FileName(), m_Fitted, m_Target, 80);
    }
    m_Ended = 1;
    delete m_RowBuffer;
    m_RowBuffer = nullptr;
}
