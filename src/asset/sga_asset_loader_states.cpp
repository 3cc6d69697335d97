// The asset loader's requests, load states, heart-beat and the results of its executors.
#include "asset/sga_asset_loader.h"

#include "asset/sga_animation_converter.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_file_loader.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_skeleton_modifier.h"
#include "base/con_array.h"
#include "base/os_log.h"
#include "base/os_string_conversion.h"
#include "files/mos_file.h"
#include "platform/os_time.h"
#include "runtime/rtti_heart_beat.h"

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <string>

namespace
{
using StatesText = MOS_StringT<24, 1>;

constexpr float kStatesSaveInterval = 20.0f;
constexpr uint32_t kStatesTrimMarginMiB = 5;
constexpr int32_t kStatesNotStarted = 8; // a remote file's status before its first download

void StatesLog(int32_t level, const char* method, const StatesText& text)
{
    SGA_AssetLoader::GetStaticClass()->Class_LogIfEnabled(level, method, text);
}

float StatesNow()
{
    return float(OS_GetApplicationSeconds());
}

// The one key for the download cache and the client version index. All lookups, locks and removals
// in these functions go through it, so an asset's cache name must stay the same for as long as its
// request runs.
std::u16string StatesCacheName(const SGA_Asset* asset)
{
    return OS_ToStd(asset->Asset_GetCacheName());
}

// Only an asset in one of these states can be re-announced, or requested again with the reload
// flag. In the states between created and these three a request is still under way.
bool StatesIsFinal(int32_t state)
{
    return state == SGA_Asset::ASSET_STATE::canceled || state == SGA_Asset::ASSET_STATE::corrupted ||
           state == SGA_Asset::ASSET_STATE::loaded;
}

SGA_AssetController* StatesController()
{
    return SGA_GetAssetServices().assetController;
}

// Moves every asset of the list into a list of its own, so that handlers fired for them may put
// assets back into the loader's lists without being visited again.
void StatesTakeAll(CON_ListDLL<SGA_Asset>& from, CON_ListDLL<SGA_Asset>& to)
{
    while (CON_ListDLL<SGA_Asset>::Node* node = from.ListDLL_GetFirst()) to.ListDLL_AppendNode(node);
}

// With status 404 and text "Not Found", the head "file not found, status: " gives "file not found,
// status: 404 Not Found, file: ... to local file: ...". Without status the head is followed
// directly by the remote name.
StatesText StatesFileText(const char* head, const NET_RemoteFile& file, bool withStatus)
{
    StatesText text(head);
    if (withStatus)
    {
        text += StatesText(file.httpStatus);
        text += " ";
        text += file.statusText;
        text += ", file: ";
    }
    text += OS_LogAddress(file.remoteName);
    text += " to local file: ";
    text += file.localFile.FileName_GetFullName();
    return text;
}
} // namespace

// ---- requests ----

void SGA_AssetLoader::AssetLoader_RequestAsset(SGA_Asset* asset, const Text& name, uint32_t flags, int32_t level,
                                               int32_t priority, const Text& remotePath)
{
    if (!asset) return;
    // The loader-wide flag turns every request into a local one. On this road the given priority
    // and remote path are not used.
    if ((flags & SGA_Asset::REQUEST_LOCAL_FILE) || (m_LoaderFlags & FLAG_LOCAL_ONLY))
    {
        AssetLoader_RequestLocalAsset(asset, MOS_FileName(name), flags, level);
        return;
    }
    if (name.StringMemory_IsEmpty())
    {
        StatesLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::AssetLoader_RequestAsset", Text("no file name given!"));
        return;
    }
    CON_Check(!m_FileCache, "SGA_AssetLoader::AssetLoader_RequestAsset()", "no filecache set");
    if (!m_FileCache) return;
    // A file name is present once an earlier request has named the asset. Its cache entry is then
    // touched even if the request goes no further, because the asset is still wanted.
    if (!asset->m_FileName.StringMemory_IsEmpty())
    {
        m_FileCache->FileCache_Touch(StatesCacheName(asset));
        if (!AssetLoader_CanRequestAgain(asset, flags))
        {
            AssetLoader_AnnounceAgain(asset);
            return;
        }
    }
    // The remote file is replaced before the names are determined, because the naming fills its
    // URL, local file and version. The retry counter starts again at 0, so a reload gets its full
    // number of attempts. The priority is kept in 8 bits, so it has to lie within 0 to 255 to keep
    // its order in the lists.
    asset->m_RequestFlags = flags;
    asset->m_QualityLevel = level;
    asset->m_RetryCounter = 0;
    asset->m_RemoteFile = NET_RemoteFile();
    asset->m_RemoteFile.priority = static_cast<uint8_t>(priority);
    AssetLoader_DetermineCompressionAndFileNames(asset->Asset_GetKind(), MOS_FileName(name), level, remotePath, asset);
    // A name that gives no usable names (WARN) leaves the asset untouched.
    if (asset->m_FileName.StringMemory_IsEmpty()) return;
    AssetLoader_RequestFromCache(asset);
}

