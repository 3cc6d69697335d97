/*
 * Builds the levels of a texture either from ready-made raw data or from a bitmap. The raw path
 * checks the header against the data, then cuts the bytes into levels. The bitmap path picks the
 * picture, an error picture or a converted copy, classifies its alpha, chooses a format, pads it
 * to the storage size, halves it level by level and finally encodes it. Both begin with a reset
 * and end with one on failure, so a failed build leaves an empty chain. The owning texture is
 * optional; where present, its flags steer the steps and some steps write flags back.
 */
#include "render/dre_mip_map_chain.h"

#include "picture/bitmap/pig_scale_bitmap.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "render/dre_texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
// Compared with the owner's m_Purpose when levels are halved; a match selects the halving for
// normal maps.
constexpr int32_t kChainPurposeBump = 4;
constexpr int32_t kChainAlphaTolerance = 4;
// Far above any device's texture side; keeps every level size computation inside 64 bits.
constexpr uint32_t kChainMaxRawSide = 1u << 20;

// Holds -1 while undecided, then 0 or 1. Being a static inside a function, it is ready on first
// use, even from the initialisation of other statics.
std::atomic<int32_t>& ChainErrorPictureSetting()
{
    static std::atomic<int32_t> setting{-1};
    return setting;
}

// Levels of a full chain for the size: one per halving of the larger side, plus one.
uint32_t ChainFullLevelCount(uint32_t w, uint32_t h)
{
    // 256 x 64 gives 9 levels: the larger side goes 256, 128 and so on down to 1. CreateRaw uses
    // this as the upper limit for the level count of a file.
    uint32_t side = std::max(w, h), levels = 1;
    while (side > 1)
    {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// Writes one error line, starting with the owner's name if there is an owner. Nothing is built
// when the class has error logging switched off.
void ChainLogError(DRE_Texture* owner, const char* method, const std::string& text)
{
    RTTI_Class* cls = DRE_Texture::GetStaticClass();
    if (!cls->Class_IsLogEnabled(RTTI_Class::LOG_ERROR, cls)) return;
    MOS_StringT<24, 1> line;
    if (owner) line = owner->m_Name;
    line += " - ";
    line += text.c_str();
    cls->Class_Log(RTTI_Class::LOG_ERROR, method, line);
}
} // namespace

// Counts what the level holds now, not what its format would need. Encoded or raw data goes before
// a bitmap, which counts 4 bytes per pixel, and a level with neither gives 0.
uint64_t DRE_MipMapChain::MipLevel::MipLevel_GetHeldBytes() const
{
    if (m_Data) return m_Data->size();
    if (m_Bitmap) return uint64_t(m_Bitmap->Bitmap_GetWidth()) * 4u * uint64_t(m_Bitmap->Bitmap_GetHeight());
    return 0;
}

DRE_MipMapChain::DRE_MipMapChain()
{
    MipMapChain_Reset();
}

DRE_MipMapChain::~DRE_MipMapChain() = default;

// One table for the whole process. It holds zeros until MipMapChain_SetTexelFormat first runs on a
// chain with an owner.
int32_t* DRE_MipMapChain::GetStaticTexelFormats()
{
    static int32_t table[TEXEL_FORMAT_COUNT] = {};
    return table;
}

// Computes the bytes of one level in 64 bits; negative sides count as 0 and an unlisted format
// gives 0.
uint64_t DRE_MipMapChain::MipMapChain_GetLevelBytes(int32_t format, PIG_Point size)
{
    const uint64_t w = uint64_t(std::max(size.x, 0)), h = uint64_t(std::max(size.y, 0));
    // Block formats store whole 4 x 4 blocks, so sides are rounded up. A 10 x 10 picture needs 3 x
    // 3 = 9 blocks, 72 bytes in DXT1 and 144 in DXT5, and even a 1 x 1 level takes a full block.
    const uint64_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    case TF_BGRX8:
        return w * h * 3;
    case TF_BGRA8:
    case TF_RGBA8:
        return w * h * 4;
    case TF_RGBA16F:
        return w * h * 8;
    case TF_DXT1:
    case TF_ATC:
    case TF_ETC1:
    case TF_ETC1A:
    case TF_ETC2:
    case TF_ETC2A1:
        return blocks * 8;
    case TF_DXT3:
    case TF_DXT5:
    case TF_ATCA:
    case TF_ATCI:
    case TF_ETC2A:
        return blocks * 16;
    case TF_PVRTC2:
    case TF_PVRTC2A:
        // PVRTC has a smallest stored size. A 4 x 4 level counts as 16 x 8 at 2 bits per pixel, 32
        // bytes; in the 4-bit case below it counts as 8 x 8, also 32 bytes.
        return std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) / 4;
    case TF_PVRTC4:
    case TF_PVRTC4A:
        return std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) / 2;
    default:
        return 0;
    }
}

