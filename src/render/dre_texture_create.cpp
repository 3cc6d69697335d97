// Creation paths of a texture: from picture files (raw levels of DDS, PVR and KTX files, decoded
// bitmaps of the others), from a file held in memory, empty, or as a render target.
#include "render/dre_texture.h"

#include "files/mos_file.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/bitmap/pig_scale_bitmap.h"
#include "picture/pig_picture.h"
#include "picture/pig_picture_dds.h"
#include "picture/pig_picture_pvr.h"

#include <string>

namespace
{
// Joins directory, name and the given extension as they stand. Nothing here adds a separator or a
// dot, so the directory has to bring its trailing separator and the extension its dot: "tex\",
// "sky2" and ".dds" give "tex\sky2.dds".
MOS_FileName TextureCreateWithExtension(const MOS_FileName& file, const MOS_StringT<24, 1>& extension)
{
    std::u16string text(file.FileName_GetDirectory().StringMemory_GetText(),
                        size_t(file.FileName_GetDirectory().StringMemory_GetLength()));
    text.append(file.FileName_GetName().StringMemory_GetText(), size_t(file.FileName_GetName().StringMemory_GetLength()));
    text.append(extension.StringMemory_GetText(), size_t(extension.StringMemory_GetLength()));
    MOS_FileName result;
    result.FileName_Set(MOS_StringTemp(text.data(), int32_t(text.size())));
    return result;
}
} // namespace

// Refused codes leave the whole flag word as it was, so the earlier source code stays in it. Codes
// 7 and 8 are not picture formats and cannot be set through here.
int32_t DRE_Texture::Texture_SetSourceFormat(int32_t format)
{
    if (format < 0 || format > 6) return 0;
    // The old code is masked out first, or its bits would mix with the new ones: with flags 0x8301
    // and format 5 the mask leaves 0x8001 and the result is 0x8501.
    m_Flags = (m_Flags & ~FLAG_SOURCE_MASK) | (uint32_t(format) << 8);
    // The opaque bit is only added here; setting another format later does not take it away.
    if (format == PIG_Picture::FORMAT_JPG) m_Flags |= FLAG_OPAQUE;
    return 1;
}

void DRE_Texture::Texture_SetLocation(const MOS_FileName& file)
{
    // A later call assigns into the existing object, so a pointer to the location stays valid.
    if (!m_Location)
        m_Location = std::make_unique<MOS_FileName>(file);
    else
        *m_Location = file;
}

int32_t DRE_Texture::Texture_CreateFromFile(const MOS_FileName& file, const uint32_t* flags, int32_t maxPixels)
{
    return Texture_CreateFromFiles(file, std::vector<MOS_FileName>{file}, flags, maxPixels);
}

