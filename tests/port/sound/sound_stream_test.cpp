// Streams: files and loopback http, non-blocking opens, their failures, release while opening.
#include "port/sound/sound_system.h"
#include "port/sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace
{

struct OpenResult
{
    static inline sndtest::Signal signal;
    static inline std::atomic<bool> onCallerThread{false};
    static inline std::thread::id caller;
    static inline std::atomic<void*> userData{nullptr};
    static void reset()
    {
        std::lock_guard lk(signal.m);
        signal.count = 0;
        signal.value = -1;
        caller = std::this_thread::get_id();
        userData = nullptr;
    }
    static SND_Result onOpen(SND_Sound* sound, SND_Result result)
    {
        onCallerThread = std::this_thread::get_id() == caller;
        void* u = nullptr;
        sound->getUserData(&u);
        userData = u;
        signal.set(result);
        return SND_OK;
    }
};

struct EndSignal
{
    static inline sndtest::Signal signal;
    static SND_Result onEnd(SND_Channel, SND_CallbackType, void*, void*)
    {
        signal.set(1);
        return SND_OK;
    }
};

class SoundStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SND_System_Create(&sys), SND_OK);
        ASSERT_EQ(sys->init(8, SND_INIT_MANUAL_MIX), SND_OK);
        OpenResult::reset();
    }
    void TearDown() override { EXPECT_EQ(sys->release(), SND_OK); }

    // Opens without blocking and waits for the open callback; returns its result.
    SND_Result open(const std::string& name, SND_Sound** sound)
    {
        SND_CreateInfo info;
        info.openCallback = &OpenResult::onOpen;
        info.userData = &marker;
        int before = OpenResult::signal.count;
        SND_Result r = sys->createStream(name.c_str(), SND_MODE_NONBLOCKING, &info, sound);
        if (r != SND_OK) return r;
        EXPECT_TRUE(OpenResult::signal.wait(before + 1));
        EXPECT_FALSE(OpenResult::onCallerThread.load());
        EXPECT_EQ(OpenResult::userData.load(), &marker);
        return static_cast<SND_Result>(OpenResult::signal.value);
    }

    // Plays the stream and mixes until its channel ends; returns the left channel.
    std::vector<float> playToEnd(SND_Sound* s)
    {
        SND_Channel ch;
        EXPECT_EQ(sys->playSound(s, nullptr, false, &ch), SND_OK);
        ch.setCallback(&EndSignal::onEnd);
        int before = EndSignal::signal.count;
        std::vector<float> left;
        std::vector<float> out(512);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (EndSignal::signal.count == before && std::chrono::steady_clock::now() < deadline)
        {
            EXPECT_EQ(sys->mix(out), SND_OK);
            for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
            std::this_thread::yield();
        }
        EXPECT_GT(EndSignal::signal.count, before);
        return left;
    }

    static size_t audible(const std::vector<float>& v)
    {
        return static_cast<size_t>(std::count_if(v.begin(), v.end(), [](float x) { return x != 0.0f; }));
    }

    int marker = 0;
    SND_System* sys = nullptr;
};

TEST_F(SoundStream, FileStreamOpensPlaysAndRestarts)
{
    SND_Sound* s = nullptr;
    ASSERT_EQ(open(sndtest::fixture("tone_44k_stereo.ogg"), &s), SND_OK);
    SND_OpenState state;
    ASSERT_EQ(s->getOpenState(&state), SND_OK);
    EXPECT_EQ(state, SND_OPENSTATE_READY);
    SND_SoundType type;
    int channels = 0;
    ASSERT_EQ(s->getFormat(&type, nullptr, &channels, nullptr), SND_OK);
    EXPECT_EQ(type, SND_SOUND_TYPE_OGGVORBIS);
    EXPECT_EQ(channels, 2);
    uint32_t ms = 0;
    ASSERT_EQ(s->getLength(&ms, SND_TIMEUNIT_MS), SND_OK);
    EXPECT_EQ(ms, 250u);

    // 11025 frames at 44.1 kHz are 12000 at 48 kHz; underruns while the loader catches up
    // add silence but never sound.
    std::vector<float> first = playToEnd(s);
    EXPECT_NEAR(static_cast<double>(audible(first)), 12000, 200);
    std::vector<float> again = playToEnd(s); // a file stream goes back to its start
    EXPECT_NEAR(static_cast<double>(audible(again)), 12000, 200);
    EXPECT_EQ(s->release(), SND_OK);
}

TEST_F(SoundStream, BlockingOpenReturnsTheResult)
{
    SND_Sound* s = nullptr;
    ASSERT_EQ(sys->createStream(sndtest::fixture("tone_22k_mono.mp3").c_str(), SND_MODE_DEFAULT, nullptr, &s),
              SND_OK);
    float rate = 0;
    ASSERT_EQ(s->getDefaults(&rate), SND_OK);
    EXPECT_EQ(rate, 22050.0f);
    EXPECT_EQ(s->release(), SND_OK);
    EXPECT_EQ(sys->createStream("/nonexistent/a.ogg", SND_MODE_DEFAULT, nullptr, &s), SND_ERR_FILE_NOTFOUND);
    EXPECT_EQ(s, nullptr);
}