// Takes the short road: neither the download cache nor a file loader is asked, so the asset goes
// straight to transferred or corrupted. The event still comes from the pump, not from inside this
// call.
void SGA_AssetLoader::AssetLoader_RequestLocalAsset(SGA_Asset* asset, const MOS_FileName& name, uint32_t flags,
                                                    int32_t level)
{
    if (!asset) return;
    CON_Check(!m_FileCache, "SGA_AssetLoader::AssetLoader_RequestLocalAsset()", "no filecache set");
    if (name.FileName_GetDirectory().StringMemory_IsEmpty() && name.FileName_GetName().StringMemory_IsEmpty() &&
        name.FileName_GetExtension().StringMemory_IsEmpty())
    {
        StatesLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::AssetLoader_RequestLocalAsset", Text("no file name given!"));
        return;
    }
    if (!asset->m_FileName.StringMemory_IsEmpty() && !AssetLoader_CanRequestAgain(asset, flags))
    {
        AssetLoader_AnnounceAgain(asset);
        return;
    }
    // The local flag is stored even when only the loader-wide flag led here, so the asset itself
    // shows which road it took.
    asset->m_RequestFlags = flags | SGA_Asset::REQUEST_LOCAL_FILE;
    asset->m_RemoteFile = NET_RemoteFile();
    AssetLoader_DetermineLocalFileNames(name, asset);
    asset->m_QualityLevel = level;
    asset->m_RetryCounter = 0;
    asset->m_RemoteFile.priority = 1;
    // No file loader will report a missing file on this road, so existence has to be tested here.
    if (MOS_FileName_Exists(asset->m_RemoteFile.localFile, 0))
    {
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::transferred);
        return;
    }
    Text text("could not read local asset file: ");
    text += asset->m_RemoteFile.localFile.FileName_GetFullName();
    StatesLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::AssetLoader_RequestLocalAsset", text);
    AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::corrupted);
}

// An asset in a state between created and the final ones gives false even with the reload flag:
// the running request goes on and its own end fires the event. For example, a loaded asset gives
// false without the reload flag and true with it.
bool SGA_AssetLoader::AssetLoader_CanRequestAgain(const SGA_Asset* asset, uint32_t flags) const
{
    if (!asset) return false;
    const int32_t state = asset->m_State.m_Value;
    if (state == SGA_Asset::ASSET_STATE::created) return true;
    return StatesIsFinal(state) && (flags & SGA_Asset::REQUEST_RELOAD);
}

void SGA_AssetLoader::AssetLoader_AnnounceAgain(SGA_Asset* asset)
{
    // Only the list link moves; the state stays, and the pump later picks the event from that
    // state. An asset still waiting in its final state's list is moved, not doubled, so it is
    // announced once. Unfinished assets are skipped, since their announcement is still to come.
    if (asset && StatesIsFinal(asset->m_State.m_Value)) AssetLoader_InsertAsset(LIST_REANNOUNCE, asset);
}

// Shared entry to the cache for new requests, for parked assets released by the pump and for
// retries after corrupted data. The asset must have its names already.
void SGA_AssetLoader::AssetLoader_RequestFromCache(SGA_Asset* asset)
{
    if (!asset || !m_FileCache) return;
    // Urgent requests pass both gates, so they may run before the server versions are known; the
    // version comparison then works with what the index holds at that time.
    if (!(asset->m_RequestFlags & (SGA_Asset::REQUEST_URGENT | SGA_Asset::REQUEST_URGENT_2)))
    {
        const uint32_t both = FLAG_SHADOW_SETUP_DONE | FLAG_VERSIONS_RECEIVED;
        const int32_t kind = asset->Asset_GetKind();
        // Both flags are required, hence the comparison with the full mask and not with 0. Kinds
        // up to KIND_AVATAR also wait for the converters; the pump calls this method again for
        // parked assets.
        if ((m_LoaderFlags & both) != both ||
            (kind <= SGA_Asset::KIND_AVATAR && AssetLoader_AreConvertersBusy()))
        {
            AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::wait_for_preloaded_assets);
            return;
        }
    }
    // The state has to change before the cache is asked, because OnFileStateImplementation drops
    // every answer for an asset that is not in wait_for_cache.
    AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::wait_for_cache);
    m_FileCache->FileCache_Request(asset->m_CacheRequest, StatesCacheName(asset), asset->m_RemoteFile.localFile);
}

