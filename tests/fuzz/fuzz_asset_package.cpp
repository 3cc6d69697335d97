// Downloaded asset packages read by the load data of their kind, as a data job runs them: the
// container is opened (a ".pakc" depot, a ".rar" archive or the plain file), the kind's load steps
// run one after the other and the job finishes and cleans up. The first byte picks the kind (bits
// 0-1: visual, avatar, file, texture), the container (bits 2-3: depot, archive, plain file) and,
// for a plain texture, the picture format of its name (bits 4-5: png, dds, tga, jpg); the rest is
// the downloaded file.
#include "asset/kinds/sga_avatar.h"
#include "asset/kinds/sga_texture.h"
#include "asset/kinds/sga_visual.h"
#include "asset/sga_asset_data_loader.h"
#include "asset/sga_file.h"
#include "fuzz_common.h"

#include <memory>
#include <string>

namespace
{
using Text = MOS_StringT<24, 1>;

std::unique_ptr<SGA_Asset> MakeAsset(int kind)
{
    switch (kind)
    {
    case 0:
        return std::make_unique<SGA_Visual>();
    case 1:
        return std::make_unique<SGA_Avatar>();
    case 2:
        return std::make_unique<SGA_File>();
    default:
        return std::make_unique<SGA_Texture>();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const int kind = pick & 3;
    const int container = (pick >> 2) & 3;
    static const char* const pictures[4] = {"png", "dds", "tga", "jpg"};
    static const char* const names[4] = {"fuzz.vis", "fuzz.vis", "fuzz.bin", "fuzz.png"};
    FuzzScratch& scratch = FuzzScratch::Get();
    scratch.Clear();

    std::string name = names[kind];
    std::string local;
    SGA_Asset::ASSET_COMPRESSION compression = SGA_Asset::ASSET_COMPRESSION::NONE;
    if (container == 0)
    {
        compression = SGA_Asset::ASSET_COMPRESSION::PAKC;
        local = scratch.Write("fuzz.pakc", data + 1, size - 1);
    }
    else if (container == 1)
    {
        compression = SGA_Asset::ASSET_COMPRESSION::RAR;
        local = scratch.Write("fuzz.rar", data + 1, size - 1);
    }
    else
    {
        if (kind == 3) name = std::string("fuzz.") + pictures[(pick >> 4) & 3];
        local = scratch.Write(name, data + 1, size - 1);
    }

    std::unique_ptr<SGA_Asset> asset = MakeAsset(kind);
    asset->m_FileName = Text(name.c_str());
    asset->m_Compression = compression;
    asset->m_RemoteFile.localFile = FuzzFileName(local);
    asset->m_RemoteFile.progress = 100;
    {
        SGA_AssetData job;
        if (!job.AssetData_Init(asset.get())) return 0;
        for (int i = 0; i < 16; ++i)
        {
            const int32_t phase = job.AssetData_GetPhase();
            if (phase == SGA_AssetData::PHASE_ENDED || phase == SGA_AssetData::PHASE_CLEANUP) break;
            job.Executable_Execute();
        }
        if (job.AssetData_IsFinished()) asset->Asset_SetLoadData(job.AssetData_TakeLoadData());
    }
    asset->Asset_SetLoadData(nullptr);
    return 0;
}
