/*
 * Turns a source picture and the settings of two layers into preview and output bitmaps. Layer 0
 * is a window moved, turned and zoomed over the source; layer 1 places layer 0's crop rectangle on
 * the texture, and both sample the source directly through the frames of Engine_GetFrame. Setters
 * store a value and drop the caches that depend on it; Engine_BuildRows refills them on request,
 * row by row: coverage, samples with their key mask, adjusted colours, pixels. Changes to layer
 * 0's geometry also drop layer 1's caches, but not the reverse. Engine_BuildSources must run
 * whenever the source pixels change, since shrinking reads its summed table.
 */
#include "windows/editors/image/sgs_image_editor_engine.h"

#include "base/mem_prefetch.h"
#include "picture/pig_picture_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace
{
// One bit for each cache kind, so that a setter can name in one mask the caches its value feeds.
// If a value starts to affect a further stage, that stage's bit must join the setter's mask, or a
// stale image is served.
constexpr uint32_t kCacheMap = 1u << SGS_ImageEditor::Engine::CACHE_MAP;
constexpr uint32_t kCacheSampled = 1u << SGS_ImageEditor::Engine::CACHE_SAMPLED;
constexpr uint32_t kCacheAdjusted = 1u << SGS_ImageEditor::Engine::CACHE_ADJUSTED;
constexpr uint32_t kCachePreview = 1u << SGS_ImageEditor::Engine::CACHE_PREVIEW;
constexpr uint32_t kCacheOutput = 1u << SGS_ImageEditor::Engine::CACHE_OUTPUT;
constexpr uint32_t kCacheAll = kCacheMap | kCacheSampled | kCacheAdjusted | kCachePreview | kCacheOutput;

constexpr float kEngineCropLow = MAT_kEpsilon;
constexpr float kEngineCropHigh = 0.9999999f;
constexpr float kEngineSqrt3 = 1.7320508f;
// The most cells whose byte sums stay below 2^32, and below 2^16.
constexpr int64_t kEngineExactCells = 4294967295 / 255;
// 65535 / 255 is exactly 257, so the sum of 257 full cells still fits 16 bits and Engine_SumBox
// can do with the low plane alone.
constexpr int64_t kEngineLowCells = 65535 / 255;
// The largest images kept for a later build to take cells from, or to store the next ones in: a
// 1024 x 1024 layer (20 MB an image); larger layers free their images as they are dropped.
constexpr int64_t kEngineRetainedCells = int64_t(1) << 20;
// The table's tiles: 16 x 32 cells of 8 bytes are one 4 KB page.
constexpr int32_t kEngineTileWidth = 16, kEngineTileHeight = 32;

// Any number but 1 selects layer 0, so an index made here stays within m_Layers.
int32_t LayerIndex(int32_t layer)
{
    return layer == 1 ? 1 : 0;
}

// NaN goes to the lower bound.
float EngineClamp(float v, float low, float high)
{
    return v > low ? (v < high ? v : high) : low;
}
float EngineClamp01(float v)
{
    return EngineClamp(v, 0.0f, 1.0f);
}

// Truncated to a byte; NaN and negatives give 0.
uint8_t EngineToByte(float v)
{
    return v > 0.0f ? (v < 255.0f ? uint8_t(v) : uint8_t(255)) : uint8_t(0);
}

// Truncated toward zero; NaN gives 0, values beyond the range its ends.
int32_t EngineToInt(float v)
{
    if (!(v == v)) return 0;
    // Just below 2^31 floats lie 128 apart, and 2147483520 is the last of them. Casting a float
    // beyond the int32_t range is undefined, so both ends are cut off before the cast.
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483520.0f) return -2147483647 - 1;
    return int32_t(v);
}

float EngineSnap(float value, float step)
{
    if (std::fabs(step) <= MAT_kZero) return value;
    return std::floor(value / step + 0.5f) * step;
}

MAT_Vector2 EngineAdd(MAT_Vector2 a, MAT_Vector2 b)
{
    return {a.x + b.x, a.y + b.y};
}
MAT_Vector2 EngineSub(MAT_Vector2 a, MAT_Vector2 b)
{
    return {a.x - b.x, a.y - b.y};
}
MAT_Vector2 EngineMul(MAT_Vector2 a, float s)
{
    return {a.x * s, a.y * s};
}
// R(angle) * s * v.
MAT_Vector2 EngineTurn(const MAT_Angle& angle, float scale, MAT_Vector2 v)
{
    return {(angle.cosine * v.x - angle.sine * v.y) * scale, (angle.sine * v.x + angle.cosine * v.y) * scale};
}
float EngineLength(MAT_Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float EngineCross(MAT_Vector2 a, MAT_Vector2 b)
{
    return a.x * b.y - a.y * b.x;
}

struct EngineEdge
{
    MAT_Vector2 start, direction;
};

// The direction gets unit length, so that EngineCross with it yields a signed distance in source
// pixels. An edge shorter than MAT_kZero keeps its raw difference instead of dividing by almost
// nothing.
EngineEdge Engine_EdgeLine(MAT_Vector2 from, MAT_Vector2 to)
{
    MAT_Vector2 d = EngineSub(to, from);
    const float length = EngineLength(d);
    if (length >= MAT_kZero) d = EngineMul(d, 1.0f / length);
    return {from, d};
}

// Compares bits rather than values: a NaN equals itself, so setting the same NaN again is no
// change, while 0.0 and -0.0 differ and merely cost a rebuild.
bool EngineSameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

uint32_t EngineWord(PIG_Color::BGRA_U8 c)
{
    return PIG_PixelWord(c);
}

// Two adjusted images agree cell by cell only if they share all the inputs of Engine_AdjustPixel
// and come from the same sampled image, which the serial number in `sampled` identifies. A new
// input to the colour adjustment has to be compared here too.
bool EngineSameColours(const SGS_ImageEditor::Engine::ColourBasis& a,
                       const SGS_ImageEditor::Engine::ColourBasis& b)
{
    return a.bypass == b.bypass && EngineSameBits(a.hue, b.hue) && EngineSameBits(a.lightness, b.lightness) &&
           EngineSameBits(a.saturation, b.saturation) && EngineSameBits(a.alpha, b.alpha) &&
           a.sampled == b.sampled;
}

// The count is formed in 64 bits, so that width times height cannot overflow; an empty array is
// left alone.
template <class T> void EngineFill(CON_Array2D<T>& array, const T& value)
{
    T* data = array.Array2D_GetData();
    const int64_t count = int64_t(array.Array2D_GetSizeX()) * array.Array2D_GetSizeY();
    if (!data || count <= 0) return;
    for (int64_t i = 0; i < count; ++i) data[i] = value;
}
} // namespace

// ---- layer ----

void SGS_ImageEditor::Engine::Layer::Layer_Reset(int32_t keepFilter, int32_t keepCropFrame,
                                                 int32_t keepOpacity)
{
    // The size survives the reset, and the filter, crop frame and outside opacity survive on
    // request, so their old values are read before the defaults are written.
    const int32_t width = m_Width, height = m_Height;
    const int32_t filter = m_Filter, cropFrame = m_CropFrameShown;
    const float opacity = m_OutsideOpacity;
    m_CropMin = {kEngineCropLow, kEngineCropLow};
    m_CropMax = {kEngineCropHigh, kEngineCropHigh};
    m_CropCentre = {0.5f, 0.5f};
    m_CropFrameShown = keepCropFrame ? cropFrame : 0;
    m_Offset = {0.0f, 0.0f};
    m_Rotation.Angle_SetZero();
    m_Scale = 1.0f;
    m_OutsideOpacity = keepOpacity ? opacity : 0.35f;
    m_MoveStep = 1.0f;
    m_RotationStep = 0.0436332f;
    m_ScaleStep = MAT_kEpsilon;
    m_Width = width;
    m_Height = height;
    m_Filter = keepFilter ? filter : 2;
    // Any nonzero value bypasses the colour adjustment. As 2 equals neither 0 nor 1, the first
    // Engine_SetColorAdjust with either of them counts as a change.
    m_ColorBypass = 2;
    m_HueOffset = 0.0f;
    m_LightnessOffset = 1.0f;
    m_SaturationOffset = 0.0f;
    m_Tint[0] = m_Tint[1] = m_Tint[2] = 1.0f;
    m_AlphaFactor = 1.0f;
    m_UseAlpha = 1;
    // The images may move to the retained slots here. Their bases, compared at the next build,
    // decide whether they can still serve.
    Layer_Drop(kCacheAll);
}

// Dropping a sampled or adjusted image does not lose it: it becomes the retained one, together
// with its basis and cell flags, which must travel with it to describe it correctly. The map and
// the bitmaps are simply freed.
void SGS_ImageEditor::Engine::Layer::Layer_Drop(uint32_t caches)
{
    if (caches & kCacheMap) m_CoverageMap.reset();
    // The images dropped last are kept with their bases: a build after a move takes from them.
    // Large ones are freed, with what was kept before them.
    const auto small = [](const CON_Array2D<ImageCell>& image)
    { return int64_t(image.Array2D_GetSizeX()) * image.Array2D_GetSizeY() <= kEngineRetainedCells; };
    if (caches & kCacheSampled && m_SampledImage)
    {
        if (small(*m_SampledImage))
        {
            m_RetainedSampled = std::move(m_SampledImage);
            m_RetainedSampledBasis = m_SampledBasis;
            // A swap rather than a copy: the flags follow their image, and the old buffer comes
            // back to be resized by the next build.
            m_RetainedSampledCells.swap(m_SampledCells);
        }
        else
        {
            // Above the size limit the retained and the spare store go as well, so that a large
            // layer does not hold several images between builds.
            m_SampledImage.reset();
            m_RetainedSampled.reset();
            m_SpareSampled.reset();
        }
    }
    if (caches & kCacheAdjusted && m_AdjustedImage)
    {
        if (small(*m_AdjustedImage))
        {
            m_RetainedAdjusted = std::move(m_AdjustedImage);
            m_RetainedAdjustedBasis = m_AdjustedBasis;
            m_RetainedAdjustedCells.swap(m_AdjustedCells);
        }
        else
        {
            m_AdjustedImage.reset();
            m_RetainedAdjusted.reset();
            m_SpareAdjusted.reset();
        }
    }
    if (caches & kCachePreview) m_Preview.reset();
    if (caches & kCacheOutput) m_Output.reset();
}

