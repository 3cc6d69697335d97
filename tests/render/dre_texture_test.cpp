/*
 * Follows textures from pixels and files to device textures and back. The first tests work on
 * level tables, bitmaps and single compressed levels without a device. The fixture then creates a
 * device, uploads textures by asking for their view, and reads the stored bytes back through a
 * staging copy. Loading moves the main memory account and uploading the video account, both kept
 * by the device's texture manager, so these tests compare against a value read beforehand.
 * Texture_CreateFromFile and Texture_CreateFromFileInMemory answer 0 on success, whereas the
 * chain, level and view calls answer 1.
 */
#include "render/dre_texture.h"

#include "picture/jpeg_test_util.h"
#include "picture/picture_test_util.h"
#include "picture/pig_picture.h"
#include "platform/os_command_line.h"
#include "render/dre_texture_manager.h"
#include "render/dx11_resource_manager.h"
#include "render/dx11_texture.h"
#include "render_painter.h"
#include "support/dds_header.h"
#include "support/log_capture.h"

#include <png.h>
#include <zlib.h>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_dxt.h>
#pragma GCC diagnostic pop

using namespace render_test;

namespace
{
using Chain = DRE_MipMapChain;
using Level = DRE_MipMapChain::MipLevel;

MOS_StringT<24, 1> TexName(const char* text)
{
    return MOS_StringT<24, 1>(text);
}

std::vector<uint8_t> EncodePng(int32_t w, int32_t h, const std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer libpng just reports the size needed; the second call writes the file and
    // sets the size to what was used.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// RGBA bytes whose colour follows the position; alpha as given (or a gradient when negative).
std::vector<uint8_t> Picture(int32_t w, int32_t h, int alpha)
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Values wrap at 256, so column 37 has red 259 - 256 = 3. The alpha gradient rises by
            // 9 per column and passes through in-between values, which makes such a picture
            // neither opaque nor plainly cut out.
            p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 5), p[2] = uint8_t(x + y),
            p[3] = uint8_t(alpha < 0 ? x * 9 : alpha);
        }
    return rgba;
}

PIG_Bitmap32 Filled(int32_t w, int32_t h, PIG_Color::BGRA_U8 p)
{
    PIG_Bitmap32 b;
    b.Reconstruct(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) b.Bitmap_At(x, y) = p;
    return b;
}

// The blocks stb makes when each block's pixels are taken through the given column and row maps.
std::vector<uint8_t> ReferenceBlocks(const PIG_Bitmap32& bitmap, int32_t across, int32_t down, bool alpha,
                                     const std::function<int32_t(int32_t)>& column,
                                     const std::function<int32_t(int32_t)>& row)
{
    std::vector<uint8_t> out;
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx)
        {
            uint8_t block[64], dest[16];
            for (int32_t k = 0; k < 4; ++k)
                for (int32_t c = 0; c < 4; ++c)
                {
                    // The maps are applied to bitmap-wide positions, so a block that sticks out
                    // over the edge picks its missing pixels by the caller's rule.
                    const PIG_Color::BGRA_U8 p = bitmap.Bitmap_At(column(4 * bx + c), row(4 * by + k));
                    uint8_t* q = block + 16 * k + 4 * c;
                    // The bitmap stores blue first and the encoder expects red first.
                    q[0] = p.r, q[1] = p.g, q[2] = p.b, q[3] = p.a;
                }
            // With alpha a block takes 16 bytes, without it 8, and the insert below copies just
            // that part of dest.
            stb_compress_dxt_block(dest, block, alpha ? 1 : 0, STB_DXT_HIGHQUAL);
            out.insert(out.end(), dest, dest + (alpha ? 16 : 8));
        }
    return out;
}

// Since 13 is odd, the values repeat only after 256 bytes. A shifted row or block therefore shows
// up as a difference, and different seeds give different data.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + seed);
    return v;
}

// These accounts belong to the shared device and not to one texture, so other live textures may
// already be counted in them.
DRE_TextureManager* Accounts()
{
    return DRE_Device::GetStaticDevice()->Device_GetTextureManager();
}
} // namespace

// ---- level tables, first level and the texel-format table ----

