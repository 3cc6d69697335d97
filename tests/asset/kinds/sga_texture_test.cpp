// Texture assets loaded in data jobs on a render device: the formats and the envelope, GPU containers
// complete after the first step, pictures made into textures on first use with their size, key and
// flags, and files that fail.
#include "asset/kinds/sga_texture.h"

#include "asset/asset_data_job.h"
#include "base/os_string_conversion.h"
#include "asset/kinds/texture_test_world.h"
#include "base/mat_rng_uniform.h"
#include "render/dre_texture.h"

namespace
{
namespace fs = std::filesystem;

// Runs the data job directly on a file in the test's folder, without a server or the asset
// manager's requests. An asset is an ordinary local object here, filled in by Load.
class TextureLoading : public TextureWorld
{
protected:
    // Writes the file and loads a texture asset from it; the data job's result.
    int32_t Load(SGA_Texture& asset, const std::string& file, const std::vector<uint8_t>& bytes,
                 uint32_t flags = 0)
    {
        // The stream is a temporary, so it's closed and flushed at the end of this statement,
        // before the job opens the file.
        std::ofstream(m_Folder / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The bare name goes here and the full path into the remote file's local name below. Log
        // lines such as "decryption failed: x.pngc" show the bare one.
        asset.m_FileName = MOS_StringTemp(OS_ToTemp(fs::path(file).u16string()));
        asset.m_Compression = SGA_Asset::ASSET_COMPRESSION::NONE;
        asset.m_RequestFlags = flags;
        asset.m_RemoteFile.localFile = MOS_MakeFileName(OS_ToTemp((m_Folder / file).u16string()));
        return m_Jobs.Run(asset, m_Clock, 30);
    }
    // A PNG texture of the picture, loaded.
    SGA_Texture::Data* LoadPicture(SGA_Texture& asset, int32_t format, const std::vector<uint8_t>& bytes)
    {
        // The ending must suit the encoded bytes, since the format is derived from the file name:
        // 1 is TGA, 2 is PNG, and other values are written as JPEG.
        const char* name = format == 1 ? "p.tga" : format == 2 ? "p.png" : "p.jpg";
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that has one.
        EXPECT_EQ(Load(asset, name, bytes), SGA_AssetDataLoader::ADR_LOADED);
        return asset.Texture_GetData();
    }
    bool Warned(const std::string& text) const { return HasLine(m_Log, text); }

    // Declared before m_Jobs, which is constructed with it; members are initialised in the order
    // of declaration.
    SGA_AssetDataLoader m_Loader{MOS_StringT<24, 1>("SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f};
    AssetDataJobRunner m_Jobs{m_Loader};
};

PIG_Color::BGRA_U8 TexturePatternPixel(int32_t x, int32_t y)
{
    // Pixel (7, 3) gives 7, 3, 4 and 255. Below 256 in both directions no two pixels are equal, so
    // a shifted or mirrored picture is noticed.
    return {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
}
} // namespace

TEST_F(TextureLoading, FormatsByExtensionWithAndWithoutEnvelope)
{
    const std::vector<uint8_t> png = TextureTestOpaquePicture(2, 8, 8);
    const std::vector<uint8_t> tga = TextureTestOpaquePicture(1, 8, 8);
    // A trailing c on a known ending asks for an envelope: "pngc" is PNG in one, "png" is plain.
    // "e.c" has nothing left before the c and "xyz" is unknown, so both get format 7 and fail to
    // load even though their bytes are a valid PNG.
    const struct
    {
        const char* file;
        std::vector<uint8_t> bytes;
        int32_t format;
        bool enveloped;
        bool loads;
        bool bitmap;
    } cases[] = {
        {"a.pngc", TextureTestEnvelope(png), 2, true, true, true},
        {"b.png", png, 2, false, true, true},
        {"c.tgac", TextureTestEnvelope(tga), 1, true, true, true},
        {"d.ddsc", TextureTestEnvelope(TextureTestDds()), 0, true, true, false},
        {"e.c", png, 7, false, false, false},
        {"f.xyz", png, 7, false, false, false},
        {"g.png", TextureTestEnvelope(png), 2, false, true, true}, // a plain name may still be enveloped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Starts as the opposite of the expected answer, so the check fails if the function leaves
        // it untouched.
        bool enveloped = !c.enveloped;
        EXPECT_EQ(SGA_Texture::Data::Data_GetPictureFormat(MOS_FileName(c.file), enveloped), c.format);
        EXPECT_EQ(enveloped, c.enveloped);
        SGA_Texture asset;
        const int32_t result = Load(asset, c.file, c.bytes);
        EXPECT_EQ(result, c.loads ? SGA_AssetDataLoader::ADR_LOADED : SGA_AssetDataLoader::ADR_CORRUPTED);
        SGA_Texture::Data* data = asset.Texture_GetData();
        ASSERT_EQ(data != nullptr, c.loads);
        // Cases that are meant to fail have no data to look at.
        if (!data) continue;
        EXPECT_EQ(data->Data_GetFormat(), c.format);
        // The flag follows the name, not the content: g.png lies in an envelope, yet its flag
        // stays clear.
        EXPECT_EQ(data->Data_GetFlags() & SGA_Texture::Data::FLAG_ENVELOPED, c.enveloped ? 1u : 0u);
        // A DDS container goes straight to a texture and has no bitmap; the pictures keep theirs
        // until first use.
        EXPECT_EQ(data->Data_GetBitmap() != nullptr, c.bitmap);
    }
}

TEST_F(TextureLoading, ABrokenEnvelopeDeletesOnlyTheDownloadCopy)
{
    const std::vector<uint8_t> garbage = {'P', 'K', 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}; // no envelope
    for (bool local : {false, true})
    {
        SCOPED_TRACE(local ? "local" : "download");
        // Otherwise the second round could pass on the line logged by the first.
        m_Log.m_Lines.clear();
        SGA_Texture asset;
        EXPECT_EQ(Load(asset, "x.pngc", garbage, local ? uint32_t(SGA_Asset::REQUEST_LOCAL_FILE) : 0u),
                  SGA_AssetDataLoader::ADR_CORRUPTED);
        EXPECT_TRUE(Warned("decryption failed: x.pngc"));
        // The file survives only in the local round; a broken download is removed.
        EXPECT_EQ(fs::exists(m_Folder / "x.pngc"), local);
        EXPECT_EQ(asset.Texture_GetData(), nullptr);
    }
    // An empty file fails the same way.
    SGA_Texture empty;
    // The plain ending doesn't help: with no bytes at all, the job reports the same decryption
    // failure and ends as corrupted.
    EXPECT_EQ(Load(empty, "y.png", {}), SGA_AssetDataLoader::ADR_CORRUPTED);
    EXPECT_TRUE(Warned("decryption failed: y.png"));
}

TEST_F(TextureLoading, AContainerTextureIsCompleteAfterItsFirstStep)
{
    SGA_Texture asset;
    ASSERT_EQ(Load(asset, "red.dds", TextureTestDds()), SGA_AssetDataLoader::ADR_LOADED);
    SGA_Texture::Data* data = asset.Texture_GetData();
    ASSERT_NE(data, nullptr);
    DRE_Texture* texture = data->Data_GetLoadedTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->m_Flags & DRE_Texture::FLAG_LOADED, 0u);
    // Size and key change nothing.
    EXPECT_EQ(asset.Texture_GetTexture(true, 77, {64, 64}, false), texture);
    // Still 4 x 4, although 64 x 64 was asked for just above.
    EXPECT_EQ(texture->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_ContentSize, (PIG_Point{4, 4}));
    // The texture moved into the device's main manager.
    EXPECT_EQ(texture->Resource_GetResourceManager(), m_Device->Device_GetResourceManager());
}

TEST_F(TextureLoading, APictureBecomesATextureOnFirstUseForGood)
{
    SGA_Texture asset;
    SGA_Texture::Data* data = LoadPicture(asset, 2, TextureTestPicture(2, 100, 50, TexturePatternPixel));
    ASSERT_NE(data, nullptr);
    // The job only decodes. The texture is made by the first Data_GetTexture call, which also
    // fixes its size.
    EXPECT_EQ(data->Data_GetLoadedTexture(), nullptr);
    ASSERT_NE(data->Data_GetBitmap(), nullptr);
    EXPECT_EQ(data->Data_GetBitmap()->Bitmap_GetSize(), (PIG_Point{100, 50}));
    // Row 0 is the picture's top row.
    EXPECT_TRUE(SamePixel(data->Data_GetBitmap()->Bitmap_At(7, 3), TexturePatternPixel(7, 3)));

    // The 100 x 50 picture becomes 64 x 64, and the bitmap is given up in the same call.
    DRE_Texture* texture = data->Data_GetTexture(false, 0, {64, 64}, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(data->Data_GetLoadedTexture(), texture);
    EXPECT_EQ(data->Data_GetBitmap(), nullptr); // the texture is the only copy now
    EXPECT_EQ(texture->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_ContentSize, (PIG_Point{64, 64}));
    // Later calls answer the same texture whatever they ask.
    EXPECT_EQ(data->Data_GetTexture(true, 5, {0, 0}, true), texture);
    EXPECT_EQ(texture->Texture_GetChain(0)->MipMapChain_GetLevel(0)->m_ContentSize, (PIG_Point{64, 64}));
}

TEST_F(TextureLoading, CutOrPadKeepsTheTopLeftAndZeroesTheRest)
{
    PIG_Bitmap32 source;
    source.Reconstruct(100, 50);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x) source.Bitmap_At(x, y) = TexturePatternPixel(x, y);
    PIG_Bitmap32 out;
    // From 100 x 50 to 64 x 64 the width loses its last 36 columns and the height gains 14 rows,
    // 50 to 63, which must be zero in all channels, alpha included.
    SGA_Texture::Data::Data_CutOrPad(source, {64, 64}, out);
    ASSERT_EQ(out.Bitmap_GetSize(), (PIG_Point{64, 64}));
    // Counted and checked once, so a mistake gives one failure instead of up to 4096.
    int32_t wrong = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            wrong += !SamePixel(out.Bitmap_At(x, y), y < 50 ? TexturePatternPixel(x, y) : PIG_Color::BGRA_U8{0, 0, 0, 0});
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextureLoading, DescramblingRunsFromTheBottomRowAndUndoesItself)
{
    PIG_Bitmap32 zero;
    zero.Reconstruct(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) zero.Bitmap_At(x, y) = {0, 0, 0, 0};
    PIG_Bitmap32 bitmap = zero;
    // Key 0 means the picture isn't scrambled and stays as it is.
    SGA_Texture::Data::Data_Descramble(bitmap, 0);
    EXPECT_TRUE(SameBitmap(bitmap, zero));

    // On an all-zero bitmap the result is the generator's own sequence, so it can be compared
    // value by value.
    SGA_Texture::Data::Data_Descramble(bitmap, 1234);
    MAT_RNG_Uniform generator(1234);
    // The bottom row, y = 1, takes the first three values from left to right, and the top row the
    // next three. A different order would garble pictures scrambled this way.
    const PIG_Point order[] = {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    for (const PIG_Point& p : order)
    {
        uint32_t value;
        // Copies the pixel's four bytes into an integer, which avoids reading the colour struct
        // through a pointer of another type.
        std::memcpy(&value, &bitmap.Bitmap_At(p.x, p.y), 4);
        EXPECT_EQ(value, generator.RNG_Uniform_Next()) << p.x << ", " << p.y;
    }
    // The same key a second time brings back the zeros, so one function serves both directions.
    SGA_Texture::Data::Data_Descramble(bitmap, 1234);
    EXPECT_TRUE(SameBitmap(bitmap, zero));
}

TEST_F(TextureLoading, TheTexturesFlagWord)
{
    // Compression adds 2, flipping adds 16, and format 3 adds 128 to the common 13 | 0x700. The
    // two options combine freely: flipped and compressed gives 13 | 2 | 16 | 0x700.
    const struct
    {
        int32_t format;
        bool flip, compress;
        uint32_t flags;
    } cases[] = {
        {2, false, false, 13 | 0x700},
        {2, false, true, 13 | 2 | 0x700},
        {2, true, false, 13 | 16 | 0x700},
        {1, true, true, 13 | 2 | 16 | 0x700},
        {3, false, false, 13 | 128 | 0x700},
    };
    for (const auto& c : cases)
    {
        // Names the case in a failure message: format 2, flipped, not compressed shows as 210.
        SCOPED_TRACE(c.format * 100 + c.flip * 10 + c.compress);
        // A fresh asset per case, because the first Data_GetTexture call settles the flags for
        // good.
        SGA_Texture asset;
        SGA_Texture::Data* data = LoadPicture(asset, c.format, TextureTestOpaquePicture(c.format, 8, 8));
        ASSERT_NE(data, nullptr);
        DRE_Texture* texture = data->Data_GetTexture(c.flip, 0, {0, 0}, c.compress);
        ASSERT_NE(texture, nullptr);
        // The mask keeps bits 0 to 10 and bit 15; other flags aren't compared.
        EXPECT_EQ(texture->m_Flags & 0x87FFu, c.flags | DRE_Texture::FLAG_LOADED);
    }
}

TEST_F(TextureLoading, PicturesThatCannotBeDecodedLoadWithoutBitmap)
{
    // A PNG of garbage, and one whose header declares 65535 x 65535 pixels.
    std::vector<uint8_t> huge = TextureTestOpaquePicture(2, 8, 8);
    for (size_t at : {16u, 20u})
    {
        // In a PNG the width is at byte 16 and the height at byte 20, both big-endian, so 0, 0,
        // FF, FF reads as 65535.
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = 0xFF, huge[at + 3] = 0xFF;
    }
    const std::vector<uint8_t> garbage = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7};
    // The cast gives both elements the same pointer type, without which the list's type couldn't
    // be deduced.
    for (const std::vector<uint8_t>* bytes : {&garbage, static_cast<const std::vector<uint8_t>*>(&huge)})
    {
        SGA_Texture asset;
        // Loading succeeds although the picture is unusable. Unlike a broken envelope, a failed
        // decode shows only as a missing bitmap, so callers have to expect a null texture from a
        // loaded asset.
        ASSERT_EQ(Load(asset, "bad.png", *bytes), SGA_AssetDataLoader::ADR_LOADED);
        SGA_Texture::Data* data = asset.Texture_GetData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Data_GetBitmap(), nullptr);
        EXPECT_EQ(data->Data_GetTexture(false, 0, {0, 0}, false), nullptr);
        EXPECT_EQ(data->Data_GetLoadedTexture(), nullptr);
    }
    // Without load data an asset answers no texture.
    SGA_Texture unloaded;
    EXPECT_EQ(unloaded.Texture_GetTexture(false, 0, {0, 0}, false), nullptr);
}

TEST_F(TextureLoading, TheClassRecords)
{
    SGA_Texture asset;
    SGA_Texture::Data data;
    EXPECT_STREQ(Narrow(asset.GetClass()->Class_GetName()).c_str(), "SGA_Texture");
    // The nested class is registered as "LoadData", not under its C++ name Data.
    EXPECT_STREQ(Narrow(data.GetClass()->Class_GetName()).c_str(), "LoadData");
    EXPECT_EQ(asset.Asset_GetKind(), 7);
    EXPECT_EQ(data.LoadData_GetStepCount(), 2);
    // Only the first of the two steps may run on a worker thread.
    EXPECT_TRUE(data.LoadData_IsStepThreaded(0));
    EXPECT_FALSE(data.LoadData_IsStepThreaded(1));
}
