/*
 * Tests how an asset data loader carries a job through its load steps and its finish, and which
 * result it reports at the end. Each test prepares a scripted load, hands it through a test asset
 * to a job, queues the job and then pumps updates until the result event arrives. The scripted
 * load writes every step and the finish into one trace shared through the fixture, so order,
 * thread and update can be checked afterwards. Steps may run on a worker while the test thread
 * pumps, hence the lock around the trace and the atomic flags that hold a step in place.
 */
#include "asset/sga_asset_data_loader.h"

#include "asset/sga_asset_file_loader.h"
#include "asset_test_world.h"
#include "base/os_string_conversion.h"
#include "pack_writer.h"
#include "support/net_test_servers.h"
#include "support/rar_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// A load data whose steps answer scripted values and record where and when they ran.
class DataScriptLoad : public SGA_Asset::LoadData
{
public:
    // One load step: where it claims to run and what it answers. The answers list must hold at
    // least one value, because the load reads its front without a check.
    struct Step
    {
        bool threaded;
        std::vector<int32_t> answers; // in turn; the last one repeats
    };

    int32_t LoadData_GetStepCount() override { return int32_t(m_Steps.size()); }
    bool LoadData_IsStepThreaded(int32_t step) override { return m_Steps[size_t(step)].threaded; }
    int32_t LoadData_Load(int32_t step, SGA_AssetFiles& files) override
    {
        // With a gate set, the step reports that it has been entered and then spins until the test
        // opens the gate. This lets a test act while the step is certainly running. Both pointers
        // must be set together, since m_Entered is used without its own check.
        if (m_Gate)
        {
            m_Entered->store(true);
            while (!m_Gate->load()) std::this_thread::yield();
        }
        // Runs on whichever thread executes the step, before the step is recorded, so anything the
        // callback touches must stay alive until the job ends.
        if (m_Inspect) m_Inspect(files);
        Step& s = m_Steps[size_t(step)];
        // The suffix comes from the thread actually running, not from the step's declared flag, so
        // step 0 on a worker gives "0w" and step 1 on the main thread gives "1m".
        Record(std::to_string(step) + (std::this_thread::get_id() == m_MainThread ? "m" : "w"));
        const int32_t answer = s.answers.front();
        // Used answers are dropped until one is left. With {3, 0} the first call returns 3 and the
        // second 0, and any further call would return 0 again.
        if (s.answers.size() > 1) s.answers.erase(s.answers.begin());
        return answer;
    }
    bool LoadData_Finish() override
    {
        // The finish is recorded even when it is scripted to fail, so a trace ending in "F" shows
        // that it was reached, not that it succeeded.
        Record("F");
        return m_FinishOk;
    }
    void Record(const std::string& what)
    {
        // Worker steps and main-thread steps append to the same vector, so the push must happen
        // under the lock.
        std::lock_guard<std::mutex> lock(*m_Lock);
        m_Trace->push_back({what, *m_Update, OS_GetApplicationSeconds()});
    }

    struct Entry
    {
        // A step number with its thread letter, or "F" for the finish.
        std::string what;
        // The fixture's update count at the time of recording; equal numbers mean that two entries
        // fell into the same update.
        int update;
        double time;
    };
    std::vector<Step> m_Steps;
    bool m_FinishOk = true;
    // Taken when the object is constructed, so loads have to be created on the thread that later
    // pumps the updates, or the "m" and "w" letters would be wrong.
    std::thread::id m_MainThread = std::this_thread::get_id();
    std::vector<Entry>* m_Trace = nullptr;
    std::mutex* m_Lock = nullptr;
    const int* m_Update = nullptr;
    std::atomic<bool>* m_Gate = nullptr;
    std::atomic<bool>* m_Entered = nullptr;
    std::function<void(SGA_AssetFiles&)> m_Inspect;
};