int32_t DRE_MipMapChain::MipMapChain_GetFormatAlpha(int32_t format)
{
    // Indexed by the texel format, so the entries must keep the order of the format enumeration,
    // and a new format needs its entry at the matching place.
    static const int32_t alpha[TEXEL_FORMAT_COUNT] = {2, 4, 2, 3, 4, 2, 4, 2, 4, 2,
                                                      3, 4, 2, 4, 2, 3, 4, 4, 4};
    return format >= 0 && format < TEXEL_FORMAT_COUNT ? alpha[format] : 0;
}

// The picture is wanted only if the flag is set and the command line does not forbid it. A null
// command line counts as one without the parameter.
int32_t DRE_MipMapChain::MipMapChain_DecideErrorPicture(const OS_CommandLine* commandLine, int32_t doNotTell)
{
    if (!doNotTell) return 0;
    return commandLine && commandLine->CommandLine_HasParameter(u"-noerrortexture") ? 0 : 1;
}

int32_t DRE_MipMapChain::MipMapChain_GetErrorPictureWanted()
{
    // The decision is kept after the first call, so later changes of the flag or the command line
    // have no effect. MipMapChain_SetErrorPictureWanted can still replace it.
    int32_t wanted = ChainErrorPictureSetting().load();
    if (wanted >= 0) return wanted;
    OS_Windows* windows = OS_GetInstance();
    wanted = MipMapChain_DecideErrorPicture(windows ? &windows->OS_GetCommandLine() : nullptr,
                                            OS_GetDoNotTellFlag());
    ChainErrorPictureSetting().store(wanted);
    return wanted;
}

void DRE_MipMapChain::MipMapChain_SetErrorPictureWanted(int32_t wanted)
{
    // Reduced to 0 or 1, so a negative argument is stored as 1 and cannot bring back the undecided
    // state.
    ChainErrorPictureSetting().store(wanted ? 1 : 0);
}

// Clears all that a build writes into the chain but leaves m_Owner alone, so the chain can be
// rebuilt for the same texture. Flags already set on the owner stay too.
void DRE_MipMapChain::MipMapChain_Reset()
{
    m_TexelFormat = TF_NONE;
    m_AlphaState.m_Value = DRE_Alpha::ALPHA_STATE::AS_UNKNOWN;
    m_StorageSize = {};
    m_PictureSize = {};
    m_PixelCount = 0;
    m_Factor = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Encoded = 0;
    m_Levels.clear();
}

// Replaces all levels by new ones. A count of zero or less leaves the chain empty and returns 0.
int32_t DRE_MipMapChain::MipMapChain_AllocateLevels(int32_t count)
{
    m_Levels.clear();
    for (int32_t i = 0; i < count; ++i) m_Levels.push_back(std::make_unique<MipLevel>());
    return count > 0 ? 1 : 0;
}

