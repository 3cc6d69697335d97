// The file loader of the asset pipeline: brings one asset file into the download cache. It copies
// the file out of an installed depot ("shared.big" or the texture depot) when that holds a recent
// enough copy, else downloads it with fail-over across the hosts of the file's host kind, and as a
// last resort asks the presence connection's web API for it. Every route ends in one
// AssetFileLoaded report. All file loaders share the two depots. Main thread, except the download,
// copy and write jobs, which run on worker threads of their executors.
#pragma once

#include "asset/sga_asset_file_hosts.h"
#include "base/con_array.h"
#include "base/mos_file_name.h"
#include "files/mos_pack_file.h"
#include "net/net_remote_file_loader.h"
#include "platform/mos_file_threaded.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class ANW_Marshaler_Base;

namespace EVS_Tag
{
struct AssetFileLoaded;
}

class SGA_AssetFileLoader : public NET_RemoteFileLoader
{
    RTTI_DECLARE_CLASS(SGA_AssetFileLoader)

public:
    using Text = MOS_StringT<24, 1>;
    using Identifier = MOS_Executable::Identifier;

    static constexpr uint64_t NO_REQUEST = ~uint64_t(0);
    static constexpr int32_t TEXTURE_FORMAT_NONE = 4;

    // One pending file of the depot-copy, API-request or API-write list. Deleting it cancels its
    // file job on the file executor.
    struct FileInfo
    {
        explicit FileInfo(const Identifier& id) : identifier(id) {}
        ~FileInfo();
        FileInfo(const FileInfo&) = delete;
        FileInfo& operator=(const FileInfo&) = delete;

        Identifier identifier;
        uint64_t apiRequest = NO_REQUEST;
        Identifier fileJob;
        int32_t depotVersion = 0;
    };
    using FileList = std::vector<std::unique_ptr<FileInfo>>;

    // One installed depot, opened through the pack-file manager.
    class AssetDepot
    {
    public:
        AssetDepot() = default;
        ~AssetDepot() { AssetDepot_Close(); }
        AssetDepot(const AssetDepot&) = delete;
        AssetDepot& operator=(const AssetDepot&) = delete;

        // Opens and registers the depot; true when it is usable (it has "cache/version.txt").
        bool AssetDepot_Open(const MOS_FileName& name);
        void AssetDepot_Close();
        bool AssetDepot_IsOpen() const { return m_Depot != nullptr; }

        MOS_FileName m_FileName;
        Text m_Marker; // "/" + name without folder and extension + "/", A to Z lowered
        MOS_PackFile::Depot* m_Depot = nullptr;
        int32_t m_Version = 0;
    };

    // name, worker threads, idle time-out in seconds, texture-format index (0 to 4), hosts (used
    // only when it is an SGA_AssetFileHosts).
    SGA_AssetFileLoader(const Text& name, int32_t maximumThreads, float idleSeconds, int32_t textureFormat,
                        RTTI_Node* hosts);
    ~SGA_AssetFileLoader() override;
    // Ends the worker threads (they read the asset services); a later load starts new ones.
    void FileLoader_StopThreads() { Executor_StopThreads(); }

    // The shared depot and the texture depot; two entries while a file loader lives.
    static CON_Array1DpD<AssetDepot>& GetStaticAssetDepots();
    static uint32_t& GetStaticInstanceCount();
    // "dds.big", "pvr.big", "ktx.big", "etc2.big", "" and "dds/", "pvr/", "ktx/", "etc2/", "".
    static const char* GetStaticDepotName(int32_t textureFormat);
    static const char* GetStaticTextureFolder(int32_t textureFormat);
    // The index of the first texture folder that occurs in the text (A to Z in any case); 4 for none.
    static int32_t FileLoader_GetTextureFormatIndex(const Text& text);
    // The decimal number of a depot's version text: leading blanks, an optional minus, the first
    // run of digits; 0 without digits.
    static int32_t FileLoader_ParseDepotVersion(std::string_view text);
    // The depot item of a file: from the last "cache/" of the local file's folder on, then the
    // cache name's name part and the local file's extension; empty without "cache/".
    static MOS_FileName FileLoader_GetDepotItemName(const NET_RemoteFile& file,
                                                    const MOS_FileName& cacheName);

    // Entry of the asset loader on a cache miss: a depot copy or a download. Returns the identifier
    // the report will carry (the given one, or a new one for none).
    Identifier FileLoader_LoadFile(const NET_RemoteFile& file, const MOS_FileName& cacheName,
                                   const Identifier& id);
    // The copy's identifier, or none when the depots cannot serve the file.
    Identifier FileLoader_CopyFromDepot(const NET_RemoteFile& file, const MOS_FileName& cacheName,
                                        const Identifier& id);
    // The download step on a remote file by its status: starts, restarts on another host, or
    // reports. Sets exhausted (when given) when the last usable host did not find the file.
    Identifier FileLoader_DownloadFile(const NET_RemoteFile& file, const Identifier& id, bool* exhausted);

    // Cancels a depot copy of the identifier, then the download job; API requests stay.
    int Executor_CancelExecutable(const MOS_Executable::Identifier& identifier) override;
    // No job starts while the memory stress level is 2 or higher.
    int Executor_IsBlocked() override;

    void OnRemoteFileEventImplementation(
        const EVS_RecordT<const NET_RemoteFile*, const MOS_Executable::Identifier>& record);
    void OnAssetFileViaAPIEventImplementation(const EVS_RecordT<const unsigned char*, int, uint64_t>& record);
    void OnAssetFileViaAPIFileWrittenImplementation(
        const EVS_RecordT<MOS_Executable::Identifier, const MOS_FileName*, int32_t>& record);
    void OnFileCopyFromDepotToCacheImplementation(
        const EVS_RecordT<MOS_Executable::Identifier, const MOS_FileName*, const MOS_FileName*, int32_t>&
            record);

    const FileList& FileLoader_GetDepotCopies() const { return m_DepotCopies; }
    const FileList& FileLoader_GetApiRequests() const { return m_ApiRequests; }
    const FileList& FileLoader_GetApiWrites() const { return m_ApiWrites; }

    EVS_Event2<const NET_RemoteFile*, MOS_Executable::Identifier, SGA_AssetFileLoader,
               EVS_Tag::AssetFileLoaded>
        AssetFileLoaded;

private:
    Identifier FileLoader_Start(const NET_RemoteFile& file, const Text& url, const Identifier& id,
                                float delay);
    Identifier FileLoader_Report(const NET_RemoteFile& file, const Identifier& id);
    // Whether one more attempt of this download is allowed (the retry byte counts the failed ones).
    bool FileLoader_MayRetry(const NET_RemoteFile& file, int32_t failedAttempts) const;
    float FileLoader_GetRetryDelay() const;

    EVS_HandlerTemplate<SGA_AssetFileLoader> m_RemoteFileHandler;
    EVS_HandlerTemplate<SGA_AssetFileLoader> m_DownloadFinishedHandler;
    EVS_HandlerTemplate<SGA_AssetFileLoader> m_FileWriteHandler;
    EVS_HandlerTemplate<SGA_AssetFileLoader> m_FileCopyHandler;
    FileList m_DepotCopies;
    FileList m_ApiRequests;
    FileList m_ApiWrites;
    RTTI_Reference<SGA_AssetFileHosts> m_Hosts;
};