TEST(TextureChain, LevelTablesFirstLevelAndFormatBytes)
{
    DRE_Texture texture(TexName("t"));
    // The chain reads the flags of its owner when it lays out levels, which is why they are
    // changed on the texture and not on the chain.
    texture.m_Flags = DRE_Texture::FLAG_POWER_OF_TWO;
    texture.Texture_AllocateMipMapChains(1);
    Chain& chain = *texture.Texture_GetChain(0);
    struct LevelCase
    {
        PIG_Point size;
        uint32_t flags;
        int32_t levels;
        PIG_Point last;
    };
    // With 0x8, 256 x 64 halves until the shorter side is 1: 64 reaches 1 after six halvings,
    // giving seven levels down to 4 x 1. With 0x4 alone, 12 x 8 ends at 3 x 2, where 3 no longer
    // halves evenly. Without either flag there is a single level.
    for (const LevelCase& c : {LevelCase{{256, 64}, 0x8, 7, {4, 1}}, LevelCase{{12, 8}, 0x4, 3, {3, 2}},
                               LevelCase{{256, 64}, 0x0, 1, {256, 64}}})
    {
        texture.m_Flags = c.flags;
        ASSERT_EQ(chain.MipMapChain_AllocateLevelsForSize(c.size), 1);
        EXPECT_EQ(chain.MipMapChain_GetLevelCount(), c.levels);
        EXPECT_EQ(chain.MipMapChain_GetLevel(c.levels - 1)->m_StorageSize, c.last);
    }

    // Default first level (levels - 1) / 4, only for coarsenable textures, kept when the owner set it.
    struct FirstCase
    {
        uint32_t flags;
        int32_t asked, first;
    };
    // 1024 x 1024 has 11 levels, so the default is (11 - 1) / 4 = 2 and the asked 0 is ignored. A
    // texture without 0x4 gets 0. An owner's 7 is kept, and an owner's 40 is cut to the last
    // level, 10.
    for (const FirstCase& c : {FirstCase{0x4 | 0x8, 0, 2}, FirstCase{0x8, 5, 0},
                               FirstCase{0x4 | 0x8 | DRE_Texture::FLAG_OWNER_FIRST_LEVEL, 7, 7},
                               FirstCase{0x4 | 0x8 | DRE_Texture::FLAG_OWNER_FIRST_LEVEL, 40, 10}})
    {
        DRE_Texture t(TexName("first"));
        t.m_Flags = c.flags;
        EXPECT_EQ(t.Texture_SetFirstLevel(0, 0), 0); // no chains
        t.Texture_AllocateMipMapChains(1);
        ASSERT_EQ(t.Texture_GetChain(0)->MipMapChain_CreateEmpty({1024, 1024}, 1), 1);
        ASSERT_EQ(t.Texture_GetChain(0)->MipMapChain_GetLevelCount(), (c.flags & 0xC) ? 11 : 1);
        EXPECT_EQ(t.Texture_SetFirstLevel(c.asked, 1), 1);
        EXPECT_EQ(t.m_FirstLevel, c.first);
        // Level 8 measures 4 x 4 and is still accepted as a first level; level 9 measures 2 x 2
        // and is not. Without 0x4 even level 8 is refused.
        EXPECT_EQ(t.Texture_IsValidFirstLevel(8), (c.flags & 0x4) ? 1 : 0);
        EXPECT_EQ(t.Texture_IsValidFirstLevel(9), 0);
    }

    struct BytesCase
    {
        int32_t format;
        PIG_Point size;
        uint64_t bytes;
    };
    // Block formats count whole 4 x 4 blocks, rounded up: 5 x 5 needs 2 x 2 blocks, hence 32 bytes
    // in format 2 with 8 per block and 64 in format 3 with 16. Even 1 x 1 takes a full block.
    // Formats 0, 1, 17 and 18 take 3, 4, 4 and 8 bytes per texel, and 19 answers 0.
    const BytesCase table[] = {{0, {4, 4}, 48},  {1, {4, 4}, 64},  {2, {4, 4}, 8},      {2, {5, 5}, 32},
                               {2, {1, 1}, 8},   {3, {5, 5}, 64},  {4, {256, 2}, 1024}, {5, {8, 8}, 32},
                               {7, {8, 8}, 32},  {9, {6, 4}, 16},  {10, {6, 4}, 32},    {12, {5, 5}, 32},
                               {16, {4, 8}, 32}, {17, {3, 2}, 24}, {18, {3, 2}, 48},    {19, {4, 4}, 0}};
    for (const BytesCase& c : table)
        EXPECT_EQ(Chain::MipMapChain_GetLevelBytes(c.format, c.size), c.bytes) << c.format << " " << c.size.x;
}

// ---- pixel operations ----

TEST(TexturePixels, NormalMapAlphaClassesPremultiplyAndEnlarge)
{
    PIG_Bitmap32 normals = Filled(2, 2, {128, 128, 255, 0});
    // The alphas 0, 10, 20 and 31 add up to 61, and a quarter of that, cut to a whole number, is
    // the 15 expected below.
    normals.Bitmap_At(1, 0).a = 10, normals.Bitmap_At(0, 1).a = 20, normals.Bitmap_At(1, 1).a = 31;
    PIG_Bitmap32 half;
    ASSERT_EQ(PIG_Bitmap32::Bitmap_HalveNormalMap(normals, &half), 1);
    EXPECT_TRUE(SamePixel(half.Bitmap_At(0, 0), Px(128, 128, 255, 15)));
    // A width of 3 cannot be split into pairs, so the halving is refused.
    PIG_Bitmap32 odd = Filled(3, 2, {0, 0, 0, 0});
    EXPECT_EQ(PIG_Bitmap32::Bitmap_HalveNormalMap(odd, &half), 0);

    struct AlphaCase
    {
        std::vector<uint8_t> alphas;
        int32_t answer, state;
    };
    // The tolerance passed below is 4: alphas of 0, 4 and 3 count as clear (state 1) and 252 as
    // opaque (2). Both ends together give 3, anything between them gives 4. An empty bitmap
    // answers 0 and leaves the state at 0.
    const AlphaCase classes[] = {
        {{0, 255}, 1, 3}, {{0, 200, 255}, 1, 4}, {{252}, 1, 2}, {{0, 4, 3}, 1, 1}, {{}, 0, 0}};
    for (const AlphaCase& c : classes)
    {
        PIG_Bitmap32 b;
        b.Reconstruct(int32_t(c.alphas.size()), c.alphas.empty() ? 0 : 1);
        for (size_t i = 0; i < c.alphas.size(); ++i) b.Bitmap_At(int32_t(i), 0) = {9, 9, 9, c.alphas[i]};
        DRE_Alpha::ALPHA_STATE state;
        EXPECT_EQ(state.AlphaState_Classify(b, 4), c.answer);
        EXPECT_EQ(state.m_Value, c.state) << c.alphas.size();
    }
    // Applying a state: 1 clears the alpha, 2 makes it opaque, 3 rounds it at 128; colours stay.
    const std::pair<int32_t, uint8_t> applied[] = {{1, 0}, {2, 255}, {3, 255}, {0, 128}, {4, 128}};
    for (const auto& [value, alpha] : applied)
    {
        SCOPED_TRACE(value);
        // An alpha of 128 sits right on the rounding limit, so state 3 turns it into 255, while 0
        // and 4 leave it as it is.
        PIG_Bitmap32 b = Filled(1, 1, {200, 100, 50, 128});
        DRE_Alpha::ALPHA_STATE state;
        state.m_Value = value;
        state.AlphaState_Apply(b);
        EXPECT_TRUE(SamePixel(b.Bitmap_At(0, 0), Px(200, 100, 50, alpha)));
    }

    PIG_Bitmap32 colours;
    colours.Reconstruct(3, 1);
    // 200 * 128 / 255 is about 100.4 and becomes 100; 100 and 50 become 50 and 25 the same way.
    // Zero alpha wipes the colour, and 255 leaves it unchanged.
    colours.Bitmap_At(0, 0) = {200, 100, 50, 128};
    colours.Bitmap_At(1, 0) = {200, 100, 50, 0};
    colours.Bitmap_At(2, 0) = {200, 100, 50, 255};
    colours.Bitmap_PremultiplyAlpha();
    EXPECT_TRUE(SamePixel(colours.Bitmap_At(0, 0), Px(100, 50, 25, 128)));
    EXPECT_TRUE(SamePixel(colours.Bitmap_At(1, 0), Px(0, 0, 0, 0)));
    EXPECT_TRUE(SamePixel(colours.Bitmap_At(2, 0), Px(200, 100, 50, 255)));

    // 3:1 blends along the doubled axis, edges clamped.
    PIG_Bitmap32 pair;
    pair.Reconstruct(2, 1);
    pair.Bitmap_At(0, 0) = {0, 0, 0, 0};
    pair.Bitmap_At(1, 0) = {100, 100, 100, 100};
    // Source and destination are the same bitmap, so this also checks that the source is not
    // overwritten while it is still being read.
    ASSERT_EQ(PIG_Bitmap32::Bitmap_Enlarge(pair, MOS_FileName(), 1, 1, &pair), 1);
    ASSERT_EQ(pair.Bitmap_GetSize(), (PIG_Point{4, 2}));
    // The inner values mix 0 and 100 as 3:1 and 1:3, giving 25 and 75. The outer two have no
    // neighbour beyond the edge and keep 0 and 100.
    const int expected[4] = {0, 25, 75, 100};
    for (int32_t x = 0; x < 4; ++x)
    {
        EXPECT_EQ(pair.Bitmap_At(x, 0).b, expected[x]);
        EXPECT_EQ(pair.Bitmap_At(x, 1).b, expected[x]);
    }
    // With neither axis asked for there is nothing to enlarge, and the call answers 0.
    EXPECT_EQ(PIG_Bitmap32::Bitmap_Enlarge(pair, MOS_FileName(), 0, 0, &pair), 0);
}