// Maps the wanted format through the owner's table. With exact set, a format that would be
// replaced by another is refused, and the current format stays as it was.
int32_t DRE_MipMapChain::MipMapChain_SetTexelFormat(int32_t format, int32_t exact, int32_t setAlpha)
{
    if (setAlpha) m_AlphaState.m_Value = DRE_Alpha::ALPHA_STATE::AS_UNKNOWN;
    int32_t* table = GetStaticTexelFormats();
    if (m_Owner)
    {
        // The first owner to get here fills the table for all chains; call_once makes other
        // threads wait until it is complete.
        static std::once_flag filled;
        DRE_Texture* owner = m_Owner;
        std::call_once(filled,
                       [table, owner]
                       {
                           for (int32_t i = 0; i < TEXEL_FORMAT_COUNT; ++i)
                               table[i] = owner->Texture_MapTexelFormat(i);
                       });
    }
    const int32_t mapped = format >= 0 && format < TEXEL_FORMAT_COUNT ? table[format] : TF_NONE;
    if (exact && mapped != format) return 0;
    m_TexelFormat = mapped;
    if (m_Owner)
    {
        // The owner's flag is set or cleared each time, so a texture that changes from a raw
        // format to a plain one does not keep the old mark.
        if (mapped >= 2 && mapped <= 18)
            m_Owner->m_Flags |= DRE_Texture::FLAG_RAW;
        else
            m_Owner->m_Flags &= ~DRE_Texture::FLAG_RAW;
    }
    if (setAlpha) m_AlphaState.m_Value = MipMapChain_GetFormatAlpha(mapped);
    return 1;
}

// Separates the picture size from the storage size. With the power-of-two flag, and no other
// limit, 100 x 60 is stored as 128 x 64 and the factor becomes (0.78125, 0.9375, 1, 1), the part
// of the storage that the picture covers.
int32_t DRE_MipMapChain::MipMapChain_SetSize(PIG_Point pictureSize, int32_t exact)
{
    if (pictureSize.x <= 0 || pictureSize.y <= 0) return 0;
    PIG_Point storage = pictureSize;
    if (m_Owner) m_Owner->Texture_LimitSize(storage, pictureSize);
    if (m_Owner && (m_Owner->m_Flags & DRE_Texture::FLAG_POWER_OF_TWO))
        for (int32_t* side : {&storage.x, &storage.y})
        {
            // 1 << 30 is the largest power of two in an int32_t; a larger side would make the
            // doubling below overflow.
            if (*side > (1 << 30)) return 0;
            int32_t p = 1;
            while (p < *side) p <<= 1;
            *side = p;
        }
    if (storage.x <= 0 || storage.y <= 0) return 0;
    m_StorageSize = storage;
    m_PictureSize = pictureSize;
    // Multiplied in 64 bits and capped, so a huge picture gives INT32_MAX instead of a wrapped,
    // possibly negative count.
    m_PixelCount = int32_t(std::min<int64_t>(int64_t(pictureSize.x) * pictureSize.y, INT32_MAX));
    if (storage == pictureSize)
    {
        m_Factor = {1.0f, 1.0f, 1.0f, 1.0f};
        return 1;
    }
    // The sizes are already stored when an exact request fails here; CreateRaw resets the chain in
    // that case.
    if (exact) return 0;
    // With wrapping, coordinates past the picture's edge would reach the padding instead of the
    // opposite side, so the texture is clamped.
    if (m_Owner) m_Owner->m_Flags |= DRE_Texture::FLAG_CLAMP;
    m_Factor = {float(pictureSize.x) / float(storage.x), float(pictureSize.y) / float(storage.y), 1.0f, 1.0f};
    return 1;
}

