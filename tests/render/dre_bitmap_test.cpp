/*
 * Checks how DRE_Bitmap cuts a picture into tiles, uploads them, marks them as changed and places
 * them for drawing. A small manager and bitmap subclass stand in for a device, supplying the
 * texture size limit, the tiling answer and the shaders. Uniform pictures go in through the
 * Bitmap_SetFromBitmap calls, and the tests read back the grid, the textures and the dirty marks.
 * Within a test the same bitmap is refilled again and again, so the order of the calls matters:
 * several checks depend on what the previous fill left behind.
 */
#include "render/dre_bitmap.h"

#include "render/dre_resource_manager.h"
#include "render/dre_shader.h"
#include "render/dre_texture.h"
#include "render/dre_vertex_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Name = MOS_StringT<24, 1>;

// A device class that tiles and binds its shaders.
class TilingBitmap : public DRE_Bitmap
{
public:
    using DRE_Bitmap::DRE_Bitmap;
    int32_t Bitmap_CanTile() override { return 1; }
    int32_t Bitmap_CreateShaders() override
    {
        DRE_ResourceManager* manager = Resource_GetResourceManager();
        m_BitmapShader = manager->ResourceManager_GetShader(Name("bitmap"), 2);
        m_VignetteShader = manager->ResourceManager_GetShader(Name("bitmap_vignette"), 2);
        // Success needs both shaders; one missing lookup makes the whole call report 0.
        return m_BitmapShader && m_VignetteShader ? 1 : 0;
    }
};

class BitmapManager : public DRE_ResourceManager
{
public:
    // The limit is low enough for a picture 5000 pixels wide to exceed it, which the forced split
    // in the first test relies on.
    void ResourceManager_GetMaxTextureSize(int32_t& width, int32_t& height) const override
    {
        width = height = 4096;
    }
    // The static_cast holds only because the entry named "b" is created here with
    // Make<TilingBitmap>; the lookup itself uses the base class DRE_Bitmap. The manager has to
    // outlive the reference a test takes from this.
    TilingBitmap* Tiling()
    {
        return static_cast<TilingBitmap*>(
            ResourceManager_FindOrCreate(DRE_Bitmap::GetStaticClass(), Name("b"), 0, &Make<TilingBitmap>));
    }
};

// Every pixel gets the same colour and alpha, so a test controls through alpha alone whether a
// tile counts as transparent.
PIG_Bitmap32 BitmapPicture(int32_t w, int32_t h, uint8_t alpha)
{
    PIG_Bitmap32 p;
    p.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.Bitmap_At(x, y) = {10, 20, 30, alpha};
    return p;
}

// Lists the tiles row by row, 1 where a texture exists. The length is columns times rows, so
// comparing the result checks the size of the grid too.
std::vector<int32_t> TexturedTiles(DRE_Bitmap& b)
{
    std::vector<int32_t> out;
    for (int32_t r = 0; r < b.Bitmap_GetRows(); ++r)
        for (int32_t c = 0; c < b.Bitmap_GetColumns(); ++c)
            out.push_back(b.Bitmap_GetTileTexture(c, r, 0) ? 1 : 0);
    return out;
}