// ---- engine: state ----

SGS_ImageEditor::Engine::Engine()
{
    // Layer_Reset leaves the size as it finds it, so the starting size is set after it.
    for (Layer& layer : m_Layers)
    {
        layer.Layer_Reset(0, 0, 0);
        layer.m_Width = 256;
        layer.m_Height = 256;
    }
}

SGS_ImageEditor::Engine::~Engine() = default;

// Layer 1 takes its frame and its crop edges from layer 0, so a change there invalidates
// everything layer 1 has built. Nothing in layer 0 depends on layer 1, which is why the second
// branch leaves layer 0 alone.
void SGS_ImageEditor::Engine::Engine_Drop(int32_t layer, uint32_t onLayer0, uint32_t onLayer1)
{
    if (LayerIndex(layer) == 0)
    {
        m_Layers[0].Layer_Drop(onLayer0);
        m_Layers[1].Layer_Drop(kCacheAll);
    }
    else
        m_Layers[1].Layer_Drop(onLayer1);
}

// The order matters: Engine_Reset centres the layers with m_SourceSize, which Engine_BuildSources
// sets. The last call drops all caches of both layers, even where the reset found a value
// unchanged.
void SGS_ImageEditor::Engine::Engine_SetPicture(const PIG_Bitmap32& picture, int32_t keepFilter,
                                                int32_t keepCropFrame, int32_t keepOpacity)
{
    m_Source.Bitmap_Assign(picture);
    Engine_BuildSources();
    Engine_Reset(keepFilter, keepCropFrame, keepOpacity);
    Engine_Drop(0, kCacheAll, kCacheAll);
}

// Derives everything the samplers read from m_Source: a copy padded by one column and one row, and
// the summed-area table with its index tables. Each run raises m_SourceGeneration, which keeps
// Engine_PlanSampling from reusing cells of the former pixels.
void SGS_ImageEditor::Engine::Engine_BuildSources()
{
    const int32_t w = m_Source.Bitmap_GetWidth(), h = m_Source.Bitmap_GetHeight();
    if (w <= 0 || h <= 0)
    {
        // Without pixels the attached bitmap lets go of its memory before the vector behind it is
        // cleared, and the table pointers are nulled along with their store.
        m_Source.Reconstruct(0, 0);
        m_PaddedSource.Bitmap_ReleasePixels();
        m_PaddedPixels.clear();
        m_SummedAreaStore.clear();
        m_SummedArea = m_SummedAreaHigh = nullptr;
        m_TableColumns.clear();
        m_TableRows.clear();
        m_SourceSize = {0, 0};
        m_SourceExtent = {0.0f, 0.0f};
        ++m_SourceGeneration;
        return;
    }
    const int32_t pw = w + 1, ph = h + 1;
    // m_PaddedSource only refers to these pixels. Whatever resizes the vector must attach the
    // bitmap again, as the next line does.
    m_PaddedPixels.assign(size_t(pw) * size_t(ph), PIG_Color::BGRA_U8{});
    m_PaddedSource.Bitmap_Attach(m_PaddedPixels.data(), pw, ph, pw * int32_t(sizeof(PIG_Color::BGRA_U8)));
    for (int32_t y = 0; y < h; ++y)
    {
        PIG_Color::BGRA_U8* row = m_PaddedSource.Bitmap_GetRow(y);
        std::memcpy(row, m_Source.Bitmap_GetRow(y), size_t(w) * sizeof(PIG_Color::BGRA_U8));
        row[w] = row[w - 1];
    }
    // Copies the last row with its extra pixel, so the corner is filled too; the loop above must
    // therefore have run. The padding lets a sampler read the neighbour at x + 1 and y + 1 without
    // a test.
    std::memcpy(m_PaddedSource.Bitmap_GetRow(h), m_PaddedSource.Bitmap_GetRow(h - 1),
                size_t(pw) * sizeof(PIG_Color::BGRA_U8));
    m_SourceSize = {w, h};
    // The highest table coordinate a footprint may have, just under the picture's width or height.
    // For 256 columns, 257 * 0.9999999 - 1 is about 255.99997, so the cell index is 255 and its
    // right neighbour 256 is still in the table.
    m_SourceExtent = {float(pw) * 0.9999999f - 1.0f, float(ph) * 0.9999999f - 1.0f};
    ++m_SourceGeneration;

    // Rows first, then columns.
    const int32_t tilesX = (pw + kEngineTileWidth - 1) / kEngineTileWidth,
                  tilesY = (ph + kEngineTileHeight - 1) / kEngineTileHeight;
    // The store is one page larger than the two planes need, so that the first plane can start on
    // a page boundary wherever the vector's memory lies. Each tile then fills exactly one page.
    constexpr size_t kPageCells = 4096 / sizeof(AreaCell);
    const size_t planeCells = size_t(tilesX) * size_t(tilesY) * kEngineTileWidth * kEngineTileHeight;
    m_SummedAreaStore.assign(planeCells * 2 + kPageCells, AreaCell{});
    const size_t skip =
        (kPageCells - reinterpret_cast<uintptr_t>(m_SummedAreaStore.data()) / sizeof(AreaCell) % kPageCells) %
        kPageCells;
    // Both pointers reach into m_SummedAreaStore and become invalid when it is reallocated. The
    // low halves of the sums come first, the high halves one plane further on.
    m_SummedArea = m_SummedAreaStore.data() + skip;
    m_SummedAreaHigh = m_SummedArea + planeCells;
    m_TableColumns.resize(size_t(pw));
    m_TableRows.resize(size_t(ph));
    // A cell's index is the sum of one column entry and one row entry, which replaces the tile
    // arithmetic at each read. With 3 tiles across, cell (20, 40) has 512 + 4 = 516 from the
    // column and (96 + 8) * 16 = 1664 from the row, together 2180: tile 4, row 8, column 4.
    for (int32_t x = 0; x < pw; ++x)
        m_TableColumns[size_t(x)] =
            (x / kEngineTileWidth) * kEngineTileWidth * kEngineTileHeight + x % kEngineTileWidth;
    for (int32_t y = 0; y < ph; ++y)
        m_TableRows[size_t(y)] =
            ((y / kEngineTileHeight) * tilesX * kEngineTileHeight + y % kEngineTileHeight) * kEngineTileWidth;
    AreaCell* low = m_SummedArea;
    AreaCell* high = m_SummedAreaHigh;
    // Holds, for each column, the table values of the row above. Adding the running sum of the
    // present row gives the sum of all pixels up to and including (x, y), so the table is built in
    // one pass.
    std::vector<uint32_t> columns(size_t(pw) * 4, 0u);
    for (int32_t y = 0; y < ph; ++y)
    {
        const PIG_Color::BGRA_U8* row = m_PaddedSource.Bitmap_GetRow(y);
        const int32_t rowAt = m_TableRows[size_t(y)];
        uint32_t rowSum[4] = {0, 0, 0, 0};
        for (int32_t x = 0; x < pw; ++x)
        {
            const PIG_Color::BGRA_U8 p = row[x];
            rowSum[0] += p.r;
            rowSum[1] += p.g;
            rowSum[2] += p.b;
            rowSum[3] += p.a;
            uint32_t* column = &columns[size_t(x) * 4];
            const int32_t at = rowAt + m_TableColumns[size_t(x)];
            for (int i = 0; i < 4; ++i)
            {
                column[i] += rowSum[i];
                // The 32-bit sum is split over the planes, so that small footprints touch half the
                // memory. Sums past 2^32 wrap, which does no harm as only differences are used.
                low[at].sum[i] = uint16_t(column[i]);
                high[at].sum[i] = uint16_t(column[i] >> 16);
            }
        }
    }
}

// Both layers get their defaults before either is placed, because Engine_Rotate and Engine_Zoom
// turn on the crop centre, which has to be back at 0.5 by then.
void SGS_ImageEditor::Engine::Engine_Reset(int32_t keepFilter, int32_t keepCropFrame, int32_t keepOpacity)
{
    for (Layer& layer : m_Layers) layer.Layer_Reset(keepFilter, keepCropFrame, keepOpacity);
    Engine_ResetLayer(0);
    Engine_ResetLayer(1);
}

// Places a layer afresh without touching its crop or colours. Layer 0 shows the whole picture,
// centred; layer 1 puts the crop centre on the middle of the texture.
void SGS_ImageEditor::Engine::Engine_ResetLayer(int32_t layer)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    if (LayerIndex(layer) == 0)
    {
        if (!Engine_HasPicture()) return;
        // An absolute move is itself turned and scaled, so the angle and the scale must be 0 and 1
        // before the offset is set.
        Engine_Rotate(0, 0.0f, 0);
        Engine_Zoom(0, 1.0f, 0);
        Engine_Move(0, {float((m_SourceSize.x - l.m_Width) / 2), float((m_SourceSize.y - l.m_Height) / 2)},
                    0);
        // Source pixels per layer pixel at which the picture fits. A 1024 x 512 picture in a 256 x
        // 256 layer is first offset by (384, 128), which puts the layer's centre on (512, 256);
        // the zoom by 4 about that centre then covers x from 0 to 1024. The lower bound of 1 keeps
        // small pictures from being enlarged.
        const float fit = std::max(1.0f, std::max(float(m_SourceSize.x) / float(std::max(l.m_Width, 1)),
                                                  float(m_SourceSize.y) / float(std::max(l.m_Height, 1))));
        Engine_Zoom(0, fit, 0);
        return;
    }
    Engine_Rotate(1, 0.0f, 0);
    Engine_Zoom(1, 1.0f, 0);
    Engine_Move(1, {float(l.m_Width / 2), float(l.m_Height / 2)}, 0);
}

// Maps a point in layer 0's pixels to source pixels. A larger m_Scale therefore covers more of the
// source and makes the picture look smaller.
MAT_Vector2 SGS_ImageEditor::Engine::Engine_MapLayer0(MAT_Vector2 point) const
{
    const Layer& l = m_Layers[0];
    return EngineAdd(l.m_Offset, EngineTurn(l.m_Rotation, l.m_Scale, point));
}

