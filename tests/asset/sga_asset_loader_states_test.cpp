// The asset loader's road of a request: preload wait, download cache, file loaders, data jobs,
// announcements, retries and the cache entries they leave, against a loopback web server.
#include "asset_test_world.h"

#include "application/src/application_main/sgb_web_requester.h"
#include "asset/kinds/sga_vis_file.h"
#include "asset/sga_asset_file_loader.h"
#include "data/jsn_json.h"
#include "net/net_transport_client_ipw_txt.h"
#include "platform/mos_file_threaded.h"
#include "presence/sgp_presence_controller.h"
#include "support/asset_host_stand_in.h"
#include "support/net_test_servers.h"
#include "support/role_stand_in.h"
#include "support/web_requests_stand_in.h"

#include <chrono>
#include <map>
#include <thread>

namespace
{
using StatesText = MOS_StringT<24, 1>;

// Records the AssetEvent values of one asset.
class StatesWatcher : public RTTI_Node
{
public:
    // Connects the asset's event to OnEvent. Events fired before this call are not recorded, so
    // the tests call it before the beat that could announce the asset.
    void Watch(SGA_Asset* asset)
    {
        EVS_Connect(asset->AssetEvent, asset, this, handler, &StatesWatcher::OnEvent);
    }
    // Keeps repeats and the order of arrival, so a test can check how often an asset was announced
    // as well as with which value.
    void OnEvent(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record) { events.push_back(record.Arg<0>()); }

    std::vector<int32_t> events;
    EVS_HandlerTemplate<StatesWatcher> handler;
};

// The presence controller's side: records the problem reports and cache requests.
// Installed while it lives.
class StatesPresence : public RTTI_Node, public TST_RoleStandIn<SGA_PresenceEvents>
{
public:
    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    void Presence_RequestCacheAssets(int32_t version) override { cacheRequests.push_back(version); }
    void Presence_SendCrashInfo(const Text& title, int32_t number, const Text& text,
                                const Text& address) override
    {
        // Joins the four parts with bars so that a test can compare one string, for example "file
        // not found|4|500 Boom|" followed by the remote name.
        reports.push_back(Narrow(title) + "|" + std::to_string(number) + "|" + Narrow(text) + "|" +
                          Narrow(address));
    }

    std::vector<int32_t> cacheRequests;
    std::vector<std::string> reports;
};
} // namespace

