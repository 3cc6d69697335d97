// The image editor's picture processor: one source picture and two layers. Layer 0 is the view onto
// the picture (moved, turned and zoomed around the crop centre, the crop frame drawn on it); layer 1
// is the texture showing the cropped part, placed on its own, colour-adjusted and keyed. Every
// derived bitmap is cached per layer and built lazily; each setter drops exactly the caches that
// depend on the value it changes. Main thread only; no global state.
//
// Coordinates: source points are in source pixels (x along a row, y down the rows of the source).
// Layer maps, images and the preview and output bitmaps are stored bottom row first: layer row r is
// row (height - 1 - r) counted from the top of the view.
#pragma once

#include "base/con_array.h"
#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"
#include "windows/editors/image/sgs_image_editor.h"

#include <cstdint>
#include <memory>
#include <vector>

class SGS_ImageEditor::Engine
{
public:
    // Sums of the red, green, blue and alpha bytes modulo 2^32, split into their low and high 16 bits:
    // a difference of cells is exact while the true sum over its rectangle stays below 2^32, and the
    // low halves alone give it while that sum stays below 2^16.
    struct AreaCell
    {
        uint16_t sum[4]; // red, green, blue, alpha
    };
    enum COVERAGE_CLASS : int32_t
    {
        CC_INSIDE = 0,       // fully drawn
        CC_PARTIAL = 1,      // partly covered or outside the crop frame (coverage says how much)
        CC_FRAME_LINE = 2,   // crop frame line
        CC_SOFT_OUTLINE = 3, // soft outline outside the picture
        CC_OUTSIDE = 4,      // nothing to draw
        CC_UNCLASSIFIED = 5,
    };
    struct CoverageCell
    {
        int32_t cls;
        float coverage;
    };
    // Colour and alpha 0..1; mask 1 is opaque.
    struct ImageCell
    {
        float r, g, b, a, mask;
    };
    enum CACHE : int32_t
    {
        CACHE_MAP = 0,
        CACHE_SAMPLED,
        CACHE_ADJUSTED,
        CACHE_PREVIEW,
        CACHE_OUTPUT,
        CACHE_COUNT
    };

    // Where and from what a sampled image was sampled: its cell (c, r) holds the sample at anchor +
    // axisX (c + shiftX + 0.5) + axisY (r + shiftY + 0.5). After a move by whole cells the next image
    // keeps the anchor and takes the cells that stay in view from the one it replaces.
    struct SampleBasis
    {
        MAT_Vector2 anchor{0.0f, 0.0f}, axisX{0.0f, 0.0f}, axisY{0.0f, 0.0f};
        int32_t shiftX = 0, shiftY = 0;
        int32_t filter = 0;
        uint32_t source = 0, key = 0;
        // Tells the sampled images apart; an adjusted image names the one it was made from.
        uint32_t serial = 0;
    };
    // The colour adjustment an adjusted image was made with.
    struct ColourBasis
    {
        int32_t bypass = 0;
        float hue = 0.0f, lightness = 0.0f, saturation = 0.0f, alpha = 0.0f;
        uint32_t sampled = 0;
    };

    class Layer
    {
    public:
        Layer() = default;
        Layer(const Layer&) = delete;
        Layer& operator=(const Layer&) = delete;

        // Back to the defaults; the size stays, the flags keep the filter, the crop frame flag and
        // the outside opacity. Frees every cache.
        void Layer_Reset(int32_t keepFilter, int32_t keepCropFrame, int32_t keepOpacity);
        // Frees the caches named by the bits (1 << CACHE_...).
        void Layer_Drop(uint32_t caches);

        // Crop rectangle in fractions of the layer size, y up.
        MAT_Vector2 m_CropMin{MAT_kEpsilon, MAT_kEpsilon};
        MAT_Vector2 m_CropMax{0.9999999f, 0.9999999f};
        MAT_Vector2 m_CropCentre{0.5f, 0.5f};
        int32_t m_CropFrameShown = 0;
        MAT_Vector2 m_Offset{0.0f, 0.0f};
        MAT_Angle m_Rotation;
        float m_Scale = 1.0f;
        float m_OutsideOpacity = 0.35f;
        float m_MoveStep = 1.0f;
        float m_RotationStep = 0.0436332f;
        float m_ScaleStep = MAT_kEpsilon;
        int32_t m_Width = 0;
        int32_t m_Height = 0;
        // 1: bilinear when magnifying; any other value: nearest pixel.
        int32_t m_Filter = 2;
        // Non-zero: no colour adjustment.
        int32_t m_ColorBypass = 2;
        float m_HueOffset = 0.0f; // turns
        float m_LightnessOffset = 1.0f;
        float m_SaturationOffset = 0.0f;
        float m_Tint[3] = {1.0f, 1.0f, 1.0f};
        float m_AlphaFactor = 1.0f;
        int32_t m_UseAlpha = 1;