// The delta is snapped first, so with a step of 1 a relative move of 0.4 is lost; small drags have
// to be summed by the caller. Layer 0's offset is a source point and layer 1's is the texture cell
// that holds the crop centre, so the relative delta is added in one and subtracted in the other.
// The picture thereby moves the same way in both.
void SGS_ImageEditor::Engine::Engine_Move(int32_t layer, MAT_Vector2 delta, int32_t relative)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    const MAT_Vector2 d{EngineSnap(delta.x, l.m_MoveStep), EngineSnap(delta.y, l.m_MoveStep)};
    MAT_Vector2 offset;
    if (LayerIndex(layer) == 0)
    {
        const MAT_Vector2 turned = EngineTurn(l.m_Rotation, l.m_Scale, d);
        offset = relative ? EngineAdd(l.m_Offset, turned) : turned;
    }
    else
        offset = relative ? EngineSub(l.m_Offset, d) : d;
    if (MAT_SameBits(offset, l.m_Offset)) return;
    l.m_Offset = offset;
    // Layer 0 keeps its map, which depends on its crop and not on where the window lies over the
    // source.
    Engine_Drop(layer, kCacheSampled | kCacheAdjusted | kCachePreview | kCacheOutput, kCacheAll);
}

// The snapping applies to the resulting angle, so a relative turn of less than half a step from a
// snapped angle has no effect. Layer 1 needs no correction of its offset, since Engine_GetFrame
// already turns it about the crop centre.
void SGS_ImageEditor::Engine::Engine_Rotate(int32_t layer, float angle, int32_t relative)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    MAT_Angle target;
    target.Angle_Set(EngineSnap(relative ? l.m_Rotation.angle + angle : angle, l.m_RotationStep));
    if (target.isZero == l.m_Rotation.isZero && EngineSameBits(target.angle, l.m_Rotation.angle)) return;
    if (LayerIndex(layer) == 0)
    {
        // The crop centre keeps its source point.
        const MAT_Vector2 pivot{float(l.m_Width) * l.m_CropCentre.x, float(l.m_Height) * l.m_CropCentre.y};
        const MAT_Vector2 fixed = Engine_MapLayer0(pivot);
        l.m_Offset = EngineSub(fixed, EngineTurn(target, l.m_Scale, pivot));
    }
    l.m_Rotation = target;
    Engine_Drop(layer, kCacheSampled | kCacheAdjusted | kCachePreview | kCacheOutput, kCacheAll);
}

// The scale is snapped after the factor is applied. For layer 0 the offset is solved anew, so that
// the pivot maps to the same source point under the new scale: offset = fixed - R * scale * pivot.
void SGS_ImageEditor::Engine::Engine_Zoom(int32_t layer, float factor, int32_t relative)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    const float scale = EngineSnap(relative ? l.m_Scale * factor : factor, l.m_ScaleStep);
    if (EngineSameBits(scale, l.m_Scale)) return;
    if (LayerIndex(layer) == 0)
    {
        const MAT_Vector2 pivot{float(l.m_Width) * l.m_CropCentre.x, float(l.m_Height) * l.m_CropCentre.y};
        const MAT_Vector2 fixed = Engine_MapLayer0(pivot);
        l.m_Offset = EngineSub(fixed, EngineTurn(l.m_Rotation, scale, pivot));
    }
    l.m_Scale = scale;
    Engine_Drop(layer, kCacheSampled | kCacheAdjusted | kCachePreview | kCacheOutput, kCacheAll);
}

// Mirrors the engine's own copy of the picture, so a second call with the same flags restores it.
// The layers' offsets and angles stay; the rebuild makes the retained cells unusable through the
// source generation.
void SGS_ImageEditor::Engine::Engine_Mirror(int32_t horizontal, int32_t vertical)
{
    if ((!horizontal && !vertical) || !Engine_HasPicture()) return;
    if (horizontal) m_Source.Bitmap_Mirror();
    if (vertical) m_Source.Bitmap_FlipVertical();
    Engine_BuildSources();
    Engine_Drop(0, kCacheSampled | kCacheAdjusted | kCachePreview | kCacheOutput, kCacheAll);
}

// Takes fractions of the layer's size and clamps them, so NaN ends at the lower bound. The corners
// are not put in order: minimum has to come in below maximum, as Engine_PlanPlacement takes the
// inside from that order.
void SGS_ImageEditor::Engine::Engine_SetCropRect(int32_t layer, MAT_Vector2 minimum, MAT_Vector2 maximum)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    const MAT_Vector2 low{EngineClamp(minimum.x, kEngineCropLow, kEngineCropHigh),
                          EngineClamp(minimum.y, kEngineCropLow, kEngineCropHigh)};
    const MAT_Vector2 high{EngineClamp(maximum.x, kEngineCropLow, kEngineCropHigh),
                           EngineClamp(maximum.y, kEngineCropLow, kEngineCropHigh)};
    if (std::fabs(low.x - l.m_CropMin.x) <= MAT_kZero && std::fabs(low.y - l.m_CropMin.y) <= MAT_kZero &&
        std::fabs(high.x - l.m_CropMax.x) <= MAT_kZero && std::fabs(high.y - l.m_CropMax.y) <= MAT_kZero)
        return;
    l.m_CropMin = low;
    l.m_CropMax = high;
    // The centre follows the crop, and with it the pivot of later turns and zooms. Layer 0's frame
    // does not contain the crop, so its samples remain valid; layer 1's frame starts from the
    // centre and loses everything.
    l.m_CropCentre = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f};
    Engine_Drop(layer, kCacheMap | kCachePreview | kCacheOutput, kCacheAll);
}

// For layer 0 the flag draws the crop lines, for layer 1 the soft outline around the placed
// picture. Both are settled in the coverage map, so the map goes with the bitmaps.
void SGS_ImageEditor::Engine::Engine_SetCropFrame(int32_t layer, int32_t shown)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    if (l.m_CropFrameShown == shown) return;
    l.m_CropFrameShown = shown;
    Engine_Drop(layer, kCacheMap | kCachePreview | kCacheOutput, kCacheMap | kCachePreview | kCacheOutput);
}

// Clamped before the comparison, so that repeated values beyond the range, such as 1.5 and then 2,
// cause no second rebuild.
void SGS_ImageEditor::Engine::Engine_SetOutsideOpacity(int32_t layer, float value)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    const float opacity = EngineClamp01(value);
    if (EngineSameBits(opacity, l.m_OutsideOpacity)) return;
    l.m_OutsideOpacity = opacity;
    Engine_Drop(layer, kCacheMap | kCacheAdjusted | kCachePreview | kCacheOutput,
                kCacheMap | kCacheAdjusted | kCachePreview | kCacheOutput);
}

// Mode 1 is bilinear and any other value takes the nearest pixel. The mode matters for enlarging
// only: Engine_PlanSampling switches to area averages when a cell covers more than one source
// pixel.
void SGS_ImageEditor::Engine::Engine_SetFilter(int32_t layer, int32_t mode)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    if (l.m_Filter == mode) return;
    l.m_Filter = mode;
    Engine_Drop(layer, kCacheSampled | kCacheAdjusted | kCachePreview | kCacheOutput, kCacheAll);
}

void SGS_ImageEditor::Engine::Engine_SetUseAlpha(int32_t layer, int32_t useAlpha)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    if (l.m_UseAlpha == useAlpha) return;
    l.m_UseAlpha = useAlpha;
    Engine_Drop(layer, kCacheMap | kCacheAdjusted | kCachePreview | kCacheOutput,
                kCacheMap | kCacheAdjusted | kCachePreview | kCacheOutput);
}

// A size that PIG_Bitmap_CheckSize refuses becomes 0 x 0, for which Engine_BuildRows creates empty
// caches and fills no rows.
void SGS_ImageEditor::Engine::Engine_SetSize(int32_t layer, int32_t width, int32_t height)
{
    if (!PIG_Bitmap_CheckSize(width, height)) width = height = 0;
    Layer& l = m_Layers[LayerIndex(layer)];
    if (l.m_Width == width && l.m_Height == height) return;
    l.m_Width = width;
    l.m_Height = height;
    Engine_Drop(layer, kCacheAll, kCacheAll);
}

// Hue comes in radians and is kept in turns, the unit that Engine_AdjustPixel adds to. Layer 1's
// colours stay valid when layer 0's change, because layer 1 samples the source and not layer 0's
// image.
void SGS_ImageEditor::Engine::Engine_SetColorAdjust(int32_t layer, int32_t adjustmentOff, float hue,
                                                    float lightness, float saturation, float alphaFactor)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    const float hueOffset = hue / (2.0f * MAT_GetPi());
    // Squared with its sign kept, which makes the control finer around the middle: 0.5 gives an
    // offset of 0.25 and -0.5 gives -0.25.
    const float lightnessOffset = lightness * lightness *
                                  (lightness < 0.0f   ? -1.0f
                                   : lightness > 0.0f ? 1.0f
                                                      : 0.0f);
    float tint[3];
    PIG_ConvertHSLToRGB(hue, lightness, saturation, tint[0], tint[1], tint[2]);
    if (l.m_ColorBypass == adjustmentOff && EngineSameBits(l.m_HueOffset, hueOffset) &&
        EngineSameBits(l.m_LightnessOffset, lightnessOffset) &&
        EngineSameBits(l.m_SaturationOffset, saturation) && EngineSameBits(l.m_Tint[0], tint[0]) &&
        EngineSameBits(l.m_Tint[1], tint[1]) && EngineSameBits(l.m_Tint[2], tint[2]) &&
        EngineSameBits(l.m_AlphaFactor, alphaFactor))
        return;
    l.m_ColorBypass = adjustmentOff;
    l.m_HueOffset = hueOffset;
    l.m_LightnessOffset = lightnessOffset;
    l.m_SaturationOffset = saturation;
    std::memcpy(l.m_Tint, tint, sizeof tint);
    l.m_AlphaFactor = alphaFactor;
    // Only this layer's colours depend on it.
    l.Layer_Drop(kCacheAdjusted | kCachePreview | kCacheOutput);
}

