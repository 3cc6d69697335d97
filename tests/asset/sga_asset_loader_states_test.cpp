// The asset loader's road of a request: preload wait, download cache, file loaders, data jobs,
// announcements, retries and the cache entries they leave, against a loopback web server.
#include "asset_test_world.h"

#include "asset/sga_asset_file_loader.h"
#include "platform/mos_file_threaded.h"
#include "support/net_test_servers.h"

#include <chrono>
#include <thread>

namespace
{
using StatesText = MOS_StringT<24, 1>;

// Records the AssetEvent values of one asset.
class StatesWatcher : public RTTI_Node
{
public:
    void Watch(SGA_Asset* asset)
    {
        EVS_Connect(asset->AssetEvent, asset, this, handler, &StatesWatcher::OnEvent);
    }
    void OnEvent(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record) { events.push_back(record.Arg<0>()); }

    std::vector<int32_t> events;
    EVS_HandlerTemplate<StatesWatcher> handler;
};

// The presence controller's side: records the problem reports and cache requests.
class StatesPresence : public RTTI_Node, public SGA_PresenceEvents
{
public:
    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    void Presence_RequestCache(int32_t version) override { cacheRequests.push_back(version); }
    void Presence_ReportProblem(const Text& title, int32_t number, const Text& text, const Text& address) override
    {
        reports.push_back(Narrow(title) + "|" + std::to_string(number) + "|" + Narrow(text) + "|" + Narrow(address));
    }

    std::vector<int32_t> cacheRequests;
    std::vector<std::string> reports;
};
} // namespace