        std::unique_ptr<CON_Array2D<CoverageCell>> m_CoverageMap;
        std::unique_ptr<CON_Array2D<ImageCell>> m_SampledImage;
        std::unique_ptr<CON_Array2D<ImageCell>> m_AdjustedImage;
        std::unique_ptr<PIG_Bitmap32> m_Preview;
        std::unique_ptr<PIG_Bitmap32> m_Output;
        // Background the output was built with.
        uint32_t m_OutputBackground = 0;
        // How often each cache was built.
        int32_t m_BuildCount[CACHE_COUNT] = {};
        // Cells of the last sampled image taken from the image it replaced.
        int64_t m_ReusedCells = 0;

        // What the sampled and adjusted images were made from, with a flag per cell: 1 where the cell
        // was sampled (adjusted), 0 where it was left empty outside the map.
        SampleBasis m_SampledBasis;
        ColourBasis m_AdjustedBasis;
        std::vector<uint8_t> m_SampledCells, m_AdjustedCells;
        // The last dropped sampled and adjusted images, for the next build to take cells from.
        std::unique_ptr<CON_Array2D<ImageCell>> m_RetainedSampled, m_RetainedAdjusted;
        SampleBasis m_RetainedSampledBasis;
        ColourBasis m_RetainedAdjustedBasis;
        std::vector<uint8_t> m_RetainedSampledCells, m_RetainedAdjustedCells;
        // Stores of served retained images, for the next ones.
        std::unique_ptr<CON_Array2D<ImageCell>> m_SpareSampled, m_SpareAdjusted;
    };

    // Transparency off, key colour 0, both layers reset to 256 x 256.
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Copies the picture into the source, resets both layers (Engine_Reset) and drops every cache.
    void Engine_SetPicture(const PIG_Bitmap32& picture, int32_t keepFilter, int32_t keepCropFrame,
                           int32_t keepOpacity);
    // Resets both layers keeping their sizes and fits the picture into layer 0 (when there is one);
    // layer 1 gets rotation 0, scale 1 and its centre as offset.
    void Engine_Reset(int32_t keepFilter, int32_t keepCropFrame, int32_t keepOpacity);
    // The same fit for one layer (layer 0 only with a picture).
    void Engine_ResetLayer(int32_t layer);
    void Engine_Move(int32_t layer, MAT_Vector2 delta, int32_t relative);
    void Engine_Rotate(int32_t layer, float angle, int32_t relative);
    // A factor below 1 shows the picture larger (fewer source pixels per view pixel).
    void Engine_Zoom(int32_t layer, float factor, int32_t relative);
    void Engine_Mirror(int32_t horizontal, int32_t vertical);
    void Engine_SetCropRect(int32_t layer, MAT_Vector2 minimum, MAT_Vector2 maximum);
    void Engine_SetCropFrame(int32_t layer, int32_t shown);
    void Engine_SetOutsideOpacity(int32_t layer, float value);
    void Engine_SetFilter(int32_t layer, int32_t mode);
    void Engine_SetUseAlpha(int32_t layer, int32_t useAlpha);
    // A size out of the bitmap limits is a consistency failure (the fatal stop while checks are on,
    // else the layer becomes 0 x 0).
    void Engine_SetSize(int32_t layer, int32_t width, int32_t height);
    // Hue in radians, lightness and saturation -1..1.
    void Engine_SetColorAdjust(int32_t layer, int32_t adjustmentOff, float hue, float lightness,
                               float saturation, float alphaFactor);
    void Engine_SetTransparencyKey(int32_t on, PIG_Color::BGRA_U8 key, float tolerance);

    // Layer 0: the crop centre in view pixels; layer 1: its offset; both truncated.
    PIG_Point Engine_GetPicturePosition(int32_t layer) const;
    // The sampled colour (before colour adjustment, keyed) at a point counted from the top of the
    // view; 0 outside, on an empty picture or where mask x alpha is below 4 / 255.
    int32_t Engine_SampleColor(int32_t layer, PIG_Point point, PIG_Color::BGRA_U8& color);
    // Build when missing and give the layer's bitmap; it stays the layer's and lives until a setter
    // drops it.
    const PIG_Bitmap32* Engine_BuildPreview(int32_t layer);
    const PIG_Bitmap32* Engine_BuildOutput(int32_t layer, PIG_Color::BGRA_U8 background);

    // One pixel under the layer's colour adjustment.
    ImageCell Engine_AdjustPixel(int32_t layer, const ImageCell& cell) const;
    // The keying mask of a colour (1 without a key).
    float Engine_GetMask(float r, float g, float b) const;
    static PIG_Color::BGRA_U8 Engine_PreviewPixel(const CoverageCell& cell, const ImageCell& adjusted,
                                                  int32_t useAlpha);
    static PIG_Color::BGRA_U8 Engine_OutputPixel(const CoverageCell& cell, const ImageCell& adjusted,
                                                 int32_t useAlpha, PIG_Color::BGRA_U8 background);