bool SGA_AssetLoader::AssetLoader_AreConvertersBusy() const
{
    return SGA_AnimationConverter::GetInstance()->AnimationConverter_IsBusy() ||
           SGA_SkeletonModifier::GetInstance()->SkeletonModifier_IsBusy();
}

// ---- states ----

void SGA_AssetLoader::AssetLoader_InsertAsset(int32_t list, SGA_Asset* asset)
{
    if (!asset || list < 0 || list >= NUM_OF_LISTS) return;
    CON_ListDLL<SGA_Asset>& target = m_Lists[list];
    const uint8_t priority = asset->m_RemoteFile.priority;
    CON_ListDLL<SGA_Asset>::Node* before = target.ListDLL_GetFirst();
    // The asset's own node is passed over: it gets unlinked below, so it must not become the
    // position to insert before.
    while (before && (before == &asset->m_LoaderLink || before->Node_GetItem()->m_RemoteFile.priority >= priority))
        before = before->Node_GetNext();
    if (asset->m_LoaderLink.Node_GetList()) asset->m_LoaderLink.Node_GetList()->ListBase_Unlink(&asset->m_LoaderLink);
    target.ListDLL_InsertBefore(&asset->m_LoaderLink, before);
}

void SGA_AssetLoader::AssetLoader_CancelJobs(SGA_Asset* asset)
{
    // The asset does not record which loader took its job, and a download may have gone to an idle
    // loader instead of its own, so every loader is asked. The identifiers stay set; clearing them
    // is left to the callers.
    for (SGA_AssetDataLoader* loader : m_DataLoaders) loader->Executor_CancelExecutable(asset->m_DataJob);
    for (SGA_AssetFileLoader* loader : m_FileLoaders) loader->Executor_CancelExecutable(asset->m_FileJob);
}

void SGA_AssetLoader::AssetLoader_SetState(SGA_Asset* asset, int32_t state)
{
    // The state doubles as the index into m_Lists, so it has to be in range before the list is
    // read.
    if (!asset || state < 0 || state > SGA_Asset::ASSET_STATE::loaded) return;
    // The test looks at the list, not at m_State. An asset that was unlinked, as the pump does
    // before announcing, or that sits in the re-announce list runs the entry action again even if
    // its state value is the same.
    if (asset->m_LoaderLink.Node_GetList() != &m_Lists[state])
    {
        MOS_FileCache* cache = m_FileCache.Get();
        const std::u16string cacheName = StatesCacheName(asset);
        switch (state)
        {
        case SGA_Asset::ASSET_STATE::wait_for_cache:
            // The lock lasts over the whole road from here and is cleared on loaded, canceled,
            // corrupted or by AssetLoader_ReleaseAsset. A new way to end a request has to clear it
            // too.
            if (cache) cache->FileCache_SetLockFlag(cacheName, MOS_FileCache::LF_PERMANENT);
            break;
        case SGA_Asset::ASSET_STATE::transferred:
            // Only the low byte of the progress counts: 0x164 has the low byte 0x64, which is 100,
            // and passes. An asset that arrives with less is neither entered in the cache nor
            // given a client version.
            if ((asset->m_RemoteFile.progress & 0xFF) >= 100)
            {
                // Records which version was fetched. With server version 7 and client version 5
                // the file is downloaded, the client entry becomes 7, and the next request finds 7
                // > 7 false and may use the cached file. Version 0 means none is known and leaves
                // the index alone.
                if (asset->m_RemoteFile.version != 0)
                    if (MOS_FileVersion* client = m_ClientVersions.Get())
                        if (MOS_FileVersion::File* entry = client->FileVersion_Get(cacheName))
                            entry->m_Version = static_cast<uint32_t>(asset->m_RemoteFile.version);
                if (cache)
                {
                    cache->FileCache_Add(cacheName, asset->m_RemoteFile.localFile);
                    cache->FileCache_SetLockFlag(cacheName, MOS_FileCache::LF_PERMANENT);
                }
            }
            break;
        // Besides stopping all work for the asset, this removes its cache entry, so a later
        // request cannot be answered with the same bad or partial file. The lock is cleared before
        // the removal.
        case SGA_Asset::ASSET_STATE::canceled:
        case SGA_Asset::ASSET_STATE::corrupted:
            AssetLoader_CancelJobs(asset);
            if (cache)
            {
                cache->FileCache_ClearLockFlag(cacheName, MOS_FileCache::LF_PERMANENT);
                cache->Executor_CancelExecutable(asset->m_CacheRequest);
                cache->FileCache_Remove(cacheName);
            }
            break;
        case SGA_Asset::ASSET_STATE::loaded:
            // Only the lock goes; the entry stays in the cache for later requests.
            if (cache) cache->FileCache_ClearLockFlag(cacheName, MOS_FileCache::LF_PERMANENT);
            break;
        default:
            break;
        }
    }
    // The entry action above still ran with the old state. The insertion also happens when the
    // state is unchanged, which sorts the asset in again, behind others of equal priority.
    asset->m_State.m_Value = state;
    AssetLoader_InsertAsset(state, asset);
}

