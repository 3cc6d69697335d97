// The base of every asset: its kind, request flags, load state, names, remote file, jobs and the
// loaded data; the staged load data; and the file list of one data job. Main thread, except the
// threaded load steps, which touch only their job's file list and load data.
#pragma once

#include "base/mos_file_name.h"
#include "base/mos_static.h"
#include "data/dab_node.h"
#include "net/net_remote_file.h"
#include "platform/mos_executor.h"
#include "runtime/con_enum_by_string.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

class DRE_ResourceManager;
class MOS_AssetDepot;
class SGA_AssetFiles;

namespace EVS_Tag
{
struct AssetEvent;
}

class SGA_Asset : public DAB_Node
{
    RTTI_DECLARE_CLASS(SGA_Asset)

public:
    using Text = MOS_StringT<24, 1>;
    using Identifier = MOS_Executable::Identifier;

    // Kind numbers; they index the per-kind tables of the controller and the loader.
    enum KIND : int32_t
    {
        KIND_ANIMATION = 0,
        KIND_VISUAL = 1,
        KIND_AVATAR = 2,
        KIND_FILE = 3,
        KIND_FACE = 4,
        KIND_SMILEY = 5,
        KIND_POKE = 6,
        KIND_TEXTURE = 7,
        KIND_SOUND = 8,
        KIND_SCENE_IMAGE = 9, // a table slot only: no asset class
        NUM_OF_KINDS = 10,
    };

    // Request flags (bits nobody tests pass through into the file list's flags).
    enum REQUEST_FLAG : uint32_t
    {
        REQUEST_RELOAD = 0x1,
        REQUEST_FULL_QUALITY = 0x2,
        REQUEST_NO_CACHE_BUSTING = 0x4,
        REQUEST_URL_IS_CACHE_NAME = 0x8,
        REQUEST_KEEP = 0x10,
        REQUEST_URGENT = 0x20,
        REQUEST_URGENT_2 = 0x40,
        REQUEST_LOCAL_FILE = 0x80,
        FILES_DOWNLOADED = 0x400, // file-list flag: the remote file arrived completely
    };

    // The argument of AssetEvent.
    enum ASSET_EVENT : int32_t
    {
        ASSET_LOADED = 0,
        ASSET_CANCELED = 1,
        ASSET_CORRUPTED = 2,
    };

    struct ASSET_STATE : MOS_StaticEnum<ASSET_STATE, 11>
    {
        enum ITEM
        {
            created,
            wait_for_preloaded_assets,
            wait_for_cache,
            requested,
            connecting,
            transferring,
            transferred,
            loading,
            canceled,
            corrupted,
            loaded,
        };
        using Table = CON_EnumByString<ITEM, 11>;
        static Table* GetStaticEnumByString();
        ASSET_STATE(ITEM value = created) { m_Value = value; }
    };

    // Container kind of an asset's file; texts are the file extensions.
    struct ASSET_COMPRESSION : MOS_StaticEnum<ASSET_COMPRESSION, 4>
    {
        enum ITEM
        {
            NONE,
            RAR,
            PAK,
            PAKC,
            UNDETERMINED, // outside the table: not yet determined
        };
        using Table = CON_EnumByString<ITEM, 4>;
        static Table* GetStaticEnumByString();
        ASSET_COMPRESSION(ITEM value = NONE) { m_Value = value; }
    };

    // Name suffixes of picture sizes.
    struct ASSET_NAME_SUFFIX : MOS_StaticEnum<ASSET_NAME_SUFFIX, 8>
    {
        enum ITEM
        {
            NONE,
            SMALL,
            MEDIUM,
            LARGE,
            SD,
            SIZE_48,
            SIZE_120,
            FULL,
        };
        using Table = CON_EnumByString<ITEM, 8>;
        static Table* GetStaticEnumByString();
        ASSET_NAME_SUFFIX(ITEM value = NONE) { m_Value = value; }
    };

    // The loaded data of one asset, built in numbered steps by a data job.
    class LoadData : public RTTI_Node
    {
    public:
        // Answers of LoadData_Load.
        enum STEP_RESULT : int32_t
        {
            STEP_CONTINUE = 0,
            STEP_CANCEL = 1,
            STEP_FAILED = 2,
            STEP_AGAIN = 3,
        };

        LoadData();
        ~LoadData() override;
        RTTI_DECLARE_CLASS(LoadData)

        virtual int32_t LoadData_GetStepCount() = 0;
        virtual bool LoadData_IsStepThreaded(int32_t step) = 0;
        virtual int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) = 0;
        // Moves the own render resources into the device's main manager; true.
        virtual bool LoadData_Finish();

        // The data's own resource manager, created on first use (null without a device).
        DRE_ResourceManager* LoadData_GetResourceManager();