// A file asset whose load data the test prepares.
class DataScriptAsset : public SGA_Asset
{
    RTTI_DECLARE_CLASS_INLINE(DataScriptAsset, "DataScriptAsset", SGA_Asset)
public:
    int32_t Asset_GetKind() const override { return KIND_FILE; }
    LoadData* Asset_CreateLoadData() override
    {
        // The prepared load is handed out once and the pointer cleared, so two jobs can never
        // share one load. A call with nothing prepared returns null, which the tests use as the
        // case of an asset without load data.
        LoadData* data = m_Next;
        m_Next = nullptr;
        return data;
    }
    DataScriptLoad* m_Next = nullptr;
};

// A job that is not asset data. Its destructor raises a flag owned by the test, which is how the
// test sees that the loader deleted it.
class DataForeignJob : public MOS_Executable
{
public:
    explicit DataForeignJob(bool* deleted) : m_Deleted(deleted) {}
    ~DataForeignJob() override { *m_Deleted = true; }
    bool* m_Deleted;
};

// Collects the results in order of arrival. They pile up across jobs until a test clears them, so
// a second job in the same test is awaited with a count of two.
class DataReceiver : public RTTI_Node
{
public:
    void OnLoaded(const EVS_RecordT<SGA_AssetDataLoader::ASSET_DATA_RESULT, SGA_AssetData*>& record)
    {
        results.push_back(record.Arg<0>());
        // On success the load data is taken out of the job and becomes the receiver's to delete.
        // For other results it is left with the job.
        if (record.Arg<0>() == SGA_AssetDataLoader::ADR_LOADED)
            delete record.Arg<1>()->AssetData_TakeLoadData();
    }
    std::vector<int32_t> results;
    EVS_HandlerTemplate<DataReceiver> handler;
};

// Joins the recorded names with commas, for example "0w,1m,F", so that a whole run can be compared
// as one string. An empty trace gives an empty string.
std::string DataJoin(const std::vector<DataScriptLoad::Entry>& trace)
{
    std::string out;
    for (const auto& e : trace) out += (out.empty() ? "" : ",") + e.what;
    return out;
}

// Fixture with one asset, one loader and one receiver, plus the trace, lock and update counter
// that every scripted load points to.
class AssetDataLoading : public AssetWorld
{
protected:
    void SetUp() override
    {
        AssetWorld::SetUp();
        m_Switches.m_Values["-SGA_AssetData"] = "w,e";
        fs::create_directories(m_Folder / "cache" / "item");
        m_Asset.m_FileName = MOS_StringTemp(u"chair.vis");
        m_Asset.m_Compression = SGA_Asset::ASSET_COMPRESSION::NONE;
        m_Asset.m_RemoteFile.localFile = Name(m_Folder / "cache" / "item" / "chair.bin");
        // Connected before any job is queued, since the tests learn of a job's end only through
        // this event.
        EVS_Connect(m_Loader.AssetDataLoaded, &m_Loader, &m_Receiver, m_Receiver.handler,
                    &DataReceiver::OnLoaded);
    }
    void TearDown() override
    {
        SGA_AssetData::ResourcecScheduler& scheduler = SGA_AssetData::GetStaticResourcecScheduler();
        // The scheduler is static and outlives the fixture. Assigning a fresh one keeps the
        // interval and the enabled state set by one test from delaying finishes in the next.
        scheduler = SGA_AssetData::ResourcecScheduler();
        AssetWorld::TearDown();
    }