// ---- block compression ----

TEST(TextureCompression, BlocksFollowTheEdgeRuleAndMatchTheEncoder)
{
    PIG_Bitmap32 pattern;
    pattern.Reconstruct(8, 8);
    // Blue follows the column and green the row, so no two pixels are equal and a wrongly chosen
    // edge pixel changes the block.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            pattern.Bitmap_At(x, y) = {uint8_t(x * 30), uint8_t(y * 30), uint8_t(200 - x * y),
                                       uint8_t(x * 16 + y)};
    auto crop = [&](int32_t w, int32_t h)
    {
        PIG_Bitmap32 b;
        b.Reconstruct(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) b.Bitmap_At(x, y) = pattern.Bitmap_At(x, y);
        return b;
    };
    // Doubles whichever side is below 4 until both reach it: 1 x 8 goes through 2 x 8 to 4 x 8,
    // and 2 x 2 becomes 4 x 4.
    auto enlarged = [](PIG_Bitmap32 b)
    {
        while (b.Bitmap_GetWidth() < 4 || b.Bitmap_GetHeight() < 4)
            PIG_Bitmap32::Bitmap_Enlarge(b, MOS_FileName(), b.Bitmap_GetWidth() < 4, b.Bitmap_GetHeight() < 4,
                                         &b);
        return b;
    };
    struct Case
    {
        const char* what;
        PIG_Point size;
        bool alpha, clamp;
        int32_t across, down;
    };
    // The block counts are the sides divided by 4 and rounded up, so 6 x 6 needs 2 x 2 blocks and
    // 1 x 8 needs 1 x 2.
    const Case cases[] = {
        {"8x8 alpha", {8, 8}, true, false, 2, 2}, {"8x8 opaque", {8, 8}, false, false, 2, 2},
        {"6x6 clamp", {6, 6}, true, true, 2, 2},  {"6x6 wrap", {6, 6}, true, false, 2, 2},
        {"2x2 clamp", {2, 2}, false, true, 1, 1}, {"2x2 wrap", {2, 2}, false, false, 1, 1},
        {"1x8 wrap", {1, 8}, false, false, 1, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Level level;
        level.m_StorageSize = c.size;
        level.m_Bitmap = std::make_unique<PIG_Bitmap32>(crop(c.size.x, c.size.y));
        ASSERT_EQ(level.MipMapLevel_Compress(c.alpha, c.clamp, 1), 1);
        // The last argument asks for the source bitmap to be released once the blocks exist.
        EXPECT_FALSE(level.m_Bitmap);
        ASSERT_TRUE(level.m_Data);
        EXPECT_EQ(level.m_Data->size(), size_t(c.across * c.down * (c.alpha ? 16 : 8)));
        // The edge maps use the size before enlarging, although the pixels come from the enlarged
        // bitmap. For 2 x 2, columns 2 and 3 therefore read enlarged column 1 with clamp, and
        // columns 0 and 1 with wrap.
        const int32_t w = c.size.x, h = c.size.y;
        auto column = [&](int32_t x) { return x < w ? x : c.clamp ? w - 1 : x % w; };
        auto row = [&](int32_t y) { return y < h ? y : c.clamp ? h - 1 : y % h; };
        EXPECT_EQ(*level.m_Data,
                  ReferenceBlocks(enlarged(crop(w, h)), c.across, c.down, c.alpha, column, row));
    }
    // 6 x 6: columns and rows 6 and 7 come from 5 and 5 with clamp, 0 and 1 with wrap.
    {
        Level clamp, wrap;
        clamp.m_StorageSize = wrap.m_StorageSize = {6, 6};
        clamp.m_Bitmap = std::make_unique<PIG_Bitmap32>(crop(6, 6));
        wrap.m_Bitmap = std::make_unique<PIG_Bitmap32>(crop(6, 6));
        // Release is 0 here, as the bitmap is needed again for the second compression further
        // down.
        clamp.MipMapLevel_Compress(1, 1, 0);
        wrap.MipMapLevel_Compress(1, 0, 0);
        EXPECT_NE(*clamp.m_Data, *wrap.m_Data);
        // Remembers the address of the byte array, so that the later comparison shows reuse of the
        // array and not merely equal contents.
        const std::vector<uint8_t>* first = clamp.m_Data.get();
        clamp.MipMapLevel_Compress(1, 1, 0); // compressed again: the same array
        EXPECT_EQ(clamp.m_Data.get(), first);
    }

    // Bytes (B 10, G 20, R 30, A 40) reach the encoder as (30, 20, 10, 40).
    Level uniform;
    uniform.m_StorageSize = {4, 4};
    uniform.m_Bitmap = std::make_unique<PIG_Bitmap32>(Filled(4, 4, {10, 20, 30, 40}));
    ASSERT_EQ(uniform.MipMapLevel_Compress(1, 0, 1), 1);
    uint8_t block[64], dest[16];
    for (int i = 0; i < 16; ++i)
        block[4 * i] = 30, block[4 * i + 1] = 20, block[4 * i + 2] = 10, block[4 * i + 3] = 40;
    stb_compress_dxt_block(dest, block, 1, STB_DXT_HIGHQUAL);
    EXPECT_EQ(*uniform.m_Data, std::vector<uint8_t>(dest, dest + 16));

    // An empty bitmap is refused and, with release, deleted; no block data is made.
    Level empty;
    empty.m_StorageSize = {4, 4};
    empty.m_Bitmap = std::make_unique<PIG_Bitmap32>();
    EXPECT_EQ(empty.MipMapLevel_Compress(0, 0, 1), 0);
    EXPECT_FALSE(empty.m_Bitmap);
    EXPECT_FALSE(empty.m_Data);
}

