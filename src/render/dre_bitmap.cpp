/*
 * Holds a picture as a grid of tiles with a texture each and works out how a tile is placed when
 * drawn. Bitmap_SetFromBitmap first lets Bitmap_Resize fix the grid, then Bitmap_UploadAll sends
 * the pixels either as one texture or tile by tile through m_Staging. A tile found transparent
 * keeps its place in the grid but has no texture, so a null texture is a normal state.
 * Bitmap_SetFinish comes last and obtains the geometry and shaders that Resource_IsReady asks for.
 */
#include "render/dre_bitmap.h"

#include "render/dre_resource_manager.h"
#include "render/dre_shader.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>

RTTI_DEFINE_CLASS(DRE_Bitmap, "DRE_Bitmap", DRE_Resource)

DRE_Bitmap::DRE_Bitmap(const MOS_StringT<24, 1>& name) : DRE_Resource(name)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
}

DRE_Bitmap::~DRE_Bitmap()
{
    Bitmap_Release();
    GetStaticClass()->Class_DecreaseInstanceCount();
}

// Bitmap_ReleaseTiles empties m_Dirty, so its element count tells whether a grid exists. Textures
// are not asked for, because a fully transparent picture has none and is still ready.
int32_t DRE_Bitmap::Resource_IsReady()
{
    return m_Dirty.Array2D_GetElementCount() > 0 && m_Geometry && m_Geometry->Resource_IsReady() &&
                   m_BitmapShader && m_VignetteShader
               ? 1
               : 0;
}

// This and the two draw operations below draw nothing here and answer 0.
int32_t DRE_Bitmap::Bitmap_Draw(DOB_Transformation*, float, float, int32_t, const MAT_Vector4&, int32_t, float,
                                const MAT_Vector3&)
{
    return 0;
}

int32_t DRE_Bitmap::Bitmap_DrawBatch(const DRE_BitmapQuad*, int32_t)
{
    return 0;
}

int32_t DRE_Bitmap::Bitmap_DrawVignette(DOB_Transformation*, float, float, const MAT_Vector4&)
{
    return 0;
}

DRE_Geometry* DRE_Bitmap::Bitmap_GetGeometry() const
{
    return m_Geometry.Get();
}

RTTI_Reference<DRE_Texture>* DRE_Bitmap::Tile(int32_t column, int32_t row)
{
    // The unsigned casts turn a negative index into a very large one, so a single comparison
    // covers both ends of the range.
    if (static_cast<uint32_t>(column) >= static_cast<uint32_t>(Bitmap_GetColumns()) ||
        static_cast<uint32_t>(row) >= static_cast<uint32_t>(Bitmap_GetRows()) || !m_Tiles)
        return nullptr;
    // Tiles are stored row by row: with 4 columns, column 1 of row 2 is element 9. The cast makes
    // the multiplication run in size_t.
    return &m_Tiles[static_cast<size_t>(row) * Bitmap_GetColumns() + column];
}

int32_t DRE_Bitmap::Bitmap_IsTileDirty(int32_t column, int32_t row)
{
    // Tile is asked first because it checks the range; m_Dirty is read only for a position inside
    // the grid.
    return Tile(column, row) && m_Dirty.At(column, row) ? 1 : 0;
}

int32_t DRE_Bitmap::Bitmap_CreateGeometry()
{
    if (m_Geometry) return 1;
    DRE_ResourceManager* manager = Resource_GetResourceManager();
    if (!manager) return 0;
    m_Geometry = manager->ResourceManager_GetGeometry(MOS_StringT<24, 1>("DRE_Bitmap"), 2);
    DRE_Geometry* geometry = m_Geometry.Get();
    if (!geometry) return 0;
    // The geometry is requested under a fixed name, so it can already be filled when it arrives
    // here. Only a new one gets its vertices and triangles.
    if (geometry->Resource_IsNew())
    {
        if (!geometry->Geometry_Resize(Vertex_BI4::GetStaticPrototype(), 4, 2)) return 0;
        // Each vertex is told apart by its number, 0 to 3, stored as a bone index; no positions
        // are written here.
        for (int32_t i = 0; i < 4; ++i) geometry->Geometry_GetVertex(i)->Vertex_SetBoneIndex(0, uint8_t(i));
        // The triangles share the edge between vertices 0 and 2 and run along it in opposite
        // directions, which gives both the same winding.
        static const uint32_t kQuad[2][3] = {{3, 0, 2}, {1, 2, 0}};
        DRE_TriangleBuffer* triangles = geometry->Geometry_GetTriangleBuffer();
        // Twelve bytes are the three 32-bit indices of one triangle.
        for (int32_t t = 0; t < 2; ++t) std::memcpy(triangles->TriangleBuffer_GetTriangle(t), kQuad[t], 12);
        geometry->Geometry_SetModified(1, 1);
    }
    return 1;
}

