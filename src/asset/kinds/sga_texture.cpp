/*
 * Loads a picture file in two steps and turns it into a render texture. Step 0 reads the bytes and
 * either fills a resource-manager texture directly from a container format or decodes the picture
 * into m_Bitmap; step 1 looks up the still unfilled texture for the decoded kind. Data_GetTexture
 * then consumes the bitmap on its first successful call, and FLAG_TEXTURE_MADE marks from then on
 * that the texture is settled. The last part adapts these assets to the particle emitters: an
 * emitter requests an asset by name, listens to its event and asks for the texture.
 */
#include "asset/kinds/sga_texture.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "base/mat_rng_uniform.h"
#include "files/mos_file.h"
#include "files/mos_file_crypt.h"
#include "picture/pig_picture.h"
#include "render/dre_resource_manager.h"
#include "render/dre_texture.h"
#include "render/scene/ren_emitter.h"

#include <algorithm>
#include <cstring>
#include <vector>

RTTI_DEFINE_CLASS(SGA_Texture, "SGA_Texture", SGA_Asset)

namespace
{
using TextureText = MOS_StringT<24, 1>;

// Flags the GPU containers are filled with.
constexpr uint32_t kTextureContainerFlags = 15;
// The flag word of a texture made from a bitmap: clamp, coarsenable, power of two, bitmap source.
constexpr uint32_t kTextureBitmapFlags = 13 | 0x700;

void TextureWarn(const char* method, const TextureText& text)
{
    SGA_Texture::GetStaticClass()->Class_Warn(method, text);
}

// A file name counts as empty only when directory, name and extension are all empty; one part that
// is set is enough to go on.
bool TextureFileIsEmpty(const MOS_FileName& file)
{
    return file.FileName_GetDirectory().StringMemory_IsEmpty() && file.FileName_GetName().StringMemory_IsEmpty() &&
           file.FileName_GetExtension().StringMemory_IsEmpty();
}
} // namespace

// ---- asset ----

SGA_Texture::SGA_Texture() = default;

SGA_Texture::~SGA_Texture() = default;

// The cast relies on Asset_CreateLoadData, which creates nothing but this Data.
SGA_Texture::Data* SGA_Texture::Texture_GetData() const
{
    // Every load data of a texture asset is its own kind's.
    return static_cast<Data*>(Asset_GetLoadData());
}

DRE_Texture* SGA_Texture::Texture_GetTexture(bool flip, uint32_t key, PIG_Point size, bool compress)
{
    Data* data = Texture_GetData();
    return data ? data->Data_GetTexture(flip, key, size, compress) : nullptr;
}

// ---- data ----

SGA_Texture::Data::Data() = default;

SGA_Texture::Data::~Data()
{
    // The texture belongs to its resource manager; only the reference goes.
    m_Texture = nullptr;
}

// The whole extension is looked up first, and only an unknown one that ends in c or C is tried
// again without that letter. So ".pngc", five characters, is looked up as ".png" with enveloped
// set, while an extension that is known as it stands is never shortened.
int32_t SGA_Texture::Data::Data_GetPictureFormat(const MOS_FileName& file, bool& enveloped)
{
    enveloped = false;
    const TextureText& extension = file.FileName_GetExtension();
    const int32_t length = extension.StringMemory_GetLength();
    if (length <= 2) return PIG_Picture::FORMAT_UNKNOWN;
    const MOS_StringTemp text(extension.StringMemory_GetText(), length);
    int32_t format = PIG_Picture::Picture_GetFormatOfExtension(text);
    const char16_t last = text.m_Text[length - 1];
    if (format == PIG_Picture::FORMAT_UNKNOWN && (last == u'c' || last == u'C'))
    {
        // This stays true even when the shortened extension is unknown too, so callers must test
        // the format before they use it.
        enveloped = true;
        format = PIG_Picture::Picture_GetFormatOfExtension(MOS_StringTemp(text.m_Text, length - 1));
    }
    return format;
}