int32_t DRE_MipMapChain::MipMapChain_AllocateLevelsForSize(PIG_Point size)
{
    if (size.x <= 0 || size.y <= 0) return 0;
    int32_t count = 1;
    // Halves only while both sides are even, so each level is exactly half the one above. 48 x 32
    // gives 5 levels and ends at 3 x 2. Without either flag there is one level.
    if (m_Owner && (m_Owner->m_Flags & (DRE_Texture::FLAG_COARSENABLE | DRE_Texture::FLAG_POWER_OF_TWO)))
        for (int32_t w = size.x, h = size.y; !(w & 1) && !(h & 1); w >>= 1, h >>= 1) ++count;
    if (!MipMapChain_AllocateLevels(count)) return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        m_Levels[size_t(i)]->m_StorageSize = {size.x >> i, size.y >> i};
        m_Levels[size_t(i)]->m_ContentSize = m_Levels[size_t(i)]->m_StorageSize;
    }
    return 1;
}

// Sums what the levels from the given one on need in the current format, by storage size, whether
// or not they hold data. A first level past the end gives 0.
uint64_t DRE_MipMapChain::MipMapChain_ComputeBytes(int32_t first) const
{
    uint64_t bytes = 0;
    for (size_t i = size_t(std::max(first, 0)); i < m_Levels.size(); ++i)
        bytes += MipMapChain_GetLevelBytes(m_TexelFormat, m_Levels[i]->m_StorageSize);
    return bytes;
}

int32_t DRE_MipMapChain::MipMapChain_CopyRawLevels(const std::vector<uint8_t>& bytes)
{
    if (m_Levels.empty()) return 0;
    // Every level's size first: nothing is cut from data that cannot hold them all.
    std::vector<uint64_t> sizes;
    // 8 x 2 in DXT1 with three levels: 8 x 2 takes 16 bytes, 4 x 1 and 2 x 1 take 8 each, so 32
    // are needed. A side that has reached 0 counts as 1.
    uint64_t total = 0;
    int32_t w = m_StorageSize.x, h = m_StorageSize.y;
    for (size_t i = 0; i < m_Levels.size(); ++i)
    {
        sizes.push_back(MipMapChain_GetLevelBytes(m_TexelFormat, {std::max(w, 1), std::max(h, 1)}));
        total += sizes.back();
        w >>= 1;
        h >>= 1;
    }
    if (total > bytes.size())
    {
        ChainLogError(m_Owner, "DRE_MipMapChain::MipMapChain_CopyRawLevels",
                      "raw data shorter than its levels: " + std::to_string(bytes.size()) + " of " +
                          std::to_string(total) + " bytes");
        return 0;
    }
    w = m_StorageSize.x;
    h = m_StorageSize.y;
    size_t at = 0;
    for (size_t i = 0; i < m_Levels.size(); ++i)
    {
        MipLevel& level = *m_Levels[i];
        level.m_StorageSize = level.m_ContentSize = {std::max(w, 1), std::max(h, 1)};
        // A level keeps either raw data or a bitmap on this path; releasing the bitmap leaves the
        // raw bytes as its only content.
        level.MipLevel_ReleaseBitmap();
        level.m_Data = std::make_unique<std::vector<uint8_t>>(bytes.begin() + ptrdiff_t(at),
                                                              bytes.begin() + ptrdiff_t(at + sizes[i]));
        at += size_t(sizes[i]);
        w >>= 1;
        h >>= 1;
    }
    return 1;
}

