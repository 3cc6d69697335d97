// The asset loader: a node of the data tree below the asset controller. It names each requested
// asset's files (local file, URL, file name, cache name, version, container kind), moves every
// requested asset through its load states (download cache, file loaders, data loaders) and
// announces the end with the asset's AssetEvent from its heart-beat. It owns its executors, the
// download cache, the server and client version indexes and the download hosts. Main thread only.
#pragma once

#include "asset/sga_asset.h"
#include "asset/sga_asset_data_loader.h"
#include "asset/sga_asset_file_hosts.h"
#include "asset/sga_face_executor.h"
#include "asset/sga_file.h"
#include "base/mos_file_name.h"
#include "cache/mos_file_cache.h"
#include "cache/mos_file_version.h"
#include "data/dab_node.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "platform/os_global_events.h"

#include <cstdint>
#include <vector>

class MOS_Shuffle;
class SGA_AssetFileLoader;

namespace EVS_Tag
{
struct FileCacheMemoryGetsAdjusted;
struct ObservedAssetChangedState;
} // namespace EVS_Tag

class SGA_AssetLoader : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGA_AssetLoader)

public:
    using Text = MOS_StringT<24, 1>;
    using Identifier = MOS_Executable::Identifier;

    // Folder slots: the asset kinds 0 to 8 and the scene images.
    static constexpr int32_t NUM_OF_FOLDERS = 10;
    static constexpr int32_t NUM_OF_QUALITY_LEVELS = 3;
    static constexpr int32_t NUM_OF_FILE_LOADERS = 6;
    // The asset type of the presence controller's cache transfers.
    static constexpr int32_t CACHE_DATA_TYPE_ASSETS = 3;

    enum LOADER_FLAG : uint32_t
    {
        FLAG_SHADOW_SETUP_DONE = 1,
        FLAG_VERSIONS_RECEIVED = 2,
        FLAG_APPLET_LOADING = 4, // an applet tracks its loading progress
        FLAG_DATA_PAUSED = 8,
        FLAG_LOCAL_ONLY = 32,
    };

    // The state lists: one per load state, then the re-announce list.
    enum ASSET_LIST : int32_t
    {
        LIST_REANNOUNCE = 11,
        NUM_OF_LISTS = 12,
    };

    // Executor slots of AssetLoader_GetThreadCount.
    enum EXECUTOR_SLOT : int32_t
    {
        SLOT_PICTURE_MODIFIER = 0,
        SLOT_FACE_EXECUTOR = 1,
        SLOT_FILE_CACHE = 2,
        SLOT_FILE_LOADERS = 3,
        SLOT_DATA_LOADERS_0 = 4, // power class 0; 5 and 6 for the classes 1 and 2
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
    // Deletes the executors, the download cache and the indexes (each index saves itself).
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

    // ---- set-up ----
    // Local-only flag, heart-beat, folders and hosts, executors and indexes, server versions over
    // the web API, the shadow set-up file.
    void AssetLoader_SetUp();
    void AssetLoader_SetUpFoldersAndHosts();
    // Registers the animation converter's and the skeleton modifier's jobs for both genders.
    void AssetLoader_AddConverterJobs();
    void AssetLoader_SetUpFolders();
    // The default host lists from the settings under "hosts" (one text per kind, rows in list
    // order); an empty row adds no host.
    void AssetLoader_SetUpHosts();
    void AssetLoader_CreateExecutors();
    void AssetLoader_OpenVersionIndexes();
    // Threads (or loaders) of an executor slot.
    int32_t AssetLoader_GetThreadCount(int32_t slot) const;
    // Clears the versions-received flag and asks for every version above the highest known one,
    // over the presence line or the web API.
    void AssetLoader_RequestServerVersions(bool overPresence);
    void AssetLoader_RequestServerVersionsByPresence() { AssetLoader_RequestServerVersions(true); }
    void AssetLoader_RequestShadowSetup();
    // Leaves the heart-beat.
    void AssetLoader_Stop();

    // ---- requests and states ----
    // Entry of the asset controller: names the asset and starts its road (or re-announces it).
    void AssetLoader_RequestAsset(SGA_Asset* asset, const Text& name, uint32_t flags, int32_t level,
                                  int32_t priority, const Text& remotePath);
    void AssetLoader_RequestLocalAsset(SGA_Asset* asset, const MOS_FileName& name, uint32_t flags, int32_t level);
    // Created: yes; canceled, corrupted or loaded: only with the reload flag in flags.
    bool AssetLoader_CanRequestAgain(const SGA_Asset* asset, uint32_t flags) const;
    void AssetLoader_AnnounceAgain(SGA_Asset* asset);
    void AssetLoader_RequestFromCache(SGA_Asset* asset);
    // The only way states change; runs the new state's entry action when the asset is not in its
    // list yet.
    void AssetLoader_SetState(SGA_Asset* asset, int32_t state);
    // Moves the asset into the list before the first asset of lower priority.
    void AssetLoader_InsertAsset(int32_t list, SGA_Asset* asset);
    void AssetLoader_AnnounceFinalState(SGA_Asset* asset);
    // Cancels the asset's jobs and unlocks its cache entry; its state stays.
    void AssetLoader_ReleaseAsset(SGA_Asset* asset);
    void AssetLoader_TouchAssets(const std::vector<SGA_Asset*>& assets);
    void AssetLoader_SetDataLoadingPaused(bool paused);
    void AssetLoader_SetAppletLoading(bool loading);
    // Saves the cache index and both version indexes when time is 0 or 20 s passed since the last.
    void AssetLoader_SaveIndexes(float time);
    // The 60-per-second work.
    void AssetLoader_Pump();
    // Whether the animation converter or the skeleton modifier has work (none until they exist).
    bool AssetLoader_AreConvertersBusy() const;
    CON_ListDLL<SGA_Asset>& AssetLoader_GetList(int32_t list) { return m_Lists[list]; }

    void RTTI_HeartBeatHandler(uint32_t callCounter, uint32_t beatNumber, int32_t rate, float beatTime,
                               float elapsed) override;

    // ---- event handlers ----
    void OnFileStateImplementation(
        const EVS_RecordT<MOS_Executable::Identifier, uint32_t, const MOS_FileName*, const MOS_FileName*>& record);
    void OnAssetFileLoadedImplementation(const EVS_RecordT<const NET_RemoteFile*, MOS_Executable::Identifier>& record);
    void OnAssetDataLoadedImplementation(
        const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record);
    void OnApplicationSuspendResumeExitImplementation(
        const EVS_RecordT<OS_GlobalEvents::SUSPEND_EVENT_TYPE>& record);
    void OnAssetCacheDataRecord(const EVS_RecordT<Text, int32_t, int32_t, int32_t>& record);
    void OnCacheEndImplementation(const EVS_RecordT<int32_t, int32_t>& record);
    // Adds the host when both texts are given and the host is a plain host name.
    void OnAssetHostSetImplementation(const EVS_RecordT<const Text*, const Text*, int32_t, int32_t>& record);
    // Takes the web-application bridge's host reports too (null: stops listening to them).
    void AssetLoader_ListenToWebHosts(EVS_EventT<const Text*, const Text*, int32_t, int32_t>* event,
                                      RTTI_Node* sender);
    void OnShadowConfigFileEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record);
    // Letters, digits, "-" and ".", then an optional ":" and port digits.
    static bool AssetLoader_IsPlainHostName(const Text& host);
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
    MOS_FileCache* AssetLoader_GetFileCache() const { return m_FileCache.Get(); }
    const std::vector<SGA_AssetFileLoader*>& AssetLoader_GetFileLoaders() const { return m_FileLoaders; }
    const std::vector<SGA_AssetDataLoader*>& AssetLoader_GetDataLoaders() const { return m_DataLoaders; }
    SGA_File* AssetLoader_GetShadowSetupFile() const { return m_ShadowSetupFile.Get(); }

    EVS_Event3<Text, Text, SGA_Asset::ASSET_STATE, SGA_AssetLoader, EVS_Tag::ObservedAssetChangedState>
        ObservedAssetChangedState;
    EVS_Event0<SGA_AssetLoader, EVS_Tag::FileCacheMemoryGetsAdjusted> FileCacheMemoryGetsAdjusted;
    EVS_HandlerTemplate<SGA_AssetLoader> m_Handlers[9];
    uint32_t m_LoaderFlags = 0;
    MOS_FileName m_LocalFolders[NUM_OF_FOLDERS];
    MOS_FileName m_RemoteFolders[NUM_OF_FOLDERS];
    RTTI_Reference<SGA_FaceExecutor> m_FaceExecutor;
    RTTI_Reference<PIG_PictureModifier> m_PictureModifier;
    RTTI_Reference<MOS_FileVersion> m_ServerVersions;
    RTTI_Reference<MOS_FileVersion> m_ClientVersions;
    RTTI_Reference<MOS_FileCache> m_FileCache;
    SGA_AssetFileHosts m_FileHosts;
    std::vector<SGA_AssetFileLoader*> m_FileLoaders;
    std::vector<SGA_AssetDataLoader*> m_DataLoaders;
    CON_ListDLL<SGA_Asset> m_Lists[NUM_OF_LISTS];
    RTTI_Reference<SGA_File> m_ShadowSetupFile;
    float m_LastIndexSaving = 0.0f;

private:
    void AssetLoader_DeleteExecutors();
    // Cancels the asset's data job and file job on every loader.
    void AssetLoader_CancelJobs(SGA_Asset* asset);
    void AssetLoader_StartDataJobs();
    void AssetLoader_ReportProblem(const char16_t* title, int32_t number, const NET_RemoteFile& file);
    const Text& AssetLoader_ComputeAssetPath(Text& path, const char16_t* valueName);
    void AssetLoader_WarnNoNames(const MOS_FileName& name);
};
