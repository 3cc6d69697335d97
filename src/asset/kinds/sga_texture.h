// The texture asset (kind 7): one picture file that becomes one render texture. DDS, PVR and KTX
// files are handed to the texture as they are; TGA, PNG and JPEG files are decoded into a bitmap
// and turned into a texture on first use, with the size, mip-map and descrambling choices of that
// user. A picture stored in the data envelope carries an extra "c" at the end of its extension.
// Step 0 runs on a data-loader thread; step 1 and everything else on the main thread.
#pragma once

#include "asset/sga_asset.h"
#include "picture/pig_bitmap.h"
#include "runtime/rtti_instance_count.h"

#include <cstdint>
#include <memory>

class DRE_Texture;

class SGA_Texture : public SGA_Asset, private RTTI_InstanceCount<SGA_Texture>
{
    RTTI_DECLARE_CLASS(SGA_Texture)

public:
    class Data : public SGA_Asset::TwoStepLoadData
    {
    public:
        enum FLAG : uint32_t
        {
            FLAG_ENVELOPED = 0x1,
            FLAG_TEXTURE_MADE = 0x2,
        };
        // The pixel limit the picture readers are given.
        static constexpr uint32_t kPictureLimit = 26214400;

        Data();
        ~Data() override;

        // Step 0 reads and decodes file 0, step 1 finds its texture; 0 done, 2 failed.
        int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override;

        // The picture format of the file's extension; enveloped tells whether it ends in an extra "c".
        static int32_t Data_GetPictureFormat(const MOS_FileName& file, bool& enveloped);

        // The texture, made from the bitmap on the first call; later calls answer the same texture
        // whatever they ask. size with a 0 in it keeps the picture's size; a key other than 0
        // descrambles the pixels. Null without texture or bitmap. Main thread.
        DRE_Texture* Data_GetTexture(bool flip, uint32_t key, PIG_Point size, bool compress);
        // The texture once it has been made and filled, else null; makes nothing.
        DRE_Texture* Data_GetLoadedTexture() const;

        // XORs every pixel with the generator seeded by key, from the last row to the first and left
        // to right within a row; key 0 changes nothing. The same call undoes itself.
        static void Data_Descramble(PIG_Bitmap32& bitmap, uint32_t key);
        // A bitmap of size holding the top-left part of source, the rest zero.
        static void Data_CutOrPad(const PIG_Bitmap32& source, PIG_Point size, PIG_Bitmap32& out);

        uint32_t Data_GetFlags() const { return m_Flags; }
        int32_t Data_GetFormat() const { return m_Format; }
        const PIG_Bitmap32* Data_GetBitmap() const { return m_Bitmap.get(); }

    private:
        int32_t Data_LoadFile(SGA_AssetFiles& files);
        int32_t Data_FindTexture(SGA_AssetFiles& files);

        uint32_t m_Flags = 0;
        int32_t m_Format = 7;
        std::unique_ptr<PIG_Bitmap32> m_Bitmap;
        RTTI_Reference<DRE_Texture> m_Texture;
    };

    SGA_Texture();
    ~SGA_Texture() override;

    int32_t Asset_GetKind() const override { return KIND_TEXTURE; }
    LoadData* Asset_CreateLoadData() override { return new Data; }

    // Data_GetTexture of the loaded data; null while the asset has none.
    DRE_Texture* Texture_GetTexture(bool flip, uint32_t key, PIG_Point size, bool compress);
    // The loaded data, or null.
    Data* Texture_GetData() const;

    // Lets the renderer's particle emitters request texture assets through the asset controller of
    // the services; install is false to take it away again.
    static void Texture_InstallEmitterTextures(bool install);
};