// Sets up a real loader whose remote folders point at the loopback server. Nothing moves by
// itself: the tests drive the heart-beats by hand through Beat and PumpUntil, or call a single
// rate when only that rate's work is wanted.
class AssetLoaderStates : public AssetWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.ok());
        // Must come before the base set-up, which already requests the shadow set-up file below
        // this path. Set later, that request would carry an address outside the loopback server.
        SGA_AssetLoader::GetStaticAssetPathInternal() = StatesText(m_Server.url("/int/").c_str());
        m_Host.machinePowerClass = [] { return 0; };
        AssetWorld::SetUp();
        ASSERT_NE(Loader(), nullptr);
        // Needs the loader, so it follows the base set-up. With this folder a texture named ok.txt
        // is fetched from /tex/dds/ok.txt, the path the tests serve and count.
        Loader()->AssetLoader_SetRemoteFolder(SGA_Asset::KIND_TEXTURE,
                                              StatesText(m_Server.url("/tex/").c_str()));
        AssetTestHoldData() = false;
    }
    void TearDown() override
    {
        // The hold switch outlives the fixture. It is cleared here as well as in SetUp, so a test
        // that stops at a failed ASSERT while holding data does not stall the tests after it.
        AssetTestHoldData() = false;
        // The path is static and names this fixture's server, which goes away with the fixture, so
        // it is emptied rather than left for the next user of the loader.
        SGA_AssetLoader::GetStaticAssetPathInternal() = StatesText();
        AssetWorld::TearDown();
    }

    // Asks the controller on each call instead of keeping a pointer. After a test deletes the
    // loader and adds another, this returns the new one.
    SGA_AssetLoader* Loader() { return m_Controller->AssetController_GetAssetLoader(); }
    // Sets by hand the two flags that plain requests wait for, so they start in wait_for_cache
    // instead of wait_for_preloaded_assets. The other flag bits stay as they are.
    void Ready()
    {
        Loader()->m_LoaderFlags |=
            SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE | SGA_AssetLoader::FLAG_VERSIONS_RECEIVED;
    }
    // A frame: the clock moves on, one beat of the file loaders and one of the pump.
    void Beat()
    {
        // Each beat is worth 1/60 s of the test clock, so 60 beats make one second however long
        // they really take. Only the rates 20 and 60 are driven here; the periodic index save
        // (rate 3) and the cache shrinking (rate 1) happen only where a test calls them.
        m_Clock.Advance(1.0 / 60.0);
        MOS_FileThreaded::GetInstance().Executor_Update(FLT_MAX);
        Loader()->RTTI_HeartBeatHandler(0, 0, 20, 0.0f, 0.0f);
        Loader()->RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f);
    }
    // Beats until the condition holds, testing it after each beat, so at least one beat runs even
    // if it held before. After 3000 beats, about 50 s of test clock and at least 3 s of real time,
    // it gives up with false. The 1 ms sleep gives the server and executor threads time to work.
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
    // Waits for the watcher's first event of whatever kind, failure and cancel included. A watcher
    // that already has events satisfies it after one beat, so a test waiting for a later
    // announcement has to compare the event count itself.
    bool Final(SGA_Asset* /*asset*/, StatesWatcher& watcher)
    {
        return PumpUntil([&] { return !watcher.events.empty(); });
    }
    // Counts the server's requests for a path with the query cut off, because cache busting may
    // append "?nocache=...". Without a query, find gives npos and the whole target is compared.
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
        // LF_PERMANENT is a bit number, not a mask, hence the shift. The result is false for an
        // unlocked entry and for a missing one alike, so a test that needs the entry to exist
        // checks CacheEntry too.
        return entry && (entry->m_LockFlags & (1u << MOS_FileCache::LF_PERMANENT));
    }
    // Searches all lines collected since the last clear. Tests that expect a line from one
    // particular step empty m_Lines before that step.
    bool LogHas(const std::string& text)
    {
        for (const std::string& line : m_Log.m_Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    nettest::LoopbackHttpServer m_Server;
    StatesPresence m_Presence;
    TST_AssetHost m_Host;
};

TEST_F(AssetLoaderStates, RoadsEndInTheirAnnouncements)
{
    const struct
    {
        const char16_t* name;
        const char* body; // null: not found
        int32_t event;
        int32_t state;
        // Requests seen by the server, the first one included: bad.txt needs 1 + 4 = 5, while a
        // missing file and a canceled one are not tried again.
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
        {u"stop.txt", "cancel", SGA_Asset::ASSET_CANCELED, SGA_Asset::ASSET_STATE::canceled, 1, false,
         nullptr},
    };
    Ready();
    for (const auto& c : cases)
    {
        const std::string path = "/tex/dds/" + Narrow(StatesText(c.name));
        SCOPED_TRACE(path);
        // A null body leaves the path unserved, and the server's 404 answer then produces the
        // "file not found" road.
        if (c.body) m_Server.serveFile(path, c.body);
        SGA_Asset* asset = Texture(c.name);
        StatesWatcher watcher;
        watcher.Watch(asset);
        // Holds straight after the request, before any beat: with the preload flags set, the
        // request goes directly to the cache look-up.
        EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);
        ASSERT_TRUE(Final(asset, watcher))
            << asset->m_State.m_Value << " requests " << m_Server.requests().size() << " url "
            << Narrow(asset->m_RemoteFile.remoteName) << " local "
            << Narrow(asset->m_RemoteFile.localFile.FileName_GetFullName());
        for (int i = 0; i < 5; ++i) Beat(); // nothing further is announced
        // Comparing the whole list proves that there was exactly one announcement. For bad.txt
        // this means the four retries pass without an event of their own.
        EXPECT_EQ(watcher.events, std::vector<int32_t>{c.event});
        EXPECT_EQ(asset->m_State.m_Value, c.state);
        EXPECT_EQ(Downloads(path), c.downloads);
        // Only the loaded file keeps its entry. Corrupt and canceled data must not stay in the
        // cache, or a later request could be answered from it.
        EXPECT_EQ(CacheEntry(asset) != nullptr, c.cached);
        EXPECT_EQ(asset->Asset_GetLoadData() != nullptr, c.event == SGA_Asset::ASSET_LOADED);
        EXPECT_FALSE(Locked(asset));
        if (c.line)
        {
            EXPECT_TRUE(LogHas(c.line)) << c.line;
        }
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
    // The repeated request fires nothing itself; the count is still the one from the first load.
    // The announcement comes with the next pump beat.
    EXPECT_EQ(watcher.events.size(), 1u);
    // Only the pump rate is driven, without the file loaders' beat, which shows that a loaded
    // asset is announced again without any transfer.
    Loader()->RTTI_HeartBeatHandler(0, 0, 60, 0.0f, 0.0f);
    EXPECT_EQ(watcher.events, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Downloads("/tex/dds/again.txt"), 1u);

    // With reload: named, looked up and downloaded again.
    Texture(u"again.txt", SGA_Asset::REQUEST_RELOAD);
    // REQUEST_RELOAD sends a finished asset back to the start of the road, where the plain repeat
    // above left it loaded. The watcher still holds the two earlier events, so the next wait is
    // for a third.
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);
    ASSERT_TRUE(PumpUntil([&] { return watcher.events.size() == 3; }));
    EXPECT_EQ(Downloads("/tex/dds/again.txt"), 2u);
}