int32_t DRE_Bitmap::Bitmap_SetFinish()
{
    return Bitmap_CreateGeometry() && Bitmap_CreateShaders() ? 1 : 0;
}

int32_t DRE_Bitmap::Bitmap_UploadAll(const PIG_Bitmap32& source, const uint32_t* flags,
                                     const std::vector<PIG_Rectangle>* changed)
{
    const uint32_t bits = flags ? *flags : 0;
    // The product is taken in 64 bits so that large grids do not overflow. An empty grid uploads
    // nothing, and the answer comes from Bitmap_SetFinish alone.
    const int64_t tiles = int64_t(Bitmap_GetColumns()) * Bitmap_GetRows();
    if (tiles == 1)
        Bitmap_UploadSingle(source, bits);
    else if (tiles > 1)
        Bitmap_UploadTiles(source, bits, changed);
    return Bitmap_SetFinish();
}

int32_t DRE_Bitmap::Bitmap_SetFromBitmap(const PIG_Bitmap32& source, const uint32_t* flags,
                                         const std::vector<PIG_Rectangle>* changed, PIG_Point tileSize)
{
    // Without a change list the picture is not cut by the caller's tile size; Bitmap_Resize
    // reduces this huge tile to the picture or the largest texture. An empty list is different: it
    // keeps the tile size and marks all tiles dirty.
    if (!changed) tileSize = {INT_MAX, INT_MAX};
    if (!Bitmap_Resize({source.Bitmap_GetWidth(), source.Bitmap_GetHeight()}, tileSize)) return 0;
    return Bitmap_UploadAll(source, flags, changed);
}

int32_t DRE_Bitmap::Bitmap_SetFromBitmap16(const PIG_Bitmap16& source, const uint32_t* flags,
                                           const std::vector<PIG_Rectangle>* changed, PIG_Point tileSize)
{
    if (!changed) tileSize = {INT_MAX, INT_MAX};
    const int32_t w = source.Bitmap_GetWidth(), h = source.Bitmap_GetHeight();
    if (!Bitmap_Resize({w, h}, tileSize)) return 0;
    PIG_Bitmap32 wide;
    wide.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
    {
        const uint16_t* in = source.Bitmap_GetRow(y);
        PIG_Color::BGRA_U8* out = wide.Bitmap_GetRow(y);
        // Four bits become eight by multiplying by 17, which maps 0 to 0, 8 to 136 and 15 to 255.
        // The lowest four bits fill the first field and the highest four the alpha.
        for (int32_t x = 0; x < w; ++x)
            out[x] = {uint8_t((in[x] & 0xF) * 17), uint8_t(((in[x] >> 4) & 0xF) * 17),
                      uint8_t(((in[x] >> 8) & 0xF) * 17), uint8_t((in[x] >> 12) * 17)};
    }
    return Bitmap_UploadAll(wide, flags, changed);
}

int32_t DRE_Bitmap::Bitmap_Resize(PIG_Point size, PIG_Point tileSize)
{
    // The product is 64-bit because both sides can be INT_MAX. A tile size with a zero side falls
    // back to the whole picture.
    PIG_Point tile = Bitmap_CanTile() && int64_t(tileSize.x) * tileSize.y > 0 ? tileSize : size;
    // Without a resource manager the limits stay 0, which makes the tile size 0 and ends in the
    // failure return below.
    int32_t maxW = 0, maxH = 0;
    if (DRE_ResourceManager* manager = Resource_GetResourceManager())
        manager->ResourceManager_GetMaxTextureSize(maxW, maxH);
    // For a width of 1000 and a limit of 512, a tile width of 256 stays, while 600 and 4096 both
    // become 512.
    if (tile.x >= size.x)
        tile.x = std::min(size.x, maxW);
    else if (tile.x >= maxW)
        tile.x = maxW;
    if (tile.y >= size.y)
        tile.y = std::min(size.y, maxH);
    else if (tile.y >= maxH)
        tile.y = maxH;
    if (tile.x <= 0 || tile.y <= 0) return 0;
    // Rounds up so that a partly filled tile is counted: 1000 pixels in tiles of 256 give 1255 /
    // 256 = 4 columns.
    const int32_t columns = int32_t((int64_t(size.x) + tile.x - 1) / tile.x);
    const int32_t rows = int32_t((int64_t(size.y) + tile.y - 1) / tile.y);
    // An unchanged grid keeps its textures, which is what allows Bitmap_UploadTiles to upload just
    // the dirty ones.
    if (columns != Bitmap_GetColumns() || rows != Bitmap_GetRows())
    {
        Bitmap_ReleaseTiles();
        m_Tiles.reset(new RTTI_Reference<DRE_Texture>[size_t(columns) * rows]);
    }
    m_Size = size;
    m_TileSize = tile;
    m_TileFraction = {tile.x < size.x ? float(tile.x) / float(size.x) : 1.0f,
                      tile.y < size.y ? float(tile.y) / float(size.y) : 1.0f};
    // The last tile covers only what is left. With 1000 pixels in tiles of 256 that is 232 pixels,
    // a fraction of 0.232 against 0.256 for the others.
    m_LastTileFraction = {columns > 1 ? float(size.x - (columns - 1) * tile.x) / float(size.x) : 1.0f,
                          rows > 1 ? float(size.y - (rows - 1) * tile.y) / float(size.y) : 1.0f};
    m_Dirty.Reconstruct(columns, rows);
    return 1;
}

