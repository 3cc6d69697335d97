// A texture resource: one mip-map chain (or six for a cube map), the flag word that records how it
// was built and how it may be reduced, its memory accounted against the texture manager's budgets,
// and the first level the device uploads. Creation from files and memory is in
// dre_texture_create.cpp. Built on one thread at a time (the main thread or an asset job that owns
// it); the accounts are locked by the texture manager.
#pragma once

#include "base/mos_file_name.h"
#include "render/dre_mip_map_chain.h"
#include "render/dre_resource.h"
#include "runtime/rtti_instance_count.h"

#include <memory>
#include <vector>

namespace port::gpu
{
class ShaderResourceView;
}

class DRE_Texture : public DRE_Resource, private RTTI_InstanceCount<DRE_Texture>
{
    RTTI_DECLARE_CLASS(DRE_Texture)

public:
    enum : uint32_t
    {
        FLAG_CLAMP = 0x1,
        FLAG_COMPRESS = 0x2,
        FLAG_COARSENABLE = 0x4,
        FLAG_POWER_OF_TWO = 0x8,
        FLAG_FLIP = 0x10,
        FLAG_MIRROR = 0x20,
        FLAG_PREMULTIPLY = 0x40,
        FLAG_OPAQUE = 0x80,
        FLAG_SOURCE_MASK = 0xF00,
        FLAG_RAW = 0x1000,
        FLAG_ERROR_PICTURE = 0x4000,
        FLAG_LOADED = 0x8000,
        FLAG_CUBE = 0x10000,
        FLAG_COARSEN_METRIC = 0x40000,
        FLAG_OWNER_FIRST_LEVEL = 0x80000,
        FLAG_FIRST_LEVEL_SET = 0x100000,
        FLAG_RELEASED = 0x200000,
        FLAG_OUT_OF_DATE = 0x400000,
        FLAG_MEMORY_CHANGED = 0x800000,
        FLAG_KEEP = 0x1000000,
    };
    // Source codes of flag bits 8 to 11 beyond the picture formats.
    enum : int32_t
    {
        SOURCE_BITMAP = 7,
        SOURCE_RENDER_TARGET = 8,
    };
    enum : int32_t
    {
        ACCOUNT_MAIN = 0,
        ACCOUNT_VIDEO = 1,
    };

    explicit DRE_Texture(const MOS_StringT<24, 1>& name);
    ~DRE_Texture() override;

    int32_t Resource_Prepare() override;
    int32_t Resource_ReleaseDeviceObjects() override;

    // The device class's view; none here.
    virtual port::gpu::ShaderResourceView* Texture_GetShaderView() { return nullptr; }
    // Creates the device objects and the view as needed; 1 when the view exists.
    virtual int32_t Texture_HasView() { return 0; }
    // The format a chain uses for the one asked for.
    virtual int32_t Texture_MapTexelFormat(int32_t format) { return format; }
    // Called for every level bitmap a chain builds; 0 fails the chain.
    virtual int32_t Texture_AcceptLevelBitmap(PIG_Bitmap32*) { return 1; }
    // The size the device stores for a picture size.
    virtual void Texture_LimitSize(PIG_Point& out, PIG_Point size) { out = size; }
    // A non-empty out bitmap replaces the source when a chain is built.
    virtual int32_t Texture_ConvertBitmap(const PIG_Bitmap32&, PIG_Bitmap32&) { return 1; }

    // n > 0 replaces every chain by n empty ones; the cube flag follows n == 6. Answers 1.
    int32_t Texture_AllocateMipMapChains(int32_t count);
    // Deletes the chains and returns their main-memory bytes.
    void Texture_DropData();
    void Texture_Reset();
    // Release 1 drops the data; 0 accounts the current chains. Answers the flag.
    int32_t Texture_UpdateMemoryUsage(int32_t release);
    uint64_t Texture_ComputeBytes(int32_t startLevel) const;
    // which: ACCOUNT_MAIN or ACCOUNT_VIDEO; release 1 returns the bytes, 0 accounts them anew.
    void Texture_Account(int32_t which, int32_t release);
    int32_t Texture_IsValidFirstLevel(int32_t level) const;
    int32_t Texture_SetFirstLevel(int32_t level, int32_t mark);
    int32_t Texture_SetCoarsenable(int32_t coarsenable);
    // Drops top levels down to minimum levels per chain; the bytes freed, 0 when nothing was done.
    uint64_t Texture_Coarsen(int32_t minimumLevels, int32_t mark);
    int32_t Texture_TakeOutOfDate();
    const DRE_Alpha::ALPHA_STATE& Texture_GetAlphaState() const;

    // Creation paths (dre_texture_create.cpp): 1 failed (nothing kept), 0 built and accounted.
    // maxPixels -1: no limit.
    int32_t Texture_CreateFromFile(const MOS_FileName& file, const uint32_t* flags, int32_t maxPixels);
    int32_t Texture_CreateFromFiles(const MOS_FileName& base, const std::vector<MOS_FileName>& files,
                                    const uint32_t* flags, int32_t maxPixels);
    int32_t Texture_CreateFromFileInMemory(const MOS_FileName& file, const std::vector<uint8_t>& bytes,
                                           int32_t format, const uint32_t* flags);
    int32_t Texture_CreateEmpty(const uint32_t* flags);
    // Starts over with the flag word and one chain built from the bitmap: the loaded bit tells
    // whether it was built, and the memory is accounted (or released). 1 when built.
    int32_t Texture_CreateFromBitmap(uint32_t flags, const PIG_Bitmap32& bitmap);
    int32_t Texture_CreateRenderTarget(const MOS_StringT<24, 1>& source, PIG_Point size, int32_t format,
                                       const uint32_t* flags);
    // Codes 0 to 6 (JPEG also sets the opaque bit): 1; any other: 0, flags unchanged.
    int32_t Texture_SetSourceFormat(int32_t format);
    void Texture_SetLocation(const MOS_FileName& file);

    int32_t Texture_GetSourceFormat() const { return int32_t((m_Flags & FLAG_SOURCE_MASK) >> 8); }
    int32_t Texture_GetChainCount() const { return int32_t(m_Chains.size()); }
    DRE_MipMapChain* Texture_GetChain(int32_t i) { return m_Chains[size_t(i)].get(); }
    const DRE_MipMapChain* Texture_GetChain(int32_t i) const { return m_Chains[size_t(i)].get(); }

    uint32_t m_Flags = 0;
    int32_t m_Purpose = 0; // the material's texture purpose; 4 ("Bump") reduces as a normal map
    std::unique_ptr<MOS_FileName> m_Location;
    std::vector<std::unique_ptr<DRE_MipMapChain>> m_Chains;
    float m_CoarseningMetric = 3.4028235e38f;
    uint64_t m_MainBytes = 0;
    uint64_t m_VideoBytes = 0;
    uint8_t m_CoarseningCount = 0;
    uint8_t m_FirstLevel = 0;
    int32_t m_CreationFrame = -1;
    int32_t m_LoadFrame = -1;

protected:
    void Texture_RecordLoadFrame();
    void Texture_LogWarn(const char* method, const MOS_StringT<24, 1>& text);
};