TEST_F(AssetLoaderStates, RequestsWaitForThePreloadFlags)
{
    m_Server.serveFile("/tex/dds/w.txt", "fine");
    // Ready is not called here, so neither preload flag is set. The plain request has to wait,
    // while both urgent flags let a request pass straight to the cache look-up.
    SGA_Asset* waiting = Texture(u"w.txt");
    SGA_Asset* urgent = Texture(u"u1.txt", SGA_Asset::REQUEST_URGENT);
    SGA_Asset* urgent2 = Texture(u"u2.txt", SGA_Asset::REQUEST_URGENT_2);
    EXPECT_EQ(waiting->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_preloaded_assets);
    EXPECT_EQ(urgent->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);
    EXPECT_EQ(urgent2->m_State.m_Value, SGA_Asset::ASSET_STATE::wait_for_cache);

    // Versions alone do not end the wait; the shadow set-up file (not served here) ends its part
    // once its download failed.
    m_Presence.CacheEnd.Event_Fire(0, 0);
    // The end of another data type, 0 in the line before, is not enough; the flag is set by the
    // end of the asset type.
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
        {4, SGA_Asset::ASSET_STATE::corrupted, "[ERROR]",
         "file download error, status: 500 Boom, file: ", "file download error|3|500 Boom|"},
        {5, SGA_Asset::ASSET_STATE::canceled, "[WARN]", "file canceled from: ", nullptr},
        {6, SGA_Asset::ASSET_STATE::corrupted, "[ERROR]",
         "file not found, status: 500 Boom, file: ", "file not found|4|500 Boom|"},
        {7, SGA_Asset::ASSET_STATE::corrupted, "[ERROR]",
         "host lookup failed, status: 500 Boom, file: ", "host lookup failed|5|500 Boom|"},
        {2, SGA_Asset::ASSET_STATE::transferring, nullptr, nullptr, nullptr},
    };
    // Each case takes the next number, 7001 to 7005, so the later comparison can tell a job that
    // was kept from one that was forgotten.
    uint64_t id = 7000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        m_Log.m_Lines.clear();
        m_Presence.reports.clear();
        SGA_Asset* asset =
            Texture(StatesText(("s" + std::to_string(c.status) + ".txt").c_str()).StringMemory_GetText(),
                    SGA_Asset::REQUEST_URGENT);
        // No beat runs in this test, so no real download is under way. The asset is given an
        // invented job number, and the same number is passed with the event below.
        asset->m_FileJob.m_Value = ++id;
        // A copy of the asset's own remote file stands for what a file loader would hand back;
        // only the result and the server's answer are changed. Status 500 and "Boom" come out
        // joined as "500 Boom" in the log and in the report.
        NET_RemoteFile file(asset->m_RemoteFile);
        file.loadResult = c.status;
        file.httpStatus = 500;
        file.statusText = StatesText("Boom");
        // Fires the finished event of the first file loader by hand, which runs the loader's
        // handler at once and without a thread. The checks below can therefore follow without a
        // wait.
        Loader()->AssetLoader_GetFileLoaders()[0]->AssetFileLoaded.Event_Fire(&file, asset->m_FileJob);
        EXPECT_EQ(asset->m_State.m_Value, c.state);
        // Status 2 is the only case without a log line and the only one that goes on: its state is
        // transferring and its job number must survive. The four others end the job.
        EXPECT_EQ(asset->m_FileJob.m_Value == id, c.line == nullptr); // ended jobs are forgotten
        if (c.line)
        {
            ASSERT_FALSE(m_Log.m_Lines.empty());
            EXPECT_NE(m_Log.m_Lines.back().find(c.level), std::string::npos) << m_Log.m_Lines.back();
            EXPECT_NE(m_Log.m_Lines.back().find(std::string("OnAssetFileLoadedImplementation() - ") + c.line),
                      std::string::npos)
                << m_Log.m_Lines.back();
        }
        // Errors are reported to the presence side with the remote name at the end. A cancel is
        // logged as a warning but not reported, and the running status does neither.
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
    // Lets the download finish but keeps the data from loading, so the asset stays in transferred
    // and the lock on its cache entry can be observed.
    AssetTestHoldData() = true;
    SGA_Asset* asset = Texture(u"held.txt");
    StatesWatcher watcher;
    watcher.Watch(asset);
    ASSERT_TRUE(PumpUntil([&] { return asset->m_State.m_Value == SGA_Asset::ASSET_STATE::transferred; }));
    for (int i = 0; i < 5; ++i) Beat();
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::transferred);
    EXPECT_TRUE(Locked(asset)); // a completed download is stored and locked

    AssetTestHoldData() = false;
    // No beat runs between lifting the hold and this pause, so the data cannot start in between.
    // The five beats that follow therefore test the pause alone.
    Loader()->AssetLoader_SetDataLoadingPaused(true);
    for (int i = 0; i < 5; ++i) Beat();
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::transferred);
    Loader()->AssetLoader_SetDataLoadingPaused(false);
    ASSERT_TRUE(Final(asset, watcher));
    EXPECT_EQ(watcher.events, std::vector<int32_t>{0});
    // The lock covers only the time between the download and the end of the data load. Afterwards
    // the entry stays in the cache, but unlocked.
    EXPECT_FALSE(Locked(asset));
    EXPECT_NE(CacheEntry(asset), nullptr);
}

TEST_F(AssetLoaderStates, LateDataResultsOnlyClearTheJob)
{
    Ready();
    SGA_Asset* asset = Texture(u"late.txt", SGA_Asset::REQUEST_URGENT);
    SGA_AssetDataLoader* data = Loader()->AssetLoader_GetDataLoaders()[0];
    // The paused executor keeps the job queued, so the only result that arrives is the one fired
    // by hand below.
    data->Executor_Pause();
    auto* job = new SGA_AssetData();
    ASSERT_TRUE(job->AssetData_Init(asset));
    asset->m_DataJob = data->Executor_ExecutableRun(job, 1, 1, 1, 0.0f);
    // The asset is canceled while its data job is still known. The result that follows reports
    // success, yet it must neither turn the state back to loaded nor hand over data; only the job
    // identifier is reset.
    Loader()->AssetLoader_SetState(asset, SGA_Asset::ASSET_STATE::canceled);
    data->AssetDataLoaded.Event_Fire(SGA_AssetDataLoader::ADR_LOADED, job);
    EXPECT_EQ(asset->m_State.m_Value, SGA_Asset::ASSET_STATE::canceled);
    EXPECT_EQ(asset->Asset_GetLoadData(), nullptr);
    EXPECT_EQ(asset->m_DataJob, MOS_Executable::Identifier());
    data->Executor_Resume();
}

namespace
{
bool StatesFileExists(const StatesText& name)
{
    return MOS_FileName(name).FileName_ExistsInFileSystem(0);
}

StatesText StatesCacheFile(const char* name)
{
    // The name is appended without a separator, so the cache folder's text has to bring its own.
    StatesText text(SGA_AssetLoader::AssetLoader_GetCacheFolder());
    text += name;
    return text;
}

void StatesDelete(const StatesText& name)
{
    MOS_FileBase::File_Delete(MOS_FileName(name), true);
}

// Counts this process's threads by name through Linux's /proc. Where that folder cannot be opened,
// the error code keeps it from throwing and the count is 0. A thread that ends during the walk
// leaves an empty name and is not counted.
int StatesExecutorThreads()
{
    int n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // A prefix test: rfind with position 0 can match only at the start. The system keeps 15
        // characters, so "SGA_AssetLoader::AssetDataLoader" reads "SGA_AssetLoader", which still
        // begins with these 13.
        if (name.rfind("SGA_AssetLoad", 0) == 0) ++n; // the loader's executors, cut to the system's length
    }
    return n;
}
} // namespace