int32_t SGA_Texture::Data::LoadData_Load(int32_t step, SGA_AssetFiles& files)
{
    return step == 0 ? Data_LoadFile(files) : Data_FindTexture(files);
}

int32_t SGA_Texture::Data::Data_LoadFile(SGA_AssetFiles& files)
{
    const char* method = "SGA_Texture::Data::LoadData_Load";
    const MOS_FileName& file = files.AssetFiles_GetFile(0);
    if (TextureFileIsEmpty(file)) return STEP_FAILED;
    bool enveloped = false;
    m_Format = Data_GetPictureFormat(file, enveloped);
    if (m_Format == PIG_Picture::FORMAT_UNKNOWN) return STEP_FAILED;
    // The bit is cleared before it is set, so a second load does not inherit the envelope state of
    // the first; the other flags stay.
    m_Flags = (m_Flags & ~uint32_t(FLAG_ENVELOPED)) | (enveloped ? FLAG_ENVELOPED : 0u);

    std::vector<uint8_t> bytes;
    if (!MOS_FileCrypt::FileCrypt_ReadFile(file, bytes, enveloped ? 1 : 0))
    {
        TextureText line("decryption failed: ");
        line += file.FileName_GetName();
        line += file.FileName_GetExtension();
        TextureWarn(method, line);
        // Only a download-cache copy goes, so that the next request downloads it again; the file of
        // a local request is the user's own and stays.
        if (!(files.m_Flags & REQUEST_LOCAL_FILE)) MOS_FileBase::File_Delete(file, true);
        // With the format unknown again, Data_GetTexture finds no picture kind to make a texture
        // from.
        m_Format = PIG_Picture::FORMAT_UNKNOWN;
        return STEP_FAILED;
    }
    m_Bitmap.reset();

    int32_t result = STEP_CONTINUE;
    switch (m_Format)
    {
    case PIG_Picture::FORMAT_DDS:
    case PIG_Picture::FORMAT_PVR:
    case PIG_Picture::FORMAT_KTX:
    {
        DRE_ResourceManager* manager = LoadData_GetResourceManager();
        DRE_Texture* texture = manager ? manager->ResourceManager_GetTexture(file.FileName_GetFullName(), 2) : nullptr;
        m_Texture = texture;
        if (!texture)
        {
            result = STEP_FAILED;
            break;
        }
        // A texture the manager already holds under this full name is taken as it is; only a new
        // one is filled from the bytes.
        if (texture->Resource_IsNew())
        {
            const uint32_t flags = kTextureContainerFlags;
            if (texture->Texture_CreateFromFileInMemory(MOS_FileName(texture->Resource_GetName()), bytes, m_Format,
                                                        &flags) == 1)
            {
                m_Texture = nullptr;
                result = STEP_FAILED;
                break;
            }
        }
        // From here Data_GetTexture answers this texture at once and ignores flip, key, size and
        // compress, which apply to decoded pictures only.
        m_Flags |= FLAG_TEXTURE_MADE;
        break;
    }
    case PIG_Picture::FORMAT_TGA:
    case PIG_Picture::FORMAT_PNG:
    case PIG_Picture::FORMAT_JPG:
    {
        // Decoding goes into a local bitmap that moves to m_Bitmap only after both opening and
        // copying succeeded, so a half-decoded picture is never kept.
        auto bitmap = std::make_unique<PIG_Bitmap32>();
        std::unique_ptr<PIG_Picture> reader(PIG_Picture::Picture_CreateForFormat(m_Format, nullptr));
        // A picture that cannot be decoded leaves the asset without bitmap; that is no failure.
        if (reader && reader->Picture_Open(bytes, 0, kPictureLimit, 0) &&
            reader->Picture_CopyToBitmap(*bitmap, 0, 1, 1))
            m_Bitmap = std::move(bitmap);
        break;
    }
    default:
        break; // GIF: nothing decoded
    }
    return result;
}

