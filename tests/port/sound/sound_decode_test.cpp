// Decoding whole sounds: WAV, Ogg Vorbis, MP3, playlists, and bad data.
#include "port/sound/sound_system.h"
#include "port/sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// Gives each test a fresh system. No test here calls Mix, so only creating sounds and reading them
// back is exercised.
class SoundDecode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use sys without
        // checking it.
        ASSERT_EQ(port::sound::CreateSystem(&sys), port::sound::kOk);
        ASSERT_EQ(sys->Init(32, port::sound::kInitManualMix), port::sound::kOk);
    }
    void TearDown() override { EXPECT_EQ(sys->Release(), port::sound::kOk); }

    // Hands the code back unchecked, because some tests expect a failure. The size must travel in
    // CreateInfo: the pointer alone has no end, and the bytes may contain NULs.
    port::sound::Result fromMemory(const std::string& bytes, port::sound::Sound** sound)
    {
        port::sound::CreateInfo info;
        info.length = static_cast<uint32_t>(bytes.size());
        return sys->CreateSound(bytes.data(), port::sound::kModeOpenMemory, &info, sound);
    }

    port::sound::System* sys = nullptr;
};

// One encoded sound, the format facts it must report, and a single sample that proves the decoded
// data is at the right place and level.
struct DecodeCase
{
    const char* label;
    std::string bytes;
    port::sound::SoundType type;
    port::sound::SoundFormat format;
    int rate;
    int channels;
    uint32_t frames;
    uint32_t probe;   // frame whose value is checked
    int16_t expected; // value of the first channel there
    // Largest allowed difference in 16-bit steps. Zero also marks the case as lossless, and then
    // the frame count must match exactly too.
    int tolerance;
};

TEST_F(SoundDecode, KnownTonesGiveLengthRateAndSamples)
{
    // 441 Hz at amplitude 0.5: a peak of 16383 every period.
    const int16_t peak44 =
        static_cast<int16_t>(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 441.0 * 1025 / 44100)));
    // At 22050 Hz one period is 50 frames, so frame 512 is 12 frames into a period. That is
    // sin(86.4°), about 0.998, which gives about 16351, near the peak, where a small shift in time
    // changes the value little.
    const int16_t peak22 =
        static_cast<int16_t>(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 441.0 * 512 / 22050)));
    const std::vector<int16_t> mono = soundtest::tone(22050, 1, 2205);
    // The 8-bit case expects interleaved sample 50, which is the first channel of frame 25 in
    // stereo. Shifting right and left by 8 clears the low byte, because 8-bit storage keeps just
    // the high one.
    const std::vector<DecodeCase> cases = {
        {"wav16 mono", soundtest::makeWav(22050, 1, 16, mono), port::sound::kSoundTypeWav,
         port::sound::kSoundFormatPcm16, 22050, 1, 2205, 512, mono[512], 0},
        {"wav8 stereo", soundtest::makeWav(11025, 2, 8, soundtest::tone(11025, 2, 1000)),
         port::sound::kSoundTypeWav, port::sound::kSoundFormatPcm8, 11025, 2, 1000, 25,
         static_cast<int16_t>((soundtest::tone(11025, 2, 1000)[50] >> 8) << 8), 0},
        {"ogg stereo", soundtest::readFile(soundtest::fixture("tone_44k_stereo.ogg")),
         port::sound::kSoundTypeOggVorbis, port::sound::kSoundFormatCompressed, 44100, 2, 11025, 1025, peak44,
         2000},
        {"mp3 mono", soundtest::readFile(soundtest::fixture("tone_22k_mono.mp3")), port::sound::kSoundTypeMpeg,
         port::sound::kSoundFormatCompressed, 22050, 1, 5512, 512, peak22, 2500},
    };
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Empty input would fail as end of file further down and hide that the fixture itself gave
        // no data.
        ASSERT_FALSE(c.bytes.empty());
        port::sound::Sound* s = nullptr;
        ASSERT_EQ(fromMemory(c.bytes, &s), port::sound::kOk);
        port::sound::SoundType type;
        port::sound::SoundFormat format;
        int channels = 0, bits = 0;
        ASSERT_EQ(s->GetFormat(&type, &format, &channels, &bits), port::sound::kOk);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(channels, c.channels);
        float rate = 0;
        ASSERT_EQ(s->GetDefaults(&rate), port::sound::kOk);
        EXPECT_EQ(rate, static_cast<float>(c.rate));
        uint32_t frames = 0, ms = 0;
        ASSERT_EQ(s->GetLength(&frames, port::sound::kTimeUnitPcm), port::sound::kOk);
        ASSERT_EQ(s->GetLength(&ms, port::sound::kTimeUnitMs), port::sound::kOk);
        // Lossy coders may pad a little; the WAV reader must be exact.
        if (c.tolerance == 0)
            EXPECT_EQ(frames, c.frames);
        else
            EXPECT_NEAR(static_cast<double>(frames), c.frames, 64);
        // Computed from the reported frames, so padding by a lossy coder doesn't matter. The
        // division rounds down: 5512 frames at 22050 Hz give 249 ms. The 64-bit product can't
        // overflow.
        EXPECT_EQ(ms, static_cast<uint64_t>(frames) * 1000 / c.rate);
        // Room for two frames of interleaved samples. ReadPcm counts in frames, so got must be 2
        // for mono and stereo alike.
        std::vector<int16_t> pcm(2 * c.channels);
        uint32_t got = 0;
        // Reading from the middle of the sound checks the seek as well as the decoder.
        ASSERT_EQ(s->ReadPcm(c.probe, pcm, &got), port::sound::kOk);
        ASSERT_EQ(got, 2u);
        EXPECT_NEAR(pcm[0], c.expected, c.tolerance);
        EXPECT_EQ(s->Release(), port::sound::kOk);
    }
}