// Prepares the constants of Engine_GetMask, so that the work for each cell stays small. The mask
// is stored in the sampled images, so a new key or tolerance drops those of both layers and raises
// m_KeyGeneration against reuse.
void SGS_ImageEditor::Engine::Engine_SetTransparencyKey(int32_t on, PIG_Color::BGRA_U8 key, float tolerance)
{
    const int32_t flag = on ? 1 : 0;
    // Kept strictly between 0 and 1, because the code below divides by the cutoff and by log(t),
    // which would be zero at t = 0 and at t = 1.
    const float t = EngineClamp(tolerance, 0.000005f, 0.999995f);
    const float k[3] = {float(key.r) / 255.0f, float(key.g) / 255.0f, float(key.b) / 255.0f};
    if (flag == m_TransparencyOn && EngineSameBits(t, m_Tolerance) && EngineSameBits(k[0], m_Key[0]) &&
        EngineSameBits(k[1], m_Key[1]) && EngineSameBits(k[2], m_Key[2]))
        return;
    m_TransparencyOn = flag;
    m_Tolerance = t;
    std::memcpy(m_Key, k, sizeof k);
    // The square root of 3 is the distance from black to white in the unit colour cube, so the
    // tolerance is a fraction of the largest possible distance. At 0.3 the cutoff is about 0.52.
    const float cutoff = kEngineSqrt3 * t;
    m_CutoffSquared = cutoff * cutoff;
    m_InverseCutoff = 1.0f / cutoff;
    m_Reserved[0] = m_Reserved[1] = 1.0f;
    // This is ln(0.5) / ln(t), the exponent that takes t to 0.5. For t = 0.3 it is about 0.576,
    // and 0.3 to that power is 0.5.
    m_MaskExponent = -0.69314718f / std::log(t);
    ++m_KeyGeneration;
    Engine_Drop(0, kCacheAll, kCacheAll);
}

// Layer 0 reports the crop centre in its own pixels, layer 1 the texture cell under the crop
// centre. Both are truncated, not rounded.
PIG_Point SGS_ImageEditor::Engine::Engine_GetPicturePosition(int32_t layer) const
{
    const Layer& l = m_Layers[LayerIndex(layer)];
    if (LayerIndex(layer) == 0)
        return {EngineToInt(float(l.m_Width) * l.m_CropCentre.x),
                EngineToInt(float(l.m_Height) * l.m_CropCentre.y)};
    return {EngineToInt(l.m_Offset.x), EngineToInt(l.m_Offset.y)};
}

// ---- placement ----

SGS_ImageEditor::Engine::Frame SGS_ImageEditor::Engine::Engine_GetFrame(int32_t layer) const
{
    // A frame gives the source point of a layer's corner and the source steps for one cell to the
    // right and one row on. The axes stay at right angles for both layers, which the reuse test in
    // Engine_PlanSampling relies on.
    const Layer& l0 = m_Layers[0];
    const MAT_Vector2 x0 = EngineTurn(l0.m_Rotation, l0.m_Scale, {1.0f, 0.0f});
    const MAT_Vector2 y0 = EngineTurn(l0.m_Rotation, l0.m_Scale, {0.0f, 1.0f});
    if (LayerIndex(layer) == 0) return {l0.m_Offset, x0, y0};
    const Layer& l1 = m_Layers[1];
    // Layer 0's frame re-centred on the crop centre, scaled to the texture and turned by layer 1.
    const MAT_Vector2 origin =
        Engine_MapLayer0({float(l0.m_Width) * l0.m_CropCentre.x, float(l0.m_Height) * l0.m_CropCentre.y});
    // Stretches layer 0's extent over the texture: with widths 256 and 512 and a scale of 1, one
    // texture cell is half a layer 0 pixel. An empty layer 1 gets zero axes instead of a division
    // by zero.
    const float sx = l1.m_Width > 0 ? float(l0.m_Width) * l1.m_Scale / float(l1.m_Width) : 0.0f;
    const float sy = l1.m_Height > 0 ? float(l0.m_Height) * l1.m_Scale / float(l1.m_Height) : 0.0f;
    const MAT_Vector2 x1 = EngineTurn(l1.m_Rotation, 1.0f, EngineMul(x0, sx));
    const MAT_Vector2 y1 = EngineTurn(l1.m_Rotation, 1.0f, EngineMul(y0, sy));
    return {EngineSub(EngineSub(origin, EngineMul(x1, l1.m_Offset.x)), EngineMul(y1, l1.m_Offset.y)), x1, y1};
}

// Finds the table rectangle that a cell averages. Table entry i already includes pixel i, hence
// the shift by 1: a cell of length 1 at 3.5 gives 2 to 3, and entry 3 minus entry 2 is pixel 3.
// The box is not turned with the frame, as the table sums upright rectangles. It returns false
// when nothing is left after clamping, which also guards the division by the area in
// Engine_SampleBox.
[[gnu::always_inline]] inline bool
SGS_ImageEditor::Engine::Engine_GetFootprint(MAT_Vector2 p, float lengthX, float lengthY, float box[4]) const
{
    box[0] = EngineClamp(p.x - lengthX * 0.5f - 1.0f, 0.0f, m_SourceExtent.x);
    box[1] = EngineClamp(p.y - lengthY * 0.5f - 1.0f, 0.0f, m_SourceExtent.y);
    box[2] = EngineClamp(p.x + lengthX * 0.5f - 1.0f, 0.0f, m_SourceExtent.x);
    box[3] = EngineClamp(p.y + lengthY * 0.5f - 1.0f, 0.0f, m_SourceExtent.y);
    return box[2] > box[0] && box[3] > box[1];
}

// ---- coverage ----

CON_Array2D<SGS_ImageEditor::Engine::CoverageCell>& SGS_ImageEditor::Engine::Engine_BuildMap(int32_t layer)
{
    // The map is built on first use and then kept. The reference holds until the next change that
    // drops the map.
    Layer& l = m_Layers[LayerIndex(layer)];
    if (!l.m_CoverageMap) Engine_BuildRows(layer, CACHE_MAP, nullptr, {});
    return *l.m_CoverageMap;
}

// Classifies layer 0's cells in three steps that overwrite each other: everything dimmed, the
// border outside, then the crop rectangle with its lines. The lines come last because they may
// fall on the border.
void SGS_ImageEditor::Engine::Engine_BuildCropMap(Layer& l)
{
    CON_Array2D<CoverageCell>& map = *l.m_CoverageMap;
    const int32_t w = map.Array2D_GetSizeX(), h = map.Array2D_GetSizeY();
    if (w <= 0 || h <= 0) return;
    EngineFill(map, CoverageCell{CC_PARTIAL, l.m_OutsideOpacity});
    const int32_t frame = l.m_CropFrameShown;
    // Without a frame these limits lie just beyond the image, so no cell counts as an edge and the
    // whole layer becomes CC_INSIDE.
    int32_t cL = -1, cR = w, rB = -1, rT = h;
    if (frame)
    {
        auto line = [](float v, int32_t add, int32_t size)
        { return std::clamp(EngineToInt(std::floor(v)) + add, 0, size - 1); };
        // The lines run one cell outside the crop, clamped to the image. With 256 columns and a
        // crop from 0.25 to 0.75 they stand at 63 and 193, and the columns 64 to 192 are inside.
        cL = line(float(w) * l.m_CropMin.x, -1, w);
        cR = line(float(w) * l.m_CropMax.x, 1, w);
        rB = line(float(h) * l.m_CropMin.y, -1, h);
        rT = line(float(h) * l.m_CropMax.y, 1, h);
        for (int32_t c = 0; c < w; ++c) map.At(c, 0) = map.At(c, h - 1) = {CC_OUTSIDE, 0.0f};
        for (int32_t r = 0; r < h; ++r) map.At(0, r) = map.At(w - 1, r) = {CC_OUTSIDE, 0.0f};
    }
    for (int32_t r = std::max(rB, 0); r <= std::min(rT, h - 1); ++r)
        for (int32_t c = std::max(cL, 0); c <= std::min(cR, w - 1); ++c)
        {
            CoverageCell& cell = map.At(c, r);
            const bool edge = r == rB || r == rT || c == cL || c == cR;
            if (frame && edge)
                cell = {CC_FRAME_LINE, 1.0f};
            else if (!edge && cell.cls != CC_OUTSIDE)
                cell = {CC_INSIDE, 1.0f};
        }
}

// What the classification of layer 1 needs for each cell, computed once before the rows. Distances
// and lengths are in source pixels, and m is the width of the ramp at the crop's edge.
struct SGS_ImageEditor::Engine::PlacementPlan
{
    EngineEdge edges[4];
    float m, limit;
    int32_t soft, filter;
    Frame frame;
    float lengthX, lengthY, sw, sh;
    bool area;
};

SGS_ImageEditor::Engine::PlacementPlan SGS_ImageEditor::Engine::Engine_PlanPlacement() const
{
    const Layer& l0 = m_Layers[0];
    const Layer& l1 = m_Layers[1];
    PlacementPlan plan;
    // The crop rectangle on the source; edges in the order that puts the inside on the positive side.
    const float w0 = float(l0.m_Width), h0 = float(l0.m_Height);
    const MAT_Vector2 a = Engine_MapLayer0({w0 * l0.m_CropMin.x, h0 * l0.m_CropMin.y});
    const MAT_Vector2 b = Engine_MapLayer0({w0 * l0.m_CropMax.x, h0 * l0.m_CropMin.y});
    const MAT_Vector2 c = Engine_MapLayer0({w0 * l0.m_CropMax.x, h0 * l0.m_CropMax.y});
    const MAT_Vector2 d = Engine_MapLayer0({w0 * l0.m_CropMin.x, h0 * l0.m_CropMax.y});
    plan.edges[0] = Engine_EdgeLine(a, d);
    plan.edges[1] = Engine_EdgeLine(d, c);
    plan.edges[2] = Engine_EdgeLine(c, b);
    plan.edges[3] = Engine_EdgeLine(b, a);
    plan.m = l0.m_Scale * l1.m_Scale;
    plan.soft = l1.m_CropFrameShown;
    // With the soft outline, cells up to 2 * m beyond the crop's edge are still classified;
    // without it everything beyond the edge is outside.
    plan.limit = plan.soft ? -2.0f * plan.m : 0.0f;
    plan.filter = l1.m_Filter;
    plan.frame = Engine_GetFrame(1);
    plan.lengthX = EngineLength(plan.frame.axisX);
    plan.lengthY = EngineLength(plan.frame.axisY);
    // A cell that covers more than one source pixel is averaged. The same test stands in
    // Engine_PlanSampling, and the two must agree, or the map would admit cells that the sampler
    // finds empty.
    plan.area = plan.lengthX * plan.lengthY > 1.0f;
    plan.sw = float(m_SourceSize.x);
    plan.sh = float(m_SourceSize.y);
    return plan;
}

