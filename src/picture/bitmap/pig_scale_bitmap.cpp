/*
 * Shrinks and resamples 32-bit bitmaps, and can reduce an oversized picture while its pixels are
 * still arriving. PIG_ScaleBitmap halves as long as a side is at least twice its target, then
 * Resample covers the rest with area weights over bilinear samples. The per-pixel reader applies
 * the same halving to a few buffered rows at a time and leaves the exact final size to
 * PIG_ScaleBitmap. Its calls run in the order Begin, PutPixel row by row, End. Throughout, an
 * empty file name means that nothing is saved.
 */
#include "picture/bitmap/pig_scale_bitmap.h"

#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Averages the four bytes of two words at once, rounding down: the shared bits plus half of the
// differing ones. For bytes 5 and 8 that is 0 + (13 >> 1) = 6. The mask drops the bit that the
// shift brings in from the byte above, so channels do not mix.
inline uint32_t Avg(uint32_t p, uint32_t q)
{
    return (p & q) + (((p ^ q) >> 1) & 0x7F7F7F7Fu);
}

// Truncated mean per channel of n words; n must not be 0.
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
    // With an odd n the last output index takes three source pixels, so that none is left out. For
    // n = 7 the outputs read 0-1, 2-3 and 4-6.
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

// All three parts must be empty; a directory or an extension alone already counts as a name.
bool PIG_IsFileNameEmpty(const MOS_FileName& file)
{
    return file.FileName_GetDirectory().StringMemory_IsEmpty() &&
           file.FileName_GetName().StringMemory_IsEmpty() &&
           file.FileName_GetExtension().StringMemory_IsEmpty();
}

// Returns the size written. May run in place when both strides are equal, as Flush does: an output
// pixel is stored after its inputs are read, and later outputs read only positions further on.
// Strides count pixels, not bytes.
PIG_Point PIG_HalvePixels(const uint32_t* source, PIG_Point size, int32_t sourceStride, int32_t halveX,
                          int32_t halveY, uint32_t* destination, int32_t destinationStride)
{
    const int32_t w = size.x, h = size.y;
    // Mode 0 keeps the axis, 1 halves an even length, 2 halves an odd one. A side of 1 is kept
    // even when halving is asked for, so it cannot become 0 here.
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
                // Reached when an axis has three taps, so at most 3 x 3 pixels. Mean truncates
                // once, whereas the nested Avg above truncates twice: 0, 1 over 1, 2 gives 0
                // there, although the mean is 1.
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

// Halves the chosen sides into the destination, the file or both, and returns the new size, or {0,
// 0} when neither is given. The destination may be the source: the work then goes through a
// temporary, because resizing the source first would lose the pixels still to be read.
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
    // Halving a side of 1 gives 0 here, and such an empty result skips the pixel pass. Which axes
    // to halve is read from the sizes that differ.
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

// Adds channel by channel, so a sum such as 200 + 100 stops at 255 instead of carrying into the
// next channel.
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
// Four lanes, one per colour channel in the pixel's byte order.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// One source cell of an output pixel's footprint along one axis: the overlap length and, for the
// bilinear sample at the overlap's centre, the two neighbours with their weights 1 - f and f.
struct AxisCell
{
    // Stored twice so that one multiplication by the row weights yields all four bilinear
    // products.
    float weights[4]; // near, far, near, far
    float overlap;
    int32_t index;
    int32_t near, far;
};

// Cells of every output index along an axis of n source pixels scaled to t; first[i] .. first[i + 1].
void BuildAxis(int32_t n, int32_t t, std::vector<AxisCell>& cells, std::vector<int32_t>& first)
{
    cells.clear();
    first.assign(size_t(t) + 1, 0);
    auto clamp = [n](int32_t i) { return i < 0 ? 0 : (i > n - 1 ? n - 1 : i); };
    for (int32_t i = 0; i < t; ++i)
    {
        // For n = 3 and t = 2, output 0 spans 0 to 1.5: cell 0 with overlap 1 and cell 1 with
        // overlap 0.5. The centre of the latter is 1.25, so x = 0.75, near is 0, far is 1 and f is
        // 0.75. The offsets become 0, 2, 4.
        first[size_t(i)] = int32_t(cells.size());
        const float a = float(int64_t(i) * n) / float(t), b = float(int64_t(i + 1) * n) / float(t);
        // When b is a whole number this also adds the cell that starts at b, with overlap 0, which
        // Resample skips. The limit n - 1 keeps the last output inside the source.
        const int32_t end = std::min(int32_t(std::floor(b)), n - 1);
        for (int32_t k = int32_t(std::floor(a)); k <= end; ++k)
        {
            AxisCell c;
            c.overlap = std::min(b, float(k + 1)) - std::max(a, float(k));
            c.index = k;
            const float u = (std::max(a, float(k)) + std::min(b, float(k + 1))) / 2 / float(n);
            const float x = u * float(n) - 0.5f;
            const float x0 = std::floor(x);
            const float f = x - x0;
            c.near = clamp(int32_t(x0));
            c.far = clamp(int32_t(x0) + 1);
            c.weights[0] = c.weights[2] = 1 - f;
            c.weights[1] = c.weights[3] = f;
            cells.push_back(c);
        }
    }
    first[size_t(t)] = int32_t(cells.size());
}

// Vectors are loaded and stored unaligned.
inline Float4 Load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Source rows as floats, one per channel byte, for the few rows around the output row. A row's slot is
// its index modulo the slot count, so the rows of one cell (at most three neighbours) never share one.
class FloatRows
{
public:
    explicit FloatRows(const PIG_Bitmap32& bitmap)
        : m_Bitmap(bitmap), m_Floats(size_t(bitmap.Bitmap_GetWidth()) * 4), m_Data(m_Floats * SLOTS)
    {
        std::fill(m_Tags, m_Tags + SLOTS, -1);
    }
    // Converts a row on first use. The pointer holds that row only until another one with the same
    // slot is requested.
    const float* Row(int32_t y)
    {
        float* row = m_Data.data() + size_t(y % SLOTS) * m_Floats;
        if (m_Tags[y % SLOTS] != y)
        {
            m_Tags[y % SLOTS] = y;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_Bitmap.Bitmap_GetRow(y));
            for (size_t i = 0; i < m_Floats; ++i) row[i] = float(bytes[i]);
        }
        return row;
    }

private:
    static constexpr int32_t SLOTS = 8;
    // Must outlive this object and stay unchanged, since converted rows are not refreshed.
    const PIG_Bitmap32& m_Bitmap;
    // Declared before m_Data, whose length the constructor computes from it.
    size_t m_Floats;
    std::vector<float> m_Data;
    int32_t m_Tags[SLOTS];
};

