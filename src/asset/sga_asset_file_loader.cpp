#include "asset/sga_asset_file_loader.h"

#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_services.h"
#include "base/mos_static.h"
#include "base/os_log.h"
#include "files/mos_file.h"
#include "platform/app_memorys.h"
#include "platform/os_time.h"
#include "protocol/anw_marshaler_base.h"

#include <algorithm>
#include <string>

RTTI_DEFINE_CLASS(SGA_AssetFileLoader, "SGA_AssetFileLoader", NET_RemoteFileLoader)

namespace
{
using FileLoaderText = MOS_StringT<24, 1>;
using FileLoaderId = MOS_Executable::Identifier;

constexpr uint8_t kFileLoaderStatusTransferred = 3;
constexpr int32_t kFileLoaderDownloadError = 4;
constexpr int32_t kFileLoaderNotFound = 6;
constexpr int32_t kFileLoaderHostLookupFailed = 7;
constexpr int32_t kFileLoaderNotStarted = 8;

std::u16string_view FileLoaderView(const FileLoaderText& s)
{
    return std::u16string_view(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}

char16_t FileLoaderFold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool FileLoaderMatchAt(std::u16string_view text, size_t at, std::u16string_view needle)
{
    for (size_t k = 0; k < needle.size(); ++k)
        if (FileLoaderFold(text[at + k]) != FileLoaderFold(needle[k])) return false;
    return true;
}

bool FileLoaderContainsNoCase(std::u16string_view text, std::u16string_view needle)
{
    if (needle.empty() || needle.size() > text.size()) return false;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i)
        if (FileLoaderMatchAt(text, i, needle)) return true;
    return false;
}

void FileLoaderLog(int32_t level, const char* method, const FileLoaderText& text)
{
    SGA_AssetFileLoader::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

float FileLoaderNow()
{
    return float(OS_GetApplicationSeconds());
}

SGA_Asset* FileLoaderAssetOf(const FileLoaderId& id)
{
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    return controller ? controller->AssetController_GetAssetByFileJob(id) : nullptr;
}

int32_t FileLoaderStressLevel()
{
    APP_Memory* memory = SGA_GetAssetServices().memory;
    if (!memory) memory = APP_MemoryS::MemoryS_GetInstance();
    return memory ? memory->Memory_GetStressLevel() : 0;
}

// Takes the first entry whose field matches out of the list.
template <class Match>
std::unique_ptr<SGA_AssetFileLoader::FileInfo> FileLoaderTake(SGA_AssetFileLoader::FileList& list,
                                                              Match match)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (match(**it))
        {
            std::unique_ptr<SGA_AssetFileLoader::FileInfo> taken = std::move(*it);
            list.erase(it);
            return taken;
        }
    return nullptr;
}
} // namespace

// ---- pending files ----

SGA_AssetFileLoader::FileInfo::~FileInfo()
{
    if (fileJob != MOS_Executable::GetInvalidIdentifier())
        MOS_FileThreaded::GetInstance().Executor_CancelExecutable(fileJob);
}

// ---- depots ----

bool SGA_AssetFileLoader::AssetDepot::AssetDepot_Open(const MOS_FileName& name)
{
    AssetDepot_Close();
    m_FileName = name;
    FileLoaderText marker("/");
    marker += name.FileName_GetName();
    marker += "/";
    std::u16string lowered(FileLoaderView(marker));
    for (char16_t& c : lowered) c = FileLoaderFold(c);
    m_Marker = MOS_StringTemp(lowered.data(), int32_t(lowered.size()));
    m_Version = 0;

    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    if (name.FileName_GetName().StringMemory_IsEmpty() || !MOS_FileName_Exists(name, 0) ||
        pack.PackFile_FindDepotByName(name))
        return false;
    // Found where the existence check found it: the current folder first, then the program's.
    MOS_FileName found = name.FileName_MakeAbsolute(1);
    if (!found.FileName_ExistsInFileSystem(0)) found = name.FileName_MakeAbsolute(0);
    if (pack.PackFile_FindDepotByName(found)) return false;
    auto* depot = new MOS_PackFile::Depot(found, MOS_PackFile::Depot::FLAG_OPEN_NOW |
                                                     MOS_PackFile::Depot::FLAG_READ_FROM_DISK);
    if (!depot->Depot_IsOpen() || !pack.PackFile_AddDepot(depot))
    {
        delete depot;
        return false;
    }
    m_Depot = depot;
    const MOS_FileName versionName(MOS_StringT<24, 1>("cache/version.txt"));
    MOS_File file;
    std::string text;
    bool read =
        pack.File_Open(versionName, MOS_FileBase::FLAG_BINARY, 0, MOS_FileBase::kInvalidSize, &file, depot);
    if (read)
    {
        const uint32_t size = file.File_GetSize();
        text.resize(size < (1u << 16) ? size : (1u << 16));
        uint32_t got = 0;
        read = text.empty() || file.File_Read(text.data(), uint32_t(text.size()), true, &got);
        text.resize(read ? got : 0);
    }
    if (!read)
    {
        AssetDepot_Close();
        return false;
    }
    m_Version = FileLoader_ParseDepotVersion(text);
    return true;
}