TEST_F(AssetLoaderStates, SetUpBuildsExecutorsByPowerClassAndSwitches)
{
    SGA_AssetLoader* loader = Loader();
    // The heart-beat registration, in its order.
    std::vector<int32_t> rates;
    for (auto* n = m_Beat.HeartBeat_GetPending(RTTI_HeartBeat::MODE_LATEST).ListDLL_GetFirst(); n;
         n = n->Node_GetNext())
        if (n->Node_GetItem()->m_Node.Get() == loader) rates.push_back(n->Node_GetItem()->m_Rate);
    // The list is compared in order, not as a set. Other tests depend on these rates: Beat sends
    // 20 and 60, the index test 3 and the budget test 1.
    EXPECT_EQ(rates, (std::vector<int32_t>{20, 60, 10, 15, 1, 3}));
    EXPECT_EQ(Narrow(loader->AssetLoader_GetPictureModifier()->Executor_GetName()),
              "SGA_AssetLoader::AssetPictureModifier");
    EXPECT_EQ(Narrow(loader->AssetLoader_GetFaceExecutor()->Executor_GetName()),
              "SGA_AssetLoader::AssetFaceExecutor");
    EXPECT_EQ(Narrow(loader->AssetLoader_GetFileCache()->Executor_GetName()),
              "SGA_AssetLoader::AssetFileCache");

    const struct
    {
        int power;
        const char* switches; // name or name=value, blank separated
        // Power classes 0, 1 and 2 give 4, 6 and 8 data loaders, and class 5 stays at 8. The
        // thread switch overrides this: class 2 would give 8, but one loader with no threads is
        // left.
        size_t dataLoaders;
        int32_t dataThreads;
        uint64_t budgetMiB;
        // The usual value is 1. -nocryptedcachefilenames takes that bit away, giving 0, and
        // -ignorefilemanipulations adds the second bit, giving 3.
        uint32_t cacheFlags;
    } cases[] = {
        {0, "", 4, 1, 1024, 1},
        {1, "-filecachesize=200", 6, 1, 200, 1},
        {2, "-nocryptedcachefilenames", 8, 1, 1024, 0},
        {5, "-ignorefilemanipulations", 8, 1, 1024, 3},
        {2, "-disable_file_loader_threads", 1, 0, 1024, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.switches);
        // Each case starts with an empty command line, so a switch from one case does not reach
        // the next.
        OS_CommandLine line;
        std::string all(c.switches);
        // Splits at blanks and moves the position itself at the end of the body.
        // "-filecachesize=200" becomes the name "-filecachesize" with the value "200"; a switch
        // without "=" gets an empty value, and an empty text adds nothing.
        for (size_t at = 0; at < all.size();)
        {
            size_t end = all.find(' ', at);
            const std::string token = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const size_t eq = token.find('=');
            line.CommandLine_AddParameter(
                MOS_StringTemp(StatesText(token.substr(0, eq).c_str())),
                MOS_StringTemp(StatesText(eq == std::string::npos ? "" : token.substr(eq + 1).c_str())));
            at = end == std::string::npos ? all.size() : end + 1;
        }
        SGA_GetAssetServices().commandLine = &line;
        const int power = c.power;
        m_Host.machinePowerClass = [power] { return power; };
        // Runs on a loader that already has executors from its set-up. The exact counts below show
        // that the old ones are replaced, not added to.
        loader->AssetLoader_CreateExecutors();
        ASSERT_EQ(loader->AssetLoader_GetDataLoaders().size(), c.dataLoaders);
        for (SGA_AssetDataLoader* data : loader->AssetLoader_GetDataLoaders())
        {
            EXPECT_EQ(data->Executor_GetMaximumThreads(), c.dataThreads);
            EXPECT_EQ(Narrow(data->Executor_GetName()), "SGA_AssetLoader::AssetDataLoader");
        }
        // Six file loaders of one thread each, whatever the power class, and also with
        // -disable_file_loader_threads, which in this table changes only the data loaders.
        ASSERT_EQ(loader->AssetLoader_GetFileLoaders().size(), 6u);
        for (SGA_AssetFileLoader* file : loader->AssetLoader_GetFileLoaders())
        {
            EXPECT_EQ(file->Executor_GetMaximumThreads(), 1);
            EXPECT_EQ(Narrow(file->Executor_GetName()), "SGA_AssetLoader::AssetFileLoader");
        }
        // The shift turns MiB into bytes: 200 << 20 is 209715200.
        EXPECT_EQ(loader->AssetLoader_GetFileCache()->FileCache_GetBudget(), c.budgetMiB << 20);
        EXPECT_EQ(loader->AssetLoader_GetFileCache()->FileCache_GetFlags(), c.cacheFlags);
        SGA_GetAssetServices().commandLine = &m_CommandLine;
    }
}

TEST_F(AssetLoaderStates, FoldersAndReadableCopiesOfTheIndexes)
{
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-contentcreation"), MOS_StringTemp());
    // Runs the folder set-up once more, because the switch was not yet on the command line when
    // the fixture made the loader.
    Loader()->AssetLoader_SetUpFolders();
    for (const char* folder :
         {"animation", "visual", "avatar", "file", "face", "smiley", "poke", "texture", "sound", "temp"})
        EXPECT_TRUE(CacheTestFolderExists(Narrow(StatesCacheFile(folder)))) << folder;

    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-dumpcachefiles"), MOS_StringTemp());
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-dumpversionfiles"), MOS_StringTemp());
    DAB_Node* loader = Loader();
    // The readable copies are looked for once the loader is deleted, so both dump switches have to
    // be on the command line before this call.
    m_Factory.Factory_DeleteNode(&loader, 0, 1);
    for (const char* file :
         {"filecache.qxc.json", "fileversion-server.qxc.json", "fileversion-client.qxc.json"})
        EXPECT_TRUE(StatesFileExists(StatesCacheFile(file))) << file;
}