// Containers arrive here with their texture set and pass straight through. For the other formats
// this only obtains the texture object; its pixels follow in Data_GetTexture.
int32_t SGA_Texture::Data::Data_FindTexture(SGA_AssetFiles& files)
{
    if (m_Texture) return STEP_CONTINUE;
    const MOS_FileName& file = files.AssetFiles_GetFile(0);
    if (TextureFileIsEmpty(file)) return STEP_FAILED;
    DRE_ResourceManager* manager = LoadData_GetResourceManager();
    m_Texture = manager ? manager->ResourceManager_GetTexture(file.FileName_GetFullName(), 2) : nullptr;
    return m_Texture ? STEP_CONTINUE : STEP_FAILED;
}

// The flag decides, not the pointer: after step 1 a PNG already has m_Texture, but this answers
// null until Data_GetTexture has run.
DRE_Texture* SGA_Texture::Data::Data_GetLoadedTexture() const
{
    return (m_Flags & FLAG_TEXTURE_MADE) ? m_Texture.Get() : nullptr;
}

void SGA_Texture::Data::Data_CutOrPad(const PIG_Bitmap32& source, PIG_Point size, PIG_Bitmap32& out)
{
    out.Reconstruct(size.x, size.y);
    // The loops use the size the bitmap really got. Cutting a 100 by 60 source to 64 by 64 copies
    // 64 pixels from each of 60 rows and leaves rows 60 to 63 zero.
    const PIG_Point made = out.Bitmap_GetSize();
    for (int32_t y = 0; y < made.y; ++y) std::memset(out.Bitmap_GetRow(y), 0, size_t(made.x) * 4);
    const int32_t w = std::min(made.x, source.Bitmap_GetWidth());
    const int32_t h = std::min(made.y, source.Bitmap_GetHeight());
    for (int32_t y = 0; y < h; ++y) std::memcpy(out.Bitmap_GetRow(y), source.Bitmap_GetRow(y), size_t(w) * 4);
}

// Each pixel takes the next generator value, so the result depends on the bitmap's width and
// height as well as on the key.
void SGA_Texture::Data::Data_Descramble(PIG_Bitmap32& bitmap, uint32_t key)
{
    if (key == 0) return;
    MAT_RNG_Uniform generator(key);
    for (int32_t y = bitmap.Bitmap_GetHeight() - 1; y >= 0; --y)
    {
        PIG_Color::BGRA_U8* row = bitmap.Bitmap_GetRow(y);
        for (int32_t x = 0; x < bitmap.Bitmap_GetWidth(); ++x)
        {
            uint32_t value;
            // The pixel is handled as one 32-bit word, so all four channels change, alpha
            // included.
            std::memcpy(&value, &row[x], 4);
            value ^= generator.RNG_Uniform_Next();
            std::memcpy(&row[x], &value, 4);
        }
    }
}

DRE_Texture* SGA_Texture::Data::Data_GetTexture(bool flip, uint32_t key, PIG_Point size, bool compress)
{
    if (m_Flags & FLAG_TEXTURE_MADE) return m_Texture.Get();
    DRE_Texture* texture = m_Texture.Get();
    const bool picture = m_Format == PIG_Picture::FORMAT_TGA || m_Format == PIG_Picture::FORMAT_PNG ||
                         m_Format == PIG_Picture::FORMAT_JPG;
    if (!texture || !picture || !m_Bitmap) return nullptr;

    // One zero is enough to drop the whole request: 128 by 0 gives the picture's own size, not a
    // width of 128.
    if (size.x == 0 || size.y == 0) size = m_Bitmap->Bitmap_GetSize();
    // Resizing comes before descrambling, so the generator runs over the requested size. At 64 by
    // 64 it delivers 4096 values, the first for row 63, column 0.
    if (size != m_Bitmap->Bitmap_GetSize())
    {
        auto resized = std::make_unique<PIG_Bitmap32>();
        Data_CutOrPad(*m_Bitmap, size, *resized);
        m_Bitmap = std::move(resized);
    }
    // This changes m_Bitmap in place, and a second pass with the same key would scramble it again.
    // The reset and the flag at the end keep it to one pass.
    Data_Descramble(*m_Bitmap, key);

    uint32_t flags = kTextureBitmapFlags;
    if (compress) flags |= DRE_Texture::FLAG_COMPRESS;
    if (flip) flags |= DRE_Texture::FLAG_FLIP;
    // JPEG has no alpha channel.
    if (m_Format == PIG_Picture::FORMAT_JPG) flags |= DRE_Texture::FLAG_OPAQUE;
    texture->m_Flags = flags;
    texture->Texture_Reset();
    texture->Texture_AllocateMipMapChains(1);
    const bool loaded = texture->Texture_GetChain(0)->MipMapChain_CreateFromBitmap(*m_Bitmap) != 0;
    if (loaded) texture->m_Flags |= DRE_Texture::FLAG_LOADED;
    texture->Texture_UpdateMemoryUsage(loaded ? 0 : 1);

    // The bitmap is used up: Data_GetBitmap answers null from now on, and the flag makes later
    // calls return at the top.
    m_Bitmap.reset();
    m_Flags |= FLAG_TEXTURE_MADE;
    return texture;
}