// PIG_ScaleColor on the four channels, for a weight of 0 to 1 (no clamping needed).
inline Int4 ScaleChannels(const float* channels, float weight)
{
    return __builtin_convertvector(Load(channels) * weight + 0.4999f, Int4);
}

// The area-weighted pass from the current picture into the output. Every cell's overlap and bilinear
// neighbours are computed once per axis; the sums of an output row run cell row by cell row, each
// output pixel's sum taking its cells in the same order as a pixel-by-pixel pass. The four bilinear
// terms lie in 0 .. 255, so one clamp of their sum equals the saturated additions.
void Resample(const PIG_Bitmap32& current, PIG_Bitmap32& output)
{
    const int32_t w = current.Bitmap_GetWidth(), h = current.Bitmap_GetHeight();
    const int32_t tw = output.Bitmap_GetWidth(), th = output.Bitmap_GetHeight();
    std::vector<AxisCell> columns, rows;
    std::vector<int32_t> firstColumn, firstRow;
    BuildAxis(w, tw, columns, firstColumn);
    BuildAxis(h, th, rows, firstRow);
    FloatRows floats(current);
    std::vector<float> sums(static_cast<size_t>(tw) * 4);
    std::vector<float> totals(static_cast<size_t>(tw));
    const Int4 top = {255, 255, 255, 255};
    for (int32_t Y = 0; Y < th; ++Y)
    {
        std::fill(sums.begin(), sums.end(), 0.0f);
        std::fill(totals.begin(), totals.end(), 0.0f);
        for (int32_t r = firstRow[size_t(Y)]; r < firstRow[size_t(Y) + 1]; ++r)
        {
            const AxisCell& cy = rows[size_t(r)];
            const float* nearRow = floats.Row(cy.near);
            const float* farRow = floats.Row(cy.far);
            const float* cellRow = floats.Row(cy.index);
            const Float4 rowWeights = {cy.weights[0], cy.weights[0], cy.weights[1], cy.weights[1]};
            // Runs on through the cells of all output columns, which lie one after the other, and
            // starts again for each cell row.
            const AxisCell* cx = columns.data();
            for (int32_t X = 0; X < tw; ++X)
            {
                Float4 sum = Load(&sums[size_t(X) * 4]);
                float total = totals[size_t(X)];
                for (const AxisCell* end = columns.data() + firstColumn[size_t(X) + 1]; cx < end; ++cx)
                {
                    const float weight = cx->overlap * cy.overlap;
                    if (weight <= 0) continue;
                    total += weight;
                    // (1 - fx)(1 - fy), fx(1 - fy), (1 - fx)fy, fx fy
                    const Float4 t = Load(cx->weights) * rowWeights;
                    const size_t n = size_t(cx->near) * 4, f = size_t(cx->far) * 4;
                    Int4 s = ScaleChannels(nearRow + n, t[0]) + ScaleChannels(nearRow + f, t[1]) +
                             ScaleChannels(farRow + n, t[2]) + ScaleChannels(farRow + f, t[3]);
                    // Rounding can push the sum past 255: four weights of 0.25 on a channel of 255
                    // give 64 each, 256 together.
                    s = s > top ? top : s;
                    // A channel that all four neighbours share keeps its value: the rounded terms can
                    // sum to one below it (an opaque picture would get alpha 254).
                    const Float4 a = Load(nearRow + n);
                    // A true comparison sets all bits of its lane, so the result serves as a mask
                    // for choosing per channel.
                    const Int4 same = (a == Load(nearRow + f)) & (a == Load(farRow + n)) & (a == Load(farRow + f));
                    s = (s & ~same) | (__builtin_convertvector(a, Int4) & same);
                    // An overlap is at most 1, so a weight of 1 means the whole source pixel is
                    // covered and is taken as it is.
                    const Float4 p = weight == 1.0f ? Load(cellRow + size_t(cx->index) * 4)
                                                    : __builtin_convertvector(s, Float4);
                    sum += p * weight;
                }
                std::memcpy(&sums[size_t(X) * 4], &sum, sizeof sum);
                totals[size_t(X)] = total;
            }
        }
        PIG_Color::BGRA_U8* out = output.Bitmap_GetRow(Y);
        for (int32_t X = 0; X < tw; ++X)
        {
            uint32_t word = 0;
            const float total = totals[size_t(X)];
            if (total > 0)
            {
                // floor of a value of at least 0.5 is its truncation.
                Int4 v = __builtin_convertvector(Load(&sums[size_t(X) * 4]) / total + 0.5f, Int4);
                v = v > top ? top : v;
                // Lane 0 goes to the lowest byte, the reverse of how FloatRows spread the bytes on
                // a little-endian machine.
                word = uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
            }
            std::memcpy(&out[X], &word, 4);
        }
    }
}
} // namespace