        DRE_ResourceManager* m_ResourceManager = nullptr;
    };

    // Load data of one step, on the data-loader thread.
    class OneStepLoadData : public LoadData
    {
    public:
        int32_t LoadData_GetStepCount() override { return 1; }
        bool LoadData_IsStepThreaded(int32_t) override { return true; }
    };

    // Load data of two steps: step 0 on the data-loader thread, step 1 on the main thread.
    class TwoStepLoadData : public LoadData
    {
    public:
        int32_t LoadData_GetStepCount() override { return 2; }
        bool LoadData_IsStepThreaded(int32_t step) override { return step == 0; }
    };

    SGA_Asset();
    ~SGA_Asset() override;

    // Tells the asset controller about references set and released.
    void Node_OnReferenceCount(int32_t added, int32_t count) override;

    virtual int32_t Asset_GetKind() const = 0;
    // Whether the cache name carries the quality suffix of the level.
    virtual bool Asset_UsesQualitySuffix(int32_t level) const { return level == 0; }
    virtual LoadData* Asset_CreateLoadData() = 0;
    virtual bool Asset_IsReadyForData() const { return true; }

    // The key of the asset in the download cache and the version indexes.
    Text Asset_GetCacheName() const;
    // The load data, or null while the asset is not loaded.
    LoadData* Asset_GetLoadData() const { return m_LoadData.Get(); }
    // Deletes the current load data, then takes data when it is a load data (a new object).
    void Asset_SetLoadData(RTTI_Node* data);
    // Grows with every Asset_SetLoadData of any asset: while it stays, every asset keeps its data.
    static uint64_t Asset_GetDataStamp() { return s_DataStamp.load(std::memory_order_relaxed); }

    EVS_Event1<ASSET_EVENT, SGA_Asset, EVS_Tag::AssetEvent> AssetEvent;
    uint32_t m_RequestFlags = 0;
    ASSET_STATE m_State;
    int32_t m_QualityLevel = 0;
    ASSET_COMPRESSION m_Compression{ASSET_COMPRESSION::UNDETERMINED};
    Text m_RequestedName;
    Text m_FileName;
    RTTI_Reference<LoadData> m_LoadData;
    Identifier m_CacheRequest;
    Identifier m_DataJob;
    NET_RemoteFile m_RemoteFile;
    Identifier m_FileJob;
    // Corrupt data results of the current request.
    uint8_t m_RetryCounter = 0;
    float m_ReleaseTime = -1.0f;
    CON_ListDLL<SGA_Asset>::Node m_ControllerLink;
    CON_ListDLL<SGA_Asset>::Node m_LoaderLink;

private:
    static inline std::atomic<uint64_t> s_DataStamp{0};
};

// A process-wide table of N texts in node, made from texts on first use (null: the empty text).
template <int N>
const SGA_Asset::Text* SGA_GetStaticTexts(MOS_Static::Node<SGA_Asset::Text, N>& node, const char* const (&texts)[N])
{
    if (const SGA_Asset::Text* made = node.Node_PeekInstance()) return made;
    return node.Node_GetInstance(
        [&](SGA_Asset::Text* made)
        {
            for (int i = 0; i < N; ++i)
            {
                if (texts[i])
                    new (made + i) SGA_Asset::Text(texts[i]);
                else
                    new (made + i) SGA_Asset::Text();
            }
        });
}

// The file list of one data job.
class SGA_AssetFiles
{
public:
    enum MODE : int32_t
    {
        MODE_FILE = 0,
        MODE_RAR = 1,
        MODE_DEPOT = 2,
        MODE_NOT_PREPARED = 3,
    };

    SGA_AssetFiles() = default;

    void AssetFiles_Init(int32_t mode, const SGA_Asset& asset);
    // Appends the file (relative: below the base folder) unless it is the main file.
    void AssetFiles_AddFile(const MOS_FileName& file, bool relative);
    int32_t AssetFiles_GetCount() const;
    // The file at the index; the shared empty name outside the list.
    const MOS_FileName& AssetFiles_GetFile(int32_t index) const;
    std::vector<MOS_FileName>& AssetFiles_GetExtraFiles() { return m_ExtraFiles; }
    // The first file with the extension (case of A to Z ignored), with the content-creation
    // fallback beside the main file; else the empty name.
    MOS_FileName AssetFiles_FindByExtension(const MOS_StringTemp& extension) const;
    // The last ".msh" or ".msb" file, else the empty name.
    MOS_FileName AssetFiles_FindMeshFile() const;
    // The depot's items become the extra files; false (emptied) when one lies outside the base folder.
    bool AssetFiles_ListDepot(MOS_AssetDepot& depot);

    // The empty file name that bad indexes answer.
    static const MOS_FileName& GetStaticEmptyFileName();

    int32_t m_Mode = MODE_NOT_PREPARED;
    uint32_t m_Flags = 0;
    MOS_StringT<24, 1> m_AssetFileName;
    MOS_FileName m_MainFile;
    MOS_FileName m_BaseFolder;
    std::vector<MOS_FileName> m_ExtraFiles;
};
