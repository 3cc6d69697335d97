// Asset loading: 1,000 file assets of 256 x 256 PNG pictures, all in the download cache, requested at
// once and pumped to loaded through the asset loader (six file loaders, four data loaders, the beats
// called in a loop), against the same files decoded by PIG_LoadFileToBitmap on four threads. Both
// sides work on worker threads: wall time. A second figure counts the 60-per-second beats, paced as
// frames, from the request of one cached asset to its AssetEvent.
#include "application/src/application_main/sgb_factory.h"
#include "asset/sga_asset_controller.h"
#include "asset/sga_asset_loader.h"
#include "asset/sga_asset_services.h"
#include "asset/sga_file.h"
#include "data/dab_database.h"
#include "picture/bitmap/pig_bitmap_io.h"
#include "picture/pig_picture.h"
#include "platform/mos_file_threaded.h"
#include "platform/os_command_line.h"
#include "platform/os_windows.h"
#include "support/asset_host_stand_in.h"
#include "support/net_test_servers.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The scene makes this many files and URLs, and BenchWorld::LoadAll indexes the URLs by position,
// so a count passed to it must not exceed kAssets.
constexpr int kAssets = 1000;
constexpr int kSide = 256;
constexpr int kPeerThreads = 4;

using BenchText = MOS_StringT<24, 1>;

// A picture that compresses like a real one: smooth shading with some noise, different per index.
// Sixteen of them are shared by the thousand files.
std::vector<uint8_t> BenchPng(int index)
{
    PIG_Bitmap32 bitmap;
    bitmap.Reconstruct(kSide, kSide);
    // Seeding with the index gives each of the sixteen pictures its own noise, and the same index
    // gives the same picture on every run, so results stay comparable.
    uint32_t noise = 2166136261u ^ uint32_t(index);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            noise = noise * 1103515245u + 12345u;
            // Bits 16 to 19 of the generator give noise of 0 to 15. The sums in the next statement
            // may pass 255 and wrap in the cast to a byte: x = 250 with n = 10 is stored as 4.
            const uint8_t n = uint8_t((noise >> 16) & 15);
            bitmap.Bitmap_At(x, y) = {uint8_t(x + n), uint8_t(y + index), uint8_t((x + y) / 2 + n), 255};
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and stores the size needed in size. The second call
    // then fills a buffer of that size and sets size to the bytes really written, which is why the
    // vector is resized again. The row stride of 0 means tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.Bitmap_GetPixels(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, bitmap.Bitmap_GetPixels(), 0, nullptr);
    out.resize(size);
    return out;
}

std::string BenchRecord(int index, const std::string& type, const std::string& name, const std::string& body = "")
{
    // The body lands inside the braces, so a record passed as body becomes a child of this one.
    // The index numbers the record among its siblings: two children of one parent take 0 and 1,
    // while a child of another parent starts at 0 again.
    return "[n" + std::to_string(index) + "]\n{\nt = \"" + type + "\"\nn = \"" + name + "\"\n" + body + "}\n";
}

// Stands in for the presence side. The requests sent to it do nothing, so the end of the cache
// phase has to be announced by hand; BenchWorld does that by firing CacheEnd.
class BenchPresence : public RTTI_Node, public SGA_PresenceEvents
{
public:
    RTTI_Node* PresenceEvents_GetSender() override { return this; }
    void Presence_RequestCacheAssets(int32_t) override {}
    void Presence_SendCrashInfo(const Text&, int32_t, const Text&, const Text&) override {}
};

class BenchCounter : public RTTI_Node
{
public:
    void OnEvent(const EVS_RecordT<SGA_Asset::ASSET_EVENT>& record)
    {
        // A failed asset counts as an event too, so the wait in LoadAll ends even when some assets
        // fail. Callers must therefore look at failures as well as at the result of LoadAll.
        ++events;
        if (record.Arg<0>() != SGA_Asset::ASSET_LOADED) ++failures;
    }
    int events = 0;
    int failures = 0;
};

