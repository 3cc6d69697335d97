// Playing whole sounds: mixing, volume, pause, position, groups, end callbacks, release.
#include "port/sound/sound_system.h"
#include "port/sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Runs the mixer by hand: sound time moves only when a test calls mix, so positions and callbacks
// can be checked to the exact frame.
class SoundMix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(port::sound::CreateSystem(&sys), port::sound::kOk);
        ASSERT_EQ(sys->Init(8, port::sound::kInitManualMix), port::sound::kOk);
        // The tests count output frames and expect 48 kHz sounds to play one source frame for each
        // of them.
        ASSERT_EQ(sys->GetOutputRate(), 48000);
    }
    void TearDown() override
    {
        // SoundCountAndInjectedFaults releases the system itself and sets sys to null, which keeps
        // it from being released twice.
        if (sys)
        {
            EXPECT_EQ(sys->Release(), port::sound::kOk);
        }
    }

    // Builds a 16-bit WAV in memory and loads it. The buffer dies on return while the tests go on
    // playing the sound, so they rely on CreateSound not needing it afterwards. EXPECT is used
    // because ASSERT needs a function that returns void.
    port::sound::Sound* make(const std::vector<int16_t>& samples, int rate = 48000, int channels = 1)
    {
        std::string bytes = soundtest::makeWav(rate, channels, 16, samples);
        port::sound::CreateInfo info;
        info.length = static_cast<uint32_t>(bytes.size());
        port::sound::Sound* s = nullptr;
        EXPECT_EQ(sys->CreateSound(bytes.data(), port::sound::kModeOpenMemory, &info, &s), port::sound::kOk);
        return s;
    }

    // Mixes frames stereo frames; returns them.
    std::vector<float> mix(size_t frames)
    {
        // 7.0 lies outside the clipped range of the mixer, so a sample that Mix left unwritten
        // shows up. Left and right alternate: frame i starts at index 2 * i.
        std::vector<float> out(frames * 2, 7.0f);
        EXPECT_EQ(sys->Mix(out), port::sound::kOk);
        return out;
    }

    port::sound::System* sys = nullptr;
};

// Channel end callbacks record here.
struct Ends
{
    static inline std::atomic<int> count{0};
    static inline std::atomic<void*> userData{nullptr};
    // Stays at -1 unless the callback tried to play, which tells "not tried" from any result of
    // PlaySound.
    static inline std::atomic<int> playFromCallback{-1};
    // When null, onEnd just records and counts. A test that sets it makes the callback try to play
    // the sound again. reset() leaves it alone, so that test must clear it.
    static inline port::sound::System* system = nullptr;
    static void reset()
    {
        count = 0;
        userData = nullptr;
        playFromCallback = -1;
    }
    static port::sound::Result onEnd(port::sound::Channel ch, port::sound::CallbackType type, void*, void*)
    {
        if (type != port::sound::kCallbackEnd) return port::sound::kOk;
        void* u = nullptr;
        ch.GetUserData(&u);
        userData = u;
        port::sound::Sound* sound = nullptr;
        ch.GetCurrentSound(&sound);
        if (system && sound)
        {
            port::sound::Channel again;
            // Stored, not checked, because the expected answer belongs to the test.
            playFromCallback = system->PlaySound(sound, nullptr, false, &again);
        }
        // Counted last, so whoever sees the new count also sees the other fields of the same call.
        ++count;
        return port::sound::kOk;
    }
};

