// Decoding whole sounds: WAV, Ogg Vorbis, MP3, playlists, and bad data.
#include "port/sound/sound_system.h"
#include "port/sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

class SoundDecode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SND_System_Create(&sys), SND_OK);
        ASSERT_EQ(sys->init(32, SND_INIT_MANUAL_MIX), SND_OK);
    }
    void TearDown() override { EXPECT_EQ(sys->release(), SND_OK); }

    SND_Result fromMemory(const std::string& bytes, SND_Sound** sound)
    {
        SND_CreateInfo info;
        info.length = static_cast<uint32_t>(bytes.size());
        return sys->createSound(bytes.data(), SND_MODE_OPENMEMORY, &info, sound);
    }

    SND_System* sys = nullptr;
};

struct DecodeCase
{
    const char* label;
    std::string bytes;
    SND_SoundType type;
    SND_SoundFormat format;
    int rate;
    int channels;
    uint32_t frames;
    uint32_t probe;   // frame whose value is checked
    int16_t expected; // value of the first channel there
    int tolerance;
};

TEST_F(SoundDecode, KnownTonesGiveLengthRateAndSamples)
{
    // 441 Hz at amplitude 0.5: a peak of 16383 every period.
    const int16_t peak44 =
        static_cast<int16_t>(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 441.0 * 1025 / 44100)));
    const int16_t peak22 =
        static_cast<int16_t>(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 441.0 * 512 / 22050)));
    const std::vector<int16_t> mono = sndtest::tone(22050, 1, 2205);
    const std::vector<DecodeCase> cases = {
        {"wav16 mono", sndtest::makeWav(22050, 1, 16, mono), SND_SOUND_TYPE_WAV, SND_SOUND_FORMAT_PCM16,
         22050, 1, 2205, 512, mono[512], 0},
        {"wav8 stereo", sndtest::makeWav(11025, 2, 8, sndtest::tone(11025, 2, 1000)), SND_SOUND_TYPE_WAV,
         SND_SOUND_FORMAT_PCM8, 11025, 2, 1000, 25,
         static_cast<int16_t>((sndtest::tone(11025, 2, 1000)[50] >> 8) << 8), 0},
        {"ogg stereo", sndtest::readFile(sndtest::fixture("tone_44k_stereo.ogg")), SND_SOUND_TYPE_OGGVORBIS,
         SND_SOUND_FORMAT_COMPRESSED, 44100, 2, 11025, 1025, peak44, 2000},
        {"mp3 mono", sndtest::readFile(sndtest::fixture("tone_22k_mono.mp3")), SND_SOUND_TYPE_MPEG,
         SND_SOUND_FORMAT_COMPRESSED, 22050, 1, 5512, 512, peak22, 2500},
    };
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.bytes.empty());
        SND_Sound* s = nullptr;
        ASSERT_EQ(fromMemory(c.bytes, &s), SND_OK);
        SND_SoundType type;
        SND_SoundFormat format;
        int channels = 0, bits = 0;
        ASSERT_EQ(s->getFormat(&type, &format, &channels, &bits), SND_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(channels, c.channels);
        float rate = 0;
        ASSERT_EQ(s->getDefaults(&rate), SND_OK);
        EXPECT_EQ(rate, static_cast<float>(c.rate));
        uint32_t frames = 0, ms = 0;
        ASSERT_EQ(s->getLength(&frames, SND_TIMEUNIT_PCM), SND_OK);
        ASSERT_EQ(s->getLength(&ms, SND_TIMEUNIT_MS), SND_OK);
        // Lossy coders may pad a little; the WAV reader must be exact.
        if (c.tolerance == 0)
            EXPECT_EQ(frames, c.frames);
        else
            EXPECT_NEAR(static_cast<double>(frames), c.frames, 64);
        EXPECT_EQ(ms, static_cast<uint64_t>(frames) * 1000 / c.rate);
        std::vector<int16_t> pcm(2 * c.channels);
        uint32_t got = 0;
        ASSERT_EQ(s->readPcm(c.probe, pcm, &got), SND_OK);
        ASSERT_EQ(got, 2u);
        EXPECT_NEAR(pcm[0], c.expected, c.tolerance);
        EXPECT_EQ(s->release(), SND_OK);
    }
}