// Common end of the three raw loaders. A wrong source format, empty data, no levels or an unknown
// format return 0 silently, while a bad level table or short data is logged under the caller's
// method name.
int32_t DRE_MipMapChain::CreateRaw(int32_t sourceFormat, int32_t texelFormat, uint32_t width, uint32_t height,
                                   uint32_t mipCount, const std::vector<uint8_t>& bytes, const char* method)
{
    MipMapChain_Reset();
    if (!m_Owner || m_Owner->Texture_GetSourceFormat() != sourceFormat || bytes.empty() || mipCount == 0 ||
        texelFormat == TF_NONE)
        return 0;
    // The limit on the sides must be checked before the sizes are summed and cast to int32_t. At
    // 2^20 per side and 8 bytes per pixel the largest level is 2^43 bytes, well inside 64 bits.
    if (width == 0 || height == 0 || width > kChainMaxRawSide || height > kChainMaxRawSide ||
        mipCount > ChainFullLevelCount(width, height))
    {
        ChainLogError(m_Owner, method,
                      "unusable level table: " + std::to_string(width) + " x " + std::to_string(height) +
                          ", " + std::to_string(mipCount) + " levels");
        return 0;
    }
    uint64_t total = 0;
    for (uint32_t i = 0, w = width, h = height; i < mipCount; ++i, w >>= 1, h >>= 1)
        total += MipMapChain_GetLevelBytes(texelFormat, {int32_t(std::max(w, 1u)), int32_t(std::max(h, 1u))});
    if (total > bytes.size())
    {
        ChainLogError(m_Owner, method,
                      "raw data shorter than its levels: " + std::to_string(bytes.size()) + " of " +
                          std::to_string(total) + " bytes");
        return 0;
    }
    // The order matters: copying needs format, storage size and level count in place. Format and
    // size must be exact, because raw blocks are taken as they are and can be neither converted
    // nor padded.
    if (!MipMapChain_SetTexelFormat(texelFormat, 1, 1) ||
        !MipMapChain_SetSize({int32_t(width), int32_t(height)}, 1) ||
        !MipMapChain_AllocateLevels(int32_t(mipCount)) || !MipMapChain_CopyRawLevels(bytes))
    {
        MipMapChain_Reset();
        return 0;
    }
    return 1;
}

int32_t DRE_MipMapChain::MipMapChain_CreateFromDDS(const PIG_PictureDDS::RawTextureInfo& info,
                                                   const std::vector<uint8_t>& bytes)
{
    static const int32_t formats[8] = {TF_DXT1, TF_DXT3, TF_DXT5,  TF_ATC,
                                       TF_ATCA, TF_ATCI, TF_RGBA8, TF_RGBA16F};
    // The file's format number is an index into the table; numbers outside it become TF_NONE,
    // which CreateRaw refuses.
    const int32_t format = info.m_Format < 8 ? formats[info.m_Format] : int32_t(TF_NONE);
    return CreateRaw(0, format, info.m_Width, info.m_Height, info.m_MipCount, bytes,
                     "DRE_MipMapChain::MipMapChain_CreateFromDDS");
}

int32_t DRE_MipMapChain::MipMapChain_CreateFromPVR(const PIG_PicturePVR::RawTextureInfo& info,
                                                   const std::vector<uint8_t>& bytes)
{
    // Relies on the four PVRTC formats following each other in the enumeration, in the order of
    // the file's format numbers.
    const int32_t format = info.m_Format < 4 ? int32_t(TF_PVRTC2 + info.m_Format) : int32_t(TF_NONE);
    return CreateRaw(4, format, info.m_Width, info.m_Height, info.m_MipCount, bytes,
                     "DRE_MipMapChain::MipMapChain_CreateFromPVR");
}

int32_t DRE_MipMapChain::MipMapChain_CreateFromKTX(const PIG_PictureETC::RawTextureInfo& info,
                                                   const std::vector<uint8_t>& bytes)
{
    // The same for the seven ETC formats from TF_ETC1 on.
    const int32_t format = info.m_Format < 7 ? int32_t(TF_ETC1 + info.m_Format) : int32_t(TF_NONE);
    return CreateRaw(5, format, info.m_Width, info.m_Height, info.m_MipCount, bytes,
                     "DRE_MipMapChain::MipMapChain_CreateFromKTX");
}

// Returns 1 if there is a picture to build from. A usable source leaves out untouched, and only
// the replacement, 16 x 16 opaque white, fills it; BuildFromBitmap tells the two apart by the
// width of out.
int32_t DRE_MipMapChain::MipMapChain_MakeErrorBitmap(const PIG_Bitmap32* source, PIG_Bitmap32& out)
{
    if (m_Owner) m_Owner->m_Flags &= ~DRE_Texture::FLAG_ERROR_PICTURE;
    if (source && source->Bitmap_GetWidth() > 0 && source->Bitmap_GetHeight() > 0) return 1;
    if (!MipMapChain_GetErrorPictureWanted()) return 0;
    out.Reconstruct(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) out.Bitmap_At(x, y) = {255, 255, 255, 255};
    if (m_Owner) m_Owner->m_Flags |= DRE_Texture::FLAG_ERROR_PICTURE;
    return 1;
}