TEST_F(AssetLoaderStates, TheTeardownLeavesNoExecutorThread)
{
    Ready();
    // Taken after the set-up but before the first beat. The higher count after a finished load
    // shows that the executors start threads when work arrives, so this is the level the teardown
    // must return to.
    const int before = StatesExecutorThreads();
    m_Server.serveFile("/tex/dds/t.txt", "fine");
    SGA_Asset* asset = Texture(u"t.txt");
    StatesWatcher watcher;
    watcher.Watch(asset);
    ASSERT_TRUE(Final(asset, watcher));
    EXPECT_GT(StatesExecutorThreads(), before);
    DAB_Node* loader = Loader();
    m_Factory.Factory_DeleteNode(&loader, 0, 1);
    // An ended thread leaves the process's task list a moment after it was joined.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (StatesExecutorThreads() != before && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(StatesExecutorThreads(), before);
}

// The set-up's conversion and modification jobs, started by the versions' end, go with the
// loader: a loader made later adds its own, and its waiting requests are not held up by jobs on
// the reference assets of a loader that is gone.
TEST_F(AssetLoaderStates, TheLoadersConverterAndModifierJobsEndWithIt)
{
    SGA_AnimationConverter* converter = SGA_AnimationConverter::GetInstance();
    SGA_SkeletonModifier* modifier = SGA_SkeletonModifier::GetInstance();
    // Two jobs each were added by the fixture's set-up. Converter and modifier are single
    // instances that outlive the loader, which is why its jobs have to be removed from them when
    // it goes.
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_NEW), 2);
    EXPECT_EQ(modifier->SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_NEW), 2);
    m_Presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
    EXPECT_TRUE(converter->AnimationConverter_IsBusy());
    EXPECT_TRUE(modifier->SkeletonModifier_IsBusy());

    DAB_Node* loader = Loader();
    m_Factory.Factory_DeleteNode(&loader, 0, 1);
    // Checks each of the four job lists, not just the new one, since the started jobs may have
    // moved on to another list.
    for (int32_t list = 0; list < 4; ++list)
    {
        SCOPED_TRACE(list);
        EXPECT_EQ(converter->AnimationConverter_GetCount(list), 0);
        EXPECT_EQ(modifier->SkeletonModifier_GetCount(list), 0);
    }

    // A new loader of the same controller (set up as the controller's start does) adds its own.
    Add(m_Controller, u"SGA_AssetLoader", u"assetloader");
    ASSERT_NE(Loader(), nullptr);
    Loader()->AssetLoader_SetUp();
    // Exactly two again. Jobs left over from the deleted loader would make the count higher.
    EXPECT_EQ(converter->AnimationConverter_GetCount(SGA_AnimationConverter::LIST_NEW), 2);
    EXPECT_EQ(modifier->SkeletonModifier_GetCount(SGA_SkeletonModifier::LIST_NEW), 2);
}

TEST_F(AssetLoaderStates, IndexesAreSavedEveryTwentySecondsAndOnSuspendAndExit)
{
    const StatesText index = StatesCacheFile("filecache.qxc");
    const StatesText server = StatesCacheFile("fileversion-server.qxc");
    const auto fresh = [&]
    {
        StatesDelete(index);
        StatesDelete(server);
    };
    // True only if both index files exist. Deleting them with fresh before each step makes their
    // return proof of a save in that step.
    const auto saved = [&] { return StatesFileExists(index) && StatesFileExists(server); };
    fresh();
    m_Clock.SetSeconds(5.0);
    Loader()->RTTI_HeartBeatHandler(0, 0, 3, 0.0f, 0.0f);
    EXPECT_FALSE(saved()); // under 20 s since the set-up
    m_Clock.SetSeconds(21.0);
    Loader()->RTTI_HeartBeatHandler(0, 0, 3, 0.0f, 0.0f);
    EXPECT_TRUE(saved());
    fresh();
    // Nine seconds after the save at 21, so nothing is due. The interval counts from the last save
    // and not in fixed steps of the clock.
    m_Clock.SetSeconds(30.0);
    Loader()->RTTI_HeartBeatHandler(0, 0, 3, 0.0f, 0.0f);
    EXPECT_FALSE(saved());

    OS_GlobalEvents* events = OS_GlobalEvents::GetInstance();
    // The clock still stands at 30, nine seconds after the last periodic save, so this save does
    // not wait for the interval. Type 1 below writes nothing, and type 2 writes again at the same
    // clock time.
    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::SUSPEND_EVENT_TYPE(0));
    EXPECT_TRUE(saved());
    fresh();
    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::SUSPEND_EVENT_TYPE(1));
    EXPECT_FALSE(saved());
    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::SUSPEND_EVENT_TYPE(2));
    EXPECT_TRUE(saved()); // twice within 20 s
    m_Log.m_Lines.clear();
    events->ApplicationSuspendResumeExit.Event_Fire(OS_GlobalEvents::SUSPEND_EVENT_TYPE(7));
    EXPECT_TRUE(
        LogHas("[WARN]  SGA_AssetLoader::OnApplicationSuspendResumeExitImplementation() - unhandled type!"));
}

