// UTF-8 <-> UTF-16 conversion of 1 MB of mixed text: ours against iconv.
#include "base/mos_unicode.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// About 1 MB of UTF-8: mostly ASCII with German, French, Turkish, Cyrillic, CJK and emoji pieces.
const std::string& MixedText()
{
    static const std::string text = []
    {
        // Some literals are split right after a hex escape because such an escape takes in every
        // hex digit that follows: written in one piece, \x9F and the "e" of "e aus" would be read
        // as \x9Fe.
        const char* pieces[] = {
            "Hello and welcome to the room! ",
            "Gr\xC3\xBC\xC3\x9F"
            "e aus M\xC3\xBCnchen, sch\xC3\xB6n dich zu sehen. ",
            "\xC3\x87"
            "a va tr\xC3\xA8s bien, merci. ",
            "\xC4\xB0yi ak\xC5\x9F"
            "amlar! ",
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ",
            "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C ",
            "Party tonight at 20:00 in the club \xF0\x9F\x8E\x89\xF0\x9F\x98\x80 ",
            "user_4711 joined the chat; score=12345, level 7.\n",
        };
        std::string s;
        s.reserve(1 << 20);
        unsigned seed = 12345;
        // Stops at the first length of 1,048,576 bytes or more. Whole pieces are appended, so the
        // text never ends inside a multi-byte sequence, which iconv would report as an error.
        while (s.size() < (1u << 20))
        {
            seed = seed * 1103515245u + 12345u;
            s += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
        }
        return s;
    }();
    return text;
}

const std::u16string& MixedText16()
{
    static const std::u16string text = []
    {
        const std::string& s = MixedText();
        // One unit per input byte is always enough: sequences of one, two or three bytes give one
        // unit, and those of four bytes give two. The resize below then cuts the string to the
        // count the conversion returns.
        std::u16string u(s.size(), u'\0');
        u.resize(static_cast<size_t>(MOS_UTF8ToUTF16(s.data(), s.size(), u.data())));
        return u;
    }();
    return text;
}

// Ours: the string conversions the program uses, into strings that keep their storage between runs.
void Ours_Utf8ToUtf16(benchmark::State& state)
{
    const std::string& in = MixedText();
    MOS_StringT<24, 1> out;
    for (auto _ : state)
    {
        int ok = MOS_StringT_SetFromUTF8(out, in.data(), static_cast<int32_t>(in.size()));
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    // The rate is based on the input size here and in the peer, so the two can be compared
    // directly. The opposite direction counts two bytes per UTF-16 unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void Ours_Utf16ToUtf8(benchmark::State& state)
{
    const std::u16string& text = MixedText16();
    MOS_StringT<24, 1> in(MOS_StringTemp(text.data(), static_cast<int32_t>(text.size())));
    MOS_StringMemory<char, 1024, 1> out;
    for (auto _ : state)
    {
        int ok = in.StringT_ToUTF8(out);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}

// Converts the whole input in one call and returns the number of bytes written.
size_t IconvRun(iconv_t cd, const char* in, size_t inBytes, char* out, size_t outBytes)
{
    // With null buffers this puts the descriptor back into its initial state, so one descriptor
    // serves all iterations.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t left = outBytes;
    // Invalid input, a cut-off sequence and a full output buffer all return -1. Aborting keeps a
    // partial conversion from being timed as a complete one.
    if (iconv(cd, &src, &inBytes, &dst, &left) == static_cast<size_t>(-1)) std::abort();
    return outBytes - left;
}

void Peer_Utf8ToUtf16(benchmark::State& state)
{
    const std::string& in = MixedText();
    std::vector<char16_t> out(in.size());
    // Naming the byte order keeps iconv from writing a byte order mark, which would add a unit
    // that our conversion doesn't produce.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state)
    {
        size_t n = IconvRun(cd, in.data(), in.size(), reinterpret_cast<char*>(out.data()), out.size() * 2);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void Peer_Utf16ToUtf8(benchmark::State& state)
{
    const std::u16string& in = MixedText16();
    // A single unit needs at most three bytes of UTF-8, and a surrogate pair needs four for its
    // two units, so the buffer can't run full.
    std::vector<char> out(in.size() * 3);
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state)
    {
        size_t n =
            IconvRun(cd, reinterpret_cast<const char*>(in.data()), in.size() * 2, out.data(), out.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size() * 2));
}
} // namespace

BENCHMARK(Ours_Utf8ToUtf16)->Name("ours:utf8_to_utf16");
BENCHMARK(Peer_Utf8ToUtf16)->Name("peer:utf8_to_utf16");
BENCHMARK(Ours_Utf16ToUtf8)->Name("ours:utf16_to_utf8");
BENCHMARK(Peer_Utf16ToUtf8)->Name("peer:utf16_to_utf8");

BENCHMARK_MAIN();
