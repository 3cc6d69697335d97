// Playing whole sounds: mixing, volume, pause, position, groups, end callbacks, release.
#include "port/sound/sound_system.h"
#include "port/sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

class SoundMix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SND_System_Create(&sys), SND_OK);
        ASSERT_EQ(sys->init(8, SND_INIT_MANUAL_MIX), SND_OK);
        ASSERT_EQ(sys->getOutputRate(), 48000);
    }
    void TearDown() override
    {
        if (sys)
        {
            EXPECT_EQ(sys->release(), SND_OK);
        }
    }

    SND_Sound* make(const std::vector<int16_t>& samples, int rate = 48000, int channels = 1)
    {
        std::string bytes = sndtest::makeWav(rate, channels, 16, samples);
        SND_CreateInfo info;
        info.length = static_cast<uint32_t>(bytes.size());
        SND_Sound* s = nullptr;
        EXPECT_EQ(sys->createSound(bytes.data(), SND_MODE_OPENMEMORY, &info, &s), SND_OK);
        return s;
    }

    // Mixes frames stereo frames; returns them.
    std::vector<float> mix(size_t frames)
    {
        std::vector<float> out(frames * 2, 7.0f);
        EXPECT_EQ(sys->mix(out), SND_OK);
        return out;
    }

    SND_System* sys = nullptr;
};

// Channel end callbacks record here.
struct Ends
{
    static inline std::atomic<int> count{0};
    static inline std::atomic<void*> userData{nullptr};
    static inline std::atomic<int> playFromCallback{-1};
    static inline SND_System* system = nullptr;
    static void reset()
    {
        count = 0;
        userData = nullptr;
        playFromCallback = -1;
    }
    static SND_Result onEnd(SND_Channel ch, SND_CallbackType type, void*, void*)
    {
        if (type != SND_CALLBACK_END) return SND_OK;
        void* u = nullptr;
        ch.getUserData(&u);
        userData = u;
        SND_Sound* sound = nullptr;
        ch.getCurrentSound(&sound);
        if (system && sound)
        {
            SND_Channel again;
            playFromCallback = system->playSound(sound, nullptr, false, &again);
        }
        ++count;
        return SND_OK;
    }
};

TEST_F(SoundMix, VolumePauseAndGroupsShapeTheOutput)
{
    SND_Sound* s = make(std::vector<int16_t>(48000, 8192)); // constant 0.25
    SND_ChannelGroup* fx = nullptr;
    ASSERT_EQ(sys->createChannelGroup("fx", &fx), SND_OK);
    SND_ChannelGroup* master = nullptr;
    ASSERT_EQ(sys->getMasterChannelGroup(&master), SND_OK);
    ASSERT_EQ(master->addGroup(fx, true), SND_OK);
    SND_Channel ch;
    ASSERT_EQ(sys->playSound(s, fx, true, &ch), SND_OK);

    const struct
    {
        const char* label;
        float channelVolume, fxVolume, masterVolume;
        bool paused;
        float expected;
    } cases[] = {
        {"paused", 1, 1, 1, true, 0.0f},
        {"full", 1, 1, 1, false, 0.25f},
        {"channel half", 0.5f, 1, 1, false, 0.125f},
        {"channel and group", 0.5f, 0.5f, 1, false, 0.0625f},
        {"master quarter", 1, 1, 0.25f, false, 0.0625f},
        {"loud is clipped", 8, 1, 1, false, 1.0f},
    };
    uint32_t lastPos = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(ch.setVolume(c.channelVolume), SND_OK);
        ASSERT_EQ(fx->setVolume(c.fxVolume), SND_OK);
        ASSERT_EQ(master->setVolume(c.masterVolume), SND_OK);
        ASSERT_EQ(ch.setPaused(c.paused), SND_OK);
        std::vector<float> out = mix(64);
        for (float v : out) ASSERT_NEAR(v, c.expected, 1e-4);
        uint32_t pos = 0;
        ASSERT_EQ(ch.getPosition(&pos, SND_TIMEUNIT_PCM), SND_OK);
        EXPECT_EQ(pos, lastPos + (c.paused ? 0 : 64));
        lastPos = pos;
    }
    // A paused group silences its channels too.
    ASSERT_EQ(master->setVolume(1), SND_OK);
    ASSERT_EQ(fx->setPaused(true), SND_OK);
    for (float v : mix(16)) ASSERT_EQ(v, 0.0f);
    s->release();
}

