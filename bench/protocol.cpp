// Protocol lines: sign, verify and parse typical lines; "ZIP " containers against zlib itself.

#include "base/mos_string_tokenizer.h"
#include "base/mos_unicode.h"
#include "protocol/anw_protocol_line.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace
{
// The length is passed along with the pointer, so the text needs no terminator. The size is cast
// to int32_t, so it must fit in 31 bits.
MOS_StringT<24, 1> Wide(const std::string& text)
{
    MOS_StringT<24, 1> s;
    s.StringMemory_SetChars(text.data(), static_cast<int32_t>(text.size()), 0);
    return s;
}

const std::vector<MOS_StringT<24, 1>>& TypicalMessages()
{
    // Built on the first call and shared after that. ProtocolLines asks for it before its loop, so
    // the conversion is not timed.
    static const std::vector<MOS_StringT<24, 1>> messages = {
        Wide("pos id=123456 x=12.5 y=0.0 z=-3.25 r=1.57 a=walk"),
        Wide("stat id=98765 s=1 t=1734100000000"),
        Wide("api 1000000042 chat_scene_send \"{\\\"scene_id\\\":77,\\\"data\\\":\\\"hello there\\\"}\" e"),
        Wide("ping"),
        Wide("item id=5512 tpl=anim_dance owner=123456 slot=3"),
    };
    return messages;
}

void ProtocolLines(benchmark::State& state)
{
    const auto& messages = TypicalMessages();
    uint32_t sequence = 0;
    // Declared outside the loop, so whatever storage the strings hold can serve the next iteration
    // too.
    MOS_StringT<24, 1> line, body, message, container, token;
    size_t i = 0;
    int64_t words = 0;
    for (auto _ : state)
    {
        // Takes the messages in turn: with five of them, i = 7 picks index 2, the api line. A
        // million iterations run each message 200,000 times.
        const MOS_StringT<24, 1>& m = messages[i++ % messages.size()];
        ANW_Line_Sign(m, sequence, line, body);
        // The server's reply form: tag and body without the sequence number.
        ANW_Line_Verify(line, message);
        // None of the sample messages starts with "ZIP ", so this measures what the call costs on
        // ordinary lines.
        ANW_Line_Unpack(message, container);
        MOS_StringTokenizer reader(message, 1, u' ');
        while (reader.GetNextToken(token, MOS_StringT_GetEmpty())) ++words;
    }
    // The word count is used here so that the compiler cannot drop the token loop.
    benchmark::DoNotOptimize(words);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProtocolLines)->Name("protocol_lines:sign_verify_parse")->Iterations(1000000);

struct ZipData
{
    std::string text;
    std::vector<unsigned char> packed;
    MOS_StringT<24, 1> container;
};

const ZipData& Zip()
{
    // Both zip benchmarks read this one object, so they unpack the same compressed bytes.
    static const ZipData data = []
    {
        ZipData d;
        for (int i = 0; i < 400; ++i)
            d.text += "item id=" + std::to_string(5000 + i) + " tpl=anim_" + std::to_string(i % 17) +
                      " owner=123456 slot=" + std::to_string(i % 9) + " name=\"Item number " +
                      std::to_string(i) + "\"\n";
        // compressBound gives the worst case. n goes into compress as the buffer's capacity and
        // comes back as the packed length, to which the vector is then cut.
        uLongf n = compressBound(d.text.size());
        d.packed.resize(n);
        compress(d.packed.data(), &n, reinterpret_cast<const Bytef*>(d.text.data()), d.text.size());
        d.packed.resize(n);
        std::string b64(MOS_Base64_EncodedSize(n), '\0');
        MOS_Base64_EncodeTo(d.packed.data(), n, b64.data());
        // The container is the tag, the unpacked size in decimal and the base64 text, separated by
        // single spaces.
        d.container = Wide("ZIP " + std::to_string(d.text.size()) + " " + b64);
        return d;
    }();
    return data;
}

void OursZipUnpack(benchmark::State& state)
{
    const ZipData& d = Zip();
    MOS_StringT<24, 1> text;
    for (auto _ : state)
    {
        // The input is the whole container with header and base64, while the peer starts from the
        // raw zlib bytes.
        ANW_Line_Unpack(d.container, text);
        benchmark::DoNotOptimize(text.StringMemory_GetText());
    }
    // Counts unpacked bytes, as the peer does, so the two rates can be compared.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}
BENCHMARK(OursZipUnpack)->Name("ours:zip_unpack");

void PeerZipUnpack(benchmark::State& state)
{
    const ZipData& d = Zip();
    std::vector<unsigned char> out(d.text.size());
    for (auto _ : state)
    {
        // uncompress overwrites n with the number of bytes written, so the capacity is set again
        // for each call.
        uLongf n = static_cast<uLongf>(out.size());
        uncompress(out.data(), &n, d.packed.data(), static_cast<uLong>(d.packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.text.size()));
}
BENCHMARK(PeerZipUnpack)->Name("peer:zip_unpack");
} // namespace

BENCHMARK_MAIN();