int32_t DRE_MipMapChain::MipMapChain_CreateFromBitmap(const PIG_Bitmap32& bitmap)
{
    return BuildFromBitmap(nullptr, &bitmap);
}

// Takes the caller's bitmap over if it can be used unchanged and then sets the caller's pointer to
// null. Otherwise a copy is built and the caller still owns the bitmap, so the pointer must be
// checked afterwards.
int32_t DRE_MipMapChain::MipMapChain_AdoptBitmap(PIG_Bitmap32** bitmap)
{
    if (!bitmap) return 0;
    return BuildFromBitmap(bitmap, *bitmap);
}

int32_t DRE_MipMapChain::BuildFromBitmap(PIG_Bitmap32** adopt, const PIG_Bitmap32* copy)
{
    MipMapChain_Reset();
    PIG_Bitmap32 errorPicture, converted;
    if (!MipMapChain_MakeErrorBitmap(copy, errorPicture)) return 0;
    const PIG_Bitmap32* chosen = errorPicture.Bitmap_GetWidth() > 0 ? &errorPicture : copy;
    if (m_Owner)
    {
        m_Owner->Texture_ConvertBitmap(*chosen, converted);
        // An empty result means that there is nothing to replace, and the picture chosen before is
        // kept.
        if (converted.Bitmap_GetWidth() > 0 && converted.Bitmap_GetHeight() > 0) chosen = &converted;
    }
    int32_t ok = 0;
    if (adopt && *adopt && chosen == *adopt)
    {
        // The caller's pointer is cleared before the build, because BuildLevels owns the bitmap
        // from here on and deletes it even if it fails.
        PIG_Bitmap32* owned = *adopt;
        *adopt = nullptr;
        ok = BuildLevels(owned, owned);
    }
    else
    {
        // The chosen picture is a local of this method or still belongs to the caller, so the
        // level needs its own copy.
        auto duplicate = std::make_unique<PIG_Bitmap32>(*chosen);
        PIG_Bitmap32* raw = duplicate.release();
        ok = BuildLevels(raw, raw);
    }
    if (ok) ok = MipMapChain_Encode();
    if (!ok) MipMapChain_Reset();
    return ok;
}