// Classifies one row of layer 1 by each cell centre's smallest distance q to the four crop edges.
// With m = 2, q = 3 is inside, q = 0.5 has a coverage of 0.25, and q = -3 with the soft outline
// has 1 - |-3 + 2| / 2 = 0.5. The outline is strongest at q = -m and fades to both sides.
void SGS_ImageEditor::Engine::Engine_PlacementRow(const PlacementPlan& plan, int32_t r, CoverageCell* out,
                                                  int32_t w) const
{
    const float m = plan.m, limit = plan.limit, sw = plan.sw, sh = plan.sh;
    const MAT_Vector2 rowStart = EngineAdd(plan.frame.origin, EngineMul(plan.frame.axisY, float(r) + 0.5f));
    for (int32_t col = 0; col < w; ++col)
    {
        const MAT_Vector2 p = EngineAdd(rowStart, EngineMul(plan.frame.axisX, float(col) + 0.5f));
        CoverageCell cell{CC_OUTSIDE, 0.0f};
        float q = 0.0f;
        bool outside = false;
        for (int i = 0; i < 4; ++i)
        {
            const float dist = EngineCross(EngineSub(p, plan.edges[i].start), plan.edges[i].direction);
            if (dist < limit) outside = true;
            q = i == 0 ? dist : std::min(q, dist);
        }
        if (!outside)
        {
            if (q >= m)
                cell = {CC_INSIDE, 1.0f};
            else if (plan.soft && q < 0.0f)
                cell = {CC_SOFT_OUTLINE, 1.0f - std::fabs(q + m) / m};
            else
                cell = {CC_PARTIAL, q / m};
        }
        // Cells that fall outside the source.
        if (cell.cls != CC_OUTSIDE)
        {
            // Repeats the bounds of the sampler that will serve this cell, so that a cell without
            // source pixels shows the background rather than an empty sample. A change to a
            // sampler's bounds has to be made here as well.
            bool off;
            if (plan.area)
            {
                float box[4];
                off = !Engine_GetFootprint(p, plan.lengthX, plan.lengthY, box);
            }
            else if (plan.filter == 1)
                off = !(p.x - 0.5f >= 0.0f && p.x - 0.5f < sw && p.y - 0.5f >= 0.0f && p.y - 0.5f < sh);
            else
                off = !(p.x >= 0.0f && p.x < sw + 1.0f && p.y >= 0.0f && p.y < sh + 1.0f);
            if (off) cell = {CC_OUTSIDE, 0.0f};
        }
        out[col] = cell;
    }
}

// ---- sampling ----

namespace
{
// The table values of a footprint: t[corner][cell] for the four corners (x0, y0), (x1, y0),
// (x0, y1), (x1, y1), each with its cells (a, b), (a + 1, b), (a, b + 1), (a + 1, b + 1), and the
// fractions f = (fx0, fx1, fy0, fy1) of the corners within their cells. S(x, y) = T + fx * dT/dx +
// fy * dT/dy + fx * fy * the pixel past the cell; the corners' terms are gathered into rectangle
// sums, each exact modulo 2^16 (the low halves, whose 16-bit lanes wrap) or 2^32 while its true
// value fits: the whole cells between the corners, the columns and rows along the edges and the
// pixels at the corners. The four channels go in the lanes of one vector.
using EngineHalves = uint16_t __attribute__((vector_size(4 * sizeof(uint16_t))));
using EngineWords = uint32_t __attribute__((vector_size(4 * sizeof(uint32_t))));
using EngineInts = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));
using EngineReals = double __attribute__((vector_size(4 * sizeof(double))));

// Integer differences are taken before the conversion, so that wrapped table values cancel out. In
// 16-bit lanes a sum that went from 65530 to 65546 is stored as 10, and 10 - 65530 wraps to the
// true 16.
template <class T> void EngineBoxSum(const T (&t)[4][4], const double (&f)[4], double (&sum)[4])
{
    // Halves widen to signed words, which convert to doubles directly. The result goes through a
    // reference: a vector of four doubles passed by value would change with the target.
    using Wide = std::conditional_t<std::is_same_v<T, EngineHalves>, EngineInts, EngineWords>;
    auto real = [](T v, EngineReals& out)
    { out = __builtin_convertvector(__builtin_convertvector(v, Wide), EngineReals); };
    EngineReals inner, left, right, bottom, top, p00, p10, p01, p11;
    real(t[0][0] - t[2][0] + t[3][0] - t[1][0], inner);
    real(t[2][1] - t[2][0] - t[0][1] + t[0][0], left);
    real(t[3][1] - t[3][0] - t[1][1] + t[1][0], right);
    real(t[1][2] - t[1][0] - t[0][2] + t[0][0], bottom);
    real(t[3][2] - t[3][0] - t[2][2] + t[2][0], top);
    real(t[0][3] - t[0][1] - t[0][2] + t[0][0], p00);
    real(t[1][3] - t[1][1] - t[1][2] + t[1][0], p10);
    real(t[2][3] - t[2][1] - t[2][2] + t[2][0], p01);
    real(t[3][3] - t[3][1] - t[3][2] + t[3][0], p11);
    const EngineReals out = inner + f[1] * (right + f[3] * p11 - f[2] * p10) -
                            f[0] * (left + f[3] * p01 - f[2] * p00) + f[3] * top - f[2] * bottom;
    for (int i = 0; i < 4; ++i) sum[i] = out[i];
}
} // namespace

// Returns the four channel sums, 0 to 255 a pixel, over a box with fractional edges. It picks the
// cheapest arithmetic that is still exact for the box's size: low halves, full 32 bits, or a split
// into two boxes.
void SGS_ImageEditor::Engine::Engine_SumBox(const float box[4], double sum[4]) const
{
    const int32_t pw = m_SourceSize.x + 1, ph = m_SourceSize.y + 1;
    // The upper limit leaves room for the neighbour at a + 1, which the fractions need.
    const int32_t a0 = std::min(std::max(int32_t(box[0]), 0), pw - 2),
                  a1 = std::min(std::max(int32_t(box[2]), 0), pw - 2);
    const int32_t b0 = std::min(std::max(int32_t(box[1]), 0), ph - 2),
                  b1 = std::min(std::max(int32_t(box[3]), 0), ph - 2);
    // The rectangle sums are bounded by 255 times the cells they cover; a footprint too large for
    // 32 bits is summed in halves.
    const int64_t cells =
        std::max({int64_t(a1 - a0) * (b1 - b0), int64_t(a1 - a0), int64_t(b1 - b0), int64_t(1)});
    if (cells > kEngineExactCells)
    {
        float low[4] = {box[0], box[1], box[2], box[3]}, high[4] = {box[0], box[1], box[2], box[3]};
        // Halves the longer side at a shared middle, so that the parts neither overlap nor leave a
        // gap. A box of 5000 x 4000 has 20 million cells, above the limit of 16843009, and becomes
        // two of 2500 x 4000.
        const int axis = box[2] - box[0] >= box[3] - box[1] ? 0 : 1;
        low[axis + 2] = high[axis] = (box[axis] + box[axis + 2]) * 0.5f;
        double lowSum[4], highSum[4];
        Engine_SumBox(low, lowSum);
        Engine_SumBox(high, highSum);
        for (int i = 0; i < 4; ++i) sum[i] = lowSum[i] + highSum[i];
        return;
    }
    const double f[4] = {double(box[0]) - a0, double(box[2]) - a1, double(box[1]) - b0, double(box[3]) - b1};
    const int32_t* columns = m_TableColumns.data();
    const int32_t* rows = m_TableRows.data();
    int32_t at[4][4];
    for (int k = 0; k < 4; ++k)
    {
        // Bit 0 of k selects the right side and bit 1 the upper rows, the corner order that
        // EngineBoxSum expects.
        const int32_t a = k & 1 ? a1 : a0, b = k & 2 ? b1 : b0;
        at[k][0] = rows[b] + columns[a];
        at[k][1] = rows[b] + columns[a + 1];
        at[k][2] = rows[b + 1] + columns[a];
        at[k][3] = rows[b + 1] + columns[a + 1];
    }
    const AreaCell* low = m_SummedArea;
    double out[4];
    if (cells <= kEngineLowCells)
    {
        EngineHalves t[4][4];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j) std::memcpy(&t[k][j], low[at[k][j]].sum, sizeof t[k][j]);
        EngineBoxSum(t, f, out);
    }
    else
    {
        const AreaCell* high = m_SummedAreaHigh;
        EngineWords t[4][4];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    t[k][j][i] = uint32_t(high[at[k][j]].sum[i]) << 16 | low[at[k][j]].sum[i];
        EngineBoxSum(t, f, out);
    }
    for (int i = 0; i < 4; ++i) sum[i] = out[i];
}