void SGA_AssetFileLoader::AssetDepot::AssetDepot_Close()
{
    if (!m_Depot) return;
    MOS_PackFile::GetInstance().PackFile_RemoveDepot(m_Depot);
    delete m_Depot;
    m_Depot = nullptr;
}

CON_Array1DpD<SGA_AssetFileLoader::AssetDepot>& SGA_AssetFileLoader::GetStaticAssetDepots()
{
    static MOS_Static::Node<CON_Array1DpD<AssetDepot>, 1> node;
    return *node.Node_GetInstance();
}

uint32_t& SGA_AssetFileLoader::GetStaticInstanceCount()
{
    static uint32_t count = 0;
    return count;
}

const char* SGA_AssetFileLoader::GetStaticDepotName(int32_t textureFormat)
{
    static const char* const names[] = {"dds.big", "pvr.big", "ktx.big", "etc2.big", ""};
    return textureFormat >= 0 && textureFormat < TEXTURE_FORMAT_NONE ? names[textureFormat] : names[4];
}

const char* SGA_AssetFileLoader::GetStaticTextureFolder(int32_t textureFormat)
{
    static const char* const folders[] = {"dds/", "pvr/", "ktx/", "etc2/", ""};
    return textureFormat >= 0 && textureFormat < TEXTURE_FORMAT_NONE ? folders[textureFormat] : folders[4];
}

int32_t SGA_AssetFileLoader::FileLoader_GetTextureFormatIndex(const Text& text)
{
    for (int32_t i = 0; i < TEXTURE_FORMAT_NONE; ++i)
    {
        const std::string folder = GetStaticTextureFolder(i);
        const std::u16string wide(folder.begin(), folder.end());
        if (FileLoaderContainsNoCase(FileLoaderView(text), wide)) return i;
    }
    return TEXTURE_FORMAT_NONE;
}

int32_t SGA_AssetFileLoader::FileLoader_ParseDepotVersion(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    while (i < text.size() && (text[i] < '0' || text[i] > '9')) ++i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

MOS_FileName SGA_AssetFileLoader::FileLoader_GetDepotItemName(const NET_RemoteFile& file,
                                                              const MOS_FileName& cacheName)
{
    const std::u16string_view directory = FileLoaderView(file.localFile.FileName_GetDirectory());
    const std::u16string_view cache = u"cache";
    size_t found = std::u16string_view::npos;
    for (size_t i = 0; i + cache.size() < directory.size(); ++i)
        if (FileLoaderMatchAt(directory, i, cache) &&
            (directory[i + cache.size()] == u'/' || directory[i + cache.size()] == u'\\'))
            found = i;
    if (found == std::u16string_view::npos) return MOS_FileName();
    std::u16string item(directory.substr(found));
    item += FileLoaderView(cacheName.FileName_GetName());
    item += FileLoaderView(file.localFile.FileName_GetExtension());
    return MOS_MakeFileName(MOS_StringTemp(item.data(), int32_t(item.size())));
}

// ---- the loader ----

SGA_AssetFileLoader::SGA_AssetFileLoader(const Text& name, int32_t maximumThreads, float idleSeconds,
                                         int32_t textureFormat, RTTI_Node* hosts)
    : NET_RemoteFileLoader(name, maximumThreads, idleSeconds)
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    if (hosts && RTTI_IsKindOf(hosts, SGA_AssetFileHosts::GetStaticClass()))
        m_Hosts = static_cast<SGA_AssetFileHosts*>(hosts);
    uint32_t& count = GetStaticInstanceCount();
    if (count == 0)
    {
        CON_Array1DpD<AssetDepot>& depots = GetStaticAssetDepots();
        depots.Resize(2);
        depots[0] = new AssetDepot();
        depots[1] = new AssetDepot();
        depots[0]->AssetDepot_Open(MOS_FileName("shared.big"));
        depots[1]->AssetDepot_Open(MOS_FileName(GetStaticDepotName(textureFormat)));
    }
    ++count;
    EVS_Connect(RemoteFileEvent, this, this, m_RemoteFileHandler,
                &SGA_AssetFileLoader::OnRemoteFileEventImplementation);
}