// One channel plays through fx, which hangs under the master group, so each sample is the product
// of the sound and three volumes. The mono sound reaches both output channels at full level.
TEST_F(SoundMix, VolumePauseAndGroupsShapeTheOutput)
{
    // 8192 / 32768 = 0.25. One second is far more than the frames mixed below, so the channel
    // can't end during the test.
    port::sound::Sound* s = make(std::vector<int16_t>(48000, 8192)); // constant 0.25
    port::sound::ChannelGroup* fx = nullptr;
    ASSERT_EQ(sys->CreateChannelGroup("fx", &fx), port::sound::kOk);
    port::sound::ChannelGroup* master = nullptr;
    ASSERT_EQ(sys->GetMasterChannelGroup(&master), port::sound::kOk);
    ASSERT_EQ(master->AddGroup(fx, true), port::sound::kOk);
    port::sound::Channel ch;
    // Starts paused, so nothing is consumed before the first case sets its volumes.
    ASSERT_EQ(sys->PlaySound(s, fx, true, &ch), port::sound::kOk);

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
    // The cases share one channel and run in order; its position carries over from one to the
    // next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(ch.SetVolume(c.channelVolume), port::sound::kOk);
        ASSERT_EQ(fx->SetVolume(c.fxVolume), port::sound::kOk);
        ASSERT_EQ(master->SetVolume(c.masterVolume), port::sound::kOk);
        ASSERT_EQ(ch.SetPaused(c.paused), port::sound::kOk);
        std::vector<float> out = mix(64);
        // For "channel and group" this is 0.25 * 0.5 * 0.5 = 0.0625. For "loud is clipped" 0.25 *
        // 8 = 2 is held at 1.
        for (float v : out) ASSERT_NEAR(v, c.expected, 1e-4);
        uint32_t pos = 0;
        ASSERT_EQ(ch.GetPosition(&pos, port::sound::kTimeUnitPcm), port::sound::kOk);
        // A paused channel keeps its place; a playing one moves on by exactly the 64 frames mixed.
        EXPECT_EQ(pos, lastPos + (c.paused ? 0 : 64));
        lastPos = pos;
    }
    // A paused group silences its channels too.
    ASSERT_EQ(master->SetVolume(1), port::sound::kOk);
    // The channel itself is unpaused and still at volume 8, so the silence below can only come
    // from the group.
    ASSERT_EQ(fx->SetPaused(true), port::sound::kOk);
    for (float v : mix(16)) ASSERT_EQ(v, 0.0f);
    s->Release();
}

TEST_F(SoundMix, PositionAndRateConversion)
{
    std::vector<int16_t> ramp(4800);
    // Each sample equals its own frame number, so an output value times 32768 tells which source
    // frame was played.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    port::sound::Sound* at48 = make(ramp, 48000);
    port::sound::Sound* at24 = make(ramp, 24000);
    port::sound::Channel a, b;
    // Both channels start paused, so their position and volume are in place before the first frame
    // is mixed.
    ASSERT_EQ(sys->PlaySound(at48, nullptr, true, &a), port::sound::kOk);
    ASSERT_EQ(sys->PlaySound(at24, nullptr, true, &b), port::sound::kOk);
    ASSERT_EQ(a.SetPosition(10, port::sound::kTimeUnitMs), port::sound::kOk); // frame 480
    ASSERT_EQ(b.SetVolume(0), port::sound::kOk);
    // 200 ms is frame 9600, past the end at 4800. The refused call must leave the position at 480,
    // which the first mixed sample confirms.
    EXPECT_EQ(a.SetPosition(200, port::sound::kTimeUnitMs), port::sound::kErrInvalidPosition);
    a.SetPaused(false);
    b.SetPaused(false);
    std::vector<float> out = mix(100);
    EXPECT_NEAR(out[0] * 32768, 480, 0.01);
    // Index 2 * 99 is the left sample of the last frame: 480 + 99 = 579.
    EXPECT_NEAR(out[2 * 99] * 32768, 579, 0.01);
    uint32_t pa = 0, pb = 0;
    a.GetPosition(&pa, port::sound::kTimeUnitPcm);
    // This channel was mixed at volume 0, so its progress shows that a silent channel still
    // advances.
    b.GetPosition(&pb, port::sound::kTimeUnitPcm);
    EXPECT_EQ(pa, 580u);
    EXPECT_EQ(pb, 50u); // half the output rate: half the frames
    // Interpolated: at24's frame 0.5 lies between 0 and 1.
    b.SetVolume(1);
    // The roles are swapped: the first channel goes silent so that the output holds the 24 kHz
    // sound alone.
    a.SetVolume(0);
    out = mix(2);
    EXPECT_NEAR(out[0] * 32768, 50, 0.01);
    // The channel resumes at source frame 50 and moves by half a frame per output frame, so the
    // second value is halfway between 50 and 51.
    EXPECT_NEAR(out[2] * 32768, 50.5, 0.01);
    at48->Release();
    at24->Release();
}