// ---- creation, upload and accounts on the device ----

class TextureDevice : public DeviceTest
{
protected:
    // The base set-up has to run before Create, which makes the device that the tests and Accounts
    // use. The error picture is a static setting; turning it off lets a failed load show as a
    // failure instead of a substitute picture.
    void SetUp() override
    {
        DeviceTest::SetUp();
        Create();
        Chain::MipMapChain_SetErrorPictureWanted(0);
    }

    // Mode 1 looks the name up first, so a test that repeats a name gets the earlier texture back
    // with its old contents. The cast relies on the device's own manager building DX11 textures.
    DX11_Texture* Make(const char* name)
    {
        // The manager keeps it: nothing collects garbage during a test.
        return static_cast<DX11_Texture*>(
            m_Device->Device_GetResourceManager()->ResourceManager_GetTexture(TexName(name), 1));
    }

    // The stored bytes of one level of a device texture.
    std::vector<uint8_t> ReadLevel(Texture2D* texture, uint32_t subresource)
    {
        Texture2DDesc d;
        texture->GetDesc(&d);
        // The CPU cannot map a default texture for reading, so a staging twin is described
        // instead. A staging texture may have no bind flags, and clearing the misc flags drops
        // those that make no sense for a plain copy.
        d.usage = Usage::Staging, d.bindFlags = 0, d.cpuAccessFlags = CpuAccess::Read, d.miscFlags = 0;
        Ref<Texture2D> staging;
        EXPECT_EQ(m_Device->GetDeviceD3D()->CreateTexture2D(d, staging.put()), Result::Ok);
        if (!staging) return {};
        DeviceContext* context = m_Device->GetContextD3D();
        // Both textures have the same size, format and level count, as CopyResource demands, so a
        // subresource index means the same level in each.
        context->CopyResource(staging.get(), texture);
        MappedSubresource mapped;
        EXPECT_EQ(context->Map(staging.get(), subresource, MapKind::Read, 0, &mapped), Result::Ok);
        const auto* bytes = static_cast<const uint8_t*>(mapped.data);
        // The bytes are copied out before Unmap, after which the mapped pointer is no longer
        // valid. The whole depth pitch is taken, so padding at the end of rows would show up in
        // the comparison.
        std::vector<uint8_t> out(bytes, bytes + mapped.depthPitch);
        context->Unmap(staging.get(), subresource);
        return out;
    }

    TempFolder m_Folder;
};

TEST_F(TextureDevice, LevelsOfEveryWidthReadBackAsUploaded)
{
    struct Kind
    {
        int32_t texel;
        Format device;
        bool bitmap;
    };
    // Format 1 is uploaded from a bitmap and the others from a byte array, so both sources of a
    // level are covered.
    const Kind kinds[] = {{1, Format::B8G8R8A8_UNORM, true},
                          {2, Format::BC1_UNORM, false},
                          {3, Format::BC2_UNORM, false},
                          {4, Format::BC3_UNORM, false},
                          {17, Format::R8G8B8A8_UNORM, false}};
    int n = 0;
    for (const Kind& k : kinds)
        for (int32_t w : {1, 2, 3, 4, 5, 256})
        {
            SCOPED_TRACE(testing::Message() << "format " << k.texel << " width " << w);
            DX11_Texture* t = Make(("w" + std::to_string(n++)).c_str());
            t->Texture_AllocateMipMapChains(1);
            Chain& chain = *t->Texture_GetChain(0);
            ASSERT_EQ(chain.MipMapChain_CreateEmpty({w, 6}, k.texel), 1);
            Level& level = *chain.MipMapChain_GetLevel(0);
            std::vector<uint8_t> expected;
            if (k.bitmap)
            {
                level.m_Bitmap = std::make_unique<PIG_Bitmap32>();
                level.m_Bitmap->Reconstruct(w, 6);
                // Six rows of four bytes per pixel make 24 bytes for each column.
                expected = Bytes(size_t(w) * 24, uint8_t(w));
                std::memcpy(static_cast<void*>(level.m_Bitmap->Bitmap_GetPixels()), expected.data(),
                            expected.size());
            }
            else
            {
                expected = Bytes(size_t(Chain::MipMapChain_GetLevelBytes(k.texel, {w, 6})), uint8_t(w));
                level.m_Data = std::make_unique<std::vector<uint8_t>>(expected);
            }
            // Asking for the view is what creates the device texture, so m_Texture is not read
            // before this call.
            ASSERT_EQ(t->Texture_HasView(), 1);
            EXPECT_EQ(t->m_Format, int32_t(k.device));
            EXPECT_EQ(ReadLevel(t->m_Texture.get(), 0), expected);
        }
}

