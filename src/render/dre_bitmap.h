// A 2D picture shown on screen as one texture or a grid of tile textures, drawn as screen-aligned
// quads of the shared quad geometry "DRE_Bitmap". This class holds the tiles and computes where each
// goes; the device's class binds the shaders and draws. Set and drawn on the thread that renders.
#pragma once

#include "base/con_array.h"
#include "base/mat_coordinate_system.h"
#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"
#include "render/dre_resource.h"
#include "render/dre_vertex.h"

#include <memory>
#include <vector>

class DOB_Transformation;
class DRE_Geometry;
class DRE_Shader;
class DRE_Texture;

// The bitmap quad's vertex: four bytes, the corner number in the first.
struct DRE_BitmapVertexLayout
{
    static constexpr int32_t kFormatCode = 54;
    static constexpr int32_t kDataSize = 4;
    static constexpr int32_t kCount[DRE_Vertex::C_NUMOF] = {0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    static constexpr int32_t kOffset[DRE_Vertex::C_NUMOF] = {};
};

class DRE_Bitmap;

// One quad of a batched draw: the bitmap, the model-to-clip matrix of its place and what a single
// Bitmap_Draw of it takes.
struct DRE_BitmapQuad
{
    DRE_Bitmap* bitmap = nullptr; // not owned; alive until the batch is drawn
    MAT_Matrix4 modelToClip;
    float width = 0.0f, height = 0.0f;
    int32_t flip = 0;
    MAT_Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t alphaTest = 0;
    float contrast = 1.0f;
    MAT_Vector3 contrastReference{0.0f, 0.0f, 0.0f};
};

class DRE_Bitmap : public DRE_Resource
{
    RTTI_DECLARE_CLASS(DRE_Bitmap)

public:
    using Vertex_BI4 = DRE_PackedVertex<DRE_BitmapVertexLayout>;

    explicit DRE_Bitmap(const MOS_StringT<24, 1>& name);
    ~DRE_Bitmap() override;

    // Tiles present, the quad geometry ready and both shaders bound.
    int32_t Resource_IsReady() override;

    // The device's class draws; here they answer 0.
    virtual int32_t Bitmap_Draw(DOB_Transformation* transformation, float width, float height, int32_t flip,
                                const MAT_Vector4& colour, int32_t state, float contrast,
                                const MAT_Vector3& contrastReference);
    virtual int32_t Bitmap_DrawVignette(DOB_Transformation* transformation, float width, float height,
                                        const MAT_Vector4& parameters);
    virtual int32_t Bitmap_CanTile() { return 0; }
    // 1 when Bitmap_DrawBatch can take a quad of this bitmap (a single picture, ready to draw); here 0.
    virtual int32_t Bitmap_CanDrawInBatch() { return 0; }
    // Draws the quads in their order, each as its single Bitmap_Draw would, with as few draws as the
    // device allows; every quad's bitmap answered Bitmap_CanDrawInBatch. 1 drawn; 0 nothing drawn
    // (here always), and the caller draws each quad alone.
    virtual int32_t Bitmap_DrawBatch(const DRE_BitmapQuad* quads, int32_t count);
    virtual int32_t Bitmap_CreateShaders() { return 0; }
    // Binds the shared quad geometry, filling it when the manager has just made it.
    virtual int32_t Bitmap_CreateGeometry();