TEST_F(SoundMix, EndCallbackRunsOnceWithTheChannelsData)
{
    Ends::reset();
    // Makes onEnd try to play the sound again from inside the callback.
    Ends::system = sys;
    // 100 frames are fewer than the 256 mixed below, so the sound ends in the middle of a buffer.
    port::sound::Sound* s = make(std::vector<int16_t>(100, 1000));
    port::sound::Channel ch;
    ASSERT_EQ(sys->PlaySound(s, nullptr, false, &ch), port::sound::kOk);
    int marker = 0;
    ASSERT_EQ(ch.SetUserData(&marker), port::sound::kOk);
    ASSERT_EQ(ch.SetCallback(&Ends::onEnd), port::sound::kOk);
    std::vector<float> out = mix(256);
    EXPECT_NEAR(out[2 * 99], 1000 / 32768.0, 1e-6);
    // The frame after the last one is silent: the rest of the buffer is filled with zeros.
    EXPECT_EQ(out[2 * 100], 0.0f);
    // By the time Mix returns the callback has already run.
    EXPECT_EQ(Ends::count.load(), 1);
    EXPECT_EQ(Ends::userData.load(), &marker);
    // PlaySound refuses calls made from within a callback.
    EXPECT_EQ(Ends::playFromCallback.load(), port::sound::kErrInvalidThread);
    mix(256);
    EXPECT_EQ(Ends::count.load(), 1);
    bool playing = true;
    // Once the callback has run the handle is stale, yet IsPlaying still writes false, so callers
    // that read just the flag get a usable answer.
    EXPECT_EQ(ch.IsPlaying(&playing), port::sound::kErrInvalidHandle);
    EXPECT_FALSE(playing);
    int n = -1;
    sys->GetChannelsPlaying(&n);
    EXPECT_EQ(n, 0);
    // The pointer is static and would outlive the system that TearDown releases.
    Ends::system = nullptr;
    s->Release();
}

TEST_F(SoundMix, StopsAndReleaseEndChannelsAndCallBack)
{
    Ends::reset();
    // One second of sound, so no channel can reach its end by itself and each counted callback
    // comes from a stop or a release.
    port::sound::Sound* s = make(std::vector<int16_t>(48000, 4000));
    port::sound::ChannelGroup* music = nullptr;
    ASSERT_EQ(sys->CreateChannelGroup("music", &music), port::sound::kOk);
    port::sound::Channel c1, c2, c3;
    ASSERT_EQ(sys->PlaySound(s, music, false, &c1), port::sound::kOk);
    ASSERT_EQ(sys->PlaySound(s, nullptr, false, &c2), port::sound::kOk);
    ASSERT_EQ(sys->PlaySound(s, nullptr, false, &c3), port::sound::kOk);
    // Ends::system is null here, so the callback only counts.
    for (port::sound::Channel* c : {&c1, &c2, &c3}) c->SetCallback(&Ends::onEnd);

    ASSERT_EQ(c1.Stop(), port::sound::kOk); // by hand
    bool playing = true;
    EXPECT_EQ(c1.IsPlaying(&playing), port::sound::kOk); // valid until its callback ran
    EXPECT_FALSE(playing);
    port::sound::ChannelGroup* master = nullptr;
    sys->GetMasterChannelGroup(&master);
    mix(32);
    // Stop marks the channel; its callback is seen after the next mix.
    EXPECT_EQ(Ends::count.load(), 1);
    // The other two were played without a group and so belong to the master. With the first stop
    // the total becomes 3.
    ASSERT_EQ(master->Stop(), port::sound::kOk); // the master group stops both others
    mix(32);
    EXPECT_EQ(Ends::count.load(), 3);

    // Release while playing: the channel ends, the output goes silent, nothing dangles.
    Ends::reset();
    port::sound::Channel c4;
    ASSERT_EQ(sys->PlaySound(s, nullptr, false, &c4), port::sound::kOk);
    c4.SetCallback(&Ends::onEnd);
    mix(32);
    // Releasing the sound ends its channel as a stop would: the callback still comes, exactly
    // once.
    ASSERT_EQ(s->Release(), port::sound::kOk);
    for (float v : mix(32)) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(Ends::count.load(), 1);
    EXPECT_EQ(c4.SetVolume(1), port::sound::kErrInvalidHandle);
}