void SGA_AssetLoader::AssetLoader_AnnounceFinalState(SGA_Asset* asset)
{
    if (!asset) return;
    // Goes by the state and not by the list, which lets one method serve the three final lists and
    // the re-announce list. Any other state fires nothing.
    switch (asset->m_State.m_Value)
    {
    case SGA_Asset::ASSET_STATE::loaded:
        asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
        break;
    case SGA_Asset::ASSET_STATE::canceled:
        asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_CANCELED);
        break;
    case SGA_Asset::ASSET_STATE::corrupted:
        asset->AssetEvent.Event_Fire(SGA_Asset::ASSET_CORRUPTED);
        break;
    default:
        break;
    }
}

// Unlike the canceled state, this keeps the cache entry, so the file can serve the next request.
// No event is fired and the asset stays in its list.
void SGA_AssetLoader::AssetLoader_ReleaseAsset(SGA_Asset* asset)
{
    if (!asset) return;
    AssetLoader_CancelJobs(asset);
    if (MOS_FileCache* cache = m_FileCache.Get())
    {
        cache->FileCache_ClearLockFlag(StatesCacheName(asset), MOS_FileCache::LF_PERMANENT);
        cache->Executor_CancelExecutable(asset->m_CacheRequest);
    }
}

void SGA_AssetLoader::AssetLoader_TouchAssets(const std::vector<SGA_Asset*>& assets)
{
    MOS_FileCache* cache = m_FileCache.Get();
    if (!cache) return;
    for (SGA_Asset* asset : assets)
        if (asset) cache->FileCache_Touch(StatesCacheName(asset));
}

// Holds back only the start of new data jobs. Downloads and jobs already handed to a data loader
// go on, and transferred assets collect in their list until the pause ends.
void SGA_AssetLoader::AssetLoader_SetDataLoadingPaused(bool paused)
{
    if (paused)
        m_LoaderFlags |= FLAG_DATA_PAUSED;
    else
        m_LoaderFlags &= ~uint32_t(FLAG_DATA_PAUSED);
}

void SGA_AssetLoader::AssetLoader_SetAppletLoading(bool loading)
{
    if (loading)
        m_LoaderFlags |= FLAG_APPLET_LOADING;
    else
        m_LoaderFlags &= ~uint32_t(FLAG_APPLET_LOADING);
}

// ---- heart-beat ----

