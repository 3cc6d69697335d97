// One mip-map chain of a texture: its texel format, storage and picture sizes, alpha state and its
// levels from the largest down. A chain is filled from raw level data of a texture file, from a
// bitmap (prepared, padded, reduced level by level and optionally block-compressed), or with sizes
// only. Every creation operation answers 0 on failure and leaves the chain reset.
// A chain is used by one thread at a time; the supported-format table is filled once per process.
#pragma once

#include "base/mat_vector.h"
#include "picture/pig_bitmap.h"
#include "picture/pig_picture_dds.h"
#include "picture/pig_picture_pvr.h"
#include "render/dre_alpha.h"

#include <cstdint>
#include <memory>
#include <vector>

class DRE_Texture;
class OS_CommandLine;

class DRE_MipMapChain
{
public:
    enum TEXEL_FORMAT : int32_t
    {
        TF_BGRX8 = 0,  // 4-byte pixels, opaque
        TF_BGRA8 = 1,  // 4-byte pixels with alpha
        TF_DXT1 = 2,   // BC1
        TF_DXT3 = 3,   // BC2
        TF_DXT5 = 4,   // BC3
        TF_PVRTC2 = 5, // PVRTC 2 bits, no alpha
        TF_PVRTC2A = 6,
        TF_PVRTC4 = 7,
        TF_PVRTC4A = 8,
        TF_ATC = 9,
        TF_ATCA = 10, // explicit alpha
        TF_ATCI = 11, // interpolated alpha
        TF_ETC1 = 12,
        TF_ETC1A = 13, // the alpha picture below the colour picture
        TF_ETC2 = 14,
        TF_ETC2A1 = 15, // punch-through alpha
        TF_ETC2A = 16,  // EAC alpha
        TF_RGBA8 = 17,
        TF_RGBA16F = 18,
        TF_NONE = 19,
    };
    static constexpr int32_t TEXEL_FORMAT_COUNT = 19;

    struct MipLevel
    {
        PIG_Point m_StorageSize; // the level's own size; compression keeps it when it enlarges the bitmap
        PIG_Point m_ContentSize; // the part covered by the picture
        std::unique_ptr<PIG_Bitmap32> m_Bitmap;
        std::unique_ptr<std::vector<uint8_t>> m_Data;

        void MipLevel_ReleaseBitmap() { m_Bitmap.reset(); }
        void MipLevel_ReleaseData() { m_Data.reset(); }
        // Bytes held in main memory: the data's length, else the bitmap's rows.
        uint64_t MipLevel_GetHeldBytes() const;
        // Compresses the bitmap into 4x4 blocks: BC3 with alpha, BC1 without; edge pixels repeated
        // with clamp, wrapped without. Bitmaps below 4 pixels a side are enlarged first. With
        // release the bitmap is deleted afterwards. 1 compressed; 0 without a bitmap, for an empty
        // one, or when the level's own size is empty or larger than its bitmap.
        int32_t MipMapLevel_Compress(int32_t alpha, int32_t clamp, int32_t release);
        // Encodes blocks first .. first + count - 1 (in row order) into the data, which must hold
        // across x down blocks. 1, or 0 when bitmap or data is missing or too small.
        int32_t MipMapLevel_EncodeBlocks(int32_t across, int32_t down, int32_t first, int32_t count,
                                         int32_t clamp, int32_t alpha, int32_t blockBytes);
    };

    DRE_MipMapChain();
    ~DRE_MipMapChain();
    DRE_MipMapChain(const DRE_MipMapChain&) = delete;
    DRE_MipMapChain& operator=(const DRE_MipMapChain&) = delete;