TEST_F(SoundMix, ChannelsRunOutAndAreReused)
{
    // Ten frames, so a single mix of 16 ends every channel at once.
    port::sound::Sound* s = make(std::vector<int16_t>(10, 1));
    port::sound::Channel ch[9];
    for (int i = 0; i < 8; ++i) ASSERT_EQ(sys->PlaySound(s, nullptr, false, &ch[i]), port::sound::kOk);
    // SetUp asked for 8 channels. When all are busy a ninth play is refused and doesn't take one
    // from a running sound.
    EXPECT_EQ(sys->PlaySound(s, nullptr, false, &ch[8]), port::sound::kErrChannelAlloc);
    mix(16); // all end
    ASSERT_EQ(sys->PlaySound(s, nullptr, false, &ch[8]), port::sound::kOk);
    // The slot is reused under a new handle: the old handle stays stale.
    for (int i = 0; i < 8; ++i) EXPECT_NE(ch[i], ch[8]);
    // A late call through an old handle must not change the sound that now uses the slot.
    EXPECT_EQ(ch[0].SetVolume(1), port::sound::kErrInvalidHandle);
    s->Release();
}

TEST_F(SoundMix, ManualMixAndInitChecks)
{
    // This system never gets through Init, which is the state all the checks below need.
    port::sound::System* other = nullptr;
    ASSERT_EQ(port::sound::CreateSystem(&other), port::sound::kOk);
    std::vector<float> out(8);
    EXPECT_EQ(other->Mix(out), port::sound::kErrUninitialized);
    port::sound::Sound* s = nullptr;
    EXPECT_EQ(other->CreateSound("x.wav", 0, nullptr, &s), port::sound::kErrUninitialized);
    // Zero channels are refused, and the system can still be released afterwards.
    EXPECT_EQ(other->Init(0, 0), port::sound::kErrInvalidParam);
    EXPECT_EQ(other->Release(), port::sound::kOk);
}

// The real output on SDL's dummy driver: the mixer's own thread plays and calls back.
TEST(SoundOutput, DummyDriverPlaysToTheEndAndCallsBack)
{
    // The last argument 0 keeps a driver that the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    port::sound::System* sys = nullptr;
    ASSERT_EQ(port::sound::CreateSystem(&sys), port::sound::kOk);
    ASSERT_EQ(sys->Init(32, port::sound::kInitNormal), port::sound::kOk);
    std::string bytes = soundtest::makeWav(48000, 1, 16, soundtest::tone(48000, 1, 2400));
    port::sound::CreateInfo info;
    info.length = static_cast<uint32_t>(bytes.size());
    port::sound::Sound* s = nullptr;
    ASSERT_EQ(sys->CreateSound(bytes.data(), port::sound::kModeOpenMemory, &info, &s), port::sound::kOk);

    // These are static because the callback is a plain function pointer: its lambda can't capture
    // locals.
    static soundtest::Signal ended;
    static std::atomic<bool> otherThread{false};
    static std::thread::id mainThread;
    // Stored before playing starts, so the callback compares against a value that is already set.
    mainThread = std::this_thread::get_id();
    port::sound::Channel ch;
    // Starts paused because the mixer runs on its own. The sound lasts only 50 ms (2400 / 48000)
    // and could end before the callback is installed.
    ASSERT_EQ(sys->PlaySound(s, nullptr, true, &ch), port::sound::kOk);
    ch.SetCallback(
        [](port::sound::Channel, port::sound::CallbackType type, void*, void*)
        {
            otherThread = std::this_thread::get_id() != mainThread;
            // Signalled last, so otherThread is already written when the wait returns.
            ended.set(type);
            return port::sound::kOk;
        });
    ASSERT_EQ(sys->Mix(std::span<float>()), port::sound::kErrInvalidParam); // not in manual mode
    ch.SetPaused(false);
    ASSERT_TRUE(ended.wait());
    EXPECT_EQ(ended.value, port::sound::kCallbackEnd);
    EXPECT_TRUE(otherThread.load());
    // Release with a channel playing.
    port::sound::Channel again;
    ASSERT_EQ(sys->PlaySound(s, nullptr, false, &again), port::sound::kOk);
    // The sound goes before the system, while the mixer's thread may be busy with it.
    EXPECT_EQ(s->Release(), port::sound::kOk);
    EXPECT_EQ(sys->Release(), port::sound::kOk);
}