    const Layer& Engine_GetLayer(int32_t layer) const { return m_Layers[layer == 1 ? 1 : 0]; }
    const PIG_Bitmap32& Engine_GetSource() const { return m_Source; }
    PIG_Point Engine_GetSourceSize() const { return m_SourceSize; }
    int32_t Engine_HasPicture() const { return m_SourceSize.x > 0 && m_SourceSize.y > 0; }
    float Engine_GetTolerance() const { return m_Tolerance; }
    float Engine_GetCutoffSquared() const { return m_CutoffSquared; }
    // The cached coverage map, sampled image and adjusted image of a layer, built when missing.
    CON_Array2D<CoverageCell>& Engine_BuildMap(int32_t layer);
    CON_Array2D<ImageCell>& Engine_Resample(int32_t layer);
    CON_Array2D<ImageCell>& Engine_AdjustColors(int32_t layer);

private:
    // p = origin + axisX * (c + 0.5) + axisY * (r + 0.5) for the cell in column c, row r.
    struct Frame
    {
        MAT_Vector2 origin, axisX, axisY;
    };
    Frame Engine_GetFrame(int32_t layer) const;
    // The source point of layer 0's pixel coordinates (not a cell centre).
    MAT_Vector2 Engine_MapLayer0(MAT_Vector2 point) const;
    void Engine_BuildSources();
    struct PlacementPlan;
    struct SamplingPlan;
    void Engine_BuildCropMap(Layer& layer);
    PlacementPlan Engine_PlanPlacement() const;
    void Engine_PlacementRow(const PlacementPlan& plan, int32_t row, CoverageCell* out, int32_t width) const;
    SamplingPlan Engine_PlanSampling(int32_t layer) const;
    // Samples a row into out and sets each column's state in plan.sampled (0 empty, 1 sampled, 2 taken
    // from the retained image).
    void Engine_ResampleRow(SamplingPlan& plan, int32_t row, const CoverageCell* map, ImageCell* out,
                            int32_t width) const;
    ColourBasis Engine_GetColourBasis(int32_t layer, uint32_t sampled) const;
    // Builds what is missing of the layer's map and of its sampled and adjusted images as far as
    // upTo (a CACHE_... value) needs them, and the rows of the bitmap (the preview or the output, by
    // upTo) when one is given: all of it row by row, so that each row's cells are at hand.
    void Engine_BuildRows(int32_t layer, int32_t upTo, PIG_Bitmap32* bitmap, PIG_Color::BGRA_U8 background);
    ImageCell Engine_SampleArea(MAT_Vector2 p, float lengthX, float lengthY) const;
    // The area average over a footprint in table coordinates.
    ImageCell Engine_SampleBox(const float box[4]) const;
    // The channel sums over a footprint, the table read between its cells with bilinear weights.
    void Engine_SumBox(const float box[4], double sum[4]) const;
    void Engine_PrefetchBox(const float box[4]) const;
    ImageCell Engine_SampleBilinear(MAT_Vector2 p) const;
    ImageCell Engine_SampleNearest(MAT_Vector2 p) const;
    // Drops the given caches of layer 0 and all of layer 1 (layer 0), or the given ones of layer 1:
    // layer 1 is placed through layer 0.
    void Engine_Drop(int32_t layer, uint32_t onLayer0, uint32_t onLayer1);
    // The footprint of a cell at p, moved by -1 into table coordinates and clipped to the extent;
    // false when it is empty.
    bool Engine_GetFootprint(MAT_Vector2 p, float lengthX, float lengthY, float box[4]) const;

    int32_t m_TransparencyOn = 0;
    float m_Tolerance = 0.5f;
    float m_CutoffSquared = 0.75f;
    float m_InverseCutoff = 1.1547005f;
    float m_Key[3] = {0.0f, 0.0f, 0.0f};
    float m_Reserved[2] = {1.0f, 1.0f};
    // The power that bends the key's ramp (-ln 2 / ln t).
    float m_MaskExponent = 1.0f;
    PIG_Bitmap32 m_Source;
    // Views the padded pixels: a picture of the largest allowed side is one pixel wider padded.
    PIG_Bitmap32 m_PaddedSource;
    std::vector<PIG_Color::BGRA_U8> m_PaddedPixels;
    // Stored in tiles of one memory page each, so that the cells near a point share few pages: cell
    // (x, y) is element m_TableColumns[x] + m_TableRows[y] of the low and of the high halves, both
    // within the store and starting on a page boundary.
    std::vector<AreaCell> m_SummedAreaStore;
    AreaCell* m_SummedArea = nullptr;
    AreaCell* m_SummedAreaHigh = nullptr;
    std::vector<int32_t> m_TableColumns, m_TableRows;
    PIG_Point m_SourceSize;
    MAT_Vector2 m_SourceExtent{0.0f, 0.0f};
    // Counted up when the source pixels or the key change, and for each sampled image.
    uint32_t m_SourceGeneration = 0, m_KeyGeneration = 0, m_SampleSerial = 0;
    Layer m_Layers[2];
};