TEST(Bitmap, TileGridFractionsAndPlacement)
{
    BitmapManager manager;
    TilingBitmap& b = *manager.Tiling();
    const std::vector<PIG_Rectangle> all = {{0, 0, 1000, 500}};
    // Partial tiles are rounded up: 1000 / 256 gives 4 columns and 500 / 256 gives 2 rows. The
    // last column keeps 1000 - 768 = 232 pixels and the last row 500 - 256 = 244, and the
    // fractions below are these sizes divided by the picture's size.
    ASSERT_EQ(b.Bitmap_SetFromBitmap(BitmapPicture(1000, 500, 255), nullptr, &all, {256, 256}), 1);
    EXPECT_EQ(b.Resource_IsReady(), 1);
    EXPECT_EQ(b.Bitmap_GetColumns(), 4);
    EXPECT_EQ(b.Bitmap_GetRows(), 2);
    EXPECT_FLOAT_EQ(b.Bitmap_GetTileFraction().x, 0.256f);
    EXPECT_FLOAT_EQ(b.Bitmap_GetTileFraction().y, 0.512f);
    EXPECT_FLOAT_EQ(b.Bitmap_GetLastTileFraction().x, 0.232f);
    EXPECT_FLOAT_EQ(b.Bitmap_GetLastTileFraction().y, 0.488f);
    EXPECT_EQ(TexturedTiles(b), std::vector<int32_t>(8, 1));

    // Every tile covers its own pixels of a 1000 x 500 target centred on 0.
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 4; ++c)
        {
            SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
            MAT_Vector4 scale{}, offset{}, texture{};
            EXPECT_NE(b.Bitmap_GetTileDrawParameters(1000, 500, c, r, scale, offset, texture), nullptr);
            const float x0 = c * 256.0f, x1 = std::min(1000.0f, x0 + 256), y0 = r * 256.0f,
                        y1 = std::min(500.0f, y0 + 256);
            // Scale is half the tile's extent and offset is its centre measured from the target's
            // centre. Column 3 spans 768 to 1000, giving scale 116 and offset 884 - 500 = 384; row
            // 1 spans 256 to 500, giving 122 and 378 - 250 = 128.
            EXPECT_NEAR(scale.x, (x1 - x0) / 2, 1e-3);
            EXPECT_NEAR(scale.y, (y1 - y0) / 2, 1e-3);
            EXPECT_NEAR(offset.x, (x0 + x1) / 2 - 500, 1e-3);
            EXPECT_NEAR(offset.y, (y0 + y1) / 2 - 250, 1e-3);
            // The last tiles fill only part of a 256-pixel texture, so the texture factor drops to
            // 232 / 256 across and 244 / 256 down.
            EXPECT_FLOAT_EQ(texture.x, c == 3 ? 232.0f / 256 : 1.0f);
            EXPECT_FLOAT_EQ(texture.y, r == 1 ? 244.0f / 256 : 1.0f);
            EXPECT_EQ(scale.z, 1.0f);
            EXPECT_EQ(offset.w, 0.0f);
        }
    MAT_Vector4 untouched{7, 7, 7, 7}, o = untouched, t = untouched;
    // Columns run from 0 to 3, so column 4 is refused: the call returns null and leaves the output
    // vectors as they were.
    EXPECT_EQ(b.Bitmap_GetTileDrawParameters(1000, 500, 4, 0, untouched, o, t), nullptr);
    EXPECT_EQ(untouched.x, 7.0f);
    EXPECT_EQ(o.y, 7.0f);

    // The shared quad: corner numbers and the two triangles.
    DRE_Geometry* quad = b.Bitmap_GetGeometry();
    ASSERT_NE(quad, nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(quad->Geometry_GetVertex(i)->Vertex_GetBoneIndex(0), i);
    const uint32_t* t0 = quad->Geometry_GetTriangleBuffer()->TriangleBuffer_GetTriangle(0);
    const uint32_t* t1 = quad->Geometry_GetTriangleBuffer()->TriangleBuffer_GetTriangle(1);
    // The triangles share the edge between corners 0 and 2 and run along it in opposite
    // directions, so both have the same winding.
    EXPECT_EQ(std::vector<uint32_t>(t0, t0 + 3), (std::vector<uint32_t>{3, 0, 2}));
    EXPECT_EQ(std::vector<uint32_t>(t1, t1 + 3), (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(manager.ResourceManager_GetGeometry(Name("DRE_Bitmap"), 2), quad); // shared by every bitmap

    // Full last tiles; a picture beyond the device's size splits at that size without a list.
    ASSERT_EQ(b.Bitmap_SetFromBitmap(BitmapPicture(2048, 1024, 255), nullptr, &all, {1024, 1024}), 1);
    EXPECT_EQ(b.Bitmap_GetColumns(), 2);
    EXPECT_EQ(b.Bitmap_GetRows(), 1);
    EXPECT_FLOAT_EQ(b.Bitmap_GetTileFraction().x, 0.5f);
    EXPECT_FLOAT_EQ(b.Bitmap_GetLastTileFraction().x, 0.5f);
    // With a null list the requested 256 x 256 is not used. The width is cut at the limit into
    // 4096 + 904, while the height of 8 fits and stays whole.
    ASSERT_EQ(b.Bitmap_SetFromBitmap(BitmapPicture(5000, 8, 255), nullptr, nullptr, {256, 256}), 1);
    EXPECT_EQ(b.Bitmap_GetTileSize(), (PIG_Point{4096, 8}));
    EXPECT_EQ(TexturedTiles(b), (std::vector<int32_t>{1, 1}));
    // An empty picture changes nothing.
    EXPECT_EQ(b.Bitmap_SetFromBitmap(PIG_Bitmap32(), nullptr, nullptr, {256, 256}), 0);
    EXPECT_EQ(b.Bitmap_GetSize(), (PIG_Point{5000, 8}));
}

TEST(Bitmap, TransparentTilesKeepNoTexture)
{
    BitmapManager manager;
    TilingBitmap& b = *manager.Tiling();
    const uint32_t opaque = DRE_Texture::FLAG_OPAQUE;
    // Without flags the alpha values decide, and a fully transparent tile gets no texture. Passing
    // FLAG_OPAQUE, as the next call does, keeps the texture for the same pixels.
    b.Bitmap_SetFromBitmap(BitmapPicture(8, 8, 0), nullptr, nullptr, {});
    EXPECT_EQ(TexturedTiles(b), std::vector<int32_t>{0});
    b.Bitmap_SetFromBitmap(BitmapPicture(8, 8, 0), &opaque, nullptr, {});
    EXPECT_EQ(TexturedTiles(b), std::vector<int32_t>{1});

    // Tiled: the first tile opaque, the second fully transparent, the third partly (alpha 0 and 128).
    PIG_Bitmap32 p = BitmapPicture(12, 4, 0);
    for (int32_t y = 0; y < 4; ++y)
    {
        for (int32_t x = 0; x < 4; ++x) p.Bitmap_At(x, y).a = 255;
        p.Bitmap_At(9, y).a = 128;
    }
    // An empty list is not the same as a null one: it lets the 4 x 4 tile size take effect and
    // still counts every tile as changed.
    const std::vector<PIG_Rectangle> none;
    ASSERT_EQ(b.Bitmap_SetFromBitmap(p, nullptr, &none, {4, 4}), 1);
    EXPECT_EQ(TexturedTiles(b), (std::vector<int32_t>{1, 0, 1}));
    // Each uploaded tile is clamped, built from memory, loaded; opaque only where every alpha is 255.
    for (int32_t c : {0, 2})
    {
        DRE_Texture* t = b.Bitmap_GetTileTexture(c, 0, 0);
        // Only the low 16 bits are compared. The bit 0x80 is expected for tile 0, where every
        // alpha is 255, and not for tile 2, where most are 0.
        EXPECT_EQ(t->m_Flags & 0xFFFF, (c == 0 ? 0x80u : 0u) | 0x1u | 0x700u | 0x8000u) << c;
        ASSERT_EQ(t->Texture_GetChainCount(), 1);
        EXPECT_EQ(t->Texture_GetChain(0)->m_PictureSize, (PIG_Point{4, 4}));
    }

    // 16-bit pixels: the top four bits are alpha.
    PIG_Bitmap16 sixteen;
    sixteen.Reconstruct(2, 2);
    // Full colour with zero alpha: colour alone must not keep a tile. Below, 0x1000 in one pixel
    // of four has the smallest nonzero alpha, and that is enough to keep it.
    for (int32_t i = 0; i < 4; ++i) sixteen.Bitmap_GetPixels()[i] = 0x0FFF;
    b.Bitmap_SetFromBitmap16(sixteen, nullptr, nullptr, {});
    EXPECT_EQ(TexturedTiles(b), std::vector<int32_t>{0});
    sixteen.Bitmap_GetPixels()[3] = 0x1000;
    b.Bitmap_SetFromBitmap16(sixteen, nullptr, nullptr, {});
    EXPECT_EQ(TexturedTiles(b), std::vector<int32_t>{1});
}

TEST(Bitmap, ChangedRectanglesMarkTheirTiles)
{
    BitmapManager manager;
    TilingBitmap& b = *manager.Tiling();
    const PIG_Bitmap32 picture = BitmapPicture(1000, 500, 255);
    struct Case
    {
        const char* name;
        uint32_t flags;
        std::vector<PIG_Rectangle> rects;
        std::vector<int32_t> dirty; // row-major
    };
    // Right and bottom edges are exclusive. "across tiles" covers x 200 to 599, columns 0 to 2,
    // and y 200 to 299, both rows. The rectangles in "outside and empty" only touch the picture's
    // border, so they mark nothing; "overhanging" is clipped to rows 0 to 4 and marks just the top
    // tile row.
    const Case cases[] = {
        {"empty list", 0, {}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"top-down", DRE_Texture::FLAG_FLIP, {{300, 10, 301, 11}}, {0, 1, 0, 0, 0, 0, 0, 0}},
        // Rows taken from the last up: picture row 10 lies in copy row 489, tile row 1.
        {"bottom-up", 0, {{300, 10, 301, 11}}, {0, 0, 0, 0, 0, 1, 0, 0}},
        {"across tiles", DRE_Texture::FLAG_FLIP, {{200, 200, 600, 300}}, {1, 1, 1, 0, 1, 1, 1, 0}},
        {"outside and empty",
         0,
         {{1000, 0, 1200, 10}, {-5, 0, 0, 10}, {0, 500, 10, 600}},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"overhanging", DRE_Texture::FLAG_FLIP, {{-50, -50, 5000, 5}}, {1, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases refill one bitmap of unchanged size, so this also shows that marks are
        // replaced on each call: "outside and empty" expects none right after a case that set six.
        ASSERT_EQ(b.Bitmap_SetFromBitmap(picture, &c.flags, &c.rects, {256, 256}), 1);
        std::vector<int32_t> dirty;
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t col = 0; col < 4; ++col) dirty.push_back(b.Bitmap_IsTileDirty(col, r));
        EXPECT_EQ(dirty, c.dirty);
    }

    // Only marked tiles are rewritten: a transparent picture releases just the marked tile.
    const uint32_t topDown = DRE_Texture::FLAG_FLIP;
    // Top-down order puts this pixel in tile 0. Taken from the last row up, picture row 0 would be
    // copy row 499 and fall in the second tile row.
    const std::vector<PIG_Rectangle> one = {{0, 0, 1, 1}};
    ASSERT_EQ(b.Bitmap_SetFromBitmap(BitmapPicture(1000, 500, 0), &topDown, &one, {256, 256}), 1);
    EXPECT_EQ(TexturedTiles(b), (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(Bitmap, AttachedTextureAndRelease)
{
    BitmapManager manager;
    TilingBitmap& b = *manager.Tiling();
    DRE_Texture* texture = manager.ResourceManager_GetTexture(Name("t"), 2);
    EXPECT_EQ(b.Bitmap_SetTexture(texture, {64, 32}), 1);
    EXPECT_EQ(b.Bitmap_GetTileTexture(0, 0, 0), texture);
    DRE_Geometry* quad = b.Bitmap_GetGeometry();
    // Attaching the same texture with the same size again succeeds without building a new quad.
    EXPECT_EQ(b.Bitmap_SetTexture(texture, {64, 32}), 1);
    EXPECT_EQ(b.Bitmap_GetGeometry(), quad); // left as it was
    EXPECT_EQ(b.Bitmap_GetTileTexture(1, 0, 1), nullptr);
    b.Bitmap_Release();
    EXPECT_EQ(b.Bitmap_GetSize(), (PIG_Point{0, 0}));
    EXPECT_EQ(b.Bitmap_GetColumns(), 0);
    EXPECT_EQ(b.Resource_IsReady(), 0);
    // Once released there is no grid, and asking for even the first tile yields null.
    EXPECT_EQ(b.Bitmap_GetTileTexture(0, 0, 1), nullptr);
}

} // namespace