TEST_F(AssetLoaderStates, ACacheOverItsBudgetShrinks)
{
    // A budget of 0 makes even the four bytes of "fine" too much. The switch is read when the
    // executors are created, so they are made anew after it is added.
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-filecachesize"), MOS_StringTemp(u"0"));
    Loader()->AssetLoader_CreateExecutors();
    Ready();
    m_Server.serveFile("/tex/dds/big.txt", "fine");
    SGA_Asset* asset = Texture(u"big.txt");
    StatesWatcher watcher;
    watcher.Watch(asset);
    ASSERT_TRUE(Final(asset, watcher));
    // Storing a file does not enforce the budget: the entry is still there after the load and goes
    // only with the beat of rate 1.
    ASSERT_NE(CacheEntry(asset), nullptr);
    struct Counter : RTTI_Node
    {
        void On(const EVS_RecordT<>&) { ++count; }
        int count = 0;
        EVS_HandlerTemplate<Counter> handler;
    } counter;
    EVS_Connect(Loader()->FileCacheMemoryGetsAdjusted, Loader(), &counter, counter.handler, &Counter::On);
    Loader()->RTTI_HeartBeatHandler(0, 0, 1, 0.0f, 0.0f);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(CacheEntry(asset), nullptr);
    Loader()->RTTI_HeartBeatHandler(0, 0, 1, 0.0f, 0.0f);
    EXPECT_EQ(counter.count, 1); // within its budget now
}

TEST_F(AssetLoaderStates, CachedFilesOlderThanTheServerVersionAreFetchedAgain)
{
    Ready();
    m_Server.serveFile("/tex/dds/v.txt", "fine");
    SGA_Asset* asset = Texture(u"v.txt");
    StatesWatcher watcher;
    watcher.Watch(asset);
    ASSERT_TRUE(Final(asset, watcher));
    EXPECT_EQ(Downloads("/tex/dds/v.txt"), 1u);

    // A newer server version: the next request of a fresh asset object downloads again.
    Loader()->OnAssetCacheDataImplementation(StatesText("v.txt"), 0, 0, 4);
    // Deletes the asset object and requests the name anew, because a request on the old object
    // would only be announced again, as RequestsAgainReannounceOrReload shows. The captured
    // pointer is replaced, and a new watcher is used since the first one was connected to the
    // deleted asset.
    const auto again = [&](size_t downloads)
    {
        DAB_Node* node = asset;
        m_Factory.Factory_DeleteNode(&node, 0, 1);
        asset = Texture(u"v.txt");
        StatesWatcher w;
        w.Watch(asset);
        ASSERT_TRUE(Final(asset, w));
        EXPECT_EQ(Downloads("/tex/dds/v.txt"), downloads);
    };
    // Server version 4 makes the cached file too old, so it is fetched a second time. The next
    // round finds the versions equal and is served from the cache.
    again(2);
    again(2); // the client version caught up
    Loader()->OnAssetCacheDataImplementation(StatesText("v.txt"), 0, 0, 9);
    // Version 9 is newer again, but with this switch the cached file is accepted and the count
    // stays at 2. The executors are created again so that the switch is read.
    m_CommandLine.CommandLine_AddParameter(MOS_StringTemp(u"-ignorefilemanipulations"), MOS_StringTemp());
    Loader()->AssetLoader_CreateExecutors();
    again(2);
    // Textures with a version bust caches by it; flag 4 turns that off.
    for (const auto& r : m_Server.requests())
        if (r.target.rfind("/tex/dds/v.txt", 0) == 0 && r.target.find("nocache=") != std::string::npos)
            return;
    ADD_FAILURE() << "no version cache-busting";
}

TEST_F(AssetLoaderStates, FilesBustCachesByTimeAndFlagFourTurnsItOff)
{
    Ready();
    m_Server.serveFile("/int/f1.txt", "fine");
    m_Server.serveFile("/int/f2.txt", "fine");
    for (const auto& [name, flags] :
         {std::pair{u"f1.txt", 0u}, std::pair{u"f2.txt", uint32_t(SGA_Asset::REQUEST_NO_CACHE_BUSTING)}})
    {
        SGA_Asset* asset = Request(SGA_Asset::KIND_FILE, name, flags);
        // Compares by the order of the state values, so it also ends for states numbered above
        // transferred. Only the request targets matter here, not whether the data loads.
        ASSERT_TRUE(PumpUntil([&] { return asset->m_State.m_Value >= SGA_Asset::ASSET_STATE::transferred; }));
    }
    std::map<std::string, std::string> targets;
    // Keyed by the path without its query; the value is the full target, and a later request for
    // the same path replaces an earlier one. A path never asked for reads as an empty text below,
    // which fails both checks.
    for (const auto& r : m_Server.requests()) targets[r.target.substr(0, r.target.find('?'))] = r.target;
    EXPECT_NE(targets["/int/f1.txt"].find("?nocache="), std::string::npos) << targets["/int/f1.txt"];
    EXPECT_EQ(targets["/int/f2.txt"], "/int/f2.txt");
}