TEST_F(SoundMix, PositionAndRateConversion)
{
    std::vector<int16_t> ramp(4800);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    SND_Sound* at48 = make(ramp, 48000);
    SND_Sound* at24 = make(ramp, 24000);
    SND_Channel a, b;
    ASSERT_EQ(sys->playSound(at48, nullptr, true, &a), SND_OK);
    ASSERT_EQ(sys->playSound(at24, nullptr, true, &b), SND_OK);
    ASSERT_EQ(a.setPosition(10, SND_TIMEUNIT_MS), SND_OK); // frame 480
    ASSERT_EQ(b.setVolume(0), SND_OK);
    EXPECT_EQ(a.setPosition(200, SND_TIMEUNIT_MS), SND_ERR_INVALID_POSITION);
    a.setPaused(false);
    b.setPaused(false);
    std::vector<float> out = mix(100);
    EXPECT_NEAR(out[0] * 32768, 480, 0.01);
    EXPECT_NEAR(out[2 * 99] * 32768, 579, 0.01);
    uint32_t pa = 0, pb = 0;
    a.getPosition(&pa, SND_TIMEUNIT_PCM);
    b.getPosition(&pb, SND_TIMEUNIT_PCM);
    EXPECT_EQ(pa, 580u);
    EXPECT_EQ(pb, 50u); // half the output rate: half the frames
    // Interpolated: at24's frame 0.5 lies between 0 and 1.
    b.setVolume(1);
    a.setVolume(0);
    out = mix(2);
    EXPECT_NEAR(out[0] * 32768, 50, 0.01);
    EXPECT_NEAR(out[2] * 32768, 50.5, 0.01);
    at48->release();
    at24->release();
}

TEST_F(SoundMix, EndCallbackRunsOnceWithTheChannelsData)
{
    Ends::reset();
    Ends::system = sys;
    SND_Sound* s = make(std::vector<int16_t>(100, 1000));
    SND_Channel ch;
    ASSERT_EQ(sys->playSound(s, nullptr, false, &ch), SND_OK);
    int marker = 0;
    ASSERT_EQ(ch.setUserData(&marker), SND_OK);
    ASSERT_EQ(ch.setCallback(&Ends::onEnd), SND_OK);
    std::vector<float> out = mix(256);
    EXPECT_NEAR(out[2 * 99], 1000 / 32768.0, 1e-6);
    EXPECT_EQ(out[2 * 100], 0.0f);
    EXPECT_EQ(Ends::count.load(), 1);
    EXPECT_EQ(Ends::userData.load(), &marker);
    EXPECT_EQ(Ends::playFromCallback.load(), SND_ERR_INVALID_THREAD);
    mix(256);
    EXPECT_EQ(Ends::count.load(), 1);
    bool playing = true;
    EXPECT_EQ(ch.isPlaying(&playing), SND_ERR_INVALID_HANDLE);
    EXPECT_FALSE(playing);
    int n = -1;
    sys->getChannelsPlaying(&n);
    EXPECT_EQ(n, 0);
    Ends::system = nullptr;
    s->release();
}

TEST_F(SoundMix, StopsAndReleaseEndChannelsAndCallBack)
{
    Ends::reset();
    SND_Sound* s = make(std::vector<int16_t>(48000, 4000));
    SND_ChannelGroup* music = nullptr;
    ASSERT_EQ(sys->createChannelGroup("music", &music), SND_OK);
    SND_Channel c1, c2, c3;
    ASSERT_EQ(sys->playSound(s, music, false, &c1), SND_OK);
    ASSERT_EQ(sys->playSound(s, nullptr, false, &c2), SND_OK);
    ASSERT_EQ(sys->playSound(s, nullptr, false, &c3), SND_OK);
    for (SND_Channel* c : {&c1, &c2, &c3}) c->setCallback(&Ends::onEnd);

    ASSERT_EQ(c1.stop(), SND_OK); // by hand
    bool playing = true;
    EXPECT_EQ(c1.isPlaying(&playing), SND_OK); // valid until its callback ran
    EXPECT_FALSE(playing);
    SND_ChannelGroup* master = nullptr;
    sys->getMasterChannelGroup(&master);
    mix(32);
    EXPECT_EQ(Ends::count.load(), 1);
    ASSERT_EQ(master->stop(), SND_OK); // the master group stops both others
    mix(32);
    EXPECT_EQ(Ends::count.load(), 3);

    // Release while playing: the channel ends, the output goes silent, nothing dangles.
    Ends::reset();
    SND_Channel c4;
    ASSERT_EQ(sys->playSound(s, nullptr, false, &c4), SND_OK);
    c4.setCallback(&Ends::onEnd);
    mix(32);
    ASSERT_EQ(s->release(), SND_OK);
    for (float v : mix(32)) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(Ends::count.load(), 1);
    EXPECT_EQ(c4.setVolume(1), SND_ERR_INVALID_HANDLE);
}