// ---- the emitters' texture requests ----

namespace
{
// Assets cross this interface as plain RTTI_Node pointers, so every method that is handed one
// checks its class before casting; a node of another class gives null or an empty name.
class TextureEmitterSource : public REN_EmitterTextures
{
public:
    RTTI_Node* EmitterTextures_Request(const TextureText& textureName) override
    {
        SGA_AssetController* controller = SGA_GetAssetServices().assetController;
        if (!controller) return nullptr;
        // The full name is remote folder, texture folder, texture name, in this order; without a
        // loader the remote folder is left out.
        TextureText name;
        if (SGA_AssetLoader* loader = controller->AssetController_GetAssetLoader())
            name += loader->AssetLoader_GetRemoteFolder(1);
        name += controller->AssetController_GetTextureFolder();
        name += textureName;
        SGA_Asset* asset = controller->AssetController_RequestAssetByClassName(
            MOS_StringTemp(u"SGA_Texture"), MOS_StringTemp(name), 0, 1);
        return RTTI_IsKindOf(asset, SGA_Texture::GetStaticClass()) ? asset : nullptr;
    }
    EVS_Event* EmitterTextures_GetEvent(RTTI_Node* asset) override
    {
        return RTTI_IsKindOf(asset, SGA_Texture::GetStaticClass()) ? &static_cast<SGA_Texture*>(asset)->AssetEvent
                                                                    : nullptr;
    }
    // Only PNG pictures are flipped. Key 0 and the zero size leave pixels and size alone. If
    // another user made the texture first, the emitter gets that one with that user's choices.
    DRE_Texture* EmitterTextures_CreateTexture(RTTI_Node* asset) override
    {
        if (!RTTI_IsKindOf(asset, SGA_Texture::GetStaticClass())) return nullptr;
        SGA_Texture::Data* data = static_cast<SGA_Texture*>(asset)->Texture_GetData();
        if (!data) return nullptr;
        return data->Data_GetTexture(data->Data_GetFormat() == PIG_Picture::FORMAT_PNG, 0, PIG_Point{0, 0}, true);
    }
    TextureText EmitterTextures_GetName(RTTI_Node* asset) override
    {
        return RTTI_IsKindOf(asset, SGA_Asset::GetStaticClass()) ? static_cast<SGA_Asset*>(asset)->m_RequestedName
                                                                  : TextureText();
    }
};

TextureEmitterSource& TextureEmitterSourceInstance()
{
    static TextureEmitterSource source;
    return source;
}
} // namespace

// Removal takes effect only while this source is the installed one, so a source that somebody else
// has set since stays in place.
void SGA_Texture::Texture_InstallEmitterTextures(bool install)
{
    TextureEmitterSource* source = &TextureEmitterSourceInstance();
    if (install)
        REN_SetEmitterTextures(source);
    else if (REN_GetEmitterTextures() == source)
        REN_SetEmitterTextures(nullptr);
}