// The single-cell form of area sampling. Engine_ResampleRow takes the two steps apart, so that it
// can prefetch between them.
SGS_ImageEditor::Engine::ImageCell SGS_ImageEditor::Engine::Engine_SampleArea(MAT_Vector2 p, float lengthX,
                                                                              float lengthY) const
{
    float box[4];
    if (!Engine_GetFootprint(p, lengthX, lengthY, box)) return {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return Engine_SampleBox(box);
}

// Divides by the area left after clamping, so a cell at the picture's rim is the mean of the part
// inside and does not darken. The box must have a positive area, as Engine_GetFootprint checks.
SGS_ImageEditor::Engine::ImageCell SGS_ImageEditor::Engine::Engine_SampleBox(const float box[4]) const
{
    double sum[4];
    Engine_SumBox(box, sum);
    const double scale = 1.0 / ((double(box[2]) - box[0]) * (double(box[3]) - box[1]) * 255.0);
    return {EngineClamp01(float(sum[0] * scale)), EngineClamp01(float(sum[1] * scale)),
            EngineClamp01(float(sum[2] * scale)), EngineClamp01(float(sum[3] * scale)), 1.0f};
}

// Asks for the table cells that Engine_SumBox will read at the box's corners, in the low plane. In
// the last column of a tile the right neighbour is not adjacent in memory and is missed; that
// costs time but changes no result.
void SGS_ImageEditor::Engine::Engine_PrefetchBox(const float box[4]) const
{
    const int32_t pw = m_SourceSize.x + 1, ph = m_SourceSize.y + 1;
    const AreaCell* data = m_SummedArea;
    for (int corner = 0; corner < 4; ++corner)
    {
        const float x = box[corner & 1 ? 2 : 0], y = box[corner & 2 ? 3 : 1];
        const int32_t ix = std::min(std::max(int32_t(x), 0), pw - 2),
                      iy = std::min(std::max(int32_t(y), 0), ph - 2);
        const int32_t column = m_TableColumns[size_t(ix)];
        MEM_PrefetchRange(data + m_TableRows[size_t(iy)] + column, 2 * sizeof(AreaCell));
        MEM_PrefetchRange(data + m_TableRows[size_t(iy + 1)] + column, 2 * sizeof(AreaCell));
    }
}

// Pixel centres lie at 0.5, so that shift comes off first. The index is limited to the last real
// pixel, and its neighbour is then the padding, which repeats that pixel.
SGS_ImageEditor::Engine::ImageCell SGS_ImageEditor::Engine::Engine_SampleBilinear(MAT_Vector2 p) const
{
    const float x = p.x - 0.5f, y = p.y - 0.5f;
    if (!(x >= 0.0f && x < float(m_SourceSize.x) && y >= 0.0f && y < float(m_SourceSize.y)))
        return {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t ix = std::min(int32_t(x), m_SourceSize.x - 1),
                  iy = std::min(int32_t(y), m_SourceSize.y - 1);
    const float fx = x - float(ix), fy = y - float(iy);
    const PIG_Color::BGRA_U8* row0 = m_PaddedSource.Bitmap_GetRow(iy) + ix;
    const PIG_Color::BGRA_U8* row1 = m_PaddedSource.Bitmap_GetRow(iy + 1) + ix;
    // Interpolated as differences, so that equal neighbours give their value exactly.
    auto mix = [&](uint8_t PIG_Color::BGRA_U8::*channel)
    {
        const float top = float(row0[0].*channel) + fx * (float(row0[1].*channel) - float(row0[0].*channel));
        const float bottom =
            float(row1[0].*channel) + fx * (float(row1[1].*channel) - float(row1[0].*channel));
        return EngineClamp01((top + fy * (bottom - top)) / 255.0f);
    };
    return {mix(&PIG_Color::BGRA_U8::r), mix(&PIG_Color::BGRA_U8::g), mix(&PIG_Color::BGRA_U8::b),
            mix(&PIG_Color::BGRA_U8::a), 1.0f};
}

// Accepts points up to one pixel beyond the right and upper ends, where the padded copy repeats
// the last column and row.
SGS_ImageEditor::Engine::ImageCell SGS_ImageEditor::Engine::Engine_SampleNearest(MAT_Vector2 p) const
{
    if (!(p.x >= 0.0f && p.x < float(m_SourceSize.x) + 1.0f && p.y >= 0.0f &&
          p.y < float(m_SourceSize.y) + 1.0f))
        return {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t ix = std::min(int32_t(p.x), m_SourceSize.x), iy = std::min(int32_t(p.y), m_SourceSize.y);
    const PIG_Color::BGRA_U8 px = m_PaddedSource.Bitmap_At(ix, iy);
    return {float(px.r) / 255.0f, float(px.g) / 255.0f, float(px.b) / 255.0f, float(px.a) / 255.0f, 1.0f};
}

// Gives 0 at the key colour, 1 from the cutoff on and a smooth curve between. Comparing squares
// first spares the square root for colours far from the key.
float SGS_ImageEditor::Engine::Engine_GetMask(float r, float g, float b) const
{
    if (!m_TransparencyOn) return 1.0f;
    const float dr = r - m_Key[0], dg = g - m_Key[1], db = b - m_Key[2];
    const float d2 = dr * dr + dg * dg + db * db;
    if (!(d2 < m_CutoffSquared)) return 1.0f;
    float k = EngineClamp01(std::sqrt(d2) * m_InverseCutoff);
    // Bends the ramp so that k = t maps to 0.5.
    if (m_Tolerance != 0.5f) k = std::pow(k, m_MaskExponent);
    // Two cubic halves that meet at 0.5: 4 * 0.125 from below and 1 - 1 / 2 from above. With a
    // tolerance of 0.3, a colour at 0.3 of the cutoff is bent to k = 0.5 and so gets half its
    // alpha.
    if (k < 0.5f) return 4.0f * k * k * k;
    const float u = 2.0f - 2.0f * k;
    return 1.0f - u * u * u * 0.5f;
}

struct SGS_ImageEditor::Engine::SamplingPlan
{
    Frame frame;
    float lengthX, lengthY;
    bool area, picture;
    int32_t filter;
    // A cell without a sample, with the mask of its colour.
    ImageCell empty;
    // The new image's basis; its cells are sampled from the anchor on.
    SampleBasis basis;
    // The retained image to take cells from: new cell (c, r) is its cell (c + dx, r + dy).
    const ImageCell* reuse = nullptr;
    const uint8_t* reuseCells = nullptr;
    int32_t reuseWidth = 0, reuseHeight = 0, dx = 0, dy = 0;
    int64_t reused = 0;
    // The new image's cell flags.
    uint8_t* cells = nullptr;
    // Area sampling is bound by the table's memory: the footprints of a row are found first, so
    // that the table lines of the cells a few steps ahead can be asked for while one is read.
    std::vector<float> boxes;
    // Each column's state in the row just sampled.
    std::vector<uint8_t> sampled;
};

namespace
{
// How far a reused cell's point may lie from where the present frame puts it, in source pixels:
// an area average or a bilinear sample moves by less than a byte's step.
constexpr double kEngineReuseSlack = 1.0 / 1024.0;
// Column states of a sampled row.
constexpr uint8_t kCellEmpty = 0, kCellSampled = 1, kCellReused = 2;
} // namespace

// Fixes the frame and the method for all rows and decides whether the retained image can give
// cells. Each early return leaves `reuse` null, which means that every cell is sampled anew.
SGS_ImageEditor::Engine::SamplingPlan SGS_ImageEditor::Engine::Engine_PlanSampling(int32_t layer) const
{
    const Layer& l = m_Layers[LayerIndex(layer)];
    SamplingPlan plan;
    plan.frame = Engine_GetFrame(layer);
    plan.lengthX = EngineLength(plan.frame.axisX);
    plan.lengthY = EngineLength(plan.frame.axisY);
    plan.area = plan.lengthX * plan.lengthY > 1.0f;
    plan.picture = Engine_HasPicture() != 0;
    plan.filter = l.m_Filter;
    plan.empty = {0.0f, 0.0f, 0.0f, 0.0f, Engine_GetMask(0.0f, 0.0f, 0.0f)};
    plan.basis.anchor = plan.frame.origin;
    plan.basis.axisX = plan.frame.axisX;
    plan.basis.axisY = plan.frame.axisY;
    plan.basis.filter = l.m_Filter;
    plan.basis.source = m_SourceGeneration;
    plan.basis.key = m_KeyGeneration;
    const size_t w = size_t(std::max(l.m_Width, 0));
    if (plan.area) plan.boxes.resize(w * 4);
    plan.sampled.resize(w);

    // The retained image serves when it was sampled alike from a frame that differs from this one
    // by whole cells: its anchor is kept, so that the cells sampled now lie on its grid. Not for the
    // nearest pixel, which jumps where a point that moved by a rounding crosses a pixel's edge.
    const SampleBasis& old = l.m_RetainedSampledBasis;
    if (!l.m_RetainedSampled || !plan.picture || (!plan.area && plan.filter != 1) ||
        !MAT_SameBits(old.axisX, plan.frame.axisX) || !MAT_SameBits(old.axisY, plan.frame.axisY) ||
        old.filter != l.m_Filter || old.source != m_SourceGeneration || old.key != m_KeyGeneration)
        return plan;
    const MAT_Vector2 ax = plan.frame.axisX, ay = plan.frame.axisY;
    // Projects the move of the origin onto the axes to count it in cells. With axes (2, 0) and (0,
    // 2) and a move of (6, 0), i is 12 / 4 = 3 and nothing remains, so the grids coincide.
    const double ox = double(plan.frame.origin.x) - old.anchor.x,
                 oy = double(plan.frame.origin.y) - old.anchor.y;
    const double xx = double(ax.x) * ax.x + double(ax.y) * ax.y,
                 yy = double(ay.x) * ay.x + double(ay.y) * ay.y;
    // Written so that NaN fails the test too, as in the two tests below. A frame shrunk to almost
    // nothing would otherwise divide by zero.
    if (!(xx > 1e-12 && yy > 1e-12)) return plan;
    // The axes are at right angles.
    const double i = std::nearbyint((ox * ax.x + oy * ax.y) / xx),
                 j = std::nearbyint((ox * ay.x + oy * ay.y) / yy);
    // Keeps the casts to int32_t below within range.
    if (!(std::fabs(i) < 1048576.0 && std::fabs(j) < 1048576.0)) return plan;
    const double rx = ox - i * ax.x - j * ay.x, ry = oy - i * ax.y - j * ay.y;
    if (!(std::fabs(rx) <= kEngineReuseSlack && std::fabs(ry) <= kEngineReuseSlack)) return plan;
    // The shift counts from the first anchor, not from the previous image. Over a long drag the
    // remainder is thus always measured against one fixed grid and cannot add up beyond the slack.
    plan.basis.anchor = old.anchor;
    plan.basis.shiftX = int32_t(i);
    plan.basis.shiftY = int32_t(j);
    plan.reuse = l.m_RetainedSampled->Array2D_GetData();
    plan.reuseCells = l.m_RetainedSampledCells.data();
    plan.reuseWidth = l.m_RetainedSampled->Array2D_GetSizeX();
    plan.reuseHeight = l.m_RetainedSampled->Array2D_GetSizeY();
    // Both shifts count from the same anchor, so their difference relates the two images. If the
    // old one stood at 3 and this one is at 5, the new cell c is the old cell c + 2.
    plan.dx = plan.basis.shiftX - old.shiftX;
    plan.dy = plan.basis.shiftY - old.shiftY;
    // The flags are indexed like the image, so an image whose flags have another size cannot be
    // used.
    if (!plan.reuse || l.m_RetainedSampledCells.size() != size_t(plan.reuseWidth) * size_t(plan.reuseHeight))
        plan.reuse = nullptr;
    return plan;
}

// Fills one row in steps: mark the cells that need a sample, copy those the retained image holds,
// then sample the rest. It relies on the map's row being classified already, and it writes every
// cell, since the store may hold an older image.
void SGS_ImageEditor::Engine::Engine_ResampleRow(SamplingPlan& plan, int32_t r, const CoverageCell* map,
                                                 ImageCell* out, int32_t w) const
{
    const MAT_Vector2 rowStart =
        EngineAdd(plan.basis.anchor, EngineMul(plan.frame.axisY, float(r + plan.basis.shiftY) + 0.5f));
    const int32_t shiftX = plan.basis.shiftX;
    uint8_t* cells = plan.cells + size_t(r) * size_t(w);
    uint8_t* state = plan.sampled.data();
    // The columns that the retained image holds, and where its row starts.
    const int32_t reuseRow = r + plan.dy;
    int32_t reuseFrom = 0, reuseTo = 0;
    size_t reuseAt = 0;
    int64_t reused = 0;
    if (plan.reuse && reuseRow >= 0 && reuseRow < plan.reuseHeight)
    {
        // With widths of 512, dx = 3 allows the columns 0 to 508 and leaves the last three to be
        // sampled; dx = -3 allows 3 to 511.
        reuseFrom = std::max(0, -plan.dx);
        reuseTo = std::min(w, plan.reuseWidth - plan.dx);
        reuseAt = size_t(reuseRow) * size_t(plan.reuseWidth);
    }
    for (int32_t c = 0; c < w; ++c)
    {
        // The flag records that the map asked for a sample here, and stays set when the footprint
        // proves empty: that result too holds for the same source point. Cells skipped as outside
        // are not flagged, so a later build does not take their filler for a sample.
        cells[c] = plan.picture && map[c].cls != CC_OUTSIDE;
        state[c] = cells[c] ? kCellSampled : kCellEmpty;
        if (!cells[c] || c < reuseFrom || c >= reuseTo) continue;
        const size_t at = reuseAt + size_t(c + plan.dx);
        if (!plan.reuseCells[at]) continue;
        out[c] = plan.reuse[at];
        state[c] = kCellReused;
        ++reused;
    }
    plan.reused += reused;
    if (plan.area)
    {
        constexpr int32_t kAhead = 8;
        float* boxes = plan.boxes.data();
        for (int32_t c = 0; c < w; ++c)
        {
            if (state[c] != kCellSampled) continue;
            const MAT_Vector2 p = EngineAdd(rowStart, EngineMul(plan.frame.axisX, float(c + shiftX) + 0.5f));
            if (!Engine_GetFootprint(p, plan.lengthX, plan.lengthY, &boxes[size_t(c) * 4]))
                state[c] = kCellEmpty;
        }
        for (int32_t c = 0; c < w; ++c)
        {
            if (c + kAhead < w && state[c + kAhead] == kCellSampled)
                Engine_PrefetchBox(&boxes[size_t(c + kAhead) * 4]);
            if (state[c] == kCellReused) continue;
            if (state[c] == kCellEmpty)
            {
                out[c] = plan.empty;
                continue;
            }
            ImageCell cell = Engine_SampleBox(&boxes[size_t(c) * 4]);
            // The key is compared with the unadjusted source colour, so hue and lightness do not
            // shift what is keyed out.
            cell.mask = Engine_GetMask(cell.r, cell.g, cell.b);
            out[c] = cell;
        }
        return;
    }
    for (int32_t c = 0; c < w; ++c)
    {
        if (state[c] == kCellReused) continue;
        if (state[c] == kCellEmpty)
        {
            out[c] = plan.empty;
            continue;
        }
        const MAT_Vector2 p = EngineAdd(rowStart, EngineMul(plan.frame.axisX, float(c + shiftX) + 0.5f));
        ImageCell cell = plan.filter == 1 ? Engine_SampleBilinear(p) : Engine_SampleNearest(p);
        cell.mask = Engine_GetMask(cell.r, cell.g, cell.b);
        out[c] = cell;
    }
}

SGS_ImageEditor::Engine::ColourBasis SGS_ImageEditor::Engine::Engine_GetColourBasis(int32_t layer,
                                                                                    uint32_t sampled) const
{
    // Gathers the values that Engine_AdjustPixel reads from the layer. One left out here would let
    // adjusted cells be reused after it changed.
    const Layer& l = m_Layers[LayerIndex(layer)];
    return {l.m_ColorBypass,      l.m_HueOffset,   l.m_LightnessOffset,
            l.m_SaturationOffset, l.m_AlphaFactor, sampled};
}

CON_Array2D<SGS_ImageEditor::Engine::ImageCell>& SGS_ImageEditor::Engine::Engine_Resample(int32_t layer)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    // For CACHE_SAMPLED the build stops after the samples, and creates the coverage map on the way
    // if it is not there.
    if (!l.m_SampledImage) Engine_BuildRows(layer, CACHE_SAMPLED, nullptr, {});
    return *l.m_SampledImage;
}

// Builds the caches up to the stage asked for, and the bitmap if one is given, taking each row
// through all stages before the next so that it stays in the processor's cache. It relies on the
// order of the CACHE_ values: map and samples below CACHE_ADJUSTED, the bitmaps above it.
void SGS_ImageEditor::Engine::Engine_BuildRows(int32_t layer, int32_t upTo, PIG_Bitmap32* bitmap,
                                               PIG_Color::BGRA_U8 background)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    const bool makeMap = !l.m_CoverageMap;
    const bool makeAdjusted = upTo >= CACHE_ADJUSTED && !l.m_AdjustedImage;
    // When the adjusted image is still there, a bitmap needs no samples, so a missing sampled
    // image is not rebuilt for it.
    const bool makeSampled = !l.m_SampledImage && (upTo == CACHE_SAMPLED || makeAdjusted);
    const int32_t w = std::max(l.m_Width, 0), h = std::max(l.m_Height, 0);
    auto make = [&](auto& cache, int32_t kind)
    {
        cache = std::make_unique<typename std::remove_reference_t<decltype(cache)>::element_type>();
        cache->Reconstruct(l.m_Width, l.m_Height);
        ++l.m_BuildCount[kind];
    };
    // The images of a drag's frames take turns in two stores.
    auto makeImage = [&](std::unique_ptr<CON_Array2D<ImageCell>>& cache,
                         std::unique_ptr<CON_Array2D<ImageCell>>& spare, int32_t kind)
    {
        // The spare store is neither the retained image being read nor the cache being filled, so
        // cells can be copied without overwriting their source.
        if (!spare) return make(cache, kind);
        cache = std::move(spare);
        cache->Reconstruct(l.m_Width, l.m_Height);
        ++l.m_BuildCount[kind];
    };
    // Every row below writes all of its cells; the crop map is classified as a whole.
    if (makeMap)
    {
        make(l.m_CoverageMap, CACHE_MAP);
        if (LayerIndex(layer) == 0)
        {
            EngineFill(*l.m_CoverageMap, CoverageCell{CC_UNCLASSIFIED, 1.0f});
            Engine_BuildCropMap(l);
        }
    }
    if (makeSampled) makeImage(l.m_SampledImage, l.m_SpareSampled, CACHE_SAMPLED);
    if (makeAdjusted) makeImage(l.m_AdjustedImage, l.m_SpareAdjusted, CACHE_ADJUSTED);
    // The caches exist from here on, though empty, so the callers can return them for a layer
    // without cells.
    if (w == 0 || h == 0) return;

    const bool placement = makeMap && LayerIndex(layer) == 1;
    PlacementPlan placementPlan;
    if (placement) placementPlan = Engine_PlanPlacement();
    SamplingPlan samplingPlan;
    if (makeSampled)
    {
        samplingPlan = Engine_PlanSampling(layer);
        // Each sampled image gets its own number, by which an adjusted image names the one it was
        // made from.
        samplingPlan.basis.serial = ++m_SampleSerial;
        l.m_SampledCells.resize(size_t(w) * size_t(h));
        samplingPlan.cells = l.m_SampledCells.data();
        l.m_SampledBasis = samplingPlan.basis;
    }
    // A retained adjusted image made alike from the retained sampled image gives the adjusted
    // colours of the cells taken from it.
    const ImageCell* reuseAdjusted = nullptr;
    const uint8_t* reuseAdjustedCells = nullptr;
    if (makeAdjusted)
    {
        // The position of the cells was checked for the samples only. The sizes, the colour
        // settings and the serial number must match as well before the same offsets may be used in
        // the adjusted image.
        if (makeSampled && samplingPlan.reuse && l.m_RetainedAdjusted &&
            l.m_RetainedAdjusted->Array2D_GetSizeX() == samplingPlan.reuseWidth &&
            l.m_RetainedAdjusted->Array2D_GetSizeY() == samplingPlan.reuseHeight &&
            l.m_RetainedAdjustedCells.size() ==
                size_t(samplingPlan.reuseWidth) * size_t(samplingPlan.reuseHeight) &&
            EngineSameColours(l.m_RetainedAdjustedBasis,
                              Engine_GetColourBasis(layer, l.m_RetainedSampledBasis.serial)))
        {
            reuseAdjusted = l.m_RetainedAdjusted->Array2D_GetData();
            reuseAdjustedCells = l.m_RetainedAdjustedCells.data();
        }
        l.m_AdjustedCells.resize(size_t(w) * size_t(h));
        // Taken after the sampled basis has been set above, so that it carries the serial number
        // of the image in use, whether new or cached.
        l.m_AdjustedBasis = Engine_GetColourBasis(layer, l.m_SampledBasis.serial);
    }
    const ImageCell empty{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t useAlpha = l.m_UseAlpha;
    for (int32_t r = 0; r < h; ++r)
    {
        CoverageCell* map = &l.m_CoverageMap->At(0, r);
        if (placement) Engine_PlacementRow(placementPlan, r, map, w);
        if (makeSampled) Engine_ResampleRow(samplingPlan, r, map, &l.m_SampledImage->At(0, r), w);
        if (upTo < CACHE_ADJUSTED) continue;
        ImageCell* adjusted = &l.m_AdjustedImage->At(0, r);
        if (makeAdjusted)
        {
            const ImageCell* sampled = &l.m_SampledImage->At(0, r);
            uint8_t* cells = &l.m_AdjustedCells[size_t(r) * size_t(w)];
            // Null when the samples come from the cache. In that case reuseAdjusted is null too
            // and is tested first, so the pointer is not read.
            const uint8_t* state = makeSampled ? samplingPlan.sampled.data() : nullptr;
            // Signed, because the row or the shift may lie before the retained image. It is used
            // only for cells marked as reused, and for those the index is in range.
            const ptrdiff_t reuseAt =
                ptrdiff_t(r + samplingPlan.dy) * samplingPlan.reuseWidth + samplingPlan.dx;
            for (int32_t c = 0; c < w; ++c)
            {
                // The adjusted image keeps flags of its own, as its map may differ from the one
                // its samples were built with. A cell is copied only if it was truly adjusted
                // before.
                cells[c] = map[c].cls != CC_OUTSIDE;
                if (!cells[c])
                    adjusted[c] = empty;
                else if (reuseAdjusted && state[c] == kCellReused && reuseAdjustedCells[reuseAt + c])
                    adjusted[c] = reuseAdjusted[reuseAt + c];
                else
                    adjusted[c] = Engine_AdjustPixel(layer, sampled[c]);
            }
        }
        if (!bitmap) continue;
        PIG_Color::BGRA_U8* pixels = bitmap->Bitmap_GetRow(r);
        if (upTo == CACHE_PREVIEW)
            for (int32_t c = 0; c < w; ++c) pixels[c] = Engine_PreviewPixel(map[c], adjusted[c], useAlpha);
        else
            for (int32_t c = 0; c < w; ++c)
                pixels[c] = Engine_OutputPixel(map[c], adjusted[c], useAlpha, background);
    }
    // Only a new sampled image uses up the retained ones; otherwise they stay for a later build.
    // Moving them to the spare slots after the last row lets the next build write into their
    // memory.
    if (!makeSampled) return;
    // The retained images have served; their stores take the next ones.
    l.m_ReusedCells = samplingPlan.reused;
    if (l.m_RetainedSampled) l.m_SpareSampled = std::move(l.m_RetainedSampled);
    if (l.m_RetainedAdjusted) l.m_SpareAdjusted = std::move(l.m_RetainedAdjusted);
}

// ---- colours ----

SGS_ImageEditor::Engine::ImageCell SGS_ImageEditor::Engine::Engine_AdjustPixel(int32_t layer,
                                                                               const ImageCell& in) const
{
    // Shifts the colour in hue, lightness and saturation and folds the key mask into the alpha.
    // The bypass still applies the mask but not m_AlphaFactor.
    const Layer& l = m_Layers[LayerIndex(layer)];
    ImageCell out = in;
    if (l.m_ColorBypass)
    {
        out.a = in.a * in.mask;
        return out;
    }
    float h, lightness, s;
    PIG_RGBToHSL(in.r, in.g, in.b, h, lightness, s);
    h += l.m_HueOffset;
    // Wraps the hue into one turn, also from below: -0.25 becomes 0.75. A tiny negative hue can
    // round to exactly 1, which the sector's remainder by 6 takes back to 0.
    h -= std::floor(h);
    lightness = EngineClamp01(lightness + l.m_LightnessOffset);
    s = EngineClamp01(s + l.m_SaturationOffset);
    // Without saturation the hue has no meaning and the colour is the grey of its lightness.
    if (std::fabs(s) <= MAT_kZero)
        out.r = out.g = out.b = lightness;
    else
    {
        const float chroma = (lightness <= 0.5f ? 2.0f * lightness : 2.0f - 2.0f * lightness) * s;
        const float a = 6.0f * h;
        // a lies in [0, 6]: a - 2 floor(a / 2) is its remainder by 2, exactly.
        const float x = chroma * (1.0f - std::fabs(a - 2.0f * std::floor(a * 0.5f) - 1.0f));
        const float m = lightness - chroma * 0.5f;
        // Each sixth of the turn has its own order of channels. For h = 1/3, lightness 0.5 and
        // full saturation, chroma is 1, a is 2, x and m are 0, and sector 2 gives (0, 1, 0), pure
        // green. NaN falls to sector 0, so the index stays valid.
        const int32_t sector = a >= 0.0f && a < 12.0f ? int32_t(std::floor(a)) % 6 : 0;
        const float rgb[6][3] = {{chroma, x, 0.0f}, {x, chroma, 0.0f}, {0.0f, chroma, x},
                                 {0.0f, x, chroma}, {x, 0.0f, chroma}, {chroma, 0.0f, x}};
        out.r = rgb[sector][0] + m;
        out.g = rgb[sector][1] + m;
        out.b = rgb[sector][2] + m;
    }
    out.a = in.a * in.mask * l.m_AlphaFactor;
    return out;
}

CON_Array2D<SGS_ImageEditor::Engine::ImageCell>& SGS_ImageEditor::Engine::Engine_AdjustColors(int32_t layer)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    if (!l.m_AdjustedImage) Engine_BuildRows(layer, CACHE_ADJUSTED, nullptr, {});
    return *l.m_AdjustedImage;
}

// Picks from the sampled image, before any adjustment, so the colour can be compared with the
// source as a key. On 0 the caller's colour is left unchanged.
int32_t SGS_ImageEditor::Engine::Engine_SampleColor(int32_t layer, PIG_Point point, PIG_Color::BGRA_U8& color)
{
    if (!Engine_HasPicture()) return 0;
    CON_Array2D<ImageCell>& image = Engine_Resample(layer);
    const int32_t w = image.Array2D_GetSizeX(), h = image.Array2D_GetSizeY();
    // The point counts rows from the top while the image stores them from the bottom: in a layer
    // 256 high, y = 0 is row 255.
    const int32_t row = h - 1 - point.y;
    if (point.x < 0 || point.x >= w || row < 0 || row >= h) return 0;
    const ImageCell& cell = image.At(point.x, row);
    // Cells that are nearly invisible, including those already keyed out, give no colour. NaN
    // fails the comparison as well.
    if (!(cell.mask * cell.a >= 0.015686275f)) return 0;
    color = {EngineToByte(EngineClamp01(cell.b) * 255.0f), EngineToByte(EngineClamp01(cell.g) * 255.0f),
             EngineToByte(EngineClamp01(cell.r) * 255.0f), EngineToByte(EngineClamp01(cell.a) * 255.0f)};
    return 1;
}

// ---- bitmaps ----

PIG_Color::BGRA_U8 SGS_ImageEditor::Engine::Engine_PreviewPixel(const CoverageCell& cell,
                                                                const ImageCell& adjusted, int32_t useAlpha)
{
    // The preview's colours are multiplied by their alpha, unlike those of Engine_OutputPixel.
    const float a = adjusted.a * 255.0f;
    const float k = cell.coverage;
    switch (cell.cls)
    {
    case CC_INSIDE:
        return {EngineToByte(adjusted.b * a), EngineToByte(adjusted.g * a), EngineToByte(adjusted.r * a),
                useAlpha ? EngineToByte(a) : uint8_t(255)};
    // Fades toward opaque black as the coverage falls. An opaque white cell at 0.35 has colour
    // channels of 89, while its alpha remains 0.35 + 0.65 = 1.
    case CC_PARTIAL:
        return {EngineToByte(adjusted.b * a * k), EngineToByte(adjusted.g * a * k),
                EngineToByte(adjusted.r * a * k),
                useAlpha ? EngineToByte((k * adjusted.a + (1.0f - k)) * 255.0f) : uint8_t(255)};
    // Half the inverse of the picture, so the line stands out on light and dark alike: black gives
    // 127 and white gives 0.
    case CC_FRAME_LINE:
        return {EngineToByte((255.0f - adjusted.b * a) * 0.5f),
                EngineToByte((255.0f - adjusted.g * a) * 0.5f),
                EngineToByte((255.0f - adjusted.r * a) * 0.5f), 255};
    case CC_SOFT_OUTLINE:
    {
        const uint8_t grey = EngineToByte(127.0f * k);
        return {grey, grey, grey, 255};
    }
    default:
        return {0, 0, 0, useAlpha ? uint8_t(0) : uint8_t(255)};
    }
}

PIG_Color::BGRA_U8 SGS_ImageEditor::Engine::Engine_OutputPixel(const CoverageCell& cell,
                                                               const ImageCell& adjusted, int32_t useAlpha,
                                                               PIG_Color::BGRA_U8 background)
{
    // Only cells outside take the background. Partial and outline cells are written with the
    // picture's own colour and alpha; their coverage serves the preview alone.
    if (cell.cls == CC_OUTSIDE)
        return {background.b, background.g, background.r, useAlpha ? background.a : uint8_t(255)};
    return {EngineToByte(adjusted.b * 255.0f), EngineToByte(adjusted.g * 255.0f),
            EngineToByte(adjusted.r * 255.0f), useAlpha ? EngineToByte(adjusted.a * 255.0f) : uint8_t(255)};
}

// The bitmap belongs to the layer, and the pointer holds until a setter drops the preview. For an
// empty layer the result is an empty bitmap, not null.
const PIG_Bitmap32* SGS_ImageEditor::Engine::Engine_BuildPreview(int32_t layer)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    if (l.m_Preview) return l.m_Preview.get();
    l.m_Preview = std::make_unique<PIG_Bitmap32>();
    l.m_Preview->Reconstruct(l.m_Width, l.m_Height);
    ++l.m_BuildCount[CACHE_PREVIEW];
    Engine_BuildRows(layer, CACHE_PREVIEW, l.m_Preview.get(), {});
    return l.m_Preview.get();
}

// Asking for another background replaces the cached bitmap, so a pointer from an earlier call
// becomes invalid. The samples and adjusted colours are kept, and only the pixels are written
// again.
const PIG_Bitmap32* SGS_ImageEditor::Engine::Engine_BuildOutput(int32_t layer, PIG_Color::BGRA_U8 background)
{
    Layer& l = m_Layers[LayerIndex(layer)];
    // A cached output stands only for the background it was built with.
    if (l.m_Output && l.m_OutputBackground == EngineWord(background)) return l.m_Output.get();
    l.m_Output = std::make_unique<PIG_Bitmap32>();
    l.m_OutputBackground = EngineWord(background);
    l.m_Output->Reconstruct(l.m_Width, l.m_Height);
    ++l.m_BuildCount[CACHE_OUTPUT];
    Engine_BuildRows(layer, CACHE_OUTPUT, l.m_Output.get(), background);
    return l.m_Output.get();
}