TEST_F(SoundMix, ChannelsRunOutAndAreReused)
{
    SND_Sound* s = make(std::vector<int16_t>(10, 1));
    SND_Channel ch[9];
    for (int i = 0; i < 8; ++i) ASSERT_EQ(sys->playSound(s, nullptr, false, &ch[i]), SND_OK);
    EXPECT_EQ(sys->playSound(s, nullptr, false, &ch[8]), SND_ERR_CHANNEL_ALLOC);
    mix(16); // all end
    ASSERT_EQ(sys->playSound(s, nullptr, false, &ch[8]), SND_OK);
    // The slot is reused under a new handle: the old handle stays stale.
    for (int i = 0; i < 8; ++i) EXPECT_NE(ch[i], ch[8]);
    EXPECT_EQ(ch[0].setVolume(1), SND_ERR_INVALID_HANDLE);
    s->release();
}

TEST_F(SoundMix, ManualMixAndInitChecks)
{
    SND_System* other = nullptr;
    ASSERT_EQ(SND_System_Create(&other), SND_OK);
    std::vector<float> out(8);
    EXPECT_EQ(other->mix(out), SND_ERR_UNINITIALIZED);
    SND_Sound* s = nullptr;
    EXPECT_EQ(other->createSound("x.wav", 0, nullptr, &s), SND_ERR_UNINITIALIZED);
    EXPECT_EQ(other->init(0, 0), SND_ERR_INVALID_PARAM);
    EXPECT_EQ(other->release(), SND_OK);
}

// The real output on SDL's dummy driver: the mixer's own thread plays and calls back.
TEST(SoundOutput, DummyDriverPlaysToTheEndAndCallsBack)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SND_System* sys = nullptr;
    ASSERT_EQ(SND_System_Create(&sys), SND_OK);
    ASSERT_EQ(sys->init(32, SND_INIT_NORMAL), SND_OK);
    std::string bytes = sndtest::makeWav(48000, 1, 16, sndtest::tone(48000, 1, 2400));
    SND_CreateInfo info;
    info.length = static_cast<uint32_t>(bytes.size());
    SND_Sound* s = nullptr;
    ASSERT_EQ(sys->createSound(bytes.data(), SND_MODE_OPENMEMORY, &info, &s), SND_OK);

    static sndtest::Signal ended;
    static std::atomic<bool> otherThread{false};
    static std::thread::id mainThread;
    mainThread = std::this_thread::get_id();
    SND_Channel ch;
    ASSERT_EQ(sys->playSound(s, nullptr, true, &ch), SND_OK);
    ch.setCallback(
        [](SND_Channel, SND_CallbackType type, void*, void*)
        {
            otherThread = std::this_thread::get_id() != mainThread;
            ended.set(type);
            return SND_OK;
        });
    ASSERT_EQ(sys->mix(std::span<float>()), SND_ERR_INVALID_PARAM); // not in manual mode
    ch.setPaused(false);
    ASSERT_TRUE(ended.wait());
    EXPECT_EQ(ended.value, SND_CALLBACK_END);
    EXPECT_TRUE(otherThread.load());
    // Release with a channel playing.
    SND_Channel again;
    ASSERT_EQ(sys->playSound(s, nullptr, false, &again), SND_OK);
    EXPECT_EQ(s->release(), SND_OK);
    EXPECT_EQ(sys->release(), SND_OK);
}

} // namespace