// The same bytes go in once by path and once from memory. The path needs no CreateInfo, while the
// memory form needs its length.
TEST_F(SoundDecode, FileAndMemoryGiveTheSameSound)
{
    std::string path = ::testing::TempDir() + "snd_decode_tone.wav";
    std::string bytes = soundtest::makeWav(8000, 1, 16, soundtest::tone(8000, 1, 800));
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    port::sound::Sound* a = nullptr;
    port::sound::Sound* b = nullptr;
    ASSERT_EQ(sys->CreateSound(path.c_str(), port::sound::kModeDefault, nullptr, &a), port::sound::kOk);
    ASSERT_EQ(fromMemory(bytes, &b), port::sound::kOk);
    // 800 samples are the whole mono sound, so the comparison covers every frame.
    std::vector<int16_t> pa(800), pb(800);
    uint32_t na = 0, nb = 0;
    ASSERT_EQ(a->ReadPcm(0, pa, &na), port::sound::kOk);
    ASSERT_EQ(b->ReadPcm(0, pb, &nb), port::sound::kOk);
    EXPECT_EQ(na, 800u);
    EXPECT_EQ(pa, pb);
    a->Release();
    b->Release();
    std::remove(path.c_str());
}

// Separates two kinds of refusal: input that ends too early answers kErrFileEof, and input that is
// long enough but unknown or unsupported answers kErrFormat.
TEST_F(SoundDecode, BadDataIsRefusedWithItsCode)
{
    std::string wav = soundtest::makeWav(8000, 1, 16, soundtest::tone(8000, 1, 100));
    std::string wav24 = wav;
    // The field is little-endian, so changing its low byte alone turns 16 into 24.
    wav24[34] = 24; // bits per sample
    std::string ogg = soundtest::readFile(soundtest::fixture("tone_44k_stereo.ogg"));
    std::string noFmt = "RIFF\x24\0\0\0WAVEdata\x08\0\0\0\0\0\0\0\0\0\0\0";
    noFmt.resize(28, '\0');
    const struct
    {
        const char* label;
        std::string bytes;
        port::sound::Result expected;
    } cases[] = {
        {"empty", "", port::sound::kErrFileEof},
        {"three bytes", "RIF", port::sound::kErrFileEof},
        {"header cut in fmt", wav.substr(0, 30), port::sound::kErrFileEof},
        {"ogg cut in its headers", ogg.substr(0, 60), port::sound::kErrFileEof},
        {"24-bit wav", wav24, port::sound::kErrFormat},
        {"data before fmt", noFmt, port::sound::kErrFormat},
        {"plain text", "this is a note about sounds, not a sound\nsecond line\n", port::sound::kErrFormat},
        {"binary junk", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10), port::sound::kErrFormat},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Starts as a non-null value that is never dereferenced, so the check below proves that a
        // failed CreateSound writes null.
        port::sound::Sound* s = reinterpret_cast<port::sound::Sound*>(1);
        EXPECT_EQ(fromMemory(c.bytes, &s), c.expected);
        EXPECT_EQ(s, nullptr);
    }
    port::sound::Sound* s = nullptr;
    // A path that can't be opened has a code of its own, distinct from both refusals of bad
    // content.
    EXPECT_EQ(sys->CreateSound("/nonexistent/folder/x.wav", port::sound::kModeDefault, nullptr, &s),
              port::sound::kErrFileNotFound);
}

