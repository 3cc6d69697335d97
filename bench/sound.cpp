// Sound layer: mixing cost of 32 channels, Ogg decoding through the layer against libvorbisfile
// called directly, and the main thread's cost of a long playlist.
#include "application/src/application_main/app_sample.h"
#include "port/sound/sound_system.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Reads a whole file in binary mode, so no byte is translated. A file that cannot be opened gives
// an empty string, not an error, and the failure shows only where the bytes are used.
std::string fixture(const char* name)
{
    std::ifstream f(std::string(TARVO_SOURCE_DIR) + "/tests/fixtures/sound/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Builds a WAV file in memory from interleaved 16-bit stereo samples. The header takes 44 bytes
// and the RIFF size leaves out its first 8, hence the 36: two seconds at 48000 Hz are 192000
// samples, 384000 data bytes and a RIFF size of 384036.
std::string wavBytes(int rate, const std::vector<int16_t>& stereo)
{
    // Appends the low n bytes of v, lowest first as RIFF requires, whatever the byte order of the
    // machine: 16 in four bytes becomes 10 00 00 00 in hex.
    auto put = [](std::string& s, uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string w = "RIFF";
    put(w, static_cast<uint32_t>(36 + stereo.size() * 2), 4);
    w += "WAVEfmt ";
    put(w, 16, 4);
    put(w, 1, 2);
    put(w, 2, 2);
    put(w, static_cast<uint32_t>(rate), 4);
    // Bytes per second: two channels of two bytes make 4 bytes a frame, so 48000 Hz gives 192000.
    put(w, static_cast<uint32_t>(rate * 4), 4);
    put(w, 4, 2);
    put(w, 16, 2);
    w += "data";
    put(w, static_cast<uint32_t>(stereo.size() * 2), 4);
    for (int16_t v : stereo) put(w, static_cast<uint16_t>(v), 2);
    return w;
}

// Mixes one second of output with 32 channels playing: half at 48 kHz, half at 44.1 kHz
// (resampled). The counter rt_percent is the share of one core that real time would take.
void Mix32Channels(benchmark::State& state)
{
    port::sound::System* sys = nullptr;
    port::sound::CreateSystem(&sys);
    sys->Init(32, port::sound::kInitManualMix);
    std::vector<port::sound::Sound*> sounds;
    for (int rate : {48000, 44100})
    {
        // Two seconds of stereo, though an iteration mixes about one, so that no channel runs out
        // before it is rewound.
        std::vector<int16_t> pcm(static_cast<size_t>(rate) * 2 * 2);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(i * 0.01));
        std::string bytes = wavBytes(rate, pcm);
        port::sound::CreateInfo info;
        info.length = static_cast<uint32_t>(bytes.size());
        port::sound::Sound* s = nullptr;
        sys->CreateSound(bytes.data(), port::sound::kModeOpenMemory, &info, &s);
        sounds.push_back(s);
    }
    std::vector<port::sound::Channel> channels(32);
    for (size_t i = 0; i < channels.size(); ++i)
    {
        // Even channels take the 48 kHz sound and odd ones the 44.1 kHz sound, 16 each.
        sys->PlaySound(sounds[i % 2], nullptr, false, &channels[i]);
        // The 32 volumes add up to 0.96, just under full scale.
        channels[i].SetVolume(0.03f);
    }
    std::vector<float> block(1024 * 2);
    const int rate = sys->GetOutputRate();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Whole blocks only, so the last one may overshoot the second: at an output rate of 48000
        // this makes 47 calls and 48128 frames.
        for (int done = 0; done < rate; done += 1024) sys->Mix(block);
        benchmark::DoNotOptimize(block.data());
        // Rewinds each channel so that every iteration mixes the same stretch of sound.
        for (port::sound::Channel& c : channels) c.SetPosition(0, port::sound::kTimeUnitPcm);
    }
    int playing = 0;
    sys->GetChannelsPlaying(&playing);
    // Ended channels would make the mix look cheaper than it is, so the result counts only if all
    // 32 are still playing.
    if (playing != 32) state.SkipWithError("channels ended");
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // An iteration stands for one second of output, so 0.02 s spent on each reads as 2 percent.
    if (state.iterations() > 0) state.counters["rt_percent"] = 100.0 * spent.count() / state.iterations();
    sys->Release();
}
BENCHMARK(Mix32Channels)->Name("ours:mix_32_channels_1s")->Unit(benchmark::kMillisecond);

// The file is read once, on the first call, and both decode benchmarks call this before their
// timed loops, so disk time stays out of the results.
const std::string& oggData()
{
    static const std::string data = fixture("music_1500ms.ogg");
    return data;
}

void OursOggDecode(benchmark::State& state)
{
    port::sound::System* sys = nullptr;
    port::sound::CreateSystem(&sys);
    sys->Init(4, port::sound::kInitManualMix);
    const std::string& data = oggData();
    port::sound::CreateInfo info;
    info.length = static_cast<uint32_t>(data.size());
    uint32_t frames = 0;
    for (auto _ : state)
    {
        port::sound::Sound* s = nullptr;
        if (sys->CreateSound(data.data(), port::sound::kModeOpenMemory, &info, &s) != port::sound::kOk)
        {
            state.SkipWithError("decode failed");
            // SkipWithError does not leave the loop by itself; after the break the system is still
            // released.
            break;
        }
        s->GetLength(&frames, port::sound::kTimeUnitPcm);
        s->Release();
    }
    state.counters["frames"] = frames;
    sys->Release();
}
BENCHMARK(OursOggDecode)->Name("ours:ogg_decode")->Unit(benchmark::kMicrosecond);

// A read cursor over a string it does not own. pos never exceeds the string's size, which
// memRead's subtraction relies on.
struct Mem
{
    const std::string* data;
    size_t pos;
};

// Follows fread: copies what is left at most and returns whole items. With 30 bytes left, 10 items
// of 4 bytes copy 30 bytes and return 7; at the end it returns 0.
size_t memRead(void* ptr, size_t size, size_t n, void* ds)
{
    auto* m = static_cast<Mem*>(ds);
    size_t k = std::min(size * n, m->data->size() - m->pos);
    std::memcpy(ptr, m->data->data() + m->pos, k);
    m->pos += k;
    return size ? k / size : 0;
}
int memSeek(void* ds, ogg_int64_t off, int whence)
{
    auto* m = static_cast<Mem*>(ds);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                        : m->data->size();
    // A target outside the data is refused and pos stays as it was; the position just past the
    // last byte is allowed.
    if (base + off < 0 || base + off > static_cast<int64_t>(m->data->size())) return -1;
    m->pos = static_cast<size_t>(base + off);
    return 0;
}
long memTell(void* ds)
{
    return static_cast<long>(static_cast<Mem*>(ds)->pos);
}

// libvorbisfile straight from memory into a vector of 16-bit frames.
void PeerOggDecode(benchmark::State& state)
{
    const std::string& data = oggData();
    // There is no close callback, since the Mem on the stack has nothing to close.
    ov_callbacks cb{&memRead, &memSeek, nullptr, &memTell};
    size_t frames = 0;
    for (auto _ : state)
    {
        Mem m{&data, 0};
        OggVorbis_File vf;
        if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0)
        {
            state.SkipWithError("open failed");
            break;
        }
        int ch = ov_info(&vf, -1)->channels;
        // ov_pcm_total counts frames, so it is multiplied by the channels. It needs a seekable
        // stream, which memSeek and memTell provide.
        std::vector<int16_t> pcm(static_cast<size_t>(ov_pcm_total(&vf, -1)) * ch);
        size_t bytes = 0;
        int bitstream = 0;
        // One ov_read returns only a small piece, so it is repeated into the remaining room until
        // it gives 0 at the end or a negative error.
        for (;;)
        {
            long got = ov_read(&vf, reinterpret_cast<char*>(pcm.data()) + bytes,
                               static_cast<int>(pcm.size() * 2 - bytes), 0, 2, 1, &bitstream);
            if (got <= 0) break;
            bytes += static_cast<size_t>(got);
        }
        frames = bytes / (2 * ch);
        benchmark::DoNotOptimize(pcm.data());
        // Frees what opening allocated, inside the timed loop just as the other side's Release is.
        ov_clear(&vf);
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(PeerOggDecode)->Name("peer:ogg_decode")->Unit(benchmark::kMicrosecond);

// The main thread's share of loading a downloaded playlist of 10,000 entries: its entries read
// from the loaded sound into the sample's list (the text was parsed on the loader's thread). The
// counter frames_per_1000 is that time for 1,000 entries in frames of 1/60 s.
void PlaylistEntries10000(benchmark::State& state)
{
    constexpr int kEntries = 10000;
    port::sound::System* sys = nullptr;
    port::sound::CreateSystem(&sys);
    sys->Init(4, port::sound::kInitManualMix);
    std::string list = "#EXTM3U\n";
    // Twelve songs share an album: entry 25 lies in Album 2 as song 2.
    for (int i = 0; i < kEntries; ++i)
        list += "#EXTINF:180,Artist " + std::to_string(i) + " - Title\n/home/user/Musik/K\xC3\xBCnstler/Album " +
                std::to_string(i / 12) + "/" + std::to_string(i % 12 + 1) + " Lied.ogg\n";
    port::sound::CreateInfo info;
    info.length = static_cast<uint32_t>(list.size());
    port::sound::Sound* sound = nullptr;
    if (sys->CreateSound(list.data(), port::sound::kModeOpenMemory, &info, &sound) != port::sound::kOk)
    {
        state.SkipWithError("the playlist did not load");
        sys->Release();
        return;
    }
    size_t entries = 0;
    for (auto _ : state)
    {
        const std::vector<MOS_StringT<24, 1>> playlist = APP_Sample::Sample_ReadPlaylist(*sound);
        entries = playlist.size();
        benchmark::DoNotOptimize(playlist.data());
    }
    if (entries != kEntries) state.SkipWithError("entries lost");
    state.counters["entries"] = static_cast<double>(entries);
    // Inverting the rate divides the time per iteration by 10000 / 1000 / 60, about 0.167: 1 ms
    // for the list gives 0.006 frames per 1,000 entries.
    state.counters["frames_per_1000"] = benchmark::Counter(
        kEntries / 1000.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    sound->Release();
    sys->Release();
}
BENCHMARK(PlaylistEntries10000)->Name("figure:playlist_10000_entries")->Unit(benchmark::kMillisecond);

} // namespace

// Runs each benchmark for at least two seconds unless told otherwise: the decode pair is
// short and noisy on a loaded machine.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    // args keeps a pointer into this string, so it must live until Initialize has read it.
    std::string minTime = "--benchmark_min_time=2";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_min_time", 0) == 0;
    // Goes right after the program name, which must stay first.
    if (!given) args.insert(args.begin() + 1, minTime.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    // Initialize removes the flags it knows and lowers n, so whatever is left is unknown and ends
    // the run with 1.
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