// The process's side: a data folder in a temporary home, the PNG files on a loopback server, the
// database text of an asset controller with its loader.
struct BenchScene
{
    BenchScene()
    {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        home = fs::temp_directory_path() / ("tarvo_bench_assets_" + std::to_string(::getpid()));
        fs::create_directories(home / "data");
        fs::create_directories(home / "config");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        // Made after the environment points into the temporary home, so that whatever is looked up
        // through those variables from here on lands there and not in the user's own folders.
        os = new OS_Windows();
        fs::create_directories(home / "pictures");
        std::vector<std::vector<uint8_t>> pictures;
        for (int i = 0; i < 16; ++i) pictures.push_back(BenchPng(i));
        for (int i = 0; i < kAssets; ++i)
        {
            // Sixteen pictures are shared in turn: file 17 holds picture 1, as 17 % 16 = 1. The
            // same bytes go to the server and to the disk, so urls[i] and files[i] name the same
            // picture and both benchmarks decode equal data.
            const std::vector<uint8_t>& bytes = pictures[size_t(i) % pictures.size()];
            const std::string name = "p" + std::to_string(i) + ".png";
            server.serveFile("/pics/" + name, std::string(bytes.begin(), bytes.end()));
            std::ofstream(home / "pictures" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            urls.push_back(server.url("/pics/" + name));
            files.push_back(MOS_FileName((home / "pictures" / name).string().c_str()));
        }
        // The tree has "asset" at the top with two children: "template", which holds the "file"
        // template, and "assetcontroller", which holds the "assets.files" folder and the
        // "assetloader". BenchWorld finds the controller by the path "asset.assetcontroller", so
        // these names must agree with it.
        const std::string text = BenchRecord(
            0, "dab_node", "asset",
            BenchRecord(0, "dab_node", "template", BenchRecord(0, "SGA_File", "file")) +
                BenchRecord(1, "SGA_AssetController", "assetcontroller",
                            BenchRecord(0, "dab_node", "assets", BenchRecord(0, "dab_node", "files")) +
                                BenchRecord(1, "SGA_AssetLoader", "assetloader")));
        database = home / "assets.des";
        std::ofstream(database, std::ios::binary) << text;
        // The loader's own static assets are asked of the loopback server as well, under a prefix
        // other than "/pics/", so that the download counter can tell them from pictures.
        SGA_AssetLoader::GetStaticAssetPathInternal() = BenchText(server.url("/int/").c_str());
        SGA_AssetServices& services = SGA_GetAssetServices();
        // The services and the installed role keep pointers to members of this scene, so the scene
        // must stay alive as long as they are used. Scene() never deletes it.
        services.commandLine = &commandLine;
        host.machinePowerClass = [] { return 0; };
        SGA_PresenceEvents::Role_Install(&presence);
    }

    fs::path home;
    fs::path database;
    OS_Windows* os = nullptr;
    OS_CommandLine commandLine;
    nettest::LoopbackHttpServer server;
    BenchPresence presence;
    TST_AssetHost host;
    std::vector<std::string> urls;
    std::vector<MOS_FileName> files;
};

// Removes the temporary home when the process ends; the scene itself outlives every benchmark.
struct BenchHomeRemover
{
    fs::path path;
    ~BenchHomeRemover()
    {
        // The error code overload does not throw for file system errors, which matters in a
        // destructor run at process exit.
        std::error_code error;
        fs::remove_all(path, error);
    }
};

BenchScene& Scene()
{
    static BenchScene* scene = new BenchScene();
    // The remover must be built in place as it is here: a temporary copy would delete the home
    // folder as soon as it was destroyed.
    static const BenchHomeRemover remover{scene->home};
    return *scene;
}

// One asset controller on the scene's data folder, its preload wait over.
class BenchWorld
{
public:
    // The database receives the address of m_Factory, so m_Factory must stay declared before
    // m_DataBase: it is then built first and destroyed last.
    BenchWorld() : m_DataBase(std::make_unique<DAB_DataBase>(u"tarvo", &m_Factory))
    {
        BenchScene& scene = Scene();
        m_Factory.m_DataBase.Reference_Assign(m_DataBase.get());
        DAB_Node* root = m_DataBase->DataBase_GetRoot();
        m_DataBase->DataBase_Load(BenchText(scene.database.u16string().c_str()), 1, root, 0);
        m_Controller = root->FindNode<SGA_AssetController>(u"asset.assetcontroller");
        SGA_AssetServices& services = SGA_GetAssetServices();
        services.dataBase = m_DataBase.get();
        services.assetController = m_Controller;
        // Without a controller m_Loader stays null and Ok() returns false. Beat() uses m_Loader
        // unchecked, so test Ok() before calling it.
        if (!m_Controller) return;
        m_Controller->AssetController_Start();
        m_Loader = m_Controller->AssetController_GetAssetLoader();
        scene.presence.CacheEnd.Event_Fire(SGA_AssetLoader::CACHE_DATA_TYPE_ASSETS, 0);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Beats by hand until the loader reports its shadow set-up done, for at most 30 seconds,
        // so that this work falls outside the figures taken by LoadAll.
        while (m_Loader && !(m_Loader->m_LoaderFlags & SGA_AssetLoader::FLAG_SHADOW_SETUP_DONE) &&
               std::chrono::steady_clock::now() < limit)
            Beat();
    }
    ~BenchWorld()
    {
        // The controller is shut down while the database it was found in still exists. The global
        // pointer to it is cleared last, so the next world starts from a null entry.
        if (m_Controller) m_Controller->AssetController_Shutdown();
        m_DataBase.reset();
        SGA_GetAssetServices().assetController = nullptr;
    }
    bool Ok() const { return m_Loader != nullptr; }
    void Beat()
    {
        // One call runs the threaded file executor and then both heartbeat rates once, whatever
        // time has really passed. In a tight loop the loader therefore advances as fast as the
        // work allows; pacing is left to the caller.
        MOS_FileThreaded::GetInstance().Executor_Update(FLT_MAX);
        for (int32_t rate : {20, 60}) m_Loader->RTTI_HeartBeatHandler(0, 0, rate, 0.0f, 0.0f);
    }
    // Requests every picture and beats until each is announced; the beats it took.
    int LoadAll(BenchCounter& counter, size_t count)
    {
        // Both vectors get their full size before any handler is connected, because a handler is
        // passed by reference and must not move afterwards. Declared second, the handlers are
        // destroyed first, while the files are still held.
        std::vector<RTTI_Reference<SGA_File>> held(count);
        std::vector<EVS_HandlerTemplate<BenchCounter>> handlers(count);
        for (size_t i = 0; i < count; ++i)
        {
            SGA_File* file = m_Controller->AssetController_RequestFile(
                MOS_StringTemp(BenchText(Scene().urls[i].c_str())), 0, 1);
            if (!file) return -1;
            held[i].Reference_Assign(file);
            EVS_Connect(file->AssetEvent, file, &counter, handlers[i], &BenchCounter::OnEvent);
        }
        int beats = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (counter.events < int(count) && std::chrono::steady_clock::now() < limit)
        {
            Beat();
            ++beats;
        }
        // Returns -1 when the 120 seconds run out, and also when the last beat overshoots: 1,001
        // events for 1,000 requests do not count as success.
        return counter.events == int(count) ? beats : -1;
    }
    SGA_AssetController* Controller() { return m_Controller; }

private:
    SGB_Factory m_Factory;
    std::unique_ptr<DAB_DataBase> m_DataBase;
    SGA_AssetController* m_Controller = nullptr;
    SGA_AssetLoader* m_Loader = nullptr;
};

// Downloads every picture once, so that later controllers find them all in the cache.
bool BenchWarmCache()
{
    // The static runs the download once per process and remembers the outcome, failure included,
    // so both callers get the same answer without a second attempt.
    static const bool warm = []
    {
        BenchWorld world;
        BenchCounter counter;
        return world.Ok() && world.LoadAll(counter, kAssets) >= 0 && counter.failures == 0;
    }();
    return warm;
}

void OursCachedPictures(benchmark::State& state)
{
    if (!BenchWarmCache())
    {
        state.SkipWithError("the cache could not be filled");
        return;
    }
    const size_t downloadsBefore = Scene().server.requests().size();
    for (auto _ : state)
    {
        // Building and tearing down the world stay outside the timing. The world sits in a
        // unique_ptr so that its destruction can happen at a chosen point, before the clock
        // resumes.
        state.PauseTiming();
        auto world = std::make_unique<BenchWorld>();
        BenchCounter counter;
        state.ResumeTiming();
        const int beats = world->LoadAll(counter, kAssets);
        state.PauseTiming();
        if (beats < 0 || counter.failures) state.SkipWithError("not every asset loaded");
        world.reset();
        state.ResumeTiming();
    }
    // Shadow set-up requests aside, nothing was downloaded again.
    size_t pictures = 0;
    const auto records = Scene().server.requests();
    // rfind with position 0 is a starts-with test, and its result adds 0 or 1: "/pics/p7.png"
    // counts, "/int/..." does not. Requests made before the loop, such as those of the warm-up,
    // are skipped by the start index.
    for (size_t i = downloadsBefore; i < records.size(); ++i) pictures += records[i].target.rfind("/pics/", 0) == 0;
    state.counters["downloads"] = double(pictures);
}
BENCHMARK(OursCachedPictures)->Name("ours:cached_file_assets_1000")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PeerCachedPictures(benchmark::State& state)
{
    const std::vector<MOS_FileName>& files = Scene().files;
    for (auto _ : state)
    {
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kPeerThreads; ++t)
            threads.emplace_back(
                [&]
                {
                    // next++ hands out the old value, so each index goes to exactly one thread.
                    // Each thread stops on its first index past the end, which leaves next at
                    // 1,004 after a pass with four threads.
                    for (int i = next++; i < kAssets; i = next++)
                    {
                        PIG_Bitmap32 bitmap;
                        if (!PIG_LoadFileToBitmap(files[size_t(i)], bitmap, 0, PIG_Picture::NO_PIXEL_LIMIT, 0))
                            ++failed;
                        benchmark::DoNotOptimize(bitmap.Bitmap_GetPixels());
                    }
                });
        // The threads use next and failed by reference, so they must be joined before failed is
        // read and before the locals go out of scope.
        for (std::thread& t : threads) t.join();
        if (failed) state.SkipWithError("a picture could not be read");
    }
}
BENCHMARK(PeerCachedPictures)->Name("peer:cached_file_assets_1000")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Beats paced as frames from the request of one cached asset to its announcement.
void OursOneCachedAssetBeats(benchmark::State& state)
{
    if (!BenchWarmCache())
    {
        state.SkipWithError("the cache could not be filled");
        return;
    }
    int total = 0;
    for (auto _ : state)
    {
        // The world is built inside the timed loop, so the reported time covers set-up and sleeps
        // too. The result to read is the "beats" counter.
        BenchWorld world;
        BenchCounter counter;
        SGA_File* file =
            world.Controller()->AssetController_RequestFile(MOS_StringTemp(BenchText(Scene().urls[0].c_str())), 0, 1);
        if (!file)
        {
            state.SkipWithError("no asset");
            break;
        }
        // Declared after world and counter, the reference and the handler are released before the
        // database and the counter they relate to.
        RTTI_Reference<SGA_File> held;
        held.Reference_Assign(file);
        EVS_HandlerTemplate<BenchCounter> handler;
        EVS_Connect(file->AssetEvent, file, &counter, handler, &BenchCounter::OnEvent);
        int beats = 0;
        // The limit of 600 beats at 16,667 microseconds ends a wait after about ten seconds. The
        // sleep comes before the beat, so worker threads get one frame's time first and the
        // smallest possible result is 1.
        while (counter.events == 0 && beats < 600)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            world.Beat();
            ++beats;
        }
        total += beats;
    }
    // The mean over the iterations: 15 beats in 5 iterations give 3.
    state.counters["beats"] = double(total) / double(state.iterations());
}
BENCHMARK(OursOneCachedAssetBeats)->Name("figure:one_cached_asset_beats")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
} // namespace

BENCHMARK_MAIN();