TEST_F(TextureDevice, FirstUsedLevelChoosesTheDeviceLevels)
{
    struct Case
    {
        PIG_Point size;
        uint32_t flags;
        int32_t levels, first, deviceLevels;
        PIG_Point deviceSize;
        int32_t sourceOfTop;
    };
    // From 512 x 512 with first level 2, the device gets 10 - 2 = 8 levels and a top of 512 / 4 =
    // 128. In the second row, 5 lies beyond the last of three levels, so the last one, 1 x 1, is
    // used alone.
    const Case cases[] = {{{512, 512}, 0x4 | 0x8, 10, 2, 8, {128, 128}, 2},
                          {{4, 4}, 0x4 | 0x8, 3, 5, 1, {1, 1}, 2}};
    for (const Case& c : cases)
    {
        DX11_Texture* t = Make(("first" + std::to_string(c.first)).c_str());
        t->m_Flags = c.flags;
        t->Texture_AllocateMipMapChains(1);
        Chain& chain = *t->Texture_GetChain(0);
        ASSERT_EQ(chain.MipMapChain_CreateEmpty(c.size, 1), 1);
        ASSERT_EQ(chain.MipMapChain_GetLevelCount(), c.levels);
        for (int32_t i = 0; i < c.levels; ++i)
        {
            Level& level = *chain.MipMapChain_GetLevel(i);
            // Blue is the first byte of a pixel and holds 20 times the level number, so reading 40
            // from the device's top level identifies source level 2.
            level.m_Bitmap = std::make_unique<PIG_Bitmap32>(
                Filled(level.m_StorageSize.x, level.m_StorageSize.y, {uint8_t(i * 20), 0, 0, 255}));
        }
        // Written straight into the field, without the limit Texture_SetFirstLevel applies, so the
        // upload itself has to cope with 5.
        t->m_FirstLevel = uint8_t(c.first);
        ASSERT_EQ(t->Texture_HasView(), 1);
        Texture2DDesc d;
        t->m_Texture->GetDesc(&d);
        EXPECT_EQ(int32_t(d.mipLevels), c.deviceLevels);
        EXPECT_EQ(PIG_Point({int32_t(d.width), int32_t(d.height)}), c.deviceSize);
        EXPECT_EQ(ReadLevel(t->m_Texture.get(), 0).at(0), c.sourceOfTop * 20);
        // Video memory from the first level on.
        EXPECT_EQ(t->m_VideoBytes, t->Texture_ComputeBytes(c.first));
    }
}

TEST_F(TextureDevice, EncodedAlphaSurvivesUploadAsBC3AndFileBC2StaysBC2)
{
    PIG_Bitmap32 gradient;
    gradient.Reconstruct(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) gradient.Bitmap_At(x, y) = {90, 60, 30, uint8_t(x * 32 + y)};
    // Pixels encoded here end up as BC3 for both texel formats, because the encoder produces that
    // kind of block. Format 3 stays BC2 when its blocks come ready-made from a file.
    for (int32_t kind : {3, 4})
    {
        SCOPED_TRACE(kind);
        DX11_Texture* t = Make(kind == 3 ? "kind3" : "kind4");
        t->Texture_AllocateMipMapChains(1);
        Chain& chain = *t->Texture_GetChain(0);
        ASSERT_EQ(chain.MipMapChain_CreateEmpty({8, 8}, kind), 1);
        chain.MipMapChain_GetLevel(0)->m_Bitmap = std::make_unique<PIG_Bitmap32>(gradient);
        ASSERT_EQ(chain.MipMapChain_Encode(), 1);
        ASSERT_EQ(t->Texture_HasView(), 1);
        EXPECT_EQ(t->m_Format, int32_t(Format::BC3_UNORM));
        const std::vector<uint8_t> blocks = ReadLevel(t->m_Texture.get(), 0);
        EXPECT_EQ(blocks, *chain.MipMapChain_GetLevel(0)->m_Data);
        std::vector<PIG_Color::BGRA_U8> decoded(64);
        PIG_PictureDDS::DecompressDXT4orDXT5(false, blocks.data(), 8, 8, 1, decoded.data());
        // Each block stores two end values and picks among steps between them, so alpha comes back
        // close to the source but not exact; 8 is the accepted distance.
        for (int32_t i = 0; i < 64; ++i)
            EXPECT_NEAR(decoded[size_t(i)].a, gradient.Bitmap_At(i % 8, i / 8).a, 8) << i;
    }

    // A DXT3 file: its blocks go up as BC2, level by level, narrow levels included.
    std::vector<uint8_t> file = dds_test::DdsHeader(8, 8, "DXT3", 0, false, 4);
    // 8 x 8 takes four blocks of 16 bytes, and 4 x 4, 2 x 2 and 1 x 1 take one each, 112 bytes in
    // all.
    const std::vector<uint8_t> texels = Bytes((4 + 1 + 1 + 1) * 16, 3);
    file.insert(file.end(), texels.begin(), texels.end());
    DX11_Texture* t = Make("bc2");
    const uint32_t flags = 0;
    ASSERT_EQ(t->Texture_CreateFromFileInMemory(m_Folder.Name("bc2.dds"), file, 0, &flags), 0);
    ASSERT_EQ(t->Texture_HasView(), 1);
    EXPECT_EQ(t->m_Format, int32_t(Format::BC2_UNORM));
    // Level i occupies the bytes from starts[i] up to starts[i + 1]; the fifth entry closes the
    // last level.
    const size_t starts[5] = {0, 64, 80, 96, 112};
    for (uint32_t level = 0; level < 4; ++level)
        EXPECT_EQ(ReadLevel(t->m_Texture.get(), level),
                  std::vector<uint8_t>(texels.begin() + ptrdiff_t(starts[level]),
                                       texels.begin() + ptrdiff_t(starts[level + 1])))
            << level;
}