void SGA_AssetLoader::RTTI_HeartBeatHandler(uint32_t, uint32_t, int32_t rate, float, float)
{
    switch (rate)
    {
    case 1:
        if (MOS_FileCache* cache = m_FileCache.Get(); cache && cache->FileCache_IsOverBudget())
        {
            // Fired before the trim, so handlers run while the files are still cached and can
            // touch the assets they need.
            FileCacheMemoryGetsAdjusted.Event_Fire();
            cache->FileCache_Trim(kStatesTrimMarginMiB);
            cache->FileCache_Dump(RTTI_Class::LOG_DEBUG, 0);
        }
        // The render device's problem reports reach the presence controller once the device
        // queues them.
        break;
    case 3:
        // The time passed is above 0, so the 20 s interval applies: of the three calls a second,
        // most return at once.
        AssetLoader_SaveIndexes(StatesNow());
        break;
    case 10:
        // 0.1 / 10 is 0.01, a tenth of the 0.1 s between two beats of this rate; the face
        // executor's value below follows the same rule for 15 beats.
        if (PIG_PictureModifier* modifier = m_PictureModifier.Get()) modifier->Executor_Update(0.1f / 10.0f);
        break;
    case 15:
        if (SGA_FaceExecutor* face = m_FaceExecutor.Get()) face->Executor_Update(0.1f / 15.0f);
        break;
    case 20:
        for (SGA_AssetFileLoader* loader : m_FileLoaders) loader->Executor_Update(FLT_MAX);
        break;
    case 60:
        AssetLoader_Pump();
        break;
    default:
        break;
    }
}

// The order decides how fast an asset moves on: parked assets are released first, then executors
// are updated, then data jobs start, then ends are announced. A state that turns final during the
// earlier steps is thus announced in the same beat.
void SGA_AssetLoader::AssetLoader_Pump()
{
    const uint32_t both = FLAG_SHADOW_SETUP_DONE | FLAG_VERSIONS_RECEIVED;
    CON_ListDLL<SGA_Asset> taken;
    // Stricter than the gate in AssetLoader_RequestFromCache: here busy converters hold back
    // parked assets of every kind, also those above KIND_AVATAR that were parked only for a
    // missing flag.
    if ((m_LoaderFlags & both) == both && m_Lists[SGA_Asset::ASSET_STATE::wait_for_preloaded_assets].ListDLL_GetCount() &&
        !AssetLoader_AreConvertersBusy())
    {
        // AssetLoader_RequestFromCache may park an asset again. Working on a list of its own
        // visits each asset once, so the loop ends even then.
        StatesTakeAll(m_Lists[SGA_Asset::ASSET_STATE::wait_for_preloaded_assets], taken);
        while (CON_ListDLL<SGA_Asset>::Node* node = taken.ListDLL_GetFirst())
        {
            taken.ListBase_Unlink(node);
            AssetLoader_RequestFromCache(node->Node_GetItem());
        }
    }
    for (SGA_AssetDataLoader* loader : m_DataLoaders) loader->Executor_Update(FLT_MAX);
    if (MOS_FileCache* cache = m_FileCache.Get()) cache->Executor_Update(FLT_MAX);

    const auto announce = [&](CON_ListDLL<SGA_Asset>& list)
    {
        StatesTakeAll(list, taken);
        while (CON_ListDLL<SGA_Asset>::Node* node = taken.ListDLL_GetFirst())
        {
            // Unlinked before the event fires, since a handler may request the asset again and so
            // put it into another list. The loop reads the first node anew each time and keeps no
            // pointer across the call.
            taken.ListBase_Unlink(node);
            AssetLoader_AnnounceFinalState(node->Node_GetItem());
        }
    };
    // Re-announcements come first, so one that a handler asks for during this beat waits for the
    // next. The data jobs start before the final lists are read, so an asset whose job cannot be
    // set up is announced as canceled in this same beat.
    announce(m_Lists[LIST_REANNOUNCE]);
    AssetLoader_StartDataJobs();
    announce(m_Lists[SGA_Asset::ASSET_STATE::loaded]);
    announce(m_Lists[SGA_Asset::ASSET_STATE::corrupted]);
    announce(m_Lists[SGA_Asset::ASSET_STATE::canceled]);
}

