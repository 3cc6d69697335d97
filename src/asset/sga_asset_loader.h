// The asset loader: a node of the data tree below the asset controller. It names each requested
// asset's files (local file, URL, file name, cache name, version, container kind) from the asset's
// kind and the requested name, keeps the per-kind local and remote folder tables, the two asset
// paths, the server and client version indexes and the download hosts. Main thread only.
#pragma once

#include "asset/sga_asset_file_hosts.h"
#include "asset/sga_face_executor.h"
#include "base/mos_file_name.h"
#include "cache/mos_file_version.h"
#include "data/dab_node.h"
#include "picture/bitmap/pig_picture_modifier.h"

#include <cstdint>

class MOS_Shuffle;
class SGA_Asset;

class SGA_AssetLoader : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGA_AssetLoader)

public:
    using Text = MOS_StringT<24, 1>;

    // Folder slots: the asset kinds 0 to 8 and the scene images.
    static constexpr int32_t NUM_OF_FOLDERS = 10;
    static constexpr int32_t NUM_OF_QUALITY_LEVELS = 3;

    enum LOADER_FLAG : uint32_t
    {
        FLAG_SHADOW_SETUP_DONE = 1,
        FLAG_VERSIONS_RECEIVED = 2,
        FLAG_DATA_PAUSED = 8,
        FLAG_LOCAL_ONLY = 32,
    };

    // The names of one asset's file before they are given to the asset.
    struct Names
    {
        Text remoteName;
        MOS_FileName localName;
        Text urlBase;
        Text fileName;
    };

    SGA_AssetLoader();
    ~SGA_AssetLoader() override;

    // "", "_sd", "": the name suffix of each quality level; built once.
    static const Text* GetStaticQualitySuffixes();
    // The suffix of a quality level; the empty text outside the table.
    static const Text& AssetLoader_GetQualitySuffix(int32_t level);
    // The process-wide asset paths: empty until the first call of their getters computes them.
    static Text& GetStaticAssetPathExternal();
    static Text& GetStaticAssetPathInternal();
    // The unscrambler of server file names (letters and digits).
    static const MOS_Shuffle& GetStaticNameShuffle();

    // The parts of the set-up built so far: folders (created on disk), the executors and the
    // version indexes.
    void AssetLoader_SetUp();
    void AssetLoader_CreateExecutors();
    void AssetLoader_SetUpFolders();
    void AssetLoader_OpenVersionIndexes();

    // Entry of the asset controller: names the asset for a new request and leaves it created.
    void AssetLoader_RequestAsset(SGA_Asset* asset, const Text& name, uint32_t flags, int32_t level,
                                  int32_t priority, const Text& remotePath);
    // Fills the asset's requested name, file name, remote file (URL, local file, version) and
    // compression; on a name that gives no usable local or remote name (WARN) nothing changes.
    void AssetLoader_DetermineCompressionAndFileNames(int32_t kind, const MOS_FileName& name, int32_t level,
                                                      const Text& remotePath, SGA_Asset* asset);
    // The names of a file of the local file system: no URL, version 0, no local folder.
    void AssetLoader_DetermineLocalFileNames(const MOS_FileName& name, SGA_Asset* asset);
    // The per-kind names of a request (before the local folder is put in front); false for a name
    // that gives no usable names.
    bool AssetLoader_DeriveNames(int32_t kind, const MOS_FileName& name, int32_t level, const Text& remotePath,
                                 Names& out);

    // The server version of a file name, its size and quality suffixes stripped in turn; 0 when none.
    int32_t AssetLoader_GetFileVersion(const MOS_FileName& name) const;
    // Server announcement of a file version (name type 0 plain, 1 scrambled; version 0 ignored).
    void OnAssetCacheDataImplementation(const Text& name, int32_t nameType, int32_t number, int32_t version);

    // The asset paths, each ending with "/".
    const Text& AssetLoader_GetAssetPathExternal();
    const Text& AssetLoader_GetAssetPathInternal();

    const Text& AssetLoader_GetRemoteFolder(int32_t slot) const;
    void AssetLoader_SetRemoteFolder(int32_t slot, const Text& text);
    const Text& AssetLoader_GetLocalFolder(int32_t slot) const;
    // The cache folder: the per-user data folder + "Cache/".
    static Text AssetLoader_GetCacheFolder();

    MOS_FileVersion* AssetLoader_GetServerVersions() const { return m_ServerVersions.Get(); }
    MOS_FileVersion* AssetLoader_GetClientVersions() const { return m_ClientVersions.Get(); }
    SGA_AssetFileHosts& AssetLoader_GetFileHosts() { return m_FileHosts; }
    SGA_FaceExecutor* AssetLoader_GetFaceExecutor() const { return m_FaceExecutor.Get(); }
    PIG_PictureModifier* AssetLoader_GetPictureModifier() const { return m_PictureModifier.Get(); }

    uint32_t m_LoaderFlags = 0;
    MOS_FileName m_LocalFolders[NUM_OF_FOLDERS];
    MOS_FileName m_RemoteFolders[NUM_OF_FOLDERS];
    RTTI_Reference<SGA_FaceExecutor> m_FaceExecutor;
    RTTI_Reference<PIG_PictureModifier> m_PictureModifier;
    RTTI_Reference<MOS_FileVersion> m_ServerVersions;
    RTTI_Reference<MOS_FileVersion> m_ClientVersions;
    SGA_AssetFileHosts m_FileHosts;

private:
    const Text& AssetLoader_ComputeAssetPath(Text& path, const char16_t* valueName);
    void AssetLoader_WarnNoNames(const MOS_FileName& name);
};
