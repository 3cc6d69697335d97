// CRC-32 over 64 MB against zlib's crc32, and name lookups in a pack of 10,000 files.

#include "files/mos_file_crc.h"
#include "files/mos_pack_file.h"
#include "pack_writer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{
const std::vector<uint8_t>& Data64()
{
    // Both CRC benchmarks read this one buffer, so they work on identical bytes.
    static const std::vector<uint8_t> data = []
    {
        // 67,108,864 bytes, a multiple of four, so the four-byte steps below end exactly at the
        // last element.
        std::vector<uint8_t> d(64u << 20);
        std::mt19937 rng(11);
        for (size_t i = 0; i < d.size(); i += 4)
        {
            const uint32_t v = rng();
            // Stores the low byte first whatever the machine's byte order: 0x11223344 becomes 44
            // 33 22 11.
            for (size_t k = 0; k < 4; ++k) d[i + k] = uint8_t(v >> (8 * k));
        }
        return d;
    }();
    return data;
}

void OursCrc(benchmark::State& state)
{
    const auto& d = Data64();
    for (auto _ : state) benchmark::DoNotOptimize(MOS_FileCRC::FileCRC_Compute(d.data(), d.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}

void PeerCrc(benchmark::State& state)
{
    const auto& d = Data64();
    // zlib inverts the register before returning it; the complement undoes that last step.
    for (auto _ : state) benchmark::DoNotOptimize(~crc32(0, d.data(), uInt(d.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}

// 100,000 lookups of names of a registered pack of 10,000 items (every tenth name is missing).
void PackLookup(benchmark::State& state)
{
    std::vector<PackItem> items;
    // Item 123 becomes textures\set23\Item_123.dds, with a single byte of content.
    for (int i = 0; i < 10000; ++i)
        items.push_back({"textures\\set" + std::to_string(i % 50) + "\\Item_" + std::to_string(i) + ".dds",
                         {uint8_t(i)}});
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("bench_pack_" + std::to_string(std::random_device{}()) + ".big");
    {
        // The enclosing block closes the stream, so the whole pack is on disk before the depot is
        // made from it.
        const std::vector<uint8_t> bytes = Pack_Build(items, {});
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string path = file.string();
    auto* depot = new MOS_PackFile::Depot(MOS_FileName(path.c_str()), 0x22);
    MOS_PackFile& pack = MOS_PackFile::GetInstance();
    pack.PackFile_AddDepot(depot);
    std::vector<MOS_FileName> names;
    std::mt19937 rng(3);
    for (int i = 0; i < 100000; ++i)
    {
        const int k = int(rng() % 10000);
        // Hits differ from the packed names in case and slashes: 123 gives
        // Textures/Set23/item_123.DDS, so finding it depends on both being ignored.
        const std::string name =
            (i % 10 == 9 ? "missing\\" : "Textures/Set" + std::to_string(k % 50) + "/item_") +
            std::to_string(k) + ".DDS";
        // Names are converted ahead of the loop, which leaves only the lookups timed.
        names.emplace_back(name.c_str());
    }
    for (auto _ : state)
    {
        int found = 0;
        for (const MOS_FileName& n : names) found += pack.PackFile_Contains(n, nullptr) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
    // The pack registry is a shared instance and the library may call this function several times,
    // so each call takes its depot out again, before deleting the file behind it.
    pack.PackFile_DeleteAllDepots();
    std::filesystem::remove(file);
}
} // namespace

BENCHMARK(OursCrc)->Name("ours:crc32_64mb")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PeerCrc)->Name("peer:crc32_64mb")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PackLookup)->Name("pack_lookup_100k")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