// Answers 1 once the tile has a texture, even if the pixels could not be built into it;
// FLAG_LOADED records that outcome.
int32_t DRE_Bitmap::Bitmap_UploadTile(int32_t column, int32_t row, const PIG_Bitmap32& pixels, uint32_t flags)
{
    DRE_Texture* texture = Bitmap_GetTileTexture(column, row, 1);
    if (!texture) return 0;
    texture->Texture_Reset();
    // Clamped, built from a bitmap in memory.
    texture->m_Flags = (flags | DRE_Texture::FLAG_CLAMP) & ~DRE_Texture::FLAG_SOURCE_MASK;
    texture->m_Flags |= uint32_t(DRE_Texture::SOURCE_BITMAP) << 8;
    texture->Texture_AllocateMipMapChains(1);
    const int32_t built = texture->Texture_GetChain(0)->MipMapChain_CreateFromBitmap(pixels);
    if (built)
        texture->m_Flags |= DRE_Texture::FLAG_LOADED;
    else
        texture->m_Flags &= ~DRE_Texture::FLAG_LOADED;
    texture->Texture_UpdateMemoryUsage(built ? 0 : 1);
    return 1;
}

int32_t DRE_Bitmap::Bitmap_UploadSingle(const PIG_Bitmap32& source, uint32_t flags)
{
    // Unless the caller declares the picture opaque, it is searched for a non-zero alpha, stopping
    // at the first. If there is none, the tile gives up its texture and the call still counts as a
    // success.
    if (!(flags & DRE_Texture::FLAG_OPAQUE))
    {
        bool visible = false;
        for (int32_t y = 0; y < source.Bitmap_GetHeight() && !visible; ++y)
        {
            const PIG_Color::BGRA_U8* row = source.Bitmap_GetRow(y);
            for (int32_t x = 0; x < source.Bitmap_GetWidth() && !visible; ++x) visible = row[x].a != 0;
        }
        if (!visible)
        {
            Bitmap_ReleaseTile(0, 0);
            return 1;
        }
    }
    Bitmap_UploadTile(0, 0, source, flags);
    return 1;
}

int32_t DRE_Bitmap::Bitmap_UploadTiles(const PIG_Bitmap32& source, uint32_t flags,
                                       const std::vector<PIG_Rectangle>* changed)
{
    // The same direction goes to the marking and to the copying. If the two differed, a change
    // near the top could refresh a tile at the bottom.
    const int32_t topDown = (flags & DRE_Texture::FLAG_FLIP) ? 1 : 0;
    Bitmap_MarkDirtyTiles(changed, topDown);
    const int32_t analyse = (flags & DRE_Texture::FLAG_OPAQUE) ? 0 : 1;
    for (int32_t r = 0; r < Bitmap_GetRows(); ++r)
        for (int32_t c = 0; c < Bitmap_GetColumns(); ++c)
        {
            // A clean tile is skipped entirely and keeps the texture from an earlier upload.
            if (!m_Dirty.At(c, r)) continue;
            const int32_t state = Bitmap_CopyTile(source, c, r, analyse, topDown, 1);
            // FLAG_OPAQUE is set or cleared for each tile from its own state, so tiles of one
            // picture can differ in it.
            if (state == DRE_Alpha::ALPHA_STATE::AS_ZERO)
                Bitmap_ReleaseTile(c, r);
            else
                Bitmap_UploadTile(c, r, m_Staging,
                                  state == DRE_Alpha::ALPHA_STATE::AS_ONE
                                      ? flags | DRE_Texture::FLAG_OPAQUE
                                      : flags & ~DRE_Texture::FLAG_OPAQUE);
        }
    // The staging picture is needed only during the loop, so it is shrunk to nothing afterwards.
    m_Staging.Reconstruct(0, 0);
    return 1;
}