class AssetLoaderStates : public AssetWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        SGA_AssetLoader::GetStaticAssetPathInternal() = StatesText(m_Server.url("/int/").c_str());
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.machinePowerClass = [] { return 0; };
        services.presenceController = &m_Presence;
        AssetWorld::SetUp();
        ASSERT_NE(Loader(), nullptr);
        Loader()->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_TEXTURE, StatesText(m_Server.url("/tex/").c_str()));
        AssetTestHoldData() = false;
    }
    void TearDown() override
    {
        AssetTestHoldData() = false;
        SGA_AssetLoader::GetStaticAssetPathInternal() = StatesText();
        AssetWorld::TearDown();
    }

    SGA_AssetLoader* Loader() { return m_Controller->AssetController_GetAssetLoader(); }
    void Ready() { Loader()->m_LoaderFlags |= SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE | SGA_AssetLoader::FLAG_VERSIONS_RECEIVED; }
    // A frame: the clock moves on, one beat of the file loaders and one of the pump.
    void Beat()
    {
        m_Clock.Advance(1.0 / 60.0);
        MOS_FileThreaded::GetInstance().Executor_Update(FLT_MAX);
        Loader()->RTTI_HeartBeatHandler(0, 0, 20, 0.0f, 0.0f);
        Loader()->RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f);
    }
    template <class F> bool PumpUntil(F done)
    {
        for (int i = 0; i < 3000; ++i)
        {
            Beat();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    SGA_Asset* Texture(const char16_t* name, uint32_t flags = 0, int32_t priority = 1)
    {
        return Request(SGA_Asset::KIND_TEXTURE, name, flags, priority);
    }
    bool Final(SGA_Asset* asset, StatesWatcher& watcher)
    {
        return PumpUntil([&] { return !watcher.events.empty(); });
    }
    size_t Downloads(const std::string& path)
    {
        size_t n = 0;
        for (const auto& r : m_Server.requests())
            if (r.target.substr(0, r.target.find('?')) == path) ++n;
        return n;
    }
    MOS_FileCache::File* CacheEntry(SGA_Asset* asset)
    {
        return Loader()->AssetLoader_GetFileCache()->FileCache_Find(OS_ToStd(asset->Asset_GetCacheName()));
    }
    bool Locked(SGA_Asset* asset)
    {
        MOS_FileCache::File* entry = CacheEntry(asset);
        return entry && (entry->m_LockFlags & (1u << MOS_FileCache::LF_PERMANENT));
    }
    bool LogHas(const std::string& text)
    {
        for (const std::string& line : m_Log.m_Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    nettest::LoopbackHttpServer m_Server;
    StatesPresence m_Presence;
};

TEST_F(AssetLoaderStates, RoadsEndInTheirAnnouncements)
{
    const struct
    {
        const char16_t* name;
        const char* body; // null: not found
        int32_t event;
        int32_t state;
        size_t downloads;
        bool cached;
        const char* line;
    } cases[] = {
        {u"ok.txt", "fine", SGA_Asset::ASSET_LOADED, SGA_Asset::ASSET_STATE::loaded, 1, true, nullptr},
        {u"gone.txt", nullptr, SGA_Asset::ASSET_CORRUPTED, SGA_Asset::ASSET_STATE::corrupted, 1, false,
         "file not found, status: 404"},
        // Data that stays corrupt: four further downloads, then corrupted.
        {u"bad.txt", "corrupt", SGA_Asset::ASSET_CORRUPTED, SGA_Asset::ASSET_STATE::corrupted, 5, false,
         "Asset: bad.txt, file data corrupted: "},
        {u"stop.txt", "cancel", SGA_Asset::ASSET_CANCELED, SGA_Asset::ASSET_STATE::canceled, 1, false, nullptr},
    };
    Ready();
    for (const auto& c : cases)
    {
        const std::string path = "/tex/dds/" + Narrow(StatesText(c.name));
        SCOPED_TRACE(path);
        if (c.body) m_Server.serveFile(path, c.body);
        SGA_Asset* asset = Texture(c.name);
        StatesWatcher watcher;
        watcher.Watch(asset);
        EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);
        ASSERT_TRUE(Final(asset, watcher)) << asset->m_State.m_Value << " requests " << m_Server.requests().size()
                                           << " url " << Narrow(asset->m_RemoteFile.remoteName) << " local "
                                           << Narrow(asset->m_RemoteFile.localFile.FileName_GetFullName());
        for (int i = 0; i < 5; ++i) Beat(); // nothing further is announced
        EXPECT_EQ(watcher.events, std::vector<int32_t>{c.event});
        EXPECT_EQ(asset->m_State.m_Value, c.state);
        EXPECT_EQ(Downloads(path), c.downloads);
        EXPECT_EQ(CacheEntry(asset) != nullptr, c.cached);
        EXPECT_EQ(asset->Asset_GetLoadData() != nullptr, c.event == SGA_Asset::ASSET_LOADED);
        EXPECT_FALSE(Locked(asset));
        if (c.line) EXPECT_TRUE(LogHas(c.line)) << c.line;
        EXPECT_EQ(asset->m_LoaderLink.Node_GetList(), nullptr); // announced assets leave the lists
    }
}

TEST_F(AssetLoaderStates, RequestsAgainReannounceOrReload)
{
    Ready();
    m_Server.serveFile("/tex/dds/again.txt", "fine");
    SGA_Asset* asset = Texture(u"again.txt");
    StatesWatcher watcher;
    watcher.Watch(asset);
    ASSERT_TRUE(Final(asset, watcher));

    // Again without reload: announced at the next pump, nothing downloaded.
    EXPECT_EQ(Texture(u"again.txt"), asset);
    EXPECT_EQ(watcher.events.size(), 1u);
    Loader()->RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f);
    EXPECT_EQ(watcher.events, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Downloads("/tex/dds/again.txt"), 1u);

    // With reload: named, looked up and downloaded again.
    Texture(u"again.txt", SGA_Asset::REQUEST_RELOAD);
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);
    ASSERT_TRUE(PumpUntil([&] { return watcher.events.size() == 3; }));
    EXPECT_EQ(Downloads("/tex/dds/again.txt"), 2u);
}

TEST_F(AssetLoaderStates, RequestsWaitForThePreloadFlags)
{
    m_Server.serveFile("/tex/dds/w.txt", "fine");
    SGA_Asset* waiting = Texture(u"w.txt");
    SGA_Asset* urgent = Texture(u"u1.txt", SGA_Asset::REQUEST_URGENT);
    SGA_Asset* urgent2 = Texture(u"u2.txt", SGA_Asset::REQUEST_URGENT_2);
    EXPECT_EQ(waiting->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_preloaded_assets);
    EXPECT_EQ(urgent->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);
    EXPECT_EQ(urgent2->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);

    // Versions alone do not end the wait; the shadow set-up file (not served here) ends its part
    // once its download failed.
    m_Presence.CacheEnd.Event_Fire(0, 0);
    m_Presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    EXPECT_TRUE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_VERSIONS_RECEIVED);
    ASSERT_TRUE(PumpUntil([&] { return Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE; }));
    StatesWatcher watcher;
    watcher.Watch(waiting);
    ASSERT_TRUE(Final(waiting, watcher));
    EXPECT_EQ(watcher.events, std::vector<int32_t>{0});
}

