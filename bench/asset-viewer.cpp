// The asset viewer's folder scan of a folder holding 10,000 ".rar", 10,000 ".pakc" and 5,000 other
// files. ours: AssetViewer_ScanDirectory of the folder (the file list, ".rar" entries first, and the
// selection). peer: one std::filesystem::directory_iterator pass that keeps the same two groups in
// the same order. Wall time; the figures are in milliseconds.
#include "applets/tools/sgx_asset_viewer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const fs::path folder = []
    {
        fs::path p = fs::temp_directory_path() / ("tarvo-bench-viewer-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        for (int i = 0; i < 10000; ++i)
        {
            std::ofstream(p / ("item-" + std::to_string(i) + ".rar")).put('x');
            std::ofstream(p / ("item-" + std::to_string(i) + ".pakc")).put('x');
        }
        for (int i = 0; i < 5000; ++i) std::ofstream(p / ("item-" + std::to_string(i) + "_120.png")).put('x');
        // Removed at exit; the copy outlives the handler (made before it is registered).
        static const fs::path removed = p;
        std::atexit([] { std::error_code ignored; fs::remove_all(removed, ignored); });
        return p;
    }();
    return folder;
}

bool HasExtension(const fs::path& path, const char* extension)
{
    const std::string e = path.extension().string();
    const std::string want = extension;
    if (e.size() != want.size()) return false;
    for (size_t i = 0; i < e.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(e[i])) != want[i]) return false;
    return true;
}

void OursScan(benchmark::State& state)
{
    const std::string text = Folder().string() + "/";
    MOS_FileName name;
    name.FileName_Set(MOS_StringTemp(MOS_StringT<24, 1>(text.c_str())));
    SGX_AssetViewer viewer;
    for (auto _ : state)
    {
        viewer.AssetViewer_ScanDirectory(name);
        benchmark::DoNotOptimize(viewer.AssetViewer_GetFiles().data());
    }
    state.counters["files"] = double(viewer.AssetViewer_GetFiles().size());
}

void PeerScan(benchmark::State& state)
{
    // The folder is made before the timing, as for ours.
    const fs::path& folder = Folder();
    size_t count = 0;
    for (auto _ : state)
    {
        std::vector<fs::path> rar, pakc;
        rar.reserve(32);
        pakc.reserve(32);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            if (entry.is_directory()) continue;
            if (HasExtension(entry.path(), ".rar"))
                rar.push_back(entry.path());
            else if (HasExtension(entry.path(), ".pakc"))
                pakc.push_back(entry.path());
        }
        rar.insert(rar.end(), pakc.begin(), pakc.end());
        count = rar.size();
        benchmark::DoNotOptimize(rar.data());
    }
    state.counters["files"] = double(count);
}
} // namespace

BENCHMARK(OursScan)->Name("ours:scan")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PeerScan)->Name("peer:scan")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
