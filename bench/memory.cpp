// Small-block allocation: the memory system against the C library's malloc ("peer:") and mimalloc
// ("mimalloc:", loaded privately so that it does not replace malloc), one thread and four; and the
// resident size of one million 32-byte blocks.
#include "platform/app_memorys.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

struct Allocator
{
    void* (*alloc)(size_t);
    void (*free)(void*);
};

void* OursAlloc(size_t size)
{
    return APP_MemoryS::MemoryS_GetInstance()->Memory_Alloc(size, 0, nullptr);
}
void OursFree(void* p)
{
    APP_MemoryS::MemoryS_GetInstance()->Memory_Free(p);
}

Allocator Ours()
{
    return {OursAlloc, OursFree};
}
Allocator Peer()
{
    return {std::malloc, std::free};
}
Allocator Mimalloc()
{
    static Allocator a = []
    {
        void* lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        Allocator r{nullptr, nullptr};
        if (lib)
        {
            r.alloc = reinterpret_cast<void* (*)(size_t)>(dlsym(lib, "mi_malloc"));
            r.free = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mi_free"));
        }
        return r;
    }();
    return a;
}

// One block taken and given back, again and again.
template <Allocator (*A)()> void Pair(benchmark::State& state)
{
    const Allocator a = A();
    if (!a.alloc) return state.SkipWithError("allocator not available");
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = a.alloc(size);
        benchmark::DoNotOptimize(p);
        a.free(p);
    }
}

// 1,000 blocks of mixed small sizes taken, then given back in the same order (or reversed).
template <Allocator (*A)()> void Batch(benchmark::State& state)
{
    const Allocator a = A();
    if (!a.alloc) return state.SkipWithError("allocator not available");
    const bool reverse = state.range(0) != 0;
    std::vector<void*> blocks(1000);
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            blocks[i] = a.alloc(size_t(16 + (i * 37) % 240));
            static_cast<char*>(blocks[i])[0] = char(i);
        }
        if (reverse)
            for (int i = 1000; i-- > 0;) a.free(blocks[i]);
        else
            for (int i = 0; i < 1000; ++i) a.free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

#define MEMORY_BENCH(name, fn, ...)                                                                          \
    BENCHMARK(fn<Ours>)->Name("ours:" name)->__VA_ARGS__;                                                    \
    BENCHMARK(fn<Peer>)->Name("peer:" name)->__VA_ARGS__;                                                    \
    BENCHMARK(fn<Mimalloc>)->Name("mimalloc:" name)->__VA_ARGS__

MEMORY_BENCH("pair_32", Pair, Arg(32));
MEMORY_BENCH("pair_200", Pair, Arg(200));
MEMORY_BENCH("batch_fifo", Batch, Arg(0));
MEMORY_BENCH("batch_lifo", Batch, Arg(1));
MEMORY_BENCH("pair_32_4threads", Pair, Arg(32)->Threads(4)->UseRealTime());
MEMORY_BENCH("batch_lifo_4threads", Batch, Arg(1)->Threads(4)->UseRealTime());

long ResidentKilobytes()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return kb;
}

// Peak resident growth of a child process that takes one million 32-byte blocks: a counter (the
// time is that of a fork), so these are named apart from the timed pairs.
template <Allocator (*A)()> void Resident(benchmark::State& state)
{
    const Allocator a = A();
    if (!a.alloc) return state.SkipWithError("allocator not available");
    long grown = 0;
    for (auto _ : state)
    {
        int fds[2];
        if (pipe(fds) != 0) return state.SkipWithError("pipe");
        const pid_t child = fork();
        if (child == 0)
        {
            static void* blocks[1000000];
            const long before = ResidentKilobytes();
            for (auto& b : blocks)
            {
                b = a.alloc(32);
                std::memset(b, 1, 32);
            }
            const long kb = ResidentKilobytes() - before;
            (void)!write(fds[1], &kb, sizeof kb);
            _exit(0);
        }
        close(fds[1]);
        if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
        close(fds[0]);
        waitpid(child, nullptr, 0);
    }
    state.counters["resident_MB"] = double(grown) / 1024.0;
}
BENCHMARK(Resident<Ours>)->Name("resident:ours_1m_32")->Iterations(1);
BENCHMARK(Resident<Peer>)->Name("resident:peer_1m_32")->Iterations(1);
BENCHMARK(Resident<Mimalloc>)->Name("resident:mimalloc_1m_32")->Iterations(1);

} // namespace

BENCHMARK_MAIN();