// The first file decides the format and the recorded location for the whole list. DDS, PVR and KTX
// files are tried as raw levels first; when that fails, and for the other formats, the file is
// decoded to a bitmap that its chain adopts. Each failing branch drops the chains and answers 1,
// so a partly built set is not left behind.
int32_t DRE_Texture::Texture_CreateFromFiles(const MOS_FileName& base, const std::vector<MOS_FileName>& files,
                                             const uint32_t* flags, int32_t maxPixels)
{
    const uint32_t wishes = flags ? *flags : 0;
    Texture_RecordLoadFrame();
    Texture_DropData();
    // Assigned before the chains are allocated, because the allocation also writes the cube flag
    // from the count (six files make a cube map) and this line would overwrite it. A loaded bit
    // passed in is removed, so that it appears again only after a successful build.
    m_Flags = wishes & ~FLAG_LOADED;
    m_SourceName = base.FileName_GetName();
    const int32_t count = int32_t(files.size());
    Texture_AllocateMipMapChains(count);
    int32_t format = PIG_Picture::FORMAT_UNKNOWN;
    // Any negative value means no limit. The limit reaches only the bitmap decoder below; raw
    // levels are taken without it.
    const uint32_t limit = maxPixels < 0 ? PIG_Picture::NO_PIXEL_LIMIT : uint32_t(maxPixels);
    for (int32_t i = 0; i < count; ++i)
    {
        MOS_FileName resolved = PIG_Picture::Picture_FindFile(files[size_t(i)], 1);
        if (PIG_IsFileNameEmpty(resolved))
        {
            Texture_DropData();
            return 1;
        }
        if (i == 0)
        {
            Texture_SetLocation(resolved);
            format = PIG_Picture::Picture_GetFormatOfFile(resolved);
            Texture_SetSourceFormat(format);
        }
        else
        {
            // The format is read from the first file only, so a later file found under another
            // extension is renamed to match: after a first DDS file, "sky2.png" becomes
            // "sky2.dds". The new name is not looked up again; if there is no such file, reading
            // it fails and the set is dropped.
            const MOS_StringT<24, 1>& extension = PIG_Picture::Picture_GetExtensionOfFormat(format);
            if (MOS_StringTemp(resolved.FileName_GetExtension()).StringTemp_Compare(MOS_StringTemp(extension)) != 0)
                resolved = TextureCreateWithExtension(resolved, extension);
        }
        if (format == PIG_Picture::FORMAT_DDS || format == PIG_Picture::FORMAT_PVR ||
            format == PIG_Picture::FORMAT_KTX)
        {
            std::vector<uint8_t> bytes;
            if (!MOS_File::File_ReadContent(resolved, bytes)) return Texture_UpdateMemoryUsage(1);
            // Passing the address of m_Flags works because the callee copies the word before it
            // rewrites the member.
            if (Texture_CreateFromFileInMemory(resolved, bytes, format, &m_Flags) == 0) continue;
            // The raw levels cannot be used: decode the picture instead.
            if (i >= Texture_GetChainCount())
            {
                // The failed raw attempt has released the chains, those of earlier files included,
                // so a later file has nothing left to join. With the first file nothing is lost
                // yet, and the chains are allocated again.
                if (i != 0) return Texture_UpdateMemoryUsage(1);
                Texture_AllocateMipMapChains(count);
            }
        }
        auto bitmap = std::make_unique<PIG_Bitmap32>();
        const int32_t keepRowOrder = format == PIG_Picture::FORMAT_TGA || format == PIG_Picture::FORMAT_PNG ||
                                             format == PIG_Picture::FORMAT_JPG || format == PIG_Picture::FORMAT_GIF
                                         ? 1
                                         : 0;
        if (!PIG_LoadFileToBitmap(resolved, *bitmap, keepRowOrder, limit, 0)) return Texture_UpdateMemoryUsage(1);
        // The chain gets the address of the pointer so that it can clear it when it keeps the
        // bitmap. The delete relies on that: it frees a bitmap that was not taken and does nothing
        // on null.
        PIG_Bitmap32* held = bitmap.release();
        const int32_t built = m_Chains[size_t(i)]->MipMapChain_AdoptBitmap(&held);
        delete held;
        if (!built) return Texture_UpdateMemoryUsage(1);
    }
    // Reached only without a failure, since each failing branch returns. The 0 accounts the chains
    // and is also the success answer.
    m_Flags |= FLAG_LOADED;
    return Texture_UpdateMemoryUsage(0);
}