// Scales to exactly the given size, without keeping proportions. For 1000x300 to 120x100 the
// halvings give 500x150, 250x150 and 125x150, and Resample does the rest. The source keeps its
// pixels unless it is also the destination. Returns the save's result, or 1 when nothing is saved.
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
                // The first halving goes to a bitmap of its own to leave the source intact; later
                // ones replace that bitmap's content.
                temporary = new PIG_Bitmap32();
                PIG_HalveBitmap(source, MOS_FileName(), hx, hy, temporary);
                current = temporary;
            }
            else
                PIG_HalveBitmap(*temporary, MOS_FileName(), hx, hy, temporary);
            const PIG_Point after = current->Bitmap_GetSize();
            // A target side of 0 would keep the loop condition true forever, so it stops once
            // nothing changes or the bitmap is empty.
            if (after == before || after.x * after.y == 0) break;
        }
    }
    PIG_Bitmap32 local;
    // The output is resized before the current picture is read, so they must be different bitmaps.
    // Scaling a source onto itself without any halving therefore goes through the local one and is
    // copied back below.
    PIG_Bitmap32* output = destination && destination != current ? destination : &local;
    const int32_t w = current->Bitmap_GetWidth(), h = current->Bitmap_GetHeight();
    output->Reconstruct(tw, th);
    if (w > 0 && h > 0) Resample(*current, *output);
    delete temporary;
    if (destination && destination != output) destination->Bitmap_Assign(*output);
    return save ? PIG_SavePixelsToFile(file, output->Bitmap_GetWidth(), output->Bitmap_GetHeight(),
                                       output->Bitmap_GetPixels(), 0, quality)
                : 1;
}