TEST_F(AssetLoaderStates, DownloadStatusesReportAndEnd)
{
    Ready();
    const struct
    {
        int32_t status;
        int32_t state;
        const char* level;
        const char* line;
        const char* report;
    } cases[] = {
        {4, SGA_Asset::ASSET_STATE::corrupted, "[ERROR]", "file download error, status: 500 Boom, file: ",
         "file download error|3|500 Boom|"},
        {5, SGA_Asset::ASSET_STATE::canceled, "[WARN]", "file canceled from: ", nullptr},
        {6, SGA_Asset::ASSET_STATE::corrupted, "[ERROR]", "file not found, status: 500 Boom, file: ",
         "file not found|4|500 Boom|"},
        {7, SGA_Asset::ASSET_STATE::corrupted, "[ERROR]", "host lookup failed, status: 500 Boom, file: ",
         "host lookup failed|5|500 Boom|"},
        {2, SGA_Asset::ASSET_STATE::transferring, nullptr, nullptr, nullptr},
    };
    uint64_t id = 7000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        m_Log.m_Lines.clear();
        m_Presence.reports.clear();
        SGA_Asset* asset = Texture(StatesText(("s" + std::to_string(c.status) + ".txt").c_str()).StringMemory_GetText(),
                                   SGA_Asset::REQUEST_URGENT);
        asset->m_FileJob.m_Value = ++id;
        NET_RemoteFile file(asset->m_RemoteFile);
        file.loadResult = c.status;
        file.httpStatus = 500;
        file.statusText = StatesText("Boom");
        Loader()->AssetLoader_GetFileLoaders()[0]->AssetFileLoaded.Event_Fire(&file, asset->m_FileJob);
        EXPECT_EQ(asset->m_State.m_Value, c.state);
        EXPECT_EQ(asset->m_FileJob.m_Value == id, c.line == nullptr); // ended jobs are forgotten
        if (c.line)
        {
            ASSERT_FALSE(m_Log.m_Lines.empty());
            EXPECT_NE(m_Log.m_Lines.back().find(c.level), std::string::npos) << m_Log.m_Lines.back();
            EXPECT_NE(m_Log.m_Lines.back().find(std::string("OnAssetFileLoadedImplementation() - ") + c.line),
                      std::string::npos)
                << m_Log.m_Lines.back();
        }
        if (c.report)
            EXPECT_EQ(m_Presence.reports,
                      std::vector<std::string>{c.report + Narrow(asset->m_RemoteFile.remoteName)});
        else
            EXPECT_TRUE(m_Presence.reports.empty());
    }
}

TEST_F(AssetLoaderStates, DataWaitsForReadinessAndThePauseWithItsEntryLocked)
{
    Ready();
    m_Server.serveFile("/tex/dds/held.txt", "fine");
    AssetTestHoldData() = true;
    SGA_Asset* asset = Texture(u"held.txt");
    StatesWatcher watcher;
    watcher.Watch(asset);
    ASSERT_TRUE(PumpUntil([&] { return asset->m_State.m_Value == SGA_Asset::ASSET_STATE::transferred; }));
    for (int i = 0; i < 5; ++i) Beat();
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::transferred);
    EXPECT_TRUE(Locked(asset)); // a completed download is stored and locked

    AssetTestHoldData() = false;
    Loader()->AssetLoader_SetDataLoadingPaused(true);
    for (int i = 0; i < 5; ++i) Beat();
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::transferred);
    Loader()->AssetLoader_SetDataLoadingPaused(false);
    ASSERT_TRUE(Final(asset, watcher));
    EXPECT_EQ(watcher.events, std::vector<int32_t>{0});
    EXPECT_FALSE(Locked(asset));
    EXPECT_NE(CacheEntry(asset), nullptr);
}

TEST_F(AssetLoaderStates, LateDataResultsOnlyClearTheJob)
{
    Ready();
    SGA_Asset* asset = Texture(u"late.txt", SGA_Asset::REQUEST_URGENT);
    SGA_AssetDataLoader* data = Loader()->AssetLoader_GetDataLoaders()[0];
    data->Executor_Pause();
    auto* job = new SGA_AssetData();
    ASSERT_TRUE(job->AssetData_Init(asset));
    asset->m_DataJob = data->Executor_ExecutableRun(job, 1, 1, 1, 0.0f);
    Loader()->AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::canceled);
    data->AssetDataLoaded.Event_Fire(SGA_AssetDataLoader::ADR_LOADED, job);
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::canceled);
    EXPECT_EQ(asset->Asset_GetLoadData(), nullptr);
    EXPECT_EQ(asset->m_DataJob, MOS_Executable::Identifier());
    data->Executor_Resume();
}