TEST_F(TextureDevice, DecodedAndRawRoadsFromFiles)
{
    // 300 x 200 PNG, flags 0x8 | 0x4: padded to 512 x 256 by repeating the edges.
    m_Folder.Write("wide.png", EncodePng(300, 200, Picture(300, 200, 255)));
    DX11_Texture* png = Make("wide");
    const uint32_t flags = 0x8 | 0x4;
    // Read before loading, so that the rise can be compared with the bytes the texture says it
    // holds.
    const uint64_t before = Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES);
    ASSERT_EQ(png->Texture_CreateFromFile(m_Folder.Name("wide.png"), &flags, -1), 0);
    const Chain& chain = *png->Texture_GetChain(0);
    EXPECT_EQ(png->Texture_GetSourceFormat(), 2);
    EXPECT_TRUE(png->m_Flags & DRE_Texture::FLAG_LOADED);
    EXPECT_TRUE(png->m_Flags & DRE_Texture::FLAG_CLAMP);
    EXPECT_EQ(chain.m_StorageSize, (PIG_Point{512, 256}));
    EXPECT_EQ(chain.m_PictureSize, (PIG_Point{300, 200}));
    // The factors give the part of the padded storage the picture covers: 300 / 512 and 200 / 256.
    EXPECT_EQ(chain.m_Factor.x, 0.5859375f);
    EXPECT_EQ(chain.m_Factor.y, 0.78125f);
    EXPECT_EQ(chain.m_Factor.z, 1.0f);
    // From 512 x 256, eight halvings lead to 2 x 1, where the shorter side ends the table.
    EXPECT_EQ(chain.MipMapChain_GetLevelCount(), 9);
    EXPECT_EQ(chain.MipMapChain_GetLevel(8)->m_StorageSize, (PIG_Point{2, 1}));
    EXPECT_EQ(chain.m_TexelFormat, 0);
    const PIG_Bitmap32& top = *chain.MipMapChain_GetLevel(0)->m_Bitmap;
    // Column 450 lies in the padding and repeats column 299, the last of the picture; below, row
    // 255 repeats row 199 in the same way.
    EXPECT_TRUE(SamePixel(top.Bitmap_At(450, 100), top.Bitmap_At(299, 100)));
    EXPECT_TRUE(SamePixel(top.Bitmap_At(120, 255), top.Bitmap_At(120, 199)));
    // At (10, 20) the source has red 70, green 100 and blue 30; the expected pixel is written blue
    // first.
    EXPECT_TRUE(SamePixel(top.Bitmap_At(10, 20), Px(uint8_t(30), uint8_t(100), uint8_t(70))));
    // The name kept is "wide", without folder and extension.
    EXPECT_EQ(png->m_SourceName.StringMemory_GetLength(), 4);
    // The main account rises by the texture's bytes, and the video account with the device texture.
    EXPECT_EQ(png->m_MainBytes, png->Texture_ComputeBytes(0));
    EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES), before + png->m_MainBytes);
    const uint64_t video = Accounts()->TextureManager_GetBytes(DRE_TextureManager::VIDEO_BYTES);
    ASSERT_EQ(png->Texture_HasView(), 1);
    EXPECT_GT(png->m_VideoBytes, 0u);
    EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::VIDEO_BYTES),
              video + png->m_VideoBytes);
    // Dropping the device objects gives back the video bytes alone. The levels in main memory stay
    // counted until Texture_Reset.
    png->Resource_ReleaseDeviceObjects();
    EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::VIDEO_BYTES), video);
    png->Texture_Reset();
    EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES), before);

    // A JPEG source is opaque and compressed.
    JpegOptions options;
    m_Folder.Write("photo.jpg", EncodeJpeg(16, 16, SmoothPicture(16, 16, 3), options));
    DX11_Texture* jpeg = Make("photo");
    const uint32_t none = 0;
    // The name has no extension, so the loader has to find photo.jpg by trying the types it knows.
    ASSERT_EQ(jpeg->Texture_CreateFromFile(m_Folder.Name("photo"), &none, -1), 0);
    EXPECT_EQ(jpeg->Texture_GetSourceFormat(), 3);
    EXPECT_TRUE(jpeg->m_Flags & DRE_Texture::FLAG_OPAQUE);
    EXPECT_EQ(jpeg->Texture_GetChain(0)->m_TexelFormat, 2);
    // 16 x 16 pixels are 16 blocks of 8 bytes each, as the opaque format 2 needs no alpha part.
    EXPECT_EQ(jpeg->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_Data->size(), 16u * 8u);

    // A DDS file named without extension goes up raw, levels as stored.
    std::vector<uint8_t> dds = dds_test::DdsHeader(8, 8, "DXT1", 0, false, 4);
    const std::vector<uint8_t> texels = Bytes(4 * 8 + 8 + 8 + 8, 1);
    dds.insert(dds.end(), texels.begin(), texels.end());
    m_Folder.Write("stone.dds", dds);
    DX11_Texture* raw = Make("stone");
    ASSERT_EQ(raw->Texture_CreateFromFile(m_Folder.Name("stone"), &none, -1), 0);
    EXPECT_EQ(raw->Texture_GetSourceFormat(), 0);
    EXPECT_TRUE(raw->m_Flags & DRE_Texture::FLAG_RAW);
    ASSERT_EQ(raw->Texture_GetChain(0)->MipMapChain_GetLevelCount(), 4);
    // Level 0 takes four blocks of 8 bytes, so level 1 starts at byte 32.
    EXPECT_EQ(*raw->Texture_GetChain(0)->MipMapChain_GetLevel(1)->m_Data,
              std::vector<uint8_t>(texels.begin() + 32, texels.begin() + 40));

    // A cube of six equal faces gives six chains.
    std::vector<uint8_t> cube = dds_test::DdsHeader(4, 4, "DXT1", 0, true, 1);
    const std::vector<uint8_t> faces = Bytes(6 * 8, 5);
    cube.insert(cube.end(), faces.begin(), faces.end());
    DX11_Texture* sky = Make("sky");
    ASSERT_EQ(sky->Texture_CreateFromFileInMemory(m_Folder.Name("sky.dds"), cube, 0, &none), 0);
    EXPECT_EQ(sky->Texture_GetChainCount(), 6);
    EXPECT_TRUE(sky->m_Flags & DRE_Texture::FLAG_CUBE);
    // Faces follow each other in the file, 8 bytes apiece, so the sixth starts at 5 * 8 = 40.
    EXPECT_EQ(*sky->Texture_GetChain(5)->MipMapChain_GetLevel(0)->m_Data,
              std::vector<uint8_t>(faces.begin() + 40, faces.end()));
    ASSERT_EQ(sky->Texture_HasView(), 1);
    EXPECT_TRUE(sky->m_CubeTexture);
}