    static MOS_FileName Name(const fs::path& path)
    {
        const std::u16string text = path.u16string();
        return MOS_MakeFileName(OS_ToTemp(text));
    }
    // Builds a load wired to the fixture's shared trace. The raw pointer is owned by nobody until
    // a job picks it up through the asset.
    DataScriptLoad* Script(std::vector<DataScriptLoad::Step> steps)
    {
        auto* data = new DataScriptLoad;
        data->m_Steps = std::move(steps);
        data->m_Trace = &m_Trace;
        data->m_Lock = &m_TraceLock;
        data->m_Update = &m_UpdateCount;
        return data;
    }
    // A prepared job of the asset with the load data, queued on the loader.
    SGA_AssetData* Queue(DataScriptLoad* data)
    {
        m_Asset.m_Next = data;
        auto* job = new SGA_AssetData;
        // Initialising the job needs the load prepared on the asset just above. If it is refused,
        // the job is deleted here and null is returned, which the callers assert against.
        if (!job->AssetData_Init(&m_Asset))
        {
            delete job;
            return nullptr;
        }
        // The loader takes the job over here, and whether it may start on a worker is the job's
        // own answer. Callers use the returned pointer only before their next update.
        m_Loader.Executor_ExecutableRun(job, 1, job->AssetData_MayRunOnWorker() ? 1 : 0, 1, 0.0f);
        return job;
    }
    void Update(double seconds = 0.01)
    {
        // The clock and the counter move before the loader runs, so entries recorded by
        // main-thread steps carry the number of the update that ran them.
        m_Clock.Advance(seconds);
        ++m_UpdateCount;
        m_Loader.Executor_Update(FLT_MAX);
    }
    // Updates until n results arrived.
    bool Run(size_t n, double step = 0.01)
    {
        // The limit uses real time, not the test clock, so a job that never ends makes the test
        // fail after 30 seconds instead of hanging.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_Receiver.results.size() < n)
        {
            if (std::chrono::steady_clock::now() > limit) return false;
            Update(step);
            // A short real pause gives the worker threads time to progress between updates.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    DataScriptAsset m_Asset;
    SGA_AssetDataLoader m_Loader{MOS_StringT<24, 1>("SGA_AssetLoader::AssetDataLoader"), 1, 86400.0f};
    DataReceiver m_Receiver;
    std::vector<DataScriptLoad::Entry> m_Trace;
    std::mutex m_TraceLock;
    int m_UpdateCount = 0;
};
} // namespace

TEST_F(AssetDataLoading, StepsRunWhereTheyAreDeclaredAndEndByTheirAnswers)
{
    using R = SGA_AssetDataLoader::ASSET_DATA_RESULT;
    // Read together, the rows give the meaning of the answers: 0 goes on to the next step, 3 runs
    // the same step again, 1 ends the job as cancelled, and 2 or an unknown value such as 7 ends
    // it as corrupted. A job stopped by a step has no "F" in its trace, and a load without steps
    // goes straight to the finish.
    const struct
    {
        const char* what;
        std::vector<DataScriptLoad::Step> steps;
        bool finishOk;
        R result;
        const char* trace;
    } cases[] = {
        {"worker then main", {{true, {0}}, {false, {0}}}, true, R::ADR_LOADED, "0w,1m,F"},
        {"again on a worker", {{true, {3, 0}}}, true, R::ADR_LOADED, "0w,0w,F"},
        {"again on the main thread", {{false, {3, 3, 0}}}, true, R::ADR_LOADED, "0m,0m,0m,F"},
        {"main then worker", {{false, {0}}, {true, {0}}}, true, R::ADR_LOADED, "0m,1w,F"},
        {"a step stops the job", {{true, {0}}, {true, {1}}, {false, {0}}}, true, R::ADR_CANCELED, "0w,1w"},
        {"a step fails", {{false, {0}}, {false, {2}}}, true, R::ADR_CORRUPTED, "0m,1m"},
        {"an unknown answer fails", {{true, {7}}}, true, R::ADR_CORRUPTED, "0w"},
        {"the finish fails", {{true, {0}}}, false, R::ADR_CORRUPTED, "0w,F"},
        {"no steps", {}, true, R::ADR_LOADED, "F"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Results and trace are emptied for each row, so that waiting for one result means this
        // row's job and the trace holds only its steps.
        m_Trace.clear();
        m_Receiver.results.clear();
        DataScriptLoad* data = Script(c.steps);
        data->m_FinishOk = c.finishOk;
        ASSERT_NE(Queue(data), nullptr);
        ASSERT_TRUE(Run(1));
        EXPECT_EQ(m_Receiver.results[0], c.result);
        EXPECT_EQ(DataJoin(m_Trace), c.trace);
        // Repeats on the main thread come in later updates; the main steps after a worker step
        // and the finish share one.
        for (size_t i = 1; i < m_Trace.size(); ++i)
        {
            // Only neighbouring entries with the same name ending in "m" are repeats. In
            // "0m,0m,0m,F" that gives two comparisons, and the finish is left out.
            if (m_Trace[i].what == m_Trace[i - 1].what && m_Trace[i].what.back() == 'm')
            {
                EXPECT_GT(m_Trace[i].update, m_Trace[i - 1].update);
            }
        }
        if (std::string(c.what) == "worker then main")
        {
            ASSERT_EQ(m_Trace.size(), 3u);
            EXPECT_EQ(m_Trace[1].update, m_Trace[2].update);
        }
    }
    // Every row's job has left the loader, including the failed and cancelled ones.
    EXPECT_EQ(m_Loader.Executor_GetJobCount(), 0);
}

TEST_F(AssetDataLoading, CancelledJobsEndAsCancelled)
{
    // Waiting in the queue: it never runs.
    SGA_AssetData* queued = Queue(Script({{true, {0}}}));
    ASSERT_NE(queued, nullptr);
    // No update has run since the job was queued, so it cannot have been handed to a worker yet.
    m_Loader.Executor_CancelExecutable(queued->Executable_GetIdentifier());
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(m_Receiver.results[0], SGA_AssetDataLoader::ADR_CANCELED);
    EXPECT_EQ(DataJoin(m_Trace), "");

    // Cancelled while its step runs: the step's answer does not matter, no later step runs.
    std::atomic<bool> gate{false};
    std::atomic<bool> entered{false};
    DataScriptLoad* data = Script({{true, {0}}, {true, {0}}});
    // Without the gate the step could end before the cancel arrives, and the test would no longer
    // cover a running step.
    data->m_Gate = &gate;
    data->m_Entered = &entered;
    SGA_AssetData* running = Queue(data);
    ASSERT_NE(running, nullptr);
    // The identifier is read before any update, so the job itself need not be touched once a
    // worker has it.
    const MOS_Executable::Identifier id = running->Executable_GetIdentifier();
    while (!entered.load()) Update();
    m_Loader.Executor_CancelExecutable(id);
    // The cancel is already placed when the step is released. The step still records itself and
    // answers 0, so the trace is "0w" and the second step is missing.
    gate.store(true);
    ASSERT_TRUE(Run(2));
    // The first cancelled job's result is still at index 0, which is why this one is awaited as
    // the second.
    EXPECT_EQ(m_Receiver.results[1], SGA_AssetDataLoader::ADR_CANCELED);
    EXPECT_EQ(DataJoin(m_Trace), "0w");
}

TEST_F(AssetDataLoading, JobsThatCannotRunAndForeignJobs)
{
    // No load data, or a container not determined yet: no job.
    SGA_AssetData job;
    EXPECT_FALSE(job.AssetData_Init(nullptr));
    m_Asset.m_Next = nullptr;
    EXPECT_FALSE(job.AssetData_Init(&m_Asset));
    m_Asset.m_Compression = SGA_Asset::ASSET_COMPRESSION::UNDETERMINED;
    m_Asset.m_Next = Script({});
    SGA_AssetData undetermined;
    EXPECT_FALSE(undetermined.AssetData_Init(&m_Asset));

    // Any other job is deleted without an event.
    bool deleted = false;
    m_Loader.Executor_ExecutableRun(new DataForeignJob(&deleted), 0, 0, 0, 0.0f);
    for (int i = 0; i < 5; ++i) Update();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(m_Receiver.results.empty());

    // The data loader of a job follows its serial number.
    SGA_AssetData a;
    // With four loaders an id of 6 gives index 2. A count of zero must give 0 rather than divide
    // by zero.
    EXPECT_EQ(a.AssetData_GetLoaderIndex(4), int32_t(a.Node_GetId() % 4));
    EXPECT_EQ(a.AssetData_GetLoaderIndex(0), 0);
}

TEST_F(AssetDataLoading, TheSchedulerSpreadsFinishesOverItsInterval)
{
    // The interval is given in milliseconds, while the checks below are in seconds: 200 here is
    // the 0.2 there.
    SGA_AssetData::AssetData_SetSchedulerInterval(200);
    SGA_AssetData::AssetData_SetSchedulerEnabled(1);
    const double start = OS_GetApplicationSeconds();
    for (int i = 0; i < 3; ++i) ASSERT_NE(Queue(Script({{true, {0}}})), nullptr);
    ASSERT_TRUE(Run(3, 0.05));
    std::vector<DataScriptLoad::Entry> finishes;
    for (const auto& e : m_Trace)
        if (e.what == "F") finishes.push_back(e);
    ASSERT_EQ(finishes.size(), 3u);
    // The first finish waits one interval after the first job became ready for it.
    const double firstReady = m_Trace.front().time;
    EXPECT_GE(finishes[0].time - start, 0.2 - 1e-6);
    EXPECT_GE(finishes[0].time - firstReady, 0.2 - 1e-6);
    // Well under two intervals on a quiet machine; the bound leaves room for a loaded one.
    EXPECT_LT(finishes[0].time - firstReady, 1.0);
    for (size_t i = 1; i < finishes.size(); ++i)
    {
        // Finishes must fall into different updates as well as lie an interval apart, so the third
        // comes at least 0.4 seconds after the first.
        EXPECT_GT(finishes[i].update, finishes[i - 1].update);
        EXPECT_GE(finishes[i].time - finishes[i - 1].time, 0.2 - 1e-6);
    }
}

TEST_F(AssetDataLoading, MemoryStressHoldsBothKindsOfLoader)
{
    // Declared before the file loader and therefore destroyed after it, so the server outlives any
    // download.
    nettest::LoopbackHttpServer server;
    server.serveFile("/f.bin", "x");
    SGA_AssetFileLoader files(MOS_StringT<24, 1>("SGA_AssetLoader::AssetFileLoader"), 1, 86400.0f, 4,
                              nullptr);
    // Level 2 blocks both loaders, and level 1 further down lets them go on. Jobs can still be
    // queued while blocked.
    m_Memory.m_Level = 2;
    // The memory level alone blocks the loaders; no update is needed for the state to change.
    EXPECT_EQ(m_Loader.Executor_IsBlocked(), 1);
    EXPECT_EQ(files.Executor_IsBlocked(), 1);
    ASSERT_NE(Queue(Script({{true, {0}}})), nullptr);
    NET_RemoteFile remote;
    remote.RemoteFile_Set(MOS_StringT<24, 1>(server.url("/f.bin").c_str()), Name(m_Folder / "f.bin"));
    files.FileLoader_DownloadFile(remote, MOS_Executable::GetInvalidIdentifier(), nullptr);
    for (int i = 0; i < 20; ++i)
    {
        Update();
        files.Executor_Update(FLT_MAX);
    }
    // Only an update hands a job on, to a worker or to a main-thread step: a blocked loader whose job
    // is still queued, with no worker busy, has run nothing and will run nothing.
    for (MOS_Executor* executor : {static_cast<MOS_Executor*>(&m_Loader), static_cast<MOS_Executor*>(&files)})
    {
        SCOPED_TRACE(Narrow(executor->Executor_GetName()));
        EXPECT_EQ(executor->Executor_GetStateCount(MOS_Executable::ES_QUEUED), 1);
        EXPECT_EQ(executor->Executor_GetJobCount(), 1);
        EXPECT_EQ(executor->Executor_GetThreadCount(MOS_Executor::THREAD_BUSY), 0);
    }
    EXPECT_TRUE(m_Trace.empty());
    EXPECT_TRUE(server.requests().empty());

    // The same queued jobs must now run without being queued again, which shows that blocking
    // delays them and does not drop them.
    m_Memory.m_Level = 1;
    ASSERT_TRUE(Run(1));
    EXPECT_EQ(m_Receiver.results[0], SGA_AssetDataLoader::ADR_LOADED);
    // The file loader raises no event here, so the test watches for the downloaded file instead.
    // Running into the limit is not an error by itself; the request count below then decides.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(m_Folder / "f.bin") && std::chrono::steady_clock::now() < limit)
    {
        m_Clock.Advance(0.01);
        files.Executor_Update(FLT_MAX);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AssetDataLoading, ContainersOpenAsPlainFilesArchivesAndDepots)
{
    const fs::path item = m_Folder / "cache" / "item";
    std::ofstream(item / "chair.bin") << "plain";
    auto writeBytes = [](const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    writeBytes(item / "three.rar", RarArchive({{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}}));
    writeBytes(item / "bare.rar", RarArchive({{"only.txt", "O"}}));
    writeBytes(item / "damaged.rar", RarArchive({{"one.txt", "1"}, {"two.txt", "2"}}, 1));
    // Unpacked into the folder "escape" beside the archive, this entry would land on the file "x"
    // in the item folder. That file is written next with known text, so an overwrite would show.
    writeBytes(item / "escape.rar", RarArchive({{"..\\x", "evil"}}));
    std::ofstream(item / "x") << "keep me";
    auto pack = [&](const fs::path& path, const std::vector<std::string>& names)
    {
        std::vector<PackItem> items;
        for (const std::string& n : names) items.push_back({n, {'d'}});
        writeBytes(path, Pack_Build(items, PackOptions()));
    };
    pack(item / "listed.pakc", {"chair.vis/a.msh", "chair.vis/b.png"});
    // The asset is named chair.vis, so the item under "other/" lies outside its folder and the
    // whole depot must be refused, although the first item fits.
    pack(item / "outside.pakc", {"chair.vis/a.msh", "other/b.png"});

    using C = SGA_Asset::ASSET_COMPRESSION;
    using R = SGA_AssetDataLoader::ASSET_DATA_RESULT;
    const struct
    {
        const char* what;
        const char* local;
        C::ITEM compression;
        R result;
        std::vector<std::string> files; // the file set the load step saw (names as listed)
        const char* log;
    } cases[] = {
        {"plain file", "chair.bin", C::NONE, R::ADR_LOADED, {"chair.bin"}, nullptr},
        {"archive", "three.rar", C::RAR, R::ADR_LOADED, {"a.txt", "b.txt", "c.txt"}, nullptr},
        {"archive named without extension", "bare", C::RAR, R::ADR_LOADED, {"only.txt"}, nullptr},
        {"damaged archive", "damaged.rar", C::RAR, R::ADR_CORRUPTED, {}, " res = 6"},
        {"entry leaving the folder", "escape.rar", C::RAR, R::ADR_CORRUPTED, {}, " res = 7"},
        {"depot", "listed.pakc", C::PAKC, R::ADR_LOADED, {"chair.vis\\a.msh", "chair.vis\\b.png"}, nullptr},
        {"depot with items elsewhere",
         "outside.pakc",
         C::PAKC,
         R::ADR_CORRUPTED,
         {},
         "An error occurred while loading a depot file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Receiver.results.clear();
        m_Log.m_Lines.clear();
        m_Asset.m_Compression = c.compression;
        m_Asset.m_RemoteFile.localFile = Name(item / c.local);
        std::vector<std::string> seen;
        // Starts true and can only turn false, so rows whose step does not run, or which are not
        // archives, pass the check.
        bool extracted = true;
        DataScriptLoad* data = Script({{true, {0}}});
        // Archives unpack into a folder named after the file without its extension: three.rar goes
        // to "three".
        const fs::path base = item / fs::path(c.local).stem();
        data->m_Inspect = [&](SGA_AssetFiles& files)
        {
            for (int32_t i = 0; i < files.AssetFiles_GetCount(); ++i)
            {
                const MOS_FileName& f = files.AssetFiles_GetFile(i);
                seen.push_back(Narrow(MOS_StringT<24, 1>(f.FileName_GetName())) +
                               Narrow(MOS_StringT<24, 1>(f.FileName_GetExtension())));
                // Checked inside the step because the unpacked files exist only while the job
                // lives. It needs the plain file name, so the depot line that replaces the entry
                // with the full name comes after it.
                if (c.compression == C::RAR) extracted = extracted && fs::exists(base / seen.back());
                if (c.compression == C::PAKC) seen.back() = Narrow(f.FileName_GetFullName());
            }
        };
        ASSERT_NE(Queue(data), nullptr);
        ASSERT_TRUE(Run(1));
        EXPECT_EQ(m_Receiver.results[0], c.result);
        if (c.result == R::ADR_LOADED)
        {
            // Compared only for loaded rows; the empty lists of the failing rows are placeholders.
            // Depot items are packed with forward slashes but listed with backslashes.
            EXPECT_EQ(seen, c.files);
        }
        EXPECT_TRUE(extracted);
        if (c.log)
        {
            const std::string archive = (item / c.local).string();
            const bool found =
                std::any_of(m_Log.m_Lines.begin(), m_Log.m_Lines.end(),
                            [&](const std::string& l) { return l.find(c.log) != std::string::npos; });
            EXPECT_TRUE(found);
            if (c.compression == C::RAR)
            {
                EXPECT_TRUE(std::any_of(m_Log.m_Lines.begin(), m_Log.m_Lines.end(),
                                        [&](const std::string& l)
                                        { return l.find("unpacking failed: ") != std::string::npos; }));
            }
        }
        // Extracted files and their folder are gone once the job ended, whatever the result.
        if (c.compression == C::RAR)
        {
            EXPECT_FALSE(fs::exists(base));
        }
    }
    std::ifstream beside(item / "x");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(beside), std::istreambuf_iterator<char>()),
              "keep me");
    // The depot opened for the job must be closed again once the job has ended.
    EXPECT_EQ(MOS_PackFile::GetInstance().PackFile_FindDepotByName(Name(item / "listed.pakc")), nullptr);

    // A listed name that leaves the folder is never deleted by the clean-up.
    m_Asset.m_Compression = C::RAR;
    m_Asset.m_RemoteFile.localFile = Name(item / "three.rar");
    m_Asset.m_Next = Script({});
    {
        // The inner scope destroys the job at its end, which triggers the clean-up directly,
        // without the loader. Nothing is unpacked here, so the folder is created by hand.
        SGA_AssetData job;
        ASSERT_TRUE(job.AssetData_Init(&m_Asset));
        fs::create_directories(item / "three");
        // Seen from the folder "three", both names point at "x" in the item folder. Both kinds of
        // slash are tried, since a check for only one would let the other through.
        job.AssetData_GetFiles().AssetFiles_GetExtraFiles().push_back(
            MOS_MakeFileName(MOS_StringTemp(u"..\\x")));
        job.AssetData_GetFiles().AssetFiles_GetExtraFiles().push_back(
            MOS_MakeFileName(MOS_StringTemp(u"../x")));
    }
    EXPECT_TRUE(fs::exists(item / "x"));
    // The folder itself is still removed, so the refused names do not stop the rest of the
    // clean-up.
    EXPECT_FALSE(fs::exists(item / "three"));
}