int32_t DRE_Bitmap::Bitmap_CopyTile(const PIG_Bitmap32& source, int32_t column, int32_t row, int32_t analyse,
                                    int32_t topDown, int32_t threshold)
{
    if (!Tile(column, row)) return DRE_Alpha::ALPHA_STATE::AS_ZERO;
    // The staging picture has the full tile size even at the right and last edges;
    // Bitmap_GetTileDrawParameters later scales the texture to the part in use.
    m_Staging.Reconstruct(m_TileSize.x, m_TileSize.y);
    const int32_t w = std::min(source.Bitmap_GetWidth(), m_Size.x),
                  h = std::min(source.Bitmap_GetHeight(), m_Size.y);
    const int32_t x0 = column * m_TileSize.x, y0 = row * m_TileSize.y;
    // In a picture 1000 wide with tiles of 256, column 3 starts at 768 and takes 232 pixels. The
    // lower bound of 0 covers a source smaller than the grid.
    const int32_t width = std::max(0, std::min(m_TileSize.x, w - x0));
    const int32_t height = std::max(0, std::min(m_TileSize.y, h - y0));
    // A partly covered tile is zeroed first, at 4 bytes per pixel, so the uncovered part does not
    // show pixels of a tile copied earlier.
    if (width < m_TileSize.x || height < m_TileSize.y)
        for (int32_t y = 0; y < m_Staging.Bitmap_GetHeight(); ++y)
            std::memset(m_Staging.Bitmap_GetRow(y), 0, size_t(m_Staging.Bitmap_GetWidth()) * 4);
    uint8_t alpha = 0;
    for (int32_t i = 0; i < height; ++i)
    {
        // Unless topDown is set, rows are taken from the last one up: with a height of 100, row 0
        // of the first tile comes from source row 99.
        const PIG_Color::BGRA_U8* in = source.Bitmap_GetRow(topDown ? y0 + i : h - 1 - y0 - i) + x0;
        PIG_Color::BGRA_U8* out = m_Staging.Bitmap_GetRow(i);
        std::memcpy(out, in, size_t(width) * 4);
        if (analyse)
            for (int32_t x = 0; x < width; ++x) alpha |= in[x].a;
    }
    if (!analyse) return DRE_Alpha::ALPHA_STATE::AS_ONE;
    if (alpha <= threshold) return DRE_Alpha::ALPHA_STATE::AS_ZERO;
    if (alpha >= 255 - threshold) return DRE_Alpha::ALPHA_STATE::AS_ONE;
    return DRE_Alpha::ALPHA_STATE::AS_CONTINUOUS;
}

void DRE_Bitmap::Bitmap_MarkDirtyTiles(const std::vector<PIG_Rectangle>* changed, int32_t topDown)
{
    const int32_t columns = Bitmap_GetColumns(), rows = Bitmap_GetRows();
    const bool all = !changed || changed->empty();
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) m_Dirty.At(c, r) = all ? 1 : 0;
    if (all) return;
    for (const PIG_Rectangle& rect : *changed)
    {
        // Right and bottom are exclusive, so a rectangle ending at 0 covers no picture pixel and
        // is skipped, like one starting beyond the far edge.
        if (rect.right - 1 < 0 || rect.bottom - 1 < 0 || rect.left >= m_Size.x || rect.top >= m_Size.y)
            continue;
        // With tiles of 256, a change from 200 to 300 covers pixels 200 to 299 and marks columns 0
        // and 1. A negative left edge is raised to 0 before the division.
        const int32_t c0 = std::max(0, rect.left) / m_TileSize.x;
        const int32_t c1 = std::min(columns - 1, (rect.right - 1) / m_TileSize.x);
        // Picture row p lies in copy row p, or H - 1 - p when the rows are taken from the last up.
        const int32_t top = std::max(0, rect.top), bottom = std::min(m_Size.y, rect.bottom) - 1;
        // Reversing the rows swaps the ends of the range: in a height of 100, rows 10 to 19 become
        // 80 to 89.
        const int32_t first = topDown ? top : m_Size.y - 1 - bottom;
        const int32_t last = topDown ? bottom : m_Size.y - 1 - top;
        const int32_t r0 = first / m_TileSize.y, r1 = std::min(rows - 1, last / m_TileSize.y);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) m_Dirty.At(c, r) = 1;
    }
}