TEST_F(TextureDevice, CallersFlagsDecideLevelsAndFormats)
{
    m_Folder.Write("leaf.png", EncodePng(64, 32, Picture(64, 32, -1)));
    struct Case
    {
        const char* caller;
        uint32_t flags;
        int32_t levels, format;
        bool clamp;
        int32_t alpha;
    };
    // In these rows 0x4 brings the clamp flag, 0x8 the full table of six levels, and adding 0x2
    // turns the pixels into format 4 blocks. With 0x80 there is one level in format 0, which has
    // no alpha, and the alpha state becomes 2 although the file holds a gradient.
    const Case cases[] = {{"material", 0x8 | 0x1 | 0x4, 6, 1, true, 4},
                          {"asset", 0xF, 6, 4, true, 4},
                          {"particle", 0x8, 6, 1, false, 4},
                          {"environment", 0x80, 1, 0, false, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caller);
        DX11_Texture* t = Make(c.caller);
        ASSERT_EQ(t->Texture_CreateFromFile(m_Folder.Name("leaf.png"), &c.flags, -1), 0);
        const Chain& chain = *t->Texture_GetChain(0);
        EXPECT_EQ(chain.MipMapChain_GetLevelCount(), c.levels);
        EXPECT_EQ(chain.m_TexelFormat, c.format);
        EXPECT_EQ((t->m_Flags & DRE_Texture::FLAG_CLAMP) != 0, c.clamp);
        EXPECT_EQ(t->Texture_GetAlphaState().m_Value, c.alpha);
        EXPECT_EQ(t->Texture_HasView(), 1);
    }
}

TEST_F(TextureDevice, FailuresAreLoggedAndKeepNothing)
{
    LogCapture log;
    const uint32_t none = 0;
    const uint64_t before = Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES);

    DX11_Texture* t = Make("odd");
    // Source format 2 is the number a PNG file reports; the in-memory call refuses it whatever the
    // bytes are.
    EXPECT_EQ(t->Texture_CreateFromFileInMemory(m_Folder.Name("odd.png"), {1, 2, 3}, 2, &none), 1);
    EXPECT_TRUE(
        HasLine(log, "[WARN]  DRE_Texture::Texture_CreateFromFileInMemory() - unsupported file format: 2"));
    EXPECT_EQ(t->Texture_CreateFromFile(m_Folder.Name("missing.png"), &none, -1), 1);
    EXPECT_EQ(t->Texture_CreateEmpty(&none), 0);
    EXPECT_EQ(t->Texture_GetChainCount(), 0);
    EXPECT_FALSE(t->m_Flags & DRE_Texture::FLAG_LOADED);

    // The error picture only with "-donottell" and without "-noerrortexture".
    OS_CommandLine plain, quiet;
    quiet.CommandLine_AddParameter(u"-noerrortexture", u"");
    EXPECT_EQ(Chain::MipMapChain_DecideErrorPicture(&plain, 1), 1);
    EXPECT_EQ(Chain::MipMapChain_DecideErrorPicture(&quiet, 1), 0);
    EXPECT_EQ(Chain::MipMapChain_DecideErrorPicture(&plain, 0), 0);
    // The kind of source sits in the flags from bit 8 upwards and is set by hand, since no loading
    // call runs here to do it.
    t->m_Flags = uint32_t(DRE_Texture::SOURCE_BITMAP) << 8;
    t->Texture_AllocateMipMapChains(1);
    EXPECT_EQ(t->Texture_GetChain(0)->MipMapChain_CreateFromBitmap(PIG_Bitmap32()), 0);
    // The same empty bitmap that failed above now succeeds with a white 16 x 16 picture, and the
    // texture is flagged as showing a substitute.
    Chain::MipMapChain_SetErrorPictureWanted(1);
    ASSERT_EQ(t->Texture_GetChain(0)->MipMapChain_CreateFromBitmap(PIG_Bitmap32()), 1);
    // Switched off again at once, as the setting is shared by all chains.
    Chain::MipMapChain_SetErrorPictureWanted(0);
    EXPECT_TRUE(t->m_Flags & DRE_Texture::FLAG_ERROR_PICTURE);
    const PIG_Bitmap32& white = *t->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_Bitmap;
    EXPECT_EQ(white.Bitmap_GetSize(), (PIG_Point{16, 16}));
    EXPECT_TRUE(SamePixel(white.Bitmap_At(15, 15), Px(255, 255, 255, 255)));
    t->Texture_Reset();

    // Device texts: a level too wide for the device, and data in a format raw data cannot have.
    DX11_Texture* wide = Make("wide");
    wide->Texture_AllocateMipMapChains(1);
    // Direct3D 11 allows at most 16384 texels a side, so the chain can be laid out in memory while
    // the device refuses the texture.
    wide->Texture_GetChain(0)->MipMapChain_CreateEmpty({20000, 4}, 1);
    EXPECT_EQ(wide->Texture_HasView(), 0);
    EXPECT_TRUE(
        HasLine(log, "[ERROR] DX11_Texture::Texture_CreateTexture() - texture creation failed for: wide"));
    DX11_Texture* odd = Make("strange");
    odd->Texture_AllocateMipMapChains(1);
    odd->Texture_GetChain(0)->MipMapChain_CreateEmpty({4, 4}, 1);
    // Format 1 normally holds a bitmap; giving the level a byte array instead sends it down the
    // raw path, which has no case for this format. The 87 in the message is the DXGI number of
    // B8G8R8A8_UNORM.
    odd->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_Data = std::make_unique<std::vector<uint8_t>>(64);
    odd->Texture_HasView();
    EXPECT_TRUE(HasLine(
        log, "[ERROR] DX11_Texture::Texture_CreateTexture() - strange - unhandled texture format: 87"));
    EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES), before);
}