// ---- per-pixel reader ----

PIG_Picture::PerPixelReader::~PerPixelReader()
{
    // May still scale the target, so the target has to outlive the reader.
    PerPixelReader_End();
}

// Prepares the target for a picture of the given size and returns 1, or 0 when the size or target
// is unusable. A picture that PIG_FitSizeToPixelCount reduces is halved while it arrives; a
// nonzero fit asks for scaling to the exact fitted size at the end.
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
        // Counts only exact halvings that do not go below the fitted size: a width of 4000 fitted
        // to 900 is halved twice, to 1000. Stopping at odd lengths keeps the shifts below exact,
        // and makes the height a multiple of the buffered rows, so the last buffer fills too.
        for (int32_t w = size.x; w % 2 == 0 && w >= 2 * m_Fitted.x && w > 0; w /= 2) ++m_HalvingsX;
        for (int32_t h = size.y; h % 2 == 0 && h >= 2 * m_Fitted.y && h > 0; h /= 2) ++m_HalvingsY;
    }
    delete m_RowBuffer;
    m_RowBuffer = nullptr;
    const int32_t tw = size.x >> m_HalvingsX, th = size.y >> m_HalvingsY;
    // Checks the row buffer as well as the target; the limit on halvings comes before the shift
    // that builds the buffer's height.
    if (!PIG_IsBitmapSizeAllowed(tw, th) || m_HalvingsY > 20 ||
        !PIG_IsBitmapSizeAllowed(size.x, int64_t(1) << m_HalvingsY))
    {
        // With no target, PerPixelReader_PutPixel ignores pixels and PerPixelReader_End scales
        // nothing.
        m_Ended = 1;
        m_Target = nullptr;
        return 0;
    }
    m_Target->Reconstruct(tw, th);
    if (m_HalvingsX > 0 || m_HalvingsY > 0)
    {
        // Holds the source rows that make up one target row, for example four rows after two
        // vertical halvings. With only horizontal halvings it is a single row.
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

// Takes the pixels in row order, left to right, as there is no position argument. Without a row
// buffer they go straight into the target, and those beyond its capacity are dropped.
void PIG_Picture::PerPixelReader::PerPixelReader_PutPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!m_Target || m_Counter >= m_Capacity) return;
    PIG_Bitmap32* into = m_RowBuffer ? m_RowBuffer : m_Target;
    into->Bitmap_GetPixels()[m_Counter++] = {b, g, r, a};
    if (m_RowBuffer && m_Counter == m_Capacity) Flush();
}

// Reduces the full row buffer to one target row. The early passes work in place, with the stride
// fixed at the full width while the size shrinks; the last pass writes directly into the target.
// With two horizontal halvings and one vertical, the first pass halves both axes and the second
// only the width.
void PIG_Picture::PerPixelReader::Flush()
{
    uint32_t* buffer = reinterpret_cast<uint32_t*>(m_RowBuffer->Bitmap_GetPixels());
    PIG_Point size = m_RowBuffer->Bitmap_GetSize();
    const int32_t stride = size.x;
    int32_t xr = m_HalvingsX, yr = m_HalvingsY;
    while (xr > 0 || yr > 0)
    {
        const bool last = xr <= 1 && yr <= 1;
        // Rows beyond the target's height are not written.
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

// Can be called again, or followed by the destructor: m_Ended lets the scaling happen once, and
// the buffer pointer is cleared after deletion. Rows still waiting in a partly filled buffer are
// discarded, so the caller has to deliver the whole picture first.
void PIG_Picture::PerPixelReader::PerPixelReader_End()
{
    if (m_Fit && !m_Ended && m_Target)
    {
        m_Ended = 1;
        // Needed when the halvings did not reach the fitted size, such as 1000 against 900.
        // PIG_ScaleBitmap accepts the same bitmap as source and destination.
        if (m_Target->Bitmap_GetSize() != m_Fitted)
            PIG_ScaleBitmap(*m_Target, MOS_FileName(), m_Fitted, m_Target, 80);
    }
    m_Ended = 1;
    delete m_RowBuffer;
    m_RowBuffer = nullptr;
}
