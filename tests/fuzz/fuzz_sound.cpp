// Sound files and streams: WAV, Ogg Vorbis and MP3 headers and data, and M3U and PLS playlists. The
// input is the file as it stands (so that sound files serve as seeds); its length picks the name
// hint and whether the source can seek (files) or not (streams). A decoder that opens is read,
// sought and read again, a bounded number of frames. A playlist is also loaded whole and its
// entries read as the sample reads them.
#include "application/src/application_main/app_sample.h"
#include "fuzz_common.h"
#include "port/sound/sound_decoder.h"
#include "port/sound/sound_source.h"
#include "port/sound/sound_system.h"

namespace
{
// A source that cannot seek, as a stream from the network.
class StreamSource final : public port::sound::ByteSource
{
public:
    explicit StreamSource(std::vector<uint8_t> data) : m_Inner(std::move(data)) {}
    size_t Read(void* dst, size_t n) override { return m_Inner.Read(dst, n); }
    int64_t Tell() const override { return m_Inner.Tell(); }
    size_t Peek(void* dst, size_t n) override { return m_Inner.Peek(dst, n); }

private:
    port::sound::MemorySource m_Inner;
};

void Play(port::sound::Decoder& decoder)
{
    int16_t frames[2 * 1024];
    size_t total = 0;
    for (int i = 0; i < 16; ++i)
    {
        const size_t n = decoder.Read(frames, 1024);
        total += n;
        if (n == 0) break;
    }
    if (decoder.lengthFrames > 0) decoder.Seek(decoder.lengthFrames / 2);
    decoder.Seek(0);
    decoder.Read(frames, 1024);
    (void)total;
}

// The playlist loaded from memory, as the sample's loader loads it, and its entries.
void ReadPlaylist(const uint8_t* data, size_t size)
{
    static port::sound::System* system = []
    {
        port::sound::System* created = nullptr;
        port::sound::CreateSystem(&created);
        created->Init(4, port::sound::kInitManualMix);
        return created;
    }();
    port::sound::CreateInfo info;
    info.length = static_cast<uint32_t>(size);
    port::sound::Sound* sound = nullptr;
    if (system->CreateSound(reinterpret_cast<const char*>(data), port::sound::kModeOpenMemory, &info, &sound) !=
            port::sound::kOk ||
        !sound)
        return;
    port::sound::SoundType type{};
    sound->GetFormat(&type, nullptr, nullptr, nullptr);
    if (type == port::sound::kSoundTypePlaylist) APP_Sample::Sample_ReadPlaylist(*sound);
    sound->Release();
}

// The decoder reads from the source while it lives, so it goes first.
void Open(port::sound::ByteSource& source, const std::string& hint)
{
    std::unique_ptr<port::sound::Decoder> decoder;
    if (port::sound::OpenDecoder(source, hint, &decoder) == port::sound::kOk && decoder) Play(*decoder);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    static const char* const hints[] = {"fuzz.wav", "fuzz.ogg", "fuzz.mp3", "fuzz.m3u", "fuzz.pls", "fuzz"};
    const std::string hint = hints[size % 6];
    if (size > 0 && (hint == "fuzz.m3u" || hint == "fuzz.pls")) ReadPlaylist(data, size);
    std::vector<uint8_t> bytes(data, data + size);
    if ((size / 6) % 2)
    {
        StreamSource source(std::move(bytes));
        Open(source, hint);
    }
    else
    {
        port::sound::MemorySource source(std::move(bytes));
        Open(source, hint);
    }
    return 0;
}