// With create at 0 this is a plain lookup. The answer is null outside the grid, for a tile without
// texture that is not to be created, and when there is no resource manager.
DRE_Texture* DRE_Bitmap::Bitmap_GetTileTexture(int32_t column, int32_t row, int32_t create)
{
    RTTI_Reference<DRE_Texture>* tile = Tile(column, row);
    if (!tile) return nullptr;
    if (!*tile && create)
        if (DRE_ResourceManager* manager = Resource_GetResourceManager())
            *tile = manager->ResourceManager_GetTexture(MOS_StringT<24, 1>(), 2);
    return tile->Get();
}

// Computes half the tile's size and its centre relative to the middle of the picture. Outside the
// grid the outputs stay untouched; for a tile without a texture they are filled and the answer is
// null.
DRE_Texture* DRE_Bitmap::Bitmap_GetTileDrawParameters(float width, float height, int32_t column, int32_t row,
                                                      MAT_Vector4& scale, MAT_Vector4& offset,
                                                      MAT_Vector4& textureScale)
{
    RTTI_Reference<DRE_Texture>* tile = Tile(column, row);
    if (!tile) return nullptr;
    const bool lastColumn = column == Bitmap_GetColumns() - 1, lastRow = row == Bitmap_GetRows() - 1;
    const float fx = m_TileFraction.x, fy = m_TileFraction.y;
    const float wx = lastColumn ? m_LastTileFraction.x : fx;
    const float wy = lastRow ? m_LastTileFraction.y : fy;
    scale = {width / 2 * wx, height / 2 * wy, 1.0f, 1.0f};
    // The offset averages the two tile edges, which run from -1 to 1 across the picture. For a
    // width of 1000 and a tile fraction of 0.256, column 0 spans -1 to -0.488, so its centre is at
    // -372.
    offset = {width / 2 * ((column * fx * 2 - 1) + ((column * fx + wx) * 2 - 1)) / 2,
              height / 2 * ((row * fy * 2 - 1) + ((row * fy + wy) * 2 - 1)) / 2, 0.0f, 0.0f};
    // A last tile fills only part of its texture: 0.232 / 0.256 uses about 0.906 of the width.
    textureScale = {(lastColumn ? m_LastTileFraction.x / fx : 1.0f) * m_TextureScale.x,
                    (lastRow ? m_LastTileFraction.y / fy : 1.0f) * m_TextureScale.y, 1.0f, 1.0f};
    DRE_Texture* texture = tile->Get();
    // The part of the texture the picture uses.
    if (texture && texture->Texture_GetChainCount() > 0 && texture->Texture_GetChain(0))
    {
        textureScale.x *= texture->Texture_GetChain(0)->m_Factor.x;
        textureScale.y *= texture->Texture_GetChain(0)->m_Factor.y;
    }
    return texture;
}

int32_t DRE_Bitmap::Bitmap_SetTexture(DRE_Texture* texture, PIG_Point size)
{
    // Set before the comparison so that the same texture with a new size needs no rebuilding. It
    // is set again below because Bitmap_Release resets it to zero.
    m_Size = size;
    RTTI_Reference<DRE_Texture>* first = Tile(0, 0);
    if (first && texture && first->Get() == texture) return 1;
    Bitmap_Release();
    m_Size = size;
    m_Dirty.Reconstruct(1, 1);
    // The texture already has its content, so there is nothing to upload and the tile starts
    // clean.
    m_Dirty.At(0, 0) = 0;
    m_Tiles.reset(new RTTI_Reference<DRE_Texture>[1]);
    m_Tiles[0] = texture;
    // Bitmap_Release dropped the geometry and shaders as well, so they have to be obtained again.
    return Bitmap_SetFinish();
}

void DRE_Bitmap::Bitmap_ReleaseTile(int32_t column, int32_t row)
{
    if (RTTI_Reference<DRE_Texture>* tile = Tile(column, row)) *tile = nullptr;
}

void DRE_Bitmap::Bitmap_ReleaseTiles()
{
    // The tiles and their dirty marks go together, since both are indexed by the same grid.
    m_Tiles.reset();
    m_Dirty.Reconstruct(0, 0);
}

void DRE_Bitmap::Bitmap_Release()
{
    Bitmap_ReleaseTiles();
    m_Geometry = nullptr;
    m_BitmapShader = nullptr;
    m_VignetteShader = nullptr;
    m_Size = {0, 0};
}