void SGA_AssetLoader::AssetLoader_StartDataJobs()
{
    if ((m_LoaderFlags & FLAG_DATA_PAUSED) || m_DataLoaders.empty()) return;
    CON_ListDLL<SGA_Asset>& waiting = m_Lists[SGA_Asset::ASSET_STATE::transferred];
    CON_ListDLL<SGA_Asset>::Node* node = waiting.ListDLL_GetFirst();
    while (node)
    {
        // Read before the work on the asset, because the state change moves its link into another
        // list.
        CON_ListDLL<SGA_Asset>::Node* next = node->Node_GetNext();
        SGA_Asset* asset = node->Node_GetItem();
        // An asset that is not ready stays in the transferred list and is tested again at the next
        // pump.
        if (asset->Asset_IsReadyForData())
        {
            waiting.ListBase_Unlink(node);
            auto* job = new SGA_AssetData();
            if (job->AssetData_Init(asset))
            {
                // The loading state is set before the job runs, because
                // OnAssetDataLoadedImplementation acts on a result only in that state. From the
                // run on the job belongs to the loader; only a job whose set-up failed is deleted
                // here.
                AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::loading);
                SGA_AssetDataLoader* loader =
                    m_DataLoaders[size_t(job->AssetData_GetLoaderIndex(int32_t(m_DataLoaders.size())))];
                asset->m_DataJob = loader->Executor_ExecutableRun(job, asset->m_RemoteFile.priority,
                                                                  job->AssetData_MayRunOnWorker() ? 1 : 0, 1, 0.0f);
            }
            else
            {
                delete job;
                AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::canceled);
            }
        }
        node = next;
    }
}

// ---- index saving ----

void SGA_AssetLoader::AssetLoader_SaveIndexes(float time)
{
    const float now = StatesNow();
    // The argument only tells a forced save (0) from a timed one; the interval is measured on the
    // application clock. With the last save at 100 s, a timed call at 115 s returns and one at 120
    // s saves.
    if (time > 0.0f && now - m_LastIndexSaving < kStatesSaveInterval) return;
    if (MOS_FileCache* cache = m_FileCache.Get()) cache->FileCache_Save();
    const Text folder = AssetLoader_GetCacheFolder();
    // The order must match the index array below, or the server and client versions would be
    // written to each other's files.
    const char* const files[2] = {"fileversion-server.qxc", "fileversion-client.qxc"};
    MOS_FileVersion* indexes[2] = {m_ServerVersions.Get(), m_ClientVersions.Get()};
    for (int i = 0; i < 2; ++i)
        if (indexes[i])
        {
            Text name(folder);
            name += files[i];
            indexes[i]->FileVersion_Save(MOS_FileName(name));
        }
    // Set after forced saves too, so the next timed save is at least 20 s away from either kind.
    m_LastIndexSaving = now;
}

// ---- handlers ----