TEST_F(AssetLoaderStates, ServerVersionsAreAskedAboveTheHighestKnownAndEndTheWait)
{
    std::vector<int32_t> webRequests;
    TST_WebRequests web;
    web.requestConfigCache = [&](int32_t version) { webRequests.push_back(version); };
    // The highest version counts, not the first or the number of files: with 3 and 9 known, both
    // kinds of request below carry 9.
    Loader()->OnAssetCacheDataImplementation(StatesText("a.png"), 0, 0, 3);
    Loader()->OnAssetCacheDataImplementation(StatesText("b.png"), 0, 0, 9);
    // Set first so that the check after the request proves that asking clears the flag and starts
    // the wait again.
    Loader()->m_LoaderFlags |= SGA_AssetLoader::FLAG_VERSIONS_RECEIVED;
    Loader()->AssetLoader_RequestServerVersions(false);
    EXPECT_EQ(webRequests, std::vector<int32_t>{9});
    EXPECT_FALSE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_VERSIONS_RECEIVED);
    Loader()->AssetLoader_RequestServerVersionsByPresence();
    EXPECT_EQ(m_Presence.cacheRequests, std::vector<int32_t>{9});
    EXPECT_EQ(webRequests.size(), 1u);

    // Only the end of the asset transfer ends the wait.
    for (int32_t type : {0, 1, 2})
    {
        m_Presence.CacheEnd.Event_Fire(type, 4);
        EXPECT_FALSE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_VERSIONS_RECEIVED) << type;
    }
    m_Presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 4);
    EXPECT_TRUE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_VERSIONS_RECEIVED);
}

TEST_F(AssetLoaderStates, TheWebApiAnswerOrItsFailureEndsTheWaitThroughThePresenceController)
{
    SGP_PresenceController presence(&NET_Transport_Client_IPW_Txt::Transport_Create);
    SGB_WebRequester requester;
    // Joins the requester's two results to the controller's handlers by hand, so firing them takes
    // the way from the web answer through the controller to the loader.
    EVS_Connect(requester.CacheAssetDataReceived, &requester, &presence,
                presence.m_CacheAssetDataReceivedHandler,
                &SGP_PresenceController::OnCacheAssetDataReceivedImplementation);
    EVS_Connect(requester.CacheAssetDataFailed, &requester, &presence, presence.m_CacheAssetDataFailedHandler,
                &SGP_PresenceController::OnCacheAssetDataFailedImplementation);
    // Clears the received flag, so that finding it set after the answer means something. The same
    // is done before each of the two later endings.
    Loader()->AssetLoader_RequestServerVersions(false);

    JSN_Json json;
    // The list mixes in a bare number, which has to be passed over without losing the entries
    // behind it. Versions are texts: the leading blank in " 12" is skipped, and z.png arrives
    // although it has no "T".
    ASSERT_TRUE(json.Json_ReadFromString(JSN_View(u"{\"a\":[{\"N\":\"x.png\",\"T\":\"0\",\"V\":\" 12\"},7,"
                                                  u"{\"N\":\"y.png\",\"C\":\"0\",\"T\":\"1\",\"V\":\"-3x\"},"
                                                  u"{\"N\":\"z.png\",\"V\":\"5\"}]}"),
                                         0));
    const JSN_Array* array = json.Section_LookupArray(JSN_View(u"a"), 0);
    ASSERT_NE(array, nullptr);
    requester.CacheAssetDataReceived.Event_Fire(3u, array);
    EXPECT_TRUE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_VERSIONS_RECEIVED);
    EXPECT_EQ(Loader()->AssetLoader_GetFileVersion(MOS_FileName("x.png")), 12);
    EXPECT_EQ(Loader()->AssetLoader_GetFileVersion(MOS_FileName("y.png")),
              -3); // the minus honoured, "x" ends it
    EXPECT_EQ(Loader()->AssetLoader_GetFileVersion(MOS_FileName("z.png")), 5);

    Loader()->AssetLoader_RequestServerVersions(false);
    requester.CacheAssetDataFailed.Event_Fire(StatesText("timeout"));
    EXPECT_TRUE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_VERSIONS_RECEIVED);
    Loader()->AssetLoader_RequestServerVersions(false);
    // An answer without entries and with a null list must also end the wait, or requests would
    // stay in wait_for_preloaded_assets.
    requester.CacheAssetDataReceived.Event_Fire(0u, nullptr);
    EXPECT_TRUE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_VERSIONS_RECEIVED);
}

TEST_F(AssetLoaderStates, TheShadowSetUpFileIsRequestedAndEndsItsWaitLoadedOrNot)
{
    // The file was requested during the fixture's set-up, and no beat has run yet, so the request
    // can be examined before its download fails.
    SGA_File* file = Loader()->AssetLoader_GetShadowSetupFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->m_RequestFlags, 33u);
    EXPECT_EQ(file->m_RemoteFile.priority, 5);
    EXPECT_EQ(Narrow(file->m_RemoteFile.remoteName), m_Server.url("/int/files/shadow-setup.des"));
    EXPECT_EQ(Narrow(file->m_FileName), "shadow-setup.des");
    EXPECT_FALSE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE);
    ASSERT_TRUE(PumpUntil([&] { return Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE; }));
    EXPECT_TRUE(
        LogHas("[ERROR] SGA_AssetLoader::OnShadowConfigFileEventImplementation() - shadow-setup file could "
               "not be downloaded: " +
               m_Server.url("/int/files/shadow-setup.des")));
    // The loader lets go of the file once its result is handled. The second half of the test
    // therefore has to request it again to get a file to work with.
    EXPECT_EQ(Loader()->AssetLoader_GetShadowSetupFile(), nullptr);

    // A loaded file fills the list once; a second file is ignored.
    const auto write = [&](const char* name, const std::string& text)
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // completely written before its name is returned.
        std::ofstream(m_Folder / name, std::ios::binary) << text;
        return MOS_FileName(StatesText((m_Folder / name).string().c_str()));
    };
    // The names are read as n0, n1 and so on until one is missing. With n2 absent, reading stops
    // there and "lost" is not taken, hence the expected count of 2.
    const MOS_FileName first =
        write("shadow1.des", "[noshadowcaster]\n{\nn0 = \"tree\"\nn1 = \"fence\"\nn3 = \"lost\"\n}\n");
    const MOS_FileName second = write("shadow2.des", "[noshadowcaster]\n{\nn0 = \"other\"\n}\n");
    const MOS_FileName none = write("shadow3.des", "[other]\n{\nn0 = \"x\"\n}\n");
    Loader()->AssetLoader_RequestShadowSetup();
    file = Loader()->AssetLoader_GetShadowSetupFile();
    ASSERT_NE(file, nullptr);
    if (!SGA_VisFile::VisFile_GetNoShadowCasters()) // filled once per process
    {
        // A file without the noshadowcaster section gives 0 and leaves the list unset, so a later
        // file can still fill it.
        EXPECT_EQ(SGA_VisFile::VisFile_LoadNoShadowCasters(none), 0);
        EXPECT_EQ(SGA_VisFile::VisFile_GetNoShadowCasters(), nullptr);
        // Stands in for a finished download: the local name is pointed at the written file, and
        // the loaded event is fired by hand.
        file->m_RemoteFile.localFile = first;
        file->AssetEvent.Event_Fire(SGA_Asset::ASSET_LOADED);
        EXPECT_TRUE(Loader()->m_LoaderFlags & SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE);
    }
    const SGA_VisFile::NameList* list = SGA_VisFile::VisFile_GetNoShadowCasters();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(Narrow((*list)[1]), "fence");
    // Returns 1 although nothing is read from the second file: the list is the same object and
    // still begins with "tree", not "other".
    EXPECT_EQ(SGA_VisFile::VisFile_LoadNoShadowCasters(second), 1);
    EXPECT_EQ(SGA_VisFile::VisFile_GetNoShadowCasters(), list);
    EXPECT_EQ(Narrow((*list)[0]), "tree");
}