SGA_AssetFileLoader::~SGA_AssetFileLoader()
{
    Executor_StopThreads();
    m_DepotCopies.clear();
    m_ApiRequests.clear();
    m_ApiWrites.clear();
    uint32_t& count = GetStaticInstanceCount();
    if (count > 0 && --count == 0) GetStaticAssetDepots().Resize(0);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

int SGA_AssetFileLoader::Executor_IsBlocked()
{
    return FileLoaderStressLevel() >= 2 ? 1 : 0;
}

SGA_AssetFileLoader::Identifier SGA_AssetFileLoader::FileLoader_LoadFile(const NET_RemoteFile& file,
                                                                         const MOS_FileName& cacheName,
                                                                         const Identifier& id)
{
    const Identifier copy = FileLoader_CopyFromDepot(file, cacheName, id);
    if (copy != MOS_Executable::GetInvalidIdentifier()) return copy;
    return FileLoader_DownloadFile(file, id, nullptr);
}

SGA_AssetFileLoader::Identifier SGA_AssetFileLoader::FileLoader_CopyFromDepot(const NET_RemoteFile& file,
                                                                              const MOS_FileName& cacheName,
                                                                              const Identifier& id)
{
    const Identifier none = MOS_Executable::GetInvalidIdentifier();
    CON_Array1DpD<AssetDepot>& depots = GetStaticAssetDepots();
    if (depots.Array_GetCount() < 2) return none;
    AssetDepot* depot = depots[0];
    // A texture depot without a name ("//") never matches.
    if (depots[1]->m_Marker.StringMemory_GetLength() > 2 &&
        FileLoaderContainsNoCase(FileLoaderView(file.remoteName), FileLoaderView(depots[1]->m_Marker)))
        depot = depots[1];
    if (!depot->AssetDepot_IsOpen() || file.version > depot->m_Version) return none;
    const MOS_FileName item = FileLoader_GetDepotItemName(file, cacheName);
    if (item.FileName_GetFullName().StringMemory_IsEmpty() ||
        !MOS_PackFile::GetInstance().PackFile_Contains(item, depot->m_Depot))
        return none;

    MOS_FileThreaded& executor = MOS_FileThreaded::GetInstance();
    auto info = std::make_unique<FileInfo>(id);
    info->depotVersion = depot->m_Version;
    info->fileJob = executor.FileThreaded_Copy(item, file.localFile, 0, 0);
    if (info->identifier == none) info->identifier = info->fileJob;
    const Identifier result = info->identifier;
    m_DepotCopies.push_back(std::move(info));
    if (!executor.FileCopy.Event_IsConnected(&m_FileCopyHandler))
        EVS_Connect(executor.FileCopy, &executor, this, m_FileCopyHandler,
                    &SGA_AssetFileLoader::OnFileCopyFromDepotToCacheImplementation);
    return result;
}

float SGA_AssetFileLoader::FileLoader_GetRetryDelay() const
{
    const SGA_AssetFileHosts* hosts = m_Hosts.Get();
    return hosts ? hosts->m_RetryDelay : 1.0f;
}

bool SGA_AssetFileLoader::FileLoader_MayRetry(const NET_RemoteFile& file, int32_t failedAttempts) const
{
    // Each host of the kind gets at most two attempts; a URL without a listed host counts as one.
    int32_t hostCount = 1;
    if (const SGA_AssetFileHosts* hosts = m_Hosts.Get())
    {
        const int32_t kind = hosts->FileHosts_GetKindOfUrl(file.remoteName);
        if (kind >= 0 && kind < SGA_AssetFileHosts::KIND_COUNT)
            hostCount = std::max<int32_t>(1, hosts->FileHosts_GetHosts(kind).m_List.ListDLL_GetCount());
    }
    return failedAttempts < 2 * hostCount;
}

SGA_AssetFileLoader::Identifier SGA_AssetFileLoader::FileLoader_Start(const NET_RemoteFile& file,
                                                                      const Text& url, const Identifier& id,
                                                                      float delay)
{
    NET_RemoteFile copy(file);
    copy.remoteName = url;
    // The same URL that just failed waits the retry delay.
    if (file.loadResult != kFileLoaderNotStarted && delay <= 0.0f &&
        FileLoaderView(url) == FileLoaderView(file.remoteName))
        delay = FileLoader_GetRetryDelay();
    Identifier out;
    RemoteFileLoader_LoadFile(out, copy, id, delay);
    return out;
}

SGA_AssetFileLoader::Identifier SGA_AssetFileLoader::FileLoader_Report(const NET_RemoteFile& file,
                                                                       const Identifier& id)
{
    const NET_RemoteFile* reported = &file;
    AssetFileLoaded.Event_Fire(reported, id);
    return id;
}

SGA_AssetFileLoader::Identifier SGA_AssetFileLoader::FileLoader_DownloadFile(const NET_RemoteFile& file,
                                                                             const Identifier& id,
                                                                             bool* exhausted)
{
    if (exhausted) *exhausted = false;
    const int32_t status = file.loadResult;
    const int32_t failed = file.failureCount & 0xFF;
    SGA_AssetFileHosts* hosts = m_Hosts.Get();
    const float retryDelay = FileLoader_GetRetryDelay();

    if (!hosts || !hosts->FileHosts_HasHost(file.remoteName))
    {
        if (status == kFileLoaderHostLookupFailed)
        {
            if (!FileLoader_MayRetry(file, failed + 1)) return FileLoader_Report(file, id);
            NET_RemoteFile retry(file);
            retry.failureCount = uint16_t((file.failureCount & 0xFF00) | uint16_t(failed + 1));
            return FileLoader_Start(retry, file.remoteName, id, retryDelay);
        }
        if (status == kFileLoaderNotStarted) return FileLoader_Start(file, file.remoteName, id, 0.0f);
        return FileLoader_Report(file, id);
    }

    const float now = FileLoaderNow();
    Text url;
    switch (status)
    {
    case kFileLoaderStatusTransferred:
        hosts->FileHosts_ValidateHost(file.remoteName, now);
        return FileLoader_Report(file, id);
    case kFileLoaderNotFound:
        if (FileLoader_MayRetry(file, failed) &&
            hosts->FileHosts_GetNextHostUrl(file.remoteName, now, true, url))
            return FileLoader_Start(file, url, id, 0.0f);
        if (exhausted) *exhausted = true;
        return id;
    case kFileLoaderHostLookupFailed:
    case kFileLoaderDownloadError:
    case kFileLoaderNotStarted:
    {
        NET_RemoteFile next(file);
        if (status == kFileLoaderHostLookupFailed)
        {
            hosts->FileHosts_InvalidateHost(file.remoteName, now);
            // The transport does not count lookup failures: counted here.
            next.failureCount = uint16_t((file.failureCount & 0xFF00) | uint16_t(failed + 1));
        }
        if (status != kFileLoaderNotStarted && !FileLoader_MayRetry(file, next.failureCount & 0xFF))
            return FileLoader_Report(file, id);
        if (status == kFileLoaderHostLookupFailed &&
            hosts->FileHosts_GetNextHostUrl(file.remoteName, now, true, url))
            return FileLoader_Start(next, url, id, 0.0f);
        if (hosts->FileHosts_GetFirstHostUrl(file.remoteName, now, true, url))
            return FileLoader_Start(next, url, id, 0.0f);
        // Every host of the kind is disabled: everything waits, then the first host is tried.
        Executor_DelayQueued(retryDelay);
        hosts->FileHosts_GetFirstHostUrl(file.remoteName, now, false, url);
        return FileLoader_Start(next, url, id, retryDelay);
    }
    default:
        return FileLoader_Report(file, id);
    }
}

int SGA_AssetFileLoader::Executor_CancelExecutable(const MOS_Executable::Identifier& identifier)
{
    if (identifier != MOS_Executable::GetInvalidIdentifier())
    {
        std::unique_ptr<FileInfo> copy = FileLoaderTake(m_DepotCopies, [&](const FileInfo& info)
                                                        { return info.identifier == identifier; });
        if (copy)
        {
            copy.reset(); // cancels the copy job
            if (m_DepotCopies.empty())
                MOS_FileThreaded::GetInstance().FileCopy.Event_Disconnect(&m_FileCopyHandler);
        }
    }
    return NET_RemoteFileLoader::Executor_CancelExecutable(identifier);
}

// ---- handlers ----

void SGA_AssetFileLoader::OnRemoteFileEventImplementation(
    const EVS_RecordT<const NET_RemoteFile*, const MOS_Executable::Identifier>& record)
{
    const NET_RemoteFile* file = record.Arg<0>();
    const Identifier id = record.Arg<1>();
    if (!file) return;
    bool exhausted = false;
    FileLoader_DownloadFile(*file, id, &exhausted);
    if (!exhausted) return;

    ANW_Marshaler_Base* presence = SGA_GetAssetServices().presence;
    const bool apiDownload = SGA_HasSwitch(u"-api_download") && SGA_HasSwitch(u"-donottell");
    if (!apiDownload || !presence || !presence->Marshaler_IsConnected())
    {
        FileLoader_Report(*file, id);
        return;
    }
    FileLoaderText address = file->remoteName;
    address += file->RemoteFile_GetCacheBustingSuffix();
    FileLoaderText line("file corrupt -> use API download: ");
    line += OS_LogAddress(address);
    FileLoaderLog(RTTI_Class::LOG_WARN, "SGA_AssetFileLoader::OnRemoteFileEventImplementation", line);

    SGA_Asset* asset = FileLoaderAssetOf(id);
    if (asset && std::any_of(m_ApiRequests.begin(), m_ApiRequests.end(),
                             [&](const std::unique_ptr<FileInfo>& info) { return info->identifier == id; }))
        return;
    if (asset && asset->m_RemoteFile.RemoteFile_Reset())
    {
        auto info = std::make_unique<FileInfo>(id);
        FileLoaderText url(asset->m_RemoteFile.remoteName);
        url += asset->m_RemoteFile.RemoteFile_GetCacheBustingSuffix();
        info->apiRequest = presence->Marshaler_RequestDownload(url);
        m_ApiRequests.push_back(std::move(info));
        if (!presence->DownloadFinished.Event_IsConnected(&m_DownloadFinishedHandler))
            EVS_Connect(presence->DownloadFinished, presence, this, m_DownloadFinishedHandler,
                        &SGA_AssetFileLoader::OnAssetFileViaAPIEventImplementation);
        return;
    }
    FileLoader_Report(*file, id);
}

void SGA_AssetFileLoader::OnAssetFileViaAPIEventImplementation(
    const EVS_RecordT<const unsigned char*, int, uint64_t>& record)
{
    const unsigned char* bytes = record.Arg<0>();
    const int length = record.Arg<1>();
    const uint64_t transaction = record.Arg<2>();
    std::unique_ptr<FileInfo> info =
        FileLoaderTake(m_ApiRequests, [&](const FileInfo& entry) { return entry.apiRequest == transaction; });
    if (!info) return;
    SGA_Asset* asset = FileLoaderAssetOf(info->identifier);
    if (!asset) return;
    const char* method = "SGA_AssetFileLoader::OnAssetFileViaAPIEventImplementation";
    if (bytes && length >= 0)
    {
        FileLoaderText line("file received from API: ");
        line += asset->m_RemoteFile.localFile.FileName_GetFullName();
        FileLoaderLog(RTTI_Class::LOG_DEBUG, method, line);
        MOS_FileThreaded& executor = MOS_FileThreaded::GetInstance();
        MOS_FileThreaded::ByteArray data;
        data.Resize(length, 0);
        std::copy(bytes, bytes + length, data.Array_GetItems());
        info->fileJob = executor.FileThreaded_WriteArray(asset->m_RemoteFile.localFile, data, 0, 0, length);
        m_ApiWrites.push_back(std::move(info));
        if (!executor.FileWriteContent.Event_IsConnected(&m_FileWriteHandler))
            EVS_Connect(executor.FileWriteContent, &executor, this, m_FileWriteHandler,
                        &SGA_AssetFileLoader::OnAssetFileViaAPIFileWrittenImplementation);
        return;
    }
    info.reset();
    FileLoaderText line("file could not be downloaded via API: ");
    line += asset->m_RemoteFile.remoteName;
    FileLoaderLog(RTTI_Class::LOG_ERROR, method, line);
    asset->m_RemoteFile.loadResult = kFileLoaderDownloadError;
    FileLoader_Report(asset->m_RemoteFile, asset->m_FileJob);
}

void SGA_AssetFileLoader::OnAssetFileViaAPIFileWrittenImplementation(
    const EVS_RecordT<MOS_Executable::Identifier, const MOS_FileName*, int32_t>& record)
{
    const Identifier job = record.Arg<0>();
    const int32_t result = record.Arg<2>();
    FileList taken;
    taken.swap(m_ApiWrites);
    std::unique_ptr<FileInfo> info =
        FileLoaderTake(taken, [&](const FileInfo& entry) { return entry.fileJob == job; });
    if (info)
    {
        SGA_Asset* asset = FileLoaderAssetOf(info->identifier);
        info.reset();
        if (asset)
        {
            const char* method = "SGA_AssetFileLoader::OnAssetFileViaAPIFileWrittenImplementation";
            FileLoaderText line(result ? "api file transferred: " : "api file corrupted: ");
            line += asset->m_RemoteFile.localFile.FileName_GetFullName();
            FileLoaderLog(result ? RTTI_Class::LOG_DEBUG : RTTI_Class::LOG_ERROR, method, line);
            asset->m_RemoteFile.progress =
                uint16_t((asset->m_RemoteFile.progress & 0xFF00) | (result ? 100 : 0));
            asset->m_RemoteFile.loadResult = result ? kFileLoaderStatusTransferred : kFileLoaderDownloadError;
            FileLoader_Report(asset->m_RemoteFile, asset->m_FileJob);
        }
    }
    for (std::unique_ptr<FileInfo>& rest : taken) m_ApiWrites.push_back(std::move(rest));
    if (m_ApiWrites.empty())
        MOS_FileThreaded::GetInstance().FileWriteContent.Event_Disconnect(&m_FileWriteHandler);
}

void SGA_AssetFileLoader::OnFileCopyFromDepotToCacheImplementation(
    const EVS_RecordT<MOS_Executable::Identifier, const MOS_FileName*, const MOS_FileName*, int32_t>& record)
{
    const Identifier job = record.Arg<0>();
    const MOS_FileName* source = record.Arg<1>();
    const MOS_FileName* destination = record.Arg<2>();
    const int32_t result = record.Arg<3>();
    FileList taken;
    taken.swap(m_DepotCopies);
    std::unique_ptr<FileInfo> info =
        FileLoaderTake(taken, [&](const FileInfo& entry) { return entry.fileJob == job; });
    if (info)
    {
        SGA_Asset* asset = FileLoaderAssetOf(info->identifier);
        const int32_t depotVersion = info->depotVersion;
        info.reset();
        if (asset)
        {
            const char* method = "SGA_AssetFileLoader::OnFileCopyFromDepotToCacheImplementation";
            FileLoaderText line(result ? "file copied from depot to cache: src = "
                                       : "file copy from depot failed: src = ");
            if (source) line += source->FileName_GetFullName();
            line += ", dst = ";
            if (destination) line += destination->FileName_GetFullName();
            NET_RemoteFile& remote = asset->m_RemoteFile;
            if (result)
            {
                FileLoaderLog(RTTI_Class::LOG_DEBUG, method, line);
                remote.progress = uint16_t((remote.progress & 0xFF00) | 100);
                remote.RemoteFile_SetVersion(depotVersion);
                remote.loadResult = kFileLoaderStatusTransferred;
                FileLoader_Report(remote, asset->m_FileJob);
            }
            else
            {
                FileLoaderLog(RTTI_Class::LOG_ERROR, method, line);
                if (remote.RemoteFile_Reset())
                {
                    Identifier out;
                    RemoteFileLoader_LoadFile(out, remote, asset->m_FileJob, 0.0f);
                }
                else
                {
                    remote.progress &= 0xFF00;
                    remote.loadResult = kFileLoaderDownloadError;
                    FileLoader_Report(remote, asset->m_FileJob);
                }
            }
        }
    }
    for (std::unique_ptr<FileInfo>& rest : taken) m_DepotCopies.push_back(std::move(rest));
    if (m_DepotCopies.empty()) MOS_FileThreaded::GetInstance().FileCopy.Event_Disconnect(&m_FileCopyHandler);
}
