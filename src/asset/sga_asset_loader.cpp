#include "asset/sga_asset_loader.h"

#include "asset/kinds/sga_vis_file.h"
#include "asset/sga_animation_converter.h"
#include "asset/sga_asset.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_file_loader.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_face_executor.h"
#include "asset/sga_skeleton_modifier.h"
#include "base/mos_static.h"
#include "base/os_log.h"
#include "base/os_string_conversion.h"
#include "cache/mos_file_version.h"
#include "data/dab_value.h"
#include "files/mos_file.h"
#include "files/mos_shuffle.h"
#include "picture/bitmap/pig_picture_modifier.h"
#include "platform/os_time.h"
#include "platform/os_windows.h"
#include "runtime/rtti_heart_beat.h"

#include <new>
#include <string>
#include <string_view>

RTTI_DEFINE_CLASS(SGA_AssetLoader, "SGA_AssetLoader", DAB_Node)

namespace
{
using LoaderText = MOS_StringT<24, 1>;

// Seed of the unscrambler of server file names; the server scrambles with the same permutation.
constexpr int32_t kLoaderNameShuffleSeed = 0x2F6B91D3;
// Executor worker threads idle this long end.
constexpr float kLoaderIdleSeconds = 86400.0f;

// The heart-beat rates, in the order of registration.
constexpr int32_t kLoaderBeatRates[] = {20, 60, 10, 15, 1, 3};

// Handler slots in their order.
enum : int
{
    HANDLER_FILE_LOADED,
    HANDLER_DATA_LOADED,
    HANDLER_CACHE_DATA,
    HANDLER_CACHE_END,
    HANDLER_SUSPEND,
    HANDLER_FILE_STATE,
    HANDLER_PRESENCE_HOST_SET,
    HANDLER_WEB_HOST_SET,
    HANDLER_SHADOW_FILE,
};

// The local folders below the cache folder and the remote folders below the external asset path
// + "files/", by folder slot (empty: none).
const char* const kLoaderLocalFolders[SGA_AssetLoader::NUM_OF_FOLDERS] = {
    "animation/", "visual/", "avatar/", "file/", "face/", "smiley/", "poke/", "texture/", "sound/", "file/"};
const char* const kLoaderRemoteFolders[SGA_AssetLoader::NUM_OF_FOLDERS] = {
    "animt/", "itemt/", "avatart/", nullptr, "facet/", "smileyt/", "poket/", nullptr, "itemt/", "scenet/"};

std::u16string_view LoaderView(const LoaderText& s)
{
    return std::u16string_view(s.StringMemory_GetText(), static_cast<size_t>(s.StringMemory_GetLength()));
}

LoaderText LoaderTextOf(std::u16string_view v)
{
    return LoaderText(MOS_StringTemp(v.data(), static_cast<int32_t>(v.size())));
}

bool LoaderEndsWithNoCase(std::u16string_view text, std::u16string_view tail)
{
    if (tail.size() > text.size()) return false;
    const std::u16string_view end = text.substr(text.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
    {
        char16_t a = end[i], b = tail[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
        if (a != b) return false;
    }
    return true;
}

// Name and extension of a file name.
LoaderText LoaderNameAndExtension(const MOS_FileName& file)
{
    LoaderText text(file.FileName_GetName());
    text += file.FileName_GetExtension();
    return text;
}

// A file name part that names a file inside its folder: not empty, not "." or "..".
bool LoaderIsPlainComponent(std::u16string_view component)
{
    return !component.empty() && component != u"." && component != u"..";
}

// The position of the extension among the container texts ("", ".rar", ".pak", ".pakc"); 0 when
// it is none of them.
int32_t LoaderCompressionOf(const LoaderText& extension)
{
    if (extension.StringMemory_IsEmpty()) return SGA_Asset::ASSET_COMPRESSION::NONE;
    return SGA_Asset::ASSET_COMPRESSION::GetStaticEnumByString()->EnumByString_GetEnumByString(
        extension, SGA_Asset::ASSET_COMPRESSION::NONE);
}

void LoaderLog(int32_t level, const char* method, const LoaderText& text)
{
    SGA_AssetLoader::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}
} // namespace

SGA_AssetLoader::SGA_AssetLoader()
{
    GetStaticClass()->Class_IncreaseInstanceCount();
    for (CON_ListDLL<SGA_Asset>& list : m_Lists) list.ListDLL_SetOwner(this);
}

SGA_AssetLoader::~SGA_AssetLoader()
{
    AssetLoader_Stop();
    if (MOS_FileCache* cache = m_FileCache.Get(); cache && SGA_HasSwitch(u"-dumpcachefiles"))
        cache->FileCache_WriteJson(0);
    if (SGA_HasSwitch(u"-dumpversionfiles"))
        for (MOS_FileVersion* index : {m_ServerVersions.Get(), m_ClientVersions.Get()})
            if (index) index->FileVersion_WriteJson(0);
    AssetLoader_DeleteExecutors();
    // The set-up's converter and modifier jobs live in the process and hold this controller's
    // reference assets: they end with the loader, so that a later loader adds its own jobs
    // instead of waiting on these.
    SGA_AnimationConverter::GetInstance()->AnimationConverter_DeleteJobs();
    SGA_SkeletonModifier::GetInstance()->SkeletonModifier_DeleteJobs();
    // Assets outlive the loader: they leave its lists now.
    for (CON_ListDLL<SGA_Asset>& list : m_Lists)
        while (CON_ListDLL<SGA_Asset>::Node* node = list.ListDLL_GetFirst()) list.ListBase_Unlink(node);
    GetStaticClass()->Class_DecreaseInstanceCount();
}

void SGA_AssetLoader::AssetLoader_DeleteExecutors()
{
    const auto drop = [](auto& reference)
    {
        auto* target = reference.Get();
        reference.Reference_Set(nullptr);
        delete target;
    };
    drop(m_FileCache);
    drop(m_ServerVersions);
    drop(m_ClientVersions);
    drop(m_PictureModifier);
    drop(m_FaceExecutor);
    while (!m_DataLoaders.empty())
    {
        delete m_DataLoaders.back();
        m_DataLoaders.pop_back();
    }
    while (!m_FileLoaders.empty())
    {
        delete m_FileLoaders.back();
        m_FileLoaders.pop_back();
    }
}

const SGA_AssetLoader::Text* SGA_AssetLoader::GetStaticQualitySuffixes()
{
    static MOS_Static::Node<Text, NUM_OF_QUALITY_LEVELS> node;
    static const char* const kSuffixes[NUM_OF_QUALITY_LEVELS] = {nullptr, "_sd", nullptr};
    return SGA_GetStaticTexts(node, kSuffixes);
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetQualitySuffix(int32_t level)
{
    if (level < 0 || level >= NUM_OF_QUALITY_LEVELS) return MOS_StringT_GetEmpty();
    return GetStaticQualitySuffixes()[level];
}

SGA_AssetLoader::Text& SGA_AssetLoader::GetStaticAssetPathExternal()
{
    static MOS_Static::Node<Text, 1> node;
    return *node.Node_GetInstance([](Text* text) { new (text) Text(); });
}

SGA_AssetLoader::Text& SGA_AssetLoader::GetStaticAssetPathInternal()
{
    static MOS_Static::Node<Text, 1> node;
    return *node.Node_GetInstance([](Text* text) { new (text) Text(); });
}

const MOS_Shuffle& SGA_AssetLoader::GetStaticNameShuffle()
{
    static MOS_Static::Node<MOS_Shuffle, 1> node;
    if (const MOS_Shuffle* shuffle = node.Node_PeekInstance()) return *shuffle;
    return *node.Node_GetInstance(
        [](MOS_Shuffle* shuffle)
        { new (shuffle) MOS_Shuffle(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", kLoaderNameShuffleSeed); });
}

// ---- set-up ----

SGA_AssetLoader::Text SGA_AssetLoader::AssetLoader_GetCacheFolder()
{
    Text folder;
    if (OS_Windows* os = OS_GetInstance()) folder = os->OS_GetDataStorageLocation(OS_DATA_CACHE).FileName_GetFullName();
    folder += "Cache/";
    return folder;
}

void SGA_AssetLoader::AssetLoader_SetUp()
{
    if (SGA_HasSwitch(u"-local"))
        m_LoaderFlags |= FLAG_LOCAL_ONLY;
    else
        m_LoaderFlags &= ~uint32_t(FLAG_LOCAL_ONLY);
    if (RTTI_HeartBeat* beat = SGA_GetAssetServices().heartBeat)
        for (int32_t rate : kLoaderBeatRates) beat->HeartBeat_AddNode(this, rate, RTTI_HeartBeat::MODE_LATEST);
    AssetLoader_SetUpFoldersAndHosts();
    AssetLoader_AddConverterJobs();
    AssetLoader_CreateExecutors();
    AssetLoader_RequestServerVersions(false);
    AssetLoader_RequestShadowSetup();
    m_LastIndexSaving = float(OS_GetApplicationSeconds());
}

void SGA_AssetLoader::AssetLoader_AddConverterJobs()
{
    // The reference assets skip the wait for the preload files (request flags 64).
    const uint32_t flags = SGA_Asset::REQUEST_URGENT_2;
    static const struct
    {
        const char16_t* avatar;
        const char16_t* first;
        const char16_t* second;
    } kGenders[] = {
        {u"af0001-00-female-00", u"avatar-transformer-female-000", u"avatar-transformer-female-002"},
        {u"am0001-00-male-00", u"avatar-transformer-male-000", u"avatar-transformer-male-002"},
    };
    SGA_AnimationConverter* converter = SGA_AnimationConverter::GetInstance();
    for (const auto& gender : kGenders)
        converter->AnimationConverter_AddConversion(
            SGA_AssetCollection::Asset(gender.avatar, SGA_Asset::KIND_AVATAR, flags),
            SGA_AssetCollection::Asset(gender.first, SGA_Asset::KIND_ANIMATION, flags),
            SGA_AssetCollection::Asset(gender.second, SGA_Asset::KIND_ANIMATION, flags));
    SGA_SkeletonModifier* modifier = SGA_SkeletonModifier::GetInstance();
    for (const auto& gender : kGenders)
        modifier->SkeletonModifier_AddModification(
            gender.first, SGA_AssetCollection::Asset(gender.avatar, SGA_Asset::KIND_AVATAR, flags),
            SGA_AssetCollection::Asset(gender.second, SGA_Asset::KIND_ANIMATION, flags));
}

void SGA_AssetLoader::AssetLoader_SetUpFoldersAndHosts()
{
    AssetLoader_SetUpFolders();
    AssetLoader_SetUpHosts();
    if (SGA_PresenceEvents* presence = SGA_PresenceEvents::Role_Get())
        EVS_Connect(presence->AssetHostSet, presence->PresenceEvents_GetSender(), this, m_Handlers[HANDLER_PRESENCE_HOST_SET],
                    &SGA_AssetLoader::OnAssetHostSetImplementation);
    // The web interface's AssetHostSet is connected once the web bridge exists.
}

void SGA_AssetLoader::AssetLoader_ListenToWebHosts(EVS_EventT<const Text*, const Text*, int32_t, int32_t>* event,
                                                   RTTI_Node* sender)
{
    m_Handlers[HANDLER_WEB_HOST_SET].Handler_DisconnectAll();
    if (event && sender)
        EVS_Connect(*event, sender, this, m_Handlers[HANDLER_WEB_HOST_SET],
                    &SGA_AssetLoader::OnAssetHostSetImplementation);
}

void SGA_AssetLoader::AssetLoader_SetUpHosts()
{
    struct HostRow
    {
        const char16_t* kind;
        float disableTimes[3];
        int32_t rows;
    };
    // Own host, content-delivery host (three-row kinds), storage bucket.
    static const HostRow kRows[SGA_AssetFileHosts::KIND_COUNT] = {
        {u"animation", {60.0f, 60.0f, 0.0f}, 3}, {u"item", {60.0f, 60.0f, 0.0f}, 3},
        {u"texture", {60.0f, 60.0f, 0.0f}, 3},   {u"avatar", {60.0f, 0.0f, 0.0f}, 2},
        {u"image", {60.0f, 0.0f, 0.0f}, 2},      {u"poke", {60.0f, 0.0f, 0.0f}, 2},
        {u"smiley", {60.0f, 0.0f, 0.0f}, 2}};
    m_FileHosts.m_RetryDelay = 5.0f;
    DAB_Node* hosts = Node_GetChild(MOS_StringTemp(u"hosts"), 0);
    for (int32_t kind = 0; kind < SGA_AssetFileHosts::KIND_COUNT; ++kind)
    {
        const HostRow& row = kRows[kind];
        m_FileHosts.m_Hosts[kind].Hosts_Clear();
        DAB_Node* node = hosts ? hosts->Node_GetChild(MOS_StringTemp(row.kind), 0) : nullptr;
        if (!RTTI_IsKindOf(node, DAB_String::GetStaticClass())) continue;
        const auto* values = static_cast<const DAB_String*>(node);
        for (int32_t i = 0; i < row.rows && i < values->Value_GetCount(); ++i)
        {
            const Text& host = values->String_GetValue(i);
            // An empty name would match every URL.
            if (host.StringMemory_IsEmpty()) continue;
            m_FileHosts.FileHosts_AddHost(Text(MOS_StringTemp(row.kind)), host, row.disableTimes[i], false);
        }
    }
}

void SGA_AssetLoader::AssetLoader_CreateExecutors()
{
    AssetLoader_DeleteExecutors();
    m_PictureModifier.Reference_Assign(new PIG_PictureModifier(Text("SGA_AssetLoader::AssetPictureModifier"),
                                                               AssetLoader_GetThreadCount(SLOT_PICTURE_MODIFIER),
                                                               kLoaderIdleSeconds));
    m_FaceExecutor.Reference_Assign(new SGA_FaceExecutor(Text("SGA_AssetLoader::AssetFaceExecutor"),
                                                         AssetLoader_GetThreadCount(SLOT_FACE_EXECUTOR),
                                                         kLoaderIdleSeconds));

    int32_t budget = 1024;
    SGA_GetSwitchInt(u"-filecachesize", budget);
    uint32_t cacheFlags = 0;
    if (!SGA_HasSwitch(u"-nocryptedcachefilenames")) cacheFlags |= 1u << MOS_FileCache::CF_CRYPT_FILE_NAMES;
    if (SGA_HasSwitch(u"-ignorefilemanipulations")) cacheFlags |= 1u << MOS_FileCache::CF_IGNORE_FILE_MANIPULATIONS;
    Text index(AssetLoader_GetCacheFolder());
    index += "filecache.qxc";
    auto* cache = new MOS_FileCache(Text("SGA_AssetLoader::AssetFileCache"), AssetLoader_GetThreadCount(SLOT_FILE_CACHE),
                                    kLoaderIdleSeconds, MOS_FileName(index), uint32_t(budget < 0 ? 0 : budget),
                                    cacheFlags);
    m_FileCache.Reference_Assign(cache);
    EVS_Connect(cache->FileState, cache, this, m_Handlers[HANDLER_FILE_STATE], &SGA_AssetLoader::OnFileStateImplementation);

    AssetLoader_OpenVersionIndexes();

    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    const int32_t textureFormat = SGA_AssetFileLoader::FileLoader_GetTextureFormatIndex(
        controller ? controller->AssetController_GetTextureFolder() : Text());
    for (int32_t i = 0; i < NUM_OF_FILE_LOADERS; ++i)
    {
        auto* loader = new SGA_AssetFileLoader(Text("SGA_AssetLoader::AssetFileLoader"), 1, kLoaderIdleSeconds,
                                               textureFormat, &m_FileHosts);
        m_FileLoaders.push_back(loader);
        EVS_Connect(loader->AssetFileLoaded, loader, this, m_Handlers[HANDLER_FILE_LOADED],
                    &SGA_AssetLoader::OnAssetFileLoadedImplementation);
    }

    int32_t slot = SLOT_DATA_LOADERS_0;
    if (!SGA_HasSwitch(u"-disable_file_loader_threads"))
    {
        const int power = SGA_AssetHost::AssetHost_MachinePowerClass();
        slot += power >= 2 ? 2 : power == 1 ? 1 : 0;
    }
    const int32_t count = AssetLoader_GetThreadCount(slot);
    const int32_t loaders = count == 0 ? 1 : count;
    for (int32_t i = 0; i < loaders; ++i)
    {
        auto* loader = new SGA_AssetDataLoader(Text("SGA_AssetLoader::AssetDataLoader"), count == 0 ? 0 : 1,
                                               kLoaderIdleSeconds);
        m_DataLoaders.push_back(loader);
        EVS_Connect(loader->AssetDataLoaded, loader, this, m_Handlers[HANDLER_DATA_LOADED],
                    &SGA_AssetLoader::OnAssetDataLoadedImplementation);
    }

    if (OS_GlobalEvents* events = OS_GlobalEvents::GetInstance())
        EVS_Connect(events->ApplicationSuspendResumeExit, events, this, m_Handlers[HANDLER_SUSPEND],
                    &SGA_AssetLoader::OnApplicationSuspendResumeExitImplementation);
}

int32_t SGA_AssetLoader::AssetLoader_GetThreadCount(int32_t slot) const
{
    switch (slot)
    {
    case SLOT_PICTURE_MODIFIER:
    case SLOT_FACE_EXECUTOR:
    case SLOT_FILE_CACHE:
        return 1;
    case SLOT_FILE_LOADERS:
        return NUM_OF_FILE_LOADERS;
    case SLOT_DATA_LOADERS_0:
    case SLOT_DATA_LOADERS_0 + 1:
    case SLOT_DATA_LOADERS_0 + 2:
        if (SGA_HasSwitch(u"-disable_file_loader_threads")) return 0;
        return 4 + 2 * (slot - SLOT_DATA_LOADERS_0);
    default:
        return 0;
    }
}

void SGA_AssetLoader::AssetLoader_Stop()
{
    if (RTTI_HeartBeat* beat = SGA_GetAssetServices().heartBeat)
        for (int32_t rate : kLoaderBeatRates) beat->HeartBeat_RemoveNodeRate(this, rate);
    for (SGA_AssetFileLoader* loader : m_FileLoaders) loader->FileLoader_StopThreads();
}

// ---- server versions and the shadow set-up file ----

void SGA_AssetLoader::AssetLoader_RequestServerVersions(bool overPresence)
{
    m_LoaderFlags &= ~uint32_t(FLAG_VERSIONS_RECEIVED);
    SGA_PresenceEvents* presence = SGA_PresenceEvents::Role_Get();
    if (presence)
    {
        RTTI_Node* sender = presence->PresenceEvents_GetSender();
        EVS_Connect(presence->AssetCacheData, sender, this, m_Handlers[HANDLER_CACHE_DATA],
                    &SGA_AssetLoader::OnAssetCacheDataRecord);
        EVS_Connect(presence->CacheEnd, sender, this, m_Handlers[HANDLER_CACHE_END],
                    &SGA_AssetLoader::OnCacheEndImplementation);
    }
    const MOS_FileVersion* index = m_ServerVersions.Get();
    const int32_t version = index ? int32_t(index->FileVersion_GetMaxVersion()) : 0;
    if (overPresence)
    {
        if (presence) presence->Presence_RequestCacheAssets(version);
    }
    else if (SGA_WebRequests* web = SGA_WebRequests::Role_Get())
    {
        web->WebRequests_RequestConfigCache(version);
    }
}

void SGA_AssetLoader::OnAssetCacheDataRecord(const EVS_RecordT<Text, int32_t, int32_t, int32_t>& record)
{
    OnAssetCacheDataImplementation(record.Arg<0>(), record.Arg<1>(), record.Arg<2>(), record.Arg<3>());
}

void SGA_AssetLoader::OnCacheEndImplementation(const EVS_RecordT<int32_t, int32_t>& record)
{
    if (record.Arg<0>() != CACHE_DATA_TYPE_ASSETS) return;
    m_LoaderFlags |= FLAG_VERSIONS_RECEIVED;
    // A later CacheEnd starts only jobs registered since; loading jobs go on to their end.
    SGA_AnimationConverter::GetInstance()->AnimationConverter_Process();
    SGA_SkeletonModifier::GetInstance()->SkeletonModifier_Process();
}

void SGA_AssetLoader::AssetLoader_RequestShadowSetup()
{
    m_LoaderFlags &= ~uint32_t(FLAG_SHADOW_SETUP_DONE);
    SGA_AssetController* controller = SGA_GetAssetServices().assetController;
    SGA_File* file = controller ? controller->AssetController_RequestFile(MOS_StringTemp(u"files/shadow-setup.des"),
                                                                          SGA_Asset::REQUEST_RELOAD |
                                                                              SGA_Asset::REQUEST_URGENT,
                                                                          5)
                                : nullptr;
    if (!file) return;
    m_Handlers[HANDLER_SHADOW_FILE].Handler_DisconnectAll();
    m_ShadowSetupFile.Reference_Assign(file);
    EVS_Connect(file->AssetEvent, file, this, m_Handlers[HANDLER_SHADOW_FILE],
                &SGA_AssetLoader::OnShadowConfigFileEventImplementation);
}

void SGA_AssetLoader::OnShadowConfigFileEventImplementation(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
{
    m_Handlers[HANDLER_SHADOW_FILE].Handler_DisconnectAll();
    SGA_File* file = m_ShadowSetupFile.Get();
    const char* method = "SGA_AssetLoader::OnShadowConfigFileEventImplementation";
    const Text url = file ? OS_LogAddress(file->m_RemoteFile.remoteName) : Text();
    if (record.Arg<0>() == SGA_Asset::ASSET_LOADED)
    {
        if (!file || !SGA_VisFile::VisFile_LoadNoShadowCasters(file->File_GetLocalFileName()))
        {
            Text text("shadow-setup file could not be loaded: ");
            text += url;
            LoaderLog(RTTI_Class::LOG_ERROR, method, text);
        }
    }
    else
    {
        Text text("shadow-setup file could not be downloaded: ");
        text += url;
        LoaderLog(RTTI_Class::LOG_ERROR, method, text);
    }
    m_LoaderFlags |= FLAG_SHADOW_SETUP_DONE;
    m_ShadowSetupFile.Reference_Set(nullptr);
}

// ---- hosts announced at run time ----

bool SGA_AssetLoader::AssetLoader_IsPlainHostName(const Text& host)
{
    const int32_t length = host.StringMemory_GetLength();
    const char16_t* text = host.StringMemory_GetText();
    int32_t i = 0;
    for (; i < length && text[i] != u':'; ++i)
    {
        const char16_t c = text[i];
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'.';
        if (!plain) return false;
    }
    if (i == 0) return false;
    if (i == length) return true;
    // ":" and at least one digit of a port.
    if (i + 1 == length) return false;
    for (++i; i < length; ++i)
        if (text[i] < u'0' || text[i] > u'9') return false;
    return true;
}

void SGA_AssetLoader::OnAssetHostSetImplementation(const EVS_RecordT<const Text*, const Text*, int32_t, int32_t>& record)
{
    const Text* kind = record.Arg<0>();
    const Text* host = record.Arg<1>();
    if (!kind || !host || kind->StringMemory_IsEmpty() || host->StringMemory_IsEmpty()) return;
    if (!AssetLoader_IsPlainHostName(*host))
    {
        Text text("host name dropped: ");
        text += OS_LogAddress(*host);
        LoaderLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::OnAssetHostSetImplementation", text);
        return;
    }
    m_FileHosts.FileHosts_AddHost(*kind, *host, float(record.Arg<2>()), record.Arg<3>() != 0);
}

void SGA_AssetLoader::AssetLoader_SetUpFolders()
{
    const Text cache = AssetLoader_GetCacheFolder();
    for (int32_t slot = 0; slot < NUM_OF_FOLDERS; ++slot)
    {
        Text folder(cache);
        folder += kLoaderLocalFolders[slot];
        m_LocalFolders[slot].FileName_Set(folder);
    }
    MOS_FileBase::Directory_Create(MOS_FileName(cache));
    for (const MOS_FileName& folder : m_LocalFolders) MOS_FileBase::Directory_Create(folder);
    if (SGA_HasSwitch(u"-contentcreation"))
    {
        Text temp(cache);
        temp += "temp/";
        MOS_FileBase::Directory_Create(MOS_FileName(temp));
    }
    Text external(AssetLoader_GetAssetPathExternal());
    external += "files/";
    for (int32_t slot = 0; slot < NUM_OF_FOLDERS; ++slot)
    {
        Text folder;
        if (kLoaderRemoteFolders[slot])
        {
            folder = external;
            folder += kLoaderRemoteFolders[slot];
        }
        m_RemoteFolders[slot].FileName_Set(folder);
    }
}

void SGA_AssetLoader::AssetLoader_OpenVersionIndexes()
{
    // An index being replaced saves itself first.
    const Text cache = AssetLoader_GetCacheFolder();
    const char* const files[2] = {"fileversion-server.qxc", "fileversion-client.qxc"};
    RTTI_Reference<MOS_FileVersion>* indexes[2] = {&m_ServerVersions, &m_ClientVersions};
    for (int i = 0; i < 2; ++i)
    {
        MOS_FileVersion* old = indexes[i]->Get();
        indexes[i]->Reference_Set(nullptr);
        delete old;
        Text name(cache);
        name += files[i];
        indexes[i]->Reference_Assign(new MOS_FileVersion(MOS_FileName(name)));
    }
}

// ---- folders and asset paths ----

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetRemoteFolder(int32_t slot) const
{
    if (slot < 0 || slot >= NUM_OF_FOLDERS) return MOS_StringT_GetEmpty();
    return m_RemoteFolders[slot].FileName_GetFullName();
}

void SGA_AssetLoader::AssetLoader_SetRemoteFolder(int32_t slot, const Text& text)
{
    if (slot < 0 || slot >= NUM_OF_FOLDERS)
    {
        Text message("remote folder slot out of range: ");
        message += Text(slot);
        LoaderLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::AssetLoader_SetRemoteFolder", message);
        return;
    }
    m_RemoteFolders[slot].FileName_Set(text);
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetLocalFolder(int32_t slot) const
{
    if (slot < 0 || slot >= NUM_OF_FOLDERS) return MOS_StringT_GetEmpty();
    return m_LocalFolders[slot].FileName_GetFullName();
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetAssetPathExternal()
{
    return AssetLoader_ComputeAssetPath(GetStaticAssetPathExternal(), u"assetpathexternal");
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_GetAssetPathInternal()
{
    return AssetLoader_ComputeAssetPath(GetStaticAssetPathInternal(), u"assetpathinternal");
}

const SGA_AssetLoader::Text& SGA_AssetLoader::AssetLoader_ComputeAssetPath(Text& path, const char16_t* valueName)
{
    if (!path.StringMemory_IsEmpty()) return path;
    Text value;
    bool overridden = false;
    if (SGA_PresenceEvents* presence = SGA_PresenceEvents::Role_Get())
    {
        const Text connection = presence->PresenceEvents_GetConnectionName();
        if (!connection.StringMemory_IsEmpty())
            overridden = presence->PresenceEvents_GetRemotePathOverride(connection, value);
    }
    if (!overridden)
        if (const DAB_String* node = FindNode<DAB_String>(MOS_StringTemp(valueName))) value = node->String_GetValue(0);
    if (value.StringMemory_IsEmpty() || value[value.StringMemory_GetLength() - 1] != u'/') value += "/";
    path = value;
    return path;
}

// ---- names ----

bool SGA_AssetLoader::AssetLoader_DeriveNames(int32_t kind, const MOS_FileName& name, int32_t level,
                                              const Text& remotePath, Names& out)
{
    if (kind < SGA_Asset::KIND_ANIMATION || kind > SGA_Asset::KIND_SOUND) return false;
    const Text& directory = name.FileName_GetDirectory();
    const Text& base = name.FileName_GetName();
    const Text& extension = name.FileName_GetExtension();
    const Text& full = name.FileName_GetFullName();
    const Text& remoteFolder = AssetLoader_GetRemoteFolder(kind);
    Text ownExtension(extension);
    if (ownExtension.StringMemory_IsEmpty()) ownExtension = ".pakc";

    switch (kind)
    {
    case SGA_Asset::KIND_VISUAL:
    case SGA_Asset::KIND_AVATAR:
        out.remoteName = base;
        out.remoteName += AssetLoader_GetQualitySuffix(level);
        out.remoteName += ".pakc";
        out.urlBase = remoteFolder;
        out.urlBase += directory.StringMemory_IsEmpty() ? remotePath : directory;
        out.fileName = base;
        break;
    case SGA_Asset::KIND_TEXTURE:
    {
        out.remoteName = base;
        out.remoteName += ownExtension;
        MOS_FileName probe(name);
        if (probe.FileName_IsURL())
        {
            const std::u16string_view text = LoaderView(full);
            const size_t slash = text.rfind(u'/');
            out.urlBase = LoaderTextOf(slash == std::u16string_view::npos ? std::u16string_view() : text.substr(0, slash + 1));
        }
        else
        {
            out.urlBase = remoteFolder;
            out.urlBase += directory.StringMemory_IsEmpty() ? remotePath : directory;
        }
        out.fileName = base;
        out.fileName += extension;
        break;
    }
    case SGA_Asset::KIND_FILE:
    {
        const std::u16string_view text = LoaderView(full);
        const size_t query = text.find(u'?');
        if (query == std::u16string_view::npos)
        {
            // The remote name is the text after the last "/"; the local name is only its last
            // component, so that no separator or dot folder moves the file out of its folder.
            const size_t slash = text.rfind(u'/');
            const size_t start = slash == std::u16string_view::npos ? 0 : slash + 1;
            const std::u16string_view remote = text.substr(start);
            const size_t cut = remote.find_last_of(u"/\\:");
            const std::u16string_view component = cut == std::u16string_view::npos ? remote : remote.substr(cut + 1);
            if (!LoaderIsPlainComponent(component)) return false;
            out.remoteName = LoaderTextOf(remote);
            out.localName.FileName_Set(LoaderTextOf(component));
            MOS_FileName folder(LoaderTextOf(text.substr(0, start)));
            if (!folder.FileName_IsURL()) out.urlBase = AssetLoader_GetAssetPathInternal();
            out.urlBase += LoaderTextOf(text.substr(0, start));
        }
        else
        {
            const std::u16string_view address = text.substr(0, query);
            out.urlBase = remoteFolder;
            if (LoaderEndsWithNoCase(address, u"/tenor.gif"))
            {
                out.localName.FileName_Set(LoaderNameAndExtension(MOS_FileName(LoaderTextOf(address))));
                out.remoteName = full;
            }
            else
            {
                std::u16string_view rest = text.substr(query + 1);
                while (true)
                {
                    const size_t amp = rest.find(u'&');
                    const std::u16string_view part = rest.substr(0, amp);
                    if (part.substr(0, 5) == u"rurl=")
                    {
                        const MOS_FileName target(LoaderTextOf(part));
                        if (target.FileName_HasNoExtension())
                        {
                            Text local(target.FileName_GetName());
                            local += ".gif";
                            out.localName.FileName_Set(local);
                            out.remoteName = LoaderTextOf(part.substr(5));
                        }
                        else
                        {
                            out.localName.FileName_Set(LoaderNameAndExtension(target));
                            out.remoteName = full;
                        }
                    }
                    if (amp == std::u16string_view::npos) break;
                    rest = rest.substr(amp + 1);
                }
            }
        }
        if (out.localName.FileName_GetFullName().StringMemory_IsEmpty() || out.remoteName.StringMemory_IsEmpty())
            return false;
        out.fileName = out.localName.FileName_GetFullName();
        return true;
    }
    default: // animation, face, smiley, poke, sound: the requested folder is dropped
        out.remoteName = base;
        out.remoteName += ownExtension;
        out.urlBase = remoteFolder;
        out.fileName = base;
        out.fileName += extension;
        break;
    }
    out.localName.FileName_Set(out.remoteName);
    return true;
}

void SGA_AssetLoader::AssetLoader_WarnNoNames(const MOS_FileName& name)
{
    Text text("could not determine local/remote name for: ");
    text += name.FileName_GetFullName();
    LoaderLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::AssetLoader_DetermineCompressionAndFileNames", text);
}

void SGA_AssetLoader::AssetLoader_DetermineCompressionAndFileNames(int32_t kind, const MOS_FileName& name,
                                                                   int32_t level, const Text& remotePath,
                                                                   SGA_Asset* asset)
{
    if (!asset) return;
    Names names;
    if (!AssetLoader_DeriveNames(kind, name, level, remotePath, names))
    {
        AssetLoader_WarnNoNames(name);
        return;
    }
    // The local file must lie directly inside the kind's local folder.
    const Text& localFolder = AssetLoader_GetLocalFolder(kind);
    Text localText(localFolder);
    localText += names.localName.FileName_GetFullName();
    MOS_FileName localFile(localText);
    if (LoaderView(localFile.FileName_GetDirectory()) != LoaderView(localFolder) ||
        !LoaderIsPlainComponent(LoaderView(LoaderNameAndExtension(localFile))))
    {
        AssetLoader_WarnNoNames(name);
        return;
    }

    asset->m_RequestedName = name.FileName_GetFullName();
    asset->m_FileName = names.fileName;
    Text url(names.urlBase);
    url += names.remoteName;
    asset->m_RemoteFile.RemoteFile_Set(url, localFile);
    asset->m_RemoteFile.RemoteFile_SetVersion(AssetLoader_GetFileVersion(MOS_FileName(asset->Asset_GetCacheName())));
    asset->m_Compression.m_Value = LoaderCompressionOf(names.localName.FileName_GetExtension());
}

void SGA_AssetLoader::AssetLoader_DetermineLocalFileNames(const MOS_FileName& name, SGA_Asset* asset)
{
    if (!asset) return;
    MOS_FileName localFile(name);
    if (name.FileName_HasNoExtension())
    {
        Text text(name.FileName_GetFullName());
        text += ".pakc";
        localFile.FileName_Set(text);
    }
    const int32_t compression = LoaderCompressionOf(localFile.FileName_GetExtension());
    asset->m_RequestedName = name.FileName_GetFullName();
    asset->m_FileName = compression == SGA_Asset::ASSET_COMPRESSION::PAK ||
                                compression == SGA_Asset::ASSET_COMPRESSION::PAKC
                            ? name.FileName_GetName()
                            : LoaderNameAndExtension(name);
    asset->m_RemoteFile.RemoteFile_Set(Text(), localFile);
    asset->m_RemoteFile.RemoteFile_SetVersion(0);
    asset->m_Compression.m_Value = compression;
}

// ---- versions ----

int32_t SGA_AssetLoader::AssetLoader_GetFileVersion(const MOS_FileName& name) const
{
    const MOS_FileVersion* index = m_ServerVersions.Get();
    if (!index) return 0;
    SGA_Asset::ASSET_NAME_SUFFIX::Table* suffixes = SGA_Asset::ASSET_NAME_SUFFIX::GetStaticEnumByString();
    for (int32_t i = 0; i < suffixes->EnumByString_GetCount(); ++i)
    {
        MOS_FileName copy(name);
        const Text& suffix = suffixes->EnumByString_GetString(static_cast<uint32_t>(i));
        if (!suffix.StringMemory_IsEmpty()) copy.FileName_RemoveSuffix(&suffix, 1, 1);
        if (const MOS_FileVersion::File* file = index->FileVersion_Find(OS_ToStd(copy.FileName_GetFullName())))
            if (file->m_Version != 0) return static_cast<int32_t>(file->m_Version);
        std::u16string bare = OS_ToStd(copy.FileName_GetDirectory());
        bare += LoaderView(copy.FileName_GetName());
        if (const MOS_FileVersion::File* file = index->FileVersion_Find(bare))
            if (file->m_Version != 0) return static_cast<int32_t>(file->m_Version);
    }
    return 0;
}

void SGA_AssetLoader::OnAssetCacheDataImplementation(const Text& name, int32_t nameType, int32_t /*number*/,
                                                     int32_t version)
{
    MOS_FileVersion* index = m_ServerVersions.Get();
    if (version == 0 || !index) return;
    std::u16string key;
    if (nameType == 0)
    {
        key = OS_ToStd(name);
    }
    else if (nameType == 1)
    {
        std::u16string plain;
        GetStaticNameShuffle().Shuffle_Apply(plain, LoaderView(name), 1, 0);
        key = OS_ToStd(LoaderNameAndExtension(MOS_FileName(LoaderTextOf(plain))));
    }
    else
    {
        return;
    }
    if (MOS_FileVersion::File* file = index->FileVersion_Get(key)) file->m_Version = static_cast<uint32_t>(version);
}
