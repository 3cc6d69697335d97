// MOS_StringT<24, 1> against std::u16string: append, concatenate, compare and hash of short texts
// (under 24 units) and long ones; a text is compared with another and with an equal copy in a
// buffer of its own. The peer's hash is the same polynomial hash written plainly over
// the std::u16string's units, since the values must be the same.
#include "base/mos_string.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

using Str = MOS_StringT<24, 1>;

// The units run through 23 consecutive values and start over: with first = u'a', index 22 gives
// u'w' and index 23 gives u'a' again. For the starts used below no unit is ever zero, which the
// callers need, because they pass these texts on through c_str().
std::u16string Make(size_t n, char16_t first)
{
    std::u16string t;
    for (size_t i = 0; i < n; ++i) t += char16_t(first + i % 23);
    return t;
}

struct Texts
{
    std::u16string a, b, c;
};

const Texts& Short()
{
    static const Texts t{u"Room_", u"Lobby", u"#0042"}; // 15 units in all
    return t;
}
const Texts& Long()
{
    // 670 units in all. Concatenation appends a once more, which makes 970 here and 20 for the
    // short set, so the short result still stays under 24.
    static const Texts t{Make(300, u'a'), Make(250, u'A'), Make(120, u'0')};
    return t;
}

uint64_t PlainHash(const std::u16string& s)
{
    const uint64_t P = 1000000009ull;
    uint64_t h = 0, w = 1;
    for (char16_t u : s)
    {
        // Subtracting 96 in unsigned arithmetic wraps for units below it: u'R' (82) becomes 2^64 -
        // 14, and the remainder is taken of that wrapped sum. Signed arithmetic would give other
        // values for capitals and digits. For u"ab" the result is 1 * 1 + 2 * 51 = 103.
        h = (h + (uint64_t(u) - 96u) * w) % P;
        w = (w * 51) % P;
    }
    return h;
}

void OursAppend(benchmark::State& state, const Texts& t)
{
    const MOS_StringTemp a(t.a.c_str()), b(t.b.c_str()), c(t.c.c_str());
    for (auto _ : state)
    {
        // A new string in each iteration, so the growth from the length of a to the full length is
        // part of the measured time.
        Str s(a);
        s += b;
        s += c;
        benchmark::DoNotOptimize(s.StringMemory_GetText());
    }
}
void PeerAppend(benchmark::State& state, const Texts& t)
{
    for (auto _ : state)
    {
        std::u16string s(t.a);
        s += t.b;
        s += t.c;
        benchmark::DoNotOptimize(s.data());
    }
}

void OursConcat(benchmark::State& state, const Texts& t)
{
    const Str a(t.a.c_str()), b(t.b.c_str()), c(t.c.c_str());
    for (auto _ : state)
    {
        Str s = a + b + c + a;
        benchmark::DoNotOptimize(s.StringMemory_GetText());
    }
}
void PeerConcat(benchmark::State& state, const Texts& t)
{
    for (auto _ : state)
    {
        std::u16string s = t.a + t.b + t.c + t.a;
        benchmark::DoNotOptimize(s.data());
    }
}

void OursCompare(benchmark::State& state, const Texts& t)
{
    // The two texts share all of a and part at the first unit after it: u'L' against u'#' at index
    // 5, or u'A' against u'0' at index 300. The unequal comparison therefore has to get through
    // the common start first.
    const std::u16string xs(t.a + t.b), ys(t.a + t.c);
    const Str x(xs.c_str()), y(ys.c_str()), same(xs.c_str());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(MOS_StringTemp(x).StringTemp_Compare(y));
        benchmark::DoNotOptimize(MOS_StringTemp(x).StringTemp_Compare(same));
    }
}
void PeerCompare(benchmark::State& state, const Texts& t)
{
    // Copying through c_str() builds the text anew, so that even a string class that shares
    // storage between copies ends up with two buffers.
    const std::u16string x(t.a + t.b), y(t.a + t.c), same(x.c_str());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(x.compare(y));
        benchmark::DoNotOptimize(x.compare(same));
    }
}

void OursHash(benchmark::State& state, const Texts& t)
{
    const std::u16string xs(t.a + t.b + t.c);
    const Str x(xs.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(Str::StringT_Hash(x.StringMemory_GetText(), x.StringMemory_GetLength(), 0));
}
void PeerHash(benchmark::State& state, const Texts& t)
{
    const std::u16string x(t.a + t.b + t.c);
    for (auto _ : state) benchmark::DoNotOptimize(PlainHash(x));
}

// op must be a string literal, since it is joined with its neighbours: "append" yields
// "ours:append_short".
#define TARVO_PAIR(op, Ours, Peer)                                                                           \
    BENCHMARK_CAPTURE(Ours, short, Short())->Name("ours:" op "_short")->Repetitions(5);                      \
    BENCHMARK_CAPTURE(Peer, short, Short())->Name("peer:" op "_short")->Repetitions(5);                      \
    BENCHMARK_CAPTURE(Ours, long, Long())->Name("ours:" op "_long")->Repetitions(5);                         \
    BENCHMARK_CAPTURE(Peer, long, Long())->Name("peer:" op "_long")->Repetitions(5);

TARVO_PAIR("append", OursAppend, PeerAppend)
TARVO_PAIR("concat", OursConcat, PeerConcat)
TARVO_PAIR("compare", OursCompare, PeerCompare)
TARVO_PAIR("hash", OursHash, PeerHash)

} // namespace

BENCHMARK_MAIN();