void SGA_AssetLoader::OnFileStateImplementation(
    const EVS_RecordT<MOS_Executable::Identifier, uint32_t, const MOS_FileName*, const MOS_FileName*>& record)
{
    SGA_AssetController* controller = StatesController();
    SGA_Asset* asset = controller ? controller->AssetController_GetAssetByCacheRequest(record.Arg<0>()) : nullptr;
    // A late answer, for instance for an asset canceled in the meantime, must not bring it back
    // onto its road.
    if (!asset || asset->m_State.m_Value != SGA_Asset::ASSET_STATE::wait_for_cache) return;
    asset->m_CacheRequest = Identifier();
    if (const MOS_FileName* use = record.Arg<3>()) asset->m_RemoteFile.localFile = *use;
    uint32_t result = record.Arg<1>();
    const std::u16string cacheName = StatesCacheName(asset);
    // A reload ignores whatever the cache answered and always downloads. The retry after corrupted
    // data relies on this.
    if (!(asset->m_RequestFlags & SGA_Asset::REQUEST_RELOAD))
    {
        MOS_FileCache* cache = m_FileCache.Get();
        if (cache && !(cache->FileCache_GetFlags() & (1u << MOS_FileCache::CF_IGNORE_FILE_MANIPULATIONS)))
        {
            // Without a client entry the version counts as 0, so any known server version forces a
            // download; an unknown server version is 0 too and forces none. With client 4 and
            // server 6 a cached file is treated as not cached. 64 bits hold both the signed and
            // the unsigned version without a change of value.
            int64_t client = 0;
            if (MOS_FileVersion* index = m_ClientVersions.Get())
                if (const MOS_FileVersion::File* entry = index->FileVersion_Find(cacheName)) client = entry->m_Version;
            const int64_t server = AssetLoader_GetFileVersion(MOS_FileName(asset->Asset_GetCacheName()));
            if (server > client) result = MOS_FileCache::FR_NOT_CACHED;
        }
        if (result != MOS_FileCache::FR_NOT_CACHED)
        {
            AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::requested);
            // Any answer other than cached or not cached ends as corrupted, which also removes the
            // cache entry.
            AssetLoader_SetState(asset, result == MOS_FileCache::FR_CACHED ? SGA_Asset::ASSET_STATE::transferred
                                                                            : SGA_Asset::ASSET_STATE::corrupted);
            return;
        }
    }
    NET_RemoteFile& remote = asset->m_RemoteFile;
    // The request flag wins over the kind, and the kind over the version. A versioned texture-like
    // asset with version 7 uses its version, with version 0 nothing.
    if (asset->m_RequestFlags & SGA_Asset::REQUEST_NO_CACHE_BUSTING)
        remote.cacheBusting = NET_RemoteFile::CACHE_BUSTING_NONE;
    else if (asset->Asset_GetKind() == SGA_Asset::KIND_FILE)
        remote.cacheBusting = NET_RemoteFile::CACHE_BUSTING_TIME;
    else
        remote.cacheBusting = remote.version > 0 ? NET_RemoteFile::CACHE_BUSTING_VERSION : NET_RemoteFile::CACHE_BUSTING_NONE;
    remote.RemoteFile_Reset();
    // Set after the reset so that the reset cannot replace it. OnAssetFileLoadedImplementation
    // acts on 0 to 7 only, so this value changes no state there.
    remote.loadResult = kStatesNotStarted;
    if (m_FileLoaders.empty())
    {
        StatesLog(RTTI_Class::LOG_ERROR, "SGA_AssetLoader::OnFileStateImplementation", Text("no file loader set"));
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::corrupted);
        return;
    }
    // The asset's own file loader, unless that one is busy with another asset's file and another
    // loader is idle: a download waiting on a host that does not answer holds up no request to
    // another host, and the six loaders still run one download each at most.
    SGA_AssetFileLoader* loader = m_FileLoaders[size_t(asset->Node_GetId() % m_FileLoaders.size())];
    // The own loader is the node id modulo the number of loaders: id 14 with six loaders gives
    // loader 2. It is also kept while it still holds this asset's job, and when no other loader is
    // idle, in which case the download queues there.
    if (loader->Executor_GetJobCount() > 0 && !loader->Executor_HasExecutable(asset->m_FileJob))
        for (SGA_AssetFileLoader* idle : m_FileLoaders)
            if (idle->Executor_GetJobCount() == 0)
            {
                loader = idle;
                break;
            }
    asset->m_FileJob = loader->FileLoader_LoadFile(remote, MOS_FileName(asset->Asset_GetCacheName()), Identifier());
    // The report of a loader that answered at once has moved the asset on already.
    if (asset->m_State.m_Value == SGA_Asset::ASSET_STATE::wait_for_cache)
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::requested);
}

void SGA_AssetLoader::AssetLoader_ReportProblem(const char16_t* title, int32_t number, const NET_RemoteFile& file)
{
    SGA_PresenceEvents* presence = SGA_PresenceEvents::Role_Get();
    if (!presence) return;
    Text text(file.httpStatus);
    text += " ";
    text += file.statusText;
    presence->Presence_SendCrashInfo(Text(MOS_StringTemp(title)), number, text, file.remoteName);
}

// Runs several times per download. Results 0 to 2 only move the state and keep the job identifier,
// by which the next report finds the asset; the end results fall through to the line that clears
// it.
void SGA_AssetLoader::OnAssetFileLoadedImplementation(
    const EVS_RecordT<const NET_RemoteFile*, MOS_Executable::Identifier>& record)
{
    SGA_AssetController* controller = StatesController();
    const NET_RemoteFile* file = record.Arg<0>();
    SGA_Asset* asset = controller && file ? controller->AssetController_GetAssetByFileJob(record.Arg<1>()) : nullptr;
    if (!asset) return;
    // Copied before any state change, because AssetLoader_SetState reads the progress, version,
    // local file and priority from the asset.
    asset->m_RemoteFile = *file;
    const NET_RemoteFile& remote = asset->m_RemoteFile;
    const char* method = "SGA_AssetLoader::OnAssetFileLoadedImplementation";
    const int32_t status = remote.loadResult;
    // Failed downloads: logged, reported under their problem code, and the asset corrupted.
    static constexpr struct
    {
        int32_t status;
        const char* logText;
        const char16_t* problem;
        int32_t code;
    } kFailures[] = {{4, "file download error, status: ", u"file download error", 3},
                     {6, "file not found, status: ", u"file not found", 4},
                     {7, "host lookup failed, status: ", u"host lookup failed", 5}};
    switch (status)
    {
    case 0:
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::requested);
        return;
    case 1:
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::connecting);
        return;
    case 2:
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::transferring);
        return;
    case 3:
        StatesLog(RTTI_Class::LOG_DEBUG, method, StatesFileText("file transferred from: ", remote, false));
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::transferred);
        break;
    case 5:
        StatesLog(RTTI_Class::LOG_WARN, method, StatesFileText("file canceled from: ", remote, false));
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::canceled);
        break;
    default:
    {
        const auto* failure = std::find_if(std::begin(kFailures), std::end(kFailures),
                                           [status](const auto& f) { return f.status == status; });
        // An unlisted result changes no state and leaves the job running.
        if (failure == std::end(kFailures)) return;
        StatesLog(RTTI_Class::LOG_ERROR, method, StatesFileText(failure->logText, remote, true));
        AssetLoader_ReportProblem(failure->problem, failure->code, remote);
        AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::corrupted);
        break;
    }
    }
    // Cleared only after the state change, since canceled and corrupted still use the identifier
    // to cancel the job on the loaders.
    asset->m_FileJob = Identifier();
}