    // Without a rectangle list the whole picture is set and the tile size is not asked for. The
    // flags are the caller's texture flag word (may be null): DRE_Texture::FLAG_FLIP takes the rows
    // from the first down, DRE_Texture::FLAG_OPAQUE skips the alpha analysis. 1 when geometry and
    // shaders are ready.
    int32_t Bitmap_SetFromBitmap(const PIG_Bitmap32& source, const uint32_t* flags,
                                 const std::vector<PIG_Rectangle>* changed, PIG_Point tileSize);
    // The same from 4:4:4:4 pixels (alpha in the top four bits).
    int32_t Bitmap_SetFromBitmap16(const PIG_Bitmap16& source, const uint32_t* flags,
                                   const std::vector<PIG_Rectangle>* changed, PIG_Point tileSize);
    // One existing texture (may be null) drawn over the whole target.
    int32_t Bitmap_SetTexture(DRE_Texture* texture, PIG_Point size);
    // Null outside the grid; with create, a new unnamed texture for a tile without one.
    DRE_Texture* Bitmap_GetTileTexture(int32_t column, int32_t row, int32_t create);
    // Scale, offset and texture scale of a tile for a target size; answers the tile's texture (null
    // when it has none). Outside the grid: null and nothing written.
    DRE_Texture* Bitmap_GetTileDrawParameters(float width, float height, int32_t column, int32_t row,
                                              MAT_Vector4& scale, MAT_Vector4& offset,
                                              MAT_Vector4& textureScale);
    void Bitmap_Release();

    PIG_Point Bitmap_GetSize() const { return m_Size; }
    PIG_Point Bitmap_GetTileSize() const { return m_TileSize; }
    int32_t Bitmap_GetColumns() const { return m_Dirty.Array2D_GetSizeX(); }
    int32_t Bitmap_GetRows() const { return m_Dirty.Array2D_GetSizeY(); }
    MAT_Vector2 Bitmap_GetTileFraction() const { return m_TileFraction; }
    MAT_Vector2 Bitmap_GetLastTileFraction() const { return m_LastTileFraction; }
    // 1 when the tile is marked for the next tiled upload.
    int32_t Bitmap_IsTileDirty(int32_t column, int32_t row);
    DRE_Geometry* Bitmap_GetGeometry() const;

    MAT_Vector2 m_TextureScale{1.0f, 1.0f};
    RTTI_Reference<DRE_Shader> m_BitmapShader;
    RTTI_Reference<DRE_Shader> m_VignetteShader;

protected:
    int32_t Bitmap_Resize(PIG_Point size, PIG_Point tileSize);
    int32_t Bitmap_UploadSingle(const PIG_Bitmap32& source, uint32_t flags);
    int32_t Bitmap_UploadTiles(const PIG_Bitmap32& source, uint32_t flags,
                               const std::vector<PIG_Rectangle>* changed);
    // Copies tile (column, row) into the staging bitmap; answers its alpha state (AS_ZERO, AS_ONE or
    // AS_CONTINUOUS of DRE_Alpha; AS_ONE when not analysing, AS_ZERO outside the grid).
    int32_t Bitmap_CopyTile(const PIG_Bitmap32& source, int32_t column, int32_t row, int32_t analyse,
                            int32_t topDown, int32_t threshold);
    void Bitmap_MarkDirtyTiles(const std::vector<PIG_Rectangle>* changed, int32_t topDown);
    void Bitmap_ReleaseTile(int32_t column, int32_t row);
    void Bitmap_ReleaseTiles();

private:
    int32_t Bitmap_SetFinish();
    // Uploads the picture into the resized bitmap (one tile whole, else the changed tiles), then
    // finishes.
    int32_t Bitmap_UploadAll(const PIG_Bitmap32& source, const uint32_t* flags,
                             const std::vector<PIG_Rectangle>* changed);
    // Builds the tile's texture from the pixels; opaque sets the texture's opaque bit.
    int32_t Bitmap_UploadTile(int32_t column, int32_t row, const PIG_Bitmap32& pixels, uint32_t flags);
    RTTI_Reference<DRE_Texture>* Tile(int32_t column, int32_t row);

    PIG_Point m_Size;
    PIG_Point m_TileSize{0x7FFFFFFF, 0x7FFFFFFF};
    MAT_Vector2 m_TileFraction{0.0f, 0.0f};
    MAT_Vector2 m_LastTileFraction{0.0f, 0.0f};
    RTTI_Reference<DRE_Geometry> m_Geometry;
    CON_Array2D<uint8_t> m_Dirty;
    std::unique_ptr<RTTI_Reference<DRE_Texture>[]> m_Tiles;
    PIG_Bitmap32 m_Staging;
};