// Takes ownership of the source bitmap, which becomes level 0's bitmap or is deleted.
int32_t DRE_MipMapChain::BuildLevels(PIG_Bitmap32* source, PIG_Bitmap32* owned)
{
    // Deletes the bitmap on the early returns below; once it is moved into level 0, the level owns
    // it.
    std::unique_ptr<PIG_Bitmap32> holder(owned);
    if (!source) return 0;
    const uint32_t flags = m_Owner ? m_Owner->m_Flags : 0;
    const int32_t sourceFormat = m_Owner ? m_Owner->Texture_GetSourceFormat() : DRE_Texture::SOURCE_BITMAP;
    // An owner marked opaque skips the scan of the pixels, and its alpha is not adjusted further
    // down either.
    if (flags & DRE_Texture::FLAG_OPAQUE)
        m_AlphaState.m_Value = DRE_Alpha::ALPHA_STATE::AS_ONE;
    else
        m_AlphaState.AlphaState_Classify(*source, kChainAlphaTolerance);
    const int32_t state = m_AlphaState.m_Value;
    if (state == DRE_Alpha::ALPHA_STATE::AS_UNKNOWN) return 0;

    const bool compress = sourceFormat == 0 || sourceFormat == 3 || sourceFormat == 4 || sourceFormat == 5 ||
                          (flags & DRE_Texture::FLAG_COMPRESS);
    const PIG_Point size = source->Bitmap_GetSize();
    const bool opaque = state == DRE_Alpha::ALPHA_STATE::AS_ONE;
    // Block compression is used from 4 x 4 pixels up, so 256 x 2 stays uncompressed. Opaque
    // pictures take the format without alpha.
    const int32_t format = size.x >= 4 && size.y >= 4 && compress ? (opaque ? TF_DXT1 : TF_DXT5)
                                                                  : (opaque ? TF_BGRX8 : TF_BGRA8);
    // Not exact, so the owner may map to another format, and the alpha state found in the pixels
    // is kept instead of the format's.
    MipMapChain_SetTexelFormat(format, 0, 0);
    if (m_TexelFormat == TF_NONE || !MipMapChain_SetSize(size, 0)) return 0;
    if (!PIG_IsBitmapSizeAllowed(m_StorageSize.x, m_StorageSize.y))
    {
        ChainLogError(m_Owner, "DRE_MipMapChain::MipMapChain_CreateFromBitmap",
                      "storage size too big: " + std::to_string(m_StorageSize.x) + " x " +
                          std::to_string(m_StorageSize.y));
        return 0;
    }
    if (!MipMapChain_AllocateLevelsForSize(m_StorageSize)) return 0;

    MipLevel& top = *m_Levels[0];
    top.MipLevel_ReleaseData();
    top.m_Bitmap = std::move(holder);
    PIG_Bitmap32& bitmap = *top.m_Bitmap;
    // Source format 0 is flipped by default and the flag reverses the choice: format 0 with the
    // flag stays as it is, another format with the flag is flipped.
    if ((sourceFormat == 0) != ((flags & DRE_Texture::FLAG_FLIP) != 0)) bitmap.Bitmap_FlipVertical();
    if (!(flags & DRE_Texture::FLAG_OPAQUE)) m_AlphaState.AlphaState_Apply(bitmap);
    // Runs after the alpha has been adjusted, so the colours are multiplied by the final values.
    if ((flags & DRE_Texture::FLAG_PREMULTIPLY) &&
        (state == DRE_Alpha::ALPHA_STATE::AS_ZERO || state == DRE_Alpha::ALPHA_STATE::AS_CONTINUOUS))
        bitmap.Bitmap_PremultiplyAlpha();
    if (flags & DRE_Texture::FLAG_MIRROR) bitmap.Bitmap_Mirror();

    const PIG_Point prepared = bitmap.Bitmap_GetSize();
    // Padding repeats the last row and column. For a picture 100 wide in 128, columns 100 to 127
    // copy column 99, so filtering and halving at the edge do not mix in a foreign colour.
    if (prepared != m_StorageSize)
    {
        auto padded = std::make_unique<PIG_Bitmap32>();
        padded->Reconstruct(m_StorageSize.x, m_StorageSize.y);
        for (int32_t y = 0; y < m_StorageSize.y; ++y)
        {
            const PIG_Color::BGRA_U8* in = bitmap.Bitmap_GetRow(std::min(y, prepared.y - 1));
            PIG_Color::BGRA_U8* out = padded->Bitmap_GetRow(y);
            for (int32_t x = 0; x < m_StorageSize.x; ++x) out[x] = in[std::min(x, prepared.x - 1)];
        }
        top.m_Bitmap = std::move(padded);
    }
    if (m_Owner && !m_Owner->Texture_AcceptLevelBitmap(top.m_Bitmap.get())) return 0;
    // Read back from the bitmap after the owner has accepted it, while the content size stays that
    // of the picture without padding.
    top.m_StorageSize = top.m_Bitmap->Bitmap_GetSize();
    top.m_ContentSize = prepared;

    // Each level is made from the one above, so the levels must be built from the top down.
    for (size_t i = 1; i < m_Levels.size(); ++i)
    {
        MipLevel& above = *m_Levels[i - 1];
        MipLevel& level = *m_Levels[i];
        if (!level.m_Bitmap) level.m_Bitmap = std::make_unique<PIG_Bitmap32>();
        // If halving fails, the level is filled with zeros in its planned size, so the chain keeps
        // its level count and the next level still has a source.
        if (!MipMapChain_Downsample(*above.m_Bitmap, level.m_Bitmap.get()))
        {
            level.m_Bitmap->Reconstruct(level.m_StorageSize.x, level.m_StorageSize.y);
            std::memset(static_cast<void*>(level.m_Bitmap->Bitmap_GetPixels()), 0,
                        size_t(level.m_StorageSize.x) * size_t(level.m_StorageSize.y) * 4);
        }
        if (m_Owner && !m_Owner->Texture_AcceptLevelBitmap(level.m_Bitmap.get())) return 0;
        level.m_StorageSize = level.m_Bitmap->Bitmap_GetSize();
        level.m_ContentSize = {above.m_ContentSize.x / 2, above.m_ContentSize.y / 2};
    }
    return 1;
}