TEST_F(SoundDecode, FileAndMemoryGiveTheSameSound)
{
    std::string path = ::testing::TempDir() + "snd_decode_tone.wav";
    std::string bytes = sndtest::makeWav(8000, 1, 16, sndtest::tone(8000, 1, 800));
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    SND_Sound* a = nullptr;
    SND_Sound* b = nullptr;
    ASSERT_EQ(sys->createSound(path.c_str(), SND_MODE_DEFAULT, nullptr, &a), SND_OK);
    ASSERT_EQ(fromMemory(bytes, &b), SND_OK);
    std::vector<int16_t> pa(800), pb(800);
    uint32_t na = 0, nb = 0;
    ASSERT_EQ(a->readPcm(0, pa, &na), SND_OK);
    ASSERT_EQ(b->readPcm(0, pb, &nb), SND_OK);
    EXPECT_EQ(na, 800u);
    EXPECT_EQ(pa, pb);
    a->release();
    b->release();
    std::remove(path.c_str());
}

TEST_F(SoundDecode, BadDataIsRefusedWithItsCode)
{
    std::string wav = sndtest::makeWav(8000, 1, 16, sndtest::tone(8000, 1, 100));
    std::string wav24 = wav;
    wav24[34] = 24; // bits per sample
    std::string ogg = sndtest::readFile(sndtest::fixture("tone_44k_stereo.ogg"));
    std::string noFmt = "RIFF\x24\0\0\0WAVEdata\x08\0\0\0\0\0\0\0\0\0\0\0";
    noFmt.resize(28, '\0');
    const struct
    {
        const char* label;
        std::string bytes;
        SND_Result expected;
    } cases[] = {
        {"empty", "", SND_ERR_FILE_EOF},
        {"three bytes", "RIF", SND_ERR_FILE_EOF},
        {"header cut in fmt", wav.substr(0, 30), SND_ERR_FILE_EOF},
        {"ogg cut in its headers", ogg.substr(0, 60), SND_ERR_FILE_EOF},
        {"24-bit wav", wav24, SND_ERR_FORMAT},
        {"data before fmt", noFmt, SND_ERR_FORMAT},
        {"plain text", "this is a note about sounds, not a sound\nsecond line\n", SND_ERR_FORMAT},
        {"binary junk", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10), SND_ERR_FORMAT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        SND_Sound* s = reinterpret_cast<SND_Sound*>(1);
        EXPECT_EQ(fromMemory(c.bytes, &s), c.expected);
        EXPECT_EQ(s, nullptr);
    }
    SND_Sound* s = nullptr;
    EXPECT_EQ(sys->createSound("/nonexistent/folder/x.wav", SND_MODE_DEFAULT, nullptr, &s),
              SND_ERR_FILE_NOTFOUND);
}

TEST_F(SoundDecode, WavDataShorterThanDeclaredKeepsWhatIsThere)
{
    std::string wav = sndtest::makeWav(8000, 1, 16, sndtest::tone(8000, 1, 100));
    wav.resize(wav.size() - 40); // 20 frames missing
    SND_Sound* s = nullptr;
    ASSERT_EQ(fromMemory(wav, &s), SND_OK);
    uint32_t frames = 0;
    ASSERT_EQ(s->getLength(&frames, SND_TIMEUNIT_PCM), SND_OK);
    EXPECT_EQ(frames, 80u);
    s->release();
}

TEST_F(SoundDecode, PlaylistsGiveTheirEntriesAsFileTags)
{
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
        SND_Sound* s = nullptr;
        ASSERT_EQ(fromMemory(c.text, &s), SND_OK);
        SND_SoundType type;
        ASSERT_EQ(s->getFormat(&type, nullptr, nullptr, nullptr), SND_OK);
        EXPECT_EQ(type, SND_SOUND_TYPE_PLAYLIST);
        std::vector<std::string> files, titles;
        SND_Tag tag;
        for (int i = 0; s->getTag("FILE", i, &tag) == SND_OK; ++i) files.push_back(tag.data);
        for (int i = 0; s->getTag("TITLE", i, &tag) == SND_OK; ++i) titles.push_back(tag.data);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(titles, c.titles);
        SND_Channel ch;
        EXPECT_EQ(sys->playSound(s, nullptr, false, &ch), SND_ERR_FORMAT);
        s->release();
    }
}

TEST_F(SoundDecode, OggCommentsBecomeTags)
{
    SND_Sound* s = nullptr;
    ASSERT_EQ(fromMemory(sndtest::readFile(sndtest::fixture("tone_44k_stereo.ogg")), &s), SND_OK);
    int count = -1;
    ASSERT_EQ(s->getNumTags(&count), SND_OK);
    SND_Tag tag;
    EXPECT_EQ(s->getTag("FILE", 0, &tag), SND_ERR_INVALID_PARAM);
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(s->getTag(nullptr, i, &tag), SND_OK);
        EXPECT_FALSE(tag.name.empty());
    }
    s->release();
}

} // namespace
