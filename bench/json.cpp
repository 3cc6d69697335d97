// Parsing and writing JSON documents of 1 MB and 20 MB: our reader and writer against
// nlohmann::json (peer) and RapidJSON on the same text. Our reader takes the text as UTF-16
// (the program's own form), the others as UTF-8; the texts are ASCII, so they are the same.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/jsn_json.h"

namespace
{

// Records of objects, arrays, strings with escapes, integers and numbers, to at least size bytes.
std::string MakeDocument(size_t size)
{
    std::string s = "{\"version\":3,\"name\":\"benchmark \\\"document\\\"\",\"items\":[";
    // The seed is fixed, so a given size yields the same text on each call and in each run.
    uint32_t seed = 12345;
    auto next = [&seed]()
    {
        // The unsigned product wraps modulo 2^32. The lowest bits of such a generator repeat after
        // short periods, so the shift drops eight of them and leaves a value from 0 to 16777215.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    // The length is tested before a record is added, so the text overshoots size by less than one
    // record plus the closing brackets and is never cut inside a record.
    for (int i = 0; s.size() < size; ++i)
    {
        if (i) s += ',';
        const uint32_t r = next();
        s += "{\"id\":" + std::to_string(i) + ",\"owner\":" + std::to_string(r % 100000);
        s += ",\"name\":\"Item " + std::to_string(r) + " \\\"quoted\\\" C:\\\\path\\\\file\\n\\tcaf\\u00e9\"";
        // The fraction is not padded: r = 1234567 gives 567.67, but r = 1234507 gives 507.7.
        s += ",\"price\":" + std::to_string(r % 1000) + "." + std::to_string(r % 100);
        s += ",\"active\":" + std::string(r & 1 ? "true" : "false");
        // std::to_string writes a double with six decimals: r = 1234567 gives
        // [70.875000,-16.750000,5]. The minus sign is plain text, so a zero becomes -0.000000,
        // which is still valid JSON.
        s += ",\"pos\":[" + std::to_string((r % 2000) / 8.0) + ",-" + std::to_string((r % 300) / 4.0) + "," +
             std::to_string(r % 7) + "]";
        s += ",\"tags\":[\"red\",\"green\",\"blue\",\"" + std::to_string(r % 97) + "\"]";
        s += ",\"meta\":{\"created\":\"2026-12-13T19:00:00Z\",\"rank\":" + std::to_string(r % 10) +
             ",\"note\":null,\"text\":\"A plain text without any escapes that is a little longer\"}}";
    }
    return s + "]}";
}

struct Documents
{
    std::string utf8;
    JSN_String utf16;
};

// The size only picks one of two slots, and a slot keeps the text of the first size asked for. The
// slots are static, so the returned reference stays valid across benchmarks.
const Documents& GetDocument(size_t size)
{
    static Documents small, large;
    Documents& d = size < 2000000 ? small : large;
    if (d.utf8.empty())
    {
        d.utf8 = MakeDocument(size);
        d.utf16.StringMemory_SetChars(d.utf8.data(), static_cast<int32_t>(d.utf8.size()), 0);
    }
    return d;
}

constexpr size_t kSmall = 1u << 20;
constexpr size_t kLarge = 20u << 20;

// The document is fetched before the loop, so making it is not timed. The tree is built and
// destroyed inside the loop, so freeing it counts as well.
void OursParse(benchmark::State& state, size_t size)
{
    const Documents& d = GetDocument(size);
    for (auto _ : state)
    {
        JSN_Json json;
        if (!json.Json_ReadFromString(d.utf16, 0)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(json.Node_GetCount());
    }
    // All the benchmarks count the UTF-8 length, although the UTF-16 form takes twice the bytes,
    // so their rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.utf8.size()));
}

void PeerParse(benchmark::State& state, size_t size)
{
    const Documents& d = GetDocument(size);
    for (auto _ : state)
    {
        nlohmann::json json = nlohmann::json::parse(d.utf8);
        benchmark::DoNotOptimize(json.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.utf8.size()));
}

void RapidParse(benchmark::State& state, size_t size)
{
    const Documents& d = GetDocument(size);
    for (auto _ : state)
    {
        rapidjson::Document json;
        // Passing a pointer and a length selects the copying parse, not the in-situ one, which
        // would overwrite the shared text.
        json.Parse(d.utf8.data(), d.utf8.size());
        if (json.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(json.MemberCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.utf8.size()));
}

void OursWrite(benchmark::State& state, size_t size)
{
    const Documents& d = GetDocument(size);
    JSN_Json json;
    json.Json_ReadFromString(d.utf16, 0);
    for (auto _ : state)
    {
        JSN_String text;
        json.Json_WriteText(text, 1);
        benchmark::DoNotOptimize(text.StringMemory_GetLength());
    }
    // This is the length of the source document, not of the text written. Writers may shorten it,
    // for example 70.875000 to 70.875, and the rates still share one base.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.utf8.size()));
}

void PeerWrite(benchmark::State& state, size_t size)
{
    const Documents& d = GetDocument(size);
    // The default nlohmann object keeps its keys sorted, so the dump has another member order than
    // the source.
    const nlohmann::json json = nlohmann::json::parse(d.utf8);
    for (auto _ : state)
    {
        std::string text = json.dump();
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.utf8.size()));
}

void RapidWrite(benchmark::State& state, size_t size)
{
    const Documents& d = GetDocument(size);
    rapidjson::Document json;
    json.Parse(d.utf8.data(), d.utf8.size());
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        // A writer tracks the nesting of one root value, so each pass starts with a new one on an
        // empty buffer.
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        json.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.utf8.size()));
}

} // namespace

// Name replaces the name made from the function and the 1mb tag; the last macro argument is passed
// on as size.
BENCHMARK_CAPTURE(OursParse, 1mb, kSmall)->Name("ours:parse_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeerParse, 1mb, kSmall)->Name("peer:parse_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidParse, 1mb, kSmall)->Name("rapidjson:parse_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursWrite, 1mb, kSmall)->Name("ours:write_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeerWrite, 1mb, kSmall)->Name("peer:write_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidWrite, 1mb, kSmall)->Name("rapidjson:write_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursParse, 20mb, kLarge)->Name("ours:parse_20mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeerParse, 20mb, kLarge)->Name("peer:parse_20mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidParse, 20mb, kLarge)->Name("rapidjson:parse_20mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursWrite, 20mb, kLarge)->Name("ours:write_20mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeerWrite, 20mb, kLarge)->Name("peer:write_20mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidWrite, 20mb, kLarge)->Name("rapidjson:write_20mb")->Unit(benchmark::kMillisecond);

// The 20 MB runs take several hundred milliseconds each: a longer minimum time than the library's
// default gives them enough iterations for a stable figure.
int main(int argc, char** argv)
{
    // The copy can grow by one argument, which argv cannot. It holds bare pointers, so minTime has
    // to live until Initialize has read them.
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=2";
    bool given = false;
    // rfind from position 0 can match only at the start, so this is a prefix test. An option given
    // by the user wins over the default.
    for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind("--benchmark_min_time", 0) == 0;
    if (!given) args.push_back(minTime.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