// Halves a bitmap and refuses empty or odd sizes, for which two pixels per side would not come out
// even. Normal maps take their own way, since averaging normals like colours would shorten them.
int32_t DRE_MipMapChain::MipMapChain_Downsample(PIG_Bitmap32& source, PIG_Bitmap32* destination)
{
    const int32_t w = source.Bitmap_GetWidth(), h = source.Bitmap_GetHeight();
    if (!destination || w <= 0 || h <= 0 || (w & 1) || (h & 1)) return 0;
    if (m_Owner && m_Owner->m_Purpose == kChainPurposeBump)
        return PIG_Bitmap32::Bitmap_HalveNormalMap(source, destination);
    PIG_HalveBitmap(source, MOS_FileName(), 1, 1, destination);
    return 1;
}

// Sets up format and level sizes without filling in any pixels. Only the allocation of the levels
// decides the result.
int32_t DRE_MipMapChain::MipMapChain_CreateEmpty(PIG_Point size, int32_t format)
{
    MipMapChain_Reset();
    MipMapChain_SetTexelFormat(format, 1, 1);
    MipMapChain_SetSize(size, 1);
    return MipMapChain_AllocateLevelsForSize(size);
}

// Removes the largest level unless that would go below the minimum or leave the chain empty.
// Returns how much less the new top holds than the old: 16384 against 4096 bytes gives 12288, and
// 0 means no drop or no smaller top.
uint64_t DRE_MipMapChain::MipMapChain_DropTopLevel(int32_t minimum)
{
    if (int32_t(m_Levels.size()) <= minimum || m_Levels.size() < 2) return 0;
    const uint64_t before = m_Levels[0]->MipLevel_GetHeldBytes();
    m_Levels.erase(m_Levels.begin());
    const uint64_t after = m_Levels[0]->MipLevel_GetHeldBytes();
    return before > after ? before - after : 0;
}

// Compresses the levels for the DXT formats and otherwise releases old data so that the bitmaps
// count. A level that fails to compress clears m_Encoded but does not stop the loop or fail the
// call; only an empty chain returns 0.
int32_t DRE_MipMapChain::MipMapChain_Encode()
{
    const bool block = m_TexelFormat == TF_DXT1 || m_TexelFormat == TF_DXT3 || m_TexelFormat == TF_DXT5;
    const int32_t clamp = m_Owner && (m_Owner->m_Flags & DRE_Texture::FLAG_CLAMP) ? 1 : 0;
    int32_t encoded = block ? 1 : 0;
    for (std::unique_ptr<MipLevel>& level : m_Levels)
    {
        if (block)
        {
            if (!level->MipMapLevel_Compress(m_TexelFormat == TF_DXT1 ? 0 : 1, clamp, 1)) encoded = 0;
        }
        else
            level->MipLevel_ReleaseData();
    }
    m_Encoded = encoded;
    return m_Levels.empty() ? 0 : 1;
}