TEST_F(AssetLoaderStates, AnnouncedHostsArePlainHostNamesOrDropped)
{
    const struct
    {
        const char* kind;
        const char* host;
        // Nonzero replaces the kind's hosts instead of adding to them, but only when the
        // announcement is usable: the rows with an empty host, an empty kind or an unknown kind
        // ask for it, and both animation hosts remain.
        int32_t clear;
        // The rows build on each other, so their order matters: one host, then two, unchanged
        // through the dropped and ignored rows, and one again after the last row clears the list.
        size_t animationHosts; // afterwards
        bool dropped;
    } cases[] = {
        {"animation", "cdn.example.org", 1, 1, false},
        {"animation", "cdn-2.example.org:8080", 0, 2, false},
        {"animation", "evil.example/x?y", 0, 2, true},
        {"animation", "a@b", 0, 2, true},
        {"animation", "host:", 0, 2, true},
        {"animation", ":80", 0, 2, true},
        {"animation", "h:8x", 0, 2, true},
        {"animation", "", 1, 2, false},        // no host: nothing
        {"", "x.example.org", 1, 2, false},    // no kind: nothing
        {"sky", "x.example.org", 1, 2, false}, // not a host kind
        {"animation", "only.example.org", 1, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.host);
        m_Log.m_Lines.clear();
        const StatesText kind(c.kind), host(c.host);
        m_Presence.AssetHostSet.Event_Fire(&kind, &host, 30, c.clear);
        // Index 0 holds the animation hosts. It is counted for each row, so a host filed under it
        // by mistake would show as well.
        EXPECT_EQ(
            size_t(Loader()->AssetLoader_GetFileHosts().FileHosts_GetHosts(0).m_List.ListDLL_GetCount()),
            c.animationHosts);
        // Checked in both directions: a refused name must be logged, and an ignored or accepted
        // one must not. Refused are foreign characters, an empty name before the port (":80"), an
        // empty port ("host:") and a port that is not all digits ("h:8x").
        EXPECT_EQ(LogHas(std::string("host name dropped: ") + c.host), c.dropped);
    }
}

TEST_F(AssetLoaderStates, DefaultHostsComeFromTheSettingsWithoutEmptyNames)
{
    // Builds the settings as the loader reads them: a hosts node below it with one string list for
    // each kind. They are added after the fixture's set-up, so the host set-up is called again
    // below.
    DAB_Node* hosts = Add(Loader(), u"dab_node", u"hosts");
    auto* avatar = static_cast<DAB_String*>(Add(hosts, u"dab_string", u"avatar"));
    avatar->Value_SetCount(2);
    // The empty first entry must not become a host, so avatar ends up with one host and not two.
    avatar->String_SetValue(MOS_StringTemp(u""), 0);
    avatar->String_SetValue(MOS_StringTemp(u"bucket.example.org"), 1);
    auto* item = static_cast<DAB_String*>(Add(hosts, u"dab_string", u"item"));
    item->Value_SetCount(3);
    item->String_SetValue(MOS_StringTemp(u"own.example.org"), 0);
    item->String_SetValue(MOS_StringTemp(u"cdn.example.org"), 1);
    item->String_SetValue(MOS_StringTemp(u"bucket.example.org"), 2);
    Loader()->AssetLoader_SetUpHosts();
    const SGA_AssetFileHosts& files = Loader()->AssetLoader_GetFileHosts();
    EXPECT_FLOAT_EQ(files.m_RetryDelay, 5.0f);
    std::vector<std::pair<std::string, float>> got;
    // Kind 1 gives the three item hosts and kind 3 the single avatar host, which explains the
    // order of the expected list. The item entries 0 and 1 get a disable time of 60, while the
    // bucket entry of either list gets 0.
    for (int kind : {1, 3})
        for (auto* n = files.FileHosts_GetHosts(kind).m_List.ListDLL_GetFirst(); n; n = n->Node_GetNext())
            got.emplace_back(Narrow(n->Node_GetItem()->m_Name), n->Node_GetItem()->m_DisableTime);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, float>>{{"own.example.org", 60.0f},
                                                               {"cdn.example.org", 60.0f},
                                                               {"bucket.example.org", 0.0f},
                                                               {"bucket.example.org", 0.0f}}));
}
