// Download cache: lookups and inserts in caches of 10,000 and 100,000 entries, and index save and
// load. Peer: the usual shape of the same job, a std::map index with a std::list use order, and a
// hand-written binary file (zlib CRC, fwrite, fsync, rename).
#include "cache/mos_file_cache.h"

#include "base/os_log.h"
#include "files/mos_file_crc.h"
#include "files/mos_shuffle.h"
#include "platform/os_windows.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The folder carries the process id, so two runs at once do not share files. It owns the OS object
// as well as the files, and both last until the destructor.
struct Setup
{
    Setup()
    {
        folder = fs::temp_directory_path() / ("bench_cache_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // Created after the three environment variables are set, so whatever reads them from here
        // on sees the temporary folder and not the user's own.
        os = new OS_Windows();
        os->OS_GetCpuInfo().detected = 1;
        // The temporary stream closes at the end of this statement, so the 1000 bytes are on disk
        // before a benchmark asks for the size. The index entries written below state the same
        // 1000.
        std::ofstream(folder / "file.bin", std::ios::binary) << std::string(1000, 'x');
    }
    ~Setup()
    {
        delete os;
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(folder, ec);
    }
    MOS_FileName Name(const std::string& name) const
    {
        MOS_FileName n;
        const std::string p = (folder / name).string();
        // Widens char by char, which holds for ASCII paths.
        n.FileName_Set(OS_ToTemp(std::u16string(p.begin(), p.end())));
        return n;
    }
    fs::path folder;
    OS_Windows* os;
};

// Built on the first call and destroyed at program exit. Both MakeCache and MakePeer come through
// here first, so the OS object and file.bin exist before either index is filled.
Setup& Env()
{
    static Setup setup;
    return setup;
}

std::u16string EntryName(int i)
{
    const std::string s = "texture/item_" + std::to_string(i) + "_shirt.png";
    return std::u16string(s.begin(), s.end());
}

// Low byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// The prefix counts UTF-16 units, not bytes. EntryName(0) has 24 units, so it takes 4 + 48 = 52
// bytes.
void PutStr(std::vector<uint8_t>& b, const std::u16string& s)
{
    Put32(b, uint32_t(s.size()));
    for (char16_t c : s)
    {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
}

// An index file of n entries, each naming the one downloaded file.
void WriteIndex(const MOS_FileName& index, int n)
{
    std::vector<uint8_t> b;
    Put32(b, 5);
    Put32(b, 1);
    Put32(b, uint32_t(n));
    Put32(b, 0);
    Put32(b, 0);
    const std::u16string disk = OS_FullName(Env().Name("file.bin"));
    std::u16string encoded;
    for (int i = 0; i < n; ++i)
    {
        // Entry names go through Shuffle_Apply, while the disk name on the next line is written as
        // it is.
        PutStr(b, MOS_Shuffle::GetCacheInstance().Shuffle_Apply(encoded, EntryName(i), 0, 0));
        PutStr(b, disk);
        Put32(b, 1000);
        for (int k = 0; k < 7; ++k) Put32(b, 0);
    }
    // Computed before it is appended, so the checksum covers every byte ahead of it, header
    // included.
    const uint32_t crc = MOS_FileCRC::FileCRC_Compute(b.data(), b.size());
    Put32(b, crc);
    const std::u16string full = OS_FullName(index);
    std::ofstream out(std::string(full.begin(), full.end()), std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The index must be complete before the constructor is given its name; WriteIndex closes its
// stream on return. The file name contains n, so the two sizes use separate files.
std::unique_ptr<MOS_FileCache> MakeCache(int n)
{
    const MOS_FileName index = Env().Name("filecache_" + std::to_string(n) + ".qxc");
    WriteIndex(index, n);
    return std::make_unique<MOS_FileCache>(MOS_StringT<24, 1>(u"Bench"), 1, 86400.0f, index, 1u << 20, 1u);
}

// ---- peer: map + list ----
struct PeerEntry
{
    std::u16string disk;
    uint32_t size = 0;
    uint64_t times[3] = {};
    uint32_t locks = 0;
    std::list<std::u16string>::iterator use;
};
// Each map entry owns exactly one node of the order list, and its use iterator points at that
// node. Moving the struct keeps these iterators valid, but a copy's iterators would still point
// into the source's list.
struct PeerCache
{
    std::map<std::u16string, PeerEntry> entries;
    std::list<std::u16string> order;
    void Insert(const std::u16string& name, const std::u16string& disk, uint32_t size)
    {
        auto [it, fresh] = entries.try_emplace(name);
        // A fresh entry's iterator points at nothing yet and must not be erased. For a known name
        // the old node goes first, so inserting a, b, a leaves the order b, a with no duplicate.
        if (!fresh) order.erase(it->second.use);
        it->second.disk = disk;
        it->second.size = size;
        it->second.use = order.insert(order.end(), name);
    }
};

PeerCache MakePeer(int n)
{
    PeerCache peer;
    const std::u16string disk = OS_FullName(Env().Name("file.bin"));
    for (int i = 0; i < n; ++i) peer.Insert(EntryName(i), disk, 1000);
    return peer;
}

// The fixed seed gives both lookups the same names in the same sequence. Indices stay within 0 to
// n - 1, so every probe is a hit; n must not be 0.
std::vector<std::u16string> Probes(int n)
{
    std::mt19937 rng(7);
    std::vector<std::u16string> probes;
    for (int i = 0; i < 4096; ++i) probes.push_back(EntryName(int(rng() % uint32_t(n))));
    return probes;
}

void OursLookup(benchmark::State& state)
{
    const int n = int(state.range(0));
    auto cache = MakeCache(n);
    const auto probes = Probes(n);
    size_t i = 0;
    for (auto _ : state)
    {
        // 4096 is a power of two, so the mask wraps the counter: 4095 gives the last probe and
        // 4096 gives probe 0 again.
        benchmark::DoNotOptimize(cache->FileCache_Touch(probes[i++ & 4095])); // find and move to the tail
    }
    state.SetItemsProcessed(state.iterations());
}

void PeerLookup(benchmark::State& state)
{
    const int n = int(state.range(0));
    PeerCache peer = MakePeer(n);
    const auto probes = Probes(n);
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = peer.entries.find(probes[i++ & 4095]);
        benchmark::DoNotOptimize(it);
        // Splicing relinks the node without allocating, and the iterator stays valid, so the entry
        // needs no update. The find result is used unchecked because the probes name only entries
        // that MakePeer inserted.
        peer.order.splice(peer.order.end(), peer.order, it->second.use);
    }
    state.SetItemsProcessed(state.iterations());
}

// Registering a completed download: the file's size and times are read in both.
void OursInsert(benchmark::State& state)
{
    const int n = int(state.range(0));
    auto cache = MakeCache(n);
    const MOS_FileName disk = Env().Name("file.bin");
    // Names 0 to n - 1 are taken, so counting from n makes each insert a new key. The cache
    // therefore grows during the run, and n is only its starting size.
    int next = n;
    for (auto _ : state) benchmark::DoNotOptimize(cache->FileCache_Add(EntryName(next++), disk));
    state.SetItemsProcessed(state.iterations());
}

void PeerInsert(benchmark::State& state)
{
    const int n = int(state.range(0));
    PeerCache peer = MakePeer(n);
    const fs::path disk = Env().folder / "file.bin";
    const std::u16string diskName = OS_FullName(Env().Name("file.bin"));
    int next = n;
    for (auto _ : state)
    {
        std::error_code ec;
        const auto size = fs::file_size(disk, ec);
        const auto time = fs::last_write_time(disk, ec);
        // The time is not stored, so this keeps the compiler from dropping the value.
        benchmark::DoNotOptimize(time);
        peer.Insert(EntryName(next++), diskName, uint32_t(size));
    }
    state.SetItemsProcessed(state.iterations());
}

void OursSave(benchmark::State& state)
{
    auto cache = MakeCache(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(cache->FileCache_Save());
    // Counts entries rather than saves, so the rate reads as entries per second and compares
    // across the two sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::vector<uint8_t> PeerBytes(const PeerCache& peer)
{
    std::vector<uint8_t> b;
    Put32(b, 5);
    Put32(b, uint32_t(peer.entries.size()));
    // Written from least to most recently used, so that PeerLoad, inserting in file order,
    // rebuilds the same use order.
    for (const std::u16string& name : peer.order)
    {
        const PeerEntry& e = peer.entries.at(name);
        PutStr(b, name);
        PutStr(b, e.disk);
        Put32(b, e.size);
        // Six zero words, the 24 bytes that PeerLoad steps over before it reads the lock word.
        for (int k = 0; k < 6; ++k) Put32(b, 0);
        Put32(b, e.locks);
    }
    Put32(b, uint32_t(crc32(0, b.data(), uInt(b.size()))));
    return b;
}

void PeerSave(benchmark::State& state)
{
    PeerCache peer = MakePeer(int(state.range(0)));
    const std::string tmp = (Env().folder / "peer.tmp").string(),
                      index = (Env().folder / "peer.qxc").string();
    for (auto _ : state)
    {
        const std::vector<uint8_t> b = PeerBytes(peer);
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        // fflush hands the stdio buffer to the kernel, and fsync then forces it to disk; without
        // the flush, fsync could miss buffered bytes. The rename comes last, so the index name
        // never points at a half-written file.
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
        std::rename(tmp.c_str(), index.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OursLoad(benchmark::State& state)
{
    auto cache = MakeCache(int(state.range(0)));
    // Untimed: the save comes before the loop, which then loads the same index into the same cache
    // object on each pass.
    cache->FileCache_Save();
    const MOS_FileName index = cache->FileCache_GetIndexName();
    for (auto _ : state) benchmark::DoNotOptimize(cache->FileCache_Load(index)); // a good index stays
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PeerLoad(benchmark::State& state)
{
    PeerCache source = MakePeer(int(state.range(0)));
    const std::string index = (Env().folder / "peer_load.qxc").string();
    {
        const std::vector<uint8_t> b = PeerBytes(source);
        std::ofstream(index, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    for (auto _ : state)
    {
        std::ifstream in(index, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const uint32_t stored = uint32_t(b[b.size() - 4]) | uint32_t(b[b.size() - 3]) << 8 |
                                uint32_t(b[b.size() - 2]) << 16 | uint32_t(b[b.size() - 1]) << 24;
        // The last four bytes are the checksum itself, so they are left out of the sum, matching
        // PeerBytes.
        if (stored != uint32_t(crc32(0, b.data(), uInt(b.size() - 4)))) state.SkipWithError("crc");
        PeerCache peer;
        // Skips the two header words. The entry count among them is not used; the loop runs until
        // p reaches the checksum.
        size_t p = 8;
        // Both readers advance the shared p, so the calls below must follow the exact field order
        // of PeerBytes.
        auto u32 = [&]
        {
            const uint32_t v = uint32_t(b[p]) | uint32_t(b[p + 1]) << 8 | uint32_t(b[p + 2]) << 16 |
                               uint32_t(b[p + 3]) << 24;
            p += 4;
            return v;
        };
        auto str = [&]
        {
            const uint32_t n = u32();
            std::u16string s(n, u'\0');
            for (uint32_t i = 0; i < n; ++i, p += 2) s[i] = char16_t(b[p] | b[p + 1] << 8);
            return s;
        };
        const size_t end = b.size() - 4;
        while (p < end)
        {
            std::u16string name = str();
            std::u16string disk = str();
            const uint32_t size = u32();
            p += 24;
            // Reads the lock word only to move p on to the next entry.
            u32();
            peer.Insert(name, disk, size);
        }
        benchmark::DoNotOptimize(peer.entries.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

// Each Arg arrives as state.range(0). Ours and peer use the same sizes and units, so their rows
// can be compared directly.
BENCHMARK(OursLookup)->Name("ours:lookup")->Arg(10000)->Arg(100000);
BENCHMARK(PeerLookup)->Name("peer:lookup")->Arg(10000)->Arg(100000);
BENCHMARK(OursInsert)->Name("ours:insert")->Arg(10000)->Arg(100000);
BENCHMARK(PeerInsert)->Name("peer:insert")->Arg(10000)->Arg(100000);
BENCHMARK(OursSave)->Name("ours:index_save")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerSave)->Name("peer:index_save")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(OursLoad)->Name("ours:index_load")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerLoad)->Name("peer:index_load")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