void SGA_AssetLoader::OnAssetDataLoadedImplementation(
    const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
{
    SGA_AssetController* controller = StatesController();
    SGA_AssetData* job = record.Arg<1>();
    SGA_Asset* asset =
        controller && job ? controller->AssetController_GetAssetByDataJob(job->Executable_GetIdentifier()) : nullptr;
    if (!asset) return;
    const char* method = "SGA_AssetLoader::OnAssetDataLoadedImplementation";
    // If the asset has left the loading state, the result is dropped and only the job identifier
    // is cleared.
    if (asset->m_State.m_Value == SGA_Asset::ASSET_STATE::loading)
    {
        Text text("Asset: ");
        text += asset->m_FileName;
        switch (record.Arg<0>())
        {
        case SGA_AssetDataLoader::ADR_CANCELED:
            text += ", file data canceled: ";
            text += asset->m_RemoteFile.localFile.FileName_GetFullName();
            StatesLog(RTTI_Class::LOG_DEBUG, method, text);
            AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::canceled);
            break;
        case SGA_AssetDataLoader::ADR_LOADED:
            // The data is handed over before the state becomes loaded, so it is in place when the
            // pump fires ASSET_LOADED.
            asset->Asset_SetLoadData(job->AssetData_TakeLoadData());
            AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::loaded);
            break;
        case SGA_AssetDataLoader::ADR_CORRUPTED:
            ++asset->m_RetryCounter;
            // The counter was just raised, so failures 1 to 4 each lead to a new download and the
            // fifth is final. An asset without a remote name is never retried, as there is nothing
            // to download again.
            if (asset->m_RetryCounter < 5 && !asset->m_RemoteFile.remoteName.StringMemory_IsEmpty())
            {
                asset->m_DataJob = Identifier();
                // Back to created, then on with the reload flag, which makes the cache answer
                // count as not cached. The job identifier is already cleared, hence the early
                // return.
                AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::created);
                asset->m_RequestFlags |= SGA_Asset::REQUEST_RELOAD;
                AssetLoader_RequestFromCache(asset);
                return;
            }
            text += ", file data corrupted: ";
            text += asset->m_RemoteFile.localFile.FileName_GetFullName();
            StatesLog(RTTI_Class::LOG_ERROR, method, text);
            AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::corrupted);
            break;
        default:
            text += ", file data corrupted (unknown error): ";
            text += asset->m_RemoteFile.localFile.FileName_GetFullName();
            StatesLog(RTTI_Class::LOG_ERROR, method, text);
            AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::corrupted);
            break;
        }
    }
    asset->m_DataJob = Identifier();
}

void SGA_AssetLoader::OnApplicationSuspendResumeExitImplementation(
    const EVS_RecordT<OS_GlobalEvents::SUSPEND_EVENT_TYPE>& record)
{
    switch (static_cast<int32_t>(record.Arg<0>()))
    {
    case 0:
    case 2:
        // A time of 0 saves at once, even if the last save was less than 20 s ago.
        AssetLoader_SaveIndexes(0.0f);
        break;
    case 1:
        break;
    default:
        StatesLog(RTTI_Class::LOG_WARN, "SGA_AssetLoader::OnApplicationSuspendResumeExitImplementation",
                  Text("unhandled type!"));
        break;
    }
}