TEST_F(TextureDevice, HostileFilesAreRefused)
{
    LogCapture log;
    const uint32_t none = 0;
    // The header declares whatever the caller asks for, while bytes sets separately how much data
    // really follows, so the two can disagree.
    auto dds = [](uint32_t w, uint32_t h, const char* code, bool cube, uint32_t mips, size_t bytes)
    {
        std::vector<uint8_t> f = dds_test::DdsHeader(w, h, code, 0, cube, mips);
        const std::vector<uint8_t> texels = Bytes(bytes, 7);
        f.insert(f.end(), texels.begin(), texels.end());
        return f;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
        const char* logged;
    };
    // The reader refuses what its header check sees; the level tables refuse the rest.
    const Case cases[] = {
        {"huge", dds(65535, 65535, "DXT1", false, 1, 64), "Invalid texture level: "},
        {"five faces", dds(4, 4, "DXT1", true, 1, 5 * 8), "Could not read all the requested data: "},
        {"short levels", dds(8, 8, "DXT1", false, 4, 40), "raw data shorter than its levels: 40 of 56 bytes"},
        {"many levels", dds(8, 8, "DXT1", false, 9, 4096), "unusable level table: 8 x 8, 9 levels"},
        {"uneven cube", dds(4, 4, "DXT1", true, 1, 6 * 8 + 5), "cube data is not six equal faces: 53"},
        {"short faces", dds(8, 8, "DXT1", true, 4, 6 * 40),
         "raw data shorter than its levels: 40 of 56 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DX11_Texture* t = Make(c.what);
        EXPECT_EQ(t->Texture_CreateFromFileInMemory(m_Folder.Name("bad.dds"), c.file, 0, &none), 1);
        EXPECT_TRUE(HasLine(log, c.logged));
        EXPECT_EQ(t->Texture_GetChainCount(), 0);
        EXPECT_EQ(t->m_MainBytes, 0u);
        // Through the file road the raw failure is decoded instead, which fails or builds a sound chain.
        m_Folder.Write("bad.dds", c.file);
        // Either outcome is accepted, but a load that reports success must also give a texture the
        // device takes.
        if (t->Texture_CreateFromFile(m_Folder.Name("bad.dds"), &none, -1) == 0)
        {
            EXPECT_EQ(t->Texture_HasView(), 1);
        }
    }

    // A PNG declaring 65535 x 65535 pixels.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
                                'R',  0,   0,   0xFF, 0xFF, 0,    0,    0xFF, 0xFF, 8, 6, 0,  0,   0};
    // The checksum covers the chunk type and its 13 data bytes, 17 in all, starting after the
    // 8-byte signature and the 4-byte length. It has to be right, or the file would be refused for
    // its checksum and not for its size.
    const uLong crc = crc32(0, png.data() + 12, 17);
    // PNG stores numbers with the highest byte first.
    for (int i = 3; i >= 0; --i) png.push_back(uint8_t(crc >> (8 * i)));
    png.insert(png.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    m_Folder.Write("huge.png", png);
    DX11_Texture* t = Make("huge png");
    EXPECT_EQ(t->Texture_CreateFromFile(m_Folder.Name("huge.png"), &none, -1), 1);
    EXPECT_EQ(t->Texture_GetChainCount(), 0);
}

TEST_F(TextureDevice, CoarseningDropsTopLevelsAndReaccounts)
{
    m_Folder.Write("leaf.png", EncodePng(64, 32, Picture(64, 32, -1)));
    const uint64_t before = Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES);
    struct Case
    {
        uint32_t flags;
        uint64_t freed;
        int32_t levels;
    };
    // Each drop answers the old top level's bytes less the new top level's: 8192 - 2048, 2048 - 512.
    for (const Case& c : {Case{0x8 | 0x4, 7680, 4}, Case{0x8, 0, 6}, Case{0x4, 0, 6}})
    {
        SCOPED_TRACE(c.flags);
        DX11_Texture* t = Make(("coarse" + std::to_string(c.flags)).c_str());
        ASSERT_EQ(t->Texture_CreateFromFile(m_Folder.Name("leaf.png"), &c.flags, -1), 0);
        EXPECT_EQ(t->Resource_Prepare(), 1); // memory changed: out of date, then made
        ASSERT_TRUE(t->m_Texture);
        EXPECT_EQ(t->Texture_Coarsen(4, 1), c.freed);
        EXPECT_EQ(t->Texture_GetChain(0)->MipMapChain_GetLevelCount(), c.levels);
        // Two levels went in one call, yet the count rises by one: it counts coarsenings, not
        // levels.
        EXPECT_EQ(t->m_CoarseningCount, c.freed ? 1 : 0);
        // Asking to drop a level from a table that has just c.levels of them answers 0, so the
        // table keeps its length.
        EXPECT_EQ(t->Texture_GetChain(0)->MipMapChain_DropTopLevel(c.levels), 0u);
        EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES),
                  before + t->m_MainBytes);
        // The texture's own figure is checked against a fresh sum over its levels, so a drop that
        // forgot to correct it would show here.
        EXPECT_EQ(t->m_MainBytes, t->Texture_ComputeBytes(0));
        // The device texture follows at the next use: 16 x 8 after two drops.
        ASSERT_EQ(t->Texture_HasView(), 1);
        Texture2DDesc d;
        t->m_Texture->GetDesc(&d);
        EXPECT_EQ(int32_t(d.width), c.freed ? 16 : 64);
        // Gives the bytes back before the next case, whose comparison again starts from before.
        t->Texture_Reset();
    }
    EXPECT_EQ(Accounts()->TextureManager_GetBytes(DRE_TextureManager::MAIN_BYTES), before);
}