TEST_F(SoundStream, HttpStreamPlaysAndCannotGoBack)
{
    std::vector<int16_t> ramp(4800);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
    sndtest::LoopbackServer server(sndtest::LoopbackServer::ok(sndtest::makeWav(48000, 1, 16, ramp)), 1);
    SND_Sound* s = nullptr;
    ASSERT_EQ(open(server.url(), &s), SND_OK);
    uint32_t frames = 0;
    ASSERT_EQ(s->getLength(&frames, SND_TIMEUNIT_PCM), SND_OK);
    EXPECT_EQ(frames, 4800u);

    std::vector<float> left = playToEnd(s);
    std::vector<float> heard;
    for (float v : left)
        if (v != 0.0f) heard.push_back(v * 32768);
    ASSERT_EQ(heard.size(), 4800u);
    for (size_t i = 0; i < heard.size(); i += 997) EXPECT_NEAR(heard[i], static_cast<double>(i + 1), 0.01);

    SND_Channel ch;
    EXPECT_EQ(sys->playSound(s, nullptr, false, &ch), SND_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(s->release(), SND_OK);
}

TEST_F(SoundStream, FailedOpensReportTheirCode)
{
    std::string wav = sndtest::makeWav(8000, 1, 16, sndtest::tone(8000, 1, 100));
    sndtest::LoopbackServer shortFile(sndtest::LoopbackServer::ok(wav.substr(0, 20)), 1);
    sndtest::LoopbackServer cutOff(sndtest::LoopbackServer::ok(wav.substr(0, 30), wav.size()), 1);
    sndtest::LoopbackServer missing(
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 1);
    sndtest::LoopbackServer notSound(sndtest::LoopbackServer::ok("<html><body>not here</body></html>"), 1);
    sndtest::LoopbackServer plain(sndtest::LoopbackServer::ok(wav), 1);
    std::string https = plain.url();
    https.replace(0, 4, "https");
    const struct
    {
        const char* label;
        std::string name;
        SND_Result expected;
    } cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(sndtest::LoopbackServer::closedPort()) + "/a.ogg",
         SND_ERR_NET_CONNECT},
        {"short file", shortFile.url(), SND_ERR_FILE_EOF},
        {"connection cut in the header", cutOff.url(), SND_ERR_FILE_EOF},
        {"error status", missing.url(), SND_ERR_FILE_NOTFOUND},
        {"not a sound", notSound.url(), SND_ERR_FORMAT},
        {"https without a valid peer", https, SND_ERR_NET_CONNECT},
        {"missing file", "/nonexistent/music.ogg", SND_ERR_FILE_NOTFOUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        SND_Sound* s = nullptr;
        ASSERT_EQ(open(c.name, &s), c.expected);
        ASSERT_NE(s, nullptr);
        SND_OpenState state;
        ASSERT_EQ(s->getOpenState(&state), SND_OK);
        EXPECT_EQ(state, SND_OPENSTATE_ERROR);
        SND_Channel ch;
        EXPECT_EQ(sys->playSound(s, nullptr, false, &ch), c.expected);
        EXPECT_EQ(s->release(), SND_OK);
    }
    SND_Sound* s = nullptr;
    EXPECT_EQ(open("ftp://127.0.0.1/a.ogg", &s), SND_ERR_NET_URL);
    EXPECT_EQ(s, nullptr);
}

TEST_F(SoundStream, ReleaseWhileOpeningOrPlaying)
{
    // A server that takes the connection and never answers: the open hangs until released.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(fd, 4);
    std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/radio";

    SND_CreateInfo info;
    info.openCallback = &OpenResult::onOpen;
    SND_Sound* opening = nullptr;
    ASSERT_EQ(sys->createStream(silent.c_str(), SND_MODE_NONBLOCKING, &info, &opening), SND_OK);
    SND_OpenState state;
    ASSERT_EQ(opening->getOpenState(&state), SND_OK);
    EXPECT_EQ(state, SND_OPENSTATE_CONNECTING);
    SND_Channel ch;
    EXPECT_EQ(sys->playSound(opening, nullptr, false, &ch), SND_ERR_NOTREADY);
    EXPECT_EQ(opening->release(), SND_OK);

    // And one that plays when it is released.
    sndtest::LoopbackServer server(
        sndtest::LoopbackServer::ok(sndtest::makeWav(48000, 1, 16, std::vector<int16_t>(48000, 3000))), 1);
    SND_Sound* s = nullptr;
    ASSERT_EQ(open(server.url(), &s), SND_OK);
    ASSERT_EQ(sys->playSound(s, nullptr, false, &ch), SND_OK);
    ASSERT_EQ(s->getOpenState(&state), SND_OK);
    EXPECT_EQ(state, SND_OPENSTATE_PLAYING);
    std::vector<float> out(256);
    sys->mix(out);
    EXPECT_EQ(s->release(), SND_OK);
    sys->mix(out);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    sys->update();
    // The system's release (TearDown) ends the hanging open's thread.
    ::close(fd);
}

} // namespace