// The reader for the format fills info and texels, and buildFaces hands them to the chains. The
// loaded bit carries the outcome to the single exit at the end. The old chains are dropped before
// the bytes are examined, so they are lost even when the reader refuses the new data.
int32_t DRE_Texture::Texture_CreateFromFileInMemory(const MOS_FileName& file, const std::vector<uint8_t>& bytes,
                                                    int32_t format, const uint32_t* flags)
{
    const char* method = "DRE_Texture::Texture_CreateFromFileInMemory";
    // Copied first because flags may point at m_Flags itself, which is overwritten below.
    const uint32_t wishes = flags ? *flags : 0;
    Texture_RecordLoadFrame();
    Texture_DropData();
    m_Flags = wishes & ~FLAG_LOADED;
    m_SourceName = file.FileName_GetName();
    Texture_SetLocation(file);
    Texture_AllocateMipMapChains(1);
    const MOS_StringT<24, 1>& name = file.FileName_GetFullName();
    std::vector<uint8_t> texels;
    // Builds one chain, or six from six equal parts of the texels.
    auto buildFaces = [&](uint32_t cube, auto&& build)
    {
        if (!cube)
        {
            if (build(*m_Chains[0], texels))
                m_Flags |= FLAG_LOADED;
            else
                m_Flags &= ~FLAG_LOADED;
            return;
        }
        // The single chain allocated above is replaced by six, which also sets the cube flag.
        Texture_DropData();
        Texture_AllocateMipMapChains(6);
        // Set in advance and cleared by any face that fails, so one bad face fails the whole cube
        // although the loop still visits the others.
        m_Flags |= FLAG_LOADED;
        if (texels.size() % 6 != 0)
        {
            MOS_StringT<24, 1> text(name);
            text += " - cube data is not six equal faces: ";
            text += std::to_string(texels.size()).c_str();
            RTTI_Class* cls = DRE_Texture::GetStaticClass();
            cls->Class_Error(method, text);
            m_Flags &= ~FLAG_LOADED;
            return;
        }
        // Faces lie one after another at equal size: 98304 bytes give parts of 16384, and face 2
        // takes bytes 32768 to 49151. Each is copied out because the build functions take a whole
        // vector.
        const size_t part = texels.size() / 6;
        for (size_t f = 0; f < 6; ++f)
        {
            std::vector<uint8_t> face(texels.begin() + ptrdiff_t(f * part), texels.begin() + ptrdiff_t((f + 1) * part));
            if (!build(*m_Chains[f], face)) m_Flags &= ~FLAG_LOADED;
        }
    };
    switch (format)
    {
    case PIG_Picture::FORMAT_DDS:
    {
        PIG_PictureDDS reader;
        PIG_PictureDDS::RawTextureInfo info;
        info.m_Format = 8;
        if (reader.PictureDDS_OpenRawInMemory(bytes, name, info, texels))
        {
            // Unlike the other two formats, DDS ends with source code 0 instead of going through
            // Texture_SetSourceFormat.
            m_Flags &= ~FLAG_SOURCE_MASK;
            buildFaces(info.m_Cube, [&info](DRE_MipMapChain& chain, const std::vector<uint8_t>& data)
                       { return chain.MipMapChain_CreateFromDDS(info, data); });
        }
        break;
    }
    case PIG_Picture::FORMAT_PVR:
    {
        PIG_PicturePVR reader;
        PIG_PicturePVR::RawTextureInfo info;
        info.m_Format = 4;
        if (reader.OpenRaw(bytes, name, info, texels))
        {
            Texture_SetSourceFormat(PIG_Picture::FORMAT_PVR);
            // The constant 0 means that PVR data builds one chain, never a cube.
            buildFaces(0, [&info](DRE_MipMapChain& chain, const std::vector<uint8_t>& data)
                       { return chain.MipMapChain_CreateFromPVR(info, data); });
        }
        break;
    }
    case PIG_Picture::FORMAT_KTX:
    {
        PIG_PictureETC reader;
        PIG_PictureETC::RawTextureInfo info;
        info.m_Format = 7;
        if (reader.PictureETC_OpenRawInMemory(bytes, name, info, texels))
        {
            Texture_SetSourceFormat(PIG_Picture::FORMAT_KTX);
            buildFaces(info.m_Cube, [&info](DRE_MipMapChain& chain, const std::vector<uint8_t>& data)
                       { return chain.MipMapChain_CreateFromKTX(info, data); });
        }
        break;
    }
    default:
    {
        MOS_StringT<24, 1> text("unsupported file format: ");
        text += std::to_string(format).c_str();
        Texture_LogWarn(method, text);
        break;
    }
    }
    // A reader that could not open the data and an unsupported format both arrive with the loaded
    // bit still clear, so they release the memory and answer 1 just like a failed build.
    return Texture_UpdateMemoryUsage((m_Flags & FLAG_LOADED) ? 0 : 1);
}

// Answers 0 although there are no chains and the loaded bit is clear, so a 0 from here does not
// mean that there is a picture to use.
int32_t DRE_Texture::Texture_CreateEmpty(const uint32_t* flags)
{
    const uint32_t wishes = flags ? *flags : 0;
    Texture_RecordLoadFrame();
    Texture_DropData();
    m_Flags = wishes & ~FLAG_LOADED;
    m_SourceName = MOS_FileName(m_Name).FileName_GetName();
    return Texture_UpdateMemoryUsage(0);
}

int32_t DRE_Texture::Texture_CreateFromBitmap(uint32_t flags, const PIG_Bitmap32& bitmap)
{
    Texture_Reset();
    m_Flags = flags;
    Texture_AllocateMipMapChains(1);
    const bool built = Texture_GetChainCount() == 1 && m_Chains[0]->MipMapChain_CreateFromBitmap(bitmap) != 0;
    if (built)
        m_Flags |= FLAG_LOADED;
    else
        m_Flags &= ~uint32_t(FLAG_LOADED);
    // Texture_UpdateMemoryUsage answers its argument, which is 1 on failure. This method answers 1
    // on success, so the result is not passed on as in the other paths.
    Texture_UpdateMemoryUsage(built ? 0 : 1);
    return built ? 1 : 0;
}

int32_t DRE_Texture::Texture_CreateRenderTarget(const MOS_StringT<24, 1>& source, PIG_Point size, int32_t format,
                                                const uint32_t* flags)
{
    const uint32_t wishes = flags ? *flags : 0;
    Texture_RecordLoadFrame();
    Texture_DropData();
    m_SourceName = source;
    // Forces source code 8, SOURCE_RENDER_TARGET, by clearing bits 8 to 10 and setting bit 11:
    // wishes of 0x305 become 0x805. A loaded bit in the wishes may pass, since it is set or
    // cleared below in either case.
    m_Flags = (wishes & ~0x700u) | 0x800u;
    Texture_AllocateMipMapChains(1);
    if (m_Chains[0]->MipMapChain_CreateEmpty(size, format))
        m_Flags |= FLAG_LOADED;
    else
        m_Flags &= ~FLAG_LOADED;
    return Texture_UpdateMemoryUsage((m_Flags & FLAG_LOADED) ? 0 : 1);
}