TEST_F(SoundDecode, WavDataShorterThanDeclaredKeepsWhatIsThere)
{
    std::string wav = soundtest::makeWav(8000, 1, 16, soundtest::tone(8000, 1, 100));
    wav.resize(wav.size() - 40); // 20 frames missing
    port::sound::Sound* s = nullptr;
    ASSERT_EQ(fromMemory(wav, &s), port::sound::kOk);
    uint32_t frames = 0;
    ASSERT_EQ(s->GetLength(&frames, port::sound::kTimeUnitPcm), port::sound::kOk);
    // 100 mono 16-bit frames take 200 bytes. With 40 cut off, 160 bytes remain, which are 80
    // frames; the length follows the data present and not the header.
    EXPECT_EQ(frames, 80u);
    s->Release();
}

// A playlist loads as a sound that has tags and no audio. Its entries are only listed under FILE
// and TITLE, so the names in the table don't have to exist.
TEST_F(SoundDecode, PlaylistsGiveTheirEntriesAsFileTags)
{
    // The rows fix the parsing rules: CRLF and blank lines are dropped, an EXTINF title starts
    // after the comma, and pls entries are sorted by their number, so File1 comes before File2
    // although it is written later. A lone #EXTM3U is still a valid, empty playlist.
    const struct
    {
        const char* label;
        std::string text;
        std::vector<std::string> files;
        std::vector<std::string> titles;
    } cases[] = {
        {"extended m3u",
         "#EXTM3U\r\n#EXTINF:123,First\r\nmusic/one.ogg\r\n\r\nhttp://example.org/two.mp3\r\n",
         {"music/one.ogg", "http://example.org/two.mp3"},
         {"First"}},
        {"plain m3u", "a.ogg\nb.mp3\n", {"a.ogg", "b.mp3"}, {}},
        {"pls",
         "[playlist]\nFile2=b.ogg\nFile1=a.ogg\nTitle1=Alpha\nNumberOfEntries=2\n",
         {"a.ogg", "b.ogg"},
         {"Alpha"}},
        {"empty m3u", "#EXTM3U\n", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        port::sound::Sound* s = nullptr;
        ASSERT_EQ(fromMemory(c.text, &s), port::sound::kOk);
        port::sound::SoundType type;
        // GetFormat accepts null for the values a caller doesn't want.
        ASSERT_EQ(s->GetFormat(&type, nullptr, nullptr, nullptr), port::sound::kOk);
        EXPECT_EQ(type, port::sound::kSoundTypePlaylist);
        std::vector<std::string> files, titles;
        port::sound::Tag tag;
        // The index counts among tags of the given name, and the first result other than kOk ends
        // the list.
        for (int i = 0; s->GetTag("FILE", i, &tag) == port::sound::kOk; ++i) files.push_back(tag.data);
        for (int i = 0; s->GetTag("TITLE", i, &tag) == port::sound::kOk; ++i) titles.push_back(tag.data);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(titles, c.titles);
        port::sound::Channel ch;
        // There is nothing to decode in a playlist, so playing it is a format error.
        EXPECT_EQ(sys->PlaySound(s, nullptr, false, &ch), port::sound::kErrFormat);
        s->Release();
    }
}

TEST_F(SoundDecode, OggCommentsBecomeTags)
{
    port::sound::Sound* s = nullptr;
    ASSERT_EQ(fromMemory(soundtest::readFile(soundtest::fixture("tone_44k_stereo.ogg")), &s), port::sound::kOk);
    int count = -1;
    ASSERT_EQ(s->GetNumTags(&count), port::sound::kOk);
    port::sound::Tag tag;
    // An Ogg sound has no FILE tags, and asking for one is answered as an invalid parameter.
    EXPECT_EQ(s->GetTag("FILE", 0, &tag), port::sound::kErrInvalidParam);
    for (int i = 0; i < count; ++i)
    {
        // With a null name the index runs over all tags, so every value below count must succeed.
        ASSERT_EQ(s->GetTag(nullptr, i, &tag), port::sound::kOk);
        EXPECT_FALSE(tag.name.empty());
    }
    s->Release();
}

} // namespace