    // Entry i: the format a chain uses when asked for format i; filled from the first owner.
    static int32_t* GetStaticTexelFormats();
    // Bytes of a level of the format and size (0 for no format); blocks of 4x4 are counted whole.
    static uint64_t MipMapChain_GetLevelBytes(int32_t format, PIG_Point size);
    // The alpha state a format implies.
    static int32_t MipMapChain_GetFormatAlpha(int32_t format);
    // Whether an empty picture becomes the error picture (16 x 16 opaque white): decided once per
    // run from "-donottell" and "-noerrortexture" on the process command line; the setter replaces it.
    static int32_t MipMapChain_GetErrorPictureWanted();
    // The decision from a command line (may be null) and the "-donottell" flag.
    static int32_t MipMapChain_DecideErrorPicture(const OS_CommandLine* commandLine, int32_t doNotTell);
    static void MipMapChain_SetErrorPictureWanted(int32_t wanted);

    void MipMapChain_Reset();
    int32_t MipMapChain_AllocateLevels(int32_t count);
    int32_t MipMapChain_SetTexelFormat(int32_t format, int32_t exact, int32_t setAlpha);
    int32_t MipMapChain_SetSize(PIG_Point pictureSize, int32_t exact);
    int32_t MipMapChain_AllocateLevelsForSize(PIG_Point size);
    // Cuts the bytes into the levels; 0 without levels or when the bytes are shorter than the levels.
    int32_t MipMapChain_CopyRawLevels(const std::vector<uint8_t>& bytes);

    int32_t MipMapChain_CreateFromDDS(const PIG_PictureDDS::RawTextureInfo& info,
                                      const std::vector<uint8_t>& bytes);
    int32_t MipMapChain_CreateFromPVR(const PIG_PicturePVR::RawTextureInfo& info,
                                      const std::vector<uint8_t>& bytes);
    int32_t MipMapChain_CreateFromKTX(const PIG_PictureETC::RawTextureInfo& info,
                                      const std::vector<uint8_t>& bytes);
    int32_t MipMapChain_CreateFromBitmap(const PIG_Bitmap32& bitmap);
    // May take the bitmap over: the pointer is then cleared and the chain owns it.
    int32_t MipMapChain_AdoptBitmap(PIG_Bitmap32** bitmap);
    int32_t MipMapChain_CreateEmpty(PIG_Point size, int32_t format);
    // Drops level 0 while more than minimum levels remain; the bytes freed (0 when nothing dropped).
    uint64_t MipMapChain_DropTopLevel(int32_t minimum);
    // Compresses every level of a block format and keeps the bitmaps of the others; 1 with levels.
    int32_t MipMapChain_Encode();
    int32_t MipMapChain_MakeErrorBitmap(const PIG_Bitmap32* source, PIG_Bitmap32& out);
    int32_t MipMapChain_Downsample(PIG_Bitmap32& source, PIG_Bitmap32* destination);

    int32_t MipMapChain_GetLevelCount() const { return int32_t(m_Levels.size()); }
    MipLevel* MipMapChain_GetLevel(int32_t i) { return m_Levels[size_t(i)].get(); }
    const MipLevel* MipMapChain_GetLevel(int32_t i) const { return m_Levels[size_t(i)].get(); }
    // Bytes of levels first .. last by the level size rule.
    uint64_t MipMapChain_ComputeBytes(int32_t first) const;

    DRE_Texture* m_Owner = nullptr;
    DRE_Alpha::ALPHA_STATE m_AlphaState;
    int32_t m_TexelFormat = TF_NONE;
    PIG_Point m_StorageSize;
    PIG_Point m_PictureSize;
    int32_t m_PixelCount = 0;
    MAT_Vector4 m_Factor{1.0f, 1.0f, 1.0f, 1.0f};
    // 1 when the levels' blocks were made by the block encoder (BC1, or BC3 for formats 3 and 4).
    int32_t m_Encoded = 0;
    std::vector<std::unique_ptr<MipLevel>> m_Levels;

private:
    int32_t CreateRaw(int32_t sourceFormat, int32_t texelFormat, uint32_t width, uint32_t height,
                      uint32_t mipCount, const std::vector<uint8_t>& bytes, const char* method);
    int32_t BuildFromBitmap(PIG_Bitmap32** adopt, const PIG_Bitmap32* copy);
    int32_t BuildLevels(PIG_Bitmap32* source, PIG_Bitmap32* owned);
};