// Where the driver opens no device (ALSA asked for a device that names none, as on a machine
// without a sound card), Init fails with SDL's reason and nothing reaches standard error: the ALSA
// library's own lines ("ALSA lib ... Unknown PCM") are kept off it.
TEST(SoundOutput, NoDeviceFailsWithItsReasonAndWritesNothing)
{
    // had tells an unset variable from an empty one, so restoring can unset it again.
    struct Env
    {
        const char* name;
        std::string before;
        bool had;
    } env[] = {{"SDL_AUDIODRIVER", "", false}, {"AUDIODEV", "", false}};
    for (Env& e : env)
        if (const char* v = std::getenv(e.name)) e.before = v, e.had = true;
    // Overwrites here, unlike in the test above: a driver set from outside would defeat the case.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "tarvo_no_such_pcm", 1);
    port::sound::System* sys = nullptr;
    ASSERT_EQ(port::sound::CreateSystem(&sys), port::sound::kOk);
    ::testing::internal::CaptureStderr();
    const port::sound::Result result = sys->Init(32, port::sound::kInitNormal);
    const std::string written = ::testing::internal::GetCapturedStderr();
    // Restored ahead of the checks, so tests that run later in this process get their own
    // environment back.
    for (Env& e : env) e.had ? setenv(e.name, e.before.c_str(), 1) : unsetenv(e.name);
    EXPECT_EQ(result, port::sound::kErrOutputInit);
    EXPECT_EQ(written, "");
    EXPECT_FALSE(port::sound::OutputInitError().empty());
    // A system whose Init failed must still release normally.
    EXPECT_EQ(sys->Release(), port::sound::kOk);
}

} // namespace

// The count of live sounds and the two faults that callers use in their tests.
TEST_F(SoundMix, SoundCountAndInjectedFaults)
{
    int count = -1;
    ASSERT_EQ(sys->GetSoundCount(&count), port::sound::kOk);
    EXPECT_EQ(count, 0);
    port::sound::Sound* a = make(std::vector<int16_t>(100, 1));
    port::sound::Sound* b = make(std::vector<int16_t>(100, 1));
    sys->GetSoundCount(&count);
    EXPECT_EQ(count, 2);
    a->Release();
    sys->GetSoundCount(&count);
    EXPECT_EQ(count, 1);

    // The next play answers the injected result once and starts nothing.
    sys->SetPlaySoundFault(port::sound::kErrInvalidThread);
    port::sound::Channel ch;
    // The fault is used up by this one call, and the channel handle stays empty.
    EXPECT_EQ(sys->PlaySound(b, nullptr, false, &ch), port::sound::kErrInvalidThread);
    EXPECT_FALSE(ch);
    int playing = -1;
    sys->GetChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(sys->PlaySound(b, nullptr, false, &ch), port::sound::kOk);

    // Release answers busy for the given number of calls from any thread, then works.
    sys->SetReleaseBusyFault(2);
    port::sound::Result fromOther = port::sound::kOk;
    // join() comes before the result is read, so the two threads don't race for it.
    std::thread([&] { fromOther = sys->Release(); }).join();
    EXPECT_EQ(fromOther, port::sound::kErrInvalidThread);
    EXPECT_EQ(sys->Release(), port::sound::kErrInvalidThread);
    sys->GetSoundCount(&count); // still alive
    EXPECT_EQ(count, 1);
    // One sound is still alive and playing here, and the system's release must cope with that.
    EXPECT_EQ(sys->Release(), port::sound::kOk);
    // Tells TearDown that nothing is left to release.
    sys = nullptr;
}
